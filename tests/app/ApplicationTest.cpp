/*
 * Runs the real Application and MainComponent against a simulated HID interface without pedals,
 * and checks how the window opens, when a quit is allowed, and how the component is torn down. A
 * test that opens the window goes through makeApplication, initialise and shutdown, in that order.
 * QuitProbe stands in for the real quit and refusal box, so a quit only raises a counter and a
 * refusal only adds three strings. The simulated interface is a process-wide default, so NoPedal
 * has to be declared before the application or component that uses it and be destroyed after it.
 */
#include <gtest/gtest.h>

#include "app/Application.h"
#include "app/ApplicationProbe.h"
#include "app/MainComponent.h"
#include "common/Pump.h"
#include "link/HidInterface.h"
#include "look/QZ_theme.h"
#include "sim/SimHidInterface.h"

namespace
{
// The program's own HID path with no pedal attached (no real device is ever touched).
struct NoPedal
{
    // Installing happens in the member initialiser, so the simulated interface is already the
    // default when the constructor body removes its pedals. The destructor clears the default
    // again, so the next test doesn't inherit it.
    std::shared_ptr<SimHidInterface> sim = SimHidInterface::installAsDefault();
    NoPedal() { sim->removeAllPedals(); }
    ~NoPedal() { HidInterface::setDefault(nullptr); }
};
} // namespace

TEST(Application, NameAndVersionAreTheSameText)
{
    QuitProbe probe;
    auto app = makeApplication(probe);
    EXPECT_EQ(app->getApplicationName(), "DA Ridora 1.5.3");
    EXPECT_EQ(app->getApplicationVersion(), "DA Ridora 1.5.3");
}

TEST(Application, WindowOpensAtContentSizeWithMinimiseAndCloseOnly)
{
    NoPedal noPedal;
    QuitProbe probe;
    auto app = makeApplication(probe);
    app->initialise({});
    ASSERT_NE(app->mainWindow, nullptr);
    auto& window = *app->mainWindow;

    EXPECT_EQ(window.getName(), "DA Ridora 1.5.3");
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isOnDesktop());
    EXPECT_TRUE(window.isUsingNativeTitleBar());
    EXPECT_TRUE(window.isResizable());
    const auto& children = window.getChildren();
    // The corner resizer is a direct child of the window and is found by its type, since the
    // window offers no accessor for it here.
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](auto* c) {
        return dynamic_cast<juce::ResizableCornerComponent*>(c) != nullptr;
    }));

    auto* main = window.getMainComponent();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getWidth(), 1230);
    EXPECT_EQ(main->getHeight(), 731);
    // the background comes from the component's scheme-7 theme, the default by the time the window is made
    EXPECT_EQ(window.getBackgroundColour(), main->themes[2]->findColour(juce::ResizableWindow::backgroundColourId));
    // no pedal: the window opens all the same, with the failed connect in the log
    EXPECT_EQ(main->pedalIdText(), "AMTN-xxxxxx");
    EXPECT_TRUE(main->logEditor->getText().contains("Pedal is not found."));

    const auto area = juce::Desktop::getInstance().getDisplays().getDisplayForRect(window.getScreenBounds())->userArea;
    // The centre may be off by one pixel, because halving an odd width or height rounds.
    EXPECT_NEAR(window.getScreenBounds().getCentreX(), area.getCentreX(), 1);
    EXPECT_NEAR(window.getScreenBounds().getCentreY(), area.getCentreY(), 1);
    const int style = window.getDesktopWindowStyleFlags();
    EXPECT_NE(style & juce::ComponentPeer::windowHasMinimiseButton, 0);
    EXPECT_NE(style & juce::ComponentPeer::windowHasCloseButton, 0);
    EXPECT_EQ(style & juce::ComponentPeer::windowHasMaximiseButton, 0);

    app->shutdown();
    EXPECT_EQ(app->mainWindow, nullptr);
}

