// pelmora-gen's contract on arbitrary arguments, rows and settings files, run in-process:
//  - the status is 0, 1 (input it cannot use) or 2 (a usage error, which the help documents), and
//    2 only when an argument was made up;
//  - on failure standard output is empty and standard error ends in exactly one line, the
//    complaint, as UTF-8 without control characters;
//  - before it, and on success, standard error holds only the checks' findings, one line each
//    ("standard input:LINE:COLUMN: warning: ...", "error" under --strict): nothing else;
//  - a second run gives the same bytes and the same status;
//  - the whole source (--block all, the default) is the three blocks joined;
//  - every line break is CR LF, or LF with --line-ends lf;
//  - the output is valid in the encoding --encoding names.
#include <fuzzer/FuzzedDataProvider.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "CliApp.h"
#include "Cp932.h"

namespace {

void Check(bool ok) {
    if (!ok)
        std::abort();
}

struct Outcome {
    int status = -1;
    std::string out, err;
    bool operator==(const Outcome&) const = default;
};

Outcome RunGen(const std::vector<std::string>& args, const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    Outcome o;
    o.status = pelmora::cli::Run(args, in, out, err);
    o.out = out.str();
    o.err = err.str();
    return o;
}

// A scratch folder for the settings file, made once and removed when the fuzzer ends.
const std::filesystem::path& ScratchDir() {
    static const std::filesystem::path dir = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "fuzz_cli.XXXXXX").string();
        Check(::mkdtemp(tmpl.data()) != nullptr);
        return std::filesystem::path(tmpl);
    }();
    static const struct Remover {
        ~Remover() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } remover;
    return dir;
}

// Rows and settings texts are built mostly from pieces that mean something to the generator, in
// the encoding asked for, with now and then a byte of any value.
std::string Text(FuzzedDataProvider& p, bool cp932, std::size_t maxPieces) {
    static const std::string_view common[] = {
        "Address",  "count",  "String",     "int",          "x",  "\t", ",",  " ",    "\r\n", "\n", "\r",
        "[項目名]", "[説明]", "[データ型]", "[パラメタ名]", "\"", "*/", "\\", "\x01", "\x7F",
    };
    static const std::string_view utf8Only[] = {"住所",        "ｱｲ", "～", "\xC2\xA5", "\xF0\x9F\x98\x80",
                                                "\xE2\x80\xA8"};
    static const std::string_view cp932Only[] = {"\x8F\x5A\x8F\x8A", "\xB1\xB2", "\x81\x60", "\x95\x5C",
                                                 "\x87\x40",         "\xF0\x40", "\x85\x40", "\x82"};
    std::string out;
    const std::size_t n = p.ConsumeIntegralInRange<std::size_t>(0, maxPieces);
    for (std::size_t i = 0; i < n && p.remaining_bytes() > 0; ++i) {
        const std::size_t own = cp932 ? std::size(cp932Only) : std::size(utf8Only);
        const std::size_t pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(common) + own);
        if (pick < std::size(common))
            out += common[pick];
        else if (pick < std::size(common) + own)
            out += cp932 ? cp932Only[pick - std::size(common)] : utf8Only[pick - std::size(common)];
        else
            out += static_cast<char>(p.ConsumeIntegral<unsigned char>());
    }
    return out;
}

