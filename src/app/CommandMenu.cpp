#include "app/CommandMenu.h"

#include <algorithm>
#include <limits>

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
    menu->addItem (quit, inBootloader ? ">Quit updater" : ">Quit", true);
    return menu;
}

std::vector<int> CommandMenu::columnBreaks (const std::vector<int>& heights, const std::vector<bool>& startsSection, int room)
{
    // the sections: the entries from one heading (or the first entry) up to the next heading
    std::vector<int> firsts, sectionHeights;
    for (size_t i = 0; i < heights.size(); ++i)
    {
        if (firsts.empty() || (i < startsSection.size() && startsSection[i]))
        {
            firsts.push_back ((int) i);
            sectionHeights.push_back (0);
        }
        sectionHeights.back() += heights[i];
    }
    const int sections = (int) sectionHeights.size();
    if (sections == 0)
        return {};

    // height of sections [a, b)
    auto span = [&] (int a, int b) {
        int h = 0;
        for (int s = a; s < b; ++s)
            h += sectionHeights[(size_t) s];
        return h;
    };
    constexpr int mostColumns = 7;   // as many as the framework's menus take
    constexpr int none = std::numeric_limits<int>::max();
    for (int columns = 1; columns <= std::min (sections, mostColumns); ++columns)
    {
        // tallest[c][s]: the lowest tallest column for the first s sections in c columns; from[c][s] where the last column starts
        std::vector<std::vector<int>> tallest ((size_t) columns + 1, std::vector<int> ((size_t) sections + 1, none));
        std::vector<std::vector<int>> from ((size_t) columns + 1, std::vector<int> ((size_t) sections + 1, 0));
        tallest[0][0] = 0;
        for (int c = 1; c <= columns; ++c)
            for (int s = c; s <= sections; ++s)
                for (int start = c - 1; start < s; ++start)
                    if (tallest[(size_t) c - 1][(size_t) start] != none)
                        if (const int h = std::max (tallest[(size_t) c - 1][(size_t) start], span (start, s)); h < tallest[(size_t) c][(size_t) s])
                        {
                            tallest[(size_t) c][(size_t) s] = h;
                            from[(size_t) c][(size_t) s] = start;
                        }
        if (tallest[(size_t) columns][(size_t) sections] > room)
            continue;
        std::vector<int> breaks;
        for (int c = columns, s = sections; c > 1; --c)
        {
            s = from[(size_t) c][(size_t) s];
            breaks.push_back (firsts[(size_t) s] - 1);
        }
        std::reverse (breaks.begin(), breaks.end());
        return breaks;
    }
    return {};
}

void CommandMenu::keepHeadingsWithItems (juce::PopupMenu& menu, juce::LookAndFeel& look, const juce::PopupMenu::Options& options)
{
    // the framework's menu stays within the whole display its target is on, less a margin
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint (options.getTargetScreenArea().getCentre());
    if (display == nullptr)
        return;
    constexpr int menuMargin = 24;
    const int room = display->totalArea.getHeight() - menuMargin - 2 * look.getPopupMenuBorderSizeWithOptions (options);

    // each entry as the menu's window sizes it
    std::vector<int> heights;
    std::vector<bool> headings;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        int width = 80, height = 16;
        if (item.isSectionHeader)
        {
            look.getIdealPopupMenuItemSizeWithOptions (item.text, false, -1, width, height, options);
            height += height / 2;
        }
        else
        {
            look.getIdealPopupMenuItemSizeWithOptions (item.text, item.isSeparator, options.getStandardItemHeight(), width, height, options);
        }
        heights.push_back (juce::jlimit (1, 600, height));
        headings.push_back (item.isSectionHeader);
    }

    const auto breaks = columnBreaks (heights, headings, room);
    int index = 0;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next(); ++index)
        it.getItem().shouldBreakAfter = std::find (breaks.begin(), breaks.end(), index) != breaks.end();
}

juce::URL CommandMenu::webPage (int item)
{
    const juce::String site (webSite);
    switch (item)
    {
        case checkForUpdates: return juce::URL (site + "/download-aurelmontane");
        case reportProblem: return juce::URL (site + "/contact-us");
        case registerPedal: return juce::URL (site + "/warranty");
        default: return {};
    }
}

bool CommandMenu::dispatch (int item, const Actions& actions)
{
    const auto found = actions.find (item);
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
        if (area > bestArea)
        {
            bestArea = area;
            best = &d;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return best->userArea.getCentre();
}

std::vector<CommandMenu::Display> CommandMenu::desktopDisplays()
{
    std::vector<Display> result;
    for (const auto& d : juce::Desktop::getInstance().getDisplays().displays)
        result.push_back ({ d.totalArea, d.userArea });
    return result;
}
