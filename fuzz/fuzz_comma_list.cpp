// The comma list's writer and reader are one matched pair, checked both ways:
//  - write -> read, the direction a save uses: item lists built from the input out of the pieces
//    that need care (blanks at either end, commas, double and single quotes, empty items, control
//    characters, double-byte characters whose second byte is a comma, a quote or a backslash) come
//    back item for item;
//  - read -> write -> read: any bytes read as a list give items that write and read back the same.
// The one exemption, for both: an item ending in a lead byte without its second byte is no code
// page 932 text; written before a comma or a closing quote, that byte would take it as its second.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "CommaList.h"
#include "Cp932.h"

namespace {

bool AllText(const std::vector<std::string>& items) {
    for (const std::string& item : items) {
        if (pelmora::cp932::EndsInLoneLeadByte(item))
            return false;
    }
    return true;
}

void Check(bool ok) {
    if (!ok)
        std::abort();
}

// One piece of an item: mostly the awkward ones, sometimes any byte.
std::string Piece(FuzzedDataProvider& p) {
    static const std::string_view pieces[] = {
        " ",        "\t",   ",",    "\"",   "\"\"", "'", "a", "Zz9",
        "\x95\x5C",                         // 表: second byte a backslash
        "\x81\x2C",                         // a double-byte character whose second byte is a comma
        "\x81\x22",                         // ... a double quote
        "\x81\x20",                         // ... a space
        "\x01",     "\x1F", "\x7F", "\xA6", // half-width katakana: one byte
        "\x81",                             // a lead byte that pairs with whatever follows
    };
    const std::size_t pick = p.ConsumeIntegralInRange<std::size_t>(0, std::size(pieces));
    if (pick == std::size(pieces))
        return std::string(1, static_cast<char>(p.ConsumeIntegral<unsigned char>()));
    return std::string(pieces[pick]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Read -> write -> read on the bytes as they are.
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> read = pelmora::ReadCommaList(value);
    if (AllText(read))
        Check(pelmora::ReadCommaList(pelmora::WriteCommaList(read)) == read);

    // Write -> read on a list built from the same bytes.
    FuzzedDataProvider p(data, size);
    std::vector<std::string> items(p.ConsumeIntegralInRange<std::size_t>(0, 8));
    for (std::string& item : items) {
        const std::size_t pieces = p.ConsumeIntegralInRange<std::size_t>(0, 6);
        for (std::size_t i = 0; i < pieces; ++i)
            item += Piece(p);
    }
    const std::string written = pelmora::WriteCommaList(items);
    if (items.empty())
        Check(written.empty());
    if (AllText(items))
        Check(pelmora::ReadCommaList(written) == items);
    return 0;
}
