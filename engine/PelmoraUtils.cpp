#include "PelmoraUtils.h"

#include <cstring>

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

} // namespace pelmora
