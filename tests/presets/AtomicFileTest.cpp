// File replacement under real failures of the system calls: a folder where
// the target should be (the final rename fails), a write the kernel refuses
// (a file-size limit makes write() fail as a full disk does), and a target
// that another writer replaced or changed after it was read.
#include "LibraryFolder.h"

#include "presets/AtomicFile.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace
{
// While alive, this process may write no file beyond limit bytes: write()
// then fails with EFBIG (the signal that would come with it is ignored).
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t limit)
    {
        ::getrlimit (RLIMIT_FSIZE, &saved);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit reduced = saved;
        reduced.rlim_cur = limit;
        ::setrlimit (RLIMIT_FSIZE, &reduced);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, oldHandler);
    }

private:
    rlimit saved {};
    void (*oldHandler) (int) = nullptr;
};
} // namespace

class AtomicFileTest : public LibraryFolderTest
{
protected:
    bool temporaryLeft() const
    {
        for (const auto& e : fs::recursive_directory_iterator (library))
            if (e.path().filename().string().rfind (".ridora-", 0) == 0)
                return true;
        return false;
    }
};

TEST_F (AtomicFileTest, AFolderInTheTargetsPlaceFailsAndLeavesNothing)
{
    const auto target = library / "Hall          Mia.json";
    fs::create_directories (target / "inside");
    writeBytes (library / "source.json", "{}");

    EXPECT_FALSE (AtomicFile::write (target, "{\"a\": 1}"));
    EXPECT_FALSE (AtomicFile::copy (library / "source.json", target));
    EXPECT_TRUE (fs::is_directory (target / "inside"));
    EXPECT_FALSE (temporaryLeft());
}

TEST_F (AtomicFileTest, AWriteTheKernelRefusesKeepsTheOldFile)
{
    const auto target = library / "Hall          Mia.json";
    writeBytes (target, "old bytes");
    const std::string big (64 * 1024, 'x');
    writeBytes (library / "big source.json", big);

    {
        FileSizeLimit limit (4096);
        EXPECT_FALSE (AtomicFile::write (target, big));
        EXPECT_FALSE (AtomicFile::copy (library / "big source.json", target));
        EXPECT_TRUE (AtomicFile::write (target, "small"));   // what fits still goes
    }
    EXPECT_EQ (readBytes (target), "small");
    EXPECT_FALSE (temporaryLeft());

    // and nothing of a failed write reaches the file it would have replaced
    {
        FileSizeLimit limit (4096);
        EXPECT_FALSE (AtomicFile::write (target, big));
    }
    EXPECT_EQ (readBytes (target), "small");
}

TEST_F (AtomicFileTest, ARewriteNeverGoesOverWhatAnotherWroteAfterTheRead)
{
    const auto target = library / "a.json";
    struct Case
    {
        const char* what;
        std::function<void()> meanwhile;
        bool replaced;
    };
    const Case cases[] = {
        { "nothing", [] {}, true },
        { "replaced by a new file", [&] { AtomicFile::write (target, "export"); }, false },
        { "written in place", [&] { writeBytes (target, "export, longer"); }, false },
        { "removed", [&] { fs::remove (target); }, false },
    };
    for (const auto& c : cases)
    {
        writeBytes (target, "first");
        std::string bytes;
        AtomicFile::Stamp stamp;
        ASSERT_TRUE (AtomicFile::read (target, bytes, 100, &stamp));
        EXPECT_EQ (bytes, "first");
        c.meanwhile();
        const auto before = fs::exists (target) ? readBytes (target) : std::string ("(none)");
        EXPECT_EQ (AtomicFile::writeIfUnchanged (target, "rewrite", stamp), c.replaced) << c.what;
        EXPECT_EQ (fs::exists (target) ? readBytes (target) : std::string ("(none)"), c.replaced ? "rewrite" : before) << c.what;
        EXPECT_FALSE (temporaryLeft()) << c.what;
    }
}
