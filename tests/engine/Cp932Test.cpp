#include <gtest/gtest.h>
#include <iconv.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Cp932.h"
#include "Cp932Literal.h"
#include "TestSupport.h"

namespace pelmora::cp932 {
namespace {

std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

std::string Utf8Of(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | cp >> 6));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        s.push_back(static_cast<char>(0xE0 | cp >> 12));
        s.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    return s;
}

struct Mapping {
    char32_t cp;
    std::string bytes;
    bool roundTrip; // decoding the bytes gives the code point back
};

// Microsoft's table, including the codes where JIS-based tables differ, NEC row 13, the IBM
// extensions and their NEC-selected duplicates, half-width katakana and the control bytes.
TEST(Cp932, EncodesAndDecodesLikeMicrosoftsTable) {
    const Mapping cases[] = {
        {0x005C, Bytes({0x5C}), true},
        {0x007E, Bytes({0x7E}), true},
        {0x001A, Bytes({0x1A}), true},
        {0x001C, Bytes({0x1C}), true},
        {0x007F, Bytes({0x7F}), true},
        {0xFF3C, Bytes({0x81, 0x5F}), true},
        {0xFF5E, Bytes({0x81, 0x60}), true},
        {0x2225, Bytes({0x81, 0x61}), true},
        {0xFF0D, Bytes({0x81, 0x7C}), true},
        {0xFFE0, Bytes({0x81, 0x91}), true},
        {0xFFE1, Bytes({0x81, 0x92}), true},
        {0xFFE2, Bytes({0x81, 0xCA}), true},
        {0x2015, Bytes({0x81, 0x5C}), true},
        {0x2460, Bytes({0x87, 0x40}), true},
        {0x2170, Bytes({0xFA, 0x40}), true},
        {0x7E8A, Bytes({0xFA, 0x5C}), true},
        {0xFF71, Bytes({0xB1}), true},
        {0xFF9F, Bytes({0xDF}), true},
        {0x30BC, Bytes({0x83, 0x5B}), true},
        {0x9805, Bytes({0x8D, 0x80}), true},
        // The JIS-flavoured code points Windows also accepts: one way only.
        {0x301C, Bytes({0x81, 0x60}), false},
        {0x2016, Bytes({0x81, 0x61}), false},
        {0x2212, Bytes({0x81, 0x7C}), false},
        {0x00A2, Bytes({0x81, 0x91}), false},
        {0x00A3, Bytes({0x81, 0x92}), false},
        {0x00AC, Bytes({0x81, 0xCA}), false},
        {0x2014, Bytes({0x81, 0x5C}), false},
    };
    for (const Mapping& m : cases) {
        SCOPED_TRACE(DescribeCodePoint(m.cp));
        std::string encoded;
        ASSERT_TRUE(FromUtf8(Utf8Of(m.cp), encoded));
        EXPECT_EQ(encoded, m.bytes);
        char into[32];
        bool sameBack = !m.roundTrip;
        EXPECT_EQ(FromUtf8Into(Utf8Of(m.cp), into, nullptr, 1, &sameBack), m.bytes.size());
        EXPECT_EQ(sameBack, m.roundTrip);
        if (m.roundTrip) {
            std::string decoded;
            ASSERT_TRUE(ToUtf8(m.bytes, decoded));
            EXPECT_EQ(decoded, Utf8Of(m.cp));
        }
    }
}

// Whether a text comes back as it was from its code page 932 form, told by the conversion itself,
// for every character with a code, amid characters that do come back and after a run of ASCII.
// The engine's default texts are converted while compiling: the same bytes as the conversion at run
// time, for every kind of character they could hold.
TEST(Cp932, LiteralsConvertedWhileCompilingAreTheRunTimeConversion) {
    struct Case {
        std::string_view name;
        std::string_view utf8;
        std::string_view compiled;
    };
    static constexpr auto kAscii = FromUtf8Literal("\t/**\r\n * \\ ~ [{]}\n");
    static constexpr auto kKanaKanji = FromUtf8Literal("[パッケージ宣言]取得メソッドのコンストラクタ");
    static constexpr auto kHalfWidth = FromUtf8Literal("ｱｲｳｴｵﾟ｡");
    static constexpr auto kTwoByteUtf8 = FromUtf8Literal("§±×÷αЯ");
    static constexpr auto kFullWidthAndSpecial = FromUtf8Literal("～①㈱Ⅰ　");
    static constexpr auto kEmpty = FromUtf8Literal("");
    const Case cases[] = {
        {"ASCII with controls, backslash and tilde", "\t/**\r\n * \\ ~ [{]}\n", kAscii.View()},
        {"kana and kanji", "[パッケージ宣言]取得メソッドのコンストラクタ", kKanaKanji.View()},
        {"half-width katakana, one byte each", "ｱｲｳｴｵﾟ｡", kHalfWidth.View()},
        {"characters UTF-8 writes in two bytes", "§±×÷αЯ", kTwoByteUtf8.View()},
        {"full-width forms, NEC specials, ideographic space", "～①㈱Ⅰ　", kFullWidthAndSpecial.View()},
        {"empty", "", kEmpty.View()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string atRunTime;
        ASSERT_TRUE(FromUtf8(c.utf8, atRunTime));
        EXPECT_EQ(c.compiled, atRunTime);
    }
}

TEST(Cp932, FromUtf8IntoTellsWhetherTheTextComesBack) {
    const std::string ascii(40, 'x');
    std::string out, back;
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        for (const std::string& text : {ascii + Utf8Of(cp) + "住所", "住" + Utf8Of(cp) + ascii}) {
            out.assign(text.size() + 16, '\0');
            bool sameBack = false;
            const std::size_t n = FromUtf8Into(text, out.data(), nullptr, 1, &sameBack);
            if (n == kNotConverted)
                break; // no code: FromUtf8's own tests
            ASSERT_TRUE(ToUtf8(std::string_view(out.data(), n), back));
            ASSERT_EQ(sameBack, back == text) << DescribeCodePoint(cp);
        }
    }
}

