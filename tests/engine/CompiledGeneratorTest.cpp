// The compiled programs against the straightforward expansion (each comment filled keyword by
// keyword), byte for byte: the cases where a value or the template could make the passes differ
// from a plain fill, then many random templates and rows; streaming and reused blocks.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CompiledGenerator.h"
#include "Cp932.h"
#include "GenerationSettings.h"
#include "SourceGenerator.h"
#include "TestSupport.h"

namespace pelmora {
namespace {

using test::Sjis;

// The common yardstick for most tests here: both ways of generating get the same settings and
// rows, and their three blocks must agree. No expected text is written down, so a new case needs
// only settings and input.
void ExpectSameAsReference(const GenerationSettings& s, std::string_view input) {
    const GeneratedSource ref = GenerateSourceReference(s, input);
    const GeneratedSource got = GenerateSource(s, input);
    EXPECT_EQ(test::Visible(got.memMember), test::Visible(ref.memMember));
    EXPECT_EQ(test::Visible(got.memConstructor), test::Visible(ref.memConstructor));
    EXPECT_EQ(test::Visible(got.memGetSet), test::Visible(ref.memGetSet));
    EXPECT_TRUE(got.complete);
}

// One variation of the default settings together with the rows that make it matter. Bytes are code
// page 932 throughout, so a field may hold half a character on purpose.
struct Case {
    const char* what;
    std::string member; // CommentMember (the other two templates stay the defaults)
    std::string rows;   // code page 932
    std::string prefix;
    std::string suffix;
    std::string fixName;   // non-empty: the fixed-name rule
    std::string typeOfInt; // the DataType of the notation "int"
};

TEST(CompiledGenerator, TrickyTemplatesAndValuesMatchTheReference) {
    // Holds all four keywords with a bar between them, so a value that lands in the wrong place,
    // or one that is filled again, shows at once.
    const std::string all = Sjis("[項目名]|[データ型]|[パラメタ名]|[説明]\r\n");
    const std::vector<Case> cases = {
        {"keywords inside values", all, Sjis("x[説明]\t説[項目名]\tint\r\ny[パラメタ名]\t[データ型]\tString"),
         "p", "", "", "int"},
        {"a value completes a keyword begun in the template", Sjis("[説[項目名]\r\n[デー[説明]"),
         Sjis("明]\tタ型]\tint\r\n明]x\tA\tint"), "p", "", "", "int"},
        {"a value begins a keyword the template completes", Sjis("[項目名]明] [項目名]"),
         Sjis("[説\tD\tint\r\nok\tD\tint"), "p", "", "", "int"},
        {"an empty value joins two halves of a keyword", Sjis("[説[データ型]明]"), Sjis("a\tD\r\nb\tD\tint"),
         "p", "", "", "int"},
        {"a lone lead byte at a value's end takes the template's '['",
         Sjis("[項目名][説明] [データ型][説明]"), "a\x83\tD\tint\r\nb\tD\x83\tint", "p", "", "", "int"},
        {"'[' as a trail byte in the template is no keyword", Sjis("ゼ項目名] ー説明] [項目名]ゼ"),
         Sjis("ゼ\tー[\tint"), "p", "", "", "int"},
        {"'[' as a trail byte in values", all, Sjis("メール\tアドレス[\tint\r\nー\tー\tint"), "p", "", "",
         "int"},
        {"affixes of the parameter name build a keyword", all, Sjis("明]x\tD\tint"), Sjis("[説"), "", "",
         "int"},
        {"a suffix ends in a lone lead byte", Sjis("[パラメタ名][説明]"), Sjis("a\tD\tint"), "p", "\x83", "",
         "int"},
        {"the fixed name holds a keyword", all, Sjis("a\tD\tint"), "p", "", Sjis("[説明]"), "int"},
        {"the fixed name is a keyword's start", Sjis("[パラメタ名]明]"), Sjis("a\tD\tint"), "p", "",
         Sjis("[説"), "int"},
        {"a type holds the later keywords", all, Sjis("a\tD\tint"), "p", "", "", Sjis("[パラメタ名][説明]")},
        {"a type ends in a lone lead byte", all, Sjis("a\tD\tint"), "p", "", "", "i\x83"},
        {"no keyword, no line break at the end", Sjis("// fixed"), Sjis("a\tD\tint"), "p", "", "", "int"},
        {"empty template", "", Sjis("a\tD\tint"), "p", "", "", "int"},
        {"a template of one keyword", Sjis("[説明]"), Sjis("a\t\tint"), "p", "", "", "int"},
        {"a lone lead byte ends the template", "x\x83", Sjis("a\tD\tint"), "p", "", "", "int"},
        {"comment ends in values", all, Sjis("a*/\t*/説明*/\tint"), "p", "", "", "int"},
        {"comment ends made by a value and the template", Sjis("/**[説明]/ *[項目名]\r\n"),
         Sjis("a*\t/b*\tint\r\n/x\t*\tint"), "p", "", "", "int"},
        {"comment ends made by two values and an empty one", Sjis("[項目名][説明][データ型]/"),
         Sjis("a*\t\tint\r\nb*\t/\tint\r\nc\t*\tint"), "p*", "", "", Sjis("*")},
        {"comment ends in the parameter name's affixes", all, Sjis("a\tD\tint"), "/", "*", "", "int"},
        {"comment ends in the fixed name", all, Sjis("a\tD*\tint"), "p", "", "/x*", "int"},
        {"comment ends deep in long cells, and in cells no comment takes", all,
         Sjis("aVeryLongItemNameOfManyLetters*/\t長い説明がここに続いてから*/終わる\tint\r\n"
              "plain\t説明\tint/x\t*/\r\n"
              "plainAgain\tまた説明\tint\textra\t/*ignored*/\r\n"
              "last\t説明*/"),
         "p", "", "", "int"},
        {"comment ends in a line cut at its limit", all,
         "i\t" + std::string(4000, 'd') + "*/" + std::string(200, 'e') + "\tint\r\nj\t" +
             std::string(4200, 'd') + "*/\tint",
         "p", "", "", "int"},
        {"first letters JavaBeans upper-cases", all,
         Sjis("eMail\tD\tint\r\nｅ\tD\tboolean\r\nαβ\tD\tString\r\nя\tD\tint\r\n住所\tD\tint"), "p", "", "",
         "int"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        s.CommentMember = c.member;
        // The text goes before the get comment and after the set comment, so a keyword or
        // character left open at either of its ends meets different neighbours in the three
        // templates.
        s.CommentGet = c.member + s.CommentGet;
        s.CommentSet = s.CommentSet + c.member;
        s.ParamPrefix = c.prefix;
        s.ParamSuffix = c.suffix;
        // An empty fixName keeps the default rule, in which prefix and suffix form the parameter
        // name.
        if (!c.fixName.empty()) {
            s.ParamNameType = ParamNaming::FixedName;
            s.FixName = c.fixName;
        }
        s.TypeTable[3].DataType = c.typeOfInt; // the row of the notation "int"
        ExpectSameAsReference(s, c.rows);
        // The changes add up: the second comparison has the other brace and null layout, the third
        // has JavaBeans names on top of both. A failure in the third alone points to the method
        // names.
        s.Scope = ScopeStyle::BraceOnOwnLine;
        s.NullCase = NullCaseRule::GuardAgainstNull;
        ExpectSameAsReference(s, c.rows);
        s.MethodNameType = MethodNaming::JavaBeans;
        ExpectSameAsReference(s, c.rows);
    }
}

// The type table read by its notations' lengths and first and last bytes, and the values and literal
// runs copied in blocks: notations that share all three, long and empty notations, a notation that
// ends the input, values and template text longer than one block.
TEST(CompiledGenerator, NotationsAndLongPiecesMatchTheReference) {
    struct LookupCase {
        const char* what;
        std::vector<TypeRow> table; // rows 1.. of the type table (type, notation, initial value)
        std::string member;         // CommentMember; empty keeps the default
        std::string rows;
    };
    // 150 bytes on each side of a keyword, for the case whose literal runs must be copied in
    // several blocks.
    const std::string longText(150, 'L');
    // Sxg, Sag and Sbg agree in length, first byte and last byte, so only a full comparison tells
    // them apart; Sbg is in no row and must not be taken for one of the others. SixteenBytesLong
    // and SixteenBytesXong differ only in their thirteenth byte. Where Sxg stands in two rows,
    // both ways must choose the same one. An input that ends in "in" must not match int.
    const std::vector<LookupCase> cases = {
        {"notations of one length, first and last byte",
         {{"SxType", "Sxg", "x"}, {"SaType", "Sag", "a"}, {"Shadowed", "Sxg", "c"}},
         "",
         "i1\tD\tSxg\r\ni2\tD\tSag\r\ni3\tD\tSbg\r\ni4\tD\tSxgg\r\ni5\tD\tSg"},
        {"notations of 8 bytes and more",
         {{"T8", "Eightchr", "8"}, {"T16", "SixteenBytesLong", "16"}, {"T16b", "SixteenBytesLonG", ""}},
         "",
         "i1\tD\tEightchr\r\ni2\tD\tSixteenBytesLong\r\ni3\tD\tSixteenBytesLonG\r\n"
         "i4\tD\tSixteenBytesXong\r\ni5\tD\tEightchX\r\ni6\tD\tEightch"},
        {"an empty notation in the table",
         {{"NoNotation", "", "0"}, {"int", "int", "0"}},
         "",
         "i1\tD\r\ni2\tD\tint\r\ni3\r\n"},
        {"a notation at the very end of the input", {}, "", "i1\tD\tint\r\ni2\tD\tin"},
        {"a notation of one byte at the end", {{"Bee", "b", "b"}}, "", "i1\tD\tb"},
        {"values longer than a block",
         {},
         "",
         std::string(40, 'n') + "\t" +
             Sjis("長い説明長い説明長い説明長い説明長い説明長い説明長い説明長い説明") +
             "\tString\r\nshort\t" + std::string(33, 'd') + "\tint\r\n" + std::string(33, 'z') + "\tD\tint"},
        {"template text longer than one and two blocks",
         {},
         longText + Sjis("[説明]") + longText + "\r\n",
         "i1\tD\tint\r\ni2\t\tString"},
        {"descriptions and items whose second bytes are '['",
         {},
         "",
         Sjis("ー\tメールアドレス\tint\r\nゼロ\tー\tString\r\nok\tー")},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        // Shifted by one because the case's rows begin at row 1 of the type table. Only as many
        // rows as the case names are replaced; the defaults behind them still take part in the
        // lookup.
        for (std::size_t i = 0; i < c.table.size(); ++i)
            s.TypeTable[i + 1] = c.table[i];
        if (!c.member.empty())
            s.CommentMember = c.member;
        ExpectSameAsReference(s, c.rows);
        // The same rows again with guards and JavaBeans names, which use the item names and types
        // in other places.
        s.NullCase = NullCaseRule::GuardAgainstNull;
        s.MethodNameType = MethodNaming::JavaBeans;
        ExpectSameAsReference(s, c.rows);
    }
}

// Random templates and rows made of the pieces that matter: keywords, halves of keywords, '[',
// double-byte characters whose second byte is '[', lone lead bytes, separators and line breaks.
TEST(CompiledGenerator, RandomTemplatesAndRowsMatchTheReference) {
    // Pieces are glued together without regard to character borders, and that is their use: "[説"
    // followed by "明]" makes a keyword, while "\x83" followed by "[" makes ゼ and destroys one.
    const std::vector<std::string> bits = {Sjis("[項目名]"),
                                           Sjis("[データ型]"),
                                           Sjis("[パラメタ名]"),
                                           Sjis("[説明]"),
                                           "[",
                                           "]",
                                           Sjis("[説"),
                                           Sjis("明]"),
                                           Sjis("[デー"),
                                           Sjis("タ型]"),
                                           Sjis("ゼ"),
                                           Sjis("ー"),
                                           "\x83",
                                           "\x81",
                                           "a",
                                           "Z",
                                           " ",
                                           "\r\n",
                                           "*",
                                           "/",
                                           Sjis("住所"),
                                           "\xFF",
                                           "\x80"};
    // The tab is listed three times among 23 entries, so it is drawn three times as often as any
    // other piece and many lines get several cells.
    const std::vector<std::string> rowBits = {"\t",
                                              "\t",
                                              "\t",
                                              "\r\n",
                                              ",",
                                              "a",
                                              "b",
                                              Sjis("説明"),
                                              Sjis("[説"),
                                              Sjis("明]"),
                                              "[",
                                              Sjis("ゼ"),
                                              Sjis("ー"),
                                              "\x83",
                                              Sjis("[説明]"),
                                              Sjis("[項目名]"),
                                              "int",
                                              "String",
                                              "*",
                                              "/",
                                              "boolean",
                                              "x",
                                              Sjis("ａ")};
    // A fixed seed, and plain remainders instead of the library's distributions, give the same
    // rounds with every standard library, so a reported round can be run again. The order of the
    // draws is part of this: adding, removing or moving one changes everything drawn after it.
    std::mt19937 rng(20261216);
    auto pick = [&](const std::vector<std::string>& from, int maxCount) {
        std::string out;
        // The count runs from 0 to maxCount with both ends included, so empty templates, affixes
        // and inputs occur as well.
        const int n = static_cast<int>(rng() % static_cast<unsigned>(maxCount + 1));
        for (int i = 0; i < n; ++i)
            out += from[rng() % from.size()];
        return out;
    };
    const GenerationSettings defaults = DefaultSettings();
    for (int round = 0; round < 2000; ++round) {
        SCOPED_TRACE(round);
        GenerationSettings s = defaults;
        s.CommentMember = pick(bits, 8);
        s.CommentGet = pick(bits, 8);
        s.CommentSet = pick(bits, 8);
        s.ParamPrefix = pick(bits, 2);
        s.ParamSuffix = pick(bits, 2);
        s.FixName = pick(bits, 2);
        // The fixed name is used in about one round of four, the affixes in the others. All three
        // texts are drawn every time, whichever rule is in force.
        s.ParamNameType = rng() % 4 == 0 ? ParamNaming::FixedName : ParamNaming::PrefixAndSuffix;
        s.MethodNameType = rng() % 2 ? MethodNaming::JavaBeans : MethodNaming::AsWritten;
        s.Scope = rng() % 2 ? ScopeStyle::BraceOnOwnLine : ScopeStyle::BraceAfterHead;
        s.NullCase = rng() % 2 ? NullCaseRule::GuardAgainstNull : NullCaseRule::AssignAlways;
        s.Separate = rng() % 5 == 0 ? SeparatorStyle::Comma : SeparatorStyle::Tab;
        // Replaces one of rows 1 to 20 with a random type, notation and initial value. The
        // notation comes from the pieces of the rows, so that some cells can match it.
        s.TypeTable[1 + rng() % 20] = {pick(bits, 2), pick(rowBits, 2), pick(bits, 1)};
        // In about one round of five only two columns have a role, in the order description, item
        // name, and no column gives a type.
        if (rng() % 5 == 0)
            s.DocStyle = {std::string(kRoleDescription), std::string(kRoleItemName)};
        const std::string rows = pick(rowBits, 40);
        const GeneratedSource ref = GenerateSourceReference(s, rows);
        const GeneratedSource got = GenerateSource(s, rows);
        // ASSERT ends the test at the first round that differs. The trace gives the round's number
        // and the message the template that caused it, where 2000 rounds could otherwise bury the
        // first failure.
        ASSERT_EQ(test::Visible(got.memMember), test::Visible(ref.memMember))
            << test::Visible(s.CommentMember);
        ASSERT_EQ(test::Visible(got.memConstructor), test::Visible(ref.memConstructor));
        ASSERT_EQ(test::Visible(got.memGetSet), test::Visible(ref.memGetSet))
            << test::Visible(s.CommentGet) << " / " << test::Visible(s.CommentSet);
    }
}

// Lines read whole from the masks of the 64 bytes where they start, and lines too long for that:
// random lines of separators, empty cells, marks, '[' as a character and as a second byte and the
// three kinds of line break, each followed by enough input that most lines are read from masks,
// around a line of each length from 60 to 66 bytes.
TEST(CompiledGenerator, LinesReadFromMasksMatchTheReference) {
    // A lone "\x83" may land before a tab, a comma or a line break, so the reader has to settle
    // whether the byte after it still separates.
    const std::vector<std::string> cellBits = {"\t",   "\t\t", ",",      "a",          "Zz",
                                               "*",    "/",    "[",      Sjis("ゼ"),   Sjis("ー"),
                                               "\x83", "int",  "String", Sjis("説明"), "x"};
    // The last two also leave an empty line behind: "\r\n\r\n" holds two breaks, and in "\n\r" the
    // CR is a break of its own since no LF follows it as a pair.
    const std::vector<std::string> breaks = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\r"};
    std::mt19937 rng(1216);
    // Makes a line of 0 to 11 pieces and then one break. No pieces at all gives an empty line.
    auto line = [&] {
        std::string out;
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i)
            out += cellBits[rng() % cellBits.size()];
        return out + breaks[rng() % breaks.size()];
    };
    // Three column layouts: the default, one with ignored columns between the roles and the
    // description before the item name, and one where only the first cell is read and everything
    // behind it has no role.
    const std::vector<std::vector<std::string>> docStyles = {
        DefaultSettings().DocStyle,
        {std::string(kRoleIgnored), std::string(kRoleDescription), std::string(kRoleItemName),
         std::string(kRoleIgnored), std::string(kRoleDataType)},
        {std::string(kRoleItemName)},
    };
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE(round);
        std::string rows;
        for (int i = 0; i < 40; ++i)
            rows += line();
        // Lines of 60 to 66 bytes: the last ones the masks hold whole, and the first ones they do not.
        for (std::size_t length = 60; length <= 66; ++length)
            rows += "i" + std::to_string(length) + "\t" + std::string(length - 6, 'd') + "\tint\r\n";
        for (int i = 0; i < 40; ++i)
            rows += line();
        GenerationSettings s = DefaultSettings();
        // The layout repeats every 3 rounds and the separator every 4. As 3 and 4 share no factor,
        // 12 rounds go through every pairing, and the 120 rounds meet each pairing ten times as
        // often, always with new lines.
        s.DocStyle = docStyles[static_cast<std::size_t>(round) % docStyles.size()];
        s.Separate = round % 4 == 3 ? SeparatorStyle::Comma : SeparatorStyle::Tab;
        const GeneratedSource ref = GenerateSourceReference(s, rows);
        const GeneratedSource got = GenerateSource(s, rows);
        ASSERT_EQ(test::Visible(got.memMember), test::Visible(ref.memMember)) << test::Visible(rows);
        ASSERT_EQ(test::Visible(got.memConstructor), test::Visible(ref.memConstructor));
        ASSERT_EQ(test::Visible(got.memGetSet), test::Visible(ref.memGetSet));
    }
}

// Builds code page 932 rows of two kinds: item0 is "[説明]" with int and ends in LF alone, item1 and
// item2 are "説明" with String and end in CRLF, and so on in threes. A count of 0 gives empty input.
std::string ManyRows(int count) {
    std::string rows;
    for (int i = 0; i < count; ++i)
        rows += "item" + std::to_string(i) + Sjis(i % 3 ? "\t説明\tString\r\n" : "\t[説明]\tint\n");
    return rows;
}

TEST(CompiledGenerator, ReusedBlocksHoldExactlyTheNewRun) {
    const GenerationSettings s = DefaultSettings();
    // Compiled once and used for every run, so a run that changed the compiled settings would
    // spoil the ones after it.
    const CompiledSettings compiled(s);
    // Stands outside the loop so that each run writes over the blocks of the one before. After
    // 5000 rows, a run of 2 would show any text left behind its end.
    GeneratedSource out;
    // From empty blocks, then over a longer earlier run, then over a shorter one.
    for (int count : {300, 5000, 2, 0, 700}) {
        SCOPED_TRACE(count);
        const std::string rows = ManyRows(count);
        GenerateSource(compiled, rows, out);
        const GeneratedSource ref = GenerateSourceReference(s, rows);
        EXPECT_EQ(out.memMember, ref.memMember);
        EXPECT_EQ(out.memConstructor, ref.memConstructor);
        EXPECT_EQ(out.memGetSet, ref.memGetSet);
        EXPECT_TRUE(out.complete);
    }
}

TEST(CompiledGenerator, StreamedBlocksJoinToTheWholeBlocks) {
    const GenerationSettings s = DefaultSettings();
    const CompiledSettings compiled(s);
    const std::string rows = ManyRows(400);
    // The blocks of one whole run are the measure for the pieces. The tests above already hold
    // GenerateSource against the reference.
    const GeneratedSource whole = GenerateSource(s, rows);
    struct Target {
        BlockKind kind;
        const std::string* expected;
    };
    for (const Target& t :
         {Target{BlockKind::Member, &whole.memMember}, Target{BlockKind::Constructor, &whole.memConstructor},
          Target{BlockKind::GetSet, &whole.memGetSet}}) {
        // chunk is the amount of text after which the buffer goes to the sink. With 1, every row
        // is handed on by itself; with 1 << 30, far more than 400 rows make, nothing is due before
        // a part ends.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{1000}, std::size_t{1} << 30}) {
            SCOPED_TRACE(chunk);
            // One buffer serves both parts, and joined and pieces run on across them. Text left in
            // the buffer from the first part would appear twice in joined.
            std::string buffer, joined;
            std::size_t pieces = 0;
            // The rows given in parts cut after line breaks, as a reader of a stream hands them on.
            const std::size_t cut = rows.find('\n', rows.size() / 3) + 1;
            // cut lies just behind a line break, so each row is whole in one part. A row split in
            // two would be generated as two items. ManyRows ends in a line break, so the search
            // always finds one.
            for (std::string_view part :
                 {std::string_view(rows).substr(0, cut), std::string_view(rows).substr(cut)}) {
                const StreamResult r =
                    GenerateBlock(compiled, part, t.kind, buffer, chunk, [&](std::string_view p) {
                        // A piece ends only after a finished row. The generated text uses CRLF
                        // even for the rows that end in LF alone.
                        EXPECT_TRUE(p.ends_with("\r\n"));
                        joined.append(p);
                        ++pieces;
                        return true;
                    });
                EXPECT_EQ(r, StreamResult::Done);
            }
            EXPECT_EQ(joined, *t.expected);
            if (chunk == 1) {
                // The count covers both parts together, 400 rows in all.
                EXPECT_EQ(pieces, 400u); // one row per piece
            }
        }
    }
    // A sink that says stop ends the run.
    std::string buffer;
    int calls = 0;
    // The sink answers true twice and false on its third call. With a chunk of 1 that is after the
    // third row, and the count below shows that it is not called again for the remaining 397.
    EXPECT_EQ(GenerateBlock(compiled, rows, BlockKind::Member, buffer, 1,
                            [&](std::string_view) { return ++calls < 3; }),
              StreamResult::Stopped);
    EXPECT_EQ(calls, 3);
}

