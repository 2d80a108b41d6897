#pragma once

// Part of Oversampler.cpp and of the tests' paths over the same filters (see OversamplerStages.h).

#include "engine/OversamplerStages.h"

namespace delvox
{
namespace
{
// Mono runs a Stage with one 2x stage's up filters (lanes 0-1: direct, delayed) and down filters
// (lanes 2-3) in the same vectors. Each lane has its own number of sections; a lane with fewer
// than the stage's vectors has coefficient 0 in the rest, and its output is taken after its last
// section: Output::direct after all vectors, Output::delayed after the stage's shorter count.
// Up: (direct, delayed) = (4, 3), (3, 2), (2, 2), (2, 2) sections; down: (3, 3), (2, 2), (2, 1),
// (2, 1). Stages 0 and 1 take the up delayed lane and both down lanes after the short count,
// stages 2 and 3 only the down delayed lane.
template <int stage>
using MonoStage = Stage<upSections[stage] - upSections[stage] / 2, downSections[stage] / 2>;

// The mono pipeline. Each 2x stage's up filters (lanes 0-1) and down filters (lanes 2-3) run in one
// vector, the downsampling of each stage some passes behind its upsampling. Pass schedule, with
// the shaper's steps spread over T passes (ShaperPipeline: five with eight or sixteen lanes to a
// register, else one):
//
//   frame f in pass   f          f + 1   f + 2 .. f + T + 1   f + T + 2  ..  f + T + 5
//                     up 0-2 --> up 3 -> tanh in steps -----> down 3 ... down 0, Thiran delay,
//                                                                            output stage
//
// so in pass i stage s upsamples frame i (stage 3: i - 1) and downsamples frame i - lag (s), in
// the same vector. Every input stage 3, the shaper and the down filters take was made in an
// earlier pass, so the runs of stage 3 are written between those of stages 0 to 2 and the
// shaper's steps, and the processor overlaps their long chains of dependent operations. A call
// takes monoPipelineDepth passes more than it has frames; in the first and last of them, the lanes
// without a frame keep their states.
template <Shaper shaper, Oversampler::Vectors code>
using MonoShaper = ShaperPipeline<shaper, code, 4, shaperSteps>;

template <Shaper shaper, Oversampler::Vectors code>
constexpr size_t lag (size_t stage)
{
    return 5 + MonoShaper<shaper, code>::passes - stage;
}

template <Shaper shaper, Oversampler::Vectors code>
constexpr size_t monoPipelineDepth = lag<shaper, code> (0);

template <Shaper shaper, Oversampler::Vectors code>
inline void processMonoFrames (OversamplerMemory& memory, float* samples, size_t numSamples, OutputStage* outputStage) noexcept
{
    constexpr auto depth = monoPipelineDepth<shaper, code>;

    // The channel as both of a frame's.
    FrameOutput output (outputStage, samples, samples);
    const auto* coefficients = memory.monoCoefficients.data();
    auto* states = memory.upStates.data();

    MonoStage<0> stage0 (coefficients + vectorOffset (upSections, 0), states + vectorOffset (upSections, 0));
    MonoStage<1> stage1 (coefficients + vectorOffset (upSections, 1), states + vectorOffset (upSections, 1));
    MonoStage<2> stage2 (coefficients + vectorOffset (upSections, 2), states + vectorOffset (upSections, 2));
    MonoStage<3> stage3 (coefficients + vectorOffset (upSections, 3), states + vectorOffset (upSections, 3));

    // Each down stage's delayed-path output of its last run, in lane 3.
    Vec delayed[4];
    for (size_t n = 0; n < 4; ++n)
        delayed[n] = load (memory.downDelays.data() + 4 * n);

    const auto alpha = load (memory.thiranAlpha.data());
    auto previousInput = load (memory.thiranInput.data());
    auto previousOutput = load (memory.thiranOutput.data());
    const auto half = broadcast (0.5f);

    // What a pass hands on, in two sets picked by its parity; a pass reads the other parity's.
    // Down: each stage's outputs of two runs as (z0, z0, z1, z1), for the stage below. Up: stage
    // 2's direct outputs, stage 3's inputs in lanes 0 and 1. Stage 3's up outputs, a 16x frame as
    // four vectors of four samples, for the shaper; the shaped frame, for stage 3's down filters.
    Vec z1[2] {}, z2[2][2] {}, z3[2][4] {}, u3[2][4] {}, toShape[2][4] {}, shaped[2][4] {};

    MonoShaper<shaper, code> frameShaper;

    alignas (16) static constexpr std::uint32_t laneMasks[4][4] = {
        { 0, 0, 0, 0 },
        { ~0u, ~0u, 0, 0 },
        { 0, 0, ~0u, ~0u },
        { ~0u, ~0u, ~0u, ~0u }
    };
    const auto mask = [] (bool upLanes, bool downLanes) noexcept
    { return loadBits (laneMasks[(upLanes ? 1 : 0) + (downLanes ? 2 : 0)]); };

    // A stage's down outputs of two runs, (the delayed output of the run before + the direct
    // output) * 0.5, from the delayed outputs in lane 3 and the direct ones in lane 2.
    const auto downOutputs = [&half] (Vec delayedBefore, Vec delayedFirst, Vec directFirst, Vec directSecond) noexcept
    {
        return mul (add (pickLanes<3, 3, 3, 3> (delayedBefore, delayedFirst), pickLanes<2, 2, 2, 2> (directFirst, directSecond)), half);
    };

    // Run k's input: the up sample from lane k % 2 of upOutputs, twice; the down pair from lanes
    // 1 and 2 of downPair, as downOutputs gives it.
    const auto input = [] (auto run, Vec upOutputs, Vec downPair) noexcept
    {
        constexpr int lane = decltype (run)::value % 2;
        return pickLanes<lane, lane, 1, 2> (upOutputs, downPair);
    };

    const auto pass = [&] (auto masked, auto parity, size_t i) noexcept
    {
        constexpr bool isMasked = decltype (masked)::value;
        constexpr int p = decltype (parity)::value;
        bool up[4], down[4];
        for (size_t s = 0; s < 4; ++s)
        {
            const size_t upLag = s == 3 ? 1 : 0;
            up[s] = ! isMasked || (i >= upLag && i - upLag < numSamples);
            down[s] = ! isMasked || (i >= lag<shaper, code> (s) && i - lag<shaper, code> (s) < numSamples);
        }

        Vec keep[4] {}, update[4] {};
        if constexpr (isMasked)
            for (size_t s = 0; s < 4; ++s)
            {
                keep[s] = mask (! up[s], ! down[s]);
                update[s] = mask (up[s], down[s]);
            }

        // Stage 3, run k: frame i - 1 up, two samples of a shaped frame down.
        typename MonoStage<3>::Output r3[8];
        const auto runStage3 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            const auto upOutputs = u3[1 - p][k / 2];
            const auto downSamples = shaped[1 - p][k / 2];
            const auto in = k % 2 == 0 ? pickLanes<0, 0, 0, 1> (upOutputs, downSamples) : pickLanes<1, 1, 2, 3> (upOutputs, downSamples);
            r3[k] = stage3.template run<isMasked> (in, keep[3], update[3]);

            if constexpr (k % 2 == 1)
                z3[p][k / 2] = downOutputs (k == 1 ? delayed[3] : r3[k - 2].delayed, r3[k - 1].delayed, r3[k - 1].direct, r3[k].direct);
        };

        // Stage 0: the host-rate sample up, a 2x pair down, and the Thiran delay.
        const auto x = up[0] ? samples[i] : 0.0f;
        const auto r0 = stage0.template run<isMasked> (input (Index<0> {}, broadcast (x), z1[1 - p]), keep[0], update[0]);

        if (down[0])
        {
            const auto y = mul (add (broadcastLane<3> (delayed[0]), r0.delayed), half);
            delayed[0] = r0.delayed;
            const auto delayedY = add (previousInput, mul (alpha, sub (y, previousOutput)));
            previousInput = y;
            previousOutput = delayedY;
            output.store (broadcastLane<2> (delayedY), i - depth);
        }

        // Stage 1, two runs: up, the direct output of stage 0 and then its delayed one.
        typename MonoStage<1>::Output r1[2];
        const auto runStage1 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            r1[k] = stage1.template run<isMasked> (input (run, k == 0 ? r0.direct : r0.delayed, z2[1 - p][k]), keep[1], update[1]);

            if constexpr (k == 1)
                z1[p] = downOutputs (delayed[1], r1[0].delayed, r1[0].delayed, r1[1].delayed);
        };

