// The personal-folder lookups (see MyFolderLookups.h).
#include "QVObject/myfolder/MyFolderLookups.h"

#include <cstring>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HDataObjectInfo.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Finds the objects that make up a user's personal folders: the cabinet, its lists and maps, the
// special folders, single elements and the relations between them. Nearly everything starts from
// the cabinet object, which demands a logged-in user, and goes down from there by name. Functions
// that begin with Find give null for something missing, while their Get counterparts throw or
// create it. The small tests on folders and elements rest on these lookups and on a few stored
// properties, chiefly "Name" and "ElementType".
constexpr int kNotFound = 501;
constexpr int kServerError = 101;

bool EqualsNoCase(const char* a, const char* b)
{
    // Null and empty texts equal nothing, not even each other, so a missing property never passes
    // for a type or a folder name.
    return a && b && *a && *b && CompareNoCase(a, b, -1, -1) == 0;
}

// Gives 501 when the relation is absent or is not a time-stamped map, so callers can use the
// result without a null test.
HTimeStampMap* GetMapRelation(HObject* owner, const char* name, const char* key)
{
    auto* map = dynamic_cast<HTimeStampMap*>(
        GetRelationObject(owner, name, RELATION_MAP, key, HMyFolderRelation::kClassName));
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

}  // namespace

namespace {

// R's child of that name as class T, made when missing; 501 when it is of
// another class.
template <class T>
T* GetRootChild(const char* name, int kind, const char* className)
{
    auto* child = dynamic_cast<T*>(GetChildObject(GetMyFolderObject(), name, kind, className));
    if (!child)
        HTHROW(HServerException, kNotFound);
    return child;
}

}  // namespace

int32_t GetMyFolderNow()
{
    return GetGeneralSystem()->GetRequestTime();
}

HValue MyFolderStamp(int32_t seconds)
{
    HValue value;
    value.SetTimeStamp(seconds);
    return value;
}

void StampMyFolderVersion(HObject* folder)
{
    if (folder)
        folder->SetProperty("Version", MyFolderStamp(GetMyFolderNow()));
}

HTarget* GetMyFolderObject()
{
    // Comes before any access to the personal data. Lookups that go through the cabinet inherit
    // this check and need none of their own.
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return InterfaceOf<HTarget>(GetChildObject(personal, "Cabinet", IFACE_TARGET, HTarget::kClassName));
}

HContainerList* GetMyFolderList()
{
    return GetRootChild<HContainerList>("Folders", IFACE_COLLECTION, HContainerList::kClassName);
}

HTimeStampMap* GetMyFolderElementMap()
{
    return GetRootChild<HTimeStampMap>("Elements", IFACE_MAP, HMyFolderMap::kClassName);
}

HContainerList* GetMyFolderFilterList()
{
    return GetRootChild<HContainerList>("Filters", IFACE_COLLECTION, HContainerList::kClassName);
}

HFolder* FindMyFolder(uint32_t id)
{
    // Id 0 stands for "no folder" and gives null without a search, as does an entry that is not a
    // folder.
    return id ? dynamic_cast<HFolder*>(GetMyFolderList()->GetByID(id)) : nullptr;
}

HFolder* GetMyFolder(uint32_t id)
{
    HFolder* folder = FindMyFolder(id);
    if (!folder)
        HTHROW(HServerException, kNotFound);
    return folder;
}

// The object passed in supplies just the store; the id is loaded from that store directly. A
// result therefore does not prove that the element is listed in that object, so a caller who needs
// that must check it separately.
HTarget* LoadMyFolderElement(HObject* object, uint32_t id)
{
    auto* stored = dynamic_cast<HPersist*>(object);
    if (!stored || !stored->GetStore() || !id)
        return nullptr;
    int found = 0;
    // Only an element: an id of a folder or list handed in as an element id
    // must not be moved or removed as one.
    auto* element = dynamic_cast<HTarget*>(stored->GetStore()->LoadObject(id, nullptr, &found));
    return element && !element->GetProperty("ElementType")->IsEmpty() ? element : nullptr;
}

HTarget* GetMyFolderElementFrom(HObject* object, uint32_t id)
{
    HTarget* element = LoadMyFolderElement(object, id);
    if (!element)
        HTHROW(HServerException, kNotFound);
    return element;
}

HTarget* FindMyFolderElement(uint32_t id)
{
    return LoadMyFolderElement(GetMyFolderElementMap(), id);
}

HTarget* GetMyFolderElement(uint32_t id)
{
    return GetMyFolderElementFrom(GetMyFolderElementMap(), id);
}

