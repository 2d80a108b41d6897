#pragma once

#include "engine/LinearRamp.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace delvox
{

// Bypass that keeps the processor's latency: the bypassed output is the input delayed by exactly
// the latency. Switching crossfades linearly between the processed and the delayed input. The
// delay line only has to remember the last `latency` input samples, so while processing it costs
// a copy of those per block; the delayed signal itself is formed only while it is in the output.
class LatencyBypass
{
public:
    static constexpr double fadeSeconds = 0.005;

    void prepare (double sampleRate, int numChannels, int latencyInSamples)
    {
        channels = std::max (0, numChannels);
        latency = std::max (0, latencyInSamples);
        history.assign ((size_t) (channels * latency), 0.0f);
        fade.setLength (sampleRate, fadeSeconds);
        reset();
    }

    // Clears the delay line; the next block starts in its own mode without a fade.
    void reset() noexcept
    {
        std::fill (history.begin(), history.end(), 0.0f);
        fade.jumpTo (0.0f);
        freshStart = true;
    }

    // `output` holds the processed block, `dry` the input it came from. Bypassed output is the dry
    // input delayed; a change of `bypassed` fades over fadeSeconds.
    void process (float* const* output, const float* const* dry, int numChannels, int numSamples, bool bypassed) noexcept
    {
        const float target = bypassed ? 1.0f : 0.0f;
        if (freshStart)
            fade.jumpTo (target);
        else
            fade.setTarget (target);
        freshStart = false;

        numChannels = std::min (numChannels, channels);

        if (fade.isGliding())
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const float dryShare = fade.next();
                for (int channel = 0; channel < numChannels; ++channel)
                {
                    auto* out = output[channel];
                    out[i] = out[i] * (1.0f - dryShare) + delayed (dry, channel, i) * dryShare;
                }
            }
        }
        else if (bypassed)
        {
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numSamples; ++i)
                    output[channel][i] = delayed (dry, channel, i);
        }

        remember (dry, numChannels, numSamples);
    }

private:
    float delayed (const float* const* dry, int channel, int index) const noexcept
    {
        return index < latency ? history[(size_t) (channel * latency + index)]
                               : dry[channel][index - latency];
    }

    void remember (const float* const* dry, int numChannels, int numSamples) noexcept
    {
        const auto kept = std::max (0, latency - numSamples);
        const auto taken = latency - kept;

        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* line = history.data() + channel * latency;
            std::memmove (line, line + taken, (size_t) kept * sizeof (float));
            std::memcpy (line + kept, dry[channel] + numSamples - taken, (size_t) taken * sizeof (float));
        }
    }

    std::vector<float> history; // per channel, the last `latency` dry samples
    LinearRamp fade;
    int channels = 0, latency = 0;
    bool freshStart = true;
};

} // namespace delvox
