// The window that shows one make-source command's result and copies it to the clipboard.
#pragma once

#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ClassGenerator.h"
#include "GenerationSettings.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"

class Prompts;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QSplitter;
class QSplitterHandle;
class QToolBar;
class QToolButton;

class TSrcForm : public QWidget {
    Q_OBJECT
  public:
    // Owned by `owner` (the main window) and destroyed with it; closing only hides it.
    explicit TSrcForm(QWidget* owner);
    // Waits for a class still being made.
    ~TSrcForm() override;

    QWidget* pnlTop = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* btnAllCopy = nullptr;
    QWidget* btnSep01 = nullptr;
    QToolButton* btnMemCopy = nullptr;
    QToolButton* btnConCopy = nullptr;
    QToolButton* btnGetCopy = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* pnlMember = nullptr;
    QPlainTextEdit* memMember = nullptr;
    QSplitterHandle* spl001 = nullptr;
    QWidget* pnlConstructor = nullptr;
    QPlainTextEdit* memConstructor = nullptr;
    QSplitterHandle* spl002 = nullptr;
    QWidget* pnlGetSet = nullptr;
    QPlainTextEdit* memGetSet = nullptr;
    // The two pages: the three areas above, and the whole class.
    QTabBar* tabSrc = nullptr;
    QStackedWidget* stkSrc = nullptr;
    QWidget* pnlClass = nullptr;
    QLabel* lblClassName = nullptr;
    QLineEdit* edtClassName = nullptr;
    QLabel* lblPackage = nullptr;
    QLineEdit* edtPackage = nullptr;
    QLabel* lblClassComment = nullptr;
    QLineEdit* edtClassComment = nullptr;
    QLabel* lblEncoding = nullptr;
    QComboBox* cmbEncoding = nullptr; // 0 UTF-8, 1 windows-31j
    QLabel* lblLineEnds = nullptr;
    QComboBox* cmbLineEnds = nullptr; // 0 CR LF, 1 LF
    QPushButton* btnClassCopy = nullptr;
    QPushButton* btnSaveClass = nullptr;
    QLabel* lblClassStatus = nullptr; // why the class cannot be made, while it cannot
    QPlainTextEdit* memClass = nullptr;
    // What the checks found in the rows, under the areas; hidden when they found nothing.
    QWidget* pnlFindings = nullptr;
    QLabel* lblFindings = nullptr;
    QListWidget* lstFindings = nullptr;

    // Where error boxes and the save dialog go (the main window's prompts).
    void SetPrompts(Prompts* prompts) { m_prompts = prompts; }

    // What the class page builds from: the run's settings (class template, brace style, the class
    // name and package last used), its blocks and the imports its data types need.
    void SetClassParts(const pelmora::GenerationSettings& settings, pelmora::GeneratedSource blocks,
                       std::vector<std::string> imports);

    // The page's class as it stands, or empty with the reason shown in lblClassStatus. The class of
    // a large result is made on a worker thread and shown when it is done; copying and saving
    // wait for it, so that they never take the class of fields since changed.
    void UpdateClass();

    // Appends each block (code page 932 bytes, entries ended by CR LF) to its area in one go.
    void AppendBlocks(const std::string& member, const std::string& constructor, const std::string& getSet);
    // The same with each block's document already made by BlockDocument. An empty area takes the
    // document itself, which costs the window next to nothing whatever its size; an area that
    // already holds text gets the document's text appended. Null documents are skipped.
    void AppendDocuments(std::unique_ptr<QTextDocument> member, std::unique_ptr<QTextDocument> constructor,
                         std::unique_ptr<QTextDocument> getSet);
    // The document an area shows for a block's bytes. It touches no widget: a worker thread makes
    // the documents of a large result, since filling a text document with tens of megabytes is
    // most of the work of showing it, and then moves them to the window's thread.
    static std::unique_ptr<QTextDocument> BlockDocument(const std::string& bytes);
    // The text an area shows for a block's bytes.
    static QString BlockText(const std::string& bytes);

    // Lists the findings of the run's rows, or hides the list when there are none. The window grows
    // by the list the first time it is shown, so the areas keep their heights.
    void SetFindings(const std::vector<pelmora::Finding>& findings);

    // Centres the window over `over` (the main window's frame).
    void PlaceOver(const QWidget* over);

    // An area's whole text with its line breaks as LF.
    static QString AreaText(const QPlainTextEdit* area);

  public slots:
    void btnAllCopyClick();
    void btnMemCopyClick();
    void btnConCopyClick();
    void btnGetCopyClick();
    void btnClassCopyClick();
    void btnSaveClassClick();
    void edtClassChange();

  signals:
    // A class file was saved with this class name and package: the next window proposes them.
    void classFileSaved(const QString& name, const QString& package);
    // A finding was activated (double-click or Enter): the user wants to see this line (1-based)
    // of the rows.
    void findingActivated(int line);

  private:
    struct ClassJob;
    void StartClassJob(const pelmora::ClassInfo& info);
    // Shows the class the running job made, or starts the next when the fields changed meanwhile.
    void ClassJobDone();
    // Waits until the page shows the class of the fields as they are.
    void FinishClass();
    void ShowClassMemoryProblem();
    void CopyArea(QPlainTextEdit* area);
    QWidget* BuildClassPage();
    // The class info of the fields, or false with the message and the field to fix.
    bool ReadClassInfo(pelmora::ClassInfo& info, QString& message, QWidget*& field) const;
    // False, after an error box, when the page has no class to copy or save.
    bool CheckClassReady();

    Prompts* m_prompts = nullptr;
    pelmora::GenerationSettings m_settings;
    // Shared with a worker making the class: a large result's blocks are tens of megabytes.
    std::shared_ptr<const pelmora::GeneratedSource> m_blocks =
        std::make_shared<const pelmora::GeneratedSource>();
    std::vector<std::string> m_imports;
    std::shared_ptr<ClassJob> m_classJob; // the class being made, if any
    quint64 m_classRun = 0;               // counts the changes of the fields
    QString m_problem;                    // why there is no class, empty when there is one
    QWidget* m_problemField = nullptr;    // the field to fix
};
