#include "CompiledGenerator.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <optional>
#include <stdexcept>
#include <vector>

#include "Cp932.h"
#include "PelmoraUtils.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pelmora {

namespace {

// The values of a row that the programs put in their slots: SlotUpper and SlotRest are the item
// name's first character upper-cased and the rest of it, for JavaBeans method names.
// SlotNone, the empty value, ends a program whose last piece is literal.
enum Slot : std::uint8_t { SlotItem, SlotType, SlotDesc, SlotInit, SlotUpper, SlotRest, SlotNone, SlotCount };

// The comment keywords in the order their passes fill them.
enum Pass : std::uint8_t { PassItem, PassType, PassParam, PassDesc, PassCount };

// Room past the end of what is written, and readable bytes past the end of the literal pool and of
// a value: the pieces of an entry are mostly a few bytes long, and copying them in whole blocks of
// 32 bytes, written over by the next piece, beats a call to memcpy for each. A literal run takes one
// block or two, never a loop whose end the processor would have to guess at each run: programs cut
// longer runs. A value takes blocks of 32 bytes.
constexpr std::size_t kSlack = 64;

[[gnu::always_inline]] inline void Copy32(char* d, const char* s) {
    std::memcpy(d, s, 32);
}

// A literal run of at most kSlack bytes, and up to kSlack bytes more, which must be readable. Which
// of the two a run takes is the same for a program's run at every row.
[[gnu::always_inline]] inline void CopyRun(char* d, const char* s, std::size_t n) {
    Copy32(d, s);
    if (n > 32)
        Copy32(d + 32, s + 32);
}

// Copies n bytes and up to 32 bytes more, which must be readable.
[[gnu::always_inline]] inline void CopyPadded(char* d, const char* s, std::size_t n) {
    Copy32(d, s);
    for (std::size_t i = 32; i < n; i += 32)
        Copy32(d + i, s + i);
}

// A value may end at the very end of the input, so it is never read past its end.
[[gnu::always_inline]] inline void CopyValue(char* d, const char* s, std::size_t n) {
    if (n >= 16) {
        for (std::size_t i = 0; i + 16 <= n; i += 16)
            std::memcpy(d + i, s + i, 16);
        std::memcpy(d + n - 16, s + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(d, s, 8);
        std::memcpy(d + n - 8, s + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(d, s, 4);
        std::memcpy(d + n - 4, s + n - 4, 4);
    } else if (n > 0) {
        d[0] = s[0];
        d[n / 2] = s[n / 2];
        d[n - 1] = s[n - 1];
    }
}

// How a program copies a row's values.
enum class ValueCopy {
    Exact,  // a value may end at the very end of the input: never read past it
    Padded, // 32 bytes past every value's end may be read
    Short,  // so too, and no value is longer than 32 bytes: one block each, without a test
};

// A literal run of the pool, then a row value.
struct Op {
    std::uint32_t litOff = 0;
    std::uint16_t litLen = 0;
    std::uint8_t slot = SlotNone;
};

struct Program {
    std::vector<Op> ops;
    std::uint32_t tailOff = 0; // the literal run after the last value
    std::uint32_t tailLen = 0;
    std::size_t fixed = 0; // bytes of the literal runs
    std::size_t slots = 0; // how many values

    // At least the bytes the program writes for a row whose longest value has `longest` bytes.
    std::size_t Bound(std::size_t longest) const { return fixed + slots * longest; }

    // Writes the program's bytes at `dst`, which must have kSlack bytes of room beyond them; the
    // pool must have kSlack readable bytes from the start of every run, and the values as `Copy`
    // says.
    // Always inlined: each caller has its own copy loop, where a call per entry cost a tenth of it.
    template <ValueCopy Copy>
    [[gnu::always_inline]] char* Emit(char* dst, const char* pool, const std::string_view* values) const {
        for (const Op& op : ops) {
            const std::string_view v = values[op.slot];
            CopyRun(dst, pool + op.litOff, op.litLen);
            dst += op.litLen;
            if constexpr (Copy == ValueCopy::Short)
                Copy32(dst, v.data());
            else if constexpr (Copy == ValueCopy::Padded)
                CopyPadded(dst, v.data(), v.size());
            else
                CopyValue(dst, v.data(), v.size());
            dst += v.size();
        }
        CopyRun(dst, pool + tailOff, tailLen);
        return dst + tailLen;
    }
};

// Appends literal runs and slots to a program, merging neighbouring literals. Given a row's type
// and initial value, it writes them as literal runs: a program made for one type.
class ProgramBuilder {
  public:
    ProgramBuilder(std::string& pool, Program& program) : pool_(pool), p_(program) {}
    ProgramBuilder(std::string& pool, Program& program, std::string_view type, std::string_view init)
        : pool_(pool), p_(program), folded_(true), type_(type), init_(init) {}
    ProgramBuilder& Lit(std::string_view text) {
        if (pending_ == 0)
            start_ = pool_.size();
        pool_.append(text);
        pending_ += text.size();
        p_.fixed += text.size();
        return *this;
    }
    ProgramBuilder& Val(Slot slot) {
        if (folded_ && (slot == SlotType || slot == SlotInit))
            return Lit(slot == SlotType ? type_ : init_);
        CutLongRun();
        Push(pending_, slot);
        pending_ = 0;
        ++p_.slots;
        return *this;
    }
    void Finish() {
        CutLongRun();
        if (start_ > UINT32_MAX)
            throw std::length_error("settings too long to compile");
        p_.tailOff = static_cast<std::uint32_t>(pending_ > 0 ? start_ : 0);
        p_.tailLen = static_cast<std::uint32_t>(pending_);
        pending_ = 0;
    }

  private:
    // A run longer than one copy goes in several ops, the extra ones with the empty value.
    void CutLongRun() {
        while (pending_ > kSlack) {
            Push(kSlack, SlotNone);
            start_ += kSlack;
            pending_ -= kSlack;
        }
    }
    void Push(std::size_t len, std::uint8_t slot) {
        if (start_ > UINT32_MAX)
            throw std::length_error("settings too long to compile");
        p_.ops.push_back(
            Op{static_cast<std::uint32_t>(len > 0 ? start_ : 0), static_cast<std::uint16_t>(len), slot});
    }
    std::string& pool_;
    Program& p_;
    bool folded_ = false;
    std::string_view type_, init_;
    std::size_t start_ = 0;
    std::size_t pending_ = 0;
};

struct Keywords {
    std::array<std::string, PassCount> kw; // in the order of their passes
    std::string otherType;                 // "その他", the type of a notation no row has
};

const Keywords& GetKeywords() {
    static const Keywords k = [] {
        auto sjis = [](std::string_view utf8) {
            std::string out;
            if (!cp932::FromUtf8(utf8, out))
                throw std::logic_error("keyword not in code page 932");
            return out;
        };
        Keywords r;
        r.kw = {sjis("[項目名]"), sjis("[データ型]"), sjis("[パラメタ名]"), sjis("[説明]")};
        r.otherType = sjis("その他");
        return r;
    }();
    return k;
}

// Whether a value put in the place of the keyword of pass `pass` leaves the later passes exactly
// as they would be had it been literal text of the template: no character of it starts a later
// keyword, whole or cut off at its end (which the text behind it could complete), and its last
// character is whole, so the characters behind it begin where they began in the template.
bool Inert(std::string_view v, int pass) {
    if (v.empty())
        return true;
    if (std::memchr(v.data(), '[', v.size()) == nullptr &&
        !cp932::IsLeadByte(static_cast<unsigned char>(v.back())))
        return true;
    const Keywords& k = GetKeywords();
    for (std::size_t i = 0; i < v.size();) {
        const std::size_t len = cp932::CharLength(v, i);
        if (len == 1 && cp932::IsLeadByte(static_cast<unsigned char>(v[i])))
            return false; // a lone lead byte at the end would take the next byte as its own
        if (v[i] == '[') {
            const std::string_view rest = v.substr(i);
            for (int later = pass + 1; later < PassCount; ++later) {
                const std::string_view kw = k.kw[static_cast<std::size_t>(later)];
                if (rest.starts_with(kw) || kw.starts_with(rest))
                    return false;
            }
        }
        i += len;
    }
    return true;
}

// No '[' starts a character of `v` and its last character is whole: inert before any keyword.
bool Plain(std::string_view v) {
    return Inert(v, -1);
}

// Length, first and last byte of a text in one number: most notations differ in one of them, so
// the rows' types are mostly found without comparing texts.
inline std::uint64_t Signature(std::string_view s) {
    if (s.empty())
        return 0;
    return s.size() | static_cast<std::uint64_t>(static_cast<unsigned char>(s.front())) << 40 |
           static_cast<std::uint64_t>(static_cast<unsigned char>(s.back())) << 48;
}

// A type the resolution can give, with what follows from it.
struct TypeInfo {
    std::string_view type; // both in the literal pool, which has room to be read past their ends
    std::string_view init;
    std::uint32_t typeOff = 0, initOff = 0; // where, until the pool has stopped growing
    bool inert = true;                      // as the value of "[データ型]"
    bool primitive = false;                 // no null guard
    bool boolean = false;                   // the primitive boolean: "is" for JavaBeans get methods
    bool commentPlain = true;               // never escaped in a comment (CommentValueMayBeEscaped)

    // A row of this type whose item name and description are clean (see Row::direct) is written by
    // the type's own programs, the type and its initial value in their literal runs: its three
    // entries, the get and set methods as one.
    bool direct = false;
    struct Entries {
        Program member, init, getset;
    } entries;
    // The same programs writing UTF-8, for rows read as UTF-8; false when a literal run of them is
    // no code page 932.
    bool utf8Direct = false;
    Entries utf8Entries;
};

// What a byte is to the row scanner.
// A MarkByte ('*' or '/') only matters to the comments, which escape a "*/" that a value takes part
// in, and a BracketByte ('[') to the keyword passes: noting them while the line is cut spares the
// common row, which has none, a second look at its values. '*' and '/' are never a trail byte; a
// '[' may be one, which only sends a row the careful way.
enum ByteClass : std::uint8_t { PlainByte, SeparatorByte, LineBreakByte, MarkByte, BracketByte };

// Bits of the marks a row's values hold.
constexpr std::uint8_t kStarOrSlash = 1, kBracket = 2;

// A piece's meaning by its place in the line.
enum Role : std::uint8_t { RoleItem, RoleNotation, RoleDesc, RoleIgnored, RoleCount };

// Type resolution: the first row with the notation gives the type; rows are unique here.
struct NotationTable {
    struct Notation {
        std::uint64_t signature; // see Signature: equal texts have equal signatures
        std::string_view text;
        std::uint32_t type;
    };
    std::vector<Notation> notations;
    // The notations by signature, when a multiplier spreads their signatures over the table's
    // slots one to a slot: a row's notation is then found with one look. A slot whose signature
    // several notations share sends the search through `notations`.
    struct Slot {
        std::uint64_t signature = ~std::uint64_t{0}; // no text's: the slot is empty
        std::uint64_t head = 0;                      // the first 8 bytes, zeros past the end
        std::string_view text;
        std::uint32_t type = 0; // otherType when empty
        bool shared = false;    // several notations have the signature
    };
    std::vector<Slot> slots;
    std::uint64_t multiplier = 0;
    int shift = 64;
    std::uint32_t otherType = 0; // "その他": no row has the notation
};

} // namespace

struct CompiledSettings::Impl {
    GenerationSettings settings; // for the rows the programs cannot take (see Inert)
    std::string pool;            // literal runs of every program

    int itemPos = -1, typePos = -1, descPos = -1;
    int lastPos = -1;
    char separator = '\t';
    std::array<std::uint8_t, 256> byteClass{}; // ByteClass of every byte
    // The role of the piece at each place, up to the last that has one; one more, ignored, for
    // every place after it. Which marks of a piece in each role matter (see ByteClass).
    std::vector<std::uint8_t> roleOf;
    std::array<std::uint8_t, RoleCount> marksThatMatter{};

    // Type resolution by the rows' notations in code page 932, and by the same notations in UTF-8
    // for rows read as UTF-8 (see NotationTable).
    NotationTable notations, utf8Notations;
    std::string utf8NotationTexts; // the UTF-8 notations' bytes, readable past their ends
    std::vector<TypeInfo> types;
    std::uint32_t otherType = 0;    // "その他": no row has the notation
    std::uint32_t fallbackType = 0; // "[データ型]": no type column, or an empty type

    // Per comment kind: the program of the comment alone, whether the programs may fill it
    // (false when a literal run before a slot ends in the start of a keyword, which a value could
    // complete), and the passes whose values must be inert for a row to use the fused programs.
    std::array<bool, 3> commentCompiled{};
    std::array<std::uint8_t, 3> commentNeeds{};

    // The code of each entry alone, and fused behind its comment.
    Program memberCode, memberFused;
    Program initCode;
    std::array<Program, 2> getCode, getFused; // [1] for the primitive boolean under JavaBeans naming
    std::array<Program, 2> setCode, setFused; // [0] without the null guard, [1] with it

    bool javaBeans = false; // MethodNaming::JavaBeans
    bool paramFixed = false;
    bool paramCommentPlain = true; // the parameter name's own text is never escaped in a comment
    bool paramFixedInert = true;
    bool paramAffixesPlain = true;
};

namespace {

using Impl = CompiledSettings::Impl;

void AddParam(const Impl& impl, ProgramBuilder& b) {
    if (impl.paramFixed) {
        b.Lit(impl.settings.FixName);
    } else {
        b.Lit(impl.settings.ParamPrefix).Val(SlotItem).Lit(impl.settings.ParamSuffix);
    }
}

// Cuts a template at its keywords, found as the passes find them: on character boundaries, never
// overlapping (each keyword's only '[' is its first byte). Returns false when a literal run before
// a slot ends in the start of a keyword: the value behind it could complete that keyword, which a
// later pass would then fill.
bool AddComment(const Impl& impl, std::string_view tmpl, ProgramBuilder& b, std::uint8_t& needs) {
    const Keywords& k = GetKeywords();
    bool safe = true;
    std::size_t litStart = 0;
    std::vector<std::size_t> brackets; // '[' on a boundary in the current literal run
    for (std::size_t i = 0; i < tmpl.size();) {
        if (tmpl[i] == '[') {
            int pass = -1;
            for (int p = 0; p < PassCount; ++p)
                if (tmpl.substr(i).starts_with(k.kw[static_cast<std::size_t>(p)]))
                    pass = p;
            if (pass >= 0) {
                for (std::size_t at : brackets) {
                    const std::string_view rest = tmpl.substr(at, i - at);
                    for (const std::string& kw : k.kw)
                        if (std::string_view(kw).starts_with(rest))
                            safe = false;
                }
                brackets.clear();
                b.Lit(tmpl.substr(litStart, i - litStart));
                switch (pass) {
                case PassItem:
                    b.Val(SlotItem);
                    break;
                case PassType:
                    b.Val(SlotType);
                    break;
                case PassParam:
                    AddParam(impl, b);
                    break;
                default:
                    b.Val(SlotDesc);
                    break;
                }
                needs |= static_cast<std::uint8_t>(1u << pass);
                i += k.kw[static_cast<std::size_t>(pass)].size();
                litStart = i;
                continue;
            }
            brackets.push_back(i);
        }
        i += cp932::CharLength(tmpl, i);
    }
    b.Lit(tmpl.substr(litStart));
    return safe;
}

// The layouts below are those of SourceBuilder's Append* operations, piece for piece.
void AddMemberCode(ProgramBuilder& b) {
    b.Lit("\tprivate ").Val(SlotType).Lit("\t").Val(SlotItem).Lit(";\r\n");
}

void AddInitCode(ProgramBuilder& b) {
    b.Lit("\t").Val(SlotItem).Lit(" = ").Val(SlotInit).Lit(";\r\n");
}

// The item name in a method name, as AppendGetterName and AppendSetterName write it.
void AddAccessorName(const Impl& impl, ProgramBuilder& b) {
    if (impl.javaBeans)
        b.Val(SlotUpper).Val(SlotRest);
    else
        b.Val(SlotItem);
}

void AddGetCode(const Impl& impl, ProgramBuilder& b, bool isBoolean) {
    const bool ownLine = impl.settings.Scope == ScopeStyle::BraceOnOwnLine;
    b.Lit("\tpublic ").Val(SlotType).Lit(impl.javaBeans && isBoolean ? " is" : " get");
    AddAccessorName(impl, b);
    b.Lit("()");
    if (ownLine)
        b.Lit("\r\n\t");
    b.Lit("{\r\n\t\treturn ").Val(SlotItem).Lit(";\r\n\t}\r\n\r\n");
}

void AddSetCode(const Impl& impl, ProgramBuilder& b, bool guard) {
    const bool ownLine = impl.settings.Scope == ScopeStyle::BraceOnOwnLine;
    b.Lit("\tpublic void set");
    AddAccessorName(impl, b);
    b.Lit("( ").Val(SlotType).Lit(" ");
    AddParam(impl, b);
    b.Lit(" )");
    if (ownLine)
        b.Lit("\r\n\t");
    b.Lit("{\r\n");
    if (guard) {
        b.Lit("\t\tif( ");
        AddParam(impl, b);
        b.Lit(" != null )");
        if (ownLine)
            b.Lit("\r\n\t\t");
        b.Lit("{\r\n\t");
    }
    b.Lit("\t\t").Val(SlotItem).Lit(" = ");
    AddParam(impl, b);
    b.Lit(";\r\n");
    if (guard)
        b.Lit("\t\t}\r\n");
    b.Lit("\t}\r\n\r\n");
}

const std::string& Template(const GenerationSettings& s, CommentKind kind) {
    return kind == CommentKind::Member ? s.CommentMember
           : kind == CommentKind::Get  ? s.CommentGet
                                       : s.CommentSet;
}

// The slot of a signature in NotationTable::slots.
inline std::size_t SlotOf(const NotationTable& table, std::uint64_t signature) {
    return static_cast<std::size_t>((signature * table.multiplier) >> table.shift);
}

// The first `n` bytes of `p`, at most 8, in the low bytes of a number, zeros above.
inline std::uint64_t Head(const char* p, std::size_t n) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, std::min<std::size_t>(n, 8));
    return word;
}

// Looks for a multiplier that gives every signature of the notations a slot of its own, in a table
// of a few times as many slots as notations; without one, every row searches the list.
void SpreadNotations(NotationTable& table) {
    std::vector<NotationTable::Slot> distinct; // one per signature
    for (const NotationTable::Notation& n : table.notations) {
        auto same = std::find_if(distinct.begin(), distinct.end(),
                                 [&](const NotationTable::Slot& d) { return d.signature == n.signature; });
        if (same == distinct.end())
            distinct.push_back({n.signature, Head(n.text.data(), n.text.size()), n.text, n.type, false});
        else
            same->shared = true;
    }
    std::uint64_t candidate = 0x9E3779B97F4A7C15u;
    for (int bits = 6; bits <= 10; ++bits) {
        if ((std::size_t{1} << bits) < 2 * distinct.size())
            continue;
        for (int attempt = 0; attempt < 64; ++attempt) {
            // Odd multipliers from a simple sequence: any that spreads the signatures will do.
            candidate = candidate * 6364136223846793005u + 1442695040888963407u;
            table.multiplier = candidate | 1u;
            table.shift = 64 - bits;
            NotationTable::Slot empty;
            empty.type = table.otherType;
            table.slots.assign(std::size_t{1} << bits, empty);
            bool spread = true;
            for (const NotationTable::Slot& d : distinct) {
                NotationTable::Slot& slot = table.slots[SlotOf(table, d.signature)];
                if (slot.signature != empty.signature) {
                    spread = false;
                    break;
                }
                slot = d;
            }
            if (spread)
                return;
        }
    }
    table.slots.clear();
}

// The notations as rows read as UTF-8 hold them. A row's notation in code page 932 is converted
// from UTF-8, and conversion writes the one code Windows writes for a character; a notation that
// no conversion writes (the NEC or IBM twin of a character's code, bytes that are no character)
// names no row's type, so it is left out rather than taken for its character's canonical code.
void AddUtf8Notations(Impl& impl) {
    std::vector<std::pair<std::size_t, std::size_t>> spans; // in utf8NotationTexts
    std::vector<std::uint32_t> types;
    std::string utf8, back;
    for (const NotationTable::Notation& n : impl.notations.notations) {
        if (!cp932::ToUtf8(n.text, utf8) || !cp932::FromUtf8(utf8, back) || back != n.text)
            continue;
        spans.emplace_back(impl.utf8NotationTexts.size(), utf8.size());
        types.push_back(n.type);
        impl.utf8NotationTexts += utf8;
    }
    impl.utf8NotationTexts.append(kSlack, '\0');
    impl.utf8Notations.otherType = impl.otherType;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::string_view text =
            std::string_view(impl.utf8NotationTexts).substr(spans[i].first, spans[i].second);
        impl.utf8Notations.notations.push_back({Signature(text), text, types[i]});
    }
    SpreadNotations(impl.utf8Notations);
}

