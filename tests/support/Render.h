#pragma once

#include "core/PluginProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace delvox::test
{
using Signal = std::vector<float>;

// A processor as a host sets it up: bus layout, rate and block size, then prepareToPlay.
std::unique_ptr<OrvanelDemoAudioProcessor> makePrepared (double sampleRate, int blockSize, int numChannels = 2);

void prepare (OrvanelDemoAudioProcessor& processor, double sampleRate, int blockSize, int numChannels);

// Sets a parameter the way a host does: through the parameter object, in its own units.
void setParameter (OrvanelDemoAudioProcessor& processor, const char* id, float value);
float getParameter (OrvanelDemoAudioProcessor& processor, const char* id);

// Runs the input through the processor in blocks of blockSize (the last one shorter), the same
// signal on every channel. Returns channel 0 unless asked for another.
Signal render (OrvanelDemoAudioProcessor& processor, const Signal& input, int blockSize, int numChannels = 2);
juce::AudioBuffer<float> renderChannels (OrvanelDemoAudioProcessor& processor,
                                         const juce::AudioBuffer<float>& input, int blockSize);

Signal sine (double frequency, float amplitude, double sampleRate, int numSamples);
Signal constant (float value, int numSamples);
Signal impulse (int numSamples, int position = 0);
Signal noise (float amplitude, int numSamples, int seed = 1);

// Amplitude of the component at `frequency` over [start, end), by correlation with sine and cosine.
double toneAmplitude (const Signal& signal, double frequency, double sampleRate, int start, int end);
float peak (const Signal& signal, int start = 0);
double toDb (double gain);
} // namespace delvox::test
