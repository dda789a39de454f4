// The page of a user's report list (see HReportCollection.h). Each walk
// tests entries one at a time; a report it loaded only for the test and
// that does not count is let go again.
#include "QVObject/report/HReportCollection.h"

#include <string>

#include "QVObject/report/HReportDateCollection.h"
#include "QVObject/report/ReportListSearch.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"

void* HReportCollection::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HObject::GetInterface(kind);
}

const HValue* HReportCollection::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Prev") || IsPropertyName(name, "Next")) {
        BuildPage();
        return IsPropertyName(name, "Prev") ? &m_prev : &m_next;
    }
    return &HValue::GetNullValue();
}

int HReportCollection::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "Rows"))
        m_rows = value.GetInt();
    else if (IsPropertyName(name, "Head"))
        m_head = value;
    else if (IsPropertyName(name, "SearchText")) {
        GetSearchText().Assign(value.GetString(), -1);
        return 1;
    } else if (IsPropertyName(name, "SearchAND")) {
        m_allTerms = value.GetInt();
        return 1;
    } else
        return 0;
    DropPage();
    return 1;
}

HObject* HReportCollection::GetObject(const char* name)
{
    return IsPropertyName(name, "SearchItems") ? &GetSearchItems() : nullptr;
}

int HReportCollection::SetObject(const char* name, HObject* object)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    m_example = object;
    return 1;
}

int HReportCollection::RemoveObject(const char* name)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    m_example = nullptr;
    return 1;
}

void HReportCollection::DropPage()
{
    m_built = false;
    m_page.clear();
    m_position = 0;
}

bool HReportCollection::Counts(Position position)
{
    HCollectionItem* item = HContainerList::MemberList::ItemAt(position);
    HDatabase* store = m_owner.GetStore();
    int loadedNow = 0;
    if (!item->GetLoadedObject() && store)
        store->LoadObject(item->GetID(), &loadedNow, nullptr);
    HPersist* report = item->GetObject(store);
    if (!report)
        return false;
    if (IsSearching() ? HitTest(report) != 0 : IsReadableReport(report))
        return true;
    if (loadedNow) {
        item->ForgetObject();
        report->Unload();
    }
    return false;
}

HReportCollection::Position HReportCollection::FindStart()
{
    const HContainerList::MemberList& members = m_owner.GetMembers();
    if (!m_head.IsEmpty())
        for (Position position = members.GetHeadPosition(); position; position = position->pNext)
            if (HContainerList::MemberList::ItemAt(position)->GetID() == m_head.GetDWord())
                return position;
    return members.GetHeadPosition();
}

void HReportCollection::BuildLastPage()
{
    int32_t counted = 0;
    for (Position position = m_owner.GetMembers().GetTailPosition(); position && counted < 2 * m_rows;
         position = position->pPrev) {
        if (!Counts(position))
            continue;
        const uint32_t id = HContainerList::MemberList::ItemAt(position)->GetID();
        if (counted++ < m_rows)
            m_page.insert(m_page.begin(), id);
        else
            m_prev.SetInt(static_cast<int32_t>(id));
    }
}

void HReportCollection::BuildPage()
{
    if (m_built)
        return;
    m_built = true;
    m_page.clear();
    m_position = 0;
    m_prev.Clear();
    m_next.Clear();
    const bool searching = IsSearching();
    if (m_rows <= 0 || (searching && !HasSearchFields()))
        return;
    if (searching)
        ParseSearchText();
    if (!m_head.IsEmpty() && m_head.GetInt() == -1) {
        BuildLastPage();
        return;
    }
    const Position start = FindStart();
    for (Position position = start; position; position = position->pNext) {
        if (!Counts(position))
            continue;
        const auto id = static_cast<int32_t>(HContainerList::MemberList::ItemAt(position)->GetID());
        if (m_page.size() == static_cast<size_t>(m_rows)) {
            m_next.SetInt(id);
            break;
        }
        m_page.push_back(static_cast<uint32_t>(id));
    }
    int32_t counted = 0;
    for (Position position = start ? start->pPrev : nullptr; position && counted < m_rows; position = position->pPrev) {
        if (!Counts(position))
            continue;
        ++counted;
        m_prev.SetInt(static_cast<int32_t>(HContainerList::MemberList::ItemAt(position)->GetID()));
    }
}

HObject* HReportCollection::PageReport(size_t index)
{
    return index < m_page.size() ? m_owner.GetByID(m_page[index]) : nullptr;
}

int32_t HReportCollection::GetCount()
{
    BuildPage();
    return static_cast<int32_t>(m_page.size());
}

int HReportCollection::ContainsID(uint32_t id)
{
    BuildPage();
    for (uint32_t listed : m_page)
        if (listed == id)
            return 1;
    return 0;
}

int HReportCollection::Contains(HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (!member || member->GetID() == 0 || member->GetStore() != m_owner.GetStore())
        return 0;
    return ContainsID(member->GetID());
}

HObject* HReportCollection::GetByID(uint32_t id)
{
    return ContainsID(id) ? m_owner.GetByID(id) : nullptr;
}

HObject* HReportCollection::GetHead()
{
    BuildPage();
    return PageReport(0);
}

HObject* HReportCollection::GetTail()
{
    BuildPage();
    return m_page.empty() ? nullptr : PageReport(m_page.size() - 1);
}

HIterator* HReportCollection::GetIterator()
{
    BuildPage();
    m_position = 0;
    return this;
}

int HReportCollection::HasNext()
{
    for (; m_position < m_page.size(); ++m_position)
        if (PageReport(m_position))
            return 1;
    return 0;
}

HObject* HReportCollection::GetNext()
{
    HObject* report = HasNext() ? PageReport(m_position++) : nullptr;
    if (!report)
        HTHROW(HInvalidArgumentException);
    return report;
}

bool HReportCollection::MatchesExample(const HValue& value, const HValue& sought)
{
    if (value.IsEmpty())
        return false;
    // Kept apart: a non-text value's text form lives in one shared buffer.
    const char* text = sought.GetString();
    const std::string kept = text ? text : "";
    return kept.empty() || ValueContainsText(value, kept.c_str());
}

int HReportCollection::HitTest(HObject* object)
{
    if (!IsReadableReport(object))
        return 0;
    if (!m_example)
        return HSearch::HitTest(object);
    const bool all = m_allTerms != 0;
    for (HStringList::Node* name = GetPropertyNames().GetHeadPosition(); name; name = name->pNext) {
        const char* property = name->item.GetText();
        const bool matched = MatchesExample(*GetPropertyValue(object, property), *m_example->GetProperty(property));
        if (matched != all)
            return matched;
    }
    HRecord* report = InterfaceOf<HRecord>(object);
    HRecord* example = InterfaceOf<HRecord>(m_example);
    const HDWordArray& items = GetItemColumns();
    if (!report || !example)
        return all && items.GetSize() == 0;
    for (int32_t i = 0; i < items.GetSize(); ++i) {
        const uint32_t item = items.GetAt(i);
        const bool matched = MatchesExample(*report->GetValue(item), *example->GetValue(item));
        if (matched != all)
            return matched;
    }
    return all;
}

int HReportCollection::MatchProperty(HObject* object, const char* name, const char* text)
{
    return MatchReportProperty(*this, object, name, text, false);
}
