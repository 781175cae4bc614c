// Design sheets read straight from their files (.xlsx/.xlsm, .ods, .xls, .csv/.tsv): the sheets of a
// workbook, their cells as the sheet shows them, merged areas, and the rows text of a range exactly
// as a spreadsheet program puts it on the clipboard. All text here is UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora::sheets {

// The largest sheet a spreadsheet program holds (XFD1048576); nothing is read beyond it.
inline constexpr std::uint32_t kMaxRows = 1048576;
inline constexpr std::uint32_t kMaxColumns = 16384;

// A rectangle of cells, 0-based and inclusive.
struct Area {
    std::uint32_t firstRow = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t lastRow = 0;
    std::uint32_t lastColumn = 0;
    bool Contains(std::uint32_t row, std::uint32_t column) const {
        return row >= firstRow && row <= lastRow && column >= firstColumn && column <= lastColumn;
    }
    friend bool operator==(const Area&, const Area&) = default;
};

// "A", "Z", "AA", ... for a 0-based column.
std::string ColumnName(std::uint32_t column);
// "B2:H6", or "B2" for one cell.
std::string AreaName(const Area& area);

enum class ErrorKind {
    None,
    Io,             // the file cannot be read
    NotSpreadsheet, // the content is no format we read
    Corrupt,        // a damaged or truncated container, or a record that makes no sense
    TooLarge,       // a zip bomb cap or the cell cap was hit; the message names the limit
    Encrypted,      // password protected
    MalformedXml,   // a part of the workbook is not well-formed XML
    UnknownSheet,   // no sheet of that name or number; the message lists the names
    BadRange,       // the range text cannot be read
    OutsideSheet,   // the range holds none of the sheet's cells
};

struct Error {
    ErrorKind kind = ErrorKind::None;
    std::string message; // English, names the file part, limit, sheet or range concerned
    explicit operator bool() const { return kind != ErrorKind::None; }
};

enum class Format { Xlsx, Ods, Xls, Delimited };

// One cell's shown text, stored once per workbook: cells refer to it by index.
class TextPool {
  public:
    std::uint32_t Add(std::string_view text);
    std::string_view Get(std::uint32_t id) const {
        const Span& s = spans_[id];
        return std::string_view(bytes_).substr(s.offset, s.length);
    }
    std::size_t Size() const { return spans_.size(); }
    std::size_t Bytes() const { return bytes_.size(); }
    void Reserve(std::size_t count) { spans_.reserve(count); }

  private:
    struct Span {
        std::uint32_t offset;
        std::uint32_t length;
    };
    std::string bytes_;
    std::vector<Span> spans_;
};

class Sheet {
  public:
    struct Cell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t text; // id in the workbook's pool
    };

    const std::string& Name() const { return name_; }
    // The smallest area holding every non-empty cell and every merged area; nullopt for an empty sheet.
    std::optional<Area> UsedArea() const { return used_; }
    // The shown text of a cell; empty for an empty cell and for a cell a merged area covers.
    std::string_view Text(std::uint32_t row, std::uint32_t column) const;
    // The merged area whose first cell this is, or that covers this cell.
    const Area* MergeAt(std::uint32_t row, std::uint32_t column) const;
    const std::vector<Area>& Merges() const { return merges_; }
    std::size_t CellCount() const { return cells_.size(); }

    // Filled by the readers. Cells may come in any order; Finish sorts them and works out the used
    // area. A later value for the same cell replaces an earlier one.
    Sheet(std::string name, const TextPool* pool) : name_(std::move(name)), pool_(pool) {}
    void AddCell(std::uint32_t row, std::uint32_t column, std::uint32_t text) {
        cells_.push_back({row, column, text});
    }
    void AddMerge(const Area& area) { merges_.push_back(area); }
    void Finish();

  private:
    std::string_view CellText(std::uint32_t row, std::uint32_t column) const;
    std::string name_;
    const TextPool* pool_;
    std::vector<Cell> cells_; // sorted by row, then column, after Finish
    std::vector<Area> merges_;
    std::uint32_t maxMergeHeight_ = 0;
    std::optional<Area> used_;
};

class Workbook {
  public:
    Format format = Format::Xlsx;
    TextPool pool;
    std::vector<std::unique_ptr<Sheet>> sheets;

    Sheet& AddSheet(std::string name) {
        sheets.push_back(std::make_unique<Sheet>(std::move(name), &pool));
        return *sheets.back();
    }
};

// Caps that keep a hostile or broken file from taking the machine; tests lower them.
struct Limits {
    std::uint64_t maxUncompressedBytes = 1ull << 30; // all parts of one zip container, decompressed
    std::uint32_t maxCompressionRatio = 200;         // any one part, once past 1 MiB
    std::uint64_t maxCells = 50'000'000;             // non-empty cells of the workbook
};

struct OpenResult {
    std::unique_ptr<Workbook> workbook;
    Error error;
};

// Opens a workbook; the format is found from the content (a .xls is a compound document, .xlsx and
// .ods are zip containers told apart by their parts, anything else that is text is delimited text
// cut at TABs for .tsv and text whose first line has a TAB, else at commas).
OpenResult OpenWorkbook(const std::string& path, const Limits& limits = {});
// The same from bytes in memory; `name` is only used for the delimiter choice of text and in
// messages. A .xls needs its file (FreeXL reads from a path) and is refused here.
OpenResult OpenWorkbookFromMemory(std::string_view bytes, std::string_view name, const Limits& limits = {});

// A sheet by name (exact) or, failing that, by 1-based number. The error lists the sheets' names.
const Sheet* FindSheet(const Workbook& book, std::string_view nameOrNumber, Error* error);

// A range as text: "B2:H6", "$B$2:$H$6", "2:6" (whole rows), "B:H" (whole columns), "B2" (one cell);
// letters of either case, corners in either order.
struct Range {
    Area area;
    bool wholeRows = false;
    bool wholeColumns = false;
    bool singleCell = false;
};
std::optional<Range> ParseRange(std::string_view text);

struct RowsResult {
    std::string text;
    Error error;
};

// The rows text of a range, as a spreadsheet's copy gives it: cells separated by TAB, each row ended
// by LF; a single cell gives its text raw with no line end. Whole rows and columns are cut to the
// used area; a range holding none of the used area is an error.
RowsResult ReadRange(const Sheet& sheet, std::string_view range);
RowsResult ReadRange(const Sheet& sheet, const Range& range);
// The whole used area (the default when no range is given).
RowsResult ReadUsedArea(const Sheet& sheet);

} // namespace pelmora::sheets
