/*
 * Turns --param settings into values on a processor and builds the text of the parameter table. A
 * setting's ID is looked up without regard to case, and its text is parsed as a switch or a number
 * according to the kind of parameter. The result goes to the processor through the host harness,
 * and a bad setting throws before the processor is touched. Error messages and the table take
 * their limits from the same definitions the check uses.
 */
#include "tools/render/Parameters.h"

#include "tools/render/Error.h"

#include "harness/Host.h"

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

bool isSwitch (const ParameterDefinition& definition) { return definition.kind == ParameterDefinition::Kind::toggle; }

juce::String rangeText (const ParameterDefinition& definition) { return number (definition.minimum) + " to " + number (definition.maximum); }

// A null unit becomes "-", which fills the table column and tells rangeWithUnit to leave the unit
// out.
juce::String unitOf (const ParameterDefinition& definition) { return definition.unit != nullptr ? definition.unit : "-"; }

juce::String rangeWithUnit (const ParameterDefinition& definition)
{
    const auto unit = unitOf (definition);
    return rangeText (definition) + (unit == "-" ? juce::String() : " " + unit);
}

// The search goes through parameterDefinitions but the error lists ParameterIds::all, so a new
// parameter has to be in both to be found and named.
const ParameterDefinition& findParameter (const juce::String& id)
{
    for (const auto& definition : parameterDefinitions)
        if (id.equalsIgnoreCase (definition.id))
            return definition;

    juce::StringArray ids;
    for (const char* known : ParameterIds::all)
        ids.add (known);

    throw Error (usageError, "unknown parameter " + quoted (id) + "; the parameter IDs are " + ids.joinIntoString (", "));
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

float parseNumber (const ParameterSetting& setting, const ParameterDefinition& definition)
{
    // A frequency takes a k for thousands, as sox and ffmpeg write it: 9k, 12.5k.
    auto text = setting.value.toStdString();
    // Only a parameter in Hz takes the suffix, so "2k" for another unit keeps its k and is refused
    // below as not a number.
    const bool inThousands = unitOf (definition) == "Hz" && ! text.empty() && (text.back() == 'k' || text.back() == 'K');
    if (inThousands)
        text.pop_back();

    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end) * (inThousands ? 1000.0 : 1.0);

    // The end pointer must reach the end of the text: "12.5k" becomes 12.5 * 1000 = 12500, while
    // "9kHz" stops at the k and is refused. A lone "k" is empty by now. Infinity and NaN parse as
    // numbers, and NaN would pass both range comparisons below, so they are refused here.
    if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
        throw Error (usageError, "value " + quoted (setting.value) + " for " + definition.id + " is not a number; its range is "
                                     + rangeWithUnit (definition));

    if (value < (double) definition.minimum || value > (double) definition.maximum)
        throw Error (usageError, "value " + setting.value + " for " + definition.id + " is outside its range "
                                     + rangeWithUnit (definition));

    return (float) value;
}
} // namespace

void applyParameterSetting (OrvanelDemoAudioProcessor& processor, const ParameterSetting& setting)
{
    const auto& definition = findParameter (setting.id);
    const auto value = isSwitch (definition) ? parseSwitch (setting, definition.id) : parseNumber (setting, definition);

    // The parameter moves the value to its own step.
    harness::setParameter (processor, definition.id, value);
}

void applySettings (OrvanelDemoAudioProcessor& processor, const Options& options, const juce::MemoryBlock* state)
{
    // The state has to go in first, as it would otherwise overwrite the settings. They are applied
    // in order, so the last one for a parameter wins.
    if (state != nullptr)
        processor.setStateInformation (state->getData(), (int) state->getSize());

    for (const auto& setting : options.parameters)
        applyParameterSetting (processor, setting);
}

juce::String describeParameters()
{
    juce::String text;
    // paddedRight never cuts, so an entry longer than its column pushes the rest of its row to the
    // right.
    auto row = [&text] (const juce::String& id, const juce::String& name, const juce::String& range,
                        const juce::String& unit, const juce::String& step, const juce::String& defaultValue)
    {
        text << id.paddedRight (' ', 11) << name.paddedRight (' ', 9) << range.paddedRight (' ', 16)
             << unit.paddedRight (' ', 6) << step.paddedRight (' ', 6) << defaultValue << "\n";
    };

    row ("ID", "NAME", "RANGE", "UNIT", "STEP", "DEFAULT");

    for (const auto& definition : parameterDefinitions)
    {
        if (isSwitch (definition))
            row (definition.id, definition.name, "off/on", "-", "-", definition.text (definition.defaultValue));
        else
            row (definition.id, definition.name, rangeText (definition), unitOf (definition), number (definition.step),
                 number (definition.defaultValue));
    }

    return text;
}
} // namespace delvox::render
