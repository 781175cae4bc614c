#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "GenerationSettings.h"
#include "JavaClassNames.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Utf8;

struct Expected {
    int line, column;
    std::string message; // UTF-8
};

std::string Describe(const std::vector<Finding>& findings) {
    std::string out;
    for (const Finding& f : findings)
        out += std::to_string(f.Line) + ":" + std::to_string(f.Column) + ": " + Utf8(f.Message) + "\n";
    return out;
}

std::string Describe(const std::vector<Expected>& expected) {
    std::string out;
    for (const Expected& e : expected)
        out += std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.message + "\n";
    return out;
}

struct Case {
    const char* what;
    std::string rows; // UTF-8 (or code page 932 bytes written as escapes)
    std::vector<Expected> expected;
    std::function<void(GenerationSettings&)> settings = [](GenerationSettings&) {};
};

void ExpectFindings(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        EXPECT_EQ(Describe(CheckSource(s, c.rows)), Describe(c.expected));
    }
}

// Rows n<from> ... n<to> that give nothing.
std::string NumberedRows(int from, int to) {
    std::string rows;
    for (int i = from; i <= to; ++i)
        rows += "n" + std::to_string(i) + "\tA\tint\r\n";
    return rows;
}

const std::string kCountShort =
    "この行の空でない列は2つですが、列の並び順は3列です（空の列は詰めて読まれるため、後ろの列がずれます）";

TEST(CheckSource, RowsThatCompileAsTheySayGiveNothing) {
    ExpectFindings({
        {"the worked example", Sjis("Address\t住所\tString\r\n"), {}},
        {"letters of any script, '_' and '$' in front",
         Sjis("住所\t住所\tString\r\n_x\tx\tint\r\n$"
              "x\tx\tint\r\nｅＭａｉｌ\tx\tString\r\nαβγ\tx\tint\r\nｱｲｳ\tx\t"
              "int\r\nx1\tx\tint\r\nx＿２\tx\tint\r\n"),
         {}},
        {"words Java reserves only in some places",
         Sjis("var\tx\tint\r\nyield\tx\tint\r\nrecord\tx\tint\r\n"),
         {}},
        {"empty lines and empty sheet rows", Sjis("\r\n\t\t\r\na\tA\tint\r\n\t\r\n"), {}},
        {"an empty cell at the end", Sjis("a\tA\tint\t\t\r\n"), {}},
        {"*/ outside the description",
         Sjis("a\tA\tint\r\n"),
         {},
         [](GenerationSettings& s) { s.CommentMember = Sjis("/** [説明] */ */\r\n"); }},
        {"the same item name in other case", Sjis("name\tA\tint\r\nName\tB\tint\r\n"), {}},
        {"explicitly the type table's その他 row", Sjis("a\tA\tX\r\n"), {}},
    });
}

TEST(CheckSource, ItemNamesJavaRefuses) {
    ExpectFindings({
        {"starts with a digit",
         Sjis("1st\tA\tint"),
         {{1, 1, "項目名「1st」は「1」で始まっているため、Javaの名前になりません"}}},
        {"starts with a full-width digit",
         Sjis("１番\tA\tint"),
         {{1, 1, "項目名「１番」は「１」で始まっているため、Javaの名前になりません"}}},
        {"a blank",
         Sjis("first name\tA\tint"),
         {{1, 1, "項目名「first name」に、Javaの名前に使えない文字 空白 があります"}}},
        {"a leading blank",
         Sjis(" a\tA\tint"),
         {{1, 1, "項目名「 a」に、Javaの名前に使えない文字 空白 があります"}}},
        {"a full-width blank",
         Sjis("住　所\tA\tint"),
         {{1, 1, "項目名「住　所」に、Javaの名前に使えない文字 全角空白 があります"}}},
        {"a hyphen",
         Sjis("e-mail\tA\tint"),
         {{1, 1, "項目名「e-mail」に、Javaの名前に使えない文字 「-」 があります"}}},
        {"a dot",
         Sjis("a.b\tA\tint"),
         {{1, 1, "項目名「a.b」に、Javaの名前に使えない文字 「.」 があります"}}},
        {"the katakana middle dot",
         Sjis("姓・名\tA\tint"),
         {{1, 1, "項目名「姓・名」に、Javaの名前に使えない文字 「・」 があります"}}},
        {"a tab, with commas as separators",
         "a\tb,A,int",
         {{1, 1, "項目名「a\tb」に、Javaの名前に使えない文字 タブ があります"}},
         [](GenerationSettings& s) { s.Separate = SeparatorStyle::Comma; }},
        {"a control character",
         "a\x01"
         "b\tA\tint",
         {{1, 1,
           "項目名「a\x01"
           "b」に、Javaの名前に使えない文字 制御文字（U+0001） があります"}}},
        {"bytes that are no character",
         "a\x85\x40\tA\tint",
         {{1, 1,
           "項目名「a\xEF\xBF\xBD@」に、Javaの名前に使えない文字 文字でないバイト（0x85 0x40） があります"}}},
        {"a keyword",
         Sjis("class\tA\tint"),
         {{1, 1, "項目名「class」はJavaの予約語のため、名前に使えません"}}},
        {"a primitive type's name",
         Sjis("int\tA\tint"),
         {{1, 1, "項目名「int」はJavaの予約語のため、名前に使えません"}}},
        {"the underscore alone",
         Sjis("_\tA\tint"),
         {{1, 1, "項目名「_」はJavaの予約語のため、名前に使えません"}}},
        {"a literal",
         Sjis("null\tA\tint\r\ntrue\tA\tint"),
         {{1, 1, "項目名「null」はJavaのリテラルのため、名前に使えません"},
          {2, 1, "項目名「true」はJavaのリテラルのため、名前に使えません"}}},
        {"an item name placed after other columns",
         Sjis("説明\tx-y"),
         {{1, 1, "列の並び順にデータ型の列がないため、どの行の型も「[データ型]」になります"},
          {1, 4, "項目名「x-y」に、Javaの名前に使えない文字 「-」 があります"}},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("説明"), Sjis("項目名")};
         }},
        {"the parameter name made from a good item name",
         Sjis("a\tA\tint"),
         {{1, 1, "パラメタ名「1a」は「1」で始まっているため、Javaの名前になりません"}},
         [](GenerationSettings& s) { s.ParamPrefix = "1"; }},
        {"the parameter name a keyword",
         Sjis("nt\tA\tint"),
         {{1, 1, "パラメタ名「int」はJavaの予約語のため、名前に使えません"}},
         [](GenerationSettings& s) { s.ParamPrefix = "i"; }},
        {"prefix and suffix around a keyword, and names beside it",
         Sjis("ackag\tA\tint\r\nackage\tB\tint\r\nackg\tC\tint\r\nublic\tD\tint"),
         {{1, 1, "パラメタ名「package」はJavaの予約語のため、名前に使えません"}},
         [](GenerationSettings& s) {
             s.ParamPrefix = "p";
             s.ParamSuffix = "e";
         }},
        {"a suffix that makes a literal",
         Sjis("nul\tA\tint\r\nnull_\tB\tint"),
         {{1, 1, "パラメタ名「null」はJavaのリテラルのため、名前に使えません"}},
         [](GenerationSettings& s) {
             s.ParamPrefix.clear();
             s.ParamSuffix = "l";
         }},
    });
}

