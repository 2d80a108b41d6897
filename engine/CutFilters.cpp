#include "engine/CutFilters.h"

#include "engine/FourLanes.h"
#include "engine/SeriesFilters.h"

#include <algorithm>

namespace delvox
{
namespace
{
using namespace lanes;
using Filter = StateVariableFilter;

// The channels both filters have states for.
size_t preparedChannels (const Filter& first, const Filter& second) noexcept
{
    return std::min (first.getNumChannels(), second.getNumChannels());
}

// (first, first, second, second)
void setPair (float* lanes, float first, float second) noexcept
{
    const float values[] = { first, first, second, second };
    std::copy (values, values + 4, lanes);
}

// All bits in the lanes whose filter returns the output of this type; the filter returns the
// lowpass output for any type it does not name.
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
    const auto c1 = first.getCoefficients(), c2 = second.getCoefficients();
    setPair (memory.g, c1.g, c2.g);
    setPair (memory.h, c1.h, c2.h);
    // The filter sums these in every sample; the sum is the same each time.
    setPair (memory.gPlusR2, c1.g + c1.R2, c2.g + c2.R2);

    setOutputMask (memory.lowpass, first.getType(), second.getType(), Filter::Type::lowpass);
    setOutputMask (memory.bandpass, first.getType(), second.getType(), Filter::Type::bandpass);
    setOutputMask (memory.highpass, first.getType(), second.getType(), Filter::Type::highpass);

    const Filter::State states[] = { first.getState (a), first.getState (b), second.getState (a), second.getState (b) };
    for (size_t lane = 0; lane < 4; ++lane)
    {
        memory.s1[lane] = states[lane].s1;
        memory.s2[lane] = states[lane].s2;
    }
    return memory;
}

void returnSeries (const SeriesFilterMemory& memory, Filter& first, Filter& second, size_t a, size_t b) noexcept
{
    // b before a: for a lone channel the two are the same, and lane 0 and 2 are the ones that ran.
    first.setState (b, { memory.s1[1], memory.s2[1] });
    second.setState (b, { memory.s1[3], memory.s2[3] });
    first.setState (a, { memory.s1[0], memory.s2[0] });
    second.setState (a, { memory.s1[2], memory.s2[2] });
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

void processInSeries (Filter& first, Filter& second, float* const* channels, size_t numChannels, size_t numSamples) noexcept
{
    // Channels the filters have no states for are left as they are.
    numChannels = std::min (numChannels, preparedChannels (first, second));

    for (size_t channel = 0; channel < numChannels; channel += 2)
    {
        const auto other = std::min (channel + 1, numChannels - 1);
        processPair (first, second, channels[channel], channels[other], channel, other, numSamples);
    }
}

} // namespace delvox
