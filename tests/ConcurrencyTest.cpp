/*
 * Runs one processor from two threads for three seconds. A worker refills a buffer with noise,
 * processes it and counts samples that are not finite, while the test's own thread repeats a round
 * of editor, parameter, knob and state calls. The threads share the processor and three atomics;
 * the buffer, the MIDI and the seed belong to the worker.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "tests/support/EditorFixture.h"
#include "tests/support/StateBlocks.h"

using namespace delvox::test;

// An audio thread runs processBlock without pause while the message thread opens and closes
// editors, moves every parameter, flips the link and loads states. Built with ThreadSanitizer in
// CI; here it also shows that every output sample stays finite.
TEST (Concurrency, AudioThreadRunsWhileTheMessageThreadChangesEverything)
{
    auto processor = makePrepared (48000.0, 256, 2);
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 }, badSamples { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        std::uint32_t seed = 1;
        while (running.load())
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                {
                    // Unsigned overflow wraps by definition, which makes this a cheap generator
                    // with no shared state. Dividing by 2 to the 32 maps the seed to -1..1: 0
                    // gives -1, 2147483648 gives 0.
                    seed = seed * 1664525u + 1013904223u;
                    buffer.setSample (channel, i, (float) seed / 4294967296.0f * 2.0f - 1.0f);
                }
            processor->processBlock (buffer, midi);
            for (int channel = 0; channel < 2; ++channel)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (buffer.getSample (channel, i)))
                        badSamples.fetch_add (1);
            blocks.fetch_add (1);
        } });

    using namespace delvox::test::state;
    // Taken in turn by round % 4. No load is asked for a particular result, as the test judges the
    // audio.
    const std::string states[] = {
        block (xmlDocument ("PARAMETERS", R"(<PARAM id="PRE-GAIN" value="9"/><PARAM id="link" value="0"/><PARAM id="mix" value="40"/>)")),
        block (xmlDocument ("parameters", R"(<PARAM id="hi-cut" value="500"/><PARAM id="low-cut" value="5000"/>)")),
        block ("not xml"),
        withLength (block (xmlDocument ("PARAMETERS", "")), -1),
    };

    const auto end = juce::Time::getMillisecondCounter() + 3000;
    for (int round = 0; juce::Time::getMillisecondCounter() < end; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        EditorView view (*editor);
        pumpMessages (2);

        // Steps each parameter through tenths of its range: in round 1, index 2 gives (7 + 6) % 11
        // = 2, so 0.2.
        for (auto* parameter : processor->getParameters())
            parameter->setValueNotifyingHost ((float) ((round * 7 + parameter->getParameterIndex() * 3) % 11) / 10.0f);
        view.drive().setValue ((round % 111) / 10.0, juce::sendNotificationSync);
        // By hand: the editor writes the output and tells the audio thread which drive it is for.
        for (auto [knob, value] : { std::pair { &view.drive(), (round * 3 % 111) / 10.0 }, std::pair { &view.output(), -(round % 200) / 10.0 } })
        {
            // Opens a drag for this knob and closes it at the end of the pass, before the next
            // knob starts.
            juce::Slider::ScopedDragNotification byHand (*knob);
            knob->setValue (value, juce::sendNotificationSync);
        }
        view.link().triggerClick();
        pumpMessages (2);

        const auto& state = states[(size_t) round % std::size (states)];
        processor->setStateInformation (state.data(), (int) state.size());
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);

        // The processor has to let go of its active editor before the editor is destroyed.
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        pumpMessages (1);
    }

    // Cleared before the join, which would otherwise wait forever on the worker's loop.
    running = false;
    audio.join();

    // Without blocks processed meanwhile, a count of zero bad samples would prove nothing.
    EXPECT_GT (blocks.load(), 10);
    EXPECT_EQ (badSamples.load(), 0);
    EXPECT_FALSE (processor->editorOpen.load());
}