        // Stage 2, four runs: up, the direct and delayed outputs of stage 1's runs in turn. Its
        // direct outputs are stage 3's up inputs in the next pass.
        typename MonoStage<2>::Output r2[4];
        const auto runStage2 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            const auto& upOutputs = k % 2 == 0 ? r1[k / 2].direct : r1[k / 2].delayed;
            r2[k] = stage2.template run<isMasked> (input (run, upOutputs, z3[1 - p][k]), keep[2], update[2]);
            u3[p][k] = r2[k].direct;

            if constexpr (k % 2 == 1)
                z2[p][k / 2] = downOutputs (k == 1 ? delayed[2] : r2[k - 2].delayed, r2[k - 1].delayed, r2[k - 1].direct, r2[k].direct);
        };

        // The shaper's steps between the filter runs, on the frames of earlier passes.
        const auto shaperStep = [&] (auto step) noexcept
        { frameShaper.step (step, i, toShape[1 - p], shaped[p]); };

        // Stages 1 and 2 and the shaper's steps between stage 3's runs.
        runStage3 (Index<0> {});
        shaperStep (Index<0> {});
        runStage1 (Index<0> {});
        runStage3 (Index<1> {});
        shaperStep (Index<1> {});
        runStage1 (Index<1> {});
        runStage3 (Index<2> {});
        shaperStep (Index<2> {});
        runStage2 (Index<0> {});
        runStage3 (Index<3> {});
        shaperStep (Index<3> {});
        runStage2 (Index<1> {});
        runStage3 (Index<4> {});
        shaperStep (Index<4> {});
        runStage2 (Index<2> {});
        runStage3 (Index<5> {});
        shaperStep (Index<5> {});
        runStage2 (Index<3> {});
        runStage3 (Index<6> {});
        runStage3 (Index<7> {});

