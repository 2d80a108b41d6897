#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/PluginProcessor.h"

class OrvanelDemoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvanelDemoAudioProcessorEditor (OrvanelDemoAudioProcessor& p);
    ~OrvanelDemoAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    OrvanelDemoAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvanelDemoAudioProcessorEditor)
};
