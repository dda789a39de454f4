// HDBBaseRowSet<T> and HDBRowSet: the ordered, paged view of one of a
// database's maps through which every list and search of records is read.
// Paging ("Rows", "Head", "HID") is the B-tree collection's; a search (a
// search text, condition texts or a search draft) becomes a condition set
// on first use, and every record shown or counted must also be one the
// logged-in user may read in the row set's database ("DID", else the
// database of the map's store): the database's read right, creator-only
// reading and reading limited to the user's saved queries.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HBTreeCollection.h"
#include "objects/btree/HDWordItem.h"
#include "objects/model/SharedValues.h"

template <class T>
class HDBBaseRowSet : public HBTreeCollection<T> {
public:
    using Base = HBTreeCollection<T>;
    using Base::Base;

    // "HitCount", the paging values of the collection, "Initialized" (1 or
    // 0); any other name the null value.
    const HValue* GetProperty(const char* name) override;
    // "Access", "DID", "Rows", "Head", "HID", "SearchText", "SearchNum",
    // "Pos", "SearchAND"; other names are ignored (0).
    int SetProperty(const char* name, const HValue& value) override;
    // "Fields" is taken and ignored; "SearchExpr" sets the search draft.
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;

    void Load() override;
    void RemoveAll() override;
    bool CanSearch() override { return true; }
    bool IsListed(T* item) override;
    // The condition set matches and the user may read the record.
    int HitTest(HObject* record) override;

    // The matching records, counted over the whole map (0 while a page is
    // loaded or for "Rows" below 0).
    int32_t CountHits();

protected:
    uint32_t GetDatabaseID() const { return m_did; }

private:
    HDBConditionSet* Conditions();
    // Frees a set built from texts, so that it follows them.
    void ResetConditions();
    const HDBRecordRights& ReadRights();
    uint32_t RightsDatabase();
    void Uninitialize()
    {
        m_initialized = false;
    }

    HObject* m_draft = nullptr;
    std::unique_ptr<HDBConditionSet> m_conditions;
    int32_t m_access = 0;
    uint32_t m_did = 0;
    std::optional<HDBRecordRights> m_rights;
    bool m_initialized = false;
};

class HDBRowSet : public HDBBaseRowSet<HDWordItem> {
public:
    using HDBBaseRowSet::HDBBaseRowSet;
    using HDBBaseRowSet::SetProperty;
    void SetProperty(const char* name, int value) override { SetProperty(name, HValue().SetInt(value)); }
};

template <class T>
const HValue* HDBBaseRowSet<T>::GetProperty(const char* name)
{
    if (StrICmp(name, "HitCount") == 0)
        return GetSharedIntegerValue(CountHits());
    for (const char* paging : {"Prev", "Next", "PID", "NID", "Pos", "Last", "LID"}) {
        if (StrICmp(name, paging) == 0)
            return Base::GetProperty(paging);
    }
    if (StrICmp(name, "Initialized") == 0)
        return GetSharedIntegerValue(m_initialized ? 1 : 0);
    return &HValue::GetNullValue();
}

template <class T>
int HDBBaseRowSet<T>::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Access") == 0) {
        m_access = value.GetInt() != 0 ? 1 : 0;
        return 1;
    }
    if (StrICmp(name, "DID") == 0) {
        m_did = value.GetDWord();
        m_rights.reset();
        this->DropPage();
        Uninitialize();
        return 1;
    }
    for (const char* paging : {"Rows", "Head", "HID"}) {
        if (StrICmp(name, paging) == 0) {
            Uninitialize();
            return Base::SetProperty(paging, value);
        }
    }
    for (const char* search : {"SearchText", "SearchNum", "Pos", "SearchAND"}) {
        if (StrICmp(name, search) == 0)
            return Base::SetProperty(search, value);
    }
    return 0;
}