// A program of the code page 932 programs with its literal runs in UTF-8: the runs between two
// values, each made of whole characters of settings texts and layouts, converted as the whole
// output would be. False when a run is no code page 932.
bool AddUtf8Program(Impl& impl, const Program& from, Program& to) {
    ProgramBuilder b(impl.pool, to);
    std::string run, utf8;
    auto flush = [&] {
        if (!cp932::ToUtf8(run, utf8))
            return false;
        b.Lit(utf8);
        run.clear();
        return true;
    };
    for (const Op& op : from.ops) {
        run.append(impl.pool, op.litOff, op.litLen);
        if (op.slot == SlotNone)
            continue; // a long run cut in pieces
        if (!flush())
            return false;
        b.Val(static_cast<Slot>(op.slot));
    }
    run.append(impl.pool, from.tailOff, from.tailLen);
    if (!flush())
        return false;
    b.Finish();
    return true;
}

void Compile(Impl& impl) {
    const GenerationSettings& s = impl.settings;
    impl.itemPos = RolePosition(s.DocStyle, kRoleItemName);
    impl.typePos = RolePosition(s.DocStyle, kRoleDataType);
    impl.descPos = RolePosition(s.DocStyle, kRoleDescription);
    impl.lastPos = std::max({impl.itemPos, impl.typePos, impl.descPos});
    impl.separator = s.Separate == SeparatorStyle::Tab ? '\t' : ',';
    impl.paramFixed = s.ParamNameType == ParamNaming::FixedName;
    impl.paramFixedInert = Inert(s.FixName, PassParam);
    impl.paramAffixesPlain = Plain(s.ParamPrefix) && Plain(s.ParamSuffix);
    impl.javaBeans = s.MethodNameType == MethodNaming::JavaBeans;
    impl.paramCommentPlain = impl.paramFixed ? !CommentValueMayBeEscaped(s.FixName)
                                             : !CommentValueMayBeEscaped(s.ParamPrefix) &&
                                                   !CommentValueMayBeEscaped(s.ParamSuffix);

    impl.byteClass[static_cast<unsigned char>('*')] = MarkByte;
    impl.byteClass[static_cast<unsigned char>('/')] = MarkByte;
    impl.byteClass[static_cast<unsigned char>('[')] = BracketByte;
    impl.byteClass[static_cast<unsigned char>('\r')] = LineBreakByte;
    impl.byteClass[static_cast<unsigned char>('\n')] = LineBreakByte;
    impl.byteClass[static_cast<unsigned char>(impl.separator)] = SeparatorByte;
    impl.roleOf.assign(static_cast<std::size_t>(impl.lastPos + 1) + 1, RoleIgnored);
    for (const auto& [pos, role] : {std::pair{impl.itemPos, RoleItem}, std::pair{impl.typePos, RoleNotation},
                                    std::pair{impl.descPos, RoleDesc}})
        if (pos >= 0)
            impl.roleOf[static_cast<std::size_t>(pos)] = role;
    // A '[' only matters in the item name: the description's pass is the last.
    impl.marksThatMatter[RoleItem] = kStarOrSlash | kBracket;
    impl.marksThatMatter[RoleDesc] = kStarOrSlash;

    const SourceBuilder builder(impl.settings);
    // Every type the resolution can give (each row's DataType and the two fallbacks), with its
    // initial value looked up once.
    auto addType = [&](std::string_view type) {
        TypeInfo t;
        t.type = type;
        t.init = builder.InitialValue(type);
        t.typeOff = static_cast<std::uint32_t>(impl.pool.size());
        impl.pool.append(t.type);
        t.initOff = static_cast<std::uint32_t>(impl.pool.size());
        impl.pool.append(t.init);
        t.inert = Inert(type, PassType);
        t.primitive = IsJavaPrimitive(type);
        t.boolean = type == "boolean";
        t.commentPlain = !CommentValueMayBeEscaped(type);
        impl.types.push_back(t);
        return static_cast<std::uint32_t>(impl.types.size() - 1);
    };
    impl.fallbackType = addType(GetKeywords().kw[PassType]);
    impl.otherType = addType(GetKeywords().otherType);
    for (int row = 1; row < kTypeTableRows; ++row) {
        const std::string_view notation = s.TypeTable[row].Notation;
        const bool seen = std::any_of(impl.notations.notations.begin(), impl.notations.notations.end(),
                                      [&](const auto& n) { return n.text == notation; });
        if (seen)
            continue; // the first row with a notation is the one that counts
        const std::string_view type = s.TypeTable[row].DataType;
        impl.notations.notations.push_back(
            {Signature(notation), notation, type.empty() ? impl.fallbackType : addType(type)});
    }
    impl.notations.otherType = impl.otherType;
    SpreadNotations(impl.notations);
    AddUtf8Notations(impl);

    // Whether the passes can be compiled, and which values they need inert, is the same for every
    // program built from a template; the description's slots need nothing, no pass comes after it.
    auto addComment = [&](CommentKind kind, ProgramBuilder& f) {
        const auto k = static_cast<std::size_t>(kind);
        std::uint8_t needs = 0;
        impl.commentCompiled[k] = AddComment(impl, Template(s, kind), f, needs);
        impl.commentNeeds[k] = static_cast<std::uint8_t>(needs & ~(1u << PassDesc));
    };
    {
        ProgramBuilder b(impl.pool, impl.memberCode);
        AddMemberCode(b);
        b.Finish();
        ProgramBuilder f(impl.pool, impl.memberFused);
        addComment(CommentKind::Member, f);
        AddMemberCode(f);
        f.Finish();
    }
    {
        ProgramBuilder b(impl.pool, impl.initCode);
        AddInitCode(b);
        b.Finish();
    }
    for (int isBoolean = 0; isBoolean < 2; ++isBoolean) {
        ProgramBuilder b(impl.pool, impl.getCode[static_cast<std::size_t>(isBoolean)]);
        AddGetCode(impl, b, isBoolean != 0);
        b.Finish();
        ProgramBuilder f(impl.pool, impl.getFused[static_cast<std::size_t>(isBoolean)]);
        addComment(CommentKind::Get, f);
        AddGetCode(impl, f, isBoolean != 0);
        f.Finish();
    }
    for (int guard = 0; guard < 2; ++guard) {
        ProgramBuilder b(impl.pool, impl.setCode[static_cast<std::size_t>(guard)]);
        AddSetCode(impl, b, guard != 0);
        b.Finish();
        ProgramBuilder f(impl.pool, impl.setFused[static_cast<std::size_t>(guard)]);
        addComment(CommentKind::Set, f);
        AddSetCode(impl, f, guard != 0);
        f.Finish();
    }
    // The programs of each type, for the rows whose item name is inert before every keyword and
    // whose comments escape nothing.
    const bool guardNull = s.NullCase == NullCaseRule::GuardAgainstNull;
    const std::uint8_t cleanItemInert = static_cast<std::uint8_t>(
        1u << PassItem | 1u << PassDesc |
        ((impl.paramFixed ? impl.paramFixedInert : impl.paramAffixesPlain) ? 1u << PassParam : 0u));
    for (TypeInfo& t : impl.types) {
        const auto inert = static_cast<std::uint8_t>(cleanItemInert | (t.inert ? 1u << PassType : 0u));
        t.direct = t.commentPlain && impl.paramCommentPlain;
        for (std::size_t k = 0; k < 3; ++k)
            t.direct = t.direct && impl.commentCompiled[k] && (impl.commentNeeds[k] & ~inert) == 0;
        if (!t.direct)
            continue;
        std::uint8_t needs = 0;
        ProgramBuilder m(impl.pool, t.entries.member, t.type, t.init);
        AddComment(impl, Template(s, CommentKind::Member), m, needs);
        AddMemberCode(m);
        m.Finish();
        ProgramBuilder i(impl.pool, t.entries.init, t.type, t.init);
        AddInitCode(i);
        i.Finish();
        ProgramBuilder g(impl.pool, t.entries.getset, t.type, t.init);
        AddComment(impl, Template(s, CommentKind::Get), g, needs);
        AddGetCode(impl, g, t.boolean);
        AddComment(impl, Template(s, CommentKind::Set), g, needs);
        AddSetCode(impl, g, guardNull && !t.primitive);
        g.Finish();
        t.utf8Direct = AddUtf8Program(impl, t.entries.member, t.utf8Entries.member) &&
                       AddUtf8Program(impl, t.entries.init, t.utf8Entries.init) &&
                       AddUtf8Program(impl, t.entries.getset, t.utf8Entries.getset);
    }

    impl.pool.append(kSlack, '\0');
    for (TypeInfo& t : impl.types) {
        t.type = std::string_view(impl.pool).substr(t.typeOff, t.type.size());
        t.init = std::string_view(impl.pool).substr(t.initOff, t.init.size());
    }
}

