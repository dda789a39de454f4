// The page layout helpers (see HQVLayout.h). Day views place events on a
// grid of 30 units an hour, so a minute is half a unit.
#include "QV/system/root/HQVLayout.h"

#include "QV/system/root/HSystem.h"
#include "TXTools/values/HDateFormat.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/HtmlOutput.h"
#include "script/ScriptOutput.h"
#include "script/TextEscapes.h"

namespace {

constexpr int kUnitsPerHour = 30;
// Indexed by GetDayOfWeek, so the order is fixed, with Sunday at 0.
const char* const kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

// A text copy of the argument, safe from later text conversions.
HBasicString<> TextArgument(HArgs& args, int index)
{
    return HBasicString<>(args.GetAt(index)->GetString());
}

// Callers pass the indexes of optional arguments without checking the count first, so a flag left
// out depends on what GetAt gives past the end.
bool IsSet(HArgs& args, int index)
{
    return args.GetAt(index)->GetInt() != 0;
}

// The hour and minute of an hour number or a time; false for other values.
bool HourAndMinute(const HValue& value, int& hour, int& minute)
{
    // A plain number counts as a full hour and is not limited to 23, so 24 can mark the end of a
    // day.
    if (value.GetTag() == HValue::kInteger) {
        hour = value.GetInt();
        minute = 0;
        return true;
    }
    if (value.GetTag() == HValue::kTime) {
        hour = value.GetTime()->hour;
        minute = value.GetTime()->minute;
        return true;
    }
    return false;
}

// Null when the root has no such collection; callers test for it before walking the groups.
HCollection* RootGroups()
{
    return InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Groups"));
}

HObject* LoginUser()
{
    return HSystem::GetInstance().GetLoginUser();
}

HObject* UserRelation(HObject* user, const char* name)
{
    HTarget* target = InterfaceOf<HTarget>(user);
    return target ? target->GetRelation(name) : nullptr;
}

// The groups of the collection in its order, each handed to visit until it
// answers false.
template <class Visit>
void ForEachGroup(HCollection& groups, Visit visit)
{
    HIterator* it = groups.GetIterator();
    while (it && it->HasNext()) {
        if (!visit(it->GetNext()))
            return;
    }
}

// The group's name serves as both the submitted value and the visible text, so a form sends back a
// name and not an id. It is escaped in both places, because a quote or an angle bracket would
// break the markup.
void PutOptionLine(HObject& group, bool selected)
{
    const HBasicString<> name(group.GetProperty("Name")->GetString());
    WriteOutput("<option value=\"");
    PutHtmlEscaped(name.GetText(), true, false);
    WriteOutput(selected ? "\" selected>" : "\">");
    PutHtmlEscaped(name.GetText(), true, false);
    WriteOutput("\n");
}

} // namespace

// Call finds script methods through this table alone: a handler without a row here can't be
// reached from a script.
const HQVLayout::MethodEntry HQVLayout::kMethods[] = {
    {"GetDefault", &HQVLayout::CallGetDefault},
    {"GetTimeString", &HQVLayout::CallGetTimeString},
    {"GetUserString", &HQVLayout::CallGetUserString},
    {"GetSearchString", &HQVLayout::CallGetSearchString},
    {"OptionGroup", &HQVLayout::CallOptionGroup},
    {"GetFirstGroupID", &HQVLayout::CallGetFirstGroupID},
    {"GetTimeTop", &HQVLayout::CallGetTimeTop},
    {"GetTimeHeight", &HQVLayout::CallGetTimeHeight},
    {"DateField", &HQVLayout::CallDateField},
    {"TimeField", &HQVLayout::CallTimeField},
    {"DateValue", &HQVLayout::CallDateValue},
    {"TimeValue", &HQVLayout::CallTimeValue},
    {"DateTimeValue", &HQVLayout::CallDateTimeValue},
    {"HtmlEncode", &HQVLayout::CallHtmlEncode},
    {"ChangeEntity", &HQVLayout::CallChangeEntity},
};

// Names match in any letter case and unknown ones give the null value. Handlers that return a
// value mostly share m_result, so a result holds only until the next call on this object.
const HValue* HQVLayout::Call(const char* method, HArgs& args)
{
    for (const auto& entry : kMethods) {
        if (StrICmp(method, entry.name) == 0)
            return (this->*entry.method)(args);
    }
    return &HValue::GetNullValue();
}

