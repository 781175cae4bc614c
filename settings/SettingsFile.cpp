#include "SettingsFile.h"

#include <unistd.h>

#include <cstdlib>
#include <utility>

#include "ClassGenerator.h"
#include "CommaList.h"
#include "Cp932.h"
#include "FileAccess.h"
#include "TextEncoding.h"

namespace pelmora {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDocStyle = "DocStyle";
constexpr std::string_view kSeparate = "Separate";
constexpr std::string_view kScope = "Scope";
constexpr std::string_view kNullCase = "NullCase";
constexpr std::string_view kParamNameType = "ParamNameType";
constexpr std::string_view kFixName = "ParamName_FixName";
constexpr std::string_view kPrefix = "ParamName_Prefix";
constexpr std::string_view kDataType = "DataType";
constexpr std::string_view kNotation = "Notation";
constexpr std::string_view kInitValue = "InitValue";
// Unknown to the earlier program, so written only when it says something (see StoreSettings).
constexpr std::string_view kMethodNameType = "MethodNameType";
constexpr std::string_view kClassName = "ClassName";
constexpr std::string_view kClassPackage = "Package";

// The value of a radio group, stored as its number: outside 0..1 gives `outOfRange`.
template <typename Choice>
Choice ReadChoice(const IniFile& ini, std::string_view key, Choice def, Choice outOfRange) {
    const int v = ini.ReadInteger(kSectionOption, key, static_cast<int>(def));
    return (v == 0 || v == 1) ? static_cast<Choice>(v) : outOfRange;
}

// Reads item k of a type-table column into row k, from the header down; rows past the end of a
// shorter list keep what they held, items past row 20 are dropped.
void ReadColumn(const IniFile& ini, std::string_view key, GenerationSettings& s, std::string TypeRow::*cell) {
    const std::vector<std::string> items = ReadCommaList(ini.ReadString(kSectionOption, key, ""));
    for (std::size_t row = 0; row < items.size() && row < s.TypeTable.size(); ++row)
        s.TypeTable[row].*cell = items[row];
}

std::string WriteColumn(const GenerationSettings& s, const std::string TypeRow::*cell) {
    std::vector<std::string> items;
    items.reserve(s.TypeTable.size());
    for (const TypeRow& row : s.TypeTable)
        items.push_back(row.*cell);
    return WriteCommaList(items);
}

// Template lines are read by key number "0" to "n-1", n being the number of keys the section
// lists, and raw: the bytes after "=" as they stand. The trimming of ordinary values would eat a
// line's leading tab and trailing blanks and its outer quotes, and putting one tab back would
// still change every line that did not start with exactly one.
std::string ReadTemplate(const IniFile& ini, std::string_view section) {
    const std::size_t n = ini.ReadSectionKeys(section).size();
    std::vector<std::string> lines;
    lines.reserve(n);
    for (std::size_t k = 0; k < n; ++k)
        lines.push_back(ini.ReadRaw(section, std::to_string(k)).value_or(""));
    // One key with an empty value is the empty template (a template of one empty line saves as
    // that too). It used to stop the whole load and leave the templates after it as they were.
    if (n == 1 && lines.front().empty())
        lines.clear();
    return JoinLines(lines);
}

WriteStatus WriteTemplate(IniFile& ini, std::string_view section, const std::string& text) {
    ini.EraseSection(section);
    const std::vector<std::string_view> lines = SplitLines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (!ini.WriteString(section, std::to_string(k), lines[k]))
            return WriteStatus::Refused("line " + std::to_string(k + 1) + " of the " + std::string(section) +
                                        " template holds a zero byte");
    }
    return {};
}

// A file without the section (every file of the earlier program, and every file saved with the
// default template) gets the default template. An empty template is stored as one empty key,
// which ReadTemplate reads as empty, so that it does not come back as the default.
std::string ReadClassTemplate(const IniFile& ini) {
    if (!ini.HasSection(kSectionClassTemplate))
        return DefaultClassTemplate();
    return ReadTemplate(ini, kSectionClassTemplate);
}

WriteStatus WriteClassTemplate(IniFile& ini, const std::string& text) {
    ini.EraseSection(kSectionClassTemplate);
    if (text == DefaultClassTemplate())
        return {};
    if (text.empty())
        return ini.WriteString(kSectionClassTemplate, "0", "");
    return WriteTemplate(ini, kSectionClassTemplate, text);
}

WriteStatus WriteClassFile(IniFile& ini, const GenerationSettings& s) {
    ini.EraseSection(kSectionClassFile);
    if (!s.ClassName.empty())
        if (WriteStatus st = ini.WriteString(kSectionClassFile, kClassName, s.ClassName); !st)
            return st;
    if (!s.ClassPackage.empty())
        return ini.WriteString(kSectionClassFile, kClassPackage, s.ClassPackage);
    return {};
}

} // namespace

