#include "engine/StereoOversampler.h"

#include "engine/FastTanh.h"
#include "engine/FourLanes.h"
#include "engine/SeriesFilters.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

// The AVX2 and AVX-512 codes are the SSE2 code compiled again for them, in functions of their own
// that run only where the processor has them; everything else in the program stays on the
// baseline.
#if DELVOX_OVERSAMPLER_SSE2 && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
 #define DELVOX_OVERSAMPLER_WIDER 1
#else
 #define DELVOX_OVERSAMPLER_WIDER 0
#endif

namespace delvox
{
namespace
{
using namespace lanes;

//==============================================================================
// Four float lanes. Within a 2x stage the lanes are: direct path left, direct path right, delayed
// path left, delayed path right. A pair of consecutive samples of an interleaved stereo stream,
// (left t, right t, left t+1, right t+1), has the same layout: the direct path takes the even
// sample, the delayed path the odd one.
// One 2x stage: a cascade of first-order allpass sections out = a * in + s, s = in - a * out, the
// direct path's in lanes 0-1 and the delayed path's in lanes 2-3. When the delayed path has one
// section fewer, the last vector's coefficient is 0 in lanes 2-3 and the delayed path's output is
// taken before it.
template <int directSections, int delayedSections>
struct Stage
{
    static_assert (delayedSections == directSections || delayedSections == directSections - 1);
    static constexpr size_t numVectors = (size_t) directSections;
    static constexpr size_t lastDelayedVector = (size_t) delayedSections - 1;

    struct Output
    {
        Vec direct, delayed; // lanes 0-1 and 2-3 are the paths' outputs
    };

    Vec a[numVectors], s[numVectors];

    Stage (const float* coefficients, const float* states) noexcept
    {
        for (size_t n = 0; n < numVectors; ++n)
        {
            a[n] = load (coefficients + 4 * n);
            s[n] = load (states + 4 * n);
        }
    }

    // JUCE snaps the states after each call.
    void saveSnapped (float* states) const noexcept
    {
        for (size_t n = 0; n < numVectors; ++n)
            store (states + 4 * n, snapToZero (s[n]));
    }

    Output run (Vec in) noexcept { return run<false> (in, in, in); }

    // As run, but in the lanes set in keep (update is its complement) the states stay as they
    // were: mono's lanes that have no frame in a pass.
    template <bool masked>
    Output run (Vec in, Vec keep, Vec update) noexcept
    {
        Output result {};

        for (size_t n = 0; n < numVectors; ++n)
        {
            const auto out = add (mul (a[n], in), s[n]);
            const auto next = sub (in, mul (a[n], out));
            s[n] = masked ? bitOr (bitAnd (s[n], keep), bitAnd (next, update)) : next;
            in = out;

            if (n == lastDelayedVector)
                result.delayed = out;
        }

        result.direct = in;
        return result;
    }

    // Upsampling: the even output in the direct lanes, the odd one in the delayed lanes.
    Vec runToPair (Vec in) noexcept
    {
        const auto out = run (in);

        if constexpr (directSections == delayedSections)
            return out.direct;
        else
            return lowThenHigh (out.direct, out.delayed);
    }
};

// Allpass sections per 2x stage in JUCE's design for maximum quality, from the host rate up.
constexpr int upSections[] = { 7, 5, 4, 4 };
constexpr int downSections[] = { 6, 4, 3, 3 };

template <int numSections>
using StageWith = Stage<numSections - numSections / 2, numSections / 2>;

constexpr size_t vectorOffset (const int* sections, int stage)
{
    size_t offset = 0;
    for (int n = 0; n < stage; ++n)
        offset += (size_t) (sections[n] - sections[n] / 2);
    return 4 * offset;
}

// The four 2x stages of one direction, numbered from the host rate up, loaded from the object's
// arrays.
template <const int* sections>
struct Stages
{
    Stages (const float* coefficients, const float* states) noexcept
        : stage0 (coefficients + vectorOffset (sections, 0), states + vectorOffset (sections, 0)),
          stage1 (coefficients + vectorOffset (sections, 1), states + vectorOffset (sections, 1)),
          stage2 (coefficients + vectorOffset (sections, 2), states + vectorOffset (sections, 2)),
          stage3 (coefficients + vectorOffset (sections, 3), states + vectorOffset (sections, 3))
    {
    }

    // JUCE snaps each stage's states once it has run over the block, empty blocks included.
    void saveSnapped (float* states) const noexcept
    {
        stage0.saveSnapped (states + vectorOffset (sections, 0));
        stage1.saveSnapped (states + vectorOffset (sections, 1));
        stage2.saveSnapped (states + vectorOffset (sections, 2));
        stage3.saveSnapped (states + vectorOffset (sections, 3));
    }