const HValue* HQVLayout::CallGetDefault(HArgs& args)
{
    if (args.GetCount() < 2)
        return &HValue::GetNullValue();
    // The chosen argument is copied into m_result, so the answer doesn't depend on the argument
    // list staying alive.
    m_result = args.GetAt(0)->IsEmpty() ? *args.GetAt(1) : *args.GetAt(0);
    return &m_result;
}

// Gives a date and time as text with a leading space in every form. The second argument asks for
// the short form, which depends on how near the date is to the request's day; the third shortens
// dates of other years further.
const HValue* HQVLayout::CallGetTimeString(HArgs& args)
{
    const HValue& value = *args.GetAt(0);
    if (value.GetTag() != HValue::kDateTime && value.GetTag() != HValue::kTimeStamp)
        return &HValue::GetNullValue();
    const HDateTime dateTime = *value.GetDateTime();
    if (!dateTime.IsValid())
        return &HValue::GetNullValue();
    const HDate& date = dateTime.date;
    const HTime& time = dateTime.time;
    const int weekday = date.GetDayOfWeek();
    HBasicString<> text;
    // A negative weekday can't index the name table, so the full form is written without a
    // weekday, even when the short form was asked for.
    if (weekday < 0) {
        text.Format(" %d/%d/%d %d:%02d", date.year, date.month, date.day, time.hour, time.minute);
        return &m_result.SetString(text);
    }
    const HDate& today = HSystem::GetInstance().GetRequestDateTime().date;
    // The order matters, as today also passes the test for this year. With a request on 2024/5/3
    // and the short form, that day at 9:05 gives " 9:05", 2024/4/1 gives " 4/1(月)", and 2023/12/31
    // gives " 2023/12/31(日)", or " 23/12/31" with the third argument set. Without the short form
    // the first would be " 2024/5/3(金) 9:05".
    if (!IsSet(args, 1))
        text.Format(" %d/%d/%d(%s) %d:%02d", date.year, date.month, date.day, kWeekdayNames[weekday], time.hour,
                    time.minute);
    else if (date.year == today.year && date == today)
        text.Format(" %d:%02d", time.hour, time.minute);
    else if (date.year == today.year)
        text.Format(" %d/%d(%s)", date.month, date.day, kWeekdayNames[weekday]);
    else if (IsSet(args, 2))
        text.Format(" %02d/%d/%d", date.year % 100, date.month, date.day);
    else
        text.Format(" %d/%d/%d(%s)", date.year, date.month, date.day, kWeekdayNames[weekday]);
    return &m_result.SetString(text);
}

const HValue* HQVLayout::CallGetUserString(HArgs& args)
{
    const HBasicString<> name = TextArgument(args, 0);
    if (args.GetCount() < 2 || name.IsEmpty())
        return &HValue::GetNullValue();
    const HBasicString<> note = TextArgument(args, 1);
    const bool bold = IsSet(args, 2);
    HBasicString<> text;
    // Bold covers the name alone: name A with note B gives "<b>A</b> （B）". An empty note drops the
    // brackets too.
    if (note.IsEmpty())
        text.Format(bold ? "<b>%s</b>" : "%s", name.GetText());
    else
        text.Format(bold ? "<b>%s</b> （%s）" : "%s （%s）", name.GetText(), note.GetText());
    return &m_result.SetString(text);
}

const HValue* HQVLayout::CallGetSearchString(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    const HValue& value = *args.GetAt(0);
    HBasicString<> text;
    // Dates and time stamps get a fixed form without padded months or days, such as 2024/5/3 9:05.
    // Any other kind, kDateTime included, keeps the text its own conversion gives.
    if (value.GetTag() == HValue::kDate) {
        const HDate& date = *value.GetDate();
        text.Format("%d/%d/%d", date.year, date.month, date.day);
    } else if (value.GetTag() == HValue::kTimeStamp) {
        const HDateTime& local = *value.GetDateTime();
        text.Format("%d/%d/%d %d:%02d", local.date.year, local.date.month, local.date.day, local.time.hour,
                    local.time.minute);
    } else {
        text = value.GetString();
    }
    return &m_result.SetString(text);
}

