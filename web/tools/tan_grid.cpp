// The filters' tangents on the parameter grid: tan (pi * cutoff / rate) for every whole-Hz cutoff
// (and the top cutoff a rate allows) at the common sample rates, as the filter computes them.
// Natively it writes each argument and result (16 bytes each) to stdout; for WebAssembly it
// exports them, so build-web.sh can list where emscripten's C library rounds otherwise.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr double rates[] = { 8000, 11025, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000 };

std::vector<double> grid()
{
    std::vector<double> values;
    for (auto rate : rates)
    {
        const auto top = std::min (20000.0f, static_cast<float> (rate * 0.49));
        for (int hz = 20; hz <= 20001; ++hz)
        {
            const auto cutoff = hz == 20001 ? top : std::min ((float) hz, top);
            const auto argument = 3.141592653589793 * cutoff / rate;
            values.push_back (argument);
            values.push_back (std::tan (argument));
        }
    }
    return values;
}
} // namespace

extern "C" int tan_grid_size() { return (int) grid().size(); }

extern "C" void tan_grid (double* values)
{
    const auto all = grid();
    std::copy (all.begin(), all.end(), values);
}

#ifndef __EMSCRIPTEN__
int main()
{
    const auto all = grid();
    std::fwrite (all.data(), sizeof (double), all.size(), stdout);
}
#endif
