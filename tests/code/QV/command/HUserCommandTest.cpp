// The command object "User" as the user and group administration pages call
// it, one request per step in a scratch installation: every name in any
// letter case, too few arguments changing nothing, every change refused to
// all but the administrator's posted form, an administrator who may not
// delete himself, the password form's unchanged placeholders, and the
// mobile settings of the user himself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "UserCommandFixture.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/files/HFile.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Runs the user and group commands through a fixture that plays one request per call and gives
// back the answer as text: the value, "(null)", or "code <n>" for a refusal. The tests then read
// the stores, the admin file and the folders of the scratch installation to see what really
// changed. Steps within a test build on each other, since a group or user made by one call is what
// the next one edits or deletes. Snapshots of the store rows, taken just before a group of calls,
// show that refused calls wrote nothing. The last test also covers a job that closes the stores in
// mid-request.
TEST_F(UserCommands, NamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    ExpectEveryRowFound("User");
    // No user or group may have this id: the cases rely on the lookup failing, so that the 501
    // comes from the handler and not from an unmatched name.
    const uint32_t none = 999999;
    // Each call reaches its handler, which the answer shows: most by the
    // refusal of an id that names nothing (501).
    const struct {
        const char* method;
        Actor actor;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* answer;  // "#": an id above 0
    } cases[] = {
        {"add", kAdmin, {{"Password", TextValue("x")}}, {}, "code 10201"},
        {"MODIFY", kAdmin, {{"Retype", TextValue("x")}}, {}, "code 10201"},
        {"modifyusergroup", kAdmin, {{"ID", IdValue(none)}}, {}, "code 501"},
        {"INIT", kAdmin, {}, {IdValue(userIDs["taro"])}, "1"},
        {"delete", kAdmin, {{"ID", IdValue(none)}}, {IntegerValue(1)}, "code 501"},
        {"deleteMULTI", kAdmin, {{"UID", IdValue(none)}}, {}, "code 501"},
        {"DeleteAll", kGuest, {}, {}, "code 10102"},
        {"ADDGROUP", kAdmin, {{"Name", TextValue("Dev")}}, {}, "#"},
        {"modifygroup", kAdmin, {{"GID", IdValue(none)}, {"Name", TextValue("x")}}, {}, "code 501"},
        {"DELETEGROUP", kAdmin, {{"GID", IdValue(none)}}, {}, "code 501"},
        {"DeleteMultiGroup", kAdmin, {{"GID", IdValue(none)}}, {}, "code 501"},
        {"deleteallgroup", kGuest, {}, {}, "code 10102"},
        {"IMPORTcsv", kAdmin, {{"fencoding", TextValue("UTF-8")}}, {}, "code 10302"},
        {"importgroupcsv", kAdmin, {{"fencoding", TextValue("UTF-8")}}, {}, "code 10302"},
        {"IMPORTDATA", kAdmin, {}, {}, "(null)"},
        {"addgrouplink", kAdmin, {{"GID", IdValue(none)}}, {}, "code 501"},
        {"MODIFYGROUPLINK", kAdmin, {{"GID", IdValue(none)}, {"ID", IntegerValue(1)}}, {}, "code 501"},
        {"getuidfromname", kUser, {}, {TextValue("taro")}, "#"},
        {"SETNOTIFYSMART", kAdmin, {{"ID", IdValue(none)}}, {}, "code 501"},
        {"setpushconfig", kGuest, {}, {}, "(null)"},
        // Unknown names and names with something around them.
        {"Adds", kAdmin, {{"Password", TextValue("x")}}, {}, "(null)"},
        {"Add ", kAdmin, {{"Password", TextValue("x")}}, {}, "(null)"},
        {"", kAdmin, {}, {}, "(null)"},
        {"User", kAdmin, {}, {}, "(null)"},
        // Too few arguments, or one of an unusable kind.
        {"GetSearch", kAdmin, {}, {}, "(null)"},
        {"GetSearch", kAdmin, {}, {TextValue("Users")}, "(null)"},
        {"GetUIDFromName", kAdmin, {}, {}, "(null)"},
    };
    // The rows run in order against one installation and some of them succeed: "INIT" renews
    // taro's personal data and "ADDGROUP" leaves a group "Dev" behind.
    for (const auto& c : cases) {
        const std::string answer = Answer(c.actor, "User", c.method, c.parameters, c.arguments);
        // A new id cannot be known beforehand, so "#" accepts any positive number. A refusal such
        // as "code 501" starts with a letter, which atoi turns into 0, so it fails here and its
        // text is printed.
        if (std::string(c.answer) == "#")
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.method << ": " << answer;
        else
            EXPECT_EQ(answer, c.answer) << c.method;
    }
    // GetSearch answers an object, which has no useful text form, so this call is made by hand
    // inside the request and reduced to "(object)" or "(none)" before the request ends.
    EXPECT_EQ(InRequest(kAdmin,
                        [] {
                            HArgs args;
                            args.Add(HValue().SetObject(GetQVSystem()->GetObject("Users")));
                            const HValue* answer = GetQVSystem()->GetObject("Command")->GetObject("User")->Call("getSEARCH", args);
                            return std::string(answer->GetObject() ? "(object)" : "(none)");
                        }),
              "(object)");

    // None of the calls without what they need changed a store.
    const std::map<std::string, std::string> before = StoreRows();
    // Each row lacks one thing its method needs: Add without "Retype", Add with numbers in place
    // of password texts, Modify without "Password", the two queries without arguments, and a name
    // that is no method. The snapshot is taken only now because the table above has itself added a
    // group.
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    } unchanged[] = {
        {"Add", {{"Name", TextValue("New")}, {"Account", TextValue("new")}, {"Password", TextValue("p")}}, {}},
        {"Add", {{"Name", TextValue("New")}, {"Password", IntegerValue(1)}, {"Retype", IntegerValue(1)}}, {}},
        {"Modify", {{"ID", IdValue(userIDs["taro"])}, {"Name", TextValue("T")}, {"Retype", TextValue("p")}}, {}},
        {"GetSearch", {}, {}},
        {"GetUIDFromName", {}, {}},
        {"Adds", {{"Name", TextValue("New")}, {"Password", TextValue("p")}, {"Retype", TextValue("p")}}, {}},
    };
    // The answers are ignored here; only the stores count, compared once after all the rows have
    // run.
    for (const auto& c : unchanged)
        Answer(kAdmin, "User", c.method, c.parameters, c.arguments);
    EXPECT_EQ(StoreRows(), before);

    // The answer is the shared result value, which the next call overwrites.
    EXPECT_EQ(InRequest(kAdmin,
                        [&] {
                            HObject* user = GetQVSystem()->GetObject("Command")->GetObject("User");
                            HArgs first;
                            first.Add(TextValue("taro"));
                            const HValue* answer = user->Call("GetUIDFromName", first);
                            // The text has to be copied now. After the second call the same
                            // pointer reads hanako's id, which is what the line returned below
                            // shows: taro's id, hanako's id, "same".
                            const std::string before = answer->GetString();
                            HArgs second;
                            second.Add(TextValue("hanako"));
                            const HValue* next = user->Call("GetUIDFromName", second);
                            return before + " " + answer->GetString() + " " + (next == answer ? "same" : "other");
                        }),
              Id(userIDs["taro"]) + " " + Id(userIDs["hanako"]) + " same");
}

