// The whole-or-nothing file write: what is left on disk after success and after each failure.
#include "platform_base/FileWrite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Gives each test an empty folder of its own, so that a test can compare Names() with the exact
// list of files it expects and any stray file makes it fail.
class FileWrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array, and dir_ is taken
        // from it only after the call.
        char pattern[] = "/tmp/corvelle-filewrite-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override
    {
        // unlink does not remove a directory, so a folder named sub outlasts this loop and needs
        // its own rmdir. The last rmdir succeeds only once everything else is gone.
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
        // A folder that cannot be opened gives an empty list, not a failure.
        if (DIR* d = ::opendir(dir_.c_str())) {
            while (const dirent* e = ::readdir(d))
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
                    names.push_back(e->d_name);
            ::closedir(d);
        }
        // readdir promises no order. Sorting lets the tests compare with a literal list, which
        // must itself be in byte order.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
};

// A file that is missing or cannot be opened reads as an empty string, so a comparison with
// non-empty contents also proves that the file exists.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The temporary stream is closed at the end of the statement, so the contents are on disk before
// the caller's next step.
void Put(const std::string& path, const std::string& contents) { std::ofstream(path, std::ios::binary) << contents; }

// Follows links, and drops the file type while keeping the permission, set-ID and sticky bits.
// When stat fails the zeroed struct gives 0, which matches none of the modes expected here.
mode_t Mode(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST_F(FileWrite, ANewFileGetsTheUsualPermissionsAndAnOldOneKeepsItsOwn)
{
    // Fixes the mode a new file should get: 0666 without the bits of 022 is 0644. The mask belongs
    // to the whole process, so the old one is kept and put back after the writes.
    const mode_t mask = ::umask(022);
    // The length is given because the data holds a zero byte; without it the string would end
    // after the fourth byte.
    const std::string contents("\x89PNG\0data", 9);
    ASSERT_TRUE(WriteFileWhole(Path("new.png"), contents));
    EXPECT_EQ(Read(Path("new.png")), contents);
    EXPECT_EQ(Mode(Path("new.png")), 0644u);

    // The old contents are longer than the new, so a write over them without truncation would
    // leave a visible tail. The mode 0640 differs from the 0644 the mask would give, so a kept
    // mode can be told from a fresh one.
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
    // The target is relative and is resolved from the link's own folder, not from the working
    // directory of the test.
    ASSERT_EQ(::symlink("real.png", Path("link.png").c_str()), 0);
    ASSERT_TRUE(WriteFileWhole(Path("link.png"), "new"));
    struct stat info {};
    // lstat describes the link itself; stat would follow it and report a regular file even if the
    // link were intact.
    ASSERT_EQ(::lstat(Path("link.png").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(Read(Path("real.png")), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"link.png", "real.png"}));
}

TEST_F(FileWrite, AFileWrittenInPiecesReplacesTheOldOneOnlyWhenFinished)
{
    Put(Path("old.wav"), "old");
    ::chmod(Path("old.wav").c_str(), 0640);
    {
        // Dropped unfinished: the old file as it was, and nothing left beside it.
        WholeFileWrite file(Path("old.wav"));
        ASSERT_TRUE(file.Ok());
        EXPECT_TRUE(file.WriteAt(0, "half"));
        // Pieces already written must not show under the final name before Finish.
        EXPECT_EQ(Read(Path("old.wav")), "old");
    }
    EXPECT_EQ(Names(), (std::vector<std::string>{"old.wav"}));

    WholeFileWrite file(Path("old.wav"));
    ASSERT_TRUE(file.Ok());
    // A header left open and filled in at the end, as an encoder does.
    EXPECT_TRUE(file.WriteAt(0, "HEAD"));
    EXPECT_TRUE(file.WriteAt(4, "body"));
    EXPECT_TRUE(file.WriteAt(8, "tail"));
    // Goes back over bytes 0 to 3 after the later pieces. The size stays 12, as the check below
    // shows, so a write inside the file neither cuts nor extends it.
    EXPECT_TRUE(file.WriteAt(0, "head"));
    char back[12] = {};
    // Twelve bytes are asked for at offset 2 of a 12-byte file, so only 10 are left: the result is
    // the count actually read, not the size of the buffer.
    EXPECT_EQ(file.ReadAt(2, back, sizeof back), 10u);
    EXPECT_EQ(std::string(back, 10), "adbodytail");
    EXPECT_EQ(file.Size(), 12u);
    EXPECT_EQ(Read(Path("old.wav")), "old");
    ASSERT_TRUE(file.Finish());
    EXPECT_EQ(Read(Path("old.wav")), "headbodytail");
    EXPECT_EQ(Mode(Path("old.wav")), 0640u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"old.wav"}));
}

