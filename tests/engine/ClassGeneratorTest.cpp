/*
 * Checks the Java class generator from its small rules up to whole files: which names Java
 * accepts, which imports a set of types needs, and what text GenerateClass composes from settings,
 * rows and a ClassInfo. The generator works on code page 932 bytes, so UTF-8 literals pass through
 * Sjis on the way in and results through Utf8 where a comparison needs them readable. Where a JDK
 * is present, Java itself is the judge: it classifies the identifier characters and javac compiles
 * generated classes. Those tests write into a TempDir of their own and are skipped without a JDK.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ClassGenerator.h"
#include "Cp932.h"
#include "GenerationSettings.h"
#include "JavaClassNames.h"
#include "JavaImports.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Utf8;
namespace fs = std::filesystem;

// A fresh folder per test, removed at its end.
class TempDir {
  public:
    explicit TempDir(std::string_view tag) {
        // The process id keeps test programs running side by side apart. The counter keeps apart
        // folders of one tag within a process, such as the two "class" folders of the javac test.
        path_ = fs::temp_directory_path() / ("pelmora-" + std::string(tag) + "-" +
                                             std::to_string(::getpid()) + "-" + std::to_string(next_++));
        // A folder left by an earlier process that had the same id would otherwise mix its old
        // files into this test.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload reports a failed removal instead of throwing. An exception
        // leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

  private:
    // Shared by all TempDirs of the process and raised without a lock, so the folders must be made
    // from one thread.
    static inline int next_ = 0;
    fs::path path_;
};

// The defaults with a row for java.util.Date, a type that needs an import.
GenerationSettings WithDate() {
    GenerationSettings s = DefaultSettings();
    // The fields are the Java type, the notation that rows use for it, and the initial value.
    s.TypeTable[14] = {"Date", "Date", "null"};
    return s;
}

// Takes UTF-8 literals and stores code page 932, the encoding GenerateClass expects. Text that is
// already code page 932 must go through Utf8 first, or it would be converted twice.
ClassInfo Info(std::string_view name, std::string_view package = "", std::string_view description = "") {
    return ClassInfo{Sjis(name), Sjis(package), Sjis(description)};
}

TEST(JavaClassNames, ClassNames) {
    struct Case {
        const char* name;
        JavaNameFault fault;
        // The piece the check blames, as UTF-8: the first refused character for NotIdentifier, the
        // whole word for Keyword and RestrictedType, nothing for Empty.
        const char* subject;
    };
    // Position decides for digits, full-width ones included: 番号１ passes because １ comes later, １番
    // is refused because it comes first. 顧客（新） holds two refused characters and reports only the
    // first.
    const Case cases[] = {
        {"Bean", JavaNameFault::None, ""},
        {"Bean2_$", JavaNameFault::None, ""},
        {"_x", JavaNameFault::None, ""},
        {"String", JavaNameFault::None, ""}, // shadows java.lang.String, but javac takes it
        {"顧客情報", JavaNameFault::None, ""},
        {"ＢｅａｎＡ", JavaNameFault::None, ""},
        {"ｶﾅﾒｲ", JavaNameFault::None, ""},
        {"番号１", JavaNameFault::None, ""},
        {"", JavaNameFault::Empty, ""},
        {"2Bean", JavaNameFault::NotIdentifier, "2"},
        {"１番", JavaNameFault::NotIdentifier, "１"},
        {"my-bean", JavaNameFault::NotIdentifier, "-"},
        {"My Bean", JavaNameFault::NotIdentifier, " "},
        {"Bean.java", JavaNameFault::NotIdentifier, "."},
        {"顧客・情報", JavaNameFault::NotIdentifier, "・"},
        {"顧客（新）", JavaNameFault::NotIdentifier, "（"},
        {"class", JavaNameFault::Keyword, "class"},
        {"int", JavaNameFault::Keyword, "int"},
        {"true", JavaNameFault::Keyword, "true"},
        {"_", JavaNameFault::Keyword, "_"},
        {"goto", JavaNameFault::Keyword, "goto"},
        {"var", JavaNameFault::RestrictedType, "var"},
        {"record", JavaNameFault::RestrictedType, "record"},
        {"yield", JavaNameFault::RestrictedType, "yield"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JavaNameCheck check = CheckClassName(Sjis(c.name));
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(Utf8(check.subject), c.subject);
    }
    // Bytes that are no code page 932 character are refused, not passed on.
    EXPECT_EQ(CheckClassName("A\x80").fault, JavaNameFault::NotIdentifier);
    // 0x81 is a lead byte, and here no second byte follows, so the name ends in half a character.
    EXPECT_EQ(CheckClassName("A\x81").fault, JavaNameFault::NotIdentifier);
}

TEST(JavaClassNames, PackageNames) {
    struct Case {
        const char* name;
        JavaNameFault fault;
        const char* subject;
    };
    // Each part between dots is judged by itself, and the subject comes from the part that fails:
    // com.int.x blames int. A wholly empty name passes as the default package, but an empty part
    // at the start, at the end or between two dots does not.
    const Case cases[] = {
        {"", JavaNameFault::None, ""},
        {"com.example.bean", JavaNameFault::None, ""},
        {"jp.co.会社", JavaNameFault::None, ""},
        {"var.record", JavaNameFault::None, ""}, // restricted only as type names
        {".a", JavaNameFault::Empty, ""},
        {"a.", JavaNameFault::Empty, ""},
        {"a..b", JavaNameFault::Empty, ""},
        {"com.int.x", JavaNameFault::Keyword, "int"},
        {"com.2x", JavaNameFault::NotIdentifier, "2"},
        {"com.my-app", JavaNameFault::NotIdentifier, "-"},
        {"com/example", JavaNameFault::NotIdentifier, "/"},
        {"com. example", JavaNameFault::NotIdentifier, " "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const JavaNameCheck check = CheckPackageName(Sjis(c.name));
        EXPECT_EQ(check.fault, c.fault);
        EXPECT_EQ(Utf8(check.subject), c.subject);
    }
}

// Java itself decides which characters an identifier may hold: every character of code page 932
// must be judged as Java 17 judges it.
TEST(JavaClassNames, AgreesWithJavaOnEveryCodePage932Character) {
    if (!test::HaveJavac())
        GTEST_SKIP() << "no JDK";
    // Index i names the same character in chars, in codePoints and later in Java's output, so the
    // two lists must grow together and keep their order.
    std::vector<std::string> chars;
    std::vector<char32_t> codePoints;
    // Takes the bytes of one possible character and drops those that decode to nothing, so the
    // loops below may offer every combination.
    auto consider = [&](std::string bytes) {
        std::string utf8;
        if (!cp932::ToUtf8(bytes, utf8))
            return;
        // The decoder is strict UTF-8; take the one code point back.
        char32_t cp = 0;
        const unsigned char c0 = static_cast<unsigned char>(utf8[0]);
        // The first byte of a UTF-8 sequence tells its length. For あ, bytes E3 81 82, the length
        // is 3, the mask 0x7F >> 3 keeps the value 3, and the loop appends six bits for each
        // further byte: 0xC1, then 0x3042.
        const int len = c0 < 0x80 ? 1 : c0 >= 0xF0 ? 4 : c0 >= 0xE0 ? 3 : 2;
        cp = len == 1 ? c0 : c0 & (0x7F >> len);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[static_cast<std::size_t>(k)]) & 0x3F);
        chars.push_back(std::move(bytes));
        codePoints.push_back(cp);
    };
    // Starts at 1, which leaves the NUL byte out. Lead bytes wait for the loop over pairs, since
    // alone they are no character.
    for (int b = 1; b < 0x100; ++b)
        if (!cp932::IsLeadByte(static_cast<unsigned char>(b)))
            consider(std::string(1, static_cast<char>(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead)
        if (cp932::IsLeadByte(static_cast<unsigned char>(lead)))
            for (int trail = 0x40; trail <= 0xFC; ++trail)
                consider(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    // Keeps the comparison meaningful: if the decoder refused nearly everything, the few
    // characters left could agree with Java and the test would prove little.
    ASSERT_GT(chars.size(), 7000u);

    TempDir dir("javaid");
    std::ostringstream list;
    for (char32_t cp : codePoints)
        list << std::hex << static_cast<unsigned long>(cp) << "\n";
    test::WriteBytes(dir.path() / "cps.txt", list.str());
    // Prints S for a character that may start an identifier, P for one that may only follow, and -
    // for neither. Java counts ignorable characters such as U+0001 as identifier parts; the
    // program takes them out, so CheckClassName is expected to refuse them.
    test::WriteBytes(
        dir.path() / "IdCheck.java",
        "import java.nio.file.*;\n"
        "public class IdCheck {\n"
        "  public static void main(String[] a) throws Exception {\n"
        "    StringBuilder sb = new StringBuilder();\n"
        "    for (String line : Files.readAllLines(Path.of(a[0]))) {\n"
        "      int cp = Integer.parseInt(line.trim(), 16);\n"
        "      boolean part = Character.isJavaIdentifierPart(cp) && !Character.isIdentifierIgnorable(cp);\n"
        "      sb.append(Character.isJavaIdentifierStart(cp) ? 'S' : part ? 'P' : '-');\n"
        "    }\n"
        "    System.out.print(sb);\n"
        "  }\n"
        "}\n");
    // Java runs the source file directly. The test folder is the working directory, so both
    // relative names resolve.
    const test::CommandResult r = test::RunCommand("java IdCheck.java cps.txt", dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    // One letter per character. With any other length the letters would no longer line up with
    // chars.
    ASSERT_EQ(r.out.size(), chars.size());
    int mismatches = 0;
    for (std::size_t i = 0; i < chars.size(); ++i) {
        // A letter after Z and before it keeps any keyword out of the way.
        const bool start = static_cast<bool>(CheckClassName(chars[i] + "Z"));
        const bool part = static_cast<bool>(CheckClassName("Z" + chars[i]));
        const char mine = start ? 'S' : part ? 'P' : '-';
        // The count goes up only on a difference. Just the first 20 are printed, while the check
        // after the loop still reports the full number.
        if (mine != r.out[i] && ++mismatches <= 20)
            ADD_FAILURE() << cp932::DescribeCodePoint(codePoints[i]) << ": Java says " << r.out[i]
                          << ", we say " << mine;
    }
    EXPECT_EQ(mismatches, 0);
}

TEST(JavaImports, OnlyKnownSimpleNamesOnceEachSorted) {
    using V = std::vector<std::string>;
    struct Case {
        V types;
        V imports;
    };
    // Names count wherever they stand in a type: as an argument, before [] or inside a wildcard. A
    // qualified name needs no import, so in java.util.List<Date> only the bare Date asks for one.
    // Names must match exactly and whole: Dates, date and 顧客List bring in nothing.
    const Case cases[] = {
        {{"String", "int", "Integer", "Object"}, {}},
        {{"List<Date>"}, {"java.util.Date", "java.util.List"}},
        {{"Map<String, List<BigDecimal>>"}, {"java.math.BigDecimal", "java.util.List", "java.util.Map"}},
        {{"List", "ArrayList", "List<String>", "Vector"},
         {"java.util.ArrayList", "java.util.List", "java.util.Vector"}},
        {{"Date[]", "Timestamp[][]", "Set<? extends Number>"},
         {"java.sql.Timestamp", "java.util.Date", "java.util.Set"}},
        {{"LocalDate", "LocalDateTime", "LocalTime", "BigInteger"},
         {"java.math.BigInteger", "java.time.LocalDate", "java.time.LocalDateTime", "java.time.LocalTime"}},
        {{"java.util.Date", "java.sql.Date", "java.util.List<Date>"}, {"java.util.Date"}},
        {{"CustomerBean", "List<CustomerBean>", "Dates", "date", "LIST"}, {"java.util.List"}},
        {{Sjis("その他"), Sjis("[データ型]"), Sjis("顧客List"), ""}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.types));
        EXPECT_EQ(ImportsFor(c.types), c.imports);
    }
    EXPECT_EQ(KnownImport("HashMap"), "java.util.HashMap");
    // java.lang is visible without an import, so String gives an empty answer.
    EXPECT_EQ(KnownImport("String"), "");
}

// The class of worked example 1 with every default, byte for byte; its three blocks are today's
// fragments unchanged.
TEST(ComposeClass, WorkedExample1IsTheReferenceFile) {
    const ClassSource c = GenerateClass(DefaultSettings(), Sjis("Address\t住所\tString\r\n"),
                                        Info("Customer", "com.example", "顧客"));
    ASSERT_TRUE(c.check);
    EXPECT_TRUE(c.complete);
    EXPECT_EQ(c.text, test::ReadBytes(test::DataPath("engine/example1-class.cp932.ref")))
        << test::Visible(Utf8(c.text));
    for (const char* fragment : {"engine/example1-member.cp932.ref", "engine/example1-constructor.cp932.ref",
                                 "engine/example1-getset.cp932.ref"})
        EXPECT_NE(c.text.find(test::ReadBytes(test::DataPath(fragment))), std::string::npos) << fragment;
}

TEST(ComposeClass, BracesFollowTheScopeSetting) {
    GenerationSettings s = DefaultSettings();
    // The brace keyword stands in four places: after a blank, after a tab and a blank, alone
    // behind an indent, and at the start of a line before other text.
    s.ClassTemplate = Sjis("class [クラス名] [{]\r\n\t[クラス名]()\t [{]\r\n\t[{]\r\n[{]}\r\n");
    s.Scope = ScopeStyle::BraceAfterHead;
    // With this setting each keyword simply becomes a brace, and the blanks before it stay.
    EXPECT_EQ(GenerateClass(s, "", Info("A")).text, "class A {\r\n\tA()\t {\r\n\t{\r\n{}\r\n");
    // A brace that moves down takes the indent of the line it leaves: "\tA()\t {" becomes "\tA()"
    // and "\t{".
    s.Scope = ScopeStyle::BraceOnOwnLine;
    // Blanks before the brace go with it; a brace alone on its line stays there.
    EXPECT_EQ(GenerateClass(s, "", Info("A")).text, "class A\r\n{\r\n\tA()\r\n\t{\r\n\t{\r\n{}\r\n");
}

TEST(ComposeClass, TemplateIsFilledInOnePass) {
    GenerationSettings s = WithDate();
    s.CommentMember = Sjis("// [説明]\r\n");
    // [未知] is no keyword of the class template and has to come out as written.
    s.ClassTemplate = Sjis("[パッケージ宣言][インポート]<[クラス説明]>[クラス名]|[メンバ]|[コンストラクタ]|"
                           "[メソッド]|[未知]|ゼクラス名]");
    // Without these comments the accessors are code alone. Their expected text is taken from
    // GenerateSource below instead of being spelled out.
    s.CommentGet.clear();
    s.CommentSet.clear();
    // Values that hold keywords keep them: nothing put in is searched again. ゼ ends in the byte of
    // "[", which starts no keyword.
    const ClassSource c = GenerateClass(s, Sjis("a\t[クラス名]\tDate\r\n"), Info("B", "p", "[メンバ]"));
    ASSERT_TRUE(c.check);
    EXPECT_EQ(Utf8(c.text), "package p;\r\n\r\nimport java.util.Date;\r\n\r\n<[メンバ]>B|// [クラス名]\r\n"
                            "\tprivate Date\ta;\r\n|\ta = null;\r\n|" +
                                Utf8(GenerateSource(s, Sjis("a\t[クラス名]\tDate\r\n")).memGetSet) +
                                "|[未知]|ゼクラス名]");
    // Without a package and without imports those keywords leave nothing, not even a blank line.
    EXPECT_EQ(GenerateClass(s, "", Info("B")).text, Sjis("<>B||||[未知]|ゼクラス名]"));
}

TEST(ComposeClass, RefusesWhatWouldNotCompile) {
    struct Case {
        ClassInfo info;
        ClassProblem problem;
        JavaNameFault fault;
        // Filled here only for the clash with an import. A bad class or package name is described
        // by check.name instead.
        const char* subject;
    };
    const Case cases[] = {
        {Info("Bean", "a.b", "説明"), ClassProblem::None, JavaNameFault::None, ""},
        {Info(""), ClassProblem::ClassName, JavaNameFault::Empty, ""},
        {Info("new"), ClassProblem::ClassName, JavaNameFault::Keyword, ""},
        {Info("Bean", "a.class"), ClassProblem::PackageName, JavaNameFault::Keyword, ""},
        {Info("Bean", "", "一行目\n二行目"), ClassProblem::DescriptionLineBreak, JavaNameFault::None, ""},
        {Info("Bean", "", "a */ b"), ClassProblem::DescriptionEndsComment, JavaNameFault::None, ""},
        {Info("Date"), ClassProblem::NameTakenByImport, JavaNameFault::None, "java.util.Date"},
        {Info("List"), ClassProblem::None, JavaNameFault::None, ""}, // List is not imported here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf8(c.info.name) + "|" + Utf8(c.info.package) + "|" + Utf8(c.info.description));
        // The row's type is Date, so java.util.Date is imported into every one of these classes.
        // That is why a class called Date clashes and one called List does not.
        const ClassSource src = GenerateClass(WithDate(), "d\tD\tDate\r\n", c.info);
        EXPECT_EQ(src.check.problem, c.problem);
        EXPECT_EQ(src.check.name.fault, c.fault);
        EXPECT_EQ(src.check.subject, c.subject);
        // A refused class leaves no text at all, and an accepted one always has some.
        EXPECT_EQ(src.text.empty(), c.problem != ClassProblem::None);
    }
}

