// A small CLAP host for the tests: loads a module the way a DAW does (dlopen, clap_entry, the
// plug-in factory) and drives a plug-in from it offline, on the CLAP headers the plug-in uses.
//   delvox_claphost --list MODULE
//       every plug-in's descriptor; for each, after activation at 48 kHz, its latency, audio
//       ports and parameters ("PARAM ID "NAME" min MIN max MAX default D FLAGS"), with the texts
//       of its minimum, default and maximum
//   delvox_claphost --check MODULE
//       the checks an offline render cannot show: events inside a block against the split block,
//       modulation heard and not saved, params.flush, the bypass against the delayed input, texts
//       both ways, the state's round trip and refused blocks, main-thread calls off it
//   delvox_claphost --noise-render MODULE FILE
//       noise through the stereo plug-in with events (at frame 0, inside blocks, a modulation, the
//       bypass), as raw 32-bit floats: the same bytes from every build
//   delvox_claphost --gui MODULE
//       the editor in a window of the host's (X11; on Windows Win32), at 100 % and 200 %, run by
//       the host's timer (on Windows its message loop)
//   delvox_claphost [--plugin ID] [-b FRAMES] [-p NAME=VALUE]... [--bypass] [--load-state FILE]
//                   [--save-state FILE] [--values] [--realtime] MODULE IN.wav OUT.wav
//       renders IN through the plug-in (the first one unless --plugin), every block of exactly
//       FRAMES (the last zero-padded), the latency kept; -p values go as parameter events at frame
//       0 of the first block (NAME as the parameter table's IDs: PRE-GAIN, POST-GAIN, hi-cut,
//       low-cut, mix, link); --load-state before activation; --values prints the parameters'
//       values after the render; --realtime moves every parameter (and the bypass) at several
//       frames of every block, modulates, and fails the render on any heap allocation inside
//       process()
#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

// The editor's test needs Xlib and XTest (DELVOX_CLAPHOST_GUI); a cross build's host goes without.
#if defined(_WIN32)
 #include <windows.h>
#else
 #include <dlfcn.h>
 #if DELVOX_CLAPHOST_GUI
  #include <X11/Xlib.h>
  #include <X11/Xutil.h>
  #include <X11/extensions/XTest.h>
 #endif
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HostileStates.h"

// Heap allocations on the thread inside process(), counted while it is inside (through glibc's
// allocator: not on Windows, where the host renders no files either).
#if ! defined(_WIN32)
 #include "tests/support/AllocationHook.h"
 #include "tests/support/PlanarWav.h"
#endif

namespace
{
// Per thread, so that what another thread allocates while process() runs is not charged to the
// plug-in. Instance::process raises the flag just around the plug-in's call, and noteAllocation
// reads it on each allocation in the program.
thread_local bool countingAllocations = false;
thread_local long countedAllocations = 0;
} // namespace

#if ! defined(_WIN32)
// Runs inside malloc itself, so it must not allocate: an allocation here would call it again
// without end. It therefore touches nothing but the two thread-local variables.
void noteAllocation (size_t) noexcept
{
    if (countingAllocations)
        ++countedAllocations;
}
#endif

namespace
{
// Ends the whole run: main catches it, prints the text and returns 1. A check that merely does not
// hold goes through Checks::expect instead, which notes it and lets the remaining checks run.
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// The parameters' CLAP ids, as they are documented (docs/in-a-host.md): saved projects hold them.
const std::map<std::string, clap_id> parameterIds {
    { "PRE-GAIN", 1 },
    { "POST-GAIN", 2 },
    { "hi-cut", 3 },
    { "low-cut", 4 },
    { "mix", 5 },
    { "link", 6 },
    { "bypass", 7 },
};

// Throws for a name outside the table, so that a mistyped -p stops the render with a message
// instead of rendering as if the option had not been given.
clap_id idOf (const std::string& name)
{
    const auto found = parameterIds.find (name);
    if (found == parameterIds.end())
        throw Failure ("no parameter '" + name + "'");
    return found->second;
}

//==============================================================================
// The host side: thread check, params, timers, gui, latency, state. Calls the plug-in must make on
// the main thread are counted when they come from elsewhere.
struct Host
{
    // The plug-in receives a pointer to the host member, and host_data points back at this object,
    // so a Host must stay at its address for as long as an instance made with it lives. The
    // callbacks are lambdas without captures, as C function pointers have to be, and self() is
    // their way back to the object. The three requests do nothing: this host drives the plug-in in
    // a fixed order and does not restart it or call it back on demand.
    Host()
    {
        host.host_data = this;
        host.get_extension = [] (const clap_host_t* h, const char* id)
        { return self (h).extension (id); };
        host.request_restart = [] (const clap_host_t*) {};
        host.request_process = [] (const clap_host_t*) {};
        host.request_callback = [] (const clap_host_t*) {};
    }

    static Host& self (const clap_host_t* h) { return *static_cast<Host*> (h->host_data); }

    // The tables are static because the plug-in may keep the pointers; they hold no state of their
    // own, since each callback finds its Host through the pointer it is given. An id that is not
    // in the list below gets nullptr, which is how a CLAP host says that it lacks an extension.
    const void* extension (const char* id) const
    {
        // process() is called on the host's one thread, so the audio thread is told apart by a
        // flag and not by its id. While inProcess is set, is_audio_thread answers true and
        // is_main_thread false; outside it the answers swap for that same thread.
        static const clap_host_thread_check_t threads {
            [] (const clap_host_t* h)
            { return self (h).onMainThread(); },
            [] (const clap_host_t* h)
            { return self (h).inProcess; },
        };
        // rescan and clear belong to the main thread and are checked for it. request_flush is
        // counted without that check, because CLAP does not tie it to the main thread.
        static const clap_host_params_t params {
            [] (const clap_host_t* h, clap_param_rescan_flags)
            { self (h).mainThreadCall ("params.rescan"); ++self (h).rescans; },
            [] (const clap_host_t* h, clap_id, clap_param_clear_flags)
            { self (h).mainThreadCall ("params.clear"); },
            [] (const clap_host_t* h)
            { ++self (h).flushRequests; },
        };
        // A timer's id is its index in timers plus 100, so the first one registered is 100 and the
        // second 101. The stored period serves as the mark of a live slot.
        static const clap_host_timer_support_t timerSupport {
            [] (const clap_host_t* h, uint32_t period, clap_id* timer)
            {
                auto& me = self (h);
                me.mainThreadCall ("timer_support.register_timer");
                *timer = (clap_id) me.timers.size() + 100;
                me.timers.push_back (period);
                return true;
            },
            [] (const clap_host_t* h, clap_id timer)
            {
                auto& me = self (h);
                me.mainThreadCall ("timer_support.unregister_timer");
                // Refuses ids that were not handed out: with two timers registered, 100 and 101
                // pass, while 99 and 102 return false.
                if (timer < 100 || timer >= 100 + me.timers.size())
                    return false;
                // The slot is cleared rather than erased. Erasing it would shift the later timers
                // to other ids, and a timer registered afterwards could be given an id that is
                // still in use.
                me.timers[timer - 100] = 0;
                return true;
            },
        };
        static const clap_host_gui_t gui {
            [] (const clap_host_t*) {},
            [] (const clap_host_t* h, uint32_t width, uint32_t height)
            {
                // The request is recorded and accepted, but no window is resized here; the
                // editor's test compares the list with the size it expects.
                self (h).resizeRequests.emplace_back (width, height);
                return true;
            },
            [] (const clap_host_t*)
            { return true; },
            [] (const clap_host_t*)
            { return true; },
            [] (const clap_host_t*, bool) {},
        };
        static const clap_host_latency_t latency { [] (const clap_host_t* h)
                                                   { self (h).mainThreadCall ("latency.changed"); } };
        static const clap_host_state_t state { [] (const clap_host_t* h)
                                               { self (h).mainThreadCall ("state.mark_dirty"); } };

        const std::pair<const char*, const void*> extensions[] = {
            { CLAP_EXT_THREAD_CHECK, &threads },
            { CLAP_EXT_PARAMS, &params },
            { CLAP_EXT_TIMER_SUPPORT, &timerSupport },
            { CLAP_EXT_GUI, &gui },
            { CLAP_EXT_LATENCY, &latency },
            { CLAP_EXT_STATE, &state },
        };
        // Compared as text, since the plug-in passes its own copy of the id string and the
        // pointers need not be equal.
        for (const auto& [name, data] : extensions)
            if (std::strcmp (id, name) == 0)
                return data;
        return nullptr;
    }

    // False for the main thread itself while it is inside process(): a main-thread call made from
    // there is as wrong as one from another thread, and mainThreadCall records both.
    bool onMainThread() const { return ! inProcess && std::this_thread::get_id() == mainThread; }

