// The encodings a settings file comes in: each one read into code page 932 and written back to the
// same bytes, and what cannot be read or written refused with a reason instead of a '?'.
#include <gtest/gtest.h>

#include <string>

#include "SettingsTestSupport.h"
#include "TextEncoding.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Visible;

std::string Bytes(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

TEST(SettingsTextEncoding, EachEncodingReadsIntoCodePage932AndWritesBackTheSameBytes) {
    // "k=項目" and a line break: 項 is U+9805, 目 U+76EE.
    const std::string cp932 = Sjis("k=項目\r\n");
    struct Case {
        const char* name;
        SettingsEncoding encoding;
        std::string file;
    };
    const Case cases[] = {
        {"code page 932, no mark", SettingsEncoding::Cp932, cp932},
        {"UTF-8 with its mark", SettingsEncoding::Utf8,
         Bytes({0xEF, 0xBB, 0xBF, 'k', '=', 0xE9, 0xA0, 0x85, 0xE7, 0x9B, 0xAE, '\r', '\n'})},
        {"UTF-16 little-endian", SettingsEncoding::Utf16LE,
         Bytes({0xFF, 0xFE, 'k', 0, '=', 0, 0x05, 0x98, 0xEE, 0x76, '\r', 0, '\n', 0})},
        {"UTF-16 big-endian", SettingsEncoding::Utf16BE,
         Bytes({0xFE, 0xFF, 0, 'k', 0, '=', 0x98, 0x05, 0x76, 0xEE, 0, '\r', 0, '\n'})},
    };
    for (const Case& c : cases) {
        const DecodedText d = DecodeSettingsText(c.file);
        ASSERT_TRUE(d.ok) << c.name << ": " << d.error;
        EXPECT_EQ(d.encoding, c.encoding) << c.name;
        EXPECT_EQ(Visible(d.cp932), Visible(cp932)) << c.name;
        const EncodedText e = EncodeSettingsText(cp932, c.encoding);
        ASSERT_TRUE(e.ok) << c.name << ": " << e.error;
        EXPECT_EQ(Visible(e.bytes), Visible(c.file)) << c.name;
    }
}

TEST(SettingsTextEncoding, CharactersBeyondTheBasicPlaneTravelAsSurrogatePairs) {
    // U+20B9F (𠮟) has no code page 932 code, so only the pair's decoding can be seen: the error
    // names the whole character, not two halves.
    const DecodedText d = DecodeSettingsText(Bytes({0xFE, 0xFF, 0xD8, 0x42, 0xDF, 0x9F}));
    EXPECT_FALSE(d.ok);
    EXPECT_NE(d.error.find("U+20B9F"), std::string::npos) << d.error;
}

TEST(SettingsTextEncoding, TextThatCannotBeReadIsRefusedWithTheReason) {
    struct Case {
        const char* name;
        std::string file;
        const char* reason;
    };
    const Case cases[] = {
        {"UTF-8 holding a character code page 932 lacks",
         Bytes({0xEF, 0xBB, 0xBF, 'k', '=', 0xF0, 0x9F, 0x98, 0x80}), "U+1F600"},
        {"UTF-8 that is not well formed", Bytes({0xEF, 0xBB, 0xBF, 'k', '=', 0xFF}),
         "invalid UTF-8 byte 0xFF"},
        {"UTF-16 ending in half a character", Bytes({0xFF, 0xFE, 'k', 0, '='}), "half a character"},
        {"UTF-16 with a lone low surrogate", Bytes({0xFF, 0xFE, 'k', 0, 0x00, 0xDC}), "lone surrogate"},
        {"UTF-16 ending in a high surrogate", Bytes({0xFF, 0xFE, 'k', 0, 0x3D, 0xD8}), "lone surrogate"},
        {"UTF-16 with a high surrogate before a plain character", Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0, 'k'}),
         "lone surrogate"},
    };
    for (const Case& c : cases) {
        const DecodedText d = DecodeSettingsText(c.file);
        EXPECT_FALSE(d.ok) << c.name;
        EXPECT_NE(d.error.find(c.reason), std::string::npos) << c.name << ": " << d.error;
        EXPECT_TRUE(d.cp932.empty()) << c.name;
    }
}

TEST(SettingsTextEncoding, BytesThatAreNoCodePage932CharacterCannotBeWrittenAsUnicode) {
    const std::string odd = "k=\x80";
    for (SettingsEncoding enc :
         {SettingsEncoding::Utf8, SettingsEncoding::Utf16LE, SettingsEncoding::Utf16BE}) {
        const EncodedText e = EncodeSettingsText(odd, enc);
        EXPECT_FALSE(e.ok);
        EXPECT_NE(e.error.find("0x80"), std::string::npos) << e.error;
    }
    EXPECT_EQ(EncodeSettingsText(odd, SettingsEncoding::Cp932).bytes, odd);
}

} // namespace
} // namespace pelmora
