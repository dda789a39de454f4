// The schedule's hooks (see ScheduleHooks.h): the request's settings and
// notes, the alerts of entries, changes, deletions and fixes, and the
// comment threads and message files that go with a changed event, the
// phone memos forwarded by mail, and the holiday download through the
// system's HTTP service.
#include "QV/program/ScheduleHooks.h"

#include "QV/program/HQVServer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HResourceNode.h"
#include "QV/system/root/HSystem.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/EventFollowThreads.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "QVObject/schedule/ScheduleFollowList.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/ScheduleSettings.h"
#include "QVObject/schedule/SystemMemoMail.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HServerServices.h"

namespace {

void WriteRequestNote(const char* name, uint32_t id, bool append)
{
    HCGIArgs& args = GetRequestArgs();
    HProperty* parameter = append ? args.Add(name) : args.FindOrAdd(name);
    parameter->GetValue().SetInt(static_cast<int32_t>(id));
}

void InstallCreationHooks()
{
    HEventCreationHooks hooks;
    hooks.eventLimit = [] { return dynamic_cast<HServer&>(*GetServer()).GetSettings().scheduleCount; };
    hooks.applyRequestOptions = [](HObject* event, bool isNew) {
        ApplyEventRequestOptions(event, GetRequestArgs(), isNew);
    };
    hooks.alert = &AlertEventEntry;
    SetEventCreationHooks(hooks);
}

void InstallChangeHooks()
{
    HEventChangeHooks hooks;
    hooks.alertModify = &AlertEventModify;
    hooks.alertDelete = [](HSharedCalendarMap* map, uint32_t eventId, const HValue& dateKey) {
        AlertEventDelete(map, eventId, *dateKey.GetDate());
    };
    hooks.alertFix = &AlertEventFix;
    hooks.removeFollowThread = [](HObject* event) { RemoveEventFollowThread(event); };
    hooks.commitMessageStore = [](uint32_t storeId) { CommitMessageDatabases(static_cast<int32_t>(storeId)); };
    hooks.noteFirstDate = [](const HDate& date) { GetRequestArgs().FindOrAdd("FirstDate")->GetValue().SetDate(date); };
    SetEventChangeHooks(hooks);
}

void InstallCommentHooks()
{
    HEventCommentHooks hooks;
    hooks.detachRepeatingOccurrence = [](HSharedCalendarMap*, uint32_t eventId, const HValue& date) {
        return DetachRepeatingOccurrence(*date.GetDate(), eventId);
    };
    SetEventCommentHooks(hooks);
}

} // namespace

void InstallScheduleHooks()
{
    SetRequestNoteWriter(&WriteRequestNote);
    InstallCreationHooks();
    InstallChangeHooks();
    InstallCommentHooks();
    SetPhoneMemoHooks(SystemMemoMailHooks());
    // Public addresses name the configured server, never the request's Host.
    SetScheduleBaseUrlSource([] {
        const HBasicString<>& url = dynamic_cast<HServer&>(*GetServer()).GetSettings().baseURL;
        return std::string(url.GetText() ? url.GetText() : "");
    });
    SetHolidayDataUrlSource([] {
        const char* url = GetResourceText("%s.%s", "Calendar", "HolidayDataURL");
        return std::string(url ? url : "");
    });
    SetHolidayHttpHooks({[](const char* url) -> HHttpResponse& { return HSystem::GetInstance().HttpGetNoCache(url); },
                         [](const HHttpResponse& response) { HSystem::GetInstance().SetHttpError(response); }});
    RegisterScheduleAlertHandlers();
}
