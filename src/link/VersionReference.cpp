/*
 * Turns the bytes of a version text into ints. parse cuts the buffer into lines and hands each
 * line that is no comment to lineValue, which stays within the length it is given, so the text
 * needs no closing zero.
 */
#include "link/VersionReference.h"

#include <climits>

namespace
{
bool isBlank (uint8_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
} // namespace

int VersionReference::lineValue (const uint8_t* line, size_t length)
{
    size_t i = 0;
    while (i < length && isBlank (line[i]))
        ++i;

    bool negative = false;
    if (i < length && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';

    // Wider than int and held at INT_MAX + 1, the magnitude of INT_MIN: "-2147483648" comes out
    // exact, and the next step by ten cannot overflow.
    long long value = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
    {
        value = value * 10 + (line[i] - '0');
        if (value > (long long) INT_MAX + 1)
            value = (long long) INT_MAX + 1;   // saturate; the digits that follow change nothing
    }

    if (negative)
        return (int) -value;   // down to INT_MIN
    return value > INT_MAX ? INT_MAX : (int) value;
}

size_t VersionReference::parse (const uint8_t* data, size_t size, Values& values)
{
    size_t given = 0;
    size_t start = 0;

    while (start < size && given < valueCount)
    {
        size_t end = start;
        while (end < size && data[end] != '\n')
            ++end;

        size_t length = end - start;
        if (length > 0 && data[start + length - 1] == '\r')
            --length;   // CR LF

        const uint8_t* line = data + start;
        // "1\n\n/x\n7" gives 1, 0, 7: the empty line takes a place, the comment none.
        if (! (length > 0 && line[0] == '/'))
            values[given++] = lineValue (line, length);

        start = end + 1;   // a last line without its line feed still counts; none follows a final one
    }
    return given;
}