// A block being written: `used` bytes are the output, the rest of the string's size is room that
// was zero-filled or held an earlier run's output and is written over.
class BlockWriter {
  public:
    explicit BlockWriter(std::string& s) : s_(s) { Point(0); }

    char* Room(std::size_t n) {
        if (static_cast<std::size_t>(end_ - cur_) < n)
            Grow(n);
        return cur_;
    }
    void Commit(char* end) { cur_ = end; }
    std::size_t Used() const { return static_cast<std::size_t>(cur_ - s_.data()); }
    std::string_view Written() const { return {s_.data(), Used()}; }
    void Restart() { cur_ = s_.data(); }
    // Shrinking never allocates, so this is safe when memory has run out.
    void Finish() { s_.resize(Used()); }
    void Expect(std::size_t total) {
        if (total > s_.capacity()) {
            const std::size_t used = Used();
            s_.reserve(total);
            Point(used);
        }
    }

  private:
    void Grow(std::size_t n) {
        // Room is zero-filled in steps that grow with the block up to 64 kilobytes: the bytes filled
        // are written right after, while they are still in the cache, and a small run takes little
        // memory.
        constexpr std::size_t kMaxStep = std::size_t{64} * 1024;
        const std::size_t used = Used();
        const std::size_t step = std::clamp<std::size_t>(used, 1024, kMaxStep);
        const std::size_t want = used + std::max(n, step);
        if (want > s_.capacity())
            s_.reserve(std::max(want, s_.capacity() + s_.capacity() / 2));
        s_.resize(want);
        Point(used);
    }
    // The string's storage may have moved: write on after its first `used` bytes.
    void Point(std::size_t used) {
        cur_ = s_.data() + used;
        end_ = s_.data() + s_.size();
    }

