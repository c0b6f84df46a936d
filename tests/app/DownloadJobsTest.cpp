// The two download jobs and the status timer's states that end them, against
// a server on 127.0.0.1; and "Check for updates" in the main window from the
// retrieve-data dialog to the message.
#include "app/MainComponentFixture.h"

#include "app/DownloadJobs.h"
#include "common/LoopbackHttpServer.h"
#include "presets/ScopedHome.h"

namespace
{
// Taken from the constants in DownloadAddresses, so the server's routes do not repeat the
// addresses as literals.
const juce::String firmwarePath = DownloadAddresses::firmwarePath;
const juce::String versionPath = DownloadAddresses::versionPath;

// Stands in for the owner of the jobs. The hooks hold pointers into this object, so a probe has to
// outlive the DownloadJobs built from it; the tests declare it first for that reason.
struct JobProbe
{
    // -1 means no job and no state. Both are atomic because the job may change them while the
    // test's thread reads them.
    std::atomic<int> threadOp { -1 }, timerState { -1 };
    std::atomic<int> exits { 0 };
    juce::WaitableEvent ended;
    std::mutex lock;
    // Starting values that no case expects, so a bar that was never set fails the comparison.
    double barValue = -5.0;
    juce::String barText = "(none)";

    DownloadJobs::Hooks hooks (const juce::File& downloads)
    {
        DownloadJobs::Hooks h;
        h.threadOp = &threadOp;
        h.timerState = &timerState;
        // The count goes up before the signal, so a test woken by the event already sees this exit
        // in it.
        h.ended = [this] {
            ++exits;
            ended.signal();
        };
        // A null text changes the value alone and keeps the last text. The lock is needed because
        // the test reads both fields from its own thread.
        h.setProgress = [this] (double v, const juce::String* text) {
            const std::lock_guard<std::mutex> g (lock);
            barValue = v;
            if (text != nullptr)
                barText = *text;
        };
        h.downloadsFolder = [downloads] { return downloads; };
        return h;
    }
};

// Writes every callback into one log, in the order of the calls. Comparing the whole log therefore
// checks which actions ran, their order, and that no other one ran.
struct Actions
{
    juce::StringArray log;

    DownloadJobs::FirmwareDownloadedActions firmware (const juce::File& package)
    {
        DownloadJobs::FirmwareDownloadedActions a;
        a.closeWindow = [this] { log.add ("close"); };
        a.showMessage = [this] (const juce::String& t) { log.add ("box: " + t); };
        a.setChoiceButtonsVisible = [this] (bool v) { log.add (v ? "choices shown" : "choices hidden"); };
        // The size is read when the action runs, not when it is built, so "load 1000" shows that
        // the whole package was in place at that moment.
        a.loadPackage = [this, package] { log.add ("load " + juce::String (package.getSize())); };
        return a;
    }

    DownloadJobs::VersionCheckActions version()
    {
        DownloadJobs::VersionCheckActions a;
        a.showInformation = [this] (const juce::String& t) { log.add ("info: " + t); };
        a.openDownloadPage = [this] { log.add ("page"); };
        return a;
    }
};
} // namespace

