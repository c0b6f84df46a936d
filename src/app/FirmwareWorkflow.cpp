/*
 * Runs a firmware update as a chain of button handlers, jobs and status-timer states. A handler
 * starts a job by its number, the job does the USB work and sets a timer state before it calls
 * endJob, and the state registered under that number does the follow-up on windows and panel.
 * packageSource tells loadPackage which package to open; the loaded one stays with the panel until
 * firmwareUpdateJob hands it to the engine. A firmware window opened by a click stays up until a
 * state or the end of the download closes it.
 */
#include "app/FirmwareWorkflow.h"

#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"

#include "app/DialogKinds.h"
#include "app/ProgramJobs.h"
#include "app/StatusTimer.h"
#include "app/WorkflowHost.h"
#include "link/FirmwareUpdateEngine.h"
#include "link/PedalInfo_t.h"
#include "link/QZ_updatePanel.h"
#include "link/QZ_usbController.h"

#include <cerrno>

namespace
{
const juce::Colour barColour (QZ_usbController::barColour);

/** The engine's reports: the link's progress bar, the information box, the thread's exit request. */
class EngineReporter : public FirmwareUpdateEngine::Reporter
{
public:
    explicit EngineReporter (WorkflowHost& host) : main (host) {}

    void progress (double value, const juce::String& text) override { main.link().setProgress (value, text, barColour); }
    void information (const juce::String& text) override { main.showInfo (text.toRawUTF8()); }
    bool shouldStop() override { return main.programThreadShouldExit(); }
    // The engine reads through the panel's own file object, so the file is closed on the engine's
    // report.
    void packageRead() override { main.firmwarePanel().closeFirmwareFile(); }

private:
    WorkflowHost& main;
};
} // namespace

// The registered lambdas hold this, so the object must live as long as the host can still run one
// of its jobs or states.
FirmwareWorkflow::FirmwareWorkflow (WorkflowHost& host) : main (host)
{
    registerJobs();
    registerStates();
}

juce::File FirmwareWorkflow::downloadedPackage() const
{
    // where the firmware download puts it
    return main.downloadJobs().firmwareTarget();
}

juce::String FirmwareWorkflow::wrongFileText()
{
    return juce::String ("Error:  Wrong file has been loaded. The filename should look like this: QZ_firmware_vx.x.x.fdt. "
                         "If you are sure that you got the correct file but keep getting this error message, contact us at ")
           + supportAddress + ".";
}

void FirmwareWorkflow::registerJobs()
{
    main.threadJobs().add (131, [this] { enterBootloaderJob(); });
    main.threadJobs().add (132, [this] { firmwareUpdateJob(); });
    main.threadJobs().add (133, [this] { cancelUpdateJob(); });
}

// Each state sets the next number before its other work: 100 leads to 103, 104 to 105 and 154 to
// 153, while 103, 105, 153 and 152 set -1. Set last, the number would overwrite any state that a
// call such as connect sets in between.
void FirmwareWorkflow::registerStates()
{
    auto& timer = main.timerStates();
    using After = StatusTimer::After;

    // After a reboot request: this state only shows the bubble and leaves the connect to 103.
    timer.addState (100, [this] {
        main.setTimerState (103);
        main.showRebootBubble (3000);
    });
    timer.addState (103, [this] {
        main.setTimerState (-1);
        main.firmwarePanel().showChoiceButtons (true);
        main.connect();
    });
    timer.addState (104, [this] {
        main.setTimerState (105);
        main.logTimestamped ("[%02d:%02d:%02d]:  Firmware update completed.\n");
        main.showRebootBubble (2500);
    });
    timer.addState (105, [this] {
        main.setTimerState (-1);
        // The modal window ends first, so the message box does not have to compete with it for
        // input.
        closeFirmwareWindow();
        main.showAppMessage ("Firmware update completed.");
        main.firmwarePanel().hidePackageControls();
        main.firmwarePanel().setVisible (false);
        main.connect();
    });
    timer.addState (154, [this] {
        main.setTimerState (153);
        main.showRebootBubble (2500);
    });
    // A cancel has no firmware window to close, because cancelClicked opens none.
    timer.addState (153, StatusTimer::Action ([this] {
        main.setTimerState (-1);
        main.firmwarePanel().hidePackageControls();
        main.firmwarePanel().setVisible (false);
        main.connect();
        return After::runIdleChecks;
    }));
    // Unlike 105 and 153 this state does not connect again, since the box ends the program.
    timer.addState (152, StatusTimer::Action ([this] {
        main.setTimerState (-1);
        closeFirmwareWindow();
        main.firmwarePanel().setVisible (false);
        // the program ends from the box's button, once the user has read why
        main.showAppMessageThenQuit ("Update failed. Please retry the update process.");
        return After::runIdleChecks;
    }));
}

