#include "TSrcForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "Accessibility.h"
#include "FileAccess.h"
#include "Prompts.h"
#include "SvgIcon.h"
#include "TSnapSplitter.h"
#include "UiText.h"

namespace {

// Client size: 470 × 490 outside, less the frame and caption of a usual window border.
constexpr int kClientWidth = 462;
constexpr int kClientHeight = 463;

QPlainTextEdit* MakeArea(QWidget* panel, const QString& name, const QString& accessibleName) {
    auto* area = new QPlainTextEdit(panel);
    // Before anything asks for the area's accessible interface, which is made once and kept.
    ui::MarkLineSeparatedArea(area);
    area->setObjectName(name);
    area->setAccessibleName(accessibleName);
    area->setFont(ui::FixedFont());
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setTabChangesFocus(true);
    ui::SetTabStops(area);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    return area;
}

QWidget* MakePanel(QWidget* parent, const QString& name, int height) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->resize(kClientWidth, height);
    return panel;
}

// Lines put on the clipboard end with CR LF, as the generated source and the settings file do.
QString WithCrLf(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return out;
}

// The area shows `document` in place of its own, looking as its own did: the font, tab stops and
// wrapping live in the document, not in the area.
void AdoptDocument(QPlainTextEdit* area, std::unique_ptr<QTextDocument> document) {
    QTextDocument* old = area->document();
    document->setDefaultFont(old->defaultFont());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
    document->setParent(area);
    // The area's first document belongs to its text control, which deletes it when it takes
    // another; one taken before is the area's to delete.
    const bool adoptedBefore = old->parent() == area;
    area->setDocument(document.release());
    if (adoptedBefore) {
        delete old;
    }
}

// From this size of the blocks on, the class is made on a worker: tens of thousands of rows make a
// class of tens of megabytes, which would hold the window for seconds at every change of a field.
constexpr std::size_t kClassOnWorkerBytes = 256 * 1024;

// A block as the area's text. Line breaks (CR LF, or a lone CR or LF) become paragraph breaks
// only every kLinesPerParagraph lines and line separators between: the text, its lines and what
// every copy gives are the same, but a text document pays per paragraph, and ten thousand rows
// make a quarter of a million lines.
constexpr int kLinesPerParagraph = 16;

// The findings list shows this many entries at once; more scroll.
constexpr int kFindingsShown = 5;
// Entries measured between two events once the list has painted: Qt's own batch.
constexpr int kFindingsBatch = 100;

// Until the findings list first paints, its entries are measured only as many at a time as it
// shows: measuring an entry lays out its Japanese text, and a batch of a hundred made up a fifth of
// the time a window of a few hundred rows took to show. Then the usual batch size comes back.
class FirstPaintBatch : public QObject {
  public:
    explicit FirstPaintBatch(QListView* list) : QObject(list), m_list(list) {
        m_list->setBatchSize(kFindingsShown);
        m_list->viewport()->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            m_list->setBatchSize(kFindingsBatch);
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

  private:
    QListView* m_list;
};

} // namespace

