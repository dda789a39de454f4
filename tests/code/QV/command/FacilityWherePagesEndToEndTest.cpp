// The default facility and presence pages through a real lighttpd with
// stored users: facility groups and facilities made, changed, searched and
// removed by the administrator, a facility CSV file (written by Python's
// csv module) imported through the import driver, and the presence board
// set for oneself and, by the administrator only, for another user. Each
// run is checked by the stores as the requests left them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "objects/access/HAccess.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"
// Has to stand before the include below, because a header sees only the macros defined ahead of
// it.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"

namespace browser_tests {
namespace {

// Gives the logged-in users an administrator and fresh facility and schedule stores. The Stored
// helpers open a store in a child process and hand the result back through a file under Home(),
// since a child cannot change the test's own variables.
class FacilityWherePages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        // Goes first because the lines below write under Home() and read the user ids from m_ids.
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        // The first line holds the digest of "admin-pw" followed by ":0", the second hanako's user
        // id; AdminSteps relies on both when hanako logs in as administrator. The temporary stream
        // closes at the end of the statement, so the file is complete before any request.
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        // The system collections of the facilities and the schedule's store,
        // as an installation holds them; written in a child, which registers
        // the schedule's classes.
        ASSERT_TRUE(RunInChildProcess([&] {
            RegisterScheduleClasses();
            HSQLiteDatabase main;
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr))
                return false;
            // Both lists start empty for each test. The chain stops at the first failure, and
            // Commit has to come before Close for the new collections to be stored.
            const bool lists = main.SetObject("Facilities", main.CreateObject("List")) &&
                               main.SetObject("FacilityGroups", main.CreateObject("List")) && main.Commit(1) &&
                               main.Close(nullptr);
            const std::string path = Home() + "/tx5/data/calendar.odbx";
            // Clears any earlier calendar store, so that Create starts from no file. The new
            // "Calendar" object has no "Users" yet, which is why StoredPlace answers "(none)"
            // until a place is set.
            std::filesystem::remove(path);
            HSQLiteDatabase calendar;
            return lists && calendar.Create(path.c_str(), 3, nullptr) &&
                   calendar.SetObject("Calendar", calendar.CreateObject("Object")) && calendar.Commit(1) &&
                   calendar.Close(nullptr);
        }));
    }
    // A missing file is no error for remove, so this also holds when SetUp stopped before writing
    // it.
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    // Lines about the stored facilities ("facility <name>|<memo>|<group
    // name>") and groups ("group <name>"), read in a child.
    std::vector<std::string> StoredFacilities()
    {
        const std::string out = Home() + "/stored.txt";
        // Without this, a child that fails before writing would leave the lines of an earlier call
        // to be read as the present state. With no file, the result is an empty vector.
        std::filesystem::remove(out);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterScheduleClasses();
            HSQLiteDatabase main;
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            std::ofstream lines(out);
            // Groups are written before facilities, so expected lists name the groups first
            // whatever the order of the requests. Within each collection the order is that of its
            // iterator.
            for (const char* name : {"FacilityGroups", "Facilities"}) {
                HCollection* list = InterfaceOf<HCollection>(main.GetObject(name));
                // A missing collection gives a null iterator and simply no lines.
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                    HObject* item = it->GetNext();
                    if (std::string(name) == "FacilityGroups") {
                        lines << "group " << item->GetProperty("Name")->GetString() << "\n";
                        continue;
                    }
                    // The group is reached through the facility's relation and its name read from
                    // the group object itself, so a renamed group shows its new name here. A
                    // facility without a group ends in an empty field.
                    auto* target = dynamic_cast<HTarget*>(item);
                    HObject* group = target ? target->GetRelation("Group", RELATION_LIST_LINK, nullptr) : nullptr;
                    // Empty fields keep their bars: Van with no memo in the group Vehicles becomes
                    // "facility Van||Vehicles".
                    lines << "facility " << item->GetProperty("Name")->GetString() << "|"
                          << item->GetProperty("Memo")->GetString() << "|"
                          << (group ? group->GetProperty("Name")->GetString() : "") << "\n";
                }
            }
            // The stream is local to the lambda, so it is flushed and closed on return, before the
            // parent reads the file.
            return main.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    // The user's "Where" place in the schedule store, "(none)" without one.
    std::string StoredPlace(const std::string& account)
    {
        const std::string out = Home() + "/place.txt";
        std::filesystem::remove(out);
        // std::stoul throws on text without a leading number, so the account must be one that
        // m_ids holds.
        const uint32_t id = static_cast<uint32_t>(std::stoul(m_ids[account]));
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterScheduleClasses();
            HSQLiteDatabase calendar;
            if (!calendar.Open((Home() + "/tx5/data/calendar.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            // The path is Calendar, then Users (a map keyed by the integer user id), then the
            // user's entry, then Where, then Place. A gap at Users, the entry or Where answers
            // "(none)", while a stored but empty place answers an empty string, so the two can be
            // told apart.
            HObject* users = calendar.GetObject("Calendar")->GetObject("Users");
            HValue key;
            key.SetInt(static_cast<int32_t>(id));
            HObject* entry = users ? InterfaceOf<HMap>(users)->Lookup(key) : nullptr;
            HObject* where = entry ? entry->GetObject("Where") : nullptr;
            std::ofstream(out) << (where ? where->GetProperty("Place")->GetString() : "(none)");
            return calendar.Close(nullptr);
        }));
        return FileBytes(out);
    }
    static Step AsAdministrator(const std::string& page)
    {
        // The password must match the one whose digest SetUp wrote.
        return AdminLogin("admin-pw", page);
    }
    std::vector<BrowserAnswer> AdminSteps(std::vector<Step> steps)
    {
        // Two logins go ahead of the caller's steps, so the caller's first answer is at index 2
        // and the answer count is the number of steps plus 2. Three steps give five answers, for
        // example.
        steps.insert(steps.begin(), {Login("hanako", "hana-pw", "&page=QVIndex"), AsAdministrator("FacilityList")});
        return Browse(steps);
    }
};

