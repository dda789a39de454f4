// The count and clean-up of the notification list (see MentionCount.h).
// Every pass follows one rule: an entry whose visibility test fails (with
// the check flag) is collected and recycled after the walk; an item already
// counted adds nothing; with the days flag an entry older than the
// threshold adds nothing and is not remembered either.
#include "QVObject/notify/MentionCount.h"

#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/message/MessageTerm.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/EventComments.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "QVObject/workflow/WorkFlowRoute.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Visibility = bool (*)(HObject*);
// The text under which an entry's item is counted once; null: every entry
// counts.
using ItemKey = std::string (*)(HObject*);

// Counts the items behind the user's notification entries and clears out entries whose item is no
// longer visible. CountMentions runs one pass per usable module; each pass hands RunPass a rule
// (relation name, item key, order of tests, visibility test) and a scope (the caller's flags and
// time threshold). RunPass copies the relation's members, tests them one by one and recycles the
// rejected ones at the end. The trim comes after all passes and can replace their sum. The
// visibility tests look up the live item for each entry and keep no state between calls.
enum class Order {
    // The visibility test runs even for an item already counted, so each invisible duplicate is
    // recycled too.
    CheckSeenDays,
    // A further entry of an item already counted is skipped untested, so it stays in the list
    // whatever its own visibility.
    SeenCheckDays,
};

struct PassRule {
    const char* application;
    ItemKey key;
    Order order;
    Visibility visible;  // null: every item stays visible
};

// The threshold is in seconds like "MTime" and is read only when days is set.
struct PassScope {
    bool check;
    bool days;
    int32_t threshold;
};

std::string NumberKey(HObject* entry, const char* name)
{
    return std::to_string(entry->GetProperty(name)->GetDWord());
}

// Entries with the same key are one item: three mentions with "BID" 12 all give "12" and add 1 to
// the count.
std::string BulletinKey(HObject* entry) { return NumberKey(entry, "BID"); }
std::string ReportKey(HObject* entry) { return NumberKey(entry, "RID"); }
std::string ProjectKey(HObject* entry) { return NumberKey(entry, "DID"); }
std::string ScheduleKey(HObject* entry) { return NumberKey(entry, "EID"); }
std::string WorkflowKey(HObject* entry) { return NumberKey(entry, "WID"); }
bool IsProjectCommentVisible(HObject* entry)
{
    return HProjectLogic::ProjectCommentExists(entry->GetProperty("PID")->GetDWord(),
                                               entry->GetProperty("DID")->GetDWord(),
                                               entry->GetProperty("FID")->GetDWord());
}

// The dash keeps the two numbers apart: 1 and 23 give "1-23", 12 and 3 give "12-3", where plain
// joining would make both "123".
std::string MessageKey(HObject* entry) { return NumberKey(entry, "DBID") + "-" + NumberKey(entry, "EID"); }

// The relation's members, newest first for a time index, else in order;
// taken before the walk, since recycling changes the relation.
std::vector<HObject*> Members(HObject* relation)
{
    std::vector<HObject*> members;
    for (HIterator* walk = HAlertLogic::IterateRelation(relation, false); walk && walk->HasNext();)
        if (HObject* entry = walk->GetNext())
            members.push_back(entry);
    return members;
}

// Entries with keys 7, 7 and 9, all visible and recent, give 2. If the first 7 is invisible under
// the check flag, it is collected without being remembered, so the second 7 can still count and
// the result stays 2.
int RunPass(HContainerList* notifications, const PassRule& rule, const PassScope& scope)
{
    HObject* relation = HAlertLogic::GetNotificationMap(rule.application);
    std::set<std::string> seen;
    std::vector<uint32_t> invisible;
    int count = 0;
    for (HObject* entry : Members(relation)) {
        const std::string key = rule.key ? rule.key(entry) : std::string();
        const bool counted = rule.key && seen.count(key) != 0;
        if (rule.order == Order::SeenCheckDays && counted)
            continue;
        // Without the check flag the visibility test is not run at all, so entries of vanished
        // items still count and nothing is recycled.
        if (scope.check && rule.visible && !rule.visible(entry)) {
            invisible.push_back(InterfaceOf<HPersist>(entry)->GetID());
            continue;
        }
        if (counted)
            continue;
        // An entry changed exactly at the threshold still counts.
        if (scope.days && entry->GetProperty("MTime")->GetInt() < scope.threshold)
            continue;
        if (rule.key)
            seen.insert(key);
        ++count;
    }
    for (uint32_t id : invisible)
        HAlertLogic::RecycleNotification(notifications, id);
    return count;
}

