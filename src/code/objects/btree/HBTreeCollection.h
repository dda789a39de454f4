// HBTreeCollection<T>: the page view through which a script lists a B-tree
// map: told where a page starts ("Head", "HID") and how many entries it holds
// ("Rows"), it loads that page on first use, hands out its objects and names
// the starts of the previous, next and last pages; it can also filter by
// free text or by example. Nothing of it is stored. The page holds items of
// the map's nodes, and the map tells the view before any of them is freed.
#pragma once

#include <cstdint>

#include "TXTools/process/HException.h"
#include "TXTools/collections/HPtrList.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/btree/HBTreeMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"
#include "objects/model/HSearch.h"
#include "objects/model/SharedValues.h"

// The failure lines of the page walks: the map lost its root in the middle
// of a forward or a backward walk.
inline constexpr int kForwardWalkLine = 559;
inline constexpr int kBackwardWalkLine = 584;

template <class T>
class HBTreeCollection : public HObject,
                         public HCollection,
                         public HIterator,
                         public HSearch,
                         private HBTreeView<T> {
public:
    using Map = HBTreeMap<T>;
    using Node = HBTreeNode<T>;

    HBTreeCollection() = default;
    explicit HBTreeCollection(Map* map) { SetMap(map); }
    ~HBTreeCollection() override
    {
        if (m_map)
            m_map->RemoveView(this);
    }

    // Binds the view to the map it pages through; the page starts empty.
    void SetMap(Map* map);
    Map* GetMap() const { return m_map; }

    // Kind 5: the collection part; nothing else.
    void* GetInterface(int kind) override
    {
        return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : nullptr;
    }
    // "Prev", "Next", "PID", "NID" and "Pos" load the page first; "Last" and
    // "LID" are computed on demand; "Initialized" is the shared true value
    // once a search has filled the page.
    const HValue* GetProperty(const char* name) override;
    using HObject::SetProperty;
    // "Rows", "Head" and "HID" empty the page so that the next use reloads
    // it; "SearchText", "SearchNum", "Pos" and "SearchAND" only set.
    int SetProperty(const char* name, const HValue& value) override;
    // "SearchItems": the lists of properties and item columns to search in.
    HObject* GetObject(const char* name) override;
    // "SearchExpr": the example object of a search by example (not owned).
    int SetObject(const char* name, HObject* object) override;
    int RemoveObject(const char* name) override;

    // Fills the page unless it holds entries already.
    virtual void Load();
    virtual void KeyToValue(T* item, HValue& value) { item->GetKeyValue(value); }
    virtual void IDToValue(T* item, HValue& value) { value.SetInt(static_cast<int32_t>(item->GetID())); }
    virtual HPersist* GetItemObject(T* item) { return item->GetLoadedObject(); }
    // Fills the page with the entries whose objects pass the search.
    virtual void LoadSearch();
    // Search by example: the object's value of the item column or property
    // matches the example's (contains its text, ASCII case ignored, or
    // equals its value of another kind); an empty value never matches.
    virtual int MatchItemColumn(HObject* object, uint32_t column);
    virtual int MatchNamedProperty(HObject* object, const char* name);
    // Whether a page without search lists the entry and "Last" counts it:
    // every entry, unless a view filters.
    virtual bool IsListed(T*) { return true; }
    // Whether a search has something to test entries against: the listed
    // properties or item columns, unless a view searches otherwise.
    virtual bool CanSearch() { return HasSearchFields(); }
    // The keys every hit of the present search lies within, for a view
    // whose search tests the key itself: the searched page and "Last" then
    // seek to them and stop past them instead of testing every entry. An
    // empty bound leaves that side open; false, no bounds. A page searched
    // under a "SearchNum" limit still walks from its start, since the
    // limit counts every entry it tests.
    virtual bool GetSearchKeyBounds(HValue& /*low*/, HValue& /*high*/) { return false; }

    // The entries of the page as loaded so far (no load).
    int32_t GetCount() override { return m_page.GetCount(); }
    int IsEmpty() override { return m_page.GetCount() == 0; }
    // Resets the view but for the page size, the example and the all-terms flag.
    void RemoveAll() override;
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    HObject* GetByID(uint32_t id) override;
    HObject* GetHead() override { return PageObject(m_page.GetHeadPosition()); }
    HObject* GetTail() override { return PageObject(m_page.GetTailPosition()); }
    HIterator* GetIterator() override;

    // Skips the entries whose objects do not load.
    int HasNext() override;
    // HInvalidArgumentException without a current entry.
    HObject* GetNext() override;

    // Free text, or the example when one is set: every listed property and
    // column must match when "SearchAND" is set, else one is enough.
    int HitTest(HObject* object) override;

    // A page of every entry with the key (the row-set answer of Lookup).
    void ShowKey(const HValue& key);

protected:
    bool IsSearching() { return !GetSearchText().IsEmpty() || m_example; }
    int32_t GetAllTerms() const { return m_allTerms; }
    // Empties the page so that the next use builds it again.
    void DropPage() { EmptyPage(); }

    // For views that build their pages themselves: the page, where it
    // starts, and the navigation values named after an entry.
    HPtrList& GetPageItems() { return m_page; }
    int32_t GetRows() const { return m_rows; }
    const HValue& GetHeadKey() const { return m_head; }
    void SetHeadKey(const HValue& key) { m_head = key; }
    const HValue& GetHeadID() const { return m_headID; }
    void SetPrevious(T* item)
    {
        KeyToValue(item, m_prev);
        IDToValue(item, m_prevID);
    }
    void SetNext(T* item)
    {
        KeyToValue(item, m_next);
        IDToValue(item, m_nextID);
    }
    void ClearNavigation();
    // The entry the map's cursor takes next, in or against the iteration order.
    T* Take(bool forward);
    // The item's object, loaded when needed (loadedNow tells).
    HPersist* ObjectToTest(T* item, bool& loadedNow);

private:
    // The undo of ObjectToTest's load for a map that may deactivate.
    void ReleaseTested(T* item, HPersist* object, bool loadedNow);
    void ForgetItem(T* item) override;
    void ForgetAllItems() override { EmptyPage(); }
    void ForgetTree() override
    {
        m_map = nullptr;
        EmptyPage();
    }

    // Empties the page and all that was derived from it.
    void EmptyPage();
    const HValue* GetLast(bool id);
    // Fills the page with every entry whose key is the start key.
    void LoadKeyPage();
    // The object passes the search (loaded for the test only when needed).
    bool PassesSearch(T* item, bool keepPassing);
    // Places the cursor on (key, id), or on the first entry of the bounds
    // when the entries from there to it lie before them.
    void SeekWithin(const HValue& key, uint32_t id, const HValue& low, const HValue& high);
    // The item lies beyond the bounds in the direction of a walk taking
    // Take(forward).
    bool IsPast(T* item, bool forward, const HValue& low, const HValue& high);
    HObject* PageObject(HPtrList::Node* position);
    static T* PageItem(HPtrList::Node* position) { return static_cast<T*>(position->item); }
    bool Matches(const HValue& value, const HValue& expected);

    Map* m_map = nullptr;
    HPtrList::Node* m_position = nullptr;
    int32_t m_rows = 0;
    HValue m_head;
    HValue m_prev;
    HValue m_next;
    HValue m_last;
    HValue m_headID;
    HValue m_prevID;
    HValue m_nextID;
    HValue m_lastID;
    HPtrList m_page;
    int32_t m_searchLimit = 0;
    int32_t m_examined = 0;
    HObject* m_example = nullptr;
    int32_t m_allTerms = 0;
    int32_t m_searchLoaded = 0;
    // The map's change stamp when "Last" was computed.
    uint32_t m_lastStamp = 0;
};

