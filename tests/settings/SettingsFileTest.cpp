/*
 * Checks that generation settings survive being stored as INI text and loaded back, and that
 * saving never damages the file it replaces. StoreSettings and ApplySettings are tried on
 * documents in memory, SaveSettings and LoadSettings on files in temporary folders. The sample
 * text is the reference: most expected files are that text with one piece exchanged, and expected
 * settings start from the defaults. Loads mostly run over Before(), whose fields differ from the
 * defaults, so a field the load skips shows its old value. Save failures come from injected
 * faults, file permissions or a child process killed in the middle of a save; injected faults have
 * to be cleared before the next ordinary save.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileAccess.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"
#include "SourceGenerator.h"
#include "TextEncoding.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::Sjis;
using test::TempDir;
using test::Visible;
using test::WriteBytes;

// The file that saving the default settings to a new file writes (in UTF-8 here, LF for CR LF).
const std::string kSampleUtf8 = R"([Option]
DocStyle=項目名,説明,データ型
Separate=0
Scope=1
NullCase=1
ParamNameType=1
ParamName_FixName=pValue
ParamName_Prefix=p,
DataType=データ型,String,boolean,int,short,double,List,Vector,Boolean,Integer,Short,Long,Double,その他,,,,,,,
Notation=表記方法,String,boolean,int,short,double,List,Vector,Boolean,Integer,Short,Long,Double,X,,,,,,,
InitValue=初期値,"""""",false,0,0,0,null,null,false,0,0,0L,0.0,null,,,,,,,
[CommentMember]
0=	/**
1=	 * <p>[説明]</p>
2=	 */
[CommentGet]
0=	/**
1=	 * <p>[説明]取得メソッド</p>
2=	 *
3=	 * @return    [説明]
4=	 * @exception なし
5=	 */
[CommentSet]
0=	/**
1=	 * <p>[説明]設定メソッド</p>
2=	 *
3=	 * @param [パラメタ名] [説明]
4=	 * @exception なし
5=	 */
)";

// UTF-8 text with LF line ends to the bytes of a settings file.
std::string FileBytes(std::string utf8) {
    std::string crlf;
    for (char c : utf8) {
        // The input must hold bare LF, since a CR already there would be doubled. Line ends are
        // widened before the conversion, while the text is still UTF-8 and an LF byte can be
        // nothing but a line end.
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return Sjis(crlf);
}

// Exchanges the one place where `from` stands. It throws when the text is missing or stands twice,
// because a row whose pattern no longer matches the sample would otherwise test the unchanged
// sample and might pass. The second search starts one byte after the first hit, so overlapping
// hits count too.
std::string Replace(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos || text.find(from, at + 1) != std::string::npos)
        throw std::logic_error("not found once: " + std::string(from));
    return text.replace(at, from.size(), to);
}

// The sample with one section's lines (header included) replaced by `body`.
std::string WithSection(std::string text, std::string_view name, std::string_view body) {
    // A name without a section ends in an out_of_range exception from replace, as the start is
    // then npos.
    const std::string header = "[" + std::string(name) + "]\n";
    const auto start = text.find(header);
    // The section ends at the LF before the next line that starts with "[". Adding 1 takes that LF
    // into the replaced part, so the next header keeps its own line when `body` is empty. The last
    // section runs to the end of the text. A `body` that is to keep the section must bring its own
    // header.
    auto end = text.find("\n[", start + 1);
    end = end == std::string::npos ? text.size() : end + 1;
    return text.replace(start, end - start, body);
}

// Readable form of a whole settings value, so that a mismatch shows which field differs.
std::string Describe(const GenerationSettings& s) {
    // Items stand in brackets so that a list of one empty item, shown as [], differs from an empty
    // list, which shows nothing.
    std::string out = "DocStyle:";
    for (const auto& d : s.DocStyle)
        out += " [" + d + "]";
    out += "\nSeparate " + std::to_string(static_cast<int>(s.Separate)) + " Scope " +
           std::to_string(static_cast<int>(s.Scope)) + " NullCase " +
           std::to_string(static_cast<int>(s.NullCase)) + " ParamNameType " +
           std::to_string(static_cast<int>(s.ParamNameType)) + " MethodNameType " +
           std::to_string(static_cast<int>(s.MethodNameType));
    out += "\nFixName [" + s.FixName + "] Prefix [" + s.ParamPrefix + "] Suffix [" + s.ParamSuffix + "]\n";
    for (std::size_t r = 0; r < s.TypeTable.size(); ++r)
        out += std::to_string(r) + ": [" + s.TypeTable[r].DataType + "] [" + s.TypeTable[r].Notation + "] [" +
               s.TypeTable[r].InitValue + "]\n";
    out += "Member:\n" + s.CommentMember + "Get:\n" + s.CommentGet + "Set:\n" + s.CommentSet;
    out +=
        "Class:\n" + s.ClassTemplate + "ClassName [" + s.ClassName + "] Package [" + s.ClassPackage + "]\n";
    out += "Modified " + std::to_string(s.Modified);
    // Tabs and CRs in the templates would be hard to tell apart in a failure message, so the whole
    // text goes through Visible.
    return Visible(out);
}

// Settings unlike the defaults and unlike the sample in every field, so that a load that leaves a
// field alone shows.
GenerationSettings Before() {
    // A field added to GenerationSettings needs an unusual value here as well, or a load that
    // forgets it would go unnoticed.
    GenerationSettings s = DefaultSettings();
    s.DocStyle = {"old"};
    s.Separate = SeparatorStyle::Comma;
    s.Scope = ScopeStyle::BraceOnOwnLine;
    s.NullCase = NullCaseRule::GuardAgainstNull;
    s.ParamNameType = ParamNaming::FixedName;
    s.MethodNameType = MethodNaming::JavaBeans;
    s.FixName = "oldFix";
    s.ParamPrefix = "oldPre";
    s.ParamSuffix = "oldSuf";
    // The row number is part of each text, so a row left alone and a row filled from its neighbour
    // look different: row 3 holds oldD3, oldN3 and oldI3.
    for (std::size_t r = 0; r < s.TypeTable.size(); ++r)
        s.TypeTable[r] = {"oldD" + std::to_string(r), "oldN" + std::to_string(r), "oldI" + std::to_string(r)};
    s.CommentMember = "old member\r\n";
    s.CommentGet = "old get\r\n";
    s.CommentSet = "old set\r\n";
    s.ClassTemplate = "old class\r\n";
    s.ClassName = "OldName";
    s.ClassPackage = "old.pkg";
    // A load leaves this flag alone, so expected values compared with a load over these settings
    // must set it to true too.
    s.Modified = true;
    return s;
}

// Goes past LoadSettings on purpose: the bytes are parsed as they are, without decoding a marked
// file or asking whether it is a settings file.
GenerationSettings Loaded(const std::string& fileBytes) {
    GenerationSettings s = Before();
    ApplySettings(IniFile::Parse(fileBytes), s);
    return s;
}

TEST(SettingsSample, SavingTheDefaultsToANewFileWritesTheSampleByteForByte) {
    // Other tests use either the text above or the stored sample file, so the two are first shown
    // to hold the same bytes.
    const std::string sample = ReadBytes(test::DataPath("settings/sample.ini"));
    ASSERT_EQ(Visible(FileBytes(kSampleUtf8)), Visible(sample));

    TempDir dir;
    const fs::path file = dir / "Pelmora.ini";
    const SaveResult saved = SaveSettings(file, DefaultSettings());
    ASSERT_TRUE(saved) << saved.message;
    EXPECT_EQ(Visible(ReadBytes(file)), Visible(sample));

    // Loading over Before() proves that the values come from the file. Over the defaults, a load
    // that did nothing at all would pass.
    GenerationSettings loaded = Before();
    const LoadResult r = LoadSettings(file, loaded);
    EXPECT_EQ(r.reached, LoadReached::End);
    EXPECT_TRUE(r.error.empty());
    GenerationSettings expected = DefaultSettings();
    expected.Modified = true; // the load leaves Modified to its caller
    // The text comparison comes first because it shows which field differs; the comparison after
    // it does not depend on what Describe prints.
    EXPECT_EQ(Describe(loaded), Describe(expected));
    EXPECT_EQ(loaded, expected);
}

