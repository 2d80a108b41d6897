#include "engine/CutFilters.h"

#include <algorithm>

namespace delvox
{
namespace
{
using Filter = StateVariableFilter;

// (first, first, second, second)
void setPair (float* lanes, float first, float second) noexcept
{
    const float values[] = { first, first, second, second };
    std::copy (values, values + 4, lanes);
}

// All bits in the lanes whose filter returns the output of this type; the filter returns the
// lowpass output for any type it does not name.
void setOutputMask (std::uint32_t* lanes, Filter::Type first, Filter::Type second, Filter::Type ofType) noexcept
{
    const auto returns = [ofType] (Filter::Type type)
    {
        if (type != Filter::Type::bandpass && type != Filter::Type::highpass)
            type = Filter::Type::lowpass;

        return type == ofType ? ~0u : 0u;
    };

    const std::uint32_t bits[] = { returns (first), returns (first), returns (second), returns (second) };
    std::copy (bits, bits + 4, lanes);
}

} // namespace

void setSeriesCoefficients (SeriesFilterMemory& memory, Filter::Coefficients c1, Filter::Type type1,
                            Filter::Coefficients c2, Filter::Type type2) noexcept
{
    setPair (memory.g, c1.g, c2.g);
    setPair (memory.h, c1.h, c2.h);
    // The filter sums these in every sample; the sum is the same each time.
    setPair (memory.gPlusR2, c1.g + c1.R2, c2.g + c2.R2);

    setOutputMask (memory.lowpass, type1, type2, Filter::Type::lowpass);
    setOutputMask (memory.bandpass, type1, type2, Filter::Type::bandpass);
    setOutputMask (memory.highpass, type1, type2, Filter::Type::highpass);
}

void CutFilterPair::prepare (double newSampleRate, float newResonance) noexcept
{
    sampleRate = newSampleRate;
    resonance = newResonance;
    setCutoffs (1000.0f, 1000.0f);
    reset();
}

void CutFilterPair::setCutoffs (float hiCutHz, float lowCutHz) noexcept
{
    setSeriesCoefficients (memory, Filter::design (sampleRate, hiCutHz, resonance), Filter::Type::lowpass,
                           Filter::design (sampleRate, lowCutHz, resonance), Filter::Type::highpass);
}

void CutFilterPair::reset() noexcept
{
    std::fill (std::begin (memory.s1), std::end (memory.s1), 0.0f);
    std::fill (std::begin (memory.s2), std::end (memory.s2), 0.0f);
}

bool CutFilterPair::isAtRest() const noexcept
{
    const auto isZero = [] (float value)
    { return value == 0.0f; };
    return std::all_of (std::begin (memory.s1), std::end (memory.s1), isZero)
        && std::all_of (std::begin (memory.s2), std::end (memory.s2), isZero);
}

} // namespace delvox