template <class T>
void HBTreeCollection<T>::SetMap(Map* map)
{
    if (m_map)
        m_map->RemoveView(this);
    m_map = map;
    if (m_map)
        m_map->AddView(this);
    EmptyPage();
}

template <class T>
const HValue* HBTreeCollection<T>::GetProperty(const char* name)
{
    struct Named {
        const char* name;
        HValue HBTreeCollection::*value;
    };
    static constexpr Named kLoaded[] = {
        {"Prev", &HBTreeCollection::m_prev},
        {"Next", &HBTreeCollection::m_next},
        {"PID", &HBTreeCollection::m_prevID},
        {"NID", &HBTreeCollection::m_nextID},
    };
    for (const Named& named : kLoaded) {
        if (IsPropertyName(name, named.name)) {
            Load();
            return &(this->*named.value);
        }
    }
    if (IsPropertyName(name, "Last"))
        return GetLast(false);
    if (IsPropertyName(name, "LID"))
        return GetLast(true);
    if (IsPropertyName(name, "Pos")) {
        Load();
        return GetSharedIntegerValue(m_examined);
    }
    if (IsPropertyName(name, "Initialized"))
        return m_searchLoaded ? &GetTrueValue() : &HValue::GetNullValue();
    return &HValue::GetNullValue();
}