// A settings file: mostly the layout the program writes, with fuzzed values; sometimes any bytes.
std::string SettingsFile(FuzzedDataProvider& p) {
    if (p.ConsumeBool())
        return p.ConsumeRandomLengthString(512);
    static const std::string_view orders[] = {
        "\x8D\x80\x96\xDA\x96\xBC,\x90\xE0\x96\xBE,\x83\x66\x81\x5B\x83\x5E\x8C\x5E", // 項目名,説明,データ型
        "\x83\x66\x81\x5B\x83\x5E\x8C\x5E,\x8D\x80\x96\xDA\x96\xBC", // データ型,項目名
        "\x90\xE0\x96\xBE",                                          // 説明 only
        "\x8D\x80\x96\xDA\x96\xBC",                                  // 項目名 only
    };
    std::string ini = "[Option]\r\nDocStyle=";
    ini += orders[p.ConsumeIntegralInRange<std::size_t>(0, std::size(orders) - 1)];
    ini += "\r\nSeparate=" + std::to_string(p.ConsumeIntegralInRange(0, 2));
    ini += "\r\nScope=" + std::to_string(p.ConsumeIntegralInRange(0, 2));
    ini += "\r\nNullCase=" + std::to_string(p.ConsumeIntegralInRange(0, 2));
    ini += "\r\nParamNameType=" + std::to_string(p.ConsumeIntegralInRange(0, 2));
    ini += "\r\nParamName_FixName=" + Text(p, true, 3);
    ini += "\r\nParamName_Prefix=" + Text(p, true, 3) + "," + Text(p, true, 2);
    ini += "\r\nDataType=x," + Text(p, true, 6);
    ini += "\r\nNotation=x," + Text(p, true, 6);
    ini += "\r\nInitValue=x," + Text(p, true, 6) + "\r\n";
    for (const char* section : {"CommentMember", "CommentGet", "CommentSet"}) {
        ini += "[" + std::string(section) + "]\r\n";
        const int lines = p.ConsumeIntegralInRange(0, 3);
        for (int i = 0; i < lines; ++i)
            ini += std::to_string(i) + "=" + Text(p, true, 4) + "\r\n";
    }
    return ini;
}

bool OnlyCrLf(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return false;
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return false;
    }
    return true;
}

bool ValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t len = pelmora::cp932::DecodeUtf8At(text, i, cp);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

bool ValidCp932(std::string_view text) {
    pelmora::cp932::Checker checker;
    return checker.Feed(text) && checker.Finish();
}

// One line of showable UTF-8 (no control character) followed by a line feed.
bool ShowableLine(std::string_view line) {
    if (line.empty() || line.back() != '\n' || !ValidUtf8(line))
        return false;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const auto b = static_cast<unsigned char>(line[i]);
        if (b < 0x20 || b == 0x7F)
            return false;
    }
    return true;
}

// A finding of the checks as a compiler writes a diagnostic: "standard input:LINE:COLUMN: KIND: ".
bool FindingLine(std::string_view line, std::string_view kind) {
    constexpr std::string_view kFile = "standard input:";
    if (!line.starts_with(kFile) || !ShowableLine(line))
        return false;
    std::size_t at = kFile.size();
    for (int number = 0; number < 2; ++number) {
        const std::size_t digits = line.find_first_not_of("0123456789", at);
        if (digits == at || digits == std::string_view::npos || line[digits] != ':')
            return false;
        at = digits + 1;
    }
    return line.substr(at).starts_with(" " + std::string(kind) + ": ");
}

