#pragma once

#include "platform/HostMessageLoop.h"

#include <juce_events/juce_events.h>

// JUCE's message loop inside an LV2 host, which has a loop of its own. While no UI is open a
// thread of the plug-in's runs JUCE's messages (the parameter state's timer); while a UI is open
// the host's UI thread runs them from the UI's idle call, so that the editor lives on the thread
// that owns its window.
namespace delvox::lv2
{
class MessageThread : private juce::Thread
{
public:
    MessageThread() : juce::Thread ("Delvox LV2 messages") { start(); }
    ~MessageThread() override { stop(); }

    void start()
    {
        started.reset();
        startThread();
        started.wait (10000);
    }

    void stop()
    {
        signalThreadShouldExit();
        stopThread (-1);
    }

private:
    void run() override
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        started.signal();
        auto* messages = juce::MessageManager::getInstance();
        // After a quit message JUCE's loop returns at once: the thread then waits instead of spinning.
        while (! threadShouldExit())
            if (! messages->runDispatchLoopUntil (10))
                juce::Thread::sleep (10);
    }

    juce::WaitableEvent started;
};

// Held by each open UI: the plug-in's thread pauses and the host's UI thread takes its place.
class HostDrivenLoop
{
public:
    HostDrivenLoop()
    {
        thread->stop();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    ~HostDrivenLoop() { thread->start(); }

    // The messages posted before the call, in a bounded number of passes, so that the host's
    // loop gets its thread back even while messages keep coming.
    void dispatchPending()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        dispatchPendingMessages();
    }

private:
    juce::SharedResourcePointer<MessageThread> thread;
};
} // namespace delvox::lv2
