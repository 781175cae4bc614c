#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommaList.h"
#include "SettingsTestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Visible;
using Items = std::vector<std::string>;

// Double-byte characters whose second byte is an ASCII symbol that matters to a byte-wise reader.
const std::string kSo = "\x83\x5C";    // ソ, second byte "\"
const std::string kHyo = "\x95\x5C";   // 表, second byte "\"
const std::string kChoon = "\x81\x5B"; // ー, second byte "["

struct WriteCase {
    const char* name;
    Items items;
    std::string bytes;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// Each list with the exact value it is stored as, and read back from that value.
const WriteCase kWriteCases[] = {
    {"empty list", {}, ""},
    {"one empty item", {""}, "\"\""},
    {"one item", {"a"}, "a"},
    {"two items", {"a", "b"}, "a,b"},
    {"two empty items", {"", ""}, ","},
    {"empty item last", {"a", ""}, "a,"},
    {"empty item between", {"a", "", "b"}, "a,,b"},
    {"blank quoted", {"a b", "c"}, "\"a b\",c"},
    {"tab quoted", {"x", "\t"}, "x,\"\t\""},
    {"control character quoted", {"x", "a\x01"}, "x,\"a\x01\""},
    {"comma quoted", {"x", "a,b"}, "x,\"a,b\""},
    {"quote doubled", {"x", "a\"b"}, "x,\"a\"\"b\""},
    {"empty Java string literal", {"x", "\"\"", "y"}, "x,\"\"\"\"\"\",y"},
    {"double-byte characters unquoted", {kSo, kHyo + "a", kChoon}, kSo + "," + kHyo + "a," + kChoon},
    {"double-byte with blank", {"x", kHyo + " " + kSo}, "x,\"" + kHyo + " " + kSo + "\""},
    {"zero byte is no blank", {std::string("a\0b", 3)}, std::string("a\0b", 3)},
};

class CommaListWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(CommaListWrite, WritesExactBytesAndReadsThemBack) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(Visible(WriteCommaList(c.items)), Visible(c.bytes));
    EXPECT_EQ(ReadCommaList(c.bytes), c.items);
}

INSTANTIATE_TEST_SUITE_P(Table, CommaListWrite, testing::ValuesIn(kWriteCases), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return n;
});

struct ReadCase {
    std::string value;
    Items items;
};

TEST(CommaListRead, ReadsValuesTheWriterNeverProduces) {
    const ReadCase cases[] = {
        {"", {}},
        {"  \t ", {}},
        {",", {"", ""}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}}, // the comma is not the last character, so no empty item
        {"  a , b", {"a", "b"}},
        {"a b", {"a", "b"}}, // an unquoted blank splits the item
        {"a\tb\x01"
         "c",
         {"a", "b", "c"}},
        {"\"a\"b,c", {"a", "b", "c"}}, // text after a closing quote is an item of its own
        {"\"a\" ,b", {"a", "b"}},
        {"\"abc", {"ab"}}, // no closing quote: the rest less its last character
        {"x,\"abc", {"x", "ab"}},
        {"\"", {""}},
        {"\"\"", {""}},
        {"\"a\"\"b", {"a\"\""}}, // unterminated: the rest as it stands, less its last
        {"\"\"\"\"", {"\""}},
        {"a\"b,c", {"a\"b", "c"}}, // a quote inside an unquoted item is plain text
        {"\x81,b", {"\x81,b"}},    // a lead byte takes the comma as its second byte
        {"\x81", {"\x81"}},
        {"\"\x81\"", {""}}, // nor is a quote after a lead byte a closing quote
        {kSo + "," + kHyo + "\"" + kSo + "\"", {kSo, kHyo + "\"" + kSo + "\""}},
    };
    for (const ReadCase& c : cases)
        EXPECT_EQ(ReadCommaList(c.value), c.items) << "value: " << Visible(c.value);
}

TEST(CommaListRead, TypeTableColumnOfTheDefaults) {
    const Items items =
        ReadCommaList(Sjis("初期値,\"\"\"\"\"\",false,0,0,0,null,null,false,0,0,0L,0.0,null,,,,,,,"));
    ASSERT_EQ(items.size(), 21u);
    EXPECT_EQ(items[0], Sjis("初期値"));
    EXPECT_EQ(items[1], "\"\"");
    EXPECT_EQ(items[11], "0L");
    EXPECT_EQ(items[13], "null");
    for (std::size_t i = 14; i < 21; ++i)
        EXPECT_EQ(items[i], "") << i;
}

TEST(CommaListRoundTrip, ListsOfAnyItemsComeBack) {
    const Items lists[] = {
        {"", "", "", ""},
        {"a", "", ""},
        {" lead", "trail ", "\"", ",", "a\"\"b"},
        {Sjis("項目名"), Sjis("無視データ"), Sjis("データ型"), Sjis("説明")},
        {Sjis("ソース 表示"), Sjis("能力,ソ"), Sjis("\"ー\"")},
    };
    for (const Items& items : lists)
        EXPECT_EQ(ReadCommaList(WriteCommaList(items)), items) << Visible(WriteCommaList(items));
}

} // namespace
} // namespace pelmora