    StageWith<sections[0]> stage0;
    StageWith<sections[1]> stage1;
    StageWith<sections[2]> stage2;
    StageWith<sections[3]> stage3;
};

// Upsampling by one stage: one input frame (left, right, left, right) in, the two output frames
// out in the same form, ready for the next stage.
template <typename StageType>
inline void upsampleBy2 (StageType& stage, Vec in, Vec& even, Vec& odd) noexcept
{
    const auto out = stage.run (in);
    even = lowHalves (out.direct, out.direct);
    odd = highHalves (out.delayed, out.delayed);
}

// Downsampling by one stage: two interleaved input pairs in, one interleaved output pair out.
// Each output sample is (previous delayed-path output + direct-path output) * 0.5.
template <typename StageType>
inline Vec downsampleBy2 (StageType& stage, Vec& delayed, Vec first, Vec second) noexcept
{
    const auto a = stage.run (first);
    const auto b = stage.run (second);
    const auto sum = add (highHalves (delayed, a.delayed), lowHalves (a.direct, b.direct));
    delayed = b.delayed;
    return mul (sum, broadcast (0.5f));
}

// Runs front (i, x) for each frame i and back (x, i) on its result one frame later, so that each
// loop pass holds two independent dependency chains.
template <size_t numCarried, typename Front, typename Back>
inline void runSkewed (size_t numSamples, Front&& front, Back&& back) noexcept
{
    if (numSamples == 0)
        return;

    Vec carried[numCarried];
    front (size_t { 0 }, carried);

    for (size_t i = 1; i < numSamples; ++i)
    {
        Vec next[numCarried];
        front (i, next);
        back (carried, i - 1);

        for (size_t k = 0; k < numCarried; ++k)
            carried[k] = next[k];
    }

    back (carried, numSamples - 1);
}

#if defined(__GNUC__) && DELVOX_OVERSAMPLER_SSE2
// Eight or sixteen lanes as GCC and Clang vector extensions, in as many registers as a code needs
// for them: two or four in the SSE2 code, one or two of 256 bits in the AVX2 code, one of 256 or
// 512 bits in the AVX-512 code.
typedef float Float8 __attribute__ ((vector_size (32)));
typedef std::uint32_t Bits8 __attribute__ ((vector_size (32)));
typedef std::int32_t Int8 __attribute__ ((vector_size (32)));
typedef float Float16 __attribute__ ((vector_size (64)));
typedef std::uint32_t Bits16 __attribute__ ((vector_size (64)));
typedef std::int32_t Int16 __attribute__ ((vector_size (64)));

template <typename Float, typename Bits, typename Int>
struct VectorTanhOps
{
    static Bits bitsOf (Float x) noexcept { return (Bits) x; }
    static Float floatWithBits (Bits bits) noexcept { return (Float) bits; }
    static Bits bitsOf (Int n) noexcept { return (Bits) n; }
    static Int truncated (Float x) noexcept { return __builtin_convertvector(x, Int); }
    static Float converted (Int n) noexcept { return __builtin_convertvector(n, Float); }
    static Bits allBitsIf (Int condition) noexcept { return (Bits) condition; }
    static Bits minimum (Bits a, std::uint32_t b) noexcept { return a < b ? a : Bits {} + b; }
};

using Tanh8Steps = FastTanhSteps<VectorTanhOps<Float8, Bits8, Int8>, Float8>;
using Tanh16Steps = FastTanhSteps<VectorTanhOps<Float16, Bits16, Int16>, Float16>;
#endif

template <int n>
using Index = std::integral_constant<int, n>;

// Where the shaper's samples go: sixteen to a register in the AVX-512 code, eight in the AVX2
// code, through memory in the rest (and where the compiler has no vector extensions).
enum class ShaperLanes
{
    memory,
    eight,
    sixteen
};

template <StereoOversampler::Vectors code>
constexpr ShaperLanes shaperLanes() noexcept
{
#if defined(__GNUC__) && DELVOX_OVERSAMPLER_SSE2
    if (code == StereoOversampler::Vectors::avx512)
        return ShaperLanes::sixteen;

    if (code == StereoOversampler::Vectors::avx2)
        return ShaperLanes::eight;
#endif
    return ShaperLanes::memory;
}

constexpr int shaperSteps = FastTanhSteps<ScalarTanhOps, float>::numSteps;

// The shaper on four vectors in FastTanhSteps' steps: run steps 0 to shaperSteps - 1 in order,
// then finish(), which stores the shaped samples back. Through memory, all of it runs in finish().
template <ShaperLanes lanes>
class FourVectorShaper
{
public:
    explicit FourVectorShaper (Vec* vectorsToShape) noexcept : vectors (vectorsToShape) {}

    template <int step>
    void run() noexcept
    {
    }

    void finish() noexcept
    {
        alignas (16) float values[16];

        for (int k = 0; k < 4; ++k)
            store (values + 4 * k, vectors[k]);

        fastTanhInPlace (values, 16);

        for (int k = 0; k < 4; ++k)
            vectors[k] = load (values + 4 * k);
    }

private:
    Vec* vectors;
};

#if defined(__GNUC__) && DELVOX_OVERSAMPLER_SSE2
template <>
class FourVectorShaper<ShaperLanes::sixteen>
{
public:
    explicit FourVectorShaper (Vec* vectorsToShape) noexcept
        : vectors (vectorsToShape),
          steps (__builtin_shufflevector (__builtin_shufflevector (vectors[0], vectors[1], 0, 1, 2, 3, 4, 5, 6, 7),
                                          __builtin_shufflevector (vectors[2], vectors[3], 0, 1, 2, 3, 4, 5, 6, 7),
                                          0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15))
    {
    }

    template <int step>
    void run() noexcept
    {
        steps.template run<step>();
    }

    void finish() noexcept
    {
        const auto y = steps.result();
        vectors[0] = __builtin_shufflevector (y, y, 0, 1, 2, 3);
        vectors[1] = __builtin_shufflevector (y, y, 4, 5, 6, 7);
        vectors[2] = __builtin_shufflevector (y, y, 8, 9, 10, 11);
        vectors[3] = __builtin_shufflevector (y, y, 12, 13, 14, 15);
    }

private:
    Vec* vectors;
    Tanh16Steps steps;
};

template <>
class FourVectorShaper<ShaperLanes::eight>
{
public:
    explicit FourVectorShaper (Vec* vectorsToShape) noexcept
        : vectors (vectorsToShape),
          low (__builtin_shufflevector (vectors[0], vectors[1], 0, 1, 2, 3, 4, 5, 6, 7)),
          high (__builtin_shufflevector (vectors[2], vectors[3], 0, 1, 2, 3, 4, 5, 6, 7))
    {
    }

    template <int step>
    void run() noexcept
    {
        low.template run<step>();
        high.template run<step>();
    }

