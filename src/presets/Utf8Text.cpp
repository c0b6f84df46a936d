/*
 * Cuts text that may hold broken UTF-8 into characters without losing a byte. sequenceAt() judges
 * one position, split() walks the text with it, and count, first, padRight and valid rest on that
 * split; append() goes the other way, from code point to bytes.
 */
#include "presets/Utf8Text.h"

namespace Utf8Text
{
    namespace
    {
        // Length of the well-formed sequence at p (1..4), 0 when none starts there.
        size_t sequenceAt (const unsigned char* p, size_t left, uint32_t& code)
        {
            // The first byte is read without a check, so left must be at least 1. code means
            // something only when the result is not 0.
            const unsigned char b0 = p[0];
            if (b0 < 0x80)
            {
                code = b0;
                return 1;
            }

            size_t length = 0;
            uint32_t min = 0;
            // C0 and C1 could only begin overlong forms and F5 upwards would exceed U+10FFFF, so
            // neither is a lead byte. min rejects the remaining overlong forms.
            if (b0 >= 0xC2 && b0 <= 0xDF) { length = 2; code = b0 & 0x1Fu; min = 0x80; }
            else if (b0 >= 0xE0 && b0 <= 0xEF) { length = 3; code = b0 & 0x0Fu; min = 0x800; }
            else if (b0 >= 0xF0 && b0 <= 0xF4) { length = 4; code = b0 & 0x07u; min = 0x10000; }
            else return 0;

            if (left < length)
                return 0;
            for (size_t i = 1; i < length; ++i)
            {
                if ((p[i] & 0xC0) != 0x80)
                    return 0;
                // Each further byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 =
                // 233, U+00E9.
                code = (code << 6) | (p[i] & 0x3Fu);
            }
            if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
                return 0;
            return length;
        }
    }

    std::vector<Char> split (std::string_view text)
    {
        std::vector<Char> chars;
        chars.reserve (text.size());
        const auto* bytes = reinterpret_cast<const unsigned char*> (text.data());
        size_t i = 0;
        while (i < text.size())
        {
            uint32_t code = 0;
            const size_t length = sequenceAt (bytes + i, text.size() - i, code);
            if (length == 0)
            {
                // Stepping one byte gives the next byte its own chance: E2 82 41 becomes two
                // invalid characters and a valid A.
                chars.push_back ({ i, 1, bytes[i], false });
                ++i;
            }
            else
            {
                chars.push_back ({ i, length, code, true });
                i += length;
            }
        }
        return chars;
    }

    size_t count (std::string_view text)
    {
        return split (text).size();
    }

    std::string first (std::string_view text, size_t n)
    {
        const auto chars = split (text);
        if (chars.size() <= n)
            return std::string (text);
        // Characters lie end to end, so where character n begins is where the first n stop.
        return std::string (text.substr (0, chars[n].begin));
    }

    std::string padRight (std::string_view text, size_t n)
    {
        std::string out (text);
        // Counted in characters, not bytes: a single two-byte letter padded to 3 gets two blanks.
        const size_t have = count (text);
        if (have < n)
            out.append (n - have, ' ');
        return out;
    }

    void append (std::string& out, uint32_t code)
    {
        // The range is not checked: callers pass a code point up to 0x10FFFF.
        if (code < 0x80)
            out += (char) code;
        else if (code < 0x800)
        {
            out += (char) (0xC0 | (code >> 6));
            out += (char) (0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            out += (char) (0xE0 | (code >> 12));
            out += (char) (0x80 | ((code >> 6) & 0x3F));
            out += (char) (0x80 | (code & 0x3F));
        }
        else
        {
            out += (char) (0xF0 | (code >> 18));
            out += (char) (0x80 | ((code >> 12) & 0x3F));
            out += (char) (0x80 | ((code >> 6) & 0x3F));
            out += (char) (0x80 | (code & 0x3F));
        }
    }

    std::string valid (std::string_view text)
    {
        std::string out;
        out.reserve (text.size());
        for (const auto& c : split (text))
        {
            if (c.valid)
                out.append (text.substr (c.begin, c.length));
            else
                append (out, 0xFFFD);
        }
        return out;
    }

    bool endsWithIgnoringCase (std::string_view text, std::string_view ending)
    {
        if (text.size() < ending.size())
            return false;
        const auto tail = text.substr (text.size() - ending.size());
        // Only ASCII letters are folded; other bytes must match exactly. An empty ending matches
        // any text.
        for (size_t i = 0; i < ending.size(); ++i)
        {
            auto a = (unsigned char) tail[i], b = (unsigned char) ending[i];
            if (a >= 'A' && a <= 'Z') a = (unsigned char) (a + 32);
            if (b >= 'A' && b <= 'Z') b = (unsigned char) (b + 32);
            if (a != b)
                return false;
        }
        return true;
    }
}
