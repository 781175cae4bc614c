#include "Cp932.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Cp932Tables.inc"
#include "PelmoraUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmora::cp932 {

namespace {

constexpr char32_t kNoChar = 0xFFFFFFFF;
constexpr std::uint16_t kNoCode = 0; // 0x0000 is U+0000's own code, handled before the table

// The conversion tables, derived at build time from the C library's "CP932" converter
// (Microsoft's table) by tools/MakeCp932Tables.cpp: bulk conversion is a table look-up per
// character, and no start of a program pays for deriving them (about 5 million instructions and
// two converter modules loaded, a good part of the window's start).
struct Tables {
    const char32_t (&single)[0x100];        // single-byte codes; kNoChar where none
    const char32_t (&dbcs)[0x10000];        // (lead << 8 | trail) -> code point
    const std::uint16_t (&encode)[0x10000]; // BMP code point -> code (byte or lead<<8|trail)
};

const Tables& GetTables() {
    static const Tables tables{generated::kSingle, generated::kDbcs, generated::kEncode};
    return tables;
}

// Writes a code point's UTF-8 at `d`; the end of what was written.
inline char* PutUtf8(char* d, char32_t cp) {
    if (cp < 0x80) {
        *d = static_cast<char>(cp);
        return d + 1;
    }
    if (cp < 0x800) {
        d[0] = static_cast<char>(0xC0 | cp >> 6);
        d[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return d + 2;
    }
    if (cp < 0x10000) {
        d[0] = static_cast<char>(0xE0 | cp >> 12);
        d[1] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        d[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return d + 3;
    }
    d[0] = static_cast<char>(0xF0 | cp >> 18);
    d[1] = static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    d[2] = static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    d[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return d + 4;
}

void AppendUtf8(std::string& out, char32_t cp) {
    char b[4];
    out.append(b, static_cast<std::size_t>(PutUtf8(b, cp) - b));
}

// Decodes one UTF-8 sequence at `pos`; returns its length, or 0 when it is not valid UTF-8
// (overlong forms, surrogates and values past U+10FFFF included).
std::size_t NextUtf8(std::string_view s, std::size_t pos, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        cp = b0;
        return 1;
    }
    std::size_t len;
    char32_t min;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size())
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(s[pos + i]);
        if ((b & 0xC0) != 0x80)
            return 0;
        cp = cp << 6 | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// Moves the line/column counters over one character; CR LF, LF and CR each end a line.
struct Position {
    std::size_t line = 1, column = 1;
    bool afterCr = false;
    void Advance(char32_t c) {
        if (c == '\n' && afterCr) {
            afterCr = false;
            return;
        }
        afterCr = c == '\r';
        if (c == '\n' || c == '\r') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
};

std::string Hex(unsigned v, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, v);
    return buf;
}

} // namespace

std::size_t DecodeUtf8At(std::string_view s, std::size_t pos, char32_t& cp) {
    return NextUtf8(s, pos, cp);
}

std::size_t FindOnBoundary(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
    if (needle.empty() || from > hay.size())
        return std::string_view::npos;
    std::size_t boundary = from; // a known character boundary at or before the candidate
    for (;;) {
        const std::size_t found = hay.find(needle, from);
        if (found == std::string_view::npos)
            return found;
        while (boundary < found)
            boundary += CharLength(hay, boundary);
        if (boundary == found)
            return found;
        // The candidate starts on a trail byte; look again from the next boundary.
        from = boundary;
    }
}

std::size_t EncodedLength(char32_t cp) {
    if (cp < 0x80)
        return 1;
    const std::uint16_t code = cp < 0x10000 ? GetTables().encode[cp] : kNoCode;
    return (code != kNoCode && code <= 0xFF) ? 1 : 2;
}

std::size_t EncodedLength(std::string_view utf8) {
    std::size_t bytes = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t len = NextUtf8(utf8, i, cp);
        if (len == 0) {
            bytes += 2;
            ++i;
            continue;
        }
        bytes += EncodedLength(cp);
        i += len;
    }
    return bytes;
}

char32_t DecodeAt(std::string_view s, std::size_t pos) {
    const Tables& t = GetTables();
    const auto b = static_cast<unsigned char>(s[pos]);
    if (CharLength(s, pos) == 1)
        return t.single[b]; // kNoChar for a lone lead byte
    return t.dbcs[static_cast<std::size_t>(b) << 8 | static_cast<unsigned char>(s[pos + 1])];
}

std::string_view UpperCaseFirst(std::string_view text, char (&buf)[2]) {
    if (text.empty())
        return text;
    const std::size_t len = CharLength(text, 0);
    const char32_t cp = DecodeAt(text, 0);
    char32_t upper = cp;
    if ((cp >= 'a' && cp <= 'z') || (cp >= 0xFF41 && cp <= 0xFF5A) ||
        (cp >= 0x03B1 && cp <= 0x03C9 && cp != 0x03C2) || (cp >= 0x0430 && cp <= 0x044F))
        upper = cp - 0x20; // the upper-case letters stand 0x20 before these in Unicode
    else if (cp == 0x0451)
        upper = 0x0401; // ё
    if (upper == cp)
        return text.substr(0, len);
    const std::uint16_t code = upper < 0x10000 ? GetTables().encode[upper] : kNoCode;
    if (code == kNoCode)
        return text.substr(0, len);
    const std::size_t codeLen = code <= 0xFF ? 1 : 2;
    if (codeLen != len)
        return text.substr(0, len);
    if (codeLen == 1) {
        buf[0] = static_cast<char>(code);
    } else {
        buf[0] = static_cast<char>(code >> 8);
        buf[1] = static_cast<char>(code & 0xFF);
    }
    return {buf, codeLen};
}

std::string DescribeCodePoint(char32_t cp) {
    std::string s = "U+" + Hex(static_cast<unsigned>(cp), 4);
    if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0) && !(cp >= 0xD800 && cp <= 0xDFFF) &&
        cp <= 0x10FFFF) {
        s += " '";
        AppendUtf8(s, cp);
        s += "'";
    }
    return s;
}

