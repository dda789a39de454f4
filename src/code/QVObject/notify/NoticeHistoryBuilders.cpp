// The entries of the signed-in user's notice history, one builder per kind
// of source (see HistoryLogic.h). A builder records nothing when its source
// is gone, is not the user's to see, or holds nothing new for the user.
#include "QVObject/notify/HistoryLogic.h"

#include <cstdio>
#include <ctime>

#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/ExternalNotify.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/NoticeDraft.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/report/HReport.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Builds the entries of the signed-in user's notice list. AddNoticeHistory picks a builder by the
// name of the source; the builder gets the list, finds the source and, as its kind requires,
// checks reading right, subscription and read mark, returning null before anything is recorded.
// What remains is gathered in an HNoticeDraft, and AddTo makes it an entry. Extra properties are
// set after that, because they belong to the entry and not the draft.
HNoticeHistoryList* NoticeList()
{
    HObject* list = HHistoryLogic::GetHistoryList("Notice");
    return HHistoryLogic::IsNoticeHistoryList(list) ? dynamic_cast<HNoticeHistoryList*>(list) : nullptr;
}

HObject* RelationMember(HObject* owner, const char* relation, uint32_t id)
{
    auto* target = InterfaceOf<HTarget>(owner);
    return target ? MemberOf(target->GetRelation(relation), id) : nullptr;
}

// The value a read mark keeps for the id, or the empty value.
HValue ReadMark(HObject* marks, uint32_t id)
{
    auto* record = InterfaceOf<HRecord>(marks);
    // Without a record the mark is empty, which the builders take as "never read".
    return record ? *record->GetValue(id) : HValue();
}

// A read mark at or after the time means the user has seen the change.
bool SeenSince(const HValue& mark, const HValue& time)
{
    // An equal time counts as seen: with a mark of 200, a change at 200 is old and one at 201 is
    // new.
    return !mark.IsEmpty() && mark.GetTimeStamp() >= time.GetTimeStamp();
}

bool IsTimeOfDay(const HTime& time)
{
    // 24:00 is allowed as the end of a day, but 24:01 is not.
    if (time.hour == 24)
        return time.minute == 0 && time.second == 0 && time.hundredths == 0;
    return time.hour <= 23 && time.minute <= 59;
}

// "m/d " for another day than today, "h:mm " for today's start time, else
// nothing; a date that is no date gives nothing either.
std::string DateOrTimePrefix(const HValue& date, const HValue& start)
{
    const HDate day = *date.GetDate();
    if (!day.IsValid())
        return "";
    const time_t now = GetGeneralSystem()->GetRequestTime();
    tm local{};
    localtime_r(&now, &local);
    char text[32] = "";
    // tm counts years from 1900 and months from 0, hence the additions. If today is the 5th of
    // March, an event on the 6th gives "3/6 " and one today at five past nine gives "9:05 ". The
    // year is compared but not printed, so the same day next year gives "3/5 ".
    if (day.year != local.tm_year + 1900 || day.month != local.tm_mon + 1 || day.day != local.tm_mday)
        std::snprintf(text, sizeof text, "%d/%d ", day.month, day.day);
    else if (start.GetTag() == HValue::kDateTime && IsTimeOfDay(start.GetDateTime()->time))
        std::snprintf(text, sizeof text, "%d:%02d ", start.GetDateTime()->time.hour,
                      start.GetDateTime()->time.minute);
    return text;
}

// The operation a notice's type names, by its table; fallback otherwise.
int32_t OperationOf(const char* type, const std::initializer_list<const char*>& names, int32_t fallback)
{
    // The number is the name's position in the list, so the order of the names at the call is part
    // of the result: with "Entry", "Modify", "Delete", "Fix", the type "modify" gives 1.
    int32_t operation = 0;
    for (const char* name : names) {
        if (StrICmp(type, name) == 0)
            return operation;
        ++operation;
    }
    return fallback;
}

void CopyParameters(HObject* from, HObject* to, const std::initializer_list<const char*>& names)
{
    for (const char* name : names)
        to->SetProperty(name, *from->GetProperty(name));
}

// The newest comment of a report or a project document.
HObject* LatestComment(HObject* item)
{
    auto* comments = InterfaceOf<HCollection>(item->GetObject("Comments"));
    // The head is the newest because comments are kept newest first.
    return comments ? comments->GetHead() : nullptr;
}

