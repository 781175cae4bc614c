// Settings survive a save and a load: arbitrary settings are stored over a file holding sections and
// keys the program does not know, and the file read back gives every field as saved (column order,
// choices, names, type table, templates), keeps every unknown key, and saves again to the same
// bytes.
//
// The exemptions are the reading rules of the file format that stored files rely on, and nothing
// else. A field whose written value the reader changes is not compared:
//  - a value with blanks at either end, or whose first and last characters are the same quote
//    character (so a comma list whose first and last items need quotes, or a list of one empty
//    item), loses them;
//  - a value longer than 2,047 bytes is cut;
//  - prefix and suffix are joined by a bare comma but read back as a comma list, so a prefix or a
//    suffix holding a comma, a double quote or a character 0x01..0x20 comes back split;
//  - an item or prefix ending in a lead byte without its second byte is no code page 932 text;
//  - a template of one empty line comes back empty, and a template line longer than 2,047 bytes is
//    cut.
// A value holding a line break or a zero byte (a template line: a zero byte) is refused by the
// save, which then must not have changed the document.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommaList.h"
#include "Cp932.h"
#include "GenerationSettings.h"
#include "IniFile.h"
#include "SettingsFile.h"

using namespace pelmora;

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

std::string Text(FuzzedDataProvider& p, bool lineBreaks) {
    static const std::string_view pieces[] = {
        "a",
        "Zz",
        " ",
        "\t",
        ",",
        "\"",
        "'",
        "=",
        "[",
        "]",
        ";",
        "\x01",
        "\x95\x5C",
        "\x81\x2C",
        "\x81\x22",
        "\x81",
        "\xA6",
        "\x1F",
        "\xE3\x81\x82",
        "\r\n",
        "\n",
        "\r",
        std::string_view("\0", 1),
    };
    std::string out;
    const std::size_t n = p.ConsumeIntegralInRange<std::size_t>(0, 8);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces));
        if (pick == std::size(pieces)) {
            out += std::string(p.ConsumeIntegralInRange<std::size_t>(0, 2100), 'x');
            continue;
        }
        const std::string_view piece = pieces[pick];
        if (!lineBreaks && (piece.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos))
            continue;
        out += piece;
    }
    return out;
}

bool HasLineBreakOrZero(std::string_view s) {
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

// Whether the value reads back as written: no blank at either end, no pair of outer quotes, not
// longer than the read buffer.
bool ReadsBackAsWritten(std::string_view v) {
    if (v.size() > kIniValueBufferSize - 1)
        return false;
    if (v.empty())
        return true;
    if (IsSpaceOrTab(v.front()))
        return false;
    const std::size_t last = cp932::LastCharStart(v);
    if (cp932::CharLength(v, last) == 1 && IsSpaceOrTab(v[last]))
        return false;
    return !(v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && last > 0 && v[last] == v.front() &&
             cp932::CharLength(v, last) == 1);
}

bool AllText(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        if (cp932::EndsInLoneLeadByte(item))
            return false;
    }
    return true;
}

// A character the comma list reader treats as more than text.
bool HasListCharacter(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); i += cp932::CharLength(s, i)) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (cp932::CharLength(s, i) == 1 && (c == ',' || c == '"' || (c >= 0x01 && c <= 0x20)))
            return true;
    }
    return false;
}

std::string Shown(const std::string& text) {
    const auto views = SplitLines(text);
    std::string shown = JoinLines(std::vector<std::string>(views.begin(), views.end()));
    return shown == "\r\n" ? std::string() : shown;
}

struct Unknown {
    std::string section, key, value;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider p(data, size);

    // The file saved over: unknown sections and keys, around the sections the program knows.
    std::vector<Unknown> unknown;
    std::string existing;
    const std::size_t sections = p.ConsumeIntegralInRange<std::size_t>(0, 4);
    bool optionWritten = false;
    for (std::size_t s = 0; s < sections; ++s) {
        const bool option = !optionWritten && p.ConsumeBool();
        const std::string name = option ? "Option" : "U" + std::to_string(s);
        optionWritten = optionWritten || option;
        existing += "[" + name + "]\r\n";
        const std::size_t keys = p.ConsumeIntegralInRange<std::size_t>(0, 3);
        for (std::size_t k = 0; k < keys; ++k) {
            Unknown u{name, "k" + std::to_string(k), Text(p, false)};
            if (u.value.size() > kIniValueBufferSize - 1)
                u.value.resize(kIniValueBufferSize - 1);
            if (cp932::EndsInLoneLeadByte(u.value))
                u.value.pop_back();
            existing += u.key + "=" + u.value + "\r\n";
            unknown.push_back(u);
        }
        if (p.ConsumeBool())
            existing += "[CommentGet]\r\n0=old\r\nx=old\r\n";
    }

