/*
 * Forwards each call to one delvox filter and keeps no other state, translating only where the two
 * interfaces differ: the process spec is split into rate and channel count, types are cast, and a
 * context becomes arrays of channel pointers.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/StateVariableFilter.h"

// delvox::StateVariableFilter behind juce::dsp::StateVariableTPTFilter<float>'s interface, so that
// a test makes the same calls on both.
struct FilterAdapter
{
    using JuceType = juce::dsp::StateVariableTPTFilterType;

    delvox::StateVariableFilter filter;

    void prepare (const juce::dsp::ProcessSpec& processSpec) { filter.prepare (processSpec.sampleRate, processSpec.numChannels); }
    // The cast goes by number, here and back in getType(), so both enums must list their types in
    // the same order.
    void setType (JuceType type) { filter.setType (static_cast<delvox::StateVariableFilter::Type> (type)); }
    JuceType getType() const { return static_cast<JuceType> (filter.getType()); }
    void setCutoffFrequency (float hz) { filter.setCutoffFrequency (hz); }
    void setResonance (float resonance) { filter.setResonance (resonance); }
    float getCutoffFrequency() const { return filter.getCutoffFrequency(); }
    float getResonance() const { return filter.getResonance(); }
    void reset() { filter.reset(); }
    void reset (float value) { filter.reset (value); }
    float processSample (int channel, float input) { return filter.processSample (channel, input); }

    template <typename Context>
    void process (const Context& context)
    {
        // Separate input and output pointers serve replacing and non-replacing contexts alike; the
        // output block decides the channel count and the length.
        const auto& input = context.getInputBlock();
        auto& output = context.getOutputBlock();
        const float* in[8] {};
        float* out[8] {};
        for (size_t channel = 0; channel < output.getNumChannels() && channel < 8; ++channel)
        {
            in[channel] = input.getChannelPointer (channel);
            out[channel] = output.getChannelPointer (channel);
        }
        filter.process (in, out, output.getNumChannels(), output.getNumSamples());
    }
};
