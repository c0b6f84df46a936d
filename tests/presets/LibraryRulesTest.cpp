// The rules behind the two preset panels, without a window: the natural text
// order and the table's row orders, the typed-title rule and the row texts of
// the on-pedal list, and the file work of the library's row actions.
#include "LibraryFolder.h"
#include "ScopedFilePermissions.h"

#include "editor/PresetRecord.h"
#include "presets/FileFailure.h"
#include "presets/LibraryRowActions.h"
#include "presets/LibraryRowOrder.h"
#include "presets/NaturalCompare.h"
#include "presets/PresetFile.h"
#include "presets/PresetListRules.h"
#include "presets/PresetNames.h"

#include <sstream>

namespace
{
int sign (int v) { return (v > 0) - (v < 0); }

std::vector<int> numbersOf (const std::vector<LibraryRow>& rows)
{
    std::vector<int> n;
    for (const auto& r : rows)
        n.push_back (r.number);
    return n;
}
} // namespace

TEST (NaturalOrder, ComparesNumbersWhitespaceCaseAndNonAsciiBytes)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "Preset 9", "Preset 10", -1 },    // numbers, not digits
        { "7", "007", 0 },                  // leading zeros add nothing
        { "delay", "DELAY", 0 },            // case-blind
        { "A B", "AB", 0 },                 // blanks take no part
        { "  Hall", "Hall  ", 0 },
        { "\xC3\x89" "cho", "Abbey", -1 },  // an accented capital's bytes are negative: before ASCII
        { "\xC3\xA9", "\xC3\x89", 1 },      // 0xA9 > 0x89 as signed bytes too
        { "abc", "ab", 1 },
        { "", "a", -1 },
        { "", "", 0 },
        { "1a", "a1", -1 },                 // a digit against a letter compares as characters
        { "x99999999999999999999999", "x1", 1 },   // a digit run beyond 64 bits saturates
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (sign (compareNatural (c.a, c.b)), c.expected) << c.a << " | " << c.b;
        EXPECT_EQ (sign (compareNatural (c.b, c.a)), -c.expected) << c.b << " | " << c.a;
    }
}

TEST (NaturalOrder, RowsSortByEachColumnBothWays)
{
    const std::vector<LibraryRow> index = {
        { 1, "Preset 10", "Mia", "" }, { 2, "Preset 9", "Ann", "" }, { 3, "delay", "Mia", "" },
        { 4, "DELAY", "Mia", "" },     { 5, "\xC3\x89" "cho", "Zed", "" }, { 6, "Abbey", "Ann", "" },
    };

    struct Case { int column; bool forwards; std::vector<int> order; };
    const Case cases[] = {
        { 1, true, { 1, 2, 3, 4, 5, 6 } },
        { 1, false, { 6, 5, 4, 3, 2, 1 } },
        { 2, true, { 5, 6, 3, 4, 2, 1 } },      // É.. first, delay = DELAY by number, 9 before 10
        { 2, false, { 1, 2, 4, 3, 6, 5 } },     // all keys reversed, the tie-break too
        { 3, true, { 6, 2, 3, 4, 1, 5 } },      // equal authors in title order, then number
        { 3, false, { 5, 1, 4, 3, 2, 6 } },
    };
    for (const auto& c : cases)
    {
        auto rows = index;
        EXPECT_TRUE (LibraryRowOrder::sortRows (rows, c.column, c.forwards));
        EXPECT_EQ (numbersOf (rows), c.order) << "column " << c.column << (c.forwards ? " forwards" : " backwards");
    }

    // the edit and delete columns do not sort
    auto rows = index;
    LibraryRowOrder::sortRows (rows, 3, true);
    const auto before = numbersOf (rows);
    for (int column : { 0, 4, 5 })
    {
        EXPECT_FALSE (LibraryRowOrder::sortRows (rows, column, true));
        EXPECT_EQ (numbersOf (rows), before);
    }
}

