#include "LargeBuffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace pelmora::cli {

namespace {

// Large pages are two megabytes here; mappings of whole multiples of them start on such a boundary.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

void AskLargePages(void* data, std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    // Only a wish: where large pages are off or none is free, small ones serve as before.
    ::madvise(data, bytes, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

} // namespace

LargeBuffer::~LargeBuffer() {
    Reset();
}

void LargeBuffer::Reset() {
    if (data_ != nullptr)
        ::munmap(data_, capacity_);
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
    want = RoundUp(want, kLargePage);
    void* p = data_ == nullptr
                  ? ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                  : ::mremap(data_, capacity_, want, MREMAP_MAYMOVE);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = want;
    AskLargePages(data_, capacity_);
    return data_ + size_;
}

} // namespace pelmora::cli
