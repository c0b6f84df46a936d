#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// One row of the external library table.
struct LibraryRow
{
    int number = 0;          // 1-based position in index order
    std::string title;       // the title part, at most 14 characters
    std::string author;      // the file's Author, or "Unknown Author"
    std::string fileName;    // the file the row stands for, as it is named now
};

// The synchronisation of the external library: rebuilds the index list.json
// from the folder, gives every preset file its library name (title part,
// author, ".json") and its title characters, and returns the rows. Plain code
// over a folder (no JUCE); the panel that shows the rows calls it on the
// message thread.
//
// A large library's files are rewritten by a few threads; their order, the
// renames and the diagnostics stay those of one file after the other.
//
// A rename never replaces another file: a preset whose name is taken keeps its
// own, and its row carries the name it really has. A file is rewritten only
// when its bytes change, and the index is written once per phase.
namespace LibrarySync
{
    namespace fs = std::filesystem;

    // What went wrong in a run, as sentences a line under the table can show
    // (empty when nothing did):
    //   indexFailure    "The library index could not be written: " + the cause
    //                   (FileFailure's words: the folder that cannot be written, a full disk, ...)
    //   listingFailure  the library folder exists but cannot be listed
    struct Problems
    {
        std::string indexFailure;
        std::string listingFailure;
        bool any() const { return ! indexFailure.empty() || ! listingFailure.empty(); }
    };

    // refreshRows false: the index only (nullopt). The rows are what the
    // folder holds even when the index cannot be written; problems (when
    // given) says what could not be done and why.
    std::optional<std::vector<LibraryRow>> run (const fs::path& library, bool refreshRows, std::ostream& diagnostics,
                                                Problems* problems = nullptr);

    // The file of a row: the row's own file when it has one, else the naming
    // rule over its title and author; empty for an index outside the rows.
    fs::path fileForRow (const fs::path& library, const std::vector<LibraryRow>& rows, int row);

    fs::path indexFile (const fs::path& library);

    // At most this many threads rewrite the files of one run (4 at the start;
    // 1 does it all on the calling thread). The result is the same either way.
    void limitThreads (int threads);
}
