// The "Calendar" command object through the root object's "Command", on a
// scratch installation: its 85 method names in any letter case, too few
// arguments, the shared result; events made, changed, moved, joined, left
// and deleted as a page's form sends them; notices, marks, menus, tables;
// and who may read and change what.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "CalendarCommandFixture.h"
#include "CommandDispatchCheck.h"
#include "QV/command/HCalendarCommand.h"
#include "QV/server/HCGIArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HRecord.h"

namespace {

// The method table as the requirement lists it, in dispatch order, with the
// fewest arguments each method needs (0: none).
const struct {
    const char* name;
    int minimum;
} kMethods[] = {
    {"GetEvent", 2}, {"GetEventById", 1}, {"GetFollowNotifyList", 0}, {"UpdateViewSpan", 4},
    {"GetTelMemosStatus", 1}, {"MoveDate", 2}, {"GetFollowNotifyID", 0}, {"ClearFollowNotify", 2},
    {"SetEventReadTime", 2}, {"CreateAlertEventTerminate", 2}, {"Follow", 0}, {"DeleteFollow", 0},
    {"SimpleReply", 0}, {"UpdateAccessTime", 1}, {"GetNotifyID", 0}, {"NotifyRead", 0}, {"Entry", 0},
    {"Modify", 0}, {"ModifyDate", 0}, {"Delete", 0}, {"DeleteInvalid", 1}, {"RemoveMember", 0},
    {"GetDefaultLimitDate", 2}, {"Draft", 0}, {"Participate", 0}, {"GetCurrentEvent", 6},
    {"GetCurrentStatus", 1}, {"EntryMemo", 0}, {"SetContactMemo", 0}, {"IsValidTelMemoForward", 1},
    {"GetUserTimeCard", 0}, {"CloseUserTimeCard", 0}, {"SetTimeCard", 0}, {"ModifyTimeCard", 0},
    {"AdjustDraftMembers", 0}, {"LookupFreeTime", 0}, {"FixTempEvent", 0}, {"EntryFreeTime", 0},
    {"AdjustDraftContidtion", 0}, {"PrevMonthDate", 0}, {"NextMonthDate", 0}, {"DateSpan", 2},
    {"CalcTimeSpan", 0 /* too few answer the integer 0 */}, {"TimeSpanHour", 0}, {"TimeSpanMinute", 0}, {"CalcEventTitleWidth", 3},
    {"CalcSetPost", 4}, {"CalcTimeWidth", 2}, {"AddHoliday", 0}, {"ModifyHoliday", 0}, {"DeleteHolidays", 0},
    {"DeleteAllHolidays", 0}, {"ImportHolidayCSV", 0}, {"GetHolidayCSVFromNet", 0}, {"SetAccess", 0},
    {"ImportEventCSV", 0}, {"GetPersonalConfig", 0}, {"SetPersonalViewSpan", 0}, {"SetUserEventMenu", 0},
    {"SetUserAssitant", 0}, {"SetUserMemoForward", 0}, {"SetUserAnniversary", 0},
    {"DeleteUserAnniversaries", 0}, {"DeleteAllUserAnniversaries", 0}, {"ImportUserAnniversaryCSV", 0},
    {"SetUserNotifyForward", 0}, {"SetPrivateTelMemoUser", 0}, {"DeleteAll", 0}, {"SetupDate", 3},
    {"GetSearchObjects", 0}, {"GetEventTable", 0}, {"SetEventMark", 4}, {"GetEventMark", 2},
    {"IsEnableEventMark", 2}, {"SetEventMenu", 0}, {"ModifyEventMenu", 0}, {"DeleteEventMenu", 0},
    {"DeleteMultiEventMenu", 0}, {"IsValidDate", 1}, {"SetIcalAllow", 0}, {"SetIcalUse", 0},
    {"SetIcalPublicUrlKey", 0}, {"GetIcalPublicUrl", 0}, {"ExportAsICal", 0}, {"CountRow", 0},
};

// Methods whose handler counts the arguments itself, after its first step
// (the shared result set to 0, or the time card closed): too few of them
// answer null all the same.
const struct {
    const char* name;
    int needed;
} kCountedByTheHandler[] = {{"GetFollowNotifyID", 2}, {"GetNotifyID", 2}, {"NotifyRead", 1}, {"GetUserTimeCard", 1}};

std::string Cased(const char* name, int (*change)(int))
{
    std::string text(name);
    for (char& c : text)
        c = static_cast<char>(change(static_cast<unsigned char>(c)));
    return text;
}

class CalendarCommand : public CalendarCommandFixture {
protected:
    // Makes the event as the owner; its id.
    std::string Enter(const Parameters& parameters)
    {
        std::filesystem::remove(scratch / "notes");
        EXPECT_EQ(Post(Actor::kOwner, parameters, [&](TestRootSystem& system) { Note(Call(system, "Entry")); }), 0);
        const std::string notes = Notes();
        std::filesystem::remove(scratch / "notes");
        const std::string answer = notes.substr(0, notes.find('\n'));
        EXPECT_EQ(answer.rfind("1:", 0), 0u) << answer;
        return answer.substr(2);
    }
    // One call in a request of the actor; its answer.
    std::string Answer(Actor actor, const char* method, const Parameters& parameters = {},
                       const std::vector<HValue>& values = {}, bool formPost = true)
    {
        std::filesystem::remove(scratch / "notes");
        EXPECT_NE(Post(actor, parameters, [&](TestRootSystem& system) { Note(Call(system, method, values)); },
                       formPost),
                  -1);
        const std::string notes = Notes();
        return notes.substr(0, notes.find('\n'));
    }
};

TEST_F(CalendarCommand, DispatchReachesEveryNameInAnyCaseAndRefusesTooFewArguments)
{
    {
        std::vector<DispatchRow> rows;
        for (const auto& method : kMethods)
            rows.push_back({method.name, method.minimum});
        HCalendarCommand probe;
        ExpectEveryRowFoundInAnyCase(probe, rows);
    }
    ASSERT_EQ(sizeof(kMethods) / sizeof(kMethods[0]), 85u);
    Enter(DayEvent("会議", {"taro"}));
    const std::string before = CalendarDigest();
    // Too few arguments answer null and run nothing; the store stays.
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  for (const auto& method : kMethods) {
                      if (method.minimum == 0)
                          continue;
                      std::vector<HValue> values(static_cast<size_t>(method.minimum - 1), Int(1));
                      for (const std::string& name :
                           {std::string(method.name), Cased(method.name, &tolower), Cased(method.name, &toupper)})
                          EXPECT_EQ(Call(system, name.c_str(), values), "null") << name;
                  }
                  for (const auto& method : kCountedByTheHandler) {
                      std::vector<HValue> values(static_cast<size_t>(method.needed - 1), Int(1));
                      EXPECT_EQ(Call(system, method.name, values), "null") << method.name;
                  }
                  for (const char* unknown : {"GetEvents", "Get Event", " Entry", "", "CountRows", "SetUserAssistant"})
                      EXPECT_EQ(Call(system, unknown), "null") << unknown;
              }),
              0);
    EXPECT_EQ(CalendarDigest(), before);
    // The same name in three letter cases answers alike: one handler. As a
    // guest, without arguments, every handler that needs a login refuses.
    ASSERT_EQ(Post(Actor::kGuest, {}, [&](TestRootSystem& system) {
                  for (const auto& method : kMethods) {
                      const std::string exact = Call(system, method.name);
                      EXPECT_EQ(Call(system, Cased(method.name, &tolower).c_str()), exact) << method.name;
                      EXPECT_EQ(Call(system, Cased(method.name, &toupper).c_str()), exact) << method.name;
                  }
              }),
              0);
    EXPECT_EQ(CalendarDigest(), before);
    // Names that reach a handler of their own answer what only it answers.
    const struct {
        const char* name;
        std::vector<HValue> values;
        const char* answer;
    } own[] = {
        {"countrow", {}, "1:1"},
        {"GETDEFAULTLIMITDATE", {Date(2030, 1, 31), Int(1)}, "5:da.2030.2.28"},
        {"getdefaultlimitdate", {Date(2030, 1, 31), Int(0)}, "5:da.2030.4.30"},
        {"GetDefaultLimitDate", {Date(2032, 1, 31), Int(1)}, "5:da.2032.2.29"},
        {"GetDefaultLimitDate", {Text("da.2030.1.31"), Int(1)}, "null"},
        {"geteventtable", {Text("da.2030.2.30")}, "null"},
        {"GetEventTable", {Text("tomorrow")}, "null"},
        {"GetEventTable", {Date(2030, 5, 13)}, "object"},
        {"DeleteInvalid", {Text("x")}, "null"},
        {"deleteinvalid", {Date(2030, 5, 13)}, "1:1"},
        {"RemoveMember", {}, "null"},
        {"isenableeventmark", {Date(2020, 1, 1), Int(0)}, "null"},
    };
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  for (const auto& c : own)
                      EXPECT_EQ(Call(system, c.name, c.values), c.answer) << c.name;
              }),
              0);
}

