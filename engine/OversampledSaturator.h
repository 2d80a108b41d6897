#pragma once

#include "engine/Oversampler.h"

#include <cstddef>

namespace delvox
{

// tanh waveshaper run at 16x the host rate (four 2x half-band polyphase IIR stages) on one or two
// channels; adds 6 samples of latency at the host rate. Its samples are those of JUCE's 16x
// oversampler around delvox::fastTanh.
class OversampledSaturator
{
public:
    // For one or two channels, in blocks of any length; resets. False, with the saturator
    // unprepared, for any other channel count.
    // The latency is known after any prepare whose design succeeded.
    bool prepare (int numChannels)
    {
        channels = 0;
        if (! oversampler.prepare() || (numChannels != 1 && numChannels != 2))
            return false;

        channels = numChannels;
        return true;
    }

    bool isPrepared() const noexcept { return channels != 0; }
    int getNumChannels() const noexcept { return channels; }

    // In place, the prepared number of channels; with an output stage, each frame comes out after it.
    void process (float* const* data, size_t numFrames, OutputStage* output = nullptr) noexcept
    {
        if (channels == 2)
            oversampler.process (data[0], data[1], numFrames, output);
        else if (channels == 1)
            oversampler.processMono (data[0], numFrames, output);
    }

    void reset() noexcept
    {
        if (oversampler.isPrepared())
            oversampler.reset();
    }

    float getLatencyInSamples() const noexcept { return oversampler.getLatencyInSamples(); }

    // True when every filter and delay state is exactly zero, so that silence in gives exact zeros
    // out and changes nothing.
    bool isSilent() const noexcept { return isPrepared() && oversampler.isSilent(); }

    void setVectors (Oversampler::Vectors newChoice) noexcept { oversampler.setVectors (newChoice); }
    Oversampler::Vectors runningVectors() const noexcept { return oversampler.runningVectors(); }

private:
    Oversampler oversampler;
    int channels = 0;
};

} // namespace delvox
