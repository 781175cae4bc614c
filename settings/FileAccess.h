// The disk side of the settings file: read a file whole, replace a file whole and atomically.
// Error texts are English and name the file; paths in them are the native (UTF-8) bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

struct FileReadResult {
    enum class Status {
        Ok,      // `bytes` holds the whole file
        Missing, // nothing at the path (a dangling link counts as nothing)
        Failed,  // something is there but could not be read: `reason` says why
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string reason; // e.g. "Permission denied", "is a folder"
};

FileReadResult ReadWholeFile(const std::filesystem::path& path);

struct FileWriteResult {
    bool ok = true;
    std::string reason; // why the file was not replaced, empty when ok
    explicit operator bool() const { return ok; }
};

// Writes `bytes` to a temporary file in the target's folder, flushes it to the disk and renames it
// over the target, so that readers see the old file or the new one and never a half-written one.
// A symbolic link is followed: the file it names is replaced and the link stays. The new file keeps
// the old one's permission bits (a new file gets 0666 less the umask). A read-only target is not
// replaced. Missing parent folders are created. On failure the target is untouched and the
// temporary file is removed. A save killed on its way leaves at most one temporary file, which
// the next save of the same file removes; the temporary name fits wherever the file's name does.
FileWriteResult ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Test seam: makes the next ReplaceFileAtomically calls fail at one step with the given errno, as
// a full disk or an I/O error would. nullopt restores normal work.
enum class ReplaceStep { CreateTemp, Write, Flush, Link, Rename };
void InjectReplaceFailureForTesting(std::optional<ReplaceStep> step, int errorNumber = 5 /* EIO */);

// Test seam: the next ReplaceFileAtomically calls end the process with SIGKILL at the given step,
// before its system call, as kill -9 or a power cut would. nullopt restores normal work.
void InjectReplaceKillForTesting(std::optional<ReplaceStep> step);

} // namespace pelmora
