// The "Database" object as a page calls it, in the database application's
// scratch catalogue: each method name reaches its handler, the checks of the
// new database form, the recycle state, access and defaults with the design
// right and the form key, and the stores unchanged after each refusal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../command/CommandTestSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBCommandObjects.h"
#include "QV/dbcommand/HDBDatabaseCommand.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HFileItem.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/links/HDBDefault.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBLibrarySearch.h"
#include "QVObject/db/totals/HDBTotalings.h"
#include "QVObject/db/records/HDBCSVFieldDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "PythonReference.h"
#include "objects/model/HRecord.h"
#include "TXTools/values/Clock.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Tests run on this fixed time, so a stored stamp can be compared exactly and a later moment
// written as an offset: kNow + 2 * 86400 is two days on.
constexpr int32_t kNow = 1700000000;

// A test fills the shared request with Request, runs one method through Call, compares the answer
// as text and then looks at the stored objects. The users, the database and its inner object come
// from the base fixture. CommitAll reloads the store, so a test that commits should keep ids
// rather than pointers to objects it made itself.
class HDBDatabaseCommandTest : public DBDesignRightTest {
protected:
    using Parameters = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        // The base comes first because the clock, the request time and the request are set on top
        // of what it prepares. The request arguments are reached through a global accessor, so
        // they are emptied here and again in TearDown; otherwise one test's parameters would be
        // seen by the next.
        DBDesignRightTest::SetUp();
        SetNow(kNow);
        system.requestTime = kNow;
        GetRequestArgs().DeleteAll();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp, before the base takes its own state down.
        GetRequestArgs().DeleteAll();
        SetNow(0);
        DBDesignRightTest::TearDown();
    }

    // The request holds exactly these parameters.
    static void Request(const Parameters& parameters)
    {
        // Parameters are added, not replaced, so without this a name from the previous call would
        // still be found. The list is a vector of pairs rather than a map because a form may
        // repeat a name, such as three "UID" entries, and their order has to be kept.
        GetRequestArgs().DeleteAll();
        for (const auto& [name, value] : parameters)
            GetRequestArgs().Add(name.c_str())->GetValue().SetString(value.c_str());
    }
    // The answer's text, "(null)" for the null value, or "code <n>".
    std::string Call(const char* method, const std::vector<HValue>& arguments = {})
    {
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        std::string answer;
        // ThrownCode gives 0 when nothing was thrown. The result is turned into text inside the
        // lambda, while the returned pointer is known to be good, and numbers come out as digits,
        // so an answer of integer 1 is compared as "1". An empty value gets its own mark, which
        // keeps it apart from both "0" and an empty string.
        const int code = ThrownCode([&] {
            const HValue* result = command.Call(method, args);
            answer = result->GetTag() == HValue::kEmpty ? "(null)" : result->GetString();
        });
        return code != 0 ? "code " + std::to_string(code) : answer;
    }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }
    // Ids are unsigned while the value holds a signed integer, so the cast carries the same 32
    // bits; an id above 2147483647 travels as a negative number.
    static HValue ID(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }
    // A totaling that counts records, needing no field.
    uint32_t CountTotaling()
    {
        // Only the id is returned, so a caller may commit afterwards without holding a pointer
        // into the reloaded store.
        HDBTotaling* made = GetOrCreateTotalings(inner)->NewTotaling();
        made->SetProperty("Type", "Count");
        return made->GetID();
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }

    // The grant the database's record access gives the entry (-1: none).
    int32_t RecordGrant(HObject* who)
    {
        // The answer is -1 both when the database has no access object and when the user has no
        // entry in it. A stored grant of 0 therefore stays distinct from a missing one, which
        // matters after an entry is deleted.
        auto* access = dynamic_cast<HDBBaseAccess*>(inner->GetObject("Access"));
        if (!access)
            return -1;
        const HValue* value = access->GetValue(who->GetID());
        return value && !value->IsEmpty() ? value->GetInt() : -1;
    }

    // Google Test builds a new fixture for each test, so the command object carries nothing from
    // one test to another.
    HDBDatabaseCommand command;
};

TEST_F(HDBDatabaseCommandTest, EveryNameInAnyCaseReachesItsHandlerAndUnknownNamesAnswerNull)
{
    ExpectEveryRowFoundInAnyCase(command);
    // A request on which every check fails, called as a guest: each method
    // answers something a missed dispatch (null) would not.
    Request({{"Name", "\xff"},
             {"Cols", "1"},
             {"Name1", "\xff"},
             {"UnitOption", "dummy"},
             {"UnitString", "\xff"},
             {"DID", std::to_string(did)},
             {"UID", "User"}});
    // Records are the owner's alone, so that a guest may not stamp the
    // database; a totaling that still works answers its id.
    Entry(Grant(inner, 0), owner, HDBBaseAccess::kAll);
    const uint32_t totaling = CountTotaling();
    // Commits the preparation before the counts are taken, so that a later difference can come
    // only from the calls in the table.
    CommitAll();
    As(nullptr);
    // The expected text is a std::string, not a pointer, because the last row builds it from the
    // totaling's id at run time; a pointer into that temporary would be dangling by the time the
    // loop reads it.
    const struct {
        const char* name;
        std::vector<HValue> arguments;
        std::string expected;
    } rows[] = {
        {"Add", {}, "code 14011"},
        {"CheckDatabaseName", {}, "code 10204"},
        {"CheckFieldNames", {}, "code 10204"},
        {"CheckUnit", {}, "code 10204"},
        {"Delete", {}, "code 14011"},
        {"IsDustsOver", {Int(static_cast<int32_t>(did))}, "0"},
        {"Rollback", {}, "code 301"},
        {"DeleteAll", {}, "code 10102"},
        {"SetGeneral", {}, "code 10102"},
        {"Optimize", {}, "code 10102"},
        {"SetManager", {}, "code 10102"},
        {"CheckManager", {}, "code 13784"},
        {"UpdateTimeStamp", {}, "code 13723"},
        {"UpdateViewAccessTime", {}, "code 10102"},
        {"Search", {Text("Orders"), Int(0), Text(""), Int(99999)}, "code 501"},
        {"UpdateCreateTimeIndex", {}, "code 10102"},
        {"CheckIndex", {Int(static_cast<int32_t>(did))}, "code 10102"},
        {"RepairIndex", {Int(static_cast<int32_t>(did))}, "code 10102"},
        {"SimpleReply", {}, "code 10102"},
        {"ImportDBM", {}, "code 10302"},
        {"AddDBM", {Text("1abc")}, "code 14011"},
        {"UploadCSV", {}, "code 10302"},
        {"CheckCSVCols", {Text(""), Int(1), Int(0)}, "(null)"},
        {"MargeCSV", {Int(static_cast<int32_t>(did)), Text(""), Int(0)}, "code 13724"},
        {"InitImportCSVField", {Int(0), Text(""), Int(0)}, "(null)"},
        {"AddImportCSVField", {Int(0), Text("")}, "(null)"},
        {"RemoveImportCSVField", {Int(0), Text("")}, "(null)"},
        {"SetAccess", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"AddAccess", {Int(static_cast<int32_t>(did))}, "code 10102"},
        {"DeleteAccess", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"SetAdvancedAccess", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"AddAdvancedAccess", {Int(static_cast<int32_t>(did))}, "code 10102"},
        {"DeleteAdvancedAccess", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"EnableCreateFolder", {}, "1"},
        {"EnableCreateLibrary", {}, "1"},
        {"AddDefault", {Int(static_cast<int32_t>(did))}, "code 10102"},
        {"SetDefault", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"DeleteDefault", {Int(static_cast<int32_t>(did)), Text("User")}, "code 10102"},
        {"DefaultFirstTab", {Int(static_cast<int32_t>(did))}, "(null)"},
        {"DefaultSortID", {Int(static_cast<int32_t>(did))}, "(null)"},
        {"DefaultReverse", {Int(static_cast<int32_t>(did))}, "0"},
        {"DefaultViewID", {Int(static_cast<int32_t>(did))}, "0"},
        {"DefaultFieldLayoutID", {Int(static_cast<int32_t>(did))}, "0"},
        {"SetDefaultViewID", {Int(3)}, "code 10102"},
        {"SetDefaultFieldLayoutID", {Int(3)}, "code 10102"},
        {"SetDefaultQueryID", {Int(3)}, "code 10102"},
        {"SetDefaultSort", {Int(3), Int(1)}, "code 10102"},
        {"SetDefaultTotaling", {Int(3)}, "code 10102"},
        {"AddByTemplate", {}, "code 14011"},
        {"CheckTotalingID", {Int(static_cast<int32_t>(totaling))}, std::to_string(totaling).c_str()},
    };
    // With a guest and no posted form at once, the code shows which check comes first. SetGeneral
    // answers 10102 here but 14011 to a user with the design right, so the right is checked before
    // the form. Delete answers 14011 even to a guest, so there the form comes first.
    system.formPost = false;
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        for (const std::string& name : LetterCases(row.name))
            EXPECT_EQ(Call(name.c_str(), row.arguments), row.expected) << name;
    }
    // A name that is in no row gives the null value and throws nothing, even when arguments are
    // passed.
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(Call(unknown, {Int(static_cast<int32_t>(did)), Int(1)}), "(null)") << unknown;
    // The merge needs the database and the draft key.
    for (const std::string& name : LetterCases("MargeCSV"))
        EXPECT_EQ(Call(name.c_str(), {Int(static_cast<int32_t>(did))}), "(null)") << name;
    // One comparison covers the whole run: the refused calls and also the reading ones, such as
    // DefaultViewID, which must not create a defaults object merely by being asked.
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBDatabaseCommandTest, FieldNamesMustBeValidAndDistinctByteForByte)
{
    // "Name" and "name" differ in one byte and so may stand together. "NoUse2" takes the second
    // column out of the comparison, which leaves A and B and passes. The bytes \xe3\x81 begin a
    // three-byte UTF-8 sequence that is never finished, so that name is refused as invalid, not as
    // a duplicate.
    const struct {
        Parameters request;
        const char* expected;
    } cases[] = {
        {{{"Cols", "2"}, {"Name1", "Name"}, {"Name2", "name"}}, "(null)"},
        {{{"Cols", "2"}, {"Name1", "Name"}, {"Name2", "Name"}}, "code 13763"},
        {{{"Cols", "3"}, {"Name1", "A"}, {"Name2", "A"}, {"NoUse2", "1"}, {"Name3", "B"}}, "(null)"},
        {{{"Cols", "2"}, {"Name1", "A"}, {"Name2", "\xe3\x81"}}, "code 10204"},
        // Columns past "Cols" are not read.
        {{{"Cols", "1"}, {"Name1", "A"}, {"Name2", "A"}}, "(null)"},
        {{{"Cols", "0"}}, "(null)"},
    };
    for (const auto& one : cases) {
        Request(one.request);
        EXPECT_EQ(Call("CheckFieldNames"), one.expected) << one.request.size();
    }
}

