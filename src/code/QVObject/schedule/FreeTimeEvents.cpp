// Events from free-time rows (see FreeTimeEvents.h).
#include "QVObject/schedule/FreeTimeEvents.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kNoRowChosen = 14314;
// A row takes four list slots in the order facility id, date, start time, end time, so the reader
// and the writer of "FreeTimes" must agree on this number.
constexpr int32_t kRowValues = 4;

struct HFreeTimeRow {
    uint32_t facility;
    HDate date;
    HTime start;
    HTime end;
};

// The chosen rows, every one checked before any is used.
std::vector<HFreeTimeRow> ChosenRows(const std::vector<int32_t>& numbers)
{
    HVector* list = InterfaceOf<HVector>(GetDraftCalendarObject()->GetObject("FreeTimes"));
    // The division drops an incomplete last row. A missing list counts as no rows, so any row
    // number is then refused with 501 and the null list is never read.
    const int32_t count = list ? list->GetCount() / kRowValues : 0;
    std::vector<HFreeTimeRow> rows;
    for (int32_t number : numbers) {
        if (number < 0 || number >= count)
            HTHROW(HServerException, kNotFound);
        // Row 2 starts at index 8 and takes values 8 to 11.
        const int32_t at = number * kRowValues;
        const HFreeTimeRow row{list->GetAt(at)->GetDWord(), *list->GetAt(at + 1)->GetDate(),
                               *list->GetAt(at + 2)->GetTime(), *list->GetAt(at + 3)->GetTime()};
        if (!row.date.IsValid() || !row.start.IsValid() || !row.end.IsValid())
            HTHROW(HServerException, kNotFound);
        rows.push_back(row);
    }
    return rows;
}

// Every candidate lists the whole set, in creation order.
void MarkCandidates(const std::vector<HFreeTimeRow>& rows, const HIdList& ids, bool eachFacility)
{
    // Pairs ids[i] with rows[i], so both lists must have the same length and order.
    HCollection* events = FindEventList();
    for (size_t i = 0; i < ids.size(); ++i) {
        HObject* event = events->GetByID(ids[i]);
        event->SetProperty("Temporary", 1);
        event->SetProperty("Date", HValue().SetDate(rows[i].date));
        HVector* set = InterfaceOf<HVector>(GetChildObject(event, "TempEvents", IFACE_VECTOR, "Items"));
        set->RemoveAll();
        for (uint32_t id : ids)
            set->Add(HValue().SetInt(static_cast<int32_t>(id)));
        if (eachFacility)
            event->SetProperty("SearchType", "sor");
    }
}

} // namespace

uint32_t AddEventsFromFreeTimes(const HFreeTimeChoice& choice, const HNewEvent& entry)
{
    RequireLoginUser();
    if (choice.rows.empty())
        HTHROW(HQVException, kNoRowChosen);
    CheckEntryAccess(entry.users, entry.facilities);
    const std::vector<HFreeTimeRow> rows = ChosenRows(choice.rows);
    HNewEvent made;
    made.menu = entry.menu;
    made.detail = entry.detail;
    made.memo = entry.memo;
    made.isPrivate = entry.isPrivate;
    made.users = entry.users;
    HIdList ids;
    for (const HFreeTimeRow& row : rows) {
        // Facility 0 marks a row found for all the facilities together, so the event then takes
        // the entry's whole list. Any other value reserves that one facility alone.
        made.facilities = row.facility != 0 ? HIdList{row.facility} : entry.facilities;
        HArgs dates;
        MakeSpanDates(dates, HDateTime{row.date, row.start}, HDateTime{row.date, row.end});
        HEventCreation how;
        // The list of ids is empty only on the first pass: three temporary candidates give one
        // alert, three normal events give three.
        how.notify = ids.empty() || !choice.temporary;
        how.mail = !choice.temporary;
        ids.push_back(CreateCalendarEvent(dates, made, how));
    }
    if (choice.temporary) {
        // Runs after the loop because each candidate stores the ids of the whole set, which are
        // complete only now.
        MarkCandidates(rows, ids, choice.eachFacility && !entry.facilities.empty());
        if (const auto mail = GetEventCreationHooks().mailTemporaryEntry)
            mail(entry.users, FindEventList()->GetByID(ids.front()), choice.eachFacility);
    }
    if (const auto note = GetEventChangeHooks().noteFirstDate)
        note(rows.front().date);
    // The list cannot be empty here: an empty choice was refused above, and ChosenRows gives one
    // row per number or throws.
    return ids.front();
}
