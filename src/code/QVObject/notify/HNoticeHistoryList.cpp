// The notice-history list (see HNoticeHistoryList.h). The sorted view holds
// the entries loaded at its first preparation; later sorts of the same
// request re-order that array, and entries that left the list meanwhile
// are passed over by the walk.
#include "QVObject/notify/HNoticeHistoryList.h"

#include <algorithm>
#include <tuple>

#include "QVObject/notify/ExternalNotify.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int32_t kSecondsPerDay = 86400;

// A null name matches nothing, so SetProperty passes it on to HRecycleList.
bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

HNoticeHistory* AsEntry(HObject* object)
{
    return dynamic_cast<HNoticeHistory*>(object);
}

// The ASCII-folded text, the key under which texts compare.
std::string Folded(const char* text)
{
    // Only the letters A to Z change; the bytes of multi-byte UTF-8 characters are left as they
    // are.
    std::string folded(text ? text : "");
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

// Empty texts go last and ties keep the stored order, so the order is a
// strict weak one whatever the texts are.
bool TextBefore(HNoticeHistory* a, HNoticeHistory* b, const char* name)
{
    // The first text is folded into its own string before the second is read, so the comparison
    // does not depend on the first pointer outliving another property read.
    const char* ta = a->HTarget::GetProperty(name)->GetString();
    const std::string fa = Folded(ta);
    const char* tb = b->HTarget::GetProperty(name)->GetString();
    const std::string fb = Folded(tb);
    // The emptiness flag leads the tuple, and false sorts before true, so "zeta" comes before an
    // empty text. "Anna" at index 4 and "anna" at index 2 fold alike, so the entry at index 2
    // comes first.
    return std::make_tuple(fa.empty(), fa, a->GetIndex()) < std::make_tuple(fb.empty(), fb, b->GetIndex());
}

// For the event-time sort, memo and workflow entries are ordered by their creation time and the
// other kinds by their event time.
const HValue* SortTime(HNoticeHistory* entry, bool eventTime)
{
    if (!eventTime)
        return entry->HTarget::GetProperty("HistoryTimeStamp");
    const int32_t kind = entry->GetKind();
    const bool byCreation = kind == NOTICE_MEMO || kind == NOTICE_WORKFLOW;
    return entry->HTarget::GetProperty(byCreation ? "HistoryCTime" : "HistoryEventTime");
}

// Entries without a time go last; a value that is no time stamp counts as 0.
bool TimeBefore(HNoticeHistory* a, HNoticeHistory* b, bool eventTime)
{
    // An entry at 500 seconds with index 3 gives (false, 500, 3) and precedes an entry without a
    // time, (true, 0, 1). The index makes each key unique within the view, which matters because
    // std::sort does not keep the order of equal elements.
    auto key = [eventTime](HNoticeHistory* entry) {
        const HValue* time = SortTime(entry, eventTime);
        const bool empty = time->IsEmpty();
        const int32_t seconds = !empty && time->GetTag() == HValue::kTimeStamp ? time->GetTimeStamp() : 0;
        return std::make_tuple(empty, seconds, entry->GetIndex());
    };
    return key(a) < key(b);
}

} // namespace

// Null or empty text turns sorting off. Any other text that is not one of the three names sorts by
// time stamp.
HNoticeHistoryList::SortKind HNoticeHistoryList::ParseSortKind(const char* text)
{
    if (!text || !*text)
        return SortKind::kNone;
    if (Is(text, "HistoryModifier"))
        return SortKind::kModifier;
    if (Is(text, "HistoryEventTime"))
        return SortKind::kEventTime;
    if (Is(text, "HistorySubject"))
        return SortKind::kSubject;
    return SortKind::kTimeStamp;
}

// Only a real change of kind asks for a new sort. The view's set of entries is kept, because
// m_viewBuilt is not touched.
void HNoticeHistoryList::SetSortKind(SortKind kind)
{
    if (kind != m_sortKind)
        m_viewSorted = false;
    m_sortKind = kind;
}

// Zero and negative values are ignored and the earlier setting stays, initially 1.
void HNoticeHistoryList::SetSaveDays(int32_t days)
{
    if (days > 0)
        m_saveDays = days;
}

// The direction is held twice: m_reverse steers the sorted view and the base property steers the
// stored order, so both must be set together. The qualified call matters, as this class's own
// SetProperty would lead straight back here.
void HNoticeHistoryList::SetReverse(bool reverse)
{
    m_reverse = reverse;
    HRecycleList::SetProperty("Reverse", reverse ? 1 : 0);
}

