// The time card's and the presence board's status files in a scratch file
// folder: names, card days, the states read back and the flush order (many
// processes at once: StatusFilesProcessesTest.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "QVObject/schedule/CardDay.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// The managers name a user's folder after this number, so card files lie in TimeCard/7 and
// presence files in Where/7.
constexpr uint32_t kUser = 7;

HDate Date(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

HTime Time(int hour, int minute, int second = 0)
{
    HTime time{};
    time.Set(hour, minute, second, 0);
    return time;
}

// An invalid stamp reads "none", so one string comparison covers both a state with its time and a
// state that has none.
std::string Text(const HDateTime& dateTime)
{
    if (!dateTime.IsValid())
        return "none";
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", dateTime.date.year, dateTime.date.month,
             dateTime.date.day, dateTime.time.hour, dateTime.time.minute, dateTime.time.second);
    return text;
}

// Both managers work below the same scratch folder but keep separate queues, so a test has to
// flush the one it stamped before it looks at the files.
class StatusFiles : public testing::Test {
protected:
    StatusFiles()
    {
        timeCard.SetFileFolder(scratch.Path().c_str());
        where.SetFileFolder(scratch.Path().c_str());
    }

    std::set<std::string> Folder(const char* word, uint32_t user = kUser) const
    {
        std::set<std::string> names;
        std::error_code error;
        // With the error code a missing folder yields an empty range instead of an exception, so
        // an empty set means either no files or no folder.
        for (const auto& entry :
             std::filesystem::directory_iterator(scratch / (std::string(word) + "/" + std::to_string(user)), error))
            names.insert(entry.path().filename().string());
        return names;
    }
    // Plants an empty file past the managers and their queues; the name alone carries the moment
    // and the kind, so no content is needed.
    void Touch(const char* word, const std::string& name)
    {
        const std::string folder = scratch / (std::string(word) + "/" + std::to_string(kUser));
        std::filesystem::create_directories(folder);
        scratch.Write(std::string(word) + "/" + std::to_string(kUser) + "/" + name, "");
    }
    // Joins the state word and the time of the file that decided it. For example, an arrival file
    // 202303090900.01 read at 11:00 gives "Come 2023-03-09 09:00:00".
    std::string CardState(const HDate& date, const HTime& time, int dateHour = 4)
    {
        HDateTime stamp;
        const std::string state = timeCard.GetTimeCardStatus(kUser, date, time, dateHour, stamp);
        return state + " " + Text(stamp);
    }
    std::string WhereState()
    {
        HDateTime stamp;
        const std::string state = where.GetWhereStatus(kUser, stamp);
        return state + " " + Text(stamp);
    }

    ScratchDirectory scratch;
    HTimeCardStatusFileManager timeCard;
    HWhereStatusFileManager where;
};

TEST(CardDayTime, CompareCardTimesPutsTheSmallHoursLast)
{
    // With 4 as the day change hour, 01:30 counts as later than 22:00. The boundary pair shows
    // that 04:00 opens a card day and 03:59 ends it, so 04:00 sorts before 03:59.
    const struct {
        HTime first, second;
        int expected;
    } cases[] = {
        {Time(1, 30), Time(22, 0), 1},  {Time(22, 0), Time(1, 30), -1}, {Time(9, 0), Time(18, 0), -1},
        {Time(3, 59), Time(1, 0), 1},   {Time(4, 0), Time(3, 59), -1},  {Time(12, 0), Time(12, 0), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CompareCardTimes(c.first, c.second, 4), c.expected) << int(c.first.hour) << " " << int(c.second.hour);
}

TEST(CardDayTime, AMomentBeforeTheDayChangeHourBelongsToThePreviousCard)
{
    EXPECT_TRUE(GetCardDate(Date(2023, 3, 10), Time(3, 59), 4) == Date(2023, 3, 9));
    EXPECT_TRUE(GetCardDate(Date(2023, 3, 10), Time(4, 0), 4) == Date(2023, 3, 10));
    // Stepping back over a month's start has to use the calendar: midnight on 1 March 2023 falls
    // on the card of 28 February.
    EXPECT_TRUE(GetCardDate(Date(2023, 3, 1), Time(0, 0), 4) == Date(2023, 2, 28));
    // The bound is year, month, day and hour run together, ten digits padded with zeros: 2023, 03,
    // 09 and 04.
    EXPECT_EQ(FormatCardDayBound(Date(2023, 3, 9), 4), "2023030904");
}

TEST(StatusFileName, ParsesOnlyDigitsOfAValidDateTime)
{
    // Fourteen digits pass, with or without a suffix after the dot. Thirteen digits, 30 February,
    // hour 25 and a plus sign in place of a digit are all refused, so a lenient number parser
    // would not do here.
    const struct {
        const char* name;
        bool parses;
    } cases[] = {
        {"20230302180500", true},  {"20230302180500.02", true}, {"2023030218050", false},
        {"20230230180500", false}, {"20230302250000", false},   {"2023+302180500", false},
        {"", false},
    };
    for (const auto& c : cases) {
        HDateTime dateTime;
        EXPECT_EQ(HStatusFileManager::ParseTimeName(c.name, dateTime), c.parses) << c.name;
    }
}

TEST_F(StatusFiles, AStampBeforeTheDayChangeHourIsNamedWithTheNextCalendarDate)
{
    // The date passed is the card day, not the calendar day. 02:30 lies before hour 4, so the file
    // gets the date of 10 March, and the suffix .01 marks the arrival.
    ASSERT_TRUE(timeCard.StampTimeCardFile(kUser, "PIn", Date(2023, 3, 9), Time(2, 30), 4));
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), std::set<std::string>{"202303100230.01"});
    // The query takes the calendar date. 03:00 on 10 March still belongs to the card of 9 March
    // and finds the stamp, while 05:00 belongs to the next card.
    EXPECT_EQ(CardState(Date(2023, 3, 10), Time(3, 0)), "Come 2023-03-10 02:30:00");
    EXPECT_EQ(CardState(Date(2023, 3, 10), Time(5, 0)), "Pre none");  // the card of 10 March has nothing
}

