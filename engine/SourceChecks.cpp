#include "SourceChecks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <stdexcept>
#include <tuple>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Cp932.h"
#include "JavaClassNames.h"
#include "LargePages.h"
#include "PelmoraUtils.h"
#include "SourceGenerator.h"

namespace pelmora {

namespace {

// Messages are written here in UTF-8; each text is turned into code page 932 once, the first time
// any is asked for. The values they name are code page 932 already and go in as they are.
constexpr std::string_view kUtf8Texts[] = {
    " があります",
    "getメソッド名",
    "setメソッド名",
    "。この行からは何も生成されません",
    "「",
    "」",
    "が空です",
    "この行の空でない列は",
    "この行は",
    "つですが、列の並び順は",
    "で始まっているため、Javaの名前になりません",
    "に、Javaの名前に使えない文字 ",
    "に「*/」があります（コメントには「*&#47;」と書かれます）",
    "は",
    "はJavaのリテラルのため、名前に使えません",
    "はJavaの予約語のため、名前に使えません",
    "はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません",
    "タブ",
    "データ型「",
    "」は型の表にないため、型は「",
    "」は型の表でJavaの型が空のため、型は「",
    "」になります",
    "この行にはデータ型がないため、型は「",
    "列の並び順にデータ型の列がないため、どの行の型も「",
    "バイトだけが読まれます",
    "バイトを超えているため、先頭の",
    "全角空白",
    "列です",
    "制御文字（",
    "文字でないバイト（",
    "空白",
    "行目と同じです",
    "行目と同じです（メンバ名が重複します）",
    "説明",
    "項目名",
    "パラメタ名",
    "（空の列は詰めて読まれるため、後ろの列がずれます）",
    "）",
};

// A message text, found in the table when the program is compiled: a text missing from it does
// not compile (the search runs past the table's end).
struct Text {
    std::size_t index;
};
consteval Text T(std::string_view utf8) {
    std::size_t i = 0;
    while (kUtf8Texts[i] != utf8)
        ++i;
    return {i};
}

using SjisTexts = std::array<std::string, std::size(kUtf8Texts)>;
SjisTexts MakeTexts() {
    SjisTexts out;
    for (std::size_t i = 0; i < out.size(); ++i)
        if (!cp932::FromUtf8(kUtf8Texts[i], out[i]))
            throw std::logic_error("message text not in code page 932");
    return out;
}
// Made the first time any is asked for; a checker takes them once, not per piece of a message.
const SjisTexts& Texts() {
    static const SjisTexts texts = MakeTexts();
    return texts;
}

// A character that cannot stand in a name, said so that the user can find it.
struct CharacterOf {
    std::string_view bytes;
};

// The pieces of a message, appended into one buffer.
void Append(std::string& out, const SjisTexts& texts, Text text) {
    out += texts[text.index];
}
void Append(std::string& out, const SjisTexts&, std::string_view value) {
    out += value;
}
template <std::integral Number> void Append(std::string& out, const SjisTexts&, Number n) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
    out.append(digits, end);
}
// A text said only in some cases.
struct TextIf {
    Text text;
    bool said;
};
void Append(std::string& out, const SjisTexts& texts, TextIf text) {
    if (text.said)
        Append(out, texts, text.text);
}

// Blanks and controls are invisible, and bytes that are no character cannot be shown at all.
void Append(std::string& out, const SjisTexts& texts, CharacterOf ch) {
    const char32_t c = cp932::DecodeAt(ch.bytes, 0);
    if (c == cp932::kNoCodePoint) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        Append(out, texts, T("文字でないバイト（"));
        bool first = true;
        for (const unsigned char b : ch.bytes) {
            out.append(first ? "0x" : " 0x").append(1, kHex[b >> 4]).append(1, kHex[b & 15]);
            first = false;
        }
        Append(out, texts, T("）"));
    } else if (c == ' ') {
        Append(out, texts, T("空白"));
    } else if (c == 0x3000) {
        Append(out, texts, T("全角空白"));
    } else if (c == '\t') {
        Append(out, texts, T("タブ"));
    } else if (c < 0x20 || c == 0x7F) {
        Append(out, texts, T("制御文字（"));
        out += cp932::DescribeCodePoint(c);
        Append(out, texts, T("）"));
    } else {
        Append(out, texts, T("「"));
        out += ch.bytes;
        Append(out, texts, T("」"));
    }
}

// Most names are ASCII: checked against a table of what may start and continue a Java name, made
// from the full rules once.
struct AsciiNameChars {
    std::array<bool, 0x100> start{}, part{}; // false for every byte from 0x80 on
    AsciiNameChars() {
        for (char32_t c = 0; c < 0x80; ++c) {
            start[c] = IsJavaIdentifierStart(c);
            part[c] = IsJavaIdentifierPart(c);
        }
    }
};
const AsciiNameChars& AsciiChars() {
    static const AsciiNameChars chars;
    return chars;
}

// Whether `name` is ASCII that Java takes as a name, keywords aside: most are, and are settled by
// a table; the rest go through the full rules.
bool IsAsciiJavaName(std::string_view name) {
    const AsciiNameChars& ascii = AsciiChars();
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    bool plain = !name.empty() && ascii.start[bytes[0]];
    for (std::size_t i = 1; i < name.size(); ++i)
        plain &= ascii.part[bytes[i]];
    return plain;
}

bool IsPlainJavaName(std::string_view name) {
    return IsAsciiJavaName(name) && !IsJavaKeyword(name);
}

// The bytes of a text of 1 to kWordsMax bytes as two words, zeros after its end. With the text's
// size, the two words tell it apart from every other text.
constexpr std::size_t kWordsMax = 16;
struct Words {
    std::uint64_t lo = 0, hi = 0;
#if defined(__SSE2__)
    __m128i v; // both words at once, for the tests of every byte
#endif
};
#if !defined(__SSE2__)
// The first `n` (at most eight) bytes of a word, the others zero.
[[gnu::always_inline]] inline std::uint64_t LowBytes(std::uint64_t word, std::size_t n) {
    // Two shifts of at most 32 bits: all ones for eight bytes, none for none, without a branch.
    // (A table of masks takes fewer instructions but puts a load in the way of every hash: slower.)
    const std::size_t half = 4 * std::min<std::size_t>(n, 8);
    return word & ~(~std::uint64_t{0} << half << half);
}
#endif
#if defined(__SSE2__)
constexpr std::array<char, 2 * kWordsMax> kKeepBytes = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                        -1, -1, -1, -1, -1, -1, -1, -1};
#endif
// `end`: how far bytes may be read. Where sixteen can be, the words are two loads, cut to the
// text's size without a branch on it (names and notations of every size come in turn).
[[gnu::always_inline]] inline Words ReadWords(const char* p, std::size_t n, const char* end) {
    // Zeroed only when used: near a part's end, rarely.
    char padded[kWordsMax];
    if (end - p < static_cast<std::ptrdiff_t>(kWordsMax)) [[unlikely]] {
        std::memset(padded, 0, sizeof padded);
        std::memcpy(padded, p, n);
        p = padded;
    }
    Words w;
#if defined(__SSE2__)
    // The bytes cut by a mask read from sixteen bytes of all ones followed by sixteen of none,
    // `n` from their end: fewer steps than two words' shifts (the load goes alongside the text's),
    // and the tests of the bytes that follow need them as one vector anyway.
    const auto* keep = reinterpret_cast<const __m128i*>(kKeepBytes.data() + kWordsMax - n);
    w.v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_loadu_si128(keep));
    w.lo = static_cast<std::uint64_t>(_mm_cvtsi128_si64(w.v));
    w.hi = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(w.v, w.v)));
#else
    std::memcpy(&w.lo, p, 8);
    std::memcpy(&w.hi, p + 8, 8);
    w.lo = LowBytes(w.lo, n);
    w.hi = LowBytes(w.hi, std::max<std::size_t>(n, 8) - 8);
#endif
    return w;
}
[[gnu::always_inline]] inline Words ReadWords(std::string_view text) {
    return ReadWords(text.data(), text.size(), text.data() + text.size());
}
// Which of the sixteen bytes of the two words hold the text's bytes.
[[gnu::always_inline]] inline unsigned WordLanes(std::size_t n) {
    return (1U << n) - 1;
}