        // The lanes of a stage without a frame in this pass keep its last delayed output.
        if (down[1])
            delayed[1] = r1[1].delayed;

        if (down[2])
            delayed[2] = r2[3].delayed;

        if (down[3])
            delayed[3] = r3[7].delayed;

        for (int k = 0; k < 4; ++k)
            toShape[p][k] = lowHalves (r3[2 * k].direct, r3[2 * k + 1].direct);
    };

    // The buffers a pass hands on alternate between two sets, picked by the pass's parity.
    using Even = std::integral_constant<int, 0>;
    using Odd = std::integral_constant<int, 1>;
    const auto edgePass = [&pass] (size_t i) noexcept
    {
        if (i % 2 == 0)
            pass (std::true_type {}, Even {}, i);
        else
            pass (std::true_type {}, Odd {}, i);
    };

    static_assert (depth % 2 == 0);
    const auto end = numSamples + depth;
    const auto endFull = std::max (numSamples, depth);
    size_t i = 0;

    for (; i < depth; ++i)
        edgePass (i);

    for (; i + 1 < endFull; i += 2)
    {
        pass (std::false_type {}, Even {}, i);
        pass (std::false_type {}, Odd {}, i + 1);
    }

    if (i < endFull)
        pass (std::false_type {}, Even {}, i++);

    for (; i < end; ++i)
        edgePass (i);

    output.finish (numSamples);

    // JUCE snaps the allpass states after each call; not the delayed-path outputs or the Thiran
    // delay.
    stage0.saveSnapped (states + vectorOffset (upSections, 0));
    stage1.saveSnapped (states + vectorOffset (upSections, 1));
    stage2.saveSnapped (states + vectorOffset (upSections, 2));
    stage3.saveSnapped (states + vectorOffset (upSections, 3));

    for (size_t n = 0; n < 4; ++n)
        store (memory.downDelays.data() + 4 * n, delayed[n]);

    store (memory.thiranInput.data(), previousInput);
    store (memory.thiranOutput.data(), previousOutput);
}

struct MonoPipeline
{
    template <Shaper shaper, Oversampler::Vectors code>
    static void run (OversamplerMemory& memory, float* samples, float*, size_t numSamples, OutputStage* output) noexcept
    {
        processMonoFrames<shaper, code> (memory, samples, numSamples, output);
    }
};
} // namespace

} // namespace delvox
