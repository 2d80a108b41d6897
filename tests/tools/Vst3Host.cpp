// Loads the Delvox VST3 through JUCE's plug-in hosting, as a Linux or Windows host would, and checks
// what a host sees: the description, the latency, audio through the plug-in and its bypass; and,
// given a folder of .vstpreset files, that each factory preset loads with the table's values.
//   delvox_vst3_host <path of Delvox.vst3: the bundle folder (on Windows also the DLL inside it)> [PRESET-FOLDER]
//   delvox_vst3_host --editor <path>: instead, the link with the plug-in's editor open in a window
//       (needs a display; the drag of the drive uses xdotool): drive automation bounced offline
//       sounds as without the editor, and the host hears of "POST-GAIN" only what the user does.
// Prints one line per check; exit status 0 only when every check passes.

#include <juce_audio_processors/juce_audio_processors.h>

#if JUCE_LINUX
 #include <dlfcn.h>
#endif
#include "core/FactoryPresets.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <cstring>
#include <iostream>
#include <thread>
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

// The plug-in in the bundle, checked as a host finds it; null when it cannot be loaded.
std::unique_ptr<juce::AudioPluginInstance> load (juce::AudioPluginFormatManager& formats, const juce::File& bundle)
{
    formats.addFormat (new juce::VST3PluginFormat());

    const auto module = moduleFile (bundle);
    check (module.exists(), "module " + module.getFullPathName() + " exists");

    juce::OwnedArray<juce::PluginDescription> types;
    formats.getFormat (0)->findAllTypesForFile (types, module.getFullPathName());
    check (types.size() == 1, "the module holds one plug-in (found " + juce::String (types.size()) + ")");
    if (types.isEmpty())
        return {};

    const auto& description = *types[0];
    check (description.name == "Delvox", "name: " + description.name);
    check (description.manufacturerName == "Orvanel", "manufacturer: " + description.manufacturerName);
    check (description.version == "1.0", "version: " + description.version);
    check (! description.isInstrument, "an effect, not an instrument");

    juce::String error;
    auto plugin = formats.createPluginInstance (description, sampleRate, blockSize, error);
    check (plugin != nullptr, "instance created" + (error.isEmpty() ? juce::String() : ": " + error));
    return plugin;
}

int runChecks (const juce::File& bundle, const juce::File& presetFolder)
{
    juce::AudioPluginFormatManager formats;
    auto plugin = load (formats, bundle);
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

    // Values that are not numbers from the host: the parameters' defaults in the sound, so output
    // at full level (an output gain of NaN used to mute it), and never anything but finite.
    bypass->setValueNotifyingHost (0.0f);
    for (const auto& name : names)
        findParameter (*plugin, name)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    const auto poisoned = run (*plugin, 0.8f, 64, phase);
    check (std::all_of (poisoned.output.begin(), poisoned.output.end(), [] (float x)
                        { return std::isfinite (x); }),
           "parameters set to NaN: output finite");
    const auto loudest = std::accumulate (poisoned.output.end() - blockSize, poisoned.output.end(), 0.0f, [] (float a, float x)
                                          { return std::max (a, std::abs (x)); });
    check (loudest > 0.5f, "parameters set to NaN: the sine at its level (peak " + juce::String (loudest) + ")");

    plugin->releaseResources();

    if (presetFolder != juce::File())
        checkPresets (*plugin, presetFolder);

    return failures == 0 ? 0 : 1;
}
// What the host hears of "POST-GAIN" (index 1): gestures, and changes inside and outside them.
// The plug-in reports through the component handler on its message thread.
struct OutputReports : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        if (index == 1)
            ++changes;
    }

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins += index == 1 ? 1 : 0; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends += index == 1 ? 1 : 0; }

    juce::String describe() const
    {
        return juce::String (begins.load()) + " gestures, " + juce::String (changes.load()) + " changes";
    }

    std::atomic<int> begins { 0 }, ends { 0 }, changes { 0 };
};

// JUCE sets an X error handler only in its own applications, and Xlib's default one ends the
// program; on a display without a window manager, as under Xvfb, JUCE's windows make harmless
// errors (missing window-manager atoms). A Linux host keeps them harmless, as this one does.
void keepXErrorsHarmless()
{
#if JUCE_LINUX
    using Handler = int (*) (void*, void*);
    if (auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY))
        if (auto* setHandler = reinterpret_cast<Handler (*) (Handler)> (dlsym (x11, "XSetErrorHandler")))
            setHandler ([] (void*, void*)
                        { return 0; });
