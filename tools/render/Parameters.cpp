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

bool isSwitch (const ParameterSpec& spec) { return spec.kind == ParameterSpec::Kind::toggle; }

juce::String rangeText (const ParameterSpec& spec) { return number (spec.minimum) + " to " + number (spec.maximum); }

const ParameterSpec& findParameter (const juce::String& id)
{
    for (const auto& spec : parameterSpecs)
        if (id.equalsIgnoreCase (spec.id))
            return spec;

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

float parseNumber (const ParameterSetting& setting, const ParameterSpec& spec)
{
    const auto text = setting.value.toStdString();
    char* end = nullptr;
    const double value = std::strtod (text.c_str(), &end);

    if (text.empty() || end != text.c_str() + text.size() || ! std::isfinite (value))
        throw Error (usageError, "value " + quoted (setting.value) + " for " + spec.id + " is not a number; its range is "
                                     + rangeText (spec));

    if (value < (double) spec.minimum || value > (double) spec.maximum)
        throw Error (usageError, "value " + setting.value + " for " + spec.id + " is outside its range "
                                     + rangeText (spec));

    return (float) value;
}
} // namespace

void applyParameterSetting (OrvanelDemoAudioProcessor& processor, const ParameterSetting& setting)
{
    const auto& spec = findParameter (setting.id);
    const auto value = isSwitch (spec) ? parseSwitch (setting, spec.id) : parseNumber (setting, spec);

    // The parameter moves the value to its own step.
    harness::setParameter (processor, spec.id, value);
}

juce::String describeParameters()
{
    juce::String text;
    auto row = [&text] (const juce::String& id, const juce::String& name, const juce::String& range,
                        const juce::String& step, const juce::String& defaultValue)
    {
        text << id.paddedRight (' ', 11) << name.paddedRight (' ', 9) << range.paddedRight (' ', 16)
             << step.paddedRight (' ', 6) << defaultValue << "\n";
    };

    row ("ID", "NAME", "RANGE", "STEP", "DEFAULT");

    for (const auto& spec : parameterSpecs)
    {
        if (isSwitch (spec))
            row (spec.id, spec.name, "off/on", "-", spec.defaultValue >= 0.5f ? "on" : "off");
        else
            row (spec.id, spec.name, rangeText (spec), number (spec.step), number (spec.defaultValue));
    }

    return text;
}
} // namespace delvox::render
