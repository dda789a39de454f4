// The command objects "Facility", "Where" and "Enquete" over a real
// "Calendar" store with stored users: every name of their tables reaches
// its handler in any letter case, the main paths and edge cases, and who
// may call them (a guest, an ordinary second user, the owner or the
// administrator), each refusal leaving the store without a change.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CommandTestSupport.h"
#include "CommandDispatchCheck.h"
#include "QV/command/HEnqueteCommand.h"
#include "QV/command/HFacilityCommand.h"
#include "QV/command/HWhereCommand.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/schedule/HFacilitySearch.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "schedule/ScheduleAccessFixture.h"

namespace {

// Holds the three commands and the current request on top of the store and users of
// ScheduleAccess. The tests call the commands by method name and then look at the store's objects
// directly.
class ScheduleCommands : public ScheduleAccess {
protected:
    // The base set-up comes first because it provides the store. The commit at the end leaves no
    // open changes behind, so the checks that a refused call changed nothing don't count the
    // set-up's own work.
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        facilityGroups = List("FacilityGroups");
        personal = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Personal", personal), 1);
        // Uploads are kept outside the fixture, so they are cleared both here and in TearDown;
        // otherwise a file from one test could reach the next one.
        GetMultiPart().DeleteAll();
        ASSERT_TRUE(store.Commit(0));
    }
    void TearDown() override
    {
        GetMultiPart().DeleteAll();
        // VotesOnAnEventsQuestionnaire installs an access check for this class name. It is set
        // back to null after every test so that it does not outlast the one that needs it.
        SetEnqueteAccessCheck(HCalendarEvent::kClassName, nullptr);
        ScheduleAccess::TearDown();
    }

    // The refusal code of the call made as the user (-1 when it passes);
    // a refusal must leave the store unchanged.
    int CallCode(HTarget* user, bool admin, const std::function<void()>& call)
    {
        return Code(user, call, admin);
    }
    // The pointer leads to a value that the command may reuse, so read or copy it before the next
    // call on the same command. The arguments are gone when Run returns. Exceptions from the
    // handler pass through to the caller.
    const HValue* Run(HObject& command, const char* method, std::initializer_list<HValue> values = {})
    {
        CommandArgs args(values);
        return command.Call(method, args);
    }
    std::vector<std::string> Names(HContainerList* list)
    {
        // Keeps the order of the list, which the tests compare as well. Every member must have a
        // "Name" with text, since a std::string cannot be made from a null pointer.
        std::vector<std::string> names;
        for (HIterator* it = list->GetIterator(); it && it->HasNext();)
            names.push_back(it->GetNext()->GetProperty("Name")->GetString());
        return names;
    }
    // The user's presence entry, found in the root's "Users" map by the user's id as an integer.
    // It is null as long as the map, the user's entry or its "Where" is missing; nothing is
    // created by looking.
    HObject* Where(HTarget* user)
    {
        HValue key;
        key.SetInt(static_cast<int32_t>(user->GetID()));
        HObject* users = store.GetRoot()->GetObject("Users");
        HObject* entry = users ? InterfaceOf<HMap>(users)->Lookup(key) : nullptr;
        return entry ? entry->GetObject("Where") : nullptr;
    }
    // A file upload of the field "File" as the request reading leaves it.
    void Upload(const char* fileName, const std::string& bytes)
    {
        // The counter gives each upload of a test its own file: upload1, upload2 and so on.
        const std::string path = scratch / ("upload" + std::to_string(++m_uploads));
        // Binary mode keeps the bytes as given on every platform. The temporary stream closes at
        // the end of the statement, so the file is complete before its path is handed on.
        std::ofstream(path, std::ios::binary) << bytes;
        HFileItem* item = GetMultiPart().Add("File");
        // The field's value is the name that the user's browser would send; the path of the stored
        // bytes is set apart from it.
        item->GetValue().SetString(fileName);
        item->SetUploadedFile(path.c_str(), static_cast<int32_t>(bytes.size()));
    }

