#include "link/MessageThreadLock.h"

/** Ends the wait for the lock when the thread or job it listens to is asked to stop. */
class MessageThreadLock::Abort : public juce::Thread::Listener
{
public:
    explicit Abort (const juce::MessageManager::Lock& l) : lock (l) {}
    void exitSignalSent() override { lock.abort(); }

private:
    const juce::MessageManager::Lock& lock;
};

MessageThreadLock::MessageThreadLock() : lock (std::make_unique<juce::MessageManager::Lock>())
{
    auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    auto* thread = job == nullptr ? juce::Thread::getCurrentThread() : nullptr;
    const auto askedToStop = [&] {
        return (job != nullptr && job->shouldExit()) || (thread != nullptr && thread->threadShouldExit());
    };

    Abort abort (*lock);
    if (job != nullptr)
        job->addListener (&abort);
    if (thread != nullptr)
        thread->addListener (&abort);

    // an attempt may end without the lock for no reason: try again until asked to stop
    while (! askedToStop())
        if (lock->tryEnter())
        {
            gained = true;
            break;
        }

    if (job != nullptr)
        job->removeListener (&abort);
    if (thread != nullptr)
        thread->removeListener (&abort);

    if (gained && askedToStop())
    {
        lock->exit();
        gained = false;
    }
}

MessageThreadLock::~MessageThreadLock()
{
    lock->exit();

    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr || mm->isThisTheMessageThread())
        return;

    // the message thread may still be inside the lock's signal: it deletes the lock after that
    auto* handedOver = lock.release();
    if (! juce::MessageManager::callAsync ([handedOver] { delete handedOver; }))
        delete handedOver;
}
