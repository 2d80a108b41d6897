#pragma once

#include <cstdint>
#include <cstring>

namespace delvox
{

// Single-precision tanh written so that a loop over it vectorises: no branches, no library calls,
// the sign and NaN handled on the bits. Odd by construction, exactly 0 for 0, never above 1 in
// magnitude, NaN in gives NaN out.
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

    // tanh(a) = E / (E + 2) with E = exp(2a) - 1. E = 2^n (expm1(r) + 1) - 1 for r = 2a - n ln2 in
    // [-ln2/2, ln2/2]; expm1(r) by its Taylor series, so small arguments keep their relative
    // precision (n = 0 there) and nothing cancels for larger ones.
    const float t = 2.0f * a;
    const int n = static_cast<int> (t * 1.44269504088896341f + 0.5f);
    const float nf = static_cast<float> (n);
    const float r = (t - nf * 0.693145751953125f) - nf * 1.42860682030941723212e-6f;
    const float em1 = r + r * r * (0.5f + r * (1.0f / 6.0f + r * (1.0f / 24.0f + r * (1.0f / 120.0f + r * (1.0f / 720.0f + r * (1.0f / 5040.0f + r * (1.0f / 40320.0f)))))));
    const std::int32_t scaleBits = (n + 127) << 23;
    float scale;
    std::memcpy (&scale, &scaleBits, sizeof (scale));
    const float e = scale * em1 + (scale - 1.0f);
    const float magnitude = e / (e + 2.0f);

    std::uint32_t magnitudeOut;
    std::memcpy (&magnitudeOut, &magnitude, sizeof (magnitudeOut));
    const std::uint32_t nanMask = 0u - static_cast<std::uint32_t> (isNaN);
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
