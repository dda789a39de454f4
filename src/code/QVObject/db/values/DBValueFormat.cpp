// Field value texts, rounding and comparison (see DBValueFormat.h).
#include "QVObject/db/values/DBValueFormat.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A double's exact decimal form has at most 1074 decimals, so more would
// only pad zeros; the cap keeps a broken "Decimal" from asking for a text
// of gigabytes.
constexpr int kMaxDecimals = 1074;

int UsableDecimals(int decimals)
{
    return decimals < 0 ? 0 : decimals > kMaxDecimals ? kMaxDecimals : decimals;
}

// from_chars reads the given length alone, so a caller can cut the text short without writing a
// terminating zero. Text that is no number leaves the result at 0.
double ReadDouble(const char* text, int length)
{
    double number = 0;
    std::from_chars(text, text + length, number);
    return number;
}

bool IsFieldType(HObject& field, const char* type)
{
    return StrICmp(field.GetProperty("Type")->GetString(), type) == 0;
}

// Only a Calc field can round down; for any other type a "RoundDown" setting is not even looked
// at.
bool IsRoundedDown(HObject& field)
{
    if (!IsFieldType(field, "Calc"))
        return false;
    HObject* calculator = field.GetObject("Calc");
    return calculator && !calculator->GetProperty("RoundDown")->IsEmpty();
}

// The value's text copied out: GetString of a value that is not a text
// formats into one shared buffer, which the other side of a comparison
// would overwrite.
HBasicString<> TextOf(const HValue& value)
{
    return HBasicString<>(value.GetString());
}

int Sign(int number)
{
    return (number > 0) - (number < 0);
}

// The lengths are passed along, so a text that is the start of another sorts before it ("ab"
// before "abc"). Bytes compare as unsigned, which puts UTF-8 texts in code point order.
int CompareBytes(const HBasicString<>& a, const HBasicString<>& b)
{
    const std::string_view left(a.GetText(), a.GetLength());
    const std::string_view right(b.GetText(), b.GetLength());
    return Sign(left.compare(right));
}

// Rounding first makes values that look alike compare equal: with "Decimal" 2 on both fields,
// 1.231 and 1.234 both become 1.23 and give 0, while exact gives -1.
int CompareAsNumbers(const HValue& a, HObject& fieldA, const HValue& b, HObject& fieldB, bool exact)
{
    double left = a.GetDouble();
    double right = b.GetDouble();
    if (!exact) {
        left = RoundFieldNumber(left, fieldA);
        right = RoundFieldNumber(right, fieldB);
    }
    if (left == right)
        return 0;
    return left > right ? 1 : -1;
}

} // namespace

// The precision touches reals alone: at precision 2 the real 5 gives "5.00", the integer 5 stays
// "5" and a text keeps the decimals it was stored with.
HBasicString<>& FormatNumberValue(const HValue& value, int precision, HBasicString<>& out)
{
    out.Empty();
    switch (value.GetTag()) {
    case HValue::kInteger:
        out.Format("%d", value.GetInt());
        break;
    case HValue::kString:
        out.Assign(value.GetText());
        break;
    case HValue::kReal:
        out.Format("%.*f", UsableDecimals(precision), value.GetDouble());
        break;
    default:
        break;
    }
    return out;
}

// The commas go in while the sign is still a plain '-', and the style then replaces that sign. The
// real -1234.5 at precision 1 with commas and "Parentheses" runs "-1234.5", "-1,234.5",
// "(1,234.5)".
HBasicString<>& FormatNumberDisplay(const HValue& value, int precision, bool commas, const HValue& minusStyle,
                                    HBasicString<>& out)
{
    FormatNumberValue(value, precision, out);
    if (out.IsEmpty())
        return out;
    if (commas)
        InsertThousandsSeparators(out);
    if (out.GetText()[0] != '-' || minusStyle.IsEmpty())
        return out;
    const HBasicString<> style = TextOf(minusStyle);
    // The digits are copied before the branches below assign to out, because that overwrites the
    // text they come from.
    const HBasicString<> magnitude(out.GetText() + 1, out.GetLength() - 1);
    if (StrICmp(style, "Parentheses") == 0) {
        out.Assign("(");
        out += magnitude;
        out += ")";
    } else if (StrICmp(style, "Triangle1") == 0) {
        out.Assign("△");
        out += magnitude;
    } else if (StrICmp(style, "Triangle2") == 0) {
        out.Assign("▲");
        out += magnitude;
    }
    return out;
}

