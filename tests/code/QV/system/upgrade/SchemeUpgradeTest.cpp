// The data scheme and configuration upgrades over a real main store and
// the users' personal stores, each run in a request of its own: which
// application steps each stored version runs and in what order, the
// counters stored last, a run that fails at the second user leaving the
// main store as it was and the first user's part done once, a second run
// doing nothing, the module switches, the hosted edition's presets, the
// schedule's default event kinds in both stored forms, and the company
// details moved into the memo.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "system/DataSystemFixture.h"
#include "QV/system/settings/HSystemLogic.h"
#include "QV/system/upgrade/UpgradeSteps.h"
#include "QVObject/common/LoginUserID.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The steps write to a file, so a run's notes can be read back after its request has ended,
// whatever code it ended with.
std::filesystem::path g_notes;
// ID of the user at whom PersonalStep throws. SetUp puts it back to 0, the value the tests use for
// a run without a planned failure.
uint32_t g_failFor = 0;
// What takeDenyMailUse hands out. A negative value stands for an installation without the setting,
// because the step then returns false; 0 and 1 are stored answers.
int32_t g_denyMailUse = -1;

void Step(const std::string& name)
{
    // The temporary stream is closed at the end of the statement, so the line is in the file
    // before the next step starts and stays there if that step throws.
    std::ofstream(g_notes, std::ios::app) << name << "\n";
}

// A personal step: noted with the user, and counted in his personal store
// so that a second application shows.
void PersonalStep(const char* name)
{
    const uint32_t user = LoginUserID();
    // The check comes before the note and the counter, so the failing user leaves neither a line
    // in the notes nor a raised count.
    if (user == g_failFor)
        throw std::runtime_error("step failed");
    Step(std::string(name) + " " + std::to_string(user));
    // The count goes through the store object of the logged-in user and is not written to disk
    // here. It lasts only if the run commits that store, which is what PersonalCount later reads.
    HObject* personal = HSystem::GetInstance().GetObject("Personal");
    personal->SetProperty(name, personal->GetProperty(name)->GetInt() + 1);
}

