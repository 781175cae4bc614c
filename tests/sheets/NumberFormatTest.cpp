// Numbers shown as a cell shows them, one line a case.
#include <gtest/gtest.h>

#include <cmath>

#include "NumberFormat.h"

namespace pelmora::sheets {
namespace {

// At most fifteen significant digits survive, so 0.30000000000000004 shows as 0.3. Fifteen whole
// digits still print plainly, while the sixteen of 1234567890123456 round to 1.23456789012346E+15.
// Small values stay plain down to 0.0001, and 0.00001 turns into 1E-05.
TEST(GeneralFormat, FifteenSignificantDigits) {
    const std::pair<double, const char*> cases[] = {
        {1, "1"},
        {1.5, "1.5"},
        {0.30000000000000004, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {12345678901, "12345678901"},
        {123456789012345, "123456789012345"},
        {1234567890123456, "1.23456789012346E+15"},
        {1e20, "1E+20"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e-7, "1E-07"},
        {-2.5, "-2.5"},
        {-0.0, "0"},
        {0, "0"},
        {100, "100"},
        {1e100, "1E+100"},
    };
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(FormatGeneral(value), shown) << value;
    // NaN has no digits to show, so the error text stands in for it.
    EXPECT_EQ(FormatGeneral(std::nan("")), "#NUM!");
}

TEST(NumberFormatCodes, CommonCodes) {
    struct Case {
        double value;
        const char* code;
        const char* shown;
    };
    // Halves round away from zero: 2.5 gives 3, -2.5 gives -3, and 0.125 becomes 12.5 and then
    // 13%. A comma after the last digit place divides by a thousand, so 1234567 becomes 1234.567
    // and shows 1,235. With ##0 before the point the exponent moves in threes, hence 12.3E+3 for
    // 12345. A second section gets the value without its sign, so -5 under 0;(0) reads (5).
    const Case cases[] = {
        {3.14159, "0.00", "3.14"},
        {1.005, "0.00", "1.01"}, // rounded on its decimal digits, as the cell shows it
        {2.5, "0", "3"},
        {-2.5, "0", "-3"},
        {0.125, "0%", "13%"},
        {0.5, "0.00%", "50.00%"},
        {1234567, "#,##0", "1,234,567"},
        {-1234567, "#,##0", "-1,234,567"},
        {1234.5, "#,##0.00", "1,234.50"},
        {999.999, "#,##0.00", "1,000.00"},
        {0.5, "#.00", ".50"},
        {1, "#.##", "1."},
        {12, "000", "012"},
        {1234567, "000-0000", "123-4567"},
        {1234567, "#,##0,", "1,235"},
        {12345, "0.00E+00", "1.23E+04"},
        {0.000123, "0.00E+00", "1.23E-04"},
        {12345, "##0.0E+0", "12.3E+3"},
        {1234, "[$¥-411]#,##0", "¥1,234"},
        {1234, "#,##0\"円\"", "1,234円"},
        {1234, "\\\\#,##0", "\\1,234"},
        {-5, "0.00;[Red]-0.00", "-5.00"},
        {-5, "0;(0)", "(5)"},
        {0, "0;-0;\"ゼロ\"", "ゼロ"},
        {-0.001, "0.00", "0.00"}, // rounds to zero: no minus sign
        {42, "General", "42"},
        {42, "@", "42"},
        {3, "0_);(0)", "3 "},
        {1e308, "0%", "#NUM!"}, // found by the fuzzer: the percent overflows
        {5e-324, "0.00E+00", "#NUM!"},
        {9.999, "0.00E+00", "1.00E+01"},
    };
    // The value alone does not identify a row, since 1234567 appears under three codes, so a
    // failure prints the code too.
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.value, c.code), c.shown) << c.value << " " << c.code;
}

TEST(NumberFormatCodes, DatesAndTimes) {
    struct Case {
        // Days counted so that 1 is 1900/01/01; the fraction is the time of day, so 0.75 is 18:00.
        double serial;
        const char* code;
        const char* shown;
    };
    // The letter m means minutes beside hours or seconds and the month elsewhere, as yyyy/mm/dd
    // hh:mm:ss shows. The bracketed [h] does not wrap at a day, so 1.5 days give 36 hours.
    const Case cases[] = {
        {45306, "yyyy/mm/dd", "2024/01/15"},
        {45306, "yyyy/m/d", "2024/1/15"},
        {45306, "yy-mm-dd", "24-01-15"},
        {45306, "d-mmm-yy", "15-Jan-24"},
        {45306, "mmmm d, yyyy", "January 15, 2024"},
        {45306, "yyyy/mm/dd(aaa)", "2024/01/15(月)"},
        {45306, "dddd", "Monday"},
        {45306.5, "yyyy/mm/dd hh:mm:ss", "2024/01/15 12:00:00"},
        {0.75, "h:mm AM/PM", "6:00 PM"},
        {0.0208333333333333, "h:mm", "0:30"},
        {1.5, "[h]:mm:ss", "36:00:00"},
        {45306, "[$-411]ggge\"年\"m\"月\"d\"日\"", "令和6年1月15日"},
        {32516, "[$-411]ge.m.d", "H1.1.8"},
        {1, "yyyy/mm/dd", "1900/01/01"},
        {60, "yyyy/mm/dd", "1900/02/29"}, // the day that never was, kept by every spreadsheet
        {61, "yyyy/mm/dd", "1900/03/01"},
        {45306, "yyyy\"年\"m\"月\"d\"日\"", "2024年1月15日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatNumber(c.serial, c.code), c.shown) << c.serial << " " << c.code;
    // The 1904 count starts 1462 days later, so 43844 here is the same day as 45306 above.
    EXPECT_EQ(FormatNumber(43844, "yyyy/mm/dd", true), "2024/01/15"); // the 1904 day count
}

TEST(NumberFormatCodes, BuiltInIds) {
    EXPECT_EQ(BuiltinNumberFormat(0), "General");
    EXPECT_EQ(FormatNumber(45306, BuiltinNumberFormat(14)), "2024/01/15");
    EXPECT_EQ(FormatNumber(45306.75, BuiltinNumberFormat(22)), "2024/01/15 18:00");
    EXPECT_EQ(FormatNumber(1234.5, BuiltinNumberFormat(4)), "1,234.50");
    EXPECT_EQ(FormatNumber(0.25, BuiltinNumberFormat(9)), "25%");
    EXPECT_EQ(FormatNumber(45306, BuiltinNumberFormat(31)), "2024年1月15日");
    EXPECT_EQ(FormatNumber(7, BuiltinNumberFormat(49)), "7");
    // An id without a built-in code falls back to General rather than failing.
    EXPECT_EQ(BuiltinNumberFormat(12345), "General");
}

} // namespace
} // namespace pelmora::sheets
