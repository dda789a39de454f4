// The box searches, box removals, the managers' list paging and the page
// helpers (see WorkFlowSearches.h).
#include "QVObject/workflow/WorkFlowSearches.h"

#include <algorithm>

#include "QVObject/common/HSearchCondition.h"
#include "QVObject/workflow/HWorkFlowListSearch.h"
#include "QVObject/workflow/HWorkFlowMapSearch.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowAccess.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "TXTools/values/HDate.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObject.h"
#include "objects/model/HSearch.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Opens searches over the logged-in user's request boxes, takes requests out of them and works out
// the paging of the managers' list. GetSearch hands out one of two shared search objects bound to
// a box. ReadWorkField, MatchWorkWord and JudgeWorkCondition decide how a request's fields answer
// a search word or condition. GetListIndex relies on CountListed, which walks the request
// collection only as far as the asked page needs.
constexpr int kBadFromDate = 10402;
constexpr int kBadToDate = 10403;
constexpr int kFromAfterTo = 10411;

bool IsBox(const char* boxName, const char* expected)
{
    // A null box name matches no box, so GetSearch returns null for it.
    return boxName && StrICmp(boxName, expected) == 0;
}

// The items whose values the searches look into.
bool IsSearchedItem(HObject* item)
{
    const int type = GetItemType(item->GetProperty("Type")->GetString());
    return type == kItemString || type == kItemText || type == kItemSelect;
}

// Whether the test holds for the "Value" of any searched item.
template <class Test>
bool AnySearchedItem(HObject* work, Test test)
{
    auto* items = InterfaceOf<HCollection>(work->GetObject("Items"));
    if (!items)
        return false;
    for (HIterator* each = items->GetIterator(); each->HasNext();) {
        HObject* item = each->GetNext();
        if (item && IsSearchedItem(item) && test(*item->GetProperty("Value")))
            return true;
    }
    return false;
}

bool HasStatus(HObject* work)
{
    // WorkSend adds a request to the collection before it writes "Status", so an entry without one
    // is not counted as sent.
    const char* status = work->GetProperty("Status")->GetString();
    return !IsEmptyText(status);
}

// Whether the entry's request counts in the managers' list; a request the
// walk loaded is let go again.
bool CountsInList(HBTreeMap<HDWordItem>* map, HDWordItem* item)
{
    HPersist* work = item->GetLoadedObject();
    // Remembers whether this walk brought the request into memory; one that was loaded before is
    // left loaded.
    const bool loadedNow = !work;
    if (!work)
        work = item->GetObject(map->GetStore());
    if (!work)
        return false;
    // Must be worked out before the unloading below, since it reads the request's properties.
    const bool counts = HasStatus(work) && IsRequestReadable(work);
    // The entry lets go of its pointer only when Unload succeeded; otherwise the request stays
    // attached to it.
    if (loadedNow && map->CanDeactivate() && work->Unload())
        item->SetObject(nullptr);
    return counts;
}

// The requests counted up to the first that exceeds limit; -1 when the
// collection is empty.
int64_t CountListed(int64_t limit)
{
    auto* map = dynamic_cast<HBTreeMap<HDWordItem>*>(FindCollection());
    if (!map || map->GetEntryCount() == 0 || !map->LoadRoot())
        return -1;
    HBTreeFlagsScope<HDWordItem> flags(map);
    map->Seek(HValue::GetNullValue(), 0);
    int64_t count = 0;
    // Counting stops at limit + 1, which is enough to tell that more follows: with limit 30 the
    // walk ends at 31, however many requests there are.
    while (count <= limit && map->HasNext())
        if (CountsInList(map, map->GetRoot()->Next(nullptr)))
            ++count;
    return count;
}

void RequireDate(const char* text, int code)
{
    HDate date;
    if (!IsEmptyText(text) && !ParseDate(text, date))
        HTHROW(HServerException, code);
}

} // namespace

HObject* GetSearch(const char* boxName)
{
    // One object of each kind serves all calls. The caller must not delete the result and can rely
    // on it only until the next GetSearch, which resets both, even when that call returns null.
    static HWorkFlowMapSearch mapSearch;
    static HWorkFlowListSearch listSearch;
    mapSearch.Reset();
    listSearch.Reset();
    const uint32_t userID = RequireWorkFlowLogin();
    const bool mapped = IsBox(boxName, "Sent") || IsBox(boxName, "Recept");
    if (!mapped && !IsBox(boxName, "Handle") && !IsBox(boxName, "Verify"))
        return nullptr;
    HCollection* box = FindBox(FindWorkBoxes(userID), boxName);
    if (!box)
        return nullptr;
    HObject* search = mapped ? static_cast<HObject*>(&mapSearch) : &listSearch;
    search->SetObject("Content", dynamic_cast<HObject*>(box));
    return search;
}