std::uint32_t WordsHash(Words w, std::size_t n) {
    std::uint64_t h = (w.lo ^ (n * 0x9E3779B97F4A7C15ULL)) * 0xBF58476D1CE4E5B9ULL;
    h ^= (w.hi + n) * 0x94D049BB133111EBULL;
    h ^= h >> 29;
    h *= 0x9E3779B97F4A7C15ULL;
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Whether the words hold only ASCII letters, digits, '_' and '$', sixteen bytes in one go: the
// names of nearly every row, settled without a look at each byte.
[[gnu::always_inline]] inline bool PlainWords(Words w, std::size_t n, std::string_view text) {
#if defined(__SSE2__)
    (void)text;
    const __m128i v = w.v;
    // Bytes from 0x80 on are negative here, and in no range.
    auto range = [&v](char first, char last) {
        return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(static_cast<char>(first - 1))),
                             _mm_cmplt_epi8(v, _mm_set1_epi8(static_cast<char>(last + 1))));
    };
    // Setting the bit of lower case folds the upper-case letters, and only them, onto the lower.
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i ok = _mm_or_si128(
        _mm_or_si128(range('0', '9'), letters),
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')), _mm_cmpeq_epi8(v, _mm_set1_epi8('$'))));
    const unsigned lanes = WordLanes(n);
    return (static_cast<unsigned>(_mm_movemask_epi8(ok)) & lanes) == lanes;
#else
    (void)w;
    (void)n;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
               c == '$';
    });
#endif
}

#if !defined(__SSE2__)
// Whether one of the eight bytes of `v` is `b`.
bool HasByte(std::uint64_t v, unsigned char b) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    const std::uint64_t x = v ^ (kOnes * b);
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}
#endif

// java.lang.Object's methods, by the number of parameters a generated method has: a get method
// takes none, a set method one. A class cannot declare one of these again with another result
// (getClass is final besides).
constexpr std::string_view kObjectMethodsNoParameter[] = {"getClass", "hashCode",  "toString", "clone",
                                                          "notify",   "notifyAll", "wait",     "finalize"};
constexpr std::string_view kObjectMethodsOneParameter[] = {"equals", "wait"};
bool IsObjectMethod(std::string_view name, int parameters) {
    if (parameters == 0)
        return std::find(std::begin(kObjectMethodsNoParameter), std::end(kObjectMethodsNoParameter), name) !=
               std::end(kObjectMethodsNoParameter);
    return std::find(std::begin(kObjectMethodsOneParameter), std::end(kObjectMethodsOneParameter), name) !=
           std::end(kObjectMethodsOneParameter);
}

// Whether `text` holds "*/" ('*' and '/' are never a trail byte). A slash is rare in a description.
bool HoldsCommentEndAfterSlash(std::string_view text) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    for (const char* p = begin; p != end; ++p) {
        p = static_cast<const char*>(std::memchr(p, '/', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            return false;
        if (p != begin && p[-1] == '*')
            return true;
    }
    return false;
}
// Most descriptions hold no slash, which a word or two of them tells.
[[gnu::always_inline]] inline bool HoldsCommentEnd(std::string_view text, const char* end) {
    if (!text.empty() && text.size() <= kWordsMax) {
        const Words w = ReadWords(text.data(), text.size(), end);
#if defined(__SSE2__)
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(w.v, _mm_set1_epi8('/'))) == 0)
            return false;
#else
        if (!HasByte(w.lo, '/') && !HasByte(w.hi, '/'))
            return false;
#endif
    }
    return HoldsCommentEndAfterSlash(text);
}

// Characters from the start of `line` to `byte`, plus one. Without a branch per character: a
// description's mix of one- and two-byte characters would mispredict most of them.
// Eight ASCII bytes, which are eight characters, are passed in one step.
int ColumnOf(std::string_view line, std::size_t byte) {
    int column = 1;
    const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
    for (std::size_t i = 0; i < byte; ++column) {
        std::uint64_t word = 0;
        if (i + 8 <= byte) {
            std::memcpy(&word, bytes + i, 8);
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                column += 7;
                continue;
            }
        }
        i += 1 + static_cast<std::size_t>(cp932::IsLeadByte(bytes[i]) && i + 1 < line.size());
    }
    return column;
}

// The line of `text` that starts at `start` (< text.size()), cut as cp932::ForEachLine cuts; `next`
// is where the line after it starts, text.size() when there is none.
std::string_view LineAt(std::string_view text, std::size_t start, std::size_t& next) {
    const char* data = text.data();
    const std::size_t size = text.size();
    std::size_t end = start;
    while (end < size && data[end] != '\n' && data[end] != '\r')
        ++end;
    next =
        end >= size ? size : end + ((data[end] == '\r' && end + 1 < size && data[end + 1] == '\n') ? 2 : 1);
    return text.substr(start, end - start);
}

// A line's bytes as bits, 64 from its first byte: where the separators are, and where a CR or an
// LF ends it (none of the three is ever the second byte of a double-byte character, so bytes can
// be compared alone). Most rows are shorter than 64 bytes: one look at the window tells where all
// their cells are, without a branch per cell whose count varies from row to row.
struct LineMasks {
    std::uint64_t separators = 0, ends = 0;
};
// `bytes`: 64 readable bytes.
LineMasks MasksOf(const char* bytes, char separator) {
    LineMasks m;
#if defined(__SSE2__)
    const __m128i sep = _mm_set1_epi8(separator);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    for (std::size_t i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
        const auto seps = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sep)));
        const auto ends = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
        m.separators |= static_cast<std::uint64_t>(seps) << (16 * i);
        m.ends |= static_cast<std::uint64_t>(ends) << (16 * i);
    }
#else
    for (std::size_t i = 0; i < 64; ++i) {
        m.separators |= static_cast<std::uint64_t>(bytes[i] == separator) << i;
        m.ends |= static_cast<std::uint64_t>(bytes[i] == '\r' || bytes[i] == '\n') << i;
    }
#endif
    return m;
}

// The bits of the first 32 or 64 (`wide`) bytes at `bytes` that cp932::IsLeadByte takes for a
// lead byte.
std::uint64_t LeadBytesOf(const char* bytes, bool wide) {
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    // With the bit of 0x20 flipped, 0x81-0x9F and 0xE0-0xFC become 0xA1-0xDC, one range: as
    // signed bytes -95 to -36.
    auto leads = [bytes](std::size_t i) {
        const __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i)),
                                        _mm_set1_epi8(0x20));
        const __m128i lead =
            _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(-96)), _mm_cmplt_epi8(v, _mm_set1_epi8(-35)));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(lead))) << (16 * i);
    };
    mask = leads(0) | leads(1);
    if (wide)
        mask |= leads(2) | leads(3);
#else
    for (std::size_t i = 0; i < (wide ? 64 : 32); ++i)
        mask |= static_cast<std::uint64_t>(cp932::IsLeadByte(static_cast<unsigned char>(bytes[i]))) << i;
#endif
    return mask;
}

// What ColumnOf gives for a byte of a line of fewer than 64 bytes at `window` (64 readable bytes),
// without a step per character: the character that takes a byte as its second is told by the run
// of lead-range bytes before it (a byte after a run of odd length, and every second byte of a run,
// is a second byte), so the runs' bits give the second bytes at once.
int ColumnInWindow(const char* window, std::size_t byte) {
    constexpr std::uint64_t kEven = 0x5555555555555555ULL;
    const std::uint64_t before = (std::uint64_t{1} << byte) - 1;
    // Most findings stand in a row's first 32 bytes, whose half of the window is enough.
    const std::uint64_t lead = LeadBytesOf(window, byte > 32) & before;
    // Without a double-byte character before it (ASCII, or half-width kana), a byte's column is
    // its offset: nothing to count.
    if (lead == 0)
        return static_cast<int>(byte) + 1;
    const std::uint64_t runStarts = lead & ~(lead << 1);
    // Adding a run's first bit clears the run and sets the bit after it.
    const std::uint64_t evenCarry = lead + (runStarts & kEven);
    const std::uint64_t oddCarry = lead + (runStarts & ~kEven);
    const std::uint64_t oddRuns = lead & evenCarry; // runs that start at an odd byte
    const std::uint64_t evenRuns = lead & ~oddRuns;
    const std::uint64_t inRuns = (evenRuns & ~kEven) | (oddRuns & kEven);
    const std::uint64_t afterRuns = (evenCarry & ~lead & ~kEven) | (oddCarry & ~lead & kEven);
    return static_cast<int>(byte - CountBits((inRuns | afterRuns) & before)) + 1;
}