TEST(SettingsSample, EmptyTemplateWritesNoSection) {
    GenerationSettings s = DefaultSettings();
    // An empty template is stored by leaving its section out, and a missing comment section loads
    // as an empty template, so the two sides agree. The set template after it must not be
    // affected.
    s.CommentGet.clear();
    IniFile ini;
    ASSERT_TRUE(StoreSettings(s, ini));
    const std::string expected = FileBytes(WithSection(kSampleUtf8, "CommentGet", ""));
    EXPECT_EQ(Visible(ini.Serialize()), Visible(expected));
    GenerationSettings back = Before();
    ApplySettings(ini, back);
    EXPECT_EQ(back.CommentGet, "");
    EXPECT_EQ(back.CommentSet, DefaultSettings().CommentSet);
}

// The class sections stand in a file only while they hold something other than the defaults, so
// that a file of default settings stays as the earlier program wrote it.
TEST(SettingsSample, ClassSectionsOnlyWhenTheyHoldSomething) {
    GenerationSettings s = DefaultSettings();
    s.ClassTemplate = Sjis("class [クラス名] [{]\r\n}\r\n");
    s.ClassName = "Bean";
    IniFile ini;
    ASSERT_TRUE(StoreSettings(s, ini));
    // Template lines become keys numbered from 0, without their line ends. The package is empty
    // here and gets no key of its own.
    EXPECT_EQ(Visible(ini.Serialize()),
              Visible(FileBytes(kSampleUtf8 + "[ClassTemplate]\n0=class [クラス名] [{]\n1=}\n[ClassFile]\n"
                                              "ClassName=Bean\n")));
    // Storing defaults into the same document must take both class sections out again. Merely not
    // writing them would leave the old class name to come back at the next load.
    ASSERT_TRUE(StoreSettings(DefaultSettings(), ini));
    EXPECT_EQ(Visible(ini.Serialize()), Visible(FileBytes(kSampleUtf8)));
}

