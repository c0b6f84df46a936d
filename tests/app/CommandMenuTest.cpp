// The command menu: its items and which are enabled with and without the
// pedal, every item's effect through the seams, the About window's place and
// the menu's quit going through the window's quit guard.
#include "app/MainComponentFixture.h"
#include "app/ApplicationProbe.h"
#include "common/Pump.h"
#include "common/SnapshotFile.h"

#include "app/Application.h"
#include "app/BankCommands.h"
#include "app/CommandMenu.h"
#include "platform/ProgramFolders.h"
#include "presets/ScopedHome.h"

#include <mutex>

namespace
{
// One line per entry: "[header]", "-", "id text" with " (off)" when disabled; submenus indented.
void describe (const juce::PopupMenu& menu, juce::StringArray& out, const juce::String& indent = {})
{
    // The iterator stays on one menu level by default, so submenus are walked by the recursive
    // call below, which adds two spaces of indent for each level.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        if (item.isSeparator)
            out.add (indent + "-");
        else if (item.isSectionHeader)
            out.add (indent + "[" + item.text + "]");
        else
        {
            // The text lines have no mark for a tick, so a ticked item is caught here instead of
            // in the comparison of the lists.
            EXPECT_FALSE (item.isTicked) << item.text;
            // An entry that opens a submenu is printed without its id: Backup gives ">Backup",
            // while its first child gives "  71 Backup now".
            out.add (indent + (item.subMenu != nullptr ? juce::String() : juce::String (item.itemID) + " ") + item.text
                     + (item.isEnabled ? "" : " (off)"));
            if (item.subMenu != nullptr)
                describe (*item.subMenu, out, indent + "  ");
        }
    }
}

// Builds the menu for one connection state and flattens it. The lines hold their own text, so two
// states can be compared without keeping either menu.
juce::StringArray describe (bool connected, bool inBootloader)
{
    juce::StringArray lines;
    describe (*CommandMenu::build (connected, inBootloader), lines);
    return lines;
}

} // namespace

TEST (CommandMenu, ItemsAndTheirEnabledStateFollowTheConnection)
{
    const juce::StringArray connected {
        "[Software]", "1 >About DA Ridora", "2 >Check for updates", "3 >Report a problem", "4 >Register your pedal",
        "[Pedal]", "5 >Firmware update", "6 >Factory reset", ">Backup", "  71 Backup now", "  72 Open backup folder", "8 >Restore",
        "[Config/Edit]", "9 >Global settings", "10 >MIDI CC number mapping",
        "[External Preset]", "11 >Import", ">Export", "  101 Single export", "  102 Batch export", "12 >Open external preset folder",
        "[References]", "13 >Algorithms references", "14 >MIDI implementation chart",
        "-", "15 >Quit"
    };
    EXPECT_EQ (describe (true, false), connected);

    // without the pedal the items that talk to it are off; the submenus stay enabled
    auto notConnected = connected;
    // The loop edits the copy in place. Each prefix includes the indent and the space after the
    // id, so "  71 " marks Backup now but leaves "  72 Open backup folder" enabled.
    for (auto& line : notConnected)
        for (auto id : { "2 ", "4 ", "6 ", "  71 ", "8 " })
            if (line.startsWith (id))
                line += " (off)";
    EXPECT_EQ (describe (false, false), notConnected);

    // the bootloader is never an application-mode connection
    auto bootloader = notConnected;
    // Only the last line differs from the list without a pedal. Firmware update keeps its enabled
    // state in the bootloader, and the items that need the application stay off.
    bootloader.set (bootloader.size() - 1, "15 >Quit updater");
    EXPECT_EQ (describe (false, true), bootloader);
}

