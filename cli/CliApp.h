// pelmora-gen: rows in, generated source out, for scripts and build pipelines.
#pragma once

#include <iosfwd>

namespace pelmora::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitInput = 1; // input or file the command cannot use
inline constexpr int kExitUsage = 2; // bad command line

// Runs the command with the given streams; standard output receives nothing unless it succeeds.
int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

} // namespace pelmora::cli
