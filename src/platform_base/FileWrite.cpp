#include "platform_base/FileWrite.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
int CreateTemporary(const std::string& target, mode_t mode, std::string& name)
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
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

FileWriteResult WriteFileWhole(const std::string& path, std::string_view contents)
{
    if (path.empty())
        return Failure(ENOENT);
    if (path.find('\0') != std::string::npos)
        return Failure(EINVAL);

    // A link is followed, so that the file it names is the one replaced.
    std::string target = path;
    struct stat info {};
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* resolved = ::realpath(path.c_str(), nullptr)) {
            target = resolved;
            std::free(resolved);
        }
    }

    bool exists = true;
    if (::stat(target.c_str(), &info) != 0) {
        if (errno != ENOENT)
            return Failure(errno);
        exists = false;
    }
    if (exists) {
        if (S_ISDIR(info.st_mode))
            return Failure(EISDIR);
        if (!S_ISREG(info.st_mode))
            return WriteInPlace(target, contents);
        // Replacing a file that its owner made read-only would be writing it anyway.
        if (::access(target.c_str(), W_OK) != 0)
            return Failure(errno);
    } else if (target.back() == '/') {
        return Failure(EISDIR);
    }

    std::string temporary;
    const int fd = CreateTemporary(target, exists ? (info.st_mode & 07777) : 0666, temporary);
    if (fd < 0)
        return Failure(errno);
    int error = 0;
    if (exists && ::fchmod(fd, info.st_mode & 07777) != 0)
        error = errno;
    if (!error)
        error = WriteAll(fd, contents);
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error && errno != EINTR)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        return Failure(error);
    }
    return {true, {}};
}
