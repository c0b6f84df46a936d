#include "presets/PresetLibrary.h"

#include "look/DialogWindows.h"
#include "platform/ProgramFolders.h"
#include "presets/PresetImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

PresetLibrary::PresetLibrary() : PresetLibrary ([] { return ProgramFolders::external(); }) {}

PresetLibrary::PresetLibrary (std::function<juce::File()> folder)
    : libraryFolder (std::move (folder)), self (std::make_shared<PresetLibrary*> (this))
{
}

PresetLibrary::~PresetLibrary() = default;

void PresetLibrary::syncPresetList (int refreshRows)
{
    if (! guard.mayRunNow (refreshRows))
        return;
    const auto library = libraryFolder().getFullPathName().toStdString();
    std::optional<std::vector<LibraryRow>> newRows;
    LibrarySync::Problems found;
    {
        const auto held = guard.hold();
        newRows = LibrarySync::run (library, refreshRows != 0, std::cerr, &found);
    }
    const auto before = problemLine();
    lastProblems = found;
    if (problemLine() != before && onProblemsChanged)
        onProblemsChanged();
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
    struct EndOfJob
    {
        PresetLibrary& library;
        ~EndOfJob()
        {
            const int asked = library.guard.jobEnded();
            if (asked < 0)
                return;
            juce::MessageManager::callAsync ([alive = std::weak_ptr<PresetLibrary*> (library.self), asked] {
                if (const auto l = alive.lock())
                    (*l)->syncPresetList (asked);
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

int PresetLibrary::copyDroppedFiles (const juce::StringArray& files, bool fromDrop,
                                     const std::function<bool (const juce::String& question)>& mayReplace)
{
    std::vector<std::string> paths;
    for (const auto& f : files)
        paths.push_back (f.toStdString());

    auto message = [sink = onImportMessage] (const PresetImport::Message& m) {
        const auto text = juce::String::fromUTF8 (m.text.c_str());
        if (sink)
        {
            sink (m.warning, text);
            return;
        }
        juce::MessageManager::callAsync ([warning = m.warning, text] {
            DialogWindows::messageBox ("File Import", text, {},
                                       warning ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::NoIcon);
        });
    };

    std::function<void()> afterEach;
    if (! fromDrop)
        afterEach = [this] { syncPresetList (1); };

    std::function<bool (const std::string&)> replace;
    if (mayReplace)
        replace = [&mayReplace] (const std::string& question) { return mayReplace (juce::String::fromUTF8 (question.c_str())); };

    int copied = 0;
    auto copy = [&] {
        copied = PresetImport::copyFiles (paths, libraryFolder().getFullPathName().toStdString(),
                                          message, afterEach, std::cout, &guard, replace);
    };
    if (fromDrop)
        runJob (copy);
    else
        copy();
    return copied;
}

juce::File getPresetListFile()
{
    return ProgramFolders::listFile();
}

juce::File getArchivedFolder()
{
    return ProgramFolders::archived();
}