    RequestParameters request;
    HContainerList* facilityGroups = nullptr;
    HTarget* personal = nullptr;
    // The commands live as long as the test, so the values they return stay readable between calls
    // until they are overwritten.
    HFacilityCommand facility;
    HWhereCommand where;
    HEnqueteCommand enquete;

private:
    int m_uploads = 0;
};

TEST_F(ScheduleCommands, FacilityNamesReachTheirHandlersInAnyCase)
{
    ExpectEveryRowFoundInAnyCase(facility);
    // Each handler asks the facility logic, which refuses a guest: a refusal
    // shows that the name reached its handler.
    const char* const names[] = {"Add",       "Modify",      "Delete",           "DeleteMulti",
                                 "DeleteAll", "AddGroup",    "ModifyGroup",      "DeleteGroup",
                                 "DeleteMultiGroup", "DeleteAllGroup"};
    request.Set("Name", "Room");
    request.Set("ID", std::to_string(room->GetID()).c_str());
    for (const char* name : names) {
        for (const std::string& spelled : LetterCases(name)) {
            // The same code for each spelling shows that the lookup ignores case. As the calls are
            // refused, "DeleteAll" and the others can be repeated without using up the fixture's
            // data.
            EXPECT_EQ(CallCode(nullptr, false, [&] { Run(facility, spelled.c_str()); }), 10102) << spelled;
        }
    }
    // The search needs its argument; the next call overwrites the result.
    for (const std::string& spelled : LetterCases("GetSearch")) {
        EXPECT_TRUE(Run(facility, spelled.c_str())->IsEmpty()) << spelled;
        HValue list;
        list.SetObject(facilities);
        EXPECT_NE(Run(facility, spelled.c_str(), {list})->GetObject(), nullptr) << spelled;
    }
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Run(facility, unknown), &HValue::GetNullValue()) << unknown;
    As(alice, true);
    request.Set("Name", "Hall");
    const HValue* first = Run(facility, "AddGroup");
    // The number has to be copied before the second call, because both calls return the same
    // address and the second result replaces the first.
    const int32_t firstId = first->GetInt();
    const HValue* second = Run(facility, "AddGroup");
    EXPECT_EQ(first, second);
    EXPECT_NE(second->GetInt(), firstId);
}

TEST_F(ScheduleCommands, FacilitiesAreMadeChangedAndRemovedByTheAdministrator)
{
    As(alice, true);
    request.Set("Name", "会議室");
    const uint32_t groupId = Run(facility, "AddGroup")->GetDWord();
    ASSERT_NE(groupId, 0u);
    // A fresh set of parameters, so that the group's name is not sent along with the facility's.
    RequestParameters add;
    add.Set("Name", "第1会議室");
    add.Set("Memo", "10名");
    add.Set("GID", std::to_string(groupId).c_str());
    const uint32_t plain = Run(facility, "Add")->GetDWord();
    HObject* made = facilities->GetByID(plain);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetProperty("Memo")->GetString(), "10名");
    EXPECT_EQ(made->GetObject("Files"), nullptr) << "no upload, no file list";

    Upload("room.png", "\x89PNG\r\n\x1A\n");
    // The request is the same as for the first facility; only the waiting upload differs, so the
    // file list must come from it.
    const uint32_t pictured = Run(facility, "Add")->GetDWord();
    auto* files = InterfaceOf<HCollection>(facilities->GetByID(pictured)->GetObject("Files"));
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(files->GetCount(), 1);
    EXPECT_STREQ(files->GetHead()->GetProperty("FileName")->GetString(), "room.png");
    // The upload would otherwise still be there for "Modify" below, and the case without a new
    // image could not be tested.
    GetMultiPart().DeleteAll();

    // Without an upload and without "Remove" the image stays; "Remove" drops it.
    RequestParameters modify;
    modify.Set("ID", std::to_string(pictured).c_str());
    modify.Set("Name", "第2会議室");
    EXPECT_TRUE(Run(facility, "Modify")->IsEmpty());
    EXPECT_STREQ(facilities->GetByID(pictured)->GetProperty("Name")->GetString(), "第2会議室");
    EXPECT_EQ(InterfaceOf<HCollection>(facilities->GetByID(pictured)->GetObject("Files"))->GetCount(), 1);
    // Adds to the same request, so the id and the name are still sent.
    modify.Set("Remove", "1");
    Run(facility, "Modify");
    // Both outcomes count as removed: no file list at all, or a list with nothing in it.
    HCollection* kept = InterfaceOf<HCollection>(facilities->GetByID(pictured)->GetObject("Files"));
    EXPECT_TRUE(!kept || kept->GetCount() == 0);

    // Several at once: an unknown id among them removes none.
    RequestParameters several;
    several.Set("FID", std::to_string(plain).c_str());
    several.Set("FID", "999999");
    // ThrownCode gives -1 when nothing is thrown, so this asks for some HServerException without
    // fixing its code. The known id comes first in the request, so deleting one by one without
    // care would show in the next line.
    EXPECT_NE(ThrownCode<HServerException>([&] { Run(facility, "DeleteMulti"); }), -1);
    EXPECT_NE(facilities->GetByID(plain), nullptr);
    RequestParameters two;
    two.Set("FID", std::to_string(plain).c_str());
    // The second id is sent as "fid" in small letters, and both facilities must still go:
    // parameter names are matched in any case, too.
    two.Set("fid", std::to_string(pictured).c_str());
    Run(facility, "DeleteMulti");
    EXPECT_EQ(facilities->GetByID(plain), nullptr);
    EXPECT_EQ(facilities->GetByID(pictured), nullptr);
    // The fixture's own facility was not named in the request and must survive, until "DeleteAll"
    // empties the list.
    EXPECT_NE(facilities->GetByID(room->GetID()), nullptr);
    Run(facility, "DeleteAll");
    EXPECT_EQ(facilities->GetCount(), 0);
}

