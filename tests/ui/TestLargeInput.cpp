// Make source on a 5 MB paste (70,000 rows): generated off the window's thread, with a busy cursor
// and a progress dialog that can cancel, while the main window keeps repainting.
//
// The generator is held at a gate until the test has seen what the window does meanwhile, so no
// step depends on how fast the machine is; past the gate it is the real generator on the real rows.
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <atomic>
#include <memory>

#include "Cp932.h"
#include "GenerationSettings.h"
#include "MainFormTest.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"
#include "TMainForm.h"
#include "TSrcForm.h"
#include "UiText.h"

namespace {

// Generous: the whole run under the sanitizers on a shared machine. Only a bound on waiting.
constexpr int kWaitMs = 240000;

// About 5 MB of rows as a spreadsheet copies them: tab-separated, one row a line.
QString FiveMegabytesOfRows() {
    static const QString types[] = {QStringLiteral("String"), QStringLiteral("int"),
                                    QStringLiteral("boolean"), QStringLiteral("Long"),
                                    QStringLiteral("文字列")};
    QString text;
    text.reserve(5'600'000);
    for (int i = 0; i < 70000; ++i) {
        text += QStringLiteral("item%1\t顧客の郵便番号を入れる欄（半角数字%1）\t%2\t備考\n")
                    .arg(i)
                    .arg(types[i % 5]);
    }
    return text;
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QWidget* watched) { watched->installEventFilter(this); }
    std::atomic<int> paints{0};

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// A generator that waits at the gate, then generates as the program does.
struct GatedGenerator {
    std::shared_ptr<QSemaphore> gate = std::make_shared<QSemaphore>(0);
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    StartOptions Options() const {
        StartOptions options;
        options.generate = [gate = gate, calls = calls](const pelmora::GenerationSettings& s,
                                                        std::string_view rows) {
            ++*calls;
            gate->acquire();
            return pelmora::GenerateSource(s, rows);
        };
        return options;
    }
};

QPushButton* CancelButton(QProgressDialog* dialog) {
    return dialog ? dialog->findChild<QPushButton*>() : nullptr;
}

bool BusyCursorShown() {
    return QGuiApplication::overrideCursor() && QGuiApplication::overrideCursor()->shape() == Qt::BusyCursor;
}

} // namespace

class TestLargeInput : public MainFormTest {
    Q_OBJECT

  private slots:
    void fiveMegabytesEndInTheSourceWindowWhileTheMainWindowRepaints() {
        GatedGenerator generator;
        TMainForm* f = Start(QStringLiteral("Pelmora.ini"), generator.Options());
        const QString rows = FiveMegabytesOfRows();
        QVERIFY(rows.toUtf8().size() >= 5'000'000);
        f->memPaste->setPlainText(rows);
        PaintCounter counter(f);

        f->btnMakeSrc->click();
        QVERIFY(f->MakingSource());
        QVERIFY(f->SrcForms().isEmpty());
        QVERIFY(BusyCursorShown());
        QVERIFY(!f->btnMakeSrc->isEnabled());
        // A second command while the first runs is not started, however it is given.
        f->btnMakeSrcClick();
        QTest::keyClick(f, Qt::Key_F5);

        // The window repaints while the generator works.
        counter.paints = 0;
        f->update();
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, kWaitMs);
        QVERIFY(f->MakingSource());
        // Past about a second the progress dialog shows, in Japanese, over the main window.
        QTRY_VERIFY_WITH_TIMEOUT(f->MakeSrcProgress() && f->MakeSrcProgress()->isVisible(), kWaitMs);
        QProgressDialog* progress = f->MakeSrcProgress();
        QCOMPARE(progress->objectName(), QStringLiteral("prgMakeSrc"));
        QCOMPARE(progress->windowTitle(), QStringLiteral("ソース作成"));
        QCOMPARE(progress->labelText(), QStringLiteral("ソースを作成しています。しばらくお待ちください。"));
        QVERIFY(CancelButton(progress));
        QCOMPARE(CancelButton(progress)->text(), QStringLiteral("キャンセル"));
        QCOMPARE(progress->windowModality(), Qt::WindowModal);
        counter.paints = 0;
        f->update();
        QTRY_VERIFY_WITH_TIMEOUT(counter.paints > 0, kWaitMs);

