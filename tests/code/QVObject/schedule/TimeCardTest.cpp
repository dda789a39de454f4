// The time card of the logged-in user over a real store: stamps, the
// automatic arrival of a card day's first page with the close of the day
// before, edits and their checks, and the last-access update after a page.
// The system object is a small stand-in whose store roots play "Quaden",
// "Personal" and the calendar root.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>
#include <filesystem>
#include <string>

#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "QVObject/schedule/LastAccess.h"
#include "QVObject/schedule/TimeCardClasses.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TimeCardTestSystem.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

class TimeCardTest : public ScheduleStoreTest {
protected:
    // "PIn/POut/Out/In" of a card as "hh:mm" or "-".
    std::string Card(const HDate& date)
    {
        // The card is used without a null check: the tests rely on getting a card object for an
        // unstamped date too, which then reads "-/-/-/-".
        HObject* card = GetTimeCardOfDate(GetMyTimeCardMap(), date);
        std::string text;
        for (const char* name : {"PIn", "POut", "Out", "In"}) {
            const HValue* value = card->GetProperty(name);
            char part[16] = "-";
            // A property that is missing or holds something other than a time shows as "-", so a
            // cleared time and one never set look the same here.
            if (value && value->GetTag() == HValue::kTime)
                snprintf(part, sizeof part, "%02d:%02d", value->GetTime()->hour, value->GetTime()->minute);
            text += (text.empty() ? "" : "/") + std::string(part);
        }
        return text;
    }
    int32_t LastAccess()
    {
        const HValue* value = GetPersonalConfig()->GetProperty("LastAccessTime");
        // -1 stands for a last access that was never written or is not a time stamp.
        return value && value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : -1;
    }
};

TEST_F(TimeCardTest, TheDayChangeHourAndSwitchComeFromTheMainSettings)
{
    EXPECT_EQ(GetDayStartHour(), 4);
    EXPECT_TRUE(IsTimeCardUsed());
    SetRoot("Quaden", "DateHour", 6);
    SetRoot("Quaden", "UseTimeCard", 0);
    EXPECT_EQ(GetDayStartHour(), 6);
    EXPECT_FALSE(IsTimeCardUsed());
    // Without the main settings the two answers fall back differently: the hour becomes -1, while
    // the time card counts as used.
    static_cast<HTarget*>(store.GetRoot())->RemoveObject("Quaden");
    EXPECT_EQ(GetDayStartHour(), -1);
    EXPECT_TRUE(IsTimeCardUsed());
}

TEST_F(TimeCardTest, ALeavingStampInTheSmallHoursClosesThePreviousCard)
{
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(21, 0));
    // The call names the calendar date, 10 March, but 01:30 lies before hour 4 and so closes the
    // card of 9 March.
    EXPECT_EQ(StampTimeCard(Date(2023, 3, 10), "pout", Time(1, 30)), 1);
    EXPECT_EQ(Card(Date(2023, 3, 9)), "21:00/01:30/-/-");
    HTimeCardStatusFileManager::GetInstance().Flush();
    // The file name keeps the real moment, 01:30 on 10 March, although the time is entered on the
    // card of the day before.
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303100130.02"));
}

TEST_F(TimeCardTest, LeavingWhileOutAlsoStampsTheReturn)
{
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 0));
    StampTimeCard(Date(2023, 3, 9), "Out", Time(12, 0));
    StampTimeCard(Date(2023, 3, 9), "POut", Time(17, 0));
    // The card was still out when the leaving came, so 17:00 is entered twice: as the leaving in
    // second place and as the return in last place.
    EXPECT_EQ(Card(Date(2023, 3, 9)), "09:00/17:00/12:00/17:00");
}

TEST_F(TimeCardTest, ALockedCardKeepsTheFirstArrivalAndQueuesNoFile)
{
    // TW locks times that are already entered; the first arrival still goes in, because the card
    // is empty.
    SetRoot("CalendarRoot", "TW", 1);
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 0));
    // Empties the queue, so that the check below speaks of the second stamp alone.
    HTimeCardStatusFileManager::GetInstance().Flush();
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 30));
    EXPECT_FALSE(HTimeCardStatusFileManager::GetInstance().HasPending());
    EXPECT_EQ(Card(Date(2023, 3, 9)), "09:00/-/-/-");
}

