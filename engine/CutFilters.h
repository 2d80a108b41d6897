#pragma once

#include <juce_dsp/juce_dsp.h>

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

// True when every state of the filter is exactly zero: silence in then gives exact zeros out.
bool isAtRest (const juce::dsp::StateVariableTPTFilter<float>& filter) noexcept;

} // namespace delvox