// The stages build on each other: the group ids read from the list page are used to add, rename
// and finally remove, so their order matters.
TEST_F(FacilityWherePages, FacilitiesAndGroupsThroughTheirPages)
{
    const auto made = AdminSteps({
        Posted("rw=1&page=FacilityPost&Do=AddGroup&Name=%E4%BC%9A%E8%AD%B0%E5%AE%A4", "?page=FacilityList"),
        Posted("rw=1&page=FacilityPost&Do=AddGroup&Name=Cars", "?page=FacilityList"),
        Get("FacilityList"),
    });
    // Fatal, because the lines below index into the answers.
    ASSERT_EQ(made.size(), 5u);
    EXPECT_EQ(made[1].error, "") << made[1].body;
    EXPECT_EQ(made[2].error, "") << made[2].body;
    EXPECT_TRUE(Shows(made[4], "会議室")) << made[4].body;
    EXPECT_EQ(StoredFacilities(), (std::vector<std::string>{"group 会議室", "group Cars"}));
    // The group ids as the list page shows them: "[id] name".
    const std::string& list = made[4].body;
    // Finds "] name" and goes back to the nearest "[" before it. In "[12] Cars" the closing
    // bracket is at 3 and the opening one at 0, so two characters from position 1 give "12". The
    // name must be on the page, and the first match counts, so no earlier entry may begin with the
    // same name.
    const auto idOf = [&](const std::string& name) {
        const size_t end = list.find("] " + name);
        const size_t start = list.rfind('[', end);
        return list.substr(start + 1, end - start - 1);
    };
    const std::string rooms = idOf("会議室");
    const std::string cars = idOf("Cars");

    // The group is renamed after Van was put into it, so the check of the store also shows that
    // Van follows its group to the name "Vehicles".
    const auto facilities = AdminSteps({
        Posted("rw=1&page=FacilityPost&Do=Add&Name=Room+A&Memo=10+seats&GID=" + rooms, "?page=FacilityList"),
        Posted("rw=1&page=FacilityPost&Do=Add&Name=Van&Memo=&GID=" + cars, "?page=FacilityList"),
        Posted("rw=1&page=FacilityPost&Do=ModifyGroup&GID=" + cars + "&Name=Vehicles", "?page=FacilityList"),
        {"GET", "?page=FacilityList&Text=Room"},
    });
    ASSERT_EQ(facilities.size(), 6u);
    EXPECT_TRUE(Shows(facilities[5], "Room A (10 seats)")) << facilities[5].body;
    EXPECT_FALSE(Shows(facilities[5], "Van (")) << "the search shows only hits";
    EXPECT_EQ(StoredFacilities(), (std::vector<std::string>{"group 会議室", "group Vehicles",
                                                             "facility Room A|10 seats|会議室",
                                                             "facility Van||Vehicles"}));

    // An ordinary user and a request without the form's ticket change
    // nothing.
    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("rw=1&page=FacilityPost&Do=DeleteAll", "?page=FacilityList")});
    ASSERT_EQ(refused.size(), 2u);
    // taro posts through the form, so this refusal is about who he is; the next one comes from the
    // administrator without the form and has a different code.
    EXPECT_EQ(refused[1].error, "10104");
    const auto forged = AdminSteps({{"POST", "", "rw=1&page=FacilityPost&Do=DeleteAllGroup"}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    // Two groups and two facilities, all still there after both refused deletions.
    EXPECT_EQ(StoredFacilities().size(), 4u);

    // FGID is sent twice, once for each group, so one request has to remove both. The empty store
    // at the end covers the groups as well as the facilities.
    const auto removed = AdminSteps({
        Posted("rw=1&page=FacilityPost&Do=DeleteMultiGroup&FGID=" + rooms + "&FGID=" + cars, "?page=FacilityList"),
        Posted("rw=1&page=FacilityPost&Do=DeleteAll", "?page=FacilityList"),
    });
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed[3].error, "") << removed[3].body;
    EXPECT_TRUE(StoredFacilities().empty());
}

