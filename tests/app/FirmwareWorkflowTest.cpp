/*
 * Drives a firmware update against a simulated pedal, from choosing a package to the reconnect
 * that follows, with its failures, cancelling and competing downloads. Some tests build the real
 * main window with its dialogs replaced, others run the workflow alone on a recording host. In
 * both, a job reports its end by leaving a number in timerState, and later timer ticks turn that
 * number into boxes, panel changes and a new connect. The tests mostly make those ticks by hand,
 * so each state can be checked before it is consumed. The pedal starts in bootloader mode, and a
 * test that needs the application must switch it before connecting.
 */
#include "MainComponentFixture.h"
#include "common/Pump.h"
#include "link/LinkTestFixture.h"

#include "ApplicationProbe.h"
#include "FakeWorkflowHost.h"
#include "app/ConnectSequence.h"
#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"
#include "app/FirmwareWorkflow.h"
#include "common/LoopbackHttpServer.h"
#include "link/FirmwarePackageBuilder.h"
#include "link/QZ_updatePanel.h"
#include "presets/ScopedHome.h"

#include <filesystem>

namespace
{
using Boxes = std::vector<std::pair<juce::String, juce::String>>;

// Compares the text alone and ignores the title, so a box matches whichever title it was shown
// under.
bool hasBoxIn (const Boxes& boxes, const juce::String& text)
{
    for (const auto& [title, t] : boxes)
        if (t == text)
            return true;
    return false;
}

// Lists the process's open descriptors through the Linux /proc file system. The listing itself
// holds one open, so the count is only useful compared with another count made the same way.
int openFileCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
        ++n;
    return n;
}

class FirmwareWorkflowTest : public MainComponentFixture
{
public:
    ScopedHome home;
    juce::File chosen;
    int chooserRuns = 0;
    // What each "OK" would run, kept instead of executed, so a test can look at the state between
    // the box appearing and the button being pressed.
    std::vector<std::function<void()>> afterOk;

    // the workflow on a host without the main window
    std::unique_ptr<FakeWorkflowHost> host;
    // Built on a reference to the host, so it must be destroyed before it. Declaring it after the
    // host gives that order on destruction, and the explicit resets below keep it too.
    std::unique_ptr<FirmwareWorkflow> workflow;

    void SetUp() override { pedal().setMode (SimMode::bootloader); }

    void TearDown() override
    {
        // The workflow goes before the host it refers to. Both go before the base fixture is torn
        // down, because the host's destructor still waits for its pool jobs and closes a link to
        // the simulated pedal.
        workflow.reset();
        host.reset();
        MainComponentFixture::TearDown();
    }

    /** The workflow on the host, whose link is opened and the pedal identified as at start-up. */
    void startOnHost()
    {
        // A test may call this several times, so the old workflow is dropped before its host is
        // replaced; otherwise it would briefly refer to a destroyed host.
        workflow.reset();
        host = std::make_unique<FakeWorkflowHost>();
        workflow = std::make_unique<FirmwareWorkflow> (*host);
        // Without a main window nobody connects the panel's load request to the workflow, so it is
        // done here. Calling the panel's callback then takes the same path as in the program.
        host->firmwarePanel().onLoadFirmwarePackage = [this] { workflow->loadPackage(); };
        ConnectSequence (*host).run (false);
        // The connect above records calls and log lines of its own. Clearing them lets a test
        // check just what its own actions caused.
        host->calls.clear();
        host->logText.clear();
    }

    /** "I have the files." on the host, the chooser answering file. */
    void chooseOnHost (const juce::File& file)
    {
        // The chooser answers from this field during the click, so the file must be in place
        // before it.
        host->chosenFile = file;
        workflow->haveFileClicked();
    }

    MainComponent::Seams firmwareSeams()
    {
        auto s = seams();
        // The box is recorded and its continuation stored, not run. This is how a test proves that
        // the program does not quit until the button is pressed.
        s.messageBoxThen = [this] (const juce::String& title, const juce::String& text, std::function<void()> then) {
            probe.boxes.emplace_back (title, text);
            afterOk.push_back (std::move (then));
        };
        s.chooseFile = [this] (juce::FileChooser&) {
            ++chooserRuns;
            return chosen;
        };
        return s;
    }

    std::unique_ptr<MainComponent> makeFirmwareMain() { return std::make_unique<MainComponent> (firmwareSeams()); }

    // Writes the package into the temporary home folder. A smaller cutTo gives a file that ends
    // early; passing the package's size minus one, for example, drops just the last byte.
    juce::File writePackage (const FirmwarePackageBuilder& p, const juce::String& name = "QZ_firmware_v1.6.2.fdt",
                             size_t cutTo = SIZE_MAX)
    {
        const auto file = juce::File (home.folder.string()).getChildFile (name);
        p.write (file.getFullPathName().toStdString(), cutTo);
        return file;
    }