TEST_F(ScheduleCommands, FacilityGroupsAndTheirRemoval)
{
    As(alice, true);
    // Holds the ids in the order A, B, C, so ids[1] and ids[2] below are B and C.
    std::vector<uint32_t> ids;
    for (const char* name : {"A", "B", "C"}) {
        RequestParameters add;
        add.Set("Name", name);
        ids.push_back(Run(facility, "AddGroup")->GetDWord());
    }
    RequestParameters rename;
    rename.Set("GID", std::to_string(ids[0]).c_str());
    rename.Set("Name", "A2");
    Run(facility, "ModifyGroup");
    // The renamed group keeps its place in the list as well as its id.
    EXPECT_EQ(Names(facilityGroups), (std::vector<std::string>{"A2", "B", "C"}));
    RequestParameters some;
    some.Set("FGID", std::to_string(ids[1]).c_str());
    some.Set("FGID", "424242");
    EXPECT_NE(ThrownCode<HServerException>([&] { Run(facility, "DeleteMultiGroup"); }), -1);
    EXPECT_EQ(Names(facilityGroups).size(), 3u) << "an unknown id removes none";
    RequestParameters known;
    known.Set("FGID", std::to_string(ids[1]).c_str());
    known.Set("FGID", std::to_string(ids[2]).c_str());
    Run(facility, "DeleteMultiGroup");
    EXPECT_EQ(Names(facilityGroups), (std::vector<std::string>{"A2"}));
    RequestParameters one;
    one.Set("GID", std::to_string(ids[0]).c_str());
    Run(facility, "DeleteGroup");
    EXPECT_EQ(facilityGroups->GetCount(), 0);
    // Makes a group again, so that "DeleteAllGroup" has something to remove.
    Run(facility, "AddGroup");
    Run(facility, "DeleteAllGroup");
    EXPECT_EQ(facilityGroups->GetCount(), 0);
}

