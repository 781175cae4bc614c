#include "FontFiles.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

// The blocks of the file read last, each in the slot its number picks. Loading a glyph makes
// FreeType read a few bytes at a time close together (the entries of the index that locate its
// outline, its advance and side bearing, then the outline), and Qt loads the same glyph again
// for its image and for each sub-pixel position. Uncached, that was some 2,500 system calls for
// the main window, at about 2 µs each on a virtual machine; through these 64 kB, some 550.
constexpr unsigned long kBlockBytes = 256;
constexpr std::size_t kSlots = 256;

// A read at least this large is a whole table FreeType keeps (the character map, the shared
// subroutines): its fresh buffer is made resident in one call rather than a page fault at a time,
// which costs more than the read itself.
constexpr unsigned long kPrefaultBytes = 64 * 1024;

struct FileStream {
    FT_StreamRec stream{}; // first, so that FreeType's stream is this object
    int fd = -1;
    struct Slot {
        unsigned long block = 0; // its block number plus one; 0 for an empty slot
        unsigned long bytes = 0; // fewer than kBlockBytes at the end of the file
    };
    std::array<Slot, kSlots> slots{};
    // Left uninitialised: a slot's bytes are written when it is first filled, and pages never
    // used stay out of memory.
    std::array<std::array<unsigned char, kBlockBytes>, kSlots> blocks;
};

FileStream* FileOf(FT_Stream stream) {
    return reinterpret_cast<FileStream*>(stream);
}

// Reads `count` bytes at `offset` into `buffer`; fewer at the end of the file or on an error.
unsigned long ReadFully(int fd, unsigned char* buffer, unsigned long count, unsigned long offset) {
#ifdef MADV_POPULATE_WRITE
    if (count >= kPrefaultBytes) {
        const long page = ::sysconf(_SC_PAGESIZE);
        const auto start = (reinterpret_cast<std::uintptr_t>(buffer) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(buffer) + count) / page * page;
        if (end > start) {
            // Only a hint: on an older kernel the pages fault in as the read fills them.
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
        }
    }
#endif
    unsigned long done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
        if (got > 0) {
            done += static_cast<unsigned long>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    return done;
}

// FreeType's read function: `count` bytes at `offset`, returning how many it read. A count of
// zero is a seek, answered 0 when the position is within the file.
unsigned long Read(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    FileStream& file = *FileOf(stream);
    if (count == 0) {
        return offset <= stream->size ? 0 : 1;
    }
    const unsigned long block = offset / kBlockBytes;
    if ((offset + count - 1) / kBlockBytes != block) {
        return ReadFully(file.fd, buffer, count, offset);
    }
    const std::size_t index = block % kSlots;
    FileStream::Slot& slot = file.slots[index];
    if (slot.block != block + 1) {
        slot.bytes = ReadFully(file.fd, file.blocks[index].data(), kBlockBytes, block * kBlockBytes);
        slot.block = slot.bytes > 0 ? block + 1 : 0;
    }
    const unsigned long begin = offset - block * kBlockBytes;
    if (begin >= slot.bytes) {
        return 0;
    }
    const unsigned long n = std::min(count, slot.bytes - begin);
    std::memcpy(buffer, file.blocks[index].data() + begin, n);
    return n;
}

void Close(FT_Stream stream) {
    FileStream* file = FileOf(stream);
    ::close(file->fd);
    delete file;
}

} // namespace

FT_Error OpenFaceByReading(FT_Library library, const char* path, FT_Long faceIndex, FT_Face* face) {
    // What FT_Open_Face refuses before it takes the stream, and so would never close.
    if (!library) {
        return FT_Err_Invalid_Library_Handle;
    }
    if (!path || (!face && faceIndex >= 0)) {
        return FT_Err_Invalid_Argument;
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return FT_Err_Cannot_Open_Resource;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) {
        ::close(fd);
        return FT_Err_Cannot_Open_Stream; // as FreeType answers an empty file or one it cannot read
    }
    auto* file = new FileStream;
    file->fd = fd;
    file->stream.size = static_cast<unsigned long>(info.st_size);
    file->stream.descriptor.value = fd;
    file->stream.read = Read;
    file->stream.close = Close;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &file->stream;
    // From here FreeType closes the stream: when the face is done, or at once if none opens.
    return FT_Open_Face(library, &args, faceIndex, face);
}

} // namespace ui

// Qt's font engine (and fontconfig, were it ever to read a font) opens faces by file name with this
// function: this definition, in the program, comes before FreeType's own. A file that does not open
// this way is left to FreeType's own function, so that it gets the answer it always got (FreeType
// also looks for the face in the places other systems keep a file's resource fork).
FT_Error FT_New_Face(FT_Library library, const char* filepathname, FT_Long face_index, FT_Face* aface) {
    const FT_Error error = ui::OpenFaceByReading(library, filepathname, face_index, aface);
    if (error == FT_Err_Ok) {
        return error;
    }
    using NewFace = FT_Error (*)(FT_Library, const char*, FT_Long, FT_Face*);
    static const auto freetypesOwn = reinterpret_cast<NewFace>(::dlsym(RTLD_NEXT, "FT_New_Face"));
    return freetypesOwn ? freetypesOwn(library, filepathname, face_index, aface) : error;
}