TEST_F(HDBDatabaseCommandTest, ADatabaseNameIsCheckedInItsFolder)
{
    // Databases and folders share the names of the folder they lie in: "Sales" clashes at the top
    // although it is a folder. "Quotes" is free at the top and taken inside Sales. An ID of 0
    // stands for the top level, while an ID that matches no folder is an error rather than a
    // fallback to the top.
    HDBFolder* folder = NewFolder("Sales");
    NewDatabase("Quotes", folder);
    const std::string folderID = std::to_string(folder->GetID());
    const struct {
        Parameters request;
        const char* expected;
    } cases[] = {
        {{{"ID", "0"}, {"Name", "Orders"}}, "code 13701"},
        {{{"ID", "0"}, {"Name", "Sales"}}, "code 13701"},
        {{{"ID", "0"}, {"Name", "Quotes"}}, "(null)"},
        {{{"ID", folderID}, {"Name", "Quotes"}}, "code 13701"},
        {{{"ID", folderID}, {"Name", "Orders"}}, "(null)"},
        {{{"ID", "0"}, {"Name", "\xff"}}, "code 10204"},
        {{{"ID", "99999"}, {"Name", "Any"}}, "code 501"},
    };
    for (const auto& one : cases) {
        Request(one.request);
        EXPECT_EQ(Call("CheckDatabaseName"), one.expected) << one.request[0].second << " " << one.request[1].second;
    }
}

TEST_F(HDBDatabaseCommandTest, TheUnitTextIsCheckedOnlyForTheDummyOption)
{
    // Only the option word, in any letter case, makes the handler look at UnitString. The byte
    // \xff cannot occur in UTF-8, so it shows whether the text was examined: it is refused under
    // "Dummy" and passes unnoticed under another option or an empty one.
    const struct {
        const char* option;
        const char* text;
        const char* expected;
    } cases[] = {
        {"Dummy", "\xff", "code 10204"},
        {"DUMMY", "\xff", "code 10204"},
        {"dummy", "件", "(null)"},
        {"件", "\xff", "(null)"},
        {"", "\xff", "(null)"},
    };
    for (const auto& one : cases) {
        Request({{"UnitOption", one.option}, {"UnitString", one.text}});
        EXPECT_EQ(Call("CheckUnit"), one.expected) << one.option;
    }
}

TEST_F(HDBDatabaseCommandTest, TheManagerFormMustKeepTheActingUserAManager)
{
    // The form's parameter names are the manager entries themselves: a user's or group's id, or
    // one of the words All, User and Guest. The value says whether the entry is chosen, so an
    // entry sent as "0" counts as absent.
    const std::string self = std::to_string(member->GetID());
    const std::string group = std::to_string(sales->GetID());
    // A member is covered by All, User, his own id or his group's id, but not by Guest. A guest is
    // covered by All or Guest, but not by User. The same form {Guest: 1} therefore gives 13784 to
    // the member and passes for the guest, and an empty form covers nobody.
    const struct {
        bool guest;
        Parameters request;
        const char* expected;
    } cases[] = {
        {false, {{"All", "1"}}, "(null)"},
        {true, {{"All", "1"}}, "(null)"},
        {false, {{"User", "1"}}, "(null)"},
        {false, {{self, "1"}}, "(null)"},
        {false, {{self, "0"}, {group, "1"}}, "(null)"},
        {false, {{"Guest", "1"}}, "code 13784"},
        {false, {{"All", "0"}, {self, "0"}}, "code 13784"},
        {true, {{"Guest", "1"}}, "(null)"},
        {true, {{"User", "1"}}, "code 13784"},
        {true, {}, "code 13784"},
    };
    for (const auto& one : cases) {
        As(one.guest ? nullptr : member);
        Request(one.request);
        EXPECT_EQ(Call("CheckManager"), one.expected) << (one.guest ? "guest " : "member ") << one.request.size();
    }
}

TEST_F(HDBDatabaseCommandTest, DeleteMovesToTheRecycleStateAndRollbackRestores)
{
    Request({{"DID", std::to_string(did)}});
    CommitAll();
    // A refusal changes nothing: the second user, then a GET of the owner.
    As(second);
    // One set of counts serves both refusals below, since neither of them may move it.
    std::vector<uint64_t> before = ChangeCounts();
    EXPECT_EQ(Call("Delete"), "code 13776");
    EXPECT_FALSE(AnyStoreChanged(before));
    As(owner);
    system.formPost = false;
    EXPECT_EQ(Call("Delete"), "code 14011");
    EXPECT_FALSE(AnyStoreChanged(before));
    system.formPost = true;
    // The database object stays in place after the call; being deleted is expressed by its
    // "DeleteInfo" child, which records who did it. Rollback is checked further down by that child
    // being gone again.
    EXPECT_EQ(Call("Delete"), "(null)");
    HObject* info = database->GetObject("DeleteInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetProperty("UID")->GetDWord(), owner->GetID());
    // Within the period it is kept.
    EXPECT_EQ(Call("IsDustsOver", {Int(static_cast<int32_t>(did))}), "0");
    // The clock moves forward 172800 seconds, which is past the keeping period in force here, and
    // the answer turns from "0" to "1". It is then set back so that the rest runs at the time of
    // the deletion.
    SetNow(kNow + 2 * 86400);
    EXPECT_EQ(Call("IsDustsOver", {Int(static_cast<int32_t>(did))}), "1");
    SetNow(kNow);
    // An unknown database is simply not over its period; this method answers "0" where Delete
    // throws 501 for the same id.
    EXPECT_EQ(Call("IsDustsOver", {Int(99999)}), "0");

    // Rollback takes the folder first and the database second. A call that lacks the second
    // argument is refused with 301 and has to leave the recycle state as it was.
    EXPECT_EQ(Call("Rollback", {Int(0)}), "code 301");
    EXPECT_NE(database->GetObject("DeleteInfo"), nullptr);
    EXPECT_EQ(Call("Rollback", {Int(static_cast<int32_t>(root->GetID())), Int(static_cast<int32_t>(did))}),
              "(null)");
    EXPECT_EQ(database->GetObject("DeleteInfo"), nullptr);

    Request({{"DID", "99999"}});
    EXPECT_EQ(Call("Delete"), "code 501");
}

TEST_F(HDBDatabaseCommandTest, DeleteAllIsTheAdministratorsFromAPostedFormAndSetsTheNamedParameter)
{
    NewDatabase("Quotes");
    NewDatabase("Bills");
    CommitAll();
    // Counted once after the commit, so that the three refusals that follow (an ordinary user, a
    // guest, and the administrator without a posted form) are measured together.
    const std::vector<uint64_t> before = ChangeCounts();
    As(second);
    EXPECT_EQ(Call("DeleteAll", {Text("More")}), "code 10104");
    As(nullptr);
    EXPECT_EQ(Call("DeleteAll", {Text("More")}), "code 10102");
    As(owner);
    system.admin = true;
    system.formPost = false;
    EXPECT_EQ(Call("DeleteAll", {Text("More")}), "code 14011");
    EXPECT_FALSE(AnyStoreChanged(before));
    // Three are the fixture's Orders plus Quotes and Bills made above, the same number that the
    // successful call later gives as its answer.
    EXPECT_EQ(databases->GetCount(), 3);
    system.formPost = true;
    // The argument names the request parameter to be set, so leaving it out is an error even for
    // the administrator with a posted form.
    EXPECT_EQ(Call("DeleteAll"), "code 301");
    EXPECT_EQ(Call("DeleteAll", {Text("More")}), "3");
    // The method was told "More" and the parameter is found as "more", so the lookup ignores
    // letter case. Its value of 0 is the second result, beside the count of deleted databases that
    // the call answers.
    const HProperty* more = GetRequestArgs().Find("more");
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->GetValue().GetInt(), 0);
    EXPECT_EQ(dynamic_cast<HContainerList*>(dynamic_cast<HTarget*>(main.GetObject("DB"))->GetObject("Databases"))
                  ->GetCount(),
              0);
}

