// The parameter readers (see HPApiParamsFinder.h). Conversions follow the
// scanf forms the clients were written against: numbers read from the start
// of the text with leading white space skipped, the rest ignored.
#include "QV/papi/HPApiParamsFinder.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "QV/papi/PApiConventions.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "script/HXPathDocument.h"
#include "script/XmlRpcText.h"

namespace {

// Builds XPath paths below the parameters element, fetches the selected node as text and converts
// it. The readers by name go through MakeParamPath, which checks the name, then GetText, then
// where needed a ParseParam function; a failure at any of these steps gives 0 and leaves out
// untouched. The date readers differ in that they raise a parameter error for text that is present
// but malformed.
constexpr const char* kParamRoot = "/soap:Envelope/soap:Body//*[name()='parameters']";

// Only ASCII letters pass, so a name with other UTF-8 letters is refused.
bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

bool HPApiParamsFinder::IsPlainName(const char* name)
{
    if (!name)
        return false;
    // One prefix and one local name, each a plain name of its own.
    bool atStart = true;
    int colons = 0;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // The first colon after a prefix starts a new name, so "a:b" passes. A leading or second
        // colon falls through to the character tests, which refuse it.
        if (c == ':' && !atStart && ++colons == 1) {
            atStart = true;
            continue;
        }
        if (atStart ? !IsNameStart(c) : !IsNameChar(c))
            return false;
        atStart = false;
    }
    // Being at a start here means that the text was empty or ended in its colon, as "a:" does.
    return !atStart;
}

// With a name, tail is a format that takes the name and then the index. Without one, tail is taken
// literally and the index is ignored, so derived finders can pass finished tails. The name is
// checked before anything is written, which keeps out unchanged on false.
bool HPApiParamsFinder::MakeParamPath(HBasicString<>& out, const char* tail, const char* name, int32_t index)
{
    if (name && !IsPlainName(name))
        return false;
    HBasicString<> formatted;
    if (name)
        formatted.Format(tail, name, index);
    else
        formatted = tail;
    out.Format("%s%s", kParamRoot, formatted.GetText());
    return true;
}

int32_t HPApiParamsFinder::Count(const char* path)
{
    return m_document ? m_document->Count(path) : 0;
}

int HPApiParamsFinder::GetText(const char* path, HBasicString<>& out)
{
    return m_document && m_document->GetText(path, out) == 1 ? 1 : 0;
}

int HPApiParamsFinder::GetBool(const char* path, int& out)
{
    HBasicString<> text;
    return GetText(path, text) && ParseParamBool(text.GetText(), out);
}

int HPApiParamsFinder::GetLong(const char* path, int32_t& out)
{
    HBasicString<> text;
    return GetText(path, text) && ParseParamLong(text.GetText(), out);
}

int HPApiParamsFinder::GetULong(const char* path, uint32_t& out)
{
    HBasicString<> text;
    return GetText(path, text) && ParseParamULong(text.GetText(), out);
}

// The position counts among the children of that name. An empty element has no text node, so it
// reads as not found rather than as empty text.
int HPApiParamsFinder::GetItemText(const char* name, int32_t i, HBasicString<>& out)
{
    HBasicString<> path;
    return MakeParamPath(path, "/*[name()='%s'][%d]/text()", name, i) && GetText(path.GetText(), out);
}

int HPApiParamsFinder::GetItemLong(const char* name, int32_t i, int32_t& out)
{
    HBasicString<> text;
    return GetItemText(name, i, text) && ParseParamLong(text.GetText(), out);
}

int HPApiParamsFinder::GetItemULong(const char* name, int32_t i, uint32_t& out)
{
    HBasicString<> text;
    return GetItemText(name, i, text) && ParseParamULong(text.GetText(), out);
}

int HPApiParamsFinder::GetItemIdText(const char* name, int32_t i, HBasicString<>& out)
{
    HBasicString<> path;
    return MakeParamPath(path, "/*[name()='%s'][%d]/@id", name, i) && GetText(path.GetText(), out);
}

int HPApiParamsFinder::GetItemId(const char* name, int32_t i, uint32_t& out)
{
    HBasicString<> text;
    return GetItemIdText(name, i, text) && ParseParamULong(text.GetText(), out);
}

int HPApiParamsFinder::GetItemVersion(const char* name, int32_t i, uint32_t& out)
{
    HBasicString<> path, text;
    return MakeParamPath(path, "/*[name()='%s'][%d]/@version", name, i) && GetText(path.GetText(), text) &&
           ParseParamULong(text.GetText(), out);
}

