#include "LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

#include "LargePages.h"

namespace pelmora::cli {

LargeBuffer::~LargeBuffer() {
    Reset();
}

void LargeBuffer::Reset() {
    UnmapLargePages(data_, capacity_);
    data_ = nullptr;
    size_ = capacity_ = 0;
}

char* LargeBuffer::Room(std::size_t bytes) {
    if (capacity_ - size_ >= bytes)
        return data_ + size_;
    if (bytes > SIZE_MAX / 2 - size_)
        throw std::bad_alloc();
    // Doubling keeps a text that arrives in small reads from moving often; the pages not written
    // are never touched, so a room larger than the text costs address space only.
    std::size_t want = size_ + bytes;
    if (want < capacity_ * 2)
        want = capacity_ * 2;
    char* const grown = MapLargePages(want);
    // What the buffer holds moves onto the start of the new room page by page, its bytes never
    // copied, and stays on large-page boundaries.
    if (data_ != nullptr &&
        ::mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, grown) == MAP_FAILED) {
        UnmapLargePages(grown, want);
        throw std::bad_alloc();
    }
    data_ = grown;
    capacity_ = want;
    return data_ + size_;
}

} // namespace pelmora::cli
