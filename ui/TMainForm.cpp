#include "TMainForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <filesystem>
#include <utility>

#include "JavaImports.h"
#include "SettingsFile.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"
#include "SvgIcon.h"
#include "TByteLimitEdit.h"
#include "THelpForm.h"
#include "TRadioGroup.h"
#include "TSheetForm.h"
#include "TSrcForm.h"
#include "TStringGrid.h"
#include "UiText.h"

namespace {

constexpr int kClientWidth = 551;
constexpr int kClientHeight = 434;
// Rows up to this size are generated inside the command; larger ones on a worker thread, while the
// window stays responsive.
constexpr std::size_t kMakeSrcInlineBytes = 256 * 1024;

QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, int x, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->move(x, y);
    label->adjustSize();
    return label;
}

QPlainTextEdit* MakeTemplateArea(const QString& name, const QString& accessibleName, QWidget* parent) {
    auto* area = new QPlainTextEdit(parent);
    area->setObjectName(name);
    area->setAccessibleName(accessibleName);
    // Every template lives on a page behind the first: the fixed-pitch face is loaded when one is
    // first shown, not for the first paint.
    ui::SetFixedFontWhenShown(area);
    area->setTabChangesFocus(false); // Tab types a tab: the templates are indented with tabs
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return area;
}

bool SameRole(const QString& entry, const QString& label) {
    return entry.compare(label, Qt::CaseInsensitive) == 0;
}

} // namespace

TMainForm::TMainForm(Prompts* prompts, StartOptions options, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_prompts(prompts) {
    ui::InitResources();
    if (!m_prompts) {
        m_ownPrompts = std::make_unique<DialogPrompts>();
        m_prompts = m_ownPrompts.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Pelmora"));
    setWindowIcon(ui::SvgIcon(QStringLiteral(":/icons/app.svg")));
    setFont(ui::ProportionalFont());
    setFixedSize(kClientWidth, kClientHeight);

    pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setGeometry(0, 0, kClientWidth, 5);

    BuildToolBar();

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    PageControl->setGeometry(4, 40, 541, 385);
    PageControl->setIconSize(QSize(16, 16));
    PageControl->setUsesScrollButtons(false);
    BuildMethodPage();
    // The tabs of every page are on the first paint; what the pages behind the first hold is not.
    tabComment = AddPage(QStringLiteral("tabComment"), QStringLiteral(":/icons/tab_comment.svg"),
                         QStringLiteral("コメント規約"));
    tabSource = AddPage(QStringLiteral("tabSource"), QStringLiteral(":/icons/tab_source.svg"),
                        QStringLiteral("ソース作成元"));
    // After the input page, so the first three pages keep their places.
    tabClass = AddPage(QStringLiteral("tabClass"), QStringLiteral(":/icons/tab_class.svg"),
                       QStringLiteral("クラス規約"));
    if (options.hiddenPagesAfterFirstPaint) {
        // Any input first builds them, so that no key or click reaches a page that is not there.
        qApp->installEventFilter(this);
    } else {
        BuildHiddenPages();
    }
    connect(PageControl, &QTabWidget::currentChanged, this, &TMainForm::PageControlChange);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }

    FormCreate(options);
}

TMainForm::~TMainForm() {
    // The controls die after this object's own part: a page removed or a text cleared on the way
    // must not call a handler of a window that is no longer one.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
    }
    if (m_makeSrcRun != 0) {
        QGuiApplication::restoreOverrideCursor();
    }
    // A worker still generating holds only its own copies, but the program must not end under it.
    for (QThread* thread : std::as_const(m_makeSrcThreads)) {
        thread->wait();
        delete thread;
    }
}

// ---------------------------------------------------------------------------------------------
// Layout, one function per part, top to bottom as the window reads.

void TMainForm::BuildToolBar() {
    MainToolBar = ui::MakeFlatToolBar(this, QStringLiteral("MainToolBar"), 16);
    MainToolBar->setGeometry(0, 5, kClientWidth, 31);

    // Each button is an action whose text is the hint: the tooltip, and the name assistive
    // technology reads for an icon-only button.
    auto addButton = [this](QAction*& action, const QString& name, const QString& icon, const QString& hint,
                            void (TMainForm::*handler)()) {
        action = MainToolBar->addAction(ui::SvgIcon(icon), hint);
        action->setObjectName(name + QStringLiteral("Action"));
        action->setToolTip(hint);
        connect(action, &QAction::triggered, this, handler);
        auto* button = qobject_cast<QToolButton*>(MainToolBar->widgetForAction(action));
        button->setObjectName(name);
        button->setAccessibleName(hint);
        button->setFixedSize(28, 26);
        button->setAutoRaise(false); // raised buttons, not flat ones
        // Tab reaches the commands, so that a keyboard alone can run them.
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    };
    auto addSeparator = [this](const QString& name) {
        QWidget* sep = MainToolBar->widgetForAction(MainToolBar->addSeparator());
        sep->setObjectName(name);
        sep->setFixedWidth(8);
        return sep;
    };
    btnOpenIni = addButton(m_actOpenIni, QStringLiteral("btnOpenIni"), QStringLiteral(":/icons/open.svg"),
                           QStringLiteral("設定ファイルを開く"), &TMainForm::btnOpenIniClick);
    btnSaveIni = addButton(m_actSaveIni, QStringLiteral("btnSaveIni"), QStringLiteral(":/icons/save.svg"),
                           QStringLiteral("設定ファイルを保存"), &TMainForm::btnSaveIniClick);
    btnSep01 = addSeparator(QStringLiteral("btnSep01"));
    btnOpenSheet =
        addButton(m_actOpenSheet, QStringLiteral("btnOpenSheet"), QStringLiteral(":/icons/open_sheet.svg"),
                  QStringLiteral("仕様書ファイルを開く"), &TMainForm::btnOpenSheetClick);
    btnPaste = addButton(m_actPaste, QStringLiteral("btnPaste"), QStringLiteral(":/icons/paste.svg"),
                         QStringLiteral("貼り付け"), &TMainForm::btnPasteClick);
    btnAllClear = addButton(m_actAllClear, QStringLiteral("btnAllClear"), QStringLiteral(":/icons/clear.svg"),
                            QStringLiteral("クリア"), &TMainForm::btnAllClearClick);
    btnSep02 = addSeparator(QStringLiteral("btnSep02"));
    btnMakeSrc = addButton(m_actMakeSrc, QStringLiteral("btnMakeSrc"), QStringLiteral(":/icons/makesrc.svg"),
                           QStringLiteral("ソース作成"), &TMainForm::btnMakeSrcClick);
    btnSep03 = addSeparator(QStringLiteral("btnSep03"));
    btnHelp = addButton(m_actHelp, QStringLiteral("btnHelp"), QStringLiteral(":/icons/help.svg"),
                        QStringLiteral("ヘルプ"), &TMainForm::btnHelpClick);
    m_actPaste->setEnabled(false);
    m_actAllClear->setEnabled(false);

    // A standard key for every command, shown in its hint. Paste into the rows and clear take keys
    // that leave Ctrl+V and Delete to the text areas.
    const std::pair<QAction*, QList<QKeySequence>> keys[] = {
        {m_actOpenIni, {QKeySequence(Qt::CTRL | Qt::Key_O)}},
        {m_actSaveIni, {QKeySequence(Qt::CTRL | Qt::Key_S)}},
        {m_actPaste, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)}},
        {m_actAllClear, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Delete)}},
        {m_actMakeSrc,
         {QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_Return),
          QKeySequence(Qt::CTRL | Qt::Key_Enter)}},
        {m_actHelp, {QKeySequence(Qt::Key_F1)}},
    };
    for (const auto& [action, sequences] : keys) {
        action->setShortcuts(sequences);
        action->setShortcutContext(Qt::WindowShortcut);
        // The keypad's Enter is the same key to the user as Return: the hint names it once.
        QStringList names;
        for (const QKeySequence& k : sequences) {
            if (k != QKeySequence(Qt::CTRL | Qt::Key_Enter)) {
                names << k.toString(QKeySequence::NativeText);
            }
        }
        action->setToolTip(QStringLiteral("%1 (%2)").arg(action->text(), names.join(QStringLiteral(", "))));
    }
}

