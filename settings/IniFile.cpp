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
// every other byte exactly. The bytes of a double-byte character are compared as they are, so "ア"
// (0x83 0x41) never matches "ャ" (0x83 0x61).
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

// A hash (FNV-1a) that names equal by NamesEqual share: letters are folded where a character
// starts, and a lead byte is no letter, so equal names fold the same bytes.
std::uint64_t HashName(std::string_view name) {
    std::uint64_t h = 14695981039346656037ull;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t len = cp932::CharLength(name, i);
        h = (h ^ static_cast<unsigned char>(FoldAscii(name[i]))) * 1099511628211ull;
        if (len == 2)
            h = (h ^ static_cast<unsigned char>(name[i + 1])) * 1099511628211ull;
        i += len;
    }
    return h;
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

// Byte loops rather than find_first_of, which calls memchr on the set for every byte it looks at.
bool HasLineBreakOrZero(std::string_view s) {
    for (const char c : s) {
        if (c == '\r' || c == '\n' || c == '\0')
            return true;
    }
    return false;
}

std::size_t FindLineEnd(std::string_view s, std::size_t from) {
    for (std::size_t i = from; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n')
            return i;
    }
    return s.size();
}

// Whether a line holds nothing but blanks and tabs (the trimming would leave it empty).
bool IsBlankLine(std::string_view s) {
    for (const char c : s) {
        if (!IsSpaceOrTab(c))
            return false;
    }
    return true;
}

// Why a section or key name could not be read back as written, or nullptr when it can be.
// `delimiter` is what ends the name on its line: "]" for a section, "=" for a key.
const char* NameProblem(std::string_view name, char delimiter) {
    if (name.empty())
        return "it is empty";
    if (HasLineBreakOrZero(name))
        return "it holds a line break or a zero byte";
    if (FindChar(name, delimiter) != std::string_view::npos)
        return delimiter == ']' ? "it holds \"]\"" : "it holds \"=\"";
    // A lead byte without its second byte would swallow the "]" or "=" written after it.
    if (cp932::EndsInLoneLeadByte(name))
        return "it ends in a lead byte without its second byte";
    if (TrimSpacesAndTabs(name).size() != name.size())
        return "it starts or ends with a blank";
    return nullptr;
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
            // "[ Option ]" is the section Option, as the profile functions read it.
            const std::string_view name = TrimSpacesAndTabs(t.substr(p + 1, close - p - 1));
            line.kind = Kind::Section;
            line.nameStart = static_cast<std::size_t>(name.data() - t.data());
            line.nameSize = name.size();
            return line;
        }
    }
    const std::size_t eq = FindChar(t, '=', p);
    if (eq == std::string_view::npos)
        return line;
    // "=value" is a key with an empty name: the profile functions list it among a section's keys.
    const std::string_view name = TrimSpacesAndTabs(t.substr(p, eq - p));
    line.kind = Kind::Key;
    line.nameStart = static_cast<std::size_t>(name.data() - t.data());
    line.nameSize = name.size();
    line.valueStart = eq + 1;
    return line;
}

IniFile IniFile::Parse(std::string_view bytes) {
    IniFile ini;
    std::size_t start = 0;
    // A line ends at CR LF, LF or a CR alone (files saved with the old Macintosh line ends), as the
    // profile functions take them; CR and LF are single bytes in code page 932, never trail bytes.
    while (start < bytes.size()) {
        const std::size_t end = FindLineEnd(bytes, start);
        Line line = Classify(std::string(bytes.substr(start, end - start)));
        ++ini.linesExamined_;
        if (line.kind == Kind::Section) {
            ini.sections_.push_back(Section{std::move(line), {}, {}});
            ini.IndexSectionName(ini.sections_.size() - 1);
        } else {
            ini.sections_.back().body.push_back(std::move(line));
        }
        start = end;
        if (start < bytes.size())
            start += (bytes[start] == '\r' && start + 1 < bytes.size() && bytes[start + 1] == '\n') ? 2 : 1;
    }
    return ini;
}

std::string IniFile::Serialize() const {
    std::size_t size = 0;
    for (const Section& s : sections_) {
        if (s.header)
            size += s.header->text.size() + 2;
        for (const Line& l : s.body)
            size += l.text.size() + 2;
    }
    std::string out;
    out.reserve(size);
    auto put = [&](const Line& l) {
        ++linesExamined_;
        out += l.text;
        out += "\r\n";
    };
    for (const Section& s : sections_) {
        if (s.header)
            put(*s.header);
        for (const Line& l : s.body)
            put(l);
    }
    return out;
}

IniFile::NameIndex::NameIndex() = default;

template <class NameAt>
std::optional<std::size_t> IniFile::NameIndex::Find(std::string_view name, const NameAt& nameAt) const {
    if (slots_.empty())
        return std::nullopt;
    const std::uint64_t h = HashName(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.position == kEmpty)
            return std::nullopt;
        if (slot.hash == h && NamesEqual(nameAt(slot.position), name))
            return slot.position;
    }
}

template <class NameAt>
void IniFile::NameIndex::Add(std::string_view name, std::size_t position, const NameAt& nameAt) {
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 16 : 2 * old.size(), Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.position == kEmpty)
                continue;
            std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
            while (slots_[i].position != kEmpty)
                i = (i + 1) & mask;
            slots_[i] = slot;
        }
    }
    const std::uint64_t h = HashName(name);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    for (; slots_[i].position != kEmpty; i = (i + 1) & mask) {
        if (slots_[i].hash == h && NamesEqual(nameAt(slots_[i].position), name))
            return; // the first of that name stays the one found
    }
    slots_[i] = Slot{h, position};
    ++used_;
}

