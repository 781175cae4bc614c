#include "SourceChecks.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <unordered_map>

#include "Cp932.h"
#include "JavaClassNames.h"
#include "SourceGenerator.h"

namespace pelmora {

namespace {

// Messages are written here in UTF-8; each text is turned into code page 932 once, the first time
// it is asked for. The values they name are code page 932 already and go in as they are.
// The texts differ in length or at their ends: a hash of those is enough, and far cheaper than one
// of every byte for a text asked for several times per finding.
struct TextHash {
    std::size_t operator()(std::string_view t) const {
        std::uint64_t head = 0, tail = 0;
        std::memcpy(&head, t.data(), std::min<std::size_t>(t.size(), 8));
        if (t.size() >= 8)
            std::memcpy(&tail, t.data() + t.size() - 8, 8);
        return static_cast<std::size_t>((head * 0x9E3779B97F4A7C15ULL) ^ (tail + t.size()));
    }
};

const std::string& Sjis(std::string_view utf8) {
    static const std::unordered_map<std::string_view, std::string, TextHash> kTexts = [] {
        static constexpr std::string_view kUtf8[] = {
            " があります",
            "getメソッド名",
            "setメソッド名",
            "。この行からは何も生成されません",
            "「",
            "」",
            "が空です",
            "この行にはデータ型がないため、型は",
            "この行の空でない列は",
            "この行は",
            "つですが、列の並び順は",
            "で始まっているため、Javaの名前になりません",
            "に、Javaの名前に使えない文字 ",
            "に「*/」があります（コメントには「*&#47;」と書かれます）",
            "になります",
            "は",
            "はJavaのリテラルのため、名前に使えません",
            "はJavaの予約語のため、名前に使えません",
            "はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません",
            "は型の表でJavaの型が空のため、型は",
            "は型の表にないため、型は",
            "タブ",
            "データ型",
            "バイトだけが読まれます",
            "バイトを超えているため、先頭の",
            "全角空白",
            "列です",
            "列の並び順にデータ型の列がないため、どの行の型も",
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
        std::unordered_map<std::string_view, std::string, TextHash> texts;
        for (std::string_view text : kUtf8) {
            std::string out;
            if (!cp932::FromUtf8(text, out))
                throw std::logic_error("message text not in code page 932");
            texts.emplace(text, std::move(out));
        }
        return texts;
    }();
    const auto it = kTexts.find(utf8);
    if (it == kTexts.end())
        throw std::logic_error("message text missing from the table: " + std::string(utf8));
    return it->second;
}

// 「value」
std::string Join(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    std::string out;
    out.reserve(size);
    for (std::string_view part : parts)
        out.append(part);
    return out;
}

std::string Quoted(std::string_view value) {
    std::string out = Sjis("「");
    out.append(value).append(Sjis("」"));
    return out;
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
        return Join({Sjis(what), Sjis("が空です")});
    case JavaNameFault::NotIdentifier: {
        const char32_t first = cp932::DecodeAt(name, 0);
        if (check.subject == name.substr(0, check.subject.size()) && IsJavaIdentifierPart(first))
            return Join({Sjis(what), Sjis("「"), name, Sjis("」"), Sjis("は"),
                         DescribeCharacter(check.subject),
                         Sjis("で始まっているため、Javaの名前になりません")});
        return Join({Sjis(what), Sjis("「"), name, Sjis("」"), Sjis("に、Javaの名前に使えない文字 "),
                     DescribeCharacter(check.subject), Sjis(" があります")});
    }
    case JavaNameFault::Keyword:
        if (name == "true" || name == "false" || name == "null")
            return Join(
                {Sjis(what), Sjis("「"), name, Sjis("」"), Sjis("はJavaのリテラルのため、名前に使えません")});
        return Join(
            {Sjis(what), Sjis("「"), name, Sjis("」"), Sjis("はJavaの予約語のため、名前に使えません")});
    }
    return {};
}

// java.lang.Object's methods, by the number of parameters a generated method has: a get method
// takes none, a set method one. A class cannot declare one of these again with another result
// (getClass is final besides).
bool IsObjectMethod(std::string_view name, int parameters) {
    constexpr std::size_t kLongest = 9; // notifyAll
    if (name.size() > kLongest)
        return false;
    static constexpr std::string_view kNoParameter[] = {"getClass", "hashCode",  "toString", "clone",
                                                        "notify",   "notifyAll", "wait",     "finalize"};
    static constexpr std::string_view kOneParameter[] = {"equals", "wait"};
    if (parameters == 0)
        return std::find(std::begin(kNoParameter), std::end(kNoParameter), name) != std::end(kNoParameter);
    return std::find(std::begin(kOneParameter), std::end(kOneParameter), name) != std::end(kOneParameter);
}

// Whether `text` holds "*/" ('*' and '/' are never a trail byte). Descriptions are short: a plain
// loop rather than a search call per row.
bool HoldsCommentEnd(std::string_view text) {
    for (std::size_t i = 1; i < text.size(); ++i)
        if (text[i] == '/' && text[i - 1] == '*')
            return true;
    return false;
}

// Characters from the start of `line` to `byte`, plus one.
int ColumnOf(std::string_view line, std::size_t byte) {
    int column = 1;
    for (std::size_t i = 0; i < byte; i += cp932::CharLength(line, i))
        ++column;
    return column;
}

} // namespace

std::size_t SourceChecker::MethodKeyHash::operator()(const MethodKey& k) const {
    char buf[2];
    const std::string_view first =
        naming == MethodNaming::JavaBeans ? cp932::UpperCaseFirst(k.item, buf) : k.item.substr(0, 0);
    const std::hash<std::string_view> h;
    return h(first) * 31 + h(k.item.substr(first.size())) + (k.is ? 1 : 0);
}

bool SourceChecker::MethodKeyEqual::operator()(const MethodKey& a, const MethodKey& b) const {
    if (a.is != b.is)
        return false;
    if (naming != MethodNaming::JavaBeans || a.item.empty() || b.item.empty())
        return a.item == b.item;
    char bufA[2], bufB[2];
    const std::string_view firstA = cp932::UpperCaseFirst(a.item, bufA);
    const std::string_view firstB = cp932::UpperCaseFirst(b.item, bufB);
    return firstA == firstB && a.item.substr(firstA.size()) == b.item.substr(firstB.size());
}

SourceChecker::SourceChecker(const GenerationSettings& settings)
    : s_(settings), itemPos_(RolePosition(settings.DocStyle, kRoleItemName)),
      typePos_(RolePosition(settings.DocStyle, kRoleDataType)),
      descPos_(RolePosition(settings.DocStyle, kRoleDescription)),
      separator_(settings.Separate == SeparatorStyle::Tab ? '\t' : ','),
      members_(MethodKeyHash{MethodNaming::AsWritten}, MethodKeyEqual{MethodNaming::AsWritten}),
      getters_(MethodKeyHash{settings.MethodNameType}, MethodKeyEqual{settings.MethodNameType}),
      setters_(MethodKeyHash{settings.MethodNameType}, MethodKeyEqual{settings.MethodNameType}) {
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
    const SourceBuilder builder(settings);
    for (int row = 1; row < kTypeTableRows; ++row) {
        const std::string_view notation = settings.TypeTable[row].Notation;
        if (std::none_of(notations_.begin(), notations_.end(),
                         [&](const KnownNotation& k) { return k.notation == notation; }))
            notations_.push_back({notation, builder.ResolveType(true, notation)});
    }
}

void SourceChecker::Add(std::string_view part) {
    // Room for a name per line at most, so the maps are not rebuilt while they grow.
    const std::size_t lines = static_cast<std::size_t>(std::count(part.begin(), part.end(), '\n')) + 1;
    names_ += lines;
    members_.Reserve(names_);
    if (s_.MethodNameType == MethodNaming::JavaBeans) {
        getters_.Reserve(names_);
        setters_.Reserve(names_);
    }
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
    std::vector<Piece>& pieces = pieces_;
    pieces.clear();
    for (std::size_t start = 0; start <= line.size();) {
        // Cells are short: a plain loop beats a call per cell.
        std::size_t end = start;
        while (end < line.size() && line[end] != separator_)
            ++end;
        if (end > start)
            pieces.push_back({line.substr(start, end - start), start});
        start = end + 1;
    }
    if (pieces.empty())
        return; // an empty row of the sheet, copied as separators: nothing to say
    if (line.size() < rawLine.size())
        add(1, Join({Sjis("この行は"), std::to_string(kMaxLineBytes), Sjis("バイトを超えているため、先頭の"),
                     std::to_string(kMaxLineBytes), Sjis("バイトだけが読まれます")}));

    auto pieceAt = [&](int position) -> const Piece* {
        return position >= 0 && static_cast<std::size_t>(position) < pieces.size()
                   ? &pieces[static_cast<std::size_t>(position)]
                   : nullptr;
    };
    const Piece* item = pieceAt(itemPos_);
    const std::size_t expected = s_.DocStyle.size();
    if (pieces.size() != expected && itemPos_ >= 0) {
        std::string message =
            Join({Sjis("この行の空でない列は"), std::to_string(pieces.size()), Sjis("つですが、列の並び順は"),
                  std::to_string(expected), Sjis("列です")});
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
            add(1, Join({Sjis("列の並び順にデータ型の列がないため、どの行の型も"), Sjis("「"), dataType,
                         Sjis("」"), Sjis("になります")}));
        }
    } else {
        const Piece* type = pieceAt(typePos_);
        const std::string_view notation = type != nullptr ? type->text : std::string_view();
        // The rows' notations, each with the type its first row gives: one pass instead of the
        // resolution's and another to tell whether the notation was found at all.
        const auto known = std::find_if(notations_.begin(), notations_.end(),
                                        [&](const KnownNotation& k) { return k.notation == notation; });
        const bool inTable = known != notations_.end();
        dataType = inTable ? known->type : builder.ResolveType(true, notation);
        if (type == nullptr) {
            add(1, Join({Sjis("この行にはデータ型がないため、型は"), Sjis("「"), dataType, Sjis("」"),
                         Sjis("になります")}));
        } else if (!inTable) {
            add(ColumnOf(line, type->offset),
                Join({Sjis("データ型"), Sjis("「"), notation, Sjis("」"), Sjis("は型の表にないため、型は"),
                      Sjis("「"), dataType, Sjis("」"), Sjis("になります")}));
        } else if (dataType == builder.ResolveType(false, {})) {
            add(ColumnOf(line, type->offset), Join({Sjis("データ型"), Sjis("「"), notation, Sjis("」"),
                                                    Sjis("は型の表でJavaの型が空のため、型は"), Sjis("「"),
                                                    dataType, Sjis("」"), Sjis("になります")}));
        }
    }

