#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestSupport.h"

namespace {

using pelmora::test::DataPath;
using pelmora::test::ReadBytes;

using Result = pelmora::test::CommandResult;

// Runs pelmora-gen with `stdinText` on standard input.
Result RunGen(const std::string& args, const std::string& stdinText = "") {
    return pelmora::test::RunCommand(std::string(PELMORA_GEN_EXE) + " " + args,
                                     std::filesystem::current_path(), stdinText);
}

TEST(PelmoraGen, WorkedExample1FromStandardInput) {
    const Result r = RunGen("", "Address\t住所\tString\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-all.utf8.ref")));
    EXPECT_EQ(r.err, "");
}

TEST(PelmoraGen, ByteOrderMarkOfUtf8InputIsSkipped) {
    const Result r = RunGen("", "\xEF\xBB\xBF"
                                "Address\t住所\tString\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-all.utf8.ref")));
}

TEST(PelmoraGen, BlocksAndEncodings) {
    const std::string cp932Row = pelmora::test::Sjis("Address\t住所\tString\r\n");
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
        const Result r = RunGen(c.args, c.input);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, ReadBytes(DataPath(c.expectedFile)));
    }
}

TEST(PelmoraGen, SampleFileInBothEncodingsGivesTheSameSource) {
    const Result utf8 = RunGen("'" + DataPath("engine/sheet-rows.utf8.tsv") + "'");
    const Result sjis = RunGen("--encoding cp932 '" + DataPath("engine/sheet-rows.cp932.tsv") + "'");
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    ASSERT_EQ(sjis.status, 0) << sjis.err;
    EXPECT_NE(utf8.out.find("\tprivate "), std::string::npos);
    EXPECT_EQ(pelmora::test::Sjis(utf8.out), sjis.out);
}

TEST(PelmoraGen, ErrorsWriteNothingToStandardOutput) {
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
        {"/nonexistent/rows.tsv", "", 1, "cannot open '/nonexistent/rows.tsv'"},
        {"/", "", 1, "cannot read '/'"},
        {"", "ok\tfine\tint\r\nbad\t\xC2\xA5\tint\r\n", 1, "U+00A5 '\xC2\xA5' at line 2, column 5"},
        {"", "bad\xFF", 1, "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunGen(c.args, c.input);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.messagePart), std::string::npos) << r.err;
        // Every complaint is one line.
        EXPECT_EQ(r.err.find("pelmora-gen: "), 0u) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }

    // Standard input that cannot be read: a message and status 1, not an abort.
    const Result dir = pelmora::test::RunCommand("(" + std::string(PELMORA_GEN_EXE) + " </)",
                                                 std::filesystem::current_path());
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.out, "");
    EXPECT_EQ(dir.err, "pelmora-gen: cannot read standard input: Is a directory\n");

    // Standard output that cannot take the text: status 1, not a success.
    for (const std::string args : {"--help", "-"}) {
        const Result full =
            pelmora::test::RunCommand("(" + std::string(PELMORA_GEN_EXE) + " " + args + " >/dev/full)",
                                      std::filesystem::current_path(), "Address\t住所\tString\r\n");
        EXPECT_EQ(full.status, 1) << args;
        EXPECT_EQ(full.err, "pelmora-gen: cannot write standard output\n") << args;
    }
}

// The class of worked example 1 in UTF-8 with LF line ends.
std::string Example1ClassUtf8(bool lf) {
    std::string text = pelmora::test::Utf8(ReadBytes(DataPath("engine/example1-class.cp932.ref")));
    if (lf)
        for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
            text.erase(at, 1);
    return text;
}

TEST(PelmoraGen, ClassToStandardOutputOrAFile) {
    const std::string row = "Address\t住所\tString\r\n";
    const std::string names = "--class Customer --package com.example --class-comment 顧客";
    Result r = RunGen(names, row);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Example1ClassUtf8(false));
    r = RunGen(names + " --encoding cp932", pelmora::test::Sjis(row));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ReadBytes(DataPath("engine/example1-class.cp932.ref")));

    const auto dir =
        std::filesystem::temp_directory_path() / ("pelmora-gen-class-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    r = RunGen(names + " --line-ends lf --out '" + (dir / "src").string() + "'", row);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(dir / "src" / "Customer.java"), Example1ClassUtf8(true));
    // The file is named as the class, Japanese names included, and javac takes it.
    r = RunGen("--class 顧客 --encoding cp932 --out '" + dir.string() + "'", pelmora::test::Sjis(row));
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(std::filesystem::exists(dir / "顧客.java"));
    if (pelmora::test::HaveJavac()) {
        const Result javac = pelmora::test::Javac({dir / "src" / "Customer.java"}, "UTF-8", dir);
        EXPECT_EQ(javac.status, 0) << javac.out;
        const Result javac932 = pelmora::test::Javac({dir / "顧客.java"}, "windows-31j", dir);
        EXPECT_EQ(javac932.status, 0) << javac932.out;
    }
    std::filesystem::remove_all(dir);
}

TEST(PelmoraGen, BadClassArgumentsWriteNothing) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("pelmora-gen-bad-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::string out = " --out '" + dir.string() + "'";
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {"--class 2Bean", 2, "--class '2Bean' is not a valid Java class name: '2' cannot stand there"},
        {"--class int", 2, "'int' is a Java keyword"},
        {"--class var", 2, "'var' cannot name a class"},
        {"--class ''", 2, "class name: it is empty"},
        {"--class 'My Bean'", 2, "' ' cannot stand there"},
        {"--class Bean --package com..example", 2, "package name: a part between dots is empty"},
        {"--class Bean --package com.class", 2, "'class' is a Java keyword"},
        {"--class Bean --class-comment 'a */ b'", 2, "must not hold \"*/\""},
        {"--class Bean --class-comment \"$(printf 'a\\nb')\"", 2, "must be one line"},
        {"--class Bean --class-comment 😀", 2, "U+1F600"},
        {"--class Bean --block member", 2, "--block cannot go with --class"},
        {"--package a.b", 2, "belong to --class"},
        {"--class Bean --line-ends cr", 2, "unknown line ends 'cr'"},
        // Known only once the rows are read: the default type table's List is imported.
        {"--class List", 1, "is the name of a type the class imports (java.util.List)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = RunGen(c.args + out, "a\tA\tList\r\n");
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir));
    }
    std::filesystem::remove_all(dir);
}

TEST(PelmoraGen, HelpExplainsTheCommand) {
    const Result r = RunGen("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: pelmora-gen"), std::string::npos);
    EXPECT_NE(r.out.find("--encoding"), std::string::npos);
    EXPECT_NE(r.out.find("--block"), std::string::npos);
    EXPECT_NE(r.out.find("--class NAME"), std::string::npos);
}

} // namespace
