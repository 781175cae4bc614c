// Any bytes as a workbook: the container itself, or (first byte's low bits) a worksheet part inside a
// well-formed .xlsx package, the content part of an .ods, or a number format code. Reading must end
// in a workbook or an error, never a crash, a leak or an overflow, and every sheet's rows text must
// come out.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "NumberFormat.h"
#include "Workbook.h"

namespace {

// A zip with the given parts, stored uncompressed so that the fuzzer's bytes reach the XML reader.
std::string MakeZip(const std::vector<std::pair<const char*, std::string_view>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(buffer);
    zip_t* zip = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    for (const auto& [name, data] : parts) {
        zip_source_t* source = zip_source_buffer(zip, data.data(), data.size(), 0);
        const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    zip_close(zip);
    std::string out;
    zip_source_open(buffer);
    zip_source_seek(buffer, 0, SEEK_END);
    out.resize(static_cast<std::size_t>(zip_source_tell(buffer)));
    zip_source_seek(buffer, 0, SEEK_SET);
    zip_source_read(buffer, out.data(), out.size());
    zip_source_close(buffer);
    zip_source_free(buffer);
    zip_error_fini(&error);
    return out;
}

constexpr std::string_view kWorkbook =
    "<workbook xmlns:r=\"r\"><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>";
constexpr std::string_view kRels =
    "<Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"x/styles\" Target=\"styles.xml\"/></Relationships>";
constexpr std::string_view kShared =
    "<sst><si><t>a</t></si><si><r><t>b</t></r><rPh><t>c</t></rPh></si></sst>";
constexpr std::string_view kStyles =
    "<styleSheet><numFmts><numFmt numFmtId=\"164\" formatCode=\"#,##0.00&quot;円&quot;\"/></numFmts>"
    "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"164\"/><xf numFmtId=\"10\"/></cellXfs>"
    "</styleSheet>";

void ReadEverything(const pelmora::sheets::OpenResult& opened) {
    if (!opened.workbook) {
        if (!opened.error || opened.error.message.empty())
            std::abort(); // a failure must say why
        return;
    }
    for (const auto& sheet : opened.workbook->sheets) {
        const pelmora::sheets::RowsResult rows = pelmora::sheets::ReadUsedArea(*sheet);
        if (sheet->UsedArea() && rows.error)
            std::abort();
        (void)pelmora::sheets::ReadRange(*sheet, "A1:C3");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    pelmora::sheets::Limits limits;
    limits.maxUncompressedBytes = 16u << 20;
    limits.maxCells = 100000;
    switch (data[0] & 3) {
    case 0: // the whole file ("P" of a zip and the compound document's 0xD0 land here)
        ReadEverything(pelmora::sheets::OpenWorkbookFromMemory(bytes, "fuzz.xlsx", limits));
        ReadEverything(pelmora::sheets::OpenWorkbookFromMemory(bytes.substr(1), "fuzz.csv", limits));
        break;
    case 1: {
        const std::string zip = MakeZip({{"xl/workbook.xml", kWorkbook},
                                         {"xl/_rels/workbook.xml.rels", kRels},
                                         {"xl/sharedStrings.xml", kShared},
                                         {"xl/styles.xml", kStyles},
                                         {"xl/worksheets/sheet1.xml", bytes.substr(1)}});
        ReadEverything(pelmora::sheets::OpenWorkbookFromMemory(zip, "fuzz.xlsx", limits));
        break;
    }
    case 2: {
        const std::string zip = MakeZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
                                         {"content.xml", bytes.substr(1)}});
        ReadEverything(pelmora::sheets::OpenWorkbookFromMemory(zip, "fuzz.ods", limits));
        break;
    }
    default: {
        double value = 0;
        const std::size_t take = std::min<std::size_t>(size - 1, sizeof value);
        std::memcpy(&value, data + 1, take);
        (void)pelmora::sheets::FormatNumber(value, bytes.substr(1 + take));
        (void)pelmora::sheets::FormatNumber(value, bytes.substr(1 + take), true);
        (void)pelmora::sheets::ParseRange(bytes.substr(1));
        break;
    }
    }
    return 0;
}