TEST_F(CalendarCommand, TheSharedResultIsOverwrittenByTheNextCall)
{
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  HArgs first;
                  first.Add(Date(2030, 1, 31));
                  first.Add(Int(1));
                  const HValue* limit = Calendar(system)->Call("GetDefaultLimitDate", first);
                  EXPECT_EQ(limit->GetTag(), HValue::kDate);
                  HArgs none;
                  const HValue* count = Calendar(system)->Call("CountRow", none);
                  EXPECT_EQ(count, limit);
                  EXPECT_EQ(limit->GetTag(), HValue::kInteger);
                  EXPECT_EQ(limit->GetInt(), 0);
              }),
              0);
}

TEST_F(CalendarCommand, EventTablesAreKeptPerDay)
{
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  HArgs day, same, other;
                  day.Add(Date(2030, 5, 13));
                  same.Add(Text("da.2030.5.13"));
                  other.Add(Date(2030, 5, 14));
                  HObject* first = Calendar(system)->Call("GetEventTable", day)->GetObject();
                  HObject* again = Calendar(system)->Call("GetEventTable", same)->GetObject();
                  HObject* next = Calendar(system)->Call("GetEventTable", other)->GetObject();
                  EXPECT_NE(first, nullptr);
                  EXPECT_EQ(first, again);
                  EXPECT_NE(first, next);
              }),
              0);
}

