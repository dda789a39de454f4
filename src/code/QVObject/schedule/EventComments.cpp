// Comments on schedule events (see EventComments.h).
#include "QVObject/schedule/EventComments.h"

#include <algorithm>
#include <string>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/EventFollowThreads.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Writes, deletes and copies the comments of schedule events and queues the alerts that go with
// them. Adding and deleting both resolve the event's occurrence first, run the checks that can
// refuse the request, then change the thread, the "Version" stamp and the alert queue. An
// occurrence carries two objects: the listed view goes to the alerts and mentions, the stored
// event to the thread, the rights checks and the stamp. Detaching a date from a series depends on
// a hook shared by the whole program, so it has to be bound before a request asks for it.
constexpr int kListMissing = 101;
constexpr int kMentionDenied = 13983;
constexpr int kMentionNoUser = 13984;
constexpr int kCommentMissing = 14323;
constexpr int kNothingWritten = 14324;
constexpr int kCommentNoticeKind = 16;

// Holds a null hook until SetEventCommentHooks replaces the whole set; DetachForComment tests the
// pointer before calling it.
HEventCommentHooks g_hooks;

// Keep the two apart: "IsRegular" is read from the view, while "FollowDBID" and "Version" belong
// to the stored event.
struct Occurrence {
    HObject* view;   // the event as the date lists it
    HObject* event;  // the stored event
};

// Follows the view's "Inner" link to the stored event. The view is used unchecked because
// GetCalendarItem throws when the date does not list the event; a view without "Inner" ends in
// 101.
Occurrence GetOccurrence(HSharedCalendarMap* map, uint32_t eventId, const HValue& date)
{
    HObject* view = GetCalendarItem(map, date, eventId);
    HObject* event = view->GetObject("Inner");
    if (!event)
        HTHROW(HServerException, kListMissing);
    return {view, event};
}

HObject* LoginUser()
{
    return GetGeneralSystem()->GetLoginUser();
}

// Id 0 counts as no user without a lookup, and so does any id when the system has no "Users"
// collection.
HObject* FindUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
    return users && id != 0 ? users->GetByID(id) : nullptr;
}

HValue Now()
{
    return HValue().SetTimeStamp(GetNow());
}

// Runs in two passes: one unknown id refuses the whole list before any right is asked, so
// IsCommentDenied sees existing users only. All denied ids are then noted before the single throw,
// so that the answer can name every one of them. An empty list passes.
void CheckMentionedUsers(HObject* event, const std::vector<uint32_t>& ids)
{
    if (std::any_of(ids.begin(), ids.end(), [](uint32_t id) { return !FindUser(id); }))
        HTHROW(HQVException, kMentionNoUser);
    std::vector<uint32_t> denied;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(denied),
                 [&](uint32_t id) { return IsCommentDenied(event, id, false); });
    for (uint32_t id : denied)
        NoteRequestValue("ErrorUID", id, true);
    if (!denied.empty())
        HTHROW(HQVException, kMentionDenied);
}

// Sets "Version" of the event and of the other candidates of a temporary one.
void StampVersion(HObject* event, const HValue& time)
{
    event->SetProperty("Version", time);
    HCollection* events = FindEventList();
    for (uint32_t id : GetTemporaryEventCandidates(event, false)) {
        // The event itself was stamped above, and candidates that no longer exist are skipped.
        HObject* candidate = events && id != event->GetID() ? events->GetByID(id) : nullptr;
        if (candidate)
            candidate->SetProperty("Version", time);
    }
}

// The newest comment: "Follows" lists the highest id first.
HObject* NewestComment(HObject* event)
{
    HCollection* comments = InterfaceOf<HCollection>(GetEventFollows(event));
    HIterator* it = comments ? comments->GetIterator() : nullptr;
    return it && it->HasNext() ? it->GetNext() : nullptr;
}

