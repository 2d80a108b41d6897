#pragma once

#include <cmath>

namespace delvox
{

// A value that glides in a straight line to its target over a fixed number of frames; one
// addition per frame, in float, so that every frame's value is juce::SmoothedValue<float>'s for the
// same calls.
class LinearRamp
{
public:
    // The glide's length: floor (seconds * sampleRate) frames, none for 0. Jumps to the target.
    void setLength (double sampleRate, double seconds) noexcept
    {
        framesToTarget = static_cast<int> (std::floor (seconds * sampleRate));
        jumpToTarget();
    }

    void setTarget (float newTarget) noexcept
    {
        if (newTarget == target)
            return;

        if (framesToTarget <= 0)
        {
            jumpTo (newTarget);
            return;
        }

        target = newTarget;
        framesLeft = framesToTarget;
        step = (target - current) / static_cast<float> (framesLeft);
    }

    void jumpTo (float value) noexcept
    {
        current = target = value;
        framesLeft = 0;
    }

    void jumpToTarget() noexcept { jumpTo (target); }

    bool isGliding() const noexcept { return framesLeft > 0; }
    float getTarget() const noexcept { return target; }

    // The value for the next frame.
    float next() noexcept
    {
        if (! isGliding())
            return target;

        --framesLeft;
        current = isGliding() ? current + step : target;
        return current;
    }

    // The values for the next numFrames frames.
    void fill (float* values, int numFrames) noexcept
    {
        int i = 0;
        for (; i < numFrames && isGliding(); ++i)
            values[i] = next();
        for (; i < numFrames; ++i)
            values[i] = target;
    }

private:
    float current = 0.0f, target = 0.0f, step = 0.0f;
    int framesLeft = 0, framesToTarget = 0;
};

// A gain in decibels, reached over a glide: the factor for each frame is juce::dsp::Gain<float>'s
// for the same settings.
class GainRamp
{
public:
    void setLength (double sampleRate, double seconds) noexcept { ramp.setLength (sampleRate, seconds); }

    // As juce::Decibels::decibelsToGain: 10^(dB / 20) in float, nothing at -100 dB and below.
    void setTargetDecibels (float decibels) noexcept
    {
        ramp.setTarget (decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f);
    }

    void jumpToTarget() noexcept { ramp.jumpToTarget(); }
    bool isGliding() const noexcept { return ramp.isGliding(); }
    float getTargetFactor() const noexcept { return ramp.getTarget(); }

    // The factors for the next numFrames frames.
    void fill (float* factors, int numFrames) noexcept { ramp.fill (factors, numFrames); }

    // Multiplies numFrames frames of each channel by the factors of those frames; factors has room
    // for numFrames values.
    void apply (float* const* channels, int numChannels, int numFrames, float* factors) noexcept
    {
        if (! ramp.isGliding())
        {
            const auto factor = ramp.getTarget();
            for (int channel = 0; channel < numChannels; ++channel)
                for (int i = 0; i < numFrames; ++i)
                    channels[channel][i] *= factor;
            return;
        }

        fill (factors, numFrames);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numFrames; ++i)
                channels[channel][i] *= factors[i];
    }

private:
    LinearRamp ramp;
};

} // namespace delvox
