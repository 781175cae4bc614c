// Small helpers shared by the engine tests.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "Cp932.h"

namespace pelmora::test {

// UTF-8 literal to code page 932 bytes; a test typo that cannot be encoded fails loudly.
inline std::string Sjis(std::string_view utf8) {
    std::string out;
    cp932::ConversionError err;
    if (!cp932::FromUtf8(utf8, out, &err))
        throw std::invalid_argument(err.message);
    return out;
}

inline std::string Utf8(std::string_view bytes) {
    return cp932::ToUtf8Lossy(bytes);
}

inline std::string DataPath(std::string_view rel) {
    const char* root = std::getenv("PELMORA_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/" + std::string(rel);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Makes tabs and line ends visible in failure messages.
inline std::string Visible(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\t')
            out += "→";
        else if (c == '\r')
            out += "␍";
        else if (c == '\n')
            out += "␊\n";
        else
            out += c;
    }
    return out;
}

} // namespace pelmora::test
