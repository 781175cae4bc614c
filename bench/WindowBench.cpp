// Speed of the windows, printed as figures (never a pass/fail):
//  - a make-source command on 200, 10,000 and 70,000 rows (5 MB; `--make-source ROWS...` for other
//    counts), from the click until its window is exposed, and the longest the window's event loop
//    could not run meanwhile;
//  - the program's start to its first shown window, beside a minimal Qt Widgets program that only
//    shows an empty window. Each start is a fresh process of this binary, timed from the outside;
//    each child reports its own CPU time and peak memory, which the machine's load does not blur
//    as much as the wall time.
// Run headless with QT_QPA_PLATFORM=offscreen, or on a display. --screenshots FOLDER writes pictures of
// every page of the main window as the program starts it (on a display such as Xvfb).
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "ProgramStart.h"
#include "StartFigures.h"
#include "THelpForm.h"
#include "TMainForm.h"
#include "TSrcForm.h"

namespace {

constexpr int kStartRuns = 15;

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

// The process's CPU time so far (user and system), in milliseconds.
double CpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// `sizes`: the row counts to measure, from the command line; empty for the usual three.
void MakeSourceFigures(int argc, char** argv, std::vector<int> sizes) {
    QApplication app(argc, argv);
    if (sizes.empty()) {
        sizes = {200, 10000, 70000};
    }
    StartOptions options;
    options.loadSettings = false;
    TMainForm form(nullptr, options);
    form.show();
    WaitExposed(&form);
    for (const int rows : sizes) {
        form.memPaste->setPlainText(Rows(rows));
        std::vector<double> ms, cpu, stalls;
        for (int run = 0; run < (rows > 20000 ? 3 : rows > 1000 ? 9 : 21); ++run) {
            QElapsedTimer timer;
            timer.start();
            const double cpuBefore = CpuMs();
            form.btnMakeSrcClick();
            // Large inputs are generated on a worker: the longest gap between the ticks of a 5 ms
            // timer meanwhile is how long the window could not repaint. The loop sleeps between
            // events, so that waiting spends no CPU time the worker could use.
            QElapsedTimer loop;
            loop.start();
            double stall = 0;
            auto gap = [&] {
                stall = std::max(stall, static_cast<double>(loop.nsecsElapsed()) / 1e6);
                loop.restart();
            };
            QTimer tick;
            tick.setTimerType(Qt::PreciseTimer);
            QObject::connect(&tick, &QTimer::timeout, gap);
            tick.start(5);
            const bool onWorker = form.MakingSource();
            while (form.MakingSource()) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            }
            if (onWorker) {
                gap(); // the window made after the last tick
            }
            tick.stop();
            WaitExposed(form.SrcForms().last());
            ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            cpu.push_back(CpuMs() - cpuBefore);
            stalls.push_back(stall);
            delete form.SrcForms().last();
        }
        // The CPU time (of every thread, a worker's included) says what the wall time would be on
        // an idle machine.
        std::printf(
            "make source, %5d rows, click to window shown: median %7.1f ms (CPU %7.1f ms), max %7.1f ms "
            "(%zu runs); longest gap of the event loop's 5 ms ticks while generating: max %6.1f ms\n",
            rows, Median(ms), Median(cpu), *std::max_element(ms.begin(), ms.end()), ms.size(),
            *std::max_element(stalls.begin(), stalls.end()));
    }
}

// What a child reports: its CPU time (user and system), peak resident memory and minor page faults
// at its first paint, what held its resident memory then, the wall time until that report arrived,
// and the CPU time and peak once the event loop has done what the start left for after the first
// paint.
struct ChildFigures {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMb = 0;
    double faults = 0;
    double residentMb[static_cast<int>(Holder::Count)] = {};
    QMap<QByteArray, double> fileMb; // by mapped file, as the child names them
    double settledCpuMs = 0;
    double settledPeakMb = 0;
};

// Reads a child's four report lines (see ReportStart); false if they are not all there.
bool ReadChildReport(const QByteArray& output, ChildFigures& f) {
    const QList<QByteArray> lines = output.split('\n');
    if (lines.size() < 4) {
        return false;
    }
    long peakKb = 0;
    long faults = 0;
    if (std::sscanf(lines[0].constData(), "%lf %ld %ld", &f.cpuMs, &peakKb, &faults) != 3) {
        return false;
    }
    f.peakMb = static_cast<double>(peakKb) / 1024.0;
    f.faults = static_cast<double>(faults);
    const QList<QByteArray> resident = lines[1].simplified().split(' ');
    if (resident.size() != static_cast<int>(Holder::Count)) {
        return false;
    }
    for (int h = 0; h < static_cast<int>(Holder::Count); ++h) {
        bool ok = false;
        f.residentMb[h] = static_cast<double>(resident[h].toLong(&ok)) / 1024.0;
        if (!ok) {
            return false;
        }
    }
    const QList<QByteArray> files = lines[2].split('\t');
    for (qsizetype i = 0; i + 1 < files.size(); i += 2) {
        f.fileMb[files[i]] += static_cast<double>(files[i + 1].toLong()) / 1024.0;
    }
    long settledPeakKb = 0;
    long settledFaults = 0;
    if (std::sscanf(lines[3].constData(), "%lf %ld %ld", &f.settledCpuMs, &settledPeakKb, &settledFaults) !=
        3) {
        return false;
    }
    f.settledPeakMb = static_cast<double>(settledPeakKb) / 1024.0;
    return true;
}