// This form and the text form go through the HValue form, so that "Sort", "SaveDays", "CanOverlap"
// and "Reverse" are recognised whatever type they are set with.
void HNoticeHistoryList::SetProperty(const char* name, int value)
{
    SetProperty(name, HValue().SetInt(value));
}

void HNoticeHistoryList::SetProperty(const char* name, const char* text)
{
    SetProperty(name, HValue().SetString(text));
}

int HNoticeHistoryList::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "Sort")) {
        SetSortKind(ParseSortKind(value.GetString()));
        return 1;
    }
    if (Is(name, "SaveDays")) {
        SetSaveDays(value.GetInt());
        return 1;
    }
    if (Is(name, "CanOverlap")) {
        m_canOverlap = value.GetInt() != 0;
        return 1;
    }
    if (Is(name, "Reverse")) {
        SetReverse(value.GetInt() != 0);
        return 1;
    }
    return HRecycleList::SetProperty(name, value);
}

int HNoticeHistoryList::DisposeElement(HPersist* element)
{
    // m_moving is set only while AddHistory re-uses an entry. Deleting the element then would
    // destroy the very object about to be refilled.
    if (!GetRemovedList() && !m_moving) {
        DeleteOwnedMember(this, element);
        return 1;
    }
    if (HNoticeHistory* entry = dynamic_cast<HNoticeHistory*>(element))
        entry->Empty();
    return 1;
}

// Returns 0 when the limit is not reached or not set. Once it is reached the result is 1, even if
// no entry was old enough to go, so the list may stay at or above its limit.
int HNoticeHistoryList::TrimToLimit()
{
    const int32_t limit = GetLimit();
    if (m_saveDays <= 0 || limit <= 0 || GetCount() < limit)
        return 0;
    // With a request time of 1000000 and one day this is 913600: an entry recorded at 913600 goes,
    // one recorded at 913601 stays. The product is taken in 64 bits so that a large number of days
    // cannot overflow.
    const int64_t youngest = int64_t{GetGeneralSystem()->GetRequestTime()} - int64_t{m_saveDays} * kSecondsPerDay;
    // The loop runs until the count is below the limit, which leaves room for one new entry. New
    // entries are at the tail, so the head is the oldest, and the first one too young ends the
    // search.
    while (GetCount() >= limit) {
        const Position oldest = GetMembers().GetHeadPosition();
        if (!oldest)
            break;
        const uint32_t id = MemberList::ItemAt(oldest)->GetID();
        HNoticeHistory* entry = AsEntry(GetByID(id));
        // An entry without a time stamp counts as recorded at time 0.
        const int32_t recorded = entry ? entry->GetStampSeconds("HistoryTimeStamp") : 0;
        if (recorded > youngest)
            break;
        // A failed removal leaves the count as it was, so going on would try the same head for
        // ever.
        if (!RemoveElement(id))
            break;
    }
    return 1;
}

// Looks for an entry of the same source, lets NewElement move that one or make a new one, and then
// overwrites all the History fields. No parameters are written here. IsSameSource reads some of
// them ("DID", "TID", "AgentType", "AdventCount", "Key"), so they have to be set on the returned
// entry for later matches to work.
HNoticeHistory* HNoticeHistoryList::AddHistory(const Fields& fields)
{
    const uint32_t existing = m_canOverlap ? 0 : FindSameSource(fields.kind, fields.oid, fields.aid1, fields.aid2);
    // The flag must be set before NewElement, since DisposeElement consults it, and cleared on
    // both ways out. Left set after an exception, it would make later disposals empty entries
    // instead of deleting them.
    m_moving = existing != 0;
    HPersist* element = nullptr;
    try {
        element = NewElement(HNoticeHistory::kClassName, existing);
    } catch (...) {
        m_moving = false;
        throw;
    }
    m_moving = false;
    HNoticeHistory* entry = AsEntry(element);
    if (!entry)
        HTHROW(HServerException, 502);
    entry->SetProperty("HistoryDataType", HValue().SetInt(fields.kind));
    entry->SetProperty("HistoryOID", HValue().SetInt(static_cast<int32_t>(fields.oid)));
    // CutText accepts a null text; for the creator and modifier below, null is replaced by the
    // empty string here.
    entry->SetProperty("HistorySubject", HNoticeHistory::CutText(fields.subject));
    entry->SetProperty("HistoryData", HNoticeHistory::CutText(fields.data));
    entry->SetProperty("HistoryEventTime", fields.eventTime);
    entry->SetProperty("HistoryTimeStamp", fields.timeStamp);
    entry->SetProperty("HistoryCTime", fields.creationTime);
    entry->SetProperty("HistoryUID", HValue().SetInt(static_cast<int32_t>(fields.creatorID)));
    entry->SetProperty("HistoryCreator", fields.creator ? fields.creator : "");
    entry->SetProperty("HistoryMID", HValue().SetInt(static_cast<int32_t>(fields.modifierID)));
    entry->SetProperty("HistoryModifier", fields.modifier ? fields.modifier : "");
    entry->SetProperty("HistoryAID1", HValue().SetInt(static_cast<int32_t>(fields.aid1)));
    entry->SetProperty("HistoryAID2", HValue().SetInt(static_cast<int32_t>(fields.aid2)));
    entry->SetProperty("HistoryOperation", HValue().SetInt(fields.operation));
    return entry;
}

