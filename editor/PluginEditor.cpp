#include "editor/PluginEditor.h"

OrvanelDemoAudioProcessorEditor::OrvanelDemoAudioProcessorEditor (OrvanelDemoAudioProcessor& p)
    : AudioProcessorEditor (p), audioProcessor (p)
{
    audioProcessor.editorOpen = true;
    setSize (286, 516);
}

OrvanelDemoAudioProcessorEditor::~OrvanelDemoAudioProcessorEditor()
{
    audioProcessor.editorOpen = false;
}

void OrvanelDemoAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void OrvanelDemoAudioProcessorEditor::resized() {}
