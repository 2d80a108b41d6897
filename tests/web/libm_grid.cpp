// Every C library function the web's engine calls, over the grid of values it calls them on,
// hashed bit for bit: built natively (prints the hashes) and for WebAssembly as delvox.wasm is
// built (exports them), so the web test can compare Debian's glibc with what the module computes.
// The filter design is the engine's (engine/HalfBandDesign.cpp), natively and in WebAssembly.
#include "core/LinkLaw.h"

#include "engine/HalfBandDesign.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace
{
struct Hash
{
    std::uint64_t value = 1469598103934665603ull;

    template <typename T>
    void add (T x) noexcept
    {
        unsigned char bytes[sizeof (T)];
        std::memcpy (bytes, &x, sizeof (T));
        for (auto byte : bytes)
            value = (value ^ byte) * 1099511628211ull;
    }
};

constexpr double rates[] = { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };

// The cutoffs on their 1 Hz grid, limited to what a rate allows, as the filters turn them into
// coefficients.
std::uint64_t filterTan()
{
    Hash hash;
    for (auto rate : rates)
    {
        const auto top = std::min (20000.0f, static_cast<float> (rate * 0.49));
        for (int hz = 20; hz <= 20000; ++hz)
            hash.add (std::tan (3.141592653589793 * std::min ((float) hz, top) / rate));
    }
    return hash.value;
}

// The gains of the drive (0 to 11 on its 0.1 grid as the parameter holds it, 40 dB at 11) and of
// the output (-20 to 0 dB on its grid, and the link law's values), as the engine's gain ramp makes
// them from decibels; and on a grid ten times finer.
std::uint64_t gains()
{
    Hash hash;
    const auto gain = [] (float decibels)
    { return std::pow (10.0f, decibels * 0.05f); };
    for (int k = 0; k <= 110; ++k)
    {
        const auto drive = 0.0f + 0.1f * (float) k;
        hash.add (gain (drive / 11.0f * 40.0f));
        hash.add (linkedPostGainDb (drive));
        hash.add (gain (linkedPostGainDb (drive)));
    }
    for (int k = 0; k <= 200; ++k)
        hash.add (gain (-20.0f + 0.1f * (float) k));
    for (int step = -2000; step <= 4000; ++step)
        hash.add (gain ((float) step * 0.01f));
    return hash.value;
}

// The skewed cutoff parameters' normalisation and back, every whole Hz and in between.
std::uint64_t skew()
{
    Hash hash;
    for (int tenth = 200; tenth <= 200000; ++tenth)
    {
        const auto proportion = ((float) tenth * 0.1f - 20.0f) / 19980.0f;
        const auto normalised = std::pow (proportion, 0.232f);
        hash.add (normalised);
        if (normalised > 0.0f)
            hash.add (std::exp (std::log (normalised) / 0.232f));
    }
    return hash.value;
}

// The oversampler's filter design (its tangents, powers, logarithms, roots, sines and cosines of
// fixed arguments) for the eight stages' arguments, and its phase delay (a complex exponential,
// division and argument).
std::uint64_t design()
{
    Hash hash;
    for (int n = 0; n < 4; ++n)
    {
        for (const auto [width, attenuation] : { std::pair { 0.10f, -90.0f }, std::pair { 0.12f, -75.0f } })
        {
            const auto stage = delvox::HalfBandDesign::design (width * (n == 0 ? 0.5f : 1.0f), attenuation + 10.0f * (float) n);
            for (const auto* path : { &stage.direct, &stage.delayed })
                for (auto a : *path)
                    hash.add (a);
            hash.add (stage.phaseDelay());
        }
    }
    return hash.value;
}
} // namespace

extern "C" std::uint64_t grid_hash (int which)
{
    switch (which)
    {
        case 0:
            return filterTan();
        case 1:
            return gains();
        case 2:
            return skew();
        case 3:
            return design();
        default:
            return 0;
    }
}

#ifndef __EMSCRIPTEN__
int main()
{
    for (int which = 0; which < 4; ++which)
        std::printf ("%llu\n", (unsigned long long) grid_hash (which));
}
#endif
