// The import of private messages into the personal folders (see
// MessageImport.h). Every list of the store is walked in full, but only ids
// not applied yet cost more than a look-up: the ids already imported are put
// in a hash set once per import, and elements are found through the element
// map's key, the message's creation time.
#include "QVObject/message/MessageImport.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kServerError = 101;

// The properties a changed message passes on to its elements.
constexpr const char* kRefreshedProperties[] = {"ContentsMTime", "ContentsModifier", "ContentsMID",
                                                "ContentsModifierGroup", "Subject", "MTime", "MID"};

// What every step works on: the login user, the user's object of the store
// (null when the store has none for the user) and the personal side.
struct ImportScope {
    uint32_t userID = 0;
    HObject* storeUser = nullptr;
    HTarget* root = nullptr;
    HTimeStampMap* elements = nullptr;
};

ImportScope OpenImportScope()
{
    ImportScope scope;
    scope.userID = RequireLoginUserID();
    HObject* store = GetMessageStore(true);
    auto* users = store ? InterfaceOf<HMap>(store->GetObject("Users")) : nullptr;
    scope.storeUser = users ? users->Lookup(HValue().SetInt(static_cast<int32_t>(scope.userID))) : nullptr;
    scope.root = GetMyFolderObject();
    scope.elements = GetMyFolderElementMap();
    return scope;
}

std::vector<uint32_t> IdsOf(HObject* owner, const char* listName)
{
    return GetVectorIds(owner ? GetIdListOf(owner, listName) : nullptr);
}