TEST(Cp932, NecSelectedIbmDuplicatesDecodeAndEncodeToTheIbmCode) {
    std::string decoded;
    ASSERT_TRUE(ToUtf8(Bytes({0xED, 0x40}), decoded));
    EXPECT_EQ(decoded, Utf8Of(0x7E8A));
    std::string encoded;
    ASSERT_TRUE(FromUtf8(decoded, encoded));
    EXPECT_EQ(encoded, Bytes({0xFA, 0x5C}));
}

TEST(Cp932, CharacterWithoutCodeIsAnErrorNamingItAndItsPlace) {
    struct Case {
        std::string text;
        char32_t cp;
        std::size_t line, column;
    };
    const Case cases[] = {
        {"ab\xC2\xA5", 0x00A5, 1, 3},        // yen sign: no code, and no quiet backslash
        {"x\r\n\xE2\x80\xBE", 0x203E, 2, 1}, // overline: no quiet tilde
        {"\xE4\xBD\x8F\n\xE4\xBD\x8F\xF0\x9F\x98\x80", 0x1F600, 2, 2}, // emoji after 住 on line 2
        {"\r\r\xED\x95\x9C", 0xD55C, 3, 1},                            // lone CRs each end a line
    };
    for (const Case& c : cases) {
        std::string out;
        ConversionError err;
        EXPECT_FALSE(FromUtf8(c.text, out, &err));
        EXPECT_EQ(err.codePoint, c.cp);
        EXPECT_EQ(err.line, c.line);
        EXPECT_EQ(err.column, c.column);
        EXPECT_NE(err.message.find(DescribeCodePoint(c.cp)), std::string::npos) << err.message;
        EXPECT_NE(err.message.find("line " + std::to_string(c.line)), std::string::npos) << err.message;
    }
}

TEST(Cp932, InvalidUtf8IsAnError) {
    for (const std::string& bad :
         {std::string("\xC3"), std::string("\xC0\xAF"), std::string("\xED\xA0\x80"), std::string("a\xFF")}) {
        std::string out;
        ConversionError err;
        EXPECT_FALSE(FromUtf8(bad, out, &err));
        EXPECT_NE(err.message.find("UTF-8"), std::string::npos);
    }
}

TEST(Cp932, InvalidBytesNeverCrashDecoding) {
    const std::string bad[] = {Bytes({0x80}),      Bytes({0xA0}),       Bytes({0xFD, 0xFE, 0xFF}),
                               Bytes({0x83}),      Bytes({0x81, 0x20}), Bytes({0x85, 0x40}),
                               Bytes({0x41, 0x83})};
    for (const std::string& b : bad) {
        std::string out;
        ConversionError err;
        EXPECT_FALSE(ToUtf8(b, out, &err)) << test::Visible(b);
        EXPECT_FALSE(err.message.empty());
        EXPECT_NE(ToUtf8Lossy(b).find("\xEF\xBF\xBD"), std::string::npos);
    }
    // A stray lead byte costs only itself: the character behind it still decodes.
    EXPECT_EQ(ToUtf8Lossy(Bytes({0x81, 0x0A, 0x41})), "\xEF\xBF\xBD\n"
                                                      "A");
}

