/*
 * Passes job calls on to a thread pool that the first addJob creates. Queries and removals go
 * through existing(), which never creates it, and they answer as for an empty pool while there is
 * none. The mutex guards only the pointer, so a long wait in one call does not block the others
 * here.
 */
#include "app/WorkerPool.h"

WorkerPool::~WorkerPool()
{
    pool.reset();   // waits for the jobs as the framework's pool does
}

juce::ThreadPool& WorkerPool::threadsForJobs()
{
    // Without the lock, two threads adding the first job together could each make a pool.
    const std::lock_guard<std::mutex> lock (creation);
    if (pool == nullptr)
        pool = std::make_unique<juce::ThreadPool> (threads);
    // The reference stays valid after the lock is released, because the pool, once made, is
    // dropped only by the destructor.
    return *pool;
}

juce::ThreadPool* WorkerPool::existing() const
{
    const std::lock_guard<std::mutex> lock (creation);
    return pool.get();
}

void WorkerPool::addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished)
{
    threadsForJobs().addJob (job, deleteJobWhenFinished);
}

void WorkerPool::addJob (std::function<juce::ThreadPoolJob::JobStatus()> job)
{
    threadsForJobs().addJob (std::move (job));
}

void WorkerPool::addJob (std::function<void()> job)
{
    threadsForJobs().addJob (std::move (job));
}

bool WorkerPool::contains (const juce::ThreadPoolJob* job) const
{
    auto* p = existing();
    return p != nullptr && p->contains (job);
}

bool WorkerPool::isJobRunning (const juce::ThreadPoolJob* job) const
{
    auto* p = existing();
    return p != nullptr && p->isJobRunning (job);
}

bool WorkerPool::waitForJobToFinish (const juce::ThreadPoolJob* job, int timeOutMilliseconds) const
{
    auto* p = existing();
    // Without a pool no job can be pending, so this reports success at once and the timeout is not
    // used.
    return p == nullptr || p->waitForJobToFinish (job, timeOutMilliseconds);
}

bool WorkerPool::removeJob (juce::ThreadPoolJob* job, bool interruptIfRunning, int timeOutMilliseconds)
{
    auto* p = existing();
    return p == nullptr || p->removeJob (job, interruptIfRunning, timeOutMilliseconds);
}

bool WorkerPool::removeAllJobs (bool interruptRunningJobs, int timeOutMilliseconds)
{
    auto* p = existing();
    return p == nullptr || p->removeAllJobs (interruptRunningJobs, timeOutMilliseconds);
}

int WorkerPool::getNumJobs() const
{
    auto* p = existing();
    return p == nullptr ? 0 : p->getNumJobs();
}

juce::ThreadPoolJob* WorkerPool::getJob (int index) const
{
    auto* p = existing();
    return p == nullptr ? nullptr : p->getJob (index);
}
