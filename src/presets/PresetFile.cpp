/*
 * Translates preset data between the pedal's binary record, JSON trees and file text. On the way
 * out, toJson picks integers from the record and multiLine or oneLine writes the tree; on the way
 * in, parse checks the limits and builds a tree, and loadRecord puts its values back through
 * valueText and atoiLike. The table of integerMembers() drives both directions, so a key, its
 * offset and its width are stated once. Integers beyond 64 bits travel through the tree as marked
 * strings, and code that reads a string value has to tell them apart from text.
 */
#include "presets/PresetFile.h"

#include "presets/PresetFileScan.h"
#include "presets/Utf8Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace PresetFile
{
    namespace
    {
        // The line end of multiLine and indexChanged; oneLine and indexRebuilt put everything on a
        // single line.
        constexpr char crlf[] = "\r\n";

        // An integer too large for 64 bits is kept as its digits, in a string
        // that starts with a byte no parsed string can hold (0xFF is never
        // part of UTF-8, and the reader refuses strings that are not).
        constexpr char bigIntegerMark = '\xFF';

        bool isBigInteger (const Json& v)
        {
            if (! v.is_string())
                return false;
            const auto& s = v.get_ref<const std::string&>();
            return ! s.empty() && s[0] == bigIntegerMark;
        }

        // Call it only after isBigInteger said yes, since it drops the first byte unseen. The view
        // points into v's own string and is valid only as long as that string is unchanged.
        std::string_view bigIntegerDigits (const Json& v)
        {
            return std::string_view (v.get_ref<const std::string&>()).substr (1);
        }

        std::string numberText (const Json& v)
        {
            switch (v.type())
            {
                case Json::value_t::number_integer:  return std::to_string (v.get<int64_t>());
                case Json::value_t::number_unsigned: return std::to_string (v.get<uint64_t>());
                default:                             return v.dump();
            }
        }

        // Any value as JSON text; objects and arrays compactly ({"k":1,"a":[1,2]}).
        void appendValue (std::string& out, const Json& v)
        {
            // Calls itself once per level of nesting. For trees that came from parse the depth is
            // bounded by maxNesting.
            switch (v.type())
            {
                case Json::value_t::string:
                    // Written as bare digits without quotes, so 18446744073709551616 leaves as the
                    // number it came in as.
                    if (isBigInteger (v))
                        out.append (bigIntegerDigits (v));
                    else
                        out += jsonString (v.get_ref<const std::string&>());
                    return;
                case Json::value_t::number_integer:
                case Json::value_t::number_unsigned:
                case Json::value_t::number_float:    out += numberText (v); return;
                case Json::value_t::boolean:         out += v.get<bool>() ? "true" : "false"; return;
                case Json::value_t::object:
                {
                    out += '{';
                    bool first = true;
                    for (auto it = v.begin(); it != v.end(); ++it)
                    {
                        if (! first)
                            out += ',';
                        first = false;
                        out += jsonString (it.key());
                        out += ':';
                        appendValue (out, it.value());
                    }
                    out += '}';
                    return;
                }
                case Json::value_t::array:
                {
                    out += '[';
                    bool first = true;
                    for (const auto& element : v)
                    {
                        if (! first)
                            out += ',';
                        first = false;
                        appendValue (out, element);
                    }
                    out += ']';
                    return;
                }
                default:                             out += "null"; return;
            }
        }

        std::string scalarText (const Json& v)
        {
            std::string out;
            appendValue (out, v);
            return out;
        }

        // The text ends at the first zero byte, such as the one writtenForm appends; whatever
        // follows it is ignored.
        std::string_view upToNul (std::string_view bytes)
        {
            const auto nul = bytes.find ('\0');
            return nul == std::string_view::npos ? bytes : bytes.substr (0, nul);
        }

        // Deepest bracket nesting outside strings.
        int nestingOf (std::string_view text)
        {
            // Brackets inside strings don't count: {"a":[1,"["]} has depth 2. The escaped flag
            // keeps a \" from ending the string too early. Unbalanced brackets are not judged
            // here, that is left to the parser.
            int depth = 0, deepest = 0;
            bool inString = false, escaped = false;
            for (const char c : text)
            {
                if (inString)
                {
                    if (escaped) escaped = false;
                    else if (c == '\\') escaped = true;
                    else if (c == '"') inString = false;
                    continue;
                }
                if (c == '"') inString = true;
                else if (c == '{' || c == '[') deepest = std::max (deepest, ++depth);
                else if (c == '}' || c == ']') --depth;
            }
            return deepest;
        }

        // The reader's tree, except that an integer beyond 64 bits keeps its
        // digits (the plain reader would make it a floating-point number).
        class KeepingIntegers : public nlohmann::detail::json_sax_dom_parser<Json>
        {
        public:
            // The false turns off the base class's exceptions for bad input; errors then show in
            // the result of sax_parse and in is_errored().
            explicit KeepingIntegers (Json& root) : json_sax_dom_parser (root, false) {}

            bool number_float (double value, const std::string& lexeme)
            {
                // The lexer reports an integer that fits neither 64-bit type as a float, along
                // with its source text. A text without a point or exponent was therefore an
                // integer: 1e3 stays a float, while 18446744073709551616 becomes the mark followed
                // by its digits. A minus sign is part of the text and is kept.
                if (lexeme.find_first_of (".eE") != std::string::npos)
                    return json_sax_dom_parser::number_float (value, lexeme);
                std::string digits (1, bigIntegerMark);
                digits += lexeme;
                return string (digits);
            }
        };

        std::optional<Json> parse (std::string_view bytes)
        {
            const auto text = upToNul (bytes);
            // Both limits are tested on the text up to the zero byte and before any tree is built.
            if (text.size() > maxFileSize || nestingOf (text) > maxNesting)
                return std::nullopt;
            try
            {
                Json parsed;
                KeepingIntegers builder (parsed);
                // number_float above is not virtual. It is reached because sax_parse is a template
                // over the handler's type, so builder must be passed as KeepingIntegers and not
                // through a pointer to its base.
                if (! Json::sax_parse (text.begin(), text.end(), &builder) || builder.is_errored())
                    return std::nullopt;
                return parsed;
            }
            catch (...)
            {
                // Bad JSON doesn't throw here, but a failed allocation can; it too becomes an
                // empty result.
                return std::nullopt;
            }
        }
    }

    // Each entry holds a key, the byte offset in the record and the width in bytes. The order is
    // also the order of the keys in a newly written file. Bytes without an entry (16, 17, 36, 37
    // and 53 to 79, for instance) are neither written by toJson nor changed by loadRecord.
    const std::array<Member, 52>& integerMembers()
    {
        static const std::array<Member, 52> members { {
            { "Dry_X", 19, 1 }, { "Wet_X", 18, 1 }, { "Wet_Y", 38, 1 }, { "Dry_Y", 39, 1 },
            { "switches_A", 0, 4 }, { "switches_B", 4, 4 }, { "switches_C", 8, 4 },
            { "Tdly_X", 12, 2 }, { "Tdly_Y", 32, 2 }, { "Trvb_X", 14, 2 }, { "Trvb_Y", 34, 2 },
            { "Param1_X", 20, 1 }, { "Param2_X", 21, 1 }, { "Param3_X", 22, 1 }, { "Param4_X", 23, 1 },
            { "Param5_X", 24, 1 }, { "Param6_X", 25, 1 }, { "Param7_X", 26, 1 }, { "Param8_X", 27, 1 },
            { "Param1_Y", 40, 1 }, { "Param2_Y", 41, 1 }, { "Param3_Y", 42, 1 }, { "Param4_Y", 43, 1 },
            { "Param5_Y", 44, 1 }, { "Param6_Y", 45, 1 }, { "Param7_Y", 46, 1 }, { "Param8_Y", 47, 1 },
            { "Attack_X", 28, 1 }, { "Release_X", 29, 1 }, { "Threshold_X", 30, 1 }, { "Intensity_X", 31, 1 },
            { "Attack_Y", 48, 1 }, { "Release_Y", 49, 1 }, { "Threshold_Y", 50, 1 }, { "Intensity_Y", 51, 1 },
            { "XoverFreq", 52, 1 }, { "algoId_X", 80, 1 }, { "algoId_Y", 81, 1 },
            { "title_char1", 82, 1 }, { "title_char2", 83, 1 }, { "title_char3", 84, 1 }, { "title_char4", 85, 1 },
            { "title_char5", 86, 1 }, { "title_char6", 87, 1 }, { "title_char7", 88, 1 }, { "title_char8", 89, 1 },
            { "title_char9", 90, 1 }, { "title_char10", 91, 1 }, { "title_char11", 92, 1 }, { "title_char12", 93, 1 },
            { "title_char13", 94, 1 }, { "title_char14", 95, 1 },
        } };
        return members;
    }

    Json toJson (const Parameters_t& record, const std::string& author)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*> (&record);
        Json object = Json::object();
        for (const auto& m : integerMembers())
        {
            // The lowest address holds the lowest byte, so the loop runs from the last byte down:
            // bytes 0x2C, 0x01 give first 0x01, then 0x012C = 300. Going byte by byte keeps the
            // result independent of the machine's own byte order and alignment.
            uint32_t word = 0;
            for (int i = m.width - 1; i >= 0; --i)
                word = (word << 8) | bytes[m.offset + i];
            // Four bytes of 0xFF are written as -1. loadRecord takes the low 32 bits of that
            // number and so gets the same four bytes back.
            if (m.width == 4)
                object[m.key] = (int64_t) (int32_t) word;   // a word with bit 31 set is written negative
            else
                object[m.key] = (int64_t) word;
        }
        // Inserted after the integers, so it is the last member of the file.
        object["Author"] = Utf8Text::valid (author);
        return object;
    }

    std::string writtenForm (const Parameters_t& record, const std::string& author)
    {
        auto text = multiLine (toJson (record, author));
        // The zero byte is part of the returned string and counts in its size, so the bytes must
        // be written by length and not as a C string.
        text += '\0';
        return text;
    }

    std::string multiLine (const Json& object)
    {
        if (! object.is_object() || object.empty())
            return "{}";
        std::string out = "{";
        out += crlf;
        // Counts the members still to come, so that each line but the last ends in a comma. No
        // line end follows the closing brace.
        size_t left = object.size();
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            out += "  ";
            out += jsonString (it.key());
            out += ": ";
            out += scalarText (it.value());
            if (--left > 0)
                out += ',';
            out += crlf;
        }
        out += '}';
        return out;
    }

    // The argument must be an object: it.key() throws for the elements of an array. An empty
    // object gives "{}".
    std::string oneLine (const Json& object)
    {
        std::string out = "{";
        bool firstMember = true;
        for (auto it = object.begin(); it != object.end(); ++it)
        {
            if (! firstMember)
                out += ", ";
            firstMember = false;
            out += jsonString (it.key());
            out += ": ";
            out += scalarText (it.value());
        }
        out += '}';
        return out;
    }

    std::string jsonString (std::string_view text)
    {
        std::string out;
        out.reserve (text.size() + 2);
        out += '"';
        // Most of the work is avoided for printable ASCII without quotes or backslashes: such text
        // is copied whole, and anything else is split into characters below.
        bool plain = true;
        for (const char c : text)
            if ((unsigned char) c < 0x20 || (unsigned char) c >= 0x80 || c == '"' || c == '\\')
            {
                plain = false;
                break;
            }
        if (plain)
        {
            out.append (text);
            out += '"';
            return out;
        }
        for (const auto& c : Utf8Text::split (text))
        {
            // A broken sequence becomes U+FFFD, so the output is valid UTF-8 even when the input
            // is not.
            if (! c.valid)
            {
                Utf8Text::append (out, 0xFFFD);
                continue;
            }
            switch (c.code)
            {
                case '"':  out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c.code < 0x20)
                    {
                        char escape[8];
                        std::snprintf (escape, sizeof (escape), "\\u%04x", (unsigned) c.code);
                        out += escape;
                    }
                    else
                        out.append (text.substr (c.begin, c.length));
            }
        }
        out += '"';
        return out;
    }

    // Gives [{"name": "a"}, {"name": "b"}] on one line. No names give an empty string, not "[]" as
    // in indexChanged, so the two are not interchangeable.
    std::string indexRebuilt (const std::vector<std::string>& names)
    {
        if (names.empty())
            return {};
        std::string out = "[";
        for (size_t i = 0; i < names.size(); ++i)
        {
            if (i > 0)
                out += ", ";
            out += "{\"name\": ";
            out += jsonString (names[i]);
            out += '}';
        }
        out += ']';
        return out;
    }

    std::string indexChanged (const std::vector<std::string>& names)
    {
        if (names.empty())
            return "[]";
        std::string out = "[";
        out += crlf;
        for (size_t i = 0; i < names.size(); ++i)
        {
            out += "  {";
            out += crlf;
            out += "    \"name\": ";
            out += jsonString (names[i]);
            out += crlf;
            out += "  }";
            // Written as i + 1 < size() because size() - 1 would wrap around for an unsigned zero.
            if (i + 1 < names.size())
                out += ',';
            out += crlf;
        }
        out += ']';
        return out;
    }

    // Well-formed JSON of another kind, such as an array or a lone number, is refused just like
    // broken text.
    std::optional<Json> parseObject (std::string_view bytes)
    {
        auto parsed = parse (bytes);
        if (! parsed || ! parsed->is_object())
            return std::nullopt;
        return parsed;
    }

    std::optional<Json> parseArray (std::string_view bytes)
    {
        auto parsed = parse (bytes);
        if (! parsed || ! parsed->is_array())
            return std::nullopt;
        return parsed;
    }

    // An absent member, a null, an object and an array all give an empty text, which atoiLike then
    // reads as 0. True gives "1", so a boolean can stand for an integer member.
    std::string valueText (const Json* value)
    {
        if (value == nullptr)
            return {};
        switch (value->type())
        {
            case Json::value_t::string:
                // an integer beyond 64 bits reads as the floating-point number it is near
                if (isBigInteger (*value))
                    return Json (std::strtod (std::string (bigIntegerDigits (*value)).c_str(), nullptr)).dump();
                return value->get_ref<const std::string&>();
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
            case Json::value_t::number_float:    return numberText (*value);
            case Json::value_t::boolean:         return value->get<bool>() ? "1" : "0";
            default:                             return {};
        }
    }

    // Skips leading white space, takes one sign and stops at the first character that is no digit:
    // " 12abc" gives 12, "2.7" gives 2 and a text without leading digits gives 0.
    int64_t atoiLike (std::string_view text)
    {
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
            ++i;
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        // Unsigned on purpose: too many digits wrap modulo 2^64, which is defined, where signed
        // overflow would not be. For "-1" the subtraction below gives all bits set, and copying
        // those bits into the signed result makes -1.
        uint64_t value = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10u + (uint64_t) (text[i] - '0');
        if (negative)
            value = 0u - value;
        int64_t result;
        std::memcpy (&result, &value, sizeof (result));
        return result;
    }

    bool holdsPreset (const Json& object)
    {
        const auto& members = integerMembers();
        // the library's synchronisation writes the title members into every
        // object it lists: they alone make no preset
        return object.is_object() && std::any_of (members.begin(), members.end(), [&] (const Member& m) {
                   // rfind with position 0 matches only at the start, so this skips each key that
                   // begins with "title_char". One other known key is enough, whatever its value;
                   // Author is not in the table and doesn't count.
                   return std::string_view (m.key).rfind ("title_char", 0) != 0 && object.contains (m.key);
               });
    }

    void loadRecord (const Json& object, Parameters_t& record)
    {
        // Anything but an object leaves the record as it was.
        if (! object.is_object())
            return;
        auto* bytes = reinterpret_cast<uint8_t*> (&record);
        for (const auto& m : integerMembers())
        {
            const auto found = object.find (m.key);
            const Json* value = found != object.end() ? &found.value() : nullptr;
            // A member the object lacks is not skipped: its bytes are set to 0, so nothing of the
            // record's earlier value survives.
            const auto word = (uint64_t) atoiLike (valueText (value));
            // Stores the lowest byte first, the reverse of toJson, and drops the bits beyond the
            // width: 300 in a one-byte member becomes 44, and -1 becomes 0xFF.
            for (int i = 0; i < m.width; ++i)
                bytes[m.offset + i] = (uint8_t) (word >> (8 * i));
        }
    }

    // An Author stored as a number comes back as its digits; a missing one gives an empty text.
    std::string authorOf (const Json& object)
    {
        const auto found = object.find ("Author");
        return valueText (found != object.end() ? &found.value() : nullptr);
    }

    std::optional<std::string> modified (std::string_view bytes, const std::string& title, const std::string& author)
    {
        auto object = parseObject (bytes);
        if (! object)
            return std::nullopt;
        const auto chars = Utf8Text::split (title);
        // Positions after the title get 32, the code of a space, where setTitleBytes in the export
        // puts 0. Members other than the title's and Author keep their values and places.
        for (size_t k = 0; k < (size_t) titleLength; ++k)
            setMember (*object, "title_char" + std::to_string (k + 1),
                       k < chars.size() ? (int64_t) (chars[k].code & 0xFF) : (int64_t) 32);
        setMember (*object, "Author", Utf8Text::valid (author));
        return oneLine (*object);
    }

    void setMember (Json& object, const std::string& key, Json value)
    {
        // A key the object doesn't have yet is added at its end.
        object[key] = std::move (value);   // ordered_json keeps an existing member's place
    }

    std::optional<Retitled> retitled (std::string_view bytes, std::string_view titlePart, bool renamed)
    {
        // An empty result of the scan is not a refusal: the parser then decides, and only its
        // empty result reaches the caller.
        if (auto quick = PresetFileScan::retitled (bytes, titlePart, renamed))
            return quick;
        return retitledByParser (bytes, titlePart, renamed);
    }

    std::optional<Retitled> retitledByParser (std::string_view bytes, std::string_view titlePart, bool renamed)
    {
        auto object = parseObject (bytes);
        if (! object)
            return std::nullopt;
        Retitled result;
        // The author is only reported to the caller; the object's own Author member stays as it
        // is.
        result.author = authorOf (*object);
        // An existing "name" follows the new title, but the member is never added to an object
        // without one.
        if (renamed && object->contains ("name"))
            setMember (*object, "name", Utf8Text::valid (titlePart));
        const auto chars = Utf8Text::split (titlePart);
        // The whole character code is stored here, where modified keeps the low 8 bits: U+20AC is
        // written as 8364 here and as 172 there.
        for (size_t k = 0; k < (size_t) titleLength; ++k)
            setMember (*object, "title_char" + std::to_string (k + 1),
                       k < chars.size() ? (int64_t) chars[k].code : (int64_t) 32);
        // No zero byte is appended, unlike in writtenForm.
        result.rewritten = multiLine (*object);
        return result;
    }
}