template <class T>
int HDBBaseRowSet<T>::SetObject(const char* name, HObject* object)
{
    if (StrICmp(name, "Fields") == 0)
        return 1;
    if (StrICmp(name, "SearchExpr") != 0)
        return 0;
    m_draft = object;
    m_conditions.reset();
    Uninitialize();
    return Base::SetObject(name, object);
}

template <class T>
int HDBBaseRowSet<T>::RemoveObject(const char* name)
{
    if (StrICmp(name, "SearchExpr") != 0)
        return 0;
    m_draft = nullptr;
    m_conditions.reset();
    Uninitialize();
    return Base::RemoveObject(name);
}

template <class T>
void HDBBaseRowSet<T>::Load()
{
    Base::Load();
    m_initialized = true;
}

template <class T>
void HDBBaseRowSet<T>::RemoveAll()
{
    Base::RemoveAll();
    ResetConditions();
    Uninitialize();
}

template <class T>
void HDBBaseRowSet<T>::ResetConditions()
{
    if (this->GetPropertyNames().GetCount() > 0 || (!this->GetSearchText().IsEmpty() && !m_draft))
        m_conditions.reset();
}

template <class T>
HDBConditionSet* HDBBaseRowSet<T>::Conditions()
{
    if (m_conditions)
        return m_conditions.get();
    HDBConditionFactory* factory = GetDBConditionFactory();
    if (!factory)
        return nullptr;
    if (this->GetPropertyNames().GetCount() > 0)
        m_conditions = factory->CreateFromTexts(this->GetPropertyNames(), m_did, m_access);
    else if (m_draft)
        m_conditions = factory->CreateFromSearchDraft(m_draft, m_did, m_access);
    else if (!this->GetSearchText().IsEmpty())
        m_conditions = factory->CreateFromText(this->GetSearchText().GetText(), m_did, m_access);
    return m_conditions.get();
}

template <class T>
uint32_t HDBBaseRowSet<T>::RightsDatabase()
{
    return m_did != 0 ? m_did : GetDatabaseIDOf(this->GetMap());
}

template <class T>
const HDBRecordRights& HDBBaseRowSet<T>::ReadRights()
{
    if (!m_rights) {
        const uint32_t did = RightsDatabase();
        // A map outside any database store has no rule to follow.
        if (did == 0)
            m_rights.emplace();
        else
            m_rights.emplace(did, HDBBaseAccess::kRead);
    }
    return *m_rights;
}

template <class T>
bool HDBBaseRowSet<T>::IsListed(T* item)
{
    const HDBRecordRights& rights = ReadRights();
    if (rights.AllowsEveryRecord())
        return true;
    bool loadedNow = false;
    HPersist* record = this->ObjectToTest(item, loadedNow);
    const bool allowed = record && rights.Allows(record);
    // The page takes only items; a record loaded for the test goes again.
    if (record && loadedNow && record->Unload())
        item->SetObject(nullptr);
    return allowed;
}

template <class T>
int HDBBaseRowSet<T>::HitTest(HObject* record)
{
    HDBConditionSet* conditions = Conditions();
    if (!conditions || !conditions->Matches(record))
        return 0;
    return ReadRights().Allows(record) ? 1 : 0;
}

template <class T>
int32_t HDBBaseRowSet<T>::CountHits()
{
    if (this->GetPageItems().GetCount() > 0 || this->GetRows() < 0)
        return 0;
    ResetConditions();
    typename Base::Map* map = this->GetMap();
    if (!map || !map->LoadRoot())
        return 0;
    this->ClearNavigation();
    map->SetCanDeactivate(1);
    HBTreeFlagsScope<T> flags(map);
    map->SetEmptyKeyStarts(1);
    map->Seek(HValue::GetNullValue(), 0);
    int32_t hits = 0;
    while (map->HasNext()) {
        T* item = this->Take(true);
        bool loadedNow = false;
        HPersist* record = this->ObjectToTest(item, loadedNow);
        if (!record)
            continue;
        if (HitTest(record))
            ++hits;
        if (loadedNow && record->Unload())
            item->SetObject(nullptr);
    }
    return hits;
}
