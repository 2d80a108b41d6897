#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/FastTanh.h"

// tanh waveshaper run at 16x the host rate (four 2x half-band polyphase IIR stages); adds 6
// samples of latency at the host rate.
class OversampledSaturator
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        if (spec.numChannels == 1)
            activeOversampler = 0;
        else if (spec.numChannels == 2)
            activeOversampler = 1;

        for (auto& oversampler : oversamplers)
            oversampler.initProcessing (spec.maximumBlockSize);
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        auto& oversampler = oversamplers[(size_t) activeOversampler];
        auto upsampled = oversampler.processSamplesUp (context.getInputBlock());

        const auto numSamples = static_cast<int> (upsampled.getNumSamples());
        for (size_t channel = 0; channel < upsampled.getNumChannels(); ++channel)
            delvox::fastTanhInPlace (upsampled.getChannelPointer (channel), numSamples);

        oversampler.processSamplesDown (context.getOutputBlock());
    }

    void reset() noexcept
    {
        for (auto& oversampler : oversamplers)
            oversampler.reset();
    }

    float getLatencyInSamples() const noexcept
    {
        return oversamplers[(size_t) activeOversampler].getLatencyInSamples();
    }

    int getActiveOversampler() const noexcept { return activeOversampler; }

private:
    static constexpr size_t factorAsPowerOfTwo = 4;

    static juce::dsp::Oversampling<float> makeOversampler (size_t numChannels)
    {
        return { numChannels, factorAsPowerOfTwo,
                 juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    }

    int activeOversampler = 0;
    std::array<juce::dsp::Oversampling<float>, 2> oversamplers { makeOversampler (1), makeOversampler (2) };
};
