// Runs the message loop in the test's thread until a condition holds.
#pragma once

#include <juce_events/juce_events.h>

#include <functional>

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