// Under JavaBeans names, rows whose names differ only in their first letter's case, of boolean and
// of other types, in every order of three and in one long run: each repeat names the first earlier
// row of the same member, get method or set method, as a search of every earlier row finds it.
TEST(CheckSource, JavaBeansRepeatsAgainstEveryEarlierRow) {
    struct Row {
        std::string name, type;
    };
    std::vector<Row> kinds;
    for (const char* name : {"eMail", "EMail", "email", "Email"})
        for (const char* type : {"boolean", "Boolean", "String"})
            kinds.push_back({name, type});
    auto upper = [](std::string name) {
        name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        return name;
    };
    GenerationSettings s = DefaultSettings();
    s.MethodNameType = MethodNaming::JavaBeans;
    auto check = [&](const std::vector<Row>& rows) {
        std::string text;
        std::vector<Expected> expected;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            text += row.name + "\tD\t" + row.type + "\r\n";
            const bool is = row.type == "boolean";
            int member = 0, getter = 0, setter = 0;
            for (std::size_t j = i; j-- > 0;) {
                const int line = static_cast<int>(j) + 1;
                if (rows[j].name == row.name)
                    member = line;
                if (upper(rows[j].name) == upper(row.name)) {
                    setter = line;
                    if ((rows[j].type == "boolean") == is)
                        getter = line;
                }
            }
            const int line = static_cast<int>(i) + 1;
            if (member != 0) {
                expected.push_back({line, 1,
                                    "項目名「" + row.name + "」は" + std::to_string(member) +
                                        "行目と同じです（メンバ名が重複します）"});
                continue;
            }
            if (getter != 0)
                expected.push_back({line, 1,
                                    "getメソッド名「" + std::string(is ? "is" : "get") + upper(row.name) +
                                        "」は" + std::to_string(getter) + "行目と同じです"});
            if (setter != 0)
                expected.push_back({line, 1,
                                    "setメソッド名「set" + upper(row.name) + "」は" + std::to_string(setter) +
                                        "行目と同じです"});
        }
        SCOPED_TRACE(text);
        EXPECT_EQ(Describe(CheckSource(s, text)), Describe(expected));
    };
    for (const Row& a : kinds)
        for (const Row& b : kinds)
            for (const Row& c : kinds)
                check({a, b, c});
    std::vector<Row> run;
    std::uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        run.push_back(kinds[(x >> 16) % kinds.size()]);
    }
    check(run);
}

TEST(CheckSource, NamesThatClash) {
    auto beans = [](GenerationSettings& s) { s.MethodNameType = MethodNaming::JavaBeans; };
    ExpectFindings({
        {"the same member twice",
         Sjis("a\tA\tint\r\nb\tB\tint\r\na\tC\tString"),
         {{3, 1, "項目名「a」は1行目と同じです（メンバ名が重複します）"}}},
        {"the same member three times",
         Sjis("a\tA\tint\r\na\tB\tint\r\na\tC\tint"),
         {{2, 1, "項目名「a」は1行目と同じです（メンバ名が重複します）"},
          {3, 1, "項目名「a」は1行目と同じです（メンバ名が重複します）"}}},
        {"two members, one JavaBeans method name",
         Sjis("eMail\tA\tString\r\nEMail\tB\tString"),
         {{2, 1, "getメソッド名「getEMail」は1行目と同じです"},
          {2, 1, "setメソッド名「setEMail」は1行目と同じです"}},
         beans},
        {"the same set method for boolean and Boolean",
         Sjis("active\tA\tboolean\r\nActive\tB\tBoolean"),
         {{2, 1, "setメソッド名「setActive」は1行目と同じです"}},
         beans},
        {"names as written keep them apart", Sjis("eMail\tA\tString\r\nEMail\tB\tString"), {}},
        {"Object's final getClass",
         Sjis("Class\tA\tString"),
         {{1, 1,
           "getメソッド名「getClass」はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"}}},
        {"getClass by the JavaBeans upper-casing",
         Sjis("class_\tA\tString\r\nＣlass\tB\tint\r\nClass\tB\tint"),
         {{3, 1,
           "getメソッド名「getClass」はjava.lang.Objectのメソッドと同じ名前のため、コンパイルできません"}},
         beans},
    });
}

TEST(CheckSource, TypesThatFellToAPlaceholder) {
    ExpectFindings({
        {"a notation the table lacks",
         Sjis("a\tA\tstring"),
         {{1, 5, "データ型「string」は型の表にないため、型は「その他」になります"}}},
        {"column counted in characters",
         Sjis("住所\t説明\tstring"),
         {{1, 7, "データ型「string」は型の表にないため、型は「その他」になります"}}},
        {"with commas",
         Sjis("a,A,string"),
         {{1, 5, "データ型「string」は型の表にないため、型は「その他」になります"}},
         [](GenerationSettings& s) { s.Separate = SeparatorStyle::Comma; }},
        {"a row without its type",
         Sjis("a\tA"),
         {{1, 1, kCountShort}, {1, 1, "この行にはデータ型がないため、型は「[データ型]」になります"}}},
        {"a notation whose row has no Java type",
         Sjis("a\tA\tmystery"),
         {{1, 5, "データ型「mystery」は型の表でJavaの型が空のため、型は「[データ型]」になります"}},
         [](GenerationSettings& s) { s.TypeTable[14].Notation = "mystery"; }},
        {"no data-type column: said once",
         Sjis("a\tA\r\nb\tB\r\n"),
         {{1, 1, "列の並び順にデータ型の列がないため、どの行の型も「[データ型]」になります"}},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("項目名"), Sjis("説明")};
         }},
    });
}

TEST(CheckSource, RowsReadOtherwiseThanTheirColumns) {
    ExpectFindings({
        {"an empty description moves the type up",
         Sjis("Address\t\tString"),
         {{1, 1, kCountShort}, {1, 1, "この行にはデータ型がないため、型は「[データ型]」になります"}}},
        {"more columns than the order",
         Sjis("a\tA\tint\textra"),
         {{1, 1, "この行の空でない列は4つですが、列の並び順は3列です"}}},
        {"a row without its item name yields nothing",
         Sjis("only"),
         {{1, 1,
           "この行の空でない列は1つですが、列の並び順は2列です（空の列は詰めて読まれるため、後ろの列がずれま"
           "す）"
           "。この行からは何も生成されません"}},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("説明"), Sjis("項目名")};
         }},
        {"a line longer than is read",
         "a\tA\tint\t" + std::string(4100, 'x'),
         {{1, 1, "この行は4096バイトを超えているため、先頭の4096バイトだけが読まれます"},
          {1, 1, "この行の空でない列は4つですが、列の並び順は3列です"}}},
        {"ignored columns count",
         Sjis("a\tignored\tA\tint"),
         {},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("項目名"), Sjis("無視データ"), Sjis("説明"), Sjis("データ型")};
         }},
    });
}

TEST(CheckSource, DescriptionsThatWouldEndTheJavadoc) {
    ExpectFindings({
        {"*/ in the description",
         Sjis("a\tx*/y\tint"),
         {{1, 3, "説明「x*/y」に「*/」があります（コメントには「*&#47;」と書かれます）"}}},
        {"column after a Japanese name",
         Sjis("住所\t説明*/\tString"),
         {{1, 4, "説明「説明*/」に「*/」があります（コメントには「*&#47;」と書かれます）"}}},
        {"stars and slashes apart are fine", Sjis("a\t2026/12/16 * 3\tint"), {}},
    });
}

// Lines are counted as the generator cuts them, at CR LF, a lone LF or a lone CR; findings come in
// line order and, within a line, in column order.
TEST(CheckSource, LinesAndColumnsWhereEditorsJump) {
    ExpectFindings({
        {"every kind of line break, empty lines counted",
         Sjis("\r\n\na\tA\tint\r1b\tB\tint\n\rc-d\tC\tint"),
         {{4, 1, "項目名「1b」は「1」で始まっているため、Javaの名前になりません"},
          {6, 1, "項目名「c-d」に、Javaの名前に使えない文字 「-」 があります"}}},
        {"several findings of one row by column",
         Sjis("x-y\ta*/\tstring"),
         {{1, 1, "項目名「x-y」に、Javaの名前に使えない文字 「-」 があります"},
          {1, 5, "説明「a*/」に「*/」があります（コメントには「*&#47;」と書かれます）"},
          {1, 9, "データ型「string」は型の表にないため、型は「その他」になります"}}},
        {"every kind of one row at once, the rows far apart and among other findings",
         Sjis("EMail\tA\tString\r\na\tB\tint\r\n") + NumberedRows(3, 30) + Sjis("x-y\tA\tstring\r\n") +
             Sjis("eMail\tx*/\tstring\textra\r\na\t*/\tmystery\r\n1c\tC\tint"),
         {{31, 1, "項目名「x-y」に、Javaの名前に使えない文字 「-」 があります"},
          {31, 7, "データ型「string」は型の表にないため、型は「その他」になります"},
          {32, 1, "この行の空でない列は4つですが、列の並び順は3列です"},
          {32, 1, "getメソッド名「getEMail」は1行目と同じです"},
          {32, 1, "setメソッド名「setEMail」は1行目と同じです"},
          {32, 7, "説明「x*/」に「*/」があります（コメントには「*&#47;」と書かれます）"},
          {32, 11, "データ型「string」は型の表にないため、型は「その他」になります"},
          {33, 1, "項目名「a」は2行目と同じです（メンバ名が重複します）"},
          {33, 3, "説明「*/」に「*/」があります（コメントには「*&#47;」と書かれます）"},
          {33, 6, "データ型「mystery」は型の表でJavaの型が空のため、型は「[データ型]」になります"},
          {34, 1, "項目名「1c」は「1」で始まっているため、Javaの名前になりません"}},
         [](GenerationSettings& s) {
             s.MethodNameType = MethodNaming::JavaBeans;
             s.TypeTable[14].Notation = "mystery";
         }},
        {"cells across the 64-byte blocks the rows are read in",
         "b\t" + std::string(53, 'B') + "\tint\r\nx-y\t" + std::string(70, 'a') + "*/\tstring",
         {{2, 1, "項目名「x-y」に、Javaの名前に使えない文字 「-」 があります"},
          {2, 5,
           "説明「" + std::string(70, 'a') + "*/」に「*/」があります（コメントには「*&#47;」と書かれます）"},
          {2, 78, "データ型「string」は型の表にないため、型は「その他」になります"}}},
    });
}

