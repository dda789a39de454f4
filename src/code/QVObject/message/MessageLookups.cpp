// Message and element lookups (see MessageLookups.h).
#include "QVObject/message/MessageLookups.h"

#include <cstring>

#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HDataObjectInfo.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;
constexpr int kNotFound = 501;
constexpr const char* kAlertMarker = "?page=MyFolderMessageView";

const char* StoreName(bool isPrivate)
{
    return isPrivate ? "Message" : "Forum";
}

const char* TreeName(bool isPrivate)
{
    return isPrivate ? "PrivateMessages" : "PublicMessages";
}

bool IsDistributed(int32_t dbid, bool isPrivate)
{
    return dbid != 0 && isPrivate;
}

// A store that has no file is missing, not an error.
HObject* RequireStore(bool isPrivate)
{
    HObject* store = GetMessageStore(isPrivate);
    if (!store)
        HTHROW(HServerException, kNotFound);
    return store;
}


} // namespace

bool IsMessageElementFor(HObject* element, uint32_t messageID, bool sent)
{
    return std::strcmp(element->GetProperty("ElementType")->GetString(), "Message") == 0 &&
           (element->GetProperty("Sent")->GetInt() != 0) == sent &&
           element->GetProperty("EID")->GetDWord() == messageID;
}

HObject* GetMessageStore(bool isPrivate)
{
    return GetSystem()->GetObject(StoreName(isPrivate));
}

HObject* GetMessageTreeOf(HObject* store, bool isPrivate)
{
    return GetChildObject(store, TreeName(isPrivate), IFACE_COLLECTION, "TreeSet");
}

HObject* GetMessageTree(bool isPrivate)
{
    return GetMessageTreeOf(RequireStore(isPrivate), isPrivate);
}

HObject* GetMessageStoreByDB(int32_t dbid, bool isPrivate)
{
    return IsDistributed(dbid, isPrivate) ? GetMessageDatabaseRoot(dbid) : RequireStore(isPrivate);
}

HObject* GetMessageTreeByDB(int32_t dbid, bool isPrivate)
{
    return IsDistributed(dbid, isPrivate) ? GetDistributedPrivateMessages(dbid) : GetMessageTree(isPrivate);
}

HObject* FindStoreMessage(uint32_t id, bool isPrivate)
{
    HObject* store = GetMessageStore(isPrivate);
    auto* tree = store ? InterfaceOf<HCollection>(GetMessageTreeOf(store, isPrivate)) : nullptr;
    return tree && id != 0 ? tree->GetByID(id) : nullptr;
}

bool IsDistributedMessage(HObject* message)
{
    const char* type = message->GetProperty("DatabaseType")->GetString();
    return type && std::strcmp(type, kDistributedType) == 0;
}

HObject* FindMessage(int32_t dbid, uint32_t id, bool isPrivate)
{
    return IsDistributed(dbid, isPrivate) ? FindDistributedMessage(dbid, id) : FindStoreMessage(id, isPrivate);
}

HObject* GetStoreMessage(uint32_t id, bool isPrivate)
{
    return GetItemByID(GetMessageTree(isPrivate), id, IFACE_TARGET);
}

HObject* GetMessageByDB(int32_t dbid, uint32_t id, bool isPrivate)
{
    return IsDistributed(dbid, isPrivate) ? GetDistributedMessage(dbid, id) : GetStoreMessage(id, isPrivate);
}

HObject* GetStoreUsers(bool isPrivate)
{
    return GetChildObject(RequireStore(isPrivate), "Users", IFACE_MAP, "DWordMap");
}

namespace {

HValue UserKey(uint32_t userID)
{
    HValue key;
    key.SetInt(static_cast<int32_t>(userID));
    return key;
}

HObject* GetUserObjectOf(HObject* storeUsers, uint32_t userID)
{
    auto* users = InterfaceOf<HMap>(storeUsers);
    if (!users)
        HTHROW(HServerException, kListMissing);
    const HValue key = UserKey(userID);
    if (HObject* found = users->Lookup(key))
        return found;
    users->Add(key, CreateObjectByClassName(HTarget::kClassName, storeUsers));
    HObject* user = users->Lookup(key);
    if (!user)
        HTHROW(HServerException, kListMissing);
    return user;
}

} // namespace

HObject* GetStoreUserObject(uint32_t userID, bool isPrivate)
{
    return GetUserObjectOf(GetStoreUsers(isPrivate), userID);
}

HObject* GetLiveStoreUserObject(HObject* systemUsers, HObject* storeUsers, uint32_t userID)
{
    // Without the system's user list nobody can be told gone.
    auto* system = InterfaceOf<HCollection>(systemUsers);
    if (!system || (userID != 0 && system->GetByID(userID)))
        return GetUserObjectOf(storeUsers, userID);
    auto* users = InterfaceOf<HMap>(storeUsers);
    const HValue key = UserKey(userID);
    if (users && users->Lookup(key))
        users->RemoveKey(key);
    return nullptr;
}

HObject* GetIdList(HObject* object, const char* name)
{
    return GetChildObject(object, name, IFACE_VECTOR, "Items");
}