    void finish() noexcept
    {
        const auto y = low.result(), z = high.result();
        vectors[0] = __builtin_shufflevector (y, y, 0, 1, 2, 3);
        vectors[1] = __builtin_shufflevector (y, y, 4, 5, 6, 7);
        vectors[2] = __builtin_shufflevector (z, z, 0, 1, 2, 3);
        vectors[3] = __builtin_shufflevector (z, z, 4, 5, 6, 7);
    }

private:
    Vec* vectors;
    Tanh8Steps low, high;
};
#endif

// The shaper (when shaper is tanh) on a 16x frame of numVectors vectors, in steps that a pass
// spreads between its filter runs, so that the tanh's long chain of dependent operations never
// holds up the processor's retirement of everything after it: step (Index<k> {}) for k = 0 to
// shaperSteps in order, the last storing the shaped frame back.
template <StereoOversampler::Shaper shaper, StereoOversampler::Vectors code, size_t numVectors>
class FrameShaper
{
public:
    explicit FrameShaper (Vec* frame) noexcept : parts (makeParts (frame, std::make_index_sequence<numVectors / 4> {})) {}

    template <int k>
    void step (Index<k>) noexcept
    {
        if constexpr (shaper == StereoOversampler::Shaper::tanh)
            for (auto& part : parts)
            {
                if constexpr (k < shaperSteps)
                    part.template run<k>();
                else
                    part.finish();
            }
    }

private:
    using Part = FourVectorShaper<shaperLanes<code>()>;

    template <size_t... n>
    static std::array<Part, sizeof...(n)> makeParts (Vec* frame, std::index_sequence<n...>) noexcept
    {
        return { Part (frame + 4 * n)... };
    }

    std::array<Part, numVectors / 4> parts;
};

//==============================================================================
// The equivalent transfer function of a polyphase structure, to measure its phase delay, as
// juce::dsp::Oversampling computes it.
juce::dsp::IIR::Coefficients<float> getTransferFunction (juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr auto one = 1.0f;

    const auto pathPolynomials = [] (juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* section : path)
        {
            auto coeffs = section->getRawCoefficients();

            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ coeffs[0], coeffs[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, coeffs[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ coeffs[0], coeffs[1], coeffs[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, coeffs[3], coeffs[4] }));
            }
        }
    };

    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
    pathPolynomials (structure.directPath, numerator1, denominator1);
    pathPolynomials (structure.delayedPath, numerator2, denominator2);

    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> result;
    result.coefficients.clear();
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        result.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        result.coefficients.add (denominator[i] * inversion);

    return result;
}

float getPhaseDelay (juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure)
{
    const auto phase = getTransferFunction (structure).getPhaseForFrequency (0.0001, 1.0);
    return static_cast<float> (-phase / (0.0001 * juce::MathConstants<double>::twoPi));
}

// Copies one stage's coefficients into its vectors; false if the section count is not the expected.
bool setCoefficients (juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure& structure, int expectedSections, float* vectors)
{
    const auto directSections = structure.directPath.size();
    const auto delayedSections = structure.delayedPath.size() - 1; // the first is the plain delay

    if (directSections != expectedSections - expectedSections / 2 || delayedSections != expectedSections / 2)
        return false;

    for (int n = 0; n < directSections; ++n)
    {
        const auto direct = structure.directPath.getObjectPointer (n)->coefficients[0];
        const auto delayed = n < delayedSections ? structure.delayedPath.getObjectPointer (n + 1)->coefficients[0] : 0.0f;
        const float lanes[] = { direct, direct, delayed, delayed };
        std::copy (lanes, lanes + 4, vectors + 4 * n);
    }

    return true;
}

//==============================================================================
// The four up stages of one frame, stages 0 to 2 apart from stage 3, the longest dependency
// chain, so that callers can run stage 3 one frame behind.
struct Upsampler
{
    Stages<upSections> stages;
    float* states;

    explicit Upsampler (OversamplerMemory& memory) noexcept
        : stages (memory.upCoefficients.data(), memory.upStates.data()),
          states (memory.upStates.data())
    {
    }

    // One input frame (left, right, left, right) to the eight inputs of stage 3.
    void toLastStage (Vec in, Vec* x3) noexcept
    {
        Vec x1[2], x2[4];
        upsampleBy2 (stages.stage0, in, x1[0], x1[1]);

        for (int k = 0; k < 2; ++k)
            upsampleBy2 (stages.stage1, x1[k], x2[2 * k], x2[2 * k + 1]);

        for (int k = 0; k < 4; ++k)
            upsampleBy2 (stages.stage2, x2[k], x3[2 * k], x3[2 * k + 1]);
    }

    // Eight inputs of stage 3 to the frame's 16x signal, as eight pairs (left t, right t, left
    // t + 1, right t + 1).
    void lastStage (const Vec* x3, Vec* pairs) noexcept
    {
        for (int k = 0; k < 8; ++k)
            pairs[k] = stages.stage3.runToPair (x3[k]);
    }

    ~Upsampler() { stages.saveSnapped (states); }
};

// The four down stages of one frame and the Thiran delay, stage 3 apart from the others.
struct Downsampler
{
    Stages<downSections> stages;
    OversamplerMemory& memory;
    Vec delayed[4];
    Vec alpha, previousInput, previousOutput;

    explicit Downsampler (OversamplerMemory& m) noexcept
        : stages (m.downCoefficients.data(), m.downStates.data()),
          memory (m)
    {
        for (size_t n = 0; n < 4; ++n)
            delayed[n] = load (memory.downDelays.data() + 4 * n);

        alpha = load (memory.thiranAlpha.data());
        previousInput = load (memory.thiranInput.data());
        previousOutput = load (memory.thiranOutput.data());
    }