TEST_F(HDBDatabaseCommandTest, AccessEditsNeedTheDesignRightAndAPostedForm)
{
    const HValue id = Int(static_cast<int32_t>(did));
    const HValue who = Int(static_cast<int32_t>(member->GetID()));
    // One request serves the whole table: the flags are for SetAccess, UID is for the adding
    // methods, and the owner's id with 15 is for SetManager. SetManager replaces the managers, so
    // without that last entry the owner would lose the right that other rows need.
    Request({{"DID", std::to_string(did)}, {"Read", "1"}, {"Write", "0"}, {"Create", "1"}, {"Delete", "0"}, {"CSV", "1"},
             {"UID", std::to_string(second->GetID())}, {std::to_string(owner->GetID()), "15"}});
    // The table reads the thrown code itself: the command is called bare.
    const auto raw = [&](const char* method, std::vector<HValue> arguments) {
        // The method and its arguments are captured by value, because the table runs the inner
        // lambda after the outer call has returned and its parameters are gone.
        return [this, method, arguments] {
            HArgs args;
            for (const HValue& value : arguments)
                args.Add(value);
            command.Call(method, args);
        };
    };
    ExpectDesignRightTable({
        {"SetAccess", raw("SetAccess", {id, who})},
        {"AddAccess", raw("AddAccess", {id})},
        {"DeleteAccess", raw("DeleteAccess", {id, who})},
        {"SetAdvancedAccess", raw("SetAdvancedAccess", {id, who})},
        {"AddAdvancedAccess", raw("AddAdvancedAccess", {id})},
        {"DeleteAdvancedAccess", raw("DeleteAdvancedAccess", {id, who})},
        {"AddDefault", raw("AddDefault", {id})},
        {"DeleteDefault", raw("DeleteDefault", {id, Text("User")})},
        {"SetDefaultViewID", raw("SetDefaultViewID", {Int(3)})},
        {"SetDefaultSort", raw("SetDefaultSort", {Int(3), Int(1)})},
        {"SetDefault", raw("SetDefault", {id, Text("default")})},
        {"SetManager", raw("SetManager", {})},
        {"UpdateCreateTimeIndex", raw("UpdateCreateTimeIndex", {})},
        {"CheckIndex", raw("CheckIndex", {id})},
        {"RepairIndex", raw("RepairIndex", {id})},
    });
}

// The general settings and the optimiser: a guest and a user without the
// design right are refused with every store unchanged, the owner succeeds
// (a GET is refused in the table below).
TEST_F(HDBDatabaseCommandTest, GeneralSettingsAndTheOptimiserNeedTheDesignRight)
{
    // The form has to be complete for the owner's run to succeed: "Orders" is the database's own
    // name in its own folder and so no clash, and the owner's entry satisfies the manager check
    // that SetGeneral makes.
    Request({{"DID", std::to_string(did)}, {"Name", "Orders"}, {"Memo", "m"}, {"UnitOption", "件"},
             {"PID", std::to_string(root->GetID())}, {std::to_string(owner->GetID()), "15"}});
    const auto raw = [&](const char* method) {
        return [this, method] {
            HArgs args;
            command.Call(method, args);
        };
    };
    ExpectDesignRightTable({{"SetGeneral", raw("SetGeneral")}, {"Optimize", raw("Optimize")}});
    // Shows that the owner's call really stored the form. The inner object is fetched again by id,
    // so the check does not rest on a pointer taken before the table ran.
    EXPECT_STREQ(GetDatabaseInner(did, 0)->GetProperty("Memo")->GetString(), "m");
}

TEST_F(HDBDatabaseCommandTest, AccessAndDefaultChangesRefuseAGet)
{
    const HValue id = Int(static_cast<int32_t>(did));
    const HValue who = Int(static_cast<int32_t>(member->GetID()));
    Request({{"DID", std::to_string(did)}, {"UID", "User"}});
    CommitAll();
    system.formPost = false;
    // Taken after the commit and compared once after the loop, so a change by a single row would
    // show.
    const std::vector<uint64_t> before = ChangeCounts();
    const struct {
        const char* name;
        std::vector<HValue> arguments;
    } rows[] = {
        {"SetAccess", {id, who}},
        {"AddAccess", {id}},
        {"DeleteAccess", {id, who}},
        {"SetAdvancedAccess", {id, who}},
        {"AddAdvancedAccess", {id}},
        {"DeleteAdvancedAccess", {id, who}},
        {"AddDefault", {id}},
        {"DeleteDefault", {id, Text("User")}},
        {"SetDefaultViewID", {Int(3)}},
        {"SetDefaultFieldLayoutID", {Int(3)}},
        {"SetDefaultQueryID", {Int(3)}},
        {"SetDefaultSort", {Int(3), Int(1)}},
        {"SetDefaultTotaling", {Int(3)}},
        {"Delete", {}},
        {"SetDefault", {id, Text("default")}},
        {"SetManager", {}},
        {"SetGeneral", {}},
        {"Add", {}},
        {"AddByTemplate", {}},
        {"AddDBM", {Text("1abc")}},
    };
    // The form check precedes the contents: SetGeneral without a name or folder, SetManager
    // without managers and AddDBM with "1abc" all give the same 14011 as the rows with usable
    // arguments.
    for (const auto& row : rows)
        EXPECT_EQ(Call(row.name, row.arguments), "code 14011") << row.name;
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBDatabaseCommandTest, AccessMethodsStoreTheGrantsTheyName)
{
    const HValue id = Int(static_cast<int32_t>(did));
    // Read and Create are set and the other two are not, which is stored as the bits 1 and 4,
    // together 5. The grant is rebuilt from the form's flags, so a flag sent as "0" is left out.
    Request({{"Read", "1"}, {"Write", "0"}, {"Create", "1"}, {"Delete", "0"}});
    EXPECT_EQ(Call("SetAccess", {id, Int(static_cast<int32_t>(member->GetID()))}), "(null)");
    EXPECT_EQ(RecordGrant(member), 5);
    // The blank UID in the middle is skipped and does not end the list. Entries added this way
    // start with 15, and a user who already has one is raised too: the member goes from 5 to 15.
    Request({{"UID", std::to_string(second->GetID())}, {"UID", ""}, {"UID", std::to_string(member->GetID())}});
    EXPECT_EQ(Call("AddAccess", {id}), "(null)");
    EXPECT_EQ(RecordGrant(second), 15);
    EXPECT_EQ(RecordGrant(member), 15);
    // Only the named entry goes. The second user reads as -1, no entry at all, rather than a grant
    // of 0, and the member keeps 15.
    EXPECT_EQ(Call("DeleteAccess", {id, Int(static_cast<int32_t>(second->GetID()))}), "(null)");
    EXPECT_EQ(RecordGrant(second), -1);
    EXPECT_EQ(RecordGrant(member), 15);
}

