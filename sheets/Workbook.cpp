/*
 * Opens workbooks and gives their cells back as text. OpenBytes chooses the reader by the leading
 * bytes, not by the file name, and a Workbook is handed out only if its reader reported no error.
 * A cell holds just an index into a text pool. Sheet::Finish must run after the last cell and
 * merge are added and before any lookup, since MergeAt and CellText search sorted lists. A range
 * goes from its text through ParseRange to ReadRange, which asks Sheet::Text for each cell. Rows
 * and columns count from 0 inside and from 1 or "A" in names.
 */
#include "Workbook.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Container.h"

namespace pelmora::sheets {

// Appends the text to one shared buffer and returns the index of its span, which is what cells
// store. Equal texts are not merged: adding "ab" and then "c" gives the spans {0, 2} and {2, 1}
// with indexes 0 and 1.
std::uint32_t TextPool::Add(std::string_view text) {
    spans_.push_back({static_cast<std::uint32_t>(bytes_.size()), static_cast<std::uint32_t>(text.size())});
    bytes_.append(text);
    return static_cast<std::uint32_t>(spans_.size() - 1);
}

// Puts the sheet into the state the lookups rely on: cells sorted by row and column without
// duplicates, merges sorted by their first cell, the tallest merge known and the used area
// computed.
void Sheet::Finish() {
    // The sort must be stable: cells at the same place keep the order they were added in, and the
    // loop below depends on that to let the last one win.
    std::stable_sort(cells_.begin(), cells_.end(), [](const Cell& a, const Cell& b) {
        return a.row != b.row ? a.row < b.row : a.column < b.column;
    });
    // A later value for the same cell wins (a file that names a cell twice).
    std::vector<Cell> unique;
    unique.reserve(cells_.size());
    for (const Cell& c : cells_) {
        if (!unique.empty() && unique.back().row == c.row && unique.back().column == c.column)
            unique.back() = c;
        else
            unique.push_back(c);
    }
    cells_.swap(unique);
    cells_.shrink_to_fit();

    // A merge of one cell covers nothing else, so it is dropped before it can count for the height
    // or the used area.
    std::erase_if(merges_,
                  [](const Area& a) { return a.firstRow == a.lastRow && a.firstColumn == a.lastColumn; });
    std::sort(merges_.begin(), merges_.end(), [](const Area& a, const Area& b) {
        return a.firstRow != b.firstRow ? a.firstRow < b.firstRow : a.firstColumn < b.firstColumn;
    });
    maxMergeHeight_ = 0;
    for (const Area& a : merges_)
        maxMergeHeight_ = std::max(maxMergeHeight_, a.lastRow - a.firstRow + 1);

    used_.reset();
    // The used area is the smallest rectangle around all cells and merges: a cell at B2 and a
    // merge D4:E5 give B2:E5. It stays empty for a sheet that has neither.
    auto grow = [this](const Area& a) {
        if (!used_) {
            used_ = a;
            return;
        }
        used_->firstRow = std::min(used_->firstRow, a.firstRow);
        used_->firstColumn = std::min(used_->firstColumn, a.firstColumn);
        used_->lastRow = std::max(used_->lastRow, a.lastRow);
        used_->lastColumn = std::max(used_->lastColumn, a.lastColumn);
    };
    for (const Cell& c : cells_)
        grow({c.row, c.column, c.row, c.column});
    for (const Area& a : merges_)
        grow(a);
}

// The merge that covers the cell, or null. The pointer goes into merges_, so it holds only until
// that list changes.
const Area* Sheet::MergeAt(std::uint32_t row, std::uint32_t column) const {
    if (merges_.empty())
        return nullptr;
    // Merges are sorted by their first row; only those starting within the tallest merge's height
    // above this row can cover it.
    const std::uint32_t from = row >= maxMergeHeight_ ? row - maxMergeHeight_ + 1 : 0;
    auto it = std::lower_bound(merges_.begin(), merges_.end(), from,
                               [](const Area& a, std::uint32_t r) { return a.firstRow < r; });
    for (; it != merges_.end() && it->firstRow <= row; ++it)
        if (it->Contains(row, column))
            return &*it;
    return nullptr;
}

// The text stored at exactly this place, merges not considered; empty if there is no such cell.
std::string_view Sheet::CellText(std::uint32_t row, std::uint32_t column) const {
    auto it = std::lower_bound(cells_.begin(), cells_.end(), std::make_pair(row, column),
                               [](const Cell& c, const std::pair<std::uint32_t, std::uint32_t>& key) {
                                   return c.row != key.first ? c.row < key.first : c.column < key.second;
                               });
    if (it == cells_.end() || it->row != row || it->column != column)
        return {};
    return pool_->Get(it->text);
}

// The text as the sheet shows it: in a merge only the top left cell has any, and the cells it
// covers read as empty even if the file stored something in them.
std::string_view Sheet::Text(std::uint32_t row, std::uint32_t column) const {
    const Area* merge = MergeAt(row, column);
    if (merge && (merge->firstRow != row || merge->firstColumn != column))
        return {};
    return CellText(row, column);
}

// ---- names and ranges ----

std::string ColumnName(std::uint32_t column) {
    // Base 26 without a zero digit, built from the last letter forward. Column 27 gives n = 28: 27
    // % 26 = 1 is "B", then n = 27 / 26 = 1 gives "A", so "AB". The 64-bit n keeps the + 1 from
    // wrapping.
    std::string name;
    for (std::uint64_t n = static_cast<std::uint64_t>(column) + 1; n > 0; n = (n - 1) / 26)
        name.insert(name.begin(), static_cast<char>('A' + (n - 1) % 26));
    return name;
}

std::string AreaName(const Area& area) {
    std::string first = ColumnName(area.firstColumn) + std::to_string(area.firstRow + 1);
    if (area.firstRow == area.lastRow && area.firstColumn == area.lastColumn)
        return first;
    return first + ":" + ColumnName(area.lastColumn) + std::to_string(area.lastRow + 1);
}

namespace {

// Letters of a column ("B", "xfd") to its 0-based number; false past XFD.
bool ReadColumn(std::string_view& s, std::uint32_t& column, bool& present) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    while (i < s.size() && ((s[i] >= 'A' && s[i] <= 'Z') || (s[i] >= 'a' && s[i] <= 'z'))) {
        // Setting bit 0x20 makes the letter lower case. "xfd" runs through 24, 630 and 16384,
        // which is column 16383. Testing the limit at each letter also keeps n from overflowing on
        // long input.
        n = n * 26 + static_cast<std::uint64_t>((s[i] | 0x20) - 'a' + 1);
        if (n > kMaxColumns)
            return false;
        ++i;
    }
    present = i > 0;
    if (present)
        column = static_cast<std::uint32_t>(n - 1);
    s.remove_prefix(i);
    return true;
}

// Takes the digits off the front of `s` and turns them into a 0-based row. No digits is a success
// with `present` false, while row 0 and rows past kMaxRows fail.
bool ReadRow(std::string_view& s, std::uint32_t& row, bool& present) {
    std::uint64_t n = 0;
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + static_cast<std::uint64_t>(s[i] - '0');
        if (n > kMaxRows)
            return false;
        ++i;
    }
    present = i > 0;
    if (present) {
        if (n == 0)
            return false;
        row = static_cast<std::uint32_t>(n - 1);
    }
    s.remove_prefix(i);
    return true;
}

