// Range texts and cell names, both ways.
#include <gtest/gtest.h>

#include "Workbook.h"

namespace pelmora::sheets {
namespace {

// Each text is parsed and its area named again, so corners come out sorted, dollar signs and outer
// blanks vanish, and an open direction is filled to the sheet's edge: 2:6 becomes A2:XFD6.
TEST(RangeText, Forms) {
    struct Case {
        std::string text;
        std::string area; // AreaName of the parsed area
        bool wholeRows, wholeColumns, singleCell;
    };
    const Case cases[] = {
        {"B2:H6", "B2:H6", false, false, false},
        {"h6:b2", "B2:H6", false, false, false},
        {"$B$2:$H$6", "B2:H6", false, false, false},
        {" B2:H6 ", "B2:H6", false, false, false},
        {"B2", "B2", false, false, true},
        {"B2:B2", "B2", false, false, true},
        {"2:6", "A2:XFD6", true, false, false},
        {"$2:$6", "A2:XFD6", true, false, false},
        {"B:H", "B1:H1048576", false, true, false},
        {"XFD1048576", "XFD1048576", false, false, true},
        {"AA10:AB11", "AA10:AB11", false, false, false},
    };
    for (const Case& c : cases) {
        const std::optional<Range> range = ParseRange(c.text);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(range) << c.text;
        EXPECT_EQ(AreaName(range->area), c.area) << c.text;
        EXPECT_EQ(range->wholeRows, c.wholeRows) << c.text;
        EXPECT_EQ(range->wholeColumns, c.wholeColumns) << c.text;
        EXPECT_EQ(range->singleCell, c.singleCell) << c.text;
    }
    // XFE1 and A1048577 lie one step past the last column and row, and A0 before the first row. A
    // lone B or 2 is refused although B:H and 2:6 are accepted.
    for (const char* bad : {"", ":", "B", "2", "B2:", ":H6", "B2:H", "B:6", "XFE1", "A1048577", "A0", "B2-H6",
                            "B2:H6:J8", "1B", "シート!B2", "$", "B$"})
        EXPECT_FALSE(ParseRange(bad)) << bad;
}

// Columns count from 0 and the letters have no zero digit: 26 one-letter and 676 two-letter names
// fill 0 to 701, so 702 is AAA.
TEST(RangeText, ColumnNames) {
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {51, "AZ"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [column, name] : cases) {
        EXPECT_EQ(ColumnName(column), name);
        // ParseRange refuses a bare column name, so row 1 is added.
        const std::optional<Range> back = ParseRange(std::string(name) + "1");
        ASSERT_TRUE(back) << name;
        EXPECT_EQ(back->area.firstColumn, column) << name;
    }
}

} // namespace
} // namespace pelmora::sheets
