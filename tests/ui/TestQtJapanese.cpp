// Qt's own texts that the user meets in our windows come out in Japanese once the program has
// loaded Qt's translations: a text area's right-click menu, the file dialog Qt draws where the
// desktop offers none of its own, and the tab bar's scroll buttons.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <memory>

#include "QtJapanese.h"

// Installs the translations on the application once, then has each test build the Qt widget it
// needs and compare its texts with the Japanese expected. The install has to come first, since Qt
// looks a text up while it builds the menu, label or button. Parts of the dialog and the menu's
// actions are found by the object names Qt gives them, so a failed lookup is checked before the
// text is read.
class TestQtJapanese : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() {
        // A failure here makes QTest skip the other tests, which would otherwise all fail for this
        // one reason.
        QVERIFY2(ui::InstallQtJapanese(*qApp), "Qt's Japanese translations are not installed");
    }

    void textAreaContextMenu_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("undo") << "edit-undo"
                              << "元に戻す(&U)";
        QTest::newRow("redo") << "edit-redo"
                              << "やり直す(&R)";
        QTest::newRow("cut") << "edit-cut"
                             << "切り取り(&T)";
        QTest::newRow("copy") << "edit-copy"
                              << "コピー(&C)";
        QTest::newRow("paste") << "edit-paste"
                               << "貼り付け(&P)";
        QTest::newRow("delete") << "edit-delete"
                                << "削除";
        QTest::newRow("select all") << "select-all"
                                    << "すべてを選択";
    }
    void textAreaContextMenu() {
        QFETCH(QString, action);
        QFETCH(QString, text);
        QPlainTextEdit area;
        // The caller owns the menu; declared after the area, it is destroyed before it.
        std::unique_ptr<QMenu> menu(area.createStandardContextMenu());
        auto* a = menu->findChild<QAction*>(action);
        QVERIFY2(a, qPrintable(action));
        // An action's text may carry its shortcut after a tab: "元に戻す(&U)\tCtrl+Z" is compared as
        // "元に戻す(&U)".
        QCOMPARE(a->text().section(QLatin1Char('\t'), 0, 0), text);
    }

    void qtFileDialog_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        QTest::newRow("look in") << "lookInLabel"
                                 << "アドレス:";
        QTest::newRow("file name") << "fileNameLabel"
                                   << "ファイル名(&N):";
        QTest::newRow("file type") << "fileTypeLabel"
                                   << "ファイルの種類:";
    }
    void qtFileDialog() {
        QFETCH(QString, label);
        QFETCH(QString, text);
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* l = dialog.findChild<QLabel*>(label);
        QVERIFY2(l, qPrintable(label));
        QCOMPARE(l->text(), text);
    }

    void qtFileDialogButtons() {
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Open is the default mode, and its button box has no Save button to look up below.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(box);
        QCOMPARE(box->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("キャンセル"));
        QCOMPARE(box->button(QDialogButtonBox::Save)->text(), QStringLiteral("保存(&S)"));
    }

    // The type column of the file list: Qt's catalogue lacks these, the program supplies them.
    void qtFileDialogTypeColumn() {
        QFileIconProvider icons;
        QCOMPARE(icons.type(QFileInfo(QDir::tempPath())), QStringLiteral("フォルダー"));
        // A root directory counts as a drive, other directories as folders, so both supplied texts
        // are reached.
        QCOMPARE(icons.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("ドライブ"));
    }

    void tabBarScrollButtons() {
        QTabBar bar;
        QStringList names;
        for (const QToolButton* b : bar.findChildren<QToolButton*>()) {
            names << b->accessibleName();
        }
        // Sorted by character code, 右 (U+53F3) before 左 (U+5DE6), so the order in which Qt creates
        // the buttons does not matter.
        names.sort();
        QCOMPARE(names, QStringList({QStringLiteral("右へスクロール"), QStringLiteral("左へスクロール")}));
    }
};

QTEST_MAIN(TestQtJapanese)
#include "TestQtJapanese.moc"
