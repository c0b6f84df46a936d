#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The version-reference file: plain text, one item a line (LF or CR LF).
// A line that begins with "/" is a comment; every other line, an empty one
// included, is the next decimal value, read like C atoi (leading blanks, a sign,
// digits; 0 when there are none). The values, in order: newest firmware major,
// minor, patch, newest application major, minor, patch. Values after the sixth
// are ignored; values the file does not give keep what they held.
//
// Plain code over bytes, free of the framework, so a fuzzer can drive it.
struct VersionReference
{
    static constexpr size_t valueCount = 6;
    using Values = std::array<int, valueCount>;

    // Reads the text into values; returns how many values the text gave (0..6).
    static size_t parse (const uint8_t* data, size_t size, Values& values);

    // One value line as C atoi reads it, without its undefined overflow: a
    // number beyond the int range stops at the range's end.
    static int lineValue (const uint8_t* line, size_t length);
};
