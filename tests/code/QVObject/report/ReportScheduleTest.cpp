// The reports' side of the schedule link: a report whose event went away,
// and the (date, event) exceptions a user keeps for 14 days.
#include <gtest/gtest.h>

#include <string>

#include "QVObject/report/ReportSchedule.h"
#include "ReportTestSupport.h"
#include "ScopedTimeZone.h"
#include "TXTools/values/HDate.h"

namespace {

class ReportScheduleTest : public ReportTest {
protected:
    ScopedTimeZone zone{"Asia/Tokyo"};
};

TEST_F(ReportScheduleTest, NoEventMarksOnlyAnExistingReport)
{
    HReport* linked = NewReport(writer);
    SetNoEvent(linked->GetID());
    EXPECT_FALSE(linked->GetProperty("NoEvent")->IsEmpty());
    EXPECT_EQ(Code([] { SetNoEvent(0); }), -1);
    EXPECT_EQ(Code([] { SetNoEvent(999999); }), -1);
}

TEST_F(ReportScheduleTest, ExceptionsOlderThanFourteenDaysAreDropped)
{
    // The request's date is 2023-11-15 in Tokyo.
    SetException(ReportArgs{{"101", "2023/11/01"},  // 14 days before: kept
                            {"102", "2023/10/31"},  // 15 days before: dropped
                            {"103", "2023/10/01"},
                            {"104", "2023/11/20"},
                            {"0", "2023/11/15"},
                            {"x5", "2023/11/15"},
                            {"105", "no date"}});
    struct Case {
        HDate date;
        uint32_t event;
        bool expected;
    };
    const Case cases[] = {
        {{2023, 11, 1}, 101, true},   {{2023, 10, 31}, 102, false}, {{2023, 10, 1}, 103, false},
        {{2023, 11, 20}, 104, true},  {{2023, 11, 20}, 101, false}, {{2023, 11, 1}, 104, false},
        {{2023, 11, 15}, 0, false},   {{2023, 11, 15}, 5, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsException(c.date, c.event), c.expected) << c.event;
    // The dropping runs again with every new exception.
    system.requestTime += 86400;
    SetException(ReportArgs{{"106", "2023/11/16"}});
    EXPECT_FALSE(IsException(HDate{2023, 11, 1}, 101));
    EXPECT_TRUE(IsException(HDate{2023, 11, 16}, 106));
    EXPECT_TRUE(IsException(HDate{2023, 11, 20}, 104));
}

TEST_F(ReportScheduleTest, ExceptionsAreTheUsersOwn)
{
    SetException(ReportArgs{{"101", "2023/11/14"}});
    As(second);
    EXPECT_FALSE(IsException(HDate{2023, 11, 14}, 101));
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { SetException(ReportArgs{{"101", "2023/11/14"}}); }), 10102);
}

}  // namespace
