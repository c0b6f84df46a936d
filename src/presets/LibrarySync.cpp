#include "presets/LibrarySync.h"

#include "presets/AtomicFile.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

#include <dirent.h>
#include <sys/stat.h>

namespace LibrarySync
{
    namespace
    {
        bool isRegularFile (const fs::path& p)
        {
            struct stat info {};
            return ::stat (p.c_str(), &info) == 0 && S_ISREG (info.st_mode);
        }

        bool isDirectory (const fs::path& p)
        {
            struct stat info {};
            return ::stat (p.c_str(), &info) == 0 && S_ISDIR (info.st_mode);
        }

        // Files matching *.json (any case) directly in the folder, in listing order.
        std::vector<std::string> listPresetFiles (const fs::path& library)
        {
            std::vector<std::string> names;
            DIR* dir = ::opendir (library.c_str());
            if (dir == nullptr)
                return names;
            while (const dirent* entry = ::readdir (dir))
            {
                const std::string name = entry->d_name;
                if (name == ".json" || ! Utf8Text::endsWithIgnoringCase (name, ".json"))
                    continue;
                if (entry->d_type == DT_REG || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
                                                && isRegularFile (library / name)))
                    names.push_back (name);
            }
            ::closedir (dir);
            return names;
        }

        // Phase 2 for one element: normalises the file, returns its row.
        LibraryRow normalise (const fs::path& library, std::string& indexName, bool& indexChanged,
                              int number, std::ostream& diagnostics)
        {
            const std::string name = indexName;
            std::string base = name;
            if (Utf8Text::endsWithIgnoringCase (base, ".json"))
                base.resize (base.size() - 5);

            std::string titlePart = base;
            const bool shortened = Utf8Text::count (base) >= 15;
            if (shortened)
            {
                titlePart = Utf8Text::first (base, PresetNames::titleLength);
                diagnostics << "newFileName:" << titlePart << ".json" << std::endl;
                indexName = titlePart + ".json";
                indexChanged = true;
            }

            LibraryRow row;
            row.number = number;
            row.title = titlePart;
            row.author = PresetNames::unknownAuthor;
            row.fileName = name;

            const auto file = library / name;
            if (! isRegularFile (file))
                return row;

            try
            {
                std::string bytes;
                const bool whole = AtomicFile::read (file, bytes, PresetFile::maxFileSize);
                const auto retitled = whole ? PresetFile::retitled (bytes, titlePart, shortened) : std::nullopt;
                if (retitled)
                {
                    const auto author = PresetNames::trim (retitled->author);
                    if (! author.empty())
                        row.author = author;
                    if (retitled->rewritten && *retitled->rewritten != bytes)
                        AtomicFile::write (file, *retitled->rewritten);
                }

                const auto target = PresetNames::fileName (titlePart, row.author);
                if (target != name && AtomicFile::renameNoReplace (file, library / target))
                    row.fileName = target;
            }
            catch (...)
            {
                // a file that cannot be read, rewritten or renamed keeps its state
            }
            return row;
        }
    }

    fs::path indexFile (const fs::path& library)
    {
        return library / "list" / "list.json";
    }

    std::optional<std::vector<LibraryRow>> run (const fs::path& library, bool refreshRows, std::ostream& diagnostics)
    {
        // Phase 1: the index from the folder
        const auto index = indexFile (library);
        std::error_code ec;
        fs::create_directories (index.parent_path(), ec);
        if (! isDirectory (index.parent_path()))
            return std::nullopt;

        std::vector<std::string> names;
        if (isDirectory (library))
            names = listPresetFiles (library);
        for (const auto& name : names)
            diagnostics << "Adding " << name << "..." << std::endl;

        if (! AtomicFile::write (index, PresetFile::indexRebuilt (names)))
            return std::nullopt;

        if (! refreshRows)
            return std::nullopt;

        // Phase 2: the rows, each file given its library name
        std::vector<LibraryRow> rows;
        rows.reserve (names.size());
        bool changed = false;
        for (auto& name : names)
            rows.push_back (normalise (library, name, changed, (int) rows.size() + 1, diagnostics));

        if (changed)
            AtomicFile::write (index, PresetFile::indexChanged (names));
        return rows;
    }

    fs::path fileForRow (const fs::path& library, const std::vector<LibraryRow>& rows, int row)
    {
        if (row < 0 || (size_t) row >= rows.size())
            return {};
        const auto& r = rows[(size_t) row];
        if (! r.fileName.empty())
            return library / r.fileName;
        return library / PresetNames::fileName (r.title, r.author);
    }
}
