// The Notification service through lighttpd: the client's item texts read
// back into stored ids for each module, as the module table says; texts
// that name nothing, unknown modules and the lookups in an empty
// notification list add nothing, and both actions answer alike. The
// versions of a phone memo left for hanako by taro: listed for her alone,
// compared with what the client holds, checked against the stored memo.
// The custom database application's record notices, as far as the reader
// may read the records.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "QV/program/ProgramEntry.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/SoapRequests.h"
#include "papi/StoreSetUp.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

class NotificationService : public LoginThroughLighttpd {
protected:
    static void SetUpTestSuite()
    {
        RegisterStoredClasses();
        LoginThroughLighttpd::SetUpTestSuite();
    }
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        MakeEmptyStore(CalendarPath(), "Calendar");
        std::filesystem::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/Schedule");
    }
    void TearDown() override
    {
        std::filesystem::remove(CalendarPath());
        std::filesystem::remove(Home() + "/tx5/module/Schedule");
        // The custom database application's switch and stores, when a test made them.
        std::filesystem::remove(Home() + "/tx5/module/Library");
        std::filesystem::remove(Home() + "/tx5/data/db.odbx");
        std::filesystem::remove_all(Home() + "/tx5/data/db");
        LoginThroughLighttpd::TearDown();
    }
    static std::string CalendarPath() { return Home() + "/tx5/data/calendar.odbx"; }
    static void MakeEmptyStore(const std::string& path, const char* root)
    {
        store_setup::MakeEmptyStore(path, root);
    }

    BrowserAnswer Ask(const std::string& action, const std::string& parameters, const std::string& attributes = "",
                      const std::string& user = "hanako")
    {
        ForgetFailedLogins();
        Envelope envelope =
            user == "hanako" ? AsUser("hanako", "hana-pw", action) : AsUser("taro", "secret1", action);
        envelope.service = "notification";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        if (!attributes.empty())
            body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiNotification")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    // taro leaves a phone memo for hanako through the schedule's page.
    void LeaveMemoForHanako()
    {
        const auto answers =
            Browse({Login("taro", "secret1", "&notimecard=1"),
                    Posted("page=ScheduleTelMemo&Do=Entry&UID=" + m_ids["hanako"] + "&Whom=Suzuki&Tel=03-1&Memo=call",
                           "?page=ScheduleTelMemo")});
        ASSERT_EQ(answers.size(), 2u);
        ASSERT_EQ(answers[1].error, "") << answers[1].body;
    }
    // "id seconds" of each memo of the account's schedule entry, read from
    // the stored calendar.
    std::vector<std::string> StoredMemos(const std::string& account)
    {
        std::vector<std::string> memos;
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open(CalendarPath().c_str(), 1, &error, 10, nullptr))
            return memos;
        HObject* calendar = store.GetObject("Calendar");
        HObject* users = calendar ? calendar->GetObject("Users") : nullptr;
        HMap* map = users ? InterfaceOf<HMap>(users) : nullptr;
        HObject* entry = map ? map->Lookup(HValue().SetInt(std::stoi(m_ids[account]))) : nullptr;
        HObject* list = entry ? entry->GetObject("Memos") : nullptr;
        HCollection* collection = list ? InterfaceOf<HCollection>(list) : nullptr;
        for (HIterator* it = collection ? collection->GetIterator() : nullptr; it && it->HasNext();)
            if (HObject* memo = it->GetNext())
                memos.push_back(std::to_string(memo->GetID()) + " " +
                                std::to_string(memo->GetProperty("CTime")->GetTimeStamp()));
        store.Close(nullptr);
        return memos;
    }
    // The answer's modules, each "ID:" and its items "item version operation;".
    static std::vector<std::string> Modules(const std::string& body)
    {
        std::vector<std::string> modules;
        const std::regex module("<module id=\"([^\"]*)\">([\\s\\S]*?)</module>");
        const std::regex item("<notification_item version=\"([0-9]+)\" operation=\"([a-z]+)\"><notification_id "
                              "module_id=\"([^\"]*)\" item=\"([^\"]*)\"/></notification_item>");
        for (auto m = std::sregex_iterator(body.begin(), body.end(), module); m != std::sregex_iterator(); ++m) {
            std::string text = (*m)[1].str() + ":";
            const std::string inner = (*m)[2].str();
            for (auto i = std::sregex_iterator(inner.begin(), inner.end(), item); i != std::sregex_iterator(); ++i)
                text += (*i)[4].str() + " " + (*i)[1].str() + " " + (*i)[2].str() + ";";
            modules.push_back(text);
        }
        return modules;
    }
    static std::string Sent(const std::string& module, const std::string& item, const std::string& version)
    {
        return "<notification_item version=\"" + version + "\"><notification_id module_id=\"" + module +
               "\" item=\"" + item + "\"/></notification_item>";
    }
};