// A null text is stored as an empty string, which happens for a comment that consists of files
// alone. The caller passes the time in so that "CTime" equals the event's "Version" and the
// alert's stamp.
HObject* CreateComment(HObject* thread, const char* text, const HValue& time)
{
    HObject* comment = AddNumberedFollow(thread, false);
    comment->SetProperty("Data", text ? text : "");
    comment->SetProperty("CTime", time);
    comment->SetProperty("UID", HValue().SetInt(static_cast<int32_t>(LoginUserID())));
    comment->SetProperty("Creator", PropertyText(LoginUser(), "Name").c_str());
    return comment;
}

// Detaches the date from a repeating event when asked; the occurrence that
// takes the comment.
Occurrence DetachForComment(HSharedCalendarMap* map, const Occurrence& occurrence, uint32_t eventId,
                            const HValue& date)
{
    // The series itself takes the comment when no hook is bound, when the event does not repeat,
    // or when the hook below answers 0.
    if (!g_hooks.detachRepeatingOccurrence || occurrence.view->GetProperty("IsRegular")->GetInt() == 0)
        return occurrence;
    // Taken from the series before the hook runs, because the hook changes the event the date
    // belongs to.
    HObject* oldComments = GetEventFollows(occurrence.event);
    const int32_t dbid = occurrence.event->GetProperty("FollowDBID")->GetInt();
    const uint32_t newId = g_hooks.detachRepeatingOccurrence(map, eventId, date);
    if (newId == 0)
        return occurrence;
    const Occurrence detached = GetOccurrence(map, newId, date);
    if (oldComments && !InterfaceOf<HCollection>(oldComments)->IsEmpty()) {
        // Keeps the new event in the file of the series. AddEventFollow later looks the thread up
        // with hint 0, so this number is what leads it to the copied comments.
        detached.event->SetProperty("FollowDBID", HValue().SetInt(dbid));
        CopyEventFollows(oldComments, detached.event, dbid);
    }
    return detached;
}

// A null list, or one that is not a vector, gives no ids, so callers can pass a missing "Users"
// straight in.
std::vector<uint32_t> VectorIds(HObject* list)
{
    std::vector<uint32_t> ids;
    HVector* vector = InterfaceOf<HVector>(list);
    for (int32_t i = 0, count = vector ? vector->GetCount() : 0; i < count; ++i)
        ids.push_back(vector->GetAt(i)->GetDWord());
    return ids;
}

} // namespace

void SetEventCommentHooks(const HEventCommentHooks& hooks)
{
    g_hooks = hooks;
}

const HEventCommentHooks& GetEventCommentHooks()
{
    return g_hooks;
}

uint32_t AddEventFollow(uint32_t eventId, const HValue& date, const char* text, bool detach,
                        const std::vector<uint32_t>& mentioned, const std::vector<uint32_t>& fileIds)
{
    // Either part is enough: blank text passes when at least one file id is given.
    if (IsBlank(text) && fileIds.empty())
        HTHROW(HQVException, kNothingWritten);
    HSharedCalendarMap* map = GetSharedCalendarMap();
    Occurrence occurrence = GetOccurrence(map, eventId, date);
    CheckEventModifyAccess(occurrence.event);
    CheckMentionedUsers(occurrence.event, mentioned);
    // Has to come before the detaching, which already writes; a bad file id would otherwise leave
    // a detached event without its comment. AttachEventCommentFiles looks the drafts up again
    // later.
    CheckEventCommentFiles(fileIds);
    // From here on everything goes to the detached event, if one was made, and its id is what the
    // caller gets back.
    if (detach)
        occurrence = DetachForComment(map, occurrence, eventId, date);

    // One reading of the clock serves the comment, the version and the alert, so the three compare
    // as equal.
    const HValue now = Now();
    HObject* comment = CreateComment(GetOrCreateEventFollowThread(occurrence.event, 0), text, now);
    StampVersion(occurrence.event, now);
    SetEventReadTime(date, occurrence.event->GetID());
    AddEventFollowMentions(occurrence.view, date, comment, mentioned);
    // "FollowDBID" must be read after the thread was obtained: for an event's first comment it is
    // 0 until the new thread's file number has been stored.
    AttachEventCommentFiles(occurrence.event->GetProperty("FollowDBID")->GetInt(), comment, fileIds);
    // Queued after the comment exists, since the alert picks its kind from the newest comment in
    // the thread.
    QueueEventFollowAlert(occurrence.view, date, now, true, true);
    return occurrence.event->GetID();
}

