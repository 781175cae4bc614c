// What the rows would make of the source before anyone compiles it: names Java refuses, names that
// clash, types that fell to a placeholder, rows read otherwise than their columns suggest.
// Generation itself goes on regardless; these are warnings for the user.
#pragma once

#include <array>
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

// A finding as the checks keep it: what was found, where, and what its message names, in 24
// bytes. The message is written only when a caller asks for it (SourceChecker::AppendMessage), so
// that rows with many findings cost no text nobody reads and little memory.
struct FindingRecord {
    enum class Kind : std::uint8_t {
        LineTooLong,
        FieldCount,         // number: the non-empty cells, itemFound
        NoTypeColumn,       // type
        NoType,             // type
        UnknownType,        // value: the notation, type
        EmptyJavaType,      // value: the notation, type
        NameEmpty,          // parameterName
        NameStartsWrong,    // value: the item name, parameterName
        NameHoldsWrongChar, // value: the item name, parameterName
        NameIsLiteral,      // value: the item name, parameterName
        NameIsKeyword,      // value: the item name, parameterName
        MemberRepeated,     // value: the item name, number: the earlier line
        GetterIsObjects,    // value: the item name, type
        GetterRepeated,     // value: the item name, type, number: the earlier line
        SetterIsObjects,    // value: the item name
        SetterRepeated,     // value: the item name, number: the earlier line
        CommentEnd,         // value: the description
    };
    const char* value = nullptr; // the cell named, in the rows (cells are cut to a line's 4096 bytes)
    std::int32_t Line = 0;       // as in Finding
    std::uint32_t number = 0;
    std::uint16_t Column = 0; // as in Finding; a line's bytes are cut to 4096
    std::uint16_t valueSize = 0;
    Kind kind = Kind::LineTooLong;
    std::uint8_t type = 0;      // the data type, as the checker numbers them
    bool parameterName = false; // the name problem is that of the parameter made from the item name
    bool itemFound = true;      // the row has an item name and still gives something
    std::string_view Value() const { return {value, valueSize}; }
    // Whether SourceChecker::AppendMessage writes the same text for both records (of one checker):
    // a message is made from these and the value's bytes alone, never from where the finding
    // stands, so a caller that shows many findings may keep a message made once. A field a message
    // comes to depend on belongs here too.
    bool SameMessageAs(const FindingRecord& other) const noexcept {
        if (kind != other.kind || type != other.type || number != other.number ||
            parameterName != other.parameterName || itemFound != other.itemFound ||
            valueSize != other.valueSize)
            return false;
        // Values are mostly a few bytes: compared here, where a call to compare them cost more.
        for (std::size_t i = 0; i < valueSize; ++i)
            if (value[i] != other.value[i])
                return false;
        return true;
    }
};
static_assert(sizeof(FindingRecord) <= 24, "a finding costs as little as a few cells");

// Findings for rows text (code page 932, as generation receives it) under the settings, in line order.
std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows);

// The same for rows that arrive in parts, as pelmora-gen reads them: every part but the last ends
// with a line break (never between the CR and the LF of one). Names are compared across parts, and
// lines are counted from the first part on. An earlier name is read again from its part when a
// later one may repeat it, so every part must outlive the checker, unless the caller reads the
// earlier rows for it (ReadEarlierRowsThrough).
class SourceChecker {
  public:
    // How names are hashed to find the earlier rows that may give the same one. An equal hash is
    // only a reason to compare the names themselves, never taken for a clash.
    using NameHash = std::uint64_t (*)(std::string_view name);
    // A line of a part added before the one being added, in code page 932 as it stood there,
    // without its line break: the part's number (the Add calls before it, empty parts too) and
    // the line's in the part, both counted from 0. The view is read before the next call only.
    using EarlierLine = std::function<std::string_view(std::size_t part, std::size_t line)>;