    // A frame's 16x signal, eight pairs as Upsampler::lastStage gives them, to the four inputs of
    // stage 2.
    void lastStage (const Vec* pairs, Vec* x2) noexcept
    {
        for (int k = 0; k < 4; ++k)
            x2[k] = downsampleBy2 (stages.stage3, delayed[3], pairs[2 * k], pairs[2 * k + 1]);
    }

    // Stages 2 to 0 and the Thiran delay; the output frame is in lanes 0-1.
    Vec toFrame (const Vec* x2) noexcept
    {
        Vec x1[2];
        for (int k = 0; k < 2; ++k)
            x1[k] = downsampleBy2 (stages.stage2, delayed[2], x2[2 * k], x2[2 * k + 1]);

        return lastStages (downsampleBy2 (stages.stage1, delayed[1], x1[0], x1[1]));
    }

    // Stage 0, which takes one pair per frame, and the Thiran delay.
    Vec lastStages (Vec x0) noexcept
    {
        const auto last = stages.stage0.run (x0);
        const auto y = mul (add (highHalves (delayed[0], delayed[0]), last.direct), broadcast (0.5f));
        delayed[0] = last.delayed;

        const auto output = add (previousInput, mul (alpha, sub (y, previousOutput)));
        previousInput = y;
        previousOutput = output;
        return output;
    }

    // Only the allpass states are snapped, not the delayed-path outputs or the Thiran delay.
    ~Downsampler()
    {
        stages.saveSnapped (memory.downStates.data());

        for (size_t n = 0; n < 4; ++n)
            store (memory.downDelays.data() + 4 * n, delayed[n]);

        store (memory.thiranInput.data(), previousInput);
        store (memory.thiranOutput.data(), previousOutput);
    }
};

// Where a call's output frames go: straight to the buffers, or through the output stage, which
// stores each frame one frame later (its second filter runs a sample behind).
class FrameOutput
{
public:
    FrameOutput (OutputStage* stageToRun, float* leftOut, float* rightOut) noexcept
        : stage (stageToRun),
          filters (stage != nullptr ? *stage->filters : SeriesFilterMemory {}),
          left (leftOut),
          right (rightOut)
    {
    }

    // Frame j in lanes 0-1.
    void store (Vec frame, size_t j) noexcept
    {
        if (stage == nullptr)
        {
            storeFrame (left + j, right + j, frame);
            return;
        }

        const auto out = filters.push (mul (frame, broadcast (stage->gains[j])), j == 0);

        if (j > 0)
            storeFrame (left + j - 1, right + j - 1, highHalves (out, out));
    }

    // After the call's last frame.
    void finish (size_t numSamples) noexcept
    {
        if (stage == nullptr)
            return;

        if (numSamples > 0)
        {
            const auto last = filters.finish();
            storeFrame (left + numSamples - 1, right + numSamples - 1, highHalves (last, last));
        }

        filters.saveSnapped (*stage->filters);
    }

private:
    OutputStage* stage;
    SeriesFilterLanes filters;
    float* left;
    float* right;
};

// Up, shaper and down per frame as a pipeline. In pass i, up stages 0 to 2 take frame i, up stage
// 3 frame i - 1, the shaper frame i - 2, down stage 3 frame i - 3 and the other down stages frame
// i - 4. Every input a stage takes was made in an earlier pass, so the runs of the up and the down
// stages and the shaper's steps are written alternately, and the processor overlaps their long
// chains of dependent operations.
template <StereoOversampler::Shaper shaper, StereoOversampler::Vectors code>
inline void processFrames (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* outputStage) noexcept
{
    FrameOutput output (outputStage, left, right);
    Upsampler up (memory);
    Downsampler down (memory);
    auto& upStages = up.stages;
    auto& downStages = down.stages;

    constexpr size_t depth = 4; // passes from a frame's up stage 0 to its down stage 0
    Vec x3[8] {};               // inputs of up stage 3, frame i - 1
    Vec x2[4] {};               // inputs of down stage 2, frame i - 4
    Vec shaped[2][8] {};        // 16x frames, made in passes of either parity and read two passes later

    const auto pass = [&] (auto parity, size_t i, bool withUp, bool withLastUp, bool withLastDown, bool withOutput) noexcept
    {
        constexpr int p = decltype (parity)::value;

        // The shaper on the frame the pass before made, in steps between the filter runs.
        FrameShaper<shaper, code, 8> frameShaper (shaped[1 - p]);

        // Up stages 0 to 2 for frame i beside down stages 2 to 0 for frame i - 4.
        Vec x1[2], x2Up[4], x3Next[8], x1Down[2];

        if (withUp)
            upsampleBy2 (upStages.stage0, frame (left[i], right[i]), x1[0], x1[1]);

        frameShaper.step (Index<0> {});

        if (withOutput)
            x1Down[0] = downsampleBy2 (downStages.stage2, down.delayed[2], x2[0], x2[1]);

        if (withUp)
            upsampleBy2 (upStages.stage1, x1[0], x2Up[0], x2Up[1]);

        frameShaper.step (Index<1> {});

        if (withOutput)
            x1Down[1] = downsampleBy2 (downStages.stage2, down.delayed[2], x2[2], x2[3]);

        if (withUp)
            upsampleBy2 (upStages.stage1, x1[1], x2Up[2], x2Up[3]);

        if (withOutput)
            output.store (down.lastStages (downsampleBy2 (downStages.stage1, down.delayed[1], x1Down[0], x1Down[1])), i - depth);

        frameShaper.step (Index<2> {});

        if (withUp)
            for (int k = 0; k < 4; ++k)
                upsampleBy2 (upStages.stage2, x2Up[k], x3Next[2 * k], x3Next[2 * k + 1]);

        // Up stage 3 for frame i - 1 beside down stage 3 for frame i - 3.
        Vec pairs[8] {};
        const auto lastStages = [&] (int k) noexcept
        {
            if (withLastUp)
            {
                pairs[2 * k] = upStages.stage3.runToPair (x3[2 * k]);
                pairs[2 * k + 1] = upStages.stage3.runToPair (x3[2 * k + 1]);
            }

            if (withLastDown)
                x2[k] = downsampleBy2 (downStages.stage3, down.delayed[3], shaped[p][2 * k], shaped[p][2 * k + 1]);
        };

        lastStages (0);
        frameShaper.step (Index<3> {});
        lastStages (1);
        frameShaper.step (Index<4> {});
        lastStages (2);
        frameShaper.step (Index<5> {});
        lastStages (3);

        for (int k = 0; k < 8; ++k)
        {
            x3[k] = x3Next[k];
            shaped[p][k] = pairs[k];
        }
    };

    const auto within = [numSamples] (size_t i, size_t lag) noexcept
    { return i >= lag && i - lag < numSamples; };
    const auto anyPass = [&] (size_t i, bool withUp, bool withLastUp, bool withLastDown, bool withOutput) noexcept
    {
        if (i % 2 == 0)
            pass (Index<0> {}, i, withUp, withLastUp, withLastDown, withOutput);
        else
            pass (Index<1> {}, i, withUp, withLastUp, withLastDown, withOutput);
    };
    const auto edgePass = [&] (size_t i) noexcept
    { anyPass (i, within (i, 0), within (i, 1), within (i, depth - 1), within (i, depth)); };

    size_t i = 0;
    for (; i < std::min (depth, numSamples); ++i)
        edgePass (i);

    for (; i + 1 < numSamples; i += 2)
    {
        pass (Index<0> {}, i, true, true, true, true);
        pass (Index<1> {}, i + 1, true, true, true, true);
    }

    for (; i < numSamples; ++i)
        anyPass (i, true, true, true, true);

    for (; i < numSamples + depth; ++i)
        edgePass (i);

    output.finish (numSamples);
}

