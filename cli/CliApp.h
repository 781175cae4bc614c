// pelmora-gen: rows in, generated source out, for scripts and build pipelines. The command is a
// library function so that tests run it in-process with its streams pointed at buffers.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pelmora::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1; // input or file the command cannot use
inline constexpr int kExitUsage = 2; // bad command line

// Whether the checks of the rows and their report may run on a second thread while the source is
// generated. Each stream keeps its own order either way; a caller whose standard output and
// standard error end in the same place (a terminal, one file, one pipe) forbids it, so that there
// the findings still come before the source.
enum class Overlap { Allowed, Forbidden };

// Runs the command with the given arguments (the program name left out) and streams. Standard
// output receives nothing when the rows or the settings cannot be used; the source is written to
// it while it is generated. With `inFd`, the descriptor `in` reads (the program's standard input),
// standard input is read from the descriptor itself, in large reads that `in` would cut into the
// size of its buffer.
int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
        int inFd = -1, Overlap overlap = Overlap::Allowed);

// The same with main()'s arguments.
int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
        int inFd = -1, Overlap overlap = Overlap::Allowed);

} // namespace pelmora::cli
