#pragma once

#include "engine/LinearRamp.h"

#include <cstddef>
#include <vector>

namespace delvox
{

// A whole number of frames of delay per channel, with the samples of juce::dsp::DelayLine<float,
// Thiran> set to that delay: its allpass then has a coefficient of zero, which leaves each sample
// as it is except for the sign of a zero and the flushing of a denormal, so blocks without zeros
// or denormals are copied and only the others run the allpass sample by sample.
class DelayLine
{
public:
    // Sizes the line for numChannels and blocks of up to maximumBlockSize frames (allocates); clears.
    void prepare (int numChannels, int maximumBlockSize, int delayInFrames);
    void reset() noexcept;

    // Writes numFrames delayed frames of input's channel to output (they may not overlap).
    void process (int channel, const float* input, float* output, int numFrames) noexcept;

    int getDelay() const noexcept { return delay; }

    // True when every sample the line holds is +0.
    bool isAtRest() const noexcept;

private:
    int delay = 0;
    size_t stride = 0;              // values per channel in `line`
    std::vector<float> line;        // per channel: the last `delay` inputs, then room for a block
    std::vector<float> lastOutputs; // the allpass's previous output, per channel
    float alpha = 0.0f;
};

// The dry and wet signals mixed in proportion ("linear": dry 1 - wet), the dry delayed by the wet
// path's latency; the two proportions glide over 0.05 s. Gives the samples of juce::dsp::DryWetMixer
// <float> with the linear rule for the same calls.
class DryWetMixer
{
public:
    static constexpr double rampSeconds = 0.05;

    void prepare (double sampleRate, int numChannels, int maximumBlockSize, int wetLatencyInFrames);
    // Clears the delay; the proportions jump to their targets.
    void reset() noexcept;

    // The wet share, 0 to 1.
    void setWetProportion (float wet) noexcept;

    // The dry input of the next block, before the wet path changes it.
    void pushDry (const float* const* channels, int numChannels, int numFrames) noexcept;
    // Mixes the wet block with the dry one pushed before it.
    void mixWet (float* const* channels, int numChannels, int numFrames) noexcept;

    bool isGliding() const noexcept { return dryShare.isGliding() || wetShare.isGliding(); }
    bool isDelayAtRest() const noexcept { return dryDelay.isAtRest(); }
    int getDelayFrames() const noexcept { return dryDelay.getDelay(); }

private:
    DelayLine dryDelay;
    LinearRamp dryShare, wetShare;
    std::vector<float> delayedDry, dryFactors, wetFactors;
    size_t stride = 0;
};

} // namespace delvox
