/*
 * Checks the 16x oversampler bit for bit against JUCE's, against itself on the different vector
 * codes, and inside the whole processor. Named test signals are cut into blocks by
 * makeBlockLengths and fed to a JUCE reference and to the oversamplers under test, each of which
 * keeps its own filter state and so must get every block once and in order. After each block the
 * outputs are compared as bytes, which makes the first differing block and channel visible.
 * Further tests cover the reported latency and the vector code chosen for the target.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <memory>
#include <random>
#include <string>

#include "engine/FastTanh.h"
#include "engine/Oversampler.h"
#include "tests/support/Render.h"
#include "tests/support/JuceChain.h"
#include "tests/support/OversamplerTestPaths.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace delvox::test;

namespace
{
constexpr size_t maximumBlockSize = 512;
constexpr size_t factor = delvox::Oversampler::factor;

using Shaper = TestOversampler::Shaper;
using Vectors = delvox::Oversampler::Vectors;

// Each code on its own; a processor without one runs the next narrower in its place.
constexpr Vectors codes[] = { Vectors::avx512, Vectors::avx2, Vectors::baseline };

juce::dsp::Oversampling<float> makeJuceOversampler (size_t numChannels = 2)
{
    // Four stages that double the rate give 2^4 = 16 times. The last two arguments ask for the
    // high-quality filters and for a latency that is a whole number of samples.
    return { numChannels, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
}

enum class Blocks
{
    fixed512,
    random,
    single,
    randomWithEmpty
};

// makeCases fills this by position, so the order of the fields matters; a new one belongs at the
// end, with a default.
struct Case
{
    std::string signal;
    Blocks blocks;
    Shaper shaper;
    size_t numChannels = 2;
    bool resetMidStream = false;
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
        // The frequency is 20 * exp (rate * i), and with rate = ln (1200) / numSamples it reaches
        // 24000 Hz at i = numSamples.
        const auto rate = std::log (24000.0 / 20.0) / numSamples;
        for (int i = 0; i < numSamples; ++i)
        {
            // The phase is the sum of all frequencies up to i, hence the integral (exp (rate * i)
            // - 1) / rate; multiplying the current frequency by the time would sweep too fast.
            const auto phase = juce::MathConstants<double>::twoPi * 20.0 / 48000.0 * (std::exp (rate * i) - 1.0) / rate;
            result[0][(size_t) i] = 0.9f * (float) std::sin (phase);
            result[1][(size_t) i] = 0.9f * (float) std::cos (phase);
        }
        return result;
    }

    // Loud, then silence: the filters ring down into the range the states are snapped from.
    jassert (name == "loud then silence");
    // Keeps the first eighth of the noise and silences the rest: of 6000 samples, 750 are loud and
    // 5250 are zero.
    auto result = makeSignal ("noise 4", numSamples);
    for (auto& channel : result)
        std::fill (channel.begin() + numSamples / 8, channel.end(), 0.0f);
    return result;
}

std::vector<size_t> makeBlockLengths (Blocks blocks, size_t totalLength)
{
    // A fixed seed, so a failing case comes back with the same block lengths on the next run.
    std::mt19937 generator (42);
    std::vector<size_t> lengths;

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
                // About one block in three is empty. Empty blocks do not advance done, but the
                // others do, so the loop still ends.
                length = generator() % 3 == 0 ? 0 : std::uniform_int_distribution<size_t> (1, maximumBlockSize) (generator);
                break;
        }

        // Cuts the last block to the remainder: 6000 samples in blocks of 512 give 11 full ones
        // and one of 368.
        length = std::min (length, totalLength - done);
        lengths.push_back (length);
        done += length;
    }

    return lengths;
}

// The shaping step for paths where up and down are separate calls. JUCE's signal and processUp's
// go through the same fastTanhInPlace, so a difference between them comes from the filters.
// Shaper::none leaves the data as it is.
void shape (Shaper shaper, float* data, size_t numSamples)
{
    if (shaper == Shaper::tanh)
        delvox::fastTanhInPlace (data, static_cast<int> (numSamples));
}

std::string describe (const Case& c)
{
    // Indexed by the value of Blocks, so the names must stay in the order of that enum.
    static const char* blockNames[] = { "blocks of 512", "random blocks", "single samples", "random and empty blocks" };
    return c.signal + ", " + blockNames[(int) c.blocks] + (c.shaper == Shaper::tanh ? ", tanh" : ", identity")
         + (c.numChannels == 1 ? ", mono" : ", stereo")
         + (c.resetMidStream ? ", reset in mid-stream" : "") + (c.flushDenormals ? "" : ", denormals kept");
}

// GoogleTest finds this through the namespace of Case and uses it to print a parameter; without it
// the raw bytes would be shown.
void PrintTo (const Case& c, std::ostream* stream)
{
    *stream << describe (c);
}

std::vector<Case> makeCases()
{
    std::vector<Case> cases;
    // All signals with all ways of blocking, both shapers, in stereo and mono: 7 * 4 * 2 * 2 = 112
    // cases. The reset cases add 12 and those with denormals kept add 4.
    for (const auto* signal : { "noise 0.5", "noise 4", "sweep", "impulse", "dc", "loud then silence", "quiet noise" })
        for (auto blocks : { Blocks::fixed512, Blocks::random, Blocks::single, Blocks::randomWithEmpty })
            for (auto shaper : { Shaper::none, Shaper::tanh })
                for (size_t numChannels : { size_t { 2 }, size_t { 1 } })
                    cases.push_back ({ signal, blocks, shaper, numChannels });

    for (auto blocks : { Blocks::fixed512, Blocks::random, Blocks::randomWithEmpty })
        for (auto shaper : { Shaper::none, Shaper::tanh })
            for (size_t numChannels : { size_t { 2 }, size_t { 1 } })
                cases.push_back ({ "noise 4", blocks, shaper, numChannels, true });

    // Only the signals that get very quiet are run with denormals kept, since that is where the
    // flushing can make a difference.
    for (const auto* signal : { "loud then silence", "quiet noise" })
        for (size_t numChannels : { size_t { 2 }, size_t { 1 } })
            cases.push_back ({ signal, Blocks::random, Shaper::tanh, numChannels, false, false });

    return cases;
}

class OversamplerEquivalence : public testing::TestWithParam<Case>
{};
} // namespace

// Every block's output must be bit for bit JUCE's: through process or processMono on each code
// the processor has, and, for stereo, through processUp and
// processDown, whose 16x signal must be JUCE's too.
TEST_P (OversamplerEquivalence, IsJucesBitForBit)
{
    const auto& c = GetParam();
    SCOPED_TRACE (describe (c));

    // Held by pointer so that it can be left out for some cases and still last until the end of
    // the test, covering JUCE's code and ours alike.
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    const auto stereo = c.numChannels == 2;
    auto reference = makeJuceOversampler (c.numChannels);
    reference.initProcessing (maximumBlockSize);

    // One object for the separate up and down calls and one for each vector code. They cannot be
    // shared, because a second pass over a block would move the filter states on twice.
    TestOversampler upAndDown, framewise[3];
    ASSERT_TRUE (upAndDown.prepare (maximumBlockSize));
    for (size_t k = 0; k < 3; ++k)
    {
        ASSERT_TRUE (framewise[k].prepare (maximumBlockSize));
        framewise[k].setVectors (codes[k]);
    }

    const int totalLength = 6000;
    const auto input = makeSignal (c.signal, totalLength);
    const auto lengths = makeBlockLengths (c.blocks, totalLength);

    juce::AudioBuffer<float> referenceOutput ((int) c.numChannels, (int) maximumBlockSize);
    std::vector<float> output[2] { std::vector<float> (maximumBlockSize), std::vector<float> (maximumBlockSize) };
    std::vector<float> channel (factor * maximumBlockSize);
    size_t start = 0;
    bool hasReset = false;

    for (size_t b = 0; b < lengths.size(); ++b)
    {
        const auto n = lengths[b];
        SCOPED_TRACE ("block " + std::to_string (b) + " at " + std::to_string (start) + ", " + std::to_string (n) + " samples");

        // Resets everything at the first block that starts at or after sample 3000. The flag is
        // needed because later blocks meet the condition too.
        if (c.resetMidStream && ! hasReset && start >= (size_t) totalLength / 2)
        {
            hasReset = true;
            reference.reset();
            upAndDown.reset();
            for (auto& oversampler : framewise)
                oversampler.reset();
        }

        const float* inputs[] = { input[0].data() + start, input[1].data() + start };
        // The returned block refers to JUCE's own memory. It is shaped in place further down, and
        // processSamplesDown then reads it from there.
        auto referenceUp = reference.processSamplesUp (juce::dsp::AudioBlock<const float> (inputs, c.numChannels, n));
        ASSERT_EQ (referenceUp.getNumSamples(), factor * n);

        float* up = stereo ? upAndDown.processUp (inputs[0], inputs[1], n) : nullptr;

        for (size_t ch = 0; ch < c.numChannels; ++ch)
        {
            if (stereo)
            {
                // processUp returns the two channels interleaved, so channel ch sits at every
                // second float; they are taken apart to compare with JUCE's separate channels.
                for (size_t i = 0; i < factor * n; ++i)
                    channel[i] = up[2 * i + ch];

                ASSERT_EQ (std::memcmp (channel.data(), referenceUp.getChannelPointer (ch), factor * n * sizeof (float)), 0)
                    << "16x signal, channel " << ch;
            }
            // Must follow the comparison above, which needs the 16x signal before shaping.
            shape (c.shaper, referenceUp.getChannelPointer (ch), factor * n);
        }

        juce::dsp::AudioBlock<float> referenceBlock (referenceOutput.getArrayOfWritePointers(), c.numChannels, n);
        reference.processSamplesDown (referenceBlock);

        if (stereo)
        {
            // Twice as many samples as for one channel, because the interleaved buffer holds both.
            shape (c.shaper, up, 2 * factor * n);
            upAndDown.processDown (output[0].data(), output[1].data(), n);

            for (size_t ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (output[ch].data(), referenceOutput.getReadPointer ((int) ch), n * sizeof (float)), 0)
                    << "processDown, channel " << ch;
        }

        for (auto& oversampler : framewise)
        {
            // process and processMono work in place, so each oversampler needs a new copy of the
            // input over the output of the one before.
            for (size_t ch = 0; ch < c.numChannels; ++ch)
                std::copy (inputs[ch], inputs[ch] + n, output[ch].begin());

            if (stereo)
                oversampler.process (output[0].data(), output[1].data(), n, c.shaper);
            else
                oversampler.processMono (output[0].data(), n, c.shaper);

            for (size_t ch = 0; ch < c.numChannels; ++ch)
                ASSERT_EQ (std::memcmp (output[ch].data(), referenceOutput.getReadPointer ((int) ch), n * sizeof (float)), 0)
                    << delvox::Oversampler::nameOf (oversampler.runningVectors()) << " code, channel " << ch;
        }

        start += n;
    }
}

INSTANTIATE_TEST_SUITE_P (AllSignalsAndBlockings, OversamplerEquivalence, testing::ValuesIn (makeCases()));

// Each wider code against the baseline code on input far outside what the processor lets through
// (+-1e5, where tanh is flat) and on values near zero and in the denormal range, with denormals
// kept, in blocks of every size.
TEST (Oversampler, WiderCodesGiveTheSameBytesAsTheBaseline)
{
    const int length = 20000;
    auto signal = makeSignal ("noise 4", length);
    for (int i = 0; i < length; ++i)
    {
        // The channel changes every 5000 samples and the scale every 2500, so one channel is
        // extreme while the other carries plain noise. At i = 7000 the right channel is multiplied
        // by 25000, at i = 8000 by 1e-37, which takes its smaller samples into the denormal range.
        auto& x = signal[(size_t) (i / 5000) % 2][(size_t) i];
        x *= (i / 2500) % 2 == 0 ? 25000.0f : 1.0e-37f;
    }

    int compared = 0;
    for (auto code : { Vectors::avx512, Vectors::avx2 })
    {
        SCOPED_TRACE (delvox::Oversampler::nameOf (code));
        if (! delvox::Oversampler::processorSupports (code))
        {
            std::cout << "Not compared: no " << delvox::Oversampler::nameOf (code)
                      << " code here (this build has none, or this processor or system does not support it).\n";
            continue;
        }

        ++compared;
        for (size_t numChannels : { size_t { 2 }, size_t { 1 } })
        {
            SCOPED_TRACE (numChannels);
            delvox::Oversampler wider, baseline;
            ASSERT_TRUE (wider.prepare() && baseline.prepare());
            wider.setVectors (code);
            baseline.setVectors (Vectors::baseline);
            // setVectors may settle for a narrower code. Without this check the baseline could be
            // compared with itself and the test would pass for nothing.
            ASSERT_EQ (wider.runningVectors(), code);
            ASSERT_EQ (baseline.runningVectors(), Vectors::baseline);

            // Both oversamplers work in place on a copy of the same signal, the wider code on the
            // first and the baseline on the second.
            auto outputs = std::array<std::array<Signal, 2>, 2> { signal, signal };
            std::mt19937 generator (3);
            for (int start = 0; start < length;)
            {
                // One length is drawn for both oversamplers, from 0 to 700, so empty blocks occur
                // and the two stay in step.
                const auto n = std::min (length - start, std::uniform_int_distribution<int> (0, 700) (generator));
                for (size_t k = 0; k < 2; ++k)
                {
                    auto& oversampler = k == 0 ? wider : baseline;
                    auto& channels = outputs[k];
                    if (numChannels == 2)
                        oversampler.process (channels[0].data() + start, channels[1].data() + start, (size_t) n);
                    else
                        oversampler.processMono (channels[0].data() + start, (size_t) n);
                }
                start += n;
            }

            for (size_t ch = 0; ch < numChannels; ++ch)
            {
                EXPECT_EQ (std::memcmp (outputs[0][ch].data(), outputs[1][ch].data(), length * sizeof (float)), 0) << "channel " << ch;
                // Two oversamplers that did nothing would agree as well, so the output must also
                // differ from the input.
                EXPECT_NE (outputs[0][ch], signal[ch]);
            }
        }
    }

    // Reported as skipped, since a pass would suggest that a wider code had been compared.
    if (compared == 0)
        GTEST_SKIP() << "Neither AVX2 nor AVX-512 code here (not built, or not supported by this processor or system); only the "
                     << delvox::Oversampler::nameOf (Vectors::baseline) << " code runs.";
}

// The build's own vector code is what runs, not the plain-float fallback: NEON on aarch64, SSE2
// or wider on x86-64.
TEST (Oversampler, RunsTheVectorCodeOfItsTarget)
{
    const std::string baseline = delvox::Oversampler::nameOf (Vectors::baseline);
    // Asks a newly built oversampler on which setVectors has not been called, so this is the code
    // chosen by default.
    const std::string running = delvox::Oversampler::nameOf (delvox::Oversampler().runningVectors());
    std::cout << "Running the " << running << " code (baseline " << baseline << ").\n";
#if defined(__aarch64__)
    EXPECT_EQ (baseline, "NEON");
    EXPECT_EQ (running, "NEON");
#elif defined(__x86_64__) || defined(_M_X64)
    EXPECT_EQ (baseline, "SSE2");
    EXPECT_TRUE (running == "SSE2" || running == "AVX2" || running == "AVX-512") << running;
#else
    GTEST_SKIP() << "No vector code expected for this target; running " << running;
#endif
}

TEST (Oversampler, ReportsJucesLatency)
{
    delvox::Oversampler oversampler;
    ASSERT_TRUE (oversampler.prepare());
    auto reference = makeJuceOversampler();
    reference.initProcessing (64);
    EXPECT_EQ (oversampler.getLatencyInSamples(), reference.getLatencyInSamples());
    // The reference is built for a whole-number latency, so an exact comparison works. Checking
    // the number too would catch a change on both sides at once.
    EXPECT_EQ (oversampler.getLatencyInSamples(), 6.0f);
}

// The whole processor against JUCE's classes run one after the other (tests/support/JuceChain.h),
// through processBlock with the mix at 50 %, in stereo and in mono, in blocks of several lengths,
// on every code. Halfway the drive, the link and the cut-offs move, so that the output gain glides
// and the filters change coefficients.
TEST (Oversampler, ProcessorRendersAsWithJucesOversampler)
{
    for (auto vectors : codes)
        for (int numChannels : { 2, 1 })
            for (int blockSize : { 512, 173, 1 })
            {
                SCOPED_TRACE (std::to_string (numChannels) + " channels, blocks of " + std::to_string (blockSize) + ", "
                              + delvox::Oversampler::nameOf (vectors));

                auto processor = std::make_unique<OrvanelDemoAudioProcessor>();
                auto& engine = ProcessorTestAccess::engine (*processor);
                // The code is chosen before prepare, while the drive and mix below are set after
                // it, so that they reach the engine with the blocks.
                engine.setVectors (vectors);
                prepare (*processor, 48000.0, blockSize, numChannels);
                setParameter (*processor, ParameterIds::preGain, 7.0f);
                setParameter (*processor, ParameterIds::mix, 50.0f);

                JuceChain reference (numChannels);
                // Starts from the settings the engine holds at this point, so that a glide in the
                // first block sets out from the same values on both sides.
                reference.prepare (48000.0, blockSize, engine.settings());
                EXPECT_EQ ((float) processor->getLatencySamples(), reference.latency());

                const int length = 9000;
                juce::AudioBuffer<float> input (numChannels, length);
                const auto channels = makeSignal ("sweep", length);
                const auto loud = noise (1.5f, length, 9);
                for (int i = 0; i < length; ++i)
                {
                    // From the middle on, loud noise is added to the sweep on the left, while the
                    // right stays at 0.3 of its level, so the channels drive the shaper very
                    // differently.
                    input.setSample (0, i, channels[0][(size_t) i] + (i > length / 2 ? loud[(size_t) i] : 0.0f));
                    if (numChannels == 2)
                        input.setSample (1, i, channels[1][(size_t) i] * 0.3f);
                }

                // Block by block: each block of the reference takes the settings the processor
                // applied at the top of the same block.
                juce::AudioBuffer<float> output = input, expected = input;
                // 4507 lies inside a block for the longer lengths: from 4096 to 4607 with 512, and
                // from 4498 to 4670 with 173.
                const int half = length / 2 + 7;
                juce::MidiBuffer midi;
                for (int start = 0; start < length; start += blockSize)
                {
                    // True for exactly one block, the one that contains sample half, so the
                    // parameters move once. They are set before the block is processed and apply
                    // from its start.
                    if (start <= half && start + blockSize > half)
                    {
                        setParameter (*processor, ParameterIds::link, 1.0f);
                        setParameter (*processor, ParameterIds::preGain, 10.0f);
                        setParameter (*processor, ParameterIds::hiCut, 3000.0f);
                        setParameter (*processor, ParameterIds::lowCut, 400.0f);
                    }

                    const auto frames = std::min (blockSize, length - start);
                    juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), numChannels, start, frames);
                    processor->processBlock (block, midi);

                    // Comes after processBlock because the engine takes over new parameters inside
                    // that call; read earlier, the settings would be those of the block before.
                    reference.set (engine.settings());
                    reference.process (juce::dsp::AudioBlock<float> (expected).getSubBlock ((size_t) start, (size_t) frames));
                }

                for (int ch = 0; ch < numChannels; ++ch)
                    EXPECT_EQ (std::memcmp (output.getReadPointer (ch), expected.getReadPointer (ch), length * sizeof (float)), 0) << "channel " << ch;
            }
}
