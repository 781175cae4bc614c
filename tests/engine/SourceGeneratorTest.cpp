/*
 * Checks the Java source text that the generator produces from rows of item name, description and
 * data type. Expectations are mostly written as UTF-8 literals: Sjis() converts input to the
 * generator's double-byte encoding, GenerateSource or SourceBuilder does the work, and Utf8() or
 * L() brings the two sides into one form for comparison. Settings start as a copy of
 * DefaultSettings(), and several tests go on changing one copy from step to step, so the order of
 * their statements matters. The last two tests hand the generated blocks to javac, and one then
 * loads a compiled class to see its bean properties; both are skipped where javac is not found.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GenerationSettings.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;
using test::Utf8;

// The fields stand in the order of the braced return in Gen, which fills them by position;
// reordering them would swap blocks without a compile error.
struct Blocks {
    std::string member, constructor, getset; // UTF-8
};

// Converts the input but not the settings, so a test that puts Japanese text into a template must
// wrap it in Sjis() itself. Converting the result back lets callers compare with plain literals;
// tests about exact or invalid bytes call GenerateSource directly instead.
Blocks Gen(const GenerationSettings& s, std::string_view utf8Input) {
    const GeneratedSource g = GenerateSource(s, Sjis(utf8Input));
    return {Utf8(g.memMember), Utf8(g.memConstructor), Utf8(g.memGetSet)};
}

// "→" for a tab and "\n" for CR LF, as the layouts are written down.
std::string L(std::string_view drawn) {
    std::string out;
    for (std::size_t i = 0; i < drawn.size();) {
        // The arrow is three bytes long in UTF-8, hence the step of 3. Near the end substr returns
        // a shorter piece, which cannot be equal, so nothing is read past the end.
        if (drawn.substr(i, 3) == "→") {
            out += '\t';
            i += 3;
        } else if (drawn[i] == '\n') {
            out += "\r\n";
            ++i;
        } else {
            // Copying byte by byte keeps Japanese characters whole, since the arrow's first byte
            // is a UTF-8 lead byte and cannot match in the middle of another character.
            out += drawn[i++];
        }
    }
    return out;
}

// Compares raw bytes with reference files, so encoding and line breaks count as well as wording.
// The input has no final line break, which shows that the last line needs none. Visible() prints
// the get/set block on a mismatch.
TEST(GenerateSource, WorkedExample1ByteForByte) {
    const GeneratedSource g = GenerateSource(DefaultSettings(), Sjis("Address\t住所\tString"));
    EXPECT_EQ(g.memMember, test::ReadBytes(test::DataPath("engine/example1-member.cp932.ref")));
    EXPECT_EQ(g.memConstructor, test::ReadBytes(test::DataPath("engine/example1-constructor.cp932.ref")));
    EXPECT_EQ(g.memGetSet, test::ReadBytes(test::DataPath("engine/example1-getset.cp932.ref")))
        << test::Visible(Utf8(g.memGetSet));
}

// The guard is switched on and the type is int, so the setter must come out without it: a Java
// primitive cannot be compared with null.
TEST(GenerateSource, WorkedExample2PrimitiveHasNoNullGuard) {
    GenerationSettings s = DefaultSettings();
    s.Scope = ScopeStyle::BraceOnOwnLine;
    s.NullCase = NullCaseRule::GuardAgainstNull;
    const GeneratedSource g = GenerateSource(s, Sjis("count\t件数\tint\r\n"));
    EXPECT_EQ(g.memMember, test::ReadBytes(test::DataPath("engine/example2-member.cp932.ref")));
    EXPECT_EQ(g.memConstructor, test::ReadBytes(test::DataPath("engine/example2-constructor.cp932.ref")));
    EXPECT_EQ(g.memGetSet, test::ReadBytes(test::DataPath("engine/example2-getset.cp932.ref")))
        << test::Visible(Utf8(g.memGetSet));
}

// Crosses both values of Scope with both values of NullCase. The getters differ by scope alone; in
// the setters a guard adds one level of indentation and its brace follows the same scope style as
// the method's.
TEST(SourceBuilder, FourBraceAndNullLayouts) {
    struct Case {
        int scope, nullCase;
        const char* getter;
        const char* setter;
    };
    // The numbers are the enum values cast below: scope 1 keeps the brace on the method's line and
    // 0 puts it on its own, while nullCase 0 writes the guard and 1 leaves it out. Renumbering
    // either enum breaks these rows.
    const Case cases[] = {
        {1, 1, "→public String getAddress(){\n→→return Address;\n→}\n",
         "→public void setAddress( String pAddress ){\n→→Address = pAddress;\n→}\n"},
        {1, 0, "→public String getAddress(){\n→→return Address;\n→}\n",
         "→public void setAddress( String pAddress ){\n→→if( pAddress != null ){\n→→→Address = "
         "pAddress;\n→→}\n→}\n"},
        {0, 0, "→public String getAddress()\n→{\n→→return Address;\n→}\n",
         "→public void setAddress( String pAddress )\n→{\n→→if( pAddress != null )\n→→{\n→→→Address = "
         "pAddress;\n→→}\n→}\n"},
        {0, 1, "→public String getAddress()\n→{\n→→return Address;\n→}\n",
         "→public void setAddress( String pAddress )\n→{\n→→Address = pAddress;\n→}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Scope " << c.scope << " NullCase " << c.nullCase);
        GenerationSettings s = DefaultSettings();
        s.Scope = static_cast<ScopeStyle>(c.scope);
        s.NullCase = static_cast<NullCaseRule>(c.nullCase);
        const SourceBuilder b(s);
        // Item and type are plain ASCII here, the same bytes in both encodings, so neither side
        // needs converting.
        EXPECT_EQ(b.BuildGetter("Address", "String"), L(c.getter));
        EXPECT_EQ(b.BuildSetter("Address", "String"), L(c.setter));
    }
}

// The type name is compared exactly. "int" is primitive, but "INT", "int[]" and "Long" are not and
// get the guard. The parameter in the guard is "pv", the default prefix "p" before the item name
// "v".
TEST(SourceBuilder, NullGuardOnlyForReferenceTypes) {
    GenerationSettings s = DefaultSettings();
    s.NullCase = NullCaseRule::GuardAgainstNull;
    const SourceBuilder b(s);
    for (const char* primitive : {"boolean", "byte", "char", "short", "int", "long", "float", "double"})
        EXPECT_EQ(b.BuildSetter("v", primitive).find("if("), std::string::npos) << primitive;
    for (const char* reference : {"Long", "Integer", "String", "List", "INT", "int[]"})
        EXPECT_NE(b.BuildSetter("v", reference).find("if( pv != null )"), std::string::npos) << reference;
}

// Get and set method names under both naming choices; the member, the parameter and the comments
// keep the item name as written either way.
TEST(SourceBuilder, MethodNames) {
    struct Case {
        const char* item;
        const char* type;
        const char* getter; // AsWritten, then JavaBeans
        const char* setter;
        const char* beansGetter;
        const char* beansSetter;
    };
    // JavaBeans naming raises the first character if it has a capital, full-width, Greek and
    // Cyrillic letters included, and leaves the rest: "αβ" gives "getΑβ". Names starting with "_",
    // "$", kanji or half-width kana stay as they are. The prefix "is" belongs to the primitive
    // "boolean"; "Boolean" takes "get". A setter name does not depend on the type, so SetterName
    // is not given one.
    const Case cases[] = {
        {"eMail", "String", "geteMail", "seteMail", "getEMail", "setEMail"},
        {"URL", "String", "getURL", "setURL", "getURL", "setURL"},
        {"x", "int", "getx", "setx", "getX", "setX"},
        {"active", "boolean", "getactive", "setactive", "isActive", "setActive"},
        {"active", "Boolean", "getactive", "setactive", "getActive", "setActive"},
        {"_x", "boolean", "get_x", "set_x", "is_x", "set_x"},
        {"$x", "int", "get$x", "set$x", "get$x", "set$x"},
        {"住所", "String", "get住所", "set住所", "get住所", "set住所"},
        {"ｅＭａｉｌ", "String", "getｅＭａｉｌ", "setｅＭａｉｌ", "getＥＭａｉｌ", "setＥＭａｉｌ"},
        {"αβ", "int", "getαβ", "setαβ", "getΑβ", "setΑβ"},
        {"яблоко", "int", "getяблоко", "setяблоко", "getЯблоко", "setЯблоко"},
        {"ёлка", "int", "getёлка", "setёлка", "getЁлка", "setЁлка"},
        {"ｱ", "int", "getｱ", "setｱ", "getｱ", "setｱ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const std::string item = Sjis(c.item), type = Sjis(c.type);
        EXPECT_EQ(Utf8(GetterName(MethodNaming::AsWritten, item, type)), c.getter);
        EXPECT_EQ(Utf8(SetterName(MethodNaming::AsWritten, item)), c.setter);
        EXPECT_EQ(Utf8(GetterName(MethodNaming::JavaBeans, item, type)), c.beansGetter);
        EXPECT_EQ(Utf8(SetterName(MethodNaming::JavaBeans, item)), c.beansSetter);

        // Whole methods are built under JavaBeans naming to show that the change stops at the
        // method name: for "eMail" the method is getEMail, yet it returns eMail and the setter's
        // parameter is peMail.
        GenerationSettings s = DefaultSettings();
        s.MethodNameType = MethodNaming::JavaBeans;
        const SourceBuilder b(s);
        EXPECT_EQ(Utf8(b.BuildGetter(item, type)), "\tpublic " + std::string(c.type) + " " + c.beansGetter +
                                                       "(){\r\n\t\treturn " + c.item + ";\r\n\t}\r\n");
        EXPECT_EQ(Utf8(b.BuildSetter(item, type)), "\tpublic void " + std::string(c.beansSetter) + "( " +
                                                       c.type + " p" + c.item + " ){\r\n\t\t" + c.item +
                                                       " = p" + c.item + ";\r\n\t}\r\n");
        // The right side uses the default naming, so equality shows that the naming choice does
        // not reach the comment text.
        EXPECT_EQ(b.ExpandComment(CommentKind::Set, item, type, "d"),
                  SourceBuilder(DefaultSettings()).ExpandComment(CommentKind::Set, item, type, "d"));
    }
}

// A value put into a comment never ends it: "*/" made with a value's character is escaped, a
// "*/" of the template's own is not, and nothing else changes.
TEST(SourceBuilder, CommentValuesCannotEndTheComment) {
    struct Case {
        const char* what;
        const char* tmpl;
        const char* item;
        const char* description;
        const char* expected;
    };
    const Case cases[] = {
        {"inside the description", "/** [説明] */", "a", "x */ y", "/** x *&#47; y */"},
        {"several, and stars alone", "/** [説明] */", "a", "*/*/ **/ * /", "/** *&#47;*&#47; **&#47; * / */"},
        {"the template's star before the value's slash", "/**[説明] */", "a", "/x", "/**&#47;x */"},
        {"the value's star before the template's slash", "/** [説明]/ */", "a", "x*", "/** x&#42;/ */"},
        {"the item name in the comment", "/** [項目名] */", "a*/b", "d", "/** a*&#47;b */"},
        {"two values meeting", "/** [項目名][説明] */", "a*", "/d", "/** a*&#47;d */"},
        {"across an empty value", "/** [項目名][説明]/ */", "a*", "", "/** a&#42;/ */"},
        {"the template's own end stays", "/** [説明] */ */", "a", "d", "/** d */ */"},
        {"slashes and stars apart stay", "/** [説明] */", "a", "2026/12/16 * 3", "/** 2026/12/16 * 3 */"},
        {"a keyword brought in by the item name", "/** [項目名] */", "x[説明]", "*/", "/** x*&#47; */"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        // CommentKind::Member makes ExpandComment read this template, so the two must be changed
        // together.
        s.CommentMember = Sjis(c.tmpl);
        EXPECT_EQ(Utf8(SourceBuilder(s).ExpandComment(CommentKind::Member, Sjis(c.item), "int",
                                                      Sjis(c.description))),
                  c.expected);
    }
}

TEST(GenerateSource, RowsAndFallbacks) {
    struct Case {
        const char* name;
        const char* input;
        const char* member; // declaration lines only (the member comment is removed)
        const char* constructor;
    };
    // Runs of separators count as one, so an empty cell vanishes instead of holding its place. In
    // "Address\t\tString" the pieces are "Address" and "String"; "String" lands in the description
    // column and the type is missing, which gives "[データ型]" and null. A type that is present but
    // unknown gives "その他" instead. Spaces are kept, so " a" stays the item name with its leading
    // blank.
    const Case cases[] = {
        {"empty and separator-only lines are skipped, order kept",
         "a\tA\tString\r\n\r\n\t\t\r\n\n\rb\tB\tint", "→private String→a;\n→private int→b;\n",
         "→a = \"\";\n→b = 0;\n"},
        {"lines end at CR LF, LF or CR", "a\t1\tint\nb\t2\tint\rc\t3\tint",
         "→private int→a;\n→private int→b;\n→private int→c;\n", "→a = 0;\n→b = 0;\n→c = 0;\n"},
        {"empty description cell moves the type up", "Address\t\tString", "→private [データ型]→Address;\n",
         "→Address = null;\n"},
        {"unknown notation, case matters", "name\tn\tstring", "→private その他→name;\n", "→name = null;\n"},
        {"pieces beyond the column order are ignored", "a\tA\tLong\textra\tmore", "→private Long→a;\n",
         "→a = 0L;\n"},
        {"cells are not trimmed", " a\tA\tDouble", "→private Double→ a;\n", "→ a = 0.0;\n"},
        {"only lines without item name", "\t\t\r\n\r\n", "", ""},
    };
    GenerationSettings s = DefaultSettings();
    // With the member comment gone, the block holds nothing but declarations and can be compared
    // whole.
    s.CommentMember.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Blocks b = Gen(s, c.input);
        EXPECT_EQ(b.member, L(c.member));
        EXPECT_EQ(b.constructor, L(c.constructor));
    }
}