// UTF-8 rows generated as UTF-8 against the code page 932 block made UTF-8, for every block, whole
// and a row a piece: values copied as read must be what the conversion of the block would write.
TEST(CompiledGenerator, Utf8BlocksAreTheCodePage932BlocksConverted) {
    // Converts a block for comparison. The check inside marks the test as failed if the block
    // holds bytes with no UTF-8 form, and the text is returned in either case.
    auto utf8Of = [](std::string_view sjis) {
        std::string u;
        EXPECT_TRUE(cp932::ToUtf8(sjis, u));
        return u;
    };
    // "≒" has two codes; conversion from UTF-8 writes the first, so a notation of the second (read
    // from a settings file as it is) names no row's type.
    const std::string twin = "\x87\x90";
    // Both checks secure the premise of the case that uses twin: its bytes read as ≒, yet writing
    // ≒ gives other bytes. If the conversion chose this code, the case would test nothing.
    ASSERT_EQ(utf8Of(twin), "≒");
    ASSERT_NE(Sjis("≒"), twin);
    // The two encodings differ in length, so a limit counted on the wrong bytes cuts at the wrong
    // place. 説 takes 3 bytes in UTF-8 and 2 in code page 932, which makes 1500 of them 4500
    // against 3000, and 2100 of them 6300 against 4200. ｱ takes 3 against 1, so 3000 of them are
    // 9000 against 3000. To match the converted block, the UTF-8 run has to cut a line where its
    // code page 932 form would be cut.
    std::string kanji1500, kanji2100, katakana3000;
    for (int i = 0; i < 1500; ++i)
        kanji1500 += "説";
    for (int i = 0; i < 2100; ++i)
        kanji2100 += "説";
    for (int i = 0; i < 3000; ++i)
        katakana3000 += "ｱ";
    struct Utf8Case {
        const char* what;
        // Changes a fresh copy of the defaults before they are compiled. Text it puts into the
        // settings is code page 932, unlike the rows.
        std::function<void(GenerationSettings&)> settings;
        std::string rows; // UTF-8
    };
    const auto defaults = [](GenerationSettings&) {};
    const auto beans = [](GenerationSettings& s) {
        s.MethodNameType = MethodNaming::JavaBeans;
        s.NullCase = NullCaseRule::GuardAgainstNull;
    };
    const std::vector<Utf8Case> cases = {
        {"ASCII rows, Japanese descriptions, types in and out of the table", defaults,
         "userId\t利用者ID\tString\r\ncount\t件数\tint\r\nflag\t状態\tboolean\r\nwhen\t作成日時\tDate\r\n"
         "x\t\t文字\r\nlast\tno line break\tLong"},
        {"JavaBeans names of every first character", beans,
         "abc\tD\tint\r\nAbc\tD\tint\r\n_x\tD\tint\r\nｚｅｔａ\tD\tint\r\nαβ\tD\tboolean\r\nωx\tD\tint\r\n"
         "ёлка\tD\tint\r\nяблоко\tD\tint\r\n名前\tD\tint\r\nｱｲｳ\tD\tint\r\nz\tD\tboolean"},
        {"keywords, '[' and comment ends in the values", beans,
         "x[説明]\t説[項目名]\tint\r\ny[パラメタ名]\t[データ型]\tString\r\na*/\t*/説明*/\tint\r\n"
         "b*\t/c\tint\r\nc\td*\tint\r\n[\t[\tint"},
        {"half-width katakana and characters of two UTF-8 bytes", defaults,
         "ｶﾀｶﾅ\tｾﾂﾒｲ§±\tint\r\nΩμ\tПривет\tString\r\n"},
        {"lines of every break, empty lines and cells, commas as separators",
         [](GenerationSettings& s) { s.Separate = SeparatorStyle::Comma; },
         "a,説明,int\r\rb,,,説明,String\n\nc,\"q\",int\rd,説明\r\n,,\r\ne"},
        {"lines longer than the limit in UTF-8, and in code page 932 too", beans,
         "long\t" + kanji1500 + "\tint\r\nlonger\t" + kanji2100 + "\tint\r\n" + "kana\t" + katakana3000 +
             "\tint\r\n" + std::string(5000, 'n') + "\tD\tint\r\nafter\tD\tint"},
        {"notations in Japanese, and one of a character's second code",
         [&](GenerationSettings& s) {
             s.TypeTable[1] = {Sjis("文字列"), Sjis("文字"), Sjis("\"初期\"")};
             // As UTF-8 this notation and the cell of row b both read ≒, but the cell becomes the
             // other code. A lookup that compared UTF-8 text alone would give row b the type 近似,
             // which the code page 932 run does not.
             s.TypeTable[2] = {Sjis("近似"), twin, "0"};
             // Begins with the first code of ≒, the one conversion writes, so row c does find its
             // type. Row d holds only the first character of 文字 and must find none.
             s.TypeTable[3] = {Sjis("整数"), Sjis("≒整"), "1"};
         },
         "a\tD\t文字\r\nb\tD\t≒\r\nc\tD\t≒整\r\nd\tD\t文\r\n"},
        {"Japanese templates, fixed parameter name and affixes",
         [](GenerationSettings& s) {
             s.CommentMember = Sjis("/** [説明]（[データ型]） */\r\n");
             s.CommentSet = Sjis("/**\r\n * 設定：[項目名]\r\n * @param [パラメタ名] [説明]\r\n */\r\n");
             s.ParamNameType = ParamNaming::FixedName;
             s.FixName = Sjis("値");
         },
         "userId\t利用者ID\tString\r\ncount\t件数\tint\r\n"},
        {"affixes and a type whose text holds a keyword",
         [](GenerationSettings& s) {
             s.ParamPrefix = Sjis("引");
             s.ParamSuffix = "_";
             // The type's text carries a keyword of its own, so copying it once as finished UTF-8
             // is not enough: what the row's description does to it must be the same in both
             // encodings.
             s.TypeTable[1] = {Sjis("[説明]型"), "int", "0"};
         },
         "userId\t利用者ID\tint\r\ncount\t件数\tString\r\n"},
        {"a template ending in a keyword's start", [](GenerationSettings& s) { s.CommentGet = Sjis("[説"); },
         "a\t明]\tint\r\nb\tD\tString\r\n"},
    };
    for (const Utf8Case& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        c.settings(s);
        const CompiledSettings compiled(s);
        std::string sjis;
        // The UTF-8 input is made back from the code page 932 rows, so both runs start from the
        // same characters, and any difference in the output comes from the generation.
        ASSERT_TRUE(cp932::FromUtf8(c.rows, sjis));
        const std::string utf8 = utf8Of(sjis);
        // One index for each of the two texts. Both live across the three blocks: the first run
        // over a text fills its index and the later runs, for other blocks and other piece sizes,
        // read it.
        RowIndex index, sjisIndex;
        for (BlockKind block : {BlockKind::Member, BlockKind::Constructor, BlockKind::GetSet}) {
            std::string buffer, whole;
            // The measure for everything below: the whole code page 932 block, made in one piece
            // and without an index.
            ASSERT_EQ(GenerateBlock(compiled, sjis, block, buffer, std::size_t{1} << 30,
                                    [&](std::string_view p) {
                                        whole.append(p);
                                        return true;
                                    }),
                      StreamResult::Done);
            // The code page 932 blocks give the same with the index their first run fills.
            for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 30}) {
                std::string got;
                EXPECT_EQ(GenerateBlock(
                              compiled, sjis, block, buffer, chunk,
                              [&](std::string_view p) {
                                  got.append(p);
                                  return true;
                              },
                              &sjisIndex),
                          StreamResult::Done);
                // Compared inside EXPECT_TRUE, so a difference reports the block and the piece
                // size and puts no code page 932 bytes into the log.
                EXPECT_TRUE(got == whole)
                    << "code page 932, block " << static_cast<int>(block) << ", pieces of " << chunk;
            }
            const std::string expected = utf8Of(whole);
            // Without an index, and with the one the first run (the member block's) fills and every
            // later run reads.
            for (std::size_t chunk : {std::size_t{1}, std::size_t{1} << 30}) {
                // The cast gives both entries of the list one type; a bare nullptr beside &index
                // would leave the loop with none to deduce. Each piece size runs first without the
                // index and then with it, so a fault of the index shows apart from one of the
                // conversion.
                for (RowIndex* rows : {static_cast<RowIndex*>(nullptr), &index}) {
                    std::string got;
                    EXPECT_EQ(GenerateBlockUtf8(
                                  compiled, utf8, block, buffer, chunk,
                                  [&](std::string_view p) {
                                      got.append(p);
                                      return true;
                                  },
                                  rows),
                              StreamResult::Done);
                    EXPECT_EQ(got, expected) << "block " << static_cast<int>(block) << ", pieces of " << chunk
                                             << (rows != nullptr ? ", index" : "");
                }
            }
        }
        // Runs that never filled an index would also give the right text, so the flags prove that
        // the comparisons above really went through it.
        EXPECT_TRUE(index.filled);
        EXPECT_TRUE(sjisIndex.filled);
    }
}

