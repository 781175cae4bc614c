#include <cstdlib> // defines __GLIBC__ with the C library's other headers
#include <exception>
#include <iostream>
#include <new>

#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "CliApp.h"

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
        return pelmora::cli::Run(argc, argv, std::cin, std::cout, std::cerr, STDIN_FILENO);
    } catch (const std::bad_alloc&) {
        std::cerr << "pelmora-gen: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "pelmora-gen: " << e.what() << "\n";
    }
    return pelmora::cli::kExitInput;
}