TEST(GenerateSource, ColumnOrderVariants) {
    const std::string item(kRoleItemName), type(kRoleDataType), desc(kRoleDescription), ign(kRoleIgnored);
    GenerationSettings s = DefaultSettings();
    s.CommentMember.clear();

    // Without a data-type role: "[データ型]" everywhere, and a template's "[データ型]" stays.
    s.DocStyle = {item, desc};
    // The template is text in the settings, which Gen does not convert, so it is converted here.
    s.CommentGet = Sjis("[データ型]\r\n");
    Blocks b = Gen(s, "a\tA\tString");
    EXPECT_EQ(b.member, L("→private [データ型]→a;\n"));
    EXPECT_EQ(b.constructor, L("→a = null;\n"));
    // The first "[データ型]" is the template's keyword left unfilled, the second is the label standing
    // in for the type. The search string spans both to show the comment sitting directly above the
    // method.
    EXPECT_NE(b.getset.find("[データ型]\r\n\tpublic [データ型] geta()"), std::string::npos);
    EXPECT_NE(b.getset.find("seta( [データ型] pa )"), std::string::npos);

    // A label given twice: the first counts, the second is read by nobody.
    s = DefaultSettings();
    s.CommentMember.clear();
    // With five roles, the pieces "a", "int", "x", "String" and "D" line up one to one. "int" is
    // taken from the first type column, and "String" under the second has no effect.
    s.DocStyle = {item, type, ign, type, desc};
    EXPECT_EQ(Gen(s, "a\tint\tx\tString\tD").member, L("→private int→a;\n"));

    // The sample sheet's order.
    s.DocStyle = {item, type, ign, desc};
    // Dropping the empty cells leaves "Name_Sei", "String", "PERSONAL" and "氏名(姓)", which then
    // match item, type, ignored and description. The member comment is still cleared from the step
    // before, as s was not reset.
    b = Gen(s, "Name_Sei\t\t\tString\tPERSONAL\t\t氏名(姓)\n");
    EXPECT_EQ(b.member, L("→private String→Name_Sei;\n"));

    // Comma separator with tab-separated input: the whole line is one piece.
    s = DefaultSettings();
    s.CommentMember.clear();
    s.Separate = SeparatorStyle::Comma;
    // That single piece falls under the item name, tabs included, and no piece is left for the
    // type.
    EXPECT_EQ(Gen(s, "a\tA\tint").member, L("→private [データ型]→a\tA\tint;\n"));
    // With the description first, the same single piece becomes the description. The line then has
    // no item name and is skipped.
    s.DocStyle = {desc, item};
    EXPECT_EQ(Gen(s, "a\tA\tint").member, "");

    // Without an item-name role nothing is generated.
    s = DefaultSettings();
    s.DocStyle = {desc, type};
    const GeneratedSource none = GenerateSource(s, "a\tb\tc");
    EXPECT_TRUE(none.memMember.empty() && none.memConstructor.empty() && none.memGetSet.empty());
}

