// A small LV2 UI host on suil and Xlib, for the tests: opens a plug-in's X11 UI in a window of
// its own, with ui:parent, ui:resize, urid:map and the UI's idle interface, on a bare X server
// (no window manager, no toolkit). The UI reaches the plug-in only through port writes, which this
// host prints, and hears from it only through port events, which it sends as told on its standard
// input. With --run, the host also runs the plug-in itself (lilv, 48 kHz, a 1 kHz sine at -20 dBFS
// in every input, a block of 512 frames each turn of its loop), hands it what the UI writes
// (control values and the events of its atom inputs) and sends the UI its output values.
//   delvox_lv2uihost [--run] PLUGIN-URI
//   standard input, one command a line:
//     port INDEX VALUE   a control port's value from the host ("nan" and "inf" read as such); with
//                        --run the plug-in's port takes it too
//     resize W H         the host asks the UI for this size (the UI's resize interface)
//     level              with --run: prints "level DB", the output's RMS over the last 0.1 s
//     reopen             closes the UI and opens it again, sending it every control port's value
//     ping               prints "pong" (the loop, and so the UI's idle call, came round)
//     unplug             as suil's X11-in-GTK wrapper when the UI's window goes: the UI is cleaned
//                        up and the host goes on calling it with a null handle (jalv.gtk3's port
//                        events as it quits); prints "unplugged idle N resize N", what idle and
//                        resize return on the null handle; later port events and resizes go to it
//     quit
//   standard output:  "window ID" (the parent window), "size W H" for each resize the UI asks,
//                     "write INDEX VALUE" for each value the UI writes to a port, "write INDEX
//                     event TYPE [VALUES]" for each event, "x-error ..." for an X error, "closed"
//                     at the end
#include <X11/Xlib.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <dlfcn.h>
#include <poll.h>
#include <suil/suil.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/tools/NumberArgument.h"

namespace
{
struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Host
{
    Display* display = nullptr;
    Window window = 0;
    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;

    std::vector<std::string> uris;
    LV2_URID_Map map { this, mapUri };

    // The plug-in, with --run.
    static constexpr uint32_t blockFrames = 512;
    LilvInstance* instance = nullptr;
    std::vector<float> controls;
    std::vector<std::vector<float>> audio;
    std::vector<bool> isAudioOutput, isControl, isControlOutput;
    std::vector<float> shownOutputs;           // the output control values the UI was last sent
    std::vector<std::vector<uint64_t>> events; // an atom sequence per atom input, refilled each block
    std::vector<float> recentOutput;           // the first output's last 0.1 s
    double phase = 0.0;

    static LV2_URID mapUri (LV2_URID_Map_Handle handle, const char* uri)
    {
        auto& list = static_cast<Host*> (handle)->uris;
        const auto found = std::find (list.begin(), list.end(), uri);
        if (found != list.end())
            return (LV2_URID) (found - list.begin()) + 1;
        list.emplace_back (uri);
        return (LV2_URID) list.size();
    }

    static void write (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        auto& self = *static_cast<Host*> (controller);
        if (protocol == 0 && size == sizeof (float))
        {
            const auto value = *static_cast<const float*> (buffer);
            std::printf ("write %u %g\n", port, (double) value);
            if (self.instance != nullptr && port < self.controls.size())
                self.controls[port] = value;
        }
        else if (protocol == self.map.map (self.map.handle, LV2_ATOM__eventTransfer) && size >= sizeof (LV2_Atom))
        {
            const auto* atom = static_cast<const LV2_Atom*> (buffer);
            const std::string type = atom->type >= 1 && atom->type <= self.uris.size() ? self.uris[atom->type - 1] : "?";
            std::printf ("write %u event %s", port, type.substr (type.find ('#') + 1).c_str());
            const auto* values = static_cast<const float*> (LV2_ATOM_BODY_CONST (atom));
            for (uint32_t i = 0; i < atom->size / sizeof (float) && sizeof (LV2_Atom) + atom->size <= size; ++i)
                std::printf (" %g", (double) values[i]);
            std::printf ("\n");
            if (self.instance != nullptr && port < self.events.size() && ! self.events[port].empty())
            {
                auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (self.events[port].data());
                const auto capacity = (uint32_t) (self.events[port].size() * sizeof (uint64_t) - sizeof (LV2_Atom));
                // Appended to the next block's events, at its first frame.
                const auto bytes = (uint32_t) (sizeof (LV2_Atom_Event) + atom->size);
                if (sequence->atom.size + lv2_atom_pad_size (bytes) <= capacity)
                {
                    auto* event = lv2_atom_sequence_end (&sequence->body, sequence->atom.size);
                    event->time.frames = 0;
                    std::memcpy (&event->body, atom, sizeof (LV2_Atom) + atom->size);
                    sequence->atom.size += lv2_atom_pad_size (bytes);
                }
            }
        }
        else
            std::printf ("write %u (protocol %u, %u bytes)\n", port, protocol, size);
        std::fflush (stdout);
    }

    void startPlugin()
    {
        const LV2_Feature mapFeature { LV2_URID__map, &map };
        const LV2_Feature* const features[] = { &mapFeature, nullptr };
        instance = lilv_plugin_instantiate (plugin, 48000.0, features);
        if (instance == nullptr)
            throw Failure ("the plug-in did not instantiate");
        const auto count = lilv_plugin_get_num_ports (plugin);
        controls.assign (count, 0.0f);
        audio.assign (count, {});
        isAudioOutput.assign (count, false);
        isControl.assign (count, false);
        isControlOutput.assign (count, false);
        events.assign (count, {});
        std::vector<float> defaults (count);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());
        auto* audioClass = lilv_new_uri (world, LV2_CORE__AudioPort);
        auto* controlClass = lilv_new_uri (world, LV2_CORE__ControlPort);
        auto* atomClass = lilv_new_uri (world, LV2_ATOM__AtomPort);
        auto* outputClass = lilv_new_uri (world, LV2_CORE__OutputPort);
        for (uint32_t i = 0; i < count; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool output = lilv_port_is_a (plugin, port, outputClass);
            if (lilv_port_is_a (plugin, port, audioClass))
            {
                audio[i].assign (blockFrames, 0.0f);
                isAudioOutput[i] = output;
                lilv_instance_connect_port (instance, i, audio[i].data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass))
            {
                controls[i] = std::isnan (defaults[i]) ? 0.0f : defaults[i];
                isControl[i] = true;
                isControlOutput[i] = output;
                lilv_instance_connect_port (instance, i, &controls[i]);
            }
            else if (lilv_port_is_a (plugin, port, atomClass) && ! output)
            {
                events[i].assign (4096, 0);
                clearEvents (i);
                lilv_instance_connect_port (instance, i, events[i].data());
            }
            else
                lilv_instance_connect_port (instance, i, nullptr);
        }
        for (auto* node : { audioClass, controlClass, atomClass, outputClass })
            lilv_node_free (node);
        lilv_instance_activate (instance);
    }

