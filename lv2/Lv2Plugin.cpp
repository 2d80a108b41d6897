// Delvox as an LV2 plug-in with control ports: the processor of every other format behind a port
// per parameter, the host's bypass and the latency. Stereo and mono variants; state through the
// state extension as the processor's saved block. Requires no host feature: with urid:map it also
// reads the block length from the host's options and saves and restores state.
#include "core/PluginProcessor.h"
#include "lv2/Lv2Ports.h"
#include "lv2/MessageLoop.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cstring>

namespace delvox::lv2
{
namespace
{
std::uint32_t bitsOf (float value)
{
    std::uint32_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

class Plugin
{
public:
    Plugin (double rate, int channelsIn, const LV2_Feature* const* features)
        : sampleRate (rate),
          channels (channelsIn),
          map (static_cast<const LV2_URID_Map*> (findFeature (features, LV2_URID__map)))
    {
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        if (map != nullptr)
        {
            chunkType = map->map (map->handle, LV2_ATOM__Chunk);
            stateKeyUrid = map->map (map->handle, stateKey (DELVOX_LV2_URI).c_str());
            readBlockLength (static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options)));
        }
    }

    void connect (uint32_t port, void* data)
    {
        if (port < ports.size())
            ports[port] = static_cast<float*> (data);
    }

    // The ports' values at activation, or as the host sets them before the first run, are where
    // the sound starts, without a glide.
    void activate()
    {
        applyPorts();
        processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
        processor.prepareToPlay (sampleRate, blockLength);
        firstRun = true;
    }

    void deactivate() { processor.releaseResources(); }

    void run (uint32_t frames)
    {
        float* channelData[2] {};
        for (int c = 0; c < channels; ++c)
        {
            const auto* in = ports[firstAudioPort + (uint32_t) c];
            auto* out = ports[firstAudioPort + (uint32_t) (channels + c)];
            if (out == nullptr)
                return;
            if (in == nullptr)
                juce::FloatVectorOperations::clear (out, (int) frames);
            else if (in != out)
                std::memmove (out, in, frames * sizeof (float));
            channelData[c] = out;
        }

        // Values that came after activation: an empty block takes them in and a reset, with
        // nothing yet in the signal path, puts the gains and the mix on them at once.
        if (applyPorts() && firstRun)
        {
            juce::AudioBuffer<float> empty (channelData, channels, 0);
            processor.processBlock (empty, midi);
            processor.reset();
        }
        firstRun = false;

        juce::AudioBuffer<float> buffer (channelData, channels, (int) frames);
        const auto* enabled = ports[enabledPort];
        if (enabled != nullptr && *enabled < 0.5f)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        if (auto* latency = ports[latencyPort])
            *latency = (float) processor.getLatencySamples();
    }

