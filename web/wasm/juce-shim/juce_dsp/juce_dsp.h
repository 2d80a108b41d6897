/*
 * Designs half-band allpass filters, measures their phase, ramps values and holds sample memory.
 * FilterDesign works in double, stores each section as IIR::Coefficients, which normalise
 * themselves by a0, and returns the sections in two owning arrays, one per path;
 * getPhaseForFrequency reads the same packed layout. AudioBuffer owns its samples, whereas
 * AudioBlock only views memory that must outlive it. Accessors do not check their indices, so
 * callers must keep them in range. Regrouping a sum or product can change the last bit of a result
 * even where the algebra is equal.
 */
#pragma once

// The few JUCE 7.0.5 declarations the engine's sources use, with JUCE's arithmetic in JUCE's order,
// so that they compile without JUCE for WebAssembly and give the same samples: the half-band
// filter design and the phase measurement of juce::dsp::Oversampling, SmoothedValue (linear),
// and minimal blocks and buffers. Nothing else of JUCE is here.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#ifndef jassert
 // The expression is dropped unevaluated, so a condition with a side effect would not have that
 // effect.
 #define jassert(expression) ((void) 0)
 #define jassertfalse ((void) 0)
#endif

// Evaluates n more than once, so it needs a plain variable. -5e-9 becomes 0 and 2e-8 stays; a NaN
// also becomes 0, because the test is a negated pair of comparisons that it fails.
#define JUCE_SNAP_TO_ZERO(n)          \
 if (! (n < -1.0e-8f || n > 1.0e-8f)) \
  n = 0;

namespace juce
{
template <typename... Types>
void ignoreUnused (Types&&...) noexcept
{
}

template <typename Type>
constexpr Type jmin (Type a, Type b)
{
    // Gives a when the two are equal or one is a NaN, so swapping the arguments can change the
    // result.
    return b < a ? b : a;
}
template <typename Type>
constexpr Type jmin (Type a, Type b, Type c)
{
    return b < a ? (c < b ? c : b) : (c < a ? c : a);
}
template <typename Type>
constexpr Type jmax (Type a, Type b)
{
    return a < b ? b : a;
}
template <typename Type>
constexpr Type jlimit (Type lowerLimit, Type upperLimit, Type valueToConstrain) noexcept
{
    // A NaN fails both comparisons and comes back unconstrained.
    return valueToConstrain < lowerLimit ? lowerLimit : (upperLimit < valueToConstrain ? upperLimit : valueToConstrain);
}
template <typename Type1, typename Type2>
bool isPositiveAndBelow (Type1 valueToTest, Type2 upperLimit) noexcept
{
    // Zero passes and the limit itself does not: for a limit of 2, only 0 and 1 pass among whole
    // numbers.
    return Type1() <= valueToTest && valueToTest < static_cast<Type1> (upperLimit);
}
inline int roundToInt (double value) noexcept
{
    union
    {
        int asInt[2];
        double asDouble;
    } n;
    // The constant is 1.5 * 2^52, where neighbouring doubles lie 1 apart, so the addition itself
    // rounds to a whole number and leaves it in the low 32 bits. Ties go to even: 2.5 gives 2 and
    // 3.5 gives 4. The value must fit an int.
    n.asDouble = value + 6755399441055744.0;
    return n.asInt[0]; // little-endian
}

// The part of juce::Array the engine uses.
template <typename ElementType>
class Array
{
public:
    void clear() noexcept { values.clear(); }
    void add (ElementType value) { values.push_back (value); }
    int size() const noexcept { return (int) values.size(); }
    ElementType operator[] (int index) const noexcept { return values[(size_t) index]; }
    ElementType* data() noexcept { return values.data(); }
    const ElementType* data() const noexcept { return values.data(); }

private:
    std::vector<ElementType> values;
};

template <typename FloatType>
struct MathConstants
{
    static constexpr FloatType pi = static_cast<FloatType> (3.141592653589793238L);
    static constexpr FloatType twoPi = static_cast<FloatType> (2 * 3.141592653589793238L);
};

template <typename Type>
struct Decibels
{
};

namespace ValueSmoothingTypes
{
// Only a tag: SmoothedValue does not look at its second template argument, so its steps are linear
// whatever is given.
struct Linear
{
};
} // namespace ValueSmoothingTypes

// JUCE's SmoothedValue with linear steps.
template <typename FloatType, typename SmoothingType = ValueSmoothingTypes::Linear>
class SmoothedValue
{
public:
    SmoothedValue() = default;
    explicit SmoothedValue (FloatType initialValue) noexcept : currentValue (initialValue),
                                                               target (initialValue) {}