void TMainForm::BuildMethodPage() {
    tabMethod = new QWidget();
    tabMethod->setObjectName(QStringLiteral("tabMethod"));
    PageControl->addTab(tabMethod, ui::SvgIcon(QStringLiteral(":/icons/tab_method.svg")),
                        QStringLiteral("仕様書形式・規約"));

    // Left column, top: the column order.
    grpDocStyle = new QGroupBox(QStringLiteral("仕様書項目の並び(&M)"), tabMethod);
    grpDocStyle->setObjectName(QStringLiteral("grpDocStyle"));
    grpDocStyle->setGeometry(4, 2, 277, 137);
    lblDocStyle02 = MakeLabel(QStringLiteral("lblDocStyle02"), QStringLiteral("候補："), grpDocStyle, 10, 20);
    lstSelect1 = new QListWidget(grpDocStyle);
    lstSelect1->setObjectName(QStringLiteral("lstSelect1"));
    lstSelect1->setAccessibleName(QStringLiteral("候補"));
    lstSelect1->setGeometry(10, 37, 97, 93);
    lstSelect1->setSelectionMode(QAbstractItemView::SingleSelection);
    for (const std::string& label : pelmora::RoleLabels()) {
        lstSelect1->addItem(ui::FromCp932(label));
    }
    {
        // The candidates are fixed: shown on the button face, not as an editable white list.
        QPalette pal = lstSelect1->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Button));
        lstSelect1->setPalette(pal);
    }
    btnRight = new QPushButton(grpDocStyle);
    btnRight->setObjectName(QStringLiteral("btnRight"));
    btnRight->setGeometry(116, 57, 41, 21);
    btnRight->setIcon(ui::SvgIcon(QStringLiteral(":/icons/arrow_right.svg"),
                                  QStringLiteral(":/icons/arrow_right_disabled.svg")));
    btnRight->setIconSize(QSize(32, 16));
    btnRight->setToolTip(QStringLiteral("選択した項目の下に追加します"));
    btnRight->setAccessibleName(QStringLiteral("選択した項目の下に追加します"));
    btnLeft = new QPushButton(grpDocStyle);
    btnLeft->setObjectName(QStringLiteral("btnLeft"));
    btnLeft->setGeometry(116, 92, 41, 21);
    btnLeft->setIcon(ui::SvgIcon(QStringLiteral(":/icons/arrow_left.svg"),
                                 QStringLiteral(":/icons/arrow_left_disabled.svg")));
    btnLeft->setIconSize(QSize(32, 16));
    btnLeft->setToolTip(QStringLiteral("削除します"));
    btnLeft->setAccessibleName(QStringLiteral("削除します"));
    lblDocStyle03 =
        MakeLabel(QStringLiteral("lblDocStyle03"), QStringLiteral("並び順："), grpDocStyle, 166, 20);
    lstSelect2 = new QListWidget(grpDocStyle);
    lstSelect2->setObjectName(QStringLiteral("lstSelect2"));
    lstSelect2->setAccessibleName(QStringLiteral("並び順"));
    lstSelect2->setGeometry(166, 37, 93, 93);
    lstSelect2->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(btnRight, &QPushButton::clicked, this, &TMainForm::btnRightClick);
    connect(btnLeft, &QPushButton::clicked, this, &TMainForm::btnLeftClick);

    // Left column, below: the type table.
    grpDataType = new QGroupBox(QStringLiteral("データ型と初期値(&D)"), tabMethod);
    grpDataType->setObjectName(QStringLiteral("grpDataType"));
    grpDataType->setGeometry(4, 142, 277, 205);
    StringGrid = new TStringGrid(grpDataType);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setAccessibleName(QStringLiteral("データ型と初期値"));
    StringGrid->setGeometry(8, 20, 261, 177);
    StringGrid->setToolTip(
        QStringLiteral("仕様書に書いてある型名と実際の型名が違う場合とコンストラクタでの初期値を設定します"));
    connect(StringGrid, &TStringGrid::editTextSet, this, &TMainForm::StringGridSetEditText);

    // Right column: separator and brace style side by side, the null policy, the naming rule.
    grpSeparateStyle =
        new TRadioGroup(QStringLiteral("区切り方(&S)"),
                        {QStringLiteral("TAB区切り"), QStringLiteral("カンマ区切り")}, tabMethod);
    grpSeparateStyle->setObjectName(QStringLiteral("grpSeparateStyle"));
    grpSeparateStyle->setGeometry(287, 2, 112, 64);
    grpScopeStyle = new TRadioGroup(QStringLiteral("スコープ形式 { }(&C)"),
                                    {QStringLiteral("改行する"), QStringLiteral("改行しない")}, tabMethod);
    grpScopeStyle->setObjectName(QStringLiteral("grpScopeStyle"));
    grpScopeStyle->setGeometry(404, 2, 125, 64);
    grpSetMethod = new TRadioGroup(QStringLiteral("setメソッド　パラメタ値代入仕様(&V)"),
                                   {QStringLiteral("パラメタがnullの場合、代入しない"),
                                    QStringLiteral("パラメタがnullの場合、nullを代入")},
                                   tabMethod);
    grpSetMethod->setObjectName(QStringLiteral("grpSetMethod"));
    grpSetMethod->setGeometry(287, 70, 242, 64);
    connect(grpSeparateStyle, &TRadioGroup::itemIndexChanged, this, &TMainForm::grpSeparateStyleClick);
    connect(grpScopeStyle, &TRadioGroup::itemIndexChanged, this, &TMainForm::grpScopeStyleClick);
    connect(grpSetMethod, &TRadioGroup::itemIndexChanged, this, &TMainForm::grpSetMethodClick);

    grpParameter = new QGroupBox(QStringLiteral("setメソッド　パラメタ名命名規約(&P)"), tabMethod);
    grpParameter->setObjectName(QStringLiteral("grpParameter"));
    grpParameter->setGeometry(287, 138, 242, 118);
    rdoFixName = new QRadioButton(QStringLiteral("固定名を使用する"), grpParameter);
    rdoFixName->setObjectName(QStringLiteral("rdoFixName"));
    rdoFixName->setGeometry(10, 18, 224, 20);
    edtFixName = new TByteLimitEdit(64, grpParameter);
    edtFixName->setObjectName(QStringLiteral("edtFixName"));
    edtFixName->setAccessibleName(QStringLiteral("固定名"));
    edtFixName->setGeometry(28, 39, 193, 22);
    rdoChgName = new QRadioButton(QStringLiteral("項目名の前後に文字を追加する"), grpParameter);
    rdoChgName->setObjectName(QStringLiteral("rdoChgName"));
    rdoChgName->setGeometry(10, 65, 224, 20);
    edtParamTxt01 = new TByteLimitEdit(32, grpParameter);
    edtParamTxt01->setObjectName(QStringLiteral("edtParamTxt01"));
    edtParamTxt01->setAccessibleName(QStringLiteral("項目名の前に付ける文字"));
    edtParamTxt01->setGeometry(28, 87, 65, 22);
    lblParam = new QLabel(QStringLiteral("[項目名]"), grpParameter);
    lblParam->setObjectName(QStringLiteral("lblParam"));
    lblParam->setAlignment(Qt::AlignCenter);
    lblParam->setGeometry(93, 87, 58, 22);
    edtParamTxt02 = new TByteLimitEdit(32, grpParameter);
    edtParamTxt02->setObjectName(QStringLiteral("edtParamTxt02"));
    edtParamTxt02->setAccessibleName(QStringLiteral("項目名の後に付ける文字"));
    edtParamTxt02->setGeometry(151, 87, 65, 22);
    // A radio button's handler runs when it becomes selected; clicking the selected one runs none.
    connect(rdoFixName, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            rdoFixNameClick();
        }
    });
    connect(rdoChgName, &QRadioButton::toggled, this, [this](bool on) {
        if (on) {
            rdoChgNameClick();
        }
    });
    connect(edtFixName, &QLineEdit::textChanged, this, &TMainForm::edtFixNameChange);
    connect(edtParamTxt01, &QLineEdit::textChanged, this, &TMainForm::edtParamTxt01Change);
    connect(edtParamTxt02, &QLineEdit::textChanged, this, &TMainForm::edtParamTxt02Change);

    // Right column, under the naming rule of the parameter: how the methods themselves are named.
    rgMethodNameType =
        new TRadioGroup(QStringLiteral("get/setメソッド名"),
                        {QStringLiteral("項目名のまま"), QStringLiteral("JavaBeans規約")}, tabMethod);
    rgMethodNameType->setObjectName(QStringLiteral("rgMethodNameType"));
    rgMethodNameType->setGeometry(287, 260, 242, 64);
    connect(rgMethodNameType, &TRadioGroup::itemIndexChanged, this, &TMainForm::rgMethodNameTypeClick);

    setTabOrder(lstSelect1, btnRight);
    setTabOrder(btnRight, btnLeft);
    setTabOrder(btnLeft, lstSelect2);
    setTabOrder(lstSelect2, StringGrid);
    setTabOrder(StringGrid, grpSeparateStyle->item(0));
}