TSrcForm::TSrcForm(QWidget* owner) : QWidget(owner, Qt::Window) {
    ui::InitResources();
    setObjectName(QStringLiteral("SrcForm"));
    setWindowTitle(QStringLiteral("作成ソース"));
    setFont(ui::ProportionalFont());
    setAutoFillBackground(true);
    resize(kClientWidth, kClientHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(5);
    layout->addWidget(pnlTop);

    ToolBar = ui::MakeFlatToolBar(this, QStringLiteral("ToolBar"), 20);
    // After the style sheet, which resets the minimum height to the buttons' own.
    ToolBar->setFixedHeight(29);
    layout->addWidget(ToolBar);

    auto addButton = [this](const QString& name, const QString& icon, const QString& hint,
                            void (TSrcForm::*handler)()) {
        QAction* action = ToolBar->addAction(ui::SvgIcon(icon), hint);
        action->setObjectName(name + QStringLiteral("Action"));
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, handler);
        auto* button = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action));
        button->setObjectName(name);
        button->setAccessibleName(hint);
        button->setFixedSize(27, 26);
        button->setAutoRaise(true);
        // Tab reaches the copy commands too.
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    btnAllCopy = addButton(QStringLiteral("btnAllCopy"), QStringLiteral(":/icons/copy_all.svg"),
                           QStringLiteral("すべてコピー"), &TSrcForm::btnAllCopyClick);
    QAction* sep = ToolBar->addSeparator();
    btnSep01 = ToolBar->widgetForAction(sep);
    btnSep01->setObjectName(QStringLiteral("btnSep01"));
    btnSep01->setFixedWidth(8);
    btnMemCopy = addButton(QStringLiteral("btnMemCopy"), QStringLiteral(":/icons/copy_member.svg"),
                           QStringLiteral("メンバ宣言部のみコピー"), &TSrcForm::btnMemCopyClick);
    btnConCopy = addButton(QStringLiteral("btnConCopy"), QStringLiteral(":/icons/copy_constructor.svg"),
                           QStringLiteral("Constructor部分のみコピー"), &TSrcForm::btnConCopyClick);
    btnGetCopy = addButton(QStringLiteral("btnGetCopy"), QStringLiteral(":/icons/copy_getset.svg"),
                           QStringLiteral("get, set メソッド部分のみコピー"), &TSrcForm::btnGetCopyClick);

    // The three areas and the whole class are two pages; the window grows by the tab bar, so the
    // areas keep their heights.
    tabSrc = new QTabBar(this);
    tabSrc->setObjectName(QStringLiteral("tabSrc"));
    tabSrc->setDrawBase(true);
    tabSrc->setExpanding(false);
    tabSrc->addTab(QStringLiteral("部分"));
    tabSrc->addTab(QStringLiteral("クラス"));
    layout->addWidget(tabSrc);
    stkSrc = new QStackedWidget(this);
    stkSrc->setObjectName(QStringLiteral("stkSrc"));
    layout->addWidget(stkSrc, 1);
    connect(tabSrc, &QTabBar::currentChanged, stkSrc, &QStackedWidget::setCurrentIndex);
    resize(kClientWidth, kClientHeight + tabSrc->sizeHint().height());

    splitter = new TSnapSplitter(Qt::Vertical, stkSrc);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(true);
    stkSrc->addWidget(splitter);
    stkSrc->addWidget(BuildClassPage());

    pnlMember = MakePanel(splitter, QStringLiteral("pnlMember"), 105);
    memMember = MakeArea(pnlMember, QStringLiteral("memMember"), QStringLiteral("メンバ宣言部"));
    pnlConstructor = MakePanel(splitter, QStringLiteral("pnlConstructor"), 144);
    memConstructor =
        MakeArea(pnlConstructor, QStringLiteral("memConstructor"), QStringLiteral("Constructor部分"));
    pnlGetSet = MakePanel(splitter, QStringLiteral("pnlGetSet"), 174);
    memGetSet = MakeArea(pnlGetSet, QStringLiteral("memGetSet"), QStringLiteral("get, set メソッド部分"));
    for (QWidget* panel : {pnlMember, pnlConstructor, pnlGetSet}) {
        // Nothing below the closing height stays open (see TSnapSplitter).
        panel->setMinimumHeight(31);
        splitter->addWidget(panel);
    }
    splitter->setSizes({105, 144, 174});
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 0);
    splitter->setStretchFactor(2, 1);
    spl001 = splitter->handle(1);
    spl001->setObjectName(QStringLiteral("spl001"));
    spl002 = splitter->handle(2);
    spl002->setObjectName(QStringLiteral("spl002"));

    // Under the areas of both pages: the findings concern the rows, whichever page shows them.
    pnlFindings = new QWidget(this);
    pnlFindings->setObjectName(QStringLiteral("pnlFindings"));
    auto* findings = new QVBoxLayout(pnlFindings);
    findings->setContentsMargins(4, 3, 4, 4);
    findings->setSpacing(2);
    lblFindings = new QLabel(pnlFindings);
    lblFindings->setObjectName(QStringLiteral("lblFindings"));
    lstFindings = new QListWidget(pnlFindings);
    lstFindings->setObjectName(QStringLiteral("lstFindings"));
    lstFindings->setAccessibleName(QStringLiteral("指摘事項"));
    lstFindings->setSelectionMode(QAbstractItemView::SingleSelection);
    lstFindings->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // An entry's width is measured by laying out its text: ten thousand findings held the window's
    // first paint for a quarter of a second. A batch at a time between events, the window paints
    // at once and stays responsive while the list's scroll range grows to its widest entry.
    lstFindings->setLayoutMode(QListView::Batched);
    new FirstPaintBatch(lstFindings);
    lblFindings->setBuddy(lstFindings);
    findings->addWidget(lblFindings);
    findings->addWidget(lstFindings);
    layout->addWidget(pnlFindings);
    pnlFindings->hide();
    connect(lstFindings, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (item) {
            emit findingActivated(item->data(Qt::UserRole).toInt());
        }
    });

    setTabOrder(memMember, memConstructor);
    setTabOrder(memConstructor, memGetSet);
    setTabOrder(memGetSet, lstFindings);
    UpdateClass();
}

