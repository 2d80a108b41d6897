#include "tools/render/Temporaries.h"

#include "tools/render/Error.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>

#if ! JUCE_WINDOWS
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace delvox::render
{
namespace
{
// The paths a signal handler removes: a fixed table, as a handler may not allocate or lock. A
// slot is filled before it is marked used and marked free before it is reused.
constexpr int slotCount = 1024; // beyond the most files a batch renders at once
constexpr size_t pathBytes = 4096;
std::array<std::array<char, pathBytes>, slotCount> paths {};
std::array<std::atomic<bool>, slotCount> used {};
std::mutex slotLock;

int takeSlot (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    if (std::strlen (path) >= pathBytes)
        return -1;

    const std::lock_guard<std::mutex> lock (slotLock);
    for (int i = 0; i < slotCount; ++i)
    {
        if (! used[(size_t) i].load())
        {
            std::strcpy (paths[(size_t) i].data(), path);
            used[(size_t) i].store (true);
            return i;
        }
    }
    return -1;
}

void freeSlot (int slot)
{
    if (slot >= 0)
        used[(size_t) slot].store (false);
}

#if ! JUCE_WINDOWS
constexpr int cleanedSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGPIPE };

extern "C" void removeAndRaise (int signalNumber)
{
    // unlink() and raise() are async-signal-safe; the handler was reset to the default action.
    for (size_t i = 0; i < (size_t) slotCount; ++i)
        if (used[i].load())
            unlink (paths[i].data());

    raise (signalNumber);
}
#endif

juce::String randomPart()
{
    static std::mutex lock; // the system Random is shared
    const std::lock_guard<std::mutex> guard (lock);
    return juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()).paddedLeft ('0', 16);
}

// Makes the file if no file has its name: false with errno set when it exists or cannot be made.
bool createExclusively (const juce::File& file, bool onlyOwner)
{
#if JUCE_WINDOWS
    juce::ignoreUnused (onlyOwner);
    if (file.exists())
    {
        errno = EEXIST;
        return false;
    }
    errno = EACCES;
    return file.create().wasOk();
#else
    const auto handle = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, onlyOwner ? 0600 : 0666);
    if (handle < 0)
        return false;
    close (handle);
    return true;
#endif
}
} // namespace

void removeTemporariesOnSignals()
{
#if ! JUCE_WINDOWS
    for (const auto signalNumber : cleanedSignals)
    {
        struct sigaction current
        {};
        if (sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler == SIG_IGN)
            continue;

        struct sigaction action
        {};
        action.sa_handler = removeAndRaise;
        action.sa_flags = (int) SA_RESETHAND;
        sigemptyset (&action.sa_mask);
        for (const auto other : cleanedSignals)
            sigaddset (&action.sa_mask, other);
        sigaction (signalNumber, &action, nullptr);
    }
#endif
}

juce::File temporaryFolder()
{
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
#if JUCE_WINDOWS
    return fromEnvironment.isNotEmpty() ? juce::File (fromEnvironment) : juce::File::getSpecialLocation (juce::File::tempDirectory);
#else
    return juce::File (fromEnvironment.startsWithChar ('/') ? fromEnvironment : juce::String ("/tmp"));
#endif
}

Temporary::Temporary (const juce::File& folder, const juce::String& prefix, const juce::String& suffix, bool onlyOwner,
                      const juce::String& failure)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        file = folder.getChildFile (prefix + randomPart() + suffix);
        slot = takeSlot (file);
        if (createExclusively (file, onlyOwner))
            return;

        const auto reason = errno;
        freeSlot (slot);
        slot = -1;
        if (reason != EEXIST)
            throw Error (fileError, failure + ": cannot make a temporary file in " + quoted (folder) + ": " + juce::String (std::strerror (reason)));
    }
    throw Error (fileError, failure + ": cannot make a temporary file in " + quoted (folder) + ": every name tried was taken");
}

Temporary::~Temporary()
{
    if (file != juce::File())
        file.deleteFile();
    freeSlot (slot);
}

void Temporary::release()
{
    freeSlot (slot);
    slot = -1;
    file = juce::File();
}
} // namespace delvox::render
