#pragma once

// The building blocks of Oversampler's pipelines: the 2x stages as cascades of allpass
// sections in four-lane vectors, the shaper in steps, the up and down halves of a 16x frame and
// where a call's output frames go; and a pipeline compiled for each code. The pipelines are in
// OversamplerStereo.h and OversamplerMono.h. All three are parts of Oversampler.cpp: the compiler
// sees the two pipelines and their shared primitives in one translation unit and makes the same
// inlining choices for them, and the file's options (no contraction; see CMakeLists.txt) cover
// every code. The tests' own paths over the same filters (tests/support/OversamplerTestPaths.cpp)
// include them too, built with the same options.

#include "engine/FastTanh.h"
#include "engine/FourLanes.h"
#include "engine/SeriesFilters.h"
#include "engine/Oversampler.h"

#include <array>
#include <utility>

// The AVX2 and AVX-512 builds are the SSE2 code compiled again for them, in functions of their own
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

// What runs on the 16x signal between up- and downsampling: Oversampler's pipelines shape it with
// delvox::fastTanh; the tests also run them without (tests/support/OversamplerTestPaths.cpp).
enum class Shaper
{
    none,
    tanh
};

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
// code, through memory in the rest (and where the compiler has no vector extensions). Through
// memory, GCC vectorises the plain loop for the baseline's registers; on NEON that takes fewer
// instructions than eight or four lanes in steps (1,134 a stereo frame against 1,677 and 1,302).
enum class ShaperLanes
{
    memory,
    eight,
    sixteen
};

template <Oversampler::Vectors code>
constexpr ShaperLanes shaperLanes() noexcept
{
#if defined(__GNUC__) && DELVOX_OVERSAMPLER_SSE2
    if (code == Oversampler::Vectors::avx512)
        return ShaperLanes::sixteen;

    if (code == Oversampler::Vectors::avx2)
        return ShaperLanes::eight;
#endif
    return ShaperLanes::memory;
}

constexpr int shaperSteps = FastTanhSteps<ScalarTanhOps, float>::numSteps;

// The shaper on four vectors in FastTanhSteps' steps: start() takes them, steps 0 to
// shaperSteps - 1 run in order, and finishInto() writes the shaped samples where it is told.
// Through memory, all of it runs as it finishes.
template <ShaperLanes lanes>
class FourVectorShaper
{
public:
    void start (const Vec* in) noexcept
    {
        for (int k = 0; k < 4; ++k)
            store (values + 4 * k, in[k]);
    }

    template <int step>
    void run() noexcept
    {
    }

    void finishInto (Vec* out) noexcept
    {
        fastTanhInPlace (values, 16);

        for (int k = 0; k < 4; ++k)
            out[k] = load (values + 4 * k);
    }

private:
    alignas (16) float values[16] {};
};

