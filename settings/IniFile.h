// An INI document held in memory, read and written with the properties of the Windows private-profile
// functions that settings files have always been read and written with. The file is read once into
// bytes, parsed, changed in memory and written back whole: see FileAccess.h for the disk side.
//
// Text is code page 932 bytes throughout. Every scan walks whole characters: the second byte of a
// double-byte character is never taken for "[", "]", "=", a quote or a blank, and a lead byte pairs
// with whatever byte follows it, as the Windows ANSI functions do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "WriteStatus.h"

namespace pelmora {

// A value is read into a buffer of this many bytes: at most 2,047 bytes of it come back.
inline constexpr std::size_t kIniValueBufferSize = 2048;
// Key names of a section are listed into a buffer of this many bytes, each name ended by a zero
// byte and the list by one more; names that do not fit are not listed.
inline constexpr std::size_t kIniKeyListBufferSize = 16384;

class IniFile {
  public:
    // An empty document: what a missing file reads as.
    IniFile() = default;

    // Parses a file's bytes. Never fails: lines ended by CR LF or LF alone; lines that are neither a
    // section header nor a key line (blank lines, comments, junk) are kept as they stand.
    static IniFile Parse(std::string_view bytes);

    // The whole file: every line ended by CR LF, untouched lines byte for byte as they were read.
    std::string Serialize() const;

    // Section and key names match with ASCII letters compared without regard to case (a trail
    // byte is never folded). When a section name stands twice, the first one is read and written.
    bool HasSection(std::string_view section) const;

    // The value of a key: blanks and tabs at both ends dropped, then one pair of matching outer
    // quotes (double or single) dropped from a value of two or more characters, then cut to at most
    // 2,047 bytes (never inside a double-byte character). A missing key gives `def`; a key with an
    // empty value gives the empty string.
    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;

    // The bytes after the "=" of the key's line exactly as they stand (no trimming, no quote
    // stripping), cut like ReadString. nullopt for a missing key.
    std::optional<std::string> ReadRaw(std::string_view section, std::string_view key) const;

    // ReadString's text as a signed 32-bit whole number, decimal or hexadecimal behind "0x", "0X"
    // or "$" (a hexadecimal value up to FFFFFFFF is the 32-bit pattern, so "$FFFFFFFF" is -1); `def`
    // for a missing key, an empty value, other characters or a number that does not fit.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;

    // The key names of a section in file order, as far as they fit the 16,384-byte key list.
    // Empty for a missing section. Comment lines (";...") and lines without "=" are no keys.
    std::vector<std::string> ReadSectionKeys(std::string_view section) const;

    // Replaces the key's value in place, or adds "key=value" after the last non-blank line of its
    // section, or adds the section with the key at the end of the document. An empty value is
    // written as "key=". Refused (document unchanged) when a name or the value could not be read
    // back as written: a line break or zero byte anywhere, "]" in a section name, "=" in a key
    // name, or a name that is empty or starts or ends with a blank; the reason names the rule.
    [[nodiscard]] WriteStatus WriteString(std::string_view section, std::string_view key,
                                          std::string_view value);

    // The number in decimal.
    [[nodiscard]] WriteStatus WriteInteger(std::string_view section, std::string_view key, int value);

    // Removes every section of that name: header line and every line up to the next section.
    // Erasing a section that is not there changes nothing.
    void EraseSection(std::string_view section);

    // How many lines the document has looked at since it was made (parsing, lookups, writes,
    // serializing): the measure that tests hold against the file's size to prove that a load or
    // a save does not look at the file again for every value.
    std::size_t LinesExamined() const { return linesExamined_; }

  private:
    enum class Kind { Other, Section, Key };
    struct Line {
        std::string text; // without its line end
        Kind kind = Kind::Other;
        std::size_t nameStart = 0;  // section or key name as it stands (key: trimmed)
        std::size_t nameSize = 0;   //
        std::size_t valueStart = 0; // key lines: offset of the byte after "="
        std::string_view Name() const { return std::string_view(text).substr(nameStart, nameSize); }
    };
    // Positions found by name, names compared as the Windows functions compare them: a table of
    // the hash of each name and its position, open addressing; the names themselves are read
    // from the lines through `nameAt`. The first position added under a name is the one found.
    class NameIndex {
      public:
        NameIndex(); // out of line: clang cannot construct a nested class with member initializers
                     // before the enclosing class is complete
        template <class NameAt>
        std::optional<std::size_t> Find(std::string_view name, const NameAt& nameAt) const;
        template <class NameAt> void Add(std::string_view name, std::size_t position, const NameAt& nameAt);

      private:
        static constexpr std::size_t kEmpty = SIZE_MAX;
        struct Slot {
            std::uint64_t hash = 0;
            std::size_t position = kEmpty;
        };
        std::vector<Slot> slots_; // a power of two in size, at most half used
        std::size_t used_ = 0;
    };
    // The lines from a header up to the next one. The lines before the first header form a
    // section without header that no name finds.
    struct Section {
        std::optional<Line> header;
        std::vector<Line> body;
        // Key name -> index in `body` of the first key line of that name; built on the first
        // lookup, so that sections nobody reads cost nothing.
        mutable std::optional<NameIndex> keys;
    };
    static Line Classify(std::string text);
    const Section* FindSection(std::string_view section) const;
    Section* FindSection(std::string_view section);
    const NameIndex& KeyIndex(const Section& s) const;
    const Line* FindKey(std::string_view section, std::string_view key) const;
    void IndexSectionName(std::size_t at);

    std::vector<Section> sections_ = std::vector<Section>(1);
    NameIndex sectionIndex_; // section name -> index in sections_ of the first of that name
    mutable std::size_t linesExamined_ = 0;
};

} // namespace pelmora
