// Workflow numbers (see WorkFlowNumbers.h). Every text comes from printf's
// "%.*f", which prints the exact binary value rounded half to even, so a
// cut after some places is a truncation of the true decimal expansion.
#include "QVObject/workflow/WorkFlowNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

namespace {

// Integer texts up to this length fit the stored 32-bit integer.
constexpr size_t kLongestIntegerText = 9;

std::string Fixed(double x, int32_t decimals)
{
    HBasicString<> text;
    text.Format("%.*f", static_cast<int>(decimals), x);
    return text.GetText();
}

// The integer part with a "," before each digit that has a multiple of
// three digits from it to the end.
void AppendGrouped(std::string& out, const std::string& digits, bool grouping)
{
    for (size_t i = 0; i < digits.size(); ++i) {
        if (grouping && i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
}

void DropTrailingZeros(std::string& text)
{
    if (text.find('.') == std::string::npos)
        return;
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
}

} // namespace

void StoreCalcResult(HValue& out, double x, int32_t decimals, bool truncate)
{
    if (!std::isfinite(x)) {
        out.Clear();
        return;
    }
    out.SetReal(x);
    const int32_t places = std::clamp(decimals, 0, kStoredDecimals);
    std::string text = Fixed(x, truncate ? kStoredDecimals : places);
    const size_t point = text.find('.');
    if (point != std::string::npos) {
        if (truncate)
            text.resize(places == 0 ? point : point + 1 + static_cast<size_t>(places));
        if (text.find_first_not_of('0', point + 1) != std::string::npos) {
            out.SetReal(std::strtod(text.c_str(), nullptr));
            return;
        }
        text.resize(point);
    }
    if (!text.empty() && text.size() <= kLongestIntegerText)
        out.SetInt(std::atoi(text.c_str()));
}

void FormatNumber(const HValue& value, int32_t decimals, bool grouping, std::string& out)
{
    out.clear();
    const int32_t places = decimals < 0 ? kShownDecimals : std::min(decimals, kShownDecimals);
    const bool real = value.GetTag() == HValue::kReal;
    double x = value.GetDouble();
    if (x < 0) {
        out += '-';
        x = -x;
    }
    // The digits of the magnitude: a minus zero has no sign of its own.
    std::string whole;
    if (real)
        whole = Fixed(std::fabs(x), places);
    else if (value.GetTag() == HValue::kInteger)
        whole = std::to_string(static_cast<long>(x));
    AppendGrouped(out, whole.substr(0, whole.find('.')), grouping);
    if (real && places > 0) {
        const std::string printed = Fixed(value.GetDouble(), places);
        const size_t point = printed.find('.');
        if (point != std::string::npos) {
            std::string fraction = printed.substr(point, static_cast<size_t>(places) + 1);
            fraction.resize(static_cast<size_t>(places) + 1, '0');
            if (fraction.find_first_not_of('0', 1) != std::string::npos)
                out += fraction;
        }
    }
    if (decimals < 0)
        DropTrailingZeros(out);
}

void ValueToString(const HValue& value, int32_t decimals, bool grouping, std::string& out)
{
    out.clear();
    if (value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal)
        FormatNumber(value, decimals, grouping, out);
    else
        out = value.GetString();
}