    // The member name, then the parameter name made from it when the item name itself passed.
    if (std::string problem = NameProblem("項目名", itemName); !problem.empty()) {
        add(itemColumn, std::move(problem));
    } else if (s_.ParamNameType != ParamNaming::FixedName) {
        CheckParameterName(itemName, itemColumn);
    }

    // Names that clash: the member with an earlier member, each method with an earlier one of its
    // kind, the get method with Object's. Methods of a repeated member clash with it anyway.
    const auto [memberLine, newMember] = members_.Insert(MethodKey{itemName, false}, line_);
    if (!newMember) {
        add(itemColumn, Join({Sjis("項目名"), Sjis("「"), itemName, Sjis("」"), Sjis("は"),
                              std::to_string(memberLine), Sjis("行目と同じです（メンバ名が重複します）")}));
    }
    const bool beans = s_.MethodNameType == MethodNaming::JavaBeans;
    name_.clear();
    AppendGetterName(name_, s_.MethodNameType, itemName, dataType);
    if (IsObjectMethod(name_, 0))
        add(itemColumn, Join({Sjis("getメソッド名"), Sjis("「"), name_, Sjis("」"),
                              Sjis("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません")}));
    if (beans) {
        const auto [getterLine, newGetter] =
            getters_.Insert(MethodKey{itemName, dataType == "boolean"}, line_);
        if (!newGetter && newMember)
            add(itemColumn, Join({Sjis("getメソッド名"), Sjis("「"), name_, Sjis("」"), Sjis("は"),
                                  std::to_string(getterLine), Sjis("行目と同じです")}));
    }
    name_.clear();
    AppendSetterName(name_, s_.MethodNameType, itemName);
    if (IsObjectMethod(name_, 1))
        add(itemColumn, Join({Sjis("setメソッド名"), Sjis("「"), name_, Sjis("」"),
                              Sjis("はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません")}));
    if (beans) {
        const auto [setterLine, newSetter] = setters_.Insert(MethodKey{itemName, false}, line_);
        if (!newSetter && newMember)
            add(itemColumn, Join({Sjis("setメソッド名"), Sjis("「"), name_, Sjis("」"), Sjis("は"),
                                  std::to_string(setterLine), Sjis("行目と同じです")}));
    }