#endif
}

void runMessageLoop (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

// The drive automated from 0 to 11 and back over 2 s, one value a block, played on a thread of its
// own, as a host's audio thread. With `messageLoopRuns` false it is an offline bounce while the
// message thread is busy (here: waiting for it), so nothing the editor does through the message
// loop happens before the bounce ends; otherwise the message loop runs alongside, as in playback.
// Returns the level of each output block in dB.
std::vector<double> playDriveAutomation (juce::AudioPluginInstance& plugin, juce::AudioProcessorParameter& drive, bool messageLoopRuns)
{
    const int blocks = (int) (2.0 * sampleRate) / blockSize;
    std::vector<double> levels;

    std::atomic<bool> done { false };
    std::thread player ([&]
                        {
                            juce::AudioBuffer<float> buffer (plugin.getTotalNumInputChannels(), blockSize);
                            juce::MidiBuffer midi;
                            int phase = 0;
                            for (int block = 0; block <= blocks; ++block)
                            {
                                const auto position = (float) block / (float) blocks;
                                drive.setValueNotifyingHost (std::round (110.0f * (1.0f - std::abs (2.0f * position - 1.0f))) / 110.0f);

                                for (int i = 0; i < blockSize; ++i, ++phase)
                                    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                                        buffer.setSample (channel, i, 0.25f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * phase / sampleRate));
                                plugin.processBlock (buffer, midi);
                                levels.push_back (juce::Decibels::gainToDecibels ((double) buffer.getRMSLevel (0, 0, blockSize), -200.0));
                            }
                            done = true; });
    while (messageLoopRuns && ! done)
        runMessageLoop (5);
    player.join();
    return levels;
}

// Values the host has set reach the plug-in through its edit controller (from the message loop)
// and through the next block's parameter changes; both, as in a host that plays.
void deliverParameters (juce::AudioPluginInstance& plugin)
{
    runMessageLoop (200);
    juce::AudioBuffer<float> silence (plugin.getTotalNumInputChannels(), blockSize);
    silence.clear();
    juce::MidiBuffer midi;
    plugin.processBlock (silence, midi);
    runMessageLoop (200);
}

// Moves the mouse pointer and its button with xdotool, while this host's message loop runs so
// that the plug-in's window receives the events.
bool xdotool (const juce::StringArray& arguments)
{
    juce::StringArray command ("xdotool");
    command.addArray (arguments);
    juce::ChildProcess process;
    if (! process.start (command, 0))
        return false;
    while (process.isRunning())
        runMessageLoop (20);
    runMessageLoop (300);
    return process.getExitCode() == 0;
}

