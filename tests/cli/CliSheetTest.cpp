// pelmora-gen on design sheets read from their files: the rows a range gives (--print-rows), the
// sheets a workbook holds (--list-sheets), the source generated from them, and every way a workbook,
// a sheet or a range can be refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "GenerationSettings.h"
#include "SettingsFile.h"
#include "TestSupport.h"

namespace pelmora::test {
namespace {

std::string Sheet(std::string_view name) {
    return DataPath("sheets/" + std::string(name));
}

// Rows 2 to 8, columns B to H, of the design sheet every fixture writer wrote (the cells are listed
// in tests/sheets): merged cells, a line break and a TAB inside a cell, quotes, blanks, an empty row.
const std::string kDesignRows = "Name_Sei\t\t\tString\tPERSONAL\t\t氏名(姓)\n"
                                "Name_Mei\t\t\tString\tPERSONAL\t\t氏名(名)\n"
                                "TEL\t\t\tString\tPERSONAL\t\t電話番号 (携帯)\n"
                                "\t\t\t\t\t\t\n"
                                "eMail\t\t\tList\tPERSONAL\t\tメール \"主\"\n"
                                "  Address \t\t\tString\t　PERSONAL\t\t　住所　〜～①㈱\n"
                                "Tab\t\t\tString\t\t\ta b\n";

// Findings of kDesignRows read from standard input as they read for the same rows read from B2:H8
// of `file`: named by the cell, a line is one row further down (the range starts at row 2) and a
// field that starts its line (column 1) is in column B. A finding further into a line is not
// expected of these rows and is written so that it cannot match.
std::string OnTheSheet(const std::string& text, const std::string& file) {
    const std::string stdinName = "standard input:";
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(stdinName)) {
            out += line + "\n";
            continue;
        }
        const std::size_t afterLine = line.find(':', stdinName.size());
        const std::size_t afterColumn = line.find(':', afterLine + 1);
        const int row = std::stoi(line.substr(stdinName.size(), afterLine - stdinName.size())) + 1;
        const std::string column = line.substr(afterLine + 1, afterColumn - afterLine - 1);
        out += file + ":" + std::to_string(row) + ":" + (column == "1" ? "2" : "?" + column) +
               line.substr(afterColumn) + "\n";
    }
    return out;
}

// The first `count` lines of a text.
std::string FirstLines(std::string_view text, int count) {
    std::size_t end = 0;
    for (int i = 0; i < count; ++i)
        end = text.find('\n', end) + 1;
    return std::string(text.substr(0, end));
}

// The sheet's used area A1:H8: a title row, then column A (a group merged over rows 2 to 4) before
// the design rows.
std::string UsedAreaRows() {
    std::string rows = "社員情報 仕様書\t\t\t\t\t\t\t\n";
    std::string_view design = kDesignRows;
    for (bool first = true; !design.empty(); first = false) {
        const std::size_t end = design.find('\n') + 1;
        rows += (first ? "個人\t" : "\t") + std::string(design.substr(0, end));
        design.remove_prefix(end);
    }
    return rows;
}

const char* const kWorkbooks[] = {"design-openpyxl.xlsx", "design-xlsxwriter.xlsx", "design-libreoffice.xlsx",
                                  "design-libreoffice.ods", "design-libreoffice.xls"};

class PelmoraGenSheet : public CliTest {
  protected:
    // Settings for the design sheet: the item name, the type two columns on (the empty merged cells
    // leave no field), an ignored group column, then the description.
    void WriteDesignSettings() {
        GenerationSettings settings = DefaultSettings();
        settings.DocStyle = {Sjis("項目名"), Sjis("データ型"), Sjis("無視データ"), Sjis("説明")};
        ASSERT_TRUE(SaveSettings("design.ini", settings));
    }
};

void ExpectOneLineComplaint(const GenResult& r) {
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("pelmora-gen: "), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
}

