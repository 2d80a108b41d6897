// What hosts do beyond the plain contract: bypass, damaged samples, blocks longer than prepared,
// a second prepareToPlay, switch values between 0 and 1.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <iterator>
#include <cmath>
#include <limits>

#include "engine/InputGuard.h"
#include "tests/support/Render.h"
#include "tests/support/ProcessorTestAccess.h"

using namespace delvox::test;

namespace
{
// The rate for the tests below, except where one prepares a processor at 44100 or 96000 Hz on
// purpose.
constexpr double rate = 48000.0;
// The latency in samples that the processor has to report, and the shift that turns an input into
// the expected bypassed output.
constexpr int latency = 6;
// Rounded up, so that a fade ending between two samples counts as running through the later one.
// Comparisons that wait for a fade start this many samples after the toggle.
const int fadeLength = (int) std::ceil (delvox::LatencyBypass::fadeSeconds * rate);

// A sine on the left, another at a different pitch and level on the right.
juce::AudioBuffer<float> twoTones (int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    const Signal tones[] = { sine (220.0, 0.5f, rate, numSamples), sine (1330.0, 0.3f, rate, numSamples) };
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, tones[channel % 2].data(), numSamples);
    return buffer;
}

// The last argument of noise changes with the channel, so left and right carry different samples
// and a swap of channels would show.
juce::AudioBuffer<float> noiseChannels (int channels, int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    for (int channel = 0; channel < channels; ++channel)
        buffer.copyFrom (channel, 0, noise (0.7f, numSamples, 3 + channel).data(), numSamples);
    return buffer;
}

// Moves each channel later by the given number of samples and keeps the length: with 6, input
// sample 10 lands at 16, the first 6 samples are zero and the last 6 of the input drop out. The
// shift has to lie between 0 and the buffer's length.
juce::AudioBuffer<float> delayedBy (const juce::AudioBuffer<float>& input, int samples)
{
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();
    for (int channel = 0; channel < input.getNumChannels(); ++channel)
        result.copyFrom (channel, samples, input, channel, 0, input.getNumSamples() - samples);
    return result;
}

// Runs the input through in blocks of blockSize; the blocks for which bypassed (start) holds go
// through processBlockBypassed, as a host's bypass does. `between` runs before every block.
juce::AudioBuffer<float> renderSwitching (OrvanelDemoAudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                          int blockSize, const std::function<bool (int)>& bypassed,
                                          const std::function<void (int)>& between = {})
{
    // A copy that is then processed in place, so the caller's input stays as it was and can feed a
    // second processor.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;

    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        if (between)
            between (start);

        // The last block is cut to what is left: 16384 samples in blocks of 100 end with one of
        // 84.
        const auto length = std::min (blockSize, output.getNumSamples() - start);
        // Refers to the memory of output rather than holding samples of its own, so whatever the
        // processor writes into the block is already in the result.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
        if (bypassed (start))
            processor.processBlockBypassed (block, midi);
        else
            processor.processBlock (block, midi);
    }

    return output;
}

const std::function<bool (int)> never = [] (int)
{ return false; };

// The largest jump between neighbouring samples, used to find clicks: a hard switch between two
// signals shows up as a step larger than either makes by itself. Fewer than two samples give 0.
float largestStep (const juce::AudioBuffer<float>& buffer, int channel)
{
    float result = 0.0f;
    for (int i = 1; i < buffer.getNumSamples(); ++i)
        result = std::max (result, std::abs (buffer.getSample (channel, i) - buffer.getSample (channel, i - 1)));
    return result;
}

// First sample in [start, end) where the two differ in any bit, or -1.
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel, int start, int end)
{
    // The range is clamped to the length of a, so b must be at least as long, and an empty range
    // counts as equal. Comparing bytes tells -0 from 0 and lets a NaN match the same NaN, which ==
    // would not do.
    for (int i = std::max (0, start); i < std::min (end, a.getNumSamples()); ++i)
        if (std::memcmp (a.getReadPointer (channel, i), b.getReadPointer (channel, i), sizeof (float)) != 0)
            return i;
    return -1;
}

