#include "engine/CutFilters.h"

#include "engine/FourLanes.h"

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

// (first, first, second, second)
Vec pairOfFilters (float first, float second) noexcept
{
    return lowHalves (broadcast (first), broadcast (second));
}

// All bits set in the lanes whose filter returns the output of this type; JUCE returns the
// lowpass output for any type it does not name.
Vec outputMask (Filter::Type first, Filter::Type second, Filter::Type ofType) noexcept
{
    const auto returns = [ofType] (Filter::Type type)
    {
        if (type != Filter::Type::bandpass && type != Filter::Type::highpass)
            type = Filter::Type::lowpass;

        return type == ofType ? ~0u : 0u;
    };

    const std::uint32_t bits[] = { returns (first), returns (first), returns (second), returns (second) };
    float values[4];
    std::memcpy (values, bits, sizeof (values));
    return load (values);
}

// Both filters on channels a and b (the same channel twice for a lone one), in lanes (first on a,
// first on b, second on a, second on b). The second filter's lanes take the first's output of the
// sample before, so a block takes one step more than it has samples; in the first and the last
// step, the lanes that have no sample keep their states.
void processPair (Filter& first, Filter& second, float* a, float* b, size_t ia, size_t ib, size_t numSamples) noexcept
{
    const auto g = pairOfFilters (member<CoefficientG> (first), member<CoefficientG> (second));
    const auto h = pairOfFilters (member<CoefficientH> (first), member<CoefficientH> (second));
    // JUCE sums these in every sample; the sum is the same each time.
    const auto gPlusR2 = pairOfFilters (member<CoefficientG> (first) + member<CoefficientR2> (first),
                                        member<CoefficientG> (second) + member<CoefficientR2> (second));

    const auto lowpass = outputMask (first.getType(), second.getType(), Filter::Type::lowpass);
    const auto bandpass = outputMask (first.getType(), second.getType(), Filter::Type::bandpass);
    const auto highpass = outputMask (first.getType(), second.getType(), Filter::Type::highpass);

    auto& s1First = member<StateS1> (first);
    auto& s2First = member<StateS2> (first);
    auto& s1Second = member<StateS1> (second);
    auto& s2Second = member<StateS2> (second);

    const float s1Lanes[] = { s1First[ia], s1First[ib], s1Second[ia], s1Second[ib] };
    const float s2Lanes[] = { s2First[ia], s2First[ib], s2Second[ia], s2Second[ib] };
    auto s1 = load (s1Lanes), s2 = load (s2Lanes);

    // StateVariableTPTFilter::processSample, lane by lane.
    const auto step = [&] (Vec in) noexcept
    {
        const auto yHP = mul (h, sub (sub (in, mul (s1, gPlusR2)), s2));
        const auto yBP = add (mul (yHP, g), s1);
        s1 = add (mul (yHP, g), yBP);
        const auto yLP = add (mul (yBP, g), s2);
        s2 = add (mul (yBP, g), yLP);
        return bitOr (bitOr (bitAnd (yLP, lowpass), bitAnd (yBP, bandpass)), bitAnd (yHP, highpass));
    };

    if (numSamples > 0)
    {
        const auto zero = broadcast (0.0f);

        {
            const auto s1Before = s1, s2Before = s2;
            auto out = step (lowHalves (frame (a[0], b[0]), zero));
            s1 = lowThenHigh (s1, s1Before);
            s2 = lowThenHigh (s2, s2Before);

            for (size_t i = 1; i < numSamples; ++i)
            {
                const auto next = step (lowHalves (frame (a[i], b[i]), out));
                storeFrame (a + i - 1, b + i - 1, highHalves (next, next));
                out = next;
            }

            const auto s1Kept = s1, s2Kept = s2;
            const auto last = step (lowHalves (zero, out));
            s1 = lowThenHigh (s1Kept, s1);
            s2 = lowThenHigh (s2Kept, s2);
            storeFrame (a + numSamples - 1, b + numSamples - 1, highHalves (last, last));
        }
    }

    // JUCE snaps the states once a block has run, empty blocks included.
    alignas (16) float s1Out[4], s2Out[4];
    store (s1Out, snapToZero (s1));
    store (s2Out, snapToZero (s2));

    s1First[ib] = s1Out[1];
    s1Second[ib] = s1Out[3];
    s2First[ib] = s2Out[1];
    s2Second[ib] = s2Out[3];
    s1First[ia] = s1Out[0];
    s1Second[ia] = s1Out[2];
    s2First[ia] = s2Out[0];
    s2Second[ia] = s2Out[2];
}
} // namespace

void processInSeries (Filter& first, Filter& second, const juce::dsp::AudioBlock<float>& block) noexcept
{
    // Channels the filters have no states for are left as they are.
    jassert (block.getNumChannels() <= member<StateS1> (first).size() && block.getNumChannels() <= member<StateS1> (second).size());
    const auto numChannels = std::min ({ block.getNumChannels(), member<StateS1> (first).size(), member<StateS1> (second).size(),
                                         member<StateS2> (first).size(), member<StateS2> (second).size() });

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