// The method naming key is written when it says something: for the JavaBeans choice, or to update
// a file that already holds it. A file of default settings gets no key and keeps the earlier
// program's bytes; an old file loaded and saved again gives the same output as before.
TEST(SettingsSample, MethodNameTypeOnlyWhenChosenOrAlreadyThere) {
    // The last line of the Option section, after which a new MethodNameType key is expected. It
    // must match the sample byte for byte, since Replace throws if it does not find it.
    const std::string initValue =
        "InitValue=初期値,\"\"\"\"\"\",false,0,0,0,null,null,false,0,0,0L,0.0,null,,,,,,,\n";
    struct Case {
        const char* what;
        std::string before; // UTF-8, LF; empty: a new file
        MethodNaming naming;
        std::string after;
    };
    // In the last row the key stands below Separate and not where a new key would go. It must be
    // rewritten there, and as 0 rather than removed.
    const Case cases[] = {
        {"new file, default naming", "", MethodNaming::AsWritten, kSampleUtf8},
        {"new file, JavaBeans", "", MethodNaming::JavaBeans,
         Replace(kSampleUtf8, initValue, initValue + "MethodNameType=1\n")},
        {"old file, default naming", kSampleUtf8, MethodNaming::AsWritten, kSampleUtf8},
        {"old file, JavaBeans", kSampleUtf8, MethodNaming::JavaBeans,
         Replace(kSampleUtf8, initValue, initValue + "MethodNameType=1\n")},
        {"key there, back to the default: updated in place",
         Replace(kSampleUtf8, "Separate=0\n", "Separate=0\nMethodNameType=1\n"), MethodNaming::AsWritten,
         Replace(kSampleUtf8, "Separate=0\n", "Separate=0\nMethodNameType=0\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        s.MethodNameType = c.naming;
        // Empty text parses to an empty document, which stands for a new file.
        IniFile ini = IniFile::Parse(FileBytes(c.before));
        ASSERT_TRUE(StoreSettings(s, ini));
        EXPECT_EQ(Visible(ini.Serialize()), Visible(FileBytes(c.after)));
        // Before() holds JavaBeans naming. Getting AsWritten back from a file without the key
        // therefore shows that a missing key resets the field rather than leaving it.
        GenerationSettings back = Before();
        ApplySettings(IniFile::Parse(ini.Serialize()), back);
        EXPECT_EQ(back.MethodNameType, c.naming);
    }
}

TEST(SettingsSample, FileWithoutMethodNameTypeGeneratesTodaysOutput) {
    GenerationSettings s = Before();
    ApplySettings(IniFile::Parse(ReadBytes(test::DataPath("settings/sample.ini"))), s);
    // The columns follow the sample's DocStyle, name, description and type, and are parted by tabs
    // because the sample has Separate=0.
    const GeneratedSource g = GenerateSource(s, Sjis("Address\t住所\tString\r\nactive\t有効\tboolean\r\n"));
    EXPECT_NE(g.memGetSet.find("getAddress()"), std::string::npos);
    // The settings held JavaBeans naming before the load, so the small "a" kept after "get" shows
    // that the file switched it back to names as written.
    EXPECT_NE(g.memGetSet.find("getactive()"), std::string::npos);
    EXPECT_NE(g.memGetSet.find("setactive("), std::string::npos);
    const GeneratedSource one = GenerateSource(s, Sjis("Address\t住所\tString"));
    EXPECT_EQ(one.memGetSet, ReadBytes(test::DataPath("engine/example1-getset.cp932.ref")));
}

enum class LineEnds { CrLf, Lf };

// One row of the load table. `change` turns the defaults into the expected result, so it names
// just what differs from loading the sample. Where a load leaves a field alone, the row has to put
// in the value from Before(), such as oldI3, and not the default.
struct LoadCase {
    const char* name;
    std::string file;                                // UTF-8, LF
    std::function<void(GenerationSettings&)> change; // from the defaults
    LineEnds lineEnds = LineEnds::CrLf;              // how the file on disk ends its lines
};

// A copy made at start-up. It relies on standing below kSampleUtf8, as globals in one source file
// are set up in the order they are written.
const std::string kS = kSampleUtf8;

// Each row: the sample with one thing changed, and what the load gives compared with the defaults.
std::vector<LoadCase> LoadCases() {
    // A number outside the known choices and a value that is no number take different paths:
    // Scope=2 gives 0, while Scope=x and a missing Scope give the default 1. The fallback also
    // depends on the key, as ParamNameType=5 gives 1 but Separate=7 gives 0. A change to one key's
    // rule should therefore be checked against its own rows.
    return {
        {"Sample", kS, [](auto&) {}},
        {"Scope 2 gives 0", Replace(kS, "Scope=1", "Scope=2"),
         [](auto& s) { s.Scope = ScopeStyle::BraceOnOwnLine; }},
        {"Scope x gives the default 1", Replace(kS, "Scope=1", "Scope=x"),
         [](auto& s) { s.Scope = ScopeStyle::BraceAfterHead; }},
        {"Scope missing gives 1", Replace(kS, "Scope=1\n", ""),
         [](auto& s) { s.Scope = ScopeStyle::BraceAfterHead; }},
        {"Scope in hexadecimal", Replace(kS, "Scope=1", "Scope=$0"),
         [](auto& s) { s.Scope = ScopeStyle::BraceOnOwnLine; }},
        {"Separate 7 gives 0", Replace(kS, "Separate=0", "Separate=7"),
         [](auto& s) { s.Separate = SeparatorStyle::Tab; }},
        {"Separate 0x1", Replace(kS, "Separate=0", "Separate=0x1"),
         [](auto& s) { s.Separate = SeparatorStyle::Comma; }},
        {"Separate missing gives 0", Replace(kS, "Separate=0\n", ""),
         [](auto& s) { s.Separate = SeparatorStyle::Tab; }},
        {"NullCase -1 gives 0", Replace(kS, "NullCase=1", "NullCase=-1"),
         [](auto& s) { s.NullCase = NullCaseRule::GuardAgainstNull; }},
        {"NullCase empty gives 1", Replace(kS, "NullCase=1", "NullCase="),
         [](auto& s) { s.NullCase = NullCaseRule::AssignAlways; }},
        {"ParamNameType 5 gives 1", Replace(kS, "ParamNameType=1", "ParamNameType=5"),
         [](auto& s) { s.ParamNameType = ParamNaming::PrefixAndSuffix; }},
        {"ParamNameType -1 gives 1", Replace(kS, "ParamNameType=1", "ParamNameType=-1"),
         [](auto& s) { s.ParamNameType = ParamNaming::PrefixAndSuffix; }},
        {"ParamNameType 0", Replace(kS, "ParamNameType=1", "ParamNameType=0"),
         [](auto& s) { s.ParamNameType = ParamNaming::FixedName; }},
        // Files of the earlier program have no MethodNameType (the Sample row): names as written.
        {"MethodNameType 1", Replace(kS, "InitValue=", "MethodNameType=1\nInitValue="),
         [](auto& s) { s.MethodNameType = MethodNaming::JavaBeans; }},
        {"MethodNameType 0", Replace(kS, "InitValue=", "MethodNameType=0\nInitValue="), [](auto&) {}},
        {"MethodNameType 2 gives 0", Replace(kS, "InitValue=", "MethodNameType=2\nInitValue="), [](auto&) {}},
        {"MethodNameType x gives 0", Replace(kS, "InitValue=", "MethodNameType=x\nInitValue="), [](auto&) {}},
        {"FixName missing", Replace(kS, "ParamName_FixName=pValue\n", ""),
         [](auto& s) { s.FixName = "pValue"; }},
        {"FixName quoted", Replace(kS, "=pValue", "= \"a b\" "), [](auto& s) { s.FixName = "a b"; }},
        {"FixName cut at 2047 bytes", Replace(kS, "=pValue", "=" + std::string(3000, 'v')),
         [](auto& s) { s.FixName = std::string(2047, 'v'); }},
        {"Prefix missing gives p and 0", Replace(kS, "ParamName_Prefix=p,\n", ""),
         [](auto& s) { s.ParamPrefix = "p", s.ParamSuffix = "0"; }},
        {"Prefix holding a comma", Replace(kS, "_Prefix=p,", "_Prefix=a,b,"),
         [](auto& s) { s.ParamPrefix = "a", s.ParamSuffix = "b"; }},
        {"Prefix and suffix empty", Replace(kS, "_Prefix=p,", "_Prefix=,"),
         [](auto& s) { s.ParamPrefix = "", s.ParamSuffix = ""; }},
        {"Prefix without comma", Replace(kS, "_Prefix=p,", "_Prefix=x"),
         [](auto& s) { s.ParamPrefix = "x", s.ParamSuffix = ""; }},
        {"Prefix empty value", Replace(kS, "_Prefix=p,", "_Prefix="),
         [](auto& s) { s.ParamPrefix = "", s.ParamSuffix = ""; }},
        {"DocStyle missing empties the order", Replace(kS, "DocStyle=項目名,説明,データ型\n", ""),
         [](auto& s) { s.DocStyle.clear(); }},
        {"DocStyle taken unexamined", Replace(kS, "=項目名,説明,データ型", "=a,a,説明,zz"),
         [](auto& s) {
             // Neither the repeated name nor the unknown one is dropped, and the order is that of
             // the file.
             s.DocStyle = {"a", "a", Sjis("説明"), "zz"};
         }},
        {"DocStyle of one empty item comes back empty", Replace(kS, "=項目名,説明,データ型", "=\"\""),
         [](auto& s) { s.DocStyle.clear(); }},
        {"DocStyle whose first and last items are quoted loses the outer quotes",
         Replace(kS, "=項目名,説明,データ型", "=\"a b\",\"c d\""),
         [](auto& s) {
             // The value `"a b","c d"` starts and ends with a quote, so reading the key strips
             // that pair and leaves `a b","c d`. The list reader then splits at the blank, takes
             // `b"` as plain text, and finds `"c d` without a closing quote, which gives the rest
             // less its last character: `c ` with its blank.
             s.DocStyle = {"a", "b\"", "c "};
         }},
        {"DataType of 25 items fills rows 0 to 20",
         Replace(kS,
                 "DataType=データ型,String,boolean,int,short,double,List,Vector,Boolean,Integer,Short,Long,"
                 "Double,その他,,,,,,,",
                 "DataType=h,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24"),
         [](auto& s) {
             // The table has 21 rows, so items 21 to 24 of the list have nowhere to go and are
             // dropped.
             s.TypeTable[0].DataType = "h";
             for (int r = 1; r <= 20; ++r)
                 s.TypeTable[r].DataType = std::to_string(r);
         }},
        {"DataType of 3 items leaves rows 3 to 20",
         Replace(kS,
                 "DataType=データ型,String,boolean,int,short,double,List,Vector,Boolean,Integer,Short,Long,"
                 "Double,その他,,,,,,,",
                 "DataType=A,B,C"),
         [](auto& s) {
             // Rows beyond the end of the list keep what they held before the load; they are
             // neither emptied nor set to defaults.
             s.TypeTable[0].DataType = "A", s.TypeTable[1].DataType = "B", s.TypeTable[2].DataType = "C";
             for (int r = 3; r <= 20; ++r)
                 s.TypeTable[r].DataType = "oldD" + std::to_string(r);
         }},
        {"InitValue missing leaves the column",
         Replace(kS, "InitValue=初期値,\"\"\"\"\"\",false,0,0,0,null,null,false,0,0,0L,0.0,null,,,,,,,\n",
                 ""),
         [](auto& s) {
             // A missing column differs from a missing number: nothing is reset, and all 21 rows
             // keep their earlier text.
             for (int r = 0; r <= 20; ++r)
                 s.TypeTable[r].InitValue = "oldI" + std::to_string(r);
         }},
        {"Notation empty leaves the column",
         Replace(kS,
                 "Notation=表記方法,String,boolean,int,short,double,List,Vector,Boolean,Integer,Short,Long,"
                 "Double,X,,,,,,,",
                 "Notation="),
         [](auto& s) {
             // An empty value is a list of no items, so there is nothing to copy into the rows and
             // the result is the same as for a missing key.
             for (int r = 0; r <= 20; ++r)
                 s.TypeTable[r].Notation = "oldN" + std::to_string(r);
         }},
        {"Comment section missing empties the template", WithSection(kS, "CommentMember", ""),
         [](auto& s) { s.CommentMember = ""; }},
        {"Comment section without keys", WithSection(kS, "CommentMember", "[CommentMember]\n"),
         [](auto& s) { s.CommentMember = ""; }},
        // Used to stop the whole load, leaving the set template as it was before.
        {"One empty key empties that template and the load goes on",
         WithSection(kS, "CommentGet", "[CommentGet]\n0=\n"), [](auto& s) { s.CommentGet = ""; }},
        {"One key with text", WithSection(kS, "CommentGet", "[CommentGet]\n0=x\n"),
         [](auto& s) { s.CommentGet = "x\r\n"; }},
        {"Keys 0 and 2: the missing 1 is an empty line and 2 is not read",
         WithSection(kS, "CommentMember", "[CommentMember]\n0=\t/**\n2=\t */\n"),
         [](auto& s) { s.CommentMember = "\t/**\r\n\r\n"; }},
        {"Keys named otherwise count but are not read",
         WithSection(kS, "CommentMember", "[CommentMember]\nx=zzz\n0=a\n"),
         [](auto& s) { s.CommentMember = "a\r\n\r\n"; }},
        {"Keys in any order, read by number", WithSection(kS, "CommentMember", "[CommentMember]\n1=b\n0=a\n"),
         [](auto& s) { s.CommentMember = "a\r\nb\r\n"; }},
        // Template lines are the bytes after "=" as they stand.
        {"Template lines raw",
         WithSection(kS, "CommentSet", "[CommentSet]\n0=\t\t/**  \n1= \"q\" \n2='s'\n3=no tab\n"),
         [](auto& s) { s.CommentSet = "\t\t/**  \r\n \"q\" \r\n's'\r\nno tab\r\n"; }},
        {"Template line cut at 2047 bytes",
         WithSection(kS, "CommentSet", "[CommentSet]\n0=\t" + std::string(3000, 'x') + "\n"),
         [](auto& s) { s.CommentSet = "\t" + std::string(2046, 'x') + "\r\n"; }},
        // Files of the earlier program, like the sample, have no class sections: the default
        // template and no class name (see the Sample row).
        {"Class template section", kS + "[ClassTemplate]\n0=public class [クラス名] {\n1=}\n",
         [](auto& s) { s.ClassTemplate = Sjis("public class [クラス名] {\r\n}\r\n"); }},
        {"Class template of one empty key is empty", kS + "[ClassTemplate]\n0=\n",
         [](auto& s) { s.ClassTemplate = ""; }},
        {"Class template section without keys is empty", kS + "[ClassTemplate]\n",
         [](auto& s) { s.ClassTemplate = ""; }},
        {"Class name and package last used", kS + "[ClassFile]\nClassName=顧客\nPackage=jp.example\n",
         [](auto& s) { s.ClassName = Sjis("顧客"), s.ClassPackage = "jp.example"; }},
        {"Names without regard to case and LF line ends",
         Replace(Replace(kS, "[Option]", "[OPTION]"), "Scope=1", "scope = 0 "),
         [](auto& s) { s.Scope = ScopeStyle::BraceOnOwnLine; }, LineEnds::Lf},
    };
}

// The template rows rest on one rule: the number of keys in the section says how many numbered
// lines are read, starting at 0. Keys 0 and 2 make two lines, so 0 and 1 are looked up; 1 is
// missing and gives an empty line, and 2 is never reached. A single key with an empty value is the
// exception and gives an empty template, not one empty line.
TEST(SettingsLoad, EdgeCasesFromTheSample) {
    for (const LoadCase& c : LoadCases()) {
        GenerationSettings expected = DefaultSettings();
        c.change(expected);
        expected.Modified = true; // from Before(): the load never touches it
        // The sample's own lines with LF only: the reader takes both line ends.
        const std::string bytes = c.lineEnds == LineEnds::Lf ? Sjis(c.file) : FileBytes(c.file);
        EXPECT_EQ(Describe(Loaded(bytes)), Describe(expected)) << c.name;
    }
}

// Saving and loading gives the settings back, however many times.
TEST(SettingsRoundTrip, DefaultsAndAwkwardTemplatesComeBackExactly) {
    GenerationSettings awkward = DefaultSettings();
    // Quoted lines, trailing blanks, a line of blanks alone and an empty line come back because
    // template lines are read raw. With the trimming used for ordinary values, `"quoted line"`
    // would lose its quotes.
    awkward.CommentMember =
        "\t\t/**  \r\n * no tab\r\n\"quoted line\"\r\n'single'\r\n \t \r\n\r\n\tlast\t\r\n";
    awkward.CommentGet = Sjis("\"[説明]\"\r\n\tソ表 \r\n");
    awkward.CommentSet = "";
    // The item with a blank is written in quotes but stands in the middle. Quotes around both the
    // first and the last item would be taken for one pair around the whole value and lost on
    // loading.
    awkward.DocStyle = {Sjis("無視データ"), Sjis("項目名"), "a b", "", Sjis("説明")};
    awkward.FixName = Sjis("表示値");
    awkward.ParamPrefix = Sjis("ソ");
    awkward.ParamSuffix = "";
    // Row 20 is the last item of its three lists, each of which ends in a quoted item: a lone
    // quote, for example, is written as four quotes. The first items are unquoted, so the outer
    // pair is not stripped.
    awkward.TypeTable[20] = {"x,y", "\"", " "};
    awkward.TypeTable[14] = {Sjis("ソース"), Sjis("能"), "'s'"};
    awkward.ClassTemplate = Sjis("\t[パッケージ宣言]\r\n \"[クラス名]\" [{]\r\n\r\n}\t\r\n");
    awkward.ClassName = Sjis("顧客");
    awkward.ClassPackage = "jp.example";
    awkward.MethodNameType = MethodNaming::JavaBeans;
    // An empty class template has to be stored as a section of its own. Without one, the next load
    // would bring back the default template, unlike the comment templates, where a missing section
    // means empty.
    GenerationSettings emptyClass = DefaultSettings();
    emptyClass.ClassTemplate.clear();

    for (const GenerationSettings& original : {DefaultSettings(), awkward, emptyClass}) {
        TempDir dir;
        const fs::path file = dir / "round.ini";
        ASSERT_TRUE(SaveSettings(file, original));
        // The bytes of the first save are the measure for the later rounds, so a value that drifts
        // a little with each load and save is caught.
        const std::string first = ReadBytes(file);
        for (int round = 0; round < 3; ++round) {
            GenerationSettings back = Before();
            // The load does not set this flag, so it is brought in line with the original settings
            // by hand.
            back.Modified = false;
            ASSERT_EQ(LoadSettings(file, back).reached, LoadReached::End);
            EXPECT_EQ(Describe(back), Describe(original)) << "round " << round;
            // This save goes over an existing file and so updates the keys already there, while
            // the first one built the file from nothing.
            ASSERT_TRUE(SaveSettings(file, back));
            EXPECT_EQ(Visible(ReadBytes(file)), Visible(first)) << "round " << round;
        }
    }
}

// Some values are stored without complaint but come back changed, because the format has no way to
// mark them. The test holds down what they turn into.
TEST(SettingsRoundTrip, ValuesTheFormatCannotHoldAreReadBackAsStoredFilesAlwaysWere) {
    GenerationSettings s = DefaultSettings();
    // Prefix and suffix share one value, stored here as `a,b,`. Reading splits it at the first
    // commas into "a" and "b", so part of the prefix ends up as the suffix.
    s.ParamPrefix = "a,b";
    s.ParamSuffix = "";
    // The value is written without quotes, so its outer blanks are trimmed when it is read.
    s.FixName = " padded ";
    // A list of one empty item is written as `""`. Reading the key strips these quotes, and the
    // empty text that remains is a list of no items.
    s.DocStyle = {""};
    IniFile ini;
    ASSERT_TRUE(StoreSettings(s, ini));
    GenerationSettings back = DefaultSettings();
    ApplySettings(ini, back);
    EXPECT_EQ(back.ParamPrefix, "a");
    EXPECT_EQ(back.ParamSuffix, "b");
    EXPECT_EQ(back.FixName, "padded");
    EXPECT_TRUE(back.DocStyle.empty());
}

// A file as the earlier Windows version left it after hand edits, with double-byte characters whose
// second byte is "\" (ソ, 表, 能) or "[" (ー) in values and comma lists.
// A load and a save look at each line of the file a bounded number of times, wherever the lines
// stand: many lines before the templates once made every template key a walk from the top of the
// file, and long templates made every written line a walk over the lines already written.
TEST(SettingsScale, LoadAndSaveLookAtEachLineABoundedNumberOfTimes) {
    struct Case {
        const char* name;
        std::size_t linesBefore; // unknown keys in Option and in a section before the templates
        std::size_t templateLines;
    };
    // The first two cases make one dimension large at a time, and the third makes both large,
    // where work that multiplies them would show most.
    const Case cases[] = {
        {"many lines before the templates", 20000, 30},
        {"long templates", 10, 2000},
        {"both", 20000, 2000},
    };
    for (const Case& c : cases) {
        std::string before = "[Option]\r\n";
        for (std::size_t i = 0; i < c.linesBefore; ++i)
            before += "junk" + std::to_string(i) + "=v\r\n";
        before += "[Mine]\r\n";
        for (std::size_t i = 0; i < c.linesBefore; ++i)
            before += "mine" + std::to_string(i) + "=v\r\n";
        GenerationSettings s = DefaultSettings();
        // The three comment templates get the same number of lines, so a case of 2,000 stores
        // 6,000 numbered keys.
        for (std::string* t : {&s.CommentMember, &s.CommentGet, &s.CommentSet}) {
            t->clear();
            for (std::size_t i = 0; i < c.templateLines; ++i)
                *t += "\t * line " + std::to_string(i) + "\r\n";
        }
        // Storing into a document that already holds the unknown lines puts the template sections
        // below them, the costly place for a search from the top.
        IniFile written = IniFile::Parse(before);
        ASSERT_TRUE(StoreSettings(s, written)) << c.name;
        const std::string bytes = written.Serialize();
        // Serialize ends each line with CR LF, so counting LFs counts the lines.
        const std::size_t lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));

        const IniFile loaded = IniFile::Parse(bytes);
        GenerationSettings t = Before();
        ApplySettings(loaded, t);
        // The flag is not part of the file and is copied over, so that the comparison is about the
        // stored fields.
        t.Modified = s.Modified;
        EXPECT_TRUE(t == s) << c.name;
        // In the largest case the file has a little over 46,000 lines, so about 276,000 looks are
        // allowed. Walking past the 40,000 unknown lines for each of the 6,000 template keys would
        // take 240 million.
        EXPECT_LE(loaded.LinesExamined(), 6 * lines) << c.name << " load";

        // Parsed anew, so that its count holds nothing from the load or from the first store.
        IniFile saved = IniFile::Parse(bytes);
        ASSERT_TRUE(StoreSettings(s, saved)) << c.name;
        // Storing settings the file already holds must not change a byte, even though the template
        // sections are written again.
        EXPECT_EQ(saved.Serialize(), bytes) << c.name;
        EXPECT_LE(saved.LinesExamined(), 6 * lines) << c.name << " save";
    }
}

