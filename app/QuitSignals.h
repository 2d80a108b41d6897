#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace delvox
{
/** Ends the application as its close button does when the system or the user asks it to by a
    signal: SIGTERM (a logout, a shutdown, kill), SIGINT (Ctrl+C in its terminal) and, outside
    Windows, SIGHUP (its terminal closed). The handler only notes the signal; the message thread
    finds the note and runs quit there. A second signal before that has run ends the program at
    once, as the signal would have without this.
*/
class QuitSignals : private juce::Timer
{
public:
    explicit QuitSignals (std::function<void()> quit);
    ~QuitSignals() override;

private:
    void timerCallback() override;

    std::function<void()> quit;
    bool quitting = false;

    JUCE_DECLARE_NON_COPYABLE (QuitSignals)
};
} // namespace delvox
