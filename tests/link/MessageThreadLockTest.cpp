#include "../common/Pump.h"
#include "link/MessageThreadLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace
{
// What a worker saw of the lock over its rounds.
struct Rounds
{
    int wanted = 0;
    std::atomic<int> gained { 0 };
    std::atomic<int> owned { 0 };   // rounds in which the framework saw this thread as the lock's holder
    std::atomic<bool> ended { false };

    void take()
    {
        const MessageThreadLock lock;
        if (! lock.lockWasGained())
            return;
        ++gained;
        if (juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
            ++owned;
    }

    void takeAll (const std::function<bool()>& askedToStop)
    {
        for (int i = 0; i < wanted && ! askedToStop(); ++i)
            take();
        ended = true;
    }
};

class LockingThread : public juce::Thread
{
public:
    explicit LockingThread (Rounds& r) : juce::Thread ("locking thread"), rounds (r) {}
    void run() override { rounds.takeAll ([this] { return threadShouldExit(); }); }
    Rounds& rounds;
};

class LockingJob : public juce::ThreadPoolJob
{
public:
    explicit LockingJob (Rounds& r) : juce::ThreadPoolJob ("locking job"), rounds (r) {}
    JobStatus runJob() override
    {
        rounds.takeAll ([this] { return shouldExit(); });
        return jobHasFinished;
    }
    Rounds& rounds;
};

// A thread and a pool job, each taking the lock its number of rounds from the start.
struct TwoWorkers
{
    explicit TwoWorkers (int rounds)
    {
        byThread.wanted = byJob.wanted = rounds;
        thread.startThread();
        pool.addJob (&job, false);
    }

    ~TwoWorkers()
    {
        thread.stopThread (-1);
        pool.removeJob (&job, true, -1);
    }

    bool bothEnded() const { return byThread.ended && byJob.ended; }

    Rounds byThread, byJob;
    LockingThread thread { byThread };
    juce::ThreadPool pool { 1 };
    LockingJob job { byJob };
};
} // namespace

// Progress updates take the lock from a pool job (a bank transfer) or a thread (a
// download) hundreds of times a job, the message thread running all the while. A
// worker that releases the lock while the message thread is still inside the
// lock's own signalling must not destroy it under it (the race detector build
// reports that), and the framework must see the worker as the holder.
TEST (MessageThreadLock, WorkersTakeAndReleaseItWhileTheMessageThreadRuns)
{
    {
        TwoWorkers workers (1500);
        EXPECT_TRUE (pumpUntil ([&] { return workers.bothEnded(); }, 120000));
        for (auto* r : { &workers.byThread, &workers.byJob })
        {
            EXPECT_EQ (r->gained.load(), r->wanted);
            EXPECT_EQ (r->owned.load(), r->wanted);
        }
    }
    // the released locks are handed to the message thread, which deletes them
    pumpUntil ([] { return false; }, 50);
}

// While the message thread is busy elsewhere, a worker asked to stop gives up its
// wait at once and goes on without the lock.
TEST (MessageThreadLock, AWorkerAskedToStopGivesUpTheWait)
{
    const std::vector<std::function<void (juce::Thread&, juce::ThreadPoolJob&)>> stops {
        [] (juce::Thread& t, juce::ThreadPoolJob&) { t.signalThreadShouldExit(); },
        [] (juce::Thread&, juce::ThreadPoolJob& j) { j.signalJobShouldExit(); },
    };

    for (size_t which = 0; which < stops.size(); ++which)
    {
        TwoWorkers workers (1);

        // the message thread does not dispatch: both workers wait for the lock
        juce::Thread::sleep (100);
        EXPECT_FALSE (workers.byThread.ended || workers.byJob.ended) << which;

        auto& stoppedRounds = which == 0 ? workers.byThread : workers.byJob;
        stops[which] (workers.thread, workers.job);
        for (int i = 0; i < 5000 && ! stoppedRounds.ended; ++i)
            juce::Thread::sleep (1);
        EXPECT_TRUE (stoppedRounds.ended) << which;
        EXPECT_EQ (stoppedRounds.gained.load(), 0) << which;

        // the other one gets the lock once the message thread dispatches again
        EXPECT_TRUE (pumpUntil ([&] { return workers.bothEnded(); })) << which;
        EXPECT_EQ ((which == 0 ? workers.byJob : workers.byThread).gained.load(), 1) << which;
    }
    pumpUntil ([] { return false; }, 50);
}