namespace {

// Fills `error` for the character at `at` of `utf8`, which UTF-8 to code page 932 could not take
// (`cp` 0: not valid UTF-8). Its line and column are counted only now: everything before it
// converted, so it is valid UTF-8.
void DescribeUnconvertible(std::string_view utf8, std::size_t at, char32_t cp, std::size_t firstLine,
                           ConversionError* error) {
    if (error == nullptr)
        return;
    Position where;
    where.line = firstLine;
    for (std::size_t i = 0; i < at;) {
        char32_t c = 0;
        const std::size_t len = NextUtf8(utf8, i, c);
        where.Advance(c);
        i += len;
    }
    if (cp == 0) {
        *error = ConversionError{where.line, where.column, at, 0,
                                 "invalid UTF-8 byte 0x" + Hex(static_cast<unsigned char>(utf8[at]), 2) +
                                     " at line " + std::to_string(where.line) + ", column " +
                                     std::to_string(where.column)};
    } else {
        *error = ConversionError{where.line, where.column, at, cp,
                                 "character " + DescribeCodePoint(cp) + " at line " +
                                     std::to_string(where.line) + ", column " + std::to_string(where.column) +
                                     " cannot be written in code page 932"};
    }
}

#if defined(__SSE2__)
constexpr std::size_t kAsciiBlock = 16;
#else
constexpr std::size_t kAsciiBlock = 8;
#endif

// Copies the run of ASCII at s + i a block at a time, each block stored whole and the output moved
// on by the part of it that is ASCII, so the output needs room for a block past what it keeps.
// Stops at the first byte with its high bit set or when less than a block is left before limit.
inline void CopyAsciiBlocks(const char* s, std::size_t& i, std::size_t limit, char*& d) {
#if defined(__SSE2__)
    while (i + 16 <= limit) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), x);
        const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
        if (high != 0) {
            const auto ascii = static_cast<std::size_t>(__builtin_ctz(high));
            i += ascii;
            d += ascii;
            break;
        }
        i += 16;
        d += 16;
    }