// UTF-8 (well formed, as ToUtf8Lossy makes it) to UTF-16 units.
std::u16string Utf16Of(std::string_view utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

// The windows decode straight to UTF-16; it must be the very decoding ToUtf8Lossy does, stray
// bytes and a lead byte at the end included.
TEST(Cp932, Utf16DecodingIsTheUtf8DecodingInOtherUnits) {
    std::string everyCode;
    for (int b = 1; b < 256; ++b) {
        everyCode.push_back(static_cast<char>(b));
        everyCode.push_back(' '); // a lead byte here pairs with the blank: a stray lead byte
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        for (int trail = 0x30; trail <= 0xFF; ++trail)
            everyCode += Bytes({lead, trail});
    const std::string texts[] = {
        "",
        "ASCII only\r\n",
        everyCode,
        Bytes({0x81, 0x0A, 0x41}),
        Bytes({0x41, 0x83}), // a lead byte at the very end
        Bytes({0x80, 0xA0, 0xFD, 0xFE, 0xFF, 0x85, 0x40}),
    };
    for (const std::string& text : texts) {
        std::u16string out(2 * text.size(), u'\0');
        out.resize(ToUtf16Lossy(text, out.data()));
        EXPECT_EQ(out, Utf16Of(ToUtf8Lossy(text))) << test::Visible(text.substr(0, 40));
    }
}

// Text that arrives in parts is judged the same wherever it is cut, a double-byte character cut
// in two included, and the fault is named where the whole text would have it.
TEST(Cp932, CheckerJudgesTextInPartsAsWholeAndNamesTheFault) {
    struct Case {
        std::string text;
        bool valid;
        std::size_t line = 0, column = 0, byteOffset = 0;
        std::string messagePart;
    };
    const Case cases[] = {
        {"Name\t\x82\tString\r\n", false, 1, 6, 5, "byte 0x82 at line 1, column 6"},
        {Bytes({0x8F, 0x5A, 0x8F, 0x8A, 0x0D, 0x0A}), true, 0, 0, 0, ""}, // 住所
        {"\xB1\xDF ok", true, 0, 0, 0, ""}, // half-width katakana are single bytes
        {Bytes({0x87, 0x40, 0xED, 0x40, 0xFA, 0x40}), true, 0, 0, 0, ""}, // NEC row 13, NEC-selected IBM, IBM
        {Bytes({0xF0, 0x40, 0xF9, 0xFC}), true, 0, 0, 0, ""},             // the user-defined area
        {Bytes({0x85, 0x40}), false, 1, 1, 0, "bytes 0x85 0x40 at line 1, column 1"}, // an empty cell
        {Bytes({0xFC, 0x4C}), false, 1, 1, 0, "bytes 0xFC 0x4C"}, // past the table's last character
        {Bytes({0x81, 0x7F}), false, 1, 1, 0, "the byte after it, 0x7F"},
        {"ab\x80", false, 1, 3, 2, "byte 0x80 at line 1, column 3"},
        {"a\r\nb\xA0", false, 2, 2, 4, "byte 0xA0 at line 2, column 2"},
        {"\r\r\n\n\xFD", false, 4, 1, 4, "byte 0xFD at line 4, column 1"},
        {Bytes({0x82, 0xA0, 0x41, 0x82, 0x0A, 0x41}), false, 1, 3, 3, "the byte after it, 0x0A"},
        {Bytes({0x41, 0x82, 0xA0, 0x82}), false, 1, 3, 3, "but the text ends after it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.text));
        for (std::size_t cut = 0; cut <= c.text.size(); ++cut) {
            SCOPED_TRACE(cut);
            Checker checker;
            const bool ok = checker.Feed(std::string_view(c.text).substr(0, cut)) &&
                            checker.Feed(std::string_view(c.text).substr(cut)) && checker.Finish();
            EXPECT_EQ(ok, c.valid);
            if (ok || c.valid)
                continue;
            EXPECT_EQ(checker.Error().line, c.line);
            EXPECT_EQ(checker.Error().column, c.column);
            EXPECT_EQ(checker.Error().byteOffset, c.byteOffset);
            EXPECT_NE(checker.Error().message.find(c.messagePart), std::string::npos)
                << checker.Error().message;
            // The checker and the strict decoder keep one rule.
            std::string decoded;
            EXPECT_FALSE(ToUtf8(c.text, decoded));
        }
    }
}

// Every pair the table fills is valid to the checker, every pair it leaves empty is not.
// What the checker must say of a whole text, worked out a character at a time with the decoding
// table: whether it is code page 932, and else where the first fault stands and how it is named.
struct CheckedText {
    bool valid = true;
    std::size_t line = 1, column = 1, byteOffset = 0;
    std::string message;
};

CheckedText ReferenceCheck(std::string_view text) {
    CheckedText r;
    bool afterCr = false;
    auto hex = [](unsigned char b) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        const std::string where =
            " at line " + std::to_string(r.line) + ", column " + std::to_string(r.column);
        const std::size_t len = IsLeadByte(b) ? 2 : 1;
        if (b >= 0x80 && (i + len > text.size() || DecodeAt(text, i) == kNoCodePoint)) {
            r.valid = false;
            r.byteOffset = i;
            if (len == 1) {
                r.message = "byte " + hex(b) + where + " is not a code page 932 character";
            } else if (i + 1 >= text.size()) {
                r.message = "byte " + hex(b) + where +
                            " starts a double-byte character, but the text ends after it: not code page 932";
            } else {
                const auto t = static_cast<unsigned char>(text[i + 1]);
                r.message =
                    t < 0x40 || t == 0x7F || t > 0xFC
                        ? "byte " + hex(b) + where +
                              " starts a double-byte character, but the byte after it, " + hex(t) +
                              ", cannot end one: not code page 932"
                        : "bytes " + hex(b) + " " + hex(t) + where + " are no character of code page 932";
            }
            return r;
        }
        if (b == '\n' && afterCr) {
            afterCr = false;
        } else if (b == '\n' || b == '\r') {
            ++r.line;
            r.column = 1;
            afterCr = b == '\r';
        } else {
            ++r.column;
            afterCr = false;
        }
        i += len;
    }
    return r;
}

// Texts of every kind of character and line break, long enough for the blocks valid text is read
// in, with a fault or none, fed in two or three parts cut anywhere (a double-byte character cut
// between two of them among the cuts): the checker's answer, and the fault's line, column, byte
// and message, are the reference's for the whole text.
TEST(Cp932, CheckerInPartsIsTheReferenceCharacterByCharacter) {
    const std::string pieces[] = {
        "name",
        "\t",
        "\r\n",
        "\r",
        "\n",
        std::string(17, 'x'),
        "\x8F\x5A\x8F\x8A", // 住所
        "\xB1\xDF",         // half-width katakana
        "\x87\x40\xED\x40\xFA\x40\x81\x5C",
        "\x81\x0A", // a lead byte before a line feed: a fault
    };
    const std::string faults[] = {"",         "\x80",     "\xA0",     "\xFD", "\x85\x40",
                                  "\x81\x7F", "\x82\x20", "\xFC\x4C", "\x82"};
    std::mt19937 random(7);
    for (int n = 0; n < 300; ++n) {
        std::string text;
        const std::size_t count = 2 + random() % 24;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t which = random() % std::size(pieces);
            // The piece with a fault of its own now and then only.
            if (which + 1 == std::size(pieces) && random() % 4 != 0)
                continue;
            text += pieces[which];
        }
        const std::string& fault = faults[random() % std::size(faults)];
        text.insert(random() % (text.size() + 1) / 2 * 2 % (text.size() + 1), fault);
        const CheckedText expected = ReferenceCheck(text);
        for (std::size_t cut = 0; cut <= text.size(); ++cut) {
            for (std::size_t second : {text.size(), cut + (text.size() - cut) / 2}) {
                Checker checker;
                const std::string_view t = text;
                const bool ok = checker.Feed(t.substr(0, cut)) && checker.Feed(t.substr(cut, second - cut)) &&
                                checker.Feed(t.substr(second)) && checker.Finish();
                ASSERT_EQ(ok, expected.valid) << test::Visible(text) << " cut at " << cut << ", " << second;
                if (ok)
                    continue;
                const ConversionError& e = checker.Error();
                ASSERT_EQ(e.message, expected.message)
                    << test::Visible(text) << " cut at " << cut << ", " << second;
                ASSERT_EQ(e.line, expected.line);
                ASSERT_EQ(e.column, expected.column);
                ASSERT_EQ(e.byteOffset, expected.byteOffset) << test::Visible(text) << " cut at " << cut;
            }
        }
    }
}

TEST(Cp932, CheckerAcceptsExactlyWhatTheDecoderDecodes) {
    for (int lead = 0; lead <= 0xFF; ++lead) {
        for (int trail = 0; trail <= 0xFF; ++trail) {
            const std::string text = Bytes({lead, trail});
            std::string decoded;
            Checker checker;
            const bool ok = checker.Feed(text) && checker.Finish();
            ASSERT_EQ(ok, ToUtf8(text, decoded)) << std::hex << lead << ' ' << trail;
        }
    }
}

TEST(Cp932, EveryDecodableCodeRoundTripsThroughUtf8) {
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!IsLeadByte(static_cast<unsigned char>(lead)))
            continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const std::string code = Bytes({lead, trail});
            std::string utf8;
            if (!ToUtf8(code, utf8))
                continue;
            std::string back;
            ASSERT_TRUE(FromUtf8(utf8, back)) << std::hex << lead << trail;
            std::string again;
            ASSERT_TRUE(ToUtf8(back, again));
            EXPECT_EQ(again, utf8) << std::hex << lead << trail; // same character, maybe another code
        }
    }
}

