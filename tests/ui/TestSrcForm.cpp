// The generated-source window's copy commands against the clipboard.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include "ClassGenerator.h"
#include "JavaImports.h"
#include "ScriptedPrompts.h"
#include "TSrcForm.h"
#include "UiTestUtil.h"
#include "UiText.h"

// The tests build a TSrcForm directly, without the main form, and fill it in one of three ways:
// raw blocks through AppendBlocks(), ready documents through AppendDocuments(), or the class page
// through SetClassParts(). Results are read from the clipboard, from saved files and from the
// messages ScriptedPrompts records, so each test that needs prompts hands its own to the form with
// SetPrompts().
class TestSrcForm : public QObject {
    Q_OBJECT

  private:
    // The three blocks for one field, as bytes with CR LF; the areas show them as text with plain
    // line breaks. The expected strings of the single-copy test spell out the same lines and must
    // change with them.
    static const std::string kMember;
    static const std::string kConstructor;
    static const std::string kGetSet;

    // This appends, so a second call on the same form would double the text.
    static void Fill(TSrcForm& form) { form.AppendBlocks(kMember, kConstructor, kGetSet); }

    // The class page as the make-source command fills it for worked example 1, with the class
    // name and package the settings remember.
    static void FillClass(TSrcForm& form) {
        pelmora::GenerationSettings s = pelmora::DefaultSettings();
        s.ClassName = "Customer";
        s.ClassPackage = "com.example";
        std::string input;
        // A character that code page 932 lacks would fail here. The failed check leaves only this
        // helper, and the calling test would go on with an unfilled form.
        QVERIFY(ui::ToCp932(QStringLiteral("Address\t住所\tString\r\n"), input));
        form.SetClassParts(s, pelmora::GenerateSource(s, input),
                           pelmora::ImportsFor(pelmora::UsedDataTypes(s, input)));
        // Typed in after SetClassParts(), so the class shown matches the reference file only if it
        // follows edits of the fields.
        form.edtClassComment->setText(QStringLiteral("顧客"));
    }
    static QByteArray ReadFile(const QString& path) {
        QFile f(path);
        // An unreadable file gives a marker text, so a missing file cannot pass for an empty one
        // in a comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The class file of worked example 1 as saved: code page 932 bytes with CR LF.
    static QByteArray Example1Class() {
        return ReadFile(qEnvironmentVariable("PELMORA_TEST_DATA") + "/engine/example1-class.cp932.ref");
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

  private slots:
    // A known text in the clipboard lets a test tell a command that copied nothing from one that
    // copied an empty string.
    void init() { QApplication::clipboard()->setText(QStringLiteral("before")); }

    void layoutAndButtons() {
        QWidget owner;
        TSrcForm form(&owner);
        QCOMPARE(form.windowTitle(), QStringLiteral("作成ソース"));
        QCOMPARE(form.splitter->count(), 3);
        QCOMPARE(form.spl001->objectName(), QStringLiteral("spl001"));
        QCOMPARE(form.btnAllCopy->toolTip(), QStringLiteral("すべてコピー"));
        QCOMPARE(form.btnAllCopy->iconSize(), QSize(20, 20));
        // Tab moves on to the next control instead of typing a tab into the source.
        QVERIFY(form.memMember->tabChangesFocus());
        QCOMPARE(form.memMember->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(form.memMember->toPlainText().isEmpty());
        // A 29-pixel toolbar whose first button sits 4 pixels in.
        form.show();
        // Sizes and positions are settled only once the window is laid out and shown, so the pixel
        // checks have to wait for this.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.ToolBar->height(), 29);
        QCOMPARE(form.btnAllCopy->x(), 4);
        QCOMPARE(form.btnAllCopy->size(), QSize(27, 26));
    }

    // Dragging a bar sets the height of the area above it; the last area takes up the difference.
    // An area dragged to 30 pixels or less closes, and dragging the bar down again reopens it.
    void splittersResizeCloseAndReopenTheAreaAbove() {
        QWidget owner;
        TSrcForm form(&owner);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The heights add up to 423, and every step below keeps that sum: what one area loses, the
        // last one gains.
        const QList<int> start = {105, 144, 174};
        QCOMPARE(form.splitter->sizes(), start);
        const int total = 105 + 144 + 174;
        const auto drag = DragSplitterBar;
        // 105 - 45 = 60, and the last area grows to 423 - 60 - 144 = 219.
        drag(form.spl001, -45); // member area to 60
        QCOMPARE(form.splitter->sizes(), QList<int>({60, 144, total - 60 - 144}));
        drag(form.spl001, -29); // to 31: still open
        QCOMPARE(form.splitter->sizes()[0], 31);
        // 31 - 1 = 30 is the first height that closes the area. It drops to 0 and not to 30, so
        // the last area gets 423 - 144 = 279.
        drag(form.spl001, -1); // to 30: closed
        QCOMPARE(form.splitter->sizes(), QList<int>({0, 144, total - 144}));
        drag(form.spl001, 20); // not yet past 30: stays closed
        QCOMPARE(form.splitter->sizes()[0], 0);
        // Counted from 0: the earlier 20 pixels left no trace, or the area would now be 70 high.
        drag(form.spl001, 50); // reopened
        QCOMPARE(form.splitter->sizes(), QList<int>({50, 144, total - 50 - 144}));
        // 144 - 120 = 24 is below the limit, so the middle area closes too. The member area above
        // keeps its 50, and the last one takes 423 - 50 = 373.
        drag(form.spl002, -120); // constructor area to 24: closed
        QCOMPARE(form.splitter->sizes(), QList<int>({50, 0, total - 50}));
    }

    void copyAllJoinsTheLinesOfTheThreeAreas_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("constructor");
        QTest::addColumn<QString>("getSet");
        QTest::addColumn<QString>("expected");
        // A final line break ends its line and does not start an empty one, so the areas join
        // without gaps. Only the get/set text, which ends in two breaks, leaves one blank line at
        // the end.
        QTest::newRow("as generated")
            << "\t/**\n\tprivate int\ta;\n\tprivate int\tb;\n"
            << "\ta = 0;\n\tb = 0;\n"
            << "\tg\n\n"
            << "\t/**\r\n\tprivate int\ta;\r\n\tprivate int\tb;\r\n\ta = 0;\r\n\tb = 0;\r\n\tg\r\n\r\n";
        // The missing break after m2 is added, or c1 would run on in the same line.
        QTest::newRow("member's final break deleted") << "m1\nm2"
                                                      << "c1\n"
                                                      << "g1\n"
                                                      << "m1\r\nm2\r\nc1\r\ng1\r\n";
        // Blank lines inside an area are lines and stay, both before and after the m. The empty
        // middle area adds nothing, not even a blank line, and the g gets the break it lacks.
        QTest::newRow("blank lines kept") << "\n\nm\n\n"
                                          << QString() << "g"
                                          << "\r\n\r\nm\r\n\r\ng\r\n";
        // Empty areas before and after add no line either.
        QTest::newRow("only the middle area") << QString() << "c" << QString() << "c\r\n";
    }
    // Runs once for each row of the _data slot; the columns are fetched by name, so the names
    // there and here have to agree.
    void copyAllJoinsTheLinesOfTheThreeAreas() {
        QFETCH(QString, member);
        QFETCH(QString, constructor);
        QFETCH(QString, getSet);
        QFETCH(QString, expected);
        QWidget owner;
        TSrcForm form(&owner);
        form.memMember->setPlainText(member);
        form.memConstructor->setPlainText(constructor);
        form.memGetSet->setPlainText(getSet);
        form.btnAllCopy->click();
        QCOMPARE(Clipboard(), expected);
    }

    void copyAllNeverBreaksAWrappedLine() {
        QWidget owner;
        TSrcForm form(&owner);
        form.show();
        const QString longLine = QString(400, QLatin1Char('x'));
        form.memMember->setPlainText(longLine);
        // A plain text edit's layout counts its height in lines, not pixels. More than 1 for a
        // text without breaks proves that the line is wrapped on screen, so the copy below really
        // is tested against wrapping.
        QVERIFY(form.memMember->document()->documentLayout()->documentSize().height() > 1);
        form.btnAllCopy->click();
        QCOMPARE(Clipboard(), longLine + QStringLiteral("\r\n"));
    }

    void copyAllKeepsFocusAndSelection() {
        QWidget owner;
        TSrcForm form(&owner);
        Fill(form);
        form.show();
        form.activateWindow();
        // Only an active window has a focus widget, so without this wait the focus check below
        // could fail for reasons outside the form.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.memGetSet->setFocus();
        QTextCursor cursor = form.memGetSet->textCursor();
        cursor.setPosition(1);
        // KeepAnchor leaves the anchor at 1 and moves the cursor to 5, which selects the
        // characters between them.
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        form.memGetSet->setTextCursor(cursor);
        form.btnAllCopy->click();
        // Copying everything reads the areas without touching focus or selection, unlike the
        // single copy buttons, which move both to their area.
        QCOMPARE(QApplication::focusWidget(), form.memGetSet);
        QCOMPARE(form.memGetSet->textCursor().selectionStart(), 1);
        QCOMPARE(form.memGetSet->textCursor().selectionEnd(), 5);
        QVERIFY(Clipboard().startsWith(QStringLiteral("\t/**\r\n")));
    }

    void singleCopyFocusesSelectsAndCopiesTheArea() {
        QWidget owner;
        TSrcForm form(&owner);
        Fill(form);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // The user deleted the constructor area's final line break: the copy ends without one.
        QTextCursor end(form.memConstructor->document());
        // This cursor is separate from the area's own, so the edit changes the text and not what
        // the user has selected. With the last break gone, the document ends right after the
        // semicolon.
        end.movePosition(QTextCursor::End);
        end.deletePreviousChar();
        // A single copy takes the area's text as it stands, with CR LF for its breaks. So the
        // constructor text stays without a final break here, where copying all areas would add
        // one.
        const struct {
            QToolButton* button;
            QPlainTextEdit* area;
            QString expected;
        } cases[] = {
            {form.btnMemCopy, form.memMember,
             QStringLiteral("\t/**\r\n\t * <p>住所</p>\r\n\t */\r\n\tprivate String\tAddress;\r\n")},
            {form.btnConCopy, form.memConstructor, QStringLiteral("\tAddress = \"\";")},
            {form.btnGetCopy, form.memGetSet,
             QStringLiteral("\tpublic String getAddress(){\r\n\t\treturn Address;\r\n\t}\r\n\r\n")},
        };
        for (const auto& c : cases) {
            c.button->click();
            QCOMPARE(Clipboard(), c.expected);
            QCOMPARE(QApplication::focusWidget(), c.area);
            // Only the lengths are compared, because selectedText() gives a paragraph separator
            // where toPlainText() gives a line feed. Each is one character, so equal sizes mean
            // that the whole area is selected.
            QCOMPARE(c.area->textCursor().selectedText().size(), c.area->toPlainText().size());
        }
    }

    void longBlocksReadBackLineForLine() {
        // However the area holds a long block inside, its text, every copy and the user's own
        // Ctrl+C give the generated lines with plain line breaks.
        QWidget owner;
        TSrcForm form(&owner);
        std::string bytes;
        QString expected;
        // The same lines are built twice: as bytes with CR LF, as the generator gives them, and as
        // the text with plain breaks that the area must give back.
        for (int i = 0; i < 40; ++i) {
            bytes += "\tline" + std::to_string(i) + "\r\n";
            expected += QStringLiteral("\tline%1\n").arg(i);
        }
        // The block ends in a blank line, as a get/set block does, and that line must not be lost
        // when the text is read back.
        bytes += "\r\n";
        expected += QLatin1Char('\n');
        form.AppendBlocks(bytes, "", "");
        QCOMPARE(TSrcForm::AreaText(form.memMember), expected);
        form.memMember->selectAll();
        // The area's own copy command puts plain breaks in the clipboard; the copy button further
        // down turns the same lines into CR LF.
        form.memMember->copy();
        QCOMPARE(Clipboard(), expected);
        form.btnAllCopy->click();
        QCOMPARE(Clipboard(), QString(expected).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        // A second block appended starts on a line of its own.
        form.AppendBlocks("", "\ta = 0;", "");
        // The block before it had no final break, so one has to be put between the two: "a = 0;"
        // and "b = 0;" must not end up on one line.
        form.AppendBlocks("", "\tb = 0;\r\n", "");
        QCOMPARE(TSrcForm::AreaText(form.memConstructor), QStringLiteral("\ta = 0;\n\tb = 0;\n"));
    }

    // A large result's documents are filled on a worker thread and taken whole by the areas: such
    // an area must read, look and edit like one given its text the plain way.
    void areasTakeDocumentsMadeOnAnyThread_data() {
        QTest::addColumn<bool>("onWorker");
        // The row without a worker is the control: if both rows fail, the thread is not the cause.
        QTest::newRow("made on the window's thread") << false;
        QTest::newRow("made on a worker thread") << true;
    }
    void areasTakeDocumentsMadeOnAnyThread() {
        QFETCH(bool, onWorker);
        std::string bytes;
        QString expected;
        for (int i = 0; i < 40; ++i) {
            bytes += "\tprivate String\tx" + std::to_string(i) + ";\t// \x8f\x5a\x8f\x8a\r\n";
            expected += QStringLiteral("\tprivate String\tx%1;\t// 住所\n").arg(i);
        }
        std::unique_ptr<QTextDocument> document;
        if (onWorker) {
            // The lambda uses document and bytes by reference. That holds only because the test
            // waits for the thread to end before it reads document or leaves this block.
            std::unique_ptr<QThread> worker(QThread::create([&] {
                document = TSrcForm::BlockDocument(bytes);
                // An object can be moved to another thread only from the thread it belongs to, so
                // the worker has to hand the document over itself, before it ends.
                document->moveToThread(QCoreApplication::instance()->thread());
            }));
            worker->start();
            // The document may be read only after the worker is done; the limit of 10 seconds
            // turns a hang into a failed test.
            QVERIFY(worker->wait(10000));
        } else {
            document = TSrcForm::BlockDocument(bytes);
        }
        QWidget owner;
        TSrcForm form(&owner);
        // The form takes ownership of the document. The two null ones stand for areas that get
        // nothing.
        form.AppendDocuments(std::move(document), nullptr, nullptr);
        // The area beside it, as wide, given the same text itself.
        form.memConstructor->setPlainText(TSrcForm::BlockText(bytes));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QCOMPARE(TSrcForm::AreaText(form.memMember), expected);
        QTextDocument* taken = form.memMember->document();
        const QTextDocument* plain = form.memConstructor->document();
        // Had the document stayed with the worker's thread, which is gone by now, its signals and
        // edits would no longer work with the window.
        QCOMPARE(taken->thread(), form.thread());
        // A document made apart from any area starts with default font, tab stops and wrapping.
        // The area has to pass on its own when it takes the document, or the text would look
        // different from the area beside it.
        QCOMPARE(taken->defaultFont(), form.memMember->font());
        QCOMPARE(taken->defaultTextOption().tabStopDistance(), plain->defaultTextOption().tabStopDistance());
        QCOMPARE(taken->defaultTextOption().wrapMode(), plain->defaultTextOption().wrapMode());
        QCOMPARE(taken->documentMargin(), plain->documentMargin());
        // Laid out alike: the tab stops, font and wrapping give every line the same place.
        QCOMPARE(taken->documentLayout()->documentSize().height(),
                 plain->documentLayout()->documentSize().height());
        // The text ends in a line break, so the last block is empty and the one before it is the
        // last generated line. Its place depends on the height of all lines above it, so one
        // comparison covers them.
        const QTextBlock last = taken->lastBlock().previous();
        QCOMPARE(taken->documentLayout()->blockBoundingRect(last),
                 plain->documentLayout()->blockBoundingRect(plain->findBlockByNumber(last.blockNumber())));

        // Typing and undoing work as in the area's own document.
        form.memMember->setFocus();
        // The cursor of a newly taken document stands at its start, so the typed letters come
        // before the first line.
        QTest::keyClicks(form.memMember, QStringLiteral("abc"));
        QCOMPARE(TSrcForm::AreaText(form.memMember), QStringLiteral("abc") + expected);
        // One undo takes back the typing and no more. The filling of the document must not be part
        // of the undo history.
        form.memMember->undo();
        QCOMPARE(TSrcForm::AreaText(form.memMember), expected);

        // An area the user emptied takes the next document whole, and the one it held goes.
        const QPointer<QTextDocument> first = taken;
        form.memMember->selectAll();
        form.memMember->textCursor().removeSelectedText();
        form.AppendBlocks("\tb;\r\n", "", "");
        // The QPointer turns null when its document is deleted, which shows that the replaced
        // document is not kept until the window closes.
        QVERIFY(first.isNull());
        QCOMPARE(TSrcForm::AreaText(form.memMember), QStringLiteral("\tb;\n"));
        QCOMPARE(form.memMember->document()->defaultFont(), form.memMember->font());
    }

    // Findings are laid out a batch at a time once the window shows (before its first paint, only
    // as many as it shows); in the end every entry can be reached and read whole, wherever the
    // longest stands.
    void everyFindingOfALongListCanBeReachedWhole_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("longestAt");
        QTest::newRow("among those shown first") << 40 << 2;
        QTest::newRow("just past those shown first") << 40 << 7;
        QTest::newRow("in a later batch of thousands") << 3000 << 2000;
    }
    void everyFindingOfALongListCanBeReachedWhole() {
        QFETCH(int, count);
        QFETCH(int, longestAt);
        std::vector<pelmora::Finding> findings;
        for (int line = 1; line <= count; ++line) {
            findings.push_back({line, 1, "short"});
        }
        // One message of 153 characters among short ones: the list's full width depends on this
        // entry alone.
        findings[static_cast<std::size_t>(longestAt)].Message = std::string(150, 'x') + "end";
        QWidget owner;
        TSrcForm form(&owner);
        form.SetFindings(findings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QListWidget* list = form.lstFindings;
        // All entries are in the list at once, even for 3000 findings; only their layout is spread
        // over time.
        QCOMPARE(list->count(), count);
        QListWidgetItem* longest = list->item(longestAt);
        // The item keeps its finding's line number as user data, so it can be read without taking
        // the text apart.
        QCOMPARE(longest->data(Qt::UserRole).toInt(), longestAt + 1);
        QCOMPARE(longest->toolTip(), longest->text());
        QVERIFY(longest->text().endsWith(QStringLiteral("xend")));
        const int width = list->fontMetrics().horizontalAdvance(longest->text());
        // The largest scroll position plus the visible width is how far to the right the user can
        // get. It has to reach the end of the longest text, which may take a while, since later
        // batches widen the list only as events are processed.
        QTRY_VERIFY(list->horizontalScrollBar()->maximum() + list->viewport()->width() >= width);
        list->scrollToItem(longest);
        // Item rectangles are in viewport coordinates, so a top of 0 or more and a bottom above
        // the viewport's height mean that the entry is in view from top to bottom.
        QTRY_VERIFY(list->visualItemRect(longest).top() >= 0 &&
                    list->visualItemRect(longest).bottom() < list->viewport()->height());
    }

    // With nothing to copy, a button must not replace what the user has in the clipboard with an
    // empty text.
    void emptyAreasLeaveTheClipboardAsItWas() {
        QWidget owner;
        TSrcForm form(&owner);
        for (QToolButton* b : {form.btnAllCopy, form.btnMemCopy, form.btnConCopy, form.btnGetCopy}) {
            b->click();
            QCOMPARE(Clipboard(), QStringLiteral("before"));
        }
    }

    void classPageProposesTheLastNameAndShowsTheWholeClass() {
        QWidget owner;
        TSrcForm form(&owner);
        QCOMPARE(form.tabSrc->tabText(1), QStringLiteral("クラス"));
        QCOMPARE(form.btnSaveClass->text(), QStringLiteral("ファイルに保存"));
        FillClass(form);
        QCOMPARE(form.edtClassName->text(), QStringLiteral("Customer"));
        QCOMPARE(form.edtPackage->text(), QStringLiteral("com.example"));
        // The reference file holds code page 932 bytes with CR LF and the area plain breaks, so
        // the file is first converted as a generated block would be.
        QCOMPARE(TSrcForm::AreaText(form.memClass), ui::MemoFromCp932(Example1Class().toStdString()));
        QVERIFY(form.lblClassStatus->text().isEmpty());
        form.btnClassCopy->click();
        // The copied class has CR LF again; only the encoding differs from the file, so the
        // reference is recoded and its line ends are left alone.
        QCOMPARE(Clipboard().toStdString(), pelmora::cp932::ToUtf8Lossy(Example1Class().toStdString()));
    }

    void badClassFieldsSayWhyAndNothingIsCopiedOrSaved_data() {
        // The object name of the line edit to fill; the test finds the edit by it, so renaming a
        // field in the form breaks these rows.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "edtClassName"
                                    << ""
                                    << "クラス名を入力してください。";
        QTest::newRow("digit first")
            << "edtClassName"
            << "1Bean"
            << "クラス名「1Bean」の「1」は、Javaの名前のその位置に使えない文字です。";
        QTest::newRow("keyword") << "edtClassName"
                                 << "class"
                                 << "クラス名「class」の「class」は、Javaの予約語なので使えません。";
        QTest::newRow("restricted") << "edtClassName"
                                    << "var"
                                    << "「var」は、Javaのクラス名には使えません。";
        // This row works only with the import of java.util.Date that the test passes to
        // SetClassParts().
        QTest::newRow("imported name")
            << "edtClassName"
            << "Date"
            << "クラス名「Date」は、インポートする型 java.util.Date と同じ名前なので使えません。";
        QTest::newRow("package dots") << "edtPackage"
                                      << "com..example"
                                      << "パッケージ「com..example」に、空の部分があります（「."
                                         "」が並んでいるか、先頭か末尾にあります）。";
        QTest::newRow("package keyword")
            << "edtPackage"
            << "com.int"
            << "パッケージ「com.int」の「int」は、Javaの予約語なので使えません。";
        QTest::newRow("comment end")
            << "edtClassComment"
            << "a */ b"
            << "クラス説明に「*/」があると、Javadocコメントがそこで終わってしまいます。";
        QTest::newRow("unmappable") << "edtClassComment"
                                    << "caf\u00e9"
                                    << "クラス説明に、Shift-JISで表せない文字「\u00e9」(U+00E9)があります。";
    }
    void badClassFieldsSayWhyAndNothingIsCopiedOrSaved() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        QWidget owner;
        TSrcForm form(&owner);
        ScriptedPrompts prompts;
        // A name that must stay unused: if it is still in the list at the end, the save stopped
        // before asking for a file.
        prompts.saveNames << QStringLiteral("/nonexistent/never.java");
        form.SetPrompts(&prompts);
        pelmora::GenerationSettings s = pelmora::DefaultSettings();
        s.ClassName = "Bean";
        // Gives the type table an entry for Date, the type named in the third column of the input
        // line below.
        s.TypeTable[14] = {"Date", "Date", "null"};
        form.SetClassParts(s, pelmora::GenerateSource(s, "d\tD\tDate\r\n"), {"java.util.Date"});
        // The class is there while the fields are good, so the empty area further down is the work
        // of the bad field.
        QVERIFY(!TSrcForm::AreaText(form.memClass).isEmpty());
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.findChild<QLineEdit*>(field)->setText(text);
        // The message appears as soon as the text changes, without any button.
        QCOMPARE(form.lblClassStatus->text(), message);
        QVERIFY(TSrcForm::AreaText(form.memClass).isEmpty());
        form.btnClassCopy->click();
        QCOMPARE(Clipboard(), QStringLiteral("before"));
        form.btnSaveClass->click();
        // Copy and save each refuse with the same message as the status label, hence twice.
        QCOMPARE(prompts.errors(), QStringList({message, message}));
        QCOMPARE(prompts.saveNames.size(), 1); // the save dialog never opened
        // The focus goes to the field at fault, so the user can correct it right away.
        QCOMPARE(QApplication::focusWidget(), form.findChild<QLineEdit*>(field));
    }

    void saveWritesNameDotJavaInTheChosenEncodingAndLineEnds_data() {
        QTest::addColumn<int>("encoding");
        QTest::addColumn<int>("lineEnds");
        // The numbers are positions in the two combo boxes: 0 is UTF-8 or CR LF, 1 is windows-31j
        // or LF. Reordering the entries in the form would break these rows.
        QTest::newRow("UTF-8, CR LF (the defaults)") << 0 << 0;
        QTest::newRow("UTF-8, LF") << 0 << 1;
        QTest::newRow("windows-31j, CR LF") << 1 << 0;
        QTest::newRow("windows-31j, LF") << 1 << 1;
    }
    void saveWritesNameDotJavaInTheChosenEncodingAndLineEnds() {
        QFETCH(int, encoding);
        QFETCH(int, lineEnds);
        QTemporaryDir dir;
        QWidget owner;
        TSrcForm form(&owner);
        ScriptedPrompts prompts;
        form.SetPrompts(&prompts);
        FillClass(form);
        QCOMPARE(form.cmbEncoding->currentText(), QStringLiteral("UTF-8"));
        QCOMPARE(form.cmbLineEnds->currentText(), QStringLiteral("CR LF"));
        form.cmbEncoding->setCurrentIndex(encoding);
        form.cmbLineEnds->setCurrentIndex(lineEnds);
        const QString path = dir.filePath(QStringLiteral("Customer.java"));
        prompts.saveNames << path;
        // The spy records only signals sent after it is made, so it has to come before the click.
        QSignalSpy saved(&form, &TSrcForm::classFileSaved);
        form.btnSaveClass->click();
        QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join('\n')));
        // The save prompt proposes the class name with .java as the file name.
        QVERIFY(prompts.asked.first().text.endsWith(QStringLiteral("/Customer.java")));
        // The reference is code page 932 with CR LF, so the row with windows-31j and CR LF expects
        // it unchanged and the others convert only what they chose differently.
        std::string expected = Example1Class().toStdString();
        if (lineEnds == 1)
            expected = pelmora::WithLineEnds(expected, pelmora::LineEnds::Lf);
        if (encoding == 0)
            expected = pelmora::cp932::ToUtf8Lossy(expected);
        QCOMPARE(ReadFile(path).toStdString(), expected);
        QCOMPARE(saved.count(), 1);
        // The signal carries the class name and the package as they stood in the saved class.
        QCOMPARE(saved.first().at(0).toString(), QStringLiteral("Customer"));
        QCOMPARE(saved.first().at(1).toString(), QStringLiteral("com.example"));
    }

