// The "RecordCopy" command on the record copy fixture: settings made,
// changed, duplicated and deleted from the form, a copy run as the pages
// run it, and who may change the settings.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "DBCommandCallSupport.h"
#include "command/CommandDispatchCheck.h"
#include "QV/dbcommand/HDBQueryCommand.h"
#include "QV/dbcommand/HDBRecordCopyCommand.h"
#include "db/SharedQueryTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "db/copy/DBRecordCopyTestSupport.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/tasks/DBTaskSettings.h"
#include "QVObject/db/records/HDBRecord.h"

namespace {

// Runs the record copy command against the source database and judges it by its answer as text:
// "(null)" for nothing, "code N" for a refusal, "1" for a copy still to be continued, or the
// digits of a setting's id, which Setting turns back into the object. What a call wrote is checked
// apart from the answer, through Names and Pairs for settings, Copies for records and Counts for
// changes in the stores. The base fixture starts with one setting, "Archive", whose id is
// copierID.
class HDBRecordCopyCommandTest : public DBRecordCopyTest {
protected:
    // Tests leave search texts, counts and a changed formPost behind. Both are put back before the
    // base class tears down, so its work does not run with a test's request.
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        system.formPost = true;
        DBRecordCopyTest::TearDown();
    }

    // The call is made in the source database, so the destination comes in through the form's
    // "DestDID" alone. A test on another database has to use CallCommand with its own "DID".
    std::string Call(const char* method, const CommandParameters& parameters = {}, const std::vector<HValue>& arguments = {})
    {
        return CallInDatabase(command, sourceDID, method, parameters, arguments);
    }
    // The form of a setting: name, destination and the pairs.
    static CommandParameters Form(const char* name, uint32_t destination,
                                  const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        // "CC" tells how many pairs follow, and they are numbered from 1: two pairs give CC 2 with
        // SrcFID1, DestFID1, SrcFID2 and DestFID2. A field id of 0 is sent as 0 and still counts
        // in "CC", which is how the tests make half pairs. "Name" must stay the first entry,
        // because a test replaces it through form[0].
        CommandParameters form{{"Name", TextArg(name)},
                               {"DestDID", IntArg(static_cast<int32_t>(destination))},
                               {"CC", IntArg(static_cast<int32_t>(pairs.size()))}};
        for (size_t i = 0; i < pairs.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            form.push_back({"SrcFID" + n, IntArg(static_cast<int32_t>(pairs[i].first))});
            form.push_back({"DestFID" + n, IntArg(static_cast<int32_t>(pairs[i].second))});
        }
        return form;
    }
    HDBRecordCopiers* List() { return FindRecordCopiers(SourceInner()); }
    // Takes the id as Add and Copy answer it. std::stoul throws on "code 501" or "(null)", so a
    // refused call ends the test here instead of looking up a wrong setting. The database must
    // have a settings list already, as List() is used unchecked.
    HDBRecordCopier* Setting(const std::string& id)
    {
        return List()->GetRecordCopier(static_cast<uint32_t>(std::stoul(id)));
    }
    // Keeps the order of the list, and the tests compare it as a vector, so a setting in the wrong
    // place fails as well as a wrong name.
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (HObject* copier : MembersOf(List()))
            names.emplace_back(copier->GetProperty("Name")->GetString());
        return names;
    }
    static std::vector<std::pair<uint32_t, uint32_t>> Pairs(HDBRecordCopier* copier)
    {
        std::vector<std::pair<uint32_t, uint32_t>> pairs;
        for (HObject* pair : MembersOf(copier->GetFieldPairs()))
            pairs.emplace_back(pair->GetProperty("SrcFID")->GetDWord(), pair->GetProperty("DestFID")->GetDWord());
        return pairs;
    }
    // A snapshot to compare before and after a refused call. A store with changes not yet
    // committed gets 1000000 on top, so one at count 3 reads 1000003 and a refusal that left
    // something pending shows even though the count itself did not move. A store opened in between
    // lengthens the list and also makes it differ.
    std::vector<uint64_t> Counts()
    {
        std::vector<uint64_t> counts{main.GetChangeCount()};
        for (auto& [id, kept] : stores)
            counts.push_back(kept->GetChangeCount() + (kept->HasChanges() ? 1000000 : 0));
        return counts;
    }
    std::string Copier() { return std::to_string(copierID); }

    HDBRecordCopyCommand command;
};