// Each change is first tried through the fixture's check, which must leave users, groups and
// import files as they were. Afterwards some of the same calls are made as the administrator, to
// show that they do work and that the refusals were not caused by bad parameters.
TEST_F(UserCommands, EveryChangeOfUsersAndGroupsIsTheAdministratorsPostedForm)
{
    const std::string taro = Id(userIDs["taro"]);
    const std::string hanako = Id(userIDs["hanako"]);
    const HValue group = IdValue(sales);
    // The imports need their files in place: in the first test, without them, even the
    // administrator gets 10302. Only with the files there does a refusal speak about the caller.
    // Binary mode keeps the line ends as written.
    std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    std::ofstream(scratch / "tx5/file/Quaden/Group", std::ios::binary) << ",Imported\r\n";
    std::ofstream(scratch / "tx5/file/Quaden/User", std::ios::binary) << ",Imported,imported\r\n";
    // The calls are wrapped in functions so that the check can run them inside requests of its own
    // choosing. The text beside each one only labels a failure.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"Add",
         [] {
             Call("User", "Add",
                  {{"Name", TextValue("New")}, {"Account", TextValue("new")}, {"Password", TextValue("pass-word1")},
                   {"Retype", TextValue("pass-word1")}});
         }},
        {"Modify",
         [&] {
             Call("User", "Modify",
                  {{"ID", IdValue(userIDs["taro"])}, {"Name", TextValue("T")}, {"Account", TextValue("taro")},
                   {"Password", TextValue("pass-word1")}, {"Retype", TextValue("pass-word1")}});
         }},
        {"ModifyUserGroup",
         [&] { Call("User", "ModifyUserGroup", {{"ID", IdValue(userIDs["taro"])}, {"GID", group}}); }},
        {"Init", [&] { Call("User", "Init", {}, {IdValue(userIDs["taro"])}); }},
        {"Delete", [&] { Call("User", "Delete", {{"ID", IdValue(userIDs["hanako"])}}, {IntegerValue(0)}); }},
        {"DeleteMulti", [&] { Call("User", "DeleteMulti", {{"UID", IdValue(userIDs["hanako"])}}); }},
        {"DeleteAll", [] { Call("User", "DeleteAll"); }},
        {"AddGroup", [&] { Call("User", "AddGroup", {{"Name", TextValue("Dev")}, {"UID", IdValue(userIDs["taro"])}}); }},
        {"ModifyGroup",
         [&] { Call("User", "ModifyGroup", {{"GID", group}, {"Name", TextValue("S")}, {"UID", IdValue(userIDs["taro"])}}); }},
        {"DeleteGroup", [&] { Call("User", "DeleteGroup", {{"GID", group}}); }},
        {"DeleteMultiGroup", [&] { Call("User", "DeleteMultiGroup", {{"GID", group}}); }},
        {"DeleteAllGroup", [] { Call("User", "DeleteAllGroup"); }},
        {"ImportCSV", [] { Call("User", "ImportCSV", {{"fencoding", TextValue("UTF-8")}}); }},
        {"ImportGroupCSV", [] { Call("User", "ImportGroupCSV", {{"fencoding", TextValue("UTF-8")}}); }},
        {"Modify (suspending)",
         [&] {
             // The placeholders stand in for the password, so suspension is the point of this
             // form; everything else repeats what hanako already has.
             Call("User", "Modify",
                  {{"ID", IdValue(userIDs["hanako"])}, {"Name", TextValue("hanako")}, {"Account", TextValue("hanako")},
                   {"Password", TextValue(kKeep)}, {"Retype", TextValue(kKeepRetype)}, {"Suspend", IntegerValue(1)}});
         }},
        // Another user's mobile setting.
        {"SetNotifySmart",
         [&] { Call("User", "SetNotifySmart", {{"ID", IdValue(userIDs["hanako"])}, {"NotifySmart", IntegerValue(1)}}); }},
    };
    // Both texts list names in store order with the linked ids in brackets, each id followed by a
    // comma. With Sales as id 5, a member taro would read "taro[5,];", and without groups
    // "taro[];".
    const std::string users = Users();
    const std::string groups = Groups();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ExpectOnlyTheAdministratorsForm(change);
    }
    // Compared once after the whole list, so a change that slipped through in any row shows up
    // here even if a later row followed it.
    EXPECT_EQ(Users(), users);
    EXPECT_EQ(Groups(), groups);
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Quaden/Group")) << "a refused import removed its file";
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Quaden/User")) << "a refused import removed its file";

    // The administrator's form does each of them.
    EXPECT_EQ(Answer(kAdmin, "User", "ModifyUserGroup", {{"ID", IdValue(userIDs["taro"])}, {"GID", group}}), "(null)");
    // Argument 0 keeps the check on deleting oneself switched on; hanako is not the caller, so the
    // deletion goes through.
    EXPECT_EQ(Answer(kAdmin, "User", "Delete", {{"ID", IdValue(userIDs["hanako"])}}, {IntegerValue(0)}), "(null)");
    EXPECT_EQ(Users(), "admin[];taro[" + Id(sales) + ",];");
    // For this import "0" is the answer of a run that worked, as the next line proves: the row
    // ",Imported" with its empty first column became a new group.
    EXPECT_EQ(Answer(kAdmin, "User", "ImportGroupCSV", {{"fencoding", TextValue("UTF-8")}}), "0");
    // Sales names taro although only his user form was sent: membership is visible from both
    // sides, so a change to one has to reach the other.
    EXPECT_EQ(Groups(), "Sales[" + taro + ",];Imported[];");
    // Sales still has taro as a member at this point. That is needed for the last check, which
    // would prove nothing with an empty group.
    EXPECT_EQ(Answer(kAdmin, "User", "DeleteMultiGroup", {{"GID", group}}), "(null)");
    EXPECT_EQ(Groups(), "Imported[];");
    EXPECT_EQ(Users(), "admin[];taro[];") << "a deleted group leaves no membership";
}

