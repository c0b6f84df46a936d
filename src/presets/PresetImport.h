#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

class LibraryLock;

// Copying dropped and chosen preset files into the library folder. The content
// is not examined; the synchronisation that follows gives the files their
// library names. A file of the same name is replaced, atomically: a failed
// copy leaves the file it would have replaced as it was.
namespace PresetImport
{
    namespace fs = std::filesystem;

    struct Message
    {
        bool warning = false;   // the "not a valid file" case carries a warning icon
        std::string text;       // every message box is titled "File Import"
    };

    // An existing, readable file (not a folder) whose name ends in ".json" in any case.
    bool isAccepted (const std::string& path);

    // Keeps the accepted paths, in order.
    std::vector<std::string> accepted (const std::vector<std::string>& paths);

    // Copies each file into the library (archived = library/archived). Writes
    // "%d file(s) dropped." to out first. Every failing file gets its message
    // and is skipped; afterEachCopy runs after every file copied. Returns the
    // number of files copied. lock, when given, is held for each copy.
    // mayReplace, when given, is asked (with the question's text) before a
    // file of the library is replaced; false keeps the library's file and
    // copies nothing for that one.
    int copyFiles (const std::vector<std::string>& files, const fs::path& library,
                   const std::function<void (const Message&)>& message,
                   const std::function<void()>& afterEachCopy, std::ostream& out, LibraryLock* lock = nullptr,
                   const std::function<bool (const std::string& question)>& mayReplace = {});

    // "The file "<name>" already exists. Overwrite?"
    std::string replaceQuestion (const fs::path& target);
}
