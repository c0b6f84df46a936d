/*
 * Builds the command menu and turns a chosen item into an action. The item ids tie the parts
 * together: build gives them to the entries, dispatch looks the chosen one up in the caller's
 * table, and webPage maps some of them to a page of the web site. Apart from that,
 * aboutWindowCentre finds the place for a window from the display areas that desktopDisplays
 * collects. Nothing is kept between calls, so the menu is built anew for the current connection
 * state.
 */
#include "app/CommandMenu.h"

// Without a connection five entries are greyed out: the update check, the registration, the
// factory reset, "Backup now" and the restore.
std::unique_ptr<juce::PopupMenu> CommandMenu::build (bool connected, bool inBootloader)
{
    auto menu = std::make_unique<juce::PopupMenu>();

    menu->addSectionHeader ("Software");
    menu->addItem (about, ">About DA Ridora", true);
    menu->addItem (checkForUpdates, ">Check for updates", connected);
    menu->addItem (reportProblem, ">Report a problem", true);
    menu->addItem (registerPedal, ">Register your pedal", connected);

    menu->addSectionHeader ("Pedal");
    menu->addItem (firmwareUpdate, ">Firmware update", true);
    menu->addItem (factoryReset, ">Factory reset", connected);
    juce::PopupMenu backup;
    backup.addItem (backupNow, "Backup now", connected);
    backup.addItem (openBackupFolder, "Open backup folder", true);
    // The submenu is copied into the menu, so the local one may go out of scope.
    menu->addSubMenu (">Backup", backup, true);
    menu->addItem (restore, ">Restore", connected);

    menu->addSectionHeader ("Config/Edit");
    menu->addItem (globalSettings, ">Global settings", true);
    menu->addItem (midiMapping, ">MIDI CC number mapping", true);

    menu->addSectionHeader ("External Preset");
    menu->addItem (import, ">Import", true);
    juce::PopupMenu exports;
    exports.addItem (singleExport, "Single export", true);
    exports.addItem (batchExport, "Batch export", true);
    menu->addSubMenu (">Export", exports, true);
    menu->addItem (openExternalFolder, ">Open external preset folder", true);

    menu->addSectionHeader ("References");
    menu->addItem (algorithmsReference, ">Algorithms references", true);
    menu->addItem (midiChart, ">MIDI implementation chart", true);

    menu->addSeparator();
    // Both labels share one id, so dispatch makes no difference between them.
    menu->addItem (quit, inBootloader ? ">Quit updater" : ">Quit", true);
    return menu;
}

juce::URL CommandMenu::webPage (int item)
{
    const juce::String site (webSite);
    switch (item)
    {
        case checkForUpdates: return juce::URL (site + "/download-aurelmontane");
        case reportProblem: return juce::URL (site + "/contact-us");
        case registerPedal: return juce::URL (site + "/warranty");
        // An empty URL tells the caller that the item has no web page.
        default: return {};
    }
}

bool CommandMenu::dispatch (int item, const Actions& actions)
{
    const auto found = actions.find (item);
    // A menu closed without a choice gives 0, which runs nothing even if the table has an entry
    // for it. An empty function is refused too, since calling it would throw.
    if (item == 0 || found == actions.end() || ! found->second)
        return false;
    found->second();
    return true;
}

std::optional<juce::Point<int>> CommandMenu::aboutWindowCentre (const std::vector<Display>& displays,
                                                                juce::Rectangle<int> componentScreenBounds)
{
    const Display* best = nullptr;
    int bestArea = 0;
    for (const auto& d : displays)
    {
        const auto overlap = d.totalArea.getIntersection (componentScreenBounds);
        const int area = overlap.getWidth() * overlap.getHeight();
        // Strictly greater: on a tie the earlier display stays, and one without overlap is not
        // taken. A component 1000 x 600 at x = 1500 across two displays 1920 wide covers 420 x 600
        // on the first and 580 x 600 on the second, so the second wins.
        if (area > bestArea)
        {
            bestArea = area;
            best = &d;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    // The centre of the user area, not of the whole display, leaves out the space that taskbars
    // and panels take.
    return best->userArea.getCentre();
}

std::vector<CommandMenu::Display> CommandMenu::desktopDisplays()
{
    std::vector<Display> result;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back ({ d.totalArea, d.userArea });
    return result;
}