// Follows one user from his creation through a refused duplicate, a change that keeps the password
// and one that replaces it. The stored digest is kept from step to step, because comparing it is
// the only way to tell whether a password changed.
TEST_F(UserCommands, UsersAreAddedAndChangedFromTheirForm)
{
    const std::string added = Answer(kAdmin, "User", "Add",
                                     {{"Name", TextValue("Jiro")},
                                      {"Account", TextValue("jiro")},
                                      {"Mail", TextValue("jiro@example.com")},
                                      {"Password", TextValue("first-pass1")},
                                      {"Retype", TextValue("first-pass1")},
                                      {"GID", IdValue(sales)},
                                      {"FirstGID", IdValue(sales)}});
    // Add answers the new user's id. A refusal text gives 0 here, and the assertion then stops the
    // test, since everything below works on this id.
    const uint32_t jiro = static_cast<uint32_t>(std::atoi(added.c_str()));
    ASSERT_GT(jiro, 0U) << added;
    EXPECT_EQ(Users(), "admin[];taro[];hanako[];jiro[" + Id(sales) + ",];");
    EXPECT_EQ(Stored(jiro, "Mail"), "jiro@example.com");
    // Kept for the comparisons below: equal after the placeholders, different after a new
    // password. The search for the plain text shows that the password is not stored readably in
    // this property.
    const std::string digest = Stored(jiro, "_md5");
    EXPECT_EQ(digest.find("first-pass1"), std::string::npos);

    // A second user of the same account is refused, and nothing is added.
    EXPECT_EQ(Answer(kAdmin, "User", "Add",
                     {{"Name", TextValue("Other")}, {"Account", TextValue("jiro")}, {"Password", TextValue("p-a-s-s1")},
                      {"Retype", TextValue("p-a-s-s1")}}),
              "code 14101");
    EXPECT_EQ(Users(), "admin[];taro[];hanako[];jiro[" + Id(sales) + ",];");

    // The form that shows a stored password sends the placeholders, which
    // keep it; the other values change.
    EXPECT_EQ(Answer(kAdmin, "User", "MODIFY",
                     {{"ID", IdValue(jiro)},
                      {"Name", TextValue("Jiro2")},
                      {"Account", TextValue("jiro")},
                      {"Password", TextValue(kKeep)},
                      {"Retype", TextValue(kKeepRetype)}}),
              "(null)");
    // The name must have changed too; otherwise an equal digest could simply mean that the form
    // was not stored at all.
    EXPECT_EQ(Stored(jiro, "Name"), "Jiro2");
    EXPECT_EQ(Stored(jiro, "_md5"), digest) << "the placeholders changed the password";
    EXPECT_EQ(Users(), "admin[];taro[];hanako[];jiro[];") << "no GID leaves no membership";
    // A new password replaces the digest; the answers never carry it.
    const std::string answer = Answer(kAdmin, "User", "Modify",
                                      {{"ID", IdValue(jiro)},
                                       {"Name", TextValue("Jiro2")},
                                       {"Account", TextValue("jiro")},
                                       {"Password", TextValue("second-pass2")},
                                       {"Retype", TextValue("second-pass2")}});
    EXPECT_EQ(answer, "(null)");
    // The name and account were sent unchanged, so the different digest can only come from the new
    // password.
    EXPECT_NE(Stored(jiro, "_md5"), digest);
    EXPECT_EQ(Stored(jiro, "_md5").find("second-pass2"), std::string::npos);
    // Without a "Retype" the password rule cannot be applied: refused even
    // with a password; an empty one goes on to the password rules.
    EXPECT_EQ(Answer(kAdmin, "User", "Modify", {{"ID", IdValue(jiro)}, {"Password", TextValue("x")}}), "code 10201");
    // Only 10201 is ruled out, without fixing what is answered instead: a "Retype" that is present
    // but empty counts as sent and gets past the refusal for a missing one.
    EXPECT_NE(Answer(kAdmin, "User", "Modify",
                     {{"ID", IdValue(jiro)}, {"Name", TextValue("Jiro3")}, {"Account", TextValue("jiro")},
                      {"Password", TextValue(kKeep)}, {"Retype", TextValue("")}}),
              "code 10201");
}

