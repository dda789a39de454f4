// The replace form's values (see DBValueReplacerForm.h).
#include "QVObject/db/records/DBValueReplacerForm.h"

#include <cstdint>
#include <limits>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/db/editors/DBTypedEditorValues.h"
#include "QVObject/db/values/DBValueParse.h"
#include "TXTools/process/HException.h"
#include "script/ScriptNames.h"

namespace HDBReplaceForm {

namespace {

constexpr int kNoOldValue = 13930;
constexpr int kBadNumber = 13931;
constexpr int kBadDate = 13932;
constexpr int kBadTimeSpan = 13933;

[[noreturn]] void Refuse(int code)
{
    HTHROW(HQVException, code);
}

std::string TextOf(const HProperties& parameters, const char* name)
{
    return ValueText(ArgumentValue(parameters, name));
}

// The old value must be given; a bad one, or a bad or missing new one, is
// the type's error.
template <class Value, class Read>
Value Required(const std::string& text, bool old, int code, Read read)
{
    if (text.empty())
        Refuse(old ? kNoOldValue : code);
    Value value{};
    if (!read(text, value))
        Refuse(code);
    return value;
}

bool ReadNumber(const std::string& text, double& out)
{
    return GetValueAsDouble(HValue().SetString(text.c_str()), 10, out);
}
bool ReadDate(const std::string& text, HDate& out) { return ParseDateString(text.c_str(), out); }
bool ReadTime(const std::string& text, HTime& out) { return ParseTimeString(text.c_str(), out) && out.IsValid(); }
bool ReadDateTime(const std::string& text, HDateTime& out)
{
    return ParseDateTimeString(text.c_str(), out, false) && out.IsDateValid();
}
bool ReadSpan(const std::string& text, int32_t& out) { return ParseTimeSpanString(text.c_str(), out); }

// A page value of the date family: a typed value of the type, or a text
// of it.
template <class Value, class Typed, class Read>
Value PageValue(const char* name, bool old, Typed typed, Read read)
{
    const HValue value = LookupValue(name);
    if (value.IsEmpty())
        Refuse(old ? kNoOldValue : kBadDate);
    if (value.GetTag() == HValue::kString)
        return Required<Value>(ValueText(value), old, kBadDate, read);
    const Value* given = typed(value);
    if (!given || !given->IsValid())
        Refuse(kBadDate);
    return *given;
}

const HDate* DateOf(const HValue& value) { return value.GetDate(); }
const HTime* TimeOf(const HValue& value) { return value.GetTime(); }
const HDateTime* DateTimeOf(const HValue& value) { return value.GetDateTime(); }

int32_t SpanParts(const HProperties& parameters, const char* suffix, bool old)
{
    static const char* const kParts[4] = {"Day", "Hour", "Minute", "Second"};
    static const int64_t kSeconds[4] = {86400, 3600, 60, 1};
    bool given = false;
    int64_t total = 0;
    for (int i = 0; i < 4; ++i) {
        const std::string text = TextOf(parameters, (std::string(kParts[i]) + suffix).c_str());
        if (text.empty())
            continue;
        // Ten digits already pass 32 bits in every unit.
        if (text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
            Refuse(kBadTimeSpan);
        total += std::stoll(text) * kSeconds[i];
        if (total > std::numeric_limits<int32_t>::max())
            Refuse(kBadTimeSpan);
        given = true;
    }
    if (!given && old)
        Refuse(kNoOldValue);
    return static_cast<int32_t>(total);
}

template <class Value, class Read>
bool Passes(const HProperties& parameters, const char* name, Read read)
{
    Value value{};
    const std::string text = TextOf(parameters, name);
    return !text.empty() && read(text, value);
}

} // namespace

std::string OldText(const HProperties& parameters)
{
    std::string text = TextOf(parameters, "OldStr");
    if (text.empty())
        Refuse(kNoOldValue);
    return text;
}
std::string NewText(const HProperties& parameters) { return TextOf(parameters, "NewStr"); }

int32_t OldFlag(const HProperties& parameters) { return IntegerOf(ArgumentValue(parameters, "OldStr")); }
int32_t NewFlag(const HProperties& parameters) { return IntegerOf(ArgumentValue(parameters, "NewStr")); }

double OldNumber(const HProperties& parameters)
{
    return Required<double>(TextOf(parameters, "OldStr"), true, kBadNumber, ReadNumber);
}
double NewNumber(const HProperties& parameters)
{
    return Required<double>(TextOf(parameters, "NewStr"), false, kBadNumber, ReadNumber);
}

HDate OldDateText(const HProperties& parameters)
{
    return Required<HDate>(TextOf(parameters, "OldStr"), true, kBadDate, ReadDate);
}
HDate NewDateText(const HProperties& parameters)
{
    return Required<HDate>(TextOf(parameters, "NewStr"), false, kBadDate, ReadDate);
}
HTime OldTimeText(const HProperties& parameters)
{
    return Required<HTime>(TextOf(parameters, "OldStr"), true, kBadDate, ReadTime);
}
HTime NewTimeText(const HProperties& parameters)
{
    return Required<HTime>(TextOf(parameters, "NewStr"), false, kBadDate, ReadTime);
}
HDateTime OldDateTimeText(const HProperties& parameters)
{
    return Required<HDateTime>(TextOf(parameters, "OldStr"), true, kBadDate, ReadDateTime);
}
HDateTime NewDateTimeText(const HProperties& parameters)
{
    return Required<HDateTime>(TextOf(parameters, "NewStr"), false, kBadDate, ReadDateTime);
}
int32_t OldSpanText(const HProperties& parameters)
{
    return Required<int32_t>(TextOf(parameters, "OldStr"), true, kBadTimeSpan, ReadSpan);
}
int32_t NewSpanText(const HProperties& parameters)
{
    return Required<int32_t>(TextOf(parameters, "NewStr"), false, kBadTimeSpan, ReadSpan);
}

HDate OldDate(const HProperties&) { return PageValue<HDate>("DateOldStr", true, DateOf, ReadDate); }
HDate NewDate(const HProperties&) { return PageValue<HDate>("DateNewStr", false, DateOf, ReadDate); }
HTime OldTime(const HProperties&) { return PageValue<HTime>("TimeOldStr", true, TimeOf, ReadTime); }
HTime NewTime(const HProperties&) { return PageValue<HTime>("TimeNewStr", false, TimeOf, ReadTime); }
HDateTime OldDateTime(const HProperties&)
{
    return PageValue<HDateTime>("DateTimeOldStr", true, DateTimeOf, ReadDateTime);
}
HDateTime NewDateTime(const HProperties&)
{
    return PageValue<HDateTime>("DateTimeNewStr", false, DateTimeOf, ReadDateTime);
}

int32_t OldSpanParts(const HProperties& parameters) { return SpanParts(parameters, "OldStr", true); }
int32_t NewSpanParts(const HProperties& parameters) { return SpanParts(parameters, "NewStr", false); }

bool IsNumberText(const HProperties& parameters, const char* name)
{
    return Passes<double>(parameters, name, ReadNumber);
}
bool IsDateText(const HProperties& parameters, const char* name) { return Passes<HDate>(parameters, name, ReadDate); }
bool IsTimeText(const HProperties& parameters, const char* name) { return Passes<HTime>(parameters, name, ReadTime); }
bool IsDateTimeText(const HProperties& parameters, const char* name)
{
    return Passes<HDateTime>(parameters, name, ReadDateTime);
}
bool IsSpanText(const HProperties& parameters, const char* name)
{
    return Passes<int32_t>(parameters, name, ReadSpan);
}

int32_t SpanPartsSum(const HProperties& parameters, const char* suffix)
{
    int64_t total = 0;
    const char* const parts[4] = {"Day", "Hour", "Minute", "Second"};
    const int64_t seconds[4] = {86400, 3600, 60, 1};
    for (int i = 0; i < 4; ++i)
        total += int64_t{IntegerOf(ArgumentValue(parameters, (std::string(parts[i]) + suffix).c_str()))} * seconds[i];
    return static_cast<int32_t>(total);
}

} // namespace HDBReplaceForm