// A 64-bit hash of the bytes, eight at a time: names are short, and the table only needs them
// spread, never unique (equal hashes are compared by the names themselves).
std::uint64_t HashBytes(std::string_view s) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    std::size_t n = s.size();
    std::uint64_t h = (n + 1) * kMul;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t v = 0;
        std::memcpy(&v, p, 8);
        h = (h ^ v) * kMul;
        h ^= h >> 29;
    }
    if (n > 0) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        h = (h ^ v) * kMul;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ULL;
    return h ^ (h >> 31);
}

constexpr std::size_t kNoColumn = static_cast<std::size_t>(-1);

std::size_t PositionOf(const GenerationSettings& settings, std::string_view role) {
    const int position = RolePosition(settings.DocStyle, role);
    return position < 0 ? kNoColumn : static_cast<std::size_t>(position);
}

// Zeroed memory of at least `bytes` (at least one), which it sets to what it gave. A table of a
// million names is looked into at random: a large one is given whole large pages, which come from
// the kernel zeroed a page at a time as they are first written, instead of being cleared first.
void* AllocateZeroed(std::size_t& bytes) {
#if defined(__linux__)
    if (bytes >= kLargePageBytes)
        return MapLargePages(bytes);
#endif
    bytes = std::max<std::size_t>(bytes, 1);
    void* p = std::calloc(bytes, 1);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}

void FreeZeroed(void* p, std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= kLargePageBytes) {
        UnmapLargePages(p, bytes);
        return;
    }
#endif
    std::free(p);
}

} // namespace

SourceChecker::NameTable::~NameTable() {
    FreeZeroed(table_, slots_ * sizeof(Slot));
}

template <typename HashOf> void SourceChecker::NameTable::Reserve(std::size_t names, HashOf&& hashOf) {
    // At most three quarters of the slots are taken, so probes stay short. A table that a cache
    // holds either way gets two slots a name: a new name then looks at one and a half slots on
    // average while the table fills instead of two and a half, each a branch hard to guess. Large
    // tables stay as they are, where memory counts, and below the size that rows are read ahead for.
    if (names > limit_) {
        std::size_t count = std::max({names * 4 / 3 + 1, slots_ + slots_ / 2, std::size_t{16}});
        if (names * 2 * sizeof(Slot) <= kRoomyTableBytes)
            count = std::max(count, names * 2);
        // A table made for the lines to come takes their numbers from the start, never widened.
        if (names >= lineLimit_)
            Widen(names);
        Rehash(count, hashOf);
    }
}

void SourceChecker::NameTable::Widen(std::uint64_t line) {
    // A bit to spare, so that lines counting up widen a table a few times, not at every power of two.
    const auto lineBits = std::min<unsigned>(32, static_cast<unsigned>(std::bit_width(line)) + 1);
    const unsigned hashBits = 32 - lineBits;
    const std::uint32_t mask = hashBits == 0 ? 0 : (std::uint32_t{1} << hashBits) - 1;
    // The bits kept are the hash's lowest: fewer of them are those same bits, fewer.
    if (size_ > 0) {
        for (std::size_t i = 0; i < slots_; ++i) {
            const Slot slot = table_[i];
            if (slot != 0)
                table_[i] = ((slot >> hashBits_) << hashBits) | (slot & mask);
        }
    }
    hashBits_ = hashBits;
    hashMask_ = mask;
    lineLimit_ = std::uint64_t{1} << lineBits;
}

template <typename HashOf> void SourceChecker::NameTable::Rehash(std::size_t count, HashOf&& hashOf) {
    std::size_t bytes = count * sizeof(Slot);
    Slot* const old = table_;
    const std::size_t oldSlots = slots_;
    // Every slot the memory holds is used: fewer collisions for the rounding up.
    table_ = static_cast<Slot*>(AllocateZeroed(bytes));
    slots_ = bytes / sizeof(Slot);
    limit_ = slots_ * 3 / 4;
    const std::size_t n = slots_;
    for (std::size_t k = 0; k < oldSlots; ++k) {
        const Slot slot = old[k];
        if (slot == 0)
            continue;
        const std::uint32_t hash = hashOf(static_cast<int>(slot >> hashBits_));
        std::size_t i = Home(hash);
        while (table_[i] != 0)
            i = i + 1 == n ? 0 : i + 1;
        table_[i] = slot; // its bits of the hash are the lowest, wherever it stands
    }
    FreeZeroed(old, oldSlots * sizeof(Slot));
}

template <typename Same, typename HashOf>
[[gnu::always_inline]] inline std::pair<int, bool>
SourceChecker::NameTable::Insert(std::uint32_t hash, int line, Same&& same, HashOf&& hashOf) {
    if (size_ >= limit_) [[unlikely]]
        Reserve(size_ + 1, hashOf);
    const auto at = static_cast<std::uint32_t>(line);
    if (at >= lineLimit_) [[unlikely]]
        Widen(at);
    const std::uint32_t bits = hash & hashMask_;
    const std::size_t n = slots_;
    for (std::size_t i = Home(hash);; i = i + 1 == n ? 0 : i + 1) {
        Slot& slot = table_[i];
        if (slot == 0) {
            slot = (at << hashBits_) | bits;
            ++size_;
            return {line, true};
        }
        if ((slot & hashMask_) == bits) {
            const auto earlier = static_cast<int>(slot >> hashBits_);
            if (same(earlier))
                return {earlier, false};
        }
    }
}

