// A large library is rewritten by a few threads: the result must be that of
// one file after the other, to the byte, whatever the files are.
#include "LibraryFolder.h"

#include "presets/LibrarySync.h"
#include "presets/PresetFile.h"

#include <cstring>
#include <map>
#include <sstream>

namespace
{
// Fills every parameter byte with the title's length, so titles of different lengths give
// different contents and a mix-up between files shows. The title characters are cleared after that
// fill and before the copy; otherwise the fill value would remain behind a short title.
std::string exported (const std::string& title, const std::string& author)
{
    Parameters_t r {};
    std::memset (&r, (int) title.size(), sizeof (r));
    std::memset (r.title_char, 0, sizeof (r.title_char));
    std::memcpy (r.title_char, title.data(), std::min<size_t> (title.size(), 14));
    return PresetFile::writtenForm (r, author);
}

// Files of every kind the synchronisation meets, many claiming one name.
void fillMixedLibrary (const fs::path& library)
{
    // Each of the ten kinds comes up 15 times, spread evenly through the numbering.
    for (int i = 0; i < 150; ++i)
    {
        const auto n = std::to_string (i);
        switch (i % 10)
        {
            case 0:  writeBytes (library / ("Preset " + n + "        Jane.json"), exported ("Preset " + n, "Jane")); break;
            // Only seven names arise from 0 to 6 trailing spaces, so later writes replace earlier
            // ones and 7 files remain. Padded to 14 characters, they all claim the same library
            // name.
            case 1:  writeBytes (library / ("Hall" + std::string ((size_t) (i % 7), ' ') + ".json"), exported ("Hall", "Jane")); break;
            case 2:  writeBytes (library / ("Drop " + n + ".JSON"), exported ("x", "Author " + n)); break;
            case 3:  writeBytes (library / ("Moved " + n + ".json"), exported ("m", "Bo")); break;
            case 4:  writeBytes (library / ("Moved " + std::to_string (i - 1) + std::string (14 - 7 - std::to_string (i - 1).size(), ' ')
                                            + "Bo.json"), exported ("m", "Cy")); break;
            case 5:  writeBytes (library / ("Caf\xC3\xA9 " + n + " with a long name.json"),
                                 "{\"name\": \"old\", \"Author\": \"J\\u00e9r\\u00f4me\", \"Wet_X\": " + n + "}"); break;
            case 6:  writeBytes (library / ("Bad " + n + ".json"), "not a preset " + n); break;
            case 7:  writeBytes (library / ("Nested " + n + ".json"), "{\"Author\": \"Di\", \"a\": [1, 2]}"); break;
            case 8:  writeBytes (library / ("Blank " + n + ".json"), "{\"Author\": \"   \", \"Dry_X\": 1.5}"); break;
            // The number comes after the first 14 characters, "Same Name Here", so all 15 files
            // shorten to one title with one author.
            default: writeBytes (library / ("Same Name Here Twice " + n + ".json"), exported ("s", "Ed")); break;
        }
    }
}

// Paths are taken relative to the folder, so maps from two different libraries can be compared
// directly. Folders themselves are not recorded.
std::map<std::string, std::string> contentsOf (const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator (folder))
        if (e.is_regular_file())
            files[fs::relative (e.path(), folder).string()] = readBytes (e.path());
    return files;
}

// The brackets make padding spaces visible when a comparison fails.
std::string describe (const std::vector<LibraryRow>& rows)
{
    std::ostringstream out;
    for (const auto& r : rows)
        out << r.number << " [" << r.title << "] [" << r.author << "] [" << r.fileName << "]\n";
    return out.str();
}
} // namespace

TEST (LibrarySyncThreads, ManyThreadsGiveTheResultOfOne)
{
    struct Outcome
    {
        std::string rows, diagnostics;
        std::map<std::string, std::string> files;
        size_t created = 0;
    };
    const auto scratch = makeScratchFolder ("threads");
    auto runWith = [&] (int threads) {
        // Each thread count gets its own freshly filled library, so neither run sees files the
        // other has already renamed.
        const auto library = scratch / std::to_string (threads) / "external";
        fs::create_directories (library);
        fillMixedLibrary (library);
        Outcome o;
        // Counted before the first run, when there is no index yet.
        o.created = contentsOf (library).size();
        LibrarySync::limitThreads (threads);
        std::ostringstream diagnostics;
        for (int pass = 0; pass < 2; ++pass)   // the first run and one over a library in order
        {
            const auto rows = LibrarySync::run (library, true, diagnostics);
            EXPECT_TRUE (rows.has_value());
            o.rows += describe (rows.value_or (std::vector<LibraryRow> {}));
        }
        // The limit outlives the call, so it is set to 4 again whatever this run used.
        LibrarySync::limitThreads (4);
        o.diagnostics = diagnostics.str();
        o.files = contentsOf (library);
        return o;
    };

    const auto one = runWith (1);
    const auto many = runWith (4);
    std::error_code ec;
    // Everything to be compared is already in memory, so the folder can go before the checks, and
    // the error code keeps a failed removal from throwing.
    fs::remove_all (scratch, ec);

    EXPECT_EQ (many.rows, one.rows);
    EXPECT_EQ (many.diagnostics, one.diagnostics);
    EXPECT_EQ (many.files, one.files);

    // the library really was renamed and rewritten, and nothing was lost
    EXPECT_GT (one.created, 100u);
    // Renaming keeps the count, so an overwritten preset or a leftover temporary file would break
    // this equality.
    EXPECT_EQ (one.files.size(), one.created + 1);   // and the index
    // "Moved 3.json" by Bo: seven characters, seven spaces of padding, then the author.
    EXPECT_NE (one.rows.find ("[Moved 3       Bo.json]"), std::string::npos);
    EXPECT_NE (one.diagnostics.find ("newFileName:"), std::string::npos);
}