// The tables are made when the engine is built, from the C library's converter asked about whole
// runs of codes; here the converter is asked about each code alone, and the decoder must agree with
// it on every single byte and every pair that starts with a lead byte.
TEST(Cp932, EveryCodeDecodesAsTheCLibraryConverterDecodesItAlone) {
    const iconv_t converter = iconv_open("UTF-8", "CP932");
    ASSERT_NE(converter, reinterpret_cast<iconv_t>(-1)); // NOLINT(performance-no-int-to-ptr)
    auto alone = [converter](std::string code, std::string& utf8) {
        iconv(converter, nullptr, nullptr, nullptr, nullptr);
        char out[16];
        char* in = code.data();
        char* at = out;
        std::size_t inLeft = code.size(), outLeft = sizeof out;
        if (iconv(converter, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        utf8.assign(out, sizeof out - outLeft);
        return true;
    };
    std::vector<std::string> codes;
    for (int b = 0; b < 256; ++b) {
        if (!IsLeadByte(static_cast<unsigned char>(b))) {
            codes.push_back(Bytes({b}));
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail)
            codes.push_back(Bytes({b, trail}));
    }
    for (const std::string& code : codes) {
        std::string expected, decoded;
        const bool known = alone(code, expected);
        EXPECT_EQ(ToUtf8(code, decoded), known) << test::Visible(code);
        if (known) {
            EXPECT_EQ(decoded, expected) << test::Visible(code);
        }
    }
    iconv_close(converter);
}

// Decoding one character at a time through DecodeAt, as ToUtf8Lossy means it: what the block
// copying of ASCII and the slicing of long texts must give, wherever a character falls.
std::string DecodedCharByChar(std::string_view text, bool& valid) {
    std::string out;
    valid = true;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = DecodeAt(text, i);
        std::size_t len = CharLength(text, i);
        if (cp == kNoCodePoint) {
            valid = false;
            cp = 0xFFFD;
            len = 1;
        }
        out += Utf8Of(cp);
        i += len;
    }
    return out;
}

// Characters and faults at every place relative to the blocks ASCII is copied in (16 bytes) and
// to the slices a long text is decoded in (4,096 bytes), and at the very end of the text.
TEST(Cp932, DecodingInBlocksIsDecodingCharacterByCharacter) {
    const std::string payloads[] = {
        Bytes({0x8F, 0x5A, 0x8F, 0x8A}), // 住所
        Bytes({0xB1, 0x41, 0xDF}),       // half-width katakana around an ASCII letter
        Bytes({0x81, 0x41}),             // a double-byte character whose second byte is ASCII
        Bytes({0x81, 0x0A, 0x41}),       // a stray lead byte before a line break
        Bytes({0x80, 0xA0, 0xFD}),       // bytes that are no character
        Bytes({0x85, 0x40}),             // a pair the table leaves empty
        Bytes({0x83}),                   // a lead byte: at the end when nothing follows
    };
    std::vector<std::size_t> offsets;
    for (std::size_t at = 0; at <= 40; ++at)
        offsets.push_back(at);
    for (std::size_t at = 4080; at <= 4100; ++at)
        offsets.push_back(at);
    for (const std::string& payload : payloads) {
        for (std::size_t at : offsets) {
            for (std::size_t tail : {0, 1, 15, 16, 17, 40}) {
                const std::string text = std::string(at, 'a') + payload + std::string(tail, 'b');
                SCOPED_TRACE(test::Visible(payload) + " at " + std::to_string(at) + ", tail " +
                             std::to_string(tail));
                bool valid = false;
                const std::string expected = DecodedCharByChar(text, valid);
                EXPECT_TRUE(ToUtf8Lossy(text) == expected);
                std::string strict;
                ASSERT_EQ(ToUtf8(text, strict), valid);
                if (valid) {
                    EXPECT_TRUE(strict == expected);
                }
                // Into memory of exactly the room it asks for, guarded behind by a marker.
                std::string room(Utf8Room(text.size()) + 1, '\x7E');
                const std::size_t n = ToUtf8Into(text, room.data());
                EXPECT_EQ(room.back(), '\x7E');
                if (valid) {
                    ASSERT_NE(n, kNotConverted);
                    EXPECT_TRUE(room.substr(0, n) == expected);
                } else {
                    EXPECT_EQ(n, kNotConverted);
                }
            }
        }
    }
}

// The fault is named with the line and column the whole text gives it, however far into a text
// of ASCII blocks it stands.
TEST(Cp932, StrictDecodingIntoMemoryNamesTheFaultLikeTheChecker) {
    const std::string text = std::string(37, 'x') + "\r\n" + std::string(21, 'y') + "\n\x8F\x5Az\x85\x40";
    std::string room(Utf8Room(text.size()), '\0');
    ConversionError err;
    EXPECT_EQ(ToUtf8Into(text, room.data(), &err), kNotConverted);
    EXPECT_EQ(err.line, 3u);
    EXPECT_EQ(err.column, 3u);
    EXPECT_NE(err.message.find("bytes 0x85 0x40 at line 3, column 3"), std::string::npos) << err.message;
}

// Encoding one character at a time, each on its own (too short for the blocks ASCII is copied
// in): the bytes, whether they decode back to the text, and where the first fault stands
// (npos when there is none).
struct CharByChar {
    std::string bytes;
    bool sameBack = true;
    std::size_t faultAt = std::string::npos;
};

CharByChar EncodedCharByChar(std::string_view text) {
    CharByChar r;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = DecodeUtf8At(text, i, cp);
        std::string one, back;
        if (len == 0 || !FromUtf8(text.substr(i, len), one)) {
            r.faultAt = i;
            return r;
        }
        r.bytes += one;
        r.sameBack = r.sameBack && ToUtf8(one, back) && back == text.substr(i, len);
        i += len;
    }
    return r;
}

