// The library synchronisation over a real folder: the index, the names and
// title characters it gives the files, the rows, and the files it must never
// lose or write outside the folder.
#include "LibraryFolder.h"
#include "ScopedFilePermissions.h"

#include "presets/LibrarySync.h"
#include "presets/PresetFile.h"
#include "presets/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

namespace
{
// The copy takes at most 14 bytes and fills the remainder with zeros, so "Hall" leaves bytes 5 to
// 14 at zero, and a title of 14 bytes or more has no terminator.
std::string exported (const char* title, const std::string& author)
{
    Parameters_t r {};
    std::strncpy (reinterpret_cast<char*> (r.title_char), title, 14);
    return PresetFile::writtenForm (r, author);
}

// Gives -999 when the bytes do not parse to an object or the key is absent, so a missing member
// shows up as a plain mismatch in the calling expectation.
int64_t member (const fs::path& file, const std::string& key)
{
    const auto object = PresetFile::parseObject (readBytes (file));
    return object && object->contains (key) ? (*object)[key].get<int64_t>() : -999;
}
} // namespace

// Every test works on the inherited library folder through sync(), and the messages of all runs
// within one test pile up in diagnostics unless the test clears them.
class LibrarySyncTest : public LibraryFolderTest
{
protected:
    std::ostringstream diagnostics;

    // Runs the rewriting form of the synchronisation. A missing result is recorded as a failure
    // but does not stop the test: the caller gets an empty list, so tests that index into the rows
    // assert their count first.
    std::vector<LibraryRow> sync()
    {
        auto rows = LibrarySync::run (library, true, diagnostics);
        EXPECT_TRUE (rows.has_value());
        return rows.value_or (std::vector<LibraryRow> {});
    }
    fs::path index() const { return LibrarySync::indexFile (library); }
};

TEST_F (LibrarySyncTest, EmptyLibraryLeavesAnEmptyIndexFile)
{
    EXPECT_TRUE (sync().empty());
    // Asserted rather than expected, because fs::file_size throws when the file does not exist. An
    // empty library gives a file of zero bytes, not an empty JSON array.
    ASSERT_TRUE (fs::is_regular_file (index()));
    EXPECT_EQ (fs::file_size (index()), 0u);
}

TEST_F (LibrarySyncTest, IndexListsJsonFilesOfAnyCaseAndNothingElse)
{
    // The contents are deliberately not JSON: a file is listed for its name and extension,
    // whatever it holds.
    writeBytes (library / "a.json", "x");
    writeBytes (library / "b.JSON", "y");
    writeBytes (library / ".json", "{}");
    writeBytes (library / "notes.txt", "{}");
    // A folder with a matching name must not be taken for a preset, and the files inside a
    // subfolder must not be picked up either.
    fs::create_directories (library / "x.json");
    fs::create_directories (library / "archived");
    writeBytes (library / "archived" / "old.json", exported ("Old", "Ann"));

    // With false as the second argument no rows come back, yet the index is still written, here on
    // a single line. The run with true writes it indented with CRLF line ends, as the next test
    // shows.
    EXPECT_FALSE (LibrarySync::run (library, false, diagnostics).has_value());
    // Directory iteration has no fixed order, so either order of the two entries passes.
    const auto text = readBytes (index());
    EXPECT_TRUE (text == "[{\"name\": \"a.json\"}, {\"name\": \"b.JSON\"}]"
                 || text == "[{\"name\": \"b.JSON\"}, {\"name\": \"a.json\"}]") << text;
    EXPECT_NE (diagnostics.str().find ("Adding a.json...\n"), std::string::npos);
    EXPECT_NE (diagnostics.str().find ("Adding b.JSON...\n"), std::string::npos);

    // The second run is the one allowed to rename and rewrite, so the skipped entries are checked
    // after it.
    const auto rows = sync();
    EXPECT_EQ (rows.size(), 2u);
    EXPECT_EQ (readBytes (library / ".json"), "{}");
    EXPECT_EQ (readBytes (library / "archived" / "old.json"), exported ("Old", "Ann"));
    EXPECT_TRUE (fs::is_directory (library / "x.json"));
}

