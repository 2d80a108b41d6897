// The engine's own gain ramp, dry/wet mixer, delay line and half-band filter design against the
// JUCE classes they replace: the same bits for the same calls.
#include <gtest/gtest.h>

#include <juce_dsp/juce_dsp.h>

#include <cstring>
#include <limits>
#include <random>

#include "engine/DryWetMixer.h"
#include "engine/HalfBandDesign.h"
#include "engine/LinearRamp.h"

namespace
{
// Compares the bit patterns, so +0 and -0 differ although == calls them equal, and a NaN matches a
// NaN of the same bits. It is for results that have to be identical rather than close.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Noise with the values a delay or a mixer must keep exactly: runs of +0 and -0, denormals, the
// input limit.
std::vector<float> awkwardNoise (int numSamples, unsigned seed)
{
    // The fixed seed makes a failure repeatable. The generator advances only for samples that
    // reach the last branch below.
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    const float denormal = std::numeric_limits<float>::denorm_min() * 37.0f;
    const float special[] = { 0.0f, -0.0f, denormal, -denormal, 1000.0f, -1000.0f, 1e-30f };
    std::vector<float> samples ((size_t) numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        // The first nine of each 97 samples are a run of zeros whose sign flips from run to run: 0
        // to 8 are +0, 97 to 105 are -0. Outside the runs, index 17 takes special[1] (17 / 13 =
        // 1), which is -0, and index 30 takes special[2], the denormal.
        const auto phase = i % 97;
        if (phase < 9)
            samples[(size_t) i] = (i / 97) % 2 == 0 ? 0.0f : -0.0f; // a run of zeros
        else if (i % 13 == 4)
            samples[(size_t) i] = special[(size_t) (i / 13) % std::size (special)];
        else
            samples[(size_t) i] = distribution (generator);
    }
    return samples;
}

// Block sizes that cut the glides anywhere, one frame included.
const int blockSizes[] = { 1, 3, 64, 479, 512, 4801 };

// Target changes at the start of some blocks, values at the edges included.
const float gainTargetsDb[] = { 0.0f, 40.0f, -20.0f, -100.0f, -99.9f, 12.3f, -120.0f, 3.6363637f };
} // namespace

TEST (EngineStages, GainRampGivesJuceGainsFactorsAtEveryBlockSize)
{
    // The ramp lasts 0.1 s, which is 4410, 4800 or 9600 frames. A block of 4801 therefore holds a
    // whole glide at the two lower rates, while 60 blocks of one frame do not reach the end of
    // one.
    for (double rate : { 44100.0, 48000.0, 96000.0 })
        for (int block : blockSizes)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block) + ", channels " + juce::String (channels));
                juce::dsp::Gain<float> reference;
                reference.prepare ({ rate, (juce::uint32) block, (juce::uint32) channels });
                reference.setRampDurationSeconds (0.1);
                reference.setGainDecibels (gainTargetsDb[0]);
                // Setting the gain alone would start a glide; reset then takes the target as the
                // current gain. jumpToTarget has to do the same below, or the two would already
                // differ in the first block.
                reference.reset();

                delvox::GainRamp ramp;
                ramp.setLength (rate, 0.1);
                ramp.setTargetDecibels (gainTargetsDb[0]);
                ramp.jumpToTarget();

                juce::AudioBuffer<float> expected (channels, block);
                std::vector<float> samples ((size_t) (channels * block)), factors ((size_t) block), ones ((size_t) block);
                const auto noise = awkwardNoise (channels * block, 3);

                for (int b = 0; b < 60; ++b)
                {
                    // A change every few blocks: some land mid-glide, some after it.
                    if (b % 5 == 2)
                    {
                        // Blocks 2, 7 and 12 take targets 0, 1 and 2, wrapping after eight. Block
                        // 2 repeats the starting 0 dB, so no glide begins there; block 7 goes to
                        // 40 dB. JUCE's conversion gives zero gain at -100 dB and below, but not
                        // at -99.9 dB.
                        const auto target = gainTargetsDb[(size_t) (b / 5) % std::size (gainTargetsDb)];
                        reference.setGainDecibels (target);
                        ramp.setTargetDecibels (target);
                    }

                    ASSERT_EQ (ramp.isGliding(), reference.isSmoothing()) << "block " << b;

                    for (int channel = 0; channel < channels; ++channel)
                        for (int i = 0; i < block; ++i)
                            expected.setSample (channel, i, noise[(size_t) (channel * block + i)]);
                    std::copy (noise.begin(), noise.end(), samples.begin());

                    // Alternate between factors alone (what the output stage takes) and applied.
                    if (b % 2 == 0)
                    {
                        juce::dsp::AudioBlock<float> block1 (expected);
                        reference.process (juce::dsp::ProcessContextReplacing<float> (block1));
                        float* pointers[] = { samples.data(), samples.data() + block };
                        ramp.apply (pointers, channels, block, factors.data());

                        for (int channel = 0; channel < channels; ++channel)
                            for (int i = 0; i < block; ++i)
                                ASSERT_TRUE (sameBits (samples[(size_t) (channel * block + i)], expected.getSample (channel, i)))
                                    << "block " << b << ", channel " << channel << ", frame " << i;
                    }
                    else
                    {
                        // Multiplying by one is exact, so what the reference leaves here is its
                        // factor for each frame. The buffer is refilled because process overwrites
                        // it.
                        std::fill (ones.begin(), ones.end(), 1.0f);
                        float* onesPointer[] = { ones.data() };
                        juce::dsp::AudioBlock<float> onesBlock (onesPointer, 1, (size_t) block);
                        // juce::dsp::Gain runs one channel frame by frame and two through a buffer
                        // of factors: both give the factors here.
                        reference.process (juce::dsp::ProcessContextReplacing<float> (onesBlock));
                        // fill has to move the ramp on by as many frames as apply does; otherwise
                        // the next block of the same glide would differ.
                        ramp.fill (factors.data(), block);

                        for (int i = 0; i < block; ++i)
                            ASSERT_TRUE (sameBits (factors[(size_t) i], ones[(size_t) i])) << "block " << b << ", frame " << i;
                    }
                }
            }
}

