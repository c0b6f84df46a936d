#include "link/UpdateDownloader.h"

#include <cmath>
#include <cstdio>

UpdateDownloader::UpdateDownloader (juce::URL source) : url (std::move (source)) {}

UpdateDownloader::~UpdateDownloader()
{
    stopRunningTask();
}

void UpdateDownloader::stopRunningTask()
{
    // deleting the task stops its thread; a stopped task reports nothing
    task.reset();
    if (! reported.exchange (true))
        partial.deleteFile();
}

bool UpdateDownloader::start (const juce::File& targetFile)
{
    stopRunningTask();

    target = targetFile;
    partial = partialFileFor (target);
    reported = false;
    {
        const juce::ScopedLock sl (failureLock);
        failure.clear();
    }

    const auto folder = target.getParentDirectory();
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        fail (nullptr, "cannot make the folder " + folder.getFullPathName());
        return false;
    }

    // the task may report before it is stored here: finished() works from its arguments
    auto source = url;   // the framework's call is not const
    auto started = source.downloadToFile (partial, juce::URL::DownloadTaskOptions().withListener (this));
    if (started == nullptr)
    {
        fail (nullptr, "no connection to " + url.toString (false));
        return false;
    }
    task = std::move (started);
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

    const int status = finishedTask->statusCode();
    const auto total = finishedTask->getTotalLength();
    const auto downloaded = finishedTask->getLengthDownloaded();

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