//==============================================================================
void FirmwareWorkflow::loadPackage()
{
    const int source = packageSource.load();
    auto& panel = main.firmwarePanel();

    juce::File file;
    if (source == 112)
    {
        file = downloadedPackage();
    }
    else if (source == 111)
    {
        file = main.chooseFile (*panel.firmwareChooser);
        // An empty File means the chooser was dismissed: no message, just the two choices again.
        if (file == juce::File())
        {
            panel.showChoiceButtons (true);
            packageSource = -1;
            return;
        }
    }
    else
    {
        return;
    }

    // Cleared so that an error left by an earlier call is not logged as the reason this file would
    // not open.
    errno = 0;
    auto opened = std::make_unique<FilePackageBytes> (file.getFullPathName().toStdString());
    if (! opened->isOpen())
    {
        packageOpenFailed (errno);
        packageSource = -1;
        return;
    }

    // Shown before the checks. A refused package hides the editor again only when the panel holds
    // no file, so the notes of a package loaded earlier stay in view.
    panel.releaseNotesEditor->setVisible (true);
    if (! FirmwarePackage::hasMagic (*opened))
    {
        main.showAppMessage (wrongFileText().toRawUTF8());
        opened.reset();
        // nothing loaded: back to the two ways to a package
        if (panel.firmwareFile == nullptr)
            panel.releaseNotesEditor->setVisible (false);
        panel.showChoiceButtons (true);
        packageSource = -1;
        return;
    }

    // The open file passes to the panel here; opened must not be used after this line.
    if (panel.readFirmwareHeader (std::move (opened)) != FirmwarePackage::Status::ok)
    {
        // shorter than its header says, or a header value out of range: nothing of it is used
        if (panel.firmwareFile == nullptr)
            panel.releaseNotesEditor->setVisible (false);
        // The file itself did open, so there is no system error to log and the code is 0.
        packageOpenFailed (0);
        packageSource = -1;
        return;
    }

    panel.showFirmwareInfo();
    main.logTimestamped ("[%02d:%02d:%02d]:  > Firmware package file ready.\n");
    main.link().setProgress (0.0, "- Ready -", barColour);

    panel.updateButton->setVisible (true);
    const auto text = "Update to " + panel.packageVersionLabel->getText();
    if (panel.updateButton->getButtonText() != text)
    {
        panel.updateButton->setButtonText (text);
        panel.updateButton->repaint();
    }
    panel.cancelButton->setVisible (true);
    panel.cancelButton->setEnabled (true);
    packageSource = -1;
}

// Shared by a file that does not open and a header that is refused. The caller resets
// packageSource itself.
void FirmwareWorkflow::packageOpenFailed (int error)
{
    main.showAppMessage (openFailedText);
    main.link().setProgress (100.0, "File error.", barColour);
    main.logTimestamped ("[%02d:%02d:%02d]:  > Failed to open firmware package file - error code: %d.\n", error);
    // back to the two ways to a package, for a chosen file as for the download: the panel has no other way on
    main.firmwarePanel().showChoiceButtons (true);
}

//==============================================================================
void FirmwareWorkflow::endJob()
{
    main.endProgramJob();
}

void FirmwareWorkflow::enterBootloaderJob()
{
    auto& usb = main.link();
    // Without a device the request is not even tried. A result of 12 or more counts as sent and
    // leads to state 100; 11 falls through to the error text and state 101.
    if (usb.device.load() != nullptr && usb.sendRebootRequest() >= 12)
    {
        main.setTimerState (100);
        endJob();
        return;
    }

    // the bar first: once the thread is told to exit it no longer gets the message thread's lock
    usb.setProgress (1.0, "USB comm error.", barColour);
    main.setTimerState (101);
    endJob();
}

void FirmwareWorkflow::firmwareUpdateJob()
{
    // The live read stops before the engine starts to use the link.
    main.stopLiveRead();

    auto& panel = main.firmwarePanel();
    if (panel.firmwareFile == nullptr || ! panel.firmwareFile->isOpen())
    {
        updateFailed();
        return;
    }

    EngineReporter reporter (main);
    FirmwareUpdateEngine engine (main.link(), *panel.firmwareFile, panel.package, reporter);
    const auto result = engine.run();
    // Only Result::failed asks for the abort. Any other result short of success skips it but ends
    // with the same error text and state 152.
    if (result != FirmwareUpdateEngine::Result::success)
    {
        // a package that cannot be read whole never reached the pedal: nothing to abort
        updateFailed (result == FirmwareUpdateEngine::Result::failed);
        return;
    }

    main.link().setProgress (1.0, "Firmware update complete", barColour);
    main.setTimerState (104);
    // Looks only at the download's own path, so a package the user chose elsewhere stays on disk.
    // After a failed flash this line is not reached and the download is kept for the retry.
    deleteDownloadedPackage();
    endJob();
}

// Goes on to state 154 with or without a device, so a cancel after the pedal was unplugged ends
// the same way. Of the three jobs only this one starts the timer itself.
void FirmwareWorkflow::cancelUpdateJob()
{
    auto& usb = main.link();
    if (usb.device.load() != nullptr)
        usb.bootLeave();
    usb.setProgress (1.0, "Firmware update canceled.", barColour);
    main.setTimerState (154);
    endJob();
    main.timerStates().start (500);
}

