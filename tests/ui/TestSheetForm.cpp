// The design sheet dialog driven as a user drives it: a file chosen or dropped, a range selected
// with the mouse and the keyboard, OK; the rows land in memPaste as a paste would put them.
#include "ScriptedPrompts.h"
#include "SettingsFile.h"
#include "SheetChoice.h"
#include "TMainForm.h"
#include "TSheetForm.h"
#include "UiTestUtil.h"
#include "UiText.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

// The folder comes from PELMORA_TEST_DATA; with that variable unset the path starts at "/sheets/"
// and the fixtures cannot be opened.
QString Fixture(const QString& name) {
    return qEnvironmentVariable("PELMORA_TEST_DATA") + QStringLiteral("/sheets/") + name;
}

// B2:H8 of the design sheet as a spreadsheet's copy gives it.
const QString kDesignRows =
    QStringLiteral("Name_Sei\t\t\tString\tPERSONAL\t\t氏名(姓)\n"
                   "Name_Mei\t\t\tString\tPERSONAL\t\t氏名(名)\n"
                   "TEL\t\t\tString\tPERSONAL\t\t電話番号 (携帯)\n"
                   "\t\t\t\t\t\t\n"
                   "eMail\t\t\tList\tPERSONAL\t\tメール \"主\"\n"
                   "  Address \t\t\tString\t\u3000PERSONAL\t\t\u3000住所\u3000〜～①㈱\n"
                   "Tab\t\t\tString\t\t\ta b\n");

} // namespace

// QtTest runs init() before and cleanup() after each test slot. The grid test builds the dialog
// directly; the others call Start() and reach the dialog through the main form, with the file
// names scripted in m_prompts and the outcome read from memPaste.
class TestSheetForm : public QObject {
    Q_OBJECT

  private:
    // One folder serves every test of the object, so a settings file written by one test would be
    // seen by the next if init() did not remove it.
    QTemporaryDir m_dir;
    // Declared before m_form so that it is destroyed after it: the form is handed a raw pointer to
    // these prompts.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TMainForm> m_form;

    QString SettingsPath() const { return m_dir.filePath(QStringLiteral("Pelmora.ini")); }

    // Call it once in a test: a second call would free the prompts while the earlier form still
    // stands.
    TMainForm* Start() {
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_form = StartMainForm(m_prompts.get(), SettingsPath());
        return m_form.get();
    }

    // Looks the dialog up anew by object name among the main form's children, so null means that
    // no dialog exists at that moment.
    TSheetForm* Dialog() const { return m_form->findChild<TSheetForm*>(QStringLiteral("TSheetForm")); }

    // Clicks a cell of the grid, as the mouse does.
    static void ClickCell(TSheetForm* d, int row, int column, Qt::KeyboardModifiers modifiers = {}) {
        const QModelIndex index = d->grdSheet->model()->index(row, column);
        // Must come before visualRect(), whose rectangle is in viewport coordinates: for a cell
        // scrolled out of view the click would land outside the viewport.
        d->grdSheet->scrollTo(index);
        QTest::mouseClick(d->grdSheet->viewport(), Qt::LeftButton, modifiers,
                          d->grdSheet->visualRect(index).center());
    }

