/*
 * Decides which dropped paths can be taken and copies files into the library, archiving what they
 * replace. refusal() is the one rule for a dropped item, and isAccepted(), accepted(),
 * refusedText() and sameNamed() build on it. copyFiles() makes its own, narrower checks, asks
 * about existing files and hands each copy to replaceKeepingOld(), which archives first and writes
 * second. An empty or filled keptAs carries the result between these steps: it tells whether an
 * old version was archived and which folder a failure belongs to.
 */
#include "presets/PresetImport.h"

#include "presets/AtomicFile.h"
#include "presets/FileFailure.h"
#include "presets/LibraryLock.h"
#include "presets/LibraryRowActions.h"
#include "presets/Utf8Text.h"

#include <algorithm>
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
            // Opening the file is the test itself, so permissions and access rules are judged by
            // the system. Callers check for a regular file first, since opening a FIFO for reading
            // could block.
            const int fd = ::open (p.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return false;
            ::close (fd);
            return true;
        }

        bool isRegularFile (const fs::path& p)
        {
            struct stat info {};
            // stat() follows links, so a link to a regular file counts as one.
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
            // Compared component by component, not as text: /a/lib2 is not within /a/lib, although
            // its path begins with the same characters.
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
            // a folder's path may end in a separator
            const auto name = p.has_filename() ? p.filename() : p.parent_path().filename();
            return "\"" + name.string() + "\"";
        }

        // Files of the library itself are not copied again; those of its archived folder are.
        bool isInLibrary (const fs::path& source, const fs::path& library)
        {
            // Links are resolved on both sides, so a link elsewhere that leads to a library file
            // counts as that file. Leaving out the archived folder lets an old version be copied
            // back into the library.
            return isWithin (source, library) && ! isWithin (source, library / "archived");
        }
    }

    bool keepInArchive (const fs::path& file, const fs::path& archived, fs::path& keptAs)
    {
        std::error_code ec;
        fs::create_directories (archived, ec);
        const auto target = LibraryRowActions::archiveTarget (file, archived);
        if (! AtomicFile::copy (file, target))
            return false;
        // Set only after the copy succeeded; replaceKeepingOld() and copyFiles() take a filled
        // keptAs as proof of an archived version.
        keptAs = target;
        return true;
    }

    // keptAs must be empty on entry, because on failure a filled one names the file to remove.
    bool replaceKeepingOld (const fs::path& target, const fs::path& archived, const std::function<bool()>& write,
                            fs::path& keptAs, int& error)
    {
        bool done = ! isRegularFile (target) || keepInArchive (target, archived, keptAs);
        // write() runs only when there was nothing to archive or the archive copy succeeded, so no
        // old version is overwritten without a copy.
        done = done && write();
        // Read before the clean-up below, which may change errno. The value means something only
        // when false is returned.
        error = errno;
        if (! done && ! keptAs.empty())
        {
            std::error_code ec;
            // keptAs stays filled although the copy is removed, and failedFolder() relies on that
            // to tell a failed write from a failed archive copy.
            fs::remove (keptAs, ec);
        }
        return done;
    }

    fs::path failedFolder (const fs::path& target, const fs::path& archived, const fs::path& keptAs, const fs::path& library)
    {
        // A regular file at target with no kept copy means archiving failed. Otherwise the write
        // into the library did.
        return keptAs.empty() && isRegularFile (target) ? archived : library;
    }

    std::string refusal (const std::string& path)
    {
        const fs::path p (path);
        if (p.empty())
            return "An empty path names no file.";
        // Built before stat(), so that nothing comes between that call and the reading of errno.
        const auto name = quotedName (p);
        struct stat info {};
        if (::stat (p.c_str(), &info) != 0)
            return name + (errno == EACCES ? " cannot be read." : " does not exist.");
        if (S_ISDIR (info.st_mode))
            return name + " is a folder.";
        // Has to come before canRead(), which would open a FIFO or a device.
        if (! S_ISREG (info.st_mode))
            return name + " is not a file.";
        if (! Utf8Text::endsWithIgnoringCase (p.filename().string(), ".json"))
            return name + " is not a preset file (.json).";
        if (! canRead (p))
            return name + " cannot be read.";
        return {};
    }

    bool isAccepted (const std::string& path)
    {
        return refusal (path).empty();
    }

    std::vector<std::string> accepted (const std::vector<std::string>& paths)
    {
        std::vector<std::string> kept;
        for (const auto& path : paths)
            if (isAccepted (path))
                kept.push_back (path);
        return kept;
    }

    std::string refusedText (const std::vector<std::string>& paths)
    {
        std::string lines;
        for (const auto& path : paths)
            if (const auto why = refusal (path); ! why.empty())
                lines += "\n" + why;
        // Each reason starts with its own line break, so the heading can be put directly in front.
        return lines.empty() ? lines : "These dropped items were not added to the library:" + lines;
    }

    std::vector<fs::path> sameNamed (const std::vector<std::string>& files, const fs::path& library)
    {
        std::vector<fs::path> targets;
        for (const auto& path : files)
        {
            const fs::path source (path);
            // Only the file name counts, so two sources of one name from different folders share a
            // target, which is listed once.
            const auto target = library / source.filename();
            if (! isAccepted (path) || isInLibrary (source, library)
                || std::find (targets.begin(), targets.end(), target) != targets.end())
                continue;
            struct stat existing {};
            // lstat() also finds a link whose destination is gone, which stat() would report as
            // missing.
            if (::lstat (target.c_str(), &existing) == 0)
                targets.push_back (target);
        }
        return targets;
    }

    std::string replaceQuestion (const std::vector<fs::path>& targets)
    {
        if (targets.size() == 1)
            return "The file " + quotedName (targets[0]) + " already exists. Overwrite?";
        std::string names;
        for (const auto& t : targets)
            names += (names.empty() ? "" : ", ") + quotedName (t);
        return "The files " + names + " already exist. Overwrite?";
    }

    std::vector<std::string> outcomeLines (const Outcome& outcome)
    {
        std::vector<std::string> lines;
        // Replaced files come first, then kept ones. Failed copies are not listed, as copyFiles()
        // reports them through message.
        for (const auto& r : outcome.replaced)
            lines.push_back ("The library's file " + quotedName (r.file) + " was replaced; its old version was kept as \""
                             + r.keptAs.string() + "\".");
        for (const auto& k : outcome.kept)
            lines.push_back ("The library's file " + quotedName (k) + " was kept; the file of that name was not copied.");
        return lines;
    }

    Outcome copyFiles (const std::vector<std::string>& files, const fs::path& library,
                       const std::function<void (const Message&)>& message,
                       const std::function<void()>& afterEachCopy, std::ostream& out, LibraryLock* lock,
                       const std::function<bool (const fs::path& target)>& mayReplace)
    {
        std::error_code ec;
        fs::create_directories (library, ec);
        const auto archived = library / "archived";

        // Counts every path given, also those refused further down.
        out << files.size() << " file(s) dropped." << std::flush;

        Outcome outcome;
        for (const auto& path : files)
        {
            const fs::path source (path);
            // The name's ending is not checked here, unlike in refusal(); a caller that wants only
            // .json files filters with accepted() first.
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
            if (isInLibrary (source, library))
            {
                message ({ false, "The file " + quotedName (source) + " is already in the shared preset folder." });
                continue;
            }
            // asked before the lock is taken: the question may wait for the user
            const auto target = library / source.filename();
            struct stat existing {};
            // Asked for each source, so when two files of one name are copied, the second one asks
            // about the first one's copy. A refusal is recorded in kept and is not a failure.
            if (mayReplace && ::lstat (target.c_str(), &existing) == 0 && ! mayReplace (target))
            {
                outcome.kept.push_back (target);
                continue;
            }
            bool done;
            int error = 0;
            // Fresh for each file, as replaceKeepingOld() needs it empty.
            fs::path keptAs;
            {
                // This block limits the hold to the archiving and the copy. The lock is released
                // before message or afterEachCopy runs, so a slow callback does not keep others
                // waiting. Without a lock object, held owns nothing.
                std::unique_lock<std::mutex> held;
                if (lock != nullptr)
                    held = lock->hold();
                // the library's file goes into the archived folder before it is replaced
                done = replaceKeepingOld (target, archived, [&] { return AtomicFile::copy (source, target); }, keptAs, error);
            }
            if (! done)
            {
                std::error_code ignored;
                // Looked up after the failure, so the added sentence appears only when a regular
                // file is still there.
                const bool kept = fs::is_regular_file (target, ignored);
                message ({ false, "Failed to copy the file " + quotedName (source) + ": "
                                      + FileFailure::reason (error, { failedFolder (target, archived, keptAs, library), library }) + "."
                                      + (kept ? " The library's file of that name was kept." : "") });
                continue;
            }
            // Empty when no regular file stood at target; such a copy counts in copied but not in
            // replaced.
            if (! keptAs.empty())
                outcome.replaced.push_back ({ target, keptAs });
            ++outcome.copied;
            if (afterEachCopy)
                afterEachCopy();
        }
        return outcome;
    }
}
