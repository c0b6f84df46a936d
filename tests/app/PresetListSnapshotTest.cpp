// Pictures of the two preset panels for a person to look at: the on-pedal list
// after the connect, and the main window with a library of 20 presets open
// beside the editor, sorted by title and by author.
#include "app/MainComponentFixture.h"

#include "platform/ProgramFolders.h"
#include "editor/PresetRecord.h"
#include "common/SnapshotFile.h"
#include "presets/PresetFile.h"
#include "presets/QZ_localPreset.h"
#include "presets/QZ_preset.h"

#include <fstream>

using PresetPanelPictures = MainComponentFixture;

// Needs the library files in place before the panel opens, and pumps messages after each click or
// sort, because those take effect through posted messages.
TEST_F (PresetPanelPictures, ListAndLibraryBesideTheEditor)
{
    const auto library = ProgramFolders::external();
    library.createDirectory();
    // Chosen to strain the sort: numbers of different length, the same word in two cases, and an
    // accented capital. That literal is split because the c of "cho" would otherwise be read as
    // part of the hex escape.
    const char* titles[] = { "Hall 10", "Hall 9", "Plate", "delay", "DELAY", "\xC3\x89" "cho Room", "Spring", "Tape 2",
                             "Tape 12", "Shimmer", "Abbey", "Bloom", "Cathedral", "Dub", "Ducked", "Granular",
                             "Lo-Fi", "Modulated", "Reverse", "Swell" };
    const char* authors[] = { "Mia", "Bo", "ann", "Zed" };
    for (int i = 0; i < 20; ++i)
    {
        Parameters_t r {};
        PresetRecord::setTitle (r, juce::String::fromUTF8 (titles[i]), 0x20);
        // The name is the title padded to 14 characters plus the author, as in "Hall 9", eight
        // spaces and "Bo.json". "delay" and "DELAY" get different authors, Zed and Mia, so their
        // names differ by more than case.
        std::ofstream out ((library.getFullPathName() + "/" + juce::String::fromUTF8 (titles[i]).paddedRight (' ', 14)
                            + authors[i % 4] + ".json").toStdString(), std::ios::binary);
        out << PresetFile::writtenForm (r, authors[i % 4]);
    }

    auto main = makeMain();
    const auto pump = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); };
    pump();
    main->presetPanel->presetButtons[4]->triggerClick();
    pump();
    // Marked after the pump, once the click has selected row 4.
    main->presetPanel->markUnsaved (4);
    main->presetPanel->scrollToPreset (2);
    writeSnapshot (main->presetPanel->createComponentSnapshot (main->presetPanel->getLocalBounds()), "preset-list.png");

    main->toggleExternalPanel();
    ASSERT_EQ (main->localPresetPanel->getNumRows(), 20);
    main->localPresetPanel->table.getHeader().setSortColumnId (2, true);
    pump();
    EXPECT_EQ (main->localPresetPanel->rows[1].title, "Abbey         ");   // after the accented capital
    main->localPresetPanel->table.selectRow (2);
    writeSnapshot (main->createComponentSnapshot (main->getLocalBounds()), "library-by-title.png");

    // Descending by author, so one of the five files by Zed must come first.
    main->localPresetPanel->table.getHeader().setSortColumnId (3, false);
    pump();
    EXPECT_EQ (main->localPresetPanel->rows.front().author, "Zed");
    writeSnapshot (main->createComponentSnapshot (main->getLocalBounds()), "library-by-author.png");

    // Set by hand to picture the drop highlight without a real drag.
    main->localPresetPanel->dragHover = true;
    writeSnapshot (main->localPresetPanel->createComponentSnapshot (main->localPresetPanel->getLocalBounds()), "library-drop.png");
}
