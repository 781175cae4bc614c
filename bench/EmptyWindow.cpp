// The floor of a start: a Qt Widgets program that links nothing but Qt Widgets and shows one empty
// window. It reports its CPU time and peak memory the way pelmora_window_bench's children do, and
// leaves as soon as the window is shown.
#include "StartFigures.h"
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <unistd.h>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget empty;
    empty.show();
    while (!empty.windowHandle() || !empty.windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents(); // the first paint
    PrintStartFigures();
    _exit(0);
}
