#include "app/FirmwareWorkflow.h"

#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"

#include "app/DialogKinds.h"
#include "app/MainComponent.h"
#include "app/ProgramJobs.h"
#include "app/StatusTimer.h"
#include "link/FirmwareUpdateEngine.h"
#include "link/QZ_updatePanel.h"
#include "link/QZ_usbController.h"

#include <cerrno>

namespace
{
const juce::Colour barColour (MainComponent::barColour);

/** The engine's reports: the link's progress bar, the information box, the thread's exit request. */
class EngineReporter : public FirmwareUpdateEngine::Reporter
{
public:
    explicit EngineReporter (MainComponent& owner) : main (owner) {}

    void progress (double value, const juce::String& text) override { main.usb->setProgress (value, text, barColour); }
    void information (const juce::String& text) override { main.showInfo (text.toRawUTF8()); }
    bool shouldStop() override { return main.threadShouldExit(); }
    void packageRead() override { main.updatePanel->closeFirmwareFile(); }

private:
    MainComponent& main;
};
} // namespace

FirmwareWorkflow::FirmwareWorkflow (MainComponent& owner) : main (owner)
{
    registerJobs();
    registerStates();
}

juce::File FirmwareWorkflow::downloadedPackage() const
{
    // where the firmware download puts it
    return main.downloads->firmwareTarget();
}

juce::String FirmwareWorkflow::wrongFileText()
{
    return juce::String ("Error:  Wrong file has been loaded. The filename should look like this: QZ_firmware_vx.x.x.fdt. "
                         "If you are sure that you got the correct file but keep getting this error message, contact us at ")
           + supportAddress + ".";
}

void FirmwareWorkflow::registerJobs()
{
    main.programJobs->add (131, [this] { enterBootloaderJob(); });
    main.programJobs->add (132, [this] { firmwareUpdateJob(); });
    main.programJobs->add (133, [this] { cancelUpdateJob(); });
}

void FirmwareWorkflow::registerStates()
{
    auto& timer = *main.statusTimer;
    using After = StatusTimer::After;

    timer.addState (100, [this] {
        main.timerState = 103;
        main.bubble->showAt (juce::Rectangle<int> (main.getWidth() / 2, main.getHeight() / 2, 0, 0),
                             main.rebootBubbleText, 3000);
        main.startTimer (3000);
    });
    timer.addState (103, [this] {
        main.timerState = -1;
        main.updatePanel->showChoiceButtons (true);
        main.connect();
    });
    timer.addState (104, [this] {
        main.timerState = 105;
        main.logTimestamped ("[%02d:%02d:%02d]:  Firmware update completed.\n");
        main.showRebootBubble();
    });
    timer.addState (105, [this] {
        main.timerState = -1;
        closeFirmwareWindow();
        main.showAppMessage ("Firmware update completed.");
        main.updatePanel->hidePackageControls();
        main.updatePanel->setVisible (false);
        main.connect();
    });
    timer.addState (154, [this] {
        main.timerState = 153;
        main.showRebootBubble();
    });
    timer.addState (153, StatusTimer::Action ([this] {
        main.timerState = -1;
        main.updatePanel->hidePackageControls();
        main.updatePanel->setVisible (false);
        main.connect();
        return After::runIdleChecks;
    }));
    timer.addState (152, StatusTimer::Action ([this] {
        main.timerState = -1;
        closeFirmwareWindow();
        main.updatePanel->setVisible (false);
        // the program ends from the box's button, once the user has read why
        auto quit = main.seams.quitApplication;
        main.seams.messageBoxThen ("DA Ridora", "Update failed. Please retry the update process.", [quit] { quit(); });
        return After::runIdleChecks;
    }));
}