template <class T>
int HBTreeCollection<T>::SetProperty(const char* name, const HValue& value)
{
    if (IsPropertyName(name, "Rows"))
        m_rows = value.GetInt();
    else if (IsPropertyName(name, "Head"))
        m_head = value;
    else if (IsPropertyName(name, "HID"))
        m_headID = value;
    else if (IsPropertyName(name, "SearchText")) {
        GetSearchText().Assign(value.GetString(), -1);
        return 1;
    } else if (IsPropertyName(name, "SearchNum")) {
        m_searchLimit = value.GetInt();
        return 1;
    } else if (IsPropertyName(name, "Pos")) {
        m_examined = value.GetInt();
        return 1;
    } else if (IsPropertyName(name, "SearchAND")) {
        m_allTerms = value.GetInt();
        return 1;
    } else
        return 0;
    EmptyPage();
    return 1;
}

template <class T>
HObject* HBTreeCollection<T>::GetObject(const char* name)
{
    return IsPropertyName(name, "SearchItems") ? &GetSearchItems() : nullptr;
}

template <class T>
int HBTreeCollection<T>::SetObject(const char* name, HObject* object)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    m_example = object;
    m_searchLoaded = 0;
    return 1;
}

template <class T>
int HBTreeCollection<T>::RemoveObject(const char* name)
{
    if (!IsPropertyName(name, "SearchExpr"))
        return 0;
    m_example = nullptr;
    return 1;
}

template <class T>
void HBTreeCollection<T>::EmptyPage()
{
    m_page.RemoveAll();
    m_position = nullptr;
    m_searchLoaded = 0;
    // "Last" depends on the page size, which may just have changed.
    m_last.Clear();
    m_lastID.Clear();
}

template <class T>
void HBTreeCollection<T>::ClearNavigation()
{
    for (HValue* value : {&m_prev, &m_next, &m_last, &m_prevID, &m_nextID, &m_lastID})
        value->Clear();
}

template <class T>
void HBTreeCollection<T>::ForgetItem(T* item)
{
    HPtrList::Node* position = m_page.Find(item);
    if (!position)
        return;
    if (m_position == position)
        m_position = position->pNext;
    m_page.RemoveAt(position);
}

template <class T>
void HBTreeCollection<T>::ShowKey(const HValue& key)
{
    m_head = key;
    m_rows = -1;
    EmptyPage();
}

template <class T>
T* HBTreeCollection<T>::Take(bool forward)
{
    Node* root = m_map->GetRoot();
    if (!root)
        ThrowTreeFailure(1, forward ? kForwardWalkLine : kBackwardWalkLine);
    return forward ? root->Next(nullptr) : root->Prev(nullptr);
}

