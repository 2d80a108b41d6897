// Delvox as an LV2 plug-in with control ports: the processor of every other format behind a port
// per parameter, the host's bypass and the latency. Stereo and mono variants; state through the
// state extension as the processor's saved block. Requires no host feature: with urid:map it also
// reads the block length from the host's options, saves and restores state and takes the output
// level the user set by hand in the editor (lv2/OutputByHand.h).
#include "core/PluginProcessor.h"
#include "lv2/Lv2Ports.h"
#include "lv2/MessageLoop.h"
#include "lv2/OutputByHand.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <array>
#include <atomic>
#include <cmath>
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
            outputByHandType = map->map (map->handle, outputByHandUri (DELVOX_LV2_URI).c_str());
            readBlockLength (static_cast<const LV2_Options_Option*> (findFeature (features, LV2_OPTIONS__options)));
        }
        messagesPaused.end();
    }

    // The processor goes with the message thread paused; messagesPaused, destroyed after it,
    // resumes the thread.
    ~Plugin() { messagesPaused.begin(); }

    void connect (uint32_t port, void* data)
    {
        if (port == editorPort (channels))
            editorEvents = static_cast<const LV2_Atom_Sequence*> (data);
        else if (port == heardOutputPort (channels))
            appliedOutput = static_cast<float*> (data);
        else if (port < ports.size())
            ports[port] = static_cast<float*> (data);
    }

    // The ports' values at activation, or as the host sets them before the first run, are where
    // the sound starts, without a glide.
    void activate()
    {
        applyPorts();
        processor.setRateAndBufferSizeDetails (sampleRate, blockLength);
        processor.prepareToPlay (sampleRate, blockLength);
        scratch.setSize (channels, blockLength);
        firstRun = true;
    }

    void deactivate() { processor.releaseResources(); }

    // The inputs are copied before any output is written, a prepared block at a time, so that any
    // sharing of buffers LV2 allows (an output on its own input or on the other channel's, all four
    // on one) gives the output of separate buffers.
    void run (uint32_t frames)
    {
        if (scratch.getNumSamples() == 0)
            return;
        for (int c = 0; c < channels; ++c)
            if (ports[firstAudioPort + (uint32_t) (channels + c)] == nullptr)
                return;

        // Values that came after activation: an empty block takes them in and a reset, with
        // nothing yet in the signal path, puts the gains and the mix on them at once.
        const bool portsChanged = applyPorts();
        const bool wordHeard = readEditorEvents();
        float* scratchData[2] { scratch.getWritePointer (0), scratch.getWritePointer (channels - 1) };
        if ((portsChanged || wordHeard) && firstRun)
        {
            juce::AudioBuffer<float> empty (scratchData, channels, 0);
            processor.processBlock (empty, midi);
            processor.reset();
        }
        firstRun = false;

        if (const auto* enabled = ports[enabledPort]; enabled != nullptr && std::isfinite (*enabled))
            bypassed = *enabled < 0.5f;

        for (uint32_t done = 0; done < frames;)
        {
            const auto count = juce::jmin (frames - done, (uint32_t) scratch.getNumSamples());
            for (int c = 0; c < channels; ++c)
            {
                if (const auto* in = ports[firstAudioPort + (uint32_t) c]; in != nullptr)
                    std::memcpy (scratchData[c], in + done, count * sizeof (float));
                else
                    juce::FloatVectorOperations::clear (scratchData[c], (int) count);
            }

            juce::AudioBuffer<float> buffer (scratchData, channels, (int) count);
            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int c = 0; c < channels; ++c)
                std::memcpy (ports[firstAudioPort + (uint32_t) (channels + c)] + done, scratchData[c], count * sizeof (float));
            done += count;
        }

        if (auto* latency = ports[latencyPort])
            *latency = (float) processor.getLatencySamples();
        if (appliedOutput != nullptr)
        {
            const auto valueOf = [this] (size_t i) { return parameters[i]->convertFrom0to1 (parameters[i]->getValue()); };
            *appliedOutput = processor.linkRule.appliedOutputDb (valueOf (0), valueOf (1), isLinkOn (parameters[5]->getValue()));
        }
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
                if (const auto value = *ports[i]; portChanged (i, bitsOf (value)) && std::isfinite (value))
                    setParameter (i, value);
        juce::MemoryBlock block;
        {
            const MessagesPaused paused (*messageThread);
            processor.getStateInformation (block);
        }
        return store (handle, stateKeyUrid, block.getData(), block.getSize(), chunkType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    }

    // The block sets the parameters; the ports keep what the host holds and count again only
    // when the host changes them. A block the processor refuses changes nothing and is reported.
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
        {
            const MessagesPaused paused (*messageThread);
            if (! processor.loadState (data, size))
                return LV2_STATE_ERR_UNKNOWN;
        }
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
    // the last one seen (bit for bit). A value that is not finite never does: the parameter keeps
    // the last finite value (its default if there was none). True when any value reached it.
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
            if (! std::isfinite (value))
                continue;
            setParameter (i, value);
            changed = true;
        }
        return changed;
    }

    // The output level the user set by hand in the editor (after this block's port values, so that
    // the drive and the link it was given for are in): the link's rule records it as it does the
    // editor's in the other formats. Values are put on the parameters' grids, as the parameters
    // hold them. True when there was such an event.
    bool readEditorEvents() noexcept
    {
        if (editorEvents == nullptr || outputByHandType == 0 || editorEvents->atom.size < sizeof (LV2_Atom_Sequence_Body))
            return false;
        bool received = false;
        // The events follow the sequence's body, each padded to 8 bytes.
        const auto* bytes = reinterpret_cast<const std::uint8_t*> (editorEvents + 1);
        const auto length = editorEvents->atom.size - (uint32_t) sizeof (LV2_Atom_Sequence_Body);
        for (uint32_t offset = 0; offset + sizeof (LV2_Atom_Event) <= length;)
        {
            const auto* event = reinterpret_cast<const LV2_Atom_Event*> (bytes + offset);
            if (event->body.size > length - offset - sizeof (LV2_Atom_Event))
                break;
            offset += (uint32_t) ((sizeof (LV2_Atom_Event) + event->body.size + 7u) & ~7u);
            if (event->body.type != outputByHandType)
                continue;
            if (event->body.size == 0)
            {
                processor.linkRule.forget();
                received = true;
                continue;
            }
            if (event->body.size != sizeof (OutputByHand))
                continue;
            OutputByHand byHand;
            std::memcpy (&byHand, LV2_ATOM_BODY_CONST (&event->body), sizeof byHand);
            if (! std::isfinite (byHand.drive) || ! std::isfinite (byHand.outputDb))
                continue;
            auto& drive = *parameters[0];
            auto& output = *parameters[1];
            const auto onGrid = [] (juce::RangedAudioParameter& p, float v) { return p.convertFrom0to1 (p.convertTo0to1 (v)); };
            const auto driveValue = onGrid (drive, byHand.drive);
            processor.linkRule.userWroteOutput (driveValue, onGrid (output, byHand.outputDb),
                                                onGrid (output, linkedPostGainDb (driveValue)),
                                                isLinkOn (parameters[5]->getValue()));
            received = true;
        }
        return received;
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
    LV2_URID chunkType = 0, stateKeyUrid = 0, outputByHandType = 0;
    // A host that announces no block length may still send any number of frames: the processor
    // takes longer blocks in pieces of this many.
    int blockLength = 4096;
    bool firstRun = false;
    bool bypassed = false;

    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    juce::SharedResourcePointer<MessageThread> messageThread;
    // Paused while the processor is made and while it is destroyed.
    MessagesPaused messagesPaused { *messageThread };
    OrvanelDemoAudioProcessor processor;
    std::array<juce::RangedAudioParameter*, numParameterPorts> parameters = findParameters (processor);
    juce::MidiBuffer midi;

    std::array<float*, firstAudioPort + 4> ports {};
    const LV2_Atom_Sequence* editorEvents = nullptr;
    float* appliedOutput = nullptr;
    // The inputs of a block, processed here and then copied to the outputs; sized at activation.
    juce::AudioBuffer<float> scratch;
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
    if (! std::isfinite (rate) || rate <= 0.0)
        return nullptr;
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
