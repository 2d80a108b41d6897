#include "tools/render/Warnings.h"

#include "tools/render/Error.h"

#include "harness/Host.h"

#include <cmath>
#include <cstdio>

namespace delvox::render
{
namespace
{
juce::String number (float value, const char* format = "%g")
{
    char text[32];
    std::snprintf (text, sizeof (text), format, (double) value);
    return text;
}
} // namespace

juce::StringArray settingsWarnings (OrvanelDemoAudioProcessor& processor, const Options& options)
{
    juce::StringArray warnings;
    const auto value = [&processor] (const char* id)
    { return harness::getParameter (processor, id); };

    // Only a -p of the user's: a preset's own values are what the preset means.
    const ParameterSetting* postGain = nullptr;
    for (auto setting = options.parameters.begin() + (long) options.presetSettings; setting != options.parameters.end(); ++setting)
        if (setting->id.equalsIgnoreCase (ParameterIds::postGain))
            postGain = &*setting;

    if (postGain != nullptr && isLinkOn (value (ParameterIds::link)))
    {
        const auto drive = value (ParameterIds::preGain);
        // + 0 prints the law's -0 at drive 0 as 0.
        warnings.add (juce::String (ParameterIds::postGain) + "=" + postGain->value + " is ignored: with link on the output gain follows the drive ("
                      + number (linkedPostGainDb (drive) + 0.0f, "%.1f") + " dB at " + ParameterIds::preGain + " "
                      + number (drive) + "); add -p link=off to set the output gain yourself");
    }

    const auto hiCut = value (ParameterIds::hiCut), lowCut = value (ParameterIds::lowCut);
    if (hiCut <= lowCut)
        warnings.add (juce::String (ParameterIds::hiCut) + " " + number (hiCut) + " Hz is at or below " + ParameterIds::lowCut + " "
                      + number (lowCut) + " Hz: the two filters leave no band between them and the effect is close to silent; set "
                      + ParameterIds::hiCut + " above " + ParameterIds::lowCut);

    return warnings;
}

juce::StringArray fileWarnings (const RenderResult& result, const juce::File& input, const juce::File& output)
{
    juce::StringArray warnings;

    if (result.isTruncated())
        warnings.add ("INPUT " + quoted (input) + " is cut short: its header declares "
                      + describeLength (result.declaredFrames, result.sampleRate) + " but it holds "
                      + describeLength (result.frames, result.sampleRate) + "; only those were rendered");

    if (result.clippedSamples > 0)
        warnings.add ("OUTPUT " + quoted (output) + " is clipped: " + juce::String (result.clippedSamples)
                      + (result.clippedSamples == 1 ? " sample" : " samples") + " beyond full scale (peak "
                      + number (20.0f * std::log10 (result.peakOut), "%+.2f") + " dBFS) cut off by its "
                      + juce::String (result.outputBits) + "-bit integer format; write 32-bit float ("
                      + (output.hasFileExtension ("wav") ? "--bits 32" : "a .wav OUTPUT, or --format wav with -o")
                      + ") or lower the output gain (-p " + ParameterIds::postGain + "=..., with -p link=off while link is on)");

    return warnings;
}

void printWarnings (const juce::StringArray& warnings)
{
    for (const auto& warning : warnings)
        std::fprintf (stderr, "delvox-render: warning: %s\n", warning.toRawUTF8());
}
} // namespace delvox::render