template <class T>
void HBTreeCollection<T>::Load()
{
    if (IsSearching()) {
        LoadSearch();
        return;
    }
    if (m_page.GetCount() > 0 || m_rows == 0 || !m_map || !m_map->LoadRoot())
        return;
    ClearNavigation();
    // The page holds items of leaves that its walks leave again, whose
    // objects are not loaded yet: none of them may be unloaded under it.
    HBTreeFlagsScope<T> flags(m_map);
    m_map->SetCanDeactivate(0);
    if (m_rows < 0) {
        LoadKeyPage();
        return;
    }
    const uint32_t startID = m_headID.GetDWord();
    m_map->Seek(m_head, startID);
    while (m_map->HasNext()) {
        T* item = Take(true);
        if (!IsListed(item))
            continue;
        if (m_page.GetCount() < m_rows) {
            m_page.AddTail(item);
            continue;
        }
        KeyToValue(item, m_next);
        IDToValue(item, m_nextID);
        break;
    }
    const int found = m_map->Seek(m_head, startID);
    int32_t walked = 0;
    while (m_map->HasPrev()) {
        T* item = Take(false);
        // The first entry met is the start itself, listed or not.
        if (walked > 0 && !IsListed(item))
            continue;
        if (++walked > 1) {
            KeyToValue(item, m_prev);
            IDToValue(item, m_prevID);
        }
        if (walked > m_rows)
            break;
    }
    if (walked > 0 || found || m_page.GetCount() > 0)
        return;
    // The start lies beyond the last entry: "Prev" names the last page,
    // which also holds the entries of the start's key that the start id
    // passed over.
    m_map->SetReverse(!m_map->IsReverse());
    m_map->Seek(m_head, 0);
    for (int32_t taken = 0; taken < m_rows && m_map->HasNext();) {
        T* item = Take(true);
        if (!IsListed(item))
            continue;
        ++taken;
        KeyToValue(item, m_prev);
        IDToValue(item, m_prevID);
    }
}

template <class T>
void HBTreeCollection<T>::LoadKeyPage()
{
    if (m_head.IsEmpty())
        return;
    HValue key(m_head);
    m_map->NormalizeKey(key);
    m_map->Seek(key, 0);
    while (m_map->HasNext()) {
        T* item = Take(true);
        if (m_map->CompareKey(item, key) != 0)
            break;
        if (IsListed(item))
            m_page.AddTail(item);
    }
}

template <class T>
const HValue* HBTreeCollection<T>::GetLast(bool id)
{
    // Computed once, and again only when the entries have changed since. The
    // ids tell whether a start is known: a start key may be the empty text.
    if (!m_lastID.IsEmpty() && m_map && m_lastStamp == m_map->GetChangeStamp())
        return id ? &m_lastID : &m_last;
    m_last.Clear();
    m_lastID.Clear();
    Load();
    if (!m_map || m_page.GetCount() == 0 || m_rows <= 0 || m_nextID.IsEmpty())
        return &HValue::GetNullValue();
    {
        HBTreeFlagsScope<T> flags(m_map);
        const bool searching = IsSearching();
        HValue low;
        HValue high;
        const bool bounded = searching && GetSearchKeyBounds(low, high);
        // Without a search the page's objects need not be loaded, so their
        // leaves must stay; with one they are loaded and keep them.
        if (!searching)
            m_map->SetCanDeactivate(0);
        m_map->SetReverse(!m_map->IsReverse());
        m_map->SetEmptyKeyStarts(1);
        if (bounded)
            SeekWithin(HValue::GetNullValue(), 0, low, high);
        else
            m_map->Seek(HValue::GetNullValue(), 0);
        int32_t counted = 0;
        while (m_map->HasNext()) {
            T* item = Take(true);
            if (bounded && IsPast(item, true, low, high))
                break;
            if (searching ? !PassesSearch(item, false) : !IsListed(item))
                continue;
            if (++counted == m_rows) {
                KeyToValue(item, m_last);
                IDToValue(item, m_lastID);
                m_lastStamp = m_map->GetChangeStamp();
                break;
            }
        }
    }
    return id ? &m_lastID : &m_last;
}