    void saveRefusesACharacterWindows31jLacksAndAsksBeforeOverwriting() {
        QTemporaryDir dir;
        QWidget owner;
        TSrcForm form(&owner);
        ScriptedPrompts prompts;
        form.SetPrompts(&prompts);
        FillClass(form);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        const QString path = dir.filePath(QStringLiteral("Customer.java"));
        // The user typed a character code page 932 lacks into the class itself.
        form.memClass->appendPlainText(QStringLiteral("// caf\u00e9"));
        // Position 1 is windows-31j. The same text is accepted in UTF-8 further down, so the
        // refusal comes from the encoding chosen and not from the class.
        form.cmbEncoding->setCurrentIndex(1);
        prompts.saveNames << path;
        form.btnSaveClass->click();
        QCOMPARE(prompts.errors().size(), 1);
        QVERIFY(prompts.errors().first().startsWith(QStringLiteral("クラス（")));
        QVERIFY(
            prompts.errors().first().contains(QStringLiteral("Shift-JISで表せない文字「\u00e9」(U+00E9)")));
        // The check comes before writing: a refused save must not leave an empty or partial file
        // behind.
        QVERIFY(!QFile::exists(path));
        // The character stands in the class text itself, so the focus goes there and not to one of
        // the fields.
        QCOMPARE(QApplication::focusWidget(), form.memClass);

        // In UTF-8 it goes; a second save over it asks first, and No leaves the file alone.
        form.cmbEncoding->setCurrentIndex(0);
        prompts.clear();
        // One name for each of the two saves below. The second finds the file of the first and so
        // leads to the question.
        prompts.saveNames << path << path;
        form.btnSaveClass->click();
        // C3 A9 is the accented letter in UTF-8. The file ends right after it, so saving adds no
        // final line break to what the user typed.
        QVERIFY(ReadFile(path).endsWith("// caf\xC3\xA9"));
        form.memClass->setPlainText(QStringLiteral("changed"));
        prompts.answers << Prompts::Answer::No;
        form.btnSaveClass->click();
        QCOMPARE(prompts.questions().size(), 1);
        // The area already says "changed", so the old ending in the file proves that nothing was
        // written after the No.
        QVERIFY(ReadFile(path).endsWith("// caf\xC3\xA9"));
    }

