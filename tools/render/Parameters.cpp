#include "tools/render/Parameters.h"

#include "tools/render/Error.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace delvox::render
{
namespace
{
juce::String number (float value)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%g", (double) value);
    return text;
}

bool isSwitch (const juce::RangedAudioParameter& parameter)
{
    return dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr;
}

juce::String rangeText (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return number (range.start) + " to " + number (range.end);
}

juce::StringArray parameterIds()
{
    juce::StringArray ids;
    for (const char* id : ParameterIds::all)
        ids.add (id);
    return ids;
}

juce::RangedAudioParameter& findParameter (OrvanelDemoAudioProcessor& processor, const juce::String& id)
{
    for (const char* candidate : ParameterIds::all)
        if (id.equalsIgnoreCase (candidate))
            return *processor.apvts.getParameter (candidate);

    throw Error (usageError, "unknown parameter " + quoted (id) + "; the parameter IDs are "
                                 + parameterIds().joinIntoString (", "));
}

float parseSwitch (const ParameterSetting& setting, const juce::String& id)
{
    for (const char* on : { "on", "true", "1" })
        if (setting.value.equalsIgnoreCase (on))
            return 1.0f;

    for (const char* off : { "off", "false", "0" })
        if (setting.value.equalsIgnoreCase (off))
            return 0.0f;

    throw Error (usageError, "value " + quoted (setting.value) + " for " + id
                                 + " is not on, off, true, false, 1 or 0");
}

float parseNumber (const ParameterSetting& setting, const juce::RangedAudioParameter& parameter, const juce::String& id)
{
    const auto text = setting.value.toStdString();
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
        throw Error (usageError, "value " + quoted (setting.value) + " for " + id + " is not a number; its range is "
                                     + rangeText (parameter));

    const auto& range = parameter.getNormalisableRange();
    if (value < (double) range.start || value > (double) range.end)
        throw Error (usageError, "value " + setting.value + " for " + id + " is outside its range "
                                     + rangeText (parameter));

    return (float) value;
}
} // namespace

void applyParameterSetting (OrvanelDemoAudioProcessor& processor, const ParameterSetting& setting)
{
    auto& parameter = findParameter (processor, setting.id);
    const auto id = parameter.getParameterID();
    const auto value = isSwitch (parameter) ? parseSwitch (setting, id) : parseNumber (setting, parameter, id);

    // The parameter moves the value to its own step.
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (value));
}

juce::String describeParameters (OrvanelDemoAudioProcessor& processor)
{
    juce::String text;
    auto row = [&text] (const juce::String& id, const juce::String& name, const juce::String& range,
                        const juce::String& step, const juce::String& defaultValue)
    {
        text << id.paddedRight (' ', 11) << name.paddedRight (' ', 9) << range.paddedRight (' ', 16)
             << step.paddedRight (' ', 6) << defaultValue << "\n";
    };

    row ("ID", "NAME", "RANGE", "STEP", "DEFAULT");

    for (const char* id : ParameterIds::all)
    {
        const auto& parameter = *processor.apvts.getParameter (id);
        const auto defaultValue = parameter.convertFrom0to1 (parameter.getDefaultValue());

        if (isSwitch (parameter))
            row (id, parameter.getName (64), "off/on", "-", defaultValue >= 0.5f ? "on" : "off");
        else
            row (id, parameter.getName (64), rangeText (parameter),
                 number (parameter.getNormalisableRange().interval), number (defaultValue));
    }

    return text;
}
} // namespace delvox::render
