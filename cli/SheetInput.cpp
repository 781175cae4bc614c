/*
 * Reads the cells asked for from a workbook, turns their text into code page 932 and traces a
 * place in that text back to its cell. ReadSheetRows keeps the area beside the text; RowsToCp932
 * converts part by part and has DescribeCell name the cell of a character it cannot convert.
 * PositionOnSheet traces converted text instead, needing only a SheetOrigin. Both tracers count
 * from the area's first cell, so area and singleCell must match the text they travel with.
 */
#include "SheetInput.h"

#include <algorithm>
#include <fstream>

#include "Cp932.h"

namespace pelmora::cli {

bool StartsLikeWorkbook(std::string_view head) {
    static constexpr std::string_view kZip("PK\x03\x04", 4);
    static constexpr std::string_view kEmptyZip("PK\x05\x06", 4);
    static constexpr std::string_view kCompoundDocument("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    return head.starts_with(kZip) || head.starts_with(kEmptyZip) || head.starts_with(kCompoundDocument);
}

bool FileStartsLikeWorkbook(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Eight bytes hold the longest signature. On a shorter file read() fails, yet gcount() still
    // gives the bytes that came; it is 0 when the file did not open.
    char head[8] = {};
    file.read(head, sizeof head);
    return file.gcount() > 0 &&
           StartsLikeWorkbook(std::string_view(head, static_cast<std::size_t>(file.gcount())));
}

SheetRows ReadSheetRows(const sheets::Workbook& book, const SheetRequest& request) {
    SheetRows result;
    const sheets::Sheet* sheet = nullptr;
    if (request.sheet) {
        sheets::Error error;
        sheet = sheets::FindSheet(book, *request.sheet, &error);
        if (sheet == nullptr) {
            result.error = error.message;
            return result;
        }
    } else if (book.sheets.empty()) {
        result.error = "the workbook has no sheets";
        return result;
    } else {
        sheet = book.sheets.front().get();
    }
    result.sheetName = sheet->Name();
    sheets::RowsResult rows =
        request.range ? sheets::ReadRange(*sheet, *request.range) : sheets::ReadUsedArea(*sheet);
    if (rows.error) {
        result.error = rows.error.message;
        return result;
    }
    // Without an error the sheet has a used area: an empty one is refused above.
    const sheets::Area used = sheet->UsedArea().value_or(sheets::Area{});
    if (request.range) {
        result.area = request.range->area;
        // Whole rows keep the rows asked for and take their columns from the used area: rows 3 to
        // 5 of a sheet used in B2:H40 become B3:H5.
        if (request.range->wholeRows) {
            result.area.firstColumn = used.firstColumn;
            result.area.lastColumn = used.lastColumn;
        }
        if (request.range->wholeColumns) {
            result.area.firstRow = used.firstRow;
            result.area.lastRow = used.lastRow;
        }
        result.singleCell = request.range->singleCell;
    } else {
        result.area = used;
        result.singleCell = used.firstRow == used.lastRow && used.firstColumn == used.lastColumn;
    }
    result.text = std::move(rows.text);
    return result;
}

std::string ListSheets(const sheets::Workbook& book) {
    std::string list;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const sheets::Sheet& sheet = *book.sheets[i];
        const std::optional<sheets::Area> used = sheet.UsedArea();
        list += std::to_string(i + 1) + "\t" + sheet.Name() + "\t" +
                (used ? sheets::AreaName(*used) : std::string("(empty)")) + "\n";
    }
    return list;
}

std::string DescribeCell(const SheetRows& rows, std::size_t byteOffset) {
    std::uint32_t row = rows.area.firstRow;
    std::uint32_t column = rows.area.firstColumn;
    // With an area starting in B2 and the text "a\tb\nc\td", offset 6 is the d: one line break
    // before it gives row 3, one TAB since that break gives column C, so the cell is C3.
    if (!rows.singleCell) {
        // In a range of several cells a line is a row and a TAB a cell boundary: the cells' own line
        // breaks and TABs were made blanks.
        const std::string_view before = std::string_view(rows.text).substr(0, byteOffset);
        const std::size_t lineStart =
            before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
        row += static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
        column += static_cast<std::uint32_t>(
            std::count(before.begin() + static_cast<std::ptrdiff_t>(lineStart), before.end(), '\t'));
    }
    return "sheet '" + rows.sheetName + "' cell " + sheets::AreaName({row, column, row, column});
}

SheetPosition PositionOnSheet(const SheetOrigin& origin, int line, int column, std::string_view lineText) {
    // Areas count from 0 and positions from 1: an area starting in H7 holds row 6 and column 7 and
    // gives 7 and 8.
    SheetPosition at{origin.area.firstRow + 1, origin.area.firstColumn + 1};
    if (origin.singleCell)
        return at;
    at.row += static_cast<std::uint32_t>(std::max(line, 1) - 1);
    // Cells are separated by TABs; a cell's own TABs were made blanks.
    std::size_t i = 0;
    // Only TABs before the character count, so a TAB itself belongs to the cell on its left.
    // `column` counts characters while `i` counts bytes; a column past the line's end gives the
    // last cell.
    for (int character = 1; character < column && i < lineText.size(); ++character) {
        if (lineText[i] == '\t')
            ++at.column;
        i += cp932::CharLength(lineText, i);
    }
    return at;
}

bool RowsToCp932(const SheetRows& rows, std::size_t partBytes, std::vector<std::string>& parts,
                 std::string& error) {
    const std::string_view text = rows.text;
    std::size_t start = 0;
    while (start < text.size()) {
        // A part ends just after a line break, so no character is split between two parts.
        std::size_t end = text.size();
        // With partBytes 4, "ab\ncd\nef\n" is searched from offset 3, finds the break at 5 and
        // gives "ab\ncd\n", then "ef\n". A line is never cut, so one long line can make a part far
        // larger than partBytes.
        if (text.size() - start > partBytes) {
            const std::size_t lf = text.find('\n', start + partBytes - 1);
            end = lf == std::string_view::npos ? text.size() : lf + 1;
        }
        std::string sjis;
        cp932::ConversionError ce;
        if (!cp932::FromUtf8(text.substr(start, end - start), sjis, &ce)) {
            // The converter counts from the start of its part, so `start` is added to get the
            // offset in the whole text. Parts converted before the failure stay in `parts`.
            const std::string where = DescribeCell(rows, start + ce.byteOffset);
            error = ce.codePoint != 0 ? where + ": character " + cp932::DescribeCodePoint(ce.codePoint) +
                                            " cannot be written in code page 932"
                                      : where + ": the text read is not valid UTF-8";
            return false;
        }
        sjis.shrink_to_fit(); // room was made for the UTF-8 size, which is larger
        parts.push_back(std::move(sjis));
        start = end;
    }
    return true;
}

} // namespace pelmora::cli
