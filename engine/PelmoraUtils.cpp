#include "PelmoraUtils.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Cp932.h"

namespace pelmora {

std::vector<std::string> SplitFields(std::string_view line, char separator) {
    // Tab and comma never occur as a trail byte, so a plain byte search finds only real separators.
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start < line.size()) {
        const void* hit = std::memchr(line.data() + start, separator, line.size() - start);
        const std::size_t end =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : line.size();
        if (end > start)
            pieces.emplace_back(line.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

void AppendReplaced(std::string& out, std::string_view source, std::string_view keyword,
                    std::string_view replacement) {
    std::size_t from = 0;
    for (;;) {
        // The search restarts behind each match: what was inserted is never looked at, and the
        // part searched next starts on a fresh character boundary.
        const std::size_t hit = cp932::FindOnBoundary(source, keyword, from);
        if (hit == std::string_view::npos) {
            out.append(source.substr(from));
            return;
        }
        out.append(source.substr(from, hit - from));
        out.append(replacement);
        from = hit + keyword.size();
    }
}

std::string ReplaceAll(std::string_view source, std::string_view keyword, std::string_view replacement) {
    std::string out;
    out.reserve(source.size());
    AppendReplaced(out, source, keyword, replacement);
    return out;
}

// Sixteen bytes at a time where the processor can: each LF found counts one in its lane, and the
// lanes are summed before any can pass 255.
std::size_t CountLineFeeds(std::string_view text) {
    std::size_t count = 0, i = 0;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    while (i + 16 <= text.size()) {
        __m128i lanes = zero;
        // Four loads a turn while the text lasts, then one: 252 turns at most before the lanes are summed.
        int n = 0;
        for (; n < 63 && i + 64 <= text.size(); ++n, i += 64) {
            const auto* p = reinterpret_cast<const __m128i*>(text.data() + i);
            const __m128i a = _mm_cmpeq_epi8(_mm_loadu_si128(p), lf);
            const __m128i b = _mm_cmpeq_epi8(_mm_loadu_si128(p + 1), lf);
            const __m128i c = _mm_cmpeq_epi8(_mm_loadu_si128(p + 2), lf);
            const __m128i d = _mm_cmpeq_epi8(_mm_loadu_si128(p + 3), lf);
            lanes = _mm_sub_epi8(lanes, _mm_add_epi8(_mm_add_epi8(a, b), _mm_add_epi8(c, d)));
        }
        for (n *= 4; n < 255 && i + 16 <= text.size(); ++n, i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
            lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(v, lf));
        }
        const __m128i sums = _mm_sad_epu8(lanes, zero);
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    }
#endif
    for (; i < text.size(); ++i)
        count += text[i] == '\n' ? 1 : 0;
    return count;
}

void NoteLineStarts(std::string_view text, std::size_t every, std::vector<std::size_t>& starts) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    if (size == 0)
        return;
    starts.push_back(0);
    // Each line break is one bit at its last byte: an LF, or a CR that no LF follows. The breaks
    // are counted 64 bytes at a time, and only a block where a noted line starts is looked into:
    // lines are a few dozen bytes, so most blocks are passed over with one count.
    std::size_t lines = 0, next = every;
    const auto take = [&](std::size_t at, const char* block) {
        std::uint64_t lf = 0, cr = 0;
#if defined(__SSE2__)
        const __m128i lfs = _mm_set1_epi8('\n'), crs = _mm_set1_epi8('\r');
        for (std::size_t q = 0; q < 4; ++q) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * q));
            lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)))}
                  << (16 * q);
            cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)))}
                  << (16 * q);
        }
#else
        for (int b = 0; b < 64; ++b) {
            lf |= std::uint64_t{block[b] == '\n'} << b;
            cr |= std::uint64_t{block[b] == '\r'} << b;
        }
#endif
        // `block[64]`: the byte after the block, for a CR at its end.
        std::uint64_t breaks = lf | (cr & ~((lf >> 1) | (std::uint64_t{block[64] == '\n'} << 63)));
        if (size - at < 64)
            breaks &= (std::uint64_t{1} << (size - at)) - 1;
        const std::size_t count = CountBits(breaks);
        if (lines + count < next) {
            lines += count;
            return;
        }
        for (; breaks != 0; breaks &= breaks - 1) {
            if (++lines == next) {
                const std::size_t start = at + static_cast<std::size_t>(std::countr_zero(breaks)) + 1;
                if (start < size)
                    starts.push_back(start);
                next += every;
            }
        }
    };
    std::size_t at = 0;
    for (; size - at >= 65; at += 64)
        take(at, data + at);
    if (at < size) {
        // The last block, and nothing past the text, read from a copy.
        alignas(16) char padded[65] = {};
        std::memcpy(padded, data + at, size - at);
        take(at, padded);
    }
}

} // namespace pelmora
