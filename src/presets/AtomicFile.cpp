/*
 * Reads, replaces and renames files with direct system calls. write, writeIfUnchanged and copy
 * share replaceWith, which lets a callback fill a temporary file and then renames it over the
 * target. A Stamp taken by read can be handed to writeIfUnchanged later, which compares it with
 * the file then on disk. The simulated full disk and the counter for temporary names are shared by
 * all callers, and both are atomic.
 */
#include "presets/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile
{
    namespace
    {
        std::atomic<bool> fullDisk { false };

        // A single write may take fewer bytes than asked, so this goes on with the rest: if 4096
        // of 10000 bytes are taken, data moves on by 4096 and 5904 remain. With a size of 0 it
        // succeeds at once, which leaves an empty file.
        bool writeAll (int fd, const char* data, size_t size)
        {
            while (size > 0)
            {
                const auto written = ::write (fd, data, size);
                if (written < 0)
                {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                if (written == 0)
                {
                    // A return of 0 sets no errno, so one is chosen here; otherwise the caller
                    // would report a stale one.
                    errno = ENOSPC;
                    return false;
                }
                data += written;
                size -= (size_t) written;
            }
            return true;
        }

        // An open temporary file beside target; -1 when none can be made.
        int makeTemporary (const fs::path& target, std::string& name)
        {
            // a name of our own rather than mkstemp's, so that the file gets the
            // usual permissions (0666 less the umask) without another call
            static std::atomic<unsigned> counter { 0 };
            // The temporary must be in the target's own folder, because rename cannot move a file
            // to another file system.
            const auto folder = target.parent_path();
            for (int attempt = 0; attempt < 100; ++attempt)
            {
                // The process id keeps two running programs apart and the counter two threads;
                // O_EXCL catches a name left by an earlier process with the same id, and the next
                // attempt takes a new number.
                name = (folder / (".ridora-" + std::to_string (::getpid()) + "-"
                                  + std::to_string (counter.fetch_add (1)) + ".tmp")).string();
                const int fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                if (fd >= 0 || errno != EEXIST)
                    return fd;
            }
            return -1;
        }

        // A replaced file normally shows in the inode, one written in place in its size or
        // modification time.
        Stamp stampOf (const struct stat& info)
        {
            Stamp s;
            s.device = (unsigned long long) info.st_dev;
            s.inode = (unsigned long long) info.st_ino;
            s.size = (long long) info.st_size;
            s.modifiedSeconds = (long long) info.st_mtim.tv_sec;
            s.modifiedNanoseconds = (long long) info.st_mtim.tv_nsec;
            return s;
        }

        bool noCheck() { return true; }

        // fill gets the open descriptor and returns false with errno set on failure. stillSame is
        // asked once, just before the rename.
        template <typename Fill, typename Check = bool (*)()>
        bool replaceWith (const fs::path& target, Fill&& fill, Check&& stillSame = noCheck)
        {
            std::string temporary;
            const int fd = makeTemporary (target, temporary);
            if (fd < 0)
                return false;
            int error = 0;   // the first failure's errno, which the caller gets
            // Returns false so that it can end an || chain, and keeps the first error: if fill
            // fails with ENOSPC and close then with EIO, the caller gets ENOSPC.
            auto failed = [&error] (int e) { error = error != 0 ? error : e; return false; };

            // The simulated failure comes after the temporary exists, so it takes the same
            // clean-up path as a real one.
            bool ok = fullDisk ? failed (ENOSPC) : (fill (fd) || failed (errno));
            // start writing the data out now: a file system that does so on a
            // replacing rename (for the new data to be on disk before the new
            // name is) then does it here, outside the folder's lock
            if (ok)
                ::sync_file_range (fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            // close stands first so that it runs even after a failed fill; it can also report a
            // write error that shows only now.
            ok = (::close (fd) == 0 || failed (errno)) && ok;
            // Asked after the writing, which may take long, so that a change made meanwhile is
            // still noticed. A refusal here records no error, and errno ends up 0.
            if (ok)
                ok = stillSame() && (::rename (temporary.c_str(), target.c_str()) == 0 || failed (errno));
            if (! ok)
            {
                ::unlink (temporary.c_str());
                // unlink may have changed errno, so the recorded error is put back last.
                errno = error;
            }
            return ok;
        }
    }

    bool Stamp::operator== (const Stamp& o) const
    {
        return device == o.device && inode == o.inode && size == o.size && modifiedSeconds == o.modifiedSeconds
            && modifiedNanoseconds == o.modifiedNanoseconds;
    }

    bool read (const fs::path& file, std::string& out, size_t maxBytes, Stamp* stamp)
    {
        out.clear();
        const int fd = ::open (file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Stamped from the open descriptor before the first byte is read, so a write during the
        // reading makes the stamp out of date rather than hiding the change. If fstat fails, the
        // size stays -1, which writeIfUnchanged refuses.
        if (stamp != nullptr)
        {
            struct stat info {};
            *stamp = ::fstat (fd, &info) == 0 ? stampOf (info) : Stamp {};
        }
        char buffer[16384];
        bool ok = true;
        for (;;)
        {
            const auto got = ::read (fd, buffer, sizeof (buffer));
            if (got < 0)
            {
                if (errno == EINTR)
                    continue;
                ok = false;
                break;
            }
            if (got == 0)
                break;
            out.append (buffer, (size_t) got);
            if (out.size() > maxBytes)
            {
                // The one byte too many lets a caller tell a file that is too large from a read
                // error: with a limit of 4096, a 5000-byte file leaves 4097 bytes, while one of
                // exactly 4096 passes.
                out.resize (maxBytes + 1);
                ok = false;
                break;
            }
        }
        ::close (fd);
        return ok;
    }

    bool write (const fs::path& target, std::string_view bytes)
    {
        return replaceWith (target, [&] (int fd) { return writeAll (fd, bytes.data(), bytes.size()); });
    }

    bool writeIfUnchanged (const fs::path& target, std::string_view bytes, const Stamp& stamp)
    {
        auto unchanged = [&] {
            struct stat info {};
            return ::stat (target.c_str(), &info) == 0 && stampOf (info) == stamp;
        };
        // This first check spares making a temporary for a file that has already changed;
        // replaceWith asks again before its rename.
        if (stamp.size < 0 || ! unchanged())
            return false;
        return replaceWith (target, [&] (int fd) { return writeAll (fd, bytes.data(), bytes.size()); }, unchanged);
    }

    bool copy (const fs::path& source, const fs::path& target)
    {
        const int in = ::open (source.c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0)
            return false;
        struct stat info {};
        // A folder can be opened for reading too, so the kind is checked before a temporary is
        // made.
        if (::fstat (in, &info) != 0 || ! S_ISREG (info.st_mode))
        {
            ::close (in);
            return false;
        }
        // The target changes only after the whole source has been read, and a read error reaches
        // replaceWith through errno just as a write error does.
        const bool ok = replaceWith (target, [&] (int out) {
            char buffer[65536];
            for (;;)
            {
                const auto got = ::read (in, buffer, sizeof (buffer));
                if (got < 0)
                {
                    if (errno == EINTR)
                        continue;
                    return false;
                }
                if (got == 0)
                    return true;
                if (! writeAll (out, buffer, (size_t) got))
                    return false;
            }
        });
        ::close (in);
        return ok;
    }

    bool renameNoReplace (const fs::path& from, const fs::path& to)
    {
        // The kernel tests for the name and renames in one step, so no file made in between can be
        // overwritten.
        if (::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        // EINVAL and ENOSYS mean that the flag or the call is not supported; other errors, such as
        // EEXIST, are final.
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // a file system without the flag: a hard link fails on an existing name
        if (::link (from.c_str(), to.c_str()) != 0)
            return false;
        ::unlink (from.c_str());
        return true;
    }

    bool renameReplacing (const fs::path& from, const fs::path& to)
    {
        return ::rename (from.c_str(), to.c_str()) == 0;
    }

    void simulateFullDisk (bool full)
    {
        fullDisk = full;
    }
}