    explicit SourceChecker(const GenerationSettings& settings, NameHash hash = nullptr);
    // For a caller that holds a part only while it is added (each part's code page 932 form made
    // in one buffer, say): a row of an earlier part, wanted only where a later name's hash agrees
    // with its name's, is read through `earlier` instead of from that part's bytes. Set before the
    // first Add. The findings name only the row being checked, so a part's may be reported before
    // the next is added.
    void ReadEarlierRowsThrough(EarlierLine earlier) { earlier_ = std::move(earlier); }
    // How many lines `rows` holds at most, for Reserve: one more than its line feeds.
    static std::size_t LinesIn(std::string_view rows);
    // Room for the names of this many lines in all, for a caller that knows: the tables of names
    // are then made once, never held twice while they grow. The records of the findings get room
    // for one a line, up to kRecordsRoom. Names already in a table are moved by their rows, read
    // again as a later name's would be.
    void Reserve(std::size_t lines);
    static constexpr std::size_t kRecordsRoom = std::size_t{1} << 16;
    void Add(std::string_view part);
    // Whether rows are read ahead of their check so that their slots in the table of names are
    // fetched meanwhile: worth it only where that table is larger than a cache holds, pure cost
    // where it is not. The findings are the same either way; tests and measurements choose.
    enum class ReadAhead : std::uint8_t { BySize, Always, Never };
    void SetReadAhead(ReadAhead readAhead) { readAheadChoice_ = readAhead; }
    // The findings since the checker was made or last cleared, in line order, without their texts.
    const std::vector<FindingRecord>& Records() const { return records_; }
    // A record's message (code page 932), appended to `out`; the rows it came from must still be there.
    void AppendMessage(std::string& out, const FindingRecord& record) const;
    // The findings since the checker was made or last cleared, in line order, with their texts.
    const std::vector<Finding>& Findings() const;
    // Lets the findings so far go (a caller that reports them part by part holds no more than a
    // part's); later rows are still compared with every earlier one.
    void ClearFindings() {
        records_.clear();
        findings_.clear();
    }

  private:
    // Without defaults, so that a row's cells made for each row are never zeroed first (a value
    // of `Fields{}` is all empty).
    struct Piece {
        std::string_view text;
        std::size_t offset; // in the line
        bool found;
    };
    static constexpr std::uint8_t kNoRole = 0, kItemRole = 1, kTypeRole = 2, kDescRole = 3;
    // A row's non-empty cells, as the generator takes them: how many, and those with a role.
    struct Fields {
        std::size_t count;
        std::array<Piece, 4> pieces; // by role: none (a cell without one), item, type, description
        Piece& Item() { return pieces[kItemRole]; }
        Piece& Type() { return pieces[kTypeRole]; }
        Piece& Desc() { return pieces[kDescRole]; }
        const Piece& Item() const { return pieces[kItemRole]; }
        const Piece& Type() const { return pieces[kTypeRole]; }
        const Piece& Desc() const { return pieces[kDescRole]; }
    };
    struct KnownNotation {
        std::string_view notation, type; // views into the settings
        bool placeholder = false;        // the type is the placeholder a row without one gets
        std::uint8_t typeIndex = 0;      // into types_
    };
    // Open addressing over 4-byte slots: the line a name first stood on, and beside it as many
    // low bits of the name's hash as the lines leave free (the slot's home comes from its high
    // bits). The names themselves stay in the rows, read again only where those bits agree, so
    // that inputs of millions of rows cost a few bytes a row: a table of a million names is 6 MB,
    // first touched page by page, where one with the whole hash took twice that.
    class NameTable {
      public:
        NameTable() = default;
        NameTable(const NameTable&) = delete;
        NameTable& operator=(const NameTable&) = delete;
        ~NameTable();
        // Room for this many names, and lines up to it. `hashOf(line)` gives the hash of the name
        // an entry's line holds: a slot keeps too few of its bits to move it into a larger table.
        template <typename HashOf> void Reserve(std::size_t names, HashOf&& hashOf);
        std::size_t Bytes() const { return slots_ * sizeof(Slot); }
        // The line an equal name first stood on, and whether that is `line` because none did.
        // `same(earlierLine)` says whether the name on an earlier line is this one; `hashOf` as
        // for Reserve, asked only when the table grows.
        template <typename Same, typename HashOf>
        std::pair<int, bool> Insert(std::uint32_t hash, int line, Same&& same, HashOf&& hashOf);
        // Asks for the slot a later Insert of `hash` starts at, so that other work hides the wait.
        // Inlined where it is called: GCC 12 takes a function holding only a prefetch for one
        // without effect and drops every call of it.
        [[gnu::always_inline]] void Prefetch(std::uint32_t hash) const {
            if (size_ < limit_)
                __builtin_prefetch(table_ + Home(hash));
        }

