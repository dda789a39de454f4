// The database application's access gate through the system's "Access"
// method: for a guest, a second user without rights and the owner (an
// editor of the database), over rules whose answers each case sets. A
// guest is sent to the login page before any code; "RecordNoThrow" never
// switches pages; without the application's rules nothing passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/db/access/HDatabaseAccessRules.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"
#include "objects/model/SharedValues.h"

namespace {

// Drives the system's "Access" method against fake rules and checks, for a guest, a second user
// and an editor, which outcome comes back. Setting and Rules answer the gate's questions from
// plain fields, so a case describes a database by filling in maps and flags. The fixture's Access
// helper picks the login user, builds the arguments and turns the result or the thrown value into
// a short text that the table can compare. Request parameters and the process-wide rules outlive a
// single call, so the tests clear them around their use. The last test runs in a child process
// because it changes the environment.
class Setting : public HDBAccessSetting {
public:
    // An invalid setting refuses by itself: the "advanced setting not valid" case turns away even
    // the owner, though no mask is filled in.
    bool valid = true;
    // Bits of the rights refused to each user: 1 read, 2 write, 4 create, 8 delete, so 3 refuses
    // reading and writing and 15 refuses all four.
    std::map<const HObject*, uint32_t> denied;  // null key: a guest
    // Rights, in the same bits, that the creator of a record keeps although the mask in denied
    // refuses them.
    uint32_t creator = 0;
    bool IsValid() override { return valid; }
    // Looking up a user who is not listed inserts a zero mask, so nothing is denied to that user.
    // One shared bit is enough to refuse: a denied mask of 3 answers true for 1 and for 2, but
    // false for 4.
    bool IsDenied(uint32_t mask, HObject* user) override { return (denied[user] & mask) != 0; }
    uint32_t GetCreatorMask() override { return creator; }
};

// Stands in for the database application. With its defaults database 3 exists, no setting
// restricts it and nobody is an editor or may create anything; each case changes only what it is
// about. The settings are borrowed pointers, so they must outlive the calls made through the gate.
class Rules : public HDatabaseAccessRules {
public:
    bool exists = true;
    bool deleted = false;
    // A null pointer here, or in the two below, means that no such setting exists.
    Setting* parent = nullptr;
    Setting* database = nullptr;
    Setting* advanced = nullptr;
    std::set<const HObject*> editors;
    std::map<uint32_t, const HObject*> creators;  // record -> creator
    bool allRecordsReadDenied = false;
    std::set<uint32_t> queryRecords;
    // A folder mapped to null exists but has no setting of its own, which differs from a folder
    // that is not in the map.
    std::map<uint32_t, Setting*> folders;
    std::set<const HObject*> folderMakers;
    std::set<const HObject*> databaseMakers;

    // Only id 3 can exist, so a request with DID 4 is the missing database even while exists is
    // true.
    bool DatabaseExists(uint32_t dbid) override { return exists && dbid == 3; }
    bool IsDatabaseDeleted(uint32_t) override { return deleted; }
    HDBAccessSetting* FindParentFolderAccess(uint32_t) override { return parent; }
    HDBAccessSetting* FindDatabaseAccess(uint32_t) override { return database; }
    HDBAccessSetting* FindAdvancedAccess(uint32_t) override { return advanced; }
    bool IsEditAllowed(uint32_t, HObject* user) override { return editors.count(user) != 0; }
    bool IsRecordCreator(uint32_t, uint32_t record, HObject* user) override
    {
        // The count comes first so that asking about an unknown record adds no entry. Without it,
        // such a record would get a null creator and a guest, who is also null, would match it.
        return creators.count(record) && creators[record] == user;
    }
    bool IsAllRecordsReadDenied(uint32_t, HObject*) override { return allRecordsReadDenied; }
    bool IsRecordInUserQuery(uint32_t, uint32_t record, HObject*) override { return queryRecords.count(record) != 0; }
    // False means that there is no such folder, and access is then left untouched. True may still
    // come with a null access, for a folder without a setting.
    bool FindFolder(uint32_t id, HDBAccessSetting*& access) override
    {
        if (!folders.count(id))
            return false;
        access = folders[id];
        return true;
    }
    bool CanCreateFolder(HObject* user) override { return folderMakers.count(user) != 0; }
    bool CanCreateDatabase(HObject* user) override { return databaseMakers.count(user) != 0; }
};

// Makes SetLoginUser callable from the fixture, so that a user can be set without going through a
// login.
class GateSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
};

enum Who { kGuest, kSecond, kOwner };

