// .xls (BIFF5 and BIFF8) through FreeXL, which turns the workbook's code page or UTF-16 into UTF-8.
// FreeXL gives no number formats and no merged areas: numbers show under General, dates as
// yyyy/mm/dd, and merged cells read as the first cell with its value and empty cells after it,
// which is what a copy gives anyway.
#include <freexl.h>

#include "Container.h"
#include "LoadOnUse.h"
#include "NumberFormat.h"

namespace pelmora::sheets {
namespace {

// Each FreeXL code becomes a reason that ReadXls puts in its error message. Codes without a case
// of their own fall to the default, which keeps the number so the cause can still be looked up.
std::string FreeXlError(int code) {
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return "the file cannot be opened";
    case FREEXL_INSUFFICIENT_MEMORY:
        return "out of memory";
    case FREEXL_INVALID_CHARACTER:
        return "a text holds a character its code page does not have";
    case FREEXL_UNSUPPORTED_CHARSET:
        return "the workbook's code page is not supported";
    case FREEXL_CRAFTED_FILE:
        return "the workbook is damaged (its records contradict each other)";
    default:
        return "the workbook is damaged or cut short (FreeXL error " + std::to_string(code) + ")";
    }
}

// Owns the FreeXL handle, so every return in ReadXls closes the workbook. The member is public
// because freexl_open writes through its address. Don't copy a Handle: both copies would close the
// same workbook.
class Handle {
  public:
    ~Handle() {
        if (handle_)
            freexl_close(handle_);
    }
    const void* handle_ = nullptr;
};

// "2024-01-15" and "2024-01-15 10:30:00" as a Japanese-locale sheet shows them.
std::string SlashDate(const char* text) {
    // A null pointer becomes an empty string, which ReadXls then treats as an empty cell.
    std::string s = text ? text : "";
    // The length test must come first, as it makes indexes 4 and 7 valid. Only the two date
    // separators change, so "2024-01-15 10:30:00" becomes "2024/01/15 10:30:00", and text of
    // another shape comes back as it was.
    if (s.size() >= 10 && s[4] == '-' && s[7] == '-') {
        s[4] = '/';
        s[7] = '/';
    }
    return s;
}

} // namespace

// A password-protected .xls has a FILEPASS record (0x002F) right after the BOF record that opens
// its workbook stream. FreeXL reads such a file as if it were plain and finds nothing, so look first.
static bool HasFilePass(std::string_view bytes) {
    // Record numbers are stored low byte first, so BOF (0x0809) appears as 09 08. The whole file
    // is searched because the compound document is not unpacked here and the stream's position is
    // unknown.
    for (std::size_t i = bytes.find("\x09\x08"); i != std::string_view::npos;
         i = bytes.find("\x09\x08", i + 1)) {
        // A record header is four bytes, two for the number and two for the length. Later matches
        // lie even nearer the end, so the search can stop.
        if (i + 4 > bytes.size())
            break;
        // The casts keep bytes of 0x80 and above from turning negative before they are joined.
        // Bytes 10 00 give 16.
        const std::size_t length =
            static_cast<unsigned char>(bytes[i + 2]) | static_cast<unsigned char>(bytes[i + 3]) << 8;
        // A BOF body has 16 bytes in BIFF8 and 8 in BIFF5; with another length the two bytes
        // matched by chance.
        if (length != 16 && length != 8)
            continue;
        // With the BOF at 512 and a length of 16, the next record starts at 512 + 4 + 16 = 532.
        const std::size_t next = i + 4 + length;
        if (next + 2 <= bytes.size() && bytes[next] == '\x2F' && bytes[next + 1] == '\0')
            return true;
    }
    return false;
}

Error ReadXls(const std::string& path, std::string_view bytes, Workbook& book, const Limits& limits) {
    if (HasFilePass(bytes))
        return {ErrorKind::Encrypted, "the workbook is encrypted (password protected)"};
    if (Error error; !LoadXlsLibrary(&error))
        return error;
    // Must be declared before the open call, so that the early returns below release the workbook.
    Handle xls;
    const int opened = freexl_open(path.c_str(), &xls.handle_);
    if (opened != FREEXL_OK)
        return {ErrorKind::Corrupt, FreeXlError(opened)};
    unsigned int info = 0;
    // FreeXL's own password flag is a second test after HasFilePass. If the query itself fails,
    // reading simply goes on.
    if (freexl_get_info(xls.handle_, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK &&
        info == FREEXL_BIFF_OBFUSCATED)
        return {ErrorKind::Encrypted, "the workbook is encrypted (password protected)"};
    unsigned int sheets = 0;
    if (freexl_get_info(xls.handle_, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        return {ErrorKind::Corrupt, "the workbook lists no sheets"};
    // Declared outside the sheet loop because the limit covers the whole workbook.
    std::uint64_t cells = 0;
    // FreeXL takes the index as an unsigned short; without the bound, index 65536 would wrap to 0
    // and read the first sheet again.
    for (unsigned int index = 0; index < sheets && index < 65536; ++index) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(xls.handle_, static_cast<unsigned short>(index), &name) != FREEXL_OK)
            return {ErrorKind::Corrupt, "sheet " + std::to_string(index + 1) + " has no name"};
        Sheet& sheet = book.AddSheet(name ? name : "");
        // The dimension and cell calls below work on the active worksheet, so it has to be
        // selected first.
        if (int e = freexl_select_active_worksheet(xls.handle_, static_cast<unsigned short>(index));
            e != FREEXL_OK)
            return {ErrorKind::Corrupt, FreeXlError(e)};
        unsigned int rows = 0;
        unsigned short columns = 0;
        if (int e = freexl_worksheet_dimensions(xls.handle_, &rows, &columns); e != FREEXL_OK)
            return {ErrorKind::Corrupt, FreeXlError(e)};
        rows = std::min<unsigned int>(rows, kMaxRows);
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                if (int e = freexl_get_cell_value(xls.handle_, r, c, &value); e != FREEXL_OK)
                    return {ErrorKind::Corrupt, FreeXlError(e)};
                std::string shown;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    shown = std::to_string(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    shown = FormatGeneral(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_TIME:
                    shown = value.value.text_value ? value.value.text_value : "";
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                    shown = SlashDate(value.value.text_value);
                    break;
                default:
                    break;
                }
                // Empty cells and types without a case are neither stored nor counted, so they
                // cannot widen the used area.
                if (shown.empty())
                    continue;
                // Counting comes before storing: with a limit of 3, the fourth non-empty cell ends
                // the read.
                if (++cells > limits.maxCells)
                    return {ErrorKind::TooLarge, "the workbook passes the limit of " +
                                                     std::to_string(limits.maxCells) + " non-empty cells"};
                sheet.AddCell(r, c, book.pool.Add(shown));
            }
        }
        sheet.Finish();
    }
    return {};
}

} // namespace pelmora::sheets
