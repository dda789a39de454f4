// The free-time search through the API (see PApiScheduleFreeTimes.h). The
// search leaves its rows in the login user's draft ("FreeTimes", four
// values a row), where the schedule's pages find them too; the answer is
// read back from there.
#include "QV/papi/PApiScheduleFreeTimes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiScheduleParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/FreeTimeSearch.h"
#include "QVObject/schedule/ScheduleMonthSpans.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "script/HXmlRpcValue.h"

namespace {

// Turns the client's candidate periods into one search and sorts its rows back to the candidates.
// The periods are merged into one range of days and one range of hours, so the search can cover
// more than was asked: candidates on Monday 9 to 11 and Tuesday 14 to 16 search both days from 9
// to 16. SearchFreeTimes leaves its rows in the draft, DraftSlots reads them back as instants, and
// the closing loop keeps those that lie within a candidate.
constexpr int kNoMembers = 14309;
constexpr int kBadDate = 10401;
constexpr size_t kMostAnswers = 10;
// Larger than the number of answers, because rows found outside the candidates are dropped after
// the search.
constexpr int32_t kMostRows = 100;

struct Span {
    int64_t start;
    int64_t end;
};

// The date-time of a local instant; none when it does not convert.
HDateTime LocalOf(int64_t instant)
{
    HDateTime local = HDateTime::None();
    // SetTimeT takes 32 bits, so an instant outside that range is refused before the cast could
    // wrap it to another date.
    if (instant < INT32_MIN || instant > INT32_MAX || !local.SetTimeT(static_cast<int32_t>(instant)))
        return HDateTime::None();
    return local;
}

bool InstantOf(const HDate& date, const HTime& time, int64_t& out)
{
    int32_t stamp = 0;
    if (!MakeTimeT(stamp, date.year, date.month, date.day, time.hour, time.minute, time.second))
        return false;
    out = stamp;
    return true;
}

// The slots of the draft's "FreeTimes": facility, date, start, end.
std::vector<Span> DraftSlots()
{
    std::vector<Span> slots;
    HVector* rows = InterfaceOf<HVector>(GetDraftCalendarObject()->GetObject("FreeTimes"));
    // Reads whole rows only: of 10 values, rows start at 0 and 4, and the last two values are
    // ignored. A missing list gives no slots.
    for (int32_t i = 0; rows && i + 3 < rows->GetCount(); i += 4) {
        const HDate date = *rows->GetAt(i + 1)->GetDate();
        Span slot{};
        if (InstantOf(date, *rows->GetAt(i + 2)->GetTime(), slot.start) &&
            InstantOf(date, *rows->GetAt(i + 3)->GetTime(), slot.end))
            slots.push_back(slot);
    }
    return slots;
}

int32_t CalendarUnit()
{
    HObject* calendar = HSystem::GetInstance().GetObject("Calendar");
    const int32_t unit = calendar ? calendar->GetProperty("Unit")->GetInt() : 0;
    // A missing calendar and a unit of 0 both give 30.
    return unit != 0 ? unit : 30;
}

}  // namespace

