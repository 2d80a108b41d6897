#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

// JUCE's messages inside a plug-in host that runs a loop of its own, through public JUCE calls
// only (runDispatchLoopUntil is public where modal loops are permitted, as this build sets).
namespace delvox
{
namespace hostMessages
{
inline std::atomic<std::uint64_t> marksPosted { 0 }, marksDelivered { 0 };

// Posted behind every message waiting: once it runs, they have run.
struct DispatchMark : juce::MessageManager::MessageBase
{
    explicit DispatchMark (std::uint64_t n) : number (n) {}
    void messageCallback() override { marksDelivered.store (number); }
    const std::uint64_t number;
};
} // namespace hostMessages

// Linux: runs, on the message thread, the messages and window events posted before the call.
// Each pass runs what is ready without sleeping while a message waits; the bound on the passes
// gives the host its thread back even while messages keep coming. (On Windows the host's own
// message loop runs them; this does nothing there.)
inline void dispatchPendingMessages()
{
#if JUCE_LINUX || JUCE_BSD
    auto* messages = juce::MessageManager::getInstanceWithoutCreating();
    if (messages == nullptr || ! messages->isThisTheMessageThread())
        return;
    const auto mark = ++hostMessages::marksPosted;
    (new hostMessages::DispatchMark (mark))->post();
    for (int pass = 0; pass < 256 && hostMessages::marksDelivered.load() < mark; ++pass)
        messages->runDispatchLoopUntil (0);
#endif
}
} // namespace delvox
