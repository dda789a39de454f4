// The one-line date texts of events that notification mails show, read from
// the views the schedule lists.
#include <gtest/gtest.h>

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/EventDescription.h"
#include "ScheduleTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Checks the date texts that DescribeEventDate and DescribeCandidateDates build for an event.
// Describe adds an event for user 11, looks the day up in the map and passes on the view found
// there, so a text is made from what the schedule lists and not from the arguments. The candidate
// test instead stores several events in the event list and names them by ID in a temporary one.
class EventDescription : public ScheduleTest {
protected:
    // The text of the new event as the day lists it.
    std::string Describe(HArgs&& args, const HDate& day)
    {
        const uint32_t id = Add(NewEvent({11}, {}), std::move(args));
        // Uses the ID of the event's member, who is also the user logged in, before the day is
        // looked up.
        map->SetProperty("SID", HValue().SetInt(11));
        HCollection* list = InterfaceOf<HCollection>(map->Lookup(DateArg(day)));
        for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* view = walk->GetNext();
            // The cases of a test share one map and mostly the same Monday, so the day can list
            // events of earlier cases; the ID picks out the new one.
            if (view->GetID() == id)
                return DescribeEventDate(view);
        }
        // A text no description produces, so a missing event is not mistaken for an empty result.
        return "(not listed)";
    }
};

TEST_F(EventDescription, RepeatingAndOneOffTexts)
{
    LogIn(11);
    const HDate monday = Day(2025, 3, 10);
    const HDate none = HDate::None();
    const HTime noTime = HTime::None();
    // The day column is one on which the rule falls: 31 March 2025 is both the last day and the
    // last Monday of the month, and 24 March is two weeks after the 10th. Day 0 of a monthly rule
    // stands for the last day. Missing times give the all-day suffix, a span within one day names
    // its date once, and minutes are padded while hours are not, as in 9:05.
    const struct {
        Values args;
        HDate day;
        const char* text;
    } cases[] = {
        {RuleValues(monday, none, Clock(10), Clock(11, 30), "week", 1), monday, "毎週 月曜日10:00 ～ 11:30"},
        {RuleValues(monday, none, noTime, noTime, "day", 0), monday, "毎日（終日）"},
        {RuleValues(monday, none, Clock(9), noTime, "WEEKDAY", 0), monday, "毎日（土日を除く）9:00"},
        {RuleValues(monday, none, noTime, noTime, "month", 10), monday, "毎月 10 日（終日）"},
        {RuleValues(monday, none, noTime, noTime, "month", 0), Day(2025, 3, 31), "毎月 末日（終日）"},
        {RuleValues(monday, none, noTime, noTime, "2ndweek", 1), monday, "毎月 第２ 月曜日（終日）"},
        {RuleValues(monday, none, noTime, noTime, "lastweek", 1), Day(2025, 3, 31), "毎月 最終 月曜日（終日）"},
        {RuleValues(monday, none, Clock(8), Clock(9), "twoweek", 0), Day(2025, 3, 24), "隔週 月曜日8:00 ～ 9:00"},
        {SpanValues(At(monday, 9), At(Day(2025, 3, 11), 18)), monday,
         " 2025 年 3 月 10 日（月） 9:00 ～ 2025 年 3 月 11 日（火） 18:00"},
        {SpanValues(HDateTime{monday, noTime}, HDateTime{Day(2025, 3, 12), noTime}), monday,
         " 2025 年 3 月 10 日（月） ～ 2025 年 3 月 12 日（水）（終日）"},
        {SpanValues(At(monday, 9, 5), At(monday, 10)), monday, " 2025 年 3 月 10 日（月） 9:05 ～ 10:00"},
        {Values{DateArg(monday), TimeArg(Clock(9)), TimeArg(noTime)}, monday, " 2025 年 3 月 10 日（月） 9:00 "},
        {Values{DateArg(monday), TimeArg(noTime), TimeArg(noTime)}, monday, " 2025 年 3 月 10 日（月）（終日）"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Describe(ScheduleArgs(c.args), c.day), c.text);
    }
}

} // namespace

namespace {

TEST_F(EventDescription, CandidateBlockWithFacilityLines)
{
    LogIn(11);
    HCollection* list = GetEventList();
    const uint32_t hall = AddNamed("Facilities", "Hall");
    const uint32_t lobby = AddNamed("Facilities", "HALL");  // the same name to the comparison
    const uint32_t room = AddNamed("Facilities", "Room 2");
    std::vector<uint32_t> candidates;
    // Facility 0 stands for a candidate without any; the dates run from 10 to 13 March.
    const struct {
        uint32_t facility;
        int day;
    } dates[] = {{hall, 10}, {lobby, 11}, {room, 12}, {0, 13}};
    for (const auto& c : dates) {
        HCalendarEvent* candidate = c.facility ? NewEvent({11}, {c.facility}) : NewEvent({11}, {});
        const HDate day = Day(2025, 3, c.day);
        candidate->SetProperty("Date", DateArg(day));
        candidates.push_back(Add(candidate, SpanArgs(At(day, 9), At(day, 10))));
        // The temporary event names its candidates by ID only, so they have to be in the event
        // list to be found.
        ASSERT_EQ(list->Add(candidate), 1);
    }
    HCalendarEvent* temporary = NewEvent({11}, {});
    // 99999 belongs to no event and must be passed over without leaving a line or ending the list.
    temporary->SetObject("TempEvents", Ids({candidates[0], 99999, candidates[1], candidates[2], candidates[3]}));
    // The candidate IDs alone give no text; the same call answers only after "Temporary" is set.
    EXPECT_EQ(DescribeCandidateDates(temporary, true), "");
    temporary->SetProperty("Temporary", 1);

    const std::string indent = "\u3000\u3000\u3000 \u3000";
    // A heading appears when the facility name changes. "Hall" and "HALL" compare as equal, so the
    // dates of the 10th and 11th share the first heading. The candidate without a facility gets a
    // heading of its own. The first entry follows the label directly, later lines start with the
    // indent.
    EXPECT_EQ(DescribeCandidateDates(temporary, true),
              "日付候補:Hall\r\n" + indent + " 2025 年 3 月 10 日（月） 9:00 ～ 10:00\r\n" + indent +
                  " 2025 年 3 月 11 日（火） 9:00 ～ 10:00\r\n" + indent + "Room 2\r\n" + indent +
                  " 2025 年 3 月 12 日（水） 9:00 ～ 10:00\r\n" + indent + "（設備なし）\r\n" + indent +
                  " 2025 年 3 月 13 日（木） 9:00 ～ 10:00\r\n");
    // Without facilities the same four dates follow one another with no headings.
    EXPECT_EQ(DescribeCandidateDates(temporary, false),
              "日付候補: 2025 年 3 月 10 日（月） 9:00 ～ 10:00\r\n" + indent +
                  " 2025 年 3 月 11 日（火） 9:00 ～ 10:00\r\n" + indent + " 2025 年 3 月 12 日（水） 9:00 ～ 10:00\r\n" +
                  indent + " 2025 年 3 月 13 日（木） 9:00 ～ 10:00\r\n");
}

} // namespace