void WorkRemove(uint32_t requestID, bool fromRecept)
{
    RemoveFromBox(RequireWorkFlowLogin(), fromRecept ? "Recept" : "Sent", requestID);
}

void WorkFinish(const uint32_t* requestIDs, int32_t count)
{
    // The login is checked once, before the first removal, so a guest changes nothing.
    const uint32_t userID = RequireWorkFlowLogin();
    for (int32_t i = 0; i < count; ++i)
        RemoveFromBox(userID, "Verify", requestIDs[i]);
}

bool GetListIndex(int32_t pos, int32_t rows, int32_t& prevStart, int32_t& nextStart)
{
    RequireWorkFlowManager();
    prevStart = nextStart = -1;
    // 64-bit arithmetic keeps pos + rows from overflowing when both are large.
    const int64_t at = std::max<int64_t>(pos, 0);
    if (rows <= 0)
        return true;
    // For pos 20 and rows 10 the limit is 30. A count of 31 means a next page at 30, and the
    // previous one starts at 10.
    const int64_t count = CountListed(at + rows);
    if (count < 0)
        return false;
    // Here the collection has entries but none that this user may see in the list, so the answer
    // is true with no pages; an empty collection gave -1 and false above.
    if (count == 0)
        return true;
    // A first page shorter than rows still leads back to 0: pos 5 with rows 10 gives prevStart 0,
    // and pos 0 gives -1.
    if (at < rows)
        prevStart = at > 0 ? 0 : -1;
    else if (count <= at - rows)
        prevStart = static_cast<int32_t>(rows <= count ? count - rows : 0);
    else
        prevStart = static_cast<int32_t>(at - rows);
    if (at + rows < count)
        nextStart = static_cast<int32_t>(at + rows);
    return true;
}

HTarget* EnsurePersonalListSearch()
{
    return InterfaceOf<HTarget>(GetChildObject(GetPersonalWorkFlow(), "ListSearch", IFACE_TARGET, "Object"));
}

void CheckDateRange(const char* from, const char* to)
{
    RequireDate(from, kBadFromDate);
    RequireDate(to, kBadToDate);
    if (IsEmptyText(from) || IsEmptyText(to))
        return;
    HDate first;
    HDate last;
    // Both texts passed RequireDate, so these results need no check. Equal dates are accepted
    // below.
    ParseDate(from, first);
    ParseDate(to, last);
    if (first.Compare(last) > 0)
        HTHROW(HServerException, kFromAfterTo);
}

int CompareTextNoCase(const char* a, const char* b)
{
    // Null pointers are replaced before the call, so either argument may be null.
    return StrICmp(a ? a : "", b ? b : "");
}

void GetStatusText(HObject* work, std::string& text)
{
    struct Shown {
        const char* status;
        const char* text;
    };
    static constexpr Shown kTexts[] = {
        {"WorkSend", "進行中"}, {"WorkApprove", "完了"}, {"WorkReject", "却下"},
        {"WorkDecision", "決裁"}, {"WorkCancel", "取消"},
    };
    // Cleared first, so a null request or an unknown status does not leave the caller's old text
    // behind.
    text.clear();
    const char* status = work ? work->GetProperty("Status")->GetString() : nullptr;
    if (IsEmptyText(status))
        return;
    for (const Shown& shown : kTexts)
        if (StrICmp(status, shown.status) == 0)
            text = shown.text;
}

const HValue* ReadWorkField(HObject* work, const char* name)
{
    // "TimeStamp" is written by CopyDraftToWork, so a search by "Date" sees the time of the last
    // send or resend.
    return work->GetProperty(name && StrICmp(name, "Date") == 0 ? "TimeStamp" : name);
}

int MatchWorkWord(HSearch& search, HObject* work, const char* name, const char* word)
{
    if (name && StrICmp(name, "Status") == 0) {
        std::string text;
        GetStatusText(work, text);
        // The whole display text must match: "進行中" finds a request with "WorkSend", "進行" does not.
        // A status without display text matches no word.
        return !text.empty() && !IsEmptyText(word) && StrICmp(text.c_str(), word) == 0;
    }
    if (name && StrICmp(name, "Items") == 0)
        return AnySearchedItem(work, [word](const HValue& value) { return ValueContainsText(value, word); });
    // The qualified name calls HSearch's own version even if the search overrides it, so an
    // override can call this function without ending in a loop.
    return search.HSearch::MatchProperty(work, name, word);
}

bool JudgeWorkCondition(HObject* work, const HSearchCondition& condition)
{
    const char* name = condition.name.GetText();
    if (condition.itemID == 0 && StrICmp(name, "Items") == 0)
        return AnySearchedItem(work, [&condition](const HValue& value) { return condition.Judge(value); });
    // A condition that names an item id does not hold here. "Status" is judged by its stored
    // value, such as "WorkSend", and not by the display text that MatchWorkWord compares.
    return condition.itemID == 0 && condition.Judge(*ReadWorkField(work, name));
}