TEST(GenerateSource, TypeTableLookups) {
    GenerationSettings s = DefaultSettings();
    s.CommentMember.clear();
    // Two notations for one Java type: the first row's initial value serves both.
    s.TypeTable[14] = {"String", "text", "\"none\""};
    s.TypeTable[15] = {"Custom", "cust", ""};
    // A row with an empty Java type yields the label "[データ型]" and null, even though its initial
    // value is "x". An empty initial value, as in the Custom row, gives null too.
    s.TypeTable[16] = {"", "blank", "x"};
    // The last line has no type cell. It is looked up as an empty notation, which matches a row
    // left blank in the table and so gives "[データ型]". The loop further down fills those blank rows,
    // and the same line then gives "その他".
    const Blocks b = Gen(s, "a\tA\ttext\nb\tB\tcust\nc\tC\tblank\nd\tD");
    EXPECT_EQ(b.member,
              L("→private String→a;\n→private Custom→b;\n→private [データ型]→c;\n→private [データ型]→d;\n"));
    EXPECT_EQ(b.constructor, L("→a = \"\";\n→b = null;\n→c = null;\n→d = null;\n"));

    // Every row holding a notation: an empty notation matches nothing and gives "その他".
    for (int row = 14; row < kTypeTableRows; ++row)
        s.TypeTable[row] = {"T" + std::to_string(row), "N" + std::to_string(row), "v"};
    EXPECT_EQ(Gen(s, "d\tD").member, L("→private その他→d;\n"));
    // The header row is never compared.
    s.TypeTable[0] = {"Header", "hdr", "h"};
    EXPECT_EQ(Gen(s, "e\tE\thdr").member, L("→private その他→e;\n"));
}