// A row's findings come in column order, those of one column in the order of their kinds, in
// whichever order the columns stand: the row of every kind that a plain name can have, after a
// row of the same name, under every order of the three roles, with an ignored column or not.
TEST(CheckSource, FindingsOfOneRowInColumnOrderWhateverTheOrderOfTheColumns) {
    const std::string roles[] = {"項目名", "説明", "データ型"};
    std::vector<std::size_t> order = {0, 1, 2};
    do {
        for (const bool extraCell : {false, true}) {
            GenerationSettings s = DefaultSettings();
            s.DocStyle.clear();
            std::string first, again;
            for (const std::size_t role : order) {
                s.DocStyle.push_back(Sjis(roles[role]));
                first += std::string(first.empty() ? "" : "\t") + (role == 0   ? "item"
                                                                   : role == 1 ? "A"
                                                                               : "int");
                again += std::string(again.empty() ? "" : "\t") + (role == 0   ? "item"
                                                                   : role == 1 ? "d*/"
                                                                               : "string");
            }
            if (extraCell)
                again += "\textra";
            SCOPED_TRACE(Utf8(s.DocStyle[0]) + " " + Utf8(s.DocStyle[1]) + " " + Utf8(s.DocStyle[2]) +
                         (extraCell ? " and an extra cell" : ""));
            auto column = [&again](const std::string& cell) {
                return static_cast<int>(again.find(cell)) + 1;
            };
            // As the row's findings are made, then in column order, equal columns kept in that order.
            std::vector<Expected> expected;
            if (extraCell)
                expected.push_back({2, 1, "この行の空でない列は4つですが、列の並び順は3列です"});
            expected.push_back(
                {2, column("string"), "データ型「string」は型の表にないため、型は「その他」になります"});
            expected.push_back(
                {2, column("item"), "項目名「item」は1行目と同じです（メンバ名が重複します）"});
            expected.push_back(
                {2, column("d*/"), "説明「d*/」に「*/」があります（コメントには「*&#47;」と書かれます）"});
            std::stable_sort(expected.begin(), expected.end(),
                             [](const Expected& a, const Expected& b) { return a.column < b.column; });
            EXPECT_EQ(Describe(CheckSource(s, first + "\r\n" + again)), Describe(expected));
        }
    } while (std::next_permutation(order.begin(), order.end()));
}

// Column orders of every size, with the item name, the type and the description (or none) in
// every place among ignored columns: a row's cells are taken by their places, whether the order
// is as short as the common ones or longer, and with a cell too many, taken for no role.
TEST(CheckSource, RolesInEveryPlaceOfColumnOrdersOfEverySize) {
    const std::string kIgnored = Sjis("無視データ");
    for (std::size_t columns = 2; columns <= 6; ++columns)
        for (std::size_t item = 0; item < columns; ++item)
            for (std::size_t type = 0; type < columns; ++type)
                for (std::size_t desc = 0; desc <= columns; ++desc) { // `columns`: no description
                    if (type == item || desc == item || desc == type)
                        continue;
                    GenerationSettings s = DefaultSettings();
                    s.DocStyle.assign(columns, kIgnored);
                    s.DocStyle[item] = Sjis("項目名");
                    s.DocStyle[type] = Sjis("データ型");
                    if (desc < columns)
                        s.DocStyle[desc] = Sjis("説明");
                    for (const bool extraCell : {false, true}) {
                        std::string first, again;
                        for (std::size_t c = 0; c < columns; ++c) {
                            const char* separator = c == 0 ? "" : "\t";
                            first += separator + std::string(c == item ? "item" : c == type ? "int" : "x");
                            again += separator + std::string(c == item   ? "item"
                                                             : c == type ? "string"
                                                             : c == desc ? "d*/"
                                                                         : "x");
                        }
                        // Holding "*/", which only a description's cell may report.
                        if (extraCell)
                            again += "\tx*/";
                        SCOPED_TRACE(again);
                        auto column = [&again](const std::string& cell) {
                            return static_cast<int>(again.find(cell)) + 1;
                        };
                        std::vector<Expected> expected;
                        if (extraCell)
                            expected.push_back({2, 1,
                                                "この行の空でない列は" + std::to_string(columns + 1) +
                                                    "つですが、列の並び順は" + std::to_string(columns) +
                                                    "列です"});
                        expected.push_back(
                            {2, column("string"),
                             "データ型「string」は型の表にないため、型は「その他」になります"});
                        expected.push_back(
                            {2, column("item"), "項目名「item」は1行目と同じです（メンバ名が重複します）"});
                        if (desc < columns)
                            expected.push_back(
                                {2, column("d*/"),
                                 "説明「d*/」に「*/」があります（コメントには「*&#47;」と書かれます）"});
                        std::stable_sort(
                            expected.begin(), expected.end(),
                            [](const Expected& a, const Expected& b) { return a.column < b.column; });
                        EXPECT_EQ(Describe(CheckSource(s, first + "\r\n" + again)), Describe(expected));
                    }
                }
}

std::string CountMessage(std::size_t cells) {
    return "この行の空でない列は" + std::to_string(cells) + "つですが、列の並び順は3列です" +
           (cells < 3 ? "（空の列は詰めて読まれるため、後ろの列がずれます）" : "");
}

// A line shorter than 64 bytes has its cells found from the bits of its separators, a longer one
// cell by cell: any number of cells, empty ones anywhere, cells across the 64th byte, give the
// same findings either way.
TEST(CheckSource, CellsOfEveryCountWhereverEmptyOnesStand) {
    // '|' stands for the separator. The type is "string", which the table lacks, so that its
    // finding says which cell was taken for the type, and where it stands.
    const std::string layouts[] = {
        "",
        "|",
        "||",
        "a",
        "|a",
        "a|",
        "a|A",
        "a||A",
        "|a|A|",
        "a|A|string",
        "|a||A||string|",
        "||a|||A|||string|||",
        "a|A|string|x",
        "a||A||string||x|",
        "a|A|string|x|y",
        "a|A|string|x|y|z",
        "|||a|A|string|x|y|z|||",
    };
    const std::size_t leadingEmpty[] = {0, 1, 60, 61, 62, 63, 64, 65};
    const std::size_t trailingEmpty[] = {0, 70};
    for (const char separator : {'\t', ','}) {
        GenerationSettings s = DefaultSettings();
        s.Separate = separator == ',' ? SeparatorStyle::Comma : SeparatorStyle::Tab;
        for (const std::string& layout : layouts) {
            for (const std::size_t before : leadingEmpty) {
                for (const std::size_t after : trailingEmpty) {
                    std::string line = std::string(before, '|') + layout + std::string(after, '|');
                    std::replace(line.begin(), line.end(), '|', separator);
                    SCOPED_TRACE(layout + " after " + std::to_string(before) + " and before " +
                                 std::to_string(after) + " empty cells, separated by " +
                                 (separator == ',' ? "commas" : "tabs"));
                    std::vector<std::string> cells;
                    for (std::size_t start = 0; start <= layout.size();) {
                        const std::size_t end = std::min(layout.find('|', start), layout.size());
                        if (end > start)
                            cells.push_back(layout.substr(start, end - start));
                        start = end + 1;
                    }
                    std::vector<Expected> expected;
                    if (!cells.empty() && cells.size() != 3)
                        expected.push_back({1, 1, CountMessage(cells.size())});
                    if (!cells.empty() && cells.size() < 3)
                        expected.push_back(
                            {1, 1, "この行にはデータ型がないため、型は「[データ型]」になります"});
                    if (cells.size() >= 3)
                        expected.push_back(
                            {1, static_cast<int>(line.find("string")) + 1,
                             "データ型「string」は型の表にないため、型は「その他」になります"});
                    // Alone, followed by a line, and as the line after another.
                    EXPECT_EQ(Describe(CheckSource(s, line)), Describe(expected));
                    EXPECT_EQ(Describe(CheckSource(s, line + "\r\nb" + separator + "B" + separator + "int")),
                              Describe(expected));
                    for (Expected& e : expected)
                        e.line = 2;
                    EXPECT_EQ(Describe(CheckSource(s, "b" + std::string(1, separator) + "B" + separator +
                                                          "int\n" + line)),
                              Describe(expected));
                }
            }
        }
    }
}

