// The mention-history entries of notifications the signed-in user has read
// (see HistoryLogic.h): one builder per application letter of the
// notification list. Every read adds an entry; a source that is gone
// records nothing.
#include "QVObject/notify/HistoryLogic.h"

#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/NoticeDraft.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "script/HScriptHost.h"

namespace {

// Turns one notification entry into one history record. AddReadHistory fetches the history list
// and picks a builder by letter; the builder fills an HNoticeDraft, hands it to the list through
// AddTo and then sets the ids of its kind on the record it gets back. Builders that look up their
// source do so before AddTo, so giving up leaves no half-filled record. A null result from such a
// check means that nothing was recorded.
constexpr int kNotAMessage = 405;

uint32_t Id(HObject* entry, const char* name)
{
    return entry->GetProperty(name)->GetDWord();
}

// The fields every kind takes from the notification entry alike.
HNoticeDraft CommonDraft(HObject* entry, int32_t kind)
{
    HNoticeDraft draft;
    draft.kind = kind;
    draft.data = PropertyText(entry, "Data");
    draft.creatorID = Id(entry, "CreatorID");
    draft.creator = PropertyText(entry, "Creator");
    draft.modifierID = Id(entry, "ModifierID");
    draft.modifier = PropertyText(entry, "Modifier");
    draft.creationTime = *entry->GetProperty("CTime");
    draft.eventTime = *entry->GetProperty("MTime");
    return draft;
}

// Copies ids that keep the same name in the record as in the entry. Ids taken from elsewhere, such
// as those of the bulletin box, are set by the builder itself.
void SetIds(HObject* history, HObject* entry, const std::initializer_list<const char*>& names)
{
    for (const char* name : names)
        history->SetProperty(name, IdValue(Id(entry, name)));
}

bool IsType(HObject* entry, const char* type)
{
    return StrICmp(entry->GetProperty("Type")->GetString(), type) == 0;
}

HNoticeHistory* AddBulletinRead(HNoticeHistoryList* list, HObject* entry)
{
    const uint32_t bid = Id(entry, "BID");
    HObject* message = FindStoreMessage(bid, false);
    if (!message)
        return nullptr;
    // Separates two failures: a message that is gone returns null above, while an id that leads to
    // an object of another class throws.
    auto* thread = dynamic_cast<HMessage*>(message);
    if (!thread)
        HTHROW(HServerException, kNotAMessage);
    HObject* box = thread->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr);
    // A thread the user may no longer read leaves no trace of its subject.
    if (!box || !HAlertLogic::IsBulletinBoxReadable(box))
        return nullptr;
    HNoticeDraft draft = CommonDraft(entry, NOTICE_FORUM);
    draft.oid = bid;
    draft.subject = PropertyText(thread, "Subject");
    // These two ids come from the box the thread is in now, not from the entry, and go into both
    // the draft and the record's properties.
    draft.aid1 = Id(box, "GID");
    draft.aid2 = Id(box, "CID");
    draft.operation = 1;
    HNoticeHistory* history = draft.AddTo(list);
    history->SetProperty("BID", IdValue(bid));
    history->SetProperty("GID", IdValue(draft.aid1));
    history->SetProperty("CID", IdValue(draft.aid2));
    SetIds(history, entry, {"FNUM"});
    return history;
}

HNoticeHistory* AddMessageRead(HNoticeHistoryList* list, HObject* entry)
{
    HObject* element = HAlertLogic::FindMentionedMessage(entry, false);
    const uint32_t fnum = Id(entry, "FNUM");
    if (!element)
        return nullptr;
    const uint32_t dbid = Id(entry, "DBID");
    const uint32_t eid = Id(entry, "EID");
    HNoticeDraft draft = CommonDraft(entry, NOTICE_MESSAGE);
    // The id of the message found is the record's object, while the entry's own EID goes to aid1;
    // SetMessageSourceIds below receives both.
    draft.oid = element->GetID();
    draft.subject = PropertyText(element, "Subject");
    draft.aid1 = eid;
    draft.aid2 = dbid;
    // Type "a" gives 0 whatever FNUM is. Type "m" gives 1 with FNUM 0 but 4 with FNUM 3, and every
    // other type gives 4.
    draft.operation = IsType(entry, "a") ? 0 : IsType(entry, "m") && fnum == 0 ? 1 : 4;
    HNoticeHistory* history = draft.AddTo(list);
    SetMessageSourceIds(history, eid, element->GetID(), dbid);
    history->SetProperty("FNUM", IdValue(fnum));
    return history;
}

// Takes everything from the entry and looks up no project, so it has no early return.
HNoticeHistory* AddProjectRead(HNoticeHistoryList* list, HObject* entry)
{
    HNoticeDraft draft = CommonDraft(entry, NOTICE_PROJECT);
    draft.oid = Id(entry, "PID");
    draft.subject = PropertyText(entry, "Subject");
    // Replaces the "Data" text that CommonDraft put here; that text is kept on the record as
    // "CommentData" instead.
    draft.data = PropertyText(entry, "DocTitle");
    draft.aid1 = Id(entry, "DID");
    draft.aid2 = Id(entry, "FID");
    draft.operation = 1;
    HNoticeHistory* history = draft.AddTo(list);
    SetIds(history, entry, {"PID", "DID"});
    history->SetProperty("CommentData", PropertyText(entry, "Data").c_str());
    return history;
}

