/*
 * Converts settings text between the bytes of a file and the code page 932 bytes the program works
 * on. The byte-order mark alone decides the encoding; text without one passes through unchanged in
 * both directions. Marked text goes by way of UTF-8, the form the cp932 functions take and give,
 * so UTF-16 needs one more step on either side. The encoding found by decoding has to be handed
 * back to encoding for a file to keep its form.
 */
#include "TextEncoding.h"

#include <cstdint>

#include "Cp932.h"

namespace pelmora {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEMark = "\xFF\xFE";
constexpr std::string_view kUtf16BEMark = "\xFE\xFF";

// Appends one code point as one to four bytes, six bits to each byte after the first. U+3042 takes
// the three-byte branch and gives E3 81 82. The caller has to keep surrogates out, as nothing here
// checks for them.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// UTF-16 (without its mark) to UTF-8; false with `error` set at a lone surrogate or an odd byte.
bool Utf16ToUtf8(std::string_view in, bool bigEndian, std::string& out, std::string& error) {
    // With an even length, `unit` can read the byte at i + 1 for every i the loop reaches.
    if (in.size() % 2 != 0) {
        error = "the UTF-16 text ends in half a character";
        return false;
    }
    auto unit = [&](std::size_t i) -> std::uint16_t {
        const auto a = static_cast<unsigned char>(in[i]);
        const auto b = static_cast<unsigned char>(in[i + 1]);
        return static_cast<std::uint16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    // Three bytes a unit is the most that can come out: a single unit gives up to three, and a
    // surrogate pair gives four for its two units.
    out.reserve(in.size() / 2 * 3);
    for (std::size_t i = 0; i < in.size(); i += 2) {
        char32_t cp = unit(i);
        // i + 3 is the last byte of a second unit, so a high surrogate at the very end is not
        // paired and falls through to the check below.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < in.size()) {
            const std::uint16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of 2
                // skips the low half, which would otherwise be taken for a lone surrogate next
                // time round.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) {
            // `in` starts after the two-byte mark, so adding 2 gives the offset in the file,
            // counted from 0.
            error = "the UTF-16 text holds a lone surrogate at byte " + std::to_string(i + 2);
            return false;
        }
        AppendUtf8(out, cp);
    }
    return true;
}

// Well-formed UTF-8 (the program made it) to UTF-16 with the byte order asked for.
std::string Utf8ToUtf16(std::string_view in, bool bigEndian) {
    std::string out;
    out.reserve(in.size() * 2);
    auto put = [&](std::uint16_t u) {
        const auto hi = static_cast<char>(u >> 8);
        const auto lo = static_cast<char>(u & 0xFF);
        out.push_back(bigEndian ? hi : lo);
        out.push_back(bigEndian ? lo : hi);
    };
    for (std::size_t i = 0; i < in.size();) {
        const auto b = static_cast<unsigned char>(in[i]);
        // The lead byte alone gives the length, which holds only for well-formed input: a stray
        // continuation byte would count as the start of a two-byte character.
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len && i + k < in.size(); ++k)
            cp = cp << 6 | (static_cast<unsigned char>(in[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            // The way back for a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give
            // D83D and whose lower ten bits 0x200 give DE00.
            put(static_cast<std::uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            put(static_cast<std::uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            put(static_cast<std::uint16_t>(cp));
        }
        i += len;
    }
    return out;
}

} // namespace

DecodedText DecodeSettingsText(std::string_view file) {
    DecodedText d;
    std::string utf8;
    if (file.starts_with(kUtf8Mark)) {
        d.encoding = SettingsEncoding::Utf8;
        utf8.assign(file.substr(kUtf8Mark.size()));
    } else if (file.starts_with(kUtf16LEMark) || file.starts_with(kUtf16BEMark)) {
        const bool big = file.starts_with(kUtf16BEMark);
        d.encoding = big ? SettingsEncoding::Utf16BE : SettingsEncoding::Utf16LE;
        if (!Utf16ToUtf8(file.substr(2), big, utf8, d.error)) {
            d.ok = false;
            return d;
        }
    } else {
        // Nothing is checked here: bytes that are no code page 932 character are kept as they
        // stand, and `encoding` keeps its default, Cp932.
        d.cp932.assign(file);
        return d;
    }
    cp932::ConversionError err;
    if (!cp932::FromUtf8(utf8, d.cp932, &err)) {
        d.ok = false;
        // Drop whatever was converted before the failure, so that a refused text comes back empty
        // and not cut short.
        d.cp932.clear();
        d.error = err.message;
    }
    return d;
}

EncodedText EncodeSettingsText(std::string_view cp932Text, SettingsEncoding encoding) {
    EncodedText e;
    // Answered before any conversion, so unmarked text is written byte for byte, even where it has
    // no Unicode form.
    if (encoding == SettingsEncoding::Cp932) {
        e.bytes.assign(cp932Text);
        return e;
    }
    std::string utf8;
    cp932::ConversionError err;
    if (!cp932::ToUtf8(cp932Text, utf8, &err)) {
        e.ok = false;
        e.error = err.message;
        return e;
    }
    switch (encoding) {
    case SettingsEncoding::Utf8:
        e.bytes.assign(kUtf8Mark);
        e.bytes += utf8;
        break;
    case SettingsEncoding::Utf16LE:
        e.bytes.assign(kUtf16LEMark);
        e.bytes += Utf8ToUtf16(utf8, false);
        break;
    case SettingsEncoding::Utf16BE:
        e.bytes.assign(kUtf16BEMark);
        e.bytes += Utf8ToUtf16(utf8, true);
        break;
    case SettingsEncoding::Cp932:
        break;
    }
    return e;
}

} // namespace pelmora