TEST(Application, QuitIsRefusedWhileAModalDialogBlocksTheWindow)
{
    NoPedal noPedal;
    QuitProbe probe;
    auto app = makeApplication(probe);
    app->initialise({});

    // The dialog lives on the stack and the modal manager doesn't own it, so the test ends its
    // modal state and takes it off the desktop itself.
    juce::Component dialog;
    dialog.setSize(200, 100);
    dialog.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    dialog.setVisible(true);
    dialog.enterModalState(false);

    app->mainWindow->closeButtonPressed();
    EXPECT_EQ(probe.quits, 0);
    EXPECT_EQ(probe.shown, juce::StringArray({ "DA Ridora",
                                               "Updating still on process. Please do not close the program just yet.",
                                               "Go back" }));
    EXPECT_NE(app->mainWindow, nullptr);

    dialog.exitModalState(0);
    dialog.removeFromDesktop();
    // The second attempt takes the other way to quit, the system's request. One refusal is three
    // strings, so a size still at 3 shows that no second box appeared.
    app->systemRequestedQuit();
    EXPECT_EQ(probe.quits, 1);
    EXPECT_EQ(probe.shown.size(), 3);

    app->shutdown();
}

// A close of the window while the command menu is open: the menu is no dialog,
// the program ends as it does with the menu closed; with a dialog open under the
// menu the quit is refused as without it.
TEST(Application, CloseWithTheMenuOpenQuitsUnlessADialogIsOpen)
{
    NoPedal noPedal;
    for (const bool dialogOpen : { false, true })
    {
        SCOPED_TRACE(dialogOpen ? "a dialog open" : "no dialog");
        QuitProbe probe;
        auto app = makeApplication(probe);
        app->initialise({});
        auto& window = *app->mainWindow;
        juce::Component dialog;
        if (dialogOpen)
        {
            dialog.setSize(200, 100);
            dialog.addToDesktop(juce::ComponentPeer::windowIsTemporary);
            dialog.setVisible(true);
            dialog.enterModalState(false);
        }
        auto* main = window.getMainComponent();
        main->buttonClicked(main->menuButton.get());
        auto* modal = juce::ModalComponentManager::getInstance();
        // The menu may become modal only once messages run, so the count is pumped for: 1 for the
        // menu alone, 2 with the dialog beneath it.
        ASSERT_TRUE(pumpUntil([&] { return modal->getNumModalComponents() == (dialogOpen ? 2 : 1); })) << "no menu opened";

        window.closeButtonPressed();
        EXPECT_EQ(probe.quits, dialogOpen ? 0 : 1);
        EXPECT_EQ(probe.refusalTexts().size(), dialogOpen ? 1 : 0);
        // The close dismisses the menu in both rounds, so only the dialog may remain modal.
        EXPECT_EQ(modal->getNumModalComponents(), dialogOpen ? 1 : 0) << "the menu is still open";

        if (dialogOpen)
        {
            dialog.exitModalState(0);
            dialog.removeFromDesktop();
        }
        app->shutdown();
    }
}

TEST(MainComponent, TeardownWaitsForARunningPoolJobWithoutKillingIt)
{
    // The job ends only when asked to, and sets the flag as its last step. A thread killed midway
    // would leave the flag false.
    struct Job : juce::ThreadPoolJob
    {
        std::atomic<bool>& ended;
        explicit Job(std::atomic<bool>& e) : juce::ThreadPoolJob("busy"), ended(e) {}
        JobStatus runJob() override
        {
            while (!shouldExit())
                juce::Thread::sleep(1);
            ended = true;
            return jobHasFinished;
        }
    };

    NoPedal noPedal;
    // The flag is declared outside the block because the job writes it while the component is
    // being destroyed.
    std::atomic<bool> ended { false };
    {
        MainComponent main;
        EXPECT_EQ(main.getWidth(), 1230);
        EXPECT_EQ(main.getHeight(), 731);
        // Passing true hands the job to the pool, which deletes it. The loop below waits until it
        // really runs, since a job still queued could be removed without ever setting the flag.
        main.pool.addJob(new Job(ended), true);
        while (main.pool.getNumJobs() > 0 && !main.pool.isJobRunning(main.pool.getJob(0)))
            juce::Thread::sleep(1);
    }
    EXPECT_TRUE(ended.load());
}
