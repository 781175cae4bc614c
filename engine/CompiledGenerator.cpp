#include "CompiledGenerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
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

// Room past the end of what is written, and readable bytes past the end of the literal pool: the
// pieces of an entry are mostly a few bytes long, and copying them in whole blocks of 32 bytes,
// written over by the next piece, beats a call to memcpy for each.
constexpr std::size_t kSlack = 32;

inline void Copy32(char* d, const char* s) {
    std::memcpy(d, s, 32);
}

// Copies n bytes and up to kSlack bytes more, which must be readable.
inline void CopyPadded(char* d, const char* s, std::size_t n) {
    Copy32(d, s);
    for (std::size_t i = 32; i < n; i += 32)
        Copy32(d + i, s + i);
}

// A value may end at the very end of the input, so it is never read past its end.
inline void CopyValue(char* d, const char* s, std::size_t n) {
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
    // pool must have kSlack readable bytes beyond every run, and so must every value when
    // `ValuesPadded`.
    template <bool ValuesPadded>
    char* Emit(char* dst, const char* pool, const std::string_view* values) const {
        for (const Op& op : ops) {
            CopyPadded(dst, pool + op.litOff, op.litLen);
            dst += op.litLen;
            const std::string_view v = values[op.slot];
            if constexpr (ValuesPadded)
                CopyPadded(dst, v.data(), v.size());
            else
                CopyValue(dst, v.data(), v.size());
            dst += v.size();
        }
        CopyPadded(dst, pool + tailOff, tailLen);
        return dst + tailLen;
    }
};

// Appends literal runs and slots to a program, merging neighbouring literals.
class ProgramBuilder {
  public:
    ProgramBuilder(std::string& pool, Program& program) : pool_(pool), p_(program) {}
    ProgramBuilder& Lit(std::string_view text) {
        if (pending_ == 0)
            start_ = pool_.size();
        pool_.append(text);
        pending_ += text.size();
        p_.fixed += text.size();
        return *this;
    }
    ProgramBuilder& Val(Slot slot) {
        // A run longer than an op holds goes in several ops, the extra ones with the empty value.
        while (pending_ > UINT16_MAX) {
            Push(UINT16_MAX, SlotNone);
            start_ += UINT16_MAX;
            pending_ -= UINT16_MAX;
        }
        Push(pending_, slot);
        pending_ = 0;
        ++p_.slots;
        return *this;
    }
    void Finish() {
        if (start_ > UINT32_MAX || pending_ > UINT32_MAX)
            throw std::length_error("settings too long to compile");
        p_.tailOff = static_cast<std::uint32_t>(pending_ > 0 ? start_ : 0);
        p_.tailLen = static_cast<std::uint32_t>(pending_);
        pending_ = 0;
    }

  private:
    void Push(std::size_t len, std::uint8_t slot) {
        if (start_ > UINT32_MAX)
            throw std::length_error("settings too long to compile");
        p_.ops.push_back(
            Op{static_cast<std::uint32_t>(len > 0 ? start_ : 0), static_cast<std::uint16_t>(len), slot});
    }
    std::string& pool_;
    Program& p_;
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
};

} // namespace

struct CompiledSettings::Impl {
    GenerationSettings settings; // for the rows the programs cannot take (see Inert)
    std::string pool;            // literal runs of every program

    int itemPos = -1, typePos = -1, descPos = -1;
    int lastPos = -1;
    char separator = '\t';

    // Type resolution: the first row with the notation gives the type; rows are unique here.
    struct Notation {
        std::uint64_t signature; // see Signature: equal texts have equal signatures
        std::string_view text;
        std::uint32_t type;
    };
    std::vector<Notation> notations;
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
        const bool seen = std::any_of(impl.notations.begin(), impl.notations.end(),
                                      [&](const auto& n) { return n.text == notation; });
        if (seen)
            continue; // the first row with a notation is the one that counts
        const std::string_view type = s.TypeTable[row].DataType;
        impl.notations.push_back(
            {Signature(notation), notation, type.empty() ? impl.fallbackType : addType(type)});
    }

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
    explicit BlockWriter(std::string& s) : s_(s) {}

    char* Room(std::size_t n) {
        if (s_.size() - used_ < n)
            Grow(n);
        return s_.data() + used_;
    }
    void Commit(char* end) { used_ = static_cast<std::size_t>(end - s_.data()); }
    std::size_t Used() const { return used_; }
    std::string_view Written() const { return {s_.data(), used_}; }
    void Restart() { used_ = 0; }
    // Shrinking never allocates, so this is safe when memory has run out.
    void Finish() { s_.resize(used_); }
    void Expect(std::size_t total) {
        if (total > s_.capacity())
            s_.reserve(total);
    }

  private:
    void Grow(std::size_t n) {
        // Room is zero-filled in steps that grow with the block up to a few hundred kilobytes: the
        // bytes filled are written right after, while they are still in the cache, and a small run
        // takes little memory.
        constexpr std::size_t kMaxStep = std::size_t{256} * 1024;
        const std::size_t step = std::clamp<std::size_t>(used_, 1024, kMaxStep);
        const std::size_t want = used_ + std::max(n, step);
        if (want > s_.capacity())
            s_.reserve(std::max(want, s_.capacity() + s_.capacity() / 2));
        s_.resize(want);
    }

    std::string& s_;
    std::size_t used_ = 0;
};

