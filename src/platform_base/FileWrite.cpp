#include "platform_base/FileWrite.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// strerror_r comes in two forms; either gives the reason in the process's language.
[[maybe_unused]] const char* PickReason(int, const char* buffer) { return buffer; }
[[maybe_unused]] const char* PickReason(const char* text, const char*) { return text; }

FileWriteResult Failure(int error)
{
    char buffer[256] = "";
    return {false, PickReason(strerror_r(error, buffer, sizeof buffer), buffer)};
}

// Writes all of `contents` to `fd`; 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t n = ::write(fd, contents.data(), contents.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        contents.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

FileWriteResult WriteInPlace(const std::string& path, std::string_view contents)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failure(errno);
    int error = WriteAll(fd, contents);
    if (::close(fd) != 0 && error == 0 && errno != EINTR)
        error = errno;
    return error ? Failure(error) : FileWriteResult{true, {}};
}

// A name beside `target` that no one else uses, created empty with `mode` (less the umask).
// `arm(name)` is called with each name before the file of that name is made, and
// `arm(nullptr)` where that name was not made, so that a signal's cleanup never misses the
// file: any thread may take an ending signal, at any moment.
template <class Arm>
int CreateTemporary(const std::string& target, mode_t mode, std::string& name, Arm&& arm)
{
    const auto slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    // Short enough that the suffix never makes a name of the longest length too long.
    const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, NAME_MAX - 24);
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::mt19937_64 random(std::random_device{}() ^ static_cast<unsigned long long>(::getpid())
        ^ static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix = ".";
        for (int i = 0; i < 12; ++i)
            suffix += kDigits[random() % 36];
        name = folder + "." + base + suffix;
        arm(name.c_str());
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0)
            return fd;
        const int error = errno;
        arm(nullptr);
        if (error != EEXIST) {
            errno = error;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// The name that `path` stands for once its symbolic links are followed, also when the last
// one points to a file that does not exist yet (which the write then creates); the name
// itself when it is no link. 0, or the errno of a link that cannot be read, or ELOOP.
int FollowLinks(const std::string& path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0; // the stat that follows tells why, where it matters
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            return errno;
        if (n == 0 || std::size_t(n) >= link.size())
            return ENAMETOOLONG;
        link.resize(std::size_t(n));
        const auto slash = target.rfind('/');
        target = link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return ELOOP;
}

// The temporary file of the write in progress, removed by SIGINT, SIGTERM or SIGHUP before
// they end the program as they would have. One write at a time has it; a write that runs
// while another holds it goes without. The handler touches only these two and calls only
// async-signal-safe functions.
char cleanupName[PATH_MAX];
volatile std::sig_atomic_t cleanupArmed = 0;
std::atomic_flag cleanupTaken = ATOMIC_FLAG_INIT;
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTemporaryAndEnd(int signal)
{
    if (cleanupArmed)
        ::unlink(cleanupName);
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    ::sigaction(signal, &standard, nullptr);
    ::raise(signal); // delivered as the handler returns, with the default action
}

// Holds the cleanup for the life of one write: a signal whose action is the default one
// gets the handler, and gets the default back at the end; a signal that the program
// ignores or handles itself is left as it is.
class SignalCleanup {
public:
    SignalCleanup() : held_(!cleanupTaken.test_and_set())
    {
        if (!held_)
            return;
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i) {
            struct sigaction old {};
            if (::sigaction(kEndingSignals[i], nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) != 0
                || old.sa_handler != SIG_DFL)
                continue;
            struct sigaction mine {};
            mine.sa_handler = RemoveTemporaryAndEnd;
            sigemptyset(&mine.sa_mask);
            for (int other : kEndingSignals)
                sigaddset(&mine.sa_mask, other);
            installed_[i] = ::sigaction(kEndingSignals[i], &mine, nullptr) == 0;
        }
    }
    ~SignalCleanup()
    {
        if (!held_)
            return;
        Disarm();
        struct sigaction standard {};
        standard.sa_handler = SIG_DFL;
        sigemptyset(&standard.sa_mask);
        for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
            if (installed_[i])
                ::sigaction(kEndingSignals[i], &standard, nullptr);
        cleanupTaken.clear();
    }
    SignalCleanup(const SignalCleanup&) = delete;
    SignalCleanup& operator=(const SignalCleanup&) = delete;

    // From now on a signal removes the file of this name. The name is whole before the
    // handler may read it: the flag is cleared first and set after, with fences that keep
    // the compiler from moving the copy across either.
    void Arm(const char* name)
    {
        if (!held_)
            return;
        Disarm();
        const std::size_t length = std::strlen(name);
        if (length >= sizeof cleanupName)
            return;
        std::atomic_signal_fence(std::memory_order_seq_cst);
        std::memcpy(cleanupName, name, length + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        cleanupArmed = 1;
    }
    // Only the write that holds the cleanup touches it.
    void Disarm()
    {
        if (!held_)
            return;
        cleanupArmed = 0;
        std::atomic_signal_fence(std::memory_order_seq_cst);
    }

private:
    bool held_;
    bool installed_[std::size(kEndingSignals)] = {};
};

// Writes all of `contents` to `fd` at `offset`; 0 or the errno of the write that failed.
int WriteAllAt(int fd, std::uint64_t offset, std::string_view contents)
{
    while (!contents.empty()) {
        const ssize_t n = ::pwrite(fd, contents.data(), contents.size(), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        contents.remove_prefix(static_cast<std::size_t>(n));
        offset += std::uint64_t(n);
    }
    return 0;
}

} // namespace

struct WholeFileWrite::State {
    std::string target;
    bool inPlace = false;   // a device or a pipe: the bytes are kept and written at the end
    std::string kept;       // in place: the contents so far
    std::optional<SignalCleanup> cleanup;
    std::string temporary;
    int fd = -1;
    std::uint64_t size = 0;
    bool finished = false;
    FileWriteResult failure{true, {}}; // Ok until something fails
};

// The checks before anything is written, and the temporary file with the old file's
// owner, group and mode; Ok, or why the file cannot be written.
FileWriteResult WholeFileWrite::Prepare(const std::string& path)
{
    State& s = *state_;
    if (path.empty())
        return Failure(ENOENT);
    if (path.find('\0') != std::string::npos)
        return Failure(EINVAL);

    // A link is followed, so that the file it names is the one replaced, or made.
    if (const int error = FollowLinks(path, s.target))
        return Failure(error);

    bool exists = true;
    struct stat info {};
    if (::stat(s.target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return Failure(errno);
        exists = false;
    }
    if (exists) {
        if (S_ISDIR(info.st_mode))
            return Failure(EISDIR);
        if (!S_ISREG(info.st_mode)) {
            s.inPlace = true;
            return {true, {}};
        }
        // Replacing a file that its owner made read-only would be writing it anyway.
        if (::access(s.target.c_str(), W_OK) != 0)
            return Failure(errno);
        // A new file would part this name from the file's other names, which would go on
        // showing the old contents; writing over it in place would give up the whole or
        // nothing. The user decides.
        if (info.st_nlink > 1)
            return {false, "it has " + std::to_string(info.st_nlink)
                    + " names (hard links), and a new file under this one would leave the others with the old contents"};
    } else if (s.target.back() == '/') {
        return Failure(EISDIR);
    }

    s.cleanup.emplace();
    s.fd = CreateTemporary(s.target, exists ? (info.st_mode & 07777) : 0666, s.temporary, [&s](const char* name) {
        if (name)
            s.cleanup->Arm(name);
        else
            s.cleanup->Disarm();
    });
    if (s.fd < 0)
        return Failure(errno);
    int error = 0;
    std::string reason;
    // The old file's owner and group, before its mode: a change of owner clears the
    // set-user-ID and set-group-ID bits.
    struct stat made {};
    if (exists && ::fstat(s.fd, &made) == 0 && (made.st_uid != info.st_uid || made.st_gid != info.st_gid)
        && ::fchown(s.fd, info.st_uid, info.st_gid) != 0) {
        error = errno;
        if (error == EPERM)
            reason = "it belongs to another user or group, which a new file made by this user cannot keep";
    }
    if (exists && !error && ::fchmod(s.fd, info.st_mode & 07777) != 0)
        error = errno;
    if (error)
        return reason.empty() ? Failure(error) : FileWriteResult{false, reason};
    return {true, {}};
}

WholeFileWrite::WholeFileWrite(const std::string& path) : state_(std::make_unique<State>())
{
    FileWriteResult prepared = Prepare(path);
    if (!prepared) {
        Abandon();
        state_->failure = std::move(prepared);
    } else {
        state_->failure = {true, {}};
    }
}

WholeFileWrite::~WholeFileWrite()
{
    if (!state_->finished)
        Abandon();
}

bool WholeFileWrite::Ok() const { return state_->failure.Ok; }

std::uint64_t WholeFileWrite::Size() const { return state_->size; }

bool WholeFileWrite::WriteAt(std::uint64_t offset, std::string_view bytes)
{
    State& s = *state_;
    if (!s.failure.Ok || s.finished)
        return false;
    if (s.inPlace) {
        try {
            if (offset + bytes.size() > s.kept.size())
                s.kept.resize(std::size_t(offset + bytes.size()));
        } catch (const std::bad_alloc&) {
            s.failure = Failure(ENOMEM);
            return false;
        }
        std::memcpy(s.kept.data() + offset, bytes.data(), bytes.size());
    } else if (const int error = WriteAllAt(s.fd, offset, bytes)) {
        Abandon();
        s.failure = Failure(error);
        return false;
    }
    s.size = std::max(s.size, offset + bytes.size());
    return true;
}

std::size_t WholeFileWrite::ReadAt(std::uint64_t offset, char* bytes, std::size_t count) const
{
    const State& s = *state_;
    if (!s.failure.Ok || offset >= s.size)
        return 0;
    const std::size_t n = std::size_t(std::min<std::uint64_t>(count, s.size - offset));
    if (s.inPlace) {
        std::memcpy(bytes, s.kept.data() + offset, n);
        return n;
    }
    const ssize_t got = ::pread(s.fd, bytes, n, off_t(offset));
    return got < 0 ? 0 : std::size_t(got);
}

FileWriteResult WholeFileWrite::Finish()
{
    State& s = *state_;
    if (s.finished)
        return s.failure.Ok ? FileWriteResult{false, "written already"} : s.failure;
    if (!s.failure.Ok)
        return s.failure;
    s.finished = true;
    if (s.inPlace)
        return s.failure = WriteInPlace(s.target, s.kept);
    int error = 0;
    if (::fsync(s.fd) != 0)
        error = errno;
    if (::close(s.fd) != 0 && !error && errno != EINTR)
        error = errno;
    s.fd = -1;
    if (!error && ::rename(s.temporary.c_str(), s.target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(s.temporary.c_str());
        s.cleanup.reset();
        return s.failure = Failure(error);
    }
    s.cleanup.reset();
    return {true, {}};
}

void WholeFileWrite::Abandon()
{
    State& s = *state_;
    s.finished = true;
    if (s.fd >= 0) {
        ::close(s.fd);
        s.fd = -1;
        ::unlink(s.temporary.c_str());
    }
    s.kept.clear();
    s.cleanup.reset();
    if (s.failure.Ok)
        s.failure = {false, "the write was abandoned"};
}

FileWriteResult WriteFileWhole(const std::string& path, std::string_view contents)
{
    WholeFileWrite file(path);
    file.WriteAt(0, contents);
    return file.Finish();
}