// For "-1234567.891" end is 8 and start is 1, so commas go in at 5 and then at 2, giving
// "-1,234,567.891".
void InsertThousandsSeparators(HBasicString<>& text)
{
    const char* data = text.GetText();
    const char* point = std::strrchr(data, '.');
    const int end = point ? static_cast<int>(point - data) : text.GetLength();
    int start = end;
    while (start > 0 && IsDigit(data[start - 1]))
        --start;
    // Working from right to left keeps the positions still to come valid. The strict comparison
    // prevents a comma before the first digit, so "-123" stays as it is. The data pointer is not
    // used from here on, since an insert may move the text.
    for (int position = end - 3; position > start; position -= 3)
        text.Insert(position, ",");
}

HBasicString<>& FormatIntegerWithCommas(int64_t number, HBasicString<>& out)
{
    // int64_t is not long long on every platform, so the cast makes the argument match "%lld".
    out.Format("%lld", static_cast<long long>(number));
    InsertThousandsSeparators(out);
    return out;
}

HBasicString<>& FormatDateValue(const HDate& date, HBasicString<>& out)
{
    out.Format("%d/%d/%d", date.year, date.month, date.day);
    return out;
}

HBasicString<>& FormatDateTimeValue(const HDateTime& dateTime, HBasicString<>& out, bool seconds)
{
    const HDate& date = dateTime.date;
    const HTime& time = dateTime.time;
    if (seconds)
        out.Format("%d/%d/%d %d:%02d:%02d", date.year, date.month, date.day, time.hour, time.minute, time.second);
    else
        out.Format("%d/%d/%d %d:%02d", date.year, date.month, date.day, time.hour, time.minute);
    return out;
}

HBasicString<>& FormatFieldDateTime(const HDateTime& dateTime, HBasicString<>& out, HObject& field)
{
    return FormatDateTimeValue(dateTime, out, field.GetProperty("Second")->GetInt() != 0);
}

HBasicString<>& FormatRequestDateTime(HBasicString<>& out, bool seconds)
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return FormatDateTimeValue(now, out, seconds);
}

HBasicString<>& FormatTimeValue(const HTime& time, HBasicString<>& out, bool seconds)
{
    if (seconds)
        out.Format("%d:%02d:%02d", time.hour, time.minute, time.second);
    else
        out.Format("%d:%02d", time.hour, time.minute);
    return out;
}

HBasicString<>& FormatFieldTime(const HTime& time, HBasicString<>& out, HObject& field)
{
    return FormatTimeValue(time, out, field.GetProperty("Second")->GetInt() != 0);
}

// Without an option list the result is empty, and OrderSelectItems then leaves the items in their
// stored order.
HOptionTexts GetOptionTexts(HObject& field)
{
    HOptionTexts options;
    HVector* list = InterfaceOf<HVector>(field.GetObject("Options"));
    const int32_t count = list ? list->GetCount() : 0;
    for (int32_t i = 0; i < count; ++i)
        options.push_back(TextOf(*list->GetAt(i)));
    return options;
}

HBasicString<>& FormatSelectValue(const char* value, HObject& field, HBasicString<>& out, bool unique)
{
    return OrderSelectItems(value, GetOptionTexts(field), out, unique);
}

// The items are views into value, so its characters must outlive the result.
std::vector<std::string_view> SplitSelectItems(std::string_view value)
{
    std::vector<std::string_view> items;
    // The loop also runs with start at the very end, where it finds an empty item and drops it.
    // "a,,b" gives "a" and "b", and the empty text gives no items.
    for (size_t start = 0; start <= value.size();) {
        size_t comma = value.find(',', start);
        if (comma == std::string_view::npos)
            comma = value.size();
        if (comma > start)
            items.push_back(value.substr(start, comma - start));
        start = comma + 1;
    }
    return items;
}

