// SplitFields, ReplaceAll, GenerateSource and CheckSource on arbitrary bytes and settings: no crash, no
// sanitizer report, the few invariants that hold for any input, and the compiled generation equal
// to the straightforward expansion and, for UTF-8 rows, to the code page 932 blocks converted; the
// code page 932 decoders equal to decoding one character at a time.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CompiledGenerator.h"
#include "Cp932.h"
#include "GenerationSettings.h"
#include "PelmoraUtils.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"

using namespace pelmora;

namespace {

std::string Piece(FuzzedDataProvider& p, std::size_t max = 64) {
    return p.ConsumeRandomLengthString(max);
}

// Role labels most of the time, so the generator's paths are reached; sometimes any text.
std::string Label(FuzzedDataProvider& p) {
    const auto labels = RoleLabels();
    const unsigned pick = p.ConsumeIntegralInRange<unsigned>(0, 4);
    return pick < 4 ? labels[pick] : Piece(p, 12);
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// Code page 932 to UTF-8 however the converters do it (ASCII a block at a time, long texts in
// slices) is decoding one character at a time: a byte that is no character becomes U+FFFD alone.
// The strict forms fail exactly when such a byte is there, and write only the room they ask for.
void CheckDecoding(std::string_view text) {
    std::string expected;
    bool valid = true;
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = cp932::DecodeAt(text, i);
        std::size_t len = cp932::CharLength(text, i);
        if (cp == cp932::kNoCodePoint) {
            valid = false;
            cp = 0xFFFD;
            len = 1;
        }
        if (cp < 0x80) {
            expected += static_cast<char>(cp);
        } else if (cp < 0x800) {
            expected += static_cast<char>(0xC0 | cp >> 6);
            expected += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            expected += static_cast<char>(0xE0 | cp >> 12);
            expected += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            expected += static_cast<char>(0x80 | (cp & 0x3F));
        }
        i += len;
    }
    Check(cp932::ToUtf8Lossy(text) == expected);
    std::string strict;
    Check(cp932::ToUtf8(text, strict) == valid);
    std::string room(cp932::Utf8Room(text.size()) + 1, '\x5A');
    const std::size_t n = cp932::ToUtf8Into(text, room.data());
    Check(room.back() == '\x5A');
    Check(valid ? n != cp932::kNotConverted && room.compare(0, n, expected) == 0 && n == expected.size()
                : n == cp932::kNotConverted);
    if (valid) {
        Check(strict == expected);
        // And back: every character decoded has a code again.
        std::string back, again;
        Check(cp932::FromUtf8(expected, back));
        Check(cp932::ToUtf8(back, again) && again == expected);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider p(data, size);

    // The utilities alone.
    const std::string line = Piece(p, 256);
    const char sep = p.ConsumeBool() ? '\t' : ',';
    std::size_t joined = 0;
    for (const std::string& piece : SplitFields(line, sep)) {
        Check(!piece.empty() && piece.find(sep) == std::string::npos);
        joined += piece.size();
    }
    Check(joined <= line.size());
    const std::string keyword = Piece(p, 8), replacement = Piece(p, 16);
    const std::string replaced = ReplaceAll(line, keyword, replacement);
    if (keyword.empty() || line.find(keyword) == std::string::npos)
        Check(replaced == line);

    // Conversion of arbitrary bytes both ways must fail cleanly, never crash.
    std::string converted;
    (void)cp932::FromUtf8(line, converted);
    CheckDecoding(line);

    // A run with fuzzed settings.
    GenerationSettings s = DefaultSettings();
    s.DocStyle.clear();
    const unsigned columns = p.ConsumeIntegralInRange<unsigned>(0, 6);
    for (unsigned i = 0; i < columns; ++i)
        s.DocStyle.push_back(Label(p));
    // Numbers outside 0..1 too: an enum class holds any int, and the generator must not mind.
    s.Separate = static_cast<SeparatorStyle>(p.ConsumeIntegralInRange(-1, 2));
    s.Scope = static_cast<ScopeStyle>(p.ConsumeIntegralInRange(-1, 2));
    s.NullCase = static_cast<NullCaseRule>(p.ConsumeIntegralInRange(-1, 2));
    s.ParamNameType = static_cast<ParamNaming>(p.ConsumeIntegralInRange(-1, 2));
    s.MethodNameType = static_cast<MethodNaming>(p.ConsumeIntegralInRange(-1, 2));
    s.FixName = Piece(p, 16);
    s.ParamPrefix = Piece(p, 8);
    s.ParamSuffix = Piece(p, 8);
    const unsigned rows = p.ConsumeIntegralInRange<unsigned>(0, 4);
    for (unsigned r = 0; r < rows; ++r) {
        const int row = p.ConsumeIntegralInRange(0, kTypeTableRows - 1);
        s.TypeTable[row] = {Piece(p, 12), Piece(p, 12), Piece(p, 12)};
    }
    if (p.ConsumeBool())
        s.CommentMember = Piece(p, 128);
    if (p.ConsumeBool())
        s.CommentGet = Piece(p, 128);
    if (p.ConsumeBool())
        s.CommentSet = Piece(p, 128);
    const std::string input = p.ConsumeRemainingBytesAsString();

    const GeneratedSource g = GenerateSource(s, input);
    // Every row gives one constructor line, so the constructor block ends with a line break
    // whenever it holds anything.
    Check(g.memConstructor.empty() || g.memConstructor.ends_with("\r\n"));
    Check(g.memGetSet.empty() || g.memGetSet.ends_with("\r\n\r\n"));
    // The compiled programs write exactly what filling each comment keyword by keyword writes.
    const GeneratedSource ref = GenerateSourceReference(s, input);
    Check(g.memMember == ref.memMember && g.memConstructor == ref.memConstructor &&
          g.memGetSet == ref.memGetSet);
    // Each block streamed is that block of the whole source, from the rows or from the notes of
    // them the first block's run kept.
    if (g.complete) {
        const CompiledSettings compiled(s);
        const std::size_t chunk = input.size() % 3 == 0 ? 1 : std::size_t{1} << 20;
        RowIndex index;
        for (BlockKind block : {BlockKind::Member, BlockKind::Constructor, BlockKind::GetSet}) {
            const std::string& expected = block == BlockKind::Member        ? g.memMember
                                          : block == BlockKind::Constructor ? g.memConstructor
                                                                            : g.memGetSet;
            for (RowIndex* rows : {static_cast<RowIndex*>(nullptr), &index}) {
                std::string buffer, got;
                Check(GenerateBlock(
                          compiled, input, block, buffer, chunk,
                          [&](std::string_view piece) {
                              got.append(piece);
                              return true;
                          },
                          rows) == StreamResult::Done &&
                      got == expected);
            }
        }
    }
    // Rows read as UTF-8 and generated as UTF-8 are the code page 932 blocks converted, piece by
    // piece or whole; when a block holds bytes that are no code page 932, the UTF-8 run says so.
    std::string utf8Rows, canonical;
    if (cp932::ToUtf8(input, utf8Rows) && cp932::FromUtf8(utf8Rows, canonical)) {
        const CompiledSettings compiled(s);
        const std::size_t chunk = input.size() % 2 == 0 ? 1 : std::size_t{1} << 20;
        RowIndex index;
        for (BlockKind block : {BlockKind::Member, BlockKind::Constructor, BlockKind::GetSet}) {
            std::string buffer, whole, got, expected;
            Check(GenerateBlock(compiled, canonical, block, buffer, chunk, [&](std::string_view piece) {
                      whole.append(piece);
                      return true;
                  }) == StreamResult::Done);
            const bool converts = cp932::ToUtf8(whole, expected);
            // Reading the rows, and reading the index the first block's run filled.
            for (RowIndex* rows : {static_cast<RowIndex*>(nullptr), &index}) {
                got.clear();
                const StreamResult r = GenerateBlockUtf8(
                    compiled, utf8Rows, block, buffer, chunk,
                    [&](std::string_view piece) {
                        got.append(piece);
                        return true;
                    },
                    rows);
                Check(converts ? r == StreamResult::Done && got == expected
                               : r == StreamResult::NotConverted);
            }
        }
    }
    // The checks take any rows and settings: findings in line order, each on a line of the input,
    // with a message; the same whether the rows come whole or in two parts cut after a line break,
    // and whether they are read ahead of their check or not.
    const std::vector<Finding> findings = CheckSource(s, input);
    std::size_t lines = 0;
    cp932::ForEachLine(input, [&](std::string_view) { ++lines; });
    for (std::size_t i = 0; i < findings.size(); ++i) {
        Check(findings[i].Line >= 1 && static_cast<std::size_t>(findings[i].Line) <= lines);
        Check(findings[i].Column >= 1 && !findings[i].Message.empty());
        Check(i == 0 || findings[i - 1].Line <= findings[i].Line);
    }
    // Short rows are read straight from their separators' bits where checked as read, through
    // their cells where read ahead: the same findings.
    SourceChecker readAhead(s);
    readAhead.SetReadAhead(SourceChecker::ReadAhead::Always);
    readAhead.Add(input);
    Check(readAhead.Findings() == findings);
    if (const std::size_t cut = input.find('\n'); cut != std::string::npos) {
        SourceChecker parts(s);
        parts.Add(std::string_view(input).substr(0, cut + 1));
        parts.Add(std::string_view(input).substr(cut + 1));
        Check(parts.Findings() == findings);
        // The same with the first part's rows read again through the caller, its bytes written
        // over once it is added.
        std::string first(input.substr(0, cut + 1));
        std::vector<std::string> firstLines;
        cp932::ForEachLine(first, [&](std::string_view text) { firstLines.emplace_back(text); });
        SourceChecker through(s);
        through.ReadEarlierRowsThrough([&](std::size_t part, std::size_t line) {
            Check(part == 0 && line < firstLines.size());
            return std::string_view(firstLines[line]);
        });
        through.Add(first);
        std::vector<Finding> found = through.Findings();
        through.ClearFindings();
        first.assign(first.size(), 'z');
        through.Add(std::string_view(input).substr(cut + 1));
        found.insert(found.end(), through.Findings().begin(), through.Findings().end());
        Check(found == findings);
    }
    const std::string all = JoinBlocksForCopy({g.memMember, g.memConstructor, g.memGetSet});
    CheckDecoding(input);
    CheckDecoding(all);
    return 0;
}