    void choose (MainComponent& main, const juce::File& file)
    {
        chosen = file;
        main.buttonClicked (main.updatePanel->haveFileButton.get());
    }

    /** "Update now"; the timer is driven by hand. */
    static void pressUpdateNow (MainComponent& main)
    {
        main.buttonClicked (main.updatePanel->updateButton.get());
        // The window's own timer would otherwise tick while the message loop is pumped and consume
        // the end state, such as 104, before the test could read it.
        main.stopTimer();
    }

    /** "Update now", then the job to its end. */
    void updateNow (MainComponent& main)
    {
        pressUpdateNow (main);
        // The job waits for the message loop when it updates the progress bar, so the loop must be
        // pumped until the thread ends; simply joining it would block. A failed ASSERT here leaves
        // only this helper, and the calling test goes on.
        ASSERT_TRUE (pumpUntil ([&] { return ! main.isThreadRunning(); }));
    }

    /** A package whose first sections are s0 long chosen and "Update now": true once more than writes sections were sent. */
    bool startUpdate (MainComponent& main, uint8_t s0, size_t writes)
    {
        FirmwarePackageBuilder p;
        p.s0 = s0;
        choose (main, writePackage (p));
        pressUpdateNow (main);
        // The comparison is strict: with writes at 10 it returns once an eleventh section write
        // has been seen. The request log is not cleared here, so writes already in it count too.
        return pumpUntil ([&] { return pedal().requestsWithCommand (0x03).size() > writes; });
    }

    bool hasBox (const juce::String& text) const { return hasBoxIn (probe.boxes, text); }

    static bool logHas (MainComponent& main, const juce::String& text) { return main.logEditor->getText().contains (text); }
};
} // namespace

TEST_F (FirmwareWorkflowTest, BootloaderConnectShowsTheUpdatePanel)
{
    // Set before the window exists, because its constructor connects. With the simulated pedal's
    // major number of 1 they give the "1.5.0" expected below.
    pedal().firmwareMinor = 5;
    pedal().firmwarePatch = 0;
    auto main = makeFirmwareMain();
    auto& panel = *main->updatePanel;

    EXPECT_EQ (main->inBootloader, 1);
    EXPECT_EQ (panel.getParentComponent(), main.get());
    EXPECT_TRUE (panel.isVisible());
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 38, 1230, 555));
    EXPECT_EQ (panel.installedVersionText, "1.5.0");
    EXPECT_EQ (panel.installedSentence.getText(), "Firmware 1.5.0 is currently installed in your pedal.");
    EXPECT_TRUE (panel.haveFileButton->isVisible());
    EXPECT_TRUE (panel.downloadButton->isVisible());
    EXPECT_FALSE (panel.updateButton->isVisible());
    EXPECT_FALSE (panel.cancelButton->isVisible());
    EXPECT_FALSE (panel.releaseNotesEditor->isVisible());
    EXPECT_FALSE (main->isLiveReadRunning());
    EXPECT_FALSE (main->dashboardButton->isVisible());

    // the live read ends by itself while the panel owns the link
    main->startLiveRead();
    EXPECT_TRUE (pumpUntil ([&] { return ! main->isLiveReadRunning(); }, 5000));

    // the Connect button finds the bootloader again: the two ways to a package come back
    panel.showChoiceButtons (false);
    main->connectButton->onClick();
    EXPECT_TRUE (panel.isVisible());
    EXPECT_TRUE (panel.haveFileButton->isVisible());
    EXPECT_TRUE (panel.downloadButton->isVisible());
    EXPECT_EQ (main->connectButton->getButtonText(), "Connect");
}

TEST_F (FirmwareWorkflowTest, ProceedToUpdateRebootsIntoTheBootloaderAndThePanelFollows)
{
    // This overrides the bootloader mode from SetUp, so the connect meets a running application
    // with version 1.2.9 and asks about the required update. The answer 1 has to be ready
    // beforehand, since the question comes while the window is being built.
    pedal().setMode (SimMode::application);
    pedal().firmwareMinor = 2;
    pedal().firmwarePatch = 9;
    probe.alertAnswer = 1;
    auto main = makeFirmwareMain();
    // Stops the automatic ticks so that state 100, left by the reboot job, is still there when it
    // is checked.
    main->stopTimer();

    ASSERT_TRUE (pumpUntil ([&] { return ! main->isThreadRunning(); }));
    EXPECT_EQ (pedal().rebootCount, 1);
    EXPECT_EQ (main->timerState.load(), 100);

    // The first tick does not connect yet: it moves 100 to 103 and sets the timer to 3000 ms,
    // which gives the pedal time to restart. The second tick makes the connect that finds the
    // bootloader and shows the panel.
    main->timerCallback();
    EXPECT_EQ (main->timerState.load(), 103);
    EXPECT_EQ (main->getTimerInterval(), 3000);
    EXPECT_FALSE (main->updatePanel->isVisible());

    main->timerCallback();
    EXPECT_EQ (main->timerState.load(), -1);
    EXPECT_FALSE (main->isTimerRunning());
    EXPECT_EQ (main->inBootloader, 1);
    EXPECT_TRUE (main->updatePanel->isVisible());
    EXPECT_EQ (main->updatePanel->installedVersionText, "1.2.9");
    EXPECT_TRUE (main->updatePanel->haveFileButton->isVisible());
}

