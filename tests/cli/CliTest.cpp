// pelmora-gen run in-process for what it writes, and as the built program for what only a process
// shows: its exit status, standard input that is a folder, standard output that cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "GenerationSettings.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace pelmora::test {
namespace {

class PelmoraGen : public CliTest {};

// Rows of a notation missing from the type table, read from "rows.tsv", and the finding each gives.
struct RowsAndFindings {
    std::string rows, findings;
};
RowsAndFindings UnknownTypeRows(int count) {
    RowsAndFindings made;
    for (int i = 1; i <= count; ++i) {
        made.rows += "item" + std::to_string(i) + "\t説明\tnumber\r\n";
        made.findings += "rows.tsv:" + std::to_string(i) + ":" +
                         std::to_string(std::to_string(i).size() + 9) +
                         ": warning: データ型「number」は型の表にないため、型は「その他」になります\n";
    }
    return made;
}

TEST_F(PelmoraGen, WorkedExample1FromStandardInput) {
    const GenResult r = RunGen("", "Address\t住所\tString\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-all.utf8.ref")));
    EXPECT_EQ(r.err, "");
}

TEST_F(PelmoraGen, ByteOrderMarkOfUtf8InputIsSkipped) {
    const GenResult r = RunGen("", "\xEF\xBB\xBF"
                                   "Address\t住所\tString\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-all.utf8.ref")));
}