    bool isSmoothing() const noexcept { return countdown > 0; }
    FloatType getCurrentValue() const noexcept { return currentValue; }
    FloatType getTargetValue() const noexcept { return target; }

    void setCurrentAndTargetValue (FloatType newValue) noexcept
    {
        target = currentValue = newValue;
        countdown = 0;
    }

    // Part steps are dropped: 0.01 s at 22050 Hz is 220.5, so 220 steps. A ramp shorter than one
    // sample gives 0 steps, and later targets then apply at once.
    void reset (double sampleRate, double rampLengthInSeconds) noexcept { reset ((int) std::floor (rampLengthInSeconds * sampleRate)); }

    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        // Also ends a running ramp, by jumping to its target.
        setCurrentAndTargetValue (target);
    }

    void setTargetValue (FloatType newValue) noexcept
    {
        // Without this return, setting the same target on every block would restart the countdown
        // each time and stretch the ramp.
        if (newValue == target)
            return;

        // No steps means no ramp, and the division below would be by 0.
        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;
        // Measured from the current value, so a new target in mid-ramp bends the line without a
        // jump. From 0 to 1 in 4 steps the step is 0.25, and getNextValue gives 0.25, 0.5, 0.75
        // and 1.
        step = (target - currentValue) / (FloatType) countdown;
    }

    FloatType getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;

        --countdown;

        // The last step takes the target itself, so the rounding errors added up along the ramp do
        // not remain in the value.
        if (isSmoothing())
            currentValue += step;
        else
            currentValue = target;

        return currentValue;
    }

private:
    FloatType currentValue = 0, target = 0, step = 0;
    int countdown = 0, stepsToTarget = 0;
};

// Channels of samples owned by the buffer.
template <typename Type>
class AudioBuffer
{
public:
    AudioBuffer() = default;
    AudioBuffer (int numChannels, int numSamples) { setSize (numChannels, numSamples); }

    // The three flags are accepted and ignored: the old samples are not kept whatever they say,
    // and every sample is zero afterwards. Pointers taken before the call must be fetched again.
    void setSize (int numChannels, int numSamples, bool = false, bool = false, bool = false)
    {
        channels = numChannels;
        samples = numSamples;
        data.assign ((size_t) (channels * samples), Type());
    }

    void clear() noexcept { std::fill (data.begin(), data.end(), Type()); }
    int getNumChannels() const noexcept { return channels; }
    int getNumSamples() const noexcept { return samples; }
    // Channels lie one after another: with 512 samples each, sample 3 of channel 1 is element 515.
    Type getSample (int channel, int index) const noexcept { return data[(size_t) (channel * samples + index)]; }
    Type* getWritePointer (int channel) noexcept { return data.data() + channel * samples; }
    const Type* getReadPointer (int channel) const noexcept { return data.data() + channel * samples; }

private:
    std::vector<Type> data;
    int channels = 0, samples = 0;
};

namespace dsp
{
struct ProcessSpec
{
    double sampleRate;
    std::uint32_t maximumBlockSize;
    std::uint32_t numChannels;
};

enum class StateVariableTPTFilterType
{
    lowpass,
    bandpass,
    highpass
};

namespace util
{
inline void snapToZero (float& x) noexcept { JUCE_SNAP_TO_ZERO (x); }
} // namespace util

// Channel pointers, a start and a length; nothing owned.
template <typename SampleType>
class AudioBlock
{
public:
    // Keeps the address of the pointer array, not a copy of it, so that array must live as long as
    // the block and each of its sub-blocks.
    AudioBlock (SampleType* const* channelData, size_t numChannels, size_t numSamples) noexcept
        : channels (channelData),
          numChannels (numChannels),
          numSamples (numSamples)
    {
    }

