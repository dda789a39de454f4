// External notifications (see ExternalNotify.h). A notification is posted
// only once its key is known to be usable, so a refused post leaves the
// lists and the pool as they were.
#include "QVObject/notify/ExternalNotify.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/StoredStamp.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// The four-digit and shorter codes go out through HServerException, kDomainTaken through
// HQVException, so a caller that wants to report a taken domain has to catch a different type than
// for a failed lookup or creation.
constexpr int kNotFound = 501;
constexpr int kNotMade = 502;
constexpr int kNoSystem = 101;
constexpr int kBadInput = 10204;
constexpr int kDomainTaken = 15201;
constexpr int32_t kDefaultSaveDays = 5;
constexpr int32_t kCleanUpInterval = 300;
constexpr int32_t kKeptCount = 999;
constexpr int32_t kMostRecycled = 10;
// The back-links a notification has to the three indexes.
constexpr const char* kNamed = "NamedNotifys";
constexpr const char* kNew = "NewNotifys";
constexpr const char* kAppNew = "AppNewNotifys";

// A null string becomes "", so callers can compare or join the result without a null check, and
// the copy does not depend on the property staying as it is.
std::string TextOf(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

HObject* PersonalConfig()
{
    return GetChildObject(HAlertLogic::GetSignedInPersonal(), "Config", IFACE_TARGET, HTarget::kClassName);
}

// Makes the list when it is missing, so code that should leave the store unchanged reads through
// GetObject instead. A child that is no HContainerList ends in 501 rather than in a null result.
HContainerList* ChildList(HObject* parent, const char* name)
{
    auto* list = dynamic_cast<HContainerList*>(
        GetChildObject(parent, name, IFACE_COLLECTION, HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

// Turns a missing map interface into 502, so callers can chain Add, Lookup or Iterate on the
// result without a check of their own.
HMap* MapOf(HObject* object)
{
    HMap* map = InterfaceOf<HMap>(object);
    if (!map)
        HTHROW(HServerException, kNotMade);
    return map;
}

// Config/"Notify" when it exists; nothing is made.
HObject* ExistingNotifyConfig()
{
    HObject* config = GetGeneralSystem()->GetObject("Config");
    return config ? config->GetObject("Notify") : nullptr;
}

// Null stands for a missing Config, a missing "Notify" and a missing list alike. The uniqueness
// test, the text listing and the deletion treat it as an empty list, while ModifyAllowDomain
// reports 501.
HContainerList* ExistingAllowDomains()
{
    HObject* notify = ExistingNotifyConfig();
    return notify ? dynamic_cast<HContainerList*>(notify->GetObject("AllowDomains")) : nullptr;
}

// Runs before the list is read or made. The order decides which error wins: a caller who is not
// the administrator gets the rights error even when the domain is empty too.
void RequireAllowDomainChange(const char* domain)
{
    RequireAdministratorID();
    RequireFormPost();
    if (!domain || !*domain)
        HTHROW(HServerException, kBadInput);
}

HTarget* FindOrAddApplication(const std::string& name)
{
    if (HTarget* application = HNotifyLogic::FindNotifyApplication(name.c_str()))
        return application;
    HObject* applications = HNotifyLogic::GetNotifyApplications();
    auto* application = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, applications));
    // The application is entered in the map before it gets its "Name", and both use the same text.
    // FindNotifyApplication looks up by the map key, so changing "Name" alone would not rename the
    // application.
    if (!application || !MapOf(applications)->Add(HValue().SetString(name.c_str()), application))
        HTHROW(HServerException, kNotMade);
    application->SetProperty("Name", name.c_str());
    return application;
}

// The notification of the key, else the pool's first, else a new one; each
// in "Notifys".
HTarget* TakeNotification(HObject* existing)
{
    // A refreshed notification is the same object in the same place of "Notifys", so its id stays
    // valid for whoever holds it.
    if (auto* target = dynamic_cast<HTarget*>(existing))
        return target;
    HContainerList* notifys = HNotifyLogic::GetNotifys();
    HContainerList* pool = HNotifyLogic::GetOldNotifys();
    if (auto* pooled = dynamic_cast<HTarget*>(pool->GetHead())) {
        // Detaching comes before adding, so the object leaves the pool before it enters "Notifys".
        // It still carries the properties of its former use; PostExternalNotification clears them.
        if (!pool->Detach(pooled) || !notifys->AddStored(pooled))
            HTHROW(HServerException, kNotMade);
        return pooled;
    }
    auto* fresh = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, notifys));
    if (!fresh || !notifys->AddTail(fresh))
        HTHROW(HServerException, kNotMade);
    return fresh;
}

