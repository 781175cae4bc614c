// What a keyboard-only user and a screen reader meet: the type table lets Tab out, the windows are
// windows to a screen reader, the generated source reads line by line, every button has a name.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>

#include <memory>

#include "ScriptedPrompts.h"
#include "THelpForm.h"
#include "TMainForm.h"
#include "TSrcForm.h"
#include "TStringGrid.h"
#include "UiTestUtil.h"

namespace {

// The control that Tab (next) or Shift+Tab reaches from `from`, skipping what lies inside it.
QWidget* TabStopBeside(QWidget* from, bool next) {
    // The focus chain is a ring through the whole window, so the walk comes back to `from` in the
    // end. The step is taken before the test, which means `from` itself is returned only when
    // nothing else qualifies.
    QWidget* w = from;
    do {
        // The chain also holds widgets that Tab passes over: those without a Tab focus policy,
        // hidden ones and disabled ones. The ancestor test drops children of `from`, such as an
        // open cell editor, which would otherwise count as the next stop.
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
    } while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
                           from->isAncestorOf(w)));
    return w;
}

// Every accessible object below `iface`, depth first.
void Walk(QAccessibleInterface* iface, QList<QAccessibleInterface*>& out) {
    // A child is added before its own descendants. child() may return null for an index below
    // childCount(), so such entries are skipped. The pointers belong to Qt's accessibility cache:
    // callers must not delete them, nor use them after the widgets are gone.
    for (int i = 0; i < iface->childCount(); ++i) {
        if (QAccessibleInterface* child = iface->child(i)) {
            out << child;
            Walk(child, out);
        }
    }
}

} // namespace

class TestKeyboardAndScreenReaders : public QObject {
    Q_OBJECT

  private:
    // Lives as long as the test object, not just one test, so each start of the main form is given
    // the same ini path.
    QTemporaryDir m_dir;
    // Declared before m_form because the form is started with a raw pointer to it; members are
    // destroyed in reverse order, so the form goes first here too.
    std::unique_ptr<ScriptedPrompts> m_prompts;
    std::unique_ptr<TMainForm> m_form;

  private slots:
    // Qt Test calls this before every test function and every data row, so each row starts with a
    // new form and an empty record of prompts.
    void init() {
        m_prompts = std::make_unique<ScriptedPrompts>();
        m_form = StartMainForm(m_prompts.get(), m_dir.filePath(QStringLiteral("Pelmora.ini")));
    }
    void cleanup() {
        // The form goes first, while the prompts object it was given still exists.
        m_form.reset();
        m_prompts.reset();
    }

