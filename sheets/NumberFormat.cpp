/*
 * Turns a cell's number and its spreadsheet format code into the text the cell shows. FormatNumber
 * picks the section of the code that fits the value's sign and has Tokenize cut it into tokens,
 * whose kinds choose the route: date letters lead to FormatDate, General and "@" to FormatGeneral,
 * digit placeholders to FormatFixed. FormatNumber settles the sign itself, so FormatDate and
 * FormatFixed expect a value that is not negative. BuiltinNumberFormat supplies the code for a
 * format known only by its number. Nothing is remembered between calls.
 */
#include "NumberFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

namespace pelmora::sheets {
namespace {

// The format must take an int precision and then a double, as "%.*G" does. The result has to fit
// in the buffer, because the returned length is used as it is.
std::string Printf(const char* format, int precision, double value) {
    char buffer[400];
    const int n = std::snprintf(buffer, sizeof buffer, format, precision, value);
    return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// The cast matters for UTF-8 text: where char is signed, bytes from 0x80 up are negative, and
// tolower is undefined for those.
char Lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// pos must not lie past the end of s, or the unsigned subtraction wraps round and the length test
// passes wrongly.
bool StartsWithNoCase(std::string_view s, std::size_t pos, std::string_view word) {
    if (s.size() - pos < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (Lower(s[pos + i]) != Lower(word[i]))
            return false;
    return true;
}

// One piece of a format section.
struct Token {
    enum Kind { Literal, Digit, Point, Comma, Percent, Exponent, General, Date, AmPm } kind;
    std::string text; // Literal: the text; Digit: '0', '#' or '?'; Exponent: "E+" / "E-";
                      // Date: the lower-case letters ("yyyy", "mm", "[h]", "aaa", ...); AmPm: the code
};

// Cuts a section into tokens. Quoted text, backslash escapes, "_x" (the width of x: a blank here)
// and "[$¥-411]" (a currency symbol) become literals; colours, conditions and other bracketed
// switches are dropped; "*x" fills a cell's width and shows nothing in copied text.
std::vector<Token> Tokenize(std::string_view s) {
    std::vector<Token> tokens;
    // Neighbouring literals are merged, so \a\b becomes one token "ab".
    auto literal = [&tokens](std::string_view text) {
        if (!tokens.empty() && tokens.back().kind == Token::Literal)
            tokens.back().text += text;
        else
            tokens.push_back({Token::Literal, std::string(text)});
    };
    // The byte length of the UTF-8 character at i, so a multi-byte literal stays whole.
    auto charLength = [&s](std::size_t i) -> std::size_t {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        return std::min(n, s.size() - i);
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const char lc = Lower(c);
        if (c == '"') {
            // Without a closing quote, the rest of the section is the literal.
            const std::size_t end = s.find('"', i + 1);
            literal(s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1));
            i = end == std::string_view::npos ? s.size() : end + 1;
        } else if (c == '\\' && i + 1 < s.size()) {
            literal(s.substr(i + 1, charLength(i + 1)));
            i += 1 + charLength(i + 1);
        } else if (c == '_' && i + 1 < s.size()) {
            literal(" ");
            i += 1 + charLength(i + 1);
        } else if (c == '*' && i + 1 < s.size()) {
            i += 1 + charLength(i + 1);
        } else if (c == '[') {
            const std::size_t end = s.find(']', i);
            const std::string_view inside =
                s.substr(i + 1, (end == std::string_view::npos ? s.size() : end) - i - 1);
            i = end == std::string_view::npos ? s.size() : end + 1;
            if (!inside.empty() && inside[0] == '$') {
                // The text between '$' and the first '-' is kept, so "[$¥-411]" gives "¥" and
                // "[$-411]" gives an empty literal. Without a '-', as in "[$USD]", everything
                // after the '$' is kept.
                literal(inside.substr(1, inside.find('-') == std::string_view::npos ? std::string_view::npos
                                                                                    : inside.find('-') - 1));
            } else if (!inside.empty() &&
                       (Lower(inside[0]) == 'h' || Lower(inside[0]) == 'm' || Lower(inside[0]) == 's')) {
                // Only the first letter is stored, so "[h]" and "[hh]" give the same token.
                tokens.push_back({Token::Date, "[" + std::string(1, Lower(inside[0])) + "]"});
            }
        } else if (StartsWithNoCase(s, i, "general")) {
            // This word and the two AM/PM codes must be tested before the date letters, which
            // would otherwise take the 'g' or the 'a' at their start.
            tokens.push_back({Token::General, {}});
            i += 7;
        } else if (StartsWithNoCase(s, i, "am/pm")) {
            tokens.push_back({Token::AmPm, "AM/PM"});
            i += 5;
        } else if (StartsWithNoCase(s, i, "a/p")) {
            tokens.push_back({Token::AmPm, "A/P"});
            i += 3;
        } else if (c == '0' || c == '#' || c == '?') {
            tokens.push_back({Token::Digit, std::string(1, c)});
            ++i;
        } else if (c == '.') {
            tokens.push_back({Token::Point, "."});
            ++i;
        } else if (c == ',') {
            tokens.push_back({Token::Comma, ","});
            ++i;
        } else if (c == '%') {
            tokens.push_back({Token::Percent, "%"});
            ++i;
        } else if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            // An 'e' is an exponent only with a sign after it; any other 'e' falls through to the
            // date letters, as the year of an era. The token always holds a capital E, which
            // FormatFixed compares against.
            tokens.push_back({Token::Exponent, std::string("E") + s[i + 1]});
            i += 2;
        } else if (lc == 'y' || lc == 'm' || lc == 'd' || lc == 'h' || lc == 's' || lc == 'a' || lc == 'g' ||
                   lc == 'e') {
            std::size_t j = i;
            while (j < s.size() && Lower(s[j]) == lc)
                ++j;
            // A run of one letter in either case becomes one lower-case token, so "YYYY" and
            // "yyyy" are treated alike, and its length later selects the form.
            tokens.push_back({Token::Date, std::string(j - i, lc)});
            i = j;
        } else {
            literal(s.substr(i, charLength(i)));
            i += charLength(i);
        }
    }
    return tokens;
}

// Splits a code at the semicolons that separate its positive, negative, zero and text sections.
std::vector<std::string_view> Sections(std::string_view code) {
    // There is always at least one section, even for an empty code, and FormatNumber relies on
    // that. The views point into code, which must outlive them.
    std::vector<std::string_view> sections;
    std::size_t start = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        // Semicolons inside quotes or after a backslash do not separate: 0;"a;b" has two sections.
        // Outside quotes the backslash also skips an escaped quote, which would otherwise flip the
        // state.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\\')
            ++i;
        else if (!quoted && c == ';') {
            sections.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(code.substr(start));
    return sections;
}

// ---- dates and times ----

struct CivilDate {
    int year, month, day;
};

CivilDate FromDays(std::int64_t z) { // days since 1970-01-01 to a proleptic Gregorian date
    // Counts from 0000-03-01, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, day 135080 of the era, year 369 of the era, day 306 of the year, which is
    // month 10 counted from March, so January 1, 1970.
    z += 719468;
    // Division truncates towards zero, so a negative z is shifted first to round down. That keeps
    // doe within 0 to 146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes out the leap days passed so far, so that dividing by 365 gives a year from 0 to 399.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close a year that began in March, so they belong to the next calendar
    // year.
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

struct Era {
    int year, month, day; // first day
    const char* name;     // ggg
    const char* abbr;     // gg
    const char* letter;   // g
};
// Must stay ordered from newest to oldest, because EraOf returns the first entry that starts on or
// before the date. For 2019-04-30 the first entry is too late and the second matches.
constexpr Era kEras[] = {
    {2019, 5, 1, "令和", "令", "R"},  {1989, 1, 8, "平成", "平", "H"}, {1926, 12, 25, "昭和", "昭", "S"},
    {1912, 7, 30, "大正", "大", "T"}, {1868, 9, 8, "明治", "明", "M"},
};

const Era* EraOf(const CivilDate& d) {
    for (const Era& e : kEras)
        if (std::tie(d.year, d.month, d.day) >= std::tie(e.year, e.month, e.day))
            return &e;
    // Dates before the oldest entry have no era; callers must handle the null.
    return nullptr;
}

// Widens but never cuts, so 1900 at width 2 stays 1900. n must not be negative, or the zeros would
// land before its sign.
std::string Padded(long long n, std::size_t width) {
    std::string s = std::to_string(n);
    if (s.size() < width)
        s.insert(0, width - s.size(), '0');
    return s;
}

std::string FormatDate(double serial, const std::vector<Token>& tokens, bool date1904) {
    if (serial < 0 || serial > 2958466.0) // before day 0 or after 9999-12-31: the cell shows ####
        return std::string();
    // Rounds to whole seconds before splitting off the day, so that a carry reaches every part:
    // 0.999999 is 86399.9 seconds, which becomes day 1 at 0:00:00 and not second 60 of day 0.
    const auto totalSeconds = static_cast<std::int64_t>(std::llround(serial * 86400.0));
    std::int64_t days = totalSeconds / 86400;
    const std::int64_t seconds = totalSeconds % 86400;
    CivilDate date{};
    int weekday = 0; // 0 = Sunday
    if (date1904) {
        date = FromDays(days - 24107); // 1904-01-01 is 24107 days before 1970-01-01
        // Day 0 of this count, 1904-01-01, was a Friday, hence the 5.
        weekday = static_cast<int>((days + 5) % 7);
    } else if (days == 60) {
        // The 1900 day count holds a 29 February 1900 that never was, kept for compatibility.
        date = {1900, 2, 29};
    } else {
        // Serial 25569 is 1970-01-01. Days before 60 have not yet passed the extra leap day and
        // need one added: day 1 gives -25567, which is 1900-01-01, and day 61 gives -25508, which
        // is 1900-03-01.
        date = FromDays(days - 25569 + (days < 60 ? 1 : 0));
    }
    // The weekday count runs on through the extra day, which makes it right from 1900-03-01
    // onwards: day 61 gives 67 % 7 = 4, a Thursday.
    if (!date1904)
        weekday = static_cast<int>((days + 6) % 7); // day 1, 1900-01-01, counts as a Sunday
    if (!date1904 && days == 0)
        date = {1900, 1, 0}; // day 0 shows as 1900/01/00
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    static const char* const kDays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    static const char* const kDaysJa[] = {"日", "月", "火", "水", "木", "金", "土"};

    // Looked for in advance because the AM/PM code usually follows the hour that it changes.
    bool twelveHour = false;
    for (const Token& t : tokens)
        if (t.kind == Token::AmPm)
            twelveHour = true;
    const int hour = static_cast<int>(seconds / 3600);
    const int minute = static_cast<int>(seconds / 60 % 60);
    const int second = static_cast<int>(seconds % 60);

    std::string out;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Literal || t.kind == Token::Point || t.kind == Token::Comma ||
            t.kind == Token::Percent) {
            out += t.text;
            continue;
        }
        if (t.kind == Token::Digit) {
            out += t.text == "0" ? "0" : "";
            continue;
        }
        if (t.kind == Token::AmPm) {
            out += t.text == "A/P" ? (hour < 12 ? "A" : "P") : (hour < 12 ? "AM" : "PM");
            continue;
        }
        if (t.kind != Token::Date)
            continue;
        const std::string& d = t.text;
        const std::size_t n = d.size();
        switch (d[0]) {
        case 'y':
            out += n <= 2 ? Padded(date.year % 100, 2) : Padded(date.year, 4);
            break;
        case 'm': {
            // "m" is minutes right after an hour or right before a second, else the month.
            bool minutes = false;
            // Only the nearest date token on each side counts; literals such as ":" are passed
            // over. In "yyyy/mm/dd h:mm" the first "mm" lies between 'y' and 'd' and is the month,
            // while the second follows 'h' and is minutes.
            for (std::size_t j = i; j-- > 0;) {
                if (tokens[j].kind == Token::Date) {
                    minutes = tokens[j].text[0] == 'h' || tokens[j].text == "[h]";
                    break;
                }
            }
            for (std::size_t j = i + 1; !minutes && j < tokens.size(); ++j) {
                if (tokens[j].kind == Token::Date) {
                    minutes = tokens[j].text[0] == 's' || tokens[j].text == "[s]";
                    break;
                }
            }
            // Three or more letters always mean the month's name, even next to an hour.
            if (minutes && n <= 2)
                out += n == 2 ? Padded(minute, 2) : std::to_string(minute);
            else if (n == 1)
                out += std::to_string(date.month);
            else if (n == 2)
                out += Padded(date.month, 2);
            else if (n == 3)
                out += std::string(kMonths[date.month - 1], 3);
            else if (n == 4)
                out += kMonths[date.month - 1];
            else
                out += kMonths[date.month - 1][0];
            break;
        }
        case 'd':
            if (n == 1)
                out += std::to_string(date.day);
            else if (n == 2)
                out += Padded(date.day, 2);
            else if (n == 3)
                out += std::string(kDays[weekday], 3);
            else
                out += kDays[weekday];
            break;
        case 'a':
            if (n == 3)
                out += kDaysJa[weekday];
            else if (n >= 4)
                out += std::string(kDaysJa[weekday]) + "曜日";
            else
                out += d; // a lone "a" is no code: shown as written
            break;
        case 'h': {
            int h = hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n >= 2 ? Padded(h, 2) : std::to_string(h);
            break;
        }
        case 's':
            out += n >= 2 ? Padded(second, 2) : std::to_string(second);
            break;
        case '[':
            // Elapsed units count the whole serial and not just the time of day: 1.5 is 129600
            // seconds, so "[h]" shows 36.
            if (d == "[h]")
                out += std::to_string(totalSeconds / 3600);
            else if (d == "[m]")
                out += std::to_string(totalSeconds / 60);
            else
                out += std::to_string(totalSeconds);
            break;
        case 'g': {
            const Era* era = EraOf(date);
            if (era)
                out += n >= 3 ? era->name : n == 2 ? era->abbr : era->letter;
            break;
        }
        case 'e': {
            const Era* era = EraOf(date);
            // An era's first calendar year is year 1, so 2024 is 2024 - 2019 + 1 = 6. Without an
            // era the Gregorian year is shown, while 'g' shows nothing.
            const int year = era ? date.year - era->year + 1 : date.year;
            out += n >= 2 ? Padded(year, 2) : std::to_string(year);
            break;
        }
        }
    }
    return out;
}

// ---- numbers ----

// `value` (not negative) with `decimals` places, rounded half away from zero on its 15 significant
// decimal digits, as the spreadsheets round: 0.125 at two places is 0.13 (printf's 0.12 rounds the
// binary value half to even), and 1.005 is 1.01 although its binary value lies just below.
std::string RoundFixed(double value, int decimals) {
    char buffer[64];
    // One digit and 14 decimals make the 15 significant digits, which removes binary noise: 1.005
    // prints as 1.00500000000000e+00. Infinity and NaN print without an 'e' and are caught by the
    // next test.
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    if (!std::strchr(buffer, 'e'))
        return "#NUM!";
    std::string digits;
    digits += buffer[0];
    digits.append(buffer + 2, 14);
    int exp = std::atoi(std::strchr(buffer, 'e') + 1);
    // The number of digits that survive: exp + 1 before the point plus the decimals. For 1.005 at
    // two places it is 3, the next digit is '5', and 100 rounds up to 101. It can be 0: 0.06 at
    // one place keeps no digit, yet rounds up to 0.1.
    const int keep = exp + 1 + decimals;
    // With keep below zero the value is under a tenth of the last place shown, so it can only
    // round to zero.
    if (value == 0 || keep < 0) {
        digits = "0";
        exp = 0;
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i < 0) {
                // All kept digits were nines, so the number gains a place: 9.995 at two places
                // goes from 999 to 000 to 1000 with exp 1, which prints as 10.00.
                digits.insert(digits.begin(), '1');
                ++exp;
            } else {
                ++digits[i];
            }
        }
        // No digit was kept and nothing was rounded up, so the result is zero.
        if (digits.empty()) {
            digits = "0";
            exp = 0;
        }
    }
    // Positions outside the stored digits read as '0'. This supplies the zeros after the point in
    // 0.05, where exp is -2, and those after the 15th digit of a large number.
    auto digitAt = [&](int j) { return j >= 0 && j < static_cast<int>(digits.size()) ? digits[j] : '0'; };
    std::string out;
    for (int j = 0; j <= exp; ++j)
        out += digitAt(j);
    if (out.empty())
        out = "0";
    if (decimals > 0) {
        out += '.';
        for (int k = 1; k <= decimals; ++k)
            out += digitAt(exp + k);
    }
    return out;
}

