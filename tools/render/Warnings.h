#pragma once

#include "tools/render/CommandLine.h"
#include "tools/render/Renderer.h"

namespace delvox::render
{
// What the user should know about a render that still succeeds, one line each, with its reason
// and the way out. Warnings go to stderr, never into the audio.

// About the settings, once per run: a POST-GAIN given while link is on, which the link then
// overrides, and a high cut at or below the low cut. The processor holds the settings to use.
juce::StringArray settingsWarnings (OrvanelDemoAudioProcessor& processor, const Options& options);

// About one file: an input cut short, samples clipped by an integer output.
juce::StringArray fileWarnings (const RenderResult& result, const juce::File& input, const juce::File& output);

void printWarnings (const juce::StringArray& warnings);
} // namespace delvox::render