// With his own id in the admin file the administrator is refused with 14104, alone or in a list,
// and the stores stay as they are. Argument 1 to Delete lifts that check.
TEST_F(UserCommands, AListedAdministratorDoesNotDeleteHimself)
{
    const std::string admin = Id(userIDs["admin"]);
    const std::string taro = Id(userIDs["taro"]);
    // The admin file now lists the administrator by id. This line alone separates the case from
    // the next test, where the same deletions succeed.
    WriteAdminFile(admin + "\r\n");
    const std::map<std::string, std::string> before = StoreRows();
    // Delete is tried with argument 0 and with none, since leaving the argument out must not
    // switch the check off. DeleteMulti gets taro before the administrator, so a check made while
    // deleting would already have lost taro.
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
    } refused[] = {
        {"Delete", {{"ID", IdValue(userIDs["admin"])}}, {IntegerValue(0)}},
        {"Delete", {{"ID", IdValue(userIDs["admin"])}}, {}},
        // The check comes before any of the list is deleted.
        {"DeleteMulti", {{"UID", IdValue(userIDs["taro"])}, {"UID", IdValue(userIDs["admin"])}}, {}},
    };
    // A refused request yields its code alone; only a completed one has " logged in" or " logged
    // out" added to its answer.
    for (const auto& c : refused)
        EXPECT_EQ(AnswerAndLogin(kAdmin, c.method, c.parameters, c.arguments), "code 14104") << c.method;
    EXPECT_EQ(StoreRows(), before);

    // Deleting another user does not end the login.
    EXPECT_EQ(AnswerAndLogin(kAdmin, "Delete", {{"ID", IdValue(userIDs["taro"])}}, {IntegerValue(0)}),
              "(null) logged in");
    // With argument 1 the check is skipped and the login stays.
    EXPECT_EQ(AnswerAndLogin(kAdmin, "Delete", {{"ID", IdValue(userIDs["admin"])}}, {IntegerValue(1)}),
              "(null) logged in");
    // taro went with the first deletion and the administrator with the second, so hanako is the
    // only one left.
    EXPECT_EQ(Users(), "hanako[];");
}

