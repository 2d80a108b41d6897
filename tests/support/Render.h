#pragma once

#include "harness/Host.h"

#include <array>
#include <vector>

namespace delvox::test
{
using Signal = std::vector<float>;

using harness::getParameter;
using harness::makePrepared;
using harness::prepare;
using harness::setParameter;
using harness::setParameters;

// The six parameters' raw values, in host order.
inline std::array<float, 6> valuesOf (OrvanelDemoAudioProcessor& processor)
{
    std::array<float, 6> values {};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = getParameter (processor, ParameterIds::all[i]);
    return values;
}

// Runs the input through the processor in blocks of blockSize (the last one shorter), the same
// signal on every channel, and returns channel 0.
Signal render (OrvanelDemoAudioProcessor& processor, const Signal& input, int blockSize, int numChannels = 2);

Signal sine (double frequency, float amplitude, double sampleRate, int numSamples);
Signal constant (float value, int numSamples);
Signal impulse (int numSamples, int position = 0);
Signal noise (float amplitude, int numSamples, int seed = 1);

// Amplitude of the component at `frequency` over [start, end), by correlation with sine and cosine.
double toneAmplitude (const Signal& signal, double frequency, double sampleRate, int start, int end);
float peak (const Signal& signal, int start = 0);
double toDb (double gain);
} // namespace delvox::test
