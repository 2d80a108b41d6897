#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstring>

// Bypass that keeps the processor's latency: the bypassed output is the input delayed by exactly
// the latency. Switching crossfades linearly between the processed and the delayed input. The
// delay line only has to remember the last `latency` input samples, so while processing it costs
// a copy of those per block; the delayed signal itself is formed only while it is heard.
class LatencyBypass
{
public:
    static constexpr double fadeSeconds = 0.005;

    void prepare (double sampleRate, int numChannels, int latencyInSamples)
    {
        history.setSize (numChannels, latencyInSamples);
        fade.reset (sampleRate, fadeSeconds);
        reset();
    }

    // Clears the delay line; the next block starts in its own mode without a fade.
    void reset() noexcept
    {
        history.clear();
        fade.setCurrentAndTargetValue (0.0f);
        freshStart = true;
    }

    // `output` holds the processed block, `dry` the input it came from. Bypassed output is the dry
    // input delayed; a change of `bypassed` fades over fadeSeconds.
    void process (juce::dsp::AudioBlock<float> output, const juce::dsp::AudioBlock<const float> dry, bool bypassed) noexcept
    {
        const float target = bypassed ? 1.0f : 0.0f;
        if (freshStart)
            fade.setCurrentAndTargetValue (target);
        else
            fade.setTargetValue (target);
        freshStart = false;

        const auto numChannels = juce::jmin ((int) output.getNumChannels(), (int) dry.getNumChannels(), history.getNumChannels());
        const auto numSamples = (int) output.getNumSamples();

        if (fade.isSmoothing())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float dryShare = fade.getNextValue();
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    auto* out = output.getChannelPointer ((size_t) channel);
                    out[i] = out[i] * (1.0f - dryShare) + delayed (dry, channel, i) * dryShare;
                }
            }
        }
        else if (bypassed)
        {
            for (int channel = 0; channel < numChannels; ++channel)
            {
                auto* out = output.getChannelPointer ((size_t) channel);
                for (int i = 0; i < numSamples; ++i)
                    out[i] = delayed (dry, channel, i);
            }
        }

        remember (dry, numChannels, numSamples);
    }

private:
    float delayed (const juce::dsp::AudioBlock<const float>& dry, int channel, int index) const noexcept
    {
        const auto latency = history.getNumSamples();
        return index < latency ? history.getSample (channel, index)
                               : dry.getSample (channel, index - latency);
    }

    void remember (const juce::dsp::AudioBlock<const float>& dry, int numChannels, int numSamples) noexcept
    {
        const auto latency = history.getNumSamples();
        const auto kept = juce::jmax (0, latency - numSamples);
        const auto taken = latency - kept;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* line = history.getWritePointer (channel);
            std::memmove (line, line + taken, (size_t) kept * sizeof (float));
            std::memcpy (line + kept, dry.getChannelPointer ((size_t) channel) + numSamples - taken, (size_t) taken * sizeof (float));
        }
    }

    juce::AudioBuffer<float> history;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> fade;
    bool freshStart = true;
};