TEST_F(HDBDatabaseCommandTest, DefaultsAreWrittenToTheDatabasesOwnDefaultsAndStampTheDatabase)
{
    // The setters take the database from the request's DID and their arguments hold only the new
    // values, while the getters below take the database id as argument.
    Request({{"DID", std::to_string(did)}});
    EXPECT_EQ(Call("SetDefaultViewID", {Int(7)}), "(null)");
    EXPECT_EQ(Call("SetDefaultFieldLayoutID", {Int(8)}), "(null)");
    EXPECT_EQ(Call("SetDefaultQueryID", {Int(9)}), "(null)");
    // Sort and totaling ids are kept as text, since they may carry a letter in front.
    // SetDefaultSort stores two properties at once, SID for the column and Rev for the direction,
    // and DefaultSortID and DefaultReverse read them back separately.
    EXPECT_EQ(Call("SetDefaultSort", {Text("F12"), Int(1)}), "(null)");
    EXPECT_EQ(Call("SetDefaultTotaling", {Text("G4")}), "(null)");
    HObject* defaults = inner->GetObject("Default");
    ASSERT_NE(defaults, nullptr);
    EXPECT_EQ(defaults->GetProperty("VID")->GetInt(), 7);
    EXPECT_EQ(defaults->GetProperty("FVID")->GetInt(), 8);
    EXPECT_EQ(defaults->GetProperty("QID")->GetInt(), 9);
    EXPECT_STREQ(defaults->GetProperty("SID")->GetString(), "F12");
    EXPECT_EQ(defaults->GetProperty("Rev")->GetInt(), 1);
    EXPECT_STREQ(defaults->GetProperty("TID")->GetString(), "G4");
    EXPECT_EQ(inner->GetProperty("MTime")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(Call("DefaultSortID", {Int(static_cast<int32_t>(did))}), "F12");
    EXPECT_EQ(Call("DefaultReverse", {Int(static_cast<int32_t>(did))}), "1");

    // Entries: "User" and an id are added, an unknown name is 101.
    Request({{"UID", "User"}, {"UID", ""}, {"UID", std::to_string(member->GetID())}});
    EXPECT_EQ(Call("AddDefault", {Int(static_cast<int32_t>(did))}), "(null)");
    EXPECT_NE(defaults->GetObject("User"), nullptr);
    EXPECT_NE(defaults->GetObject(std::to_string(member->GetID()).c_str()), nullptr);
    // Removes one entry from the defaults object and leaves the object itself, which is why the
    // pointer taken above can still be asked.
    EXPECT_EQ(Call("DeleteDefault", {Int(static_cast<int32_t>(did)), Text("User")}), "(null)");
    EXPECT_EQ(defaults->GetObject("User"), nullptr);
    Request({{"UID", "Nobody"}});
    EXPECT_EQ(Call("AddDefault", {Int(static_cast<int32_t>(did))}), "code 101");
}

TEST_F(HDBDatabaseCommandTest, AddDefaultWithoutEntriesMakesNoDefaults)
{
    // No UID means there is nothing to add, so the defaults object is not created just because the
    // form was sent. Deleting an entry from defaults that do not exist is likewise accepted and
    // creates nothing.
    Request({});
    EXPECT_EQ(Call("AddDefault", {Int(static_cast<int32_t>(did))}), "(null)");
    EXPECT_EQ(inner->GetObject("Default"), nullptr);
    EXPECT_EQ(Call("DeleteDefault", {Int(static_cast<int32_t>(did)), Text("User")}), "(null)");
    EXPECT_EQ(inner->GetObject("Default"), nullptr);
}

TEST_F(HDBDatabaseCommandTest, CreationRightsAnswerNullRatherThanFalse)
{
    // The setting lies in the catalogue's System object and GetChildObject makes it if need be.
    // While it holds no entries, as in the dispatch test, even a guest is answered "1"; once the
    // owner is entered, a user without an entry gets the null value, not "0".
    HObject* systemObject = GetChildObject(db, "System", IFACE_TARGET, "Object");
    auto* create = dynamic_cast<HDBCreateAccess*>(
        GetChildObject(systemObject, "AccessCreate", IFACE_TARGET, HDBCreateAccess::kClassName));
    ASSERT_NE(create, nullptr);
    // A grant of 3 sets two bits, and the owner is then answered "1" for folders and for libraries
    // alike.
    Entry(create, owner, 3);
    As(second);
    EXPECT_EQ(Call("EnableCreateFolder"), "(null)");
    EXPECT_EQ(Call("EnableCreateLibrary"), "(null)");
    As(owner);
    EXPECT_EQ(Call("EnableCreateFolder"), "1");
    EXPECT_EQ(Call("EnableCreateLibrary"), "1");
}

TEST_F(HDBDatabaseCommandTest, ViewAccessTimeIsTheActingUsersOwn)
{
    Request({{"DID", std::to_string(did)}});
    As(member);
    // GetViewAccessTime reads for whoever is acting, so the same call gives an empty value before
    // the member's visit, kNow after it and an empty value again for the owner.
    EXPECT_TRUE(GetViewAccessTime(did).IsEmpty());
    EXPECT_EQ(Call("UpdateViewAccessTime"), "(null)");
    EXPECT_EQ(GetViewAccessTime(did).GetTimeStamp(), kNow);
    // Another user's time is his own.
    As(owner);
    EXPECT_TRUE(GetViewAccessTime(did).IsEmpty());
}

TEST_F(HDBDatabaseCommandTest, WhoeverMayWriteOrAddRecordsStampsTheDatabase)
{
    Request({{"DID", std::to_string(did)}});
    // The database's general grant is 0, so that the entries below decide alone. The member has
    // Create without Write and the second user only Read, which separates the right to add records
    // from merely seeing them.
    HDBAccess* records = Grant(inner, 0);
    Entry(records, owner, HDBBaseAccess::kAll);
    Entry(records, member, HDBBaseAccess::kRead | HDBBaseAccess::kCreate);
    Entry(records, second, HDBBaseAccess::kRead);
    CommitAll();
    // The users by name: their objects go with each reload.
    const struct {
        const char* who;
        const char* expected;
    } cases[] = {
        {"guest", "code 13723"},
        {"second", "code 13723"},
        {"member", "(null)"},
        {"owner", "(null)"},
    };
    for (const auto& one : cases) {
        // Each pass starts without a stamp. The owner follows the member, who has just stamped the
        // database, so the earlier stamp would otherwise count as his.
        inner->RemoveProperty("MTime");
        CommitAll();
        const std::string who = one.who;
        // The user is picked only after the commit above, from the fixture's current pointers. A
        // pointer put in the table would date from before the reload.
        As(who == "second" ? second : who == "member" ? member : who == "owner" ? owner : nullptr);
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call("UpdateTimeStamp"), one.expected) << who;
        // One side is made a std::string so that the texts are compared and not the addresses of
        // two literals. The flag then drives both checks: a refused user leaves the stores and
        // MTime alone, an accepted one changes both.
        const bool stamped = one.expected == std::string("(null)");
        EXPECT_EQ(AnyStoreChanged(before), stamped) << who;
        EXPECT_EQ(inner->GetProperty("MTime")->GetTag() == HValue::kTimeStamp, stamped) << who;
    }
    Request({{"DID", "99999"}});
    EXPECT_EQ(Call("UpdateTimeStamp"), "code 501");
}

