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

// Start of the last character of `s`; 0 for the empty text. A lone lead byte at the end is a
// character of its own.
constexpr std::size_t LastCharStart(std::string_view s) noexcept {
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); i += CharLength(s, i))
        last = i;
    return last;
}

// Whether `s` ends in a lead byte with no second byte after it. Written before a delimiter, such a
// byte would take the delimiter as its second byte, and the text would not read back as written.
constexpr bool EndsInLoneLeadByte(std::string_view s) noexcept {
    return !s.empty() && IsLeadByte(static_cast<unsigned char>(s.back())) && LastCharStart(s) == s.size() - 1;
}

// The longest start of `s` of at most `maxBytes` bytes that never ends inside a double-byte
// character: when the last byte that would fit is a lead byte with its second byte past the
// limit, both go.
constexpr std::string_view CutToBytes(std::string_view s, std::size_t maxBytes) noexcept {
    if (s.size() <= maxBytes)
        return s;
    std::size_t end = 0;
    while (end < s.size()) {
        const std::size_t len = CharLength(s, end);
        if (end + len > maxBytes)
            break;
        end += len;
    }
    return s.substr(0, end);
}

// Calls `fn` with every line of `text`, cut at CR LF, a lone LF or a lone CR, as a multi-line text
// area splits it. A line break at the very end opens no further line; the empty text has none.
// A line-break byte is never the second byte of a valid double-byte character.
template <typename Fn> void ForEachLine(std::string_view text, Fn&& fn) {
    std::size_t start = 0;
    const char* data = text.data();
    const std::size_t size = text.size();
    while (start < size) {
        std::size_t end = start;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        fn(text.substr(start, end - start));
        if (end >= size)
            break;
        start = end + ((data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1);
    }
}

// Bytes the code point takes in code page 932: 1 or 2. One that has no code counts 2, the most a
// stand-in for it could take.
std::size_t EncodedLength(char32_t cp);

// Bytes UTF-8 text takes once converted to code page 932, counted as EncodedLength does; a byte
// that is not valid UTF-8 counts 2.
std::size_t EncodedLength(std::string_view utf8);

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
// `firstLine` is the line the text starts on, for a text that is a later part of a longer one.
bool FromUtf8(std::string_view utf8, std::string& out, ConversionError* error = nullptr,
              std::size_t firstLine = 1);

// What the conversions into memory the caller keeps return for text that does not convert.
inline constexpr std::size_t kNotConverted = static_cast<std::size_t>(-1);

// FromUtf8 into memory the caller keeps, which has room for utf8.size() + 16 bytes and does not
// overlap `utf8` (ASCII is copied a block at a time and may be written over past the end of what
// is kept). Returns the bytes written, or kNotConverted (and fills `error` as FromUtf8 does).
// Converting large texts part by part into one buffer, the caller zero-fills nothing.
// With `sameBack`, it is set to whether ToUtf8 of what was written gives `utf8` again: false when
// a character has a code that decodes to another (U+00A5 written as the backslash's code, say).
std::size_t FromUtf8Into(std::string_view utf8, char* out, ConversionError* error = nullptr,
                         std::size_t firstLine = 1, bool* sameBack = nullptr);

// Checks that text arriving in parts is code page 932, without converting it. A character may
// be cut between two parts (its lead byte ends one part, its second byte starts the next).
//
// Valid means: every character is in Microsoft's conversion table, the one ToUtf8 decodes with.
// Single bytes 0x00..0x7F and the half-width katakana 0xA1..0xDF; a lead byte (0x81..0x9F,
// 0xE0..0xFC) with a second byte (0x40..0x7E, 0x80..0xFC) only when the pair maps to a character
// (the NEC and IBM extensions and the user-defined area 0xF040..0xF9FC, which maps to private use,
// included). 0x80, 0xA0 and 0xFD..0xFF, pairs the table leaves empty (0x8540, say) and a lead byte
// at the very end are not.
class Checker {
  public:
    // False at the first byte that is not code page 932; Error() then says which and where. Once
    // it has returned false it is not to be fed again.
    bool Feed(std::string_view part);
    // After the last part: false when the text ends in the middle of a double-byte character.
    bool Finish();
    const ConversionError& Error() const { return error_; }

  private:
    bool Fail(std::string message);
    // Whether a lead byte and the byte after it make a character; Fail with the reason if not.
    bool CheckPair(unsigned char lead, unsigned char trail);
    // Feed, moving the line and column with every character: for a part with a fault, which it
    // names where it stands.
    bool FeedCounting(std::string_view part);

    ConversionError error_;
    std::size_t line_ = 1, column_ = 1;
    bool afterCr_ = false;
    std::size_t offset_ = 0; // of the part being checked, in the whole text
    int pendingLead_ = -1;   // a lead byte that ended the previous part
};

// Code page 932 to UTF-8, strict: false at the first byte sequence that is no character.
bool ToUtf8(std::string_view bytes, std::string& out, ConversionError* error = nullptr);

// Bytes a conversion to UTF-8 may write for `bytes` bytes of code page 932: three for each byte (a
// single-byte katakana takes three in UTF-8, a double-byte character at most three), and
// kUtf8Slack more, which the converter may write over as it copies ASCII a block at a time.
inline constexpr std::size_t kUtf8Slack = 16;
constexpr std::size_t Utf8Room(std::size_t bytes) noexcept {
    return 3 * bytes + kUtf8Slack;
}

// ToUtf8 into memory the caller keeps, for large texts converted in pieces: `out` has room for
// Utf8Room(bytes.size()) bytes. Returns the bytes of UTF-8 written, or kNotConverted (and fills
// `error` as ToUtf8 does) at the first byte sequence that is no character.
std::size_t ToUtf8Into(std::string_view bytes, char* out, ConversionError* error = nullptr);

// Code page 932 to UTF-8 for display: a byte that is no character becomes U+FFFD, and the rest
// still converts. Never fails.
std::string ToUtf8Lossy(std::string_view bytes);

// The same decoding straight to UTF-16, for windows whose text is UTF-16: no UTF-8 copy of a large
// text is made and read again. `out` must have room for 2 * bytes.size() units (every character of
// the table takes one unit for its one or two bytes; the room covers any that took two). Returns
// the number of units written.
std::size_t ToUtf16Lossy(std::string_view bytes, char16_t* out);

// The code point of the character that starts at `pos` (CharLength bytes), or kNoCodePoint when
// those bytes are no character of code page 932 (an unassigned code, a lone lead byte).
inline constexpr char32_t kNoCodePoint = 0xFFFFFFFF;
char32_t DecodeAt(std::string_view s, std::size_t pos);

// The upper-case form of the character that starts `text`, when it is a lower-case letter with
// one of the same width in code page 932 (ASCII, full-width Latin, Greek, Cyrillic); otherwise
// that character unchanged. The bytes are in `buf` or in `text`. The empty text gives itself.
std::string_view UpperCaseFirst(std::string_view text, char (&buf)[2]);

// Decodes the UTF-8 sequence at `pos` into `cp` and returns its length; 0 when it is not valid
// UTF-8 (overlong forms, surrogates and values past U+10FFFF included).
std::size_t DecodeUtf8At(std::string_view s, std::size_t pos, char32_t& cp);

// "U+301C" style name of a code point, with the character itself when printable.
std::string DescribeCodePoint(char32_t cp);

} // namespace pelmora::cp932
