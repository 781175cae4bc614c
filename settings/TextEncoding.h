// The encodings a settings file comes in. Files of the earlier Windows version are code page 932
// without any mark; the editors people keep them in today may save them as UTF-8 or UTF-16 with a
// byte-order mark instead. Inside the program a settings text is always code page 932 bytes, so a
// marked file is converted on reading and converted back, mark included, when it is saved again.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

enum class SettingsEncoding {
    Cp932,   // no byte-order mark: code page 932, as the earlier version wrote it
    Utf8,    // EF BB BF
    Utf16LE, // FF FE
    Utf16BE, // FE FF
};

struct DecodedText {
    bool ok = true;
    SettingsEncoding encoding = SettingsEncoding::Cp932;
    std::string cp932; // the text without its mark, in code page 932
    std::string error; // why it cannot be read (English), empty when ok
};

// The file's bytes as code page 932 text. Refused: a UTF-8 or UTF-16 text that is not well formed,
// or that holds a character code page 932 has no code for (nothing is replaced by '?').
DecodedText DecodeSettingsText(std::string_view file);

struct EncodedText {
    bool ok = true;
    std::string bytes; // the file's bytes, mark included
    std::string error; // why it cannot be written (English), empty when ok
};

// Code page 932 text as a file in `encoding`, with its byte-order mark. Refused when the text holds
// a byte sequence that is no code page 932 character and so has no Unicode form.
EncodedText EncodeSettingsText(std::string_view cp932, SettingsEncoding encoding);

} // namespace pelmora
