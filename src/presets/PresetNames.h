#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How preset files are named: the title part (14 characters, blank-padded),
// the author and ".json". Every author and title that goes into a file name
// passes sanitise(): the export character rule (* / : \ < > ? | and the double
// quote become "-"), control characters and malformed bytes become "-", and the
// text is capped, so that a name never leaves the library folder and never
// exceeds what a file system takes.
namespace PresetNames
{
    constexpr size_t titleLength = 14;
    constexpr size_t maxAuthorChars = 64;
    constexpr size_t maxAuthorBytes = 160;
    constexpr const char* unknownAuthor = "Unknown Author";

    bool isForbidden (uint32_t code);

    // Forbidden characters replaced by "-"; reports whether any was.
    std::string replaceForbidden (std::string_view text, bool* replaced = nullptr);

    // The rule above for any text that becomes part of a file name.
    std::string sanitise (std::string_view text);

    // title part padded to 14 + sanitised author + ".json" (the title part is
    // taken as it is: the callers build it from a file name or a checked title)
    std::string fileName (std::string_view titlePart, std::string_view author);

    // A preset's 14 title bytes as the batch export names it: every byte that
    // is not 0 taken as one character (128..255 as U+0080..U+00FF), trimmed of
    // white space, forbidden characters replaced by "-".
    std::string batchTitle (const uint8_t* titleBytes14);

    std::string trim (std::string_view text);
}