// Takes bare integer digits without sign or point. A comma goes in where the digits still to come
// are a multiple of three: 1234567 gets one before the 2 and one before the 5.
std::string Group(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

std::string FormatFixed(double value, const std::vector<Token>& tokens) {
    // Where the number's parts sit among the tokens.
    std::size_t firstDigit = tokens.size(), lastDigit = 0, point = tokens.size(), exponent = tokens.size();
    int percents = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Digit) {
            firstDigit = std::min(firstDigit, i);
            lastDigit = i;
        } else if (t.kind == Token::Point && point == tokens.size() && exponent == tokens.size()) {
            point = i;
        } else if (t.kind == Token::Exponent && exponent == tokens.size()) {
            exponent = i;
        } else if (t.kind == Token::Percent) {
            ++percents;
        }
    }
    if (firstDigit == tokens.size()) { // no placeholder: the literals alone
        std::string out;
        for (const Token& t : tokens)
            if (t.kind == Token::Literal || t.kind == Token::Point || t.kind == Token::Comma ||
                t.kind == Token::Percent)
                out += t.text;
        return out;
    }
    // Each percent sign multiplies by 100 and is itself written with the literals, so 0.125 under
    // "0.0%" gives "12.5%".
    for (int i = 0; i < percents; ++i)
        value *= 100;

    // Placeholders after the exponent mark set the exponent's width and must not count as digits
    // of the mantissa.
    const std::size_t mantissaEnd = exponent < tokens.size() ? exponent : lastDigit + 1;
    const std::size_t intEnd = std::min(point, mantissaEnd);
    // Integer placeholders and the literals between them, left to right.
    std::vector<const Token*> intTokens;
    int intZeros = 0, intPlaces = 0;
    bool grouping = false;
    for (std::size_t i = firstDigit; i < intEnd; ++i) {
        const Token& t = tokens[i];
        if (t.kind == Token::Digit) {
            intTokens.push_back(&t);
            ++intPlaces;
            // A '#' reserves a place without forcing a digit, so only the other placeholders raise
            // the minimum width.
            intZeros += t.text != "#";
        } else if (t.kind == Token::Comma) {
            // A comma between placeholders groups thousands; one after the last divides by 1000.
            bool digitAfter = false;
            for (std::size_t j = i + 1; j < intEnd; ++j)
                digitAfter = digitAfter || tokens[j].kind == Token::Digit;
            if (digitAfter)
                grouping = true;
        } else if (t.kind == Token::Literal) {
            intTokens.push_back(&t);
        }
    }
    // Commas right after the last placeholder divide by a thousand each ("#,##0," shows thousands).
    for (std::size_t i = lastDigit + 1; i < tokens.size() && tokens[i].kind == Token::Comma; ++i)
        value /= 1000;
    if (!std::isfinite(value))
        return "#NUM!"; // a percent or a scale took it past what a double holds
    int decimals = 0, decimalZeros = 0;
    for (std::size_t i = point + 1; point < tokens.size() && i < mantissaEnd; ++i) {
        if (tokens[i].kind == Token::Digit) {
            ++decimals;
            // Holds the position of the last forced decimal, not a count of them: "0.0#" gives 1
            // and "0.#0" gives 2.
            if (tokens[i].text != "#")
                decimalZeros = decimals;
        }
    }
    int expValue = 0;
    if (exponent < tokens.size() && value != 0) {
        expValue = static_cast<int>(std::floor(std::log10(value)));
        // "##0.0E+0": the exponent is a multiple of the integer places (engineering form).
        const int step = intPlaces > 1 && tokens[firstDigit].text == "#" ? intPlaces : 1;
        // The double remainder rounds down for negative exponents as well. With step 3, 12345 has
        // exponent 4, which becomes 3 (12.345), and 0.00012345 has -4, which becomes -6 (123.45).
        expValue -= ((expValue % step) + step) % step;
        value /= std::pow(10.0, expValue);
        if (!std::isfinite(value))
            return "#NUM!";
        // Rounding can carry the mantissa to one digit more (9.999 at two places is 10.00).
        const std::string rounded = RoundFixed(value, decimals);
        // With no decimals there is no point to find, so the length of the whole string is the
        // count of integer digits. After a carry the mantissa moves down one step: 9.999 becomes
        // 0.9999, which then rounds to 1.00.
        if (std::min(rounded.find('.'), rounded.size()) > static_cast<std::size_t>(step)) {
            expValue += step;
            value /= std::pow(10.0, step);
        }
    }

    if (!std::isfinite(value))
        return "#NUM!";
    const std::string fixed = RoundFixed(value, decimals);
    const std::size_t dot = fixed.find('.');
    std::string intDigits = fixed.substr(0, dot);
    std::string fraction = dot == std::string::npos ? std::string() : fixed.substr(dot + 1);
    // Drops zeros only from optional places: 1.5 under "0.0#" is rounded to 1.50 and shown as 1.5.
    while (static_cast<int>(fraction.size()) > decimalZeros && fraction.back() == '0')
        fraction.pop_back();
    // A zero integer part is emptied first, and only forced places bring zeros back: 0.5 shows as
    // ".50" under "#.00" but "0.50" under "0.00", and 7 under "000" becomes 007.
    if (intDigits == "0")
        intDigits.clear();
    if (static_cast<int>(intDigits.size()) < intZeros)
        intDigits.insert(0, intZeros - intDigits.size(), '0');

    std::string out;
    for (std::size_t i = 0; i < firstDigit; ++i)
        if (tokens[i].kind != Token::Digit && tokens[i].kind != Token::General)
            out += tokens[i].text;
    // Digits fill the placeholders from the right; what is left goes before the leftmost one.
    std::string integer;
    bool literalInside = false;
    for (const Token* t : intTokens)
        literalInside = literalInside || t->kind == Token::Literal;
    if (!literalInside) {
        integer = grouping ? Group(intDigits) : intDigits;
    } else {
        // Literals keep their place among the digits: under "000-0000", 1234567 fills in from the
        // right as 4567, then the dash, then 123. A placeholder reached when no digits are left
        // writes nothing.
        std::size_t left = intDigits.size();
        for (std::size_t k = intTokens.size(); k-- > 0;) {
            const Token* t = intTokens[k];
            if (t->kind == Token::Literal) {
                integer.insert(0, t->text);
            } else if (left > 0) {
                bool leftmost = true;
                for (std::size_t j = 0; j < k; ++j)
                    leftmost = leftmost && intTokens[j]->kind != Token::Digit;
                // The leftmost placeholder takes all remaining digits, so a number longer than the
                // pattern is not cut: 12345678 gives 1234-5678.
                const std::size_t take = leftmost ? left : 1;
                integer.insert(0, intDigits.substr(left - take, take));
                left -= take;
            }
        }
    }
    out += integer;
    // The point is written even if the whole fraction was trimmed, so 3 under "0.#" gives "3.".
    if (point < tokens.size() && point < mantissaEnd)
        out += "." + fraction;
    if (exponent < tokens.size()) {
        // The placeholders right after the mark give the least number of exponent digits: "E+00"
        // writes E+01, while a three-digit exponent keeps all its digits.
        int expZeros = 0;
        for (std::size_t i = exponent + 1; i < tokens.size() && tokens[i].kind == Token::Digit; ++i)
            ++expZeros;
        out += 'E';
        if (expValue < 0)
            out += '-';
        else if (tokens[exponent].text == "E+")
            out += '+';
        out += Padded(std::abs(expValue), static_cast<std::size_t>(expZeros));
        for (std::size_t i = exponent + 1 + expZeros; i < tokens.size(); ++i)
            if (tokens[i].kind != Token::Digit)
                out += tokens[i].text;
        return out;
    }
    // Commas are left out because those after the last placeholder have already been applied as
    // scaling.
    for (std::size_t i = lastDigit + 1; i < tokens.size(); ++i)
        if (tokens[i].kind != Token::Digit && tokens[i].kind != Token::Comma &&
            tokens[i].kind != Token::General)
            out += tokens[i].text;
    return out;
}

} // namespace