// Where the access lines say "All" or there are none, no user is listed as administrator, so the
// one logged in may delete himself. His login ends with his record, in contrast to argument 1 in
// the test before, which leaves him logged in.
TEST_F(UserCommands, DeletingHimselfEndsTheLoginWhereTheAdministrationIsOpen)
{
    const std::string admin = Id(userIDs["admin"]);
    const std::string taro = Id(userIDs["taro"]);
    // The parameters are built once, before any case runs, so they rely on every rebuilt
    // installation giving the users the same ids.
    const struct {
        const char* access;  // the admin file's access lines
        const char* method;
        Parameters parameters;
        const char* users;
    } cases[] = {
        {"All\r\n", "Delete", {{"ID", IdValue(userIDs["admin"])}}, "taro[];hanako[];"},
        {"", "Delete", {{"ID", IdValue(userIDs["admin"])}}, "taro[];hanako[];"},
        {"All\r\n", "DeleteMulti", {{"UID", IdValue(userIDs["taro"])}, {"UID", IdValue(userIDs["admin"])}}, "hanako[];"},
    };
    for (const auto& c : cases) {
        // Every case deletes the administrator, so each needs an installation of its own. The
        // admin file is written after the rebuild to belong to the new one.
        MakeInstallation();
        WriteAdminFile(c.access);
        EXPECT_EQ(AnswerAndLogin(kAdmin, c.method, c.parameters), "(null) logged out") << c.method << c.access;
        EXPECT_EQ(Users(), c.users) << c.method << c.access;
    }
}

// DeleteAll takes the caller along with everybody else, so the login ends. The admin file is
// rewritten as well: an access list naming a user id would otherwise point to nobody.
TEST_F(UserCommands, DeletingAllUsersOpensTheAdministrationToAll)
{
    WriteAdminFile(Id(userIDs["admin"]) + "\r\nUser\r\n");
    EXPECT_EQ(AnswerAndLogin(kAdmin, "DeleteAll", {}), "(null) logged out");
    EXPECT_EQ(Users(), "");
    // Both access lines written above, the administrator's id and "User", have given way to the
    // single line "All"; the first line of the file is untouched.
    EXPECT_EQ(AdminFile(), "digest:5\r\nAll\r\n") << "the password stays, the access list is open to all";
}