class SchemeUpgrade : public DataSystemFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the paths below are built from its scratch folder.
        DataSystemFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/module");
        g_notes = scratch / "notes";
        g_failFor = 0;
        g_denyMailUse = -1;
        HUpgradeSteps& steps = GetUpgradeSteps();
        // Starting from a default object drops whatever a former test bound. Steps not bound
        // below, such as the two mail presets, keep their default until a test binds them itself.
        steps = HUpgradeSteps{};
        steps.addSystemMailStartMenu = [] { Step("menu"); };
        // Both the value and the return count: with -1 the step writes -1 but returns false,
        // meaning that nothing was stored.
        steps.takeDenyMailUse = [](int32_t& out) {
            out = g_denyMailUse;
            return g_denyMailUse >= 0;
        };
        steps.isMobileBasicEnabled = [] { return true; };
        // The prefix "mobile " is what lets Steps() and Mobile() sort the lines of one shared
        // file. A step name that began with it would vanish from Steps().
        steps.setMobileModuleEnabled = [](const char* module, bool on) {
            Step(std::string("mobile ") + module + (on ? " on" : " off"));
        };
        steps.upgradeMessageStores = [] { Step("messages"); };
        steps.upgradeReportAttachments = [] { Step("reports"); };
        steps.upgradeProjectDocuments = [] { Step("projects"); };
        steps.updateDatabases = [] { Step("databases"); };
        steps.refreshSharedCalendars = [] { Step("calendars"); };
        steps.convertMailFolders = [] { PersonalStep("mailfolders"); };
        steps.removeRetiredHeaderMenus = [] { PersonalStep("headermenus"); };
        steps.dropRetiredTopPageDesign = [] { PersonalStep("design"); };
        steps.removeDenyNetSearch = [] { PersonalStep("netsearch"); };
        steps.halveListColumns = [] { PersonalStep("halve"); };
        steps.repairFolderRelations = [] { PersonalStep("repair"); };
        steps.upgradeMailAccounts = [] { Step("mailaccounts"); };
        steps.addDatabaseStartMenu = [] { Step("dbmenu"); };
    }
    void TearDown() override
    {
        // The bound steps live in a global object and use this test's globals, so they are taken
        // out before the fixture goes down.
        GetUpgradeSteps() = HUpgradeSteps{};
        DataSystemFixture::TearDown();
    }

    // The steps noted since the last call, without the mobile switches.
    std::string Steps()
    {
        // Reading uses the notes up: the file is removed at the end, so a second call gives "". A
        // missing file also gives "", because getline fails at once on a stream that did not open.
        std::ifstream in(g_notes);
        std::string line, steps;
        while (std::getline(in, line))
            if (line.rfind("mobile ", 0) != 0)
                steps += line + ";";
        std::filesystem::remove(g_notes);
        return steps;
    }
    // The mobile switches in their order, as "Mail on;". The file is left in place here, so call
    // this before Steps(), which deletes it. substr(7) cuts the seven characters of "mobile ".
    std::string Mobile()
    {
        std::ifstream in(g_notes);
        std::string line, switches;
        while (std::getline(in, line))
            if (line.rfind("mobile ", 0) == 0)
                switches += line.substr(7) + ";";
        return switches;
    }
    // Runs one upgrade as a request and returns the request's code: 0 for success, otherwise the
    // code it failed with. The main store is reopened for writing first, as the upgrades store
    // their counters in it.
    int Run(void (*upgrade)())
    {
        return RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            upgrade();
        });
    }
    // Reads from the store file after the request, so it shows what was committed. Numbers come
    // back as text, hence the comparisons with "12" or "3".
    std::string ConfigValue(const char* name)
    {
        return ReadStore("quaden.odbx", [name](HSQLiteDatabase& store) {
            return std::string(store.GetObject("Config")->GetProperty(name)->GetString());
        });
    }
    // How often a personal step was committed for the user. A missing store file and a store
    // without "Personal" both count as 0, so 0 means that nothing was kept, not that the step was
    // never started.
    int PersonalCount(const char* user, const char* name)
    {
        const std::string file = "personal/" + std::to_string(userIDs[user]) + ".odbx";
        const std::string text = ReadStore(file, [name](HSQLiteDatabase& store) {
            HObject* personal = store.GetObject("Personal");
            return std::to_string(personal ? personal->GetProperty(name)->GetInt() : 0);
        });
        return text == "(no store)" ? 0 : std::stoi(text);
    }
    std::string For(const char* user) { return std::to_string(userIDs[user]); }
};

TEST_F(SchemeUpgrade, EachStoredVersionRunsItsStepsInOrderAndEndsAtTwelve)
{
    const std::string all = "menu;messages;reports;projects;databases;calendars;";
    // The expected personal steps of one user. Stored version 3, for example, has mail false and
    // older true, which gives headermenus, design, netsearch, halve and repair, each followed by
    // the user's ID. One user's steps are complete before the next user's begin.
    const auto user = [this](const char* name, bool mail, bool older) {
        std::string steps = mail ? "mailfolders " + For(name) + ";" : "";
        if (older)
            for (const char* step : {"headermenus", "design", "netsearch", "halve"})
                steps += std::string(step) + " " + For(name) + ";";
        return steps + "repair " + For(name) + ";";
    };
    // The users must exist before the table is built, since For() puts their IDs into the expected
    // texts. The loop makes the store anew for each case and relies on the users getting the same
    // IDs again.
    MakeMainStore({}, {"taro", "jiro"});
    const struct {
        int scheme;  // 0: none stored
        std::string steps;
    } cases[] = {
        {0, all + user("taro", true, true) + user("jiro", true, true)},
        {1, all + user("taro", true, true) + user("jiro", true, true)},
        {2, all + user("taro", true, true) + user("jiro", true, true)},
        {3, "messages;reports;projects;databases;calendars;" + user("taro", false, true) + user("jiro", false, true)},
        {4, "messages;reports;projects;databases;calendars;" + user("taro", false, false) + user("jiro", false, false)},
        {5, "reports;projects;databases;calendars;" + user("taro", false, false) + user("jiro", false, false)},
        {7, "databases;calendars;" + user("taro", false, false) + user("jiro", false, false)},
        {8, "databases;calendars;"},
        {9, "calendars;"},
        {10, ""},
        {11, ""},
        {12, ""},
    };
    for (const auto& c : cases) {
        std::map<std::string, int> config;
        // For 0 the key is left out altogether, so the case covers a missing counter and not a
        // stored zero.
        if (c.scheme != 0)
            config["SchemeVer"] = c.scheme;
        MakeMainStore(config, {"taro", "jiro"});
        // The personal stores outlive the new main store. Without this, users marked as done by
        // the former case would be skipped and their steps would be missing from the notes.
        std::filesystem::remove_all(scratch / "tx5/data/personal");
        std::filesystem::create_directories(scratch / "tx5/data/personal");
        EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 0) << c.scheme;
        EXPECT_EQ(Steps(), c.steps) << c.scheme;
        // Versions 10 and 11 run none of the noted steps but still end at 12, so the counter does
        // not depend on a step having run.
        EXPECT_EQ(ConfigValue("SchemeVer"), "12") << c.scheme;
    }
}

