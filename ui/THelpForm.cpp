#include "THelpForm.h"

#include "Accessibility.h"
#include "HelpPictures.h"
#include "HelpTexts.h"
#include "TSnapSplitter.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Outer size 653 x 477 on a desktop whose tool windows have a 16-pixel caption and 4-pixel sizing
// borders; Qt sizes the client area, so the frame is taken off here.
constexpr int kClientWidth = 653 - 2 * 4;
constexpr int kClientHeight = 477 - 2 * 4 - 16;
constexpr int kLeftWidth = 153;
constexpr int kStripHeight = 23;
constexpr int kTitleMargin = 4;

// There is no active-caption colour to ask the desktop for, so the title bar takes the classic one.
const QColor kActiveCaption(0x0A, 0x24, 0x6A);
const QColor kCaptionText(Qt::white);

// The topic tree with connecting lines and boxed expand buttons, whatever the widget style draws.
class THelpTree : public QTreeWidget {
  public:
    using QTreeWidget::QTreeWidget;

  protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override {
        const int indent = indentation();
        const QBrush dots(palette().color(QPalette::Dark), Qt::Dense4Pattern);
        painter->save();
        QRect cell(rect.right() + 1 - indent, rect.top(), indent, rect.height());
        const int midX = cell.left() + indent / 2;
        const int midY = cell.top() + cell.height() / 2;

        const bool hasNext = index.sibling(index.row() + 1, 0).isValid();
        const bool hasAbove = index.row() > 0 || index.parent().isValid();
        if (hasAbove) {
            painter->fillRect(QRect(midX, cell.top(), 1, midY - cell.top()), dots);
        }
        if (hasNext) {
            painter->fillRect(QRect(midX, midY, 1, cell.bottom() - midY + 1), dots);
        }
        painter->fillRect(QRect(midX, midY, cell.right() - midX + 1, 1), dots);

        if (model()->hasChildren(index)) {
            const QRect box(midX - 4, midY - 4, 8, 8);
            painter->fillRect(box, palette().color(QPalette::Base));
            painter->setPen(palette().color(QPalette::Dark));
            painter->drawRect(box);
            painter->setPen(palette().color(QPalette::Text));
            painter->drawLine(midX - 2, midY, midX + 2, midY);
            if (!isExpanded(index)) {
                painter->drawLine(midX, midY - 2, midX, midY + 2);
            }
        }

        // Ancestors that have a later sibling carry their line down past this row.
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
            cell.translate(-indent, 0);
            if (ancestor.sibling(ancestor.row() + 1, 0).isValid()) {
                painter->fillRect(QRect(cell.left() + indent / 2, cell.top(), 1, cell.height()), dots);
            }
        }
        painter->restore();
    }

  public:
    // The width that shows every topic whole, those under a collapsed topic too: each one's
    // indentation and the size its delegate gives it in the tree's font, and the frame.
    int WidthForAllTopics() const {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        int widest = 0;
        std::vector<std::pair<QTreeWidgetItem*, int>> pending;
        for (int i = 0; i < topLevelItemCount(); ++i) {
            pending.emplace_back(topLevelItem(i), rootIsDecorated() ? 1 : 0);
        }
        while (!pending.empty()) {
            const auto [item, levels] = pending.back();
            pending.pop_back();
            const QModelIndex index = indexFromItem(item);
            widest = std::max(widest, levels * indentation() +
                                          itemDelegateForIndex(index)->sizeHint(option, index).width());
            for (int i = 0; i < item->childCount(); ++i) {
                pending.emplace_back(item->child(i), levels + 1);
            }
        }
        return widest + 2 * frameWidth();
    }
};

QWidget* makePage(QWidget* contents, const char* name, int width, int height) {
    auto* page = new QWidget(contents);
    page->setObjectName(QLatin1String(name));
    page->setAutoFillBackground(true);
    page->setGeometry(0, 0, width, height);
    return page;
}

// A label wrapping its caption at its width. With height 0 the height follows the text; a given
// height is kept unless the stand-in font needs more, since a clipped line would lose words.
QLabel* makeLabel(QWidget* page, const char* name, int left, int top, int width, int height = 0) {
    auto* label = new QLabel(page);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setText(HelpTexts::text(name));
    label->setGeometry(left, top, width, std::max(height, label->heightForWidth(width)));
    return label;
}

