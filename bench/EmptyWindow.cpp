// The floor of a start: a Qt Widgets program that links nothing but Qt Widgets and shows one empty
// window. It reports its CPU time and peak memory the way pelmora_window_bench's children do, and
// leaves as soon as the window is shown.
#include "PeakMemory.h"
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget empty;
    empty.show();
    while (!empty.windowHandle() || !empty.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents(); // the first paint
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("%.3f %ld\n", cpuMs, PeakKb());
    std::fflush(stdout);
    _exit(0);
}
