// The date list's readable filter and its searches (see
// HReportDateCollection.h).
#include "QVObject/report/HReportDateCollection.h"

#include "QVObject/report/ReportListSearch.h"
#include "QVObject/report/ReportQueries.h"
#include "objects/model/HPersist.h"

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
    for (const HSearchCondition& condition : m_conditions) {
        const bool holds = JudgeReportCondition(condition, object);
        if (holds == m_any)
            return holds;
    }
    return !m_any;
}

int HReportDateCollection::MatchProperty(HObject* object, const char* name, const char* text)
{
    return MatchReportProperty(*this, object, name, text, true);
}
