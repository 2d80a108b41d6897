#pragma once

#include "engine/Oversampler.h"

#include <cstddef>
#include <vector>

namespace delvox::test
{
// delvox::Oversampler with the paths only the tests and the benchmark run over its filters: the
// pipelines without the shaper, and the 16x signal itself (up and down unpipelined), which the
// tests compare with JUCE's. Built with the engine's options (CMakeLists.txt), so that it rounds
// as the product does.
class TestOversampler : public Oversampler
{
public:
    enum class Shaper
    {
        none,
        tanh // as Oversampler::process
    };

    // Also sizes the 16x buffer for blocks of up to maximumBlockSize frames.
    bool prepare (size_t maximumBlockSize);
    void reset() noexcept;

    using Oversampler::process;
    using Oversampler::processMono;
    void process (float* left, float* right, size_t numSamples, Shaper shaper) noexcept;
    void processMono (float* samples, size_t numSamples, Shaper shaper) noexcept;

    // Upsamples numSamples frames (0 to the prepared maximum). Returns the 16x signal interleaved,
    // left then right, 2 * 16 * numSamples values in a buffer owned by this object; they may be
    // changed in place before processDown. The same samples as process with Shaper::none, when
    // processDown follows.
    float* processUp (const float* left, const float* right, size_t numSamples) noexcept;

    // Downsamples the 16x buffer to numSamples frames; the buffer holds what the last processUp
    // left there.
    void processDown (float* left, float* right, size_t numSamples) noexcept;

private:
    std::vector<float> upsampled;
    size_t maximumBlockSize = 0;
};
} // namespace delvox::test