SourceChecker::SourceChecker(const GenerationSettings& settings, NameHash hash)
    : s_(settings), hash_(hash), itemPos_(PositionOf(settings, kRoleItemName)),
      typePos_(PositionOf(settings, kRoleDataType)), descPos_(PositionOf(settings, kRoleDescription)),
      separator_(settings.Separate == SeparatorStyle::Tab ? '\t' : ','),
      beans_(settings.MethodNameType == MethodNaming::JavaBeans) {
    for (std::size_t cell = 0; cell < kRoleSlots; ++cell)
        roles_[cell] = cell == itemPos_   ? kItemRole
                       : cell == typePos_ ? kTypeRole
                       : cell == descPos_ ? kDescRole
                                          : kNoRole;
    // The cells a line of fewer than 64 bytes (32 at most) is read for: those up to the last role's.
    const std::size_t positions[] = {itemPos_, typePos_, descPos_};
    cellsToFind_ = 1; // so that a role never found still reads a cell found
    for (std::size_t r = 0; r < 3; ++r) {
        const bool within = positions[r] < kWindowCells;
        roleCells_[r] = static_cast<std::uint8_t>(within ? positions[r] : 0);
        cellsToFind_ = std::max(cellsToFind_, within ? positions[r] + 1 : 0);
    }
    // Affixes of Java-name characters (a prefix that can start one) make a parameter name of a good
    // item name a good name but for keywords: only then is the name not made for every row.
    auto fits = [](std::string_view text, bool start) {
        for (std::size_t pos = 0; pos < text.size(); pos += cp932::CharLength(text, pos)) {
            const char32_t c = cp932::DecodeAt(text, pos);
            if (c == cp932::kNoCodePoint ||
                !(start && pos == 0 ? IsJavaIdentifierStart(c) : IsJavaIdentifierPart(c)))
                return false;
        }
        return true;
    };
    affixesFit_ = fits(settings.ParamPrefix, true) && fits(settings.ParamSuffix, false);
    paramIsItem_ = settings.ParamPrefix.empty() && settings.ParamSuffix.empty();
    expectedCells_ = settings.DocStyle.size();
    fourCells_ = expectedCells_ >= 1 && expectedCells_ <= 4; // every role among the first four cells
    descCell_ = descPos_ < 4 ? descPos_ : 5;
    // CheckPlainRow takes rows whose item name and notation stand among the first cells, under
    // names as written, where the parameter name of a plain item name that is no keyword needs no
    // look of its own.
    plainRows_ = !beans_ && itemPos_ < kWindowCells && typePos_ < kWindowCells &&
                 (settings.ParamNameType == ParamNaming::FixedName || paramIsItem_ || affixesFit_);
    // The item names whose parameter name would be a keyword: with fitting affixes, the only ones
    // whose parameter name needs a look.
    const std::string_view prefix = settings.ParamPrefix, suffix = settings.ParamSuffix;
    for (const std::string_view keyword : JavaKeywords()) {
        if (keyword.size() > prefix.size() + suffix.size() && keyword.starts_with(prefix) &&
            keyword.ends_with(suffix)) {
            keywordItems_.push_back(
                keyword.substr(prefix.size(), keyword.size() - prefix.size() - suffix.size()));
            keywordItemSizes_ |= std::uint64_t{1} << keywordItems_.back().size();
        }
    }
    auto markSpecial = [this](std::string_view name) {
        const std::uint32_t h = Hash(name);
        special_[(h >> 6) % kSpecialWords] |= std::uint64_t{1} << (h & 63);
    };
    for (const std::string_view keyword : JavaKeywords())
        markSpecial(keyword);
    for (const std::string_view item : keywordItems_)
        markSpecial(item);
    // A method name is its prefix and the item name (its first letter perhaps upper-cased, which
    // keeps its size): only items of a few sizes can give one of Object's.
    auto prefixOf = [](std::string name) {
        name.pop_back();
        return name;
    };
    const std::string getPrefix = prefixOf(GetterName(settings.MethodNameType, "a", "int"));
    const std::string isPrefix = prefixOf(GetterName(settings.MethodNameType, "a", "boolean"));
    const std::string setPrefix = prefixOf(SetterName(settings.MethodNameType, "a"));
    auto mayGive = [this](std::string_view method, std::string_view prefix) {
        if (method.size() > prefix.size() && method.starts_with(prefix))
            objectItemSizes_ |= std::uint64_t{1} << (method.size() - prefix.size());
    };
    for (const std::string_view method : kObjectMethodsNoParameter) {
        mayGive(method, getPrefix);
        mayGive(method, isPrefix);
    }
    for (const std::string_view method : kObjectMethodsOneParameter)
        mayGive(method, setPrefix);

    // The type table's notations, each with the type its first row gives, in a table of their own:
    // one look per row instead of a comparison with every notation.
    const SourceBuilder builder(settings);
    placeholderType_ = builder.ResolveType(false, {});
    types_ = {placeholderType_, {}};
    std::size_t longest = 0;
    for (int row = 1; row < kTypeTableRows; ++row) {
        const std::string_view notation = settings.TypeTable[row].Notation;
        longest = std::max(longest, notation.size());
        if (std::any_of(notations_.begin(), notations_.end(),
                        [&](const KnownNotation& known) { return known.notation == notation; }))
            continue;
        const std::string_view type = builder.ResolveType(true, notation);
        types_.push_back(type);
        notations_.push_back(
            {notation, type, type == placeholderType_, static_cast<std::uint8_t>(types_.size() - 1)});
    }
    // A notation that stands in its home slot is found in one look, the same for every notation:
    // a probe whose length varies from notation to notation is often guessed wrong. The slots are
    // chosen by a factor tried until every notation has one of its own (a few tries for twenty
    // notations in 128 slots), so a short product of the words does instead of a hash; should no
    // factor be found, notations share and are probed for.
    std::vector<std::pair<Words, std::size_t>> words;
    for (const KnownNotation& known : notations_) {
        const std::string_view notation = known.notation;
        if (!notation.empty() && notation.size() <= kWordsMax)
            words.emplace_back(ReadWords(notation), notation.size());
    }
    std::uint64_t factor = 0x9E3779B97F4A7C15ULL;
    for (int attempt = 0; attempt < 1000; ++attempt, factor += 0x6A09E667F3BCC90AULL) {
        notationFactor_ = factor | 1;
        std::array<bool, kNotationSlots> taken{};
        bool apart = true;
        for (const auto& [w, n] : words) {
            bool& slot = taken[NotationHome(w.lo, w.hi, n)];
            apart = apart && !slot;
            slot = true;
        }
        if (apart)
            break;
    }
    for (std::size_t i = 0; i < notations_.size(); ++i) {
        const std::string_view notation = notations_[i].notation;
        if (notation.empty() || notation.size() > kWordsMax) {
            otherNotations_.push_back(i);
            continue;
        }
        const Words w = ReadWords(notation);
        std::size_t slot = NotationHome(w.lo, w.hi, notation.size());
        while (notationSlots_[slot].index >= 0)
            slot = (slot + 1) % kNotationSlots;
        notationSlots_[slot] = {w.lo, w.hi, static_cast<std::uint32_t>(notation.size()),
                                static_cast<std::int32_t>(i)};
    }
    // Every notation the table lacks gets the same type: that of one longer than any in it.
    unknownType_ = builder.ResolveType(true, std::string(longest + 1, 'x'));
    types_[kUnknownType] = unknownType_;
}

[[gnu::always_inline]] inline const SourceChecker::KnownNotation*
SourceChecker::FindNotation(std::string_view notation, const char* end) const {
    const std::size_t n = notation.size();
    if (n >= 1 && n <= kWordsMax) {
        const Words w = ReadWords(notation.data(), n, end != nullptr ? end : notation.data() + n);
        for (std::size_t slot = NotationHome(w.lo, w.hi, n); notationSlots_[slot].index >= 0;
             slot = (slot + 1) % kNotationSlots) {
            const NotationSlot& known = notationSlots_[slot];
            if (known.lo == w.lo && known.hi == w.hi && known.size == n)
                return &notations_[static_cast<std::size_t>(known.index)];
        }
        return nullptr;
    }
    for (const std::size_t i : otherNotations_)
        if (notations_[i].notation == notation)
            return &notations_[i];
    return nullptr;
}

std::string_view SourceChecker::TypeOf(const Fields& fields) const {
    if (typePos_ == kNoColumn)
        return placeholderType_;
    const KnownNotation* known = FindNotation(fields.Type().found ? fields.Type().text : std::string_view());
    return known != nullptr ? known->type : unknownType_;
}

void SourceChecker::Reserve(std::size_t lines) {
    // Under JavaBeans names one table of method names answers for members and methods alike; the
    // few rows its first entries cannot answer for go to small tables that grow as they need.
    if (beans_)
        methods_.Reserve(lines, [this](int line) { return MethodHashOf(line); });
    else
        members_.Reserve(lines, [this](int line) { return MemberHashOf(line); });
    // Room for a finding a line, so that the records of a sheet's rows are written where they stay
    // instead of being moved as they grow; up to kRecordsRoom, past which their room is memory
    // that a caller reporting part by part never uses. Taken at the first finding: rows without
    // one take no room, nor move the heap's top (whose trimming would have the tables' pages
    // given back and faulted in again the next time).
    recordsRoom_ = std::min(lines, kRecordsRoom);
}

void SourceChecker::Add(std::string_view part) {
    const std::size_t number = partsAdded_++;
    if (part.empty())
        return;
    parts_.push_back({part, line_ + 1, number});
    // A table that a cache holds answers at once: a row is checked as soon as it is read, without
    // the queue's cost. The choice stands for the part, as the table is (or has been made) by now.
    readAhead_ =
        readAheadChoice_ == ReadAhead::Always ||
        (readAheadChoice_ == ReadAhead::BySize && (beans_ ? methods_ : members_).Bytes() >= kReadAheadBytes);
    adding_ = true;
    if (readAhead_)
        AddRows<true>(part);
    else
        AddRows<false>(part);
    adding_ = false;
}

