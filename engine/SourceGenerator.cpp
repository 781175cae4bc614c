/*
 * Turns rows of item name, type notation and description into Java field declarations, initial
 * assignments and get/set methods, all in code page 932. GenerateSourceReference cuts the input
 * into lines and cells, has SourceBuilder resolve each row's type, and appends whole entries to
 * the three blocks of a GeneratedSource; GenerateSource hands the work to a CompiledSettings
 * instead. SourceBuilder's Append methods write into the caller's string, and its Build and Expand
 * methods wrap them for a caller that wants one piece. Comments are filled from templates in
 * passes that remember which bytes came from the rows, so that only those are escaped.
 */
#include "SourceGenerator.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

#include "CompiledGenerator.h"
#include "Cp932.h"
#include "PelmoraUtils.h"

namespace pelmora {

namespace {

// Held in code page 932 because templates are searched for the keywords byte by byte; the UTF-8
// literals would not match there.
struct Texts {
    std::string kwItemName, kwDataType, kwParamName, kwDescription;
    std::string typeFallback; // "[データ型]"
    std::string otherType;    // "その他"
};

// Built on the first call and kept until the program ends, so views of these texts, such as those
// ResolveType returns, stay valid. If building throws, the next call tries again.
const Texts& GetTexts() {
    static const Texts texts = [] {
        auto sjis = [](std::string_view utf8) {
            std::string out;
            if (!cp932::FromUtf8(utf8, out))
                throw std::logic_error("keyword not in code page 932");
            return out;
        };
        Texts t;
        t.kwItemName = sjis("[項目名]");
        t.kwDataType = sjis("[データ型]");
        t.kwParamName = sjis("[パラメタ名]");
        t.kwDescription = sjis("[説明]");
        // The placeholder type is spelled like the type keyword itself. Filling a comment with it
        // does not loop, because FillKeyword never searches what it has just put in.
        t.typeFallback = t.kwDataType;
        t.otherType = sjis("その他");
        return t;
    }();
    return texts;
}

constexpr std::string_view kCrLf = "\r\n";

// A negative position (the column order lacks the role) and one past a short row's last cell both
// give an empty view. Otherwise the view points into `pieces`, which must outlive it.
std::string_view PieceAt(const std::vector<std::string>& pieces, int position) {
    if (position < 0 || static_cast<std::size_t>(position) >= pieces.size())
        return {};
    return pieces[static_cast<std::size_t>(position)];
}

// Appends one entry and its line break to `block`, or nothing: when building the entry fails
// (out of memory), the block is put back as it was and the failure goes on to end the run, so the
// blocks only ever hold whole entries. Shrinking a string never allocates.
template <typename Build> void AppendEntry(std::string& block, Build&& build) {
    const std::size_t mark = block.size();
    try {
        build(block);
        block.append(kCrLf);
    } catch (...) {
        block.resize(mark);
        throw;
    }
}

// A comment being filled, and for each of its bytes whether a value put it there.
struct Filling {
    std::string text;
    // Runs parallel to `text` and must have the same length: AppendEscaped reads both at the same
    // index.
    std::vector<bool> fromValue;
};

// `source` with every occurrence of `keyword` (on a character boundary, left to right, never in
// what was put in) replaced by `value`.
void FillKeyword(Filling& out, const Filling& source, std::string_view keyword, std::string_view value) {
    const std::string_view src = source.text;
    std::size_t from = 0;
    // Copies the source from `from` up to `end` together with its flags, so that bytes marked as a
    // value's in an earlier pass stay marked in later ones.
    auto literal = [&](std::size_t end) {
        out.text.append(src.substr(from, end - from));
        out.fromValue.insert(out.fromValue.end(),
                             source.fromValue.begin() + static_cast<std::ptrdiff_t>(from),
                             source.fromValue.begin() + static_cast<std::ptrdiff_t>(end));
    };
    for (std::size_t at = cp932::FindOnBoundary(src, keyword); at != std::string_view::npos;
         at = cp932::FindOnBoundary(src, keyword, from)) {
        literal(at);
        out.text.append(value);
        out.fromValue.insert(out.fromValue.end(), value.size(), true);
        // The search goes on behind the keyword in the source, not in the output. With keyword
        // "[x]" in "a[x]b[x]", the matches are at 1 and 5, `from` becomes 4 and then 8, and the
        // last literal copies nothing.
        from = at + keyword.size();
    }
    literal(src.size());
}

// The filled comment appended to `out`, each "*/" that a value takes part in escaped (see
// CommentValueMayBeEscaped). '*' and '/' are below every trail byte: a byte of either is always
// that character.
void AppendEscaped(std::string& out, const Filling& f) {
    const std::string& t = f.text;
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '*' && i + 1 < t.size() && t[i + 1] == '/' && (f.fromValue[i] || f.fromValue[i + 1])) {
            if (f.fromValue[i + 1]) {
                out.append("*&#47;");
            } else {
                out.append("&#42;/");
            }
            // Both bytes of the pair are written by now; the loop's own step passes only the '*'.
            ++i;
            continue;
        }
        out.push_back(t[i]);
    }
}

} // namespace