#else
    while (i + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, s + i, 8);
        std::memcpy(d, &word, 8);
        if ((word & 0x8080808080808080ULL) != 0) {
            // Little- or big-endian, the first byte in memory with its high bit set.
            std::size_t ascii = 0;
            while ((static_cast<unsigned char>(s[i + ascii]) & 0x80) == 0)
                ++ascii;
            i += ascii;
            d += ascii;
            break;
        }
        i += 8;
        d += 8;
    }
#endif
}

// The code points whose code decodes to another code point (U+00A5 is given the backslash's
// code, say), as bits: looked up for every character converted, this stays in the first-level
// cache where the decoding table would not. Made at compile time from the conversion tables.
struct OneWayBits {
    std::array<std::uint64_t, 0x10000 / 64> bits{};
};

constexpr OneWayBits MakeOneWayBits() {
    OneWayBits o;
    for (std::size_t cp = 0x80; cp < 0x10000; ++cp) {
        const std::uint16_t code = generated::kEncode[cp];
        if (code == kNoCode)
            continue;
        const char32_t back = code > 0xFF ? generated::kDbcs[code] : generated::kSingle[code];
        if (back != cp)
            o.bits[cp >> 6] |= std::uint64_t{1} << (cp & 63);
    }
    return o;
}

constexpr OneWayBits kOneWay = MakeOneWayBits();

constexpr bool SurrogatesHaveNoCode() {
    for (std::size_t cp = 0xD800; cp <= 0xDFFF; ++cp)
        if (generated::kEncode[cp] != kNoCode)
            return false;
    return true;
}

static_assert(SurrogatesHaveNoCode(), "UTF-8 to code page 932 leaves surrogates to the table");

// The double-byte codes of the characters UTF-8 writes in three bytes (U+0800..U+FFFF) whose code
// decodes back to them: kana, kanji and the full-width forms, most of Japanese text. Each is kept
// as its two bytes in the order memory holds them, so that one store writes both, by code point;
// 0 for every other, which the general way takes: no code, a single-byte code (half-width
// katakana), a code that decodes to another character (the sameBack answer is the general way's
// to give), and the code points below U+0800, whose three-byte forms are overlong. Made at compile
// time from the conversion tables, so no program start pays for it.
constexpr bool kLittleEndianHost = std::endian::native == std::endian::little;

struct ThreeByteCodes {
    std::array<std::uint16_t, 0x10000> codes{};
};

constexpr ThreeByteCodes MakeThreeByteCodes() {
    ThreeByteCodes t;
    for (std::size_t cp = 0x800; cp < 0x10000; ++cp) {
        const std::uint16_t code = generated::kEncode[cp];
        if (code <= 0xFF || generated::kDbcs[code] != cp)
            continue;
        const auto lead = static_cast<std::uint16_t>(code >> 8),
                   trail = static_cast<std::uint16_t>(code & 0xFF);
        t.codes[cp] = kLittleEndianHost ? static_cast<std::uint16_t>(trail << 8 | lead) : code;
    }
    return t;
}

constexpr ThreeByteCodes kThreeByteCodes = MakeThreeByteCodes();

} // namespace

