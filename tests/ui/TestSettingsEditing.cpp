// The settings page's editors: column order, naming-rule switch, and what marks the settings
// modified.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "MainFormTest.h"
#include "TByteLimitEdit.h"
#include "TMainForm.h"
#include "TRadioGroup.h"
#include "TStringGrid.h"
#include "UiTestUtil.h"

namespace {

// Works the settings page through its widgets and then checks list entries, selection, reported
// errors, focus and the modified flag. Two of the tests are table driven: the column-order rows
// hold a small script that Run() turns into clicks and selections, and the rows about the flag
// hold an index into Actions(), which supplies both the expected flag and the code to run. Each
// test gets its window from Start(), and the errors the window reports are read back from
// m_prompts. The two list helpers reduce a list widget to strings that a table row can state.
QStringList Entries(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out.append(list->item(i)->text());
    }
    return out;
}

QString Selected(const QListWidget* list) {
    // Goes by the selection, not the current row, which can outlast it. "-" cannot be confused
    // with a row number.
    const QList<QListWidgetItem*> sel = list->selectedItems();
    return sel.isEmpty() ? QStringLiteral("-") : QString::number(list->row(sel.first()));
}

} // namespace

class TestSettingsEditing : public MainFormTest {
    Q_OBJECT

  private:
    // Runs a script of steps on the column-order editor: "c<n>" selects candidate n, "c-" clears
    // the candidate selection, "o<n>" selects order entry n, "o-" clears it, "R" adds, "L" removes.
    void Run(TMainForm* f, const QString& script) {
        // Dropping empty parts guarantees that each step has a first character for at(0).
        for (const QString& step : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QChar kind = step.at(0);
            if (kind == QLatin1Char('R')) {
                f->btnRight->click();
            } else if (kind == QLatin1Char('L')) {
                f->btnLeft->click();
            } else {
                // A letter other than R, L or c lands on the order list, so a mistyped step is not
                // reported.
                QListWidget* list = kind == QLatin1Char('c') ? f->lstSelect1 : f->lstSelect2;
                if (step.mid(1) == QLatin1String("-")) {
                    list->clearSelection();
                } else {
                    // Selects the row and deselects the others, so "o0" after "o2" leaves just row
                    // 0 selected. Row numbers count from 0.
                    list->setCurrentRow(step.mid(1).toInt(), QItemSelectionModel::ClearAndSelect);
                }
            }
        }
    }

