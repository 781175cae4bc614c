// Parses any bytes as a settings file and runs the whole load and save on them: no crash, no
// overflow, and a parsed file written out parses back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "GenerationSettings.h"
#include "IniFile.h"
#include "SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const pelmora::IniFile ini = pelmora::IniFile::Parse(bytes);
    const std::string once = ini.Serialize();
    if (pelmora::IniFile::Parse(once).Serialize() != once)
        std::abort();

    pelmora::GenerationSettings settings = pelmora::DefaultSettings();
    pelmora::ApplySettings(ini, settings);
    (void)ini.ReadInteger("Option", "Scope", 1);
    (void)ini.ReadSectionKeys("Option");

    // Saving over the same file keeps what it does not know; loading that again must not fail.
    pelmora::IniFile saved = ini;
    if (pelmora::StoreSettings(settings, saved)) {
        pelmora::GenerationSettings again = pelmora::DefaultSettings();
        pelmora::ApplySettings(pelmora::IniFile::Parse(saved.Serialize()), again);
        // Templates are stored raw, so they come back as loaded, cut into lines as an editor would
        // show them (a lone CR inside a stored line is a line break there).
        auto shown = [](const std::string& text) {
            const auto views = pelmora::SplitLines(text);
            return pelmora::JoinLines(std::vector<std::string>(views.begin(), views.end()));
        };
        if (again.CommentMember != shown(settings.CommentMember) ||
            again.CommentGet != shown(settings.CommentGet) || again.CommentSet != shown(settings.CommentSet))
            std::abort();
    }
    return 0;
}
