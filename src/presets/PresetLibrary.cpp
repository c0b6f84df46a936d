/*
 * Keeps the rows shown for a folder of preset files in step with that folder, and copies files
 * into it. The lock object decides whether a requested synchronisation runs now or waits for a
 * running job. A run replaces the stored problems and, if it yields rows, the rows, and calls the
 * matching callbacks. Dropped files are copied in a job handed to the caller's background runner,
 * and the outcome returns to the message thread by callAsync. Deferred calls that touch the
 * library hold a weak pointer to it and do nothing once it is gone.
 */
#include "presets/PresetLibrary.h"

#include "look/DialogWindows.h"
#include "platform/ProgramFolders.h"
#include "presets/PresetImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <set>

PresetLibrary::PresetLibrary() : PresetLibrary ([] { return ProgramFolders::external(); }) {}

PresetLibrary::PresetLibrary (std::function<juce::File()> folder)
    : libraryFolder (std::move (folder)), self (std::make_shared<PresetLibrary*> (this))
{
}

PresetLibrary::~PresetLibrary() = default;

void PresetLibrary::syncPresetList (int refreshRows)
{
    synchronise (refreshRows != 0 ? 1 : 0);
}

void PresetLibrary::synchronise (int asked)
{
    // A negative answer means that nothing is to run at this moment. Otherwise the answer replaces
    // the argument, since a request put off earlier may be joined to this one.
    const int refreshRows = guard.toRunNow (asked);
    if (refreshRows < 0)
        return;
    const auto library = libraryFolder().getFullPathName().toStdString();
    std::optional<std::vector<LibraryRow>> newRows;
    LibrarySync::Problems found;
    {
        // The hold covers just the run on the folder. It ends with this block, so the callbacks
        // below run without it.
        const auto held = guard.hold();
        newRows = LibrarySync::run (library, refreshRows != 0, std::cerr, &found);
    }
    // Taken before lastProblems is overwritten, so that onProblemsChanged is called for a changed
    // text and not after each run.
    const auto before = problemLine();
    lastProblems = found;
    if (problemLine() != before && onProblemsChanged)
        onProblemsChanged();
    // Without new rows the table keeps the previous ones, and onRowsChanged is not called.
    if (! newRows)
        return;
    rows = std::move (*newRows);
    if (onRowsChanged)
        onRowsChanged();
}

juce::String PresetLibrary::problemLine() const
{
    std::string line = lastProblems.listingFailure;
    if (! lastProblems.indexFailure.empty())
        line += (line.empty() ? "" : " ") + lastProblems.indexFailure;
    return juce::String::fromUTF8 (line.c_str());
}

void PresetLibrary::runJob (const std::function<void()>& work)
{
    guard.jobStarted();
    // The end of the job is reported from a destructor, so it also happens when work() throws.
    // Otherwise the lock would go on counting the job as running and synchronisations would stay
    // put off.
    struct EndOfJob
    {
        PresetLibrary& library;
        ~EndOfJob()
        {
            if (! library.guard.jobEnded())
                return;
            // what waits runs then, unless a request on the message thread took it along first
            juce::MessageManager::callAsync ([alive = std::weak_ptr<PresetLibrary*> (library.self)] {
                // The -1 asks for no synchronisation of its own: it runs one that is still
                // waiting, or returns early if there is none.
                if (const auto l = alive.lock())
                    (*l)->synchronise (-1);
            });
        }
    } end { *this };
    work();
}

juce::File PresetLibrary::getPresetFileForRow (int row) const
{
    const auto path = LibrarySync::fileForRow (libraryFolder().getFullPathName().toStdString(), rows, row);
    return path.empty() ? juce::File() : juce::File (juce::String::fromUTF8 (path.c_str()));
}

// With a handler set, the text is passed on at once, on the calling thread. The message box
// instead goes through callAsync, because the caller may be on a pool thread; text and flag are
// captured by value since this call has returned by then.
void PresetLibrary::importMessage (bool warning, const std::string& text) const
{
    const auto shown = juce::String::fromUTF8 (text.c_str());
    if (onImportMessage)
    {
        onImportMessage (warning, shown);
        return;
    }
    juce::MessageManager::callAsync ([warning, shown] {
        DialogWindows::messageBox ("File Import", shown, {},
                                   warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::NoIcon);
    });
}