TEST_F(SchemeUpgrade, AFailedRunKeepsTheCounterAndIsResumedWithoutRepeatingADoneUser)
{
    // Three users give one before the failure, one at it and one after it. The last shows that the
    // resumed run goes on past the user who failed.
    MakeMainStore({{"SchemeVer", 3}}, {"taro", "jiro", "saburo"});
    g_failFor = userIDs["jiro"];
    // The step throws a std::runtime_error, which carries no code of its own; the request ends
    // with 101.
    EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 101);
    // Taro's count is kept although the counter is not: each personal store is committed on its
    // own, before the main store.
    EXPECT_EQ(ConfigValue("SchemeVer"), "3");
    EXPECT_EQ(PersonalCount("taro", "halve"), 1);
    EXPECT_EQ(PersonalCount("jiro", "halve"), 0);
    // Throws away the notes of the failed run, so the later check sees the resumed run alone.
    Steps();

    g_failFor = 0;
    EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 0);
    EXPECT_EQ(ConfigValue("SchemeVer"), "12");
    // A count of 2 for taro would mean that his lists were halved twice, which is the damage that
    // resuming has to avoid.
    for (const char* user : {"taro", "jiro", "saburo"})
        EXPECT_EQ(PersonalCount(user, "halve"), 1) << user;
    const std::string steps = Steps();
    EXPECT_EQ(steps.find("halve " + For("taro")), std::string::npos) << steps;
    EXPECT_NE(steps.find("halve " + For("saburo")), std::string::npos) << steps;

    EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 0);
    EXPECT_EQ(Steps(), "");
}

// A personal store that cannot be written (its file may not grow: a full
// disk) stops the run with 403 at that user: the next user is not started
// with the store still open, and the counter stays old.
TEST_F(SchemeUpgrade, APersonalStoreThatCannotBeCommittedStopsTheRunWith403)
{
    MakeMainStore({{"SchemeVer", 3}}, {"taro", "jiro"});
    // The step now also puts 512 KiB into the personal store. That is twice the file limit of 256
    // KiB given to RunRequest below, so the step itself succeeds and the commit after it cannot.
    GetUpgradeSteps().halveListColumns = [] {
        PersonalStep("halve");
        const std::string filler(512 * 1024, 'x');
        HSystem::GetInstance().GetObject("Personal")->SetProperty("Filler", filler.c_str());
    };
    const int code = RunRequest(
        HServer::kGet, {},
        [](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            HSystemLogic::ExecSchemeUp();
        },
        256 * 1024);
    EXPECT_EQ(code, 403);
    EXPECT_EQ(ConfigValue("SchemeVer"), "3");
    // The step had raised the count to 1 in the open store; 0 in the file shows that nothing of
    // the failed commit was kept.
    EXPECT_EQ(PersonalCount("taro", "halve"), 0);
    const std::string steps = Steps();
    // The note proves that taro's step did run, which places the failure at the commit. No line
    // may name jiro, not even for an earlier step.
    EXPECT_NE(steps.find("halve " + For("taro")), std::string::npos) << steps;
    EXPECT_EQ(steps.find(For("jiro")), std::string::npos) << steps;
}

