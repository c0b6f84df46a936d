// Where the confirmations of the preset and bank commands open: their size,
// centred on the main window, answered "Cancel" so nothing else happens.
#include "app/MainComponentFixture.h"

#include "app/BankCommands.h"
#include "app/PresetCommands.h"

#include <functional>

// Runs five preset and bank commands on a real main component and catches each confirmation before
// it would be shown. One recording function is put into both the window's and the bank's dialog
// seam; it notes the bounds and answers 0. Each command must therefore ask exactly once, and the
// recorded bounds are compared with the expected size and the window's centre. The window is a
// fixture member so that TearDown can destroy it before the base fixture takes down its own state.
class ConfirmationDialogPlaces : public MainComponentFixture
{
protected:
    std::unique_ptr<MainComponent> main;

    void TearDown() override
    {
        main.reset();
        MainComponentFixture::TearDown();
    }
};

TEST_F (ConfirmationDialogPlaces, EachConfirmationHasItsSizeCentredOnTheWindow)
{
    main = makeMain();
    main->setTopLeftPosition (17, 23);   // anywhere but the screen's corner
    std::vector<juce::Rectangle<int>> asked;
    const auto record = [&] (juce::AlertWindow& w) {
        asked.push_back (w.getScreenBounds());
        return 0;   // "Cancel"
    };
    main->seams.runModalDialog = record;
    main->bankCommands->seams.runConfirmation = record;

    struct Case { const char* what; std::function<void()> command; int width, height; };
    const Case cases[] = {
        { "write", [&] { main->presetCommands->writePreset (4); }, 350, 180 },
        { "copy", [&] { main->presetCommands->copyPreset (1, 5); }, 350, 180 },
        { "swap", [&] { main->presetCommands->swapPresets (2, 7); }, 350, 180 },
        { "backup", [&] { main->bankCommands->backupPrompt(); }, 350, 200 },
        { "factory reset", [&] { main->bankCommands->factoryResetCommand(); }, 350, 200 },
    };
    const auto centre = main->getScreenBounds().getCentre();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        asked.clear();
        c.command();
        ASSERT_EQ (asked.size(), 1u) << "one confirmation";
        EXPECT_EQ (asked[0].getWidth(), c.width);
        EXPECT_EQ (asked[0].getHeight(), c.height);
        // Halving whole pixels can cost one: a dialog 180 high in a window 731 high has 275.5
        // pixels above it.
        EXPECT_LE (std::abs (asked[0].getCentreX() - centre.x), 1);
        EXPECT_LE (std::abs (asked[0].getCentreY() - centre.y), 1);
    }
}