//==============================================================================
void FirmwareWorkflow::loadPackage()
{
    const int source = main.firmwareSource.load();
    auto& panel = *main.updatePanel;

    juce::File file;
    if (source == 112)
    {
        file = downloadedPackage();
    }
    else if (source == 111)
    {
        file = main.seams.chooseFile (*panel.firmwareChooser);
        if (file == juce::File())
        {
            panel.showChoiceButtons (true);
            main.firmwareSource = -1;
            return;
        }
    }
    else
    {
        return;
    }

    errno = 0;
    auto opened = std::make_unique<FilePackageBytes> (file.getFullPathName().toStdString());
    if (! opened->isOpen())
    {
        packageOpenFailed (errno);
        main.firmwareSource = -1;
        return;
    }

    panel.releaseNotesEditor->setVisible (true);
    if (! FirmwarePackage::hasMagic (*opened))
    {
        main.showAppMessage (wrongFileText().toRawUTF8());
        opened.reset();
        // nothing loaded: back to the two ways to a package
        if (panel.firmwareFile == nullptr)
            panel.releaseNotesEditor->setVisible (false);
        panel.showChoiceButtons (true);
        main.firmwareSource = -1;
        return;
    }

    if (panel.readFirmwareHeader (std::move (opened)) != FirmwarePackage::Status::ok)
    {
        // shorter than its header says, or a header value out of range: nothing of it is used
        if (panel.firmwareFile == nullptr)
            panel.releaseNotesEditor->setVisible (false);
        packageOpenFailed (0);
        main.firmwareSource = -1;
        return;
    }

    panel.showFirmwareInfo();
    main.logTimestamped ("[%02d:%02d:%02d]:  > Firmware package file ready.\n");
    main.usb->setProgress (0.0, "- Ready -", barColour);

    panel.updateButton->setVisible (true);
    const auto text = "Update to " + panel.packageVersionLabel->getText();
    if (panel.updateButton->getButtonText() != text)
    {
        panel.updateButton->setButtonText (text);
        panel.updateButton->repaint();
    }
    panel.cancelButton->setVisible (true);
    panel.cancelButton->setEnabled (true);
    main.firmwareSource = -1;
}

void FirmwareWorkflow::packageOpenFailed (int error)
{
    main.showAppMessage (openFailedText);
    main.usb->setProgress (100.0, "File error.", barColour);
    main.logTimestamped ("[%02d:%02d:%02d]:  > Failed to open firmware package file - error code: %d.\n", error);
    // back to the two ways to a package, for a chosen file as for the download: the panel has no other way on
    main.updatePanel->showChoiceButtons (true);
}

//==============================================================================
void FirmwareWorkflow::endJob()
{
    main.threadOp = -1;
    main.signalThreadShouldExit();
}

void FirmwareWorkflow::enterBootloaderJob()
{
    auto& usb = *main.usb;
    if (usb.device.load() != nullptr && usb.sendRebootRequest() >= 12)
    {
        main.timerState = 100;
        endJob();
        return;
    }

    // the bar first: once the thread is told to exit it no longer gets the message thread's lock
    usb.setProgress (1.0, "USB comm error.", barColour);
    main.timerState = 101;
    endJob();
}

void FirmwareWorkflow::firmwareUpdateJob()
{
    main.stopLiveRead();

    auto& panel = *main.updatePanel;
    if (panel.firmwareFile == nullptr || ! panel.firmwareFile->isOpen())
    {
        updateFailed();
        return;
    }

    EngineReporter reporter (main);
    FirmwareUpdateEngine engine (*main.usb, *panel.firmwareFile, panel.package, reporter);
    const auto result = engine.run();
    if (result != FirmwareUpdateEngine::Result::success)
    {
        // a package that cannot be read whole never reached the pedal: nothing to abort
        updateFailed (result == FirmwareUpdateEngine::Result::failed);
        return;
    }

    main.usb->setProgress (1.0, "Firmware update complete", barColour);
    main.timerState = 104;
    main.threadOp = -1;
    deleteDownloadedPackage();
    main.signalThreadShouldExit();
}

void FirmwareWorkflow::cancelUpdateJob()
{
    if (main.usb->device.load() != nullptr)
        main.usb->bootLeave();
    main.usb->setProgress (1.0, "Firmware update canceled.", barColour);
    main.timerState = 154;
    endJob();
    main.startTimer (500);
}