TEST_F(SchemeUpgrade, APersonalFailureIsPassedOnAsItsCodeOrAsServerError101)
{
    MakeMainStore({}, {"taro"});
    // A code thrown through HTHROW reaches the caller as a plain int, whatever its exception
    // class, while a standard exception arrives as an HServerException with 101. A caller
    // therefore has to catch both kinds.
    const struct {
        void (*repair)();
        std::string caught;
    } cases[] = {
        {[] { HTHROW(HToolsException, 1); }, "int 1"},
        {[] { HTHROW(HServerException, 403); }, "int 403"},
        {[] { throw std::runtime_error("broken"); }, "server 101"},
        {[] {}, "none"},
    };
    for (const auto& c : cases) {
        GetUpgradeSteps().repairFolderRelations = c.repair;
        RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            system.LogIn(userIDs["taro"]);
            try {
                // At version 5 the personal part consists of the folder repair alone, as the table
                // of stored versions shows, so the replaced step is the one that decides the
                // outcome.
                HSystemLogic::ExecSchemeUpPersonal(5);
                Note("none");
            } catch (int code) {
                Note("int " + std::to_string(code));
            } catch (const HServerException& error) {
                Note("server " + std::to_string(error.GetCode()));
            }
        });
        EXPECT_EQ(Notes(), c.caught + "\n");
        // Notes() is compared as a whole and the file is appended to, so it must go before the
        // next case.
        std::filesystem::remove(scratch / "notes");
    }
}

TEST_F(SchemeUpgrade, TheOlderModulesAreSwitchedOnAndMailFollowsDenyMailUse)
{
    // No setting, mail allowed and mail denied. Only 1 switches mail off; -1 must behave like 0.
    for (const int deny : {-1, 0, 1}) {
        MakeMainStore({{"SchemeVer", 2}}, {});
        // A module counts as switched on when its entry exists in this folder, so each round
        // starts with an empty one.
        std::filesystem::remove_all(scratch / "tx5/module");
        std::filesystem::create_directories(scratch / "tx5/module");
        g_denyMailUse = deny;
        EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 0);
        const bool mail = deny != 1;
        for (const char* module : {"Schedule", "Where", "MyFolder", "TimeCard", "ToDo", "Bulletin", "File",
                                   "Address", "UserList", "Link"})
            EXPECT_TRUE(std::filesystem::exists(scratch / ("tx5/module/" + std::string(module)))) << module;
        EXPECT_EQ(std::filesystem::exists(scratch / "tx5/module/Mail"), mail) << deny;
        EXPECT_EQ(std::filesystem::exists(scratch / "tx5/module/Project"), false);
        // Mobile() has to come before the Steps() below, which deletes the notes. File and Link
        // are switched on as modules above but have no mobile switch, and Mail comes last with its
        // own answer.
        EXPECT_EQ(Mobile(), std::string("Schedule on;Where on;MyFolder on;TimeCard on;ToDo on;Bulletin on;Address on;"
                                        "UserList on;Mail ") +
                                (mail ? "on;" : "off;"));
        Steps();
    }
}

class ConfigUpgrade : public SchemeUpgrade {
protected:
    // "Config" with "Ver" and the company with the given details.
    void MakeInstallation(int version, const std::map<std::string, std::string>& company)
    {
        MakeMainStore({{"Ver", version}}, {});
        // The details are written in a request of their own, so they are already in the store when
        // the upgrade's request opens it.
        RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            HObject* quaden = system.GetObject("Quaden");
            for (const auto& [name, value] : company)
                quaden->SetProperty(name.c_str(), value.c_str());
        });
    }
    std::string Company(const char* name)
    {
        return ReadStore("quaden.odbx", [name](HSQLiteDatabase& store) {
            return std::string(store.GetObject("Quaden")->GetProperty(name)->GetString());
        });
    }
};

