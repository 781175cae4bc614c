// pelmora-gen's side of design sheets read from their files: telling a workbook from rows text by
// its first bytes, choosing the sheet and range a command line names, and turning the rows text a
// spreadsheet's copy would give into the code page 932 the generator reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Workbook.h"

namespace pelmora::cli {

// Whether bytes start as a workbook container does: a zip (.xlsx, .xlsm, .ods) or a compound
// document (.xls). Text never starts so, so a file's name is not needed to tell them apart.
bool StartsLikeWorkbook(std::string_view head);

// The same for a file on disk, reading only its first bytes; false when it cannot be read (the
// caller's own reading then says why).
bool FileStartsLikeWorkbook(const std::string& path);

// Which cells a command line asks for: the first sheet and its used area when nothing is named.
struct SheetRequest {
    std::optional<std::string> sheet; // a name, or a number counted from 1
    std::optional<sheets::Range> range;
};

// The rows text of a sheet's cells (UTF-8, as a spreadsheet's copy gives it), and where it came from
// so that a complaint about a character can name its cell.
struct SheetRows {
    std::string text;
    std::string sheetName;
    sheets::Area area;       // the cells read, after whole rows and columns were cut to the used area
    bool singleCell = false; // then the text is the cell's own, line breaks included
    std::string error;       // one line, empty on success
};

SheetRows ReadSheetRows(const sheets::Workbook& book, const SheetRequest& request);

// One line for each sheet: its number, its name and its used area ("(empty)" for an empty sheet),
// separated by TABs. UTF-8.
std::string ListSheets(const sheets::Workbook& book);

// Where rows text read from a sheet stands on it, kept once the workbook is let go.
struct SheetOrigin {
    sheets::Area area;
    bool singleCell = false;
};

// A cell as a spreadsheet numbers it: row and column counted from 1 (column A is 1).
struct SheetPosition {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

// The cell that holds character `column` (1-based) of line `line` (1-based) of the rows text,
// `lineText` being that line in code page 932. A cell alone holds all of its text.
SheetPosition PositionOnSheet(const SheetOrigin& origin, int line, int column, std::string_view lineText);

// "sheet '設計書' cell H7" for the byte at `byteOffset` of the rows text.
std::string DescribeCell(const SheetRows& rows, std::size_t byteOffset);

// The rows text in code page 932, in parts of about `partBytes` that each end just after a line
// break (the last excepted), as the command keeps rows it read from a file. A character code page
// 932 cannot hold is refused: false, and `error` names the character and its cell.
bool RowsToCp932(const SheetRows& rows, std::size_t partBytes, std::vector<std::string>& parts,
                 std::string& error);

} // namespace pelmora::cli
