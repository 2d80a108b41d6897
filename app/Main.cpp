// The application's entry point: JUCE's standalone client, started only where it can open its
// window. Without a display JUCE's X11 code would crash instead of reporting it.
#include <juce_events/juce_events.h>

#include <iostream>

juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
// Why no window can be opened here, or an empty string.
juce::String findDisplayProblem()
{
   #if JUCE_LINUX || JUCE_BSD
    const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});

    if (display.isEmpty() && juce::SystemStats::getEnvironmentVariable ("WAYLAND_DISPLAY", {}).isEmpty())
        return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";

    // JUCE draws through X11 (XWayland under Wayland) and falls back to ":0.0" like this.
    const auto name = display.isNotEmpty() ? display : juce::String (":0.0");

    juce::DynamicLibrary x11;

    if (! x11.open ("libX11.so.6"))
        return "no display (libX11.so.6 cannot be loaded)";

    using OpenDisplay = void* (*) (const char*);
    using CloseDisplay = int (*) (void*);
    const auto openDisplay = reinterpret_cast<OpenDisplay> (x11.getFunction ("XOpenDisplay"));
    const auto closeDisplay = reinterpret_cast<CloseDisplay> (x11.getFunction ("XCloseDisplay"));

    if (openDisplay == nullptr || closeDisplay == nullptr)
        return "no display (libX11.so.6 lacks XOpenDisplay)";

    auto* connection = openDisplay (name.toRawUTF8());

    if (connection == nullptr)
        return "no display (the X server at " + name + " does not answer)";

    closeDisplay (connection);
   #endif

    return {};
}
} // namespace

extern "C" JUCE_MAIN_FUNCTION
{
    if (const auto problem = findDisplayProblem(); problem.isNotEmpty())
    {
        std::cerr << "Delvox: " << problem << ": the application needs one for its window; "
                  << "delvox-render processes audio files without one." << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