TEST_F(TimeCardTest, StampsAlsoSetThePresenceWhenMirrored)
{
    SetRoot("CalendarRoot", "SyncWhere", 1);
    StampTimeCard(Date(2023, 3, 9), "Out", Time(12, 0));
    HWhereStatusFileManager::GetInstance().Flush();
    // Presence names include the seconds, so 12:00 gives fourteen digits where a card file has
    // twelve; .03 is the going out in both.
    EXPECT_TRUE(StatusFileExists("Where", "20230309120000.03"));
}

TEST_F(TimeCardTest, TheFirstPageOfADayStampsTheArrivalOnceAndClosesTheDayBefore)
{
    Now(2023, 3, 9, 9, 0);
    StampTimeCardAtLogin();
    // Plays the last page of 9 March. No leaving was stamped that evening, so this time is what
    // the next day's first page can close the card with.
    GetPersonalConfig()->SetProperty("LastAccessTime", HValue().SetTimeStamp(Stamp(2023, 3, 9, 19, 40)));

    Now(2023, 3, 10, 8, 30);
    // The first page of 10 March does two things: it stamps 08:30 as the arrival and enters 19:40,
    // the last access, as the leaving of the day before.
    EXPECT_EQ(StampTimeCardAtLogin(), 1);
    // Written at once, not at the end of the request.
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303100830.01"));
    EXPECT_EQ(Card(Date(2023, 3, 10)), "08:30/-/-/-");
    EXPECT_EQ(Card(Date(2023, 3, 9)), "09:00/19:40/-/-");

    Now(2023, 3, 10, 9, 15);
    // The card already has an arrival, so a later page returns 0 and leaves 08:30 in place.
    EXPECT_EQ(StampTimeCardAtLogin(), 0);
    EXPECT_EQ(Card(Date(2023, 3, 10)), "08:30/-/-/-");
}

// With the switch off the login stamp does nothing, but a stamp made by hand is still entered.
TEST_F(TimeCardTest, TheSwitchStopsOnlyTheAutomaticArrival)
{
    SetRoot("Quaden", "UseTimeCard", 0);
    Now(2023, 3, 10, 8, 30);
    EXPECT_EQ(StampTimeCardAtLogin(), 0);
    EXPECT_EQ(Card(Date(2023, 3, 10)), "-/-/-/-");
    StampTimeCard(Date(2023, 3, 10), "PIn", Time(8, 31));
    EXPECT_EQ(Card(Date(2023, 3, 10)), "08:31/-/-/-");
}

TEST_F(TimeCardTest, GuestsHaveNoTimeCard)
{
    system.user = nullptr;
    // Stamp, login stamp and last access all work on the logged-in user's own store, so each
    // refuses with the same code when there is none.
    EXPECT_EQ(CodeOf([] { StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 0)); }), 10102);
    EXPECT_EQ(CodeOf([] { StampTimeCardAtLogin(); }), 10102);
    EXPECT_EQ(CodeOf([] { UpdateLastAccessTime(); }), 10102);
}

TEST_F(TimeCardTest, EditsCheckTheOrderOfTheTimes)
{
    const HTime none = HTime::None();
    // One code for each broken rule: 14403 leaving before the arrival, 14407 leaving with no
    // return from going out, 14401 going out before the arrival, 14402 return before the going
    // out, 14404 return after the leaving, 14405 leaving without an arrival, 14406 return without
    // a going out. 22:00 to 01:00 is in order, since the small hours count as the end of the card
    // day.
    const struct {
        HTime arrival, leaving, goingOut, back;
        int code;
    } cases[] = {
        {Time(9, 0), Time(8, 0), none, none, 14403},
        {Time(22, 0), Time(1, 0), none, none, 0},
        {Time(9, 0), Time(18, 0), Time(12, 0), none, 14407},
        {Time(13, 0), Time(18, 0), Time(12, 0), Time(12, 30), 14401},
        {Time(9, 0), Time(18, 0), Time(13, 0), Time(12, 0), 14402},
        {Time(9, 0), Time(18, 0), Time(12, 0), Time(19, 0), 14404},
        {none, Time(18, 0), none, none, 14405},
        {Time(9, 0), none, none, Time(13, 0), 14406},
        {Time(9, 0), Time(18, 0), Time(12, 0), Time(13, 0), 0},
    };
    Now(2023, 3, 20, 10, 0);
    for (const auto& c : cases) {
        // Resets the card to a lone 07:00 arrival before each case, so that a refused edit can be
        // recognised by finding exactly that again.
        ModifyTimeCard(kUser, Date(2023, 3, 9), Time(7, 0), none, none, none, "before", true);
        const int code = CodeOf([&] {
            ModifyTimeCard(kUser, Date(2023, 3, 9), c.arrival, c.leaving, c.goingOut, c.back, "memo", true);
        });
        EXPECT_EQ(code, c.code) << int(c.arrival.hour) << " " << int(c.leaving.hour);
        if (c.code != 0) {
            // A refused edit must not be saved in part: the checks have to come before the first
            // time is written.
            EXPECT_EQ(Card(Date(2023, 3, 9)), "07:00/-/-/-");
        }
    }
}

