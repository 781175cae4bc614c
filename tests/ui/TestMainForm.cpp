// The main window driven through its real widgets: start state, page rule, make source with its
// checks, paste and clear, byte limits, unmappable characters, accessible names.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QSvgRenderer>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <memory>
#include <new>

#include "IconPixels.h"
#include "MainFormTest.h"
#include "SourceChecks.h"
#include "SvgIcon.h"
#include "TByteLimitEdit.h"
#include "THelpForm.h"
#include "TMainForm.h"
#include "TRadioGroup.h"
#include "TSrcForm.h"
#include "TStringGrid.h"
#include "UiTestUtil.h"
#include "UiText.h"

namespace {

// One row as the input page takes it: item name, label and type, parted by tabs, with no line
// break at the end. Under the default settings the name becomes the field, the label goes into the
// comments and the type picks the declaration and the initial value.
const QString kExample1Input = QStringLiteral("Address\t住所\tString");
// This and the two texts below end their lines in a bare \n, because they are compared with what
// TSrcForm::AreaText returns. The generator's own lines end in \r\n, as the stub in
// makeSourceSaysWhenMemoryRanOut shows.
const QString kExample1Member =
    QStringLiteral("\t/**\n\t * <p>住所</p>\n\t */\n\tprivate String\tAddress;\n");
const QString kExample1Constructor = QStringLiteral("\tAddress = \"\";\n");
// Getter first, then setter, each followed by an empty line, so the text ends in "}\n\n". The
// brace on the signature's line is the default style; twoRunsOpenTwoWindowsEachWithItsOwnSource
// switches to the other one.
const QString kExample1GetSet = QStringLiteral(
    "\t/**\n\t * <p>住所取得メソッド</p>\n\t *\n\t * @return    住所\n\t * @exception なし\n\t */\n"
    "\tpublic String getAddress(){\n\t\treturn Address;\n\t}\n\n"
    "\t/**\n\t * <p>住所設定メソッド</p>\n\t *\n\t * @param pAddress 住所\n\t * @exception なし\n\t */\n"
    "\tpublic void setAddress( String pAddress ){\n\t\tAddress = pAddress;\n\t}\n\n");

} // namespace

// Start() gives a main window beside an empty folder: no settings file, the defaults.
class TestMainForm : public MainFormTest {
    Q_OBJECT

