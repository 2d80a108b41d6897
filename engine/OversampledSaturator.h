#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

#include "engine/FastTanh.h"
#include "engine/StereoOversampler.h"

// tanh waveshaper run at 16x the host rate (four 2x half-band polyphase IIR stages); adds 6
// samples of latency at the host rate. Mono and stereo run on delvox::StereoOversampler, which
// gives the same samples as JUCE's oversampler in a fraction of its time.
class OversampledSaturator
{
public:
    // The oversampler mono and stereo run on; JUCE's is kept to compare against. Applies from the
    // next prepare.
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
        if (runOwn (context, nullptr))
            return;

        auto& oversampler = oversamplers[(size_t) activeOversampler];
        auto upsampled = oversampler.processSamplesUp (context.getInputBlock());

        const auto numSamples = static_cast<int> (upsampled.getNumSamples());
        for (size_t channel = 0; channel < upsampled.getNumChannels(); ++channel)
            delvox::fastTanhInPlace (upsampled.getChannelPointer (channel), numSamples);

        oversampler.processSamplesDown (context.getOutputBlock());
    }

    // True when blocks of this many channels run on the own oversampler.
    bool runsOwnOversampler (size_t numChannels) const noexcept
    {
        return runsOwnOversampler() && numChannels == (size_t) activeOversampler + 1;
    }

    // As process, followed on each output frame by the output stage, in the same pass; for blocks
    // that run on the own oversampler.
    void process (const juce::dsp::ProcessContextReplacing<float>& context, delvox::OutputStage& output) noexcept
    {
        [[maybe_unused]] const auto done = runOwn (context, &output);
        jassert (done);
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
        return runsOwnOversampler() ? stereoOversampler.getLatencyInSamples()
                                    : oversamplers[(size_t) activeOversampler].getLatencyInSamples();
    }

    int getActiveOversampler() const noexcept { return activeOversampler; }

    // True when blocks run on delvox::StereoOversampler rather than on oversamplers[activeOversampler].
    bool runsOwnOversampler() const noexcept { return useStereoOversampler; }

    // With the own oversampler: true when every filter and delay state is exactly zero, so that
    // silence in gives exact zeros out and changes nothing.
    bool isSilent() const noexcept { return runsOwnOversampler() && stereoOversampler.isSilent(); }

    void setVectors (delvox::StereoOversampler::Vectors newChoice) noexcept { stereoOversampler.setVectors (newChoice); }

private:
    static constexpr size_t factorAsPowerOfTwo = 4;

    bool runOwn (const juce::dsp::ProcessContextReplacing<float>& context, delvox::OutputStage* output) noexcept
    {
        auto& block = context.getOutputBlock();
        const auto numChannels = block.getNumChannels();

        if (! runsOwnOversampler (numChannels))
            return false;

        if (context.usesSeparateInputAndOutputBlocks())
            block.copyFrom (context.getInputBlock());

        const auto numSamples = block.getNumSamples();
        constexpr auto tanh = delvox::StereoOversampler::Shaper::tanh;

        if (numChannels == 2)
            stereoOversampler.process (block.getChannelPointer (0), block.getChannelPointer (1), numSamples, tanh, output);
        else
            stereoOversampler.processMono (block.getChannelPointer (0), numSamples, tanh, output);

        return true;
    }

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