TEST_F(ScheduleCommands, FacilityChangesAreTheAdministratorsFromAPostedForm)
{
    // One request serves all the names below, with a real facility under both "ID" and "FID". A
    // refusal is then due to the caller or the kind of request and not to a missing target.
    request.Set("Name", "X");
    request.Set("ID", std::to_string(room->GetID()).c_str());
    request.Set("GID", "0");
    request.Set("FID", std::to_string(room->GetID()).c_str());
    const char* const names[] = {"Add", "Modify", "Delete", "DeleteMulti", "DeleteAll", "AddGroup", "DeleteAllGroup"};
    for (const char* name : names) {
        // Three refusals with their own codes: 10102 for a guest, 10104 for an ordinary user, and
        // 14011 for the administrator when the request is not a posted form.
        EXPECT_EQ(CallCode(nullptr, false, [&] { Run(facility, name); }), 10102) << name;
        EXPECT_EQ(CallCode(bob, false, [&] { Run(facility, name); }), 10104) << name;
        // Switched off for this one check and back on before the next name, whose guest and user
        // checks expect a posted form.
        system.formPost = false;
        EXPECT_EQ(ThrownCode<HQVException>([&] {
                      As(alice, true);
                      Run(facility, name);
                  }),
                  14011)
            << name;
        // CallCode checks by itself that a refusal leaves the store unchanged; ThrownCode does
        // not, so it is done here.
        EXPECT_EQ(store.GetModifiedList().GetCount(), 0) << name;
        system.formPost = true;
    }
    // The same request goes through for the administrator with a posted form, which shows that the
    // refusals above were not caused by its contents.
    EXPECT_EQ(CallCode(alice, true, [&] { Run(facility, "Modify"); }), -1);
    EXPECT_STREQ(facilities->GetByID(room->GetID())->GetProperty("Name")->GetString(), "X");
}

TEST_F(ScheduleCommands, TheSearchIsResetOntoTheCollection)
{
    As(alice);
    HValue list;
    list.SetObject(facilities);
    HObject* search = Run(facility, "GetSearch", {list})->GetObject();
    ASSERT_NE(search, nullptr);
    // Leaves a mark on the search object. The next "GetSearch" must return the same object with
    // the text gone, so a caller that still holds the object from before sees it reset.
    search->SetProperty("SearchText", "x");
    EXPECT_EQ(Run(facility, "GetSearch", {list})->GetObject(), search) << "one search object per process";
    EXPECT_TRUE(search->GetProperty("SearchText")->IsEmpty());
    EXPECT_EQ(dynamic_cast<HFacilitySearch*>(search)->GetContent(), facilities);
    // The argument has to be the collection itself; its name as text gives an empty value.
    EXPECT_TRUE(Run(facility, "GetSearch", {TextValue("Facilities")})->IsEmpty());
    EXPECT_TRUE(Run(facility, "GetSearch", {HValue().SetObject(room)})->IsEmpty()) << "not a collection";
}

