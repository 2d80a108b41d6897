#pragma once

#include <juce_events/juce_events.h>

// JUCE's message loop inside an LV2 host, which has a loop of its own. While no UI is open a
// thread of the plug-in's runs JUCE's messages (the parameter state's timer); while a UI is open
// the host's UI thread runs them from the UI's idle call, so that the editor lives on the thread
// that owns its window.
namespace juce
{
// JUCE's Linux message queue (juce_events), as its own plug-in clients reach it.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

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
        while (! threadShouldExit())
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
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

    // At most a bounded number of messages, so that the host's loop gets its thread back even
    // while messages keep coming.
    void dispatchPending()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        for (int i = 0; i < maximumMessagesPerIdle && juce::dispatchNextMessageOnSystemQueue (true); ++i)
        {
        }
    }

private:
    static constexpr int maximumMessagesPerIdle = 1000;
    juce::SharedResourcePointer<MessageThread> thread;
};
} // namespace delvox::lv2
