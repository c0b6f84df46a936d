#include "app/DownloadJobs.h"

#include "app/ProgramFolders.h"

DownloadJobs::DownloadJobs (Hooks h, const juce::String& base)
    : firmwareDownloader (DownloadAddresses::firmware (base)),
      versionDownloader (DownloadAddresses::version (base)),
      hooks (std::move (h))
{
    auto showProgress = [this] (juce::URL::DownloadTask*, juce::int64 downloaded, juce::int64 total) {
        if (hooks.setProgress)
            hooks.setProgress (UpdateDownloader::progressValue (downloaded, total), nullptr);
    };
    firmwareDownloader.onProgress = showProgress;
    versionDownloader.onProgress = showProgress;

    firmwareDownloader.onFinished = [this] (juce::URL::DownloadTask* task, bool success) {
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
        ended (firmwareDownloadedState);
    };

    versionDownloader.onFinished = [this] (juce::URL::DownloadTask*, bool success) {
        // a failed download is reported too: the check then compares nothing
        versionOk = success;
        ended (versionDownloadedState);
    };
}

juce::File DownloadJobs::downloads() const
{
    return hooks.downloadsFolder ? hooks.downloadsFolder() : ProgramFolders::downloads();
}

juce::File DownloadJobs::firmwareTarget() const { return downloads().getChildFile (DownloadAddresses::firmwareFileName); }
juce::File DownloadJobs::versionTarget() const { return downloads().getChildFile (DownloadAddresses::versionFileName); }

void DownloadJobs::ended (int state)
{
    if (hooks.timerState != nullptr)
        *hooks.timerState = state;
    if (hooks.threadOp != nullptr)
        *hooks.threadOp = -1;
    if (hooks.signalThreadExit)
        hooks.signalThreadExit();
}

void DownloadJobs::runDownloadFirmwareJob()
{
    firmwareOk = false;
    firmwareDownloader.start (firmwareTarget());   // a download that cannot start has already reported
}

void DownloadJobs::runDownloadVersionJob()
{
    versionOk = false;
    versionDownloader.start (versionTarget());
}

void DownloadJobs::firmwareDownloaded (const FirmwareDownloadedActions& actions) const
{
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

    const auto outcome = VersionCheck::checkFile (versionTarget(), versionReference, pedalFirmware);
    if (! outcome.has_value())
        return false;

    if (actions.showInformation)
        actions.showInformation (outcome->message);
    if (outcome->openDownloadPage && actions.openDownloadPage)
        actions.openDownloadPage();
    return true;
}