// One corner: "$B$2", "B2", "B" or "2". Which parts it had come back in the flags.
bool ReadCorner(std::string_view s, std::uint32_t& row, std::uint32_t& column, bool& hasRow,
                bool& hasColumn) {
    // For "$2" this is the sign of the row, since no letters follow; the one in front of the row
    // in "$B$2" is taken after the column.
    if (!s.empty() && s[0] == '$')
        s.remove_prefix(1);
    if (!ReadColumn(s, column, hasColumn))
        return false;
    if (hasColumn && !s.empty() && s[0] == '$')
        s.remove_prefix(1);
    if (!ReadRow(s, row, hasRow))
        return false;
    // Leftover characters, as in "B2x", make the corner invalid, and so does a corner with neither
    // part.
    return s.empty() && (hasRow || hasColumn);
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Needs both parts and does not trim blanks. `row` and `column` count only when the result is
// true: "B" sets the column and still fails.
bool ParseCellReference(std::string_view text, std::uint32_t& row, std::uint32_t& column) {
    bool hasRow = false, hasColumn = false;
    return ReadCorner(text, row, column, hasRow, hasColumn) && hasRow && hasColumn;
}

// Reads a range with its corners in either order: "H6:B2" gives B2:H6. Blanks are allowed around
// the whole text but not next to the colon.
std::optional<Range> ParseRange(std::string_view text) {
    text = Trim(text);
    const std::size_t colon = text.find(':');
    std::uint32_t r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool hasRow1 = false, hasColumn1 = false, hasRow2 = false, hasColumn2 = false;
    if (!ReadCorner(text.substr(0, colon), r1, c1, hasRow1, hasColumn1))
        return std::nullopt;
    if (colon == std::string_view::npos) {
        // A lone "B" or "2" is refused; a whole column or row has to be written as "B:B" or "2:2".
        if (!hasRow1 || !hasColumn1)
            return std::nullopt;
        r2 = r1;
        c2 = c1;
        hasRow2 = hasColumn2 = true;
    } else if (!ReadCorner(text.substr(colon + 1), r2, c2, hasRow2, hasColumn2)) {
        return std::nullopt;
    }
    // Both corners must have the same parts, so "B2:D" is no range.
    if (hasRow1 != hasRow2 || hasColumn1 != hasColumn2)
        return std::nullopt;
    Range range;
    range.wholeRows = !hasColumn1;
    range.wholeColumns = !hasRow1;
    // The part that was not given spans the sheet: "2:6" becomes rows 1 to 5 with every column.
    // ReadRange narrows it to the used area through the wholeRows and wholeColumns flags.
    if (range.wholeRows) {
        c1 = 0;
        c2 = kMaxColumns - 1;
    }
    if (range.wholeColumns) {
        r1 = 0;
        r2 = kMaxRows - 1;
    }
    range.area = {std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)};
    range.singleCell =
        range.area.firstRow == range.area.lastRow && range.area.firstColumn == range.area.lastColumn;
    return range;
}