void TSrcForm::SetFindings(const std::vector<pelmora::Finding>& findings) {
    lstFindings->clear();
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(findings.size()));
    for (const pelmora::Finding& finding : findings) {
        entries << QStringLiteral("%1行目 %2文字目：%3")
                       .arg(finding.Line)
                       .arg(finding.Column)
                       .arg(ui::FromCp932(finding.Message));
    }
    // All in one insertion: an item added on its own costs the list a row insertion, and ten
    // thousand findings made that most of the time the window took to show.
    lstFindings->addItems(entries);
    for (int i = 0; i < lstFindings->count(); ++i) {
        QListWidgetItem* item = lstFindings->item(i);
        item->setData(Qt::UserRole, findings[static_cast<std::size_t>(i)].Line);
        // A long message runs past the list's width: the whole entry shows as its tip.
        item->setToolTip(entries[i]);
    }
    lblFindings->setText(QStringLiteral("指摘事項(&F)（%1件）").arg(findings.size()));
    if (findings.empty()) {
        if (!pnlFindings->isHidden()) {
            pnlFindings->hide();
            resize(width(), height() - pnlFindings->sizeHint().height());
        }
        return;
    }
    lstFindings->setCurrentRow(0);
    // Up to five entries show at once, more scroll; room is kept for the scroll bar a long entry
    // brings, so that it never hides the last entry.
    const int rows = static_cast<int>(std::min<std::size_t>(findings.size(), kFindingsShown));
    const int grown = pnlFindings->isHidden() ? 0 : pnlFindings->sizeHint().height();
    lstFindings->setFixedHeight(rows * lstFindings->sizeHintForRow(0) + 2 * lstFindings->frameWidth() +
                                lstFindings->horizontalScrollBar()->sizeHint().height());
    pnlFindings->show();
    resize(width(), height() - grown + pnlFindings->sizeHint().height());
}