// ASCII runs of every length up to past two blocks meeting characters of every UTF-8 length,
// characters that do not come back, and bytes that are no UTF-8 or have no code: what the block
// copying gives must be what one character at a time gives, the fault at the same byte.
TEST(Cp932, EncodingInBlocksIsEncodingCharacterByCharacter) {
    const std::string payloads[] = {
        "住所", // three-byte characters
        "ｱ\xC3\x97"
        "a\xCE\xB1",            // half-width katakana, two-byte characters
        "\xC2\xA5\xE3\x80\x9C", // characters given another's code: ¥ and 〜
        "\xE3\x81",             // a three-byte sequence cut short
        "\xE3\x41\x42",         // ... whose continuation bytes are ASCII
        "\xE3\x81\x41",         // ... whose last byte is ASCII
        "\xE0\x80\xAF",         // an overlong form
        "\xED\xA0\x80",         // a surrogate
        "\x80",                 // a continuation byte alone
        "\xF0\x9F\x98\x80",     // a four-byte character, which has no code
        "\xEF\xBF\xBF",         // U+FFFF, which has none either
    };
    for (const std::string& payload : payloads) {
        for (std::size_t at = 0; at <= 40; ++at) {
            for (std::size_t tail : {0, 1, 15, 16, 17, 40}) {
                const std::string text = std::string(at, 'a') + payload + std::string(tail, 'b');
                SCOPED_TRACE(test::Visible(payload) + " at " + std::to_string(at) + ", tail " +
                             std::to_string(tail));
                const CharByChar expected = EncodedCharByChar(text);
                // Into memory of exactly the room it asks for, guarded behind by a marker.
                std::string room(text.size() + 16 + 1, '\x7E');
                ConversionError err;
                bool sameBack = !expected.sameBack;
                const std::size_t n = FromUtf8Into(text, room.data(), &err, 1, &sameBack);
                EXPECT_EQ(room.back(), '\x7E');
                if (expected.faultAt == std::string::npos) {
                    ASSERT_NE(n, kNotConverted) << err.message;
                    EXPECT_TRUE(room.substr(0, n) == expected.bytes);
                    EXPECT_EQ(sameBack, expected.sameBack);
                } else {
                    ASSERT_EQ(n, kNotConverted);
                    EXPECT_EQ(err.byteOffset, expected.faultAt);
                }
            }
        }
    }
}

