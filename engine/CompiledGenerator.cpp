#include "CompiledGenerator.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "Cp932.h"
#include "PelmoraUtils.h"

namespace pelmora {

namespace {

// The values of a row that the programs put in their slots.
enum Slot : std::uint8_t { kItem, kType, kDesc, kInit, kSlotCount, kNoSlot = 0xFF };

// The comment keywords in the order their passes fill them.
enum Pass : std::uint8_t { kPassItem, kPassType, kPassParam, kPassDesc, kPassCount };

// A literal run of the pool, then (unless kNoSlot) a row value.
struct Op {
    std::uint32_t litOff = 0;
    std::uint32_t litLen = 0;
    std::uint8_t slot = kNoSlot;
};

struct Program {
    std::vector<Op> ops;
    std::size_t fixed = 0; // bytes of the literal runs
    std::array<std::uint32_t, kSlotCount> uses{};

    std::size_t Size(const std::string_view* values) const {
        std::size_t n = fixed;
        for (int s = 0; s < kSlotCount; ++s)
            n += uses[static_cast<std::size_t>(s)] * values[s].size();
        return n;
    }

    char* Emit(char* dst, const char* pool, const std::string_view* values) const {
        for (const Op& op : ops) {
            std::memcpy(dst, pool + op.litOff, op.litLen);
            dst += op.litLen;
            if (op.slot != kNoSlot) {
                const std::string_view v = values[op.slot];
                std::memcpy(dst, v.data(), v.size());
                dst += v.size();
            }
        }
        return dst;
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
        Close(slot);
        ++p_.uses[slot];
        return *this;
    }
    void Finish() {
        if (pending_ > 0)
            Close(kNoSlot);
    }

  private:
    void Close(std::uint8_t slot) {
        if (pool_.size() > UINT32_MAX)
            throw std::length_error("settings too long to compile");
        p_.ops.push_back(Op{static_cast<std::uint32_t>(pending_ > 0 ? start_ : 0),
                            static_cast<std::uint32_t>(pending_), slot});
        pending_ = 0;
    }
    std::string& pool_;
    Program& p_;
    std::size_t start_ = 0;
    std::size_t pending_ = 0;
};

struct Keywords {
    std::array<std::string, kPassCount> kw; // in the order of their passes
    std::string otherType;                  // "その他", the type of a notation no row has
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
            for (int later = pass + 1; later < kPassCount; ++later) {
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

// A type the resolution can give, with what follows from it.
struct TypeInfo {
    std::string_view type;
    std::string_view init;
    bool inert = true;      // as the value of "[データ型]"
    bool primitive = false; // no null guard
};

} // namespace

struct CompiledSettings::Impl {
    GenerationSettings settings; // for the rows the programs cannot take (see Inert)
    std::string pool;            // literal runs of every program

    int itemPos = -1, typePos = -1, descPos = -1;
    int lastPos = -1;
    char separator = '\t';

    // Type resolution: the first row with the notation gives the type; rows are unique here.
    std::vector<std::pair<std::string_view, std::uint32_t>> notations;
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
    Program getCode, getFused;
    std::array<Program, 2> setCode, setFused; // [0] without the null guard, [1] with it