    std::string& s_;
    char* cur_ = nullptr; // where the next entry goes
    char* end_ = nullptr; // the end of the string's size
};

// The pieces of a line by role. Missing pieces are empty but never null: the programs copy every
// value with memcpy. Kept as pointers and lengths apart: emptied with narrow writes, a text read
// whole right after would wait for them.
struct Pieces {
    const char* data[RoleCount] = {"", "", "", ""};
    std::size_t size[RoleCount] = {};

    std::string_view Get(Role role) const { return {data[role], size[role]}; }
    void Clear() {
        for (int r = 0; r < RoleCount; ++r) {
            data[r] = "";
            size[r] = 0;
        }
    }
};

// One row's values and what the programs need to know about them.
struct Row {
    std::string_view values[SlotCount];
    bool padded = false;     // kSlack bytes after each value may be read (see Program::Emit)
    std::size_t longest = 0; // bytes of the longest value
    const TypeInfo* type = nullptr;
    // The type's own programs write the row (TypeInfo::direct): the item name holds no '[' and
    // ends in no lead byte, so it is inert before every keyword, and no value of the comments is
    // escaped. `longest` then counts the item name and the description only.
    bool direct = false;
    std::uint8_t inert = 0;   // bit per pass whose value may go through the fused programs
    bool commentPlain = true; // no value of the comments is escaped (CommentValueMayBeEscaped)
    char upper[2 + kSlack]{}; // SlotUpper's bytes when upper-casing changed them, readable past
};

