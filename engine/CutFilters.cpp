#include "engine/CutFilters.h"

#include "engine/FourLanes.h"
#include "engine/SeriesFilters.h"

namespace delvox
{
namespace
{
using namespace lanes;
using Filter = juce::dsp::StateVariableTPTFilter<float>;

// StateVariableTPTFilter keeps its coefficients and states private and has no way to read them. An
// explicit instantiation may name private members; these hand out pointers to them, so that the
// filters run on the coefficients JUCE computed and keep their states where JUCE keeps them.
template <typename Tag, typename Tag::Member member>
struct MemberAccess
{
    friend typename Tag::Member memberOf (Tag) noexcept { return member; }
};

struct StateS1
{
    using Member = std::vector<float> Filter::*;
    friend Member memberOf (StateS1) noexcept;
};

struct StateS2
{
    using Member = std::vector<float> Filter::*;
    friend Member memberOf (StateS2) noexcept;
};

struct CoefficientG
{
    using Member = float Filter::*;
    friend Member memberOf (CoefficientG) noexcept;
};

struct CoefficientH
{
    using Member = float Filter::*;
    friend Member memberOf (CoefficientH) noexcept;
};

struct CoefficientR2
{
    using Member = float Filter::*;
    friend Member memberOf (CoefficientR2) noexcept;
};

template struct MemberAccess<StateS1, &Filter::s1>;
template struct MemberAccess<StateS2, &Filter::s2>;
template struct MemberAccess<CoefficientG, &Filter::g>;
template struct MemberAccess<CoefficientH, &Filter::h>;
template struct MemberAccess<CoefficientR2, &Filter::R2>;

template <typename Tag, typename FilterType>
auto& member (FilterType& filter) noexcept
{
    return filter.*memberOf (Tag {});
}

// The channels both filters have states for.
size_t preparedChannels (const Filter& first, const Filter& second) noexcept
{
    return std::min ({ member<StateS1> (first).size(), member<StateS1> (second).size(),
                       member<StateS2> (first).size(), member<StateS2> (second).size() });
}

// (first, first, second, second)
void setPair (float* lanes, float first, float second) noexcept
{
    const float values[] = { first, first, second, second };
    std::copy (values, values + 4, lanes);
}

// All bits in the lanes whose filter returns the output of this type; JUCE returns the lowpass
// output for any type it does not name.
void setOutputMask (std::uint32_t* lanes, Filter::Type first, Filter::Type second, Filter::Type ofType) noexcept
{
    const auto returns = [ofType] (Filter::Type type)
    {
        if (type != Filter::Type::bandpass && type != Filter::Type::highpass)
            type = Filter::Type::lowpass;

        return type == ofType ? ~0u : 0u;
    };

    const std::uint32_t bits[] = { returns (first), returns (first), returns (second), returns (second) };
    std::copy (bits, bits + 4, lanes);
}
} // namespace

std::optional<SeriesFilterMemory> takeSeries (Filter& first, Filter& second, size_t a, size_t b) noexcept
{
    const auto numChannels = preparedChannels (first, second);
    if (a >= numChannels || b >= numChannels)
        return std::nullopt;

    SeriesFilterMemory memory;
    const auto g1 = member<CoefficientG> (first), g2 = member<CoefficientG> (second);
    setPair (memory.g, g1, g2);
    setPair (memory.h, member<CoefficientH> (first), member<CoefficientH> (second));
    // JUCE sums these in every sample; the sum is the same each time.
    setPair (memory.gPlusR2, g1 + member<CoefficientR2> (first), g2 + member<CoefficientR2> (second));

    setOutputMask (memory.lowpass, first.getType(), second.getType(), Filter::Type::lowpass);
    setOutputMask (memory.bandpass, first.getType(), second.getType(), Filter::Type::bandpass);
    setOutputMask (memory.highpass, first.getType(), second.getType(), Filter::Type::highpass);

    const float s1[] = { member<StateS1> (first)[a], member<StateS1> (first)[b], member<StateS1> (second)[a], member<StateS1> (second)[b] };
    const float s2[] = { member<StateS2> (first)[a], member<StateS2> (first)[b], member<StateS2> (second)[a], member<StateS2> (second)[b] };
    std::copy (s1, s1 + 4, memory.s1);
    std::copy (s2, s2 + 4, memory.s2);
    return memory;
}

void returnSeries (const SeriesFilterMemory& memory, Filter& first, Filter& second, size_t a, size_t b) noexcept
{
    // b before a: for a lone channel the two are the same, and lane 0 and 2 are the ones that ran.
    member<StateS1> (first)[b] = memory.s1[1];
    member<StateS1> (second)[b] = memory.s1[3];
    member<StateS2> (first)[b] = memory.s2[1];
    member<StateS2> (second)[b] = memory.s2[3];
    member<StateS1> (first)[a] = memory.s1[0];
    member<StateS1> (second)[a] = memory.s1[2];
    member<StateS2> (first)[a] = memory.s2[0];
    member<StateS2> (second)[a] = memory.s2[2];
}

namespace
{
// Both filters over a block of channels a and b; see SeriesFilterLanes.
void processPair (Filter& first, Filter& second, float* a, float* b, size_t ia, size_t ib, size_t numSamples) noexcept
{
    auto memory = *takeSeries (first, second, ia, ib);
    SeriesFilterLanes filters (memory);

    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto out = filters.push (frame (a[i], b[i]), i == 0);

        if (i > 0)
            storeFrame (a + i - 1, b + i - 1, highHalves (out, out));
    }

    if (numSamples > 0)
    {
        const auto last = filters.finish();
        storeFrame (a + numSamples - 1, b + numSamples - 1, highHalves (last, last));
    }

    filters.saveSnapped (memory);
    returnSeries (memory, first, second, ia, ib);
}
} // namespace

void processInSeries (Filter& first, Filter& second, const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels the filters have no states for are left as they are.
    jassert (block.getNumChannels() <= preparedChannels (first, second));
    const auto numChannels = std::min (block.getNumChannels(), preparedChannels (first, second));

    for (size_t channel = 0; channel < numChannels; channel += 2)
    {
        const auto other = juce::jmin (channel + 1, numChannels - 1);
        processPair (first, second, block.getChannelPointer (channel), block.getChannelPointer (other),
                     channel, other, block.getNumSamples());
    }
}

bool isAtRest (const Filter& filter) noexcept
{
    for (const auto* state : { &member<StateS1> (filter), &member<StateS2> (filter) })
        for (auto value : *state)
            if (value != 0.0f)
                return false;

    return true;
}

} // namespace delvox