// Gives null while the folder has not been made. Use this for tests and comparisons, and
// GetSpecialMyFolder where the folder is needed.
HFolder* FindSpecialMyFolder(const char* name)
{
    return dynamic_cast<HFolder*>(GetMyFolderObject()->GetRelation(name, RELATION_PEER, nullptr));
}

HFolder* GetSpecialMyFolder(const char* name)
{
    // Special folders are made on first use, so even a plain request for the Inbox can write to
    // the store.
    if (HFolder* folder = FindSpecialMyFolder(name))
        return folder;
    HContainerList* folders = GetMyFolderList();
    auto* folder = dynamic_cast<HFolder*>(CreateObjectByClassName(HMyFolder::kClassName, folders));
    // The folder joins the general list and is then tied to the cabinet under its role. No "Name"
    // is set, and that is how IsSpecialMyFolder tells it from a user's folder; giving it one would
    // make it count as an ordinary folder.
    if (!folder || !folders->AddTail(folder) ||
        !GetMyFolderObject()->AddRelation(name, folder, "Cabinet", RELATION_PEER))
        HTHROW(HServerException, kServerError);
    return folder;
}

HFolder* GetMyFolderInbox() { return GetSpecialMyFolder("Inbox"); }
HFolder* GetMyFolderSent() { return GetSpecialMyFolder("Sent"); }
HFolder* GetMyFolderUnsent() { return GetSpecialMyFolder("Unsent"); }
HFolder* GetMyFolderTrash() { return GetSpecialMyFolder("Trash"); }
HFolder* GetMyFolderRoot() { return GetSpecialMyFolder("Root"); }

HFolder* GetElementFolder(HObject* element)
{
    HTarget* target = InterfaceOf<HTarget>(element);
    // Reads the "Folder" link alone and takes "WFolder" to agree with it. Null means the element
    // lies in no folder.
    return target ? dynamic_cast<HFolder*>(target->GetRelation("Folder", RELATION_MAP_LINK, nullptr)) : nullptr;
}

bool IsMyFolderElementInTrash(HObject* element)
{
    HFolder* folder = GetElementFolder(element);
    HFolder* trash = FindSpecialMyFolder("Trash");
    // The test for a folder matters: with an element in no folder and no Trash made yet, both
    // pointers are null and would compare equal.
    return folder && folder == trash;
}

bool IsMyFolderTrash(uint32_t id)
{
    HFolder* trash = FindSpecialMyFolder("Trash");
    return id && trash && trash->GetID() == id;
}

bool IsRootMyFolder(HObject* folder)
{
    HFolder* root = FindSpecialMyFolder("Root");
    return folder && root && folder->GetID() == root->GetID();
}

bool IsRootMyFolderID(uint32_t id)
{
    HFolder* root = FindSpecialMyFolder("Root");
    // Id 0 counts as Root even before Root exists, whereas IsMyFolderTrash answers false for 0.
    return id == 0 || (root && root->GetID() == id);
}

bool IsSpecialMyFolder(HObject* folder)
{
    return folder && folder->GetProperty("Name")->IsEmpty();
}

bool IsSpecialMyFolderID(uint32_t id)
{
    // An unknown id does not give false here: GetMyFolder throws 501.
    return id == 0 || IsSpecialMyFolder(GetMyFolder(id));
}

bool IsMessageElement(HObject* element)
{
    return element && EqualsNoCase(element->GetProperty("ElementType")->GetText(), "Message");
}

bool IsMemoElement(HObject* element)
{
    return element && EqualsNoCase(element->GetProperty("ElementType")->GetText(), "Memo");
}

int GetElementStoreKind(HObject* element)
{
    // 0 is the answer for anything that is not a message, including null, so
    // GetElementDatabaseType also gives 0 for an unknown id.
    if (!IsMessageElement(element))
        return 0;
    const char* type = element->GetProperty("DatabaseType")->GetText();
    return GetDatabaseTypeIndex(type ? type : "");
}

int GetElementDatabaseType(uint32_t id)
{
    return GetElementStoreKind(FindMyFolderElement(id));
}

// Turns a caller's folder value into an id. The number 17 gives 17, the text "trash" gives the id
// of the Trash in any letter case, and an empty value or the number 0 gives the Inbox. The text
// "17" is not read as a number and counts as an unknown name.
uint32_t ResolveMyFolder(const HValue& value, bool strict)
{
    if (value.GetTag() == HValue::kInteger && value.GetInt() != 0)
        return value.GetDWord();
    if (value.IsEmpty() || value.GetTag() == HValue::kInteger)
        return GetMyFolderInbox()->GetID();
    static const char* const kSpecialNames[] = {"Inbox", "Sent", "Unsent", "Trash", "Root"};
    for (const char* name : kSpecialNames) {
        if (EqualsNoCase(value.GetText(), name))
            return GetSpecialMyFolder(name)->GetID();
    }
    if (strict)
        HTHROW(HServerException, kNotFound);
    // 0 reports an unknown name to a caller that is not strict. Other functions take 0 as Root or
    // as no folder, so test for it before passing it on.
    return 0;
}