TEST(WithLineEnds, CrLfStaysOrBecomesLf) {
    EXPECT_EQ(WithLineEnds("a\r\nb\r\n", LineEnds::CrLf), "a\r\nb\r\n");
    EXPECT_EQ(WithLineEnds("a\r\nb\r\n\r\n", LineEnds::Lf), "a\nb\n\n");
    EXPECT_EQ(WithLineEnds("", LineEnds::Lf), "");
}

// Writes `cp932Text` as `name`.java in UTF-8 or windows-31j with the given line ends; the path.
fs::path WriteClass(const fs::path& dir, const std::string& name, const std::string& cp932Text, bool utf8,
                    LineEnds ends) {
    // Line ends can be changed on the code page 932 bytes because a second byte there is 0x40 or
    // higher and never looks like CR or LF.
    std::string bytes = WithLineEnds(cp932Text, ends);
    if (utf8) {
        std::string converted;
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a path cannot do.
        EXPECT_TRUE(cp932::ToUtf8(bytes, converted));
        bytes = converted;
    }
    // javac wants a public class in a file of the same name. The name is UTF-8 whichever encoding
    // the contents have.
    const fs::path file = dir / (name + ".java");
    test::WriteBytes(file, bytes);
    return file;
}

// The default class template with a row of every default type (the marker row その他 aside), in
// every brace and null layout, compiles as written in either encoding.
TEST(GenerateClass, DefaultTemplateCompilesWithJavac) {
    if (!test::HaveJavac())
        GTEST_SKIP() << "no JDK";
    const GenerationSettings defaults = DefaultSettings();
    std::string rows;
    for (int row = 1; row < kTypeTableRows; ++row) {
        const TypeRow& t = defaults.TypeTable[row];
        if (t.Notation.empty() || t.DataType == Sjis("その他"))
            continue;
        // The row number goes into the item name, so the fields of one class cannot clash: row 3
        // becomes m3 with the description 説明3.
        rows += "m" + std::to_string(row) + "\t" + Sjis("説明") + std::to_string(row) + "\t" + t.Notation +
                "\r\n";
    }
    // javac starts slowly: one run per encoding compiles all four layouts.
    for (bool utf8 : {true, false}) {
        SCOPED_TRACE(utf8 ? "UTF-8" : "windows-31j");
        TempDir dir("class");
        std::vector<fs::path> files;
        std::string sources;
        for (int nullCase : {0, 1}) {
            for (int scope : {0, 1}) {
                GenerationSettings s = defaults;
                s.NullCase = static_cast<NullCaseRule>(nullCase);
                s.Scope = static_cast<ScopeStyle>(scope);
                // Both loop values are part of the name, so four classes share one package without
                // clashing: 顧客Bean01 has nullCase 0 and scope 1.
                const std::string name = Sjis("顧客Bean") + std::to_string(nullCase) + std::to_string(scope);
                const ClassSource c =
                    GenerateClass(s, rows, Info(Utf8(name), "jp.example.顧客", "顧客の情報"));
                ASSERT_TRUE(c.check);
                // Line ends make no difference to javac; both kinds are written.
                files.push_back(WriteClass(dir.path(), Utf8(name), c.text, utf8,
                                           scope == 0 ? LineEnds::Lf : LineEnds::CrLf));
                sources += Utf8(c.text);
            }
        }
        const test::CommandResult r = test::Javac(files, utf8 ? "UTF-8" : "windows-31j", dir.path());
        EXPECT_EQ(r.status, 0) << r.out << "\n" << sources;
    }
}