const HValue* ScheduleSearchFreeTimes(HPApiCommand& command)
{
    HPApiScheduleParamsFinder finder(command.GetDocument());
    FreeTimeSearchParams params;
    if (!finder.GetSearchTime(params.term))
        PAPI_PARAMETER_ERROR("search_time", papi::kMissingParameter);
    const int32_t count = finder.CountCandidates();
    if (count <= 0)
        PAPI_PARAMETER_ERROR("candidate", papi::kMissingParameter);
    std::vector<Span> candidates;
    int64_t first = 0, last = 0;
    // The hours start at the opposite ends, so the first candidate replaces both through min and
    // max.
    params.setHour = 24;
    params.endHour = 0;
    for (int32_t i = 1; i <= count; ++i) {
        HDateTime start{}, end{};
        time_t from = 0, to = 0;
        if (!finder.GetCandidateBound(i, "start", start, from))
            PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
        if (!finder.GetCandidateBound(i, "end", end, to))
            PAPI_PARAMETER_ERROR("end", papi::kMissingParameter);
        // For 10 May 18:00 to 11 May 00:00 the end hour is 24; taken as 0 it would not raise
        // endHour, and the evening would fall outside the hours searched.
        HDate nextDay = start.date;
        nextDay.NextDay();
        // A candidate that ends at midnight searches to the end of its day.
        const int32_t endHour = end.date.Compare(nextDay) == 0 && end.time.hour == 0 ? 24 : end.time.hour;
        params.setHour = std::min<int32_t>(params.setHour, start.time.hour);
        params.endHour = std::max<int32_t>(params.endHour, endHour);
        // The first candidate sets both instants, as the initial 0 would otherwise win the min.
        first = i == 1 ? from : std::min<int64_t>(first, from);
        last = i == 1 ? to : std::max<int64_t>(last, to);
        candidates.push_back({from, to});
    }
    params.startDate = LocalOf(first).date;
    params.endDate = LocalOf(last).date;
    if (!params.startDate.IsValid() || !params.endDate.IsValid())
        HTHROW(HServerException, kBadDate);
    // Candidates past this limit stay in the list but match no slot, since their days are not
    // searched.
    const HDate monthEnd = GetMonthSpanEndDate(params.startDate, 1);
    if (monthEnd.Compare(params.endDate) < 0)
        params.endDate = monthEnd;

    for (int32_t k = 1, members = finder.CountMembers(); k <= members; ++k) {
        uint32_t id = 0;
        if (finder.GetMemberId(k, "user", id))
            params.members.push_back(id);
        // Users and organizations share one list; facilities are kept apart, and either list alone
        // is enough for a search.
        if (finder.GetMemberId(k, "organization", id))
            params.members.push_back(id);
        if (finder.GetMemberId(k, "facility", id))
            params.facilities.push_back(id);
    }
    if (params.members.empty() && params.facilities.empty())
        HTHROW(HQVException, kNoMembers);
    HBasicString<> condition;
    const bool read = finder.GetSearchCondition(condition);
    // The word is compared without regard to case; a missing condition is refused like an unknown
    // one.
    if (read && StrICmp(condition.GetText(), "or") == 0)
        params.eachFacility = true;
    else if (!read || StrICmp(condition.GetText(), "and") != 0)
        PAPI_PARAMETER_ERROR("condition", papi::kBadParameter);
    params.dayType = FreeTimeSearchParams::kAnyDay;
    params.unit = CalendarUnit();
    params.maxCount = kMostRows;
    params.margin = 0;
    params.lunch = false;
    // A calendar without events has no event map yet and the search makes
    // it: the store must then be written, or the request fails at its end.
    if (!FindSharedCalendarMap())
        dynamic_cast<HQVSystem&>(HSystem::GetInstance()).ReopenStoreForWriting("Calendar");
    SearchFreeTimes(params);

    const std::vector<Span> slots = DraftSlots();
    HXmlRpcValue* result = command.NewResult();
    size_t selected = 0;
    // Overlapping candidates may both hold a slot; the client gets it once.
    std::vector<bool> taken(slots.size(), false);
    for (const Span& candidate : candidates) {
        for (size_t i = 0; i < slots.size(); ++i) {
            const Span& slot = slots[i];
            if (selected == kMostAnswers)
                break;
            // A slot must lie wholly inside: a candidate from 9:00 to 12:00 takes 11:00 to 12:00
            // but not 11:30 to 12:30.
            if (taken[i] || slot.start < candidate.start || slot.end > candidate.end)
                continue;
            taken[i] = true;
            auto item = std::make_unique<HXmlRpcValue>();
            if (!item->AddDateTimeMember("Start", LocalOf(slot.start)) ||
                !item->AddDateTimeMember("End", LocalOf(slot.end)) || !result->AddArrayItem(item.get()))
                HTHROW(HBadAllocException);
            // The array owns the item from here on; until then the unique_ptr frees it if a step
            // throws.
            item.release();
            ++selected;
        }
    }
    return &papi::ReturnValue().SetObject(result);
}
