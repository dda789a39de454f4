// The mail history (see MailHistory.h). A history and its mails are linked
// both ways (mutual lists "Elements" and "Histories"), so deleting a mail
// takes it out of every history without this code being involved.
#include "QVObject/mail/MailHistory.h"

#include <string>
#include <utility>
#include <vector>

#include "QVObject/mail/HMailHistoryList.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kDamaged = 501;
constexpr char kElements[] = "Elements";
constexpr char kHistories[] = "Histories";

HValue TextKey(const char* text)
{
    return HValue().SetString(text);
}

HMap* Map(HObject* map)
{
    return InterfaceOf<HMap>(map);
}

// The "Elements" collection of a history; 501 when it is no object with
// properties or has no such collection.
HCollection* StoredElements(HObject* history)
{
    auto* target = InterfaceOf<HTarget>(history);
    if (!target)
        HTHROW(HServerException, kDamaged);
    auto* elements = InterfaceOf<HCollection>(target->GetRelation(kElements));
    if (!elements)
        HTHROW(HServerException, kDamaged);
    return elements;
}

bool HasNoMails(HObject* history)
{
    auto* target = InterfaceOf<HTarget>(history);
    auto* elements = target ? InterfaceOf<HCollection>(target->GetRelation(kElements)) : nullptr;
    return target && (!elements || elements->IsEmpty());
}

// The history, or null after removing it from the map when it is empty.
HTarget* UnlessEmpty(HObject* map, const HValue& key, HObject* history)
{
    if (StoredElements(history)->IsEmpty()) {
        Map(map)->RemoveKey(key);
        return nullptr;
    }
    return InterfaceOf<HTarget>(history);
}

HTarget* CreateHistory(HObject* map, const char* address)
{
    auto* history = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", map));
    const HValue now = MyFolderStamp(GetMyFolderNow());
    history->SetProperty("Mail", address);
    history->SetProperty("CTime", now);
    history->SetProperty("MTime", now);
    if (!Map(map)->Add(TextKey(address), history))
        HTHROW(HServerException, 502);
    return history;
}

// Oldest first, until the limit is left.
void TrimToLimit(const char* address, HCollection* elements)
{
    HMailHistoryList oldest;
    oldest.SetProperty("Mail", TextKey(address));
    oldest.SetProperty("Sort", TextKey("EventTime"));
    oldest.SetProperty("Reverse", HValue().SetInt(1));
    for (HIterator* it = oldest.GetIterator(); elements->GetCount() > kMailHistoryLimit && it->HasNext();)
        elements->Remove(it->GetNext());
}

void CollectAddresses(HTarget* element, const char* name, HStringList& addresses)
{
    ParseAddressList(element->GetProperty(name)->GetString(), addresses, false, true);
}

}  // namespace

HObject* GetMailHistoryMap(bool create)
{
    RequireMailLogin();
    HObject* mail = GetPersonalMailObject();
    if (!create && !mail->GetObject(kHistories))
        return nullptr;
    return GetChildObject(mail, kHistories, IFACE_MAP, HUniqueStringMap::kClassName);
}

HTarget* FindMailHistory(const char* address, bool create)
{
    if (!address || !*address)
        return nullptr;
    HObject* map = GetMailHistoryMap(create);
    if (!map)
        return nullptr;
    const HValue key = TextKey(address);
    HObject* history = Map(map)->Lookup(key);
    if (history)
        return create ? InterfaceOf<HTarget>(history) : UnlessEmpty(map, key, history);
    return create ? CreateHistory(map, address) : nullptr;
}

bool AddMailToHistory(const char* address, HTarget* element)
{
    HTarget* history = FindMailHistory(address, true);
    if (!history || !element)
        return false;
    auto* elements = InterfaceOf<HCollection>(
        GetRelationObject(history, kElements, RELATION_MUTUAL_LIST, kHistories, HRelationList::kClassName));
    GetRelationObject(element, kHistories, RELATION_MUTUAL_LIST, kElements, HRelationList::kClassName);
    // A mail read again or recorded twice stays one entry of the history.
    if (!elements->Contains(element) && !elements->Add(element))
        HTHROW(HServerException, 502);
    if (elements->GetCount() > kMailHistoryLimit)
        TrimToLimit(address, elements);
    history->SetProperty("MTime", MyFolderStamp(GetMyFolderNow()));
    return true;
}

bool RecordMailHistory(HTarget* element)
{
    HStringList addresses;
    if (IsMailElement(element) && IsMailRead(element)) {
        CollectAddresses(element, "From", addresses);
    } else if (IsSentMailElement(element)) {
        for (const char* name : {"To", "CC", "BCC"})
            CollectAddresses(element, name, addresses);
    } else {
        return false;
    }
    for (auto* node = addresses.GetHeadPosition(); node; node = node->pNext)
        AddMailToHistory(node->item.GetText(), element);
    return addresses.GetCount() > 0;
}

bool RecordMailHistoryByID(uint32_t elementID)
{
    HTarget* element = FindMailElement(elementID);
    return element && RecordMailHistory(element);
}

HTarget* GetMailHistory(uint32_t historyID)
{
    HObject* map = GetMailHistoryMap(false);
    auto* stored = dynamic_cast<HPersist*>(map);
    if (!stored || historyID == 0)
        return nullptr;
    int found = 0;
    HObject* history = stored->GetStore()->LoadObject(historyID, nullptr, &found);
    // Only an entry of the acting user's own map is a history here: another
    // object of the store is answered as absent and left alone.
    const HValue key = history ? TextKey(history->GetProperty("Mail")->GetString()) : HValue();
    if (!history || Map(map)->Lookup(key) != history)
        return nullptr;
    return UnlessEmpty(map, key, history);
}

HMailHistoryList* GetMailHistoryList(const char* address)
{
    static HMailHistoryList list;
    list.SetProperty("Mail", TextKey(address ? address : ""));
    return &list;
}

void PruneMailHistories()
{
    auto* map = dynamic_cast<HStringMap*>(GetMailHistoryMap(false));
    if (!map)
        return;
    std::vector<std::pair<std::string, uint32_t>> empty;
    map->SetCanIterate(1);
    map->StartIteration();
    while (map->HasNextEntry()) {
        HStringItem* item = map->NextEntry();
        if (!HasNoMails(item->GetObject(map->GetStore())))
            continue;
        HValue key;
        item->GetKeyValue(key);
        empty.emplace_back(key.GetString(), item->GetID());
    }
    map->SetCanIterate(0);
    for (const auto& [key, id] : empty)
        map->Remove(TextKey(key.c_str()), id);
}