TEST (PresetListText, RowNamesTitleRuleMarksAndScrolling)
{
    EXPECT_EQ (PresetListRules::rowName (0), "1 - A");
    EXPECT_EQ (PresetListRules::rowName (4), "2 - B");
    EXPECT_EQ (PresetListRules::rowName (95), "32 - C");

    struct Case { juce::String typed; std::vector<uint8_t> bytes; };
    auto blanks = [] (std::string s) {
        s.resize (14, ' ');
        return std::vector<uint8_t> (s.begin(), s.end());
    };
    const Case cases[] = {
        { "My*Preset:Long Title", blanks ("My Preset Long") },
        { "Hi", blanks ("Hi") },
        { "a/b[c]{d}<e>?|\"\\", blanks ("a/b c  d  e    ") },
        { juce::String::fromUTF8 ("\xC3\xA9t\xC3\xA9"), blanks ("\xE9t\xE9") },          // Latin-1: its own byte
        { juce::String::fromUTF8 ("\xE2\x82\xAC" "5"), blanks ("\xAC" "5") },          // U+20AC: its low byte
        { "", blanks ("") },
    };
    for (const auto& c : cases)
    {
        Parameters_t record {};
        PresetRecord::setTitle (record, PresetListRules::cleanTypedTitle (c.typed), 0x20);
        EXPECT_EQ (std::vector<uint8_t> (record.title_char, record.title_char + 14), c.bytes) << c.typed;
    }

    // the record's title bytes read back one character per byte, never as UTF-8
    Parameters_t record {};
    const uint8_t bytes[] = { 0xC3, 0xA9, 'H', 'a', 'l', 'l', 0, 'x' };
    std::memcpy (record.title_char, bytes, sizeof (bytes));
    EXPECT_EQ (PresetRecord::titleText (record), juce::String::fromUTF8 ("\xC3\x83\xC2\xA9" "Hall"));

    EXPECT_EQ (PresetListRules::withUnsavedMark ("2 - B"), "2 - B*");
    EXPECT_EQ (PresetListRules::withUnsavedMark ("2 - B*"), "2 - B*");
    EXPECT_EQ (PresetListRules::withoutUnsavedMark ("2 - B**"), "2 - B");

    EXPECT_EQ (PresetListRules::scrollTopRow (3), 3);
    EXPECT_EQ (PresetListRules::scrollTopRow (6), 6);
    EXPECT_EQ (PresetListRules::scrollTopRow (20), 13);
}

//==============================================================================
using RowActions = LibraryFolderTest;

TEST_F (RowActions, LoadingAFileCutsEachValueToItsFieldAndKeepsUnnamedBytes)
{
    Parameters_t record {};
    auto* bytes = reinterpret_cast<uint8_t*> (&record);
    for (int i = 0; i < 96; ++i)
        bytes[i] = (uint8_t) (0xA0 + i);
    const auto before = record;

    const auto file = library / "Test          Mia.json";
    writeBytes (file, R"({"switches_A": -1, "Tdly_X": "2500", "Dry_X": 300, "Param1_X": 12.9,
                         "algoId_X": 200, "title_char1": 72, "title_char2": 105, "Author": "Mia", "extra": [1]})");
    ASSERT_EQ (LibraryRowActions::loadIntoRecord (file, record), LibraryRowActions::Load::loaded);

    EXPECT_EQ (record.switches_A, 0xFFFFFFFFu);
    EXPECT_EQ (PresetRecord::bytes (record)[19], 44);      // 300 in one byte
    EXPECT_EQ (record.Param1_X, 12);
    EXPECT_EQ (record.algoId_X, 200);                     // stored as it is; the editor bounds it
    uint16_t tdly;
    std::memcpy (&tdly, bytes + 12, 2);
    EXPECT_EQ (tdly, 2500);
    EXPECT_EQ (bytes[82], 'H');
    EXPECT_EQ (bytes[83], 'i');
    EXPECT_EQ (bytes[86], 0);                             // a missing title_char5 gives 0
    for (int i : { 16, 17, 36, 37 })
        EXPECT_EQ (bytes[i], reinterpret_cast<const uint8_t*> (&before)[i]) << i;
    EXPECT_EQ (std::memcmp (bytes + 53, reinterpret_cast<const uint8_t*> (&before) + 53, 27), 0);

    // no JSON object, a folder, nothing at all: the record stays
    const auto loaded = record;
    writeBytes (library / "array.json", "[1, 2]");
    writeBytes (library / "text.json", "not json");
    fs::create_directories (library / "dir.json");
    EXPECT_EQ (LibraryRowActions::loadIntoRecord (library / "array.json", record), LibraryRowActions::Load::notPreset);
    EXPECT_EQ (LibraryRowActions::loadIntoRecord (library / "text.json", record), LibraryRowActions::Load::notPreset);
    EXPECT_EQ (LibraryRowActions::loadIntoRecord (library / "dir.json", record), LibraryRowActions::Load::missing);
    EXPECT_EQ (LibraryRowActions::loadIntoRecord (library / "gone.json", record), LibraryRowActions::Load::missing);
    EXPECT_EQ (LibraryRowActions::loadIntoRecord ({}, record), LibraryRowActions::Load::missing);
    EXPECT_EQ (std::memcmp (&loaded, &record, 96), 0);
}