HTimeStampMap* GetFolderElementRelation(HObject* folder)
{
    // The third argument names the link on the element that leads back to the folder. It has to be
    // the one GetElementFolder reads.
    return GetMapRelation(folder, "Elements", "Folder");
}

HTimeStampMap* GetFolderWhatsNewRelation(HObject* folder)
{
    // The folder's second index, with a back link of its own, so that an element can stand in both
    // maps at once.
    return GetMapRelation(folder, "WhatsNew", "WFolder");
}

HTimeStampMap* GetTrashDeletesRelation()
{
    // Creates the Trash when there is none yet.
    return GetMapRelation(GetMyFolderTrash(), "Deletes", "DFolder");
}

HContainerList* GetMemoRelation()
{
    auto* list = dynamic_cast<HContainerList*>(
        GetRelationObject(GetMyFolderObject(), "Memos", RELATION_LIST, "Memos", HRelationList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HTimeStampMap* GetUnconfirmedRelation()
{
    // Does not go through GetMapRelation because this relation is of class HTimeStampRelation and
    // belongs to the cabinet, not to a folder.
    auto* map = dynamic_cast<HTimeStampMap*>(GetRelationObject(GetMyFolderObject(), "UnconfirmedMessages",
                                                               RELATION_MAP, "cab", HTimeStampRelation::kClassName));
    if (!map)
        HTHROW(HServerException, kNotFound);
    return map;
}

HObject* GetSenderMap()
{
    // The map lies beside the cabinet, not in it, so the login check of GetMyFolderObject is not
    // passed on the way and is made here.
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return GetChildObject(personal, "Users", IFACE_MAP, "DWordMap");
}

HTarget* GetSenderObject(uint32_t userID)
{
    HObject* map = GetSenderMap();
    HMap* users = InterfaceOf<HMap>(map);
    HValue key;
    // The id is stored as a signed number, so one above 2147483647 becomes a negative key:
    // 4294967295 is kept as -1. Other code that reads this map must convert ids the same way.
    key.SetInt(static_cast<int32_t>(userID));
    if (auto* sender = InterfaceOf<HTarget>(users->Lookup(key)))
        return sender;
    HPersist* sender = CreateObjectByClassName(HTarget::kClassName, map);
    // An object for a new sender is entered at once, so the next call for the same user finds it.
    if (!users->Add(key, sender))
        HTHROW(HServerException, kServerError);
    return InterfaceOf<HTarget>(sender);
}

HValues* GetSubscribeSet()
{
    return GetSubscribeSetOf(GetMyFolderObject());
}

HTarget* GetMyFolderConfig()
{
    // The settings hang under "Config" and not under "Personal", so this lookup does not ask for a
    // logged-in user.
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return InterfaceOf<HTarget>(GetChildObject(config, "MyFolder", IFACE_TARGET, HTarget::kClassName));
}

// Makes an element and enters it in the given map, but in no folder; the caller still has to place
// it. With a null className the usual element class is used.
HTarget* CreateMyFolderElement(HTimeStampMap* map, const char* elementType, int32_t ctime, int32_t mtime,
                               const char* className)
{
    auto* element = InterfaceOf<HTarget>(
        CreateObjectByClassName(className ? className : HMyFolderElement::kClassName, map));
    if (!element)
        HTHROW(HServerException, kServerError);
    // Must not be empty, because LoadMyFolderElement refuses an object without it and the element
    // could not be found by id.
    element->SetProperty("ElementType", elementType);
    element->SetProperty("CTime", MyFolderStamp(ctime));
    element->SetProperty("MTime", MyFolderStamp(mtime));
    // The map key has to equal the stored "CTime", since IsMyFolderElementSubscribed uses that
    // property to find the rows of the same message.
    if (!map->Add(MyFolderStamp(ctime), element))
        HTHROW(HServerException, kServerError);
    return element;
}

int32_t GetElementCTime(HObject* element)
{
    return element->GetProperty("CTime")->GetTimeStamp();
}

int32_t GetElementMTime(HObject* element)
{
    const HValue* mtime = element->GetProperty("MTime");
    // An element without a change time is treated as last changed when it was created.
    return mtime->IsEmpty() ? GetElementCTime(element) : mtime->GetTimeStamp();
}
