// Loads the Delvox VST3 through JUCE's plug-in hosting, as a Linux or Windows host would, and checks
// what a host sees: the description, the latency, audio through the plug-in and its bypass; and,
// given a folder of .vstpreset files, that each factory preset loads with the table's values.
//   delvox_vst3_host <path of Delvox.vst3: the bundle folder (on Windows also the DLL inside it)> [PRESET-FOLDER]
// Prints one line per check; exit status 0 only when every check passes.

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/FactoryPresets.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr int expectedLatency = 6;

int failures = 0;

void check (bool passed, const juce::String& what)
{
    std::cout << (passed ? "ok    " : "FAIL  ") << what << std::endl;
    if (! passed)
        ++failures;
}

// JUCE 7.0.5 loads a Windows VST3 from the DLL, not from the bundle folder around it; on Linux
// it takes the bundle folder.
juce::File moduleFile (const juce::File& path)
{
#if JUCE_WINDOWS
    if (path.isDirectory())
        return path.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (path.getFileName());
#endif
    return path;
}

// A host's message thread keeps running: JUCE passes some of the plug-in's reports (the latency on
// Linux) through it.
void prepare (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (sampleRate, blockSize);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (200);
}

juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

// Runs `blocks` blocks of a 1 kHz sine of the given amplitude through the plug-in, the same on
// every channel, continuing at `phase`; returns the input and the output of the first channel
// (`output`) and of the last (`lastOutput`), sample for sample.
struct Run
{
    std::vector<float> input, output, lastOutput;
};

Run run (juce::AudioPluginInstance& plugin, float amplitude, int blocks, int& phase)
{
    Run result;
    juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), blockSize);
    juce::MidiBuffer midi;

    for (int block = 0; block < blocks; ++block)
    {
        for (int i = 0; i < blockSize; ++i, ++phase)
        {
            const auto x = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / sampleRate);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                buffer.setSample (channel, i, x);
            result.input.push_back (x);
        }
        plugin.processBlock (buffer, midi);
        const auto* first = buffer.getReadPointer (0);
        const auto* last = buffer.getReadPointer (buffer.getNumChannels() - 1);
        result.output.insert (result.output.end(), first, first + blockSize);
        result.lastOutput.insert (result.lastOutput.end(), last, last + blockSize);
    }
    return result;
}

// The data of the chunk with the given ID in a .vstpreset file (empty when there is none): a
// header ("VST3", version, class ID, list offset at byte 40), then a list of chunks with offsets.
juce::MemoryBlock presetChunk (const juce::MemoryBlock& preset, const char* id)
{
    juce::MemoryInputStream in (preset, false);
    if (! in.setPosition (40))
        return {};
    if (! in.setPosition (in.readInt64()))
        return {};

    char tag[4] {};
    if (in.read (tag, 4) != 4 || std::memcmp (tag, "List", 4) != 0)
        return {};

    for (auto count = in.readInt(); count > 0 && ! in.isExhausted(); --count)
    {
        in.read (tag, 4);
        const auto offset = in.readInt64(), size = in.readInt64();
        if (std::memcmp (tag, id, 4) == 0 && offset >= 0 && size >= 0 && offset + size <= (juce::int64) preset.getSize())
            return { preset.begin() + offset, (size_t) size };
    }
    return {};
}

// Through JUCE's hosting, as a host reads or loads a .vstpreset: what the plug-in writes as its
// preset, and whether it took the given one.
struct PresetAccess : juce::ExtensionsVisitor
{
    void visitVST3Client (const VST3Client& client) override
    {
        loaded = toLoad.isEmpty() || client.setPreset (toLoad);
        written = client.getPreset();
    }

    juce::MemoryBlock toLoad, written;
    bool loaded = false;
};

PresetAccess accessPreset (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& toLoad)
{
    PresetAccess access;
    access.toLoad = toLoad;
    plugin.getExtensions (access);
    return access;
}

// Each preset of the table, from its .vstpreset file in the folder, loaded as a host loads it (JUCE's
// setStateFromVSTPresetFile, now reached through the instance's extensions): the
// parameters take the table's values, and the plug-in writes back the component state it was given.
void checkPresets (juce::AudioPluginInstance& plugin, const juce::File& folder)
{
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    check (files.size() == numFactoryPresets, juce::String (files.size()) + " .vstpreset files in " + folder.getFullPathName()
                                                  + ", " + juce::String (numFactoryPresets) + " presets in the table");

    for (const auto& preset : factoryPresets)
    {
        const auto file = folder.getChildFile (juce::String (preset.name) + ".vstpreset");
        juce::MemoryBlock data;
        if (! file.loadFileAsData (data))
        {
            check (false, "preset file " + file.getFullPathName() + " read");
            continue;
        }
        const auto access = accessPreset (plugin, data);
        check (access.loaded, juce::String (preset.name) + ": loaded");

        const auto values = preset.values();
        juce::StringArray wrong;
        for (size_t i = 0; i < values.size(); ++i)
        {
            const auto& definition = parameterDefinitions[i];
            const juce::NormalisableRange<float> range (definition.minimum, definition.maximum, definition.step, definition.skew);
            auto* parameter = findParameter (plugin, definition.name);
            if (parameter == nullptr || std::abs (parameter->getValue() - range.convertTo0to1 (values[i])) > 1.0e-5f)
                wrong.add (juce::String (definition.id) + (parameter == nullptr ? "" : " " + parameter->getCurrentValueAsText()));
        }
        check (wrong.isEmpty(), juce::String (preset.name) + ": the table's values"
                                    + (wrong.isEmpty() ? juce::String() : " (differ: " + wrong.joinIntoString (", ") + ")"));

        const auto written = presetChunk (accessPreset (plugin, {}).written, "Comp");
        check (! written.isEmpty() && written == presetChunk (data, "Comp"),
               juce::String (preset.name) + ": the plug-in writes back the same component state");
    }
}