TEST_F(ConfigUpgrade, TheProgramVersionDecidesTheStepsAndIsStoredWithItsTime)
{
    // The rows lie on both sides of two limits: 8500 and 9050 differ in moving the company
    // details, 9050 and 9100 in the two steps. The last row is already at the current version.
    const struct {
        int version;
        std::string steps;
        bool movesCompany;
    } cases[] = {
        {8500, "mailaccounts;dbmenu;", true},
        {9050, "mailaccounts;dbmenu;", false},
        {9100, "", false},
        {10851, "", false},
    };
    for (const auto& c : cases) {
        MakeInstallation(c.version, {{"Yomi", "かいしゃ"}, {"Mail", "info@example.jp"}});
        EXPECT_EQ(Run(&HSystemLogic::UpgradeConfig), 0);
        EXPECT_EQ(Steps(), c.steps) << c.version;
        EXPECT_EQ(ConfigValue("Ver"), "10851");
        // An emptied "Yomi" is the sign that the details were moved; at the later versions the
        // value must still be there.
        EXPECT_EQ(Company("Yomi").empty(), c.movesCompany) << c.version;
        const std::string stamp = ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            // The record is keyed by version number, so the entry looked for is 10851. It is
            // expected in the last row too, where the version itself does not change.
            auto* stamps = InterfaceOf<HRecord>(store.GetObject("Config")->GetObject("VersionUpTimeStamp"));
            return stamps && stamps->HasValue(10851) ? std::string("stamped") : std::string("none");
        });
        EXPECT_EQ(stamp, "stamped");
    }
}

TEST_F(ConfigUpgrade, CompanyDetailsGoIntoTheMemoInTheirOrderBeforeTheOldMemo)
{
    // The map hands over its keys sorted, as Fax, Mail, Yomi, while the memo expects Yomi, Mail,
    // Fax. The order thus comes from the upgrade and not from how the values were stored. Each
    // moved detail ends with a line break; an old memo follows unchanged.
    const struct {
        std::map<std::string, std::string> company;
        std::string memo;
    } cases[] = {
        {{{"Tel", "03-1234-5678"}, {"Memo", "旧メモ"}}, "会社Tel : 03-1234-5678\r\n旧メモ"},
        {{{"Fax", "03-9"}, {"Yomi", "かぶしき"}, {"Mail", "a@b.jp"}},
         "会社よみ: かぶしき\r\nE-mail  : a@b.jp\r\n会社Fax : 03-9\r\n"},
        {{{"Memo", "そのまま"}}, "そのまま"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        MakeInstallation(8000, c.company);
        EXPECT_EQ(Run(&HSystemLogic::UpgradeConfig), 0);
        EXPECT_EQ(Company("Memo"), c.memo);
        for (const char* moved : {"Yomi", "Mail", "Tel", "Fax"})
            EXPECT_EQ(Company(moved), "") << moved;
        // A second run finds nothing more to move.
        EXPECT_EQ(Run(&HSystemLogic::UpgradeConfig), 0);
        EXPECT_EQ(Company("Memo"), c.memo);
    }
}

} // namespace