TEST_F (RowActions, DeleteArchiveAndTheirNames)
{
    const auto file = library / "  Delay 1     Mia.json";
    writeBytes (file, "{}");
    EXPECT_EQ (LibraryRowActions::deleteQuestion (file),
               "Remove preset \"Delay 1     Mia\" from disk?\nChoose 'Archive' to hide it without deleting.");

    // archiving never replaces a file of the same name in the archived folder
    const auto archived = library / "archived";
    fs::create_directories (archived);
    writeBytes (archived / file.filename(), "older");
    const auto target = LibraryRowActions::archive (file, archived);
    EXPECT_EQ (target.filename().string(), "  Delay 1     Mia (2).json");
    EXPECT_EQ (readBytes (archived / file.filename()), "older");
    EXPECT_EQ (readBytes (target), "{}");
    EXPECT_FALSE (fs::exists (file));

    // the archived folder is made on first use; a missing file moves nothing
    fs::remove_all (archived);
    writeBytes (file, "{}");
    EXPECT_EQ (LibraryRowActions::archive (file, archived), archived / file.filename());
    EXPECT_TRUE (LibraryRowActions::archive (library / "gone.json", archived).empty());

    std::ostringstream log;
    writeBytes (file, "{}");
    EXPECT_TRUE (LibraryRowActions::deleteFile (file, log));
    EXPECT_EQ (log.str(), file.filename().string() + "\n");
    EXPECT_FALSE (fs::exists (file));
    fs::create_directories (library / "dir.json");
    EXPECT_FALSE (LibraryRowActions::deleteFile (library / "dir.json", log));
    EXPECT_TRUE (fs::is_directory (library / "dir.json"));
}

// An archive moves the file out of one folder into another: the failure names
// the one of the two that refused, whichever it is.
TEST_F (RowActions, ARefusedArchiveNamesTheFolderThatRefused)
{
    ScopedFilePermissions permissions;   // root writes anywhere
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    const auto archived = library / "archived";
    const auto file = library / "Delay 1       Mia.json";
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    const std::pair<fs::path, fs::path> cases[] = { { library, library }, { archived, archived } };   // made read-only, named
    for (const auto& [locked, named] : cases)
    {
        SCOPED_TRACE (locked.string());
        fs::create_directories (archived);
        writeBytes (file, "{}");
        fs::permissions (locked, readOnly);
        const auto target = LibraryRowActions::archive (file, archived);
        const auto text = LibraryRowActions::archiveFailureText (file, archived, errno);
        fs::permissions (locked, fs::perms::owner_all);
        EXPECT_TRUE (target.empty());
        EXPECT_EQ (text, "The preset file \"Delay 1       Mia.json\" could not be moved into the archived folder: the folder \""
                             + named.string() + "\" cannot be written.");
        EXPECT_EQ (readBytes (file), "{}");
        EXPECT_TRUE (fs::is_empty (archived));
    }
}

// A folder that is not there is named as missing, whatever error the
// operation met, and the folder that keeps it from being made with it; only a
// folder that is there and refuses writing is called not writable.
TEST_F (RowActions, AFailureNamesAMissingFolderAsMissingNotAsUnwritable)
{
    ScopedFilePermissions permissions;   // root writes anywhere
    ASSERT_TRUE (ScopedFilePermissions::permissionsApply());
    const auto locked = library / "locked";
    const auto missing = library / "archived";             // its parent can be written
    const auto missingBelowLocked = locked / "archived";   // its parent cannot
    fs::create_directories (locked);
    fs::permissions (locked, fs::perms::owner_read | fs::perms::owner_exec);
    auto q = [] (const fs::path& p) { return "\"" + p.string() + "\""; };
    const struct { int error; std::initializer_list<fs::path> folders; std::string said; } cases[] = {
        { EACCES, { missing }, "the folder " + q (missing) + " is missing" },
        { ENOENT, { missing }, "the folder " + q (missing) + " is missing" },
        { EACCES, { missingBelowLocked }, "the folder " + q (missingBelowLocked) + " is missing and cannot be made: " + q (locked)
                                              + " cannot be written" },
        { EACCES, { missing, locked }, "the folder " + q (locked) + " cannot be written" },
        { EROFS, { library, missing }, "the folder " + q (missing) + " is missing" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.said);
        EXPECT_EQ (FileFailure::reason (c.error, c.folders), c.said);
    }
    fs::permissions (locked, fs::perms::owner_all);
}

