#include "CliApp.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ClassGenerator.h"
#include "Cp932.h"
#include "FileAccess.h"
#include "GenerationSettings.h"
#include "SettingsFile.h"
#include "SourceGenerator.h"

namespace pelmora::cli {

namespace {

constexpr const char* kHelp =
    R"(pelmora-gen - turn rows copied from a Japanese design sheet into JavaBean source

usage: pelmora-gen [OPTIONS] [FILE|-]
       pelmora-gen --class NAME [--package P] [--class-comment TEXT] [--out DIR]
                   [OPTIONS] [FILE|-]

Reads the rows (one per line, cells separated by tabs, or by commas when the
settings say so) from FILE, or from standard input when FILE is "-" or missing,
and writes the generated Java source to standard output with CR LF line ends,
exactly as the Pelmora window generates it. Each row yields a member
declaration, a constructor line and a get and a set method, each with its
Javadoc comment.

Options:
  --encoding utf-8|cp932   encoding of the rows and of the output (default utf-8);
                           cp932 is Shift-JIS as Windows writes it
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
  --help                   show this help and exit

NAME, P and TEXT are read as UTF-8 whatever --encoding says. NAME and P must be
valid Java names (identifiers, not keywords; P dotted), and TEXT one line
without "*/"; otherwise it is a usage error and nothing is written. The class
has the encoding of --encoding: UTF-8, or cp932 (javac's windows-31j).

Exit status: 0 on success, 1 when the input cannot be used (unreadable file, a
character code page 932 cannot hold, a settings file that is missing, unreadable
or whose column order has no "項目名" column, a settings file that cannot be
saved), 2 for a usage error. Nothing is written to standard output when the
command fails.
)";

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
            if (*v == "crlf" || *v == "CRLF")
                o.lineEnds = LineEnds::CrLf;
            else if (*v == "lf" || *v == "LF")
                o.lineEnds = LineEnds::Lf;
            else
                throw UsageError{"unknown line ends '" + *v + "' (use crlf or lf)"};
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

bool ReadAll(const Options& o, std::istream& in, std::string& data, std::string& error) {
    if (o.file == "-") {
        // The standard library reports a read error (standard input redirected from a folder, an
        // I/O error) by throwing from inside the stream buffer, whatever the stream's mask says.
        errno = 0;
        try {
            data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } catch (const std::exception& e) {
            error =
                std::string("cannot read standard input: ") + (errno != 0 ? std::strerror(errno) : e.what());
            return false;
        }
        if (in.bad()) {
            error = "cannot read standard input";
            return false;
        }
        return true;
    }
    // A pipe or a device named on the command line (a process substitution) is read like a file.
    FileReadResult file = ReadWholeFile(o.file, ReadableKinds::AnyButFolder);
    if (file.status == FileReadResult::Status::Ok) {
        data = std::move(file.bytes);
        return true;
    }
    if (!file.opened)
        error = "cannot open '" + o.file + "': " + file.reason;
    else if (file.reason == kReasonIsFolder) // a folder opens fine on Linux and only fails on reading
        error = "cannot read '" + o.file + "': it is a folder";
    else
        error = "cannot read '" + o.file + "': " + file.reason;
    return false;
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

} // namespace

int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    return Run(args, in, out, err);
}

int Run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
    Options opts;
    try {
        opts = ParseArgs(args);
    } catch (const UsageError& e) {
        // One line, so that a script's log shows the whole complaint in one place.
        err << "pelmora-gen: " << e.message << " (see pelmora-gen --help)\n";
        return kExitUsage;
    }
    if (opts.help) {
        out << kHelp << std::flush;
        if (!out) {
            err << "pelmora-gen: cannot write standard output\n";
            return kExitInput;
        }
        return kExitOk;
    }