QWidget* TSrcForm::BuildClassPage() {
    pnlClass = new QWidget(stkSrc);
    pnlClass->setObjectName(QStringLiteral("pnlClass"));
    auto* page = new QVBoxLayout(pnlClass);
    page->setContentsMargins(4, 4, 4, 0);
    page->setSpacing(4);

    auto* fields = new QGridLayout();
    fields->setHorizontalSpacing(6);
    fields->setVerticalSpacing(3);
    auto addField = [&](int row, const QString& name, const QString& caption, QLabel*& label) {
        label = new QLabel(caption, pnlClass);
        label->setObjectName(QStringLiteral("lbl") + name);
        auto* edit = new QLineEdit(pnlClass);
        edit->setObjectName(QStringLiteral("edt") + name);
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1, 1, 3);
        connect(edit, &QLineEdit::textChanged, this, &TSrcForm::edtClassChange);
        return edit;
    };
    edtClassName = addField(0, QStringLiteral("ClassName"), QStringLiteral("クラス名(&N):"), lblClassName);
    edtPackage = addField(1, QStringLiteral("Package"), QStringLiteral("パッケージ(&K):"), lblPackage);
    edtClassComment =
        addField(2, QStringLiteral("ClassComment"), QStringLiteral("クラス説明(&D):"), lblClassComment);

    lblEncoding = new QLabel(QStringLiteral("文字コード(&E):"), pnlClass);
    lblEncoding->setObjectName(QStringLiteral("lblEncoding"));
    cmbEncoding = new QComboBox(pnlClass);
    cmbEncoding->setObjectName(QStringLiteral("cmbEncoding"));
    cmbEncoding->addItems({QStringLiteral("UTF-8"), QStringLiteral("windows-31j")});
    lblEncoding->setBuddy(cmbEncoding);
    lblLineEnds = new QLabel(QStringLiteral("改行(&L):"), pnlClass);
    lblLineEnds->setObjectName(QStringLiteral("lblLineEnds"));
    cmbLineEnds = new QComboBox(pnlClass);
    cmbLineEnds->setObjectName(QStringLiteral("cmbLineEnds"));
    cmbLineEnds->addItems({QStringLiteral("CR LF"), QStringLiteral("LF")});
    lblLineEnds->setBuddy(cmbLineEnds);
    fields->addWidget(lblEncoding, 3, 0);
    fields->addWidget(cmbEncoding, 3, 1);
    fields->addWidget(lblLineEnds, 3, 2);
    fields->addWidget(cmbLineEnds, 3, 3);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    page->addLayout(fields);

    auto* buttons = new QHBoxLayout();
    btnClassCopy = new QPushButton(QStringLiteral("コピー"), pnlClass);
    btnClassCopy->setObjectName(QStringLiteral("btnClassCopy"));
    btnClassCopy->setToolTip(QStringLiteral("クラスをコピー"));
    btnSaveClass = new QPushButton(QStringLiteral("ファイルに保存"), pnlClass);
    btnSaveClass->setObjectName(QStringLiteral("btnSaveClass"));
    btnSaveClass->setToolTip(QStringLiteral("クラスを「クラス名.java」に保存"));
    connect(btnClassCopy, &QPushButton::clicked, this, &TSrcForm::btnClassCopyClick);
    connect(btnSaveClass, &QPushButton::clicked, this, &TSrcForm::btnSaveClassClick);
    lblClassStatus = new QLabel(pnlClass);
    lblClassStatus->setObjectName(QStringLiteral("lblClassStatus"));
    lblClassStatus->setWordWrap(true);
    lblClassStatus->setStyleSheet(QStringLiteral("color: #c00000;"));
    for (QPushButton* b : {btnClassCopy, btnSaveClass}) {
        // Room around the caption, which the style's own size leaves touching the frame.
        b->setMinimumWidth(b->sizeHint().width() + 16);
        buttons->addWidget(b);
    }
    buttons->addWidget(lblClassStatus, 1);
    page->addLayout(buttons);

    memClass = MakeArea(new QWidget(pnlClass), QStringLiteral("memClass"), QStringLiteral("クラス"));
    page->addWidget(memClass->parentWidget(), 1);

    setTabOrder(edtClassName, edtPackage);
    setTabOrder(edtPackage, edtClassComment);
    setTabOrder(edtClassComment, cmbEncoding);
    setTabOrder(cmbEncoding, cmbLineEnds);
    setTabOrder(cmbLineEnds, btnClassCopy);
    setTabOrder(btnClassCopy, btnSaveClass);
    setTabOrder(btnSaveClass, memClass);
    return pnlClass;
}

// What a worker makes for the class page; written by the worker, read once it has finished.
struct TSrcForm::ClassJob {
    QThread* thread = nullptr;
    quint64 run = 0; // the fields' change it was started for
    std::unique_ptr<QTextDocument> document;
    bool complete = true; // false when memory ran out
};

TSrcForm::~TSrcForm() {
    if (m_classJob) {
        m_classJob->thread->wait();
        delete m_classJob->thread;
    }
}

void TSrcForm::SetClassParts(const pelmora::GenerationSettings& settings, pelmora::GeneratedSource blocks,
                             std::vector<std::string> imports) {
    // A class being made from the previous parts is dropped when it is done.
    ++m_classRun;
    m_settings = settings;
    m_blocks = std::make_shared<const pelmora::GeneratedSource>(std::move(blocks));
    m_imports = std::move(imports);
    const QSignalBlocker nameBlock(edtClassName), packageBlock(edtPackage);
    edtClassName->setText(ui::FromCp932(settings.ClassName));
    edtPackage->setText(ui::FromCp932(settings.ClassPackage));
    UpdateClass();
}