// Members are destroyed in reverse order, so the system goes before the server, and the scratch
// folder, still named as user directory until TearDown, goes after both.
class DatabaseAccessGate : public testing::Test {
protected:
    void SetUp() override
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        // The request arguments are shared by the whole process; parameters left by another test
        // would otherwise choose the database or folder here.
        GetRequestArgs().DeleteAll();
    }
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        SetUserDirectory(nullptr);
    }
    // The guest is the null user, the same null that keys the guest's entry in Setting::denied.
    HObject* UserOf(Who who) { return who == kGuest ? nullptr : who == kSecond ? &second : &owner; }

    // The outcome of "Access": "ok", "true"/"false", "login <page>",
    // "int <code>" for a plain integer, "code <code>" for an exception.
    std::string Access(Who who, std::vector<const char*> arguments, uint32_t id = 0)
    {
        system.SetLoginUser(UserOf(who));
        HArgs args;
        for (const char* argument : arguments)
            args.Add(TextValue(argument));
        // An id of 0 stands for "no record": the argument is left out, not passed as zero.
        if (id)
            args.Add(IntegerValue(static_cast<int32_t>(id)));
        try {
            const HValue* result = system.Call("Access", args);
            // True and false are recognised by the address of the shared values, so an equal value
            // held in another object would count as "ok".
            if (result == &GetTrueValue())
                return "true";
            if (result == &GetFalseValue())
                return "false";
            // Any other result counts as passed; its content is not looked at.
            return "ok";
        } catch (const char* page) {
            // A switch to another page arrives as a thrown string holding the page's name, for
            // example "Login".
            return std::string("login ") + page;
        } catch (int code) {
            // Plain integers and exceptions carry codes of the same kind, so the prefix keeps them
            // apart: "int 13722" and "code 13790" are refusals raised in different ways.
            return "int " + std::to_string(code);
        } catch (const HToolsException& error) {
            return "code " + std::to_string(error.GetCode());
        }
    }

    ScratchDirectory scratch;
    HGeneralServerLayer server;
    GateSystem system;
    HObject owner;
    HObject second;
};

// One row of the table: how to set up the rules, the request parameters, the arguments and id for
// "Access", and the expected text for each of the three users.
struct Case {
    const char* name;
    std::function<void(Rules&, HObject& owner, HObject& second)> setup;
    std::vector<std::pair<const char*, const char*>> parameters;
    std::vector<const char*> arguments;
    uint32_t id;
    const char* guest;
    const char* secondUser;
    const char* ownerUser;
};

} // namespace