std::size_t FromUtf8Into(std::string_view utf8, char* out, ConversionError* error, std::size_t firstLine,
                         bool* sameBack) {
    const std::uint16_t* const encode = GetTables().encode;
    const std::uint16_t* const threeByte = kThreeByteCodes.codes.data();
    std::uint64_t oneWay = 0; // bit 0: some character's code decodes to another
    const char* const s = utf8.data();
    const std::size_t n = utf8.size();
    char* const start = out;
    char* d = start;
    std::size_t i = 0;
    while (i < n) {
        // Runs of ASCII are copied as they are, a block at a time: names, types and layout.
        CopyAsciiBlocks(s, i, n, d);
        while (i < n) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                if (i + kAsciiBlock <= n)
                    break; // back to the blocks
                *d++ = static_cast<char>(b);
                ++i;
                continue;
            }
            // A run of Japanese text: each character read as one word, its form (a three-byte lead
            // and two continuation bytes) told by one test, its code by one look-up, both bytes
            // stored at once. The word's fourth byte is not used but must be in the text, so the
            // text's last character goes the general way, as does anything the table leaves out.
            while (i + 4 <= n) {
                std::uint32_t word;
                std::memcpy(&word, s + i, 4);
                if constexpr (!kLittleEndianHost)
                    word = __builtin_bswap32(word);
                if ((word & 0xC0C0F0) != 0x8080E0)
                    break;
                const std::uint32_t cp = (word & 0x0F) << 12 | (word >> 2 & 0xFC0) | (word >> 16 & 0x3F);
                const std::uint16_t code = threeByte[cp];
                if (code == 0)
                    break;
                std::memcpy(d, &code, 2);
                d += 2;
                i += 3;
            }
            if (i >= n || static_cast<unsigned char>(s[i]) < 0x80)
                continue;
            char32_t cp = 0;
            const std::size_t len = NextUtf8(utf8, i, cp);
            const std::uint16_t code = len == 0 || cp >= 0x10000 ? kNoCode : encode[cp];
            if (code == kNoCode) {
                DescribeUnconvertible(utf8, i, len == 0 ? 0 : cp, firstLine, error);
                return kNotConverted;
            }
            if (code > 0xFF)
                *d++ = static_cast<char>(code >> 8);
            *d++ = static_cast<char>(code & 0xFF);
            oneWay |= kOneWay.bits[cp >> 6] >> (cp & 63);
            i += len;
        }
    }
    if (sameBack != nullptr)
        *sameBack = (oneWay & 1) == 0;
    return static_cast<std::size_t>(d - start);
}

bool FromUtf8(std::string_view utf8, std::string& out, ConversionError* error, std::size_t firstLine) {
    // No character takes more bytes in code page 932 than in UTF-8, so the room is the input's,
    // and 16 bytes more that a block of ASCII stored whole may write over.
    out.clear();
    out.resize(utf8.size() + 16);
    const std::size_t n = FromUtf8Into(utf8, out.data(), error, firstLine);
    if (n == kNotConverted)
        return false;
    out.resize(n);
    return true;
}

namespace {

// One character of a conversion from code page 932: its code point, or kNoChar for a byte or pair
// the table leaves empty and for a lead byte with nothing behind it; `len` is the bytes it takes.
char32_t DecodeNext(const Tables& t, std::string_view bytes, std::size_t i, std::size_t& len) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (IsLeadByte(b) && i + 1 < bytes.size()) {
        len = 2;
        return t.dbcs[static_cast<std::size_t>(b) << 8 | static_cast<unsigned char>(bytes[i + 1])];
    }
    len = 1;
    return t.single[b];
}

// How far a conversion of a stretch got: the byte after the last character converted, and whether
// it stopped there at a sequence that is no character (strict conversions only).
struct RunEnd {
    std::size_t pos = 0;
    bool bad = false;
};

// Each character's UTF-8 ready to store: one number that, stored as memory holds it, writes its
// bytes and then their count (0: no character), which the next character writes over. Looked up and
// stored whole, a character costs the converter a load and a store instead of a decoding and an
// encoding. Made at compile time from the conversion tables, so no program start pays for them.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

