#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// A number as the test hosts' arguments and commands give it: anything strtof reads, "nan" and
// "inf" included (a host can send those too); nothing when the text is not a number.
inline std::optional<float> readNumber (const std::string& text)
{
    char* end = nullptr;
    const auto value = std::strtof (text.c_str(), &end);
    if (text.empty() || *end != '\0')
        return std::nullopt;
    return value;
}