TEST(GenerateSource, ParameterNames) {
    GenerationSettings s = DefaultSettings();
    // The fixed name replaces the parameter name in the comment, the signature and the assignment,
    // whatever the item is called.
    s.ParamNameType = ParamNaming::FixedName;
    Blocks b = Gen(s, "Address\t住所\tString");
    EXPECT_NE(b.getset.find("@param pValue 住所"), std::string::npos);
    EXPECT_NE(b.getset.find("setAddress( String pValue ){\r\n\t\tAddress = pValue;"), std::string::npos);

    s.ParamNameType = ParamNaming::PrefixAndSuffix;
    // With prefix and suffix both empty the parameter is the bare item name, so both sides of the
    // assignment read "Address". Setting "in" and "_" afterwards gives "inAddress_".
    s.ParamPrefix.clear();
    EXPECT_NE(Gen(s, "Address\t住所\tString").getset.find("\t\tAddress = Address;\r\n"), std::string::npos);
    s.ParamPrefix = "in";
    s.ParamSuffix = "_";
    EXPECT_NE(Gen(s, "Address\t住所\tString").getset.find("( String inAddress_ )"), std::string::npos);
}

TEST(GenerateSource, TemplatesAndKeywords) {
    GenerationSettings s = DefaultSettings();
    // An empty template leaves the declaration alone; a template without a final line break runs
    // into the declaration.
    s.CommentMember.clear();
    s.CommentGet = Sjis("\t// [項目名]");
    Blocks b = Gen(s, "a\tA\tint");
    EXPECT_EQ(b.member, L("→private int→a;\n"));
    // The 30 bytes are 5 for the template (tab, "// a"), 1 for the tab, 18 for "public int
    // geta(){", 2 for CR LF, 2 for the tabs and 2 for "re". A change to the sample text needs a
    // new count.
    EXPECT_EQ(b.getset.substr(0, 30), L("→// a→public int geta(){\n→→re"));

    // Keyword order: an item name holding "[説明]" gets the description there (in the parameter
    // name too, filled before "[説明]"); a description holding "[項目名]" keeps it.
    s.CommentMember = Sjis("[項目名]|[データ型]|[パラメタ名]|[説明]\r\n");
    // Filling runs in passes over the whole text. The item name goes in first and brings "[説明]"
    // with it, and the parameter name does the same as "px[説明]". The description pass then fills
    // all three places. The "[項目名]" it brings stays, because that pass is already over. The
    // declaration is not a template, so it keeps "x[説明]" as written.
    b = Gen(s, "x[説明]\t説[項目名]\tint");
    EXPECT_EQ(b.member, L("x説[項目名]|int|px説[項目名]|説[項目名]\n→private int→x[説明];\n"));
}

