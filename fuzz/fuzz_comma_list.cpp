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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> items = pelmora::ReadCommaList(value);
    // An item whose last byte is a lead byte with nothing after it is no code page 932 text: written
    // before a comma or a closing quote, that byte would take the comma or quote as its second byte.
    for (const std::string& item : items) {
        if (pelmora::cp932::EndsInLoneLeadByte(item))
            return 0;
    }
    const std::string written = pelmora::WriteCommaList(items);
    if (pelmora::ReadCommaList(written) != items)
        std::abort();
    return 0;
}