TEST_F(HDBRecordCopyCommandTest, EveryNameInAnyCaseReachesItsMethodAndUnknownNamesAnswerNull)
{
    const struct {
        const char* name;
        // The setting id passed below is 999, which does not exist. The four changing methods
        // still answer the guest with 10102, so their right is checked before the id; Exec answers
        // 501 as for a missing setting.
        const char* guestAnswer;
    } rows[] = {
        {"Exec", "code 501"}, {"Add", "code 10102"}, {"Modify", "code 10102"},
        {"Delete", "code 10102"}, {"Copy", "code 10102"},
    };
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, -1});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // Ends the request of the dispatch check before the counts are taken, so that its effects are
    // not mistaken for changes made by the guest's calls.
    EndRequest();
    const std::vector<uint64_t> before = Counts();
    As(nullptr);
    for (const auto& row : rows) {
        for (const std::string& name : NameSpellings(row.name))
            EXPECT_EQ(Call(name.c_str(), Form("X", did, {{sourceTitle, title}}), {IntArg(999)}), row.guestAnswer)
                << name;
    }
    // Asked as the owner, so the null comes from the unknown name and not from a missing right.
    As(owner);
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_EQ(Counts(), before);
}

TEST_F(HDBRecordCopyCommandTest, AddMakesASettingFromTheFormLeavingOutHalfPairs)
{
    // The form sends two pairs, but the second has destination 0. It is dropped without refusing
    // the form, because one whole pair remains.
    const std::string id = Call("Add", Form("Summary", did, {{sourceTitle, title}, {sourceAmount, 0}}));
    // rfind with position 0 tests the beginning of the text only: it gives 0 for "code 13942" and
    // npos for an id such as "12".
    ASSERT_NE(id.rfind("code", 0), 0u) << id;
    HDBRecordCopier* setting = Setting(id);
    ASSERT_NE(setting, nullptr);
    EXPECT_STREQ(setting->GetProperty("Name")->GetString(), "Summary");
    EXPECT_EQ(setting->GetDID(), did);
    EXPECT_EQ(Pairs(setting), (std::vector<std::pair<uint32_t, uint32_t>>{{sourceTitle, title}}));
}

TEST_F(HDBRecordCopyCommandTest, AddAndModifyRefuseBadForms)
{
    // Only the second user may design the source, and not the destination.
    Entry(FindDBAccessChild(sourceDatabase, "EditAccess"), second, HDBBaseAccess::kAll);
    // The destination's design right gets an entry for the owner alone. The second user's row
    // below depends on this: he passes the check on the source and fails on the destination.
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    // Half pairs are dropped before the pairs are counted, so a form with nothing but halves gets
    // the same 13942 as an empty one. The bytes FF and FE cannot occur in UTF-8, and in the
    // "Twice" row the source field repeats while the destinations differ.
    const struct {
        const char* what;
        HObject* actor;
        CommandParameters form;
        const char* answer;
    } cases[] = {
        {"no pair", owner, Form("None", did, {}), "code 13942"},
        {"only half pairs", owner, Form("Half", did, {{sourceTitle, 0}, {0, title}}), "code 13942"},
        {"a name taken", owner, Form("Archive", did, {{sourceTitle, title}}), "code 13941"},
        {"a name not UTF-8", owner, Form("\xff\xfe", did, {{sourceTitle, title}}), "code 10204"},
        {"a field twice", owner, Form("Twice", did, {{sourceTitle, title}, {sourceTitle, memo}}), "code 13943"},
        {"types that do not pair", owner, Form("Types", did, {{sourceMemo, title}}), "code 13940"},
        {"a destination he does not design", second, Form("Theirs", did, {{sourceTitle, title}}), "code 13947"},
    };
    for (const auto& c : cases) {
        As(c.actor);
        EXPECT_EQ(Call("Add", c.form), c.answer) << c.what;
    }
    As(owner);
    for (const auto& c : cases) {
        // "Archive" is the name of the very setting modified here, and a setting may keep its own
        // name, so that row would not be refused and is left out.
        if (c.actor == owner && std::string(c.what) != "a name taken") {
            // A refused add has made its setting already: the changed one
            // takes a name of its own.
            CommandParameters form = c.form;
            // The row about the encoding keeps its bad name, since the name is what it tests. The
            // others become, for example, "Changed a field twice", so that 13941 for a taken name
            // cannot hide the code expected.
            if (std::string(c.what) != "a name not UTF-8")
                form[0].second = TextArg((std::string("Changed ") + c.what).c_str());
            EXPECT_EQ(Call("Modify", form, {IntArg(static_cast<int32_t>(copierID))}), c.answer) << c.what;
        }
    }
    EXPECT_EQ(Call("Modify", Form("X", did, {{sourceTitle, title}}), {IntArg(999)}), "code 501");
}

