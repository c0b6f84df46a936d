#pragma once

#include "presets/LibraryLock.h"
#include "presets/LibrarySync.h"
#include "presets/PresetImport.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <vector>

// The external library as the program sees it: the rows that the library
// table shows, their synchronisation with the folder, the file of a row and
// the copy of dropped and chosen files. The library panel delegates to it;
// the folder comes from ProgramFolders::external() unless a caller names one.
//
// Every writer of the folder goes through lock(): a synchronisation asked for
// while a job writes into the folder runs when the job ends (see LibraryLock).
class PresetLibrary
{
public:
    PresetLibrary();
    explicit PresetLibrary (std::function<juce::File()> folder);

    ~PresetLibrary();

    // refreshRows 0: the index only; otherwise also the rows (message thread).
    // While a job runs it is put off until the job ends; one put off that has
    // not run yet runs with it (see LibraryLock).
    void syncPresetList (int refreshRows);

    // Runs a job that writes into the library (on a pool thread): meanwhile
    // synchronisations wait, and those asked for run on the message thread
    // when the last job has ended.
    void runJob (const std::function<void()>& work);

    LibraryLock& lock() { return guard; }

    const std::vector<LibraryRow>& getRows() const { return rows; }

    // What the last synchronisation could not do (the index not written, the
    // folder not listed), as the line under the table says it; empty when all went well.
    const LibrarySync::Problems& problems() const { return lastProblems; }
    juce::String problemLine() const;

    // An empty File for a row outside the rows.
    juce::File getPresetFileForRow (int row) const;

    // Copies files into the library. fromDrop true (a pool job): no
    // synchronisation; otherwise (Add, message thread) a synchronisation with
    // row refresh after every file copied, and the log lines of what was
    // replaced or kept. mayReplace (Add): asked with the question's text
    // before a library file is replaced; false keeps it. A replaced file is
    // kept in the archived folder first. Returns the number copied.
    int copyDroppedFiles (const juce::StringArray& files, bool fromDrop,
                          const std::function<bool (const juce::String& question)>& mayReplace = {});

    // Files dropped on either list (message thread). The items that are not
    // taken are named in one "File Import" message; the library files that
    // the others would replace are asked about at once (mayReplace with the
    // question's text; false keeps them all); then the copy runs as a job
    // handed to runInBackground, and its end synchronises the rows and logs
    // what was replaced or kept.
    void dropFiles (const juce::StringArray& paths, const std::function<void (std::function<void()> job)>& runInBackground,
                    const std::function<bool (const juce::String& question)>& mayReplace);

    juce::File folder() const { return libraryFolder(); }

    // Called after the rows were replaced (the table's content update).
    std::function<void()> onRowsChanged;
    // Called when problemLine() changed.
    std::function<void()> onProblemsChanged;

    // A "File Import" message; may be called from a pool thread. Empty: an
    // asynchronous message box.
    std::function<void (bool warning, const juce::String& text)> onImportMessage;

    // A line for the log pane (message thread).
    std::function<void (const juce::String& line)> onLog;

private:
    // asked: 0 the index only, 1 the rows too, -1 only what waits
    void synchronise (int asked);
    PresetImport::Outcome copy (const std::vector<std::string>& paths, const std::function<void()>& afterEach,
                                const std::function<bool (const std::filesystem::path&)>& mayReplace);
    void importMessage (bool warning, const std::string& text) const;
    void logOutcome (const PresetImport::Outcome& outcome) const;

    std::function<juce::File()> libraryFolder;
    std::vector<LibraryRow> rows;
    LibrarySync::Problems lastProblems;
    LibraryLock guard;
    // what a job's end holds on to: empty once the library is gone
    std::shared_ptr<PresetLibrary*> self;
};

// The index file and the archived folder of the library.
juce::File getPresetListFile();
juce::File getArchivedFolder();
