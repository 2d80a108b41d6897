#include "harness/Host.h"

namespace delvox::harness
{
bool prepare (OrvanelDemoAudioProcessor& processor, double sampleRate, int blockSize, int numChannels, bool nonRealtime)
{
    const auto set = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (set);
    layout.outputBuses.add (set);

    if (set.size() != numChannels || ! processor.setBusesLayout (layout))
        return false;

    processor.setNonRealtime (nonRealtime);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    return true;
}

std::unique_ptr<OrvanelDemoAudioProcessor> makePrepared (double sampleRate, int blockSize, int numChannels)
{
    auto processor = std::make_unique<OrvanelDemoAudioProcessor>();
    prepare (*processor, sampleRate, blockSize, numChannels);
    return processor;
}

void setParameter (OrvanelDemoAudioProcessor& processor, const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

void setParameters (OrvanelDemoAudioProcessor& processor, const ParameterSnapshot& values)
{
    for (const auto& parameter : parameterDefinitions)
        setParameter (processor, parameter.id, values.get (parameter));
}

float getParameter (OrvanelDemoAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

void process (OrvanelDemoAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processor.processBlock (block, midi);
    }
}
} // namespace delvox::harness