    void clearEvents (size_t port)
    {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*> (events[port].data());
        sequence->atom.type = map.map (map.handle, LV2_ATOM__Sequence);
        sequence->atom.size = sizeof (LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }

    void runBlock()
    {
        const auto step = 2.0 * M_PI * 1000.0 / 48000.0;
        for (uint32_t f = 0; f < blockFrames; ++f, phase += step)
            for (size_t i = 0; i < audio.size(); ++i)
                if (! audio[i].empty() && ! isAudioOutput[i])
                    audio[i][f] = 0.1f * (float) std::sin (phase);
        lilv_instance_run (instance, blockFrames);
        for (size_t i = 0; i < events.size(); ++i)
            if (! events[i].empty())
                clearEvents (i);
        const auto first = std::find (isAudioOutput.begin(), isAudioOutput.end(), true) - isAudioOutput.begin();
        const auto& output = audio[(size_t) first];
        recentOutput.insert (recentOutput.end(), output.begin(), output.end());
        if (recentOutput.size() > 4800)
            recentOutput.erase (recentOutput.begin(), recentOutput.end() - 4800);
    }

    double levelDb() const
    {
        double sum = 0.0;
        for (const auto sample : recentOutput)
            sum += (double) sample * sample;
        return 10.0 * std::log10 (sum / (double) std::max<size_t> (1, recentOutput.size()));
    }

    static uint32_t portIndex (SuilController controller, const char* symbol)
    {
        auto& self = *static_cast<Host*> (controller);
        auto* node = lilv_new_string (self.world, symbol);
        const auto* port = lilv_plugin_get_port_by_symbol (self.plugin, node);
        lilv_node_free (node);
        return port != nullptr ? lilv_port_get_index (self.plugin, port) : LV2UI_INVALID_PORT_INDEX;
    }

    static int resize (LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<Host*> (handle);
        XResizeWindow (self.display, self.window, (unsigned) width, (unsigned) height);
        XFlush (self.display);
        std::printf ("size %d %d\n", width, height);
        std::fflush (stdout);
        return 0;
    }
};

// An X error is printed, not fatal, as in toolkit hosts; the test fails on any.
int printXError (Display*, XErrorEvent* error)
{
    std::printf ("x-error %d on request %d\n", (int) error->error_code, (int) error->request_code);
    std::fflush (stdout);
    return 0;
}

std::string path (const LilvNode* uri)
{
    char* parsed = lilv_file_uri_parse (lilv_node_as_uri (uri), nullptr);
    if (parsed == nullptr)
        throw Failure (std::string ("not a file: ") + lilv_node_as_uri (uri));
    std::string result (parsed);
    lilv_free (parsed);
    return result;
}

float parseNumber (const std::string& text)
{
    if (const auto value = readNumber (text))
        return *value;
    throw Failure ("not a number: '" + text + "'");
}

int run (const char* pluginUri, bool runPlugin)
{
    Host host;
    host.display = XOpenDisplay (nullptr);
    if (host.display == nullptr)
        throw Failure ("no X display");
    // Nothing is interned here: a UI must not rely on atoms that only a window manager or a
    // toolkit would have made.
    XSetErrorHandler (printXError);

    host.world = lilv_world_new();
    lilv_world_load_all (host.world);
    auto* uriNode = lilv_new_uri (host.world, pluginUri);
    host.plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (host.world), uriNode);
    lilv_node_free (uriNode);
    if (host.plugin == nullptr)
        throw Failure (std::string ("plug-in <") + pluginUri + "> not found");

