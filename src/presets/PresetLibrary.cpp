#include "presets/PresetLibrary.h"

#include "app/ProgramFolders.h"
#include "presets/PresetImport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

PresetLibrary::PresetLibrary() : PresetLibrary ([] { return ProgramFolders::external(); }) {}

PresetLibrary::PresetLibrary (std::function<juce::File()> folder) : libraryFolder (std::move (folder)) {}

void PresetLibrary::syncPresetList (int refreshRows)
{
    const auto library = libraryFolder().getFullPathName().toStdString();
    auto newRows = LibrarySync::run (library, refreshRows != 0, std::cerr);
    if (! newRows)
        return;
    rows = std::move (*newRows);
    if (onRowsChanged)
        onRowsChanged();
}

juce::File PresetLibrary::getPresetFileForRow (int row) const
{
    const auto path = LibrarySync::fileForRow (libraryFolder().getFullPathName().toStdString(), rows, row);
    return path.empty() ? juce::File() : juce::File (juce::String::fromUTF8 (path.c_str()));
}

int PresetLibrary::copyDroppedFiles (const juce::StringArray& files, bool fromDrop)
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
            juce::AlertWindow::showMessageBoxAsync (warning ? juce::MessageBoxIconType::WarningIcon
                                                            : juce::MessageBoxIconType::NoIcon,
                                                    "File Import", text, "OK");
        });
    };

    std::function<void()> afterEach;
    if (! fromDrop)
        afterEach = [this] { syncPresetList (1); };

    const int copied = PresetImport::copyFiles (paths, libraryFolder().getFullPathName().toStdString(),
                                                message, afterEach, std::cout);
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
