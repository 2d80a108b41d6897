#pragma once

#include <cstdint>
#include <cstring>

namespace delvox
{

// Input samples are limited to this magnitude; +40 dB of drive on top stays far from overflow.
inline constexpr float inputLimit = 1000.0f;

// Makes a block of input harmless for the filters' memories: NaN and infinities become silence,
// finite samples beyond +-inputLimit are limited to it. Everything else, denormals and -0 included,
// keeps its exact bits. Works on the bits without branches, so the loop vectorises.
inline void guardInput (float* data, int numSamples) noexcept
{
    constexpr std::uint32_t limitBits = 0x447a0000u; // 1000.0f
    constexpr std::uint32_t infinityBits = 0x7f800000u;
    static_assert (sizeof (float) == sizeof (std::uint32_t), "32-bit float expected");

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, data + i, sizeof (bits));
        const std::uint32_t magnitude = bits & 0x7fffffffu;
        const std::uint32_t limited = magnitude > limitBits ? ((bits & 0x80000000u) | limitBits) : bits;
        const std::uint32_t result = magnitude >= infinityBits ? 0u : limited;
        std::memcpy (data + i, &result, sizeof (result));
    }
}

} // namespace delvox