TEST(SettingsLegacyFile, LoadsAndSavesKeepingWhatTheProgramDoesNotKnow) {
    TempDir dir;
    const fs::path file = dir / "legacy.ini";
    // The save further down overwrites its file, so the test works on a copy and leaves the stored
    // data alone.
    WriteBytes(file, ReadBytes(test::DataPath("settings/legacy.ini")));

    GenerationSettings s = DefaultSettings();
    ASSERT_TRUE(LoadSettings(file, s).Complete());
    // Lists the fields in which the file departs from the defaults. Fields not named here must
    // come out of the load with their default values.
    GenerationSettings expected = DefaultSettings();
    expected.DocStyle = {Sjis("無視データ"), Sjis("項目名"), Sjis("データ 型"), Sjis("説明")};
    expected.Separate = SeparatorStyle::Comma;
    expected.Scope = ScopeStyle::BraceOnOwnLine;
    expected.NullCase = NullCaseRule::GuardAgainstNull;
    expected.ParamNameType = ParamNaming::FixedName;
    expected.FixName = Sjis("表示値");
    expected.ParamPrefix = Sjis("ソ");
    expected.ParamSuffix = Sjis("能");
    expected.TypeTable[2].DataType = Sjis("ソース表");
    expected.TypeTable[3].DataType = Sjis("表 ソ");
    expected.TypeTable[4].DataType = "";
    expected.TypeTable[1].Notation = Sjis("文字列");
    expected.TypeTable[2].Notation = Sjis("ソ\"ー\"");
    expected.CommentMember = Sjis("\t/**\r\n\t * <p>[説明]ソ表</p>\r\n\t */\r\n");
    expected.CommentGet = Sjis("\t/** [説明]を取得 */\r\n");
    expected.CommentSet = Sjis("\t/**\r\n\t *  ソ  \r\n\t */\r\n");
    EXPECT_EQ(Describe(s), Describe(expected));

    // Its comment, its unknown key and section stay; the comment sections are rewritten at the end.
    ASSERT_TRUE(SaveSettings(file, s));
    // The whole file is compared, so a lost comment, a moved unknown section or a changed line end
    // fails just as a wrong value does.
    EXPECT_EQ(Visible(ReadBytes(file)), Visible(ReadBytes(test::DataPath("settings/legacy-saved.ini"))));
    // The comment sections have moved by now, so the settings are loaded once more to show that
    // their new place makes no difference.
    GenerationSettings again = DefaultSettings();
    ASSERT_TRUE(LoadSettings(file, again).Complete());
    EXPECT_EQ(Describe(again), Describe(expected));
}