    // A large result's class is made on a worker. Whatever the user does right after changing the
    // fields, the class taken is that of the fields as they are then, never an earlier or half-made
    // one; and the window can close while a class is being made.
    void aLargeClassIsNeverTakenStale_data() {
        QTest::addColumn<QString>("action");
        QTest::newRow("copy") << "copy";
        QTest::newRow("save") << "save";
        QTest::newRow("wait until shown") << "wait";
        QTest::newRow("name made wrong meanwhile") << "wrong";
        QTest::newRow("close") << "close";
    }
    void aLargeClassIsNeverTakenStale() {
        QFETCH(QString, action);
        pelmora::GenerationSettings s = pelmora::DefaultSettings();
        s.ClassName = "Customer";
        std::string input;
        // 6000 fields make a result big enough to go to the worker.
        for (int i = 0; i < 6000; ++i) {
            input += "item" + std::to_string(i) + "\t\x8f\x5a\x8f\x8a\tString\r\n";
        }
        const pelmora::GeneratedSource blocks = pelmora::GenerateSource(s, input);
        // Guards the premise of the test: if the generated text ever got much shorter, the cases
        // below might pass without a worker taking part.
        QVERIFY(blocks.memMember.size() + blocks.memConstructor.size() + blocks.memGetSet.size() > 1000000);
        const std::vector<std::string> imports = pelmora::ImportsFor(pelmora::UsedDataTypes(s, input));
        pelmora::ClassInfo info;
        info.name = "Other";
        // The expected class is composed here directly, without the form. It differs from a stale
        // one in its name, so a class still made for "Customer" cannot pass.
        const std::string other = pelmora::ComposeClass(s, blocks, imports, info).text;

        QTemporaryDir dir;
        QWidget owner;
        // Held by pointer so that the close case can destroy the window in the middle of the work,
        // while its owner lives on.
        auto form = std::make_unique<TSrcForm>(&owner);
        ScriptedPrompts prompts;
        form->SetPrompts(&prompts);
        form->SetClassParts(s, blocks, imports);
        // At once, while the class of "Customer" is still being made.
        form->edtClassName->setText(QStringLiteral("Other"));
        // Nothing is compared here: the case passes if the window can be destroyed during the work
        // without a crash or a hang.
        if (action == QLatin1String("close")) {
            form.reset();
            return;
        }
        if (action == QLatin1String("copy")) {
            // The clipboard is read right after the click, so the command must have the class of
            // "Other" complete before it returns.
            form->btnClassCopy->click();
            QVERIFY(Clipboard().toStdString() == pelmora::cp932::ToUtf8Lossy(other));
        } else if (action == QLatin1String("save")) {
            const QString path = dir.filePath(QStringLiteral("Other.java"));
            prompts.saveNames << path;
            // The same holds for saving: the file is read as soon as the click returns.
            form->btnSaveClass->click();
            QVERIFY2(prompts.errors().isEmpty(), qPrintable(prompts.errors().join('\n')));
            QVERIFY(ReadFile(path).toStdString() == pelmora::cp932::ToUtf8Lossy(other));
        } else if (action == QLatin1String("wait")) {
            // The area stays read-only while its class is being made, so its becoming editable is
            // the sign that the class has arrived.
            QTRY_VERIFY_WITH_TIMEOUT(!form->memClass->isReadOnly(), 30000);
            QVERIFY(TSrcForm::AreaText(form->memClass) == ui::MemoFromCp932(other));
        } else {
            const QString message =
                QStringLiteral("クラス名「class」の「class」は、Javaの予約語なので使えません。");
            // The class of "Other" may still be in the making. Its result has to be dropped when
            // it comes, as the name is now a Java keyword and the area must stay empty.
            form->edtClassName->setText(QStringLiteral("class"));
            QCOMPARE(form->lblClassStatus->text(), message);
            form->btnClassCopy->click();
            QCOMPARE(prompts.errors(), QStringList{message});
            QCOMPARE(Clipboard(), QStringLiteral("before"));
            QVERIFY(TSrcForm::AreaText(form->memClass).isEmpty());
        }
        // However the work ended, by a result taken or one dropped, the area must not be left
        // locked.
        QVERIFY(!form->memClass->isReadOnly());
    }