// The arrival clears whatever lies before the end of its card day, 04:00 on 10 March. That takes
// the leaving file of 8 March and both files of 9 March, but not the one of 05:00 on 10 March.
TEST_F(StatusFiles, ASecondArrivalReplacesEveryFileOfItsCardDayAndBefore)
{
    Touch("TimeCard", "202303081800.02");
    Touch("TimeCard", "202303090900.01");
    Touch("TimeCard", "202303091200.03");
    Touch("TimeCard", "202303100500.01");  // a later card day stays
    // The kind is matched without regard to case: "pin" stamps the same .01 file as "PIn".
    ASSERT_TRUE(timeCard.StampTimeCardFile(kUser, "pin", Date(2023, 3, 9), Time(9, 30), 4));
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), (std::set<std::string>{"202303090930.01", "202303100500.01"}));
}

// The return writes no file of its own. Removing the .03 file leaves the morning's .01 as the
// latest, so the state goes back to Come with the time 09:00, not with the 13:00 of the return.
TEST_F(StatusFiles, ReturningRemovesTheGoingOutFileAndTheStateIsComeAgain)
{
    timeCard.StampTimeCardFile(kUser, "PIn", Date(2023, 3, 9), Time(9, 0), 4);
    timeCard.Flush();
    timeCard.StampTimeCardFile(kUser, "Out", Date(2023, 3, 9), Time(12, 0), 4);
    timeCard.Flush();
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(12, 30)), "Out 2023-03-09 12:00:00");
    EXPECT_TRUE(timeCard.StampTimeCardFile(kUser, "In", Date(2023, 3, 9), Time(13, 0), 4));
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), std::set<std::string>{"202303090900.01"});
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(13, 30)), "Come 2023-03-09 09:00:00");
}

// A refused kind has to leave both queues untouched, or a later Flush would change files for a
// stamp that was reported as failed.
TEST_F(StatusFiles, AnUnknownKindQueuesNothing)
{
    EXPECT_FALSE(timeCard.StampTimeCardFile(kUser, "Lunch", Date(2023, 3, 9), Time(12, 0), 4));
    EXPECT_FALSE(timeCard.HasPending());
}

// The state comes from the latest readable name that is not after the moment asked for: 11:00
// finds the 09:00 arrival, 19:00 the 18:00 leaving, and 08:00 neither.
TEST_F(StatusFiles, TheStateIgnoresStampsAfterTheMomentAndNamesThatDoNotParse)
{
    Touch("TimeCard", "202303090900.01");
    Touch("TimeCard", "202303091800.02");
    Touch("TimeCard", "2023030912xx.03");
    Touch("TimeCard", "x");
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(11, 0)), "Come 2023-03-09 09:00:00");
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(19, 0)), "Quit 2023-03-09 18:00:00");
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(8, 0)), "Pre none");
}

// The two managers differ when there is nothing to read: the card answers "Pre", the presence an
// empty state, which leaves just the separating space before "none".
TEST_F(StatusFiles, TheStateOfAMissingFolderIsPre)
{
    EXPECT_EQ(CardState(Date(2023, 3, 9), Time(11, 0)), "Pre none");
    EXPECT_EQ(WhereState(), " none");
}