TEST_F(CalendarCommand, EntryMakesNormalMidnightAndMultiDateEvents)
{
    const std::string id = Enter(DayEvent("会議", {"taro", "hanako"}));
    EXPECT_EQ(Events(), id + " 会議 users " + Id("taro") + "," + Id("hanako") + ",\n");
    // 10:00 to 0:00 the next day ends at 24:00 on the first day.
    const std::string late = Enter({{"LN", "1"}, {"SetTime", "dt.2030.5.20.10.0.0"},
                                    {"EndTime", "dt.2030.5.21.0.0.0"}, {"Event", "遅番"}, {"sUID", Id("taro")}});
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  Note(Call(system, "GetEventById", {Int(std::stoi(late))}));
                  HArgs args;
                  args.Add(Int(std::stoi(late)));
                  HObject* item = Calendar(system)->Call("GetEventById", args)->GetObject();
                  Note(item->GetProperty("EndTime")->GetString());
              }),
              0);
    EXPECT_EQ(Notes(), "object\ndt.2030.5.20.24.0.0\n");
    std::filesystem::remove(scratch / "notes");
    // Three dates: three events, the first one's id, "FirstDate" the first date.
    ASSERT_EQ(Post(Actor::kOwner,
                   {{"IsMultiDates", "1"}, {"SetMultiDates", "da.2030.6.3"}, {"SetMultiDates", "da.2030.6.1"},
                    {"SetMultiDates", "da.2030.6.2"}, {"SetTime", "tm.9.0.0"}, {"EndTime", "tm.10.0.0"},
                    {"Event", "研修"}, {"sUID", Id("taro")}},
                   [&](TestRootSystem& system) {
                       Note(Call(system, "Entry"));
                       Note(Parameter("FirstDate"));
                       Note(Call(system, "CountRow"));
                   }),
              0);
    const std::string notes = Notes();
    EXPECT_NE(notes.find("\nda.2030.6.3\n1:5\n"), std::string::npos) << notes;
    const std::string first = notes.substr(2, notes.find('\n') - 2);
    EXPECT_NE(Events().find(first + " 研修"), std::string::npos);
}

TEST_F(CalendarCommand, ModifyMoveLeaveAndDelete)
{
    const std::string id = Enter(DayEvent("会議", {"taro", "hanako"}));
    Parameters change = DayEvent("打合せ", {"taro", "hanako"}, 13, 14);
    change.push_back({"sEID", id});
    change.push_back({"Date", "da.2030.5.13"});
    EXPECT_EQ(Answer(Actor::kOwner, "Modify", change), "1:" + id);
    EXPECT_EQ(Events(), id + " 打合せ users " + Id("taro") + "," + Id("hanako") + ",\n");
    // Moved to another day: the texts and members stay.
    EXPECT_EQ(Answer(Actor::kOwner, "ModifyDate",
                     {{"sEID", id}, {"Date", "da.2030.5.13"}, {"SetDate", "da.2030.5.15"},
                      {"EndDate", "da.2030.5.15"}, {"SetTime", "tm.15.0.0"}, {"EndTime", "tm.16.0.0"}}),
              "1:" + id);
    EXPECT_EQ(Answer(Actor::kOwner, "GetEvent", {}, {Date(2030, 5, 13), Int(std::stoi(id))}), "E501");
    EXPECT_EQ(Answer(Actor::kOwner, "GetEvent", {}, {Date(2030, 5, 15), Int(std::stoi(id))}), "object");
    EXPECT_EQ(Events(), id + " 打合せ users " + Id("taro") + "," + Id("hanako") + ",\n");
    // "Some" is no member choice; "single" takes only the acting user out.
    EXPECT_EQ(Answer(Actor::kSecondUser, "Delete", {{"Member", "Some"}, {"sEID", id}, {"Date", "da.2030.5.15"}}),
              "null");
    EXPECT_EQ(Answer(Actor::kSecondUser, "Delete", {{"Member", "single"}, {"sEID", id}, {"Date", "da.2030.5.15"}}),
              "1:" + id);
    EXPECT_EQ(Events(), id + " 打合せ users " + Id("taro") + ",\n");
    // Hanako joins again, then the owner deletes the event.
    EXPECT_EQ(Answer(Actor::kSecondUser, "Participate", {{"sEID", id}, {"Date", "da.2030.5.15"}}), "1:" + id);
    EXPECT_EQ(Events(), id + " 打合せ users " + Id("taro") + "," + Id("hanako") + ",\n");
    EXPECT_EQ(Answer(Actor::kOwner, "Delete", {{"Member", "ALL"}, {"sEID", id}, {"Date", "da.2030.5.15"}}), "null");
    EXPECT_EQ(Events(), "");
}

