// The generated-source window's copy commands against the clipboard.
#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "TSrcForm.h"
#include "UiTestUtil.h"

class TestSrcForm : public QObject {
    Q_OBJECT

  private:
    static const std::string kMember;
    static const std::string kConstructor;
    static const std::string kGetSet;

    static void Fill(TSrcForm& form) { form.AppendBlocks(kMember, kConstructor, kGetSet); }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

  private slots:
    void init() { QApplication::clipboard()->setText(QStringLiteral("before")); }

    void layoutAndButtons() {
        QWidget owner;
        TSrcForm form(&owner);
        QCOMPARE(form.windowTitle(), QStringLiteral("作成ソース"));
        QCOMPARE(form.splitter->count(), 3);
        QCOMPARE(form.spl001->objectName(), QStringLiteral("spl001"));
        QCOMPARE(form.btnAllCopy->toolTip(), QStringLiteral("すべてコピー"));
        QCOMPARE(form.btnAllCopy->iconSize(), QSize(20, 20));
        QVERIFY(form.memMember->tabChangesFocus());
        QCOMPARE(form.memMember->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(form.memMember->toPlainText().isEmpty());
        // A 29-pixel toolbar whose first button sits 4 pixels in.
        form.show();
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
        const QList<int> start = {105, 144, 174};
        QCOMPARE(form.splitter->sizes(), start);
        const int total = 105 + 144 + 174;
        const auto drag = DragSplitterBar;
        drag(form.spl001, -45); // member area to 60
        QCOMPARE(form.splitter->sizes(), QList<int>({60, 144, total - 60 - 144}));
        drag(form.spl001, -29); // to 31: still open
        QCOMPARE(form.splitter->sizes()[0], 31);
        drag(form.spl001, -1); // to 30: closed
        QCOMPARE(form.splitter->sizes(), QList<int>({0, 144, total - 144}));
        drag(form.spl001, 20); // not yet past 30: stays closed
        QCOMPARE(form.splitter->sizes()[0], 0);
        drag(form.spl001, 50); // reopened
        QCOMPARE(form.splitter->sizes(), QList<int>({50, 144, total - 50 - 144}));
        drag(form.spl002, -120); // constructor area to 24: closed
        QCOMPARE(form.splitter->sizes(), QList<int>({50, 0, total - 50}));
    }

    void copyAllJoinsTheLinesOfTheThreeAreas_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("constructor");
        QTest::addColumn<QString>("getSet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("as generated")
            << "\t/**\n\tprivate int\ta;\n\tprivate int\tb;\n"
            << "\ta = 0;\n\tb = 0;\n"
            << "\tg\n\n"
            << "\t/**\r\n\tprivate int\ta;\r\n\tprivate int\tb;\r\n\ta = 0;\r\n\tb = 0;\r\n\tg\r\n\r\n";
        QTest::newRow("member's final break deleted") << "m1\nm2"
                                                      << "c1\n"
                                                      << "g1\n"
                                                      << "m1\r\nm2\r\nc1\r\ng1\r\n";
        QTest::newRow("blank lines kept") << "\n\nm\n\n"
                                          << QString() << "g"
                                          << "\r\n\r\nm\r\n\r\ng\r\n";
        QTest::newRow("only the middle area") << QString() << "c" << QString() << "c\r\n";
    }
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
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.memGetSet->setFocus();
        QTextCursor cursor = form.memGetSet->textCursor();
        cursor.setPosition(1);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        form.memGetSet->setTextCursor(cursor);
        form.btnAllCopy->click();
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
        end.movePosition(QTextCursor::End);
        end.deletePreviousChar();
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
        for (int i = 0; i < 40; ++i) {
            bytes += "\tline" + std::to_string(i) + "\r\n";
            expected += QStringLiteral("\tline%1\n").arg(i);
        }
        bytes += "\r\n";
        expected += QLatin1Char('\n');
        form.AppendBlocks(bytes, "", "");
        QCOMPARE(TSrcForm::AreaText(form.memMember), expected);
        form.memMember->selectAll();
        form.memMember->copy();
        QCOMPARE(Clipboard(), expected);
        form.btnAllCopy->click();
        QCOMPARE(Clipboard(), QString(expected).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
        // A second block appended starts on a line of its own.
        form.AppendBlocks("", "\ta = 0;", "");
        form.AppendBlocks("", "\tb = 0;\r\n", "");
        QCOMPARE(TSrcForm::AreaText(form.memConstructor), QStringLiteral("\ta = 0;\n\tb = 0;\n"));
    }

    void emptyAreasLeaveTheClipboardAsItWas() {
        QWidget owner;
        TSrcForm form(&owner);
        for (QToolButton* b : {form.btnAllCopy, form.btnMemCopy, form.btnConCopy, form.btnGetCopy}) {
            b->click();
            QCOMPARE(Clipboard(), QStringLiteral("before"));
        }
    }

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
const std::string TestSrcForm::kConstructor = "\tAddress = \"\";\r\n";
const std::string TestSrcForm::kGetSet =
    "\tpublic String getAddress(){\r\n\t\treturn Address;\r\n\t}\r\n\r\n";

QTEST_MAIN(TestSrcForm)
#include "TestSrcForm.moc"