QWidget* TMainForm::AddPage(const QString& name, const QString& icon, const QString& caption) {
    auto* page = new QWidget();
    page->setObjectName(name);
    PageControl->addTab(page, ui::SvgIcon(icon), caption);
    return page;
}

void TMainForm::BuildHiddenPages() {
    if (m_hiddenPagesBuilt) {
        return;
    }
    m_hiddenPagesBuilt = true;
    qApp->removeEventFilter(this);
    BuildCommentPage();
    BuildSourcePage();
    BuildClassPage();
    // A page in front when its controls are made shows them only when told to, as its own show
    // would have done.
    for (QWidget* page : {tabComment, tabSource, tabClass}) {
        if (page->isVisible()) {
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
                    child->show();
                }
            }
        }
    }
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::Paint && !m_hiddenPagesBuilt && !m_hiddenPagesQueued) {
        // Right after this paint reaches the screen, before the event loop waits for anything.
        m_hiddenPagesQueued = true;
        QTimer::singleShot(0, this, &TMainForm::BuildHiddenPages);
    }
    return QWidget::event(event);
}

void TMainForm::BuildCommentPage() {
    lblCommentMember =
        MakeLabel(QStringLiteral("lblCommentMember"), QStringLiteral("メンバ宣言部(&M)："), tabComment, 4, 3);
    memMember = MakeTemplateArea(QStringLiteral("memMember"), QStringLiteral("メンバ宣言部"), tabComment);
    memMember->setGeometry(4, 20, 525, 61);
    lblCommentGet = MakeLabel(QStringLiteral("lblCommentGet"), QStringLiteral("getメソッド部分(&G)："),
                              tabComment, 4, 85);
    memGetMethod =
        MakeTemplateArea(QStringLiteral("memGetMethod"), QStringLiteral("getメソッド部分"), tabComment);
    memGetMethod->setGeometry(4, 102, 525, 114);
    lblCommentSet = MakeLabel(QStringLiteral("lblCommentSet"), QStringLiteral("setメソッド部分(&S)："),
                              tabComment, 4, 220);
    memSetMethod =
        MakeTemplateArea(QStringLiteral("memSetMethod"), QStringLiteral("setメソッド部分"), tabComment);
    memSetMethod->setGeometry(4, 237, 525, 114);
    lblCommentMember->setBuddy(memMember);
    lblCommentGet->setBuddy(memGetMethod);
    lblCommentSet->setBuddy(memSetMethod);
    // What the settings gave the areas before they were made; it changes nothing, so before the
    // change handlers are tied.
    memMember->setPlainText(std::exchange(m_pendingMember, QString()));
    memGetMethod->setPlainText(std::exchange(m_pendingGet, QString()));
    memSetMethod->setPlainText(std::exchange(m_pendingSet, QString()));

    connect(memMember, &QPlainTextEdit::textChanged, this, &TMainForm::memMemberChange);
    connect(memGetMethod, &QPlainTextEdit::textChanged, this, &TMainForm::memGetMethodChange);
    connect(memSetMethod, &QPlainTextEdit::textChanged, this, &TMainForm::memSetMethodChange);
}

