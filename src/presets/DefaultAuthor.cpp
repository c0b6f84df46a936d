/*
 * Keeps the proposed author in a small text file. read cleans up what it finds and falls back to
 * the placeholder, while write stores the text as given apart from its line breaks.
 */
#include "presets/DefaultAuthor.h"

#include "presets/AtomicFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

namespace DefaultAuthor
{
    fs::path file (const fs::path& library)
    {
        return library / "default_author.txt";
    }

    std::string read (const fs::path& library)
    {
        std::string author = placeholder;
        std::error_code ec;
        fs::create_directories (library, ec);

        const auto path = file (library);
        if (fs::exists (path, ec) && ! fs::is_directory (path, ec))
        {
            std::string text;
            // The return value is not needed: a file over 4096 bytes counts as a failure but still
            // leaves its beginning in text.
            AtomicFile::read (path, text, 4096);
            author = PresetNames::trim (text);
            if (author.empty())
            {
                author = placeholder;
                AtomicFile::write (path, author);
            }
        }
        return Utf8Text::first (PresetNames::sanitise (author), PresetNames::titleLength);
    }

    bool write (const fs::path& library, const std::string& author)
    {
        std::string text;
        for (size_t i = 0; i < author.size(); ++i)
        {
            // Only a bare line feed gets a carriage return, so "A\nB" becomes "A\r\nB" and an
            // existing "\r\n" is not doubled.
            if (author[i] == '\n' && (i == 0 || author[i - 1] != '\r'))
                text += '\r';
            text += author[i];
        }
        std::error_code ec;
        fs::create_directories (library, ec);
        return AtomicFile::write (file (library), text);
    }
}