// Takes a group through adding, changing and deletion, and a link shared in it through its access
// rules. The members matter throughout: they are replaced as a whole by each form, and they alone
// decide who may touch the links.
TEST_F(UserCommands, GroupsTheirMembersAndTheirLinks)
{
    const std::string taro = Id(userIDs["taro"]);
    const std::string hanako = Id(userIDs["hanako"]);
    const std::string added =
        Answer(kAdmin, "User", "AddGroup",
               {{"Name", TextValue("Dev")}, {"UID", IdValue(userIDs["taro"])}, {"UID", IdValue(userIDs["hanako"])}});
    const uint32_t dev = static_cast<uint32_t>(std::atoi(added.c_str()));
    ASSERT_GT(dev, 0U) << added;
    // Two "UID" parameters of the same name make two members, in the order they were sent. Sales
    // was there before and has none.
    EXPECT_EQ(Groups(), "Sales[];Dev[" + taro + "," + hanako + ",];");
    EXPECT_EQ(Answer(kAdmin, "User", "ModifyGroup", {{"GID", IdValue(dev)}, {"Name", TextValue("Devs")}}), "(null)");
    EXPECT_EQ(Groups(), "Sales[];Devs[];") << "no UID leaves the group without members";
    // taro is put back because the link steps need a member: kUser logs in as taro, and with the
    // group left empty he would be refused like the others.
    EXPECT_EQ(Answer(kAdmin, "User", "ModifyGroup",
                     {{"GID", IdValue(dev)}, {"Name", TextValue("Devs")}, {"UID", IdValue(userIDs["taro"])}}),
              "(null)");

    // A link shared in a group: its members only.
    const Parameters link = {{"GID", IdValue(dev)}, {"Name", TextValue("Wiki")}, {"URL", TextValue("https://wiki.example/")}};
    EXPECT_EQ(Answer(kGuest, "User", "AddGroupLink", link), "code 10102");
    // The administrator is not a member of the group and gets 10103. His role opens no exception
    // here, while a guest fails earlier with 10102 for not being logged in.
    EXPECT_EQ(Answer(kAdmin, "User", "AddGroupLink", link), "code 10103");
    const std::string linkID = Answer(kUser, "User", "AddGroupLink", link);
    EXPECT_GT(std::atoi(linkID.c_str()), 0) << linkID;
    // The link id goes back as the text that AddGroupLink answered, the way a form field would
    // carry it.
    Parameters changed = {{"GID", IdValue(dev)}, {"ID", TextValue(linkID.c_str())}, {"Name", TextValue("Wiki2")},
                          {"URL", TextValue("https://wiki.example/2")}};
    EXPECT_EQ(Answer(kAdmin, "User", "ModifyGroupLink", changed), "code 10103");
    EXPECT_EQ(Answer(kUser, "User", "ModifyGroupLink", changed), "1");
    // The answer "1" alone does not show what was stored, so the name is read from the store
    // itself, along the path from the group to its "Bookmark" and on to "Links".
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            HObject* group = InterfaceOf<HCollection>(store.GetObject("Groups"))->GetByID(dev);
                            HObject* links = group->GetObject("Bookmark")->GetObject("Links");
                            HObject* one = InterfaceOf<HCollection>(links)->GetByID(
                                static_cast<uint32_t>(std::atoi(linkID.c_str())));
                            return std::string(one->GetProperty("Name")->GetString());
                        }),
              "Wiki2");

    EXPECT_EQ(Answer(kAdmin, "User", "DeleteGroup", {{"GID", IdValue(sales)}}), "(null)");
    EXPECT_EQ(Answer(kAdmin, "User", "DeleteAllGroup"), "(null)");
    EXPECT_EQ(Groups(), "");
    // taro belonged to Devs until DeleteAllGroup, so his empty brackets show that this call clears
    // memberships too, and that no user is lost with a group.
    EXPECT_EQ(Users(), "admin[];taro[];hanako[];");
}

// A name is found only when it matches in full and in case. No match answers "0", which is no
// valid id, so callers have to test for it; only a guest gets a refusal.
TEST_F(UserCommands, UserIdsByTheirExactName)
{
    // The name gets a space and capitals, so that a lookup by other case and one by the first word
    // can both be told from the exact one. As answers the request's exit code, 0 when it ran
    // through.
    ASSERT_EQ(As(kAdmin,
                 [&] {
                     HCollection* users = InterfaceOf<HCollection>(GetQVSystem()->GetObject("Users"));
                     users->GetByID(userIDs["taro"])->SetProperty("Name", "Taro Yamada");
                 }),
              0);
    // "taro yamada" differs only in case and "Taro" is only the beginning, and both answer "0".
    // The empty name must not match anybody either.
    const struct {
        Actor actor;
        const char* name;
        std::string answer;
    } cases[] = {
        {kUser, "Taro Yamada", Id(userIDs["taro"])},
        {kUser, "taro yamada", "0"},
        {kUser, "Taro", "0"},
        {kUser, "", "0"},
        {kGuest, "Taro Yamada", "code 10102"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.actor, "User", "GetUIDFromName", {}, {TextValue(c.name)}), c.answer) << c.name;
}

// A user may change his own mobile settings without being the administrator; the refusal for
// another user's is in the list of changes above. The push settings have a path of their own,
// since they are stored from a GET request as well.
TEST_F(UserCommands, MobileSettingsOfTheUserHimself)
{
    const std::string taro = Id(userIDs["taro"]);
    EXPECT_EQ(Answer(kUser, "User", "SetNotifySmart", {{"ID", IdValue(userIDs["taro"])}, {"NotifySmart", IntegerValue(1)}}),
              "(null)");
    EXPECT_EQ(Stored(userIDs["taro"], "NotifySmart"), "1");

    // The push settings are stored also from a GET request, which opens
    // the main store for reading.
    const auto pushConfig = [&](TestRootSystem& system) {
        system.LogIn(userIDs["taro"]);
        GetRequestArgs().Add("ScheduleOfOneDay")->GetValue() = IntegerValue(1);
        GetRequestArgs().Add("TodayNotifyTime")->GetValue() = ParsedValue("tm.8.30.0");
        Note(Call("User", "SetPushConfig"));
    };
    // Notes are collected in a file and compared as a whole below, so lines of earlier requests
    // have to go first.
    std::filesystem::remove(scratch / "notes");
    EXPECT_EQ(RunRequest(HServer::kGet, {}, pushConfig), 0);
    EXPECT_EQ(Notes(), "(null)\n");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [&](HSQLiteDatabase& store) {
                            // Read from the store after the request has ended, which proves that
                            // the settings were written and not merely held in memory by the
                            // request that set them.
                            HObject* user = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs["taro"]);
                            HObject* config = user->GetObject("PushConfig");
                            if (!config)
                                return std::string("(none)");
                            // One text form at a time: they share a buffer.
                            std::string text = config->GetProperty("ScheduleOfOneDay")->GetString();
                            text += " ";
                            text += config->GetProperty("TodayNotifyTime")->GetString();
                            return text;
                        }),
              "1 tm.8.30.0");
    // A guest stores nothing.
    const std::map<std::string, std::string> before = StoreRows();
    // The guest gets the same "(null)" as a user whose settings were stored, so the answer cannot
    // tell the two apart; only the unchanged rows do.
    EXPECT_EQ(Answer(kGuest, "User", "SetPushConfig", {{"ScheduleOfOneDay", IntegerValue(1)}}), "(null)");
    EXPECT_EQ(StoreRows(), before);
}

} // namespace