// Takes local midnight of the request's day and goes back 86400 seconds per day: with days 3, a
// request at 14:30 gives that day's midnight minus 259200.
int32_t Threshold(int32_t days)
{
    const time_t now = GetGeneralSystem()->GetRequestTime();
    tm local{};
    localtime_r(&now, &local);
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // The flag copied from the request time may not hold at midnight on a day when the clock
    // changes; -1 makes mktime work it out.
    local.tm_isdst = -1;
    return static_cast<int32_t>(mktime(&local)) - days * 86400;
}

HCollection* OwnMemos()
{
    HObject* entry = FindCalendarUserEntry(LoginUserID());
    return entry ? InterfaceOf<HCollection>(entry->GetObject("Memos")) : nullptr;
}

// The schedule names a comment's mention by the event and the comment's
// number, so the comment is looked for by its "No".
bool HasFollowNumber(HObject* event, uint32_t number)
{
    auto* follows = InterfaceOf<HCollection>(GetEventFollows(event));
    for (HIterator* it = follows ? follows->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* follow = it->GetNext(); follow && follow->GetProperty("No")->GetDWord() == number)
            return true;
    return false;
}

} // namespace

namespace HAlertLogic {

// A box without an "Access" object is readable.
bool IsBulletinBoxReadable(HObject* box)
{
    HObject* access = box->GetObject("Access");
    return !access || access->GetProperty("DenyRead")->GetInt() == 0;
}

bool IsBulletinItemVisible(HObject* entry)
{
    auto* message = InterfaceOf<HTarget>(FindStoreMessage(entry->GetProperty("BID")->GetDWord(), false));
    // The box is reached through the message's link, so a message that is gone or in no box makes
    // the entry invisible.
    HObject* box = message ? message->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr) : nullptr;
    if (!box || !IsBulletinBoxReadable(box))
        return false;
    return message->GetProperty("DisableFollow")->GetInt() != 1 && !IsMessageWaiting(message, false);
}

HObject* FindMentionedMessage(HObject* entry, bool skipLeft)
{
    HObject* elements = GetMyFolderElementMap();
    const auto dbid = entry->GetProperty("DBID")->GetInt();
    const uint32_t eid = entry->GetProperty("EID")->GetDWord();
    // The received element is tried before the sent one. A missing, trashed or left received
    // element moves the search on to the sent one.
    for (bool sent : {false, true}) {
        HObject* element = FindMessageElementInFolder(elements, dbid, eid, *entry->GetProperty("CTime"), sent);
        if (!element || IsMyFolderElementInTrash(element))
            continue;
        if (!sent && skipLeft && IsOutReceiver(dbid, eid, LoginUserID()))
            continue;
        // A mention of the message itself shows only in a subscribed folder.
        const bool shown = entry->GetProperty("FNUM")->GetDWord() != 0 ||
                           IsMyFolderElementSubscribed(element->GetID(), false);
        // The first element to get here decides. A received one in an unsubscribed folder with
        // "FNUM" 0 gives null, and the sent one is not tried.
        return shown ? element : nullptr;
    }
    return nullptr;
}

bool IsMessageItemVisible(HObject* entry)
{
    return FindMentionedMessage(entry, true) != nullptr;
}

bool IsPhoneMemoUnread(HObject* entry)
{
    HCollection* memos = OwnMemos();
    HObject* memo = memos ? memos->GetByID(entry->GetProperty("MID")->GetDWord()) : nullptr;
    // A memo that no longer exists is not unread, so the check flag recycles its entry just like
    // that of a read memo.
    return memo && memo->GetProperty("Read")->GetInt() != 1;
}

bool IsReportCommentVisible(HObject* entry)
{
    HObject* report = FindReport(entry->GetProperty("RID")->GetDWord());
    auto* comments = report ? InterfaceOf<HCollection>(report->GetObject("Comments")) : nullptr;
    if (!comments || !comments->ContainsID(entry->GetProperty("FID")->GetDWord()))
        return false;
    // A report with no "Private" value is open; one that has it needs a "Readable" value as well.
    return report->GetProperty("Private")->IsEmpty() || !report->GetProperty("Readable")->IsEmpty();
}