// Lines of every size around the 64 bytes a line is first looked at in, and around the next 64,
// with each kind of line break (a CR LF split over the 64th byte too): lines are counted as the
// generator cuts them and columns in characters.
TEST(CheckSource, LinesOfEverySizeAroundSixtyFourBytes) {
    // Characters whose bytes are all in the lead-byte range, whose second byte is ASCII, and a
    // one-byte katakana, so that the description's bytes and characters differ irregularly.
    const std::string kPieces[] = {Sjis("所"), "d", Sjis("ソ"), Sjis("ｱ"), "e"};
    for (std::size_t size = 40; size <= 140; ++size) {
        std::string desc;
        int chars = 0;
        for (std::size_t i = 0; desc.size() < size; ++i, ++chars) {
            const std::string& piece = kPieces[i % std::size(kPieces)];
            desc += desc.size() + piece.size() <= size ? piece : "d";
        }
        for (const std::string ending : {"\r\n", "\n", "\r"}) {
            SCOPED_TRACE(std::to_string(size) + " bytes of description, lines ended by " +
                         (ending == "\r\n" ? "CR LF"
                          : ending == "\n" ? "LF"
                                           : "CR"));
            const std::string rows =
                "a\t" + desc + "*/\tstring" + ending + "b\tB\tint" + ending + "a\tC\tstring";
            const std::string unknown = "データ型「string」は型の表にないため、型は「その他」になります";
            const std::vector<Expected> expected = {
                {1, 3,
                 "説明「" + Utf8(desc) + "*/」に「*/」があります（コメントには「*&#47;」と書かれます）"},
                {1, chars + 6, unknown},
                {3, 1, "項目名「a」は1行目と同じです（メンバ名が重複します）"},
                {3, 5, unknown},
            };
            EXPECT_EQ(Describe(CheckSource(DefaultSettings(), rows)), Describe(expected));
        }
    }
}

// Lines are read thousands of bytes at a time: many lines of many sizes, shifted by every number
// of bytes, each line meets those edges somewhere, and each is still read whole.
TEST(CheckSource, ManyLinesOfManySizes) {
    for (std::size_t shift = 0; shift < 64; ++shift) {
        std::string rows = std::string(shift, '\t') + "\n";
        std::vector<Expected> expected;
        const std::string unknown = "データ型「string」は型の表にないため、型は「その他」になります";
        for (int line = 2; line <= 260; ++line) {
            // Descriptions of 30 to 100 bytes: a line of 40 to 110, shorter and longer than 64.
            const std::string desc(30 + static_cast<std::size_t>(line * 7 % 71), 'd');
            const std::string name = "n" + std::to_string(line);
            rows += name + "\t" + desc + "\tstring" + (line % 3 == 0 ? "\n" : "\r\n");
            expected.push_back({line, static_cast<int>(name.size() + desc.size()) + 3, unknown});
        }
        SCOPED_TRACE(std::to_string(shift) + " bytes before the rows");
        EXPECT_EQ(Describe(CheckSource(DefaultSettings(), rows)), Describe(expected));
    }
}

// Columns count characters as a lead byte takes the byte after it, whatever that is: the same for
// a line looked at in one window and for a longer one, for a type and for an item name.
TEST(CheckSource, ColumnsAfterDoubleByteCharacters) {
    struct ColumnCase {
        std::string before; // code page 932 bytes of the cell before the one with the finding
        int through;        // the characters they and the separator after them count as
    };
    std::vector<ColumnCase> cases = {
        {Sjis("住所"), 3},
        {Sjis("所所所"), 4}, // one run of six bytes in the lead-byte range
        {Sjis("所ア"), 3},   // a run of three, then an ASCII second byte
        {Sjis("x所所"), 4},  // a run that starts at an odd byte
        {Sjis("ソ表"), 3},   // second bytes that are backslashes
        {Sjis("ｱｲｳ"), 4},    // one-byte katakana, never a lead byte
        {Sjis("ﾃｽﾄ所"), 5},
        {Sjis("abcdefghij住"), 12}, // past eight ASCII bytes
        {"\x81\x81\x81x", 3},       // lead-range bytes that are no character
        {"x\x81", 2},               // a lead byte before the separator takes it
        // The bytes at either end of the two lead-byte ranges, and those just outside them.
        {"\x80x", 3},
        {"\x81x", 2},
        {"\x9Fx", 2},
        {"\xA0x", 3},
        {"\xDFx", 3},
        {"\xE0x", 2},
        {"\xFCx", 2},
        {"\xFDx", 3},
    };
    // Runs of lead-range bytes (所: both bytes in the range; ア: an ASCII second byte) of every
    // length, starting at an even or an odd byte, so that the finding stands at every byte from
    // the 5th to past the 60th and runs end on either side of the 32nd.
    for (std::size_t chars = 1; chars <= 28; ++chars)
        for (const std::size_t ascii : {0, 1})
            for (const char* ch : {"所", "ア"}) {
                std::string before(ascii, 'x');
                for (std::size_t i = 0; i < chars; ++i)
                    before += Sjis(ch);
                cases.push_back({before, static_cast<int>(ascii + chars + 1)});
            }
    // The line alone, with empty cells that make it long, and short but with more lines after it
    // (of names that either column order takes as they are), where its 64 bytes are read at once.
    std::string moreLines;
    for (int i = 2; i <= 12; ++i)
        moreLines += "\r\np" + std::to_string(i) + "\tq" + std::to_string(i) + "\tint";
    const std::string kAfter[] = {"", std::string(70, '\t'), moreLines};
    for (const ColumnCase& c : cases) {
        for (const std::string& after : kAfter) {
            SCOPED_TRACE(Utf8(c.before) + " followed by " + after.substr(0, 12));
            GenerationSettings s = DefaultSettings();
            EXPECT_EQ(
                Describe(CheckSource(s, "a\t" + c.before + "\tstring" + after)),
                Describe(std::vector<Expected>{
                    {1, c.through + 3, "データ型「string」は型の表にないため、型は「その他」になります"}}));
            s.DocStyle = {Sjis("説明"), Sjis("項目名"), Sjis("データ型")};
            EXPECT_EQ(Describe(CheckSource(s, c.before + "\tx-y\tint" + after)),
                      Describe(std::vector<Expected>{
                          {1, c.through + 1, "項目名「x-y」に、Javaの名前に使えない文字 「-」 があります"}}));
        }
    }
}

// pelmora-gen hands the rows on in parts cut after line breaks: lines go on counting and names
// are compared across parts.
TEST(SourceChecker, PartsGiveWhatTheWholeGives) {
    const GenerationSettings s = DefaultSettings();
    const std::string rows = Sjis("a\tA\tint\r\n1b\tB\tint\r\n\r\na\tC\tint\nc\tD\tstring\rd\tE\tint");
    const std::vector<Finding> whole = CheckSource(s, rows);
    ASSERT_EQ(whole.size(), 3u) << Describe(whole);
    for (std::size_t cut = 0; cut < rows.size(); ++cut) {
        if (cut > 0 && rows[cut - 1] != '\n')
            continue;
        SourceChecker checker(s);
        checker.Add(std::string_view(rows).substr(0, cut));
        checker.Add(std::string_view(rows).substr(cut));
        EXPECT_EQ(Describe(checker.Findings()), Describe(whole)) << "cut at " << cut;
    }
}