HObject* GetUserIdList(uint32_t userID, const char* name)
{
    return GetIdList(GetStoreUserObject(userID, true), name);
}

HObject* PushIdToUserList(HObject* systemUsers, HObject* storeUsers, uint32_t userID, uint32_t messageID,
                          const char* listName)
{
    HObject* user = GetLiveStoreUserObject(systemUsers, storeUsers, userID);
    if (!user)
        return nullptr;
    auto* list = InterfaceOf<HVector>(GetIdList(user, listName));
    const HValue id = HValue().SetInt(static_cast<int32_t>(messageID));
    list->RemoveEqual(id);
    list->InsertAt(0, id);
    return user;
}

HObject* PushIdToUserList(uint32_t userID, uint32_t messageID, const char* listName)
{
    return PushIdToUserList(GetSystem()->GetObject("Users"), GetStoreUsers(true), userID, messageID, listName);
}

HObject* GetDeletedIdRecord(HObject* storeObject)
{
    return GetChildObject(storeObject, "DIDs", IFACE_RECORD, "Record");
}

HObject* FindElementByTime(HObject* elementMap, const HValue& created, const std::function<bool(HObject*)>& accept)
{
    auto* map = InterfaceOf<HMap>(elementMap);
    auto* entries = map ? InterfaceOf<HCollection>(map->Lookup(created)) : nullptr;
    if (!entries)
        HTHROW(HServerException, kListMissing);
    for (HIterator* walk = entries->GetIterator(); walk && walk->HasNext();) {
        HObject* element = walk->GetNext();
        if (element && accept(element))
            return element;
    }
    return nullptr;
}

HObject* FindMessageElementByTime(HObject* elementMap, uint32_t messageID, const HValue& created, bool sent)
{
    return FindElementByTime(elementMap, created, [&](HObject* element) {
        return IsMessageElementFor(element, messageID, sent) &&
               GetDatabaseTypeIndex(element->GetProperty("DatabaseType")->GetString()) == HDataObjectInfo::kOrdinary;
    });
}

HObject* FindMessageElement(HObject* elementMap, HObject* message, bool sent)
{
    return FindMessageElementByTime(elementMap, message->GetID(), *message->GetProperty("CTime"), sent);
}

namespace {

HObject* LoginElementMap()
{
    return GetMessageHooks().getElementMap ? GetMessageHooks().getElementMap() : nullptr;
}

bool IsInTrash(HObject* element)
{
    MessageHooks& hooks = GetMessageHooks();
    HObject* folder = hooks.getElementFolder ? hooks.getElementFolder(element) : nullptr;
    return folder && hooks.isTrashFolder && hooks.isTrashFolder(folder);
}

uint32_t IDOf(HObject* object)
{
    return object ? object->GetID() : 0;
}

} // namespace

uint32_t GetElementID(uint32_t elementID, int32_t dbid, uint32_t messageID)
{
    HObject* message = FindMessage(dbid, messageID, true);
    HObject* map = message ? LoginElementMap() : nullptr;
    if (!map)
        return 0;
    const HValue& created = *message->GetProperty("CTime");
    HObject* received = FindMessageElementInFolder(map, dbid, messageID, created, false);
    HObject* sent = FindMessageElementInFolder(map, dbid, messageID, created, true);
    if (elementID != 0 && (IDOf(received) == elementID || IDOf(sent) == elementID))
        return elementID;
    if (!received || (sent && IsInTrash(received) && !IsInTrash(sent)))
        return IDOf(sent);
    return received->GetID();
}

bool CollectMessageElements(int32_t dbid, uint32_t messageID, bool firstOnly, MessageElements& result)
{
    HObject* message = GetMessageByDB(dbid, messageID, true);
    HObject* map = LoginElementMap();
    if (!map)
        return false;
    const HValue& created = *message->GetProperty("CTime");
    MessageElements found;
    found.receivedID = IDOf(FindMessageElementInFolder(map, dbid, messageID, created, false));
    if (!firstOnly || found.receivedID == 0)
        found.sentID = IDOf(FindMessageElementInFolder(map, dbid, messageID, created, true));
    if (found.receivedID == 0 && found.sentID == 0)
        return false;
    found.dbid = dbid;
    found.messageID = messageID;
    found.message = message;
    found.created = created.GetTimeStamp();
    result = found;
    return true;
}

bool ReadMessageElement(uint32_t messageID)
{
    HObject* message = FindStoreMessage(messageID, true);
    HObject* map = message ? LoginElementMap() : nullptr;
    HObject* element = map ? FindMessageElement(map, message, false) : nullptr;
    return element && GetMessageHooks().markElementRead && GetMessageHooks().markElementRead(element);
}

int32_t GetDeleteMax(bool bulletin)
{
    return bulletin ? 10000 : 100;
}

HBasicString<> GetAlertURL(const char* text)
{
    const char* marker = text ? std::strstr(text, kAlertMarker) : nullptr;
    return HBasicString<>(marker ? marker + std::strlen(kAlertMarker) : text ? text : "");
}