TEST_F(ScheduleCommands, WhereNamesReachTheirHandlersInAnyCase)
{
    ExpectEveryRowFoundInAnyCase(where, {{"ChangeStatus", 2}, {"GetSyncData", 1}, {"Draft", -1}, {"ClearSyncData", 1},
                                         {"SetUserWherePlaces", -1}, {"SetUserWhereSync", -1}, {"SetWhereSync", -1}});
    As(alice);
    const HValue self = IntegerValue(static_cast<int32_t>(alice->GetID()));
    // Two lines of places for "SetUserWherePlaces"; the other handlers in the table get their
    // input as arguments or need none here.
    request.Set("Event", "会議室\n外出");
    const struct {
        const char* name;
        int minimum;
        std::vector<HValue> args;
        // Tells by a trace in the store or the request whether the handler did its work. Rows that
        // simply answer true rely on the guest's refusal below as proof that the name was found.
        std::function<bool()> ran;
    } rows[] = {
        {"ChangeStatus", 2, {self, TextValue("外出")}, [&] { return Where(alice) != nullptr; }},
        {"GetSyncData", 1, {self}, [&] { return GetRequestArgs().Find("StatusTime") != nullptr; }},
        {"Draft", 0, {}, [&] { return personal->GetObject("Draft") != nullptr; }},
        {"ClearSyncData", 1, {self}, [] { return true; }},
        {"SetUserWherePlaces", 0, {}, [&] { return personal->GetObject("Calendar") != nullptr; }},
        {"SetUserWhereSync", 0, {}, [] { return true; }},
        {"SetWhereSync", 0, {}, [] { return true; }},
    };
    for (const auto& row : rows) {
        if (row.minimum > 0) {
            // One argument fewer than the minimum: "ChangeStatus" gets one instead of two and
            // "GetSyncData" none instead of one. The call must answer with the shared null value.
            CommandArgs few(std::vector<HValue>(row.args.begin(), row.args.begin() + row.minimum - 1));
            EXPECT_EQ(where.Call(row.name, few), &HValue::GetNullValue()) << row.name;
            // Concerns "ChangeStatus" only, the one row with a minimum of 2. It works because this
            // call comes before the first complete one, so Alice has no presence entry yet.
            EXPECT_FALSE(row.minimum == 2 && Where(alice)) << "too few arguments change nothing";
        }
        for (const std::string& spelled : LetterCases(row.name)) {
            CommandArgs args(row.args);
            // A guest is refused by every handler: the name reached it.
            EXPECT_EQ(CallCode(nullptr, false, [&] { where.Call(spelled.c_str(), args); }), 10102) << spelled;
            // Alice acts as administrator because "SetWhereSync" is refused to ordinary users.
            As(alice, true);
            where.Call(spelled.c_str(), args);
            EXPECT_TRUE(row.ran()) << spelled;
        }
    }
    // Two arguments are as many as any row needs, so the null value is due to the unknown name and
    // not to missing arguments.
    CommandArgs args({self, TextValue("x")});
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(where.Call(unknown, args), &HValue::GetNullValue()) << unknown;
}

TEST_F(ScheduleCommands, PresenceOfOneselfAndOfOthers)
{
    const HValue aliceId = IntegerValue(static_cast<int32_t>(alice->GetID()));
    // Presence may be changed by the user concerned or by an administrator: Bob is refused for
    // Alice's entry with 10103, while Alice herself and Carol as administrator pass.
    const struct {
        HTarget* actor;
        bool admin;
        int code;
    } actors[] = {{nullptr, false, 10102}, {bob, false, 10103}, {alice, false, -1}, {carol, true, -1}};
    for (const auto& a : actors) {
        EXPECT_EQ(CallCode(a.actor, a.admin, [&] { Run(where, "ChangeStatus", {aliceId, TextValue("外出")}); }), a.code)
            << (a.actor ? a.actor->GetID() : 0);
        EXPECT_EQ(CallCode(a.actor, a.admin, [&] { Run(where, "ClearSyncData", {aliceId}); }), a.code);
    }
    ASSERT_NE(Where(alice), nullptr);
    EXPECT_STREQ(Where(alice)->GetProperty("Place")->GetString(), "外出");
    // The calls passed only the place, so the detail is an empty text.
    EXPECT_STREQ(Where(alice)->GetProperty("Detail")->GetString(), "");
    // The time of change is the request's time from the fixture, not a clock read during the call,
    // so it can be compared exactly.
    EXPECT_EQ(Where(alice)->GetProperty("MTime")->GetTimeStamp(), system.requestTime);

    // Any user reads another's status; without a status file it is empty
    // and the request's "StatusTime" the null value.
    As(bob);
    // Puts a value there beforehand, so that the empty one found afterwards must come from the
    // call.
    request.Add("StatusTime", IntegerValue(5));
    EXPECT_STREQ(Run(where, "GetSyncData", {aliceId})->GetString(), "");
    EXPECT_EQ(GetRequestArgs().GetValue("StatusTime").GetTag(), HValue::kEmpty);
}