  private slots:
    void columnOrderEditor_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("order");    // entries after the script, comma-joined
        QTest::addColumn<QString>("selected"); // row selected in the order, "-" for none
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QString>("focus"); // focus after the last step, empty: not checked
        const QString def = QStringLiteral("項目名,説明,データ型");
        const QString pick = QStringLiteral("候補の中から選択してください");
        const QString dup = QStringLiteral("すでに選択しています");
        const QString pickOrder = QStringLiteral("並び順の中から選択してください");
        // With nothing selected in the order, an addition goes to the end. The ignored column may
        // stand there more than once, unlike the others.
        QTest::newRow("ignored appended twice without selection")
            << "c3 R R" << def + QStringLiteral(",無視データ,無視データ") << "-" << QStringList() << true
            << "";
        // Row 0 stays selected through both additions, so each one goes in at row 1 and pushes the
        // earlier one down.
        QTest::newRow("below the selected entry, newest on top")
            << "c3 o0 R R" << QStringLiteral("項目名,無視データ,無視データ,説明,データ型") << "0"
            << QStringList() << true << "";
        QTest::newRow("last entry selected: at the end")
            << "c3 o2 R" << def + QStringLiteral(",無視データ") << "2" << QStringList() << true << "";
        // Candidate 1 is in the default order already. A refusal changes nothing, so the flag
        // stays false.
        QTest::newRow("duplicate refused") << "c1 R" << def << "-" << QStringList{dup} << false << "";
        QTest::newRow("no candidate selected")
            << "c- R" << def << "-" << QStringList{pick} << false << "lstSelect1";
        // The first L removes row 1 and leaves nothing selected; the second therefore reports an
        // error instead of removing the entry that moved up. The flag is true from the first
        // removal.
        QTest::newRow("remove twice without selecting again")
            << "o1 L L" << QStringLiteral("項目名,データ型") << "-" << QStringList{pickOrder} << true
            << "lstSelect2";
        // After each removal the next entry has moved up to row 0, so "o0 L" three times empties
        // the order. The addition then has no entry to go below.
        QTest::newRow("remove everything, then add first")
            << "o0 L o0 L o0 L c2 R" << QStringLiteral("説明") << "-" << QStringList() << true << "";
        QTest::newRow("nothing selected to remove")
            << "o- L" << def << "-" << QStringList{pickOrder} << false << "lstSelect2";
    }
    void columnOrderEditor() {
        QFETCH(QString, script);
        QFETCH(QString, order);
        QFETCH(QString, selected);
        QFETCH(QStringList, messages);
        QFETCH(bool, modified);
        QFETCH(QString, focus);
        TMainForm* f = Start();
        Run(f, script);
        QCOMPARE(Entries(f->lstSelect2).join(QLatin1Char(',')), order);
        QCOMPARE(Selected(f->lstSelect2), selected);
        // Compares the whole list, so a row without messages also proves that nothing was
        // reported.
        QCOMPARE(m_prompts->errors(), messages);
        QCOMPARE(f->Modified(), modified);
        // A refusal for want of a selection moves the focus to the list where one has to be made.
        if (!focus.isEmpty()) {
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        }
    }

    void addingLeavesTheCandidateSelected() {
        TMainForm* f = Start();
        Run(f, QStringLiteral("c3 o1 R"));
        QCOMPARE(Selected(f->lstSelect1), QStringLiteral("3"));
        QCOMPARE(Selected(f->lstSelect2), QStringLiteral("1"));
    }

    void selectedMeansSelectedNotCurrent() {
        // Keyboard navigation moves the current item without selecting it: no entry is removed.
        TMainForm* f = Start();
        f->lstSelect2->setCurrentRow(1, QItemSelectionModel::NoUpdate);
        // Clears the selection but leaves row 1 current, so a removal that went by the current row
        // would take an entry here.
        f->lstSelect2->clearSelection();
        f->btnLeft->click();
        QCOMPARE(Entries(f->lstSelect2).size(), 3);
        QCOMPARE(m_prompts->errors(), QStringList{QStringLiteral("並び順の中から選択してください")});
    }

    void namingRuleSwitchesTheEdits() {
        TMainForm* f = Start();
        // Taken from the application's palette, so the check holds under whatever colours the
        // desktop sets.
        const QColor white = QApplication::palette().color(QPalette::Base);
        const QColor grey = QApplication::palette().color(QPalette::Button);
        // A failing comparison inside the lambda is recorded but returns only from the lambda; the
        // test itself runs on.
        auto check = [&](bool fixed) {
            QCOMPARE(f->edtFixName->isEnabled(), fixed);
            QCOMPARE(f->edtParamTxt01->isEnabled(), !fixed);
            QCOMPARE(f->edtParamTxt02->isEnabled(), !fixed);
            QCOMPARE(f->edtFixName->palette().color(QPalette::Base), fixed ? white : grey);
            QCOMPARE(f->edtParamTxt01->palette().color(QPalette::Base), fixed ? grey : white);
            QCOMPARE(f->edtParamTxt02->palette().color(QPalette::Base), fixed ? grey : white);
        };
        check(false);
        QVERIFY(!f->Modified());
        f->edtParamTxt02->setText(QStringLiteral("Val"));
        // Several rounds, to show that switching back and forth neither wears out the enabling nor
        // touches the texts compared after the loop.
        for (int round = 0; round < 3; ++round) {
            f->rdoFixName->click();
            check(true);
            QVERIFY(f->Modified());
            f->rdoChgName->click();
            check(false);
        }
        QCOMPARE(f->edtFixName->text(), QStringLiteral("pValue"));
        QCOMPARE(f->edtParamTxt01->text(), QStringLiteral("p"));
        QCOMPARE(f->edtParamTxt02->text(), QStringLiteral("Val"));
    }

    void modifiedFollowsEditsOnly_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("modified");
        // The table carries the index because the action itself is a function; the test fetches it
        // from the same list again.
        for (int i = 0; i < Actions().size(); ++i) {
            QTest::newRow(Actions().at(i).name) << i << Actions().at(i).modifies;
        }
    }
    void modifiedFollowsEditsOnly() {
        QFETCH(int, action);
        QFETCH(bool, modified);
        TMainForm* f = Start();
        // Without this check, a window that starts out modified would pass every row that expects
        // true.
        QVERIFY(!f->Modified());
        Actions().at(action).run(f);
        QCOMPARE(f->Modified(), modified);
    }

  private:
    // One row of the test: its name, the flag expected afterwards, and what to do to a freshly
    // started window.
    struct Action {
        const char* name;
        bool modifies;
        std::function<void(TMainForm*)> run;
    };
    static const QList<Action>& Actions();
};

