#include "tests/support/EditorFixture.h"
#include "tests/support/ProcessorTestAccess.h"

#include "core/FactoryPresets.h"

#include <thread>

using namespace delvox::test;

namespace
{
using Processor = OrvanelDemoAudioProcessor;
using Event = std::function<void (Processor&)>;
using Values = std::array<float, 6>;

juce::MemoryBlock stateWith (const Values& values)
{
    Processor source;
    for (size_t i = 0; i < values.size(); ++i)
        setParameter (source, ParameterIds::all[i], values[i]);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

Event hostSets (const char* id, float value)
{
    return [=] (Processor& p)
    { setParameter (p, id, value); };
}

Event loads (const Values& values)
{
    return [block = stateWith (values)] (Processor& p)
    { p.setStateInformation (block.getData(), (int) block.getSize()); };
}

Event loadsPreset (const char* name)
{
    for (const auto& preset : factoryPresets)
        if (juce::String (preset.name) == name)
            return loads (preset.values());
    ADD_FAILURE() << name;
    return [] (Processor&) {};
}

const Event resets = [] (Processor& p)
{ p.reset(); };

// Sets a knob as the user does, inside the drag notifications that a mouse, the wheel or the keys give.
void turnByHand (juce::Slider& knob, double value)
{
    juce::Slider::ScopedDragNotification drag (knob);
    knob.setValue (value, juce::sendNotificationSync);
}

enum class Editor
{
    none,                 // never opened
    openedAndClosed,      // opened for the user's gestures at the start, closed before the events
    open,                 // open all along, the message loop running between blocks
    openInTheApplication, // the same in the application, whose menu loads states
};

struct Run
{
    Signal output;
    Values finalValues;
};

// Noise through a processor, with each event of the sequence sent between two blocks, as a host
// sends automation and loads; before them, optionally, the user's own gestures in an editor.
Run play (const std::vector<Event>& events, Editor mode, bool usersWordFirst)
{
    constexpr int block = 256;
    constexpr double rate = 48000.0;

    if (mode == Editor::openInTheApplication)
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    Processor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    prepare (processor, rate, block, 2, true);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    if (mode != Editor::none)
    {
        editor.reset (processor.createEditor());
        pumpMessages (5);
    }
    if (usersWordFirst)
    {
        EditorView view (*editor);
        turnByHand (view.drive(), 5.0);
        turnByHand (view.output(), -3.0);
        pumpMessages (5);
    }
    if (mode == Editor::openedAndClosed)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    const auto input = noise (0.3f, block * 2 * ((int) events.size() + 1), 7);
    Run run;
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    size_t position = 0;
    auto playBlocks = [&] (int count)
    {
        for (int i = 0; i < count; ++i, position += block)
        {
            for (int channel = 0; channel < 2; ++channel)
                buffer.copyFrom (channel, 0, input.data() + position, block);
            processor.processBlock (buffer, midi);
            run.output.insert (run.output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            if (editor != nullptr)
                pumpMessages (2);
        }
    };

    playBlocks (2);
    for (const auto& event : events)
    {
        event (processor);
        if (editor != nullptr)
            pumpMessages (2);
        playBlocks (2);
    }

    run.finalValues = valuesOf (processor);
    if (editor != nullptr)
        processor.editorBeingDeleted (editor.get());
    return run;
}
} // namespace

// The host's events, played with no editor, with one open (in a plug-in and in the application)
// and with one that was open for the user's gestures: the same samples, to the bit, and the values
// the host set, untouched by any editor.
TEST (Link, HostEventsSoundTheSameWithOrWithoutAnEditor)
{
    const Values hardDrive { 9.0f, -17.7f, 16000.0f, 40.0f, 100.0f, 1.0f };
    const struct
    {
        const char* name;
        std::vector<Event> events;
    } rows[] = {
        { "drive automation, link on",
          { hostSets ("PRE-GAIN", 1.3f), hostSets ("PRE-GAIN", 3.3f), hostSets ("PRE-GAIN", 5.5f), hostSets ("PRE-GAIN", 7.7f),
            hostSets ("PRE-GAIN", 11.0f), hostSets ("PRE-GAIN", 5.0f), hostSets ("PRE-GAIN", 0.4f) } },
        { "output automation with the link on and off",
          { hostSets ("POST-GAIN", -3.0f), hostSets ("PRE-GAIN", 5.0f), hostSets ("POST-GAIN", -8.0f), hostSets ("link", 0.0f),
            hostSets ("POST-GAIN", -4.0f), hostSets ("link", 1.0f), hostSets ("PRE-GAIN", 2.0f), hostSets ("POST-GAIN", -3.0f) } },
        { "link toggles",
          { hostSets ("link", 0.0f), hostSets ("PRE-GAIN", 6.0f), hostSets ("link", 1.0f), hostSets ("link", 0.0f),
            hostSets ("PRE-GAIN", 9.9f), hostSets ("link", 1.0f) } },
        { "state and preset loads",
          { loadsPreset ("Gentle Colour"), hostSets ("PRE-GAIN", 4.0f), loads (hardDrive), loadsPreset ("Vocal Presence"),
            hostSets ("link", 1.0f), loadsPreset ("Drum Crush"), hostSets ("POST-GAIN", -2.0f) } },
        { "resets",
          { resets, hostSets ("PRE-GAIN", 3.0f), loads ({ 0.0f, 0.0f, 20000.0f, 20.0f, 100.0f, 1.0f }), resets,
            hostSets ("POST-GAIN", -1.0f), hostSets ("PRE-GAIN", 5.0f) } },
    };

    for (const auto& row : rows)
        for (const bool usersWordFirst : { false, true })
        {
            SCOPED_TRACE (std::string (row.name) + (usersWordFirst ? ", after the user's word" : ""));
            const auto reference = play (row.events, usersWordFirst ? Editor::openedAndClosed : Editor::none, usersWordFirst);
            for (const auto mode : { Editor::open, Editor::openInTheApplication })
            {
                SCOPED_TRACE (mode == Editor::open ? "editor open" : "editor open in the application");
                const auto run = play (row.events, mode, usersWordFirst);
                EXPECT_TRUE (run.output == reference.output);
                EXPECT_EQ (run.finalValues, reference.finalValues);
            }
        }
}

// Each of the user's gestures in the editor: what it writes into "POST-GAIN" and what is heard.
TEST (Link, UsersGesturesGiveTheRulesValues)
{
    const auto onGrid = [] (float drive)
    { return std::round (linkedPostGainDb (drive) * 10.0f) / 10.0f; };

    const struct
    {
        const char* name;
        bool linkBefore;
        std::function<void (Processor&, EditorView&)> gesture;
        float written; // "POST-GAIN" afterwards
        float heard;   // the output gain the processor applies
    } rows[] = {
        { "drive turned, link on", true, [] (Processor&, EditorView& v)
          { turnByHand (v.drive(), 7.0); },
          onGrid (7.0f), linkedPostGainDb (7.0f) },
        { "drive turned back to 0, link on", true, [] (Processor&, EditorView& v)
          { turnByHand (v.drive(), 0.0); },
          0.0f, 0.0f },
        { "drive turned, link off", false, [] (Processor&, EditorView& v)
          { turnByHand (v.drive(), 7.0); },
          -2.0f, -2.0f },
        { "output turned, link on", true, [] (Processor&, EditorView& v)
          { turnByHand (v.output(), -3.0); },
          -3.0f, -3.0f },
        { "output turned away and back to the law on its grid, link on", true, [] (Processor&, EditorView& v)
          {
              turnByHand (v.output(), -10.0);
              turnByHand (v.output(), -13.2); },
          -13.2f, linkedPostGainDb (5.5f) },
        { "link clicked on", false, [] (Processor&, EditorView& v)
          { v.link().triggerClick(); },
          onGrid (5.5f), linkedPostGainDb (5.5f) },
        { "link clicked off", true, [] (Processor&, EditorView& v)
          { v.link().triggerClick(); },
          -2.0f, -2.0f },
        { "link clicked on while the drive knob still shows the host's old drive", false, [] (Processor& p, EditorView& v)
          {
              std::thread host ([&]
                                { setParameter (p, ParameterIds::preGain, 8.0f); });
              host.join();
              v.link().triggerClick(); },
          onGrid (8.0f), linkedPostGainDb (8.0f) },
        { "output turned with the link off, then the host switches it on", false, [] (Processor& p, EditorView& v)
          {
              turnByHand (v.output(), -3.0);
              setParameter (p, ParameterIds::link, 1.0f); },
          -3.0f, linkedPostGainDb (5.5f) },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Processor processor;
        setParameter (processor, ParameterIds::preGain, 5.5f);
        setParameter (processor, ParameterIds::postGain, -2.0f);
        setParameter (processor, ParameterIds::link, row.linkBefore ? 1.0f : 0.0f);
        prepare (processor, 48000.0, 64, 2);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        pumpMessages (5);
        EditorView view (*editor);

        row.gesture (processor, view);
        pumpMessages (5);
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        block.clear();
        processor.processBlock (block, midi);

        EXPECT_NEAR (getParameter (processor, ParameterIds::postGain), row.written, 1e-4f);
        EXPECT_EQ (ProcessorTestAccess::engine (processor).settings().outputDb, row.heard);
        EXPECT_NEAR (view.output().getValue(), row.heard, 0.05);
        processor.editorBeingDeleted (editor.get());
    }
}

// Loading a state gives exactly the values in it, in a plug-in and in the application, with the
// editor open or not, whatever the link was before; the next save holds them again.
TEST (Link, StateLoadKeepsEveryValueItHolds)
{
    for (const auto wrapper : { juce::AudioProcessor::wrapperType_Undefined, juce::AudioProcessor::wrapperType_Standalone })
        for (const bool withEditor : { false, true })
            for (const auto& preset : factoryPresets)
            {
                SCOPED_TRACE (juce::String (preset.name) + (withEditor ? ", editor open" : "")
                              + (wrapper == juce::AudioProcessor::wrapperType_Standalone ? ", application" : ""));
                juce::AudioProcessor::setTypeOfNextNewPlugin (wrapper);
                Processor processor;
                juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
                setParameter (processor, ParameterIds::preGain, 3.0f);
                prepare (processor, 48000.0, 64, 2);
                std::unique_ptr<juce::AudioProcessorEditor> editor (withEditor ? processor.createEditor() : nullptr);
                pumpMessages (5);

                const auto block = stateWith (preset.values());
                processor.setStateInformation (block.getData(), (int) block.getSize());
                pumpMessages (5);
                juce::AudioBuffer<float> audio (2, 64);
                juce::MidiBuffer midi;
                audio.clear();
                processor.processBlock (audio, midi);

                Processor fresh;
                fresh.setStateInformation (block.getData(), (int) block.getSize());
                EXPECT_EQ (valuesOf (processor), valuesOf (fresh));
                for (size_t i = 0; i < 6; ++i)
                    EXPECT_NEAR (valuesOf (processor)[i], preset.values()[i], 1e-4f) << ParameterIds::all[i];
                juce::MemoryBlock again;
                processor.getStateInformation (again);
                EXPECT_EQ (again, block);
                if (editor != nullptr)
                    processor.editorBeingDeleted (editor.get());
            }
}
