// Speed of the windows, printed as figures (never a pass/fail):
//  - a make-source command on 200, 10,000 and 70,000 rows (5 MB), from the click until its window
//    is exposed, and the longest the window's event loop waited meanwhile;
//  - the program's start to its first shown window, beside a minimal Qt Widgets program that only
//    shows an empty window. Each start is a fresh process of this binary, timed from the outside.
// Run headless with QT_QPA_PLATFORM=offscreen, or on a display.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <vector>

#include "THelpForm.h"
#include "TMainForm.h"
#include "TSrcForm.h"

namespace {

void WaitExposed(QWidget* w) {
    while (!w->windowHandle() || !w->windowHandle()->isExposed()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents(); // the first paint
}

QString Rows(int count) {
    static const QString types[] = {QStringLiteral("String"), QStringLiteral("int"),
                                    QStringLiteral("boolean"), QStringLiteral("文字"),
                                    QStringLiteral("Long")};
    QString text;
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("item%1\t項目の説明%1\t%2\n").arg(i).arg(types[i % 5]);
    }
    return text;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void MakeSourceFigures(int argc, char** argv) {
    QApplication app(argc, argv);
    StartOptions options;
    options.loadSettings = false;
    TMainForm form(nullptr, options);
    form.show();
    WaitExposed(&form);
    for (const int rows : {200, 10000, 70000}) {
        form.memPaste->setPlainText(Rows(rows));
        std::vector<double> ms, stalls;
        for (int run = 0; run < (rows > 20000 ? 3 : rows > 1000 ? 5 : 20); ++run) {
            QElapsedTimer timer;
            timer.start();
            form.btnMakeSrcClick();
            // Large inputs are generated on a worker: the longest the window's event loop waited
            // meanwhile is how long the window could not repaint.
            QElapsedTimer loop;
            loop.start();
            double stall = 0;
            while (form.MakingSource()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                stall = std::max(stall, static_cast<double>(loop.nsecsElapsed()) / 1e6);
                loop.restart();
            }
            WaitExposed(form.SrcForms().last());
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            stalls.push_back(stall);
            delete form.SrcForms().last();
        }
        std::printf("make source, %5d rows, click to window shown: median %7.1f ms, max %7.1f ms (%zu runs); "
                    "longest wait of the event loop while generating: max %6.1f ms\n",
                    rows, Median(ms), *std::max_element(ms.begin(), ms.end()), ms.size(),
                    *std::max_element(stalls.begin(), stalls.end()));
    }
}

// A child: start as the program does, show the first window, and leave at once.
int StartChild(bool pelmora, int argc, char** argv) {
    QApplication app(argc, argv);
    if (pelmora) {
        QApplication::setApplicationName(QStringLiteral("Pelmora"));
        auto* form = new TMainForm();
        auto* help = new THelpForm(form);
        help->hide();
        form->setHelpForm(help);
        form->show();
        WaitExposed(form);
    } else {
        auto* empty = new QWidget();
        empty->show();
        WaitExposed(empty);
    }
    std::fflush(stdout);
    _exit(0); // the time to tear down is not part of starting
}

void StartFigures(const char* self) {
    for (const char* mode : {"--child-empty", "--child-pelmora", "--child-empty", "--child-pelmora"}) {
        std::vector<double> ms;
        for (int run = 0; run < 10; ++run) {
            QElapsedTimer timer;
            timer.start();
            QProcess child;
            child.start(QString::fromLocal8Bit(self), {QString::fromLatin1(mode)});
            child.waitForFinished(30000);
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        std::printf("start to first shown window, %-22s median %6.1f ms, max %6.1f ms (10 runs)\n",
                    std::string(mode) == "--child-empty" ? "empty Qt Widgets window:"
                                                         : "Pelmora main window:",
                    Median(ms), *std::max_element(ms.begin(), ms.end()));
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "--child-empty") {
        return StartChild(false, 1, argv);
    }
    if (argc > 1 && std::string(argv[1]) == "--child-pelmora") {
        return StartChild(true, 1, argv);
    }
    MakeSourceFigures(argc, argv);
    {
        int n = 1;
        QCoreApplication core(n, argv);
        StartFigures(argv[0]);
    }
    return 0;
}
