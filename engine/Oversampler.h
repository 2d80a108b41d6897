#pragma once

#include <array>
#include <cstddef>

namespace delvox
{
struct SeriesFilterMemory;

// What process and processMono can run on each host-rate frame they output, in the same pass
// over the frames: a gain per frame, as juce::dsp::Gain applies it, then two filters in series
// (SeriesFilters.h), whose states are written back at the end of the call.
struct OutputStage
{
    const float* gains = nullptr; // one per frame of the call
    SeriesFilterMemory* filters = nullptr;
};

// The filters' coefficients and states in the lanes the vector code works on.
struct OversamplerMemory
{
    // Stereo: four lanes per vector, left and right of the direct path, left and right of the
    // delayed path. One vector per allpass section of the direct path (the delayed path has as
    // many or one fewer), for the 2x stages from the host rate up.
    static constexpr size_t numUpVectors = 4 + 3 + 2 + 2;
    static constexpr size_t numDownVectors = 3 + 2 + 2 + 2;

    alignas (16) std::array<float, 4 * numUpVectors> upCoefficients {}, upStates {};

    // Mono: each stage's up and down filters in one vector, lanes up direct, up delayed, down
    // direct, down delayed; the states in upStates, the delayed-path outputs in downDelays, the
    // Thiran delay in lane 2.
    alignas (16) std::array<float, 4 * numUpVectors> monoCoefficients {};
    alignas (16) std::array<float, 4 * numDownVectors> downCoefficients {}, downStates {};

    // The last delayed-path output of each down stage; the Thiran delay's previous input and output.
    alignas (16) std::array<float, 4 * 4> downDelays {};
    alignas (16) std::array<float, 4> thiranInput {}, thiranOutput {}, thiranAlpha {};
};

// 16x up- and downsampling of two channels, or of one, that gives, sample for sample, what
// juce::dsp::Oversampling<float> gives for as many channels, factor 2^4, filterHalfBandPolyphaseIIR,
// maximum quality and integer latency: the coefficients are JUCE's design (HalfBandDesign), each
// channel and polyphase path does JUCE's operations in JUCE's order, allpass states are snapped to
// zero after every call as JUCE does, and the same Thiran fractional delay follows. Faster because
// the two channels and the two polyphase paths of a 2x stage share one four-lane vector and all
// four stages run per host-rate frame with their state in registers. Mono runs the up and the
// down filters of a 2x stage in one vector, the downsampling of each stage a few frames behind its
// upsampling. Latency: 6 samples.
class Oversampler
{
public:
    static constexpr size_t factor = 16;

    // The code process and processMono run. All give the same bits: the same operations in the
    // same order, none fused. The baseline is the four-lane code every processor of the build's
    // target has: SSE2 on x86-64, NEON on aarch64 (plain floats elsewhere). On x86-64, AVX2 shapes
    // eight samples at a time; AVX-512 runs the filters at 128 and 256 bits with twice the
    // registers, so their states stay in them, and shapes sixteen samples at a time. Widest is the
    // widest the processor and the system support.
    enum class Vectors
    {
        widest,
        avx512,
        avx2,
        baseline
    };

    // Designs the filters; resets. Returns false, and leaves the object unprepared, if the design
    // no longer has the section counts and the delay this code is unrolled for.
    bool prepare();

    // Clears every filter and delay state.
    void reset() noexcept;

    // True when every filter and delay state is exactly zero: silence in then gives exact zeros
    // out and leaves the states as they are.
    bool isSilent() const noexcept;

    bool isPrepared() const noexcept { return prepared; }

    // Up, the shaper (delvox::fastTanh) on the 16x signal, down, frame by frame and in place,
    // without the 16x signal leaving the registers. Any number of frames. Two channels, or one; an
    // object runs one layout between resets. With an output stage, the frames come out after it.
    void process (float* left, float* right, size_t numSamples, OutputStage* output = nullptr) noexcept;
    void processMono (float* samples, size_t numSamples, OutputStage* output = nullptr) noexcept;

    void setVectors (Vectors newChoice) noexcept { vectors = newChoice; }

    // The code that runs: the one chosen, or the widest narrower one this processor supports.
    Vectors runningVectors() const noexcept;
    static bool processorSupports (Vectors code) noexcept;
    static const char* nameOf (Vectors code) noexcept;

    // Whole host-rate samples, as juce::dsp::Oversampling reports them with integer latency.
    float getLatencyInSamples() const noexcept { return latency; }

protected:
    // For a derived class that runs other paths over the same filters.
    OversamplerMemory memory;

private:
    float latency = 0.0f;
    Vectors vectors = Vectors::widest;
    bool prepared = false;
};

} // namespace delvox
