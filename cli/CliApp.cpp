#include "CliApp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <memory_resource>
#include <new>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "ClassGenerator.h"
#include "CompiledGenerator.h"
#include "Cp932.h"
#include "FileAccess.h"
#include "GenerationSettings.h"
#include "LargeBuffer.h"
#include "PelmoraUtils.h"
#include "SettingsFile.h"
#include "SheetInput.h"
#include "SourceChecks.h"
#include "SourceGenerator.h"
#include "Workbook.h"

namespace pelmora::cli {

namespace {

constexpr const char* kHelp =
    R"help(pelmora-gen - turn rows copied from a Japanese design sheet into JavaBean source

usage: pelmora-gen [--strict] [OPTIONS] [FILE|-]
       pelmora-gen [--sheet NAME|NUMBER] [--range RANGE] [OPTIONS] BOOK
       pelmora-gen --list-sheets BOOK
       pelmora-gen --class NAME [--package P] [--class-comment TEXT] [--out DIR]
                   [OPTIONS] [FILE|-]

Reads the rows (one per line, cells separated by tabs, or by commas when the
settings say so) from FILE, or from standard input when FILE is "-" or missing,
and writes the generated Java source to standard output with CR LF line ends,
exactly as the Pelmora window generates it. Each row yields a member
declaration, a constructor line and a get and a set method, each with its
Javadoc comment.

A workbook BOOK (.xlsx, .xlsm, .ods or .xls, known by its content whatever its
name) is read as a sheet: the rows are the cells of the range exactly as a
spreadsheet program copies them (cells separated by tabs, one row a line, a
merged cell's value in its first cell, a line break inside a cell made a
blank), the same rows the window takes from the workbook. Delimited text
(.csv, .tsv; quoted fields honoured) is read as a sheet only when --sheet or
--range is given; without them any file that is not a workbook is rows text as
above.

Options:
  --sheet NAME|NUMBER      the sheet to read: its name, or its number counted
                           from 1 (default: the first sheet)
  --range RANGE            the cells to read: B2:H6, 2:6 (whole rows), B:H (whole
                           columns) or B2 (one cell); whole rows and columns stop
                           at the sheet's used area (default: the used area)
  --list-sheets            print each sheet of BOOK, one a line: its number, its
                           name and its used area, separated by tabs, the area
                           "(empty)" for an empty sheet; generate nothing
  --print-rows             print the rows that were read (line ends as read,
                           in the encoding of the output) instead of
                           generating, to see which cell went to which column
  --encoding utf-8|cp932   encoding of the rows and of the output (default utf-8);
                           cp932 is Shift-JIS as Windows writes it. A workbook,
                           or text read as a sheet, brings its own encoding
                           (for text: UTF-8, UTF-16 with a byte-order mark or
                           cp932, known by its content): then only the output's
                           is set
  --block all|member|constructor|getset
                           which block to write (default all: the member
                           declarations, the constructor lines and the get/set
                           methods, one after the other)
  --settings FILE          generate with the settings loaded from the settings
                           file FILE (Pelmora.ini layout, as the window's open
                           command loads it) instead of the defaults
  --save-settings FILE     write the settings in use (the defaults, or those of
                           --settings) to FILE exactly as the window's save
                           command writes them, and generate nothing; keys and
                           sections of an existing FILE that Pelmora does not use
                           are kept
  --class NAME             write one whole Java class named NAME instead of the
                           blocks: the class template of the settings filled
                           with the package, the imports the member types need,
                           the class description, the members, a constructor
                           holding the initialisations and the get/set methods
  --package P              the class's package (default: none)
  --class-comment TEXT     the class description put in its Javadoc
  --out DIR                write the class to DIR/NAME.java (replaced whole and
                           atomically; missing folders are made) instead of
                           standard output
  --line-ends crlf|lf      line ends of the output (default crlf)
  --strict                 make every finding of the checks (below) an error:
                           status 1 and nothing on standard output
  --one-thread             check the rows before generating, never beside it
                           on a second thread (see below)
  --help                   show this help and exit

The rows are checked, and what would not compile or would
not be what the sheet meant is written to standard error, one line each, as
compilers write warnings so that editors jump to the row:
  FILE:LINE:COLUMN: warning: message
FILE is the input ("standard input" for standard input), LINE the line of the
rows, COLUMN the character where the field starts (1 for the whole row); for
rows read from a sheet, LINE and COLUMN are the row and column numbers of the
cell on the sheet (column A is 1, the range's first cell for a whole row); and
the message, in Japanese, names the value: an item name that is no Java name
(a blank, "-", a leading digit, a keyword or literal such as class or _), a
member, get or set method name given twice, a get method named like one of
java.lang.Object's (getClass), a type that fell to "その他" or "[データ型]",
a row with more or fewer non-empty cells than the column order, a line longer
than 4096 bytes, or a description holding "*/" (written "*&#47;" in the
comments). The source is still generated, unless --strict is given.

Without --strict, the rows are checked on a second thread while the source is
generated, when the memory allowed (the input's size and 64 MB) holds both; the
findings and the source each come out in their own order. Where standard output
and standard error go to the same place (a terminal, one file, one pipe), the
rows are checked first, so that the findings come before the source, as with
--one-thread.

NAME, P and TEXT are read as UTF-8 whatever --encoding says. NAME and P must be
valid Java names (identifiers, not keywords; P dotted), and TEXT one line
without "*/"; otherwise it is a usage error and nothing is written. The class
has the encoding of --encoding: UTF-8, or cp932 (javac's windows-31j).

Exit status: 0 on success, 1 when the input cannot be used (with --strict: rows
the checks find fault with; an unreadable file, rows
that are not valid UTF-8 or code page 932 as --encoding says, a character code
page 932 cannot hold, a settings file that is missing, unreadable
or whose column order has no "項目名" column, a settings file that cannot be
saved, a workbook that is corrupt, encrypted or too large, a sheet it does not
have, a range outside the cells of the sheet), 2 for a usage error (a range
that cannot be read among them). The rows are all read and checked before anything
is written: when they cannot be used, nothing is written to standard output. The
source is written while it is generated, so a standard output that fails part
way (a full disk) keeps what was written before; the status is then 1.
)help";

// A complaint as one line of UTF-8 that a terminal shows as it is. File names, arguments and
// settings texts may hold anything: a line break, an escape sequence, bytes that are no UTF-8. Such
// bytes are written as \xNN (a backslash as \\), line and paragraph separators as \uNNNN, so that
// the complaint stays one line and says which bytes were there.
void AppendShowable(std::string& shown, std::string_view text) {
    auto hex = [&](unsigned v, int digits, const char* prefix) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        shown += prefix;
        for (int d = digits - 1; d >= 0; --d)
            shown += kDigits[(v >> (4 * d)) & 0xF];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            if (b == '\\')
                shown += "\\\\";
            else if (b < 0x20 || b == 0x7F)
                hex(b, 2, "\\x");
            else
                shown += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        const std::size_t len = cp932::DecodeUtf8At(text, i, cp);
        if (len == 0) {
            hex(b, 2, "\\x");
            ++i;
        } else if (cp < 0xA0 || cp == 0x2028 || cp == 0x2029) {
            // C1 controls (U+0085 ends a line for some readers) and the Unicode line breaks.
            hex(static_cast<unsigned>(cp), 4, "\\u");
            i += len;
        } else {
            shown.append(text.substr(i, len));
            i += len;
        }
    }
}

// A finding's message (code page 932) as AppendShowable(ToUtf8Lossy(message)) writes it, converted
// straight into `shown`. Only a message whose UTF-8 holds an ASCII control, a backslash, or a
// byte that starts a C1 control or a Unicode line break (0xC2, 0xE2) takes that longer way; the
// Japanese of the messages never does.
void AppendShowableMessage(std::string& shown, std::string_view message) {
    const std::size_t at = shown.size();
    shown.resize(at + cp932::Utf8Room(message.size()));
    const std::size_t n = cp932::ToUtf8Into(message, shown.data() + at);
    if (n != cp932::kNotConverted) {
        shown.resize(at + n);
        const bool plain =
            std::none_of(shown.begin() + static_cast<std::ptrdiff_t>(at), shown.end(), [](char c) {
                const auto b = static_cast<unsigned char>(c);
                return b < 0x20 || b == 0x7F || b == '\\' || b == 0xC2 || b == 0xE2;
            });
        if (plain)
            return;
    }
    shown.resize(at);
    AppendShowable(shown, cp932::ToUtf8Lossy(message));
}

std::string ShowableInMessage(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    AppendShowable(shown, text);
    return shown;
}

// Every complaint goes out here, one line each.
void Complain(std::ostream& err, std::string_view message) {
    err << "pelmora-gen: " << ShowableInMessage(message) << '\n';
}

enum class Block { All, Member, Constructor, GetSet };

struct Options {
    bool help = false;
    bool cp932 = false;
    Block block = Block::All;
    std::string file = "-";
    std::optional<std::string> settingsFile;     // --settings
    std::optional<std::string> saveSettingsFile; // --save-settings
    bool blockGiven = false;
    std::optional<ClassInfo> classInfo; // --class with --package and --class-comment (code page 932)
    std::optional<std::string> outDir;  // --out
    LineEnds lineEnds = LineEnds::CrLf;
    bool lineEndsGiven = false;
    std::optional<std::string> sheet;   // --sheet
    std::optional<sheets::Range> range; // --range
    bool listSheets = false;            // --list-sheets
    bool printRows = false;             // --print-rows
    bool strict = false;                // --strict
    bool oneThread = false;             // --one-thread
};

struct UsageError {
    std::string message;
};

// Value of an option given as "--name value" or "--name=value".
std::optional<std::string> TakeValue(std::string_view arg, std::string_view name, std::size_t& i,
                                     const std::vector<std::string>& args) {
    if (arg == name) {
        if (i + 1 >= args.size())
            throw UsageError{std::string(name) + " needs a value"};
        return args[++i];
    }
    if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=')
        return std::string(arg.substr(name.size() + 1));
    return std::nullopt;
}

// A command-line text (UTF-8, as the shell passes it) in code page 932, for the engine.
std::string ArgumentToCp932(std::string_view option, const std::string& value) {
    std::string out;
    cp932::ConversionError ce;
    if (!cp932::FromUtf8(value, out, &ce))
        throw UsageError{std::string(option) + " '" + value + "': " + ce.message};
    return out;
}

// Why a class name or package is refused, in the words of the Java language.
std::string NameFault(std::string_view option, const std::string& value, const JavaNameCheck& check) {
    const std::string what = std::string(option) + " '" + value + "' is not a valid Java ";
    const std::string kind = option == "--class" ? "class name" : "package name";
    switch (check.fault) {
    case JavaNameFault::Empty:
        return what + kind + (option == "--class" ? ": it is empty" : ": a part between dots is empty");
    case JavaNameFault::NotIdentifier:
        return what + kind + ": '" + cp932::ToUtf8Lossy(check.subject) +
               "' cannot stand there in a Java identifier";
    case JavaNameFault::Keyword:
        return what + kind + ": '" + check.subject + "' is a Java keyword";
    case JavaNameFault::RestrictedType:
        return what + kind + ": '" + check.subject + "' cannot name a class";
    case JavaNameFault::None:
        break;
    }
    return what + kind;
}

Options ParseArgs(const std::vector<std::string>& args) {
    Options o;
    bool haveFile = false;
    std::optional<std::string> className, package, classComment;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--strict") {
            o.strict = true;
        } else if (arg == "--one-thread") {
            o.oneThread = true;
        } else if (auto v = TakeValue(arg, "--encoding", i, args)) {
            if (*v == "utf-8" || *v == "utf8" || *v == "UTF-8")
                o.cp932 = false;
            else if (*v == "cp932" || *v == "CP932")
                o.cp932 = true;
            else
                throw UsageError{"unknown encoding '" + *v + "' (use utf-8 or cp932)"};
        } else if (auto b = TakeValue(arg, "--block", i, args)) {
            o.blockGiven = true;
            if (*b == "all")
                o.block = Block::All;
            else if (*b == "member")
                o.block = Block::Member;
            else if (*b == "constructor")
                o.block = Block::Constructor;
            else if (*b == "getset")
                o.block = Block::GetSet;
            else
                throw UsageError{"unknown block '" + *b + "' (use all, member, constructor or getset)"};
        } else if (auto f = TakeValue(arg, "--settings", i, args)) {
            o.settingsFile = std::move(*f);
        } else if (auto f = TakeValue(arg, "--save-settings", i, args)) {
            o.saveSettingsFile = std::move(*f);
        } else if (auto v = TakeValue(arg, "--class", i, args)) {
            className = std::move(*v);
        } else if (auto v = TakeValue(arg, "--package", i, args)) {
            package = std::move(*v);
        } else if (auto v = TakeValue(arg, "--class-comment", i, args)) {
            classComment = std::move(*v);
        } else if (auto v = TakeValue(arg, "--out", i, args)) {
            o.outDir = std::move(*v);
        } else if (auto v = TakeValue(arg, "--line-ends", i, args)) {
            o.lineEndsGiven = true;
            if (*v == "crlf" || *v == "CRLF")
                o.lineEnds = LineEnds::CrLf;
            else if (*v == "lf" || *v == "LF")
                o.lineEnds = LineEnds::Lf;
            else
                throw UsageError{"unknown line ends '" + *v + "' (use crlf or lf)"};
        } else if (auto v = TakeValue(arg, "--sheet", i, args)) {
            o.sheet = std::move(*v);
        } else if (auto v = TakeValue(arg, "--range", i, args)) {
            // Read here, so that a range no sheet can have is a mistake of the command line.
            o.range = sheets::ParseRange(*v);
            if (!o.range)
                throw UsageError{"cannot read the range '" + *v +
                                 "': give it as B2:H6, 2:6 (whole rows), B:H (whole columns) or B2 (one "
                                 "cell), within XFD1048576"};
        } else if (arg == "--list-sheets") {
            o.listSheets = true;
        } else if (arg == "--print-rows") {
            o.printRows = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw UsageError{"unknown option '" + std::string(arg) + "'"};
        } else {
            if (haveFile)
                throw UsageError{"more than one input file given"};
            o.file = std::string(arg);
            haveFile = true;
        }
    }
    if (o.saveSettingsFile && haveFile)
        throw UsageError{"--save-settings generates nothing: give no input file with it"};
    if (o.saveSettingsFile && (o.sheet || o.range || o.listSheets || o.printRows))
        throw UsageError{"--save-settings reads no rows: give no --sheet, --range, --list-sheets or "
                         "--print-rows with it"};
    if (o.listSheets && (o.sheet || o.range))
        throw UsageError{"--list-sheets lists every sheet: give no --sheet or --range with it"};
    if (o.listSheets && o.printRows)
        throw UsageError{"--list-sheets and --print-rows cannot go together"};
    if ((o.listSheets || o.printRows) && (className || o.blockGiven || o.lineEndsGiven))
        throw UsageError{std::string(o.listSheets ? "--list-sheets" : "--print-rows") +
                         " generates nothing: give no --class, --block or --line-ends with it"};
    if (!className && (package || classComment || o.outDir))
        throw UsageError{"--package, --class-comment and --out belong to --class"};
    if (className) {
        if (o.blockGiven)
            throw UsageError{"--block cannot go with --class, which writes the whole class"};
        if (o.saveSettingsFile)
            throw UsageError{"--save-settings generates nothing: give no --class with it"};
        // Names are checked before any input is read, so nothing is written for a bad one.
        ClassInfo info;
        info.name = ArgumentToCp932("--class", *className);
        info.package = ArgumentToCp932("--package", package.value_or(""));
        info.description = ArgumentToCp932("--class-comment", classComment.value_or(""));
        const ClassCheck check = CheckClassInfo(info, {});
        switch (check.problem) {
        case ClassProblem::None:
        case ClassProblem::NameTakenByImport:
            break;
        case ClassProblem::ClassName:
            throw UsageError{NameFault("--class", *className, check.name)};
        case ClassProblem::PackageName:
            throw UsageError{NameFault("--package", *package, check.name)};
        case ClassProblem::DescriptionLineBreak:
            throw UsageError{"--class-comment must be one line"};
        case ClassProblem::DescriptionEndsComment:
            throw UsageError{"--class-comment must not hold \"*/\", which would end the class's Javadoc"};
        }
        o.classInfo = std::move(info);
    }
    return o;
}

// The rows, in parts that each end just after a line break (the last part excepted), so that no
// line, and no character, is split between two parts. Rows read from a file or a stream are all in
// one buffer, read into it once and never copied into parts of their own; rows from a sheet are
// parts of their own.
struct Input {
    std::vector<std::string_view> parts;
    LargeBuffer text; // the rows as read, or their code page 932 form
    // For rows read in UTF-8, each part's UTF-8 size when its code page 932 form turns back into
    // the bytes read, which is nearly always; kSizeUnknown when it does not.
    std::vector<std::size_t> utf8Sizes;
    std::vector<std::string> owned; // rows read from a sheet
    // Rows read in UTF-8 whose code page 932 form fits the budget (kApartBytes) where the checks
    // may run beside the generation: that form, which `parts` then view, kept apart, and the rows
    // as read, part by part, left as they are. Where the checks go first, the rows as read, which
    // `parts` then view too (partsAsRead), their code page 932 form made again where it is wanted.
    LargeBuffer apart;
    std::vector<std::string_view> utf8Rows;
    bool partsAsRead = false;
    std::size_t apartLines = 0;       // the lines of the rows kept apart, as the checks count them
    std::size_t utf8Lines = 0;        // the lines of all rows read in UTF-8, so counted
    std::optional<SheetOrigin> sheet; // the rows were read from a sheet
};

// Part `i` of the rows in code page 932: the part itself, or its form made in `room` when the
// parts are the rows as read (which were found to convert when read). Reads of a few bytes past
// the view's end stay in `room`.
std::string_view Cp932Part(const Input& input, std::size_t i, LargeBuffer& room) {
    const std::string_view part = input.parts[i];
    if (!input.partsAsRead)
        return part;
    const std::size_t n = cp932::FromUtf8Into(part, room.Room(part.size() + 64));
    return {room.Data(), n};
}

constexpr std::size_t kSizeUnknown = static_cast<std::size_t>(-1);

// Parts of about this size: the checks and the generator take the rows a part at a time, and a
// part's conversion stays in the cache.
constexpr std::size_t kPartBytes = 1 << 20;

// The most memory the code page 932 form of rows read in UTF-8 may take beside them, counting the
// checks' table of names (a dozen bytes a line): within it, the rows as read are kept for
// generating from, instead of being made again from that form, and the checks may read that form
// while the source is generated. Past it, that form is put in place of the rows as read, and the
// rows are made UTF-8 again for generating (the input's size plus 64 MB is the most the command
// may hold).
constexpr std::size_t kApartBytes = std::size_t{44} << 20;
constexpr std::size_t kApartBytesPerLine = 12;

// The most memory the command may hold beyond the input, and what it holds whatever the input (the
// program, its libraries, the first large page of each buffer, pieces of output), as measured: the
// difference is what the checks and the generation may hold at once when they run side by side.
constexpr std::size_t kBeyondInputBytes = std::size_t{64} << 20;
constexpr std::size_t kHeldAnywayBytes = std::size_t{22} << 20;

// The notes of the rows (RowIndex) that the first block's run keeps for the later blocks', a
// dozen bytes a row: within this, for the first parts of a large input only.
constexpr std::size_t kRowIndexBudget = std::size_t{16} << 20;

// Whether the checks can run beside the generation of all blocks from rows read in UTF-8, `utf8Bytes`
// in `lines` lines: the code page 932 form kept apart (`apartBytes`), the checks' table of names
// (a dozen bytes a line) and every note the generation would keep without them (room for a row
// every 32 bytes of a part, a dozen bytes each) all fit in the memory allowed. Giving up notes for
// it was tried: on a million rows it cost a sixth more CPU time, and on a machine whose other core
// was busy it finished no sooner.
bool ChecksFitBeside(std::size_t utf8Bytes, std::size_t lines, std::size_t apartBytes) {
    const std::size_t notes = std::min(kRowIndexBudget, utf8Bytes / 32 * 12 + (std::size_t{1} << 20));
    return kHeldAnywayBytes + apartBytes + kApartBytesPerLine * lines + notes <= kBeyondInputBytes;
}

bool ChecksFitBesideGeneration(const Input& input) {
    if (input.utf8Rows.empty() || input.partsAsRead)
        return false;
    std::size_t utf8Bytes = 0;
    for (std::string_view part : input.utf8Rows)
        utf8Bytes += part.size();
    return ChecksFitBeside(utf8Bytes, input.apartLines, input.apart.Size());
}

// Where the part that starts at `start` ends: just after the first line feed at or past kPartBytes
// from its start, or at the end of the text. A line feed is never part of a character in UTF-8
// or in code page 932, nor between the CR and the LF of one line break.
std::size_t PartEnd(std::string_view text, std::size_t start) {
    if (text.size() - start <= kPartBytes)
        return text.size();
    const std::size_t lf = text.find('\n', start + kPartBytes - 1);
    return lf == std::string_view::npos ? text.size() : lf + 1;
}

std::vector<std::string_view> SplitParts(std::string_view text) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = PartEnd(text, start);
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

// Reads everything `fd` gives into `into`; false with errno's value in `readErrno` when a read fails.
bool ReadDescriptor(int fd, LargeBuffer& into, int& readErrno) {
    struct stat st {};
    // A file's size is known: room for all of it at once, and one read fills it.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        into.Room(static_cast<std::size_t>(st.st_size) + 1);
    for (;;) {
        char* room = into.Room(1);
        const std::size_t free = into.Free();
        const ssize_t n = ::read(fd, room, free);
        if (n > 0) {
            into.Commit(static_cast<std::size_t>(n));
        } else if (n == 0) {
            return true;
        } else if (errno != EINTR) {
            readErrno = errno;
            return false;
        }
    }
}

// Reads the whole input into `into`: the file named, or standard input (`inFd` when the program
// gives its descriptor, `in` otherwise).
bool ReadInput(const Options& o, std::istream& in, int inFd, LargeBuffer& into, std::string& error) {
    if (o.file == "-" && inFd >= 0) {
        int readErrno = 0;
        if (!ReadDescriptor(inFd, into, readErrno)) {
            error = std::string("cannot read standard input: ") + std::strerror(readErrno);
            return false;
        }
        return true;
    }
    if (o.file == "-") {
        // The standard library reports a read error (standard input redirected from a folder, an
        // I/O error) by throwing from inside the stream buffer, whatever the stream's mask says.
        errno = 0;
        try {
            for (;;) {
                char* room = into.Room(kPartBytes);
                in.read(room, static_cast<std::streamsize>(into.Free()));
                const auto n = static_cast<std::size_t>(in.gcount());
                into.Commit(n);
                if (n == 0 || !in)
                    break;
            }
            if (in.bad()) {
                // The stream buffer's failure is caught by read() and left as the bad bit.
                error = std::string("cannot read standard input") + (errno != 0 ? ": " : "") +
                        (errno != 0 ? std::strerror(errno) : "");
                return false;
            }
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception& e) {
            error =
                std::string("cannot read standard input: ") + (errno != 0 ? std::strerror(errno) : e.what());
            return false;
        }
        return true;
    }
    // A pipe or a device named on the command line (a process substitution) is read like a file.
    auto reason = [](int e) { return std::generic_category().message(e); };
    const int fd = ::open(o.file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open '" + o.file + "': " + reason(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        // A folder opens fine on Linux and only fails on reading: say what it is instead.
        error = "cannot read '" + o.file + "': " + (S_ISDIR(st.st_mode) ? "it is a folder" : reason(errno));
        ::close(fd);
        return false;
    }
    int readErrno = 0;
    bool ok = false;
    try {
        ok = ReadDescriptor(fd, into, readErrno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (!ok) {
        error = "cannot read '" + o.file + "': " + reason(readErrno);
        return false;
    }
    return true;
}

// Lines a part ends, counted as the converter counts them (CR LF, a lone LF or a lone CR).
std::size_t CountLines(std::string_view text) {
    std::size_t lines = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')))
            ++lines;
    }
    return lines;
}

// Whether a text has a line break that is not CR LF: copying all three blocks turns it into one.
bool HasLoneLineBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;
        if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))
            return true;
    }
    return false;
}

