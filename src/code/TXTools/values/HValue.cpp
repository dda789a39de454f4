// HValue: setters, conversions, ordering and the text forms. A text value
// keeps only the data pointer of its string; HTextHandle lends that pointer
// the string operations without touching the reference count, so sharing
// and copying follow the string class's own rules.
#include "TXTools/values/HValue.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "TXTools/strings/KanaFold.h"
#include "TXTools/strings/Words.h"

namespace {

// Holds, converts, compares and parses tagged values whose payload is a union, so the tag decides
// which member may be read. Most setters drop the old text before they overwrite the payload; the
// text setters instead lend an existing buffer to a handle and take the resulting pointer back.
// Text forms of non-text values and converted time stamps live in process-wide objects, so a
// caller copies a result it wants to keep. Parse recognises dotted forms like those GetString
// writes, and NormalizeNumber chains GetString, folding and ConvertToDouble.
class HTextHandle : public HBasicString<> {
public:
    explicit HTextHandle(char* data) { m_data = data; }
    // Runs before the base destructor, which then finds no buffer, so a lent reference is not
    // dropped when the handle goes out of scope.
    ~HTextHandle() override { m_data = nullptr; }
    // Hands the (possibly replaced) buffer back with the reference it holds.
    char* Detach()
    {
        char* data = m_data;
        m_data = nullptr;
        return data;
    }
};

constexpr HDateTime kNoDateTime = HDateTime::None();
constexpr int32_t kNoTimeStamp = 0;

// The one process-wide text area of non-text values.
HBasicString<>& SharedText()
{
    static HBasicString<> text;
    return text;
}

// The one process-wide date-time of time-stamp conversions.
HDateTime& SharedDateTime()
{
    static HDateTime dateTime;
    return dateTime;
}

// The decimal form of an integer, written without a format call (the text
// form most often asked for).
const char* FormatSharedInteger(int32_t number)
{
    // The longest result, -2147483648, has 11 characters, so the conversion cannot run out of
    // room; to_chars writes no zero byte, hence the explicit length.
    char buffer[16];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
    HBasicString<>& text = SharedText();
    text.Assign(buffer, static_cast<int>(end - buffer));
    return text.GetText();
}

// The format and arguments must give fewer than 400 characters: vsnprintf reports the full length
// even when it cuts the text, and Assign receives that length.
const char* FormatShared(const char* format, ...)
{
    char buffer[400];  // "%f" of the largest double takes 316 bytes
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    HBasicString<>& text = SharedText();
    text.Assign(buffer, length);
    return text.GetText();
}

int32_t ClampToInt32(long long number)
{
    if (number > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (number < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(number);
}

// atol of a 32-bit long: leading blanks, sign, digits; 0 when none, the
// nearest limit when the number does not fit.
int32_t ReadDecimal(const char* text)
{
    return ClampToInt32(std::strtoll(text, nullptr, 10));
}

// Comparing instead of subtracting avoids overflow: for INT32_MIN and 1 the result is 0 - 1 = -1.
template <typename T>
int CompareNumbers(T a, T b)
{
    return (a > b) - (a < b);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads up to count numbers "%ld.%ld..." from [p, end): blanks, an optional
// sign, digits; stops at the first that does not match. Missing numbers
// stay 0.
void ReadDottedNumbers(const char* p, const char* end, long numbers[], int count)
{
    // Callers use all count places even when the text ends early: "da.2023.2" leaves the day 0.
    for (int i = 0; i < count; ++i)
        numbers[i] = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (p == end || *p != '.')
                return;
            ++p;
        }
        while (p != end && (*p == ' ' || (*p >= '\t' && *p <= '\r')))
            ++p;
        bool negative = false;
        if (p != end && (*p == '-' || *p == '+'))
            negative = *p++ == '-';
        if (p == end || !IsDigit(*p))
            return;
        long long number = 0;
        for (; p != end && IsDigit(*p); ++p) {
            // Growth stops once the number reaches the 32-bit maximum, so the 64-bit value stays
            // below about 2.2e10 however many digits follow; the remaining digits are still
            // consumed so that the next dot is found.
            if (number < std::numeric_limits<int32_t>::max())
                number = number * 10 + (*p - '0');
        }
        numbers[i] = ClampToInt32(negative ? -number : number);
    }
}

// A text form prefix ("ts." ...) counts when a digit, or "-1", follows it.
bool HasFormPrefix(const char* text, int length, const char* prefix)
{
    // At least one character must follow the three-character prefix, so text[3] lies within
    // length; "ts.x" and "da." stay ordinary texts.
    if (length < 4 || std::strncmp(text, prefix, 3) != 0)
        return false;
    // GetString writes 0xFF bytes as -1, so the none time's "tm.-1.-1.-1" is recognised here.
    return IsDigit(text[3]) || (text[3] == '-' && length > 4 && text[4] == '1');
}

} // namespace

HValue::HValue(const HValue& other)
{
    *this = other;
}

HValue& HValue::operator=(const HValue& other)
{
    if (this == &other)
        return *this;
    // A text must not be copied as a raw payload: two values would then hold the same pointer with
    // a single reference counted. SetString leaves the sharing to the string class.
    if (other.m_tag == kString) {
        HTextHandle text(other.m_payload.text);
        SetString(text);
        return *this;
    }
    ReleaseText();
    m_tag = other.m_tag;
    m_payload = other.m_payload;
    return *this;
}

const HValue& HValue::GetNullValue()
{
    static const HValue null;
    return null;
}

// Runs before a payload is overwritten and from the destructor. Resetting the pointer and the tag
// makes a second call do nothing.
void HValue::ReleaseText()
{
    if (m_tag != kString)
        return;
    HTextHandle text(m_payload.text);
    text.Release();
    m_payload.text = nullptr;
    m_tag = kEmpty;
}

void HValue::SetPayload(Tag tag, const HDateTime& bytes)
{
    ReleaseText();
    m_tag = tag;
    m_payload.dateTime = bytes;
}

HValue& HValue::Clear()
{
    SetPayload(kEmpty, HDateTime{});
    return *this;
}

HValue& HValue::SetNumber(Tag tag, int32_t number)
{
    // Clear zeroes all 8 payload bytes, so the 4 that the number does not cover hold zeros and not
    // remains of an earlier value.
    Clear();
    m_tag = tag;
    m_payload.integer = number;
    return *this;
}

HValue& HValue::SetInt(int32_t number)
{
    return SetNumber(kInteger, number);
}

HValue& HValue::SetReal(double number)
{
    Clear();
    m_tag = kReal;
    m_payload.real = number;
    return *this;
}

HValue& HValue::SetString(const char* text, int length)
{
    // An existing text buffer is lent to the string so that Assign deals with its reference; any
    // other payload is not a text pointer, so the string starts from null.
    HTextHandle string(m_tag == kString ? m_payload.text : nullptr);
    if (m_tag != kString)
        Clear();
    string.Assign(text, length);
    m_tag = kString;
    m_payload.text = string.Detach();
    return *this;
}

HValue& HValue::SetString(const HBasicString<>& text)
{
    HTextHandle string(m_tag == kString ? m_payload.text : nullptr);
    if (m_tag != kString)
        Clear();
    string.Copy(text);
    m_tag = kString;
    m_payload.text = string.Detach();
    return *this;
}

HValue& HValue::SetTimeStamp(int32_t seconds)
{
    return SetNumber(kTimeStamp, seconds);
}

HValue& HValue::SetDate(const HDate& date)
{
    // The unused time half is zeroed, so GetDateTime on a date value answers midnight of that day.
    SetPayload(kDate, HDateTime{date, HTime{}});
    return *this;
}

HValue& HValue::SetTime(const HTime& time)
{
    SetPayload(kTime, HDateTime{HDate{}, time});
    return *this;
}

HValue& HValue::SetDateTime(const HDateTime& dateTime)
{
    SetPayload(kDateTime, dateTime);
    return *this;
}

HValue& HValue::SetObject(HObject* object)
{
    Clear();
    m_tag = kObject;
    m_payload.object = object;
    return *this;
}

int32_t HValue::GetInt() const
{
    switch (m_tag) {
    case kInteger:
    case kTimeStamp:
        return m_payload.integer;
    case kReal: {
        // Truncating before the range test lets 2147483647.5 pass as 2147483647. The negated test
        // also sends NaN to INT32_MIN, since casting it would be undefined.
        const double number = std::trunc(m_payload.real);
        if (!(number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()))
            return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(number);
    }
    case kString:
        return ReadDecimal(GetText());
    default:
        return 0;
    }
}

double HValue::GetDouble() const
{
    switch (m_tag) {
    case kInteger:
    case kTimeStamp:
        return m_payload.integer;
    case kReal:
        return m_payload.real;
    case kString:
        return std::atof(GetText());
    default:
        return 0;
    }
}

const char* HValue::GetString() const
{
    const HDate& date = m_payload.dateTime.date;
    const HTime& time = m_payload.dateTime.time;
    switch (m_tag) {
    case kString:
        return GetText();
    case kInteger:
        return FormatSharedInteger(m_payload.integer);
    case kReal:
        return FormatShared("%f", m_payload.real);
    case kTimeStamp:
        return FormatShared("ts.%ld", static_cast<long>(m_payload.integer));
    case kDate:
        return FormatShared("da.%d.%d.%d", date.year, static_cast<int8_t>(date.month), static_cast<int8_t>(date.day));
    case kTime:
        // Hundredths are left out of the text form, so 12:30:05.50 gives "tm.12.30.5".
        return FormatShared("tm.%d.%d.%d", static_cast<int8_t>(time.hour), static_cast<int8_t>(time.minute),
                            static_cast<int8_t>(time.second));
    case kDateTime:
        return FormatShared("dt.%d.%d.%d.%d.%d.%d", date.year, static_cast<int8_t>(date.month),
                            static_cast<int8_t>(date.day), static_cast<int8_t>(time.hour),
                            static_cast<int8_t>(time.minute), static_cast<int8_t>(time.second));
    default:
        return FormatShared("%s", "");
    }
}

const char* HValue::GetText() const
{
    if (m_tag != kString)
        return nullptr;
    return m_payload.text != nullptr ? m_payload.text : "";
}

const int32_t& HValue::GetTimeStamp() const
{
    return m_tag == kTimeStamp ? m_payload.integer : kNoTimeStamp;
}

const HDateTime* HValue::GetDateTime() const
{
    switch (m_tag) {
    case kDate:
    case kDateTime:
        return &m_payload.dateTime;
    case kTimeStamp: {
        // All time-stamp values share this object, so a caller comparing two of their dates copies
        // the first before converting the second.
        HDateTime& converted = SharedDateTime();
        // SetTimeT can fail before it stores anything, which would leave the date of an earlier
        // conversion here; the none value replaces it.
        if (!converted.SetTimeT(m_payload.integer))
            converted = kNoDateTime;
        return &converted;
    }
    default:
        return &kNoDateTime;
    }
}

const HDate* HValue::GetDate() const
{
    return m_tag == kTime ? &kNoDateTime.date : &GetDateTime()->date;
}

const HTime* HValue::GetTime() const
{
    switch (m_tag) {
    case kTime:
    case kDateTime:
        return &m_payload.dateTime.time;
    case kTimeStamp:
        return &GetDateTime()->time;
    // A date value answers none here, although GetDateTime shows the same value with the time
    // 00:00:00.
    default:
        return &kNoDateTime.time;
    }
}

HObject* HValue::GetObject() const
{
    return m_tag == kObject ? m_payload.object : nullptr;
}

int HValue::Compare(const HValue& other) const
{
    // The tags are small, so the difference cannot overflow; an integer 5 sorts before a real 1.0
    // because 1 - 2 is negative.
    if (m_tag != other.m_tag)
        return m_tag - other.m_tag;
    switch (m_tag) {
    case kInteger:
    case kTimeStamp:
        return CompareNumbers(m_payload.integer, other.m_payload.integer);
    case kReal:
        return CompareNumbers(m_payload.real, other.m_payload.real);
    case kString: {
        const HTextHandle text(m_payload.text);
        return text.Compare(other.GetText(), -1);
    }
    case kDate:
        return m_payload.dateTime.date.Compare(other.m_payload.dateTime.date);
    case kTime:
        return m_payload.dateTime.time.Compare(other.m_payload.dateTime.time);
    case kDateTime:
        return m_payload.dateTime.Compare(other.m_payload.dateTime);
    case kObject:
        return m_payload.object == other.m_payload.object ? 0 : 1;
    default:
        return 0;
    }
}

bool HValue::IsEmpty() const
{
    if (m_tag == kString)
        return m_payload.text == nullptr || m_payload.text[0] == '\0';
    return m_tag == kEmpty;
}

void HValue::Parse(const char* text, int length)
{
    // The text ends at a zero byte for every form alike, and never beyond
    // length, even when the caller's text has no zero byte there.
    if (text != nullptr && length > 0)
        length = static_cast<int>(strnlen(text, length));
    if (text == nullptr || length <= 0) {
        SetString("", 0);
        return;
    }
    static const struct {
        const char* prefix;
        Tag tag;
        int numbers;
    } kForms[] = {{"ts.", kTimeStamp, 1}, {"da.", kDate, 3}, {"tm.", kTime, 3}, {"dt.", kDateTime, 6}};
    for (const auto& form : kForms) {
        if (!HasFormPrefix(text, length, form.prefix))
            continue;
        long n[6];
        ReadDottedNumbers(text + 3, text + length, n, form.numbers);
        switch (form.tag) {
        case kTimeStamp:
            SetTimeStamp(static_cast<int32_t>(n[0]));
            return;
        case kDate:
            // Each number narrows to its field without a range test: "da.2023.2.26" gives year
            // 2023, month 2, day 26, and a -1 for the month becomes the byte 0xFF.
            SetDate(HDate{static_cast<int16_t>(n[0]), static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[2])});
            return;
        case kTime:
            SetTime(HTime{static_cast<uint8_t>(n[0]), static_cast<uint8_t>(n[1]), static_cast<uint8_t>(n[2]), 0});
            return;
        default: {
            HDateTime dateTime{};
            dateTime.Set(n[0], n[1], n[2], n[3], n[4], n[5], 0);
            SetDateTime(dateTime);
            return;
        }
        }
    }
    // At most 9 digits get through, so the number fits 32 bits; "007", "+5" and ten-digit numbers
    // remain texts and keep their spelling.
    if (IsIntegerText(text, length)) {
        long n = 0;
        ReadDottedNumbers(text, text + length, &n, 1);
        SetInt(static_cast<int32_t>(n));
        return;
    }
    SetString(text, length);
}

