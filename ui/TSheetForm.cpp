/*
 * Lets the user pick a sheet and a cell range from an opened workbook and hands the rows read
 * there on as text. Show opens the file, restores the last choice and displays the dialog; the
 * signal rowsChosen delivers the result after OK. The range field and the grid selection mirror
 * each other, with m_syncing keeping one update from setting off the other. OK reads by the text
 * of the range field, not by the grid selection. The dialog owns the workbook, while the table
 * model only points into it.
 */
#include "TSheetForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <optional>

#include "Prompts.h"
#include "SheetChoice.h"
#include "UiText.h"

namespace sheets = pelmora::sheets;

namespace {

// QTableView keeps its spans in a list it searches for every painted cell; past this many merged
// areas the grid shows the cells unmerged (the rows text is the same either way).
constexpr std::size_t kMaxSpans = 20000;

// The length is passed along because a string_view need not end in a zero byte.
QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// Keeps a bare pointer, so the sheet must outlive its use here. The grid starts at the sheet's
// first cell, not at the used area's corner, so that a grid index is also a sheet index: a used
// area of B2:H6 has lastRow 5 and lastColumn 7 and gives 6 rows and 8 columns. Null or an empty
// sheet gives 0 by 0. The reset pair makes the view drop its old indexes and selection.
void TSheetModel::setSheet(const sheets::Sheet* sheet) {
    beginResetModel();
    m_sheet = sheet;
    const std::optional<sheets::Area> used = sheet ? sheet->UsedArea() : std::nullopt;
    m_rows = used ? static_cast<int>(used->lastRow) + 1 : 0;
    m_columns = used ? static_cast<int>(used->lastColumn) + 1 : 0;
    endResetModel();
}

// A valid parent is a cell, and cells of a table have no children.
int TSheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_rows;
}

int TSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns;
}

// The tooltip gives the same text as the cell, so a value cut off by its column can still be read
// in full.
QVariant TSheetModel::data(const QModelIndex& index, int role) const {
    if (!m_sheet || !index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const std::string_view text =
        m_sheet->Text(static_cast<std::uint32_t>(index.row()), static_cast<std::uint32_t>(index.column()));
    if (text.empty())
        return {};
    return FromUtf8(text);
}

// Headings use the notation of the range field: letters for columns and numbers from 1 for rows,
// so section 0 is A across and 1 down.
QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return QString::fromStdString(sheets::ColumnName(static_cast<std::uint32_t>(section)));
    return section + 1;
}

TSheetForm::TSheetForm(std::unique_ptr<sheets::Workbook> book, const QString& path, Prompts* prompts,
                       QWidget* parent)
    : QDialog(parent), m_book(std::move(book)), m_path(path), m_prompts(prompts),
      m_model(new TSheetModel(this)) {
    setObjectName(QStringLiteral("TSheetForm"));
    setWindowTitle(QStringLiteral("仕様書ファイルを開く - ") + QFileInfo(path).fileName());
    setFont(ui::ProportionalFont());
    resize(720, 480);

    auto* layout = new QGridLayout(this);
    lblFile = new QLabel(QFileInfo(path).absoluteFilePath(), this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFile, 0, 0, 1, 4);

    lblSheet = new QLabel(QStringLiteral("シート(&S):"), this);
    lblSheet->setObjectName(QStringLiteral("lblSheet"));
    cmbSheet = new QComboBox(this);
    cmbSheet->setObjectName(QStringLiteral("cmbSheet"));
    cmbSheet->setToolTip(QStringLiteral("項目の並んだシートを選びます"));
    lblSheet->setBuddy(cmbSheet);
    // Filled before the signal is connected, so adding the first item does not run cmbSheetChange
    // on a grid that does not exist yet. The order must stay that of the workbook, since
    // CurrentSheet uses the combo index to find the sheet.
    for (const auto& sheet : m_book->sheets)
        cmbSheet->addItem(FromUtf8(sheet->Name()));
    lblRange = new QLabel(QStringLiteral("範囲(&R):"), this);
    lblRange->setObjectName(QStringLiteral("lblRange"));
    edtRange = new QLineEdit(this);
    edtRange->setObjectName(QStringLiteral("edtRange"));
    edtRange->setToolTip(QStringLiteral("取り込む範囲 (B2:H6、行全体は 2:6、列全体は B:H)"));
    lblRange->setBuddy(edtRange);
    layout->addWidget(lblSheet, 1, 0);
    layout->addWidget(cmbSheet, 1, 1);
    layout->addWidget(lblRange, 1, 2);
    layout->addWidget(edtRange, 1, 3);
    layout->setColumnStretch(1, 2);
    layout->setColumnStretch(3, 1);

    grdSheet = new QTableView(this);
    grdSheet->setObjectName(QStringLiteral("grdSheet"));
    grdSheet->setAccessibleName(QStringLiteral("シートの内容"));
    grdSheet->setModel(m_model);
    grdSheet->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSheet->setSelectionMode(QAbstractItemView::ContiguousSelection);
    grdSheet->setSelectionBehavior(QAbstractItemView::SelectItems);
    grdSheet->setWordWrap(false);
    // One fixed height for the rows spares the view from measuring cell contents, which counts on
    // long sheets.
    grdSheet->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grdSheet->verticalHeader()->setDefaultSectionSize(grdSheet->fontMetrics().height() + 6);
    grdSheet->horizontalHeader()->setDefaultSectionSize(90);
    layout->addWidget(grdSheet, 2, 0, 1, 4);
    layout->setRowStretch(2, 1);

    pnlButtons = new QDialogButtonBox(this);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    btnOK = pnlButtons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = pnlButtons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    layout->addWidget(pnlButtons, 3, 0, 1, 4);

    connect(cmbSheet, &QComboBox::currentIndexChanged, this, &TSheetForm::cmbSheetChange);
    connect(edtRange, &QLineEdit::editingFinished, this, &TSheetForm::edtRangeChange);
    // Goes to btnOKClick rather than straight to accept, so a range that cannot be read leaves the
    // dialog open.
    connect(btnOK, &QPushButton::clicked, this, &TSheetForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // setModel gives the view a new selection model, so this connection has to come after it.
    connect(grdSheet->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { grdSheetSelectionChange(); });
    // The first sheet was chosen before the connections existed, so its grid and range are filled
    // by hand.
    cmbSheetChange(cmbSheet->currentIndex());
}

TSheetForm::~TSheetForm() = default;

QStringList TSheetForm::FileFilters() {
    return {QStringLiteral("仕様書ファイル (*.xlsx *.xlsm *.ods *.xls *.csv *.tsv)"),
            QStringLiteral("すべてのファイル (*)")};
}

// Judges by the last suffix alone, ignoring case: "Spec.XLSX" passes, "a.csv.bak" does not. The
// list matches the first filter in FileFilters; a new format belongs in both.
bool TSheetForm::IsSheetFile(const QString& path) {
    static const QStringList suffixes = {"xlsx", "xlsm", "ods", "xls", "csv", "tsv"};
    return suffixes.contains(QFileInfo(path).suffix().toLower());
}

// Null when no sheet is chosen, as with an empty workbook. The workbook keeps ownership.
const sheets::Sheet* TSheetForm::CurrentSheet() const {
    const int index = cmbSheet->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_book->sheets.size()))
        return nullptr;
    return m_book->sheets[static_cast<std::size_t>(index)].get();
}

