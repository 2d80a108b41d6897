// The application's entry point: JUCE's standalone client, started only where it can open its
// window. Without a display JUCE's X11 code would crash instead of reporting it. --help and
// --version answer before that, so they work without a display too.
#include "app/ProgramFile.h"

#include <juce_events/juce_events.h>

#include <iostream>

#if JUCE_WINDOWS
 #include <windows.h>

 #include <cstdio>
#endif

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

void printUsage()
{
    // The program's file name, what the user types to start it.
#if JUCE_WINDOWS
    const auto name = delvox::programFile().getFileNameWithoutExtension();
#else
    const auto name = delvox::programFile().getFileName();
#endif
    std::cout << "Usage: " << name << " [--help | --version]\n"
              << "\n"
              << "Saturation for live audio: the input device runs through the effect to the output\n"
              << "device, both chosen under Options > Audio Settings in its window. The input\n"
              << "starts muted to avoid feedback. The device set-up, the window position and the\n"
              << "parameters are kept in the settings file between runs\n"
#if JUCE_WINDOWS
              << "(%APPDATA%\\" << JucePlugin_Name << "\\" << JucePlugin_Name << ".settings).\n"
#else
              << "(~/.config/" << JucePlugin_Name << ".settings).\n"
#endif
              << "\n"
              << "  --help     print this help and exit\n"
              << "  --version  print the version and exit\n"
              << "\n"
              << "delvox-render processes audio files without a window." << std::endl;
}
} // namespace

extern "C" JUCE_MAIN_FUNCTION
{
#if JUCE_WINDOWS
    const auto arguments = juce::JUCEApplicationBase::getCommandLineParameterArray();
#else
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::CharPointer_UTF8 (argv[i]));
#endif

    if (arguments.contains ("--help") || arguments.contains ("--version"))
    {
#if JUCE_WINDOWS
        // A GUI program has no console of its own; it answers in the one it was started from.
        if (AttachConsole (ATTACH_PARENT_PROCESS))
        {
            [[maybe_unused]] auto* console = std::freopen ("CONOUT$", "w", stdout);
        }
#endif
        if (arguments.contains ("--help"))
            printUsage();
        else
            std::cout << JucePlugin_Name << " " << JucePlugin_VersionString << std::endl;
        return 0;
    }

    if (const auto problem = findDisplayProblem(); problem.isNotEmpty())
    {
        std::cerr << "Delvox: " << problem << ": the application needs one for its window; "
                  << "delvox-render processes audio files without one." << std::endl;
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