    GenerationSettings settings = DefaultSettings();
    if (opts.settingsFile) {
        const LoadResult loaded = LoadSettings(*opts.settingsFile, settings);
        if (!loaded.FileExisted()) {
            err << "pelmora-gen: settings file '" << *opts.settingsFile << "' does not exist\n";
            return kExitInput;
        }
        if (!loaded.Complete()) {
            err << "pelmora-gen: " << loaded.error << "\n";
            return kExitInput;
        }
    }
    if (opts.saveSettingsFile) {
        const SaveResult saved = SaveSettings(*opts.saveSettingsFile, settings);
        if (!saved) {
            err << "pelmora-gen: " << saved.message << "\n";
            return kExitInput;
        }
        return kExitOk;
    }
    // The window refuses to generate without an item-name column; so does the command.
    if (CheckCanGenerate(settings) == GenerateBlocker::NoItemNameColumn) {
        err << "pelmora-gen: settings file '" << opts.settingsFile.value_or("") << "': the column order "
            << "(DocStyle) has no \"項目名\" (item name) column\n";
        return kExitInput;
    }

    std::string raw;
    std::string error;
    if (!ReadAll(opts, in, raw, error)) {
        err << "pelmora-gen: " << error << "\n";
        return kExitInput;
    }
    const std::string inputName = opts.file == "-" ? std::string("standard input") : opts.file;

    std::string input;
    if (opts.cp932) {
        input = std::move(raw);
    } else {
        // Editors on Windows often start a UTF-8 file with a byte-order mark; it is no part of the rows.
        if (raw.starts_with("\xEF\xBB\xBF"))
            raw.erase(0, 3);
        cp932::ConversionError ce;
        if (!cp932::FromUtf8(raw, input, &ce)) {
            err << "pelmora-gen: " << inputName << ": " << ce.message << "\n";
            return kExitInput;
        }
    }

    std::string result;
    if (opts.classInfo) {
        const ClassSource cls = GenerateClass(settings, input, *opts.classInfo);
        if (cls.check.problem == ClassProblem::NameTakenByImport) {
            err << "pelmora-gen: --class '" << cp932::ToUtf8Lossy(opts.classInfo->name)
                << "' is the name of a type the class imports (" << cls.check.subject
                << "): choose another class name\n";
            return kExitInput;
        }
        if (!cls.complete) {
            err << "pelmora-gen: out of memory: the generated class would be incomplete\n";
            return kExitInput;
        }
        result = cls.text;
    } else {
        const GeneratedSource src = GenerateSource(settings, input);
        if (!src.complete) {
            err << "pelmora-gen: out of memory: the generated source would be incomplete\n";
            return kExitInput;
        }
        result = SelectBlock(src, opts.block);
    }
    result = WithLineEnds(result, opts.lineEnds);

    if (!opts.cp932) {
        // The rows came in as UTF-8, so the output is valid code page 932 throughout.
        std::string utf8;
        cp932::ConversionError ce;
        if (!cp932::ToUtf8(result, utf8, &ce)) {
            err << "pelmora-gen: generated text: " << ce.message << "\n";
            return kExitInput;
        }
        result = std::move(utf8);
    }
    if (opts.outDir) {
        std::string fileName;
        // Java wants the file named as the class; on Linux a file name is UTF-8.
        if (!cp932::ToUtf8(opts.classInfo->name + ".java", fileName)) {
            err << "pelmora-gen: --class: not a valid name\n";
            return kExitInput;
        }
        const std::filesystem::path path = std::filesystem::path(*opts.outDir) / fileName;
        if (WriteStatus w = ReplaceFileAtomically(path, result); !w) {
            err << "pelmora-gen: cannot write '" << path.string() << "': " << w.reason << "\n";
            return kExitInput;
        }
        return kExitOk;
    }
    out.write(result.data(), static_cast<std::streamsize>(result.size()));
    out.flush();
    if (!out) {
        err << "pelmora-gen: cannot write standard output\n";
        return kExitInput;
    }
    return kExitOk;
}

} // namespace pelmora::cli
