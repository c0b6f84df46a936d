// Runs the message loop in the test's thread until a condition holds.
#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// True once done() holds; false when timeoutMs pass first.
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 30000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

// Runs the messages posted so far: posts one more and runs the loop until it
// has come (the queue keeps its order). False when timeoutMs pass first.
inline bool runPostedMessages (int timeoutMs = 30000)
{
    const auto came = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync ([came] { *came = true; });
    return pumpUntil ([came] { return came->load(); }, timeoutMs);
}

// Waits, without running the message loop, until a condition that another
// thread brings about holds; false when timeoutMs pass first (a hang guard).
inline bool waitWithoutMessages (const std::function<bool()>& done, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}