// The list is built on the first call and kept, so an index taken by the data function means the
// same action in the test. The lambdas capture nothing and work only on the window handed to them.
const QList<TestSettingsEditing::Action>& TestSettingsEditing::Actions() {
    static const QList<Action> actions = {
        {"pick the other separator", true, [](TMainForm* f) { f->grpSeparateStyle->item(1)->click(); }},
        {"pick the selected separator again", false,
         [](TMainForm* f) { f->grpSeparateStyle->item(0)->click(); }},
        {"pick the other brace style", true, [](TMainForm* f) { f->grpScopeStyle->item(0)->click(); }},
        {"pick the other null policy", true, [](TMainForm* f) { f->grpSetMethod->item(0)->click(); }},
        {"pick JavaBeans method names", true, [](TMainForm* f) { f->rgMethodNameType->item(1)->click(); }},
        {"pick the selected method naming again", false,
         [](TMainForm* f) { f->rgMethodNameType->item(0)->click(); }},
        {"click the selected naming rule", false, [](TMainForm* f) { f->rdoChgName->click(); }},
        {"type in the prefix", true,
         [](TMainForm* f) {
             f->edtParamTxt01->setFocus();
             QTest::keyClick(f->edtParamTxt01, Qt::Key_A);
         }},
        {"type and delete in a template", true,
         [](TMainForm* f) {
             // The page has to be in front first: a widget on a hidden page cannot take the focus.
             f->PageControl->setCurrentWidget(f->tabComment);
             f->memMember->setFocus();
             QTest::keyClick(f->memMember, Qt::Key_A);
             // The text is back to what it was, yet the flag is expected: it follows edits and
             // does not compare with the starting text.
             QTest::keyClick(f->memMember, Qt::Key_Backspace);
         }},
        {"open a grid cell and leave it unchanged", true,
         [](TMainForm* f) {
             f->StringGrid->setFocus();
             f->StringGrid->setCurrentCell(2, 0);
             // Committing an editor counts as an edit even when the text is the same, while moving
             // between cells does not.
             f->StringGrid->editItem(f->StringGrid->item(2, 0));
             QTest::keyClick(f->StringGrid->openEditor(), Qt::Key_Return);
             QCoreApplication::processEvents(); // the view commits an editor's text queued
         }},
        {"type in a grid cell", true,
         [](TMainForm* f) {
             f->StringGrid->setFocus();
             f->StringGrid->setCurrentCell(15, 1);
             // Neither Return nor event processing follows, so the key alone has to set the flag.
             QTest::keyClick(f->StringGrid, Qt::Key_Z);
         }},
        {"move between grid cells", false,
         [](TMainForm* f) {
             f->StringGrid->setFocus();
             f->StringGrid->setCurrentCell(0, 0);
             QTest::keyClick(f->StringGrid, Qt::Key_Down);
             QTest::keyClick(f->StringGrid, Qt::Key_Tab);
         }},
        {"resize a grid column", false,
         [](TMainForm* f) { f->StringGrid->horizontalHeader()->resizeSection(1, 120); }},
        {"select list entries", false,
         [](TMainForm* f) {
             f->lstSelect1->setCurrentRow(2);
             f->lstSelect2->setCurrentRow(1);
         }},
        {"change the page", false, [](TMainForm* f) { f->PageControl->setCurrentIndex(2); }},
        {"type in the input, paste and clear", false,
         [](TMainForm* f) {
             // The input is not part of the settings, so typing, pasting and clearing leave the
             // flag alone.
             f->PageControl->setCurrentIndex(2);
             f->memPaste->setFocus();
             QTest::keyClick(f->memPaste, Qt::Key_A);
             QApplication::clipboard()->setText(QStringLiteral("x\ty"));
             f->btnPaste->click();
             f->btnAllClear->click();
         }},
        {"make source", false,
         [](TMainForm* f) {
             f->memPaste->setPlainText(QStringLiteral("a\tb\tint"));
             f->btnMakeSrc->click();
         }},
        {"make source while a grid cell's editor is open", false,
         [](TMainForm* f) {
             f->StringGrid->setFocus();
             f->StringGrid->setCurrentCell(3, 2);
             f->StringGrid->editItem(f->StringGrid->item(3, 2));
             f->memPaste->setPlainText(QStringLiteral("a\tb\tint"));
             f->btnMakeSrc->click();
             // Making the source must leave the editor open: committing it would set the flag, as
             // the row with the unchanged cell shows.
             QVERIFY(f->StringGrid->openEditor());
         }},
        {"refused addition", false,
         [](TMainForm* f) {
             // Candidate 0 is in the default order already, so the click ends in the duplicate
             // error and no change.
             f->lstSelect1->setCurrentRow(0);
             f->btnRight->click();
         }},
    };
    return actions;
}

QTEST_MAIN(TestSettingsEditing)
#include "TestSettingsEditing.moc"
