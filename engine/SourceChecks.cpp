#include "SourceChecks.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

#include "Cp932.h"
#include "JavaClassNames.h"
#include "SourceGenerator.h"

namespace pelmora {

namespace {

// Messages are written here in UTF-8 and turned into code page 932 as they are made; the values
// they name are code page 932 already and go in as they are.
std::string Sjis(std::string_view utf8) {
    std::string out;
    if (!cp932::FromUtf8(utf8, out))
        throw std::logic_error("message text not in code page 932");
    return out;
}

// 「value」
std::string Quoted(std::string_view value) {
    return Sjis("「") + std::string(value) + Sjis("」");
}

// A character that cannot stand in a name, said so that the user can find it: blanks and controls
// are invisible, and bytes that are no character cannot be shown at all.
std::string DescribeCharacter(std::string_view ch) {
    const char32_t c = cp932::DecodeAt(ch, 0);
    if (c == cp932::kNoCodePoint) {
        static const char* const hex = "0123456789ABCDEF";
        std::string bytes;
        for (unsigned char b : ch)
            bytes.append(bytes.empty() ? "0x" : " 0x").append(1, hex[b >> 4]).append(1, hex[b & 15]);
        return Sjis("文字でないバイト（") + bytes + Sjis("）");
    }
    if (c == ' ')
        return Sjis("空白");
    if (c == 0x3000)
        return Sjis("全角空白");
    if (c == '\t')
        return Sjis("タブ");
    if (c < 0x20 || c == 0x7F)
        return Sjis("制御文字（") + cp932::DescribeCodePoint(c) + Sjis("）");
    return Quoted(ch);
}

// Why `name`, the item name or a name made from it (`what` says which), cannot be a Java name; empty
// when it can.
std::string NameProblem(std::string_view what, std::string_view name) {
    const JavaNameCheck check = CheckJavaIdentifier(name);
    switch (check.fault) {
    case JavaNameFault::None:
    case JavaNameFault::RestrictedType:
        return {};
    case JavaNameFault::Empty:
        return Sjis(what) + Sjis("が空です");
    case JavaNameFault::NotIdentifier: {
        const char32_t first = cp932::DecodeAt(name, 0);
        if (check.subject == name.substr(0, check.subject.size()) && IsJavaIdentifierPart(first))
            return Sjis(what) + Quoted(name) + Sjis("は") + DescribeCharacter(check.subject) +
                   Sjis("で始まっているため、Javaの名前になりません");
        return Sjis(what) + Quoted(name) + Sjis("に、Javaの名前に使えない文字 ") +
               DescribeCharacter(check.subject) + Sjis(" があります");
    }
    case JavaNameFault::Keyword:
        if (name == "true" || name == "false" || name == "null")
            return Sjis(what) + Quoted(name) + Sjis("はJavaのリテラルのため、名前に使えません");
        return Sjis(what) + Quoted(name) + Sjis("はJavaの予約語のため、名前に使えません");
    }
    return {};
}

// java.lang.Object's methods, by the number of parameters a generated method has: a get method
// takes none, a set method one. A class cannot declare one of these again with another result
// (getClass is final besides).
bool IsObjectMethod(std::string_view name, int parameters) {
    static constexpr std::string_view kNoParameter[] = {"getClass", "hashCode",  "toString", "clone",
                                                        "notify",   "notifyAll", "wait",     "finalize"};
    static constexpr std::string_view kOneParameter[] = {"equals", "wait"};
    if (parameters == 0)
        return std::find(std::begin(kNoParameter), std::end(kNoParameter), name) != std::end(kNoParameter);
    return std::find(std::begin(kOneParameter), std::end(kOneParameter), name) != std::end(kOneParameter);
}

// Characters from the start of `line` to `byte`, plus one.
int ColumnOf(std::string_view line, std::size_t byte) {
    int column = 1;
    for (std::size_t i = 0; i < byte; i += cp932::CharLength(line, i))
        ++column;
    return column;
}

struct Piece {
    std::string_view text;
    std::size_t offset = 0; // in the line
};

} // namespace

SourceChecker::SourceChecker(const GenerationSettings& settings)
    : s_(settings), itemPos_(RolePosition(settings.DocStyle, kRoleItemName)),
      typePos_(RolePosition(settings.DocStyle, kRoleDataType)),
      descPos_(RolePosition(settings.DocStyle, kRoleDescription)),
      separator_(settings.Separate == SeparatorStyle::Tab ? '\t' : ',') {}

void SourceChecker::Add(std::string_view part) {
    cp932::ForEachLine(part, [&](std::string_view line) {
        ++line_;
        CheckRow(line);
    });
}

void SourceChecker::CheckRow(std::string_view rawLine) {
    if (rawLine.empty())
        return;
    const std::size_t firstFinding = findings_.size();
    auto add = [&](int column, std::string message) {
        findings_.push_back({line_, column, std::move(message)});
    };

    const std::string_view line = cp932::CutToBytes(rawLine, kMaxLineBytes);
    // The pieces as the generator takes them: non-empty cells only.
    std::vector<Piece> pieces;
    for (std::size_t start = 0; start <= line.size();) {
        std::size_t end = line.find(separator_, start);
        if (end == std::string_view::npos)
            end = line.size();
        if (end > start)
            pieces.push_back({line.substr(start, end - start), start});
        start = end + 1;
    }
    if (pieces.empty())
        return; // an empty row of the sheet, copied as separators: nothing to say
    if (line.size() < rawLine.size())
        add(1, Sjis("この行は") + std::to_string(kMaxLineBytes) + Sjis("バイトを超えているため、先頭の") +
                   std::to_string(kMaxLineBytes) + Sjis("バイトだけが読まれます"));

    auto pieceAt = [&](int position) -> const Piece* {
        return position >= 0 && static_cast<std::size_t>(position) < pieces.size()
                   ? &pieces[static_cast<std::size_t>(position)]
                   : nullptr;
    };
    const Piece* item = pieceAt(itemPos_);
    const std::size_t expected = s_.DocStyle.size();
    if (pieces.size() != expected && itemPos_ >= 0) {
        std::string message = Sjis("この行の空でない列は") + std::to_string(pieces.size()) +
                              Sjis("つですが、列の並び順は") + std::to_string(expected) + Sjis("列です");
        if (pieces.size() < expected)
            message += Sjis("（空の列は詰めて読まれるため、後ろの列がずれます）");
        if (item == nullptr)
            message += Sjis("。この行からは何も生成されません");
        add(1, std::move(message));
    }
    if (item == nullptr)
        return;

    const std::string_view itemName = item->text;
    const int itemColumn = ColumnOf(line, item->offset);
    const SourceBuilder builder(s_);

    // The type: a notation the table lacks falls to "その他", a missing one or a row without a Java
    // type to the placeholder "[データ型]"; neither compiles as the sheet meant.
    std::string_view dataType;
    if (typePos_ < 0) {
        dataType = builder.ResolveType(false, {});
        if (!placeholderTold_) {
            placeholderTold_ = true;
            add(1, Sjis("列の並び順にデータ型の列がないため、どの行の型も") + Quoted(dataType) +
                       Sjis("になります"));
        }
    } else {
        const Piece* type = pieceAt(typePos_);
        const std::string_view notation = type != nullptr ? type->text : std::string_view();
        dataType = builder.ResolveType(true, notation);
        const bool inTable = std::any_of(s_.TypeTable.begin() + 1, s_.TypeTable.end(),
                                         [&](const TypeRow& r) { return r.Notation == notation; });
        if (type == nullptr) {
            add(1, Sjis("この行にはデータ型がないため、型は") + Quoted(dataType) + Sjis("になります"));
        } else if (!inTable) {
            add(ColumnOf(line, type->offset), Sjis("データ型") + Quoted(notation) +
                                                  Sjis("は型の表にないため、型は") + Quoted(dataType) +
                                                  Sjis("になります"));
        } else if (dataType == builder.ResolveType(false, {})) {
            add(ColumnOf(line, type->offset), Sjis("データ型") + Quoted(notation) +
                                                  Sjis("は型の表でJavaの型が空のため、型は") +
                                                  Quoted(dataType) + Sjis("になります"));
        }
    }

    // The member name, then the parameter name made from it when the item name itself passed.
    if (std::string problem = NameProblem("項目名", itemName); !problem.empty()) {
        add(itemColumn, std::move(problem));
    } else if (s_.ParamNameType != ParamNaming::FixedName) {
        const std::string param = builder.BuildParamName(itemName);
        if (std::string paramProblem = NameProblem("パラメタ名", param); !paramProblem.empty())
            add(itemColumn, std::move(paramProblem));
    }

    // Names that clash: the member with an earlier member, each method with an earlier one of its
    // kind, the get method with Object's. Methods of a repeated member clash with it anyway.
    const auto [member, newMember] = members_.try_emplace(std::string(itemName), line_);
    if (!newMember) {
        add(itemColumn, Sjis("項目名") + Quoted(itemName) + Sjis("は") + std::to_string(member->second) +
                            Sjis("行目と同じです（メンバ名が重複します）"));
    }
    const std::string getter = GetterName(s_.MethodNameType, itemName, dataType);
    const std::string setter = SetterName(s_.MethodNameType, itemName);
    if (IsObjectMethod(getter, 0))
        add(itemColumn, Sjis("getメソッド名") + Quoted(getter) +
                            Sjis("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"));
    if (IsObjectMethod(setter, 1))
        add(itemColumn, Sjis("setメソッド名") + Quoted(setter) +
                            Sjis("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"));
    const auto [g, newGetter] = getters_.try_emplace(getter, line_);
    if (!newGetter && newMember)
        add(itemColumn, Sjis("getメソッド名") + Quoted(getter) + Sjis("は") + std::to_string(g->second) +
                            Sjis("行目と同じです"));
    const auto [st, newSetter] = setters_.try_emplace(setter, line_);
    if (!newSetter && newMember)
        add(itemColumn, Sjis("setメソッド名") + Quoted(setter) + Sjis("は") + std::to_string(st->second) +
                            Sjis("行目と同じです"));

    if (const Piece* desc = pieceAt(descPos_);
        desc != nullptr && desc->text.find("*/") != std::string_view::npos)
        add(ColumnOf(line, desc->offset),
            Sjis("説明") + Quoted(desc->text) +
                Sjis("に「*/」があります（コメントには「*&#47;」と書かれます）"));

    std::stable_sort(findings_.begin() + static_cast<std::ptrdiff_t>(firstFinding), findings_.end(),
                     [](const Finding& a, const Finding& b) { return a.Column < b.Column; });
}

std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows) {
    SourceChecker checker(settings);
    checker.Add(rows);
    return checker.Findings();
}

} // namespace pelmora
