/*
 * Makes test signals, sends them through the processor and measures what comes out. The signals
 * and results are plain vectors of one channel, so a test can chain a generator, render() and a
 * measurement. Measurements take a start index so that a test can leave out the settling time.
 */
#include "tests/support/Render.h"

#include <cmath>
#include <random>

namespace delvox::test
{
Signal render (OrvanelDemoAudioProcessor& processor, const Signal& input, int blockSize, int numChannels)
{
    juce::AudioBuffer<float> buffer (numChannels, (int) input.size());
    for (int channel = 0; channel < numChannels; ++channel)
        buffer.copyFrom (channel, 0, input.data(), (int) input.size());

    harness::process (processor, buffer, blockSize);
    // Two pointers select the vector's range constructor, which copies channel 0 before the buffer
    // goes.
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples() };
}

Signal sine (double frequency, float amplitude, double sampleRate, int numSamples)
{
    Signal result ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        result[(size_t) i] = amplitude * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate);
    return result;
}

Signal constant (float value, int numSamples) { return Signal ((size_t) numSamples, value); }

Signal impulse (int numSamples, int position)
{
    Signal result ((size_t) numSamples, 0.0f);
    result[(size_t) position] = 1.0f;
    return result;
}

Signal noise (float amplitude, int numSamples, int seed)
{
    // The fixed seed makes the same noise on each run.
    std::mt19937 generator ((unsigned) seed);
    std::uniform_real_distribution<float> distribution (-amplitude, amplitude);
    Signal result ((size_t) numSamples);
    for (auto& sample : result)
        sample = distribution (generator);
    return result;
}

double toneAmplitude (const Signal& signal, double frequency, double sampleRate, int start, int end)
{
    double re = 0.0, im = 0.0;
    for (int i = start; i < end; ++i)
    {
        const auto phase = 2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate;
        re += signal[(size_t) i] * std::cos (phase);
        im += signal[(size_t) i] * std::sin (phase);
    }
    // A sine of amplitude A correlates to A * N / 2 over N samples, hence the factor 2 / N. This
    // is exact over whole periods; a partial period adds an error.
    return 2.0 * std::sqrt (re * re + im * im) / (end - start);
}

float peak (const Signal& signal, int start)
{
    float result = 0.0f;
    for (size_t i = (size_t) start; i < signal.size(); ++i)
        result = std::max (result, std::abs (signal[i]));
    return result;
}

// A gain of 0.5 gives about -6.02, and 0 gives minus infinity.
double toDb (double gain) { return 20.0 * std::log10 (gain); }
} // namespace delvox::test