#if defined(__GNUC__) && DELVOX_OVERSAMPLER_SSE2
template <>
class FourVectorShaper<ShaperLanes::sixteen>
{
public:
    void start (const Vec* in) noexcept
    {
        steps = Tanh16Steps (__builtin_shufflevector (__builtin_shufflevector (in[0], in[1], 0, 1, 2, 3, 4, 5, 6, 7),
                                                      __builtin_shufflevector (in[2], in[3], 0, 1, 2, 3, 4, 5, 6, 7),
                                                      0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }

    template <int step>
    void run() noexcept
    {
        steps.template run<step>();
    }

    void finishInto (Vec* out) const noexcept
    {
        const auto y = steps.result();
        out[0] = __builtin_shufflevector (y, y, 0, 1, 2, 3);
        out[1] = __builtin_shufflevector (y, y, 4, 5, 6, 7);
        out[2] = __builtin_shufflevector (y, y, 8, 9, 10, 11);
        out[3] = __builtin_shufflevector (y, y, 12, 13, 14, 15);
    }

private:
    Tanh16Steps steps;
};

template <>
class FourVectorShaper<ShaperLanes::eight>
{
public:
    void start (const Vec* in) noexcept
    {
        low = Tanh8Steps (__builtin_shufflevector (in[0], in[1], 0, 1, 2, 3, 4, 5, 6, 7));
        high = Tanh8Steps (__builtin_shufflevector (in[2], in[3], 0, 1, 2, 3, 4, 5, 6, 7));
    }

    template <int step>
    void run() noexcept
    {
        low.template run<step>();
        high.template run<step>();
    }

    void finishInto (Vec* out) const noexcept
    {
        const auto y = low.result(), z = high.result();
        out[0] = __builtin_shufflevector (y, y, 0, 1, 2, 3);
        out[1] = __builtin_shufflevector (y, y, 4, 5, 6, 7);
        out[2] = __builtin_shufflevector (z, z, 0, 1, 2, 3);
        out[3] = __builtin_shufflevector (z, z, 4, 5, 6, 7);
    }

private:
    Tanh8Steps low, high;
};
#endif

// The shaper (when shaper is tanh) on 16x frames of numVectors vectors, in steps that a pipeline
// spreads between its filter runs, over spreadPasses passes with eight or sixteen lanes to a
// register (through memory, over one): with as many passes as steps, a frame's steps go one a
// pass, and each then waits for nothing when it is issued, where the tanh's chain of dependent
// operations in one pass held the processor's scheduler. Mono spreads them (0.59 of stereo's time
// instead of 0.63); stereo, whose longer pass hides the chain, ran 6 % slower so and does not.
// In every pass, step (Index<k> {}, pass, ...) for k = 0 to shaperSteps in order: step 0 starts on
// the frame toShape holds, and the last finishes the frame started passes - 1 passes before into
// shaped.
template <Shaper shaper, Oversampler::Vectors code, size_t numVectors, size_t spreadPasses>
class ShaperPipeline
{
public:
    static constexpr size_t passes = shaper == Shaper::tanh && shaperLanes<code>() != ShaperLanes::memory ? spreadPasses : 1;

    template <int k>
    void step (Index<k>, size_t pass, const Vec* toShape, Vec* shaped) noexcept
    {
        if constexpr (shaper == Shaper::tanh)
        {
            auto& frame = frames[(pass + passes - passOfStep (k)) % passes];
            for (size_t n = 0; n < frame.size(); ++n)
            {
                if constexpr (k == 0)
                    frame[n].start (toShape + 4 * n);
                if constexpr (k < shaperSteps)
                    frame[n].template run<k>();
                else
                    frame[n].finishInto (shaped + 4 * n);
            }
        }
        else if constexpr (k == shaperSteps)
            std::copy (toShape, toShape + numVectors, shaped);
    }

private:
    // The steps spread evenly over the passes, the last with the finish.
    static constexpr size_t passOfStep (int k) { return (size_t) std::min (k, shaperSteps - 1) * (passes - 1) / (size_t) (shaperSteps - 1); }

    // Each frame in the slot of the pass it started in, modulo passes.
    std::array<std::array<FourVectorShaper<shaperLanes<code>()>, numVectors / 4>, passes> frames {};
};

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

//==============================================================================
// One pipeline compiled for each code. A Pipeline has
//     template <Shaper, Vectors> static void run (OversamplerMemory&, float* left, float* right,
//                                                 size_t numSamples, OutputStage*) noexcept
using FrameProcessor = void (*) (OversamplerMemory&, float*, float*, size_t, OutputStage*);

// SSE2, NEON, or plain floats where neither is built.
template <typename Pipeline, Shaper shaper>
void processFramesBaseline (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    Pipeline::template run<shaper, Oversampler::Vectors::baseline> (memory, left, right, numSamples, output);
}

#if DELVOX_OVERSAMPLER_WIDER
// The same code with every call inlined and compiled for AVX2 (VEX encoding, eight-lane shaper),
// and for AVX-512 at 128 and 256 bits (EVEX encoding, 32 registers). Neither brings fused
// multiply-adds into these files, which are built without contraction, so every lane rounds as in
// the SSE2 code.
template <typename Pipeline, Shaper shaper>
__attribute__ ((target ("avx2"), flatten)) void processFramesAvx2 (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    Pipeline::template run<shaper, Oversampler::Vectors::avx2> (memory, left, right, numSamples, output);
}

template <typename Pipeline, Shaper shaper>
__attribute__ ((target ("avx2,avx512f,avx512vl"), flatten)) void processFramesAvx512 (OversamplerMemory& memory, float* left, float* right, size_t numSamples, OutputStage* output) noexcept
{
    Pipeline::template run<shaper, Oversampler::Vectors::avx512> (memory, left, right, numSamples, output);
}
#endif

template <typename Pipeline, Shaper shaper>
FrameProcessor chooseFrameProcessor (Oversampler::Vectors code) noexcept
{
#if DELVOX_OVERSAMPLER_WIDER
    if (code == Oversampler::Vectors::avx512)
        return processFramesAvx512<Pipeline, shaper>;

    if (code == Oversampler::Vectors::avx2)
        return processFramesAvx2<Pipeline, shaper>;
#else
    (void) code;
#endif
    return processFramesBaseline<Pipeline, shaper>;
}

} // namespace
} // namespace delvox