template <bool Ahead> void SourceChecker::AddRows(std::string_view part) {
    const char* const data = part.data();
    const std::size_t size = part.size();
    readEnd_ = data + size;
    // The bits of a run of blocks of 64 bytes, found once for every line that starts in them, and
    // one block more for a line that goes on into it. Blocks past the part's end have no bit but
    // the part's end, which ends a last line without a break.
    constexpr std::size_t kBlocks = 64;
    std::array<std::uint64_t, kBlocks + 1> separators, ends;
    std::size_t base = 0, baseEnd = 0; // the bytes the bits are of, but the last block's
    for (std::size_t pos = 0; pos < size;) {
        if (pos >= baseEnd) [[unlikely]] {
            base = pos & ~std::size_t{63};
            baseEnd = base + 64 * kBlocks;
            for (std::size_t b = 0; b <= kBlocks; ++b) {
                const std::size_t at = base + 64 * b;
                LineMasks m;
                if (at + 64 <= size) {
                    m = MasksOf(data + at, separator_);
                } else if (at < size) {
                    alignas(16) char padded[64] = {};
                    std::memcpy(padded, data + at, size - at);
                    m = MasksOf(padded, separator_);
                }
                if (size >= at && size < at + 64)
                    m.ends |= std::uint64_t{1} << (size - at);
                separators[b] = m.separators;
                ends[b] = m.ends;
            }
        }
        // The 64 bytes from the line's start, in two blocks' bits.
        const std::size_t block = (pos - base) / 64, bit = (pos - base) % 64;
        const std::uint64_t lineSeparators =
            (separators[block] >> bit) | ((separators[block + 1] << 1) << (63 - bit));
        const std::uint64_t lineEnds = (ends[block] >> bit) | ((ends[block + 1] << 1) << (63 - bit));
        const std::size_t left = size - pos;
        if (lineEnds == 0) [[unlikely]] {
            pos = AddLongLine(part, pos);
            continue;
        }
        const auto end = static_cast<std::size_t>(std::countr_zero(lineEnds));
        if (line_ % kMarkEvery == 0)
            marks_.push_back(data + pos);
        ++line_;
        if constexpr (Ahead) {
            if (end > 0) {
                PendingRow& row = NextPending<Ahead>(std::string_view(data + pos, end), left >= 64);
                CellsOf(row.fields, data + pos, lineSeparators, end);
                Prefetch<Ahead>(row);
            }
        } else if (end > 0 && !(plainRows_ && CheckPlainRow(data + pos, lineSeparators, end, left >= 64))) {
            PendingRow& row = NextPending<Ahead>(std::string_view(data + pos, end), left >= 64);
            CellsOf(row.fields, data + pos, lineSeparators, end);
            Prefetch<Ahead>(row);
            CheckRow(row);
        }
        const std::size_t at = pos + end;
        if (at >= size)
            break;
        const bool crLf = data[at] == '\r' && at + 1 < size && data[at + 1] == '\n';
        pos = at + (crLf ? 2 : 1);
    }
    // The part's last rows: the caller may let the part go, or read the findings, after this.
    while (pendingCount_ > 0)
        CheckOldest();
}

// The row's names hashed and their slots asked for now, the row checked kRowsAhead rows later
// when they have come; or the row checked at once where the table is in a cache.
[[gnu::always_inline]] inline void SourceChecker::Queue(std::string_view line, const Fields& fields,
                                                        bool windowed) {
    if (readAhead_) {
        PendingRow& row = NextPending<true>(line, windowed);
        row.fields = fields;
        Prefetch<true>(row);
    } else {
        PendingRow& row = NextPending<false>(line, windowed);
        row.fields = fields;
        Prefetch<false>(row);
        CheckRow(row);
    }
}

// The slot of the row read last, its cells to be set (where a row's cells are made in place,
// never copied: loads of what was just stored in other sizes would wait for the stores). Without
// reading ahead, the one slot of a row checked at once.
template <bool Ahead>
[[gnu::always_inline]] inline SourceChecker::PendingRow& SourceChecker::NextPending(std::string_view line,
                                                                                    bool windowed) {
    PendingRow* slot = &pending_[0];
    if constexpr (Ahead) {
        if (pendingCount_ == kRowsAhead)
            CheckOldest();
        slot = &pending_[(pendingFirst_ + pendingCount_) % kRowsAhead];
        ++pendingCount_;
    }
    PendingRow& row = *slot;
    row.line = line;
    row.number = line_;
    row.windowed = windowed;
    return row;
}

// The row's names hashed; their slots asked for when the row waits in the queue.
template <bool Ahead> [[gnu::always_inline]] inline void SourceChecker::Prefetch(PendingRow& row) {
    const Fields& fields = row.fields;
    if (!fields.Item().found)
        return;
    row.scan = ScanName(fields.Item().text);
    if (beans_) {
        row.methodHash = MethodHash(fields.Item().text, readEnd_);
        if constexpr (Ahead)
            methods_.Prefetch(row.methodHash);
    } else if constexpr (Ahead) {
        members_.Prefetch(row.scan.hash);
    }
}

void SourceChecker::CheckOldest() {
    CheckRow(pending_[pendingFirst_]);
    pendingFirst_ = (pendingFirst_ + 1) % kRowsAhead;
    --pendingCount_;
}

std::size_t SourceChecker::AddLongLine(std::string_view part, std::size_t start) {
    const char* const data = part.data();
    const std::size_t size = part.size();
    // The window at `start` held no line end.
    std::size_t end = start + 64;
    while (end < size) {
        alignas(16) char padded[64] = {};
        const char* window = data + end;
        if (size - end < 64) {
            std::memcpy(padded, window, size - end);
            window = padded;
        }
        const std::uint64_t ends = MasksOf(window, separator_).ends;
        if (ends != 0) {
            end = std::min(size, end + static_cast<std::size_t>(std::countr_zero(ends)));
            break;
        }
        end += 64;
    }
    end = std::min(end, size);
    const std::string_view rawLine(data + start, end - start);
    if (line_ % kMarkEvery == 0)
        marks_.push_back(rawLine.data());
    ++line_;
    if (!rawLine.empty())
        Queue(rawLine, Split(cp932::CutToBytes(rawLine, kMaxLineBytes)), false);
    if (end >= size)
        return size;
    const bool crLf = data[end] == '\r' && end + 1 < size && data[end + 1] == '\n';
    return end + (crLf ? 2 : 1);
}

[[gnu::always_inline]] inline void SourceChecker::CellsOf(Fields& fields, const char* line,
                                                          std::uint64_t separators, std::size_t size) const {
    // A cell starts at a byte that is no stop, first in the line or after a stop, and ends at the
    // next stop: the separators and the line's end. Empty cells start nowhere, as the generator
    // passes over them.
    const std::uint64_t inLine = (std::uint64_t{1} << size) - 1;
    const std::uint64_t stops = (separators & inLine) | (std::uint64_t{1} << size);
    const std::uint64_t afterStop = (stops << 1) | 1;
    std::uint64_t starts = afterStop & ~stops & inLine;
    std::uint64_t ends = stops & ~afterStop;
    fields.count = CountBits(starts);
    // The first cells one after the other, the same number for every row; past the line's cells,
    // empty at its end.
    const std::uint64_t lineEnd = std::uint64_t{1} << size;
    std::array<std::uint8_t, kWindowCells> firsts, lasts;
    for (std::size_t i = 0; i < cellsToFind_; ++i) {
        firsts[i] = static_cast<std::uint8_t>(std::countr_zero(starts | lineEnd));
        lasts[i] = static_cast<std::uint8_t>(std::countr_zero(ends | lineEnd));
        starts &= starts - 1;
        ends &= ends - 1;
    }
    const std::size_t positions[] = {itemPos_, typePos_, descPos_};
    for (std::size_t r = 0; r < 3; ++r) {
        Piece& piece = fields.pieces[kItemRole + r];
        const std::size_t cell = roleCells_[r];
        piece.found = positions[r] < fields.count;
        piece.offset = firsts[cell];
        piece.text = std::string_view(line + firsts[cell], lasts[cell] - firsts[cell]);
    }
}

[[gnu::always_inline]] inline void SourceChecker::TakePiece(Fields& fields, std::string_view text,
                                                            std::size_t offset) const {
    // A look in a table rather than comparisons: which cell has which role differs from row to
    // row wherever a cell is empty, and branches on it would often be guessed wrong.
    std::uint8_t role = kNoRole;
    if (fields.count < kRoleSlots) [[likely]]
        role = roles_[fields.count];
    else
        role = fields.count == itemPos_   ? kItemRole
               : fields.count == typePos_ ? kTypeRole
               : fields.count == descPos_ ? kDescRole
                                          : kNoRole;
    fields.pieces[role] = {text, offset, true};
    ++fields.count;
}

