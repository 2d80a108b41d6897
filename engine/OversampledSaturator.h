#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/FastTanh.h"
#include "engine/StereoOversampler.h"

// tanh waveshaper run at 16x the host rate (four 2x half-band polyphase IIR stages); adds 6
// samples of latency at the host rate. Stereo runs on delvox::StereoOversampler, which gives
// the same samples as JUCE's oversampler in a fraction of its time.
class OversampledSaturator
{
public:
    // The oversampler stereo runs on; JUCE's is kept to compare against. Applies from the next
    // prepare.
    enum class StereoOversampling
    {
        own,
        juce
    };

    void setStereoOversampling (StereoOversampling newChoice) noexcept { stereoOversampling = newChoice; }

    void prepare (const juce::dsp::ProcessSpec& processSpec)
    {
        if (processSpec.numChannels == 1)
            activeOversampler = 0;
        else if (processSpec.numChannels == 2)
            activeOversampler = 1;

        for (auto& oversampler : oversamplers)
            oversampler.initProcessing (processSpec.maximumBlockSize);

        // Falls back to JUCE's oversampler should JUCE's filter design ever change under it.
        useStereoOversampler = stereoOversampling == StereoOversampling::own
                            && stereoOversampler.prepare (processSpec.maximumBlockSize);
    }

    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
    {
        if (runsStereoOversampler() && context.getOutputBlock().getNumChannels() == 2)
        {
            const auto& input = context.getInputBlock();
            auto& output = context.getOutputBlock();
            const auto numSamples = output.getNumSamples();

            auto* upsampled = stereoOversampler.processUp (input.getChannelPointer (0), input.getChannelPointer (1), numSamples);
            delvox::fastTanhInPlace (upsampled, static_cast<int> (2 * delvox::StereoOversampler::factor * numSamples));
            stereoOversampler.processDown (output.getChannelPointer (0), output.getChannelPointer (1), numSamples);
            return;
        }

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

        if (stereoOversampler.isPrepared())
            stereoOversampler.reset();
    }

    float getLatencyInSamples() const noexcept
    {
        return runsStereoOversampler() ? stereoOversampler.getLatencyInSamples()
                                       : oversamplers[(size_t) activeOversampler].getLatencyInSamples();
    }

    int getActiveOversampler() const noexcept { return activeOversampler; }

    // True when stereo blocks run on delvox::StereoOversampler rather than on oversamplers[1].
    bool runsStereoOversampler() const noexcept { return activeOversampler == 1 && useStereoOversampler; }

private:
    static constexpr size_t factorAsPowerOfTwo = 4;

    static juce::dsp::Oversampling<float> makeOversampler (size_t numChannels)
    {
        return { numChannels, factorAsPowerOfTwo,
                 juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    }

    int activeOversampler = 0;
    std::array<juce::dsp::Oversampling<float>, 2> oversamplers { makeOversampler (1), makeOversampler (2) };
    delvox::StereoOversampler stereoOversampler;
    StereoOversampling stereoOversampling = StereoOversampling::own;
    bool useStereoOversampler = false;
};
