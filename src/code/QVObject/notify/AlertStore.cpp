// The personal alert store (see AlertStore.h). An entry moves between the
// two relations "NewAlerts" and "OldAlerts" and never leaves "Alerts", so
// its id is reused instead of a row being deleted and made again.
#include "QVObject/notify/AlertStore.h"

#include <cstdlib>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/StoredStamp.h"
#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelationList.h"
#include "objects/btree/HStringMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "script/TextCutting.h"

namespace {

constexpr int kDataLimit = 128;

HCollection* AlertRelation(const char* name)
{
    return InterfaceOf<HCollection>(GetRelationObject(HAlertLogic::GetPrivateAlert(), name, RELATION_LIST,
                                                      "PrivateAlert", HRelationList::kClassName));
}

HTarget* FindOrAddApplication(const char* appName)
{
    if (!appName || !*appName)
        return nullptr;
    if (HTarget* application = HAlertLogic::FindAlertApplication(appName))
        return application;
    HObject* applications =
        GetChildObject(HAlertLogic::GetPrivateAlert(), "Applications", IFACE_MAP, HUniqueStringMap::kClassName);
    auto* application = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, applications));
    if (!application || !InterfaceOf<HMap>(applications)->Add(HValue().SetString(appName), application))
        return nullptr;
    application->SetProperty("Name", appName);
    return application;
}

uint32_t ObjectNumber(const std::string& text)
{
    return static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
}

// A parked entry, or a new one in "Alerts", entered under the key; it joins
// "NewAlerts" only once the key took it, so a refused key leaves no active
// entry without one.
HTarget* TakeEntry(HMap* appAlerts, const HValue& key)
{
    HCollection* old = AlertRelation("OldAlerts");
    auto* entry = dynamic_cast<HTarget*>(old->GetHead());
    if (entry) {
        if (!appAlerts->Add(key, entry))
            return nullptr;
        old->RemoveByID(entry->GetID());
    } else {
        HContainerList* alerts = HAlertLogic::GetAlerts();
        entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, alerts));
        if (!entry || !alerts->AddTail(entry))
            return nullptr;
        if (!appAlerts->Add(key, entry)) {
            old->AddTail(entry);
            return nullptr;
        }
    }
    AlertRelation("NewAlerts")->AddTail(entry);
    return entry;
}

void SetEventProperties(HTarget* entry, const HInternalAlertData& alert)
{
    HBasicString<> data;
    TruncateText(HBasicString<>(alert.Data.c_str()), kDataLimit, data, 0);
    entry->SetProperty("AlertDataType", HValue().SetString("Internal"));
    entry->SetProperty("DBType", HValue().SetString(alert.DBType.GetText()));
    entry->SetProperty("DBKey", HValue().SetString(alert.DBKey.GetText()));
    entry->SetProperty("OID", HValue().SetInt(static_cast<int32_t>(ObjectNumber(alert.OID))));
    entry->SetProperty("AppName", HValue().SetString(alert.AppName.c_str()));
    entry->SetProperty("FileCount", HValue().SetInt(alert.FileCount));
    entry->SetProperty("Delay", HValue().SetInt(alert.Delay));
    entry->SetProperty("Subject", HValue().SetString(alert.Subject.c_str()));
    entry->SetProperty("Data", HValue().SetString(data.GetText()));
    entry->SetProperty("URL", HValue().SetString(alert.URL.c_str()));
    entry->SetProperty("Modifier", HValue().SetString(alert.Modifier.c_str()));
    entry->SetProperty("ModifierID", HValue().SetInt(static_cast<int32_t>(alert.ModifierID)));
    entry->SetProperty("MTime", HValue().SetTimeStamp(alert.MTime));
    for (const char* name : {"UniqueID", "Type", "RTime"})
        entry->SetProperty(name, HValue());
}

HObject* FindAppEntry(const char* appName, const char* uniqueKey, HMap** appAlerts)
{
    HTarget* application = HAlertLogic::FindAlertApplication(appName);
    if (!application || !uniqueKey || !*uniqueKey)
        return nullptr;
    *appAlerts = InterfaceOf<HMap>(HAlertLogic::GetAppAlerts(application));
    return *appAlerts ? (*appAlerts)->Lookup(HValue().SetString(uniqueKey)) : nullptr;
}

} // namespace

