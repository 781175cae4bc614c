// Writes the code page 932 conversion tables as C++ source, derived from the C library's "CP932"
// converter: run at build time, so that the programs carry the tables instead of deriving them at
// every start. Usage: pelmora_cp932_tables OUTPUT
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include <iconv.h>

#include "Cp932.h"

namespace pelmora::cp932 {
namespace {

constexpr char32_t kNoChar = 0xFFFFFFFF;
constexpr std::uint16_t kNoCode = 0; // 0x0000 is U+0000's own code, handled before the table

// The conversion tables derived from the C library's "CP932" converter (Microsoft's table).
// Nothing here is typed in by hand except the seven Windows extras below.
struct Tables {
    std::array<char32_t, 256> single{}; // single-byte codes; kNoChar where none
    std::vector<char32_t> dbcs;         // (lead << 8 | trail) -> code point
    std::vector<std::uint16_t> encode;  // BMP code point -> code (byte or lead<<8|trail)
};

class Iconv {
  public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        // iconv_open's documented failure value is (iconv_t)-1.
        if (cd_ == reinterpret_cast<iconv_t>(-1)) // NOLINT(performance-no-int-to-ptr)
            throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
    ~Iconv() { iconv_close(cd_); }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    // Converts the whole of `in`; empty optional-like result (false) when it is not one valid unit.
    bool Convert(const char* in, std::size_t inLen, char* out, std::size_t outCap, std::size_t& outLen) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in);
        char* outp = out;
        std::size_t inLeft = inLen, outLeft = outCap;
        if (iconv(cd_, &inp, &inLeft, &outp, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
            return false;
        if (iconv(cd_, nullptr, nullptr, &outp, &outLeft) == static_cast<std::size_t>(-1))
            return false;
        outLen = outCap - outLeft;
        return true;
    }

    // Converts from the start of [in, in + inLen) up to the first sequence iconv refuses, or to
    // the end: the bytes read and written. Nothing is left half-read: a refused sequence stays
    // unread for the caller to look at on its own.
    void ConvertRun(const char* in, std::size_t inLen, char* out, std::size_t outCap, std::size_t& read,
                    std::size_t& written) {
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char* inp = const_cast<char*>(in);
        char* outp = out;
        std::size_t inLeft = inLen, outLeft = outCap;
        (void)iconv(cd_, &inp, &inLeft, &outp, &outLeft);
        read = inLen - inLeft;
        written = outCap - outLeft;
    }

  private:
    iconv_t cd_;
};

char32_t DecodeOne(Iconv& dec, const char* bytes, std::size_t len) {
    char out[8];
    std::size_t n = 0;
    if (!dec.Convert(bytes, len, out, sizeof out, n) || n != 4)
        return kNoChar;
    const auto* u = reinterpret_cast<const unsigned char*>(out);
    return static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 |
           static_cast<char32_t>(u[2]) << 16 | static_cast<char32_t>(u[3]) << 24;
}

// Code iconv gives the code point, or kNoCode.
std::uint16_t EncodeOne(Iconv& enc, char32_t cp) {
    const char32_t in = cp;
    unsigned char out[8];
    std::size_t n = 0;
    if (!enc.Convert(reinterpret_cast<const char*>(&in), 4, reinterpret_cast<char*>(out), sizeof out, n))
        return kNoCode;
    if (n == 1)
        return out[0];
    if (n == 2)
        return static_cast<std::uint16_t>(out[0] << 8 | out[1]);
    return kNoCode;
}

// The decoding of every pair of one lead byte, in as few iconv calls as the row's gaps allow: a
// call per code costs more than the rest of the program's start. A run is taken only when every
// pair of it gave exactly one character; anything else, and every pair iconv refuses, is decoded
// alone exactly as before.
void DecodeLeadRow(Iconv& dec, int lead, std::vector<char32_t>& dbcs) {
    constexpr std::size_t kFirstTrail = 0x40;
    constexpr std::size_t kPairs = 0xFC - kFirstTrail + 1;
    const std::size_t row = static_cast<std::size_t>(lead) << 8 | kFirstTrail;
    std::array<char, 2 * kPairs> in{};
    for (std::size_t i = 0; i < kPairs; ++i) {
        in[2 * i] = static_cast<char>(lead);
        in[2 * i + 1] = static_cast<char>(kFirstTrail + i);
    }
    std::array<char, 4 * kPairs + 16> out{};
    std::size_t pair = 0;
    while (pair < kPairs) {
        std::size_t read = 0, written = 0;
        dec.ConvertRun(in.data() + 2 * pair, 2 * (kPairs - pair), out.data(), out.size(), read, written);
        const std::size_t pairsRead = read / 2;
        if (read % 2 != 0 || written != 4 * pairsRead) {
            for (; pair < kPairs; ++pair)
                dbcs[row + pair] = DecodeOne(dec, in.data() + 2 * pair, 2);
            return;
        }
        for (std::size_t k = 0; k < pairsRead; ++k, ++pair) {
            const auto* u = reinterpret_cast<const unsigned char*>(out.data() + 4 * k);
            dbcs[row + pair] = static_cast<char32_t>(u[0]) | static_cast<char32_t>(u[1]) << 8 |
                               static_cast<char32_t>(u[2]) << 16 | static_cast<char32_t>(u[3]) << 24;
        }
        if (pair < kPairs) {
            dbcs[row + pair] = DecodeOne(dec, in.data() + 2 * pair, 2);
            ++pair;
        }
    }
}

// The codes iconv gives the code points, in the same way: in runs, each code read off the output
// by its first byte, and alone wherever a run does not account for every code point.
std::vector<std::uint16_t> EncodeAll(Iconv& enc, const std::vector<char32_t>& cps) {
    std::vector<std::uint16_t> codes(cps.size(), kNoCode);
    std::vector<char> out(2 * cps.size() + 16);
    std::size_t at = 0;
    while (at < cps.size()) {
        std::size_t read = 0, written = 0;
        enc.ConvertRun(reinterpret_cast<const char*>(cps.data() + at), 4 * (cps.size() - at), out.data(),
                       out.size(), read, written);
        std::size_t taken = 0;
        bool aligned = read % 4 == 0;
        for (std::size_t o = 0; aligned && o < written; ++taken) {
            const auto b = static_cast<unsigned char>(out[o]);
            if (!IsLeadByte(b)) {
                codes[at + taken] = b;
                o += 1;
            } else if (o + 1 < written) {
                codes[at + taken] =
                    static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(out[o + 1]));
                o += 2;
            } else {
                aligned = false;
            }
        }
        if (!aligned || taken != read / 4) {
            for (; at < cps.size(); ++at)
                codes[at] = EncodeOne(enc, cps[at]);
            return codes;
        }
        at += taken;
        if (at < cps.size()) {
            codes[at] = EncodeOne(enc, cps[at]);
            ++at;
        }
    }
    return codes;
}

Tables DeriveTables() {
    Tables t;
    Iconv dec("UTF-32LE", "CP932");
    Iconv enc("CP932", "UTF-32LE");
    t.dbcs.assign(0x10000, kNoChar);
    t.encode.assign(0x10000, kNoCode);

    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        t.single[b] = IsLeadByte(static_cast<unsigned char>(b)) ? kNoChar : DecodeOne(dec, &c, 1);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (IsLeadByte(static_cast<unsigned char>(lead)))
            DecodeLeadRow(dec, lead, t.dbcs);
    }
    // Encoding: for every character the table decodes to, the code iconv chooses (it picks the
    // same duplicate Windows does, e.g. U+7E8A -> 0xFA5C), kept only when that code decodes
    // back to the character. One-way guesses such as U+00A5 -> 0x5C are not kept: the yen
    // sign would come back as a backslash. The first code that decodes to a character is
    // the one asked about it; a later duplicate would get the same answer.
    auto decodes = [&](std::uint16_t code) -> char32_t {
        return code < 0x100 ? t.single[code] : t.dbcs[code];
    };
    std::vector<char32_t> asked;
    std::vector<bool> seen(0x10000, false);
    auto consider = [&](char32_t cp) {
        if (cp >= 0x10000 || seen[cp])
            return;
        seen[cp] = true;
        asked.push_back(cp);
    };
    for (int b = 1; b < 256; ++b)
        if (t.single[b] != kNoChar)
            consider(t.single[b]);
    for (std::size_t code = 0x8100; code < 0x10000; ++code)
        if (t.dbcs[code] != kNoChar)
            consider(t.dbcs[code]);
    const std::vector<std::uint16_t> codes = EncodeAll(enc, asked);
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (codes[i] != kNoCode && decodes(codes[i]) == asked[i])
            t.encode[asked[i]] = codes[i];
    }

    // JIS-flavoured code points that Windows also accepts for these codes. iconv usually knows
    // them; the listed code stands in where it does not.
    struct Extra {
        char32_t cp;
        std::uint16_t code;
    };
    static constexpr Extra kWindowsExtras[] = {
        {0x301C, 0x8160}, {0x2016, 0x8161}, {0x2212, 0x817C}, {0x00A2, 0x8191},
        {0x00A3, 0x8192}, {0x00AC, 0x81CA}, {0x2014, 0x815C},
    };
    for (const Extra& e : kWindowsExtras) {
        const std::uint16_t code = EncodeOne(enc, e.cp);
        t.encode[e.cp] = code != kNoCode ? code : e.code;
    }
    return t;
}

