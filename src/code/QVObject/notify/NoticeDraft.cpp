// The gathered fields of one history entry (see NoticeDraft.h).
#include "QVObject/notify/NoticeDraft.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/notify/HNoticeHistoryList.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarWrapper.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"

// Gathers the fields of one history entry and hands them to the list, and supplies the lookups
// that builders use to reach a source. A builder fills an HNoticeDraft, directly or through
// MemoDraft, and calls AddTo last; SetMessageSourceIds then works on the finished entry. The
// lookups answer null for a source that is absent or not readable, so a builder can stop before
// anything is recorded.
void HNoticeDraft::ModifiedByLoginUser()
{
    HObject* user = RequireLoginUser();
    modifierID = InterfaceOf<HPersist>(user)->GetID();
    modifier = PropertyText(user, "Name");
}

HNoticeHistory* HNoticeDraft::AddTo(HNoticeHistoryList* list) const
{
    HNoticeHistoryList::Fields fields;
    fields.kind = kind;
    fields.oid = oid;
    fields.subject = subject.c_str();
    fields.data = data.c_str();
    fields.eventTime = eventTime;
    // The request's time is used, not the clock, so entries made in one request carry the same
    // stamp.
    fields.timeStamp.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    fields.creationTime = creationTime;
    fields.creatorID = creatorID;
    fields.creator = creator.c_str();
    fields.modifierID = modifierID;
    fields.modifier = modifier.c_str();
    fields.aid1 = aid1;
    fields.aid2 = aid2;
    fields.operation = operation;
    return list->AddHistory(fields);
}

HValue PropertyOr(HObject* object, const char* name, const char* fallback)
{
    const HValue* value = object->GetProperty(name);
    return value->IsEmpty() ? *object->GetProperty(fallback) : *value;
}

HObject* MemberOf(HObject* collection, uint32_t id)
{
    auto* members = InterfaceOf<HCollection>(collection);
    // Id 0 means "none" and is answered without asking the collection.
    return members && id != 0 ? members->GetByID(id) : nullptr;
}

HObject* ReadableCalendarEvent(const HValue& date, uint32_t eventID)
{
    HSharedCalendarMap* map = GetSharedCalendarMap();
    auto* item = dynamic_cast<HCalendarWrapper*>(
        date.IsEmpty() ? FindCalendarEvent(map, eventID) : FindCalendarItem(map, date, eventID));
    HObject* event = item && item->GetItem() ? item->GetItem()->GetLoadedObject() : nullptr;
    // The reading right is checked on the loaded event, but the wrapper is returned, since it
    // carries the listing's own start and end.
    return event && map->CanReadEvent(event) ? item : nullptr;
}

HObject* FindOwnMemo(uint32_t memoID)
{
    HObject* entry = FindCalendarUserEntry(RequireLoginUserID());
    // The search is limited to the user's own entry, so the id of another user's memo gives null.
    return entry ? MemberOf(entry->GetObject("Memos"), memoID) : nullptr;
}

HNoticeDraft MemoDraft(HObject* memo)
{
    // The draft's oid stays 0 here; the caller has to set it.
    HNoticeDraft draft;
    draft.kind = NOTICE_MEMO;
    draft.subject = PropertyText(memo, "Whom");
    draft.data = PropertyText(memo, "Request");
    draft.creationTime = *memo->GetProperty("CTime");
    draft.creatorID = memo->GetProperty("UID")->GetDWord();
    draft.creator = PropertyText(memo, "Writer");
    draft.ModifiedByLoginUser();
    draft.operation = 1;
    return draft;
}


void SetMessageSourceIds(HObject* entry, uint32_t messageID, uint32_t elementID, uint32_t dbid)
{
    entry->SetProperty("mDID", IdValue(messageID));
    entry->SetProperty("mEID", IdValue(elementID));
    // Zero stands for the ordinary store, and the entry then gets no "mDBID" at all.
    if (dbid != 0)
        entry->SetProperty("mDBID", IdValue(dbid));
}
