#pragma once

#include "engine/SeriesFilters.h"
#include "engine/StateVariableFilter.h"

namespace delvox
{

// The coefficients of two filters in series (the first of type1, then the second) into their lanes;
// the states are left as they are.
void setSeriesCoefficients (SeriesFilterMemory& memory, StateVariableFilter::Coefficients c1, StateVariableFilter::Type type1,
                            StateVariableFilter::Coefficients c2, StateVariableFilter::Type type2) noexcept;

// The high-cut (a low-pass) and then the low-cut (a high-pass) of one or two channels, kept in the
// lanes the oversampler's output stage runs them in, each with StateVariableFilter's arithmetic
// and the same resonance. Mono runs its channel in both lanes of each filter.
class CutFilterPair
{
public:
    // At this rate and resonance, the cutoffs 1 kHz; resets.
    void prepare (double newSampleRate, float newResonance) noexcept;
    void setCutoffs (float hiCutHz, float lowCutHz) noexcept;
    void reset() noexcept;

    // True when every state is exactly zero: silence in then gives exact zeros out.
    bool isAtRest() const noexcept;

    SeriesFilterMemory& lanes() noexcept { return memory; }

private:
    SeriesFilterMemory memory;
    double sampleRate = 44100.0;
    float resonance = 1.0f;
};

} // namespace delvox