TEST_F (FirmwareWorkflowTest, RebootRequestThatFailsLeavesItsText)
{
    pedal().setMode (SimMode::application);
    // The mode is switched first, because this call connects and identifies the pedal in whatever
    // mode it finds.
    startOnHost();

    // a write error (-1) and every short write, 0 bytes included
    for (int bytes = -1; bytes < 12; ++bytes)
    {
        SCOPED_TRACE (bytes);
        // Removes the previous round's rule, so that one fault at a time is active. The thirteen
        // rounds are -1 as a write error and 0 to 11 as the number of bytes that got through.
        pedal().clearFaults();
        auto rule = fault (bytes < 0 ? SimFault::writeError : SimFault::shortWrite, 0x0C);
        rule.bytes = bytes;
        pedal().addFault (rule);
        // The pedal and host live through the whole loop, so the counters are compared with their
        // values at the start of the round instead of with fixed numbers.
        const int reboots = pedal().rebootCount;
        const int ended = host->programJobsEnded;
        host->startProgramJob (131);
        // The job runs here on the test's thread and has ended when the call returns, so its state
        // and texts can be read without waiting.
        ASSERT_TRUE (host->runProgramJob());
        EXPECT_EQ (host->timerState.load(), 101);
        EXPECT_EQ (host->programOp.load(), -1);
        EXPECT_EQ (host->programJobsEnded, ended + 1);
        EXPECT_EQ (host->usb->getProgressText(), "USB comm error.");
        EXPECT_EQ (pedal().rebootCount, reboots);
    }

    // the request written whole: the pedal reboots and the timer shows it
    pedal().clearFaults();
    host->startProgramJob (131);
    ASSERT_TRUE (host->runProgramJob());
    EXPECT_EQ (host->timerState.load(), 100);
    EXPECT_EQ (pedal().rebootCount, 1);
}