TEST (CommandMenu, WebPagesShareOneSite)
{
    const juce::String site = CommandMenu::webSite;
    EXPECT_TRUE (site.startsWith ("https://"));
    // The expected addresses are built from the same constant that the code uses, so another host
    // needs no change here. Passing false leaves GET parameters out of the text.
    EXPECT_EQ (CommandMenu::webPage (2).toString (false), site + "/download-aurelmontane");
    EXPECT_EQ (CommandMenu::webPage (3).toString (false), site + "/contact-us");
    EXPECT_EQ (CommandMenu::webPage (4).toString (false), site + "/warranty");
    // An item without a page of its own gets an empty URL rather than the bare site.
    EXPECT_TRUE (CommandMenu::webPage (5).isEmpty());
}

TEST (CommandMenu, AboutWindowIsCentredOnTheDisplayHoldingMostOfTheWindow)
{
    // The window at x 1800 is 1230 wide and ends at 3030: 120 pixels lie on the first display and
    // 1110 on the second. The second rectangle of the chosen display gives the centre: 1920 + 1280
    // / 2 = 2560 and 1000 / 2 = 500.
    const std::vector<CommandMenu::Display> displays {
        { { 0, 0, 1920, 1080 }, { 0, 30, 1920, 1050 } },
        { { 1920, 0, 1280, 1024 }, { 1920, 0, 1280, 1000 } },
    };
    // mostly on the second display
    EXPECT_EQ (CommandMenu::aboutWindowCentre (displays, { 1800, 100, 1230, 731 }), juce::Point<int> (2560, 500));
    // The expected y is 30 + 1050 / 2 = 555. The first rectangle, 1080 high, would give 540, so
    // this also shows which of the two areas is used.
    EXPECT_EQ (CommandMenu::aboutWindowCentre (displays, { 100, 100, 1230, 731 }), juce::Point<int> (960, 555));
    // This window ends at x -1770 and touches no display. Like an empty display list, that gives
    // no centre at all, so a caller has to handle the empty optional.
    EXPECT_FALSE (CommandMenu::aboutWindowCentre (displays, { -3000, 0, 1230, 731 }).has_value());
    EXPECT_FALSE (CommandMenu::aboutWindowCentre ({}, { 0, 0, 1230, 731 }).has_value());
}

class CommandMenuItems : public MainComponentFixture
{
protected:
    // As a fixture member it is constructed before the test body runs and outlives the window that
    // the body makes.
    ScopedHome home;
};

