// The "Firmware Download" window around the pedal link's progress bar: the
// whole firmware download in the main window, from the window opening to the
// status timer's end, served, held half way and failing.
#include "app/MainComponentFixture.h"
#include "common/SnapshotFile.h"
#include "common/Pump.h"

#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"
#include "app/DialogKinds.h"
#include "common/LoopbackHttpServer.h"
#include "link/FirmwarePackageBuilder.h"
#include "link/QZ_updatePanel.h"
#include "presets/ScopedHome.h"

#include <cstdlib>

namespace
{
} // namespace

class FirmwareDownloadWindow : public MainComponentFixture
{
protected:
    LoopbackHttpServer server;
    ScopedHome home;

    std::unique_ptr<MainComponent> makeMainWithServer (UpdateDownloader::Timeouts timeouts = {})
    {
        auto s = seams();
        s.downloadHost = server.base();
        s.internetAvailable = [] { return true; };
        s.downloadTimeouts = timeouts;
        return std::make_unique<MainComponent> (s);
    }

    // The update panel's "I do not have the files." button.
    void startDownload (MainComponent& main)
    {
        probe.boxes.clear();
        main.buttonClicked (main.updatePanel->downloadButton.get());
    }

    // The download ends in the status timer's state 108, which closes the window.
    void endDownload (MainComponent& main)
    {
        ASSERT_TRUE (pumpUntil ([&] {
            return ! main.isThreadRunning() && main.timerState.load() == -1 && main.firmwareWindow != nullptr
                   && ! main.firmwareWindow->isCurrentlyModal();
        }));
    }

    // The texts of the boxes shown since the download started.
    juce::StringArray shown() const
    {
        juce::StringArray texts;
        for (const auto& box : probe.boxes)
            texts.add (box.second);
        return texts;
    }
};

TEST_F (FirmwareDownloadWindow, ShowsTheBarWhileDownloadingAndClosesWhenItEnds)
{
    const auto packageBytes = FirmwarePackageBuilder().bytes();
    const std::string package (packageBytes.begin(), packageBytes.end());
    // held part of the way, at a multiple of the download's 32 KiB reads
    const long held = 65536;
    const double heldFraction = (double) held / (double) package.size();
    server.serve (DownloadAddresses::firmwarePath, { 200, package, -1, true, held });
    auto main = makeMainWithServer();
    main->setSize (1230, 731);
    auto* usb = main->usb.get();
    const auto stripBounds = usb->getBounds();
    const int stripIndex = main->getIndexOfChildComponent (usb);

    startDownload (*main);
    auto* window = dynamic_cast<DownloadWindow*> (main->firmwareWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Firmware Download");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (usb->getParentComponent(), window) << "the bar is lent to the window";

    pumpUntil ([&] { return std::abs (usb->progress - heldFraction) < 0.011; });
    EXPECT_NEAR (usb->progress, heldFraction, 0.01);
    EXPECT_EQ (usb->getProgressText(), "Downloading firmware file...");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);   // let the bar catch up
    writeSnapshot (*window, "firmware-download-in-progress.png");

    server.release();
    endDownload (*main);
    EXPECT_EQ (shown(), juce::StringArray ({ "Firmware file downloaded to the Downloads folder." }));
    EXPECT_NE (main->updatePanel->firmwareFile, nullptr) << "the package is loaded into the update panel";
    EXPECT_EQ (main->updatePanel->packageVersionText, "Firmware 1.6.2");
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isCurrentlyModal());
    EXPECT_EQ (usb->getParentComponent(), main.get()) << "the bar is back in its place";
    EXPECT_EQ (main->getIndexOfChildComponent (usb), stripIndex);
    EXPECT_EQ (usb->getBounds(), stripBounds);
    EXPECT_EQ (usb->getProgressText(), "- Ready -") << "the loader's bar after the package was read";
    EXPECT_EQ (main->downloads->firmwareTarget().getSize(), (juce::int64) package.size());
}