// Whether the source can hold a line break that is not CR LF. The rows' values hold none (lines
// are cut at every line break) and the layouts only CR LF, so only a settings text can bring one.
bool SettingsMayBreakLinesAlone(const GenerationSettings& s) {
    if (HasLoneLineBreak(s.CommentMember) || HasLoneLineBreak(s.CommentGet) ||
        HasLoneLineBreak(s.CommentSet) || HasLoneLineBreak(s.FixName) || HasLoneLineBreak(s.ParamPrefix) ||
        HasLoneLineBreak(s.ParamSuffix))
        return true;
    for (int row = 1; row < kTypeTableRows; ++row)
        if (HasLoneLineBreak(s.TypeTable[row].DataType) || HasLoneLineBreak(s.TypeTable[row].InitValue))
            return true;
    return false;
}

// Whether every text of the settings that can reach the source is code page 932 on its own. The
// rows were checked as they came in, so then the whole source is, piece by piece, and can be
// written while it is generated; otherwise it is generated whole first, so that a failure writes
// nothing.
bool SettingsTextsConvert(const GenerationSettings& s) {
    std::string scratch;
    auto ok = [&](std::string_view text) { return cp932::ToUtf8(text, scratch); };
    if (!ok(s.CommentMember) || !ok(s.CommentGet) || !ok(s.CommentSet) || !ok(s.FixName) ||
        !ok(s.ParamPrefix) || !ok(s.ParamSuffix))
        return false;
    for (int row = 1; row < kTypeTableRows; ++row)
        if (!ok(s.TypeTable[row].DataType) || !ok(s.TypeTable[row].InitValue))
            return false;
    return true;
}

