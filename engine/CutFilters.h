#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/SeriesFilters.h"

#include <optional>

namespace delvox
{

// Runs one filter over a block and then a second one over its output, as two calls of
// juce::dsp::StateVariableTPTFilter<float>::process would, sample for sample: each lane does
// JUCE's operations in JUCE's order on JUCE's own coefficients and states, and the states are
// snapped to zero after the block as JUCE does. Faster because both filters and two channels share
// one four-lane vector, the second filter one sample behind the first. Any number of channels up
// to the filters' prepared count (any beyond it pass unchanged), any number of samples; each filter
// keeps its own type.
void processInSeries (juce::dsp::StateVariableTPTFilter<float>& first,
                      juce::dsp::StateVariableTPTFilter<float>& second,
                      const juce::dsp::AudioBlock<float>& block) noexcept;

// The two filters' coefficients and their states for channels a and b (none if either is beyond
// the filters' prepared channels), for code that runs them as processInSeries does; returnSeries
// puts the states back.
std::optional<SeriesFilterMemory> takeSeries (juce::dsp::StateVariableTPTFilter<float>& first,
                                              juce::dsp::StateVariableTPTFilter<float>& second, size_t a, size_t b) noexcept;
void returnSeries (const SeriesFilterMemory& memory, juce::dsp::StateVariableTPTFilter<float>& first,
                   juce::dsp::StateVariableTPTFilter<float>& second, size_t a, size_t b) noexcept;

// True when every state of the filter is exactly zero: silence in then gives exact zeros out.
bool isAtRest (const juce::dsp::StateVariableTPTFilter<float>& filter) noexcept;

} // namespace delvox
