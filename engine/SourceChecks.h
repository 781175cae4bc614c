// What the rows would make of the source before anyone compiles it: names Java refuses, names that
// clash, types that fell to a placeholder, rows read otherwise than their columns suggest.
// Generation itself goes on regardless; these are warnings for the user.
#pragma once

#include <cstddef>
#include <functional>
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
// lines are counted from the first part on. The names are kept as views into the parts, not
// copied, so every part must outlive the checker.
class SourceChecker {
  public:
    explicit SourceChecker(const GenerationSettings& settings);
    void Add(std::string_view part);
    const std::vector<Finding>& Findings() const { return findings_; }

    // A get or set method name of an item as a key, compared as the names themselves would be
    // without making them (see AppendGetterName).
    struct MethodKey {
        std::string_view item;
        bool is = false; // "is" rather than "get"
    };
    struct MethodKeyHash {
        MethodNaming naming;
        std::size_t operator()(const MethodKey& k) const;
    };
    struct MethodKeyEqual {
        MethodNaming naming;
        bool operator()(const MethodKey& a, const MethodKey& b) const;
    };

  private:
    void CheckRow(std::string_view line);
    void CheckParameterName(std::string_view itemName, int column);

    struct Piece {
        std::string_view text;
        std::size_t offset = 0; // in the line
    };
    struct KnownNotation {
        std::string_view notation, type; // views into the settings
    };

    const GenerationSettings& s_;
    int itemPos_, typePos_, descPos_;
    char separator_;
    int line_ = 0;
    bool placeholderTold_ = false;
    std::size_t names_ = 0;                // lines given so far: at most one name each
    bool affixesFit_ = true;               // prefix and suffix keep a Java name a Java name
    std::vector<Piece> pieces_;            // of the row being checked, kept for their room
    std::vector<KnownNotation> notations_; // the type table's, first row of each
    std::string name_;                     // a method or parameter name being looked at, kept for its room
    // Name -> the line it first stood on. Under names as written a method name repeats exactly when
    // its member does, so the method maps are only filled for JavaBeans names.
    // An open-addressing table of names and lines: one probe per row and no allocation per name,
    // which a node-based map would make the bulk of the checks' time.
    template <typename Key, typename Hash, typename Equal> class NameTable {
      public:
        explicit NameTable(Hash hash = {}, Equal equal = {}) : hash_(hash), equal_(equal) {}
        // At most three quarters of the slots are taken: short probes in little memory.
        void Reserve(std::size_t names) {
            if (names * 4 > slots_.size() * 3)
                Rehash(names * 4 / 3 + 1);
        }
        // The line `key` first stood on, and whether that is `line` because it is new.
        std::pair<int, bool> Insert(const Key& key, int line) {
            if ((size_ + 1) * 4 > slots_.size() * 3)
                Rehash(slots_.size() * 2);
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t i = hash_(key) & mask;; i = (i + 1) & mask) {
                if (slots_[i].line == 0) {
                    slots_[i] = {key, line};
                    ++size_;
                    return {line, true};
                }
                if (equal_(slots_[i].key, key))
                    return {slots_[i].line, false};
            }
        }

      private:
        struct Slot {
            Key key{};
            int line = 0; // 0: empty (lines count from 1)
        };
        void Rehash(std::size_t atLeast) {
            std::size_t n = 16;
            while (n < atLeast)
                n *= 2;
            std::vector<Slot> old(n);
            old.swap(slots_);
            size_ = 0;
            for (const Slot& slot : old)
                if (slot.line != 0)
                    Insert(slot.key, slot.line);
        }
        Hash hash_;
        Equal equal_;
        std::vector<Slot> slots_;
        std::size_t size_ = 0;
    };
    NameTable<std::string_view, std::hash<std::string_view>, std::equal_to<>> members_;
    NameTable<MethodKey, MethodKeyHash, MethodKeyEqual> getters_, setters_;
    std::vector<Finding> findings_;
};

} // namespace pelmora
