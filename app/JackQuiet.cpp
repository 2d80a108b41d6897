#include "app/JackQuiet.h"

#if defined(__linux__)
 #include <cstdio>
 #include <dlfcn.h>
#endif

namespace delvox
{
#if defined(__linux__)
namespace
{
using MessageFunction = void (*) (const char*);
using SetMessageFunction = void (*) (MessageFunction);

void dropMessage (const char*) {}

// What libjack prints by default: errors to stderr, information to stdout.
void printError (const char* message) { std::fprintf (stderr, "%s\n", message); }

void printInfo (const char* message)
{
    std::fprintf (stdout, "%s\n", message);
    std::fflush (stdout);
}

void install (void* library, MessageFunction onError, MessageFunction onInfo)
{
    // Looked up at run time, as JUCE does with the rest of libjack.
    if (auto* setError = reinterpret_cast<SetMessageFunction> (dlsym (library, "jack_set_error_function")))
        setError (onError);
    if (auto* setInfo = reinterpret_cast<SetMessageFunction> (dlsym (library, "jack_set_info_function")))
        setInfo (onInfo);
}
} // namespace

ScopedJackQuiet::ScopedJackQuiet()
{
    // The same library JUCE opens, so the functions set here are the ones its calls report through.
    library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        library = dlopen ("libjack.so", RTLD_LAZY);
    if (library != nullptr)
        install (library, dropMessage, dropMessage);
}

ScopedJackQuiet::~ScopedJackQuiet()
{
    if (library == nullptr)
        return;

    install (library, printError, printInfo);
    dlclose (library);
}
#else
ScopedJackQuiet::ScopedJackQuiet() = default;
ScopedJackQuiet::~ScopedJackQuiet() = default;
#endif
} // namespace delvox