TEST_F(FileWrite, AFileThatCannotBeWrittenSaysSoBeforeAnyPiece)
{
    WholeFileWrite file(Path("missing/new.wav"));
    EXPECT_FALSE(file.Ok());
    EXPECT_FALSE(file.WriteAt(0, "data"));
    // Finish after a failed start reports the error of that start, here the missing folder.
    const FileWriteResult result = file.Finish();
    EXPECT_FALSE(result);
    EXPECT_EQ(result.Reason, std::strerror(ENOENT));
}

TEST_F(FileWrite, AFailureGivesTheSystemsReasonAndLeavesWhatWasThere)
{
    Put(Path("old.png"), "old");
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
    // Each path fails for a different reason: a folder as the target, a missing folder, a file
    // used as a folder, a trailing slash, an empty path, and a device that can be opened but
    // refuses the data.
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
    // Neither a file called new nor a temporary file may remain from the failed cases.
    EXPECT_EQ(Names(), (std::vector<std::string>{"old.png", "sub"}));
}

TEST_F(FileWrite, AFileCutShortByTheSizeLimitNeverReplacesTheOldOne)
{
    Put(Path("old.png"), "old");
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write that crosses the limit fail
    // with EFBIG instead.
    auto* const previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    // Only the soft limit is lowered, so it can be raised again without privileges.
    limit.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // 5000 bytes cross the limit of 1000, while the next write of exactly 1000 still fits. Both
    // results are kept and checked only after the limit is restored, because it applies to every
    // file this process writes, including redirected test output.
    const FileWriteResult tooLarge = WriteFileWhole(Path("old.png"), std::string(5000, 'x'));
    const FileWriteResult fits = WriteFileWhole(Path("small.png"), std::string(1000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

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
    // Putting a new file in the device's place would leave a regular file under this name.
    EXPECT_TRUE(S_ISCHR(info.st_mode));
}

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// The cases of owners, links and signals on a small tmpfs of their own, open to every user
// and without the sticky bit, so that another user may write there and no protection of
// shared folders changes what a link or an open does. Where no tmpfs can be mounted they
// run in the plain temporary folder, opened to every user likewise.
class FileCases : public FileWrite {
protected:
    void SetUp() override
    {
        // The base class creates the folder, which must exist before it can serve as the mount
        // point.
        FileWrite::SetUp();
        // Mounting needs privileges, so a failure here only selects the fallback. The 32 MB leave
        // room for the signal test, where an old and a new file of 8 MB each can exist at once.
        mounted_ = ::mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=32m,mode=0777") == 0;
        if (!mounted_) {
            std::fprintf(stderr, "Cannot mount a tmpfs for the file cases (%s): they run in %s.\n", std::strerror(errno),
                dir_.c_str());
            ::chmod(dir_.c_str(), 0777);
        }
    }
    // Replaces the base version, which copes only with an empty sub folder. The mount is detached
    // first, taking its files with it, so that remove_all then finds just the bare folder.
    void TearDown() override
    {
        if (mounted_)
            ::umount2(dir_.c_str(), MNT_DETACH);
        std::filesystem::remove_all(dir_);
    }
    bool mounted_ = false;
};

// Uses lstat, so unlike Mode it reports a link as a link. A failure is recorded against the test
// and zeros are returned.
struct stat Stat(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Runs `work` in a child process as nobody and returns what it wrote to its pipe.
template <typename Work> std::string AsNobody(Work work)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    // Giving up root cannot be undone, so it happens in a child and the test process keeps its
    // rights.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        // The order matters: once setuid has succeeded the process may no longer change its
        // groups. If a step fails, work is not run and the message reaches the caller's comparison
        // instead.
        std::string out = ::setgroups(0, nullptr) == 0 && ::setgid(kNogroup) == 0 && ::setuid(kNobody) == 0
            ? work()
            : std::string("could not become nobody");
        const ssize_t written = ::write(pipe[1], out.data(), out.size());
        ::_exit(written == ssize_t(out.size()) ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string out;
    char buffer[256];
    // The read ends only when no write end is open, which is why the parent closes its own first.
    // Reading before waitpid also keeps a child with much output from blocking on a full pipe.
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return out;
}

// Turns a result into plain text so that it can pass through the pipe from the child.
std::string Outcome(const FileWriteResult& r) { return r ? "ok" : r.Reason; }

} // namespace

TEST_F(FileCases, AsRootTheNewFileKeepsTheOldOnesOwnerGroupAndMode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Giving a file another owner needs root.";
    const struct {
        const char* name;
        uid_t owner;
        gid_t group;
        mode_t mode;
    } cases[] = {
        {"nobodys.png", kNobody, kNogroup, 0640},
        {"roots-in-nogroup.png", 0, kNogroup, 0664},
        {"nobodys-in-root.png", kNobody, 0, 0600},
        {"set-group-id.png", kNobody, kNogroup, 02755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Put(Path(c.name), "old and longer than the new one");
        ASSERT_EQ(::chown(Path(c.name).c_str(), c.owner, c.group), 0);
        // The mode is set after the owner because chown can clear the set-group-ID bit that the
        // last case needs.
        ASSERT_EQ(::chmod(Path(c.name).c_str(), c.mode), 0);
        ASSERT_TRUE(WriteFileWhole(Path(c.name), "new"));
        const struct stat info = Stat(Path(c.name));
        EXPECT_EQ(info.st_uid, c.owner);
        EXPECT_EQ(info.st_gid, c.group);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(Read(Path(c.name)), "new");
    }
    // One name for each case means that no temporary file was left.
    EXPECT_EQ(Names().size(), std::size(cases));
}

TEST_F(FileCases, AnotherUserReplacesOnlyWhatANewFileOfTheirsCanKeep)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "Running as nobody needs root.";
    // Root's file that nobody may write: a new file would be nobody's, so nothing is
    // written. Nobody's own file: replaced, with its mode. A file nobody may not write:
    // the system's reason.
    Put(Path("roots.png"), "old");
    ::chmod(Path("roots.png").c_str(), 0666);
    // An unusual mode, so that finding it afterwards cannot be the effect of a default mode and
    // mask.
    Put(Path("nobodys.png"), "old");
    ::chown(Path("nobodys.png").c_str(), kNobody, kNogroup);
    ::chmod(Path("nobodys.png").c_str(), 0604);
    Put(Path("closed.png"), "old");
    ::chmod(Path("closed.png").c_str(), 0644);
    // The three outcomes come back as one string, separated by newlines, in the order of the
    // calls.
    const std::string out = AsNobody([&] {
        return Outcome(WriteFileWhole(Path("roots.png"), "new")) + "\n" + Outcome(WriteFileWhole(Path("nobodys.png"), "new"))
            + "\n" + Outcome(WriteFileWhole(Path("closed.png"), "new"));
    });
    EXPECT_EQ(out, "it belongs to another user or group, which a new file made by this user cannot keep\nok\n"
            + std::string(std::strerror(EACCES)));
    EXPECT_EQ(Read(Path("roots.png")), "old");
    EXPECT_EQ(Stat(Path("roots.png")).st_uid, 0u);
    EXPECT_EQ(Read(Path("nobodys.png")), "new");
    EXPECT_EQ(Stat(Path("nobodys.png")).st_uid, kNobody);
    EXPECT_EQ(Stat(Path("nobodys.png")).st_mode & 07777, 0604u);
    EXPECT_EQ(Read(Path("closed.png")), "old");
    EXPECT_EQ(Names(), (std::vector<std::string>{"closed.png", "nobodys.png", "roots.png"}));
}

TEST_F(FileCases, AFileWithAnotherNameIsRefusedAndBothNamesKeepTheOldContents)
{
    Put(Path("figure.png"), "old");
    ASSERT_EQ(::link(Path("figure.png").c_str(), Path("copy.png").c_str()), 0);
    const FileWriteResult r = WriteFileWhole(Path("figure.png"), "new");
    EXPECT_FALSE(r);
    EXPECT_EQ(r.Reason, "it has 2 names (hard links), and a new file under this one would leave the others with the old "
                        "contents");
    EXPECT_EQ(Read(Path("figure.png")), "old");
    EXPECT_EQ(Read(Path("copy.png")), "old");
    // Still two links: the names share one file, so neither was replaced.
    EXPECT_EQ(Stat(Path("figure.png")).st_nlink, 2u);
    EXPECT_EQ(Names(), (std::vector<std::string>{"copy.png", "figure.png"}));
}

TEST_F(FileCases, ALinkToAFileNotYetThereCreatesThatFile)
{
    // Links relative to their folder and absolute, one link through another, into a
    // folder beside it; each stays a link, and the file it leads to holds the contents.
    ASSERT_EQ(::mkdir(Path("sub").c_str(), 0755), 0);
    const struct {
        std::vector<std::pair<std::string, std::string>> links; // name, where it points
        std::string made;
    } cases[] = {
        {{{"relative.png", "made.png"}}, "made.png"},
        {{{"absolute.png", Path("absolute-made.png")}}, "absolute-made.png"},
        {{{"first.png", "second.png"}, {"second.png", "chained-made.png"}}, "chained-made.png"},
        {{{"into-sub.png", "sub/made.png"}}, "sub/made.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.made);
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(::symlink(to.c_str(), Path(name).c_str()), 0);
        // Only the first link is written to; in the chained case the write has to pass through
        // second.png to reach chained-made.png.
        ASSERT_TRUE(WriteFileWhole(Path(c.links.front().first), "new"));
        for (const auto& [name, to] : c.links)
            EXPECT_TRUE(S_ISLNK(Stat(Path(name)).st_mode));
        EXPECT_EQ(Read(Path(c.made)), "new");
        EXPECT_TRUE(S_ISREG(Stat(Path(c.made)).st_mode));
    }

    // A loop of links, and a link into a folder that does not exist: the system's reason,
    // and nothing made.
    ASSERT_EQ(::symlink("loop.png", Path("loop.png").c_str()), 0);
    ASSERT_EQ(::symlink("none/made.png", Path("nowhere.png").c_str()), 0);
    const FileWriteResult loop = WriteFileWhole(Path("loop.png"), "new");
    const FileWriteResult nowhere = WriteFileWhole(Path("nowhere.png"), "new");
    EXPECT_EQ(loop.Reason, std::strerror(ELOOP));
    EXPECT_EQ(nowhere.Reason, std::strerror(ENOENT));
    // The list is in byte order, where '-' comes before '.', so absolute-made.png precedes
    // absolute.png. The file made inside sub is not listed, as Names() does not descend into
    // folders.
    EXPECT_EQ(Names(), (std::vector<std::string>{"absolute-made.png", "absolute.png", "chained-made.png", "first.png",
                           "into-sub.png", "loop.png", "made.png", "nowhere.png", "relative.png", "second.png", "sub"}));
}

TEST_F(FileCases, AnEndingSignalDuringAWriteRemovesTheTemporaryFile)
{
    // A child replaces the file again and again, 8 MB each time, so that it is nearly
    // always in the middle of a write; once the first is there it gets the signal, ends by
    // it, and leaves the file whole with no temporary file beside it.
    const std::string contents(8 << 20, 'x');
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const pid_t child = ::fork();
        if (child == 0) {
            // A child inherits ignored signals, for example SIGHUP under nohup, and would then
            // outlive the kill. The default action makes sure that the signal can end it.
            for (int s : {SIGINT, SIGTERM, SIGHUP})
                std::signal(s, SIG_DFL);
            while (WriteFileWhole(Path("out.bin"), contents)) {
            }
            ::_exit(1);
        }
        ASSERT_GT(child, 0);
        struct stat info {};
        int status = 0;
        while (::stat(Path("out.bin").c_str(), &info) != 0) {
            // With WNOHANG, 0 means that the child is still running. Any other value stops the
            // test here, where it would otherwise wait forever for a file that never comes.
            ASSERT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the child's first write failed";
            ::usleep(1000);
        }
        ::usleep(20000);
        ASSERT_EQ(::kill(child, signal), 0);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child must die of the signal itself; an ordinary exit, even after tidying up, does
        // not count.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
        // A full size shows that the signal left no partly written file under the final name. The
        // file is then removed so that the next round waits for its own child's first write.
        EXPECT_EQ(Stat(Path("out.bin")).st_size, off_t(contents.size()));
        ::unlink(Path("out.bin").c_str());
    }
}