TEST_F (LibrarySyncTest, ExportedFileKeepsItsNameAndGetsBlankTitleCharacters)
{
    // The title takes 14 characters, here 8 letters and 6 spaces, and the author follows directly.
    // The base name has 18 characters, so the index entry is cut to the first 14 while the file on
    // disk keeps its full name.
    const std::string name = "Big Hall      Jane.json";
    writeBytes (library / name, exported ("Big Hall", "Jane"));

    const auto rows = sync();
    ASSERT_EQ (rows.size(), 1u);
    // The padding stays in the title because it comes from the file name. A file dropped in as
    // "Foo.json" gives the bare title "Foo" instead.
    EXPECT_EQ (rows[0].title, "Big Hall      ");
    EXPECT_EQ (rows[0].author, "Jane");
    EXPECT_EQ (rows[0].number, 1);
    EXPECT_NE (diagnostics.str().find ("newFileName:Big Hall      .json\n"), std::string::npos);
    EXPECT_EQ (readBytes (index()), "[\r\n  {\r\n    \"name\": \"Big Hall      .json\"\r\n  }\r\n]");

    ASSERT_TRUE (fs::exists (library / name));
    // Kept to compare with the bytes after another run: a file already in its final form must come
    // out identical, or each synchronisation would alter the library.
    const auto bytes = readBytes (library / name);
    EXPECT_EQ (bytes.back(), '}');
    // The title characters count from 1. "Big Hall" fills 1 to 8, and exported() left 9 to 14 at
    // zero, which the synchronisation turns into spaces (32).
    for (int k = 9; k <= 14; ++k)
        EXPECT_EQ (member (library / name, "title_char" + std::to_string (k)), 32);
    EXPECT_EQ (member (library / name, "title_char8"), 'l');
    // The row has to lead back to the real file although the index holds only the shortened name
    // without the author.
    EXPECT_EQ (LibrarySync::fileForRow (library, rows, 0), library / name);

    // a second synchronisation changes no byte
    sync();
    EXPECT_EQ (readBytes (library / name), bytes);
}

TEST_F (LibrarySyncTest, DroppedFileTakesItsLibraryName)
{
    writeBytes (library / "Foo.json", "{\"Author\": \"Jane\", \"Wet_X\": 3}");
    const auto rows = sync();
    // "Foo" is padded with 11 spaces to 14 characters before the author is appended.
    const std::string newName = "Foo           Jane.json";
    // "list" is the folder that holds the index, so it appears among the names after any
    // successful run.
    ASSERT_EQ (namesInLibrary(), (std::vector<std::string> { newName, "list" }));
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (rows[0].title, "Foo");
    EXPECT_EQ (rows[0].author, "Jane");
    EXPECT_EQ (LibrarySync::fileForRow (library, rows, 0), library / newName);
    // Codes 70 and 111 are 'F' and 'o'. The source had no title characters at all, so they are
    // derived from the file name, with 32 from the fourth on.
    EXPECT_EQ (member (library / newName, "title_char1"), 70);
    EXPECT_EQ (member (library / newName, "title_char3"), 111);
    EXPECT_EQ (member (library / newName, "title_char4"), 32);
    EXPECT_EQ (member (library / newName, "Wet_X"), 3);
    // The 24 bytes cover the opening brace and the whole Author line, including both CRLF pairs,
    // so the original first member stays first.
    EXPECT_EQ (readBytes (library / newName).substr (0, 24), "{\r\n  \"Author\": \"Jane\",\r\n");

    const auto bytes = readBytes (library / newName);
    sync();
    EXPECT_EQ (namesInLibrary(), (std::vector<std::string> { newName, "list" }));
    EXPECT_EQ (readBytes (library / newName), bytes);

    // fileForRow counts rows from 0 while LibraryRow::number counts from 1. An index below or
    // beyond the list gives an empty path.
    EXPECT_TRUE (LibrarySync::fileForRow (library, rows, -1).empty());
    EXPECT_TRUE (LibrarySync::fileForRow (library, rows, 1).empty());
}