TEST_F(HDBDatabaseCommandTest, SetGeneralRenamesDescribesAndMovesWithTheNameCheckedInTheRightFolder)
{
    // This local folder hides the fixture's member of the same name, which is the user group used
    // in the manager test.
    HDBFolder* sales = NewFolder("Sales");
    NewDatabase("Quotes", sales);
    HDBFolder* closed = NewFolder("Closed");
    // Only the second user is entered in this folder, so the owner, although he may edit the
    // database, cannot move it there and is answered 13791.
    Entry(Grant(closed, 0), second, HDBBaseAccess::kAll);
    const std::string self = std::to_string(owner->GetID());
    const std::string here = std::to_string(root->GetID());
    const std::string salesID = std::to_string(sales->GetID());
    // The order of the entries matters, because they are used by position below: 1 is the name, 5
    // the unit option, 6 the unit text and 7 the folder. The acting user's own entry at the end
    // keeps the manager check satisfied.
    const auto form = [&](const char* name, const std::string& folder) {
        return Parameters{{"DID", std::to_string(did)}, {"Name", name},     {"Memo", "memo"},
                          {"MemoHtml", "<b>memo</b>"},  {"LockTime", "30"}, {"UnitOption", "件"},
                          {"UnitString", "x"},          {"PID", folder},    {self, "15"}};
    };
    const auto parent = [&] { return database->GetRelation("Parent")->GetID(); };
    // The cases run on one database, each starting from what the last left. After a refusal the
    // name and folder must still be the old ones; only "Bills" into Sales and the way back change
    // them. The name is checked in the target folder, so "Quotes" clashes in Sales although it is
    // free at the top.
    const struct {
        Parameters request;
        const char* expected;
        const char* name;  // the stored name afterwards
        uint32_t folder;
    } cases[] = {
        // Its own name in its own folder is no clash.
        {form("Orders", here), "(null)", "Orders", root->GetID()},
        {form("Sales", here), "code 13701", "Orders", root->GetID()},
        {form("\xff", here), "code 10204", "Orders", root->GetID()},
        {form("Quotes", salesID), "code 13701", "Orders", root->GetID()},
        {form("Orders", std::to_string(closed->GetID())), "code 13791", "Orders", root->GetID()},
        {form("Orders", "99999"), "code 501", "Orders", root->GetID()},
        {form("Bills", salesID), "(null)", "Bills", sales->GetID()},
        // Moved back, its old name is free again.
        {form("Orders", here), "(null)", "Orders", root->GetID()},
    };
    for (const auto& one : cases) {
        Request(one.request);
        EXPECT_EQ(Call("SetGeneral"), one.expected) << one.request[1].second << " " << one.request[7].second;
        // The qualified call picks HTarget's own accessor instead of the one in the database
        // class, so the name is read from the catalogue entry itself.
        EXPECT_STREQ(database->HTarget::GetProperty("Name")->GetString(), one.name);
        EXPECT_EQ(parent(), one.folder) << one.request[1].second;
    }
    // The name and memo are stored twice, on the catalogue entry and on the inner object, and both
    // copies have to agree after a change. The other settings are checked on the inner object.
    EXPECT_STREQ(inner->GetProperty("Name")->GetString(), "Orders");
    EXPECT_STREQ(inner->GetProperty("Memo")->GetString(), "memo");
    EXPECT_STREQ(database->HTarget::GetProperty("Memo")->GetString(), "memo");
    EXPECT_STREQ(inner->GetProperty("MemoHtml")->GetString(), "<b>memo</b>");
    EXPECT_EQ(inner->GetProperty("LockTime")->GetInt(), 30);
    EXPECT_STREQ(inner->GetProperty("UnitOption")->GetString(), "件");
    // The form did send "x", but with an ordinary option the free text is not kept.
    EXPECT_TRUE(inner->GetProperty("UnitString")->IsEmpty());
    EXPECT_EQ(inner->GetProperty("MTime")->GetTag(), HValue::kTimeStamp);

    // The free unit text replaces the option, and is checked.
    Parameters dummy = form("Orders", here);
    // Option and free text exclude each other. With the dummy word the text is checked first, so
    // the cut-off sequence gives 10204 and the stored option stays. The valid text then takes its
    // place, and the option is emptied.
    dummy[5] = {"UnitOption", "Dummy"};
    dummy[6] = {"UnitString", "\xe3\x81"};
    Request(dummy);
    EXPECT_EQ(Call("SetGeneral"), "code 10204");
    EXPECT_STREQ(inner->GetProperty("UnitOption")->GetString(), "件");
    dummy[6] = {"UnitString", "冊"};
    Request(dummy);
    EXPECT_EQ(Call("SetGeneral"), "(null)");
    EXPECT_STREQ(inner->GetProperty("UnitString")->GetString(), "冊");
    EXPECT_TRUE(inner->GetProperty("UnitOption")->IsEmpty());
}

TEST_F(HDBDatabaseCommandTest, SetGeneralKeepsANameAndAMemoOfDigitsAsTyped)
{
    // A form text of digits reaches the request as a number.
    Request({{"DID", std::to_string(did)}, {"Name", "2030"}, {"Memo", "2031"}, {"MemoHtml", "7"},
             {"UnitOption", "12"}, {"PID", std::to_string(root->GetID())}, {std::to_string(owner->GetID()), "15"}});
    // An assertion, because the texts below mean nothing if the form was refused. "12" is not the
    // dummy word, so it is kept as an ordinary unit option.
    ASSERT_EQ(Call("SetGeneral"), "(null)");
    EXPECT_STREQ(database->HTarget::GetProperty("Name")->GetString(), "2030");
    EXPECT_STREQ(inner->GetProperty("Name")->GetString(), "2030");
    EXPECT_STREQ(database->HTarget::GetProperty("Memo")->GetString(), "2031");
    EXPECT_STREQ(inner->GetProperty("MemoHtml")->GetString(), "7");
    EXPECT_STREQ(inner->GetProperty("UnitOption")->GetString(), "12");
}

TEST_F(HDBDatabaseCommandTest, SetGeneralRefusesAManagerFormThatLocksOutItsUserUnlessTheAdminFlagIsSet)
{
    const std::string self = std::to_string(owner->GetID());
    const std::string other = std::to_string(second->GetID());
    const auto form = [&](const char* name, const std::string& who, const char* admin) {
        return Parameters{{"DID", std::to_string(did)}, {"Name", name}, {"PID", std::to_string(root->GetID())},
                          {who, "15"}, {"Admin", admin}};
    };
    // The form names a manager but not the acting user, which is 13784. The later form without any
    // manager entry gives 13774, a different refusal. In both cases the new name must not be
    // stored, so the checks run before the first write.
    Request(form("Renamed", other, "0"));
    EXPECT_EQ(Call("SetGeneral"), "code 13784");
    // Nothing of the form is kept.
    EXPECT_STREQ(database->HTarget::GetProperty("Name")->GetString(), "Orders");
    EXPECT_TRUE(inner->GetProperty("MTime")->IsEmpty());
    Request({{"DID", std::to_string(did)}, {"Name", "Renamed"}, {"PID", std::to_string(root->GetID())}});
    EXPECT_EQ(Call("SetGeneral"), "code 13774");
    EXPECT_STREQ(database->HTarget::GetProperty("Name")->GetString(), "Orders");
    // The same managers as in the first form, but with "Admin" set the lockout is accepted and the
    // owner gives up his own right.
    Request(form("Renamed", other, "1"));
    EXPECT_EQ(Call("SetGeneral"), "(null)");
    EXPECT_STREQ(database->HTarget::GetProperty("Name")->GetString(), "Renamed");
    // The owner handed the database to the second user.
    Request(form("Again", self, "1"));
    EXPECT_EQ(Call("SetGeneral"), "code 13776");
    As(second);
    EXPECT_EQ(Call("SetGeneral"), "(null)");
}

TEST_F(HDBDatabaseCommandTest, SetManagerReplacesTheManagersEvenWithoutTheActingUser)
{
    // The managers are the "EditAccess" object on the catalogue entry, separate from the "Access"
    // object on the inner one that RecordGrant reads.
    auto* managers = dynamic_cast<HDBBaseAccess*>(database->HTarget::GetObject("EditAccess"));
    ASSERT_NE(managers, nullptr);
    const std::string other = std::to_string(second->GetID());
    Request({{"DID", std::to_string(did)}});
    // A form without any manager would leave nobody, so it is refused and the owner keeps his 15.
    EXPECT_EQ(Call("SetManager"), "code 13774");
    EXPECT_EQ(managers->HRecord::GetValue(owner->GetID())->GetInt(), 15);
    Request({{"DID", std::to_string(did)}, {other, "15"}});
    EXPECT_EQ(Call("SetManager"), "(null)");
    // The list is replaced, not added to: the owner's entry is gone although the form did not
    // mention him. Unlike SetGeneral, this method needs no flag for that, and the same request
    // sent again is refused because he is no longer a manager.
    EXPECT_TRUE(managers->HRecord::GetValue(owner->GetID())->IsEmpty());
    EXPECT_EQ(managers->HRecord::GetValue(second->GetID())->GetInt(), 15);
    EXPECT_EQ(Call("SetManager"), "code 13776");
    Request({{"DID", "99999"}, {other, "15"}});
    // The second user is a manager of the real database only; an unknown DID answers 501.
    As(second);
    EXPECT_EQ(Call("SetManager"), "code 501");
}

TEST_F(HDBDatabaseCommandTest, AnIncompleteFieldIndexFailsTheCheckUntilRepaired)
{
    // One field is given both the sort setting and an index map, the other neither, so the two
    // show the difference between a field that is checked and one that is passed over.
    HDBField* sorted = NewField("String");
    sorted->SetProperty("Sort", 1);
    GetChildObject(sorted, "Index", IFACE_MAP, HDBIndexMap::kClassName);
    HDBField* plain = NewField("String");
    const HValue id = ID(did);
    // An empty index over no records is complete. An empty field argument means the whole
    // database, and here "1" says intact while the null value says incomplete.
    EXPECT_EQ(Call("CheckIndex", {id, Text("")}), "1");
    // Records that never reached the index.
    for (int n = 0; n < 3; ++n)
        NewRecordInDatabase(inner, 0)->SetValue(sorted->GetID(), HValue().SetString("v"));
    // The ids are taken before the commit, since the field objects do not outlive the reload.
    const uint32_t sortedID = sorted->GetID();
    const uint32_t plainID = plain->GetID();
    CommitAll();
    EXPECT_EQ(Call("CheckIndex", {id, Text("")}), "(null)");
    EXPECT_EQ(Call("CheckIndex", {id, ID(sortedID)}), "(null)");
    // A field that keeps no index passes.
    EXPECT_EQ(Call("CheckIndex", {id, ID(plainID)}), "1");
    EXPECT_EQ(Call("CheckIndex", {id, ID(99999)}), "code 501");
    // Given the database alone, the repair rebuilds what the check found wanting. It answers null
    // like a failed check, so success is read from the two checks that follow.
    EXPECT_EQ(Call("RepairIndex", {id}), "(null)");
    EXPECT_EQ(Call("CheckIndex", {id, Text("")}), "1");
    EXPECT_EQ(Call("CheckIndex", {id, ID(sortedID)}), "1");
    EXPECT_EQ(Call("RepairIndex", {ID(99999)}), "code 501");
}