TEST_F(PelmoraGenSheet, PrintRowsGivesTheRowsACopyOfTheRangeGives) {
    // A workbook is known by its content, whatever its name says.
    std::filesystem::copy_file(Sheet("design-openpyxl.xlsx"), "rows.txt");
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        // No sheet and no range: the first sheet's used area, A1:H8.
        {{Sheet("design-openpyxl.xlsx")}, UsedAreaRows()},
        {{"--range", "B2:H8", Sheet("design-xlsxwriter.xlsx")}, kDesignRows},
        {{"--sheet", "設計書", "--range", "B2:H8", Sheet("design-libreoffice.xls")}, kDesignRows},
        {{"--range=B2:H4", "rows.txt"}, FirstLines(kDesignRows, 3)},
        // One cell is its text raw, line break and all, with no line end after it.
        {{"--sheet", "1", "--range", "H4", Sheet("design-libreoffice.ods")}, "電話番号\n(携帯)"},
        // A merged area spanning rows: its value in the top row.
        {{"--range", "A2:A4", Sheet("design-libreoffice.xlsx")}, "個人\n\n\n"},
        // Whole rows stop at the used area's columns: row 5 is eight empty fields.
        {{"--range", "5:5", Sheet("design-libreoffice.xls")}, "\t\t\t\t\t\t\t\n"},
        {{"--sheet=数値", "--range", "B1:B3", Sheet("design-libreoffice.xlsx")}, "1\n1.5\n0.3\n"},
        // Delimited text is a sheet when a sheet or range is asked for: quotes are honoured.
        {{"--range", "A3:G3", Sheet("design-utf8bom.csv")}, "TEL\t\t\tString\tPERSONAL\t\t電話番号 (携帯)\n"},
        {{"--sheet", "1", "--range", "A5:A6", Sheet("design-cp932.tsv")}, "eMail\n  Address \n"},
        // Text the command reads as rows: as read, byte-order mark left out, line ends kept.
        {{Sheet("design-utf8bom.csv")}, ReadBytes(Sheet("design-utf8bom.csv")).substr(3)},
        {{"--encoding", "cp932", Sheet("design-cp932.tsv")}, ReadBytes(Sheet("design-cp932.tsv"))},
        // In the encoding of the output; 〜 and ～ stay two characters.
        {{"--encoding", "cp932", "--range", "H7", Sheet("design-openpyxl.xlsx")}, Sjis("　住所　〜～①㈱")},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "--print-rows");
        SCOPED_TRACE(testing::PrintToString(args));
        const GenResult r = RunGen(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.expected) << Visible(r.out);
    }
}

TEST_F(PelmoraGenSheet, WorkbookOnStandardInput) {
    struct Case {
        std::string args, file, expected;
    };
    const Case cases[] = {
        {"--print-rows --range B2:B3", "design-openpyxl.xlsx", "Name_Sei\nName_Mei\n"},
        {"--print-rows --range B2:B3 -", "design-libreoffice.ods", "Name_Sei\nName_Mei\n"},
        // Text on standard input with a range: cut at its TABs, quotes honoured.
        {"--print-rows --range A3:A4", "design-cp932.tsv", "TEL\n\n"},
        {"--list-sheets", "design-openpyxl.xlsx", "1\t設計書\tA1:H8\n2\t数値\tA1:B20\n3\tEmpty\t(empty)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args + " < " + c.file);
        const GenResult r = RunGen(c.args, ReadBytes(Sheet(c.file)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << Visible(r.out);
    }
}

TEST_F(PelmoraGenSheet, ListSheetsNamesEachSheetWithItsUsedArea) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"--list-sheets", Sheet("design-xlsxwriter.xlsx")},
         "1\t設計書\tA1:H8\n2\t数値\tA1:B20\n3\tEmpty\t(empty)\n"},
        {{Sheet("design-libreoffice.xls"), "--list-sheets", "--encoding", "cp932"},
         Sjis("1\t設計書\tA1:H8\n2\t数値\tA1:B20\n3\tEmpty\t(empty)\n")},
        // Delimited text is one sheet named after its file.
        {{"--list-sheets", Sheet("design-utf8bom.csv")}, "1\tdesign-utf8bom\tA1:G7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const GenResult r = RunGen(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.expected) << Visible(r.out);
    }
}