void FirmwareWorkflow::updateFailed (bool sendAbort)
{
    if (sendAbort && main.usb->device.load() != nullptr)
        main.usb->bootAbort();
    main.usb->setProgress (-1.0, "Update error.", barColour);
    // the plain members first: the timer reads them after it sees the state
    main.connectOrder = 109;
    main.inBootloader = 0;
    main.timerState = 152;
    endJob();
}

//==============================================================================
void FirmwareWorkflow::haveFileClicked()
{
    main.firmwareSource = 111;
    main.updatePanel->showChoiceButtons (false);
    if (main.updatePanel->onLoadFirmwarePackage)
        main.updatePanel->onLoadFirmwarePackage();
}

void FirmwareWorkflow::downloadClicked()
{
    main.firmwareSource = 112;
    main.updatePanel->showChoiceButtons (false);
    if (DownloadJobs::refusedWhile (main.threadOp))
    {
        main.updatePanel->showChoiceButtons (true);
        main.showInfo (DownloadJobs::firmwareJobRunningText);
        return;
    }
    if (! main.internetAvailable())
    {
        main.updatePanel->showChoiceButtons (true);
        main.showInfo (DialogKinds::noInternetText);
        return;
    }

    main.usb->setProgress (main.usb->progress, DownloadJobs::downloadingText, barColour);
    DownloadWindow::open (main.firmwareWindow, *main.usb, DownloadWindow::title,
                          [this] { main.downloads->cancelFirmwareDownload(); });
    main.threadOp = DownloadJobs::firmwareJob;
    main.startThread();
    main.startTimer (500);
}

void FirmwareWorkflow::firmwareDownloaded()
{
    DownloadJobs::FirmwareDownloadedActions actions;
    actions.closeWindow = [this] { DownloadWindow::close (main.firmwareWindow.get()); };
    actions.showMessage = [this] (const juce::String& text) { main.showAppMessage (text.toRawUTF8()); };
    actions.setChoiceButtonsVisible = [this] (bool visible) { main.updatePanel->showChoiceButtons (visible); };
    actions.loadPackage = [this] { loadPackage(); };
    main.downloads->firmwareDownloaded (actions);
}

void FirmwareWorkflow::updateNowClicked()
{
    main.updatePanel->cancelButton->setEnabled (false);
    DownloadWindow::open (main.firmwareWindow, *main.usb, DownloadWindow::updateTitle);
    main.threadOp = 132;
    main.startThread();
    main.startTimer (500);
}

void FirmwareWorkflow::cancelClicked()
{
    deleteDownloadedPackage();
    main.updatePanel->setVisible (false);
    main.isConnected = 1;
    main.connectOrder = 109;
    main.threadOp = 133;
    main.startThread();
    main.startTimer (500);
}

bool FirmwareWorkflow::firmwareWindowShown() const
{
    return main.firmwareWindow != nullptr && main.firmwareWindow->isCurrentlyModal();
}

bool FirmwareWorkflow::refuseConnect()
{
    if (! firmwareWindowShown())
        return false;
    main.showAppMessage (connectRefusedText);
    return true;
}

void FirmwareWorkflow::showInBootloader()
{
    auto& panel = *main.updatePanel;
    panel.setInstalledFirmware (juce::String::formatted ("%d.%d.%d", main.pedalInfo.major, main.pedalInfo.minor,
                                                         main.pedalInfo.patch));
    panel.setEnabled (true);
    panel.setBounds (main.layout().updatePanel);
    main.addAndMakeVisible (panel);
}

void FirmwareWorkflow::closeFirmwareWindow()
{
    DownloadWindow::close (main.firmwareWindow.get());
    // the link's progress strip goes back to the window, hidden as before
    main.addChildComponent (*main.usb);
    main.usb->setVisible (false);
    main.usb->setBounds (main.layout().usbStrip);
}

void FirmwareWorkflow::deleteDownloadedPackage()
{
    const auto file = downloadedPackage();
    if (file.existsAsFile())
        file.deleteFile();
}