    bool paramFixed = false;
    bool paramFixedInert = true;
    bool paramAffixesPlain = true;
};

namespace {

using Impl = CompiledSettings::Impl;

int RolePosition(const std::vector<std::string>& docStyle, std::string_view label) {
    for (std::size_t i = 0; i < docStyle.size(); ++i)
        if (docStyle[i] == label)
            return static_cast<int>(i);
    return -1;
}

void AddParam(const Impl& impl, ProgramBuilder& b) {
    if (impl.paramFixed) {
        b.Lit(impl.settings.FixName);
    } else {
        b.Lit(impl.settings.ParamPrefix).Val(kItem).Lit(impl.settings.ParamSuffix);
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
            for (int p = 0; p < kPassCount; ++p)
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
                case kPassItem:
                    b.Val(kItem);
                    break;
                case kPassType:
                    b.Val(kType);
                    break;
                case kPassParam:
                    AddParam(impl, b);
                    break;
                default:
                    b.Val(kDesc);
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
    b.Lit("\tprivate ").Val(kType).Lit("\t").Val(kItem).Lit(";\r\n");
}

void AddInitCode(ProgramBuilder& b) {
    b.Lit("\t").Val(kItem).Lit(" = ").Val(kInit).Lit(";\r\n");
}

void AddGetCode(const Impl& impl, ProgramBuilder& b) {
    const bool ownLine = impl.settings.Scope == ScopeStyle::BraceOnOwnLine;
    b.Lit("\tpublic ").Val(kType).Lit(" get").Val(kItem).Lit("()");
    if (ownLine)
        b.Lit("\r\n\t");
    b.Lit("{\r\n\t\treturn ").Val(kItem).Lit(";\r\n\t}\r\n\r\n");
}

void AddSetCode(const Impl& impl, ProgramBuilder& b, bool guard) {
    const bool ownLine = impl.settings.Scope == ScopeStyle::BraceOnOwnLine;
    b.Lit("\tpublic void set").Val(kItem).Lit("( ").Val(kType).Lit(" ");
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
    b.Lit("\t\t").Val(kItem).Lit(" = ");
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
    impl.paramFixedInert = Inert(s.FixName, kPassParam);
    impl.paramAffixesPlain = Plain(s.ParamPrefix) && Plain(s.ParamSuffix);

    const SourceBuilder builder(impl.settings);
    // Every type the resolution can give (each row's DataType and the two fallbacks), with its
    // initial value looked up once.
    auto addType = [&](std::string_view type) {
        TypeInfo t;
        t.type = type;
        t.init = builder.InitialValue(type);
        t.inert = Inert(type, kPassType);
        t.primitive = IsJavaPrimitive(type);
        impl.types.push_back(t);
        return static_cast<std::uint32_t>(impl.types.size() - 1);
    };
    impl.fallbackType = addType(GetKeywords().kw[kPassType]);
    impl.otherType = addType(GetKeywords().otherType);
    for (int row = 1; row < kTypeTableRows; ++row) {
        const std::string_view notation = s.TypeTable[row].Notation;
        const bool seen = std::any_of(impl.notations.begin(), impl.notations.end(),
                                      [&](const auto& n) { return n.first == notation; });
        if (seen)
            continue; // the first row with a notation is the one that counts
        const std::string_view type = s.TypeTable[row].DataType;
        impl.notations.emplace_back(notation, type.empty() ? impl.fallbackType : addType(type));
    }

    // Whether the passes can be compiled, and which values they need inert, is the same for every
    // program built from a template; the description's slots need nothing, no pass comes after it.
    auto addComment = [&](CommentKind kind, ProgramBuilder& f) {
        const auto k = static_cast<std::size_t>(kind);
        std::uint8_t needs = 0;
        impl.commentCompiled[k] = AddComment(impl, Template(s, kind), f, needs);
        impl.commentNeeds[k] = static_cast<std::uint8_t>(needs & ~(1u << kPassDesc));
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
    {
        ProgramBuilder b(impl.pool, impl.getCode);
        AddGetCode(impl, b);
        b.Finish();
        ProgramBuilder f(impl.pool, impl.getFused);
        addComment(CommentKind::Get, f);
        AddGetCode(impl, f);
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
    std::size_t used() const { return used_; }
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
        constexpr std::size_t kMaxStep = 256 * 1024;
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
    std::string_view values[kSlotCount];
    const TypeInfo* type = nullptr;
    std::uint8_t inert = 0; // bit per pass whose value may go through the fused programs
};

// Cuts a line into the row's values; false when the line yields nothing.
bool ReadRow(const Impl& impl, std::string_view line, Row& row) {
    line = cp932::CutToBytes(line, kMaxLineBytes);
    // Missing pieces are empty but never null: the programs copy every value with memcpy.
    std::string_view item(""), notation(""), desc("");
    int index = 0;
    std::size_t start = 0;
    // Tab and comma never occur as a trail byte, so a plain byte search finds only real separators.
    while (start < line.size() && index <= impl.lastPos) {
        const void* hit = std::memchr(line.data() + start, impl.separator, line.size() - start);
        const std::size_t end =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - line.data()) : line.size();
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
    if (item.empty())
        return false;
    std::uint32_t t = impl.fallbackType;
    if (impl.typePos >= 0) {
        t = impl.otherType;
        for (const auto& [n, info] : impl.notations) {
            if (n.size() == notation.size() && std::memcmp(n.data(), notation.data(), n.size()) == 0) {
                t = info;
                break;
            }
        }
    }
    row.type = &impl.types[t];
    row.values[kItem] = item;
    row.values[kType] = row.type->type;
    row.values[kDesc] = desc;
    row.values[kInit] = row.type->init;
    const bool itemInert = Inert(item, kPassItem);
    const bool paramInert = impl.paramFixed ? impl.paramFixedInert : impl.paramAffixesPlain && itemInert;
    row.inert = static_cast<std::uint8_t>((itemInert ? 1u << kPassItem : 0u) |
                                          (row.type->inert ? 1u << kPassType : 0u) |
                                          (paramInert ? 1u << kPassParam : 0u) | (1u << kPassDesc));
    return true;
}

// Writes one entry (comment, code, line break) into the block.
void WriteEntry(const Impl& impl, BlockWriter& w, const Row& row, CommentKind kind, const Program& fused,
                const Program& code, std::string& scratch) {
    const auto k = static_cast<std::size_t>(kind);
    if (impl.commentCompiled[k] && (impl.commentNeeds[k] & ~row.inert) == 0) {
        char* dst = w.Room(fused.Size(row.values));
        w.Commit(fused.Emit(dst, impl.pool.data(), row.values));
        return;
    }
    // A value that could take part in a later keyword's pass: fill the comment pass by pass.
    scratch.clear();
    const SourceBuilder builder(impl.settings);
    builder.AppendComment(scratch, kind, row.values[kItem], row.values[kType], row.values[kDesc]);
    char* dst = w.Room(scratch.size() + code.Size(row.values));
    std::memcpy(dst, scratch.data(), scratch.size());
    w.Commit(code.Emit(dst + scratch.size(), impl.pool.data(), row.values));
}

void WriteInit(const Impl& impl, BlockWriter& w, const Row& row) {
    char* dst = w.Room(impl.initCode.Size(row.values));
    w.Commit(impl.initCode.Emit(dst, impl.pool.data(), row.values));
}

void WriteGetSet(const Impl& impl, BlockWriter& w, const Row& row, std::string& scratch) {
    WriteEntry(impl, w, row, CommentKind::Get, impl.getFused, impl.getCode, scratch);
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
    const Impl& impl = compiled.impl();
    out.complete = true;
    BlockWriter member(out.memMember), init(out.memConstructor), getset(out.memGetSet);
    try {
        std::string scratch;
        Row row;
        // Blocks that start out smaller than this run's output grow to many times the input; once a
        // few rows show how much each row yields, make room for the whole input at once.
        constexpr std::size_t kSampleRows = 64;
        std::size_t rows = 0;
        cp932::ForEachLine(input, [&](std::string_view line) {
            if (!ReadRow(impl, line, row))
                return;
            WriteEntry(impl, member, row, CommentKind::Member, impl.memberFused, impl.memberCode, scratch);
            WriteInit(impl, init, row);
            WriteGetSet(impl, getset, row, scratch);
            if (++rows == kSampleRows) {
                const std::size_t seen = static_cast<std::size_t>(line.data() + line.size() - input.data());
                if (seen < input.size()) {
                    const double scale = static_cast<double>(input.size()) / static_cast<double>(seen) * 1.1;
                    try {
                        for (BlockWriter* w : {&member, &init, &getset})
                            w->Expect(static_cast<std::size_t>(static_cast<double>(w->used()) * scale) + 256);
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
    const Impl& impl = compiled.impl();
    BlockWriter w(buffer);
    bool stopped = false;
    try {
        std::string scratch;
        Row row;
        cp932::ForEachLine(input, [&](std::string_view line) {
            if (stopped || !ReadRow(impl, line, row))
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
            if (w.used() >= chunkBytes) {
                stopped = !sink(w.Written());
                w.Restart();
            }
        });
    } catch (const std::exception&) {
        return StreamResult::OutOfMemory;
    }
    if (stopped)
        return StreamResult::Stopped;
    if (w.used() > 0 && !sink(w.Written()))
        return StreamResult::Stopped;
    return StreamResult::Done;
}

} // namespace pelmora
