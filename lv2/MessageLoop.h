#pragma once

#include "platform/HostMessageLoop.h"

#include <juce_events/juce_events.h>

#include <mutex>

// JUCE's message loop inside an LV2 host, which has a loop of its own. While no UI is open a
// thread of the plug-in's runs JUCE's messages (the parameter state's timer); while a UI is open
// the host's UI thread runs them from the UI's idle call, so that the editor lives on the thread
// that owns its window. The host's calls that make, load, save or destroy a processor pause the
// thread too: JUCE runs a timer's callback outside its lock, so a processor destroyed on the
// host's thread could otherwise go while its parameter state's timer callback still runs.
namespace delvox::lv2
{
class MessageThread : private juce::Thread
{
public:
    MessageThread() : juce::Thread ("Delvox LV2 messages") { start(); }
    ~MessageThread() override { stop(); }

    // The thread runs while nothing holds it paused; the thread that pauses it becomes JUCE's
    // message thread until the pause ends.
    void pause()
    {
        const std::lock_guard<std::mutex> hold (pausing);
        if (pauses++ == 0)
            stop();
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
    }

    void resume()
    {
        const std::lock_guard<std::mutex> hold (pausing);
        if (--pauses == 0)
            start();
    }

private:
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
    std::mutex pausing;
    int pauses = 0;
};

// The plug-in's message thread paused from begin() (or construction) to end() (or destruction).
class MessagesPaused
{
public:
    explicit MessagesPaused (MessageThread& threadToPause) : thread (threadToPause) { begin(); }
    ~MessagesPaused() { end(); }
    MessagesPaused (const MessagesPaused&) = delete;
    MessagesPaused& operator= (const MessagesPaused&) = delete;

    void begin()
    {
        if (! paused)
            thread.pause();
        paused = true;
    }

    void end()
    {
        if (paused)
            thread.resume();
        paused = false;
    }

private:
    MessageThread& thread;
    bool paused = false;
};

// Held by each open UI: the plug-in's thread pauses and the host's UI thread takes its place.
class HostDrivenLoop
{
public:
    HostDrivenLoop() : paused (*thread) {}

    // The messages posted before the call, in a bounded number of passes, so that the host's
    // loop gets its thread back even while messages keep coming.
    void dispatchPending()
    {
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        dispatchPendingMessages();
    }

private:
    juce::SharedResourcePointer<MessageThread> thread;
    MessagesPaused paused;
};
} // namespace delvox::lv2
