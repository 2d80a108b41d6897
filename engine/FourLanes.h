#pragma once

// Four float lanes for the engine's vector code: SSE2 on every x86-64 target (and 32-bit x86 built
// for it), NEON on aarch64, WebAssembly's 128-bit SIMD where it is enabled, plain floats elsewhere. All do the same IEEE operations lane by lane,
// so they give the same results. Files that use these are built without floating-point
// contraction (see CMakeLists.txt), like JUCE's own loops on the x86-64 baseline: on aarch64 GCC
// would otherwise fuse a multiply and the add after it.
#if ! defined(DELVOX_OVERSAMPLER_SCALAR) \
    && (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
 #define DELVOX_OVERSAMPLER_SSE2 1
 #include <emmintrin.h>
#else
 #define DELVOX_OVERSAMPLER_SSE2 0
#endif

#if ! defined(DELVOX_OVERSAMPLER_SCALAR) && defined(__aarch64__) && defined(__ARM_NEON)
 #define DELVOX_OVERSAMPLER_NEON 1
 #include <arm_neon.h>
#else
 #define DELVOX_OVERSAMPLER_NEON 0
#endif

#if ! defined(DELVOX_OVERSAMPLER_SCALAR) && defined(__wasm_simd128__)
 #define DELVOX_OVERSAMPLER_WASM 1
 #include <wasm_simd128.h>
#else
 #define DELVOX_OVERSAMPLER_WASM 0
#endif

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace delvox::lanes
{
#if DELVOX_OVERSAMPLER_SSE2
constexpr const char* codeName = "SSE2";
using Vec = __m128;

inline Vec load (const float* p) noexcept { return _mm_loadu_ps (p); }
inline void store (float* p, Vec v) noexcept { _mm_storeu_ps (p, v); }
inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
inline Vec broadcast (float x) noexcept { return _mm_set1_ps (x); }

// (a0, a1, b0, b1)
inline Vec lowHalves (Vec a, Vec b) noexcept { return _mm_movelh_ps (a, b); }
// (a2, a3, b2, b3)
inline Vec highHalves (Vec a, Vec b) noexcept { return _mm_movehl_ps (b, a); }

// (left, right, left, right)
inline Vec frame (float left, float right) noexcept
{
    const auto pair = _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right));
    return _mm_movelh_ps (pair, pair);
}

inline void storeFrame (float* left, float* right, Vec v) noexcept
{
    _mm_store_ss (left, v);
    _mm_store_ss (right, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

// (a i, a j, b k, b l)
template <int i, int j, int k, int l>
inline Vec pickLanes (Vec a, Vec b) noexcept
{
    return _mm_shuffle_ps (a, b, _MM_SHUFFLE (l, k, j, i));
}

inline Vec bitAnd (Vec a, Vec b) noexcept { return _mm_and_ps (a, b); }
inline Vec bitOr (Vec a, Vec b) noexcept { return _mm_or_ps (a, b); }

// JUCE_SNAP_TO_ZERO on each lane: anything not outside +-1e-8 (NaN included) becomes +0.
inline Vec snapToZero (Vec v) noexcept
{
    const auto keep = _mm_or_ps (_mm_cmplt_ps (v, _mm_set1_ps (-1.0e-8f)), _mm_cmpgt_ps (v, _mm_set1_ps (1.0e-8f)));
    return _mm_and_ps (v, keep);
}
#elif DELVOX_OVERSAMPLER_NEON
constexpr const char* codeName = "NEON";
using Vec = float32x4_t;

inline Vec load (const float* p) noexcept { return vld1q_f32 (p); }
inline void store (float* p, Vec v) noexcept { vst1q_f32 (p, v); }
inline Vec add (Vec a, Vec b) noexcept { return vaddq_f32 (a, b); }
inline Vec sub (Vec a, Vec b) noexcept { return vsubq_f32 (a, b); }
inline Vec mul (Vec a, Vec b) noexcept { return vmulq_f32 (a, b); }
inline Vec broadcast (float x) noexcept { return vdupq_n_f32 (x); }

// (a0, a1, b0, b1)
inline Vec lowHalves (Vec a, Vec b) noexcept { return vcombine_f32 (vget_low_f32 (a), vget_low_f32 (b)); }
// (a2, a3, b2, b3)
inline Vec highHalves (Vec a, Vec b) noexcept { return vcombine_f32 (vget_high_f32 (a), vget_high_f32 (b)); }

// (left, right, left, right)
inline Vec frame (float left, float right) noexcept
{
    const auto pair = vset_lane_f32 (right, vdup_n_f32 (left), 1);
    return vcombine_f32 (pair, pair);
}

inline void storeFrame (float* left, float* right, Vec v) noexcept
{
    vst1q_lane_f32 (left, v, 0);
    vst1q_lane_f32 (right, v, 1);
}

// (a i, a j, b k, b l)
template <int i, int j, int k, int l>
inline Vec pickLanes (Vec a, Vec b) noexcept
{
    return __builtin_shufflevector (a, b, i, j, 4 + k, 4 + l);
}

inline Vec bitAnd (Vec a, Vec b) noexcept { return vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (a), vreinterpretq_u32_f32 (b))); }
inline Vec bitOr (Vec a, Vec b) noexcept { return vreinterpretq_f32_u32 (vorrq_u32 (vreinterpretq_u32_f32 (a), vreinterpretq_u32_f32 (b))); }

// JUCE_SNAP_TO_ZERO on each lane: anything not outside +-1e-8 (NaN included) becomes +0.
inline Vec snapToZero (Vec v) noexcept
{
    const auto keep = vorrq_u32 (vcltq_f32 (v, vdupq_n_f32 (-1.0e-8f)), vcgtq_f32 (v, vdupq_n_f32 (1.0e-8f)));
    return vreinterpretq_f32_u32 (vandq_u32 (vreinterpretq_u32_f32 (v), keep));
}
#elif DELVOX_OVERSAMPLER_WASM
constexpr const char* codeName = "WebAssembly SIMD";
using Vec = v128_t;