TEST_F(CalendarCommand, RepeatingAndBannerEvents)
{
    const std::string series = Enter({{"RP", "1"}, {"Date", "da.2030.5.13"}, {"Type", "week"}, {"Day", "1"},
                                      {"Limit", "1"}, {"LimitDate", "da.2030.6.30"}, {"SetTime", "tm.9.0.0"},
                                      {"EndTime", "tm.10.0.0"}, {"Event", "朝礼"}, {"sUID", Id("taro")}});
    const std::string banner = Enter({{"BN", "1"}, {"SetDate", "da.2030.5.13"}, {"EndDate", "da.2030.5.17"},
                                      {"Event", "出張"}, {"sUID", Id("taro")}, {"sFID", "77"}});
    const std::string entered = Events();
    EXPECT_NE(entered.find(series + " 朝礼"), std::string::npos) << entered;
    EXPECT_NE(entered.find(banner + " 出張"), std::string::npos) << entered;
    // One date of the series changed: a new event carries it, the series
    // keeps the other dates.
    const Parameters rule{{"RP", "1"}, {"sEID", series}, {"Date", "da.2030.5.20"}, {"Apply", "this"},
                          {"ApplyDate", "da.2030.5.20"}, {"SetDate", "da.2030.5.13"}, {"Type", "week"},
                          {"Day", "1"}, {"Limit", "1"}, {"LimitDate", "da.2030.6.30"}, {"SetTime", "tm.11.0.0"},
                          {"EndTime", "tm.12.0.0"}, {"Event", "朝礼変更"}, {"sUID", Id("taro")}};
    const std::string split = Answer(Actor::kOwner, "Modify", rule);
    ASSERT_EQ(split.rfind("1:", 0), 0u) << split;
    EXPECT_NE(split, "1:" + series);
    const std::string changed = Events();
    EXPECT_NE(changed.find(split.substr(2) + " 朝礼変更"), std::string::npos) << changed;
    EXPECT_NE(changed.find(series + " 朝礼"), std::string::npos) << changed;
    // The banner's dates and title change in place.
    EXPECT_EQ(Answer(Actor::kOwner, "Modify",
                     {{"BN", "1"}, {"sEID", banner}, {"Date", "da.2030.5.13"}, {"SetDate", "da.2030.5.14"},
                      {"EndDate", "da.2030.5.18"}, {"Event", "長期出張"}, {"sUID", Id("taro")}}),
              "1:" + banner);
    EXPECT_NE(Events().find(banner + " 長期出張"), std::string::npos);
    // The whole series goes.
    EXPECT_EQ(Answer(Actor::kOwner, "Delete",
                     {{"Member", "All"}, {"RP", "1"}, {"sEID", series}, {"Date", "da.2030.5.27"}, {"Apply", ""}}),
              "null");
    EXPECT_EQ(Events().find(series + " 朝礼\n"), std::string::npos);
    const std::string events = Events();
    // A repeating event with a limit needs a valid limit date.
    EXPECT_EQ(Answer(Actor::kOwner, "Entry",
                     {{"RP", "1"}, {"Date", "da.2030.5.13"}, {"Type", "week"}, {"Limit", "1"},
                      {"LimitDate", "da.2030.2.30"}, {"Event", "x"}, {"sUID", Id("taro")}}),
              "E10401");
    EXPECT_EQ(Events(), events);
}

TEST_F(CalendarCommand, DraftKeepsTheFormAndMembersAreRequired)
{
    ASSERT_EQ(Post(Actor::kOwner,
                   {{"sUID", Id("taro")}, {"sUID", Id("hanako")}, {"sFID", "9"}, {"Event", "会議"},
                    {"Detail", "資料"}, {"Partners", "A社\r\nB社"}, {"SetDate", "da.2030.5.13"},
                    {"SetTime", "tm.10.0.0"}, {"EndTime", "tm.11.0.0"}},
                   [&](TestRootSystem& system) {
                       Note(Call(system, "Draft"));
                       HObject* draft = system.GetObject("Personal")->GetObject("Draft")->GetObject("Calendar");
                       HObject* temp = draft->GetObject("Temp");
                       std::string line = Members(temp->GetObject("Users")) + " " +
                                          Members(temp->GetObject("Facilities")) + " ";
                       HVector* partners = InterfaceOf<HVector>(temp->GetObject("Partners"));
                       for (int32_t i = 0; partners && i < partners->GetCount(); ++i)
                           line += std::string(partners->GetAt(i)->GetString()) + ",";
                       for (const char* name : {"Event", "Detail", "SetDate", "EndTime"})
                           line += std::string(" ") + temp->GetProperty(name)->GetString();
                       Note(line);
                   }),
              0);
    EXPECT_EQ(Notes(), "null\n" + Id("taro") + "," + Id("hanako") + ", 9, A社,B社, dd,会議 資料 da.2030.5.13 tm.11.0.0\n");
    std::filesystem::remove(scratch / "notes");
    // Without any member the lists are emptied and 14309 is raised.
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  Note(Call(system, "Draft"));
                  Note(Call(system, "AdjustDraftMembers"));
                  HObject* temp =
                      system.GetObject("Personal")->GetObject("Draft")->GetObject("Calendar")->GetObject("Temp");
                  Note("[" + Members(temp->GetObject("Users")) + Members(temp->GetObject("Facilities")) + "]");
              }),
              0);
    EXPECT_EQ(Notes(), "null\nE14309\n[]\n");
    EXPECT_EQ(Answer(Actor::kGuest, "Draft"), "E10102");
}