namespace {

// Suspending sets a logout time beside the flag, and letting the user in again removes the flag
// alone. Both are checked after every step, because a logout time that was cleared or set back
// would make old cookies valid again.
TEST_F(UserCommands, SuspendingAUserEndsHisLoginCookies)
{
    // Sends the complete form with the values the user already has and the password placeholders,
    // so that "Suspend" is the only thing that differs between calls.
    const auto modify = [&](const char* account, int suspend) {
        return Answer(kAdmin, "User", "Modify",
                      {{"ID", IdValue(userIDs[account])}, {"Name", TextValue(account)}, {"Account", TextValue(account)},
                       {"Password", TextValue(kKeep)}, {"Retype", TextValue(kKeepRetype)},
                       {"Suspend", IntegerValue(suspend)}});
    };
    EXPECT_EQ(modify("taro", 1), "(null)");
    EXPECT_EQ(Stored(userIDs["taro"], "Suspend"), "1");
    // Kept to compare after the suspension is lifted: the flag must be gone by then and this time
    // must be the same.
    const std::string logout = Stored(userIDs["taro"], "_LogoutTime");
    EXPECT_NE(logout, "") << "the login cookies issued before stay valid";
    // Let in again: the cookies of before stay refused (their key holds the
    // logout time, which does not go back).
    EXPECT_EQ(modify("taro", 0), "(null)");
    EXPECT_EQ(Stored(userIDs["taro"], "Suspend"), "");
    EXPECT_EQ(Stored(userIDs["taro"], "_LogoutTime"), logout);
    // Without the parameter the form leaves the state alone.
    EXPECT_EQ(modify("hanako", 1), "(null)");
    EXPECT_EQ(Answer(kAdmin, "User", "Modify",
                     {{"ID", IdValue(userIDs["hanako"])}, {"Name", TextValue("hanako")}, {"Account", TextValue("hanako")},
                      {"Password", TextValue(kKeep)}, {"Retype", TextValue(kKeepRetype)}}),
              "(null)");
    EXPECT_EQ(Stored(userIDs["hanako"], "Suspend"), "1");
    // Nobody suspends himself, and nothing of the form is stored then.
    const std::map<std::string, std::string> before = StoreRows();
    // The administrator is the caller here, so this is the suspension of oneself, refused with the
    // same code as deleting oneself.
    EXPECT_EQ(modify("admin", 1), "code 14104");
    EXPECT_EQ(StoreRows(), before);
}

} // namespace