// The match is exact: "Integer" or "int[]" is no primitive, and so its setter may get a null
// guard.
bool IsJavaPrimitive(std::string_view type) {
    static constexpr std::string_view kPrimitives[] = {"boolean", "byte", "char",  "short",
                                                       "int",     "long", "float", "double"};
    return std::find(std::begin(kPrimitives), std::end(kPrimitives), type) != std::end(kPrimitives);
}

// Under JavaBeans naming "name" gives "getName", and "active" of type "boolean" gives "isActive";
// "Boolean" still gets "get". Any other naming puts "get" before the item name unchanged, whatever
// the type. An empty name leaves early, as it has no first character to raise.
void AppendGetterName(std::string& out, MethodNaming naming, std::string_view itemName,
                      std::string_view dataType) {
    if (naming != MethodNaming::JavaBeans || itemName.empty()) {
        out.append("get").append(itemName);
        return;
    }
    // Room for one character of code page 932, which takes at most two bytes. `first` may point in
    // here, so the buffer has to live until the append. The rest of the name is taken from
    // CharLength on, so a two-byte first character is not split.
    char buf[2];
    const std::string_view first = cp932::UpperCaseFirst(itemName, buf);
    out.append(dataType == "boolean" ? "is" : "get")
        .append(first)
        .append(itemName.substr(cp932::CharLength(itemName, 0)));
}

void AppendSetterName(std::string& out, MethodNaming naming, std::string_view itemName) {
    if (naming != MethodNaming::JavaBeans || itemName.empty()) {
        out.append("set").append(itemName);
        return;
    }
    char buf[2];
    const std::string_view first = cp932::UpperCaseFirst(itemName, buf);
    out.append("set").append(first).append(itemName.substr(cp932::CharLength(itemName, 0)));
}

std::string GetterName(MethodNaming naming, std::string_view itemName, std::string_view dataType) {
    std::string out;
    AppendGetterName(out, naming, itemName, dataType);
    return out;
}

std::string SetterName(MethodNaming naming, std::string_view itemName) {
    std::string out;
    AppendSetterName(out, naming, itemName);
    return out;
}

bool CommentValueMayBeEscaped(std::string_view value) {
    return value.find_first_of("*/") != std::string_view::npos;
}

SourceBuilder::SourceBuilder(const GenerationSettings& settings)
    : s_(settings), scopeOwnLine_(settings.Scope == ScopeStyle::BraceOnOwnLine),
      guardNull_(settings.NullCase == NullCaseRule::GuardAgainstNull) {}

// Without a type column the row gets the placeholder. With one, the first table row of equal
// notation decides, and a notation the table lacks gives the "other" type; an empty cell is looked
// up like any other notation. The search starts at row 1, so row 0 is never matched. The view
// points into the type table or the fixed texts and is no copy.
std::string_view SourceBuilder::ResolveType(bool hasDataTypeRole, std::string_view notation) const {
    const Texts& t = GetTexts();
    if (!hasDataTypeRole)
        return t.typeFallback;
    std::string_view result = t.otherType;
    for (int row = 1; row < kTypeTableRows; ++row) {
        if (s_.TypeTable[row].Notation == notation) {
            result = s_.TypeTable[row].DataType;
            break;
        }
    }
    // A matching row whose data type is left empty also falls back to the placeholder, so the
    // declaration never lacks a type.
    return result.empty() ? std::string_view(t.typeFallback) : result;
}

