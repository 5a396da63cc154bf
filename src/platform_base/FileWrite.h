#pragma once
// Writing a file whole or not at all, for every file the program and its tools save.
// No Qt here: the tools, the windows and the pure layers can all call it.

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
