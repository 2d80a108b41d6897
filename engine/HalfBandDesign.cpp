/*
 * Turns a transition width and a stopband level into allpass coefficients, and measures the delay
 * the resulting filter causes near zero frequency. The design step computes in double, finds an
 * odd order, derives one coefficient per pole pair from two fast-converging series, and deals them
 * alternately to the two paths as floats. The delay step multiplies each path's sections out into
 * polynomials, puts both paths over one denominator, and reads the phase of that fraction at a
 * single low frequency.
 */
#include "engine/HalfBandDesign.h"

#include <cmath>
#include <complex>

// Every expression keeps the order and the operand types of the JUCE code it matches; the file is
// built without contraction.

namespace delvox
{
namespace
{
constexpr double pi = 3.141592653589793238;
constexpr double twoPi = 2 * 3.141592653589793238;

using Polynomial = std::vector<float>;

// The product as juce::dsp::Polynomial computes it.
Polynomial product (const Polynomial& a, const Polynomial& b)
{
    const auto n1 = (int) a.size(), n2 = (int) b.size();
    const auto nMax = std::max (n1, n2);
    Polynomial result;

    // Sizes 3 and 2 give 4 coefficients: (1, 0, a) times (1, 0) is (1, 0, a, 0), trailing zero
    // kept.
    for (int i = 0; i < n1 + n2 - 1; ++i)
    {
        float value (0);
        for (int j = 0; j < nMax; ++j)
            if (j < n1 && i - j >= 0 && i - j < n2)
                value = value + a[(size_t) j] * b[(size_t) (i - j)];
        result.push_back (value);
    }
    return result;
}

Polynomial sum (const Polynomial& a, const Polynomial& b)
{
    // The longer operand must be the one copied, since the loop below writes only as far as b
    // reaches.
    if (a.size() < b.size())
        return sum (b, a);

    auto result = a;
    for (size_t i = 0; i < b.size(); ++i)
        result[i] += b[i];
    return result;
}
} // namespace

HalfBandDesign HalfBandDesign::design (float normalisedTransitionWidth, float stopbandDecibels)
{
    const double wt = twoPi * normalisedTransitionWidth;
    // The power is taken in float and only then widened; -80 dB gives about 1e-4.
    const double ds = stopbandDecibels > -300.0f ? std::pow (10.0f, stopbandDecibels * 0.05f) : 0.0f;

    auto k = std::pow (std::tan ((pi - wt) / 4), 2.0);
    auto kp = std::sqrt (1.0 - k * k);
    auto e = (1 - std::sqrt (kp)) / (1 + std::sqrt (kp)) * 0.5;
    auto q = e + 2 * std::pow (e, 5.0) + 15 * std::pow (e, 9.0) + 150 * std::pow (e, 13.0);

    auto k1 = ds * ds / (1 - ds * ds);
    // For a width of 0.1 and -80 dB, q is about 0.0204 and the ratio about 10.18, so n is 11: five
    // coefficients, three direct and two delayed.
    auto n = static_cast<int> (std::ceil (std::log (k1 * k1 / 16) / std::log (q)));

    if (n % 2 == 0)
        ++n;

    // An order of 1 would leave no coefficients at all; 3 gives one, in the direct path.
    if (n == 1)
        n = 3;

    const int numCoefficients = (n - 1) / 2;
    std::vector<double> ai;

    for (int i = 1; i <= numCoefficients; ++i)
    {
        double num = 0.0;
        double delta = 1.0;
        int m = 0;

        // q is below 1 and its exponent grows with the square of m, so the terms soon fall under
        // the threshold.
        while (std::abs (delta) > 1e-100)
        {
            delta = std::pow (-1, m) * std::pow (q, m * (m + 1))
                  * std::sin ((2 * m + 1) * pi * i / (double) n);
            num += delta;
            m++;
        }

        num *= 2 * std::pow (q, 0.25);

        double den = 0.0;
        // The first loop left delta below the threshold; without this reset the second would not
        // run.
        delta = 1.0;
        m = 1;

        while (std::abs (delta) > 1e-100)
        {
            delta = std::pow (-1, m) * std::pow (q, m * m)
                  * std::cos (m * twoPi * i / (double) n);
            den += delta;
            ++m;
        }

        // The sum began at m = 1; the leading 1 is the term for m = 0.
        den = 1 + 2 * den;

        auto wi = num / den;
        auto api = std::sqrt ((1 - wi * wi * k) * (1 - wi * wi / k)) / (1 + wi * wi);

        ai.push_back ((1 - api) / (1 + api));
    }

    HalfBandDesign result;
    for (int i = 0; i < numCoefficients; i += 2)
        result.direct.push_back (static_cast<float> (ai[(size_t) i]));
    for (int i = 1; i < numCoefficients; i += 2)
        result.delayed.push_back (static_cast<float> (ai[(size_t) i]));
    return result;
}

float HalfBandDesign::phaseDelay() const
{
    // Each path's numerator and denominator; a section is (a, 0, 1) over (1, 0, a), the delay
    // (0, 1) over (1, 0).
    Polynomial numerator1 { 1.0f }, denominator1 { 1.0f }, numerator2 { 1.0f }, denominator2 { 1.0f };

    for (auto a : direct)
    {
        numerator1 = product (numerator1, { a, 0.0f, 1.0f });
        denominator1 = product (denominator1, { 1.0f, 0.0f, a });
    }

    // The padding zero keeps numerator and denominator equally long, which the split by order
    // below relies on.
    numerator2 = product (numerator2, { 0.0f, 1.0f });
    denominator2 = product (denominator2, { 1.0f, 0.0f });

    for (auto a : delayed)
    {
        numerator2 = product (numerator2, { a, 0.0f, 1.0f });
        denominator2 = product (denominator2, { 1.0f, 0.0f, a });
    }

    // The paths are added without halving, as a positive constant gain does not alter the phase.
    const auto numerator = sum (product (numerator1, denominator2), product (numerator2, denominator1));
    const auto denominator = product (denominator1, denominator2);

    // Normalised as juce::dsp::IIR::Coefficients holds them: b0..bN, then a1..aN.
    std::vector<float> coefficients;
    const auto inversion = 1.0f / denominator[0];

    for (auto value : numerator)
        coefficients.push_back (value * inversion);

    for (size_t i = 1; i < denominator.size(); ++i)
        coefficients.push_back (denominator[i] * inversion);

    // juce::dsp::IIR::Coefficients::getPhaseForFrequency (0.0001, 1.0), evaluated at run time as
    // there: a compiler may fold a constant complex exponential with other rounding than the
    // library's.
    static volatile double atFrequency = 0.0001, atSampleRate = 1.0;
    const double frequency = atFrequency, sampleRate = atSampleRate;
    constexpr std::complex<double> j (0, 1);
    // One direct section alone gives 4 numerator and 3 remaining denominator values, 7 in all, so
    // order is 3.
    const auto order = (coefficients.size() - 1) / 2;

    std::complex<double> numeratorValue = 0.0, denominatorValue = 0.0, factor = 1.0;
    std::complex<double> jw = std::exp (-twoPi * frequency * j / sampleRate);

    for (size_t i = 0; i <= order; ++i)
    {
        numeratorValue += static_cast<double> (coefficients[i]) * factor;
        factor *= jw;
    }

    // The leading denominator coefficient is 1 and not stored, so the powers start at jw.
    denominatorValue = 1.0;
    factor = jw;

    for (size_t i = order + 1; i <= 2 * order; ++i)
    {
        denominatorValue += static_cast<double> (coefficients[i]) * factor;
        factor *= jw;
    }

    const auto phase = std::arg (numeratorValue / denominatorValue);
    // A delay of 6 samples shows as a phase of about -0.00377, which divided by 0.000628 gives 6
    // again.
    return static_cast<float> (-phase / (0.0001 * twoPi));
}

} // namespace delvox