// The parameters are set before prepare, so the processor is prepared with them in place. Two
// calls with the same arguments give two processors in the same state, which is what lets the
// tests compare a disturbed one with an undisturbed one bit for bit.
std::unique_ptr<OrvanelDemoAudioProcessor> driven (int blockSize, int channels, double sampleRate = rate)
{
    auto processor = std::make_unique<OrvanelDemoAudioProcessor>();
    setParameter (*processor, "PRE-GAIN", 6.0f);
    setParameter (*processor, "mix", 80.0f);
    setParameter (*processor, "hi-cut", 9000.0f);
    prepare (*processor, sampleRate, blockSize, channels);
    return processor;
}
} // namespace

// Renders the same input twice, once with no bypass and once with a bypassed stretch, and checks
// the second against the first outside that stretch and against the delayed input inside it. The
// samples during a fade are held only to the limit on the step size.
TEST (HostBypass, KeepsTheLatencyAndCrossfades)
{
    const struct
    {
        const char* name;
        int channels, blockSize, from, to; // bypassed for the blocks that start in [from, to)
    } rows[] = {
        { "mono", 1, 256, 4096, 12288 },
        { "stereo", 2, 256, 4096, 12288 },
        { "stereo, blocks of 100", 2, 100, 4000, 9000 },
        { "mono, blocks of 37", 1, 37, 3700, 7400 },
        { "stereo, back before the fade ends", 2, 64, 4096, 4160 },
        { "stereo, bypassed from the first block", 2, 512, 0, 8192 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const int length = 16384;
        const auto input = twoTones (row.channels, length);
        const auto dry = delayedBy (input, latency);

        // Runs without any bypass, so it shows what the effect has to sound like before and after
        // the bypassed stretch.
        auto reference = driven (row.blockSize, row.channels);
        const auto processed = renderSwitching (*reference, input, row.blockSize, never);

        auto processor = driven (row.blockSize, row.channels);
        const auto output = renderSwitching (*processor, input, row.blockSize,
                                             [&] (int start)
                                             { return start >= row.from && start < row.to; });

        // The toggles fall on block starts; from..to is rounded to them.
        const auto onAt = (row.from + row.blockSize - 1) / row.blockSize * row.blockSize;
        // Integer division after adding blockSize - 1 rounds up to a block start: 7400 in blocks
        // of 37 gives 7436 / 37 * 37 = 7400, while 7401 would give 7437.
        const auto offAt = (row.to + row.blockSize - 1) / row.blockSize * row.blockSize;
        // A processor that is bypassed from its first block has nothing to fade from, so the dry
        // signal must be exact from sample 0. Otherwise the comparison waits until the fade has
        // ended.
        const auto bypassSettled = onAt == 0 ? 0 : onAt + fadeLength;

        for (int channel = 0; channel < row.channels; ++channel)
        {
            SCOPED_TRACE (channel);
            // Processed exactly before the toggle and once the fade back has ended.
            EXPECT_EQ (firstDifference (output, processed, channel, 0, onAt), -1);
            // Equality to the last bit here needs the effect to go on following the input while it
            // is bypassed. If its filters stood still meanwhile, they would come back with older
            // states than those of the reference.
            EXPECT_EQ (firstDifference (output, processed, channel, offAt + fadeLength, length), -1);
            // Bypassed: the input delayed by exactly the reported latency, once the fade has ended.
            if (offAt - onAt >= fadeLength)
            {
                // Only checked when the bypass lasts at least as long as the fade; a shorter one
                // has no stretch of pure dry signal.
                EXPECT_EQ (firstDifference (output, dry, channel, bypassSettled, offAt), -1);
            }

            // Neither toggle steps further than the two signals themselves do.
            EXPECT_LE (largestStep (output, channel), std::max (largestStep (processed, channel), largestStep (dry, channel)));
        }
        EXPECT_EQ (processor->getLatencySamples(), latency);
    }
}

// The first render leaves the processor in its processing mode with samples in its delay. After
// reset, and again after prepareToPlay, a bypassed render must equal the delayed input from sample
// 0. A fade left over would mix in the effect, and old delay contents would show in the first 6
// samples, which have to be zero.
TEST (HostBypass, ResetAndPrepareStartInTheHostsModeWithoutAFade)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        const auto input = twoTones (channels, 4096);
        const auto dry = delayedBy (input, latency);

        auto processor = driven (128, channels);
        renderSwitching (*processor, input, 128, never);
        processor->reset();
        const auto afterReset = renderSwitching (*processor, input, 128, [] (int)
                                                 { return true; });
        processor->prepareToPlay (rate, 128);
        const auto afterPrepare = renderSwitching (*processor, input, 128, [] (int)
                                                   { return true; });

        for (int channel = 0; channel < channels; ++channel)
        {
            EXPECT_EQ (firstDifference (afterReset, dry, channel, 0, 4096), -1);
            EXPECT_EQ (firstDifference (afterPrepare, dry, channel, 0, 4096), -1);
        }
    }
}

