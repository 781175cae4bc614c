// Code page 932 (Shift-JIS as Windows writes it): character boundaries and the one place where
// text crosses between Unicode and code page 932 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pelmora::cp932 {

// Lead bytes of a double-byte character. 0xA1..0xDF are half-width katakana: single bytes.
constexpr bool IsLeadByte(unsigned char c) noexcept {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Length of the character starting at `pos`: 2 for a lead byte that has a byte after it, else 1.
// Whatever the second byte is, the pair counts as one character, as the Windows ANSI functions do.
constexpr std::size_t CharLength(std::string_view s, std::size_t pos) noexcept {
    return (IsLeadByte(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

// First occurrence of `needle` in `hay` that starts on a character boundary, at or after `from`
// (which must itself be a boundary). npos when there is none or the needle is empty.
std::size_t FindOnBoundary(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept;

// Where a character could not be converted. Line and column count from 1; the column counts
// characters (code points on encoding, code page 932 characters on decoding).
struct ConversionError {
    std::size_t line = 0;
    std::size_t column = 0;
    std::size_t byteOffset = 0; // in the input
    char32_t codePoint = 0;     // the character that has no code (encoding only)
    std::string message;        // English, names the character and where it stands
};

// UTF-8 to code page 932. On failure returns false, leaves `out` unspecified and fills `error`:
// a character code page 932 cannot hold, or input that is not valid UTF-8.
bool FromUtf8(std::string_view utf8, std::string& out, ConversionError* error = nullptr);

// Code page 932 to UTF-8, strict: false at the first byte sequence that is no character.
bool ToUtf8(std::string_view bytes, std::string& out, ConversionError* error = nullptr);

// Code page 932 to UTF-8 for display: a byte that is no character becomes U+FFFD, and the rest
// still converts. Never fails.
std::string ToUtf8Lossy(std::string_view bytes);

// "U+301C" style name of a code point, with the character itself when printable.
std::string DescribeCodePoint(char32_t cp);

} // namespace pelmora::cp932
