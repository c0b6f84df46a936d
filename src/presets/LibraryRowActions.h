#pragma once

#include "editor/Parameters_t.h"

#include <filesystem>
#include <ostream>
#include <string>

// What the library table does with a row's preset file: load it into the
// record, delete or archive it, rename it with a new title and author. Plain
// code over the file system; the panel resolves the file and asks the user.
namespace LibraryRowActions
{
    namespace fs = std::filesystem;

    // An existing file that is not a folder (a link to one counts).
    bool isUsableFile (const fs::path& file);

    enum class Load { missing, unreadable, tooLarge, notPreset, loaded };

    // The 52 members of the file into the record (each cut to its field's
    // width; bytes no member names stay). A file that cannot be read (errno
    // tells why), is larger than a preset file can be, or whose text is no
    // JSON object or an object without any of the members, leaves the record
    // untouched.
    Load loadIntoRecord (const fs::path& file, Parameters_t& record);

    // What the library says when a row's file was not loaded, naming the
    // cause (error: the errno of an unreadable file).
    std::string loadFailureText (Load result, const fs::path& file, int error);

    // The delete question: "Remove preset " + the file's name without ".json",
    // trimmed, in double quotes + " from disk?\nChoose 'Archive' to hide it without deleting."
    std::string deleteQuestion (const fs::path& file);

    // Deletes a file (never a folder); writes its name to diagnostics first.
    // On failure errno tells why.
    bool deleteFile (const fs::path& file, std::ostream& diagnostics);

    // The name the file takes in the archived folder: its own, or when that
    // is taken "<name> (2).json", "<name> (3).json", ...
    fs::path archiveTarget (const fs::path& file, const fs::path& archivedFolder);

    // Moves the file into the archived folder (made when missing) under
    // archiveTarget; never replaces a file there. Empty on failure (errno
    // tells why).
    fs::path archive (const fs::path& file, const fs::path& archivedFolder);

    // The popup's texts for a row's file: the title part of the name (its
    // first 14 characters) and the file's author, trimmed and made safe
    // for a file name (empty when the file holds none or is no preset).
    std::string titleOfName (const fs::path& file);
    std::string authorOf (const fs::path& file);

    struct Modified
    {
        // notPreset: the reader refuses the file (no JSON object, or past its
        // caps); tooLarge: the file is larger than a preset file can be;
        // unreadable: it could not be read; failed: it could not be written or
        // renamed. In each case the file is left as it was.
        enum Kind { missing, targetExists, notPreset, tooLarge, unreadable, failed, renamed } kind = missing;
        fs::path file;   // the file as it is named afterwards, or the one that is in the way
        int error = 0;   // unreadable, failed: the errno of the read, write or rename
    };

    // New title and author into the file's title characters and "Author"
    // (one-line form), then the file renamed to title part + author + ".json".
    // A name that another file already has is refused before anything is
    // written; a rename that fails puts the old bytes back.
    Modified modify (const fs::path& file, const std::string& title, const std::string& author);

    // What the panel says when Modify, Delete or Archive could not do its work,
    // with the cause (error: the errno of the failed delete or archive).
    std::string modifyFailureText (const Modified& result);
    std::string deleteFailureText (const fs::path& file, int error);
    std::string archiveFailureText (const fs::path& file, const fs::path& archivedFolder, int error);
}
