// Entering publishing terms from request arguments on messages of a real
// store, in local time: the checks of each end against the request time, the
// order check, what is stored, and a random walk of term entries and clock
// moves (across midnight) against a small model of days and seconds.
#include "QVObject/message/MessageTermEntry.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "MessageStoreFixture.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Arguments = std::vector<std::pair<std::string, std::string>>;

int32_t LocalSeconds(int year, int month, int day, int hour, int minute, int second)
{
    // A date MakeTimeT refuses is reported as a test failure, yet the caller still gets a number
    // back.
    int32_t seconds = 0;
    EXPECT_EQ(MakeTimeT(seconds, year, month, day, hour, minute, second), 1);
    return seconds;
}

// Request arguments as the CGI list holds them: texts.
void Fill(HProperties& args, const Arguments& entries)
{
    for (const auto& [name, text] : entries)
        args.Add(name.c_str())->GetValue().SetString(text.c_str());
}

// The tests start logged in as Alice at noon of a fixed day, so there are times both before and
// after the request on the same date.
class MessageTermEntryTest : public MessageStoreTest {
protected:
    MessageTermEntryTest()
    {
        LogIn("Alice");
        // 15 November 2023, 12:00 local time.
        system->requestTime = LocalSeconds(2023, 11, 15, 12, 0, 0);
    }

    HObject* NewThread()
    {
        // Each call adds another message to the tree, so a test can have a thread that carries no
        // term from earlier entries. The login user becomes its writer through "UID".
        HObject* tree = GetMessageTree(false);
        HPersist* thread = CreateObjectByClassName("Message", tree);
        EXPECT_EQ(InterfaceOf<HCollection>(tree)->Add(thread), 1);
        thread->SetProperty("UID", system->user->GetID());
        return thread;
    }

    // The HQVException code of ApplyTerm, -1 when it passes.
    static int Apply(HObject* target, const Arguments& entries, bool newTerm)
    {
        // The arguments are built anew for each call, so nothing from an earlier entry remains.
        // ApplyTerm is handed no time; tests steer its checks through system->requestTime.
        HProperties args;
        Fill(args, entries);
        return ThrownCode<HQVException>([&] { ApplyTerm(target, args, newTerm); });
    }

    static HDateTime Stored(HObject* target, const char* name)
    {
        // A property that holds no date comes back as None as a whole, which differs from a stored
        // date whose time part alone is None.
        const HValue* value = target->GetProperty(name);
        return value->GetTag() == HValue::kDateTime ? *value->GetDateTime() : HDateTime::None();
    }
};

// Leaving out hour and minute sends both as empty texts, which stands for a term by date only.
Arguments Publish(const char* y, const char* m, const char* d, const char* hour = "", const char* minute = "")
{
    return {{"SetPublish", "1"},         {"PublishDate.Year", y},    {"PublishDate.Month", m},
            {"PublishDate.Day", d},      {"PublishTime.Hour", hour}, {"PublishTime.Minute", minute}};
}

Arguments Finish(const char* y, const char* m, const char* d, const char* hour = "", const char* minute = "")
{
    return {{"SetFinish", "1"},         {"FinishDate.Year", y},    {"FinishDate.Month", m},
            {"FinishDate.Day", d},      {"FinishTime.Hour", hour}, {"FinishTime.Minute", minute}};
}

// The publish list is taken by value and extended, so the caller's list stays as it was. The two
// kinds use different argument names and cannot overwrite each other.
Arguments Both(Arguments publish, const Arguments& finish)
{
    publish.insert(publish.end(), finish.begin(), finish.end());
    return publish;
}

} // namespace