std::string SelectBlock(const GeneratedSource& src, Block block) {
    switch (block) {
    case Block::Member:
        return src.memMember;
    case Block::Constructor:
        return src.memConstructor;
    case Block::GetSet:
        return src.memGetSet;
    case Block::All:
        break;
    }
    return JoinBlocksForCopy({src.memMember, src.memConstructor, src.memGetSet});
}

bool IsRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Writes the parts to standard output as they are.
int WriteParts(const std::vector<std::string_view>& parts, std::ostream& out, std::ostream& err) {
    for (std::string_view part : parts)
        out.write(part.data(), static_cast<std::streamsize>(part.size()));
    out.flush();
    if (!out) {
        Complain(err, "cannot write standard output");
        return kExitInput;
    }
    return kExitOk;
}

// TakeWorkbook's answer when the rows are ready to generate from.
constexpr int kContinue = -1;

// The cells the command line names, out of an opened workbook: listed (--list-sheets), written as
// rows text (--print-rows), or put into `input` in code page 932 to generate from (kContinue). The
// workbook is let go before generating: only the rows are needed then.
int TakeWorkbook(const Options& opts, sheets::OpenResult opened, const std::string& inputName, Input& input,
                 std::ostream& out, std::ostream& err) {
    if (opened.error) {
        Complain(err, opened.error.message);
        return kExitInput;
    }
    if (opts.listSheets) {
        std::string list = ListSheets(*opened.workbook);
        if (opts.cp932) {
            std::string sjis;
            cp932::ConversionError ce;
            if (!cp932::FromUtf8(list, sjis, &ce)) {
                // One line a sheet: the line is the sheet's number.
                Complain(err, inputName + ": the name of sheet " + std::to_string(ce.line) + ": character " +
                                  cp932::DescribeCodePoint(ce.codePoint) +
                                  " cannot be written in code page 932");
                return kExitInput;
            }
            list = std::move(sjis);
        }
        return WriteParts({list}, out, err);
    }
    SheetRows rows = ReadSheetRows(*opened.workbook, SheetRequest{opts.sheet, opts.range});
    opened.workbook.reset();
    input.sheet = SheetOrigin{rows.area, rows.singleCell};
    if (!rows.error.empty()) {
        Complain(err, inputName + ": " + rows.error);
        return kExitInput;
    }
    std::string error;
    if (!RowsToCp932(rows, kPartBytes, input.owned, error)) {
        Complain(err, inputName + ": " + error);
        return kExitInput;
    }
    input.parts.assign(input.owned.begin(), input.owned.end());
    if (opts.printRows) {
        if (opts.cp932)
            return WriteParts(input.parts, out, err);
        return WriteParts({rows.text}, out, err);
    }
    return kContinue;
}

