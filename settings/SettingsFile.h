// Loading and saving a GenerationSettings in a settings file, and where the settings file lives.
//
// The layout (sections Option, CommentMember, CommentGet, CommentSet; key names; comma lists;
// reading rules) is a file format that files written by the earlier Windows version rely on. Two
// things differ from that version on purpose:
//  - a template line is read raw (the bytes after "=" as they stand), so templates survive any
//    number of round trips unchanged, and a comment section holding one empty key empties that
//    template instead of stopping the load;
//  - a save never leaves a half-written file: the whole new file is assembled in memory and
//    replaces the old one atomically, and a failure is reported.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "GenerationSettings.h"
#include "IniFile.h"

namespace pelmora {

inline constexpr std::string_view kSettingsFileName = "Pelmora.ini";

// Section and key names of the settings file.
inline constexpr std::string_view kSectionOption = "Option";
inline constexpr std::string_view kSectionCommentMember = "CommentMember";
inline constexpr std::string_view kSectionCommentGet = "CommentGet";
inline constexpr std::string_view kSectionCommentSet = "CommentSet";
// The class template, lines keyed like the comment sections, written only when it is not the
// default; and the class name and package last used. The earlier program never reads either.
inline constexpr std::string_view kSectionClassTemplate = "ClassTemplate";
inline constexpr std::string_view kSectionClassFile = "ClassFile";

// How far LoadSettings got.
enum class LoadReached {
    NoFile,             // nothing at the path: nothing changed, the current settings file stays as it was
    ThereButUnreadable, // a file is there, so it becomes the current settings file and the caption
                        // names it, but it could not be read: the settings are unchanged and
                        // `error` says why
    End,                // every value was read into the settings
};

struct LoadResult {
    LoadReached reached = LoadReached::NoFile;
    std::string error; // "cannot read <path>: <reason>" when reached is ThereButUnreadable, else empty

    bool FileExisted() const { return reached != LoadReached::NoFile; }
    bool Complete() const { return reached == LoadReached::End; }
};

// Reads the file at `path` into `settings` (Modified is left alone; the caller clears it). With a
// file that cannot be read, `settings` is left untouched: a load never half-happens.
LoadResult LoadSettings(const std::filesystem::path& path, GenerationSettings& settings);

// A write status that also carries the whole sentence for an error box.
struct SaveResult : WriteStatus {
    std::string message; // "cannot save <path>: <reason>"; empty when ok
};

// Writes `settings` (all but Modified) to the file at `path`. Keys and sections of an existing file
// that the program does not know are kept; the three comment sections are rewritten whole and move
// to the end of the file, as erasing and rewriting them key by key would leave them (an empty
// template leaves no section at all; it loads back empty). The file is replaced atomically (see
// ReplaceFileAtomically): on failure it is left exactly as it was.
SaveResult SaveSettings(const std::filesystem::path& path, const GenerationSettings& settings);

// The pieces of the two above that work in memory, for the command line, the tests and the
// benchmark. ApplySettings never fails; StoreSettings refuses a value that could not be read back
// as written (a line break or a zero byte in a name, an item or a template line; see IniFile).
void ApplySettings(const IniFile& ini, GenerationSettings& settings);
[[nodiscard]] WriteStatus StoreSettings(const GenerationSettings& settings, IniFile& ini);

// What the platform offers GetSettingsPath; tests put their own in.
struct SettingsPathEnvironment {
    std::optional<std::string> xdgConfigHome; // $XDG_CONFIG_HOME
    std::optional<std::string> home;          // $HOME
    std::function<bool(const std::filesystem::path& folder)> folderWritable;
    std::function<bool(const std::filesystem::path& file)> fileExists;

    static SettingsPathEnvironment FromSystem();
};

// The current settings path: `openFile` when a settings file is open (non-empty), else the default
// path, "Pelmora.ini" in the executable's folder. Where the program is installed for all users and
// no "Pelmora.ini" stands beside the executable in a folder the user cannot write, the default is
// "Pelmora.ini" in the user's configuration folder: $XDG_CONFIG_HOME/Pelmora/ (when it is an
// absolute path), else ~/.config/Pelmora/. SaveSettings creates that folder when it saves there.
// Any failure (no executable path, no home) gives the empty path.
std::filesystem::path GetSettingsPath(const std::filesystem::path& executable,
                                      const std::filesystem::path& openFile);
std::filesystem::path GetSettingsPath(const std::filesystem::path& executable,
                                      const std::filesystem::path& openFile,
                                      const SettingsPathEnvironment& env);

// `fileName` appended to `folder` with `separator` between them, unless the folder's last
// character already is the separator. That character is judged as a code page 932 character, so
// a double-byte character whose second byte is 0x5C does not pass for a backslash.
std::string AppendFileName(std::string_view folder, std::string_view fileName, char separator);

} // namespace pelmora
