#pragma once

#include <cmath>

// The link between drive and output, in one place for the processor, the editor and the renderer.

// Whether a "link" value (raw or normalised, they are the same) switches the link on. A value that
// is not a number counts as on.
constexpr bool isLinkOn (float value) noexcept { return ! (value < 0.5f); }

// The output gain in dB that the link sets for a drive of 0 to 11: 0 dB at drive 0, -20 dB at 11.
// The drive over 11 in single precision, the power and the factor in double, the result rounded to
// single: every caller gets the same float for the same drive, so what the editor writes into
// "POST-GAIN" and what the processor applies without an editor agree to the bit.
inline float linkedPostGainDb (float drive) noexcept
{
    const float proportion = drive / 11.0f;
    return static_cast<float> (std::pow (static_cast<double> (proportion), 0.6) * -20.0);
}
