#pragma once

#include <cstdint>
#include <cstring>

namespace delvox
{

// Single-precision tanh written so that a loop over it vectorises: no branches, no library calls,
// the sign and NaN handled on the bits. Odd by construction, exactly 0 for 0, never above 1 in
// magnitude, NaN in gives NaN out. Below |x| = 0.25 a Taylor series keeps the relative error
// small; above it, tanh(a) = 1 - 2 / (exp(2a) + 1) with a Cody-Waite reduced exponential.
inline float fastTanh (float x) noexcept
{
    std::uint32_t bits;
    std::memcpy (&bits, &x, sizeof (bits));
    const std::uint32_t magnitudeBits = bits & 0x7fffffffu;
    const bool isNaN = magnitudeBits > 0x7f800000u;

    // |x| limited to 10, where tanh rounds to 1 in float; infinities and NaN land there too.
    constexpr std::uint32_t tenBits = 0x41200000u;
    const std::uint32_t limitedBits = magnitudeBits < tenBits ? magnitudeBits : tenBits;
    float a;
    std::memcpy (&a, &limitedBits, sizeof (a));

    // Small arguments: x - x^3/3 + 2x^5/15 - 17x^7/315 + 62x^9/2835.
    const float a2 = a * a;
    const float series = a + a * a2 * (-1.0f / 3.0f + a2 * (2.0f / 15.0f + a2 * (-17.0f / 315.0f + a2 * (62.0f / 2835.0f))));

    // exp(2a) = 2^n * exp(r), r = 2a - n ln2 in [-ln2/2, ln2/2].
    const float t = 2.0f * a;
    const int n = static_cast<int> (t * 1.44269504088896341f + 0.5f);
    const float nf = static_cast<float> (n);
    const float r = (t - nf * 0.693145751953125f) - nf * 1.42860682030941723212e-6f;
    const float p = 1.0f + r * (1.0f + r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f)))))));
    const std::int32_t scaleBits = (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    const float large = 1.0f - 2.0f / (p * scale + 1.0f);

    // Blend on the bits with masks: a conditional here would keep the loop from vectorising.
    std::uint32_t seriesBits, largeBits;
    std::memcpy (&seriesBits, &series, sizeof (seriesBits));
    std::memcpy (&largeBits, &large, sizeof (largeBits));
    const std::uint32_t smallMask = 0u - static_cast<std::uint32_t> (a < 0.25f);
    const std::uint32_t nanMask = 0u - static_cast<std::uint32_t> (isNaN);
    const std::uint32_t magnitudeOut = (seriesBits & smallMask) | (largeBits & ~smallMask);
    const std::uint32_t resultBits = (bits & nanMask) | ((magnitudeOut | (bits & 0x80000000u)) & ~nanMask);

    float result;
    std::memcpy (&result, &resultBits, sizeof (result));
    return result;
}

inline void fastTanhInPlace (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = fastTanh (data[i]);
}

} // namespace delvox