// A comment newer than the read mark mentions the user (a report's or a
// project document's; both keep their comments newest first).
bool MentionedSince(HObject* item, const HValue& mark, uint32_t user)
{
    auto* comments = InterfaceOf<HCollection>(item->GetObject("Comments"));
    for (HIterator* it = comments ? comments->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* comment = it->GetNext();
        if (!comment)
            continue;
        // Newest first means that nothing beyond this comment can be new: with a mark of 300 and
        // comments at 400, 350 and 250, the third ends the search. In another order, mentions
        // would be missed. Without a mark all comments are searched.
        if (!mark.IsEmpty() && comment->GetProperty("TimeStamp")->GetTimeStamp() <= mark.GetTimeStamp())
            break;
        HObject* mention = comment->GetObject("Mention");
        if (mention && VectorHoldsId(mention->GetObject("Users"), user))
            return true;
    }
    return false;
}

// The report's latest comment as the change: its text, author and time.
void TakeComment(HNoticeDraft& draft, HObject* comment)
{
    draft.data = PropertyText(comment, "Contents");
    draft.modifier = PropertyText(comment, "User");
    draft.modifierID = comment->GetProperty("UID")->GetDWord();
    draft.eventTime = *comment->GetProperty("TimeStamp");
}

// The last change of a project item read before: from the task or the
// document itself, or the document's latest comment; false when there is
// none worth telling (the user's own, or a document without either).
bool TakeProjectChange(HNoticeDraft& draft, HObject* item, bool task, bool contentsChanged, uint32_t user)
{
    // A task is its own source. A document is its own source when its contents changed; otherwise
    // its latest comment is, if there is one.
    HObject* source = task || contentsChanged ? item : LatestComment(item);
    if (!source)
        return false;
    // Item and comment name the same facts differently: "MTime", "MID" and "Modifier" against
    // "TimeStamp", "UID" and "User".
    const bool fromItem = source == item;
    draft.eventTime = *source->GetProperty(fromItem ? "MTime" : "TimeStamp");
    draft.modifierID = source->GetProperty(fromItem ? "MID" : "UID")->GetDWord();
    draft.modifier = PropertyText(source, fromItem ? "Modifier" : "User");
    // The draft is already filled when this answers false, so the caller has to drop it.
    return draft.modifierID != user;
}

// The signed-in user's element of a message filed under its creation time,
// the received copy before the sent one.
HObject* OwnMessageElement(int32_t dbid, uint32_t messageID, const HValue& created)
{
    HObject* elements = GetMyFolderElementMap();
    for (bool sent : {false, true})
        if (HObject* element = FindMessageElementInFolder(elements, dbid, messageID, created, sent))
            return element;
    return nullptr;
}

// The element's last change was one of the message's contents.
bool IsContentsChange(HObject* element)
{
    const HValue& contents = *element->GetProperty("ContentsMTime");
    const HValue& changed = *element->GetProperty("MTime");
    // Two empty values must not pass as equal, hence the tests before. With both times at 900 the
    // contents changed last; a later follow moves "MTime" to, say, 950 and the answer is false.
    return !contents.IsEmpty() && !changed.IsEmpty() && contents == changed;
}

} // namespace