TEST(SettingsLoad, MissingFileChangesNothing) {
    TempDir dir;
    GenerationSettings s = Before();
    // A missing folder counts as a missing file and not as a read error, so the caller gets no
    // message in either case.
    for (const fs::path& p : {dir / "none.ini", dir / "no-folder" / "x.ini"}) {
        const LoadResult r = LoadSettings(p, s);
        EXPECT_EQ(r.reached, LoadReached::NoFile);
        EXPECT_FALSE(r.FileExisted());
        EXPECT_TRUE(r.error.empty());
    }
    EXPECT_EQ(s, Before());
}

// Editors save settings files in UTF-8 or UTF-16 with a byte-order mark: such a file loads whole (its
// first section used to be lost behind the mark) and is saved back in its own encoding.
TEST(SettingsEncoding, MarkedFilesLoadWholeAndAreSavedBackInTheirEncoding) {
    const std::string cp932 = FileBytes(kSampleUtf8);
    for (SettingsEncoding enc :
         {SettingsEncoding::Utf8, SettingsEncoding::Utf16LE, SettingsEncoding::Utf16BE}) {
        SCOPED_TRACE(static_cast<int>(enc));
        TempDir dir;
        const fs::path file = dir / "Pelmora.ini";
        // The same sample text in another encoding, so the expected settings do not depend on
        // which encoding is tried.
        WriteBytes(file, EncodeSettingsText(cp932, enc).bytes);
        GenerationSettings s = Before();
        const LoadResult r = LoadSettings(file, s);
        ASSERT_EQ(r.reached, LoadReached::End) << r.error;
        GenerationSettings expected = DefaultSettings();
        expected.Modified = true;
        EXPECT_EQ(Describe(s), Describe(expected));

        // The new name needs double-byte characters, so the save has to encode fresh text and
        // cannot get by with copying ASCII.
        s.FixName = Sjis("名前");
        const SaveResult saved = SaveSettings(file, s);
        ASSERT_TRUE(saved) << saved.message;
        const DecodedText back = DecodeSettingsText(ReadBytes(file));
        ASSERT_TRUE(back.ok) << back.error;
        // The encoding is checked apart from the text: a file turned into code page 932 could hold
        // the right settings and still be wrong for the editor that wrote it.
        EXPECT_EQ(back.encoding, enc);
        // Apart from the one changed value, the decoded text must equal the sample in full.
        EXPECT_EQ(Visible(back.cp932),
                  Visible(Replace(cp932, "ParamName_FixName=pValue", Sjis("ParamName_FixName=名前"))));
    }
}