  private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        QFile::remove(SettingsPath());
    }
    void cleanup() {
        // The form goes first, while the prompts it points to still exist.
        m_form.reset();
        m_prompts.reset();
    }

    void gridShowsTheSheetWithMergedCellsAndHeaders() {
        ScriptedPrompts prompts;
        pelmora::sheets::OpenResult opened =
            pelmora::sheets::OpenWorkbook(Fixture(QStringLiteral("design-xlsxwriter.xlsx")).toStdString());
        QVERIFY(opened.workbook);
        TSheetForm d(std::move(opened.workbook), QStringLiteral("design.xlsx"), &prompts);
        d.show();
        QCOMPARE(d.cmbSheet->count(), 3);
        QCOMPARE(d.cmbSheet->itemText(0), QStringLiteral("設計書"));
        QAbstractItemModel* model = d.grdSheet->model();
        QCOMPARE(model->rowCount(), 8);
        QCOMPARE(model->columnCount(), 8);
        // Model indexes count from 0 and headers as a spreadsheet does: column 7 is H, row 7 is 8,
        // and index (3, 7) below is cell H4.
        QCOMPARE(model->headerData(7, Qt::Horizontal).toString(), QStringLiteral("H"));
        QCOMPARE(model->headerData(7, Qt::Vertical).toString(), QStringLiteral("8"));
        QCOMPARE(model->index(3, 7).data().toString(), QStringLiteral("電話番号\n(携帯)"));
        QCOMPARE(d.grdSheet->columnSpan(1, 1), 3); // B2:D2
        QCOMPARE(d.grdSheet->rowSpan(1, 0), 3);    // A2:A4
        // The used area is chosen at first.
        QCOMPARE(d.edtRange->text(), QStringLiteral("A1:H8"));
        // The model pointer taken before the switch is read again after it, so choosing another
        // sheet has to refill the same model. The range text is reset to the new sheet's used area
        // as well.
        d.cmbSheet->setCurrentIndex(1);
        QCOMPARE(model->index(10, 1).data().toString(), QStringLiteral("13%"));
        QCOMPARE(d.edtRange->text(), QStringLiteral("A1:B20"));
    }

    void mouseAndKeyboardSelectARangeAndOkPutsItsRowsInMemPaste() {
        TMainForm* f = Start();
        // The settings file has to exist beforehand, because a choice is remembered only in a file
        // that is already there.
        QVERIFY(SaveSettings(SettingsPath().toStdString(), pelmora::DefaultSettings()).ok);
        m_prompts->openNames = {Fixture(QStringLiteral("design-openpyxl.xlsx"))};
        f->btnOpenSheet->click();
        QCOMPARE(m_prompts->asked.size(), 1);
        QCOMPARE(m_prompts->asked[0].kind, QStringLiteral("open"));
        QVERIFY(m_prompts->asked[0].filters.first().contains(QStringLiteral("*.xlsx")));
        // The click has returned with the dialog still up, so opening it must not block, modal
        // though it is; otherwise the test could not drive it from here.
        TSheetForm* d = Dialog();
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QVERIFY(d->isModal());
        // B2 with the mouse, then to H8 with shift and the arrow keys.
        ClickCell(d, 1, 1);
        // Row index 1 plus 6 steps is 7, row 8; the same 6 steps to the right lead from column B
        // to H.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(d->grdSheet, Qt::Key_Down, Qt::ShiftModifier);
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(d->grdSheet, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(d->edtRange->text(), QStringLiteral("B2:H8"));
        f->memPaste->setPlainText(QStringLiteral("前\n"));
        // setPlainText() leaves the cursor at the start; moved to the end, it shows that the rows
        // go in at the cursor and the line already there stays.
        f->memPaste->moveCursor(QTextCursor::End);
        d->btnOK->click();
        QCOMPARE(f->memPaste->toPlainText(), QStringLiteral("前\n") + kDesignRows);
        QCOMPARE(f->PageControl->currentWidget(), f->tabSource);
        QVERIFY(m_prompts->errors().isEmpty());

        // The choice is remembered in the settings file, and offered when the file opens again.
        const std::optional<pelmora::SheetChoice> choice =
            pelmora::LoadSheetChoice(SettingsPath().toStdString());
        QVERIFY(choice);
        // The sheet name is held as code page 932 bytes and must be converted before it is
        // compared.
        QCOMPARE(ui::FromCp932(choice->sheet), QStringLiteral("設計書"));
        QCOMPARE(QString::fromStdString(choice->range), QStringLiteral("B2:H8"));
        m_prompts->openNames = {Fixture(QStringLiteral("design-openpyxl.xlsx"))};
        // The closed dialog is deleted only when events are processed. Without this wait Dialog()
        // could find the old one after the next click.
        QTRY_VERIFY(!Dialog());
        f->btnOpenSheet->click();
        // The open prompt starts in the folder of the last file. "x" need not exist; it is only
        // cut off to leave the sheets folder.
        QCOMPARE(m_prompts->asked.last().text, QFileInfo(Fixture(QStringLiteral("x"))).absolutePath());
        d = Dialog();
        QVERIFY(d);
        QCOMPARE(d->edtRange->text(), QStringLiteral("B2:H8"));
        // A whole column by its range text, then Cancel: memPaste keeps what it had.
        d->edtRange->setText(QStringLiteral("E:E"));
        // setText() does not emit editingFinished, so the signal is raised by hand. E:E then
        // selects E1 to E8, 8 cells, as the column is cut to the used rows.
        QMetaObject::invokeMethod(d->edtRange, "editingFinished");
        QCOMPARE(d->grdSheet->selectionModel()->selectedIndexes().size(), 8);
        d->btnCancel->click();
        QCOMPARE(f->memPaste->toPlainText(), QStringLiteral("前\n") + kDesignRows);
    }

    void aDroppedSheetFileOpensTheDialog() {
        TMainForm* f = Start();
        f->PageControl->setCurrentWidget(f->tabSource);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(Fixture(QStringLiteral("design-libreoffice.ods")))});
        QWidget* target = f->memPaste->viewport();
        const QPoint at(10, 10);
        // Drag events for a text area arrive at its viewport. A drop follows only an accepted
        // enter, so that is checked first.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        TSheetForm* d = Dialog();
        QVERIFY(d);
        d->SelectRange(QStringLiteral("H4"));
        d->btnOK->click();
        // One cell is its text raw, line break included.
        QCOMPARE(f->memPaste->toPlainText(), QStringLiteral("電話番号\n(携帯)"));
        // No settings file: nothing was created to remember the choice in.
        QVERIFY(!QFileInfo::exists(SettingsPath()));
    }

    void filesAndRangesThatCannotBeReadSayWhy() {
        TMainForm* f = Start();
        m_prompts->openNames = {Fixture(QStringLiteral("bad/encrypted.ods"))};
        f->btnOpenSheet->click();
        QVERIFY(!Dialog());
        QCOMPARE(m_prompts->errors().size(), 1);
        QVERIFY(m_prompts->errors().first().startsWith(QStringLiteral("仕様書ファイルを開けません。")));
        QVERIFY(m_prompts->errors().first().contains(QStringLiteral("encrypted")));

        m_prompts->openNames = {Fixture(QStringLiteral("design-xlsxwriter.xlsx"))};
        f->btnOpenSheet->click();
        TSheetForm* d = Dialog();
        QVERIFY(d);
        d->edtRange->setText(QStringLiteral("Z100:Z200"));
        // No editingFinished came after setText(), so OK itself has to read the text. Row 100 lies
        // far beyond the used area, and the refusal adds a second error to the one from the
        // encrypted file.
        d->btnOK->click();
        QCOMPARE(m_prompts->errors().size(), 2);
        QVERIFY(m_prompts->errors().last().contains(QStringLiteral("outside the used area")));
        QVERIFY(d->isVisible()); // the user can correct the range
        QVERIFY(f->memPaste->toPlainText().isEmpty());
    }
};

// Supplies main() with a QApplication and runs the slots; the .moc include below is needed because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestSheetForm)
#include "TestSheetForm.moc"