namespace {

// Reads the entry's own property as an unsigned value, the counterpart of the casts to int32_t
// with which AddHistory stores the ids.
uint32_t Stored(HNoticeHistory* entry, const char* name)
{
    return entry->HTarget::GetProperty(name)->GetDWord();
}

// Which ids identify a source depends on the kind, and the kinds must agree first. A kind not
// listed in the switch matches nothing.
bool IsSameSource(HNoticeHistory* entry, int32_t kind, uint32_t oid, uint32_t aid1, uint32_t aid2)
{
    if (entry->GetKind() != kind)
        return false;
    switch (kind) {
    case NOTICE_MEMO:
    case NOTICE_WORKFLOW:
    case NOTICE_MAIL:
    case NOTICE_REPORT:
    case NOTICE_FORUM:
    case NOTICE_FILE:
    case NOTICE_CALENDAR:
        // An oid of 0 matches nothing; otherwise all entries stored without an id would count as
        // one source.
        return oid != 0 && Stored(entry, "HistoryOID") == oid;
    case NOTICE_MESSAGE:
        return aid1 != 0 && Stored(entry, "HistoryAID1") == aid1 && Stored(entry, "HistoryAID2") == aid2;
    // The oid must agree, and aid1 may be either of two parameters: oid 7 with aid1 31 matches an
    // entry with "HistoryOID" 7 whose "DID" or "TID" is 31.
    case NOTICE_PROJECT:
        return oid != 0 && Stored(entry, "HistoryOID") == oid && aid1 != 0 &&
               (entry->GetParameter("DID").GetDWord() == aid1 || entry->GetParameter("TID").GetDWord() == aid1);
    // Here oid is compared with the "AgentType" parameter and not with "HistoryOID". For type 12
    // the "AdventCount" must also equal aid1: oid 12 with aid1 3 needs a count of 3, while oid 5
    // ignores aid1.
    case NOTICE_AGENT: {
        const HValue& agentType = entry->GetParameter("AgentType");
        if (oid == 0 || agentType.GetDWord() != oid)
            return false;
        return agentType.GetInt() != 12 || entry->GetParameter("AdventCount").GetDWord() == aid1;
    }
    // The oid only serves to find the notification. Its "Key" decides, so two notifications with
    // different ids and the same key are one source.
    case NOTICE_NOTIFY: {
        HObject* notification = HNotifyLogic::FindNotify(oid);
        if (!notification)
            return false;
        const HValue* key = notification->GetProperty("Key");
        return *key == entry->GetParameter("Key");
    }
    case NOTICE_LIBRARY:
        return Stored(entry, "HistoryAID1") == aid1 && Stored(entry, "HistoryOID") == oid;
    default:
        return false;
    }
}

} // namespace

uint32_t HNoticeHistoryList::FindSameSource(int32_t kind, uint32_t oid, uint32_t aid1, uint32_t aid2)
{
    // A kind outside the enum finds nothing, so AddHistory makes a new entry for it.
    if (kind < NOTICE_MEMO || kind > NOTICE_LIBRARY)
        return 0;
    // Walking backward makes the first match the newest one, because new entries are at the end.
    if (kind != NOTICE_AGENT)
        SetReverse(true);
    // The qualified calls walk the stored order even when a sort is set; the class's own iterator
    // would build the sorted view and move its position.
    for (HIterator* it = HRecycleList::GetIterator(); it && HRecycleList::HasNext();) {
        HNoticeHistory* entry = AsEntry(HRecycleList::GetNext());
        if (entry && IsSameSource(entry, kind, oid, aid1, aid2))
            return entry->GetID();
    }
    return 0;
}