TEST (DownloadJobs, FirmwareDownloadEndsInItsStateAndLoadsOnlyAWholePackage)
{
    LoopbackHttpServer server;
    const std::string package (1000, '\x42');

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
        bool refused;
        bool ok;
    };
    // The third Route value limits the bytes sent: 600 of the 1000 here, which must count as a
    // failure although the status is 200. A reply that gives no length at all still counts as a
    // success.
    const Case cases[] = {
        { "served", { 200, package }, false, true },
        { "served without a length", { 200, package, -1, false }, false, true },
        { "not found", { 404, "Not Found" }, false, false },
        { "cut short", { 200, package, 600 }, false, false },
        { "refused", {}, true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile scratch;
        const auto downloads = scratch.getFile().getChildFile ("Downloads");   // not there yet
        server.serve (firmwarePath.toStdString(), c.route);
        JobProbe probe;
        // In the refused case the jobs get a different base address, so the route set above plays
        // no part.
        DownloadJobs jobs (probe.hooks (downloads), c.refused ? LoopbackHttpServer::refusedBase() : server.base());

        // The thread code has to be the job's own before it runs, because the end only resets the
        // code and sets the state while that still holds.
        probe.threadOp = DownloadJobs::firmwareJob;
        jobs.runDownloadFirmwareJob();
        // The event stays signalled if the job ends before the wait begins. The 20 seconds are
        // only a limit that turns a hang into a failure.
        ASSERT_TRUE (probe.ended.wait (20000));

        // Success and failure end in the same state; only firmwareDownloadSucceeded() tells them
        // apart.
        EXPECT_EQ (probe.timerState.load(), DownloadJobs::firmwareDownloadedState);
        EXPECT_EQ (probe.threadOp.load(), -1);
        EXPECT_EQ (probe.exits.load(), 1);
        EXPECT_EQ (jobs.firmwareDownloadSucceeded(), c.ok);
        EXPECT_TRUE (downloads.isDirectory()) << "the Downloads folder is made";
        {
            const std::lock_guard<std::mutex> g (probe.lock);
            EXPECT_EQ (probe.barValue, c.ok ? 1.0 : 0.0);
            EXPECT_EQ (probe.barText, c.ok ? "Downloading firmware file..." : "Download failed.");
        }

        Actions actions;
        // Called by hand in place of the status timer. The window has to close before the box
        // appears, and a failure offers the choices again instead of loading.
        jobs.firmwareDownloaded (actions.firmware (jobs.firmwareTarget()));
        if (c.ok)
            EXPECT_EQ (actions.log, juce::StringArray ({ "close", "box: Firmware file downloaded to the Downloads folder.",
                                                         "choices hidden", "load 1000" }));
        else
        {
            EXPECT_EQ (actions.log, juce::StringArray ({ "close",
                                                         "box: Firmware download failed. Please check your network and try again.",
                                                         "choices shown" }));
            // Counts files and folders of any name, so a leftover partial file would fail here
            // too.
            EXPECT_EQ (downloads.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "no file left behind";
        }
    }
}

TEST (DownloadJobs, VersionCheckFromServedFiles)
{
    LoopbackHttpServer server;
    // The installed firmware in the cases with a pedal: a served 1.6.0 is up to date, 1.6.1 is
    // newer.
    const FirmwareVersion pedal { 1, 6, 0 };

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
        // Empty means no pedal is connected, and then the firmware numbers of the file must be
        // ignored.
        std::optional<FirmwareVersion> pedal;
        juce::StringArray log;
    };
    // The first three numbers are the firmware version, the next three the program's. Lines
    // starting with a slash are skipped, CRLF endings are accepted and numbers after the sixth are
    // ignored. The page opens only when the program itself is outdated: 1.5.4 against 1.5.3 opens
    // it, firmware 1.6.1 against 1.6.0 does not.
    const Case cases[] = {
        { "both up to date", { 200, "/ firmware\n1\n6\n0\n/ program\n1\n5\n3\n" }, pedal,
          { "info: DA Ridora (v1.5.3) and installed pedal firmware (v1.6.0) are both up to date." } },
        { "firmware outdated", { 200, "1\r\n6\r\n1\r\n1\r\n5\r\n3\r\n" }, pedal,
          { "info: The installed firmware is outdated (v1.6.0).\nCertain functionalities may not work properly.\n\n"
            "Please update to firmware v1.6.1." } },
        { "program outdated", { 200, "1\n6\n0\n1\n5\n4\n" }, pedal,
          { "info: DA Ridora is outdated (v1.5.3).\n\nPlease update to DA Ridora v1.5.4.", "page" } },
        { "both outdated", { 200, "1\n7\n0\n1\n6\n0\n9\n9\n9\n" }, pedal,
          { "info: DA Ridora and installed pedal firmware are outdated.\n\nPlease update DA Ridora to v1.6.0 and firmware to v1.7.0.",
            "page" } },
        { "no pedal, up to date", { 200, "9\n9\n9\n1\n5\n3\n" }, std::nullopt, { "info: DA Ridora (v1.5.3) is up to date." } },
        { "no pedal, outdated", { 200, "9\n9\n9\n2\n0\n0\n" }, std::nullopt,
          { "info: DA Ridora is outdated (v1.5.3).\n\nPlease update to DA Ridora v2.0.0.", "page" } },
        { "not found", { 404, "<html>404</html>" }, pedal, { juce::String ("info: ") + VersionCheck::downloadFailedText } },
        { "cut short", { 200, "1\n6\n0\n1\n5\n3\n", 5 }, pedal, { juce::String ("info: ") + VersionCheck::downloadFailedText } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile scratch;
        const auto downloads = scratch.getFile().getChildFile ("Downloads");
        server.serve (versionPath.toStdString(), c.route);
        JobProbe probe;
        DownloadJobs jobs (probe.hooks (downloads), server.base());
        // A marker that no case serves, so values left untouched by a failed read can be told from
        // values read.
        jobs.versionReference = { 7, 7, 7, 7, 7, 7 };

        probe.threadOp = DownloadJobs::versionJob;
        jobs.runDownloadVersionJob();
        ASSERT_TRUE (probe.ended.wait (20000));
        EXPECT_EQ (probe.timerState.load(), DownloadJobs::versionDownloadedState) << "a failure is reported too";
        EXPECT_EQ (probe.threadOp.load(), -1);

        Actions actions;
        const bool read = jobs.versionDownloaded (c.pedal, actions.version());
        EXPECT_EQ (actions.log, c.log);
        // Status 200 is not enough. The cut reply delivers 5 of 12 bytes, just the digits 1, 6 and
        // 0, and must not be taken for a version.
        EXPECT_EQ (read, c.route.status == 200 && c.route.sendBytes < 0);
        if (! read)
            EXPECT_EQ (jobs.versionReference, (VersionReference::Values { 7, 7, 7, 7, 7, 7 })) << "nothing compared";
        EXPECT_FALSE (jobs.versionTarget().exists()) << "read and deleted, or never written";
    }
}

// The program thread may have taken another job by the time a download ends:
// the end then leaves the thread code and the status code to that job, and
// its result is dropped (no file is left behind either).
TEST (DownloadJobs, AnEndActsOnItsOwnJobOnly)
{
    LoopbackHttpServer server;
    server.serve (versionPath.toStdString(), { 200, "1\n6\n0\n1\n5\n3\n" });
    server.serve (firmwarePath.toStdString(), { 200, std::string (1000, 'p') });

    struct Case
    {
        const char* name;
        // -1 stands for no other job or no other state. The cases change the thread code alone,
        // the state alone, and both.
        int otherJob, otherState;
        bool firmware;
    };
    const Case cases[] = {
        { "version file during an update", 132, -1, false },
        { "version file during the reboot's timer chain", -1, 103, false },
        { "firmware package during an update", 132, 100, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::TemporaryFile scratch;
        const auto downloads = scratch.getFile().getChildFile ("Downloads");
        JobProbe probe;
        DownloadJobs jobs (probe.hooks (downloads), server.base());

        // the other job's starter took the thread code after the download started
        probe.threadOp = c.otherJob;
        // Set before the run, so any write by the ending download would show as a changed value.
        probe.timerState = c.otherState;
        if (c.firmware)
            jobs.runDownloadFirmwareJob();
        else
            jobs.runDownloadVersionJob();
        ASSERT_TRUE (probe.ended.wait (20000));

        EXPECT_EQ (probe.threadOp.load(), c.otherJob);
        EXPECT_EQ (probe.timerState.load(), c.otherState);
        // The end is still announced when the result is dropped, so whoever waits for it is not
        // left waiting.
        EXPECT_EQ (probe.exits.load(), 1);
        if (! c.firmware)
            EXPECT_FALSE (jobs.versionTarget().exists()) << "a dropped version file is not left behind";
    }
}

// "Check for updates" of the retrieve-data dialog in the main window, with and
// without a pedal, into a home without a Downloads folder.
class CheckForUpdates : public MainComponentFixture
{
protected:
    LoopbackHttpServer server;
    ScopedHome home;
    // Collects the addresses instead of opening a browser. Unlike the boxes, it is not cleared
    // between checks.
    juce::Array<juce::URL> pagesOpened;

    std::unique_ptr<MainComponent> makeChecker()
    {
        auto s = seams();
        // 1 is the result of the chosen button; returning it at once keeps the test from blocking
        // on a modal dialog.
        s.runModalDialog = [] (juce::AlertWindow&) { return 1; };   // "Check for updates"
        s.internetAvailable = [] { return true; };
        s.openWebPage = [this] (const juce::URL& u) {
            pagesOpened.add (u);
            return true;
        };
        s.downloadHost = server.base();
        return std::make_unique<MainComponent> (s);
    }

    // runs the dialog, waits for the download's end and gives the timer its tick
    void check (MainComponent& main)
    {
        probe.boxes.clear();
        main.showRetrieveDataDialog();
        // At most 2000 rounds of 5 ms, about ten seconds. The message loop has to run here so that
        // messages posted meanwhile are delivered.
        for (int i = 0; i < 2000 && main.timerState != DownloadJobs::versionDownloadedState; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        // A failed ASSERT leaves only this helper; the calling test carries on after it.
        ASSERT_EQ (main.timerState.load(), DownloadJobs::versionDownloadedState);
        EXPECT_EQ (main.threadOp.load(), -1);
        // The tick is given by hand, so the test does not depend on the timer's interval. It must
        // show the result, clear the state and stop the timer.
        main.timerCallback();
        EXPECT_EQ (main.timerState.load(), -1);
        EXPECT_FALSE (main.isTimerRunning());
        // Lets the thread finish before the next check starts a download or the component is
        // destroyed.
        main.waitForThreadToExit (5000);
    }
};

TEST_F (CheckForUpdates, ComparesWithThePedalAndWithoutOne)
{
    ASSERT_FALSE (ProgramFolders::downloads().exists());
    // Firmware 1.6.3 is newer than the pedal's 1.6.2 while the program matches at 1.5.3, so the
    // box names only the firmware.
    server.serve (versionPath.toStdString(), { 200, "/ newest firmware\n1\n6\n3\n/ newest DA Ridora\n1\n5\n3\n" });

    auto main = makeChecker();   // the simulated pedal runs firmware 1.6.2
    ASSERT_EQ (main->isConnected, 1);
    check (*main);
    using Boxes = std::vector<std::pair<juce::String, juce::String>>;
    EXPECT_EQ (probe.boxes, (Boxes { { "Information", "The installed firmware is outdated (v1.6.2).\nCertain functionalities "
                                                      "may not work properly.\n\nPlease update to firmware v1.6.3." } }));
    EXPECT_TRUE (ProgramFolders::downloads().isDirectory()) << "the missing Downloads folder was made";
    EXPECT_FALSE (ProgramFolders::downloads().getChildFile ("quenbridge-ver-ref.txt").exists());

    // without a pedal only the program is compared; an outdated program opens the download page
    main.reset();
    // The pedals go while no main component exists, so the next one starts without a connection.
    sim->removeAllPedals();
    main = makeChecker();
    ASSERT_EQ (main->isConnected, 0);
    // The firmware numbers would be newer than the removed pedal's, yet the message may only speak
    // of the program.
    server.serve (versionPath.toStdString(), { 200, "1\n6\n3\n1\n6\n0\n" });
    check (*main);
    EXPECT_EQ (probe.boxes, (Boxes { { "Information", "DA Ridora is outdated (v1.5.3).\n\nPlease update to DA Ridora v1.6.0." } }));
    ASSERT_EQ (pagesOpened.size(), 1);
    // false leaves the query parameters out of the comparison.
    EXPECT_EQ (pagesOpened[0].toString (false), juce::String (DownloadAddresses::productDownloadPage));

    // a 404 page is not read as versions
    server.serve (versionPath.toStdString(), { 404, "<html>404: Not Found</html>" });
    check (*main);
    EXPECT_EQ (probe.boxes, (Boxes { { "Information", VersionCheck::downloadFailedText } }));
    // Still the one page from the check before: a failed download must not open another.
    EXPECT_EQ (pagesOpened.size(), 1);
}
