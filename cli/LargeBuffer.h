// Memory for a whole input or a whole converted text, on large pages (LargePages.h), in one mapping
// that grows without copying what it holds.
#pragma once

#include <cstddef>
#include <string_view>

namespace pelmora::cli {

class LargeBuffer {
  public:
    LargeBuffer() = default;
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* Data() const { return data_; }
    std::size_t Size() const { return size_; }
    std::string_view View() const { return {data_, size_}; }

    // At least `bytes` of room past Size(), returned; the bytes written there count once
    // Commit(n) says how many. Throws std::bad_alloc when the system gives no more memory. Growing
    // moves the pages, never their bytes, so the buffer is never held twice.
    char* Room(std::size_t bytes);
    void Commit(std::size_t bytes) { size_ += bytes; }
    // The room past Size() that the last Room() made.
    std::size_t Free() const { return capacity_ - size_; }
    // Gives everything back: the buffer is empty again.
    void Reset();

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace pelmora::cli
