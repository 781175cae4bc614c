#include "TSrcForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QTextDocument>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "Accessibility.h"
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

// A block as the area's text. Line breaks (CR LF, or a lone CR or LF) become paragraph breaks
// only every kLinesPerParagraph lines and line separators between: the text, its lines and what
// every copy gives are the same, but a text document pays per paragraph, and ten thousand rows
// make a quarter of a million lines.
constexpr int kLinesPerParagraph = 16;

QString BlockText(const std::string& bytes) {
    QString text = QString::fromStdString(pelmora::cp932::ToUtf8Lossy(bytes));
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
        QAction* action = ToolBar->addAction(QIcon(icon), hint);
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

    splitter = new TSnapSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(true);
    layout->addWidget(splitter, 1);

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

    setTabOrder(memMember, memConstructor);
    setTabOrder(memConstructor, memGetSet);
}

void TSrcForm::AppendBlocks(const std::string& member, const std::string& constructor,
                            const std::string& getSet) {
    const std::pair<QPlainTextEdit*, const std::string*> blocks[] = {
        {memMember, &member}, {memConstructor, &constructor}, {memGetSet, &getSet}};
    for (const auto& [area, bytes] : blocks) {
        if (bytes->empty()) {
            continue;
        }
        QString text = BlockText(*bytes);
        if (!area->document()->isEmpty()) {
            // An appended entry starts on a line of its own.
            const QString current = AreaText(area);
            if (!current.endsWith(QLatin1Char('\n'))) {
                text.prepend(QChar(QChar::ParagraphSeparator));
            }
            QTextCursor cursor(area->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text);
        } else {
            area->setPlainText(text);
        }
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
