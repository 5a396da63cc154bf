#pragma once
// Writing a file whole or not at all, for every file the program and its tools save.
// No Qt here: the tools, the windows and the pure layers can all call it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct FileWriteResult {
    bool Ok = false;
    std::string Reason; // when !Ok: the system's reason, such as "No space left on device"
    explicit operator bool() const { return Ok; }
};

// Writes `contents` to the file named by `path`, taken as the bytes that go to the system
// (no conversion of any character set), so that afterwards the file holds all of `contents`
// or, on failure, exactly what it held before (or still does not exist).
//
// For a new name or a regular file the bytes go to a hidden temporary file in the same
// folder, which is flushed to disk and renamed over the name only once it is complete. An
// existing file keeps its owner, group and permission bits and must be writable; where the
// writer may not give a new file that owner and group (a user replacing another's file),
// nothing is written and the reason says so. A file with more than one name (hard links)
// is refused with the reason, since a new file would leave its other names with the old
// contents. A symbolic link keeps pointing where it did, and the file it points to is
// replaced, or created when it does not exist yet. SIGINT, SIGTERM or SIGHUP during the
// write, where their action is the default one, remove the temporary file before they end
// the program. A name that is neither (a device such as /dev/stdout or /dev/full, a pipe)
// cannot be replaced and is written in place, every write checked.
[[nodiscard]] FileWriteResult WriteFileWhole(const std::string& path, std::string_view contents);

// The same write with the contents given a piece at a time, as they are made, so that a
// long file never has to be held whole: the same checks when it is made (Ok false, and
// Finish gives the reason), the bytes at any offset of the temporary file (an encoder may
// go back to its header), and the replacement by Finish, only once it is complete. Left
// without Finish, or after Abandon, the temporary file is removed and the old file is as
// it was. A name that is not a regular file (a device, a pipe) keeps the bytes in memory
// and gets them in place at Finish.
class WholeFileWrite {
public:
    explicit WholeFileWrite(const std::string& path);
    ~WholeFileWrite();
    WholeFileWrite(const WholeFileWrite&) = delete;
    WholeFileWrite& operator=(const WholeFileWrite&) = delete;

    // False once anything has failed (or the write was abandoned).
    bool Ok() const;
    bool WriteAt(std::uint64_t offset, std::string_view bytes);
    // Reads back what was written; returns how many bytes.
    std::size_t ReadAt(std::uint64_t offset, char* bytes, std::size_t count) const;
    // The end of what has been written.
    std::uint64_t Size() const;
    // Puts the file in place; the result says why not.
    [[nodiscard]] FileWriteResult Finish();
    void Abandon();

private:
    struct State;
    FileWriteResult Prepare(const std::string& path);
    std::unique_ptr<State> state_;
};