// A run stopped part-way has not seen every row: its index stays unfilled, and the next run fills it.
TEST(CompiledGenerator, Utf8RowIndexIsFilledByWholeRunsOnly) {
    const CompiledSettings compiled(DefaultSettings());
    std::string utf8;
    ASSERT_TRUE(cp932::ToUtf8(ManyRows(50), utf8));
    std::string buffer, whole, got;
    RowIndex index;
    int calls = 0;
    // A chunk of 1 hands on one row at a time, and the third answer is false, so the run ends with
    // most of the 50 rows unread. An index marked as filled here would lose those rows in every
    // later run.
    EXPECT_EQ(GenerateBlockUtf8(
                  compiled, utf8, BlockKind::GetSet, buffer, 1, [&](std::string_view) { return ++calls < 3; },
                  &index),
              StreamResult::Stopped);
    EXPECT_FALSE(index.filled);
    // Makes a sink that takes everything and never stops the run. It keeps a reference, so the
    // string must outlive the call it is passed to.
    const auto append = [](std::string& to) {
        return [&to](std::string_view p) {
            to.append(p);
            return true;
        };
    };
    // The index left unfilled is passed again. This run goes to the end, so it is the one that
    // fills it.
    EXPECT_EQ(GenerateBlockUtf8(compiled, utf8, BlockKind::Member, buffer, 100, append(got), &index),
              StreamResult::Done);
    EXPECT_TRUE(index.filled);
    // Takes out the member block of the run before, so that got holds only accessors when it is
    // compared.
    got.clear();
    // The measure, made without an index. The run after it reads the index that the member block
    // filled, which shows that an index does not belong to the block that made it.
    EXPECT_EQ(GenerateBlockUtf8(compiled, utf8, BlockKind::GetSet, buffer, 100, append(whole)),
              StreamResult::Done);
    EXPECT_EQ(GenerateBlockUtf8(compiled, utf8, BlockKind::GetSet, buffer, 100, append(got), &index),
              StreamResult::Done);
    EXPECT_EQ(got, whole);
}

