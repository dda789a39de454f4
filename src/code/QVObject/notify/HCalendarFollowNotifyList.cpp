// The follow notification list (see HCalendarFollowNotifyList.h).
#include "QVObject/notify/HCalendarFollowNotifyList.h"

#include <algorithm>
#include <set>

#include "QVObject/notify/MentionStore.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// Merges follow events and schedule notifications into one list, sorts it newest first and counts
// the entries still unread. Gather fills the rows for the base list, and a changed load number
// tells UnreadCount that its stored count is out of date. GetCalendarFollowNotifyList hands out
// one static list, so a call with another mode also changes what an earlier caller holds.
uint32_t EventIdOf(HObject* entry)
{
    return entry->GetProperty("EID")->GetDWord();
}

void AppendEntries(HCollection* source, std::vector<HObject*>& candidates)
{
    for (HIterator* it = source ? source->GetIterator() : nullptr; it && it->HasNext();)
        if (HObject* entry = it->GetNext())
            candidates.push_back(entry);
}

// Newest first; on equal times the later candidate first.
void SortNewestFirst(std::vector<HObject*>& rows)
{
    // stable_sort keeps equal times in their present order, so the reversal beforehand puts the
    // later candidate first: A then B, both at 500, come out as B, A.
    std::reverse(rows.begin(), rows.end());
    std::stable_sort(rows.begin(), rows.end(), [](HObject* a, HObject* b) {
        return HAlertLogic::MTimeOf(a) > HAlertLogic::MTimeOf(b);
    });
}

bool IsRead(HObject* entry)
{
    // Without a read time the event is unread, and a change after the reading makes it unread
    // again: read at 1000 with an MTime of 1200 is unread, with an MTime of 1000 read.
    const HValue* readTime = GetEventReadTime(EventIdOf(entry));
    const HValue* mtime = entry->GetProperty("MTime");
    return readTime->GetTag() == HValue::kTimeStamp && mtime->GetTag() == HValue::kTimeStamp &&
           readTime->GetTimeStamp() >= mtime->GetTimeStamp();
}

} // namespace

void HCalendarFollowNotifyList::SetMode(int32_t mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Forget();
}

void HCalendarFollowNotifyList::Gather(std::vector<HObject*>& rows)
{
    std::set<uint32_t> seen;
    if (m_mode == 0) {
        AppendEntries(InterfaceOf<HCollection>(FindFollowNotifyEvents()), rows);
        // The follow events' ids are noted first, so an event in both sources keeps its follow
        // entry and the notification is dropped.
        for (HObject* entry : rows)
            seen.insert(EventIdOf(entry));
    }
    HObject* notifications = HAlertLogic::GetNotificationMap("Schedule");
    if (auto* scheduled = InterfaceOf<HCollection>(notifications)) {
        notifications->SetProperty("Reverse", HValue().SetInt(1));
        std::vector<HObject*> entries;
        AppendEntries(scheduled, entries);
        for (HObject* entry : entries)
            if (seen.insert(EventIdOf(entry)).second)
                rows.push_back(entry);
    }
    SortNewestFirst(rows);
}

int32_t HCalendarFollowNotifyList::UnreadCount()
{
    EnsureLoaded();
    // The count is kept for one load of the list; reading an event does not change it until the
    // list is loaded anew.
    if (m_countedLoad != LoadNumber()) {
        m_countedLoad = LoadNumber();
        m_unread = static_cast<int32_t>(std::count_if(Rows().begin(), Rows().end(), [](HObject* entry) {
            return entry->GetProperty("SkipNotify")->IsEmpty() && !IsRead(entry);
        }));
    }
    return m_unread;
}

const HValue* HCalendarFollowNotifyList::GetProperty(const char* name)
{
    if (name && StrICmp(name, "DataCount") == 0)
        return GetSharedIntegerValue(UnreadCount());
    return &HValue::GetNullValue();
}

namespace HAlertLogic {

HCalendarFollowNotifyList* GetCalendarFollowNotifyList(int32_t mode)
{
    static HCalendarFollowNotifyList list;
    list.SetMode(mode);
    return &list;
}

} // namespace HAlertLogic
