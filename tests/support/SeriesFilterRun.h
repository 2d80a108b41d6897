#pragma once

#include "engine/CutFilters.h"
#include "engine/FourLanes.h"
#include "engine/SeriesFilters.h"
#include "engine/StateVariableFilter.h"

#include <algorithm>
#include <optional>

// Two StateVariableFilters run one after the other by the engine's series lanes (SeriesFilterLanes,
// the code the oversampler's output stage runs the cut filters with), so that a test can hold the
// lanes against two JUCE filters called in turn: the same samples as two calls of
// StateVariableFilter::process, states snapped after the block. Any number of channels up to the
// filters' prepared count (any beyond it pass unchanged); each filter keeps its own type.
namespace delvox::test
{
using namespace delvox::lanes;
using Filter = StateVariableFilter;

// The channels both filters have states for.
inline size_t preparedChannels (const Filter& first, const Filter& second) noexcept
{
    return std::min (first.getNumChannels(), second.getNumChannels());
}

// The two filters' coefficients and their states for channels a and b (none if either is beyond
// the filters' prepared channels); returnSeries puts the states back.
inline std::optional<SeriesFilterMemory> takeSeries (Filter& first, Filter& second, size_t a, size_t b) noexcept
{
    const auto numChannels = preparedChannels (first, second);
    if (a >= numChannels || b >= numChannels)
        return std::nullopt;

    SeriesFilterMemory memory;
    setSeriesCoefficients (memory, first.getCoefficients(), first.getType(), second.getCoefficients(), second.getType());

    const Filter::State states[] = { first.getState (a), first.getState (b), second.getState (a), second.getState (b) };
    for (size_t lane = 0; lane < 4; ++lane)
    {
        memory.s1[lane] = states[lane].s1;
        memory.s2[lane] = states[lane].s2;
    }
    return memory;
}

inline void returnSeries (const SeriesFilterMemory& memory, Filter& first, Filter& second, size_t a, size_t b) noexcept
{
    // b before a: for a lone channel the two are the same, and lane 0 and 2 are the ones that ran.
    first.setState (b, { memory.s1[1], memory.s2[1] });
    second.setState (b, { memory.s1[3], memory.s2[3] });
    first.setState (a, { memory.s1[0], memory.s2[0] });
    second.setState (a, { memory.s1[2], memory.s2[2] });
}

// Both filters over a block of channels a and b; see SeriesFilterLanes.
inline void processPair (Filter& first, Filter& second, float* a, float* b, size_t ia, size_t ib, size_t numSamples) noexcept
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

inline void processInSeries (Filter& first, Filter& second, float* const* channels, size_t numChannels, size_t numSamples) noexcept
{
    // Channels the filters have no states for are left as they are.
    numChannels = std::min (numChannels, preparedChannels (first, second));

    for (size_t channel = 0; channel < numChannels; channel += 2)
    {
        const auto other = std::min (channel + 1, numChannels - 1);
        processPair (first, second, channels[channel], channels[other], channel, other, numSamples);
    }
}

} // namespace delvox::test
