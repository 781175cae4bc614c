// Opening a 100,000-row design sheet and reading its rows text: .xlsx with shared strings and .ods,
// both written here (8 columns, B:D and F:G merged in every row, as design sheets are laid out).
// Reports the time and the peak C++ heap against the size of the sheet's uncompressed XML (the zip
// and XML libraries' own buffers, a few hundred KiB, go through malloc and are not counted).
#include <benchmark/benchmark.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "Workbook.h"

namespace {

using namespace pelmora;

constexpr int kRows = 100000;
const char* const kTypes[] = {"String", "int", "boolean", "Long", "Date", "List", "文字", "数値"};
const char* const kDescriptions[] = {"利用者ID", "利用者名", "住所",
                                     "電話番号", "生年月日", "メールアドレス"};

struct Book {
    std::string path;
    // The uncompressed size of the parts that grow with the rows, the divisor of the heap/xml
    // figure. The small fixed parts of an .xlsx are left out.
    std::size_t xmlBytes = 0;
};

// Takes pairs of entry name and content. The zip library is handed pointers into these strings,
// not copies, so the vector must outlive the zip_close below; a temporary in the caller's argument
// does.
void WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& parts) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        throw std::runtime_error("cannot create " + path);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!source || zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("cannot add " + name);
    }
    // The library reads the sources, compresses them and writes the file only here, so a full disk
    // shows up at this call and not at the adds above.
    if (zip_close(zip) != 0)
        throw std::runtime_error("cannot write " + path);
}

std::string Escape(const std::string& s) {
    return s; // the generated texts hold no markup characters
}

// Row r's eight cells: A (number), B (item name, merged to D), E (type), F (table, merged to G), H.
std::vector<std::string> RowTexts(int r) {
    return {std::to_string(r + 1),
            "field" + std::to_string(r),
            "",
            "",
            kTypes[r % 8],
            "PERSONAL",
            "",
            std::string(kDescriptions[r % 6]) + "（" + std::to_string(r % 97) + "）"};
}

const Book& Xlsx() {
    // Built on the first call and kept for the rest of the run, so later calls return the same
    // path and size without writing the file again.
    static const Book book = [] {
        Book b;
        b.path = (std::filesystem::temp_directory_path() / "pelmora-bench-100k.xlsx").string();
        std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet "
                            "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        std::string shared;
        int sharedCount = 0;
        std::string merges;
        for (int r = 0; r < kRows; ++r) {
            const std::vector<std::string> cells = RowTexts(r);
            const std::string row = std::to_string(r + 1);
            sheet += "<row r=\"" + row + "\">";
            for (int c = 0; c < 8; ++c) {
                // Cells under a merge get no element at all. The others stay in place because each
                // one carries its own reference, such as E1 for c = 4 in the first row.
                if (cells[c].empty())
                    continue;
                const std::string ref = std::string(1, static_cast<char>('A' + c)) + row;
                if (c == 0) {
                    sheet += "<c r=\"" + ref + "\"><v>" + cells[c] + "</v></c>";
                } else {
                    // The text is appended and its index taken in the same step, so the index is
                    // the text's position in the table. Repeated texts such as "PERSONAL" are
                    // stored again each time: four entries a row, 400,000 in all.
                    shared += "<si><t>" + Escape(cells[c]) + "</t></si>";
                    sheet += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(sharedCount++) + "</v></c>";
                }
            }
            sheet += "</row>";
            // Gathered apart from the rows because the merge list has to follow the closed
            // sheetData element.
            merges += "<mergeCell ref=\"B" + row + ":D" + row + "\"/><mergeCell ref=\"F" + row + ":G" + row +
                      "\"/>";
        }
        sheet += "</sheetData><mergeCells count=\"" + std::to_string(2 * kRows) + "\">" + merges +
                 "</mergeCells></worksheet>";
        // The header goes on last, since the count is known only after the rows. Both counts are
        // the same number because no entry is shared between cells.
        shared = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sst "
                 "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" count=\"" +
                 std::to_string(sharedCount) + "\" uniqueCount=\"" + std::to_string(sharedCount) + "\">" +
                 shared + "</sst>";
        const std::string workbook =
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet "
            "name=\"設計書\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
        const std::string rels =
            "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
            "<Relationship Id=\"rId1\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
            "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
            "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
            "Target=\"sharedStrings.xml\"/></Relationships>";
        b.xmlBytes = sheet.size() + shared.size();
        WriteZip(b.path, {{"xl/workbook.xml", workbook},
                          {"xl/_rels/workbook.xml.rels", rels},
                          {"xl/worksheets/sheet1.xml", sheet},
                          {"xl/sharedStrings.xml", shared}});
        return b;
    }();
    return book;
}

