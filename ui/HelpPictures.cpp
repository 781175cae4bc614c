#include "HelpPictures.h"

#include <QFontMetrics>
#include <QPainter>

#include <array>

QFont HelpWindowFont(bool bold) {
    QFont font;
    // IPAPGothic first among the stand-ins: it was drawn to MS PGothic's widths, so the fixed-size
    // labels of the pages keep their line breaks.
    font.setFamilies({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                      QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")});
    font.setPixelSize(12);
    font.setBold(bold);
    return font;
}

namespace {

struct SampleRow {
    const char* number;
    const char* name;
    const char* type;
    const char* table;
    const char* description;
};

// Row 4 of the sheet is missing on purpose: the excerpt is the sheet as the user happens to have it.
const std::array<SampleRow, 5> kSampleRows = {{
    {"1", "Name_Sei", "String", "PERSONAL", "氏名(姓)"},
    {"2", "Name_Mei", "String", "PERSONAL", "氏名(名)"},
    {"3", "TEL", "String", "PERSONAL", "電話番号"},
    {"5", "eMail", "List", "PERSONAL", "メールアドレス(複数)"},
    {"6", "Address", "String", "PERSONAL", "住所"},
}};

// Sheet geometry. Columns A to H; the header merges B-D and F-G, which is why the data rows leave C, D
// and G empty. The rows are laid out so that the fifth data row runs off the lower edge.
constexpr std::array<int, 9> kColumnX = {0, 26, 84, 106, 128, 184, 246, 274, 424};
constexpr int kLetterTop = 0;
constexpr int kHeaderTop = 14;
constexpr int kDataTop = 29;
constexpr int kRowHeight = 16;
constexpr int kPadding = 3;
constexpr int kSheetWidth = 424;
constexpr int kSheetHeight = 100;

const QColor kButtonFace(0xD4, 0xD0, 0xC8);
const QColor kButtonShadow(0x80, 0x80, 0x80);
const QColor kHeaderYellow(0xFF, 0xFF, 0x99);
const QColor kGridLine(0xC0, 0xC0, 0xC0);
const QColor kSelectionShade(0x31, 0x6A, 0xC5, 0x50);

int columnLeft(int column) {
    return kColumnX[static_cast<size_t>(column)];
}
int columnRight(int column) {
    return kColumnX[static_cast<size_t>(column) + 1];
}

// A cell's text; text wider than its cell runs on into the empty cells to the right, over their grid
// lines, as a spreadsheet shows it.
void drawCellText(QPainter& painter, int column, int top, const QString& text, Qt::Alignment align) {
    const QFontMetrics metrics(painter.font());
    const int left = columnLeft(column);
    const int width = columnRight(column) - left;
    const int textWidth = metrics.horizontalAdvance(text);
    if (textWidth + 2 * kPadding > width && !(align & Qt::AlignRight)) {
        painter.fillRect(QRect(left + 1, top + 1, textWidth + 2 * kPadding, kRowHeight - 1), Qt::white);
        painter.drawText(QRect(left + kPadding, top, textWidth + kPadding, kRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, text);
        return;
    }
    painter.drawText(QRect(left + kPadding, top, width - 2 * kPadding, kRowHeight), align | Qt::AlignVCenter,
                     text);
}

void drawColumnLetters(QPainter& painter) {
    const int height = kHeaderTop - kLetterTop;
    for (int column = 0; column < 8; ++column) {
        const QRect cell(columnLeft(column), kLetterTop, columnRight(column) - columnLeft(column), height);
        painter.fillRect(cell, kButtonFace);
        painter.setPen(Qt::white);
        painter.drawLine(cell.left(), cell.top(), cell.right() - 1, cell.top());
        painter.drawLine(cell.left(), cell.top(), cell.left(), cell.bottom() - 1);
        painter.setPen(kButtonShadow);
        painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
        painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
        painter.setPen(Qt::black);
        painter.drawText(cell, Qt::AlignCenter, QString(QChar(u'A' + column)));
    }
}

void drawHeaderRow(QPainter& painter) {
    const int height = kDataTop - kHeaderTop;
    painter.fillRect(QRect(0, kHeaderTop, kSheetWidth, height), kHeaderYellow);
    painter.setPen(Qt::black);
    struct Merged {
        int first;
        int last;
        const char* text;
    };
    const Merged cells[] = {
        {0, 0, "№"}, {1, 3, "項目名"}, {4, 4, "データ型"}, {5, 6, "関連テーブル"}, {7, 7, "説明"}};
    for (const Merged& cell : cells) {
        const QRect rect(columnLeft(cell.first), kHeaderTop, columnRight(cell.last) - columnLeft(cell.first),
                         height);
        painter.drawText(rect, Qt::AlignCenter, QString::fromUtf8(cell.text));
    }
}

void drawDataRows(QPainter& painter) {
    const int bottom = kDataTop + kRowHeight * static_cast<int>(kSampleRows.size());
    painter.setPen(kGridLine);
    for (int column = 1; column < 8; ++column) {
        painter.drawLine(columnLeft(column), kDataTop, columnLeft(column), bottom);
    }
    painter.setPen(Qt::black);
    int top = kDataTop;
    for (const SampleRow& row : kSampleRows) {
        drawCellText(painter, 0, top, QString::fromUtf8(row.number), Qt::AlignRight);
        drawCellText(painter, 1, top, QString::fromUtf8(row.name), Qt::AlignLeft);
        drawCellText(painter, 4, top, QString::fromUtf8(row.type), Qt::AlignLeft);
        drawCellText(painter, 5, top, QString::fromUtf8(row.table), Qt::AlignLeft);
        drawCellText(painter, 7, top, QString::fromUtf8(row.description), Qt::AlignLeft);
        top += kRowHeight;
    }
}

// The sheet's ruled borders: around the header and every row, and between the sheet's own columns
// (not inside the merged B-D and F-G).
void drawBorders(QPainter& painter) {
    const int bottom = kDataTop + kRowHeight * static_cast<int>(kSampleRows.size());
    painter.setPen(Qt::black);
    painter.drawLine(0, kHeaderTop, kSheetWidth - 1, kHeaderTop);
    for (int y = kDataTop; y <= bottom; y += kRowHeight) {
        painter.drawLine(0, y, kSheetWidth - 1, y);
    }
    for (int column : {0, 1, 4, 5, 7}) {
        painter.drawLine(columnLeft(column), kHeaderTop, columnLeft(column), bottom);
    }
    painter.drawLine(kSheetWidth - 1, kHeaderTop, kSheetWidth - 1, bottom);
}

// Columns B to H of the five rows, shaded as a spreadsheet shades a selection; the cell where the
// selection began stays white, and a heavy frame goes round the range.
void drawSelection(QPainter& painter) {
    const int bottom = kDataTop + kRowHeight * static_cast<int>(kSampleRows.size());
    const QRect range(columnLeft(1), kDataTop, kSheetWidth - columnLeft(1), bottom - kDataTop);
    const QRect anchor(columnLeft(1), kDataTop, columnRight(1) - columnLeft(1), kRowHeight);
    QRegion shaded(range);
    shaded -= anchor;
    painter.save();
    painter.setClipRegion(shaded);
    painter.fillRect(range, kSelectionShade);
    painter.restore();
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(range.adjusted(1, 1, -1, -1));
}

} // namespace

THelpSheetPicture::THelpSheetPicture(Look look, QWidget* parent) : QWidget(parent), FLook(look) {
    setFixedSize(kSheetWidth, kSheetHeight);
    setFont(HelpWindowFont());
}

QSize THelpSheetPicture::sizeHint() const {
    return {kSheetWidth, kSheetHeight};
}

void THelpSheetPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    drawColumnLetters(painter);
    drawHeaderRow(painter);
    drawDataRows(painter);
    drawBorders(painter);
    if (FLook == Look::RangeSelected) {
        drawSelection(painter);
    }
}

namespace HelpPictures {

QString sampleClipboardText() {
    QString text;
    for (const SampleRow& row : kSampleRows) {
        // B, C, D, E, F, G, H: C, D and G are empty in the sheet.
        text += QString::fromUtf8(row.name) + "\t\t\t" + QString::fromUtf8(row.type) + '\t' +
                QString::fromUtf8(row.table) + "\t\t" + QString::fromUtf8(row.description) + '\n';
    }
    return text;
}

} // namespace HelpPictures