TEST (HostBadSamples, NeverPoisonTheEffect)
{
    // A thousand times the smallest positive float is about 1.4e-42, still well below the smallest
    // normal float of about 1.18e-38.
    const float denormal = std::numeric_limits<float>::denorm_min() * 1000.0f;
    const struct
    {
        const char* name;
        float value;
    } values[] = {
        { "NaN", std::numeric_limits<float>::quiet_NaN() },
        { "+inf", std::numeric_limits<float>::infinity() },
        { "-inf", -std::numeric_limits<float>::infinity() },
        { "+FLT_MAX", FLT_MAX },
        { "-FLT_MAX", -FLT_MAX },
        { "+1e30", 1e30f },
        { "-1e30", -1e30f },
        { "denormal", denormal },
        { "negative denormal", -denormal },
    };

    constexpr int blockSize = 512;
    // The time allowed for the filters to settle after a burst, 9600 samples at 48 kHz.
    const int recovery = (int) (0.2 * rate);

    for (const auto& value : values)
        for (int burst : { 1, 1000 })
            for (bool atBlockStart : { true, false })
            {
                SCOPED_TRACE (juce::String (value.name) + ", burst of " + juce::String (burst)
                              + (atBlockStart ? ", from a block's start" : ", to a block's end"));
                // The burst starts on a block boundary or ends on one.
                const int first = atBlockStart ? 10 * blockSize : 20 * blockSize - burst;
                // With a burst of 1000 the bad samples fill 5120 to 6119 when they start on a
                // block boundary, and 9240 to 10239 when they end on one.
                const int end = first + burst;
                // Leaves 4800 samples after the recovery time in which the output is compared with
                // the expected one.
                const int length = end + recovery + 4800;

                auto input = twoTones (2, length);
                // The same input with silence in place of the burst. Its render shows where the
                // output has to return to.
                auto clean = input;
                for (int channel = 0; channel < 2; ++channel)
                    for (int i = first; i < end; ++i)
                    {
                        input.setSample (channel, i, value.value);
                        clean.setSample (channel, i, 0.0f);
                    }

                auto processor = driven (blockSize, 2);
                const auto output = renderSwitching (*processor, input, blockSize, never);
                auto fresh = driven (blockSize, 2);
                const auto expected = renderSwitching (*fresh, clean, blockSize, never);

                for (int channel = 0; channel < 2; ++channel)
                {
                    SCOPED_TRACE (channel);
                    int nonFinite = 0;
                    float recoveredError = 0.0f;
                    for (int i = 0; i < length; ++i)
                    {
                        const auto sample = output.getSample (channel, i);
                        // Counted separately because std::max (recoveredError, NaN) returns
                        // recoveredError: a NaN in the output would slip through the error below
                        // unnoticed.
                        nonFinite += std::isfinite (sample) ? 0 : 1;
                        if (i >= end + recovery)
                            recoveredError = std::max (recoveredError, std::abs (sample - expected.getSample (channel, i)));
                    }
                    EXPECT_EQ (nonFinite, 0);
                    // Close rather than identical: a burst of huge finite values is limited, not
                    // silenced, so it rings through the filters in a way the silence in clean does
                    // not.
                    EXPECT_LE (recoveredError, 1e-4f);
                    // Bad samples must not change what comes before them, even within their own
                    // block. A burst of 1 at a block's end sits at 10239, so the 511 samples ahead
                    // of it are handed over in the same call.
                    EXPECT_EQ (firstDifference (output, expected, channel, 0, first), -1);
                }
            }
}

