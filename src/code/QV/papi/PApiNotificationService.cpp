// The Notification service's id actions (see PApiNotificationService.h).
// Each module row turns the client's item text into (AlertID, SubID): most
// rows take the text as the stored id itself; the schedule and message rows
// look the notification up in the user's own lists; the project and custom
// database rows carry two numbers.
#include "QV/papi/PApiNotificationService.h"

#include <cstdio>
#include <memory>
#include <string>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/HCalendarFollowNotifyList.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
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

const struct {
    const char* module;
    ItemParser parse;
} kModules[] = {
    {"wst.schedule", &ScheduleParser},       {"wst.mail", &ItselfParser},
    {"wst.message", &MessageParser},         {"wst.cabinet", &ItselfParser},
    {"wst.bulletin", &ItselfParser},         {"wst.phonemessage", &ItselfParser},
    {"wst.workflow", &ItselfParser},         {"wst.report", &ItselfParser},
    {"qd.project.task", &ProjectParser},     {"qd.project.bulletin", &ProjectParser},
    {"wst.external", &ItselfParser},         {"qd.customapp", &CustomAppParser},
};

int ReadIdAttribute(HPApiParamsFinder& finder, int32_t i, const char* attribute, HBasicString<>& out)
{
    HBasicString<> path;
    const std::string tail = "/*[name()='notification_id'][" + std::to_string(i) + "]/@" + attribute;
    return HPApiParamsFinder::MakeParamPath(path, tail.c_str(), nullptr) && finder.GetText(path.GetText(), out);
}

const HValue* ReadNotificationIds(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    int32_t count = 0;
    finder.CountItems(count, nullptr);
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> module, item;
        ReadIdAttribute(finder, i, "module_id", module);
        ReadIdAttribute(finder, i, "item", item);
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

}  // namespace

const HValue* NotificationGetNotificationsById(HPApiCommand& command)
{
    return ReadNotificationIds(command);
}

const HValue* NotificationConfirmNotification(HPApiCommand& command)
{
    return ReadNotificationIds(command);
}