TEST(SettingsLoad, FilesThatAreNoSettingsFileOrCannotBeDecodedChangeNothing) {
    struct Case {
        const char* name;
        std::string file;
        LoadReached reached;
        const char* says;
    };
    // The rows keep pointers into this string, so it has to outlive the table.
    const std::string notSettings = "is not a Pelmora settings file";
    // Lengths are given where a file holds zero bytes, as a plain literal would end at the first
    // one. In the UTF-16 row the 5 bytes are the mark, a whole "[" and the first half of "O".
    const Case cases[] = {
        {"another program's INI", "[Desktop Entry]\r\nName=x\r\n", LoadReached::NotSettingsFile,
         notSettings.c_str()},
        {"random bytes", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), LoadReached::NotSettingsFile,
         notSettings.c_str()},
        {"an empty file", "", LoadReached::NotSettingsFile, notSettings.c_str()},
        {"keys outside any section", "DocStyle=項目名\r\n", LoadReached::NotSettingsFile,
         notSettings.c_str()},
        {"UTF-8 holding a character code page 932 lacks",
         "\xEF\xBB\xBF[Option]\r\nParamName_FixName=\xF0\x9F\x98\x80\r\n", LoadReached::ThereButUnreadable,
         "U+1F600"},
        {"UTF-16 ending in half a character", std::string("\xFF\xFE[\0O", 5), LoadReached::ThereButUnreadable,
         "half a character"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir / "Pelmora.ini";
        WriteBytes(file, c.file);
        GenerationSettings s = Before();
        const LoadResult r = LoadSettings(file, s);
        // The two outcomes differ in how far the load got: NotSettingsFile means the text was read
        // but holds none of the known sections, ThereButUnreadable that it could not be turned
        // into text at all.
        EXPECT_EQ(r.reached, c.reached) << c.name;
        EXPECT_TRUE(r.FileExisted()) << c.name;
        // The message must name the file as well as the reason, since the caller may show it on
        // its own.
        EXPECT_NE(r.error.find(file.string()), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.name << ": " << r.error;
        EXPECT_EQ(s, Before()) << c.name;
        // Nor is a file that cannot be read back saved over.
        if (c.reached == LoadReached::ThereButUnreadable) {
            EXPECT_FALSE(SaveSettings(file, DefaultSettings())) << c.name;
            EXPECT_EQ(ReadBytes(file), c.file) << c.name;
        }
    }
}

TEST(SettingsLoad, OneOfTheFourSectionsMakesASettingsFileWhateverItsSpelling) {
    struct Case {
        const char* name;
        std::string file;
        // A pointer to a member lets each row name the field it is about, and one loop checks them
        // all.
        std::string GenerationSettings::*field;
        std::string expected;
    };
    // Blanks inside the brackets are ignored, a CR alone ends a line, and a comment section is
    // enough without [Option].
    const Case cases[] = {
        {"blanks inside the brackets", "[ Option ]\r\nParamName_FixName=x\r\n", &GenerationSettings::FixName,
         "x"},
        {"CR line ends", "[Option]\rParamName_FixName=x\rNullCase=0\r", &GenerationSettings::FixName, "x"},
        {"a comment section alone", "[ commentget ]\r\n0=\tline\r\n", &GenerationSettings::CommentGet,
         "\tline\r\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const fs::path file = dir / "Pelmora.ini";
        WriteBytes(file, c.file);
        GenerationSettings s = Before();
        const LoadResult r = LoadSettings(file, s);
        EXPECT_EQ(r.reached, LoadReached::End) << c.name << ": " << r.error;
        EXPECT_EQ(Visible(s.*c.field), Visible(c.expected)) << c.name;
    }
}

TEST(SettingsLoad, FileThatCannotBeReadIsReportedAndChangesNothing) {
    TempDir dir;
    GenerationSettings s = Before();
    // The folder itself is passed as the file. It exists, so the result must not be mistaken for a
    // missing file, which would let the caller carry on without a message.
    const LoadResult folder = LoadSettings(dir.path(), s);
    EXPECT_EQ(folder.reached, LoadReached::ThereButUnreadable);
    EXPECT_TRUE(folder.FileExisted());
    EXPECT_FALSE(folder.Complete());
    EXPECT_NE(folder.error.find(dir.path().string()), std::string::npos) << folder.error;
    EXPECT_NE(folder.error.find("is a folder"), std::string::npos) << folder.error;
    EXPECT_EQ(s, Before());

    const fs::path locked = dir / "locked.ini";
    WriteBytes(locked, FileBytes(kSampleUtf8));
    // Writing is allowed and reading is not, so opening the file for the load has to fail.
    fs::permissions(locked, fs::perms::owner_write);
    // Permission bits do not hold back root, so the load runs as an ordinary user. The returned
    // number tells which check failed: 1 for the outcome, 2 for the message, 3 for settings that
    // were changed.
    const int code = test::RunUnprivileged([&] {
        GenerationSettings t = Before();
        const LoadResult r = LoadSettings(locked, t);
        if (r.reached != LoadReached::ThereButUnreadable)
            return 1;
        if (r.error != "cannot read " + locked.string() + ": Permission denied")
            return 2;
        return t == Before() ? 0 : 3;
    });
    if (code == -1)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(code, 0);
}

// Whatever goes wrong, the old file stays exactly as it was, nothing else is left in its folder,
// and the caller learns why.
class SettingsSaveFailure : public testing::Test {
  protected:
    void SetUp() override {
        // The old file holds a section the program does not know. A save must read and keep it, so
        // even a failed save has had to deal with the old contents.
        old_ = FileBytes(Replace(kSampleUtf8, "[CommentMember]", "[Mine]\nkeep=1\n[CommentMember]"));
        WriteBytes(file_, old_);
        changed_ = DefaultSettings();
        // The new contents must differ from the old, or a save that replaced the file in spite of
        // an error would go unseen.
        changed_.FixName = "changed";
    }
    // A failed assertion leaves a test early, so the injected faults are cleared here as well and
    // cannot reach the next test.
    void TearDown() override {
        InjectReplaceFailureForTesting(std::nullopt);
        InjectReplaceKillForTesting(std::nullopt);
    }

    // Comparing the full list of names catches a temporary file left behind, whatever it is
    // called.
    void ExpectOldFileAlone() {
        EXPECT_EQ(ReadBytes(file_), old_);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            names.push_back(e.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"Pelmora.ini"});
    }

    // Must stand before file_, whose initial value is built from it; members are set up in the
    // order they are declared.
    TempDir dir_;
    fs::path file_ = dir_ / "Pelmora.ini";
    std::string old_;
    GenerationSettings changed_;
};

TEST_F(SettingsSaveFailure, SystemCallFailuresAtEveryStep) {
    for (ReplaceStep step : {ReplaceStep::CreateTemp, ReplaceStep::Write, ReplaceStep::Flush,
                             ReplaceStep::Link, ReplaceStep::Rename}) {
        // Setting a fault for the next step replaces the one before, so the loop needs no clearing
        // in between.
        InjectReplaceFailureForTesting(step, ENOSPC);
        const SaveResult r = SaveSettings(file_, changed_);
        EXPECT_FALSE(r.ok) << static_cast<int>(step);
        // The reason is the bare system text, while the message puts the path in front of it.
        EXPECT_EQ(r.reason, std::strerror(ENOSPC));
        EXPECT_EQ(r.message, "cannot save " + file_.string() + ": " + std::strerror(ENOSPC));
        ExpectOldFileAlone();
    }
    InjectReplaceFailureForTesting(std::nullopt);
    // The same settings save once the fault is gone, which shows that the failures came from the
    // faults and not from the contents. The unknown section must have been carried over.
    ASSERT_TRUE(SaveSettings(file_, changed_));
    EXPECT_NE(ReadBytes(file_).find("ParamName_FixName=changed\r\n"), std::string::npos);
    EXPECT_NE(ReadBytes(file_).find("[Mine]\r\nkeep=1\r\n"), std::string::npos);
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A folder is listed in no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    return names;
}

// A save killed at any step leaves the old file whole and at most one temporary file, and the next
// save of the same file leaves nothing but the file. Without unnamed temporary files (some file
// systems have none) the temporary file has a name from the start.
TEST(SettingsSaveKilled, NextSaveLeavesNothingBehind) {
    // With its ending the name has 255 bytes, so a temporary name made by adding to it would be
    // too long.
    const std::string longName = std::string(251, 'n') + ".ini"; // the longest name there is
    struct Case {
        const char* name;
        bool unnamedFiles;
        ReplaceStep step;
        std::size_t debris; // temporary files right after the kill
    };
    // An unnamed file disappears with the process that holds it, so a kill leaves one behind just
    // between naming and renaming. A file named from the start stays behind at each of the three
    // steps tried.
    const Case cases[] = {
        {"unnamed, killed while writing", true, ReplaceStep::Write, 0},
        {"unnamed, killed before the flush", true, ReplaceStep::Flush, 0},
        {"unnamed, killed before naming", true, ReplaceStep::Link, 0},
        {"unnamed, killed before the rename", true, ReplaceStep::Rename, 1},
        {"named, killed while writing", false, ReplaceStep::Write, 1},
        {"named, killed before the flush", false, ReplaceStep::Flush, 1},
        {"named, killed before the rename", false, ReplaceStep::Rename, 1},
    };
    for (const Case& c : cases) {
        for (const std::string& fileName : {std::string("Pelmora.ini"), longName}) {
            SCOPED_TRACE(std::string(c.name) + ", file name of " + std::to_string(fileName.size()) +
                         " bytes");
            TempDir dir;
            const fs::path file = dir / fileName;
            const std::string old = FileBytes(kSampleUtf8);
            WriteBytes(file, old);
            GenerationSettings changed = DefaultSettings();
            changed.FixName = "changed";
            changed.CommentGet = std::string(100000, 'x') + "\r\n";

            // The kill has to hit a whole process, so the save runs in a child and the parent
            // looks at what is left on disk.
            const pid_t pid = ::fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                // This error from the first step makes the save fall back on a named temporary
                // file. Another error at the same step, such as ENOSPC, ends the save instead.
                if (!c.unnamedFiles)
                    InjectReplaceFailureForTesting(ReplaceStep::CreateTemp, EOPNOTSUPP);
                InjectReplaceKillForTesting(c.step);
                (void)SaveSettings(file, changed);
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            // A child that got through its save exits normally with 0. Asking for SIGKILL makes
            // sure that the chosen step was really reached.
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
            EXPECT_EQ(ReadBytes(file), old);
            EXPECT_EQ(Listing(dir.path()).size(), 1 + c.debris);

            // The child's fault was set in its own copy of memory, so the parent sets it again to
            // take the same path.
            if (!c.unnamedFiles)
                InjectReplaceFailureForTesting(ReplaceStep::CreateTemp, EOPNOTSUPP);
            const SaveResult again = SaveSettings(file, changed);
            // Cleared before the assertions: they can leave the test early, and no fixture would
            // clear the fault afterwards.
            InjectReplaceFailureForTesting(std::nullopt);
            ASSERT_TRUE(again.ok) << again.message;
            // The debris of the killed save must be gone too, not just the temporary file of this
            // one.
            EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{fileName});
            GenerationSettings back = DefaultSettings();
            ASSERT_TRUE(LoadSettings(file, back).Complete());
            // The template is not compared, because its line of 100,000 bytes is longer than the
            // 2,047 bytes a load takes.
            EXPECT_EQ(back.FixName, "changed");
        }
    }
}

