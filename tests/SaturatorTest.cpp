/*
 * Compares fastTanh with the standard tanh, then judges OversampledSaturator by its output for
 * constants, impulses, noise and a sine. The saturator carries history from one call to the next,
 * so a test that needs a clean start takes a new object or calls reset.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/FastTanh.h"
#include "engine/OversampledSaturator.h"
#include "tests/support/Render.h"

using namespace delvox::test;

TEST (FastTanh, AgreesWithStdTanhOverTheWholeFloatRange)
{
    // Every 61st bit pattern, both signs, denormals included; then the special values.
    double worst = 0.0;
    // The counter has 64 bits so that it can pass the last 32-bit pattern and end the loop. The
    // step leaves about 70 million values to try.
    for (std::uint64_t bits = 0; bits < 0x100000000ull; bits += 61)
    {
        const auto pattern = static_cast<std::uint32_t> (bits);
        float x;
        std::memcpy (&x, &pattern, sizeof (x));
        if (std::isnan (x))
            continue;

        const float y = delvox::fastTanh (x);
        worst = std::max (worst, std::abs ((double) y - (double) std::tanh (x)));
        // Both checks are exact: the result may not exceed 1 even by rounding, and the sign must
        // mirror perfectly. ASSERT stops at the first failure instead of printing millions.
        ASSERT_LE (std::abs (y), 1.0f) << x;
        ASSERT_EQ (delvox::fastTanh (-x), -y) << x;
    }
    EXPECT_LE (worst, 1e-6);

    const auto inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (delvox::fastTanh (0.0f), 0.0f);
    // -0 equals 0 in a comparison, so the sign bit is read directly.
    EXPECT_TRUE (std::signbit (delvox::fastTanh (-0.0f)));
    EXPECT_EQ (delvox::fastTanh (inf), 1.0f);
    EXPECT_EQ (delvox::fastTanh (-inf), -1.0f);
    EXPECT_TRUE (std::isnan (delvox::fastTanh (std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE (std::isnan (delvox::fastTanh (-std::numeric_limits<float>::quiet_NaN())));
}

// The absolute bound above says little near zero, where returning 0 for 1e-7 would pass it; the
// ratio catches that.
TEST (FastTanh, SmallArgumentsKeepTheirRelativePrecision)
{
    for (float x = 1e-30f; x < 2.0f; x *= 1.37f)
        EXPECT_NEAR (delvox::fastTanh (x) / std::tanh (x), 1.0f, 1e-6f) << x;
}

namespace
{
using delvox::OversampledSaturator;

// Processes a copy in place, so the caller's input stays available for comparison. The saturator
// must be prepared for one channel.
Signal saturate (OversampledSaturator& saturator, const Signal& input)
{
    Signal data (input);
    float* channels[] = { data.data(), nullptr }; // one channel prepared
    saturator.process (channels, data.size());
    return data;
}

std::unique_ptr<OversampledSaturator> preparedSaturator (int numChannels)
{
    auto saturator = std::make_unique<OversampledSaturator>();
    saturator->prepare (numChannels);
    return saturator;
}
} // namespace

TEST (OversampledSaturator, LatencyIsSixForEveryChannelCount)
{
    for (int channels : { 1, 2 })
    {
        OversampledSaturator saturator;
        ASSERT_TRUE (saturator.prepare (channels));
        EXPECT_EQ (saturator.getLatencyInSamples(), 6.0f) << channels;
    }
}

TEST (OversampledSaturator, RunsOneOrTwoChannels)
{
    OversampledSaturator saturator;
    EXPECT_FALSE (saturator.isPrepared());
    for (int channels : { 2, 2, 1 })
    {
        EXPECT_TRUE (saturator.prepare (channels));
        EXPECT_EQ (saturator.getNumChannels(), channels);
    }
    // The object comes in prepared for one channel, so a refused count must also undo the earlier
    // preparation.
    for (int channels : { 0, 3 })
    {
        EXPECT_FALSE (saturator.prepare (channels));
        EXPECT_FALSE (saturator.isPrepared());
    }
}

TEST (OversampledSaturator, ConstantSettlesAtItsTanhAndTheStageIsOdd)
{
    for (float c : { 0.0f, 0.1f, 0.5f, 1.0f, 3.0f, 100.0f })
    {
        SCOPED_TRACE (c);
        // Separate objects, so both signs start from the same empty history and can be compared
        // sample by sample.
        auto positive = preparedSaturator (1);
        auto negative = preparedSaturator (1);
        const auto up = saturate (*positive, constant (c, 4096));
        const auto down = saturate (*negative, constant (-c, 4096));

        // Only the last sample is compared, after 4096 samples for the filters to settle.
        EXPECT_NEAR (up.back(), std::tanh (c), 2e-5f);
        EXPECT_LT (std::abs (up.back()), 1.0f + 1e-5f);
        for (size_t i = 0; i < up.size(); ++i)
            ASSERT_EQ (down[i], -up[i]) << i;
    }
}

TEST (OversampledSaturator, ResetClearsTheHistory)
{
    auto saturator = preparedSaturator (1);
    const auto fresh = saturate (*saturator, impulse (512));
    saturate (*saturator, noise (1.0f, 512));
    // The noise leaves history behind; without the reset it would leak into the second impulse
    // response, which must equal the first exactly.
    saturator->reset();
    EXPECT_EQ (saturate (*saturator, impulse (512)), fresh);
}

TEST (OversampledSaturator, SineTracksTanhAfterTheLatency)
{
    // A slowly varying sine lies far below the oversampling filters' band edge, so the output is
    // tanh of the input delayed by the reported six samples.
    auto saturator = preparedSaturator (1);
    const auto input = sine (50.0, 2.0f, 48000.0, 4800);
    const auto output = saturate (*saturator, input);

    // Starting at 1000 skips the filters' start-up and keeps i - 6 inside the input.
    for (size_t i = 1000; i < output.size(); ++i)
        ASSERT_NEAR (output[i], std::tanh (input[i - 6]), 2e-3f) << i;
}