namespace {

// Why a class or package name is no Java name, in the words of the page.
QString NameProblem(const QString& what, const QString& value, const pelmora::JavaNameCheck& check) {
    const QString subject = ui::FromCp932(check.subject);
    switch (check.fault) {
    case pelmora::JavaNameFault::Empty:
        return value.isEmpty() ? QStringLiteral("%1を入力してください。").arg(what)
                               : QStringLiteral("%1「%2」に、空の部分があります（「.」が並んでいるか、"
                                                "先頭か末尾にあります）。")
                                     .arg(what, value);
    case pelmora::JavaNameFault::NotIdentifier:
        return QStringLiteral("%1「%2」の「%3」は、Javaの名前のその位置に使えない文字です。")
            .arg(what, value, subject);
    case pelmora::JavaNameFault::Keyword:
        return QStringLiteral("%1「%2」の「%3」は、Javaの予約語なので使えません。").arg(what, value, subject);
    case pelmora::JavaNameFault::RestrictedType:
        return QStringLiteral("「%1」は、Javaのクラス名には使えません。").arg(subject);
    case pelmora::JavaNameFault::None:
        break;
    }
    return {};
}

} // namespace

bool TSrcForm::ReadClassInfo(pelmora::ClassInfo& info, QString& message, QWidget*& field) const {
    const std::pair<QLineEdit*, std::string*> edits[] = {
        {edtClassName, &info.name}, {edtPackage, &info.package}, {edtClassComment, &info.description}};
    const QString names[] = {QStringLiteral("クラス名"), QStringLiteral("パッケージ"),
                             QStringLiteral("クラス説明")};
    for (int i = 0; i < 3; ++i) {
        pelmora::cp932::ConversionError error;
        if (!ui::ToCp932(edits[i].first->text(), *edits[i].second, &error)) {
            message = QStringLiteral("%1に、Shift-JISで表せない文字%2があります。")
                          .arg(names[i], ui::DescribeCharacter(error.codePoint));
            field = edits[i].first;
            return false;
        }
    }
    const pelmora::ClassCheck check = pelmora::CheckClassInfo(info, m_imports);
    switch (check.problem) {
    case pelmora::ClassProblem::None:
        return true;
    case pelmora::ClassProblem::ClassName:
        message = NameProblem(names[0], edtClassName->text(), check.name);
        field = edtClassName;
        break;
    case pelmora::ClassProblem::PackageName:
        message = NameProblem(names[1], edtPackage->text(), check.name);
        field = edtPackage;
        break;
    case pelmora::ClassProblem::DescriptionLineBreak:
        message = QStringLiteral("クラス説明は1行で入力してください。");
        field = edtClassComment;
        break;
    case pelmora::ClassProblem::DescriptionEndsComment:
        message = QStringLiteral("クラス説明に「*/」があると、Javadocコメントがそこで終わってしまいます。");
        field = edtClassComment;
        break;
    case pelmora::ClassProblem::NameTakenByImport:
        message = QStringLiteral("クラス名「%1」は、インポートする型 %2 と同じ名前なので使えません。")
                      .arg(edtClassName->text(), QString::fromStdString(check.subject));
        field = edtClassName;
        break;
    }
    return false;
}

void TSrcForm::UpdateClass() {
    ++m_classRun;
    pelmora::ClassInfo info;
    m_problem.clear();
    m_problemField = nullptr;
    if (!ReadClassInfo(info, m_problem, m_problemField)) {
        memClass->clear();
    } else if (m_classJob) {
        // One class at a time: the one of these fields is started when the running one is done.
    } else if (m_blocks->memMember.size() + m_blocks->memConstructor.size() + m_blocks->memGetSet.size() >=
               kClassOnWorkerBytes) {
        StartClassJob(info);
    } else {
        const pelmora::ClassSource cls = pelmora::ComposeClass(m_settings, *m_blocks, m_imports, info);
        if (!cls.complete) {
            ShowClassMemoryProblem();
            return;
        }
        memClass->setPlainText(BlockText(cls.text));
    }
    lblClassStatus->setText(m_problem);
}

void TSrcForm::StartClassJob(const pelmora::ClassInfo& info) {
    auto job = std::make_shared<ClassJob>();
    job->run = m_classRun;
    // The worker gets copies but of the blocks, which nothing changes once they are set.
    job->thread = QThread::create([job, settings = m_settings, blocks = m_blocks, imports = m_imports, info] {
        try {
            const pelmora::ClassSource cls = pelmora::ComposeClass(settings, *blocks, imports, info);
            if (!cls.complete) {
                job->complete = false;
                return;
            }
            std::unique_ptr<QTextDocument> document = BlockDocument(cls.text);
            document->moveToThread(QCoreApplication::instance()->thread());
            job->document = std::move(document);
        } catch (const std::exception&) {
            job->complete = false;
        }
    });
    job->thread->setObjectName(QStringLiteral("ClassWorker"));
    connect(job->thread, &QThread::finished, this, [this, job] {
        if (job == m_classJob) {
            ClassJobDone();
        }
    });
    m_classJob = job;
    // Nothing typed into the class can be lost to the class arriving.
    memClass->setReadOnly(true);
    job->thread->start();
}