int runEditorChecks (const juce::File& bundle)
{
    keepXErrorsHarmless();
    check (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr, "a display");

    juce::AudioPluginFormatManager formats;
    auto plugin = load (formats, bundle);
    if (plugin == nullptr)
        return 1;

    auto* drive = findParameter (*plugin, "Delvo");
    auto* output = findParameter (*plugin, "Output");
    auto* link = findParameter (*plugin, "LINK");
    if (drive == nullptr || output == nullptr || link == nullptr)
        return 1;

    plugin->setNonRealtime (true);
    plugin->setRateAndBufferSizeDetails (sampleRate, blockSize);
    link->setValueNotifyingHost (1.0f);
    drive->setValueNotifyingHost (0.0f);
    output->setValueNotifyingHost (1.0f); // 0 dB, the law's value at drive 0
    prepare (*plugin);
    const auto withoutEditor = playDriveAutomation (*plugin, *drive, false);
    const auto [quietest, loudest] = std::minmax_element (withoutEditor.begin(), withoutEditor.end());
    check (*loudest - *quietest > 5.0, "the drive automation moves the level (by " + juce::String (*loudest - *quietest, 1) + " dB)");

    // The editor opens with "POST-GAIN" already on the law's 0.1 dB step for the drive (5.5:
    // -13.1951, held as -13.2): the host hears of no change.
    drive->setValueNotifyingHost (0.5f);
    output->setValueNotifyingHost (output->getValueForText ("-13.2"));
    deliverParameters (*plugin);
    const auto outputBefore = output->getValue();

    OutputReports reports;
    plugin->addListener (&reports);
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    check (editor != nullptr, "the plug-in has an editor");
    if (editor == nullptr)
        return 1;
    juce::DocumentWindow window ("Delvox", juce::Colours::black, 0);
    window.setContentNonOwned (editor.get(), true);
    window.setTopLeftPosition (100, 100);
    window.setVisible (true);
    runMessageLoop (1000);
    check (editor->getWidth() == 286 && editor->getHeight() == 516,
           "the editor is open in a window of " + juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight()));
    check (reports.changes == 0 && reports.begins == 0 && output->getValue() == outputBefore,
           "opening the editor with the output on the law reports nothing (" + reports.describe() + ")");

    // The same automation with the editor open, from the same start: bounced offline with the
    // message thread busy, then played with the message loop running.
    for (bool messageLoopRuns : { false, true })
    {
        const juce::String how (messageLoopRuns ? "played, the message loop running" : "bounced offline, the message thread busy");
        drive->setValueNotifyingHost (0.0f);
        output->setValueNotifyingHost (1.0f);
        deliverParameters (*plugin);
        plugin->releaseResources();
        prepare (*plugin);
        reports.begins = reports.changes = 0;
        const auto withEditor = playDriveAutomation (*plugin, *drive, messageLoopRuns);
        runMessageLoop (500);

        double largest = 0.0;
        for (size_t block = (size_t) std::ceil (0.1 * sampleRate / blockSize); block < withEditor.size(); ++block)
            largest = std::max (largest, std::abs (withEditor[block] - withoutEditor[block]));
        check (largest <= 0.05, how + ", the editor open: the drive automation sounds as without the editor, block for block after 0.1 s (largest difference "
                                    + juce::String (largest, 4) + " dB)");
        check (reports.begins == 0 && reports.changes == 0,
               how + ": the automation reaches the host as no output gesture and no output change (" + reports.describe() + ")");
    }

    // One drag of the drive dial by the user: one gesture for the output, which follows the law.
    const auto dial = editor->getScreenPosition() + juce::Point<int> (143, 233);
    const auto x = juce::String (dial.x);
    reports.begins = reports.ends = reports.changes = 0;
    const auto dragged = xdotool ({ "mousemove", x, juce::String (dial.y), "sleep", "0.2", "mousedown", "1", "sleep", "0.2",
                                    "mousemove", x, juce::String (dial.y - 20), "sleep", "0.2",
                                    "mousemove", x, juce::String (dial.y - 40), "sleep", "0.2",
                                    "mousemove", x, juce::String (dial.y - 60), "sleep", "0.2", "mouseup", "1" });
    check (dragged, "xdotool dragged the drive dial");
    const auto driveNow = drive->getValue() * 11.0f;
    const auto law = (float) (std::pow (driveNow / 11.0f, 0.6) * -20.0);
    check (driveNow > 0.5f, "the drag moved the drive to " + juce::String (driveNow, 1));
    check (reports.begins == 1 && reports.ends == 1 && reports.changes >= 1,
           "one drag gives exactly one output gesture (" + reports.describe() + ")");
    check (std::abs (output->getValue() * 20.0f - 20.0f - law) <= 0.051f,
           "the output follows the law: " + output->getCurrentValueAsText() + " for " + juce::String (law, 2) + " dB");

    plugin->removeListener (&reports);
    window.clearContentComponent();
    plugin->editorBeingDeleted (editor.get());
    editor.reset();
    runMessageLoop (200);
    plugin->releaseResources();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    const bool editorChecks = argc == 3 && juce::String (argv[1]) == "--editor";
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: delvox_vst3_host <Delvox.vst3> [PRESET-FOLDER] | --editor <Delvox.vst3>" << std::endl;
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File bundle { juce::String (argv[editorChecks ? 2 : 1]) };
    const auto result = editorChecks ? runEditorChecks (bundle)
                                     : runChecks (bundle, argc == 3 ? juce::File (juce::String (argv[2])) : juce::File());
    std::cout << (result == 0 ? "vst3 host: all checks passed" : "vst3 host: FAILED") << std::endl;
    return result;
}