    // Two windows can be open for the same owner, so each button has to read the areas of its own
    // window. The first ends its copy in "Address;", the second holds only "other;".
    void copiesInOneWindowIgnoreAnother() {
        QWidget owner;
        TSrcForm first(&owner);
        TSrcForm second(&owner);
        Fill(first);
        second.AppendBlocks("\tother;\r\n", "", "");
        first.btnMemCopy->click();
        QVERIFY(Clipboard().endsWith(QStringLiteral("Address;\r\n")));
        second.btnAllCopy->click();
        QCOMPARE(Clipboard(), QStringLiteral("\tother;\r\n"));
    }
};

// Code page 932 bytes, as the generator hands them over.
const std::string TestSrcForm::kMember =
    "\t/**\r\n\t * <p>\x8f\x5a\x8f\x8a</p>\r\n\t */\r\n\tprivate String\tAddress;\r\n";
// The CR LF at the end is the break that the single-copy test deletes before it copies this area.
const std::string TestSrcForm::kConstructor = "\tAddress = \"\";\r\n";
// Ends in an empty line after the method's closing brace, which the copies have to keep.
const std::string TestSrcForm::kGetSet =
    "\tpublic String getAddress(){\r\n\t\treturn Address;\r\n\t}\r\n\r\n";

// The widgets, the clipboard and the focus checks need the QApplication that this main() creates
// before the test object is run.
QTEST_MAIN(TestSrcForm)
#include "TestSrcForm.moc"
