/*
 * Feeds the same noise to two JUCE state-variable filters, processed one after the other, and to a
 * FilterAdapter pair run by processInSeries, then compares the outputs byte for byte. Each
 * FilterCase row sets the types, cutoffs, channel count and level of one run. Both pairs are
 * configured and retuned through one generic lambda, so they get the same calls in the same order.
 * Neither pair is reset between blocks, so state left over from one block counts in the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "tests/support/SeriesFilterRun.h"
#include "tests/support/FilterAdapter.h"
#include "tests/support/Render.h"

using namespace delvox::test;

namespace
{
using Type = juce::dsp::StateVariableTPTFilterType;

struct FilterCase
{
    std::string name;
    double sampleRate;
    Type firstType, secondType;
    float firstHz, secondHz;
    size_t numChannels;
    float amplitude;
    // The noise stops at sample 12000 of 96000, which leaves 84000 zeros for the filters to ring
    // down in.
    bool silenceAfterAnEighth = false;
    // When false, the test creates no ScopedNoDenormals and does not check that the filters come
    // to rest.
    bool flushDenormals = true;

    // GoogleTest finds this by argument-dependent lookup and names the row in its messages instead
    // of dumping the struct's bytes.
    friend void PrintTo (const FilterCase& c, std::ostream* stream) { *stream << c.name; }
};

// The product's pair (a 20 kHz high-cut, then a 20 Hz low-cut), the other types, the edges of the
// cutoff range, one channel, two, and an odd one after a pair, loud, quiet and ringing down.
const FilterCase filterCases[] = {
    { "product pair, stereo", 48000.0, Type::lowpass, Type::highpass, 20000.0f, 20.0f, 2, 0.8f },
    { "product pair, mono", 44100.0, Type::lowpass, Type::highpass, 1000.0f, 200.0f, 1, 0.8f },
    { "product pair, three channels", 96000.0, Type::lowpass, Type::highpass, 5000.0f, 50.0f, 3, 4.0f },
    { "cutoffs at 0.49 of a low rate", 8000.0, Type::lowpass, Type::highpass, 3920.0f, 3920.0f, 2, 1.0f },
    { "band-pass then low-pass", 48000.0, Type::bandpass, Type::lowpass, 3000.0f, 8000.0f, 2, 1.0f },
    { "high-pass then band-pass", 48000.0, Type::highpass, Type::bandpass, 100.0f, 700.0f, 1, 1.0f },
    { "ringing down to the snap", 48000.0, Type::lowpass, Type::highpass, 300.0f, 20.0f, 2, 4.0f, true },
    { "quiet, denormals kept", 44100.0, Type::lowpass, Type::highpass, 12000.0f, 20.0f, 2, 1.0e-6f, true, false },
};

class CutFiltersEquivalence : public testing::TestWithParam<FilterCase>
{};
} // namespace

// Block by block, bit for bit what two process calls of JUCE's filters give, over random block lengths
// (empty and single-sample ones too) and cutoffs that move between blocks.
TEST_P (CutFiltersEquivalence, IsJucesTwoFiltersBitForBit)
{
    const auto& c = GetParam();
    // Held by pointer so that a row can choose the mode at run time and still keep it until the
    // test ends, for both pairs alike.
    std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
    if (c.flushDenormals)
        noDenormals = std::make_unique<juce::ScopedNoDenormals>();

    constexpr int length = 96000;
    std::vector<Signal> input;
    for (size_t channel = 0; channel < c.numChannels; ++channel)
    {
        // A seed for each channel gives them different noise, so swapped or mixed channels would
        // not compare equal.
        input.push_back (noise (c.amplitude, length, 11 + (int) channel));
        if (c.silenceAfterAnEighth)
            std::fill (input.back().begin() + length / 8, input.back().end(), 0.0f);
    }

    // JUCE's filters, called one after the other, and ours, run by processInSeries.
    juce::dsp::StateVariableTPTFilter<float> juces[2];
    FilterAdapter own[2];
    const auto forEachPair = [&] (auto&& call)
    {
        call (juces);
        call (own);
    };

    forEachPair ([&] (auto& pair)
                 {
        pair[0].setType (c.firstType);
        pair[1].setType (c.secondType);
        for (auto& filter : pair)
        {
            filter.prepare ({ c.sampleRate, 512, (juce::uint32) c.numChannels });
            filter.setResonance (1.5f);
        }
        pair[0].setCutoffFrequency (c.firstHz);
        pair[1].setCutoffFrequency (c.secondHz); });

    // The fixed seed repeats the same block lengths and cutoff moves in every run and for every
    // row.
    std::mt19937 generator (5);
    auto output = input, expected = input;

    for (int start = 0; start < length;)
    {
        // One draw in four gives a length of 0 or 1, the others 0 to 599, capped so that the last
        // block ends at the signal's end. An empty block leaves start where it is and the loop
        // draws again.
        const auto n = juce::jmin (length - start, generator() % 4 == 0 ? (int) (generator() % 2) : (int) (generator() % 600));

        if (generator() % 8 == 0)
        {
            // The factor runs from 0.5 to 1.49 and multiplies the row's own cutoff, so moves do
            // not add up. At 48 kHz, 20000 Hz times 1.49 is 29800 Hz, which the cap brings down to
            // 23520 Hz, below half the sample rate.
            const auto scale = 0.5f + (float) (generator() % 100) / 100.0f;
            forEachPair ([&] (auto& pair)
                         {
                pair[0].setCutoffFrequency (juce::jmin (c.firstHz * scale, (float) c.sampleRate * 0.49f));
                pair[1].setCutoffFrequency (juce::jmin (c.secondHz * scale, (float) c.sampleRate * 0.49f)); });
        }

        std::vector<float*> reference, vectorised;
        for (size_t channel = 0; channel < c.numChannels; ++channel)
        {
            reference.push_back (expected[channel].data() + start);
            vectorised.push_back (output[channel].data() + start);
        }

        juce::dsp::AudioBlock<float> referenceBlock (reference.data(), c.numChannels, (size_t) n);
        const juce::dsp::ProcessContextReplacing<float> context (referenceBlock);
        juces[0].process (context);
        juces[1].process (context);

        delvox::test::processInSeries (own[0].filter, own[1].filter, vectorised.data(), c.numChannels, (size_t) n);

        for (size_t channel = 0; channel < c.numChannels; ++channel)
        {
            // Comparing bytes tells 0.0 from -0.0, which a float comparison would not. The
            // assertion ends the test at the first block that differs, since later ones would
            // inherit the difference.
            ASSERT_EQ (0, std::memcmp (reference[channel], vectorised[channel], sizeof (float) * (size_t) n))
                << "block at " << start << ", " << n << " samples, channel " << channel;
        }

        start += n;
    }

    if (c.silenceAfterAnEighth && c.flushDenormals)
    {
        EXPECT_TRUE (own[0].filter.isAtRest() && own[1].filter.isAtRest());
    }
}

INSTANTIATE_TEST_SUITE_P (TypesRatesAndChannels, CutFiltersEquivalence, testing::ValuesIn (filterCases));
