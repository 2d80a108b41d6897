#pragma once

#include "engine/CutFilters.h"
#include "engine/DryWetMixer.h"
#include "engine/LatencyBypass.h"
#include "engine/LinearRamp.h"
#include "engine/OversampledSaturator.h"

#include <vector>

namespace delvox
{

// What the engine is set to, in plain numbers.
struct EngineSettings
{
    float inputDb = 0.0f;     // the drive's gain before the saturator
    float outputDb = 0.0f;    // the gain after it
    float hiCutHz = 20000.0f; // the low-pass after the output gain (held below 0.49 of the rate)
    float lowCutHz = 20.0f;   // the high-pass after that
    float wet = 1.0f;         // the processed share of the mix, 0 to 1

    bool operator== (const EngineSettings& other) const noexcept
    {
        return inputDb == other.inputDb && outputDb == other.outputDb && hiCutHz == other.hiCutHz
            && lowCutHz == other.lowCutHz && wet == other.wet;
    }
    bool operator!= (const EngineSettings& other) const noexcept { return ! (*this == other); }
};

// The signal path of one or two channels: input gain, the 16x oversampled tanh, output gain, the
// high-cut and low-cut filters, mixed with the dry input delayed by the saturator's latency (6
// frames); a bypass that keeps the latency; non-finite or huge input made harmless first; blocks of
// exact silence skipped while the path is at rest. The gains glide over 0.1 s and the mix over
// 0.05 s; cutoffs change at once. Nothing allocates, locks or waits outside prepare.
class Engine
{
public:
    static constexpr double gainRampSeconds = 0.1;
    static constexpr float filterResonance = 1.5f;

    // For blocks of up to maximumBlockSize frames of numChannels (1 or 2) channels (allocates).
    // Starts from silence with the settings last set, reached at once. False, with the engine
    // unprepared (it then outputs silence), for any other channel count or a rate of 0 or below.
    bool prepare (double sampleRate, int maximumBlockSize, int numChannels);
    bool isPrepared() const noexcept { return preparedBlockSize > 0; }
    int getNumChannels() const noexcept { return numChannels; }

    // Clears everything the path remembers; the gains and the mix jump to their targets.
    void reset() noexcept;

    // New targets; the gains and the mix glide to them from where they are.
    void set (const EngineSettings& newSettings) noexcept;
    const EngineSettings& settings() const noexcept { return current; }

    // The cutoffs are held below this at the prepared rate.
    float maximumCutoffHz() const noexcept { return cutoffLimitHz; }

    // In place, any number of frames, the prepared number of channels; denormals are flushed while
    // it runs. Bypassed, the output is the input delayed by the latency (a change crossfades).
    void process (float* const* channels, int numFrames, bool bypassed) noexcept;

    // The signal path alone for at most the prepared number of frames: no input guard, no silence
    // skip, no bypass, and denormals as the caller has them.
    void processPath (float* const* channels, int numFrames) noexcept;

    // Frames by which the output follows the input: the saturator's latency (also after a prepare
    // that failed for the channel count, the rate or the block size).
    int latency() const noexcept { return latencyFrames; }

    // True while a gain or the mix glides to its target.
    bool isGliding() const noexcept;

    // True when everything the path remembers is exactly zero and nothing glides: the next block of
    // exact silence is skipped.
    bool isAtRest() const noexcept;

    // On by default; off runs every block (the same samples, at full cost).
    void setSilenceSkip (bool shouldSkip) noexcept { silenceSkip = shouldSkip; }

    // The vector code the saturator runs (all give the same bits).
    void setVectors (Oversampler::Vectors choice) noexcept { saturator.setVectors (choice); }

private:
    void applyFilterSettings() noexcept;

    GainRamp inputGain, outputGain;
    OversampledSaturator saturator;
    CutFilterPair cutFilters;
    DryWetMixer mixer;
    LatencyBypass bypass;

    EngineSettings current;
    std::vector<float> dry;         // the guarded input of a block, for the bypass
    std::vector<float> gainFactors; // the output gain's factor for each frame
    std::vector<float> scratch;     // the input gain's factors while it glides
    int preparedBlockSize = 0, numChannels = 0, latencyFrames = 0;
    float cutoffLimitHz = 20000.0f;

    // Input frames of exact zeros in a row (the mixer's dry delay holds the last of them).
    int zeroInputFrames = 0;
    bool silenceSkip = true;
};

} // namespace delvox
