#include "core/PluginProcessor.h"

float OrvanelDemoAudioProcessor::linkedPostGainDb (float drive) noexcept
{
    const float proportion = drive / 11.0f;
    return static_cast<float> (std::pow (static_cast<double> (proportion), 0.6) * -20.0);
}

void OrvanelDemoAudioProcessor::updateParameters()
{
    const auto values = parameterValues.load();

    const float drive = values.drive;
    preGainDrive = drive;
    processorChain.get<preGainIndex>().setGainDecibels (drive / 11.0f * 40.0f);

    postGainDb = values.postGainDb;

    const bool withEditor = editorOpen.load();
    if (! withEditor)
    {
        linkActive = values.link;

        if (linkActive)
            postGainDb = linkedPostGainDb (drive);
    }

    processorChain.get<postGainIndex>().setGainDecibels (postGainDb);
    processorChain.get<hiCutIndex>().setCutoffFrequency (juce::jmin (values.hiCutHz, maximumCutoffHz));
    processorChain.get<lowCutIndex>().setCutoffFrequency (juce::jmin (values.lowCutHz, maximumCutoffHz));
    dryWetMixer.setWetMixProportion (values.mixPercent / 100.0f);

    appliedParameters = values;
    appliedWithEditorOpen = withEditor;
}

bool OrvanelDemoAudioProcessor::parametersMovedSinceUpdate() const noexcept
{
    return parameterValues.load (std::memory_order_relaxed) != appliedParameters
        || editorOpen.load (std::memory_order_relaxed) != appliedWithEditorOpen;
}

void OrvanelDemoAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const auto ins = getTotalNumInputChannels();
    const auto outs = getTotalNumOutputChannels();
    const auto numSamples = buffer.getNumSamples();

    for (auto channel = ins; channel < outs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (needsUpdate.exchange (false) || parametersMovedSinceUpdate())
        updateParameters();

    const auto numChannels = juce::jmax (ins, outs);
    auto block = juce::dsp::AudioBlock<float> (buffer.getArrayOfWritePointers(), (size_t) numChannels,
                                               0, (size_t) numSamples);

    // The copy is overwritten in full, so nothing is kept; the prepared allocation is reused.
    dryBuffer.setSize (numChannels, numSamples, false, false, true);
    auto dryBlock = juce::dsp::AudioBlock<float> (dryBuffer);
    dryBlock.copyFrom (block);
    dryWetMixer.pushDrySamples (dryBlock);

    processorChain.process (juce::dsp::ProcessContextReplacing<float> (block));

    dryWetMixer.mixWetSamples (block);
}

void OrvanelDemoAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto numChannels = getTotalNumInputChannels();
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) samplesPerBlock, (juce::uint32) numChannels };

    dryBuffer.setSize (numChannels, samplesPerBlock);
    processorChain.reset();
    updateParameters();

    processorChain.prepare (spec);
    maximumCutoffHz = juce::jmin (20000.0f, static_cast<float> (sampleRate * 0.49));

    processorChain.get<preGainIndex>().setRampDurationSeconds (gainRampSeconds);
    processorChain.get<postGainIndex>().setRampDurationSeconds (gainRampSeconds);

    auto& hiCut = processorChain.get<hiCutIndex>();
    hiCut.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    hiCut.setResonance (filterResonance);
    auto& lowCut = processorChain.get<lowCutIndex>();
    lowCut.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowCut.setResonance (filterResonance);

    dryWetMixer.prepare (spec);
    updateParameters();

    const auto latency = processorChain.get<saturatorIndex>().getLatencyInSamples();
    dryWetMixer.setWetLatency (latency);
    setLatencySamples (static_cast<int> (latency));
}

void OrvanelDemoAudioProcessor::releaseResources() {}

void OrvanelDemoAudioProcessor::reset()
{
    processorChain.reset();
    dryWetMixer.reset();
}