bool HValue::ConvertToDouble()
{
    if (m_tag != kString)
        return false;
    const char* text = GetText();
    if (!IsDecimalNumberText(text, static_cast<int>(std::strlen(text))))
        return false;
    // atof runs before SetReal releases the buffer that text points into.
    SetReal(std::atof(text));
    return true;
}

void HValue::NormalizeNumber()
{
    HBasicString<> text(GetString());
    TrimSpaces(text, true);
    // The search key drops every dash, but a leading minus is the sign.
    static const char* const kMinusSigns[] = {"-", "\xEF\xBC\x8D"};
    int signLength = 0;
    for (const char* minus : kMinusSigns) {
        if (std::strncmp(text.GetText(), minus, std::strlen(minus)) == 0)
            signLength = static_cast<int>(std::strlen(minus));
    }
    // Whichever sign matched, the new text starts with the one-byte minus that IsDecimalNumberText
    // accepts, and folding begins behind the original sign.
    HBasicString<> folded(signLength > 0 ? "-" : "");
    FoldKanaWidth(folded, text.GetText() + signLength);
    SetString(folded);
    if (!ConvertToDouble())
        Clear();
}

bool IsIntegerText(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return false;
    if (length == 1 && text[0] == '0')
        return true;
    const int first = text[0] == '-' ? 1 : 0;
    const int digits = length - first;
    // The sign is not counted as a digit, so "-123456789" passes with 9. The digit count is tested
    // before text[first] is read, so a lone minus never reads past length; "-0" fails on its first
    // digit.
    if (digits < 1 || digits > 9 || text[first] < '1' || text[first] > '9')
        return false;
    for (int i = first + 1; i < length; ++i) {
        if (!IsDigit(text[i]))
            return false;
    }
    return true;
}

bool IsDecimalNumberText(const char* text, int length)
{
    if (text == nullptr || length <= 0)
        return false;
    const bool signOrDot = text[0] == '-' || text[0] == '.';
    if (length > (signOrDot ? 15 : 14))
        return false;
    const char* p = text;
    const char* end = text + length;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p == end)
        return false;
    // After a leading 0 only a dot may follow: "0" and "0.5" pass, "00" and "05" fail, and so does
    // "-0" because the first test excludes the sign.
    if (*p == '0') {
        if (!negative && p + 1 == end)
            return true;
        if (p + 1 == end || p[1] != '.')
            return false;
    } else if (*p == '.') {
        if (negative)
            return false;
    } else if (*p < '1' || *p > '9') {
        return false;
    }
    bool seenDot = false;
    for (; p != end; ++p) {
        if (IsDigit(*p))
            continue;
        // A dot needs a digit behind it, and the end is tested before p[1] is read: "12.25"
        // passes, "12." and "1.2.3" fail.
        if (*p != '.' || seenDot || p + 1 == end || !IsDigit(p[1]))
            return false;
        seenDot = true;
    }
    return true;
}