//==============================================================================
// Mono runs a Stage with one 2x stage's up filters (lanes 0-1: direct, delayed) and down filters
// (lanes 2-3) in the same vectors. Each lane has its own number of sections; a lane with fewer
// than the stage's vectors has coefficient 0 in the rest, and its output is taken after its last
// section: Output::direct after all vectors, Output::delayed after the stage's shorter count.
// Up: (direct, delayed) = (4, 3), (3, 2), (2, 2), (2, 2) sections; down: (3, 3), (2, 2), (2, 1),
// (2, 1). Stages 0 and 1 take the up delayed lane and both down lanes after the short count,
// stages 2 and 3 only the down delayed lane.
template <int stage>
using MonoStage = Stage<upSections[stage] - upSections[stage] / 2, downSections[stage] / 2>;

// The mono pipeline. In pass i, stages 0 to 2 upsample frame i and stage 3 frame i - 1; stage s
// downsamples frame i - lag (s). Every input stage 3 and the down filters take was made in an
// earlier pass, so the runs of stage 3 are written between those of stages 0 to 2, and the
// processor overlaps their long chains of dependent operations. A call takes monoPipelineDepth
// passes more than it has frames; in the first and last of them, the lanes without a frame keep
// their states.
constexpr size_t lag (size_t stage) { return 6 - stage; }
constexpr size_t monoPipelineDepth = lag (0);