TEST_F(HDBDatabaseCommandTest, TheCreationTimeIndexIsRebuiltFromTheRecords)
{
    // The two records get creation times one second apart. The rebuilt index must count both,
    // although they were added straight to the database and not through the command.
    for (int n = 0; n < 2; ++n)
        NewRecordInDatabase(inner, 0)->SetProperty("CTime", HValue().SetTimeStamp(kNow + n));
    Request({{"DID", std::to_string(did)}});
    EXPECT_EQ(Call("UpdateCreateTimeIndex"), "(null)");
    HObject* index = inner->GetObject("CreateTimeIndex");
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetProperty("Count")->GetInt(), 2);
    Request({{"DID", "99999"}});
    EXPECT_EQ(Call("UpdateCreateTimeIndex"), "code 501");
}

TEST_F(HDBDatabaseCommandTest, SetDefaultStoresTheDefaultsFormIntoTheNamedEntry)
{
    // "DEFAULT", in any letter case, means the defaults object itself and not an entry inside it,
    // so the form's values land directly on that object.
    Request({{"FirstTab", "Totaling"}, {"SID", "F3"}, {"Rev", "1"}, {"VID", "7"}, {"FVID", "8"}, {"QID", "9"}, {"TID", "4"}});
    EXPECT_EQ(Call("SetDefault", {ID(did), Text("DEFAULT")}), "(null)");
    HObject* defaults = inner->GetObject("Default");
    ASSERT_NE(defaults, nullptr);
    EXPECT_STREQ(defaults->GetProperty("FirstTab")->GetString(), "Totaling");
    EXPECT_STREQ(defaults->GetProperty("SID")->GetString(), "F3");
    EXPECT_EQ(defaults->GetProperty("VID")->GetInt(), 7);
    EXPECT_EQ(defaults->GetProperty("QID")->GetInt(), 9);
    EXPECT_EQ(inner->GetProperty("MTime")->GetTag(), HValue::kTimeStamp);
    // The "Guest" entry is made first, so that SetDefault finds it. Its VID becomes 5 while the
    // defaults object keeps 7: an entry is written on its own and does not touch the common
    // values.
    Request({{"UID", "Guest"}});
    EXPECT_EQ(Call("AddDefault", {ID(did)}), "(null)");
    Request({{"VID", "5"}});
    EXPECT_EQ(Call("SetDefault", {ID(did), Text("Guest")}), "(null)");
    ASSERT_NE(defaults->GetObject("Guest"), nullptr);
    EXPECT_EQ(defaults->GetObject("Guest")->GetProperty("VID")->GetInt(), 5);
    EXPECT_EQ(defaults->GetProperty("VID")->GetInt(), 7);
}

TEST_F(HDBDatabaseCommandTest, CheckTotalingIDAnswersATotalingOrGraphOnlyWhileItsFieldsExist)
{
    HDBField* amount = NewField("Number");
    const uint32_t count = CountTotaling();
    HDBTotaling* sum = GetOrCreateTotalings(inner)->NewTotaling();
    sum->SetProperty("Type", "Sum");
    sum->SetProperty("FID", amount->GetID());
    // A totaling that is stored but whose FID matches no field. It has an id of its own, so it
    // tells "exists" apart from "still works".
    HDBTotaling* stale = GetOrCreateTotalings(inner)->NewTotaling();
    stale->SetProperty("Type", "Sum");
    stale->SetProperty("FID", 99999);
    // A cross field without group fields, and the cross field gone.
    HDBField* due = NewField("Date");
    HDBTotaling* cross = GetOrCreateTotalings(inner)->NewTotaling();
    cross->SetProperty("Type", "Count");
    // The cross field is set while the date field exists, and only then is the field removed from
    // the list. The totaling itself counts records and needs no field, so the lost cross field
    // alone makes it unusable.
    cross->SetHSubFID(inner, ID(due->GetID()), "");
    FieldList()->Remove(due);
    const uint32_t crossID = cross->GetID();
    const uint32_t sumID = sum->GetID();
    const uint32_t staleID = stale->GetID();
    Request({{"DID", std::to_string(did)}});
    // A totaling that works gives back its own id and the others the null value, without an
    // exception. The id of the amount field is refused as well: it names an existing object, but
    // not a totaling.
    const struct {
        HValue argument;
        std::string expected;
    } cases[] = {
        {ID(count), std::to_string(count)},
        {ID(sumID), std::to_string(sumID)},
        {ID(staleID), "(null)"},
        {ID(crossID), "(null)"},
        {ID(amount->GetID()), "(null)"},
        {ID(99999), "(null)"},
        // No stored default.
        {Text(""), "(null)"},
    };
    for (const auto& one : cases)
        EXPECT_EQ(Call("CheckTotalingID", {one.argument}), one.expected) << one.argument.GetString();
    // Empty: the acting user's stored default.
    EXPECT_EQ(Call("SetDefaultTotaling", {ID(sumID)}), "(null)");
    EXPECT_EQ(Call("CheckTotalingID", {Text("")}), std::to_string(sumID));
}

TEST_F(HDBDatabaseCommandTest, SearchFindsDatabasesByNameAndMemoInTheFolderTree)
{
    HDBFolder* sales = NewFolder("Sales");
    HDBDatabase* quotes = NewDatabase("Quotes", sales);
    // The memo is what lets "Orders" find Quotes, whose name does not contain the word; the lower
    // case shows that letter case is ignored.
    quotes->SetProperty("Memo", "orders of customers");
    NewDatabase("Bills", sales);
    // Objects go with the reload: ids only.
    const uint32_t salesID = sales->GetID();
    const uint32_t quotesID = quotes->GetID();
    CommitAll();
    // Draft keys resolve to files under this directory, so it is placed in the test's scratch
    // folder and made before the first key is used.
    system.fileDirectory = scratch / "files";
    std::filesystem::create_directories(system.fileDirectory);
    // Without recursion the root gives only the database lying directly in it. With recursion
    // Quotes in Sales joins it. A search started in Sales finds Quotes alone, and a word that
    // occurs nowhere leaves an empty list.
    const struct {
        const char* text;
        uint32_t folder;
        int recursive;
        std::vector<uint32_t> found;
    } cases[] = {
        {"Orders", root->GetID(), 0, {did}},
        {"Orders", root->GetID(), 1, {did, quotesID}},
        {"orders", salesID, 0, {quotesID}},
        {"Nothing", root->GetID(), 1, {}},
    };
    for (const auto& one : cases) {
        // Each case counts as a request of its own with a fresh key, so the ids found by one
        // search cannot show up in the next.
        StartNextLibrarySearchRequest();
        const std::string fresh = HDBDraftKey(nullptr).GetText().GetText();
        EXPECT_EQ(Call("Search", {Text(one.text), Int(0), Text(fresh.c_str()), ID(one.folder), Int(one.recursive),
                                  Text("")}),
                  "0")
            << one.text;
        // The call answers "0" for each case, whether or not something was found; the result
        // itself lies in the request's search draft under the key that was passed.
        EXPECT_EQ(GetRequestLibrarySearchDraft(fresh.c_str())->ids.IDs(), one.found) << one.text;
    }
}

// Adds a draft key and a file directory to the fixture. The commands leave their column lists in a
// file behind that key, and the tests read the file back through Stored instead of trusting the
// answers.
class HDBDatabaseCommandCSVDraftTest : public HDBDatabaseCommandTest {
protected:
    void SetUp() override
    {
        HDBDatabaseCommandTest::SetUp();
        system.fileDirectory = scratch / "files";
        std::filesystem::create_directories(system.fileDirectory);
        // A null key text makes a new key, tied to the user acting at that moment. That is why it
        // is made after the base has set the user up, and why tests that switch users make another
        // one.
        key = HDBDraftKey(nullptr).GetText().GetText();
        ASSERT_FALSE(key.empty());
    }
    // The names the stored draft holds, in order.
    std::vector<std::string> Stored()
    {
        // Opened with false to read what is there; the tests that build a column list themselves
        // pass true.
        HDBCSVFieldDraft draft(key.c_str(), false);
        EXPECT_TRUE(draft.HasFile());
        std::vector<std::string> names;
        for (int32_t index = 0; index < draft.GetCount(); ++index)
            names.emplace_back(draft.GetAt(index));
        return names;
    }
    std::string key;
};