void TMainForm::BuildSourcePage() {
    memPaste = new QPlainTextEdit(tabSource);
    memPaste->setObjectName(QStringLiteral("memPaste"));
    memPaste->setAccessibleName(QStringLiteral("ソース作成元"));
    memPaste->setToolTip(
        QStringLiteral("ここにクリップボードにコピーした仕様書のデータを貼り付けてください。"));
    memPaste->setLineWrapMode(QPlainTextEdit::NoWrap);
    memPaste->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memPaste->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memPaste->setTabChangesFocus(false);
    ui::SetTabStops(memPaste);
    memPaste->setGeometry(0, 0, 533, 355);
    // The page's own size is known only once the tab widget lays it out; follow it.
    tabSource->installEventFilter(this);
    // A design sheet file dropped on the page opens instead of landing as its path.
    memPaste->viewport()->installEventFilter(this);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (!m_hiddenPagesBuilt) {
        switch (type) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            BuildHiddenPages();
            break;
        default:
            return false;
        }
    }
    if (watched == tabSource && type == QEvent::Resize) {
        memPaste->setGeometry(tabSource->rect());
    }
    if (watched == memPaste->viewport() &&
        (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
        if (urls.size() == 1 && urls.first().isLocalFile() &&
            TSheetForm::IsSheetFile(urls.first().toLocalFile())) {
            drop->acceptProposedAction();
            if (type == QEvent::Drop)
                OpenSheetFile(urls.first().toLocalFile());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Start and end.

void TMainForm::BuildClassPage() {
    lblClassTemplate = MakeLabel(QStringLiteral("lblClassTemplate"),
                                 QStringLiteral("クラスファイルの雛形(&T)："), tabClass, 4, 3);
    memClassTemplate = MakeTemplateArea(QStringLiteral("memClassTemplate"),
                                        QStringLiteral("クラスファイルの雛形"), tabClass);
    memClassTemplate->setGeometry(4, 20, 525, 268);
    memClassTemplate->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    lblClassTemplate->setBuddy(memClassTemplate);
    lblClassKeywords = new QLabel(
        QStringLiteral(
            "[パッケージ宣言] package 文と空行　[インポート] import 文と空行　[クラス説明]　[クラス名]\n"
            "[メンバ] メンバ宣言部　[コンストラクタ] Constructor部分　[メソッド] get, set メソッド部分\n"
            "[{] スコープ形式に従って置く「{」"),
        tabClass);
    lblClassKeywords->setObjectName(QStringLiteral("lblClassKeywords"));
    lblClassKeywords->setGeometry(4, 294, 525, 54);
    lblClassKeywords->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    memClassTemplate->setPlainText(std::exchange(m_pendingClass, QString()));
    connect(memClassTemplate, &QPlainTextEdit::textChanged, this, &TMainForm::memClassTemplateChange);
}

void TMainForm::FormCreate(const StartOptions& options) {
    m_defaultSettingsPath = options.settingsPath;
    m_generate = options.generate;
    InitDefaults();
    if (options.loadSettings) {
        // The controls show the defaults: reading them back would convert every text of them to
        // code page 932 again, looking up tables the start otherwise leaves alone.
        const pelmora::GenerationSettings defaults = pelmora::DefaultSettings();
        LoadSettings(GetSettingsPath(), &defaults);
    }
    // Filling the editors ran their change handlers; what the window shows now is unmodified.
    FModified = false;
}

void TMainForm::InitDefaults() {
    StringGrid->setColumnWidth(0, 80);
    StringGrid->setColumnWidth(1, 80);
    StringGrid->setColumnWidth(2, 74);
    // The layout leaves every editor empty: the defaults reach them the way a settings file does,
    // so there is one mapping from settings to controls.
    ShowSettings(pelmora::DefaultSettings());
}

void TMainForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    FormCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
    emit FormClosed();
}

void TMainForm::FormCloseQuery(bool& canClose) {
    canClose = true;
    if (!FModified) {
        return;
    }
    switch (
        m_prompts->question(this, QStringLiteral("設定した情報が保存されていません。保存しますか？"), true)) {
    case Prompts::Answer::Yes:
        canClose = false;
        btnSaveIniClick();
        break;
    case Prompts::Answer::No:
        break;
    case Prompts::Answer::Cancel:
        canClose = false;
        break;
    }
}

void TMainForm::FormClose() {
    FIniFile.clear();
}

// ---------------------------------------------------------------------------------------------
// Page change, paste, clear, make source, help.

void TMainForm::PageControlChange(int index) {
    const bool inputPage = index == PageControl->indexOf(tabSource);
    m_actPaste->setEnabled(inputPage);
    m_actAllClear->setEnabled(inputPage);
}

void TMainForm::SelectPasteLine(int line) {
    BuildHiddenPages();
    // Lines are counted as the rows are cut: at CR LF, a lone LF or a lone CR.
    const QString text = ui::AreaText(memPaste);
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (int current = 1; current < line && start < size; ++start) {
        const QChar c = text[start];
        if (c == QLatin1Char('\r') && start + 1 < size && text[start + 1] == QLatin1Char('\n')) {
            ++start;
        }
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++current;
        }
    }
    qsizetype end = start;
    while (end < size && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n')) {
        ++end;
    }
    ShowPage(tabSource);
    QTextCursor cursor(memPaste->document());
    cursor.setPosition(static_cast<int>(start));
    cursor.setPosition(static_cast<int>(end), QTextCursor::KeepAnchor);
    memPaste->setTextCursor(cursor);
    memPaste->ensureCursorVisible();
    if (isMinimized()) {
        showNormal();
    }
    raise();
    activateWindow();
    memPaste->setFocus(Qt::OtherFocusReason);
}

void TMainForm::ShowPage(QWidget* page) {
    BuildHiddenPages();
    PageControl->setCurrentWidget(page);
    // The tab widget reports program changes too, but the rule must hold even when it does not.
    PageControlChange(PageControl->currentIndex());
}

void TMainForm::btnOpenSheetClick() {
    const QString last = TSheetForm::RememberedFile(GetSettingsPath());
    const QString path = m_prompts->openFileName(
        this, last.isEmpty() ? QString() : QFileInfo(last).absolutePath(), TSheetForm::FileFilters());
    if (!path.isEmpty())
        OpenSheetFile(path);
}

void TMainForm::OpenSheetFile(const QString& path) {
    TSheetForm* form = TSheetForm::Show(this, m_prompts, path, GetSettingsPath());
    if (!form)
        return;
    // The rows arrive as a paste of them would: at the cursor of the input page.
    connect(form, &TSheetForm::rowsChosen, this, [this](const QString& rows) {
        ShowPage(tabSource);
        memPaste->insertPlainText(rows);
        memPaste->setFocus(Qt::OtherFocusReason);
    });
}

void TMainForm::btnPasteClick() {
    BuildHiddenPages();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText() || data->text().isEmpty()) {
        return;
    }
    memPaste->insertPlainText(data->text());
}

void TMainForm::btnAllClearClick() {
    BuildHiddenPages();
    memPaste->clear();
    memPaste->setFocus(Qt::OtherFocusReason);
}