TEST_F (LibrarySyncTest, FilesWithoutAuthorOrObjectAreUnknownAuthor)
{
    writeBytes (library / "NoAuthor.json", "{\"Wet_X\": 1}");
    writeBytes (library / "Blank.json", "{\"Author\": \"   \"}");
    writeBytes (library / "Array.json", "[1, 2]");
    writeBytes (library / "Nested.json", "{\"Author\": \"Ann\", \"x\": {\"y\": 1}}");
    sync();

    const auto names = namesInLibrary();
    // A missing author, a blank one and a file that is no object all get the same placeholder in
    // the file name.
    EXPECT_EQ (names, (std::vector<std::string> { "Array         Unknown Author.json", "Blank         Unknown Author.json",
                                                   "Nested        Ann.json", "NoAuthor      Unknown Author.json", "list" }));
    // An array has no members to add title characters to, so the file is renamed but its bytes
    // stay as they were.
    EXPECT_EQ (readBytes (library / "Array         Unknown Author.json"), "[1, 2]");
    // The placeholder lives only in the file name and is not written into the preset as an Author
    // member.
    EXPECT_FALSE (PresetFile::parseObject (readBytes (library / "NoAuthor      Unknown Author.json"))->contains ("Author"));
    // a nested member is kept, written compactly
    const auto nested = readBytes (library / "Nested        Ann.json");
    // The title characters are appended after the existing members, so everything before
    // title_char1 shows how those were carried over.
    EXPECT_EQ (nested.substr (0, nested.find ("  \"title_char1\"")), "{\r\n  \"Author\": \"Ann\",\r\n  \"x\": {\"y\":1},\r\n");
    // "Nested" has six letters, so character 7 is the first one of padding.
    EXPECT_EQ (PresetFile::parseObject (nested)->at ("title_char7"), 32);
}

TEST_F (LibrarySyncTest, TwoFilesClaimingOneNameBothSurvive)
{
    // Both files ask for "Foo           Jane.json". The test needs a file system that tells upper
    // from lower case; otherwise the second write would replace the first.
    writeBytes (library / "Foo.json", "{\"Author\": \"Jane\", \"Wet_X\": 1}");
    writeBytes (library / "Foo.JSON", "{\"Author\": \"Jane\", \"Wet_X\": 2}");
    const auto rows = sync();
    ASSERT_EQ (rows.size(), 2u);
    // Two presets and the index folder.
    EXPECT_EQ (namesInLibrary().size(), 3u);

    // every row finds its own file
    std::set<int64_t> wets;
    for (int i = 0; i < 2; ++i)
        wets.insert (member (LibrarySync::fileForRow (library, rows, i), "Wet_X"));
    // The set drops duplicates, so two rows leading to the same file would leave one value, and a
    // row leading to no preset would add -999.
    EXPECT_EQ (wets, (std::set<int64_t> { 1, 2 }));
}

TEST_F (LibrarySyncTest, AuthorNeverLeadsOutOfTheFolder)
{
    // The JSON escapes become a real newline and a null character when parsed. Each slash, the
    // newline and the null turn into '-', while the dots stay, since without separators they
    // cannot climb to a parent folder.
    writeBytes (library / "Evil.json", "{\"Author\": \"x/../../../../evil\\n\\u0000\"}");
    const auto rows = sync();
    ASSERT_EQ (rows.size(), 1u);
    EXPECT_EQ (namesInLibrary(), (std::vector<std::string> { "Evil          x-..-..-..-..-evil--.json", "list" }));
    // The scratch folder must still hold a single entry, so nothing was created beside it at that
    // level.
    EXPECT_EQ (std::distance (fs::directory_iterator (scratch), fs::directory_iterator()), 1);
    EXPECT_EQ (LibrarySync::fileForRow (library, rows, 0).parent_path(), library);

    // a file name of any length: the author is capped
    writeBytes (library / "Long.json", "{\"Author\": \"" + std::string (5000, 'a') + "\"}");
    EXPECT_EQ (sync().size(), 2u);
    // That the old name is gone shows the file really was renamed; a name with all 5000 characters
    // would exceed the usual limit for one path component.
    EXPECT_FALSE (fs::exists (library / "Long.json"));
}