// Whether two texts of `n` bytes hold the same bytes: notations are mostly a few bytes long, and a
// call to memcmp costs more than comparing them.
inline bool SameBytes(const char* a, const char* b, std::size_t n) {
    auto load = [](const char* p, auto word) {
        std::memcpy(&word, p, sizeof word);
        return word;
    };
    if (n > 16)
        return std::memcmp(a, b, n) == 0;
    if (n >= 8)
        return load(a, std::uint64_t{}) == load(b, std::uint64_t{}) &&
               load(a + n - 8, std::uint64_t{}) == load(b + n - 8, std::uint64_t{});
    if (n >= 4)
        return load(a, std::uint32_t{}) == load(b, std::uint32_t{}) &&
               load(a + n - 4, std::uint32_t{}) == load(b + n - 4, std::uint32_t{});
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// The type a notation resolves to: the first row of the table with that notation, else "その他".
// `readable`: 8 bytes from the notation's start may be read, whatever its length.
inline std::uint32_t NotationType(const NotationTable& table, std::string_view notation, bool readable) {
    const std::uint64_t sig = Signature(notation);
    if (!table.slots.empty()) {
        const NotationTable::Slot& slot = table.slots[SlotOf(table, sig)];
        if (!slot.shared) {
            const std::size_t n = notation.size();
            bool same = slot.signature == sig;
            if (readable && n - 1 < 8) {
                // One masked look at a short notation: a choice, not a branch, between the type and
                // "その他", which rows of either kind take in no order.
                std::uint64_t word;
                std::memcpy(&word, notation.data(), 8);
                const std::uint64_t mask = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
                const bool headSame = (word & mask) == slot.head;
                same = same & headSame;
            } else {
                same = same && SameBytes(slot.text.data(), notation.data(), n);
            }
            return same ? slot.type : table.otherType;
        }
    }
    for (const NotationTable::Notation& n : table.notations)
        if (n.signature == sig && n.text == notation)
            return n.type;
    return table.otherType;
}

// The row's type: looked up by its notation in the table of the form the row is read in, or the
// catch-all row's when the column order has no data-type column.
[[gnu::always_inline]] inline const auto* RowType(const Impl& impl, const NotationTable& notations,
                                                  const Pieces& pieces, bool padded) {
    return &impl.types[impl.typePos >= 0 ? NotationType(notations, pieces.Get(RoleNotation), padded)
                                         : impl.fallbackType];
}

// JavaBeans names: the item name's first character in upper case and the rest of it, for the
// templates' slots; an upper-case form that is not in the item name is kept in the row.
[[gnu::always_inline]] inline void SetJavaBeansSlots(std::string_view item, Row& row) {
    char buf[2];
    const std::string_view first = cp932::UpperCaseFirst(item, buf);
    if (first.data() == buf) {
        std::memcpy(row.upper, buf, first.size());
        row.values[SlotUpper] = std::string_view(row.upper, first.size());
    } else {
        row.values[SlotUpper] = first;
    }
    row.values[SlotRest] = item.substr(first.size());
}

// The rest of a row once its pieces are known; false when the row yields nothing.
// `marks`: the marks the row scanner saw in the item name and the description (kStarOrSlash in
// either, kBracket in the item name), a superset of what CommentValueMayBeEscaped and the '[' of a
// keyword would find in them.
[[gnu::always_inline]] inline bool FinishRow(const Impl& impl, const Pieces& pieces, std::uint8_t marks,
                                             Row& row) {
    const std::string_view item = pieces.Get(RoleItem), desc = pieces.Get(RoleDesc);
    if (item.empty())
        return false;
    row.type = RowType(impl, impl.notations, pieces, row.padded);
    row.values[SlotItem] = item;
    row.values[SlotDesc] = desc.empty() ? row.values[SlotNone] : desc;
    if (impl.javaBeans)
        SetJavaBeansSlots(item, row);
    row.direct =
        row.type->direct && marks == 0 && !cp932::IsLeadByte(static_cast<unsigned char>(item.back()));
    if (row.direct) {
        row.longest = std::max(item.size(), desc.size());
        return true;
    }
    row.values[SlotType] = row.type->type;
    row.values[SlotInit] = row.type->init;
    row.longest = std::max({item.size(), desc.size(), row.type->type.size(), row.type->init.size()});
    row.commentPlain =
        row.type->commentPlain && impl.paramCommentPlain &&
        ((marks & kStarOrSlash) == 0 || (!CommentValueMayBeEscaped(item) && !CommentValueMayBeEscaped(desc)));
    const bool itemInert = Inert(item, PassItem);
    const bool paramInert = impl.paramFixed ? impl.paramFixedInert : impl.paramAffixesPlain && itemInert;
    row.inert = static_cast<std::uint8_t>((itemInert ? 1u << PassItem : 0u) |
                                          (row.type->inert ? 1u << PassType : 0u) |
                                          (paramInert ? 1u << PassParam : 0u) | (1u << PassDesc));
    return true;
}

// FinishRow for a row read as UTF-8: whether the type's UTF-8 programs write it (`direct`), with
// its values when they do. They do when its code page 932 form would be written by the type's own
// programs: no mark in the item name and the description (the code page 932 form has no '[' that
// starts a character, no '*' and no '/' either), and, for JavaBeans names, an item name that starts
// in ASCII, upper-cased as UpperCaseFirst does. The code page 932 form of a character never ends in
// a lone lead byte, so the item name is inert before every keyword.
[[gnu::always_inline]] inline bool FinishRowUtf8(const Impl& impl, const Pieces& pieces, std::uint8_t marks,
                                                 Row& row) {
    const std::string_view item = pieces.Get(RoleItem), desc = pieces.Get(RoleDesc);
    if (item.empty())
        return false;
    row.type = RowType(impl, impl.utf8Notations, pieces, row.padded);
    row.direct = row.type->utf8Direct && marks == 0;
    if (!row.direct)
        return true;
    row.values[SlotItem] = item;
    row.values[SlotDesc] = desc.empty() ? row.values[SlotNone] : desc;
    if (impl.javaBeans) {
        const auto first = static_cast<unsigned char>(item.front());
        if (first >= 0x80) {
            row.direct = false;
            return true;
        }
        if (first >= 'a' && first <= 'z') {
            row.upper[0] = static_cast<char>(first - 0x20);
            row.values[SlotUpper] = std::string_view(row.upper, 1);
        } else {
            row.values[SlotUpper] = item.substr(0, 1);
        }
        row.values[SlotRest] = item.substr(1);
    }
    row.longest = std::max(item.size(), desc.size());
    return true;
}

// Finds the bytes the row reader stops at (every byte but a PlainByte), 64 bytes at a time: a line
// is mostly plain bytes, and one mask of 64 bytes serves the few pieces of a line or two.
class StopScanner {
  public:
    // Stops from `from` on.
    StopScanner(const Impl& impl, std::string_view input, std::size_t from)
        : d_(reinterpret_cast<const unsigned char*>(input.data())), n_(input.size()), cls_(impl.byteClass),
          base_(from) {
#if defined(__SSE2__)
        sep_ = _mm_set1_epi8(impl.separator);
#endif
        if (base_ < n_)
            bits_ = Load(base_);
    }

    // The next stop after the last one given, or the input's size when none is left.
    std::size_t Next() {
        while (bits_ == 0) {
            base_ += 64;
            if (base_ >= n_)
                return n_;
            bits_ = Load(base_);
        }
        const std::size_t at = base_ + static_cast<std::size_t>(std::countr_zero(bits_));
        bits_ &= bits_ - 1;
        return at;
    }

  private:
    // Bit i set when the byte at `at + i` is a stop; the bytes past the end are none.
    std::uint64_t Load(std::size_t at) const {
        if (at + 64 <= n_)
            return Mask(d_ + at);
        unsigned char tail[64] = {};
        std::memcpy(tail, d_ + at, n_ - at);
        const std::uint64_t past = ~std::uint64_t{0} << (n_ - at);
        return Mask(tail) & ~past;
    }

    std::uint64_t Mask(const unsigned char* p) const {
#if defined(__SSE2__)
        const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
        const __m128i star = _mm_set1_epi8('*'), slash = _mm_set1_epi8('/'), bracket = _mm_set1_epi8('[');
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i hit =
                _mm_or_si128(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, sep_), _mm_cmpeq_epi8(x, cr)),
                                          _mm_or_si128(_mm_cmpeq_epi8(x, star), _mm_cmpeq_epi8(x, slash))),
                             _mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, bracket)));
            bits |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
        }
        return bits;
#else
        std::uint64_t bits = 0;
        for (int i = 0; i < 64; ++i)
            bits |= static_cast<std::uint64_t>(cls_[p[i]] != PlainByte) << i;
        return bits;
#endif
    }

    const unsigned char* d_;
    std::size_t n_;
    [[maybe_unused]] const std::array<std::uint8_t, 256>& cls_; // without SSE2
#if defined(__SSE2__)
    __m128i sep_;
#endif
    std::size_t base_;
    std::uint64_t bits_ = 0;
};

