// The notice-history entry (see HNoticeHistory.h). The parameters live in a
// child object so that emptying an entry for re-use is two property sweeps
// and the entry keeps its id and its child.
#include "QVObject/notify/HNoticeHistory.h"

#include <cstring>
#include <string>

#include "QVObject/notify/HNoticeHistoryList.h"
#include "TXTools/strings/UTF8Boundary.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "script/TextEncodings.h"

namespace {

// Parameters uses this one name both to look the child up and to create it, so the two branches
// always address the same object.
constexpr const char* kParameters = "Parameters";
// This counts characters, not bytes: a cut text of three-byte characters keeps 300 bytes before
// the dots.
constexpr int kCutCharacters = 100;

// SetProperty and GetProperty route by this list. A History name missing here would be written to
// the child, where GetKind, GetStampSeconds and the list's sort, which read the entry directly,
// would not find it. "HistoryIndex" and "HistoryCheckTimeStamp" are not stored properties, but
// must be listed to reach their own branches.
constexpr const char* kReservedNames[] = {
    "HistoryDataType", "HistoryOID",     "HistorySubject",  "HistoryData",      "HistoryEventTime",
    "HistoryTimeStamp", "HistoryCTime",  "HistoryUID",      "HistoryCreator",   "HistoryMID",
    "HistoryModifier", "HistoryAID1",    "HistoryAID2",     "HistoryOperation", "CanOverlap",
    "HistoryDatabaseType", "HistoryIndex", "HistoryCheckTimeStamp",
};

// The kind flags, indexed by the kind they answer for.
constexpr const char* kKindFlags[] = {
    "IsCalendarMemo", "IsWorkFlow", "IsMessage", "IsMail",    "IsReport", "IsForum",
    "IsFile",         "IsCalendar", "IsProject", "IsAgent",   "IsNotify", "IsLibrary",
};

// Names match without regard to case. There is no null test here, so callers check the name first.
bool Is(const char* name, const char* expected)
{
    return StrICmp(name, expected) == 0;
}

// The position found is compared with "HistoryDataType", so the table must keep the order of
// HNoticeHistoryKind: "IsMail" is at index 3, which is NOTICE_MAIL.
int FindKindFlag(const char* name)
{
    for (int kind = 0; kind < static_cast<int>(std::size(kKindFlags)); ++kind)
        if (Is(name, kKindFlags[kind]))
            return kind;
    return -1;
}

const HValue* Flag(bool condition)
{
    return condition ? &GetTrueValue() : &GetFalseValue();
}

} // namespace

bool HNoticeHistory::IsReservedName(const char* name)
{
    for (const char* reserved : kReservedNames)
        if (Is(name, reserved))
            return true;
    return false;
}

// A null text becomes the empty one. A text of exactly 100 characters comes back unchanged; one of
// 101 becomes its first 100 plus the dots.
HBasicString<> HNoticeHistory::CutText(const char* text)
{
    HBasicString<> result(text ? text : "");
    const char* bytes = result.GetText();
    const int length = result.GetLength();
    int end = 0;
    // Each step adds the length of a whole UTF-8 sequence, so the cut falls between characters and
    // not inside one.
    for (int count = 0; end < length && count < kCutCharacters; ++count)
        end += GetUTF8SequenceLength(bytes[end]);
    // A sequence broken off at the end of the text can carry the position past the length, hence
    // the test for greater as well as equal.
    if (end >= length)
        return result;
    HBasicString<> cut(bytes, end);
    cut += "...";
    return cut;
}

// Readers pass false and must expect null, so looking at an entry does not give it a child. Only a
// write passes true.
HTarget* HNoticeHistory::Parameters(bool create)
{
    if (!create)
        return dynamic_cast<HTarget*>(HTarget::GetObject(kParameters));
    return InterfaceOf<HTarget>(GetChildObject(this, kParameters, IFACE_TARGET, HTarget::kClassName));
}

const HValue& HNoticeHistory::GetParameter(const char* name)
{
    HTarget* parameters = Parameters(false);
    return parameters ? *parameters->GetProperty(name) : HValue::GetNullValue();
}

// The qualified call reads the stored value directly, past the name routing of GetProperty.
int32_t HNoticeHistory::GetKind()
{
    return HTarget::GetProperty("HistoryDataType")->GetInt();
}