const Book& Ods() {
    static const Book book = [] {
        Book b;
        b.path = (std::filesystem::temp_directory_path() / "pelmora-bench-100k.ods").string();
        std::string content =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
            "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
            "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
            "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
            "<table:table table:name=\"設計書\"><table:table-column table:number-columns-repeated=\"1024\"/>";
        for (int r = 0; r < kRows; ++r) {
            const std::vector<std::string> cells = RowTexts(r);
            content += "<table:table-row>";
            content += "<table:table-cell office:value-type=\"float\" office:value=\"" + cells[0] +
                       "\"><text:p>" + cells[0] + "</text:p></table:table-cell>";
            // Cells here have no references and are placed by their order alone. The covered cells
            // must therefore follow each merged one: B spans three columns, so two come after it
            // and the type lands in E.
            content += "<table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"3\" "
                       "table:number-rows-spanned=\"1\"><text:p>" +
                       cells[1] +
                       "</text:p></table:table-cell><table:covered-table-cell "
                       "table:number-columns-repeated=\"2\"/>";
            content += "<table:table-cell office:value-type=\"string\"><text:p>" + cells[4] +
                       "</text:p></table:table-cell>";
            content += "<table:table-cell office:value-type=\"string\" table:number-columns-spanned=\"2\" "
                       "table:number-rows-spanned=\"1\"><text:p>" +
                       cells[5] + "</text:p></table:table-cell><table:covered-table-cell/>";
            // The eight columns above and these 1,016 empty ones fill the 1,024 columns declared
            // for the table.
            content +=
                "<table:table-cell office:value-type=\"string\"><text:p>" + cells[7] +
                "</text:p></table:table-cell><table:table-cell table:number-columns-repeated=\"1016\"/>";
            content += "</table:table-row>";
        }
        // One repeated empty row fills the sheet to 1,048,576 rows (100,000 + 948,576), so this
        // number has to change along with kRows. The reader meets a declared grid far larger than
        // the rows in use.
        content += "<table:table-row table:number-rows-repeated=\"948576\"><table:table-cell "
                   "table:number-columns-repeated=\"1024\"/></table:table-row>";
        content += "</table:table></office:spreadsheet></office:body></office:document-content>";
        b.xmlBytes = content.size();
        WriteZip(b.path,
                 {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}});
        return b;
    }();
    return book;
}

// Each iteration opens the file afresh and reads its first sheet. The sizes reported are those of
// the last iteration, while the time covers them all.
void OpenAndRead(benchmark::State& state, const Book& book) {
    std::size_t rowsBytes = 0;
    double heapPeak = 0;
    for (auto _ : state) {
        // The workbook and the rows of the iteration before are destroyed by now, so the base
        // holds only what lives outside the loop.
        const std::size_t base = bench::HeapNow();
        bench::ResetHeapPeak();
        sheets::OpenResult opened = sheets::OpenWorkbook(book.path);
        // Leaves before the workbook pointer is used and before any counter is set, so a failed
        // open reports the error and no figures.
        if (opened.error) {
            state.SkipWithError(opened.error.message.c_str());
            return;
        }
        const sheets::RowsResult rows = sheets::ReadUsedArea(*opened.workbook->sheets[0]);
        rowsBytes = rows.text.size();
        // Read while the workbook and the rows text are both still alive. The peak covers opening
        // and reading together, less what was on the heap before.
        heapPeak = static_cast<double>(bench::HeapPeak() - base);
        benchmark::DoNotOptimize(rows);
    }
    const double xml = static_cast<double>(book.xmlBytes);
    state.counters["xml_MB"] = xml / 1e6;
    state.counters["rows_text_MB"] = static_cast<double>(rowsBytes) / 1e6;
    state.counters["heap_peak_MB"] = heapPeak / 1e6;
    state.counters["heap/xml"] = heapPeak / xml;
}

// The book is an argument, so it is made before the timed loop starts and its making is in neither
// the time nor the heap figure.
void BM_OpenXlsx100k(benchmark::State& state) {
    OpenAndRead(state, Xlsx());
}
void BM_OpenOds100k(benchmark::State& state) {
    OpenAndRead(state, Ods());
}
BENCHMARK(BM_OpenXlsx100k)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenOds100k)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