std::string FormatGeneral(double value) {
    if (std::isnan(value) || std::isinf(value))
        return "#NUM!";
    if (value == 0)
        return "0"; // also for -0
    // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0.3. %G drops trailing
    // zeros and changes to an exponent from 1E+15 upwards and below 0.0001.
    std::string s = Printf("%.*G", 15, value);
    // The C library writes at least two exponent digits, as the spreadsheets do ("1E+15", "1E-05").
    return s;
}

std::string FormatNumber(double value, std::string_view code, bool date1904) {
    if (std::isnan(value) || std::isinf(value))
        return "#NUM!";
    const std::vector<std::string_view> sections = Sections(code);
    std::string_view section = sections[0];
    bool minus = value < 0;
    // From here on value is not negative, and minus says whether a sign is still owed. -5 under
    // "0;(0)" uses the second section and gives "(5)"; under "0" alone it keeps minus and gives
    // "-5".
    if (value < 0 && sections.size() >= 2 && !sections[1].empty()) {
        section = sections[1];
        minus = false; // the negative section writes its own sign, or none
        value = -value;
    } else if (value == 0 && sections.size() >= 3) {
        section = sections[2];
    } else if (value < 0) {
        value = -value;
    }
    const std::vector<Token> tokens = Tokenize(section);
    bool isDate = false, isGeneral = false, hasDigits = false;
    for (const Token& t : tokens) {
        isDate = isDate || t.kind == Token::Date;
        isGeneral = isGeneral || t.kind == Token::General;
        hasDigits = hasDigits || t.kind == Token::Digit;
    }
    if (isDate && !hasDigits) {
        // A negative value is no date in a section without its own sign handling, so it is shown
        // as a plain number, with the sign that was removed above put back.
        if (minus)
            return FormatGeneral(-value);
        return FormatDate(value, tokens, date1904);
    }
    if (tokens.empty() || (isGeneral && !hasDigits) || section == "@") {
        std::string out;
        // Literals around General are kept, so 5 under General" kg" gives "5 kg".
        for (const Token& t : tokens)
            if (t.kind == Token::Literal)
                out += t.text;
            else if (t.kind == Token::General)
                out += FormatGeneral(value);
        // Without a General token the literals collected above are discarded. This is what keeps
        // the "@" itself out of the text.
        if (!isGeneral)
            out = FormatGeneral(value);
        return minus ? "-" + out : out;
    }
    // The sign is added after formatting and goes before everything, so -5 under "$0" gives "-$5".
    std::string out = FormatFixed(value, tokens);
    // A value that rounds to zero shows no minus sign.
    if (minus && out.find_first_of("123456789") != std::string::npos)
        out.insert(0, "-");
    return out;
}