bool IsScheduleItemVisible(HObject* entry)
{
    const char* type = entry->GetProperty("Type")->GetString();
    // This comes before the event lookup, because the entry of a deleted event would otherwise
    // fail for want of the event.
    if (type && std::strcmp(type, "event_delete") == 0)
        return true;
    const uint32_t eventID = entry->GetProperty("EID")->GetDWord();
    HObject* view = FindCalendarEvent(GetSharedCalendarMap(), eventID);
    HObject* event = view ? view->GetObject("Inner") : nullptr;
    if (!event || IsCommentDenied(event, 0, false))
        return false;
    if (type && std::strcmp(type, "event_follow") == 0 && !HasFollowNumber(event, entry->GetProperty("FNUM")->GetDWord()))
        return false;
    const HValue* modified = entry->GetProperty("MTime");
    const HValue* read = GetEventReadTime(eventID);
    // Without a change time or a reading time the entry stays. Otherwise the change must be
    // strictly later: with a reading at 1000, a change at 1000 is invisible and one at 1001
    // visible.
    return modified->IsEmpty() || read->IsEmpty() || modified->GetInt() > read->GetInt();
}

bool IsWorkflowItemWaiting(HObject* entry)
{
    return IsInHandleBox(entry->GetProperty("WID")->GetDWord());
}

int CountBulletinMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"Forum", &BulletinKey, Order::CheckSeenDays, &IsBulletinItemVisible},
                   {check, days, threshold});
}

int CountMessageMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"Message", &MessageKey, Order::CheckSeenDays, &IsMessageItemVisible}, {check, days, threshold});
}

int CountReportMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"Report", &ReportKey, Order::CheckSeenDays, &IsReportCommentVisible},
                   {check, days, threshold});
}

int CountProjectMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"Project", &ProjectKey, Order::CheckSeenDays, &IsProjectCommentVisible}, {check, days, threshold});
}

int CountScheduleMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"Schedule", &ScheduleKey, Order::SeenCheckDays, &IsScheduleItemVisible},
                   {check, days, threshold});
}

int CountPhoneMemoMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    // Without the collection IsPhoneMemoUnread is false for every entry, and a pass with the check
    // flag would recycle them all; returning here leaves them alone.
    if (!OwnMemos())
        return 0;
    return RunPass(notifications, {"PhoneMemo", nullptr, Order::CheckSeenDays, &IsPhoneMemoUnread},
                   {check, days, threshold});
}

int CountWorkflowMentions(HContainerList* notifications, bool check, bool days, int32_t threshold)
{
    return RunPass(notifications, {"WorkFlow", &WorkflowKey, Order::CheckSeenDays, &IsWorkflowItemWaiting},
                   {check, days, threshold});
}

int CountMentions(int check, int32_t days)
{
    using Pass = int (*)(HContainerList*, bool, bool, int32_t);
    // The module name decides whether a pass runs and differs from the relation name inside the
    // pass: "Bulletin" goes with "Forum", "MyFolder" with "Message" and "Where" with "PhoneMemo".
    const struct {
        const char* module;
        Pass pass;
    } passes[] = {
        {"Bulletin", &CountBulletinMentions}, {"MyFolder", &CountMessageMentions},
        {"Report", &CountReportMentions},     {"Project", &CountProjectMentions},
        {"Schedule", &CountScheduleMentions}, {"Where", &CountPhoneMemoMentions},
        {"WorkFlow", &CountWorkflowMentions},
    };
    HContainerList* notifications = GetNotifications();
    const int32_t threshold = Threshold(days);
    HQVModules modules;
    int count = 0;
    // Entries of a module that is not usable are neither counted nor recycled.
    for (const auto& pass : passes)
        if (modules.IsUsable(pass.module))
            count += pass.pass(notifications, check != 0, days > 0, threshold);
    // Trimming last lets the passes recycle invisible entries first, so these do not take up room
    // in the limit.
    return TrimNotifications() > 0 ? kNotificationLimit : count;
}

} // namespace HAlertLogic