template <class T>
HPersist* HBTreeCollection<T>::ObjectToTest(T* item, bool& loadedNow)
{
    loadedNow = false;
    if (HPersist* object = GetItemObject(item))
        return object;
    return item->GetObject(m_map->GetStore(), loadedNow);
}

template <class T>
void HBTreeCollection<T>::ReleaseTested(T* item, HPersist* object, bool loadedNow)
{
    if (loadedNow && m_map->CanDeactivate() && object->Unload())
        item->SetObject(nullptr);
}

template <class T>
bool HBTreeCollection<T>::PassesSearch(T* item, bool keepPassing)
{
    bool loadedNow = false;
    HPersist* object = ObjectToTest(item, loadedNow);
    if (!object)
        return false;
    const bool passes = HitTest(object) != 0;
    if (!passes || !keepPassing)
        ReleaseTested(item, object, loadedNow);
    return passes;
}

template <class T>
void HBTreeCollection<T>::LoadSearch()
{
    if (m_searchLoaded)
        return;
    m_searchLoaded = 1;
    if (m_page.GetCount() > 0 || m_rows < 0 || !CanSearch())
        return;
    ParseSearchText();
    if ((!m_example && GetSearchText().IsEmpty()) || !m_map || !m_map->LoadRoot())
        return;
    ClearNavigation();
    const uint32_t startID = m_headID.GetDWord();
    HValue low;
    HValue high;
    const bool bounded = m_searchLimit <= 0 && GetSearchKeyBounds(low, high);
    if (bounded)
        SeekWithin(m_head, startID, low, high);
    else
        m_map->Seek(m_head, startID);
    while (m_map->HasNext()) {
        if (m_searchLimit > 0 && m_examined >= m_searchLimit)
            break;
        T* item = Take(true);
        if (bounded && IsPast(item, true, low, high))
            break;
        bool loadedNow = false;
        HPersist* object = ObjectToTest(item, loadedNow);
        if (!object)
            continue;
        ++m_examined;
        if (!HitTest(object)) {
            ReleaseTested(item, object, loadedNow);
            continue;
        }
        if (m_rows > 0 && m_page.GetCount() >= m_rows) {
            KeyToValue(item, m_next);
            IDToValue(item, m_nextID);
            break;
        }
        m_page.AddTail(item);
    }
    m_map->Seek(m_head, startID);
    int32_t passed = 0;
    while (m_map->HasPrev()) {
        T* item = Take(false);
        if (bounded && IsPast(item, false, low, high))
            break;
        if (!PassesSearch(item, true))
            continue;
        if (++passed > 1) {
            KeyToValue(item, m_prev);
            IDToValue(item, m_prevID);
        }
        if (passed > m_rows)
            break;
    }
}

template <class T>
bool HBTreeCollection<T>::IsPast(T* item, bool forward, const HValue& low, const HValue& high)
{
    const bool ascending = forward == !m_map->IsReverse();
    if (ascending)
        return !high.IsEmpty() && m_map->CompareKey(item, high) > 0;
    return !low.IsEmpty() && m_map->CompareKey(item, low) < 0;
}

template <class T>
void HBTreeCollection<T>::SeekWithin(const HValue& key, uint32_t id, const HValue& low, const HValue& high)
{
    const HValue& entry = m_map->IsReverse() ? high : low;
    m_map->Seek(key, id);
    if (entry.IsEmpty() || !m_map->HasNext())
        return;
    // Keys only grow (or only fall) along a walk: when the entry at the
    // start lies before the bounds, so does every entry up to them.
    if (IsPast(Take(true), false, low, high))
        m_map->Seek(entry, 0);
    else
        m_map->Seek(key, id);
}

