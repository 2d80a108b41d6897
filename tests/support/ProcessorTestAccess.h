#pragma once

#include "core/PluginProcessor.h"

// What the tests and benchmarks read inside the processor: its engine and what it last applied.
struct ProcessorTestAccess
{
    using Processor = OrvanelDemoAudioProcessor;

    static delvox::Engine& engine (Processor& p) noexcept { return p.engine; }
    static const delvox::Engine& engine (const Processor& p) noexcept { return p.engine; }

    // The parameter values the last block (or prepareToPlay) applied.
    static const ParameterSnapshot& applied (const Processor& p) noexcept { return p.appliedParameters; }
};
