// Delvox as CLAP plug-ins, stereo and mono, in one module: the processor of every other format
// behind CLAP's parameters (with modulation), state, latency, audio ports and gui. Events apply at
// their sample: the block is processed in pieces between them.
#include "clap/ClapGui.h"
#include "clap/ClapParameters.h"
#include "core/PluginProcessor.h"
#include "core/StateBlock.h"
#include "platform/HostMessageLoop.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <utility>

namespace delvox::clap
{
namespace
{
// The list ends with a null pointer because the host gets no count and reads until it meets one.
const char* const stereoFeatures[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION, CLAP_PLUGIN_FEATURE_STEREO, nullptr };
const char* const monoFeatures[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_DISTORTION, CLAP_PLUGIN_FEATURE_MONO, nullptr };

// Must stand before descriptors: the mono row keeps this string's c_str(), so the string has to be
// built first and stay unchanged while the module is loaded.
const std::string monoId = std::string (DELVOX_CLAP_ID) + "-mono";

// The order is a rule: the factory builds row 0 with two channels and any other row with one. A
// row put in front of the stereo one would turn the stereo plug-in mono.
const clap_plugin_descriptor_t descriptors[] = {
    { CLAP_VERSION_INIT, DELVOX_CLAP_ID, "Delvox", "Orvanel", DELVOX_HOME_PAGE, "", "", DELVOX_VERSION, DELVOX_DESCRIPTION,
      const_cast<const char**> (stereoFeatures) },
    { CLAP_VERSION_INIT, monoId.c_str(), "Delvox Mono", "Orvanel", DELVOX_HOME_PAGE, "", "", DELVOX_VERSION, DELVOX_DESCRIPTION,
      const_cast<const char**> (monoFeatures) },
};

// Cuts the text to fit and ends it in a zero: "Bypass" into 4 bytes gives "Byp". The size must be
// at least 1, as size - 1 would wrap around at 0; valueToText turns a zero size away before it
// calls this.
void copyString (char* destination, size_t size, const char* text)
{
    std::strncpy (destination, text, size - 1);
    // strncpy leaves out the terminator when the text fills the space.
    destination[size - 1] = '\0';
}

// One instance of the plug-in. Host values go into automated and modulation, and applyHeard puts
// their sum on the processor's parameter. Editor values come back through the parameter listener,
// which updates automated and queues an output event for the next process or flush. Both ways
// touch the same parameters, so isUsersChange has to tell them apart, or the host's own automation
// would be echoed to it as user edits.
class Plugin : private juce::AudioProcessorParameter::Listener
{
public:
    // Fills in the C function table with lambdas that capture nothing, so they convert to plain
    // function pointers; each one that needs the instance finds it through plugin_data. The host
    // is only stored here and first called in init.
    Plugin (const clap_host_t* hostIn, const clap_plugin_descriptor_t* descriptor, int channelsIn)
        : host (hostIn), channels (channelsIn)
    {
        clapPlugin.desc = descriptor;
        clapPlugin.plugin_data = this;
        clapPlugin.init = [] (const clap_plugin_t* p) { return self (p).init(); };
        clapPlugin.destroy = [] (const clap_plugin_t* p) { delete &self (p); };
        clapPlugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t, uint32_t maxFrames)
        { return self (p).activate (rate, maxFrames); };
        clapPlugin.deactivate = [] (const clap_plugin_t* p) { self (p).deactivate(); };
        clapPlugin.start_processing = [] (const clap_plugin_t*) { return true; };
        clapPlugin.stop_processing = [] (const clap_plugin_t*) {};
        clapPlugin.reset = [] (const clap_plugin_t* p) { self (p).processor.reset(); };
        clapPlugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return self (p).process (*process); };
        clapPlugin.get_extension = [] (const clap_plugin_t*, const char* id) { return extension (id); };
        clapPlugin.on_main_thread = [] (const clap_plugin_t*) {};

        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        processor.setBusesLayout (layout);

