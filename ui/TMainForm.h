// The main window: the settings pages, the input page, the toolbar commands.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "GenerationSettings.h"
#include "Prompts.h"
#include "SourceGenerator.h"

class QAction;
class QCloseEvent;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QThread;
class QToolBar;
class QToolButton;
class TByteLimitEdit;
class THelpForm;
class TRadioGroup;
class TSrcForm;
class TStringGrid;
struct MadeSource;

// How the window starts.
struct StartOptions {
    // false: the defaults only, no settings file is read (pictures, tests).
    bool loadSettings = true;
    // The settings file read at start; empty: the default path beside the program.
    QString settingsPath;
    // How the make-source command generates; empty: pelmora::GenerateSource. Tests put in one
    // that runs out of memory, or one that waits. It runs on a worker thread for large inputs.
    std::function<pelmora::GeneratedSource(const pelmora::GenerationSettings&, std::string_view)> generate;
    // true: the controls of the pages behind the first are made right after the window's first
    // paint, or at the first input before it, rather than in the constructor (the program's start).
    // Until then their members are nullptr.
    bool hiddenPagesAfterFirstPaint = false;
};

// Where a setting or the input holds a character that code page 932 cannot hold.
struct ReadFailure {
    QWidget* control = nullptr; // the control to bring to the front
    QString place;              // the control as the user knows it, e.g. "ソース作成元"
    char32_t codePoint = 0;
    int line = 0; // 1-based, 0 when the control has no lines
    int column = 0;
    int position = -1; // UTF-16 index in a text control, -1 when none
    int cellRow = -1;  // type table: row (0 the header) and column
    int cellCol = -1;
};

// What reading the settings from the controls does with a character that code page 932 cannot hold.
enum class Unmappable {
    Refuse, // no settings: the failure says where the character stands
    Drop,   // the character is left out; only for telling which controls a load changes
};

