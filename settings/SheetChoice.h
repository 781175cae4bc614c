// The design sheet file the window last read rows from: its path, sheet and range, kept in a section
// of its own in the settings file so that the next session offers them again. Files without the
// section load as they always did; the generation settings never read it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "IniFile.h"
#include "SettingsFile.h"

namespace pelmora {

inline constexpr std::string_view kSectionSheetFile = "SheetFile";

// Code page 932 bytes, as everything in the settings file.
struct SheetChoice {
    std::string file;  // the workbook's path
    std::string sheet; // the sheet's name
    std::string range; // "B2:H6"
    friend bool operator==(const SheetChoice&, const SheetChoice&) = default;
};

// The section's values read raw (a sheet name may start or end with a blank); nullopt when the
// section or its file key is missing.
std::optional<SheetChoice> ReadSheetChoice(const IniFile& ini);
// Replaces the section whole.
[[nodiscard]] WriteStatus StoreSheetChoice(const SheetChoice& choice, IniFile& ini);

// The same on a settings file on disk. Saving rewrites the file with only this section changed,
// atomically, and refuses to create a file that is not there: a settings file is made by the
// settings' own save, not by reading a sheet.
std::optional<SheetChoice> LoadSheetChoice(const std::filesystem::path& path);
SaveResult SaveSheetChoice(const std::filesystem::path& path, const SheetChoice& choice);

} // namespace pelmora