void TMainForm::btnMakeSrcClick() {
    BuildHiddenPages();
    if (m_makeSrcRun != 0) {
        return; // one command at a time: the running one ends in its window or is cancelled
    }
    // The engine's check comes before everything else, a character without a code included, so
    // it reads the settings with such characters left out.
    switch (pelmora::CheckCanGenerate(*SettingsShown(nullptr, Unmappable::Drop))) {
    case pelmora::GenerateBlocker::Ready:
        break;
    case pelmora::GenerateBlocker::NoItemNameColumn:
        m_prompts->error(this, QStringLiteral("仕様書項目の並びには[項目名]が必要です。"));
        ShowPage(tabMethod);
        lstSelect1->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
        btnRight->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (memPaste->document()->isEmpty()) {
        m_prompts->error(
            this,
            QStringLiteral("ソース作成元が指定されていません。\r\n仕様書の該当部分を貼り付けてください。"));
        ShowPage(tabSource);
        memPaste->setFocus(Qt::OtherFocusReason);
        return;
    }

    ReadFailure failure;
    const std::optional<pelmora::GenerationSettings> settings = SettingsShown(&failure);
    if (!settings) {
        ShowReadFailure(failure);
        return;
    }
    std::string input;
    if (!ReadInput(input, &failure)) {
        ShowReadFailure(failure);
        return;
    }

    if (input.size() < kMakeSrcInlineBytes) {
        // A few thousand rows take a moment: their window opens at once, without a busy phase.
        auto* src = new TSrcForm(this);
        const bool complete = GenerateSource(src, *settings, input);
        src->PlaceOver(this);
        m_srcForms.append(src);
        src->show();
        if (!complete) {
            ReportIncompleteSource();
        }
        return;
    }
    StartMakeSource(*settings, std::move(input));
}

void TMainForm::ReportIncompleteSource() {
    // The window stays: what it holds is right as far as it goes, but must not pass for the whole.
    m_prompts->error(this, QStringLiteral("メモリが足りなくなったため、ソースを最後まで作成できませんでした。"
                                          "\r\n作成ソースに表示されているのは途中までです。"));
}

// What a make-source run makes off the window: everything but the widgets, so that a worker thread
// can do it. The documents are the areas' documents, filled there too: for tens of thousands of
// rows they are the larger part of the work.
struct MadeSource {
    pelmora::GeneratedSource blocks;
    std::vector<std::string> imports;
    std::vector<pelmora::Finding> findings;
    std::unique_ptr<QTextDocument> member, constructor, getSet;
    bool failed = false; // memory ran out outside the generator's own entries
};

namespace {

std::shared_ptr<MadeSource> MakeSource(
    const std::function<pelmora::GeneratedSource(const pelmora::GenerationSettings&, std::string_view)>&
        generate,
    const pelmora::GenerationSettings& settings, const std::string& input) {
    auto made = std::make_shared<MadeSource>();
    try {
        made->blocks = generate ? generate(settings, input) : pelmora::GenerateSource(settings, input);
        made->imports = pelmora::ImportsFor(pelmora::UsedDataTypes(settings, input));
        made->findings = pelmora::CheckSource(settings, input);
        made->member = TSrcForm::BlockDocument(made->blocks.memMember);
        made->constructor = TSrcForm::BlockDocument(made->blocks.memConstructor);
        made->getSet = TSrcForm::BlockDocument(made->blocks.memGetSet);
        // Once nothing more can fail here, so that a failed run's documents go on this thread.
        for (QTextDocument* document : {made->member.get(), made->constructor.get(), made->getSet.get()}) {
            document->moveToThread(QCoreApplication::instance()->thread());
        }
    } catch (const std::exception&) {
        made->failed = true;
        made->member.reset();
        made->constructor.reset();
        made->getSet.reset();
    }
    return made;
}

} // namespace

void TMainForm::StartMakeSource(pelmora::GenerationSettings settings, std::string input) {
    const quint64 run = ++m_lastMakeSrcRun;
    m_makeSrcRun = run;
    auto made = std::make_shared<std::shared_ptr<MadeSource>>();
    // The worker gets copies: the user may edit the settings and the rows while it runs, and the
    // result is that of the moment of the command.
    QThread* worker = QThread::create([made, generate = m_generate, settings, input = std::move(input)] {
        *made = MakeSource(generate, settings, input);
    });
    worker->setObjectName(QStringLiteral("MakeSrcWorker"));
    worker->setParent(this); // the destructor waits for it before the children go
    m_makeSrcThreads.append(worker);
    connect(worker, &QThread::finished, this, [this, worker, made, settings, run] {
        m_makeSrcThreads.removeOne(worker);
        worker->deleteLater();
        if (run != m_makeSrcRun || !*made) {
            return; // cancelled: the result goes unseen
        }
        EndMakeSource();
        ShowMadeSource(*made, settings);
    });

    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    m_actMakeSrc->setEnabled(false);
    // Shown only when the command takes longer than about a second; cancel leaves everything as
    // it was before the command.
    m_makeSrcProgress =
        new QProgressDialog(QStringLiteral("ソースを作成しています。しばらくお待ちください。"),
                            QStringLiteral("キャンセル"), 0, 0, this);
    m_makeSrcProgress->setObjectName(QStringLiteral("prgMakeSrc"));
    m_makeSrcProgress->setWindowTitle(QStringLiteral("ソース作成"));
    m_makeSrcProgress->setWindowModality(Qt::WindowModal);
    m_makeSrcProgress->setAutoClose(false);
    m_makeSrcProgress->setAutoReset(false);
    m_makeSrcProgress->setMinimumDuration(1000);
    connect(m_makeSrcProgress, &QProgressDialog::canceled, this, &TMainForm::EndMakeSource);
    worker->start();
}

void TMainForm::EndMakeSource() {
    if (m_makeSrcRun == 0) {
        return;
    }
    m_makeSrcRun = 0;
    QGuiApplication::restoreOverrideCursor();
    m_actMakeSrc->setEnabled(true);
    if (m_makeSrcProgress) {
        m_makeSrcProgress->disconnect(this);
        m_makeSrcProgress->hide();
        m_makeSrcProgress->deleteLater();
        m_makeSrcProgress = nullptr;
    }
}

void TMainForm::ShowMadeSource(const std::shared_ptr<MadeSource>& made,
                               const pelmora::GenerationSettings& settings) {
    auto* src = new TSrcForm(this);
    const bool complete = FillSrcForm(src, *made, settings);
    src->PlaceOver(this);
    m_srcForms.append(src);
    src->show();
    if (!complete) {
        ReportIncompleteSource();
    }
}

bool TMainForm::GenerateSource(TSrcForm* target, const pelmora::GenerationSettings& settings,
                               const std::string& input) {
    if (!target) {
        return true;
    }
    return FillSrcForm(target, *MakeSource(m_generate, settings, input), settings);
}

bool TMainForm::FillSrcForm(TSrcForm* target, MadeSource& made, const pelmora::GenerationSettings& settings) {
    if (made.failed) {
        return false;
    }
    try {
        target->AppendDocuments(std::move(made.member), std::move(made.constructor), std::move(made.getSet));
        // The class page builds from the same run; a class file saved there is remembered as the
        // settings' last class name and package.
        target->SetPrompts(m_prompts);
        const bool complete = made.blocks.complete;
        target->SetClassParts(settings, std::move(made.blocks), std::move(made.imports));
        connect(target, &TSrcForm::classFileSaved, this, [this](const QString& name, const QString& package) {
            std::string n, p;
            if (ui::ToCp932(name, n) && ui::ToCp932(package, p)) {
                m_className = std::move(n);
                m_classPackage = std::move(p);
            }
        });
        // The checks read the very rows and settings the source was made from, so a finding's line
        // is a line of what the input page held for this run.
        target->SetFindings(made.findings);
        connect(target, &TSrcForm::findingActivated, this, &TMainForm::SelectPasteLine);
        return complete;
    } catch (const std::exception&) {
        // Memory ran out outside the generator's own entries (showing the blocks, the class page).
        return false;
    }
}

void TMainForm::btnHelpClick() {
    if (!m_helpForm) {
        m_helpForm = new THelpForm(this);
    }
    m_helpForm->show();
    m_helpForm->raise();
    m_helpForm->activateWindow();
}

THelpForm* TMainForm::HelpForm() const {
    return m_helpForm.data();
}

void TMainForm::setHelpForm(THelpForm* help) {
    m_helpForm = help;
}

QList<TSrcForm*> TMainForm::SrcForms() const {
    QList<TSrcForm*> forms;
    for (const QPointer<TSrcForm>& form : m_srcForms) {
        if (form) {
            forms.append(form.data());
        }
    }
    return forms;
}

// ---------------------------------------------------------------------------------------------
// The settings and their editors: SettingsShown reads every setting from its control,
// ShowSettings writes every setting into its control. There is no other mapping.

namespace {

bool ControlTextToCp932(const QString& text, std::string& out, bool memo,
                        pelmora::cp932::ConversionError* error) {
    return memo ? ui::MemoToCp932(text, out, error) : ui::ToCp932(text, out, error);
}

// One control's text in code page 932. A character without a code either refuses the whole read,
// `failure` saying where it stands, or is left out.
bool Convert(const QString& text, std::string& out, QWidget* control, const QString& place,
             ReadFailure* failure, Unmappable mode, bool memo = false) {
    pelmora::cp932::ConversionError error;
    if (ControlTextToCp932(text, out, memo, &error)) {
        return true;
    }
    if (mode == Unmappable::Drop) {
        QString kept;
        for (const char32_t cp : text.toUcs4()) {
            std::string one;
            const QString ch = QString::fromUcs4(&cp, 1);
            if (ui::ToCp932(ch, one)) {
                kept += ch;
            }
        }
        if (!ControlTextToCp932(kept, out, memo, nullptr)) {
            out.clear();
        }
        return true;
    }
    if (failure) {
        failure->control = control;
        failure->place = place;
        failure->codePoint = error.codePoint;
        failure->line = static_cast<int>(error.line);
        failure->column = static_cast<int>(error.column);
        failure->position = ui::ErrorPosition(text, error);
    }
    return false;
}

} // namespace

std::optional<pelmora::GenerationSettings> TMainForm::SettingsShown(ReadFailure* failure, Unmappable mode) {
    if (mode == Unmappable::Refuse) {
        BuildHiddenPages(); // a failure names a control and brings its page to the front
    }
    StringGrid->commitOpenEditor();
    const auto read = [failure, mode](const QString& text, std::string& out, QWidget* control,
                                      const QString& place, bool memo = false) {
        return Convert(text, out, control, place, failure, mode, memo);
    };
    pelmora::GenerationSettings s;
    s.DocStyle.reserve(static_cast<std::size_t>(lstSelect2->count()));
    for (int i = 0; i < lstSelect2->count(); ++i) {
        std::string entry;
        if (!read(lstSelect2->item(i)->text(), entry, lstSelect2,
                  QStringLiteral("仕様書項目の並び（並び順の%1番目）").arg(i + 1))) {
            if (failure) {
                failure->line = i + 1;
                failure->position = -1;
            }
            return std::nullopt;
        }
        s.DocStyle.push_back(std::move(entry));
    }
    s.Separate = static_cast<pelmora::SeparatorStyle>(std::max(0, grpSeparateStyle->itemIndex()));
    s.Scope = static_cast<pelmora::ScopeStyle>(std::max(0, grpScopeStyle->itemIndex()));
    s.NullCase = static_cast<pelmora::NullCaseRule>(std::max(0, grpSetMethod->itemIndex()));
    s.MethodNameType = static_cast<pelmora::MethodNaming>(std::max(0, rgMethodNameType->itemIndex()));
    s.ParamNameType =
        rdoFixName->isChecked() ? pelmora::ParamNaming::FixedName : pelmora::ParamNaming::PrefixAndSuffix;
    if (!read(edtFixName->text(), s.FixName, edtFixName, QStringLiteral("固定名")) ||
        !read(edtParamTxt01->text(), s.ParamPrefix, edtParamTxt01,
              QStringLiteral("項目名の前に付ける文字")) ||
        !read(edtParamTxt02->text(), s.ParamSuffix, edtParamTxt02,
              QStringLiteral("項目名の後に付ける文字"))) {
        return std::nullopt;
    }
    for (int row = 0; row < TStringGrid::kRowCount; ++row) {
        pelmora::TypeRow& r = s.TypeTable[static_cast<std::size_t>(row)];
        std::string* cells[] = {&r.DataType, &r.Notation, &r.InitValue};
        for (int col = 0; col < TStringGrid::kColCount; ++col) {
            const QString place =
                row == 0 ? QStringLiteral("データ型と初期値（見出し、%1列目）").arg(col + 1)
                         : QStringLiteral("データ型と初期値（%1行目の「%2」）")
                               .arg(row)
                               .arg(ui::FromCp932(pelmora::kTypeColumnNames[static_cast<std::size_t>(col)]));
            if (!read(StringGrid->cell(col, row), *cells[col], StringGrid, place)) {
                if (failure) {
                    failure->cellRow = row;
                    failure->cellCol = col;
                }
                return std::nullopt;
            }
        }
    }
    // An area not made yet holds what the settings gave it.
    const auto areaText = [this](const QPlainTextEdit* area, const QString& pending) {
        return m_hiddenPagesBuilt ? ui::AreaText(area) : pending;
    };
    if (!read(areaText(memMember, m_pendingMember), s.CommentMember, memMember,
              QStringLiteral("メンバ宣言部のコメント"), true) ||
        !read(areaText(memGetMethod, m_pendingGet), s.CommentGet, memGetMethod,
              QStringLiteral("getメソッド部分のコメント"), true) ||
        !read(areaText(memSetMethod, m_pendingSet), s.CommentSet, memSetMethod,
              QStringLiteral("setメソッド部分のコメント"), true) ||
        !read(areaText(memClassTemplate, m_pendingClass), s.ClassTemplate, memClassTemplate,
              QStringLiteral("クラスファイルの雛形"), true)) {
        return std::nullopt;
    }
    s.ClassName = m_className;
    s.ClassPackage = m_classPackage;
    s.Modified = FModified;
    return s;
}

bool TMainForm::ReadInput(std::string& input, ReadFailure* failure) {
    BuildHiddenPages();
    return Convert(ui::AreaText(memPaste), input, memPaste, QStringLiteral("ソース作成元"), failure,
                   Unmappable::Refuse, true);
}

void TMainForm::ShowReadFailure(const ReadFailure& failure, const QString& action) {
    QString where;
    if (failure.cellRow < 0 && failure.line > 0 && failure.position >= 0) {
        where = QStringLiteral("（%1行目の%2文字目）").arg(failure.line).arg(failure.column);
    }
    m_prompts->error(
        this,
        QStringLiteral(
            "%1%2に、Shift-JISで表せない文字%3があります。\r\nこの文字を直してから、もう一度%4してください。")
            .arg(failure.place, where, ui::DescribeCharacter(failure.codePoint), action));
    QWidget* control = failure.control;
    if (!control) {
        return;
    }
    for (QWidget* page : {tabMethod, tabComment, tabSource, tabClass}) {
        if (page->isAncestorOf(control)) {
            ShowPage(page);
            break;
        }
    }
    if (!control->isEnabled()) {
        // A name edit of the rule not in force: its rule's button is where the user starts.
        control =
            control == edtFixName ? static_cast<QWidget*>(rdoFixName) : static_cast<QWidget*>(rdoChgName);
    }
    control->setFocus(Qt::OtherFocusReason);
    if (auto* area = qobject_cast<QPlainTextEdit*>(control); area && failure.position >= 0) {
        QTextCursor cursor(area->document());
        cursor.setPosition(failure.position);
        cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
        area->setTextCursor(cursor);
        area->ensureCursorVisible();
    } else if (auto* edit = qobject_cast<QLineEdit*>(control); edit && failure.position >= 0) {
        edit->setSelection(failure.position, 1);
    } else if (control == StringGrid && failure.cellRow > 0) {
        StringGrid->setCurrentCell(failure.cellRow - 1, failure.cellCol);
    } else if (control == lstSelect2 && failure.line > 0) {
        lstSelect2->setCurrentRow(failure.line - 1);
    }
}

void TMainForm::ShowSettings(const pelmora::GenerationSettings& s,
                             const pelmora::GenerationSettings* before) {
    // With `before` (what the controls showed), a text control is only written when its value
    // changes, so its caret stays and a character without a code survives where the file is silent.
    auto changed = [&s, before](auto member) { return !before || (*before).*member != s.*member; };
    if (changed(&pelmora::GenerationSettings::DocStyle)) {
        lstSelect2->clear();
        for (const std::string& entry : s.DocStyle) {
            lstSelect2->addItem(ui::FromCp932(entry));
        }
    }
    grpSeparateStyle->setItemIndex(s.Separate == pelmora::SeparatorStyle::Comma ? 1 : 0);
    grpScopeStyle->setItemIndex(s.Scope == pelmora::ScopeStyle::BraceAfterHead ? 1 : 0);
    grpSetMethod->setItemIndex(s.NullCase == pelmora::NullCaseRule::AssignAlways ? 1 : 0);
    rgMethodNameType->setItemIndex(s.MethodNameType == pelmora::MethodNaming::JavaBeans ? 1 : 0);
    if (s.ParamNameType == pelmora::ParamNaming::FixedName) {
        rdoFixName->setChecked(true);
        rdoFixNameClick();
    } else {
        rdoChgName->setChecked(true);
        rdoChgNameClick();
    }
    if (changed(&pelmora::GenerationSettings::FixName)) {
        edtFixName->setText(ui::FromCp932(s.FixName));
    }
    if (changed(&pelmora::GenerationSettings::ParamPrefix)) {
        edtParamTxt01->setText(ui::FromCp932(s.ParamPrefix));
    }
    if (changed(&pelmora::GenerationSettings::ParamSuffix)) {
        edtParamTxt02->setText(ui::FromCp932(s.ParamSuffix));
    }
    for (int row = 0; row < TStringGrid::kRowCount; ++row) {
        const auto r = static_cast<std::size_t>(row);
        const std::string* cells[] = {&s.TypeTable[r].DataType, &s.TypeTable[r].Notation,
                                      &s.TypeTable[r].InitValue};
        const std::string* old[] = {nullptr, nullptr, nullptr};
        if (before) {
            old[0] = &before->TypeTable[r].DataType;
            old[1] = &before->TypeTable[r].Notation;
            old[2] = &before->TypeTable[r].InitValue;
        }
        for (int col = 0; col < TStringGrid::kColCount; ++col) {
            if (!old[col] || *old[col] != *cells[col]) {
                StringGrid->setCell(col, row, ui::FromCp932(*cells[col]));
            }
        }
    }
    // An area not made yet keeps its text until it is.
    const auto showTemplate = [this](QPlainTextEdit* area, QString& pending, const std::string& text) {
        if (m_hiddenPagesBuilt) {
            area->setPlainText(ui::MemoFromCp932(text));
        } else {
            pending = ui::MemoFromCp932(text);
        }
    };
    if (changed(&pelmora::GenerationSettings::CommentMember)) {
        showTemplate(memMember, m_pendingMember, s.CommentMember);
    }
    if (changed(&pelmora::GenerationSettings::CommentGet)) {
        showTemplate(memGetMethod, m_pendingGet, s.CommentGet);
    }
    if (changed(&pelmora::GenerationSettings::CommentSet)) {
        showTemplate(memSetMethod, m_pendingSet, s.CommentSet);
    }
    if (changed(&pelmora::GenerationSettings::ClassTemplate)) {
        showTemplate(memClassTemplate, m_pendingClass, s.ClassTemplate);
    }
    m_className = s.ClassName;
    m_classPackage = s.ClassPackage;
}

// ---------------------------------------------------------------------------------------------
// Settings editors (column order, naming rule, change tracking).

void TMainForm::btnRightClick() {
    const QList<QListWidgetItem*> candidates = lstSelect1->selectedItems();
    if (candidates.isEmpty()) {
        m_prompts->error(this, QStringLiteral("候補の中から選択してください"));
        lstSelect1->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString label = candidates.constFirst()->text();
    if (!SameRole(label, ui::FromCp932(pelmora::kRoleIgnored))) {
        for (int i = 0; i < lstSelect2->count(); ++i) {
            if (SameRole(lstSelect2->item(i)->text(), label)) {
                m_prompts->error(this, QStringLiteral("すでに選択しています"));
                return;
            }
        }
    }
    const QList<QListWidgetItem*> selected = lstSelect2->selectedItems();
    const int position =
        selected.isEmpty() ? lstSelect2->count() : lstSelect2->row(selected.constFirst()) + 1;
    lstSelect2->insertItem(position, label);
    FModified = true;
}

void TMainForm::btnLeftClick() {
    const QList<QListWidgetItem*> selected = lstSelect2->selectedItems();
    if (selected.isEmpty()) {
        m_prompts->error(this, QStringLiteral("並び順の中から選択してください"));
        lstSelect2->setFocus(Qt::OtherFocusReason);
        return;
    }
    delete lstSelect2->takeItem(lstSelect2->row(selected.constFirst()));
    lstSelect2->clearSelection();
    FModified = true;
}

namespace {

void SetEditState(QLineEdit* edit, bool enabled) {
    edit->setEnabled(enabled);
    // White while the rule uses the edit, the button face while it does not.
    QPalette pal = edit->palette();
    const QPalette app = QApplication::palette(edit);
    const QColor colour =
        enabled ? app.color(QPalette::Active, QPalette::Base) : app.color(QPalette::Active, QPalette::Button);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, colour);
    }
    edit->setPalette(pal);
}

} // namespace