TEST_F(FacilityWherePages, FacilitiesImportedFromACsvFile)
{
    // The file as an earlier request stored the upload: id, name, group, memo.
    const std::string folder = Home() + "/tx5/file/Calendar";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(WritePythonCsvRows({{"ID", "Name", "Group", "Memo"},
                                    {"", "第1会議室", "会議室", "10名"},
                                    {"", "", "会議室", "no name"},
                                    {"", "Van", "Cars", ""}},
                                   folder + "/Facility", "cp932"));
    const auto imported = AdminSteps({
        Posted("rw=1&page=FacilityPost&Do=ImportCSV&fencoding=Shift_JIS&ItemName=1", "?page=FacilityList"),
    });
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_EQ(imported[2].error, "") << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "rejected [1]")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "line 3:")) << imported[2].body;
    // The store had no groups before, so both were made by the import from the names in the third
    // column. The rejected row leaves no facility behind.
    EXPECT_EQ(StoredFacilities(), (std::vector<std::string>{"group 会議室", "group Cars",
                                                             "facility 第1会議室|10名|会議室", "facility Van||Cars"}));
    EXPECT_FALSE(std::filesystem::exists(folder + "/Facility")) << "the imported file goes";
}

TEST_F(FacilityWherePages, ThePresenceBoardOfOneselfAndOfOthers)
{
    const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
    // Answer 0 is the login, 1 taro's own change, 2 his attempt on hanako and 3 the board asked
    // for hanako.
    const auto own = Browse({Login("taro", "secret1", "&page=QVIndex"),
                             Posted("page=WhereBoard&Do=ChangeStatus&UID=" + taro + "&Place=%E5%A4%96%E5%87%BA",
                                    "?page=WhereBoard"),
                             Posted("page=WhereBoard&Do=ChangeStatus&UID=" + hanako + "&Place=Home",
                                    "?page=WhereBoard"),
                             Get("WhereBoard&UID=" + hanako)});
    ASSERT_EQ(own.size(), 4u);
    EXPECT_EQ(own[1].error, "") << own[1].body;
    EXPECT_EQ(own[2].error, "10103") << "another user's presence is not taro's to set";
    EXPECT_TRUE(Shows(own[3], "status [" + hanako + "] [] []")) << own[3].body;
    EXPECT_EQ(StoredPlace("taro"), "外出");
    // The refused request left not even an empty presence record for hanako.
    EXPECT_EQ(StoredPlace("hanako"), "(none)");

    const auto admin = AdminSteps({Posted("page=WhereBoard&Do=ChangeStatus&UID=" + taro + "&Place=Room+A",
                                          "?page=WhereBoard")});
    ASSERT_EQ(admin.size(), 3u);
    EXPECT_EQ(admin[2].error, "") << admin[2].body;
    EXPECT_EQ(StoredPlace("taro"), "Room A");
    // A request without a login; only the store is checked, where taro's place must still be the
    // administrator's "Room A" and not "x".
    const auto guest = Browse({{"POST", "", "page=WhereBoard&Do=ChangeStatus&UID=" + taro + "&Place=x"}});
    ASSERT_EQ(guest.size(), 1u);
    EXPECT_EQ(StoredPlace("taro"), "Room A");
}

