// What a start-up child of the window benchmark reports: the peak resident memory of its own address
// space and its CPU time. Peak memory is read from VmHWM, not ru_maxrss: Linux carries that over an
// exec from the process that forked, so a child of a large parent would report the parent's peak.
#pragma once

#include <cstdio>
#include <sys/resource.h>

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

// What a start-up child prints for its parent: its CPU time in milliseconds and its peak memory in
// kilobytes, on one line.
inline void PrintStartFigures() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("%.3f %ld\n", cpuMs, PeakKb());
    std::fflush(stdout);
}
