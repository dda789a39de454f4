// The schedule's default pages of time cards, phone memos, free time,
// holidays and the iCalendar download behind a real lighttpd: each run is
// checked by the stores afterwards (read here, outside the server) or by
// the download read with Python's icalendar package, never by the page's
// own words alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>
#include <ctime>
#include <regex>

#include "../program/LoginBrowser.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/common/IdVectors.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace browser_tests {
namespace {

// Posts the forms of the time card, phone memo, holiday, free time and iCalendar pages, then opens
// the stores in the test's own process to see what was written. Refusal reduces an answer to its
// error code, empty when there is none. Child and Lookup walk the stored objects and pass a null
// along, so ReadStore, Card and Holiday turn a missing store or entry into plain text that can be
// compared. Setup leaves an empty calendar and names hanako as administrator; an administrator's
// request needs her login and then the Admin step in the same Browse list. Within a test the later
// stages build on what the earlier ones stored.
std::string Refusal(const BrowserAnswer& answer)
{
    // An error already set in the answer takes precedence over the text of the page.
    if (!answer.error.empty())
        return answer.error;
    // The searched words are 12 characters long, so the code starts at at + 12 and runs up to the
    // next "<". In "<p>Error code: 10103</p>" at is 3, the code starts at 15 and the "<" stands at
    // 20, which gives 20 - 3 - 12 = 5 characters. Without a "<" the length becomes huge and substr
    // stops at the end of the body.
    const size_t at = answer.body.find("Error code: ");
    return at == std::string::npos ? "" : answer.body.substr(at + 12, answer.body.find('<', at) - at - 12);
}

// Null in gives null out, so calls can be nested along a path without checking each level.
HObject* Child(HObject* object, const char* name)
{
    return object ? object->GetObject(name) : nullptr;
}

// Answers null for a null object, for one that has no map interface and for a key that is not
// there; callers need only one check.
HObject* Lookup(HObject* map, const HValue& key)
{
    auto* entries = map ? InterfaceOf<HMap>(map) : nullptr;
    return entries ? entries->Lookup(key) : nullptr;
}

// Time cards and holidays are kept in maps keyed by date values. The month counts from 1, as in
// the forms: Date.Month=11 is found again with month 11.
HValue DateKey(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

// Each test starts without personal stores and with a calendar whose root is empty, so whatever a
// check finds there was put in during that test.
class ScheduleTimePages : public LoginThroughLighttpd {
protected:
    static void SetUpTestSuite()
    {
        // The tests read stored maps, vectors and collections in this process, not only through
        // the server, so the stored classes are registered here once, before anything else of the
        // suite is set up.
        RegisterStoredClasses();
        LoginThroughLighttpd::SetUpTestSuite();
    }
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // Must follow the base SetUp, since PersonalPath builds the file name from the ids in
        // m_ids.
        for (const std::string& path : {CalendarPath(), PersonalPath("taro"), PersonalPath("hanako")})
            std::filesystem::remove(path);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(CalendarPath().c_str(), 3, nullptr));
        // The root gets no Holidays or Users of its own. Holiday therefore answers "-" until a
        // page has added an entry.
        ASSERT_EQ(store.SetObject("Calendar", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        // The temporary stream creates an empty file and closes it at the end of the statement.
        std::ofstream(Home() + "/tx5/module/Schedule");
        // hanako is the administrator of the installation.
        HBasicString<> digest;
        ASSERT_TRUE(MakePasswordDigest(digest, "admin-pw"));
        // The first line holds the password digest and the current time, the second the
        // administrator's user id, both ended by CR LF. The stream is a temporary, so the file is
        // written out and closed before the first request.
        std::ofstream(Home() + "/tx5/data/admin")
            << digest.GetText() << ":" << time(nullptr) << "\r\n" << m_ids["hanako"] << "\r\n";
    }
    void TearDown() override
    {
        for (const std::string& path : {CalendarPath(), PersonalPath("taro"), PersonalPath("hanako")})
            std::filesystem::remove(path);
        std::filesystem::remove(Home() + "/tx5/module/Schedule");
        std::filesystem::remove(Home() + "/tx5/data/admin");
    }

    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }
    // Not static, because it needs m_ids. The account must be one that m_ids knows: operator[]
    // would add an empty id for another name and give a path without a number.
    std::string PersonalPath(const std::string& account) { return Home() + "/tx5/data/personal/" + m_ids[account] + ".odbx"; }

    // What read answers of the store opened read-only, "(no store)" without.
    static std::string ReadStore(const std::string& path, const std::function<std::string(HSQLiteDatabase&)>& read)
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        // A store that cannot be opened becomes a text of its own, so a test can tell "no file was
        // made" from "the file holds no such entry".
        if (!store.Open(path.c_str(), 1, &error, 10, nullptr))
            return "(no store)";
        // The callback returns a string of its own, so nothing points into the store's objects
        // once it is closed.
        std::string text = read(store);
        store.Close(nullptr);
        return text;
    }
    // "PIn POut Out In Memo" of the account's card of that date.
    std::string Card(const std::string& account, int year, int month, int day)
    {
        // The card is found under Personal, Calendar, TimeCard and the date. Each of the five
        // fields ends with a bar, so empty ones keep their place: a missing card in an existing
        // store gives "|||||".
        return ReadStore(PersonalPath(account), [&](HSQLiteDatabase& store) {
            HObject* card = Lookup(Child(Child(store.GetObject("Personal"), "Calendar"), "TimeCard"),
                                   DateKey(year, month, day));
            std::string text;
            for (const char* name : {"PIn", "POut", "Out", "In", "Memo"})
                text += std::string(card ? card->GetProperty(name)->GetString() : "") + "|";
            return text;
        });
    }
    std::string Holiday(int year, int month, int day)
    {
        return ReadStore(CalendarPath(), [&](HSQLiteDatabase& store) {
            HObject* entry = Lookup(Child(store.GetObject("Calendar"), "Holidays"), DateKey(year, month, day));
            return entry ? std::string(entry->GetProperty("Name")->GetString()) : std::string("-");
        });
    }
    // Only builds the step, with the password whose digest SetUp wrote. It has to come after
    // hanako's Login in the list.
    static Step Admin(const std::string& page) { return AdminLogin("admin-pw", page); }
};