TEST_F(PelmoraGenSheet, SourceFromASheetIsTheSourceOfItsRows) {
    WriteDesignSettings();
    // One row whole, to the byte.
    GenResult r = RunGen(
        {"--settings", "design.ini", "--block", "member", "--range", "B2:H2", Sheet("design-openpyxl.xlsx")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "\t/**\r\n\t * <p>氏名(姓)</p>\r\n\t */\r\n\tprivate String\tName_Sei;\r\n");

    // Every writer, every block, both encodings, a class: the same as the rows given as text.
    struct Case {
        std::vector<std::string> options;
        bool cp932;
    };
    const Case cases[] = {
        {{}, false},
        {{"--block", "getset"}, false},
        {{"--encoding", "cp932", "--block", "constructor"}, true},
        {{"--class", "Employee", "--line-ends", "lf"}, false},
    };
    for (const char* book : kWorkbooks) {
        for (const Case& c : cases) {
            std::vector<std::string> args = {"--settings", "design.ini"};
            args.insert(args.end(), c.options.begin(), c.options.end());
            const GenResult fromText = RunGen(args, c.cp932 ? Sjis(kDesignRows) : kDesignRows);
            args.insert(args.end(), {"--sheet", "設計書", "--range", "B2:H8", Sheet(book)});
            SCOPED_TRACE(testing::PrintToString(args));
            ASSERT_EQ(fromText.status, 0) << fromText.err;
            ASSERT_NE(fromText.out.find("Name_Sei"), std::string::npos);
            r = RunGen(args);
            EXPECT_EQ(r.status, 0) << r.err;
            // The rows' findings too (a name with blanks, a row short of a column), with the
            // workbook for the file and the cell for the place.
            ASSERT_NE(fromText.err, "");
            EXPECT_EQ(r.err, OnTheSheet(fromText.err, Sheet(book)));
            EXPECT_TRUE(r.out == fromText.out) << Visible(r.out);
        }
    }
}

// Delimited files that were rows text before the command read sheets are rows text still: a .csv
// holding TAB rows with quotes keeps its quotes in the source.
TEST_F(PelmoraGenSheet, DelimitedFileWithoutSheetOptionsStaysRowsText) {
    const std::string rows = "\"Address\"\t住所\tString\r\nTEL\t\"電話\tString\"\r\n";
    WriteBytes("rows.csv", rows);
    WriteBytes("rows.tsv", rows);
    const GenResult fromStdin = RunGen("", rows);
    ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
    ASSERT_NE(fromStdin.out.find("\"Address\""), std::string::npos);
    for (const char* file : {"rows.csv", "rows.tsv"}) {
        SCOPED_TRACE(file);
        const GenResult r = RunGen(std::vector<std::string>{file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, fromStdin.out);
    }
}

TEST_F(PelmoraGenSheet, LargeSheetGivesTheSourceOfItsRows) {
    // Several megabytes of rows: the rows text is kept in parts, which must join to the whole.
    std::string csv, rows;
    for (int i = 0; i < 60000; ++i) {
        const std::string name = "item" + std::to_string(i);
        csv += name + (i % 2 ? ",\"説明,カンマ\",String\r\n" : ",説明,int\r\n");
        rows += name + (i % 2 ? "\t説明,カンマ\tString\n" : "\t説明\tint\n");
    }
    WriteBytes("big.csv", csv);
    const GenResult fromText = RunGen("--block getset", rows);
    ASSERT_EQ(fromText.status, 0) << fromText.err;
    const GenResult r = RunGen("--block getset --range A:C big.csv");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out == fromText.out) << r.out.size() << " " << fromText.out.size();

    // A character code page 932 has no code for, far into the sheet: its cell is named.
    WriteBytes("big.csv", csv + "last,説明,St😀ring\r\n");
    const GenResult bad = RunGen("--range A:C big.csv");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "pelmora-gen: big.csv: sheet 'big' cell C60001: character U+1F600 '😀' cannot be "
                       "written in code page 932\n");
    ExpectOneLineComplaint(bad);
}