TEST(CompiledGenerator, Utf8BlocksRefuseTextsThatAreNoCodePage932) {
    struct RefusalCase {
        const char* what;
        std::string member; // CommentMember
        std::string rows;   // given as UTF-8
    };
    // The first template holds a pair that is well formed but stands for no character, the second
    // ends in half of one. In the third case the settings are in order and the rows carry 0xFF, a
    // byte that never occurs in UTF-8.
    const std::vector<RefusalCase> cases = {
        {"a template code the table leaves empty", "/** \x85\x40 */\r\n", "a\tD\tint\r\n"},
        {"a template ending in a lone lead byte", "x\x83", "a\tD\tint\r\n"},
        {"rows that are no UTF-8, taken the code page 932 way", Sjis("[説明]"), "a[\tD\xFF\tint\r\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.what);
        GenerationSettings s = DefaultSettings();
        s.CommentMember = c.member;
        const CompiledSettings compiled(s);
        std::string buffer, got;
        // The sink always answers true, so the run cannot end as Stopped, and the result has to
        // come from the generator's own refusal. The caller learns from it that these texts have
        // no UTF-8 block.
        EXPECT_EQ(GenerateBlockUtf8(compiled, c.rows, BlockKind::Member, buffer, 1,
                                    [&](std::string_view p) {
                                        got.append(p);
                                        return true;
                                    }),
                  StreamResult::NotConverted);
    }
}

} // namespace
} // namespace pelmora
