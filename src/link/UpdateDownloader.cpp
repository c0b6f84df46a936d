#include "link/UpdateDownloader.h"

#include <cmath>
#include <cstdio>

//==============================================================================
// One GET into one file on a thread of its own, watched by a second thread
// that ends it when the server keeps silent past a time-out. Ending it means
// cancelling the stream: a read that waits for the network returns within
// about a second then.
class UpdateDownloader::TimedTask : public juce::URL::DownloadTask, private juce::Thread
{
public:
    TimedTask (const juce::URL& source, const juce::File& file, Timeouts limits, juce::URL::DownloadTaskListener* l)
        : juce::Thread ("DownloadTask thread"), stream (source, false), timeouts (limits), listener (l), watchdog (*this)
    {
        targetLocation = file;
        lastActivity = now();
        startThread();
        watchdog.startThread();
    }

    ~TimedTask() override
    {
        signalThreadShouldExit();
        stream.cancel();
        // it ends within one 20 ms wait of being told; a limit would have it killed on a slow machine
        watchdog.stopThread (-1);
        waitForThreadToExit (-1);
    }

    // Ends the download as a failed one with this reason (the first reason given stays).
    void end (const juce::String& why)
    {
        {
            const juce::ScopedLock sl (reasonLock);
            if (reason.isEmpty())
                reason = why;
        }
        stream.cancel();
    }

    juce::String endReason() const
    {
        const juce::ScopedLock sl (reasonLock);
        return reason;
    }

private:
    static constexpr int chunkBytes = 4096;

    struct Watchdog : juce::Thread
    {
        explicit Watchdog (TimedTask& t) : juce::Thread ("DownloadTask watchdog"), task (t) {}

        // Keeps watching until the download has ended (a task ended by a time-out
        // or a cancel takes up to a second to stop), without ending it twice.
        void run() override
        {
            bool ended = false;
            while (! threadShouldExit() && ! task.done)
            {
                wait (20);
                const bool answering = task.answered;
                const int limit = answering ? task.timeouts.stallMs : task.timeouts.connectionMs;
                // while the task tells the program of its progress (which may wait for a busy
                // message thread) the server is not the one keeping it waiting
                const double quiet = task.now() - task.lastActivity.load();
                if (! task.reporting && quiet > (double) limit && ! ended)
                {
                    task.end (answering ? "no data for " + juce::String (limit) + " ms"
                                        : "no answer within " + juce::String (limit) + " ms");
                    ended = true;
                }
            }
        }

        TimedTask& task;
    };

    double now() const { return timeouts.clock ? timeouts.clock() : juce::Time::getMillisecondCounterHiRes(); }
    void markActivity() { lastActivity = now(); }

    void run() override
    {
        bool ok = stream.connect (nullptr) && ! threadShouldExit();
        if (ok)
        {
            httpCode = stream.getStatusCode();
            contentLength = stream.getTotalLength();
            markActivity();
            answered = true;
            // an error page is not worth reading
            ok = httpCode >= 200 && httpCode <= 299 && copyBody();
        }

        finished = true;
        error = ! ok || stream.isError() || threadShouldExit() || endReason().isNotEmpty()
                || (contentLength > 0 && downloaded < contentLength);
        done = true;
        watchdog.signalThreadShouldExit();
        watchdog.notify();

        if (listener != nullptr && ! threadShouldExit())
            listener->finished (this, ! error);
    }

    bool copyBody()
    {
        targetLocation.deleteFile();
        std::unique_ptr<juce::FileOutputStream> out (targetLocation.createOutputStream (0x8000));
        if (out == nullptr || out->failedToOpen())
            return false;

        juce::HeapBlock<char> buffer (chunkBytes);
        int lastPercent = -1;
        while (! (stream.isExhausted() || stream.isError() || threadShouldExit()))
        {
            reportProgress (lastPercent);

            const auto remaining = contentLength < 0 ? (juce::int64) chunkBytes : contentLength - downloaded;
            const int max = (int) juce::jmin ((juce::int64) chunkBytes, remaining);
            if (max <= 0)
                break;

            const int actual = stream.read (buffer.get(), max);
            if (actual < 0 || threadShouldExit() || stream.isError())
                break;
            if (actual > 0)
                markActivity();
            if (! out->write (buffer.get(), (size_t) actual))
                return false;
            downloaded += actual;
        }

        reportProgress (lastPercent);
        out->flush();
        return ! out->getStatus().failed();
    }

