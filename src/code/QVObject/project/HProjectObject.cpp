// The project objects' view state, spans and paths (see HProjectObject.h).
#include "QVObject/project/HProjectObject.h"

#include <optional>
#include <set>

#include "QVObject/project/ProjectGanttSpans.h"
#include "TXTools/values/HDateTime.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Answers computed properties ahead of the stored ones: Gantt spans, view flags and path texts.
// SetProperty keeps the view values in members, and SpanValue builds its view from them at each
// read, so "ViewDate" and "ViewMonth" have to be set before a span is read. The path texts come
// from the "Parent" chain that GetAncestors collects.
const HValue* FlagValue(bool on)
{
    return on ? &GetTrueValue() : &HValue::GetNullValue();
}

const HValue* TextValue(const std::string& text)
{
    return GetSharedStringValue(text.c_str(), static_cast<int>(text.size()));
}

std::string NameOf(HObject* object)
{
    const char* name = object->GetProperty("Name")->GetString();
    return name ? name : "";
}

} // namespace

// Taking the request's time instead of the clock keeps the rows of one page on the same day, even
// when midnight passes while it is built.
HDate ProjectToday()
{
    HDateTime now = HDateTime::None();
    now.SetTimeT(GetGeneralSystem()->GetRequestTime());
    return now.date;
}

const HValue* HProjectObject::GetProperty(const char* name)
{
    if (!name)
        return HRecord::GetProperty(name);
    if (IsPropertyName(name, "Class"))
        return GetSharedStringValue(ClassName(), -1);
    // A null pointer means that the name is no span. A span without days answers the null value
    // instead, so the lookup ends here and does not go on to the stored properties.
    if (const HValue* span = SpanValue(name))
        return span;
    if (IsPropertyName(name, "Enable"))
        return FlagValue(m_enable);
    if (IsPropertyName(name, "Child"))
        return FlagValue(m_child);
    if (IsPropertyName(name, "Next"))
        return FlagValue(m_next);
    if (IsPropertyName(name, "PathString"))
        return TextValue(JoinedNames("\\", true));
    if (IsPropertyName(name, "PathWay"))
        return TextValue(JoinedNames(" > ", false));
    return HRecord::GetProperty(name);
}

int HProjectObject::SetProperty(const char* name, const HValue& value)
{
    if (name && IsPropertyName(name, "ViewDate")) {
        m_viewDate = value;
        return 1;
    }
    if (name && IsPropertyName(name, "ViewMonth")) {
        m_viewMonth = value.GetInt();
        return 1;
    }
    bool* flag = nullptr;
    if (name && IsPropertyName(name, "Enable"))
        flag = &m_enable;
    else if (name && IsPropertyName(name, "Child"))
        flag = &m_child;
    else if (name && IsPropertyName(name, "Next"))
        flag = &m_next;
    if (flag) {
        // Any number, 0 included, sets the flag; only an empty value clears it.
        *flag = !value.IsEmpty();
        return 1;
    }
    return HRecord::SetProperty(name, value);
}

HDate HProjectObject::DateOf(const char* name)
{
    const HDate* date = HRecord::GetProperty(name)->GetDate();
    return date ? *date : HDate::None();
}

// An object without a "Finish" counts as running up to the request's date.
HDate HProjectObject::FinishOrToday()
{
    return HRecord::GetProperty("Finish")->IsEmpty() ? ProjectToday() : DateOf("Finish");
}

const HValue* HProjectObject::SpanValue(const char* name)
{
    static const char* const kNames[] = {"PreSpan", "Span", "PostSpan", "RPreSpan", "RSpan", "RPostSpan"};
    int which = -1;
    for (int i = 0; i < 6 && which < 0; ++i) {
        if (IsPropertyName(name, kNames[i]))
            which = i;
    }
    if (which < 0)
        return nullptr;
    const HGanttView view = MakeGanttView(m_viewDate, m_viewMonth);
    const bool started = !HRecord::GetProperty("Start")->IsEmpty();
    const HDate start = DateOf("Start");
    // A missing "Start" reaches the actual spans as a null pointer, not as a none date.
    const HDate* actualStart = started ? &start : nullptr;
    std::optional<int32_t> days;
    // The case numbers are positions in kNames ("RPreSpan" is 3, and the default stands for 5), so
    // the table and the switch must change together.
    switch (which) {
    case 0: days = PlannedPreSpan(view, DateOf("SetDate")); break;
    case 1: days = PlannedSpan(view, DateOf("SetDate"), DateOf("EndDate")); break;
    case 2: days = PlannedPostSpan(view, DateOf("EndDate")); break;
    case 3: days = ActualPreSpan(view, actualStart); break;
    case 4: days = ActualSpan(view, actualStart, FinishOrToday()); break;
    default: days = ActualPostSpan(view, actualStart, FinishOrToday()); break;
    }
    return days ? GetSharedIntegerValue(*days) : &HValue::GetNullValue();
}

std::vector<HTarget*> HProjectObject::GetAncestors()
{
    std::vector<HTarget*> ancestors;
    // Starting with this object in the set also ends a chain that leads back to it: A under B
    // under A gives only B.
    std::set<HObject*> seen{this};
    HTarget* current = this;
    while (auto* parent = InterfaceOf<HTarget>(current->GetRelation("Parent"))) {
        if (!seen.insert(parent).second)
            break;
        ancestors.push_back(parent);
        current = parent;
    }
    return ancestors;
}

std::string HProjectObject::JoinedNames(const char* separator, bool withTop)
{
    std::vector<HTarget*> ancestors = GetAncestors();
    // The ancestors come nearest first, so the topmost is at the back. For task C under theme B in
    // project A, "PathString" gives A\B\C and "PathWay" gives B > C. An object without ancestors
    // gives just its name in both.
    if (!withTop && !ancestors.empty())
        ancestors.pop_back();
    std::string text;
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it)
        text += NameOf(*it) + separator;
    return text + NameOf(this);
}
