/*
 * Turns the live values of a plugin's parameter state into a plain struct that can be copied and
 * compared. The constructor binds one atomic per parameter ID, and each load() then reads those
 * atomics, replaces unusable numbers and returns a fresh snapshot. The references point into the
 * state object, so it has to outlive them.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/LinkLaw.h"
#include "core/ParameterIds.h"

#include <cmath>

// The parameters' values at one moment, each in its own units.
struct ParameterSnapshot
{
    float drive = 0.0f;
    float postGainDb = 0.0f;
    float hiCutHz = 0.0f;
    float lowCutHz = 0.0f;
    float mixPercent = 0.0f;
    bool link = false;

    // Exact comparison without tolerance; a NaN in either snapshot makes them unequal, even to
    // itself.
    bool operator== (const ParameterSnapshot& other) const noexcept
    {
        return drive == other.drive && postGainDb == other.postGainDb && hiCutHz == other.hiCutHz
            && lowCutHz == other.lowCutHz && mixPercent == other.mixPercent && link == other.link;
    }

    bool operator!= (const ParameterSnapshot& other) const noexcept { return ! operator== (other); }
};

// The parameters' raw values, looked up once; reading them neither locks nor allocates.
class ParameterReferences
{
public:
    explicit ParameterReferences (juce::AudioProcessorValueTreeState& state)
        : drive (raw (state, ParameterIds::preGain)),
          postGainDb (raw (state, ParameterIds::postGain)),
          hiCutHz (raw (state, ParameterIds::hiCut)),
          lowCutHz (raw (state, ParameterIds::lowCut)),
          mixPercent (raw (state, ParameterIds::mix)),
          link (raw (state, ParameterIds::link))
    {
    }

    // A value that is not a finite number (a host can set one) reads as the parameter's default.
    ParameterSnapshot load (std::memory_order order = std::memory_order_seq_cst) const noexcept
    {
        // Values are matched by position, so their order must follow the snapshot's members. The
        // link skips finite() because isLinkOn decides for every float: 0.49 is off, 0.5 and NaN
        // are on.
        return { finite (drive.load (order), ParameterIds::preGain), finite (postGainDb.load (order), ParameterIds::postGain),
                 finite (hiCutHz.load (order), ParameterIds::hiCut), finite (lowCutHz.load (order), ParameterIds::lowCut),
                 finite (mixPercent.load (order), ParameterIds::mix), isLinkOn (link.load (order)) };
    }

private:
    static float finite (float value, const char* id) noexcept
    {
        // An infinite hi-cut becomes 20000 Hz, for example. The lookup is dereferenced unchecked,
        // so id must be in parameterDefinitions.
        return std::isfinite (value) ? value : findParameterDefinition (id)->defaultValue;
    }

    static const std::atomic<float>& raw (juce::AudioProcessorValueTreeState& state, const char* id)
    {
        // The state must already hold a parameter with this ID, since JUCE returns a null pointer
        // for an unknown one.
        return *state.getRawParameterValue (id);
    }

    const std::atomic<float>& drive;
    const std::atomic<float>& postGainDb;
    const std::atomic<float>& hiCutHz;
    const std::atomic<float>& lowCutHz;
    const std::atomic<float>& mixPercent;
    const std::atomic<float>& link;
};
