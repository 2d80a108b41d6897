#pragma once

#include <juce_core/juce_core.h>

#include "core/LinkLaw.h"

#include <cmath>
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

struct ParameterDefinition;

// The parameters' values at one moment, each in its own units.
struct ParameterSnapshot
{
    float drive = 0.0f;
    float postGainDb = 0.0f;
    float hiCutHz = 0.0f;
    float lowCutHz = 0.0f;
    float mixPercent = 0.0f;
    bool link = false;

    // A parameter's value as a host sets it: in its own units, a switch as 0 or 1.
    float get (const ParameterDefinition& parameter) const noexcept;

    // Takes a value as the parameter holds it; a switch is on from the link threshold up.
    void set (const ParameterDefinition& parameter, float value) noexcept;

    bool operator== (const ParameterSnapshot& other) const noexcept;
    bool operator!= (const ParameterSnapshot& other) const noexcept { return ! operator== (other); }
};

// How a value reads in the editor's read-outs, with its unit.
namespace ParameterText
{
// Rounded first, and + 0.0 so that a value just under zero does not show as "-0.0".
inline juce::String fixed (double value, int decimals)
{
    const auto scale = std::pow (10.0, decimals);
    return juce::String (std::round (value * scale) / scale + 0.0, decimals);
}

inline juce::String dial (double value) { return fixed (value, 1); }
inline juce::String decibels (double value) { return fixed (value, 1) + " dB"; }
inline juce::String percent (double value) { return juce::String (juce::roundToInt (value)) + " %"; }
inline juce::String onOff (double value) { return isLinkOn (static_cast<float> (value)) ? "on" : "off"; }

inline juce::String frequency (double value)
{
    const auto hz = std::round (value);
    return hz < 1000.0 ? juce::String ((int) hz) + " Hz" : fixed (value / 1000.0, 1) + " kHz";
}
} // namespace ParameterText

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

    // The unit the values are given and listed in, or nullptr (the drive, a dial position, and
    // the switch have none).
    const char* unit;

    // A value as the read-outs show it.
    juce::String (*text) (double value);

    // Its place in a snapshot: a number, or for the switch a flag.
    float ParameterSnapshot::*number;
    bool ParameterSnapshot::*flag;
};

namespace detail
{
constexpr ParameterDefinition continuous (const char* id, const char* name, float minimum, float maximum, float step,
                                          float skew, float defaultValue, const char* unit,
                                          juce::String (*text) (double), float ParameterSnapshot::*number)
{
    return { id, name, minimum, maximum, step, skew, defaultValue, ParameterDefinition::Kind::continuous, unit, text, number, nullptr };
}

constexpr ParameterDefinition toggle (const char* id, const char* name, bool defaultValue, bool ParameterSnapshot::*flag)
{
    return { id, name, 0.0f, 1.0f, 1.0f, 1.0f, defaultValue ? 1.0f : 0.0f, ParameterDefinition::Kind::toggle,
             nullptr, ParameterText::onOff, nullptr, flag };
}
} // namespace detail

// Every parameter, in the order hosts see them. The only list of them: the layout, the snapshot,
// the state reader, the editor's read-outs and delvox-render all loop over it.
inline constexpr ParameterDefinition parameterDefinitions[] = {
    detail::continuous (ParameterIds::preGain, "Delvo", 0.0f, 11.0f, 0.1f, 1.0f, 0.0f, nullptr, ParameterText::dial, &ParameterSnapshot::drive),
    detail::continuous (ParameterIds::postGain, "Output", -20.0f, 0.0f, 0.1f, 1.0f, 0.0f, "dB", ParameterText::decibels, &ParameterSnapshot::postGainDb),
    detail::continuous (ParameterIds::hiCut, "HI-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20000.0f, "Hz", ParameterText::frequency, &ParameterSnapshot::hiCutHz),
    detail::continuous (ParameterIds::lowCut, "LOW-CUT", 20.0f, 20000.0f, 1.0f, 0.232f, 20.0f, "Hz", ParameterText::frequency, &ParameterSnapshot::lowCutHz),
    detail::continuous (ParameterIds::mix, "Mix", 0.0f, 100.0f, 1.0f, 1.0f, 100.0f, "%", ParameterText::percent, &ParameterSnapshot::mixPercent),
    detail::toggle (ParameterIds::link, "LINK", true, &ParameterSnapshot::link),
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

inline float ParameterSnapshot::get (const ParameterDefinition& parameter) const noexcept
{
    return parameter.number != nullptr ? this->*parameter.number : (this->*parameter.flag ? 1.0f : 0.0f);
}

inline void ParameterSnapshot::set (const ParameterDefinition& parameter, float value) noexcept
{
    if (parameter.number != nullptr)
        this->*parameter.number = value;
    else
        this->*parameter.flag = isLinkOn (value);
}

inline bool ParameterSnapshot::operator== (const ParameterSnapshot& other) const noexcept
{
    for (const auto& parameter : parameterDefinitions)
        if (get (parameter) != other.get (parameter))
            return false;
    return true;
}
