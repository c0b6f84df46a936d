// The program's folders under a temporary HOME: where each one lies, which
// ones start-up creates, and the private temporary folder.
#include <gtest/gtest.h>

#include "platform/ProgramFolders.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Sets or unsets environment variables for one test and restores them after.
class ScopedEnvironment
{
public:
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : saved)
            if (value)
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
    }

    void set (const std::string& name, const juce::String& value)
    {
        remember (name);
        ::setenv (name.c_str(), value.toRawUTF8(), 1);
    }

    void unset (const std::string& name)
    {
        remember (name);
        ::unsetenv (name.c_str());
    }

private:
    void remember (const std::string& name)
    {
        if (saved.count (name) == 0)
        {
            const char* old = std::getenv (name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
        }
    }

    std::map<std::string, std::optional<std::string>> saved;
};

class ProgramFoldersTest : public ::testing::Test
{
protected:
    juce::TemporaryFile scratch;
    juce::File home = scratch.getFile();
    ScopedEnvironment env;

    void SetUp() override
    {
        ASSERT_TRUE (home.createDirectory().wasOk());
        env.set ("HOME", home.getFullPathName());
        env.unset ("XDG_CONFIG_HOME");
    }

    void TearDown() override { home.deleteRecursively(); }

    void writeUserDirs (const juce::String& lines, const juce::File& config = {})
    {
        const auto folder = config == juce::File() ? home.getChildFile (".config") : config;
        ASSERT_TRUE (folder.createDirectory().wasOk());
        ASSERT_TRUE (folder.getChildFile ("user-dirs.dirs").replaceWithText (lines));
    }

    juce::File presetsUnderHome() const { return home.getChildFile ("Documents/Quenbridge/DA Ridora/presets"); }
};
} // namespace

TEST_F (ProgramFoldersTest, EveryFolderHangsUnderDocumentsAndDownloadsOfHome)
{
    const auto docs = home.getChildFile ("Documents");
    const auto root = docs.getChildFile ("Quenbridge").getChildFile ("DA Ridora");
    const std::pair<juce::File, juce::File> table[] = {
        { ProgramFolders::home(), home },
        { ProgramFolders::documents(), docs },
        { ProgramFolders::downloads(), home.getChildFile ("Downloads") },
        { ProgramFolders::root(), root },
        { ProgramFolders::presets(), root.getChildFile ("presets") },
        { ProgramFolders::external(), root.getChildFile ("presets/external") },
        { ProgramFolders::listFolder(), root.getChildFile ("presets/external/list") },
        { ProgramFolders::listFile(), root.getChildFile ("presets/external/list/list.json") },
        { ProgramFolders::archived(), root.getChildFile ("presets/external/archived") },
    };
    for (const auto& [actual, expected] : table)
        EXPECT_EQ (actual.getFullPathName(), expected.getFullPathName());
}

TEST_F (ProgramFoldersTest, LongHomePathsAreKeptWhole)
{
    // a HOME far longer than any fixed buffer would hold
    auto deep = home;
    for (int i = 0; i < 8; ++i)
        deep = deep.getChildFile ("a-rather-long-folder-name-" + juce::String (i));
    ASSERT_TRUE (deep.createDirectory().wasOk());
    env.set ("HOME", deep.getFullPathName());

    EXPECT_TRUE (ProgramFolders::createPresetFolders());
    EXPECT_TRUE (deep.getChildFile ("Documents/Quenbridge/DA Ridora/presets").isDirectory());
    EXPECT_GT (ProgramFolders::presets().getFullPathName().length(), 250);
}

TEST_F (ProgramFoldersTest, HomeUnsetEmptyOrRelativeGivesTheSystemHome)
{
    const auto* entry = ::getpwuid (::getuid());
    ASSERT_NE (entry, nullptr);
    const juce::File systemHome (juce::String::fromUTF8 (entry->pw_dir));

    env.unset ("HOME");
    EXPECT_EQ (ProgramFolders::home(), systemHome);
    EXPECT_EQ (ProgramFolders::presets(), systemHome.getChildFile ("Documents/Quenbridge/DA Ridora/presets"));

    for (const char* value : { "", "relative/home" })
    {
        env.set ("HOME", value);
        EXPECT_EQ (ProgramFolders::home(), systemHome) << "HOME=\"" << value << "\"";
    }
}