const HValue& RecordEntry(HObject* owner, const char* recordName, uint32_t id)
{
    auto* record = owner ? InterfaceOf<HRecord>(owner->GetObject(recordName)) : nullptr;
    const HValue* value = record ? record->GetValue(id) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

int32_t TimeOf(const HValue& value)
{
    return value.IsEmpty() ? 0 : value.GetTimeStamp();
}

bool IsEarlier(const HValue& first, const HValue& second)
{
    return TimeOf(first) < TimeOf(second);
}

// Either time empty, or the first not earlier than the second.
bool IsNotEarlier(const HValue& first, const HValue& second)
{
    return first.IsEmpty() || second.IsEmpty() || !IsEarlier(first, second);
}

bool HasTimes(HObject* message)
{
    return !message->GetProperty("CTime")->IsEmpty() && !message->GetProperty("MTime")->IsEmpty();
}

int32_t MTimeOf(HObject* object)
{
    return TimeOf(*object->GetProperty("MTime"));
}

// Whether the store's time of the message (record recordName) was not yet
// applied; if so, it is noted as applied in the personal record.
bool TakeStoreTime(const ImportScope& scope, const char* recordName, uint32_t id)
{
    const HValue& stored = RecordEntry(scope.storeUser, recordName, id);
    auto* applied = InterfaceOf<HRecord>(GetChildObject(scope.root, recordName, IFACE_RECORD, "Record"));
    if (!applied)
        HTHROW(HServerException, kServerError);
    const HValue* mine = applied->GetValue(id);
    if (mine && !mine->IsEmpty() && !stored.IsEmpty() && !IsEarlier(*mine, stored))
        return false;
    applied->SetValue(id, stored);
    return true;
}

HTarget* FindElement(const ImportScope& scope, HObject* message, bool sent)
{
    return InterfaceOf<HTarget>(FindMessageElement(scope.elements, message, sent));
}

// The index of unconfirmed messages holds an element once.
void AddUnconfirmedOnce(HTarget* element, int32_t key)
{
    if (!GetUnconfirmedRelation()->Exists(MyFolderStamp(key), element->GetID()))
        AddUnconfirmedElement(element, key);
}

// A received element of the message filed where the filters say, entered in
// the index of its sender; marked "Unconfirmed" (and indexed so) when asked.
HTarget* CreateReceivedElement(const ImportScope& scope, HObject* message, bool unconfirmed)
{
    HTarget* element = CreateMyFolderElement(scope.elements, "Message", TimeOf(*message->GetProperty("CTime")),
                                             MTimeOf(message));
    element->SetProperty("EID", message->GetID());
    for (const char* name : {"Subject", "UID", "Creator"})
        element->SetProperty(name, *message->GetProperty(name));
    HVector* files = GetIdListOf(message, "FileIDs");
    element->SetProperty("FileCount", files ? files->GetCount() : 0);
    if (unconfirmed)
        SetUnconfirmedMessageElement(element);
    PlaceElementByFilters(element);
    if (unconfirmed)
        AddUnconfirmedOnce(element, MTimeOf(message));
    RegisterSenderElement(element);
    return element;
}

void ImportReceivedMessages(const ImportScope& scope)
{
    const std::vector<uint32_t> incoming = IdsOf(scope.storeUser, "RIDs");
    if (incoming.empty())
        return;
    auto* imported = InterfaceOf<HVector>(GetIdList(scope.root, "RIDs"));
    const std::vector<uint32_t> known = IdsOf(scope.root, "RIDs");
    std::unordered_set<uint32_t> seen(known.begin(), known.end());
    for (uint32_t id : incoming) {
        if (!seen.insert(id).second)
            continue;
        imported->Add(HValue().SetInt(static_cast<int32_t>(id)));
        HObject* message = FindStoreMessage(id, true);
        if (message && !message->GetProperty("MTime")->IsEmpty())
            CreateReceivedElement(scope, message, HasReadTimes(message));
    }
}

// Changes after the user left the message are not shown to the user.
bool IsFrozenByLeaving(HTarget* element, HObject* message)
{
    if (!IsOutMessageElement(element))
        return false;
    const HValue* outTime = element->GetProperty("OutTime");
    return outTime->IsEmpty() || TimeOf(*outTime) < MTimeOf(message);
}

// The element's entry of its folder's what's-new list moves to the new
// change time.
void RefileWhatsNew(HTarget* element, int32_t mtime)
{
    HFolder* folder = GetElementFolder(element);
    if (!folder)
        return;
    if (!element->RemoveRelation("WFolder") || !GetFolderWhatsNewRelation(folder)->Add(MyFolderStamp(mtime), element))
        HTHROW(HServerException, kServerError);
}

void RefreshElement(HTarget* element, HObject* message)
{
    const HValue& mtime = *message->GetProperty("MTime");
    if (mtime.IsEmpty() || TimeOf(*element->GetProperty("MTime")) == TimeOf(mtime) ||
        IsFrozenByLeaving(element, message))
        return;
    const int32_t oldKey = GetElementMTime(element);
    const int32_t newKey = TimeOf(mtime);
    RefileWhatsNew(element, newKey);
    for (const char* name : kRefreshedProperties)
        element->SetProperty(name, *message->GetProperty(name));
    if (HasReadTimes(message))
        ReKeyUnconfirmedElement(oldKey, element->GetID(), newKey);
    if (element->GetProperty("FileCount")->IsEmpty()) {
        HVector* files = GetIdListOf(message, "FileIDs");
        element->SetProperty("FileCount", files ? files->GetCount() : 0);
    }
}

void RefreshMessageElements(const ImportScope& scope, const char* listName, bool sent)
{
    for (uint32_t id : IdsOf(scope.storeUser, listName)) {
        HObject* message = FindStoreMessage(id, true);
        HTarget* element = message ? FindElement(scope, message, sent) : nullptr;
        if (element)
            RefreshElement(element, message);
    }
}

// Out of the Trash into the folder the filters choose, unread again.
void BringBackFromTrash(HTarget* element)
{
    if (HFolder* folder = FindFilterFolder(element))
        MoveMyFolderElement(element->GetID(), folder);
    const bool wasRead = IsMyFolderElementRead(element);
    element->RemoveProperty("Read");
    element->RemoveProperty("ATime");
    HFolder* folder = GetElementFolder(element);
    if (wasRead && folder)
        folder->IncrementUnreadCount();
}

bool ApplyUpdated(const ImportScope& scope, HObject* message)
{
    if (!HasTimes(message) || !TakeStoreTime(scope, "AIDTimes", message->GetID()))
        return false;
    const bool unconfirmed = HasReadTimes(message) && GetMessageReadTime(message, scope.userID).IsEmpty();
    HTarget* element = FindElement(scope, message, false);
    if (!element)
        return CreateReceivedElement(scope, message, unconfirmed) != nullptr;
    SetOutMessageElement(element, false);
    if (IsMyFolderElementInTrash(element))
        BringBackFromTrash(element);
    // Changes made while the user was out reached no list of the user's:
    // coming back shows the message as it is now, from the Trash too.
    RefreshElement(element, message);
    if (unconfirmed) {
        SetUnconfirmedMessageElement(element);
        AddUnconfirmedOnce(element, GetElementMTime(element));
    }
    return true;
}

bool ApplyOut(const ImportScope& scope, HObject* message)
{
    if (!HasTimes(message) || !TakeStoreTime(scope, "OIDTimes", message->GetID()))
        return false;
    HTarget* element = FindElement(scope, message, false);
    if (!element)
        return true;
    SetOutMessageElement(element, true);
    if (HasReadTimes(message) && !IsConfirmedMessageElement(element))
        UnregisterUnconfirmedElement(element);
    const HValue& outTime = RecordEntry(message, "OutTimes", scope.userID);
    if (!outTime.IsEmpty())
        element->SetProperty("OutTime", outTime);
    return true;
}

// Taken back in and removed again: the later of the two store times wins.
void SyncUpdatedMessages(const ImportScope& scope)
{
    for (uint32_t id : IdsOf(scope.storeUser, "AIDs")) {
        HObject* message = FindStoreMessage(id, true);
        if (message && IsNotEarlier(RecordEntry(scope.storeUser, "AIDTimes", id),
                                    RecordEntry(scope.storeUser, "OIDTimes", id)))
            ApplyUpdated(scope, message);
    }
    for (uint32_t id : IdsOf(scope.storeUser, "OIDs")) {
        HObject* message = FindStoreMessage(id, true);
        if (message && IsNotEarlier(RecordEntry(scope.storeUser, "OIDTimes", id),
                                    RecordEntry(scope.storeUser, "AIDTimes", id)))
            ApplyOut(scope, message);
    }
}

// Both the sent and the received element of a deleted message go.
void RemoveDeletedMessageElements(const ImportScope& scope)
{
    auto* deleted = scope.storeUser ? InterfaceOf<HRecord>(scope.storeUser->GetObject("DIDs")) : nullptr;
    if (!deleted)
        return;
    std::vector<std::pair<uint32_t, HValue>> entries;
    for (auto position = deleted->GetValueList().GetHeadPosition(); position; position = position->pNext) {
        const auto* item = HRecord::ValueList::ItemAt(position);
        entries.emplace_back(item->GetNumber(), item->GetValue());
    }
    for (const auto& entry : entries) {
        // Named copies: lambdas cannot capture structured bindings in every compiler we build with.
        const uint32_t messageID = entry.first;
        const HValue& created = entry.second;
        std::vector<uint32_t> ids;
        FindElementByTime(scope.elements, created, [&](HObject* element) {
            if (GetElementStoreKind(element) == 0 && (IsMessageElementFor(element, messageID, false) ||
                                                      IsMessageElementFor(element, messageID, true)))
                ids.push_back(element->GetID());
            return false;
        });
        for (uint32_t id : ids) {
            if (!RemoveMyFolderElement(scope.elements, id, false))
                HTHROW(HServerException, kServerError);
        }
    }
}

} // namespace

int ImportNewMessagesToMyFolder()
{
    const ImportScope scope = OpenImportScope();
    if (!scope.storeUser)
        return 1;
    ImportReceivedMessages(scope);
    SyncUpdatedMessages(scope);
    RefreshMessageElements(scope, "WIDs", false);
    RefreshMessageElements(scope, "SIDs", true);
    RemoveDeletedMessageElements(scope);
    return 1;
}

bool ApplyUpdatedMessage(HObject* message)
{
    return ApplyUpdated(OpenImportScope(), message);
}

bool ApplyOutMessage(HObject* message)
{
    return ApplyOut(OpenImportScope(), message);
}
