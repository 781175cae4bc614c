// What the rows would make of the source before anyone compiles it: names Java refuses, names that
// clash, types that fell to a placeholder, rows read otherwise than their columns suggest.
// Generation itself goes on regardless; these are warnings for the user.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "GenerationSettings.h"

namespace pelmora {

struct Finding {
    int Line = 0;        // 1-based line of the rows text
    int Column = 0;      // 1-based column (in characters) where the offending field starts; 1 for a whole row
    std::string Message; // Japanese, code page 932, names the value
    bool operator==(const Finding&) const = default;
};

// Findings for rows text (code page 932, as generation receives it) under the settings, in line order.
std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows);

// The same for rows that arrive in parts, as pelmora-gen reads them: every part but the last ends
// with a line break (never between the CR and the LF of one). Names are compared across parts, and
// lines are counted from the first part on.
class SourceChecker {
  public:
    explicit SourceChecker(const GenerationSettings& settings);
    void Add(std::string_view part);
    const std::vector<Finding>& Findings() const { return findings_; }

  private:
    void CheckRow(std::string_view line);

    const GenerationSettings& s_;
    int itemPos_, typePos_, descPos_;
    char separator_;
    int line_ = 0;
    bool placeholderTold_ = false;
    std::unordered_map<std::string, int> members_, getters_, setters_; // name -> first line
    std::vector<Finding> findings_;
};

} // namespace pelmora
