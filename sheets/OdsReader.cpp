// .ods: the tables of content.xml. Cells carry the text the sheet shows in their paragraphs, so
// numbers and dates come already formatted as the writer showed them.
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Container.h"
#include "NumberFormat.h"

namespace pelmora::sheets {
namespace {

// Reads a repeat or span count that is at least 1. A missing, zero, negative or overflowing value
// gives 1, so callers can use the result without a special case. The parse stops at the first
// character that is no digit, so "3x" reads as 3.
std::uint64_t Count(const char** a, std::string_view name) {
    const char* v = XmlHandler::Attribute(a, name);
    std::uint64_t n = 0;
    if (!v || std::from_chars(v, v + std::strlen(v), n).ec != std::errc() || n == 0)
        return 1;
    return n;
}

// Elements inside a cell whose text the cell does not show: comments and drawn objects.
bool Hidden(std::string_view name) {
    static constexpr std::string_view kNames[] = {"annotation", "frame",   "custom-shape", "rect",   "line",
                                                  "ellipse",    "g",       "control",      "object", "image",
                                                  "note",       "caption", "polygon",      "path"};
    for (std::string_view n : kNames)
        if (name == n)
            return true;
    return false;
}

// Builds the sheets while the parser walks content.xml. Start opens a sheet, row or cell, Text
// gathers the cell's text, and End closes them from the inside out: FinishCell queues the cell in
// rowCells_, FinishRow writes that queue to the sheet once per repeat of the row, and the end of
// the table calls Sheet::Finish. The depths hidden_ and nestedTables_ are tested first in End, so
// the closing tags of skipped content cannot end the cell, row or sheet around it.
class ContentHandler : public XmlHandler {
  public:
    ContentHandler(Workbook& book, const Limits& limits) : book_(book), limits_(limits) {}

    void Start(std::string_view name, const char** a) override {
        // Counts depth, because a hidden element has children of its own. End takes one off per
        // closing tag, and the cell's text goes on once the depth is back at 0.
        if (hidden_ > 0) {
            ++hidden_;
            return;
        }
        if (inCell_) {
            if (Hidden(name)) {
                hidden_ = 1;
            } else if (name == "p" || name == "h") {
                if (paragraphs_++ > 0)
                    text_ += '\n';
                blankBefore_ = true; // white space at a paragraph's start is no content
            } else if (name == "s") {
                // At most 65536 blanks per element, however large a count the file names.
                text_.append(static_cast<std::size_t>(std::min<std::uint64_t>(Count(a, "c"), 65536)), ' ');
                blankBefore_ = false;
            } else if (name == "tab") {
                text_ += '\t';
                blankBefore_ = false;
            } else if (name == "line-break") {
                text_ += '\n';
                blankBefore_ = false;
            } else if (name == "table") {
                ++nestedTables_; // a table inside a cell: its cells are none of the sheet's
            }
            return;
        }
        if (name == "table") {
            if (sheet_) {
                ++nestedTables_;
                return;
            }
            const char* tableName = Attribute(a, "name");
            // An unnamed table is named by its position: with two sheets already in the book it
            // becomes "Sheet3".
            sheet_ =
                &book_.AddSheet(tableName ? tableName : "Sheet" + std::to_string(book_.sheets.size() + 1));
            row_ = 0;
        } else if (!sheet_ || nestedTables_ > 0) {
            return;
        } else if (name == "table-row") {
            rowRepeat_ = Count(a, "number-rows-repeated");
            column_ = 0;
            rowCells_.clear();
            rowMerges_.clear();
        } else if (name == "table-cell" || name == "covered-table-cell") {
            inCell_ = true;
            cellRepeat_ = Count(a, "number-columns-repeated");
            text_.clear();
            paragraphs_ = 0;
            value_.clear();
            const char* type = Attribute(a, "value-type");
            valueType_ = type ? type : "";
            // There is no break, so if a cell has several of these attributes, the one latest in
            // this list wins.
            for (const char* key : {"value", "boolean-value", "date-value", "time-value", "string-value"})
                if (const char* v = Attribute(a, key))
                    value_ = v;
            if (name == "table-cell") {
                const std::uint64_t columns = Count(a, "number-columns-spanned");
                const std::uint64_t rows = Count(a, "number-rows-spanned");
                // A span of 1 by 1 is no merge. Covered cells are not asked for a span, as they
                // lie under the merge of another cell.
                if ((columns > 1 || rows > 1) && column_ < kMaxColumns)
                    rowMerges_.push_back({column_, columns, rows});
            }
        }
    }

    void End(std::string_view name) override {
        if (hidden_ > 0) {
            --hidden_;
            return;
        }
        if (nestedTables_ > 0) {
            // Only the end of a table lowers the depth; the cells and rows of the nested table
            // close nothing here.
            if (name == "table")
                --nestedTables_;
            return;
        }
        if (inCell_ && (name == "table-cell" || name == "covered-table-cell")) {
            inCell_ = false;
            FinishCell();
        } else if (inCell_) {
            return;
        } else if (name == "table-row" && sheet_) {
            FinishRow();
        } else if (name == "table" && sheet_) {
            sheet_->Finish();
            sheet_ = nullptr;
        }
    }

    void Text(std::string_view text) override {
        // Text outside a paragraph, such as the indentation between tags, is not part of what the
        // cell shows.
        if (!inCell_ || hidden_ > 0 || paragraphs_ == 0 || nestedTables_ > 0)
            return;
        // Runs of white space in a paragraph count as one blank; more blanks are written as <text:s>.
        for (char c : text) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                // The flag outlives the call, so a run of blanks split over two Text calls still
                // gives one: "a " followed by " b" becomes "a b".
                if (!blankBefore_)
                    text_ += ' ';
                blankBefore_ = true;
            } else {
                text_ += c;
                blankBefore_ = false;
            }
        }
    }

