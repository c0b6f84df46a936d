#pragma once

#include <juce_events/juce_events.h>

#include <memory>

/**
    The message-manager lock for a worker thread or pool job, given up when that
    thread or job is asked to stop (as juce::MessageManagerLock does).

    This framework version's lock lets the message thread finish signalling the
    lock's own event after the worker has already seen the lock as gained; a
    worker that is quick enough then destroys that event while it is still being
    signalled. Here the framework's lock object is handed to the message thread
    when it is released, so it is destroyed only after the message thread has
    left it.
*/
class MessageThreadLock
{
public:
    /** Waits for the lock; gives up when the calling pool job or thread is asked to stop. */
    MessageThreadLock();
    ~MessageThreadLock();

    bool lockWasGained() const noexcept { return gained; }

private:
    class Abort;

    std::unique_ptr<juce::MessageManager::Lock> lock;
    bool gained = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadLock)
};