// ---- rows text ----

namespace {

// In a copy of several cells a line break or a TAB inside a cell would break the rows apart: each
// becomes one blank (a CR LF pair counts as one line break).
void AppendFlattened(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += ' ';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else if (c == '\n' || c == '\t') {
            out += ' ';
        } else {
            out += c;
        }
    }
}

std::string Quoted(std::string_view name) {
    return "'" + std::string(name) + "'";
}

} // namespace

// Gives the range as rows of TAB-separated cells, each row ended by a line break: "a\tb\nc\td\n"
// for two by two. A range that misses the used area is an error, but one that overlaps it keeps
// its size, with empty fields where there are no cells. The area's first row and column must not
// lie past its last ones, as ParseRange ensures.
RowsResult ReadRange(const Sheet& sheet, const Range& range) {
    RowsResult result;
    const std::optional<Area> used = sheet.UsedArea();
    if (!used) {
        result.error = {ErrorKind::OutsideSheet, "sheet " + Quoted(sheet.Name()) + " is empty"};
        return result;
    }
    Area area = range.area;
    if (range.wholeRows) {
        area.firstColumn = used->firstColumn;
        area.lastColumn = used->lastColumn;
    }
    if (range.wholeColumns) {
        area.firstRow = used->firstRow;
        area.lastRow = used->lastRow;
    }
    const bool overlaps = area.firstRow <= used->lastRow && area.lastRow >= used->firstRow &&
                          area.firstColumn <= used->lastColumn && area.lastColumn >= used->firstColumn;
    if (!overlaps) {
        // Names the range as it was asked for, not the narrowed `area`.
        result.error = {ErrorKind::OutsideSheet, "the range " + AreaName(range.area) +
                                                     " is outside the used area " + AreaName(*used) +
                                                     " of sheet " + Quoted(sheet.Name())};
        return result;
    }
    // A single cell keeps its own line breaks and TABs and gets no line break at the end.
    if (range.singleCell) {
        result.text = sheet.Text(area.firstRow, area.firstColumn);
        return result;
    }
    for (std::uint32_t row = area.firstRow;; ++row) {
        for (std::uint32_t column = area.firstColumn;; ++column) {
            if (column != area.firstColumn)
                result.text += '\t';
            AppendFlattened(result.text, sheet.Text(row, column));
            if (column == area.lastColumn)
                break;
        }
        result.text += '\n';
        if (row == area.lastRow)
            break;
    }
    return result;
}

