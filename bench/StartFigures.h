// What a start-up child of the window benchmark reports: the peak resident memory of its own address
// space and its CPU time. Peak memory is read from VmHWM, not ru_maxrss: Linux carries that over an
// exec from the process that forked, so a child of a large parent would report the parent's peak.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QMap>
#include <QWidget>
#include <QWindow>
#include <array>
#include <cstdio>
#include <cstring>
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

inline double CpuMsSoFar() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// What holds the resident memory, by the kind of mapping. A file mapping counts every page the
// kernel mapped in with a touched one (it maps the neighbours of a faulting page, 64 kB at a time
// by default), which is what the peak counts too.
enum class Holder { FontFiles, QtLibraries, OtherLibraries, Program, HeapAndAnonymous, OtherFiles, Count };

inline constexpr const char* kHolderNames[] = {
    "font files",  "Qt libraries and plugins", "other libraries",
    "the program", "heap and anonymous",       "other files",
};
static_assert(std::size(kHolderNames) == static_cast<std::size_t>(Holder::Count));

// The holder of a mapping, from the path /proc/self/smaps gives it (empty for anonymous memory).
inline Holder HolderOf(const char* path, const char* program) {
    auto has = [path](const char* part) { return std::strstr(path, part) != nullptr; };
    if (path[0] != '/') {
        return Holder::HeapAndAnonymous; // [heap], [stack], [vdso], nameless
    }
    if (std::strcmp(path, program) == 0) {
        return Holder::Program;
    }
    if (has("/fonts/") || has(".ttf") || has(".ttc") || has(".otf") || has(".pfb")) {
        return Holder::FontFiles;
    }
    if (has("/libQt6") || has("/qt6/plugins/")) {
        return Holder::QtLibraries;
    }
    if (has(".so")) {
        return Holder::OtherLibraries;
    }
    return Holder::OtherFiles;
}

// The resident kilobytes of this process now, by holder and by mapped file (by its name; "[heap]",
// "[anonymous]" and the like for memory of no file, "(the program)" for the program's own file).
struct Resident {
    std::array<long, static_cast<std::size_t>(Holder::Count)> byHolder{};
    QMap<QByteArray, long> byFile;
};

inline Resident ResidentNow() {
    Resident kb;
    char program[4096] = {};
    if (::readlink("/proc/self/exe", program, sizeof program - 1) < 0) {
        program[0] = '\0';
    }
    std::FILE* f = std::fopen("/proc/self/smaps", "r");
    if (!f) {
        return kb;
    }
    char line[4352];
    Holder holder = Holder::HeapAndAnonymous;
    QByteArray file;
    while (std::fgets(line, sizeof line, f)) {
        long rss = 0;
        if (std::sscanf(line, "Rss: %ld kB", &rss) == 1) {
            kb.byHolder[static_cast<std::size_t>(holder)] += rss;
            kb.byFile[file] += rss;
            continue;
        }
        // A mapping's first line: "start-end perms offset dev inode [path]".
        unsigned long start = 0;
        unsigned long end = 0;
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathAt) >= 2 && pathAt > 0) {
            char* path = line + pathAt;
            path[std::strcspn(path, "\n")] = '\0';
            holder = HolderOf(path, program);
            if (holder == Holder::Program) {
                file = "(the program)";
            } else if (path[0] == '/') {
                file = QByteArray(std::strrchr(path, '/') + 1);
            } else {
                file = path[0] != '\0' ? QByteArray(path) : QByteArray("[anonymous]");
            }
            file.replace('\t', ' ');
        }
    }
    std::fclose(f);
    return kb;
}

// What a start-up child prints for its parent, on one line: its CPU time in milliseconds, its peak
// memory in kilobytes and the minor page faults it took (each costs system time, much of it on a
// virtual machine).
inline void PrintStartFigures(double cpuMsNotCounted = 0) {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("%.3f %ld %ld\n", CpuMsSoFar() - cpuMsNotCounted, PeakKb(), usage.ru_minflt);
    std::fflush(stdout);
}

// A start-up child's end: its figures at the first paint of `window` (the parent takes the wall time
// when that line arrives), then what holds its resident memory at that moment (a line by holder, a
// line of file names and kilobytes, tab-separated), then its figures once the event loop has also
// done what the start left for right after that paint, and then it leaves at once (tearing down is
// not part of starting).
[[noreturn]] inline void ReportStart(QWidget* window) {
    // The first paint happens while the window's exposure is handled.
    while (!window->windowHandle() || !window->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    PrintStartFigures();
    // Reading the breakdown is the benchmark's own work: its CPU time is left out of what follows.
    const double before = CpuMsSoFar();
    const Resident resident = ResidentNow();
    for (const long kb : resident.byHolder) {
        std::printf("%ld ", kb);
    }
    std::printf("\n");
    for (auto it = resident.byFile.cbegin(); it != resident.byFile.cend(); ++it) {
        std::printf("%s\t%ld\t", it.key().constData(), it.value());
    }
    std::printf("\n");
    std::fflush(stdout);
    const double breakdownMs = CpuMsSoFar() - before;
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
    PrintStartFigures(breakdownMs);
    _exit(0);
}
