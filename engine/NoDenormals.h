#pragma once

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
 #include <xmmintrin.h>
 #define DELVOX_NO_DENORMALS_SSE 1
#endif

#include <cstdint>

namespace delvox
{

// While it lives, denormal results become zero and denormal inputs count as zero (on x86 both
// flush-to-zero and denormals-are-zero, on 64-bit ARM flush-to-zero), as juce::ScopedNoDenormals
// sets them; the mode before is restored at the end.
class ScopedNoDenormals
{
public:
    ScopedNoDenormals() noexcept
    {
#if DELVOX_NO_DENORMALS_SSE
        saved = _mm_getcsr();
        _mm_setcsr ((unsigned) saved | 0x8040u);
#elif defined(__aarch64__)
        asm volatile("mrs %0, fpcr"
                     : "=r"(saved));
        const std::uint64_t flushing = saved | (1u << 24);
        asm volatile("msr fpcr, %0"
                     :
                     : "ri"(flushing));
#endif
    }

    ~ScopedNoDenormals()
    {
#if DELVOX_NO_DENORMALS_SSE
        _mm_setcsr ((unsigned) saved);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0"
                     :
                     : "ri"(saved));
#endif
    }

    ScopedNoDenormals (const ScopedNoDenormals&) = delete;
    ScopedNoDenormals& operator= (const ScopedNoDenormals&) = delete;

private:
    std::uint64_t saved = 0;
};

} // namespace delvox
