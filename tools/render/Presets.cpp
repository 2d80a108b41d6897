/*
 * Expands a named factory preset into the same ID and text settings that --param produces, so that
 * presets pass through the same parsing and range checks. applyPreset() puts them at the front of
 * options.parameters, where later settings override them. describePresets() prints the list made
 * by the same conversion, so what it shows is what a preset applies.
 */
#include "tools/render/Presets.h"

#include "core/FactoryPresets.h"
#include "tools/render/Error.h"

#include <cstdio>

namespace delvox::render
{
namespace
{
const FactoryPreset& findPreset (const juce::String& name)
{
    // Spaces around the requested name are ignored, as is letter case.
    for (const auto& preset : factoryPresets)
        if (name.trim().equalsIgnoreCase (preset.name))
            return preset;

    juce::StringArray names;
    for (const auto& preset : factoryPresets)
        names.add (preset.name);

    throw Error (usageError, "unknown preset " + quoted (name) + "; the presets are " + names.joinIntoString (", ")
                                 + " (see --list-presets)");
}

// As --param takes them back: the switch as on or off, numbers in their shortest form.
std::vector<ParameterSetting> settingsOf (const FactoryPreset& preset)
{
    std::vector<ParameterSetting> settings;
    const auto values = preset.values();

    // Values and definitions are paired by index alone, so a preset must hold its values in the
    // order of parameterDefinitions.
    for (size_t i = 0; i < values.size(); ++i)
    {
        juce::String value;
        if (parameterDefinitions[i].kind == ParameterDefinition::Kind::toggle)
        {
            value = values[i] >= 0.5f ? "on" : "off";
        }
        else
        {
            char text[32];
            std::snprintf (text, sizeof (text), "%g", (double) values[i]);
            value = text;
        }
        settings.push_back ({ parameterDefinitions[i].id, value });
    }

    return settings;
}
} // namespace

// options.preset stays set, so a second call would put the same settings in front again.
void applyPreset (Options& options)
{
    if (! options.preset)
        return;

    if (options.hasStateToLoad())
        throw Error (usageError, "--preset and --state both give a starting state; use one of them");

    auto settings = settingsOf (findPreset (*options.preset));
    // Counted before the --param settings join the list: 7 from the preset and 2 typed give 7 here
    // and 9 parameters, of which the first 7 are the preset's.
    options.presetSettings = settings.size();
    settings.insert (settings.end(), options.parameters.begin(), options.parameters.end());
    options.parameters = std::move (settings);
}

juce::String describePresets()
{
    // The longest name sets the column, so that descriptions and the values below them start at
    // the same place.
    int width = 0;
    for (const auto& preset : factoryPresets)
        width = juce::jmax (width, juce::String (preset.name).length());

    juce::String text;
    for (const auto& preset : factoryPresets)
    {
        text << juce::String (preset.name).paddedRight (' ', width + 2) << preset.description << "\n"
             << juce::String().paddedRight (' ', width + 2);

        juce::StringArray values;
        for (const auto& setting : settingsOf (preset))
            values.add (setting.id + "=" + setting.value);
        text << values.joinIntoString (" ") << "\n";
    }

    return text;
}
} // namespace delvox::render
