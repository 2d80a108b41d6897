#include "engine/StateVariableFilter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace delvox
{

// Every expression below keeps its operand types and its order: g * g and R2 * g are rounded to
// float before the sums in double, and nothing is fused (the file is built without contraction).

StateVariableFilter::StateVariableFilter()
{
    update();
}

void StateVariableFilter::setCutoffFrequency (float newFrequencyHz)
{
    assert (newFrequencyHz >= 0.0f && newFrequencyHz < static_cast<float> (sampleRate * 0.5));
    cutoffFrequency = newFrequencyHz;
    update();
}

void StateVariableFilter::setResonance (float newResonance)
{
    assert (newResonance > 0.0f);
    resonance = newResonance;
    update();
}

void StateVariableFilter::prepare (double newSampleRate, size_t numChannels)
{
    assert (newSampleRate > 0 && numChannels > 0);
    sampleRate = newSampleRate;
    s1.resize (numChannels);
    s2.resize (numChannels);
    reset();
    update();
}

void StateVariableFilter::reset (float newValue) noexcept
{
    std::fill (s1.begin(), s1.end(), newValue);
    std::fill (s2.begin(), s2.end(), newValue);
}

void StateVariableFilter::snapToZero() noexcept
{
    for (auto* states : { &s1, &s2 })
        for (auto& value : *states)
            if (! (value < -1.0e-8f || value > 1.0e-8f))
                value = 0;
}

float StateVariableFilter::processSample (int channel, float inputValue) noexcept
{
    auto& ls1 = s1[(size_t) channel];
    auto& ls2 = s2[(size_t) channel];

    const auto yHP = h * (inputValue - ls1 * (g + R2) - ls2);

    const auto yBP = yHP * g + ls1;
    ls1 = yHP * g + yBP;

    const auto yLP = yBP * g + ls2;
    ls2 = yBP * g + yLP;

    switch (filterType)
    {
        case Type::bandpass:
            return yBP;
        case Type::highpass:
            return yHP;
        case Type::lowpass:
        default:
            return yLP;
    }
}

void StateVariableFilter::processChannel (size_t channel, const float* input, float* output, size_t numSamples) noexcept
{
    for (size_t i = 0; i < numSamples; ++i)
        output[i] = processSample ((int) channel, input[i]);
}

void StateVariableFilter::process (const float* const* input, float* const* output, size_t numChannels, size_t numSamples) noexcept
{
    assert (numChannels <= s1.size());
    numChannels = std::min (numChannels, s1.size());

    for (size_t channel = 0; channel < numChannels; ++channel)
        processChannel (channel, input[channel], output[channel], numSamples);

    snapToZero();
}

void StateVariableFilter::setState (size_t channel, State state) noexcept
{
    s1[channel] = state.s1;
    s2[channel] = state.s2;
}

bool StateVariableFilter::isAtRest() const noexcept
{
    const auto isZero = [] (float value)
    { return value == 0.0f; };
    return std::all_of (s1.begin(), s1.end(), isZero) && std::all_of (s2.begin(), s2.end(), isZero);
}

StateVariableFilter::Coefficients StateVariableFilter::design (double rate, float cutoffHz, float resonanceGain) noexcept
{
    Coefficients c;
    c.g = static_cast<float> (std::tan (3.141592653589793238 * cutoffHz / rate));
    c.R2 = static_cast<float> (1.0 / resonanceGain);
    c.h = static_cast<float> (1.0 / (1.0 + c.R2 * c.g + c.g * c.g));
    return c;
}

void StateVariableFilter::update()
{
    const auto c = design (sampleRate, cutoffFrequency, resonance);
    g = c.g;
    R2 = c.R2;
    h = c.h;
}

} // namespace delvox
