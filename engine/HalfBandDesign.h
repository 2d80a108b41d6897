#pragma once

#include <vector>

namespace delvox
{

// A half-band lowpass as two parallel paths of second-order allpass sections in z^-2, one of them
// after a delay of one sample, designed by the elliptic method (Valenzuela and Constantinides) with
// the arithmetic of juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod,
// so the coefficients are JUCE's, bit for bit. Each section is (a + z^-2) / (1 + a z^-2).
struct HalfBandDesign
{
    std::vector<float> direct;  // the sections' a of the direct path
    std::vector<float> delayed; // those of the delayed path, after its one-sample delay

    // normalisedTransitionWidth in (0, 0.5], stopbandDecibels in (-300, -10).
    static HalfBandDesign design (float normalisedTransitionWidth, float stopbandDecibels);

    // The phase delay at the lowest frequencies, in samples, as juce::dsp::Oversampling measures it:
    // from the structure's transfer function in float, at 0.0001 of the sample rate.
    float phaseDelay() const;
};

} // namespace delvox