// A child: start as the program does, show the first window, report and leave at once.
[[noreturn]] void StartChild(bool pelmora, int argc, char** argv) {
    QApplication app(argc, argv);
    if (pelmora) {
        const std::unique_ptr<TMainForm> form = ui::StartProgram(app);
        ReportStart(form.get());
    }
    QWidget empty;
    empty.show();
    ReportStart(&empty);
}

// The kinds of start side by side: a program of Qt Widgets alone showing an empty window
// (pelmora_empty_window, built beside this one), the same with one line of Japanese text on it,
// the empty window from this binary (Pelmora's libraries loaded but nothing of it made), and
// Pelmora's own start, last.
void StartFigures(const char* self) {
    const QString empty = QCoreApplication::applicationDirPath() + QStringLiteral("/pelmora_empty_window");
    struct Kind {
        const char* label;
        const char* column; // its heading in the table of what holds the memory
        QString program;
        QStringList arguments;
        std::vector<ChildFigures> runs;
    } kinds[] = {
        {"empty window, Qt Widgets only:", "empty", empty, {}, {}},
        {"one Japanese label, Qt Widgets only:", "label", empty, {QStringLiteral("--japanese-label")}, {}},
        {"empty window, this binary:",
         "empty here",
         QString::fromLocal8Bit(self),
         {QStringLiteral("--child-empty")},
         {}},
        {"Pelmora main window:",
         "Pelmora",
         QString::fromLocal8Bit(self),
         {QStringLiteral("--child-pelmora")},
         {}},
    };
    // Round by round, so that a change of the machine's load hits every kind alike.
    for (int round = 0; round < kStartRuns; ++round) {
        for (Kind& kind : kinds) {
            QElapsedTimer timer;
            timer.start();
            QProcess child;
            child.start(kind.program, kind.arguments);
            ChildFigures f;
            // The wall time is taken when the report of the first paint arrives.
            while (!child.canReadLine() && child.waitForReadyRead(30000)) {
            }
            f.wallMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
            child.waitForFinished(30000);
            if (!ReadChildReport(child.readAllStandardOutput(), f)) {
                std::printf("%s did not report\n", qPrintable(kind.program));
                return;
            }
            kind.runs.push_back(f);
        }
    }
    auto medianOf = [](const std::vector<ChildFigures>& v, auto field) {
        std::vector<double> values;
        for (const ChildFigures& f : v)
            values.push_back(field(f));
        return Median(values);
    };
    constexpr int kKinds = static_cast<int>(sizeof kinds / sizeof kinds[0]);
    constexpr int kPelmora = kKinds - 1;
    constexpr int kHolders = static_cast<int>(Holder::Count);
    double median[kKinds][6];
    double resident[kKinds][kHolders];
    for (int k = 0; k < kKinds; ++k) {
        median[k][0] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.wallMs; });
        median[k][1] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.cpuMs; });
        median[k][2] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.peakMb; });
        median[k][3] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.settledCpuMs; });
        median[k][4] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.settledPeakMb; });
        median[k][5] = medianOf(kinds[k].runs, [](const ChildFigures& f) { return f.faults; });
        for (int h = 0; h < kHolders; ++h) {
            resident[k][h] = medianOf(kinds[k].runs, [h](const ChildFigures& f) { return f.residentMb[h]; });
        }
        std::printf("start to first shown window, %-37s wall %6.1f ms, CPU %6.1f ms, peak memory %5.1f MB, "
                    "%5.0f page faults (medians of %d runs)\n",
                    kinds[k].label, median[k][0], median[k][1], median[k][2], median[k][5], kStartRuns);
    }
    for (int k = 0; k < kPelmora; ++k) {
        std::printf("start-up ratio Pelmora / %-37s wall %.2f, CPU %.2f, peak memory %.2f\n", kinds[k].label,
                    median[kPelmora][0] / median[k][0], median[kPelmora][1] / median[k][1],
                    median[kPelmora][2] / median[k][2]);
    }
    // What is left for after the first paint is still part of the start: shown apart, not hidden.
    for (int k = 0; k < kKinds; ++k) {
        std::printf("with what follows the first paint, %-31s CPU %6.1f ms, peak memory %5.1f MB\n",
                    kinds[k].label, median[k][3], median[k][4]);
    }
    std::printf("with what follows the first paint, ratio Pelmora / empty window, Qt Widgets only: CPU %.2f, "
                "peak memory %.2f\n",
                median[kPelmora][3] / median[0][3], median[kPelmora][4] / median[0][4]);
    // What the peak is made of: the resident memory at the first paint by what holds it, so that a
    // gap between two kinds of start shows where it lies (medians of each part, which need not add
    // up to the median of the whole).
    std::printf("resident memory at the first paint (MB), by what holds it:\n  %-26s", "");
    for (int k = 0; k < kKinds; ++k) {
        std::printf(" %10s", kinds[k].column);
    }
    std::printf(" %15s %15s\n", "Pelmora-empty", "Pelmora-label");
    double total[kKinds] = {};
    for (int h = 0; h < kHolders; ++h) {
        std::printf("  %-26s", kHolderNames[h]);
        for (int k = 0; k < kKinds; ++k) {
            std::printf(" %10.2f", resident[k][h]);
            total[k] += resident[k][h];
        }
        std::printf(" %+15.2f %+15.2f\n", resident[kPelmora][h] - resident[0][h],
                    resident[kPelmora][h] - resident[1][h]);
    }
    std::printf("  %-26s", "all");
    for (int k = 0; k < kKinds; ++k) {
        std::printf(" %10.2f", total[k]);
    }
    std::printf(" %+15.2f %+15.2f\n", total[kPelmora] - total[0], total[kPelmora] - total[1]);

    // The files (and kinds of memory of no file) that make most of Pelmora's difference from the
    // window with one label, the nearest start that shows Japanese text.
    constexpr std::size_t kLargestFiles = 12;
    QSet<QByteArray> names;
    for (const Kind& kind : kinds) {
        for (const ChildFigures& f : kind.runs) {
            for (auto it = f.fileMb.cbegin(); it != f.fileMb.cend(); ++it) {
                names.insert(it.key());
            }
        }
    }
    struct FileRow {
        QByteArray name;
        double mb[kKinds];
    };
    std::vector<FileRow> rows;
    for (const QByteArray& name : names) {
        FileRow row{name, {}};
        for (int k = 0; k < kKinds; ++k) {
            row.mb[k] =
                medianOf(kinds[k].runs, [&name](const ChildFigures& f) { return f.fileMb.value(name); });
        }
        rows.push_back(row);
    }
    auto gap = [](const FileRow& r) { return std::abs(r.mb[kPelmora] - r.mb[1]); };
    std::sort(rows.begin(), rows.end(),
              [&gap](const FileRow& a, const FileRow& b) { return gap(a) > gap(b); });
    std::printf("the largest differences from the one-label window, by mapped file (MB):\n");
    for (std::size_t i = 0; i < rows.size() && i < kLargestFiles; ++i) {
        std::printf("  %-26.26s", rows[i].name.constData());
        for (int k = 0; k < kKinds; ++k) {
            std::printf(" %10.2f", rows[i].mb[k]);
        }
        std::printf(" %+15.2f %+15.2f\n", rows[i].mb[kPelmora] - rows[i].mb[0],
                    rows[i].mb[kPelmora] - rows[i].mb[1]);
    }
}

