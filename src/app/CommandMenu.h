#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// The maker's web site behind the menu's web pages; a build may point it elsewhere.
#ifndef RIDORA_MAKER_WEB_SITE
 #define RIDORA_MAKER_WEB_SITE "https://www.quenbridge.example"
#endif

/**
    The main window's command menu: its items, which of them need an
    application-mode connection, and the dispatch of a chosen item to the
    action its owner gives for it. The menu is built afresh on every click.
*/
class CommandMenu
{
public:
    enum Item
    {
        about = 1,
        checkForUpdates = 2,
        reportProblem = 3,
        registerPedal = 4,
        firmwareUpdate = 5,
        factoryReset = 6,
        backupNow = 71,
        openBackupFolder = 72,
        restore = 8,
        globalSettings = 9,
        midiMapping = 10,
        import = 11,
        singleExport = 101,
        batchExport = 102,
        openExternalFolder = 12,
        algorithmsReference = 13,
        midiChart = 14,
        quit = 15
    };

    static constexpr const char* webSite = RIDORA_MAKER_WEB_SITE;

    static constexpr const char* firmwareUpdateTitle = "Firmware Update Info";
    static constexpr const char* firmwareUpdateText =
        "1. Power off the Aurelmontane.\n"
        "2. Hold both A & C footswitches and plug in power. The screen should show firmware update mode.\n"
        "3. Press Connect, and follow instruction on the screen.\n"
        "4. Proceed to update the pedal, and wait until the pedal reboots.\n";

    /** The menu as the "Menu" button shows it; connected enables the items that need the pedal. */
    static std::unique_ptr<juce::PopupMenu> build (bool connected, bool inBootloader);

    /** The web page an item opens (items 2, 3, 4), or an empty address for any other item. */
    static juce::URL webPage (int item);

    /** Each item's action; an item without one does nothing. */
    using Actions = std::map<int, std::function<void()>>;

    /** Runs the action of the chosen item; false when there is none (0 = the menu was dismissed). */
    static bool dispatch (int item, const Actions& actions);

    /** A display as the About window's placing sees it. */
    struct Display
    {
        juce::Rectangle<int> totalArea;
        juce::Rectangle<int> userArea;
    };

    /**
        Where the About window is centred: the middle of the user area of the
        display whose whole area overlaps the main component's screen bounds the
        most; nothing when no display overlaps it.
    */
    static std::optional<juce::Point<int>> aboutWindowCentre (const std::vector<Display>& displays,
                                                              juce::Rectangle<int> componentScreenBounds);
    /** The displays of the desktop. */
    static std::vector<Display> desktopDisplays();
};
