// The Notification service (see PApiNotificationService.h). Each module row
// gathers the login user's current notifications of its module as (item
// text, version) and turns a client's item text back into (AlertID, SubID):
// most rows take the text as the stored id itself; the schedule and message
// rows look the notification up in the user's own lists; the project and
// custom database rows carry two numbers.
#include "QV/papi/PApiNotificationService.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiNotificationParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/personal/DBListedRecordNotices.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/ExternalNotify.h"
#include "QVObject/notify/HCalendarFollowNotifyList.h"
#include "QVObject/notify/HPersonalNotifiedMail.h"
#include "QVObject/notify/HPersonalPrivateMessages.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/NotifiedItems.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "script/HXmlRpcValue.h"

namespace {

struct NotificationIds {
    uint32_t alert = 0;
    uint32_t sub = 0;
};

using ItemParser = bool (*)(const char* text, NotificationIds& out);

// "%lu" and "%lu-%lu" as the clients write them.
bool ReadNumber(const char* text, unsigned long& number)
{
    return text && std::sscanf(text, "%lu", &number) == 1;
}

bool ReadPair(const char* text, unsigned long& first, unsigned long& second)
{
    return text && std::sscanf(text, "%lu-%lu", &first, &second) == 2;
}

bool ItselfParser(const char* text, NotificationIds& out)
{
    unsigned long number = 0;
    if (!ReadNumber(text, number) || number == 0 || number > UINT32_MAX)
        return false;
    out = {static_cast<uint32_t>(number), 0};
    return true;
}

bool ScheduleParser(const char* text, NotificationIds& out)
{
    unsigned long eventID = 0;
    if (!ReadNumber(text, eventID))
        return false;
    HCalendarFollowNotifyList* list = HAlertLogic::GetCalendarFollowNotifyList(0);
    for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* entry = it->GetNext();
        if (entry && entry->GetProperty("EID")->GetDWord() == eventID) {
            out = {entry->GetID(), 0};
            return true;
        }
    }
    return false;
}

bool MessageParser(const char* text, NotificationIds& out)
{
    unsigned long key = 0, object = 0;
    if (!ReadPair(text, key, object))
        return false;
    HContainerList* alerts = HAlertLogic::GetAlerts();
    for (HIterator* it = alerts ? alerts->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* alert = it->GetNext();
        if (alert && alert->GetProperty("DBKey")->GetDWord() == key && alert->GetProperty("OID")->GetDWord() == object) {
            out = {alert->GetID(), 0};
            return true;
        }
    }
    return false;
}

// "<project>-<item>": the item is the AlertID, the project the SubID.
bool ProjectParser(const char* text, NotificationIds& out)
{
    unsigned long project = 0, item = 0;
    if (!ReadPair(text, project, item) || project == 0 || item == 0)
        return false;
    out = {static_cast<uint32_t>(item), static_cast<uint32_t>(project)};
    return true;
}

// "<database>-<record number>": the record number may be 0.
bool CustomAppParser(const char* text, NotificationIds& out)
{
    unsigned long database = 0, record = 0;
    if (!ReadPair(text, database, record) || database == 0)
        return false;
    out = {static_cast<uint32_t>(record), static_cast<uint32_t>(database)};
    return true;
}

// What a gatherer adds to: the stored map and the range of item times.
struct Gathering {
    HPApiVersionMap& stored;
    const HDateTime& start;
    const HDateTime& end;

    // Adds the item when its time lies in start..end (both included).
    void Add(const std::string& item, const HValue& time)
    {
        const HDateTime* when = time.GetDateTime();
        if (!when || start.Compare(*when) > 0 || end.Compare(*when) < 0)
            return;
        stored.Insert(HValue().SetString(item.c_str()), static_cast<uint32_t>(time.GetInt()));
    }
    void Add(uint32_t id, const HValue& time) { Add(std::to_string(id), time); }
};

using Gatherer = void (*)(Gathering& gathering);

template <typename Visit>
void ForEachItem(HObject* collection, Visit visit)
{
    HCollection* items = collection ? InterfaceOf<HCollection>(collection) : nullptr;
    for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* item = it->GetNext())
            visit(item);
}