int HPApiParamsFinder::GetAttrText(const char* name, HBasicString<>& out)
{
    HBasicString<> path;
    return MakeParamPath(path, "/@%s", name) && GetText(path.GetText(), out);
}

int HPApiParamsFinder::GetAttrBool(const char* name, int& out)
{
    HBasicString<> text;
    return GetAttrText(name, text) && ParseParamBool(text.GetText(), out);
}

int HPApiParamsFinder::GetAttrLong(const char* name, int32_t& out)
{
    HBasicString<> text;
    return GetAttrText(name, text) && ParseParamLong(text.GetText(), out);
}

int HPApiParamsFinder::GetAttrULong(const char* name, uint32_t& out)
{
    HBasicString<> text;
    return GetAttrText(name, text) && ParseParamULong(text.GetText(), out);
}

int HPApiParamsFinder::GetAttrDate(const char* name, HDate& out)
{
    HBasicString<> text;
    if (!GetAttrText(name, text))
        return 0;
    // An absent attribute has already answered 0; text that is there but unreadable must not look
    // the same, or the caller would go on as if no date had been sent.
    if (!ParseParamDate(text.GetText(), out))
        PAPI_PARAMETER_ERROR(name, papi::kBadParameter);
    return 1;
}

int HPApiParamsFinder::GetAttrDateTime(const char* name, HDateTime& out)
{
    HBasicString<> text;
    if (!GetAttrText(name, text))
        return 0;
    if (!ParseParamDateTime(text.GetText(), out))
        PAPI_PARAMETER_ERROR(name, papi::kBadParameter);
    return 1;
}

int HPApiParamsFinder::CountItems(int32_t& count, const char* name)
{
    HBasicString<> path;
    if (name && *name) {
        count = MakeParamPath(path, "/*[name()='%s']", name) ? Count(path.GetText()) : 0;
        return count != 0;
    }
    MakeParamPath(path, "/*", nullptr);
    count = Count(path.GetText());
    // The token is among the children just counted: three children including a token give 2, and a
    // token alone gives 0, so the result is tested again after the subtraction.
    if (count != 0) {
        MakeParamPath(path, "/*[name()='request_token']", nullptr);
        count -= Count(path.GetText());
    }
    return count != 0;
}

// Just the two words are accepted, in any case; "1" or " true" gives 0.
int ParseParamBool(const char* text, int& out)
{
    if (!text)
        return 0;
    if (StrICmp(text, "true") == 0)
        out = 1;
    else if (StrICmp(text, "false") == 0)
        out = 0;
    else
        return 0;
    return 1;
}

int ParseParamLong(const char* text, int32_t& out)
{
    long value = 0;
    // " 12abc" stores 12, while "abc" or empty text converts nothing and leaves out as it was.
    if (!text || std::sscanf(text, "%ld", &value) != 1)
        return 0;
    out = static_cast<int32_t>(value);
    return 1;
}

int ParseParamULong(const char* text, uint32_t& out)
{
    unsigned long value = 0;
    if (!text || std::sscanf(text, "%lu", &value) != 1)
        return 0;
    out = static_cast<uint32_t>(value);
    return 1;
}

// The widths are maxima, so "2024-3-5" reads like "2024-03-05", and a time after the day is
// ignored. "2024-03" yields two numbers and fails.
int ParseParamDate(const char* text, HDate& out)
{
    long year = 0, month = 0, day = 0;
    if (!text || std::sscanf(text, "%04ld-%02ld-%02ld", &year, &month, &day) != 3)
        return 0;
    out.Set(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
    return 1;
}

int ParseParamTime(const char* text, HTime& out)
{
    long hour = 0, minute = 0, second = 0;
    if (!text || std::sscanf(text, "%02ld:%02ld:%02ld", &hour, &minute, &second) != 3)
        return 0;
    out.Set(static_cast<int>(hour), static_cast<int>(minute), static_cast<int>(second), 0);
    return 1;
}

int ParseParamTimeStamp(const char* text, time_t& out)
{
    return text && Iso8601ToTimeT(text, out) ? 1 : 0;
}

int ParseParamDateTime(const char* text, HDateTime& out)
{
    time_t stamp = 0;
    // The stamp is cast to 32 bits below, so the range test must come first: 2147483647 passes,
    // while 2147483648 is refused instead of wrapping to a negative time.
    if (!ParseParamTimeStamp(text, stamp) || stamp < INT32_MIN || stamp > INT32_MAX)
        return 0;
    // A separate value keeps out untouched when SetTimeT refuses the stamp.
    HDateTime local;
    if (!local.SetTimeT(static_cast<int32_t>(stamp)))
        return 0;
    out = local;
    return 1;
}