void TSrcForm::ClassJobDone() {
    const std::shared_ptr<ClassJob> job = std::move(m_classJob);
    m_classJob.reset();
    job->thread->wait();
    delete job->thread;
    memClass->setReadOnly(false);
    if (job->run != m_classRun) {
        UpdateClass();
    } else if (!job->complete) {
        ShowClassMemoryProblem();
    } else {
        AdoptDocument(memClass, std::move(job->document));
    }
}

void TSrcForm::FinishClass() {
    while (m_classJob) {
        ClassJobDone();
    }
}

void TSrcForm::ShowClassMemoryProblem() {
    m_problem = QStringLiteral("メモリが足りなくなったため、クラスを作成できませんでした。");
    m_problemField = nullptr;
    memClass->clear();
    lblClassStatus->setText(m_problem);
}

void TSrcForm::edtClassChange() {
    UpdateClass();
}

bool TSrcForm::CheckClassReady() {
    FinishClass();
    if (m_problem.isEmpty()) {
        return true;
    }
    if (m_prompts) {
        m_prompts->error(this, m_problem);
    }
    tabSrc->setCurrentIndex(1);
    if (m_problemField) {
        m_problemField->setFocus(Qt::OtherFocusReason);
    }
    return false;
}

void TSrcForm::btnClassCopyClick() {
    if (!CheckClassReady()) {
        return;
    }
    CopyArea(memClass);
}

void TSrcForm::btnSaveClassClick() {
    if (!CheckClassReady() || !m_prompts) {
        return;
    }
    // The folder of the last class file saved in this run, else the working folder.
    static QString lastFolder = QDir::currentPath();
    const QString fileName = edtClassName->text() + QStringLiteral(".java");
    const QString path = m_prompts->saveFileName(this, QDir(lastFolder).filePath(fileName),
                                                 {QStringLiteral("Javaソース(*.java)")});
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).fileName() != fileName &&
        m_prompts->question(this,
                            QStringLiteral("ファイル名「%1」がクラス名と違うため、javacはこのファイルを"
                                           "コンパイルできません。このまま保存しますか？")
                                .arg(QFileInfo(path).fileName()),
                            false) != Prompts::Answer::Yes) {
        return;
    }
    if (QFileInfo::exists(path) &&
        m_prompts->question(this, QStringLiteral("%1 はすでにあります。上書きしますか？").arg(path), false) !=
            Prompts::Answer::Yes) {
        return;
    }

    const QString text = AreaText(memClass);
    const bool crLf = cmbLineEnds->currentIndex() == 0;
    std::string bytes;
    if (cmbEncoding->currentIndex() == 1) {
        pelmora::cp932::ConversionError error;
        if (!(crLf ? ui::MemoToCp932(text, bytes, &error) : ui::ToCp932(text, bytes, &error))) {
            // The same words as every refusal of a character code page 932 lacks.
            m_prompts->error(
                this, QStringLiteral("クラス（%1行目の%2文字目）に、Shift-JISで表せない文字%3があります。"
                                     "\r\nこの文字を直すか文字コードにUTF-8を選んでから、もう一度"
                                     "ファイルに保存してください。")
                          .arg(error.line)
                          .arg(error.column)
                          .arg(ui::DescribeCharacter(error.codePoint)));
            memClass->setFocus(Qt::OtherFocusReason);
            QTextCursor cursor(memClass->document());
            cursor.setPosition(ui::ErrorPosition(text, error));
            memClass->setTextCursor(cursor);
            return;
        }
    } else {
        bytes = (crLf ? WithCrLf(text) : text).toStdString();
    }
    const pelmora::WriteStatus written = pelmora::ReplaceFileAtomically(path.toStdString(), bytes);
    if (!written) {
        m_prompts->error(this, QStringLiteral("クラスのファイルを保存できませんでした。\r\n%1\r\n%2")
                                   .arg(path, QString::fromStdString(written.reason)));
        return;
    }
    lastFolder = QFileInfo(path).absolutePath();
    emit classFileSaved(edtClassName->text(), edtPackage->text());
}