namespace HHistoryLogic {

// A memo has no read mark or subscription to check, so a call that finds the memo records an
// entry.
HNoticeHistory* AddMemoHistory(uint32_t memoID)
{
    HNoticeHistoryList* list = NoticeList();
    HObject* memo = list ? FindOwnMemo(memoID) : nullptr;
    if (!memo)
        return nullptr;
    HNoticeDraft draft = MemoDraft(memo);
    draft.oid = memoID;
    return draft.AddTo(list);
}

HNoticeHistory* AddWorkFlowHistory(uint32_t requestID, const HValue& eventTime)
{
    HNoticeHistoryList* list = NoticeList();
    HObject* work = list ? MemberOf(FindCollection(), requestID) : nullptr;
    if (!work || !IsRequestReadable(work))
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_WORKFLOW;
    draft.oid = requestID;
    draft.subject = PropertyText(work, "Name");
    draft.data = PropertyText(work, "Subject");
    // The caller supplies the event time, while the creation time below is the request's own
    // stamp.
    draft.eventTime = eventTime;
    draft.creationTime = *work->GetProperty("TimeStamp");
    draft.creatorID = work->GetProperty("UID")->GetDWord();
    draft.creator = PropertyText(work, "User");
    draft.ModifiedByLoginUser();
    draft.operation = 1;
    return draft.AddTo(list);
}

HNoticeHistory* AddCalendarHistory(uint32_t eventID, uint32_t aid, uint32_t noticeID)
{
    HNoticeHistoryList* list = NoticeList();
    // Looked up among the user's own notices, so the notice id of another user finds nothing.
    HObject* notice = list ? RelationMember(FindCalendarUserEntry(RequireLoginUserID()), "NotifyEvents", noticeID) : nullptr;
    if (!notice)
        return nullptr;
    const HValue stamp = *notice->GetProperty("TimeStamp");
    // The mark is kept per notice, not per event, so a second change of the same event is told
    // although the first was seen.
    if (SeenSince(ReadMark(GetPersonalCalendarObject()->GetObject("Read"), noticeID), stamp))
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_CALENDAR;
    draft.oid = eventID;
    // The event may be deleted or closed to the user. The entry is then still made from the
    // notice, just without creator and creation time.
    if (HObject* event = ReadableCalendarEvent(*notice->GetProperty("Date"), eventID)) {
        draft.creationTime = *event->GetProperty("CTime");
        draft.creator = PropertyText(event, "Creator");
        draft.creatorID = event->GetProperty("UID")->GetDWord();
    }
    draft.subject = DateOrTimePrefix(*notice->GetProperty("Date"), *notice->GetProperty("SetTime")) +
                    PropertyText(notice, "Title");
    // A notice with "Regular" set gets a star after its title.
    if (notice->GetProperty("Regular")->GetInt() != 0)
        draft.subject += "*";
    draft.eventTime = stamp;
    draft.modifier = PropertyText(notice, "User");
    draft.modifierID = notice->GetProperty("MID")->GetDWord();
    // An unknown type falls back to 0, the same number as "Entry".
    draft.operation = OperationOf(notice->GetProperty("Type")->GetString(), {"Entry", "Modify", "Delete", "Fix"}, 0);
    draft.aid1 = aid;
    return draft.AddTo(list);
}

HNoticeHistory* AddCalendarFollowHistory(uint32_t eventID, uint32_t aid, uint32_t noticeID)
{
    HNoticeHistoryList* list = NoticeList();
    HObject* notice = list ? MemberOf(FindFollowNotifyEvents(), noticeID) : nullptr;
    if (!notice)
        return nullptr;
    HValue date = *notice->GetProperty("Date");
    HValue start = *notice->GetProperty("SetTime");
    std::string title = PropertyText(notice, "Title");
    const char* type = notice->GetProperty("Type")->GetString();
    // For a follow, the event's present title and start replace the copies in the notice, provided
    // the user may read the event; otherwise the notice's own values stay. The empty date asks for
    // the event on any day.
    if (StrICmp(type, "event_follow") == 0)
        if (HObject* event = ReadableCalendarEvent(HValue(), eventID)) {
            start = *event->GetProperty("SetTime");
            // The date is taken from the new start, so that the prefix built below fits the
            // event's present day.
            date.SetDate(*start.GetDate());
            title = PropertyText(event, "Title");
        }
    HNoticeDraft draft;
    draft.kind = NOTICE_CALENDAR;
    draft.oid = eventID;
    draft.subject = DateOrTimePrefix(date, start) + title;
    draft.data = PropertyText(notice, "Data");
    draft.eventTime = draft.creationTime = *notice->GetProperty("TimeStamp");
    draft.creator = draft.modifier = PropertyText(notice, "User");
    // "event_follow" is not in the table and so becomes 4, while "event_delete" becomes 2.
    draft.operation = OperationOf(PropertyText(notice, "Type").c_str(),
                                  {"event_entry", "event_modify", "event_delete", "event_fix"}, 4);
    draft.aid1 = aid;
    HNoticeHistory* entry = draft.AddTo(list);
    // The event's own parameters are copied for entries, changes, deletions and fixes, but not for
    // a follow or an unknown type.
    if (draft.operation != 4)
        CopyParameters(notice, entry, {"EndTime", "Regular", "Banner", "Temporary", "Type"});
    return entry;
}

HNoticeHistory* AddMessageHistory(uint32_t messageID, uint32_t dbid, const HValue& created)
{
    HNoticeHistoryList* list = NoticeList();
    const uint32_t user = RequireLoginUserID();
    // A distributed message is known by the user's element alone; one of the
    // ordinary store is looked up first and must still be there.
    HObject* message = list && dbid == 0 ? FindStoreMessage(messageID, true) : nullptr;
    // For a distributed message a null message is normal, so a missing list needs its own test.
    if (!list || (dbid == 0 && !message))
        return nullptr;
    // The element is filed by creation time. An ordinary message supplies that itself; a
    // distributed one depends on the caller passing the right time.
    HObject* element = OwnMessageElement(static_cast<int32_t>(dbid), messageID,
                                         message ? *message->GetProperty("CTime") : created);
    if (!element)
        return nullptr;
    // A mention lets the message through even when the element is not subscribed.
    if (!IsMyFolderElementSubscribed(element->GetID(), false) &&
        !HasMentionHistoryForMessage(dbid, messageID, GetGeneralSystem()->GetRequestTime()))
        return nullptr;
    const bool contentsChanged = IsContentsChange(element);
    HObject* source = message;
    HNoticeDraft draft;
    // A message already read, or sent by the user, can only have an update to tell, so it gets 1.
    // An unread one gets 0 as new, or 1 when its contents were the last thing changed.
    if (IsMyFolderElementRead(element) || IsSentMessageElement(element)) {
        draft.operation = 1;
        // After a contents change the message itself is the news, so the last follow is not looked
        // at.
        HObject* follow = message && !contentsChanged ? message->GetObject("LastFollow") : nullptr;
        if (follow) {
            // The user's own follow is no news to the user.
            if (follow->GetProperty("UID")->GetDWord() == user)
                return nullptr;
            source = follow;
        }
    } else {
        draft.operation = contentsChanged ? 1 : 0;
    }
    draft.kind = NOTICE_MESSAGE;
    // The entry points at the user's element; the message id goes into aid1 and the database id
    // into aid2.
    draft.oid = element->GetID();
    // An element never changed since it was made has no "MTime", and its creation time is used.
    draft.eventTime = PropertyOr(element, "MTime", "CTime");
    draft.creationTime = created;
    draft.aid1 = messageID;
    draft.aid2 = dbid;
    if (message) {
        draft.subject = PropertyText(message, "Subject");
        draft.creator = PropertyText(message, "Creator");
        draft.creatorID = message->GetProperty("UID")->GetDWord();
        draft.data = PropertyText(source, "Data");
        // Three authors are possible: the contents' modifier after an edit, the follow's writer
        // when a follow is the source, else the message's creator.
        HObject* author = contentsChanged ? message : source;
        draft.modifier = PropertyText(author, contentsChanged ? "ContentsModifier" : "Creator");
        draft.modifierID = author->GetProperty(contentsChanged ? "ContentsMID" : "UID")->GetDWord();
    } else {
        // A distributed message is not loaded, so all texts and names come from what its events
        // left on the element.
        draft.subject = PropertyText(element, "Subject");
        draft.data = PropertyText(element, "AlertData");
        draft.creator = PropertyText(element, "Creator");
        draft.creatorID = element->GetProperty("UID")->GetDWord();
        // A new message is shown as coming from its creator, whatever modifier the element names.
        const bool fromCreator = draft.operation == 0;
        draft.modifier = fromCreator ? draft.creator : PropertyText(element, "Modifier");
        draft.modifierID = fromCreator ? draft.creatorID : element->GetProperty("MID")->GetDWord();
    }
    HNoticeHistory* entry = draft.AddTo(list);
    SetMessageSourceIds(entry, messageID, element->GetID(), dbid);
    return entry;
}

HNoticeHistory* AddMailHistory(uint32_t elementID)
{
    HNoticeHistoryList* list = NoticeList();
    RequireLoginUser();
    HTarget* mail = list && elementID != 0 ? FindMailElement(elementID) : nullptr;
    // The entry needs an unread, subscribed mail; an element of another class with the same id is
    // refused by the class name.
    if (!mail || StrICmp(mail->ClassName(), "Mail") != 0 || !IsMailElement(mail) ||
        !IsMailElementSubscribed(mail) || mail->GetProperty("Read")->GetInt() != 0)
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_MAIL;
    draft.oid = elementID;
    draft.subject = PropertyText(mail, "Subject");
    draft.data = PropertyText(mail, "Data");
    draft.eventTime = draft.creationTime = *mail->GetProperty("TimeStamp");
    // The sender is known by name alone, so the creator and modifier ids stay 0, as does the
    // operation.
    draft.creator = draft.modifier = PropertyText(mail, "FromName");
    return draft.AddTo(list);
}

HNoticeHistory* AddReportHistory(uint32_t reportID)
{
    HNoticeHistoryList* list = NoticeList();
    const uint32_t user = RequireLoginUserID();
    // The right is asked by id before the report is looked up.
    HObject* report = list && IsReadable(reportID) ? FindReport(reportID) : nullptr;
    if (!report)
        return nullptr;
    const HValue mark = ReadMark(GetPersonalReport()->GetObject("Read"), reportID);
    // A user who does not subscribe is still told when a comment newer than the mark mentions
    // them.
    if (!VectorHoldsId(report->GetObject("Subscribes"), user) && !MentionedSince(report, mark, user))
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_REPORT;
    draft.oid = reportID;
    draft.subject = PropertyText(report, "Subject");
    draft.creationTime = *report->GetProperty("CTime");
    draft.creatorID = report->GetProperty("UID")->GetDWord();
    draft.creator = PropertyText(report, "Creator");
    HObject* comment = LatestComment(report);
    const bool unreadUpdate = !mark.IsEmpty() && IsNoUpdateNotify(reportID);
    // Both cases return before the checks for the user's own change and for a change already seen,
    // which guard the later path alone.
    if (mark.IsEmpty() || unreadUpdate) {
        draft.data = PropertyText(report, "Company");
        draft.modifierID = draft.creatorID;
        draft.modifier = draft.creator;
        draft.eventTime = draft.creationTime;
        draft.operation = 0;
        if (unreadUpdate) {
            // The latest comment replaces the creator's data set above; a report without comments
            // keeps them.
            if (comment)
                TakeComment(draft, comment);
            draft.operation = 6;
        }
        return draft.AddTo(list);
    }
    bool contentChanged = false;
    // The later of last comment and last edit is the news, and a tie goes to the comment: a
    // comment at 500 and an edit at 600 give the edit, both at 600 give the comment.
    if (!comment ||
        comment->GetProperty("TimeStamp")->GetTimeStamp() < report->GetProperty("ETime")->GetTimeStamp()) {
        draft.data = PropertyText(report, "Company");
        draft.modifier = PropertyText(report, "Editor");
        draft.modifierID = report->GetProperty("EID")->GetDWord();
        draft.eventTime = *report->GetProperty("ETime");
        contentChanged = true;
    } else {
        TakeComment(draft, comment);
    }
    // This has to wait until the choice above has set author and time.
    if (draft.modifierID == user || SeenSince(mark, draft.eventTime))
        return nullptr;
    draft.operation = 1;
    HNoticeHistory* entry = draft.AddTo(list);
    if (contentChanged)
        entry->SetProperty("ContentChanged", HValue().SetInt(1));
    return entry;
}

HNoticeHistory* AddForumHistory(uint32_t threadID, uint32_t groupID, uint32_t categoryID)
{
    HNoticeHistoryList* list = NoticeList();
    const uint32_t user = RequireLoginUserID();
    HObject* thread = list ? FindStoreMessage(threadID, false) : nullptr;
    if (!thread || IsBoxReadDenied(thread))
        return nullptr;
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    // Either a subscription or a recorded mention is enough.
    if (!IsBulletinThreadSubscribed(threadID, groupID, categoryID, user) &&
        !HasMentionHistoryForBulletin(threadID, now))
        return nullptr;
    const HValue eventTime = PropertyOr(thread, "MTime", "CTime");
    HObject* marks = GetBulletinReadRecord();
    // If the user has no usable record of read marks, nothing is told, since what was seen cannot
    // be judged.
    if (!InterfaceOf<HRecord>(marks))
        return nullptr;
    const HValue mark = ReadMark(marks, threadID);
    if (SeenSince(mark, eventTime))
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_FORUM;
    draft.oid = threadID;
    draft.aid1 = groupID;
    draft.aid2 = categoryID;
    draft.eventTime = eventTime;
    HObject* source = thread;
    HObject* follow = nullptr;
    // An unread thread is new to anyone but its creator. The creator's own unread thread goes on
    // to the tests below and is treated as an update.
    if (mark.IsEmpty() && thread->GetProperty("UID")->GetDWord() != user) {
        draft.operation = 0;
    } else if (eventTime != *thread->GetProperty("ContentsMTime")) {
        // The last change was not one of the contents, so the latest follow is the news, unless
        // the user wrote it. A thread without a follow remains its own source.
        follow = thread->GetObject("LastFollow");
        if (follow) {
            if (follow->GetProperty("UID")->GetDWord() == user)
                return nullptr;
            source = follow;
        }
        draft.operation = 1;
    } else {
        draft.operation = 4;
    }
    draft.subject = PropertyText(thread, "Subject");
    draft.creationTime = *thread->GetProperty("CTime");
    draft.creator = PropertyText(thread, "Creator");
    draft.creatorID = thread->GetProperty("UID")->GetDWord();
    draft.data = PropertyText(source, "Data");
    const bool contentsAuthor = draft.operation == 1 && !follow;
    draft.modifier = PropertyText(source, contentsAuthor ? "ContentsModifier" : "Creator");
    draft.modifierID = source->GetProperty(contentsAuthor ? "ContentsMID" : "UID")->GetDWord();
    return draft.AddTo(list);
}

HNoticeHistory* AddFileHistory(uint32_t fileID, uint32_t aid1, uint32_t aid2)
{
    HNoticeHistoryList* list = NoticeList();
    const uint32_t user = RequireLoginUserID();
    HObject* file = list ? HCabinetLogic::FindFile(fileID) : nullptr;
    if (!file || !HCabinetLogic::IsSubscribedFile(fileID, user) || !HCabinetLogic::IsFileReadable(file))
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_FILE;
    draft.oid = fileID;
    draft.eventTime = PropertyOr(file, "MTime", "CTime");
    draft.creator = PropertyText(file, "Creator");
    draft.creatorID = file->GetProperty("UID")->GetDWord();
    // A file without "MTime" was never changed and counts as new, with its creator named as the
    // modifier.
    if (file->GetProperty("MTime")->IsEmpty()) {
        draft.modifier = draft.creator;
        draft.operation = 0;
    } else {
        draft.modifier = PropertyText(file, "Modifier");
        draft.modifierID = file->GetProperty("MID")->GetDWord();
        draft.operation = 1;
        // The user's own change is not told.
        if (draft.modifierID == user)
            return nullptr;
    }
    if (SeenSince(ReadMark(HCabinetLogic::GetPersonalConfig()->GetObject("Read"), fileID), draft.eventTime))
        return nullptr;
    draft.subject = PropertyText(file, "Subject");
    // A file without a subject is shown by its file name.
    if (draft.subject.empty())
        draft.subject = PropertyText(file, "FileName");
    draft.creationTime = *file->GetProperty("CTime");
    draft.aid1 = aid1;
    draft.aid2 = aid2;
    return draft.AddTo(list);
}

HNoticeHistory* AddProjectHistory(uint32_t pid, uint32_t itemID, uint32_t itemKind)
{
    HNoticeHistoryList* list = NoticeList();
    const uint32_t user = RequireLoginUserID();
    const bool task = itemKind == 1;
    // Kind 1 is a task and 0 a document; a higher number gives null. Access is checked by id
    // before the project is looked up.
    HObject* project = list && itemKind <= 1 && HProjectLogic::IsAccessible(pid) ? HProjectLogic::FindProject(pid)
                                                                                 : nullptr;
    if (!project)
        return nullptr;
    HObject* marks = GetChildObject(HProjectLogic::GetPersonalProject(pid), "Read", 0, "Record");
    if (!InterfaceOf<HRecord>(marks))
        return nullptr;
    const HValue mark = ReadMark(marks, itemID);
    HObject* item = MemberOf(project->GetObject(task ? "TaskSet" : "DocSet"), itemID);
    if (!item)
        return nullptr;
    // The alternative of a mention belongs to documents alone: the whole "or" expression is the
    // third operand of the conditional.
    const bool notified = task ? HProjectLogic::IsTaskNotified(pid, itemID, user)
                               : HProjectLogic::IsDocNotified(pid, itemID, user) || MentionedSince(item, mark, user);
    if (!notified)
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_PROJECT;
    // The entry is filed under the project, and aid1 names the item within it.
    draft.oid = pid;
    draft.aid1 = itemID;
    draft.subject = PropertyText(project, "Name");
    draft.data = PropertyText(item, "Name");
    draft.creationTime = *item->GetProperty("CTime");
    draft.creator = PropertyText(item, "Creator");
    draft.creatorID = item->GetProperty("UID")->GetDWord();
    const bool contentsChanged = !task && HProjectLogic::IsContentsNotify(pid, itemID);
    // An item without a mark is new to the user and is told as its creator's work. One that was
    // read before needs a later change by someone else.
    if (mark.IsEmpty()) {
        draft.modifier = draft.creator;
        draft.modifierID = draft.creatorID;
        draft.eventTime = draft.creationTime;
        draft.operation = 0;
    } else {
        // The order matters: TakeProjectChange sets the event time that SeenSince then compares
        // with the mark.
        if (!TakeProjectChange(draft, item, task, contentsChanged, user) || SeenSince(mark, draft.eventTime))
            return nullptr;
        draft.operation = 1;
    }
    HNoticeHistory* entry = draft.AddTo(list);
    if (task) {
        CopyParameters(item, entry, {"Start", "Finish"});
    } else {
        // "Read" says that the document had been read before this change, not that the change was
        // seen.
        entry->SetProperty("Read", mark.IsEmpty() ? HValue() : GetTrueValue());
        entry->SetProperty("IsModify", contentsChanged && !mark.IsEmpty() ? GetTrueValue() : HValue());
    }
    return entry;
}

// Records without a subscription or read-mark check; finding the notification is enough.
HNoticeHistory* AddNotifyHistory(uint32_t notifyID)
{
    HNoticeHistoryList* list = NoticeList();
    HObject* notification = list ? HNotifyLogic::FindNotify(notifyID) : nullptr;
    if (!notification)
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_NOTIFY;
    draft.oid = notifyID;
    draft.subject = PropertyText(notification, "Subject");
    draft.data = PropertyText(notification, "Data");
    draft.eventTime = *notification->GetProperty("MTime");
    draft.creationTime = *notification->GetProperty("CTime");
    draft.creator = draft.modifier = PropertyText(notification, "Name");
    draft.operation = 5;
    HNoticeHistory* entry = draft.AddTo(list);
    CopyParameters(notification, entry, {"AppName", "UniqueID", "Key", "URL", "IconURL", "Type"});
    // The notification's own id is stored a second time as "NID", next to the parameters copied
    // from it.
    entry->SetProperty("NID", HValue().SetInt(static_cast<int32_t>(InterfaceOf<HPersist>(notification)->GetID())));
    return entry;
}

// The three ids mean something different to each builder: for "Forum" they are thread, group and
// category, for "Message" the first two are message and database, with value as the creation time.
HObject* AddNoticeHistory(const char* kind, uint32_t id1, uint32_t id2, uint32_t id3, const HValue& value)
{
    HObject* list = GetHistoryList("Notice");
    // A null kind becomes an empty name, matches no builder and so ends in a blank entry, as an
    // unknown name does.
    const char* name = kind ? kind : "";
    if (StrICmp(name, "CalendarMemo") == 0)
        return AddMemoHistory(id1);
    if (StrICmp(name, "WorkFlow") == 0)
        return AddWorkFlowHistory(id1, value);
    if (StrICmp(name, "Message") == 0)
        return AddMessageHistory(id1, id2, value);
    if (StrICmp(name, "Mail") == 0)
        return AddMailHistory(id1);
    if (StrICmp(name, "Report") == 0)
        return AddReportHistory(id1);
    if (StrICmp(name, "Forum") == 0)
        return AddForumHistory(id1, id2, id3);
    if (StrICmp(name, "File") == 0)
        return AddFileHistory(id1, id2, id3);
    if (StrICmp(name, "Calendar") == 0)
        return AddCalendarHistory(id1, id2, id3);
    if (StrICmp(name, "CalendarFollow") == 0)
        return AddCalendarFollowHistory(id1, id2, id3);
    if (StrICmp(name, "Project") == 0)
        return AddProjectHistory(id1, id2, id3);
    if (StrICmp(name, "Notify") == 0)
        return AddNotifyHistory(id1);
    // Only this path uses the list fetched above; the named builders get theirs through
    // NoticeList.
    return AddBlankHistory(list);
}

HNoticeHistory* AddBlankHistory(HObject* list)
{
    auto* history = dynamic_cast<HNoticeHistoryList*>(list);
    // A list of another class gives null, whereas a failure to create or append the entry below is
    // raised as an exception.
    if (!history)
        return nullptr;
    auto* entry = dynamic_cast<HNoticeHistory*>(CreateObjectByClassName(HNoticeHistory::kClassName, history));
    if (!entry || !history->AddTail(entry))
        HTHROW(HServerException, 502);
    return entry;
}

} // namespace HHistoryLogic
