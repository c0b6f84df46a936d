#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

class WorkflowHost;
struct PedalInfo_t;

/**
    The firmware update as the main window runs it: the package loader behind
    the update panel, the program-thread jobs (reboot into the bootloader,
    flash, cancel, the failure exit), the status-timer states that follow
    them, the update panel's buttons and its place in the window while the
    pedal runs its bootloader.

    Registers its jobs and states with the host's program thread and status
    timer when it is made.
*/
class FirmwareWorkflow
{
public:
    explicit FirmwareWorkflow (WorkflowHost& host);

    // ---- the package ----------------------------------------------------------
    /** Opens the downloaded (source 112) or a chosen (111) package, checks it and shows it. */
    void loadPackage();

    // ---- program-thread jobs ----------------------------------------------------
    void enterBootloaderJob();   // 131
    void firmwareUpdateJob();    // 132
    void cancelUpdateJob();      // 133
    /** Every failure of the flash job ends here: abort request (when asked for), "Update error.", state 152. */
    void updateFailed (bool sendAbort = true);

    // ---- the update panel's buttons ----------------------------------------------
    void haveFileClicked();
    void updateNowClicked();
    // "I do not have the files.": downloads the newest package into the Downloads folder.
    void downloadClicked();
    // The download ended (state 108): the package is loaded, or the user is told why not.
    void firmwareDownloaded();
    void cancelClicked();

    /** Whether the "Firmware Download" or the "Firmware Update" window is shown (until the status timer ends it). */
    bool firmwareWindowShown() const;
    /** The Connect button while a firmware window is shown: refused with a box (true); otherwise false. */
    bool refuseConnect();

    /** The connect sequence found the bootloader: the panel with the installed version, in its place. */
    void showInBootloader (const PedalInfo_t& installed);

    /** The downloaded package "qz-newest-firmware.fdt" in the downloads folder. */
    juce::File downloadedPackage() const;

    static constexpr const char* openFailedText =
        "A problem is encountered while trying to open the firmware file. The file maybe corrupted or is being used "
        "by another program.";
    static constexpr const char* connectRefusedText =
        "Updating still on process. Please connect again once it has ended.";
    static constexpr const char* supportAddress = "support@quenbridge.com";
    static juce::String wrongFileText();

    /** Which package the loader opens: 112 the downloaded one, 111 a chosen file; -1 after a load. */
    std::atomic<int> packageSource { 0 };

private:
    WorkflowHost& main;

    void registerJobs();
    void registerStates();
    void closeFirmwareWindow();
    void deleteDownloadedPackage();
    void endJob();
    void packageOpenFailed (int error);
};
