#include "web/wasm/delvox_web.h"

#include "core/LinkRule.h"
#include "engine/CutFilters.h"
#include "engine/InputGuard.h"
#include "engine/LatencyBypass.h"
#include "engine/StereoOversampler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <new>
#include <vector>

// The processor's chain around the engine's stages, as the desktop runs it: the input guard, the
// drive's gain, the oversampled saturator with the output gain and the two cut filters in its pass,
// the dry path delayed by the latency and mixed with JUCE's linear rule, and the bypass.

namespace
{
using Smoothed = juce::SmoothedValue<float>;

constexpr double gainRampSeconds = 0.1;
constexpr double mixRampSeconds = 0.05;
constexpr float filterResonance = 1.5f;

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
static_assert (numParameters == 6);
constexpr int linkIndex = 5;

float clampTo0To1 (float x) noexcept { return juce::jlimit (0.0f, 1.0f, x); }

// juce::NormalisableRange<float>'s snapToLegalValue, convertTo0to1 and convertFrom0to1.
float snap (const Range& r, float v) noexcept
{
    v = r.minimum + r.step * std::floor ((v - r.minimum) / r.step + 0.5f);
    return (v <= r.minimum || r.maximum <= r.minimum) ? r.minimum : (v >= r.maximum ? r.maximum : v);
}

float to0to1 (const Range& r, float v) noexcept
{
    const auto proportion = clampTo0To1 ((v - r.minimum) / (r.maximum - r.minimum));
    return r.skew == 1.0f ? proportion : std::pow (proportion, r.skew);
}

float from0to1 (const Range& r, float proportion) noexcept
{
    proportion = clampTo0To1 (proportion);
    if (r.skew != 1.0f && proportion > 0.0f)
        proportion = std::exp (std::log (proportion) / r.skew);
    return r.minimum + (r.maximum - r.minimum) * proportion;
}

// JUCE's Decibels::decibelsToGain<float>.
float decibelsToGain (float decibels) noexcept
{
    return decibels > -100.0f ? std::pow (10.0f, decibels * 0.05f) : 0.0f;
}

// The dry path: each channel delayed by the latency through JUCE's linearly interpolating delay
// line at a whole delay, whose sum with the next older sample times zero turns -0 into +0.
class DryDelay
{
public:
    void prepare (int numChannels, int delayFrames)
    {
        delay = delayFrames;
        lines.assign ((size_t) numChannels, std::vector<float> ((size_t) delay + 2, 0.0f));
        reset();
    }

    void reset() noexcept
    {
        for (auto& line : lines)
            std::fill (line.begin(), line.end(), 0.0f);
        position = 0;
    }

    // Writes the dry input's delayed samples to out.
    void process (const float* const* in, float* const* out, int numSamples) noexcept
    {
        const auto size = (int) lines.front().size();
        for (size_t channel = 0; channel < lines.size(); ++channel)
        {
            auto* line = lines[channel].data();
            auto at = position;
            for (int i = 0; i < numSamples; ++i)
            {
                line[at] = in[channel][i];
                const auto value1 = line[(at + delay) % size];
                const auto value2 = line[(at + delay + 1) % size];
                out[channel][i] = value1 + 0.0f * (value2 - value1);
                at = (at + size - 1) % size;
            }
        }
        position = ((position - numSamples) % size + size) % size;
    }

private:
    std::vector<std::vector<float>> lines;
    int delay = 0, position = 0;
};

// AudioBlock::multiplyBy (SmoothedValue&): one step per frame while it glides.
void multiplyBy (float* const* channels, int numChannels, int numSamples, Smoothed& value) noexcept
{
    if (! value.isSmoothing())
    {
        const auto gain = value.getTargetValue();
        for (int channel = 0; channel < numChannels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                channels[channel][i] *= gain;
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const auto gain = value.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            channels[channel][i] *= gain;
    }
}
} // namespace

struct DelvoxWeb
{
    bool prepare (double rate, int maxBlock, int numChannels)
    {
        sampleRate = rate;
        channels = numChannels;
        blockSize = maxBlock;

        if (! saturator.prepare ((size_t) maxBlock))
            return false;

        latency = (int) saturator.getLatencyInSamples();
        const juce::dsp::ProcessSpec spec { rate, (std::uint32_t) maxBlock, (std::uint32_t) numChannels };
        hiCut.prepare (spec);
        hiCut.setType (delvox::StateVariableFilter::Type::lowpass);
        hiCut.setResonance (filterResonance);
        lowCut.prepare (spec);
        lowCut.setType (delvox::StateVariableFilter::Type::highpass);
        lowCut.setResonance (filterResonance);
        maximumCutoffHz = std::min (20000.0f, static_cast<float> (rate * 0.49));

        for (auto* buffer : { &audio, &dry, &delayedDry })
            buffer->assign ((size_t) numChannels, std::vector<float> ((size_t) maxBlock, 0.0f));
        gains.assign ((size_t) maxBlock, 0.0f);
        dryDelay.prepare (numChannels, latency);
        bypass.prepare (rate, numChannels, latency);

        for (int i = 0; i < numParameters; ++i)
            values[(size_t) i] = i == linkIndex ? ranges[i].defaultValue : held (i, ranges[i].defaultValue);
        reset();
        return true;
    }