QString TSheetForm::SheetName() const {
    return cmbSheet->currentText();
}

QString TSheetForm::RangeText() const {
    return edtRange->text().trimmed();
}

// A name that is not in the list leaves the current sheet as it is.
void TSheetForm::SelectSheet(const QString& name) {
    const int index = cmbSheet->findText(name, Qt::MatchExactly);
    if (index >= 0)
        cmbSheet->setCurrentIndex(index);
}

// setText does not emit editingFinished, so the grid is brought into step by a direct call.
void TSheetForm::SelectRange(const QString& range) {
    edtRange->setText(range);
    edtRangeChange();
}

// The old spans go first, as they describe the previous sheet. The model must hold the new sheet
// before SelectRange runs, because edtRangeChange clips to the model's size.
void TSheetForm::cmbSheetChange(int) {
    const sheets::Sheet* sheet = CurrentSheet();
    grdSheet->clearSpans();
    m_model->setSheet(sheet);
    if (sheet && sheet->Merges().size() <= kMaxSpans) {
        for (const sheets::Area& merge : sheet->Merges())
            grdSheet->setSpan(static_cast<int>(merge.firstRow), static_cast<int>(merge.firstColumn),
                              static_cast<int>(merge.lastRow - merge.firstRow + 1),
                              static_cast<int>(merge.lastColumn - merge.firstColumn + 1));
    }
    // A new sheet starts with its used area chosen, the default of the batch command too.
    const std::optional<sheets::Area> used = sheet ? sheet->UsedArea() : std::nullopt;
    SelectRange(used ? QString::fromStdString(sheets::AreaName(*used)) : QString());
}

// Writes the bounding box of the selection into the range field, in the shortest form. In a grid
// of 6 rows and 8 columns, rows 1 to 4 selected across give "2:5", columns 1 to 7 selected from
// top to bottom give "B:H", and everything gives "1:6" because whole rows are tested first.
void TSheetForm::grdSheetSelectionChange() {
    if (m_syncing)
        return;
    const QModelIndexList selected = grdSheet->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return;
    int top = selected.first().row(), bottom = top, left = selected.first().column(), right = left;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const int rows = m_model->rowCount(), columns = m_model->columnCount();
    QString text;
    // With a single column each cell would span the full width, so a click on one cell would turn
    // into a whole row; the count check prevents that. The column test below does the same for a
    // single row.
    if (left == 0 && right == columns - 1 && columns > 1) {
        text = QStringLiteral("%1:%2").arg(top + 1).arg(bottom + 1); // whole rows
    } else if (top == 0 && bottom == rows - 1 && rows > 1) {
        text = QString::fromStdString(sheets::ColumnName(static_cast<std::uint32_t>(left)) + ":" +
                                      sheets::ColumnName(static_cast<std::uint32_t>(right)));
    } else {
        text = QString::fromStdString(
            sheets::AreaName({static_cast<std::uint32_t>(top), static_cast<std::uint32_t>(left),
                              static_cast<std::uint32_t>(bottom), static_cast<std::uint32_t>(right)}));
    }
    m_syncing = true;
    edtRange->setText(text);
    m_syncing = false;
}

