/*
 * Runs the processor through a grid of sample rates, block sizes, channel counts and parameter
 * corners, and requires each rendered sample to be finite and below 6 in magnitude. Every grid
 * point builds its own processor, so no state passes from one case to the next. A second test
 * compares two processors to show that a block without samples leaves no trace in later output.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/Render.h"

using namespace delvox::test;

namespace
{
struct Corner
{
    const char* name;
    ParameterSnapshot values;
};

const Corner corners[] = {
    { "all lowest", { 0.0f, -20.0f, 20.0f, 20.0f, 0.0f, false } },
    { "all highest", { 11.0f, 0.0f, 20000.0f, 20000.0f, 100.0f, true } },
    { "hot, unlinked, open", { 11.0f, 0.0f, 20000.0f, 20.0f, 100.0f, false } },
    { "band closed", { 11.0f, 0.0f, 20.0f, 20000.0f, 50.0f, false } },
    { "resonant peaks together", { 11.0f, 0.0f, 20000.0f, 20000.0f, 100.0f, false } },
    { "half mix, linked", { 5.5f, -20.0f, 1000.0f, 1000.0f, 50.0f, true } },
};
} // namespace

// In the manner of a plug-in validator: every rate, block size and channel count with the
// parameters at their extremes, prepared twice, loud input that changes character half-way.
TEST (Stress, OutputStaysFiniteAndBounded)
{
    for (double sampleRate : { 8000.0, 11025.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 })
        for (int block : { 1, 17, 512, 4096 })
            for (int channels : { 1, 2 })
                for (const auto& corner : corners)
                {
                    SCOPED_TRACE (juce::String (sampleRate) + " Hz, block " + juce::String (block) + ", "
                                  + juce::String (channels) + " ch, " + corner.name);
                    OrvanelDemoAudioProcessor processor;
                    setParameters (processor, corner.values);
                    prepare (processor, sampleRate, block, channels);
                    processor.releaseResources();
                    prepare (processor, sampleRate, block, channels);

                    // At block size 1 the signal is shorter to limit the number of calls. With
                    // 8192 frames the change from noise to tone comes at frame 4096: on a boundary
                    // for blocks of 512 and 4096, but inside a block of 17.
                    const int length = block == 1 ? 2048 : 8192;
                    auto input = noise (1.0f, length / 2);
                    // Just below the Nyquist limit of half the rate: 3600 Hz at 8000, 86400 Hz at
                    // 192000.
                    const auto tone = sine (sampleRate * 0.45, 1.0f, sampleRate, length / 2);
                    input.insert (input.end(), tone.begin(), tone.end());

                    const auto output = render (processor, input, block, channels);
                    for (size_t i = 0; i < output.size(); ++i)
                    {
                        // Checked first so that a NaN or infinity is reported as such, not as a
                        // failed bound.
                        ASSERT_TRUE (std::isfinite (output[i])) << i;
                        ASSERT_LT (std::abs (output[i]), 6.0f) << i;
                    }
                }
}

TEST (Stress, ZeroLengthBlockIsANoOp)
{
    auto processor = makePrepared (44100.0, 256);
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    processor->processBlock (empty, midi);

    const auto input = noise (0.5f, 1024);
    auto reference = makePrepared (44100.0, 256);
    // Exact equality: any state moved by the empty block would show.
    EXPECT_EQ (render (*processor, input, 256), render (*reference, input, 256));
}