      private:
        // The line above hashBits_ bits of the hash; 0: empty (lines count from 1).
        using Slot = std::uint32_t;
        std::size_t Home(std::uint32_t hash) const {
            return static_cast<std::size_t>((static_cast<std::uint64_t>(hash) * slots_) >> 32);
        }
        template <typename HashOf> void Rehash(std::size_t count, HashOf&& hashOf);
        // Makes room in every slot for lines up to `line`, giving up bits of the hashes.
        void Widen(std::uint64_t line);
        // Tables up to this size get room for twice their names (see Reserve).
        static constexpr std::size_t kRoomyTableBytes = std::size_t{512} << 10;
        Slot* table_ = nullptr; // slots_ of them, from AllocateZeroed
        std::size_t slots_ = 0;
        std::size_t size_ = 0;
        std::size_t limit_ = 0;       // the names the table takes before it grows
        unsigned hashBits_ = 0;       // 0 to 31
        std::uint32_t hashMask_ = 0;  // those bits
        std::uint64_t lineLimit_ = 0; // the lines a slot holds are below it
    };
    // Where lines start, for reading an earlier row again: every part, and every kMarkEvery-th line.
    struct PartSpan {
        std::string_view text; // with earlier_, read only while the part is being added
        int firstLine = 0;
        std::size_t number = 0; // the Add calls before it
    };
    static constexpr int kMarkEvery = 16;
    static constexpr int kNotationBits = 7;
    static constexpr std::size_t kNotationSlots = std::size_t{1}
                                                  << kNotationBits; // the type table has 20 rows
    // A notation of the type table as its bytes read as two words (see the name scan), for a
    // look-up that compares two words instead of strings. Notations of other sizes are compared
    // as strings.
    struct NotationSlot {
        std::uint64_t lo = 0, hi = 0;
        std::uint32_t size = 0;
        std::int32_t index = -1; // into notations_; -1: an empty slot
    };
    // What one pass over an item name's bytes tells.
    struct NameScan {
        std::uint32_t hash = 0;
        bool plain = false;   // ASCII letters, digits, '_' and '$', not starting with a digit
        bool special = false; // may be a keyword or an item name the affixes make one of
    };

    // A row read and waiting for its check, while the slots its names will take in the tables
    // are fetched from memory: a table of a million names is far larger than any cache.
    struct PendingRow {
        std::string_view line; // as read, before a long one is cut
        Fields fields;
        int number = 0;
        NameScan scan;                // of the item name, when there is one
        std::uint32_t methodHash = 0; // under JavaBeans names
        bool windowed = false;        // fewer than 64 bytes, with 64 to read in its part from its start
    };
    // How many rows are read ahead of the one checked: enough for the fetches of the first to be
    // done when its turn comes.
    static constexpr std::size_t kRowsAhead = 16;

    // The names of a table this size in bytes or more are read ahead for (ReadAhead::BySize):
    // measured, the queue pays from tables of about a second-level cache's megabyte, about 150,000
    // lines, and costs a tenth of the checks' time below (at 100,000 lines 40 ns a row against 30).
    static constexpr std::size_t kReadAheadBytes = std::size_t{768} << 10;

    template <bool Ahead> void AddRows(std::string_view part);
    void Queue(std::string_view line, const Fields& fields, bool windowed);
    template <bool Ahead> PendingRow& NextPending(std::string_view line, bool windowed);
    template <bool Ahead> void Prefetch(PendingRow& row);
    void CheckOldest();
    void CheckRow(const PendingRow& row);
    // A line of `size` (< 64) bytes at `line`, from its separators' bits; false, having done
    // nothing, where the row needs CheckRow.
    bool CheckPlainRow(const char* line, std::uint64_t separators, std::size_t size, bool windowed);
    void SortRowFindings(std::size_t firstFinding);
    // A line of 64 bytes or more from `start`, which the window does not hold; where the next starts.
    std::size_t AddLongLine(std::string_view part, std::size_t start);
    // The cells of a line of `size` (< 64) bytes at `line`, from its separators' bits: the count
    // and the roles' cells of `fields` set, nothing else.
    void CellsOf(Fields& fields, const char* line, std::uint64_t separators, std::size_t size) const;
    void TakePiece(Fields& fields, std::string_view text, std::size_t offset) const;
    Fields Split(std::string_view line) const;
    Fields FieldsOfLine(int line) const;
    // `end`: how far past the notation bytes may be read, when it is in the part being added.
    const KnownNotation* FindNotation(std::string_view notation, const char* end = nullptr) const;
    std::string_view TypeOf(const Fields& fields) const;
    std::uint32_t Hash(std::string_view name) const;
    NameScan ScanName(std::string_view name) const;
    bool MaySpecial(std::uint32_t hash) const {
        return (special_[(hash >> 6) % kSpecialWords] >> (hash & 63)) & 1;
    }
    // `end`: how far past the name its bytes may be read.
    std::uint32_t MethodHash(std::string_view itemName, const char* end);
    // The hashes an earlier line's name has in the tables, for a table that grows.
    std::uint32_t MemberHashOf(int line) const;
    std::uint32_t MethodHashOf(int line);
    bool SameMethod(std::string_view a, std::string_view b) const;
    // `item`: the item name `name` was made from (the name itself when `parameterName` is false).
    // `byte`: where the item name starts in the row's line.
    bool ReportNameProblem(bool parameterName, std::string_view name, std::string_view item,
                           std::size_t byte);
    void CheckParameterName(std::string_view itemName, std::size_t byte);
    // A finding of the row being checked at `byte` of its line (0: the whole row); its column is
    // counted here, only for the rows that have one.
    FindingRecord& Report(FindingRecord::Kind kind, std::size_t byte, std::string_view value = {});
    std::string ParameterName(std::string_view itemName) const;

