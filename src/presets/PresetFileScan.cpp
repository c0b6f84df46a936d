/*
 * Rewrites the text of one flat JSON object with new title members, straight from its source text.
 * Scanner moves a single cursor over the text and records the members as string views, so the
 * caller's bytes must stay valid for the whole call. retitled() then finds members through a
 * sorted index, swaps the tokens of the title members and, when asked, of the name, and prints
 * everything in source order. The first thing outside the narrow grammar ends the scan with
 * nullopt, which leaves the decision to the full reader.
 */
#include "presets/PresetFileScan.h"

#include "presets/Utf8Text.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace PresetFileScan
{
    namespace
    {
        enum class Kind { string, integer, literalTrue, literalFalse, literalNull };

        // Both views first point into the scanned text. retitled() later points some tokens at
        // strings of its own without updating kind, which only textOf() reads.
        struct Member
        {
            std::string_view key;     // without its quotation marks
            std::string_view token;   // the value as written
            Kind kind;
        };

        bool isSpace (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
        // Without quotation marks and backslashes, a run of these characters needs no unescaping
        // and can be copied back as it is. Bytes of a UTF-8 sequence fail whether char is signed
        // (negative) or unsigned (above 0x7E).
        bool isPlain (char c) { return c >= 0x20 && c <= 0x7E && c != '"' && c != '\\'; }
        bool isDigit (char c) { return c >= '0' && c <= '9'; }

        // take() and takeWord() leave the cursor in place on a mismatch, so alternatives can be
        // tried in turn. The larger methods do not back up, because one failure ends the whole
        // scan.
        struct Scanner
        {
            std::string_view text;
            size_t at = 0;

            void skipSpace()
            {
                while (at < text.size() && isSpace (text[at]))
                    ++at;
            }

            bool take (char c)
            {
                if (at < text.size() && text[at] == c)
                {
                    ++at;
                    return true;
                }
                return false;
            }

            bool takeWord (std::string_view word)
            {
                // The cursor never passes text.size(), so substr() cannot throw; near the end it
                // gives a shorter piece, which compares unequal. What follows the word is left to
                // object(): "trueish" fails there for want of a comma or brace.
                if (text.substr (at, word.size()) != word)
                    return false;
                at += word.size();
                return true;
            }

            // A quoted plain string; its characters without the quotation marks.
            bool plainString (std::string_view& content)
            {
                if (! take ('"'))
                    return false;
                const size_t begin = at;
                while (at < text.size() && isPlain (text[at]))
                    ++at;
                if (! take ('"'))
                    return false;
                // The cursor is already past the closing mark, hence the extra 1: for "name" at
                // offset 0, begin is 1 and at is 6, which gives 4 characters.
                content = text.substr (begin, at - 1 - begin);
                return true;
            }

            // -?(0|[1-9][0-9]{0,17}), not "-0": the text a 64-bit integer prints as.
            bool integer()
            {
                const size_t begin = at;
                const bool negative = take ('-');
                if (at >= text.size() || ! isDigit (text[at]))
                    return false;
                if (text[at] == '0')
                {
                    ++at;
                    // A zero must stand alone: "0" passes, "-0" and "07" do not.
                    return ! negative && (at >= text.size() || ! isDigit (text[at]));
                }
                while (at < text.size() && isDigit (text[at]))
                    ++at;
                // Eighteen digits always fit in 64 signed bits, whose largest value has nineteen.
                // For "-12" three characters were taken, and less the sign that makes 2.
                return at - begin - (negative ? 1 : 0) <= 18;
            }

            bool value (Member& m)
            {
                const size_t begin = at;
                if (at >= text.size())
                    return false;
                const char c = text[at];
                std::string_view content;
                if (c == '"')
                {
                    if (! plainString (content))
                        return false;
                    m.kind = Kind::string;
                }
                else if (c == '-' || isDigit (c))
                {
                    if (! integer())
                        return false;
                    m.kind = Kind::integer;
                }
                else if (takeWord ("true"))  m.kind = Kind::literalTrue;
                else if (takeWord ("false")) m.kind = Kind::literalFalse;
                else if (takeWord ("null"))  m.kind = Kind::literalNull;
                else
                    return false;
                // A string's token keeps its quotation marks, so it can be printed unchanged;
                // textOf() strips them.
                m.token = text.substr (begin, at - begin);
                return true;
            }

            bool object (std::vector<Member>& members)
            {
                skipSpace();
                if (! take ('{'))
                    return false;
                for (;;)
                {
                    skipSpace();
                    Member m {};
                    if (! plainString (m.key))
                        return false;   // also an empty object or a trailing comma
                    skipSpace();
                    if (! take (':'))
                        return false;
                    skipSpace();
                    if (! value (m))
                        return false;
                    members.push_back (m);
                    skipSpace();
                    if (take ('}'))
                        break;
                    if (! take (','))
                        return false;
                }
                skipSpace();
                // Anything but white space after the closing brace refuses the text.
                return at == text.size();
            }
        };

        // Has to give the same text as PresetFile::valueText(), since both readers must agree on
        // the author. A string token has at least its two quotation marks, so size() - 2 cannot
        // wrap.
        std::string_view textOf (const Member& m)
        {
            switch (m.kind)
            {
                case Kind::string:       return m.token.substr (1, m.token.size() - 2);
                case Kind::integer:      return m.token;
                case Kind::literalTrue:  return "1";
                case Kind::literalFalse: return "0";
                case Kind::literalNull:  return {};
            }
            return {};
        }
    }

    std::optional<PresetFile::Retitled> retitled (std::string_view bytes, std::string_view titlePart, bool renamed)
    {
        // The size limit below counts only what precedes the first 0x00 byte.
        const auto nul = bytes.find ('\0');
        Scanner scanner { nul == std::string_view::npos ? bytes : bytes.substr (0, nul) };
        if (scanner.text.size() > PresetFile::maxFileSize)
            return std::nullopt;

        std::vector<Member> members;
        members.reserve (64);
        if (! scanner.object (members))
            return std::nullopt;

        // keys sorted by name beside their places, to find duplicates and members
        std::vector<size_t> byKey (members.size());
        for (size_t i = 0; i < byKey.size(); ++i)
            byKey[i] = i;
        // Places are sorted instead of the members, which must keep their source order for the
        // output. Equal keys become neighbours, so one pass finds duplicates.
        std::sort (byKey.begin(), byKey.end(), [&] (size_t a, size_t b) { return members[a].key < members[b].key; });
        for (size_t i = 1; i < byKey.size(); ++i)
            if (members[byKey[i - 1]].key == members[byKey[i]].key)
                return std::nullopt;
        // lower_bound may stop at a different, larger key, hence the comparison after it. Swapping
        // tokens does not disturb the order, and the pointers hold because members no longer
        // grows.
        auto find = [&] (std::string_view key) -> Member* {
            const auto it = std::lower_bound (byKey.begin(), byKey.end(), key,
                                              [&] (size_t a, std::string_view k) { return members[a].key < k; });
            return it != byKey.end() && members[*it].key == key ? &members[*it] : nullptr;
        };

        PresetFile::Retitled result;
        if (const auto* author = find ("Author"))
            result.author = std::string (textOf (*author));

        // Built once, on the first call; k counts from 0 and the keys from 1, so they run from
        // title_char1 to title_char14.
        static const std::array<std::string, PresetFile::titleLength> charKeys = [] {
            std::array<std::string, PresetFile::titleLength> keys;
            for (size_t k = 0; k < keys.size(); ++k)
                keys[k] = "title_char" + std::to_string (k + 1);
            return keys;
        }();

        // the new tokens live here, so that the members can point at them
        std::string nameToken;
        if (renamed)
            if (auto* name = find ("name"))
            {
                // The title may hold characters that need escaping. The token must bring its own
                // quotation marks, as line() adds them to keys only.
                nameToken = PresetFile::jsonString (Utf8Text::valid (titlePart));
                name->token = nameToken;
            }

        const auto chars = Utf8Text::split (titlePart);
        std::array<std::string, PresetFile::titleLength> charTokens;
        std::array<bool, PresetFile::titleLength> missing {};
        size_t total = members.size();
        for (size_t k = 0; k < charTokens.size(); ++k)
        {
            // A title of two characters fills title_char1 and title_char2 with their codes and
            // sets the other twelve to 32; characters after the fourteenth are not used.
            charTokens[k] = std::to_string (k < chars.size() ? (int64_t) chars[k].code : (int64_t) 32);
            if (auto* m = find (charKeys[k]))
                m->token = charTokens[k];
            else
                missing[k] = true, ++total;
        }

        // the multi-line layout
        std::string out;
        out.reserve (scanner.text.size() + 64);
        out += "{\r\n";
        size_t written = 0;
        // The comma depends on the final count, so total must include the missing members before
        // the first line is written. With 53 members read and 14 missing it is 67, and only the
        // 67th line goes without a comma.
        auto line = [&] (std::string_view key, std::string_view token) {
            out += "  \"";
            out += key;
            out += "\": ";
            out += token;
            if (++written < total)
                out += ',';
            out += "\r\n";
        };
        for (const auto& m : members)
            line (m.key, m.token);
        // Missing title members go last, in the order of their numbers.
        for (size_t k = 0; k < charTokens.size(); ++k)
            if (missing[k])
                line (charKeys[k], charTokens[k]);
        out += '}';
        result.rewritten = std::move (out);
        return result;
    }
}