TEST_F(HDBDatabaseCommandCSVDraftTest, CheckCSVColsFlagsTheRecordColumnsAndNeedsOneColumnForFields)
{
    // Only the parameters sent as "1" become columns, so CTime is left out. Two record columns out
    // of three leave one for a field and pass; two out of two leave none and give 13762.
    Request({{"RNumber", "1"}, {"Creator", "1"}, {"CTime", "0"}});
    EXPECT_EQ(Call("CheckCSVCols", {Text(key.c_str()), Int(3), Int(0)}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"RNumber", "Creator"}));
    EXPECT_EQ(Call("CheckCSVCols", {Text(key.c_str()), Int(2), Int(0)}), "code 13762");
    // Keeping the draft adds to it; the file is as the line endings of the
    // system's text files have it.
    Request({{"MTime", "1"}});
    EXPECT_EQ(Call("CheckCSVCols", {Text(key.c_str()), Int(5), Int(1)}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"RNumber", "Creator", "MTime"}));
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
    // The column list lies beside the draft's file, under the same path with ".fid" added. It is
    // read in binary so that the line ends are compared as stored and not translated by the
    // stream.
    std::ifstream file(std::string(path.GetText()) + ".fid", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "RNumber\r\nCreator\r\nMTime\r\n");
}

TEST_F(HDBDatabaseCommandCSVDraftTest, TheFieldListHoldsOnlyReadableFieldsOfTheDatabase)
{
    HDBField* name = NewField("String");
    HDBField* secret = NewField("String");
    HDBField* amount = NewField("Number");
    // A grant of 0 on one field, followed by acting as the member, is what makes this field
    // unreadable in the steps below.
    Grant(secret, 0);
    // Ids only: the commit reloads the fields.
    const std::string nameID = std::to_string(name->GetID());
    const std::string secretID = std::to_string(secret->GetID());
    const std::string amountID = std::to_string(amount->GetID());
    CommitAll();
    As(member);
    // A draft key is its maker's own.
    key = HDBDraftKey(nullptr).GetText().GetText();
    const HValue id = Int(static_cast<int32_t>(did));
    Request({});
    // The third argument of 0 starts the list anew with the fields the member can read, in the
    // order they were made. The hidden field is missing both from the draft and from the flags put
    // into the request.
    EXPECT_EQ(Call("InitImportCSVField", {id, Text(key.c_str()), Int(0)}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{nameID, amountID}));
    // Every name of the draft is flagged for the page.
    EXPECT_EQ(GetRequestArgs().Find(nameID.c_str())->GetValue().GetInt(), 1);
    EXPECT_EQ(GetRequestArgs().Find(secretID.c_str()), nullptr);

    Request({{"RID", nameID}, {"RID", ""}});
    EXPECT_EQ(Call("RemoveImportCSVField", {id, Text(key.c_str())}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{amountID}));
    // The unreadable field, the unknown id and the blank entry are dropped without an error, while
    // the record column "RNumber" is taken. Additions go to the end, so the name field removed
    // just before comes back last.
    Request({{"AID", secretID}, {"AID", "99999"}, {"AID", "RNumber"}, {"AID", nameID}, {"AID", ""}});
    EXPECT_EQ(Call("AddImportCSVField", {id, Text(key.c_str())}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{amountID, "RNumber", nameID}));
    // Keeping the draft leaves it as it is.
    EXPECT_EQ(Call("InitImportCSVField", {id, Text(key.c_str()), Int(1)}), "(null)");
    EXPECT_EQ(Stored(), (std::vector<std::string>{amountID, "RNumber", nameID}));
}

TEST_F(HDBDatabaseCommandCSVDraftTest, AnUploadedCSVFileIsSavedAsANewDraftAfterTheCommit)
{
    // The uploaded parts are shared like the request arguments, so they are emptied before and
    // after the test. With no part named "File" the answer is 10302, which is different from a
    // file of the wrong kind.
    GetMultiPart().DeleteAll();
    EXPECT_EQ(Call("UploadCSV"), "code 10302");
    HFileItem* upload = GetMultiPart().Add("File");
    // Only the last extension counts, in any letter case: "ORDERS.CSV" is taken and
    // "orders.csv.gz" is not. A refused name must not leave a save action behind.
    const struct {
        const char* fileName;
        bool taken;
    } cases[] = {
        {"orders.csv", true}, {"ORDERS.CSV", true}, {"orders.txt", false},
        {"orders", false},    {"orders.csv.gz", false}, {"", false},
    };
    for (const auto& one : cases) {
        upload->GetValue().SetString(one.fileName);
        system.actions.actions.clear();
        const std::string answer = Call("UploadCSV");
        if (!one.taken) {
            EXPECT_EQ(answer, "code 13761") << one.fileName;
            EXPECT_TRUE(system.actions.actions.empty()) << one.fileName;
            continue;
        }
        HBasicString<> path;
        // The answer is the key of a new draft. It has to resolve to a path, and the one recorded
        // action must save the upload to exactly that path.
        ASSERT_TRUE(HDBDraftKey(answer.c_str()).GetFilePath(path)) << one.fileName;
        EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"save File -> " + std::string(path.GetText())}));
    }
    GetMultiPart().DeleteAll();
}

// The draft's file merged into the records: the draft names the columns
// (the record number and one field; the other field is kept), "fencoding"
// arrives URL-encoded, the count is the answer and the file is removed
// once the request commits.
TEST_F(HDBDatabaseCommandCSVDraftTest, MargeCSVMergesTheDraftsFileIntoTheRecords)
{
    // Ids, not objects: the commit below reloads the store.
    const uint32_t name = NewField("String")->GetID();
    const uint32_t amount = NewField("Number")->GetID();
    // The database's first record, number 1, which the file's first data row is to update. The
    // value of the field that the draft does not list must survive the merge.
    HDBRecord* kept = NewRecordInDatabase(inner, 0);
    InterfaceOf<HRecord>(kept)->SetValue(name, Text("old name"));
    InterfaceOf<HRecord>(kept)->SetValue(amount, HValue().SetReal(1));
    {
        // The braces end the draft object before the merge opens the same key. The order of the
        // columns has to match the file: first the record number, then the amount.
        HDBCSVFieldDraft draft(key.c_str(), true);
        draft.Add("RNumber");
        draft.Add(std::to_string(amount).c_str());
    }
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path));
    // Python's csv writer, in Shift_JIS, with a header row.
    const std::string job = std::string("{\"path\": \"") + path.GetText() +
                            "\", \"encoding\": \"shift_jis\", \"rows\": [[\"No\", \"\\u91d1\\u984d\"], "
                            "[\"1\", \"2.5\"], [\"\", \"7\"], [\"9\", \"1,000\"]]}";
    // The script writes a header and three data rows. A result other than "ok" stops the test
    // here, since the merge would have no file to read.
    ASSERT_EQ(RunPythonScript(QV_TEST_SOURCE_DIR "/../QVObject/db/fixtures/write_import_csv.py", job), "ok\n");
    CommitAll();
    // %5F is the underscore, so the handler has to decode the parameter before it can recognise
    // the encoding Shift_JIS.
    Request({{"fencoding", "Shift%5FJIS"}});
    system.actions.actions.clear();
    // The last argument of 1 leaves the header out, so four rows give an answer of 3. Row "1"
    // turns the amount from 1 to 2.5, row "9" makes a new record, and the row without a number
    // becomes 10, after the highest number in the file, although it stands before row "9".
    EXPECT_EQ(Call("MargeCSV", {Int(static_cast<int32_t>(did)), Text(key.c_str()), Int(1)}), "3");
    HObject* first = FindRecordByNumber(inner, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(InterfaceOf<HRecord>(first)->GetValue(name)->GetString(), "old name");
    EXPECT_EQ(*InterfaceOf<HRecord>(first)->GetValue(amount), HValue().SetReal(2.5));
    HObject* nine = FindRecordByNumber(inner, 9);
    ASSERT_NE(nine, nullptr);
    EXPECT_EQ(*InterfaceOf<HRecord>(nine)->GetValue(amount), HValue().SetReal(1000)) << "1,000 with its comma";
    HObject* next = FindRecordByNumber(inner, 10);
    ASSERT_NE(next, nullptr) << "the unnumbered row follows the highest number";
    EXPECT_EQ(*InterfaceOf<HRecord>(next)->GetValue(amount), HValue().SetReal(7));
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + std::string(path.GetText())}));
}

