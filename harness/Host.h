#pragma once

#include "core/PluginProcessor.h"

#include <memory>

// The processor driven the way a host drives it, for the tests, the benchmarks and delvox-render.
namespace delvox::harness
{
// Sets a mono or stereo layout on input and output, the rate and the block size, then calls
// prepareToPlay. Returns false, without preparing, when the processor refuses the layout.
bool prepare (OrvanelDemoAudioProcessor& processor, double sampleRate, int blockSize, int numChannels,
              bool nonRealtime = false);

// A new processor prepared as above.
std::unique_ptr<OrvanelDemoAudioProcessor> makePrepared (double sampleRate, int blockSize, int numChannels = 2);

// Sets a parameter through its parameter object, in its own units, as a host does.
void setParameter (OrvanelDemoAudioProcessor& processor, const char* id, float value);

// Sets all of them, in host order.
void setParameters (OrvanelDemoAudioProcessor& processor, const ParameterSnapshot& values);

// The raw value the processor reads.
float getParameter (OrvanelDemoAudioProcessor& processor, const char* id);

// Runs the buffer through processBlock in place, in blocks of blockSize frames (the last one
// shorter when the length is not a multiple).
void process (OrvanelDemoAudioProcessor& processor, juce::AudioBuffer<float>& buffer, int blockSize);
} // namespace delvox::harness