TEST_F(CalendarCommand, MarksMenusAndViewSpans)
{
    const std::string id = Enter(DayEvent("会議", {"taro"}));
    const int eventId = std::stoi(id);
    ASSERT_EQ(Post(Actor::kOwner, {{"First", "9"}, {"Last", "18"}}, [&](TestRootSystem& system) {
                  Note(Call(system, "SetEventMark", {Date(2030, 5, 13), Int(eventId), Int(0), Int(0), Text("済")}));
                  HArgs args;
                  args.Add(Date(2030, 5, 13));
                  args.Add(Int(eventId));
                  HObject* item = Calendar(system)->Call("GetEvent", args)->GetObject();
                  HValue event;
                  event.SetObject(item);
                  Note(Call(system, "GetEventMark", {Date(2030, 5, 13), event}));
                  Note(Call(system, "IsEnableEventMark", {Date(2030, 5, 13), event}));
                  // A date more than a year back takes no mark.
                  Note(Call(system, "SetEventMark", {Date(2001, 5, 13), Int(eventId), Int(0), Int(0), Text("x")}));
                  // 7:30 to 9:15 on the day widens 9-18 to 7-18.
                  HObject* stored = item->GetObject("Inner");
                  HValue start, end;
                  start.Parse("dt.2030.5.13.7.30.0", 19);
                  end.Parse("dt.2030.5.13.9.15.0", 19);
                  stored->SetProperty("SetTime", start);
                  stored->SetProperty("EndTime", end);
                  HValue view;
                  view.SetObject(stored);
                  Note(Call(system, "UpdateViewSpan", {Text("First"), Text("Last"), view, Date(2030, 5, 13)}));
                  Note(Parameter("First") + "-" + Parameter("Last"));
                  Note(Call(system, "UpdateViewSpan", {Text("First"), Text("None"), view, Date(2030, 5, 13)}));
              }),
              0);
    EXPECT_EQ(Notes(), "1:1\n3:済\n1:1\nE10401\nnull\n7-18\nnull\n");
    std::filesystem::remove(scratch / "notes");
    // The system's menus are the administrator's, and only from a posted form.
    EXPECT_EQ(Answer(Actor::kGuest, "SetEventMenu", {{"Name", "会議"}, {"BgColor", "#ff0000"}}), "E10102");
    EXPECT_EQ(Answer(Actor::kSecondUser, "SetEventMenu", {{"Name", "会議"}, {"BgColor", "#ff0000"}}), "E10104");
    EXPECT_EQ(Answer(Actor::kAdministratorWithoutForm, "SetEventMenu", {{"Name", "会議"}}).rfind("E", 0), 0u);
    const std::string list = Answer(Actor::kAdministrator, "SetEventMenu", {{"Name", "会議"}, {"BgColor", "#ff0000"}});
    EXPECT_EQ(list.rfind("1:", 0), 0u) << list;
    // A menu of the system list gives an entry its colour.
    const std::string coloured = Enter(DayEvent("会議", {"taro"}));
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  HArgs args;
                  args.Add(Int(std::stoi(coloured)));
                  HObject* item = Calendar(system)->Call("GetEventById", args)->GetObject();
                  ASSERT_NE(item, nullptr);
                  Note(item->GetObject("Inner")->GetProperty("BgColor")->GetString());
              }),
              0);
    EXPECT_EQ(Notes(), "#ff0000\n");
    std::filesystem::remove(scratch / "notes");
    // The personal view span: 22 to 6 is no span and stores 8 to 20.
    ASSERT_EQ(Post(Actor::kOwner, {{"SetHour", "22"}, {"EndHour", "6"}}, [&](TestRootSystem& system) {
                  Note(Call(system, "SetPersonalViewSpan"));
                  HArgs none;
                  HObject* config = Calendar(system)->Call("GetPersonalConfig", none)->GetObject();
                  Note(std::to_string(config->GetProperty("SetHour")->GetInt()) + "-" +
                       std::to_string(config->GetProperty("EndHour")->GetInt()));
              }),
              0);
    EXPECT_EQ(Notes(), "null\n8-20\n");
    EXPECT_EQ(Answer(Actor::kGuest, "SetPersonalViewSpan", {{"SetHour", "9"}}), "E10102");
    EXPECT_EQ(Answer(Actor::kOwner, "SetUserNotifyForward",
                     {{"NotifyForward", "1"}, {"NotifyForwardAddress", std::string(101, 'a')}}),
              "E10201");
}

