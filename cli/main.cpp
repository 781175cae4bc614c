#include <exception>
#include <iostream>
#include <new>

#include "CliApp.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    // Whatever escapes (memory running out on a huge input, a failure nobody foresaw) ends in a
    // message and status 1, never in an abort.
    try {
        return pelmora::cli::Run(argc, argv, std::cin, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "pelmora-gen: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "pelmora-gen: " << e.what() << "\n";
    }
    return pelmora::cli::kExitInput;
}
