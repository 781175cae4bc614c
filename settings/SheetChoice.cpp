/*
 * Keeps a sheet choice in one section of the settings text, through two functions on an IniFile in
 * memory and two on a file at a path. Loading reads the file, parses it and picks the values out.
 * Saving reads the file afresh, swaps the section and replaces the file, so the other sections
 * come from what is on disk at that moment. A step that fails ends the save before the file is
 * replaced.
 */
#include "SheetChoice.h"

#include "FileAccess.h"

namespace pelmora {

namespace {
constexpr std::string_view kKeyFile = "File";
constexpr std::string_view kKeySheet = "Sheet";
constexpr std::string_view kKeyRange = "Range";
} // namespace

std::optional<SheetChoice> ReadSheetChoice(const IniFile& ini) {
    const std::optional<std::string> file = ini.ReadRaw(kSectionSheetFile, kKeyFile);
    // An empty path counts as no choice at all, even when a sheet or range is stored beside it.
    if (!file || file->empty())
        return std::nullopt;
    SheetChoice choice;
    choice.file = *file;
    choice.sheet = ini.ReadRaw(kSectionSheetFile, kKeySheet).value_or("");
    choice.range = ini.ReadRaw(kSectionSheetFile, kKeyRange).value_or("");
    return choice;
}

WriteStatus StoreSheetChoice(const SheetChoice& choice, IniFile& ini) {
    // Work on a copy: if the second or third value is refused, `ini` still holds its old section
    // whole, not a mix of old and new.
    IniFile updated = ini;
    updated.EraseSection(kSectionSheetFile);
    for (const auto& [key, value] :
         {std::pair{kKeyFile, &choice.file}, {kKeySheet, &choice.sheet}, {kKeyRange, &choice.range}}) {
        if (WriteStatus status = updated.WriteString(kSectionSheetFile, key, *value); !status)
            return status;
    }
    ini = std::move(updated);
    return {};
}

std::optional<SheetChoice> LoadSheetChoice(const std::filesystem::path& path) {
    const FileReadResult read = ReadWholeFile(path);
    // A missing file and an unreadable one look alike to the caller: no choice to offer, and no
    // error text.
    if (read.status != FileReadResult::Status::Ok)
        return std::nullopt;
    return ReadSheetChoice(IniFile::Parse(read.bytes));
}

SaveResult SaveSheetChoice(const std::filesystem::path& path, const SheetChoice& choice) {
    auto failed = [&path](const std::string& reason) {
        SaveResult result;
        result.ok = false;
        result.reason = reason;
        result.message = "cannot save " + path.string() + ": " + reason;
        return result;
    };
    const FileReadResult read = ReadWholeFile(path);
    if (read.status == FileReadResult::Status::Missing)
        return failed("no settings file there");
    if (read.status == FileReadResult::Status::Failed)
        return failed(read.reason);
    IniFile ini = IniFile::Parse(read.bytes);
    if (WriteStatus status = StoreSheetChoice(choice, ini); !status)
        return failed(status.reason);
    if (WriteStatus written = ReplaceFileAtomically(path, ini.Serialize()); !written)
        return failed(written.reason);
    return {};
}

} // namespace pelmora