// Who may read and change what: a guest, the second user and the owner or
// the administrator, each refused with its code and the store unchanged.
TEST_F(CalendarCommand, AccessOfOtherUsersData)
{
    const std::string shared = Enter(DayEvent("会議", {"taro", "hanako"}));
    Parameters secret = DayEvent("面談", {"taro"});
    secret.push_back({"Private", "1"});
    const std::string hidden = Enter(secret);
    const std::string before = CalendarDigest();
    const std::string taro = Id("taro");
    const Parameters hiddenEvent{{"sEID", hidden}, {"Date", "da.2030.5.13"}};
    auto with = [](Parameters parameters, const Parameters& more) {
        parameters.insert(parameters.end(), more.begin(), more.end());
        return parameters;
    };
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> values;
        std::string guest, second;
        // The owner's (or the administrator's) answer; empty for a change
        // made only at the end.
        std::string owner;
        // A change of rights or others' data: refused without the form.
        bool needsForm = false;
        Actor owning = Actor::kOwner;
    } cases[] = {
        // A private event answers as if absent to everyone but its people.
        {"GetEvent", {}, {Date(2030, 5, 13), Int(std::stoi(hidden))}, "E501", "E501", "object"},
        {"GetEventById", {}, {Int(std::stoi(hidden))}, "null", "null", "object"},
        {"GetEvent", {}, {Date(2030, 5, 13), Int(std::stoi(shared))}, "E501", "object", "object"},
        // The access rights of taro's schedule: taro himself or the administrator.
        {"SetAccess", {{"ID", taro}, {"All", "3"}}, {}, "E10102", "E10104", "", true},
        {"SetAccess", {{"ID", taro}, {"All", "3"}}, {}, "E10102", "E10104", "", true, Actor::kAdministrator},
        // All of taro's events: the administrator only.
        {"DeleteAll", {{"UID", taro}}, {}, "E10102", "E10104", "E10104"},
        {"DeleteAll", {{"UID", taro}}, {}, "E10102", "E10104", "", true, Actor::kAdministrator},
        // Changing, joining, answering or deleting an event hanako may not see.
        {"Delete", with(hiddenEvent, {{"Member", "All"}}), {}, "E10102", "E14304", ""},
        {"Modify", with(hiddenEvent, {{"SetDate", "da.2030.5.13"}, {"SetTime", "tm.8.0.0"}, {"EndTime", "tm.9.0.0"},
                                      {"Event", "x"}, {"sUID", Id("hanako")}}),
         {}, "E10102", "E14303", ""},
        {"ModifyDate", with(hiddenEvent, {{"SetDate", "da.2030.5.14"}, {"EndDate", "da.2030.5.14"},
                                          {"SetTime", "tm.8.0.0"}, {"EndTime", "tm.9.0.0"}}),
         {}, "E10102", "E14303", ""},
        {"Participate", hiddenEvent, {}, "E10102", "E14303", ""},
        // Comments and reactions find no event behind a view that hides it.
        {"Follow", with(hiddenEvent, {{"Follow", "x"}}), {}, "E10102", "E101", ""},
        {"SimpleReply", with(hiddenEvent, {{"Value", "good"}}), {}, "E10102", "E101", ""},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.method) + " " + (c.parameters.empty() ? "" : c.parameters[0].second);
        EXPECT_EQ(Answer(Actor::kGuest, c.method, c.parameters, c.values), c.guest) << label;
        EXPECT_EQ(CalendarDigest(), before) << label;
        EXPECT_EQ(Answer(Actor::kSecondUser, c.method, c.parameters, c.values), c.second) << label;
        EXPECT_EQ(CalendarDigest(), before) << label;
        if (c.needsForm) {
            const std::string refused = Answer(c.owning, c.method, c.parameters, c.values, false);
            EXPECT_EQ(refused.rfind("E", 0), 0u) << label << " " << refused;
            EXPECT_EQ(CalendarDigest(), before) << label;
        }
        if (c.owner.empty())
            continue;
        EXPECT_EQ(Answer(c.owning, c.method, c.parameters, c.values), c.owner) << label;
        EXPECT_EQ(CalendarDigest(), before) << label;
    }
    // The allowed changes, last, each on its own.
    EXPECT_EQ(Answer(Actor::kOwner, "SetAccess", {{"ID", taro}, {"All", "3"}}), "null");
    EXPECT_NE(CalendarDigest(), before);
    EXPECT_EQ(Answer(Actor::kOwner, "Participate", hiddenEvent), "1:" + hidden);
    // The administrator removes what only taro keeps: the private event.
    EXPECT_EQ(Answer(Actor::kAdministrator, "DeleteAll", {{"UID", taro}}), "1:1");
    EXPECT_EQ(Events(), shared + " 会議 users " + taro + "," + Id("hanako") + ",\n");
}

} // namespace

namespace {

TEST_F(CalendarCommand, FollowUpsReactionsAndReadTimes)
{
    const std::string id = Enter(DayEvent("会議", {"taro", "hanako"}));
    const int eventId = std::stoi(id);
    // Hanako comments and reacts; the event carries both.
    EXPECT_EQ(Answer(Actor::kSecondUser, "Follow", {{"sEID", id}, {"Date", "da.2030.5.13"}, {"Follow", "了解です"}}),
              "1:" + id);
    EXPECT_EQ(Answer(Actor::kSecondUser, "SimpleReply", {{"sEID", id}, {"Value", "good"}, {"FRID", "0"}}), "null");
    EXPECT_EQ(Answer(Actor::kSecondUser, "SimpleReply", {{"sEID", id}, {"Value", "nonsense"}, {"FRID", "0"}}),
              "E10201");
    // A comment needs a text, and a guest may not write one.
    EXPECT_EQ(Answer(Actor::kSecondUser, "Follow", {{"sEID", id}, {"Date", "da.2030.5.13"}, {"Follow", ""}}),
              "E14324");
    EXPECT_EQ(Answer(Actor::kGuest, "Follow", {{"sEID", id}, {"Date", "da.2030.5.13"}, {"Follow", "x"}}), "E10102");
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  HArgs args;
                  args.Add(Int(eventId));
                  HObject* event = Calendar(system)->Call("GetEventById", args)->GetObject()->GetObject("Inner");
                  auto* reactions = dynamic_cast<HRecord*>(event->GetObject("SimpleReplyValues"));
                  Note(reactions ? reactions->GetValue(userIDs["hanako"])->GetString() : "(none)");
                  Note(event->GetProperty("FollowDBID")->IsEmpty() ? "no thread" : "thread");
                  // Read times and notices are the acting user's own.
                  Note(Call(system, "SetEventReadTime", {Date(2030, 5, 13), Int(eventId)}));
                  Note(Call(system, "UpdateAccessTime", {Int(eventId)}));
                  HObject* calendar = system.GetObject("Personal")->GetObject("Calendar");
                  auto* readTimes = dynamic_cast<HRecord*>(calendar->GetObject("EventReadTimes"));
                  auto* read = dynamic_cast<HRecord*>(calendar->GetObject("Read"));
                  Note(readTimes && readTimes->HasValue(eventId) ? "read time" : "no read time");
                  Note(read && read->HasValue(eventId) ? "access time" : "no access time");
                  Note(Call(system, "GetNotifyID", {Date(2030, 5, 13), Int(eventId)}));
                  Note(Call(system, "GetNotifyID", {Text("da.2030.5.13"), Int(eventId)}));
                  Note(Call(system, "NotifyRead", {Int(0)}));
                  Note(Call(system, "GetFollowNotifyID", {Date(2030, 5, 13), Int(eventId)}));
                  Note(Call(system, "ClearFollowNotify", {Int(eventId), Date(2030, 5, 13)}));
                  Note(Call(system, "GetFollowNotifyList"));
              }),
              0);
    EXPECT_EQ(Notes(), "good\nthread\nnull\nnull\nread time\naccess time\n1:0\nnull\n1:0\n1:0\nnull\nobject\n");
    EXPECT_EQ(Answer(Actor::kGuest, "SetEventReadTime", {}, {Date(2030, 5, 13), Int(eventId)}), "null");
}