void FirmwareWorkflow::updateFailed (bool sendAbort)
{
    auto& usb = main.link();
    // The device is looked up again because it may have gone during the flash; the abort is then
    // left out and the rest still runs.
    if (sendAbort && usb.device.load() != nullptr)
        usb.bootAbort();
    usb.setProgress (-1.0, "Update error.", barColour);
    // the plain members first: the timer reads them after it sees the state
    main.setIdentifyApplicationFirst (true);
    main.setInBootloader (false);
    main.setTimerState (152);
    endJob();
}

//==============================================================================
void FirmwareWorkflow::haveFileClicked()
{
    auto& panel = main.firmwarePanel();
    // Set before the callback, because loadPackage decides by this value and would otherwise act
    // on the previous one.
    packageSource = 111;
    panel.showChoiceButtons (false);
    // Calling an empty std::function throws, hence the test.
    if (panel.onLoadFirmwarePackage)
        panel.onLoadFirmwarePackage();
}

// Both refusals, a running job and no internet, come before the window opens and bring the choice
// buttons back. No modal window is therefore left standing without a download that could end it.
void FirmwareWorkflow::downloadClicked()
{
    auto& panel = main.firmwarePanel();
    packageSource = 112;
    panel.showChoiceButtons (false);
    if (DownloadJobs::refusedWhile (main.programJob()))
    {
        panel.showChoiceButtons (true);
        main.showInfo (DownloadJobs::firmwareJobRunningText);
        return;
    }
    if (! main.internetAvailable())
    {
        panel.showChoiceButtons (true);
        main.showInfo (DialogKinds::noInternetText);
        return;
    }

    auto& usb = main.link();
    // Passing the link's own progress back leaves the bar where it is and changes only its text
    // and colour.
    usb.setProgress (usb.progress, DownloadJobs::downloadingText, barColour);
    // Opened before the job starts, so that even a very short download finds its window to close.
    DownloadWindow::open (main.firmwareWindowHolder(), usb, DownloadWindow::title,
                          [this] { main.downloadJobs().cancelFirmwareDownload(); });
    main.startProgramJob (DownloadJobs::firmwareJob);
}

// Hands the four possible steps to DownloadJobs, which decides which of them to run. packageSource
// still holds the 112 set by downloadClicked, and that makes loadPackage open the downloaded file.
// The window is closed without returnProgressStrip, so the strip simply returns to its recorded
// place.
void FirmwareWorkflow::firmwareDownloaded()
{
    DownloadJobs::FirmwareDownloadedActions actions;
    actions.closeWindow = [this] { DownloadWindow::close (main.firmwareWindowHolder().get()); };
    actions.showMessage = [this] (const juce::String& text) { main.showAppMessage (text.toRawUTF8()); };
    actions.setChoiceButtonsVisible = [this] (bool visible) { main.firmwarePanel().showChoiceButtons (visible); };
    actions.loadPackage = [this] { loadPackage(); };
    main.downloadJobs().firmwareDownloaded (actions);
}

void FirmwareWorkflow::updateNowClicked()
{
    main.firmwarePanel().cancelButton->setEnabled (false);
    // No cancel action is passed, so this window has no Cancel button; the panel's own was
    // disabled just above.
    DownloadWindow::open (main.firmwareWindowHolder(), main.link(), DownloadWindow::updateTitle);
    main.startProgramJob (132);
}

void FirmwareWorkflow::cancelClicked()
{
    deleteDownloadedPackage();
    main.firmwarePanel().setVisible (false);
    // The flags are set before the job starts, so the job and the states after it find them in
    // place.
    main.setConnected (true);
    main.setIdentifyApplicationFirst (true);
    main.startProgramJob (133);
}

bool FirmwareWorkflow::firmwareWindowShown() const
{
    const auto& window = main.firmwareWindowHolder();
    // DownloadWindow::close hides the window but leaves it in the holder, so a non-null holder
    // alone does not mean that one is shown.
    return window != nullptr && window->isCurrentlyModal();
}

bool FirmwareWorkflow::refuseConnect()
{
    if (! firmwareWindowShown())
        return false;
    main.showAppMessage (connectRefusedText);
    return true;
}

void FirmwareWorkflow::showInBootloader (const PedalInfo_t& installed)
{
    auto& panel = main.firmwarePanel();
    // Parts 1, 2 and 3 give the text 1.2.3.
    panel.setInstalledFirmware (juce::String::formatted ("%d.%d.%d", installed.major, installed.minor, installed.patch));
    panel.setEnabled (true);
    main.placeFirmwarePanel();
}

// An empty holder is fine, since close ignores null. The strip has to leave the window before the
// host places it.
void FirmwareWorkflow::closeFirmwareWindow()
{
    DownloadWindow::close (main.firmwareWindowHolder().get());
    // the link's progress strip goes back to the window, hidden as before
    main.returnProgressStrip();
}

void FirmwareWorkflow::deleteDownloadedPackage()
{
    const auto file = downloadedPackage();
    if (file.existsAsFile())
        file.deleteFile();
}