// A destination the user administers but whose folder he may not read is
// refused like one he may not administer.
TEST_F(HDBRecordCopyCommandTest, ADestinationInAFolderTheUserMayNotReadIsRefused)
{
    HDBFolder* closed = NewFolder("Closed");
    // The grant without rights sits on the folder and not on the database inside it, so the
    // refusal has to come from looking at where the destination lies.
    Grant(closed, 0);
    HDBDatabase* hidden = NewDatabase("Hidden", closed);
    EndRequest();
    EXPECT_EQ(Call("Add", Form("Hidden", hidden->GetID(), {{sourceTitle, title}})), "code 13790");
    EXPECT_EQ(Call("Modify", Form("Archive", hidden->GetID(), {{sourceTitle, title}}),
                   {IntArg(static_cast<int32_t>(copierID))}),
              "code 13790");
    // The refused Modify must not have moved the setting to the hidden database before it failed.
    EXPECT_EQ(Setting(Copier())->GetDID(), did);
}

TEST_F(HDBRecordCopyCommandTest, ModifyReplacesNameDestinationAndPairs)
{
    // Modify answers null on success, unlike Add, which answers the new id.
    EXPECT_EQ(Call("Modify", Form("Renamed", did, {{sourceMemo, memo}}), {IntArg(static_cast<int32_t>(copierID))}),
              "(null)");
    HDBRecordCopier* setting = Setting(Copier());
    EXPECT_STREQ(setting->GetProperty("Name")->GetString(), "Renamed");
    // The form's pairs take the place of the old ones and are not added to them, so exactly one
    // pair is left.
    EXPECT_EQ(Pairs(setting), (std::vector<std::pair<uint32_t, uint32_t>>{{sourceMemo, memo}}));
    // Its own name again is no clash.
    EXPECT_EQ(Call("Modify", Form("Renamed", did, {{sourceTitle, title}}), {IntArg(static_cast<int32_t>(copierID))}),
              "(null)");
}

TEST_F(HDBRecordCopyCommandTest, CopyNamesTheDuplicateWithTheNextFreeNumber)
{
    // A known short name, set directly, so that the numbering can be followed from "A".
    Setting(Copier())->SetNameText("A");
    const std::string first = Call("Copy", {}, {IntArg(static_cast<int32_t>(copierID))});
    const std::string again = Call("Copy", {}, {IntArg(static_cast<int32_t>(copierID))});
    // A copy of a copy drops its number first.
    const std::string ofCopy = Call("Copy", {}, {TextArg(first.c_str())});
    // The first copy becomes "A - 1" and the second "A - 2", as 1 is taken. The copy of "A - 1"
    // goes back to "A", finds 1 and 2 taken and becomes "A - 3", not "A - 1 - 1". That third call
    // also passes the id as text where the others pass a number.
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "A - 1", "A - 2", "A - 3"}));
    EXPECT_EQ(Pairs(Setting(again)), Pairs(Setting(Copier())));
    EXPECT_EQ(Setting(ofCopy)->GetDID(), did);
    EXPECT_EQ(Call("Copy", {}, {IntArg(999)}), "code 501");
}

