/*
 * Builds preset file names and cleans the texts that go into them. fileName() pads the title and
 * joins it to an author cleaned by sanitise(); batchTitle() turns raw title bytes into UTF-8, then
 * trims and replaces.
 */
#include "presets/PresetNames.h"

#include "presets/Utf8Text.h"

namespace PresetNames
{
    bool isForbidden (uint32_t code)
    {
        switch (code)
        {
            case '*': case '/': case ':': case '\\': case '<': case '>': case '?': case '|': case '"':
                return true;
            default:
                return false;
        }
    }

    std::string replaceForbidden (std::string_view text, bool* replaced)
    {
        std::string out;
        out.reserve (text.size());
        bool any = false;
        for (const char c : text)
        {
            // Going byte by byte is enough for UTF-8: the forbidden characters are ASCII, and
            // bytes of longer sequences are 0x80 or above. The cast keeps those from turning
            // negative.
            if (isForbidden ((unsigned char) c))
            {
                out += '-';
                any = true;
            }
            else
                out += c;
        }
        if (replaced != nullptr)
            *replaced = any;
        return out;
    }

    // Caps the result at 64 characters and 160 bytes, whichever comes first, without splitting a
    // character. With three-byte characters, 53 fit (159 bytes) and the 54th ends the loop.
    std::string sanitise (std::string_view text)
    {
        std::string out;
        size_t chars = 0;
        for (const auto& c : Utf8Text::split (text))
        {
            if (chars == maxAuthorChars)
                break;
            const bool control = c.code < 0x20 || c.code == 0x7F || (c.code >= 0x80 && c.code <= 0x9F);
            if (! c.valid || control || isForbidden (c.code))
            {
                if (out.size() + 1 > maxAuthorBytes)
                    break;
                out += '-';
            }
            else
            {
                if (out.size() + c.length > maxAuthorBytes)
                    break;
                out.append (text.substr (c.begin, c.length));
            }
            ++chars;
        }
        return out;
    }

    std::string fileName (std::string_view titlePart, std::string_view author)
    {
        return Utf8Text::padRight (titlePart, titleLength) + sanitise (author) + ".json";
    }

    std::string batchTitle (const uint8_t* titleBytes14)
    {
        std::string title;
        // Zero bytes are skipped, not taken as an end: 'A', 0, 'B' gives "AB". The pointer must
        // lead to 14 readable bytes.
        for (size_t i = 0; i < titleLength; ++i)
            if (titleBytes14[i] != 0)
                Utf8Text::append (title, titleBytes14[i]);
        return replaceForbidden (trim (title));
    }

    std::string trim (std::string_view text)
    {
        auto isSpace = [] (char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        // Text of nothing but white space brings b up to e, and the result is empty.
        size_t b = 0, e = text.size();
        while (b < e && isSpace (text[b])) ++b;
        while (e > b && isSpace (text[e - 1])) --e;
        return std::string (text.substr (b, e - b));
    }
}
