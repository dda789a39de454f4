// One member's month listed from a generated calendar stored, committed and
// opened again (one-off events of one or two members, some over several
// days, weekly and monthly series, some ended): every listed entry's id,
// kind and times, day by day, for a few members, compared with the dump in
// fixtures/month_listing.txt (the listing's answers before one member's
// month was read through the member index and the leaves' copies).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "FixtureFile.h"
#include "ScheduleTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

constexpr uint32_t kFirstMember = 10;
constexpr int kMembers = 20;
constexpr int kDays = 120;

class MonthListing : public ScheduleTest {
protected:
    // The calendar, the same for every run of the generator's seed.
    void Generate()
    {
        LogIn(1);
        std::mt19937 random(20240301);
        const HDate first = Day(2024, 3, 1);
        const auto member = [&] { return kFirstMember + random() % kMembers; };
        for (int i = 0; i < 3000; ++i) {
            const uint32_t owner = member();
            const uint32_t other = member();
            const HDate day = Later(first, static_cast<int>(random() % kDays));
            const int hour = 7 + static_cast<int>(random() % 12);
            const int spanDays = random() % 10 == 0 ? 1 + static_cast<int>(random() % 3) : 0;
            HCalendarEvent* event = random() % 4 == 0 ? NewEvent({owner, other}, {}) : NewEvent({owner}, {});
            Add(event, SpanArgs(At(day, hour, 30 * static_cast<int>(random() % 2)),
                                At(Later(day, spanDays), hour + 1)));
        }
        for (int i = 0; i < 60; ++i) {
            const uint32_t owner = member();
            const HDate start = Later(Day(2024, 1, 1), static_cast<int>(random() % 150));
            const HDate end = random() % 3 == 0 ? Later(start, 30 + static_cast<int>(random() % 60)) : HDate::None();
            const int hour = 8 + static_cast<int>(random() % 10);
            const bool monthly = random() % 4 == 0;
            Add(NewEvent({owner}, {}), RuleArgs(start, end, Clock(hour), Clock(hour + 1), monthly ? "month" : "week",
                                                monthly ? start.day : start.GetDayOfWeek()));
        }
    }

    void CommitAndReopen()
    {
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(store.Close(nullptr));
        ASSERT_TRUE(store.Open((scratch / "calendar.odbx").c_str(), 1, nullptr, 0, nullptr));
        map = static_cast<HSharedCalendarMap*>(static_cast<HTarget*>(store.GetRoot())->GetObject("SharedCalendar"));
        ASSERT_NE(map, nullptr);
    }

    // The member's days of April 2024: a line per day, then one per entry.
    std::string Month(uint32_t member)
    {
        std::string dump = "member " + std::to_string(member) + "\n";
        map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(member)));
        for (HDate day = Day(2024, 4, 1); day.month == 4; day.NextDay()) {
            dump += std::to_string(day.day) + ":\n";
            HCollection* list = InterfaceOf<HCollection>(map->Lookup(HValue().SetDate(day)));
            for (HIterator* walk = list ? list->GetIterator() : nullptr; walk && walk->HasNext();) {
                HObject* entry = walk->GetNext();
                dump += "  " + std::to_string(entry->GetID());
                for (const char* name : {"IsRegular", "SetTime", "EndTime"})
                    dump += std::string(" ") + entry->GetProperty(name)->GetString();
                dump += "\n";
            }
        }
        return dump;
    }
};

// Listed first after the store opens, and again from the kept day lists.
TEST_F(MonthListing, OneMembersMonthAsTheKeptDump)
{
    Generate();
    CommitAndReopen();
    std::string first;
    std::string again;
    for (uint32_t member : {kFirstMember, kFirstMember + 7, kFirstMember + 19, kFirstMember + kMembers})
        first += Month(member);
    for (uint32_t member : {kFirstMember, kFirstMember + 7, kFirstMember + 19, kFirstMember + kMembers})
        again += Month(member);
    const std::string expected = FixtureFile("month_listing.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(first, expected);
    EXPECT_EQ(again, expected);
}

} // namespace