    // Lets a block of float be passed where a block of const float is wanted. It reads the other
    // type's private members, hence the friend declaration below.
    template <typename Other>
    AudioBlock (const AudioBlock<Other>& other) noexcept
        : channels (other.channels),
          numChannels (other.numChannels),
          numSamples (other.numSamples),
          start (other.start)
    {
    }

    size_t getNumChannels() const noexcept { return numChannels; }
    size_t getNumSamples() const noexcept { return numSamples; }
    SampleType* getChannelPointer (size_t channel) const noexcept { return channels[channel] + start; }
    SampleType getSample (int channel, int index) const noexcept { return channels[channel][start + (size_t) index]; }

    AudioBlock getSubBlock (size_t newStart, size_t length) const noexcept
    {
        auto block = *this;
        // Adds to the start already there, so sub-blocks nest: one at 16 and then one at 8 within
        // it begins at sample 24. The length is taken as given, not checked against the parent's.
        block.start += newStart;
        block.numSamples = length;
        return block;
    }

    template <typename>
    friend class AudioBlock;

private:
    SampleType* const* channels;
    size_t numChannels, numSamples, start = 0;
};

template <typename NumericType>
class Polynomial
{
public:
    // The polynomial 0, of order 0. The index of a coefficient is its power of the variable.
    Polynomial() { coeffs.push_back (0); }
    Polynomial (std::initializer_list<NumericType> items) : coeffs (items) {}

    NumericType operator[] (int index) const noexcept { return coeffs[(size_t) index]; }
    int getOrder() const noexcept { return (int) coeffs.size() - 1; }

    Polynomial getSumWith (const Polynomial& other) const
    {
        // The longer operand has to be the one copied, or the loop would write past the result's
        // end. The swapped call cannot swap again.
        if (coeffs.size() < other.coeffs.size())
            return other.getSumWith (*this);

        auto result = *this;
        for (size_t i = 0; i < other.coeffs.size(); ++i)
            result.coeffs[i] += other.coeffs[i];
        return result;
    }

    Polynomial getProductWith (const Polynomial& other) const
    {
        Polynomial result;
        // The default constructor has put a 0 in the list; left there, it would move every
        // coefficient up by one power.
        result.coeffs.clear();

        const auto N1 = (int) coeffs.size(), N2 = (int) other.coeffs.size();
        const auto Nmax = jmax (N1, N2);
        // Multiplying convolves the two lists: (1 + 2x)(3 + 4x) has 2 + 2 - 1 = 3 coefficients, 3,
        // 4 + 6 = 10 and 8.
        const auto N = N1 + N2 - 1;

        for (int i = 0; i < N; ++i)
        {
            NumericType value (0);
            for (int j = 0; j < Nmax; ++j)
                if (j >= 0 && j < N1 && i - j >= 0 && i - j < N2)
                    value = value + (*this)[j] * other[i - j];
            result.coeffs.push_back (value);
        }

        return result;
    }

private:
    std::vector<NumericType> coeffs;
};

namespace IIR
{
// The normalised coefficients b0..bn, a1..an of a filter, as JUCE keeps them.
template <typename NumericType>
struct Coefficients
{
    Coefficients() = default;

    Coefficients (NumericType b0, NumericType b1, NumericType a0, NumericType a1) { assign ({ b0, b1, a0, a1 }); }

    Coefficients (NumericType b0, NumericType b1, NumericType b2, NumericType a0, NumericType a1, NumericType a2)
    {
        assign ({ b0, b1, b2, a0, a1, a2 });
    }

    // An order n filter keeps 2n + 1 values, as a0 is not stored: 3 values are order 1, 5 are
    // order 2. It needs coefficients to have been assigned.
    size_t getFilterOrder() const noexcept { return ((size_t) coefficients.size() - 1) / 2; }
    NumericType* getRawCoefficients() noexcept { return coefficients.data(); }