    const GenerationSettings& s_;
    NameHash hash_;                           // null: the checker's own
    std::size_t itemPos_, typePos_, descPos_; // npos: no such column
    static constexpr std::size_t kRoleSlots = 64;
    std::array<std::uint8_t, kRoleSlots> roles_{}; // the role of each of a row's first cells
    // What a line of fewer than 64 bytes is read for: as many cells as it may hold, the number of
    // its first cells that holds every role found among them, and the cell of each role (item,
    // type, description) among those; 0 for a role that stands past them, never found.
    static constexpr std::size_t kWindowCells = 32;
    std::size_t cellsToFind_ = 0;
    std::array<std::uint8_t, 3> roleCells_{};
    char separator_;
    bool beans_;
    int line_ = 0;      // lines read
    int rowNumber_ = 0; // the line of the row being checked
    bool placeholderTold_ = false;
    bool affixesFit_ = true;                     // prefix and suffix keep a Java name a Java name
    bool paramIsItem_ = false;                   // no prefix, no suffix: the parameter name is the item's
    bool plainRows_ = false;                     // CheckPlainRow may take rows
    std::size_t expectedCells_ = 0;              // the column order's size
    bool fourCells_ = false;                     // it is four or less
    std::size_t descCell_ = 5;                   // with fourCells_, descPos_, or 5 for none
    std::vector<std::string_view> keywordItems_; // item names that the affixes make a keyword of
    std::uint64_t keywordItemSizes_ = 0;         // their sizes, as bits
    // The hashes of keywords and of keywordItems_, as bits: a name whose bit is clear is neither,
    // and only the few others are looked up. In 4096 bits, about one other name in seventy has a bit
    // of theirs and is looked at again (one in twenty in 1024).
    static constexpr std::size_t kSpecialWords = 64;
    std::array<std::uint64_t, kSpecialWords> special_{};
    std::uint64_t objectItemSizes_ = 0;    // sizes of item names whose get method may be Object's
    std::vector<KnownNotation> notations_; // the type table's, first row of each
    std::array<NotationSlot, kNotationSlots> notationSlots_{};
    std::uint64_t notationFactor_ = 1; // odd; spreads the notations over the slots
    // The slot a notation of `size` bytes, read as two words, is first looked for in.
    std::size_t NotationHome(std::uint64_t lo, std::uint64_t hi, std::size_t size) const {
        return static_cast<std::size_t>(((lo ^ (hi * 0x94D049BB133111EBULL) ^ size) * notationFactor_) >>
                                        (64 - kNotationBits));
    }
    std::vector<std::size_t> otherNotations_; // indexes into notations_ of those not in the slots
    std::string_view placeholderType_;        // what a row gets without a data-type column
    std::string_view unknownType_;            // what a notation the table lacks gets
    // The types a finding may name: the placeholder, the unknown notation's, then the notations'.
    static constexpr std::uint8_t kPlaceholderType = 0, kUnknownType = 1;
    std::vector<std::string_view> types_;
    std::string name_; // a name being looked at, kept for its room
    std::vector<PartSpan> parts_;
    std::size_t partsAdded_ = 0;
    EarlierLine earlier_;             // empty: earlier rows are read from their parts
    const char* readEnd_ = nullptr;   // the end of the part being added
    bool adding_ = false;             // within Add: the last part is the one being added
    std::string_view rowText_;        // the row being checked, for its findings' columns
    const char* rowWindow_ = nullptr; // its start when it is windowed, else null
    std::vector<const char*> marks_;  // the start of lines 1, 1 + kMarkEvery, ...
    NameTable members_;               // under names as written
    // Under JavaBeans names: the first row of each method name, and the rows whose item name, or
    // whose get or is, differs from that first row's (see CheckRow).
    NameTable methods_, otherMembers_, otherGetters_;
    std::array<PendingRow, kRowsAhead> pending_{};
    std::size_t pendingFirst_ = 0, pendingCount_ = 0;
    ReadAhead readAheadChoice_ = ReadAhead::BySize;
    bool readAhead_ = false; // for the part being added
    std::vector<FindingRecord> records_;
    std::size_t recordsRoom_ = 0;           // what records_ gets at the first finding (see Reserve)
    mutable std::vector<Finding> findings_; // the records' texts, made when asked for

    friend std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows);
};

} // namespace pelmora