// Names are found again by their hashes, and an equal hash only makes the names themselves be
// compared: with one hash for every name, the findings are exactly those of distinct hashes, also
// when the earlier name is read again from an earlier part or from far back in its part.
std::uint64_t OneHashForAll(std::string_view) {
    return 42;
}

// Rows read ahead of their check and rows checked as read give the same findings.
constexpr SourceChecker::ReadAhead kBothWays[] = {SourceChecker::ReadAhead::Always,
                                                  SourceChecker::ReadAhead::Never};

TEST(SourceChecker, EqualHashesAreNoClash) {
    auto beans = [](GenerationSettings& s) { s.MethodNameType = MethodNaming::JavaBeans; };
    const std::vector<Case> cases = {
        {"different names", NumberedRows(1, 40), {}},
        {"names that differ in their first letter only, as written",
         Sjis("eMail\tA\tString\r\nEMail\tB\tString\r\nemail\tC\tString"),
         {}},
        {"a name repeated far after its first line",
         NumberedRows(1, 40) + "n20\tB\tint\r\n" + NumberedRows(41, 50) + "n3\tC\tint",
         {{41, 1, "項目名「n20」は20行目と同じです（メンバ名が重複します）"},
          {52, 1, "項目名「n3」は3行目と同じです（メンバ名が重複します）"}}},
        {"JavaBeans names: one method clashes, the other does not",
         Sjis("x\tA\tint\r\nactive\tA\tboolean\r\nX\tB\tboolean\r\nActive\tB\tBoolean\r\nEMail\tA\tString\r\n"
              "eMail\tB\tString"),
         {{3, 1, "setメソッド名「setX」は1行目と同じです"},
          {4, 1, "setメソッド名「setActive」は2行目と同じです"},
          {6, 1, "getメソッド名「getEMail」は5行目と同じです"},
          {6, 1, "setメソッド名「setEMail」は5行目と同じです"}},
         beans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        const std::string rows = Sjis(c.rows);
        EXPECT_EQ(Describe(CheckSource(s, rows)), Describe(c.expected));
        for (const SourceChecker::ReadAhead ahead : kBothWays) {
            SCOPED_TRACE(ahead == SourceChecker::ReadAhead::Always ? "read ahead" : "checked as read");
            SourceChecker whole(s, OneHashForAll);
            whole.SetReadAhead(ahead);
            whole.Add(rows);
            EXPECT_EQ(Describe(whole.Findings()), Describe(c.expected));
            // A part a line, the findings taken and let go after each.
            SourceChecker lineByLine(s, OneHashForAll);
            lineByLine.SetReadAhead(ahead);
            std::vector<Finding> found;
            for (std::size_t start = 0; start < rows.size();) {
                const std::size_t end = std::min(rows.find('\n', start), rows.size() - 1) + 1;
                lineByLine.Add(std::string_view(rows).substr(start, end - start));
                found.insert(found.end(), lineByLine.Findings().begin(), lineByLine.Findings().end());
                lineByLine.ClearFindings();
                start = end;
            }
            EXPECT_EQ(Describe(found), Describe(c.expected));
        }
    }
}

// A caller that holds each part only while it is added reads the earlier rows for the checker:
// each part here is added from one buffer, written over with other rows once added, and an
// earlier row is read through the caller from the rows it keeps. The findings are those of the
// rows checked whole, for repeats within a part and across parts, near a part's start and far
// into it (past the checker's marks every 16 lines), under names as written and JavaBeans names,
// with the checker's hash and with one hash for every name, every earlier row then read again.
TEST(SourceChecker, EarlierRowsReadThroughTheCallerGiveWhatTheWholeGives) {
    struct Rows {
        const char* what;
        std::string rows; // UTF-8; each repeats some earlier name
        std::function<void(GenerationSettings&)> settings = [](GenerationSettings&) {};
    };
    auto beans = [](GenerationSettings& s) { s.MethodNameType = MethodNaming::JavaBeans; };
    const std::vector<Rows> cases = {
        {"a member repeated from the part before and from far back in the first",
         NumberedRows(1, 40) + "dup\tA\tint\r\n" + NumberedRows(42, 45) + "dup\tB\tint\r\n" +
             "n37\tC\tint\r\nn2\tD\tint\r\n"},
        {"JavaBeans methods repeated across parts, and a boolean's get method",
         std::string("eMail\tA\tString\r\nactive\tA\tboolean\r\n") + NumberedRows(3, 30) +
             std::string("EMail\tB\tString\r\nActive\tB\tBoolean\r\nACTIVE\tC\tboolean\r\n") +
             NumberedRows(34, 40) + std::string("Active\tD\tboolean\r\n"),
         beans},
        {"Japanese names and cells, lines ended by lone CRs and LFs",
         std::string("名前\t説明\tint\r") + NumberedRows(2, 20) +
             std::string("名前\t別\tString\n\n名前2\t\tint\r\n名前2\tx\tint")},
    };
    for (const Rows& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        const std::string rows = Sjis(c.rows);
        const std::vector<Finding> whole = CheckSource(s, rows);
        ASSERT_FALSE(whole.empty()) << "the rows repeat names";
        // Parts of every few lines: a part a line, then ever more lines in each.
        for (std::size_t linesAPart = 1; linesAPart <= 24; linesAPart += 7) {
            for (const SourceChecker::NameHash hash : {SourceChecker::NameHash{}, &OneHashForAll}) {
                SCOPED_TRACE(std::to_string(linesAPart) + " lines a part" +
                             (hash != nullptr ? ", one hash" : ""));
                std::vector<std::string> parts;
                for (std::size_t start = 0, lines = 0; start < rows.size();) {
                    std::size_t end = start;
                    while (end < rows.size() && rows[end] != '\n')
                        ++end;
                    end = std::min(end + 1, rows.size());
                    if (lines++ % linesAPart == 0)
                        parts.emplace_back();
                    parts.back() += rows.substr(start, end - start);
                    start = end;
                }
                SourceChecker checker(s, hash);
                std::size_t asked = 0;
                std::string line;
                checker.ReadEarlierRowsThrough([&](std::size_t part, std::size_t lineInPart) {
                    ++asked;
                    std::size_t next = 0;
                    std::string_view text = parts.at(part);
                    for (std::size_t n = 0;; ++n) {
                        std::size_t end = text.find_first_of("\r\n", next);
                        if (end == std::string_view::npos)
                            end = text.size();
                        if (n == lineInPart) {
                            line = text.substr(next, end - next);
                            return std::string_view(line);
                        }
                        next = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
                        EXPECT_LT(next, text.size() + 1) << "no line " << lineInPart << " in part " << part;
                        if (next > text.size())
                            return std::string_view();
                    }
                });
                std::string buffer; // every part is added from here, and written over afterwards
                std::vector<Finding> found;
                for (const std::string& part : parts) {
                    buffer = part;
                    checker.Add(buffer);
                    found.insert(found.end(), checker.Findings().begin(), checker.Findings().end());
                    checker.ClearFindings();
                    std::fill(buffer.begin(), buffer.end(), 'z');
                }
                EXPECT_EQ(Describe(found), Describe(whole));
                if (hash != nullptr && linesAPart == 1) {
                    EXPECT_GT(asked, 0U) << "earlier rows were read again";
                }
            }
        }
    }
}

// Rows are read a few ahead of the one checked, so that the slots of their names are fetched
// meanwhile, or checked as read where the table is small: a name repeated at any distance from
// its first line, the first row still waiting or long checked, is found either way, with the
// checker's hash and with one hash for every name.
TEST(SourceChecker, RepeatsFoundAtEveryDistance) {
    struct Naming {
        const char* what;
        const char* first; // then the rows between, then `again`
        const char* again;
        std::vector<std::string> messages; // UTF-8
        MethodNaming naming;
    };
    const std::vector<Naming> namings = {
        {"the same member",
         "dup",
         "dup",
         {"項目名「dup」は1行目と同じです（メンバ名が重複します）"},
         MethodNaming::AsWritten},
        {"the same JavaBeans methods",
         "eMail",
         "EMail",
         {"getメソッド名「getEMail」は1行目と同じです", "setメソッド名「setEMail」は1行目と同じです"},
         MethodNaming::JavaBeans},
        {"the same JavaBeans methods of names longer than two words",
         "eMailAddressOfTheUser",
         "EMailAddressOfTheUser",
         {"getメソッド名「getEMailAddressOfTheUser」は1行目と同じです",
          "setメソッド名「setEMailAddressOfTheUser」は1行目と同じです"},
         MethodNaming::JavaBeans},
        {"the same JavaBeans methods from a full-width first letter",
         "ａbc",
         "Ａbc",
         {"getメソッド名「getＡbc」は1行目と同じです", "setメソッド名「setＡbc」は1行目と同じです"},
         MethodNaming::JavaBeans},
    };
    for (const Naming& naming : namings) {
        GenerationSettings s = DefaultSettings();
        s.MethodNameType = naming.naming;
        for (int distance = 1; distance <= 40; ++distance) {
            SCOPED_TRACE(std::string(naming.what) + " " + std::to_string(distance) + " lines later");
            const std::string rows = Sjis(naming.first) + "\tA\tint\r\n" + NumberedRows(2, distance) +
                                     Sjis(naming.again) + "\tB\tint\r\n" + NumberedRows(distance + 2, 50);
            std::vector<Expected> expected;
            for (const std::string& message : naming.messages)
                expected.push_back({distance + 1, 1, message});
            for (const SourceChecker::NameHash hash : {SourceChecker::NameHash{}, &OneHashForAll})
                for (const SourceChecker::ReadAhead ahead : kBothWays) {
                    SCOPED_TRACE(ahead == SourceChecker::ReadAhead::Always ? "read ahead"
                                                                           : "checked as read");
                    SourceChecker checker(s, hash);
                    checker.SetReadAhead(ahead);
                    checker.Add(rows);
                    EXPECT_EQ(Describe(checker.Findings()), Describe(expected));
                }
        }
    }
}

// Rows are checked as read either straight from their separators' bits, where they are short and
// plain, or through their cells, as rows read ahead always are: both ways give the same findings,
// for rows of every mix of names, notations, descriptions and cells, short and long, under column
// orders of three and of five columns and with either separator.
TEST(SourceChecker, ShortRowsReadFromTheirBitsGiveWhatTheirCellsGive) {
    const std::string items[] = {
        "a",
        "userId1",
        "x-y",
        "class",
        "Class",
        "1a",
        "$x",
        Sjis("住所"),
        "abcdefghijklmnop",
        "abcdefghijklmnopq",
    };
    const std::string types[] = {"int", "string", "String", "abcdefghijklmnopq", Sjis("文字")};
    const std::string descs[] = {"d", "x*/y", Sjis("説明*/"), std::string(40, 'd'), "/"};
    const std::string extras[] = {"", "|extra", "||", "|x*/"};
    struct Order {
        std::vector<std::string> docStyle; // UTF-8
        char separator;
    };
    const std::vector<Order> orders = {
        {{"項目名", "説明", "データ型"}, '\t'},
        {{"データ型", "項目名", "説明"}, ','},
        {{"無視データ", "項目名", "無視データ", "データ型", "説明"}, '\t'},
    };
    for (const Order& order : orders) {
        GenerationSettings s = DefaultSettings();
        s.DocStyle.clear();
        for (const std::string& role : order.docStyle)
            s.DocStyle.push_back(Sjis(role));
        s.Separate = order.separator == ',' ? SeparatorStyle::Comma : SeparatorStyle::Tab;
        std::string rows;
        for (const std::string& item : items)
            for (const std::string& type : types)
                for (const std::string& desc : descs)
                    for (const std::string& extra : extras) {
                        std::string row;
                        for (const std::string& role : order.docStyle) {
                            row += row.empty() ? "" : "|";
                            row += role == "項目名"     ? item
                                   : role == "データ型" ? type
                                   : role == "説明"     ? desc
                                                        : "i";
                        }
                        row += extra + "\r\n";
                        std::replace(row.begin(), row.end(), '|', order.separator);
                        rows += row;
                    }
        SCOPED_TRACE(order.docStyle.size() == 5 ? "five columns" : Utf8(s.DocStyle[0]) + " first");
        SourceChecker throughCells(s);
        throughCells.SetReadAhead(SourceChecker::ReadAhead::Always);
        throughCells.Add(rows);
        const std::vector<Finding> found = CheckSource(s, rows);
        EXPECT_GT(found.size(), 1000u);
        EXPECT_EQ(Describe(found), Describe(throughCells.Findings()));
    }
}

// pelmora-gen reports the findings of each part as soon as it is added, then lets them go, and
// the part may go too: every row of a part is checked before Add returns, whatever its size.
TEST(SourceChecker, APartIsCheckedWholeWhenAdded) {
    const GenerationSettings s = DefaultSettings();
    const std::string kRepeat = "項目名「n1」は1行目と同じです（メンバ名が重複します）";
    for (int lines = 1; lines <= 40; ++lines) {
        SCOPED_TRACE(std::to_string(lines) + " lines");
        // Findings on the part's last lines.
        std::string rows =
            std::string("n1\tA\t") + (lines == 1 ? "string" : "int") + "\r\n" + NumberedRows(2, lines - 2);
        std::vector<Expected> expected;
        if (lines >= 3) {
            rows += "1x\tA\tint\r\n";
            expected.push_back(
                {lines - 1, 1, "項目名「1x」は「1」で始まっているため、Javaの名前になりません"});
        }
        if (lines >= 2) {
            rows += "n1\tA\tstring\r\n";
            expected.push_back({lines, 1, kRepeat});
        }
        expected.push_back({lines, 6, "データ型「string」は型の表にないため、型は「その他」になります"});
        for (const SourceChecker::ReadAhead ahead : kBothWays) {
            SCOPED_TRACE(ahead == SourceChecker::ReadAhead::Always ? "read ahead" : "checked as read");
            SourceChecker checker(s);
            checker.SetReadAhead(ahead);
            checker.Add(rows);
            EXPECT_EQ(Describe(checker.Findings()), Describe(expected));
            checker.ClearFindings();
            // The next part is compared with the whole of this one.
            checker.Add("n1\tB\tint");
            EXPECT_EQ(Describe(checker.Findings()), Describe(std::vector<Expected>{{lines + 1, 1, kRepeat}}));
        }
    }
}

// Names are still found after the tables have grown many times over, from a few slots to tables
// of several megabytes, and in tables made once for all the lines or made for them only after
// the first part, in parts as pelmora-gen adds them, under names as written and JavaBeans names:
// every 1000th row repeats the name of a row far before it, and every 1000th from the 500th
// gives an earlier row's name with its first letter upper-cased, which the 750th repeats again.
// Under JavaBeans names those are the same methods as the earlier row's but another member, kept
// in a table of their own that grows from a few slots. A table that grows moves its names by
// their hashes, read again from their rows: also where the caller holds each part only while it
// is added, and the rows are read again through it.
TEST(SourceChecker, NamesFoundAgainInTablesOfEverySize) {
    constexpr int kLines = 250000, kPartLines = 1000;
    std::vector<std::string> parts;
    auto member = [](int line, int earlier, const std::string& name) {
        return Expected{line, 1,
                        "項目名「" + name + "」は" + std::to_string(earlier) +
                            "行目と同じです（メンバ名が重複します）"};
    };
    std::vector<Expected> asWritten, beans;
    for (int first = 1; first <= kLines; first += kPartLines) {
        std::string part;
        for (int line = first; line < first + kPartLines; ++line) {
            if (line % 1000 == 0) {
                const int earlier = line / 2 + 1; // never a row that repeats
                const std::string name = "n" + std::to_string(earlier);
                part += name + "\tB\tint\r\n";
                asWritten.push_back(member(line, earlier, name));
                beans.push_back(member(line, earlier, name));
            } else if (line % 1000 == 500) {
                const int earlier = line - 250;
                const std::string name = "N" + std::to_string(earlier);
                part += name + "\tC\tint\r\n";
                beans.push_back(
                    {line, 1,
                     "getメソッド名「get" + name + "」は" + std::to_string(earlier) + "行目と同じです"});
                beans.push_back(
                    {line, 1,
                     "setメソッド名「set" + name + "」は" + std::to_string(earlier) + "行目と同じです"});
            } else if (line % 1000 == 750) {
                const std::string name = "N" + std::to_string(line - 500);
                part += name + "\tD\tint\r\n";
                asWritten.push_back(member(line, line - 250, name));
                beans.push_back(member(line, line - 250, name));
            } else {
                part += "n" + std::to_string(line) + "\tA\tint\r\n";
            }
        }
        parts.push_back(std::move(part));
    }
    std::vector<std::vector<std::size_t>> lineStarts; // of each part's lines
    for (const std::string& part : parts) {
        lineStarts.emplace_back(1, 0);
        for (std::size_t at = part.find('\n'); at + 1 < part.size(); at = part.find('\n', at + 1))
            lineStarts.back().push_back(at + 1);
    }
    using Ahead = SourceChecker::ReadAhead;
    enum class Room { Grown, AtStart, AfterFirstPart };
    struct Way {
        Room room;
        // Read ahead as the table's size decides (not while the grown table is small, from the
        // part where it has become large), or always or never whatever its size.
        Ahead ahead;
        bool throughCaller; // earlier rows read through the caller
    };
    const Way ways[] = {
        {Room::Grown, Ahead::BySize, false},         {Room::Grown, Ahead::Always, false},
        {Room::Grown, Ahead::Never, false},          {Room::Grown, Ahead::BySize, true},
        {Room::AtStart, Ahead::BySize, false},       {Room::AtStart, Ahead::Always, false},
        {Room::AtStart, Ahead::Never, false},        {Room::AfterFirstPart, Ahead::BySize, false},
        {Room::AfterFirstPart, Ahead::BySize, true},
    };
    for (const MethodNaming naming : {MethodNaming::AsWritten, MethodNaming::JavaBeans}) {
        SCOPED_TRACE(naming == MethodNaming::JavaBeans ? "JavaBeans names" : "names as written");
        GenerationSettings s = DefaultSettings();
        s.MethodNameType = naming;
        const std::vector<Expected>& expected = naming == MethodNaming::JavaBeans ? beans : asWritten;
        for (const auto& [room, ahead, throughCaller] : ways) {
            SCOPED_TRACE(room == Room::Grown     ? "tables grown"
                         : room == Room::AtStart ? "tables made for every line"
                                                 : "tables made for every line after the first part");
            SCOPED_TRACE(ahead == Ahead::BySize   ? "read ahead by size"
                         : ahead == Ahead::Always ? "read ahead"
                                                  : "checked as read");
            SCOPED_TRACE(throughCaller ? "earlier rows read through the caller" : "parts kept");
            SourceChecker checker(s);
            checker.SetReadAhead(ahead);
            std::string buffer; // with throughCaller, every part is added from here and written over
            if (throughCaller)
                checker.ReadEarlierRowsThrough([&](std::size_t part, std::size_t line) {
                    const std::string_view text = parts.at(part);
                    const std::size_t start = lineStarts.at(part).at(line);
                    return text.substr(start, text.find('\r', start) - start);
                });
            if (room == Room::AtStart)
                checker.Reserve(kLines + 1);
            std::vector<Finding> found;
            for (std::size_t i = 0; i < parts.size(); ++i) {
                if (room == Room::AfterFirstPart && i == 1)
                    checker.Reserve(kLines + 1);
                buffer = parts[i];
                checker.Add(throughCaller ? std::string_view(buffer) : std::string_view(parts[i]));
                found.insert(found.end(), checker.Findings().begin(), checker.Findings().end());
                checker.ClearFindings();
                std::fill(buffer.begin(), buffer.end(), 'z');
            }
            EXPECT_EQ(Describe(found), Describe(expected));
        }
    }
}

// Findings are kept as records and given their texts when asked: the text of a record is the
// finding's message, appended to what the buffer holds, and the records of one row of each kind
// say where the finding is as the finding does.
TEST(SourceChecker, RecordsGiveTheFindingsTexts) {
    using Kind = FindingRecord::Kind;
    struct RecordCase {
        std::string rows;
        std::vector<Kind> kinds;
        std::function<void(GenerationSettings&)> settings = [](GenerationSettings&) {};
    };
    auto beans = [](GenerationSettings& s) { s.MethodNameType = MethodNaming::JavaBeans; };
    const std::vector<RecordCase> cases = {
        {"a\tA\tint\t" + std::string(4100, 'x'), {Kind::LineTooLong, Kind::FieldCount}},
        {Sjis("a\tA\r\nb\tB\tint\textra"), {Kind::FieldCount, Kind::NoType, Kind::FieldCount}},
        {Sjis("only"),
         {Kind::FieldCount},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("説明"), Sjis("項目名")};
         }},
        {Sjis("a\tA\r\n"),
         {Kind::NoTypeColumn},
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("項目名"), Sjis("説明")};
         }},
        {Sjis("a\tA\tstring\r\nb\tB\tmystery"),
         {Kind::UnknownType, Kind::EmptyJavaType},
         [](GenerationSettings& s) { s.TypeTable[14].Notation = "mystery"; }},
        {Sjis("1st\tA\tint\r\ne-mail\tA\tint\r\nnull\tA\tint\r\nclass\tA\tint\r\n住　所\tA\tint"),
         {Kind::NameStartsWrong, Kind::NameHoldsWrongChar, Kind::NameIsLiteral, Kind::NameIsKeyword,
          Kind::NameHoldsWrongChar}},
        {Sjis("a\tA\tint"), {Kind::NameStartsWrong}, [](GenerationSettings& s) { s.ParamPrefix = "1"; }},
        {Sjis("a\tA\tint\r\nnt\tB\tint"),
         {Kind::NameIsKeyword},
         [](GenerationSettings& s) { s.ParamPrefix = "i"; }},
        {Sjis("nul\tC\tint"),
         {Kind::NameIsLiteral},
         [](GenerationSettings& s) {
             s.ParamPrefix.clear();
             s.ParamSuffix = "l";
         }},
        {Sjis("a\tA\tint\r\na\tB\tint\r\nClass\tC\tint\r\nx\tD\tint\textra"),
         {Kind::MemberRepeated, Kind::GetterIsObjects, Kind::FieldCount}},
        {Sjis("eMail\tA\tString\r\nEMail\tB\tString\r\nx\t*/\tint"),
         {Kind::GetterRepeated, Kind::SetterRepeated, Kind::CommentEnd},
         beans},
    };
    for (const RecordCase& c : cases) {
        SCOPED_TRACE(Utf8(c.rows.substr(0, 60)));
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        const std::vector<Finding> expected = CheckSource(s, c.rows);
        // In two parts, the texts asked for only after both: the first part's records still name
        // its cells.
        SourceChecker checker(s);
        const std::size_t cut =
            c.rows.find('\n') == std::string::npos ? c.rows.size() : c.rows.find('\n') + 1;
        checker.Add(std::string_view(c.rows).substr(0, cut));
        checker.Add(std::string_view(c.rows).substr(cut));
        const std::vector<FindingRecord>& records = checker.Records();
        ASSERT_EQ(records.size(), expected.size()) << Describe(expected);
        std::vector<Kind> kinds;
        for (std::size_t i = 0; i < records.size(); ++i) {
            kinds.push_back(records[i].kind);
            EXPECT_EQ(records[i].Line, expected[i].Line);
            EXPECT_EQ(records[i].Column, expected[i].Column);
            std::string text = "before";
            checker.AppendMessage(text, records[i]);
            EXPECT_EQ(Utf8(text), "before" + Utf8(expected[i].Message));
        }
        EXPECT_EQ(kinds, c.kinds) << Describe(expected);
        EXPECT_EQ(Describe(checker.Findings()), Describe(expected));
    }
}