// With the options a, b, c the value "c,a,a,x" becomes "a,c,a,x", or "a,c,x" with unique. The
// value must not point into out, which is emptied while the items still refer to the value's
// characters.
HBasicString<>& OrderSelectItems(const char* value, const HOptionTexts& options, HBasicString<>& out, bool unique)
{
    std::vector<std::string_view> items = SplitSelectItems(value ? value : "");

    std::vector<std::string_view> written;
    out.Empty();
    auto write = [&](std::string_view item) {
        if (!out.IsEmpty())
            out += ",";
        out.Append(item.data(), static_cast<int>(item.size()));
        if (unique)
            written.push_back(item);
    };
    for (const HBasicString<>& option : options) {
        const std::string_view wanted(option.GetText(), option.GetLength());
        for (auto item = items.begin(); item != items.end(); ++item) {
            if (*item == wanted) {
                // Erasing invalidates the iterator, so the option's own text is written and the
                // search stops. An option therefore takes one item at most, and a repeated item
                // stays for the loop over the rest.
                items.erase(item);
                write(wanted);
                break;
            }
        }
    }
    for (std::string_view item : items) {
        // Items written by this loop join the written list too, so unique also removes repeats
        // among items that match no option.
        if (unique && std::find(written.begin(), written.end(), item) != written.end())
            continue;
        write(item);
    }
    return out;
}

double RoundToDecimals(double number, int decimals, bool down)
{
    decimals = UsableDecimals(decimals);
    HBasicString<> text;
    if (!down) {
        text.Format("%.*f", decimals, number);
        return ReadDouble(text.GetText(), text.GetLength());
    }
    // Truncating 1.239 to 2 decimals prints "1.23900000000" and reads back its first 4 characters,
    // "1.23". Cutting characters leaves the sign alone, so -1.239 gives -1.23.
    text.Format("%.*f", 11, number);
    const char* point = std::strchr(text.GetText(), '.');
    // Infinity and NaN print without a point, so there is nothing to cut.
    if (!point)
        return ReadDouble(text.GetText(), text.GetLength());
    const int integerLength = static_cast<int>(point - text.GetText());
    // With no decimals the point is dropped as well. From 11 decimals on, the cut reaches the end
    // of the text and all of it is read.
    const int kept = decimals == 0 ? integerLength : integerLength + 1 + decimals;
    return ReadDouble(text.GetText(), kept < text.GetLength() ? kept : text.GetLength());
}

double RoundFieldNumber(double number, HObject& field)
{
    // The count is compared while still unsigned, so a huge one is capped instead of turning
    // negative in the cast and ending up as 0.
    const uint32_t decimals = field.GetProperty("Decimal")->GetDWord();
    return RoundToDecimals(number, decimals > kMaxDecimals ? kMaxDecimals : static_cast<int>(decimals),
                           IsRoundedDown(field));
}

int CompareFieldValues(const HValue& a, HObject& fieldA, const HValue& b, HObject& fieldB, bool exact)
{
    // Empty values are settled before the types are looked at; otherwise an empty number could be
    // compared as a figure instead of sorting before -5.
    if (a.IsEmpty())
        return b.IsEmpty() ? 0 : -1;
    if (b.IsEmpty())
        return 1;
    // The type of fieldA alone picks the comparison; fieldB matters only for rounding its own
    // number.
    for (const char* type : {"String", "URL", "Radio", "Select", "User", "Image", "CheckBoxList"}) {
        if (IsFieldType(fieldA, type))
            return CompareBytes(TextOf(a), TextOf(b));
    }
    if (IsFieldType(fieldA, "Text")) {
        // Each side needs its own buffer, because NormalizeToCRLF returns a reference to the one
        // it fills. "a\nb" and "a\r\nb" then count as equal.
        HBasicString<> left;
        HBasicString<> right;
        return CompareBytes(NormalizeToCRLF(TextOf(a), left), NormalizeToCRLF(TextOf(b), right));
    }
    if (IsFieldType(fieldA, "Number") || IsFieldType(fieldA, "Calc"))
        return CompareAsNumbers(a, fieldA, b, fieldB, exact);
    return Sign(a.Compare(b));
}

// The result is built apart and assigned at the end, so text may be the current content of out.
// "a\nb\r\n" becomes "a\r\nb\r\n"; a CR without LF stays alone, and null counts as empty.
HBasicString<>& NormalizeToCRLF(const char* text, HBasicString<>& out)
{
    const std::string_view input(text ? text : "");
    std::string normalized;
    normalized.reserve(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '\n' && (i == 0 || input[i - 1] != '\r'))
            normalized += '\r';
        normalized += input[i];
    }
    out.Assign(normalized.data(), static_cast<int>(normalized.size()));
    return out;
}

HBasicString<>& FlattenLineBreaks(const char* text, HBasicString<>& out)
{
    out.Assign(text);
    // The pair must go first, or each "\r\n" would leave two blanks instead of one.
    out.Replace("\r\n", " ");
    out.ReplaceChar('\r', ' ');
    out.ReplaceChar('\n', ' ');
    return out;
}