// Enters the notification anew under the key, dropping its old entry first.
void Register(HTarget* notification, HObject* index, const char* backLink, const HValue& key)
{
    // A refreshed notification is still in this index, possibly under an earlier receive time, and
    // would stay listed there if the old relation were kept. A recycled one lost its relations on
    // the way to the pool and goes straight to Add.
    if (notification->GetRelation(backLink))
        notification->RemoveRelation(backLink);
    if (!MapOf(index)->Add(key, notification))
        HTHROW(HServerException, kNotMade);
}

// The first moment of the local day days before the request's day.
int32_t ThresholdDay(int32_t now, int32_t days)
{
    const time_t stamp = now;
    std::tm day{};
    localtime_r(&stamp, &day);
    // The day may drop to zero or below; mktime carries it into the previous month. With days 5,
    // 10 March 15:30 gives 5 March 00:00, and 3 March gives day -2, which is 26 February in a year
    // without a leap day.
    day.tm_mday -= days;
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    // The daylight saving flag from localtime_r belongs to the request's day. With -1, mktime
    // works it out for the target day, so midnight stays midnight when the clocks changed in
    // between.
    day.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&day));
}

} // namespace

namespace HNotifyLogic {

bool IsUsable()
{
    HObject* notify = ExistingNotifyConfig();
    return !notify || notify->GetProperty("DenyUse")->GetInt() == 0;
}

bool IsUsedByUser() { return PersonalConfig()->GetProperty("NoUseNotify")->GetInt() == 0; }

void SetUseNotify(int flag)
{
    // The stored property is the negation of the flag: SetUseNotify(1) stores false, which
    // IsUsedByUser reads as 0 and answers with true.
    PersonalConfig()->SetProperty("NoUseNotify", flag != 0 ? GetFalseValue() : GetTrueValue());
}

int32_t GetNotifySaveDays()
{
    const int32_t days = PersonalConfig()->GetProperty("NotifySaveDays")->GetInt();
    return days > 0 ? days : kDefaultSaveDays;
}

// The making counterpart of ExistingNotifyConfig. Here AddAllowDomain uses it, after its checks
// have passed, so a refused domain does not create "Notify".
HTarget* GetNotifyConfig()
{
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return InterfaceOf<HTarget>(GetChildObject(config, "Notify", IFACE_TARGET, HTarget::kClassName));
}

uint32_t AddAllowDomain(const char* protocol, const char* domain)
{
    RequireAllowDomainChange(domain);
    // Checked before the entry is created, so a duplicate leaves no empty entry behind. The 0
    // exempts no entry from the comparison.
    if (!IsAllowDomainUnique(protocol, domain, 0))
        HTHROW(HQVException, kDomainTaken);
    HContainerList* domains = ChildList(GetNotifyConfig(), "AllowDomains");
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, domains));
    if (!entry || !domains->AddTail(entry))
        HTHROW(HServerException, kNotMade);
    entry->SetProperty("Protocol", protocol ? protocol : "");
    entry->SetProperty("Domain", domain);
    return entry->GetID();
}

bool ModifyAllowDomain(uint32_t id, const char* protocol, const char* domain)
{
    RequireAllowDomainChange(domain);
    HContainerList* domains = ExistingAllowDomains();
    HObject* entry = domains ? domains->GetByID(id) : nullptr;
    if (!entry)
        HTHROW(HServerException, kNotFound);
    // Passing the entry's own id lets it be saved with an unchanged domain, or with a change of
    // letter case alone, without counting as its own duplicate.
    if (!IsAllowDomainUnique(protocol, domain, id))
        HTHROW(HQVException, kDomainTaken);
    entry->SetProperty("Protocol", protocol ? protocol : "");
    entry->SetProperty("Domain", domain);
    return true;
}

bool DeleteAllowDomain(uint32_t id)
{
    // The rights and form checks are repeated here because RequireAllowDomainChange also demands a
    // domain, and a deletion has just an id.
    RequireAdministratorID();
    RequireFormPost();
    HContainerList* domains = ExistingAllowDomains();
    return !domains || domains->RemoveByID(id) != 0;
}

bool IsAllowDomainUnique(const char* protocol, const char* domain, uint32_t exceptId)
{
    HContainerList* domains = ExistingAllowDomains();
    if (!domains)
        return true;
    // Protocol and domain compare as two fields: joined, "http" with
    // "sexample.com" would pass for "https" with "example.com".
    for (HIterator* walk = domains->GetIterator(); walk->HasNext();) {
        HObject* entry = walk->GetNext();
        // A null protocol or domain compares as "", matching how a null protocol is stored. The
        // entry named by exceptId is passed over even when both fields match, and the walk goes on
        // to the others.
        if (StrICmp(TextOf(entry, "Protocol").c_str(), protocol ? protocol : "") == 0 &&
            StrICmp(TextOf(entry, "Domain").c_str(), domain ? domain : "") == 0 &&
            (exceptId == 0 || entry->GetID() != exceptId))
            return false;
    }
    return true;
}