// A caller may show one message for every record alike (FindingRecord::SameMessageAs): across rows
// whose findings differ in one thing each (the earlier line named, the value, the count of cells,
// the type a getter's name is made for, the kind), records alike always give the same text, and
// findings repeated at other lines and columns are found alike.
TEST(SourceChecker, RecordsAlikeGiveOneText) {
    struct AlikeCase {
        std::string rows;
        std::function<void(GenerationSettings&)> settings = [](GenerationSettings&) {};
    };
    const std::vector<AlikeCase> cases = {
        {Sjis("a\tA\tint\r\na\tB\tint\r\nb\tB\tint\r\nb\tB\tint\r\n\ta\tC\tint\r\nb\tD\tint\r\n"
              "c\tA\t数値\r\nd\t\t数値\r\ne\tA\t文字\r\nf\tA\tint\textra\r\ng\tA\tint\tx\r\n"
              "h\tA\tint\tx\ty\r\nclass\tA\tint\r\nClass\tA\tint\r\nx\t*/\tint\r\ny\t*/\tint\r\n"
              "1st\tA\tint\r\n2nd\tA\tint\r\nnull\tA\tint\r\n")},
        {Sjis("flag\tA\tboolean\r\nFlag\tB\tboolean\r\ndata\tA\tString\r\nData\tB\tString\r\n"
              "flag2\tA\tint\r\nFlag2\tA\tint\r\nu1\tA\t数値\r\n\tu2\tA\t数値\r\n"),
         [](GenerationSettings& s) { s.MethodNameType = MethodNaming::JavaBeans; }},
        {Sjis("only\r\nother\r\nx\ty\r\nnt\tA\tint\r\nnt\tA\tint\r\n"),
         [](GenerationSettings& s) { s.ParamPrefix = "i"; }},
        {Sjis("only\r\nother\r\nx\ty\r\n"),
         [](GenerationSettings& s) {
             s.DocStyle = {Sjis("説明"), Sjis("項目名")};
         }},
    };
    for (const AlikeCase& c : cases) {
        SCOPED_TRACE(Utf8(c.rows.substr(0, 60)));
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        SourceChecker checker(s);
        checker.Add(c.rows);
        const std::vector<FindingRecord>& records = checker.Records();
        std::vector<std::string> texts;
        for (const FindingRecord& r : records)
            checker.AppendMessage(texts.emplace_back(), r);
        bool someAlike = false;
        for (std::size_t i = 0; i < records.size(); ++i)
            for (std::size_t j = i + 1; j < records.size(); ++j) {
                if (records[i].SameMessageAs(records[j])) {
                    someAlike = true;
                    EXPECT_EQ(Utf8(texts[i]), Utf8(texts[j]))
                        << "lines " << records[i].Line << " and " << records[j].Line;
                }
            }
        EXPECT_TRUE(someAlike);
    }
}