// Looked up by data type, not by notation, so several notations of one type share the value of the
// first row that has it. If that row's value is empty the search stops there, and "null" is
// returned even when a later row of the same type has a value.
std::string_view SourceBuilder::InitialValue(std::string_view dataType) const {
    for (int row = 1; row < kTypeTableRows; ++row) {
        if (s_.TypeTable[row].DataType == dataType) {
            if (s_.TypeTable[row].InitValue.empty())
                break;
            return s_.TypeTable[row].InitValue;
        }
    }
    return "null";
}

// A fixed name is the same for each row and ignores the affixes. Otherwise prefix "p" and suffix
// "_" make "pname_" of "name".
std::string SourceBuilder::BuildParamName(std::string_view itemName) const {
    if (s_.ParamNameType == ParamNaming::FixedName)
        return s_.FixName;
    std::string name;
    name.reserve(s_.ParamPrefix.size() + itemName.size() + s_.ParamSuffix.size());
    name.append(s_.ParamPrefix).append(itemName).append(s_.ParamSuffix);
    return name;
}

// Adds no comment signs and no line break of its own: whatever should stand between the comment
// and the code after it must come from the template.
void SourceBuilder::AppendComment(std::string& out, CommentKind kind, std::string_view itemName,
                                  std::string_view dataType, std::string_view description) const {
    const std::string* tmpl = nullptr;
    switch (kind) {
    case CommentKind::Member:
        tmpl = &s_.CommentMember;
        break;
    case CommentKind::Get:
        tmpl = &s_.CommentGet;
        break;
    case CommentKind::Set:
        tmpl = &s_.CommentSet;
        break;
    }
    // A kind outside the three (a number cast in) has no template: the comment is empty.
    if (tmpl == nullptr || tmpl->empty())
        return;
    const Texts& t = GetTexts();
    const std::string param = BuildParamName(itemName);
    // Each keyword is filled in the result of the step before, so a value brought in early is
    // searched by the later keywords, never the other way round.
    Filling a, b;
    a.text = *tmpl;
    a.fromValue.assign(tmpl->size(), false);
    // The two arrays go together by index, and their order shows in the result: an item name
    // holding "[説明]" has that replaced by the description, while a description holding "[項目名]"
    // keeps it as written.
    const std::string_view kws[] = {t.kwItemName, t.kwDataType, t.kwParamName, t.kwDescription};
    const std::string_view values[] = {itemName, dataType, param, description};
    for (std::size_t pass = 0; pass < std::size(kws); ++pass) {
        b.text.clear();
        b.fromValue.clear();
        FillKeyword(b, a, kws[pass], values[pass]);
        // `a` holds the newest text after each pass, the last one included; `b` is cleared and
        // reused as the next target.
        std::swap(a, b);
    }
    AppendEscaped(out, a);
}

void SourceBuilder::AppendFieldDecl(std::string& out, std::string_view itemName,
                                    std::string_view dataType) const {
    out.append("\tprivate ").append(dataType).append("\t").append(itemName).append(";");
}

void SourceBuilder::AppendInitLine(std::string& out, std::string_view itemName,
                                   std::string_view dataType) const {
    out.append("\t").append(itemName).append(" = ").append(InitialValue(dataType)).append(";");
}

// The text ends with its own line break, and AppendEntry adds another, which leaves an empty line
// after each method.
void SourceBuilder::AppendGetter(std::string& out, std::string_view itemName,
                                 std::string_view dataType) const {
    out.append("\tpublic ").append(dataType).append(" ");
    AppendGetterName(out, s_.MethodNameType, itemName, dataType);
    out.append("()");
    if (scopeOwnLine_)
        out.append("\r\n\t");
    out.append("{\r\n");
    out.append("\t\treturn ").append(itemName).append(";\r\n");
    out.append("\t}\r\n");
}