RowsResult ReadRange(const Sheet& sheet, std::string_view range) {
    const std::optional<Range> parsed = ParseRange(range);
    if (!parsed) {
        RowsResult result;
        result.error = {ErrorKind::BadRange,
                        "cannot read the range '" + std::string(range) +
                            "': give it as B2:H6, 2:6 (whole rows), B:H (whole columns) or "
                            "B2 (one cell), within XFD1048576"};
        return result;
    }
    return ReadRange(sheet, *parsed);
}

// For an empty sheet the default range is passed on, and ReadRange reports the sheet as empty
// before it looks at the range.
RowsResult ReadUsedArea(const Sheet& sheet) {
    const std::optional<Area> used = sheet.UsedArea();
    Range range;
    if (used) {
        range.area = *used;
        range.singleCell = used->firstRow == used->lastRow && used->firstColumn == used->lastColumn;
    }
    return ReadRange(sheet, range);
}

// Names are tried before numbers, so a sheet called "2" wins over the second sheet. Numbers count
// from 1. The result belongs to `book`; on failure it is null, and `error`, if given, lists the
// names there are.
const Sheet* FindSheet(const Workbook& book, std::string_view nameOrNumber, Error* error) {
    for (const auto& sheet : book.sheets)
        if (sheet->Name() == nameOrNumber)
            return sheet.get();
    std::size_t number = 0;
    // At most 8 digits, so a number that is used cannot have overflowed. For other input the value
    // computed below is ignored.
    bool digits = !nameOrNumber.empty() && nameOrNumber.size() < 9;
    for (char c : nameOrNumber) {
        digits = digits && c >= '0' && c <= '9';
        number = number * 10 + static_cast<std::size_t>(c - '0');
    }
    if (digits && number >= 1 && number <= book.sheets.size())
        return book.sheets[number - 1].get();
    if (error) {
        std::string names;
        for (const auto& sheet : book.sheets)
            names += (names.empty() ? "" : ", ") + Quoted(sheet->Name());
        *error = {ErrorKind::UnknownSheet, "no sheet " + Quoted(nameOrNumber) +
                                               " in the workbook; its sheets are " +
                                               (names.empty() ? std::string("(none)") : names)};
    }
    return nullptr;
}

// ---- opening ----

namespace {

// The start of both an old .xls and an encrypted .xlsx, which is why OpenBytes looks for the
// encrypted stream before it calls ReadXls.
constexpr std::string_view kCompoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);

bool Contains(std::string_view hay, std::string_view needle) {
    return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

// A compound document that holds an "EncryptedPackage" stream is an encrypted .xlsx/.ods: the
// directory names are UTF-16LE.
bool IsEncryptedPackage(std::string_view bytes) {
    // Built once, as 32 bytes: each letter is followed by a zero byte, its high half in UTF-16LE.
    static const std::string name = [] {
        std::string s;
        for (char c : std::string_view("EncryptedPackage")) {
            s += c;
            s += '\0';
        }
        return s;
    }();
    return Contains(bytes, name);
}

// Decides between .ods and .xlsx by the parts in the archive. Read errors of the two identifying
// parts are not reported here; the tests below then decide what the file is.
OpenResult OpenZip(std::string_view bytes, const Limits& limits) {
    OpenResult result;
    std::unique_ptr<ZipArchive> zip = ZipArchive::Open(bytes, limits, &result.error);
    if (!zip)
        return result;
    auto book = std::make_unique<Workbook>();
    // An OpenDocument file says what it is in its first part, or failing that in its manifest.
    std::string mimetype, manifest;
    if (zip->Has("mimetype"))
        (void)zip->ReadAll("mimetype", mimetype, 256);
    else if (zip->Has("META-INF/manifest.xml") && zip->Has("content.xml"))
        (void)zip->ReadAll("META-INF/manifest.xml", manifest, 1 << 20);
    // The closing quote in the manifest search makes the media type end there, so a longer type
    // that only begins the same way does not match.
    if (mimetype.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) == 0 ||
        manifest.find("application/vnd.oasis.opendocument.spreadsheet\"") != std::string::npos) {
        book->format = Format::Ods;
        result.error = ReadOds(*zip, *book, limits);
    } else if (zip->Has("xl/workbook.xml") || zip->Has("_rels/.rels")) {
        book->format = Format::Xlsx;
        result.error = ReadXlsx(*zip, *book, limits);
    } else if (zip->AnyEncrypted()) {
        result.error = {ErrorKind::Encrypted, "the zip archive is encrypted (password protected)"};
    } else {
        result.error = {ErrorKind::NotSpreadsheet,
                        "not a spreadsheet: a zip archive with neither a workbook (xl/workbook.xml) nor an "
                        "OpenDocument spreadsheet (mimetype) in it"};
    }
    if (!result.error)
        result.workbook = std::move(book);
    return result;
}