    void mainThreadCall (const char* what)
    {
        // Recorded instead of thrown, because this runs inside a callback from the plug-in, and an
        // exception would have to unwind through the plug-in's C interface. The callers look at
        // the list once their work is done.
        if (! onMainThread())
            offMainThread.emplace_back (what);
    }

    // The plug-in's timers that are due, every few milliseconds, for this long.
    void runTimers (const clap_plugin_t* plugin, std::chrono::milliseconds duration, const std::function<void()>& between = {})
    {
        // Asked of the plug-in on each call; without the extension the loop still runs for the
        // full duration, and between is still called, but no timer is.
        const auto* support = static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
        {
            // Each registered timer is called in each pass, about every 5 ms, whatever period it
            // asked for. The size is read again every time round because on_timer may register or
            // unregister timers while the loop is running.
            for (size_t i = 0; i < timers.size(); ++i)
                if (timers[i] != 0 && support != nullptr)
                {
                    support->on_timer (plugin, (clap_id) (100 + i));
                    ++timerCalls;
                }
            if (between)
                between();
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    // The name, vendor and version are set here; the four callbacks start as null and the
    // constructor fills them in.
    clap_host_t host { CLAP_VERSION_INIT, nullptr, "delvox_claphost", "Delvox tests", "", "1", nullptr, nullptr, nullptr, nullptr };
    // The thread that constructs the Host counts as the main thread, so a Host has to be made on
    // the thread that will drive the plug-in.
    std::thread::id mainThread = std::this_thread::get_id();
    bool inProcess = false;
    std::vector<std::string> offMainThread;
    // Index i belongs to timer id 100 + i; 0 marks one that was unregistered.
    std::vector<uint32_t> timers;
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    int rescans = 0, flushRequests = 0;
    long timerCalls = 0;
};

//==============================================================================
struct Module
{
    explicit Module (const std::string& path)
    {
#if defined(_WIN32)
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            throw Failure ("cannot load " + path + ": error " + std::to_string (GetLastError()));
        entry = reinterpret_cast<const clap_plugin_entry_t*> (GetProcAddress (handle, "clap_entry"));
#else
        // RTLD_NOW resolves all symbols at once, so a missing one fails here with a message and
        // not in the middle of a render. RTLD_LOCAL keeps the module's symbols from serving
        // libraries that are loaded later.
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw Failure ("cannot load " + path + ": " + dlerror());
        entry = static_cast<const clap_plugin_entry_t*> (dlsym (handle, "clap_entry"));
#endif
        if (entry == nullptr)
            throw Failure (path + " has no clap_entry");
        // The version is tested first, and a mismatch skips init(): the rest of the structure can
        // be relied on only if the versions are compatible. init() in turn has to succeed before
        // get_factory is called below.
        if (! clap_version_is_compatible (entry->clap_version) || ! entry->init (path.c_str()))
            throw Failure (path + ": clap_entry does not initialise");
        factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
        if (factory == nullptr)
            throw Failure (path + " has no plug-in factory");
    }

    // Instances must be gone by now, as their code and the factory live in the module. The
    // functions here declare the Module before its instances, so C++ destroys the instances first.
    // deinit comes before the unloading for the same reason: it is a function of the module.
    ~Module()
    {
        entry->deinit();
#if defined(_WIN32)
        FreeLibrary (handle);
#else
        dlclose (handle);
#endif
    }

    // The descriptors belong to the module; the pointers are good while it stays loaded, so
    // callers that need an id for longer copy it into a string.
    std::vector<const clap_plugin_descriptor_t*> descriptors() const
    {
        std::vector<const clap_plugin_descriptor_t*> result;
        for (uint32_t i = 0; i < factory->get_plugin_count (factory); ++i)
            result.push_back (factory->get_plugin_descriptor (factory, i));
        return result;
    }

#if defined(_WIN32)
    HMODULE handle = nullptr;
#else
    void* handle = nullptr;
#endif
    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;
};

// Events for one process() or flush(), in time order.
struct EventList
{
    EventList() = default;
    // Copies just the events. The member in is left to its own initialiser, which points it at the
    // new object; a memberwise copy would leave it reading the other list, which may be gone by
    // then. Assignment is deleted for the same reason.
    EventList (const EventList& other) : events (other.events) {}
    EventList& operator= (const EventList&) = delete;

    // One slot size for both kinds of event, so that they can share a vector. Both structures
    // begin with the header, so header.time and header.type can be read without knowing which of
    // the two was written.
    union Event
    {
        clap_event_header_t header;
        clap_event_param_value_t value;
        clap_event_param_mod_t mod;
    };

    void value (uint32_t time, clap_id id, double v)
    {
        Event e {};
        // The null is the parameter's cookie, which a host may leave out. The four -1 are note id,
        // port, channel and key, CLAP's wildcards, so the event addresses the parameter as a whole
        // and not a single note.
        e.value = { { sizeof (clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 }, id, nullptr, -1, -1, -1, -1, v };
        add (e);
    }

    void mod (uint32_t time, clap_id id, double amount)
    {
        Event e {};
        e.mod = { { sizeof (clap_event_param_mod_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_MOD, 0 }, id, nullptr, -1, -1, -1, -1, amount };
        add (e);
    }

    void add (const Event& e)
    {
        // CLAP wants the events sorted by time. upper_bound inserts behind events of equal time,
        // so those keep the order in which they were added: adding times 0, 1000, 0 gives 0, 0,
        // 1000 with the third one added in the middle.
        auto at = std::upper_bound (events.begin(), events.end(), e.header.time, [] (uint32_t t, const Event& x)
                                    { return t < x.header.time; });
        events.insert (at, e);
    }

    std::vector<Event> events;
    // The plug-in gets pointers straight into the vector, so the list must not change while a
    // process() or flush() that was given it is running.
    clap_input_events_t in { this, [] (const clap_input_events_t* l)
                             { return (uint32_t) static_cast<EventList*> (l->ctx)->events.size(); },
                             [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
                             { return &static_cast<EventList*> (l->ctx)->events[i].header; } };
};

// Collects what the plug-in sends; reserved up front, so that pushing allocates nothing.
struct OutputEvents
{
    OutputEvents() { values.reserve (4096); }
    std::vector<std::pair<clap_id, double>> values;
    clap_output_events_t out { this, [] (const clap_output_events_t* l, const clap_event_header_t* e)
                               {
                                   auto& self = *static_cast<OutputEvents*> (l->ctx);
                                   // Once the reserved room is full, further values are dropped,
                                   // as growing the vector would be an allocation of the host's
                                   // inside process(). Events of other kinds, such as the start
                                   // and end of a gesture, are accepted and not kept.
                                   if (e->type == CLAP_EVENT_PARAM_VALUE && self.values.size() < self.values.capacity())
                                       self.values.emplace_back (reinterpret_cast<const clap_event_param_value_t*> (e)->param_id,
                                                                 reinterpret_cast<const clap_event_param_value_t*> (e)->value);
                                   return true;
                               } };
};

using Channels = std::vector<std::vector<float>>;

class Instance
{
public:
    // Extensions are asked for after init(), since CLAP forbids get_extension before it. The four
    // taken here are required, which lets the rest of the program use them without testing for
    // null; an optional one, such as the gui, is fetched and tested where it is needed.
    Instance (const Module& module, Host& hostIn, const std::string& id) : host (hostIn)
    {
        plugin = module.factory->create_plugin (module.factory, &host.host, id.c_str());
        if (plugin == nullptr)
            throw Failure ("the factory made no plug-in " + id);
        if (! plugin->init (plugin))
            throw Failure (id + " did not initialise");
        params = extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
        state = extension<clap_plugin_state_t> (CLAP_EXT_STATE);
        latency = extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
        ports = extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
        if (params == nullptr || state == nullptr || latency == nullptr || ports == nullptr)
            throw Failure (id + " lacks params, state, latency or audio-ports");
        clap_audio_port_info_t info {};
        if (! ports->get (plugin, 0, true, &info))
            throw Failure (id + " has no input port");
        // Taken from the first input port and used for the output buffer too, since process()
        // works in place on one set of channels.
        channels = info.channel_count;
    }

    ~Instance()
    {
        // Undoes activate() in reverse order, because CLAP lets a plug-in be destroyed only when
        // it is inactive. An instance that was just loaded or flushed, without being activated,
        // goes straight to destroy.
        if (active)
        {
            plugin->stop_processing (plugin);
            plugin->deactivate (plugin);
        }
        plugin->destroy (plugin);
    }

    // An instance owns its plug-in, so a copy would destroy it twice; the output list also holds a
    // pointer to its own address.
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    void activate (double rate, uint32_t maxFrames)
    {
        // Blocks of 1 to maxFrames frames are announced, and callers must stay within that. active
        // is set once both calls have succeeded, so process() is meant for use after this has
        // returned.
        if (! plugin->activate (plugin, rate, 1, maxFrames) || ! plugin->start_processing (plugin))
            throw Failure ("the plug-in did not activate");
        active = true;
    }

    // One process() over these frames of io (in place), with these events.
    void process (Channels& io, size_t offset, uint32_t frames, const EventList& events, bool countAllocations = false)
    {
        // Built before counting starts, as this vector allocates. The pointers begin offset frames
        // into each channel, so a long signal is processed piece by piece in its own storage.
        std::vector<float*> pointers;
        for (auto& channel : io)
            pointers.push_back (channel.data() + offset);
        // Input and output share the same pointers: the plug-in overwrites what it reads. A caller
        // that needs the input afterwards keeps a copy, as the checks do.
        clap_audio_buffer_t in { pointers.data(), nullptr, channels, 0, 0 }, out = in;
        clap_process_t p {};
        // The position in the signal doubles as the steady time, in samples, so callers that move
        // forward through a buffer give the plug-in a clock that runs on from block to block.
        p.steady_time = (int64_t) offset;
        p.frames_count = frames;
        p.audio_inputs = &in;
        p.audio_outputs = &out;
        p.audio_inputs_count = p.audio_outputs_count = 1;
        p.in_events = &events.in;
        p.out_events = &output.out;
        host.inProcess = true;
        // The innermost pair of flags, so that nothing but the plug-in's own call is counted. Both
        // flags are lowered again before the status is looked at, because building the Failure
        // text allocates and belongs to the host.
        countingAllocations = countAllocations;
        const auto status = plugin->process (plugin, &p);
        countingAllocations = false;
        host.inProcess = false;
        // Adds to the instance's total and clears the thread's counter, so that a second instance
        // processed on this thread starts from zero.
        allocations += countedAllocations;
        countedAllocations = 0;
        if (status == CLAP_PROCESS_ERROR)
            throw Failure ("process() failed");
    }

    // Works on an active and an inactive instance alike. CLAP forbids it at the same time as
    // process(), which holds here because the host makes both calls from one thread.
    void flush (const EventList& events) { params->flush (plugin, &events.in, &output.out); }

    double value (clap_id id) const
    {
        // Starts as NaN, which equals nothing: a plug-in that returns true without writing a value
        // fails the comparison that follows, where a 0 could pass for a real setting.
        double v = NAN;
        if (! params->get_value (plugin, id, &v))
            throw Failure ("no value for parameter " + std::to_string (id));
        return v;
    }

    std::string save() const
    {
        std::string bytes;
        // The plug-in may write in as many pieces as it likes; each is appended in full, and
        // returning its size says that nothing was left over.
        clap_ostream_t stream { &bytes, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
                                {
                                    static_cast<std::string*> (s->ctx)->append (static_cast<const char*> (data), size);
                                    return (int64_t) size;
                                } };
        if (! state->save (plugin, &stream))
            throw Failure ("state.save failed");
        return bytes;
    }

    // Delivered in small pieces, as a host's file stream may.
    bool load (const std::string& bytes) const
    {
        struct Reader
        {
            const std::string& data;
            size_t position;
        } reader { bytes, 0 };
        clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
                                {
                                    auto& r = *static_cast<Reader*> (s->ctx);
                                    // The least of what was asked for, 1000 bytes and what is
                                    // left. A state of 2500 bytes read with a large buffer arrives
                                    // as 1000, 1000 and 500, then 0, which marks the end of the
                                    // stream, so the plug-in has to loop until it sees that.
                                    const auto n = std::min<uint64_t> ({ size, 1000, r.data.size() - r.position });
                                    std::memcpy (buffer, r.data.data() + r.position, n);
                                    r.position += n;
                                    return (int64_t) n;
                                } };
        return state->load (plugin, &stream);
    }

    // Held by reference: the host must outlive the instance, which calls back into it until
    // destroy has returned.
    Host& host;
    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_latency_t* latency = nullptr;
    const clap_plugin_audio_ports_t* ports = nullptr;
    uint32_t channels = 0;
    bool active = false;
    // The sum over the process() calls made with countAllocations; the others add 0.
    long allocations = 0;
    OutputEvents output;
};

//==============================================================================
#if ! defined(_WIN32)
using Audio = delvox::test::PlanarAudio;
using delvox::test::readPlanarWav;
using delvox::test::writePlanarWav;
#endif

std::string text (const Instance& instance, clap_id id, double value)
{
    char display[256] {};
    // A refused value gives a visible "(none)", so that a listing goes on and a comparison with an
    // expected text fails.
    if (! instance.params->value_to_text (instance.plugin, id, value, display, sizeof display))
        return "(none)";
    return display;
}

//==============================================================================
int list (const std::string& path)
{
    Module module (path);
    Host host;
    for (const auto* d : module.descriptors())
    {
        std::printf ("PLUGIN %s \"%s\" vendor \"%s\" version %s url %s features", d->id, d->name, d->vendor, d->version, d->url);
        for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
            std::printf (" %s", *f);
        std::printf ("\n");

        // A fresh instance for each descriptor, destroyed at the end of the pass. It is activated
        // before the listing because the latency is read from an active plug-in; 512 is simply the
        // largest block announced, and nothing is processed.
        Instance instance (module, host, d->id);
        instance.activate (48000.0, 512);
        std::printf ("  LATENCY %u\n", instance.latency->get (instance.plugin));
        for (const bool input : { true, false })
            for (uint32_t i = 0; i < instance.ports->count (instance.plugin, input); ++i)
            {
                clap_audio_port_info_t info {};
                instance.ports->get (instance.plugin, i, input, &info);
                std::printf ("  PORT %s %u \"%s\" channels %u %s%s in-place %u\n", input ? "in" : "out", info.id, info.name, info.channel_count,
                             info.port_type != nullptr ? info.port_type : "?", (info.flags & CLAP_AUDIO_PORT_IS_MAIN) ? " main" : "",
                             info.in_place_pair);
            }
        for (uint32_t i = 0; i < instance.params->count (instance.plugin); ++i)
        {
            clap_param_info_t info {};
            instance.params->get_info (instance.plugin, i, &info);
            std::printf ("  PARAM %u \"%s\" min %g max %g default %g", info.id, info.name, info.min_value, info.max_value, info.default_value);
            // A table of flag and word, so that the words come out in the same order for each
            // parameter and two listings can be compared line by line.
            const std::pair<uint32_t, const char*> flags[] = { { CLAP_PARAM_IS_AUTOMATABLE, "automatable" }, { CLAP_PARAM_IS_MODULATABLE, "modulatable" }, { CLAP_PARAM_IS_STEPPED, "stepped" }, { CLAP_PARAM_IS_BYPASS, "bypass" } };
            for (const auto& [flag, name] : flags)
                if (info.flags & flag)
                    std::printf (" %s", name);
            std::printf (" | \"%s\" \"%s\" \"%s\"\n", text (instance, info.id, info.min_value).c_str(), text (instance, info.id, info.default_value).c_str(),
                         text (instance, info.id, info.max_value).c_str());
        }
    }
    return 0;
}

//==============================================================================
struct Checks
{
    void expect (bool condition, const std::string& what)
    {
        std::printf ("%s: %s\n", condition ? "ok" : "FAIL", what.c_str());
        // Stays true after the first failure, whatever passes later, and becomes the exit status 1
        // at the end of the run.
        failed = failed || ! condition;
    }
    bool failed = false;
};

Channels noise (uint32_t channels, size_t frames)
{
    Channels c (channels, std::vector<float> (frames));
    // A fixed start, so each call gives the same samples and two instances can be compared on
    // equal input. The sequence runs on from one channel into the next, so the channels differ and
    // a mix-up of left and right would show.
    uint32_t seed = 12345;
    for (auto& channel : c)
        for (auto& sample : channel)
        {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly. Divided by 2^24 they lie in [0, 1), and after
            // the shift and the factor in [-0.4, 0.4); a seed whose upper bits are 8388608 gives
            // 0.5 and so a sample of 0.
            sample = ((float) (seed >> 8) / 16777216.0f - 0.5f) * 0.8f;
        }
    return c;
}

int check (const std::string& path)
{
    Module module (path);
    Host host;
    Checks checks;
    const auto descriptors = module.descriptors();
    // The first plug-in has to be the one with two channels, as the checks below feed it two. A
    // module that lists none makes at() throw, which main reports like any other failure.
    const std::string stereo = descriptors.at (0)->id;
    const uint32_t block = 4096, split = 1000;
    const double rate = 48000.0;

    // A value set inside a block sounds as the same value set at the start of the next block: one
    // block with events at frame 1000 against a block of 1000 and one of 3096, and a block after.
    {
        // Three blocks: the events fall in the first, and the other two show that the states left
        // behind agree as well, since a difference in a filter or a ramp could surface only later.
        const auto input = noise (2, 3 * block);
        auto whole = input, pieces = input;
        Instance a (module, host, stereo), b (module, host, stereo);
        a.activate (rate, block);
        b.activate (rate, block);
        EventList start, atSplit, both;
        // Both instances start from the same two values at frame 0, so that the events at the
        // split are the one thing that could set them apart.
        for (auto* list : { &start, &both })
            list->value (0, idOf ("mix"), 70.0), list->value (0, idOf ("PRE-GAIN"), 2.0);
        atSplit.value (0, idOf ("PRE-GAIN"), 7.5);
        atSplit.value (0, idOf ("hi-cut"), 3000.0);
        atSplit.mod (0, idOf ("low-cut"), 400.0);
        atSplit.value (0, idOf ("link"), 0.0);
        // The same events again, moved from frame 0 of the second piece to frame 1000 of the whole
        // block. atSplit keeps its own times, because it is still needed for the instance that
        // gets the pieces.
        for (const auto& e : atSplit.events)
        {
            auto moved = e;
            moved.header.time = split;
            both.add (moved);
        }
        // a takes frames 0 to 4095 at once; b takes 0 to 999 and then 1000 to 4095, which is 4096
        // - 1000 = 3096 frames.
        a.process (whole, 0, block, both);
        b.process (pieces, 0, split, start);
        b.process (pieces, split, block - split, atSplit);
        for (size_t position = block; position < 3 * block; position += block)
        {
            a.process (whole, position, block, EventList {});
            b.process (pieces, position, block, EventList {});
        }
        // Compared with ==, sample by sample and without a tolerance: how a block is divided must
        // not alter the result at all.
        checks.expect (whole == pieces, "events at frame 1000 of a 4096-frame block sound as at the start of a 3096-frame block, and after");
        // Without this, two instances that both passed their input through untouched would satisfy
        // the comparison above.
        checks.expect (whole != input, "the events changed the sound");
    }

    // Modulation is heard, added to the automated value, and neither reported nor saved.
    {
        const auto input = noise (2, 2 * block);
        auto modulated = input, plain = input;
        Instance a (module, host, stereo), b (module, host, stereo);
        a.activate (rate, block);
        b.activate (rate, block);
        EventList modulation, reference;
        modulation.value (0, idOf ("PRE-GAIN"), 3.0);
        modulation.mod (0, idOf ("PRE-GAIN"), 2.5);
        modulation.value (0, idOf ("mix"), 80.0);
        modulation.mod (0, idOf ("mix"), -30.0);
        // The sums written out: 3.0 + 2.5 = 5.5 and 80 - 30 = 50. These numbers are exact in
        // binary, so the two outputs can be compared for equality.
        reference.value (0, idOf ("PRE-GAIN"), 5.5);
        reference.value (0, idOf ("mix"), 50.0);
        a.process (modulated, 0, block, modulation);
        b.process (plain, 0, block, reference);
        checks.expect (modulated == plain, "drive 3 modulated by +2.5 and mix 80 by -30 sound as drive 5.5 and mix 50");
        checks.expect (a.value (idOf ("PRE-GAIN")) == 3.0 && a.value (idOf ("mix")) == 80.0, "get_value reports the automated values, not the modulated");
        // Saved between two blocks while the modulation is in force, and a goes on processing
        // below: saving must neither write the modulated values nor end the modulation.
        const auto saved = a.save();
        Instance c (module, host, stereo);
        checks.expect (c.load (saved) && c.value (idOf ("PRE-GAIN")) == 3.0 && c.value (idOf ("mix")) == 80.0,
                       "the state holds the automated values");
        // Was never given a modulation and is not even activated; the same two values flushed into
        // it must save as the same bytes.
        Instance unmodulated (module, host, stereo);
        EventList automation;
        automation.value (0, idOf ("PRE-GAIN"), 3.0);
        automation.value (0, idOf ("mix"), 80.0);
        unmodulated.flush (automation);
        checks.expect (saved == unmodulated.save(), "the block is the same bytes as without the modulation");
        // No events this time: a modulation lasts until another one replaces it, so both instances
        // should continue exactly where the first block left them.
        a.process (modulated, block, block, EventList {});
        b.process (plain, block, block, EventList {});
        checks.expect (modulated == plain, "saving leaves the modulation heard");
        EventList off;
        off.mod (0, idOf ("PRE-GAIN"), 0.0);
        a.flush (off);
        checks.expect (a.value (idOf ("PRE-GAIN")) == 3.0, "a modulation of 0 leaves the automated value");
    }

    // params.flush while inactive sets what the first block starts with; while active, what the
    // next block hears, as an event at its first frame would.
    {
        const auto input = noise (2, block);
        auto flushed = input, evented = input;
        Instance a (module, host, stereo), b (module, host, stereo);
        EventList values;
        values.value (0, idOf ("PRE-GAIN"), 6.0);
        values.value (0, idOf ("low-cut"), 250.0);
        // Before activate(), so the values have to be held by the plug-in until its first block. b
        // gets the same list as events at frame 0 of that block.
        a.flush (values);
        checks.expect (a.value (idOf ("PRE-GAIN")) == 6.0 && a.value (idOf ("low-cut")) == 250.0, "flush while inactive sets the values");
        a.activate (rate, block);
        b.activate (rate, block);
        a.process (flushed, 0, block, EventList {});
        b.process (evented, 0, block, values);
        checks.expect (flushed == evented, "values flushed before activation sound as events at frame 0");
        EventList more;
        more.value (0, idOf ("POST-GAIN"), -9.0);
        a.flush (more);
        // Both buffers are processed a second time, now with the first block's output as the
        // input. They were just compared as equal, so a difference here can come only from how the
        // new value was delivered.
        a.process (flushed, 0, block, EventList {});
        b.process (evented, 0, block, more);
        checks.expect (flushed == evented, "values flushed while active sound as events at the next block's first frame");
    }

    // The host's bypass: the input delayed by the latency, at any drive, in both variants.
    for (const auto* d : descriptors)
    {
        Instance a (module, host, d->id);
        a.activate (rate, 512);
        const auto input = noise (a.channels, 4 * 512);
        auto output = input;
        EventList bypass;
        bypass.value (0, idOf ("bypass"), 1.0);
        // A high drive, so that any part of the processed signal left in the bypassed output would
        // show against the plain input.
        bypass.value (0, idOf ("PRE-GAIN"), 11.0);
        // The events go in with the first block alone; the later ones show that the bypass stays
        // on without being sent again.
        for (size_t position = 0; position < input[0].size(); position += 512)
            a.process (output, position, 512, position == 0 ? bypass : EventList {});
        const auto latency = a.latency->get (a.plugin);
        // A wrong latency fails the check at once. With 6, the first six samples must be 0 and
        // sample 6 must equal input sample 0, with no tolerance, across the block borders too.
        bool delayed = latency == 6;
        for (size_t c = 0; c < input.size(); ++c)
            for (size_t i = 0; i < input[c].size(); ++i)
                delayed = delayed && output[c][i] == (i < latency ? 0.0f : input[c][i - latency]);
        checks.expect (delayed, std::string (d->id) + ": bypassed output is the input delayed by the latency (6)");
        checks.expect (a.value (idOf ("bypass")) == 1.0, std::string (d->id) + ": the bypass parameter reads 1");
    }

    // Texts both ways, in the read-outs' formats; a host's text field takes what they show.
    {
        Instance a (module, host, stereo);
        const struct
        {
            const char* name;
            double value;
            const char* shown;
        } texts[] = {
            { "PRE-GAIN", 5.5, "5.5" },
            { "POST-GAIN", -6.5, "-6.5 dB" },
            { "hi-cut", 850.0, "850 Hz" },
            { "hi-cut", 12000.0, "12.0 kHz" },
            { "low-cut", 20.0, "20 Hz" },
            { "mix", 64.0, "64 %" },
            { "link", 1.0, "on" },
            { "link", 0.0, "off" },
            { "bypass", 1.0, "on" },
        };
        for (const auto& t : texts)
        {
            const auto id = idOf (t.name);
            double back = NAN;
            const auto shown = text (a, id, t.value);
            // Each row is tested in both directions: the value must give exactly this text, and
            // the text must give back exactly this value. The two hi-cut rows cover the change of
            // unit, 850 shown in Hz and 12000 in kHz.
            checks.expect (shown == t.shown && a.params->text_to_value (a.plugin, id, t.shown, &back) && back == t.value,
                           std::string (t.name) + " " + std::to_string (t.value) + " reads \"" + shown + "\" and back");
        }
        // What a user may type beyond the shown form: another case, no unit, no space. -30 dB is
        // expected to come back as -20 and not to be refused, whereas a wrong unit, an empty text
        // and the word nan are refused.
        const struct
        {
            const char* name;
            const char* typed;
            double value; // NAN: refused
        } typed[] = {
            { "hi-cut", "12 khz", 12000.0 },
            { "hi-cut", "850", 850.0 },
            { "POST-GAIN", "-30 dB", -20.0 },
            { "mix", "64%", 64.0 },
            { "link", "OFF", 0.0 },
            { "mix", "loud", NAN },
            { "POST-GAIN", "-6 Hz", NAN },
            { "PRE-GAIN", "", NAN },
            { "mix", "nan", NAN },
        };
        for (const auto& t : typed)
        {
            double back = NAN;
            const auto taken = a.params->text_to_value (a.plugin, idOf (t.name), t.typed, &back);
            // NaN cannot be found with ==, so isnan picks out the rows that expect a refusal. For
            // those only the return value counts, and what the plug-in left in back is ignored.
            checks.expect (std::isnan (t.value) ? ! taken : taken && back == t.value,
                           std::string (t.name) + " typed \"" + t.typed + "\" " + (std::isnan (t.value) ? "refused" : "taken"));
        }
    }

    // The state: every value through save and load into a fresh instance, the same bytes saved
    // again; refused blocks fail and change nothing; the hostile blocks load as the others do.
    {
        Instance a (module, host, stereo);
        EventList values;
        const std::pair<const char*, double> set[] = { { "PRE-GAIN", 8.8 }, { "POST-GAIN", -4.2 }, { "hi-cut", 9000.0 }, { "low-cut", 120.0 }, { "mix", 35.0 }, { "link", 0.0 } };
        for (const auto& [name, v] : set)
            values.value (0, idOf (name), v);
        a.flush (values);
        const auto saved = a.save();
        Instance b (module, host, stereo);
        // The host's counter covers all instances made so far, so the number before the load is
        // kept and the check asks for an increase.
        const auto rescansBefore = host.rescans;
        bool same = b.load (saved);
        // A value such as 8.8 has no exact binary form, hence the small tolerance for single
        // values; the saved bytes below have to match exactly all the same.
        for (const auto& [name, v] : set)
            same = same && std::abs (b.value (idOf (name)) - v) < 1e-4;
        checks.expect (same && b.save() == saved, "a state saved with every value changed loads into a fresh instance and saves as the same bytes");
        checks.expect (host.rescans > rescansBefore, "loading a state asks the host to rescan the values");
        checks.expect (saved.compare (0, 4, "VC2!") == 0, "the block is the processor's (VC2!, then the XML)");

        // An empty block, plain text, a state cut off after 12 bytes and one with another magic
        // number. b already holds the loaded values, so saving it again and comparing the bytes
        // shows that a refused block left all of them alone.
        for (const auto& refused : { std::string(), std::string ("garbage"), saved.substr (0, 12), delvox::test::state::withMagic (saved, 0x12345678u) })
            checks.expect (! b.load (refused) && b.save() == saved, "a block of " + std::to_string (refused.size()) + " bytes that is not a state is refused and changes nothing");

        for (const auto& hostile : delvox::test::state::hostileStates())
        {
            // A fresh instance for each block, so that what one of them leaves behind cannot hide
            // the effect of the next.
            Instance fresh (module, host, stereo);
            const auto loaded = fresh.load (hostile.data);
            bool asExpected = true;
            // expected is in the order of the parameter ids, which start at 1: entry 0 is id 1,
            // PRE-GAIN, and entry 4 is id 5, mix. An empty problem means the block should load;
            // the values are checked for refused blocks too.
            for (size_t i = 0; i < hostile.expected.size(); ++i)
                asExpected = asExpected && std::abs (fresh.value ((clap_id) i + 1) - hostile.expected[i]) < 1e-4;
            checks.expect (loaded == (std::string (hostile.problem).empty()) && asExpected,
                           std::string (hostile.name) + (loaded ? ": loads" : ": refused") + ", the values as expected");
        }
    }

    // Calls CLAP puts on the main thread, made from another thread, are refused where the host
    // can tell (its thread check).
    {
        Instance a (module, host, stereo);
        // The three start as true, the answer that fails the check, so each has to be turned to
        // false by an actual refusal.
        bool saved = true, loaded = true, activated = true;
        std::thread ([&]
                     {
            std::string bytes;
            // Accepts whatever is written, so that a failing save cannot be blamed on the stream.
            clap_ostream_t out { &bytes, [] (const clap_ostream_t*, const void*, uint64_t size) { return (int64_t) size; } };
            clap_istream_t in { nullptr, [] (const clap_istream_t*, void*, uint64_t) -> int64_t { return 0; } };
            saved = a.state->save (a.plugin, &out);
            loaded = a.state->load (a.plugin, &in);
            activated = a.plugin->activate (a.plugin, rate, 1, 512); })
            .join();
        checks.expect (! saved && ! loaded && ! activated, "state.save, state.load and activate from another thread are refused");
    }

    // Latency after activation at several rates.
    for (const double r : { 44100.0, 48000.0, 96000.0 })
    {
        Instance a (module, host, stereo);
        a.activate (r, 256);
        checks.expect (a.latency->get (a.plugin) == 6, "latency 6 at " + std::to_string ((int) r) + " Hz");
    }

    // Last, because the list collects calls from all the instances above. The first offender is
    // named; the empty string covers the good case, in which front() would have nothing to return.
    checks.expect (host.offMainThread.empty(), "no main-thread call of the host's from another thread"
                                                   + (host.offMainThread.empty() ? std::string() : " (" + host.offMainThread.front() + ")"));
    return checks.failed ? 1 : 0;
}

//==============================================================================
// The editor in an X11 window of the host's: created, given its parent, shown at 100 % and then
// 200 %, run by the host's timer, destroyed.
//==============================================================================
// Noise through the stereo plug-in with events at frame 0, inside blocks, a modulation and the
// bypass, written as raw 32-bit floats (interleaved, the machine's byte order): builds for other
// systems and processors write the same bytes.
int noiseRender (const std::string& path, const std::string& output)
{
    Module module (path);
    Host host;
    Instance instance (module, host, module.descriptors().at (0)->id);
    const uint32_t block = 512, blocks = 16;
    instance.activate (48000.0, block);
    // 16 blocks of 512 give 8192 frames, and as noise() starts from a fixed seed, the input is the
    // same wherever this is built.
    auto audio = noise (2, block * blocks);
    // Counted from the start, the cut filter moves at frame 3 * 512 + 200 = 1736, the modulation
    // sets in at 2660 and the bypass at 4908. Each stays in force to the end, so the later blocks
    // carry all of them.
    for (uint32_t b = 0; b < blocks; ++b)
    {
        EventList events;
        if (b == 0)
        {
            events.value (0, idOf ("PRE-GAIN"), 6.5);
            events.value (0, idOf ("mix"), 70.0);
            events.value (0, idOf ("link"), 0.0);
            events.value (0, idOf ("POST-GAIN"), -4.0);
        }
        if (b == 3)
            events.value (200, idOf ("hi-cut"), 7000.0);
        if (b == 5)
            events.mod (100, idOf ("PRE-GAIN"), 1.5);
        if (b == 9)
            events.value (300, idOf ("bypass"), 1.0);
        instance.process (audio, b * block, block, events);
    }
    // Left, right, left, right: 8192 frames of two channels and 4 bytes a sample make a file of
    // 65536 bytes, with no header.
    std::vector<float> interleaved;
    for (size_t i = 0; i < audio[0].size(); ++i)
        for (const auto& channel : audio)
            interleaved.push_back (channel[i]);
    std::ofstream file (output, std::ios::binary);
    file.write (reinterpret_cast<const char*> (interleaved.data()), (std::streamsize) (interleaved.size() * sizeof (float)));
    if (! file.good())
        throw Failure ("cannot write " + output);
    return 0;
}

#if defined(_WIN32)
//==============================================================================
// The editor in a Win32 window of the host's: created, given its parent, shown at 100 % and 200 %,
// run by the host's message loop, destroyed.
void pumpMessages (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end)
    {
        MSG message;
        // PeekMessage empties the queue without waiting, where GetMessage would block on an empty
        // one and the time limit would not be looked at. The short sleep keeps the loop from
        // occupying a processor.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
}

// The client size of the parent's first child window, or 0 x 0.
std::string childSize (HWND parent)
{
    RECT area {};
    // The parent has no child windows of its own, so the first one is the editor's. No child gives
    // 0 x 0 as well, which is what the check after destroy expects.
    const auto child = GetWindow (parent, GW_CHILD);
    if (child == nullptr || ! GetClientRect (child, &area))
        return "0 x 0";
    return std::to_string (area.right - area.left) + " x " + std::to_string (area.bottom - area.top);
}

int gui (const std::string& path)
{
    Module module (path);
    Host host;
    Checks checks;
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"DelvoxClapHost";
    RegisterClassW (&windowClass);
    // 700 x 1100 leaves room for the editor at 200 %, 572 x 1032, so this window need not be
    // resized along the way.
    const auto parent = CreateWindowExW (0, windowClass.lpszClassName, L"delvox_claphost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 700, 1100,
                                         nullptr, nullptr, windowClass.hInstance, nullptr);
    if (parent == nullptr)
        throw Failure ("no window for the editor");
    {
        // Inside its own block, so that the plug-in is destroyed while the parent window still
        // exists.
        Instance instance (module, host, module.descriptors().at (0)->id);
        const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        checks.expect (gui != nullptr && gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_WIN32, false)
                           && ! gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false),
                       "the gui takes an embedded Win32 window");
        if (gui == nullptr)
            return 1;
        uint32_t width = 0, height = 0;
        const auto sizeAt = [&] (double scale)
        {
            // Gives 0 x 0 when either call fails, which then fails the comparison with the
            // expected size. width and height are those of the enclosing function and keep the
            // last size read.
            const auto ok = gui->set_scale (instance.plugin, scale) && gui->get_size (instance.plugin, &width, &height);
            return std::to_string (ok ? width : 0) + " x " + std::to_string (ok ? height : 0);
        };
        checks.expect (gui->create (instance.plugin, CLAP_WINDOW_API_WIN32, false), "gui.create");
        const auto size100 = sizeAt (1.0);
        checks.expect (size100 == "286 x 516", "get_size at 100 %: 286 x 516 (" + size100 + ")");
        clap_window_t window { CLAP_WINDOW_API_WIN32, {} };
        window.win32 = parent;
        checks.expect (gui->set_parent (instance.plugin, &window) && gui->show (instance.plugin), "set_parent and show");
        // Creating and laying out the editor may depend on messages, so the loop runs for a while
        // before the child window is measured.
        pumpMessages (std::chrono::milliseconds (700));
        const auto at100 = childSize (parent);
        checks.expect (at100 == "286 x 516", "the editor's window is 286 x 516 inside the host's (" + at100 + ")");
        const auto size200 = sizeAt (2.0);
        // Twice 286 is 572 and twice 516 is 1032. get_size answers for the new scale at once; the
        // window itself is measured after the messages have run.
        checks.expect (size200 == "572 x 1032", "get_size at 200 %: 572 x 1032 (" + size200 + ")");
        pumpMessages (std::chrono::milliseconds (700));
        const auto at200 = childSize (parent);
        checks.expect (at200 == "572 x 1032", "the editor's window is 572 x 1032 (" + at200 + ")");
        checks.expect (gui->hide (instance.plugin), "hide");
        gui->destroy (instance.plugin);
        pumpMessages (std::chrono::milliseconds (200));
        checks.expect (childSize (parent) == "0 x 0", "destroy removes the editor's window");
    }
    checks.expect (host.offMainThread.empty(), "no main-thread call of the host's from another thread");
    DestroyWindow (parent);
    return checks.failed ? 1 : 0;
}
#endif

#if ! defined(_WIN32)
 #if DELVOX_CLAPHOST_GUI
// Global because Xlib's error handler is a plain function with no pointer to user data.
int xErrors = 0;

// A pop-up window (a mapped override-redirect top-level window, as JUCE's menus are).
std::optional<XWindowAttributes> findPopUp (Display* display)
{
    // Pop-ups are children of the root window, so one level of the tree is enough, and the
    // position in the attributes is already in screen coordinates, which the simulated clicks
    // need. The width limit passes over tiny helper windows. Xlib allocates the list of children,
    // hence the XFree.
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, DefaultRootWindow (display), &root, &parentOut, &children, &count);
    std::optional<XWindowAttributes> found;
    for (unsigned int i = 0; i < count && ! found; ++i)
        if (XWindowAttributes attributes {}; XGetWindowAttributes (display, children[i], &attributes) && attributes.override_redirect
                                             && attributes.map_state == IsViewable && attributes.width > 20)
            found = attributes;
    if (children != nullptr)
        XFree (children);
    return found;
}

// The number of colours in the window's first child: an editor that draws shows many.
size_t picture (Display* display, Window parent)
{
    // XSync waits until the server has handled this connection's earlier requests, so that the
    // picture is not taken of an older state.
    XSync (display, False);
    Window root = 0, parentOut = 0, *children = nullptr;
    unsigned int count = 0;
    XQueryTree (display, parent, &root, &parentOut, &children, &count);
    std::vector<unsigned long> colours;
    if (count > 0)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, children[0], &attributes);
        if (auto* image = XGetImage (display, children[0], 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap))
        {
            // Every third pixel in each direction is enough to tell a drawn editor from a blank
            // one: 286 x 516 gives 96 * 172 = 16512 samples instead of 147576.
            for (int y = 0; y < attributes.height; y += 3)
                for (int x = 0; x < attributes.width; x += 3)
                    colours.push_back (XGetPixel (image, x, y));
            XDestroyImage (image);
        }
    }
    if (children != nullptr)
        XFree (children);
    // unique removes only neighbouring duplicates, so the colours are sorted first. With no child
    // window or no image the list is empty and the result is 0.
    std::sort (colours.begin(), colours.end());
    return (size_t) (std::unique (colours.begin(), colours.end()) - colours.begin());
}

