// Workbooks from several writers read to the exact rows text a spreadsheet's copy gives, and every
// kind of bad input turned into an error of its own kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "Workbook.h"

namespace pelmora::sheets {
namespace {

using test::DataPath;
using test::Visible;

std::string Fixture(std::string_view name) {
    return DataPath("sheets/" + std::string(name));
}

std::unique_ptr<Workbook> Open(std::string_view name) {
    OpenResult opened = OpenWorkbook(Fixture(name));
    EXPECT_FALSE(opened.error) << name << ": " << opened.error.message;
    return std::move(opened.workbook);
}

std::string Rows(const Workbook& book, std::string_view sheet, std::string_view range) {
    Error error;
    const Sheet* found = FindSheet(book, sheet, &error);
    if (!found)
        return "no sheet: " + error.message;
    RowsResult rows = ReadRange(*found, range);
    return rows.error ? "error: " + rows.error.message : rows.text;
}

// B2:H8 of the design sheet: B:D and F:G merged in each row, a line break (H4), quotes (H6), blanks
// (B7, F7, H7), an empty row (5), characters that must not be normalised (H7) and a TAB (H8).
const std::string kDesignRows = "Name_Sei\t\t\tString\tPERSONAL\t\t氏名(姓)\n"
                                "Name_Mei\t\t\tString\tPERSONAL\t\t氏名(名)\n"
                                "TEL\t\t\tString\tPERSONAL\t\t電話番号 (携帯)\n"
                                "\t\t\t\t\t\t\n"
                                "eMail\t\t\tList\tPERSONAL\t\tメール \"主\"\n"
                                "  Address \t\t\tString\t　PERSONAL\t\t　住所　〜～①㈱\n"
                                "Tab\t\t\tString\t\t\ta b\n";

const char* const kWriters[] = {"design-openpyxl.xlsx", "design-xlsxwriter.xlsx", "design-libreoffice.xlsx",
                                "design-libreoffice.ods", "design-libreoffice.xls"};

TEST(SheetFixtures, EveryWriterGivesTheRowsACopyGives) {
    struct Case {
        std::string range;
        std::string expected;
    };
    const Case cases[] = {
        {"B2:H8", kDesignRows},
        {"$b$2:$h$8", kDesignRows},
        {"H8:B2", kDesignRows},
        // One cell is its text raw: the line break and the TAB stay, and no line end follows.
        {"H4", "電話番号\n(携帯)"},
        {"H8", "a\tb"},
        {"H6", "メール \"主\""},
        // A merged area spanning rows gives its value in its top row; the hidden row 3 is included.
        {"A2:A4", "個人\n\n\n"},
        {"A1:B3", "社員情報 仕様書\t\n個人\tName_Sei\n\tName_Mei\n"},
        // Whole rows and columns are cut to the used area A1:H8.
        {"2:3",
         "個人\tName_Sei\t\t\tString\tPERSONAL\t\t氏名(姓)\n\tName_Mei\t\t\tString\tPERSONAL\t\t氏名(名)\n"},
        {"A:A", "社員情報 仕様書\n個人\n\n\n\n\n\n\n"},
        {"E:E", "\nString\nString\nString\n\nList\nString\nString\n"},
        // A range reaching past the used area gives empty fields there.
        {"H7:I8", "　住所　〜～①㈱\t\na b\t\n"},
    };
    for (const char* writer : kWriters) {
        const auto book = Open(writer);
        ASSERT_TRUE(book);
        ASSERT_EQ(book->sheets.size(), 3u) << writer;
        EXPECT_EQ(book->sheets[0]->Name(), "設計書") << writer;
        EXPECT_EQ(book->sheets[1]->Name(), "数値") << writer;
        EXPECT_EQ(book->sheets[2]->Name(), "Empty") << writer;
        ASSERT_TRUE(book->sheets[0]->UsedArea()) << writer;
        EXPECT_EQ(AreaName(*book->sheets[0]->UsedArea()), "A1:H8") << writer;
        EXPECT_FALSE(book->sheets[2]->UsedArea()) << writer;
        for (const Case& c : cases)
            EXPECT_EQ(Rows(*book, "設計書", c.range), c.expected) << writer << " " << c.range << "\n"
                                                                  << Visible(Rows(*book, "設計書", c.range));
    }
}

TEST(SheetFixtures, MergedAreasAreKnownToTheGrid) {
    // FreeXL tells no merged areas, so the .xls is left out here; its text is the same regardless.
    for (const char* writer : kWriters) {
        if (std::string_view(writer).ends_with(".xls"))
            continue;
        const auto book = Open(writer);
        ASSERT_TRUE(book);
        const Sheet& sheet = *book->sheets[0];
        const Area* merge = sheet.MergeAt(3, 2); // C4 lies in B4:D4
        ASSERT_TRUE(merge) << writer;
        EXPECT_EQ(AreaName(*merge), "B4:D4") << writer;
        ASSERT_TRUE(sheet.MergeAt(3, 0)) << writer; // A4 lies in A2:A4
        EXPECT_EQ(AreaName(*sheet.MergeAt(3, 0)), "A2:A4") << writer;
        EXPECT_EQ(sheet.MergeAt(3, 4), nullptr) << writer;
        EXPECT_EQ(sheet.Text(3, 0), "") << writer;
        EXPECT_EQ(sheet.Text(1, 0), "個人") << writer;
    }
}

TEST(SheetFixtures, NumbersShowAsTheCellShowsThem) {
    // Column B of the numbers sheet, row by row: General, then formats, booleans, text, formulas.
    const std::vector<std::string> shown = {
        "1",    "1.5",       "0.3",    "0.333333333333333", "12345678901", "1E+20", "1E-07", "-2.5",
        "3.14", "1,234,567", "13%",    "2024/01/15",        "2024/01/15",  "TRUE",  "007",   "#DIV/0!",
        "ab",   "1,234.50",  "50.00%", "1.23E+04"};
    // Where a writer stores something else, the cell shows something else.
    const std::map<std::string, std::map<int, std::string>> differences = {
        {"design-openpyxl.xlsx", {{16, ""}, {17, ""}}}, // openpyxl stores no cached formula results
        // LibreOffice saves built-in format 14 as its own locale's date, and writes its shown text
        // into the .ods.
        {"design-libreoffice.xlsx", {{13, "1/15/2024"}}},
        {"design-libreoffice.ods", {{6, "1E+020"}, {7, "0.0000001"}, {13, "1/15/2024"}}},
        // FreeXL gives no number formats, booleans or formula results.
        {"design-libreoffice.xls",
         {{9, "3.14159"},
          {10, "1234567"},
          {11, "0.125"},
          {14, ""},
          {16, ""},
          {17, ""},
          {18, "1234.5"},
          {19, "0.5"},
          {20, "12345"}}},
    };
    for (const char* writer : kWriters) {
        const auto book = Open(writer);
        ASSERT_TRUE(book);
        const auto found = differences.find(writer);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            std::string expected = shown[i];
            if (found != differences.end() && found->second.count(row))
                expected = found->second.at(row);
            EXPECT_EQ(Rows(*book, "数値", "B" + std::to_string(row)), expected) << writer << " B" << row;
        }
        EXPECT_EQ(Rows(*book, "2", "A1:B2"), "n1\t1\nn2\t1.5\n") << writer;
    }
}

TEST(SheetFixtures, DelimitedTextInEveryEncoding) {
    // Code page 932 has one code for 〜 and ～ (0x8160), which reads back as ～.
    std::string cp932Rows = kDesignRows;
    cp932Rows.replace(cp932Rows.find("〜"), std::string("〜").size(), "～");
    const std::pair<const char*, std::string> cases[] = {
        {"design-utf8bom.csv", kDesignRows},
        {"design-cp932.tsv", cp932Rows},
        {"design-utf16.txt", kDesignRows},
    };
    for (const auto& [file, expected] : cases) {
        const auto book = Open(file);
        ASSERT_TRUE(book);
        ASSERT_EQ(book->sheets.size(), 1u);
        EXPECT_EQ(book->format, Format::Delimited);
        EXPECT_EQ(book->sheets[0]->Name(), std::filesystem::path(file).stem().string());
        const RowsResult rows = ReadUsedArea(*book->sheets[0]);
        EXPECT_EQ(rows.text, expected) << file << "\n" << Visible(rows.text);
        EXPECT_EQ(Rows(*book, "1", "G3"), "電話番号\n(携帯)") << file;
    }
}

TEST(DelimitedText, QuotesSeparatorsAndLineEnds) {
    struct Case {
        std::string name, bytes, expected;
    };
    const Case cases[] = {
        {"a.csv", "a,b\r\nc,d\r\n", "a\tb\nc\td\n"},
        {"a.csv", "a,b\nc,d", "a\tb\nc\td\n"},
        {"a.csv", "a,b\rc,d\r", "a\tb\nc\td\n"},
        {"a.csv", "\"x,y\",\"say \"\"hi\"\"\"\n", "x,y\tsay \"hi\"\n"},
        {"a.csv", "\"two\r\nlines\",z\n", "two lines\tz\n"},
        {"a.csv", "a\tb,c\n", "a b\tc\n"}, // a .csv is cut at commas even when a line holds a TAB
        {"a.tsv", "a,b\tc\n", "a,b\tc\n"},
        {"rows.txt", "a\tb,c\n", "a\tb,c\n"}, // no telling name: a TAB in the first line decides
        {"rows.txt", "a,b\n", "a\tb\n"},
        {"a.csv", "a,,x\n", "a\t\tx\n"},
        {"a.csv", ",,x\n,y,\n", "\tx\ny\t\n"}, // the used area is B1:C2
        {"a.csv", "\xEF\xBB\xBFid,名前\n", "id\t名前\n"},
        {"a.csv", "\x96\xBC\x91\x4F,\x8C\x5E\n", "名前\t型\n"}, // code page 932
    };
    for (const Case& c : cases) {
        OpenResult opened = OpenWorkbookFromMemory(c.bytes, c.name);
        ASSERT_FALSE(opened.error) << Visible(c.bytes) << ": " << opened.error.message;
        EXPECT_EQ(ReadUsedArea(*opened.workbook->sheets[0]).text, c.expected) << Visible(c.bytes);
    }
}

TEST(SheetFixtures, StreamingWritersAndInlineStrings) {
    // No shared strings, a prefixed namespace, rich runs, a phonetic guide that a copy never shows,
    // cells and rows without references, an escaped CR ("_x000D_").
    const auto book = Open("handmade-inline.xlsx");
    ASSERT_TRUE(book);
    EXPECT_EQ(book->sheets[0]->Name(), "受注明細");
    EXPECT_EQ(ReadUsedArea(*book->sheets[0]).text,
              "項目\t型\t説明\nuserId\tString\t利用者\n\t\t\n count \t12\t件数 合計\n\t\tFALSE\n");
    EXPECT_EQ(Rows(*book, "受注明細", "C4"), "件数\r\n合計");
}

TEST(SheetFixtures, OpenDocumentShapes) {
    const auto book = Open("handmade.ods");
    ASSERT_TRUE(book);
    ASSERT_EQ(book->sheets.size(), 2u);
    const Sheet& sheet = *book->sheets[0];
    EXPECT_EQ(sheet.Name(), "項目一覧");
    // A million repeated empty rows and a thousand repeated empty columns leave the used area alone.
    ASSERT_TRUE(sheet.UsedArea());
    EXPECT_EQ(AreaName(*sheet.UsedArea()), "A1:D4");
    EXPECT_EQ(sheet.CellCount(), 10u);
    EXPECT_EQ(ReadUsedArea(sheet).text, "userId\t\tString\t 利用者  ID (主)\n"
                                        "x\tx\t\t\n"
                                        "x\tx\t\t\n"
                                        "count\t\t12\t件数 合計 (税込)\n");
    EXPECT_EQ(Rows(*book, "1", "D1"), " 利用者  ID\t(主)");
    EXPECT_EQ(Rows(*book, "1", "D4"), "件数\n合計\n(税込)");
    ASSERT_TRUE(sheet.MergeAt(0, 1));
    EXPECT_EQ(AreaName(*sheet.MergeAt(0, 1)), "A1:B1");
    // Whole rows are a range of many cells, even when the used area leaves one.
    EXPECT_EQ(Rows(*book, "Sheet2", "1:1"), "TRUE\n");
}

TEST(SheetLookup, ByNameThenByNumber) {
    const auto book = Open("design-xlsxwriter.xlsx");
    ASSERT_TRUE(book);
    Error error;
    EXPECT_EQ(FindSheet(*book, "数値", &error), book->sheets[1].get());
    EXPECT_EQ(FindSheet(*book, "3", &error), book->sheets[2].get());
    EXPECT_EQ(FindSheet(*book, "4", &error), nullptr);
    EXPECT_EQ(error.kind, ErrorKind::UnknownSheet);
    EXPECT_EQ(error.message, "no sheet '4' in the workbook; its sheets are '設計書', '数値', 'Empty'");
    EXPECT_EQ(FindSheet(*book, "設計", &error), nullptr);
    EXPECT_EQ(FindSheet(*book, "0", &error), nullptr);
}

TEST(SheetRanges, RangesThatCannotBeRead) {
    const auto book = Open("design-xlsxwriter.xlsx");
    ASSERT_TRUE(book);
    const Sheet& sheet = *book->sheets[0];
    struct Case {
        std::string range;
        ErrorKind kind;
        std::string message;
    };
    const Case cases[] = {
        {"B200:H300", ErrorKind::OutsideSheet,
         "the range B200:H300 is outside the used area A1:H8 of sheet '設計書'"},
        {"J:K", ErrorKind::OutsideSheet,
         "the range J1:K1048576 is outside the used area A1:H8 of sheet '設計書'"},
        {"B2:", ErrorKind::BadRange, "cannot read the range 'B2:'"},
        {"XFE1", ErrorKind::BadRange, "cannot read the range 'XFE1'"},
        {"A0", ErrorKind::BadRange, "cannot read the range 'A0'"},
        {"B:5", ErrorKind::BadRange, "cannot read the range 'B:5'"},
        {"", ErrorKind::BadRange, "cannot read the range ''"},
    };
    for (const Case& c : cases) {
        const RowsResult rows = ReadRange(sheet, c.range);
        EXPECT_EQ(rows.error.kind, c.kind) << c.range;
        EXPECT_EQ(rows.error.message.substr(0, c.message.size()), c.message) << c.range;
        EXPECT_EQ(rows.text, "") << c.range;
    }
    const RowsResult empty = ReadRange(*book->sheets[2], "A1:B2");
    EXPECT_EQ(empty.error.kind, ErrorKind::OutsideSheet);
    EXPECT_EQ(empty.error.message, "sheet 'Empty' is empty");
}

TEST(BadInput, EachGetsAnErrorOfItsKind) {
    struct Case {
        std::string file;
        ErrorKind kind;
        std::string says;
    };
    const Case cases[] = {
        {"bad/picture.png", ErrorKind::NotSpreadsheet, "not a spreadsheet"},
        {"bad/document.docx", ErrorKind::NotSpreadsheet, "not a spreadsheet: a zip archive with neither"},
        {"bad/truncated.xlsx", ErrorKind::Corrupt, "corrupt or truncated zip archive"},
        {"bad/damaged.xlsx", ErrorKind::Corrupt, "xl/worksheets/sheet1.xml: CRC error"},
        {"bad/bomb.xlsx", ErrorKind::TooLarge,
         "zip bomb guard: xl/worksheets/sheet1.xml expands more than the limit of 200 times its compressed "
         "size"},
        {"bad/malformed.xlsx", ErrorKind::MalformedXml,
         "malformed XML in xl/worksheets/sheet1.xml line 1 column 71: mismatched tag"},
        {"bad/doctype.xlsx", ErrorKind::MalformedXml, "a document type declaration"},
        {"bad/bad-shared-index.xlsx", ErrorKind::Corrupt,
         "cell B2 refers to shared string 7, which does not exist"},
        {"bad/encrypted-package.xlsx", ErrorKind::Encrypted, "encrypted"},
        {"bad/encrypted.ods", ErrorKind::Encrypted, "encrypted"},
        {"bad/encrypted-manifest.ods", ErrorKind::Encrypted, "encrypted"},
        {"bad/encrypted.xls", ErrorKind::Encrypted, "encrypted"},
        {"bad/zip-password.xlsx", ErrorKind::Encrypted, "encrypted"},
        {"no-such-file.xlsx", ErrorKind::Io, "No such file or directory"},
        {"bad", ErrorKind::Io, "is a folder"},
    };
    for (const Case& c : cases) {
        const OpenResult opened = OpenWorkbook(Fixture(c.file));
        EXPECT_EQ(opened.workbook, nullptr) << c.file;
        EXPECT_EQ(opened.error.kind, c.kind) << c.file << ": " << opened.error.message;
        EXPECT_NE(opened.error.message.find(c.says), std::string::npos)
            << c.file << ": " << opened.error.message;
        // Every message names the file it is about.
        EXPECT_EQ(opened.error.message.rfind(Fixture(c.file), 0), 0u) << opened.error.message;
    }
}

TEST(BadInput, CapsNameTheirLimit) {
    Limits small;
    small.maxUncompressedBytes = 4096;
    OpenResult opened = OpenWorkbook(Fixture("design-xlsxwriter.xlsx"), small);
    EXPECT_EQ(opened.error.kind, ErrorKind::TooLarge);
    EXPECT_NE(opened.error.message.find("past the limit of 4096 bytes of uncompressed data"),
              std::string::npos)
        << opened.error.message;

    Limits fewCells;
    fewCells.maxCells = 5;
    for (const char* file :
         {"design-openpyxl.xlsx", "design-libreoffice.ods", "design-libreoffice.xls", "design-utf8bom.csv"}) {
        opened = OpenWorkbook(Fixture(file), fewCells);
        EXPECT_EQ(opened.error.kind, ErrorKind::TooLarge) << file;
        EXPECT_NE(opened.error.message.find("the limit of 5 non-empty cells"), std::string::npos)
            << file << ": " << opened.error.message;
    }
}

TEST(BadInput, TextThatIsNoSheet) {
    struct Case {
        std::string bytes;
        ErrorKind kind;
        std::string says;
    };
    const Case cases[] = {
        {"a,\"b\nc,d\n", ErrorKind::Corrupt, "a quoted field opened on line 1 is never closed"},
        {"a,\x81\x20\n", ErrorKind::NotSpreadsheet, "neither UTF-8 nor code page 932"},
        {std::string("\xFF\xFE"
                     "a\0\0\xD8",
                     6),
         ErrorKind::Corrupt, "UTF-16"},
        {std::string("a\0b", 3), ErrorKind::NotSpreadsheet, "not a spreadsheet"},
        {"PK\x03\x04", ErrorKind::Corrupt, "corrupt or truncated zip archive"},
    };
    for (const Case& c : cases) {
        const OpenResult opened = OpenWorkbookFromMemory(c.bytes, "rows.csv");
        EXPECT_EQ(opened.error.kind, c.kind) << Visible(c.bytes) << ": " << opened.error.message;
        EXPECT_NE(opened.error.message.find(c.says), std::string::npos) << opened.error.message;
    }
}

} // namespace
} // namespace pelmora::sheets