int32_t HNoticeHistory::GetStampSeconds(const char* name)
{
    const HValue* value = HTarget::GetProperty(name);
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

// Joins the parameters in map order: DID 5 and TID 7 give "DID=5&TID=7". Without a child, or with
// nothing but empty values, the result is the empty string.
const HValue* HNoticeHistory::URLParameter()
{
    std::string query;
    HTarget* parameters = Parameters(false);
    const bool fromMail = GetKind() == NOTICE_MAIL;
    if (parameters) {
        const HPropertyMap& values = parameters->GetProperties();
        for (auto position = values.GetStartPosition(); position; position = position->pNext) {
            if (position->key.IsEmpty() || position->value.IsEmpty())
                continue;
            // Name and value are copied because the escaping below works in place and must not
            // alter the stored parameters.
            HBasicString<> name(position->key);
            HBasicString<> value(position->value.GetString());
            // A mail's texts come from outside; escaped, they cannot add
            // pairs of their own to the link.
            if (fromMail) {
                UrlEncode(name);
                UrlEncode(value);
            }
            if (!query.empty())
                query += '&';
            query.append(name.GetText()).append("=").append(value.GetText());
        }
    }
    return GetSharedStringValue(query.c_str(), static_cast<int>(query.size()));
}

// "URLParameter" and the kind flags are tested before the reserved names because they are not in
// that list and would otherwise be looked up as parameters. A parameter stored under such a name
// can therefore be read only through GetParameter.
const HValue* HNoticeHistory::GetProperty(const char* name)
{
    if (!name)
        return &HValue::GetNullValue();
    if (Is(name, "URLParameter"))
        return URLParameter();
    if (const int kind = FindKindFlag(name); kind >= 0)
        return Flag(GetKind() == kind);
    if (!IsReservedName(name))
        return &GetParameter(name);
    if (Is(name, "HistoryIndex"))
        return GetSharedIntegerValue(m_index);
    if (Is(name, "HistoryCheckTimeStamp")) {
        const HValue* stamp = HTarget::GetProperty("HistoryTimeStamp");
        if (stamp->GetTag() != HValue::kTimeStamp)
            return Flag(false);
        // The subtraction is done in 64 bits so that it cannot overflow. An age of exactly 432000
        // seconds (five days) still counts as recent, and so does a stamp later than the request
        // time, whose age is negative.
        const int64_t age = int64_t{GetGeneralSystem()->GetRequestTime()} - stamp->GetTimeStamp();
        return Flag(age <= kRecentSeconds);
    }
    return HTarget::GetProperty(name);
}

// Returns 0 when the name is refused. The child is created here by the first write of a name that
// is not reserved.
int HNoticeHistory::SetProperty(const char* name, const HValue& value)
{
    if (!name || !*name)
        return 0;
    if (!IsReservedName(name)) {
        HTarget* parameters = Parameters(true);
        if (!parameters)
            return 0;
        return parameters->SetProperty(name, value);
    }
    if (Is(name, "HistoryIndex")) {
        m_index = value.GetInt();
        return 1;
    }
    // This value is computed on read from "HistoryTimeStamp", so writing it is refused.
    if (Is(name, "HistoryCheckTimeStamp"))
        return 0;
    return HTarget::SetProperty(name, value);
}

// The typed forms drop the result of the HValue form, so a caller who must know whether a name was
// refused has to use that one.
void HNoticeHistory::SetProperty(const char* name, const char* text, int32_t length)
{
    SetProperty(name, HValue().SetString(text, length));
}
void HNoticeHistory::SetProperty(const char* name, const HDateTime& value)
{
    SetProperty(name, HValue().SetDateTime(value));
}
void HNoticeHistory::SetProperty(const char* name, const HTime& value)
{
    SetProperty(name, HValue().SetTime(value));
}
void HNoticeHistory::SetProperty(const char* name, const HDate& value)
{
    SetProperty(name, HValue().SetDate(value));
}
void HNoticeHistory::SetProperty(const char* name, const time_t& stamp)
{
    SetProperty(name, HValue().SetTimeStamp(static_cast<int32_t>(stamp)));
}
void HNoticeHistory::SetProperty(const char* name, double value)
{
    SetProperty(name, HValue().SetReal(value));
}
// Values above 2147483647 are stored as negative integers.
void HNoticeHistory::SetProperty(const char* name, uint32_t value)
{
    SetProperty(name, HValue().SetInt(static_cast<int32_t>(value)));
}
void HNoticeHistory::SetProperty(const char* name, int value)
{
    SetProperty(name, HValue().SetInt(value));
}
void HNoticeHistory::SetProperty(const char* name, const HBasicString<>& text)
{
    SetProperty(name, HValue().SetString(text));
}
void HNoticeHistory::SetProperty(const char* name, const char* text)
{
    SetProperty(name, HValue().SetString(text));
}

// Gives access to a stored property whose name is not reserved, which GetProperty would look for
// among the parameters instead.
const HValue* HNoticeHistory::Call(const char* method, HArgs& args)
{
    if (!method || !Is(method, "OwnWorkFlowParameter") || args.GetCount() != 1)
        return &HValue::GetNullValue();
    const HValue* name = args.GetAt(0);
    return name ? HTarget::GetProperty(name->GetString()) : &HValue::GetNullValue();
}

// The child is looked up but not created. m_index is a member and no property, so it keeps its
// value.
void HNoticeHistory::Empty()
{
    RemoveAllProperties();
    SetModified();
    if (HTarget* parameters = Parameters(false)) {
        parameters->RemoveAllProperties();
        parameters->SetModified();
    }
}

void RegisterNoticeHistoryClasses()
{
    // The static is constructed on the first call only, so calling the function again does not
    // repeat it.
    static const HObjectRegister<HNoticeHistory> entry;
    RegisterNoticeHistoryListClass();
}