// Only the start of a long line is read: cuts it, and reads its pieces again. Returns the marks
// of the item name and the description, found anew.
std::uint8_t ReadLongLine(const Impl& impl, std::string_view whole, Pieces& out) {
    const std::string_view line = cp932::CutToBytes(whole, kMaxLineBytes);
    std::string_view pieces[RoleCount] = {"", "", "", ""};
    std::size_t place = 0;
    for (std::size_t start = 0; start < line.size();) {
        std::size_t end = line.find(impl.separator, start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start) {
            pieces[impl.roleOf[std::min(place, impl.roleOf.size() - 1)]] = line.substr(start, end - start);
            ++place;
        }
        start = end + 1;
    }
    for (int r = 0; r < RoleCount; ++r) {
        out.data[r] = pieces[r].data();
        out.size[r] = pieces[r].size();
    }
    const std::string_view item = pieces[RoleItem], desc = pieces[RoleDesc];
    const bool itemMarked = CommentValueMayBeEscaped(item) || item.find('[') != std::string_view::npos;
    return itemMarked || CommentValueMayBeEscaped(desc) ? kStarOrSlash | kBracket : 0;
}

// Calls `fn(row, lineEnd)` for every row of `input` that yields something, the rows read as the
// generator reads them: lines cut at CR LF, a lone LF or a lone CR (empty lines yield nothing, so
// a line break right after another simply ends an empty line), at most kMaxLineBytes of each line,
// and the non-empty pieces between separators. Tab and comma never occur as a trail byte, nor do CR
// and LF, so one look at each byte finds the lines and the pieces together.
// Reads the line at `start` stop by stop: its pieces into `pieces`, the marks of its item name and
// description into `marks`. Returns its end, a line-break byte or the input's size.
std::size_t ReadLine(const Impl& impl, std::string_view input, std::size_t start, Pieces& pieces,
                     std::uint8_t& marks) {
    const auto* d = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    const std::size_t lastPlace = impl.roleOf.size() - 1;
    StopScanner scanner(impl, input, start);
    pieces.Clear();
    marks = 0;
    std::size_t pieceStart = start, place = 0;
    std::uint8_t pieceMarks = 0;
    for (;;) {
        const std::size_t at = scanner.Next();
        const std::uint8_t c = at < n ? impl.byteClass[d[at]] : std::uint8_t{LineBreakByte};
        if (c >= MarkByte) {
            pieceMarks |= c == MarkByte ? kStarOrSlash : kBracket;
            continue;
        }
        if (at > pieceStart) {
            const std::uint8_t role = impl.roleOf[std::min(place, lastPlace)];
            pieces.data[role] = input.data() + pieceStart;
            pieces.size[role] = at - pieceStart;
            marks |= pieceMarks & impl.marksThatMatter[role];
            ++place;
        }
        if (c == LineBreakByte)
            return at;
        pieceMarks = 0;
        pieceStart = at + 1;
    }
}

#if defined(__SSE2__)
// The stops among the 64 bytes from `p`, a mask of each kind.
struct StopMasks {
    std::uint64_t separator = 0, lineBreak = 0, starOrSlash = 0, bracket = 0;
};

inline StopMasks MasksOf(const unsigned char* p, __m128i separator) {
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    const __m128i star = _mm_set1_epi8('*'), slash = _mm_set1_epi8('/'), bracket = _mm_set1_epi8('[');
    auto bits = [](__m128i hit, std::size_t k) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
    };
    StopMasks m;
    for (std::size_t k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        m.separator |= bits(_mm_cmpeq_epi8(x, separator), k);
        m.lineBreak |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, lf)), k);
        m.starOrSlash |= bits(_mm_or_si128(_mm_cmpeq_epi8(x, star), _mm_cmpeq_epi8(x, slash)), k);
        m.bracket |= bits(_mm_cmpeq_epi8(x, bracket), k);
    }
    return m;
}

// Reads the line at `line` as ReadLine does, when the 64 bytes there hold its end, from their masks
// and without a branch on where its pieces are: a line of a sheet is mostly short, and its pieces
// come in no order a processor could guess. Returns the line's length, or none when it is longer.
[[gnu::always_inline]] inline std::optional<std::size_t>
ReadShortLine(const Impl& impl, const char* line, const StopMasks& m, Pieces& pieces, std::uint8_t& marks) {
    if (m.lineBreak == 0)
        return std::nullopt;
    const auto len = static_cast<unsigned>(std::countr_zero(m.lineBreak));
    if (len == 0)
        return 0;
    // The first and the last byte of each piece: a byte that is no separator, after or before one,
    // or at an end of the line.
    const std::uint64_t text = ~m.separator & ((std::uint64_t{1} << len) - 1);
    std::uint64_t firsts = text & ~(text << 1);
    std::uint64_t lasts = text & ~(text >> 1);
    std::uint64_t spans[RoleCount] = {};
    const std::size_t places = impl.roleOf.size() - 1;
    for (std::size_t place = 0; place < places; ++place) {
        // Past the last piece both stop at the line's end: an empty piece there.
        const auto first = static_cast<unsigned>(std::countr_zero(firsts | std::uint64_t{1} << len));
        const auto end = static_cast<unsigned>(std::countr_zero(lasts | std::uint64_t{1} << (len - 1))) + 1;
        firsts &= firsts - 1;
        lasts &= lasts - 1;
        const std::uint8_t role = impl.roleOf[place];
        pieces.data[role] = line + first;
        pieces.size[role] = end - first;
        spans[role] = ((std::uint64_t{1} << end) - 1) ^ ((std::uint64_t{1} << first) - 1);
    }
    marks = static_cast<std::uint8_t>(
        ((m.starOrSlash & (spans[RoleItem] | spans[RoleDesc])) != 0 ? kStarOrSlash : 0) |
        ((m.bracket & spans[RoleItem]) != 0 ? kBracket : 0));
    return len;
}
#endif

// Calls `fn(row, lineEnd)` for every row of `input` that yields something, the rows read as the
// generator reads them: lines cut at CR LF, a lone LF or a lone CR (empty lines yield nothing), at
// most kMaxLineBytes of each line, and the non-empty pieces between separators. Tab and comma never
// occur as a trail byte, nor do CR and LF, so one look at each byte finds the lines and the pieces
// together.
//
// With `Utf8`, the input is UTF-8 and a row is read as its code page 932 form would be: the
// separators, line breaks and marks are ASCII, which UTF-8 never holds inside a character. A row the
// UTF-8 programs cannot write comes with `direct` false, and a line longer than kMaxLineBytes
// (whose cut falls where its code page 932 form's does) unread.
template <bool Utf8, typename Fn> void ForEachRow(const Impl& impl, std::string_view input, Fn&& fn) {
    const auto* d = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
#if defined(__SSE2__)
    const __m128i separator = _mm_set1_epi8(impl.separator);
#endif
    Row row;
    // An empty value is read where the pool has room to be read past, like the literal runs.
    row.values[SlotNone] = std::string_view(impl.pool).substr(0, 0);
    Pieces pieces;
    std::size_t start = 0;
    while (start < n) {
        std::uint8_t marks = 0;
        std::optional<std::size_t> length;
#if defined(__SSE2__)
        if (start + 64 <= n)
            length = ReadShortLine(impl, input.data() + start, MasksOf(d + start, separator), pieces, marks);
#endif
        const std::size_t end = length ? start + *length : ReadLine(impl, input, start, pieces, marks);
        if (end > start) {
            row.padded = end + kSlack <= n;
            if constexpr (Utf8) {
                if (end - start > kMaxLineBytes) {
                    row.direct = false;
                    fn(row, start, end);
                } else if (FinishRowUtf8(impl, pieces, marks, row)) {
                    fn(row, start, end);
                }
            } else {
                if (end - start > kMaxLineBytes)
                    marks = ReadLongLine(impl, input.substr(start, end - start), pieces);
                if (FinishRow(impl, pieces, marks, row))
                    fn(row, start, end);
            }
        }
        // The LF of a CR LF ends no line of its own: taken with the CR, it costs no turn of the loop.
        start = end + 1;
        if (end < n && d[end] == '\r' && start < n && d[start] == '\n')
            ++start;
    }
}

// Writes one entry (comment, code, line break) into the block.
void WriteEntry(const Impl& impl, BlockWriter& w, const Row& row, CommentKind kind, const Program& fused,
                const Program& code, std::string& scratch) {
    const auto k = static_cast<std::size_t>(kind);
    if (impl.commentCompiled[k] && (impl.commentNeeds[k] & ~row.inert) == 0 && row.commentPlain) {
        char* dst = w.Room(fused.Bound(row.longest) + kSlack);
        w.Commit(row.padded ? fused.Emit<ValueCopy::Padded>(dst, impl.pool.data(), row.values)
                            : fused.Emit<ValueCopy::Exact>(dst, impl.pool.data(), row.values));
        return;
    }
    // A value that could take part in a later keyword's pass: fill the comment pass by pass.
    scratch.clear();
    const SourceBuilder builder(impl.settings);
    builder.AppendComment(scratch, kind, row.values[SlotItem], row.values[SlotType], row.values[SlotDesc]);
    char* dst = w.Room(scratch.size() + code.Bound(row.longest) + kSlack);
    dst = std::copy(scratch.begin(), scratch.end(), dst);
    w.Commit(code.Emit<ValueCopy::Exact>(dst, impl.pool.data(), row.values));
}

