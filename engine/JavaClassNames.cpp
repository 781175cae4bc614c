#include "JavaClassNames.h"

#include <algorithm>
#include <iterator>

#include "Cp932.h"

namespace pelmora {

namespace {

struct Range {
    char32_t first, last;
};

// Non-ASCII characters that Java 17 lets start an identifier, as far as code page 932 holds any:
// letters, letter numbers, currency signs and connecting punctuation. The katakana middle dot
// (U+30FB, U+FF65) is no longer connecting punctuation in current Unicode, so it is missing here.
constexpr Range kStart[] = {
    {0x00A2, 0x00A5}, {0x0391, 0x03A1}, {0x03A3, 0x03A9}, {0x03B1, 0x03C9}, {0x0401, 0x0401},
    {0x0410, 0x044F}, {0x0451, 0x0451}, {0x203F, 0x2040}, {0x212B, 0x212B}, {0x2160, 0x2188},
    {0x3005, 0x3007}, {0x3021, 0x3029}, {0x3031, 0x3035}, {0x3038, 0x303C}, {0x3041, 0x3096},
    {0x309D, 0x309F}, {0x30A1, 0x30FA}, {0x30FC, 0x30FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
    {0xF900, 0xFAFF}, {0xFF04, 0xFF04}, {0xFF21, 0xFF3A}, {0xFF3F, 0xFF3F}, {0xFF41, 0xFF5A},
    {0xFF66, 0xFF9F}, {0xFFE0, 0xFFE1}, {0xFFE5, 0xFFE6},
};

bool InRanges(char32_t c, const Range* begin, const Range* end) {
    return std::any_of(begin, end, [c](const Range& r) { return c >= r.first && c <= r.last; });
}

bool IsAsciiLetter(char32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsIdentifierStart(char32_t c) {
    if (c < 0x80)
        return IsAsciiLetter(c) || c == '_' || c == '$';
    return InRanges(c, std::begin(kStart), std::end(kStart));
}

bool IsIdentifierPart(char32_t c) {
    if (IsIdentifierStart(c) || (c >= '0' && c <= '9'))
        return true;
    // Control characters other than the blanks are ignorable in identifiers; a name holding one
    // would be invisible in the file, so they are refused.
    return c >= 0xFF10 && c <= 0xFF19; // full-width digits
}

// Decodes one UTF-8 sequence known to be valid; advances `i`.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    char32_t cp = c & (0x7F >> len);
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
        cp = (cp << 6) | (b(i + static_cast<std::size_t>(k)) & 0x3F);
    i += static_cast<std::size_t>(len);
    return cp;
}

// The code page 932 bytes of the character that starts at `pos` in `name`.
std::string CharAt(std::string_view name, std::size_t pos) {
    return std::string(name.substr(pos, cp932::CharLength(name, pos)));
}

// One identifier: its first character may start an identifier, every other may continue one.
JavaNameCheck CheckIdentifier(std::string_view id) {
    if (id.empty())
        return {JavaNameFault::Empty, {}};
    std::string utf8;
    std::size_t cpPos = 0;
    for (std::size_t pos = 0; pos < id.size(); pos += cp932::CharLength(id, pos)) {
        const std::string ch = CharAt(id, pos);
        utf8.clear();
        if (!cp932::ToUtf8(ch, utf8))
            return {JavaNameFault::NotIdentifier, ch};
        std::size_t i = 0;
        const char32_t c = NextCodePoint(utf8, i);
        if (!(cpPos == 0 ? IsIdentifierStart(c) : IsIdentifierPart(c)))
            return {JavaNameFault::NotIdentifier, ch};
        ++cpPos;
    }
    if (IsJavaKeyword(id))
        return {JavaNameFault::Keyword, std::string(id)};
    return {};
}

} // namespace

bool IsJavaKeyword(std::string_view word) {
    static constexpr std::string_view kWords[] = {
        "_",         "abstract",   "assert",  "boolean",    "break",        "byte",      "case",   "catch",
        "char",      "class",      "const",   "continue",   "default",      "do",        "double", "else",
        "enum",      "extends",    "false",   "final",      "finally",      "float",     "for",    "goto",
        "if",        "implements", "import",  "instanceof", "int",          "interface", "long",   "native",
        "new",       "null",       "package", "private",    "protected",    "public",    "return", "short",
        "static",    "strictfp",   "super",   "switch",     "synchronized", "this",      "throw",  "throws",
        "transient", "true",       "try",     "void",       "volatile",     "while",
    };
    return std::find(std::begin(kWords), std::end(kWords), word) != std::end(kWords);
}

JavaNameCheck CheckClassName(std::string_view name) {
    JavaNameCheck check = CheckIdentifier(name);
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
        if (JavaNameCheck check = CheckIdentifier(segment); !check)
            return check;
        if (dot == std::string_view::npos)
            return {};
        start = dot + 1;
    }
}

} // namespace pelmora