template <class T>
bool HBTreeCollection<T>::Matches(const HValue& value, const HValue& expected)
{
    if (expected.GetTag() == HValue::kString)
        return ValueContainsText(value, expected.GetText());
    return value == expected;
}

template <class T>
int HBTreeCollection<T>::MatchNamedProperty(HObject* object, const char* name)
{
    if (IsEmptyText(name) || !m_example)
        return 0;
    const HValue* value = GetPropertyValue(object, name);
    if (value->IsEmpty())
        return 0;
    return Matches(*value, *m_example->GetProperty(name));
}

template <class T>
int HBTreeCollection<T>::MatchItemColumn(HObject* object, uint32_t column)
{
    HRecord* example = InterfaceOf<HRecord>(m_example);
    if (column == 0 || !example || !InterfaceOf<HRecord>(object))
        return 0;
    const HValue* value = GetItemValue(object, column);
    if (value->IsEmpty())
        return 0;
    return Matches(*value, *example->GetValue(column));
}

template <class T>
int HBTreeCollection<T>::HitTest(HObject* object)
{
    if (!m_example)
        return HSearch::HitTest(object);
    const bool records = InterfaceOf<HRecord>(object) && InterfaceOf<HRecord>(m_example);
    const HDWordArray& columns = GetItemColumns();
    for (HStringList::Node* name = GetPropertyNames().GetHeadPosition(); name; name = name->pNext) {
        const bool matched = MatchNamedProperty(object, name->item.GetText()) != 0;
        if (matched != (m_allTerms != 0))
            return matched;
    }
    if (m_allTerms && !records)
        return columns.GetSize() == 0;
    if (!records)
        return 0;
    for (int32_t i = 0; i < columns.GetSize(); ++i) {
        const bool matched = MatchItemColumn(object, columns.GetAt(i)) != 0;
        if (matched != (m_allTerms != 0))
            return matched;
    }
    return m_allTerms != 0;
}

template <class T>
void HBTreeCollection<T>::RemoveAll()
{
    m_page.RemoveAll();
    m_position = nullptr;
    m_searchLimit = 0;
    m_examined = 0;
    m_searchLoaded = 0;
    ResetSearch();
    for (HValue* value : {&m_head, &m_prev, &m_next, &m_last, &m_headID, &m_prevID, &m_nextID, &m_lastID})
        value->Clear();
}

template <class T>
int HBTreeCollection<T>::ContainsID(uint32_t id)
{
    Load();
    for (HPtrList::Node* position = m_page.GetHeadPosition(); position; position = position->pNext)
        if (PageItem(position)->GetID() == id)
            return 1;
    return 0;
}

template <class T>
int HBTreeCollection<T>::Contains(HObject* object)
{
    HPersist* member = InterfaceOf<HPersist>(object);
    if (!member || member->GetID() == 0 || !m_map || member->GetStore() != m_map->GetStore())
        return 0;
    return ContainsID(member->GetID());
}

template <class T>
HObject* HBTreeCollection<T>::GetByID(uint32_t id)
{
    Load();
    for (HPtrList::Node* position = m_page.GetHeadPosition(); position; position = position->pNext)
        if (PageItem(position)->GetID() == id)
            return PageObject(position);
    return nullptr;
}

template <class T>
HObject* HBTreeCollection<T>::PageObject(HPtrList::Node* position)
{
    return position && m_map ? PageItem(position)->GetObject(m_map->GetStore()) : nullptr;
}

template <class T>
HIterator* HBTreeCollection<T>::GetIterator()
{
    Load();
    m_position = m_page.GetHeadPosition();
    return this;
}

template <class T>
int HBTreeCollection<T>::HasNext()
{
    for (; m_position; m_position = m_position->pNext)
        if (PageObject(m_position))
            return 1;
    return 0;
}

template <class T>
HObject* HBTreeCollection<T>::GetNext()
{
    if (!m_position)
        HTHROW(HInvalidArgumentException);
    HObject* object = PageObject(m_position);
    m_position = m_position->pNext;
    return object;
}