// Taro adds a file to a cabinet folder that hanako subscribes to: she is
// told of it until she opens it, taro (who changed it) is not, and a file
// of a folder she may not read is no notice of hers.
TEST_F(NotificationService, CabinetFilesOthersChangedUntilOpened)
{
    std::filesystem::remove_all(Home() + "/tx5/file/Cabinet");
    MakeEmptyStore(Home() + "/tx5/data/cabinet.odbx", "Cabinet");
    auto done = [](const BrowserAnswer& answer, const std::string& what) {
        std::smatch found;
        const std::regex pattern("<p id=\"done\">\\[" + what + "\\] \\[([^\\]]*)\\]</p>");
        return std::regex_search(answer.body, found, pattern) ? found[1].str() : "";
    };
    const Step taro = Login("taro", "secret1", "&page=QVIndex");
    const auto made = Browse({taro, Posted("page=CabinetFolders&Do=AddFolder&Name=Team", "?page=CabinetFolders")});
    ASSERT_EQ(made.size(), 2u);
    const std::string team = done(made[1], "AddFolder");
    ASSERT_FALSE(team.empty()) << made[1].body;
    const Step hanako = Login("hanako", "hana-pw", "&page=QVIndex");
    const auto subscribed =
        Browse({hanako, Posted("page=CabinetFolders&Do=Subscribe&FID=" + team + "&Sub=1", "?page=CabinetFolders")});
    ASSERT_EQ(subscribed.size(), 2u);
    ASSERT_EQ(subscribed[1].error, "") << subscribed[1].body;
    Step add = Posted("page=CabinetFolder&Do=Add&FID=" + team + "&Subject=Shared", "?page=CabinetFolder");
    add.files["File"] = {"shared.txt", "shared text\n"};
    const auto added = Browse({taro, add});
    ASSERT_EQ(added.size(), 2u);
    const std::string file = done(added[1], "Add");
    ASSERT_FALSE(file.empty()) << added[1].body;

    const std::string cabinetOnly = " module_id=\"wst.cabinet\" start=\"2000-01-01T00:00:00Z\"";
    const BrowserAnswer hers = Ask("NotificationGetNotificationVersions", "", cabinetOnly);
    ASSERT_EQ(hers.error, "") << hers.body;
    const std::vector<std::string> modules = Modules(hers.body);
    ASSERT_EQ(modules.size(), 1u) << hers.body;
    EXPECT_EQ(modules[0].rfind("wst.cabinet:" + file + " ", 0), 0u) << modules[0];
    EXPECT_NE(modules[0].find(" add;"), std::string::npos) << modules[0];
    const BrowserAnswer his = Ask("NotificationGetNotificationVersions", "", cabinetOnly, "taro");
    EXPECT_EQ(Modules(his.body), std::vector<std::string>{"wst.cabinet:"}) << his.body;

    // Once she has opened it (the file page records the access), her copy
    // of the notice is to be removed.
    WritePage("OpenedFile6670", "'$x = $Command.File.UpdateAccessTime\nopened\n");
    const auto opened = Browse({hanako, Posted("page=OpenedFile6670&ID=" + file, "?page=OpenedFile6670")});
    ASSERT_EQ(opened.size(), 2u);
    ASSERT_EQ(opened[1].error, "") << opened[1].body;
    const std::string version = modules[0].substr(modules[0].find(' ') + 1, modules[0].rfind(' ') - modules[0].find(' ') - 1);
    const BrowserAnswer read = Ask("NotificationGetNotificationVersions", Sent("wst.cabinet", file, version), cabinetOnly);
    EXPECT_EQ(Modules(read.body), std::vector<std::string>{"wst.cabinet:" + file + " " + version + " remove;"})
        << read.body;
    std::filesystem::remove(Home() + "/tx5/page/OpenedFile6670.html");
}