bool IsSettingsFile(const IniFile& ini) {
    for (std::string_view section :
         {kSectionOption, kSectionCommentMember, kSectionCommentGet, kSectionCommentSet}) {
        if (ini.HasSection(section))
            return true;
    }
    return false;
}

void ApplySettings(const IniFile& ini, GenerationSettings& s) {
    s.DocStyle = ReadCommaList(ini.ReadString(kSectionOption, kDocStyle, ""));
    s.Separate = ReadChoice(ini, kSeparate, SeparatorStyle::Tab, SeparatorStyle::Tab);
    s.Scope = ReadChoice(ini, kScope, ScopeStyle::BraceAfterHead, ScopeStyle::BraceOnOwnLine);
    s.NullCase = ReadChoice(ini, kNullCase, NullCaseRule::AssignAlways, NullCaseRule::GuardAgainstNull);
    s.ParamNameType =
        ReadChoice(ini, kParamNameType, ParamNaming::PrefixAndSuffix, ParamNaming::PrefixAndSuffix);
    s.FixName = ini.ReadString(kSectionOption, kFixName, "pValue");
    // Prefix and suffix are stored joined by a bare comma but read back as a comma list, so a
    // prefix holding a comma or a blank does not come back as saved. Stored files rely on this.
    const std::vector<std::string> pair = ReadCommaList(ini.ReadString(kSectionOption, kPrefix, "p,0"));
    s.ParamPrefix = pair.size() > 0 ? pair[0] : std::string();
    s.ParamSuffix = pair.size() > 1 ? pair[1] : std::string();
    ReadColumn(ini, kDataType, s, &TypeRow::DataType);
    ReadColumn(ini, kNotation, s, &TypeRow::Notation);
    ReadColumn(ini, kInitValue, s, &TypeRow::InitValue);
    // Files without the key were written before the choice existed: they keep today's names.
    s.MethodNameType = ReadChoice(ini, kMethodNameType, MethodNaming::AsWritten, MethodNaming::AsWritten);
    s.CommentMember = ReadTemplate(ini, kSectionCommentMember);
    s.CommentGet = ReadTemplate(ini, kSectionCommentGet);
    s.CommentSet = ReadTemplate(ini, kSectionCommentSet);
    s.ClassTemplate = ReadClassTemplate(ini);
    s.ClassName = ini.ReadString(kSectionClassFile, kClassName, "");
    s.ClassPackage = ini.ReadString(kSectionClassFile, kClassPackage, "");
}

WriteStatus StoreSettings(const GenerationSettings& s, IniFile& ini) {
    // The writes run in the order the earlier program wrote key by key, so that a new file and an
    // updated one come out with the same layout.
    if (WriteStatus st = ini.WriteString(kSectionOption, kDocStyle, WriteCommaList(s.DocStyle)); !st)
        return st;
    const std::pair<std::string_view, int> numbers[] = {{kSeparate, static_cast<int>(s.Separate)},
                                                        {kScope, static_cast<int>(s.Scope)},
                                                        {kNullCase, static_cast<int>(s.NullCase)},
                                                        {kParamNameType, static_cast<int>(s.ParamNameType)}};
    for (const auto& [key, value] : numbers) {
        if (WriteStatus st = ini.WriteInteger(kSectionOption, key, value); !st)
            return st;
    }
    const std::pair<std::string_view, std::string> rest[] = {
        {kFixName, s.FixName},
        {kPrefix, s.ParamPrefix + "," + s.ParamSuffix},
        {kDataType, WriteColumn(s, &TypeRow::DataType)},
        {kNotation, WriteColumn(s, &TypeRow::Notation)},
        {kInitValue, WriteColumn(s, &TypeRow::InitValue)},
    };
    for (const auto& [key, value] : rest) {
        if (WriteStatus st = ini.WriteString(kSectionOption, key, value); !st)
            return st;
    }
    // The method naming goes last in its section, so that a new file and an old one given the key
    // hold it at the same place. A file of default settings stays as the earlier program wrote it,
    // so the key is written only when the choice is not the default, or to update a file that
    // already holds it (a key left saying 1 would bring the JavaBeans names back on the next load).
    if (s.MethodNameType != MethodNaming::AsWritten ||
        ini.ReadRaw(kSectionOption, kMethodNameType).has_value()) {
        if (WriteStatus st =
                ini.WriteInteger(kSectionOption, kMethodNameType, static_cast<int>(s.MethodNameType));
            !st)
            return st;
    }
    if (WriteStatus st = WriteTemplate(ini, kSectionCommentMember, s.CommentMember); !st)
        return st;
    if (WriteStatus st = WriteTemplate(ini, kSectionCommentGet, s.CommentGet); !st)
        return st;
    if (WriteStatus st = WriteTemplate(ini, kSectionCommentSet, s.CommentSet); !st)
        return st;
    if (WriteStatus st = WriteClassTemplate(ini, s.ClassTemplate); !st)
        return st;
    return WriteClassFile(ini, s);
}

