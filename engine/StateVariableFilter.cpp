#include "engine/StateVariableFilter.h"

#include <algorithm>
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
    jassert (juce::isPositiveAndBelow (newFrequencyHz, static_cast<float> (sampleRate * 0.5)));
    cutoffFrequency = newFrequencyHz;
    update();
}

void StateVariableFilter::setResonance (float newResonance)
{
    jassert (newResonance > 0.0f);
    resonance = newResonance;
    update();
}

void StateVariableFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    jassert (spec.sampleRate > 0 && spec.numChannels > 0);
    sampleRate = spec.sampleRate;
    s1.resize (spec.numChannels);
    s2.resize (spec.numChannels);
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
            juce::dsp::util::snapToZero (value);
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

void StateVariableFilter::update()
{
    g = static_cast<float> (std::tan (juce::MathConstants<double>::pi * cutoffFrequency / sampleRate));
    R2 = static_cast<float> (1.0 / resonance);
    h = static_cast<float> (1.0 / (1.0 + R2 * g + g * g));
}

} // namespace delvox
