// The remembered design sheet file: its own section, written and read back, beside the settings.
#include <gtest/gtest.h>

#include "GenerationSettings.h"
#include "SettingsFile.h"
#include "SettingsTestSupport.h"
#include "SheetChoice.h"

namespace pelmora {
namespace {

using test::ReadBytes;
using test::Sjis;
using test::TempDir;
using test::WriteBytes;

TEST(SheetChoiceSection, RoundTripKeepsValuesRaw) {
    const SheetChoice choices[] = {
        {Sjis("/home/u/仕様書/社員.xlsx"), Sjis("設計書"), "B2:H6"},
        {"/tmp/a.ods", Sjis(" 一覧 "), ""}, // a sheet name's blanks are part of it
        {"/tmp/b.csv", "", "2:6"},
    };
    for (const SheetChoice& choice : choices) {
        IniFile ini = IniFile::Parse("[Option]\r\nScope=1\r\n");
        ASSERT_TRUE(StoreSheetChoice(choice, ini));
        EXPECT_EQ(ReadSheetChoice(ini), choice) << choice.file;
        EXPECT_EQ(ini.ReadString("Option", "Scope", ""), "1");
        // Storing again replaces the section instead of adding a second one.
        ASSERT_TRUE(StoreSheetChoice(choice, ini));
        EXPECT_EQ(ReadSheetChoice(IniFile::Parse(ini.Serialize())), choice);
    }
    EXPECT_EQ(ReadSheetChoice(IniFile::Parse("[Option]\r\nScope=1\r\n")), std::nullopt);
    IniFile ini;
    EXPECT_FALSE(StoreSheetChoice({"/tmp/a\nb.xlsx", "S", "A1"}, ini));
    EXPECT_FALSE(ini.HasSection(kSectionSheetFile)); // a refused write leaves no half section
}

TEST(SheetChoiceFile, SavedBesideTheSettingsAndIgnoredByThem) {
    TempDir dir;
    const auto path = dir.path() / "Pelmora.ini";
    // Nothing is created where no settings file is.
    EXPECT_FALSE(SaveSheetChoice(path, {"/tmp/a.xlsx", "S", "A1"}));
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(SaveSettings(path, DefaultSettings()));
    const std::string before = ReadBytes(path);
    const SheetChoice choice{Sjis("/tmp/設計.xlsx"), Sjis("設計書"), "B2:H8"};
    ASSERT_TRUE(SaveSheetChoice(path, choice));
    EXPECT_EQ(LoadSheetChoice(path), choice);
    const std::string after = ReadBytes(path);
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(after.substr(before.size()), "[SheetFile]\r\nFile=" + Sjis("/tmp/設計.xlsx") +
                                               "\r\nSheet=" + Sjis("設計書") + "\r\nRange=B2:H8\r\n");
    // The settings read as before, and their own save keeps the section.
    GenerationSettings loaded = DefaultSettings();
    ASSERT_TRUE(LoadSettings(path, loaded).Complete());
    EXPECT_EQ(loaded, DefaultSettings());
    ASSERT_TRUE(SaveSettings(path, loaded));
    EXPECT_EQ(LoadSheetChoice(path), choice);
}

} // namespace
} // namespace pelmora
