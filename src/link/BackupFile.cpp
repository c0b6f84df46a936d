/*
 * Builds, checks, reads and writes backup images of the preset bank. Reading loads a bounded
 * number of bytes and leaves the verdict to the parser. Writing goes through a hidden temporary
 * file: create, write, flush, close, then rename to the first free name, and finally flush the
 * folder. That order keeps an incomplete image from ever carrying a backup's name.
 */
#include "link/BackupFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace BackupFile
{
namespace
{
    const char* const months[12] = { "January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December" };

    // Shared by createTemporary and isTemporaryName, which must agree on it.
    const char* const temporaryMarker = ".partial-";

    std::string folderOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? std::string ("/") : path.substr (0, slash);
    }

    // Fills only the empty operations, so a test can replace one and keep the system calls for the
    // rest.
    Io withDefaults (Io io)
    {
        if (! io.write)
            io.write = [] (int fd, const uint8_t* data, size_t size) { return (long) ::write (fd, data, size); };
        if (! io.sync)
            io.sync = [] (int fd) { return ::fsync (fd); };
        if (! io.close)
            io.close = [] (int fd) { return ::close (fd); };
        if (! io.renameNoReplace)
            io.renameNoReplace = [] (const char* from, const char* to) {
                // The kernel checks for the name and renames in one step, so no other writer can
                // slip in between.
                if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
                    return 0;
                if (errno != EINVAL && errno != ENOSYS)
                    return -1;
                // a file system without the flag: a hard link fails on an existing name
                if (::link (from, to) != 0)
                    return -1;
                ::unlink (from);
                return 0;
            };
        return io;
    }

    /** Creates a fresh temporary file in folder, named after name: its descriptor, or -1. */
    int createTemporary (const std::string& folder, const std::string& name, std::string& temporaryPath)
    {
        // The process id separates processes and the atomic counter separates threads and repeated
        // calls.
        static std::atomic<unsigned> counter { 0 };
        const std::string stem = folder + "/." + name + temporaryMarker + std::to_string ((long) ::getpid()) + "-";

        for (int attempt = 0; attempt < 100; ++attempt)
        {
            temporaryPath = stem + std::to_string (counter.fetch_add (1));
            const int fd = ::open (temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            // Only a taken name is worth another attempt; an error such as a missing folder ends
            // the search with its errno intact.
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        return -1;
    }

    /** Writes all of data, going on after a partial write: false when a write failed or wrote nothing. */
    bool writeAll (const Io& io, int fd, const uint8_t* data, size_t size)
    {
        size_t done = 0;
        while (done < size)
        {
            // May take several rounds: 9227 bytes could go out as 4096, 4096 and 1035.
            const long n = io.write (fd, data + done, size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n == 0)
                errno = ENOSPC;   // nothing written: no room
            else if (n > 0 && (size_t) n > size - done)
                errno = EIO;
            // A count above the remainder must stop here, or size - done would wrap round on the
            // next pass.
            if (n <= 0 || (size_t) n > size - done)
                return false;
            done += (size_t) n;
        }
        return true;
    }

    // Makes the new directory entry durable, which flushing the file itself does not ensure.
    // Failure is ignored, as the backup already has its name.
    void syncFolder (const std::string& path)
    {
        const int fd = ::open (folderOf (path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0)
        {
            ::fsync (fd);
            ::close (fd);
        }
    }
} // namespace

const char* monthName (int tmMonth)
{
    return months[tmMonth < 0 ? 0 : (tmMonth > 11 ? 11 : tmMonth)];
}

std::string fileName (const std::tm& t, int choice)
{
    char name[160];
    std::snprintf (name, sizeof (name), "Aurelmontane backup on %02d %s %04d at %02d.%02d", t.tm_mday,
                   monthName (t.tm_mon), t.tm_year + 1900, t.tm_hour, t.tm_min);
    // Copied out here because the buffer is reused for the seconds. At 14:07:09 the names end in
    // "14.07.bkp", "14.07.09.bkp" and "14.07.09 (2).bkp" for choices 0, 1 and 2.
    std::string result (name);
    if (choice >= 1)
    {
        std::snprintf (name, sizeof (name), ".%02d", t.tm_sec);
        result += name;
    }
    if (choice >= 2)
        result += " (" + std::to_string (choice) + ")";
    return result + ".bkp";
}

std::vector<uint8_t> makeImage (const uint8_t* bank9216)
{
    std::vector<uint8_t> image (fileSize);
    std::memcpy (image.data(), magic, magicSize);
    std::memcpy (image.data() + magicSize, bank9216, bankSize);
    return image;
}

ReadStatus parse (const uint8_t* data, size_t size, uint8_t* bank9216)
{
    // The size test guards memcmp from reading past the data. So 5 bytes give wrongMagic, while
    // 5000 with the right start give tooShort.
    if (data == nullptr || size < magicSize || std::memcmp (data, magic, magicSize) != 0)
        return ReadStatus::wrongMagic;
    if (size < fileSize)
        return ReadStatus::tooShort;
    std::memcpy (bank9216, data + magicSize, bankSize);
    return ReadStatus::ok;
}

ReadStatus read (const std::string& path, uint8_t* bank9216)
{
    std::FILE* file = std::fopen (path.c_str(), "rb");
    if (file == nullptr)
        return ReadStatus::cannotOpen;

    std::vector<uint8_t> bytes (fileSize);
    const size_t got = std::fread (bytes.data(), 1, bytes.size(), file);
    // Has to be asked before fclose, which ends the stream's life.
    const bool failed = std::ferror (file) != 0;
    std::fclose (file);

    // a folder opens, then fails its first read
    if (failed && got == 0)
        return ReadStatus::cannotOpen;
    // A read error after some bytes leaves got short, so parse reports wrongMagic or tooShort.
    return parse (bytes.data(), got, bank9216);
}

int write (const Target& target, const uint8_t* image, size_t size, std::string& writtenPath, const Io& ioToUse)
{
    const Io io = withDefaults (ioToUse);
    const std::string folder = target.folder.empty() ? std::string (".") : target.folder;
    auto pathOf = [&] (int choice) { return folder + "/" + fileName (target.localTime, choice); };

    std::string temporaryPath;
    const int fd = createTemporary (folder, fileName (target.localTime), temporaryPath);
    if (fd < 0)
        return 1;

    int error = 0;   // the first failure's errno, which the caller gets
    auto failed = [&error] { error = error != 0 ? error : (errno != 0 ? errno : EIO); };
    // Cleared so that an operation failing without setting errno is reported as EIO, not as some
    // older error.
    errno = 0;
    bool ok = writeAll (io, fd, image, size) || (failed(), false);
    // Skipped after a failed write, whereas the close below stands left of && and runs either way,
    // releasing the descriptor.
    ok = ok && (io.sync (fd) == 0 || (failed(), false));
    // a close that reports an error loses data as well
    ok = (io.close (fd) == 0 || (failed(), false)) && ok;

    // the first free name; a name taken meanwhile by another writer is skipped, never replaced
    int result = ok ? 1 : -1;
    // A second backup within the same minute finds choice 0 taken and moves on to the name with
    // seconds. If every choice is taken, result stays 1.
    for (int choice = 0; ok && choice < nameChoices; ++choice)
    {
        const auto path = pathOf (choice);
        if (io.renameNoReplace (temporaryPath.c_str(), path.c_str()) == 0)
        {
            writtenPath = path;
            result = 0;
            break;
        }
        if (errno != EEXIST)
        {
            failed();
            result = -1;
            break;
        }
    }

    if (result != 0)
    {
        if (result > 0)
            error = EEXIST;   // every name was taken
        ::unlink (temporaryPath.c_str());
        // Set last, since unlink may change errno.
        errno = error;
        return result;
    }

    syncFolder (writtenPath);
    return 0;
}

bool isTemporaryName (const std::string& name)
{
    // Expects a bare file name: with a folder in front, the first character would not be the dot.
    return ! name.empty() && name[0] == '.' && name.find (temporaryMarker) != std::string::npos;
}
} // namespace BackupFile