void PresetLibrary::logOutcome (const PresetImport::Outcome& outcome) const
{
    if (onLog)
        for (const auto& line : PresetImport::outcomeLines (outcome))
            onLog (juce::String::fromUTF8 (line.c_str()));
}

PresetImport::Outcome PresetLibrary::copy (const std::vector<std::string>& paths, const std::function<void()>& afterEach,
                                           const std::function<bool (const std::filesystem::path&)>& mayReplace)
{
    return PresetImport::copyFiles (paths, libraryFolder().getFullPathName().toStdString(),
                                    [this] (const PresetImport::Message& m) { importMessage (m.warning, m.text); },
                                    afterEach, std::cout, &guard, mayReplace);
}

namespace
{
    std::vector<std::string> pathsOf (const juce::StringArray& files)
    {
        std::vector<std::string> paths;
        for (const auto& f : files)
            paths.push_back (f.toStdString());
        return paths;
    }
}

int PresetLibrary::copyDroppedFiles (const juce::StringArray& files, bool fromDrop,
                                     const std::function<bool (const juce::String& question)>& mayReplace)
{
    const auto paths = pathsOf (files);
    std::function<bool (const std::filesystem::path&)> replace;
    // Capturing mayReplace by reference is enough here, as both copies below finish before this
    // method returns.
    if (mayReplace)
        replace = [&mayReplace] (const std::filesystem::path& target) {
            return mayReplace (juce::String::fromUTF8 (PresetImport::replaceQuestion ({ target }).c_str()));
        };

    if (fromDrop)
    {
        int copied = 0;
        // No callback after each file: a synchronisation asked for inside the job would only be
        // put off until it ends.
        runJob ([&] { copied = copy (paths, {}, replace).copied; });
        return copied;
    }
    const auto outcome = copy (paths, [this] { syncPresetList (1); }, replace);
    logOutcome (outcome);
    return outcome.copied;
}

void PresetLibrary::dropFiles (const juce::StringArray& dropped,
                               const std::function<void (std::function<void()> job)>& runInBackground,
                               const std::function<bool (const juce::String& question)>& mayReplace)
{
    const auto all = pathsOf (dropped);
    if (const auto refused = PresetImport::refusedText (all); ! refused.empty())
        importMessage (true, refused);

    const auto files = PresetImport::accepted (all);
    if (files.empty())
        return;

    // asked here, on the message thread, before the job starts
    std::set<std::filesystem::path> keep;
    // One question covers the whole drop. A refusal puts the same-named targets into keep, while
    // files with new names are still copied. With no mayReplace, keep stays empty and the job
    // replaces them.
    const auto sameNamed = PresetImport::sameNamed (files, libraryFolder().getFullPathName().toStdString());
    if (! sameNamed.empty() && mayReplace
        && ! mayReplace (juce::String::fromUTF8 (PresetImport::replaceQuestion (sameNamed).c_str())))
        keep.insert (sameNamed.begin(), sameNamed.end());

    // files and keep are captured by value, because the runner may start the job after dropFiles
    // has returned.
    runInBackground ([this, files, keep] {
        PresetImport::Outcome outcome;
        runJob ([&] {
            outcome = copy (files, {}, [&keep] (const std::filesystem::path& target) { return keep.count (target) == 0; });
        });
        // Posted after runJob has returned, so this job no longer holds the synchronisation back.
        // The outcome travels as a copy.
        juce::MessageManager::callAsync ([alive = std::weak_ptr<PresetLibrary*> (self), outcome] {
            if (const auto l = alive.lock())
            {
                (*l)->syncPresetList (1);
                (*l)->logOutcome (outcome);
            }
        });
    });
}

juce::File getPresetListFile()
{
    return ProgramFolders::listFile();
}

juce::File getArchivedFolder()
{
    return ProgramFolders::archived();
}