TEST_F(HDBRecordCopyCommandTest, DeleteRemovesOnlyTheNamedSetting)
{
    const std::string other = Call("Add", Form("Other", did, {{sourceTitle, title}}));
    EXPECT_EQ(Call("Delete", {}, {IntArg(static_cast<int32_t>(copierID))}), "(null)");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Other"}));
    // Deleting the same id a second time is an error and not a silent success.
    EXPECT_EQ(Call("Delete", {}, {IntArg(static_cast<int32_t>(copierID))}), "code 501");
}

TEST_F(HDBRecordCopyCommandTest, ADatabaseWithoutSettingsAnswersNotFound)
{
    HDBDatabase* bare = NewDatabase("Bare");
    // With the design right in place, the 501 below can only come from the missing setting. Add is
    // not in the list of methods because it takes no setting id.
    Entry(Grant(bare, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const CommandParameters onBare{{"DID", IntArg(static_cast<int32_t>(bare->GetID()))}};
    for (const char* method : {"Exec", "Modify", "Delete", "Copy"})
        EXPECT_EQ(CallCommand(command, method, onBare, {IntArg(1)}), "code 501") << method;
}

TEST_F(HDBRecordCopyCommandTest, ExecOfASmallSelectionCopiesItAllAndCountsOn)
{
    AddSources(5);
    EndRequest();
    // The arguments are the setting, the number and id of the record to start from, and the count
    // so far. Starting at 7 with five records gives the 12 checked next; an empty "Head" says that
    // no slice is left.
    EXPECT_EQ(Call("Exec", {}, {IntArg(static_cast<int32_t>(copierID)), IntArg(0), IntArg(0), IntArg(7)}), "(null)");
    EXPECT_EQ(RequestText("Count"), "12");
    EXPECT_EQ(RequestText("Head"), "");
    EXPECT_EQ(Copies().size(), 5u);
    EndRequest();

    // Run again from the start, the count from 0: every record once more.
    EXPECT_EQ(Call("Exec", {}, {IntArg(static_cast<int32_t>(copierID))}), "(null)");
    // Without the fourth argument the count starts at 0 and reaches 5, while the copies add up to
    // 10: a second run does not recognise records copied before.
    EXPECT_EQ(RequestText("Count"), "5");
    EXPECT_EQ(Copies().size(), 10u);
    // A saved query that does not exist.
    EXPECT_EQ(Call("Exec", {{"QID", TextArg("77")}}, {IntArg(static_cast<int32_t>(copierID))}), "code 501");
    // A saved query shared with the second user only copies nothing for him.
    const std::string theirsID = std::to_string(NewQuerySharedWith(SourceInner(), {second})->GetID());
    EXPECT_EQ(Call("Exec", {{"QID", TextArg(theirsID.c_str())}}, {IntArg(static_cast<int32_t>(copierID))}),
              "code 13741");
    EXPECT_EQ(Copies().size(), 10u);
    EXPECT_EQ(Call("Exec", {}, {IntArg(999)}), "code 501");
}

// The request's search text is the selection; a guest, or a user who does
// not administer the destination, copies nothing.
TEST_F(HDBRecordCopyCommandTest, ExecCopiesTheSearchTextsSelectionForTheDesignerOnly)
{
    // Bound in the tests whose selection is made by a condition, before the first search; the
    // tests that copy the whole source run without it.
    BindConditionFactory();
    AddSources(12);
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    EndRequest();
    // Both elements are cast because a braced list in a loop needs one common type. The null
    // pointer stands for the guest.
    for (HObject* refused : {static_cast<HObject*>(nullptr), static_cast<HObject*>(second)}) {
        As(refused);
        const std::string answer =
            Call("Exec", {{"Text", TextArg("t1")}}, {IntArg(static_cast<int32_t>(copierID))});
        EXPECT_EQ(answer.rfind("code ", 0), 0u) << answer << (refused ? " second" : " guest");
        // A refused run leaves "Count" unset, so the page cannot take it for a run that copied 0
        // records.
        EXPECT_EQ(RequestText("Count"), "");
        EndRequest();
        EXPECT_EQ(Copies().size(), 0u);
    }
    As(owner);
    EXPECT_EQ(Call("Exec", {{"Text", TextArg("t1")}}, {IntArg(static_cast<int32_t>(copierID))}), "(null)");
    EXPECT_EQ(RequestText("Count"), "4");
    std::set<std::string> copied;
    for (HDBRecord* copy : Copies())
        copied.insert(TextOf(copy, title));
    // The titles run from t1 to t12 and the text matches as a part of them, so "t1" selects four.
    // With fewer than ten records it would select a single one and could not be told from an exact
    // match.
    EXPECT_EQ(copied, (std::set<std::string>{"t1", "t10", "t11", "t12"}));
}

// A saved query of the source is the selection when "QID" names it.
TEST_F(HDBRecordCopyCommandTest, ExecCopiesASavedQuerysSelection)
{
    BindConditionFactory();
    AddSources(12);
    EndRequest();
    As(owner);
    HDBQueryCommand queries;
    // The query is saved through its own command. Its form numbers the conditions from 0, so "CC"
    // 1 goes with FID0, Text0 and Expr0, while the pairs of a copy setting are numbered from 1.
    const std::string query = CallInDatabase(queries, sourceDID, "Add",
                                             {{"Name", TextArg("Ones")}, {"CC", IntArg(1)},
                                              {"FID0", IntArg(static_cast<int32_t>(sourceTitle))},
                                              {"Text0", TextArg("t1")}, {"Expr0", TextArg("CO")}});
    ASSERT_EQ(query.rfind("code", 0), std::string::npos) << query;
    EndRequest();
    EXPECT_EQ(Call("Exec", {{"QID", TextArg(query.c_str())}}, {IntArg(static_cast<int32_t>(copierID))}), "(null)");
    EXPECT_EQ(RequestText("Count"), "4");
    std::set<std::string> copied;
    for (HDBRecord* copy : Copies())
        copied.insert(TextOf(copy, title));
    EXPECT_EQ(copied, (std::set<std::string>{"t1", "t10", "t11", "t12"}));
}

// A task list's "all" copies what the list's filters of the request select:
// here the tasks of one worker.
TEST_F(HDBRecordCopyCommandTest, ExecOfATaskListCopiesWhatItsFiltersSelect)
{
    BindConditionFactory();
    As(owner);
    HDBTaskFieldIDs fields;
    fields.worker = SourceField("Worker", "User");
    fields.status = SourceField("Status", "Select");
    fields.subject = sourceTitle;
    SetupTasks(sourceDID, fields, false);
    // The first element alone names std::pair; the plain braces after it take their type from that
    // one. Records a and c belong to "second", which gives the count of 2 below.
    for (const auto& [name, worker] : {std::pair{"a", "second"}, {"b", "member"}, {"c", "second"}})
        AddSource(owner, {{sourceTitle, TextArg(name)}, {fields.worker, TextArg(worker)}});
    EndRequest();
    EXPECT_EQ(Call("Exec", {{"QID", TextArg("all")}, {"UText", TextArg("second")}},
                   {IntArg(static_cast<int32_t>(copierID))}),
              "(null)");
    EXPECT_EQ(RequestText("Count"), "2");
    std::set<std::string> copied;
    for (HDBRecord* copy : Copies())
        copied.insert(TextOf(copy, title));
    EXPECT_EQ(copied, (std::set<std::string>{"a", "c"}));
}

// A copy longer than one request's budget runs in slices: each answers true
// and leaves where the next starts in "Head" and "HID" and the count so far
// in "Count"; the page passes them back until the answer is null.
TEST_F(HDBRecordCopyCommandTest, ExecRunsInSlicesThatTheNextRequestContinues)
{
    AddSources(5);
    EndRequest();
    // Two copies fit into one request. Five records therefore take three: the first copies 1 and 2
    // and points to 3, the second copies 3 and 4 and points to 5, the last copies 5 and answers
    // null with an empty "Head".
    EachCopyTakesSixSeconds();
    std::vector<HValue> arguments{IntArg(static_cast<int32_t>(copierID)), IntArg(0), IntArg(0), IntArg(0)};
    std::vector<std::string> slices;
    // The limit of ten ends a run that never answers null; the extra slices then fail the
    // comparison below.
    for (int request = 0; request < 10; ++request) {
        const std::string answer = Call("Exec", {}, arguments);
        slices.push_back(answer + ":" + RequestText("Count") + ":" + RequestText("Head"));
        if (answer != "1")
            break;
        // "Head" is a record number and "HID" the id of that same record, so the next request is
        // given both ways of naming its start.
        EXPECT_EQ(RequestText("HID"), std::to_string(FindRecordByNumber(SourceInner(), std::stoi(RequestText("Head")))->GetID()));
        // Taken over before EndRequest, while the request still holds the values. They go back as
        // text, as a page would send them.
        arguments = {IntArg(static_cast<int32_t>(copierID)), TextArg(RequestText("Head").c_str()),
                     TextArg(RequestText("HID").c_str()), TextArg(RequestText("Count").c_str())};
        EndRequest();
    }
    EXPECT_EQ(slices, (std::vector<std::string>{"1:2:3", "1:4:5", "(null):5:"}));
    std::set<std::string> copied;
    for (HDBRecord* copy : Copies())
        copied.insert(TextOf(copy, title));
    // A set hides a record copied twice, but five different titles together with the final count
    // of 5 mean that each was copied once.
    EXPECT_EQ(copied, (std::set<std::string>{"t1", "t2", "t3", "t4", "t5"}));
}

TEST_F(HDBRecordCopyCommandTest, SettingsChangeOnlyForTheDesignerFromAPostedForm)
{
    const struct {
        const char* method;
        CommandParameters form;
    } changes[] = {
        {"Add", Form("New", did, {{sourceTitle, title}})},
        {"Modify", Form("Changed", did, {{sourceMemo, memo}})},
        {"Delete", {}},
        {"Copy", {}},
    };
    for (const auto& change : changes) {
        EndRequest();
        // Taken anew for each method, because the permitted call of the row before has changed the
        // stores.
        const std::vector<uint64_t> before = Counts();
        for (const RefusedActor& actor : SettingsRefusals(second, owner)) {
            As(actor.user);
            system.formPost = actor.form;
            EXPECT_EQ(Call(change.method, change.form, {IntArg(static_cast<int32_t>(copierID))}), actor.answer)
                << change.method << " as " << actor.name;
            EXPECT_EQ(Counts(), before) << change.method << " as " << actor.name;
        }
        // The permitted call comes after the refusals. Before them, "Delete" would have removed
        // the setting that the refused calls name.
        system.formPost = true;
        As(owner);
        EXPECT_EQ(Call(change.method, change.form, {IntArg(static_cast<int32_t>(copierID))}).rfind("code", 0),
                  std::string::npos)
            << change.method;
        if (std::string(change.method) == "Delete") {
            // Later rows need the setting again.
            const std::string id = Call("Add", Form("Archive", did, {{sourceTitle, title}}));
            // The new setting has an id of its own, and the "Copy" row reads copierID when its
            // turn comes.
            copierID = static_cast<uint32_t>(std::stoul(id));
        }
    }
}

} // namespace