class TMainForm : public QWidget {
    Q_OBJECT
  public:
    // `prompts` answers every box and dialog; nullptr: the real message boxes and file dialogs.
    explicit TMainForm(Prompts* prompts = nullptr, StartOptions options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The controls, named as the user-facing design names them (also their objectName).
    QWidget* pnlTop = nullptr;
    QToolBar* MainToolBar = nullptr;
    QToolButton* btnOpenIni = nullptr;
    QToolButton* btnSaveIni = nullptr;
    QWidget* btnSep01 = nullptr;
    QToolButton* btnOpenSheet = nullptr;
    QToolButton* btnPaste = nullptr;
    QToolButton* btnAllClear = nullptr;
    QWidget* btnSep02 = nullptr;
    QToolButton* btnMakeSrc = nullptr;
    QWidget* btnSep03 = nullptr;
    QToolButton* btnHelp = nullptr;

    QTabWidget* PageControl = nullptr;
    QWidget* tabMethod = nullptr;
    QWidget* tabComment = nullptr;
    QWidget* tabSource = nullptr;

    // Page 0: the column-order editor lives whole inside grpDocStyle.
    QGroupBox* grpDocStyle = nullptr;
    QLabel* lblDocStyle02 = nullptr;
    QListWidget* lstSelect1 = nullptr;
    QPushButton* btnRight = nullptr;
    QPushButton* btnLeft = nullptr;
    QLabel* lblDocStyle03 = nullptr;
    QListWidget* lstSelect2 = nullptr;
    TRadioGroup* grpSeparateStyle = nullptr;
    TRadioGroup* grpScopeStyle = nullptr;
    TRadioGroup* grpSetMethod = nullptr;
    TRadioGroup* rgMethodNameType = nullptr;
    QGroupBox* grpDataType = nullptr;
    TStringGrid* StringGrid = nullptr;
    QGroupBox* grpParameter = nullptr;
    QRadioButton* rdoFixName = nullptr;
    TByteLimitEdit* edtFixName = nullptr;
    QRadioButton* rdoChgName = nullptr;
    TByteLimitEdit* edtParamTxt01 = nullptr;
    QLabel* lblParam = nullptr;
    TByteLimitEdit* edtParamTxt02 = nullptr;

    // Page 1: the comment templates.
    QLabel* lblCommentMember = nullptr;
    QPlainTextEdit* memMember = nullptr;
    QLabel* lblCommentGet = nullptr;
    QPlainTextEdit* memGetMethod = nullptr;
    QLabel* lblCommentSet = nullptr;
    QPlainTextEdit* memSetMethod = nullptr;
    // Page "クラス規約": the class template.
    QWidget* tabClass = nullptr;
    QLabel* lblClassTemplate = nullptr;
    QPlainTextEdit* memClassTemplate = nullptr;
    QLabel* lblClassKeywords = nullptr;

    // Page 2: the input.
    QPlainTextEdit* memPaste = nullptr;

    // The settings touched since start-up, the last open or the last save.
    bool Modified() const { return FModified; }

    // The settings as the controls show them this moment (an open type-table cell editor
    // included), in code page 932: the one way from the controls to the settings. With Refuse,
    // nullopt when a character has no code, `failure` saying where; with Drop, never nullopt.
    std::optional<pelmora::GenerationSettings> SettingsShown(ReadFailure* failure = nullptr,
                                                             Unmappable mode = Unmappable::Refuse);
    // Fills the editors, the one way from the settings to the controls (the defaults at start
    // included); their change handlers run as for any change (Modified gets set).
    // With `before`, only the text controls whose value differs from it are written.
    void ShowSettings(const pelmora::GenerationSettings& settings,
                      const pelmora::GenerationSettings* before = nullptr);

    // The settings file the window last loaded or saved, or empty.
    QString IniFilePath() const { return FIniFile; }
    // Current settings path: FIniFile, else the default path beside the program.
    QString GetSettingsPath() const;

    // The generated-source windows made so far, oldest first.
    QList<TSrcForm*> SrcForms() const;
    // A make-source command is generating on its worker thread (its result not yet shown).
    bool MakingSource() const { return m_makeSrcRun != 0; }
    // The progress dialog of that command (objectName "prgMakeSrc"); it shows itself when the
    // command takes longer than about a second. nullptr while no command runs.
    QProgressDialog* MakeSrcProgress() const { return m_makeSrcProgress; }
    THelpForm* HelpForm() const;
    // The one help window; the program start creates it right after the main window.
    void setHelpForm(THelpForm* help);

  signals:
    // The window closed for good: the program ends.
    void FormClosed();

  public slots:
    void PageControlChange(int index);
    void btnRightClick();
    void btnLeftClick();
    void btnOpenIniClick();
    void btnSaveIniClick();
    void btnOpenSheetClick();
    void btnPasteClick();
    void btnAllClearClick();
    void btnMakeSrcClick();
    void btnHelpClick();
    void StringGridSetEditText(int col, int row);
    void grpSeparateStyleClick();
    void grpScopeStyleClick();
    void grpSetMethodClick();
    void rgMethodNameTypeClick();
    void rdoFixNameClick();
    void edtFixNameChange();
    void rdoChgNameClick();
    void edtParamTxt01Change();
    void edtParamTxt02Change();
    void memMemberChange();
    void memGetMethodChange();
    void memSetMethodChange();
    void memClassTemplateChange();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate(const StartOptions& options);
    void FormCloseQuery(bool& canClose);
    void FormClose();
    void InitDefaults();
    static QString DefaultSettingsPath();
    // LoadSettings, SaveSettings, GetSettingsPath and GenerateSource are the form's own operations
    // under the names the program has always given them; each wraps the pelmora:: function of the
    // same name with the window's part (the caption, FIniFile, messages, the generated-source
    // window), and calls it qualified.
    // Loads a settings file into the editors; false when there is none at `path` or it cannot be
    // read (said in a message). Modified is left to the caller.
    // `shown`, when given, is what the controls show (as SettingsShown would read them back).
    bool LoadSettings(const QString& path, const pelmora::GenerationSettings* shown = nullptr);
    // Writes the settings shown; false, with a message, when a character has no code or the file
    // cannot be written. Modified is left to the caller.
    bool SaveSettings(const QString& path);
    // Fills `target` with what the settings make of the input. False when memory ran out: the
    // window then holds the whole entries made before that, and no more.
    bool GenerateSource(TSrcForm* target, const pelmora::GenerationSettings& settings,
                        const std::string& input);
    // Fills `target` with what a run made; false when memory ran out on the way.
    bool FillSrcForm(TSrcForm* target, MadeSource& made, const pelmora::GenerationSettings& settings);
    // Shows what a make-source run made in a new generated-source window.
    void ShowMadeSource(const std::shared_ptr<MadeSource>& made, const pelmora::GenerationSettings& settings);
    void ReportIncompleteSource();
    // Runs a make-source command on a worker thread, with a busy cursor and a progress dialog.
    void StartMakeSource(pelmora::GenerationSettings settings, std::string input);
    // Ends the busy state of the running command: its result, if it still comes, is not shown.
    void EndMakeSource();

    void BuildToolBar();
    QWidget* AddPage(const QString& name, const QString& icon, const QString& caption);
    // Makes the controls of the comment, input and class pages, once.
    void BuildHiddenPages();
    void BuildMethodPage();
    void BuildCommentPage();
    void BuildSourcePage();
    void BuildClassPage();
    void ShowPage(QWidget* page);
    void ShowReadFailure(const ReadFailure& failure, const QString& action = QStringLiteral("ソース作成"));
    bool ReadInput(std::string& input, ReadFailure* failure);
    void OpenSheetFile(const QString& path);
    // Selects line `line` (1-based) of the input page whole and brings the window forward with
    // that page in front: where a finding of the generated-source window points.
    void SelectPasteLine(int line);

    QAction* m_actOpenIni = nullptr;
    QAction* m_actSaveIni = nullptr;
    QAction* m_actOpenSheet = nullptr;
    QAction* m_actPaste = nullptr;
    QAction* m_actAllClear = nullptr;
    QAction* m_actMakeSrc = nullptr;
    QAction* m_actHelp = nullptr;
    Prompts* m_prompts;
    std::unique_ptr<Prompts> m_ownPrompts;
    QString FIniFile;              // empty: no settings file open
    QString m_defaultSettingsPath; // from StartOptions; empty: beside the program
    std::function<pelmora::GeneratedSource(const pelmora::GenerationSettings&, std::string_view)> m_generate;
    bool FModified = false;
    // The class name and package last used for a class file (code page 932): settings that no
    // control shows, proposed by the next generated-source window and kept in the settings file.
    std::string m_className;
    std::string m_classPackage;
    // The pages behind the first: made yet, their making queued, and the template texts the
    // settings gave while they were not made.
    bool m_hiddenPagesBuilt = false;
    bool m_hiddenPagesQueued = false;
    QString m_pendingMember;
    QString m_pendingGet;
    QString m_pendingSet;
    QString m_pendingClass;
    QPointer<THelpForm> m_helpForm;
    QList<QPointer<TSrcForm>> m_srcForms;
    // The make-source command on its worker thread: its number (0: none runs), the dialog, and
    // every worker not yet ended, a cancelled one included (the window waits for them as it dies).
    quint64 m_makeSrcRun = 0;
    quint64 m_lastMakeSrcRun = 0;
    QProgressDialog* m_makeSrcProgress = nullptr;
    QList<QThread*> m_makeSrcThreads;
};