    // at most one report a percent (and one a chunk when there is no length)
    void reportProgress (int& lastPercent)
    {
        if (listener == nullptr)
            return;
        const int percent = contentLength > 0 ? (int) (downloaded * 100 / contentLength) : (int) (downloaded / chunkBytes);
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        reporting = true;
        listener->progress (this, downloaded, contentLength);
        markActivity();
        reporting = false;
    }

    juce::WebInputStream stream;
    const Timeouts timeouts;
    juce::URL::DownloadTaskListener* const listener;
    std::atomic<double> lastActivity { 0.0 };
    std::atomic<bool> answered { false }, done { false }, reporting { false };
    juce::CriticalSection reasonLock;
    juce::String reason;
    Watchdog watchdog;
};

//==============================================================================
UpdateDownloader::UpdateDownloader (juce::URL source, Timeouts limits) : url (std::move (source)), timeouts (limits) {}

UpdateDownloader::~UpdateDownloader()
{
    stopRunningTask();
}

void UpdateDownloader::stopRunningTask()
{
    // deleting the task stops its thread; a stopped task reports nothing
    const juce::ScopedLock sl (taskLock);
    task.reset();
    if (! reported.exchange (true))
        partial.deleteFile();
}

void UpdateDownloader::cancel()
{
    const juce::ScopedLock sl (taskLock);
    if (auto* running = dynamic_cast<TimedTask*> (task.get()))
        running->end ("cancelled");
}

bool UpdateDownloader::start (const juce::File& targetFile)
{
    stopRunningTask();

    const juce::ScopedLock sl (taskLock);
    target = targetFile;
    partial = partialFileFor (target);
    reported = false;
    {
        const juce::ScopedLock fl (failureLock);
        failure.clear();
    }

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        fail (nullptr, "cannot make the folder " + folder.getFullPathName());
        return false;
    }

    // the task may report before it is stored here: finished() works from its arguments
    task = std::make_unique<TimedTask> (url, partial, timeouts, this);
    return true;
}

void UpdateDownloader::fail (juce::URL::DownloadTask* failedTask, const juce::String& why)
{
    partial.deleteFile();
    {
        const juce::ScopedLock sl (failureLock);
        failure = why;
    }
    std::printf ("Download failed: %s\n", why.toRawUTF8());
    reported = true;
    if (onFinished)
        onFinished (failedTask, false);
}

void UpdateDownloader::finished (juce::URL::DownloadTask* finishedTask, bool success)
{
    if (finishedTask == nullptr)
        return fail (nullptr, "no task");

    if (auto* timed = dynamic_cast<TimedTask*> (finishedTask))
        if (const auto why = timed->endReason(); why.isNotEmpty())
            return fail (finishedTask, why);

    const int status = finishedTask->statusCode();
    const auto total = finishedTask->getTotalLength();
    const auto downloaded = finishedTask->getLengthDownloaded();

    if (status < 0)
        return fail (finishedTask, "no connection to " + url.toString (false));
    if (status < 200 || status > 299)
        return fail (finishedTask, "HTTP status " + juce::String (status));
    if (! success || finishedTask->hadError())
        return fail (finishedTask, "transfer error after " + juce::String (downloaded) + " of " + juce::String (total) + " bytes");
    if (total >= 0 && downloaded != total)
        return fail (finishedTask, "cut short at " + juce::String (downloaded) + " of " + juce::String (total) + " bytes");
    if (! partial.existsAsFile() || (total >= 0 && partial.getSize() != total))
        return fail (finishedTask, "incomplete file");
    if (! partial.moveFileTo (target))
        return fail (finishedTask, "cannot write " + target.getFullPathName());

    reported = true;
    if (onFinished)
        onFinished (finishedTask, true);
}

void UpdateDownloader::progress (juce::URL::DownloadTask* runningTask, juce::int64 downloaded, juce::int64 total)
{
    if (onProgress)
        onProgress (runningTask, downloaded, total);
}

double UpdateDownloader::progressValue (juce::int64 downloaded, juce::int64 total)
{
    if (total <= 0)
        return -1.0;
    const auto ratio = (float) downloaded / (float) total;
    return std::round (ratio * 100.0) / 100.0;   // std::round: half away from zero
}

juce::String UpdateDownloader::lastFailure() const
{
    const juce::ScopedLock sl (failureLock);
    return failure;
}
