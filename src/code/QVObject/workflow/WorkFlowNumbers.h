// Numbers of workflow requests: the value a computed number is stored as,
// cut to its decimals through its printed text so that what a page shows
// is what was kept, and the text pages show for a number.
#pragma once

#include <cstdint>
#include <string>

class HValue;

// Decimals a stored value keeps at most: the 11 of the printed text.
constexpr int32_t kStoredDecimals = 11;
// Decimals a shown number has at most.
constexpr int32_t kShownDecimals = 10;

// out becomes the stored form of x kept to `decimals` places (taken as 0
// to 11). With truncate the text is x printed with 11 decimals and cut
// after those places; without, x printed rounded to them. A text without
// fraction digits other than '0' gives its integer when it has 1 to 9
// characters (the sign counts) and leaves the real x otherwise; a text
// with such a digit gives the real it spells. A value that is not finite
// gives the empty value.
void StoreCalcResult(HValue& out, double x, int32_t decimals, bool truncate);
// The text shown for an integer or a real: a "-" for a negative value,
// the integer part (of the real printed with `decimals` places, so the
// rounding may carry into it) with a "," before every third digit from
// the end under grouping, then for a real the point and its `decimals`
// digits unless all are '0'. Decimals below 0 mean 10 places with the
// trailing zeros dropped; above 10 they are taken as 10. A value of any
// other kind gives at most its sign.
void FormatNumber(const HValue& value, int32_t decimals, bool grouping, std::string& out);
// FormatNumber of an integer or a real, the text form of any other value.
void ValueToString(const HValue& value, int32_t decimals, bool grouping, std::string& out);
