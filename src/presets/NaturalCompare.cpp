#include "presets/NaturalCompare.h"

#include <cctype>
#include <cstdint>

namespace
{
    // The C library's classifiers take an unsigned char's value (or EOF).
    bool isSpace (char c)  { return std::isspace (static_cast<unsigned char> (c)) != 0; }
    bool isDigit (char c)  { return c >= '0' && c <= '9'; }
    int lower (char c)     { return std::tolower (static_cast<unsigned char> (c)); }

    void skipSpace (std::string_view s, size_t& i)
    {
        while (i < s.size() && isSpace (s[i]))
            ++i;
    }

    // A whole digit run as a number; leading zeros add nothing, and a run too
    // long for 64 bits saturates instead of overflowing.
    uint64_t readNumber (std::string_view s, size_t& i)
    {
        uint64_t value = 0;
        for (; i < s.size() && isDigit (s[i]); ++i)
        {
            const uint64_t digit = (uint64_t) (s[i] - '0');
            value = value > (UINT64_MAX - digit) / 10 ? UINT64_MAX : value * 10 + digit;
        }
        return value;
    }
}

int compareNatural (std::string_view a, std::string_view b)
{
    size_t i = 0, j = 0;
    skipSpace (a, i);
    skipSpace (b, j);

    while (i < a.size())
    {
        if (j >= b.size())
            return 1;

        if (isDigit (a[i]) && isDigit (b[j]))
        {
            const auto x = readNumber (a, i);
            const auto y = readNumber (b, j);
            if (x != y)
                return x < y ? -1 : 1;
        }
        else
        {
            // lower-cased, then compared as signed bytes
            const int x = (int) (int8_t) (uint8_t) lower (a[i]);
            const int y = (int) (int8_t) (uint8_t) lower (b[j]);
            if (x != y)
                return x - y;
            ++i;
            ++j;
        }

        skipSpace (a, i);
        skipSpace (b, j);
    }
    return j < b.size() ? -1 : 0;
}