// Standard error: findings only, then on failure one complaint, "pelmora-gen: ...", last.
bool ErrorStreamHolds(std::string_view err, bool failed, bool strict) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < err.size();) {
        const std::size_t end = err.find('\n', start);
        if (end == std::string_view::npos)
            return false; // every line ends
        lines.push_back(err.substr(start, end + 1 - start));
        start = end + 1;
    }
    if (failed) {
        if (lines.empty() || !lines.back().starts_with("pelmora-gen: ") || !ShowableLine(lines.back()))
            return false;
        lines.pop_back();
    }
    for (std::string_view line : lines)
        if (!FindingLine(line, strict ? "error" : "warning"))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider p(data, size);
    std::vector<std::string> args;
    bool madeUp = false; // an argument the command does not know may be a usage error

    bool cp932 = false;
    switch (p.ConsumeIntegralInRange(0, 4)) {
    case 1:
        args.insert(args.end(), {"--encoding", "utf-8"});
        break;
    case 2:
        args.insert(args.end(), {"--encoding", "cp932"});
        cp932 = true;
        break;
    case 3:
        args.emplace_back("--encoding=cp932");
        cp932 = true;
        break;
    case 4: {
        const std::string name = p.ConsumeRandomLengthString(8);
        args.emplace_back("--encoding=" + name);
        cp932 = name == "cp932" || name == "CP932";
        madeUp = true;
        break;
    }
    default:
        break;
    }
    bool lf = false;
    switch (p.ConsumeIntegralInRange(0, 3)) {
    case 1:
        args.emplace_back("--line-ends=crlf");
        break;
    case 2:
        args.insert(args.end(), {"--line-ends", "lf"});
        lf = true;
        break;
    case 3: {
        const std::string name = p.ConsumeRandomLengthString(8);
        args.emplace_back("--line-ends=" + name);
        lf = name == "lf" || name == "LF";
        madeUp = true;
        break;
    }
    default:
        break;
    }
    const std::filesystem::path settingsPath = ScratchDir() / "settings.ini";
    switch (p.ConsumeIntegralInRange(0, 2)) {
    case 1: {
        const std::string ini = SettingsFile(p);
        std::ofstream(settingsPath, std::ios::binary | std::ios::trunc)
            .write(ini.data(), static_cast<std::streamsize>(ini.size()));
        args.insert(args.end(), {"--settings", settingsPath.string()});
        break;
    }
    case 2:
        args.insert(args.end(), {"--settings", (ScratchDir() / "missing.ini").string()});
        break;
    default:
        break;
    }
    bool wholeClass = false;
    if (p.ConsumeIntegralInRange(0, 7) == 0) {
        // The names are UTF-8 whatever the encoding; most are valid Java names.
        static const std::string_view names[] = {"Customer", "顧客",     "String", "class",
                                                 "a.b",      "Bad Name", ""};
        args.emplace_back("--class=" +
                          std::string(names[p.ConsumeIntegralInRange<std::size_t>(0, std::size(names) - 1)]));
        if (p.ConsumeBool())
            args.insert(args.end(), {"--package", "com.example"});
        if (p.ConsumeBool())
            args.insert(args.end(), {"--class-comment", Text(p, false, 3)});
        wholeClass = true;
        madeUp = true; // a name that is no Java name is a usage error
    }
    const bool strict = p.ConsumeIntegralInRange(0, 7) == 0;
    if (strict)
        args.emplace_back("--strict");
    bool anyArgument = false; // may be --help, or a file to read instead of the input
    if (p.ConsumeIntegralInRange(0, 15) == 0) {
        args.push_back(p.ConsumeRandomLengthString(16));
        anyArgument = madeUp = true;
    }
    std::string input = p.ConsumeBool() ? Text(p, cp932, 64) : p.ConsumeRemainingBytesAsString();

    const Outcome first = RunGen(args, input);
    Check(first.status == 0 || first.status == 1 || (first.status == 2 && madeUp));
    if (first.status != 0)
        Check(first.out.empty());
    // A made-up argument may be a file to read, whose findings name that file.
    Check(anyArgument || ErrorStreamHolds(first.err, first.status != 0, strict));
    if (anyArgument && first.status != 0)
        Check(ErrorStreamHolds(first.err.substr(first.err.rfind('\n', first.err.size() - 2) + 1), true,
                               strict));
    Check(RunGen(args, input) == first);
    if (first.status != 0 || anyArgument)
        return 0;

    Check(lf ? first.out.find('\r') == std::string::npos : OnlyCrLf(first.out));
    Check(cp932 ? ValidCp932(first.out) : ValidUtf8(first.out));

    if (!wholeClass) {
        std::string joined;
        for (const char* block : {"member", "constructor", "getset"}) {
            std::vector<std::string> blockArgs = args;
            blockArgs.insert(blockArgs.end(), {"--block", block});
            const Outcome part = RunGen(blockArgs, input);
            Check(part.status == 0 && part.err == first.err);
            Check(lf ? part.out.find('\r') == std::string::npos : OnlyCrLf(part.out));
            joined += part.out;
        }
        Check(joined == first.out);
    }
    return 0;
}