TEST_F(DatabaseAccessGate, EveryKindForGuestSecondUserAndOwner)
{
    // Both settings live in the test body because the setups hand their addresses to the rules,
    // which are used after the setup has returned. The cases share them, so each setup that uses
    // one resets it first.
    Setting denyAll;
    Setting advancedCsv;
    // The owner is the only editor and the only one who may create folders and databases.
    const auto base = [](Rules& rules, HObject& owner, HObject&) {
        rules.editors = {&owner};
        rules.folderMakers = {&owner};
        rules.databaseMakers = {&owner};
    };
    // Builds a setup that refuses the mask to all three users, the owner included, so a pass must
    // come from being an editor or a creator. With mask 3 and creator mask 1, the second user, who
    // created record 7, may read it but not write it; the owner may read as an editor, yet writing
    // fails with 13723.
    const auto denying = [&](uint32_t mask, uint32_t creator) {
        // The mask and creator are captured by value since they are gone once the outer call
        // returns; the setup runs much later, in the loop.
        return [&, mask, creator](Rules& rules, HObject& owner, HObject& second) {
            denyAll = Setting();
            denyAll.denied = {{nullptr, mask}, {&second, mask}, {&owner, mask}};
            denyAll.creator = creator;
            rules.database = &denyAll;
            rules.creators = {{7, &second}};
            base(rules, owner, second);
        };
    };
    // Folder 5 refuses the guest and the second user everything; folder 6
    // has no setting.
    const auto folders = [&](Rules& rules, HObject& owner, HObject& second) {
        base(rules, owner, second);
        denyAll = Setting();
        denyAll.denied = {{nullptr, 15}, {&second, 15}};
        rules.folders = {{5, &denyAll}, {6, nullptr}};
    };
    // Only editors read every record; others the records of their queries.
    const auto queries = [&](Rules& rules, HObject& owner, HObject& second) {
        // Record 9 is in a query and record 10 is not, so 10 is refused to all but the editor. The
        // guest gets the plain code here, not the login page.
        base(rules, owner, second);
        rules.allRecordsReadDenied = true;
        rules.queryRecords = {9};
    };
    // The kind and object names appear in mixed case ("create", "DELETE", "csv") to show that case
    // does not matter. In the folder rows the parameter name can carry the id: ID 6 with Open5 is
    // judged as folder 5 and refused, while Plus5 followed by Open6 is judged as folder 6 and
    // passes.
    const std::vector<Case> cases = {
        {"nothing denied", base, {{"DID", "3"}}, {"Read", "Record"}, 7, "ok", "ok", "ok"},
        {"deleted database", [&](Rules& r, HObject& o, HObject& s) { base(r, o, s); r.deleted = true; },
         {{"DID", "3"}}, {"Read", "Record"}, 7, "code 501", "code 501", "code 501"},
        {"missing database", base, {{"DID", "4"}}, {"Write", "Record"}, 0, "code 501", "code 501", "code 501"},
        {"parent folder refuses all",
         [&](Rules& r, HObject& o, HObject& s) {
             base(r, o, s);
             denyAll = Setting();
             // The owner is left out of the mask, so only the other two are stopped by the parent
             // folder.
             denyAll.denied = {{nullptr, 15}, {&s, 15}};
             r.parent = &denyAll;
         },
         {{"DID", "3"}}, {"Read", "Record"}, 0, "login Login", "code 13792", "ok"},
        {"read denied, editors read", denying(1, 0), {{"DID", "3"}}, {"Read", "Record"}, 7, "login Login", "int 13722",
         "ok"},
        {"read kept by the creator", denying(3, 1), {{"DID", "3"}}, {"Read", "Record"}, 7, "login Login", "ok",
         "ok"},
        {"creator mask without a record", denying(1, 1), {{"DID", "3"}}, {"Read", "Record"}, 0, "login Login", "ok",
         "ok"},
        {"not the record's creator", denying(1, 1), {{"DID", "3"}}, {"Read", "Record"}, 8, "login Login",
         "int 13722", "ok"},
        {"write not kept by the creator", denying(3, 1), {{"DID", "3"}}, {"Write", "Record"}, 7, "login Login",
         "int 13723", "int 13723"},
        {"create denied", denying(4, 0), {{"DID", "3"}}, {"create", "record"}, 0, "login Login", "int 13724",
         "int 13724"},
        {"delete denied", denying(8, 0), {{"DID", "3"}}, {"DELETE", "Record"}, 7, "login Login", "int 13725",
         "int 13725"},
        {"no-throw read of a denied record", denying(1, 0), {{"DID", "3"}}, {"Read", "RecordNoThrow"}, 8, "false",
         "false", "true"},
        {"records outside the user's queries", queries, {{"DID", "3"}}, {"Read", "Record"}, 10, "int 13722",
         "int 13722", "ok"},
        {"a record in a query", queries, {{"DID", "3"}}, {"Read", "Record"}, 9, "ok", "ok", "ok"},
        {"advanced CSV denied",
         [&](Rules& r, HObject& o, HObject& s) {
             base(r, o, s);
             advancedCsv = Setting();
             advancedCsv.denied = {{nullptr, 1}, {&s, 1}};
             r.advanced = &advancedCsv;
         },
         {{"DID", "3"}}, {"Advanced", "csv"}, 0, "login Login", "int 13871", "ok"},
        {"advanced without a setting", base, {{"DID", "3"}}, {"Advanced", "DownloadAttach"}, 0, "ok", "ok", "ok"},
        {"advanced setting not valid",
         [&](Rules& r, HObject& o, HObject& s) {
             base(r, o, s);
             advancedCsv = Setting();
             // No user is denied anything, so the refusal comes from the validity flag alone.
             advancedCsv.valid = false;
             r.advanced = &advancedCsv;
         },
         {{"DID", "3"}}, {"Advanced", "RecordCopy"}, 0, "login Login", "int 13876", "int 13876"},
        {"XML when reading asks for a login", denying(1, 0), {{"DID", "3"}}, {"Advanced", "XML"}, 0, "code 13875",
         "int 13722", "ok"},
        {"folder denied",
         folders,
         {{"ID", "5"}}, {"Read", "Folder"}, 0, "login Login", "code 13790", "ok"},
        {"folder tree opened", folders,
         {{"ID", "5"}, {"plus", "1"}}, {"Read", "Folder"}, 0, "ok", "ok", "ok"},
        {"folder named by Open", folders,
         {{"ID", "6"}, {"Open5", "1"}}, {"Read", "Folder"}, 0, "login Login", "code 13790", "ok"},
        {"the last Plus wins", folders,
         {{"ID", "6"}, {"Plus5", "1"}, {"Open6", "1"}}, {"Read", "Folder"}, 0, "ok", "ok", "ok"},
        {"a missing folder", base, {{"ID", "99"}}, {"Read", "Folder"}, 0, "ok", "ok", "ok"},
        {"folder creation", base, {{"ID", "99"}}, {"Write", "Folder"}, 0, "login Login", "code 13793", "ok"},
        {"database edit", base, {{"DID", "3"}}, {"Write", "Database"}, 0, "login Login", "code 13776", "ok"},
        {"edit of a deleted database", [&](Rules& r, HObject& o, HObject& s) { base(r, o, s); r.deleted = true; },
         {{"DID", "3"}}, {"Write", "Database"}, 0, "code 501", "code 501", "code 501"},
        {"database creation", base, {{"ID", "99"}}, {"Create", "Database"}, 0, "login Login", "code 13794", "ok"},
        {"the command line (this test program)", base, {}, {"CommandLine"}, 0, "ok", "ok", "ok"},
        {"an object not listed", denying(15, 0), {{"DID", "3"}}, {"Read", "Other"}, 0, "ok", "ok", "ok"},
        {"the general layer's kinds", base, {}, {"Login"}, 0, "login Login", "ok", "ok"},
    };
    for (const Case& c : cases) {
        // Removes the parameters of the previous case; a leftover "Open5" would redirect a later
        // folder case.
        GetRequestArgs().DeleteAll();
        for (const auto& [name, value] : c.parameters)
            GetRequestArgs().Add(name)->GetValue().SetString(value);
        Rules rules;
        c.setup(rules, owner, second);
        system.GetDatabaseAccessGate().SetRules(&rules);
        // The three users are asked in turn over the same rules, so the answers differ only by who
        // is logged in.
        EXPECT_EQ(Access(kGuest, c.arguments, c.id), c.guest) << c.name << " (guest)";
        EXPECT_EQ(Access(kSecond, c.arguments, c.id), c.secondUser) << c.name << " (second user)";
        EXPECT_EQ(Access(kOwner, c.arguments, c.id), c.ownerUser) << c.name << " (owner)";
        // The rules are local to this pass of the loop; the gate must let go of them before they
        // are destroyed.
        system.GetDatabaseAccessGate().SetRules(nullptr);
    }
}

