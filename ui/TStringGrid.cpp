#include "TStringGrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

class TStringGrid::Delegate : public QStyledItemDelegate {
  public:
    explicit Delegate(TStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        editor->setFont(option.font);
        m_grid->m_editor = editor;
        const int col = index.column();
        const int row = index.row() + 1;
        connect(editor, &QLineEdit::textEdited, m_grid,
                [grid = m_grid, col, row]() { emit grid->editTextSet(col, row); });
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        // setData on an unchanged text notifies nobody, yet handing the text over counts as an edit.
        model->setData(index, edit->text(), Qt::EditRole);
        if (!m_grid->m_readingOpenEditor) {
            emit m_grid->editTextSet(index.column(), index.row() + 1);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = static_cast<QLineEdit*>(editor);
        const QString text = index.data(Qt::EditRole).toString();
        // Committing while the editor stays open writes the same text back; leave the caret alone.
        if (edit->text() != text) {
            edit->setText(text);
        }
    }

  protected:
    // The editor's Tab keys would otherwise always move to the next cell, wrapping around the grid.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
            if (tab) {
                const bool next = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
                if ((key->modifiers() & Qt::ControlModifier) || m_grid->atEdge(next)) {
                    m_grid->leave(next);
                    return true;
                }
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

  private:
    TStringGrid* m_grid;
};

namespace {

// The column titles' bar. Qt measures every title in bold to size a header, in case a title is
// shown highlighted; this bar has a fixed height and never highlights, and the measuring would
// load the font's bold face at start for nothing on the screen.
class FixedHeightHeader : public QHeaderView {
  public:
    explicit FixedHeightHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

    QSize sizeHint() const override {
        if (minimumHeight() == maximumHeight()) {
            return {length(), maximumHeight()};
        }
        return QHeaderView::sizeHint();
    }
};

} // namespace

TStringGrid::TStringGrid(QWidget* parent) : QTableWidget(parent) {
    // The headers take their form before the table has rows and columns, which they would
    // otherwise measure at once.
    auto* header = new FixedHeightHeader(this);
    header->setSectionsClickable(true); // as the table's own header
    setHorizontalHeader(header);
    horizontalHeader()->setFixedHeight(19);
    verticalHeader()->hide();
    setRowCount(kRowCount - 1);
    setColumnCount(kColCount);
    setItemDelegate(new Delegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The minimum first: the default size is clamped to the minimum, which the style derives from
    // the font and which is above 18 pixels for the Japanese fonts at hand.
    verticalHeader()->setMinimumSectionSize(18);
    verticalHeader()->setDefaultSectionSize(18);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setStretchLastSection(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setShowGrid(true);
    for (int c = 0; c < kColCount; ++c) {
        setHorizontalHeaderItem(c, new QTableWidgetItem());
        for (int r = 0; r < kRowCount - 1; ++r) {
            setItem(r, c, new QTableWidgetItem());
        }
    }
}

QString TStringGrid::cell(int col, int row) const {
    if (col < 0 || col >= kColCount || row < 0 || row >= kRowCount) {
        return {};
    }
    const QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    return it ? it->text() : QString();
}

void TStringGrid::setCell(int col, int row, const QString& text) {
    if (col < 0 || col >= kColCount || row < 0 || row >= kRowCount) {
        return;
    }
    QTableWidgetItem* it = row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
    if (it) {
        it->setText(text);
    }
}

void TStringGrid::commitOpenEditor() {
    if (m_editor && state() == QAbstractItemView::EditingState) {
        // A reader looking at the cells is no edit: every change of the editor's text was handed
        // over as it was typed, and the editor's own close hands it over once more.
        m_readingOpenEditor = true;
        emit itemDelegate()->commitData(m_editor);
        m_readingOpenEditor = false;
    }
}

bool TStringGrid::atEdge(bool next) const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return false;
    }
    return next ? current.row() == rowCount() - 1 && current.column() == columnCount() - 1
                : current.row() == 0 && current.column() == 0;
}

void TStringGrid::leave(bool next) {
    if (m_editor && state() == QAbstractItemView::EditingState) {
        QLineEdit* editor = m_editor;
        emit itemDelegate()->commitData(editor);
        emit itemDelegate()->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    QWidget::focusNextPrevChild(next);
}

bool TStringGrid::focusNextPrevChild(bool next) {
    if (atEdge(next)) {
        leave(next);
        return true;
    }
    return QTableWidget::focusNextPrevChild(next);
}

void TStringGrid::keyPressEvent(QKeyEvent* event) {
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        leave(event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return;
    }
    QTableWidget::keyPressEvent(event);
}
