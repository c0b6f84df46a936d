#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Character-wise access to UTF-8 text that may not be valid UTF-8 (file names
// on Linux are plain bytes). A well-formed sequence is one character with its
// code point; every byte that starts no well-formed sequence is a character of
// its own whose code is the byte's value. Slicing keeps the original bytes.
namespace Utf8Text
{
    struct Char
    {
        size_t begin;
        size_t length;
        uint32_t code;
        bool valid;
    };

    std::vector<Char> split (std::string_view text);
    size_t count (std::string_view text);

    // The first n characters (all of them when there are fewer), bytes unchanged.
    std::string first (std::string_view text, size_t n);

    // The text padded on the right with blanks to n characters; longer text unchanged.
    std::string padRight (std::string_view text, size_t n);

    void append (std::string& out, uint32_t code);

    // The text with every byte that is not part of well-formed UTF-8 replaced by U+FFFD.
    std::string valid (std::string_view text);

    bool endsWithIgnoringCase (std::string_view text, std::string_view ending);
}
