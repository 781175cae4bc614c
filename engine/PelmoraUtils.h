// The two string routines the generator rests on. Code page 932 byte strings.
#pragma once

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

} // namespace pelmora
