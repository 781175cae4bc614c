#include "IniFile.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <utility>

#include "Cp932.h"

namespace pelmora {

namespace {

// What the private-profile functions trim around names and values: the space and the tab only.
bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

char FoldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Names compare as the Windows functions compare them here: ASCII letters without regard to case,
// every other byte exactly. The bytes of a double-byte character are compared as they are, so
// "ア" (0x83 0x41) never matches "ャ" (0x83 0x61).
bool NamesEqual(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size();) {
        const std::size_t len = cp932::CharLength(a, i);
        if (len == 2) {
            if (cp932::CharLength(b, i) != 2 || a[i] != b[i] || a[i + 1] != b[i + 1])
                return false;
        } else if (FoldAscii(a[i]) != FoldAscii(b[i])) {
            return false;
        }
        i += len;
    }
    return true;
}

// Blanks and tabs dropped at both ends, judged character by character.
std::string_view TrimSpacesAndTabs(std::string_view s) {
    std::size_t first = 0;
    while (first < s.size() && IsSpaceOrTab(s[first]))
        ++first;
    std::size_t end = first;
    for (std::size_t i = first; i < s.size();) {
        const std::size_t len = cp932::CharLength(s, i);
        if (len == 2 || !IsSpaceOrTab(s[i]))
            end = i + len;
        i += len;
    }
    return s.substr(first, end - first);
}

// At most 2,047 bytes, cut on a character boundary so that no half character comes back.
std::string CutToBuffer(std::string_view s) {
    return std::string(cp932::CutToBytes(s, kIniValueBufferSize - 1));
}

// Position of the first single-byte character `c` at or after `from`, or npos.
std::size_t FindChar(std::string_view s, char c, std::size_t from = 0) {
    for (std::size_t i = from; i < s.size(); i += cp932::CharLength(s, i)) {
        if (s[i] == c && cp932::CharLength(s, i) == 1)
            return i;
    }
    return std::string_view::npos;
}

bool HasLineBreakOrZero(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

IniStatus Refuse(std::string message) {
    return IniStatus{false, std::move(message)};
}

} // namespace

IniFile::Line IniFile::Classify(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view t = line.text;
    std::size_t p = 0;
    while (p < t.size() && IsSpaceOrTab(t[p]))
        ++p;
    if (p == t.size() || t[p] == ';')
        return line; // blank line or comment
    if (t[p] == '[') {
        // The name runs to the last "]"; a line with none is no header.
        std::size_t close = std::string_view::npos;
        for (std::size_t i = p + 1; i < t.size(); i += cp932::CharLength(t, i)) {
            if (t[i] == ']' && cp932::CharLength(t, i) == 1)
                close = i;
        }
        if (close != std::string_view::npos) {
            line.kind = Kind::Section;
            line.name.assign(t.substr(p + 1, close - p - 1));
            return line;
        }
    }
    const std::size_t eq = FindChar(t, '=', p);
    if (eq == std::string_view::npos)
        return line;
    const std::string_view name = TrimSpacesAndTabs(t.substr(p, eq - p));
    if (name.empty())
        return line;
    line.kind = Kind::Key;
    line.name.assign(name);
    line.valueStart = eq + 1;
    return line;
}

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t nl = bytes.find('\n', start);
        const bool last = nl == std::string_view::npos;
        if (last)
            nl = bytes.size();
        std::size_t end = nl;
        if (end > start && bytes[end - 1] == '\r')
            --end; // the CR of a CR LF pair
        ini.lines_.push_back(Classify(std::string(bytes.substr(start, end - start))));
        start = last ? nl : nl + 1;
    }
    return ini;
}

std::string IniFile::Serialize() const {
    std::size_t size = 0;
    for (const Line& l : lines_)
        size += l.text.size() + 2;
    std::string out;
    out.reserve(size);
    for (const Line& l : lines_) {
        out += l.text;
        out += "\r\n";
    }
    return out;
}

std::optional<std::size_t> IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && NamesEqual(lines_[i].name, section))
            return i;
    }
    return std::nullopt;
}

std::size_t IniFile::SectionEnd(std::size_t header) const {
    std::size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section)
        ++i;
    return i;
}

std::optional<std::size_t> IniFile::FindKey(std::string_view section, std::string_view key) const {
    const auto header = FindSection(section);
    if (!header)
        return std::nullopt;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind == Kind::Key && NamesEqual(lines_[i].name, key))
            return i;
    }
    return std::nullopt;
}

