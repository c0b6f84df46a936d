#include "presets/LibrarySync.h"

#include "presets/AtomicFile.h"
#include "presets/FileFailure.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <atomic>
#include <functional>
#include <system_error>
#include <thread>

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

        // Files matching *.json (any case) directly in the folder, in listing
        // order; plain is cleared when one of them is not a regular file itself
        // (a link). error: the errno when the folder cannot be listed, else 0.
        std::vector<std::string> listPresetFiles (const fs::path& library, bool& plain, int& error)
        {
            std::vector<std::string> names;
            plain = true;
            error = 0;
            DIR* dir = ::opendir (library.c_str());
            if (dir == nullptr)
            {
                error = errno;
                return names;
            }
            while (const dirent* entry = ::readdir (dir))
            {
                const std::string name = entry->d_name;
                if (name == ".json" || ! Utf8Text::endsWithIgnoringCase (name, ".json"))
                    continue;
                if (entry->d_type == DT_REG)
                    names.push_back (name);
                else if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) && isRegularFile (library / name))
                {
                    names.push_back (name);
                    struct stat info {};
                    if (::lstat ((library / name).c_str(), &info) != 0 || ! S_ISREG (info.st_mode))
                        plain = false;
                }
            }
            ::closedir (dir);
            return names;
        }

        // One element of the index on its way to a row.
        struct Element
        {
            std::string name;        // the file's name as listed
            bool shortened = false;  // its title part was cut to the title length
            bool present = false;    // a regular file, read or not
            bool failed = false;     // something went wrong: no rename
            LibraryRow row;
        };

        // The title part and the row's start; a shortened name is reported and
        // shortens the index entry.
        Element startRow (std::string& indexName, bool& indexChanged, int number, std::ostream& diagnostics)
        {
            Element e;
            e.name = indexName;
            std::string base = e.name;
            if (Utf8Text::endsWithIgnoringCase (base, ".json"))
                base.resize (base.size() - 5);

            std::string titlePart = base;
            e.shortened = Utf8Text::count (base) >= 15;
            if (e.shortened)
            {
                titlePart = Utf8Text::first (base, PresetNames::titleLength);
                diagnostics << "newFileName:" << titlePart << ".json" << std::endl;
                indexName = titlePart + ".json";
                indexChanged = true;
            }

            e.row.number = number;
            e.row.title = titlePart;
            e.row.author = PresetNames::unknownAuthor;
            e.row.fileName = e.name;
            return e;
        }

        // The file's author, and its title characters rewritten. Touches no
        // file but the element's own, so elements may go in any order.
        void retitleFile (const fs::path& library, Element& e)
        {
            const auto file = library / e.name;
            if (! isRegularFile (file))
                return;
            e.present = true;
            try
            {
                std::string bytes;
                AtomicFile::Stamp stamp;
                const bool whole = AtomicFile::read (file, bytes, PresetFile::maxFileSize, &stamp);
                const auto retitled = whole ? PresetFile::retitled (bytes, e.row.title, e.shortened) : std::nullopt;
                if (retitled)
                {
                    const auto author = PresetNames::trim (retitled->author);
                    if (! author.empty())
                        e.row.author = author;
                    // never over bytes that another writer put there after the read
                    if (retitled->rewritten && *retitled->rewritten != bytes
                        && ! AtomicFile::writeIfUnchanged (file, *retitled->rewritten, stamp))
                        e.failed = true;
                }
            }
            catch (...)
            {
                e.failed = true;   // a file that cannot be read or rewritten keeps its state
            }
        }

        // The file's library name. Which of two files claiming one name gets
        // it depends on the order, so the elements go in index order.
        void renameFile (const fs::path& library, Element& e)
        {
            if (! e.present || e.failed)
                return;
            try
            {
                const auto target = PresetNames::fileName (e.row.title, e.row.author);
                if (target != e.name && AtomicFile::renameNoReplace (library / e.name, library / target))
                    e.row.fileName = target;
            }
            catch (...)
            {
                // a file that cannot be renamed keeps its name
            }
        }

        std::atomic<int> threadLimit { 4 };

        // Runs work (0..count-1) over a few threads; returns when all is done.
        void forEachIndex (size_t count, const std::function<void (size_t)>& work)
        {
            constexpr size_t perThread = 16;   // fewer files are not worth a thread
            const auto hardware = std::max (1u, std::thread::hardware_concurrency());
            const auto threads = std::min ({ (size_t) std::max (1, threadLimit.load()), (size_t) hardware,
                                             count / perThread });
            if (threads <= 1)
            {
                for (size_t i = 0; i < count; ++i)
                    work (i);
                return;
            }
            std::atomic<size_t> next { 0 };
            auto drain = [&] {
                for (size_t i; (i = next.fetch_add (1)) < count;)
                    work (i);
            };
            std::vector<std::thread> pool;
            pool.reserve (threads - 1);
            try
            {
                for (size_t t = 1; t < threads; ++t)
                    pool.emplace_back (drain);
            }
            catch (const std::system_error&)
            {
                // no more threads: the ones running and this one do it all
            }
            drain();
            for (auto& thread : pool)
                thread.join();
        }
    }

    namespace
    {
        // Why the index folder is not there to write into.
        std::string folderFailure (const fs::path& folder, int error)
        {
            struct stat info {};
            if (::lstat (folder.c_str(), &info) == 0 && ! S_ISDIR (info.st_mode) && ! isDirectory (folder))
                return "a file \"" + folder.string() + "\" is where its folder belongs";
            // a folder that could not be made is named as missing, with what stopped it
            const bool refused = error == EACCES || error == EPERM || error == EROFS || error == ENOENT || error == ENOTDIR;
            return FileFailure::reason (refused ? ENOENT : error, { folder });
        }

        std::string indexNotWritten (const std::string& cause)
        {
            return "The library index could not be written: " + cause + ".";
        }
    }

    fs::path indexFile (const fs::path& library)
    {
        return library / "list" / "list.json";
    }

    std::optional<std::vector<LibraryRow>> run (const fs::path& library, bool refreshRows, std::ostream& diagnostics,
                                                Problems* problems)
    {
        Problems found;
        struct Report
        {
            Problems& found;
            Problems* to;
            std::ostream& diagnostics;
            ~Report()
            {
                for (const auto* text : { &found.indexFailure, &found.listingFailure })
                    if (! text->empty())
                        diagnostics << *text << std::endl;
                if (to != nullptr)
                    *to = found;
            }
        } report { found, problems, diagnostics };

        // Phase 1: the index from the folder. An index that cannot be written
        // is reported; the rows are still what the folder holds.
        const auto index = indexFile (library);
        std::error_code ec;
        fs::create_directories (index.parent_path(), ec);
        bool indexWritable = isDirectory (index.parent_path());
        if (! indexWritable)
            found.indexFailure = indexNotWritten (folderFailure (index.parent_path(), ec ? ec.value() : ENOENT));

        std::vector<std::string> names;
        bool plain = true;
        if (isDirectory (library))
        {
            int error = 0;
            names = listPresetFiles (library, plain, error);
            if (error != 0)
                found.listingFailure = "The library folder \"" + library.string() + "\" could not be read: "
                                     + (error == EACCES ? std::string ("permission denied") : std::string (std::strerror (error)))
                                     + ".";
        }
        for (const auto& name : names)
            diagnostics << "Adding " << name << "..." << std::endl;

        if (indexWritable && ! AtomicFile::write (index, PresetFile::indexRebuilt (names)))
        {
            indexWritable = false;
            found.indexFailure = indexNotWritten (FileFailure::reason (errno, { index.parent_path() }));
        }

        if (! refreshRows)
            return std::nullopt;

        // Phase 2: the rows, each file given its library name
        std::vector<Element> elements;
        elements.reserve (names.size());
        bool changed = false;
        for (auto& name : names)
            elements.push_back (startRow (name, changed, (int) elements.size() + 1, diagnostics));

        // Each file's contents concern that file alone: they may be handled in
        // parallel. A link may lead to another file of the library, so a folder
        // holding one goes file by file, each renamed before the next is read.
        if (plain)
        {
            forEachIndex (elements.size(), [&] (size_t i) { retitleFile (library, elements[i]); });
            for (auto& e : elements)
                renameFile (library, e);
        }
        else
            for (auto& e : elements)
            {
                retitleFile (library, e);
                renameFile (library, e);
            }

        std::vector<LibraryRow> rows;
        rows.reserve (elements.size());
        for (auto& e : elements)
            rows.push_back (std::move (e.row));

        if (changed && indexWritable && ! AtomicFile::write (index, PresetFile::indexChanged (names)))
            found.indexFailure = indexNotWritten (FileFailure::reason (errno, { index.parent_path() }));
        return rows;
    }

    void limitThreads (int threads)
    {
        threadLimit = threads;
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