  private slots:
    void startsWithDefaultsAndSettingsPageInFront() {
        TMainForm* f = Start();
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora"));
        // The settings page is in front, so Paste and Clear, which work on the input page, must
        // start disabled.
        QCOMPARE(f->PageControl->currentWidget(), f->tabMethod);
        QVERIFY(!f->btnPaste->isEnabled());
        QVERIFY(!f->btnAllClear->isEnabled());
        for (QToolButton* b : {f->btnOpenIni, f->btnSaveIni, f->btnMakeSrc, f->btnHelp}) {
            QVERIFY(b->isEnabled());
        }
        QVERIFY(!f->Modified());
        QVERIFY(f->IniFilePath().isEmpty());
        const std::optional<pelmora::GenerationSettings> shown = f->SettingsShown();
        // A failed QVERIFY returns from the test, so the optional is not dereferenced below when
        // it holds nothing.
        QVERIFY(shown.has_value());
        QVERIFY(*shown == pelmora::DefaultSettings());
        QCOMPARE(f->memPaste->toPlainText(), QString());
        QCOMPARE(f->StringGrid->columnWidth(0), 80);
        QCOMPARE(f->StringGrid->columnWidth(1), 80);
        QCOMPARE(f->StringGrid->columnWidth(2), 74);
        QCOMPARE(f->StringGrid->rowHeight(0), 18);
        QCOMPARE(f->StringGrid->horizontalHeader()->height(), 19);
        QCOMPARE(f->btnOpenIni->x(), 4); // the toolbar's indent
        // The count comes first: item(3) is the last of four, and with a shorter list it would be
        // a null pointer.
        QCOMPARE(f->lstSelect1->count(), 4);
        QCOMPARE(f->lstSelect1->item(3)->text(), QStringLiteral("無視データ"));
        // The naming rule starts on prefix and suffix, so those two edits accept input while the
        // fixed name stays disabled until rdoFixName is chosen.
        QVERIFY(!f->edtFixName->isEnabled());
        QVERIFY(f->edtParamTxt01->isEnabled() && f->edtParamTxt02->isEnabled());
        // Our pictures come from the resource and draw.
        for (QToolButton* b : {f->btnOpenIni, f->btnSaveIni, f->btnOpenSheet, f->btnPaste, f->btnAllClear,
                               f->btnMakeSrc, f->btnHelp}) {
            QVERIFY(!b->icon().pixmap(16, 16).isNull());
        }
        QVERIFY(!f->windowIcon().pixmap(32, 32).isNull());
        QVERIFY(!f->PageControl->tabIcon(2).pixmap(16, 16).isNull());
        // Every control is found by its name.
        for (const char* name :
             {"MainToolBar",      "btnOpenIni",    "btnSaveIni",       "btnSep01",      "btnOpenSheet",
              "btnPaste",         "btnAllClear",   "btnSep02",         "btnMakeSrc",    "btnSep03",
              "btnHelp",          "PageControl",   "tabMethod",        "tabComment",    "tabSource",
              "grpDocStyle",      "lstSelect1",    "lstSelect2",       "btnRight",      "btnLeft",
              "grpSeparateStyle", "grpScopeStyle", "grpSetMethod",     "grpDataType",   "StringGrid",
              "rgMethodNameType", "grpParameter",  "rdoFixName",       "edtFixName",    "rdoChgName",
              "edtParamTxt01",    "lblParam",      "edtParamTxt02",    "memMember",     "memGetMethod",
              "memSetMethod",     "memPaste",      "lblCommentMember", "lblCommentGet", "lblCommentSet"}) {
            // The search goes through all levels of children, so a control may move to another
            // parent without breaking this, but renaming it does. The second argument prints the
            // missing name on failure.
            QVERIFY2(f->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
    }

    // The tool bar is flat: no frame, no margin and no spacing, its items edge to edge from its left
    // end.
    void toolBarIsFlat() {
        TMainForm* f = Start();
        QToolBar* bar = f->MainToolBar;
        // Holds the x at which the next item must start. QRect::right() is the last column inside
        // the rectangle, hence the + 1 below: an item at x 0 that is 4 wide has right() 3, so its
        // neighbour must start at 4.
        int right = 0;
        for (QAction* action : bar->actions()) {
            const QWidget* item = bar->widgetForAction(action);
            QVERIFY(item);
            QCOMPARE(item->x(), right);
            right = item->geometry().right() + 1;
        }
        // After the loop the running edge is the end of the last action's widget, so this also
        // requires the help button to be the last item.
        QCOMPARE(f->btnHelp->geometry().right() + 1, right);
    }

    void pageChangeRuleFollowsThePageInFront() {
        TMainForm* f = Start();
        // The order matters: the input page is entered from the start page, from page 1 and from
        // page 0, and left towards both, so enabling and disabling are each seen from either side.
        for (int page : {2, 1, 2, 0, 2}) {
            f->PageControl->setCurrentIndex(page);
            QCOMPARE(f->btnPaste->isEnabled(), page == 2);
            QCOMPARE(f->btnAllClear->isEnabled(), page == 2);
            QVERIFY(f->btnMakeSrc->isEnabled());
        }
        // Turning pages is not a change to the settings, so it must not set the modified state.
        QVERIFY(!f->Modified());
    }

    // Each row gives what is broken, then the message, the page in front, the focused control and
    // the number of source windows expected afterwards. An empty message stands for no error, and
    // an empty focus means the focus is not compared.
    void makeSourceChecks_data() {
        QTest::addColumn<bool>("removeItemName");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("windows");
        const QString needName = QStringLiteral("仕様書項目の並びには[項目名]が必要です。");
        const QString noInput =
            QStringLiteral("ソース作成元が指定されていません。\r\n仕様書の該当部分を貼り付けてください。");
        QTest::newRow("no item name") << true << kExample1Input << needName << "tabMethod"
                                      << "btnRight" << 0;
        // With the item name and the input both missing, a single message is expected: the item
        // name is checked first and its failure ends the command.
        QTest::newRow("both fail: only the first") << true << QString() << needName << "tabMethod"
                                                   << "btnRight" << 0;
        QTest::newRow("empty input") << false << QString() << noInput << "tabSource"
                                     << "memPaste" << 0;
        // Only a wholly empty text counts as no input. Two line breaks hold no row, yet they pass
        // the check and still open a source window.
        QTest::newRow("line breaks only pass")
            << false << QStringLiteral("\n\n") << QString() << "tabSource" << QString() << 1;
    }
    void makeSourceChecks() {
        QFETCH(bool, removeItemName);
        QFETCH(QString, input);
        QFETCH(QString, message);
        QFETCH(QString, page);
        QFETCH(QString, focus);
        QFETCH(int, windows);
        TMainForm* f = Start();
        if (removeItemName) {
            // takeItem() hands the item over to the caller, so it has to be deleted here. In the
            // default order row 0 is the item name, the one entry the command insists on.
            delete f->lstSelect2->takeItem(0);
        }
        f->memPaste->setPlainText(input);
        // The input page is put in front first, so when the item name is missing the command
        // itself has to bring the settings page forward.
        f->PageControl->setCurrentWidget(f->tabSource);
        // Taking an entry out of the list may itself count as a change, so the state is compared
        // with the one just before the click and not with a fixed value.
        const bool modifiedBefore = f->Modified();
        // The results are read straight after this call, so with input this small the command must
        // be finished when click() returns. The 5 MB input of TestLargeInput is different: there
        // the run is still going on at that point.
        f->btnMakeSrc->click();
        // The whole list is compared, so a second message or an unexpected one fails as well as a
        // missing one.
        QCOMPARE(m_prompts->errors(), message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(f->PageControl->currentWidget()->objectName(), page);
        QCOMPARE(f->btnPaste->isEnabled(), page == QLatin1String("tabSource"));
        QCOMPARE(f->btnAllClear->isEnabled(), page == QLatin1String("tabSource"));
        if (!focus.isEmpty()) {
            QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                     focus);
        }
        if (removeItemName) {
            // The refusal prepares the repair: the missing entry is the one selected among the
            // candidates and the focus is on btnRight, so pressing that button adds it back.
            const QList<QListWidgetItem*> sel = f->lstSelect1->selectedItems();
            QCOMPARE(sel.size(), 1);
            QCOMPARE(sel.first()->text(), QStringLiteral("項目名"));
        }
        QCOMPARE(f->SrcForms().size(), windows);
        QCOMPARE(f->Modified(), modifiedBefore);
        QCOMPARE(f->memPaste->toPlainText(), input);
    }

    void makeSourceShowsWorkedExampleOne() {
        TMainForm* f = Start();
        f->memPaste->setPlainText(kExample1Input);
        f->btnMakeSrc->click();
        QVERIFY(m_prompts->asked.isEmpty());
        QCOMPARE(f->SrcForms().size(), 1);
        TSrcForm* src = f->SrcForms().first();
        QVERIFY(src->isVisible());
        QCOMPARE(src->windowTitle(), QStringLiteral("作成ソース"));
        // The main window is the parent and therefore the owner; the source window is destroyed
        // with it.
        QCOMPARE(src->parent(), f);
        QCOMPARE(TSrcForm::AreaText(src->memMember), kExample1Member);
        QCOMPARE(TSrcForm::AreaText(src->memConstructor), kExample1Constructor);
        QCOMPARE(TSrcForm::AreaText(src->memGetSet), kExample1GetSet);
        // Neither filling the input page nor making source touches the settings, so there is
        // nothing to save afterwards.
        QVERIFY(!f->Modified());
        QCOMPARE(f->memPaste->toPlainText(), kExample1Input);
    }

    // A source window opens in all three cases. What differs is the text in it and whether the
    // error is given: a cut-off result is still shown, while an exception leaves nothing to show.
    void makeSourceSaysWhenMemoryRanOut_data() {
        QTest::addColumn<int>("outcome"); // 0 whole, 1 incomplete, 2 std::bad_alloc thrown
        QTest::addColumn<QString>("member");
        QTest::addColumn<QStringList>("errors");
        const QString entry = QStringLiteral("\tprivate String\tAddress;\n");
        const QStringList outOfMemory = {
            QStringLiteral("メモリが足りなくなったため、ソースを最後まで作成できませんでした。\r\n"
                           "作成ソースに表示されているのは途中までです。")};
        QTest::newRow("whole") << 0 << entry << QStringList();
        QTest::newRow("incomplete: shown, and said so") << 1 << entry << outOfMemory;
        QTest::newRow("thrown: an empty window, said so") << 2 << QString() << outOfMemory;
    }
    void makeSourceSaysWhenMemoryRanOut() {
        QFETCH(int, outcome);
        QFETCH(QString, member);
        QFETCH(QStringList, errors);
        StartOptions options;
        // Stands in for the real generator, so running out of memory is played without using any
        // up. The outcome is captured by value, so the function does not refer to this test's
        // locals.
        options.generate = [outcome](const pelmora::GenerationSettings&, std::string_view) {
            if (outcome == 2) {
                // The exception must not escape from the command: it has to end in the same
                // message as an incomplete result, with an empty window.
                throw std::bad_alloc();
            }
            pelmora::GeneratedSource partial;
            partial.memMember = "\tprivate String\tAddress;\r\n";
            // Outcomes 0 and 1 return the same text and differ in this flag alone, so the flag
            // must be what decides on the message.
            partial.complete = outcome == 0;
            return partial;
        };
        TMainForm* f = Start(QStringLiteral("Pelmora.ini"), options);
        f->memPaste->setPlainText(kExample1Input);
        f->btnMakeSrc->click();
        QCOMPARE(m_prompts->errors(), errors);
        QCOMPARE(f->SrcForms().size(), 1);
        TSrcForm* src = f->SrcForms().first();
        QVERIFY(src->isVisible());
        QCOMPARE(TSrcForm::AreaText(src->memMember), member);
        QVERIFY(!f->Modified());
    }

    void twoRunsOpenTwoWindowsEachWithItsOwnSource() {
        TMainForm* f = Start();
        f->memPaste->setPlainText(kExample1Input);
        f->btnMakeSrc->click();
        // Both the input and the brace style change between the runs. The first window must go on
        // showing its old text, so it may not depend on the current state of the main window.
        f->memPaste->setPlainText(QStringLiteral("count\t件数\tint"));
        f->grpScopeStyle->setItemIndex(0);
        f->btnMakeSrc->click();
        const QList<TSrcForm*> forms = f->SrcForms();
        QCOMPARE(forms.size(), 2);
        QVERIFY(forms[0] != forms[1]);
        QCOMPARE(TSrcForm::AreaText(forms[0]->memConstructor), kExample1Constructor);
        // The initial value follows the type: int gives 0 where String gave an empty string
        // literal.
        QCOMPARE(TSrcForm::AreaText(forms[1]->memConstructor), QStringLiteral("\tcount = 0;\n"));
        // The item name is joined to "get" as it was typed, with no capital put in, and style 0
        // sets the opening brace on a line of its own.
        QVERIFY(TSrcForm::AreaText(forms[1]->memGetSet)
                    .contains(QStringLiteral("\tpublic int getcount()\n\t{\n")));
        // Both lie exactly on top of each other, centred over the main window.
        QCOMPARE(forms[0]->pos(), forms[1]->pos());
        // Closing a generated-source window only hides it.
        forms[0]->close();
        // Still two: the closed window stays in the list because it has not been deleted.
        QCOMPARE(f->SrcForms().size(), 2);
        QVERIFY(!forms[0]->isVisible());
        // They end with the main window.
        const QPointer<TSrcForm> first = forms[0];
        const QPointer<TSrcForm> second = forms[1];
        // Destroys the main window, and with it the two source windows. From here on the plain
        // pointers to them dangle; the QPointers above become null when their object dies, so they
        // can still be asked.
        m_form.reset();
        QVERIFY(first.isNull() && second.isNull());
    }

    void makeSourceReadsAGridCellStillBeingEdited() {
        TMainForm* f = Start();
        f->PageControl->setCurrentWidget(f->tabMethod);
        f->StringGrid->setFocus();
        f->StringGrid->setCurrentCell(0, 1); // row 1, Notation "String"
        f->StringGrid->editItem(f->StringGrid->item(0, 1));
        QLineEdit* editor = f->StringGrid->openEditor();
        QVERIFY(editor);
        editor->selectAll();
        // The text is typed but not confirmed: no Enter, and the focus does not leave the editor.
        // The modified state must be set already at this point.
        TypeText(editor, QStringLiteral("文字"));
        QVERIFY(f->Modified());
        f->memPaste->setPlainText(QStringLiteral("Address\t住所\t文字"));
        // click() does not move the focus, so nothing but the command itself can take over the
        // open editor's text. The row below uses the type name 文字, which the table knows only
        // through that edit; the String result proves it was read.
        f->btnMakeSrc->click();
        QCOMPARE(f->SrcForms().size(), 1);
        QCOMPARE(TSrcForm::AreaText(f->SrcForms().first()->memConstructor), kExample1Constructor);
    }

    // é has no code in CP932. Lines and characters are counted from 1 and a tab is one character:
    // in the template's second line the tab, space, asterisk and space come first, so é is the
    // 5th. The fixed name is a single line, so its message gives no position.
    void unmappableCharacterIsReportedWhereItStands_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("place");
        QTest::newRow("input") << "memPaste" << QStringLiteral("Address\t住所\tString\nNam\u00e9\t名\tString")
                               << "tabSource" << QStringLiteral("ソース作成元（2行目の4文字目）");
        QTest::newRow("template") << "memGetMethod" << QStringLiteral("\t/**\n\t * \u00e9\n\t */\n")
                                  << "tabComment"
                                  << QStringLiteral("getメソッド部分のコメント（2行目の5文字目）");
        QTest::newRow("fixed name") << "edtFixName" << QStringLiteral("p\u00e9") << "tabMethod"
                                    << QStringLiteral("固定名");
    }
    void unmappableCharacterIsReportedWhereItStands() {
        QFETCH(QString, control);
        QFETCH(QString, text);
        QFETCH(QString, page);
        QFETCH(QString, place);
        TMainForm* f = Start();
        // The other controls are tested with a good row in place, so that the error for empty
        // input cannot be the one that is reported.
        if (control != QLatin1String("memPaste")) {
            f->memPaste->setPlainText(kExample1Input);
        }
        QWidget* w = f->findChild<QWidget*>(control);
        if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
            area->setPlainText(text);
        } else if (auto* edit = qobject_cast<TByteLimitEdit*>(w)) {
            // The fixed name belongs to this choice, and its edit is disabled until the choice is
            // made. Focus could not land on a disabled edit, and the test expects it there.
            f->rdoFixName->setChecked(true);
            edit->setText(text);
        }
        // Starts from a page other than the expected one, so the right page in front at the end is
        // the command's doing.
        f->PageControl->setCurrentWidget(page == QLatin1String("tabSource") ? f->tabMethod : f->tabSource);
        f->btnMakeSrc->click();
        QCOMPARE(f->SrcForms().size(), 0);
        const QStringList errors = m_prompts->errors();
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().startsWith(place), qPrintable(errors.first()));
        // The message must quote the character and its code point. The next check rules out a
        // question mark, the usual substitute when a character is lost in conversion.
        QVERIFY2(errors.first().contains(QStringLiteral("「\u00e9」(U+00E9)")), qPrintable(errors.first()));
        QVERIFY(!errors.first().contains(QLatin1Char('?')));
        QCOMPARE(f->PageControl->currentWidget()->objectName(), page);
        QCOMPARE(QApplication::focusWidget(), w);
        // In a text area the character itself must be selected, so typing would replace it. For
        // the single-line edit just the focus is compared.
        if (auto* area = qobject_cast<QPlainTextEdit*>(w)) {
            QCOMPARE(area->textCursor().selectedText(), QStringLiteral("\u00e9"));
        }
    }

    void pasteInsertsAtTheCaretAndIgnoresAnEmptyClipboard() {
        TMainForm* f = Start();
        f->PageControl->setCurrentWidget(f->tabSource);
        f->memPaste->setPlainText(QStringLiteral("abcdef"));
        QTextCursor cursor = f->memPaste->textCursor();
        cursor.setPosition(2);
        cursor.setPosition(4, QTextCursor::KeepAnchor); // "cd" selected
        f->memPaste->setTextCursor(cursor);
        // With the clipboard empty, Paste must leave the selected "cd" alone and not replace it
        // with nothing.
        QApplication::clipboard()->clear();
        f->btnPaste->click();
        QCOMPARE(f->memPaste->toPlainText(), QStringLiteral("abcdef"));
        QApplication::clipboard()->setText(QStringLiteral("項目\t型"));
        f->btnPaste->click();
        // The selection is replaced and the text around it stays: "ab", the clipboard's text,
        // "ef".
        QCOMPARE(f->memPaste->toPlainText(), QStringLiteral("ab項目\t型ef"));
        QVERIFY(m_prompts->asked.isEmpty());
        QVERIFY(!f->Modified());
    }

    void clearEmptiesTheInputAndFocusesIt() {
        TMainForm* f = Start();
        f->PageControl->setCurrentWidget(f->tabSource);
        f->memPaste->setPlainText(kExample1Input);
        // The focus is put outside the input area first, so finding it there afterwards is due to
        // the command.
        f->btnOpenIni->setFocus();
        f->btnAllClear->click();
        QCOMPARE(f->memPaste->toPlainText(), QString());
        QCOMPARE(QApplication::focusWidget(), f->memPaste);
        QVERIFY(!f->Modified());
    }

    // The limits are in CP932 bytes, not characters, so the same edit holds 64 Latin letters or 32
    // kanji.
    void editsRefuseTypingPastTheirByteLimit_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<int>("limit");
        QTest::newRow("fixed name") << "edtFixName" << 64;
        QTest::newRow("prefix") << "edtParamTxt01" << 32;
        QTest::newRow("suffix") << "edtParamTxt02" << 32;
    }
    void editsRefuseTypingPastTheirByteLimit() {
        QFETCH(QString, edit);
        QFETCH(int, limit);
        TMainForm* f = Start();
        // The two choices enable different edits, and setFocus() and typing need an enabled one,
        // so the choice is set to suit the edit under test.
        f->rdoFixName->setChecked(edit == QLatin1String("edtFixName"));
        f->rdoChgName->setChecked(edit != QLatin1String("edtFixName"));
        auto* e = f->findChild<TByteLimitEdit*>(edit);
        QVERIFY(e && e->isEnabled());
        e->setFocus();
        // Starts three bytes short. With limit 64 that is 61: the first kanji makes 63, the second
        // would make 65 and is refused, the half-width ｱ makes 64, and then even a single "b" is
        // too much.
        e->setText(QString(limit - 3, QLatin1Char('a')));
        e->end(false);
        TypeText(e, QStringLiteral("桁")); // two bytes: limit - 1
        QCOMPARE(Cp932ByteLength(e->text()), limit - 1);
        TypeText(e, QStringLiteral("桁")); // would make limit + 1: refused
        QCOMPARE(Cp932ByteLength(e->text()), limit - 1);
        TypeText(e, QStringLiteral("ｱ")); // half-width katakana is one byte
        QCOMPARE(Cp932ByteLength(e->text()), limit);
        TypeText(e, QStringLiteral("b"));
        QCOMPARE(Cp932ByteLength(e->text()), limit);
        // A paste keeps the whole characters that fit, at the caret or over the selection.
        e->setText(QString(limit - 3, QLatin1Char('a')));
        e->end(false);
        // With limit 64, 61 bytes stand already: ｱ brings 62 and 漢 64, so 字 and b are left off. A
        // kanji is taken whole or not at all, never half of its two bytes.
        QApplication::clipboard()->setText(QStringLiteral("ｱ漢字b"));
        e->paste();
        QCOMPARE(e->text(), QString(limit - 3, QLatin1Char('a')) + QStringLiteral("ｱ漢"));
        e->paste(); // nothing fits: nothing changes
        QCOMPARE(e->text(), QString(limit - 3, QLatin1Char('a')) + QStringLiteral("ｱ漢"));
        e->setText(QStringLiteral("abcdef"));
        e->setSelection(1, 2); // "bc"
        // The selected "bc" gives its room back: 6 - 2 leaves 4 bytes, so with limit 64 there is
        // space for 60 of the 64 X. The caret ends behind them, at 1 + 60 = 61, which is limit -
        // 3.
        QApplication::clipboard()->setText(QString(limit, QLatin1Char('X')));
        e->paste();
        QCOMPARE(e->text(),
                 QStringLiteral("a") + QString(limit - 4, QLatin1Char('X')) + QStringLiteral("def"));
        QCOMPARE(e->cursorPosition(), limit - 3);
        // A longer text set by the program is kept whole; deleting from it works, growing does not.
        const QString longText = QString(limit + 6, QLatin1Char('x'));
        // With limit 64 this is 70 characters. Backspace leaves 69, still over the limit, and the
        // letter typed next is refused, so the length stays at 69.
        e->setText(longText);
        QCOMPARE(e->text(), longText);
        e->end(false);
        QTest::keyClick(e, Qt::Key_Backspace);
        QCOMPARE(e->text().size(), limit + 5);
        TypeText(e, QStringLiteral("y"));
        QCOMPARE(e->text().size(), limit + 5);
    }

    void helpCommandShowsTheOneHelpWindow() {
        TMainForm* f = Start();
        // The main window owns the help window as its child, and setHelpForm() tells it which one
        // the command has to show.
        auto* help = new THelpForm(f);
        f->setHelpForm(help);
        QVERIFY(!help->isVisible());
        f->btnHelp->click();
        QVERIFY(help->isVisible());
        // A second click with the window already open must reuse it; the count of children below
        // would reveal another one.
        f->btnHelp->click();
        QCOMPARE(f->findChildren<THelpForm*>().size(), 1);
        QCOMPARE(f->HelpForm(), help);
    }

    void accessibleNamesAreThoseAPersonWouldUse() {
        TMainForm* f = Start();
        const QList<QPair<QWidget*, QString>> expected = {
            {f->btnOpenIni, QStringLiteral("設定ファイルを開く")},
            {f->btnSaveIni, QStringLiteral("設定ファイルを保存")},
            {f->btnOpenSheet, QStringLiteral("仕様書ファイルを開く")},
            {f->btnPaste, QStringLiteral("貼り付け")},
            {f->btnAllClear, QStringLiteral("クリア")},
            {f->btnMakeSrc, QStringLiteral("ソース作成")},
            {f->btnHelp, QStringLiteral("ヘルプ")},
            {f->btnRight, QStringLiteral("選択した項目の下に追加します")},
            {f->btnLeft, QStringLiteral("削除します")},
            {f->memPaste, QStringLiteral("ソース作成元")},
            {f->memMember, QStringLiteral("メンバ宣言部")},
            {f->memGetMethod, QStringLiteral("getメソッド部分")},
            {f->memSetMethod, QStringLiteral("setメソッド部分")},
            {f->lstSelect1, QStringLiteral("候補")},
            {f->lstSelect2, QStringLiteral("並び順")},
            {f->StringGrid, QStringLiteral("データ型と初期値")},
            {f->edtFixName, QStringLiteral("固定名")},
        };
        for (const auto& [widget, name] : expected) {
            // Asks through Qt's accessibility interface, the way a screen reader does, so the name
            // heard is tested and not just a property. The interface belongs to Qt's cache and
            // must not be deleted here.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), name);
        }
        // The keys stand in the tool tip but not in the accessible name, which is the bare
        // command.
        QCOMPARE(f->btnMakeSrc->toolTip(), QStringLiteral("ソース作成 (F5, Ctrl+Return)"));
        f->memPaste->setPlainText(kExample1Input);
        f->btnMakeSrc->click();
        TSrcForm* src = f->SrcForms().first();
        for (const auto& [widget, name] : QList<QPair<QWidget*, QString>>{
                 {src->btnAllCopy, QStringLiteral("すべてコピー")},
                 {src->btnMemCopy, QStringLiteral("メンバ宣言部のみコピー")},
                 {src->btnConCopy, QStringLiteral("Constructor部分のみコピー")},
                 {src->btnGetCopy, QStringLiteral("get, set メソッド部分のみコピー")},
                 {src->memMember, QStringLiteral("メンバ宣言部")}}) {
            QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name), name);
        }
    }

    // An entry such as "grpScopeStyle/1" means the button at index 1 in that radio group. Alt+M
    // and Alt+S occur on both pages with different targets, so the page in front has to decide
    // which control answers.
    void accessKeysMoveTheFocus_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::newRow("Alt+M order") << 0 << int(Qt::Key_M) << "lstSelect1";
        QTest::newRow("Alt+S separator") << 0 << int(Qt::Key_S) << "grpSeparateStyle/0";
        QTest::newRow("Alt+C braces") << 0 << int(Qt::Key_C) << "grpScopeStyle/1";
        QTest::newRow("Alt+V null policy") << 0 << int(Qt::Key_V) << "grpSetMethod/1";
        QTest::newRow("Alt+D type table") << 0 << int(Qt::Key_D) << "StringGrid";
        QTest::newRow("Alt+P naming rule") << 0 << int(Qt::Key_P) << "rdoChgName";
        QTest::newRow("Alt+M member template") << 1 << int(Qt::Key_M) << "memMember";
        QTest::newRow("Alt+G get template") << 1 << int(Qt::Key_G) << "memGetMethod";
        QTest::newRow("Alt+S set template") << 1 << int(Qt::Key_S) << "memSetMethod";
    }
    void accessKeysMoveTheFocus() {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QString, focus);
        TMainForm* f = Start();
        f->PageControl->setCurrentIndex(page);
        // Starts on the tab bar, outside the controls of the page, so reaching the expected one
        // takes the access key.
        f->PageControl->tabBar()->setFocus();
        QTest::keyClick(f, static_cast<Qt::Key>(key), Qt::AltModifier);
        QWidget* expected = nullptr;
        if (focus.contains(QLatin1Char('/'))) {
            const QStringList parts = focus.split(QLatin1Char('/'));
            expected = f->findChild<TRadioGroup*>(parts[0])->item(parts[1].toInt());
        } else {
            expected = f->findChild<QWidget*>(focus);
        }
        QCOMPARE(QApplication::focusWidget(), expected);
    }

    // The make-source command checks the rows it generates from. A row the compiler would refuse is
    // listed under the areas with the count in the title, and activating its entry selects that
    // row whole on the input page, with the main window in front.
    void findingsPointAtTheirRow_data() {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<int>("badLine");
        QTest::addColumn<QString>("badRow");
        QTest::addColumn<bool>("doubleClick");
        // Lines are counted from 1. The bad row stands between good ones here, then on a last line
        // without a line break, and in the third case it is the later of two equal names that must
        // be marked, not the first.
        QTest::newRow("name starts with a digit, Enter")
            << QStringLiteral("Address\t住所\tString\n1abc\t番号\tint\nTEL\t電話\tString\n") << 2
            << QStringLiteral("1abc\t番号\tint") << false;
        QTest::newRow("keyword on the last line, double-click")
            << QStringLiteral("Address\t住所\tString\nTEL\t電話\tString\nclass\t区分\tint") << 3
            << QStringLiteral("class\t区分\tint") << true;
        QTest::newRow("same name twice, CR LF rows")
            << QStringLiteral("Address\t住所\tString\r\nTEL\t電話\tString\r\nAddress\t住所2\tString\r\n") << 3
            << QStringLiteral("Address\t住所2\tString") << false;
    }
    void findingsPointAtTheirRow() {
        QFETCH(QString, rows);
        QFETCH(int, badLine);
        QFETCH(QString, badRow);
        QFETCH(bool, doubleClick);
        TMainForm* f = Start();
        f->memPaste->setPlainText(rows);
        f->PageControl->setCurrentWidget(f->tabSource);
        f->btnMakeSrc->click();
        QCOMPARE(f->SrcForms().size(), 1);
        TSrcForm* src = f->SrcForms().last();
        // The list is clicked by position further down and its panel must be visible, so the
        // window has to be on the screen first.
        QVERIFY(QTest::qWaitForWindowExposed(src));

        std::string input;
        QVERIFY(ui::MemoToCp932(f->memPaste->toPlainText(), input));
        // The expected findings come from the checker run on the same input, so the test stays
        // valid when a check is added. Only the line of the bad row is fixed in the data.
        const std::vector<pelmora::Finding> expected =
            pelmora::CheckSource(pelmora::DefaultSettings(), input);
        QVERIFY(!expected.empty());
        QVERIFY(src->pnlFindings->isVisible());
        QCOMPARE(src->lblFindings->text(), QStringLiteral("指摘事項(&F)（%1件）").arg(expected.size()));
        QCOMPARE(src->lstFindings->count(), int(expected.size()));
        // The areas keep their heights: the window grew by the list.
        QCOMPARE(src->pnlMember->height(), 105);
        QListWidgetItem* bad = nullptr;
        for (int i = 0; i < src->lstFindings->count(); ++i) {
            QListWidgetItem* item = src->lstFindings->item(i);
            QVERIFY(item->text().contains(QStringLiteral("%1行目").arg(item->data(Qt::UserRole).toInt())));
            // Each entry carries its line number under Qt::UserRole. One row may have several
            // findings, so the first entry for the line is kept.
            if (item->data(Qt::UserRole).toInt() == badLine && !bad) {
                bad = item;
            }
        }
        QVERIFY(bad);

        // The user has moved on: another page in front, the caret elsewhere, the source window active.
        f->PageControl->setCurrentWidget(f->tabMethod);
        f->memPaste->moveCursor(QTextCursor::Start);
        src->activateWindow();
        // Activation is up to the window system and comes later, and focus and keys depend on the
        // active window, so the test waits before it goes on.
        QVERIFY(QTest::qWaitForWindowActive(src));
        src->lstFindings->setFocus();
        // Enter acts on the current entry, so it has to be set before the key is sent.
        src->lstFindings->setCurrentItem(bad);
        if (doubleClick) {
            // Through the window, which gets the press and release before the double click, as
            // from a real mouse; the widget overload sends the double click alone.
            const QPoint at =
                src->lstFindings->viewport()->mapTo(src, src->lstFindings->visualItemRect(bad).center());
            QTest::mouseDClick(src->windowHandle(), Qt::LeftButton, {}, at);
        } else {
            QTest::keyClick(src->lstFindings, Qt::Key_Return);
        }
        QCOMPARE(f->PageControl->currentWidget(), f->tabSource);
        // The row is selected without its line break, which selectedText() would show as an
        // additional character at the end.
        QCOMPARE(f->memPaste->textCursor().selectedText(), badRow);
        // The main window becomes active some time after the request, so this is retried; the
        // focus widget is compared after that because it depends on which window is active.
        QTRY_VERIFY(f->isActiveWindow());
        QCOMPARE(QApplication::focusWidget(), f->memPaste);
        QVERIFY(!f->Modified());
    }

    void cleanRowsShowNoFindings() {
        TMainForm* f = Start();
        // These names are the good counterparts of the bad ones above: Japanese characters, a
        // digit that is not in front, and a leading underscore must pass without a finding.
        f->memPaste->setPlainText(QStringLiteral("Address\t住所\tString\n住所2\t住所\tString\n_x\tx\tint\n"));
        f->btnMakeSrc->click();
        TSrcForm* src = f->SrcForms().last();
        QVERIFY(QTest::qWaitForWindowExposed(src));
        QCOMPARE(src->lstFindings->count(), 0);
        // isHidden() asks about the panel itself, whereas !isVisible() would also hold if just a
        // parent were hidden.
        QVERIFY(src->pnlFindings->isHidden());
        // The window has the size of one without a list: nothing but the areas below the tabs.
        QCOMPARE(src->stkSrc->geometry().bottom(), src->rect().bottom());
    }

    // The windows draw their pictures themselves, each file parsed once; what a user sees must be
    // what Qt's own SVG icons draw, to the pixel, in every mode and at a high pixel density too.
    void iconsDrawAsQtsSvgIcons_data() {
        // side is in logical pixels and ratio multiplies it: 16 at 2.0 is drawn 32 pixels wide, 16
        // at 1.5 is 24. An empty disabledFile means the greyed picture is derived from the normal
        // one.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("disabledFile");
        QTest::addColumn<int>("side");
        QTest::addColumn<qreal>("ratio");
        QTest::addColumn<bool>("greyedFirst"); // the modes the style makes asked for before the normal one
        const QString arrow = QStringLiteral(":/icons/arrow_right.svg");
        const QString arrowDisabled = QStringLiteral(":/icons/arrow_right_disabled.svg");
        QTest::newRow("tool button, greyed when disabled")
            << QStringLiteral(":/icons/paste.svg") << QString() << 16 << 1.0 << false;
        QTest::newRow("tool button, twice the pixels")
            << QStringLiteral(":/icons/makesrc.svg") << QString() << 16 << 2.0 << false;
        QTest::newRow("copy button") << QStringLiteral(":/icons/copy_all.svg") << QString() << 20 << 1.0
                                     << false;
        QTest::newRow("tab") << QStringLiteral(":/icons/tab_source.svg") << QString() << 16 << 1.5 << false;
        QTest::newRow("window, large")
            << QStringLiteral(":/icons/app.svg") << QString() << 256 << 1.0 << false;
        QTest::newRow("tool button, greyed picture asked for first")
            << QStringLiteral(":/icons/clear.svg") << QString() << 24 << 1.0 << true;
        QTest::newRow("arrow with its own disabled picture") << arrow << arrowDisabled << 16 << 1.0 << false;
        QTest::newRow("arrow, twice the pixels") << arrow << arrowDisabled << 16 << 2.0 << false;
    }

    void iconsDrawAsQtsSvgIcons() {
        QFETCH(QString, file);
        QFETCH(QString, disabledFile);
        QFETCH(int, side);
        QFETCH(qreal, ratio);
        QFETCH(bool, greyedFirst);
        // No main window is started in this test, so it sets up the resources itself; the paths
        // beginning with ":/" are looked up there.
        ui::InitResources();
        QIcon qts(file);
        if (!disabledFile.isEmpty()) {
            qts.addFile(disabledFile, QSize(), QIcon::Disabled);
        }
        const QIcon ours = ui::SvgIcon(file, disabledFile);
        QList<QIcon::Mode> modes{QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
        if (greyedFirst) {
            // The order becomes Selected, Active, Disabled, Normal, so a picture kept from one
            // request must not spoil a later one in another mode.
            std::reverse(modes.begin(), modes.end());
        }
        for (const QIcon::Mode mode : std::as_const(modes)) {
            const QImage expected = qts.pixmap(QSize(side, side), ratio, mode).toImage();
            // A null picture means Qt has no engine for SVG files here, so there is nothing to
            // compare with and the row is skipped, not failed.
            if (expected.isNull()) {
                QSKIP("Qt's SVG icon engine is not installed");
            }
            const QImage drawn = ours.pixmap(QSize(side, side), ratio, mode).toImage();
            QCOMPARE(drawn.size(), expected.size());
            // Both sides are brought to one pixel format first, so that a difference in storage
            // does not count as a difference in the picture.
            QCOMPARE(drawn.convertToFormat(expected.format()), expected);
            QCOMPARE(ours.actualSize(QSize(side, side), mode), qts.actualSize(QSize(side, side), mode));
        }
    }

    // The pictures drawn while building the program stand in for drawing them at start: each must be
    // what Qt's own SVG icon draws at that size, in the table and as the icon shows it.
    void iconsDrawnWhileBuildingAreQtsPictures_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("picture");
        // The rows are read from the table itself, one for each picture of each file, so a newly
        // added picture is tested without a change here. The row's name carries the path and size.
        for (int f = 0; f < ui::icon_pixels::kFileCount; ++f) {
            const ui::icon_pixels::File& file = ui::icon_pixels::kFiles[f];
            for (int p = 0; p < file.pictureCount; ++p) {
                QTest::addRow("%s %dx%d", file.path, file.pictures[p].width, file.pictures[p].height)
                    << QString::fromLatin1(file.path) << p;
            }
        }
    }

    void iconsDrawnWhileBuildingAreQtsPictures() {
        QFETCH(QString, file);
        QFETCH(int, picture);
        ui::InitResources();
        const ui::icon_pixels::File* table = nullptr;
        for (int f = 0; f < ui::icon_pixels::kFileCount; ++f) {
            if (file == QLatin1String(ui::icon_pixels::kFiles[f].path)) {
                table = &ui::icon_pixels::kFiles[f];
            }
        }
        QVERIFY(table);
        const ui::icon_pixels::Picture& drawn = table->pictures[picture];
        const QSize size(drawn.width, drawn.height);
        const QImage expected = QIcon(file).pixmap(size).toImage();
        if (expected.isNull()) {
            QSKIP("Qt's SVG icon engine is not installed");
        }
        // The table also records the size the SVG file gives for itself, which must still agree
        // with the file.
        QCOMPARE(QSvgRenderer(file).defaultSize(), QSize(table->width, table->height));
        // The image uses the table's memory without copying it. A pixel takes 4 bytes and the rows
        // follow each other without padding, so a picture 16 wide has 64 bytes a row.
        const QImage inTable(reinterpret_cast<const uchar*>(drawn.pixels), drawn.width, drawn.height,
                             drawn.width * 4, QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(inTable.convertToFormat(expected.format()), expected);
        // The same size is now asked of the icon, so a right table that the icon reads wrongly is
        // caught too.
        const QImage shown = ui::SvgIcon(file).pixmap(size).toImage();
        QCOMPARE(shown.convertToFormat(expected.format()), expected);
    }

    // The templates get their fixed-pitch font when their page is first shown; it must be there by
    // the time the page is, with tab stops measured in it.
    void templatesShowInTheFixedPitchFont() {
        TMainForm* f = Start();
        for (QPlainTextEdit* area : {f->memMember, f->memGetMethod, f->memSetMethod, f->memClassTemplate}) {
            // Bringing the page to the front is what sets the font, so each area's own page is
            // shown before it is looked at.
            f->PageControl->setCurrentWidget(area == f->memClassTemplate ? f->tabClass : f->tabComment);
            QVERIFY(area->isVisible());
            QCOMPARE(area->font(), ui::FixedFont());
            // A tab stop is a distance in pixels, so it has to be measured in the font in use:
            // eight columns of the fixed pitch.
            QCOMPARE(area->tabStopDistance(),
                     8 * QFontMetricsF(ui::FixedFont()).horizontalAdvance(QLatin1Char('x')));
        }
    }

    void tabTypesATabInTheInputAndTemplates() {
        TMainForm* f = Start();
        for (QPlainTextEdit* area : {f->memPaste, f->memMember}) {
            f->PageControl->setCurrentWidget(area == f->memPaste ? f->tabSource : f->tabComment);
            area->setFocus();
            area->moveCursor(QTextCursor::Start);
            QTest::keyClick(area, Qt::Key_Tab);
            // The focus staying on the area shows that Tab was taken as text and not as a step to
            // the next control.
            QCOMPARE(QApplication::focusWidget(), area);
            QVERIFY(area->toPlainText().startsWith(QLatin1Char('\t')));
        }
    }
};

// Makes the QApplication and runs the private slots; a slot ending in _data supplies the rows for
// the test it is named after. The moc output is included below because the Q_OBJECT class is
// defined in this source file.
QTEST_MAIN(TestMainForm)
#include "TestMainForm.moc"