// Covers a vote, its repetition, a vote on an event the voter cannot see, and a withdrawal, each
// compared with the voters in the store.
TEST_F(FacilityWherePages, AVoteOnAnEventsQuestionnaire)
{
    const uint32_t taro = static_cast<uint32_t>(std::stoul(m_ids["taro"]));
    const uint32_t jiro = static_cast<uint32_t>(std::stoul(m_ids["jiro"]));
    // taro's event with a two-option questionnaire, and an event of jiro's
    // closed schedule; their ids go to a file.
    ASSERT_TRUE(RunInChildProcess([&] {
        RegisterScheduleClasses();
        HSQLiteDatabase store;
        if (!store.Open((Home() + "/tx5/data/calendar.odbx").c_str(), 2, nullptr, 10, nullptr))
            return false;
        HObject* root = store.GetObject("Calendar");
        std::ofstream ids(Home() + "/ids");
        HProperties options;
        options.Add("OptionText-0")->GetValue().SetString("Yes");
        options.Add("OptionText-1")->GetValue().SetString("No");
        HPersist* entries = store.CreateObject("DWordMap");
        HPersist* entry = store.CreateObject("Object");
        auto* access = dynamic_cast<HAccess*>(store.CreateObject("Access"));
        // jiro's entry carries an access list that names only himself, which closes his schedule
        // to taro. taro gets no entry of his own.
        access->SetValue(jiro, HValue().SetInt(HAccess::kFull));
        if (root->SetObject("Users", entries) != 1 ||
            !InterfaceOf<HMap>(entries)->Add(HValue().SetInt(static_cast<int32_t>(jiro)), entry) ||
            entry->SetObject("Access", access) != 1)
            return false;
        // Both events are built alike and differ only in name and member, so a different outcome
        // of the votes comes from jiro's access list.
        for (const auto& [name, member] : {std::pair{"taro's event", taro}, std::pair{"jiro's event", jiro}}) {
            HPersist* event = store.CreateObject("CalendarEvent");
            event->SetProperty("UID", static_cast<int32_t>(member));
            HPersist* users = store.CreateObject("Items");
            InterfaceOf<HVector>(users)->Add(HValue().SetInt(static_cast<int32_t>(member)));
            if (event->SetObject("Users", users) != 1 || root->SetObject(name, event) != 1)
                return false;
            // Has to run before the next line, which reads the "Enquete" object and its "Options"
            // from the event.
            SetEnqueteOptions(event, options);
            HCollection* list = InterfaceOf<HCollection>(event->GetObject("Enquete")->GetObject("Options"));
            // Writes the event id and the id of its first option, taro's pair before jiro's; the
            // four reads after the child rely on this order.
            ids << event->GetID() << " " << list->GetHead()->GetID() << " ";
        }
        return store.Commit(1) && store.Close(nullptr);
    }));
    std::ifstream idFile(Home() + "/ids");
    std::string event, option, closedEvent, closedOption;
    idFile >> event >> option >> closedEvent >> closedOption;
    const std::string form = "?page=EnqueteVote&EID=" + event;
    // The vote on jiro's event also goes through the form of taro's event, a page taro can open,
    // so its result does not hang on a missing form. The second vote repeats the first exactly.
    const auto votes = Browse({Login("taro", "secret1", "&page=QVIndex"),
                               Posted("page=EnqueteVote&Do=Vote&Vote=1&EID=" + event + "&OID=" + option, form),
                               Posted("page=EnqueteVote&Do=Vote&Vote=1&EID=" + event + "&OID=" + option, form),
                               Posted("page=EnqueteVote&Do=Vote&Vote=1&EID=" + closedEvent + "&OID=" + closedOption,
                                      form)});
    ASSERT_EQ(votes.size(), 4u);
    EXPECT_TRUE(Shows(votes[1], "voted [1]")) << votes[1].body;
    EXPECT_TRUE(Shows(votes[2], "voted [1]")) << votes[2].body;
    // jiro's closed schedule: his event reads as absent to taro, so there
    // is nothing to vote on.
    EXPECT_TRUE(Shows(votes[3], "voted []")) << votes[3].body;

    // The voters as stored: taro once on his event's first option, nobody
    // on jiro's.
    const auto voters = [&](const std::string& eventId, const std::string& optionId) {
        const std::string out = Home() + "/voters.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterScheduleClasses();
            HSQLiteDatabase store;
            if (!store.Open((Home() + "/tx5/data/calendar.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            HObject* stored = store.LoadObject(static_cast<uint32_t>(std::stoul(eventId)), nullptr, nullptr);
            // An event or option that is not found leaves the list null, and the file then stays
            // empty, just as for an option without voters.
            HObject* found = stored ? GetEnqueteOption(stored, static_cast<uint32_t>(std::stoul(optionId))) : nullptr;
            auto* list = found ? InterfaceOf<HVector>(found->GetObject("VoterUIDs")) : nullptr;
            std::ofstream lines(out);
            for (int32_t i = 0; list && i < list->GetCount(); ++i)
                lines << list->GetAt(i)->GetInt() << " ";
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    };
    // Ids are each followed by a space, so a vote counted twice would show taro's id twice and
    // fail here.
    EXPECT_EQ(voters(event, option), m_ids["taro"] + " ");
    EXPECT_EQ(voters(closedEvent, closedOption), "");
    // Vote=0 on the same option takes the vote back, so the stored list must be empty again.
    const auto withdrawn = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                   Posted("page=EnqueteVote&Do=Vote&Vote=0&EID=" + event + "&OID=" + option, form)});
    ASSERT_EQ(withdrawn.size(), 2u);
    EXPECT_TRUE(Shows(withdrawn[1], "voted [0]")) << withdrawn[1].body;
    EXPECT_EQ(voters(event, option), "");
}

} // namespace
} // namespace browser_tests