// Names are judged a word or two at a time; whatever their size and wherever a character stands,
// the finding is the one Java's own rules give, for the item name and for the parameter made of it.
TEST(CheckSource, NamesOfEverySizeJudgedByJavasRules) {
    // Letters, digits, '_' and '$', the bytes next to each of their ranges, and bytes that are
    // no name's in other ways.
    const std::string kChars[] = {"a", "z", "A",    "Z",    "0",    "9",        "_",       "$", "@",
                                  "[", "`", "{",    "/",    ":",    "^",        "#",       "%", "-",
                                  " ", ".", "\x7F", "\xDF", "\x01", Sjis("あ"), Sjis("　")};
    std::vector<std::string> names;
    for (std::size_t size = 1; size <= 20; ++size)
        for (std::size_t at = 0; at < size; ++at)
            for (const std::string& c : kChars)
                names.push_back(std::string(at, 'x') + c + std::string(size - at - 1, 'y'));
    for (const std::string_view keyword : JavaKeywords()) {
        names.emplace_back(keyword);
        names.push_back(std::string(keyword) + "s");
        if (keyword.size() > 1)
            names.emplace_back(keyword.substr(1));
    }
    auto usable = [](std::string_view name) {
        const JavaNameCheck check = CheckJavaIdentifier(name);
        return check.fault == JavaNameFault::None || check.fault == JavaNameFault::RestrictedType;
    };
    for (const char* prefix : {"", "p", "i"}) {
        GenerationSettings s = DefaultSettings();
        s.ParamPrefix = prefix;
        for (const std::string& name : names) {
            SCOPED_TRACE(Utf8(name) + " with the prefix " + prefix);
            const std::vector<Finding> found = CheckSource(s, name + "\tA\tint");
            std::string expected = "none";
            if (!usable(name))
                expected = "項目名";
            else if (!usable(prefix + name))
                expected = "パラメタ名";
            const std::string got =
                found.empty() ? "none" : Utf8(found[0].Message).substr(0, expected.size());
            EXPECT_EQ(got, expected) << Describe(found);
            EXPECT_LE(found.size(), 1u) << Describe(found);
        }
    }
}