// The lines of earlier parts, for the checks that read an earlier row again: found from every
// kMarkEvery-th line's start, noted the first time its part is asked about (most parts never are:
// only a later name whose hash agrees with an earlier one's asks), and made code page 932 again
// where the parts are the rows as read.
class EarlierRows {
  public:
    explicit EarlierRows(const Input& input) : input_(input) {}

    // The parts were put in their code page 932 form in place of the rows as read: their lines
    // are found anew.
    void Forget() { marks_.clear(); }

    std::string_view Line(std::size_t part, std::size_t line) {
        const std::string_view text = input_.parts[part];
        if (marks_.size() <= part)
            marks_.resize(part + 1);
        std::vector<std::size_t>& marks = marks_[part];
        if (marks.empty())
            NoteLineStarts(text, kMarkEvery, marks);
        std::size_t next = 0;
        std::size_t at = marks[line / kMarkEvery];
        for (std::size_t n = line % kMarkEvery; n > 0; --n)
            LineEnd(text, at, at);
        const std::size_t end = LineEnd(text, at, next);
        const std::string_view found = text.substr(at, end - at);
        if (!input_.partsAsRead)
            return found;
        // The rows converted when read: this line does too.
        line_.resize(found.size() + 16);
        const std::size_t n = cp932::FromUtf8Into(found, line_.data());
        return {line_.data(), n};
    }

  private:
    static constexpr std::size_t kMarkEvery = 16;
    // Where the line from `at` ends (before its break), and in `next` where the line after starts:
    // CR LF, a lone LF and a lone CR each end one, as the checks count lines.
    static std::size_t LineEnd(std::string_view text, std::size_t at, std::size_t& next) {
        std::size_t end = at;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        next = end >= text.size()
                   ? end
                   : end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
        return end;
    }

    const Input& input_;
    std::vector<std::vector<std::size_t>> marks_; // by part: the start of its lines 0, 16, 32, ...
    std::string line_;
};

// The findings' lines, "FILE:LINE:COLUMN: kind: message", built one after the other in one buffer
// and written a batch at a time: standard error is unbuffered, and a write for every piece of every
// line cost rows with many findings more than generating them. The rows of a sheet give the same
// few messages again and again (a notation missing from the type table, a row with a cell too
// many), so each message's shown form, with the kind before it and the line's end after it, is
// kept once made, for the records that give that message (FindingRecord::SameMessageAs): a finding
// like one before costs the copy of its line, no message made and no conversion.
class FindingLines {
  public:
    FindingLines(std::string file, std::string_view kind, std::ostream& err)
        : head_(std::move(file)), err_(err), kept_(kSlots) {
        head_ += ':';
        kind_.assign(kind);
        lines_.resize(kBatchBytes + 4096);
    }

    // Inlined into both of its callers' loops, as it was into the one it had.
    [[gnu::always_inline]] void Add(std::int64_t line, std::int64_t column, const FindingRecord& record,
                                    const SourceChecker& checker) {
        if (record.valueSize > kKeptValueBytes) {
            // A long value seldom comes again: its message is shown anew, and nothing is kept.
            message_.clear();
            checker.AppendMessage(message_, record);
            tail_.assign(kind_);
            AppendShowableMessage(tail_, message_);
            tail_ += '\n';
            Put(line, column, tail_);
            return;
        }
        Kept& kept = kept_[Slot(record)];
        if (!kept.filled || !kept.record.SameMessageAs(record)) {
            kept.value.assign(record.Value());
            kept.record = record;
            kept.record.value = kept.value.data(); // the rows' part may be gone when the next is read
            kept.filled = true;
            message_.clear();
            checker.AppendMessage(message_, record);
            kept.tail.assign(kind_);
            AppendShowableMessage(kept.tail, message_);
            kept.tail += '\n';
        }
        Put(line, column, kept.tail);
    }

