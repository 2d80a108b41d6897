/*
 * Runs the oversampler's filters over whole blocks, either through the engine's frame processors
 * with no shaper, or as an upward and a downward half that meet in a 16x buffer. Both ways work on
 * the same filter memory, so switching between them carries the filters' state along. prepare()
 * comes first, since it sizes the buffer that the two halves share.
 */
#include "tests/support/OversamplerTestPaths.h"

#include "engine/OversamplerMono.h"
#include "engine/OversamplerStages.h"
#include "engine/OversamplerStereo.h"

#include <algorithm>
#include <cassert>

namespace delvox::test
{
namespace
{
// Runs front (i, x) for each frame i and back (x, i) on its result one frame later, so that each
// loop pass holds two independent dependency chains.
template <size_t numCarried, typename Front, typename Back>
inline void runSkewed (size_t numSamples, Front&& front, Back&& back) noexcept
{
    // With no samples, front (0) would read a frame that is not there, and numSamples - 1 would
    // wrap.
    if (numSamples == 0)
        return;

    Vec carried[numCarried];
    front (size_t { 0 }, carried);

    for (size_t i = 1; i < numSamples; ++i)
    {
        // For three frames the calls run front 0, front 1, back 0, front 2, back 1, back 2. next
        // keeps front's result apart from carried, which back has still to read.
        Vec next[numCarried];
        front (i, next);
        back (carried, i - 1);

        for (size_t k = 0; k < numCarried; ++k)
            carried[k] = next[k];
    }

    back (carried, numSamples - 1);
}
} // namespace

bool TestOversampler::prepare (size_t newMaximumBlockSize)
{
    if (! Oversampler::prepare())
        return false;

    maximumBlockSize = newMaximumBlockSize;
    // Each frame takes 2 * factor floats, 32 at 16x; the max keeps room for one frame when the
    // maximum is 0.
    upsampled.assign (2 * factor * std::max<size_t> (maximumBlockSize, 1), 0.0f);
    return true;
}

void TestOversampler::reset() noexcept
{
    Oversampler::reset();
    std::fill (upsampled.begin(), upsampled.end(), 0.0f);
}

void TestOversampler::process (float* left, float* right, size_t numSamples, Shaper shaper) noexcept
{
    if (shaper == Shaper::tanh)
        Oversampler::process (left, right, numSamples);
    else
        chooseFrameProcessor<StereoPipeline, delvox::Shaper::none> (runningVectors()) (memory, left, right, numSamples, nullptr);
}

void TestOversampler::processMono (float* samples, size_t numSamples, Shaper shaper) noexcept
{
    if (shaper == Shaper::tanh)
        Oversampler::processMono (samples, numSamples);
    else
        chooseFrameProcessor<MonoPipeline, delvox::Shaper::none> (runningVectors()) (memory, samples, samples, numSamples, nullptr);
}

float* TestOversampler::processUp (const float* left, const float* right, size_t numSamples) noexcept
{
    assert (isPrepared() && numSamples <= maximumBlockSize);
    // Where assert is compiled out, the clamp keeps the writes below inside upsampled.
    numSamples = std::min (numSamples, maximumBlockSize);

    Upsampler up (memory);

    // Stage 3 runs one frame behind the others.
    runSkewed<8> (
        numSamples, [&] (size_t i, Vec* x3) noexcept
        { up.toLastStage (frame (left[i], right[i]), x3); },
        [&] (const Vec* x3, size_t i) noexcept
        {
            Vec pairs[8];
            up.lastStage (x3, pairs);
            // At 16x, pair 3 of frame 2 starts at 2 * 16 * 2 + 4 * 3 = 76.
            for (int k = 0; k < 8; ++k)
                store (upsampled.data() + 2 * factor * i + 4 * k, pairs[k]);
        });

    return upsampled.data();
}

void TestOversampler::processDown (float* left, float* right, size_t numSamples) noexcept
{
    assert (isPrepared() && numSamples <= maximumBlockSize);
    numSamples = std::min (numSamples, maximumBlockSize);

    Downsampler down (memory);

    // Stage 3 runs one frame ahead of the others.
    runSkewed<4> (
        numSamples, [&] (size_t i, Vec* x2) noexcept
        {
            Vec pairs[8];
            for (int k = 0; k < 8; ++k)
                pairs[k] = load (upsampled.data() + 2 * factor * i + 4 * k);
            down.lastStage (pairs, x2); },
        [&] (const Vec* x2, size_t i) noexcept
        { storeFrame (left + i, right + i, down.toFrame (x2)); });
}

} // namespace delvox::test
