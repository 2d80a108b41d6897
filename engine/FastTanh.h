#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace delvox
{

// Single-precision tanh written so that a loop over it vectorises: no branches, no library calls.
// Odd by construction, exactly 0 for 0, never above 1 in magnitude, NaN in gives NaN out.
// Below |x| = 0.25 a Taylor series keeps the relative error small; above it,
// tanh(a) = 1 - 2 / (exp(2a) + 1) with a Cody-Waite reduced exponential.
inline float fastTanh (float x) noexcept
{
    const float a = std::fmin (std::fabs (x), 10.0f); // tanh(10) rounds to 1 in float; fmin drops NaN

    // Small arguments: x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835.
    const float a2 = a * a;
    const float series = a + a * a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f + a2 * (62.0f / 2835.0f))));

    // exp(2a) = 2^n * exp(r), r = 2a - n ln2 in [-ln2/2, ln2/2].
    const float t = 2.0f * a;
    const int n = static_cast<int> (t * 1.44269504088896341f + 0.5f);
    const float nf = static_cast<float> (n);
    const float r = (t - nf * 0.693145751953125f) - nf * 1.42860682030941723212e-6f;
    const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    const std::int32_t bits = (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &bits, sizeof (scale));
    const float large = 1.0f - 2.0f / (p * scale + 1.0f);

    const float magnitude = a < 0.25f ? series : large;
    const float y = std::copysign (magnitude, x);
    return x != x ? x : y;
}

inline void fastTanhInPlace (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = fastTanh (data[i]);
}

} // namespace delvox