// Fills the type table's rows after the first with notations of 1, 2, ... bytes, all of type int,
// their letters spread by `stride` so that no two rows share a pattern; returns them in row order.
std::vector<std::string> NotationsOfEverySize(GenerationSettings& s, int stride) {
    std::vector<std::string> notations;
    for (int row = 1; row < kTypeTableRows; ++row) {
        std::string notation;
        for (int i = 0; i < row; ++i)
            notation += static_cast<char>('a' + (i * stride + row) % 26);
        s.TypeTable[row].Notation = notation;
        s.TypeTable[row].DataType = "int";
        notations.push_back(notation);
    }
    return notations;
}

// Notations are looked up by their bytes read as words: a notation of the table of any size is
// found, and one that differs from it in any one byte is not.
TEST(CheckSource, NotationsOfEverySizeFoundByTheirBytes) {
    GenerationSettings s = DefaultSettings();
    const std::vector<std::string> notations = NotationsOfEverySize(s, 7);
    for (const std::string& notation : notations) {
        SCOPED_TRACE(notation);
        EXPECT_EQ(Describe(CheckSource(s, "a\tA\t" + notation)), "");
        for (std::size_t at = 0; at < notation.size(); ++at) {
            std::string other = notation;
            other[at] = 'A';
            const std::vector<Finding> found = CheckSource(s, "a\tA\t" + other);
            ASSERT_EQ(found.size(), 1u) << Describe(found);
            EXPECT_EQ(Utf8(found[0].Message),
                      "データ型「" + other + "」は型の表にないため、型は「その他」になります");
        }
        EXPECT_EQ(CheckSource(s, "a\tA\t" + notation + "x").size(), 1u);
        EXPECT_EQ(CheckSource(s, "a\tA\tx" + notation).size(), 1u);
    }
}

// Names and notations are read as words past their end where the rows go on, and copied where the
// rows end: either way only their own bytes count, whatever follows them.
TEST(CheckSource, WordsReadAlikeMidRowsAndAtTheirEnd) {
    GenerationSettings s = DefaultSettings();
    const std::vector<std::string> notations = NotationsOfEverySize(s, 5);
    const std::string kAfter[] = {"", "\n", "\r\n", "\tq", "\nzzzzzzzzzzzzzzzzzzzz\tZ\t" + notations.back()};
    for (const std::string& notation : notations) {
        for (const std::string& after : kAfter) {
            SCOPED_TRACE(notation + " followed by " + Utf8(after));
            const std::string name = notation + "N";
            // The second row repeats the name, whose bytes are then followed by other text.
            const std::string rows = name + "\tA\t" + notation + "\n" + name + "\tB\t" + notation + after;
            const std::vector<Finding> found = CheckSource(s, rows);
            std::vector<Expected> expected;
            if (after == "\tq")
                expected.push_back({2, 1, "この行の空でない列は4つですが、列の並び順は3列です"});
            expected.push_back({2, 1, "項目名「" + name + "」は1行目と同じです（メンバ名が重複します）"});
            EXPECT_EQ(Describe(found), Describe(expected));
            // One byte less or more is another notation, at the rows' end or not.
            auto unknown = [&s](const std::string& text) {
                const std::vector<Finding> got = CheckSource(s, text);
                return std::count_if(got.begin(), got.end(), [](const Finding& f) {
                    return Utf8(f.Message).starts_with("データ型「");
                });
            };
            if (notation.size() > 1) {
                EXPECT_EQ(unknown("a\tA\t" + notation.substr(0, notation.size() - 1) + after), 1);
            }
            EXPECT_EQ(unknown("a\tA\t" + notation + "x" + after), 1);
            EXPECT_EQ(unknown("a\tA\t" + notation + after), 0);
        }
    }
}

// A description is looked at a word or two at a time for a slash: "*/" is found wherever it stands.
TEST(CheckSource, CommentEndsFoundWhereverTheyStand) {
    for (std::size_t size = 2; size <= 24; ++size) {
        for (std::size_t at = 0; at + 1 < size; ++at) {
            std::string desc(size, 'd');
            desc.replace(at, 2, "*/");
            SCOPED_TRACE(desc);
            const std::vector<Finding> found = CheckSource(DefaultSettings(), "a\t" + desc + "\tint");
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].Column, 3);
            std::string apart = std::string(size, 'd');
            apart[at] = '/';
            apart[size - 1 - at] = '*';
            if (apart.find("*/") == std::string::npos) {
                EXPECT_EQ(Describe(CheckSource(DefaultSettings(), "a\t" + apart + "\tint")), "");
            }
        }
    }
}

} // namespace
} // namespace pelmora
