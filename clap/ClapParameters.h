#pragma once

#include "core/ParameterIds.h"

#include <clap/id.h>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

// The CLAP plug-ins' parameters: the parameter table in its order, then the host's bypass. A
// saved project names them by these ids, so they never change:
//   1 "PRE-GAIN"  2 "POST-GAIN"  3 "hi-cut"  4 "low-cut"  5 "mix"  6 "link"  7 bypass
namespace delvox::clap
{
inline constexpr clap_id firstParameterId = 1;
inline constexpr clap_id bypassId = firstParameterId + (clap_id) ParameterIds::count;
inline constexpr uint32_t numParameters = (uint32_t) ParameterIds::count + 1;

// The row of the table an id names (count for the bypass), or -1.
inline int indexOf (clap_id id) noexcept
{
    return id >= firstParameterId && id <= bypassId ? (int) (id - firstParameterId) : -1;
}

// Every continuous parameter takes the host's modulation; the link switch does not.
inline bool isModulatable (const ParameterDefinition& parameter) noexcept
{
    return parameter.kind == ParameterDefinition::Kind::continuous;
}

// A value typed as the read-outs show it: a number, with or without the parameter's unit ("kHz"
// for the cutoffs too), or "on"/"off" for the switch. Letter case and spaces do not matter; a
// number is taken into the range. Nothing for any other text.
inline std::optional<double> parseValueText (const ParameterDefinition& parameter, const char* text)
{
    std::string t;
    for (const auto* c = text; c != nullptr && *c != '\0'; ++c)
        if (! std::isspace ((unsigned char) *c))
            t += (char) std::tolower ((unsigned char) *c);

    if (parameter.kind == ParameterDefinition::Kind::toggle)
    {
        if (t == "on")
            return 1.0;
        if (t == "off")
            return 0.0;
    }

    char* end = nullptr;
    auto value = std::strtod (t.c_str(), &end);
    if (t.empty() || end == t.c_str() || ! std::isfinite (value))
        return std::nullopt;

    const std::string suffix (end);
    std::string unit = parameter.unit != nullptr ? parameter.unit : "";
    for (auto& c : unit)
        c = (char) std::tolower ((unsigned char) c);
    if (unit == "hz" && suffix == "khz")
        value *= 1000.0;
    else if (! suffix.empty() && suffix != unit)
        return std::nullopt;

    if (parameter.kind == ParameterDefinition::Kind::toggle)
        return isLinkOn ((float) value) ? 1.0 : 0.0;
    return juce::jlimit ((double) parameter.minimum, (double) parameter.maximum, value);
}
} // namespace delvox::clap