void RemoveEventFollow(uint32_t eventId, const HValue& date, uint32_t commentId, bool writer)
{
    const Occurrence occurrence = GetOccurrence(GetSharedCalendarMap(), eventId, date);
    auto* comments = InterfaceOf<HCollection>(GetEventFollows(occurrence.event));
    HObject* comment = comments ? comments->GetByID(commentId) : nullptr;
    if (!comment)
        HTHROW(HQVException, kCommentMissing);
    CheckCommentDeleteAccess(occurrence.event, comment);
    // Files and mentions are found through the comment's own "AttachFiles", "Mention" and "No", so
    // both steps must precede its removal from the set.
    RemoveEventCommentFiles(occurrence.event->GetProperty("FollowDBID")->GetInt(), comment);
    RemoveEventFollowMentions(occurrence.view, date, comment);
    if (!comments->RemoveByID(commentId))
        return;
    if (writer)
        SetEventReadTime(date, eventId);
    const HValue now = Now();
    // With the comment gone, the alert describes what is left: the next newest comment, or the
    // event itself.
    QueueEventFollowAlert(occurrence.view, date, now, writer, false);
    StampVersion(occurrence.event, now);
}

HObject* GetEventFollows(HObject* event)
{
    return GetEventThreadFollows(GetEventFollowThread(event));
}

void CopyEventFollows(HObject* oldComments, HObject* event, int32_t dbid)
{
    auto* old = InterfaceOf<HCollection>(oldComments);
    if (!old || old->IsEmpty())
        return;
    // The old set is read in its own order (newest first) and copied from the
    // end: turning its walking order round would stay with the old thread.
    std::vector<HObject*> newestFirst;
    for (HIterator* it = old->GetIterator(); it->HasNext();) {
        if (HObject* comment = it->GetNext())
            newestFirst.push_back(comment);
    }
    HObject* follows = GetFollowTree(GetOrCreateEventFollowThread(event, dbid));
    // Comments listed as 3, 2, 1 are added as 1, 2, 3, so the newest is again the last one added.
    for (auto at = newestFirst.rbegin(); at != newestFirst.rend(); ++at) {
        HObject* comment = *at;
        HPersist* copy = CreateObjectByClassName("Object", follows);
        if (!InterfaceOf<HCollection>(follows)->Add(copy))
            HTHROW(HServerException, kListMissing);
        for (const char* name : {"Data", "CTime", "UID", "Creator"})
            copy->SetProperty(name, *comment->GetProperty(name));
    }
}