template <StereoOversampler::Shaper shaper, StereoOversampler::Vectors code>
inline void processMonoFrames (OversamplerMemory& memory, float* samples, size_t numSamples, OutputStage* outputStage) noexcept
{
    // The channel as both of a frame's.
    FrameOutput output (outputStage, samples, samples);
    const auto* coefficients = memory.monoCoefficients.data();
    auto* states = memory.upStates.data();

    MonoStage<0> stage0 (coefficients + vectorOffset (upSections, 0), states + vectorOffset (upSections, 0));
    MonoStage<1> stage1 (coefficients + vectorOffset (upSections, 1), states + vectorOffset (upSections, 1));
    MonoStage<2> stage2 (coefficients + vectorOffset (upSections, 2), states + vectorOffset (upSections, 2));
    MonoStage<3> stage3 (coefficients + vectorOffset (upSections, 3), states + vectorOffset (upSections, 3));

    // Each down stage's delayed-path output of its last run, in lane 3.
    Vec delayed[4];
    for (size_t n = 0; n < 4; ++n)
        delayed[n] = load (memory.downDelays.data() + 4 * n);

    const auto alpha = load (memory.thiranAlpha.data());
    auto previousInput = load (memory.thiranInput.data());
    auto previousOutput = load (memory.thiranOutput.data());
    const auto half = broadcast (0.5f);

    // What a pass hands on, in two sets picked by its parity; a pass reads the other parity's.
    // Down: each stage's outputs of two runs as (z0, z0, z1, z1), for the stage below. Up: stage
    // 2's direct outputs, stage 3's inputs in lanes 0 and 1. The shaped 16x frames as four vectors
    // of four samples, read two passes after they were made.
    Vec z1[2] {}, z2[2][2] {}, z3[2][4] {}, u3[2][4] {}, shaped[2][4] {};

    alignas (16) static constexpr std::uint32_t laneMasks[4][4] = {
        { 0, 0, 0, 0 },
        { ~0u, ~0u, 0, 0 },
        { 0, 0, ~0u, ~0u },
        { ~0u, ~0u, ~0u, ~0u }
    };
    const auto mask = [] (bool upLanes, bool downLanes) noexcept
    { return loadBits (laneMasks[(upLanes ? 1 : 0) + (downLanes ? 2 : 0)]); };

    // A stage's down outputs of two runs, (the delayed output of the run before + the direct
    // output) * 0.5, from the delayed outputs in lane 3 and the direct ones in lane 2.
    const auto downOutputs = [&half] (Vec delayedBefore, Vec delayedFirst, Vec directFirst, Vec directSecond) noexcept
    {
        return mul (add (pickLanes<3, 3, 3, 3> (delayedBefore, delayedFirst), pickLanes<2, 2, 2, 2> (directFirst, directSecond)), half);
    };

    // Run k's input: the up sample from lane k % 2 of upOutputs, twice; the down pair from lanes
    // 1 and 2 of downPair, as downOutputs gives it.
    const auto input = [] (auto run, Vec upOutputs, Vec downPair) noexcept
    {
        constexpr int lane = decltype (run)::value % 2;
        return pickLanes<lane, lane, 1, 2> (upOutputs, downPair);
    };

    const auto pass = [&] (auto masked, auto parity, size_t i) noexcept
    {
        constexpr bool isMasked = decltype (masked)::value;
        constexpr int p = decltype (parity)::value;
        bool up[4], down[4];
        for (size_t s = 0; s < 4; ++s)
        {
            const size_t upLag = s == 3 ? 1 : 0;
            up[s] = ! isMasked || (i >= upLag && i - upLag < numSamples);
            down[s] = ! isMasked || (i >= lag (s) && i - lag (s) < numSamples);
        }

        Vec keep[4] {}, update[4] {};
        if constexpr (isMasked)
            for (size_t s = 0; s < 4; ++s)
            {
                keep[s] = mask (! up[s], ! down[s]);
                update[s] = mask (up[s], down[s]);
            }

        // Stage 3, run k: frame i - 1 up, two samples of a shaped frame down.
        typename MonoStage<3>::Output r3[8];
        const auto runStage3 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            const auto upOutputs = u3[1 - p][k / 2];
            const auto downSamples = shaped[p][k / 2];
            const auto in = k % 2 == 0 ? pickLanes<0, 0, 0, 1> (upOutputs, downSamples) : pickLanes<1, 1, 2, 3> (upOutputs, downSamples);
            r3[k] = stage3.template run<isMasked> (in, keep[3], update[3]);

            if constexpr (k % 2 == 1)
                z3[p][k / 2] = downOutputs (k == 1 ? delayed[3] : r3[k - 2].delayed, r3[k - 1].delayed, r3[k - 1].direct, r3[k].direct);
        };

        // Stage 0: the host-rate sample up, a 2x pair down, and the Thiran delay.
        const auto x = up[0] ? samples[i] : 0.0f;
        const auto r0 = stage0.template run<isMasked> (input (Index<0> {}, broadcast (x), z1[1 - p]), keep[0], update[0]);

        if (down[0])
        {
            const auto y = mul (add (broadcastLane<3> (delayed[0]), r0.delayed), half);
            delayed[0] = r0.delayed;
            const auto delayedY = add (previousInput, mul (alpha, sub (y, previousOutput)));
            previousInput = y;
            previousOutput = delayedY;
            output.store (broadcastLane<2> (delayedY), i - monoPipelineDepth);
        }

        // Stage 1, two runs: up, the direct output of stage 0 and then its delayed one.
        typename MonoStage<1>::Output r1[2];
        const auto runStage1 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            r1[k] = stage1.template run<isMasked> (input (run, k == 0 ? r0.direct : r0.delayed, z2[1 - p][k]), keep[1], update[1]);

            if constexpr (k == 1)
                z1[p] = downOutputs (delayed[1], r1[0].delayed, r1[0].delayed, r1[1].delayed);
        };

        // Stage 2, four runs: up, the direct and delayed outputs of stage 1's runs in turn. Its
        // direct outputs are stage 3's up inputs in the next pass.
        typename MonoStage<2>::Output r2[4];
        const auto runStage2 = [&] (auto run) noexcept
        {
            constexpr int k = decltype (run)::value;
            const auto& upOutputs = k % 2 == 0 ? r1[k / 2].direct : r1[k / 2].delayed;
            r2[k] = stage2.template run<isMasked> (input (run, upOutputs, z3[1 - p][k]), keep[2], update[2]);
            u3[p][k] = r2[k].direct;

            if constexpr (k % 2 == 1)
                z2[p][k / 2] = downOutputs (k == 1 ? delayed[2] : r2[k - 2].delayed, r2[k - 1].delayed, r2[k - 1].direct, r2[k].direct);
        };

        // The shaper on the frame the pass before made, in steps between the filter runs.
        FrameShaper<shaper, code, 4> frameShaper (shaped[1 - p]);

        // Stages 1 and 2 and the shaper's steps between stage 3's runs.
        runStage3 (Index<0> {});
        frameShaper.step (Index<0> {});
        runStage1 (Index<0> {});
        runStage3 (Index<1> {});
        frameShaper.step (Index<1> {});
        runStage1 (Index<1> {});
        runStage3 (Index<2> {});
        frameShaper.step (Index<2> {});
        runStage2 (Index<0> {});
        runStage3 (Index<3> {});
        frameShaper.step (Index<3> {});
        runStage2 (Index<1> {});
        runStage3 (Index<4> {});
        frameShaper.step (Index<4> {});
        runStage2 (Index<2> {});
        runStage3 (Index<5> {});
        frameShaper.step (Index<5> {});
        runStage2 (Index<3> {});
        runStage3 (Index<6> {});
        runStage3 (Index<7> {});

        // The lanes of a stage without a frame in this pass keep its last delayed output.
        if (down[1])
            delayed[1] = r1[1].delayed;

        if (down[2])
            delayed[2] = r2[3].delayed;

        if (down[3])
            delayed[3] = r3[7].delayed;

        for (int k = 0; k < 4; ++k)
            shaped[p][k] = lowHalves (r3[2 * k].direct, r3[2 * k + 1].direct);
    };

    // The buffers a pass hands on alternate between two sets, picked by the pass's parity.
    using Even = std::integral_constant<int, 0>;
    using Odd = std::integral_constant<int, 1>;
    const auto edgePass = [&pass] (size_t i) noexcept
    {
        if (i % 2 == 0)
            pass (std::true_type {}, Even {}, i);
        else
            pass (std::true_type {}, Odd {}, i);
    };

    static_assert (monoPipelineDepth % 2 == 0);
    const auto end = numSamples + monoPipelineDepth;
    const auto endFull = std::max (numSamples, monoPipelineDepth);
    size_t i = 0;

    for (; i < monoPipelineDepth; ++i)
        edgePass (i);

    for (; i + 1 < endFull; i += 2)
    {
        pass (std::false_type {}, Even {}, i);
        pass (std::false_type {}, Odd {}, i + 1);
    }

    if (i < endFull)
        pass (std::false_type {}, Even {}, i++);

    for (; i < end; ++i)
        edgePass (i);

    output.finish (numSamples);

    // JUCE snaps the allpass states after each call; not the delayed-path outputs or the Thiran
    // delay.
    stage0.saveSnapped (states + vectorOffset (upSections, 0));
    stage1.saveSnapped (states + vectorOffset (upSections, 1));
    stage2.saveSnapped (states + vectorOffset (upSections, 2));
    stage3.saveSnapped (states + vectorOffset (upSections, 3));

    for (size_t n = 0; n < 4; ++n)
        store (memory.downDelays.data() + 4 * n, delayed[n]);

    store (memory.thiranInput.data(), previousInput);
    store (memory.thiranOutput.data(), previousOutput);
}

