#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>

// Downloads one file over HTTP(S) and forwards its progress and its end to
// function objects. The callbacks come on the download's own thread (or,
// when no download could start, on the thread that called start).
//
// A download counts as done only when the server answered 2xx, the transfer
// had no error and every announced byte arrived. The data goes into a
// ".part" file beside the target and takes the target's place only then; a
// failed, refused, timed-out, cancelled or stopped download leaves no file
// behind, and the target keeps what it held before.
//
// Two time-outs end a download that would otherwise wait for ever: no answer
// from the server within the connection time-out, or no byte for the stall
// time-out once the answer has begun. Both end it as a failed one.
struct DownloadTimeouts
{
    int connectionMs = 10000;   // from the request to the first byte of the answer
    int stallMs = 15000;        // between two bytes of the answer
    // the clock both are measured on, in ms; the steady millisecond counter when empty
    std::function<double()> clock;
};

class UpdateDownloader : public juce::URL::DownloadTaskListener
{
public:
    using FinishedCallback = std::function<void (juce::URL::DownloadTask* task, bool success)>;
    using ProgressCallback = std::function<void (juce::URL::DownloadTask* task, juce::int64 downloaded, juce::int64 total)>;

    using Timeouts = DownloadTimeouts;

    explicit UpdateDownloader (juce::URL source, Timeouts timeouts = {});
    ~UpdateDownloader() override;

    void finished (juce::URL::DownloadTask* task, bool success) override;
    void progress (juce::URL::DownloadTask* task, juce::int64 downloaded, juce::int64 total) override;

    // Stops and deletes the task held (without a callback), makes the target's
    // folder when missing, then starts a GET of url into the target and
    // returns at once. False when no download could start (no folder): then
    // onFinished (nullptr, false) has already been called.
    bool start (const juce::File& target);

    // Ends the running download as a failed one (its onFinished (task, false)
    // follows on the download's thread within about a second); nothing when
    // none runs.
    void cancel();

    // The progress bar's value for a report: downloaded / total to two
    // decimals, rounded half away from zero; -1 (the busy bar) when the
    // server gave no length.
    static double progressValue (juce::int64 downloaded, juce::int64 total);

    // Why the last download failed, empty after a success (for standard output).
    juce::String lastFailure() const;

    FinishedCallback onFinished;
    ProgressCallback onProgress;
    const juce::URL url;
    std::unique_ptr<juce::URL::DownloadTask> task;

    static juce::File partialFileFor (const juce::File& target) { return target.getSiblingFile (target.getFileName() + ".part"); }

    class TimedTask;

private:
    void fail (juce::URL::DownloadTask* failedTask, const juce::String& why);
    void stopRunningTask();

    const Timeouts timeouts;
    juce::File target, partial;
    std::atomic<bool> reported { true };
    mutable juce::CriticalSection failureLock, taskLock;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateDownloader)
};