    auto* x11Class = lilv_new_uri (host.world, LV2_UI__X11UI);
    auto* uis = lilv_plugin_get_uis (host.plugin);
    const LilvUI* ui = nullptr;
    LILV_FOREACH (uis, it, uis)
    if (lilv_ui_is_a (lilv_uis_get (uis, it), x11Class))
        ui = lilv_uis_get (uis, it);
    lilv_node_free (x11Class);
    if (ui == nullptr)
        throw Failure ("the plug-in has no X11 UI");

    host.window = XCreateSimpleWindow (host.display, DefaultRootWindow (host.display), 0, 0, 100, 100, 0, 0, 0);
    XStoreName (host.display, host.window, "delvox_lv2uihost");
    XMapWindow (host.display, host.window);
    XSync (host.display, False);
    std::printf ("window %lu\n", (unsigned long) host.window);
    std::fflush (stdout);

    if (runPlugin)
        host.startPlugin();

    LV2UI_Resize resizeData { &host, Host::resize };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resizeData };
    const LV2_Feature mapFeature { LV2_URID__map, &host.map };
    const LV2_Feature* features[] = { &parentFeature, &resizeFeature, &mapFeature, nullptr };

    // The UI's own descriptor, for the calls on a null handle after unplug; this reference keeps the
    // library loaded once suil lets it go.
    const auto binary = path (lilv_ui_get_binary_uri (ui));
    auto* library = dlopen (binary.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto descriptorAt = library != nullptr ? reinterpret_cast<LV2UI_DescriptorFunction> (dlsym (library, "lv2ui_descriptor")) : nullptr;
    const LV2UI_Descriptor* descriptor = nullptr;
    for (uint32_t index = 0; descriptorAt != nullptr && descriptor == nullptr; ++index)
    {
        const auto* candidate = descriptorAt (index);
        if (candidate == nullptr)
            break;
        if (std::strcmp (candidate->URI, lilv_node_as_uri (lilv_ui_get_uri (ui))) == 0)
            descriptor = candidate;
    }
    if (descriptor == nullptr)
        throw Failure ("no UI descriptor in " + binary);

    auto* suilHost = suil_host_new (Host::write, Host::portIndex, nullptr, nullptr);
    SuilInstance* instance = nullptr;
    const LV2UI_Idle_Interface* idle = nullptr;
    const LV2UI_Resize* uiResize = nullptr;
    const auto openUi = [&]
    {
        instance = suil_instance_new (suilHost, &host, LV2_UI__X11UI, pluginUri, lilv_node_as_uri (lilv_ui_get_uri (ui)), LV2_UI__X11UI,
                                      path (lilv_ui_get_bundle_uri (ui)).c_str(), path (lilv_ui_get_binary_uri (ui)).c_str(), features);
        if (instance == nullptr)
            throw Failure ("the UI did not instantiate");
        idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (instance, LV2_UI__idleInterface));
        if (idle == nullptr)
            throw Failure ("the UI has no idle interface");
        uiResize = static_cast<const LV2UI_Resize*> (suil_instance_extension_data (instance, LV2_UI__resize));
        // As a host opens a UI: every control port's value, inputs and outputs.
        for (uint32_t i = 0; i < host.controls.size(); ++i)
            if (host.isControl[i])
                suil_instance_port_event (instance, i, sizeof (float), 0, &host.controls[i]);
        host.shownOutputs = host.controls;
    };
    openUi();
    // After unplug: the UI is gone and the calls go to its descriptor with a null handle.
    const auto portEvent = [&] (uint32_t index, const float* value)
    {
        if (instance != nullptr)
            suil_instance_port_event (instance, index, sizeof (float), 0, value);
        else
            descriptor->port_event (nullptr, index, sizeof (float), 0, value);
    };

    std::string pending;
    bool running = true;
    while (running)
    {
        if (instance != nullptr && idle->idle (suil_instance_get_handle (instance)) != 0)
            break;
        while (XPending (host.display) > 0)
        {
            XEvent event;
            XNextEvent (host.display, &event);
        }
        if (host.instance != nullptr)
        {
            host.runBlock();
            // The plug-in's output values, when they change, as hosts send them to the UI.
            for (uint32_t i = 0; i < host.controls.size(); ++i)
                if (host.isControlOutput[i] && host.controls[i] != host.shownOutputs[i])
                {
                    host.shownOutputs[i] = host.controls[i];
                    portEvent (i, &host.controls[i]);
                }
        }

        pollfd input { STDIN_FILENO, POLLIN, 0 };
        if (poll (&input, 1, 10) <= 0)
            continue;
        char buffer[256];
        const auto got = read (STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0)
            break;
        pending.append (buffer, (size_t) got);
        for (auto end = pending.find ('\n'); end != std::string::npos; end = pending.find ('\n'))
        {
            std::istringstream line (pending.substr (0, end));
            pending.erase (0, end + 1);
            std::string command;
            line >> command;
            if (command == "quit")
                running = false;
            else if (command == "port")
            {
                uint32_t index = 0;
                std::string text;
                if (! (line >> index >> text))
                    throw Failure ("usage: port INDEX VALUE");
                const auto value = parseNumber (text);
                if (host.instance != nullptr && index < host.controls.size())
                    host.controls[index] = value;
                portEvent (index, &value);
            }
            else if (command == "resize")
            {
                int width = 0, height = 0;
                if (! (line >> width >> height) || uiResize == nullptr)
                    throw Failure ("usage: resize W H (and a UI with the resize interface)");
                std::printf ("resized %d %d: %d\n", width, height, uiResize->ui_resize (instance != nullptr ? suil_instance_get_handle (instance) : nullptr, width, height));
            }
            else if (command == "level")
            {
                if (host.instance == nullptr)
                    throw Failure ("level needs --run");
                std::printf ("level %.4f\n", host.levelDb());
            }
            else if (command == "reopen")
            {
                if (instance != nullptr)
                    suil_instance_free (instance);
                openUi();
            }
            else if (command == "unplug")
            {
                if (instance == nullptr)
                    throw Failure ("unplug: no UI open");
                suil_instance_free (instance);
                instance = nullptr;
                std::printf ("unplugged idle %d resize %d\n", idle->idle (nullptr), uiResize != nullptr ? uiResize->ui_resize (nullptr, 300, 300) : -1);
            }
            else if (command == "ping")
                std::printf ("pong\n");
            else if (! command.empty())
                throw Failure ("unknown command " + command);
            std::fflush (stdout);
        }
    }

    std::fflush (stdout);
    if (instance != nullptr)
        suil_instance_free (instance);
    suil_host_free (suilHost);
    dlclose (library);
    if (host.instance != nullptr)
    {
        lilv_instance_deactivate (host.instance);
        lilv_instance_free (host.instance);
    }
    lilv_uis_free (uis);
    lilv_world_free (host.world);
    XDestroyWindow (host.display, host.window);
    XCloseDisplay (host.display);
    std::printf ("closed\n");
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const bool runPlugin = argc == 3 && std::strcmp (argv[1], "--run") == 0;
    if (argc != 2 && ! runPlugin)
    {
        std::fprintf (stderr, "usage: delvox_lv2uihost [--run] PLUGIN-URI\n");
        return 2;
    }
    try
    {
        return run (argv[argc - 1], runPlugin);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "delvox_lv2uihost: %s\n", failure.what());
        return 1;
    }
}
