#pragma once

#include "presets/LibrarySync.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// The external library as the program sees it: the rows that the library
// table shows, their synchronisation with the folder, the file of a row and
// the copy of dropped and chosen files. The library panel delegates to it;
// the folder comes from ProgramFolders::external() unless a caller names one.
class PresetLibrary
{
public:
    PresetLibrary();
    explicit PresetLibrary (std::function<juce::File()> folder);

    // refreshRows 0: the index only; otherwise also the rows (message thread).
    void syncPresetList (int refreshRows);

    const std::vector<LibraryRow>& getRows() const { return rows; }

    // An empty File for a row outside the rows.
    juce::File getPresetFileForRow (int row) const;

    // Copies files into the library. fromDrop true (a pool job): no
    // synchronisation; otherwise (Add, message thread) a synchronisation with
    // row refresh after every file copied. Returns the number copied.
    int copyDroppedFiles (const juce::StringArray& files, bool fromDrop);

    juce::File folder() const { return libraryFolder(); }

    // Called after the rows were replaced (the table's content update).
    std::function<void()> onRowsChanged;

    // A "File Import" message; may be called from a pool thread. Empty: an
    // asynchronous message box.
    std::function<void (bool warning, const juce::String& text)> onImportMessage;

private:
    std::function<juce::File()> libraryFolder;
    std::vector<LibraryRow> rows;
};

// The index file and the archived folder of the library.
juce::File getPresetListFile();
juce::File getArchivedFolder();
