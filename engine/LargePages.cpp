/*
 * Maps anonymous memory aligned to large pages by asking for one large page too many and unmapping
 * what lies before and after the aligned part.
 */
#include "LargePages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace pelmora {

char* MapLargePages(std::size_t& bytes) {
    if (bytes > SIZE_MAX - 2 * kLargePageBytes)
        throw std::bad_alloc();
    // Rounds up to a multiple of 2 MB: 3 MB becomes 4 MB. The caller needs this new value for
    // UnmapLargePages, since the original size could leave the end mapped.
    bytes = (bytes + kLargePageBytes - 1) & ~(kLargePageBytes - 1);
    // A page more than asked for, so that a page boundary falls within; the rest is given back.
    const std::size_t mapped = bytes + kLargePageBytes;
    void* p = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    char* const start = static_cast<char*>(p);
    const std::size_t lead =
        (kLargePageBytes - reinterpret_cast<std::uintptr_t>(p) % kLargePageBytes) % kLargePageBytes;
    char* const begin = start + lead;
    if (lead > 0)
        ::munmap(start, lead);
    if (const std::size_t tail = mapped - lead - bytes; tail > 0)
        ::munmap(begin + bytes, tail);
#if defined(MADV_HUGEPAGE)
    ::madvise(begin, bytes, MADV_HUGEPAGE);
#endif
    return begin;
}

void UnmapLargePages(void* data, std::size_t bytes) {
    if (data != nullptr)
        ::munmap(data, bytes);
}

} // namespace pelmora
