/*
 * Holds the engine's stereo oversampler to juce::dsp::Oversampling bit for bit, both at the raised
 * rate and back at the base rate. A table of cases combines a signal, a way of cutting it into
 * blocks and a shaper, and the parameterised test feeds each case through both oversamplers in
 * lockstep, so the filter state carried between blocks is compared too. A block goes up, is
 * compared, is shaped in the oversamplers' own buffers and goes down; the order matters because
 * the way down reads what the shaper left there. Two further tests compare the latency and whole
 * renders of the processor.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "engine/FastTanh.h"
#include "engine/StereoOversampler.h"
#include "tests/support/Render.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace delvox::test;

namespace
{
constexpr size_t maximumBlockSize = 512;
constexpr size_t factor = delvox::StereoOversampler::factor;

juce::dsp::Oversampling<float> makeJuceOversampler()
{
    // Two channels and four doubling stages, 2^4 = 16 times the rate, which has to agree with
    // factor. The last two flags ask for the highest filter quality and a whole number of samples
    // of latency.
    return { 2, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
}

// describe indexes its names by these values, so the order here and in blockNames must stay the
// same.
enum class Blocks
{
    fixed512,
    random,
    single,
    randomWithEmpty
};

enum class Shaper
{
    identity,
    tanh
};

struct Case
{
    std::string signal;
    Blocks blocks;
    Shaper shaper;
    bool resetMidStream = false;
    // When false, the case runs without juce::ScopedNoDenormals, so denormal numbers reach both
    // filters.
    bool flushDenormals = true;
};

// Two channels that differ, so that a swap or a mix-up of channels shows.
std::array<Signal, 2> makeSignal (const std::string& name, int numSamples)
{
    if (name == "noise 0.5")
        return { noise (0.5f, numSamples, 1), noise (0.5f, numSamples, 2) };
    if (name == "noise 4")
        return { noise (4.0f, numSamples, 3), noise (4.0f, numSamples, 4) };
    if (name == "quiet noise")
        return { noise (2.0e-8f, numSamples, 5), noise (1.0e-6f, numSamples, 6) };
    if (name == "dc")
        return { constant (0.25f, numSamples), constant (-0.75f, numSamples) };
    if (name == "impulse")
        return { impulse (numSamples, 3), impulse (numSamples, 200) };

    if (name == "sweep")
    {
        // Exponential sweep from 20 Hz to 24 kHz at 48 kHz; the right channel a quarter turn later.
        std::array<Signal, 2> result { Signal ((size_t) numSamples), Signal ((size_t) numSamples) };
        const auto rate = std::log (24000.0 / 20.0) / numSamples;
        for (int i = 0; i < numSamples; ++i)
        {
            // The integral of the rising frequency 20 * exp (rate * i), so the phase has no jumps.
            // Over 6000 samples rate is ln (1200) / 6000, about 0.00118; at i = 0 the phase is 0,
            // giving 0 on the left and 0.9 on the right.
            const auto phase = juce::MathConstants<double>::twoPi * 20.0 / 48000.0 * (std::exp (rate * i) - 1.0) / rate;
            result[0][(size_t) i] = 0.9f * (float) std::sin (phase);
            result[1][(size_t) i] = 0.9f * (float) std::cos (phase);
        }
        return result;
    }

    // Loud, then silence: the filters ring down into the range the states are snapped from.
    jassert (name == "loud then silence");
    // Of 6000 samples the first 750 stay loud and the other 5250 become zero.
    auto result = makeSignal ("noise 4", numSamples);
    for (auto& channel : result)
        std::fill (channel.begin() + numSamples / 8, channel.end(), 0.0f);
    return result;
}

std::vector<size_t> makeBlockLengths (Blocks blocks, size_t totalLength)
{
    // The fixed seed cuts the signal the same way on each run, so a failing block number can be
    // found again.
    std::mt19937 generator (42);
    std::vector<size_t> lengths;

    // There is no step in the loop header because an empty block leaves done where it was; the
    // loop ends once the drawn lengths add up to totalLength.
    for (size_t done = 0; done < totalLength;)
    {
        size_t length = 0;
        switch (blocks)
        {
            case Blocks::fixed512:
                length = maximumBlockSize;
                break;
            case Blocks::single:
                length = 1;
                break;
            case Blocks::random:
                length = std::uniform_int_distribution<size_t> (1, maximumBlockSize) (generator);
                break;
            case Blocks::randomWithEmpty:
                length = generator() % 3 == 0 ? 0 : std::uniform_int_distribution<size_t> (1, maximumBlockSize) (generator);
                break;
        }

        // Cuts the last block to what is left: 6000 samples in blocks of 512 give eleven full ones
        // and one of 368.
        length = std::min (length, totalLength - done);
        lengths.push_back (length);
        done += length;
    }

    return lengths;
}

void shape (Shaper shaper, float* data, size_t numSamples)
{
    if (shaper == Shaper::tanh)
        delvox::fastTanhInPlace (data, static_cast<int> (numSamples));
}

std::string describe (const Case& c)
{
    static const char* blockNames[] = { "blocks of 512", "random blocks", "single samples", "random and empty blocks" };
    return c.signal + ", " + blockNames[(int) c.blocks] + (c.shaper == Shaper::tanh ? ", tanh" : ", identity")
         + (c.resetMidStream ? ", reset in mid-stream" : "") + (c.flushDenormals ? "" : ", denormals kept");
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case;
// failures then name the case in words instead of dumping its bytes.
void PrintTo (const Case& c, std::ostream* stream)
{
    *stream << describe (c);
}

std::vector<Case> makeCases()
{
    // 7 signals x 4 blockings x 2 shapers make 56 cases; 6 with a reset and 2 with denormals kept
    // bring the total to 64.
    std::vector<Case> cases;
    for (const auto* signal : { "noise 0.5", "noise 4", "sweep", "impulse", "dc", "loud then silence", "quiet noise" })
        for (auto blocks : { Blocks::fixed512, Blocks::random, Blocks::single, Blocks::randomWithEmpty })
            for (auto shaper : { Shaper::identity, Shaper::tanh })
                cases.push_back ({ signal, blocks, shaper });

    for (auto blocks : { Blocks::fixed512, Blocks::random, Blocks::randomWithEmpty })
        for (auto shaper : { Shaper::identity, Shaper::tanh })
            cases.push_back ({ "noise 4", blocks, shaper, true });

    for (const auto* signal : { "loud then silence", "quiet noise" })
        cases.push_back ({ signal, Blocks::random, Shaper::tanh, false, false });

    return cases;
}

class StereoOversamplerEquivalence : public testing::TestWithParam<Case>
{};
} // namespace

// Every block's 16x signal and every block's output must be bit for bit JUCE's.
TEST_P (StereoOversamplerEquivalence, UpAndDownAreJucesBitForBit)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c));

    // Held by pointer so that the guard can be left out, yet lasts to the end of the test when it
    // is there. It covers both oversamplers, which must run under the same floating-point mode to
    // agree.
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    auto reference = makeJuceOversampler();
    reference.initProcessing (maximumBlockSize);
    delvox::StereoOversampler oversampler;
    ASSERT_TRUE (oversampler.prepare (maximumBlockSize));

    const int totalLength = 6000;
    const auto input = makeSignal (c.signal, totalLength);
    const auto lengths = makeBlockLengths (c.blocks, totalLength);

    juce::AudioBuffer<float> referenceOutput (2, (int) maximumBlockSize);
    std::vector<float> left (maximumBlockSize), right (maximumBlockSize), channel (factor * maximumBlockSize);
    size_t start = 0;
    bool hasReset = false;

    for (size_t b = 0; b < lengths.size(); ++b)
    {
        const auto n = lengths[b];
        SCOPED_TRACE ("block " + std::to_string (b) + " at " + std::to_string (start) + ", " + std::to_string (n) + " samples");

        // Both are reset before the same block, the first to start at or after sample 3000, and
        // only once. With blocks of 512 that is block 6, at sample 3072.
        if (c.resetMidStream && ! hasReset && start >= (size_t) totalLength / 2)
        {
            hasReset = true;
            reference.reset();
            oversampler.reset();
        }

        const float* inputs[] = { input[0].data() + start, input[1].data() + start };
        auto referenceUp = reference.processSamplesUp (juce::dsp::AudioBlock<const float> (inputs, 2, n));
        auto* up = oversampler.processUp (inputs[0], inputs[1], n);

        ASSERT_EQ (referenceUp.getNumSamples(), factor * n);
        for (size_t ch = 0; ch < 2; ++ch)
        {
            // The stereo oversampler hands out both channels interleaved, JUCE's one array per
            // channel. Sample 5 of the right channel is up[11].
            for (size_t i = 0; i < factor * n; ++i)
                channel[i] = up[2 * i + ch];

            // Compares bytes, so 0.0 and -0.0 count as different. An empty block compares nothing
            // and passes, but still goes through both oversamplers. A mismatch ends the case, as
            // later blocks would only repeat it.
            ASSERT_EQ (std::memcmp (channel.data(), referenceUp.getChannelPointer (ch), factor * n * sizeof (float)), 0)
                << "16x signal, channel " << ch;
            shape (c.shaper, referenceUp.getChannelPointer (ch), factor * n);
        }
        // One call shapes both interleaved channels, while the reference is shaped one channel at
        // a time. For 173 samples that is 5536 values against 2 x 2768, so the bits agree only if
        // a value's result does not depend on its place in the array.
        shape (c.shaper, up, 2 * factor * n);

        // The block is n samples long, not the buffer's 512, because JUCE takes the number of
        // samples to produce from it.
        juce::dsp::AudioBlock<float> referenceBlock (referenceOutput.getArrayOfWritePointers(), 2, n);
        reference.processSamplesDown (referenceBlock);
        oversampler.processDown (left.data(), right.data(), n);

        ASSERT_EQ (std::memcmp (left.data(), referenceOutput.getReadPointer (0), n * sizeof (float)), 0) << "left output";
        ASSERT_EQ (std::memcmp (right.data(), referenceOutput.getReadPointer (1), n * sizeof (float)), 0) << "right output";
        start += n;
    }
}

INSTANTIATE_TEST_SUITE_P (AllSignalsAndBlockings, StereoOversamplerEquivalence, testing::ValuesIn (makeCases()));

TEST (StereoOversampler, ReportsJucesLatency)
{
    delvox::StereoOversampler oversampler;
    ASSERT_TRUE (oversampler.prepare (64));
    auto reference = makeJuceOversampler();
    reference.initProcessing (64);
    EXPECT_EQ (oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
    // The fixed number also catches a change that both oversamplers would share.
    EXPECT_EQ (oversampler.getLatencyInSamples(), 6.0f);
}

// The whole processor, rendered once with the stereo oversampler and once with JUCE's, through
// processBlock with the mix at 50 % and blocks of several lengths.
TEST (StereoOversampler, ProcessorRendersAsWithJucesOversampler)
{
    for (int blockSize : { 512, 173, 1 })
    {
        SCOPED_TRACE (blockSize);

        std::unique_ptr<OrvanelDemoAudioProcessor> processors[2];
        for (int i = 0; i < 2; ++i)
        {
            // Processor 0 uses the stereo oversampler and processor 1 JUCE's; everything else is
            // set alike, so a difference in the output can only come from that choice.
            processors[i] = std::make_unique<OrvanelDemoAudioProcessor>();
            ProcessorTestAccess::saturator (*processors[i]).setStereoOversampling (i == 0 ? OversampledSaturator::StereoOversampling::own : OversampledSaturator::StereoOversampling::juce);
            prepare (*processors[i], 48000.0, blockSize, 2);
            setParameter (*processors[i], ParameterIds::preGain, 7.0f);
            setParameter (*processors[i], ParameterIds::mix, 50.0f);
        }

        // Without these two checks the test could compare one oversampler with itself and pass.
        ASSERT_TRUE (ProcessorTestAccess::saturator (*processors[0]).runsStereoOversampler());
        ASSERT_FALSE (ProcessorTestAccess::saturator (*processors[1]).runsStereoOversampler());
        EXPECT_EQ (processors[0]->getLatencySamples(), processors[1]->getLatencySamples());

        const int length = 9000;
        juce::AudioBuffer<float> input (2, length);
        const auto channels = makeSignal ("sweep", length);
        const auto loud = noise (1.5f, length, 9);
        for (int i = 0; i < length; ++i)
        {
            // From sample 4501 on, noise is added to the left channel only, and the right is
            // scaled to 0.3, so the two channels reach the saturator at different levels.
            input.setSample (0, i, channels[0][(size_t) i] + (i > length / 2 ? loud[(size_t) i] : 0.0f));
            input.setSample (1, i, channels[1][(size_t) i] * 0.3f);
        }

        // Each processor renders in place, so each gets its own copy of the input.
        auto own = input;
        auto reference = input;
        delvox::harness::process (*processors[0], own, blockSize);
        delvox::harness::process (*processors[1], reference, blockSize);

        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (own.getReadPointer (ch), reference.getReadPointer (ch), length * sizeof (float)), 0) << "channel " << ch;
    }
}