TEST_F (RowActions, ModifyRenamesAndRewritesButNeverReplacesAnotherFile)
{
    Parameters_t record {};
    PresetRecord::setTitle (record, "Delay 1", 0x20);
    const auto file = library / "Delay 1       Mia.json";
    writeBytes (file, PresetFile::writtenForm (record, "Mia"));

    EXPECT_EQ (LibraryRowActions::titleOfName (file), "Delay 1       ");
    EXPECT_EQ (LibraryRowActions::authorOf (file), "Mia");

    auto result = LibraryRowActions::modify (file, "Echo", "Mia");
    ASSERT_EQ (result.kind, LibraryRowActions::Modified::renamed);
    EXPECT_EQ (result.file.filename().string(), "Echo          Mia.json");
    EXPECT_FALSE (fs::exists (file));
    auto object = PresetFile::parseObject (readBytes (result.file));
    ASSERT_TRUE (object);
    const int expected[] = { 'E', 'c', 'h', 'o', 32, 32, 32, 32, 32, 32, 32, 32, 32, 32 };
    for (int k = 0; k < 14; ++k)
        EXPECT_EQ ((*object)["title_char" + std::to_string (k + 1)].get<int>(), expected[k]) << k;

    // a character above U+00FF goes in as its low byte; the name keeps it whole
    result = LibraryRowActions::modify (result.file, "\xE2\x82\xAC" "cho", "Mia");
    object = PresetFile::parseObject (readBytes (result.file));
    EXPECT_EQ ((*object)["title_char1"].get<int>(), 0xAC);
    EXPECT_EQ (result.file.filename().string(), "\xE2\x82\xAC" "cho          Mia.json");

    // another preset already has the new name: refused, neither file touched
    const auto other = library / "Hall          Bo.json";
    writeBytes (other, "{\"Author\": \"Bo\"}");
    const auto mine = readBytes (result.file);
    const auto refused = LibraryRowActions::modify (result.file, "Hall", "Bo");
    EXPECT_EQ (refused.kind, LibraryRowActions::Modified::targetExists);
    EXPECT_EQ (refused.file, other);
    EXPECT_EQ (readBytes (other), "{\"Author\": \"Bo\"}");
    EXPECT_EQ (readBytes (result.file), mine);

    // an author that would leave the folder is made safe in the name and the file
    const auto moved = LibraryRowActions::modify (result.file, "Echo", "../x/y");
    EXPECT_EQ (moved.file.parent_path(), library);
    EXPECT_EQ (moved.file.filename().string(), "Echo          ..-x-y.json");

    // a file that is gone is not created again
    EXPECT_EQ (LibraryRowActions::modify (library / "gone.json", "A", "B").kind, LibraryRowActions::Modified::missing);
    EXPECT_FALSE (fs::exists (library / "A             B.json"));

    // a file the reader refuses is neither written nor renamed, and the box names why
    struct Refused { std::string text; LibraryRowActions::Modified::Kind kind; const char* cause; };
    for (const auto& refused : { Refused { "[1, 2]", LibraryRowActions::Modified::notPreset, "holds no preset" },
                                 Refused { std::string ("{\"a\": ") + std::string (40, '[') + std::string (40, ']') + "}",
                                           LibraryRowActions::Modified::notPreset, "holds no preset" },
                                 Refused { "{\"Author\": \"" + std::string (PresetFile::maxFileSize, 'x') + "\"}",
                                           LibraryRowActions::Modified::tooLarge, "too large" } })
    {
        const auto bad = library / "Bad           Unknown Author.json";
        writeBytes (bad, refused.text);
        const auto notChanged = LibraryRowActions::modify (bad, "Good", "Mia");
        EXPECT_EQ (notChanged.kind, refused.kind) << refused.text.substr (0, 20);
        EXPECT_EQ (readBytes (bad), refused.text);
        EXPECT_FALSE (fs::exists (library / "Good          Mia.json"));
        const auto text = LibraryRowActions::modifyFailureText (notChanged);
        EXPECT_NE (text.find ("could not be changed"), std::string::npos);
        EXPECT_NE (text.find (refused.cause), std::string::npos) << text;
    }
}

TEST (PresetNamesRule, AuthorsAreCappedAtExactly64CharactersAnd160Bytes)
{
    const std::string e4 = "\xF0\x9F\x8E\xB8";   // one character of four bytes
    auto times = [] (const std::string& s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += s;
        return out;
    };
    struct Case { std::string author; std::string kept; };
    const Case cases[] = {
        { times ("a", 63), times ("a", 63) },
        { times ("a", 64), times ("a", 64) },
        { times ("a", 65), times ("a", 64) },
        { times (e4, 40), times (e4, 40) },            // 160 bytes
        { times (e4, 41), times (e4, 40) },
        { times ("a", 3) + times (e4, 40), times ("a", 3) + times (e4, 39) },   // a character that would pass 160 bytes stops
        { times (":", 64), times ("-", 64) },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetNames::sanitise (c.author), c.kept) << c.author.size();
        EXPECT_EQ (PresetNames::fileName ("T", c.author), "T             " + c.kept + ".json");
    }
}