// The views refer to string literals and stay valid for the whole run. Numbers not listed, 0 among
// them, give "General".
std::string_view BuiltinNumberFormat(int id) {
    switch (id) {
    case 1:
        return "0";
    case 2:
        return "0.00";
    case 3:
        return "#,##0";
    case 4:
        return "#,##0.00";
    case 5:
    case 37:
        // The second section writes its own minus, because FormatNumber adds none once it has
        // chosen that section.
        return "#,##0;-#,##0";
    case 6:
    case 38:
        return "#,##0;[Red]-#,##0";
    case 7:
    case 39:
        return "#,##0.00;-#,##0.00";
    case 8:
    case 40:
        return "#,##0.00;[Red]-#,##0.00";
    case 9:
        return "0%";
    case 10:
        return "0.00%";
    case 11:
        return "0.00E+00";
    case 14:
        return "yyyy/mm/dd";
    case 15:
        return "d-mmm-yy";
    case 16:
        return "d-mmm";
    case 17:
        return "mmm-yy";
    case 18:
        return "h:mm AM/PM";
    case 19:
        return "h:mm:ss AM/PM";
    case 20:
        return "h:mm";
    case 21:
        return "h:mm:ss";
    case 22:
        return "yyyy/mm/dd h:mm";
    case 27:
    case 50:
        // The bracket adds only an empty literal, and the rest is the short era form: 2024-05-01
        // gives "R6.5.1".
        return "[$-411]ge.m.d";
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58:
        // Three letters select the era's full name, so 2024-05-01 gives 令和6年5月1日.
        return "[$-411]ggge\"年\"m\"月\"d\"日\"";
    case 30:
        return "m/d/yy";
    case 31:
        return "yyyy\"年\"m\"月\"d\"日\"";
    case 32:
        return "h\"時\"mm\"分\"";
    case 33:
        return "h\"時\"mm\"分\"ss\"秒\"";
    case 34:
    case 55:
        return "yyyy\"年\"m\"月\"";
    case 35:
    case 56:
        return "m\"月\"d\"日\"";
    case 36:
    case 52:
        return "[$-411]ge.m.d";
    case 45:
        // The "mm" is read as minutes because the next date token is a second.
        return "mm:ss";
    case 46:
        // The hours do not wrap at 24: a serial of 1.5 shows as 36:00:00.
        return "[h]:mm:ss";
    case 47:
        return "mm:ss";
    case 48:
        // Three integer places starting with '#' select exponents in steps of three, so 12345
        // shows as 12.3E+3.
        return "##0.0E+0";
    case 49:
        return "@";
    case 57:
        return "[$-411]gge\"年\"m\"月\"d\"日\"";
    default:
        return "General";
    }
}

} // namespace pelmora::sheets