// Records the users in the comment and alerts them. Ids without a user are dropped, and only the
// remaining ones reach the alerts; a repeated id is listed repeatedly in "Users". The comment must
// already have its "No", which goes into the alert id.
void AddEventFollowMentions(HObject* event, const HValue& date, HObject* comment, const std::vector<uint32_t>& ids)
{
    if (ids.empty())
        return;
    // "Users" keeps the ids in the order given, "Names" the user's name under each id.
    HObject* mention = GetChildObject(comment, "Mention", IFACE_TARGET, "Object");
    HVector* users = InterfaceOf<HVector>(GetChildObject(mention, "Users", IFACE_VECTOR, "Items"));
    HRecord* names = InterfaceOf<HRecord>(GetChildObject(mention, "Names", IFACE_RECORD, "Record"));
    if (!users || !names)
        HTHROW(HServerException, kListMissing);
    std::vector<uint32_t> existing;
    for (uint32_t id : ids) {
        HObject* user = FindUser(id);
        if (!user)
            continue;
        existing.push_back(id);
        users->Add(HValue().SetInt(static_cast<int32_t>(id)));
        names->SetValue(id, *user->GetProperty("Name"));
    }
    HInternalAlertData alert =
        BuildScheduleAlert(kAlertEventModify, kAlertSubtypeComment, event, date, Now(), comment);
    SetScheduleAlertId(alert, kCommentNoticeKind, event->GetID(), comment->GetProperty("No")->GetDWord());
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    if (queue.queueMentionAdd)
        queue.queueMentionAdd(alert, existing);
    if (queue.updateMentionHistory)
        queue.updateMentionHistory(existing);
    QueueMentionFollowAlert(kAlertSubtypeComment, event, date, existing, comment);
}

void RemoveEventFollowMentions(HObject* event, const HValue& date, HObject* comment)
{
    HObject* mention = comment->GetObject("Mention");
    const std::vector<uint32_t> ids = VectorIds(mention ? mention->GetObject("Users") : nullptr);
    if (ids.empty())
        return;
    // Event 12 and comment number 3 give "s-12-f-3".
    const std::string key =
        "s-" + std::to_string(event->GetID()) + "-f-" + std::to_string(comment->GetProperty("No")->GetDWord());
    if (GetAlertQueueHooks().queueMentionDelete)
        GetAlertQueueHooks().queueMentionDelete(key.c_str(), event->GetID(), ids);
    // Passes no comment, as it is about to be deleted; subtype 0 stands for the removal.
    QueueMentionFollowAlert(0, event, date, ids, nullptr);
}

void QueueMentionFollowAlert(int subtype, HObject* event, const HValue& date, const std::vector<uint32_t>& ids,
                             HObject* comment)
{
    // Members are left out because QueueEventFollowAlert tells them already. With mentioned ids 4,
    // 7, 9 and members 7, 8, the alert goes to 4 and 9.
    const HIdList members = GetEventUserIds(event);
    std::vector<uint32_t> outsiders;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(outsiders),
                 [&](uint32_t id) { return std::find(members.begin(), members.end(), id) == members.end(); });
    QueueScheduleAlert(kAlertEventModify, subtype, event, date, outsiders, Now(), comment, false);
}

void QueueEventFollowAlert(HObject* event, const HValue& date, const HValue& stamp, bool writer, bool list)
{
    const uint32_t me = LoginUserID();
    std::vector<uint32_t> recipients;
    // Members whose user entry is gone get no alert.
    for (uint32_t id : GetEventUserIds(event)) {
        if (id != me && FindUser(id))
            recipients.push_back(id);
    }
    // The later of last change and newest comment decides. An event created at 9:00, changed at
    // 10:00 and commented at 11:00 gives the comment subtype; once that comment is deleted, the
    // 10:00 change gives a plain modification. Without any comment, an event not changed since its
    // creation is announced as a new entry. A comment as old as the change counts as the change.
    const HValue* changed = event->GetProperty("MTime");
    HObject* newest = NewestComment(event);
    int kind = kAlertEventModify;
    int subtype = 0;
    if (newest) {
        if (changed->IsEmpty() || newest->GetProperty("CTime")->Compare(*changed) > 0)
            subtype = kAlertSubtypeComment;
    } else if (changed->IsEmpty() || changed->Compare(*event->GetProperty("CTime")) <= 0) {
        kind = kAlertEventEntry;
    }
    QueueScheduleAlert(kind, subtype, event, date, recipients, stamp, newest, list);
    // The writer is not among the recipients above and gets this separate entry; id 0 means there
    // is nobody to address.
    if (writer && me != 0)
        QueueScheduleAlert(kAlertEventTerminate, 0, event, date, {me}, stamp, nullptr, true);
}
