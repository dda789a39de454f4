// What a history builder has gathered about one source before it becomes an
// entry, and the lookups both kinds of builders share. The texts are owned
// here, since a non-text value's text form lives only until the next one is
// asked for.
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/common/PropertyText.h"
#include "TXTools/values/HValue.h"

class HNoticeHistory;
class HNoticeHistoryList;
class HObject;

struct HNoticeDraft {
    int32_t kind = 0;
    uint32_t oid = 0;
    std::string subject;
    std::string data;
    HValue eventTime;
    HValue creationTime;
    uint32_t creatorID = 0;
    std::string creator;
    uint32_t modifierID = 0;
    std::string modifier;
    uint32_t aid1 = 0;
    uint32_t aid2 = 0;
    int32_t operation = 0;

    // The signed-in user as the modifier.
    void ModifiedByLoginUser();
    // Records the entry, stamped with the request's time.
    HNoticeHistory* AddTo(HNoticeHistoryList* list) const;
};

// The value of the property, or the other one when it is empty.
HValue PropertyOr(HObject* object, const char* name, const char* fallback);

// The member of that id of a collection; null for id 0 or no collection.
HObject* MemberOf(HObject* collection, uint32_t id);
// The item view (the event with the start and end of its listing) of the
// event the signed-in user may read, listed on the date (any date when the
// key is empty); null when there is none or it is not readable.
HObject* ReadableCalendarEvent(const HValue& date, uint32_t eventID);
// The signed-in user's phone memo of that id, or null.
HObject* FindOwnMemo(uint32_t memoID);
// A phone memo's fields, the signed-in user as the modifier.
HNoticeDraft MemoDraft(HObject* memo);

// The parameters that name a message entry's source: "mDID" the message,
// "mEID" the user's element of it and, for a distributed message, "mDBID"
// its file number.
void SetMessageSourceIds(HObject* entry, uint32_t messageID, uint32_t elementID, uint32_t dbid);