TEST(GenerateSource, LongLinesAreCutAt4096BytesOnACharacterBoundary) {
    GenerationSettings s = DefaultSettings();
    s.CommentMember.clear();
    // "far" ends exactly at byte 4,096 in the first line and one byte past it in the second.
    s.TypeTable[14] = {"Far", "far", "1"};
    // The filler is placed in the description column and the type comes last, so the type cell is
    // the one that meets the limit.
    s.DocStyle = {std::string(kRoleItemName), std::string(kRoleDescription), std::string(kRoleIgnored),
                  std::string(kRoleDataType)};
    // "a", tab, "A", tab make 4 bytes, then 4,088 of filler, a tab and 3 for "far": 4,096 exactly.
    // With one more filler byte the cell is cut to "fa", which matches no notation and gives
    // "その他".
    EXPECT_EQ(GenerateSource(s, "a\tA\t" + std::string(4088, 'x') + "\tfar").memMember,
              "\tprivate Far\ta;\r\n");
    EXPECT_EQ(GenerateSource(s, "a\tA\t" + std::string(4089, 'x') + "\tfar").memMember,
              "\tprivate " + Sjis("その他") + "\ta;\r\n");

    // Byte 4,096 is a lead byte: it goes, so no half character reaches the output.
    s.DocStyle = {std::string(kRoleItemName)};
    // The two bytes of the character fall on 4,096 and 4,097. The first would fit but goes with
    // the second, leaving 4,095 letters. "tail" must not turn up anywhere, as the remainder of a
    // long line is dropped and does not start a new row.
    const std::string name = std::string(4095, 'n') + Sjis("名");
    GeneratedSource g = GenerateSource(s, name + "tail");
    EXPECT_EQ(g.memMember, "\tprivate " + Sjis("[データ型]") + "\t" + std::string(4095, 'n') + ";\r\n");
    // A double-byte character ending exactly at byte 4,096 stays whole.
    const std::string name2 = std::string(4094, 'n') + Sjis("名");
    g = GenerateSource(s, name2 + "tail");
    EXPECT_EQ(g.memMember, "\tprivate " + Sjis("[データ型]") + "\t" + name2 + ";\r\n");
}