  private:
    struct PendingCell {
        std::uint64_t column, repeat;
        std::uint32_t text;
    };
    struct PendingMerge {
        std::uint64_t column, columns, rows;
    };

    // Picks the text to show: the paragraphs if the cell had any, otherwise its stored value. A
    // number goes through FormatGeneral, or stays as written if it does not parse; a boolean
    // becomes TRUE or FALSE, or nothing if it has no value.
    void FinishCell() {
        std::string shown;
        if (paragraphs_ > 0) {
            shown = std::move(text_);
        } else if (valueType_ == "float" || valueType_ == "percentage" || valueType_ == "currency") {
            double number = 0;
            const auto [end, ec] = std::from_chars(value_.data(), value_.data() + value_.size(), number);
            shown = ec == std::errc() ? FormatGeneral(number) : value_;
        } else if (valueType_ == "boolean") {
            shown = value_ == "true" ? "TRUE" : value_.empty() ? "" : "FALSE";
        } else {
            shown = value_;
        }
        // An empty cell is not queued but still moves column_ on below. The text enters the pool
        // once, and all repeats of the cell share that index.
        if (!shown.empty() && column_ < kMaxColumns)
            rowCells_.push_back({column_, cellRepeat_, book_.pool.Add(shown)});
        // Clamped so that a huge repeat cannot wrap column_ around. It may pass kMaxColumns, and
        // cells from there on are dropped.
        column_ += std::min<std::uint64_t>(cellRepeat_, kMaxColumns);
    }

    // Writes the queued row at row_ and at each of its repeats, then moves row_ past them.
    void FinishRow() {
        // Rows repeated without content (a million of them close many a sheet) cost nothing.
        const std::uint64_t rows = std::min<std::uint64_t>(rowRepeat_, row_ < kMaxRows ? kMaxRows - row_ : 0);
        if (!rowCells_.empty() || !rowMerges_.empty()) {
            for (std::uint64_t r = 0; r < rows; ++r) {
                const auto row = static_cast<std::uint32_t>(row_ + r);
                for (const PendingCell& cell : rowCells_) {
                    const std::uint64_t last =
                        std::min<std::uint64_t>(cell.column + cell.repeat, kMaxColumns);
                    for (std::uint64_t c = cell.column; c < last; ++c) {
                        // Repeats count one by one: a cell repeated 3 times in a row repeated 100
                        // times adds 300. The counter is not reset between sheets, so the limit
                        // holds for the whole workbook.
                        if (++cells_ > limits_.maxCells) {
                            Fail({ErrorKind::TooLarge, "the workbook passes the limit of " +
                                                           std::to_string(limits_.maxCells) +
                                                           " non-empty cells"});
                            return;
                        }
                        sheet_->AddCell(row, static_cast<std::uint32_t>(c), cell.text);
                    }
                }
                for (const PendingMerge& m : rowMerges_) {
                    // Last row and column are inclusive, hence the - 1: a merge at column 2 that
                    // spans 3 columns ends at column 4. Spans that run off the sheet are cut at
                    // its edge.
                    const auto lastColumn = static_cast<std::uint32_t>(
                        std::min<std::uint64_t>(m.column + m.columns - 1, kMaxColumns - 1));
                    const auto lastRow =
                        static_cast<std::uint32_t>(std::min<std::uint64_t>(row + m.rows - 1, kMaxRows - 1));
                    sheet_->AddMerge({row, static_cast<std::uint32_t>(m.column), lastRow, lastColumn});
                }
            }
        }
        row_ = std::min<std::uint64_t>(row_ + rowRepeat_, kMaxRows);
    }

    Workbook& book_;
    const Limits& limits_;
    // Points into book_, which owns the sheet; null while no table is open.
    Sheet* sheet_ = nullptr;
    int nestedTables_ = 0;
    int hidden_ = 0;
    std::uint64_t row_ = 0, rowRepeat_ = 1, column_ = 0, cellRepeat_ = 1, cells_ = 0;
    bool inCell_ = false, blankBefore_ = false;
    int paragraphs_ = 0;
    std::string text_, value_, valueType_;
    std::vector<PendingCell> rowCells_;
    std::vector<PendingMerge> rowMerges_;
};

} // namespace

// Fills `book` from the archive. The manifest is looked at first, so that an encrypted file is
// reported as Encrypted before its content.xml is parsed. On an error `book` may already hold some
// sheets, so the caller has to discard it.
Error ReadOds(ZipArchive& zip, Workbook& book, const Limits& limits) {
    if (zip.Has("META-INF/manifest.xml")) {
        std::string manifest;
        if (Error e = zip.ReadAll("META-INF/manifest.xml", manifest, 16u << 20))
            return e;
        if (manifest.find("encryption-data") != std::string::npos)
            return {ErrorKind::Encrypted, "the workbook is encrypted (password protected)"};
    }
    if (!zip.Has("content.xml"))
        return {ErrorKind::Corrupt, "the OpenDocument spreadsheet has no content.xml"};
    ContentHandler handler(book, limits);
    if (Error e = ParseXmlPart(zip, "content.xml", handler))
        return e;
    if (book.sheets.empty())
        return {ErrorKind::Corrupt, "the OpenDocument spreadsheet holds no table"};
    return {};
}

} // namespace pelmora::sheets