TEST_F(PelmoraGenSheet, RefusalsWriteNothing) {
    WriteBytes("emoji.csv", "a,b\r\nc,\"x\r\n😀\"\r\n");
    WriteBytes("😀.csv", "a,b\r\n");
    std::filesystem::create_directory("folder");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--sheet", "9", Sheet("design-openpyxl.xlsx")},
         1,
         "design-openpyxl.xlsx: no sheet '9' in the workbook; its sheets are '設計書', '数値', 'Empty'"},
        {{"--sheet", "Sheet1", Sheet("design-utf8bom.csv")}, 1, "its sheets are 'design-utf8bom'"},
        {{"--sheet", "Empty", Sheet("design-libreoffice.ods")}, 1, "sheet 'Empty' is empty"},
        {{"--range", "Q1:Z3", Sheet("design-openpyxl.xlsx")},
         1,
         "the range Q1:Z3 is outside the used area A1:H8 of sheet '設計書'"},
        {{"--range", "B2:H", Sheet("design-openpyxl.xlsx")}, 2, "cannot read the range 'B2:H'"},
        {{"--range", "XFE1", Sheet("design-openpyxl.xlsx")}, 2, "cannot read the range 'XFE1'"},
        {{"--range", "A0"}, 2, "cannot read the range 'A0'"},
        {{Sheet("bad/encrypted.ods")}, 1, "encrypted.ods: the workbook is encrypted (password protected)"},
        {{Sheet("bad/encrypted.xls")}, 1, "encrypted"},
        {{Sheet("bad/bomb.xlsx")}, 1, "zip bomb guard"},
        {{Sheet("bad/truncated.xlsx")}, 1, "corrupt or truncated zip archive"},
        {{Sheet("bad/malformed.xlsx")}, 1, "malformed XML in xl/worksheets/sheet1.xml"},
        {{Sheet("bad/document.docx"), "--print-rows"}, 1, "not a spreadsheet"},
        {{"--sheet", "1", Sheet("bad/picture.png")}, 1, "not a spreadsheet"},
        {{"--list-sheets", "folder"}, 1, "cannot read 'folder': it is a folder"},
        {{"--range", "A1", "/nonexistent/book.xlsx"}, 1, "cannot open '/nonexistent/book.xlsx'"},
        // A character code page 932 cannot hold names its cell: within a range, and a cell alone.
        {{"--range", "A1:B2", "emoji.csv"},
         1,
         "emoji.csv: sheet 'emoji' cell B2: character U+1F600 '😀' cannot be written in code page 932"},
        {{"--range", "B2", "--print-rows", "emoji.csv"}, 1, "sheet 'emoji' cell B2: character U+1F600"},
        {{"--list-sheets", "--encoding", "cp932", "😀.csv"},
         1,
         "the name of sheet 1: character U+1F600 '😀' cannot be written in code page 932"},
        // Options that cannot go together.
        {{"--list-sheets", "--sheet", "1"}, 2, "--list-sheets lists every sheet"},
        {{"--list-sheets", "--print-rows"}, 2, "cannot go together"},
        {{"--print-rows", "--class", "Bean"}, 2, "--print-rows generates nothing"},
        {{"--print-rows", "--block", "member"}, 2, "--print-rows generates nothing"},
        {{"--list-sheets", "--line-ends", "lf"}, 2, "--list-sheets generates nothing"},
        {{"--save-settings", "s.ini", "--range", "A1"}, 2, "--save-settings reads no rows"},
        {{"--sheet"}, 2, "--sheet needs a value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const GenResult r = RunGen(c.args, "Address\t住所\tString\r\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        ExpectOneLineComplaint(r);
    }
    EXPECT_FALSE(std::filesystem::exists("s.ini"));

    // A .xls needs its file: on standard input it is refused, not misread.
    const GenResult xls = RunGen("--print-rows", ReadBytes(Sheet("design-libreoffice.xls")));
    EXPECT_EQ(xls.status, 1);
    EXPECT_NE(xls.err.find("standard input: a .xls workbook can only be read from its file"),
              std::string::npos)
        << xls.err;
    ExpectOneLineComplaint(xls);
}

