#include "app/QuitSignals.h"

#include <csignal>

namespace delvox
{
namespace
{
volatile std::sig_atomic_t received = 0;

#if JUCE_WINDOWS
const int quitSignals[] = { SIGTERM, SIGINT };
#else
const int quitSignals[] = { SIGTERM, SIGINT, SIGHUP };
#endif

// Async-signal-safe: a flag, or the signal's own default action the second time.
extern "C" void noteSignal (int signal)
{
    if (received != 0)
    {
        std::signal (signal, SIG_DFL);
        std::raise (signal);
        return;
    }
    received = signal;
#if JUCE_WINDOWS
    // The C library there resets the handler before calling it.
    std::signal (signal, noteSignal);
#endif
}

void handleWith (void (*handler) (int))
{
    for (const auto signal : quitSignals)
    {
#if JUCE_WINDOWS
        std::signal (signal, handler);
#else
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset (&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction (signal, &action, nullptr);
#endif
    }
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> quitFunction) : quit (std::move (quitFunction))
{
    received = 0;
    // In place of JUCE's own SIGINT handler, which quits without saving the processor's state.
    handleWith (noteSignal);
    startTimer (50);
}

QuitSignals::~QuitSignals()
{
    stopTimer();
    handleWith (SIG_DFL);
}

void QuitSignals::timerCallback()
{
    if (received == 0 || quitting)
        return;
    quitting = true;
    stopTimer();
    quit();
}
} // namespace delvox