TEST_F(CalendarCommand, EventMenusOfTheSystemAndOfTheUser)
{
    std::string list = Answer(Actor::kAdministrator, "SetEventMenu", {{"Name", "会議"}, {"BgColor", "#ff0000"}});
    EXPECT_EQ(Answer(Actor::kAdministrator, "SetEventMenu", {{"Name", "来客"}, {"BgColor", "#00ff00"}}), list);
    std::vector<uint32_t> ids;
    std::filesystem::remove(scratch / "notes");
    const auto menus = [&](TestRootSystem& system) {
        HCollection* menus = InterfaceOf<HCollection>(system.GetObject("Calendar")->GetObject("Events"));
        std::string text;
        for (HIterator* it = menus->GetIterator(); it->HasNext();) {
            HObject* menu = it->GetNext();
            text += std::to_string(menu->GetID()) + "=" + menu->GetProperty("Name")->GetString() + ";";
        }
        Note(text);
    };
    ASSERT_EQ(Post(Actor::kOwner, {}, menus), 0);
    std::string text = Notes();
    const uint32_t first = std::stoul(text);
    const uint32_t second = std::stoul(text.substr(text.find(';') + 1));
    EXPECT_EQ(text, std::to_string(first) + "=会議;" + std::to_string(second) + "=来客;\n");
    EXPECT_EQ(Answer(Actor::kSecondUser, "ModifyEventMenu", {{"ID", std::to_string(first)}, {"Name", "x"}}),
              "E10104");
    EXPECT_EQ(Answer(Actor::kAdministrator, "ModifyEventMenu",
                     {{"ID", std::to_string(first)}, {"Name", "定例"}, {"BgColor", "#0000ff"}}),
              "null");
    EXPECT_EQ(Answer(Actor::kAdministrator, "ModifyEventMenu", {{"ID", "999999"}, {"Name", "x"}}), "E501");
    EXPECT_EQ(Answer(Actor::kSecondUser, "DeleteEventMenu", {{"ID", std::to_string(second)}}), "E10104");
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(Post(Actor::kOwner, {}, menus), 0);
    EXPECT_EQ(Notes(), std::to_string(first) + "=定例;" + std::to_string(second) + "=来客;\n");
    EXPECT_EQ(Answer(Actor::kAdministrator, "DeleteMultiEventMenu",
                     {{"MID", std::to_string(first)}, {"MID", std::to_string(second)}}),
              "null");
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(Post(Actor::kOwner, {}, menus), 0);
    EXPECT_EQ(Notes(), "\n");
    // The user's own menus, one a line; a chosen one is stored as personal.
    EXPECT_EQ(Answer(Actor::kOwner, "SetUserEventMenu", {{"Event", "外出\r\n\r\n在宅\n"}}), "null");
    EXPECT_EQ(Answer(Actor::kGuest, "SetUserEventMenu", {{"Event", "x"}}), "E10102");
    const std::string id = Enter(DayEvent("在宅", {"taro"}));
    EXPECT_EQ(Events(), id + " 在宅 users " + Id("taro") + ",\n");
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(Post(Actor::kOwner, {}, [&](TestRootSystem& system) {
                  HArgs args;
                  args.Add(Int(std::stoi(id)));
                  HObject* event = Calendar(system)->Call("GetEventById", args)->GetObject()->GetObject("Inner");
                  Note(event->GetProperty("EventMenuType")->GetString());
                  HVector* names = InterfaceOf<HVector>(
                      Calendar(system)->Call("GetPersonalConfig", *std::make_unique<HArgs>())->GetObject()->GetObject(
                          "Events"));
                  Note(std::to_string(names->GetCount()));
              }),
              0);
    EXPECT_EQ(Notes(), "p\n2\n");
}

TEST_F(CalendarCommand, TemporaryFixNeedsCandidatesAndSearchListsAreMadeFromTheRequest)
{
    const std::string id = Enter(DayEvent("会議", {"taro"}));
    EXPECT_EQ(Answer(Actor::kOwner, "FixTempEvent", {{"Date", "da.2030.5.13"}, {"sEID", id}}), "E14317");
    EXPECT_EQ(Answer(Actor::kOwner, "FixTempEvent", {{"Date", "da.2030.5.14"}, {"sEID", id}}), "E501");
    std::filesystem::remove(scratch / "notes");
    ASSERT_EQ(Post(Actor::kOwner, {{"Members", "5"}, {"Members", "8"}, {"Members", "x"}},
                   [&](TestRootSystem& system) {
                       HArgs none;
                       HObject* list = Calendar(system)->Call("GetSearchObjects", none)->GetObject();
                       Note(Members(list));
                   }),
              0);
    EXPECT_EQ(Notes(), "5,8,\n");
}

} // namespace