// One array of `values` as a C++ definition, sixteen values a line; the value most entries have is
// written as `common`, so that the file stays small.
template <typename Value>
void WriteArray(std::FILE* out, const char* type, const char* name, const Value* values, std::size_t count,
                Value common, const char* commonName) {
    std::fprintf(out, "inline constexpr %s %s[0x%zX] = {\n", type, name, count);
    for (std::size_t i = 0; i < count; ++i) {
        if (values[i] == common)
            std::fputs(commonName, out);
        else
            std::fprintf(out, "0x%lX", static_cast<unsigned long>(values[i]));
        std::fputs(i % 16 == 15 ? ",\n" : ",", out);
    }
    std::fputs("};\n", out);
}

bool Write(const Tables& t, const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fputs(
        "// Made at build time by tools/MakeCp932Tables.cpp from the C library's \"CP932\" converter.\n"
        "#pragma once\n#include <cstdint>\nnamespace pelmora::cp932::generated {\n"
        "inline constexpr char32_t N = 0xFFFFFFFF; // no character\n",
        out);
    WriteArray<char32_t>(out, "char32_t", "kSingle", t.single.data(), t.single.size(), kNoChar, "N");
    WriteArray<char32_t>(out, "char32_t", "kDbcs", t.dbcs.data(), t.dbcs.size(), kNoChar, "N");
    WriteArray<std::uint16_t>(out, "std::uint16_t", "kEncode", t.encode.data(), t.encode.size(), kNoCode,
                              "0");
    std::fputs("} // namespace pelmora::cp932::generated\n", out);
    const bool written = std::ferror(out) == 0;
    return std::fclose(out) == 0 && written;
}

} // namespace
} // namespace pelmora::cp932

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: pelmora_cp932_tables OUTPUT\n", stderr);
        return 2;
    }
    try {
        if (!pelmora::cp932::Write(pelmora::cp932::DeriveTables(), argv[1])) {
            std::perror(argv[1]);
            std::remove(argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