TEST(GenerateClass, ImportsExactlyWhatTheTypesNeedAndCompiles) {
    if (!test::HaveJavac())
        GTEST_SKIP() << "no JDK";
    GenerationSettings s = DefaultSettings();
    s.TypeTable[14] = {"List<Date>", Sjis("日付一覧"), "null"};
    s.TypeTable[15] = {"BigDecimal", Sjis("金額"), "BigDecimal.ZERO"};
    s.TypeTable[16] = {"LocalDate", Sjis("日付"), "LocalDate.now()"};
    // Date is needed only as the argument of List<Date>. List is asked for by days and by names,
    // yet must be imported once.
    const ClassSource c = GenerateClass(
        s, Sjis("days\t日の一覧\t日付一覧\r\namount\t金額\t金額\r\nday\t日\t日付\r\nnames\t名前\tList\r\n"),
        Info("Order"));
    ASSERT_TRUE(c.check);
    // Everything before the first comment is the import block; no package line precedes it, as
    // Info gives no package. If no comment were found, substr would return the whole text and the
    // check would fail.
    EXPECT_EQ(c.text.substr(0, c.text.find("/**")),
              "import java.math.BigDecimal;\r\nimport java.time.LocalDate;\r\nimport java.util.Date;\r\n"
              "import java.util.List;\r\n\r\n");
    TempDir dir("imports");
    const test::CommandResult r =
        test::Javac({WriteClass(dir.path(), "Order", c.text, true, LineEnds::CrLf)}, "UTF-8", dir.path());
    EXPECT_EQ(r.status, 0) << r.out << "\n" << Utf8(c.text);
}

} // namespace
} // namespace pelmora
