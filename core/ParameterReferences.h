#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParameterIds.h"

#include <cmath>

// The parameters' raw values, looked up once; reading them neither locks nor allocates.
class ParameterReferences
{
public:
    explicit ParameterReferences (juce::AudioProcessorValueTreeState& state)
    {
        for (size_t i = 0; i < std::size (raw); ++i)
            raw[i] = state.getRawParameterValue (parameterDefinitions[i].id);
    }

    // A value that is not a finite number (a host can set one) reads as the parameter's default.
    ParameterSnapshot load (std::memory_order order = std::memory_order_seq_cst) const noexcept
    {
        ParameterSnapshot values;
        for (size_t i = 0; i < std::size (raw); ++i)
        {
            const auto& parameter = parameterDefinitions[i];
            const auto value = raw[i]->load (order);
            values.set (parameter, parameter.kind == ParameterDefinition::Kind::continuous && ! std::isfinite (value)
                                       ? parameter.defaultValue
                                       : value);
        }
        return values;
    }

private:
    const std::atomic<float>* raw[ParameterIds::count] {};
};