// A read-only text area that reads as part of the white page: no border (unless asked), no scroll
// bars, wrapped at its width, reached by the mouse but not by Tab. It is made tall enough for its
// whole text, since without scroll bars anything below its lower edge could not be read.
QTextEdit* makeTextArea(QWidget* page, const char* name, int left, int top, int width, int height,
                        bool sunken = false) {
    auto* area = new QTextEdit(page);
    area->setObjectName(QLatin1String(name));
    area->setReadOnly(true);
    area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    area->setFocusPolicy(Qt::ClickFocus);
    area->setTabChangesFocus(true);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setUndoRedoEnabled(false);
    if (sunken) {
        area->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    } else {
        area->setFrameStyle(QFrame::NoFrame);
    }
    area->document()->setDocumentMargin(2);
    area->setPlainText(HelpTexts::text(name));
    // Measured on a copy: the area's own document is laid out at whatever width the area has now.
    const int frame = area->frameWidth();
    const std::unique_ptr<QTextDocument> probe(area->document()->clone());
    probe->setDefaultFont(area->font());
    probe->setDocumentMargin(area->document()->documentMargin());
    probe->setTextWidth(width - 2 * frame);
    const int needed = static_cast<int>(std::ceil(probe->size().height())) + 2 * frame;
    area->setGeometry(left, top, width, std::max(height, needed));
    return area;
}

} // namespace

THelpForm::THelpForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    ui::InstallAccessibility();
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(HelpTexts::caption());
    setFont(HelpWindowFont());

    CreateLeftSide();
    CreateRightSide();

    // Dragged to 30 pixels or less, the topic panel closes; dragged out again, it reopens.
    Splitter = new TSnapSplitter(Qt::Horizontal, this);
    Splitter->setObjectName(QStringLiteral("Splitter"));
    Splitter->setHandleWidth(5);
    Splitter->addWidget(pnlLeft);
    Splitter->addWidget(pnlClient);
    // Only the right side takes up a change of the window's width; the tree keeps its width until
    // the splitter is dragged.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    // Every topic reads whole without scrolling, in whatever font stands in: the tree widens to its
    // longest topic and the window grows by as much, so the pages keep their width.
    const int leftWidth = std::max(kLeftWidth, static_cast<THelpTree*>(TreeView)->WidthForAllTopics());
    const int clientWidth = kClientWidth + leftWidth - kLeftWidth;
    Splitter->setSizes({leftWidth, clientWidth - leftWidth - Splitter->handleWidth()});

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Splitter);

    resize(clientWidth, kClientHeight);
    move(319, 159);
    NameForAssistiveTechnology();

    FormCreate();
}

void THelpForm::CreateLeftSide() {
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setMinimumWidth(30);

    pnlLeftTop = new QWidget(pnlLeft);
    pnlLeftTop->setObjectName(QStringLiteral("pnlLeftTop"));
    lblTreeView = new QLabel(HelpTexts::treeLabel(), pnlLeftTop);
    lblTreeView->setObjectName(QStringLiteral("lblTreeView"));
    lblTreeView->move(4, 9);
    lblTreeView->adjustSize();
    pnlLeftTop->setFixedHeight(std::max(kStripHeight, 9 + lblTreeView->height()));

    TreeView = new THelpTree(pnlLeft);
    TreeView->setObjectName(QStringLiteral("TreeView"));
    TreeView->setHeaderHidden(true);
    TreeView->setColumnCount(1);
    TreeView->setIndentation(19);
    TreeView->setRootIsDecorated(true);
    TreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView->setUniformRowHeights(true);
    // Long topics scroll sideways rather than lose their ends to an ellipsis.
    TreeView->setTextElideMode(Qt::ElideNone);
    TreeView->header()->setStretchLastSection(false);
    TreeView->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Keep the selected topic highlighted while the focus is elsewhere, so the tree always says which
    // page is showing.
    QPalette treePalette = TreeView->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        treePalette.setColor(QPalette::Inactive, role, treePalette.color(QPalette::Active, role));
    }
    TreeView->setPalette(treePalette);
    lblTreeView->setBuddy(TreeView);
    // Assistive technology only takes a label's text for a widget beside it; the tree sits one
    // panel lower, so it is named here.
    TreeView->setAccessibleName(QStringLiteral("項目"));

    const QStringList topics = HelpTexts::topTopics();
    for (const QString& topic : topics) {
        new QTreeWidgetItem(TreeView, QStringList{topic});
    }
    for (const QString& subTopic : HelpTexts::methodSubTopics()) {
        new QTreeWidgetItem(TreeView->topLevelItem(0), QStringList{subTopic});
    }
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) { TreeViewChange(current); });

    auto* layout = new QVBoxLayout(pnlLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlLeftTop);
    layout->addWidget(TreeView);
}

