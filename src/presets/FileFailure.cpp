#include "presets/FileFailure.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace FileFailure
{
    namespace
    {
        std::string quoted (const fs::path& p) { return "\"" + p.string() + "\""; }

        // The folder itself when it exists, else the nearest folder above it that does.
        fs::path nearestExisting (fs::path folder)
        {
            std::error_code ec;
            while (! folder.empty() && ! fs::is_directory (folder, ec))
            {
                const auto parent = folder.parent_path();
                if (parent == folder)
                    break;
                folder = parent;
            }
            return folder;
        }
    }

    bool canWriteInto (const fs::path& folder)
    {
        // the effective user, with the capabilities in force now (a plain access() asks for the real user)
        return ::faccessat (AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    }

    namespace
    {
        // The first of the folders that is not there, and what keeps it from
        // being made; empty when all are there.
        std::string missingFolder (std::initializer_list<fs::path> folders)
        {
            for (const auto& folder : folders)
            {
                std::error_code ec;
                if (fs::is_directory (folder, ec))
                    continue;
                const auto existing = nearestExisting (folder);
                if (! existing.empty() && existing != folder && ! canWriteInto (existing))
                    return "the folder " + quoted (folder) + " is missing and cannot be made: " + quoted (existing)
                         + " cannot be written";
                return "the folder " + quoted (folder) + " is missing";
            }
            return {};
        }
    }

    std::string reason (int error, std::initializer_list<fs::path> folders)
    {
        const fs::path first = folders.size() > 0 ? *folders.begin() : fs::path();
        switch (error)
        {
            case EACCES:
            case EPERM:
            case EROFS:
                for (const auto& folder : folders)
                {
                    std::error_code ec;
                    if (fs::is_directory (folder, ec) && ! canWriteInto (folder))
                        return "the folder " + quoted (folder) + " cannot be written";
                }
                // a folder that is not there cannot be written into either: it is
                // named as missing, with the folder that keeps it from being made
                if (const auto missing = missingFolder (folders); ! missing.empty())
                    return missing;
                return "the folder " + quoted (first) + " cannot be written";

            case ENOENT:
            case ENOTDIR:
                if (const auto missing = missingFolder (folders); ! missing.empty())
                    return missing;
                return "the file is gone";

            case ENOSPC:
            case EDQUOT:
                return "the disk is full";

            case ENAMETOOLONG:
                return "the name is too long for the file system";

            default:
                break;
        }
        return std::string ("the system reported: ") + (error != 0 ? std::strerror (error) : "an unknown error");
    }
}