void TMainForm::rdoFixNameClick() {
    FModified = true;
    SetEditState(edtFixName, true);
    SetEditState(edtParamTxt01, false);
    SetEditState(edtParamTxt02, false);
}

void TMainForm::rdoChgNameClick() {
    FModified = true;
    SetEditState(edtFixName, false);
    SetEditState(edtParamTxt01, true);
    SetEditState(edtParamTxt02, true);
}

void TMainForm::StringGridSetEditText(int, int) {
    FModified = true;
}
void TMainForm::grpSeparateStyleClick() {
    FModified = true;
}
void TMainForm::grpScopeStyleClick() {
    FModified = true;
}
void TMainForm::grpSetMethodClick() {
    FModified = true;
}
void TMainForm::rgMethodNameTypeClick() {
    FModified = true;
}
void TMainForm::edtFixNameChange() {
    FModified = true;
}
void TMainForm::edtParamTxt01Change() {
    FModified = true;
}
void TMainForm::edtParamTxt02Change() {
    FModified = true;
}
void TMainForm::memMemberChange() {
    FModified = true;
}
void TMainForm::memGetMethodChange() {
    FModified = true;
}
void TMainForm::memSetMethodChange() {
    FModified = true;
}
void TMainForm::memClassTemplateChange() {
    FModified = true;
}