TEST_F(MessageTermEntryTest, NewTermsAreCheckedAgainstTheRequestTime)
{
    struct Case {
        const char* label;
        Arguments args;
        int code;
    };
    // In these cases 14825 and 14826 refuse a malformed publish or finish end, 14827 and 14828 a
    // publish day or time that has passed, 14829 and 14830 the same for finish, and 14831 a
    // publish after the finish. With the request at 12:00, 11:59 is refused and 12:00 passes.
    // Finish at 24:00 on 1 December is the same moment as publish at 00:00 on 2 December, so that
    // pair passes.
    const Case cases[] = {
        {"publish today, date only", Publish("2023", "11", "15"), -1},
        {"publish yesterday, date only", Publish("2023", "11", "14"), 14827},
        {"publish earlier today with a time", Publish("2023", "11", "15", "11", "59"), 14828},
        {"publish at the request minute", Publish("2023", "11", "15", "12", "0"), -1},
        {"publish at 24:00 today", Publish("2023", "11", "15", "24", "0"), -1},
        {"publish at 24:01", Publish("2023", "11", "15", "24", "1"), 14825},
        {"publish at minute 60", Publish("2023", "11", "16", "10", "60"), 14825},
        {"publish on 31 November", Publish("2023", "11", "31"), 14825},
        {"publish without a month", Publish("2023", "", "20"), 14825},
        {"a year cut to 16 bits would be 2001", Publish("67505", "1", "1"), 14825},
        {"a month cut to a byte would be 1", Publish("2024", "257", "1"), 14825},
        {"finish yesterday, date only", Finish("2023", "11", "14"), 14829},
        {"finish earlier today", Finish("2023", "11", "15", "8", "0"), 14830},
        {"finish today, date only", Finish("2023", "11", "15"), -1},
        {"finish on 30 February", Finish("2024", "2", "30"), 14826},
        {"publish after finish, both timed", Both(Publish("2023", "12", "1", "10", "0"), Finish("2023", "12", "1", "9", "0")),
         14831},
        {"publish day after finish day", Both(Publish("2023", "12", "2"), Finish("2023", "12", "1", "23", "0")), 14831},
        {"finish date only equal to timed publish day",
         Both(Publish("2023", "12", "1", "18", "0"), Finish("2023", "12", "1")), -1},
        {"publish and finish the same moment", Both(Publish("2023", "12", "1", "9", "0"), Finish("2023", "12", "1", "9", "0")),
         -1},
        {"publish at 00:00 after finish at 24:00 the day before",
         Both(Publish("2023", "12", "2", "0", "0"), Finish("2023", "12", "1", "24", "0")), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh thread for each case, so a term accepted in one cannot influence the next.
        HObject* thread = NewThread();
        // Gives the check after a refusal a known value to compare with.
        thread->SetProperty("EnableTerm", 0);
        EXPECT_EQ(Apply(thread, c.args, true), c.code);
        // A refused entry must leave the thread untouched. This matters most for 14831, where each
        // end is acceptable by itself and only the comparison of the two fails.
        if (c.code != -1) {
            EXPECT_EQ(thread->GetProperty("EnableTerm")->GetInt(), 0) << "nothing stored after a refusal";
            EXPECT_TRUE(thread->GetProperty("PublishDateTime")->IsEmpty());
        }
    }
}

TEST_F(MessageTermEntryTest, StoresDateOnlyEndsWithoutTimeAndRemovesUnsetEnds)
{
    HObject* thread = NewThread();
    // The publish date is the request day itself, which passes although its midnight lies twelve
    // hours back, because an end without time is checked by day.
    ASSERT_EQ(Apply(thread, Both(Publish("2023", "11", "15"), Finish("2023", "11", "20", "17", "30")), true), -1);
    EXPECT_EQ(thread->GetProperty("EnableTerm")->GetInt(), 1);
    const HDateTime publish = Stored(thread, "PublishDateTime");
    EXPECT_TRUE(publish.IsDateValid());
    EXPECT_EQ(publish.time, HTime::None()) << "a date without time keeps no time";
    EXPECT_EQ(Stored(thread, "FinishDateTime"), (HDateTime{HDate{2023, 11, 20}, HTime{17, 30, 0, 0}}));
    int32_t seconds = 0;
    ASSERT_TRUE(GetPublishTime(thread, seconds));
    EXPECT_EQ(seconds, LocalSeconds(2023, 11, 15, 0, 0, 0)) << "a date only counts from midnight";

    // Both "0" and an empty text count as an end that is not set. With neither end left, the
    // stored dates are removed and "EnableTerm" goes back to 0.
    ASSERT_EQ(Apply(thread, {{"SetPublish", "0"}, {"SetFinish", ""}}, false), -1);
    EXPECT_EQ(thread->GetProperty("EnableTerm")->GetInt(), 0);
    EXPECT_TRUE(thread->GetProperty("PublishDateTime")->IsEmpty());
    EXPECT_TRUE(thread->GetProperty("FinishDateTime")->IsEmpty());
    EXPECT_FALSE(GetPublishTime(thread, seconds));
}

TEST_F(MessageTermEntryTest, APublishedThreadKeepsItsPastPublishDate)
{
    HObject* thread = NewThread();
    ASSERT_EQ(Apply(thread, Publish("2023", "11", "16", "9", "0"), true), -1);
    // The clock passes the publish moment of 16 November, 09:00, so the thread is no longer
    // waiting when it is modified.
    system->requestTime = LocalSeconds(2023, 11, 20, 12, 0, 0);
    // The publish end now lies in the past and is accepted, because the term is not new and the
    // thread is already published.
    EXPECT_EQ(Apply(thread, Both(Publish("2023", "11", "16", "9", "0"), Finish("2023", "11", "30")), false), -1);
    EXPECT_EQ(Stored(thread, "PublishDateTime"), (HDateTime{HDate{2023, 11, 16}, HTime{9, 0, 0, 0}}));
    // The same publish arguments as before, so the newTerm flag alone accounts for the refusal.
    EXPECT_EQ(Apply(thread, Publish("2023", "11", "16", "9", "0"), true), 14828) << "a new term is checked";
}

TEST_F(MessageTermEntryTest, AWaitingThreadIsCheckedWhenModified)
{
    HObject* thread = NewThread();
    ASSERT_EQ(Apply(thread, Publish("2023", "11", "18"), true), -1);
    // The check below depends on this state: a waiting thread has its publish end compared with
    // the clock even when newTerm is false.
    ASSERT_TRUE(IsMessageWaiting(thread, false));
    EXPECT_EQ(Apply(thread, Publish("2023", "11", "10"), false), 14827);
    // The refused entry of 10 November has not replaced the stored date.
    EXPECT_EQ(Stored(thread, "PublishDateTime").date, (HDate{2023, 11, 18}));
}

// A random walk of term entries and clock moves against a model that counts
// in days and seconds from a base midnight (Asia/Tokyo has no summer time,
// and the other zones the suite runs in have none in these weeks).
TEST_F(MessageTermEntryTest, RandomEntriesAndClockMovesMatchAModel)
{
    const int32_t base = LocalSeconds(2023, 11, 13, 0, 0, 0);
    constexpr int32_t kDay = 86400;
    // One end of a term in the model. Start is the moment it begins, with a date-only end counting
    // from midnight; Last is the last second a finish still covers. For day 2 without a minute,
    // Last is base + 3 * 86400 - 1. With minute 1440, Start is base + 3 * 86400, the midnight that
    // opens day 3.
    struct End {
        int day;                   // days from the base midnight
        std::optional<int> minute; // minute of the day, 1440 for 24:00; none: date only
        int32_t Start(int32_t b) const { return b + day * kDay + (minute ? *minute * 60 : 0); }
        int32_t Last(int32_t b) const { return minute ? Start(b) : b + day * kDay + kDay - 1; }
    };
    // The initial state has no term, like the new thread, so the first step already compares the
    // two.
    struct Model {
        bool enabled = false;
        std::optional<End> publish;
        std::optional<End> finish;
    } model;
    // The fixed seed repeats the same walk with the same standard library, so a failing step
    // number can be reached again.
    std::mt19937 random(20231115);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    HObject* thread = NewThread();
    // Two and a half days after the base is noon on 15 November, the request time of the other
    // tests.
    system->requestTime = base + 2 * kDay + 12 * 3600;
    std::map<int, int> outcomes;

    for (int step = 0; step < 3000; ++step) {
        SCOPED_TRACE(step);
        const int32_t now = system->requestTime;
        // Both comparisons are strict: a thread stops waiting in the very second of its publish
        // time, and it still counts as publishing in the last second of its finish.
        const bool waiting = model.enabled && model.publish && now < model.publish->Start(base);
        const bool finished = model.enabled && model.finish && model.finish->Last(base) < now;
        ASSERT_EQ(IsMessageWaiting(thread, false), waiting);
        ASSERT_EQ(IsMessageFinished(thread), finished);
        ASSERT_EQ(IsMessagePublishing(thread), !waiting && !finished);

        // About one step in three moves the clock and enters nothing. The checks at the top of the
        // next step then see the old term at the new time.
        if (pick(0, 2) == 0) {
            // Moves of up to a day and a half, often over midnight.
            system->requestTime += pick(1, 36 * 60) * 60 + pick(0, 59);
            // Past day 40 the clock jumps back to one of the first four days, which keeps the walk
            // in the weeks without summer time. A term entered late in the walk can become a
            // waiting one again this way.
            if (system->requestTime > base + 40 * kDay)
                system->requestTime = base + pick(0, 3) * kDay + pick(0, kDay - 1);
            continue;
        }
        const auto randomEnd = [&]() -> std::optional<End> {
            if (pick(0, 3) == 0)
                return std::nullopt;
            // Days run from two before today to three after it, so passed, current and future ends
            // all occur. Near the base the day can be negative, and the sums still hold.
            End end{static_cast<int>((now - base) / kDay) + pick(-2, 3), std::nullopt};
            // Half of the ends get a time. The range includes 1440, so 24:00 is entered too.
            if (pick(0, 1))
                end.minute = pick(0, 24 * 60);
            return end;
        };
        const std::optional<End> publish = randomEnd();
        const std::optional<End> finish = randomEnd();
        const bool newTerm = pick(0, 1) == 1;
        Arguments args{{"SetPublish", publish ? "1" : "0"}, {"SetFinish", finish ? "1" : "0"}};
        const auto add = [&](const char* kind, const End& end) {
            HDateTime date = HDateTime::None();
            // One hour into the day, which avoids the day boundary when the seconds are turned
            // back into a date.
            date.SetTimeT(base + end.day * kDay + 3600);
            const std::string k = kind;
            args.push_back({k + "Date.Year", std::to_string(date.date.year)});
            args.push_back({k + "Date.Month", std::to_string(date.date.month)});
            args.push_back({k + "Date.Day", std::to_string(date.date.day)});
            // A date-only end leaves the time arguments out altogether, while Publish and Finish
            // send them empty, so both forms are covered. Minute 1440 is sent as hour 24 and
            // minute 0, with the date still that of the day it closes.
            if (end.minute) {
                args.push_back({k + "Time.Hour", std::to_string(*end.minute / 60)});
                args.push_back({k + "Time.Minute", std::to_string(*end.minute % 60)});
            }
        };
        if (publish)
            add("Publish", *publish);
        if (finish)
            add("Finish", *finish);

        const int today = static_cast<int>((now - base) / kDay);
        // A timed end is compared to the second: 12:00 has passed at 12:00:30. A date-only end has
        // passed once its day is over, so today is still accepted.
        const auto passed = [&](const End& end) { return end.minute ? end.Start(base) < now : end.day < today; };
        // The first failing check decides the code: publish, then finish, then the order of the
        // two. With a new term and both ends on yesterday's date, the result is 14827 and not
        // 14829. The publish end is checked for a new or waiting term, the finish end in either
        // case. The order is compared by moment when both ends have a time and by day otherwise,
        // so publishing at 18:00 with a date-only finish on the same day passes.
        int expected = -1;
        if (publish && (newTerm || waiting) && passed(*publish))
            expected = publish->minute ? 14828 : 14827;
        else if (finish && passed(*finish))
            expected = finish->minute ? 14830 : 14829;
        else if (publish && finish &&
                 (publish->minute && finish->minute ? publish->Start(base) > finish->Start(base)
                                                    : publish->day > finish->day))
            expected = 14831;
        ASSERT_EQ(Apply(thread, args, newTerm), expected);
        ++outcomes[expected];
        // After a refusal the model keeps the old term, so the checks at the top of the next step
        // also prove that the thread kept it. An accepted entry without ends switches the term
        // off.
        if (expected == -1)
            model = Model{publish || finish, publish, finish};
    }
    // The six are -1 and 14827 to 14831. The codes for malformed ends cannot occur, because the
    // walk builds its arguments from real dates and minutes.
    EXPECT_EQ(outcomes.size(), 6u) << "every outcome was met";
    // A minimum for each outcome keeps a change of the ranges above from leaving a branch nearly
    // untested.
    for (const auto& [code, count] : outcomes)
        EXPECT_GT(count, 20) << code;
}