    double getPhaseForFrequency (double frequency, double sampleRate) const noexcept
    {
        constexpr std::complex<double> j (0, 1);
        const auto order = getFilterOrder();
        const auto* coefs = coefficients.data();

        std::complex<double> numerator = 0.0, denominator = 0.0, factor = 1.0;
        // A delay of one sample at this frequency; factor runs through its powers, one for each
        // coefficient.
        std::complex<double> jw = std::exp (-MathConstants<double>::twoPi * frequency * j / sampleRate);

        for (size_t n = 0; n <= order; ++n)
        {
            numerator += static_cast<double> (coefs[n]) * factor;
            factor *= jw;
        }

        // Starts at 1 for the normalised a0, which is missing from the list, so the first power
        // used is that of a1.
        denominator = 1.0;
        factor = jw;

        for (size_t n = order + 1; n <= 2 * order; ++n)
        {
            denominator += static_cast<double> (coefs[n]) * factor;
            factor *= jw;
        }

        // In radians and wrapped to the range -pi to pi, so longer delays fold over. The pure
        // delay 0, 1, 1, 0 at a quarter of the sample rate gives -pi / 2.
        return std::arg (numerator / denominator);
    }

    Array<NumericType> coefficients;

private:
    void assign (std::initializer_list<NumericType> values)
    {
        coefficients.clear();

        // The b values fill the first half and the a values the second, so a0 is at index 2 of 4
        // or 3 of 6.
        const auto a0index = values.size() / 2;
        const auto a0 = values.begin()[a0index];
        // An a0 of 0 gives an inverse of 0, which makes the coefficients 0 instead of infinite.
        // Multiplying by the inverse can round differently from dividing by a0.
        const auto a0inv = a0 != 0 ? static_cast<NumericType> (1) / a0 : NumericType();

        for (size_t i = 0; i < values.size(); ++i)
            if (i != a0index)
                coefficients.add (values.begin()[i] * a0inv);
    }
};
} // namespace IIR
} // namespace dsp

// Owns the objects it is given.
template <typename ObjectType>
class ReferenceCountedArray
{
public:
    ReferenceCountedArray() = default;
    // Two arrays with the same pointers would each delete the objects, so only moving is allowed;
    // the moved-from vector is left empty and deletes nothing.
    ReferenceCountedArray (const ReferenceCountedArray&) = delete;
    ReferenceCountedArray (ReferenceCountedArray&& other) noexcept : objects (std::move (other.objects)) {}
    ~ReferenceCountedArray()
    {
        for (auto* object : objects)
            delete object;
    }

    // Takes ownership without keeping a count: the object must come from new, be added once and
    // not be deleted elsewhere. Pointers handed out hold while the array lives.
    void add (ObjectType* object) { objects.push_back (object); }
    int size() const noexcept { return (int) objects.size(); }
    ObjectType* getObjectPointer (int index) const noexcept { return objects[(size_t) index]; }
    auto begin() const noexcept { return objects.begin(); }
    auto end() const noexcept { return objects.end(); }

private:
    std::vector<ObjectType*> objects;
};

namespace dsp
{
template <typename FloatType>
struct FilterDesign
{
    struct IIRPolyphaseAllpassStructure
    {
        ReferenceCountedArray<IIR::Coefficients<FloatType>> directPath, delayedPath;
    };