TEST_F (ProgramFoldersTest, XdgUserDirectoriesMoveDocumentsAndDownloads)
{
    struct Case
    {
        const char* userDirs;
        juce::String documents, downloads;   // relative to home, or absolute
    };
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n", "Dokumente", "Herunterladen" },
        { "# written by hand\n  XDG_DOCUMENTS_DIR=\"/srv/papers\"\n", "/srv/papers", "Downloads" },
        // $HOME alone means the entry is switched off; relative and empty values are ignored
        { "XDG_DOCUMENTS_DIR=\"$HOME\"\nXDG_DOWNLOAD_DIR=\"relative/dl\"\n", "Documents", "Downloads" },
        { "XDG_DOCUMENTS_DIR=\"\"\nXDG_DOWNLOAD_DIR=\"$HOMEWORK/dl\"\n", "Documents", "Downloads" },
        // the first matching line counts, a longer key is another key
        { "XDG_DOCUMENTS_DIR_OLD=\"/old\"\nXDG_DOCUMENTS_DIR=\"$HOME/D1\"\nXDG_DOCUMENTS_DIR=\"$HOME/D2\"\n", "D1", "Downloads" },
    };

    auto resolve = [this] (const juce::String& p) {
        return (p.startsWithChar ('/') ? juce::File (p) : home.getChildFile (p)).getFullPathName();
    };
    for (const auto& c : cases)
    {
        writeUserDirs (c.userDirs);
        EXPECT_EQ (ProgramFolders::documents().getFullPathName(), resolve (c.documents)) << c.userDirs;
        EXPECT_EQ (ProgramFolders::downloads().getFullPathName(), resolve (c.downloads)) << c.userDirs;
        EXPECT_EQ (ProgramFolders::root().getFullPathName(), resolve (c.documents) + "/Quenbridge/DA Ridora") << c.userDirs;
    }
}

TEST_F (ProgramFoldersTest, XdgConfigHomeIsReadWhenAbsolute)
{
    const auto config = home.getChildFile ("elsewhere-config");
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/FromConfigHome\"\n", config);
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/FromDotConfig\"\n");

    env.set ("XDG_CONFIG_HOME", config.getFullPathName());
    EXPECT_EQ (ProgramFolders::documents(), home.getChildFile ("FromConfigHome"));

    env.set ("XDG_CONFIG_HOME", "relative-config");
    EXPECT_EQ (ProgramFolders::documents(), home.getChildFile ("FromDotConfig"));
}

TEST_F (ProgramFoldersTest, PresetFoldersAreCreatedOnlyWhereMissing)
{
    const auto docs = home.getChildFile ("Documents");
    const auto maker = docs.getChildFile ("Quenbridge");

    // none present: not even Documents
    EXPECT_TRUE (ProgramFolders::createPresetFolders());
    EXPECT_TRUE (presetsUnderHome().isDirectory());
    struct stat info {};
    ASSERT_EQ (::stat (maker.getFullPathName().toRawUTF8(), &info), 0);
    const auto mask = ::umask (0);
    ::umask (mask);
    EXPECT_EQ (info.st_mode & 0777, 0755u & ~mask);

    // some present: the maker's folder with a file of the user's in it
    presetsUnderHome().getParentDirectory().deleteRecursively();
    ASSERT_TRUE (maker.getChildFile ("notes.txt").replaceWithText ("keep me"));
    EXPECT_TRUE (ProgramFolders::createPresetFolders());
    EXPECT_TRUE (presetsUnderHome().isDirectory());
    EXPECT_EQ (maker.getChildFile ("notes.txt").loadFileAsString(), "keep me");

    // all present: nothing is touched
    ASSERT_TRUE (presetsUnderHome().getChildFile ("backup.bkp").replaceWithText ("bank"));
    EXPECT_TRUE (ProgramFolders::createPresetFolders());
    EXPECT_EQ (presetsUnderHome().getChildFile ("backup.bkp").loadFileAsString(), "bank");
    EXPECT_FALSE (ProgramFolders::external().exists()) << "the library's folders are not start-up's to make";
}

// Start-up makes the three levels below the documents folder; of the folders
// above them only a missing home/Documents, and only in an existing home.
TEST_F (ProgramFoldersTest, NoParentAboveTheDocumentsFolderIsMade)
{
    // an XDG documents folder that is missing: neither it nor its parents, nor home/Documents
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/deep/er/Docs\"\n");
    EXPECT_FALSE (ProgramFolders::createPresetFolders());
    EXPECT_FALSE (home.getChildFile ("deep").exists());
    EXPECT_FALSE (home.getChildFile ("Documents").exists());

    // missing in a folder that exists (home itself): still the user's to make
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    EXPECT_FALSE (ProgramFolders::createPresetFolders());
    EXPECT_FALSE (home.getChildFile ("Docs").exists());
    EXPECT_FALSE (home.getChildFile ("Documents").exists());
    writeUserDirs ("XDG_DOCUMENTS_DIR=\"$HOME/deep/er/Docs\"\n");

    // the same folder present: the three levels below it
    ASSERT_TRUE (home.getChildFile ("deep/er/Docs").createDirectory().wasOk());
    EXPECT_TRUE (ProgramFolders::createPresetFolders());
    EXPECT_TRUE (home.getChildFile ("deep/er/Docs/Quenbridge/DA Ridora/presets").isDirectory());

    // a home that does not exist is not made, nor anything in it
    home.getChildFile (".config").deleteRecursively();
    const auto missingHome = home.getChildFile ("gone/away");
    env.set ("HOME", missingHome.getFullPathName());
    EXPECT_FALSE (ProgramFolders::createPresetFolders());
    EXPECT_FALSE (home.getChildFile ("gone").exists());
}