        // The table's row, the index into these arrays and the id minus firstParameterId are the
        // same number throughout the class.
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            parameters[i] = processor.apvts.getParameter (parameterDefinitions[i].id);
            // Seeds the host's side with the processor's defaults in plain units, so getValue is
            // right before any event arrives. The listener is added after that.
            automated[i] = parameters[i]->convertFrom0to1 (parameters[i]->getValue());
            parameters[i]->addListener (this);
        }
    }

    ~Plugin() override
    {
        // The editor was created by the processor and must go while the processor still exists. It
        // also goes before the timer that runs its messages on Linux.
        editorWindow.reset();
        if (timerId != CLAP_INVALID_ID && hostTimers != nullptr)
            hostTimers->unregister_timer (host, timerId);
        for (auto* parameter : parameters)
            parameter->removeListener (this);
    }

    // The host holds the address of this member, and plugin_data holds the address of the object
    // around it, so a Plugin must stay where it was allocated until destroy deletes it.
    clap_plugin_t clapPlugin {};

    static Plugin& self (const clap_plugin_t* p) { return *static_cast<Plugin*> (p->plugin_data); }

    //==============================================================================
    bool init()
    {
        // Extensions are asked for here since CLAP does not allow it before init. The thread check
        // comes first because onMainThread below reads it. An extension the host lacks stays null,
        // and its users test for that.
        hostThreads = static_cast<const clap_host_thread_check_t*> (host->get_extension (host, CLAP_EXT_THREAD_CHECK));
        hostParams = static_cast<const clap_host_params_t*> (host->get_extension (host, CLAP_EXT_PARAMS));
        hostGui = static_cast<const clap_host_gui_t*> (host->get_extension (host, CLAP_EXT_GUI));
        hostTimers = static_cast<const clap_host_timer_support_t*> (host->get_extension (host, CLAP_EXT_TIMER_SUPPORT));
        if (! onMainThread())
            return false;
        // The host's main thread runs JUCE's messages.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
#if JUCE_LINUX || JUCE_BSD
        // Asks for a tick every 10 ms. Without the extension timerId keeps its initial
        // CLAP_INVALID_ID; after a refusal it is put back, whatever the host wrote there.
        // guiSupported and the destructor both go by that value.
        if (hostTimers != nullptr && hostTimers->register_timer != nullptr && ! hostTimers->register_timer (host, 10, &timerId))
            timerId = CLAP_INVALID_ID;
#endif
        return true;
    }

    // What a call the host must make on its main thread checks, where the host can tell.
    bool onMainThread() const
    {
        // A host without the thread check gets true, so the callers then rely on the host keeping
        // to CLAP's threading rules.
        return hostThreads == nullptr || hostThreads->is_main_thread == nullptr || hostThreads->is_main_thread (host);
    }

    bool activate (double rate, uint32_t maxFrames)
    {
        // Written as ! (rate > 0.0) so that a NaN fails along with zero and negative rates;
        // isfinite then stops infinity.
        if (! onMainThread() || ! (rate > 0.0) || ! std::isfinite (rate))
            return false;
        // A host may announce any maximum: the processor takes longer blocks in pieces.
        const auto blockLength = (int) juce::jlimit<uint32_t> (1, 1 << 16, maxFrames);
        // An announced maximum of 0 becomes 1 and 100000 becomes 65536, so the length fits an int.
        // The details are set first so that the processor already reports this rate and block size
        // while it prepares.
        processor.setRateAndBufferSizeDetails (rate, blockLength);
        processor.prepareToPlay (rate, blockLength);
        // Cleared after the preparation, so that what counts as changed is a value that arrives
        // between here and the first block, by flush or by an event at frame 0.
        changedSinceActivation = false;
        firstBlock = true;
        return true;
    }

    void deactivate()
    {
        if (onMainThread())
            processor.releaseResources();
    }

    //==============================================================================
    // The block in pieces between the events: each event applies from its frame on, as it would
    // at the start of the next block.
    clap_process_status process (const clap_process_t& p)
    {
        // Only 32-bit buffers of the first port are taken. Output channels beyond this plug-in's
        // own are left as they are.
        if (p.audio_outputs_count < 1 || p.audio_outputs[0].data32 == nullptr || (int) p.audio_outputs[0].channel_count < channels)
            return CLAP_PROCESS_ERROR;

        const auto frames = p.frames_count;
        std::array<float*, 2> data {};
        for (int c = 0; c < channels; ++c)
        {
            // The input is copied to the output and processed there in place. A missing input
            // channel becomes silence; when the host passes one buffer for both there is nothing
            // to copy, and memmove allows for buffers that overlap in part.
            auto* out = p.audio_outputs[0].data32[c];
            const float* in = p.audio_inputs_count > 0 && p.audio_inputs[0].data32 != nullptr && (int) p.audio_inputs[0].channel_count > c
                                  ? p.audio_inputs[0].data32[c]
                                  : nullptr;
            if (in == nullptr)
                juce::FloatVectorOperations::clear (out, (int) frames);
            else if (in != out)
                std::memmove (out, in, frames * sizeof (float));
            data[(size_t) c] = out;
        }

        // The host may process on its main thread too (an offline render): what this thread sets
        // here is the host's.
        processingThread.store (juce::Thread::getCurrentThreadId());
        // After load the parameters stand at their bare automated values, so the modulation still
        // in force is added again here. This has to follow the store above: applyHeard triggers
        // the listener, which must see this thread as the host's.
        if (reapplyModulation.exchange (false))
            for (size_t i = 0; i < parameters.size(); ++i)
                applyHeard (i);

        const auto* events = p.in_events;
        const auto numEvents = events != nullptr ? events->size (events) : 0u;
        uint32_t next = 0, position = 0;
        // With 512 frames and events at 0, 100, 100 and 512: the first applies at once, frames 0
        // to 99 are processed, both events at 100 apply, frames 100 to 511 follow, and the last
        // applies after them. With no frames at all, the events are applied and nothing is
        // processed.
        for (;;)
        {
            // The events up to this frame; at the block's end, all that are left.
            for (; next < numEvents; ++next)
            {
                const auto* event = events->get (events, next);
                // An event dated before the current position applies at once instead of moving the
                // position back. The one that stops this loop lies past the position, so the piece
                // below has at least one frame.
                if (event->time > position && position < frames)
                    break;
                handleEvent (*event);
            }
            if (position >= frames)
                break;

            // Values that came after activation: an empty block takes them in and a reset, with
            // nothing yet in the signal path, puts the gains and the mix on them at once.
            if (std::exchange (firstBlock, false) && changedSinceActivation)
            {
                // Runs after the events of frame 0, so their values are included. The exchange
                // clears firstBlock even when nothing changed, while a call without frames breaks
                // out above and leaves it set for the next one.
                juce::AudioBuffer<float> empty (data.data(), channels, 0);
                processor.processBlock (empty, midi);
                processor.reset();
            }

            // An event past the block's end must not stretch the last piece, hence the minimum.
            const auto end = next < numEvents ? juce::jmin (frames, events->get (events, next)->time) : frames;
            std::array<float*, 2> piece {};
            for (size_t c = 0; c < (size_t) channels; ++c)
                piece[c] = data[c] + position;
            juce::AudioBuffer<float> buffer (piece.data(), channels, (int) (end - position));
            // Read again for every piece, so a bypass event takes effect at its own frame and not
            // at the next block.
            if (bypassed.load (std::memory_order_relaxed))
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            position = end;
        }

        sendEditorChanges (p.out_events);
        // Until this is cleared, changes on this thread count as the host's. If the host processes
        // on its main thread, edits made there afterwards would otherwise go unreported.
        processingThread.store (nullptr);
        return CLAP_PROCESS_CONTINUE;
    }

    // Used by both process and flush. The caller must already have marked the change as the
    // host's, or be off the message thread, because applying a value triggers the parameter
    // listener.
    void handleEvent (const clap_event_header_t& event)
    {
        // Type numbers have meaning only within their event space, so one from another space could
        // look like a parameter event.
        if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
            return;
        // The size is checked before the cast, so a header shorter than the full event is not read
        // past its end.
        if (event.type == CLAP_EVENT_PARAM_VALUE && event.size >= sizeof (clap_event_param_value_t))
        {
            const auto& e = reinterpret_cast<const clap_event_param_value_t&> (event);
            setAutomated (e.param_id, e.value);
        }
        else if (event.type == CLAP_EVENT_PARAM_MOD && event.size >= sizeof (clap_event_param_mod_t))
        {
            const auto& e = reinterpret_cast<const clap_event_param_mod_t&> (event);
            const auto index = indexOf (e.param_id);
            // The bypass is a known id but has no slot in modulation, so its index, equal to
            // count, is turned away with the unknown ones.
            if (index < 0 || index >= ParameterIds::count || ! isModulatable (parameterDefinitions[index]) || ! std::isfinite (e.amount))
                return;
            // The amount replaces the earlier one and is not added to it: 0.2 followed by 0.3
            // leaves 0.3, and 0 ends the modulation.
            modulation[(size_t) index] = e.amount;
            applyHeard ((size_t) index);
        }
    }

    // A value that is not a finite number changes nothing.
    void setAutomated (clap_id id, double value)
    {
        const auto index = indexOf (id);
        if (index < 0 || ! std::isfinite (value))
            return;
        // The bypass has no row in the table, so it must leave before the lookup below. It is kept
        // as a flag here and is not one of the processor's parameters.
        if (index == ParameterIds::count)
        {
            bypassed.store (value >= 0.5, std::memory_order_relaxed);
            return;
        }
        const auto& definition = parameterDefinitions[index];
        // Clamped before the modulation is added. In a range of 0 to 1, a value of 1.3 is stored
        // as 1.0, and a modulation of -0.2 then gives 0.8; clamping the sum alone would give 1.0.
        automated[(size_t) index] = juce::jlimit ((double) definition.minimum, (double) definition.maximum, value);
        applyHeard ((size_t) index);
    }

    // What the processor hears: the automated value plus the modulation, in the range.
    void applyHeard (size_t i)
    {
        // In a range of 0 to 1, an automated 0.9 with a modulation of 0.3 is heard as 1.0. The
        // stored 0.9 is not touched, so the parameter returns to it when the modulation ends.
        const auto& definition = parameterDefinitions[i];
        const auto effective = juce::jlimit ((double) definition.minimum, (double) definition.maximum, automated[i].load() + modulation[i].load());
        auto* parameter = parameters[i];
        const auto normalised = parameter->convertTo0to1 ((float) effective);
        // An unchanged value sends no notification and does not count as a change since
        // activation, so repeated events do not cause the extra reset in the first block.
        if (normalised != parameter->getValue())
        {
            parameter->setValueNotifyingHost (normalised);
            changedSinceActivation = true;
        }
    }

    //==============================================================================
    // The editor's changes (the user's, on the main thread) go to the host as output events.
    struct EditorChange
    {
        uint16_t type;
        clap_id id;
        // In the parameter's units for a value event; the gesture events carry 0.0 here and do not
        // send it.
        double value;
    };

    // JUCE's parameter index is used directly as the table's row, so the processor must hold these
    // parameters first and in the table's order.
    void parameterValueChanged (int index, float normalised) override
    {
        if (! isUsersChange() || index < 0 || index >= ParameterIds::count)
            return;
        const auto value = (double) parameters[(size_t) index]->convertFrom0to1 (normalised);
        // Recorded as the automated value too, so getValue, save and later modulation start from
        // what the user set.
        automated[(size_t) index] = value;
        queueEditorChange ({ CLAP_EVENT_PARAM_VALUE, firstParameterId + (clap_id) index, value });
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        if (isUsersChange() && index >= 0 && index < ParameterIds::count)
            queueEditorChange ({ (uint16_t) (starting ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END),
                                 firstParameterId + (clap_id) index, 0.0 });
    }

    // The host's values reach the processor inside process(), or on the main thread while
    // hostOnMainThread is set; the editor's only on the main thread, which is JUCE's.
    bool isUsersChange() const
    {
        // On an audio thread the message thread test already fails. The other two tests cover the
        // cases where the host itself works on the main thread: flush and load set the flag, and
        // process leaves its thread id.
        return ! hostOnMainThread && juce::MessageManager::existsAndIsCurrentThread()
               && processingThread.load() != juce::Thread::getCurrentThreadId();
    }

    // The writing end of a queue with one writer, the main thread, and one reader, whichever of
    // process and flush runs. A full queue gives a block size of 0 and the change is dropped;
    // JUCE's fifo keeps one slot free, so 512 slots hold 511 changes.
    void queueEditorChange (const EditorChange& change)
    {
        const auto scope = editorChanges.write (1);
        if (scope.blockSize1 > 0)
            editorChangeQueue[(size_t) scope.startIndex1] = change;
        // Without audio running no process call would collect the queue, so the host is asked to
        // call flush.
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
    }

    void sendEditorChanges (const clap_output_events_t* out)
    {
        // Takes out all that is ready, in the order it was queued, so a gesture's begin, values
        // and end stay in sequence. Without an output list the entries are still removed and are
        // not sent later.
        editorChanges.read (editorChanges.getNumReady()).forEach ([&] (int index)
        {
            if (out == nullptr)
                return;
            const auto& change = editorChangeQueue[(size_t) index];
            if (change.type == CLAP_EVENT_PARAM_VALUE)
            {
                clap_event_param_value_t e {};
                e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                e.param_id = change.id;
                // In CLAP -1 matches any note, port, channel and key: the change is for the whole
                // plug-in.
                e.note_id = -1;
                e.port_index = e.channel = e.key = -1;
                e.value = change.value;
                out->try_push (out, &e.header);
            }
            else
            {
                clap_event_param_gesture_t e {};
                e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, change.type, 0 };
                e.param_id = change.id;
                out->try_push (out, &e.header);
            }
        });
    }

    void flush (const clap_input_events_t* in, const clap_output_events_t* out)
    {
        {
            // On the main thread the flag keeps these values from being queued as user edits. On
            // another thread it is set to false, as the message thread test already rules them
            // out. Event times are ignored, since there is no audio to place them in.
            const juce::ScopedValueSetter<bool> fromHost (hostOnMainThread, juce::MessageManager::existsAndIsCurrentThread());
            for (uint32_t i = 0, n = in != nullptr ? in->size (in) : 0; i < n; ++i)
                handleEvent (*in->get (in, i));
        }
        sendEditorChanges (out);
    }

    //==============================================================================
    bool getInfo (uint32_t index, clap_param_info_t& info) const
    {
        if (index >= numParameters)
            return false;
        // Zeroed first, so the fields not set below, such as the cookie and the module path, are
        // empty.
        info = {};
        // Index 0 gets id 1; the last index, equal to count, gets bypassId. indexOf is the inverse
        // and must change along with this.
        info.id = firstParameterId + index;
        info.flags = CLAP_PARAM_IS_AUTOMATABLE;
        if (index == (uint32_t) ParameterIds::count)
        {
            info.flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_BYPASS;
            copyString (info.name, sizeof (info.name), "Bypass");
            info.min_value = 0.0;
            info.max_value = 1.0;
            info.default_value = 0.0;
            return true;
        }
        const auto& definition = parameterDefinitions[index];
        if (definition.kind == ParameterDefinition::Kind::toggle)
            info.flags |= CLAP_PARAM_IS_STEPPED;
        if (isModulatable (definition))
            info.flags |= CLAP_PARAM_IS_MODULATABLE;
        copyString (info.name, sizeof (info.name), definition.name);
        info.min_value = definition.minimum;
        info.max_value = definition.maximum;
        info.default_value = definition.defaultValue;
        return true;
    }

    bool getValue (clap_id id, double& value) const
    {
        const auto index = indexOf (id);
        if (index < 0)
            return false;
        // The automated value without the modulation, which the host knows about already. This can
        // run while process writes, hence the atomics.
        value = index == ParameterIds::count ? (bypassed.load() ? 1.0 : 0.0) : automated[(size_t) index].load();
        return true;
    }

    static bool valueToText (clap_id id, double value, char* display, uint32_t size)
    {
        const auto index = indexOf (id);
        if (index < 0 || display == nullptr || size == 0)
            return false;
        // The switch point of 0.5 is the one setAutomated uses, so the text agrees with the state
        // the same value would set.
        const auto text = index == ParameterIds::count ? juce::String (value >= 0.5 ? "on" : "off") : parameterDefinitions[index].text (value);
        copyString (display, size, text.toRawUTF8());
        return true;
    }

    static bool textToValue (clap_id id, const char* display, double& value)
    {
        const auto index = indexOf (id);
        if (index < 0)
            return false;
        // A table row for the bypass alone, so that its text goes through the same parser as the
        // link switch and accepts "on" and "off" in any letter case.
        static constexpr ParameterDefinition bypassSwitch = detail::toggle ("bypass", "Bypass", false, nullptr);
        const auto parsed = parseValueText (index == ParameterIds::count ? bypassSwitch : parameterDefinitions[index], display);
        // Text that cannot be read leaves the caller's value as it was.
        if (parsed)
            value = *parsed;
        return parsed.has_value();
    }

    //==============================================================================
    // The processor's block, the one of every other format. What the host modulates is not
    // saved: a parameter under modulation is saved at its automated value.
    bool save (const clap_ostream_t& stream)
    {
        if (! onMainThread())
            return false;
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        // The processor's block holds what is heard. With an automated 0.5 and a modulation of 0.2
        // it says 0.7, and reloading would then add the modulation on top, so such entries are
        // rewritten to 0.5. If the block cannot be read back, it is saved as the processor wrote
        // it.
        if (std::any_of (modulation.begin(), modulation.end(), [] (const auto& m) { return m.load() != 0.0; }))
            if (auto reading = StateBlock::read (block.getData(), block.getSize(), processor.apvts.state.getType().toString()); reading.xml != nullptr)
            {
                for (auto* entry : reading.xml->getChildWithTagNameIterator ("PARAM"))
                    for (size_t i = 0; i < parameters.size(); ++i)
                        if (entry->getStringAttribute ("id") == parameterDefinitions[i].id && modulation[i].load() != 0.0)
                            entry->setAttribute ("value", juce::var ((double) parameters[i]->convertFrom0to1 (parameters[i]->convertTo0to1 ((float) automated[i].load()))).toString());
                StateBlock::write (*reading.xml, block);
            }

        const auto* bytes = static_cast<const char*> (block.getData());
        // The stream may take less than it is offered: 10000 bytes at up to 4096 a call go out as
        // 4096, 4096 and 1808. Zero counts as failure too, or the loop would not end.
        for (size_t done = 0; done < block.getSize();)
        {
            const auto written = stream.write (&stream, bytes + done, block.getSize() - done);
            if (written <= 0)
                return false;
            done += (size_t) written;
        }
        return true;
    }

    // A block the processor refuses fails here and changes nothing.
    bool load (const clap_istream_t& stream)
    {
        if (! onMainThread())
            return false;
        // Far more than any block the reader accepts: the rest is not read.
        constexpr size_t limit = 4 * StateBlock::maximumTextBytes;
        juce::MemoryBlock block;
        char chunk[4096];
        for (;;)
        {
            const auto read = stream.read (&stream, chunk, sizeof chunk);
            if (read < 0)
                return false;
            // Zero is the end of the stream. The size test lets the block pass the limit by at
            // most one chunk before it stops, so an overlong stream reaches loadState still too
            // long and not cut to the limit.
            if (read == 0 || block.getSize() > limit)
                break;
            block.append (chunk, (size_t) read);
        }
        {
            const juce::ScopedValueSetter<bool> fromHost (hostOnMainThread, true);
            if (! processor.loadState (block.getData(), block.getSize()))
                return false;
        }
        // The loaded values become the automated ones, and the flag is raised after them so that
        // the next process call adds the modulation to the new values. The rescan comes last
        // because the host may answer it by calling getValue.
        for (size_t i = 0; i < parameters.size(); ++i)
            automated[i] = parameters[i]->convertFrom0to1 (parameters[i]->getValue());
        reapplyModulation = true;
        if (hostParams != nullptr && hostParams->rescan != nullptr)
            hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);
        return true;
    }

    //==============================================================================
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
    {
        if (index != 0)
            return false;
        info = {};
        info.id = 0;
        copyString (info.name, sizeof (info.name), isInput ? "Input" : "Output");
        info.flags = CLAP_AUDIO_PORT_IS_MAIN;
        info.channel_count = (uint32_t) channels;
        info.port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
        // Names the port with id 0 on the other side as the partner, so the host may hand over one
        // buffer for both; process skips its copy then.
        info.in_place_pair = 0;
        return true;
    }

    //==============================================================================
    // The editor needs the host's timer on Linux, where it runs JUCE's messages.
    bool guiSupported (const char* api, bool floating) const
    {
#if JUCE_LINUX || JUCE_BSD
        if (timerId == CLAP_INVALID_ID)
            return false;
#endif
        return api != nullptr && std::strcmp (api, windowApi) == 0 && ! floating;
    }

    bool createGui (const char* api, bool floating)
    {
        // A second window is refused until destroyGui has removed the first.
        if (! onMainThread() || ! guiSupported (api, floating) || editorWindow != nullptr)
            return false;
        // Capturing this is sound because the window belongs to this object and goes before it.
        // The window does not call back for a size that came from the host's own scale.
        editorWindow = std::make_unique<EditorWindow> (processor, [this] (uint32_t width, uint32_t height)
                                                       {
                                                           if (hostGui != nullptr && hostGui->request_resize != nullptr)
                                                               hostGui->request_resize (host, width, height);
                                                       });
        return true;
    }

    void destroyGui()
    {
        if (onMainThread())
            editorWindow.reset();
    }

    bool getGuiSize (uint32_t& width, uint32_t& height) const
    {
        if (editorWindow == nullptr)
            return false;
        const auto size = editorWindow->getSizeOnScreen();
        width = (uint32_t) size.getWidth();
        height = (uint32_t) size.getHeight();
        return true;
    }

    void onTimer() { delvox::dispatchPendingMessages(); }

    //==============================================================================
    static const void* extension (const char* id);

    const clap_host_t* const host;
    const int channels;
    const clap_host_thread_check_t* hostThreads = nullptr;
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    clap_id timerId = CLAP_INVALID_ID;

    // Declared before the processor so that JUCE is running when the processor is built and still
    // running when it is destroyed. Moving it down would break both.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    OrvanelDemoAudioProcessor processor;
    // Not owned: these point into the processor's parameter tree and last as long as it does.
    std::array<juce::RangedAudioParameter*, ParameterIds::count> parameters {};
    juce::MidiBuffer midi;

    // The host's values and modulation amounts, each in the parameter's units.
    std::array<std::atomic<double>, ParameterIds::count> automated {}, modulation {};
    // Atomic because they cross threads: the bypass is set by events and read by getValue, and
    // reapplyModulation is raised in load and taken in process.
    std::atomic<bool> bypassed { false }, reapplyModulation { false };
    bool firstBlock = false, changedSinceActivation = false;
    bool hostOnMainThread = false; // main thread only
    // The thread inside process, and null between calls.
    std::atomic<juce::Thread::ThreadID> processingThread { nullptr };

    std::array<EditorChange, 512> editorChangeQueue {};
    juce::AbstractFifo editorChanges { (int) editorChangeQueue.size() };

    // Declared after the processor, so that even by member order the editor would be destroyed
    // first.
    std::unique_ptr<EditorWindow> editorWindow;
};