// How the row's values may be copied.
ValueCopy CopyOf(const Row& row) {
    return !row.padded ? ValueCopy::Exact : row.longest <= 32 ? ValueCopy::Short : ValueCopy::Padded;
}

// Runs a program of the row's own type into the block.
template <ValueCopy Copy>
[[gnu::always_inline]] inline void WriteDirect(const Impl& impl, BlockWriter& w, const Row& row,
                                               const Program& program) {
    char* dst = w.Room(program.Bound(row.longest) + kSlack);
    w.Commit(program.Emit<Copy>(dst, impl.pool.data(), row.values));
}

void WriteDirect(const Impl& impl, BlockWriter& w, const Row& row, const Program& program) {
    switch (CopyOf(row)) {
    case ValueCopy::Short:
        WriteDirect<ValueCopy::Short>(impl, w, row, program);
        break;
    case ValueCopy::Padded:
        WriteDirect<ValueCopy::Padded>(impl, w, row, program);
        break;
    case ValueCopy::Exact:
        WriteDirect<ValueCopy::Exact>(impl, w, row, program);
        break;
    }
}

// The three blocks of a row that its type's programs write.
template <ValueCopy Copy>
[[gnu::noinline]] void WriteDirectRow(const Impl& impl, const Row& row, BlockWriter& member,
                                      BlockWriter& init, BlockWriter& getset) {
    const TypeInfo::Entries& e = row.type->entries;
    WriteDirect<Copy>(impl, member, row, e.member);
    WriteDirect<Copy>(impl, init, row, e.init);
    WriteDirect<Copy>(impl, getset, row, e.getset);
}

void WriteMember(const Impl& impl, BlockWriter& w, const Row& row, std::string& scratch) {
    if (row.direct)
        WriteDirect(impl, w, row, row.type->entries.member);
    else
        WriteEntry(impl, w, row, CommentKind::Member, impl.memberFused, impl.memberCode, scratch);
}

void WriteInit(const Impl& impl, BlockWriter& w, const Row& row) {
    WriteDirect(impl, w, row, row.direct ? row.type->entries.init : impl.initCode);
}

void WriteGetSet(const Impl& impl, BlockWriter& w, const Row& row, std::string& scratch) {
    if (row.direct) {
        WriteDirect(impl, w, row, row.type->entries.getset);
        return;
    }
    const std::size_t isBoolean = row.type->boolean ? 1 : 0;
    WriteEntry(impl, w, row, CommentKind::Get, impl.getFused[isBoolean], impl.getCode[isBoolean], scratch);
    const bool guard = impl.settings.NullCase == NullCaseRule::GuardAgainstNull && !row.type->primitive;
    WriteEntry(impl, w, row, CommentKind::Set, impl.setFused[guard ? 1 : 0], impl.setCode[guard ? 1 : 0],
               scratch);
}

// Writes the row's entry of `block`.
void WriteBlockEntry(const Impl& impl, BlockWriter& w, const Row& row, BlockKind block,
                     std::string& scratch) {
    switch (block) {
    case BlockKind::Member:
        WriteMember(impl, w, row, scratch);
        break;
    case BlockKind::Constructor:
        WriteInit(impl, w, row);
        break;
    case BlockKind::GetSet:
        WriteGetSet(impl, w, row, scratch);
        break;
    }
}

// Input that is not what GenerateBlockUtf8 takes, or settings whose texts are no code page 932.
struct NotConvertible {};

} // namespace

CompiledSettings::CompiledSettings(const GenerationSettings& settings) : impl_(std::make_unique<Impl>()) {
    impl_->settings = settings;
    Compile(*impl_);
}

CompiledSettings::~CompiledSettings() = default;
CompiledSettings::CompiledSettings(CompiledSettings&&) noexcept = default;
CompiledSettings& CompiledSettings::operator=(CompiledSettings&&) noexcept = default;

void GenerateSource(const CompiledSettings& compiled, std::string_view input, GeneratedSource& out) {
    const Impl& impl = compiled.Get();
    out.complete = true;
    BlockWriter member(out.memMember), init(out.memConstructor), getset(out.memGetSet);
    try {
        std::string scratch;
        // Blocks that start out smaller than this run's output grow to many times the input; once a
        // few rows show how much each row yields, make room for the whole input at once.
        constexpr std::size_t kSampleRows = 64;
        std::size_t rows = 0;
        ForEachRow<false>(impl, input, [&](const Row& row, std::size_t, std::size_t seen) {
            if (row.direct && CopyOf(row) == ValueCopy::Short) {
                WriteDirectRow<ValueCopy::Short>(impl, row, member, init, getset);
            } else if (row.direct && row.padded) {
                WriteDirectRow<ValueCopy::Padded>(impl, row, member, init, getset);
            } else if (row.direct) {
                WriteDirectRow<ValueCopy::Exact>(impl, row, member, init, getset);
            } else {
                WriteMember(impl, member, row, scratch);
                WriteInit(impl, init, row);
                WriteGetSet(impl, getset, row, scratch);
            }
            if (++rows == kSampleRows) {
                if (seen < input.size()) {
                    const double scale = static_cast<double>(input.size()) / static_cast<double>(seen) * 1.1;
                    try {
                        for (BlockWriter* w : {&member, &init, &getset})
                            w->Expect(static_cast<std::size_t>(static_cast<double>(w->Used()) * scale) + 256);
                    } catch (const std::bad_alloc&) {
                        // Only a guess at the final size: without it the blocks still grow as needed.
                    }
                }
            }
        });
    } catch (const std::exception&) {
        // Memory ran out part-way: the run ends with the whole entries it wrote, and says so.
        out.complete = false;
    }
    member.Finish();
    init.Finish();
    getset.Finish();
}

namespace {

// How a streamed block run ends once its rows are written: the rest of the block goes to the sink
// unless the sink already stopped the run.
StreamResult EndStream(BlockWriter& w, bool stopped, const BlockSink& sink) {
    if (stopped || (w.Used() > 0 && !sink(w.Written())))
        return StreamResult::Stopped;
    return StreamResult::Done;
}

} // namespace

