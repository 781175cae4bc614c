/*
 * Pins down the engine's settings layer: the labels for column roles, the rule that decides
 * whether generation may start, the default settings, and the splitting and joining of lines.
 * Expected Japanese texts pass through Sjis, so comparisons are made on code page 932 bytes. Each
 * test builds its own settings from DefaultSettings, so none depends on another or on their order.
 */
#include <gtest/gtest.h>

#include "GenerationSettings.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;

TEST(GenerationSettings, RoleLabelsAreTheCodePage932Texts) {
    EXPECT_EQ(kRoleItemName, Sjis("項目名"));
    EXPECT_EQ(kRoleDataType, Sjis("データ型"));
    EXPECT_EQ(kRoleDescription, Sjis("説明"));
    EXPECT_EQ(kRoleIgnored, Sjis("無視データ"));
    EXPECT_EQ(RoleLabels()[0], Sjis("項目名"));
    EXPECT_EQ(RoleLabels()[3], Sjis("無視データ"));
    EXPECT_EQ(kTypeColumnNames[0], Sjis("データ型"));
    EXPECT_EQ(kTypeColumnNames[1], Sjis("表記方法"));
    EXPECT_EQ(kTypeColumnNames[2], Sjis("初期値"));
}

// The item-name rule: only an entry that is exactly the item-name label counts.
TEST(GenerationSettings, CanGenerateOnlyWithAnItemNameColumn) {
    // Position does not matter, but the match is on the whole label: one trailing blank is enough
    // to block generation.
    const struct {
        const char* name;
        std::vector<std::string> docStyle;
        GenerateBlocker expected;
    } cases[] = {
        {"defaults", DefaultSettings().DocStyle, GenerateBlocker::Ready},
        {"item name alone", {Sjis("項目名")}, GenerateBlocker::Ready},
        {"item name last", {Sjis("説明"), Sjis("無視データ"), Sjis("項目名")}, GenerateBlocker::Ready},
        {"empty order", {}, GenerateBlocker::NoItemNameColumn},
        {"no item name", {Sjis("データ型"), Sjis("説明")}, GenerateBlocker::NoItemNameColumn},
        {"label with a blank", {Sjis("項目名 ")}, GenerateBlocker::NoItemNameColumn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GenerationSettings s = DefaultSettings();
        s.DocStyle = c.docStyle;
        EXPECT_EQ(CheckCanGenerate(s), c.expected);
        // Only DocStyle departs from the defaults here, so the column test alone must decide
        // whether the result is Ready.
        EXPECT_EQ(HasItemNameColumn(c.docStyle), c.expected == GenerateBlocker::Ready);
    }
}

TEST(GenerationSettings, Defaults) {
    const GenerationSettings s = DefaultSettings();
    // The outer parentheses keep the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(s.DocStyle, (std::vector<std::string>{Sjis("項目名"), Sjis("説明"), Sjis("データ型")}));
    EXPECT_EQ(s.Separate, SeparatorStyle::Tab);
    EXPECT_EQ(s.Scope, ScopeStyle::BraceAfterHead);
    EXPECT_EQ(s.NullCase, NullCaseRule::AssignAlways);
    EXPECT_EQ(s.ParamNameType, ParamNaming::PrefixAndSuffix);
    EXPECT_EQ(s.FixName, "pValue");
    EXPECT_EQ(s.ParamPrefix, "p");
    EXPECT_EQ(s.ParamSuffix, "");
    EXPECT_FALSE(s.Modified);

    // Row 0 holds the column headings and row 13 the その他 entry, so the Java types stand in rows 1
    // to 12.
    const TypeRow expected[14] = {
        {Sjis("データ型"), Sjis("表記方法"), Sjis("初期値")},
        {"String", "String", "\"\""},
        {"boolean", "boolean", "false"},
        {"int", "int", "0"},
        {"short", "short", "0"},
        {"double", "double", "0"},
        {"List", "List", "null"},
        {"Vector", "Vector", "null"},
        {"Boolean", "Boolean", "false"},
        {"Integer", "Integer", "0"},
        {"Short", "Short", "0"},
        {"Long", "Long", "0L"},
        {"Double", "Double", "0.0"},
        {Sjis("その他"), "X", "null"},
    };
    for (int row = 0; row < kTypeTableRows; ++row) {
        SCOPED_TRACE(row);
        // Rows from 14 on must equal an empty TypeRow; the condition also keeps the index inside
        // expected.
        EXPECT_EQ(s.TypeTable[row], row < 14 ? expected[row] : TypeRow{});
    }
    EXPECT_EQ(DefaultTypeTable(), s.TypeTable);

    EXPECT_EQ(s.CommentMember, Sjis("\t/**\r\n\t * <p>[説明]</p>\r\n\t */\r\n"));
    EXPECT_EQ(s.CommentGet,
              Sjis("\t/**\r\n\t * <p>[説明]取得メソッド</p>\r\n\t *\r\n\t * @return    [説明]\r\n"
                   "\t * @exception なし\r\n\t */\r\n"));
    EXPECT_EQ(s.CommentSet,
              Sjis("\t/**\r\n\t * <p>[説明]設定メソッド</p>\r\n\t *\r\n\t * @param [パラメタ名] [説明]\r\n"
                   "\t * @exception なし\r\n\t */\r\n"));
}

TEST(GenerationSettings, SplitLinesAndJoinLines) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SplitLines(""), V{});
    EXPECT_EQ(SplitLines("a"), V{"a"});
    EXPECT_EQ(SplitLines("a\r\n"), V{"a"});
    // A break ends a line rather than separating two: the first CR LF ends "a", the second ends an
    // empty line, and nothing follows it.
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (V{"a", ""}));
    EXPECT_EQ(SplitLines("a\nb\rc\r\nd"), (V{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("\r\n"), V{""});
    // The last line gets its CR LF too, so splitting this result gives the same three lines back.
    EXPECT_EQ(JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(JoinLines({}), "");
}

} // namespace
} // namespace pelmora
