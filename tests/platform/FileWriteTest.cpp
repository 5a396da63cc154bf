// The whole-or-nothing file write: what is left on disk after success and after each failure.
#include "platform_base/FileWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test works in a fresh folder of its own, so Names() can be compared with the complete list
// of expected files.
class FileWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkdtemp writes the final name over the
        // X characters.
        char pattern[] = "/tmp/corvelle-filewrite-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // Unlinking does not remove a directory, so "sub" is removed separately afterwards; the
        // folder itself goes last, as rmdir takes only an empty one.
        for (const auto& name : Names())
            ::unlink((dir_ + "/" + name).c_str());
        ::rmdir((dir_ + "/sub").c_str());
        ::rmdir(dir_.c_str());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // Every name in the folder, hidden ones too: a temporary file left behind shows here.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        // readdir promises no order, and the tests compare whole lists.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

// A file that cannot be opened reads as an empty string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void Put(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

mode_t Mode(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    // The mask drops the file type and keeps the permission bits. If stat fails, the zeroed
    // structure gives 0.
    return info.st_mode & 07777;
}

} // namespace

TEST_F(FileWrite, ANewFileGetsTheUsualPermissionsAndAnOldOneKeepsItsOwn)
{
    // The mask is fixed so that the result does not depend on the user's setting: 0666 without 022
    // is 0644. It belongs to the whole process, so the old one is put back below.
    const mode_t mask = ::umask(022);
    // The explicit length of 9 keeps the bytes after the embedded zero; without it the string
    // would end after four.
    const std::string contents("\x89PNG\0data", 9);
    ASSERT_TRUE(WriteFileWhole(Path("new.png"), contents));
    EXPECT_EQ(Read(Path("new.png")), contents);
    EXPECT_EQ(Mode(Path("new.png")), 0644u);

    // Longer than its replacement, so a tail left over from the old contents would show up in the
    // comparison.
    Put(Path("old.png"), "old and longer than the new one");
    ::chmod(Path("old.png").c_str(), 0640);
    ASSERT_TRUE(WriteFileWhole(Path("old.png"), "new"));
    ::umask(mask);
    EXPECT_EQ(Read(Path("old.png")), "new");
    EXPECT_EQ(Mode(Path("old.png")), 0640u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.png", "old.png"}));
}

TEST_F(FileWrite, ALinkStaysALinkAndItsFileIsReplaced)
{
    Put(Path("real.png"), "old");
    ASSERT_EQ(::symlink("real.png", Path("link.png").c_str()), 0);
    ASSERT_TRUE(WriteFileWhole(Path("link.png"), "new"));
    struct stat info {};
    // lstat looks at the link itself, where stat would follow it to the file.
    ASSERT_EQ(::lstat(Path("link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read(Path("real.png")), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.png", "real.png"}));
}

TEST_F(FileWrite, AFailureGivesTheSystemsReasonAndLeavesWhatWasThere)
{
    Put(Path("old.png"), "old");
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
    // The paths fail at different points: some name a directory or a missing folder, one uses a
    // plain file as a folder, and /dev/full accepts the open but refuses the data.
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {Path("sub"), EISDIR},
        {Path("none/out.png"), ENOENT},
        {Path("old.png/out.png"), ENOTDIR},
        {Path("new/"), EISDIR},
        {"", ENOENT},
        {"/dev/full", ENOSPC},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const FileWriteResult r = WriteFileWhole(c.path, "new");
        EXPECT_FALSE(r);
        EXPECT_EQ(r.Reason, std::strerror(c.error));
    }
    EXPECT_EQ(Read(Path("old.png")), "old");
    // Neither a partial target nor a temporary file may remain after the failures.
    EXPECT_EQ(Names(), (std::vector<std::string>{"old.png", "sub"}));
}

TEST_F(FileWrite, AFileCutShortByTheSizeLimitNeverReplacesTheOldOne)
{
    Put(Path("old.png"), "old");
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when a write passes the limit. Ignored, it lets the
    // write fail with EFBIG.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered; the hard one stays, so the process may raise it again
    // afterwards.
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const FileWriteResult tooLarge = WriteFileWhole(Path("old.png"), std::string(5000, 'x'));
    // Exactly at the limit of 1000 bytes, which is still allowed; the 5000 above are not.
    const FileWriteResult fits = WriteFileWhole(Path("small.png"), std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    // Checked only after the limit is restored, since it covers every file the process writes,
    // including test output sent to a file.
    EXPECT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.Reason, std::strerror(EFBIG));
    EXPECT_EQ(Read(Path("old.png")), "old");
    EXPECT_TRUE(fits) << fits.Reason;
    EXPECT_EQ(Names(), (std::vector<std::string>{"old.png", "small.png"}));
}

TEST_F(FileWrite, ADeviceIsWrittenInPlace)
{
    EXPECT_TRUE(WriteFileWhole("/dev/null", "anything"));
    struct stat info {};
    ASSERT_EQ(::stat("/dev/null", &info), 0);
    // Still a character device: replacing it by renaming a new file over it would have left a
    // regular file here.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}
