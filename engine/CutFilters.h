#pragma once

#include "engine/SeriesFilters.h"
#include "engine/StateVariableFilter.h"

#include <optional>

namespace delvox
{

// Runs one filter over a block and then a second one over its output, as two calls of
// StateVariableFilter::process would, sample for sample: each lane does the filter's operations in
// its order on its own coefficients and states, and the states are snapped to zero after the
// block as process does. Faster because both filters and two channels share
// one four-lane vector, the second filter one sample behind the first. Any number of channels up
// to the filters' prepared count (any beyond it pass unchanged), any number of samples; each filter
// keeps its own type.
void processInSeries (StateVariableFilter& first,
                      StateVariableFilter& second,
                      float* const* channels, size_t numChannels, size_t numSamples) noexcept;

// The two filters' coefficients and their states for channels a and b (none if either is beyond
// the filters' prepared channels), for code that runs them as processInSeries does; returnSeries
// puts the states back.
std::optional<SeriesFilterMemory> takeSeries (StateVariableFilter& first,
                                              StateVariableFilter& second, size_t a, size_t b) noexcept;
void returnSeries (const SeriesFilterMemory& memory, StateVariableFilter& first,
                   StateVariableFilter& second, size_t a, size_t b) noexcept;

// True when every state of the filter is exactly zero: silence in then gives exact zeros out.
inline bool isAtRest (const StateVariableFilter& filter) noexcept
{
    return filter.isAtRest();
}

} // namespace delvox