std::string GetAllowDomainText(HObject* entry) { return TextOf(entry, "Protocol") + TextOf(entry, "Domain"); }

std::vector<std::string> GetAllowDomainTexts()
{
    std::vector<std::string> texts;
    HContainerList* domains = ExistingAllowDomains();
    if (!domains)
        return texts;
    for (HIterator* walk = domains->GetIterator(); walk->HasNext();) {
        if (HObject* entry = walk->GetNext())
            texts.push_back(GetAllowDomainText(entry));
    }
    return texts;
}

std::string MakeNotifyKey(const std::string& appName, const std::string& uniqueID, const std::string& url)
{
    // The empty result is the signal for an unusable key, which PostExternalNotification turns
    // into 502.
    if (appName.empty() || (uniqueID.empty() && url.empty()))
        return "";
    // The unique id wins when both are given. For application "Mail" without an id, "/a?id=7#c2"
    // gives "Mail-/a?id=7", so links to different places of one page share a notification. Without
    // "#", find returns npos and substr keeps the whole URL.
    return appName + "-" + (uniqueID.empty() ? url.substr(0, url.find('#')) : uniqueID);
}

uint32_t PostExternalNotification(const HExternalNotification& data)
{
    RequireLoginUser();
    const std::string key = MakeNotifyKey(data.appName, data.uniqueID, data.url);
    if (key.empty())
        HTHROW(HServerException, kNotMade);
    // Must come before the lookup: the cleanup may recycle the very notification of this key, and
    // one looked up earlier would then be used while it sits in the pool.
    CleanUpExternalNotifications();
    GetNotifys();
    HObject* named = GetNamedNotifys();
    HObject* received = GetNewNotifys();
    HObject* existing = MapOf(named)->Lookup(HValue().SetString(key.c_str()));
    // An equal time counts as already known. With a stored "CTime" of 1000, an event of 1000
    // returns the id unchanged, and one of 1001 refreshes the notification and moves it to its new
    // receive time.
    if (existing && StoredStamp(existing, "CTime") >= data.notifyTime)
        return existing->GetID();

    HTarget* notification = TakeNotification(existing);
    Register(notification, named, kNamed, HValue().SetString(key.c_str()));
    Register(notification, received, kNew, HValue().SetTimeStamp(data.receiveTime));
    Register(notification, GetAppNewNotifys(FindOrAddApplication(data.appName)), kAppNew,
             HValue().SetTimeStamp(data.receiveTime));
    // Clears what a refreshed or pooled notification still holds, so nothing of the earlier
    // content survives. The old "CTime" was needed for the comparison above, so this cannot move
    // up before it.
    notification->RemoveAllProperties();
    notification->SetProperty("AppName", HValue().SetString(data.appName.c_str()));
    notification->SetProperty("AppVer", HValue().SetString(data.appVersion.c_str()));
    notification->SetProperty("AppUniqueID", HValue().SetString(data.uniqueID.c_str()));
    notification->SetProperty("URL", HValue().SetString(data.url.c_str()));
    notification->SetProperty("Name", HValue().SetString(data.name.c_str()));
    notification->SetProperty("Subject", HValue().SetString(data.subject.c_str()));
    notification->SetProperty("Data", HValue().SetString(data.abstract.c_str()));
    notification->SetProperty("CTime", HValue().SetTimeStamp(data.notifyTime));
    notification->SetProperty("MTime", HValue().SetTimeStamp(data.notifyTime));
    notification->SetProperty("RTime", HValue().SetTimeStamp(data.receiveTime));
    notification->SetProperty("IconURL", HValue().SetString(data.iconURL.c_str()));
    notification->SetProperty("Delay", HValue().SetInt(data.delay));
    notification->SetProperty("Key", HValue().SetString(key.c_str()));
    return notification->GetID();
}

