// The comma list: how a list of strings is stored in one settings-file value. Files written by the
// earlier Windows version of the program rely on this exact encoding, quirks included.
// Characters are judged one code page 932 character at a time: the second byte of a double-byte
// character is never a comma, a quote or a blank.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// The empty list gives ""; a list of one empty item gives two double quotes; otherwise the items
// are joined by commas, an item holding a character 0x01..0x20, a comma or a double quote being
// written in double quotes with its double quotes doubled.
std::string WriteCommaList(const std::vector<std::string>& items);

// Reads a value back. Characters 0x01..0x20 outside quotes separate items like commas do, a quoted
// item without its closing quote is the rest of the value less its last character, text after a
// closing quote starts an item of its own, and a comma at the very end adds an empty item.
std::vector<std::string> ReadCommaList(std::string_view value);

} // namespace pelmora