TEST_F(ScheduleCommands, ThePresenceMemoDraftAndTheUsersSettings)
{
    As(alice);
    request.Set("Whom", "山田");
    request.Set("Request", "折り返し");
    request.Set("Tel", "03-1234");
    // Added as a time value and not as text; the draft must keep it as one, with 10:30 still
    // giving the minute 30.
    request.Add("MemoTime", TimeOf(10, 30));
    Run(where, "Draft");
    HObject* draft = personal->GetObject("Draft")->GetObject("Where");
    ASSERT_NE(draft, nullptr);
    EXPECT_STREQ(draft->GetProperty("Whom")->GetString(), "山田");
    EXPECT_STREQ(draft->GetProperty("Tel")->GetString(), "03-1234");
    // "Memo" was not in the request, and the draft is saved all the same with that property empty.
    EXPECT_TRUE(draft->GetProperty("Memo")->IsEmpty());
    EXPECT_EQ(draft->GetProperty("MemoTime")->GetTag(), HValue::kTime);
    EXPECT_EQ(draft->GetProperty("MemoTime")->GetTime()->minute, 30);

    RequestParameters places;
    // Has both kinds of line end and a blank line between them. Two places must come out, so the
    // blank line is dropped and the carriage return makes no entry of its own.
    places.Set("Event", "会議室\r\n\n外出");
    places.Set("Show", "0");
    places.Set("SyncWhere", "1");
    Run(where, "SetUserWherePlaces");
    Run(where, "SetUserWhereSync");
    HObject* calendar = personal->GetObject("Calendar");
    ASSERT_NE(calendar, nullptr);
    // The stored property is the reverse of the form field: "Show" 0 is kept as 1, and "Show" 1
    // further down as 0.
    EXPECT_EQ(calendar->GetProperty("HideSystemPlacesMenus")->GetInt(), 1);
    EXPECT_EQ(InterfaceOf<HVector>(calendar->GetObject("Places"))->GetCount(), 2);
    EXPECT_EQ(calendar->GetProperty("SyncWhere")->GetInt(), 1);
    RequestParameters shown;
    shown.Set("Show", "1");
    shown.Set("SyncWhere", "0");
    Run(where, "SetUserWherePlaces");
    Run(where, "SetUserWhereSync");
    EXPECT_EQ(calendar->GetProperty("HideSystemPlacesMenus")->GetInt(), 0);
    // Switching off differs between the two settings: "SyncWhere" ends up empty, while
    // "HideSystemPlacesMenus" is stored as 0.
    EXPECT_TRUE(calendar->GetProperty("SyncWhere")->IsEmpty());
    EXPECT_EQ(CallCode(nullptr, false, [&] { Run(where, "SetUserWherePlaces"); }), 10102);
}

TEST_F(ScheduleCommands, TheInstallationsPresenceSwitchIsTheAdministrators)
{
    request.Set("SyncWhere", "1");
    EXPECT_EQ(CallCode(nullptr, false, [&] { Run(where, "SetWhereSync"); }), 10102);
    EXPECT_EQ(CallCode(bob, false, [&] { Run(where, "SetWhereSync"); }), 10104);
    system.formPost = false;
    EXPECT_EQ(ThrownCode<HQVException>([&] {
                  As(alice, true);
                  Run(where, "SetWhereSync");
              }),
              14011);
    // Has to be read before the accepted call below, as it shows that none of the three refusals
    // set the switch.
    EXPECT_TRUE(store.GetRoot()->GetProperty("SyncWhere")->IsEmpty());
    system.formPost = true;
    EXPECT_EQ(CallCode(alice, true, [&] { Run(where, "SetWhereSync"); }), -1);
    EXPECT_EQ(store.GetRoot()->GetProperty("SyncWhere")->GetInt(), 1);
}

