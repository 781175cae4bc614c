// Memory straight from the system on pages of 2 MB, for the few buffers and tables that grow with
// the input: a large one is then written with a page fault every two megabytes instead of every
// four kilobytes, and looked into at random with a few address translations instead of a miss on
// nearly every look.
#pragma once

#include <cstddef>

namespace pelmora {

inline constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

// Zeroed memory of `bytes` rounded up to whole large pages (set to what it gave), starting on a
// large-page boundary, and asked to be backed by large pages: a wish, ordinary pages serve where
// the system has none. The boundary is made here: only newer kernels place a large anonymous
// mapping on one of their own. Throws std::bad_alloc when the system gives no more memory.
char* MapLargePages(std::size_t& bytes);
void UnmapLargePages(void* data, std::size_t bytes);

} // namespace pelmora