void SourceBuilder::AppendSetter(std::string& out, std::string_view itemName,
                                 std::string_view dataType) const {
    const std::string param = BuildParamName(itemName);
    // A primitive can never be null, and javac rejects comparing one with null: no guard.
    const bool guard = guardNull_ && !IsJavaPrimitive(dataType);
    out.append("\tpublic void ");
    AppendSetterName(out, s_.MethodNameType, itemName);
    out.append("( ").append(dataType).append(" ");
    out.append(param).append(" )");
    if (scopeOwnLine_)
        out.append("\r\n\t");
    out.append("{\r\n");
    if (guard) {
        out.append("\t\tif( ").append(param).append(" != null )");
        if (scopeOwnLine_)
            out.append("\r\n\t\t");
        // The tab after the line break indents the assignment one level deeper: with the two tabs
        // written next it stands at three inside the guard, and at two without one.
        out.append("{\r\n\t");
    }
    out.append("\t\t").append(itemName).append(" = ").append(param).append(";\r\n");
    if (guard)
        out.append("\t\t}\r\n");
    out.append("\t}\r\n");
}

std::string SourceBuilder::ExpandComment(CommentKind kind, std::string_view itemName,
                                         std::string_view dataType, std::string_view description) const {
    std::string out;
    AppendComment(out, kind, itemName, dataType, description);
    return out;
}

std::string SourceBuilder::BuildFieldDecl(std::string_view itemName, std::string_view dataType) const {
    std::string out;
    AppendFieldDecl(out, itemName, dataType);
    return out;
}

std::string SourceBuilder::BuildInitLine(std::string_view itemName, std::string_view dataType) const {
    std::string out;
    AppendInitLine(out, itemName, dataType);
    return out;
}

std::string SourceBuilder::BuildGetter(std::string_view itemName, std::string_view dataType) const {
    std::string out;
    AppendGetter(out, itemName, dataType);
    return out;
}

std::string SourceBuilder::BuildSetter(std::string_view itemName, std::string_view dataType) const {
    std::string out;
    AppendSetter(out, itemName, dataType);
    return out;
}

// `result` is made outside the try so that it can still be returned, marked incomplete, when
// compiling the settings fails.
GeneratedSource GenerateSource(const GenerationSettings& settings, std::string_view input) {
    GeneratedSource result;
    try {
        const CompiledSettings compiled(settings);
        GenerateSource(compiled, input, result);
    } catch (const std::exception&) {
        // Memory ran out before the first row: nothing was generated.
        result.complete = false;
    }
    return result;
}