void IniFile::IndexSectionName(std::size_t at) {
    sectionIndex_.Add(sections_[at].header->Name(), at,
                      [this](std::size_t i) { return sections_[i].header->Name(); });
}

const IniFile::Section* IniFile::FindSection(std::string_view section) const {
    const auto at =
        sectionIndex_.Find(section, [this](std::size_t i) { return sections_[i].header->Name(); });
    return at ? &sections_[*at] : nullptr;
}

IniFile::Section* IniFile::FindSection(std::string_view section) {
    return const_cast<Section*>(std::as_const(*this).FindSection(section));
}

const IniFile::NameIndex& IniFile::KeyIndex(const Section& s) const {
    if (!s.keys) {
        s.keys.emplace();
        const auto nameAt = [&s](std::size_t i) { return s.body[i].Name(); };
        for (std::size_t i = 0; i < s.body.size(); ++i) {
            ++linesExamined_;
            if (s.body[i].kind == Kind::Key)
                s.keys->Add(s.body[i].Name(), i, nameAt);
        }
    }
    return *s.keys;
}

const IniFile::Line* IniFile::FindKey(std::string_view section, std::string_view key) const {
    const Section* s = FindSection(section);
    if (!s)
        return nullptr;
    const auto at = KeyIndex(*s).Find(key, [s](std::size_t i) { return s->body[i].Name(); });
    return at ? &s->body[*at] : nullptr;
}

bool IniFile::HasSection(std::string_view section) const {
    return FindSection(section) != nullptr;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const Line* line = FindKey(section, key);
    if (!line)
        return std::string(def);
    std::string_view v = TrimSpacesAndTabs(std::string_view(line->text).substr(line->valueStart));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'')) {
        const std::size_t last = cp932::LastCharStart(v);
        if (last > 0 && v[last] == v.front() && cp932::CharLength(v, last) == 1)
            v = v.substr(1, last - 1);
    }
    return CutToBuffer(v);
}

std::optional<std::string> IniFile::ReadRaw(std::string_view section, std::string_view key) const {
    const Line* line = FindKey(section, key);
    if (!line)
        return std::nullopt;
    return CutToBuffer(std::string_view(line->text).substr(line->valueStart));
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
    const Section* s = FindSection(section);
    if (!s)
        return keys;
    // Room for the names with their zero bytes, less the zero that ends the list.
    std::size_t room = kIniKeyListBufferSize - 1;
    for (const Line& line : s->body) {
        ++linesExamined_;
        if (line.kind != Kind::Key)
            continue;
        const std::size_t need = line.nameSize + 1;
        if (need > room)
            break;
        room -= need;
        keys.emplace_back(line.Name());
    }
    return keys;
}

WriteStatus IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (const char* problem = NameProblem(section, ']'))
        return WriteStatus::Refused("section name '" + std::string(section) +
                                    "' cannot be written: " + problem);
    const char* keyProblem = NameProblem(key, '=');
    // A key line starting so would read back as a comment or a section header.
    if (!keyProblem && (key.front() == ';' || key.front() == '['))
        keyProblem = "it starts with \";\" or \"[\"";
    if (keyProblem)
        return WriteStatus::Refused("key name '" + std::string(key) + "' cannot be written: " + keyProblem);
    if (HasLineBreakOrZero(value))
        return WriteStatus::Refused("the value of " + std::string(key) +
                                    " holds a line break or a zero byte");

    Section* s = FindSection(section);
    if (!s) {
        Section added;
        added.header = Classify("[" + std::string(section) + "]");
        added.body.push_back(Classify(std::string(key) + "=" + std::string(value)));
        sections_.push_back(std::move(added));
        IndexSectionName(sections_.size() - 1);
        return {};
    }
    const auto nameAt = [s](std::size_t i) { return s->body[i].Name(); };
    if (const auto at = KeyIndex(*s).Find(key, nameAt)) {
        Line& line = s->body[*at];
        // The file's own spelling of the key stays.
        std::string text(line.Name());
        text += '=';
        text += value;
        line = Classify(std::move(text));
        return {};
    }
    // After the section's last line that is not blank. The blank lines behind it are no keys, so
    // the indexes of the keys stay as they are.
    std::size_t insertAt = s->body.size();
    while (insertAt > 0 && IsBlankLine(s->body[insertAt - 1].text)) {
        ++linesExamined_;
        --insertAt;
    }
    s->body.insert(s->body.begin() + static_cast<std::ptrdiff_t>(insertAt),
                   Classify(std::string(key) + "=" + std::string(value)));
    s->keys->Add(key, insertAt, nameAt);
    return {};
}

WriteStatus IniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    return WriteString(section, key, std::to_string(value));
}

void IniFile::EraseSection(std::string_view section) {
    if (!FindSection(section))
        return;
    std::vector<Section> kept;
    kept.reserve(sections_.size());
    for (Section& s : sections_) {
        ++linesExamined_;
        if (!s.header || !NamesEqual(s.header->Name(), section))
            kept.push_back(std::move(s));
    }
    sections_ = std::move(kept);
    sectionIndex_ = NameIndex();
    for (std::size_t i = 1; i < sections_.size(); ++i)
        IndexSectionName(i);
}

} // namespace pelmora
