/*
 * Gives tests a way to the processor's internals through static functions that each take the
 * processor and forward to one member, so no state is kept here. The chain accessors return
 * references to the live stages, which a test can change as well as read.
 */
#pragma once

#include "core/PluginProcessor.h"

// What the tests and benchmarks read or run inside the processor's engine; nothing else does.
struct ProcessorTestAccess
{
    using Processor = OrvanelDemoAudioProcessor;

    static auto& preGain (Processor& p) noexcept { return p.processorChain.get<Processor::preGainIndex>(); }
    static auto& saturator (Processor& p) noexcept { return p.processorChain.get<Processor::saturatorIndex>(); }
    static auto& postGain (Processor& p) noexcept { return p.processorChain.get<Processor::postGainIndex>(); }
    static auto& hiCut (Processor& p) noexcept { return p.processorChain.get<Processor::hiCutIndex>(); }
    static auto& lowCut (Processor& p) noexcept { return p.processorChain.get<Processor::lowCutIndex>(); }

    // A reference, not a copy: what it shows changes when the processor next writes the buffer.
    static const juce::AudioBuffer<float>& dryBuffer (const Processor& p) noexcept { return p.dryBuffer; }

    // What the last updateParameters derived.
    static float drive (const Processor& p) noexcept { return p.preGainDrive.load(); }
    static float postGainDb (const Processor& p) noexcept { return p.postGainDb.load(); }
    static bool linkActive (const Processor& p) noexcept { return p.linkActive.load(); }

    static bool isPathSilent (const Processor& p) noexcept { return p.isPathSilent(); }
    static void setSilenceSkip (Processor& p, bool shouldSkip) noexcept { p.setSilenceSkip (shouldSkip); }

    static void updateParameters (Processor& p) { p.updateParameters(); }
    // The block is passed by value, but it is a view: processing writes into the caller's samples.
    static void processWetAndDry (Processor& p, juce::dsp::AudioBlock<float> block) noexcept { p.processWetAndDry (block); }

    static constexpr double gainRampSeconds = Processor::gainRampSeconds;
    static constexpr float filterResonance = Processor::filterResonance;
};
