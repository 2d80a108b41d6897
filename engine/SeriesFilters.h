#pragma once

#include "engine/FourLanes.h"

#include <cstdint>

namespace delvox
{

// Two StateVariableFilters, the second on the first's output, for one or two
// channels a and b (the same channel twice for a lone one), as plain floats in the lanes the
// vector code works on: first filter on a, on b, second filter on a, on b.
struct SeriesFilterMemory
{
    alignas (16) float g[4] {}, h[4] {}, gPlusR2[4] {}, s1[4] {}, s2[4] {};
    // All bits set in the lanes whose filter returns that output.
    alignas (16) std::uint32_t lowpass[4] {}, bandpass[4] {}, highpass[4] {};
};

// The filters of a SeriesFilterMemory in registers. Each step takes a frame into the first filter
// and the first filter's previous output into the second, so the second runs a sample behind; a
// run of frames takes one step more than it has frames.
struct SeriesFilterLanes
{
    using Vec = lanes::Vec;

    Vec g, h, gPlusR2, lowpass, bandpass, highpass, s1, s2;
    Vec firstOutput {}; // the first filter's last output, in lanes 0-1

    explicit SeriesFilterLanes (const SeriesFilterMemory& memory) noexcept
        : g (lanes::load (memory.g)),
          h (lanes::load (memory.h)),
          gPlusR2 (lanes::load (memory.gPlusR2)),
          lowpass (lanes::loadBits (memory.lowpass)),
          bandpass (lanes::loadBits (memory.bandpass)),
          highpass (lanes::loadBits (memory.highpass)),
          s1 (lanes::load (memory.s1)),
          s2 (lanes::load (memory.s2))
    {
    }

    // The filter snaps its states once a block has run, empty blocks included.
    void saveSnapped (SeriesFilterMemory& memory) const noexcept
    {
        lanes::store (memory.s1, lanes::snapToZero (s1));
        lanes::store (memory.s2, lanes::snapToZero (s2));
    }

    // The frame (a, b in lanes 0-1) into the first filter; returns the second filter's output for
    // the frame before in lanes 2-3. The first frame of a run has no frame before it: the second
    // filter's lanes keep their states.
    Vec push (Vec frame, bool firstOfRun) noexcept
    {
        const auto s1Before = s1, s2Before = s2;
        const auto out = step (lanes::lowHalves (frame, firstOutput));
        firstOutput = out;

        if (firstOfRun)
        {
            s1 = lanes::lowThenHigh (s1, s1Before);
            s2 = lanes::lowThenHigh (s2, s2Before);
        }

        return out;
    }

    // The step after a run's last frame: the second filter's output for that frame in lanes 2-3;
    // the first filter's lanes keep their states.
    Vec finish() noexcept
    {
        const auto s1Kept = s1, s2Kept = s2;
        const auto out = step (lanes::lowHalves (lanes::broadcast (0.0f), firstOutput));
        s1 = lanes::lowThenHigh (s1Kept, s1);
        s2 = lanes::lowThenHigh (s2Kept, s2);
        return out;
    }

private:
    // StateVariableFilter::processSample, lane by lane, in its order.
    Vec step (Vec in) noexcept
    {
        using namespace lanes;
        const auto yHP = mul (h, sub (sub (in, mul (s1, gPlusR2)), s2));
        const auto yBP = add (mul (yHP, g), s1);
        s1 = add (mul (yHP, g), yBP);
        const auto yLP = add (mul (yBP, g), s2);
        s2 = add (mul (yBP, g), yLP);
        return bitOr (bitAnd (yLP, lowpass), bitOr (bitAnd (yBP, bandpass), bitAnd (yHP, highpass)));
    }
};

} // namespace delvox
