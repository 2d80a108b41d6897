/*
 * Runs one delvox::Engine per handle for a host that talks plain C. Parameter writes are put on
 * their grid and kept in values; each process call turns that array into EngineSettings, hands
 * them to the engine if they differ, and renders in place in the channel buffers the host fills
 * and reads. The fresh flag ties create, reset and the next block together: while it is set, that
 * block resets the engine after handing over the settings, so nothing glides. A handle has to come
 * from create, which sizes the buffers process relies on.
 */
#include "web/wasm/delvox_web.h"

#include "core/LinkRule.h"
#include "engine/Engine.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

// delvox::Engine with the parameter mapping the processor gives it: values held as the desktop's
// parameters hold them, the drive as dial / 11 * 40 dB, the output by the link's rule, the mix
// in percent.

namespace
{
// The parameter table in host order: range, grid, skew and default as the desktop's parameters
// hold them.
struct Range
{
    float minimum, maximum, step, skew, defaultValue;
};

constexpr Range ranges[] = {
#include "parameter_ranges.inc"
};
constexpr int numParameters = (int) std::size (ranges);
// settings() and held() pick rows by number, so a table that gains or loses a row stops the build
// here. A change in the order of the rows would still compile.
static_assert (numParameters == 6);
constexpr int linkIndex = 5;

float clampTo0To1 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

// juce::NormalisableRange<float>'s snapToLegalValue, convertTo0to1 and convertFrom0to1.
float snap (const Range& r, float v) noexcept
{
    // Rounds to the nearest step counted from the minimum, halves upwards: with minimum 20 and
    // step 1, 20.5 gives floor (0.5 + 0.5) = 1 step, so 21. The step must not be 0.
    v = r.minimum + r.step * std::floor ((v - r.minimum) / r.step + 0.5f);
    // Clamped after rounding, as rounding can pass the end: on 0 to 10 in steps of 4, 10 rounds to
    // 12 and comes back as 10.
    return (v <= r.minimum || r.maximum <= r.minimum) ? r.minimum : (v >= r.maximum ? r.maximum : v);
}

float to0to1 (const Range& r, float v) noexcept
{
    const auto proportion = clampTo0To1 ((v - r.minimum) / (r.maximum - r.minimum));
    // from0to1 undoes this power: with skew 0.5, 0.25 becomes 0.5 here and 0.25 again there.
    return r.skew == 1.0f ? proportion : std::pow (proportion, r.skew);
}

float from0to1 (const Range& r, float proportion) noexcept
{
    proportion = clampTo0To1 (proportion);
    // Zero is left out because its logarithm is minus infinity; it maps to the minimum as it is.
    if (r.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / r.skew);
    return r.minimum + (r.maximum - r.minimum) * proportion;
}
} // namespace

struct DelvoxWeb
{
    bool prepare (double rate, int maxBlock, int numChannels)
    {
        channels = numChannels;
        blockSize = maxBlock;
        if (! engine.prepare (rate, maxBlock, numChannels))
            return false;

        audio.assign ((size_t) numChannels, std::vector<float> ((size_t) maxBlock, 0.0f));
        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = i == linkIndex ? ranges[i].defaultValue : held (i, ranges[i].defaultValue);
        fresh = true;
        return true;
    }

    static float held (int index, float value) noexcept
    {
        const auto& range = ranges[index];
        // The trip through 0 to 1 can end a float rounding error away from the grid; the second
        // snap puts the value back on it.
        return snap (range, from0to1 (range, to0to1 (range, snap (range, value))));
    }

    void set (int index, float value) noexcept
    {
        // A NaN fails both comparisons in snap and would be stored unchanged, so it is stopped
        // before it can reach the settings.
        if (index < 0 || index >= numParameters || std::isnan (value))
            return;
        values[(size_t) index] = index == linkIndex ? (isLinkOn (value) ? 1.0f : 0.0f) : held (index, value);
    }