        generator.gate->release(2);
        QTRY_VERIFY_WITH_TIMEOUT(!f->MakingSource(), kWaitMs);
        QCOMPARE(f->SrcForms().size(), 1);
        QCOMPARE(generator.calls->load(), 1);
        TSrcForm* src = f->SrcForms().first();
        QVERIFY(src->isVisible());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(!f->MakeSrcProgress());
        QVERIFY(f->btnMakeSrc->isEnabled());

        // The whole source, as the generator makes it from these rows.
        std::string sjis;
        QVERIFY(pelmora::cp932::FromUtf8(f->memPaste->toPlainText().toStdString(), sjis));
        const pelmora::GeneratedSource expected = pelmora::GenerateSource(pelmora::DefaultSettings(), sjis);
        QVERIFY(expected.complete);
        const std::pair<QPlainTextEdit*, const std::string*> areas[] = {
            {src->memMember, &expected.memMember},
            {src->memConstructor, &expected.memConstructor},
            {src->memGetSet, &expected.memGetSet}};
        for (const auto& [area, bytes] : areas) {
            const QString shown = TSrcForm::AreaText(area);
            const QString want = ui::MemoFromCp932(*bytes);
            QVERIFY2(shown == want, qPrintable(QStringLiteral("%1: %2 characters shown, %3 expected")
                                                   .arg(area->objectName())
                                                   .arg(shown.size())
                                                   .arg(want.size())));
        }
        QVERIFY(TSrcForm::AreaText(src->memConstructor).endsWith(QStringLiteral("\titem69999 = null;\n")));
        // The rows' findings are made on the worker too ("文字列" is no type the table knows).
        const std::size_t findings = pelmora::CheckSource(pelmora::DefaultSettings(), sjis).size();
        QVERIFY(findings > 0);
        QCOMPARE(static_cast<std::size_t>(src->lstFindings->count()), findings);
        QVERIFY(f->findChildren<QThread*>().isEmpty());
    }

    void cancelLeavesNoSourceWindowAndEverythingAsBefore() {
        GatedGenerator generator;
        TMainForm* f = Start(QStringLiteral("Pelmora.ini"), generator.Options());
        const QString rows = FiveMegabytesOfRows();
        f->memPaste->setPlainText(rows);
        f->PageControl->setCurrentWidget(f->tabSource);
        f->memPaste->setFocus();

        f->btnMakeSrc->click();
        QTRY_VERIFY_WITH_TIMEOUT(f->MakeSrcProgress() && f->MakeSrcProgress()->isVisible(), kWaitMs);
        QTest::mouseClick(CancelButton(f->MakeSrcProgress()), Qt::LeftButton);
        QVERIFY(!f->MakingSource());
        QVERIFY(!f->MakeSrcProgress());
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(f->btnMakeSrc->isEnabled());

        // The worker ends in its own time; what it made is never shown.
        generator.gate->release();
        QTRY_VERIFY_WITH_TIMEOUT(f->findChildren<QThread*>().isEmpty(), kWaitMs);
        QVERIFY(f->SrcForms().isEmpty());
        QVERIFY(m_prompts->errors().isEmpty());
        QCOMPARE(f->memPaste->toPlainText(), rows);
        QCOMPARE(f->PageControl->currentWidget(), f->tabSource);
        QVERIFY(!f->Modified());

        // And the command works again.
        generator.gate->release();
        f->btnMakeSrc->click();
        QTRY_VERIFY_WITH_TIMEOUT(!f->MakingSource(), kWaitMs);
        QCOMPARE(f->SrcForms().size(), 1);
        QVERIFY(TSrcForm::AreaText(f->SrcForms().first()->memConstructor)
                    .endsWith(QStringLiteral("\titem69999 = null;\n")));
    }

    void windowClosedWhileGeneratingWaitsForTheWorker() {
        GatedGenerator generator;
        TMainForm* f = Start(QStringLiteral("Pelmora.ini"), generator.Options());
        f->memPaste->setPlainText(FiveMegabytesOfRows());
        f->btnMakeSrc->click();
        QVERIFY(f->MakingSource());
        QTRY_VERIFY_WITH_TIMEOUT(generator.calls->load() == 1, kWaitMs);
        // Destroying the window while the worker is held: it waits for the worker, which the gate
        // lets go from another thread, and nothing of the run outlives it.
        std::unique_ptr<QThread> releaser(QThread::create([gate = generator.gate] {
            QThread::msleep(50);
            gate->release();
        }));
        releaser->start();
        m_form.reset();
        releaser->wait();
        QVERIFY(!QGuiApplication::overrideCursor());
    }
};

QTEST_MAIN(TestLargeInput)
#include "TestLargeInput.moc"