    void reset() noexcept
    {
        saturator.reset();
        hiCut.reset();
        lowCut.reset();
        dryDelay.reset();
        bypass.reset();
        fresh = true;
    }

    static float held (int index, float value) noexcept
    {
        const auto& range = ranges[index];
        return snap (range, from0to1 (range, to0to1 (range, snap (range, value))));
    }

    void set (int index, float value) noexcept
    {
        if (index < 0 || index >= numParameters || std::isnan (value))
            return;
        values[(size_t) index] = index == linkIndex ? (isLinkOn (value) ? 1.0f : 0.0f) : held (index, value);
    }

    void update() noexcept
    {
        const auto drive = values[0];
        const auto link = values[linkIndex] != 0.0f;
        const auto outputDb = linkRule.outputDbToApply (drive, values[1], link);
        const auto mix = juce::jlimit (0.0f, 1.0f, values[4] / 100.0f);

        setTarget (preGain, decibelsToGain (drive / 11.0f * 40.0f), gainRampSeconds);
        setTarget (postGain, decibelsToGain (outputDb), gainRampSeconds);
        setTarget (dryVolume, 1.0f - mix, mixRampSeconds);
        setTarget (wetVolume, mix, mixRampSeconds);
        hiCut.setCutoffFrequency (std::min (values[2], maximumCutoffHz));
        lowCut.setCutoffFrequency (std::min (values[3], maximumCutoffHz));
        fresh = false;
    }

    void setTarget (Smoothed& value, float target, double rampSeconds) noexcept
    {
        if (fresh)
        {
            value.reset (0);
            value.setCurrentAndTargetValue (target);
            value.reset (sampleRate, rampSeconds);
        }
        else
        {
            value.setTargetValue (target);
        }
    }

    void process (int numSamples, bool bypassed) noexcept
    {
        numSamples = std::clamp (numSamples, 0, blockSize);
        update();

        float* out[2] = { audio[0].data(), audio[channels - 1].data() };
        float* dryCopy[2] = { dry[0].data(), dry[channels - 1].data() };
        float* delayed[2] = { delayedDry[0].data(), delayedDry[channels - 1].data() };

        for (int channel = 0; channel < channels; ++channel)
        {
            delvox::guardInput (out[channel], numSamples);
            std::copy (out[channel], out[channel] + numSamples, dryCopy[channel]);
        }
        dryDelay.process (dryCopy, delayed, numSamples);

        // The drive: one gain per frame for every channel.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto gain = preGain.getNextValue();
            for (int channel = 0; channel < channels; ++channel)
                out[channel][i] = out[channel][i] * gain;
        }

        for (int i = 0; i < numSamples; ++i)
            gains[(size_t) i] = 1.0f * postGain.getNextValue();

        auto filters = delvox::takeSeries (hiCut, lowCut, 0, (size_t) channels - 1);
        delvox::OutputStage output { gains.data(), &*filters };
        constexpr auto tanh = delvox::StereoOversampler::Shaper::tanh;

        if (channels == 2)
            saturator.process (out[0], out[1], (size_t) numSamples, tanh, &output);
        else
            saturator.processMono (out[0], (size_t) numSamples, tanh, &output);

        delvox::returnSeries (*filters, hiCut, lowCut, 0, (size_t) channels - 1);

        multiplyBy (out, channels, numSamples, wetVolume);
        multiplyBy (delayed, channels, numSamples, dryVolume);
        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < numSamples; ++i)
                out[channel][i] += delayed[channel][i];

        bypass.process (juce::dsp::AudioBlock<float> (out, (size_t) channels, (size_t) numSamples),
                        juce::dsp::AudioBlock<const float> (dryCopy, (size_t) channels, (size_t) numSamples), bypassed);
    }

    double sampleRate = 44100.0;
    int channels = 1, blockSize = 0, latency = 0;
    float maximumCutoffHz = 20000.0f;
    bool fresh = true;
    std::array<float, numParameters> values {};

    delvox::StereoOversampler saturator;
    delvox::StateVariableFilter hiCut, lowCut;
    Smoothed preGain, postGain, dryVolume, wetVolume;
    DryDelay dryDelay;
    LatencyBypass bypass;
    LinkRule linkRule;
    std::vector<std::vector<float>> audio, dry, delayedDry;
    std::vector<float> gains;
};

extern "C"
{
DelvoxWeb* delvox_web_create (double sampleRate, int maxBlock, int channels)
{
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
    delvox->linkRule.userWroteOutput (drive, postGainDb, delvox_web_law_on_grid (drive), link != 0);
}

void delvox_web_forget_output (DelvoxWeb* delvox) { delvox->linkRule.forget(); }

float delvox_web_linked_output_db (float drive) { return linkedPostGainDb (drive); }

float delvox_web_law_on_grid (float drive) { return DelvoxWeb::held (1, linkedPostGainDb (drive)); }

void delvox_web_process (DelvoxWeb* delvox, int frames, int bypassed) { delvox->process (frames, bypassed != 0); }

void delvox_web_reset (DelvoxWeb* delvox) { delvox->reset(); }

int delvox_web_latency (const DelvoxWeb* delvox) { return delvox->latency; }

void* delvox_web_alloc (int bytes) { return bytes > 0 ? std::malloc ((size_t) bytes) : nullptr; }

void delvox_web_free (void* pointer) { std::free (pointer); }
}