TEST_F (LibrarySyncTest, NamesAreUsedExactly)
{
    // Trimming the leading space would give both files the title "a", and a row could then lead to
    // the wrong preset. Comparing the author inside each file with its row catches such a mix-up.
    writeBytes (library / " a.json", "{\"Author\": \"Lead\"}");
    writeBytes (library / "a.json", "{\"Author\": \"Plain\"}");
    const auto rows = sync();
    ASSERT_EQ (rows.size(), 2u);
    for (int i = 0; i < 2; ++i)
    {
        const auto object = PresetFile::parseObject (readBytes (LibrarySync::fileForRow (library, rows, i)));
        EXPECT_EQ (PresetFile::authorOf (*object), rows[(size_t) i].author);
        EXPECT_EQ (rows[(size_t) i].title, rows[(size_t) i].author == "Lead" ? " a" : "a");
    }
}

// A library whose index cannot be written (a user without write rights, a
// full disk, a file in the index folder's place) still lists what the folder
// holds, and says that the index was not written and why.
TEST_F (LibrarySyncTest, AnIndexThatCannotBeWrittenStillListsTheFolderAndSaysWhy)
{
    ScopedFilePermissions permissions;   // root writes anywhere
    // Without effective permissions the read-only cases would fail to block anything, so the test
    // stops here.
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    const auto list = index().parent_path();
    // Read and execute still allow listing the folder and opening its files, but not creating,
    // renaming or removing entries.
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    auto quoted = [] (const fs::path& p) { return "\"" + p.string() + "\""; };
    // make() sets up the obstacle and undo() removes it; cause is the part of the expected message
    // between its fixed opening and the final full stop.
    struct Case
    {
        const char* what;
        std::function<void()> make, undo;
        std::string cause;
    };
    // The lambdas act on the shared library folder and on a static switch in AtomicFile, so each
    // undo() has to run before the next case starts.
    const Case cases[] = {
        { "a library folder that cannot be written, no index folder yet", [&] { fs::permissions (library, readOnly); },
          [&] { fs::permissions (library, fs::perms::owner_all); },
          "the folder " + quoted (list) + " is missing and cannot be made: " + quoted (library) + " cannot be written" },
        { "an index folder that cannot be written", [&] { fs::create_directories (list); fs::permissions (list, readOnly); },
          [&] { fs::permissions (list, fs::perms::owner_all); }, "the folder " + quoted (list) + " cannot be written" },
        { "a full disk", [] { AtomicFile::simulateFullDisk (true); }, [] { AtomicFile::simulateFullDisk (false); },
          "the disk is full" },
        { "a file where the index folder belongs", [&] { writeBytes (list, "x"); }, [&] { fs::remove (list); },
          "a file " + quoted (list) + " is where its folder belongs" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        fs::remove_all (library);
        fs::create_directories (library);
        writeBytes (library / "Keep          Mia.json", exported ("Keep", "Mia"));
        writeBytes (library / "New.json", "{\"Author\": \"Zed\"}");   // not yet given its library name
        c.make();
        diagnostics.str ("");
        LibrarySync::Problems problems;
        const auto rows = LibrarySync::run (library, true, diagnostics, &problems);
        // Undone before any assertion: a failing ASSERT returns at once and would leave the folder
        // locked or the full disk simulated for whatever runs next.
        c.undo();

        ASSERT_TRUE (rows.has_value());
        std::set<std::string> shown;
        for (const auto& r : *rows)
            shown.insert (r.title + "/" + r.author + " " + LibrarySync::fileForRow (library, *rows, r.number - 1).filename().string());
        EXPECT_EQ (shown.size(), 2u);
        EXPECT_TRUE (shown.count ("Keep          /Mia Keep          Mia.json")) << *shown.begin();
        // "New/Zed " is 8 characters long, so the remainder from position 8 is the file name. That
        // name may be the old or the new one, depending on whether the obstacle also prevented
        // renaming; what counts is that the row names an existing file.
        EXPECT_EQ (std::count_if (shown.begin(), shown.end(), [&] (const std::string& row) {
                       return row.rfind ("New/Zed ", 0) == 0 && fs::exists (library / row.substr (8));
                   }), 1);
        const auto line = "The library index could not be written: " + c.cause + ".";
        EXPECT_EQ (problems.indexFailure, line);
        EXPECT_TRUE (problems.listingFailure.empty());
        EXPECT_NE (diagnostics.str().find (line + "\n"), std::string::npos);

        // once it can be written again, nothing is reported
        LibrarySync::run (library, true, diagnostics, &problems);
        // The same object is passed again, so this also shows that a run clears the failures of
        // the one before.
        EXPECT_FALSE (problems.any());
        EXPECT_NE (readBytes (index()).find ("Keep"), std::string::npos);
    }

    // a folder that cannot even be listed is not called empty
    fs::permissions (library, fs::perms::owner_write | fs::perms::owner_exec);
    LibrarySync::Problems problems;
    const auto rows = LibrarySync::run (library, true, diagnostics, &problems);
    fs::permissions (library, fs::perms::owner_all);
    EXPECT_EQ (problems.listingFailure, "The library folder " + quoted (library) + " could not be read: permission denied.");
    // The result is an empty list just as for an empty library, so listingFailure is the only
    // thing that tells the two apart.
    EXPECT_TRUE (rows.has_value() && rows->empty());

    // one that can be neither listed nor written: the line says both
    fs::remove_all (list);
    fs::permissions (library, fs::perms::owner_exec);
    LibrarySync::Problems both;
    LibrarySync::run (library, true, diagnostics, &both);
    fs::permissions (library, fs::perms::owner_all);
    EXPECT_EQ (both.listingFailure, "The library folder " + quoted (library) + " could not be read: permission denied.");
    EXPECT_EQ (both.indexFailure, "The library index could not be written: the folder " + quoted (list)
                                      + " is missing and cannot be made: " + quoted (library) + " cannot be written.");
}

TEST_F (LibrarySyncTest, LeavesNoTemporaryFiles)
{
    for (int i = 0; i < 20; ++i)
        writeBytes (library / ("P" + std::to_string (i) + ".json"), exported ("T", "A" + std::to_string (i)));
    sync();
    // The walk is recursive so that the index folder is searched as well as the presets.
    for (const auto& e : fs::recursive_directory_iterator (library))
        EXPECT_EQ (e.path().filename().string().find (".ridora-"), std::string::npos) << e.path();
}

TEST_F (LibrarySyncTest, NamesAtTheTitleLengthAreShortenedFromFifteenCharacters)
{
    struct Case { std::string base; std::string title; bool shortened; };
    // The literals are split after "\xC3\xA9" because a hex escape would otherwise swallow the
    // letters b to f that follow. The last case has 14 characters in 15 bytes, so counting bytes
    // would wrongly shorten it.
    const Case cases[] = {
        { "abcdefghijklm", "abcdefghijklm", false },     // 13
        { "abcdefghijklmn", "abcdefghijklmn", false },   // 14: used unchanged
        { "abcdefghijklmno", "abcdefghijklmn", true },   // 15: cut to 14
        { "\xC3\xA9" "bcdefghijklmno", "\xC3\xA9" "bcdefghijklmn", true },   // characters, not bytes
        { "\xC3\xA9" "bcdefghijklmn", "\xC3\xA9" "bcdefghijklmn", false },
    };
    for (const auto& c : cases)
    {
        fs::remove_all (library);
        fs::create_directories (library);
        diagnostics.str ({});
        writeBytes (library / (c.base + ".json"), "{\"Author\": \"Al\"}");
        const auto rows = sync();
        ASSERT_EQ (rows.size(), 1u) << c.base;
        EXPECT_EQ (rows[0].title, c.title) << c.base;
        // The message appears only when the name is cut to 14 characters, so its absence proves
        // the shorter names went into the index unchanged.
        EXPECT_EQ (diagnostics.str().find ("newFileName:") != std::string::npos, c.shortened) << c.base;
        // A title of 14 characters leaves no gap before the author, as in "abcdefghijklmnAl.json",
        // while 13 characters leave one space.
        EXPECT_EQ (LibrarySync::fileForRow (library, rows, 0), library / (Utf8Text::padRight (c.title, 14) + "Al.json")) << c.base;
        EXPECT_TRUE (fs::exists (LibrarySync::fileForRow (library, rows, 0))) << c.base;
    }
}
