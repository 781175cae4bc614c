#include "PelmoraUtils.h"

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

} // namespace pelmora