TEST (EngineStages, DelayLineGivesJuceThiranDelayLinesSamples)
{
    // A Thiran line still does its interpolation arithmetic at a whole-number delay, which can
    // change the sign of a zero or flush a denormal, so a plain copy of the input could fail here.
    for (int delay : { 1, 2, 6, 8 })
        for (int block : blockSizes)
            for (bool flush : { true, false })
            {
                SCOPED_TRACE ("delay " + juce::String (delay) + ", block " + juce::String (block) + (flush ? ", denormals flushed" : ""));
                // Held through a pointer so that the mode lasts to the end of this loop pass,
                // covers both delay lines, and is put back before the next case.
                std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
                if (flush)
                    noDenormals = std::make_unique<juce::ScopedNoDenormals>();

                constexpr int channels = 2, length = 6000;
                juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Thiran> reference (32);
                reference.prepare ({ 48000.0, (juce::uint32) block, (juce::uint32) channels });
                reference.setDelay ((float) delay);

                delvox::DelayLine line;
                line.prepare (channels, block, delay);

                const auto input = awkwardNoise (channels * length, 11);
                std::vector<float> output ((size_t) block);
                // The last block is short when block does not divide 6000: with 4801 the second
                // one has 1199 frames. A line prepared for block frames has to accept fewer.
                for (int start = 0; start < length; start += block)
                {
                    const auto frames = std::min (block, length - start);
                    for (int channel = 0; channel < channels; ++channel)
                    {
                        const auto* in = input.data() + channel * length + start;
                        line.process (channel, in, output.data(), frames);
                        for (int i = 0; i < frames; ++i)
                        {
                            // Pushing before popping makes the delay count from the sample just
                            // pushed: with delay 1 the pop at frame i gives frame i - 1, and the
                            // very first pop gives the initial zero.
                            reference.pushSample (channel, in[i]);
                            const auto expected = reference.popSample (channel);
                            ASSERT_TRUE (sameBits (output[(size_t) i], expected))
                                << "channel " << channel << ", frame " << start + i << ": " << output[(size_t) i] << " against " << expected;
                        }
                    }
                }

                // The noise has filled the history by now, so this checks that reset clears it,
                // not just the state after prepare.
                line.reset();
                EXPECT_TRUE (line.isAtRest());
            }
}

TEST (EngineStages, DryWetMixerGivesJuceMixersSamplesThroughItsRamps)
{
    // Both ends, where one of the two factors is zero, are reached, left and reached again; 0.999
    // asks for a tiny step away from 1.
    const float proportions[] = { 1.0f, 0.5f, 0.0f, 0.37f, 1.0f, 0.999f, 0.0f };

    for (double rate : { 44100.0, 96000.0 })
        for (int block : blockSizes)
            for (int channels : { 1, 2 })
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, block " + juce::String (block) + ", channels " + juce::String (channels));
                juce::ScopedNoDenormals noDenormals;
                constexpr int latency = 6;

                juce::dsp::DryWetMixer<float> reference (32);
                // The proportion is set before prepare on both sides, so both start settled on it
                // instead of gliding from a default.
                reference.setWetMixProportion (proportions[0]);
                reference.prepare ({ rate, (juce::uint32) block, (juce::uint32) channels });
                // Delays the dry signal to line up with a wet signal six samples late. The value
                // has to fit the 32 samples given to the constructor.
                reference.setWetLatency ((float) latency);

                delvox::DryWetMixer mixer;
                mixer.setWetProportion (proportions[0]);
                mixer.prepare (rate, channels, block, latency);

                juce::AudioBuffer<float> dry (channels, block), wet (channels, block);
                std::vector<float> mixed ((size_t) (channels * block));

                for (int b = 0; b < 40; ++b)
                {
                    if (b % 3 == 1)
                    {
                        const auto proportion = proportions[(size_t) (b / 3) % std::size (proportions)];
                        reference.setWetMixProportion (proportion);
                        mixer.setWetProportion (proportion);
                    }

                    // New noise for each block, with different seeds for dry and wet, shows a dry
                    // sample taken from the wrong place. The delay reaches across blocks: with
                    // blocks of 3, the dry signal heard is the one pushed two blocks earlier.
                    const auto dryNoise = awkwardNoise (channels * block, (unsigned) b);
                    const auto wetNoise = awkwardNoise (channels * block, (unsigned) b + 1000);
                    for (int channel = 0; channel < channels; ++channel)
                        for (int i = 0; i < block; ++i)
                        {
                            dry.setSample (channel, i, dryNoise[(size_t) (channel * block + i)]);
                            wet.setSample (channel, i, wetNoise[(size_t) (channel * block + i)]);
                        }
                    std::copy (wetNoise.begin(), wetNoise.end(), mixed.begin());

                    reference.pushDrySamples (juce::dsp::AudioBlock<float> (dry));
                    reference.mixWetSamples (juce::dsp::AudioBlock<float> (wet));

                    const float* dryPointers[] = { dryNoise.data(), dryNoise.data() + block };
                    float* mixedPointers[] = { mixed.data(), mixed.data() + block };
                    mixer.pushDry (dryPointers, channels, block);
                    mixer.mixWet (mixedPointers, channels, block);

                    for (int channel = 0; channel < channels; ++channel)
                        for (int i = 0; i < block; ++i)
                            ASSERT_TRUE (sameBits (mixed[(size_t) (channel * block + i)], wet.getSample (channel, i)))
                                << "block " << b << ", channel " << channel << ", frame " << i;
                }
            }
}