// Builds each row directly with SourceBuilder, without compiled settings. A row without an item
// name gives nothing in any block.
GeneratedSource GenerateSourceReference(const GenerationSettings& settings, std::string_view input) {
    GeneratedSource result;
    try {
        const int itemPos = RolePosition(settings.DocStyle, kRoleItemName);
        const int typePos = RolePosition(settings.DocStyle, kRoleDataType);
        const int descPos = RolePosition(settings.DocStyle, kRoleDescription);
        const char separator = settings.Separate == SeparatorStyle::Tab ? '\t' : ',';
        const SourceBuilder builder(settings);

        // The blocks grow to many times the input; once a few rows show how much each row yields,
        // reserve for the whole input so the blocks are not copied over and over while growing.
        constexpr std::size_t kSampleRows = 64;
        std::size_t rows = 0;
        std::size_t inputSeen = 0;
        bool reserved = false;

        cp932::ForEachLine(input, [&](std::string_view rawLine) {
            // Counts the skipped lines too, since it measures how far into the input the rows have
            // come. The subtraction needs `rawLine` to be a view into `input`. The 1 stands for
            // the line break, near enough for an estimate.
            inputSeen = static_cast<std::size_t>(rawLine.data() - input.data()) + rawLine.size() + 1;
            if (rawLine.empty())
                return;
            // The line is cut before it is split, so cells beyond the limit are lost. `pieces`
            // owns the cells that the views below point into, and so must live until the row's
            // entries are written.
            const std::vector<std::string> pieces =
                SplitFields(cp932::CutToBytes(rawLine, kMaxLineBytes), separator);
            const std::string_view itemName = PieceAt(pieces, itemPos);
            if (itemName.empty())
                return;
            const std::string_view notation = typePos >= 0 ? PieceAt(pieces, typePos) : std::string_view();
            const std::string_view description = descPos >= 0 ? PieceAt(pieces, descPos) : std::string_view();
            // Whether there is a type column is passed separately, because an empty cell and a
            // missing column resolve differently.
            const std::string_view dataType = builder.ResolveType(typePos >= 0, notation);

            // Each call is whole or undone by itself, but the row is not: if memory runs out at a
            // later call, the row's earlier entries stay, for example a getter without its setter.
            AppendEntry(result.memMember, [&](std::string& out) {
                builder.AppendComment(out, CommentKind::Member, itemName, dataType, description);
                builder.AppendFieldDecl(out, itemName, dataType);
            });
            AppendEntry(result.memConstructor,
                        [&](std::string& out) { builder.AppendInitLine(out, itemName, dataType); });
            AppendEntry(result.memGetSet, [&](std::string& out) {
                builder.AppendComment(out, CommentKind::Get, itemName, dataType, description);
                builder.AppendGetter(out, itemName, dataType);
            });
            AppendEntry(result.memGetSet, [&](std::string& out) {
                builder.AppendComment(out, CommentKind::Set, itemName, dataType, description);
                builder.AppendSetter(out, itemName, dataType);
            });

            // `rows` counts only rows that gave entries, and it equals the sample size just once.
            // Nothing is reserved when the sample already reached the end of the input.
            if (++rows == kSampleRows && !reserved && inputSeen < input.size()) {
                reserved = true;
                // Input size over input read, plus a tenth. If 64 rows took 5,000 of 1,000,000
                // bytes, the scale is 220, and a block of 10,000 bytes reserves 2,200,256.
                const double scale = static_cast<double>(input.size()) / static_cast<double>(inputSeen) * 1.1;
                // Caught here so that a failed reserve does not reach the outer handler, which
                // would end the run and mark it incomplete.
                try {
                    for (std::string* block : {&result.memMember, &result.memConstructor, &result.memGetSet})
                        block->reserve(static_cast<std::size_t>(static_cast<double>(block->size()) * scale) +
                                       256);
                } catch (const std::exception&) {
                    // Only a guess at the final size: without it the blocks still grow as needed.
                }
            }
        });
    } catch (const std::exception&) {
        // Memory ran out part-way: the run ends with the whole entries it appended, and says so.
        result.complete = false;
    }
    return result;
}

// One type for each row that has an item name, in row order and with repeats. Failures are not
// caught here but go on to the caller.
std::vector<std::string> UsedDataTypes(const GenerationSettings& settings, std::string_view input) {
    // The rows GenerateSource reads, read the same way, keeping only their types.
    const int itemPos = RolePosition(settings.DocStyle, kRoleItemName);
    const int typePos = RolePosition(settings.DocStyle, kRoleDataType);
    const char separator = settings.Separate == SeparatorStyle::Tab ? '\t' : ',';
    const SourceBuilder builder(settings);
    std::vector<std::string> types;
    cp932::ForEachLine(input, [&](std::string_view rawLine) {
        const std::vector<std::string> pieces =
            SplitFields(cp932::CutToBytes(rawLine, kMaxLineBytes), separator);
        if (!PieceAt(pieces, itemPos).empty())
            types.emplace_back(builder.ResolveType(typePos >= 0, PieceAt(pieces, typePos)));
    });
    return types;
}

// Splits the blocks into lines and ends each with CR LF, so the last line of a block cannot run
// into the first of the next. The 2 bytes a block leave room for a break that its last line
// lacked; the sum is only a reserve, and the string may still grow.
std::string JoinBlocksForCopy(const std::vector<std::string_view>& blocks) {
    std::size_t total = 0;
    for (std::string_view b : blocks)
        total += b.size() + 2;
    std::string out;
    out.reserve(total);
    for (std::string_view block : blocks) {
        for (std::string_view line : SplitLines(block)) {
            out.append(line);
            out.append(kCrLf);
        }
    }
    return out;
}

} // namespace pelmora