// A reference encoder worked out apart from the converter, from the decoding table and Microsoft's
// rule for the codes several share: the lowest code that decodes to a character is its code, except
// that the NEC-selected IBM extensions (0xED40..0xEEFC) are chosen only when nothing else decodes to
// it; and the JIS-flavoured code points Windows also takes, one way. Empty: no code.
struct ReferenceEncoder {
    std::vector<std::string> code = std::vector<std::string>(0x10000);
    std::vector<bool> back = std::vector<bool>(0x10000, true); // decodes to the character again

    ReferenceEncoder() {
        auto offer = [&](char32_t cp, std::string bytes) {
            if (cp == kNoCodePoint || cp >= 0x10000)
                return;
            const auto value = [](const std::string& b) {
                const unsigned v =
                    b.size() == 1 ? static_cast<unsigned char>(b[0])
                                  : static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1]);
                return v >= 0xED40 && v <= 0xEEFC ? v + 0x10000 : v; // the NEC-selected ones last
            };
            std::string& kept = code[cp];
            if (kept.empty() || value(bytes) < value(kept))
                kept = std::move(bytes);
        };
        for (int b = 0; b < 0x100; ++b) {
            if (!IsLeadByte(static_cast<unsigned char>(b)))
                offer(DecodeAt(Bytes({b}), 0), Bytes({b}));
        }
        for (int lead = 0x81; lead <= 0xFC; ++lead) {
            for (int trail = 0x40;
                 lead <= 0xFC && IsLeadByte(static_cast<unsigned char>(lead)) && trail <= 0xFC; ++trail) {
                const std::string pair = Bytes({lead, trail});
                offer(DecodeAt(pair, 0), pair);
            }
        }
        const Mapping oneWay[] = {
            {0x301C, Bytes({0x81, 0x60}), false}, {0x2016, Bytes({0x81, 0x61}), false},
            {0x2212, Bytes({0x81, 0x7C}), false}, {0x00A2, Bytes({0x81, 0x91}), false},
            {0x00A3, Bytes({0x81, 0x92}), false}, {0x00AC, Bytes({0x81, 0xCA}), false},
            {0x2014, Bytes({0x81, 0x5C}), false},
        };
        for (const Mapping& m : oneWay) {
            code[m.cp] = m.bytes;
            back[m.cp] = false;
        }
    }
};

// UTF-8 text as the reference converts it, a character at a time: its bytes and whether they
// decode back to it, or the first fault, where it stands and the message that names it.
struct ReferenceResult {
    std::string bytes;
    bool sameBack = true;
    bool converted = true;
    std::size_t byteOffset = 0, line = 0, column = 0;
    char32_t codePoint = 0;
    std::string message;
};

ReferenceResult ReferenceConvert(const ReferenceEncoder& enc, std::string_view text, std::size_t firstLine) {
    ReferenceResult r;
    std::size_t line = firstLine, column = 1;
    bool afterCr = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<unsigned char>(text[i]);
        // The sequence's length from its first byte, then the rules that make it invalid.
        const std::size_t len = b0 < 0x80                  ? 1
                                : b0 >= 0xC2 && b0 <= 0xDF ? 2
                                : b0 >= 0xE0 && b0 <= 0xEF ? 3
                                : b0 >= 0xF0 && b0 <= 0xF4 ? 4
                                                           : 0;
        char32_t cp = len == 1 ? b0 : len == 2 ? b0 & 0x1F : len == 3 ? b0 & 0x0F : b0 & 0x07;
        bool valid = len != 0 && i + len <= text.size();
        for (std::size_t k = 1; valid && k < len; ++k) {
            const auto b = static_cast<unsigned char>(text[i + k]);
            valid = (b & 0xC0) == 0x80;
            cp = cp << 6 | (b & 0x3F);
        }
        const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        valid = valid && cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        if (!valid || (cp >= 0x80 && (cp >= 0x10000 || enc.code[cp].empty()))) {
            const std::string where =
                " at line " + std::to_string(line) + ", column " + std::to_string(column);
            r.converted = false;
            r.byteOffset = i;
            r.line = line;
            r.column = column;
            r.codePoint = valid ? cp : 0;
            r.message =
                valid ? "character " + DescribeCodePoint(cp) + where + " cannot be written in code page 932"
                      : "invalid UTF-8 byte 0x" + std::string(1, "0123456789ABCDEF"[b0 >> 4]) +
                            "0123456789ABCDEF"[b0 & 0xF] + where;
            return r;
        }
        r.bytes += cp < 0x80 ? std::string(1, static_cast<char>(cp)) : enc.code[cp];
        r.sameBack = r.sameBack && (cp < 0x80 || enc.back[cp]);
        if (cp == '\n' && afterCr) {
            afterCr = false;
        } else {
            afterCr = cp == '\r';
            if (cp == '\n' || cp == '\r') {
                ++line;
                column = 1;
            } else {
                ++column;
            }
        }
        i += len;
    }
    return r;
}