    // The processor's mapping from parameter values to the engine's settings.
    delvox::EngineSettings settings() noexcept
    {
        const auto drive = values[0];
        delvox::EngineSettings result;
        // A dial at 5.5 gives 20 dB, at 11 the full 40 dB.
        result.inputDb = drive / 11.0f * 40.0f;
        // The link's rule takes the drive as the dial shows it, not the dB computed above.
        result.outputDb = linkRule.outputDbToApply (drive, values[1], values[linkIndex] != 0.0f);
        result.hiCutHz = values[2];
        result.lowCutHz = values[3];
        result.wet = values[4] / 100.0f;
        return result;
    }

    void process (int numFrames, bool bypassed) noexcept
    {
        // As the processor does, only when something moved.
        if (const auto wanted = settings(); fresh || wanted != engine.settings())
            engine.set (wanted);
        // Comes after engine.set, so the reset finds the new settings in place.
        if (fresh)
        {
            // Values set since create or reset apply at once, as set before the desktop's prepare.
            engine.reset();
            fresh = false;
        }

        // With one channel both entries point at the same buffer, so the second is valid either
        // way.
        float* pointers[2] = { audio[0].data(), audio[(size_t) channels - 1].data() };
        // The buffers hold blockSize frames, so a larger count is cut to that and a negative one
        // becomes 0.
        engine.process (pointers, std::clamp (numFrames, 0, blockSize), bypassed);
    }

    int channels = 1, blockSize = 0;
    bool fresh = true;
    std::array<float, numParameters> values {};
    delvox::Engine engine;
    LinkRule linkRule;
    // Sized in prepare and not resized after it, so a pointer from delvox_web_channel holds until
    // the handle is destroyed.
    std::vector<std::vector<float>> audio;
};

extern "C"
{
DelvoxWeb* delvox_web_create (double sampleRate, int maxBlock, int channels)
{
    // The rate test is written as a negated range so that a NaN, which fails both comparisons, is
    // refused too.
    if (! (sampleRate >= 8000.0 && sampleRate <= 768000.0) || maxBlock < 1 || maxBlock > 65536 || channels < 1 || channels > 2)
        return nullptr;

    auto* delvox = new (std::nothrow) DelvoxWeb();
    if (delvox != nullptr && ! delvox->prepare (sampleRate, maxBlock, channels))
    {
        delete delvox;
        return nullptr;
    }
    return delvox;
}

void delvox_web_destroy (DelvoxWeb* delvox) { delete delvox; }

float* delvox_web_channel (DelvoxWeb* delvox, int channel)
{
    return channel >= 0 && channel < delvox->channels ? delvox->audio[(size_t) channel].data() : nullptr;
}

void delvox_web_set (DelvoxWeb* delvox, int index, float value) { delvox->set (index, value); }

float delvox_web_held_value (int index, float value)
{
    return index >= 0 && index < numParameters && index != linkIndex ? DelvoxWeb::held (index, value) : value;
}

void delvox_web_user_wrote_output (DelvoxWeb* delvox, float drive, float postGainDb, int link)
{
    // The law's value goes in as the parameter would hold it, so that a gesture landing on it can
    // be told from one that departs from it.
    delvox->linkRule.userWroteOutput (drive, postGainDb, delvox_web_law_on_grid (drive), link != 0);
}

void delvox_web_forget_output (DelvoxWeb* delvox) { delvox->linkRule.forget(); }

float delvox_web_linked_output_db (float drive) { return linkedPostGainDb (drive); }

float delvox_web_law_on_grid (float drive) { return DelvoxWeb::held (1, linkedPostGainDb (drive)); }

void delvox_web_process (DelvoxWeb* delvox, int frames, int bypassed) { delvox->process (frames, bypassed != 0); }

void delvox_web_reset (DelvoxWeb* delvox)
{
    // The engine is cleared now, and fresh makes the next block clear it again after taking over
    // values set in between.
    delvox->engine.reset();
    delvox->fresh = true;
}

int delvox_web_latency (const DelvoxWeb* delvox) { return delvox->engine.latency(); }

// A negative count would turn into a huge size_t, so it gets null like 0 does.
void* delvox_web_alloc (int bytes) { return bytes > 0 ? std::malloc ((size_t) bytes) : nullptr; }

void delvox_web_free (void* pointer) { std::free (pointer); }
}