void THelpForm::CreateRightSide() {
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlClient->setMinimumWidth(30);

    pnlClTop = new QWidget(pnlClient);
    pnlClTop->setObjectName(QStringLiteral("pnlClTop"));
    pnlClTop->setFixedHeight(kStripHeight);
    pnlClTop->setFont(HelpWindowFont());
    pnlClTop->installEventFilter(this);

    lblSelColumn = new QLabel(pnlClTop);
    lblSelColumn->setObjectName(QStringLiteral("lblSelColumn"));
    lblSelColumn->setTextFormat(Qt::PlainText);
    lblSelColumn->setFont(HelpWindowFont(true));
    lblSelColumn->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lblSelColumn->setAutoFillBackground(true);
    QPalette titlePalette = lblSelColumn->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        titlePalette.setColor(group, QPalette::Window, kActiveCaption);
        titlePalette.setColor(group, QPalette::WindowText, kCaptionText);
    }
    lblSelColumn->setPalette(titlePalette);
    lblSelColumn->setGeometry(kTitleMargin, 3, 0, 17);

    ScrollBox = new QScrollArea(pnlClient);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidgetResizable(false);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette white = ScrollBox->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    ScrollBox->setPalette(white);
    ScrollBox->viewport()->setAutoFillBackground(true);

    // The pages go in after the contents joins the window, so that they are measured in its font.
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("ScrollBoxContents"));
    ScrollBox->setWidget(contents);
    CreateMethod01Page(contents);
    CreateCommentPage(contents);
    CreateSourcePage(contents);
    CreateMethod02Page(contents);

    auto* layout = new QVBoxLayout(pnlClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlClTop);
    layout->addWidget(ScrollBox);
}

void THelpForm::CreateMethod01Page(QWidget* contents) {
    pnlMethod01 = makePage(contents, "pnlMethod01", 510, 497);
    memMethod = makeTextArea(pnlMethod01, "memMethod", 12, 8, 485, 213);
}

void THelpForm::CreateCommentPage(QWidget* contents) {
    pnlComment = makePage(contents, "pnlComment", 510, 246);
    Label3 = makeLabel(pnlComment, "Label3", 16, 8, 425);
    Label4 = makeLabel(pnlComment, "Label4", 16, 24, 447);
    memComment = makeTextArea(pnlComment, "memComment", 32, 44, 329, 141, true);
    Label6 = makeLabel(pnlComment, "Label6", 16, 196, 450);
}

void THelpForm::CreateSourcePage(QWidget* contents) {
    pnlSource = makePage(contents, "pnlSource", 574, 406);
    Label7 = makeLabel(pnlSource, "Label7", 16, 12, 456, 17);
    Label8 = makeLabel(pnlSource, "Label8", 16, 28, 456, 29);
    Image2 = new THelpSheetPicture(THelpSheetPicture::Look::RangeSelected, pnlSource);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->move(26, 64);
    Label9 = makeLabel(pnlSource, "Label9", 16, 180, 456, 17);
    Image3 = new QLabel(pnlSource);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image3->setGeometry(24, 204, 543, 86);
    Label10 = makeLabel(pnlSource, "Label10", 16, 308, 456, 33);
    Label11 = makeLabel(pnlSource, "Label11", 16, 340, 456, 45);
}

void THelpForm::CreateMethod02Page(QWidget* contents) {
    pnlMethod02 = makePage(contents, "pnlMethod02", 510, 389);
    lblList02 = makeLabel(pnlMethod02, "lblList02", 16, 8, 451);
    imgList01 = new THelpSheetPicture(THelpSheetPicture::Look::Plain, pnlMethod02);
    imgList01->setObjectName(QStringLiteral("imgList01"));
    imgList01->move(32, 40);
    lblList01 = makeLabel(pnlMethod02, "lblList01", 16, 152, 456, 33);
    imgList02 = new QLabel(pnlMethod02);
    imgList02->setObjectName(QStringLiteral("imgList02"));
    imgList02->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imgList02->setGeometry(32, 184, 278, 136);
    lblList03 = makeLabel(pnlMethod02, "lblList03", 16, 332, 456, 57);

    memSeparate = makeTextArea(pnlMethod02, "memSeparate", 12, 8, 485, 185);
    memScope = makeTextArea(pnlMethod02, "memScope", 12, 8, 485, 185);
    memSetMethod = makeTextArea(pnlMethod02, "memSetMethod", 12, 8, 485, 185);
    memParameter = makeTextArea(pnlMethod02, "memParameter", 12, 8, 485, 185);
    memDataType = makeTextArea(pnlMethod02, "memDataType", 12, 8, 485, 269);
    memMethodName = makeTextArea(pnlMethod02, "memMethodName", 12, 8, 485, 213);
}