TEST_F(PelmoraGen, BlocksAndEncodings) {
    const std::string cp932Row = Sjis("Address\t住所\tString\r\n");
    struct Case {
        std::string args, input, expectedFile;
    };
    const Case cases[] = {
        {"--block member", "Address\t住所\tString", "engine/example1-member.utf8.ref"},
        {"--block=constructor -", "Address\t住所\tString", "engine/example1-constructor.utf8.ref"},
        {"--block getset --encoding utf-8", "Address\t住所\tString", "engine/example1-getset.utf8.ref"},
        {"--encoding cp932", cp932Row, "engine/example1-all.cp932.ref"},
        {"--encoding=cp932 --block member", cp932Row, "engine/example1-member.cp932.ref"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const GenResult r = RunGen(c.args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ReadBytes(DataPath(c.expectedFile)));
    }
}

TEST_F(PelmoraGen, SampleFileInBothEncodingsGivesTheSameSource) {
    const GenResult utf8 = RunGen(std::vector<std::string>{DataPath("engine/sheet-rows.utf8.tsv")});
    const GenResult sjis =
        RunGen(std::vector<std::string>{"--encoding", "cp932", DataPath("engine/sheet-rows.cp932.tsv")});
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    ASSERT_EQ(sjis.status, 0) << sjis.err;
    EXPECT_NE(utf8.out.find("\tprivate "), std::string::npos);
    EXPECT_EQ(Sjis(utf8.out), sjis.out);
}

TEST_F(PelmoraGen, ErrorsWriteNothingToStandardOutput) {
    std::filesystem::create_directory("folder");
    struct Case {
        std::string args, input;
        int status;
        std::string messagePart;
    };
    const Case cases[] = {
        {"--block nothing", "", 2, "unknown block"},
        {"--encoding latin1", "", 2, "unknown encoding"},
        {"--encoding", "", 2, "needs a value"},
        {"--frobnicate", "", 2, "unknown option"},
        {"a.tsv b.tsv", "", 2, "more than one"},
        {"/nonexistent/rows.tsv", "", 1, "cannot open '/nonexistent/rows.tsv': No such file or directory"},
        {"/", "", 1, "cannot read '/': it is a folder"},
        {"folder", "", 1, "cannot read 'folder': it is a folder"},
        {"", "ok\tfine\tint\r\nbad\t\xC2\xA5\tint\r\n", 1, "U+00A5 '\xC2\xA5' at line 2, column 5"},
        {"", "bad\xFF", 1, "invalid UTF-8"},
        // Rows that are no code page 932 are refused as invalid UTF-8 is.
        {"--encoding cp932", "Name\t\x82\tString\r\n", 1,
         "standard input: byte 0x82 at line 1, column 6 starts a double-byte character"},
        {"--encoding cp932", "ok\r\n\x85\x40\tint\r\n", 1, "bytes 0x85 0x40 at line 2, column 1"},
        {"--encoding cp932", "Name\tx\tString\x82", 1, "byte 0x82 at line 1, column 14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const GenResult r = RunGen(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
        // Every complaint is one line.
        EXPECT_EQ(r.err.find("pelmora-gen: "), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// The class of worked example 1 in UTF-8, with CR LF or LF line ends.
std::string Example1ClassUtf8(bool lf) {
    std::string text = Utf8(ReadBytes(DataPath("engine/example1-class.cp932.ref")));
    if (lf)
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
    return text;
}

TEST_F(PelmoraGen, ClassToStandardOutputOrAFile) {
    const std::string row = "Address\t住所\tString\r\n";
    const std::string names = "--class Customer --package com.example --class-comment 顧客";
    GenResult r = RunGen(names, row);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Example1ClassUtf8(false));
    r = RunGen(names + " --encoding cp932", Sjis(row));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-class.cp932.ref")));

    r = RunGen(names + " --line-ends lf --out src", row);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes("src/Customer.java"), Example1ClassUtf8(true));
    // The file is named as the class, Japanese names included, and javac takes it.
    r = RunGen("--class 顧客 --encoding cp932 --out .", Sjis(row));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists("顧客.java"));
    if (HaveJavac()) {
        const auto here = std::filesystem::current_path();
        const CommandResult javac = Javac({here / "src" / "Customer.java"}, "UTF-8", here);
        EXPECT_EQ(javac.status, 0) << javac.out;
        const CommandResult javac932 = Javac({here / "顧客.java"}, "windows-31j", here);
        EXPECT_EQ(javac932.status, 0) << javac932.out;
    }
}

TEST_F(PelmoraGen, BadClassArgumentsWriteNothing) {
    std::filesystem::create_directories("out");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {{"--class", "2Bean"}, 2, "--class '2Bean' is not a valid Java class name: '2' cannot stand there"},
        {{"--class", "int"}, 2, "'int' is a Java keyword"},
        {{"--class", "var"}, 2, "'var' cannot name a class"},
        {{"--class", ""}, 2, "class name: it is empty"},
        {{"--class", "My Bean"}, 2, "' ' cannot stand there"},
        {{"--class", "Bean", "--package", "com..example"}, 2, "package name: a part between dots is empty"},
        {{"--class", "Bean", "--package", "com.class"}, 2, "'class' is a Java keyword"},
        {{"--class", "Bean", "--class-comment", "a */ b"}, 2, "must not hold \"*/\""},
        {{"--class", "Bean", "--class-comment", "a\nb"}, 2, "must be one line"},
        {{"--class", "Bean", "--class-comment", "😀"}, 2, "U+1F600"},
        {{"--class", "Bean", "--block", "member"}, 2, "--block cannot go with --class"},
        {{"--package", "a.b"}, 2, "belong to --class"},
        {{"--class", "Bean", "--line-ends", "cr"}, 2, "unknown line ends 'cr'"},
        // Known only once the rows are read: the default type table's List is imported.
        {{"--class", "List"}, 1, "is the name of a type the class imports (java.util.List)"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--out", "out"});
        SCOPED_TRACE(testing::PrintToString(args));
        const GenResult r = RunGen(args, "a\tA\tList\r\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty("out"));
    }
}

TEST_F(PelmoraGen, HelpExplainsTheCommand) {
    const GenResult r = RunGen("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: pelmora-gen"), std::string::npos);
    EXPECT_NE(r.out.find("--encoding"), std::string::npos);
    EXPECT_NE(r.out.find("--block"), std::string::npos);
    EXPECT_NE(r.out.find("--class NAME"), std::string::npos);
    EXPECT_NE(r.out.find("--strict"), std::string::npos);
    EXPECT_NE(r.out.find("FILE:LINE:COLUMN: warning: message"), std::string::npos);
}

// Rows of some megabytes: read in parts, generated and written piece by piece, and still the bytes
// the window's generation gives, for every block, from a file and from standard input, in both
// encodings. A few descriptions hold characters whose code page 932 code reads back as another
// character, longer in UTF-8 (¬ as ￢) or as long (〜 as ～): those parts' UTF-8 is not the text read.
TEST_F(PelmoraGen, LargeInputGivesTheSameSourceAsGeneratingWhole) {
    std::string utf8Rows;
    for (int i = 0; i < 60000; ++i)
        utf8Rows +=
            "item" + std::to_string(i) +
            (i % 7000 == 5 ? "\t値¬¢〜−\tString\r\n" : (i % 3 ? "\t説明\tString\r\n" : "\t[説明]ー\tint\n"));
    // One line longer than a part: it stays whole.
    utf8Rows += "long" + std::string(1200000, 'x') + "\t長い\tint\r\n";
    const std::string sjisRows = Sjis(utf8Rows);
    const pelmora::GeneratedSource whole = pelmora::GenerateSource(pelmora::DefaultSettings(), sjisRows);
    const std::string all =
        pelmora::JoinBlocksForCopy({whole.memMember, whole.memConstructor, whole.memGetSet});
    WriteBytes("rows.tsv", utf8Rows);
    struct Case {
        std::string args;
        const std::string* expectedSjis;
    };
    const Case cases[] = {{"--block all", &all},
                          {"--block member", &whole.memMember},
                          {"--block constructor", &whole.memConstructor},
                          {"--block getset", &whole.memGetSet}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const GenResult fromFile = RunGen(c.args + " rows.tsv");
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        EXPECT_TRUE(fromFile.out == Utf8(*c.expectedSjis)) << fromFile.out.size();
    }
    const GenResult fromStdin = RunGen("", utf8Rows);
    EXPECT_TRUE(fromStdin.out == Utf8(all)) << fromStdin.err;
    const GenResult cp932 = RunGen("--encoding cp932 --block getset", sjisRows);
    EXPECT_EQ(cp932.status, 0) << cp932.err;
    EXPECT_TRUE(cp932.out == whole.memGetSet) << cp932.out.size();
}

// Rows of a few parts with findings in every part: the checks beside the generation give the same
// lines in the same order as the checks made first (--one-thread), and the source is the same. A
// character whose code page 932 code reads back as another (〜 as ～) makes the rows' UTF-8 be made
// again from that form: in no part, in the first, or only in the last, after the parts before it
// were kept beside the rows as read.
TEST_F(PelmoraGen, ChecksBesideTheGenerationGiveWhatChecksFirstGive) {
    auto makeRows = [](int oneWayAt) {
        std::string rows;
        for (int i = 0; i < 100000; ++i) {
            const std::string item = "item" + std::to_string(i);
            if (i == oneWayAt)
                rows += item + "\t波〜線\tString\r\n";
            else if (i % 5 == 0)
                rows += item + "\t説明\t数値\r\n"; // a notation missing from the type table
            else if (i % 5 == 1)
                rows += item + "\t説明\tString\t余り\r\n"; // a cell too many
            else if (i % 997 == 2)
                rows += "item7\t同じ名前\tint\r\n"; // repeats an earlier member name
            else
                rows += item + "\t説明\tString\r\n";
        }
        return rows;
    };
    struct Case {
        std::string name;
        int oneWayAt;
    };
    const Case cases[] = {{"every part comes back as read", -1},
                          {"the first part does not", 3},
                          {"only the last part does not", 99998}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rows = makeRows(c.oneWayAt);
        WriteBytes("rows.tsv", rows);
        const pelmora::GeneratedSource whole =
            pelmora::GenerateSource(pelmora::DefaultSettings(), Sjis(rows));
        const std::string all =
            Utf8(pelmora::JoinBlocksForCopy({whole.memMember, whole.memConstructor, whole.memGetSet}));
        for (const auto& [args, expected] : {std::pair<std::string, std::string>{"--block all", all},
                                             {"--block getset", Utf8(whole.memGetSet)}}) {
            SCOPED_TRACE(args);
            const GenResult first = RunGen(args + " --one-thread rows.tsv");
            const GenResult beside = RunGen(args + " rows.tsv");
            EXPECT_EQ(first.status, 0);
            EXPECT_EQ(beside.status, 0);
            EXPECT_TRUE(first.out == expected) << first.out.size();
            EXPECT_TRUE(beside.out == expected) << beside.out.size();
            EXPECT_GT(first.err.size(), 1000000U);
            EXPECT_TRUE(beside.err == first.err) << beside.err.size() << " bytes, " << first.err.size();
        }
    }
}

// Rows of a few parts whose names repeat across parts, as written and under JavaBeans names: the
// checks made first, each part as it is read, and the checks beside the generation each give
// the findings of the rows checked whole, also where a character whose code page 932 code reads
// back as another (〜 as ～) puts that form in place of the rows as read, in the first part or only
// in the last, after the earlier parts were checked.
TEST_F(PelmoraGen, FindingsAcrossPartsAreThoseOfTheWholeRows) {
    std::string beansIni = ReadBytes(DataPath("settings/sample.ini"));
    beansIni.replace(beansIni.find("InitValue="), 0, "MethodNameType=1\r\n");
    WriteBytes("beans.ini", beansIni);
    auto makeRows = [](int oneWayAt) {
        std::string rows;
        for (int i = 0; i < 120000; ++i) {
            if (i == oneWayAt)
                rows += "wave\t波〜線\tString\r\n";
            else if (i % 9973 == 5)
                rows += "item" + std::to_string(i / 7) + "\t同じ名前\tint\r\n"; // an earlier member
            else if (i % 20011 == 9)
                rows += "EMail\t大文字\tString\r\n"; // eMail's methods under JavaBeans names
            else if (i % 7919 == 3)
                rows += "item" + std::to_string(i) + "\t説明\t数値\r\n"; // a notation missing
            else
                rows += (i == 17 ? std::string("eMail") : "item" + std::to_string(i)) + "\t説明\tString\r\n";
        }
        return rows;
    };
    struct Naming {
        const char* what;
        const char* args;
        MethodNaming naming;
    };
    const Naming namings[] = {{"names as written", "", MethodNaming::AsWritten},
                              {"JavaBeans names", "--settings beans.ini ", MethodNaming::JavaBeans}};
    for (const int oneWayAt : {-1, 2, 119990}) {
        const std::string rows = makeRows(oneWayAt);
        WriteBytes("rows.tsv", rows);
        for (const Naming& naming : namings) {
            SCOPED_TRACE(std::string(naming.what) + ", 〜 on row " + std::to_string(oneWayAt));
            pelmora::GenerationSettings s = pelmora::DefaultSettings();
            s.MethodNameType = naming.naming;
            std::string expected;
            for (const pelmora::Finding& f : pelmora::CheckSource(s, Sjis(rows)))
                expected += "rows.tsv:" + std::to_string(f.Line) + ":" + std::to_string(f.Column) +
                            ": warning: " + Utf8(f.Message) + "\n";
            EXPECT_GT(std::count(expected.begin(), expected.end(), '\n'), 10);
            for (const char* how : {"--one-thread --block member ", "--block getset ", ""}) {
                SCOPED_TRACE(how);
                const GenResult r = RunGen(std::string(how) + naming.args + "rows.tsv");
                EXPECT_EQ(r.status, 0);
                EXPECT_TRUE(r.err == expected) << r.err.substr(0, 2000) << "\nexpected:\n"
                                               << expected.substr(0, 2000);
            }
        }
    }
}

// Standard output failing part way while the checks run beside the generation: every finding
// still comes out, in order, and only then the complaint.
TEST_F(PelmoraGen, OutputFailingPartWayKeepsEveryFinding) {
    // Takes this many bytes, then fails every write.
    class FailingBuffer : public std::streambuf {
      public:
        explicit FailingBuffer(std::size_t room) : room_(room) {}

      protected:
        std::streamsize xsputn(const char*, std::streamsize n) override {
            if (static_cast<std::size_t>(n) > room_)
                return 0;
            room_ -= static_cast<std::size_t>(n);
            return n;
        }
        int_type overflow(int_type c) override {
            return xsputn(nullptr, 1) == 1 ? traits_type::not_eof(c) : traits_type::eof();
        }

      private:
        std::size_t room_;
    };
    const auto [rows, findings] = UnknownTypeRows(30000);
    WriteBytes("rows.tsv", rows);
    for (const std::size_t room : {std::size_t{0}, std::size_t{100000}, std::size_t{1000000}}) {
        for (const std::string args : {"--block all", "--block member", "--block all --one-thread"}) {
            SCOPED_TRACE(args + ", " + std::to_string(room) + " bytes taken");
            FailingBuffer buffer(room);
            std::ostream out(&buffer);
            std::istringstream in;
            std::ostringstream err;
            std::vector<std::string> words = Words(args);
            words.push_back("rows.tsv");
            EXPECT_EQ(cli::Run(words, in, out, err), cli::kExitInput);
            EXPECT_TRUE(err.str() == findings + "pelmora-gen: cannot write standard output\n")
                << err.str().size();
        }
    }
}

// The rows' findings go to standard error as compilers write theirs, while the source is still
// generated; under --strict they are errors and nothing is written to standard output.
TEST_F(PelmoraGen, FindingsGoToStandardErrorAndStrictMakesThemErrors) {
    const std::string rows = "a\tA\tint\r\n1b\tB\tstring\r\n";
    const std::string found = ":2:1: %: 項目名「1b」は「1」で始まっているため、Javaの名前になりません\n"
                              "@:2:6: %: データ型「string」は型の表にないため、型は「その他」になります\n";
    auto diagnostics = [&](const std::string& file, const std::string& kind) {
        std::string text = file + found;
        for (std::size_t at; (at = text.find('%')) != std::string::npos;)
            text.replace(at, 1, kind);
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, file);
        return text;
    };
    const pelmora::GeneratedSource src = pelmora::GenerateSource(pelmora::DefaultSettings(), Sjis(rows));
    const std::string source =
        Utf8(pelmora::JoinBlocksForCopy({src.memMember, src.memConstructor, src.memGetSet}));
    WriteBytes("rows.tsv", rows);
    WriteBytes("sjis.tsv", Sjis(rows));
    struct Case {
        std::string args, input;
        int status;
        std::string out, err;
    };
    const std::string strictEnd = "pelmora-gen: 2 findings in the rows: nothing generated (--strict)\n";
    const Case cases[] = {
        {"", rows, 0, source, diagnostics("standard input", "warning")},
        {"rows.tsv", "", 0, source, diagnostics("rows.tsv", "warning")},
        {"--encoding cp932 sjis.tsv", "", 0, Sjis(source), diagnostics("sjis.tsv", "warning")},
        {"--strict rows.tsv", "", 1, "", diagnostics("rows.tsv", "error") + strictEnd},
        {"--strict -", rows, 1, "", diagnostics("standard input", "error") + strictEnd},
        {"--strict --class Bean rows.tsv", "", 1, "", diagnostics("rows.tsv", "error") + strictEnd},
        {"--strict", "Address\t住所\tString\r\n", 0, ReadBytes(DataPath("engine/example1-all.utf8.ref")), ""},
        {"--strict --block member", "a\tA\tint\r\na\tB\tint\r\n", 1, "",
         "standard input:2:1: error: 項目名「a」は1行目と同じです（メンバ名が重複します）\n"
         "pelmora-gen: 1 finding in the rows: nothing generated (--strict)\n"},
        // Checks look at the rows only where rows are generated.
        {"--strict --print-rows", rows, 0, rows, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const GenResult r = RunGen(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out == c.out) << r.out;
        EXPECT_EQ(r.err, c.err);
    }
    // A whole class is still written beside the warnings.
    const GenResult cls = RunGen("--class Bean rows.tsv");
    EXPECT_EQ(cls.status, 0);
    EXPECT_NE(cls.out.find("public class Bean"), std::string::npos);
    EXPECT_EQ(cls.err, diagnostics("rows.tsv", "warning"));
}

// Rows read in several parts: lines are counted from the start of the input, and names are
// compared across parts.
TEST_F(PelmoraGen, FindingsFarIntoTheRowsNameTheirLine) {
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += "item" + std::to_string(i) + "\tsetsumei\tString\r\n";
    rows += "item7\tagain\tString\r\n";
    const GenResult r = RunGen("", rows);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "standard input:100001:1: warning: 項目名「item7」は8行目と同じです（メンバ名が重複します）\n");
}

// Many findings, more than standard error is given at once: every line comes out once, in order.
TEST_F(PelmoraGen, ManyFindingsComeOutWholeAndInOrder) {
    std::string rows, expected;
    for (int i = 1; i <= 3000; ++i) {
        rows += std::to_string(i) + "x\tB\tint\r\n";
        expected += "standard input:" + std::to_string(i) + ":1: warning: 項目名「" + std::to_string(i) +
                    "x」は「" + std::to_string(i).substr(0, 1) +
                    "」で始まっているため、Javaの名前になりません\n";
    }
    const GenResult r = RunGen("--block constructor", rows);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err == expected) << r.err.size() << " bytes, " << expected.size() << " expected";
}

