// .csv and .tsv: one sheet named after the file. UTF-8 with or without byte-order mark, UTF-16 with
// one (a spreadsheet's "Unicode text"), or code page 932; fields in double quotes may hold the
// separator, line breaks and doubled quotes.
#include <filesystem>

#include "Container.h"
#include "Cp932.h"
#include "Utf8.h"

namespace pelmora::sheets {
namespace {

// The length of the valid UTF-8 sequence at i, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    // The caller must pass i inside s, because the lead byte is read before any length check.
    const unsigned char c = b(0);
    if (c < 0x80)
        return 1;
    std::size_t n = 0;
    std::uint32_t cp = 0;
    // 0xC0 and 0xC1 are left out since they could only start overlong two-byte forms, so the
    // overlong test below needs just the longer cases. For E3 81 82, cp goes 0x3, 0xC1, 0x3042,
    // six bits per continuation byte.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + n > s.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (b(k) & 0x3F);
    }
    // The lead-byte ranges alone still admit E0 80 80 (overlong), ED A0 80 (a surrogate) and F4 90
    // 80 80 (past 0x10FFFF), so the decoded value is checked too.
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : n;
}

bool IsUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8Length(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

// Expects the bytes after the byte-order mark, so the offset in the surrogate message counts from
// there. On failure, out keeps what was converted before the bad unit.
Error FromUtf16(std::string_view bytes, bool littleEndian, std::string& out) {
    if (bytes.size() % 2 != 0)
        return {ErrorKind::Corrupt, "UTF-16 text with an odd number of bytes (cut short?)"};
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto lo = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
        return static_cast<std::uint32_t>(hi << 8 | lo);
    };
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t cp = unit(i);
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 2 < bytes.size() && unit(i + 2) >= 0xDC00 &&
            unit(i + 2) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step below skips
            // the low half, which would otherwise be taken for a lone surrogate.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            return {ErrorKind::Corrupt, "UTF-16 text with a lone surrogate at byte " + std::to_string(i)};
        }
        AppendUtf8(out, cp);
    }
    return {};
}

Error Decode(std::string_view bytes, std::string& text) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.remove_prefix(3);
    else if (bytes.rfind("\xFF\xFE", 0) == 0)
        return FromUtf16(bytes.substr(2), true, text);
    else if (bytes.rfind("\xFE\xFF", 0) == 0)
        return FromUtf16(bytes.substr(2), false, text);
    // UTF-8 is tried first because its byte patterns are strict, while much UTF-8 text would also
    // pass as code page 932 and come out garbled.
    if (IsUtf8(bytes)) {
        text.assign(bytes);
        return {};
    }
    cp932::ConversionError error;
    if (cp932::ToUtf8(bytes, text, &error))
        return {};
    return {ErrorKind::NotSpreadsheet,
            "the text is neither UTF-8 nor code page 932 (Shift-JIS): " + error.message};
}

// The suffix must be given in lower case: only the bytes of s get the 0x20 bit, which '.' already
// has.
bool EndsWithNoCase(std::string_view s, std::string_view suffix) {
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i)
        if ((s[s.size() - suffix.size() + i] | 0x20) != suffix[i])
            return false;
    return true;
}

} // namespace

Error ReadDelimited(std::string_view bytes, std::string_view name, Workbook& book, const Limits& limits) {
    std::string text;
    if (Error e = Decode(bytes, text))
        return e;
    const std::string_view firstLine = std::string_view(text).substr(0, text.find('\n'));
    // The extension decides where it is known, so a .csv stays comma-separated even with tabs in
    // it. For other names, such as notes.txt, a tab in the first line selects tabs.
    const char separator =
        EndsWithNoCase(name, ".tsv") || EndsWithNoCase(name, ".tab") ||
                (!EndsWithNoCase(name, ".csv") && firstLine.find('\t') != std::string_view::npos)
            ? '\t'
            : ',';
    std::string sheetName = std::filesystem::path(std::string(name)).stem().string();
    Sheet& sheet = book.AddSheet(sheetName.empty() ? "Sheet1" : sheetName);

    std::uint64_t cells = 0;
    std::uint32_t row = 0, column = 0;
    std::string field;
    std::size_t i = 0;
    std::size_t line = 1;
    bool rowHasFields = false;
    // An empty field moves the column on but creates no cell, so it counts neither towards
    // maxCells nor against the sheet's size. Exactly maxCells non-empty cells are still accepted.
    auto endField = [&]() -> Error {
        if (!field.empty()) {
            if (row >= kMaxRows || column >= kMaxColumns)
                return {ErrorKind::TooLarge,
                        "the text has more rows or columns than a sheet holds (XFD1048576)"};
            if (++cells > limits.maxCells)
                return {ErrorKind::TooLarge, "the text passes the limit of " +
                                                 std::to_string(limits.maxCells) + " non-empty cells"};
            sheet.AddCell(row, column, book.pool.Add(field));
        }
        field.clear();
        ++column;
        rowHasFields = true;
        return {};
    };
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only while the field is empty, so the one in 5" stays text.
        // The input "a""b"c yields a"bc.
        if (c == '"' && field.empty()) {
            // A quoted field runs to the quote that is not doubled; what follows it up to the
            // separator is kept as written, as the spreadsheets do.
            const std::size_t openedOn = line;
            ++i;
            for (;;) {
                if (i >= text.size())
                    return {ErrorKind::Corrupt,
                            "a quoted field opened on line " + std::to_string(openedOn) + " is never closed"};
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                if (text[i] == '\n')
                    ++line;
                field += text[i++];
            }
            // The field is not ended here; the separator, line break or end of text that follows
            // does that.
            continue;
        }
        if (c == separator) {
            if (Error e = endField())
                return e;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // This runs for a blank line too, so blank lines keep their row number and later rows
            // stay in place.
            if (Error e = endField())
                return e;
            ++row;
            column = 0;
            rowHasFields = false;
            ++line;
            // CR LF is stepped over as one break; counted as two, it would put an empty row after
            // each line.
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        } else {
            field += c;
            ++i;
        }
    }
    // Closes a last line that has no line break. After a final break both conditions are false, so
    // no extra field is ended.
    if (rowHasFields || !field.empty()) {
        if (Error e = endField())
            return e;
    }
    sheet.Finish();
    return {};
}

} // namespace pelmora::sheets
