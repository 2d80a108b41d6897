#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine/StateVariableFilter.h"
#include "tests/support/FilterAdapter.h"
#include "tests/support/Render.h"

using namespace delvox::test;

namespace
{
using JuceFilter = juce::dsp::StateVariableTPTFilter<float>;
using Type = juce::dsp::StateVariableTPTFilterType;

// Every sample rate the suites run the processor at.
const double sampleRates[] = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0 };

// The cutoffs the processor can set at a rate: the range's ends, its limit below half the rate,
// and the last float below half the rate, where tan (pi * cutoff / rate) is at its steepest.
std::vector<float> cutoffEdges (double sampleRate)
{
    const auto half = static_cast<float> (sampleRate * 0.5);
    std::vector<float> cutoffs { 20.0f, 1000.0f, juce::jmin (20000.0f, static_cast<float> (sampleRate * 0.49)),
                                 std::nextafter (half, 0.0f) };
    if (20000.0f < half)
        cutoffs.push_back (20000.0f);
    return cutoffs;
}

bool sameBits (const Signal& a, const Signal& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0);
}

// The same calls on JUCE's filter and on ours.
struct FilterPair
{
    JuceFilter juce;
    FilterAdapter own;

    template <typename Call>
    void both (Call&& call)
    {
        call (juce);
        call (own);
    }

    void expectSameSettings() const
    {
        EXPECT_EQ (juce.getType(), own.getType());
        EXPECT_EQ (juce.getCutoffFrequency(), own.getCutoffFrequency());
        EXPECT_EQ (juce.getResonance(), own.getResonance());
    }
};

// Channels 0 and 1 through process with the given context type, in place or not.
template <template <typename> class Context, typename Filter>
std::pair<Signal, Signal> processBlock (Filter& filter, const Signal& left, const Signal& right, bool bypassed = false)
{
    auto inLeft = left, inRight = right, outLeft = left, outRight = right;
    float* in[] = { inLeft.data(), inRight.data() };
    float* out[] = { outLeft.data(), outRight.data() };
    juce::dsp::AudioBlock<float> input (in, 2, left.size()), output (out, 2, left.size());

    if constexpr (std::is_same_v<Context<float>, juce::dsp::ProcessContextReplacing<float>>)
    {
        Context<float> context (output);
        context.isBypassed = bypassed;
        filter.process (context);
    }
    else
    {
        Context<float> context (juce::dsp::AudioBlock<const float> (input), output);
        context.isBypassed = bypassed;
        filter.process (context);
    }

    return { outLeft, outRight };
}

template <typename Filter>
Signal processSamples (Filter& filter, int channel, const Signal& input)
{
    Signal output (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        output[i] = filter.processSample (channel, input[i]);
    return output;
}
} // namespace

// Sample by sample and block by block, at every rate, type, resonance and cutoff edge, the same
// bits as juce::dsp::StateVariableTPTFilter, whose coefficients are reached only through what it
// outputs.
TEST (StateVariableFilter, IsJucesFilterBitForBitAtEveryRateTypeAndCutoffEdge)
{
    const auto left = noise (0.9f, 1500, 3), right = noise (2.0f, 1500, 4);

    for (auto sampleRate : sampleRates)
        for (auto cutoff : cutoffEdges (sampleRate))
            for (auto type : { Type::lowpass, Type::bandpass, Type::highpass })
                for (auto resonance : { 0.70710678f, 1.5f, 8.0f })
                {
                    SCOPED_TRACE (testing::Message() << sampleRate << " Hz, cutoff " << cutoff << ", type " << (int) type << ", resonance " << resonance);
                    FilterPair pair;
                    pair.both ([&] (auto& f)
                               {
                                   f.prepare ({ sampleRate, 512, 2 });
                                   f.setType (type);
                                   f.setResonance (resonance);
                                   f.setCutoffFrequency (cutoff); });
                    pair.expectSameSettings();

                    EXPECT_TRUE (sameBits (processSamples (pair.juce, 0, left), processSamples (pair.own, 0, left)));
                    EXPECT_TRUE (sameBits (processSamples (pair.juce, 1, right), processSamples (pair.own, 1, right)));

                    const auto expected = processBlock<juce::dsp::ProcessContextReplacing> (pair.juce, left, right);
                    const auto actual = processBlock<juce::dsp::ProcessContextReplacing> (pair.own, left, right);
                    EXPECT_TRUE (sameBits (expected.first, actual.first) && sameBits (expected.second, actual.second));
                }
}