TEST_F(TimeCardTest, AnEditOfTodaysCardRewritesItsStatusFiles)
{
    Now(2023, 3, 9, 10, 0);
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 5));
    HTimeCardStatusFileManager::GetInstance().Flush();
    // The clock stands at 10:00 on 9 March, so this is the current card and its files follow the
    // edit. The 09:05 file has to disappear, or two arrivals would remain.
    ModifyTimeCard(kUser, Date(2023, 3, 9), Time(8, 55), Time(18, 0), HTime::None(), HTime::None(), "", true);
    HTimeCardStatusFileManager::GetInstance().Flush();
    EXPECT_FALSE(StatusFileExists("TimeCard", "202303090905.01"));
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303090855.01"));
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303091800.02"));
}

TEST_F(TimeCardTest, ALockedCardKeepsItsTimesOnAnEditWithoutForce)
{
    SetRoot("CalendarRoot", "TW", 1);
    // The last argument forces the edit, so it is entered although the cards are locked.
    ModifyTimeCard(kUser, Date(2023, 3, 9), Time(9, 0), HTime::None(), HTime::None(), HTime::None(), "", true);
    // Leaving at 07:00 before an arrival at 08:00 would normally be refused with 14403. Without
    // force on a locked card the times are left out, so the call passes and just the memo changes.
    ModifyTimeCard(kUser, Date(2023, 3, 9), Time(8, 0), Time(7, 0), HTime::None(), HTime::None(), "late", false);
    EXPECT_EQ(Card(Date(2023, 3, 9)), "09:00/-/-/-");
    EXPECT_STREQ(GetTimeCardOfDate(GetMyTimeCardMap(), Date(2023, 3, 9))->GetProperty("Memo")->GetString(), "late");
}

TEST_F(TimeCardTest, AnotherUsersCardIsTheAdministratorsToEditInThatUsersStore)
{
    // Edits the card of user 8 while user 7 is logged in; the leaving time decides whether the
    // edit passes the order check.
    auto edit = [](const HTime& leaving) {
        return CodeOf([&] {
            ModifyTimeCard(8, Date(2023, 3, 9), Time(9, 0), leaving, HTime::None(), HTime::None(), "by admin", true);
        });
    };
    EXPECT_EQ(edit(Time(18, 0)), 10103);
    // The refusal has to come before the other user's store is opened, since opening would leave a
    // new file behind.
    EXPECT_FALSE(std::filesystem::exists(system.PersonalStorePath(8)));
    EXPECT_EQ(Card(Date(2023, 3, 9)), "-/-/-/-");

    system.admin = true;
    system.formPost = false;  // the administrator's browser sent by another site
    // Being an administrator is not enough: a request that is not a form post of the site is
    // turned away with 14011, again before a store exists.
    EXPECT_EQ(edit(Time(18, 0)), 14011);
    EXPECT_FALSE(std::filesystem::exists(system.PersonalStorePath(8)));
    system.formPost = true;
    EXPECT_EQ(edit(Time(18, 0)), 0);
    EXPECT_EQ(edit(Time(8, 0)), 14403);  // refused: the saved card stays
    EXPECT_EQ(Card(Date(2023, 3, 9)), "-/-/-/-");  // the administrator's own card is untouched

    HSQLiteDatabase other;
    // Opens the store of user 8 directly, so the check does not depend on the code that wrote it.
    ASSERT_TRUE(other.Open(system.PersonalStorePath(8).c_str(), 1, nullptr, 0, nullptr));
    HObject* map = other.GetObject("Personal")->GetObject("Calendar")->GetObject("TimeCard");
    ASSERT_NE(map, nullptr);
    HValue key;
    key.SetDate(Date(2023, 3, 9));
    HObject* card = static_cast<HMap*>(map->GetInterface(IFACE_MAP))->Lookup(key);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetProperty("POut")->GetTime()->hour, 18);
    EXPECT_STREQ(card->GetProperty("Memo")->GetString(), "by admin");
    // Closed before the next edit works on the same store, and opened again afterwards to read
    // what that edit saved.
    other.Close(nullptr);

    // On a locked card the times stay, but the memo is saved.
    SetRoot("CalendarRoot", "TW", 1);
    EXPECT_EQ(CodeOf([] {
                  ModifyTimeCard(8, Date(2023, 3, 9), Time(7, 0), HTime::None(), HTime::None(), HTime::None(),
                                 "locked", false);
              }),
              0);
    ASSERT_TRUE(other.Open(system.PersonalStorePath(8).c_str(), 1, nullptr, 0, nullptr));
    map = other.GetObject("Personal")->GetObject("Calendar")->GetObject("TimeCard");
    card = static_cast<HMap*>(map->GetInterface(IFACE_MAP))->Lookup(key);
    // The arrival is still 09:00 and not the 07:00 of the edit without force, while the memo below
    // is the new one.
    EXPECT_EQ(card->GetProperty("PIn")->GetTime()->hour, 9);
    EXPECT_STREQ(card->GetProperty("Memo")->GetString(), "locked");
    other.Close(nullptr);
}