namespace {

TEST_F(SchemeUpgrade, TheHostedSchemeAddsTheMissingOAuthPresets)
{
    // SetUp leaves these two steps unbound, so they are bound here. Their counter,
    // "CloudSchemeVer", is separate from "SchemeVer" and ends at 3.
    GetUpgradeSteps().addGmailPreset = [] { Step("gmail"); };
    GetUpgradeSteps().addExchangeOnlinePreset = [] { Step("exchange"); };
    // Version 2 already has the first preset and lacks the second, so only "exchange" runs; a
    // missing counter is treated like version 1.
    const struct {
        int scheme;  // 0: none stored
        std::string steps;
    } cases[] = {{0, "gmail;exchange;"}, {1, "gmail;exchange;"}, {2, "exchange;"}, {3, ""}};
    for (const auto& c : cases) {
        std::map<std::string, int> config;
        if (c.scheme != 0)
            config["CloudSchemeVer"] = c.scheme;
        MakeMainStore(config, {});
        EXPECT_EQ(Run(&HSystemLogic::ExecCloudSchemeUp), 0);
        EXPECT_EQ(Steps(), c.steps) << c.scheme;
        EXPECT_EQ(ConfigValue("CloudSchemeVer"), "3");
    }
}

class EventKinds : public ConfigUpgrade {
protected:
    // The calendar store with its "Events" as names (a vector) or as menu
    // objects.
    void MakeCalendar(std::initializer_list<const char*> kinds, bool asMenus)
    {
        HSQLiteDatabase store;
        // A store left by the former case is removed, so that the new one starts without its
        // kinds.
        std::filesystem::remove(scratch / "tx5/data/calendar.odbx");
        ASSERT_TRUE(store.Create((scratch / "tx5/data/calendar.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Calendar", root), 1);
        // The same property "Events" is made either as a collection or as a vector. The upgrade
        // has to recognise the form from the object it finds.
        HObject* events = GetChildObject(root, "Events", asMenus ? IFACE_COLLECTION : IFACE_VECTOR,
                                         asMenus ? "List" : "Items");
        for (const char* kind : kinds) {
            if (asMenus) {
                HPersist* menu = store.CreateObject("Object");
                menu->SetProperty("Name", kind);
                // The colour marks the menus that were there before. Menus added by the upgrade
                // show none, which lets Kinds() tell the two apart.
                menu->SetProperty("BgColor", "#ff0000");
                ASSERT_EQ(InterfaceOf<HCollection>(events)->AddTail(menu), 1);
            } else {
                InterfaceOf<HVector>(events)->Add(HValue().SetString(kind));
            }
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // The kinds in order, a menu's colour after its name.
    std::string Kinds()
    {
        return ReadStore("calendar.odbx", [](HSQLiteDatabase& store) {
            HObject* events = store.GetObject("Calendar")->GetObject("Events");
            std::string text;
            // Each form is asked for by its interface and the one that is absent adds nothing, so
            // the same call reads the list before and after a change of form.
            if (auto* names = InterfaceOf<HVector>(events))
                for (int32_t i = 0; i < names->GetCount(); ++i)
                    text += std::string(names->GetAt(i)->GetString()) + ";";
            if (auto* menus = InterfaceOf<HCollection>(events))
                for (HIterator* it = menus->GetIterator(); it->HasNext();) {
                    HObject* menu = it->GetNext();
                    text += std::string(menu->GetProperty("Name")->GetString()) +
                            menu->GetProperty("BgColor")->GetString() + ";";
                }
            return text;
        });
    }
};

TEST_F(EventKinds, TheMissingDefaultKindsComeFirstInEitherForm)
{
    // In the first row two of the three defaults are missing. They go to the front in their fixed
    // order, while 来訪 stays where it was, before 会議. In the third row 往訪 keeps its colour, so the
    // existing menu was kept and not made again.
    const struct {
        std::initializer_list<const char*> kinds;
        bool asMenus;
        std::string after;
    } cases[] = {
        {{"来訪", "会議"}, false, "出張;往訪;来訪;会議;"},
        {{}, false, "出張;往訪;来訪;"},
        {{"往訪"}, true, "出張;来訪;往訪#ff0000;"},
        {{"出張", "往訪", "来訪"}, true, "出張#ff0000;往訪#ff0000;来訪#ff0000;"},
    };
    for (const auto& c : cases) {
        MakeInstallation(5000, {});
        MakeCalendar(c.kinds, c.asMenus);
        EXPECT_EQ(Run(&HSystemLogic::UpgradeConfig), 0);
        EXPECT_EQ(Kinds(), c.after);
    }
}

TEST_F(EventKinds, OnlySchemeOneRebuildsTheKindListAsMenus)
{
    // Both versions start from the same list of names and must end with the same kinds in the same
    // order; only the form of the list may differ.
    for (const int scheme : {1, 2}) {
        MakeMainStore({{"SchemeVer", scheme}}, {});
        MakeCalendar({"出張", "会議"}, false);
        EXPECT_EQ(Run(&HSystemLogic::ExecSchemeUp), 0);
        EXPECT_EQ(Kinds(), "出張;会議;") << scheme;
        const std::string form = ReadStore("calendar.odbx", [](HSQLiteDatabase& store) {
            // Whether the object offers the vector interface decides the form: names have it,
            // menus do not.
            return std::string(InterfaceOf<HVector>(store.GetObject("Calendar")->GetObject("Events")) ? "names" : "menus");
        });
        EXPECT_EQ(form, scheme == 1 ? "menus" : "names") << scheme;
        Steps();
    }
}

} // namespace
