// The disk side of the settings file: read a file whole, replace a file whole and atomically.
// Error texts are English and name the file; paths in them are the native (UTF-8) bytes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "WriteStatus.h"

namespace pelmora {

// The reason ReadWholeFile and ReplaceFileAtomically give for a folder where a file should be.
inline constexpr std::string_view kReasonIsFolder = "is a folder";

struct FileReadResult {
    enum class Status {
        Ok,      // `bytes` holds the whole file
        Missing, // nothing at the path (a dangling link counts as nothing)
        Failed,  // something is there but could not be read: `reason` says why
    };
    Status status = Status::Missing;
    std::string bytes;
    std::string reason;  // e.g. "No such file or directory", "Permission denied", "is a folder"
    bool opened = false; // whether the file could be opened: a failure came while reading it
};

// Which kinds of file ReadWholeFile takes.
enum class ReadableKinds {
    RegularFile, // a settings file: anything else (a FIFO, a device) is refused, so none can hang
    AnyButFolder // rows for a command: a pipe or a device is read to its end as well
};

FileReadResult ReadWholeFile(const std::filesystem::path& path,
                             ReadableKinds kinds = ReadableKinds::RegularFile);

// Writes `bytes` to a temporary file in the target's folder, flushes it to the disk and renames it
// over the target, so that readers see the old file or the new one and never a half-written one.
// A symbolic link is followed: the file it names is replaced and the link stays. The new file keeps
// the old one's permission bits (a new file gets 0666 less the umask). A read-only target is not
// replaced. Missing parent folders are created. On failure the target is untouched and the
// temporary file is removed. A save killed on its way leaves at most one temporary file, which
// the next save of the same file removes; the temporary name fits wherever the file's name does.
WriteStatus ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Test seam: makes the next ReplaceFileAtomically calls fail at one step with the given errno, as
// a full disk or an I/O error would. nullopt restores normal work.
enum class ReplaceStep { CreateTemp, Write, Flush, Link, Rename };
void InjectReplaceFailureForTesting(std::optional<ReplaceStep> step, int errorNumber = 5 /* EIO */);

// Test seam: the next ReplaceFileAtomically calls end the process with SIGKILL at the given step,
// before its system call, as kill -9 or a power cut would. nullopt restores normal work.
void InjectReplaceKillForTesting(std::optional<ReplaceStep> step);

// Benchmark seam: while set, ReplaceFileAtomically leaves out its fsync and nothing else, so that
// a benchmark can show the cost of a save apart from the disk's. Never set in the programs.
void SkipReplaceFlushForBenchmarking(bool skip);

} // namespace pelmora