TEST_F(DatabaseAccessGate, WithoutTheApplicationsRulesNothingPasses)
{
    GetRequestArgs().Add("DID")->GetValue().SetString("3");
    // The owner is used and the database id is valid, so the refusal can only come from the rules
    // being absent. The no-throw kind answers false in the same situation.
    for (std::vector<const char*> arguments : std::vector<std::vector<const char*>>{
             {"Read", "Record"}, {"Write", "Database"}, {"Read", "Folder"}, {"Create", "Database"}, {"Advanced", "CSV"}})
        EXPECT_EQ(Access(kOwner, arguments, 7), "code 501") << arguments[0] << " " << arguments[1];
    EXPECT_EQ(Access(kOwner, {"Read", "RecordNoThrow"}, 7), "false");
}

// The program builds its system object, and with it the gate, before it
// binds the application's rules.
TEST_F(DatabaseAccessGate, RulesBoundAfterTheGateWasMadeAreUsed)
{
    GetRequestArgs().Add("DID")->GetValue().SetString("3");
    Rules rules;
    // The fixture has already built the system, and this gate gets no rules of its own, so the
    // answer "true" shows that the process-wide rules are looked up when the call is made.
    HDatabaseAccessGate::SetProcessRules(&rules);
    const std::string answer = Access(kOwner, {"Read", "RecordNoThrow"}, 7);
    // Unbound before the checks, so that no pointer to the local rules is left behind for other
    // tests.
    HDatabaseAccessGate::SetProcessRules(nullptr);
    EXPECT_EQ(answer, "true");
    EXPECT_EQ(Access(kOwner, {"Read", "RecordNoThrow"}, 7), "false");
}

TEST_F(DatabaseAccessGate, RightsOtherThanTheFourSingleOnesAreNotChecked)
{
    HDatabaseAccessGate& gate = system.GetDatabaseAccessGate();
    // Zero, two combined masks and a bit above the four: each returns 0 although no rules are
    // bound, whereas the single right 1 gets as far as needing them and throws 501.
    for (uint32_t right : {0u, 3u, 15u, 16u})
        EXPECT_EQ(gate.CheckDatabaseRight(right, 3, 7, nullptr), 0) << right;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { gate.CheckDatabaseRight(1, 3, 7, nullptr); }), 501) << "no rules";
}

TEST(DatabaseAccessGateOfTheWeb, CommandLineKindIsRefusedToAWebRequest)
{
    ScratchDirectory scratch;
    // The child keeps the changed environment and its own server and system objects away from the
    // other tests; only the code comes back, as text.
    const std::string answer = TextFromChildProcess([&] {
        // Set before the server and system are built, so that both exist only as part of a web
        // request. Without this variable the same kind passes, as the table's command line case
        // shows.
        setenv("REQUEST_METHOD", "GET", 1);
        SetUserDirectory((scratch.Path() + "/").c_str());
        HGeneralServerLayer server;
        GateSystem system;
        HArgs args;
        args.Add(TextValue("commandline"));
        return std::to_string(ThrownCode<HToolsException>([&] { system.Call("Access", args); }));
    });
    EXPECT_EQ(answer, "10103");
}
