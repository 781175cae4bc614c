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

// Where every line starts, found one byte at a time as cp932::ForEachLine cuts lines: the
// answer NoteLineStarts must give for every `every`-th of them.
std::vector<std::size_t> LineStartsByteByByte(const std::string& text, std::size_t every) {
    std::vector<std::size_t> starts;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size(); ++line) {
        if (line % every == 0)
            starts.push_back(at);
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
        if (at < text.size())
            at += text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    return starts;
}

// Lines ended by CR LF, a lone LF and a lone CR, the breaks at every place in and across the
// 64-byte blocks the breaks are counted in (a CR LF split between two of them, a CR ending one),
// lines longer than a block, a text ending with a break or without.
TEST(NoteLineStarts, EveryNthLineStartAsTheLinesAreCut) {
    struct Case {
        std::string what;
        std::string text;
    };
    std::vector<Case> cases = {
        {"empty", ""},
        {"one line without a break", "abc"},
        {"a break only", "\r\n"},
        {"lone CRs and LFs", "a\rb\nc\r\rd\n\ne\r"},
        {"CR LF and LF CR", "a\r\nb\n\rc\r\n\r\nd"},
        {"a line longer than a block", std::string(200, 'x') + "\r\n" + std::string(130, 'y') + "\n"},
    };
    for (const std::string brk : {"\r\n", "\n", "\r"}) {
        // Lines of every length from 0 to 70, so that breaks fall on every byte of a block.
        std::string text;
        for (int length = 0; length <= 70; ++length)
            text += std::string(static_cast<std::size_t>(length), 'a') + brk;
        const std::string shown = brk == "\r\n" ? "CR LF" : brk == "\n" ? "LF" : "CR";
        cases.push_back({"lines of every length, each ended by " + shown, text});
        cases.push_back(
            {"lines of every length, each ended by " + shown + ", the last by none", text + "end"});
    }
    for (std::size_t at = 60; at <= 66; ++at) {
        std::string text(200, 'x');
        text[at] = '\r';
        text[at + 1] = '\n';
        cases.push_back({"a CR LF about a block's end", text});
        text[at + 1] = 'x';
        cases.push_back({"a lone CR about a block's end", text});
    }
    for (const Case& c : cases) {
        for (const std::size_t every : {std::size_t{1}, std::size_t{3}, std::size_t{16}}) {
            SCOPED_TRACE(c.what + ", every " + std::to_string(every) + " lines");
            std::vector<std::size_t> starts{99}; // appended to, never replaced
            NoteLineStarts(c.text, every, starts);
            std::vector<std::size_t> expected{99};
            for (const std::size_t start : LineStartsByteByByte(c.text, every))
                expected.push_back(start);
            EXPECT_EQ(starts, expected);
        }
    }
}

} // namespace
} // namespace pelmora