// Refusals leave every store as it was: a GET, a user whom the records'
// access setting gives no create right, a key that is not the acting
// user's or names nothing.
TEST_F(HDBDatabaseCommandCSVDraftTest, MargeCSVRefusesBeforeItWritesAnything)
{
    NewField("String");
    HBasicString<> path;
    // The folder is created first, because an output stream does not make missing directories. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before the merge reads it.
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path) && HDBDraftKey(key.c_str()).CreateFolder());
    std::ofstream(path.GetText()) << "a\r\nb\r\n";
    // Everyone may read but only the owner may create, so the second user and the guest fail on
    // the right alone, with a usable key and a posted form.
    HDBAccess* access = Grant(inner, HDBBaseAccess::kRead);
    Entry(access, owner, HDBBaseAccess::kAll);
    CommitAll();
    const HValue id = Int(static_cast<int32_t>(did));
    const struct {
        HObject* who;
        bool formPost;
        std::string key;
        const char* expected;
    } cases[] = {
        {owner, false, key, "code 14011"},
        {second, true, key, "code 13724"},
        {nullptr, true, key, "code 13724"},
        {owner, true, "", "code 101"},
        {owner, true, "1zzzzzzzzz", "code 101"},
        {owner, true, "../../etc", "code 101"},
    };
    for (const auto& one : cases) {
        As(one.who);
        system.formPost = one.formPost;
        // Counted anew for each case, so that a change is reported against the refusal that caused
        // it.
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(Call("MargeCSV", {id, Text(one.key.c_str()), Int(0)}), one.expected) << one.key;
        EXPECT_FALSE(AnyStoreChanged(before)) << one.expected;
    }
    // A key another user made gives no file.
    As(second);
    const std::string theirs = HDBDraftKey(nullptr).GetText().GetText();
    As(owner);
    system.formPost = true;
    EXPECT_EQ(Call("MargeCSV", {id, Text(theirs.c_str()), Int(0)}), "code 101");
    // The same key, with the right user and a posted form, merges both lines. This shows that the
    // refusals above came from the one thing varied in each case and not from the file.
    EXPECT_EQ(Call("MargeCSV", {id, Text(key.c_str()), Int(0)}), "2");
}

// A value a unique field already holds, repeated in the last row of a
// file of three 1000-row batches: the answer is 13952 with the field named,
// and once the request's changes are dropped (as a failed request drops
// them) the store files are byte for byte as before, so the batches that
// were committed in between are gone too.
TEST_F(HDBDatabaseCommandCSVDraftTest, MargeCSVWithADuplicateInALateRowKeepsNothing)
{
    HDBField* unique = NewField("String");
    unique->SetProperty("Name", "Code");
    // The uniqueness setting is given together with a valid index map, so that a value already
    // present can be found by lookup.
    unique->SetProperty("ValidIndex", 1);
    unique->SetProperty("NotDuplicate", 1);
    ASSERT_EQ(unique->SetObject("Index", store->CreateObject(HDBIndexMap::kClassName)), 1);
    const uint32_t code = unique->GetID();
    {
        HDBCSVFieldDraft draft(key.c_str(), true);
        draft.Add(std::to_string(code).c_str());
    }
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path) && HDBDraftKey(key.c_str()).CreateFolder());
    {
        std::ofstream file(path.GetText(), std::ios::binary);
        // Rows 1 to 2499 hold c1 to c2499 and the last repeats c7 from row 7. The clash therefore
        // appears in the third batch, after 2000 rows have already been handled.
        for (int row = 1; row <= 2500; ++row)
            file << "c" << (row == 2500 ? 7 : row) << "\r\n";
    }
    CommitAll();
    const std::string storeFile = scratch / ("store" + std::to_string(did) + ".dbmx");
    const std::string mainFile = scratch / "main.odbx";
    // The files are compared as raw bytes, read in binary, so a leftover that no query would show
    // is still noticed.
    auto bytes = [](const std::string& name) {
        std::ifstream file(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    };
    const std::string storeBefore = bytes(storeFile);
    const std::string mainBefore = bytes(mainFile);
    // Two unreadable files would both read as empty and compare equal, so the comparison below
    // counts only if there was something to begin with.
    ASSERT_FALSE(storeBefore.empty());
    system.formPost = true;
    system.actions.actions.clear();
    Request({});
    // The parameters the page shows, as the program's hook would set them.
    static std::map<std::string, std::string> set;
    set.clear();
    GetDBShellHooks().setRequestParameter = [](const char* name, const HValue& value) {
        set[name] = value.GetTag() == HValue::kString ? value.GetString() : std::to_string(value.GetInt());
    };
    const std::string answer = Call("MargeCSV", {Int(static_cast<int32_t>(did)), Text(key.c_str()), Int(0)});
    // The hook is taken out before the expectations, so that nothing later in the program reports
    // into this test's map.
    GetDBShellHooks().setRequestParameter = nullptr;
    EXPECT_EQ(answer, "code 13952");
    EXPECT_EQ(set, (std::map<std::string, std::string>{{"DuplicateField", "Code"},
                                                       {"DuplicateFieldID", std::to_string(code)}}));
    EXPECT_TRUE(system.actions.actions.empty()) << "the file stays for another try";
    // The catalogue's file is checked as it lies: the request wrote nothing
    // there before the failure.
    store->Reopen();
    Rebind();
    EXPECT_EQ(bytes(storeFile), storeBefore);
    EXPECT_EQ(bytes(mainFile), mainBefore);
    // The first and the last row stand for the earliest batch and the failing one; neither may
    // have left a record.
    EXPECT_EQ(FindRecordByNumber(inner, 1), nullptr);
    EXPECT_EQ(FindRecordByNumber(inner, 2500), nullptr);
}

// A "Creator" column names the creator only when the administrator
// merges; an ordinary user's rows are his own, whatever the cell says.
TEST_F(HDBDatabaseCommandCSVDraftTest, MargeCSVTakesTheCreatorCellOnlyFromTheAdministrator)
{
    const uint32_t name = NewField("String")->GetID();
    {
        HDBCSVFieldDraft draft(key.c_str(), true);
        draft.Add("Creator");
        draft.Add(std::to_string(name).c_str());
    }
    HBasicString<> path;
    ASSERT_TRUE(HDBDraftKey(key.c_str()).GetFilePath(path) && HDBDraftKey(key.c_str()).CreateFolder());
    CommitAll();
    const HValue id = Int(static_cast<int32_t>(did));
    // Each pass adds one record and the numbers follow on: 1 for the ordinary user and 2 for the
    // administrator.
    int32_t number = 0;
    for (const bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        // Written anew for each pass, so both merges start from the same row: a creator cell
        // naming the second user, and a text.
        std::ofstream(path.GetText()) << "second,made\r\n";
        As(owner);
        system.admin = admin;
        system.formPost = true;
        EXPECT_EQ(Call("MargeCSV", {id, Text(key.c_str()), Int(0)}), "1");
        HObject* record = FindRecordByNumber(GetDatabaseInner(did, 0), ++number);
        ASSERT_NE(record, nullptr);
        // The cell says "second" in both passes. As an ordinary user the owner stays the creator;
        // as administrator the cell is followed and the record belongs to the second user. The
        // text column is stored either way.
        EXPECT_EQ(record->GetProperty("UID")->GetDWord(), (admin ? second : owner)->GetID());
        EXPECT_STREQ(InterfaceOf<HRecord>(record)->GetValue(name)->GetString(), "made");
    }
    system.admin = false;
}

TEST_F(HDBDatabaseCommandCSVDraftTest, AnotherUsersKeyKeepsNothing)
{
    // The key was made by the owner in SetUp. The second user's call answers null as usual, so the
    // only sign that nothing was stored is the empty list the owner reads afterwards.
    As(second);
    Request({{"RNumber", "1"}});
    EXPECT_EQ(Call("CheckCSVCols", {Text(key.c_str()), Int(3), Int(0)}), "(null)");
    As(owner);
    EXPECT_TRUE(Stored().empty());
}

} // namespace

namespace {

// Needs no catalogue and so no fixture. The type is checked once; the other spellings must then
// give the very same object, not another one of that type.
TEST(HDBDatabaseCommandAreaTest, TheModuleTableHandsItOutAsDatabaseInAnyCase)
{
    HDBCommandObjects objects;
    HObject* found = objects.GetObject("Database");
    EXPECT_NE(dynamic_cast<HDBDatabaseCommand*>(found), nullptr);
    EXPECT_EQ(objects.GetObject("DATABASE"), found);
    EXPECT_EQ(objects.GetObject("database"), found);
}

} // namespace