    // The block holds what the host hears next: a port the host has changed since the last run()
    // counts already (a session saved right after a change would otherwise keep the value before
    // it). The host may call this while run() runs: the port rule's record is read here, never
    // written, and the parameters are atomic.
    LV2_State_Status save (LV2_State_Store_Function store, LV2_State_Handle handle)
    {
        if (map == nullptr)
            return LV2_STATE_ERR_NO_FEATURE;
        for (uint32_t i = 0; i < numParameterPorts; ++i)
            if (ports[i] != nullptr)
                if (const auto value = *ports[i]; portChanged (i, bitsOf (value)))
                    setParameter (i, value);
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return store (handle, stateKeyUrid, block.getData(), block.getSize(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    // The block sets the parameters; the ports keep what the host holds and count again only
    // when the host changes them.
    LV2_State_Status restore (LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle)
    {
        if (map == nullptr)
            return LV2_STATE_ERR_NO_FEATURE;
        size_t size = 0;
        uint32_t type = 0, flags = 0;
        const auto* data = retrieve (handle, stateKeyUrid, &size, &type, &flags);
        if (data == nullptr)
            return LV2_STATE_ERR_NO_PROPERTY;
        if (type != chunkType)
            return LV2_STATE_ERR_BAD_TYPE;
        processor.setStateInformation (data, (int) juce::jmin (size, (size_t) std::numeric_limits<int>::max()));
        for (uint32_t i = 0; i < numParameterPorts; ++i)
            if (ports[i] != nullptr)
                markSeen (i, bitsOf (*ports[i]));
        return LV2_STATE_SUCCESS;
    }

private:
    void readBlockLength (const LV2_Options_Option* options)
    {
        if (options == nullptr)
            return;
        const auto intType = map->map (map->handle, LV2_ATOM__Int);
        const auto maxKey = map->map (map->handle, LV2_BUF_SIZE__maxBlockLength);
        const auto nominalKey = map->map (map->handle, LV2_BUF_SIZE__nominalBlockLength);
        int maximum = 0, nominal = 0;
        for (auto* o = options; o->key != 0 || o->value != nullptr; ++o)
            if (o->type == intType && o->size == sizeof (int32_t) && o->value != nullptr)
            {
                const auto value = *static_cast<const int32_t*> (o->value);
                if (o->key == maxKey)
                    maximum = value;
                else if (o->key == nominalKey)
                    nominal = value;
            }
        const auto announced = maximum > 0 ? maximum : nominal;
        if (announced > 0)
            blockLength = juce::jmin (announced, 1 << 16);
    }

    // A port's value reaches the processor as a host's parameter change, when it differs from
    // the last one seen (bit for bit, so that a NaN is sent once, as any other value). True when
    // any did.
    bool applyPorts()
    {
        bool changed = false;
        for (uint32_t i = 0; i < numParameterPorts; ++i)
        {
            if (ports[i] == nullptr)
                continue;
            const auto value = *ports[i];
            const auto bits = bitsOf (value);
            if (! portChanged (i, bits))
                continue;
            markSeen (i, bits);
            setParameter (i, value);
            changed = true;
        }
        return changed;
    }

    bool portChanged (uint32_t i, std::uint32_t bits) const noexcept
    {
        return ! seen[i].load (std::memory_order_relaxed) || bits != lastBits[i].load (std::memory_order_relaxed);
    }

    void markSeen (uint32_t i, std::uint32_t bits) noexcept
    {
        lastBits[i].store (bits, std::memory_order_relaxed);
        seen[i].store (true, std::memory_order_relaxed);
    }

    void setParameter (uint32_t i, float value)
    {
        auto* parameter = parameters[i];
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    const double sampleRate;
    const int channels;
    const LV2_URID_Map* const map;
    LV2_URID chunkType = 0, stateKeyUrid = 0;
    // A host that announces no block length may still send any number of frames: the processor
    // takes longer blocks in pieces of this many.
    int blockLength = 4096;
    bool firstRun = false;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<MessageThread> messageThread;
    OrvanelDemoAudioProcessor processor;
    std::array<juce::RangedAudioParameter*, numParameterPorts> parameters = findParameters (processor);
    juce::MidiBuffer midi;

    std::array<float*, firstAudioPort + 4> ports {};
    std::array<std::atomic<bool>, numParameterPorts> seen {};
    std::array<std::atomic<std::uint32_t>, numParameterPorts> lastBits {};

    static std::array<juce::RangedAudioParameter*, numParameterPorts> findParameters (OrvanelDemoAudioProcessor& p)
    {
        std::array<juce::RangedAudioParameter*, numParameterPorts> found {};
        for (size_t i = 0; i < found.size(); ++i)
            found[i] = p.apvts.getParameter (parameterDefinitions[i].id);
        return found;
    }
};

template <int channels>
LV2_Handle instantiate (const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features)
{
    try
    {
        return new Plugin (rate, channels, features);
    }
    catch (...)
    {
        return nullptr;
    }
}

Plugin& self (LV2_Handle handle) { return *static_cast<Plugin*> (handle); }

const void* extensionData (const char* uri)
{
    static const LV2_State_Interface state {
        [] (LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return self (h).save (store, handle); },
        [] (LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t, const LV2_Feature* const*)
        { return self (h).restore (retrieve, handle); }
    };
    return std::strcmp (uri, LV2_STATE__interface) == 0 ? &state : nullptr;
}

template <int channels>
LV2_Descriptor makeDescriptor (const char* uri)
{
    return { uri,
             instantiate<channels>,
             [] (LV2_Handle h, uint32_t port, void* data) { self (h).connect (port, data); },
             [] (LV2_Handle h) { self (h).activate(); },
             [] (LV2_Handle h, uint32_t frames) { self (h).run (frames); },
             [] (LV2_Handle h) { self (h).deactivate(); },
             [] (LV2_Handle h) { delete static_cast<Plugin*> (h); },
             extensionData };
}
} // namespace
} // namespace delvox::lv2

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const std::string monoUri = delvox::lv2::monoUri (DELVOX_LV2_URI);
    static const LV2_Descriptor stereo = delvox::lv2::makeDescriptor<2> (DELVOX_LV2_URI);
    static const LV2_Descriptor mono = delvox::lv2::makeDescriptor<1> (monoUri.c_str());
    return index == 0 ? &stereo : index == 1 ? &mono : nullptr;
}
