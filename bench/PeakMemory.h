// The peak resident memory of this process's own address space, in kilobytes, as the start-up
// benchmark's children report it. Not ru_maxrss: Linux carries that over an exec from the process
// that forked, so a child of a large parent would report the parent's peak.
#pragma once

#include <cstdio>

inline long PeakKb() {
    long kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f)) {
            if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
                break;
        }
        std::fclose(f);
    }
    return kb;
}