HObject* SystemChild(const char* name)
{
    return GetGeneralSystem()->GetObject(name);
}

// The user's entry of a system object's map keyed by user id, or null.
HObject* UserEntry(const char* systemObject, const char* mapName)
{
    HObject* owner = SystemChild(systemObject);
    HObject* map = owner ? owner->GetObject(mapName) : nullptr;
    HMap* users = map ? InterfaceOf<HMap>(map) : nullptr;
    return users ? users->Lookup(HValue().SetInt(static_cast<int32_t>(RequireLoginUserID()))) : nullptr;
}

int32_t SecondsOf(const HValue* value)
{
    return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0;
}

// Follow notifications of events the user has not read since they came.
void GatherSchedule(Gathering& gathering)
{
    HObject* calendar = GetPersonalCalendarObject();
    ForEachItem(GetChildObject(calendar, "FollowNotifyItems", IFACE_COLLECTION, "List"), [&](HObject* item) {
        if (item->GetProperty("SkipNotify")->GetInt() != 0)
            return;
        const uint32_t event = item->GetProperty("EID")->GetDWord();
        const HValue* read = GetEventReadTime(event);
        const HValue* modified = item->GetProperty("MTime");
        if (read->IsEmpty() || modified->IsEmpty() || SecondsOf(read) < SecondsOf(modified))
            gathering.Add(event, *modified);
    });
}

void GatherMail(Gathering& gathering)
{
    HAlertLogic::SetNotifiedMailRows(1000);
    ForEachItem(HAlertLogic::GetNotifiedMail(), [&](HObject* element) {
        if (std::string(element->GetProperty("ElementType")->GetString()) != "Mail")
            return;
        const HValue* received = element->GetProperty("RTime");
        gathering.Add(element->GetID(), received->IsEmpty() ? *element->GetProperty("MTime") : *received);
    });
}

void GatherMessage(Gathering& gathering)
{
    // Gathering the message list brings the user's message alerts up to date.
    HAlertLogic::SetPrivateMessagesRows(1000);
    HAlertLogic::GetPrivateMessages(0)->GetCount();
    ForEachItem(HAlertLogic::GetAlerts(), [&](HObject* alert) {
        const HValue* modified = alert->GetProperty("MTime");
        if (modified->IsEmpty())
            return;
        gathering.Add(std::to_string(alert->GetProperty("DBKey")->GetDWord()) + "-" +
                          std::to_string(alert->GetProperty("OID")->GetDWord()),
                      *modified);
    });
}

void GatherBulletin(Gathering& gathering)
{
    HAlertLogic::SetPublicMessagesRows(1000);
    ForEachItem(HAlertLogic::GetPublicMessages(0),
                [&](HObject* entry) { gathering.Add(entry->GetID(), *entry->GetProperty("MTime")); });
}

void GatherPhoneMessage(Gathering& gathering)
{
    HObject* entry = UserEntry("Calendar", "Users");
    ForEachItem(entry ? entry->GetObject("Memos") : nullptr, [&](HObject* memo) {
        if (memo->GetProperty("Read")->IsEmpty())
            gathering.Add(memo->GetID(), *memo->GetProperty("CTime"));
    });
}

void GatherWorkflow(Gathering& gathering)
{
    HTarget* boxes = FindWorkBoxes(RequireLoginUserID());
    HCollection* handle = boxes ? FindBox(boxes, "Handle") : nullptr;
    for (HIterator* it = handle ? handle->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* item = it->GetNext())
            gathering.Add(item->GetID(), *item->GetProperty("TimeStamp"));
}

void GatherReport(Gathering& gathering)
{
    ForEachItem(static_cast<HObject*>(HPersonalLogic::GetNotifiedReports(false)), [&](HObject* entry) {
        const uint32_t id = entry->GetProperty("Key")->GetDWord();
        if (HObject* report = FindReport(id))
            gathering.Add(id, *report->GetProperty("MTime"));
    });
}

