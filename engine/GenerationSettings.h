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
inline constexpr int kTypeTableColumns = 3;

// Names of the type table's columns (DataType, Notation, InitValue), as the default header row
// holds them: データ型, 表記方法, 初期値.
inline constexpr std::array<std::string_view, kTypeTableColumns> kTypeColumnNames = {
    "\x83\x66\x81\x5B\x83\x5E\x8C\x5E", "\x95\x5C\x8B\x4C\x95\xFB\x96\x40", "\x8F\x89\x8A\xFA\x92\x6C"};

// The four choices keep the numbers the settings file stores them as and the radio groups show
// them at, so a value converts to and from its number with a plain cast.
enum class SeparatorStyle { Tab = 0, Comma = 1 };
enum class ScopeStyle { BraceOnOwnLine = 0, BraceAfterHead = 1 };
enum class NullCaseRule { GuardAgainstNull = 0, AssignAlways = 1 };
enum class ParamNaming { FixedName = 0, PrefixAndSuffix = 1 };
// How get and set methods are named: "get"/"set" and the item name as written (the earlier
// program's way), or the JavaBeans convention that frameworks look for (first letter upper-cased,
// "is" for a primitive boolean's get method).
enum class MethodNaming { AsWritten = 0, JavaBeans = 1 };

struct GenerationSettings {
    std::vector<std::string> DocStyle;
    SeparatorStyle Separate = SeparatorStyle::Tab;
    ScopeStyle Scope = ScopeStyle::BraceAfterHead;
    NullCaseRule NullCase = NullCaseRule::AssignAlways;
    ParamNaming ParamNameType = ParamNaming::PrefixAndSuffix;
    MethodNaming MethodNameType = MethodNaming::AsWritten;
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

// The type table of the defaults: the header row, thirteen types and empty rows.
std::array<TypeRow, kTypeTableRows> DefaultTypeTable();

// Whether a column order holds the item-name column, without which no row yields anything: the
// make-source command and pelmora-gen refuse to generate without it.
bool HasItemNameColumn(const std::vector<std::string>& docStyle);

// The 0-based position of the first entry of the column order equal to `label`, or -1: where a row's
// pieces hold that role (the first occurrence counts).
int RolePosition(const std::vector<std::string>& docStyle, std::string_view label);

// Why settings cannot generate, or Ready when they can.
enum class GenerateBlocker { Ready, NoItemNameColumn };
GenerateBlocker CheckCanGenerate(const GenerationSettings& settings);

// A text cut into lines at CR LF, a lone LF or a lone CR, as a multi-line text area splits it. A line
// break at the very end opens no further line; the empty text has no lines.
std::vector<std::string_view> SplitLines(std::string_view text);

// Lines joined back, each followed by CR LF (how templates stand after being filled line by line).
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace pelmora