HNoticeHistory* AddReportRead(HNoticeHistoryList* list, HObject* entry)
{
    const uint32_t rid = Id(entry, "RID");
    // The report serves only as a test of existence; the subject recorded is the one the entry
    // holds.
    if (!FindReport(rid))
        return nullptr;
    HNoticeDraft draft = CommonDraft(entry, NOTICE_REPORT);
    draft.oid = rid;
    draft.subject = PropertyText(entry, "Subject");
    draft.aid1 = Id(entry, "FID");
    draft.operation = 1;
    HNoticeHistory* history = draft.AddTo(list);
    SetIds(history, entry, {"RID"});
    return history;
}

// Types that match none of the three names, compared without regard to case, count as operation 1.
int32_t ScheduleOperation(HObject* entry)
{
    if (IsType(entry, "event_entry"))
        return 0;
    if (IsType(entry, "event_delete"))
        return 2;
    if (IsType(entry, "event_follow"))
        return 4;
    return 1;
}

HNoticeHistory* AddScheduleRead(HNoticeHistoryList* list, HObject* entry)
{
    const uint32_t eid = Id(entry, "EID");
    std::string title = PropertyText(entry, "Title");
    HValue date = *entry->GetProperty("Date");
    // For a followed event the title and date are taken from the event as it stands now. If it
    // cannot be found or read, the values from the entry, set above, stay in place.
    if (IsType(entry, "event_follow"))
        if (HObject* event = ReadableCalendarEvent(HValue(), eid)) {
            title = PropertyText(event, "Title");
            date.SetDate(*event->GetProperty("SetTime")->GetDate());
        }
    HNoticeDraft draft = CommonDraft(entry, NOTICE_CALENDAR);
    draft.oid = eid;
    draft.subject = title;
    draft.aid2 = Id(entry, "FID");
    draft.operation = ScheduleOperation(entry);
    HNoticeHistory* history = draft.AddTo(list);
    history->SetProperty("EID", IdValue(eid));
    history->SetProperty("Date", date);
    SetIds(history, entry, {"FNUM"});
    return history;
}

// The entry supplies only the memo id; the draft is made from the memo itself, and no further
// properties are set on the record.
HNoticeHistory* AddMemoRead(HNoticeHistoryList* list, HObject* entry)
{
    const uint32_t memoID = Id(entry, "MID");
    HObject* memo = FindOwnMemo(memoID);
    if (!memo)
        return nullptr;
    HNoticeDraft draft = MemoDraft(memo);
    draft.oid = memoID;
    return draft.AddTo(list);
}

// How the user handled the request, by the first handling parameter the
// current request carries.
const char* HandlingResult()
{
    const HProperties& parameters = GetScriptHost().GetRequestParameters();
    // The order decides when several are present: a request with both "Reject" and "Confirm" gives
    // "Reject". Only the presence of the parameter counts, not its value, and the pointer returned
    // is to a literal, so it stays valid.
    for (const char* name : {"Reject", "SentBack", "Confirm"})
        if (parameters.Find(name))
            return name;
    return nullptr;
}

HNoticeHistory* AddWorkFlowRead(HNoticeHistoryList* list, HObject* entry)
{
    const uint32_t wid = Id(entry, "WID");
    // A request that is gone has no handling to tell of; its entry just goes.
    // Without the workflow store (the system opens it when asked; a page
    // may have closed it) the entry alone tells what was read.
    const bool storeOpen = FindRoot() != nullptr;
    // A null work has two meanings: the store is closed, or the request is gone. storeOpen tells
    // them apart, and only the second ends the builder.
    HObject* work = storeOpen ? FindWork(wid) : nullptr;
    if (storeOpen && !work)
        return nullptr;
    HNoticeDraft draft;
    draft.kind = NOTICE_WORKFLOW;
    draft.oid = wid;
    draft.subject = PropertyText(entry, "Subject");
    draft.data = PropertyText(entry, "Data");
    // The event is the handling itself, so it takes the time of the current request and the login
    // user as modifier, while the entry's "TimeStamp" and "UID" describe the creation. CommonDraft
    // is not used, as this kind reads other field names.
    draft.eventTime.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    draft.creationTime = *entry->GetProperty("TimeStamp");
    draft.creatorID = Id(entry, "UID");
    draft.creator = PropertyText(entry, "User");
    draft.ModifiedByLoginUser();
    draft.operation = 1;
    HNoticeHistory* history = draft.AddTo(list);
    history->SetProperty("WID", IdValue(wid));
    if (const char* result = HandlingResult()) {
        history->SetProperty("Result", result);
    } else {
        // Without a handling parameter the result is "Approve". The decision is added only when
        // the work was found, so a record made with the store closed has no "Decision" set here.
        history->SetProperty("Result", "Approve");
        if (work)
            history->SetProperty("Decision", *work->GetProperty("Decision"));
    }
    return history;
}

} // namespace

namespace HHistoryLogic {

// Letters are compared exactly, so 'B' falls to the default and returns null just as an unknown
// letter does. The exception AddBulletinRead can throw is not caught here and reaches the caller.
HNoticeHistory* AddReadHistory(char letter, HObject* entry)
{
    HNoticeHistoryList* list = GetMentionHistoryList();
    if (!list || !entry)
        return nullptr;
    switch (letter) {
    case 'b':
        return AddBulletinRead(list, entry);
    case 'm':
        return AddMessageRead(list, entry);
    case 'p':
        return AddProjectRead(list, entry);
    case 'r':
        return AddReportRead(list, entry);
    case 's':
        return AddScheduleRead(list, entry);
    case 't':
        return AddMemoRead(list, entry);
    case 'w':
        return AddWorkFlowRead(list, entry);
    default:
        return nullptr;
    }
}

} // namespace HHistoryLogic
