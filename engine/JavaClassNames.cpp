#include "JavaClassNames.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "Cp932.h"

namespace pelmora {

namespace {

struct IdentifierRange {
    char32_t first, last;
};

// Ranges in code point order, from the JDK (see the script named in the file).
#include "JavaIdentifierTables.inc"

template <std::size_t N> bool InTable(char32_t c, const IdentifierRange (&table)[N]) {
    const auto* it = std::upper_bound(std::begin(table), std::end(table), c,
                                      [](char32_t v, const IdentifierRange& r) { return v < r.first; });
    return it != std::begin(table) && c <= std::prev(it)->last;
}

// The code page 932 bytes of the character that starts at `pos` in `name`.
std::string CharAt(std::string_view name, std::size_t pos) {
    return std::string(name.substr(pos, cp932::CharLength(name, pos)));
}

// Most names are ASCII: their characters are looked up in a table made from the ranges once.
struct AsciiIdentifierTable {
    std::array<bool, 0x80> start{}, part{};
    AsciiIdentifierTable() {
        for (char32_t c = 0; c < 0x80; ++c) {
            start[c] = InTable(c, kJavaIdentifierStart);
            part[c] = InTable(c, kJavaIdentifierPart);
        }
    }
};

const AsciiIdentifierTable& Ascii() {
    static const AsciiIdentifierTable table;
    return table;
}

} // namespace

bool IsJavaIdentifierStart(char32_t c) {
    return c < 0x80 ? Ascii().start[c] : InTable(c, kJavaIdentifierStart);
}

bool IsJavaIdentifierPart(char32_t c) {
    return c < 0x80 ? Ascii().part[c] : InTable(c, kJavaIdentifierPart);
}

JavaNameCheck CheckJavaIdentifier(std::string_view id) {
    if (id.empty())
        return {JavaNameFault::Empty, {}};
    const AsciiIdentifierTable& ascii = Ascii();
    for (std::size_t pos = 0; pos < id.size(); pos += cp932::CharLength(id, pos)) {
        // Bytes below 0x80 are ASCII in code page 932: most names need no decoding and no search.
        const auto b = static_cast<unsigned char>(id[pos]);
        if (b < 0x80) {
            if (!(pos == 0 ? ascii.start[b] : ascii.part[b]))
                return {JavaNameFault::NotIdentifier, CharAt(id, pos)};
            continue;
        }
        const char32_t c = cp932::DecodeAt(id, pos);
        if (c == cp932::kNoCodePoint || !(pos == 0 ? IsJavaIdentifierStart(c) : IsJavaIdentifierPart(c)))
            return {JavaNameFault::NotIdentifier, CharAt(id, pos)};
    }
    if (IsJavaKeyword(id))
        return {JavaNameFault::Keyword, std::string(id)};
    return {};
}

namespace {

constexpr std::string_view kKeywords[] = {
    "_",         "abstract",   "assert",  "boolean",    "break",        "byte",      "case",   "catch",
    "char",      "class",      "const",   "continue",   "default",      "do",        "double", "else",
    "enum",      "extends",    "false",   "final",      "finally",      "float",     "for",    "goto",
    "if",        "implements", "import",  "instanceof", "int",          "interface", "long",   "native",
    "new",       "null",       "package", "private",    "protected",    "public",    "return", "short",
    "static",    "strictfp",   "super",   "switch",     "synchronized", "this",      "throw",  "throws",
    "transient", "true",       "try",     "void",       "volatile",     "while",
};

// Every keyword is 1 to 12 lower-case ASCII letters, or "_". Every row's names are looked up, so
// the words are found by their length and first letter: at most three share both, and most names
// share them with none.
constexpr std::size_t kLongestKeyword = 12;
constexpr std::size_t kKeywordsPerBucket = 3;
constexpr std::size_t KeywordBucket(std::size_t size, char first) {
    return size * 27 + (first == '_' ? 26 : static_cast<std::size_t>(first - 'a'));
}
using KeywordBuckets = std::array<std::array<std::uint8_t, kKeywordsPerBucket>, (kLongestKeyword + 1) * 27>;
constexpr KeywordBuckets MakeKeywordBuckets() {
    KeywordBuckets buckets{}; // entries are word indexes + 1; 0 ends a bucket
    for (std::size_t i = 0; i < std::size(kKeywords); ++i) {
        auto& bucket = buckets[KeywordBucket(kKeywords[i].size(), kKeywords[i][0])];
        std::size_t n = 0;
        while (bucket[n] != 0)
            ++n; // past the end when a bucket overflows: not a constant expression
        bucket[n] = static_cast<std::uint8_t>(i + 1);
    }
    return buckets;
}
constexpr KeywordBuckets kKeywordBuckets = MakeKeywordBuckets();

} // namespace

bool IsJavaKeyword(std::string_view word) {
    if (word.empty() || word.size() > kLongestKeyword ||
        !((word[0] >= 'a' && word[0] <= 'z') || word[0] == '_'))
        return false;
    for (const std::uint8_t entry : kKeywordBuckets[KeywordBucket(word.size(), word[0])]) {
        if (entry == 0)
            return false;
        if (kKeywords[entry - 1] == word)
            return true;
    }
    return false;
}

std::span<const std::string_view> JavaKeywords() {
    return kKeywords;
}

JavaNameCheck CheckClassName(std::string_view name) {
    JavaNameCheck check = CheckJavaIdentifier(name);
    if (!check)
        return check;
    static constexpr std::string_view kRestricted[] = {"var", "yield", "record", "sealed", "permits"};
    if (std::find(std::begin(kRestricted), std::end(kRestricted), name) != std::end(kRestricted))
        return {JavaNameFault::RestrictedType, std::string(name)};
    return {};
}

JavaNameCheck CheckPackageName(std::string_view name) {
    if (name.empty())
        return {};
    // The dot is ASCII and never a trail byte, so the segments are found by a plain search.
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        const std::string_view segment =
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (JavaNameCheck check = CheckJavaIdentifier(segment); !check)
            return check;
        if (dot == std::string_view::npos)
            return {};
        start = dot + 1;
    }
}

} // namespace pelmora