// Text areas and pictures have no label of their own: assistive technology names them after the
// topic they explain or after what they show.
void THelpForm::NameForAssistiveTechnology() {
    const QStringList top = HelpTexts::topTopics();
    const QStringList sub = HelpTexts::methodSubTopics();
    const std::pair<QWidget*, QString> names[] = {
        {memMethod, top.value(0)},
        {memComment, top.value(1)},
        {memSeparate, sub.value(1)},
        {memScope, sub.value(2)},
        {memSetMethod, sub.value(3)},
        {memParameter, sub.value(4)},
        {memDataType, sub.value(5)},
        {memMethodName, sub.value(6)},
        {imgList01, QStringLiteral("仕様書のサンプル")},
        {Image2, QStringLiteral("コピーする範囲を選択した仕様書のサンプル")},
        {Image3, QStringLiteral("仕様書のデータを貼り付けたソース作成元")},
        {imgList02, QStringLiteral("サンプルに合わせた仕様書項目の並び")},
    };
    for (const auto& [widget, name] : names) {
        widget->setAccessibleName(name);
    }
}

void THelpForm::FormCreate() {
    for (QWidget* page : {pnlMethod01, pnlMethod02, pnlComment, pnlSource}) {
        page->move(0, 0);
    }
    QTreeWidgetItem* first = TreeView->topLevelItem(0);
    TreeView->expandRecursively(TreeView->indexFromItem(first));
    TreeView->setCurrentItem(first);
}

void THelpForm::TreeViewChange(QTreeWidgetItem* Node) {
    if (Node == nullptr) {
        return;
    }
    lblSelColumn->setText(Node->text(0));
    if (QTreeWidgetItem* parentTopic = Node->parent()) {
        ShowMethodTopic(parentTopic->indexOfChild(Node));
        return;
    }
    switch (TreeView->indexOfTopLevelItem(Node)) {
    case 0:
        ShowMethodPanel();
        break;
    case 1:
        ShowCommentPanel();
        break;
    case 2:
        ShowSourcePanel();
        break;
    default:
        break;
    }
}

void THelpForm::pnlClTopResize() {
    lblSelColumn->resize(pnlClTop->width() - 2 * kTitleMargin, lblSelColumn->height());
}

bool THelpForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == pnlClTop && event->type() == QEvent::Resize) {
        pnlClTopResize();
    }
    return QWidget::eventFilter(watched, event);
}

void THelpForm::ShowMethodPanel() {
    pnlComment->hide();
    pnlSource->hide();
    pnlMethod02->hide();
    pnlMethod01->show();
    FitScrollRange();
}

void THelpForm::ShowCommentPanel() {
    pnlMethod01->hide();
    pnlMethod02->hide();
    pnlSource->hide();
    pnlComment->show();
    FitScrollRange();
}

void THelpForm::ShowSourcePanel() {
    pnlMethod01->hide();
    pnlMethod02->hide();
    pnlComment->hide();
    RenderScreenPictures();
    pnlSource->show();
    FitScrollRange();
}

void THelpForm::ShowMethodTopic(int Index) {
    pnlComment->hide();
    pnlSource->hide();
    pnlMethod01->hide();
    if (Index == 0) {
        RenderScreenPictures();
    }
    pnlMethod02->show();
    for (QWidget* element : {static_cast<QWidget*>(imgList01), static_cast<QWidget*>(imgList02),
                             static_cast<QWidget*>(lblList01), static_cast<QWidget*>(lblList02),
                             static_cast<QWidget*>(lblList03)}) {
        element->setVisible(Index == 0);
    }
    memSeparate->setVisible(Index == 1);
    memScope->setVisible(Index == 2);
    memSetMethod->setVisible(Index == 3);
    memParameter->setVisible(Index == 4);
    memDataType->setVisible(Index == 5);
    memMethodName->setVisible(Index == 6);
    FitScrollRange();
}

// The scroll box's range is the size of the page in front, so scroll bars appear only when that page
// does not fit.
void THelpForm::FitScrollRange() {
    QWidget* contents = ScrollBox->widget();
    for (QWidget* page : {pnlMethod01, pnlMethod02, pnlComment, pnlSource}) {
        if (!page->isHidden()) {
            contents->resize(page->size());
            return;
        }
    }
}

// The pictures of the main window's own controls are rendered the first time a page needs them,
// which keeps the program's start free of a second, hidden main window.
void THelpForm::RenderScreenPictures() {
    if (FScreenPicturesRendered) {
        return;
    }
    FScreenPicturesRendered = true;
    // The pictures take the size the controls have today, which is close to the page's plan.
    for (auto [picture, pixmap] : {std::pair{Image3, HelpPictures::renderInputPage()},
                                   std::pair{imgList02, HelpPictures::renderColumnOrderEditor()}}) {
        picture->setPixmap(pixmap);
        picture->resize(pixmap.deviceIndependentSize().toSize());
    }
}
