// Makes the factory preset files from the table in core/FactoryPresets.h, each state written by the
// processor itself, so that every file is an ordinary saved state:
//   delvox-make-presets OUTPUT-FOLDER
//   OUTPUT-FOLDER/app/NAME.state       the application's state files ("Load a saved state...")
//   OUTPUT-FOLDER/vst3/NAME.vstpreset  VST3 presets holding the component state the VST3 plug-in writes
// (The LV2 bundle's presets are port values, written with its other Turtle files by lv2/MakeTtl.cpp.)
#include "core/FactoryPresets.h"
#include "harness/Host.h"

#include <cmath>
#include <cstdio>

namespace
{
struct Failure
{
    juce::String message;
};

juce::MemoryBlock makeState (const FactoryPreset& preset)
{
    OrvanelDemoAudioProcessor processor;
    const auto values = preset.values();
    for (int i = 0; i < ParameterIds::count; ++i)
        delvox::harness::setParameter (processor, ParameterIds::all[i], values[(size_t) i]);

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // The table must hold values the parameters can take: a value moved to the grid or into the
    // range would make a preset other than the one written down. (A step of 0.1 is not exact in
    // float, so the grid's -1.2 is not the literal -1.2f.)
    OrvanelDemoAudioProcessor check;
    check.setStateInformation (state.getData(), (int) state.getSize());
    for (int i = 0; i < ParameterIds::count; ++i)
        if (std::abs (delvox::harness::getParameter (check, ParameterIds::all[i]) - values[(size_t) i]) > 1.0e-4f)
            throw Failure { juce::String ("preset \"") + preset.name + "\": " + ParameterIds::all[i] + " "
                            + juce::String (values[(size_t) i]) + " is not a value the parameter takes" };
    return state;
}

// JUCE's VST3 wrapper stores the processor's state followed by its own private data (the bypass
// state) and the marker it finds that data by; a preset holds the same bytes.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& state)
{
    static constexpr const char* privateDataMarker = "JUCEPrivateData";

    juce::MemoryOutputStream out;
    out.write (state.getData(), state.getSize());
    out.writeInt64 (0);
    const auto privateStart = out.getPosition();
    juce::ValueTree privateData (privateDataMarker);
    privateData.setProperty ("Bypass", juce::var (false), nullptr);
    privateData.writeToStream (out);
    out.writeInt64 ((juce::int64) (out.getPosition() - privateStart));
    out << privateDataMarker;
    return out.getMemoryBlock();
}

// The processor's VST3 class ID, as JUCE's wrapper declares it (two fixed words, then the
// manufacturer and plug-in codes), written as VST3 preset files write class IDs.
juce::String vst3ClassId()
{
    const juce::uint32 words[] = { 0xABCDEF01, 0x9182FAEB, (juce::uint32) JucePlugin_ManufacturerCode, (juce::uint32) JucePlugin_PluginCode };
    juce::String text;
    for (const auto word : words)
        text << juce::String::toHexString ((juce::int64) word).paddedLeft ('0', 8).toUpperCase();
    return text;
}

// The .vstpreset layout: header ("VST3", version 1, class ID, offset of the chunk list), the
// component state, then the chunk list naming it.
juce::MemoryBlock vst3Preset (const juce::MemoryBlock& componentState)
{
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1);
    out.write (vst3ClassId().toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) componentState.getSize());
    out.write (componentState.getData(), componentState.getSize());
    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

void write (const juce::File& file, const void* data, size_t size)
{
    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (data, size))
        throw Failure { "cannot write " + file.getFullPathName() };
}

void makePresets (const juce::File& folder)
{
    for (const auto& preset : factoryPresets)
    {
        const auto state = makeState (preset);
        write (folder.getChildFile ("app").getChildFile (juce::String (preset.name) + ".state"), state.getData(), state.getSize());

        const auto vst3 = vst3Preset (vst3ComponentState (state));
        write (folder.getChildFile ("vst3").getChildFile (juce::String (preset.name) + ".vstpreset"), vst3.getData(), vst3.getSize());
    }
}
} // namespace

int main (int argc, char* argv[])
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: delvox-make-presets OUTPUT-FOLDER\n");
        return 2;
    }

    // The processor's parameter state runs a timer, which needs the message manager.
    juce::ScopedJuceInitialiser_GUI juce;

    try
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
        folder.getChildFile ("app").deleteRecursively();
        folder.getChildFile ("vst3").deleteRecursively();
        makePresets (folder);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "delvox-make-presets: %s\n", failure.message.toRawUTF8());
        return 1;
    }
    return 0;
}