template <bool mono, StereoOversampler::Shaper shaper, StereoOversampler::Vectors code>
inline void processLayout (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    if constexpr (mono)
        processMonoFrames<shaper, code> (memory, left, numSamples, output);
    else
        processFrames<shaper, code> (memory, left, right, numSamples, output);
}

using FrameProcessor = void (*) (OversamplerMemory&, float*, float*, size_t, OutputStage*);

// SSE2, or plain floats where SSE2 is not built.
template <bool mono, StereoOversampler::Shaper shaper>
void processFramesBaseline (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    processLayout<mono, shaper, StereoOversampler::Vectors::sse2> (memory, left, right, numSamples, output);
}

#if DELVOX_OVERSAMPLER_WIDER
// The same code with every call inlined and compiled for AVX2 (VEX encoding, eight-lane shaper),
// and for AVX-512 at 128 and 256 bits (EVEX encoding, 32 registers). Neither brings fused
// multiply-adds into this file, which is built without contraction, so every lane rounds as in
// the SSE2 code.
template <bool mono, StereoOversampler::Shaper shaper>
__attribute__ ((target ("avx2"), flatten)) void processFramesAvx2 (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    processLayout<mono, shaper, StereoOversampler::Vectors::avx2> (memory, left, right, numSamples, output);
}

template <bool mono, StereoOversampler::Shaper shaper>
__attribute__ ((target ("avx2,avx512f,avx512vl"), flatten)) void processFramesAvx512 (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    processLayout<mono, shaper, StereoOversampler::Vectors::avx512> (memory, left, right, numSamples, output);
}
#endif

template <bool mono, StereoOversampler::Shaper shaper>
FrameProcessor chooseFrameProcessor (StereoOversampler::Vectors code) noexcept
{
#if DELVOX_OVERSAMPLER_WIDER
    if (code == StereoOversampler::Vectors::avx512)
        return processFramesAvx512<mono, shaper>;

    if (code == StereoOversampler::Vectors::avx2)
        return processFramesAvx2<mono, shaper>;
#else
    juce::ignoreUnused (code);
#endif
    return processFramesBaseline<mono, shaper>;
}

template <bool mono>
void runFrames (OversamplerMemory& memory, float* left, float* right, size_t numSamples,
                StereoOversampler::Shaper shaper, StereoOversampler::Vectors code, OutputStage* output) noexcept
{
    const auto process = shaper == StereoOversampler::Shaper::tanh ? chooseFrameProcessor<mono, StereoOversampler::Shaper::tanh> (code)
                                                                   : chooseFrameProcessor<mono, StereoOversampler::Shaper::none> (code);
    process (memory, left, right, numSamples, output);
}
} // namespace

//==============================================================================
bool StereoOversampler::processorSupports (Vectors code) noexcept
{
#if DELVOX_OVERSAMPLER_WIDER
    // GCC's checks include the system's support for the wider registers (XGETBV).
    static const bool hasAvx2 = __builtin_cpu_supports ("avx2");
    static const bool hasAvx512 = hasAvx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl");
#else
    constexpr bool hasAvx2 = false, hasAvx512 = false;
#endif

    switch (code)
    {
        case Vectors::widest:
        case Vectors::sse2:
            return true;
        case Vectors::avx2:
            return hasAvx2;
        case Vectors::avx512:
            return hasAvx512;
    }

    return false;
}

StereoOversampler::Vectors StereoOversampler::runningVectors() const noexcept
{
    // From the widest down; a choice allows itself and everything narrower.
    for (auto code : { Vectors::avx512, Vectors::avx2 })
        if (static_cast<int> (code) >= static_cast<int> (vectors) && processorSupports (code))
            return code;

    return Vectors::sse2;
}

const char* StereoOversampler::nameOf (Vectors code) noexcept
{
    switch (code)
    {
        case Vectors::widest:
            return "widest";
        case Vectors::avx512:
            return "AVX-512";
        case Vectors::avx2:
            return "AVX2";
        case Vectors::sse2:
            return "SSE2";
    }

    return "";
}

void StereoOversampler::process (float* left, float* right, size_t numSamples, Shaper shaper, OutputStage* output) noexcept
{
    jassert (prepared);
    runFrames<false> (memory, left, right, numSamples, shaper, runningVectors(), output);
}

