// The preset file's bytes: the written form, the string escapes, the reader's
// conversions, the index layouts and the limits on what a reader accepts.
#include <gtest/gtest.h>

#include "presets/PresetFile.h"

#include <cstring>
#include <random>

namespace
{
// A record whose bytes tell their own position: byte i holds i + 1, so Dry_X written as 20 must
// come from offset 19. The wider members and the title are then overwritten with values that test
// sign and range.
Parameters_t sampleRecord()
{
    Parameters_t r {};
    auto* b = reinterpret_cast<uint8_t*> (&r);
    for (int i = 0; i < 96; ++i)
        b[i] = (uint8_t) (i + 1);
    // The three switch words are written as signed 32-bit numbers: 0x80000001 becomes -2147483647,
    // 0x12345678 becomes 305419896 and 0xFFFFFFFF becomes -1.
    r.switches_A = 0x80000001u;
    r.switches_B = 0x12345678u;
    r.switches_C = 0xFFFFFFFFu;
    // The largest 16-bit value must stay 65535, since these members are written unsigned, unlike
    // the switches.
    r.Tdly_X = 65535;
    r.Tdly_Y = 1200;
    r.Trvb_X = 0;
    r.Trvb_Y = 200;
    const char title[14] = { 'B', 'i', 'g', ' ', 'H', 'a', 'l', 'l', 0, 0, 0, 0, 0, 0 };
    std::memcpy (r.title_char, title, 14);
    return r;
}

// Returns a reference to one vector per thread that the next call overwrites, so a caller that
// needs the bytes later must copy them.
const std::vector<uint8_t>& bytesOf (const Parameters_t& r)
{
    static thread_local std::vector<uint8_t> v;
    v.assign (reinterpret_cast<const uint8_t*> (&r), reinterpret_cast<const uint8_t*> (&r) + 96);
    return v;
}
} // namespace

TEST (PresetFile, WrittenFormIsByteExact)
{
    // The key order is part of the format and is not the order of the offsets: Dry_X at 19 comes
    // before Wet_X at 18. In the author, quote, backslash, tab and 0x01 are escaped, while the
    // slash and the UTF-8 bytes stay as they are.
    const std::string expected =
        "{\r\n"
        "  \"Dry_X\": 20,\r\n  \"Wet_X\": 19,\r\n  \"Wet_Y\": 39,\r\n  \"Dry_Y\": 40,\r\n"
        "  \"switches_A\": -2147483647,\r\n  \"switches_B\": 305419896,\r\n  \"switches_C\": -1,\r\n"
        "  \"Tdly_X\": 65535,\r\n  \"Tdly_Y\": 1200,\r\n  \"Trvb_X\": 0,\r\n  \"Trvb_Y\": 200,\r\n"
        "  \"Param1_X\": 21,\r\n  \"Param2_X\": 22,\r\n  \"Param3_X\": 23,\r\n  \"Param4_X\": 24,\r\n"
        "  \"Param5_X\": 25,\r\n  \"Param6_X\": 26,\r\n  \"Param7_X\": 27,\r\n  \"Param8_X\": 28,\r\n"
        "  \"Param1_Y\": 41,\r\n  \"Param2_Y\": 42,\r\n  \"Param3_Y\": 43,\r\n  \"Param4_Y\": 44,\r\n"
        "  \"Param5_Y\": 45,\r\n  \"Param6_Y\": 46,\r\n  \"Param7_Y\": 47,\r\n  \"Param8_Y\": 48,\r\n"
        "  \"Attack_X\": 29,\r\n  \"Release_X\": 30,\r\n  \"Threshold_X\": 31,\r\n  \"Intensity_X\": 32,\r\n"
        "  \"Attack_Y\": 49,\r\n  \"Release_Y\": 50,\r\n  \"Threshold_Y\": 51,\r\n  \"Intensity_Y\": 52,\r\n"
        "  \"XoverFreq\": 53,\r\n  \"algoId_X\": 81,\r\n  \"algoId_Y\": 82,\r\n"
        "  \"title_char1\": 66,\r\n  \"title_char2\": 105,\r\n  \"title_char3\": 103,\r\n  \"title_char4\": 32,\r\n"
        "  \"title_char5\": 72,\r\n  \"title_char6\": 97,\r\n  \"title_char7\": 108,\r\n  \"title_char8\": 108,\r\n"
        "  \"title_char9\": 0,\r\n  \"title_char10\": 0,\r\n  \"title_char11\": 0,\r\n  \"title_char12\": 0,\r\n"
        "  \"title_char13\": 0,\r\n  \"title_char14\": 0,\r\n"
        "  \"Author\": \"Jane \\\"J\\\" \\\\ /\\t\\u0001\xC3\xA9\"\r\n"
        "}";
    const auto written = PresetFile::writtenForm (sampleRecord(), "Jane \"J\" \\ /\t\x01\xC3\xA9");
    // The extra byte is the closing 0x00. ASSERT stops here on a wrong length, before the text is
    // cut and parsed.
    ASSERT_EQ (written.size(), expected.size() + 1);
    EXPECT_EQ (written.substr (0, expected.size()), expected);
    EXPECT_EQ (written.back(), '\0');

    // an independent strict parser reads the text before the 0x00 as the same object
    const auto strict = nlohmann::json::parse (written.substr (0, written.size() - 1));
    // 52 integer members and Author. A repeated key would collapse in the parsed object and make
    // the count smaller.
    EXPECT_EQ (strict.size(), 53u);
    EXPECT_EQ (strict["switches_A"].get<int64_t>(), -2147483647);
    EXPECT_EQ (strict["Author"].get<std::string>(), "Jane \"J\" \\ /\t\x01\xC3\xA9");
}