TEST(GenerateSource, InvalidBytesPassThroughUnchanged) {
    GenerationSettings s = DefaultSettings();
    s.CommentMember.clear();
    // Written as raw bytes and not passed through Sjis(), because they do not form valid text. The
    // last one, 0x81, is a lead byte with nothing after it; it must neither be dropped nor swallow
    // the semicolon that follows in the output.
    const std::string odd = "a\x80\xFF\x81";
    EXPECT_EQ(GenerateSource(s, odd).memMember,
              "\tprivate [\x83\x66\x81\x5B\x83\x5E\x8C\x5E]\t" + odd + ";\r\n");
}

TEST(JoinBlocksForCopy, JoinsLinesEachEndedByCrLf) {
    struct Case {
        std::vector<std::string> blocks;
        std::string expected;
    };
    // Breaks of each kind, LF, CR and CR LF, come out as CR LF. A block whose last line has no
    // break gets one, so the next block starts on its own line: "m2" and "c1" do not run together.
    // Blank lines inside a block survive, while an empty block adds nothing, not even a blank
    // line.
    const Case cases[] = {
        {{"m1\r\nm2\r\n", "c1\r\nc2\r\n", "g\r\n\r\n"}, "m1\r\nm2\r\nc1\r\nc2\r\ng\r\n\r\n"},
        {{"m1\r\nm2", "c1\r\n", ""}, "m1\r\nm2\r\nc1\r\n"}, // final break deleted by the user
        {{"", "", ""}, ""},
        {{"a\n\nb", "", "c\r"}, "a\r\n\r\nb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        // The views point into the strings of c.blocks, which outlive the call.
        std::vector<std::string_view> views(c.blocks.begin(), c.blocks.end());
        EXPECT_EQ(JoinBlocksForCopy(views), c.expected);
    }
}

// The generated source must compile: wrap the blocks of one row of every default Java type in a
// class and give it to javac.
TEST(GenerateSource, DefaultOutputCompilesWithJavac) {
    if (std::system("javac -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "javac not found";
    const GenerationSettings defaults = DefaultSettings();
    std::string rows;
    // Starts at 1 because row 0 is the table's header and is never matched.
    for (int row = 1; row <= 12; ++row) {
        // Taken from the settings as it stands, already in the generator's encoding; converting it
        // again would be wrong.
        const std::string& notation = defaults.TypeTable[row].Notation;
        rows += "m" + std::to_string(row) + "\t" + Sjis("説明") + "\t" + notation + "\r\n";
    }
    const test::TempDir scratch;
    const std::filesystem::path& dir = scratch.path();
    int variant = 0;
    for (int nullCase : {0, 1}) {
        for (int scope : {0, 1}) {
            GenerationSettings s = defaults;
            s.NullCase = static_cast<NullCaseRule>(nullCase);
            s.Scope = static_cast<ScopeStyle>(scope);
            const GeneratedSource g = GenerateSource(s, rows);
            // The class name also names the file, as Java requires of a public class, and the
            // counter keeps the four variants from overwriting one another.
            const std::string cls = "Bean" + std::to_string(variant++);
            std::string java = "import java.util.List;\r\nimport java.util.Vector;\r\npublic class " + cls +
                               " {\r\n" + g.memMember + "\tpublic " + cls + "() {\r\n" + g.memConstructor +
                               "\t}\r\n" + g.memGetSet + "}\r\n";
            // Binary mode keeps the CR LF breaks and double-byte text as generated. The temporary
            // stream is closed at the end of this statement, so the file is complete before javac
            // reads it.
            std::ofstream(dir / (cls + ".java"), std::ios::binary) << java;
            // The encoding must agree with the bytes written above, or Japanese text in the source
            // would be misread. Errors are merged into standard output because popen reads that
            // stream alone, and javac reports on the other.
            const std::string cmd = "javac -encoding windows-31j -Xlint:none -d '" + dir.string() + "' '" +
                                    (dir / (cls + ".java")).string() + "' 2>&1";
            FILE* p = popen(cmd.c_str(), "r");
            ASSERT_NE(p, nullptr);
            std::string diagnostics;
            char buf[512];
            // Reads until javac closes its end, so it cannot stall on a full pipe, and the whole
            // message is at hand if the status below is not 0.
            while (fgets(buf, sizeof buf, p))
                diagnostics += buf;
            EXPECT_EQ(pclose(p), 0) << "Scope " << scope << " NullCase " << nullCase << "\n" << diagnostics;
        }
    }
}

// Rows whose descriptions and item names would end a Javadoc early, and the names of both naming
// choices, compile; under JavaBeans naming the JDK's own bean introspection finds every property
// with the get (or is) and set method the convention gives it.
TEST(GenerateSource, CommentEndsAndJavaBeansNamesCompileWithJavac) {
    if (!test::HaveJavac())
        GTEST_SKIP() << "javac not found";
    // The descriptions place stars and slashes at the start, the middle and the end of a value, so
    // that they meet both the template's characters and each other.
    const std::string rows = Sjis("eMail\tメール*/アドレス\tString\r\n"
                                  "URL\t*/\tString\r\n"
                                  "x\t/*x*/\tint\r\n"
                                  "active\t有効*\tboolean\r\n"
                                  "flag\t/フラグ\tBoolean\r\n"
                                  "住所\t*/*/\tString\r\n");
    const test::TempDir scratch;
    std::vector<std::filesystem::path> files;
    int variant = 0;
    for (MethodNaming naming : {MethodNaming::AsWritten, MethodNaming::JavaBeans}) {
        for (int scope : {0, 1}) {
            GenerationSettings s = DefaultSettings();
            s.MethodNameType = naming;
            s.Scope = static_cast<ScopeStyle>(scope);
            // The one loop value drives both settings, giving two of the four combinations; the
            // previous test compiles all four.
            s.NullCase = static_cast<NullCaseRule>(scope);
            // A template that puts values right against the comment's own stars and slashes.
            s.CommentGet = Sjis("\t/**[説明]\r\n\t * [説明]/\r\n\t */\r\n");
            const GeneratedSource g = GenerateSource(s, rows);
            // AsWritten takes Bean0 and Bean1 and JavaBeans takes Bean2 and Bean3. The run of
            // Props below relies on this order when it names Bean2.
            const std::string cls = "Bean" + std::to_string(variant++);
            files.push_back(scratch / (cls + ".java"));
            test::WriteBytes(files.back(), "public class " + cls + " implements java.io.Serializable {\r\n" +
                                               g.memMember + "\tpublic " + cls + "() {\r\n" +
                                               g.memConstructor + "\t}\r\n" + g.memGetSet + "}\r\n");
        }
    }
    // Prints each property with its read and write method, as frameworks see them.
    test::WriteBytes(
        scratch / "Props.java",
        "import java.beans.*;\n"
        "public class Props {\n"
        "  public static void main(String[] a) throws Exception {\n"
        "    for (PropertyDescriptor p : Introspector.getBeanInfo(Class.forName(a[0]), Object.class)\n"
        "        .getPropertyDescriptors())\n"
        "      System.out.println(p.getName() + ' ' + (p.getReadMethod() == null ? \"-\" : "
        "p.getReadMethod().getName()) + ' ' + (p.getWriteMethod() == null ? \"-\" : "
        "p.getWriteMethod().getName()));\n"
        "  }\n"
        "}\n");
    files.push_back(scratch / "Props.java");
    const test::CommandResult javac = test::Javac(files, "windows-31j", scratch.path());
    // Stops the test here, since Props and the beans have to be compiled before they can be run.
    ASSERT_EQ(javac.status, 0) << javac.out;
    // Bean2 is the first class with JavaBeans naming. The encoding options make Java print "住所" as
    // UTF-8, the form of the literal below. Props gives Object as the stop class, which keeps the
    // inherited "class" property out of the list.
    const test::CommandResult props = test::RunCommand(
        "java -Dfile.encoding=UTF-8 -Dsun.stdout.encoding=UTF-8 -cp . Props Bean2", scratch.path());
    ASSERT_EQ(props.status, 0) << props.err;
    // Sorted by property name, as the introspector gives them.
    // The introspector names the property of getEMail "EMail": two capitals keep the name as it is.
    EXPECT_EQ(props.out, "EMail getEMail setEMail\n"
                         "URL getURL setURL\n"
                         "active isActive setActive\n"
                         "flag getFlag setFlag\n"
                         "x getX setX\n"
                         "住所 get住所 set住所\n");
}

} // namespace
} // namespace pelmora