TEST_F(ScheduleTimePages, TimeCardsAreStampedAndEditedByTheirOwnerAndTheAdministrator)
{
    const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
    // The text ends in an open "Memo=", so the caller appends the memo and any further fields:
    // "own&UID=..." makes the memo "own". A different memo in each request shows which of them
    // wrote the card.
    auto editAt = [](const char* hour) {
        return std::string("page=ScheduleTimeCard&Do=Modify&Date.Year=2026&Date.Month=11&Date.Day=2&PIn.Hour=") +
               hour + "&PIn.Minute=0&POut.Hour=18&POut.Minute=30&Memo=";
    };
    const std::string edit = editAt("9");
    auto answers = Browse({Login("taro", "secret1", "&notimecard=1"),
                           Posted("page=ScheduleTimeCard&Do=Stamp&Out=1&PIn=1", "?page=ScheduleTimeCard"),
                           Posted(edit + "own&UID=" + taro, "?page=ScheduleTimeCard"),
                           Posted(edit + "theirs&UID=" + hanako + "&Admin=1", "?page=ScheduleTimeCard")});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(Refusal(answers[1]), "") << answers[1].body;
    EXPECT_EQ(Refusal(answers[2]), "") << answers[2].body;
    // Admin=1 in the form is not enough: taro has not logged in as administrator, so his edit of
    // hanako's card is refused.
    EXPECT_EQ(Refusal(answers[3]), "10103") << answers[3].body;
    // Arrival 9:00 and departure 18:30 as sent, then the empty Out and In, then the memo.
    EXPECT_EQ(Card("taro", 2026, 11, 2), "tm.9.0.0|tm.18.30.0|||own|");
    // Nothing was made for hanako.
    EXPECT_EQ(Card("hanako", 2026, 11, 2), "(no store)");
    // The stamp went to today's card (the card day starts at 4:00): the
    // arrival, the first kind of the request's, and nothing else.
    // The server's programs run without the tests' TZ: in the machine's own
    // zone, or in the installation's (Japan) where it keeps one; the card
    // is looked for on the day of each, so that the check holds in every
    // zone the suite runs in and at every hour.
    const auto cardDay = [&](const char* inZone) {
        const char* zone = std::getenv("TZ");
        // Copied because setenv and unsetenv may invalidate the text that getenv pointed to. After
        // the change, zone serves only to tell whether TZ was set at all.
        const std::string saved = zone ? zone : "";
        if (inZone)
            setenv("TZ", inZone, 1);
        else
            unsetenv("TZ");
        // Makes the C library take up the changed TZ before the local date is worked out.
        tzset();
        HDateTime day;
        // Going back four hours puts the early morning on the day before: 02:30 on 3 November
        // becomes 22:30 on 2 November, whose card is then read.
        day.SetTimeT(static_cast<int32_t>(time(nullptr)) - 4 * 3600);
        if (zone)
            setenv("TZ", saved.c_str(), 1);
        else
            unsetenv("TZ");
        // The tests' own zone is in force again before the store is read, so the change does not
        // reach beyond this lambda.
        tzset();
        return Card("taro", day.date.year, day.date.month, day.date.day);
    };
    // A copy for the same reason: the loop below holds a pointer to this text while cardDay
    // changes the environment.
    const std::string testsZone = std::getenv("TZ") ? std::getenv("TZ") : "";
    std::string stamped;
    // The null entry stands for the machine's own zone; its cast gives the list elements one
    // common type. The loop ends at the first zone whose card has a stamped arrival, and otherwise
    // leaves the last text for the failure message.
    for (const char* zone : {static_cast<const char*>(nullptr), testsZone.c_str(), "Asia/Tokyo"}) {
        stamped = cardDay(zone);
        if (stamped.rfind("tm.", 0) == 0)
            break;
    }
    EXPECT_EQ(stamped.rfind("tm.", 0), 0U) << stamped;
    // From the first bar on, five bars mean that POut, Out, In and Memo are all empty:
    // "tm.10.15.3|||||" passes.
    EXPECT_EQ(stamped.substr(stamped.find('|')), "|||||") << stamped;

    // The administrator edits taro's card; a link without the form does not.
    answers = Browse({Login("hanako", "hana-pw", "&notimecard=1"), Admin("ScheduleTimeCard"),
                      Step{"GET", "?" + edit + "link&UID=" + taro + "&Admin=1"},
                      Posted(editAt("8") + "corrected&UID=" + taro + "&Admin=1", "?page=ScheduleTimeCard")});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(Refusal(answers[2]), "14011") << answers[2].body;
    EXPECT_EQ(Refusal(answers[3]), "") << answers[3].body;
    EXPECT_EQ(Card("taro", 2026, 11, 2), "tm.8.0.0|tm.18.30.0|||corrected|");
}