TEST_F (ProgramFoldersTest, FoldersThatCannotBeMadeAreReportedNotFatal)
{
    // a file where a folder should be stops every level below it, even for root
    for (const char* blocker : { "Documents", "Documents/Quenbridge", "Documents/Quenbridge/DA Ridora/presets" })
    {
        home.deleteRecursively();
        ASSERT_TRUE (home.createDirectory().wasOk());
        const auto file = home.getChildFile (blocker);
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("not a folder"));

        EXPECT_FALSE (ProgramFolders::createPresetFolders()) << blocker;
        EXPECT_FALSE (presetsUnderHome().isDirectory()) << blocker;
        EXPECT_TRUE (file.existsAsFile()) << blocker;
    }
}

TEST_F (ProgramFoldersTest, DownloadsFolderIsMadeWhenMissing)
{
    writeUserDirs ("XDG_DOWNLOAD_DIR=\"$HOME/deep/er/Downloads\"\n");
    EXPECT_TRUE (ProgramFolders::ensureDownloads());
    EXPECT_TRUE (home.getChildFile ("deep/er/Downloads").isDirectory());

    home.getChildFile ("deep").deleteRecursively();
    ASSERT_TRUE (home.getChildFile ("deep").replaceWithText ("file"));
    EXPECT_FALSE (ProgramFolders::ensureDownloads());
}

TEST_F (ProgramFoldersTest, TemporaryFolderIsPrivateAndRefusesImpostors)
{
    const auto systemTemp = home.getChildFile ("tmp");
    ASSERT_TRUE (systemTemp.createDirectory().wasOk());
    env.set ("TMPDIR", systemTemp.getFullPathName());
    const auto expected = systemTemp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid()));
    auto modeOf = [] (const juce::File& f) {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 0777;
    };

    // made on first use, mode 0700, the same folder afterwards
    EXPECT_EQ (ProgramFolders::temporary(), expected);
    EXPECT_EQ (modeOf (expected), 0700u);
    EXPECT_EQ (ProgramFolders::temporary(), expected);

    // loosened by someone, for the group or for others alone: never taken as it is, tightened again
    for (const mode_t loose : { 0777, 0701, 0704, 0710, 0740 })
    {
        SCOPED_TRACE (loose);
        ::chmod (expected.getFullPathName().toRawUTF8(), loose);
        EXPECT_EQ (ProgramFolders::temporary(), expected);
        EXPECT_EQ (modeOf (expected), 0700u);
    }

    // a link or a file in its place is not ours
    expected.deleteRecursively();
    const auto target = systemTemp.getChildFile ("planted");
    ASSERT_TRUE (target.createDirectory().wasOk());
    ASSERT_TRUE (target.createSymbolicLink (expected, true));
    EXPECT_EQ (ProgramFolders::temporary(), juce::File());
    expected.deleteFile();
    ASSERT_TRUE (expected.replaceWithText ("file"));
    EXPECT_EQ (ProgramFolders::temporary(), juce::File());
    expected.deleteFile();

    // a relative TMPDIR is not a folder: /tmp is used
    env.set ("TMPDIR", "relative");
    EXPECT_EQ (ProgramFolders::temporary().getParentDirectory(), juce::File ("/tmp"));
}

TEST_F (ProgramFoldersTest, TemporaryFolderRefusesAnotherUsersFolderOfItsName)
{
    const auto systemTemp = home.getChildFile ("tmp");
    ASSERT_TRUE (systemTemp.createDirectory().wasOk());
    env.set ("TMPDIR", systemTemp.getFullPathName());
    const auto planted = systemTemp.getChildFile ("da-ridora-" + juce::String ((int) ::getuid()));
    // open to everyone, or to others alone (past the umask)
    for (const mode_t mode : { 0777, 0701 })
    {
        SCOPED_TRACE (mode);
        planted.deleteRecursively();
        ASSERT_EQ (::mkdir (planted.getFullPathName().toRawUTF8(), 0700), 0);
        ::chmod (planted.getFullPathName().toRawUTF8(), mode);
        const uid_t other = ::getuid() == 65534 ? 65533 : 65534;
        if (::chown (planted.getFullPathName().toRawUTF8(), other, (gid_t) -1) != 0)
            GTEST_SKIP() << "giving a folder to another user needs root";

        EXPECT_EQ (ProgramFolders::temporary(), juce::File());
        struct stat info {};
        ASSERT_EQ (::lstat (planted.getFullPathName().toRawUTF8(), &info), 0);
        EXPECT_EQ (info.st_uid, other);
        EXPECT_EQ (info.st_mode & 0777, mode) << "someone else's folder is left as it is";
    }
}