TEST_F (FirmwareDownloadWindow, AFailedDownloadClosesTheWindowAndSaysSo)
{
    auto main = makeMainWithServer();
    main->setSize (1230, 731);
    const auto target = main->downloads->firmwareTarget();

    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
    };
    const Case cases[] = {
        { "not found", { 404, "<html>404: Not Found</html>" } },
        { "cut short", { 200, std::string (5000, 'x'), 2000 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (DownloadAddresses::firmwarePath, c.route);
        startDownload (*main);
        auto* window = main->firmwareWindow.get();
        endDownload (*main);

        EXPECT_EQ (shown(), juce::StringArray ({ DownloadJobs::firmwareFailedText })) << "nothing loaded";
        EXPECT_EQ (main->updatePanel->firmwareFile, nullptr);
        EXPECT_TRUE (main->updatePanel->downloadButton->isVisible()) << "the choices are offered again";
        EXPECT_FALSE (window->isVisible());
        EXPECT_EQ (main->usb->getParentComponent(), main.get());
        EXPECT_EQ (main->usb->getProgressText(), "Download failed.");
        EXPECT_FALSE (target.exists()) << "no file left behind";
        EXPECT_FALSE (target.getSiblingFile ("qz-newest-firmware.fdt.part").exists());
    }

    // the box the user sees instead of the window
    juce::AlertWindow box ("DA Ridora", DownloadJobs::firmwareFailedText, juce::MessageBoxIconType::NoIcon);
    box.addButton ("OK", 1);
    box.setSize (box.getWidth(), box.getHeight());
    writeSnapshot (box, "firmware-download-failed.png");

    // a refused connection ends the same way: the window does not stay open
    main.reset();
    auto s = seams();
    s.downloadHost = LoopbackHttpServer::refusedBase();
    s.internetAvailable = [] { return true; };
    main = std::make_unique<MainComponent> (s);
    startDownload (*main);
    endDownload (*main);
    EXPECT_EQ (shown(), juce::StringArray ({ DownloadJobs::firmwareFailedText }));
    EXPECT_FALSE (target.exists());
}

TEST_F (FirmwareDownloadWindow, ClosingTheProgramStopsARunningDownload)
{
    server.serve (DownloadAddresses::firmwarePath, { 200, std::string (300000, 'q'), -1, true, 50000 });
    auto main = makeMainWithServer();
    const auto target = main->downloads->firmwareTarget();
    startDownload (*main);
    pumpUntil ([&] { return UpdateDownloader::partialFileFor (target).getSize() > 0; });
    ASSERT_TRUE (UpdateDownloader::partialFileFor (target).exists());

    // nothing waits for the server
    main.reset();
    EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
    EXPECT_FALSE (target.exists());
    server.release();
}

TEST_F (FirmwareDownloadWindow, WithoutAConnectionNothingStarts)
{
    auto s = seams();
    s.downloadHost = server.base();
    s.internetAvailable = [] { return false; };
    auto main = std::make_unique<MainComponent> (s);
    startDownload (*main);

    EXPECT_EQ (shown(), juce::StringArray ({ DialogKinds::noInternetText }));
    EXPECT_EQ (main->firmwareWindow, nullptr);
    EXPECT_FALSE (main->isThreadRunning());
    EXPECT_TRUE (main->updatePanel->downloadButton->isVisible());
    EXPECT_TRUE (main->updatePanel->haveFileButton->isVisible());
}

// The window holds while the package downloads: Escape, Return and its close
// button do nothing. Its "Cancel" ends the download as a failed one; a server
// that stops sending or never answers ends it at its time-out the same way.
// Each keeps the package downloaded before and closes the window.
TEST_F (FirmwareDownloadWindow, CancelAndTimeOutsEndTheDownloadAsAFailure)
{
    const std::string package (200000, 'n');
    struct Case
    {
        const char* name;
        LoopbackHttpServer::Route route;
        bool cancel;
    };
    const Case cases[] = {
        { "cancelled", { 200, package, -1, true, 40960 }, true },
        { "stalled half way", { 200, package, -1, true, 40960 }, false },
        { "silent", { 200, package, -1, true, -1, true }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        server.serve (DownloadAddresses::firmwarePath, c.route);
        auto main = makeMainWithServer (c.cancel ? UpdateDownloader::Timeouts { 60000, 60000 }
                                                 : UpdateDownloader::Timeouts { 300, 300 });
        main->setSize (1230, 731);
        const auto target = main->downloads->firmwareTarget();
        target.getParentDirectory().createDirectory();
        target.replaceWithText ("the package of before");

        startDownload (*main);
        auto* window = dynamic_cast<DownloadWindow*> (main->firmwareWindow.get());
        ASSERT_NE (window, nullptr);
        ASSERT_NE (window->cancelButton(), nullptr);
        EXPECT_EQ (window->cancelButton()->getButtonText(), "Cancel");
        for (auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
            EXPECT_TRUE (window->keyPressed (juce::KeyPress (key)));
        window->userTriedToCloseWindow();
        EXPECT_TRUE (window->isCurrentlyModal());
        EXPECT_TRUE (probe.boxes.empty());

        if (c.cancel)
        {
            ASSERT_TRUE (pumpUntil ([&] { return UpdateDownloader::partialFileFor (target).getSize() > 0; }));
            EXPECT_TRUE (window->isCurrentlyModal());
            window->cancelButton()->triggerClick();
        }
        endDownload (*main);

        EXPECT_EQ (shown(), juce::StringArray ({ DownloadJobs::firmwareFailedText }));
        EXPECT_FALSE (window->isVisible());
        EXPECT_EQ (main->usb->getParentComponent(), main.get());
        EXPECT_EQ (main->usb->getProgressText(), "Download failed.");
        EXPECT_TRUE (main->updatePanel->downloadButton->isVisible()) << "the choices are offered again";
        EXPECT_EQ (target.loadFileAsString(), "the package of before");
        EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
        EXPECT_EQ (main->threadOp.load(), -1);

        main.reset();
        target.deleteFile();
    }
    server.release();
}

TEST_F (FirmwareDownloadWindow, ClosingTheProgramDuringASilentDownloadDoesNotSitOutItsTimeOut)
{
    server.serve (DownloadAddresses::firmwarePath, { 200, "x", -1, true, -1, true });
    auto main = makeMainWithServer();
    startDownload (*main);
    ASSERT_TRUE (pumpUntil ([&] { return server.requests() == 1; }));

    // the download itself ends within about a second (a loaded machine may take a
    // few); the rest of the teardown (a whole window under the sanitizers) is not
    // what is timed, only that it never sits out the ten seconds of the connection
    // time-out
    const auto t0 = juce::Time::getMillisecondCounterHiRes();
    main->downloads.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 5000.0);
    main.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - t0, 10000.0);
    server.release();
}