constexpr std::uint32_t PackUtf8(char32_t cp) {
    if (cp == kNoChar || cp >= 0x10000)
        return 0; // the table holds no code point past U+FFFF
    std::uint32_t b0 = 0, b1 = 0, b2 = 0, len = 0;
    if (cp < 0x80) {
        b0 = cp;
        len = 1;
    } else if (cp < 0x800) {
        b0 = 0xC0 | cp >> 6;
        b1 = 0x80 | (cp & 0x3F);
        len = 2;
    } else {
        b0 = 0xE0 | cp >> 12;
        b1 = 0x80 | (cp >> 6 & 0x3F);
        b2 = 0x80 | (cp & 0x3F);
        len = 3;
    }
    return kLittleEndian ? b0 | b1 << 8 | b2 << 16 | len << 24 : b0 << 24 | b1 << 16 | b2 << 8 | len;
}

constexpr std::size_t PackedLength(std::uint32_t packed) {
    return kLittleEndian ? packed >> 24 : packed & 0xFF;
}

constexpr std::size_t CountLeadBytes() {
    std::size_t n = 0;
    for (unsigned b = 0; b < 256; ++b)
        n += IsLeadByte(static_cast<unsigned char>(b)) ? 1 : 0;
    return n;
}

struct Utf8Tables {
    std::array<std::uint32_t, 256> single{};
    std::array<std::uint8_t, 256> leadRow{}; // 1 + a lead byte's row in `pairs`; 0 for other bytes
    std::array<std::uint32_t, (CountLeadBytes() + 1) << 8> pairs{}; // (row << 8 | trail); row 0 unused
    std::uint32_t replacement = PackUtf8(0xFFFD);
};

constexpr Utf8Tables MakeUtf8Tables() {
    Utf8Tables u;
    for (std::size_t b = 0; b < 256; ++b)
        u.single[b] = PackUtf8(generated::kSingle[b]);
    std::size_t rows = 1;
    for (std::size_t lead = 0; lead < 256; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead)))
            continue;
        u.leadRow[lead] = static_cast<std::uint8_t>(rows);
        for (std::size_t trail = 0; trail < 256; ++trail)
            u.pairs[rows << 8 | trail] = PackUtf8(generated::kDbcs[lead << 8 | trail]);
        ++rows;
    }
    return u;
}

constexpr Utf8Tables kUtf8Tables = MakeUtf8Tables();

// Converts the characters of `bytes` that start in [from, limit) to UTF-8 at `d`, advancing it. A
// double-byte character that starts at limit - 1 is converted whole (its second byte is read from
// `bytes`), so the end may be limit + 1. Every byte read gives at most three bytes of UTF-8, and up
// to kUtf8Slack bytes past the end of what is written may be written over.
// `Strict` stops at the first sequence that is no character; otherwise its first byte becomes
// U+FFFD and the conversion goes on behind it.
template <bool Strict>
RunEnd ConvertToUtf8(std::string_view bytes, std::size_t from, std::size_t limit, char*& out) {
    // Kept in locals: stores through a char pointer could otherwise be any of them.
    const Utf8Tables& u = kUtf8Tables;
    const std::uint32_t* const single = u.single.data();
    const std::uint8_t* const leadRow = u.leadRow.data();
    const std::uint32_t* const pairs = u.pairs.data();
    const char* const s = bytes.data();
    const std::size_t pairEnd = bytes.empty() ? 0 : bytes.size() - 1;
    char* d = out;
    std::size_t i = from;
    while (i < limit) {
        // Generated source is mostly ASCII: runs of it are copied a block at a time, each block
        // stored whole and the output moved on by the part of it that is ASCII.
        CopyAsciiBlocks(s, i, limit, d);
        // The characters up to the next ASCII run, one at a time. A lead byte before the last
        // byte of the text has its second byte behind it; one at the very end is a character of
        // its own, which the single-byte table leaves empty.
        while (i < limit) {
            const auto b = static_cast<unsigned char>(s[i]);
            const std::size_t row = leadRow[b];
            std::uint32_t packed;
            std::size_t len;
            if (row != 0 && i < pairEnd) {
                packed = pairs[row << 8 | static_cast<unsigned char>(s[i + 1])];
                len = 2;
            } else {
                if (b < 0x80 && i + kAsciiBlock <= limit)
                    break; // back to the blocks
                packed = single[b];
                len = 1;
            }
            if (packed == 0) {
                if constexpr (Strict) {
                    out = d;
                    return {i, true};
                }
                // Only the first byte is given up, so a valid character right behind a stray lead
                // byte still comes through.
                packed = u.replacement;
                len = 1;
            }
            std::memcpy(d, &packed, 4);
            d += PackedLength(packed);
            i += len;
        }
    }
    out = d;
    return {i, false};
}

