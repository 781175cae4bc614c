/*
 * Checks how an INI document held in memory is parsed, read, changed and written out again,
 * without touching the disk. Read cases look a key up in parsed text, often a single line that
 * OneKey wraps in a section; write cases parse a small document, change it and compare the whole
 * serialized text, so lines that must stay untouched are checked along with the changed one. Names
 * and values are code page 932 bytes, where the second byte of a character can equal a symbol such
 * as "]" or a blank, so several cases aim at readers that go byte by byte.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "IniFile.h"
#include "SettingsTestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Visible;

// The line goes in as it stands, blanks and quotes included, below a header [S]; lookups therefore
// ask for section S.
IniFile OneKey(const std::string& line) {
    return IniFile::Parse("[S]\r\n" + line + "\r\n");
}

TEST(IniFileRead, ValueRules) {
    struct Case {
        std::string line;
        std::string expected;
    };
    // Blanks around the value go first and one matching pair of quotes after that: the bytes ` "a
    // b" ` become `"a b"` and then `a b`. Blanks inside the quotes survive because trimming is not
    // repeated.
    const Case cases[] = {
        {"k=value", "value"},
        {"k=  value \t", "value"},
        {"  k \t=\tvalue", "value"},
        {"K=value", "value"}, // ASCII letters match without regard to case
        {"k=a=b", "a=b"},
        {"k=", ""}, // an empty value is the empty string, not the default
        {"k=   ", ""},
        {"k=\"quoted\"", "quoted"},
        {"k='single'", "single"},
        {"k= \"a b\" ", "a b"},
        {"k=\"\"", ""},
        {"k=\"", "\""}, // one character is no pair of quotes
        {"k=''", ""},
        {"k=\"mixed'", "\"mixed'"},
        {"k=\"\"\"x\"\"\"", "\"\"x\"\""}, // one pair only
        {"k=\"a\" b", "\"a\" b"},
        {"k=a\"", "a\""},
        {"k=" + Sjis("\"表\""), Sjis("表")},
        {"k=" + Sjis(" ソ "), Sjis("ソ")},
        {"k=\"\x81\"", "\"\x81\""}, // the last quote is the second byte of a character
        {"k=a\x81 ", "a\x81 "},     // and so is the last blank
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneKey(c.line).ReadString("S", "k", "DEF"), c.expected) << Visible(c.line);
    // The default stands for a missing key or section, unlike the empty value in the table above.
    EXPECT_EQ(OneKey("k=v").ReadString("S", "missing", "DEF"), "DEF");
    EXPECT_EQ(OneKey("k=v").ReadString("T", "k", "DEF"), "DEF");
}

// ReadRaw finds the key as ReadString does but neither trims nor unquotes. Its optional result
// keeps a missing key (nullopt) apart from an empty value.
TEST(IniFileRead, RawValueIsTheBytesAfterTheEqualsSign) {
    const IniFile ini = OneKey("k=\t\"a\" \t");
    EXPECT_EQ(ini.ReadRaw("S", "k"), "\t\"a\" \t");
    EXPECT_EQ(ini.ReadRaw("S", "K"), "\t\"a\" \t");
    EXPECT_EQ(ini.ReadRaw("S", "x"), std::nullopt);
    EXPECT_EQ(OneKey("k=").ReadRaw("S", "k"), "");
}

TEST(IniFileRead, ValueIsCutToTheBufferOnACharacterBoundary) {
    // A value holds at most 2,047 bytes: 3,000 are cut down to that, and exactly 2,047 pass whole.
    EXPECT_EQ(OneKey("k=" + std::string(3000, 'a')).ReadString("S", "k", ""), std::string(2047, 'a'));
    EXPECT_EQ(OneKey("k=" + std::string(2047, 'a')).ReadString("S", "k", ""), std::string(2047, 'a'));
    // 2,046 bytes and a double-byte character: the character would end at byte 2,048.
    const std::string v = std::string(2046, 'a') + Sjis("表");
    EXPECT_EQ(OneKey("k=" + v).ReadString("S", "k", ""), std::string(2046, 'a'));
    // The raw reader has the same limit and also gives up the last byte rather than return half a
    // character.
    EXPECT_EQ(OneKey("k=" + v).ReadRaw("S", "k"), std::string(2046, 'a'));
    // Quotes go before the cut.
    EXPECT_EQ(OneKey("k=\"" + std::string(2047, 'b') + "\"").ReadString("S", "k", ""),
              std::string(2047, 'b'));
}

TEST(IniFileRead, Integers) {
    struct Case {
        const char* value;
        int expected;
    };
    // No row spells out -77, so getting it back means that the text was refused.
    const int def = -77;
    // Hexadecimal digits are taken as a 32-bit pattern, so $FFFFFFFF is -1 and $100000000, which
    // needs a 33rd bit, gives the default. Decimal values must lie between INT_MIN and INT_MAX.
    // Anything left over after the digits refuses the whole value: 12abc is not read as 12.
    const Case cases[] = {
        {"0", 0},
        {"1", 1},
        {"-5", -5},
        {"+7", 7},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$10", 16},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$100000000", def},
        {"2147483647", INT_MAX},
        {"2147483648", def},
        {"-2147483648", INT_MIN},
        {"-2147483649", def},
        {"99999999999999999999", def},
        {"", def},
        {"x", def},
        {"1.0", def},
        {"1 2", def},
        {"0x", def},
        {"$", def},
        {"-", def},
        {"- 1", def},
        {"\"1\"", 1},
        {" 1 ", 1},
        {"0x1G", def},
        {"12abc", def},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OneKey(std::string("k=") + c.value).ReadInteger("S", "k", def), c.expected) << c.value;
    EXPECT_EQ(OneKey("k=1").ReadInteger("S", "none", def), def);
}

TEST(IniFileRead, NamesMatchAsciiLettersWithoutCaseButDoubleByteCharactersExactly) {
    // "ア" is 0x83 0x41 and "ャ" 0x83 0x61: second bytes that look like "A" and "a".
    const IniFile ini = IniFile::Parse(Sjis("[Option]\r\nア=1\r\n[セクションア]\r\nk=2\r\n"));
    EXPECT_EQ(ini.ReadString("OPTION", Sjis("ア"), ""), "1");
    // Folding case byte by byte would turn 0x61 into 0x41 and wrongly find the value of "ア" here.
    EXPECT_EQ(ini.ReadString("option", Sjis("ャ"), "none"), "none");
    EXPECT_TRUE(ini.HasSection(Sjis("セクションア")));
    EXPECT_FALSE(ini.HasSection(Sjis("セクションャ")));
}

TEST(IniFileRead, SectionHeadersAreReadCharacterByCharacter) {
    // "‐" is 0x81 0x5D: its second byte is "]". "ー" is 0x81 0x5B: its second byte is "[".
    const IniFile ini = IniFile::Parse(Sjis("[A‐]\r\nk=1\r\n[ーB]\r\nk=2\r\n"));
    // A search for the first 0x5D byte would end this header inside "‐" and leave the name as "A"
    // and a lone lead byte.
    EXPECT_EQ(ini.ReadString(Sjis("A‐"), "k", ""), "1");
    EXPECT_EQ(ini.ReadString(Sjis("ーB"), "k", ""), "2");
}

TEST(IniFileRead, LfLineEndsBlankLinesAndJunk) {
    // LF and CR LF stand mixed in one text, and the last line has no line end at all; it still
    // counts as a key.
    const IniFile ini = IniFile::Parse(
        "junk before any section\n\n[A]\n\n  ; a=comment\nnot a key\nx=1\n\n\n[B]\r\ny = 2 \nlast=3");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    // The comment line holds "=", yet it is not found as a key even under its exact text.
    EXPECT_EQ(ini.ReadString("A", "; a", "none"), "none");
    EXPECT_EQ(ini.ReadString("B", "y", ""), "2");
    EXPECT_EQ(ini.ReadString("B", "last", ""), "3");
    EXPECT_EQ(ini.ReadSectionKeys("A"), (std::vector<std::string>{"x"}));
}

TEST(IniFileRead, SectionKeysInFileOrderWithinTheKeyListBuffer) {
    const IniFile ini =
        IniFile::Parse("[S]\r\nb=1\r\n;c=2\r\nA=3\r\nb=4\r\nnoequals\r\n=5\r\n[T]\r\nz=1\r\n");
    // A repeated key is listed as often as it stands. The comment, the line without "=" and the
    // line with nothing before "=" give no name.
    EXPECT_EQ(ini.ReadSectionKeys("s"), (std::vector<std::string>{"b", "A", "b"}));
    EXPECT_TRUE(ini.ReadSectionKeys("missing").empty());

    // 163 names of 99 bytes take 16,300 bytes with their zero bytes; 83 remain before the list's
    // own zero byte, room for one more name of 82 bytes and not of 83.
    auto keys = [](std::size_t lastLength) {
        std::string text = "[S]\r\n";
        for (int i = 0; i < 163; ++i) {
            // The number in front keeps the names distinct, and the padding brings each to 99
            // bytes.
            std::string name = std::to_string(i);
            text += name + std::string(99 - name.size(), 'k') + "=v\r\n";
        }
        text += std::string(lastLength, 'z') + "=v\r\nafter=v\r\n";
        return IniFile::Parse(text).ReadSectionKeys("S");
    };
    const auto fits = keys(82);
    ASSERT_EQ(fits.size(), 164u);
    EXPECT_EQ(fits.back(), std::string(82, 'z'));
    // Listing stops at the first name that does not fit: "after" would take 6 of the 83 bytes
    // still free but is not listed either.
    EXPECT_EQ(keys(83).size(), 163u); // names that do not fit are not listed
}

TEST(IniFileWrite, ReplacesAppendsAndAddsSections) {
    const std::string original = "; head\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=2\r\n";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
        std::string expected;
    };
    // A new key goes right below the section's last key, above the blank line that parts it from
    // the next header. A replaced line is written anew without blanks around "=", so "x = 1"
    // becomes "x=9".
    const Case cases[] = {
        {"A", "X", "9", "; head\r\n[A]\r\nx=9\r\n\r\n[B]\r\ny=2\r\n"}, // in place, the file's spelling kept
        {"a", "z", "3", "; head\r\n[A]\r\nx = 1\r\nz=3\r\n\r\n[B]\r\ny=2\r\n"},
        {"B", "z", "", "; head\r\n[A]\r\nx = 1\r\n\r\n[B]\r\ny=2\r\nz=\r\n"},
        {"C", "k", "v", original + "[C]\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh document, so no row sees another's write.
        IniFile ini = IniFile::Parse(original);
        ASSERT_TRUE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_EQ(Visible(ini.Serialize()), Visible(c.expected)) << c.section << "/" << c.key;
    }
}

TEST(IniFileWrite, NewDocumentEmptyValueAndIntegers) {
    IniFile ini;
    ASSERT_TRUE(ini.WriteString("S", "k", ""));
    ASSERT_TRUE(ini.WriteInteger("S", "n", -12));
    // A section name may start with "[": the header "[[T]" reads back as "[T". A key may not,
    // since its line would look like a header.
    ASSERT_TRUE(ini.WriteString("[T", "k", "v"));
    EXPECT_EQ(ini.Serialize(), "[S]\r\nk=\r\nn=-12\r\n[[T]\r\nk=v\r\n");
    EXPECT_EQ(ini.ReadString("S", "k", "DEF"), "");
    EXPECT_EQ(ini.ReadInteger("S", "n", 0), -12);
    EXPECT_EQ(ini.ReadString("[T", "k", ""), "v");
}

TEST(IniFileWrite, SectionWithoutKeysGetsItsFirstKeyBelowTheHeader) {
    // The blank line already belongs to section A, but the first key still goes above it.
    IniFile ini = IniFile::Parse("[A]\r\n\r\n[B]\r\n");
    ASSERT_TRUE(ini.WriteString("A", "k", "v"));
    EXPECT_EQ(ini.Serialize(), "[A]\r\nk=v\r\n\r\n[B]\r\n");
}

TEST(IniFileWrite, LfFileComesOutWithCrLfAndEveryUnknownLineKept) {
    IniFile ini = IniFile::Parse("junk\n[A]\n;c\n  odd line  \nx=1\n[Z]\nq=\"  \"\nlast");
    // One line changes. The others keep their blanks and quotes, and the last one gains the line
    // end it lacked.
    ASSERT_TRUE(ini.WriteString("A", "x", "2"));
    EXPECT_EQ(Visible(ini.Serialize()),
              Visible("junk\r\n[A]\r\n;c\r\n  odd line  \r\nx=2\r\n[Z]\r\nq=\"  \"\r\nlast\r\n"));
}

TEST(IniFileWrite, RefusesWhatCouldNotBeReadBackAndChangesNothing) {
    const std::string original = "[A]\r\nx=1\r\n";
    struct Case {
        std::string section, key, value;
        std::string reason; // names the rule that refused
    };
    const std::string valueBreak = "the value of x holds a line break or a zero byte";
    // Each row breaks one rule. A name ending in a lone lead byte would join with the "=" or "]"
    // written after it, so that the line could not be split at that point again.
    const Case cases[] = {
        {"A", "x", "a\r\nb", valueBreak},
        {"A", "x", "a\nb", valueBreak},
        {"A", "x", std::string("a\0b", 3), valueBreak},
        {"A", "x=y", "v", "key name 'x=y' cannot be written: it holds \"=\""},
        {"A", "", "v", "key name '' cannot be written: it is empty"},
        {"A", " x", "v", "key name ' x' cannot be written: it starts or ends with a blank"},
        {"A", ";x", "v", "key name ';x' cannot be written: it starts with \";\" or \"[\""},
        {"A", "x\n", "v", "key name 'x\n' cannot be written: it holds a line break or a zero byte"},
        {"A]", "x", "v", "section name 'A]' cannot be written: it holds \"]\""},
        {"", "x", "v", "section name '' cannot be written: it is empty"},
        {"A", "x\x81", "v",
         "key name 'x\x81' cannot be written: it ends in a lead byte without its second byte"},
        {"A\x81", "x", "v",
         "section name 'A\x81' cannot be written: it ends in a lead byte without its second byte"},
    };
    for (const Case& c : cases) {
        IniFile ini = IniFile::Parse(original);
        const WriteStatus st = ini.WriteString(c.section, c.key, c.value);
        EXPECT_FALSE(st) << Visible(c.section) << "/" << Visible(c.key) << "/" << Visible(c.value);
        EXPECT_FALSE(st.reason.empty());
        EXPECT_EQ(Visible(st.reason), Visible(c.reason));
        // A refused write must come before any change, so not even an empty section for the new
        // name may appear.
        EXPECT_EQ(ini.Serialize(), original);
    }
}

TEST(IniFileErase, RemovesEverySectionOfTheNameWithItsLines) {
    // The sections [A] and [a] count as the same name although [B] stands between them. The
    // comment and the blank line below y belong to B and stay.
    IniFile ini = IniFile::Parse("[A]\r\nx=1\r\n[B]\r\ny=2\r\n; note\r\n\r\n[a]\r\nz=3\r\n[C]\r\nw=4\r\n");
    ini.EraseSection("A");
    EXPECT_EQ(ini.Serialize(), "[B]\r\ny=2\r\n; note\r\n\r\n[C]\r\nw=4\r\n");
    ini.EraseSection("missing");
    EXPECT_EQ(ini.Serialize(), "[B]\r\ny=2\r\n; note\r\n\r\n[C]\r\nw=4\r\n");
    EXPECT_EQ(ini.ReadString("A", "x", "gone"), "gone");
}

TEST(IniFileRead, FirstOfTwoSectionsOfOneNameIsReadAndWritten) {
    IniFile ini = IniFile::Parse("[A]\r\nx=1\r\n[A]\r\nx=2\r\ny=3\r\n");
    EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
    EXPECT_EQ(ini.ReadString("A", "y", "none"), "none");
    // Reading and writing stop at the first [A]: y is added there, and y=3 in the second stays as
    // it is. EraseSection differs in that it takes out both.
    ASSERT_TRUE(ini.WriteString("A", "y", "4"));
    EXPECT_EQ(ini.Serialize(), "[A]\r\nx=1\r\ny=4\r\n[A]\r\nx=2\r\ny=3\r\n");
}

} // namespace
} // namespace pelmora