    void Flush() {
        err_.write(lines_.data(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }

  private:
    static constexpr std::size_t kBatchBytes = std::size_t{64} * 1024;
    // Messages of values longer than this are shown anew each time, so that the kept forms stay
    // small (a few hundred kilobytes at most).
    static constexpr std::size_t kKeptValueBytes = 64;
    static constexpr std::size_t kSlots = 512;
    // A line's two numbers and the ':' between them: each number in at most 20 characters.
    static constexpr std::size_t kNumbersBytes = 41;
    struct Kept {
        FindingRecord record; // its value in `value`
        std::string value;
        std::string tail; // the kind, the message shown, the line's end
        bool filled = false;
    };

    // The fields a message is made from, mixed: the kept form is used only when the records are
    // alike, so a poor spread costs time, never a wrong line.
    static std::size_t Slot(const FindingRecord& r) {
        std::uint64_t hash = static_cast<std::uint64_t>(r.kind) | std::uint64_t{r.type} << 8 |
                             std::uint64_t{r.number} << 16 | std::uint64_t{r.valueSize} << 48;
        hash *= 0x9E3779B97F4A7C15u;
        for (const char c : r.Value())
            hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3u;
        return static_cast<std::size_t>(hash >> 40) % kSlots;
    }

    // One line: the file's name, where the finding stands, and `tail`.
    void Put(std::int64_t line, std::int64_t column, std::string_view tail) {
        const std::size_t most = head_.size() + kNumbersBytes + tail.size();
        if (used_ + most > lines_.size()) {
            Flush();
            if (most > lines_.size())
                lines_.resize(most);
        }
        char* d = lines_.data() + used_;
        std::memcpy(d, head_.data(), head_.size());
        d += head_.size();
        d = std::to_chars(d, d + 20, line).ptr;
        *d++ = ':';
        d = std::to_chars(d, d + 20, column).ptr;
        std::memcpy(d, tail.data(), tail.size());
        d += tail.size();
        used_ = static_cast<std::size_t>(d - lines_.data());
        if (used_ >= kBatchBytes)
            Flush();
    }

    std::string head_; // the file's name as shown, and ':'
    std::string kind_;
    std::ostream& err_;
    std::string lines_; // its first used_ bytes are lines not yet written
    std::size_t used_ = 0;
    std::vector<Kept> kept_;
    std::string message_, tail_;
};

// What the checks' findings, all written, mean for the run: under --strict any finding refuses the
// rows, said once after them.
int AfterFindings(const Options& opts, std::size_t count, std::ostream& err) {
    if (opts.strict && count > 0) {
        Complain(err, std::to_string(count) + (count == 1 ? " finding" : " findings") +
                          " in the rows: nothing generated (--strict)");
        return kExitInput;
    }
    return kContinue;
}

// The text made whole, then written: a class (whose imports depend on every row), a file in a
// folder (replaced atomically), or settings texts that may not convert, where a failure must leave
// standard output untouched.
// The rows are checked before anything is written, and what the checks find goes to standard error
// as a compiler writes its diagnostics ("FILE:LINE:COLUMN: warning: message"), so that editors jump
// to the row. Under --strict any finding is an error: nothing is generated.
int ReportFindings(const Options& opts, const GenerationSettings& settings, const Input& input,
                   const std::string& inputName, std::ostream& err) {
    SourceChecker checker(settings);
    // The checks keep a few bytes for every line's name: room for all of them at once, never a
    // table held twice while it grows. The findings go out part by part, never all held.
    std::size_t lineCount = 1;
    if (input.partsAsRead) {
        lineCount += input.utf8Lines; // counted as they were read
    } else if (!input.utf8Rows.empty()) {
        lineCount += input.apartLines; // every part was kept apart, its lines counted then
    } else {
        for (std::string_view part : input.parts)
            lineCount += SourceChecker::LinesIn(part) - 1;
    }
    checker.Reserve(lineCount);
    FindingLines lines(ShowableInMessage(inputName), opts.strict ? ": error: " : ": warning: ", err);
    auto writeLine = [&](std::int64_t line, std::int64_t column, const FindingRecord& finding) {
        lines.Add(line, column, finding, checker);
    };
    // Rows kept as read are checked a part at a time in their code page 932 form, made in one
    // room; a row of an earlier part is made so again from the rows as read.
    LargeBuffer room;
    std::optional<EarlierRows> earlier;
    if (input.partsAsRead) {
        earlier.emplace(input);
        checker.ReadEarlierRowsThrough(
            [&earlier](std::size_t part, std::size_t line) { return earlier->Line(part, line); });
    }
    std::size_t count = 0;
    int line = 0;
    for (std::size_t i = 0; i < input.parts.size(); ++i) {
        const std::string_view part = Cp932Part(input, i, room);
        checker.Add(part);
        const std::vector<FindingRecord>& findings = checker.Records();
        count += findings.size();
        std::size_t next = 0;
        if (input.sheet) {
            // A workbook has no lines to jump to: the finding is named by its cell's row and column,
            // as the spreadsheet shows them. The findings come in line order, the lines in one pass.
            cp932::ForEachLine(part, [&](std::string_view text) {
                ++line;
                for (; next < findings.size() && findings[next].Line <= line; ++next) {
                    const FindingRecord& f = findings[next];
                    const SheetPosition at = PositionOnSheet(*input.sheet, f.Line, f.Column, text);
                    writeLine(at.row, at.column, f);
                }
            });
        }
        // Findings past the part's last line (none are expected) keep their own numbers.
        for (; next < findings.size(); ++next)
            writeLine(static_cast<std::int64_t>(findings[next].Line),
                      static_cast<std::int64_t>(findings[next].Column), findings[next]);
        checker.ClearFindings();
    }
    lines.Flush();
    return AfterFindings(opts, count, err);
}

// The checks made before anything is generated, of rows read in UTF-8, each part checked as soon
// as its code page 932 form is made on reading, while that is in the cache: the form is made once,
// in room used again for every part, never kept. A row of an earlier part is read again from the
// rows (EarlierRows). What is found is held, the records with their values copied, until every part
// is known to convert, so that rows that turn out unusable show only the complaint, as they would
// checked after reading. Past kHeldBytes the parts are only converted, and checked once all are
// read, each made code page 932 again.
class ChecksFirst {
  public:
    ChecksFirst(const Options& opts, const GenerationSettings& settings, const Input& input,
                const std::string& inputName, std::size_t lineCount, std::ostream& err)
        : opts_(opts), input_(input), checker_(settings), earlier_(input),
          lines_(ShowableInMessage(inputName), opts.strict ? ": error: " : ": warning: ", err), err_(err) {
        checker_.Reserve(lineCount);
        checker_.ReadEarlierRowsThrough(
            [this](std::size_t part, std::size_t line) { return earlier_.Line(part, line); });
        // Room for all that is held, on large pages the system gives only as they are written
        // (small ones took a page fault every 170 findings): never moved.
        heldMemory_.Room(kHeldBytes);
        valueMemory_.Room(kHeldBytes / 2);
    }

    // Part `i` of the rows, `sjis` its code page 932 form, just made; input.parts[i] is there.
    void Check(std::size_t i, std::string_view sjis) {
        if (checked_ != i || heldCount_ * sizeof(FindingRecord) + valueBytes_ >= kHeldBytes)
            return; // left for Finish
        checker_.Add(sjis);
        const std::vector<FindingRecord>& records = checker_.Records();
        // The last part held may take the room past kHeldBytes; it grows without moving bytes.
        auto* const kept =
            reinterpret_cast<FindingRecord*>(heldMemory_.Room(records.size() * sizeof(FindingRecord)));
        for (std::size_t k = 0; k < records.size(); ++k) {
            kept[k] = records[k];
            if (records[k].valueSize > 0)
                kept[k].value = KeepValue(records[k].Value());
        }
        heldMemory_.Commit(records.size() * sizeof(FindingRecord));
        heldCount_ += records.size();
        checker_.ClearFindings();
        checked_ = i + 1;
    }

    // The parts were put in their code page 932 form in place of the rows as read.
    void PartsMoved() { earlier_.Forget(); }

    // Once every part is read: the findings held go out, then those of the parts left.
    int Finish() {
        const auto* const held = reinterpret_cast<const FindingRecord*>(heldMemory_.Data());
        for (std::size_t k = 0; k < heldCount_; ++k)
            lines_.Add(held[k].Line, held[k].Column, held[k], checker_);
        std::size_t count = heldCount_;
        heldMemory_.Reset();
        valueMemory_.Reset();
        values_.clear();
        LargeBuffer room;
        for (std::size_t i = checked_; i < input_.parts.size(); ++i) {
            checker_.Add(Cp932Part(input_, i, room));
            for (const FindingRecord& r : checker_.Records())
                lines_.Add(r.Line, r.Column, r, checker_);
            count += checker_.Records().size();
            checker_.ClearFindings();
        }
        lines_.Flush();
        return AfterFindings(opts_, count, err_);
    }

  private:
    // The findings held at most, about: a few bytes a finding, so that rows with a finding on
    // every line are held up to some million lines.
    static constexpr std::size_t kHeldBytes = std::size_t{16} << 20;
    static constexpr std::size_t kValueChunkBytes = std::size_t{64} << 10;

    const char* KeepValue(std::string_view value) {
        if (valueMemory_.Free() >= value.size()) {
            // In the room taken at the start, which therefore never moves.
            char* const at = valueMemory_.Data() + valueMemory_.Size();
            std::memcpy(at, value.data(), value.size());
            valueMemory_.Commit(value.size());
            valueBytes_ += value.size();
            return at;
        }
        if (valueFree_ < value.size()) {
            const std::size_t size = std::max(kValueChunkBytes, value.size());
            values_.push_back(std::make_unique_for_overwrite<char[]>(size));
            valueNext_ = values_.back().get();
            valueFree_ = size;
        }
        char* const at = valueNext_;
        std::memcpy(at, value.data(), value.size());
        valueNext_ += value.size();
        valueFree_ -= value.size();
        valueBytes_ += value.size();
        return at;
    }

    const Options& opts_;
    const Input& input_;
    SourceChecker checker_;
    EarlierRows earlier_;
    FindingLines lines_;
    std::ostream& err_;
    std::size_t checked_ = 0; // the parts checked, from the first
    LargeBuffer heldMemory_;  // heldCount_ records
    std::size_t heldCount_ = 0;
    // The values of the findings held, and of those of the last part held past the room.
    LargeBuffer valueMemory_;
    std::vector<std::unique_ptr<char[]>> values_;
    char* valueNext_ = nullptr;
    std::size_t valueFree_ = 0, valueBytes_ = 0;
};

int RunWhole(const Options& opts, const GenerationSettings& settings, const Input& parts, std::ostream& out,
             std::ostream& err) {
    std::string input;
    LargeBuffer room;
    for (std::size_t i = 0; i < parts.parts.size(); ++i)
        input += Cp932Part(parts, i, room);
    std::string result;
    if (opts.classInfo) {
        const ClassSource cls = GenerateClass(settings, input, *opts.classInfo);
        if (cls.check.problem == ClassProblem::NameTakenByImport) {
            Complain(err, "--class '" + cp932::ToUtf8Lossy(opts.classInfo->name) +
                              "' is the name of a type the class imports (" + cls.check.subject +
                              "): choose another class name");
            return kExitInput;
        }
        if (!cls.complete) {
            Complain(err, "out of memory: the generated class would be incomplete");
            return kExitInput;
        }
        result = cls.text;
    } else {
        const GeneratedSource src = GenerateSource(settings, input);
        if (!src.complete) {
            Complain(err, "out of memory: the generated source would be incomplete");
            return kExitInput;
        }
        result = SelectBlock(src, opts.block);
    }
    result = WithLineEnds(result, opts.lineEnds);

    {
        // The rows were checked as they came in, so only a settings text can be no code page 932.
        std::string utf8;
        cp932::ConversionError ce;
        if (!cp932::ToUtf8(result, utf8, &ce)) {
            Complain(err, "generated text: " + ce.message);
            return kExitInput;
        }
        if (!opts.cp932)
            result = std::move(utf8);
    }
    if (opts.outDir) {
        std::string fileName;
        // Java wants the file named as the class; on Linux a file name is UTF-8.
        if (!cp932::ToUtf8(opts.classInfo->name + ".java", fileName)) {
            Complain(err, "--class: not a valid name");
            return kExitInput;
        }
        const std::filesystem::path path = std::filesystem::path(*opts.outDir) / fileName;
        if (WriteStatus w = ReplaceFileAtomically(path, result); !w) {
            Complain(err, "cannot write '" + path.string() + "': " + w.reason);
            return kExitInput;
        }
        return kExitOk;
    }
    out.write(result.data(), static_cast<std::streamsize>(result.size()));
    out.flush();
    if (!out) {
        Complain(err, "cannot write standard output");
        return kExitInput;
    }
    return kExitOk;
}

// The checks and their report on a second thread while this one generates: standard error's
// lines come out in the order they would without it, standard output's too, each on its own
// stream. Nothing either thread reads is written while both run. The thread is joined before
// anything else goes to standard error, and on every way out of the run; what it throws is thrown
// again by Finish.
class ReportAside {
  public:
    ReportAside(const Options& opts, const GenerationSettings& settings, const Input& input,
                const std::string& inputName, std::ostream& out, std::ostream& err)
        : err_(err), tie_(err.tie()) {
        // A stream tied to standard output flushes it before each write: that would be this
        // thread's stream written from the other.
        if (tie_ == &out)
            err.tie(nullptr);
        try {
            thread_ = std::thread([this, &opts, &settings, &input, &inputName] {
                try {
                    ReportFindings(opts, settings, input, inputName, err_);
                } catch (...) {
                    error_ = std::current_exception();
                }
            });
        } catch (const std::system_error&) {
            // No thread to be had: the report is made here, first, as without one.
            err.tie(tie_);
            ReportFindings(opts, settings, input, inputName, err);
        }
    }
    ReportAside(const ReportAside&) = delete;
    ReportAside& operator=(const ReportAside&) = delete;
    ~ReportAside() { Join(); }

    // Waits for the report; throws what the checks threw (memory running out).
    void Finish() {
        Join();
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
    }

  private:
    void Join() {
        if (thread_.joinable()) {
            thread_.join();
            err_.tie(tie_);
        }
    }

    std::ostream& err_;
    std::ostream* tie_;
    std::thread thread_;
    std::exception_ptr error_;
};

// The rows' UTF-8 form, for generating every block from, made in the buffer that holds their code
// page 932 form instead of in memory taken anew (which the system fills with zeros first, a good
// part of the time of all three blocks). UTF-8 is never shorter than code page 932, so converted
// from the last part to the first, each part right-aligned behind where the earlier parts' UTF-8
// will end, a part's UTF-8 is only ever written over code page 932 already converted.
void Utf8InPlace(Input& input, std::vector<std::string_view>& utf8Parts, std::vector<bool>& notConverted) {
    LargeBuffer scratch; // one part's conversion, its room kept from part to part
    const auto convert = [&](std::string_view part) {
        return cp932::ToUtf8Into(part, scratch.Room(cp932::Utf8Room(part.size())));
    };
    const std::size_t count = input.parts.size();
    std::vector<std::size_t> sizes = input.utf8Sizes, at(count);
    std::size_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view part = input.parts[i];
        if (sizes[i] == kSizeUnknown) {
            // The rare part whose UTF-8 is not the bytes read: its size is known only by converting.
            sizes[i] = convert(part);
            if (sizes[i] == cp932::kNotConverted) {
                notConverted[i] = true;
                sizes[i] = part.size(); // no less than its code page 932 form, as every other
            }
        }
        at[i] = static_cast<std::size_t>(part.data() - input.text.Data());
        total += sizes[i];
    }
    // Room for the UTF-8 and a few bytes that reads past its end may reach; the buffer may move.
    if (total + 64 > input.text.Size())
        input.text.Room(total + 64 - input.text.Size());
    char* const data = input.text.Data();
    std::size_t end = total;
    for (std::size_t i = count; i-- > 0;) {
        const std::size_t start = end - sizes[i];
        if (!notConverted[i]) {
            const std::size_t n = convert(std::string_view(data + at[i], input.parts[i].size()));
            if (n == sizes[i])
                std::memcpy(data + start, scratch.Data(), n);
            else
                notConverted[i] = true;
        }
        end = start;
    }
    for (std::size_t i = 0, start = 0; i < count; start += sizes[i], ++i)
        utf8Parts.emplace_back(data + start, sizes[i]);
    // input.parts are read no more: their bytes are the UTF-8's now.
}

} // namespace