// One row's values and what the programs need to know about them.
struct Row {
    std::string_view values[SlotCount];
    bool padded = false;     // kSlack bytes after each value may be read (see Program::Emit)
    std::size_t longest = 0; // bytes of the longest value
    Row() { values[SlotNone] = ""; }
    const TypeInfo* type = nullptr;
    std::uint8_t inert = 0;   // bit per pass whose value may go through the fused programs
    bool commentPlain = true; // no value of the comments is escaped (CommentValueMayBeEscaped)
    char upper[2 + kSlack]{}; // SlotUpper's bytes when upper-casing changed them, readable past
};

// The rest of a row once its pieces are known; false when the row yields nothing.
bool FinishRow(const Impl& impl, std::string_view item, std::string_view notation, std::string_view desc,
               Row& row) {
    if (item.empty())
        return false;
    std::uint32_t t = impl.fallbackType;
    if (impl.typePos >= 0) {
        t = impl.otherType;
        const std::uint64_t sig = Signature(notation);
        for (const Impl::Notation& n : impl.notations) {
            if (n.signature == sig && n.text == notation) {
                t = n.type;
                break;
            }
        }
    }
    row.type = &impl.types[t];
    row.values[SlotItem] = item;
    row.values[SlotType] = row.type->type;
    // An empty value is read where the pool has room to be read past, like the literal runs.
    const std::string_view padded = std::string_view(impl.pool).substr(0, 0);
    row.values[SlotDesc] = desc.empty() ? padded : desc;
    row.values[SlotInit] = row.type->init;
    row.values[SlotNone] = padded;
    if (impl.javaBeans) {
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
    row.longest = std::max({item.size(), desc.size(), row.type->type.size(), row.type->init.size()});
    row.commentPlain = row.type->commentPlain && !CommentValueMayBeEscaped(item) &&
                       !CommentValueMayBeEscaped(desc) && impl.paramCommentPlain;
    const bool itemInert = Inert(item, PassItem);
    const bool paramInert = impl.paramFixed ? impl.paramFixedInert : impl.paramAffixesPlain && itemInert;
    row.inert = static_cast<std::uint8_t>((itemInert ? 1u << PassItem : 0u) |
                                          (row.type->inert ? 1u << PassType : 0u) |
                                          (paramInert ? 1u << PassParam : 0u) | (1u << PassDesc));
    return true;
}

// What a byte is to the row scanner.
enum ByteClass : std::uint8_t { PlainByte, SeparatorByte, LineBreakByte };

// The first byte at or after `i` that is a separator or a line break, or `n`.
inline std::size_t NextSpecial(const unsigned char* d, std::size_t i, std::size_t n, char separator,
                               const std::array<std::uint8_t, 256>& cls) {
#if defined(__SSE2__)
    // Sixteen bytes at a time while sixteen are left: a line is mostly plain bytes.
    const __m128i sep = _mm_set1_epi8(separator);
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (i + 16 <= n) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, sep), _mm_cmpeq_epi8(x, cr)), _mm_cmpeq_epi8(x, lf));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
        i += 16;
    }
#else
    (void)separator;
#endif
    while (i < n && cls[d[i]] == PlainByte)
        ++i;
    return i;
}

// Calls `fn(row, lineEnd)` for every row of `input` that yields something, the rows read as the
// generator reads them: lines cut at CR LF, a lone LF or a lone CR (empty lines yield nothing, so
// a run of line-break bytes is simply skipped), at most kMaxLineBytes of each line, and the
// non-empty pieces between separators. Tab and comma never occur as a trail byte, nor do CR and
// LF, so one look at each byte finds the lines and the pieces together.
template <typename Fn> void ForEachRow(const Impl& impl, std::string_view input, Fn&& fn) {
    std::array<std::uint8_t, 256> cls{};
    cls[static_cast<unsigned char>('\r')] = LineBreakByte;
    cls[static_cast<unsigned char>('\n')] = LineBreakByte;
    cls[static_cast<unsigned char>(impl.separator)] = SeparatorByte;
    const auto* d = reinterpret_cast<const unsigned char*>(input.data());
    const std::size_t n = input.size();
    Row row;
    std::size_t i = 0;
    while (i < n) {
        while (i < n && cls[d[i]] == LineBreakByte)
            ++i;
        if (i >= n)
            break;
        const std::size_t lineStart = i;
        // Missing pieces are empty but never null: the programs copy every value with memcpy.
        std::string_view item(""), notation(""), desc("");
        int index = 0;
        std::size_t pieceStart = i;
        for (;; ++i) {
            i = NextSpecial(d, i, n, impl.separator, cls);
            const std::uint8_t c = i < n ? cls[d[i]] : std::uint8_t{LineBreakByte};
            if (i > pieceStart) {
                const std::string_view piece = input.substr(pieceStart, i - pieceStart);
                if (index == impl.itemPos)
                    item = piece;
                if (index == impl.typePos)
                    notation = piece;
                if (index == impl.descPos)
                    desc = piece;
                ++index;
            }
            if (c == LineBreakByte)
                break;
            pieceStart = i + 1;
        }
        bool yields;
        if (i - lineStart <= kMaxLineBytes) {
            yields = FinishRow(impl, item, notation, desc, row);
        } else {
            // Only the start of a long line is read: cut it, and read its pieces again.
            const std::string_view line =
                cp932::CutToBytes(input.substr(lineStart, i - lineStart), kMaxLineBytes);
            item = notation = desc = "";
            index = 0;
            for (std::size_t start = 0; start < line.size();) {
                std::size_t end = line.find(impl.separator, start);
                if (end == std::string_view::npos)
                    end = line.size();
                if (end > start) {
                    const std::string_view piece = line.substr(start, end - start);
                    if (index == impl.itemPos)
                        item = piece;
                    if (index == impl.typePos)
                        notation = piece;
                    if (index == impl.descPos)
                        desc = piece;
                    ++index;
                }
                start = end + 1;
            }
            yields = FinishRow(impl, item, notation, desc, row);
        }
        row.padded = i + kSlack <= n;
        if (yields)
            fn(row, i);
    }
}

