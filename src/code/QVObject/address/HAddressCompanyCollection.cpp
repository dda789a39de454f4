// The company prefix listing (see HAddressCompanyCollection.h). The prefix
// range is taken from the map once per page, so every walk of the page and
// of its navigation runs over that range; a range is one company name's
// worth of entries, not the index.
#include "QVObject/address/HAddressCompanyCollection.h"

#include <string>

#include "QVObject/address/AddressKeys.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "script/HScriptHost.h"

namespace {

std::string KeyText(HStringItem* item)
{
    HValue key;
    item->GetKeyValue(key);
    const char* text = key.GetString();
    return text ? text : "";
}

const HProperties& RequestArguments()
{
    return GetScriptHost().GetRequestParameters();
}

}  // namespace

const HValue* HAddressCompanyCollection::GetProperty(const char* name)
{
    if (name && StrICmp(name, "Size") == 0) {
        Load();
        return GetSharedIntegerValue(GetPageItems().GetCount());
    }
    if (name && (StrICmp(name, "Last") == 0 || StrICmp(name, "LID") == 0)) {
        Load();
        return StrICmp(name, "LID") == 0 ? &m_lastID : &m_last;
    }
    return HBTreeCollection::GetProperty(name);
}

HAddressCompanyCollection::Range HAddressCompanyCollection::CollectRange(const std::string& prefix,
                                                                      uint32_t bookID, bool mayUnload)
{
    Range range;
    Map* map = GetMap();
    map->SetReverse(0);
    map->Seek(HValue().SetString(prefix.c_str()), 0);
    while (map->HasNext()) {
        HStringItem* item = Take(true);
        if (KeyText(item).compare(0, prefix.size(), prefix) != 0)
            break;
        if (Accept(item, bookID, mayUnload))
            range.push_back(item);
    }
    return range;
}

bool HAddressCompanyCollection::Accept(HStringItem* item, uint32_t bookID, bool mayUnload)
{
    const bool wasLoaded = item->GetLoadedObject() != nullptr;
    HPersist* card = item->GetObject(GetMap()->GetStore());
    if (!card)
        return false;
    HObject* book = static_cast<HTarget*>(InterfaceOf<HTarget>(card))->GetRelation("Book");
    HObject* access = book ? book->GetObject("Access") : nullptr;
    const bool accepted = (book ? book->GetID() : 0) == bookID &&
                          !(access && access->GetProperty("DenyRead")->GetInt() != 0) &&
                          !card->GetProperty("Readable")->IsEmpty();
    if (!accepted && !wasLoaded && mayUnload && card->Unload())
        item->SetObject(nullptr);
    return accepted;
}

// One page of "Rows" entries: the last one for "HID" -1, else the one that
// starts at the entry of that id (0: the first); "Prev" names the start of
// the page before, "Next" the entry after the page. An id the range does
// not hold gives no page, and "Prev" the start of the last page.
void HAddressCompanyCollection::LoadPage(const Range& range)
{
    const size_t rows = static_cast<size_t>(GetRows());
    const size_t count = range.size();
    size_t start = 0;
    if (GetHeadID().GetInt() == -1) {
        start = count > rows ? count - rows : 0;
    } else if (const uint32_t startID = GetHeadID().GetDWord()) {
        while (start < count && range[start]->GetID() != startID)
            ++start;
        if (start == count) {
            if (count > 0)
                SetPrevious(range[count > rows ? count - rows : 0]);
            return;
        }
    }
    for (size_t i = start; i < count && i < start + rows; ++i)
        GetPageItems().AddTail(range[i]);
    if (start + rows < count) {
        SetNext(range[start + rows]);
        KeyToValue(range[count - rows], m_last);
        IDToValue(range[count - rows], m_lastID);
    }
    if (start > 0)
        SetPrevious(range[start > rows ? start - rows : 0]);
}

void HAddressCompanyCollection::Load()
{
    if (GetPageItems().GetCount() > 0)
        return;
    m_last.Clear();
    m_lastID.Clear();
    Map* map = GetMap();
    if (!map || !map->LoadRoot())
        return;
    const char* head = GetHeadKey().GetString();
    if (!head || !*head)
        return;
    const HProperties& arguments = RequestArguments();
    std::string key;
    if (!MakeCompanyNameKey(head, key, arguments, true))
        return;
    SetHeadKey(HValue().SetString(key.c_str()));
    const uint32_t bookID = ArgumentValue(arguments, "BID").GetDWord();
    // Entries of the page stay in their leaves while the walks go on.
    HBTreeFlagsScope<HStringItem> flags(map);
    const bool mayUnload = map->CanDeactivate() != 0;
    map->SetCanDeactivate(0);
    const Range range = CollectRange(key, bookID, mayUnload);
    if (GetRows() <= 0) {
        for (HStringItem* item : range)
            GetPageItems().AddTail(item);
        return;
    }
    ClearNavigation();
    LoadPage(range);
}