// A save removes only its own file's temporary files, and only those no running save holds.
TEST(SettingsSave, RemovesExactlyTheStaleTemporaryFilesOfItsFile) {
    TempDir dir;
    const fs::path file = dir / "Pelmora.ini";
    // A temporary name is a dot, the file's name, ".tmp" and exactly six digits.
    const std::string stale[] = {".Pelmora.ini.tmp000000", ".Pelmora.ini.tmp123456",
                                 ".Pelmora.ini.tmp999999"};
    // Each name misses that pattern in one point: five or seven digits, a letter among them,
    // another case, no leading dot, another file, another ending, no digits, or a character after
    // them. A looser match would delete files that belong to someone else.
    const std::string kept[] = {
        ".Pelmora.ini.tmp12345",  ".Pelmora.ini.tmp1234567", ".Pelmora.ini.tmp12345x",
        ".pelmora.ini.tmp123456", "Pelmora.ini.tmp123456",   ".Other.ini.tmp123456",
        ".Pelmora.ini.bak123456", ".Pelmora.ini.tmp",        ".Pelmora.ini.tmp123456~",
    };
    for (const std::string& name : stale)
        WriteBytes(dir / name, "stale");
    for (const std::string& name : kept)
        WriteBytes(dir / name, "other");
    // A save at work elsewhere holds its temporary file locked until after its rename.
    const std::string busy = ".Pelmora.ini.tmp424242";
    WriteBytes(dir / busy, "busy");
    // The lock belongs to this opening of the file, so it also stands in the way of a save in the
    // same process that opens the file for itself.
    const int busyFd = ::open((dir / busy).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(busyFd, 0);
    ASSERT_EQ(::flock(busyFd, LOCK_EX), 0);
    // A link named like a temporary file is not followed.
    fs::create_symlink("Pelmora.ini", dir / ".Pelmora.ini.tmp777777");

    ASSERT_TRUE(SaveSettings(file, DefaultSettings()));
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    expected.push_back("Pelmora.ini");
    expected.push_back(busy);
    expected.push_back(".Pelmora.ini.tmp777777");
    std::sort(expected.begin(), expected.end());
    // The three stale files are gone; the locked one, the link and the near misses are still
    // there.
    EXPECT_EQ(Listing(dir.path()), expected);

    ::close(busyFd);
    // Closing the descriptor gave up the lock, so the file now counts as stale and this save
    // removes it.
    ASSERT_TRUE(SaveSettings(file, DefaultSettings()));
    expected.erase(std::find(expected.begin(), expected.end(), busy));
    EXPECT_EQ(Listing(dir.path()), expected);
}

// The temporary name fits whenever the file's name does, with unnamed temporary files and without.
TEST(SettingsSave, LongestFileNamesSave) {
    struct Case {
        std::string name;
        bool fits;
    };
    // File names are UTF-8 here: three bytes a kanji.
    std::string kanjiName;
    // 83 characters of three bytes make 249 bytes, which leaves room for ".ini" or two more
    // characters within 255.
    for (int i = 0; i < 83; ++i)
        kanjiName += "漢";
    // A dot, ".tmp" and six digits add 11 bytes to a name. At 244 bytes such a temporary name
    // still fits into 255, and at 245 it no longer does, though the file's own name is fine up to
    // 255.
    const Case cases[] = {
        {std::string(244, 'a'), true},  {std::string(245, 'a'), true}, {std::string(250, 'a') + ".ini", true},
        {std::string(255, 'a'), true},  {kanjiName + ".ini", true}, // 253 bytes
        {kanjiName + "漢漢", true},                                 // 255 bytes

        {std::string(256, 'a'), false},
    };
    for (bool unnamedFiles : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.name.size()) + " bytes, unnamed files " +
                         std::to_string(unnamedFiles));
            TempDir dir;
            const fs::path file = dir / c.name;
            // The first round creates the file and the second replaces it, which are different
            // cases for a save.
            for (int round = 0; round < 2; ++round) {
                if (!unnamedFiles)
                    InjectReplaceFailureForTesting(ReplaceStep::CreateTemp, EOPNOTSUPP);
                const SaveResult r = SaveSettings(file, DefaultSettings());
                InjectReplaceFailureForTesting(std::nullopt);
                if (!c.fits) {
                    // A name of 256 bytes is refused by the file system itself, and the attempt
                    // must not leave a temporary file.
                    EXPECT_FALSE(r.ok);
                    EXPECT_EQ(r.reason, std::strerror(ENAMETOOLONG));
                    EXPECT_TRUE(Listing(dir.path()).empty());
                    break;
                }
                ASSERT_TRUE(r.ok) << r.message;
                EXPECT_EQ(ReadBytes(file), FileBytes(kSampleUtf8));
                EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{c.name});
            }
        }
    }
}