// Writes the option lines straight to the output and answers null in every case. The lines are the
// login user's own groups, in the order of the root collection; a first argument other than
// "Creator" writes nothing.
const HValue* HQVLayout::CallOptionGroup(HArgs& args)
{
    HCollection* groups = args.GetCount() >= 1 ? RootGroups() : nullptr;
    if (!groups || StrICmp(args.GetAt(0)->GetString(), "Creator") != 0)
        return &HValue::GetNullValue();
    HObject* user = LoginUser();
    auto* memberships = InterfaceOf<HCollection>(UserRelation(user, "Groups"));
    if (!memberships)
        return &HValue::GetNullValue();
    HObject* named = nullptr;
    if (args.GetCount() >= 2) {
        const HBasicString<> name = TextArgument(args, 1);
        named = FindItemByProperty(HSystem::GetInstance().GetObject("Groups"), name.GetText(), "Name", 0);
    }
    uint32_t selected = 0;
    // A named group is preselected only if the user belongs to it; otherwise his primary group is.
    // With memberships 3 and 7 and primary group 3, naming 7 selects 7, while naming 9 selects 3.
    if (named && named->GetID() != 0 && memberships->ContainsID(named->GetID())) {
        selected = named->GetID();
    } else if (HObject* primary = UserRelation(user, "Group")) {
        selected = primary->GetID();
    }
    ForEachGroup(*groups, [&](HObject* group) {
        // Only memberships get a line, so a primary group missing from them leaves no line
        // selected.
        if (group && memberships->ContainsID(group->GetID()))
            PutOptionLine(*group, group->GetID() == selected);
        return true;
    });
    return &HValue::GetNullValue();
}

// Tries the primary group first, then the first root group the user belongs to, then the first
// root group of all. Without a login user only the last remains.
const HValue* HQVLayout::CallGetFirstGroupID(HArgs& args)
{
    HObject* user = LoginUser();
    if (user) {
        if (HObject* primary = UserRelation(user, "Group")) {
            // A set first argument demands that the primary group has users; an empty one is then
            // passed over for the later choices.
            if (!IsSet(args, 0))
                return &m_result.SetInt(static_cast<int32_t>(primary->GetID()));
            auto* target = InterfaceOf<HTarget>(primary);
            auto* members = target ? InterfaceOf<HCollection>(target->GetRelation("Users")) : nullptr;
            if (members && !members->IsEmpty())
                return &m_result.SetInt(static_cast<int32_t>(primary->GetID()));
        }
    }
    HCollection* groups = RootGroups();
    if (!groups || groups->IsEmpty())
        return &HValue::GetNullValue();
    // Walked rather than asked for its head: not every collection view
    // answers GetHead.
    auto* memberships = user ? InterfaceOf<HCollection>(UserRelation(user, "Groups")) : nullptr;
    const bool anyMembership = memberships && !memberships->IsEmpty();
    HObject* first = nullptr;
    HObject* found = nullptr;
    // The walk ends at the first membership, or after one group when the user has none. For root
    // groups 2, 5 and 7, memberships 5 and 7 give 5. No memberships give 2, and so does a
    // membership in 9 alone, after a walk to the end.
    ForEachGroup(*groups, [&](HObject* group) {
        if (!first)
            first = group;
        if (group && anyMembership && memberships->ContainsID(group->GetID()))
            found = group;
        return found == nullptr && anyMembership;
    });
    HObject* result = found ? found : first;
    if (!result)
        return &HValue::GetNullValue();
    return &m_result.SetInt(static_cast<int32_t>(result->GetID()));
}

const HValue* HQVLayout::CallGetTimeTop(HArgs& args)
{
    int hour = 0;
    int minute = 0;
    if (!HourAndMinute(*args.GetAt(0), hour, minute))
        return &HValue::GetNullValue();
    // Integer division drops the half unit of an odd minute: 9:45 gives 270 + 22 = 292.
    return &m_result.SetInt(hour * kUnitsPerHour + minute / 2);
}