// Loading and sorting are separate steps with a flag each. The entries are collected once, and a
// change of sort kind only re-orders the same array.
void HNoticeHistoryList::PrepareSortedView()
{
    if (!m_viewBuilt) {
        m_viewBuilt = true;
        m_view.clear();
        const bool reverse = m_reverse;
        // The entries are collected in stored order whatever the direction, because the index
        // given below is the tie-breaker of every sort. Only the base property changes; m_reverse
        // keeps the wanted direction, and the property is put back afterwards, also when memory
        // runs out.
        HRecycleList::SetProperty("Reverse", 0);
        try {
            for (HIterator* it = HRecycleList::GetIterator(); it && HRecycleList::HasNext();)
                if (HNoticeHistory* entry = AsEntry(HRecycleList::GetNext())) {
                    entry->SetIndex(static_cast<int32_t>(m_view.size()));
                    m_view.push_back(entry);
                }
        } catch (const std::bad_alloc&) {
            HRecycleList::SetProperty("Reverse", reverse ? 1 : 0);
            HTHROW(HToolsException, 2);
        }
        HRecycleList::SetProperty("Reverse", reverse ? 1 : 0);
    }
    // With an unchanged sort kind the order is re-used, so changes made to an entry's fields after
    // the sort do not move it.
    if (m_viewSorted)
        return;
    m_viewSorted = true;
    switch (m_sortKind) {
    case SortKind::kModifier:
        std::sort(m_view.begin(), m_view.end(),
                  [](HNoticeHistory* a, HNoticeHistory* b) { return TextBefore(a, b, "HistoryModifier"); });
        break;
    case SortKind::kSubject:
        std::sort(m_view.begin(), m_view.end(),
                  [](HNoticeHistory* a, HNoticeHistory* b) { return TextBefore(a, b, "HistorySubject"); });
        break;
    case SortKind::kEventTime:
    case SortKind::kTimeStamp: {
        const bool eventTime = m_sortKind == SortKind::kEventTime;
        std::sort(m_view.begin(), m_view.end(),
                  [eventTime](HNoticeHistory* a, HNoticeHistory* b) { return TimeBefore(a, b, eventTime); });
        break;
    }
    case SortKind::kNone:
        break;
    }
}

HIterator* HNoticeHistoryList::GetIterator()
{
    if (!IsSorted())
        return HRecycleList::GetIterator();
    PrepareSortedView();
    // With three entries a reversed walk starts at 2 and a forward one at 0. An empty view gives
    // -1 in reverse and 0 forward, and HasNext treats both as finished.
    m_viewPosition = m_reverse ? static_cast<int64_t>(m_view.size()) - 1 : 0;
    // The list is its own iterator with a single position, so starting a second walk over the
    // sorted view resets the first.
    return this;
}

void HNoticeHistoryList::SkipDeparted()
{
    while (m_viewPosition >= 0 && m_viewPosition < static_cast<int64_t>(m_view.size()) &&
           !ContainsID(m_view[static_cast<size_t>(m_viewPosition)]->GetID()))
        m_viewPosition += m_reverse ? -1 : 1;
}

// Skipping moves the position only past entries that are gone, so calling this repeatedly does not
// lose an entry.
int HNoticeHistoryList::HasNext()
{
    if (!IsSorted())
        return HRecycleList::HasNext();
    SkipDeparted();
    return m_viewPosition >= 0 && m_viewPosition < static_cast<int64_t>(m_view.size()) ? 1 : 0;
}

HObject* HNoticeHistoryList::GetNext()
{
    if (!IsSorted())
        return HRecycleList::GetNext();
    // The call also skips departed entries, so GetNext works without a HasNext before it. Past the
    // end of the sorted view it throws.
    if (!HasNext())
        HTHROW(HInvalidArgumentException);
    HNoticeHistory* entry = m_view[static_cast<size_t>(m_viewPosition)];
    m_viewPosition += m_reverse ? -1 : 1;
    return entry;
}

void RegisterNoticeHistoryListClass()
{
    static const HObjectRegister<HNoticeHistoryList> list;
}
