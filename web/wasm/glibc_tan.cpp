// tan as Debian's glibc computes it, on the grid the filters use: emscripten's C library rounds
// about 3 % of those tangents a step the other way. The build lists them (tan_table.inc, from
// web/tools/tan_table.mjs) and links every call of tan here (--wrap=tan).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

extern "C" double __real_tan (double);

namespace
{
struct Correction
{
    std::uint64_t argument;
    int step;
};

constexpr Correction corrections[] = {
#include "tan_table.inc"
};
} // namespace

extern "C" double __wrap_tan (double x)
{
    const auto result = __real_tan (x);
    std::uint64_t bits;
    std::memcpy (&bits, &x, sizeof (bits));

    const auto found = std::lower_bound (std::begin (corrections), std::end (corrections), bits,
                                         [] (const Correction& c, std::uint64_t b)
                                         { return c.argument < b; });
    if (found == std::end (corrections) || found->argument != bits)
        return result;

    std::uint64_t resultBits;
    std::memcpy (&resultBits, &result, sizeof (resultBits));
    resultBits += (std::uint64_t) (std::int64_t) found->step;
    double corrected;
    std::memcpy (&corrected, &resultBits, sizeof (corrected));
    return corrected;
}
