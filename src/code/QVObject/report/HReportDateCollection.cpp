// The date list's readable filter and its searches (see
// HReportDateCollection.h).
#include "QVObject/report/HReportDateCollection.h"

#include "QVObject/report/ReportListSearch.h"
#include "QVObject/report/ReportQueries.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HPersist.h"

// Decides which reports the date list shows and which ones a search finds. SetObject reads the
// query's conditions once into m_conditions and m_any, which HitTest and GetSearchKeyBounds then
// share. The bounds narrow the stretch of dates to walk, while HitTest still judges the single
// report. Both IsListed and HitTest start from the readable test, which also turns down a null
// object.
bool IsReadableReport(HObject* object)
{
    return object && !object->GetProperty("Readable")->IsEmpty();
}

int HReportDateCollection::SetObject(const char* name, HObject* object)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    GetSearchItems().Add(HValue().SetString(" "));
    m_query = object;
    m_conditions.clear();
    // Cleared together with the conditions, so a withheld or null query keeps nothing of the one
    // before it.
    m_any = false;
    // A limited saved query finds nothing for a user it does not list.
    if (object && !IsQueryWithheld(object))
        m_conditions = ReadReportConditions(object, m_any);
    return HBTreeCollection::SetObject(name, object);
}

int HReportDateCollection::RemoveObject(const char* name)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    m_query = nullptr;
    m_conditions.clear();
    return HBTreeCollection::RemoveObject(name);
}

bool HReportDateCollection::IsListed(HDateItem* item)
{
    bool loadedNow = false;
    HPersist* object = ObjectToTest(item, loadedNow);
    if (IsReadableReport(object))
        return true;
    // A report that was in memory before the test stays loaded. The entry's pointer is cleared
    // only when Unload succeeds, so that it does not refer to a released object.
    if (loadedNow && object->Unload())
        item->SetObject(nullptr);
    return false;
}

int HReportDateCollection::HitTest(HObject* object)
{
    if (!IsReadableReport(object))
        return 0;
    if (!m_query)
        return HSearch::HitTest(object);
    if (m_conditions.empty())
        return 0;
    // The first condition that settles the result ends the loop: a true one with "OR", a false one
    // otherwise. Running through means that none held with "OR", or that all held without it.
    for (const HSearchCondition& condition : m_conditions) {
        const bool holds = JudgeReportCondition(condition, object);
        if (holds == m_any)
            return holds;
    }
    return !m_any;
}

namespace {

// The dates one condition allows; false when it is no bound on "SetDate".
bool DateBounds(const HSearchCondition& condition, HValue& low, HValue& high)
{
    low.Clear();
    high.Clear();
    if (condition.itemID != 0 || StrICmp(condition.name.GetText(), "SetDate") != 0 ||
        condition.value.GetTag() != HValue::kDate)
        return false;
    switch (condition.op) {
    case HSearchCondition::kEquals:
        low = high = condition.value;
        return true;
    case HSearchCondition::kOnOrAfter:
        low = condition.value;
        return true;
    case HSearchCondition::kOnOrBefore:
        high = condition.value;
        return true;
    default:
        return false;
    }
}

// Of two bounds of one side the one that allows less (tighter) or more.
void Combine(HValue& kept, const HValue& other, int sign, bool tighter)
{
    // An empty bound means no limit, so tightening ignores it and widening lets it clear the kept
    // one. With sign 1 the later date is the tighter, with -1 the earlier.
    if (tighter) {
        if (!other.IsEmpty() && (kept.IsEmpty() || other.GetDate()->Compare(*kept.GetDate()) * sign > 0))
            kept = other;
    } else if (kept.IsEmpty() || other.IsEmpty()) {
        kept.Clear();
    } else if (other.GetDate()->Compare(*kept.GetDate()) * sign < 0) {
        kept = other;
    }
}

}  // namespace

bool HReportDateCollection::GetSearchKeyBounds(HValue& low, HValue& high)
{
    if (!m_query || m_conditions.empty())
        return false;
    bool bounded = false;
    for (const HSearchCondition& condition : m_conditions) {
        HValue from;
        HValue to;
        const bool bounds = DateBounds(condition, from, to);
        // Any condition may decide an "OR" search alone.
        if (m_any && !bounds)
            return false;
        if (!bounds)
            continue;
        if (!bounded) {
            low = from;
            high = to;
            bounded = true;
            continue;
        }
        // On or after 10 May and on or before 20 May give 10 to 20 May. Equal to 3 May or equal to
        // 9 May gives 3 to 9 May, and HitTest drops the days between.
        Combine(low, from, 1, !m_any);
        Combine(high, to, -1, !m_any);
    }
    return bounded && (!low.IsEmpty() || !high.IsEmpty());
}

int HReportDateCollection::MatchProperty(HObject* object, const char* name, const char* text)
{
    return MatchReportProperty(*this, object, name, text, true);
}