TEST (EngineStages, HalfBandDesignGivesJuceFilterDesignsCoefficientsAndPhaseDelay)
{
    using JuceDesign = juce::dsp::FilterDesign<float>;

    // The designs the oversampler's four stages use (both directions), then others.
    std::vector<std::pair<float, float>> designs;
    // Upsampling designs land at even indices and downsampling ones at odd indices, which the
    // latency sum below relies on. Stage 0 gets half the transition width: 0.05 at -90 dB and 0.06
    // at -75 dB; stage 3 gets 0.10 at -60 dB and 0.12 at -45 dB.
    for (int n = 0; n < 4; ++n)
    {
        designs.emplace_back (0.10f * (n == 0 ? 0.5f : 1.0f), -90.0f + 10.0f * (float) n);
        designs.emplace_back (0.12f * (n == 0 ? 0.5f : 1.0f), -75.0f + 10.0f * (float) n);
    }
    // Appended last so that the eight stage designs keep their indices; these four do not enter
    // the latency sum.
    designs.insert (designs.end(), { { 0.5f, -11.0f }, { 0.01f, -150.0f }, { 0.25f, -40.0f }, { 0.3f, -299.0f } });

    for (const auto& [width, decibels] : designs)
    {
        SCOPED_TRACE (juce::String (width) + ", " + juce::String (decibels) + " dB");
        auto expected = JuceDesign::designIIRLowpassHalfBandPolyphaseAllpassMethod (width, decibels);
        const auto design = delvox::HalfBandDesign::design (width, decibels);

        ASSERT_EQ ((int) design.direct.size(), expected.directPath.size());
        ASSERT_EQ ((int) design.delayed.size() + 1, expected.delayedPath.size()); // JUCE's begins with the delay
        for (size_t i = 0; i < design.direct.size(); ++i)
            EXPECT_TRUE (sameBits (design.direct[i], expected.directPath.getObjectPointer ((int) i)->coefficients[0])) << "direct " << i;
        for (size_t i = 0; i < design.delayed.size(); ++i)
            EXPECT_TRUE (sameBits (design.delayed[i], expected.delayedPath.getObjectPointer ((int) i + 1)->coefficients[0])) << "delayed " << i;
    }

    // The phase delays add up to JUCE's oversampler's latency before it is made whole.
    juce::dsp::Oversampling<float> juceOversampler (2, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    // Four doublings give 16 times the rate. The false at the end of the constructor call leaves
    // the latency fractional instead of padding it to a whole sample.
    juceOversampler.initProcessing (64);

    float latency = 0.0f;
    int order = 1;
    for (int n = 0; n < 4; ++n)
    {
        const auto up = delvox::HalfBandDesign::design (designs[(size_t) (2 * n)].first, designs[(size_t) (2 * n)].second);
        const auto down = delvox::HalfBandDesign::design (designs[(size_t) (2 * n + 1)].first, designs[(size_t) (2 * n + 1)].second);
        auto stageLatency = up.phaseDelay();
        stageLatency += down.phaseDelay();
        // Each stage runs at twice the rate of the one before, so its delay is divided by 2, 4, 8
        // and 16 to count in samples at the base rate. The sum stays in float and in this order,
        // since another order can round to different bits.
        order *= 2;
        latency += stageLatency / static_cast<float> (order);
    }
    EXPECT_TRUE (sameBits (latency, juceOversampler.getLatencyInSamples())) << latency << " against " << juceOversampler.getLatencyInSamples();
}
