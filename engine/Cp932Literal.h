// Code page 932 text written in the engine's source as UTF-8 and converted while compiling. The
// default settings and templates are such texts: converted at run time, their few dozen kana and
// kanji looked up three of the conversion tables at the start of the window program, which then
// held a quarter of a megabyte of their pages (the kernel maps 64 kB around each page touched).
// Engine-internal: it needs the generated tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Cp932Tables.inc"

namespace pelmora::cp932 {

// At most as many bytes as its UTF-8: a character takes one or two bytes in code page 932, and at
// least as many in UTF-8.
template <std::size_t N> struct Literal {
    std::array<char, N> bytes{};
    std::size_t size = 0;

    constexpr std::string_view View() const { return {bytes.data(), size}; }
    std::string String() const { return std::string(View()); }
};

// `utf8` (a string literal) in code page 932. A text that is not UTF-8, or holds a character without
// a code or whose code reads back as another character, does not compile: the throw cannot be
// evaluated while compiling.
template <std::size_t N> consteval Literal<N> FromUtf8Literal(const char (&utf8)[N]) {
    Literal<N> out;
    std::size_t i = 0;
    while (i + 1 < N) { // the last char is the literal's terminating NUL
        const auto lead = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 1;
        char32_t cp = lead;
        if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            cp = lead & 0x0Fu;
        } else if (lead >= 0xC2 && lead < 0xE0) {
            length = 2;
            cp = lead & 0x1Fu;
        } else if (lead >= 0x80) {
            throw std::logic_error("not UTF-8 of a character in code page 932");
        }
        if (i + length >= N) {
            throw std::logic_error("UTF-8 cut short");
        }
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0u) != 0x80u) {
                throw std::logic_error("UTF-8 cut short");
            }
            cp = cp << 6 | (next & 0x3Fu);
        }
        i += length;
        const std::uint16_t code = cp < 0x80 ? static_cast<std::uint16_t>(cp) : generated::kEncode[cp];
        const char32_t back = code > 0xFF ? generated::kDbcs[code] : generated::kSingle[code];
        if (back != cp) {
            throw std::logic_error("a character without a code of its own in code page 932");
        }
        if (code > 0xFF) {
            out.bytes[out.size++] = static_cast<char>(code >> 8);
        }
        out.bytes[out.size++] = static_cast<char>(code & 0xFF);
    }
    return out;
}

} // namespace pelmora::cp932