inline Vec load (const float* p) noexcept { return wasm_v128_load (p); }
inline void store (float* p, Vec v) noexcept { wasm_v128_store (p, v); }
inline Vec add (Vec a, Vec b) noexcept { return wasm_f32x4_add (a, b); }
inline Vec sub (Vec a, Vec b) noexcept { return wasm_f32x4_sub (a, b); }
inline Vec mul (Vec a, Vec b) noexcept { return wasm_f32x4_mul (a, b); }
inline Vec broadcast (float x) noexcept { return wasm_f32x4_splat (x); }

// (a0, a1, b0, b1)
inline Vec lowHalves (Vec a, Vec b) noexcept { return wasm_i32x4_shuffle (a, b, 0, 1, 4, 5); }
// (a2, a3, b2, b3)
inline Vec highHalves (Vec a, Vec b) noexcept { return wasm_i32x4_shuffle (a, b, 2, 3, 6, 7); }

// (left, right, left, right)
inline Vec frame (float left, float right) noexcept { return wasm_f32x4_make (left, right, left, right); }

inline void storeFrame (float* left, float* right, Vec v) noexcept
{
    *left = wasm_f32x4_extract_lane (v, 0);
    *right = wasm_f32x4_extract_lane (v, 1);
}

// (a i, a j, b k, b l)
template <int i, int j, int k, int l>
inline Vec pickLanes (Vec a, Vec b) noexcept
{
    return wasm_i32x4_shuffle (a, b, i, j, 4 + k, 4 + l);
}

inline Vec bitAnd (Vec a, Vec b) noexcept { return wasm_v128_and (a, b); }
inline Vec bitOr (Vec a, Vec b) noexcept { return wasm_v128_or (a, b); }

// JUCE_SNAP_TO_ZERO on each lane: anything not outside +-1e-8 (NaN included) becomes +0.
inline Vec snapToZero (Vec v) noexcept
{
    const auto keep = wasm_v128_or (wasm_f32x4_lt (v, wasm_f32x4_splat (-1.0e-8f)), wasm_f32x4_gt (v, wasm_f32x4_splat (1.0e-8f)));
    return wasm_v128_and (v, keep);
}
#else
constexpr const char* codeName = "plain floats";
struct Vec
{
    float lane[4];
};

template <typename Op>
inline Vec lanewise (Vec a, Vec b, Op op) noexcept
{
    return { { op (a.lane[0], b.lane[0]), op (a.lane[1], b.lane[1]), op (a.lane[2], b.lane[2]), op (a.lane[3], b.lane[3]) } };
}

inline Vec load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
inline void store (float* p, Vec v) noexcept { std::copy (v.lane, v.lane + 4, p); }
inline Vec add (Vec a, Vec b) noexcept
{
    return lanewise (a, b, [] (float x, float y)
                     { return x + y; });
}
inline Vec sub (Vec a, Vec b) noexcept
{
    return lanewise (a, b, [] (float x, float y)
                     { return x - y; });
}
inline Vec mul (Vec a, Vec b) noexcept
{
    return lanewise (a, b, [] (float x, float y)
                     { return x * y; });
}
inline Vec broadcast (float x) noexcept { return { { x, x, x, x } }; }
inline Vec lowHalves (Vec a, Vec b) noexcept { return { { a.lane[0], a.lane[1], b.lane[0], b.lane[1] } }; }
inline Vec highHalves (Vec a, Vec b) noexcept { return { { a.lane[2], a.lane[3], b.lane[2], b.lane[3] } }; }
inline Vec frame (float left, float right) noexcept { return { { left, right, left, right } }; }

inline void storeFrame (float* left, float* right, Vec v) noexcept
{
    *left = v.lane[0];
    *right = v.lane[1];
}

template <int i, int j, int k, int l>
inline Vec pickLanes (Vec a, Vec b) noexcept
{
    return { { a.lane[i], a.lane[j], b.lane[k], b.lane[l] } };
}

template <typename Op>
inline Vec bitwise (Vec a, Vec b, Op op) noexcept
{
    Vec result;
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t x, y;
        std::memcpy (&x, a.lane + i, sizeof (x));
        std::memcpy (&y, b.lane + i, sizeof (y));
        const std::uint32_t z = op (x, y);
        std::memcpy (result.lane + i, &z, sizeof (z));
    }
    return result;
}

inline Vec bitAnd (Vec a, Vec b) noexcept
{
    return bitwise (a, b, [] (std::uint32_t x, std::uint32_t y)
                    { return x & y; });
}

inline Vec bitOr (Vec a, Vec b) noexcept
{
    return bitwise (a, b, [] (std::uint32_t x, std::uint32_t y)
                    { return x | y; });
}

inline Vec snapToZero (Vec v) noexcept
{
    for (auto& x : v.lane)
        if (! (x < -1.0e-8f || x > 1.0e-8f))
            x = 0.0f;

    return v;
}
#endif

// (a0, a1, b2, b3)
inline Vec lowThenHigh (Vec a, Vec b) noexcept { return pickLanes<0, 1, 2, 3> (a, b); }

// Lane k in all four.
template <int k>
inline Vec broadcastLane (Vec v) noexcept
{
    return pickLanes<k, k, k, k> (v, v);
}

// Four lanes with these bits (masks for bitAnd and bitOr).
inline Vec loadBits (const std::uint32_t* bits) noexcept
{
    float values[4];
    std::memcpy (values, bits, sizeof (values));
    return load (values);
}

} // namespace delvox::lanes