// Hanako's notices of the custom database application: taro administers
// the database, whose records only their creators read. She is told of
// her own record, of a deleted one and of the database as a whole; not of
// taro's record, of a changed record that is gone, of a database being
// removed, nor of a notice older than "start". The stores are written here
// as the application keeps them.
TEST_F(NotificationService, RecordNoticesOfRecordsSheMayRead)
{
    std::ofstream(Home() + "/tx5/module/Library") << "";
    const std::string catalogue = Home() + "/tx5/data/db.odbx";
    std::filesystem::remove(catalogue);
    const uint32_t taro = static_cast<uint32_t>(std::stoul(m_ids["taro"]));
    const uint32_t hanako = static_cast<uint32_t>(std::stoul(m_ids["hanako"]));
    uint32_t did = 0, gone = 0;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(catalogue.c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("DB", root), 1);
        auto* databases = InterfaceOf<HCollection>(GetChildObject(root, "Databases", IFACE_COLLECTION, "List"));
        ASSERT_NE(databases, nullptr);
        for (uint32_t* id : {&did, &gone}) {
            HPersist* database = store.CreateObject(HDBDatabase::kClassName);
            ASSERT_EQ(databases->Add(database), 1);
            HDBAccess* edit = GetOrCreateAccessChild(database, "EditAccess");
            edit->SetAllBits(0);
            edit->SetValue(taro, HValue().SetInt(HDBBaseAccess::kAll));
            *id = database->GetID();
        }
        ASSERT_EQ(InterfaceOf<HTarget>(databases->GetByID(gone))->SetObject("DeleteInfo", store.CreateObject("Object")),
                  1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const std::string records = Home() + "/tx5/data/db/" + std::to_string(did) + ".dbmx";
    std::filesystem::create_directories(Home() + "/tx5/data/db");
    {
        HSQLiteDatabase store;
        std::filesystem::remove(records);
        ASSERT_TRUE(store.Create(records.c_str(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        HDBAccess* access = GetOrCreateAccessChild(inner, "Access");
        access->SetAllBits(0);
        access->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kRead));
        auto* map = dynamic_cast<HDBRecords*>(store.CreateObject(HDBRecords::kClassName));
        ASSERT_EQ(InterfaceOf<HTarget>(inner)->SetObject("Records", map), 1);
        for (const auto& [number, creator] : {std::pair{1, taro}, std::pair{2, hanako}}) {
            HPersist* record = store.CreateObject(HDBRecord::kClassName);
            ASSERT_EQ(map->Add(HValue().SetInt(number), record), 1);
            record->SetProperty("RNumber", number);
            record->SetProperty("UID", static_cast<int>(creator));
        }
        inner->SetProperty("LastNumber", 2);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const std::string customOnly = " module_id=\"qd.customapp\" start=\"2026-01-01T00:00:00Z\"";
    const BrowserAnswer none = Ask("NotificationGetNotificationVersions", "", customOnly);
    ASSERT_EQ(none.error, "") << none.body;
    EXPECT_EQ(Modules(none.body), std::vector<std::string>{"qd.customapp:"}) << none.body;

    // Her notices, in her personal store.
    const int32_t recent = static_cast<int32_t>(std::time(nullptr)) - 600;
    const std::string d = std::to_string(did);
    {
        HSQLiteDatabase store;
        const std::string personal = Home() + "/tx5/data/personal/" + m_ids["hanako"] + ".odbx";
        ASSERT_TRUE(store.Open(personal.c_str(), 3, nullptr, 10, nullptr)) << personal;
        HObject* db = GetChildObject(store.GetObject("Personal"), "DB", IFACE_TARGET, "Object");
        HMap* libraries = InterfaceOf<HMap>(GetChildObject(db, "Libraries", IFACE_MAP, "DWordMap"));
        ASSERT_NE(libraries, nullptr);
        for (const uint32_t database : {did, gone}) {
            auto* data = dynamic_cast<HObject*>(CreateObjectByClassName(HTarget::kClassName, db));
            ASSERT_EQ(libraries->Add(HValue().SetInt(static_cast<int32_t>(database)), data), 1);
            data->SetProperty("DID", static_cast<int>(database));
        }
        const struct {
            uint32_t database;
            int number;
            const char* type;
            int32_t mtime;
        } notices[] = {
            {did, 1, "rm", recent}, {did, 2, "ra", recent},      {did, 7, "rd", recent},   {did, 8, "rm", recent},
            {did, 0, "rb", recent}, {did, 2, "rm", 1700000000}, {gone, 0, "rb", recent},
        };
        for (const auto& n : notices) {
            HObject* data = libraries->Lookup(HValue().SetInt(static_cast<int32_t>(n.database)));
            auto* list = InterfaceOf<HCollection>(GetRelationObject(data, "RecordNotices", RELATION_LIST, "Parent", "Relation"));
            ASSERT_NE(list, nullptr);
            // Every notice is kept in "RecordNoticesAll" and listed in its database's relation.
            auto* all = InterfaceOf<HCollection>(GetChildObject(db, "RecordNoticesAll", IFACE_COLLECTION, "List"));
            auto* notice = dynamic_cast<HObject*>(CreateObjectByClassName(HTarget::kClassName, db));
            ASSERT_EQ(all->AddTail(notice), 1);
            ASSERT_EQ(list->AddTail(notice), 1);
            notice->SetProperty("DID", static_cast<int>(n.database));
            notice->SetProperty("RNumber", n.number);
            notice->SetProperty("Type", n.type);
            notice->SetProperty("MTime", HValue().SetTimeStamp(n.mtime));
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const BrowserAnswer hers = Ask("NotificationGetNotificationVersions", Sent("qd.customapp", d + "-1", "5"), customOnly);
    ASSERT_EQ(hers.error, "") << hers.body;
    const std::string version = std::to_string(recent);
    // The stored items in the order of their texts, then what the client
    // holds that is no longer listed.
    EXPECT_EQ(Modules(hers.body),
              std::vector<std::string>{"qd.customapp:" + d + "-0 " + version + " add;" + d + "-2 " + version + " add;" +
                                       d + "-7 " + version + " add;" + d + "-1 5 remove;"})
        << hers.body;
    // Taro keeps no notices of his own.
    const BrowserAnswer his = Ask("NotificationGetNotificationVersions", "", customOnly, "taro");
    EXPECT_EQ(Modules(his.body), std::vector<std::string>{"qd.customapp:"}) << his.body;

}

TEST_F(NotificationService, PhoneMemoVersionsAreTheRecipientsAlone)
{
    LeaveMemoForHanako();
    const std::vector<std::string> stored = StoredMemos("hanako");
    ASSERT_EQ(stored.size(), 1u);
    const std::string id = stored[0].substr(0, stored[0].find(' '));
    const std::string version = stored[0].substr(stored[0].find(' ') + 1);
    const long seconds = std::stol(version);
    const std::string before = IsoTime(seconds - 3600), after = IsoTime(seconds + 3600);
    const std::string module = " module_id=\"WST.PHONEMESSAGE\"";
    // Expected modules as "ID:item version operation;..."; "fault" for the code.
    const struct {
        std::string user;
        std::string attributes;
        std::string items;
        std::string expected;
    } cases[] = {
        {"hanako", module + " start=\"" + before + "\"", "", "wst.phonemessage:" + id + " " + version + " add;"},
        {"hanako", module + " start=\"" + before + "\" end=\"" + after + "\"", "",
         "wst.phonemessage:" + id + " " + version + " add;"},
        {"hanako", module + " start=\"" + after + "\"", "", "wst.phonemessage:"},
        {"hanako", module + " start=\"2000-01-01T00:00:00\" end=\"" + before + "\"", "", "wst.phonemessage:"},
        // An end past 2038 is a valid end.
        {"hanako", module + " start=\"" + before + "\" end=\"2100-01-01T00:00:00\"", "",
         "wst.phonemessage:" + id + " " + version + " add;"},
        {"hanako", module + " start=\"" + before + "\"", Sent("wst.phonemessage", id, version), "wst.phonemessage:"},
        {"hanako", module + " start=\"" + before + "\"", Sent("wst.phonemessage", id, "12"),
         "wst.phonemessage:" + id + " " + version + " modify;"},
        {"hanako", module + " start=\"" + before + "\"",
         Sent("wst.phonemessage", id, version) + Sent("wst.phonemessage", "99999", "5"),
         "wst.phonemessage:99999 5 remove;"},
        // A version that is missing or no number repeats the one before it.
        {"hanako", module + " start=\"" + before + "\"",
         Sent("wst.phonemessage", id, version) + Sent("wst.phonemessage", "99999", "many"),
         "wst.phonemessage:99999 " + version + " remove;"},
        // Items without an id name no module and change nothing.
        {"hanako", module + " start=\"" + before + "\"",
         "<notification_item version=\"5\"/><notification_item><notification_id item=\"" + id +
             "\"/></notification_item>",
         "wst.phonemessage:" + id + " " + version + " add;"},
        // Items of another module are not compared with this one.
        {"hanako", module + " start=\"" + before + "\"", Sent("wst.mail", "99999", "5"),
         "wst.phonemessage:" + id + " " + version + " add;"},
        // A second user never sees the first one's memo.
        {"taro", module + " start=\"" + before + "\"", "", "wst.phonemessage:"},
        {"taro", module + " start=\"" + before + "\"", Sent("wst.phonemessage", id, version),
         "wst.phonemessage:" + id + " " + version + " remove;"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("NotificationGetNotificationVersions", c.items, c.attributes, c.user);
        ASSERT_EQ(answer.error, "") << c.attributes << "\n" << answer.body;
        const std::vector<std::string> modules = Modules(answer.body);
        EXPECT_EQ(modules, std::vector<std::string>{c.expected}) << c.user << c.attributes << c.items << "\n"
                                                                 << answer.body;
    }
    // Reading versions changes nothing of the memo.
    EXPECT_EQ(StoredMemos("hanako"), stored);
    EXPECT_TRUE(StoredMemos("taro").empty());
}

TEST_F(NotificationService, VersionsFaultsAndModuleSelection)
{
    const struct {
        std::string attributes;
        std::string error;
    } cases[] = {
        {"", "19105"},
        {" module_id=\"wst.mail\"", "19105"},
        {" start=\"yesterday\"", "19106"},
        {" start=\"2026-01-01T00:00:00\" end=\"soon\"", "19106"},
        // No module of the table: nothing is read, nothing is listed.
        {" module_id=\"wst.unknown\"", ""},
        {" module_id=\"wst.unknown\" start=\"bad\"", ""},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("NotificationGetNotificationVersions", "", c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.attributes << "\n" << answer.body;
        if (c.error.empty()) {
            EXPECT_TRUE(Modules(answer.body).empty()) << answer.body;
        }
    }
    // Without "module_id", the modules in the table's order, each once.
    const BrowserAnswer all = Ask("NotificationGetNotificationVersions", "", " start=\"2000-01-01T00:00:00\"");
    ASSERT_EQ(all.error, "") << all.body;
    const std::vector<std::string> order = {"wst.schedule",    "wst.mail",         "wst.message",
                                            "wst.cabinet",     "wst.bulletin",     "wst.phonemessage",
                                            "wst.workflow",    "wst.report",       "qd.project.task",
                                            "qd.project.bulletin", "wst.external", "qd.customapp"};
    std::vector<std::string> listed;
    for (const std::string& module : Modules(all.body))
        listed.push_back(module.substr(0, module.find(':')));
    size_t at = 0;
    for (const std::string& module : listed) {
        while (at < order.size() && order[at] != module)
            ++at;
        EXPECT_LT(at, order.size()) << module << " out of order\n" << all.body;
        ++at;
    }
    for (const char* always : {"wst.schedule", "wst.mail", "wst.message", "wst.phonemessage", "wst.external"})
        EXPECT_NE(std::find(listed.begin(), listed.end(), always), listed.end()) << always << "\n" << all.body;
}

// A module of a switched-off application is not listed, also when asked
// for alone; switched on, it is.
TEST_F(NotificationService, ASwitchedOffApplicationsModuleIsLeftOut)
{
    const std::string switchFile = Home() + "/tx5/module/WorkFlow";
    const std::string storePath = Home() + "/tx5/data/workflow.odbx";
    MakeEmptyStore(storePath, "WorkFlow");
    for (const bool on : {false, true}) {
        if (on)
            std::ofstream(switchFile) << "";
        else
            std::filesystem::remove(switchFile);
        const std::string expected = on ? "wst.workflow:" : "";
        const BrowserAnswer alone = Ask("NotificationGetNotificationVersions", "",
                                        " module_id=\"wst.workflow\" start=\"2000-01-01T00:00:00\"");
        ASSERT_EQ(alone.error, "") << alone.body;
        const std::vector<std::string> modules = Modules(alone.body);
        EXPECT_EQ(modules.empty() ? "" : modules[0], expected) << alone.body;
        EXPECT_LE(modules.size(), 1u) << alone.body;
        const BrowserAnswer all = Ask("NotificationGetNotificationVersions", "", " start=\"2000-01-01T00:00:00\"");
        EXPECT_EQ(all.body.find("<module id=\"wst.workflow\">") != std::string::npos, on) << all.body;
    }
    std::filesystem::remove(switchFile);
    std::filesystem::remove(storePath);
}

TEST_F(NotificationService, AGuestIsRefused)
{
    for (const char* action :
         {"NotificationGetNotificationVersions", "NotificationGetNotificationsById", "NotificationConfirmNotification"}) {
        ForgetFailedLogins();
        Envelope guest;
        guest.action = action;
        guest.service = "notification";
        guest.parameters = "<notification_id module_id=\"wst.mail\" item=\"15\"/>";
        const auto answers = Browse({Soap(guest.Text(), "PApiNotification")});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "19102") << action << answers[0].body;
        EXPECT_EQ(answers[0].body.find("alert_id"), std::string::npos) << answers[0].body;
    }
}

TEST_F(NotificationService, ItemTextsAreReadBackModuleByModule)
{
    // Expected: "" for nothing, else the module as the table spells it with
    // AlertID and SubID.
    const struct {
        const char* module;
        const char* item;
        const char* expected;
    } cases[] = {
        {"wst.mail", "15", "wst.mail 15 0"},
        {"WST.MAIL", "15", "wst.mail 15 0"},
        {"wst.mail", "0", ""},
        {"wst.mail", "mail", ""},
        {"wst.cabinet", "7", "wst.cabinet 7 0"},
        {"wst.bulletin", "8", "wst.bulletin 8 0"},
        {"wst.phonemessage", "9", "wst.phonemessage 9 0"},
        {"wst.workflow", "10", "wst.workflow 10 0"},
        {"wst.report", "11", "wst.report 11 0"},
        {"wst.external", "12", "wst.external 12 0"},
        {"qd.project.task", "12-34", "qd.project.task 34 12"},
        {"qd.project.task", "12-0", ""},
        {"qd.project.task", "0-34", ""},
        {"qd.project.bulletin", "5-6", "qd.project.bulletin 6 5"},
        {"qd.customapp", "3-0", "qd.customapp 0 3"},
        {"qd.customapp", "0-4", ""},
        {"qd.customapp", "3", ""},
        // No follow notification and no alert is stored for the user.
        {"wst.schedule", "21", ""},
        {"wst.message", "1-2", ""},
        {"wst.unknown", "5", ""},
        {"", "5", ""},
    };
    for (const char* action : {"NotificationGetNotificationsById", "NotificationConfirmNotification"}) {
        for (const auto& c : cases) {
            const BrowserAnswer answer = Ask(action, std::string("<notification_id module_id=\"") + c.module +
                                                         "\" item=\"" + c.item + "\"/>");
            ASSERT_EQ(answer.error, "") << action << " " << c.module << " " << c.item << "\n" << answer.body;
            std::string found;
            const size_t at = answer.body.find("<notification_id module_id=\"");
            if (at != std::string::npos) {
                const std::string element = answer.body.substr(at, answer.body.find("/>", at) - at);
                auto value = [&](const std::string& name) {
                    const size_t from = element.find(name + "=\"") + name.size() + 2;
                    return element.substr(from, element.find('"', from) - from);
                };
                found = value("module_id") + " " + value("alert_id") + " " + value("sub_id");
            }
            EXPECT_EQ(found, c.expected) << action << " " << c.module << " " << c.item;
        }
    }
    // Several items at once, in order.
    const BrowserAnswer several =
        Ask("NotificationGetNotificationsById", "<notification_id module_id=\"wst.mail\" item=\"1\"/>"
                                                "<notification_id module_id=\"wst.report\" item=\"2\"/>");
    EXPECT_LT(several.body.find("alert_id=\"1\""), several.body.find("alert_id=\"2\"")) << several.body;
    EXPECT_NE(several.body.find("alert_id=\"2\""), std::string::npos) << several.body;
}

}  // namespace
