#pragma once

#include <filesystem>
#include <string>

// default_author.txt in the library folder: the author last used for a single
// export, kept between runs.
namespace DefaultAuthor
{
    namespace fs = std::filesystem;

    // A plain ten-character personal name.
    constexpr const char* placeholder = "Alex Moore";

    fs::path file (const fs::path& library);

    // The author the export dialogs propose: the placeholder, or the file's text
    // trimmed (and made fit for a file name, at most 14 characters). Creates the
    // library folder when missing; an empty or blank file is rewritten with the
    // placeholder; a missing one is left missing.
    std::string read (const fs::path& library);

    // Writes the text (UTF-8, no line end after it, line breaks as CR LF)
    // through a temporary file; false on failure.
    bool write (const fs::path& library, const std::string& author);
}
