// A small LV2 UI host on suil and Xlib, for the tests: opens a plug-in's X11 UI in a window of
// its own, with ui:parent, ui:resize and the UI's idle interface, and no plug-in instance: the UI
// reaches the plug-in only through port writes, which this host prints, and hears from it only
// through port events, which it sends as told on its standard input.
//   delvox_lv2uihost PLUGIN-URI
//   standard input, one command a line:  port INDEX VALUE | quit
//   standard output:  "window ID" (the parent window), "size W H" for each resize the UI asks,
//                     "write INDEX VALUE" for each value the UI writes to a port, "x-error ..."
//                     for an X error, "closed" at the end
#include <X11/Xlib.h>
#include <lilv/lilv.h>
#include <lv2/core/lv2.h>
#include <lv2/ui/ui.h>
#include <poll.h>
#include <suil/suil.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>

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

    static void write (SuilController controller, uint32_t port, uint32_t size, uint32_t protocol, const void* buffer)
    {
        (void) controller;
        if (protocol == 0 && size == sizeof (float))
            std::printf ("write %u %g\n", port, (double) *static_cast<const float*> (buffer));
        else
            std::printf ("write %u (protocol %u, %u bytes)\n", port, protocol, size);
        std::fflush (stdout);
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

int run (const char* pluginUri)
{
    Host host;
    host.display = XOpenDisplay (nullptr);
    if (host.display == nullptr)
        throw Failure ("no X display");
    XSetErrorHandler (printXError);
    // A desktop's window manager and toolkit hosts make these atoms exist; UIs set and read
    // properties by them, which is an error on a bare X server such as this Xvfb.
    for (const auto* atom : { "WM_STATE", "WM_CHANGE_STATE", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "XdndAware",
                              "_MOTIF_WM_HINTS", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_PING",
                              "_NET_WM_STATE", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_HIDDEN", "_NET_WM_USER_TIME",
                              "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO", "_NET_WORKAREA" })
        XInternAtom (host.display, atom, False);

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

    LV2UI_Resize resizeData { &host, Host::resize };
    const LV2_Feature parentFeature { LV2_UI__parent, reinterpret_cast<void*> (host.window) };
    const LV2_Feature resizeFeature { LV2_UI__resize, &resizeData };
    const LV2_Feature* features[] = { &parentFeature, &resizeFeature, nullptr };

    auto* suilHost = suil_host_new (Host::write, Host::portIndex, nullptr, nullptr);
    auto* instance = suil_instance_new (suilHost, &host, LV2_UI__X11UI, pluginUri, lilv_node_as_uri (lilv_ui_get_uri (ui)),
                                        LV2_UI__X11UI, path (lilv_ui_get_bundle_uri (ui)).c_str(),
                                        path (lilv_ui_get_binary_uri (ui)).c_str(), features);
    if (instance == nullptr)
        throw Failure ("the UI did not instantiate");
    const auto* idle = static_cast<const LV2UI_Idle_Interface*> (suil_instance_extension_data (instance, LV2_UI__idleInterface));
    if (idle == nullptr)
        throw Failure ("the UI has no idle interface");

    std::string pending;
    bool running = true;
    while (running)
    {
        if (idle->idle (suil_instance_get_handle (instance)) != 0)
            break;
        while (XPending (host.display) > 0)
        {
            XEvent event;
            XNextEvent (host.display, &event);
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
                float value = 0.0f;
                if (! (line >> index >> value))
                    throw Failure ("usage: port INDEX VALUE");
                suil_instance_port_event (instance, index, sizeof value, 0, &value);
            }
            else if (! command.empty())
                throw Failure ("unknown command " + command);
        }
    }

    suil_instance_free (instance);
    suil_host_free (suilHost);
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
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: delvox_lv2uihost PLUGIN-URI\n");
        return 2;
    }
    try
    {
        return run (argv[1]);
    }
    catch (const Failure& failure)
    {
        std::fprintf (stderr, "delvox_lv2uihost: %s\n", failure.what());
        return 1;
    }
}
