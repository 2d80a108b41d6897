#pragma once

#include <juce_dsp/juce_dsp.h>

#include "engine/Engine.h"
#include "engine/FastTanh.h"
#include "engine/InputGuard.h"

// The engine's signal path built from JUCE's classes, stage after stage: the reference the engine
// must equal bit for bit. Input gain, JUCE's 16x oversampler around delvox::fastTanh, output gain,
// the two cut filters and the mixer with the dry input delayed by the latency; the input guarded
// first as the engine does. Not bypassed.
class JuceChain
{
public:
    JuceChain (int channels) : numChannels (channels) {}

    void prepare (double sampleRate, int maximumBlockSize, const delvox::EngineSettings& settings)
    {
        const juce::dsp::ProcessSpec processSpec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) numChannels };
        for (auto* gain : { &inputGain, &outputGain })
        {
            gain->prepare (processSpec);
            gain->setRampDurationSeconds (delvox::Engine::gainRampSeconds);
        }
        maximumCutoffHz = juce::jmin (20000.0f, static_cast<float> (sampleRate * 0.49));
        for (auto* filter : { &hiCut, &lowCut })
        {
            filter->prepare (processSpec);
            filter->setResonance (delvox::Engine::filterResonance);
        }
        hiCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
        lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
        oversampler.initProcessing ((size_t) maximumBlockSize);
        oversampler.reset();
        mixer.prepare (processSpec);
        mixer.setWetLatency (oversampler.getLatencyInSamples());

        set (settings);
        inputGain.reset();
        outputGain.reset();
        mixer.reset();
    }

    void set (const delvox::EngineSettings& settings)
    {
        inputGain.setGainDecibels (settings.inputDb);
        outputGain.setGainDecibels (settings.outputDb);
        hiCut.setCutoffFrequency (juce::jmin (settings.hiCutHz, maximumCutoffHz));
        lowCut.setCutoffFrequency (juce::jmin (settings.lowCutHz, maximumCutoffHz));
        mixer.setWetMixProportion (settings.wet);
    }

    float latency() const { return oversampler.getLatencyInSamples(); }

    // A block of at most the prepared size, in place.
    void process (juce::dsp::AudioBlock<float> block)
    {
        juce::ScopedNoDenormals noDenormals;
        for (size_t channel = 0; channel < block.getNumChannels(); ++channel)
            delvox::guardInput (block.getChannelPointer (channel), (int) block.getNumSamples());

        mixer.pushDrySamples (block);
        const juce::dsp::ProcessContextReplacing<float> context (block);
        inputGain.process (context);

        auto up = oversampler.processSamplesUp (block);
        for (size_t channel = 0; channel < up.getNumChannels(); ++channel)
            delvox::fastTanhInPlace (up.getChannelPointer (channel), (int) up.getNumSamples());
        oversampler.processSamplesDown (block);

        outputGain.process (context);
        hiCut.process (context);
        lowCut.process (context);
        mixer.mixWetSamples (block);
    }

private:
    int numChannels;
    juce::dsp::Gain<float> inputGain, outputGain;
    juce::dsp::Oversampling<float> oversampler { (size_t) numChannels, 4, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true };
    juce::dsp::StateVariableTPTFilter<float> hiCut, lowCut;
    juce::dsp::DryWetMixer<float> mixer { 32 };
    float maximumCutoffHz = 20000.0f;
};