namespace {

// The event import reads the uploaded file "Calendar/Schedule": rows of
// members by name, each entered as that member's; a bad row is rejected
// alone and counted, a row that names nobody is passed over.
TEST_F(CalendarCommand, EventImportEntersTheRowsOfNamedMembers)
{
    {
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        InterfaceOf<HCollection>(main.GetObject("Users"))->GetByID(userIDs["taro"])->SetProperty("Name", "山田太郎");
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
    }
    const std::filesystem::path file = scratch / "tx5/file/Calendar/Schedule";
    std::filesystem::create_directories(file.parent_path());
    const std::string rows = "No,開始日,開始時刻,終了日,終了時刻,予定,内容,メモ,名前\r\n"
                             "1,2030/5/20,10:00,2030/5/20,11:00,会議,定例の会議,メモ,山田太郎\r\n"
                             "2,2030/13/20,10:00,2030/13/20,11:00,会議,x,,山田太郎\r\n"
                             "3,2030/5/21,10:00,2030/5/21,11:00,会議,x,,だれでもない\r\n";
    std::ofstream(file, std::ios::binary) << rows;
    // A guest reads nothing and the file stays for its owner.
    EXPECT_EQ(Answer(Actor::kGuest, "ImportEventCSV", {{"fencoding", "UTF-8"}, {"ItemName", "1"}}), "E10102");
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(Events(), "(no map)");
    EXPECT_EQ(Answer(Actor::kOwner, "ImportEventCSV", {{"fencoding", "UTF-8"}, {"ItemName", "1"}}), "1:1");
    const std::string events = Events();
    EXPECT_NE(events.find(" 会議 users " + Id("taro") + ",\n"), std::string::npos) << events;
    EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 1) << events;
    EXPECT_FALSE(std::filesystem::exists(file));
}

} // namespace

namespace {

// An event as the view span reads it: its properties only.
class SpanEvent : public HObject {
public:
    SpanEvent(const char* start, const char* end, bool regular)
    {
        m_start.Parse(start, static_cast<int>(strlen(start)));
        m_end.Parse(end, static_cast<int>(strlen(end)));
        m_regular.SetInt(regular ? 1 : 0);
    }
    const HValue* GetProperty(const char* name) override
    {
        const std::string property(name);
        return property == "SetTime" ? &m_start : property == "EndTime" ? &m_end
                                            : property == "IsRegular" ? &m_regular : &HValue::GetNullValue();
    }

private:
    HValue m_start, m_end, m_regular;
};

// The first and last hour of a day view widened for an event on
// 2030-05-13, as the rules of the view span say.
TEST_F(CalendarCommand, ViewSpanWidensForTheEventsHours)
{
    const struct {
        const char* start;
        const char* end;
        bool regular;
        int first, last;
        int keepMinutes;  // -1: no fifth argument
        const char* span;
    } cases[] = {
        {"dt.2030.5.13.7.30.0", "dt.2030.5.13.9.15.0", false, 9, 18, -1, "7-18"},
        {"dt.2030.5.13.13.0.0", "dt.2030.5.13.20.30.0", false, 8, 18, -1, "8-21"},
        {"dt.2030.5.12.22.0.0", "dt.2030.5.13.10.30.0", false, 12, 9, -1, "9-11"},
        {"dt.2030.5.12.22.0.0", "dt.2030.5.13.10.30.0", false, 12, 9, 1, "9-10"},
        {"dt.2030.5.12.22.0.0", "dt.2030.5.13.0.30.0", false, 8, 9, -1, "0-9"},
        {"dt.2030.5.13.22.30.0", "dt.2030.5.14.1.0.0", false, 8, 18, -1, "8-24"},
        {"dt.2030.5.13.21.0.0", "dt.2030.5.14.1.0.0", false, 8, 18, -1, "8-22"},
        // A series takes the day for its dates and only its times.
        {"tm.6.0.0", "tm.7.45.0", true, 8, 18, -1, "6-18"},
        {"tm.19.0.0", "tm.23.15.0", true, 8, 18, -1, "8-24"},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.start) + " " + c.end + " " + std::to_string(c.keepMinutes);
        std::filesystem::remove(scratch / "notes");
        ASSERT_EQ(Post(Actor::kOwner, {{"F", std::to_string(c.first)}, {"L", std::to_string(c.last)}},
                       [&](TestRootSystem& system) {
                           SpanEvent event(c.start, c.end, c.regular);
                           HValue object;
                           object.SetObject(&event);
                           std::vector<HValue> values{Text("F"), Text("L"), object, Date(2030, 5, 13)};
                           if (c.keepMinutes >= 0)
                               values.push_back(Int(c.keepMinutes));
                           const std::string answer = Call(system, "UpdateViewSpan", values);
                           Note(answer + " " + Parameter("F") + "-" + Parameter("L"));
                       }),
                  0)
            << label;
        EXPECT_EQ(Notes(), std::string("null ") + c.span + "\n") << label;
    }
}

} // namespace