    GenerationSettings s = DefaultSettings();
    const auto roles = RoleLabels();
    s.DocStyle.resize(p.ConsumeIntegralInRange<std::size_t>(0, 5));
    for (std::string& d : s.DocStyle)
        d = p.ConsumeBool() ? roles[p.ConsumeIntegralInRange<std::size_t>(0, 3)] : Text(p, true);
    s.Separate = static_cast<SeparatorStyle>(p.ConsumeBool());
    s.Scope = static_cast<ScopeStyle>(p.ConsumeBool());
    s.NullCase = static_cast<NullCaseRule>(p.ConsumeBool());
    s.ParamNameType = static_cast<ParamNaming>(p.ConsumeBool());
    s.MethodNameType = static_cast<MethodNaming>(p.ConsumeBool());
    s.FixName = Text(p, true);
    s.ParamPrefix = Text(p, true);
    s.ParamSuffix = Text(p, true);
    const std::size_t cells = p.ConsumeIntegralInRange<std::size_t>(0, 6);
    for (std::size_t i = 0; i < cells; ++i) {
        TypeRow& row = s.TypeTable[p.ConsumeIntegralInRange<std::size_t>(0, kTypeTableRows - 1)];
        std::string* cell[] = {&row.DataType, &row.Notation, &row.InitValue};
        *cell[p.ConsumeIntegralInRange<std::size_t>(0, 2)] = Text(p, true);
    }
    for (std::string* t : {&s.CommentMember, &s.CommentGet, &s.CommentSet}) {
        if (p.ConsumeBool())
            *t = Text(p, true);
    }

    IniFile ini = IniFile::Parse(existing);
    if (const auto st = StoreSettings(s, ini); !st) {
        bool unstorable = HasLineBreakOrZero(s.FixName) || HasLineBreakOrZero(s.ParamPrefix) ||
                          HasLineBreakOrZero(s.ParamSuffix);
        for (const std::string& d : s.DocStyle)
            unstorable = unstorable || HasLineBreakOrZero(d);
        for (const TypeRow& row : s.TypeTable)
            unstorable = unstorable || HasLineBreakOrZero(row.DataType + row.Notation + row.InitValue);
        for (const std::string* t : {&s.CommentMember, &s.CommentGet, &s.CommentSet})
            unstorable = unstorable || t->find('\0') != std::string::npos;
        Check(unstorable);
        return 0;
    }
    const std::string bytes = ini.Serialize();

    // Saving again over what was saved changes nothing.
    IniFile again = IniFile::Parse(bytes);
    Check(static_cast<bool>(StoreSettings(s, again)));
    Check(again.Serialize() == bytes);

    const IniFile saved = IniFile::Parse(bytes);
    for (const Unknown& u : unknown)
        Check(saved.ReadRaw(u.section, u.key) == u.value);

    GenerationSettings t = DefaultSettings();
    ApplySettings(saved, t);
    Check(t.Separate == s.Separate && t.Scope == s.Scope && t.NullCase == s.NullCase &&
          t.ParamNameType == s.ParamNameType && t.MethodNameType == s.MethodNameType);
    if (ReadsBackAsWritten(WriteCommaList(s.DocStyle)) && AllText(s.DocStyle))
        Check(t.DocStyle == s.DocStyle);
    if (ReadsBackAsWritten(s.FixName))
        Check(t.FixName == s.FixName);
    const std::string joined = s.ParamPrefix + "," + s.ParamSuffix;
    if (ReadsBackAsWritten(joined) && !HasListCharacter(s.ParamPrefix) && !HasListCharacter(s.ParamSuffix) &&
        !cp932::EndsInLoneLeadByte(s.ParamPrefix) && !cp932::EndsInLoneLeadByte(s.ParamSuffix))
        Check(t.ParamPrefix == s.ParamPrefix && t.ParamSuffix == s.ParamSuffix);
    std::string TypeRow::*columns[] = {&TypeRow::DataType, &TypeRow::Notation, &TypeRow::InitValue};
    for (std::string TypeRow::*column : columns) {
        std::vector<std::string> cellsOf;
        for (const TypeRow& row : s.TypeTable)
            cellsOf.push_back(row.*column);
        if (!ReadsBackAsWritten(WriteCommaList(cellsOf)) || !AllText(cellsOf))
            continue;
        for (std::size_t r = 0; r < s.TypeTable.size(); ++r)
            Check(t.TypeTable[r].*column == s.TypeTable[r].*column);
    }
    const std::pair<const std::string*, const std::string*> templates[] = {
        {&s.CommentMember, &t.CommentMember}, {&s.CommentGet, &t.CommentGet}, {&s.CommentSet, &t.CommentSet}};
    for (const auto& [written, read] : templates) {
        bool longLine = false;
        for (std::string_view line : SplitLines(*written))
            longLine = longLine || line.size() > kIniValueBufferSize - 1;
        if (!longLine)
            Check(*read == Shown(*written));
    }
    return 0;
}
