// The main window's side of the settings file: start-up load, open and save commands with their
// question, the close question, failures reported, and a round trip through the widgets.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "Cp932.h"
#include "MainFormTest.h"
#include "SourceGenerator.h"
#include "TByteLimitEdit.h"
#include "TMainForm.h"
#include "TRadioGroup.h"
#include "TSrcForm.h"
#include "TStringGrid.h"
#include "UiTestUtil.h"
#include "UiText.h"

namespace {

// Takes the main window through loading, editing, saving and closing, and compares what the
// widgets show, what SettingsShown() reports and what stands in the file. Answers and file names
// are put into the scripted prompts before the click or close() that asks for them; afterwards
// their record tells which questions, errors and dialogs came, and in what order. Files are
// written and read back through the code page 932 helpers, so the tests can state their text as
// Unicode. The round trips end with a second window started on the saved file, which must match
// the first and be unmodified.
const QString kSaveQuestion = QStringLiteral("現在開いているファイルを保存しますか？");
const QString kCloseQuestion = QStringLiteral("設定した情報が保存されていません。保存しますか？");
// Holds the line end too, as the start of a longer message; chopped(2) takes it off where only the
// first line is wanted.
const QString kCannotRead = QStringLiteral("設定ファイルを読み込めませんでした。\r\n");

// Writes a settings file from UTF-8 text with LF line ends, as code page 932 with CR LF.
void WriteIni(const QString& path, const QString& text) {
    // The text is converted before the file is opened, so a failed conversion leaves no file
    // behind. QVERIFY needs a function that returns void, and a failure leaves only this helper:
    // the calling test runs on.
    std::string bytes;
    QVERIFY(pelmora::cp932::FromUtf8(
        QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString(), bytes));
    QFile file(path);
    // Opened without text mode, because the CR LF are already in the bytes. The file is closed
    // when the helper returns, before a window reads it.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Gives an empty string for a file that cannot be opened, so a test looking for a line fails
// normally. The CR LF stay in the text, and the callers search for them.
QString ReadIni(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return QString::fromStdString(pelmora::cp932::ToUtf8Lossy(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

// What it leaves out matters as much as what it sets: the type table has three entries for its
// first column and none for its second, and there is no MethodNameType. Tests below rely on the
// window's treatment of each gap.
const QString kSample = QStringLiteral("[Option]\n"
                                       "DocStyle=説明,項目名,無視データ\n"
                                       "Separate=1\n"
                                       "Scope=0\n"
                                       "NullCase=0\n"
                                       "ParamNameType=0\n"
                                       "ParamName_FixName=value\n"
                                       "ParamName_Prefix=pre,suf\n"
                                       "DataType=型,String,文字列\n"
                                       "[CommentMember]\n"
                                       "0=\t// [説明]\n"
                                       "[CommentGet]\n"
                                       "0=\t/** get */\n"
                                       "[CommentSet]\n");

} // namespace

class TestSettingsFile : public MainFormTest {
    Q_OBJECT

  private slots:
    void startsWithoutASettingsFile() {
        TMainForm* f = Start();
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora"));
        QVERIFY(!f->Modified());
        QVERIFY(f->IniFilePath().isEmpty());
        // Two different paths: IniFilePath() is the file that is open, here none, while
        // GetSettingsPath() is already the name a save would propose.
        QCOMPARE(f->GetSettingsPath(), Path(QStringLiteral("Pelmora.ini")));
        QVERIFY(*f->SettingsShown() == pelmora::DefaultSettings());
        QVERIFY(m_prompts->asked.isEmpty());
    }

    void startsWithTheSettingsFileBesideTheProgram() {
        const QString ini = Path(QStringLiteral("Pelmora.ini"));
        // Has to be there before Start(), since the window reads the file while starting.
        WriteIni(ini, kSample);
        TMainForm* f = Start();
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora (%1)").arg(ini));
        QVERIFY(!f->Modified());
        QCOMPARE(f->IniFilePath(), ini);
        QCOMPARE(f->lstSelect2->count(), 3);
        QCOMPARE(f->lstSelect2->item(0)->text(), QStringLiteral("説明"));
        // The file's numbers are item indexes. These three, 1, 0 and 0, are each the opposite of
        // what a window without a file selects, so a setting that was not loaded would show.
        QCOMPARE(f->grpSeparateStyle->itemIndex(), 1);
        QCOMPARE(f->grpScopeStyle->itemIndex(), 0);
        QCOMPARE(f->grpSetMethod->itemIndex(), 0);
        // ParamNameType 0: the fixed-name rule with its edit enabled.
        QVERIFY(f->rdoFixName->isChecked());
        QVERIFY(f->edtFixName->isEnabled());
        QVERIFY(!f->edtParamTxt01->isEnabled());
        QCOMPARE(f->edtFixName->text(), QStringLiteral("value"));
        QCOMPARE(f->edtParamTxt01->text(), QStringLiteral("pre"));
        QCOMPARE(f->edtParamTxt02->text(), QStringLiteral("suf"));
        // A short type-table list fills its rows and leaves the rest as they were.
        QCOMPARE(f->StringGrid->cell(0, 0), QStringLiteral("型"));
        // cell() takes the column first, then the row. The three DataType entries fill rows 0 to 2
        // of column 0, so row 3 keeps "int"; column 1 has no list in the file, so its row 2 keeps
        // "boolean".
        QCOMPARE(f->StringGrid->cell(0, 2), QStringLiteral("文字列"));
        QCOMPARE(f->StringGrid->cell(0, 3), QStringLiteral("int"));
        QCOMPARE(f->StringGrid->cell(1, 2), QStringLiteral("boolean"));
        QCOMPARE(f->memMember->toPlainText(), QStringLiteral("\t// [説明]\n"));
        QCOMPARE(f->memGetMethod->toPlainText(), QStringLiteral("\t/** get */\n"));
        // The section is there but holds no lines, which makes the area empty.
        QCOMPARE(f->memSetMethod->toPlainText(), QString());
    }

    // The program's start makes the controls of the pages behind the first right after the first
    // paint, and keeps what the settings give them until then. Whatever the file holds, and whether
    // the settings are read before or after that paint, the window must be one whose pages were
    // made at once: the same settings, the same texts, the same refusal, nothing modified.
    void pagesMadeAfterTheFirstPaintHoldWhatTheSettingsGave_data() {
        QTest::addColumn<QByteArray>("bytes"); // the settings file; empty: there is none
        std::string sample;
        // replace() works in place, so it is given a copy and kSample keeps its LF line ends.
        QVERIFY(pelmora::cp932::FromUtf8(
            QString(kSample).replace(QStringLiteral("\n"), QStringLiteral("\r\n")).toStdString(), sample));
        QTest::newRow("no settings file") << QByteArray();
        QTest::newRow("comment templates") << QByteArray::fromStdString(sample);
        // The literal is broken before the b because a hex escape takes in all hex digits that
        // follow: \x83b would be a single escape, too large for a char.
        QTest::newRow("every template, tabs, blank lines and a no-break space")
            << QByteArray("[CommentMember]\r\n0=\t/**\r\n1=\r\n2=\t * [\x90\xE0\x96\xBE]\xA0x\r\n"
                          "[CommentGet]\r\n0=get\r\n[CommentSet]\r\n0=\r\n1=set\r\n"
                          "[ClassTemplate]\r\n0=[\x83p\x83"
                          "b\x83P\x81[\x83W\x90\xE9\x8C\xBE]\r\n1=class [\x83N"
                          "\x83\x89\x83X\x96\xBC] [{]\r\n");
        // Shown as U+FFFD: there is no way back to code page 932, so a save refuses and names the area.
        QTest::newRow("a byte that is no character")
            << QByteArray("[CommentMember]\r\n0=a\x80z\r\n[CommentGet]\r\n0=\r\n");
    }
    void pagesMadeAfterTheFirstPaintHoldWhatTheSettingsGave() {
        QFETCH(QByteArray, bytes);
        const QString ini = Path(QStringLiteral("Pelmora.ini"));
        // An empty value leaves the path without a file. The block closes the file before the
        // windows below read it.
        if (!bytes.isEmpty()) {
            QFile file(ini);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        ScriptedPrompts prompts;
        StartOptions options;
        options.settingsPath = ini;
        // The window to compare with, built before the option is switched on and so with its pages
        // made at once.
        TMainForm atOnce(&prompts, options);
        options.hiddenPagesAfterFirstPaint = true;
        // One window read before its first paint, one after.
        TMainForm readBefore(&prompts, options);
        TMainForm readAfter(&prompts, options);
        // The areas do not exist yet, so the comparison below shows that the settings can be read
        // from what the window holds for them.
        QVERIFY(!readAfter.memMember && !readAfter.memPaste && !readAfter.memClassTemplate);
        QVERIFY(!readAfter.Modified());
        // Drop is needed because both results are dereferenced: in the row with the byte that is
        // no character, a strict read gives no settings at all.
        QVERIFY(*readAfter.SettingsShown(nullptr, Unmappable::Drop) ==
                *atOnce.SettingsShown(nullptr, Unmappable::Drop));
        readAfter.show();
        // The pages are made from the event loop once the window has painted, so the test has to
        // let events run until they appear.
        QTRY_VERIFY(readAfter.memMember != nullptr);
        QVERIFY(!readAfter.Modified());
        // readBefore is not shown at all, yet its areas are used below: they have to exist by then
        // without a paint.
        for (TMainForm* form : {&readBefore, &readAfter}) {
            ReadFailure expected;
            ReadFailure failure;
            const std::optional<pelmora::GenerationSettings> want = atOnce.SettingsShown(&expected);
            const std::optional<pelmora::GenerationSettings> got = form->SettingsShown(&failure);
            // Compared first, because it decides the branch: either both windows give settings, or
            // both refuse and must name the same place and position.
            QCOMPARE(got.has_value(), want.has_value());
            if (want) {
                QVERIFY(*got == *want);
            } else {
                QCOMPARE(failure.place, expected.place);
                QCOMPARE(failure.position, expected.position);
                QVERIFY(failure.control);
                // Compared by object name, since each window has a control of its own.
                QCOMPARE(failure.control->objectName(), expected.control->objectName());
            }
            // Filled inside the loop, after the pages are made: it copies the pointers, and these
            // were null before.
            const std::pair<QPlainTextEdit*, QPlainTextEdit*> areas[] = {
                {form->memMember, atOnce.memMember},       {form->memGetMethod, atOnce.memGetMethod},
                {form->memSetMethod, atOnce.memSetMethod}, {form->memClassTemplate, atOnce.memClassTemplate},
                {form->memPaste, atOnce.memPaste},
            };
            for (const auto& [area, same] : areas) {
                QCOMPARE(ui::AreaText(area), ui::AreaText(same));
                // Text put into an area late must not leave an undo step that a window with all
                // its pages from the start does not have.
                QCOMPARE(area->document()->isUndoAvailable(), same->document()->isUndoAvailable());
            }
            QVERIFY(!form->Modified());
        }
    }

    // A key or a click that comes before the first paint finds every page made, and a change of a
    // template made then counts as a change.
    void inputBeforeTheFirstPaintMakesThePagesFirst() {
        StartOptions options;
        options.settingsPath = Path(QStringLiteral("Pelmora.ini"));
        options.hiddenPagesAfterFirstPaint = true;
        ScriptedPrompts prompts;
        TMainForm form(&prompts, options);
        QVERIFY(!form.memMember);
        // The window has not been shown, so no paint can have made the pages; the key itself has
        // to, before the tab bar acts on it and moves from the first page to the next.
        QTest::keyClick(form.PageControl->tabBar(), Qt::Key_Right);
        QVERIFY(form.memMember && form.memPaste && form.memClassTemplate);
        QCOMPARE(form.PageControl->currentWidget(), form.tabComment);
        QVERIFY(!form.Modified());
        // Areas made this way must report their changes as well, while making and filling them,
        // checked just before, must not count as one.
        form.memMember->setPlainText(QStringLiteral("x"));
        QVERIFY(form.Modified());
    }

    void startWithAnUnreadableFileSaysSoAndKeepsTheDefaults() {
        const QString ini = Path(QStringLiteral("Pelmora.ini"));
        // A folder exists at the path but cannot be read as a file, so the start fails aloud. With
        // nothing at the path the start is silent, as the first test shows.
        QVERIFY(QDir().mkpath(ini)); // a folder where the file should be
        TMainForm* f = Start();
        QCOMPARE(m_prompts->errors().size(), 1);
        QVERIFY(m_prompts->errors().first().startsWith(kCannotRead));
        QVERIFY(m_prompts->errors().first().contains(ini));
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora"));
        QVERIFY(f->IniFilePath().isEmpty());
        QVERIFY(!f->Modified());
        QVERIFY(*f->SettingsShown() == pelmora::DefaultSettings());
    }

    void openAsksBeforeLeavingAModifiedOpenFile_data() {
        QTest::addColumn<bool>("modify");
        QTest::addColumn<int>("answer"); // Prompts::Answer
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("saved");
        // The answer travels as an int and is cast back in the test. The last row's answer goes
        // unused, because an unmodified window asks nothing.
        QTest::newRow("yes, then cancel the dialog") << true << int(Prompts::Answer::Yes) << true << true;
        QTest::newRow("no, then cancel the dialog") << true << int(Prompts::Answer::No) << true << false;
        QTest::newRow("unmodified: no question") << false << int(Prompts::Answer::Yes) << false << false;
    }
    void openAsksBeforeLeavingAModifiedOpenFile() {
        QFETCH(bool, modify);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, saved);
        const QString ini = Path(QStringLiteral("Pelmora.ini"));
        WriteIni(ini, kSample);
        TMainForm* f = Start();
        if (modify) {
            // Item 0 is the opposite of the sample's Separate=1, so finding Separate=0 in the file
            // later proves that it was written.
            f->grpSeparateStyle->item(0)->click();
        }
        m_prompts->answers = {static_cast<Prompts::Answer>(answer)};
        // No file name is queued for the open dialog, which therefore counts as cancelled.
        f->btnOpenIni->click();
        QCOMPARE(m_prompts->questions(), asked ? QStringList{kSaveQuestion} : QStringList());
        if (asked) {
            QVERIFY(!m_prompts->asked.first().offerCancel);
        }
        QCOMPARE(ReadIni(ini).contains(QStringLiteral("Separate=0")), saved);
        // The dialog came next, started in the open file's folder, and was cancelled.
        QCOMPARE(m_prompts->asked.last().kind, QStringLiteral("open"));
        QCOMPARE(m_prompts->asked.last().text, m_dir->path());
        QCOMPARE(m_prompts->asked.last().filters.first(), QStringLiteral("設定ファイル(*.ini)"));
        // Follows the modify column alone: after a yes and a cancelled dialog the flag is still
        // set, although the file was written.
        QCOMPARE(f->Modified(), modify);
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora (%1)").arg(ini));
    }

    void openLoadsTheChosenFileWithoutAQuestionWhenNoFileIsOpen() {
        TMainForm* f = Start();
        f->edtParamTxt01->setText(QStringLiteral("changed"));
        QVERIFY(f->Modified());
        const QString other = Path(QStringLiteral("other.conf"));
        WriteIni(other, kSample);
        m_prompts->openNames = {other};
        f->btnOpenIni->click();
        // The changes are dropped without a question, unlike in the test before: being modified is
        // not enough, a file has to be open too.
        QCOMPARE(m_prompts->questions(), QStringList());
        QVERIFY(!f->Modified());
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora (%1)").arg(other));
        QCOMPARE(f->IniFilePath(), other);
        QCOMPARE(f->edtParamTxt01->text(), QStringLiteral("pre"));
    }

    void openOfAnUnreadableFileChangesNothing_data() {
        QTest::addColumn<QByteArray>("bytes"); // the file's bytes; null: a folder stands there
        QTest::addColumn<QString>("says");     // the error's first line
        const QString unreadable = kCannotRead.chopped(2);
        const QString notSettings = QStringLiteral("Pelmora の設定ファイルではありません。");
        // A null array and an empty one differ here: QByteArray() asks for a folder, while
        // QByteArray("") further down is a real file of no bytes.
        QTest::newRow("a folder") << QByteArray() << unreadable;
        QTest::newRow("another program's INI") << QByteArray("[Desktop Entry]\r\nName=x\r\n") << notSettings;
        // The length is given because the bytes hold zeros; without it the array would end at the
        // first one, after 8 bytes instead of 16.
        QTest::newRow("random bytes") << QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16) << notSettings;
        QTest::newRow("an empty file") << QByteArray("") << notSettings;
        // The section is one of the program's own, so the file is not refused as foreign; the
        // value cannot be converted, which makes it unreadable.
        QTest::newRow("UTF-8 holding a character code page 932 lacks")
            << QByteArray("\xEF\xBB\xBF[Option]\r\nParamName_FixName=\xF0\x9F\x98\x80\r\n") << unreadable;
    }
    void openOfAnUnreadableFileChangesNothing() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, says);
        TMainForm* f = Start();
        // Changed beforehand, so that a load which failed halfway, or fell back to the defaults,
        // would show in this edit or in the flag.
        f->edtParamTxt01->setText(QStringLiteral("changed"));
        const QString folder = Path(QStringLiteral("folder.ini"));
        if (bytes.isNull()) {
            QVERIFY(QDir().mkpath(folder));
        } else {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        m_prompts->openNames = {folder};
        f->btnOpenIni->click();
        QCOMPARE(m_prompts->errors().size(), 1);
        // The line end is added back to make sure that the first line says this and nothing more.
        QVERIFY(m_prompts->errors().first().startsWith(says + QStringLiteral("\r\n")));
        QVERIFY(m_prompts->errors().first().contains(folder));
        QVERIFY(f->Modified());
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora"));
        QVERIFY(f->IniFilePath().isEmpty());
        QCOMPARE(f->edtParamTxt01->text(), QStringLiteral("changed"));
    }

    void openKeepsACharacterWithoutACodeWhereTheFileIsSilent() {
        TMainForm* f = Start();
        // The sample sets the fixed name and the type table's first column, not its second.
        f->StringGrid->setCell(1, 5, QStringLiteral("X\u00e9Y"));
        f->edtFixName->setText(QStringLiteral("p\u00e9"));
        // A strict read refuses as a whole. With Drop it succeeds and leaves the character out:
        // "XéY" becomes "XY" and "pé" becomes "p".
        QVERIFY(!f->SettingsShown().has_value());
        const std::optional<pelmora::GenerationSettings> dropped =
            f->SettingsShown(nullptr, Unmappable::Drop);
        QVERIFY(dropped.has_value());
        QCOMPARE(dropped->TypeTable[5].Notation, std::string("XY"));
        QCOMPARE(dropped->FixName, std::string("p"));
        const QString other = Path(QStringLiteral("other.ini"));
        WriteIni(other, kSample);
        m_prompts->openNames = {other};
        f->btnOpenIni->click();
        QVERIFY(m_prompts->errors().isEmpty());
        QCOMPARE(f->IniFilePath(), other);
        // The loaded file says nothing about this column, so the cell keeps its own text. Had the
        // window been refilled from settings read with Drop, it would show "XY".
        QCOMPARE(f->StringGrid->cell(1, 5), QStringLiteral("X\u00e9Y"));
        QCOMPARE(f->edtFixName->text(), QStringLiteral("value"));
    }

    void saveWritesExactlyTheNameTyped() {
        TMainForm* f = Start();
        f->grpScopeStyle->item(0)->click();
        const QString name = Path(QStringLiteral("mysettings"));
        m_prompts->saveNames = {name};
        f->btnSaveIni->click();
        QCOMPARE(m_prompts->asked.first().text, Path(QStringLiteral("Pelmora.ini"))); // preset name
        QVERIFY(QFileInfo::exists(name));
        // No extension is added to a name typed without one.
        QVERIFY(!QFileInfo::exists(name + QStringLiteral(".ini")));
        QVERIFY(ReadIni(name).contains(QStringLiteral("Scope=0\r\n")));
        QVERIFY(!f->Modified());
        QCOMPARE(f->windowTitle(), QStringLiteral("Pelmora")); // saving does not rename the window
        // The saved name becomes the next proposal, though the title stays as it was.
        QCOMPARE(f->GetSettingsPath(), name);
        // Overwritten without a question; the dialog now starts from the saved file.
        f->grpScopeStyle->item(1)->click();
        m_prompts->saveNames = {name};
        f->btnSaveIni->click();
        QCOMPARE(m_prompts->asked.last().text, name);
        // The file held Scope=0 from the first save, so this line shows that it was replaced.
        QVERIFY(ReadIni(name).contains(QStringLiteral("Scope=1\r\n")));
        QCOMPARE(m_prompts->questions(), QStringList());
    }

    void failedSaveSaysWhyAndKeepsModified() {
        TMainForm* f = Start();
        f->grpScopeStyle->item(0)->click();
        // A plain file standing where the target path needs a folder makes the save fail.
        WriteIni(Path(QStringLiteral("plain.txt")), QStringLiteral("x"));
        const QString target = Path(QStringLiteral("plain.txt/settings.ini")); // a file used as a folder
        m_prompts->saveNames = {target};
        f->btnSaveIni->click();
        QCOMPARE(m_prompts->errors().size(), 1);
        QVERIFY(
            m_prompts->errors().first().startsWith(QStringLiteral("設定ファイルを保存できませんでした。")));
        QVERIFY(m_prompts->errors().first().contains(target));
        // A failed save must neither clear the flag nor take over the name, or the changes would
        // be lost at the next close.
        QVERIFY(f->Modified());
        QVERIFY(f->IniFilePath().isEmpty());
        // The close question still comes.
        m_prompts->answers = {Prompts::Answer::Cancel};
        // close() returns false when the window refuses. The list compared next holds this
        // question alone, so the failed save asked nothing of its own.
        QVERIFY(!f->close());
        QCOMPARE(m_prompts->questions(), QStringList{kCloseQuestion});
    }

    void closeQuestion_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("saveName"); // what the save dialog returns, empty: cancelled
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("modifiedAfter");
        // Closing with "no" drops the changes but does not reset the flag.
        QTest::newRow("no closes") << int(Prompts::Answer::No) << QString() << true << true;
        QTest::newRow("cancel stays") << int(Prompts::Answer::Cancel) << QString() << false << true;
        QTest::newRow("yes, dialog cancelled: stays")
            << int(Prompts::Answer::Yes) << QString() << false << true;
        // A yes only saves; the window stays open, and the user closes it with a second, silent
        // close.
        QTest::newRow("yes, saved: stays, unmodified")
            << int(Prompts::Answer::Yes) << "saved.ini" << false << false;
    }
    void closeQuestion() {
        QFETCH(int, answer);
        QFETCH(QString, saveName);
        QFETCH(bool, closed);
        QFETCH(bool, modifiedAfter);
        TMainForm* f = Start();
        QSignalSpy ended(f, &TMainForm::FormClosed);
        f->memSetMethod->setPlainText(QStringLiteral("changed"));
        m_prompts->answers = {static_cast<Prompts::Answer>(answer)};
        // Without a queued name the save dialog counts as cancelled.
        if (!saveName.isEmpty()) {
            m_prompts->saveNames = {Path(saveName)};
        }
        QCOMPARE(f->close(), closed);
        // FormClosed comes once when the window really closes and not at all when it stays. The
        // window is still read after this, so closing it must not delete it.
        QCOMPARE(ended.size(), closed ? 1 : 0);
        QCOMPARE(m_prompts->questions(), QStringList{kCloseQuestion});
        QVERIFY(m_prompts->asked.first().offerCancel);
        QCOMPARE(f->Modified(), modifiedAfter);
        if (!saveName.isEmpty()) {
            QVERIFY(QFileInfo::exists(Path(saveName)));
            // Empties the record, so the list checked below belongs to the second close alone.
            m_prompts->clear();
            QVERIFY(f->close()); // saved: the next close asks nothing
            QCOMPARE(m_prompts->questions(), QStringList());
        }
    }

    void unmodifiedWindowClosesWithoutAQuestion() {
        TMainForm* f = Start();
        QVERIFY(f->close());
        QVERIFY(m_prompts->asked.isEmpty());
    }

    void settingsSurviveSaveAndANewStart() {
        TMainForm* f = Start();
        f->show();
        f->activateWindow();
        // The typing below goes to the widget with the focus, and a widget has it only in an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(f));
        // Every kind of setting, changed through the widgets.
        f->lstSelect1->setCurrentRow(3);
        // The selected entry decides the place: the addition goes below row 0 and becomes the
        // second column.
        f->lstSelect2->setCurrentRow(0);
        f->btnRight->click(); // 項目名, 無視データ, 説明, データ型
        f->grpSeparateStyle->item(1)->click();
        f->grpScopeStyle->item(0)->click();
        f->grpSetMethod->item(0)->click();
        f->rgMethodNameType->item(1)->click();
        // The fixed-name edit is disabled under the other rule, so the rule is switched before
        // typing here, and back again before the suffix is typed.
        f->rdoFixName->click();
        f->edtFixName->setFocus();
        // The typed character replaces the whole default name instead of being added to it.
        f->edtFixName->selectAll();
        TypeText(f->edtFixName, QStringLiteral("値"));
        f->rdoChgName->click();
        f->edtParamTxt02->setFocus();
        TypeText(f->edtParamTxt02, QStringLiteral("Val"));
        f->StringGrid->setFocus();
        f->StringGrid->setCurrentCell(13, 0); // row 14, first empty row
        QTest::keyClick(f->StringGrid, Qt::Key_Z);
        // Moving on leaves the first cell's editor, which commits its "z"; the second is committed
        // by Return. Both commits may be queued, so events are processed before the settings are
        // read.
        f->StringGrid->setCurrentCell(13, 1);
        QTest::keyClick(f->StringGrid, Qt::Key_Z);
        QTest::keyClick(f->StringGrid->openEditor(), Qt::Key_Return);
        QCoreApplication::processEvents();
        f->PageControl->setCurrentWidget(f->tabComment);
        f->memGetMethod->setFocus();
        // Typing starts at the cursor, so it has to be at the end for the new line to follow the
        // template's last one.
        f->memGetMethod->moveCursor(QTextCursor::End);
        TypeText(f->memGetMethod, QStringLiteral("\t * 作成者\n"));
        const std::optional<pelmora::GenerationSettings> before = f->SettingsShown();
        QVERIFY(before.has_value());
        // The grid's row 13 is entry 14 of the type table, whose entry 0 belongs to the heading.
        QCOMPARE(before->TypeTable[14].DataType, std::string("z"));
        QCOMPARE(before->ParamSuffix, std::string("Val"));
        // The settings hold code page 932 bytes with CR LF, although the area was given Unicode
        // and LF.
        QVERIFY(before->CommentGet.ends_with("\t */\r\n\t * \x8d\xec\x90\xac\x8e\xd2\r\n"));

        const QString saved = Path(QStringLiteral("round.ini"));
        m_prompts->saveNames = {saved};
        f->btnSaveIni->click();
        QVERIFY(m_prompts->errors().isEmpty());
        QVERIFY(!f->Modified());

        ScriptedPrompts prompts2;
        StartOptions options;
        options.settingsPath = saved;
        TMainForm second(&prompts2, options);
        std::optional<pelmora::GenerationSettings> after = second.SettingsShown();
        QVERIFY(after.has_value());
        QVERIFY(!second.Modified());
        after->Modified = before->Modified; // the flag is the window's, not the file's
        QVERIFY(*after == *before);
        const std::string input = "Address,\x8f\x5a\x8f\x8a,String\r\ncount,x,z\r\n";
        // Equal settings have to generate equal source as well. The check for a non-empty result
        // keeps two empty ones from passing as equal.
        const pelmora::GeneratedSource a = pelmora::GenerateSource(*before, input);
        const pelmora::GeneratedSource b = pelmora::GenerateSource(*after, input);
        QVERIFY(!a.memGetSet.empty());
        QVERIFY(a.memMember == b.memMember && a.memConstructor == b.memConstructor &&
                a.memGetSet == b.memGetSet);
    }

    // The method naming is stored with the settings and decides the get and set names the window
    // generates; a file without it keeps the names as written.
    void methodNamingGoesThroughTheSettingsFile() {
        TMainForm* f = Start();
        QCOMPARE(f->rgMethodNameType->title(), QStringLiteral("get/setメソッド名"));
        QCOMPARE(f->rgMethodNameType->item(0)->text(), QStringLiteral("項目名のまま"));
        QCOMPARE(f->rgMethodNameType->item(1)->text(), QStringLiteral("JavaBeans規約"));
        QCOMPARE(f->rgMethodNameType->itemIndex(), 0);
        const QString rows = QStringLiteral("eMail\tメール\tString\nactive\t有効\tboolean\n");
        // Each click on the button opens a further source window, so the newest one, last in the
        // list, holds the result.
        const auto getSet = [rows](TMainForm* form) {
            form->memPaste->setPlainText(rows);
            form->btnMakeSrc->click();
            return TSrcForm::AreaText(form->SrcForms().last()->memGetSet);
        };
        QString asWritten = getSet(f);
        // The space before and the bracket after pin the whole name: the item name is put behind
        // "get" with its case unchanged, even for the boolean.
        QVERIFY(asWritten.contains(QStringLiteral(" geteMail(")));
        QVERIFY(asWritten.contains(QStringLiteral(" getactive(")));

        f->rgMethodNameType->item(1)->click();
        QVERIFY(f->Modified());
        const QString javaBeans = getSet(f);
        // The first letter is raised, so eMail gives getEMail, and the getter of a boolean starts
        // with "is": active gives isActive.
        for (const char* name : {" getEMail(", " setEMail(", " isActive(", " setActive("}) {
            QVERIFY2(javaBeans.contains(QLatin1String(name)), name);
        }
        QVERIFY(!javaBeans.contains(QStringLiteral("geteMail")));

        const QString saved = Path(QStringLiteral("beans.ini"));
        m_prompts->saveNames = {saved};
        f->btnSaveIni->click();
        QVERIFY(m_prompts->errors().isEmpty());
        QVERIFY(ReadIni(saved).contains(QStringLiteral("\r\nMethodNameType=1\r\n")));
        ScriptedPrompts prompts2;
        StartOptions options;
        options.settingsPath = saved;
        TMainForm second(&prompts2, options);
        QCOMPARE(second.rgMethodNameType->itemIndex(), 1);
        QVERIFY(!second.Modified());
        // Compares the whole generated text, so the second window must have taken every setting
        // that shapes it from the file.
        QCOMPARE(getSet(&second), javaBeans);

        // A file written before the setting existed: the names as written.
        const QString old = Path(QStringLiteral("old.ini"));
        WriteIni(old, kSample);
        m_prompts->openNames = {old};
        // The window still has naming 1 just before the load, so the 0 afterwards comes from
        // opening a file without the key, not from a value left alone.
        QCOMPARE(f->rgMethodNameType->itemIndex(), 1);
        f->btnOpenIni->click();
        QCOMPARE(f->IniFilePath(), old);
        QCOMPARE(f->rgMethodNameType->itemIndex(), 0);
    }

    // The class template is edited on its own page and stored with the settings; the class name
    // of the last class file saved is proposed by the next window and stored too.
    void classTemplateAndLastClassNameGoThroughTheSettings() {
        TMainForm* f = Start(Path(QStringLiteral("Pelmora.ini")));
        f->PageControl->setCurrentWidget(f->tabClass);
        // The template's words in brackets are replaced when the class is generated; [{] stands
        // for the brace itself.
        f->memClassTemplate->setPlainText(QStringLiteral("class [クラス名] [{]\n[メンバ]}\n"));
        QVERIFY(f->Modified());
        f->memPaste->setPlainText(QStringLiteral("Address\t住所\tString"));
        f->btnMakeSrc->click();
        TSrcForm* src = f->SrcForms().last();
        // The class text stays empty until there is a class name; the label says what is needed.
        QVERIFY(TSrcForm::AreaText(src->memClass).isEmpty());
        QCOMPARE(src->lblClassStatus->text(), QStringLiteral("クラス名を入力してください。"));
        src->edtClassName->setText(QStringLiteral("Customer"));
        // Setting the name is enough to generate the class, without another click. The members
        // bring their own line end, so the brace that follows [メンバ] in the template starts a new
        // line.
        QCOMPARE(TSrcForm::AreaText(src->memClass),
                 QStringLiteral(
                     "class Customer {\n\t/**\n\t * <p>住所</p>\n\t */\n\tprivate String\tAddress;\n}\n"));
        m_prompts->saveNames = {Path(QStringLiteral("Customer.java"))};
        src->btnSaveClass->click();
        QVERIFY(m_prompts->errors().isEmpty());
        QVERIFY(QFileInfo::exists(Path(QStringLiteral("Customer.java"))));
        // The new source window proposes the name because a class file was saved under it just
        // before.
        f->btnMakeSrc->click();
        QCOMPARE(f->SrcForms().last()->edtClassName->text(), QStringLiteral("Customer"));

        const QString saved = Path(QStringLiteral("class.ini"));
        m_prompts->saveNames = {saved};
        f->btnSaveIni->click();
        // The two sections are the last in the file. The template's two lines become the numbered
        // entries 0 and 1, and its final line end gets no entry of its own.
        QVERIFY(ReadIni(saved).endsWith(
            QStringLiteral("[ClassTemplate]\r\n0=class [クラス名] [{]\r\n1=[メンバ]}\r\n"
                           "[ClassFile]\r\nClassName=Customer\r\n")));
        ScriptedPrompts prompts2;
        StartOptions options;
        options.settingsPath = saved;
        TMainForm second(&prompts2, options);
        // Equal including the final line end, which the numbered lines do not show on their own.
        QCOMPARE(second.memClassTemplate->toPlainText(), f->memClassTemplate->toPlainText());
        QVERIFY(!second.Modified());
        second.memPaste->setPlainText(QStringLiteral("a\tA\tint"));
        second.btnMakeSrc->click();
        // This window has saved no class file itself, so the name can only come from the settings
        // file.
        QCOMPARE(second.SrcForms().last()->edtClassName->text(), QStringLiteral("Customer"));
    }
};

QTEST_MAIN(TestSettingsFile)
#include "TestSettingsFile.moc"