// The error a strict conversion reports for `bytes`, found again only now, by the checker, which
// names the fault and its place in the same words whoever asks: counting lines and columns on the
// way costs the conversion of every valid text more than this costs the rare bad one.
void DescribeFault(std::string_view bytes, ConversionError* error) {
    if (error == nullptr)
        return;
    Checker checker;
    if (!checker.Feed(bytes) || !checker.Finish())
        *error = checker.Error();
}

// Shared decoder: `strict` stops at the first bad sequence, otherwise it becomes U+FFFD.
// The text is converted a slice at a time into a buffer on the stack and appended from there, so
// that a large text takes no more room than its UTF-8.
bool Decode(std::string_view bytes, std::string& out, ConversionError* error, bool strict) {
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 2);
    constexpr std::size_t kSlice = 4096;
    char buf[Utf8Room(kSlice + 1)];
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::size_t limit = std::min(bytes.size(), i + kSlice);
        char* d = buf;
        const RunEnd end =
            strict ? ConvertToUtf8<true>(bytes, i, limit, d) : ConvertToUtf8<false>(bytes, i, limit, d);
        out.append(buf, static_cast<std::size_t>(d - buf));
        if (end.bad) {
            DescribeFault(bytes, error);
            return false;
        }
        i = end.pos;
    }
    return true;
}

} // namespace

namespace {

constexpr bool IsTrailByte(unsigned char c) noexcept {
    return c >= 0x40 && c <= 0xFC && c != 0x7F;
}

std::string Where(std::size_t line, std::size_t column) {
    return " at line " + std::to_string(line) + ", column " + std::to_string(column);
}

} // namespace

bool Checker::Fail(std::string message) {
    error_.line = line_;
    error_.column = column_;
    error_.codePoint = 0;
    error_.message = std::move(message);
    return false;
}

bool Checker::CheckPair(unsigned char lead, unsigned char trail) {
    if (!IsTrailByte(trail))
        return Fail("byte 0x" + Hex(lead, 2) + Where(line_, column_) +
                    " starts a double-byte character, but the byte after it, 0x" + Hex(trail, 2) +
                    ", cannot end one: not code page 932");
    if (GetTables().dbcs[lead << 8 | trail] == kNoChar)
        return Fail("bytes 0x" + Hex(lead, 2) + " 0x" + Hex(trail, 2) + Where(line_, column_) +
                    " are no character of code page 932");
    return true;
}

