#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

namespace delvox
{
// What fastTanhOf needs beyond arithmetic, for one float. Vector code brings its own, with the
// same functions for its lane types.
struct ScalarTanhOps
{
    static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    static float floatWithBits (std::uint32_t bits) noexcept
    {
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        return x;
    }

    static std::uint32_t bitsOf (std::int32_t n) noexcept { return static_cast<std::uint32_t> (n); }
    static std::int32_t truncated (float x) noexcept { return static_cast<std::int32_t> (x); }
    static float converted (std::int32_t n) noexcept { return static_cast<float> (n); }
    static std::uint32_t allBitsIf (bool condition) noexcept { return 0u - static_cast<std::uint32_t> (condition); }
    static std::uint32_t minimum (std::uint32_t a, std::uint32_t b) noexcept { return a < b ? a : b; }
};

// Single-precision tanh, lane by lane for vector types: no branches, no library calls, the sign
// and NaN handled on the bits. Odd by construction, exactly 0 for 0, never above 1 in magnitude,
// NaN in gives NaN out. Every lane type does the same operations in the same order.
// In steps, so that vector code can spread one tanh's long chain of dependent operations between
// other work: run steps 0 to numSteps - 1 in order, then take result().
template <typename Ops, typename Float>
class FastTanhSteps
{
public:
    static constexpr int numSteps = 5;

    FastTanhSteps() noexcept = default;
    explicit FastTanhSteps (Float input) noexcept : x (input) {}

    template <int step>
    void run() noexcept
    {
        if constexpr (step == 0)
        {
            bits = Ops::bitsOf (x);
            const auto magnitudeBits = bits & 0x7fffffffu;
            nanMask = Ops::allBitsIf (magnitudeBits > 0x7f800000u);

            // |x| limited to 10, where tanh rounds to 1 in float; infinities and NaN land there too.
            const auto a = Ops::floatWithBits (Ops::minimum (magnitudeBits, 0x41200000u));

            // tanh(a) = E / (E + 2) with E = exp(2a) - 1. E = 2^n (expm1(r) + 1) - 1 for r = 2a - n ln2
            // in [-ln2/2, ln2/2]; expm1(r) by its Taylor series, so small arguments keep their relative
            // precision (n = 0 there) and nothing cancels for larger ones.
            t = 2.0f * a;
            n = Ops::truncated (t * 1.44269504088896341f + 0.5f);
        }
        else if constexpr (step == 1)
        {
            const auto nf = Ops::converted (n);
            r = (t - nf * 0.693145751953125f) - nf * 1.42860682030941723212e-6f;
            series = 1.0f / 720.0f + r * (1.0f / 5040.0f + r * (1.0f / 40320.0f));
        }
        else if constexpr (step == 2)
        {
            series = 1.0f / 24.0f + r * (1.0f / 120.0f + r * series);
        }
        else if constexpr (step == 3)
        {
            series = 0.5f + r * (1.0f / 6.0f + r * series);
        }
        else
        {
            static_assert (step == numSteps - 1);
            const auto em1 = r + r * r * series;
            const auto scale = Ops::floatWithBits (Ops::bitsOf ((n + 127) << 23));
            const auto e = scale * em1 + (scale - 1.0f);
            magnitude = e / (e + 2.0f);
        }
    }

    void runAll() noexcept { runEach (std::make_integer_sequence<int, numSteps> {}); }

    Float result() const noexcept
    {
        return Ops::floatWithBits ((bits & nanMask) | ((Ops::bitsOf (magnitude) | (bits & 0x80000000u)) & ~nanMask));
    }

private:
    template <int... steps>
    void runEach (std::integer_sequence<int, steps...>) noexcept
    {
        (run<steps>(), ...);
    }

    using Bits = decltype (Ops::bitsOf (Float {}));
    using Int = decltype (Ops::truncated (Float {}));

    Float x {}, t {}, r {}, series {}, magnitude {};
    Bits bits {}, nanMask {};
    Int n {};
};

template <typename Ops, typename Float>
inline Float fastTanhOf (Float x) noexcept
{
    FastTanhSteps<Ops, Float> steps (x);
    steps.runAll();
    return steps.result();
}

inline float fastTanh (float x) noexcept { return fastTanhOf<ScalarTanhOps> (x); }

inline void fastTanhInPlace (float* data, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        data[i] = fastTanh (data[i]);
}

} // namespace delvox
