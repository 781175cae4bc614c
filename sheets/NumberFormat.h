// A number as a cell shows it: the General format and the common number format codes (decimals,
// thousands separators, percentages, scientific form, dates and times including the Japanese eras).
#pragma once

#include <string>
#include <string_view>

namespace pelmora::sheets {

// Up to 15 significant digits, trailing zeros dropped, scientific form (1E+15, 1E-05) where a fixed
// form would need more than 15 digits or leading zeros past the fourth decimal place.
std::string FormatGeneral(double value);

// `value` shown through a format code such as "0.00", "#,##0", "0%", "yyyy/mm/dd" or
// "[$-411]ggge\"年\"m\"月\"d\"日\"". Anything the code cannot say falls back to General.
// `date1904` chooses the workbook's other day count (day 0 = 1904-01-01).
std::string FormatNumber(double value, std::string_view code, bool date1904 = false);

// The code of a built-in number format id of .xlsx, as a Japanese-locale spreadsheet shows it;
// "General" for ids that have none.
std::string_view BuiltinNumberFormat(int id);

} // namespace pelmora::sheets
