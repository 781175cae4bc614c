#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PelmoraUtils.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using Pieces = std::vector<std::string>;

TEST(SplitFields, DropsEmptyCellsWhereverTheyStand) {
    struct Case {
        std::string line;
        char sep;
        Pieces pieces;
    };
    const Case cases[] = {
        {"a\tb\tc", '\t', {"a", "b", "c"}},
        {"\ta", '\t', {"a"}},
        {"a\t\tb", '\t', {"a", "b"}},
        {"a\tb\t", '\t', {"a", "b"}},
        {"abc", '\t', {"abc"}},
        {"", '\t', {}},
        {"\t\t", '\t', {}},
        {" a \tb", '\t', {" a ", "b"}},
        // Quotes get no special treatment: the comma inside them splits too.
        {"\"x,y\",z", ',', {"\"x", "y\"", "z"}},
        // Item name in the second cell, data type in the fifth: two neighbouring pieces.
        {"\tName\t\t\tString", '\t', {"Name", "String"}},
        {"a\tb", ',', {"a\tb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.line));
        EXPECT_EQ(SplitFields(c.line, c.sep), c.pieces);
    }
}

TEST(SplitFields, DoubleByteCellsStayWhole) {
    const std::string line = test::Sjis("表示\tソース\t"); // 表 and ソ end in 0x5C
    EXPECT_EQ(SplitFields(line, '\t'), (Pieces{test::Sjis("表示"), test::Sjis("ソース")}));
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutLookingAtInsertedText) {
    struct Case {
        std::string source, keyword, replacement, expected;
    };
    const std::string desc = test::Sjis("[説明]");
    const std::string type = test::Sjis("[データ型]");
    const Case cases[] = {
        {desc + "-" + desc, desc, "X", "X-X"},
        {"no keyword", desc, "X", "no keyword"},
        {"a" + type + "b", type, type, "a" + type + "b"},
        {"<" + desc + ">", desc, desc + desc, "<" + desc + desc + ">"},
        {"aaa", "aa", "b", "ba"},
        {"aaaa", "aa", "b", "bb"},
        {"x" + desc + "y" + desc, desc, "", "xy"},
        {"abc", "", "X", "abc"},
        {"", desc, "X", ""},
        // A keyword that only arises where a replacement meets the text is no occurrence.
        {"aabb", "ab", "", "ab"},
        {"ab", "b", "a", "aa"},
        {"abab", "ab", "b", "bb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Utf8(c.source) + " / " + test::Utf8(c.keyword));
        EXPECT_EQ(ReplaceAll(c.source, c.keyword, c.replacement), c.expected);
    }
}

TEST(ReplaceAll, KeywordBytesInsideADoubleByteCharacterAreNoOccurrence) {
    // ゼ is 0x83 0x5B: its second byte is "[", so "ゼ項目名]" holds the bytes of "[項目名]".
    const std::string keyword = test::Sjis("[項目名]");
    const std::string ze = test::Sjis("ゼ項目名]");
    ASSERT_EQ(ze.substr(1), keyword);
    EXPECT_EQ(ReplaceAll(ze, keyword, "Address"), ze);
    EXPECT_EQ(ReplaceAll(ze + keyword, keyword, "Address"), ze + "Address");
}

} // namespace
} // namespace pelmora