void GatherProjectItems(Gathering& gathering, const char* relation, const char* timeName)
{
    HVector* projects = HPersonalLogic::GetNotifiedProjects(false);
    std::vector<uint32_t> ids;
    for (HVectorIterator* it = projects ? projects->GetIterator() : nullptr; it && it->HasNext();)
        ids.push_back(it->GetNext()->GetDWord());
    for (const uint32_t pid : ids) {
        HProject* project = HProjectLogic::FindProject(pid);
        ForEachItem(project ? project->GetObject(relation) : nullptr, [&](HObject* item) {
            gathering.Add(std::to_string(pid) + "-" + std::to_string(item->GetID()), *item->GetProperty(timeName));
        });
    }
}

void GatherProjectTask(Gathering& gathering)
{
    GatherProjectItems(gathering, "TaskNotified", "MTime");
}

void GatherProjectBulletin(Gathering& gathering)
{
    GatherProjectItems(gathering, "DocNotified", "LastNotified");
}

void GatherExternal(Gathering& gathering)
{
    ForEachItem(HNotifyLogic::GetNewNotifys(), [&](HObject* entry) {
        if (entry->GetProperty("Read")->IsEmpty())
            gathering.Add(entry->GetID(), *entry->GetProperty("RTime"));
    });
}

// Files changed by others in folders the user subscribes to and may read,
// not opened by the user since; a file in the trash (its removal "Log")
// is no notice.
void GatherCabinet(Gathering& gathering)
{
    HObject* entry = UserEntry("Cabinet", "Users");
    const HIdList ids = entry ? GetVectorIds(entry->GetObject("NotifyFiles")) : HIdList{};
    if (ids.empty())
        return;
    HObject* personal = SystemChild("Personal");
    HObject* config = personal ? personal->GetObject("File") : nullptr;
    HObject* readObject = config ? config->GetObject("Read") : nullptr;
    HRecord* read = readObject ? InterfaceOf<HRecord>(readObject) : nullptr;
    for (const uint32_t id : ids) {
        HTarget* file = HCabinetLogic::FindFile(id);
        if (!file || file->GetRelation("Log", RELATION_PEER, nullptr) || !HCabinetLogic::GetFileFolder(file) ||
            !HCabinetLogic::IsFileReadable(file) || !HCabinetLogic::IsFileUpdated(id))
            continue;
        const HValue* modified = file->GetProperty("MTime");
        const HValue* opened = read ? read->GetValue(id) : nullptr;
        if (opened && !opened->IsEmpty() && (modified->IsEmpty() || SecondsOf(opened) >= SecondsOf(modified)))
            continue;
        gathering.Add(id, modified->IsEmpty() ? *file->GetProperty("CTime") : *modified);
    }
}

// The custom database application's record notices the user may see.
void GatherCustomApp(Gathering& gathering)
{
    ForEachListedRecordNotice(gathering.start, gathering.end, [&](HObject* notice) {
        gathering.Add(std::to_string(notice->GetProperty("DID")->GetInt()) + "-" +
                          std::to_string(notice->GetProperty("RNumber")->GetInt()),
                      *notice->GetProperty("MTime"));
    });
}

const struct {
    const char* module;
    const char* switchedBy;
    Gatherer gather;
    ItemParser parse;
} kModules[] = {
    {"wst.schedule", nullptr, &GatherSchedule, &ScheduleParser},
    {"wst.mail", nullptr, &GatherMail, &ItselfParser},
    {"wst.message", nullptr, &GatherMessage, &MessageParser},
    {"wst.cabinet", nullptr, &GatherCabinet, &ItselfParser},
    {"wst.bulletin", nullptr, &GatherBulletin, &ItselfParser},
    {"wst.phonemessage", nullptr, &GatherPhoneMessage, &ItselfParser},
    {"wst.workflow", "WorkFlow", &GatherWorkflow, &ItselfParser},
    {"wst.report", "Report", &GatherReport, &ItselfParser},
    {"qd.project.task", "Project", &GatherProjectTask, &ProjectParser},
    {"qd.project.bulletin", "Project", &GatherProjectBulletin, &ProjectParser},
    {"wst.external", nullptr, &GatherExternal, &ItselfParser},
    {"qd.customapp", "Library", &GatherCustomApp, &CustomAppParser},
};