// Takes a zero byte in the first 8192 bytes as the sign of binary content. UTF-16 is exempt, as
// its plain ASCII letters hold zero bytes too.
bool LooksBinary(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 8192);
    if (head.size() >= 2 &&
        ((head[0] == '\xFF' && head[1] == '\xFE') || (head[0] == '\xFE' && head[1] == '\xFF')))
        return false; // UTF-16 text with its byte-order mark
    return head.find('\0') != std::string_view::npos;
}

const char* const kWhatWeRead = "a workbook (.xlsx, .xlsm, .ods, .xls) or delimited text (.csv, .tsv)";

// `path` is null when the bytes come from memory. The order of the tests matters: delimited text
// has no signature, so it is what remains once the others are ruled out.
OpenResult OpenBytes(std::string_view bytes, std::string_view name, const std::string* path,
                     const Limits& limits) {
    OpenResult result;
    // The second signature is that of an archive without entries, which begins with its end
    // record.
    if (bytes.rfind("PK\x03\x04", 0) == 0 || bytes.rfind("PK\x05\x06", 0) == 0)
        return OpenZip(bytes, limits);
    if (bytes.rfind(kCompoundDocument, 0) == 0) {
        if (IsEncryptedPackage(bytes)) {
            result.error = {ErrorKind::Encrypted, "the workbook is encrypted (password protected)"};
            return result;
        }
        if (!path) {
            result.error = {ErrorKind::NotSpreadsheet, "a .xls workbook can only be read from its file"};
            return result;
        }
        auto book = std::make_unique<Workbook>();
        book->format = Format::Xls;
        result.error = ReadXls(*path, bytes, *book, limits);
        if (!result.error)
            result.workbook = std::move(book);
        return result;
    }
    // The end record of a zip alone takes 22 bytes, so nothing shorter can be an archive.
    if (bytes.rfind("PK", 0) == 0 && bytes.size() < 22) {
        result.error = {ErrorKind::Corrupt, "corrupt or truncated zip archive: too short to be one"};
        return result;
    }
    if (LooksBinary(bytes)) {
        result.error = {ErrorKind::NotSpreadsheet,
                        std::string("not a spreadsheet: the content is none of ") + kWhatWeRead};
        return result;
    }
    auto book = std::make_unique<Workbook>();
    book->format = Format::Delimited;
    result.error = ReadDelimited(bytes, name, *book, limits);
    if (!result.error)
        result.workbook = std::move(book);
    return result;
}

} // namespace

OpenResult OpenWorkbook(const std::string& path, const Limits& limits) {
    OpenResult result;
    std::error_code ec;
    // A folder is caught first because some platforms let a stream open one and fail only on
    // reading. With `ec` the test does not throw, and a missing path goes on to the open below,
    // which reports the reason.
    if (std::filesystem::is_directory(path, ec)) {
        result.error = {ErrorKind::Io, path + ": is a folder, not a workbook"};
        return result;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        result.error = {ErrorKind::Io, path + ": " + std::strerror(errno)};
        return result;
    }
    // The buffer lives only until this function returns, so a reader must not leave views into it
    // in the Workbook.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) {
        result.error = {ErrorKind::Io, path + ": read error"};
        return result;
    }
    result = OpenBytes(bytes, std::filesystem::path(path).filename().string(), &path, limits);
    if (result.error)
        result.error.message = path + ": " + result.error.message;
    return result;
}

// Works as OpenWorkbook does but without a path: .xls is refused, and messages carry no file name
// in front.
OpenResult OpenWorkbookFromMemory(std::string_view bytes, std::string_view name, const Limits& limits) {
    return OpenBytes(bytes, name, nullptr, limits);
}

} // namespace pelmora::sheets