TEST_F(ScheduleCommands, VotesOnAnEventsQuestionnaire)
{
    ExpectEveryRowFoundInAnyCase(enquete, {{"Vote", -1}, {"GetOption", -1}});
    // Installed before the first vote, so that voting on an event asks for the right to change
    // that event. Alice passes for Bob's event, and Carol is refused for Alice's at the end.
    SetEnqueteAccessCheck(HCalendarEvent::kClassName, &CheckEventModifyAccess);
    HCalendarEvent* open = Event({Id(bob)}, Id(bob), false);
    HProperties options;
    // The number at the end of the name tells the options apart; the same set is used again for
    // the second event.
    options.Add("OptionText-0")->GetValue().SetString("Yes");
    options.Add("OptionText-1")->GetValue().SetString("No");
    SetEnqueteOptions(open, options);
    HCollection* list = InterfaceOf<HCollection>(open->GetObject("Enquete")->GetObject("Options"));
    const uint32_t yes = list->GetHead()->GetID();
    // Commits the event and its options, so that they don't count as changes when a later refusal
    // is checked.
    ASSERT_TRUE(store.Commit(0));
    const HValue event = HValue().SetObject(open);
    const HValue yesId = IntegerValue(static_cast<int32_t>(yes));

    for (const std::string& spelled : LetterCases("GetOption")) {
        As(alice);
        EXPECT_EQ(Run(enquete, spelled.c_str(), {event, yesId})->GetObject(), list->GetHead()) << spelled;
    }
    // Alice's id exists in the store but is no option of this event, so the lookup must be limited
    // to the questionnaire's own list. Arguments of the wrong kind or missing ones, just below,
    // give an empty value instead of an exception.
    EXPECT_EQ(ThrownCode<HServerException>([&] { Run(enquete, "GetOption", {event, IntegerValue(Id(alice))}); }),
              101)
        << "an id outside the questionnaire";
    EXPECT_TRUE(Run(enquete, "GetOption", {TextValue("x"), yesId})->IsEmpty());
    EXPECT_TRUE(Run(enquete, "GetOption", {event, HValue()})->IsEmpty());
    EXPECT_TRUE(Run(enquete, "GetOption", {event})->IsEmpty());

    for (const std::string& spelled : LetterCases("Vote")) {
        As(alice);
        // Alice votes once per spelling, so this loop is also the test of repeated votes: her id
        // may be listed only once afterwards.
        EXPECT_EQ(Run(enquete, spelled.c_str(), {event, IntegerValue(1), yesId}), &GetTrueValue()) << spelled;
    }
    // Fetches the list anew for each check, so that it shows the state after the latest call.
    auto voters = [&] { return InterfaceOf<HVector>(list->GetHead()->GetObject("VoterUIDs")); };
    ASSERT_EQ(voters()->GetCount(), 1) << "voting twice leaves one entry";
    EXPECT_EQ(voters()->GetAt(0)->GetInt(), static_cast<int32_t>(Id(alice)));
    // A 0 in place of the 1 takes the vote back: the answer is the shared false value and the list
    // is empty again.
    EXPECT_EQ(Run(enquete, "Vote", {event, IntegerValue(0), yesId}), &GetFalseValue());
    EXPECT_EQ(voters()->GetCount(), 0);
    EXPECT_TRUE(Run(enquete, "Vote", {TextValue("x"), IntegerValue(1), yesId})->IsEmpty());
    EXPECT_TRUE(Run(enquete, "Vote", {event, IntegerValue(1)})->IsEmpty());
    EXPECT_EQ(voters()->GetCount(), 0);
    EXPECT_EQ(CallCode(nullptr, false, [&] { Run(enquete, "Vote", {event, IntegerValue(1), yesId}); }), 10102);
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Run(enquete, unknown, {event, IntegerValue(1), yesId}), &HValue::GetNullValue()) << unknown;

    // Alice's own schedule is closed: Carol may not vote on its event.
    HCalendarEvent* closed = Event({Id(alice)}, Id(alice), false);
    SetEnqueteOptions(closed, options);
    const uint32_t closedYes =
        InterfaceOf<HCollection>(closed->GetObject("Enquete")->GetObject("Options"))->GetHead()->GetID();
    // Must come before Carol's attempt; otherwise the new event itself would be among the modified
    // objects counted in the last line.
    ASSERT_TRUE(store.Commit(0));
    As(carol);
    EXPECT_NE(ThrownCode<HServerException>([&] {
                  Run(enquete, "Vote", {HValue().SetObject(closed), IntegerValue(1), IntegerValue(closedYes)});
              }),
              -1);
    EXPECT_EQ(store.GetModifiedList().GetCount(), 0);
}

} // namespace
