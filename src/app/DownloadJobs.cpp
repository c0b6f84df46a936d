/*
 * Runs the firmware and version downloads and turns their ends into status codes for the timer. A
 * job method clears its result flag and starts the downloader; the downloader's finished callback
 * stores the result and calls ended(), which publishes the status code if the thread code still
 * names that job. The timer's handlers, firmwareDownloaded and versionDownloaded, then read the
 * flag and act through the callbacks given to them. The flags and both codes are atomic because a
 * download may end on another thread.
 */
#include "app/DownloadJobs.h"

#include "platform/ProgramFolders.h"

#include <cstdio>

DownloadJobs::DownloadJobs (Hooks h, const juce::String& base, UpdateDownloader::Timeouts timeouts)
    : firmwareDownloader (DownloadAddresses::firmware (base), timeouts),
      versionDownloader (DownloadAddresses::version (base), timeouts),
      hooks (std::move (h))
{
    // The callbacks hold `this`, so the object must stay at its address while a download can still
    // report. The null text means that only the bar's value is given.
    auto showProgress = [this] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total) {
        if (hooks.setProgress)
            hooks.setProgress (UpdateDownloader::progressValue (downloaded, total), nullptr);
    };
    firmwareDownloader.onProgress = showProgress;
    versionDownloader.onProgress = showProgress;

    firmwareDownloader.onFinished = [this] (juce::URL::DownloadTask* task, bool success) {
        // Stored before ended() sets the status code, so that a handler acting on state 108 finds
        // this download's result.
        firmwareOk = success;
        if (hooks.setProgress)
        {
            const juce::String text (success ? downloadingText : downloadFailedBarText);
            // a whole file: downloaded / length, or full when the server gave no length
            double value = 0.0;
            if (success)
                value = task != nullptr && task->getTotalLength() > 0
                            ? (double) ((float) task->getLengthDownloaded() / (float) task->getTotalLength())
                            : 1.0;
            hooks.setProgress (value, &text);
        }
        ended (firmwareDownloadedState, firmwareJob);
    };

    versionDownloader.onFinished = [this] (juce::URL::DownloadTask*, bool success) {
        // a failed download is reported too: the check then compares nothing
        versionOk = success;
        ended (versionDownloadedState, versionJob);
    };
}

juce::File DownloadJobs::downloads() const
{
    return hooks.downloadsFolder ? hooks.downloadsFolder() : ProgramFolders::downloads();
}

juce::File DownloadJobs::firmwareTarget() const { return downloads().getChildFile (DownloadAddresses::firmwareFileName); }
juce::File DownloadJobs::versionTarget() const { return downloads().getChildFile (DownloadAddresses::versionFileName); }

// The two download jobs are not among these, so a download already running gives false here.
bool DownloadJobs::refusedWhile (int runningJob)
{
    return runningJob == 131 || runningJob == 132 || runningJob == 133;
}

void DownloadJobs::ended (int state, int job)
{
    // the thread code goes back to idle only when it still names this download;
    // the thread itself is not told anything: its download job returned long ago
    int own = job;
    // Test and reset are one atomic step, so a job set in between is not overwritten with -1. On a
    // mismatch the exchange writes the code it found into `own`: if job 134 ends while the code is
    // 132, the code stays 132 and the message names both. Without a thread code the result is
    // always accepted.
    if (hooks.threadOp == nullptr || hooks.threadOp->compare_exchange_strong (own, -1))
    {
        if (hooks.timerState != nullptr)
            *hooks.timerState = state;
    }
    else
    {
        std::printf ("Download of job %d ended while job %d runs: its result is dropped.\n", job, own);
        if (job == versionJob)
            versionTarget().deleteFile();   // read by nobody
    }

    if (hooks.ended)
        hooks.ended();
}

void DownloadJobs::cancelFirmwareDownload()
{
    firmwareDownloader.cancel();
}

void DownloadJobs::runDownloadFirmwareJob()
{
    // Cleared before the start, because the end may be reported before start() returns; clearing
    // it afterwards could wipe out a success.
    firmwareOk = false;
    firmwareDownloader.start (firmwareTarget());   // a download that cannot start has already reported
}

void DownloadJobs::runDownloadVersionJob()
{
    // A result left from an earlier download would otherwise let the check read an old file.
    versionOk = false;
    versionDownloader.start (versionTarget());
}

void DownloadJobs::firmwareDownloaded (const FirmwareDownloadedActions& actions) const
{
    // The window is closed on success and failure alike, before any message appears. Actions left
    // empty are skipped.
    if (actions.closeWindow)
        actions.closeWindow();

    if (! firmwareOk)
    {
        // nothing is loaded; the user may try again or choose a file
        if (actions.showMessage)
            actions.showMessage (firmwareFailedText);
        if (actions.setChoiceButtonsVisible)
            actions.setChoiceButtonsVisible (true);
        return;
    }

    if (actions.showMessage)
        actions.showMessage (firmwareDownloadedText);
    if (actions.setChoiceButtonsVisible)
        actions.setChoiceButtonsVisible (false);
    if (actions.loadPackage)
        actions.loadPackage();
}

bool DownloadJobs::versionDownloaded (std::optional<FirmwareVersion> pedalFirmware, const VersionCheckActions& actions)
{
    if (! versionOk)
    {
        if (actions.showInformation)
            actions.showInformation (VersionCheck::downloadFailedText);
        return false;
    }

    // A missing outcome returns false like a failed download, but without a message.
    // versionReference is handed in so that values from earlier checks are still there; an empty
    // pedalFirmware is passed on as it is.
    const auto outcome = VersionCheck::checkFile (versionTarget(), versionReference, pedalFirmware);
    if (! outcome.has_value())
        return false;

    if (actions.showInformation)
        actions.showInformation (outcome->message);
    if (outcome->openDownloadPage && actions.openDownloadPage)
        actions.openDownloadPage();
    return true;
}