TEST_F(SettingsSaveFailure, ReadOnlyFolder) {
    // With the file open to everyone, the refusal can come from nothing but the folder, in which
    // the temporary file would have to be created.
    fs::permissions(file_, fs::perms::all); // the file itself may be written
    fs::permissions(dir_.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // Root could write to the folder regardless of its permissions, so the save runs as an
    // ordinary user. A result of 1 means that it succeeded, 2 that the message was wrong.
    const int code = test::RunUnprivileged([&] {
        const SaveResult r = SaveSettings(file_, changed_);
        if (r.ok)
            return 1;
        return r.message == "cannot save " + file_.string() + ": Permission denied" ? 0 : 2;
    });
    if (code == -1)
        GTEST_SKIP() << "cannot run as an unprivileged user here";
    EXPECT_EQ(code, 0);
    ExpectOldFileAlone();
}

TEST_F(SettingsSaveFailure, ReadOnlyFileUnreadableFileAndFolder) {
    // Renaming over a file needs write permission for the folder and not for the file. The save
    // therefore has to look at the file's own permissions, or it would replace a read-only file
    // without a word.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::group_read);
    SaveResult r = SaveSettings(file_, changed_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "the file is read-only");
    ExpectOldFileAlone();

    // Its unknown sections could not be kept: it is not overwritten.
    fs::permissions(file_, fs::perms::owner_write | fs::perms::others_write);
    const int code = test::RunUnprivileged([&] {
        const SaveResult u = SaveSettings(file_, changed_);
        return !u.ok && u.reason == "Permission denied" ? 0 : 1;
    });
    // Where no unprivileged user is available this part is passed over without skipping the test,
    // as the checks below do not need one.
    if (code != -1) {
        EXPECT_EQ(code, 0);
    }
    // Made readable again so that its contents can be compared.
    fs::permissions(file_, fs::perms::owner_read | fs::perms::owner_write);
    ExpectOldFileAlone();

    r = SaveSettings(dir_.path(), changed_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "is a folder");
}

TEST_F(SettingsSaveFailure, ValueWithALineBreakIsRefusedBeforeTheFileIsTouched) {
    // Written as it stands, the LF would end the list early and leave "lines" as the start of a
    // line of its own.
    changed_.TypeTable[5].Notation = "two\nlines";
    const SaveResult r = SaveSettings(file_, changed_);
    EXPECT_FALSE(r.ok);
    // The reason must name the key, as a table of 21 rows and three columns gives no other hint of
    // where to look.
    EXPECT_NE(r.reason.find("Notation"), std::string::npos) << r.reason;
    ExpectOldFileAlone();

    // Starts over from the defaults, so that the line break above cannot be what gets refused.
    changed_ = DefaultSettings();
    changed_.CommentSet = std::string("a\r\nb\0c\r\n", 7);
    EXPECT_EQ(SaveSettings(file_, changed_).reason, "line 2 of the CommentSet template holds a zero byte");
    ExpectOldFileAlone();
}

TEST(SettingsSave, KeepsPermissionsFollowsLinksAndCreatesTheFolder) {
    TempDir dir;
    const fs::path file = dir / "a.ini";
    WriteBytes(file, "[Other]\r\nk=v\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(SaveSettings(file, DefaultSettings()));
    // A save puts a new file in place of the old one, so the permissions have to be carried over
    // or the group would lose its access.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A document with none of the known sections is refused by a load, but a save keeps its lines
    // and adds the settings below them.
    EXPECT_EQ(ReadBytes(file), "[Other]\r\nk=v\r\n" + FileBytes(kSampleUtf8));

    const fs::path link = dir / "link.ini";
    fs::create_symlink("a.ini", link);
    GenerationSettings s = DefaultSettings();
    s.FixName = "viaLink";
    // Renaming straight onto the link would turn it into a plain file and leave a.ini with the old
    // settings. The save has to work on the file the link leads to.
    ASSERT_TRUE(SaveSettings(link, s));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(ReadBytes(file).find("ParamName_FixName=viaLink\r\n"), std::string::npos);

    // Neither of the two folders exists yet.
    const fs::path deep = dir / "config" / "Pelmora" / "Pelmora.ini";
    ASSERT_TRUE(SaveSettings(deep, DefaultSettings()));
    EXPECT_EQ(ReadBytes(deep), FileBytes(kSampleUtf8));
    // The mask can be read just by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // A new file gets the permissions an ordinary program would give it: with a mask of 022 these
    // are 0644.
    EXPECT_EQ(static_cast<unsigned>(fs::status(deep).permissions()), 0666u & ~mask);
}

TEST(SettingsPath, DefaultPathAndTheUsersConfigurationFolder) {
    struct Case {
        const char* name;
        std::string exe, open;
        std::optional<std::string> xdg, home;
        bool writable, besideExists;
        std::string expected;
    };
    // The rows follow the order of choice. An open file comes first, then the executable's folder
    // if it can be written or already holds the file, then an absolute XDG_CONFIG_HOME, then
    // .config in the home folder, and last the executable's folder after all. Without a folder in
    // the executable's path there is no answer, even though the other places are known.
    const Case cases[] = {
        {"open file wins", "/opt/p/bin/pelmora", "/data/my.ini", "/x", "/h", false, false, "/data/my.ini"},
        {"beside the executable", "/opt/p/bin/pelmora", "", "/x", "/h", true, false,
         "/opt/p/bin/Pelmora.ini"},
        {"read-only folder with a file in it", "/usr/bin/pelmora", "", "/x", "/h", false, true,
         "/usr/bin/Pelmora.ini"},
        {"read-only folder: XDG_CONFIG_HOME", "/usr/bin/pelmora", "", "/x/cfg", "/h", false, false,
         "/x/cfg/Pelmora/Pelmora.ini"},
        {"relative XDG_CONFIG_HOME is ignored", "/usr/bin/pelmora", "", "cfg", "/h", false, false,
         "/h/.config/Pelmora/Pelmora.ini"},
        {"empty XDG_CONFIG_HOME is ignored", "/usr/bin/pelmora", "", "", "/h", false, false,
         "/h/.config/Pelmora/Pelmora.ini"},
        {"no XDG_CONFIG_HOME", "/usr/bin/pelmora", "", std::nullopt, "/h", false, false,
         "/h/.config/Pelmora/Pelmora.ini"},
        {"no home either", "/usr/bin/pelmora", "", std::nullopt, std::nullopt, false, false,
         "/usr/bin/Pelmora.ini"},
        {"double-byte folder name", "/opt/" + Sjis("表") + "/pelmora", "", std::nullopt, "/h", true, false,
         "/opt/" + Sjis("表") + "/Pelmora.ini"},
        {"no executable path", "", "", "/x", "/h", true, false, ""},
        {"executable path without folder", "pelmora", "", "/x", "/h", true, false, ""},
    };
    for (const Case& c : cases) {
        SettingsPathEnvironment env;
        env.xdgConfigHome = c.xdg;
        env.home = c.home;
        env.folderWritable = [&](const fs::path& folder) {
            EXPECT_EQ(folder, fs::path(c.exe).parent_path());
            return c.writable;
        };
        env.fileExists = [&](const fs::path& f) {
            EXPECT_EQ(f.filename(), "Pelmora.ini");
            return c.besideExists;
        };
        EXPECT_EQ(GetSettingsPath(c.exe, c.open, env).string(), c.expected) << c.name;
    }
}

TEST(SettingsPath, LastCharacterOfTheFolderJudgedInCodePage932) {
    struct Case {
        std::string folder;
        char separator;
        std::string expected;
    };
    // A separator is added unless the folder already ends in one or is empty. For "表" a look at
    // the last byte alone would find 0x5C, add nothing and glue the file name to the folder name.
    const Case cases[] = {
        {"C:\\Tools", '\\', "C:\\Tools\\Pelmora.ini"},
        {"C:\\", '\\', "C:\\Pelmora.ini"},
        {"C:\\" + Sjis("表"), '\\', "C:\\" + Sjis("表") + "\\Pelmora.ini"}, // 表 ends in 0x5C
        {"C:\\" + Sjis("ソ") + "\\", '\\', "C:\\" + Sjis("ソ") + "\\Pelmora.ini"},
        {"/usr/bin", '/', "/usr/bin/Pelmora.ini"},
        {"/", '/', "/Pelmora.ini"},
        {"", '/', "Pelmora.ini"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendFileName(c.folder, "Pelmora.ini", c.separator), c.expected) << Visible(c.folder);
}

TEST(SettingsPath, SystemEnvironmentReachesTheRealFolder) {
    TempDir dir;
    const fs::path exe = dir / "pelmora";
    // Without an environment argument the real system is asked. The temporary folder can be
    // written, so the path beside the executable is chosen; the executable itself need not exist.
    EXPECT_EQ(GetSettingsPath(exe, ""), dir / "Pelmora.ini");
}

} // namespace
} // namespace pelmora
