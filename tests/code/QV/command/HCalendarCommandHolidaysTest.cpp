// The "Calendar" command's holidays, anniversaries and iCalendar settings and
// download through a real root object: who may change the installation's
// holidays, one's own anniversaries, the public link key's renewal, and the
// export's refusals (logged) and document, which Python's icalendar package
// reads back and compares with the events stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "CalendarRequestFixture.h"
// The object tests' CSV writer, by its full path.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "PythonReference.h"
#include "QVObject/schedule/CalendarEventCreate.h"
#include "QVObject/schedule/ScheduleHolidays.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "objects/model/HMap.h"

namespace {

// Pads to two digits, so 3 becomes "03". The export test relies on this: it cuts month and day out
// of a date text at fixed positions.
std::string Two(int number)
{
    char text[8];
    std::snprintf(text, sizeof text, "%02d", number);
    return text;
}

// Builds the date from None without testing it, so a caller that may pass an impossible day has to
// ask IsValid itself, as Anniversaries does.
HDate Day(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

// A date request parameter in the parsed text form.
std::string DateParameter(int year, int month, int day)
{
    // The numbers stay unpadded: 2026, 5, 5 gives "da.2026.5.5".
    return "da." + std::to_string(year) + "." + std::to_string(month) + "." + std::to_string(day);
}

class CalendarHolidays : public CalendarRequestFixture {
protected:
    // AddHoliday and ModifyHoliday take the same four parameters. For a change the date picks the
    // holiday and "Name" is its new name.
    RequestList Holiday(int year, int month, int day, const char* name)
    {
        return {{"HDate.Year", std::to_string(year)},
                {"HDate.Month", std::to_string(month)},
                {"HDate.Day", std::to_string(day)},
                {"Name", name}};
    }
    // Returns void because a fatal assertion needs that. A failed ASSERT_EQ leaves only this
    // helper: the days after it are not added, while the calling test goes on with the failure
    // recorded.
    void AddHolidays(const std::vector<std::tuple<int, int, int, const char*>>& days)
    {
        for (const auto& [year, month, day, name] : days)
            ASSERT_EQ(Call(Actor::kAdministrator, "AddHoliday", {}, Holiday(year, month, day, name)), 0) << name;
    }
    // "date=name" of every date given that has a holiday.
    std::string Holidays(const std::vector<HDate>& dates)
    {
        // Dates without a holiday leave no trace in the text, and the rest follow the order of the
        // argument, each with a trailing space. One holiday on 5 May 2026 reads "2026/5/5=name ".
        return Read([&](HCalendarCommand&, TestRootSystem&) {
            std::string text;
            for (const HDate& date : dates)
                if (const std::string name = GetHolidayName(date); !name.empty())
                    text += std::to_string(date.year) + "/" + std::to_string(date.month) + "/" +
                            std::to_string(date.day) + "=" + name + " ";
            return text;
        });
    }
    std::string Anniversaries(Actor actor)
    {
        // GetAnniversaryName takes no user, so the request has to run as the actor whose list is
        // wanted.
        return Read(
            [](HCalendarCommand&, TestRootSystem&) {
                std::string text;
                // Goes through the year in calendar order and skips pairs such as 4/31 before
                // asking for a name. Year 0 has to pass as a leap year in IsValid, or an
                // anniversary on 29 February would never be listed.
                for (int month = 1; month <= 12; ++month)
                    for (int day = 1; day <= 31; ++day)
                        if (Day(0, month, day).IsValid())
                            if (const std::string name = GetAnniversaryName(month, day); !name.empty())
                                text += std::to_string(month) + "/" + std::to_string(day) + "=" + name + " ";
                return text;
            },
            actor);
    }
    // The user's "Ical" settings as "Allow Use Key".
    std::string Ical(Actor actor)
    {
        const uint32_t id = Id(actor);
        // The settings are found by user id, not through the login, so Read needs no actor here.
        return Read([&](HCalendarCommand&, TestRootSystem& system) {
            HObject* config = User(system, id)->GetObject("Config");
            HObject* ical = config ? config->GetObject("Ical") : nullptr;
            if (!ical)
                return std::string("(none)");
            // One text at a time: a number's text form lives in a shared
            // buffer until the next one is made.
            std::string text = ical->GetProperty("Allow")->GetString();
            // "Allow" and "Use" are one digit each in these tests, so the key starts at offset 4.
            // A user without a key gives "1 1 " with the last space kept.
            text += std::string(" ") + ical->GetProperty("Use")->GetString();
            text += std::string(" ") + ical->GetProperty("Key")->GetString();
            return text;
        });
    }
    // The user id the public key leads to, "-" for none; the key map lies
    // beside "Users" in the main store.
    std::string KeyOwner(const std::string& key)
    {
        // The owner only serves as the way into the store; the key looked up may belong to another
        // user.
        const uint32_t id = Id(Actor::kOwner);
        return Read([&](HCalendarCommand&, TestRootSystem& system) {
            HObject* root = dynamic_cast<HPersist*>(User(system, id))->GetStore()->GetRoot();
            auto* keys = InterfaceOf<HMap>(root->GetObject("PublicUrlKeyMap"));
            // An absent map and an unknown key both end as "-", so a test need not care whether a
            // key was ever registered.
            HObject* entry = keys ? keys->Lookup(HValue().SetString(key.c_str())) : nullptr;
            if (!entry)
                return std::string("-");
            // "App" is copied before "UID" is asked for, because of the shared number buffer
            // described in Ical. The result reads like "ical:12".
            std::string text = entry->GetProperty("App")->GetString();
            text += std::string(":") + entry->GetProperty("UID")->GetString();
            return text;
        });
    }
    // The first and last day of 2026 and a day in each neighbouring year, in date order, so that a
    // change reaching too far shows in the text.
    const std::vector<HDate> kDays{Day(2025, 5, 5), Day(2026, 1, 1), Day(2026, 5, 5), Day(2026, 12, 31),
                                   Day(2027, 1, 1)};
};

// Runs five changing methods as three actors who may not use them, and compares the holidays after
// each call. A refusal that came after the change would give the right code and still fail here.
TEST_F(CalendarHolidays, ChangingHolidaysIsTheAdministratorsFromHisForm)
{
    AddHolidays({{2026, 5, 5, "こどもの日"}});
    const std::string before = Holidays(kDays);
    // Makes sure there is something to lose; otherwise the later comparisons could hold between
    // two empty texts.
    ASSERT_EQ(before, "2026/5/5=こどもの日 ");
    // The parameters would succeed for an administrator: 1 January is free, 5 May is taken, and
    // 2026 has a holiday to delete. The refusal can thus come only from the actor. The download
    // takes no parameters.
    const struct {
        const char* method;
        RequestList parameters;
    } methods[] = {
        {"AddHoliday", Holiday(2026, 1, 1, "元日")},
        {"ModifyHoliday", Holiday(2026, 5, 5, "端午")},
        {"DeleteHolidays", {{"Item", DateParameter(2026, 5, 5)}}},
        {"DeleteAllHolidays", {{"Year", "2026"}}},
        {"GetHolidayCSVFromNet", {}},
    };
    // The codes tell the reasons apart: no login, a login without the right, and an administrator
    // whose request does not come from his form.
    const struct {
        Actor actor;
        int code;
    } actors[] = {
        {Actor::kGuest, 10102},
        {Actor::kOwner, 10104},
        {Actor::kAdministratorWithoutForm, 14011},
    };
    for (const auto& method : methods)
        for (const auto& actor : actors) {
            EXPECT_EQ(Call(actor.actor, method.method, {}, method.parameters), actor.code)
                << method.method << " " << static_cast<int>(actor.actor);
            EXPECT_EQ(Holidays(kDays), before) << method.method << " " << static_cast<int>(actor.actor);
        }
    // The administrator passes the check; without a configured data service
    // the download itself fails and keeps what there is.
    EXPECT_EQ(Call(Actor::kAdministrator, "GetHolidayCSVFromNet", {}), 14327);
    EXPECT_EQ(Holidays(kDays), before);
}

TEST_F(CalendarHolidays, AddModifyAndDeleteHolidays)
{
    AddHolidays({{2025, 5, 5, "こどもの日"}, {2026, 1, 1, "元日"}, {2026, 5, 5, "こどもの日"},
                 {2026, 12, 31, "大晦日"}, {2027, 1, 1, "元日"}});
    // One holiday a date; a change needs one to change.
    EXPECT_EQ(Call(Actor::kAdministrator, "AddHoliday", {}, Holiday(2026, 5, 5, "again")), 502);
    // 6 May has no holiday, hence 501, while the taken 5 May above gives 502.
    EXPECT_EQ(Call(Actor::kAdministrator, "ModifyHoliday", {}, Holiday(2026, 5, 6, "振替")), 501);
    ASSERT_EQ(Call(Actor::kAdministrator, "ModifyHoliday", {}, Holiday(2026, 5, 5, "端午")), 0);
    EXPECT_EQ(Holidays({Day(2026, 5, 5)}), "2026/5/5=端午 ");
    // Every "Item" counts, whatever the case of its name.
    ASSERT_EQ(Call(Actor::kAdministrator, "DeleteHolidays", {},
                   {{"Item", DateParameter(2026, 5, 5)}, {"ITEM", DateParameter(2025, 5, 5)}, {"Other", "x"}}),
              0);
    // Both fifths of May are gone, one through each spelling of the parameter, and "Other" did no
    // harm.
    EXPECT_EQ(Holidays(kDays), "2026/1/1=元日 2026/12/31=大晦日 2027/1/1=元日 ");
    // A year's removal runs from 1 January to 31 December and no further.
    AddHolidays({{2025, 12, 31, "大晦日"}});
    ASSERT_EQ(Call(Actor::kAdministrator, "DeleteAllHolidays", {}, {{"Year", "2026"}}), 0);
    // The dates are listed here because kDays lacks 31 December 2025. Of the four, the inner two
    // are removed; a range one day too long at either end would take an outer one as well.
    EXPECT_EQ(Holidays({Day(2025, 12, 31), Day(2026, 1, 1), Day(2026, 12, 31), Day(2027, 1, 1)}),
              "2025/12/31=大晦日 2027/1/1=元日 ");
}

TEST_F(CalendarHolidays, AnniversariesAreTheUsersOwn)
{
    // No year is sent with an anniversary, so 29 February has to be accepted although most years
    // lack it.
    const RequestList birthday{{"Name", "誕生日"}, {"Month", "2"}, {"Day", "29"}};
    EXPECT_EQ(Call(Actor::kGuest, "SetUserAnniversary", {}, birthday), 10102);
    ASSERT_EQ(Call(Actor::kOwner, "SetUserAnniversary", {}, birthday), 0);
    ASSERT_EQ(Call(Actor::kOwner, "SetUserAnniversary", {}, {{"Name", "入社"}, {"Month", "4"}, {"Day", "1"}}), 0);
    ASSERT_EQ(Call(Actor::kSecondUser, "SetUserAnniversary", {}, {{"Name", "結婚"}, {"Month", "6"}, {"Day", "1"}}),
              0);
    // 1 April is taken by the owner's own entry, hence 502. The next call names a day April does
    // not have and fails as a bad date instead.
    EXPECT_EQ(Call(Actor::kOwner, "SetUserAnniversary", {}, {{"Name", "again"}, {"Month", "4"}, {"Day", "1"}}), 502);
    EXPECT_EQ(Call(Actor::kOwner, "SetUserAnniversary", {}, {{"Name", "none"}, {"Month", "4"}, {"Day", "31"}}),
              10401);
    EXPECT_EQ(Anniversaries(Actor::kOwner), "2/29=誕生日 4/1=入社 ");
    EXPECT_EQ(Anniversaries(Actor::kSecondUser), "6/1=結婚 ");
    // The year of an item does not matter; an impossible month and day
    // fails the call, and the request keeps nothing of it.
    EXPECT_EQ(Call(Actor::kOwner, "DeleteUserAnniversaries", {},
                   {{"Item", DateParameter(2031, 4, 1)}, {"Item", "da.2026.13.1"}}),
              10401);
    // 1 April was named by the valid first item and is still there, so the items are deleted
    // together or not at all.
    EXPECT_EQ(Anniversaries(Actor::kOwner), "2/29=誕生日 4/1=入社 ");
    ASSERT_EQ(Call(Actor::kOwner, "DeleteUserAnniversaries", {}, {{"Item", DateParameter(2031, 4, 1)}}), 0);
    EXPECT_EQ(Anniversaries(Actor::kOwner), "2/29=誕生日 ");
    ASSERT_EQ(Call(Actor::kOwner, "DeleteAllUserAnniversaries", {}), 0);
    EXPECT_EQ(Anniversaries(Actor::kOwner), "");
    // Deleting all of the owner's entries leaves the second user's list alone.
    EXPECT_EQ(Anniversaries(Actor::kSecondUser), "6/1=結婚 ");
}

TEST_F(CalendarHolidays, IcalSettingsAndThePublicKey)
{
    const int32_t owner = static_cast<int32_t>(Id(Actor::kOwner));
    // "Allow" is the administrator's; "Use" and the key the user's own too.
    EXPECT_EQ(Call(Actor::kOwner, "SetIcalAllow", {IntegerValue(owner), IntegerValue(1)}), 10104);
    EXPECT_EQ(Call(Actor::kSecondUser, "SetIcalUse", {IntegerValue(owner), IntegerValue(1)}), 10104);
    EXPECT_EQ(Call(Actor::kSecondUser, "SetIcalPublicUrlKey", {IntegerValue(owner), IntegerValue(1)}), 10104);
    EXPECT_EQ(Call(Actor::kAdministratorWithoutForm, "SetIcalAllow", {IntegerValue(owner), IntegerValue(1)}), 14011);
    // The administrator passes the permission check, so 501 here is about the user id, which
    // nobody has.
    EXPECT_EQ(Call(Actor::kAdministrator, "SetIcalAllow", {IntegerValue(9999), IntegerValue(1)}), 501);
    ASSERT_EQ(Call(Actor::kAdministrator, "SetIcalAllow", {IntegerValue(owner), IntegerValue(1)}), 0);
    ASSERT_EQ(Call(Actor::kOwner, "SetIcalUse", {IntegerValue(owner), IntegerValue(1)}), 0);
    EXPECT_EQ(Ical(Actor::kOwner), "1 1 ");

    // The second argument asks for renewal. With 0 a key is still made when the user has none.
    ASSERT_EQ(Call(Actor::kOwner, "SetIcalPublicUrlKey", {IntegerValue(owner), IntegerValue(0)}), 0);
    // Skips "1 1 ", the two switches and their spaces, which the check above has just confirmed.
    const std::string first = Ical(Actor::kOwner).substr(4);
    ASSERT_EQ(first.size(), 40U) << first;
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_EQ(KeyOwner(first), "ical:" + std::to_string(owner));
    // Without renewal a registered key stays.
    ASSERT_EQ(Call(Actor::kOwner, "SetIcalPublicUrlKey", {IntegerValue(owner), IntegerValue(0)}), 0);
    EXPECT_EQ(Ical(Actor::kOwner).substr(4), first);
    // Renewed, the old key leads nowhere.
    ASSERT_EQ(Call(Actor::kOwner, "SetIcalPublicUrlKey", {IntegerValue(owner), IntegerValue(1)}), 0);
    const std::string second = Ical(Actor::kOwner).substr(4);
    EXPECT_NE(second, first);
    // Renewal has to change two places together: the key in the user's settings and the entry in
    // the key map. The new key must lead to the owner and the old one to nobody.
    EXPECT_EQ(KeyOwner(second), "ical:" + std::to_string(owner));
    EXPECT_EQ(KeyOwner(first), "-");
}

TEST_F(CalendarHolidays, HolidayCsvImportIsTheAdministratorsAndKeepsOrOverwrites)
{
    AddHolidays({{2026, 5, 5, "旧名"}});
    // The import is given no path. It looks in this place under the scratch directory, so the file
    // has to be put exactly here.
    const std::filesystem::path file = scratch.Path() + "/tx5/file/Calendar/Holiday";
    // A lambda because the file is needed twice: a successful import removes it. The rows are a
    // heading, a free date, a taken date, a date without a year and an impossible date.
    auto write = [&] {
        std::filesystem::create_directories(file.parent_path());
        ASSERT_TRUE(WritePythonCsvRows({{"日付", "名前"}, {"2026/01/01", "元日"}, {"2026/05/05", "こどもの日"},
                                        {"12/31", "大晦日"}, {"2026/02/30", "ない日"}},
                                       file.string(), "cp932"));
    };
    // The page's "Date" gives rows of month and day their year.
    const RequestList form{{"fencoding", "Shift_JIS"}, {"ItemName", "1"}, {"Date.Year", "2026"},
                           {"Date.Month", "12"},       {"Date.Day", "1"}};
    write();
    for (const Actor actor : {Actor::kGuest, Actor::kOwner, Actor::kAdministratorWithoutForm}) {
        // Only the fact of a refusal is checked here, not which code each actor gets.
        EXPECT_NE(Call(actor, "ImportHolidayCSV", {IntegerValue(1)}, form), 0) << static_cast<int>(actor);
        // A refused import neither reads nor removes the data file.
        EXPECT_TRUE(std::filesystem::exists(file)) << static_cast<int>(actor);
    }
    EXPECT_EQ(Holidays(kDays), "2026/5/5=旧名 ");
    // Without overwriting, a date that has a holiday keeps it; the bad date
    // is the one rejected row.
    ASSERT_EQ(Call(Actor::kAdministrator, "ImportHolidayCSV", {IntegerValue(0)}, form), 0);
    // The note counts rejected rows. It is 1 for 30 February alone: neither the heading, announced
    // by "ItemName" 1, nor the row for 5 May that gave way to the old name is counted.
    EXPECT_EQ(LastNote(), "1");
    // "12/31" became 31 December 2026 through "Date.Year".
    EXPECT_EQ(Holidays(kDays), "2026/1/1=元日 2026/5/5=旧名 2026/12/31=大晦日 ");
    EXPECT_FALSE(std::filesystem::exists(file)) << "the import removes its file";
    write();
    ASSERT_EQ(Call(Actor::kAdministrator, "ImportHolidayCSV", {IntegerValue(1)}, form), 0);
    EXPECT_EQ(LastNote(), "1");
    EXPECT_EQ(Holidays(kDays), "2026/1/1=元日 2026/5/5=こどもの日 2026/12/31=大晦日 ");
}

TEST_F(CalendarHolidays, AnniversaryCsvImportFillsTheUsersOwnList)
{
    // The user's id is part of the path, which keeps one user's upload apart from another's.
    const std::filesystem::path file =
        scratch.Path() + "/tx5/file/Personal/" + std::to_string(Id(Actor::kOwner)) + "/Anniversary";
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(WritePythonCsvRows({{"1990/02/03", "誕生日"}, {"04/01", "入社"}, {"13/01", "ない日"}}, file.string(),
                                   "utf-8"));
    EXPECT_EQ(Call(Actor::kGuest, "ImportUserAnniversaryCSV", {}, {{"fencoding", ""}}), 10102);
    // "ItemName" is 0 because the file has no heading, so its first row is data.
    ASSERT_EQ(Call(Actor::kOwner, "ImportUserAnniversaryCSV", {}, {{"fencoding", ""}, {"ItemName", "0"}}), 0);
    EXPECT_EQ(LastNote(), "1");
    // The year 1990 is dropped and "04/01" loses its zeros. The row for month 13 is the one
    // rejected.
    EXPECT_EQ(Anniversaries(Actor::kOwner), "2/3=誕生日 4/1=入社 ");
    // Another user's import reads his own file only: he has none.
    EXPECT_NE(Call(Actor::kSecondUser, "ImportUserAnniversaryCSV", {}, {{"fencoding", ""}}), 0);
    EXPECT_EQ(Anniversaries(Actor::kSecondUser), "");
}

class CalendarExport : public CalendarHolidays {
protected:
    // The administrator sets both switches, since "Allow" is his alone and he may set "Use" for
    // others. An export needs both at 1.
    void Allow(int allow, int use)
    {
        const int32_t owner = static_cast<int32_t>(Id(Actor::kOwner));
        ASSERT_EQ(Call(Actor::kAdministrator, "SetIcalAllow", {IntegerValue(owner), IntegerValue(allow)}), 0);
        ASSERT_EQ(Call(Actor::kAdministrator, "SetIcalUse", {IntegerValue(owner), IntegerValue(use)}), 0);
    }
    // The export's answer as the actor: the server code; the response in
    // the file "response".
    int Export(Actor actor, uint32_t id)
    {
        return Run(actor, {}, [&](HCalendarCommand& command, TestRootSystem&) {
            // The command writes its response to stdout, so stdout is pointed at the file before
            // the call. Opening with "wb" empties the file, which leaves it empty after a refusal.
            ASSERT_NE(std::freopen((scratch / "response").c_str(), "wb", stdout), nullptr);
            CommandArgs args({IntegerValue(static_cast<int32_t>(id))});
            command.Call("ExportAsICal", args);
            // Without the flush, part of the response could still sit in the stream's buffer when
            // Response reads the file.
            std::fflush(stdout);
        });
    }
    std::string Response()
    {
        // Binary mode keeps the CRLF line ends the header checks look for. A file that cannot be
        // opened reads as an empty text.
        std::ifstream in(scratch / "response", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(CalendarExport, RefusalsAreLoggedAndWriteNothing)
{
    const uint32_t owner = Id(Actor::kOwner);
    // The cases share one installation and run in order, so what one sets up stays for the next.
    // "module off" has to be last because its file is not put back.
    const struct {
        const char* why;
        std::function<void()> setUp;
        Actor actor;
        int code;
        const char* logLine;  // null: nothing logged
    } cases[] = {
        {"guest", [] {}, Actor::kGuest, 10102, nullptr},
        {"another user's", [] {}, Actor::kSecondUser, 10103, nullptr},
        {"not allowed", [&] { Allow(0, 1); }, Actor::kOwner, 14334, "システム設定のiCalendar形式での出力が無効"},
        {"not used", [&] { Allow(1, 0); }, Actor::kOwner, 14335, "個人設定のiCalendar形式での出力が無効"},
        {"module off",
         [&] {
             // Both switches are on, so the module is the only reason left to refuse.
             Allow(1, 1);
             std::filesystem::remove(scratch / "tx5/module/Schedule");
         },
         Actor::kOwner, 14336, "スケジュールが無効"},
    };
    for (const auto& c : cases) {
        c.setUp();
        const std::string logBefore = OperationLog();
        // Removes the response of the case before, so that an old text cannot be taken for this
        // one's.
        std::filesystem::remove(scratch / "response");
        EXPECT_EQ(Export(c.actor, owner), c.code) << c.why;
        EXPECT_EQ(Response(), "") << c.why;
        // The log only grows at its end, so what lies past the old length was written by this
        // export.
        const std::string added = OperationLog().substr(logBefore.size());
        if (c.logLine) {
            EXPECT_NE(added.find(ShiftJis(c.logLine)), std::string::npos) << c.why;
            EXPECT_NE(added.find("ExportICalendar"), std::string::npos) << c.why;
        } else {
            EXPECT_EQ(added, "") << c.why;
        }
    }
    // The module is still off here. The answer 501, not 14336, shows that the user is looked up
    // before the module is checked.
    EXPECT_EQ(Export(Actor::kAdministrator, 9999), 501);
}

TEST_F(CalendarExport, TheDocumentHoldsTheStoredEventsOfThePeriod)
{
    Allow(1, 1);
    const uint32_t owner = Id(Actor::kOwner);
    std::string today;
    ASSERT_EQ(Run(Actor::kOwner, {},
                  [&](HCalendarCommand&, TestRootSystem&) {
                      // The events are placed around the request's own date, which the export's
                      // period is also counted from.
                      const HDate now = GetRequestDateTime().date;
                      HNewEvent entry;
                      entry.users = {owner};
                      // Steps one day at a time so that month and year ends come out right. At
                      // most one of the two loops runs, depending on the sign.
                      auto at = [](HDate date, int days, int hour, int minute) {
                          for (; days > 0; --days)
                              date.NextDay();
                          for (; days < 0; ++days)
                              date.PrevDay();
                          // The casts are needed because braces do not allow an int to narrow to
                          // uint8_t.
                          return HDateTime{date, HTime{static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), 0, 0}};
                      };
                      entry.detail = "打ち合わせ";
                      AddEvent(at(now, 1, 10, 0), at(now, 1, 11, 30), entry, false);
                      entry.detail = "週報";
                      // Six days back is inside the period, which begins seven days back; the
                      // event eight days back below is outside it.
                      AddEvent(at(now, -6, 9, 0), at(now, -6, 9, 15), entry, false);
                      // Before the period: a week and a day back.
                      entry.detail = "古い";
                      AddEvent(at(now, -8, 9, 0), at(now, -8, 10, 0), entry, false);
                      // The note carries the date out of the request in fixed columns, such as
                      // "2026-03-09", which is why month and day are padded.
                      Note(std::to_string(now.year) + "-" + Two(now.month) + "-" + Two(now.day));
                  }),
              0);
    today = LastNote();
    ASSERT_EQ(Export(Actor::kOwner, owner), 0);
    const std::string response = Response();
    const size_t body = response.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << response;
    // The blank line ends the head. Taking two more characters keeps the CRLF of the last header,
    // and the document begins four characters after the match.
    const std::string head = response.substr(0, body + 2);
    EXPECT_NE(head.find("Content-Disposition: attachment; filename=\"icalendar.ics\"\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("Content-Type: text/calendar; charset=UTF-8\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("X-Content-Type-Options: nosniff"), std::string::npos) << head;
    const std::string read = RunPythonReference("ical_events.py", response.substr(body + 4));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with that line.
    ASSERT_EQ(read.rfind("calendar yes\n", 0), 0U) << read;
    // The expected lines, from the dates the events were stored with.
    auto shifted = [&](int days, const char* time) {
        // Year, month and day stand at offsets 0, 5 and 8 of the noted date. The date is taken
        // apart and moved again here, so the expected text does not come from the export.
        HDate date = Day(std::stoi(today.substr(0, 4)), std::stoi(today.substr(5, 2)), std::stoi(today.substr(8, 2)));
        for (; days > 0; --days)
            date.NextDay();
        for (; days < 0; ++days)
            date.PrevDay();
        return std::to_string(date.year) + "-" + Two(date.month) + "-" + Two(date.day) + "T" + time;
    };
    const std::string expected = "calendar yes\n打ち合わせ|" + shifted(1, "10:00:00") + "|" + shifted(1, "11:30:00") +
                                 "\n週報|" + shifted(-6, "09:00:00") + "|" + shifted(-6, "09:15:00") + "\n";
    // The whole text is compared, so the event from eight days back would fail the test if it
    // appeared.
    EXPECT_EQ(read, expected);
    // The period goes to the log: a week back to the same day next year.
    const std::string log = OperationLog();
    // The log is kept in Shift_JIS, so the label is converted before the search. Only the label is
    // checked, not the dates beside it.
    EXPECT_NE(log.find(ShiftJis("(出力された期間)")), std::string::npos) << log;
}

} // namespace