int runChecks (const juce::File& bundle, const juce::File& presetFolder)
{
    juce::AudioPluginFormatManager formats;
    formats.addFormat (new juce::VST3PluginFormat());

    const auto module = moduleFile (bundle);
    check (module.exists(), "module " + module.getFullPathName() + " exists");

    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, module.getFullPathName());
    check (types.size() == 1, "the module holds one plug-in (found " + juce::String (types.size()) + ")");
    if (types.isEmpty())
        return 1;

    const auto& description = *types[0];
    check (description.name == "Delvox", "name: " + description.name);
    check (description.manufacturerName == "Orvanel", "manufacturer: " + description.manufacturerName);
    check (description.version == "1.0", "version: " + description.version);
    check (! description.isInstrument, "an effect, not an instrument");

    juce::String error;
    auto plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);
    check (plugin != nullptr, "instance created" + (error.isEmpty() ? juce::String() : ": " + error));
    if (plugin == nullptr)
        return 1;

    check (plugin->getTotalNumInputChannels() == 2 && plugin->getTotalNumOutputChannels() == 2,
           "stereo in, stereo out (" + juce::String (plugin->getTotalNumInputChannels()) + " in, "
               + juce::String (plugin->getTotalNumOutputChannels()) + " out)");

    const juce::StringArray names { "Delvo", "Output", "HI-CUT", "LOW-CUT", "Mix", "LINK" };
    for (const auto& name : names)
        check (findParameter (*plugin, name) != nullptr, "parameter " + name);

    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    prepare (*plugin);
    check (plugin->getLatencySamples() == expectedLatency,
           "latency " + juce::String (plugin->getLatencySamples()) + " samples");

    // Default settings (no drive, full mix, filters wide open): the sine comes out through the
    // tanh stage, six samples late.
    int phase = 0;
    const auto wet = run (*plugin, 0.8f, 16, phase);
    const auto finite = std::all_of (wet.output.begin(), wet.output.end(), [] (float x)
                                     { return std::isfinite (x); });
    check (finite, "output finite");

    float worstWet = 0.0f;
    for (size_t i = wet.output.size() / 2; i < wet.output.size(); ++i)
        worstWet = std::max (worstWet, std::abs (wet.output[i] - std::tanh (wet.input[i - (size_t) expectedLatency])));
    check (worstWet < 0.01f, "default settings give tanh of the input, 6 samples late (largest difference "
                                 + juce::String (worstWet) + ")");

    // Mix 0: only the dry path, delayed by the latency so that it lines up with the wet one.
    // The mix glides for 50 ms; after that the output is the input, six samples late.
    auto* mix = findParameter (*plugin, "Mix");
    if (mix == nullptr)
        return 1;
    mix->setValueNotifyingHost (0.0f);
    const auto dry = run (*plugin, 0.8f, 16, phase);

    float worstDry = 0.0f;
    for (size_t i = dry.output.size() / 2; i < dry.output.size(); ++i)
        worstDry = std::max (worstDry, std::abs (dry.output[i] - dry.input[i - (size_t) expectedLatency]));
    check (worstDry < 1.0e-6f, "mix 0 gives the input delayed by 6 samples (largest difference "
                                   + juce::String (worstDry) + ")");

    // The host's bypass, through the VST3 bypass parameter, at full mix: the output is the input,
    // delayed by the latency the plug-in reports, in stereo and in mono.
    auto* bypass = plugin->getBypassParameter();
    check (bypass != nullptr, "bypass parameter");
    if (bypass == nullptr)
        return 1;
    mix->setValueNotifyingHost (1.0f);

    for (const auto& layout : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        plugin->releaseResources();
        const auto channels = layout.getDescription();
        check (plugin->setBusesLayout ({ { layout }, { layout } }), channels + " layout accepted");
        prepare (*plugin);
        bypass->setValueNotifyingHost (0.0f);
        run (*plugin, 0.8f, 8, phase);
        bypass->setValueNotifyingHost (1.0f);
        const auto bypassed = run (*plugin, 0.8f, 16, phase);

        float worstBypassed = 0.0f;
        for (const auto* output : { &bypassed.output, &bypassed.lastOutput })
            for (size_t i = output->size() / 2; i < output->size(); ++i)
                worstBypassed = std::max (worstBypassed, std::abs ((*output)[i] - bypassed.input[i - (size_t) expectedLatency]));
        check (worstBypassed < 1.0e-6f, channels + ", bypassed: the input delayed by 6 samples (largest difference "
                                            + juce::String (worstBypassed) + ")");
    }

    plugin->releaseResources();

    if (presetFolder != juce::File())
        checkPresets (*plugin, presetFolder);

    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: delvox_vst3_host <Delvox.vst3> [PRESET-FOLDER]" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const auto result = runChecks (juce::File (juce::String (argv[1])), argc == 3 ? juce::File (juce::String (argv[2])) : juce::File());
    std::cout << (result == 0 ? "vst3 host: all checks passed" : "vst3 host: FAILED") << std::endl;
    return result;
}
