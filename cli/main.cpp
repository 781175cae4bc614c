#include <cstdlib> // defines __GLIBC__ with the C library's other headers
#include <exception>
#include <iostream>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CliApp.h"

namespace {

// Whether standard output and standard error end in the same place a reader sees (a terminal, a
// file, a pipe), where findings written beside the source would come between its pieces. The null
// device is the same place for both too, but nobody reads it.
bool OutputsMeet() {
    struct stat out {
    }, err{};
    if (::fstat(STDOUT_FILENO, &out) != 0 || ::fstat(STDERR_FILENO, &err) != 0)
        return true;
    if (out.st_dev != err.st_dev || out.st_ino != err.st_ino)
        return false;
    return !S_ISCHR(out.st_mode) || ::isatty(STDOUT_FILENO) != 0;
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
#if defined(__GLIBC__)
    // The command allocates and frees parts of a megabyte and more again and again (rows as read,
    // their conversions, pieces of source). By default the C library hands such memory back to the
    // system and takes it again, and every page taken again is a page fault: a million rows cost
    // some 5,000 of them, a fifth of the system time when the output goes nowhere. Kept, freed
    // memory serves the next part; the peak stays that of the most memory held at once.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
    // Whatever escapes (memory running out on a huge input, a failure nobody foresaw) ends in a
    // message and status 1, never in an abort.
    try {
        // Nothing has read std::cin, so its descriptor is where the shell left it.
        return pelmora::cli::Run(argc, argv, std::cin, std::cout, std::cerr, STDIN_FILENO,
                                 OutputsMeet() ? pelmora::cli::Overlap::Forbidden
                                               : pelmora::cli::Overlap::Allowed);
    } catch (const std::bad_alloc&) {
        std::cerr << "pelmora-gen: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "pelmora-gen: " << e.what() << "\n";
    }
    return pelmora::cli::kExitInput;
}
