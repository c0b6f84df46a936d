// The library's retitling of a file's bytes: the quick reader of the plain
// layout must give exactly what the full JSON reader gives, and must leave to
// it whatever it does not understand exactly.
#include <gtest/gtest.h>

#include "presets/PresetFile.h"
#include "presets/PresetFileScan.h"

#include <cstring>
#include <random>

namespace
{
// Builds a file in the program's written form. The bytes start as 0x41, so a one-byte member not
// set afterwards is written as 65, while switches_A has its top bit set and comes out negative, as
// -2147483647. writtenForm closes the text with a 0x00, so the row that appends trailing bytes to
// this result puts them after the end mark.
std::string exported (const std::string& author)
{
    Parameters_t r {};
    std::memset (&r, 0x41, sizeof (r));
    r.switches_A = 0x80000001u;
    std::memcpy (r.title_char, "Warm Room\0\0\0\0\0", 14);
    return PresetFile::writtenForm (r, author);
}

// Folds the three outcomes into one text: no value, an author without rewritten bytes, or an
// author with them. One EXPECT_EQ then compares everything, and a failure prints both sides.
std::string describe (const std::optional<PresetFile::Retitled>& r)
{
    if (! r)
        return "(no object)";
    return "author [" + r->author + "] " + (r->rewritten ? "rewritten [" + *r->rewritten + "]" : "(not flat)");
}

// The quick reader either declines or agrees with the full reader.
void expectAgreement (const std::string& bytes, std::string_view title, bool renamed, bool quickExpected)
{
    SCOPED_TRACE (testing::Message() << "bytes [" << bytes << "] title [" << title << "] renamed " << renamed);
    const auto reference = PresetFile::retitledByParser (bytes, title, renamed);
    const auto quick = PresetFileScan::retitled (bytes, title, renamed);
    // With quickExpected false nothing is demanded here: the quick reader may answer or decline,
    // and an answer is still compared below.
    if (quickExpected)
        EXPECT_TRUE (quick.has_value());
    if (quick)
        EXPECT_EQ (describe (quick), describe (reference));
    // The entry that callers use must match the reference whichever reader supplied its answer.
    EXPECT_EQ (describe (PresetFile::retitled (bytes, title, renamed)), describe (reference));
}
} // namespace

TEST (PresetFileScan, AgreesWithTheFullReaderOrDeclines)
{
    struct Row
    {
        std::string bytes;
        bool quick;   // the plain layout: the quick reader must answer
    };
    const std::vector<Row> rows {
        { exported ("Jane"), true },
        { exported (""), true },
        { exported ("Jane") + "trailing bytes after the end", true },
        { "{\"a\":1,\"Author\":\"  Bo  \"}", true },
        { " \t\r\n{ \"name\" : \"Old\" , \"title_char3\" : 7 , \"x\" : null } \n", true },
        { "{\"Author\": 42, \"title_char14\": -5, \"title_char1\": 0}", true },
        { "{\"Author\": true}", true },
        { "{\"Author\": false, \"k\": -123456789012345678}", true },
        { "{\"Author\": null, \"k\": 123456789012345678}", true },
        { "{\"Author\": \"a/b ~\"}", true },
        // left to the full reader
        { "{}", false },
        { "{\"Author\": \"J\\u00e9\"}", false },
        { "{\"Author\": \"J\xC3\xA9\"}", false },
        { "{\"Author\": \"J\xFF\"}", false },
        { "{\"Author\": \"tab\there\"}", false },
        { "{\"k\": 1.5}", false },
        { "{\"k\": 1e3}", false },
        { "{\"k\": -0}", false },
        { "{\"k\": 01}", false },
        { "{\"k\": 1234567890123456789}", false },
        { "{\"k\": 99999999999999999999}", false },
        { "{\"k\": -9223372036854775809}", false },
        { "{\"k\": 1, \"k\": 2}", false },
        { "{\"title_char1\": 1, \"title_char1\": 2}", false },
        { "{\"k\": [1]}", false },
        { "{\"k\": {}}", false },
        { "\xEF\xBB\xBF{\"k\": 1}", false },
        { "{\"k\": 1,}", false },
        { "{\"k\": 1} x", false },
        { "{\"k\": tru}", false },
        { "{\"k\": 1", false },
        { "[1]", false },
        { "", false },
        { "{\"k\": 1}{}", false },
    };
    // The titles are one of the full 14 characters, a short one, one with a two-byte character and
    // a malformed byte, and an empty one.
    for (const auto& row : rows)
        for (const std::string_view title : { "Warm Room     ", "Short", "Caf\xC3\xA9 \xFF" "x", "" })
            for (const bool renamed : { false, true })
                expectAgreement (row.bytes, title, renamed, row.quick);
}

TEST (PresetFileScan, MutatedFilesStillAgree)
{
    const std::string base = "{\r\n  \"name\": \"Hall\",\r\n  \"Dry_X\": 12,\r\n  \"title_char1\": 72,\r\n"
                             "  \"flag\": true,\r\n  \"Author\": \"Jane\"\r\n}";
    // Structural characters, number parts, letters of true, false and null, and control and
    // non-ASCII bytes, so that an edit often lands near valid JSON.
    std::string alphabet = "{}[]\",:\\ \t\r\n-+.0129eEtrufalsn\x01\x7F\xC3\xA9\xFF";
    // Added separately because a zero byte inside the literal would end the string there.
    alphabet += '\0';
    // The fixed seed repeats the same edits on every run, so a failing round can be reproduced.
    std::mt19937 random (1234);
    for (int round = 0; round < 4000; ++round)
    {
        std::string bytes = round % 2 == 0 ? base : exported ("Jane");
        const int edits = 1 + (int) (random() % 3);
        for (int e = 0; e < edits; ++e)
        {
            const size_t at = random() % bytes.size();
            const char c = alphabet[random() % alphabet.size()];
            // One edit overwrites a byte, inserts one before it, or removes it.
            switch (random() % 3)
            {
                case 0:  bytes[at] = c; break;
                case 1:  bytes.insert (at, 1, c); break;
                default: bytes.erase (at, 1); break;
            }
            // An empty text would make the next edit's remainder by bytes.size() divide by zero.
            if (bytes.empty())
                bytes = "{";
        }
        // An edit may leave the layout plain or spoil it, so only agreement is required.
        expectAgreement (bytes, "Hall Of Fame  ", round % 3 == 0, false);
        // Stops at the first differing text instead of reporting thousands.
        if (HasFailure())
            return;
    }
}