TEST (HostBadSamples, FiniteInputWithinAThousandIsUntouched)
{
    // Loud, quiet, exactly at the limit, -0 and denormal samples, through processBlock and through
    // the unguarded signal path: the same bits.
    constexpr int blockSize = 256, length = 8192;
    const float denormal = std::numeric_limits<float>::denorm_min() * 37.0f;

    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        auto input = noiseChannels (channels, length);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const float special[] = { 1000.0f, -1000.0f, 999.99994f, -0.0f, denormal, -denormal, 1e-30f, 300.0f };
                // Every seventh sample from 3 on takes the next of the eight special values: i = 3
                // gives 1000, i = 10 gives -1000, and i = 59 starts again at 1000. The branch
                // below makes other samples loud, yet 0.7 * 1400 = 980 stays under the limit.
                if (i % 7 == 3)
                    input.setSample (channel, i, special[(size_t) (i / 7) % std::size (special)]);
                else if (i % 11 == 5)
                    input.setSample (channel, i, input.getSample (channel, i) * 1400.0f);
            }

        auto guarded = driven (blockSize, channels);
        const auto output = renderSwitching (*guarded, input, blockSize, never);

        auto plain = driven (blockSize, channels);
        auto expected = input;
        {
            // The engine is called directly below, not through processBlock, so the flushing of
            // denormals is switched on here for those calls.
            juce::ScopedNoDenormals noDenormals;
            // An empty block applies the parameters; then the path alone, without the guard.
            juce::AudioBuffer<float> empty (channels, 0);
            juce::MidiBuffer midi;
            plain->processBlock (empty, midi);
            auto& engine = ProcessorTestAccess::engine (*plain);
            for (int start = 0; start < length; start += blockSize)
            {
                // In mono channels - 1 is 0, so both pointers lead to the one channel.
                float* piece[] = { expected.getWritePointer (0) + start, expected.getWritePointer (channels - 1) + start };
                // Takes a full block each time, which works because 8192 is 32 times 256; another
                // length would need a shorter last piece.
                engine.processPath (piece, blockSize);
            }
        }

        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ (firstDifference (output, expected, channel, 0, length), -1);
    }

    // The guard alone: every finite value within the limit keeps its bits; the rest is made harmless.
    float samples[] = { 1000.0f, -1000.0f, -0.0f, denormal, 1000.0001f, -3e38f, INFINITY, -INFINITY, NAN };
    delvox::guardInput (samples, (int) std::size (samples));
    // Finite values beyond the limit are pulled to it with their sign kept, whereas infinities and
    // NaN become 0. Floats just below 1024 lie about 0.00006 apart, so 1000.0001f is a value of
    // its own above the limit.
    const float expected[] = { 1000.0f, -1000.0f, -0.0f, denormal, 1000.0f, -1000.0f, 0.0f, 0.0f, 0.0f };
    for (size_t i = 0; i < std::size (samples); ++i)
        EXPECT_EQ (std::memcmp (&samples[i], &expected[i], sizeof (float)), 0) << i;
}

