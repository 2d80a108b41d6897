#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/Render.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace delvox::test;

namespace
{
constexpr double sampleRate = 48000.0;

// Notes of 0.2 s (a tone with noise on it, loud enough to saturate) between silences of 1.5 s,
// each channel its own; parameters move in the silences as a host's automation does.
struct Event
{
    int at;
    const char* id;
    float value;
};

const Event automation[] = {
    { 30000, ParameterIds::mix, 80.0f },    // in the first silence, before the path has come to rest
    { 70000, ParameterIds::preGain, 3.0f }, // after it has
    { 71000, ParameterIds::hiCut, 5000.0f },
    { 140000, ParameterIds::lowCut, 200.0f },
};

juce::AudioBuffer<float> makeNotes (int numChannels, int length)
{
    juce::AudioBuffer<float> buffer (numChannels, length);
    buffer.clear();
    const int note = (int) (0.2 * sampleRate), period = note + (int) (1.5 * sampleRate);

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto tone = sine (220.0 * (channel + 1), 0.6f, sampleRate, length);
        const auto hiss = noise (0.1f, length, channel + 1);
        for (int i = 0; i < length; ++i)
            if (i % period < note)
                buffer.setSample (channel, i, tone[(size_t) i] + hiss[(size_t) i]);
    }

    return buffer;
}

struct Rendered
{
    juce::AudioBuffer<float> output;
    int skippedBlocks = 0;
};

Rendered renderNotes (bool skip, int numChannels, int blockSize, int length)
{
    auto processor = makePrepared (sampleRate, blockSize, numChannels);
    setParameter (*processor, ParameterIds::preGain, 7.0f);
    setParameter (*processor, ParameterIds::mix, 50.0f);
    ProcessorTestAccess::engine (*processor).setSilenceSkip (skip);

    Rendered result { makeNotes (numChannels, length) };
    juce::MidiBuffer midi;
    size_t nextEvent = 0;

    for (int start = 0; start < length; start += blockSize)
    {
        for (; nextEvent < std::size (automation) && automation[nextEvent].at <= start; ++nextEvent)
            setParameter (*processor, automation[nextEvent].id, automation[nextEvent].value);

        const auto n = juce::jmin (blockSize, length - start);
        juce::AudioBuffer<float> view (result.output.getArrayOfWritePointers(), numChannels, start, n);
        bool silentIn = true;
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < n; ++i)
                silentIn = silentIn && view.getSample (channel, i) == 0.0f;

        if (silentIn && ProcessorTestAccess::engine (*processor).isAtRest())
            ++result.skippedBlocks;

        processor->processBlock (view, midi);
    }

    return result;
}
} // namespace

// Skipping changes no sample: notes with long silences between them, with the skip on and off,
// byte for byte, in stereo and mono and in blocks of several sizes. The skip must have happened.
TEST (SilenceSkip, RenderIsTheSameByteForByteWithAndWithoutIt)
{
    const int length = (int) (4.2 * sampleRate);

    for (int numChannels : { 2, 1 })
        for (int blockSize : { 512, 37, 1 })
        {
            SCOPED_TRACE (std::to_string (numChannels) + " channels, blocks of " + std::to_string (blockSize));
            const auto skipped = renderNotes (true, numChannels, blockSize, length);
            const auto full = renderNotes (false, numChannels, blockSize, length);

            // Each silence once the path has come to rest. In blocks of one sample the low-cut
            // filter at 20 Hz rests only after it has moved to 200 Hz: its states stop short of
            // zero (they are snapped to it only below 1e-8) and keep its output from being zero.
            EXPECT_GT (skipped.skippedBlocks * blockSize, blockSize == 1 ? length / 10 : length / 3);

            for (int channel = 0; channel < numChannels; ++channel)
                EXPECT_EQ (std::memcmp (skipped.output.getReadPointer (channel), full.output.getReadPointer (channel),
                                        (size_t) length * sizeof (float)),
                           0)
                    << "channel " << channel;
        }
}

// The path comes to rest only when nothing it remembers is left: not right after a note, not
// while a gain glides, and again after reset.
TEST (SilenceSkip, PathIsSilentOnlyWhenNothingIsLeft)
{
    auto processor = makePrepared (sampleRate, 256, 2);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    const auto processSilence = [&] (int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            buffer.clear();
            processor->processBlock (buffer, midi);
        }
    };

    processSilence (20);
    EXPECT_TRUE (ProcessorTestAccess::engine (*processor).isAtRest()) << "silence from the start";

    buffer.clear();
    buffer.setSample (0, 100, 0.5f);
    processor->processBlock (buffer, midi);
    EXPECT_FALSE (ProcessorTestAccess::engine (*processor).isAtRest()) << "right after an impulse";

    processSilence (1);
    EXPECT_FALSE (ProcessorTestAccess::engine (*processor).isAtRest()) << "one block after an impulse";

    processSilence (4000);
    ASSERT_TRUE (ProcessorTestAccess::engine (*processor).isAtRest()) << "long after an impulse";

    // With the link off "POST-GAIN" is heard, so the output gain glides to it.
    setParameter (*processor, ParameterIds::link, 0.0f);
    setParameter (*processor, ParameterIds::postGain, -6.0f);
    processSilence (1);
    EXPECT_FALSE (ProcessorTestAccess::engine (*processor).isAtRest()) << "while the output gain glides";
    processSilence (100);
    EXPECT_TRUE (ProcessorTestAccess::engine (*processor).isAtRest()) << "after the glide";

    buffer.clear();
    buffer.setSample (1, 255, -0.0f);
    processor->processBlock (buffer, midi);
    EXPECT_FALSE (ProcessorTestAccess::engine (*processor).isAtRest()) << "-0 is not taken for silence";

    processor->reset();
    EXPECT_FALSE (ProcessorTestAccess::engine (*processor).isAtRest()) << "no silent input seen since reset";
    processSilence (20);
    EXPECT_TRUE (ProcessorTestAccess::engine (*processor).isAtRest());
}