const HValue* HQVLayout::CallGetTimeHeight(HArgs& args)
{
    int startHour = 0;
    int startMinute = 0;
    int endHour = 0;
    int endMinute = 0;
    if (args.GetCount() < 2 || !HourAndMinute(*args.GetAt(0), startHour, startMinute) ||
        !HourAndMinute(*args.GetAt(1), endHour, endMinute))
        return &HValue::GetNullValue();
    // The minute part may be negative and is made good by the hours: 9:45 to 11:15 gives -15 + 60
    // = 45. The division rounds toward zero, and an end before the start gives a negative height.
    return &m_result.SetInt((endMinute - startMinute) / 2 + (endHour - startHour) * kUnitsPerHour);
}

// The check shared by DateField and TimeField: at least five arguments, a field name that is text
// or an integer, and text for the change handler at index 6 if it is given.
bool HQVLayout::IsFieldCall(HArgs& args)
{
    const int32_t tag = args.GetAt(0)->GetTag();
    return args.GetCount() > 4 && (tag == HValue::kString || tag == HValue::kInteger) &&
           (args.GetCount() <= 6 || args.GetAt(6)->GetTag() == HValue::kString);
}

const HValue* HQVLayout::CallDateField(HArgs& args)
{
    if (!IsFieldCall(args))
        return &HValue::GetNullValue();
    const HBasicString<> name = TextArgument(args, 0);
    // The local copy keeps the text alive while PutDateSelect uses its pointer. Null is passed
    // when the argument is absent, which keeps that case apart from an empty text.
    const HBasicString<> onChange = TextArgument(args, 6);
    PutDateSelect(name.GetText(), *args.GetAt(1)->GetDate(), IsSet(args, 2), args.GetAt(3)->GetInt(),
                  args.GetAt(4)->GetInt(), args.GetCount() > 6 ? onChange.GetText() : nullptr, IsSet(args, 7));
    // The sixth argument follows the select unescaped, so it can hold markup such as a unit or
    // separator.
    if (args.GetCount() > 5)
        WriteOutput(TextArgument(args, 5).GetText());
    return &HValue::GetNullValue();
}

// Arguments are laid out as for DateField, except that the fourth is a flag here and a number
// there.
const HValue* HQVLayout::CallTimeField(HArgs& args)
{
    if (!IsFieldCall(args))
        return &HValue::GetNullValue();
    const HBasicString<> name = TextArgument(args, 0);
    const HBasicString<> onChange = TextArgument(args, 6);
    PutTimeSelect(name.GetText(), *args.GetAt(1)->GetTime(), IsSet(args, 2), IsSet(args, 3), args.GetAt(4)->GetInt(),
                  args.GetCount() > 6 ? onChange.GetText() : nullptr, IsSet(args, 7));
    if (args.GetCount() > 5)
        WriteOutput(TextArgument(args, 5).GetText());
    return &HValue::GetNullValue();
}

// The text is printed, not returned: the script gets null, so the call belongs where its output
// should appear. TimeValue and DateTimeValue work the same way, with one more flag at index 2.
const HValue* HQVLayout::CallDateValue(HArgs& args)
{
    const HBasicString<> code = TextArgument(args, 1);
    HDateFormat::PrintDate(*args.GetAt(0)->GetDate(), code.GetText());
    return &HValue::GetNullValue();
}

const HValue* HQVLayout::CallTimeValue(HArgs& args)
{
    const HBasicString<> code = TextArgument(args, 1);
    HDateFormat::PrintTime(*args.GetAt(0)->GetTime(), code.GetText(), IsSet(args, 2));
    return &HValue::GetNullValue();
}

const HValue* HQVLayout::CallDateTimeValue(HArgs& args)
{
    const HBasicString<> code = TextArgument(args, 1);
    HDateFormat::PrintDateTime(*args.GetAt(0)->GetDateTime(), code.GetText(), IsSet(args, 2));
    return &HValue::GetNullValue();
}

// Returns the escaped text instead of writing it, so a script that also escapes on output would
// escape it twice.
const HValue* HQVLayout::CallHtmlEncode(HArgs& args)
{
    HBasicString<> escaped;
    EscapeHtmlText(TextArgument(args, 0), escaped);
    return &m_result.SetString(escaped);
}

const HValue* HQVLayout::CallChangeEntity(HArgs& args)
{
    if (args.GetCount() < 1)
        return &HValue::GetNullValue();
    // The value is copied whole, so its type and content come back unchanged; nothing is escaped
    // or converted here.
    m_result = *args.GetAt(0);
    return &m_result;
}