const HValue* ReadNotificationIds(HPApiCommand& command)
{
    HPApiNotificationParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    int32_t count = 0;
    finder.CountItems(count, nullptr);
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> module, item;
        finder.GetIdModuleId(i, module);
        finder.GetIdItem(i, item);
        for (const auto& row : kModules) {
            NotificationIds ids;
            if (StrICmp(module.GetText(), row.module) != 0 || !row.parse(item.GetText(), ids))
                continue;
            auto entry = std::make_unique<HXmlRpcValue>();
            if (!entry->AddStringMember("ModuleID", row.module) ||
                !entry->AddIntMember("AlertID", static_cast<int32_t>(ids.alert)) ||
                !entry->AddIntMember("SubID", static_cast<int32_t>(ids.sub)) || !result->AddArrayItem(entry.get()))
                HTHROW(HBadAllocException);
            entry.release();
        }
    }
    return &papi::ReturnValue().SetObject(result);
}

// The client's items of the module: item text to the version it holds. A
// version that is missing or no number repeats the one before it.
void ReadSentVersions(HPApiNotificationParamsFinder& finder, const char* module, HPApiVersionMap& sent)
{
    int32_t count = 0;
    finder.CountItems(count, nullptr);
    uint32_t version = 0;
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> sentModule, item;
        finder.GetVersionItemModuleId(i, sentModule);
        if (StrICmp(sentModule.GetText(), module) != 0)
            continue;
        finder.GetVersionItemVersion(i, version);
        finder.GetVersionItemItem(i, item);
        sent.Insert(HValue().SetString(item.GetText()), version);
    }
}

// "start" or "end" as a local date-time, also past 2038 (the items' times
// are 32-bit, a bound need not be); 0 when absent, 19106 when unreadable.
int ReadBound(HPApiNotificationParamsFinder& finder, const char* name, HDateTime& out)
{
    HBasicString<> text;
    if (!finder.GetAttrText(name, text))
        return 0;
    time_t stamp = 0;
    std::tm local{};
    if (!ParseParamTimeStamp(text.GetText(), stamp) || !localtime_r(&stamp, &local) ||
        !out.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, 0))
        PAPI_PARAMETER_ERROR(name, papi::kBadParameter);
    return 1;
}

}  // namespace

const HValue* NotificationGetNotificationVersions(HPApiCommand& command)
{
    HPApiNotificationParamsFinder finder(command.GetDocument());
    HBasicString<> only;
    finder.GetAttrText("module_id", only);
    RequireLoginUserID();
    ImportNewMessagesToMyFolder();
    HAlertLogic::ProcessAlertQueue(nullptr, false, 0);
    HXmlRpcValue* result = command.NewResult();
    HQVModules modules;
    for (const auto& row : kModules) {
        if (!only.IsEmpty() && StrICmp(only.GetText(), row.module) != 0)
            continue;
        if (row.switchedBy && !modules.IsAvailable(row.switchedBy))
            continue;
        HDateTime start, end;
        if (!ReadBound(finder, "start", start))
            HTHROW(HQVException, papi::kMissingParameter);
        // Without an end every later item counts: the clients' old default
        // of 2038 would hide items past it.
        if (!ReadBound(finder, "end", end))
            end.Set(9999, 12, 31, 23, 59, 59, 99);
        HPApiVersionMap stored, sent;
        Gathering gathering{stored, start, end};
        row.gather(gathering);
        ReadSentVersions(finder, row.module, sent);
        auto items = std::make_unique<HXmlRpcValue>();
        auto entry = std::make_unique<HXmlRpcValue>();
        WriteVersionDiff(*items, sent, stored);
        if (!entry->AddStringMember("ID", row.module) || !entry->SetMember("Items", items.get()))
            HTHROW(HBadAllocException);
        items.release();
        if (!result->AddArrayItem(entry.get()))
            HTHROW(HBadAllocException);
        entry.release();
        if (!only.IsEmpty())
            break;
    }
    return &papi::ReturnValue().SetObject(result);
}

const HValue* NotificationGetNotificationsById(HPApiCommand& command)
{
    return ReadNotificationIds(command);
}

const HValue* NotificationConfirmNotification(HPApiCommand& command)
{
    return ReadNotificationIds(command);
}