// The calls around processing, in an order a host can make them: before prepare, cutoff and
// resonance before and after it, resets to a value, a separate-output context,
// the snap of ringing states, and a second prepare with another rate and channel count.
TEST (StateVariableFilter, FollowsJucesFilterThroughEveryCall)
{
    const auto loud = noise (1.0f, 700, 8), other = noise (0.5f, 700, 9);
    const Signal silence (20000, 0.0f);
    FilterPair pair;

    const auto expectSameOutput = [&] (const char* step, auto&& run)
    {
        SCOPED_TRACE (step);
        const auto expected = run (pair.juce);
        const auto actual = run (pair.own);
        EXPECT_TRUE (sameBits (expected.first, actual.first) && sameBits (expected.second, actual.second));
        pair.expectSameSettings();
    };
    const auto replacing = [&] (auto& f)
    { return processBlock<juce::dsp::ProcessContextReplacing> (f, loud, other); };
    const auto separate = [&] (auto& f)
    { return processBlock<juce::dsp::ProcessContextNonReplacing> (f, other, loud); };
    const auto firstChannel = [&] (const Signal& input)
    {
        return [&input] (auto& f)
        { return std::pair { processSamples (f, 0, input), Signal {} }; };
    };

    expectSameOutput ("unprepared", firstChannel (loud));

    pair.both ([] (auto& f)
               { f.setCutoffFrequency (5000.0f); f.setType (Type::highpass); });
    pair.both ([] (auto& f)
               { f.prepare ({ 48000.0, 256, 2 }); });
    expectSameOutput ("prepared after the cutoff", replacing);

    pair.both ([] (auto& f)
               { f.setResonance (3.0f); f.setType (Type::bandpass); });
    expectSameOutput ("resonance and type changed", separate);

    pair.both ([] (auto& f)
               { f.reset (0.25f); });
    expectSameOutput ("reset to a value", replacing);

    pair.both ([] (auto& f)
               { f.setType (Type::lowpass); f.setCutoffFrequency (200.0f); });
    expectSameOutput ("ringing down through the snap", [&] (auto& f)
                      { return processBlock<juce::dsp::ProcessContextReplacing> (f, silence, silence); });
    EXPECT_TRUE (pair.own.filter.isAtRest());

    pair.both ([] (auto& f)
               { f.reset(); f.prepare ({ 11025.0, 64, 1 }); });
    expectSameOutput ("prepared again, one channel", firstChannel (other));
    EXPECT_EQ (1u, pair.own.filter.getNumChannels());
}

// The coefficients and states it hands out are the ones it runs on: a copy of its state put
// into a second filter continues the same output.
TEST (StateVariableFilter, StatesHandedOutContinueTheSameOutput)
{
    const auto input = noise (1.0f, 400, 12);
    delvox::StateVariableFilter filter, copy;
    for (auto* f : { &filter, &copy })
    {
        f->prepare (44100.0, 2);
        f->setResonance (1.5f);
        f->setCutoffFrequency (900.0f);
    }

    processSamples (filter, 1, input);
    EXPECT_FALSE (filter.isAtRest());
    copy.setState (1, filter.getState (1));
    EXPECT_EQ (filter.getCoefficients().g, copy.getCoefficients().g);
    EXPECT_TRUE (sameBits (processSamples (filter, 1, input), processSamples (copy, 1, input)));

    filter.reset();
    EXPECT_TRUE (filter.isAtRest());
}