// A finding on rows read from a sheet names its cell by the sheet's row and column (column A is 1):
// a line of the rows is nowhere a user can find in a workbook.
TEST_F(PelmoraGenSheet, FindingsNameTheirCellOnTheSheet) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> lines; // each the start of one line of standard error, after the file
    };
    const Case cases[] = {
        // The type is the third non-empty cell: PERSONAL in column F, "a b" in column H.
        {{"--range", "B2:H8", Sheet("design-openpyxl.xlsx")},
         0,
         {"2:6: warning: データ型「PERSONAL」", "7:2: warning: 項目名「  Address 」",
          "7:6: warning: データ型「　PERSONAL」", "8:8: warning: データ型「a b」"}},
        // A range that starts further right counts its cells from there.
        {{"--range", "D2:H2", Sheet("design-xlsxwriter.xlsx")}, 0, {"2:8: warning: データ型「氏名(姓)」"}},
        // A cell alone: every line of its text is in that cell.
        {{"--range", "H4", Sheet("design-libreoffice.ods")}, 0, {"4:8: warning: 項目名「(携帯)」"}},
        {{"--range", "A6:G6", Sheet("design-utf8bom.csv")}, 0, {"6:1: warning: 項目名「  Address 」"}},
        {{"--strict", "--range", "B7:H7", Sheet("design-libreoffice.xls")},
         1,
         {"7:2: error: 項目名「  Address 」", "pelmora-gen: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const GenResult r = RunGen(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out.empty(), c.status != 0);
        std::vector<std::string> lines;
        for (std::size_t start = 0, end; (end = r.err.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(r.err.substr(start, end - start));
        for (const std::string& part : c.lines) {
            const std::string expected =
                part.starts_with("pelmora-gen: ") ? part : c.args.back() + ":" + part;
            bool found = false;
            for (const std::string& line : lines)
                found = found || line.starts_with(expected);
            EXPECT_TRUE(found) << expected << "\n" << r.err;
        }
    }

    // As many findings as the same rows give as text.
    const GenResult sheet = RunGen({"--range", "B2:H8", Sheet("design-openpyxl.xlsx")});
    const GenResult text = RunGen("", kDesignRows);
    auto count = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
    EXPECT_GT(count(text.err), 0);
    EXPECT_EQ(count(sheet.err), count(text.err)) << sheet.err << text.err;
}

// The built program, end to end on a workbook.
TEST_F(PelmoraGenSheet, BuiltProgramGeneratesFromAWorkbook) {
    WriteDesignSettings();
    const std::string exe = PELMORA_GEN_EXE;
    const CommandResult ok = RunCommand(exe + " --settings design.ini --sheet 設計書 --range B2:H8 '" +
                                            Sheet("design-libreoffice.xlsx") + "'",
                                        dir_.path());
    EXPECT_EQ(ok.status, 0) << ok.err;
    const GenResult fromText = RunGen("--settings design.ini", kDesignRows);
    EXPECT_EQ(ok.out, fromText.out);
    EXPECT_EQ(ok.err, OnTheSheet(fromText.err, Sheet("design-libreoffice.xlsx")));

    const CommandResult bad =
        RunCommand(exe + " --sheet nothing '" + Sheet("design-libreoffice.xlsx") + "'", dir_.path());
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.out, "");
    EXPECT_NE(bad.err.find("no sheet 'nothing'"), std::string::npos) << bad.err;
}

} // namespace
} // namespace pelmora::test