SourceChecker::Fields SourceChecker::Split(std::string_view line) const {
    Fields fields{};
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(line.find(separator_, start), line.size());
        if (end > start)
            TakePiece(fields, line.substr(start, end - start), start);
        if (end >= line.size())
            return fields;
        start = end + 1;
    }
}

SourceChecker::Fields SourceChecker::FieldsOfLine(int line) const {
    const auto part = std::upper_bound(parts_.begin(), parts_.end(), line,
                                       [](int l, const PartSpan& p) { return l < p.firstLine; });
    if (part == parts_.begin() || line < 1)
        return {};
    const PartSpan& span = *std::prev(part);
    // Between Adds, with earlier_, the last part may be gone too.
    if (earlier_ && (!adding_ || &span != &parts_.back()))
        return Split(cp932::CutToBytes(earlier_(span.number, static_cast<std::size_t>(line - span.firstLine)),
                                       kMaxLineBytes));
    // From the nearest mark at or before the line when it is in the same part, else from the part's
    // first line.
    const auto mark = static_cast<std::size_t>(line - 1) / kMarkEvery;
    int at = static_cast<int>(mark) * kMarkEvery + 1;
    std::size_t start = 0;
    if (at >= span.firstLine && mark < marks_.size())
        start = static_cast<std::size_t>(marks_[mark] - span.text.data());
    else
        at = span.firstLine;
    while (start < span.text.size()) {
        const std::string_view text = LineAt(span.text, start, start);
        if (at++ == line)
            return Split(cp932::CutToBytes(text, kMaxLineBytes));
    }
    return {};
}