int gui (const std::string& path)
{
    Module module (path);
    Host host;
    Checks checks;
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw Failure ("no X display");
    // A desktop's window manager and toolkit make these atoms exist; the editor sets and reads
    // properties by them, which is an error on a bare X server such as Xvfb. Any other X error
    // fails the test.
    for (const auto* atom : { "WM_STATE", "WM_CHANGE_STATE", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "XdndAware",
                              "_MOTIF_WM_HINTS", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING",
                              "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_USER_TIME",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WORKAREA" })
        XInternAtom (display, atom, False);
    XSync (display, False);
    // Xlib's default handler ends the process at the first error. This one prints it, counts it
    // and goes on, and the count is checked at the end. The handler applies to the whole process,
    // not to this connection alone.
    XSetErrorHandler ([] (Display*, XErrorEvent* error)
                      {
                          std::printf ("FAIL: X error %d on request %d\n", (int) error->error_code, (int) error->request_code);
                          ++xErrors;
                          return 0; });
    // Placed at the screen's origin, so that a point in the editor has the same coordinates on the
    // screen, provided no window manager moves the window. The simulated pointer positions below
    // rest on this.
    const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 100, 100, 0, 0, 0);
    XMapWindow (display, parent);
    XSync (display, False);

    {
        // The inner block ends the instance's life before the checks after it: that the timers
        // were unregistered can be judged only once the plug-in has been destroyed.
        Instance instance (module, host, module.descriptors().at (0)->id);
        const auto* gui = instance.extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        checks.expect (gui != nullptr && gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, false)
                           && ! gui->is_api_supported (instance.plugin, CLAP_WINDOW_API_X11, true),
                       "the gui takes an embedded X11 window, not a floating one");
        checks.expect (! host.timers.empty(), "the plug-in registered a timer with the host");
        if (gui == nullptr)
            return 1;

        // The size of the parent's first child, or 0 x 0 if it has none. It is asked of the server
        // and not of the plug-in, so it shows what really happened to the window.
        const auto child = [&]() -> std::pair<int, int>
        {
            XSync (display, False);
            Window root = 0, parentOut = 0, *children = nullptr;
            unsigned int count = 0;
            XQueryTree (display, parent, &root, &parentOut, &children, &count);
            std::pair<int, int> size { 0, 0 };
            if (count > 0)
            {
                XWindowAttributes attributes {};
                XGetWindowAttributes (display, children[0], &attributes);
                size = { attributes.width, attributes.height };
            }
            if (children != nullptr)
                XFree (children);
            return size;
        };

        uint32_t width = 0, height = 0;
        checks.expect (gui->create (instance.plugin, CLAP_WINDOW_API_X11, false), "gui.create");
        const auto sizeAt = [&] (double scale)
        {
            const auto ok = gui->set_scale (instance.plugin, scale) && gui->get_size (instance.plugin, &width, &height);
            return std::to_string (ok ? width : 0) + " x " + std::to_string (ok ? height : 0);
        };
        const auto size100 = sizeAt (1.0);
        checks.expect (size100 == "286 x 516", "get_size at 100 %: 286 x 516 (" + size100 + ")");
        checks.expect (! gui->can_resize (instance.plugin), "no free resizing");
        uint32_t w = 400, h = 300;
        // adjust_size has to turn 400 x 300 into the current zoom's 286 x 516, and set_size has to
        // refuse a size that is not the zoom's.
        checks.expect (gui->adjust_size (instance.plugin, &w, &h) && w == 286 && h == 516 && ! gui->set_size (instance.plugin, 400, 300),
                       "a size asked for snaps back to the zoom's");
        // The host's window takes the size that sizeAt read last, here 286 x 516. A host does this
        // before embedding, or the editor would be cut off at the 100 x 100 the window was made
        // with.
        XResizeWindow (display, parent, width, height);
        clap_window_t window { CLAP_WINDOW_API_X11, {} };
        window.x11 = parent;
        checks.expect (gui->set_parent (instance.plugin, &window) && gui->show (instance.plugin), "set_parent and show");
        const auto callsBefore = host.timerCalls;
        host.runTimers (instance.plugin, std::chrono::milliseconds (700));
        const auto at100 = child();
        checks.expect (at100 == std::make_pair (286, 516), "the editor's window is 286 x 516 inside the host's (" + std::to_string (at100.first)
                                                               + " x " + std::to_string (at100.second) + ")");

        checks.expect (picture (display, parent) > 50, "the editor is drawn (" + std::to_string (picture (display, parent)) + " colours)");

        // The host moves the drive with the link on and the editor open: the editor writes
        // nothing back ("POST-GAIN" is written only by the user's gestures).
        EventList automation;
        automation.value (0, idOf ("PRE-GAIN"), 8.0);
        // With no audio running, flush is the way the value reaches the plug-in. The second flush,
        // with no events, gives the plug-in a chance to hand over whatever the editor may have
        // queued in the meantime; output collects from both.
        instance.flush (automation);
        host.runTimers (instance.plugin, std::chrono::milliseconds (300));
        instance.flush (EventList {});
        checks.expect (instance.output.values.empty(), "the host's drive moves the knob and the editor sends nothing back ("
                                                           + std::to_string (instance.output.values.size()) + " values)");

        // The user drags the drive knob up: the drive and, with the link on, the law's output
        // reach the host.
        const int knobX = 143, knobY = 233;
        XTestFakeMotionEvent (display, -1, knobX, knobY, 0);
        XTestFakeButtonEvent (display, 1, True, 0);
        XFlush (display);
        // Ten steps of 6 pixels take the pointer from y = 233 up to 173. The timers run between
        // the steps because the editor works on the host's timer, and it should see a movement,
        // not one jump.
        for (int step = 1; step <= 10; ++step)
        {
            host.runTimers (instance.plugin, std::chrono::milliseconds (30));
            XTestFakeMotionEvent (display, -1, knobX, knobY - 6 * step, 0);
            XFlush (display);
        }
        XTestFakeButtonEvent (display, 1, False, 0);
        XFlush (display);
        host.runTimers (instance.plugin, std::chrono::milliseconds (300));
        instance.flush (EventList {});
        // Searches all values collected so far. The list was checked to be empty before the drag,
        // so whatever is found now came from it.
        const auto sent = [&] (const char* name)
        {
            return std::any_of (instance.output.values.begin(), instance.output.values.end(), [&] (const auto& v)
                                { return v.first == idOf (name); });
        };
        checks.expect (sent ("PRE-GAIN") && sent ("POST-GAIN") && instance.value (idOf ("PRE-GAIN")) > 8.0,
                       "a drag on the drive knob sends the drive (" + std::to_string (instance.value (idOf ("PRE-GAIN")))
                           + ") and the law's output to the host");

        const auto size200 = sizeAt (2.0);
        checks.expect (size200 == "572 x 1032", "get_size at 200 %: 572 x 1032 (" + size200 + ")");
        XResizeWindow (display, parent, width, height);
        host.runTimers (instance.plugin, std::chrono::milliseconds (700));
        const auto at200 = child();
        checks.expect (at200 == std::make_pair (572, 1032), "the editor's window is 572 x 1032 (" + std::to_string (at200.first) + " x "
                                                                + std::to_string (at200.second) + ")");

        // Back at the host's 100 %, the zoom menu on the panel's background (it opens below the
        // pointer: a title, 100 %, 125 %, 150 %, 200 %, the last in its bottom quarter) to 200 %:
        // the plug-in asks the host for twice the size.
        const auto click = [&] (unsigned int button)
        {
            // Press and release are separate events with the timers run after each, so that the
            // editor can handle the press before the button is up again.
            for (const auto down : { True, False })
            {
                XTestFakeButtonEvent (display, button, down, 0);
                XFlush (display);
                host.runTimers (instance.plugin, std::chrono::milliseconds (100));
            }
        };
        // Must come before the resize below, as it also sets width and height back to the size at
        // 100 %.
        const auto back = sizeAt (1.0);
        XResizeWindow (display, parent, width, height);
        host.runTimers (instance.plugin, std::chrono::milliseconds (300));
        XTestFakeMotionEvent (display, -1, 143, 100, 0);
        XFlush (display);
        host.runTimers (instance.plugin, std::chrono::milliseconds (100));
        click (3);
        std::optional<XWindowAttributes> menu;
        // Looks for the menu after each pass of the timers, since when it appears depends on the
        // machine. The first one found is kept, and its position is refreshed before the click.
        host.runTimers (instance.plugin, std::chrono::milliseconds (1000), [&]
                        {
            if (! menu)
                menu = findPopUp (display); });
        // On a loaded machine the menu may still be laying itself out, or take the click as part of
        // the gesture that opened it: while it stays open without a request, it is clicked again.
        for (int attempt = 0; menu && attempt < 3 && host.resizeRequests.empty(); ++attempt)
        {
            // Follows the menu while it may still be moving or growing. If it closes in the
            // meantime, the last place seen is kept.
            host.runTimers (instance.plugin, std::chrono::milliseconds (200), [&]
                            {
                if (auto now = findPopUp (display))
                    menu = now; });
            // A third across and seven eighths down, the middle of the bottom quarter. For a menu
            // of 120 x 160 at (143, 100) that is (143 + 40, 100 + 140) = (183, 240).
            XTestFakeMotionEvent (display, -1, menu->x + menu->width / 3, menu->y + menu->height * 7 / 8, 0);
            XFlush (display);
            host.runTimers (instance.plugin, std::chrono::milliseconds (300));
            click (1);
            host.runTimers (instance.plugin, std::chrono::milliseconds (1500));
            // The menu has closed without a request, so another click would land on whatever lies
            // below it; the check that follows then reports the failure.
            if (host.resizeRequests.empty() && ! findPopUp (display))
                break;
        }
        const auto zoomed = gui->get_size (instance.plugin, &width, &height) ? std::to_string (width) + " x " + std::to_string (height) : "none";
        // The list must hold exactly one request: a second one, or one from the scale changes made
        // by the host, fails the check as well. get_size has to report the new size too, though
        // this host has resized nothing.
        checks.expect (back == "286 x 516" && menu && host.resizeRequests == std::vector<std::pair<uint32_t, uint32_t>> { { 572u, 1032u } }
                           && zoomed == "572 x 1032",
                       std::string ("200 % from the zoom menu asks the host for 572 x 1032 and reports it (") + (menu ? "a menu, " : "no menu, ")
                           + std::to_string (host.resizeRequests.size()) + " requests, " + zoomed + ")");

        checks.expect (host.timerCalls > callsBefore + 100, "the host's timer ran the editor (" + std::to_string (host.timerCalls - callsBefore) + " calls)");
        checks.expect (gui->hide (instance.plugin), "hide");
        gui->destroy (instance.plugin);
        host.runTimers (instance.plugin, std::chrono::milliseconds (100));
        checks.expect (child() == std::make_pair (0, 0), "destroy removes the editor's window");
    }
    // Unregistering sets a slot to 0, so each slot has to be 0 here, including those of timers
    // that were replaced along the way.
    checks.expect (std::all_of (host.timers.begin(), host.timers.end(), [] (uint32_t t)
                                { return t == 0; }),
                   "the plug-in unregistered its timer");
    checks.expect (host.offMainThread.empty(), "no main-thread call of the host's from another thread");
    checks.expect (xErrors == 0, "no X error");
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    return checks.failed ? 1 : 0;
}

 #endif

