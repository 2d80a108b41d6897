#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace delvox
{

// A 12 dB per octave low-, band- or high-pass filter in topology-preserving-transform form (a
// state-variable filter after Zavalishin), single precision. Its interface, arithmetic and order
// of operations are those of juce::dsp::StateVariableTPTFilter<float>, so the two give the same
// bits for the same calls; unlike JUCE's, it hands its coefficients and states to the code that
// runs it in vectors (SeriesFilters.h). The resonance is the gain at the cutoff: 1 / sqrt (2) is
// flat. Latency: none.
class StateVariableFilter
{
public:
    // In the order of juce::dsp::StateVariableTPTFilterType.
    enum class Type
    {
        lowpass,
        bandpass,
        highpass
    };

    struct Coefficients
    {
        float g, h, R2;
    };

    struct State
    {
        float s1, s2;
    };

    StateVariableFilter();

    // The coefficients for a cutoff and resonance at a sample rate, as setCutoffFrequency and
    // setResonance compute them.
    static Coefficients design (double sampleRate, float cutoffHz, float resonance) noexcept;

    void setType (Type newType) noexcept { filterType = newType; }
    // Recompute the coefficients at once, for the current sample rate; no smoothing.
    void setCutoffFrequency (float newFrequencyHz);
    void setResonance (float newResonance);

    Type getType() const noexcept { return filterType; }
    float getCutoffFrequency() const noexcept { return cutoffFrequency; }
    float getResonance() const noexcept { return resonance; }

    // Takes the sample rate and sizes the states for the channel count (allocates); resets.
    void prepare (double newSampleRate, size_t numChannels);
    void reset() noexcept { reset (0.0f); }
    void reset (float newValue) noexcept;

    // States within 1e-8 of zero become exactly zero; process does it after every block, as JUCE's
    // filter does on x86.
    void snapToZero() noexcept;

    // numSamples samples of each of numChannels channels (at most the prepared count), from input to
    // output (which may be the same).
    void process (const float* const* input, float* const* output, size_t numChannels, size_t numSamples) noexcept;

    float processSample (int channel, float inputValue) noexcept;

    // For code that runs the filter elsewhere (SeriesFilters.h) and hands the states back.
    Coefficients getCoefficients() const noexcept { return { g, h, R2 }; }
    size_t getNumChannels() const noexcept { return s1.size(); }
    State getState (size_t channel) const noexcept { return { s1[channel], s2[channel] }; }
    void setState (size_t channel, State state) noexcept;

    // True when every state is exactly zero: silence in then gives exact zeros out.
    bool isAtRest() const noexcept;

private:
    void processChannel (size_t channel, const float* input, float* output, size_t numSamples) noexcept;
    void update();

    float g = 0.0f, h = 0.0f, R2 = 0.0f;
    // Until prepared, one channel whose states hold 2, as in JUCE's filter.
    std::vector<float> s1 { 2.0f }, s2 { 2.0f };

    double sampleRate = 44100.0;
    Type filterType = Type::lowpass;
    float cutoffFrequency = 1000.0f;
    float resonance = static_cast<float> (1.0 / std::sqrt (2.0));
};

} // namespace delvox