namespace HAlertLogic {

HObject* GetSignedInPersonal()
{
    RequireLoginUser();
    return GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
}

HTarget* GetPrivateAlert()
{
    return InterfaceOf<HTarget>(
        GetChildObject(GetSignedInPersonal(), "PrivateAlert", IFACE_TARGET, HTarget::kClassName));
}

HContainerList* GetAlerts()
{
    auto* alerts = dynamic_cast<HContainerList*>(
        GetChildObject(GetPrivateAlert(), "Alerts", IFACE_COLLECTION, HContainerList::kClassName));
    if (!alerts)
        HTHROW(HServerException, 501);
    return alerts;
}

HTarget* FindAlertApplication(const char* appName)
{
    if (!appName || !*appName)
        return nullptr;
    HObject* applications = GetPrivateAlert()->GetObject("Applications");
    HMap* map = InterfaceOf<HMap>(applications);
    return map ? InterfaceOf<HTarget>(map->Lookup(HValue().SetString(appName))) : nullptr;
}

HObject* GetAppAlerts(HTarget* application)
{
    return GetRelationObject(application, "AppAlerts", RELATION_MAP, "Application",
                             HUniqueStringRelation::kClassName);
}

uint32_t StoreAlert(const HInternalAlertData& alert)
{
    const std::string uniqueKey = MakeUniqueId(alert.DBKey, alert.OID.c_str());
    if (uniqueKey.empty())
        return 0;
    HTarget* application = FindOrAddApplication(alert.AppName.c_str());
    if (!application)
        return 0;
    HMap* appAlerts = InterfaceOf<HMap>(GetAppAlerts(application));
    const HValue key = HValue().SetString(uniqueKey.c_str());
    auto* entry = dynamic_cast<HTarget*>(appAlerts->Lookup(key));
    if (!entry) {
        entry = TakeEntry(appAlerts, key);
        if (!entry)
            return 0;
        entry->SetProperty("Creator", HValue().SetString(alert.Creator.c_str()));
        entry->SetProperty("CreateorID", HValue().SetInt(static_cast<int32_t>(alert.CreateorID)));
        entry->SetProperty("CTime", HValue().SetTimeStamp(alert.CTime));
    }
    SetEventProperties(entry, alert);
    return entry->GetID();
}

bool DeletePersonalAlert(HCollection* alerts, uint32_t id)
{
    auto* entry = dynamic_cast<HTarget*>(GetAlertById(alerts, id));
    HCollection* active = AlertRelation("NewAlerts");
    // A parked entry is already deleted; parking it twice would put it in
    // the pool twice.
    if (!entry || !active->ContainsID(id))
        return false;
    if (entry->GetRelation("Application") && !entry->RemoveRelation("Application"))
        return false;
    entry->RemoveAllProperties();
    entry->SetModified();
    active->RemoveByID(id);
    AlertRelation("OldAlerts")->AddTail(entry);
    return true;
}

bool DeletePersonalAppAlert(const char* appName, const char* uniqueKey, int32_t time)
{
    HMap* appAlerts = nullptr;
    HObject* entry = FindAppEntry(appName, uniqueKey, &appAlerts);
    if (!entry)
        return false;
    if (time > 0 && StoredStamp(entry, "MTime") > time)
        return false;
    if (!appAlerts->RemoveKey(HValue().SetString(uniqueKey)))
        return false;
    return DeletePersonalAlert(GetAlerts(), entry->GetID());
}

bool RemoveAlertForEvent(const HInternalAlertData& alert, bool noTimeCheck)
{
    const std::string key = MakeUniqueId(alert.DBKey, alert.OID.c_str());
    return DeletePersonalAppAlert(alert.AppName.c_str(), key.c_str(), noTimeCheck ? 0 : alert.CTime);
}

bool RemoveAppAlerts(const char* appName)
{
    HTarget* application = FindAlertApplication(appName);
    if (!application)
        return true;
    HObject* relation = GetAppAlerts(application);
    HMap* appAlerts = InterfaceOf<HMap>(relation);
    if (!appAlerts)
        return false;
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    std::vector<uint32_t> ids;
    for (HIterator* walk = appAlerts->Iterate(); walk->HasNext();)
        if (HObject* entry = walk->GetNext())
            ids.push_back(entry->GetID());
    appAlerts->RemoveAll();
    HContainerList* alerts = GetAlerts();
    for (uint32_t id : ids)
        if (!DeletePersonalAlert(alerts, id))
            return false;
    return true;
}

int32_t ListAppAlertValues(const char* appName, const char* propertyName, std::vector<uint32_t>& values,
                           std::vector<int32_t>& modified)
{
    HTarget* application = FindAlertApplication(appName);
    if (!application)
        return 0;
    HObject* relation = GetAppAlerts(application);
    HMap* appAlerts = InterfaceOf<HMap>(relation);
    if (!appAlerts)
        return 0;
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    int32_t count = 0;
    for (HIterator* walk = appAlerts->Iterate(); walk->HasNext();) {
        HObject* entry = walk->GetNext();
        if (!entry)
            continue;
        values.push_back(entry->GetProperty(propertyName)->GetDWord());
        modified.push_back(StoredStamp(entry, "MTime"));
        ++count;
    }
    return count;
}

HObject* FindAppAlert(const char* appName, const char* uniqueKey)
{
    HMap* appAlerts = nullptr;
    return FindAppEntry(appName, uniqueKey, &appAlerts);
}

HObject* GetAlertById(HCollection* alerts, uint32_t id)
{
    return alerts && id != 0 ? alerts->GetByID(id) : nullptr;
}

// A number key (a distributed message's store number) joins as its text, so
// the same message id in two store files makes two entries.
std::string MakeUniqueId(const HValue& key, const char* objectId)
{
    std::string id = objectId ? objectId : "";
    if (key.IsEmpty())
        return id;
    return std::string(key.GetString()) + "-" + id;
}

} // namespace HAlertLogic
