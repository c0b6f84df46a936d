#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <mutex>

// The framework's thread pool, made when the first job arrives.
//
// An idle worker of the framework's pool wakes twice a second to look for
// work. This pool has no threads until it is given a job, so a program that
// runs no job never wakes for it. From the first job on it is the framework's
// pool (jobs see themselves through ThreadPoolJob::getCurrentThreadPoolJob).
// Safe to call from any thread.
class WorkerPool
{
public:
    explicit WorkerPool (int numberOfThreads) : threads (numberOfThreads) {}
    ~WorkerPool();

    void addJob (juce::ThreadPoolJob* job, bool deleteJobWhenFinished);
    void addJob (std::function<juce::ThreadPoolJob::JobStatus()> job);
    void addJob (std::function<void()> job);

    bool contains (const juce::ThreadPoolJob* job) const;
    bool isJobRunning (const juce::ThreadPoolJob* job) const;
    bool waitForJobToFinish (const juce::ThreadPoolJob* job, int timeOutMilliseconds) const;
    bool removeJob (juce::ThreadPoolJob* job, bool interruptIfRunning, int timeOutMilliseconds);
    bool removeAllJobs (bool interruptRunningJobs, int timeOutMilliseconds);
    int getNumJobs() const;
    juce::ThreadPoolJob* getJob (int index) const;

    // Whether the threads exist yet (for tests).
    bool hasThreads() const { return existing() != nullptr; }

private:
    juce::ThreadPool& threadsForJobs();
    juce::ThreadPool* existing() const;

    const int threads;
    mutable std::mutex creation;
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (WorkerPool)
};