QString TSrcForm::BlockText(const std::string& bytes) {
    // Decoded straight into the text's own storage: a ten-thousand-row block is megabytes, and
    // every copy of it is memory touched for the first time.
    QString text(static_cast<qsizetype>(2 * bytes.size()), Qt::Uninitialized);
    text.truncate(static_cast<qsizetype>(
        pelmora::cp932::ToUtf16Lossy(bytes, reinterpret_cast<char16_t*>(text.data()))));
    QChar* out = text.data();
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    qsizetype w = 0;
    int lines = 0;
    for (qsizetype r = 0; r < size; ++r) {
        const QChar c = in[r];
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && r + 1 < size && in[r + 1] == QLatin1Char('\n')) {
                ++r;
            }
            out[w++] = (++lines % kLinesPerParagraph == 0) ? QChar(QChar::ParagraphSeparator)
                                                           : QChar(QChar::LineSeparator);
        } else {
            out[w++] = c;
        }
    }
    text.truncate(w);
    return text;
}

std::unique_ptr<QTextDocument> TSrcForm::BlockDocument(const std::string& bytes) {
    auto document = std::make_unique<QTextDocument>();
    // No layout yet: the area gives it one when it takes the document, on the window's thread.
    document->setPlainText(BlockText(bytes));
    document->setModified(false);
    return document;
}

void TSrcForm::AppendBlocks(const std::string& member, const std::string& constructor,
                            const std::string& getSet) {
    auto make = [](const std::string& bytes) { return bytes.empty() ? nullptr : BlockDocument(bytes); };
    AppendDocuments(make(member), make(constructor), make(getSet));
}

void TSrcForm::AppendDocuments(std::unique_ptr<QTextDocument> member,
                               std::unique_ptr<QTextDocument> constructor,
                               std::unique_ptr<QTextDocument> getSet) {
    const std::pair<QPlainTextEdit*, std::unique_ptr<QTextDocument>*> blocks[] = {
        {memMember, &member}, {memConstructor, &constructor}, {memGetSet, &getSet}};
    for (const auto& [area, block] : blocks) {
        if (!*block || (*block)->isEmpty()) {
            continue;
        }
        if (area->document()->isEmpty()) {
            AdoptDocument(area, std::move(*block));
            continue;
        }
        QString text = (*block)->toRawText();
        // An appended entry starts on a line of its own.
        const QString current = AreaText(area);
        if (!current.endsWith(QLatin1Char('\n'))) {
            text.prepend(QChar(QChar::ParagraphSeparator));
        }
        QTextCursor cursor(area->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
    }
}

void TSrcForm::PlaceOver(const QWidget* over) {
    const QRect outer = over->frameGeometry();
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    const QSize mine = size() + frameExtra;
    move(outer.center().x() - mine.width() / 2, outer.center().y() - mine.height() / 2);
}

QString TSrcForm::AreaText(const QPlainTextEdit* area) {
    return ui::AreaText(area);
}

void TSrcForm::btnAllCopyClick() {
    // Lines of all three areas, each ended by CR LF: a final line break opens no further line, so
    // an area whose last break the user deleted still ends its last line, and an empty area adds
    // nothing. A line the area shows wrapped stays one line.
    QString all;
    for (const QPlainTextEdit* area : {memMember, memConstructor, memGetSet}) {
        const QString text = AreaText(area);
        if (text.isEmpty()) {
            continue;
        }
        all += text;
        if (!text.endsWith(QLatin1Char('\n'))) {
            all += QLatin1Char('\n');
        }
    }
    if (all.isEmpty()) {
        return; // nothing to copy: the clipboard keeps what it had
    }
    QApplication::clipboard()->setText(WithCrLf(all));
}

void TSrcForm::btnMemCopyClick() {
    CopyArea(memMember);
}
void TSrcForm::btnConCopyClick() {
    CopyArea(memConstructor);
}
void TSrcForm::btnGetCopyClick() {
    CopyArea(memGetSet);
}

void TSrcForm::CopyArea(QPlainTextEdit* area) {
    area->setFocus(Qt::OtherFocusReason);
    area->selectAll();
    const QString text = AreaText(area);
    if (text.isEmpty()) {
        return;
    }
    QApplication::clipboard()->setText(WithCrLf(text));
}