// ---------------------------------------------------------------------------------------------
// Settings file commands.

namespace {

std::filesystem::path ToPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}
QString FromPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

const QStringList& OpenFilters() {
    // "*.*" would hide names without a dot on this platform, and the save command writes exactly
    // the name typed, extension or not: "all files" must show those too.
    static const QStringList filters = {QStringLiteral("設定ファイル(*.ini)"),
                                        QStringLiteral("すべてのファイル(*)")};
    return filters;
}

const QStringList& SaveFilters() {
    static const QStringList filters = {QStringLiteral("設定ファイル(*.ini)")};
    return filters;
}

} // namespace

QString TMainForm::DefaultSettingsPath() {
    const std::filesystem::path exe = ToPath(QCoreApplication::applicationFilePath());
    return FromPath(pelmora::GetSettingsPath(exe, {}));
}

QString TMainForm::GetSettingsPath() const {
    if (!FIniFile.isEmpty()) {
        return FIniFile;
    }
    return m_defaultSettingsPath.isEmpty() ? DefaultSettingsPath() : m_defaultSettingsPath;
}

bool TMainForm::LoadSettings(const QString& path, const pelmora::GenerationSettings* shown) {
    if (path.isEmpty()) {
        return false;
    }
    // What the controls show, characters without a code left out: ShowSettings then writes only
    // the controls the file changes, and such a character survives where the file is silent.
    const pelmora::GenerationSettings before = shown ? *shown : *SettingsShown(nullptr, Unmappable::Drop);
    pelmora::GenerationSettings loaded = before;
    const pelmora::LoadResult result = pelmora::LoadSettings(ToPath(path), loaded);
    switch (result.reached) {
    case pelmora::LoadReached::NoFile:
        return false;
    case pelmora::LoadReached::ThereButUnreadable:
        // A file that is there but cannot be read changes nothing: neither the settings nor the
        // file the commands work on.
        m_prompts->error(this, QStringLiteral("設定ファイルを読み込めませんでした。\r\n%1\r\n%2")
                                   .arg(path, QString::fromStdString(result.error)));
        return false;
    case pelmora::LoadReached::NotSettingsFile:
        m_prompts->error(this, QStringLiteral("Pelmora の設定ファイルではありません。\r\n%1").arg(path));
        return false;
    case pelmora::LoadReached::End:
        break;
    }
    FIniFile = path;
    setWindowTitle(QStringLiteral("Pelmora (%1)").arg(path));
    ShowSettings(loaded, &before);
    return true;
}

