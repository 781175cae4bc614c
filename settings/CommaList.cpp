#include "CommaList.h"

#include "Cp932.h"

namespace pelmora {

namespace {

// Control characters and the space: what the reader skips and what ends an unquoted item. The zero
// byte is not among them; Windows could never have handed one over in a value.
bool IsControlOrSpace(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x01 && u <= 0x20;
}

// Whether the character at `pos` is the single-byte character `c`.
bool IsChar(std::string_view s, std::size_t pos, char c) {
    return s[pos] == c && cp932::CharLength(s, pos) == 1;
}

bool NeedsQuotes(std::string_view item) {
    for (std::size_t i = 0; i < item.size(); i += cp932::CharLength(item, i)) {
        if (cp932::CharLength(item, i) == 2)
            continue;
        if (IsControlOrSpace(item[i]) || item[i] == ',' || item[i] == '"')
            return true;
    }
    return false;
}

} // namespace

std::string WriteCommaList(const std::vector<std::string>& items) {
    if (items.size() == 1 && items.front().empty())
        return "\"\"";
    std::string out;
    for (std::size_t n = 0; n < items.size(); ++n) {
        if (n > 0)
            out += ',';
        const std::string& item = items[n];
        if (!NeedsQuotes(item)) {
            out += item;
            continue;
        }
        out += '"';
        for (std::size_t i = 0; i < item.size();) {
            const std::size_t len = cp932::CharLength(item, i);
            if (len == 1 && item[i] == '"')
                out += '"';
            out.append(item, i, len);
            i += len;
        }
        out += '"';
    }
    return out;
}

std::vector<std::string> ReadCommaList(std::string_view v) {
    std::vector<std::string> items;
    const std::size_t end = v.size();
    std::size_t p = 0;
    auto skipBlanks = [&] {
        while (p < end && IsControlOrSpace(v[p]))
            ++p; // a blank is never a lead byte, so this stays on character boundaries
    };
    skipBlanks();
    while (p < end) {
        std::string item;
        if (IsChar(v, p, '"')) {
            ++p;
            bool closed = false;
            std::size_t q = p;
            while (q < end) {
                const std::size_t len = cp932::CharLength(v, q);
                if (len == 1 && v[q] == '"') {
                    if (q + 1 < end && v[q + 1] == '"') {
                        item += '"';
                        q += 2;
                        continue;
                    }
                    closed = true;
                    ++q;
                    break;
                }
                item.append(v, q, len);
                q += len;
            }
            if (closed) {
                p = q;
            } else {
                // No closing quote: the rest of the value as it stands, less its last character.
                item.assign(v.substr(p, cp932::LastCharStart(v.substr(p))));
                p = end;
            }
        } else {
            const std::size_t start = p;
            while (p < end && !IsChar(v, p, ',') && !IsControlOrSpace(v[p]))
                p += cp932::CharLength(v, p);
            item.assign(v.substr(start, p - start));
        }
        items.push_back(std::move(item));
        skipBlanks();
        if (p < end && IsChar(v, p, ',')) {
            if (p + 1 == end)
                items.emplace_back();
            ++p;
            skipBlanks();
        }
    }
    return items;
}

} // namespace pelmora