//==============================================================================
std::string readFile (const std::string& path)
{
    // Binary mode, so the bytes reach the plug-in unaltered on systems that translate line ends.
    std::ifstream file (path, std::ios::binary);
    if (! file)
        throw Failure ("cannot read " + path);
    return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
}

struct RenderOptions
{
    // Empty strings mean that the option was not given: plugin then stands for the module's first,
    // and the two state files are left alone.
    std::string plugin, module, input, output, loadState, saveState;
    int blockSize = 512;
    bool bypass = false, values = false, realtime = false;
    std::vector<std::pair<std::string, double>> parameters;
};

int render (const RenderOptions& options)
{
    Module module (options.module);
    Host host;
    const auto id = options.plugin.empty() ? std::string (module.descriptors().at (0)->id) : options.plugin;
    const auto block = (uint32_t) options.blockSize;
    // Padded to whole blocks, so the loop below can pass the full block size each time.
    // audio.frames keeps the real length for the output.
    auto audio = readPlanarWav (options.input, block);
    Instance instance (module, host, id);
    if (audio.channels.size() != instance.channels)
        throw Failure ("the plug-in has " + std::to_string (instance.channels) + " channels, the file " + std::to_string (audio.channels.size()));
    // Loaded before the activation, and so before the events at frame 0: a value given with -p
    // replaces the one from the state.
    if (! options.loadState.empty() && ! instance.load (readFile (options.loadState)))
        throw Failure ("the plug-in refused the state in " + options.loadState);
    instance.activate (audio.sampleRate, block);

    EventList first;
    for (const auto& [name, value] : options.parameters)
        first.value (0, idOf (name), value);
    if (options.bypass)
        first.value (0, idOf ("bypass"), 1.0);

    // Read once before the loop, for the real-time run as well as for the printed values, as the
    // parameters are taken to stay the same during a render.
    std::vector<clap_param_info_t> infos (instance.params->count (instance.plugin));
    for (uint32_t i = 0; i < infos.size(); ++i)
        instance.params->get_info (instance.plugin, i, &infos[i]);

    EventList moving;
    for (size_t position = 0, index = 0; position < audio.channels[0].size(); position += block, ++index)
    {
        const EventList* events = position == 0 ? &first : nullptr;
        if (options.realtime)
        {
            // Every parameter to another value at three frames of the block, the switches every
            // few blocks, and the modulatable ones modulated: the list is built outside process().
            moving.events.clear();
            for (size_t k = 0; k < infos.size(); ++k)
            {
                const auto& info = infos[k];
                // For a block of 512 these are frames 0, 170 and 511: both edges and a point
                // inside. add() sorts them in, so the parameters can be gone through one after the
                // other although their times interleave.
                for (const uint32_t time : { 0u, block / 3, block - 1 })
                {
                    // Runs through [0, 1) with steps that differ by block, parameter and frame, so
                    // neighbouring events carry different values. Block 2, parameter 1, frame 170
                    // gives 0.74 + 0.13 + 8.5 = 9.37 and so 0.37, that is 37 % of the way from
                    // minimum to maximum. A stepped parameter gets 0 or 1 instead, changing every
                    // five blocks.
                    const auto phase = std::fmod (0.37 * (double) index + 0.13 * (double) k + 0.05 * time, 1.0);
                    const auto value = (info.flags & CLAP_PARAM_IS_STEPPED) ? (double) ((index / 5 + k) % 2)
                                                                            : info.min_value + phase * (info.max_value - info.min_value);
                    moving.value (time, info.id, value);
                    // Up to a tenth of the range in either direction: a phase of 0.37 gives -0.13
                    // * 0.2, or -2.6 % of the range. It is added behind the value of the same
                    // frame and so arrives after it.
                    if (info.flags & CLAP_PARAM_IS_MODULATABLE)
                        moving.mod (time, info.id, (phase - 0.5) * 0.2 * (info.max_value - info.min_value));
                }
            }
            events = &moving;
        }
        // The conditional yields a copy of the list, which allocates; it is complete before
        // process() starts counting. The copy constructor makes the copy's in point at the copied
        // events.
        instance.process (audio.channels, position, block, events != nullptr ? *events : EventList {}, options.realtime);
    }

    if (options.realtime)
    {
        // Tested after the whole file, so the message gives the total over all blocks and not just
        // the first offence.
        if (instance.allocations > 0)
            throw Failure (std::to_string (instance.allocations) + " heap allocations inside process()");
        std::fprintf (stderr, "delvox_claphost: no heap allocation inside process(), every parameter moved and modulated in each block\n");
    }
    if (! host.offMainThread.empty())
        throw Failure ("the plug-in called " + host.offMainThread.front() + " off the main thread");
    // Reached only when the checks above have passed, so a failed run leaves no new output file.
    // Offset 0 keeps the latency at the start, and audio.frames leaves the padding off the end.
    writePlanarWav (options.output, audio, 0);
    if (options.values)
        for (const auto& info : infos)
            std::printf ("%u %s %g\n", info.id, info.name, instance.value (info.id));
    if (! options.saveState.empty())
    {
        std::ofstream file (options.saveState, std::ios::binary);
        // Saved after the last block, so the state holds the values the render ended with.
        file << instance.save();
        if (! file.good())
            throw Failure ("cannot write " + options.saveState);
    }
    // Goes to stderr, which leaves stdout to the values alone for a script that reads them.
    std::fprintf (stderr, "delvox_claphost: %s, %zu frames, block %d, latency %u\n", id.c_str(), audio.frames, options.blockSize,
                  instance.latency->get (instance.plugin));
    return 0;
}

