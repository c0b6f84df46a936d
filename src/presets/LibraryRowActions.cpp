/*
 * Carries out the library table's work on one preset file and words the outcome for the user.
 * Loading, deleting, archiving and modifying each begin with isUsableFile, so a file that vanished
 * since the table was filled is reported as missing. Failures come back as a result kind, false or
 * an empty path, with the cause in errno or in Modified::error. The text functions take that cause
 * as an argument, so a caller has to save errno before any other call can change it.
 */
#include "presets/LibraryRowActions.h"

#include "presets/AtomicFile.h"
#include "presets/FileFailure.h"
#include "presets/PresetFile.h"
#include "presets/PresetNames.h"
#include "presets/Utf8Text.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace LibraryRowActions
{
    namespace
    {
        // Uses lstat, which does not follow links, so a link that leads nowhere still counts as
        // taken. Any lstat error reads as free, which is why the renames below refuse to replace a
        // file themselves.
        bool pathTaken (const fs::path& p)
        {
            struct stat info {};
            return ::lstat (p.c_str(), &info) == 0;
        }

        std::string baseName (const fs::path& file)
        {
            auto name = file.filename().string();
            // Drops the five characters of ".json" in any case: "Solo.JSON" becomes "Solo", while
            // a name without that ending stays whole.
            if (Utf8Text::endsWithIgnoringCase (name, ".json"))
                name.resize (name.size() - 5);
            return name;
        }

        // why a preset file could not be read, for the boxes
        std::string readFailureCause (int error)
        {
            return error == EACCES ? std::string ("it may not be read by this user") : std::string (std::strerror (error));
        }

        std::optional<PresetFile::Json> readObject (const fs::path& file)
        {
            std::string bytes;
            // A file that is too large and one that cannot be read end alike here; callers that
            // must tell them apart read the bytes themselves.
            if (! AtomicFile::read (file, bytes, PresetFile::maxFileSize))
                return std::nullopt;
            return PresetFile::parseObject (bytes);
        }
    }

    bool isUsableFile (const fs::path& file)
    {
        struct stat info {};
        // stat follows links, so a link to a file passes and one that leads nowhere does not.
        return ! file.empty() && ::stat (file.c_str(), &info) == 0 && ! S_ISDIR (info.st_mode);
    }

    Load loadIntoRecord (const fs::path& file, Parameters_t& record)
    {
        if (! isUsableFile (file))
            return Load::missing;
        std::string bytes;
        // After a failed read the size of bytes tells the cause: more than maxFileSize means too
        // large, anything else leaves the reason in errno.
        if (! AtomicFile::read (file, bytes, PresetFile::maxFileSize))
            return bytes.size() > PresetFile::maxFileSize ? Load::tooLarge : Load::unreadable;
        const auto object = PresetFile::parseObject (bytes);
        // Both checks come before loadRecord, so a refused file leaves the record as it was.
        if (! object || ! PresetFile::holdsPreset (*object))
            return Load::notPreset;
        PresetFile::loadRecord (*object, record);
        return Load::loaded;
    }

    std::string loadFailureText (Load result, const fs::path& file, int error)
    {
        const auto name = "The file \"" + file.filename().string() + "\"";
        switch (result)
        {
            case Load::tooLarge:
                return name + " is too large to be read as a preset file: nothing was loaded.";
            case Load::unreadable:
                return name + " could not be read (" + readFailureCause (error)
                     + "): nothing was loaded.";
            case Load::notPreset:
                return name + " holds no preset that can be read: nothing was loaded.";
            case Load::missing:
                return "A preset file might be removed externally.";
            case Load::loaded:
                break;
        }
        return {};
    }

    std::string deleteQuestion (const fs::path& file)
    {
        return "Remove preset \"" + PresetNames::trim (baseName (file))
             + "\" from disk?\nChoose 'Archive' to hide it without deleting.";
    }

    bool deleteFile (const fs::path& file, std::ostream& diagnostics)
    {
        diagnostics << file.filename().string() << std::endl;
        if (! isUsableFile (file))
        {
            // Set by hand because stat succeeds on a folder and an empty path never reaches it, so
            // errno could hold an older error.
            errno = ENOENT;
            return false;
        }
        std::error_code ec;
        if (fs::remove (file, ec))
            return true;
        // fs::remove returns false with no error code when the file vanished after the check
        // above; that case is reported as ENOENT.
        errno = ec ? ec.value() : ENOENT;
        return false;
    }

    fs::path archiveTarget (const fs::path& file, const fs::path& archivedFolder)
    {
        auto target = archivedFolder / file.filename();
        const auto base = baseName (file);
        // With "A.json" and "A (2).json" already in the folder, the file "A.json" gets "A
        // (3).json". The answer holds only for the moment of asking, so archive has to cope with a
        // name taken afterwards.
        for (int n = 2; pathTaken (target); ++n)
            target = archivedFolder / (base + " (" + std::to_string (n) + ").json");
        return target;
    }

    fs::path archive (const fs::path& file, const fs::path& archivedFolder)
    {
        if (! isUsableFile (file))
        {
            errno = ENOENT;
            return {};
        }
        std::error_code ec;
        // The error code is not looked at: if the folder could not be made, the rename below fails
        // and its errno is the one reported.
        fs::create_directories (archivedFolder, ec);
        // a name taken meanwhile is skipped, never replaced
        int error = EEXIST;
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const auto target = archiveTarget (file, archivedFolder);
            if (AtomicFile::renameNoReplace (file, target))
                return target;
            // Saved before pathTaken, whose lstat may overwrite errno.
            error = errno;
            // Only a target that exists now is worth another try, as archiveTarget will then pick
            // the next number. Any other failure would repeat, so the loop ends with its cause.
            if (! pathTaken (target))
                break;
        }
        errno = error;
        return {};
    }

    std::string titleOfName (const fs::path& file)
    {
        return Utf8Text::first (baseName (file), PresetNames::titleLength);
    }

    std::string authorOf (const fs::path& file)
    {
        // An exception while reading or parsing gives an empty author, the same as a file that is
        // no preset.
        try
        {
            if (const auto object = readObject (file))
                return PresetNames::sanitise (PresetNames::trim (PresetFile::authorOf (*object)));
        }
        catch (...)
        {
        }
        return {};
    }

    Modified modify (const fs::path& file, const std::string& title, const std::string& author)
    {
        Modified result;
        result.file = file;
        if (! isUsableFile (file))
            return result;

        // One cleaned and shortened title serves both the file name and the contents, so the two
        // agree.
        const auto titlePart = Utf8Text::first (PresetNames::sanitise (title), PresetNames::titleLength);
        const auto target = file.parent_path() / PresetNames::fileName (titlePart, author);
        // When the name stays the same, the target is the file itself; without this test it would
        // be refused as already taken.
        const bool newName = target.filename() != file.filename();
        if (newName && pathTaken (target))
        {
            result.kind = Modified::targetExists;
            result.file = target;
            return result;
        }

        std::string bytes;
        if (! AtomicFile::read (file, bytes, PresetFile::maxFileSize))
        {
            result.error = errno;
            result.kind = bytes.size() > PresetFile::maxFileSize ? Modified::tooLarge : Modified::unreadable;
            return result;
        }
        // The new text is built wholly in memory, so a file that is refused here has not been
        // touched.
        const auto text = PresetFile::modified (bytes, titlePart, PresetNames::sanitise (author));
        if (! text)
        {
            result.kind = Modified::notPreset;
            return result;
        }
        // Contents go first, under the old name: if this fails, no rename has happened.
        if (! AtomicFile::write (file, *text))
        {
            result.kind = Modified::failed;
            result.error = errno;
            return result;
        }
        if (newName && ! AtomicFile::renameNoReplace (file, target))
        {
            // Kept before the old bytes are written back, since that write may change errno.
            result.error = errno;
            AtomicFile::write (file, bytes);   // the name stays, so do the contents
            // The target was free at the earlier check, so finding it here means it appeared
            // meanwhile; the result then names that file, not the row's.
            result.kind = pathTaken (target) ? Modified::targetExists : Modified::failed;
            if (result.kind == Modified::targetExists)
                result.file = target;
            return result;
        }
        result.kind = Modified::renamed;
        result.file = target;
        return result;
    }

    std::string modifyFailureText (const Modified& result)
    {
        // For targetExists this is the file in the way; for the other kinds with a name in their
        // text it is the row's own file.
        const auto name = "\"" + result.file.filename().string() + "\"";
        switch (result.kind)
        {
            case Modified::targetExists:
                return "A preset file named " + name + " already exists. Choose another title or author.";
            case Modified::notPreset:
                return "The preset file " + name + " could not be changed: it holds no preset that can be read. "
                       "It was left as it is.";
            case Modified::tooLarge:
                return "The preset file " + name + " could not be changed: it is too large to be read as a preset file. "
                       "It was left as it is.";
            case Modified::unreadable:
                return "The preset file " + name + " could not be changed: it could not be read ("
                       + readFailureCause (result.error)
                       + "). It was left as it is.";
            case Modified::failed:
                return "The preset file " + name + " could not be changed: "
                       + FileFailure::reason (result.error, { result.file.parent_path() }) + ". It was left as it is.";
            case Modified::missing:
                return "A preset file might be removed externally.";
            case Modified::renamed:
                break;
        }
        // Reached only for a success, which has nothing to report.
        return {};
    }

    std::string deleteFailureText (const fs::path& file, int error)
    {
        return "The preset file \"" + file.filename().string() + "\" could not be deleted: "
             + FileFailure::reason (error, { file.parent_path() }) + ".";
    }

    std::string archiveFailureText (const fs::path& file, const fs::path& archivedFolder, int error)
    {
        // A move changes both folders, so both are passed for the cause to name the one that
        // refused.
        return "The preset file \"" + file.filename().string() + "\" could not be moved into the archived folder: "
             + FileFailure::reason (error, { file.parent_path(), archivedFolder }) + ".";
    }
}