void StereoOversampler::processMono (float* samples, size_t numSamples, Shaper shaper, OutputStage* output) noexcept
{
    jassert (prepared);
    runFrames<true> (memory, samples, samples, numSamples, shaper, runningVectors(), output);
}

bool StereoOversampler::isSilent() const noexcept
{
    const auto allZero = [] (const auto& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float x)
                            { return x == 0.0f; });
    };

    return allZero (memory.upStates) && allZero (memory.downStates) && allZero (memory.downDelays)
        && allZero (memory.thiranInput) && allZero (memory.thiranOutput);
}

//==============================================================================
bool StereoOversampler::prepare (size_t newMaximumBlockSize)
{
    static_assert (vectorOffset (upSections, 4) == std::tuple_size_v<decltype (memory.upCoefficients)>);
    static_assert (vectorOffset (downSections, 4) == std::tuple_size_v<decltype (memory.downCoefficients)>);

    prepared = false;

    // The design arguments juce::dsp::Oversampling gives each 2x stage for maximum quality, and
    // the latency it derives from the designs.
    auto uncompensatedLatency = 0.0f;
    size_t order = 1;

    for (int n = 0; n < 4; ++n)
    {
        const auto transitionWidthUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto transitionWidthDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const auto attenuationUp = -90.0f + 10.0f * (float) n;
        const auto attenuationDown = -75.0f + 10.0f * (float) n;

        auto up = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthUp, attenuationUp);
        auto down = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthDown, attenuationDown);

        if (! setCoefficients (up, upSections[n], memory.upCoefficients.data() + vectorOffset (upSections, n))
            || ! setCoefficients (down, downSections[n], memory.downCoefficients.data() + vectorOffset (downSections, n)))
        {
            jassertfalse; // JUCE's design has changed: the unrolled stages no longer match it
            return false;
        }

        // Mono: the up and down coefficients of the stage side by side.
        for (size_t v = 0; v < (size_t) (upSections[n] - upSections[n] / 2); ++v)
        {
            const auto* upVector = memory.upCoefficients.data() + vectorOffset (upSections, n) + 4 * v;
            const auto downVectors = (size_t) (downSections[n] - downSections[n] / 2);
            const auto* downVector = memory.downCoefficients.data() + vectorOffset (downSections, n) + 4 * v;
            const float lanes[] = { upVector[0], upVector[2], v < downVectors ? downVector[0] : 0.0f, v < downVectors ? downVector[2] : 0.0f };
            std::copy (lanes, lanes + 4, memory.monoCoefficients.data() + vectorOffset (upSections, n) + 4 * v);
        }

        auto stageLatency = getPhaseDelay (up);
        stageLatency += getPhaseDelay (down);
        order *= 2;
        uncompensatedLatency += stageLatency / static_cast<float> (order);
    }

    // The fractional delay that makes the latency whole, and the Thiran allpass that realises it,
    // as juce::dsp::Oversampling and juce::dsp::DelayLine (8 samples long) compute them.
    auto fractionalDelay = 1.0f - (uncompensatedLatency - std::floor (uncompensatedLatency));

    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    const auto delay = juce::jlimit (0.0f, 8.0f, fractionalDelay);
    const auto delayInt = static_cast<int> (std::floor (delay));
    const auto delayFrac = delay - static_cast<float> (delayInt);

    // Only the delay of less than a sample, y[n] = x[n-1] + alpha * (x[n] - y[n-1]), is written out.
    if (! (fractionalDelay > 0.0f && delayInt == 0 && delayFrac != 0.0f))
    {
        jassertfalse;
        return false;
    }

    const auto alpha = (1 - delayFrac) / (1 + delayFrac);
    memory.thiranAlpha = { alpha, alpha, alpha, alpha };
    latency = uncompensatedLatency + fractionalDelay;

    maximumBlockSize = newMaximumBlockSize;
    upsampled.assign (2 * factor * std::max<size_t> (maximumBlockSize, 1), 0.0f);
    prepared = true;
    reset();
    return true;
}

void StereoOversampler::reset() noexcept
{
    memory.upStates = {};
    memory.downStates = {};
    memory.downDelays = {};
    memory.thiranInput = {};
    memory.thiranOutput = {};
    std::fill (upsampled.begin(), upsampled.end(), 0.0f);
}

float* StereoOversampler::processUp (const float* left, const float* right, size_t numSamples) noexcept
{
    jassert (prepared && numSamples <= maximumBlockSize);
    numSamples = std::min (numSamples, maximumBlockSize);

    Upsampler up (memory);

    // Stage 3 runs one frame behind the others.
    runSkewed<8> (
        numSamples, [&] (size_t i, Vec* x3) noexcept
        { up.toLastStage (frame (left[i], right[i]), x3); },
        [&] (const Vec* x3, size_t i) noexcept
        {
            Vec pairs[8];
            up.lastStage (x3, pairs);
            for (int k = 0; k < 8; ++k)
                store (upsampled.data() + 2 * factor * i + 4 * k, pairs[k]);
        });

    return upsampled.data();
}

void StereoOversampler::processDown (float* left, float* right, size_t numSamples) noexcept
{
    jassert (prepared && numSamples <= maximumBlockSize);
    numSamples = std::min (numSamples, maximumBlockSize);

    Downsampler down (memory);

    // Stage 3 runs one frame ahead of the others.
    runSkewed<4> (
        numSamples, [&] (size_t i, Vec* x2) noexcept
        {
            Vec pairs[8];
            for (int k = 0; k < 8; ++k)
                pairs[k] = load (upsampled.data() + 2 * factor * i + 4 * k);
            down.lastStage (pairs, x2); },
        [&] (const Vec* x2, size_t i) noexcept
        { storeFrame (left + i, right + i, down.toFrame (x2)); });
}

} // namespace delvox
