// pelmora-gen with settings files, run in-process in a scratch folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "SettingsFile.h"
#include "SourceGenerator.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using test::GenResult;
using test::ReadBytes;
using test::RunGen;
using test::Sjis;
using test::WriteBytes;

// Runs the generator in-process with settings files and compares its exit status, both output
// streams and the files left in the scratch folder with what is expected. Most tests start from
// the bytes of a shared sample, edit a key in memory, write the result to the scratch folder and
// name it on the command line by its relative name. Expected output comes from reference files,
// literals or the library's own loader and generator. One test instead starts the built program
// under strace, because a save can only be killed in a separate process.
class PelmoraGenSettings : public test::CliTest {};

TEST_F(PelmoraGenSettings, SaveSettingsWritesTheSampleAndGeneratesNothing) {
    const GenResult r = RunGen("--save-settings new.ini");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(ReadBytes(dir_ / "new.ini"), ReadBytes(test::DataPath("settings/sample.ini")));
}

// The method naming reaches pelmora-gen through the settings file, and so do the checks' names.
TEST_F(PelmoraGenSettings, MethodNameTypeFromTheSettingsFile) {
    std::string ini = ReadBytes(test::DataPath("settings/sample.ini"));
    const std::string initValue = "InitValue=";
    // A replaced length of 0 makes this an insertion just before InitValue, so the new key joins
    // that key's section. Were InitValue missing, find would give npos and replace would throw,
    // failing the test.
    ini.replace(ini.find(initValue), 0, "MethodNameType=1\r\n");
    WriteBytes(dir_ / "beans.ini", ini);
    // Rows 1 and 3 differ only in the case of their first letter. With MethodNameType=1 both give
    // getEMail and setEMail, hence the two warnings placed at 3:1.
    const std::string rows = "eMail\tA\tString\r\nactive\tB\tboolean\r\nEMail\tC\tString\r\n";
    const GenResult r = RunGen("--settings beans.ini --block getset", rows);
    EXPECT_EQ(r.status, 0);
    for (const char* name : {"getEMail()", "setEMail(", "isActive()", "setActive("})
        EXPECT_NE(r.out.find(name), std::string::npos) << name;
    EXPECT_EQ(r.err, "standard input:3:1: warning: getメソッド名「getEMail」は1行目と同じです\n"
                     "standard input:3:1: warning: setメソッド名「setEMail」は1行目と同じです\n");
    // The same rows without the settings file: names are prefixed as they stand, so geteMail and
    // getEMail differ and nothing is reported.
    const GenResult asWritten = RunGen("--block getset", rows);
    EXPECT_NE(asWritten.out.find("geteMail()"), std::string::npos);
    EXPECT_NE(asWritten.out.find("getactive()"), std::string::npos);
    EXPECT_EQ(asWritten.err, "");
}

TEST_F(PelmoraGenSettings, GeneratesWithTheLoadedSettings) {
    // Comma-separated rows, brace on its own line, a fixed parameter name, another column order.
    std::string ini = ReadBytes(test::DataPath("settings/sample.ini"));
    // Changes the first match only, and throws if the text is absent, so a sample that has changed
    // cannot silently leave a setting unedited.
    auto set = [&](const std::string& from, const std::string& to) {
        ini.replace(ini.find(from), from.size(), to);
    };
    set(Sjis("DocStyle=項目名,説明,データ型"), Sjis("DocStyle=データ型,項目名,説明"));
    set("Separate=0", "Separate=1");
    set("Scope=1", "Scope=0");
    set("ParamNameType=1", "ParamNameType=0");
    set("ParamName_FixName=pValue", "ParamName_FixName=newValue");
    WriteBytes(dir_ / "my.ini", ini);
    WriteBytes(dir_ / "rows.csv", "String,Address,住所\r\nint,Count,件数\r\n");

    const GenResult r = RunGen("--settings my.ini rows.csv");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    GenerationSettings s = DefaultSettings();
    ASSERT_TRUE(LoadSettings(dir_ / "my.ini", s).Complete());
    // The library works on code page 932 text while the command reads and writes UTF-8 by default,
    // so the rows are converted going in and the joined blocks coming out.
    const GeneratedSource src = GenerateSource(s, Sjis("String,Address,住所\r\nint,Count,件数\r\n"));
    std::string expected;
    ASSERT_TRUE(
        cp932::ToUtf8(JoinBlocksForCopy({src.memMember, src.memConstructor, src.memGetSet}), expected));
    EXPECT_EQ(r.out, expected);
    // Both sides of the comparison above use the same loader and generator, so a setting ignored
    // by both would still match. These searches look for its effect directly.
    EXPECT_NE(r.out.find("newValue"), std::string::npos);
    EXPECT_NE(r.out.find("住所"), std::string::npos);

    const GenResult defaults = RunGen("rows.csv");
    EXPECT_NE(defaults.out, r.out);
}

TEST_F(PelmoraGenSettings, LoadThenSaveNormalisesAFileKeepingWhatItDoesNotKnow) {
    // The run loads and saves one path, so it works on a copy and the reference data stays
    // untouched.
    WriteBytes(dir_ / "old.ini", ReadBytes(test::DataPath("settings/legacy.ini")));
    const GenResult r = RunGen("--settings old.ini --save-settings old.ini");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(ReadBytes(dir_ / "old.ini"), ReadBytes(test::DataPath("settings/legacy-saved.ini")));
}