TEST (HostBlockSize, LongerBlocksThanPreparedSoundLikePreparedOnes)
{
    const struct
    {
        // 64 against 4096 makes a block 64 times the prepared length, and 512 against 513 leaves a
        // single sample over.
        int prepared, processed, channels;
    } rows[] = { { 64, 4096, 1 }, { 64, 4096, 2 }, { 512, 513, 1 }, { 512, 513, 2 } };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("prepared " + juce::String (row.prepared) + ", processed " + juce::String (row.processed)
                      + ", channels " + juce::String (row.channels));
        const auto input = noiseChannels (row.channels, row.processed * 6);

        // The parameters move between blocks and the third block is bypassed, so ramps and the
        // bypass fade cross the pieces.
        auto renderWith = [&] (OrvanelDemoAudioProcessor& processor)
        {
            return renderSwitching (
                processor, input, row.processed,
                [&] (int start)
                { return start == 2 * row.processed; },
                [&] (int start)
                {
                    // Over the six blocks the drive goes 0, 4, 8, 0, 4, 8, the mix alternates
                    // between 100 and 40, and "low-cut" climbs from 20 to 1520. These replace the
                    // drive and mix that driven has set.
                    const int index = start / row.processed;
                    setParameter (processor, "PRE-GAIN", (float) (index % 3) * 4.0f);
                    setParameter (processor, "mix", index % 2 == 0 ? 100.0f : 40.0f);
                    setParameter (processor, "low-cut", 20.0f + 300.0f * (float) index);
                });
        };

        // Both processors get the same host blocks and the same parameter moves; only the length
        // they were prepared for differs. Any difference in the output therefore comes from how a
        // long block is handled.
        auto small = driven (row.prepared, row.channels);
        auto large = driven (row.processed, row.channels);
        const auto inPieces = renderWith (*small);
        const auto whole = renderWith (*large);

        for (int channel = 0; channel < row.channels; ++channel)
            EXPECT_EQ (firstDifference (inPieces, whole, channel, 0, input.getNumSamples()), -1) << channel;
    }
}

TEST (HostBlockSize, ASecondPrepareWithANewRateIsAFreshStart)
{
    for (int channels : { 1, 2 })
    {
        SCOPED_TRACE (channels);
        // Starts at another rate than the one used later. Of the 3000 samples played next, only
        // the last block, which begins at 11 * 256 = 2816, is bypassed.
        auto processor = driven (256, channels, 44100.0);
        // Leave history everywhere: loud input, a bypass fade in progress.
        renderSwitching (*processor, noiseChannels (channels, 3000), 256, [] (int start)
                         { return start >= 2816; });

        // prepareToPlay does not store the rate and block size that getSampleRate and getBlockSize
        // return, so they are set first, as a host's wrapper does.
        processor->setRateAndBufferSizeDetails (96000.0, 512);
        processor->prepareToPlay (96000.0, 512);
        // Has known no other rate and played nothing, so any filter state, delay or fade that
        // outlives the second prepare shows as a difference.
        auto fresh = driven (512, channels, 96000.0);

        const auto input = twoTones (channels, 9600);
        const auto output = renderSwitching (*processor, input, 512, never);
        const auto expected = renderSwitching (*fresh, input, 512, never);
        for (int channel = 0; channel < channels; ++channel)
            EXPECT_EQ (firstDifference (output, expected, channel, 0, input.getNumSamples()), -1);
        EXPECT_EQ (processor->getLatencySamples(), latency);
    }
}

TEST (HostLinkValues, OneThresholdAndTheValueReadBackIsTheValueUsed)
{
    for (float normalised : { 0.0f, 0.3f, 0.49f, 0.5f, 0.607f, 0.99f, 1.0f })
    {
        SCOPED_TRACE (normalised);
        // The threshold itself counts as on: 0.49 is off and 0.5 is on.
        const bool on = normalised >= 0.5f;

        OrvanelDemoAudioProcessor processor;
        setParameter (processor, "PRE-GAIN", 11.0f);
        auto* link = processor.apvts.getParameter ("link");
        link->setValueNotifyingHost (normalised);
        // The parameter must snap at once: a host that sends 0.607 reads back 1, and one that
        // sends 0.3 reads back 0.
        EXPECT_EQ (link->getValue(), on ? 1.0f : 0.0f);
        EXPECT_EQ (link->getCurrentValueAsText(), on ? "On" : "Off");

        prepare (processor, rate, 64, 2);
        EXPECT_EQ (ProcessorTestAccess::applied (processor).link, on);
        // Read straight after prepare with no block played, so prepare itself has to apply the
        // parameters. With the link on, a drive of 11 gives -20 dB; with it off, the output gain
        // is the 0 dB it has when nothing sets it.
        EXPECT_EQ (ProcessorTestAccess::engine (processor).settings().outputDb, on ? -20.0f : 0.0f);

        // Saved and restored, a host reads what it read before saving.
        const auto before = link->getValue();
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        OrvanelDemoAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_EQ (restored.apvts.getParameter ("link")->getValue(), before);
    }
}