namespace {

// A file that cannot be opened reads as an empty text, so a search in the result fails instead of
// the helper reporting an error.
std::string ReadWhole(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// SQLite's own check of a store file, through Python's sqlite3 module.
std::string IntegrityCheck(const std::filesystem::path& path)
{
    // The path reaches Python as an argument, not as part of the program text. Error output is
    // joined to the normal output, so a missing module or an unreadable store appears in the
    // failed comparison with "ok\n".
    const std::string command = "python3 -c \"import sqlite3,sys; print(sqlite3.connect(sys.argv[1])"
                                ".execute('pragma integrity_check').fetchone()[0])\" '" +
                                path.string() + "' 2>&1";
    std::string out;
    // If no process can be started the result stays empty, which is not "ok\n" either, so the
    // check cannot pass without having run.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

} // namespace

// Init runs a job that closes the stores, rebuilds one user's personal store and lets the request
// continue. The test covers the effect on that user, the untouched data of another, the state of
// the request afterwards, and two failures: an unknown id and a log held by another run.
TEST_F(UserCommands, InitGivesTheUserNewPersonalDataAndTheRequestGoesOn)
{
    const uint32_t taro = userIDs["taro"];
    // Both users get the same mark in the store and the same file on disk. hanako is the control:
    // her data must survive, which shows that Init touches only the user it was given.
    for (uint32_t user : {taro, userIDs["hanako"]}) {
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.LogIn(user);
                      GetChildObject(system.GetObject("Personal"), "Leftover", IFACE_TARGET, "Object");
                  }),
                  0);
        std::filesystem::create_directories(std::filesystem::path(scratch / "tx5/file/Personal") / Id(user));
        std::ofstream(std::filesystem::path(scratch / "tx5/file/Personal") / Id(user) / "memo.txt") << "memo";
    }
    // Three results are told apart: "none" when the store has no "Personal" object, "leftover"
    // when the mark is still there, and "clean" when the object exists without it. An Init that
    // merely destroyed the store would thus not pass as "clean".
    const auto leftover = [&](uint32_t user) {
        return ReadStore("personal/" + Id(user) + ".odbx", [](HSQLiteDatabase& store) {
            HObject* personal = store.GetObject("Personal");
            return std::string(!personal ? "none" : personal->GetObject("Leftover") ? "leftover" : "clean");
        });
    };

    // The request goes on as the administrator, with the main store
    // writable, after the job closed every store.
    std::filesystem::remove(scratch / "notes");
    const std::filesystem::path console = scratch / "console";
    ASSERT_EQ(As(kAdmin,
                 [&] {
                     // The job's errors (this installation has no projects)
                     // must not reach the standard output, which is the
                     // response.
                     std::fflush(stdout);
                     // Descriptor 1 itself is redirected, so writes that bypass stdio are caught
                     // as well. The copy made here is what restores it afterwards. The flush
                     // before it keeps text already buffered out of the file.
                     const int saved = dup(1);
                     const int file = open(console.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
                     dup2(file, 1);
                     const std::string answer = Call("User", "Init", {}, {IdValue(taro)});
                     // Must come before descriptor 1 is restored: output still in the buffer would
                     // otherwise go to the real standard output and the console file would look
                     // empty.
                     std::fflush(stdout);
                     dup2(saved, 1);
                     close(file);
                     close(saved);
                     Note(answer);
                     // Shows who is logged in after the job: the administrator has to be there
                     // still, not the user whose data was renewed.
                     Note(Id(LoginUserID()));
                     // Adding a group writes to the main store, so this fails if the job left that
                     // store closed or open only for reading.
                     Note(Call("User", "AddGroup", {{"Name", TextValue("Dev")}}));
                 }),
              0);
    const std::string notes = Notes();
    // Cuts off the first two lines, the answer and the login id, by looking for the second line
    // end. From "1\n7\n12\n" the ends are at 1 and 3, so four characters remain: "1\n7\n". The
    // third line, the new group's id, is not fixed and is left out.
    EXPECT_EQ(notes.substr(0, notes.find('\n', notes.find('\n') + 1) + 1), "1\n" + Id(userIDs["admin"]) + "\n");
    EXPECT_NE(Groups().find("Dev[]"), std::string::npos) << Groups();
    EXPECT_EQ(std::filesystem::file_size(console), 0u) << "the job wrote into the response";
    // The job did meet an error and it is in the log, so the empty console file means that the
    // message was kept out of the response, not that there was none.
    EXPECT_NE(ReadWhole(scratch / "tx5/log/init.log").find("Error : Failed to Create Read Information for Project"),
              std::string::npos);
    EXPECT_EQ(leftover(taro), "clean");
    EXPECT_EQ(leftover(userIDs["hanako"]), "leftover");
    EXPECT_EQ(IntegrityCheck(std::filesystem::path(scratch / "tx5/data/personal") / (Id(taro) + ".odbx")), "ok\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(scratch / "tx5/file/Personal") / Id(taro)));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(scratch / "tx5/file/Personal") / Id(userIDs["hanako"]) / "memo.txt"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/maint")) << "the maintenance window stayed open";

    // An id that names nobody makes no store, and the answer is failure.
    EXPECT_EQ(Answer(kAdmin, "User", "Init", {}, {IdValue(999999)}), "0");
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/personal/999999.odbx"));
    // While another run holds the job's log, the job cannot start: the
    // answer is its failure and the store stays as it is.
    ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                  system.LogIn(taro);
                  GetChildObject(system.GetObject("Personal"), "Leftover", IFACE_TARGET, "Object");
              }),
              0);
    HFile held;
    // The log is opened for exclusive use and without truncation, so the job finds it taken while
    // its contents stay. taro's mark was set again just before, since the first Init had removed
    // it and a "leftover" below would otherwise be impossible.
    ASSERT_TRUE(held.Open((scratch / "tx5/log/init.log").c_str(),
                          HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::NoTruncate |
                              HFile::TypeBinary | HFile::ShareExclusive));
    EXPECT_EQ(Answer(kAdmin, "User", "Init", {}, {IdValue(taro)}), "0");
    // Released only after the answer is in; closing earlier would let the job start.
    held.Close();
    EXPECT_EQ(leftover(taro), "leftover");
}