namespace {

// An entry of a row index: a row the type's own programs write has its item name's and
// description's offsets, their lengths (a line is at most kMaxLineBytes), its type and
// kIndexDirect; any other row the offsets of its line's start and end.
constexpr std::uint32_t kIndexDirect = 1, kLengthBits = 13, kLengthMask = (1u << kLengthBits) - 1;
constexpr int kTypeShift = 1 + 2 * kLengthBits;
static_assert(kMaxLineBytes <= kLengthMask);

// The entry of a row the type's own programs write.
[[gnu::always_inline]] inline RowIndex::Entry DirectEntry(const Impl& impl, std::string_view text,
                                                          const Row& row) {
    const std::string_view item = row.values[SlotItem], desc = row.values[SlotDesc];
    const auto offset = [&](const char* p) { return static_cast<std::uint32_t>(p - text.data()); };
    const auto type = static_cast<std::uint32_t>(row.type - impl.types.data());
    return {offset(item.data()), desc.empty() ? 0 : offset(desc.data()),
            kIndexDirect | static_cast<std::uint32_t>(item.size()) << 1 |
                static_cast<std::uint32_t>(desc.size()) << (1 + kLengthBits) | type << kTypeShift};
}

// Whether a run over `text` can note its rows in `rows`, with the index emptied and given room.
bool StartIndex(const Impl& impl, std::string_view text, RowIndex* rows) {
    if (rows == nullptr || rows->filled || text.size() > UINT32_MAX ||
        impl.types.size() > (std::size_t{1} << (32 - kTypeShift)))
        return false;
    rows->entries.clear();
    // Room for a row a line, the lines counted: a guess too small doubled the room, and in the one
    // piece of memory a caller may give the notes of all parts, room once taken is never given
    // back (rows of the mix in code page 932, 32 bytes each, took four times their notes). Lines
    // ended by a lone CR are not counted: the room grows for them.
    const std::size_t lines = 1 + CountLineFeeds(text);
    try {
        rows->entries.reserve(lines);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// The index of a whole run, kept for the later runs.
void FinishIndex(RowIndex& rows) {
    // Trimmed only when much is left unused: trimming copies the whole index into memory faulted
    // in anew.
    if (rows.entries.capacity() - rows.entries.size() > rows.entries.capacity() / 4)
        rows.entries.shrink_to_fit();
    rows.filled = true;
}

// The row of a direct entry, its values in `text`, as the run that noted it read it but for
// `padded`, which says what may be read past each value. `text` is code page 932 when `cp932Text`,
// UTF-8 otherwise, where a row the UTF-8 programs write has an item name that starts in ASCII.
[[gnu::always_inline]] inline void RowOfEntry(const Impl& impl, std::string_view text,
                                              const RowIndex::Entry& e, bool cp932Text, Row& row) {
    const std::size_t itemSize = e.bits >> 1 & kLengthMask,
                      descSize = e.bits >> (1 + kLengthBits) & kLengthMask;
    // The run that noted them found the values inside `text`.
    const std::string_view item(text.data() + e.first, itemSize);
    row.values[SlotItem] = item;
    row.values[SlotDesc] =
        descSize == 0 ? row.values[SlotNone] : std::string_view(text.data() + e.second, descSize);
    row.type = &impl.types[e.bits >> kTypeShift];
    if (impl.javaBeans) {
        if (cp932Text) {
            SetJavaBeansSlots(item, row);
        } else {
            const char first = item.front();
            row.upper[0] = first >= 'a' && first <= 'z' ? static_cast<char>(first - 0x20) : first;
            row.values[SlotUpper] = std::string_view(row.upper, 1);
            row.values[SlotRest] = item.substr(1);
        }
    }
    row.longest = std::max(itemSize, descSize);
    // The reads past a value stop short of kSlack bytes past its end.
    row.padded = std::max(e.first + itemSize, e.second + descSize) + kSlack <= text.size();
}

// Writes a direct row with `program`, copying its values as its padding allows.
[[gnu::always_inline]] inline void WriteDirectEntry(const Impl& impl, BlockWriter& w, const Row& row,
                                                    const Program& program) {
    if (row.padded && row.longest <= 32)
        WriteDirect<ValueCopy::Short>(impl, w, row, program);
    else if (row.padded)
        WriteDirect<ValueCopy::Padded>(impl, w, row, program);
    else
        WriteDirect<ValueCopy::Exact>(impl, w, row, program);
}

// The block's program of a type, chosen once for a run instead of for every row.
constexpr const Program TypeInfo::Entries::*ProgramOf(BlockKind block) {
    return block == BlockKind::Member        ? &TypeInfo::Entries::member
           : block == BlockKind::Constructor ? &TypeInfo::Entries::init
                                             : &TypeInfo::Entries::getset;
}

} // namespace

StreamResult GenerateBlock(const CompiledSettings& compiled, std::string_view input, BlockKind block,
                           std::string& buffer, std::size_t chunkBytes, const BlockSink& sink,
                           RowIndex* rows) {
    const Impl& impl = compiled.Get();
    BlockWriter w(buffer);
    bool stopped = false;
    bool record = StartIndex(impl, input, rows);
    // The index only saves work: memory running out for it ends the recording, not the run.
    const auto note = [&](const RowIndex::Entry& entry) {
        try {
            rows->entries.push_back(entry);
        } catch (const std::bad_alloc&) {
            record = false;
            rows->entries = {};
        }
    };
    try {
        std::string scratch;
        const auto pieceDone = [&] {
            if (w.Used() >= chunkBytes) {
                stopped = !sink(w.Written());
                w.Restart();
            }
        };
        if (rows != nullptr && rows->filled) {
            Row row;
            row.values[SlotNone] = std::string_view(impl.pool).substr(0, 0);
            row.direct = true;
            const Program TypeInfo::Entries::*const blockProgram = ProgramOf(block);
            for (const RowIndex::Entry& e : rows->entries) {
                if (stopped)
                    break;
                if ((e.bits & kIndexDirect) == 0) {
                    // A row the type's own programs do not write is read again, alone.
                    ForEachRow<false>(impl, input.substr(e.first, e.second - e.first),
                                      [&](const Row& r, std::size_t, std::size_t) {
                                          WriteBlockEntry(impl, w, r, block, scratch);
                                      });
                } else {
                    RowOfEntry(impl, input, e, true, row);
                    WriteDirectEntry(impl, w, row, row.type->entries.*blockProgram);
                }
                pieceDone();
            }
        } else {
            ForEachRow<false>(impl, input, [&](const Row& row, std::size_t start, std::size_t end) {
                if (stopped)
                    return;
                WriteBlockEntry(impl, w, row, block, scratch);
                if (record)
                    note(row.direct ? DirectEntry(impl, input, row)
                                    : RowIndex::Entry{static_cast<std::uint32_t>(start),
                                                      static_cast<std::uint32_t>(end), 0});
                pieceDone();
            });
        }
    } catch (const std::exception&) {
        return StreamResult::OutOfMemory;
    }
    if (const StreamResult r = EndStream(w, stopped, sink); r != StreamResult::Done)
        return r;
    if (record)
        FinishIndex(*rows);
    return StreamResult::Done;
}

StreamResult GenerateBlockUtf8(const CompiledSettings& compiled, std::string_view utf8, BlockKind block,
                               std::string& buffer, std::size_t chunkBytes, const BlockSink& sink,
                               RowIndex* rows) {
    const Impl& impl = compiled.Get();
    BlockWriter w(buffer);
    bool stopped = false;
    bool record = StartIndex(impl, utf8, rows);
    // The index only saves work: memory running out for it ends the recording, not the run.
    const auto note = [&](const RowIndex::Entry& entry) {
        try {
            rows->entries.push_back(entry);
        } catch (const std::bad_alloc&) {
            record = false;
            rows->entries = {};
        }
    };
    try {
        std::string scratch, line, lineBlock;
        // The few rows the UTF-8 programs do not write go the code page 932 way, one line.
        auto writeLine = [&](std::string_view utf8Line) {
            if (!cp932::FromUtf8(utf8Line, line))
                throw NotConvertible{};
            BlockWriter lw(lineBlock);
            ForEachRow<false>(impl, line, [&](const Row& r, std::size_t, std::size_t) {
                WriteBlockEntry(impl, lw, r, block, scratch);
            });
            const std::string_view entry = lw.Written();
            char* dst = w.Room(cp932::Utf8Room(entry.size()));
            const std::size_t n = cp932::ToUtf8Into(entry, dst);
            if (n == cp932::kNotConverted)
                throw NotConvertible{};
            w.Commit(dst + n);
        };
        const auto program = [&](const Row& row) -> const Program& {
            const TypeInfo::Entries& e = row.type->utf8Entries;
            return block == BlockKind::Member        ? e.member
                   : block == BlockKind::Constructor ? e.init
                                                     : e.getset;
        };
        const auto pieceDone = [&] {
            if (w.Used() >= chunkBytes) {
                stopped = !sink(w.Written());
                w.Restart();
            }
        };
        if (rows != nullptr && rows->filled) {
            Row row;
            row.values[SlotNone] = std::string_view(impl.pool).substr(0, 0);
            row.direct = true;
            const Program TypeInfo::Entries::*const blockProgram = ProgramOf(block);
            for (const RowIndex::Entry& e : rows->entries) {
                if (stopped)
                    break;
                if ((e.bits & kIndexDirect) == 0) {
                    writeLine(utf8.substr(e.first, e.second - e.first));
                    pieceDone();
                    continue;
                }
                RowOfEntry(impl, utf8, e, false, row);
                WriteDirectEntry(impl, w, row, row.type->utf8Entries.*blockProgram);
                pieceDone();
            }
        } else {
            ForEachRow<true>(impl, utf8, [&](const Row& row, std::size_t start, std::size_t end) {
                if (stopped)
                    return;
                if (row.direct) {
                    WriteDirectEntry(impl, w, row, program(row));
                    if (record)
                        note(DirectEntry(impl, utf8, row));
                } else {
                    writeLine(utf8.substr(start, end - start));
                    if (record)
                        note({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end), 0});
                }
                pieceDone();
            });
        }
    } catch (const NotConvertible&) {
        return StreamResult::NotConverted;
    } catch (const std::exception&) {
        return StreamResult::OutOfMemory;
    }
    if (const StreamResult r = EndStream(w, stopped, sink); r != StreamResult::Done)
        return r;
    if (record)
        FinishIndex(*rows);
    return StreamResult::Done;
}

} // namespace pelmora