namespace {

// The pairs of a lead byte and a second byte that make a character, as bits: looked up for every
// double-byte character checked, this stays in the first-level cache where the decoding table
// would not. Made at compile time from the conversion tables.
struct PairBits {
    std::array<std::uint64_t, 0x10000 / 64> bits{};
};

constexpr PairBits MakePairBits() {
    PairBits p;
    for (std::size_t lead = 0; lead < 0x100; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (std::size_t trail = 0; trail < 0x100; ++trail) {
            const std::size_t code = lead << 8 | trail;
            if (IsTrailByte(static_cast<unsigned char>(trail)) && generated::kDbcs[code] != kNoChar)
                p.bits[code >> 6] |= std::uint64_t{1} << (code & 63);
        }
    }
    return p;
}

constexpr PairBits kPairs = MakePairBits();

// Whether every character of `s` from `i` on is code page 932, read without counting lines: ASCII
// a block at a time, a double-byte character by one look-up. A lead byte that ends the text is no
// fault here; it is returned in `trailingLead` (else -1). `pairs` counts the double-byte characters.
bool AllCharacters(const char* s, std::size_t size, std::size_t i, int& trailingLead, std::size_t& pairs) {
    const char32_t* const single = generated::kSingle;
    const std::uint64_t* const pairBits = kPairs.bits.data();
    trailingLead = -1;
    while (i < size) {
#if defined(__SSE2__)
        while (i + 16 <= size) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const auto high = static_cast<unsigned>(_mm_movemask_epi8(x));
            if (high != 0) {
                i += static_cast<std::size_t>(__builtin_ctz(high));
                break;
            }
            i += 16;
        }
#endif
        while (i < size) {
            const auto b = static_cast<unsigned char>(s[i]);
            if (b < 0x80) {
                ++i;
                if (i + 16 <= size)
                    break; // back to the blocks
                continue;
            }
            if (IsLeadByte(b)) {
                if (i + 1 >= size) {
                    trailingLead = b;
                    return true;
                }
                const std::size_t code =
                    static_cast<std::size_t>(b) << 8 | static_cast<unsigned char>(s[i + 1]);
                if ((pairBits[code >> 6] >> (code & 63) & 1) == 0)
                    return false;
                ++pairs;
                i += 2;
            } else {
                if (single[b] == kNoChar)
                    return false;
                ++i;
            }
        }
    }
    return true;
}

// The lines `s` ends (CR LF, a lone LF, a lone CR), the first byte counted as following a CR when
// `afterCr`. A line-break byte is never part of a double-byte character, so they are counted as
// bytes, a block at a time.
std::size_t CountLineBreaks(const char* s, std::size_t size, bool afterCr) {
    std::size_t lines = 0, i = 0;
    unsigned carry = afterCr ? 1 : 0; // the byte before the block is a CR
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; i + 16 <= size; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr)));
        const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
        // Both counts in one: the CRs in the low 16 bits, the LFs that end a line above them.
        lines += CountBits(crs | std::uint64_t{lfs & ~(crs << 1 | carry)} << 16);
        carry = crs >> 15;
    }
#endif
    for (; i < size; ++i) {
        const char c = s[i];
        lines += c == '\r' || (c == '\n' && carry == 0) ? 1 : 0;
        carry = c == '\r' ? 1 : 0;
    }
    return lines;
}

} // namespace

bool Checker::Feed(std::string_view part) {
    // Most text is valid: it is checked first without counting lines and columns, which are then
    // moved over the whole part at once. A part with a fault is gone through again, counting, so
    // that the fault is named where it stands.
    const char* const data = part.data();
    const std::size_t size = part.size();
    if (size == 0)
        return true;
    std::size_t from = 0;
    bool afterCr = afterCr_;
    if (pendingLead_ >= 0) {
        // The character began in the previous part: it ends here, and is no line break.
        const std::size_t code =
            static_cast<std::size_t>(pendingLead_) << 8 | static_cast<unsigned char>(data[0]);
        if ((kPairs.bits[code >> 6] >> (code & 63) & 1) == 0)
            return FeedCounting(part);
        from = 1;
        afterCr = false;
    }
    int trailingLead = -1;
    std::size_t pairs = 0;
    if (!AllCharacters(data, size, from, trailingLead, pairs))
        return FeedCounting(part);
    const std::size_t end = trailingLead >= 0 ? size - 1 : size; // the characters end here
    const std::size_t lines = CountLineBreaks(data + from, end - from, afterCr);
    if (lines == 0) {
        // One line: a column for every character, the one completed first included, except the
        // line feed of a CR LF whose CR ended the previous part.
        std::size_t chars = end - from - pairs + from;
        if (afterCr && from < end && data[from] == '\n')
            --chars;
        column_ += chars;
        if (end > 0)
            afterCr_ = false;
    } else {
        line_ += lines;
        // The characters after the last line break, which starts a character of its own.
        std::size_t last = end;
        while (data[last - 1] != '\n' && data[last - 1] != '\r')
            --last;
        std::size_t chars = 0;
        for (std::size_t i = last; i < end; i += IsLeadByte(static_cast<unsigned char>(data[i])) ? 2 : 1)
            ++chars;
        column_ = 1 + chars;
        afterCr_ = chars == 0 && data[last - 1] == '\r';
    }
    pendingLead_ = trailingLead;
    offset_ += size;
    return true;
}