RenderOptions parseRender (int argc, char** argv)
{
    RenderOptions options;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument (argv[i]);
        const auto value = [&]
        {
            // Moves i forward, so that the value is not read as an argument of its own; a value
            // starting with a minus sign, such as a negative number, is therefore taken as it is.
            // As the last argument, an option that needs a value throws.
            if (i + 1 >= argc)
                throw Failure (argument + " needs a value");
            return std::string (argv[++i]);
        };
        if (argument == "--plugin")
            options.plugin = value();
        else if (argument == "-b")
            options.blockSize = std::stoi (value());
        else if (argument == "-p")
        {
            const auto assignment = value();
            // Splits at the first equals sign: POST-GAIN=-6.5 gives the name POST-GAIN and the
            // number -6.5. The name is looked up later, in render(), and text that stod cannot
            // read throws an exception that main reports.
            const auto equals = assignment.find ('=');
            if (equals == std::string::npos)
                throw Failure ("expected NAME=VALUE, got '" + assignment + "'");
            options.parameters.emplace_back (assignment.substr (0, equals), std::stod (assignment.substr (equals + 1)));
        }
        else if (argument == "--bypass")
            options.bypass = true;
        else if (argument == "--values")
            options.values = true;
        else if (argument == "--realtime")
            options.realtime = true;
        else if (argument == "--load-state")
            options.loadState = value();
        else if (argument == "--save-state")
            options.saveState = value();
        else if (argument.size() > 1 && argument[0] == '-')
            throw Failure ("unknown option " + argument);
        else
            positional.push_back (argument);
    }
    // Exactly three names must remain, and a block has to hold at least one frame, as the padding
    // divides by its size.
    if (positional.size() != 3 || options.blockSize < 1)
        throw Failure ("usage: delvox_claphost --list|--check|--gui MODULE\n"
                       "       delvox_claphost [--plugin ID] [-b FRAMES] [-p NAME=VALUE]... [--bypass] [--load-state FILE] [--save-state FILE] [--values] [--realtime] MODULE IN.wav OUT.wav");
    options.module = positional[0];
    options.input = positional[1];
    options.output = positional[2];
    return options;
}
#endif
} // namespace

int main (int argc, char** argv)
{
    // Each error, the program's own and the standard library's, such as stoi on a word, ends here
    // as one line on stderr and exit status 1, the same status a failed check gives.
    try
    {
        const std::string mode = argc > 1 ? argv[1] : "";
        // The modes need their exact number of arguments. Anything else falls through to the
        // render's parser where there is one, so --list without a module is reported there as an
        // unknown option.
        if (argc == 3 && mode == "--list")
            return list (argv[2]);
        if (argc == 3 && mode == "--check")
            return check (argv[2]);
        if (argc == 4 && mode == "--noise-render")
            return noiseRender (argv[2], argv[3]);
#if defined(_WIN32)
        if (argc == 3 && mode == "--gui")
            return gui (argv[2]);
        throw Failure ("usage: delvox_claphost --list|--check|--gui|--noise-render MODULE [FILE]");
#else
 #if DELVOX_CLAPHOST_GUI
        if (argc == 3 && mode == "--gui")
            return gui (argv[2]);
 #endif
        return render (parseRender (argc, argv));
#endif
    }
    catch (const std::exception& failure)
    {
        std::fprintf (stderr, "delvox_claphost: %s\n", failure.what());
        return 1;
    }
}
