// What the rows would make of the source before anyone compiles it: names Java refuses, names that
// clash, types that fell to a placeholder, rows read otherwise than their columns suggest.
// Generation itself goes on regardless; these are warnings for the user.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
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

    // A member, get or set method name of an item as a key, compared as the names themselves would
    // be without making them (see AppendGetterName); under names as written it is the item itself.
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
    // An open-addressing table of names and the lines they first stood on: one probe per row, no
    // allocation per name, and 16 bytes a slot (a view of the item and its line), since pelmora-gen
    // keeps one name per row of inputs of millions of rows.
    class NameTable {
      public:
        NameTable(MethodKeyHash hash, MethodKeyEqual equal) : hash_(hash), equal_(equal) {}
        // At most three quarters of the slots are taken, so probes stay short.
        void Reserve(std::size_t names) {
            if (names * 4 > slots_.size() * 3)
                Rehash(std::max(names * 4 / 3 + 1, slots_.size() + slots_.size() / 2));
        }
        // The line `key` first stood on, and whether that is `line` because it is new.
        std::pair<int, bool> Insert(const MethodKey& key, int line) {
            Reserve(size_ + 1);
            const std::size_t n = slots_.size();
            for (std::size_t i = hash_(key) % n;; i = i + 1 == n ? 0 : i + 1) {
                Slot& slot = slots_[i];
                if (slot.line == 0) {
                    slot = Slot::Of(key, line);
                    ++size_;
                    return {line, true};
                }
                if (equal_(slot.Key(), key))
                    return {slot.line, false};
            }
        }

      private:
        struct Slot {
            const char* data = nullptr;
            std::uint32_t sizeAndIs = 0; // the item's size (a line holds at most 4,096 bytes), top bit `is`
            std::int32_t line = 0;       // 0: empty (lines count from 1)
            static Slot Of(const MethodKey& k, int line) {
                return {k.item.data(), static_cast<std::uint32_t>(k.item.size()) | (k.is ? 0x80000000U : 0U),
                        line};
            }
            MethodKey Key() const {
                return {std::string_view(data, sizeAndIs & 0x7FFFFFFFU), (sizeAndIs >> 31) != 0};
            }
        };
        // (Not "slots": Qt's headers make that word a macro.)
        void Rehash(std::size_t count) {
            std::vector<Slot> old(count);
            old.swap(slots_);
            size_ = 0;
            for (const Slot& slot : old)
                if (slot.line != 0)
                    Insert(slot.Key(), slot.line);
        }
        MethodKeyHash hash_;
        MethodKeyEqual equal_;
        std::vector<Slot> slots_;
        std::size_t size_ = 0;
    };
    NameTable members_, getters_, setters_;
    std::vector<Finding> findings_;
};

} // namespace pelmora