TEST (PresetFile, StringEscapes)
{
    // The explicit length 3 keeps the leading zero byte in the text. 0x7f is not escaped, unlike
    // the control characters below 0x20, and the malformed 0xFF turns into the three bytes of
    // U+FFFD.
    const std::pair<std::string, std::string> cases[] = {
        { "plain", "\"plain\"" },
        { "a/b", "\"a/b\"" },
        { "\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\"" },
        { std::string ("\x00\x1f\x7f", 3), "\"\\u0000\\u001f\x7f\"" },
        { "\xE2\x82\xAC", "\"\xE2\x82\xAC\"" },
        { "bad\xFF", "\"bad\xEF\xBF\xBD\"" },   // a malformed byte never reaches a file
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (PresetFile::jsonString (text), expected) << text;
}

TEST (PresetFile, ReaderConvertsLikeAtoiAndTruncatesToTheField)
{
    // value is raw JSON text, so a quoted number is a JSON string; expected is the stored field
    // read back as unsigned.
    struct Case { const char* value; const char* key; uint64_t expected; };
    // Conversion comes first, then the cut to the member's width: in one byte -3 becomes 256 - 3 =
    // 253 and 300 becomes 300 - 256 = 44; in two bytes 70000 becomes 4464.
    const Case cases[] = {
        { "1200", "Tdly_X", 1200 },
        { "\"1200\"", "Tdly_X", 1200 },
        { "\" 7\"", "Wet_X", 7 },
        { "\"12abc\"", "Wet_X", 12 },
        { "\"abc\"", "Wet_X", 0 },
        { "12.5", "Wet_X", 12 },
        { "-3", "Wet_X", 253 },
        { "300", "Wet_X", 44 },
        { "true", "Wet_X", 1 },
        { "false", "Wet_X", 0 },
        { "null", "Wet_X", 0 },
        { "4294967295", "switches_A", 0xFFFFFFFFu },
        { "-1", "switches_A", 0xFFFFFFFFu },
        { "-2147483647", "switches_A", 0x80000001u },
        { "70000", "Trvb_Y", 70000 & 0xFFFF },
        { "321", "title_char3", 321 & 0xFF },
    };
    for (const auto& c : cases)
    {
        Parameters_t r {};
        // A non-zero fill, so the zero expected in XoverFreq can only have been stored by
        // loadRecord.
        std::memset (&r, 0xAA, sizeof (r));
        const auto object = PresetFile::parseObject (std::string ("{\"") + c.key + "\": " + c.value + "}");
        ASSERT_TRUE (object.has_value()) << c.value;
        PresetFile::loadRecord (*object, r);
        uint64_t got = 0;
        // Finds the member's offset and width in the table and joins its bytes from the highest
        // down, because they are stored low byte first: 1200 lies as B0 04 and is read as 0x04,
        // then 0x04B0.
        for (const auto& m : PresetFile::integerMembers())
            if (std::string (m.key) == c.key)
                for (int i = m.width - 1; i >= 0; --i)
                    got = (got << 8) | reinterpret_cast<const uint8_t*> (&r)[m.offset + i];
        EXPECT_EQ (got, c.expected) << c.key << " = " << c.value;
        EXPECT_EQ (r.XoverFreq, 0) << "a missing key loads 0";
    }
}

TEST (PresetFile, RandomRecordsRoundTripAndLeaveUnlistedBytesAlone)
{
    std::mt19937 random (1234);
    for (int n = 0; n < 500; ++n)
    {
        // Both records get unrelated random bytes, so a byte that was kept can be told from one
        // that was loaded.
        Parameters_t original {}, loaded {};
        auto* o = reinterpret_cast<uint8_t*> (&original);
        auto* l = reinterpret_cast<uint8_t*> (&loaded);
        for (int i = 0; i < 96; ++i)
        {
            o[i] = (uint8_t) random();
            l[i] = (uint8_t) random();
        }
        // Plain auto copies the shared vector, so these bytes survive the load.
        const auto before = bytesOf (loaded);

        const auto object = PresetFile::parseObject (PresetFile::writtenForm (original, "A"));
        ASSERT_TRUE (object.has_value());
        PresetFile::loadRecord (*object, loaded);

        for (int i = 0; i < 96; ++i)
        {
            // These 31 bytes belong to no listed member and must keep the target's old values; the
            // 52 integer members cover the other 65.
            const bool untouched = (i >= 16 && i <= 17) || (i >= 36 && i <= 37) || (i >= 53 && i <= 79);
            EXPECT_EQ (l[i], untouched ? before[(size_t) i] : o[i]) << "byte " << i;
        }
    }
}

TEST (PresetFile, ReadersRejectWhatIsNoPresetWithoutThrowing)
{
    // Nesting this deep could exhaust the stack of a recursive reader, so it has to be refused by
    // depth. The second text hides the nesting inside an object, where a check of the outermost
    // type alone would not catch it.
    const std::string deep = std::string (100000, '[') + std::string (100000, ']');
    const std::string deepInObject = "{\"a\": " + std::string (5000, '[') + std::string (5000, ']') + "}";
    // The author alone fills maxFileSize, so with the key and braces the text is over the limit
    // although its JSON is valid.
    std::string huge = "{\"Author\": \"" + std::string (PresetFile::maxFileSize, 'x') + "\"}";
    // The text starting with 0x00 counts as empty, because reading ends at the first zero byte.
    const std::string cases[] = { "", "[]", "5", "\"x\"", "{", "{\"a\": 1,}", deep, deepInObject, huge,
                                  std::string ("\0{\"a\": 1}", 10), "{\"a\": \"\xFF\"}" };
    for (const auto& text : cases)
        EXPECT_FALSE (PresetFile::parseObject (text).has_value()) << text.substr (0, 20);

    // text after a 0x00 is not read; a byte-order mark is skipped
    EXPECT_TRUE (PresetFile::parseObject (std::string ("{\"a\": 1}\0garbage", 16)).has_value());
    EXPECT_TRUE (PresetFile::parseObject ("\xEF\xBB\xBF{\"a\": 1}").has_value());
}

TEST (PresetFile, OtherLayoutsKeepMembersInPlace)
{
    // The keys are out of alphabetical order to show that file order is kept, and big is the
    // largest unsigned 64-bit value, which must keep its digits.
    auto object = *PresetFile::parseObject ("{\"b\": 1.5, \"title_char1\": 9, \"a\": \"x\", \"n\": null, \"t\": true, \"big\": 18446744073709551615}");
    // An existing key gets its new value where it stands; a new one, such as Author, goes to the
    // end.
    PresetFile::setMember (object, "title_char1", 66);
    PresetFile::setMember (object, "Author", "Jo");
    EXPECT_EQ (PresetFile::oneLine (object),
               "{\"b\": 1.5, \"title_char1\": 66, \"a\": \"x\", \"n\": null, \"t\": true, \"big\": 18446744073709551615, \"Author\": \"Jo\"}");
    EXPECT_EQ (PresetFile::multiLine (*PresetFile::parseObject ("{\"a\":1,\"b\":\"c\"}")), "{\r\n  \"a\": 1,\r\n  \"b\": \"c\"\r\n}");

    // An empty list gives an empty text, not "[]". The rebuilt index is one line and the changed
    // one is indented with CRLF; both keep the order and the letter case of the names.
    EXPECT_EQ (PresetFile::indexRebuilt ({}), "");
    EXPECT_EQ (PresetFile::indexRebuilt ({ "a.json", "b.JSON" }), "[{\"name\": \"a.json\"}, {\"name\": \"b.JSON\"}]");
    EXPECT_EQ (PresetFile::indexChanged ({ "a.json", "b.json" }),
               "[\r\n  {\r\n    \"name\": \"a.json\"\r\n  },\r\n  {\r\n    \"name\": \"b.json\"\r\n  }\r\n]");
}

TEST (PresetFile, AuthorTakesTheTextRule)
{
    // Numbers give their decimal text, true and false give 1 and 0, and null, containers and a
    // missing key give an empty author.
    const std::pair<const char*, const char*> cases[] = {
        { "{\"Author\": \"Jane\"}", "Jane" }, { "{\"Author\": 42}", "42" }, { "{\"Author\": -7}", "-7" },
        { "{\"Author\": true}", "1" },        { "{\"Author\": false}", "0" }, { "{\"Author\": null}", "" },
        { "{\"Author\": {}}", "" },           { "{\"Author\": []}", "" },     { "{}", "" },
    };
    for (const auto& [text, author] : cases)
        EXPECT_EQ (PresetFile::authorOf (*PresetFile::parseObject (text)), author) << text;
}

TEST (PresetFile, ModifyWritesOneLineWithMembersInPlace)
{
    // The title is three bytes but two characters: E gives 69, and U+0100, which does not fit in
    // one byte, gives 0. The other twelve places are filled with spaces, 32. title_char2 is
    // changed where it stands, while the missing title members follow Author.
    const auto text = PresetFile::modified ("{\"Wet_X\": 3, \"title_char2\": 9, \"Author\": \"Old\"}", "E\xC4\x80", "Mia");
    ASSERT_TRUE (text.has_value());
    EXPECT_EQ (*text, "{\"Wet_X\": 3, \"title_char2\": 0, \"Author\": \"Mia\", \"title_char1\": 69, \"title_char3\": 32, "
                      "\"title_char4\": 32, \"title_char5\": 32, \"title_char6\": 32, \"title_char7\": 32, \"title_char8\": 32, "
                      "\"title_char9\": 32, \"title_char10\": 32, \"title_char11\": 32, \"title_char12\": 32, "
                      "\"title_char13\": 32, \"title_char14\": 32}");
    EXPECT_FALSE (PresetFile::modified ("[1]", "E", "M").has_value());
    // Forty nested arrays inside an object are already too deep, and the result is then no value.
    EXPECT_FALSE (PresetFile::modified ("{\"a\": " + std::string (40, '[') + std::string (40, ']') + "}", "E", "M").has_value());
}

TEST (PresetFile, RewritesKeepNestedMembersAndIntegersOfAnySize)
{
    // Thirty digits, far beyond 64 bits, so the digits survive only if they are kept as text; max
    // below is 2^64, the first value past the unsigned range.
    const std::string big = "123456789012345678901234567890";
    const std::string text = "{\"meta\": {\"k\": 1, \"list\": [true, null, \"x\\\"y\", -" + big + ", 2.5]}, \"Wet_X\": " + big
                           + ", \"Dry_X\": -" + big + ", \"max\": 18446744073709551616, \"f\": 1.25e3, \"Author\": \"Old\"}";

    // Modify: one line, members in place, nested values compact, digits kept
    const auto modified = PresetFile::modified (text, "Ab", "Mia");
    ASSERT_TRUE (modified.has_value());
    // Compares only up to the first added title member. Integers keep their digits, but a
    // floating-point number is written anew from its value, so 1.25e3 becomes 1250.0.
    EXPECT_EQ (modified->substr (0, modified->find (", \"title_char1\"")),
               "{\"meta\": {\"k\":1,\"list\":[true,null,\"x\\\"y\",-" + big + ",2.5]}, \"Wet_X\": " + big + ", \"Dry_X\": -" + big
                   + ", \"max\": 18446744073709551616, \"f\": 1250.0, \"Author\": \"Mia\"");

    // the synchronisation's multi-line rewrite keeps them the same way
    const auto retitled = PresetFile::retitled (text, "Ab", false);
    // The text has no title members, so a rewrite is due even with renamed false.
    ASSERT_TRUE (retitled && retitled->rewritten);
    EXPECT_EQ (retitled->author, "Old");
    EXPECT_NE (retitled->rewritten->find ("\r\n  \"meta\": {\"k\":1,\"list\":[true,null,\"x\\\"y\",-" + big + ",2.5]},\r\n"),
               std::string::npos) << *retitled->rewritten;
    EXPECT_NE (retitled->rewritten->find ("\r\n  \"Wet_X\": " + big + ",\r\n  \"Dry_X\": -" + big + ",\r\n"), std::string::npos);
    // 98 is the letter b, the second character of the title.
    EXPECT_NE (retitled->rewritten->find ("\"title_char2\": 98,"), std::string::npos);

    // a rewrite reads back as the object it came from, again and again
    const auto object = PresetFile::parseObject (text);
    ASSERT_TRUE (object.has_value());
    EXPECT_EQ (PresetFile::parseObject (PresetFile::multiLine (*object)), object);
    const auto again = PresetFile::parseObject (*modified);
    ASSERT_TRUE (again.has_value());
    // Writing the re-read object gives the same bytes, so repeated rewrites do not drift.
    EXPECT_EQ (PresetFile::oneLine (*again), *modified);

    // loading reads such an integer as the floating-point number it is near (its text 1.2345678901234568e+29)
    Parameters_t record {};
    PresetFile::loadRecord (*object, record);
    // The conversion stops at the decimal point of that text and leaves 1.
    EXPECT_EQ (record.Wet_X, 1);
}
