#include "engine/DryWetMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// Every expression keeps the order and the operand types of the JUCE code it matches; the file is
// built without contraction.

namespace delvox
{
namespace
{
// True for values whose difference with another such value is finite and for which adding a zero
// gives the value itself whatever the floating-point mode: nonzero, not denormal, below 2^126.
bool areAllPlainNumbers (const float* values, size_t count) noexcept
{
    std::uint32_t outside = 0;
    for (size_t i = 0; i < count; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, values + i, sizeof (bits));
        const auto exponent = (bits >> 23) & 0xffu;
        outside |= (exponent - 1u) >= 252u ? 1u : 0u;
    }
    return outside == 0;
}
} // namespace

void DelayLine::prepare (int numChannels, int maximumBlockSize, int delayInFrames)
{
    delay = std::max (0, delayInFrames);
    stride = (size_t) delay + (size_t) std::max (1, maximumBlockSize);
    line.assign (stride * (size_t) std::max (1, numChannels), 0.0f);
    lastOutputs.assign ((size_t) std::max (1, numChannels), 0.0f);

    // JUCE's Thiran line turns a whole delay d >= 1 into d - 1 frames and a fraction of 1.
    const float fraction = delay >= 1 ? 1.0f : 0.0f;
    alpha = (1 - fraction) / (1 + fraction);
    reset();
}

void DelayLine::reset() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    std::fill (lastOutputs.begin(), lastOutputs.end(), 0.0f);
}

void DelayLine::process (int channel, const float* input, float* output, int numFrames) noexcept
{
    auto* values = line.data() + stride * (size_t) channel;
    const auto frames = (size_t) numFrames;
    const auto kept = (size_t) delay;
    std::memcpy (values + kept, input, frames * sizeof (float));

    auto& last = lastOutputs[(size_t) channel];

    if (delay == 0)
    {
        std::memcpy (output, values, frames * sizeof (float));
    }
    else if (areAllPlainNumbers (values, kept + frames) && areAllPlainNumbers (&last, 1))
    {
        // value2 + alpha * (value1 - last) with alpha 0 is value2 for such numbers.
        std::memcpy (output, values, frames * sizeof (float));
        if (frames > 0)
            last = values[frames - 1];
    }
    else
    {
        // value1 is the frame delay - 1 back, value2 the frame delay back.
        for (size_t i = 0; i < frames; ++i)
        {
            const auto value1 = values[i + 1];
            const auto value2 = values[i];
            last = value2 + alpha * (value1 - last);
            output[i] = last;
        }
    }

    std::memmove (values, values + frames, kept * sizeof (float));
}

bool DelayLine::isAtRest() const noexcept
{
    const auto isPlusZero = [] (float value)
    {
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof (bits));
        return bits == 0;
    };

    for (size_t channel = 0; channel < lastOutputs.size(); ++channel)
    {
        const auto* values = line.data() + stride * channel;
        if (! std::all_of (values, values + delay, isPlusZero) || ! isPlusZero (lastOutputs[channel]))
            return false;
    }
    return true;
}

//==============================================================================
void DryWetMixer::prepare (double sampleRate, int numChannels, int maximumBlockSize, int wetLatencyInFrames)
{
    dryDelay.prepare (numChannels, maximumBlockSize, wetLatencyInFrames);
    stride = (size_t) std::max (1, maximumBlockSize);
    delayedDry.assign (stride * (size_t) std::max (1, numChannels), 0.0f);
    dryFactors.assign (stride, 0.0f);
    wetFactors.assign (stride, 0.0f);
    dryShare.setLength (sampleRate, rampSeconds);
    wetShare.setLength (sampleRate, rampSeconds);
    reset();
}

void DryWetMixer::reset() noexcept
{
    dryShare.jumpToTarget();
    wetShare.jumpToTarget();
    dryDelay.reset();
}

void DryWetMixer::setWetProportion (float wet) noexcept
{
    const auto mix = std::clamp (wet, 0.0f, 1.0f);
    dryShare.setTarget (1.0f - mix);
    wetShare.setTarget (mix);
}

void DryWetMixer::pushDry (const float* const* channels, int numChannels, int numFrames) noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        dryDelay.process (channel, channels[channel], delayedDry.data() + stride * (size_t) channel, numFrames);
}

void DryWetMixer::mixWet (float* const* channels, int numChannels, int numFrames) noexcept
{
    // wet * its share, plus dry * its share, each product rounded before the sum.
    if (! isGliding())
    {
        const auto dry = dryShare.getTarget(), wet = wetShare.getTarget();
        for (int channel = 0; channel < numChannels; ++channel)
        {
            auto* out = channels[channel];
            const auto* delayed = delayedDry.data() + stride * (size_t) channel;
            for (int i = 0; i < numFrames; ++i)
                out[i] = out[i] * wet + delayed[i] * dry;
        }
        return;
    }

    dryShare.fill (dryFactors.data(), numFrames);
    wetShare.fill (wetFactors.data(), numFrames);
    for (int channel = 0; channel < numChannels; ++channel)
    {
        auto* out = channels[channel];
        const auto* delayed = delayedDry.data() + stride * (size_t) channel;
        for (int i = 0; i < numFrames; ++i)
            out[i] = out[i] * wetFactors[(size_t) i] + delayed[i] * dryFactors[(size_t) i];
    }
}

} // namespace delvox
