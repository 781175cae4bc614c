// The conventions that decide how pasted rows are read and how the bean source is written.
// Every text is a code page 932 byte string.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Role labels of the column order, stored and compared as text.
inline constexpr std::string_view kRoleItemName = "\x8D\x80\x96\xDA\x96\xBC";                // 項目名
inline constexpr std::string_view kRoleDataType = "\x83\x66\x81\x5B\x83\x5E\x8C\x5E";        // データ型
inline constexpr std::string_view kRoleDescription = "\x90\xE0\x96\xBE";                     // 説明
inline constexpr std::string_view kRoleIgnored = "\x96\xB3\x8E\x8B\x83\x66\x81\x5B\x83\x5E"; // 無視データ

// The four role labels in the order the candidate list shows them.
std::array<std::string, 4> RoleLabels();

struct TypeRow {
    std::string DataType;  // Java type name
    std::string Notation;  // how the sheet writes the type
    std::string InitValue; // what the constructor assigns
    bool operator==(const TypeRow&) const = default;
};

inline constexpr int kTypeTableRows = 21; // row 0 is the header

struct GenerationSettings {
    std::vector<std::string> DocStyle;
    int Separate = 0;      // 0 tab, 1 comma
    int Scope = 1;         // 0 brace on its own line, 1 brace after ")"
    int NullCase = 1;      // 0 guard the assignment against null, 1 always assign
    int ParamNameType = 1; // 0 FixName, 1 ParamPrefix + item name + ParamSuffix
    std::string FixName;
    std::string ParamPrefix;
    std::string ParamSuffix;
    std::array<TypeRow, kTypeTableRows> TypeTable;
    // Each template is the editor's whole text: lines joined by CR LF, with a CR LF after the last
    // line exactly when the text ends with a line break.
    std::string CommentMember;
    std::string CommentGet;
    std::string CommentSet;
    // Template of a whole class file, lines joined like the comment templates (see ClassGenerator).
    std::string ClassTemplate;
    // The class name and package last used for a class file, proposed for the next one.
    std::string ClassName;
    std::string ClassPackage;
    bool Modified = false;

    bool operator==(const GenerationSettings&) const = default;
};

// The settings as the program starts without a settings file (Modified false).
GenerationSettings DefaultSettings();

// A text cut into lines at CR LF, a lone LF or a lone CR, as a multi-line text area splits it. A line
// break at the very end opens no further line; the empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Lines joined back, each followed by CR LF (how templates stand after being filled line by line).
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace pelmora