bool TMainForm::SaveSettings(const QString& path) {
    ReadFailure failure;
    const std::optional<pelmora::GenerationSettings> settings = SettingsShown(&failure);
    if (!settings) {
        ShowReadFailure(failure, QStringLiteral("設定ファイルに保存"));
        return false;
    }
    const pelmora::SaveResult result = pelmora::SaveSettings(ToPath(path), *settings);
    if (!result) {
        // Say so and keep Modified: a save that silently failed would let the next close drop the
        // settings without a question.
        m_prompts->error(this, QStringLiteral("設定ファイルを保存できませんでした。\r\n%1\r\n%2")
                                   .arg(path, QString::fromStdString(result.reason)));
        return false;
    }
    FIniFile = path;
    return true;
}

void TMainForm::btnOpenIniClick() {
    if (FModified && !FIniFile.isEmpty()) {
        const Prompts::Answer answer =
            m_prompts->question(this, QStringLiteral("現在開いているファイルを保存しますか？"), false);
        // A save that failed stops here: loading another file now would lose the settings shown.
        if (answer != Prompts::Answer::No && !SaveSettings(FIniFile)) {
            return;
        }
    }
    const QString folder = QFileInfo(GetSettingsPath()).absolutePath();
    const QString chosen = m_prompts->openFileName(this, folder, OpenFilters());
    if (chosen.isEmpty()) {
        return;
    }
    if (LoadSettings(chosen)) {
        FModified = false;
    }
}

void TMainForm::btnSaveIniClick() {
    const QString chosen = m_prompts->saveFileName(this, GetSettingsPath(), SaveFilters());
    if (chosen.isEmpty()) {
        return;
    }
    if (SaveSettings(chosen)) {
        FModified = false;
    }
}