TEST_F(ScheduleTimePages, PhoneMemosReachTheirUser)
{
    const std::string taro = m_ids["taro"];
    // The memo is written by hanako, but UID names taro as the one who gets it; the second login
    // checks it from his side.
    auto answers = Browse({Login("hanako", "hana-pw", "&notimecard=1"),
                           Posted("page=ScheduleTelMemo&Do=Entry&UID=" + taro + "&Whom=Suzuki&Tel=03-1234&Memo=call",
                                  "?page=ScheduleTelMemo")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Refusal(answers[1]), "") << answers[1].body;
    answers = Browse({Login("taro", "secret1", "&notimecard=1"), Get("ScheduleTelMemo&UID=" + taro)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "<p id=\"state\">Unread</p>")) << answers[1].body;
    // The memo is stored in taro's schedule entry, with its caller.
    EXPECT_EQ(ReadStore(CalendarPath(),
                        [&](HSQLiteDatabase& store) {
                            // The Users map is keyed by the id as an integer, so the decimal text
                            // from m_ids is converted first; the text itself would be another key.
                            HObject* entry = Lookup(Child(store.GetObject("Calendar"), "Users"),
                                                    HValue().SetInt(static_cast<int32_t>(std::stoul(taro))));
                            auto* memos = InterfaceOf<HCollection>(Child(entry, "Memos"));
                            std::string text;
                            // A missing entry or collection leaves the text empty instead of
                            // failing here. As every caller is appended, the comparison with
                            // "Suzuki;" also shows that there is exactly one memo.
                            for (HIterator* it = memos ? memos->GetIterator() : nullptr; it && it->HasNext();)
                                if (HObject* memo = it->GetNext())
                                    text += std::string(memo->GetProperty("Whom")->GetString()) + ";";
                            return text;
                        }),
              "Suzuki;");
}

TEST_F(ScheduleTimePages, HolidaysAreTheAdministrators)
{
    // Ends in an open day number, so "5&Name=kodomo" completes it to 5 May 2026.
    const std::string add = "page=ScheduleHolidays&Do=Add&HDate.Year=2026&HDate.Month=5&HDate.Day=";
    // A plain login without the Admin step: the addition must be refused and also leave no entry
    // in the store.
    auto answers = Browse({Login("taro", "secret1", "&notimecard=1"),
                           Posted(add + "5&Name=kodomo", "?page=ScheduleHolidays")});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(Refusal(answers[1]), "10104") << answers[1].body;
    EXPECT_EQ(Holiday(2026, 5, 5), "-");
    // Three holidays are added, two in 2026 and one in 2027. Modify then renames the one on 5 May
    // under the same date, and Delete names the one on 6 May by the text form of its date,
    // da.2026.5.6.
    answers = Browse({Login("hanako", "hana-pw", "&notimecard=1"), Admin("ScheduleHolidays"),
                      Posted(add + "5&Name=kodomo", "?page=ScheduleHolidays"),
                      Posted(add + "6&Name=furikae", "?page=ScheduleHolidays"),
                      Posted("page=ScheduleHolidays&Do=Add&HDate.Year=2027&HDate.Month=1&HDate.Day=1&Name=ganjitsu",
                             "?page=ScheduleHolidays"),
                      Posted("page=ScheduleHolidays&Do=Modify&HDate.Year=2026&HDate.Month=5&HDate.Day=5&Name=tango",
                             "?page=ScheduleHolidays"),
                      Posted("page=ScheduleHolidays&Do=Delete&Item=da.2026.5.6", "?page=ScheduleHolidays")});
    ASSERT_EQ(answers.size(), 7u);
    // Starts at 2 because the first two answers belong to the login and the administrator's login.
    for (size_t i = 2; i < answers.size(); ++i)
        EXPECT_EQ(Refusal(answers[i]), "") << i << answers[i].body;
    EXPECT_EQ(Holiday(2026, 5, 5), "tango");
    EXPECT_EQ(Holiday(2026, 5, 6), "-");
    EXPECT_EQ(Holiday(2027, 1, 1), "ganjitsu");
    // The entry of 2027 has to survive, which shows that DeleteYear removes the given year and not
    // the whole map.
    answers = Browse({Login("hanako", "hana-pw", "&notimecard=1"), Admin("ScheduleHolidays"),
                      Posted("page=ScheduleHolidays&Do=DeleteYear&Year=2026", "?page=ScheduleHolidays")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(Holiday(2026, 5, 5), "-");
    EXPECT_EQ(Holiday(2027, 1, 1), "ganjitsu");
}

// Taro registers a free hour of tomorrow found for him and hanako, then
// downloads his schedule: Python's reading of the document holds the event
// the free time made, at the time found.
TEST_F(ScheduleTimePages, AFreeTimeBecomesAnEventThatTheICalendarDownloadHolds)
{
    const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
    HDateTime tomorrow;
    // Being tomorrow's, the hours searched still lie ahead at whatever time the suite runs.
    tomorrow.SetTimeT(static_cast<int32_t>(time(nullptr)) + 86400);
    const HDate day = tomorrow.date;
    // Begins with the bare year because the request writes "SetDate.Year=" in front of it. Start
    // and end are the same day, so the search covers one date.
    const std::string when = std::to_string(day.year) + "&SetDate.Month=" + std::to_string(day.month) +
                             "&SetDate.Day=" + std::to_string(day.day) + "&EndDate.Year=" +
                             std::to_string(day.year) + "&EndDate.Month=" + std::to_string(day.month) +
                             "&EndDate.Day=" + std::to_string(day.day);
    // The members chosen for the search (the draft's lists), taro's store
    // made by his first visit.
    auto answers = Browse({Login("taro", "secret1", "&notimecard=1"), Get("ScheduleFreeTime")});
    ASSERT_EQ(answers.size(), 2u);
    {
        // The first visit has to come before this, as opening needs an existing file. The ids are
        // added directly to the draft's list, and commit and close come before the next Browse so
        // that the search finds them.
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open(PersonalPath("taro").c_str(), 3, &error, 10, nullptr));
        HObject* draft = GetChildObject(store.GetObject("Personal"), "Draft", IFACE_TARGET, "Object");
        HObject* calendar = GetChildObject(draft, "Calendar", IFACE_TARGET, "Object");
        HObject* temp = GetChildObject(calendar, "Temp", IFACE_TARGET, "Object");
        auto* users = InterfaceOf<HVector>(GetChildObject(temp, "Users", IFACE_VECTOR, "Items"));
        users->Add(IdValue(static_cast<uint32_t>(std::stoul(taro))));
        users->Add(IdValue(static_cast<uint32_t>(std::stoul(hanako))));
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // The calendar is empty, so 9 to 12 o'clock in units of 60 minutes offers 9:00, 10:00 and
    // 11:00. ChooseDates=1 counts from 0 and takes the second, which is why the event is expected
    // from 10:00 to 11:00.
    answers = Browse({Login("taro", "secret1", "&notimecard=1"),
                      Posted("page=ScheduleFreeTime&Do=Search&SetDate.Year=" + when +
                                 "&Type=1&SetTime=9&EndTime=12&Unit=60&Term=60&MaxCount=5&SearchMethod=and",
                             "?page=ScheduleFreeTime"),
                      Posted("page=ScheduleFreeTime&Do=Entry&ChooseDates=1&Detail=review", "?page=ScheduleFreeTime"),
                      Get("ScheduleICal&Do=Export&ct=1")});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[1], "id=\"searched\"")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "id=\"event\"")) << answers[2].body;
    // Not allowed yet: the download is refused.
    EXPECT_EQ(Refusal(answers[3]), "14334") << answers[3].body;

    // The download needs three steps in this order: the administrator allows it for taro, taro
    // switches it on, and he has a key made. Only then is the same export request repeated.
    answers = Browse({Login("hanako", "hana-pw", "&notimecard=1"), Admin("ScheduleICal"),
                      Posted("page=ScheduleICal&Do=Allow&rw=1&Allow=1&UID=" + taro, "?page=ScheduleICal")});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(Refusal(answers[2]), "") << answers[2].body;
    answers = Browse({Login("taro", "secret1", "&notimecard=1"),
                      Posted("page=ScheduleICal&Do=Use&rw=1&Use=1", "?page=ScheduleICal"),
                      Posted("page=ScheduleICal&Do=Key&rw=1", "?page=ScheduleICal"), Get("ScheduleICal&Do=Export&ct=1")});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_EQ(Refusal(answers[1]), "") << answers[1].body;
    EXPECT_EQ(Refusal(answers[2]), "") << answers[2].body;
    const BrowserAnswer& download = answers[3];
    EXPECT_EQ(download.status, 200);
    EXPECT_EQ(download.filename, "icalendar.ics");
    // The count is asked first because at() throws when the header is missing; this way the
    // comparison fails with an empty text instead.
    EXPECT_EQ(download.headers.count("Content-Type") ? download.headers.at("Content-Type") : "",
              "text/calendar; charset=UTF-8");
    char start[32], end[32];
    std::snprintf(start, sizeof start, "%04d-%02d-%02dT10:00:00", day.year, day.month, day.day);
    std::snprintf(end, sizeof end, "%04d-%02d-%02dT11:00:00", day.year, day.month, day.day);
    // Comparing the whole output shows that the document can be read and holds this one event and
    // no other, with its title and both times.
    EXPECT_EQ(RunPythonReference("ical_events.py", download.body),
              std::string("calendar yes\nreview|") + start + "|" + end + "\n")
        << download.body;
    // The public link key is stored for taro.
    EXPECT_EQ(ReadStore(Home() + "/tx5/data/quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))
                                                ->GetByID(static_cast<uint32_t>(std::stoul(taro)));
                            HObject* ical = Child(Child(user, "Config"), "Ical");
                            // The key is stored in two places that must agree: in the user's
                            // Config under Ical, and as a key of PublicUrlKeyMap, whose entry
                            // leads back to the user. The result joins the key's length of 40 with
                            // the UID found through the map, so one comparison checks both.
                            const std::string key = ical ? ical->GetProperty("Key")->GetString() : "";
                            HObject* entry = Lookup(store.GetObject("PublicUrlKeyMap"), HValue().SetString(key.c_str()));
                            return std::to_string(key.size()) + " " +
                                   (entry ? entry->GetProperty("UID")->GetString() : "-");
                        }),
              "40 " + taro);
}

} // namespace
} // namespace browser_tests
