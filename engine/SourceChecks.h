// What the rows would make of the source before anyone compiles it: names Java refuses, names that
// clash, types that fell to a placeholder, rows read otherwise than their columns suggest.
// Generation itself goes on regardless; these are warnings for the user.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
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
// lines are counted from the first part on. An earlier name is read again from its part when a
// later one may repeat it, so every part must outlive the checker.
class SourceChecker {
  public:
    // How names are hashed to find the earlier rows that may give the same one. An equal hash is
    // only a reason to compare the names themselves, never taken for a clash.
    using NameHash = std::uint64_t (*)(std::string_view name);

    explicit SourceChecker(const GenerationSettings& settings, NameHash hash = nullptr);
    // Room for the names of this many lines in all, for a caller that knows: the tables of names
    // are then made once, never held twice while they grow.
    void Reserve(std::size_t lines);
    void Add(std::string_view part);
    // The findings since the checker was made or last cleared, in line order.
    const std::vector<Finding>& Findings() const { return findings_; }
    // Lets the findings so far go (a caller that reports them part by part holds no more than a
    // part's); later rows are still compared with every earlier one.
    void ClearFindings() { findings_.clear(); }

  private:
    struct Piece {
        std::string_view text;
        std::size_t offset = 0; // in the line
        bool found = false;
    };
    // A row's non-empty cells, as the generator takes them: how many, and those with a role.
    struct Fields {
        std::size_t count = 0;
        Piece item, type, desc;
    };
    struct KnownNotation {
        std::string_view notation, type; // views into the settings
        bool placeholder = false;        // the type is the placeholder a row without one gets
    };
    // Open addressing over 8-byte slots: a name's hash and the line it first stood on. The names
    // themselves stay in the rows, read again only where hashes agree, so that inputs of millions
    // of rows cost a few bytes a row.
    class NameTable {
      public:
        void Reserve(std::size_t names);
        // The line an equal name first stood on, and whether that is `line` because none did.
        // `same(earlierLine)` says whether the name on an earlier line of the same hash is this one.
        template <typename Same> std::pair<int, bool> Insert(std::uint32_t hash, int line, Same&& same);
        // Asks for the slot a later Insert of `hash` starts at, so that other work hides the wait.
        void Prefetch(std::uint32_t hash) const {
            if (size_ + 1 <= table_.size() * 3 / 4)
                __builtin_prefetch(table_.data() + Home(hash));
        }

      private:
        struct Slot {
            std::uint32_t hash = 0;
            std::uint32_t line = 0; // 0: empty (lines count from 1)
        };
        std::size_t Home(std::uint32_t hash) const {
            return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * table_.size()) >> 32);
        }
        void Rehash(std::size_t count);
        std::vector<Slot> table_;
        std::size_t size_ = 0;
    };
    // Where lines start, for reading an earlier row again: every part, and every kMarkEvery-th line.
    struct PartSpan {
        std::string_view text;
        int firstLine = 0;
    };
    static constexpr int kMarkEvery = 16;
    static constexpr std::size_t kNotationSlots = 64; // the type table has 20 rows

    void CheckRow(std::string_view line, const Fields& fields);
    void TakePiece(Fields& fields, std::string_view text, std::size_t offset) const;
    Fields Split(std::string_view line) const;
    Fields FieldsOfLine(int line) const;
    const KnownNotation* FindNotation(std::string_view notation) const;
    std::string_view TypeOf(const Fields& fields) const;
    std::uint32_t Hash(std::string_view name) const;
    std::uint32_t MethodHash(std::string_view itemName);
    bool SameMethod(std::string_view a, std::string_view b) const;
    bool ReportNameProblem(bool parameterName, std::string_view name, int column);
    void CheckParameterName(std::string_view itemName, int column);
    template <typename... Parts> void Report(int column, const Parts&... parts);

    const GenerationSettings& s_;
    NameHash hash_;
    std::size_t itemPos_, typePos_, descPos_; // npos: no such column
    char separator_;
    bool beans_;
    int line_ = 0;
    bool placeholderTold_ = false;
    bool affixesFit_ = true;                     // prefix and suffix keep a Java name a Java name
    bool paramIsItem_ = false;                   // no prefix, no suffix: the parameter name is the item's
    std::vector<std::string_view> keywordItems_; // item names that the affixes make a keyword of
    std::uint64_t keywordItemSizes_ = 0;         // their sizes, as bits
    std::vector<KnownNotation> notations_;       // the type table's, first row of each
    std::array<std::int8_t, kNotationSlots> notationSlots_{}; // indexes into notations_, -1: none
    std::string_view placeholderType_;                        // what a row gets without a data-type column
    std::string_view unknownType_; // what a notation the table lacks gets, once one was seen
    bool unknownTypeKnown_ = false;
    std::string name_; // a name being looked at, kept for its room
    std::vector<PartSpan> parts_;
    std::vector<const char*> marks_;        // the start of lines 1, 1 + kMarkEvery, ...
    NameTable members_, getters_, setters_; // the method tables only under JavaBeans names
    std::vector<Finding> findings_;

    friend std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows);
};

} // namespace pelmora
