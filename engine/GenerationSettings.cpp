/*
 * Builds the default settings and offers small helpers around them: lookups in the column order,
 * and cutting and joining of template text. DefaultSettings fills a GenerationSettings from
 * constants, taking the type table from DefaultTypeTable and the class template from
 * DefaultClassTemplate. Japanese text written here as UTF-8 literals is converted before it is
 * stored, so that the settings hold code page 932 bytes throughout.
 */
#include "GenerationSettings.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "ClassGenerator.h"
#include "Cp932.h"
#include "Cp932Literal.h"

namespace pelmora {

std::array<std::string, 4> RoleLabels() {
    return {std::string(kRoleItemName), std::string(kRoleDataType), std::string(kRoleDescription),
            std::string(kRoleIgnored)};
}

std::array<TypeRow, kTypeTableRows> DefaultTypeTable() {
    std::array<TypeRow, kTypeTableRows> table;
    table[0] = TypeRow{std::string(kTypeColumnNames[0]), std::string(kTypeColumnNames[1]),
                       std::string(kTypeColumnNames[2])};
    // Long and Double start at "0L" and "0.0": a plain "0" is an int literal, which javac refuses
    // to assign to a Long or a Double.
    static constexpr std::string_view kTable[12][3] = {
        {"String", "String", "\"\""}, {"boolean", "boolean", "false"}, {"int", "int", "0"},
        {"short", "short", "0"},      {"double", "double", "0"},       {"List", "List", "null"},
        {"Vector", "Vector", "null"}, {"Boolean", "Boolean", "false"}, {"Integer", "Integer", "0"},
        {"Short", "Short", "0"},      {"Long", "Long", "0L"},          {"Double", "Double", "0.0"},
    };
    // Row 0 holds the header, so entry 0 (String) lands in row 1 and entry 11 (Double) in row 12.
    for (std::size_t row = 0; row < std::size(kTable); ++row)
        table[row + 1] =
            TypeRow{std::string(kTable[row][0]), std::string(kTable[row][1]), std::string(kTable[row][2])};
    // Written in UTF-8 for readability, in code page 932 once compiled; a temporary rather than a
    // constant of its own, which the linker would place beside the conversion tables, far from
    // the rest of what the start reads.
    table[std::size(kTable) + 1] = TypeRow{cp932::FromUtf8Literal("その他").String(), "X", "null"};
    // The last type took row 13, so rows 14 to 20 are returned with three empty strings each.
    return table;
}

bool HasItemNameColumn(const std::vector<std::string>& docStyle) {
    return std::find(docStyle.begin(), docStyle.end(), kRoleItemName) != docStyle.end();
}

// A linear search from the front: with the default order kRoleDataType gives 2, and kRoleIgnored
// gives -1. Callers must rule out -1 before using the result as an index.
int RolePosition(const std::vector<std::string>& docStyle, std::string_view label) {
    for (std::size_t i = 0; i < docStyle.size(); ++i)
        if (docStyle[i] == label)
            return static_cast<int>(i);
    return -1;
}

// Only the item-name column is tested: other roles may be absent or repeated without blocking
// generation.
GenerateBlocker CheckCanGenerate(const GenerationSettings& settings) {
    return HasItemNameColumn(settings.DocStyle) ? GenerateBlocker::Ready : GenerateBlocker::NoItemNameColumn;
}

GenerationSettings DefaultSettings() {
    GenerationSettings s;
    s.DocStyle = {std::string(kRoleItemName), std::string(kRoleDescription), std::string(kRoleDataType)};
    s.Separate = SeparatorStyle::Tab;
    s.Scope = ScopeStyle::BraceAfterHead;
    s.NullCase = NullCaseRule::AssignAlways;
    s.ParamNameType = ParamNaming::PrefixAndSuffix;
    s.MethodNameType = MethodNaming::AsWritten;
    s.FixName = std::string("pValue");
    s.ParamPrefix = std::string("p");
    s.ParamSuffix.clear();
    s.TypeTable = DefaultTypeTable();

    // All three comment templates end with CR LF, so whatever is appended after one starts on a
    // line of its own.
    s.CommentMember = cp932::FromUtf8Literal("\t/**\r\n"
                                             "\t * <p>[説明]</p>\r\n"
                                             "\t */\r\n")
                          .String();
    s.CommentGet = cp932::FromUtf8Literal("\t/**\r\n"
                                          "\t * <p>[説明]取得メソッド</p>\r\n"
                                          "\t *\r\n"
                                          "\t * @return    [説明]\r\n"
                                          "\t * @exception なし\r\n"
                                          "\t */\r\n")
                       .String();
    s.CommentSet = cp932::FromUtf8Literal("\t/**\r\n"
                                          "\t * <p>[説明]設定メソッド</p>\r\n"
                                          "\t *\r\n"
                                          "\t * @param [パラメタ名] [説明]\r\n"
                                          "\t * @exception なし\r\n"
                                          "\t */\r\n")
                       .String();
    s.ClassTemplate = DefaultClassTemplate();
    // The flag takes part in the defaulted operator==, so settings that match these in every text
    // still compare unequal while theirs is true.
    s.Modified = false;
    return s;
}

// The views point into the caller's text, which must stay alive and unchanged while they are used.
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    cp932::ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
    return lines;
}

// The lines a and b become a CR LF b CR LF, and an empty list gives an empty text. Splitting a
// text without a final line break and joining it again therefore adds one.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

} // namespace pelmora