    if (const Piece* desc = pieceAt(descPos_); desc != nullptr && HoldsCommentEnd(desc->text))
        add(ColumnOf(line, desc->offset),
            Join({Sjis("説明"), Sjis("「"), desc->text, Sjis("」"),
                  Sjis("に「*/」があります（コメントには「*&#47;」と書かれます）")}));

    if (findings_.size() - firstFinding > 1)
        std::stable_sort(findings_.begin() + static_cast<std::ptrdiff_t>(firstFinding), findings_.end(),
                         [](const Finding& a, const Finding& b) { return a.Column < b.Column; });
}

void SourceChecker::CheckParameterName(std::string_view itemName, int column) {
    // With fitting affixes only a keyword can come out (the longest, "synchronized", has 12 bytes).
    constexpr std::size_t kLongestKeyword = 12;
    if (affixesFit_ && s_.ParamPrefix.size() + itemName.size() + s_.ParamSuffix.size() > kLongestKeyword)
        return;
    name_.assign(s_.ParamPrefix).append(itemName).append(s_.ParamSuffix);
    if (affixesFit_ && !IsJavaKeyword(name_))
        return;
    if (std::string problem = NameProblem("パラメタ名", name_); !problem.empty())
        findings_.push_back({line_, column, std::move(problem)});
}

std::vector<Finding> CheckSource(const GenerationSettings& settings, std::string_view rows) {
    SourceChecker checker(settings);
    checker.Add(rows);
    return checker.Findings();
}

} // namespace pelmora
