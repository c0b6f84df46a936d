#include "presets/PresetImport.h"

#include "presets/AtomicFile.h"
#include "presets/FileFailure.h"
#include "presets/LibraryLock.h"
#include "presets/Utf8Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PresetImport
{
    namespace
    {
        bool canRead (const fs::path& p)
        {
            const int fd = ::open (p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            ::close (fd);
            return true;
        }

        bool isRegularFile (const fs::path& p)
        {
            struct stat info {};
            return ! p.empty() && ::stat (p.c_str(), &info) == 0 && S_ISREG (info.st_mode);
        }

        // Whether inner is folder itself or lies below it (both made canonical).
        bool isWithin (const fs::path& inner, const fs::path& folder)
        {
            std::error_code ec;
            const auto a = fs::weakly_canonical (inner, ec);
            if (ec)
                return false;
            const auto b = fs::weakly_canonical (folder, ec);
            if (ec)
                return false;
            auto ia = a.begin();
            for (auto ib = b.begin(); ib != b.end(); ++ib, ++ia)
            {
                if (ib->empty())
                    continue;   // a trailing separator
                if (ia == a.end() || *ia != *ib)
                    return false;
            }
            return true;
        }

        std::string quotedName (const fs::path& p)
        {
            return "\"" + p.filename().string() + "\"";
        }
    }

    bool isAccepted (const std::string& path)
    {
        const fs::path p (path);
        return Utf8Text::endsWithIgnoringCase (p.filename().string(), ".json") && isRegularFile (p) && canRead (p);
    }

    std::vector<std::string> accepted (const std::vector<std::string>& paths)
    {
        std::vector<std::string> kept;
        for (const auto& path : paths)
            if (isAccepted (path))
                kept.push_back (path);
        return kept;
    }

    std::string replaceQuestion (const fs::path& target)
    {
        return "The file " + quotedName (target) + " already exists. Overwrite?";
    }

    int copyFiles (const std::vector<std::string>& files, const fs::path& library,
                   const std::function<void (const Message&)>& message,
                   const std::function<void()>& afterEachCopy, std::ostream& out, LibraryLock* lock,
                   const std::function<bool (const std::string& question)>& mayReplace)
    {
        std::error_code ec;
        fs::create_directories (library, ec);
        const auto archived = library / "archived";

        out << files.size() << " file(s) dropped." << std::flush;

        int copied = 0;
        for (const auto& path : files)
        {
            const fs::path source (path);
            if (! isRegularFile (source))
            {
                message ({ true, "The selected item " + quotedName (source) + " is not a valid file." });
                continue;
            }
            if (! canRead (source))
            {
                message ({ false, "Failed to open the file " + quotedName (source) + "." });
                continue;
            }
            if (isWithin (source, library) && ! isWithin (source, archived))
            {
                message ({ false, "The file " + quotedName (source) + " is already in the shared preset folder." });
                continue;
            }
            // asked before the lock is taken: the question may wait for the user
            const auto target = library / source.filename();
            struct stat existing {};
            if (mayReplace && ::lstat (target.c_str(), &existing) == 0 && ! mayReplace (replaceQuestion (target)))
                continue;
            bool done;
            int error = 0;
            {
                std::unique_lock<std::mutex> held;
                if (lock != nullptr)
                    held = lock->hold();
                done = AtomicFile::copy (source, target);
                error = errno;
            }
            if (! done)
            {
                std::error_code ignored;
                const bool kept = fs::is_regular_file (target, ignored);
                message ({ false, "Failed to copy the file " + quotedName (source) + ": "
                                      + FileFailure::reason (error, { library }) + "."
                                      + (kept ? " The library's file of that name was kept." : "") });
                continue;
            }
            ++copied;
            if (afterEachCopy)
                afterEachCopy();
        }
        return copied;
    }
}
