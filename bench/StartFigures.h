// What a start-up child of the window benchmark reports: the peak resident memory of its own address
// space and its CPU time. Peak memory is read from VmHWM, not ru_maxrss: Linux carries that over an
// exec from the process that forked, so a child of a large parent would report the parent's peak.
#pragma once

#include <QCoreApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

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

// A start-up child's end: its figures at the first paint of `window` (the parent takes the wall time
// when that line arrives), then its figures once the event loop has also done what the start left
// for right after that paint, and then it leaves at once (tearing down is not part of starting).
[[noreturn]] inline void ReportStart(QWidget* window) {
    // The first paint happens while the window's exposure is handled.
    while (!window->windowHandle() || !window->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    PrintStartFigures();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    PrintStartFigures();
    _exit(0);
}
