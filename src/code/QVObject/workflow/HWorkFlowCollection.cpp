// The request set's page view (see HWorkFlowCollection.h). The generic view
// pages over every entry; here every walk, forward, backward and from the
// end, counts only requests that pass, so that "Prev", "Next" and "Last"
// name pages of what the viewer is shown.
#include "QVObject/workflow/HWorkFlowCollection.h"

#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowManagers.h"

const HValue* HWorkFlowWorkCollection::GetProperty(const char* name)
{
    if (IsPropertyName(name, "Last"))
        return ComputeLast(false);
    if (IsPropertyName(name, "LID"))
        return ComputeLast(true);
    return HBTreeCollection::GetProperty(name);
}

int HWorkFlowWorkCollection::SetProperty(const char* name, const HValue& value)
{
    if (!IsPropertyName(name, "Authorize"))
        return HBTreeCollection::SetProperty(name, value);
    m_authorize = value.GetInt();
    // Emptying the page goes through the generic view's own reset.
    return HBTreeCollection::SetProperty("Rows", HValue().SetInt(GetRows()));
}

bool HWorkFlowWorkCollection::Passes(HObject* work)
{
    // The search reads the request alone, the read test its route and
    // changes too: a search that passes over most requests tests them first.
    if (IsSearching() && HitTest(work) == 0)
        return false;
    if (!IsRequestReadable(work))
        return false;
    return !m_authorize || (IsManager() && IsWorkFormManager(work));
}

bool HWorkFlowWorkCollection::EntryPasses(HDWordItem* item)
{
    HPersist* work = item->GetLoadedObject();
    const bool loadedNow = !work;
    if (!work)
        work = item->GetObject(GetMap()->GetStore());
    if (!work)
        return false;
    if (Passes(work))
        return true;
    if (loadedNow && GetMap()->CanDeactivate() && work->Unload())
        item->SetObject(nullptr);
    return false;
}

void HWorkFlowWorkCollection::Load()
{
    if (GetPageItems().GetCount() > 0 || GetRows() == 0 || !GetMap() || !GetMap()->LoadRoot())
        return;
    if (IsSearching())
        ParseSearchText();
    ClearNavigation();
    // The page holds items of leaves its walks leave again: none of them
    // may be unloaded under it.
    HBTreeFlagsScope<HDWordItem> flags(GetMap());
    GetMap()->SetCanDeactivate(0);
    if (GetRows() < 0) {
        FillKeyPage();
        return;
    }
    const uint32_t startID = GetHeadID().GetDWord();
    FillForward(startID);
    HPtrList::Node* head = GetPageItems().GetHeadPosition();
    FindPrevious(startID, head ? static_cast<HDWordItem*>(head->item) : nullptr);
}

void HWorkFlowWorkCollection::FillKeyPage()
{
    if (GetHeadKey().IsEmpty())
        return;
    HValue key(GetHeadKey());
    GetMap()->NormalizeKey(key);
    GetMap()->Seek(key, 0);
    while (GetMap()->HasNext()) {
        HDWordItem* item = Take(true);
        if (GetMap()->CompareKey(item, key) != 0)
            break;
        if (EntryPasses(item))
            GetPageItems().AddTail(item);
    }
}

void HWorkFlowWorkCollection::FillForward(uint32_t startID)
{
    GetMap()->Seek(GetHeadKey(), startID);
    while (GetMap()->HasNext()) {
        HDWordItem* item = Take(true);
        if (!EntryPasses(item))
            continue;
        if (GetPageItems().GetCount() < GetRows()) {
            GetPageItems().AddTail(item);
            continue;
        }
        SetNext(item);
        break;
    }
}

void HWorkFlowWorkCollection::FindPrevious(uint32_t startID, HDWordItem* first)
{
    if (GetRows() <= 0)
        return;
    GetMap()->Seek(GetHeadKey(), startID);
    int32_t passed = 0;
    while (GetMap()->HasPrev()) {
        HDWordItem* item = Take(false);
        if (item == first || !EntryPasses(item))
            continue;
        SetPrevious(item);
        if (++passed == GetRows())
            break;
    }
    if (passed == 0 && !first)
        FillFromEnd();
}

void HWorkFlowWorkCollection::FillFromEnd()
{
    // The start lies beyond the last passing request: "Prev" names the last page.
    GetMap()->SetReverse(!GetMap()->IsReverse());
    GetMap()->SetEmptyKeyStarts(1);
    GetMap()->Seek(HValue::GetNullValue(), 0);
    for (int32_t passed = 0; passed < GetRows() && GetMap()->HasNext();) {
        HDWordItem* item = Take(true);
        if (!EntryPasses(item))
            continue;
        SetPrevious(item);
        ++passed;
    }
}

const HValue* HWorkFlowWorkCollection::ComputeLast(bool id)
{
    m_last.Clear();
    m_lastID.Clear();
    Load();
    if (!GetMap() || GetPageItems().GetCount() == 0 || GetRows() <= 0 ||
        GetProperty("NID")->IsEmpty())
        return &HValue::GetNullValue();
    HBTreeFlagsScope<HDWordItem> flags(GetMap());
    GetMap()->SetCanDeactivate(0);
    GetMap()->SetReverse(!GetMap()->IsReverse());
    GetMap()->SetEmptyKeyStarts(1);
    GetMap()->Seek(HValue::GetNullValue(), 0);
    for (int32_t counted = 0; GetMap()->HasNext();) {
        HDWordItem* item = Take(true);
        if (EntryPasses(item) && ++counted == GetRows()) {
            KeyToValue(item, m_last);
            IDToValue(item, m_lastID);
            break;
        }
    }
    return id ? &m_lastID : &m_last;
}