    // Tab and Shift+Tab move from cell to cell and out past the last (first) cell; Ctrl+Tab and
    // Ctrl+Shift+Tab leave from any cell. What was typed into an open cell is kept on leaving.
    void typeTableLetsTabOut_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("col");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("leaves"); // 1 forward, -1 backward, 0 stays in the grid
        // Compared only when `leaves` is 0. Rows that leave the grid carry 0, 0 here merely to
        // fill the columns.
        QTest::addColumn<int>("toRow");
        QTest::addColumn<int>("toCol");
        const int tab = Qt::Key_Tab;
        // Qt reports Shift+Tab as Key_Backtab with the Shift modifier still set, so the backward
        // rows pass both.
        const int back = Qt::Key_Backtab;
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        QTest::newRow("Tab in a row") << 5 << 0 << false << tab << none << 0 << 5 << 1;
        // The rows count on a grid of 20 rows by 3 columns: Tab at (5, 2) wraps to (6, 0), and
        // (19, 2) is the last cell, from which Tab goes out.
        QTest::newRow("Tab at a row's end") << 5 << 2 << false << tab << none << 0 << 6 << 0;
        QTest::newRow("Tab while editing") << 5 << 0 << true << tab << none << 0 << 5 << 1;
        QTest::newRow("Tab from the last cell") << 19 << 2 << false << tab << none << 1 << 0 << 0;
        QTest::newRow("Tab from the last cell, editing") << 19 << 2 << true << tab << none << 1 << 0 << 0;
        QTest::newRow("Shift+Tab in a row") << 5 << 1 << false << back << shift << 0 << 5 << 0;
        QTest::newRow("Shift+Tab from the first cell") << 0 << 0 << false << back << shift << -1 << 0 << 0;
        QTest::newRow("Shift+Tab from the first cell, editing")
            << 0 << 0 << true << back << shift << -1 << 0 << 0;
        QTest::newRow("Ctrl+Tab") << 5 << 1 << false << tab << ctrl << 1 << 0 << 0;
        QTest::newRow("Ctrl+Tab, editing") << 5 << 1 << true << tab << ctrl << 1 << 0 << 0;
        QTest::newRow("Ctrl+Shift+Tab") << 5 << 1 << false << back << (ctrl | shift) << -1 << 0 << 0;
        QTest::newRow("Ctrl+Shift+Tab, editing") << 5 << 1 << true << back << (ctrl | shift) << -1 << 0 << 0;
    }
    void typeTableLetsTabOut() {
        QFETCH(int, row);
        QFETCH(int, col);
        QFETCH(bool, editing);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, leaves);
        QFETCH(int, toRow);
        QFETCH(int, toCol);
        TStringGrid* grid = m_form->StringGrid;
        grid->setFocus();
        grid->setCurrentCell(row, col);
        // A precondition: unless the grid really holds the focus now, the focus checks after the
        // key press would prove nothing.
        QCOMPARE(QApplication::focusWidget(), grid);
        QWidget* target = grid;
        if (editing) {
            // With an editor open the key goes to the editor, as it would for a user. setText()
            // changes only the editor, so the item gets "typed" only if the key press commits it.
            grid->editItem(grid->item(row, col));
            QVERIFY(grid->openEditor());
            grid->openEditor()->setText(QStringLiteral("typed"));
            target = grid->openEditor();
        }
        // Worked out before the key is sent, from the focus chain as it stands at that moment. An
        // open editor lies inside the grid and is skipped.
        QWidget* expected = leaves ? TabStopBeside(grid, leaves > 0) : grid;
        QTest::keyClick(target, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        if (leaves) {
            QCOMPARE(QApplication::focusWidget(), expected);
            // A closed editor may be gone or merely hidden, so both are accepted.
            QVERIFY(!grid->openEditor() || !grid->openEditor()->isVisible());
        } else {
            // After a move inside the grid the focus may sit on the grid or on a child of it, such
            // as an editor in the new cell.
            QVERIFY(QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()));
            QCOMPARE(grid->currentRow(), toRow);
            QCOMPARE(grid->currentColumn(), toCol);
        }
        if (editing) {
            // Looks at the starting cell, not the current one: "Tab while editing" ends at (5, 1),
            // but the text must be in (5, 0).
            QCOMPARE(grid->item(row, col)->text(), QStringLiteral("typed"));
        }
    }

    // Each toolbar command has a key, named in its hint, and Tab reaches its button. The keys for
    // paste and clear leave Ctrl+V and Delete to the text area.
    void toolbarCommandsByKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("result"); // what the command did, as checked below
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("Ctrl+O opens") << int(Qt::Key_O) << ctrl << "open dialog";
        QTest::newRow("Ctrl+S saves") << int(Qt::Key_S) << ctrl << "save dialog";
        QTest::newRow("F5 makes source") << int(Qt::Key_F5) << 0 << "source window";
        QTest::newRow("Ctrl+Return makes source") << int(Qt::Key_Return) << ctrl << "source window";
        // The keypad's Enter has its own key code and arrives with KeypadModifier, so it needs a
        // row apart from Return.
        QTest::newRow("Ctrl+Enter makes source")
            << int(Qt::Key_Enter) << int(ctrl | Qt::KeypadModifier) << "source window";
        QTest::newRow("F1 shows help") << int(Qt::Key_F1) << 0 << "help";
        QTest::newRow("Ctrl+Shift+V pastes into the rows")
            << int(Qt::Key_V) << int(ctrl | Qt::ShiftModifier) << "rows pasted";
        QTest::newRow("Ctrl+Shift+Delete clears the rows")
            << int(Qt::Key_Delete) << int(ctrl | Qt::ShiftModifier) << "rows cleared";
        QTest::newRow("Ctrl+V stays the text area's paste")
            << int(Qt::Key_V) << ctrl << "pasted at the caret";
        QTest::newRow("Delete stays the text area's") << int(Qt::Key_Delete) << 0 << "one character deleted";
    }
    void toolbarCommandsByKeyboard() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, result);
        auto* help = new THelpForm(m_form.get());
        // Hidden beforehand, so that finding it visible later can be put down to F1.
        help->hide();
        m_form->setHelpForm(help);
        // The page is brought to the front before the focus is set, since a widget on a hidden
        // page cannot hold the keyboard focus.
        m_form->PageControl->setCurrentWidget(m_form->tabSource);
        QPlainTextEdit* rows = m_form->memPaste;
        rows->setPlainText(QStringLiteral("Address\t住所\tString"));
        rows->setFocus();
        // textCursor() returns a copy, so the moved caret takes effect only through
        // setTextCursor(). At position 0 a paste puts "X" before "Address", and Delete leaves
        // "ddress".
        QTextCursor caret = rows->textCursor();
        caret.setPosition(0);
        rows->setTextCursor(caret);
        QApplication::clipboard()->setText(QStringLiteral("X"));
        QTest::keyClick(rows, static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
        QApplication::processEvents();
        const QString text = rows->toPlainText();
        if (result == QLatin1String("open dialog") || result == QLatin1String("save dialog")) {
            QCOMPARE(m_prompts->asked.size(), 1);
            // The first word of the result is the kind of prompt expected: "open dialog" gives
            // "open".
            QCOMPARE(m_prompts->asked.first().kind, result.section(QLatin1Char(' '), 0, 0));
        } else if (result == QLatin1String("source window")) {
            // Exactly one window, so a key press that ran the command twice would fail here.
            QCOMPARE(m_form->SrcForms().size(), 1);
        } else if (result == QLatin1String("help")) {
            QVERIFY(help->isVisible());
        } else if (result == QLatin1String("rows pasted") || result == QLatin1String("pasted at the caret")) {
            QCOMPARE(text, QStringLiteral("XAddress\t住所\tString"));
        } else if (result == QLatin1String("rows cleared")) {
            QVERIFY(text.isEmpty());
        } else if (result == QLatin1String("one character deleted")) {
            QCOMPARE(text, QStringLiteral("ddress\t住所\tString"));
        }
        // Commands other than open and save must finish without asking the user anything.
        if (!result.contains(QLatin1String("dialog"))) {
            QCOMPARE(m_prompts->asked.size(), 0);
        }
    }

    void toolbarButtonsTakeTheFocusAndNameTheirKeys() {
        // Hints are compared whole, so a change to a button's wording or to its key must be made
        // here as well.
        const QList<std::pair<QToolButton*, QString>> buttons = {
            {m_form->btnOpenIni, QStringLiteral("設定ファイルを開く (Ctrl+O)")},
            {m_form->btnSaveIni, QStringLiteral("設定ファイルを保存 (Ctrl+S)")},
            {m_form->btnPaste, QStringLiteral("貼り付け (Ctrl+Shift+V)")},
            {m_form->btnAllClear, QStringLiteral("クリア (Ctrl+Shift+Del)")},
            {m_form->btnMakeSrc, QStringLiteral("ソース作成 (F5, Ctrl+Return)")},
            {m_form->btnHelp, QStringLiteral("ヘルプ (F1)")},
        };
        for (const auto& [button, hint] : buttons) {
            QCOMPARE(button->toolTip(), hint);
            QVERIFY(button->focusPolicy() & Qt::TabFocus);
        }
        // Shift+Tab from the page tabs goes back through the tool bar.
        m_form->PageControl->tabBar()->setFocus();
        // Sent to whichever widget has the focus. The two steps back fix the order: the help
        // button comes just before the page tabs, and the source button just before help.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m_form->btnHelp);
        QTest::keyClick(m_form->btnHelp, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m_form->btnMakeSrc);
    }

    // A screen reader is told that each form is a window, not a filler panel.
    void formsAreWindows() {
        // Both forms are locals and so are destroyed before cleanup() deletes the main form passed
        // to them.
        THelpForm help(m_form.get());
        TSrcForm src(m_form.get());
        for (QWidget* w : {static_cast<QWidget*>(m_form.get()), static_cast<QWidget*>(&help),
                           static_cast<QWidget*>(&src)}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            QCOMPARE(iface->role(), QAccessible::Window);
            // The name read out must be the window's title, so the three windows can be told apart
            // by ear.
            QCOMPARE(iface->text(QAccessible::Name), w->windowTitle());
        }
    }

    // The generated source is read top to bottom with a line feed between lines, whatever
    // separator the area keeps inside.
    void generatedSourceReadsLineByLine() {
        TSrcForm src(m_form.get());
        std::string member;
        QString expected;
        for (int i = 0; i < 40; ++i) {
            // Lines go in ending with CR LF and are expected back with a single LF, which the
            // character count below depends on.
            member += "\tprivate String\tName" + std::to_string(i) + ";\r\n";
            expected += QStringLiteral("\tprivate String\tName%1;\n").arg(i);
        }
        src.AppendBlocks(member, "", "");
        // A second call must add after the first 40 lines rather than replace them.
        src.AppendBlocks("\tint\tx;\r\n", "", "");
        expected += QStringLiteral("\tint\tx;\n");
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(src.memMember);
        QVERIFY(iface);
        QAccessibleTextInterface* text = iface->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), expected.size());
        QCOMPARE(text->text(0, text->characterCount()), expected);
        QCOMPARE(iface->text(QAccessible::Value), expected);
        // Offsets are the area's own: line 2 starts where the area's second line starts.
        const int second = expected.indexOf(QLatin1Char('\n')) + 1;
        int start = -1;
        int end = -1;
        // The first line is 22 characters plus its line feed, so `second` is 23. The text returned
        // for a line includes its closing line feed.
        QCOMPARE(text->textAtOffset(second, QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("\tprivate String\tName1;\n"));
        QCOMPARE(start, second);
        // Selects one character, 23 to 24, through the accessible interface, then reads it back
        // from the widget's own cursor to show that both count alike.
        text->setSelection(0, second, second + 1);
        QCOMPARE(src.memMember->textCursor().selectionStart(), second);
    }

    // Every button, check box and radio button the three windows show says what it does.
    void everyButtonIsNamed() {
        THelpForm help(m_form.get());
        TSrcForm src(m_form.get());
        for (QWidget* w : {static_cast<QWidget*>(m_form.get()), static_cast<QWidget*>(&help),
                           static_cast<QWidget*>(&src)}) {
            QList<QAccessibleInterface*> all;
            Walk(QAccessible::queryAccessibleInterface(w), all);
            for (QAccessibleInterface* iface : all) {
                if (iface->state().invisible) {
                    continue; // the tool bar's extension button, shown only when buttons overflow
                }
                const QAccessible::Role role = iface->role();
                // Other roles, such as labels and panes, are not checked.
                if (role == QAccessible::PushButton || role == QAccessible::CheckBox ||
                    role == QAccessible::RadioButton || role == QAccessible::ButtonMenu) {
                    // A name of blanks counts as none. On failure the object name tells which
                    // button it was; an interface without a QObject gives an empty message.
                    QVERIFY2(!iface->text(QAccessible::Name).trimmed().isEmpty(),
                             qPrintable(iface->object() ? iface->object()->objectName() : QString()));
                }
            }
        }
    }
};

// Supplies main() with a QApplication, which widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestKeyboardAndScreenReaders)
#include "TestKeyboardAndScreenReaders.moc"