int32_t CleanUpExternalNotifications()
{
    HTarget* store = GetExternalNotify();
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const int32_t last = StoredStamp(store, "CleanUpTime");
    // A stamp of 0 means no cleanup has run yet. Otherwise 299 seconds after the last run returns
    // at once and 300 seconds lets the run go ahead.
    if (last != 0 && now - last < kCleanUpInterval)
        return 0;
    std::vector<HTarget*> oldest;
    HObject* received = store->GetRelation(kNew, RELATION_MAP, nullptr);
    const int32_t count = received ? received->GetProperty("Count")->GetInt() : 0;
    if (count > kKeptCount) {
        const int32_t threshold = ThresholdDay(now, GetNotifySaveDays());
        // Never takes the count below 999: 1005 notifications allow 6, 2000 allow 10, and the rest
        // waits for later runs.
        const size_t most = static_cast<size_t>(std::min(count - kKeptCount, kMostRecycled));
        received->SetProperty("CanIterate", HValue().SetInt(1));
        received->SetProperty("Reverse", HValue().SetInt(0));
        for (HIterator* walk = MapOf(received)->Iterate(); oldest.size() < most && walk->HasNext();) {
            auto* notification = dynamic_cast<HTarget*>(walk->GetNext());
            if (!notification)
                continue;
            // The index is walked by ascending receive time, so the first notification inside the
            // retention days ends the search; those after it are no older. Reverse order would
            // stop at the newest one and recycle nothing.
            if (StoredStamp(notification, "RTime") >= threshold)
                break;
            oldest.push_back(notification);
        }
    }
    // Recycling removes relations, including the one in the index just walked, so it waits until
    // the walk is over.
    for (HTarget* notification : oldest)
        RecycleExternalNotification(notification);
    // Written even when nothing was recycled, so the interval also holds for small stores. An
    // exception from recycling skips it, and the next post tries again.
    store->SetProperty("CleanUpTime", HValue().SetTimeStamp(now));
    return static_cast<int32_t>(oldest.size());
}

void RecycleExternalNotification(HTarget* notification)
{
    // The names are copied first because RemoveRelation changes the very map that the loop above
    // it walks.
    std::vector<std::string> names;
    const HRelationItemMap& relations = notification->GetRelations();
    for (auto position = relations.GetStartPosition(); position; position = position->pNext)
        names.emplace_back(HRelationItemMap::ItemAt(position)->GetName().GetText());
    for (const std::string& name : names)
        notification->RemoveRelation(name.c_str());
    HContainerList* notifys = dynamic_cast<HContainerList*>(GetExternalNotify()->GetObject("Notifys"));
    // By now the key and time indexes no longer lead to the notification, so a later post of the
    // same key finds none and takes one from TakeNotification.
    if (!notifys || !notifys->Detach(notification) || !GetOldNotifys()->AddStored(notification))
        HTHROW(HServerException, kNoSystem);
}

HTarget* GetExternalNotify()
{
    return InterfaceOf<HTarget>(
        GetChildObject(HAlertLogic::GetSignedInPersonal(), "ExternalNotify", IFACE_TARGET, HTarget::kClassName));
}

HContainerList* GetNotifys() { return ChildList(GetExternalNotify(), "Notifys"); }
HContainerList* GetOldNotifys() { return ChildList(GetExternalNotify(), "OldNotifys"); }

HObject* GetNamedNotifys()
{
    // The same name serves for the relation and for the back-link that Register removes. If the
    // two differed, a refresh would not find its old entry.
    return GetRelationObject(GetExternalNotify(), kNamed, RELATION_MAP, kNamed, HUniqueStringRelation::kClassName);
}

HObject* GetNewNotifys()
{
    // Keyed by receive time, not by the time of the event; the cleanup depends on this order
    // agreeing with "RTime".
    return GetRelationObject(GetExternalNotify(), kNew, RELATION_MAP, kNew, HTimeStampRelation::kClassName);
}

HObject* GetNotifyApplications()
{
    return GetChildObject(GetExternalNotify(), "Applications", IFACE_MAP, HUniqueStringMap::kClassName);
}

HTarget* FindNotifyApplication(const char* name)
{
    if (!name || !*name)
        return nullptr;
    // Read with GetObject, so looking for an unknown application does not create "Applications";
    // FindOrAddApplication does that through GetNotifyApplications.
    HObject* applications = GetExternalNotify()->GetObject("Applications");
    HMap* map = InterfaceOf<HMap>(applications);
    return map ? InterfaceOf<HTarget>(map->Lookup(HValue().SetString(name))) : nullptr;
}

HObject* GetAppNewNotifys(HTarget* application)
{
    return GetRelationObject(application, kAppNew, RELATION_MAP, kAppNew, HTimeStampRelation::kClassName);
}

HObject* FindNotify(uint32_t id)
{
    HContainerList* notifys = dynamic_cast<HContainerList*>(GetExternalNotify()->GetObject("Notifys"));
    // An id of 0 is answered without a search. Pooled notifications are not found, because
    // recycling detached them from "Notifys".
    return notifys && id != 0 ? notifys->GetByID(id) : nullptr;
}

} // namespace HNotifyLogic
