#pragma once

// Part of Oversampler.cpp and of the tests' paths over the same filters (see OversamplerStages.h).

#include "engine/OversamplerStages.h"

namespace delvox
{
namespace
{
// The stereo pipeline: up, shaper and down per frame, the four lanes of a vector holding both
// channels of a 2x stage's two polyphase paths. Pass schedule, with the shaper's steps spread over
// T passes (ShaperPipeline):
//
//   frame f in pass   f          f + 1     f + 2 .. f + T + 1   f + T + 2    f + T + 3
//                     up 0-2 --> up 3 ---> tanh in steps -----> down 3 ----> down 2-0, Thiran
//                                                                            delay, output stage
//
// so pass i runs up stages 0 to 2 on frame i, up stage 3 on frame i - 1, down stage 3 on frame
// i - T - 2 and the rest on frame i - T - 3 (depth). Every input a stage takes was made in an
// earlier pass, so the runs of the up and the down stages and the shaper's steps are written
// alternately, and the processor overlaps their long chains of dependent operations. The first
// and last depth passes of a call run only the parts that have a frame.
template <Shaper shaper, Oversampler::Vectors code>
inline void processFrames (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* outputStage) noexcept
{
    FrameOutput output (outputStage, left, right);
    Upsampler up (memory);
    Downsampler down (memory);
    auto& upStages = up.stages;
    auto& downStages = down.stages;

    ShaperPipeline<shaper, code, 8, 1> frameShaper;
    constexpr size_t depth = frameShaper.passes + 3; // passes from a frame's up stage 0 to its down stage 0
    Vec x3[8] {};                                    // inputs of up stage 3, frame i - 1
    Vec x2[4] {};                                    // inputs of down stage 2, frame i - depth
    // 16x frames by the parity of the pass that made them: from up stage 3, and shaped.
    Vec toShape[2][8] {}, shaped[2][8] {};

    const auto pass = [&] (auto parity, size_t i, bool withUp, bool withLastUp, bool withLastDown, bool withOutput) noexcept
    {
        constexpr int p = decltype (parity)::value;

        // The shaper's steps between the filter runs, on the frames of earlier passes.
        const auto shaperStep = [&] (auto step) noexcept
        { frameShaper.step (step, i, toShape[1 - p], shaped[p]); };

        // Up stages 0 to 2 for frame i beside down stages 2 to 0 for frame i - depth.
        Vec x1[2], x2Up[4], x3Next[8], x1Down[2];

        if (withUp)
            upsampleBy2 (upStages.stage0, frame (left[i], right[i]), x1[0], x1[1]);

        shaperStep (Index<0> {});

        if (withOutput)
            x1Down[0] = downsampleBy2 (downStages.stage2, down.delayed[2], x2[0], x2[1]);

        if (withUp)
            upsampleBy2 (upStages.stage1, x1[0], x2Up[0], x2Up[1]);

        shaperStep (Index<1> {});

        if (withOutput)
            x1Down[1] = downsampleBy2 (downStages.stage2, down.delayed[2], x2[2], x2[3]);

        if (withUp)
            upsampleBy2 (upStages.stage1, x1[1], x2Up[2], x2Up[3]);

        if (withOutput)
            output.store (down.lastStages (downsampleBy2 (downStages.stage1, down.delayed[1], x1Down[0], x1Down[1])), i - depth);

        shaperStep (Index<2> {});

        if (withUp)
            for (int k = 0; k < 4; ++k)
                upsampleBy2 (upStages.stage2, x2Up[k], x3Next[2 * k], x3Next[2 * k + 1]);

        // Up stage 3 for frame i - 1 beside down stage 3 for frame i - 3.
        Vec pairs[8] {};
        const auto lastStages = [&] (int k) noexcept
        {
            if (withLastUp)
            {
                pairs[2 * k] = upStages.stage3.runToPair (x3[2 * k]);
                pairs[2 * k + 1] = upStages.stage3.runToPair (x3[2 * k + 1]);
            }

            if (withLastDown)
                x2[k] = downsampleBy2 (downStages.stage3, down.delayed[3], shaped[1 - p][2 * k], shaped[1 - p][2 * k + 1]);
        };

        lastStages (0);
        shaperStep (Index<3> {});
        lastStages (1);
        shaperStep (Index<4> {});
        lastStages (2);
        shaperStep (Index<5> {});
        lastStages (3);

        for (int k = 0; k < 8; ++k)
        {
            x3[k] = x3Next[k];
            toShape[p][k] = pairs[k];
        }
    };

    const auto within = [numSamples] (size_t i, size_t lag) noexcept
    { return i >= lag && i - lag < numSamples; };
    const auto anyPass = [&] (size_t i, bool withUp, bool withLastUp, bool withLastDown, bool withOutput) noexcept
    {
        if (i % 2 == 0)
            pass (Index<0> {}, i, withUp, withLastUp, withLastDown, withOutput);
        else
            pass (Index<1> {}, i, withUp, withLastUp, withLastDown, withOutput);
    };
    const auto edgePass = [&] (size_t i) noexcept
    { anyPass (i, within (i, 0), within (i, 1), within (i, depth - 1), within (i, depth)); };

    size_t i = 0;
    for (; i < std::min (depth, numSamples); ++i)
        edgePass (i);

    for (; i + 1 < numSamples; i += 2)
    {
        pass (Index<0> {}, i, true, true, true, true);
        pass (Index<1> {}, i + 1, true, true, true, true);
    }

    for (; i < numSamples; ++i)
        anyPass (i, true, true, true, true);

    for (; i < numSamples + depth; ++i)
        edgePass (i);

    output.finish (numSamples);
}

struct StereoPipeline
{
    template <Shaper shaper, Oversampler::Vectors code>
    static void run (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
    {
        processFrames<shaper, code> (memory, left, right, numSamples, output);
    }
};
} // namespace

} // namespace delvox
