#include "engine/Engine.h"

#include "engine/InputGuard.h"
#include "engine/NoDenormals.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace delvox
{
namespace
{
// True when every sample is +0 (-0 and denormals can leave traces of their sign or size behind).
bool isExactSilence (const float* const* channels, int numChannels, int numFrames) noexcept
{
    std::uint32_t bits = 0;
    for (int channel = 0; channel < numChannels; ++channel)
        for (int i = 0; i < numFrames; ++i)
        {
            std::uint32_t sample;
            std::memcpy (&sample, channels[channel] + i, sizeof (sample));
            bits |= sample;
        }
    return bits == 0;
}
} // namespace

bool Engine::prepare (double sampleRate, int maximumBlockSize, int channelCount)
{
    preparedBlockSize = 0;
    const auto saturatorReady = saturator.prepare (channelCount);
    // Reported even when the engine cannot run, as the host may ask before it sends audio.
    latencyFrames = static_cast<int> (saturator.getLatencyInSamples());
    if (! saturatorReady || ! (sampleRate > 0.0) || maximumBlockSize <= 0)
        return false;

    numChannels = channelCount;
    const auto frames = (size_t) maximumBlockSize;
    dry.assign (frames * (size_t) numChannels, 0.0f);
    gainFactors.assign (frames, 0.0f);
    scratch.assign (frames, 0.0f);

    inputGain.setLength (sampleRate, gainRampSeconds);
    outputGain.setLength (sampleRate, gainRampSeconds);

    cutoffLimitHz = std::min (20000.0f, static_cast<float> (sampleRate * 0.49));
    cutFilters.prepare (sampleRate, filterResonance);

    mixer.prepare (sampleRate, numChannels, maximumBlockSize, latencyFrames);
    bypass.prepare (sampleRate, numChannels, latencyFrames);

    const auto settingsBefore = current;
    current = {};
    set (settingsBefore);
    preparedBlockSize = maximumBlockSize;
    reset();
    return true;
}

void Engine::reset() noexcept
{
    inputGain.jumpToTarget();
    outputGain.jumpToTarget();
    saturator.reset();
    cutFilters.reset();
    mixer.reset();
    bypass.reset();
    zeroInputFrames = 0;
}

void Engine::set (const EngineSettings& newSettings) noexcept
{
    current = newSettings;
    inputGain.setTargetDecibels (current.inputDb);
    outputGain.setTargetDecibels (current.outputDb);
    applyFilterSettings();
    mixer.setWetProportion (current.wet);
}

void Engine::applyFilterSettings() noexcept
{
    cutFilters.setCutoffs (std::min (current.hiCutHz, cutoffLimitHz), std::min (current.lowCutHz, cutoffLimitHz));
}

bool Engine::isGliding() const noexcept
{
    return mixer.isGliding() || inputGain.isGliding() || outputGain.isGliding();
}

bool Engine::isAtRest() const noexcept
{
    return zeroInputFrames > mixer.getDelayFrames() && ! isGliding()
        && saturator.isSilent() && cutFilters.isAtRest();
}

void Engine::process (float* const* channels, int numFrames, bool bypassed) noexcept
{
    if (! isPrepared())
    {
        for (int channel = 0; channel < numChannels; ++channel)
            std::fill (channels[channel], channels[channel] + std::max (0, numFrames), 0.0f);
        return;
    }

    ScopedNoDenormals noDenormals;

    // A block longer than prepared runs in pieces that fit the prepared buffers; every stage keeps
    // its state sample by sample, so the pieces sound like one block.
    for (int start = 0; start < numFrames; start += preparedBlockSize)
    {
        const auto length = std::min (preparedBlockSize, numFrames - start);
        float* piece[2] {};
        const float* dryPiece[2] {};

        for (int channel = 0; channel < numChannels; ++channel)
        {
            piece[channel] = channels[channel] + start;
            guardInput (piece[channel], length);
            auto* dryChannel = dry.data() + (size_t) channel * (size_t) preparedBlockSize;
            std::memcpy (dryChannel, piece[channel], (size_t) length * sizeof (float));
            dryPiece[channel] = dryChannel;
        }

        const auto silent = isExactSilence (piece, numChannels, length);

        // At rest, the path turns these zeros into zeros and stays as it is.
        if (! (silent && silenceSkip && isAtRest()))
            processPath (piece, length);

        bypass.process (piece, dryPiece, numChannels, length, bypassed);
        zeroInputFrames = silent ? std::min (zeroInputFrames + length, mixer.getDelayFrames() + 1) : 0;
    }
}

void Engine::processPath (float* const* channels, int numFrames) noexcept
{
    numFrames = std::min (numFrames, preparedBlockSize);
    mixer.pushDry (channels, numChannels, numFrames);
    inputGain.apply (channels, numChannels, numFrames, scratch.data());

    // The saturator runs the output gain and both filters on each frame in its own pass.
    outputGain.fill (gainFactors.data(), numFrames);
    OutputStage output { gainFactors.data(), &cutFilters.lanes() };
    saturator.process (channels, (size_t) numFrames, &output);

    mixer.mixWet (channels, numChannels, numFrames);
}

} // namespace delvox
