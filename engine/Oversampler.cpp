#include "engine/OversamplerMono.h"
#include "engine/OversamplerStages.h"
#include "engine/OversamplerStereo.h"

#include "engine/HalfBandDesign.h"

#include <algorithm>
#include <cassert>
#include <cmath>

// The oversampler's design (the half-band filters, their latency and the fractional delay) and the
// choice of code at run time. The pipelines that process and processMono run are in
// OversamplerStereo.h and OversamplerMono.h, their building blocks in OversamplerStages.h.

namespace delvox
{
namespace
{
// Copies one stage's coefficients into its vectors; false if the section count is not the expected.
bool setCoefficients (const HalfBandDesign& design, int expectedSections, float* vectors)
{
    const auto directSections = (int) design.direct.size();
    const auto delayedSections = (int) design.delayed.size();

    if (directSections != expectedSections - expectedSections / 2 || delayedSections != expectedSections / 2)
        return false;

    for (int n = 0; n < directSections; ++n)
    {
        const auto direct = design.direct[(size_t) n];
        const auto delayed = n < delayedSections ? design.delayed[(size_t) n] : 0.0f;
        const float lanes[] = { direct, direct, delayed, delayed };
        std::copy (lanes, lanes + 4, vectors + 4 * n);
    }

    return true;
}
} // namespace

//==============================================================================
bool Oversampler::processorSupports (Vectors code) noexcept
{
#if DELVOX_OVERSAMPLER_WIDER
    // GCC's checks include the system's support for the wider registers (XGETBV).
    static const bool hasAvx2 = __builtin_cpu_supports ("avx2");
    static const bool hasAvx512 = hasAvx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#else
    constexpr bool hasAvx2 = false, hasAvx512 = false;
#endif

    switch (code)
    {
        case Vectors::widest:
        case Vectors::baseline:
            return true;
        case Vectors::avx2:
            return hasAvx2;
        case Vectors::avx512:
            return hasAvx512;
    }

    return false;
}

Oversampler::Vectors Oversampler::runningVectors() const noexcept
{
    // From the widest down; a choice allows itself and everything narrower.
    for (auto code : { Vectors::avx512, Vectors::avx2 })
        if (static_cast<int> (code) >= static_cast<int> (vectors) && processorSupports (code))
            return code;

    return Vectors::baseline;
}

const char* Oversampler::nameOf (Vectors code) noexcept
{
    switch (code)
    {
        case Vectors::widest:
            return "widest";
        case Vectors::avx512:
            return "AVX-512";
        case Vectors::avx2:
            return "AVX2";
        case Vectors::baseline:
            return delvox::lanes::codeName;
    }

    return "";
}

void Oversampler::process (float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    assert (prepared);
    chooseFrameProcessor<StereoPipeline, Shaper::tanh> (runningVectors()) (memory, left, right, numSamples, output);
}

void Oversampler::processMono (float* samples, size_t numSamples, OutputStage* output) noexcept
{
    assert (prepared);
    chooseFrameProcessor<MonoPipeline, Shaper::tanh> (runningVectors()) (memory, samples, samples, numSamples, output);
}

bool Oversampler::isSilent() const noexcept
{
    const auto allZero = [] (const auto& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float x)
                            { return x == 0.0f; });
    };

    return allZero (memory.upStates) && allZero (memory.downStates) && allZero (memory.downDelays)
        && allZero (memory.thiranInput) && allZero (memory.thiranOutput);
}

//==============================================================================
bool Oversampler::prepare()
{
    static_assert (vectorOffset (upSections, 4) == std::tuple_size_v<decltype (memory.upCoefficients)>);
    static_assert (vectorOffset (downSections, 4) == std::tuple_size_v<decltype (memory.downCoefficients)>);

    prepared = false;

    // The design arguments juce::dsp::Oversampling gives each 2x stage for maximum quality, and
    // the latency it derives from the designs.
    auto uncompensatedLatency = 0.0f;
    size_t order = 1;

    for (int n = 0; n < 4; ++n)
    {
        const auto transitionWidthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto transitionWidthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const auto attenuationUp = -90.0f + 10.0f * (float) n;
        const auto attenuationDown = -75.0f + 10.0f * (float) n;

        const auto up = HalfBandDesign::design (transitionWidthUp, attenuationUp);
        const auto down = HalfBandDesign::design (transitionWidthDown, attenuationDown);

        if (! setCoefficients (up, upSections[n], memory.upCoefficients.data() + vectorOffset (upSections, n))
            || ! setCoefficients (down, downSections[n], memory.downCoefficients.data() + vectorOffset (downSections, n)))
            return false; // the unrolled stages do not match the design

        // Mono: the up and down coefficients of the stage side by side.
        for (size_t v = 0; v < (size_t) (upSections[n] - upSections[n] / 2); ++v)
        {
            const auto* upVector = memory.upCoefficients.data() + vectorOffset (upSections, n) + 4 * v;
            const auto downVectors = (size_t) (downSections[n] - downSections[n] / 2);
            const auto* downVector = memory.downCoefficients.data() + vectorOffset (downSections, n) + 4 * v;
            const float lanes[] = { upVector[0], upVector[2], v < downVectors ? downVector[0] : 0.0f, v < downVectors ? downVector[2] : 0.0f };
            std::copy (lanes, lanes + 4, memory.monoCoefficients.data() + vectorOffset (upSections, n) + 4 * v);
        }

        auto stageLatency = up.phaseDelay();
        stageLatency += down.phaseDelay();
        order *= 2;
        uncompensatedLatency += stageLatency / static_cast<float> (order);
    }

    // The fractional delay that makes the latency whole, and the Thiran allpass that realises it,
    // as juce::dsp::Oversampling and juce::dsp::DelayLine (8 samples long) compute them.
    auto fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    const auto delay = std::clamp (fractionalDelay, 0.0f, 8.0f);
    const auto delayInt = static_cast<int> (std::floor (delay));
    const auto delayFrac = delay - static_cast<float> (delayInt);

    // Only the delay of less than a sample, y[n] = x[n-1] + alpha * (x[n] - y[n-1]), is written out.
    if (! (fractionalDelay > 0.0f && delayInt == 0 && delayFrac != 0.0f))
        return false;

    const auto alpha = (1 - delayFrac) / (1 + delayFrac);
    memory.thiranAlpha = { alpha, alpha, alpha, alpha };
    latency = uncompensatedLatency + fractionalDelay;

    prepared = true;
    reset();
    return true;
}

void Oversampler::reset() noexcept
{
    memory.upStates = {};
    memory.downStates = {};
    memory.downDelays = {};
    memory.thiranInput = {};
    memory.thiranOutput = {};
}

} // namespace delvox
