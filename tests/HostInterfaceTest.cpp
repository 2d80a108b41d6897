/*
 * Checks the answers a host gets from the processor outside of audio rendering: its fixed
 * properties, the channel layouts it accepts, and the flags it raises for parameter changes and an
 * open editor. Most tests build a bare processor and query it without preparing it; the MIDI test
 * needs a prepared one because it calls processBlock. The two flags are atomics on the processor
 * that are read directly, and one test also clears the update flag itself to observe a second
 * change.
 */
#include <gtest/gtest.h>

#include "core/PluginProcessor.h"
#include "tests/support/Render.h"

TEST (HostInterface, Queries)
{
    // The factory hands over a raw pointer that the caller owns. Going through it and the base
    // class exercises the same route a host takes.
    std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());
    ASSERT_NE (dynamic_cast<OrvanelDemoAudioProcessor*> (processor.get()), nullptr);

    EXPECT_EQ (processor->getName(), "Delvox");
    EXPECT_EQ (processor->getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor->acceptsMidi());
    EXPECT_FALSE (processor->producesMidi());
    EXPECT_FALSE (processor->isMidiEffect());
    EXPECT_TRUE (processor->hasEditor());
    EXPECT_FALSE (processor->supportsDoublePrecisionProcessing());

    EXPECT_EQ (processor->getNumPrograms(), 1);
    // There is a single program, so an index out of range must leave the current one at 0, and
    // renaming it has no effect. Asking for the name of program 5 must give an empty name too.
    processor->setCurrentProgram (3);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
    processor->changeProgramName (0, "renamed");
    EXPECT_EQ (processor->getProgramName (0), juce::String());
    EXPECT_EQ (processor->getProgramName (5), juce::String());

    EXPECT_EQ (processor->getBusCount (true), 1);
    EXPECT_EQ (processor->getBusCount (false), 1);
    EXPECT_EQ (processor->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor->getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);
}

TEST (HostInterface, BusLayouts)
{
    OrvanelDemoAudioProcessor processor;
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto none = juce::AudioChannelSet::disabled();

    // A layout is accepted only when input and output are equal and are mono or stereo. The rows
    // with three and four channels show that matching sides alone are not enough.
    const struct
    {
        const char* name;
        juce::AudioChannelSet in, out;
        bool accepted;
    } rows[] = {
        { "mono to mono", mono, mono, true },
        { "stereo to stereo", stereo, stereo, true },
        { "mono to stereo", mono, stereo, false },
        { "stereo to mono", stereo, mono, false },
        { "no input to stereo", none, stereo, false },
        { "stereo to no output", stereo, none, false },
        { "three channels", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::createLCR(), false },
        { "quadraphonic", juce::AudioChannelSet::quadraphonic(), juce::AudioChannelSet::quadraphonic(), false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (row.in);
        layout.outputBuses.add (row.out);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), row.accepted);
    }

    // A layout without any bus must be refused without reading a main bus from it.
    juce::AudioProcessor::BusesLayout empty;
    EXPECT_FALSE (processor.checkBusesLayoutSupported (empty));
}

TEST (HostInterface, TreeValueChangesRaiseTheUpdateFlagAndNothingElseDoes)
{
    OrvanelDemoAudioProcessor processor;
    EXPECT_FALSE (processor.needsUpdate.load());
    EXPECT_FALSE (processor.editorOpen.load());

    // A reference to the member, not a copy of the handle: after replaceState it still leads to
    // the tree then in use, which the property changes further down depend on.
    auto& state = processor.apvts.state;
    juce::ValueTree extra ("EXTRA");
    juce::ValueTree other ("OTHER");

    // The steps run in this order and build on each other: reordering needs the two added
    // children, and removal needs the first of them to be present.
    const std::vector<std::pair<const char*, std::function<void()>>> structural = {
        { "add a child", [&]
          { state.appendChild (extra, nullptr); } },
        { "add another", [&]
          { state.appendChild (other, nullptr); } },
        { "reorder children", [&]
          { state.moveChild (0, state.getNumChildren() - 1, nullptr); } },
        { "remove a child", [&]
          { state.removeChild (extra, nullptr); } },
        { "redirect the tree", [&]
          { processor.apvts.replaceState (processor.apvts.copyState()); } },
    };

    for (const auto& [name, change] : structural)
    {
        SCOPED_TRACE (name);
        change();
        EXPECT_FALSE (processor.needsUpdate.load());
    }

    // Setting the property in the tree directly, not through the parameter, shows that the
    // listener sees the change and that the parameter takes the value over at once.
    state.getChildWithProperty ("id", ParameterIds::mix).setProperty ("value", 25.0f, nullptr);
    EXPECT_TRUE (processor.needsUpdate.load());
    EXPECT_EQ (delvox::test::getParameter (processor, ParameterIds::mix), 25.0f);

    // The listener follows the tree through a redirection.
    processor.needsUpdate = false;
    state.getChildWithProperty ("id", ParameterIds::preGain).setProperty ("value", 4.0f, nullptr);
    EXPECT_TRUE (processor.needsUpdate.load());
}

TEST (HostInterface, EditorSetsTheOpenFlagForItsLifetime)
{
    OrvanelDemoAudioProcessor processor;

    // The second round shows that closing the editor leaves the processor able to open another and
    // raise the flag again.
    for (int round = 0; round < 2; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (processor.editorOpen.load());
        EXPECT_EQ (editor->getWidth(), 286);
        EXPECT_EQ (editor->getHeight(), 516);
        // The processor is told first, while the pointer is still valid, and the editor is
        // destroyed afterwards. The flag is read only when both steps are done.
        processor.editorBeingDeleted (editor.get());
        editor.reset();
        EXPECT_FALSE (processor.editorOpen.load());
    }
}

TEST (HostInterface, MidiBufferComesBackUnchanged)
{
    auto processor = delvox::test::makePrepared (48000.0, 64);
    juce::AudioBuffer<float> audio (2, 64);
    audio.clear();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 10);
    // processBlock receives midi by reference and could alter it, so the comparison needs its own
    // copy taken beforehand.
    const juce::MidiBuffer before (midi);

    processor->processBlock (audio, midi);

    // This has to stop the test on a mismatch: the loop advances the second iterator without
    // checking for its end, so extra events would take it past the last one.
    ASSERT_EQ (midi.getNumEvents(), before.getNumEvents());
    auto expected = before.begin();
    for (const auto metadata : midi)
    {
        const auto reference = *expected++;
        EXPECT_EQ (metadata.samplePosition, reference.samplePosition);
        EXPECT_EQ (metadata.getMessage().getDescription(), reference.getMessage().getDescription());
    }
}
