// The "Firmware Download" window around the pedal link's progress bar: the
// whole firmware download in the main window, from the window opening to the
// status timer's end, served, held half way and failing.
#include "app/MainComponentFixture.h"

#include "app/DownloadJobs.h"
#include "app/DownloadWindow.h"
#include "common/LoopbackHttpServer.h"
#include "presets/ScopedHome.h"

#include <cstdlib>

namespace
{
// Writes a snapshot when RIDORA_SNAPSHOTS names a folder (for looking at, never compared).
void writeSnapshot (juce::Component& c, const char* name)
{
    const char* folder = std::getenv ("RIDORA_SNAPSHOTS");
    if (folder == nullptr || *folder != '/')
        return;
    const auto file = juce::File (folder).getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (c.createComponentSnapshot (c.getLocalBounds()), out);
}

void pumpUntil (const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && ! done(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

class FirmwareDownloadWindow : public MainComponentFixture
{
protected:
    LoopbackHttpServer server;
    ScopedHome home;
    std::unique_ptr<juce::AlertWindow> firmwareWindow;
    juce::StringArray shown;

    std::unique_ptr<MainComponent> makeMainWithServer()
    {
        auto s = seams();
        s.downloadHost = server.base();
        return std::make_unique<MainComponent> (s);
    }

    // What the download button does once the probe found a connection.
    void startDownload (MainComponent& main)
    {
        main.usb->setProgress (main.usb->progress, DownloadJobs::downloadingText, juce::Colour (MainComponent::barColour));
        DownloadWindow::open (firmwareWindow, *main.usb);
        main.threadOp = DownloadJobs::firmwareJob;
        main.startThread();
    }

    // The status timer's state 108.
    void endDownload (MainComponent& main)
    {
        pumpUntil ([&] { return main.timerState == DownloadJobs::firmwareDownloadedState; });
        ASSERT_EQ (main.timerState.load(), DownloadJobs::firmwareDownloadedState);
        main.timerState = -1;
        DownloadJobs::FirmwareDownloadedActions a;
        a.closeWindow = [this] { DownloadWindow::close (firmwareWindow.get()); };
        a.showMessage = [this] (const juce::String& t) { shown.add (t); };
        a.setChoiceButtonsVisible = [] (bool) {};
        a.loadPackage = [this] { shown.add ("loaded"); };
        main.downloads->firmwareDownloaded (a);
        main.waitForThreadToExit (5000);
    }
};

TEST_F (FirmwareDownloadWindow, ShowsTheBarWhileDownloadingAndClosesWhenItEnds)
{
    const std::string package (400000, '\x5A');
    server.serve (DownloadAddresses::firmwarePath, { 200, package, -1, true, 100000 });   // held a quarter of the way
    auto main = makeMainWithServer();
    main->setSize (1230, 731);
    auto* usb = main->usb.get();
    const auto stripBounds = usb->getBounds();
    const int stripIndex = main->getIndexOfChildComponent (usb);

    startDownload (*main);
    auto* window = dynamic_cast<DownloadWindow*> (firmwareWindow.get());
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Firmware Download");
    EXPECT_TRUE (window->isCurrentlyModal());
    EXPECT_EQ (usb->getParentComponent(), window) << "the bar is lent to the window";

    pumpUntil ([&] { return std::abs (usb->progress - 0.25) < 0.011; });
    EXPECT_NEAR (usb->progress, 0.25, 0.01);
    EXPECT_EQ (usb->getProgressText(), "Downloading firmware file...");
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);   // let the bar catch up
    writeSnapshot (*window, "firmware-download-in-progress.png");

    server.release();
    endDownload (*main);
    EXPECT_EQ (shown, juce::StringArray ({ "Firmware file downloaded to the Downloads folder.", "loaded" }));
    EXPECT_FALSE (window->isVisible());
    EXPECT_FALSE (window->isCurrentlyModal());
    EXPECT_EQ (usb->getParentComponent(), main.get()) << "the bar is back in its place";
    EXPECT_EQ (main->getIndexOfChildComponent (usb), stripIndex);
    EXPECT_EQ (usb->getBounds(), stripBounds);
    EXPECT_DOUBLE_EQ (usb->progress, 1.0);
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
        shown.clear();
        server.serve (DownloadAddresses::firmwarePath, c.route);
        startDownload (*main);
        auto* window = firmwareWindow.get();
        endDownload (*main);

        EXPECT_EQ (shown, juce::StringArray ({ DownloadJobs::firmwareFailedText })) << "nothing loaded";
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
    main = std::make_unique<MainComponent> (s);
    shown.clear();
    startDownload (*main);
    endDownload (*main);
    EXPECT_EQ (shown, juce::StringArray ({ DownloadJobs::firmwareFailedText }));
    EXPECT_FALSE (firmwareWindow->isCurrentlyModal());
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

    // the window first, as the main component's holder goes, then the rest: nothing waits for the server
    firmwareWindow.reset();
    main.reset();
    EXPECT_FALSE (UpdateDownloader::partialFileFor (target).exists());
    EXPECT_FALSE (target.exists());
    server.release();
}