void ExpectAsReference(const ReferenceEncoder& enc, const std::string& text, std::size_t firstLine = 1) {
    const ReferenceResult expected = ReferenceConvert(enc, text, firstLine);
    std::string room(text.size() + 16 + 1, '\x7E');
    ConversionError err;
    bool sameBack = !expected.sameBack;
    const std::size_t n = FromUtf8Into(text, room.data(), &err, firstLine, &sameBack);
    // The text is named only when something fails: made for every case, it took most of the time.
    auto shown = [&] { return test::Visible(text); };
    EXPECT_EQ(room.back(), '\x7E') << shown();
    if (expected.converted) {
        ASSERT_NE(n, kNotConverted) << shown() << ": " << err.message;
        EXPECT_TRUE(room.substr(0, n) == expected.bytes)
            << shown() << " gave " << test::Visible(room.substr(0, n));
        EXPECT_EQ(sameBack, expected.sameBack) << shown();
    } else {
        ASSERT_EQ(n, kNotConverted) << shown();
        EXPECT_EQ(err.byteOffset, expected.byteOffset) << shown();
        EXPECT_EQ(err.line, expected.line) << shown();
        EXPECT_EQ(err.column, expected.column) << shown();
        EXPECT_EQ(err.codePoint, expected.codePoint) << shown();
        EXPECT_EQ(err.message, expected.message) << shown();
    }
}

// Every code point of the Basic Multilingual Plane, each between Japanese characters, after ASCII
// runs of every length around a block, and as the text's last character: what the converter gives
// (the bytes, whether they come back, the fault and its message, line and column) is what the
// reference gives one character at a time.
TEST(Cp932, EncodingIsTheReferenceForEveryCodePoint) {
    const ReferenceEncoder enc;
    // The reference agrees with the table where others have pinned it down.
    EXPECT_EQ(enc.code[0x7E8A], Bytes({0xFA, 0x5C}));
    EXPECT_EQ(enc.code[0x2235], Bytes({0x81, 0xE6}));
    for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        const std::string c = Utf8Of(cp);
        const std::string ascii(cp % 37, 'a');
        ExpectAsReference(enc, "住" + c + "所" + c);
        ExpectAsReference(enc, ascii + c + ascii + "\r\n" + c + "\r\n", 3);
        if (HasFailure())
            return; // one code point's failures say enough
    }
}

// Sequences that are no UTF-8 (overlong forms, surrogates, bytes that start nothing, sequences cut
// short, the text's end among them) and characters with no code, after every kind of text before
// them: the fault at the same byte, with the same message, line and column as the reference's.
TEST(Cp932, EncodingFaultsAreTheReferences) {
    const ReferenceEncoder enc;
    const std::string faults[] = {
        "\xC0\xAF",
        "\xC1\xBF",
        "\xE0\x80\xAF",
        "\xE0\x9F\xBF",
        "\xF0\x80\x80\xAF",
        "\xF0\x8F\xBF\xBF",
        "\xED\xA0\x80",
        "\xED\xBF\xBF",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xFE",
        "\xFF",
        "\x80",
        "\xBF",
        "\xC3",
        "\xE3",
        "\xE3\x81",
        "\xF0\x9F\x98",
        "\xE3\x41\x42",
        "\xE3\x81\x41",
        "\xE3\xC1\x81",
        "\xF0\x9F\x98\x80",
        "\xEF\xBF\xBF",
        "\xC2\xA5",
        "\xE2\x80\xBE",
        "\xEA\xB0\x80",
        // Overlong forms of characters that have a double-byte code (U+00A7, U+0391).
        "\xE0\x82\xA7",
        "\xE0\x8E\x91",
        "\xF0\x80\x82\xA7",
    };
    const std::string before[] = {"",
                                  "a",
                                  std::string(15, 'a'),
                                  std::string(16, 'a'),
                                  std::string(33, 'a'),
                                  "住所",
                                  "名\r\n前\r\rx\n",
                                  "ｱｲ",
                                  "\xC3\x97\xC3\x97"};
    for (const std::string& fault : faults) {
        for (const std::string& b : before) {
            for (const std::string& after : {std::string(), std::string("所"), std::string(20, 'z')}) {
                ExpectAsReference(enc, b + fault + after);
                ExpectAsReference(enc, b + "漢" + fault + after, 7);
            }
        }
    }
}

// Characters, and characters without a code, at every place relative to the blocks ASCII is
// copied in: the bytes are those of one character at a time, the fault named by line and column.
TEST(Cp932, EncodingInBlocksFindsEveryCharacterWhereItStands) {
    for (std::size_t at = 0; at <= 40; ++at) {
        for (std::size_t tail : {0, 1, 15, 16, 17}) {
            SCOPED_TRACE(std::to_string(at) + ", tail " + std::to_string(tail));
            const std::string before = std::string(at / 2, 'a') + "\r\n" + std::string(at - at / 2, 'a');
            std::string out;
            ASSERT_TRUE(FromUtf8(before + "住ｱ" + std::string(tail, 'b'), out));
            EXPECT_EQ(out, before + Bytes({0x8F, 0x5A, 0xB1}) + std::string(tail, 'b'));
            struct Bad {
                std::string text;
                std::string messagePart;
            };
            const Bad bad[] = {{"\xC2\xA5", "U+00A5"}, {"\xE3\x81", "invalid UTF-8 byte 0xE3"}};
            for (const Bad& b : bad) {
                ConversionError err;
                EXPECT_FALSE(FromUtf8(before + "住" + b.text + std::string(tail, 'b'), out, &err, 5));
                EXPECT_EQ(err.line, 6u);
                EXPECT_EQ(err.column, at - at / 2 + 2);
                EXPECT_EQ(err.byteOffset, at + 2 + 3);
                EXPECT_NE(err.message.find(b.messagePart), std::string::npos) << err.message;
                EXPECT_NE(err.message.find("at line 6, column " + std::to_string(at - at / 2 + 2)),
                          std::string::npos)
                    << err.message;
            }
        }
    }
}