TEST_F (CommandMenuItems, EveryItemReachesItsEffect)
{
    auto main = makeMain();
    ASSERT_EQ (main->isConnected, 1);

    // the folders are opened by pool jobs
    std::mutex effectsMutex;
    juce::StringArray effects;
    // Called from pool threads as well as from the test's own thread, so each append takes the
    // lock that the checks take too.
    auto effect = [&] (const juce::String& text) {
        const std::lock_guard<std::mutex> lock (effectsMutex);
        effects.add (text);
    };
    main->seams.openWebPage = [&] (const juce::URL& page) {
        effect ("url " + page.toString (false));
        return true;
    };
    main->seams.openDocument = [&] (const juce::File& file) {
        effect ("open " + file.getFileName());
        return true;
    };
    main->seams.requestQuit = [&] { effect ("quit"); };
    auto& bank = main->bankCommands->seams;
    bank.runConfirmation = [&] (juce::AlertWindow& w) {
        // The description is the title, then ". ", then the message. Cutting after the first ". "
        // that follows the title leaves just the question for the list.
        effect ("confirm " + w.getDescription().fromFirstOccurrenceOf (w.getName() + ". ", false, false));
        // 0 is the "Cancel" answer, so the reset and the backup stop at their question.
        return 0;
    };
    bank.chooseBackupFile = [&] (juce::FileChooser& chooser) {
        // Comparing addresses shows that Restore asks through the bank's own chooser. The empty
        // file returned below means that nothing was picked.
        effect (&chooser == main->bankCommands->backupFileChooser.get() ? "choose backup" : "choose other");
        return juce::File();
    };
    // Drops any box shown during start-up, so the check of item 5 can't be met by an older one.
    probe.boxes.clear();

    // Pairs an item id with a test of its effect. The test is called repeatedly, before and after
    // the item is chosen, so it must only look and change nothing.
    struct Case
    {
        int item;
        std::function<bool()> happened;
    };
    // The text is captured by value because the argument is gone when the check runs, while
    // effects is captured by reference so that later entries are seen.
    auto said = [&] (juce::String text) {
        return [&, text] {
            const std::lock_guard<std::mutex> lock (effectsMutex);
            return effects.contains (text);
        };
    };
    const Case cases[] = {
        { 1, [&] {
              // centred on the user area of the display the window is on
              const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (main->getScreenBounds());
              return main->aboutWindow->isCurrentlyModal() && display != nullptr
                     && main->aboutWindow->getBounds().getCentre() == display->userArea.getCentre();
          } },
        { 2, said ("url " + juce::String (CommandMenu::webSite) + "/download-aurelmontane") },
        { 3, said ("url " + juce::String (CommandMenu::webSite) + "/contact-us") },
        { 4, said ("url " + juce::String (CommandMenu::webSite) + "/warranty") },
        { 5, [&] { return ! probe.boxes.empty() && probe.boxes.back().first == "Firmware Update Info"
                          && probe.boxes.back().second == CommandMenu::firmwareUpdateText; } },
        { 6, said ("confirm Proceed to revert to factory-assigned presets?") },
        { 71, said ("confirm Proceed to create a backup\nfor the presets stored in your pedal?") },
        { 72, said ("open presets") },
        { 8, said ("choose backup") },
        { 9, [&] { return main->globalSettingsWindow != nullptr && main->globalSettingsWindow->isCurrentlyModal(); } },
        { 10, [&] { return main->midiMapWindow != nullptr && main->midiMapWindow->isCurrentlyModal(); } },
        { 11, [&] { return main->externalPanelWidth == 300; } },
        { 101, [&] { return main->exportPrompt != nullptr && main->exportPrompt->isCurrentlyModal(); } },
        { 102, [&] { return main->batchPrompt != nullptr && main->batchPrompt->isCurrentlyModal(); } },
        { 12, said ("open external") },
        { 13, said ("open algorithms-reference.pdf") },
        { 14, said ("open midi-implementation.pdf") },
        { 15, said ("quit") },
    };

    // a dismissed menu and an unknown item do nothing
    EXPECT_FALSE (CommandMenu::dispatch (0, main->menuActions()));
    // 7 is no item id: the seventh place in the menu is the Backup submenu, whose children are 71
    // and 72.
    EXPECT_FALSE (CommandMenu::dispatch (7, main->menuActions()));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.item);
        // The list of effects is not cleared between items, so each case needs a text of its own.
        // This check proves that the effect was absent until the item was chosen.
        EXPECT_FALSE (c.happened());
        main->menuItemChosen (c.item);
        // Some effects arrive later, from a pool job or through the message loop, so the check is
        // repeated while messages are pumped.
        EXPECT_TRUE (pumpUntil (c.happened));

        // close what stays open for the next item
        if (c.item == CommandMenu::globalSettings)
            main->closeGlobalSettingsDialog();
        if (c.item == CommandMenu::midiMapping)
            main->closeMidiMapDialog();
        // Ends the modal windows that have no close call here, such as the two export prompts.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        main->closeAboutWindow();
    }

    // ">Import" again closes the external library
    main->menuItemChosen (CommandMenu::import);
    // Item 11 left the panel 300 wide during the loop, so choosing it a second time brings the
    // width back to 0.
    EXPECT_EQ (main->externalPanelWidth, 0);
    // effects and its mutex are declared after main and are destroyed before it. A job still
    // running then would write through dead references, so the jobs are told to stop and are
    // awaited for up to 5000 ms.
    main->pool.removeAllJobs (true, 5000);
}

