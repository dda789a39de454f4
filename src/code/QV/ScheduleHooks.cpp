// The schedule's hooks (see ScheduleHooks.h): the request's settings and
// notes, the alerts of entries, changes, deletions and fixes, and the
// comment threads and message files that go with a changed event, and the
// phone memos forwarded by mail.
#include "QV/ScheduleHooks.h"

#include "QV/HCGIArgs.h"
#include "QV/HQVServer.h"
#include "QVObject/CalendarEventCreate.h"
#include "QVObject/CalendarEventModify.h"
#include "QVObject/DistributedMessages.h"
#include "QVObject/EventComments.h"
#include "QVObject/EventFollowThreads.h"
#include "QVObject/RequestNotes.h"
#include "QVObject/ScheduleAlerts.h"
#include "QVObject/ScheduleFollowList.h"
#include "QVObject/ScheduleSettings.h"
#include "QVObject/SimpleReplyOptions.h"
#include "QVObject/SystemMemoMail.h"
#include "TXTools/HValue.h"
#include "objects/HServerServices.h"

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
    RegisterScheduleAlertHandlers();
}