bool IniFile::HasSection(std::string_view section) const {
    return FindSection(section).has_value();
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const auto at = FindKey(section, key);
    if (!at)
        return std::string(def);
    const Line& line = lines_[*at];
    std::string_view v = TrimSpacesAndTabs(std::string_view(line.text).substr(line.valueStart));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) {
        const std::size_t last = cp932::LastCharStart(v);
        if (last > 0 && v[last] == v.front() && cp932::CharLength(v, last) == 1)
            v = v.substr(1, last - 1);
    }
    return CutToBuffer(v);
}

std::optional<std::string> IniFile::ReadRaw(std::string_view section, std::string_view key) const {
    const auto at = FindKey(section, key);
    if (!at)
        return std::nullopt;
    const Line& line = lines_[*at];
    return CutToBuffer(std::string_view(line.text).substr(line.valueStart));
}

int IniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    const std::string text = ReadString(section, key, "");
    std::string_view s = text;
    if (s.empty())
        return def;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (s.starts_with("0x") || s.starts_with("0X")) {
        base = 16;
        s.remove_prefix(2);
    } else if (s.starts_with("$")) {
        base = 16;
        s.remove_prefix(1);
    }
    if (s.empty())
        return def;
    std::uint64_t value = 0;
    for (char c : s) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return def;
        value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFull)
            return def;
    }
    if (base == 16) {
        // Hexadecimal gives the 32-bit pattern, so "$FFFFFFFF" is -1.
        auto bits = static_cast<std::uint32_t>(value);
        if (negative)
            bits = 0u - bits;
        return static_cast<int>(static_cast<std::int32_t>(bits));
    }
    if (negative) {
        if (value > static_cast<std::uint64_t>(INT_MAX) + 1)
            return def;
        return static_cast<int>(-static_cast<std::int64_t>(value));
    }
    if (value > static_cast<std::uint64_t>(INT_MAX))
        return def;
    return static_cast<int>(value);
}

std::vector<std::string> IniFile::ReadSectionKeys(std::string_view section) const {
    std::vector<std::string> keys;
    const auto header = FindSection(section);
    if (!header)
        return keys;
    // Room for the names with their zero bytes, less the zero that ends the list.
    std::size_t room = kIniKeyListBufferSize - 1;
    const std::size_t end = SectionEnd(*header);
    for (std::size_t i = *header + 1; i < end; ++i) {
        if (lines_[i].kind != Kind::Key)
            continue;
        const std::size_t need = lines_[i].name.size() + 1;
        if (need > room)
            break;
        room -= need;
        keys.push_back(lines_[i].name);
    }
    return keys;
}

IniStatus IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (section.empty() || HasLineBreakOrZero(section) || FindChar(section, ']') != std::string_view::npos ||
        cp932::EndsInLoneLeadByte(section) || TrimSpacesAndTabs(section).size() != section.size())
        return Refuse("section name '" + std::string(section) + "' cannot be written");
    if (key.empty() || HasLineBreakOrZero(key) || FindChar(key, '=') != std::string_view::npos ||
        cp932::EndsInLoneLeadByte(key) || TrimSpacesAndTabs(key).size() != key.size() || key.front() == ';' ||
        key.front() == '[')
        return Refuse("key name '" + std::string(key) + "' cannot be written");
    if (HasLineBreakOrZero(value))
        return Refuse("the value of " + std::string(key) + " holds a line break or a zero byte");

    const auto header = FindSection(section);
    if (!header) {
        lines_.push_back(Classify("[" + std::string(section) + "]"));
        lines_.push_back(Classify(std::string(key) + "=" + std::string(value)));
        return {};
    }
    const std::size_t end = SectionEnd(*header);
    std::size_t insertAt = *header + 1;
    for (std::size_t i = *header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Key && NamesEqual(line.name, key)) {
            // The file's own spelling of the key stays.
            line = Classify(line.name + "=" + std::string(value));
            return {};
        }
        if (!TrimSpacesAndTabs(line.text).empty())
            insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Classify(std::string(key) + "=" + std::string(value)));
    return {};
}

IniStatus IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(std::string_view section) {
    std::vector<Line> kept;
    kept.reserve(lines_.size());
    bool erasing = false;
    for (Line& line : lines_) {
        if (line.kind == Kind::Section)
            erasing = NamesEqual(line.name, section);
        if (!erasing)
            kept.push_back(std::move(line));
    }
    lines_ = std::move(kept);
}

} // namespace pelmora
