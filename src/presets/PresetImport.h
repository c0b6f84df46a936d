#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class LibraryLock;

// Copying dropped and chosen preset files into the library folder. The content
// is not examined; the synchronisation that follows gives the files their
// library names. A file of the same name is replaced, atomically, after a copy
// of it was kept in the archived folder: a failed copy leaves the file it
// would have replaced as it was, and a replaced file is never lost.
namespace PresetImport
{
    namespace fs = std::filesystem;

    struct Message
    {
        bool warning = false;   // the "not a valid file" case carries a warning icon
        std::string text;       // every message box is titled "File Import"
    };

    // Why a dropped item is not taken, as a sentence about it ("\"notes.txt\"
    // is not a preset file (.json)."); empty for an existing, readable file
    // (not a folder) whose name ends in ".json" in any case.
    std::string refusal (const std::string& path);

    bool isAccepted (const std::string& path);

    // Keeps the accepted paths, in order.
    std::vector<std::string> accepted (const std::vector<std::string>& paths);

    // One text naming every item of a drop that is not taken, and why; empty
    // when all are taken.
    std::string refusedText (const std::vector<std::string>& paths);

    // The library files that copying files into library would replace, each
    // once, in the order of files (files already in the library are not
    // copied and replace nothing).
    std::vector<fs::path> sameNamed (const std::vector<std::string>& files, const fs::path& library);

    // A copy of the library's file in the archived folder, under a name no
    // other file there has (keptAs); false (errno set) when it cannot be made.
    bool keepInArchive (const fs::path& file, const fs::path& archived, fs::path& keptAs);

    // The library's file at target, where there is one, kept in archived (as keepInArchive) before write()
    // replaces it; where either fails, the kept copy goes again and false is returned (error: the errno of the
    // failure). failedFolder names the folder a failure is about: archived where the copy could not be made.
    bool replaceKeepingOld (const fs::path& target, const fs::path& archived, const std::function<bool()>& write,
                            fs::path& keptAs, int& error);
    fs::path failedFolder (const fs::path& target, const fs::path& archived, const fs::path& keptAs, const fs::path& library);

    struct Replaced
    {
        fs::path file;     // the library's file, now holding the copy
        fs::path keptAs;   // where its old bytes are, in the archived folder
    };

    struct Outcome
    {
        int copied = 0;
        std::vector<Replaced> replaced;
        std::vector<fs::path> kept;   // library files left as they were: not to be replaced
    };

    // Copies each file into the library (archived = library/archived). Writes
    // "%d file(s) dropped." to out first. Every failing file gets its message
    // and is skipped; afterEachCopy runs after every file copied. lock, when
    // given, is held for each copy. mayReplace, when given, is asked (with
    // the library's file) before a file of the library is replaced; false
    // keeps it and copies nothing for that one.
    Outcome copyFiles (const std::vector<std::string>& files, const fs::path& library,
                       const std::function<void (const Message&)>& message,
                       const std::function<void()>& afterEachCopy, std::ostream& out, LibraryLock* lock = nullptr,
                       const std::function<bool (const fs::path& target)>& mayReplace = {});

    // "The file "<name>" already exists. Overwrite?"; for several files
    // "The files "<a>", "<b>" already exist. Overwrite?"
    std::string replaceQuestion (const std::vector<fs::path>& targets);

    // The log's words for what a copy did to the library's files.
    std::vector<std::string> outcomeLines (const Outcome& outcome);
}