// Each state of the update's end as the status timer runs it: the next state,
// the bubble and the timer's period, the boxes, the panel and the new connect.
TEST_F (FirmwareWorkflowTest, StatusTimerChains)
{
    startOnHost();
    auto& panel = host->firmwarePanel();
    struct Case
    {
        int state, next;
        const char* call;   // what the window was asked (besides the new state)
        int period;         // the timer ticks again after it (0: stopped)
        const char* box;
        bool panelShown;
    };
    // Three chains end in a connect: 100 to 103, 104 to 105, and 154 to 153. State 152 stands
    // alone and ends with the failure box instead. Row 104, for example, expects state 105, a
    // bubble and a timer of 2500 ms, no box, and the panel still shown.
    const Case cases[] = {
        { 100, 103, "rebootBubble 3000", 3000, nullptr, true },
        { 103, -1, "connect", 0, nullptr, true },
        { 104, 105, "rebootBubble 2500", 2500, nullptr, true },
        { 105, -1, "connect", 0, "Firmware update completed.", false },
        { 154, 153, "rebootBubble 2500", 2500, nullptr, true },
        { 153, -1, "connect", 0, nullptr, false },
        { 152, -1, nullptr, 0, "Update failed. Please retry the update process.", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        panel.setVisible (true);
        host->calls.clear();
        host->boxes.clear();
        // Set to running before each tick, so that a period of 0 in the table proves the tick
        // really stopped the timer.
        host->timerRunning = true;
        host->timerState = c.state;

        host->timer.tick();
        EXPECT_EQ (host->timerState.load(), c.next);
        if (c.call != nullptr)
            EXPECT_TRUE (host->calls.contains (c.call)) << host->calls.joinIntoString (", ");
        // A connect is due exactly when a chain ends with -1, except after a failure: 152 also
        // ends with -1 but leads to quitting.
        EXPECT_EQ (host->calls.contains ("connect"), c.next == -1 && c.state != 152);
        EXPECT_EQ (host->timerRunning, c.period != 0);
        if (c.period != 0)
            EXPECT_EQ (host->timerPeriod, c.period);
        EXPECT_EQ (host->boxes.size(), c.box != nullptr ? 1u : 0u);
        if (c.box != nullptr)
            EXPECT_TRUE (hasBoxIn (host->boxes, c.box));
        EXPECT_EQ (panel.isVisible(), c.panelShown);
        // the firmware window goes when the update has ended, with or without success
        EXPECT_EQ (host->calls.contains ("returnProgressStrip"), c.state == 105 || c.state == 152);
    }

    // the log line comes with the bubble; the choices come back with the bootloader's connect
    host->logText.clear();
    host->timerState = 104;
    host->timer.tick();
    EXPECT_EQ (host->logLines(), juce::StringArray { "[09:05:03]:  Firmware update completed." });
    panel.showChoiceButtons (false);
    host->timerState = 103;
    host->timer.tick();
    EXPECT_TRUE (panel.haveFileButton->isVisible());
    EXPECT_TRUE (panel.downloadButton->isVisible());
    // after a success or a cancel the package controls go with the panel
    for (int state : { 105, 153 })
    {
        // No package was loaded here, so the button is shown by hand; otherwise its being hidden
        // afterwards would prove nothing.
        panel.updateButton->setVisible (true);
        host->timerState = state;
        host->timer.tick();
        EXPECT_FALSE (panel.updateButton->isVisible()) << state;
    }

    // 152: the program ends only from the box's button
    host->afterOk.clear();
    host->calls.clear();
    host->timerState = 152;
    host->timer.tick();
    EXPECT_FALSE (host->calls.contains ("quit"));
    ASSERT_EQ (host->afterOk.size(), 1u);
    host->afterOk[0]();
    EXPECT_TRUE (host->calls.contains ("quit"));

    // nothing to do: the timer keeps polling
    host->timerRunning = true;
    // The tick for 152 left the state at -1. A tick that finds -1 must not stop the timer, or the
    // end of a job still running would go unnoticed.
    host->timer.tick();
    EXPECT_TRUE (host->timerRunning);
}

TEST_F (FirmwareWorkflowTest, UpdateFromAChosenFile)
{
    auto main = makeFirmwareMain();
    // An older download is planted although the update uses a chosen file, because a successful
    // update has to remove it as well.
    const auto downloaded = main->firmware->downloadedPackage();
    ASSERT_TRUE (downloaded.getParentDirectory().createDirectory());
    ASSERT_TRUE (downloaded.replaceWithText ("an older download"));
    auto& panel = *main->updatePanel;

    struct Case { uint8_t s0, s1; uint32_t length; };
    for (const auto& c : { Case { 1, 1, 960 }, Case { 2, 1, 1024 }, Case { 1, 3, 5000 } })
    {
        SCOPED_TRACE (testing::Message() << "L2 " << c.length);
        // The previous round left the pedal running its new application, so it is put back into
        // the bootloader and connected again before the next package.
        pedal().setMode (SimMode::bootloader);
        main->connect();
        ASSERT_TRUE (panel.isVisible());
        // Clears what the connect sent, so the section count and the last request checked below
        // belong to this update alone.
        pedal().clearLog();
        pedal().sectionOrder.clear();

        FirmwarePackageBuilder p;
        p.s0 = c.s0;
        p.s1 = c.s1;
        p.phase2Length = c.length;
        choose (*main, writePackage (p));

        EXPECT_EQ (chooserRuns, 1);
        chooserRuns = 0;
        EXPECT_FALSE (panel.haveFileButton->isVisible());
        EXPECT_TRUE (panel.releaseNotesEditor->isVisible());
        EXPECT_TRUE (panel.updateButton->isVisible());
        EXPECT_EQ (panel.updateButton->getButtonText(), "Update to Firmware 1.6.2");
        EXPECT_TRUE (panel.cancelButton->isVisible());
        EXPECT_TRUE (logHas (*main, "> Firmware package file ready."));
        EXPECT_EQ (main->usb->getProgressText(), "- Ready -");
        // No source is left pending after the load. Other tests store 112 here to make the next
        // load take the downloaded package, so a leftover value could open the wrong file.
        EXPECT_EQ (main->firmware->packageSource.load(), -1);

        updateNow (*main);
        EXPECT_EQ (main->timerState.load(), 104);
        EXPECT_EQ (main->threadOp.load(), -1);
        EXPECT_EQ (main->usb->getProgressText(), "Firmware update complete");
        EXPECT_TRUE (main->firmwareWindow->isCurrentlyModal());
        EXPECT_FALSE (downloaded.exists());

        ASSERT_EQ (pedal().sectionOrder.size(), 10u);
        EXPECT_TRUE (pedal().sectionOrder[0].data == p.images()[0]);
        const auto image = p.phase2();
        // Compares just the length of the package's image; bytes the pedal holds beyond it are not
        // looked at.
        EXPECT_TRUE (std::equal (image.begin(), image.end(), pedal().phase2.begin()));
        EXPECT_EQ (pedal().requests().back().command(), 0x09);
        EXPECT_EQ (pedal().mode, SimMode::application);

        // Both ticks are needed: the first moves 104 to 105, and the second closes the modal
        // window, shows the box and reconnects. That reconnect is what brings in minor version 6
        // from the 1.6.2 package.
        main->timerCallback();   // 104
        main->timerCallback();   // 105
        EXPECT_FALSE (main->firmwareWindow->isCurrentlyModal());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_TRUE (hasBox ("Firmware update completed."));
        EXPECT_FALSE (panel.isVisible());
        EXPECT_FALSE (panel.updateButton->isVisible());
        EXPECT_EQ (main->isConnected, 1);
        EXPECT_EQ (main->pedalInfo.minor, 6);
        // Without this, the success box of one round would satisfy the check in the next.
        probe.boxes.clear();
        main->stopTimer();
    }
}

TEST_F (FirmwareWorkflowTest, FailuresCloseTheWindowAndLetTheProgramQuit)
{
    struct Case { const char* what; std::function<void (SimPedal&)> arrange; bool truncateAfterLoad; bool abortSent; };
    // Builds a function that adds the fault later, once the pedal is ready; it captures by value
    // because the arguments are gone by then. The skip count lets matching requests through first:
    // command 0x02 with skip 9 passes nine section starts and fails the tenth.
    auto rule = [] (SimFault kind, int command, int times = 1, int skip = 0, uint8_t status = 0xFF) {
        return [=] (SimPedal& p) {
            auto r = fault (kind, command, times, skip);
            r.status = status;
            p.addFault (r);
        };
    };
    // Like the rule above, but with a chosen number of bytes written. With command 0x05, skip 1
    // and 0 bytes, the stamp check before phase 1 succeeds and the one after it sends nothing.
    auto shortWrite = [] (int command, int skip, int bytes) {
        return [=] (SimPedal& p) {
            auto r = fault (SimFault::shortWrite, command, 1, skip);
            r.bytes = bytes;
            p.addFault (r);
        };
    };
    const Case cases[] = {
        { "erase refused", rule (SimFault::refuse, 0x06, 3, 0, 0x0F), false, true },
        { "stamp refused", rule (SimFault::refuse, 0x01, 5, 0, 0x1E), false, true },
        { "section start of phase 1.10 failing", rule (SimFault::noReply, 0x02, 1, 9), false, true },
        { "read-back mismatch", rule (SimFault::readBackMismatch, 0x08, 1, 3), false, true },
        { "stamp check before phase 1 unanswered", rule (SimFault::noReply, 0x05), false, true },
        { "stamp check after phase 1 unanswered", rule (SimFault::noReply, 0x05, 1, 1), false, true },
        { "unplugged mid-update", [] (SimPedal& p) { p.unplugAfter (500); }, false, false },
        { "stamp check after phase 1 written with 0 bytes", shortWrite (0x05, 1, 0), false, true },
        { "version stamp cannot be written", rule (SimFault::writeError, 0x01), false, true },
        // nothing reached the pedal: there is nothing to abort
        { "package truncated after it was loaded", nullptr, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Undoes what the previous case did to the shared pedal: the unplugging, leftover faults
        // and the mode. This comes before the new window, which connects as it is built.
        pedal().plugIn();
        pedal().clearFaults();
        pedal().setMode (SimMode::bootloader);
        probe = {};
        afterOk.clear();
        auto main = makeFirmwareMain();

        FirmwarePackageBuilder p;
        const auto file = writePackage (p);
        choose (*main, file);
        ASSERT_TRUE (main->updatePanel->updateButton->isVisible());
        if (c.truncateAfterLoad)
            std::filesystem::resize_file (file.getFullPathName().toStdString(), p.bytes().size() - 100);
        // The abort count keeps growing over the cases, so each is judged by whether it rose. It
        // must not rise when the pedal was unplugged or when nothing had been sent.
        const int aborts = pedal().abortCount;
        if (c.arrange)
            c.arrange (pedal());

        pedal().clearLog();
        // Holds back what the failing update prints. The capture is closed even if the wait inside
        // updateNow fails, since that ASSERT returns from the helper only.
        testing::internal::CaptureStdout();
        updateNow (*main);
        testing::internal::GetCapturedStdout();
        if (c.truncateAfterLoad)
            EXPECT_TRUE (pedal().requests().empty()) << "nothing reached the bootloader";

        EXPECT_EQ (main->timerState.load(), 152);
        EXPECT_EQ (main->threadOp.load(), -1);
        EXPECT_EQ (main->connectOrder, 109);
        EXPECT_EQ (main->inBootloader, 0);
        EXPECT_EQ (main->usb->getProgressText(), "Update error.");
        EXPECT_EQ (pedal().abortCount > aborts, c.abortSent);
        // Without a version stamp, an interrupted update is not marked as an installed version.
        EXPECT_FALSE (pedal().versionStamp.has_value());
        EXPECT_TRUE (main->firmwareWindow->isCurrentlyModal());

        main->timerCallback();
        EXPECT_FALSE (main->firmwareWindow->isCurrentlyModal());
        EXPECT_FALSE (main->firmwareWindow->isVisible());
        EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
        EXPECT_FALSE (main->updatePanel->isVisible());
        EXPECT_TRUE (hasBox ("Update failed. Please retry the update process."));
        EXPECT_FALSE (hasBox ("Firmware update completed."));
        EXPECT_FALSE (logHas (*main, "Firmware update completed."));
        ASSERT_EQ (afterOk.size(), 1u);
        // The box alone must not end the program; the count changes only when the stored
        // continuation is run.
        EXPECT_EQ (probe.quits, 0);
        afterOk[0]();
        EXPECT_EQ (probe.quits, 1);
    }
}

TEST_F (FirmwareWorkflowTest, PackagesThatAreRefused)
{
    // The file is made by a function that receives the fixture, so it is written only when its
    // case runs. An empty bar text means the progress text is not checked for that case.
    struct Case { const char* what; std::function<juce::File (FirmwareWorkflowTest&)> file; juce::String box; juce::String bar; };
    const auto openFailed = juce::String (FirmwareWorkflow::openFailedText);
    const Case cases[] = {
        { "missing file", [] (FirmwareWorkflowTest& t) { return juce::File (t.home.folder.string()).getChildFile ("none.fdt"); },
          openFailed, "File error." },
        { "wrong magic", [] (FirmwareWorkflowTest& t) {
              FirmwarePackageBuilder p;
              p.magicLine = "QUENBRIDGE_AURELMONTAN\n";
              return t.writePackage (p);
          }, FirmwareWorkflow::wrongFileText(), "" },
        { "truncated", [] (FirmwareWorkflowTest& t) {
              FirmwarePackageBuilder p;
              return t.writePackage (p, "cut.fdt", p.bytes().size() - 1);
          }, openFailed, "File error." },
        { "section size byte 200", [] (FirmwareWorkflowTest& t) {
              FirmwarePackageBuilder p;
              p.s0 = 200;
              return t.writePackage (p);
          }, openFailed, "File error." },
    };

    startOnHost();
    auto& panel = host->firmwarePanel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        host->boxes.clear();
        // Puts a known text on the bar, so "File error." cannot be left over from the case before.
        host->usb->setProgress (0.5, "before", juce::Colours::grey);
        chooseOnHost (c.file (*this));

        EXPECT_TRUE (hasBoxIn (host->boxes, c.box));
        if (c.bar.isNotEmpty())
            EXPECT_EQ (host->usb->getProgressText(), c.bar);
        EXPECT_FALSE (panel.updateButton->isVisible());
        EXPECT_FALSE (panel.releaseNotesEditor->isVisible());
        EXPECT_TRUE (panel.haveFileButton->isVisible());
        EXPECT_EQ (panel.firmwareFile, nullptr);
        EXPECT_EQ (workflow->packageSource.load(), -1);
    }
    // Comes from the missing file: 2 is the system's error number for a file that does not exist.
    EXPECT_TRUE (host->logText.contains ("> Failed to open firmware package file - error code: 2."));

    // the file dialog cancelled: the two ways back, no box
    host->boxes.clear();
    // An empty File stands for a cancelled chooser, which must not be treated as a package that
    // failed to open.
    chooseOnHost (juce::File());
    EXPECT_TRUE (host->boxes.empty());
    EXPECT_TRUE (panel.haveFileButton->isVisible());
    EXPECT_TRUE (panel.downloadButton->isVisible());

    // the downloaded package is missing
    workflow->packageSource = 112;
    panel.showChoiceButtons (false);
    panel.onLoadFirmwarePackage();
    EXPECT_TRUE (hasBoxIn (host->boxes, openFailed));
    EXPECT_TRUE (panel.downloadButton->isVisible());

    // nothing of it reached the pedal
    for (int command : { 0x01, 0x02, 0x05, 0x06 })
        EXPECT_TRUE (pedal().requestsWithCommand (command).empty());
}

TEST_F (FirmwareWorkflowTest, LoadingAgainAppendsTheNotesAndClosesTheFirstFile)
{
    startOnHost();
    FirmwarePackageBuilder p;
    const auto file = writePackage (p);

    chooseOnHost (file);
    // Counted after the first load, so one open package is already included. The count can stay
    // equal after the second load only if the first file was closed.
    const int filesOpen = openFileCount();
    chooseOnHost (file);
    EXPECT_EQ (openFileCount(), filesOpen);
    EXPECT_EQ (host->firmwarePanel().releaseNotesEditor->getText(),
               "Faster tap tempo.\nFixes the looper.\nFaster tap tempo.\nFixes the looper.\n");
}

TEST_F (FirmwareWorkflowTest, CancelLeavesTheBootloader)
{
    struct Case { bool downloadExists; };
    for (const auto& c : { Case { true }, Case { false } })
    {
        pedal().setMode (SimMode::bootloader);
        // A new host for each case: the previous cancel took the pedal out of the bootloader and
        // left its own state behind.
        startOnHost();
        auto& panel = host->firmwarePanel();
        const auto downloaded = workflow->downloadedPackage();
        if (c.downloadExists)
        {
            downloaded.getParentDirectory().createDirectory();
            FirmwarePackageBuilder().write (downloaded.getFullPathName().toStdString());
        }
        // Selects the downloaded package as the source. In the second case that file does not
        // exist and the load fails, yet cancelling must still work the same way.
        workflow->packageSource = 112;
        panel.onLoadFirmwarePackage();
        panel.setVisible (true);
        const int leaves = pedal().leaveCount;

        // The click only prepares: it removes the download, hides the panel and starts job 133.
        // The pedal is told to leave the bootloader when that job runs, which is why leaveCount is
        // checked after runProgramJob.
        workflow->cancelClicked();
        EXPECT_FALSE (downloaded.exists());
        EXPECT_FALSE (panel.isVisible());
        EXPECT_TRUE (host->calls.contains ("connected 1"));
        // Makes the next connect look for the application first, as the pedal is about to leave
        // the bootloader.
        EXPECT_TRUE (host->identifyApplicationFirst());
        EXPECT_EQ (host->programJob(), 133);
        ASSERT_TRUE (host->runProgramJob());
        EXPECT_EQ (pedal().leaveCount, leaves + 1);
        EXPECT_EQ (host->usb->getProgressText(), "Firmware update canceled.");
        // From here the timer goes through 153 to a new connect, as the table of states above
        // shows.
        EXPECT_EQ (host->timerState.load(), 154);
        EXPECT_EQ (host->programJob(), -1);
        EXPECT_TRUE (host->timerRunning);
    }
}

TEST_F (FirmwareWorkflowTest, ClosingTheWindowMidUpdateWaitsForTheJob)
{
    auto main = makeFirmwareMain();
    // Returns after more than 100 section writes, with the job in the middle of its work when the
    // window is destroyed.
    ASSERT_TRUE (startUpdate (*main, 20, 100));

    main.reset();   // the job sees the exit request between sections and stops
    EXPECT_FALSE (pedal().versionStamp.has_value());
    EXPECT_EQ (pedal().abortCount, 1);
}

// The "Firmware Update" window holds until the status timer ends it: Escape,
// Return and its close button do nothing, Quit and Connect are refused. The
// job waits at its next bar update while the test does not run the message
// loop, so the update is still under way at each check.
TEST_F (FirmwareWorkflowTest, TheUpdateWindowHoldsUntilTheTimerEndsIt)
{
    QuitProbe quit;
    auto app = makeApplication (quit);
    // Replaced before initialise, which builds the main window's content with it.
    app->makeContent = [this] { return makeFirmwareMain(); };
    app->initialise ({});
    auto* main = app->mainWindow->getMainComponent();
    ASSERT_NE (main, nullptr);
    ASSERT_TRUE (startUpdate (*main, 4, 10));

    auto* window = dynamic_cast<DownloadWindow*> (main->firmwareWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Firmware Update");
    EXPECT_EQ (window->cancelButton(), nullptr) << "an update cannot be cancelled half way";
    // A key press that returns true counts as handled, so neither key is passed on to close the
    // dialog.
    for (auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
        EXPECT_TRUE (window->keyPressed (juce::KeyPress (key)));
    window->userTriedToCloseWindow();
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_TRUE (app->mainWindow->isCurrentlyBlockedByAnotherModalComponent());

    // Two ways of quitting are tried, the window's close button and the system's request; each
    // must be refused with its own message, hence two texts.
    app->mainWindow->closeButtonPressed();
    app->systemRequestedQuit();
    EXPECT_EQ (quit.quits, 0);
    EXPECT_EQ (quit.refusalTexts(), (juce::StringArray { Application::quitRefusedText, Application::quitRefusedText }));

    const int opens = sim->openCount();
    probe.boxes.clear();
    main->connectButton->onClick();
    EXPECT_EQ (sim->openCount(), opens) << "the pedal is not opened again under the update";
    EXPECT_TRUE (hasBox (FirmwareWorkflow::connectRefusedText));
    EXPECT_TRUE (main->isThreadRunning());

    // the update goes on to its end; the timer ends the window
    ASSERT_TRUE (pumpUntil ([&] { return ! main->isThreadRunning(); }));
    EXPECT_EQ (main->timerState.load(), 104);
    EXPECT_TRUE (pedal().versionStamp.has_value());
    EXPECT_EQ (pedal().abortCount, 0);
    EXPECT_TRUE (window->isCurrentlyModal());
    main->timerCallback();   // 104
    main->timerCallback();   // 105
    EXPECT_FALSE (window->isCurrentlyModal());
    EXPECT_TRUE (hasBox ("Firmware update completed."));

    // The refusal from the earlier click is still in the list and would make the next check fail.
    probe.boxes.clear();
    main->connectButton->onClick();
    EXPECT_FALSE (hasBox (FirmwareWorkflow::connectRefusedText));
    app->systemRequestedQuit();
    EXPECT_EQ (quit.quits, 1);
    app->shutdown();
}

// "Check for updates" asked before "Update now": the version file arrives while
// the update runs. Its end leaves the update alone, and its result is dropped
// (it compared with the firmware being replaced).
TEST_F (FirmwareWorkflowTest, AVersionDownloadEndingDuringAnUpdateLeavesItAlone)
{
    LoopbackHttpServer server;
    server.serve (DownloadAddresses::versionPath, { 200, "1\n6\n9\n1\n5\n3\n", -1, true, 2 });
    auto s = firmwareSeams();
    s.runModalDialog = [] (juce::AlertWindow&) { return 1; };   // "Check for updates"
    s.internetAvailable = [] { return true; };
    s.downloadHost = server.base();
    // the held answer waits for the update's first steps, however long a loaded machine takes
    s.downloadTimeouts.connectionMs = s.downloadTimeouts.stallMs = 30 * 60 * 1000;
    auto main = std::make_unique<MainComponent> (s);

    main->showRetrieveDataDialog();
    // Waits until the request has reached the server, which holds its answer back. The download is
    // then certainly under way when the update starts.
    ASSERT_TRUE (pumpUntil ([&] { return server.requests() == 1; }));
    EXPECT_EQ (main->threadOp.load(), DownloadJobs::versionJob);
    ASSERT_TRUE (startUpdate (*main, 4, 10));

    {
        // the update stands still at its next exchange with the pedal until the download has ended
        const auto held = pedal().lock();
        // The answer is let go while the pedal is locked, so the download must finish while the
        // update cannot move on.
        server.release();
        ASSERT_TRUE (pumpUntil ([&] { return main->downloads->versionDownloadSucceeded(); }));
    }
    ASSERT_TRUE (main->isThreadRunning()) << "the download ended while the update ran";
    // The download's end must not reset this to -1, as it would after a download on its own: 132
    // belongs to the running update.
    EXPECT_EQ (main->threadOp.load(), 132);

    ASSERT_TRUE (pumpUntil ([&] { return ! main->isThreadRunning(); }));
    EXPECT_EQ (main->timerState.load(), 104);
    EXPECT_EQ (main->threadOp.load(), -1);
    EXPECT_EQ (pedal().sectionOrder.size(), 10u);
    EXPECT_TRUE (pedal().versionStamp.has_value());
    EXPECT_EQ (pedal().abortCount, 0);
    EXPECT_FALSE (main->downloads->versionTarget().exists());

    main->timerCallback();   // 104
    main->timerCallback();   // 105
    EXPECT_TRUE (hasBox ("Firmware update completed."));
    // A version result would appear under the title "Information", so no box with that title means
    // the result was dropped.
    for (const auto& box : probe.boxes)
        EXPECT_NE (box.first, "Information") << box.second;

    // asked for while a firmware job runs (reboot, update, cancel), a download is refused with a message
    for (const int job : { 131, 132, 133 })
    {
        SCOPED_TRACE (job);
        // Only the job number is set; no thread runs. The refusal therefore depends on the number
        // alone, and the request count staying at 1 shows that the server was not asked again.
        main->threadOp = job;
        probe.boxes.clear();
        main->showRetrieveDataDialog();
        EXPECT_TRUE (hasBox (DownloadJobs::firmwareJobRunningText));
        EXPECT_EQ (server.requests(), 1);
        EXPECT_EQ (main->threadOp.load(), job);
    }
    main->threadOp = -1;
}

TEST_F (FirmwareWorkflowTest, TheFirmwareDownloadIsRefusedWhileAFirmwareJobRuns)
{
    startOnHost();
    for (const int job : { 131, 132, 133 })
    {
        SCOPED_TRACE (job);
        // The number is written directly, so the recorded calls contain a "programJob" entry only
        // if the click itself starts one.
        host->programOp = job;
        host->boxes.clear();
        host->calls.clear();
        workflow->downloadClicked();
        EXPECT_TRUE (hasBoxIn (host->boxes, DownloadJobs::firmwareJobRunningText));
        EXPECT_FALSE (host->calls.contains ("programJob " + juce::String (DownloadJobs::firmwareJob)));
        EXPECT_EQ (host->programOp.load(), job);
        // The refusal has to come before the progress window is made, or an empty window would
        // remain with no job to end it.
        EXPECT_EQ (host->firmwareWindow, nullptr);
        EXPECT_TRUE (host->firmwarePanel().downloadButton->isVisible()) << "the choices are back";
    }
    host->programOp = -1;
}