TEST_F(PelmoraGenSettings, ErrorsWriteNothingToStandardOutput) {
    fs::create_directory(dir_ / "folder.ini");
    std::string noItemName = ReadBytes(test::DataPath("settings/sample.ini"));
    const std::string docStyle = Sjis("DocStyle=項目名,説明,データ型");
    noItemName.replace(noItemName.find(docStyle), docStyle.size(), Sjis("DocStyle=説明,データ型"));
    WriteBytes(dir_ / "noitem.ini", noItemName);
    WriteBytes(dir_ / "locked.ini", "[Mine]\r\nk=v\r\n");
    fs::permissions(dir_ / "locked.ini", fs::perms::owner_read);
    WriteBytes(dir_ / "rows.tsv", "Address\tx\tString\r\n");
    // A settings file is read as it is: a template with a byte that is no code page 932 must not
    // reach the source in either encoding.
    std::string badTemplate = ReadBytes(test::DataPath("settings/sample.ini"));
    const std::string firstLine = "[CommentMember]\r\n0=\t/**";
    // The stray byte follows a tab, a slash and two asterisks, which puts it at column 5 of the
    // generated line, as the expected messages say.
    badTemplate.replace(badTemplate.find(firstLine), firstLine.size(), firstLine + "\x82");
    WriteBytes(dir_ / "badtemplate.ini", badTemplate);

    struct Case {
        std::string args;
        // 2 stands for a command line that is wrong in itself, 1 for a file or text that cannot be
        // used.
        int status;
        std::string errorText;
    };
    const Case cases[] = {
        {"--settings missing.ini rows.tsv", 1, "settings file 'missing.ini' does not exist"},
        {"--settings folder.ini rows.tsv", 1, "cannot read folder.ini: is a folder"},
        {"--settings noitem.ini rows.tsv", 1, "has no \"項目名\" (item name) column"},
        {"--save-settings locked.ini", 1, "cannot save locked.ini: the file is read-only"},
        {"--save-settings folder.ini", 1, "cannot save folder.ini: is a folder"},
        {"--save-settings new.ini rows.tsv", 2, "give no input file"},
        {"--settings", 2, "--settings needs a value"},
        {"--encoding cp932 --settings badtemplate.ini rows.tsv", 1,
         "generated text: byte 0x82 at line 1, column 5 starts a double-byte character"},
        {"--settings badtemplate.ini rows.tsv", 1, "generated text: byte 0x82 at line 1, column 5"},
    };
    for (const Case& c : cases) {
        const GenResult r = RunGen(c.args);
        EXPECT_EQ(r.status, c.status) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        EXPECT_NE(r.err.find(c.errorText), std::string::npos) << c.args << "\n" << r.err;
    }
    // Checked after the loop, since the refused saves must have run by now: the locked file keeps
    // its bytes and new.ini was never created.
    EXPECT_EQ(ReadBytes(dir_ / "locked.ini"), "[Mine]\r\nk=v\r\n");
    EXPECT_FALSE(fs::exists(dir_ / "new.ini"));
    // Saving needs no item-name column: it generates nothing.
    EXPECT_EQ(RunGen("--settings noitem.ini --save-settings copy.ini").status, 0);
    EXPECT_EQ(ReadBytes(dir_ / "copy.ini"), noItemName);
}

// The outside reproduction of a killed save: strace kills the built pelmora-gen at one system call
// of its save. The file is left as it was with at most one temporary file, and the next save leaves
// nothing beside the file.
TEST_F(PelmoraGenSettings, SaveKilledAtASystemCallLeavesNothingAfterTheNextSave) {
    // Tracing may be forbidden where the tests run, so a harmless command is tried first.
    if (test::RunCommand("strace -f -qq -o /dev/null true", dir_.path()).status != 0)
        GTEST_SKIP() << "strace cannot trace here";
    struct Case {
        const char* calls;
        std::size_t debris; // temporary files right after the kill
    };
    // The rename case lists three calls because which one is made depends on the platform's
    // library.
    const Case cases[] = {
        {"fsync", 0},
        {"linkat", 0},
        {"rename,renameat,renameat2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls);
        // A new folder for each case keeps one kill's leftovers out of the next count.
        test::TempDir dir;
        fs::create_directory(dir / "k");
        WriteBytes(dir / "k" / "P.ini", "[Mine]\r\nk=v\r\n");
        const test::CommandResult killed =
            test::RunCommand(std::string("strace -f -qq -o /dev/null -e inject=") + c.calls +
                                 ":signal=KILL " + PELMORA_GEN_EXE + " --save-settings k/P.ini",
                             dir.path());
        // Also shows that the kill took place: had the save never made the call, it would have
        // finished with status 0.
        EXPECT_NE(killed.status, 0);
        EXPECT_EQ(ReadBytes(dir / "k" / "P.ini"), "[Mine]\r\nk=v\r\n");
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir / "k"))
            ++entries;
        // The 1 is P.ini itself, so the rename case expects 2 entries.
        EXPECT_EQ(entries, 1 + c.debris);

        // The path is built from dir because the in-process run resolves relative names in the
        // fixture's folder, not in this case's own.
        const GenResult again =
            RunGen(std::vector<std::string>{"--save-settings", (dir / "k" / "P.ini").string()});
        ASSERT_EQ(again.status, 0) << again.err;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir / "k"))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"P.ini"});
        // Searching backwards from position 0 can match only at the start, so this tests a prefix:
        // the unknown section stays first and the saved options follow it.
        EXPECT_EQ(ReadBytes(dir / "k" / "P.ini").rfind("[Mine]\r\nk=v\r\n[Option]\r\n", 0), 0u);
    }
}

TEST_F(PelmoraGenSettings, HelpNamesBothOptions) {
    const GenResult r = RunGen("--help");
    EXPECT_EQ(r.status, 0);
    // The longer option has a single dash before "settings", so it cannot satisfy this search by
    // itself.
    EXPECT_NE(r.out.find("--settings FILE"), std::string::npos);
    EXPECT_NE(r.out.find("--save-settings FILE"), std::string::npos);
}

} // namespace
} // namespace pelmora