bool Checker::FeedCounting(std::string_view part) {
    const Tables& t = GetTables();
    std::size_t i = 0;
    if (pendingLead_ >= 0 && !part.empty()) {
        // The character began in the previous part; it is where that part left the counters.
        const auto lead = static_cast<unsigned char>(pendingLead_);
        const auto trail = static_cast<unsigned char>(part[0]);
        error_.byteOffset = offset_ - 1;
        if (!CheckPair(lead, trail))
            return false;
        pendingLead_ = -1;
        ++column_;
        afterCr_ = false;
        i = 1;
    }
    const std::size_t size = part.size();
    const char* data = part.data();
    while (i < size) {
        const auto b = static_cast<unsigned char>(data[i]);
        if (b < 0x80) {
            // The counters move with every character, so a fault far into the rows names its place
            // at once; an ASCII byte is one character.
            if (b == '\n') {
                if (!afterCr_) {
                    ++line_;
                    column_ = 1;
                }
                afterCr_ = false;
            } else if (b == '\r') {
                ++line_;
                column_ = 1;
                afterCr_ = true;
            } else {
                ++column_;
                afterCr_ = false;
            }
            ++i;
            continue;
        }
        error_.byteOffset = offset_ + i;
        if (IsLeadByte(b)) {
            if (i + 1 >= size) {
                pendingLead_ = b;
                break;
            }
            if (!CheckPair(b, static_cast<unsigned char>(data[i + 1])))
                return false;
            i += 2;
        } else {
            if (t.single[b] == kNoChar)
                return Fail("byte 0x" + Hex(b, 2) + Where(line_, column_) +
                            " is not a code page 932 character");
            ++i;
        }
        ++column_;
        afterCr_ = false;
    }
    offset_ += size;
    return true;
}

bool Checker::Finish() {
    if (pendingLead_ < 0)
        return true;
    error_.byteOffset = offset_ - 1;
    return Fail("byte 0x" + Hex(static_cast<unsigned>(pendingLead_), 2) + Where(line_, column_) +
                " starts a double-byte character, but the text ends after it: not code page 932");
}

bool ToUtf8(std::string_view bytes, std::string& out, ConversionError* error) {
    return Decode(bytes, out, error, true);
}

std::string ToUtf8Lossy(std::string_view bytes) {
    std::string out;
    Decode(bytes, out, nullptr, false);
    return out;
}

std::size_t ToUtf8Into(std::string_view bytes, char* out, ConversionError* error) {
    char* d = out;
    if (ConvertToUtf8<true>(bytes, 0, bytes.size(), d).bad) {
        DescribeFault(bytes, error);
        return kNotConverted;
    }
    return static_cast<std::size_t>(d - out);
}

std::size_t ToUtf16Lossy(std::string_view bytes, char16_t* out) {
    const Tables& t = GetTables();
    char16_t* const start = out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *out++ = b;
            ++i;
            continue;
        }
        std::size_t len = 1;
        char32_t cp = DecodeNext(t, bytes, i, len);
        if (cp == kNoChar) {
            // As ToUtf8Lossy: only the first byte is given up.
            cp = 0xFFFD;
            len = 1;
        }
        if (cp < 0x10000) {
            *out++ = static_cast<char16_t>(cp);
        } else {
            *out++ = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        i += len;
    }
    return static_cast<std::size_t>(out - start);
}

} // namespace pelmora::cp932