int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err, int inFd,
        Overlap overlap) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, in, out, err, inFd, overlap);
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
        int inFd, Overlap overlap) {
    Options opts;
    try {
        opts = ParseArgs(args);
    } catch (const UsageError& e) {
        // One line, so that a script's log shows the whole complaint in one place.
        Complain(err, e.message + " (see pelmora-gen --help)");
        return kExitUsage;
    }
    if (opts.help) {
        out << kHelp << std::flush;
        if (!out) {
            Complain(err, "cannot write standard output");
            return kExitInput;
        }
        return kExitOk;
    }

    GenerationSettings settings = DefaultSettings();
    if (opts.settingsFile) {
        const LoadResult loaded = LoadSettings(*opts.settingsFile, settings);
        if (!loaded.FileExisted()) {
            Complain(err, "settings file '" + *opts.settingsFile + "' does not exist");
            return kExitInput;
        }
        if (!loaded.Complete()) {
            Complain(err, loaded.error);
            return kExitInput;
        }
    }
    if (opts.saveSettingsFile) {
        const SaveResult saved = SaveSettings(*opts.saveSettingsFile, settings);
        if (!saved) {
            Complain(err, saved.message);
            return kExitInput;
        }
        return kExitOk;
    }
    // The window refuses to generate without an item-name column; so does the command.
    const bool generates = !opts.listSheets && !opts.printRows;
    if (generates && CheckCanGenerate(settings) == GenerateBlocker::NoItemNameColumn) {
        Complain(err, "settings file '" + opts.settingsFile.value_or("") +
                          "': the column order (DocStyle) has no \"項目名\" (item name) column");
        return kExitInput;
    }

    const std::string inputName = opts.file == "-" ? std::string("standard input") : opts.file;
    // Delimited text is a sheet only when the command line asks for a sheet; a workbook always is.
    const bool sheetAsked = opts.sheet || opts.range || opts.listSheets;
    // A class, a file in a folder, or settings texts that are not all code page 932 (a settings
    // file is read as it is): the text is made whole before anything is written, so that a failure
    // writes nothing.
    const bool whole = generates && (opts.classInfo || opts.outDir || !SettingsTextsConvert(settings));
    // The checks go first unless they can run beside the generation: without --strict (under
    // which a finding means nothing is generated), when the source is written as it is generated,
    // and when the generation writes nothing that the checks read. For all blocks in UTF-8 it
    // makes the rows UTF-8 again in place unless the rows as read were kept, and then the memory
    // must hold the checks beside it.
    const bool utf8Once = !opts.cp932 && opts.block == Block::All;
    const bool mayGoBeside =
        overlap == Overlap::Allowed && !opts.oneThread && !opts.strict && !whole && &out != &err;
    bool checked = false; // the checks were made as the rows were read
    Input input;
    std::string error;
    if (opts.file != "-" && IsRegularFile(opts.file) && (sheetAsked || FileStartsLikeWorkbook(opts.file))) {
        // Opened from its path rather than from bytes read here: a .xls can only be read so.
        sheets::OpenResult opened = sheets::OpenWorkbook(opts.file);
        if (const int status = TakeWorkbook(opts, std::move(opened), inputName, input, out, err);
            status != kContinue)
            return status;
    } else {
        // The rows are read whole before anything is written, so that input the command cannot use
        // writes nothing. They are read into one buffer and stay there: rows in UTF-8 are kept as
        // read, or, where their code page 932 form reads back otherwise, that form is put back in
        // the same buffer over the rows already converted (it is never longer), so the rows are
        // never held twice. For --print-rows the text is kept as read.
        std::string error;
        if (!ReadInput(opts, in, inFd, input.text, error)) {
            Complain(err, error);
            return kExitInput;
        }
        // Reads of a few bytes past the rows' end stay in the buffer.
        input.text.Room(64);
        const std::string_view text = input.text.View();
        if (sheetAsked || StartsLikeWorkbook(text)) {
            // A workbook (or a sheet) on standard input or a pipe.
            const std::string name =
                opts.file == "-" ? std::string() : std::filesystem::path(opts.file).filename().string();
            sheets::OpenResult opened = sheets::OpenWorkbookFromMemory(text, name);
            if (opened.error)
                opened.error.message = inputName + ": " + opened.error.message;
            input.text.Reset();
            if (const int status = TakeWorkbook(opts, std::move(opened), inputName, input, out, err);
                status != kContinue)
                return status;
        } else if (opts.cp932) {
            // Refused as invalid UTF-8 is in the other mode: bytes that are no character would pass
            // through into the source, and a compiler would read them as it pleased.
            cp932::Checker checker;
            if (!checker.Feed(text) || !checker.Finish()) {
                Complain(err, inputName + ": " + checker.Error().message);
                return kExitInput;
            }
            input.parts = SplitParts(text);
            if (opts.printRows)
                return WriteParts(input.parts, out, err);
        } else {
            // Editors on Windows often start a UTF-8 file with a byte-order mark; it is no part of
            // the rows.
            const std::size_t bom = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
            const std::string_view rows = text.substr(bom);
            char* const buffer = input.text.Data();
            LargeBuffer sjis;     // one part's conversion, its room kept from part to part
            std::size_t kept = 0; // the code page 932 bytes put back at the buffer's start so far
            const bool rowsToCheck = !opts.printRows && !rows.empty();
            // Counted where the checks may be made first: for their table, and to know whether they
            // fit beside the generation of all blocks.
            const std::size_t lines = rowsToCheck && (utf8Once || !mayGoBeside) ? CountLineFeeds(rows) : 0;
            input.utf8Lines = lines;
            // Where the checks may run beside the generation, the code page 932 form is kept apart
            // beside the rows as read while it fits the budget (kApartBytes) and, for all blocks,
            // the memory allowed beside the generation, in room taken once so that it never moves.
            // Where the checks go first, or once that form no longer fits, the parts are checked
            // as they are converted, while that is in the cache, and only the rows as read are
            // kept (ChecksFirst): fresh pages for that form cost the system their zeroing, and the
            // checks a second pass over it.
            bool apart = rowsToCheck && mayGoBeside;
            bool asRead = false;
            std::optional<ChecksFirst> checks;
            auto checkFirst = [&] {
                checks.emplace(opts, settings, input, inputName, lines + 1, err);
                // The parts kept apart so far are checked from there, and then only kept as read.
                for (std::size_t i = 0; i < input.parts.size(); ++i)
                    checks->Check(i, input.parts[i]);
                input.parts = input.utf8Rows;
                input.partsAsRead = asRead = true;
                checks->PartsMoved();
                apart = false;
            };
            if (rowsToCheck && !mayGoBeside)
                checkFirst();
            std::size_t& apartLines = input.apartLines;
            if (apart)
                input.apart.Room(std::min(rows.size(), kApartBytes) + 64);
            const std::size_t apartRoom = input.apart.Free();
            for (std::size_t start = 0; start < rows.size();) {
                const std::size_t end = PartEnd(rows, start);
                const std::string_view part = rows.substr(start, end - start);
                cp932::ConversionError ce;
                bool sameBack = false;
                const bool toApart = apart && input.apart.Size() + part.size() + 16 + 64 <= apartRoom;
                // Room for reads a few bytes past the part's end, which the checks may make.
                char* const room =
                    toApart ? input.apart.Data() + input.apart.Size() : sjis.Room(part.size() + 64);
                const std::size_t n = cp932::FromUtf8Into(part, room, nullptr, 1, &sameBack);
                if (n == cp932::kNotConverted) {
                    // The lines before this part are counted only now, for the complaint; the rows
                    // kept have the line breaks of the text read, whichever form they are kept in.
                    std::size_t linesBefore = 0;
                    if (opts.printRows) {
                        linesBefore = CountLines(rows.substr(0, start));
                    } else {
                        for (std::string_view before : input.parts)
                            linesBefore += CountLines(before);
                    }
                    cp932::FromUtf8Into(part, room, &ce, linesBefore + 1);
                    Complain(err, inputName + ": " + ce.message);
                    return kExitInput;
                }
                if (opts.printRows) {
                    input.parts.push_back(part);
                    start = end;
                    continue;
                }
                input.utf8Sizes.push_back(sameBack ? part.size() : kSizeUnknown);
                if (apart) {
                    apartLines += SourceChecker::LinesIn(part) - 1;
                    apart = toApart && sameBack &&
                            input.apart.Size() + n + kApartBytesPerLine * apartLines <= kApartBytes;
                    // The rows' code page 932 form as large as that of the parts so far, for their size.
                    const auto projected =
                        static_cast<std::size_t>(static_cast<double>(input.apart.Size() + n) /
                                                 static_cast<double>(end) * static_cast<double>(rows.size()));
                    if (apart && (!utf8Once || ChecksFitBeside(rows.size(), lines, projected))) {
                        input.apart.Commit(n);
                        input.parts.emplace_back(room, n);
                        input.utf8Rows.push_back(part);
                        start = end;
                        continue;
                    }
                    if (utf8Once) {
                        // The checks will not run beside the generation of all blocks: no more of that
                        // form is kept (a form that ends smaller than it looked may have let them),
                        // nor where the rows would be made UTF-8 again for generating.
                        checkFirst();
                    } else {
                        // Past the budget: the parts kept apart so far go to the buffer's start,
                        // each behind its own bytes as read, and the rest follows them there.
                        for (std::string_view& before : input.parts) {
                            std::memcpy(buffer + kept, before.data(), before.size());
                            before = std::string_view(buffer + kept, before.size());
                            kept += before.size();
                        }
                        input.utf8Rows.clear();
                    }
                }
                if (asRead) {
                    if (sameBack) {
                        input.parts.push_back(part);
                        input.utf8Rows.push_back(part);
                        checks->Check(input.parts.size() - 1, std::string_view(room, n));
                        if (input.apart.Data() != nullptr)
                            input.apart.Reset(); // after the check: `room` may be in it
                        start = end;
                        continue;
                    }
                    // A part whose code page 932 form reads back otherwise: that form goes to the
                    // buffer's start in place of the rows as read, each part's behind its own bytes
                    // as read, and the rest follows it there.
                    input.partsAsRead = asRead = false;
                    LargeBuffer again;
                    for (std::string_view& before : input.parts) {
                        const std::size_t m = cp932::FromUtf8Into(before, again.Room(before.size() + 16));
                        std::memcpy(buffer + kept, again.Data(), m);
                        before = std::string_view(buffer + kept, m);
                        kept += m;
                    }
                    input.utf8Rows.clear();
                    checks->PartsMoved();
                }
                // Behind the part's own bytes: `kept` never passes `start + bom`.
                std::memcpy(buffer + kept, room, n);
                input.parts.emplace_back(buffer + kept, n);
                kept += n;
                if (input.apart.Data() != nullptr)
                    input.apart.Reset(); // after the copy: `room` may be in it
                if (checks)
                    checks->Check(input.parts.size() - 1, input.parts.back());
                start = end;
            }
            if (opts.printRows)
                return WriteParts(input.parts, out, err);
            if (checks) {
                const int status = checks->Finish();
                checks.reset(); // its tables given back before generating
                if (status != kContinue)
                    return status;
                checked = true;
            }
        }
    }

    const bool aside = !checked && mayGoBeside && (!utf8Once || ChecksFitBesideGeneration(input));
    std::optional<ReportAside> report;
    if (aside) {
        report.emplace(opts, settings, input, inputName, out, err);
    } else if (!checked) {
        if (const int status = ReportFindings(opts, settings, input, inputName, err); status != kContinue)
            return status;
    }
    // Whatever ends the run, the report is whole before a complaint follows it.
    auto complain = [&](std::string_view message) {
        if (report)
            report->Finish();
        Complain(err, message);
    };

    if (whole)
        return RunWhole(opts, settings, input, out, err);

    std::vector<BlockKind> blocks;
    switch (opts.block) {
    case Block::All:
        blocks = {BlockKind::Member, BlockKind::Constructor, BlockKind::GetSet};
        break;
    case Block::Member:
        blocks = {BlockKind::Member};
        break;
    case Block::Constructor:
        blocks = {BlockKind::Constructor};
        break;
    case Block::GetSet:
        blocks = {BlockKind::GetSet};
        break;
    }

    // For UTF-8 output the source is generated as UTF-8, from the rows made UTF-8 again; the checks
    // are done, so nothing looks into the code page 932 form any more. For one block each part is
    // made UTF-8 when its turn comes, in room kept from part to part. For all blocks the rows are
    // made UTF-8 once, for every block, into one buffer, and the code page 932 form is let go as it
    // is converted, so the rows are never held twice. A part that does not convert (the checks
    // found the rows code page 932, so none is expected) is refused when its turn comes, as before
    // anything was written.
    LargeBuffer utf8Text;
    std::vector<std::string_view> utf8Parts;
    std::vector<bool> notConverted(input.parts.size(), false);
    if (utf8Once && !input.utf8Rows.empty()) {
        // Every part's code page 932 form turns back into the bytes read.
        utf8Parts = input.utf8Rows;
    } else if (utf8Once && input.utf8Sizes.size() == input.parts.size()) {
        Utf8InPlace(input, utf8Parts, notConverted);
    } else if (utf8Once) {
        // Rows from a sheet: each part is a text of its own, let go once converted.
        std::vector<std::size_t> ends(input.parts.size());
        for (std::size_t i = 0; i < input.parts.size(); ++i) {
            const std::string_view part = input.parts[i];
            const std::size_t n = cp932::ToUtf8Into(part, utf8Text.Room(cp932::Utf8Room(part.size())));
            if (n == cp932::kNotConverted) {
                notConverted[i] = true;
            } else {
                utf8Text.Commit(n);
                input.owned[i] = std::string();
            }
            ends[i] = utf8Text.Size();
        }
        // Reads of a few bytes past the rows' end stay in the buffer; it does not move any more.
        utf8Text.Room(64);
        for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i], ++i)
            utf8Parts.emplace_back(utf8Text.Data() + start, ends[i] - start);
    }
    LargeBuffer utf8Part; // one part made UTF-8, for one block

    // The source is written while it is generated, block after block, each generated from the
    // kept rows in pieces of about a megabyte and written one piece at a time. Pieces hold whole
    // entries, so no line break and no character is split between two of them.
    const CompiledSettings compiled(settings);
    std::string buffer, normalized, ends;
    // A piece ends with the entry that takes it past kPartBytes: room for that and an entry of a
    // few long rows taken at once, so that the piece's buffer is never grown by copying what it
    // holds (eleven times, 2 MB copied, on the way to its first megabyte).
    buffer.reserve(kPartBytes + (std::size_t{64} << 10));
    bool written = true;
    const bool mayBreakAlone = opts.block == Block::All && SettingsMayBreakLinesAlone(settings);
    const BlockSink sink = [&](std::string_view piece) {
        if (mayBreakAlone && HasLoneLineBreak(piece)) {
            // Copying all three blocks ends every line with CR LF; so does the command.
            normalized = JoinBlocksForCopy({piece});
            piece = normalized;
        }
        if (opts.lineEnds != LineEnds::CrLf) {
            ends = WithLineEnds(piece, opts.lineEnds);
            piece = ends;
        }
        out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
        return written = static_cast<bool>(out);
    };
    // The first block's run notes where each part's rows are, and the later blocks' runs read that
    // instead of the rows, within a budget.
    // The notes of all parts in one piece of memory backed by large pages: notes in memory of their
    // own took a page fault every 340 rows. Past the budget and a part's notes more (which the
    // last part noted may take), they come from the heap.
    LargeBuffer indexMemory;
    std::optional<std::pmr::monotonic_buffer_resource> indexArena;
    std::vector<RowIndex> indexes;
    // For code page 932 output the notes are kept too, unless the checks run beside the generation
    // and their table of names with the notes would pass the memory allowed.
    std::size_t lineCount = 0;
    if (opts.cp932 && report) {
        for (std::string_view part : input.parts)
            lineCount += SourceChecker::LinesIn(part);
    }
    const bool notesFit =
        !opts.cp932 || !report ||
        kHeldAnywayBytes + kApartBytesPerLine * lineCount + kRowIndexBudget + (std::size_t{2} << 20) <=
            kBeyondInputBytes;
    if (blocks.size() > 1 && (!opts.cp932 || notesFit) && !input.parts.empty()) {
        constexpr std::size_t kArenaBytes = kRowIndexBudget + (std::size_t{2} << 20);
        indexArena.emplace(indexMemory.Room(kArenaBytes), kArenaBytes, std::pmr::new_delete_resource());
        indexes.reserve(input.parts.size());
        for (std::size_t i = 0; i < input.parts.size(); ++i)
            indexes.emplace_back(&*indexArena);
    }
    std::size_t indexBytes = 0;
    for (BlockKind block : blocks) {
        for (std::size_t i = 0; i < input.parts.size(); ++i) {
            const std::string_view part = input.parts[i];
            StreamResult r = StreamResult::NotConverted;
            RowIndex* index = nullptr;
            if (i < indexes.size() && (indexes[i].filled || indexBytes < kRowIndexBudget))
                index = &indexes[i];
            const bool filling = index != nullptr && !index->filled;
            if (opts.cp932) {
                r = GenerateBlock(compiled, part, block, buffer, kPartBytes, sink, index);
                if (filling)
                    indexBytes += index->Bytes();
            } else if (utf8Once && !notConverted[i]) {
                r = GenerateBlockUtf8(compiled, utf8Parts[i], block, buffer, kPartBytes, sink, index);
                if (filling)
                    indexBytes += index->Bytes();
            } else if (!utf8Once && !input.utf8Rows.empty()) {
                r = GenerateBlockUtf8(compiled, input.utf8Rows[i], block, buffer, kPartBytes, sink);
            } else if (!utf8Once) {
                char* const room = utf8Part.Room(cp932::Utf8Room(part.size()));
                const std::size_t n = cp932::ToUtf8Into(part, room);
                if (n != cp932::kNotConverted)
                    r = GenerateBlockUtf8(compiled, std::string_view(room, n), block, buffer, kPartBytes,
                                          sink);
            }
            if (r == StreamResult::OutOfMemory) {
                complain("out of memory: the generated source is incomplete");
                return kExitInput;
            }
            if (r == StreamResult::NotConverted) {
                // Rows and settings texts were both found to be code page 932 before generating.
                complain("generated text: not code page 932");
                return kExitInput;
            }
            if (r == StreamResult::Stopped)
                break;
        }
        if (!written)
            break;
    }
    out.flush();
    if (!written || !out) {
        complain("cannot write standard output");
        return kExitInput;
    }
    if (report)
        report->Finish();
    return kExitOk;
}

} // namespace pelmora::cli
