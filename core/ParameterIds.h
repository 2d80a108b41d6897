#pragma once

#include <cstddef>
#include <iterator>
#include <string_view>

namespace ParameterIds
{
inline constexpr const char* preGain = "PRE-GAIN";
inline constexpr const char* postGain = "POST-GAIN";
inline constexpr const char* hiCut = "hi-cut";
inline constexpr const char* lowCut = "low-cut";
inline constexpr const char* mix = "mix";
inline constexpr const char* link = "link";
} // namespace ParameterIds

struct ParameterDefinition
{
    enum class Kind
    {
        continuous, // a float in [minimum, maximum] on a grid of step, with the range's skew
        toggle      // off or on; minimum, maximum, step and skew are 0, 1, 1 and 1
    };

    const char* id;
    const char* name;
    float minimum, maximum, step, skew;
    float defaultValue;
    Kind kind;
};

// Every parameter, in the order hosts see them.
inline constexpr ParameterDefinition parameterDefinitions[] = {
    { ParameterIds::preGain, "Delvo", 0.0f, 11.0f, 0.1f, 1.0f, 0.0f, ParameterDefinition::Kind::continuous },
    { ParameterIds::postGain, "Output", -20.0f, 0.0f, 0.1f, 1.0f, 0.0f, ParameterDefinition::Kind::continuous },
    { ParameterIds::hiCut, "HI-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20000.0f, ParameterDefinition::Kind::continuous },
    { ParameterIds::lowCut, "LOW-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20.0f, ParameterDefinition::Kind::continuous },
    { ParameterIds::mix, "Mix", 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, ParameterDefinition::Kind::continuous },
    { ParameterIds::link, "LINK", 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, ParameterDefinition::Kind::toggle },
};

namespace ParameterIds
{
inline constexpr int count = static_cast<int> (std::size (parameterDefinitions));

namespace detail
{
struct IdList
{
    const char* ids[count];
};

inline constexpr IdList idList = []
{
    IdList list {};
    for (size_t i = 0; i < std::size (list.ids); ++i)
        list.ids[i] = parameterDefinitions[i].id;
    return list;
}();
} // namespace detail

// The IDs in host order.
inline constexpr const auto& all = detail::idList.ids;
} // namespace ParameterIds

// The row of a parameter ID, or nullptr for an ID that is not one.
constexpr const ParameterDefinition* findParameterDefinition (std::string_view id) noexcept
{
    for (const auto& definition : parameterDefinitions)
        if (id == definition.id)
            return &definition;
    return nullptr;
}