    // JUCE's elliptic half-band design as two paths of allpass sections.
    static IIRPolyphaseAllpassStructure designIIRLowpassHalfBandPolyphaseAllpassMethod (FloatType normalisedTransitionWidth,
                                                                                        FloatType stopbandAmplitudedB)
    {
        const double wt = MathConstants<double>::twoPi * normalisedTransitionWidth;
        // From dB to amplitude: -60 dB gives 0.001.
        const double ds = stopbandAmplitudedB > static_cast<FloatType> (-300.0)
                            ? std::pow (FloatType (10.0), stopbandAmplitudedB * FloatType (0.05))
                            : FloatType();

        // The modulus of the elliptic design. The width is a fraction of the sample rate and must
        // lie between 0 and 0.5, which keeps k between 1 and 0. A width of 0.1 gives k of about
        // 0.528; a narrower one brings k nearer 1 and needs a higher order.
        auto k = std::pow (std::tan ((MathConstants<double>::pi - wt) / 4), 2.0);
        auto kp = std::sqrt (1.0 - k * k);
        auto e = (1 - std::sqrt (kp)) / (1 + std::sqrt (kp)) * 0.5;
        // A short series for the elliptic nome q of k; e is below 0.5 and the powers shrink fast.
        // For a width of 0.1, q is about 0.0204.
        auto q = e + 2 * std::pow (e, 5.0) + 15 * std::pow (e, 9.0) + 150 * std::pow (e, 13.0);

        auto k1 = ds * ds / (1 - ds * ds);
        // The lowest order that meets the stopband, rounded up. With width 0.1 and -60 dB, k1 is
        // about 1e-6 and the quotient about 7.8, so n is 8, and 9 after the next step.
        int n = roundToInt (std::ceil (std::log (k1 * k1 / 16) / std::log (q)));

        // The order must be odd: N sections of order 2 and a single delay make 2N + 1, here 9 = 2
        // * 4 + 1.
        if (n % 2 == 0)
            ++n;

        // Order 1 would give N = 0 and leave the direct path without a section.
        if (n == 1)
            n = 3;

        const int N = (n - 1) / 2;
        std::vector<double> ai;

        for (int i = 1; i <= N; ++i)
        {
            double num = 0.0;
            double delta = 1.0;
            int m = 0;

            // Sums a theta series until a term is far too small to matter. delta starts at 1 so
            // that the loop is entered, and q below 1 makes the terms die out.
            while (std::abs (delta) > 1e-100)
            {
                delta = std::pow (-1, m) * std::pow (q, m * (m + 1))
                      * std::sin ((2 * m + 1) * MathConstants<double>::pi * i / (double) n);
                num += delta;
                m++;
            }

            num *= 2 * std::pow (q, 0.25);

            double den = 0.0;
            delta = 1.0;
            // This series starts at 1; its term for m = 0 is the 1 added after the loop.
            m = 1;

            while (std::abs (delta) > 1e-100)
            {
                delta = std::pow (-1, m) * std::pow (q, m * m)
                      * std::cos (m * MathConstants<double>::twoPi * i / (double) n);
                den += delta;
                ++m;
            }

            den = 1 + 2 * den;

            auto wi = num / den;
            auto api = std::sqrt ((1 - wi * wi * k) * (1 - wi * wi / k)) / (1 + wi * wi);

            // Turns api into the section's coefficient: 1 gives 0 and 0 gives 1, so an api between
            // them stays inside that range.
            ai.push_back ((1 - api) / (1 + api));
        }

        IIRPolyphaseAllpassStructure structure;

        // Even entries go to the direct path. With coefficient a, each section is (a + z^-2) / (1
        // + a z^-2), whose mirrored coefficients pass all frequencies at gain 1 and change only
        // the phase.
        for (int i = 0; i < N; i += 2)
            structure.directPath.add (new IIR::Coefficients<FloatType> (static_cast<FloatType> (ai[(size_t) i]),
                                                                        0, 1, 1, 0, static_cast<FloatType> (ai[(size_t) i])));

        // A plain delay of one sample, placed first in this path.
        structure.delayedPath.add (new IIR::Coefficients<FloatType> (0, 1, 1, 0));

        // The odd entries; for N = 1 there are none and the path is the delay alone.
        for (int i = 1; i < N; i += 2)
            structure.delayedPath.add (new IIR::Coefficients<FloatType> (static_cast<FloatType> (ai[(size_t) i]),
                                                                         0, 1, 1, 0, static_cast<FloatType> (ai[(size_t) i])));

        // The arrays cannot be copied, so ownership of the sections passes to the caller.
        return structure;
    }
};
} // namespace dsp
} // namespace juce
