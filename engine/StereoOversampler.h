#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace delvox
{

// 16x up- and downsampling of two channels that gives, sample for sample, what
// juce::dsp::Oversampling<float> gives for 2 channels, factor 2^4, filterHalfBandPolyphaseIIR,
// maximum quality and integer latency: the coefficients come from JUCE's own design routine, each
// channel and polyphase path does JUCE's operations in JUCE's order, allpass states are snapped to
// zero after every call as JUCE does, and the same Thiran fractional delay follows. Faster because
// the two channels and the two polyphase paths of a 2x stage share one four-lane vector and all
// four stages run per host-rate frame with their state in registers. Latency: 6 samples.
class StereoOversampler
{
public:
    static constexpr size_t factor = 16;

    // Designs the filters and sizes the buffer for blocks of up to maximumBlockSize frames; resets.
    // Returns false, and leaves the object unprepared, if JUCE's design no longer has the section
    // counts and the delay this code is unrolled for.
    bool prepare (size_t maximumBlockSize);

    // Clears every filter and delay state.
    void reset() noexcept;

    bool isPrepared() const noexcept { return prepared; }

    // Upsamples numSamples frames (0 to the prepared maximum). Returns the 16x signal interleaved,
    // left then right, 2 * 16 * numSamples values in a buffer owned by this object; they may be
    // changed in place before processDown.
    float* processUp (const float* left, const float* right, size_t numSamples) noexcept;

    // Downsamples the 16x buffer to numSamples frames; the buffer holds what the last processUp
    // left there.
    void processDown (float* left, float* right, size_t numSamples) noexcept;

    // Whole host-rate samples, as juce::dsp::Oversampling reports them with integer latency.
    float getLatencyInSamples() const noexcept { return latency; }

private:
    // Four lanes per vector: left and right of the direct path, left and right of the delayed
    // path. One vector per allpass section of the direct path (the delayed path has as many or one
    // fewer), for the 2x stages from the host rate up.
    static constexpr size_t numUpVectors = 4 + 3 + 2 + 2;
    static constexpr size_t numDownVectors = 3 + 2 + 2 + 2;

    alignas (16) std::array<float, 4 * numUpVectors> upCoefficients {}, upStates {};
    alignas (16) std::array<float, 4 * numDownVectors> downCoefficients {}, downStates {};

    // The last delayed-path output of each down stage; the Thiran delay's previous input and output.
    alignas (16) std::array<float, 4 * 4> downDelays {};
    alignas (16) std::array<float, 4> thiranInput {}, thiranOutput {}, thiranAlpha {};

    std::vector<float> upsampled;
    size_t maximumBlockSize = 0;
    float latency = 0.0f;
    bool prepared = false;
};

} // namespace delvox
