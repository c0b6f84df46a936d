#pragma once

#include "editor/Parameters_t.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The preset file: one preset record and its author as a JSON object.
// Plain code over bytes (no JUCE), so that a fuzz target can drive it.
//
// Writing uses a small writer of our own for the three layouts the program
// produces: the multi-line form (two-space indent, CR LF, the members in
// place), the one-line form {"k": v, "k2": v2} and the two forms of the
// library index. Reading never throws: a text that is not a JSON object, is
// larger than a preset file can be or nests deeper than a few levels is no
// preset. Any other object is rewritten whole: nested members are kept
// (written compactly) and integers keep their digits, also beyond 64 bits.
namespace PresetFile
{
    using Json = nlohmann::ordered_json;

    // A preset file is under 2 KB; anything much larger is not one.
    constexpr size_t maxFileSize = 64 * 1024;
    constexpr int maxNesting = 16;
    constexpr int titleLength = 14;

    struct Member
    {
        const char* key;
        int offset;   // in Parameters_t
        int width;    // bytes: 1, 2 or 4
    };

    // The 52 integer members in the order of the written form ("Author" follows).
    const std::array<Member, 52>& integerMembers();

    // The file's object: the 52 integers from the record, then "Author".
    Json toJson (const Parameters_t& record, const std::string& author);

    // What an export writes: the multi-line form of toJson() and one 0x00 byte.
    std::string writtenForm (const Parameters_t& record, const std::string& author);

    // Layouts of an object (a nested value is written compactly).
    std::string multiLine (const Json& object);
    std::string oneLine (const Json& object);

    // A JSON string in double quotation marks: \" \\ \b \f \n \r \t, \u00xx
    // for the other control characters, everything else as UTF-8 (a byte that
    // is not well-formed UTF-8 becomes U+FFFD).
    std::string jsonString (std::string_view text);

    // The index list.json: the rebuilt form (one line; no names gives 0 bytes)
    // and the changed form (multi-line, CR LF).
    std::string indexRebuilt (const std::vector<std::string>& names);
    std::string indexChanged (const std::vector<std::string>& names);

    // The text up to the first 0x00 byte, parsed; an object or nothing.
    std::optional<Json> parseObject (std::string_view bytes);

    // The text up to the first 0x00 byte, parsed; an array or nothing.
    std::optional<Json> parseArray (std::string_view bytes);

    // A value's text: a number's decimal text, a string's characters, "1" or
    // "0" for true and false, empty for null, an object, an array or nullptr.
    std::string valueText (const Json* value);

    // The C library's atoi over the text, with 64-bit wrap-around instead of
    // overflow: white space skipped, an optional sign, decimal digits.
    int64_t atoiLike (std::string_view text);

    // Whether the object names at least one of the 52 members other than the
    // title characters: an object without any (another program's file, which
    // the library's synchronisation gave title characters) holds no preset.
    bool holdsPreset (const Json& object);

    // The 52 fields from the object, each truncated to its width; bytes that
    // no member names are left as they were.
    void loadRecord (const Json& object, Parameters_t& record);

    // The "Author" member by the text rule (not trimmed).
    std::string authorOf (const Json& object);

    // The library's Modify: title_char1..14 from the title (low 8 bits of each
    // character's code, 32 after its end) and "Author" set in place, written as
    // one line. Nothing when the bytes are no object the reader takes.
    std::optional<std::string> modified (std::string_view bytes, const std::string& title, const std::string& author);

    // Sets a member in place, or appends it when missing.
    void setMember (Json& object, const std::string& key, Json value);

    // What the library synchronisation makes of a file's bytes: the "Author"
    // by the text rule (not trimmed) and the object's multi-line
    // form with title_char1..14 set from the title part (the characters' codes,
    // 32 after its end) and, when renamed is set, an existing "name" set to the
    // title part. Nothing when the bytes are no object.
    struct Retitled
    {
        std::string author;
        std::optional<std::string> rewritten;
    };
    std::optional<Retitled> retitled (std::string_view bytes, std::string_view titlePart, bool renamed);

    // The same through the full JSON reader alone; retitled() takes a quicker
    // path for the plain layout every export writes, with the same result.
    std::optional<Retitled> retitledByParser (std::string_view bytes, std::string_view titlePart, bool renamed);
}