std::uint32_t SourceChecker::Hash(std::string_view name) const {
    if (hash_ == nullptr && !name.empty() && name.size() <= kWordsMax)
        return WordsHash(ReadWords(name), name.size());
    const std::uint64_t h = hash_ != nullptr ? hash_(name) : HashBytes(name);
    return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// The hash of an item name and whether it is plain, in one look at its bytes.
[[gnu::always_inline]] inline SourceChecker::NameScan SourceChecker::ScanName(std::string_view name) const {
    NameScan scan;
    const std::size_t n = name.size();
    if (n >= 1 && n <= kWordsMax) {
        const Words w = ReadWords(name.data(), n, readEnd_);
        scan.hash = hash_ == nullptr ? WordsHash(w, n) : Hash(name);
        const char first = name[0];
        scan.plain = PlainWords(w, n, name) && !(first >= '0' && first <= '9');
    } else {
        scan.hash = Hash(name);
        scan.plain = IsAsciiJavaName(name);
    }
    scan.special = MaySpecial(scan.hash);
    return scan;
}

// A JavaBeans method name of an item, without "get", "is" or "set": the item with its first
// letter upper-cased, hashed as that name would be. The "is" and "get" names of one item hash
// alike: they are told apart where the names are compared.
std::uint32_t SourceChecker::MemberHashOf(int line) const {
    return Hash(FieldsOfLine(line).Item().text);
}

std::uint32_t SourceChecker::MethodHashOf(int line) {
    const std::string_view item = FieldsOfLine(line).Item().text;
    return MethodHash(item, item.data() + item.size());
}

std::uint32_t SourceChecker::MethodHash(std::string_view itemName, const char* end) {
    // Most item names start with an ASCII character, whose upper case (if any) is one bit away:
    // their words are hashed as the upper-cased name's would be, without making it.
    const std::size_t n = itemName.size();
    if (hash_ == nullptr && n >= 1 && n <= kWordsMax && static_cast<unsigned char>(itemName[0]) < 0x80) {
        Words w = ReadWords(itemName.data(), n, end);
        if (itemName[0] >= 'a' && itemName[0] <= 'z')
            w.lo &= ~std::uint64_t{0x20}; // the first byte: words are read little-endian
        return WordsHash(w, n);
    }
    char buf[2];
    const std::string_view first = cp932::UpperCaseFirst(itemName, buf);
    name_.assign(first).append(itemName.substr(cp932::CharLength(itemName, 0)));
    return Hash(name_);
}

bool SourceChecker::SameMethod(std::string_view a, std::string_view b) const {
    if (a.empty() || b.empty())
        return a == b;
    char bufA[2], bufB[2];
    const std::string_view firstA = cp932::UpperCaseFirst(a, bufA);
    const std::string_view firstB = cp932::UpperCaseFirst(b, bufB);
    return firstA == firstB && a.substr(cp932::CharLength(a, 0)) == b.substr(cp932::CharLength(b, 0));
}

FindingRecord& SourceChecker::Report(FindingRecord::Kind kind, std::size_t byte, std::string_view value) {
    int column = 1;
    if (byte > 0)
        column = rowWindow_ != nullptr ? ColumnInWindow(rowWindow_, byte) : ColumnOf(rowText_, byte);
    if (records_.size() == records_.capacity()) [[unlikely]]
        records_.reserve(std::max(recordsRoom_, 2 * records_.size()));
    FindingRecord& record = records_.emplace_back();
    record.kind = kind;
    record.Line = rowNumber_;
    record.Column = static_cast<std::uint16_t>(column);
    record.value = value.data();
    record.valueSize = static_cast<std::uint16_t>(value.size());
    return record;
}

// Most rows are short, hold a plain name and a notation of a few bytes: such a row is checked
// here from its separators' bits, its cells and their words in registers, where CheckRow would
// have them stored into a row's cells and read back, and looked at again for what does not apply.
// It gives what CheckRow gives, for the rows it takes; for any other it does nothing and says no,
// before anything is reported or entered in a table.
[[gnu::always_inline]] inline bool SourceChecker::CheckPlainRow(const char* line, std::uint64_t separators,
                                                                std::size_t size, bool windowed) {
    using Kind = FindingRecord::Kind;
    // The cells as CellsOf finds them: each starts after a stop (a separator or the line's end)
    // that is no stop itself, and ends at the first stop from there.
    const std::uint64_t lineEnd = std::uint64_t{1} << size;
    const std::uint64_t stops = (separators & (lineEnd - 1)) | lineEnd;
    const std::uint64_t starts = ((stops << 1) | 1) & ~stops & (lineEnd - 1);
    // Where the cell whose start is the lowest of `from` stands, and its size; none past the
    // line's cells.
    auto cell = [&](std::uint64_t from) {
        const auto at = static_cast<std::size_t>(std::countr_zero(from | lineEnd));
        const auto end = static_cast<std::size_t>(std::countr_zero(stops & (~std::uint64_t{0} << at)));
        return std::pair<std::size_t, std::size_t>(at, end - at);
    };
    std::size_t itemByte, itemSize, typeByte, typeSize, descByte, descSize;
    bool descFound, countRight;
    if (fourCells_) {
        // A column order of four or fewer: the starts from each of the first five cells on, all
        // from a few steps, tell which cells there are and where those of the roles start.
        std::array<std::uint64_t, 6> from{};
        from[0] = starts;
        for (std::size_t i = 1; i < 5; ++i)
            from[i] = from[i - 1] & (from[i - 1] - 1);
        if (from[itemPos_] == 0 || from[typePos_] == 0)
            return false; // no item name or no notation: a row CheckRow has more to say about
        countRight = from[expectedCells_ - 1] != 0 && from[expectedCells_] == 0;
        descFound = from[descCell_] != 0;
        std::tie(itemByte, itemSize) = cell(from[itemPos_]);
        std::tie(typeByte, typeSize) = cell(from[typePos_]);
        std::tie(descByte, descSize) = cell(from[descCell_]);
    } else {
        const std::size_t count = CountBits(starts);
        if (count <= itemPos_ || count <= typePos_)
            return false;
        countRight = count == expectedCells_;
        descFound = descPos_ < count;
        auto nth = [starts](std::size_t index) {
            std::uint64_t from = starts;
            for (std::size_t i = 0; i < index; ++i)
                from &= from - 1;
            return from;
        };
        std::tie(itemByte, itemSize) = cell(nth(roleCells_[0]));
        std::tie(typeByte, typeSize) = cell(nth(roleCells_[1]));
        std::tie(descByte, descSize) = cell(nth(roleCells_[2]));
    }
    const std::string_view itemName(line + itemByte, itemSize);
    const std::string_view notation(line + typeByte, typeSize);
    const std::size_t n = itemSize;
    // Names of Java's characters that cannot be a keyword nor give one of Object's methods; the
    // others are told about in CheckRow. A name cell is never empty.
    if (n > kWordsMax || ((objectItemSizes_ >> n) & 1) != 0 || typeSize > kWordsMax)
        return false;
    const Words w = ReadWords(itemName.data(), n, readEnd_);
    const std::uint32_t hash = hash_ == nullptr ? WordsHash(w, n) : Hash(itemName);
    if (!PlainWords(w, n, itemName) || (itemName[0] >= '0' && itemName[0] <= '9') || MaySpecial(hash))
        return false;
    const KnownNotation* const known = FindNotation(notation, readEnd_);
    const std::string_view desc(line + descByte, descSize);
    const bool commentEnd = descFound && HoldsCommentEnd(desc, readEnd_);

    // In the order CheckRow reports them; what Report needs of the row set only for a row that
    // has something to say, as most have not.
    std::size_t found = 0; // the row's findings so far
    auto report = [&](Kind kind, std::size_t byte, std::string_view value = {}) -> FindingRecord& {
        if (found++ == 0) {
            rowNumber_ = line_;
            rowText_ = std::string_view(line, size);
            rowWindow_ = windowed ? line : nullptr;
        }
        return Report(kind, byte, value);
    };
    if (!countRight) {
        FindingRecord& r = report(Kind::FieldCount, 0);
        r.number = CountBits(starts);
        r.itemFound = true;
    }
    if (known == nullptr || known->placeholder)
        report(known == nullptr ? Kind::UnknownType : Kind::EmptyJavaType, typeByte, notation).type =
            known != nullptr ? known->typeIndex : kUnknownType;
    const auto [memberLine, newMember] = members_.Insert(
        hash, line_, [&](int earlier) { return FieldsOfLine(earlier).Item().text == itemName; },
        [this](int earlier) { return MemberHashOf(earlier); });
    if (!newMember)
        report(Kind::MemberRepeated, itemByte, itemName).number = static_cast<std::uint32_t>(memberLine);
    if (commentEnd)
        report(Kind::CommentEnd, descByte, desc);
    if (found > 1) [[unlikely]]
        SortRowFindings(records_.size() - found);
    return true;
}

void SourceChecker::SortRowFindings(std::size_t firstFinding) {
    // In column order, the order of finding kept among equals; a row has few findings.
    const std::size_t findings = records_.size();
    for (std::size_t i = firstFinding + 1; i < findings; ++i)
        for (std::size_t j = i; j > firstFinding && records_[j].Column < records_[j - 1].Column; --j)
            std::swap(records_[j], records_[j - 1]);
}

[[gnu::always_inline]] inline void SourceChecker::CheckRow(const PendingRow& row) {
    using Kind = FindingRecord::Kind;
    const std::string_view rawLine = row.line;
    const Fields& fields = row.fields;
    rowNumber_ = row.number;
    const std::size_t firstFinding = records_.size();
    if (fields.count == 0)
        return; // an empty row of the sheet, copied as separators: nothing to say
    const std::string_view line = cp932::CutToBytes(rawLine, kMaxLineBytes);
    rowText_ = line;
    rowWindow_ = row.windowed ? line.data() : nullptr;
    if (line.size() < rawLine.size())
        Report(Kind::LineTooLong, 0);

    const std::size_t expected = s_.DocStyle.size();
    if (fields.count != expected && itemPos_ != kNoColumn) {
        FindingRecord& r = Report(Kind::FieldCount, 0);
        r.number = static_cast<std::uint32_t>(fields.count);
        r.itemFound = fields.Item().found;
    }
    if (!fields.Item().found)
        return;

    const std::string_view itemName = fields.Item().text;
    const NameScan& scan = row.scan;
    const std::size_t itemByte = fields.Item().offset;

    // The type: a notation the table lacks falls to "その他", a missing one or a row without a Java
    // type to the placeholder "[データ型]"; neither compiles as the sheet meant.
    std::string_view dataType = placeholderType_;
    std::uint8_t typeIndex = kPlaceholderType;
    if (typePos_ == kNoColumn) {
        if (!placeholderTold_) {
            placeholderTold_ = true;
            Report(Kind::NoTypeColumn, 0).type = typeIndex;
        }
    } else {
        const std::string_view notation = fields.Type().found ? fields.Type().text : std::string_view();
        const KnownNotation* known = FindNotation(notation, readEnd_);
        dataType = known != nullptr ? known->type : unknownType_;
        typeIndex = known != nullptr ? known->typeIndex : kUnknownType;
        if (!fields.Type().found) {
            Report(Kind::NoType, 0).type = typeIndex;
        } else if (known == nullptr || known->placeholder) {
            Report(known == nullptr ? Kind::UnknownType : Kind::EmptyJavaType, fields.Type().offset, notation)
                .type = typeIndex;
        }
    }

    // The member name, then the parameter name made from it when the item name itself passed.
    const bool plain = scan.plain && !(scan.special && IsJavaKeyword(itemName));
    if ((plain || !ReportNameProblem(false, itemName, itemName, itemByte)) &&
        s_.ParamNameType != ParamNaming::FixedName && !paramIsItem_ && (scan.special || !affixesFit_))
        CheckParameterName(itemName, itemByte);

    // Names that clash: the member with an earlier member, each method with an earlier one of its
    // kind, the get method with Object's. Methods of a repeated member clash with it anyway. Under
    // names as written a method name repeats exactly when its member does.
    //
    // Under JavaBeans names every name that repeats, the member's or a method's, repeats one whose
    // method name is the same, so one table of the first row of each method name answers: the set
    // method repeats that row's; the member and the get method repeat it when its item name and
    // its get or is are this row's. A name whose first row differs that way (eMail after EMail, a
    // boolean after a Boolean) is looked for among such rows alone, in tables kept for the few
    // that are; so three tables the size of the rows are not needed, only one.
    int memberLine = rowNumber_, getterLine = rowNumber_, setterLine = rowNumber_;
    bool newMember = true, newGetter = true, newSetter = true;
    const bool is = dataType == "boolean";
    const auto sameName = [&](int earlier) { return FieldsOfLine(earlier).Item().text == itemName; };
    const auto memberHash = [this](int earlier) { return MemberHashOf(earlier); };
    const auto methodHash = [this](int earlier) { return MethodHashOf(earlier); };
    if (!beans_) {
        std::tie(memberLine, newMember) = members_.Insert(scan.hash, rowNumber_, sameName, memberHash);
    } else {
        std::tie(setterLine, newSetter) = methods_.Insert(
            row.methodHash, rowNumber_,
            [&](int earlier) { return SameMethod(FieldsOfLine(earlier).Item().text, itemName); }, methodHash);
        if (!newSetter) {
            const Fields first = FieldsOfLine(setterLine);
            const bool sameItem = first.Item().text == itemName;
            const bool sameGetter = (TypeOf(first) == "boolean") == is;
            if (sameItem) {
                memberLine = setterLine;
                newMember = false;
            } else {
                std::tie(memberLine, newMember) =
                    otherMembers_.Insert(scan.hash, rowNumber_, sameName, memberHash);
            }
            if (sameGetter) {
                getterLine = setterLine;
                newGetter = false;
            } else {
                std::tie(getterLine, newGetter) = otherGetters_.Insert(
                    row.methodHash, rowNumber_,
                    [&](int earlier) {
                        const Fields fieldsThen = FieldsOfLine(earlier);
                        return SameMethod(fieldsThen.Item().text, itemName) &&
                               (TypeOf(fieldsThen) == "boolean") == is;
                    },
                    methodHash);
            }
        }
    }
    if (!newMember) {
        FindingRecord& r = Report(Kind::MemberRepeated, itemByte, itemName);
        r.number = static_cast<std::uint32_t>(memberLine);
    }
    // The method names are only made when they may be Object's.
    const bool mayBeObjects = itemName.size() < 64 && ((objectItemSizes_ >> itemName.size()) & 1) != 0;
    if (mayBeObjects) {
        name_.clear();
        AppendGetterName(name_, s_.MethodNameType, itemName, dataType);
        if (IsObjectMethod(name_, 0)) {
            Report(Kind::GetterIsObjects, itemByte, itemName).type = typeIndex;
        }
    }
    if (!newGetter && newMember) {
        FindingRecord& r = Report(Kind::GetterRepeated, itemByte, itemName);
        r.type = typeIndex;
        r.number = static_cast<std::uint32_t>(getterLine);
    }
    if (mayBeObjects) {
        name_.clear();
        AppendSetterName(name_, s_.MethodNameType, itemName);
        if (IsObjectMethod(name_, 1))
            Report(Kind::SetterIsObjects, itemByte, itemName);
    }
    if (!newSetter && newMember) {
        FindingRecord& r = Report(Kind::SetterRepeated, itemByte, itemName);
        r.number = static_cast<std::uint32_t>(setterLine);
    }

    if (fields.Desc().found && HoldsCommentEnd(fields.Desc().text, readEnd_))
        Report(Kind::CommentEnd, fields.Desc().offset, fields.Desc().text);

    if (records_.size() > firstFinding + 1)
        SortRowFindings(firstFinding);
}

// Why `name`, the item name or a name made from it (`parameterName` says which), cannot be a Java
// name, reported; false when it can be one.
bool SourceChecker::ReportNameProblem(bool parameterName, std::string_view name, std::string_view item,
                                      std::size_t byte) {
    using Kind = FindingRecord::Kind;
    if (IsPlainJavaName(name))
        return false;
    // A keyword, or a name the table could not settle: the full rules, which say what is wrong.
    const JavaNameCheck check = CheckJavaIdentifier(name);
    Kind kind = Kind::NameEmpty;
    switch (check.fault) {
    case JavaNameFault::None:
    case JavaNameFault::RestrictedType:
        return false;
    case JavaNameFault::Empty:
        kind = Kind::NameEmpty;
        break;
    case JavaNameFault::NotIdentifier: {
        const char32_t first = cp932::DecodeAt(name, 0);
        kind = check.subject == name.substr(0, check.subject.size()) && IsJavaIdentifierPart(first)
                   ? Kind::NameStartsWrong
                   : Kind::NameHoldsWrongChar;
        break;
    }
    case JavaNameFault::Keyword:
        kind =
            name == "true" || name == "false" || name == "null" ? Kind::NameIsLiteral : Kind::NameIsKeyword;
        break;
    }
    Report(kind, byte, item).parameterName = parameterName;
    return true;
}

void SourceChecker::CheckParameterName(std::string_view itemName, std::size_t byte) {
    // With fitting affixes only a keyword can come out, from one of a few item names.
    if (affixesFit_ &&
        (itemName.size() >= 64 || ((keywordItemSizes_ >> itemName.size()) & 1) == 0 ||
         std::find(keywordItems_.begin(), keywordItems_.end(), itemName) == keywordItems_.end()))
        return;
    name_.assign(s_.ParamPrefix).append(itemName).append(s_.ParamSuffix);
    ReportNameProblem(true, name_, itemName, byte);
}

std::string SourceChecker::ParameterName(std::string_view itemName) const {
    std::string name;
    name.reserve(s_.ParamPrefix.size() + itemName.size() + s_.ParamSuffix.size());
    name.append(s_.ParamPrefix).append(itemName).append(s_.ParamSuffix);
    return name;
}

void SourceChecker::AppendMessage(std::string& out, const FindingRecord& r) const {
    using Kind = FindingRecord::Kind;
    const SjisTexts& texts = Texts();
    const std::string_view value = r.Value();
    const std::string_view type = types_[r.type];
    auto say = [&](const auto&... parts) { (Append(out, texts, parts), ...); };
    switch (r.kind) {
    case Kind::LineTooLong:
        say(T("この行は"), kMaxLineBytes, T("バイトを超えているため、先頭の"), kMaxLineBytes,
            T("バイトだけが読まれます"));
        return;
    case Kind::FieldCount:
        say(T("この行の空でない列は"), std::size_t{r.number}, T("つですが、列の並び順は"), s_.DocStyle.size(),
            T("列です"),
            TextIf{T("（空の列は詰めて読まれるため、後ろの列がずれます）"), r.number < s_.DocStyle.size()},
            TextIf{T("。この行からは何も生成されません"), !r.itemFound});
        return;
    case Kind::NoTypeColumn:
        say(T("列の並び順にデータ型の列がないため、どの行の型も「"), type, T("」になります"));
        return;
    case Kind::NoType:
        say(T("この行にはデータ型がないため、型は「"), type, T("」になります"));
        return;
    case Kind::UnknownType:
        say(T("データ型「"), value, T("」は型の表にないため、型は「"), type, T("」になります"));
        return;
    case Kind::EmptyJavaType:
        say(T("データ型「"), value, T("」は型の表でJavaの型が空のため、型は「"), type, T("」になります"));
        return;
    case Kind::NameEmpty:
    case Kind::NameStartsWrong:
    case Kind::NameHoldsWrongChar:
    case Kind::NameIsLiteral:
    case Kind::NameIsKeyword: {
        const std::string parameter = r.parameterName ? ParameterName(value) : std::string();
        const std::string_view name = r.parameterName ? std::string_view(parameter) : value;
        const Text what = r.parameterName ? T("パラメタ名") : T("項目名");
        if (r.kind == Kind::NameEmpty) {
            say(what, T("が空です"));
        } else if (r.kind == Kind::NameIsLiteral) {
            say(what, T("「"), name, T("」"), T("はJavaのリテラルのため、名前に使えません"));
        } else if (r.kind == Kind::NameIsKeyword) {
            say(what, T("「"), name, T("」"), T("はJavaの予約語のため、名前に使えません"));
        } else {
            const JavaNameCheck check = CheckJavaIdentifier(name);
            if (r.kind == Kind::NameStartsWrong)
                say(what, T("「"), name, T("」"), T("は"), CharacterOf{check.subject},
                    T("で始まっているため、Javaの名前になりません"));
            else
                say(what, T("「"), name, T("」"), T("に、Javaの名前に使えない文字 "),
                    CharacterOf{check.subject}, T(" があります"));
        }
        return;
    }
    case Kind::MemberRepeated:
        say(T("項目名"), T("「"), value, T("」"), T("は"), std::size_t{r.number},
            T("行目と同じです（メンバ名が重複します）"));
        return;
    case Kind::GetterIsObjects:
    case Kind::GetterRepeated: {
        std::string getter;
        AppendGetterName(getter, s_.MethodNameType, value, type);
        say(T("getメソッド名"), T("「"), std::string_view(getter), T("」"));
        if (r.kind == Kind::GetterIsObjects)
            say(T("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"));
        else
            say(T("は"), std::size_t{r.number}, T("行目と同じです"));
        return;
    }
    case Kind::SetterIsObjects:
    case Kind::SetterRepeated: {
        std::string setter;
        AppendSetterName(setter, s_.MethodNameType, value);
        say(T("setメソッド名"), T("「"), std::string_view(setter), T("」"));
        if (r.kind == Kind::SetterIsObjects)
            say(T("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"));
        else
            say(T("は"), std::size_t{r.number}, T("行目と同じです"));
        return;
    }
    case Kind::CommentEnd:
        say(T("説明"), T("「"), value, T("」"),
            T("に「*/」があります（コメントには「*&#47;」と書かれます）"));
        return;
    }
}

const std::vector<Finding>& SourceChecker::Findings() const {
    for (std::size_t i = findings_.size(); i < records_.size(); ++i) {
        Finding& finding = findings_.emplace_back();
        finding.Line = records_[i].Line;
        finding.Column = records_[i].Column;
        AppendMessage(finding.Message, records_[i]);
    }
    return findings_;
}

std::size_t SourceChecker::LinesIn(std::string_view rows) {
    return CountLineFeeds(rows) + 1;
}

std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows) {
    SourceChecker checker(settings);
    // Room for every line's name at once rather than tables grown several times over.
    const std::size_t lines = SourceChecker::LinesIn(rows);
    checker.Reserve(lines);
    checker.Add(rows);
    checker.findings_.reserve(checker.records_.size());
    checker.Findings();
    return std::move(checker.findings_);
}

} // namespace pelmora