// Pictures of the main window as the program starts it, the page in front first and then every page
// in turn, then of the help window and of a generated-source window, read back from the screen (run
// it on a display such as Xvfb): two builds' pictures compared pixel by pixel show that a change to
// the start changed nothing a user can see.
int Screenshots(const QString& folder, int argc, char** argv) {
    QApplication app(argc, argv);
    const std::unique_ptr<TMainForm> form = ui::StartProgram(app);
    WaitExposed(form.get());
    auto shoot = [&folder](QWidget* window, const QString& name) {
        WaitExposed(window);
        // Whatever the start left for later (a page built after the first paint) is done by now.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        const QPixmap picture = window->screen()->grabWindow(window->winId());
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (!picture.save(path)) {
            std::printf("could not write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };
    if (!shoot(form.get(), QStringLiteral("start"))) {
        return 1;
    }
    for (int page = 0; page < form->PageControl->count(); ++page) {
        form->PageControl->setCurrentIndex(page);
        if (!shoot(form.get(), QStringLiteral("page%1").arg(page))) {
            return 1;
        }
    }
    form->btnHelpClick();
    if (!shoot(form->HelpForm(), QStringLiteral("help"))) {
        return 1;
    }
    form->memPaste->setPlainText(Rows(20));
    form->btnMakeSrcClick();
    while (form->MakingSource()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (form->SrcForms().isEmpty() || !shoot(form->SrcForms().last(), QStringLiteral("source"))) {
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--child-empty") {
        StartChild(false, 1, argv);
    }
    if (mode == "--child-pelmora") {
        StartChild(true, 1, argv);
    }
    if (mode == "--screenshots" && argc > 2) {
        return Screenshots(QString::fromLocal8Bit(argv[2]), 1, argv);
    }
    // --start or --make-source runs one part alone; --make-source may name the row counts, so
    // that a profile holds the one size looked at.
    if (mode != "--start") {
        std::vector<int> sizes;
        for (int i = 2; mode == "--make-source" && i < argc; ++i) {
            sizes.push_back(std::max(1, std::atoi(argv[i])));
        }
        MakeSourceFigures(1, argv, sizes);
    }
    if (mode != "--make-source") {
        int n = 1;
        QCoreApplication core(n, argv);
        StartFigures(argv[0]);
    }
    return 0;
}