// Findings whose messages differ in a few bytes only, coming again and again in turn, and
// messages longer than any other: each line names its own value, however the lines before it
// were made.
TEST_F(PelmoraGen, RepeatedFindingsEachNameTheirOwnValue) {
    const std::string same(30, 'x');
    const std::string longValue(300, 'y');
    struct Case {
        std::string name;
        std::vector<std::string> notations; // taken in turn, row after row
    };
    const Case cases[] = {
        {"differing in one byte far from either end", {same + "A" + same, same + "B" + same}},
        {"differing in length only", {same, same + "x", same + "xx"}},
        {"longer than a message is kept", {longValue + "1", longValue + "2", "tiny"}},
        {"Japanese, differing in one character", {"型名一", "型名二", "型名一"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string rows, expected;
        for (int i = 1; i <= 200; ++i) {
            const std::string item = "item" + std::to_string(i);
            const std::string& notation = c.notations[static_cast<std::size_t>(i) % c.notations.size()];
            rows += item + "\tB\t" + notation + "\r\n";
            expected += "standard input:" + std::to_string(i) + ":" + std::to_string(item.size() + 4) +
                        ": warning: データ型「" + notation +
                        "」は型の表にないため、型は「その他」になります\n";
        }
        const GenResult r = RunGen("--block constructor", rows);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err == expected) << r.err.substr(0, 2000);
    }
}

// A finding names the value as the rows have it; bytes a terminal would act on are shown escaped,
// as in any complaint, and the Japanese around them as it is.
TEST_F(PelmoraGen, FindingsShowTheValuesBytesEscaped) {
    struct Case {
        std::string row, line;
    };
    const Case cases[] = {
        {"a\\b\tA\tint\r\n",
         "standard input:1:1: warning: 項目名「a\\\\b」に、Javaの名前に使えない文字 「\\\\」 があります\n"},
        {"x\x01y\tB\tint\r\n", "standard input:1:1: warning: 項目名「x\\x01y」に、Javaの名前に使えない文字 "
                               "制御文字（U+0001） があります\n"},
        {"\xE2\x80\x95z\tq\tint\r\n",
         "standard input:1:1: warning: 項目名「―z」に、Javaの名前に使えない文字 「―」 があります\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.row));
        const GenResult r = RunGen("--block constructor", c.row);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, c.line);
    }
}

// A character that cannot be used, far into the rows (in a later part): its line is counted from
// the start of the input, and nothing is written.
TEST_F(PelmoraGen, UnusableCharacterFarIntoTheRowsNamesItsLine) {
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += "item" + std::to_string(i) + "\tsetsumei\tString\r\n";
    struct Case {
        std::string args, lastRow, messagePart;
    };
    const Case cases[] = {
        {"", "bad\t\xC2\xA5\tint\r\n", "U+00A5 '\xC2\xA5' at line 100001, column 5"},
        {"--encoding cp932", "bad\t\x82\tint\r\n", "byte 0x82 at line 100001, column 5"},
        {"--encoding cp932", "bad\t\x85\x40\tint\r\n", "bytes 0x85 0x40 at line 100001, column 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.messagePart);
        const GenResult r = RunGen(c.args, rows + c.lastRow);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
    }
}

// Whatever bytes an argument, a file name or a settings text brings, a complaint is one line and
// shows them: control characters and bytes that are no UTF-8 as \xNN, a backslash doubled.
TEST_F(PelmoraGen, ComplaintsShowTheBytesTheyEchoEscapedOnOneLine) {
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string messagePart;
    };
    const Case cases[] = {
        {{"--frobnicate\n2"}, 2, "unknown option '--frobnicate\\x0A2'"},
        {{"rows\r\nx.tsv"}, 1, "cannot open 'rows\\x0D\\x0Ax.tsv'"},
        {{"--encoding", "\xFF\x1B[31m"}, 2, "unknown encoding '\\xFF\\x1B[31m'"},
        {{"--settings", "a\xC2\x85\xE2\x80\xA8"
                        "b.ini"},
         1,
         "settings file 'a\\u0085\\u2028b.ini'"},
        {{"--class", "Bad\tName"}, 2, "--class 'Bad\\x09Name' is not a valid Java class name"},
        {{"back\\slash.tsv"}, 1, "cannot open 'back\\\\slash.tsv'"},
        {{"日本語\x7F.tsv"}, 1, "cannot open '日本語\\x7F.tsv'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::Visible(c.messagePart));
        const GenResult r = RunGen(c.args, "Address\tx\tString\r\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << test::Visible(r.err);
        EXPECT_EQ(r.err.find_first_of("\r\x0B\x0C\x1B"), std::string::npos) << test::Visible(r.err);
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << test::Visible(r.err);
    }
}

// What only the built program shows.
class PelmoraGenProcess : public CliTest {
  protected:
    CommandResult Run(const std::string& command, std::string_view stdinText = {}) {
        return RunCommand(command, dir_.path(), stdinText);
    }
    const std::string exe_ = PELMORA_GEN_EXE;
};

TEST_F(PelmoraGenProcess, ExitStatusAndStreams) {
    const CommandResult ok = Run(exe_, "Address\t住所\tString\r\n");
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, ReadBytes(DataPath("engine/example1-all.utf8.ref")));

    const CommandResult usage = Run(exe_ + " --frobnicate");
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");

    // Standard input that cannot be read: a message and status 1, not an abort.
    const CommandResult dir = Run("(" + exe_ + " </)");
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.out, "");
    EXPECT_EQ(dir.err, "pelmora-gen: cannot read standard input: Is a directory\n");

    // Standard output that cannot take the text: status 1, not a success.
    for (const std::string args : {"--help", "-"}) {
        const CommandResult full = Run("(" + exe_ + " " + args + " >/dev/full)", "Address\t住所\tString\r\n");
        EXPECT_EQ(full.status, 1) << args;
        EXPECT_EQ(full.err, "pelmora-gen: cannot write standard output\n") << args;
    }
}

// Findings and source going to one place (a file, a pipe): the findings come first, all of them,
// as if the rows were checked before generating. Going to two places, each keeps its own order;
// a standard output that fails loses none of the findings.
TEST_F(PelmoraGenProcess, FindingsBeforeTheSourceWhereBothStreamsMeet) {
    const auto [rows, findings] = UnknownTypeRows(20000);
    WriteBytes("rows.tsv", rows);
    const CommandResult apart = Run(exe_ + " rows.tsv");
    ASSERT_EQ(apart.status, 0);
    EXPECT_TRUE(apart.err == findings) << apart.err.size();
    for (const std::string redirect : {" >both.txt 2>&1", " 2>&1 | cat >both.txt"}) {
        SCOPED_TRACE(redirect);
        const CommandResult both = Run("(" + exe_ + " rows.tsv" + redirect + ")");
        EXPECT_EQ(both.status, 0);
        EXPECT_TRUE(ReadBytes("both.txt") == findings + apart.out) << ReadBytes("both.txt").size();
    }
    const CommandResult full = Run("(" + exe_ + " rows.tsv >/dev/full)");
    EXPECT_EQ(full.status, 1);
    EXPECT_TRUE(full.err == findings + "pelmora-gen: cannot write standard output\n") << full.err.size();
}

} // namespace
} // namespace pelmora::test