// The entries are matched by position, so they must keep the order of the CLAP struct's fields.
// Null pointers are caught here because the methods behind take references.
const clap_plugin_params_t paramsExtension {
    [] (const clap_plugin_t*) { return numParameters; },
    [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return info != nullptr && Plugin::self (p).getInfo (index, *info); },
    [] (const clap_plugin_t* p, clap_id id, double* value) { return value != nullptr && Plugin::self (p).getValue (id, *value); },
    [] (const clap_plugin_t*, clap_id id, double value, char* display, uint32_t size) { return Plugin::valueToText (id, value, display, size); },
    [] (const clap_plugin_t*, clap_id id, const char* display, double* value) { return display != nullptr && value != nullptr && Plugin::textToValue (id, display, *value); },
    [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) { Plugin::self (p).flush (in, out); },
};

const clap_plugin_state_t stateExtension {
    [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return stream != nullptr && Plugin::self (p).save (*stream); },
    [] (const clap_plugin_t* p, const clap_istream_t* stream) { return stream != nullptr && Plugin::self (p).load (*stream); },
};

const clap_plugin_latency_t latencyExtension {
    [] (const clap_plugin_t* p) { return (uint32_t) Plugin::self (p).processor.getLatencySamples(); },
};

const clap_plugin_audio_ports_t audioPortsExtension {
    [] (const clap_plugin_t*, bool) { return 1u; },
    [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
    { return info != nullptr && Plugin::self (p).audioPortInfo (index, isInput, *info); },
};

const clap_plugin_timer_support_t timerExtension {
    [] (const clap_plugin_t* p, clap_id id)
    {
        // Ticks for an id this instance did not register are ignored.
        if (id == Plugin::self (p).timerId)
            Plugin::self (p).onTimer();
    },
};

const clap_plugin_gui_t guiExtension {
    [] (const clap_plugin_t* p, const char* api, bool floating) { return Plugin::self (p).guiSupported (api, floating); },
    [] (const clap_plugin_t*, const char** api, bool* floating)
    {
        if (api == nullptr || floating == nullptr)
            return false;
        *api = windowApi;
        *floating = false;
        return true;
    },
    [] (const clap_plugin_t* p, const char* api, bool floating) { return Plugin::self (p).createGui (api, floating); },
    [] (const clap_plugin_t* p) { Plugin::self (p).destroyGui(); },
    [] (const clap_plugin_t* p, double scale)
    {
        auto& plugin = Plugin::self (p);
        // The comparison is negated so that a NaN scale is refused as well.
        if (plugin.editorWindow == nullptr || ! (scale > 0.0) || ! std::isfinite (scale))
            return false;
        plugin.editorWindow->setHostScale (scale);
        return true;
    },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    { return width != nullptr && height != nullptr && Plugin::self (p).getGuiSize (*width, *height); },
    // Fixed sizes: the host's resizing snaps back to the size of the zoom in use.
    [] (const clap_plugin_t*) { return false; },
    [] (const clap_plugin_t*, clap_gui_resize_hints_t*) { return false; },
    [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
    { return width != nullptr && height != nullptr && Plugin::self (p).getGuiSize (*width, *height); },
    [] (const clap_plugin_t* p, uint32_t width, uint32_t height)
    {
        // Agrees only to the size already in use: at 800 by 600 a request for 801 by 600 returns
        // false. Without a window getGuiSize fails, and so does this.
        uint32_t w = 0, h = 0;
        return Plugin::self (p).getGuiSize (w, h) && w == width && h == height;
    },
    [] (const clap_plugin_t* p, const clap_window_t* window)
    {
        auto& plugin = Plugin::self (p);
        return window != nullptr && plugin.editorWindow != nullptr && plugin.editorWindow->setParent (*window);
    },
    [] (const clap_plugin_t*, const clap_window_t*) { return false; },
    [] (const clap_plugin_t*, const char*) {},
    [] (const clap_plugin_t* p)
    {
        auto& plugin = Plugin::self (p);
        if (plugin.editorWindow == nullptr)
            return false;
        plugin.editorWindow->setShown (true);
        return true;
    },
    [] (const clap_plugin_t* p)
    {
        auto& plugin = Plugin::self (p);
        if (plugin.editorWindow == nullptr)
            return false;
        plugin.editorWindow->setShown (false);
        return true;
    },
};

// Defined down here since it needs the addresses of the tables above, which in turn need the
// complete class. An unknown id gives null, which tells the host that the extension is not
// supported.
const void* Plugin::extension (const char* id)
{
    if (id == nullptr)
        return nullptr;
    const std::pair<const char*, const void*> extensions[] = {
        { CLAP_EXT_PARAMS, &paramsExtension },          { CLAP_EXT_STATE, &stateExtension },
        { CLAP_EXT_LATENCY, &latencyExtension },        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension },
        { CLAP_EXT_TIMER_SUPPORT, &timerExtension },    { CLAP_EXT_GUI, &guiExtension },
    };
    for (const auto& [name, data] : extensions)
        if (std::strcmp (id, name) == 0)
            return data;
    return nullptr;
}

const clap_plugin_factory_t factory {
    [] (const clap_plugin_factory_t*) { return (uint32_t) std::size (descriptors); },
    [] (const clap_plugin_factory_t*, uint32_t index) { return index < std::size (descriptors) ? &descriptors[index] : nullptr; },
    [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
    {
        // The version is checked before any other use of the host, whose struct could be laid out
        // differently in an incompatible version.
        if (host == nullptr || id == nullptr || ! clap_version_is_compatible (host->clap_version))
            return nullptr;
        for (size_t i = 0; i < std::size (descriptors); ++i)
            if (std::strcmp (id, descriptors[i].id) == 0)
            {
                // The caller is on the other side of a C interface, which an exception must not
                // cross; a failed construction is reported as null.
                try
                {
                    // The host's main thread becomes JUCE's message thread before anything of
                    // JUCE's exists.
                    const juce::ScopedJuceInitialiser_GUI juce;
                    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
                    // The host gets the address of the member, not of the Plugin, and frees it
                    // through its destroy function. The local initialiser ends on return, but JUCE
                    // counts its users and the instance's own juceInitialiser keeps it running.
                    return &(new Plugin (host, &descriptors[i], i == 0 ? 2 : 1))->clapPlugin;
                }
                catch (...)
                {
                    return nullptr;
                }
            }
        return nullptr;
    },
};
} // namespace
} // namespace delvox::clap

// The symbol a CLAP host looks up when it loads the module, so its name and C linkage are fixed.
// Loading and unloading need no work here, as JUCE is started and stopped with the instances.
extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    [] (const char*) { return true; },
    [] {},
    [] (const char* id) -> const void* { return id != nullptr && std::strcmp (id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &delvox::clap::factory : nullptr; },
};
