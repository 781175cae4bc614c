/*
 * Runs the built pelmora-gen program and checks its exit status, standard output and standard
 * error. Expected text comes from reference files, or from GenerateSource called in this process
 * for input too large to keep as a file. The status tells the kind of failure: 0 for success, 1
 * for input or output that cannot be used, 2 for a wrong command line. A complaint is a single
 * line on standard error that begins with the program's name.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "GenerationSettings.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace {

using pelmora::test::DataPath;
using pelmora::test::ReadBytes;

using Result = pelmora::test::CommandResult;

// Runs pelmora-gen with `stdinText` on standard input.
Result RunGen(const std::string& args, const std::string& stdinText = "") {
    // The command line goes through a shell, as the quotes and redirections in these tests
    // require, so a path in args must be quoted by the caller. The program's own path comes from
    // the build.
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
    // The literal is split after the mark because A and d are hexadecimal digits: \xBFAdd would be
    // read as one escape.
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
    // A value may follow its option after a blank or after "=", and "-" stands for standard input.
    // The encoding applies to both sides: code page 932 rows give code page 932 source. The last
    // row needs no line break.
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
    // Two empty outputs would also be equal, so this first shows that fields were generated.
    EXPECT_NE(utf8.out.find("\tprivate "), std::string::npos);
    EXPECT_EQ(pelmora::test::Sjis(utf8.out), sjis.out);
}

TEST(PelmoraGen, ErrorsWriteNothingToStandardOutput) {
    struct Case {
        std::string args, input;
        int status;
        std::string messagePart;
    };
    // A wrong command line gives status 2, unusable input status 1. The column counts the tab: b,
    // a, d and the tab are 1 to 4, so U+00A5 stands in column 5. The good row before it must not
    // be written either.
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
        // The first line break is also the last byte, so the message is exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }

    // Standard input that cannot be read: a message and status 1, not an abort.
    const Result dir = pelmora::test::RunCommand("(" + std::string(PELMORA_GEN_EXE) + " </)",
                                                 std::filesystem::current_path());
    // The shell can open / as standard input, but reading a directory fails with EISDIR, whose
    // text ends the message.
    EXPECT_EQ(dir.status, 1);
    EXPECT_EQ(dir.out, "");
    EXPECT_EQ(dir.err, "pelmora-gen: cannot read standard input: Is a directory\n");

    // Standard output that cannot take the text: status 1, not a success.
    for (const std::string args : {"--help", "-"}) {
        // Every write to /dev/full fails for lack of space. Text this short can sit in a buffer
        // until the final flush, so the failure may show only there.
        const Result full =
            pelmora::test::RunCommand("(" + std::string(PELMORA_GEN_EXE) + " " + args + " >/dev/full)",
                                      std::filesystem::current_path(), "Address\t住所\tString\r\n");
        EXPECT_EQ(full.status, 1) << args;
        EXPECT_EQ(full.err, "pelmora-gen: cannot write standard output\n") << args;
    }
}

TEST(PelmoraGen, HelpExplainsTheCommand) {
    const Result r = RunGen("--help");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: pelmora-gen"), std::string::npos);
    EXPECT_NE(r.out.find("--encoding"), std::string::npos);
    EXPECT_NE(r.out.find("--block"), std::string::npos);
}

// Rows of some megabytes: read in parts, generated and written piece by piece, and still the bytes
// the window's generation gives, for every block, from a file and from standard input, in both
// encodings.
TEST(PelmoraGen, LargeInputGivesTheSameSourceAsGeneratingWhole) {
    std::string utf8Rows;
    // Every third row differs: it ends in LF alone and describes itself with a keyword and ー,
    // whose second byte is the code of "[".
    for (int i = 0; i < 15000; ++i)
        utf8Rows += "item" + std::to_string(i) + (i % 3 ? "\t説明\tString\r\n" : "\t[説明]ー\tint\n");
    // One line longer than a part: it stays whole.
    utf8Rows += "long" + std::string(1200000, 'x') + "\t長い\tint\r\n";
    // The expected blocks are made whole, in code page 932. The program's UTF-8 output is compared
    // with their conversion.
    const std::string sjisRows = pelmora::test::Sjis(utf8Rows);
    const pelmora::GeneratedSource whole = pelmora::GenerateSource(pelmora::DefaultSettings(), sjisRows);
    const std::string all =
        pelmora::JoinBlocksForCopy({whole.memMember, whole.memConstructor, whole.memGetSet});
    // The process id keeps test runs going on at the same time from sharing the file.
    const auto file =
        std::filesystem::temp_directory_path() / ("pelmora-large-" + std::to_string(::getpid()));
    pelmora::test::WriteBytes(file, utf8Rows);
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
        const Result fromFile = RunGen(c.args + " '" + file.string() + "'");
        EXPECT_EQ(fromFile.status, 0) << fromFile.err;
        // Comparing inside EXPECT_TRUE prints only the size on a difference, not megabytes of
        // source.
        EXPECT_TRUE(fromFile.out == pelmora::test::Utf8(*c.expectedSjis)) << fromFile.out.size();
    }
    const Result fromStdin = RunGen("", utf8Rows);
    EXPECT_TRUE(fromStdin.out == pelmora::test::Utf8(all)) << fromStdin.err;
    const Result cp932 = RunGen("--encoding cp932 --block getset", sjisRows);
    EXPECT_EQ(cp932.status, 0) << cp932.err;
    EXPECT_TRUE(cp932.out == whole.memGetSet) << cp932.out.size();
    // Only EXPECTs stand above, so a failed check still gets here and the file is removed.
    std::filesystem::remove(file);
}

// A character that code page 932 cannot hold, far into the rows (in a later part): its line is
// counted from the start of the input, and nothing is written.
TEST(PelmoraGen, UnconvertibleCharacterFarIntoTheRowsNamesItsLine) {
    std::string rows;
    for (int i = 0; i < 100000; ++i)
        rows += "item" + std::to_string(i) + "\t説明\tString\r\n";
    rows += "bad\t\xC2\xA5\tint\r\n";
    const Result r = RunGen("", rows);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("at line 100001, column 5"), std::string::npos) << r.err;
}

} // namespace
