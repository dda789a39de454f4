// The request's query object and its condition collection (see
// HDetailedSearchQuery.h).
#include "QVObject/common/HDetailedSearchQuery.h"

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"

void* HDetailedSearchConditionColl::GetInterface(int kind)
{
    // The cast moves the pointer to the collection part of the object. Through void* the caller
    // cannot do this itself and would otherwise use the wrong base.
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
}

int HDetailedSearchConditionColl::Add(HObject* object)
{
    if (!object)
        return 0;
    // Each condition has its own allocation, so pointers handed out by GetNext stay valid when the
    // vector grows.
    auto& condition = m_conditions.emplace_back(std::make_unique<HDetailedSearchCondition>());
    condition->LoadFrom(object);
    return 1;
}

void HDetailedSearchConditionColl::RemoveAll()
{
    m_conditions.clear();
    // The position must go back with the contents; otherwise conditions added later would be
    // skipped by a walk already under way.
    m_next = 0;
}

// The collection is its own iterator and has one position, so only one walk can run at a time; a
// second call restarts the first walk.
HIterator* HDetailedSearchConditionColl::GetIterator()
{
    m_next = 0;
    return this;
}

HObject* HDetailedSearchConditionColl::GetNext()
{
    if (m_next >= m_conditions.size())
        HTHROW(HInvalidArgumentException);
    // The collection keeps ownership; the pointer is good until RemoveAll or the end of the
    // collection.
    return m_conditions[m_next++].get();
}

// Goes through SetProperty and not LoadFrom, so the operator is copied without a range check and
// the text without conversion.
void HDetailedSearchConditionColl::AddCopy(const HDetailedSearchCondition& condition)
{
    auto& copy = m_conditions.emplace_back(std::make_unique<HDetailedSearchCondition>());
    copy->SetProperty("IID", condition.GetIID());
    copy->SetProperty("Text", condition.GetText());
    copy->SetProperty("Expr", HValue().SetInt(condition.GetExpr()));
}

// Names are compared with case here, so "Name" and "name" are two properties, while GetObject
// ignores case for "Conditions". The pointer leads into the map and holds until that property is
// removed; setting others does not move it.
const HValue* HDetailedSearchQuery::GetProperty(const char* name)
{
    auto found = m_properties.find(name ? name : "");
    return found == m_properties.end() ? &HValue::GetNullValue() : &found->second;
}

int HDetailedSearchQuery::SetProperty(const char* name, const HValue& value)
{
    if (!name)
        return 0;
    // Removing a property that was not there also counts as done.
    if (value.IsEmpty()) {
        m_properties.erase(name);
        return 1;
    }
    // Refused before anything is stored, so an earlier value under this name stays.
    if (value.GetTag() == HValue::kObject)
        return 0;
    m_properties[name] = value;
    return 1;
}

void HDetailedSearchQuery::SetProperty(const char* name, const char* text, int32_t length)
{
    SetProperty(name, HValue().SetString(text, length));
}
void HDetailedSearchQuery::SetProperty(const char* name, const HDateTime& value)
{
    SetProperty(name, HValue().SetDateTime(value));
}
void HDetailedSearchQuery::SetProperty(const char* name, const HTime& value)
{
    SetProperty(name, HValue().SetTime(value));
}
void HDetailedSearchQuery::SetProperty(const char* name, const HDate& value)
{
    SetProperty(name, HValue().SetDate(value));
}
void HDetailedSearchQuery::SetProperty(const char* name, const time_t& stamp)
{
    SetProperty(name, HValue().SetTimeStamp(static_cast<int32_t>(stamp)));
}
void HDetailedSearchQuery::SetProperty(const char* name, double value)
{
    SetProperty(name, HValue().SetReal(value));
}
void HDetailedSearchQuery::SetProperty(const char* name, uint32_t value)
{
    SetProperty(name, HValue().SetInt(static_cast<int32_t>(value)));
}
void HDetailedSearchQuery::SetProperty(const char* name, int value)
{
    SetProperty(name, HValue().SetInt(value));
}
void HDetailedSearchQuery::SetProperty(const char* name, const HBasicString<>& text)
{
    SetProperty(name, HValue().SetString(text));
}
void HDetailedSearchQuery::SetProperty(const char* name, const char* text)
{
    SetProperty(name, HValue().SetString(text));
}

void HDetailedSearchQuery::RemoveProperty(const char* name)
{
    if (name)
        m_properties.erase(name);
}

HObject* HDetailedSearchQuery::GetObject(const char* name)
{
    // The child is a member of this query, not a copy, and lives only as long as the query. It
    // offers the collection interface, which is how the loading of a search walks it.
    return name && StrICmp(name, "Conditions") == 0 ? &m_conditions : nullptr;
}