LoadResult LoadSettings(const fs::path& path, GenerationSettings& settings) {
    LoadResult result;
    FileReadResult file = ReadWholeFile(path);
    switch (file.status) {
    case FileReadResult::Status::Missing:
        result.reached = LoadReached::NoFile;
        return result;
    case FileReadResult::Status::Failed:
        result.reached = LoadReached::ThereButUnreadable;
        result.error = "cannot read " + path.string() + ": " + file.reason;
        return result;
    case FileReadResult::Status::Ok:
        break;
    }
    const DecodedText text = DecodeSettingsText(file.bytes);
    if (!text.ok) {
        result.reached = LoadReached::ThereButUnreadable;
        result.error = "cannot read " + path.string() + ": " + text.error;
        return result;
    }
    const IniFile ini = IniFile::Parse(text.cp932);
    if (!IsSettingsFile(ini)) {
        result.reached = LoadReached::NotSettingsFile;
        result.error = path.string() + " is not a Pelmora settings file: it has none of the sections " +
                       std::string(kSectionOption) + ", " + std::string(kSectionCommentMember) + ", " +
                       std::string(kSectionCommentGet) + " and " + std::string(kSectionCommentSet);
        return result;
    }
    GenerationSettings loaded = settings;
    ApplySettings(ini, loaded);
    settings = std::move(loaded);
    result.reached = LoadReached::End;
    return result;
}

SaveResult SaveSettings(const fs::path& path, const GenerationSettings& settings) {
    auto fail = [&](std::string reason) {
        SaveResult r;
        r.ok = false;
        r.message = "cannot save " + path.string() + ": " + reason;
        r.reason = std::move(reason);
        return r;
    };
    // The keys and sections of the old file that the program does not know are kept, so the old
    // file must be read first; one that is there but cannot be read is not overwritten.
    // A file kept in UTF-8 or UTF-16 stays so, byte-order mark and all.
    IniFile ini;
    SettingsEncoding encoding = SettingsEncoding::Cp932;
    FileReadResult old = ReadWholeFile(path);
    if (old.status == FileReadResult::Status::Failed)
        return fail(old.reason);
    if (old.status == FileReadResult::Status::Ok) {
        const DecodedText text = DecodeSettingsText(old.bytes);
        if (!text.ok)
            return fail(text.error);
        ini = IniFile::Parse(text.cp932);
        encoding = text.encoding;
    }
    if (WriteStatus st = StoreSettings(settings, ini); !st)
        return fail(st.reason);
    const EncodedText out = EncodeSettingsText(ini.Serialize(), encoding);
    if (!out.ok)
        return fail(out.error);
    if (WriteStatus w = ReplaceFileAtomically(path, out.bytes); !w)
        return fail(w.reason);
    return {};
}

std::string AppendFileName(std::string_view folder, std::string_view fileName, char separator) {
    std::string out(folder);
    if (!folder.empty()) {
        const std::size_t last = cp932::LastCharStart(folder);
        if (!(folder[last] == separator && cp932::CharLength(folder, last) == 1))
            out += separator;
    }
    out += fileName;
    return out;
}

SettingsPathEnvironment SettingsPathEnvironment::FromSystem() {
    SettingsPathEnvironment env;
    if (const char* v = std::getenv("XDG_CONFIG_HOME"))
        env.xdgConfigHome = v;
    if (const char* v = std::getenv("HOME"))
        env.home = v;
    env.folderWritable = [](const fs::path& folder) { return ::access(folder.c_str(), W_OK) == 0; };
    env.fileExists = [](const fs::path& file) {
        std::error_code ec;
        return fs::exists(file, ec);
    };
    return env;
}

fs::path GetSettingsPath(const fs::path& executable, const fs::path& openFile) {
    return GetSettingsPath(executable, openFile, SettingsPathEnvironment::FromSystem());
}

fs::path GetSettingsPath(const fs::path& executable, const fs::path& openFile,
                         const SettingsPathEnvironment& env) {
    if (!openFile.empty())
        return openFile;
    const fs::path folder = executable.parent_path();
    if (executable.empty() || !executable.has_filename() || folder.empty())
        return {};
    fs::path beside = AppendFileName(folder.native(), kSettingsFileName, '/');
    if ((env.fileExists && env.fileExists(beside)) || !env.folderWritable || env.folderWritable(folder))
        return beside;
    // Installed where users cannot write: the user's configuration folder stands in for the
    // executable's folder.
    fs::path config;
    if (env.xdgConfigHome && fs::path(*env.xdgConfigHome).is_absolute())
        config = *env.xdgConfigHome;
    else if (env.home && !env.home->empty())
        config = fs::path(*env.home) / ".config";
    else
        return beside;
    return config / "Pelmora" / kSettingsFileName;
}

} // namespace pelmora