TEST_F(TimeCardTest, TheLastAccessIsWrittenAtMostOnceInFiveMinutes)
{
    Now(2023, 3, 9, 10, 0);
    UpdateLastAccessTime();
    EXPECT_EQ(LastAccess(), Stamp(2023, 3, 9, 10, 0));
    // Four minutes after the last write nothing is stored; at 10:06 six minutes have passed and
    // the time is written again.
    Now(2023, 3, 9, 10, 4);
    UpdateLastAccessTime();
    EXPECT_EQ(LastAccess(), Stamp(2023, 3, 9, 10, 0));
    Now(2023, 3, 9, 10, 6);
    UpdateLastAccessTime();
    EXPECT_EQ(LastAccess(), Stamp(2023, 3, 9, 10, 6));
    // A stored time in the future is replaced at once.
    GetPersonalConfig()->SetProperty("LastAccessTime", HValue().SetTimeStamp(Stamp(2023, 3, 9, 11, 0)));
    // The stored 11:00 is ahead of the clock at 10:06. Waiting for five minutes to pass since then
    // would hold the update back for almost an hour.
    UpdateLastAccessTime();
    EXPECT_EQ(LastAccess(), Stamp(2023, 3, 9, 10, 6));
    EXPECT_EQ(Card(Date(2023, 3, 9)), "-/-/-/-");  // no new card day: no arrival
}

TEST_F(TimeCardTest, TheFirstAccessAfterTheDayChangeHourStampsTheArrival)
{
    Now(2023, 3, 9, 3, 0);  // still the card day of 8 March
    UpdateLastAccessTime();
    Now(2023, 3, 9, 5, 0);
    // Between 03:00 and 05:00 the day change at 04:00 was crossed, so this access opens the card
    // of 9 March and stamps 05:00 as its arrival.
    UpdateLastAccessTime();
    EXPECT_EQ(LastAccess(), Stamp(2023, 3, 9, 5, 0));
    EXPECT_EQ(Card(Date(2023, 3, 9)), "05:00/-/-/-");
    // The test calls no Flush, so the file must have been written by the update itself.
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303090500.01"));
}

TEST_F(TimeCardTest, DeletingAUsersDataTakesBothStatusFoldersAtTheCommit)
{
    // Mirroring makes the one stamp below create files in both folders, so the deletion has
    // something to remove in each.
    SetRoot("CalendarRoot", "SyncWhere", 1);
    StampTimeCard(Date(2023, 3, 9), "PIn", Time(9, 0));
    for (HStatusFileManager* files : Managers())
        files->Flush();
    // This only queues the removal. The files must still be there until the managers are flushed,
    // so that a request that fails before then loses nothing.
    RemoveUserStatusFiles(kUser);
    EXPECT_TRUE(StatusFileExists("TimeCard", "202303090900.01"));
    for (HStatusFileManager* files : Managers())
        files->Flush();
    EXPECT_FALSE(std::filesystem::exists(scratch / "TimeCard/7"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "Where/7"));
}

}  // namespace
