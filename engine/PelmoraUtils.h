// The string routines the generator and the checks rest on. Code page 932 byte strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The non-empty cells of one line, cut at `separator` (a tab or a comma, never a trail byte).
std::vector<std::string> SplitFields(std::string_view line, char separator);

// `source` with every occurrence of `keyword` replaced, left to right, never searching what was
// inserted. Occurrences only count where they start on a character boundary.
std::string ReplaceAll(std::string_view source, std::string_view keyword, std::string_view replacement);

// Same, appending the result to `out` (no temporary per call on the generator's hot path).
void AppendReplaced(std::string& out, std::string_view source, std::string_view keyword,
                    std::string_view replacement);

// Set bits, without the processor's own instruction: the build targets every x86-64, where
// std::popcount is a call into libgcc.
[[gnu::always_inline]] inline unsigned CountBits(std::uint64_t v) {
    v -= (v >> 1) & 0x5555555555555555ULL;
    v = (v & 0x3333333333333333ULL) + ((v >> 2) & 0x3333333333333333ULL);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<unsigned>((v * 0x0101010101010101ULL) >> 56);
}

// How many LF bytes `text` holds: the generator and the checks size their room for lines by it.
std::size_t CountLineFeeds(std::string_view text);

// Where lines 0, `every`, 2 * `every`, ... of `text` start, appended to `starts`: lines end as
// cp932::ForEachLine ends them (CR LF, a lone LF, a lone CR), and a line break at the text's end
// starts none. The same for UTF-8 text, whose line breaks are the same bytes.
void NoteLineStarts(std::string_view text, std::size_t every, std::vector<std::size_t>& starts);

} // namespace pelmora
