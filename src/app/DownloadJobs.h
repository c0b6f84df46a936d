#pragma once

#include "app/VersionCheck.h"
#include "link/DownloadAddresses.h"
#include "link/UpdateDownloader.h"

#include <atomic>
#include <functional>
#include <optional>

// The two downloads of the program thread and what the status timer does when
// they end: job 134 fetches the newest firmware package, job 135 the
// version-reference file; state 108 ends the firmware download, state 113
// runs the version check. The main component supplies its thread code, its
// status code and the progress bar; the windows are acted on through the
// actions handed to the two state handlers.
//
// A download's end acts on its own job only. The job returns as soon as the
// download has started, so the program thread may run another job (a
// firmware update) by the time the download ends: the end then changes
// neither the thread code, nor the status code, nor the thread, and its
// result is dropped (a version file read against a pedal being flashed would
// compare with a version that is about to change).
class DownloadJobs
{
public:
    static constexpr const char* downloadingText = "Downloading firmware file...";
    static constexpr const char* firmwareDownloadedText = "Firmware file downloaded to the Downloads folder.";
    static constexpr const char* firmwareFailedText =
        "Firmware download failed. Please check your network and try again.";
    static constexpr const char* downloadFailedBarText = "Download failed.";
    static constexpr const char* firmwareJobRunningText =
        "A firmware update is in progress. Please try again once it has ended.";
    static constexpr int firmwareJob = 134, versionJob = 135;
    static constexpr int firmwareDownloadedState = 108, versionDownloadedState = 113;

    struct Hooks
    {
        std::atomic<int>* threadOp = nullptr;
        std::atomic<int>* timerState = nullptr;
        // after a download's end was handled (its own or dropped); any thread
        std::function<void()> ended;
        // any thread: the progress bar's value, and its text when one is given
        std::function<void (double value, const juce::String* text)> setProgress;
        // the folder the files go to; the user's Downloads folder when empty
        std::function<juce::File()> downloadsFolder;
    };

    explicit DownloadJobs (Hooks hooks, const juce::String& base = DownloadAddresses::host,
                           UpdateDownloader::Timeouts timeouts = {});

    // Whether a download asked for now is refused: the firmware jobs (reboot,
    // update, cancel) own the program thread and the pedal until they end.
    static bool refusedWhile (int runningJob);

    // Job 134 and job 135: start the download and return; the finished
    // callback sets the status code, sets the thread code back to -1 and lets
    // the thread end.
    void runDownloadFirmwareJob();
    void runDownloadVersionJob();

    // The "Cancel" button of the "Firmware Download" window: the download ends
    // as a failed one (state 108, the previous file kept).
    void cancelFirmwareDownload();

    juce::File firmwareTarget() const;
    juce::File versionTarget() const;
    bool firmwareDownloadSucceeded() const { return firmwareOk; }
    bool versionDownloadSucceeded() const { return versionOk; }

    // State 108.
    struct FirmwareDownloadedActions
    {
        std::function<void()> closeWindow;                             // the "Firmware Download" window
        std::function<void (const juce::String& text)> showMessage;    // a "DA Ridora" box
        std::function<void (bool visible)> setChoiceButtonsVisible;    // the update panel's two choices
        std::function<void()> loadPackage;                             // the package loader, when set
    };
    void firmwareDownloaded (const FirmwareDownloadedActions& actions) const;

    // State 113. Returns whether a reference file was read (the batch-export
    // check follows in the same tick then).
    struct VersionCheckActions
    {
        std::function<void (const juce::String& text)> showInformation;   // an "Information" box
        std::function<void()> openDownloadPage;
    };
    // The values read stay for the next check: a file that gives fewer than six
    // leaves the others as they were.
    bool versionDownloaded (std::optional<FirmwareVersion> pedalFirmware, const VersionCheckActions& actions);

    VersionReference::Values versionReference {};

    UpdateDownloader firmwareDownloader;
    UpdateDownloader versionDownloader;

private:
    juce::File downloads() const;
    void ended (int state, int job);

    Hooks hooks;
    std::atomic<bool> firmwareOk { false }, versionOk { false };
};