TEST_F(StatusFiles, SyncingTodaysCardRewritesItsFiles)
{
    Touch("TimeCard", "202303090900.01");
    Touch("TimeCard", "202303091200.03");
    const HDateTime now{Date(2023, 3, 10), Time(1, 0)};  // still the card day of 9 March
    // The times stand in the order arrival, leaving, none, 12:30, and the fourth ends up as the
    // .03 going-out file. The leaving time 02:10 lies before hour 4, so its file carries the date
    // of 10 March. The old 09:00 and 12:00 files must be gone.
    EXPECT_EQ(timeCard.SyncTimeCardFiles(kUser, Date(2023, 3, 9), Time(8, 45), Time(2, 10), HTime::None(),
                                         Time(12, 30), 4, now),
              1);
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), (std::set<std::string>{"202303090845.01", "202303091230.03", "202303100210.02"}));
}

TEST_F(StatusFiles, SyncingAnotherDaysCardChangesNothing)
{
    Touch("TimeCard", "202303080900.01");
    // At 10:00 on 9 March the current card day is 9 March, so an edit of the card of 8 March must
    // return 0 and queue nothing.
    const HDateTime now{Date(2023, 3, 9), Time(10, 0)};
    EXPECT_EQ(timeCard.SyncTimeCardFiles(kUser, Date(2023, 3, 8), Time(8, 0), Time(17, 0), HTime::None(),
                                         HTime::None(), 4, now),
              0);
    EXPECT_FALSE(timeCard.HasPending());
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), std::set<std::string>{"202303080900.01"});
}

// The presence keeps a single file per user, named to the second, and its suffix gives the state:
// .01 Come, .02 Quit, .03 Out. Since the cases share one time, a file left over from the previous
// kind would show up as a second name in the set.
TEST_F(StatusFiles, APresenceStatusKeepsOneFileWithTheCodeOfItsKind)
{
    const struct {
        const char* kind;
        const char* file;
        const char* state;
    } cases[] = {
        {"PIn", "20230309080910.01", "Come"}, {"In", "20230309080910.01", "Come"},
        {"pout", "20230309080910.02", "Quit"}, {"Out", "20230309080910.03", "Out"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(where.SetWhereStatusFile(kUser, HDateTime{Date(2023, 3, 9), Time(8, 9, 10)}, c.kind), 1);
        where.Flush();
        EXPECT_EQ(Folder("Where"), std::set<std::string>{c.file}) << c.kind;
        EXPECT_EQ(WhereState(), std::string(c.state) + " 2023-03-09 08:09:10") << c.kind;
    }
    where.ClearWhereFiles(kUser);
    where.Flush();
    EXPECT_TRUE(Folder("Where").empty());
    EXPECT_EQ(WhereState(), " none");
}

// The creations are queued before the removals on purpose of the check: a.01 and the folder of
// user 8 survive only if Flush carries out file and folder removals first, whatever the order of
// the calls.
TEST_F(StatusFiles, FlushRemovesBeforeItCreatesAndEmptiesItsQueues)
{
    Touch("TimeCard", "a.01");
    timeCard.AddCreateFile("TimeCard", kUser, "a.01");
    timeCard.AddRemoveFile("TimeCard", kUser, "a.01");
    timeCard.AddRemoveFolder("TimeCard", HValue(), 8, 0);
    timeCard.AddCreateFile("TimeCard", 8, "b.01");
    timeCard.Flush();
    EXPECT_EQ(Folder("TimeCard"), std::set<std::string>{"a.01"});
    EXPECT_EQ(Folder("TimeCard", 8), std::set<std::string>{"b.01"});
    EXPECT_FALSE(timeCard.HasPending());
}

TEST_F(StatusFiles, RemovingAUsersFoldersTakesTheirContents)
{
    Touch("TimeCard", "202303090900.01");
    Touch("Where", "20230309090000.01");
    timeCard.RemoveTimeCardFolder(kUser);
    where.RemoveWhereFolder(kUser);
    timeCard.Flush();
    where.Flush();
    EXPECT_FALSE(std::filesystem::exists(scratch / "TimeCard/7"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "Where/7"));
    // Just the user's own folder goes; the parent that holds the other users' folders stays.
    EXPECT_TRUE(std::filesystem::exists(scratch / "TimeCard"));
}

TEST_F(StatusFiles, AFailedCreationRaisesAFileExceptionAndLeavesNothingQueued)
{
    // A plain file with the folder's name makes it impossible to create the user's folder below
    // it.
    scratch.Write("TimeCard", "a file where the folder belongs");
    timeCard.AddCreateFile("TimeCard", kUser, "202303090900.01");
    EXPECT_THROW(timeCard.Flush(), HFileException);
    // The queue is emptied even though Flush threw, so the failed creation is not tried again by
    // the next Flush.
    EXPECT_FALSE(timeCard.HasPending());
}

}  // namespace