TEST (CommandMenuQuit, QuitPassesTheWindowsGuard)
{
    std::shared_ptr<SimHidInterface> sim = SimHidInterface::installAsDefault();
    sim->removeAllPedals();
    {
        // Declared before the application so that it outlives it. The enclosing block ends both
        // before the default HID interface is reset.
        QuitProbe quit;
        auto app = makeApplication (quit);
        app->initialise ({});
        auto* main = app->mainWindow->getMainComponent();
        ASSERT_NE (main, nullptr);

        // with the bootloader's text the item quits the same way
        for (int bootloader : { 0, 1 })
        {
            main->inBootloader = bootloader;
            juce::Component dialog;
            dialog.setSize (200, 100);
            dialog.addToDesktop (juce::ComponentPeer::windowIsTemporary);
            dialog.setVisible (true);
            // An open modal component is what makes the guard refuse. Passing false leaves the
            // keyboard focus alone.
            dialog.enterModalState (false);

            main->menuItemChosen (CommandMenu::quit);
            // The loop variable doubles as the count of earlier passes. Pass 0 expects 0 quits and
            // 1 refusal, then 1 quit once the dialog is gone; pass 1 expects 1 quit and 2
            // refusals, then 2 quits.
            EXPECT_EQ (quit.quits, bootloader);
            EXPECT_EQ (quit.refusalTexts().size(), bootloader + 1);
            EXPECT_EQ (quit.refusalTexts()[bootloader], Application::quitRefusedText);

            // The dialog lives on the stack, so it leaves the modal state and the desktop before
            // the pass ends. The same item then gets through.
            dialog.exitModalState (0);
            dialog.removeFromDesktop();
            main->menuItemChosen (CommandMenu::quit);
            EXPECT_EQ (quit.quits, bootloader + 1);
        }
        app->shutdown();
    }
    HidInterface::setDefault (nullptr);
}

TEST_F (CommandMenuItems, MenuOpensBelowItsButtonInTheWindow)
{
    auto main = makeMain();
    main->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
    main->setVisible (true);

    // Counted with the main window already on the desktop. The menu opens as a desktop component
    // of its own, so a higher count shows that it is there, and the last index is the topmost one.
    const int before = juce::Desktop::getInstance().getNumComponents();
    main->buttonClicked (main->menuButton.get());
    ASSERT_TRUE (pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > before; }));
    auto* popup = juce::Desktop::getInstance().getComponent (juce::Desktop::getInstance().getNumComponents() - 1);
    ASSERT_NE (popup, nullptr);
    // The menu can be listed before it has a size, and its bounds are used below.
    pumpUntil ([&] { return popup->getHeight() > 0; });

    // the menu drops from the button
    const auto button = main->menuButton->getScreenBounds();
    // Checks horizontal overlap only. A menu from x 100 to 300 passes for a button from 250 to
    // 350, since 100 <= 350 and 300 >= 250.
    EXPECT_TRUE (popup->getScreenBounds().getX() <= button.getRight() && popup->getScreenBounds().getRight() >= button.getX());

    {
        // the window with the open menu drawn where it stands
        auto image = main->createComponentSnapshot (main->getLocalBounds());
        {
            juce::Graphics g (image);
            // The menu is not a child of the window and is missing from its snapshot. The
            // difference of the screen positions gives its place in the image: a menu at (140, 90)
            // over a window at (100, 50) is drawn at (40, 40).
            const auto at = popup->getScreenPosition() - main->getScreenPosition();
            g.drawImageAt (popup->createComponentSnapshot (popup->getLocalBounds()), at.x, at.y);
        }
        writeSnapshot (image, "command-menu-open.png");
    }

    juce::PopupMenu::dismissAllActiveMenus();
    // The menu closes through the message loop. The window must stay on the desktop until the
    // count is back, because removing it first would lower the count by one and spoil the
    // comparison.
    pumpUntil ([&] { return juce::Desktop::getInstance().getNumComponents() == before; });
    main->removeFromDesktop();
}