TEST(Cp932, FindOnBoundarySkipsMatchesOnTrailBytes) {
    const std::string ze = test::Sjis("ゼ項目名]"); // 0x83 0x5B ... holds "[項目名]" from its second byte
    EXPECT_EQ(FindOnBoundary(ze, test::Sjis("[項目名]")), std::string::npos);
    const std::string text = test::Sjis("ゼ[項目名]");
    EXPECT_EQ(FindOnBoundary(text, test::Sjis("[項目名]")), 2u);
    EXPECT_EQ(FindOnBoundary("abc", ""), std::string::npos);
    EXPECT_EQ(FindOnBoundary(test::Sjis("表\\"), "\\"), 2u); // 表 ends in 0x5C itself
}

// 表 is 0x95 0x5C: its second byte is a backslash, and a lead byte before it makes a pair whatever
// follows. 0x81 alone at the end is a lead byte without its second byte.
TEST(Cp932, LastCharStart) {
    const struct {
        std::string text;
        std::size_t start;
    } cases[] = {
        {"", 0},
        {"a", 0},
        {"ab", 1},
        {test::Sjis("表"), 0},
        {test::Sjis("a表"), 1},
        {test::Sjis("表a"), 2},
        {test::Sjis("表") + "\x81", 2},
        {"\x81\x81", 0},
        {"\x81\x81\x81", 2},
        {test::Sjis("ｱｲ"), 1}, // half-width katakana are single bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastCharStart(c.text), c.start) << test::Visible(c.text);
}

TEST(Cp932, EndsInLoneLeadByte) {
    const struct {
        std::string text;
        bool lone;
    } cases[] = {
        {"", false},
        {"a", false},
        {"\x81", true},
        {test::Sjis("表"), false}, // 0x95 0x5C: ends in a trail byte
        {"\x81\x81", false},       // the second 0x81 is the first one's trail byte
        {"\x81\x81\x81", true},
        {test::Sjis("表") + "\x95", true},
        {test::Sjis("ｱ"), false}, // 0xB1 is no lead byte
        {"\xE0", true},
        {"\xFD", false}, // past the lead-byte ranges
    };
    for (const auto& c : cases)
        EXPECT_EQ(EndsInLoneLeadByte(c.text), c.lone) << test::Visible(c.text);
}

TEST(Cp932, CutToBytesNeverSplitsACharacter) {
    const std::string hyo = test::Sjis("表");
    const struct {
        std::string text;
        std::size_t max;
        std::string kept;
    } cases[] = {
        {"", 0, ""},
        {"abc", 0, ""},
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 10, "abc"},
        {"a" + hyo, 2, "a"}, // the lead byte would fit, its second byte would not
        {"a" + hyo, 3, "a" + hyo},
        {hyo + hyo, 3, hyo},
        {hyo + "\x81", 3, hyo + "\x81"}, // a lone lead byte at the end is a character of its own
        {"ab\x81", 2, "ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutToBytes(c.text, c.max), c.kept) << test::Visible(c.text) << " to " << c.max;
}

TEST(Cp932, ForEachLineCutsAtEveryKindOfLineBreak) {
    using V = std::vector<std::string>;
    const struct {
        std::string text;
        V lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\n", {""}},
        {"\n\r", {"", ""}}, // LF CR is two line breaks, not one
        {"\r\r\n", {"", ""}},
        {test::Sjis("表") + "\r\n" + test::Sjis("ソ"), {test::Sjis("表"), test::Sjis("ソ")}},
    };
    for (const auto& c : cases) {
        V lines;
        ForEachLine(c.text, [&](std::string_view line) { lines.emplace_back(line); });
        EXPECT_EQ(lines, c.lines) << test::Visible(c.text);
    }
}

// The byte count an edit's typing limit uses: what each character takes once it is written in
// code page 932.
TEST(Cp932, EncodedLengthCountsCodePage932Bytes) {
    const struct {
        char32_t cp;
        std::size_t bytes;
    } cases[] = {
        {U'a', 1},    {0x7F, 1},  {U'ｱ', 1},   // half-width katakana: one byte
        {0xFF9F, 1},  {U'表', 2}, {0xFF5E, 2}, // full-width tilde, 0x8160
        {0x301C, 2},                           // wave dash: Windows takes it for 0x8160 too
        {0x00A5, 2},                           // yen sign: no code of its own, counts as a stand-in
        {0x1F600, 2},                          // beyond the table
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodedLength(c.cp), c.bytes) << DescribeCodePoint(c.cp);
    EXPECT_EQ(EncodedLength(std::string_view("")), 0u);
    EXPECT_EQ(EncodedLength(std::string_view("a\xEF\xBD\xB1\xE8\xA1\xA8")), 4u); // "aｱ表"
    EXPECT_EQ(EncodedLength(std::string_view("a\xFF")), 3u);                     // a byte no UTF-8 counts 2
}

} // namespace
} // namespace pelmora::cp932
