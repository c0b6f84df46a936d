/*
 * Finds the folders the program reads and writes, and makes the few it may make itself. Paths are
 * built on one another, from the home folder through the documents folder down to the presets, and
 * are worked out afresh on each call, so a changed environment or user-dirs.dirs takes effect at
 * once. An empty juce::File means "none": the documents and downloads lookups then use a default
 * name, while callers of temporary() must check for it.
 */
#include "platform/ProgramFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String environment (const char* name)
    {
        const char* value = std::getenv (name);
        // An unset variable gives an empty string, so a caller's test for a leading slash covers
        // unset, empty and relative values together.
        return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
    }

    // Looks up XDG_<KEY>_DIR in user-dirs.dirs: lines such as
    // XDG_DOCUMENTS_DIR="$HOME/Documents". Relative or empty values are ignored.
    juce::File xdgFolder (const char* key, const juce::File& homeFolder)
    {
        auto configHome = environment ("XDG_CONFIG_HOME");
        const auto config = configHome.startsWithChar ('/') ? juce::File (configHome)
                                                            : homeFolder.getChildFile (".config");
        const auto dirs = config.getChildFile ("user-dirs.dirs");
        // A missing file, or one above 64 KiB, counts as having no entry.
        if (! dirs.existsAsFile() || dirs.getSize() > 64 * 1024)
            return {};

        juce::StringArray lines;
        dirs.readLines (lines);
        const auto wanted = juce::String ("XDG_") + key + "_DIR";
        for (auto line : lines)
        {
            line = line.trim();
            if (line.startsWithChar ('#') || ! line.startsWith (wanted + "="))
                continue;
            auto value = line.fromFirstOccurrenceOf ("=", false, false).trim().unquoted();
            // "$HOME" has five characters, so substring (5) keeps the slash: with home /home/u,
            // "$HOME/Docs" becomes "/home/u/Docs". "$HOMEX/Docs" is not expanded and fails the
            // test for a leading slash.
            if (value == "$HOME" || value.startsWith ("$HOME/"))
                value = homeFolder.getFullPathName() + value.substring (5);
            if (value.startsWithChar ('/') && value != homeFolder.getFullPathName())
                return juce::File (value);
            // The first line with the wanted key decides, even if its value is refused; later ones
            // are not looked at.
            return {};
        }
        return {};
    }

    bool makeFolder (const juce::File& folder)
    {
        if (folder.isDirectory())
            return true;
        // Makes one level, so the parent must exist. The second check accepts a folder that
        // another process made in between.
        return ::mkdir (folder.getFullPathName().toRawUTF8(), 0755) == 0 || folder.isDirectory();
    }
}

namespace ProgramFolders
{
    juce::File home()
    {
        const auto value = environment ("HOME");
        if (value.startsWithChar ('/'))
            return juce::File (value);
        // Used when HOME is unset or not absolute. With "/" as the last resort the result is an
        // absolute path in each case.
        if (const auto* entry = ::getpwuid (::getuid()); entry != nullptr && entry->pw_dir != nullptr
                                                          && entry->pw_dir[0] == '/')
            return juce::File (juce::String::fromUTF8 (entry->pw_dir));
        return juce::File ("/");
    }

    juce::File documents()
    {
        const auto h = home();
        const auto xdg = xdgFolder ("DOCUMENTS", h);
        return xdg != juce::File() ? xdg : h.getChildFile ("Documents");
    }

    juce::File downloads()
    {
        const auto h = home();
        const auto xdg = xdgFolder ("DOWNLOAD", h);
        return xdg != juce::File() ? xdg : h.getChildFile ("Downloads");
    }

    juce::File root()       { return documents().getChildFile ("Quenbridge").getChildFile ("DA Ridora"); }
    juce::File presets()    { return root().getChildFile ("presets"); }
    juce::File external()   { return presets().getChildFile ("external"); }
    juce::File listFolder() { return external().getChildFile ("list"); }
    juce::File listFile()   { return listFolder().getChildFile ("list.json"); }
    juce::File archived()   { return external().getChildFile ("archived"); }

    juce::File temporary()
    {
        // the system's temporary folder as the framework finds it (TMPDIR, else
        // /tmp), but a relative TMPDIR is not taken as a folder
        const auto tmpdir = environment ("TMPDIR");
        const juce::File systemTemp (tmpdir.startsWithChar ('/') ? tmpdir : juce::String ("/tmp"));
        // The user id in the name keeps users who share the temporary folder apart.
        const auto folder = systemTemp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid()));
        // Points into the string held by folder, which must stay alive and unchanged while path is
        // in use.
        const auto path = folder.getFullPathName().toRawUTF8();

        struct stat info {};
        // lstat looks at a link itself instead of its target, so the checks below can refuse one.
        // The result of mkdir is not needed: the second lstat shows whether there is a folder now,
        // whoever made it.
        if (::lstat (path, &info) != 0)
        {
            ::mkdir (path, 0700);
            if (::lstat (path, &info) != 0)
                return {};
        }

        // a link, a file, or someone else's folder of that name is not ours to write into
        if (! S_ISDIR (info.st_mode) || info.st_uid != ::getuid())
            return {};
        // 077 covers the rights of group and others: 0755 leaves 055 and is tightened to 0700,
        // while 0700 leaves 0 and needs no change.
        if ((info.st_mode & 077) != 0 && ::chmod (path, 0700) != 0)
            return {};
        return folder;
    }

    bool createPresetFolders()
    {
        // Without the documents folder none of ours could be made. A missing
        // home/Documents is made (one level, in an existing home); any other
        // documents folder, and every parent, is the user's to make.
        const auto documentsFolder = documents();
        if (! documentsFolder.isDirectory() && documentsFolder == home().getChildFile ("Documents"))
            makeFolder (documentsFolder);

        // These names repeat the path of root() and presets(), so change them together. The order
        // is from the outside in, because makeFolder() makes no parents; if an outer one fails, so
        // does the last, whose result is returned.
        const auto maker = documentsFolder.getChildFile ("Quenbridge");
        const auto program = maker.getChildFile ("DA Ridora");
        const auto presetFolder = program.getChildFile ("presets");
        makeFolder (maker);
        makeFolder (program);
        return makeFolder (presetFolder);
    }

    bool ensureDownloads()
    {
        const auto folder = downloads();
        // Unlike makeFolder(), createDirectory() also makes missing parents.
        return folder.isDirectory() || folder.createDirectory().wasOk();
    }
}
