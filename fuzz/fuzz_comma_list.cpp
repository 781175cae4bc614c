// Reads any bytes as a comma list, then checks that writing the items and reading them back gives
// the same items: the writer and the reader are one matched pair.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommaList.h"
#include "Cp932.h"

namespace {

// An item whose last byte is a lead byte with nothing after it is no code page 932 text: written
// before a comma or a closing quote, that byte would take the comma or quote as its second byte.
bool EndsInLoneLeadByte(const std::string& s) {
    if (s.empty())
        return false;
    std::size_t last = 0;
    for (std::size_t i = 0; i < s.size(); i += pelmora::cp932::CharLength(s, i))
        last = i;
    return last == s.size() - 1 && pelmora::cp932::IsLeadByte(static_cast<unsigned char>(s[last]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> items = pelmora::ReadCommaList(value);
    for (const std::string& item : items) {
        if (EndsInLoneLeadByte(item))
            return 0;
    }
    const std::string written = pelmora::WriteCommaList(items);
    if (pelmora::ReadCommaList(written) != items)
        std::abort();
    return 0;
}
