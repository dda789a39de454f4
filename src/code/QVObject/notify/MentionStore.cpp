// The notification list's layout and its small operations (see
// MentionStore.h). An entry changes lists by dropping its id from one and
// appending it to the other, so the same stored objects serve for the life
// of the list.
#include "QVObject/notify/MentionStore.h"

#include <string>

#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/btree/HDWordMap.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNotMade = 502;

HContainerList* ChildList(HObject* owner, const char* name)
{
    auto* list = dynamic_cast<HContainerList*>(
        GetChildObject(owner, name, IFACE_COLLECTION, HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HMap* ChildMap(HObject* owner, const char* name, const char* className)
{
    return InterfaceOf<HMap>(GetChildObject(owner, name, IFACE_MAP, className));
}

// The applications whose entries keep the order they were linked in.
bool IsOrderedApplication(const char* name)
{
    for (const char* ordered : {"Customapp", "Schedule", "PhoneMemo", "Workflow"})
        if (StrICmp(name, ordered) == 0)
            return true;
    return false;
}

HValue NameKey(const char* name)
{
    return HValue().SetString(name);
}

HValue DatabaseKey(uint32_t dbid)
{
    return HValue().SetInt(static_cast<int32_t>(dbid));
}

} // namespace

namespace HAlertLogic {

HTarget* GetMentionObject()
{
    RequireLoginUser();
    HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
    return InterfaceOf<HTarget>(GetChildObject(personal, "Mention", IFACE_TARGET, HTarget::kClassName));
}

HContainerList* GetNotifications()
{
    return ChildList(GetMentionObject(), "Notifications");
}

HContainerList* GetOldNotifications()
{
    return ChildList(GetMentionObject(), "OldNotifications");
}

HMap* GetKeyMap(HObject* mention)
{
    return InterfaceOf<HMap>(
        GetRelationObject(mention, "KeyMap", RELATION_MAP, "Mention", HUniqueStringRelation::kClassName));
}

HMap* GetApplications()
{
    return ChildMap(GetMentionObject(), "Applications", HUniqueStringMap::kClassName);
}

HMap* GetLibraries()
{
    return ChildMap(GetMentionObject(), "Libraries", HDWordMap::kClassName);
}

HTarget* FindApplication(const char* name)
{
    return name ? InterfaceOf<HTarget>(GetApplications()->Lookup(NameKey(name))) : nullptr;
}

HTarget* AddApplication(const char* name)
{
    HMap* applications = GetApplications();
    auto* application = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, GetMentionObject()));
    application->SetProperty("Name", name);
    if (!IsOrderedApplication(name))
        application->SetProperty("UseMap", HValue().SetInt(1));
    return applications->Add(NameKey(name), application) ? application : nullptr;
}

HTarget* FindLibrary(uint32_t dbid)
{
    return InterfaceOf<HTarget>(GetLibraries()->Lookup(DatabaseKey(dbid)));
}

HTarget* AddLibrary(uint32_t dbid)
{
    HMap* libraries = GetLibraries();
    auto* library = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, GetMentionObject()));
    library->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(dbid)));
    return libraries->Add(DatabaseKey(dbid), library) ? library : nullptr;
}

HObject* GetApplicationRelation(HTarget* application)
{
    if (application->GetProperty("UseMap")->GetInt() == 1)
        return GetRelationObject(application, "NotificationMap", RELATION_MAP, "Application",
                                 HTimeStampRelation::kClassName);
    return GetRelationObject(application, "ApplicationToNotification", RELATION_LIST, "Application",
                             HRelationList::kClassName);
}

HObject* GetLibraryRelation(HTarget* library)
{
    return GetRelationObject(library, "LibraryToNotification", RELATION_LIST, "Library", HRelationList::kClassName);
}

HObject* GetNotificationMap(const char* name)
{
    HTarget* application = FindApplication(name);
    return application ? GetApplicationRelation(application) : nullptr;
}

HObject* GetLibraryNotifications(uint32_t dbid)
{
    HTarget* library = FindLibrary(dbid);
    return library ? GetLibraryRelation(library) : nullptr;
}

HIterator* IterateRelation(HObject* relation, bool fromLast)
{
    if (HMap* map = InterfaceOf<HMap>(relation)) {
        relation->SetProperty("CanIterate", HValue().SetInt(1));
        relation->SetProperty("Reverse", HValue().SetInt(1));
        return map->Iterate();
    }
    HCollection* list = InterfaceOf<HCollection>(relation);
    if (!list)
        return nullptr;
    // The direction stays with the loaded list, so every walk sets it.
    relation->SetProperty("Reverse", HValue().SetInt(fromLast ? 1 : 0));
    return list->GetIterator();
}

HTarget* TakeNotificationEntry(HContainerList* notifications)
{
    HContainerList* pool = GetOldNotifications();
    if (pool->IsEmpty()) {
        auto* made = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, notifications));
        if (!made || !notifications->AddTail(made))
            HTHROW(HServerException, kNotMade);
        return made;
    }
    auto* entry = dynamic_cast<HTarget*>(pool->GetTail());
    if (!entry || entry->GetID() == 0 || !pool->Detach(entry) || !notifications->AddStored(entry))
        HTHROW(HServerException, kNotMade);
    return entry;
}

int RecycleNotification(HContainerList* notifications, uint32_t entryID)
{
    HContainerList* pool = GetOldNotifications();
    auto* entry = dynamic_cast<HTarget*>(entryID ? notifications->GetByID(entryID) : nullptr);
    if (!entry || !notifications->Detach(entry) || !pool->AddStored(entry))
        HTHROW(HServerException, kNotFound);
    entry->RemoveAllProperties();
    // Every link an entry can have, so that a pooled entry is blank
    // whatever item it served.
    for (const char* link : {"Mention", "KeyMap", "Application", "Library"})
        entry->RemoveRelation(link);
    return 1;
}

int LinkToApplication(const char* name, HTarget* entry)
{
    HTarget* application = FindApplication(name);
    if (!application)
        application = AddApplication(name);
    if (!application)
        return 0;
    HObject* relation = GetApplicationRelation(application);
    if (application->GetProperty("UseMap")->GetInt() == 1) {
        HMap* map = InterfaceOf<HMap>(relation);
        return map ? map->Add(HValue().SetTimeStamp(entry->GetProperty("MTime")->GetInt()), entry) : 0;
    }
    HCollection* list = InterfaceOf<HCollection>(relation);
    return list ? list->AddTail(entry) : 0;
}

int LinkToLibrary(uint32_t dbid, HTarget* entry)
{
    HTarget* library = FindLibrary(dbid);
    if (!library)
        library = AddLibrary(dbid);
    HCollection* list = library ? InterfaceOf<HCollection>(GetLibraryRelation(library)) : nullptr;
    return list ? list->AddHead(entry) : 0;
}

int TrimNotifications()
{
    HContainerList* notifications = GetNotifications();
    int recycled = 0;
    while (notifications->GetCount() > kNotificationLimit) {
        const HContainerList::Position oldest = notifications->GetMembers().GetHeadPosition();
        RecycleNotification(notifications, HContainerList::MemberList::ItemAt(oldest)->GetID());
        ++recycled;
    }
    return recycled;
}

} // namespace HAlertLogic