// Writes one entry (comment, code, line break) into the block.
void WriteEntry(const Impl& impl, BlockWriter& w, const Row& row, CommentKind kind, const Program& fused,
                const Program& code, std::string& scratch) {
    const auto k = static_cast<std::size_t>(kind);
    if (impl.commentCompiled[k] && (impl.commentNeeds[k] & ~row.inert) == 0 && row.commentPlain) {
        char* dst = w.Room(fused.Bound(row.longest) + kSlack);
        w.Commit(row.padded ? fused.Emit<true>(dst, impl.pool.data(), row.values)
                            : fused.Emit<false>(dst, impl.pool.data(), row.values));
        return;
    }
    // A value that could take part in a later keyword's pass: fill the comment pass by pass.
    scratch.clear();
    const SourceBuilder builder(impl.settings);
    builder.AppendComment(scratch, kind, row.values[SlotItem], row.values[SlotType], row.values[SlotDesc]);
    char* dst = w.Room(scratch.size() + code.Bound(row.longest) + kSlack);
    dst = std::copy(scratch.begin(), scratch.end(), dst);
    w.Commit(code.Emit<false>(dst, impl.pool.data(), row.values));
}

void WriteInit(const Impl& impl, BlockWriter& w, const Row& row) {
    char* dst = w.Room(impl.initCode.Bound(row.longest) + kSlack);
    w.Commit(row.padded ? impl.initCode.Emit<true>(dst, impl.pool.data(), row.values)
                        : impl.initCode.Emit<false>(dst, impl.pool.data(), row.values));
}

void WriteGetSet(const Impl& impl, BlockWriter& w, const Row& row, std::string& scratch) {
    const std::size_t isBoolean = row.type->boolean ? 1 : 0;
    WriteEntry(impl, w, row, CommentKind::Get, impl.getFused[isBoolean], impl.getCode[isBoolean], scratch);
    const bool guard = impl.settings.NullCase == NullCaseRule::GuardAgainstNull && !row.type->primitive;
    WriteEntry(impl, w, row, CommentKind::Set, impl.setFused[guard ? 1 : 0], impl.setCode[guard ? 1 : 0],
               scratch);
}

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
        ForEachRow(impl, input, [&](const Row& row, std::size_t seen) {
            WriteEntry(impl, member, row, CommentKind::Member, impl.memberFused, impl.memberCode, scratch);
            WriteInit(impl, init, row);
            WriteGetSet(impl, getset, row, scratch);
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

StreamResult GenerateBlock(const CompiledSettings& compiled, std::string_view input, BlockKind block,
                           std::string& buffer, std::size_t chunkBytes, const BlockSink& sink) {
    const Impl& impl = compiled.Get();
    BlockWriter w(buffer);
    bool stopped = false;
    try {
        std::string scratch;
        ForEachRow(impl, input, [&](const Row& row, std::size_t) {
            if (stopped)
                return;
            switch (block) {
            case BlockKind::Member:
                WriteEntry(impl, w, row, CommentKind::Member, impl.memberFused, impl.memberCode, scratch);
                break;
            case BlockKind::Constructor:
                WriteInit(impl, w, row);
                break;
            case BlockKind::GetSet:
                WriteGetSet(impl, w, row, scratch);
                break;
            }
            if (w.Used() >= chunkBytes) {
                stopped = !sink(w.Written());
                w.Restart();
            }
        });
    } catch (const std::exception&) {
        return StreamResult::OutOfMemory;
    }
    if (stopped)
        return StreamResult::Stopped;
    if (w.Used() > 0 && !sink(w.Written()))
        return StreamResult::Stopped;
    return StreamResult::Done;
}

} // namespace pelmora