// Text that does not parse leaves the selection alone; btnOKClick reports it later.
void TSheetForm::edtRangeChange() {
    if (m_syncing)
        return;
    const std::optional<sheets::Range> range = sheets::ParseRange(RangeText().toStdString());
    const int rows = m_model->rowCount(), columns = m_model->columnCount();
    if (!range || rows == 0 || columns == 0)
        return;
    // Clips the range to the grid: with 6 rows, a last row of 100 has index 99 and becomes 5. Both
    // sizes are above zero here, so the subtraction cannot wrap.
    const int top = static_cast<int>(std::min<std::uint32_t>(range->area.firstRow, rows - 1));
    const int bottom = static_cast<int>(std::min<std::uint32_t>(range->area.lastRow, rows - 1));
    const int left = static_cast<int>(std::min<std::uint32_t>(range->area.firstColumn, columns - 1));
    const int right = static_cast<int>(std::min<std::uint32_t>(range->area.lastColumn, columns - 1));
    // Selecting emits selectionChanged at once; without the flag the handler would replace the
    // typed range with the clipped one.
    m_syncing = true;
    const QItemSelection selection(m_model->index(top, left), m_model->index(bottom, right));
    grdSheet->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell without shrinking the selection just made to that one cell.
    grdSheet->selectionModel()->setCurrentIndex(m_model->index(top, left), QItemSelectionModel::NoUpdate);
    grdSheet->scrollTo(m_model->index(top, left));
    m_syncing = false;
}

void TSheetForm::btnOKClick() {
    const sheets::Sheet* sheet = CurrentSheet();
    if (!sheet)
        return;
    const sheets::RowsResult rows = sheets::ReadRange(*sheet, RangeText().toStdString());
    if (rows.error) {
        const QString text =
            QStringLiteral("指定された範囲を読み込めません。\r\n") + FromUtf8(rows.error.message);
        if (m_prompts)
            m_prompts->error(this, text);
        edtRange->setFocus(Qt::OtherFocusReason);
        return;
    }
    // The choice is stored only after a successful read. The signal comes last, so receivers find
    // the dialog already closed; delete-on-close waits for the event loop, so the object still
    // exists while they run.
    m_rows = FromUtf8(rows.text);
    Remember();
    accept();
    emit rowsChosen(m_rows);
}

namespace {

std::optional<pelmora::SheetChoice> Remembered(const QString& settingsPath) {
    if (settingsPath.isEmpty())
        return std::nullopt;
    return pelmora::LoadSheetChoice(settingsPath.toStdString());
}

} // namespace

void TSheetForm::Remember() {
    // The settings file is code page 932: a path or name it cannot hold is simply not remembered.
    pelmora::SheetChoice choice;
    // The chain fills the choice field by field and stops at the first failure, so a partly filled
    // choice is never saved.
    if (m_settingsPath.isEmpty() || !ui::ToCp932(QFileInfo(m_path).absoluteFilePath(), choice.file) ||
        !ui::ToCp932(SheetName(), choice.sheet) || !ui::ToCp932(RangeText(), choice.range))
        return;
    // Only into a settings file that exists: reading a sheet does not make one.
    (void)pelmora::SaveSheetChoice(m_settingsPath.toStdString(), choice);
}

QString TSheetForm::RememberedFile(const QString& settingsPath) {
    const std::optional<pelmora::SheetChoice> choice = Remembered(settingsPath);
    return choice ? ui::FromCp932(choice->file) : QString();
}

// Returns null after a message when the file cannot be opened. Otherwise the form deletes itself
// on closing, so the caller must not delete it or rely on the pointer afterwards.
TSheetForm* TSheetForm::Show(QWidget* owner, Prompts* prompts, const QString& path,
                             const QString& settingsPath) {
    sheets::OpenResult opened = sheets::OpenWorkbook(path.toStdString());
    if (opened.error) {
        prompts->error(owner,
                       QStringLiteral("仕様書ファイルを開けません。\r\n") + FromUtf8(opened.error.message));
        return nullptr;
    }
    auto* form = new TSheetForm(std::move(opened.workbook), path, prompts, owner);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->m_settingsPath = settingsPath;
    const std::optional<pelmora::SheetChoice> choice = Remembered(settingsPath);
    // The stored sheet and range apply only to the same file, compared by absolute path. The sheet
    // is selected first, because changing it resets the range to the used area and would overwrite
    // a restored one.
    if (choice && ui::FromCp932(choice->file) == QFileInfo(path).absoluteFilePath()) {
        form->SelectSheet(ui::FromCp932(choice->sheet));
        if (!choice->range.empty())
            form->SelectRange(ui::FromCp932(choice->range));
    }
    // Returns at once with the dialog modal to its owner; the rows arrive later through the
    // signal.
    form->open();
    return form;
}
