// The "Record" command on a real database store: records added, edited,
// edited in one field and deleted from the form, the edit locks, count
// buttons, access times, record files and row sets, each with its rights;
// and the value formats it offers the pages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "command/CommandDispatchCheck.h"
#include "DBCommandCallSupport.h"
#include "QV/dbcommand/DBFieldInputHtml.h"
#include "QV/dbcommand/HDBRecordCommand.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/comments/HDBRecordComments.h"
#include "QVObject/db/personal/DBPersonalData.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/DBLookupDraft.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/fields/DBFieldSettings.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QV/server/HCGIArgs.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HVector.h"
#include "QVObject/db/views/HDBView.h"
#include "TXTools/process/HPageOutput.h"
#include "db/SharedQueryTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"

namespace {

// Catches what a command writes to the page for as long as the object lives. The destructor sets
// the page output to none instead of the one before, so two of these must not overlap.
class CollectedOutput : public HPageOutput {
public:
    CollectedOutput() { SetPageOutput(this); }
    ~CollectedOutput() override { SetPageOutput(nullptr); }
    // Appends by length, as the interface passes one along with the pointer.
    void Write(const char* text, int length) override { written.append(text, static_cast<size_t>(length)); }
    std::string written;
};

// Gives each test a database with four fields of different types and keeps their numbers, because
// the forms name a field by its number. The acting user stays the same until a test changes him.
class HDBRecordCommandTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        // Record files and personal uploads get their paths below a scratch directory, so tests
        // can create them on disk.
        system.fileDirectory = scratch.Path();
        HDBField* field = NewField("String");
        field->SetProperty("Name", "Title");
        title = field->GetID();
        field = NewField("String");
        field->SetProperty("Name", "Memo");
        memo = field->GetID();
        field = NewField("CountButton");
        field->SetProperty("Name", "Likes");
        likes = field->GetID();
        field = NewField("File");
        field->SetProperty("Name", "Files");
        files = field->GetID();
        // Commits the fields, so that a later comparison of change counts does not see the set-up.
        CommitAll();
    }
    void TearDown() override
    {
        // The request's parameters and the posted-form flag are shared state that tests change, so
        // both are put back before the inherited tear-down.
        GetRequestArgs().DeleteAll();
        system.formPost = true;
        DBDesignRightTest::TearDown();
    }

    std::string Call(const char* method, const CommandParameters& parameters = {}, const std::vector<HValue>& arguments = {})
    {
        return CallInDatabase(command, did, method, parameters, arguments);
    }
    // A field's input is named by its number alone, and callers add endings to it: field 12 sends
    // "12", "12_Hour" or "12_DELETE_".
    std::string Field(uint32_t fid) { return std::to_string(fid); }
    // A record added through the command as the user; its number.
    int32_t Added(HObject* user, const char* titleText, const char* memoText = "")
    {
        // The user remains the acting one after the return, and several tests go on as him.
        As(user);
        const std::string answer = Call("Add", {{Field(title), TextArg(titleText)}, {Field(memo), TextArg(memoText)}});
        EXPECT_EQ(answer.rfind("code", 0), std::string::npos) << answer;
        // A refusal was already reported above. Returning 0 keeps std::stoi from throwing on a
        // text such as "code 13724".
        return answer.rfind("code", 0) == 0 ? 0 : std::stoi(answer);
    }
    HDBRecord* Record(int32_t number) { return FindRecordByNumber(inner, number); }
    // Tells a missing record apart from an empty value: the first gives "(no record)", the second
    // an empty text.
    std::string Text(int32_t number, uint32_t fid)
    {
        HDBRecord* record = Record(number);
        if (!record)
            return "(no record)";
        const char* text = InterfaceOf<HRecord>(record)->GetValue(fid)->GetText();
        return text ? text : "";
    }
    HValue RecordArg(int32_t number)
    {
        HValue value;
        // The lock commands take the record object itself and not its number. It is looked up anew
        // for each argument.
        value.SetObject(Record(number));
        return value;
    }
    // Only the owner, who designs the database, reads or writes records.
    void CloseTheRecords()
    {
        Grant(inner, 0);
        CommitAll();
    }

    HDBRecordCommand command;
    uint32_t title = 0;
    uint32_t memo = 0;
    uint32_t likes = 0;
    uint32_t files = 0;
};

// Calls each method as a guest on a database closed to him, so that even the writing methods can
// run without changing a store. The answers are compared between spellings first and with the
// expected text after that.
TEST_F(HDBRecordCommandTest, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    // The minimum is the count below which a call is not carried out. For "ExistFile" with 4,
    // three arguments give "(null)" whoever asks.
    const struct {
        const char* name;
        int minimum;
        const char* guestAnswer;  // with the minimum of arguments, each 1; null: any
    } rows[] = {
        {"GetRowSet", 0, "code 501"},   {"GetRecordTagViewers", 0, "code 501"}, {"GetRecordViewers", 0, "(null)"},
        {"GetRecordTagViewer", 0, "code 501"}, {"GetCellClass", 0, "code 501"},   {"MatchCondition", 0, "code 13726"},   {"Add", 0, "code 13724"},        {"Modify", 0, "code 501"},
        {"Delete", 0, "code 501"},    {"Lock", 0, "(null)"},           {"Unlock", 0, "(null)"},
        {"HeaderWidth", 0, "(null)"}, {"ExistFile", 4, "(null)"},      {"GetFileNameExt", 0, "(null)"},
        {"ModifyCreator", 0, "code 10102"}, {"GetCreatorIndex", 0, "code 501"}, {"ForcedUnlock", 1, "(null)"}, {"UpdateAccessTime", 2, "code 10102"}, {"Toggle", 0, "code 501"},
        {"ModifyPartial", 0, "code 501"}, {"GetImageTitle", 1, "1"}, {"GetCurTimeCalcValue", 0, "(null)"},
        {"GetTimeSpanValue", 5, "0:00:00:01"}, {"GetDateSpanValue", 4, nullptr},
        {"GetRoundTimeSpanSeconds", 5, "1"}, {"DeleteAll", 0, "code 13725"}, {"ReLookup", 0, "code 501"}, {"Replace", 0, nullptr},
        {"CheckReplaceValue", 0, "code 13930"}, {"MakeReplaceString", 0, "(null)"},
        {"MakeDraft", 0, "code 501"}, {"SearchRelationRecord", 0, "(null)"},
    };
    std::vector<DispatchRow> expected;
    for (const auto& row : rows)
        expected.push_back({row.name, row.minimum});
    ExpectEveryRowFoundInAnyCase(command, expected);
    // Closed before the change counts are taken, so the grant itself is not counted as a change by
    // one of the methods.
    CloseTheRecords();
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& row : rows) {
        const std::vector<HValue> enough(static_cast<size_t>(row.minimum), IntArg(1));
        As(nullptr);
        std::vector<std::string> answers;
        for (const std::string& name : NameSpellings(row.name)) {
            // Some methods write to the page, "HeaderWidth" for one, so an output must be in place
            // during the call.
            CollectedOutput output;
            // "GetImageTitle" answers "(null)" without "LoadLightbox", and its row expects "1".
            // The parameter goes to all methods alike.
            answers.push_back(Call(name.c_str(), {{"LoadLightbox", IntArg(1)}}, enough));
        }
        EXPECT_EQ(answers[1], answers[0]) << row.name;
        EXPECT_EQ(answers[2], answers[0]) << row.name;
        // Rows without an expected answer are still held to giving the same answer in each
        // spelling.
        if (row.guestAnswer) {
            EXPECT_EQ(answers[0], row.guestAnswer) << row.name;
        }
        if (row.minimum > 0) {
            // Asked as the owner, so that "(null)" comes from the missing argument and not from a
            // missing right.
            As(owner);
            const std::vector<HValue> fewer(static_cast<size_t>(row.minimum - 1), IntArg(1));
            EXPECT_EQ(Call(row.name, {{"LoadLightbox", IntArg(1)}}, fewer), "(null)") << row.name;
        }
        EXPECT_FALSE(AnyStoreChanged(before)) << row.name;
    }
    As(owner);
    // An unknown name answers just like a call with too few arguments, which is why the table of
    // names is checked separately above.
    EXPECT_EQ(Call("NoSuchMethod"), "(null)");
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBRecordCommandTest, AddModifyAndModifyPartialStoreTheForm)
{
    const int32_t number = Added(owner, "first", "memo");
    EXPECT_EQ(Text(number, title), "first");
    EXPECT_EQ(Text(number, memo), "memo");

    // A copy of the record "RID" is a new record of the form's values; a
    // missing source is a plain add.
    const std::string copy = Call("Add", {{"mode", TextArg("REUSE")}, {"RID", IntArg(number)}, {Field(title), TextArg("dup")}});
    ASSERT_NE(copy, std::to_string(number));
    EXPECT_EQ(Text(std::stoi(copy), title), "dup");
    EXPECT_EQ(Text(number, title), "first");
    const std::string plain =
        Call("Add", {{"mode", TextArg("reuse")}, {"RID", IntArg(999)}, {Field(title), TextArg("plain")}});
    EXPECT_EQ(Text(std::stoi(plain), title), "plain");

    // An edit needs the editor's lock, as the edit page takes it first.
    EXPECT_EQ(Call("Modify", {{"RID", IntArg(number)}, {Field(title), TextArg("changed")}}), "code 13721");
    EXPECT_EQ(Text(number, title), "first");
    EXPECT_EQ(Call("Lock", {}, {RecordArg(number)}), "(null)");
    EXPECT_EQ(Call("Modify", {{"RID", IntArg(number)}, {Field(title), TextArg("changed")}, {Field(memo), TextArg("m2")}}),
              "(null)");
    EXPECT_EQ(Text(number, title), "changed");
    EXPECT_EQ(Text(number, memo), "m2");

    // Only the named field takes its input.
    EXPECT_EQ(Call("Lock", {}, {RecordArg(number)}), "(null)");
    // The arguments name database, record and field, while the form may carry more. "Memo" is sent
    // here only to show that it is left alone.
    EXPECT_EQ(Call("ModifyPartial", {{Field(title), TextArg("partial")}, {Field(memo), TextArg("ignored")}},
                   {IntArg(static_cast<int32_t>(did)), IntArg(number), IntArg(static_cast<int32_t>(title))}),
              "(null)");
    EXPECT_EQ(Text(number, title), "partial");
    EXPECT_EQ(Text(number, memo), "m2");
    // The missing record is reported before the missing lock, since nobody locked number 999.
    EXPECT_EQ(Call("Modify", {{"RID", IntArg(999)}}), "code 501");
}

// A field that takes no duplicates refuses an add or an edit that would
// repeat a value, and the refusal stores nothing; the form's comment comes
// with the record it is sent with.
TEST_F(HDBRecordCommandTest, UniqueFieldsRefuseDuplicatesAndCommentsComeWithTheRecord)
{
    // The program binds the form's comment to the record editors at start.
    struct CommentHooks {
        // Initialised before the constructor body runs, so it holds the hooks as they were before
        // the binding, and the destructor can put them back.
        HDBRecordEditorHooks kept = GetDBRecordEditorHooks();
        CommentHooks() { BindRecordCommentHooks(); }
        ~CommentHooks() { GetDBRecordEditorHooks() = kept; }
    } hooks;
    // As the field settings make it: the check reads the field's index.
    As(owner);
    FindField(inner, title)->SetProperty("NotDuplicate", 1);
    RebuildFieldIndex(did, title);
    // Comments are switched on for the database before the first add, which already brings one.
    ToggleRecordComments(did);
    const std::string first = Call("Add", {{Field(title), TextArg("one")}, {"NewComment", TextArg("made")}});
    ASSERT_EQ(first.rfind("code", 0), std::string::npos) << first;
    const int32_t number = std::stoi(first);
    const std::string second = Call("Add", {{Field(title), TextArg("two")}});
    ASSERT_EQ(second.rfind("code", 0), std::string::npos) << second;
    // Differs from the accepted add only in its repeated title. Its comment must not turn up
    // anywhere either.
    EXPECT_EQ(Call("Add", {{Field(title), TextArg("one")}, {"NewComment", TextArg("refused")}}), "code 13952");
    // Record numbers go up by one, so a record left over from the refused add would have the
    // number after the second.
    EXPECT_EQ(Record(std::stoi(second) + 1), nullptr) << "the refused record is taken back";
    // Without this lock the edit would fail with 13721 and the duplicate check would not be
    // reached.
    EXPECT_EQ(Call("Lock", {}, {RecordArg(std::stoi(second))}), "(null)");
    EXPECT_EQ(Call("Modify", {{"RID", IntArg(std::stoi(second))}, {Field(title), TextArg("one")}}), "code 13952");
    EXPECT_EQ(Text(std::stoi(second), title), "two");

    HDBRecordComments* comments = FindRecordComments(Record(number));
    ASSERT_NE(comments, nullptr);
    EXPECT_STREQ(comments->GetLatestComment()->GetProperty("Comment")->GetString(), "made");
    EXPECT_EQ(Call("Lock", {}, {RecordArg(number)}), "(null)");
    EXPECT_EQ(Call("Modify", {{"RID", IntArg(number)}, {Field(title), TextArg("uno")}, {"NewComment", TextArg("renamed")}}),
              "(null)");
    EXPECT_EQ(Text(number, title), "uno");
    EXPECT_STREQ(FindRecordComments(Record(number))->GetLatestComment()->GetProperty("Comment")->GetString(), "renamed");
    // One comment came with the add and one with the edit of this record. The refused calls added
    // none.
    EXPECT_EQ(FindRecordComments(Record(number))->GetCount(), 2);
}

// A batch makes one record for each worker named in the form, and the worker's name goes into the
// field that the task settings point to. Uploads of the draft are cleared away once after the
// records are made.
TEST_F(HDBRecordCommandTest, BatchEntryAddsOneRecordPerKnownWorkerAndDiscardsTheDraftUploads)
{
    HDBField* worker = NewField("String");
    worker->SetProperty("Name", "Worker");
    const uint32_t workerID = worker->GetID();
    auto* root = dynamic_cast<HTarget*>(store->CreateObject("Object"));
    // The settings object hangs below the database under "TaskRoot". Its peer relation
    // "WorkerField" tells the batch which field takes the worker's name.
    ASSERT_EQ(static_cast<HTarget*>(inner)->SetObject("TaskRoot", root), 1);
    ASSERT_EQ(root->AddRelation("WorkerField", worker, "TaskRoot", RELATION_PEER), 1);
    As(owner);
    // The draft list belongs to the acting user, so he has to be the owner at this point. The path
    // checked below contains the owner's number for the same reason.
    auto* drafts = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles());
    HObject* upload = main.CreateObject("Object");
    ASSERT_EQ(drafts->AddTail(upload), 1);
    upload->SetProperty("FileName", "a.txt");
    upload->SetProperty("Size", 4);
    const uint32_t uploadID = upload->GetID();
    CommitAll();

    As(owner);
    // 99999 is no user and is passed over. Two records are made in the order of the form, and the
    // answer is the number of the last one.
    const std::string last = Call("Add", {{"BatchEntry", IntArg(1)},
                                          {"WorkerUIDs", IntArg(static_cast<int32_t>(second->GetID()))},
                                          {"WorkerUIDs", IntArg(99999)},
                                          {"WorkerUIDs", IntArg(static_cast<int32_t>(member->GetID()))},
                                          {Field(title), TextArg("task")},
                                          {"File", IntArg(static_cast<int32_t>(uploadID))}});
    ASSERT_EQ(last.rfind("code", 0), std::string::npos) << last;
    const int32_t number = std::stoi(last);
    EXPECT_EQ(Text(number, workerID), "member");
    EXPECT_EQ(Text(number - 1, workerID), "second");
    EXPECT_EQ(Text(number - 1, title), "task");
    // Only two numbers were used, so the one before them does not exist: the unknown worker did
    // not get an empty record.
    EXPECT_EQ(Record(number - 2), nullptr);
    const std::string path = scratch.Path() + "/Personal/" + std::to_string(owner->GetID()) + "/" +
                             std::to_string(uploadID);
    // The removal is looked for in the list of recorded system actions, not on the disk.
    EXPECT_NE(std::find(system.actions.actions.begin(), system.actions.actions.end(), "remove " + path),
              system.actions.actions.end());
    // The upload's entry stays in the list and keeps its number. Only its file name and size are
    // emptied.
    HObject* left = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(uploadID);
    ASSERT_NE(left, nullptr);
    EXPECT_TRUE(left->GetProperty("FileName")->IsEmpty());
    EXPECT_TRUE(left->GetProperty("Size")->IsEmpty());

    // No worker who is a user: nothing added.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    As(owner);
    EXPECT_EQ(Call("Add", {{"BatchEntry", IntArg(1)}, {"WorkerUIDs", IntArg(99999)}, {Field(title), TextArg("x")}}),
              "(null)");
    EXPECT_EQ(Record(number + 1), nullptr);
    EXPECT_FALSE(AnyStoreChanged(before));

    // A batch that names no worker at all, or only an empty one, after the
    // batch above left its result: no record of the form, no stale number.
    const struct {
        const char* what;
        CommandParameters parameters;
    } unnamed[] = {
        {"no WorkerUIDs", {{"BatchEntry", IntArg(1)}, {Field(title), TextArg("x")}}},
        {"an empty WorkerUIDs", {{"BatchEntry", IntArg(1)}, {"WorkerUIDs", TextArg("")}, {Field(title), TextArg("x")}}},
    };
    for (const auto& c : unnamed) {
        As(owner);
        EXPECT_EQ(Call("Add", c.parameters), "(null)") << c.what;
        // A record made by mistake would take the next free number, which is why only that one is
        // looked up.
        EXPECT_EQ(Record(number + 1), nullptr) << c.what;
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
}

TEST_F(HDBRecordCommandTest, RecordChangesNeedTheirRightsAndChangeNothingWhenRefused)
{
    const int32_t number = Added(owner, "kept");
    CloseTheRecords();
    // The codes follow the right that is missing: 13722 for reading, 13723 for editing, 13724 for
    // adding, 13725 for deleting. Locking and switching a count button count as editing.
    const struct {
        const char* method;
        CommandParameters parameters;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"Add", {{Field(title), TextArg("x")}}, {}, "code 13724"},
        {"Modify", {{"RID", IntArg(number)}, {Field(title), TextArg("x")}}, {}, "code 13723"},
        {"ModifyPartial", {{Field(title), TextArg("x")}},
         {IntArg(static_cast<int32_t>(did)), IntArg(number), IntArg(static_cast<int32_t>(title))}, "code 13723"},
        {"Delete", {{"RID", IntArg(number)}}, {}, "code 13725"},
        {"Lock", {}, {RecordArg(number)}, "code 13723"},
        {"UpdateAccessTime", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number)}, "code 13722"},
        {"Toggle", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number), IntArg(static_cast<int32_t>(likes))},
         "code 13723"},
    };
    const std::vector<uint64_t> before = ChangeCounts();
    for (const auto& c : cases) {
        As(second);
        std::vector<HValue> arguments = c.arguments;
        // The table's record object was looked up before the calls above it ran. It is fetched
        // again right before use.
        if (std::string(c.method) == "Lock")
            arguments = {RecordArg(number)};
        EXPECT_EQ(Call(c.method, c.parameters, arguments), c.answer) << c.method;
    }
    EXPECT_FALSE(AnyStoreChanged(before));
    EXPECT_EQ(Text(number, title), "kept");
}

TEST_F(HDBRecordCommandTest, DeleteNeedsAPostedFormAndThatNobodyElseHoldsTheLock)
{
    const int32_t number = Added(owner, "gone");
    const int32_t locked = Added(owner, "locked");
    As(second);
    // Somebody other than the one who deletes holds this lock. The owner's administration of the
    // database does not help him past it.
    EXPECT_EQ(Call("Lock", {}, {RecordArg(locked)}), "(null)");
    // The lock is a change of the store too, so it is committed before the counts are taken.
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    As(owner);
    // The same call is accepted further down with the flag set, so this refusal can only come from
    // the way the request was sent.
    system.formPost = false;
    EXPECT_EQ(Call("Delete", {{"RID", IntArg(number)}}), "code 14011");
    system.formPost = true;
    EXPECT_EQ(Call("Delete", {{"RID", IntArg(locked)}}), "code 13720");
    EXPECT_FALSE(AnyStoreChanged(before));
    EXPECT_EQ(Call("Delete", {{"RID", IntArg(number)}}), "(null)");
    EXPECT_EQ(Record(number), nullptr);
    // The record with the foreign lock is still there after the other one was deleted.
    EXPECT_NE(Record(locked), nullptr);
}

// The refusals come first and the one successful call last, as it empties the database and leaves
// nothing to select.
TEST_F(HDBRecordCommandTest, DeleteAllDeletesTheSelectionFromAPostedForm)
{
    const int32_t apple = Added(owner, "apple");
    const int32_t pear = Added(owner, "pear");
    CommitAll();
    As(owner);
    system.formPost = false;
    // The search would match a record the owner may delete, so the missing posted form is the only
    // reason to refuse.
    EXPECT_EQ(Call("DeleteAll", {{"Text", TextArg("apple")}}), "code 14011");
    system.formPost = true;
    // A saved query sent as the form sends it, as text, that does not exist:
    // refused, not read as no search at all.
    EXPECT_EQ(Call("DeleteAll", {{"QID", TextArg("77")}}), "code 501");
    CloseTheRecords();
    As(second);
    // Without the right the whole call is refused with a code. It does not pass over the records
    // and report success.
    EXPECT_EQ(Call("DeleteAll", {{"Text", TextArg("apple")}}), "code 13725");
    EXPECT_NE(Record(apple), nullptr);
    EXPECT_NE(Record(pear), nullptr);
    // No search: every record the user may delete.
    Grant(inner, HDBBaseAccess::kAll);
    As(owner);
    // No parameter at all means no search, so both records are selected.
    EXPECT_EQ(Call("DeleteAll"), "(null)");
    EXPECT_EQ(Record(apple), nullptr);
    EXPECT_EQ(Record(pear), nullptr);
}

// Each row breaks one condition and expects the code that belongs to it. The store must be the
// same after all of them.
TEST_F(HDBRecordCommandTest, ReLookupNeedsAPostedFormARelationAndAUsableSearch)
{
    Added(owner, "r");
    CommitAll();
    // A saved query shared with the second user only.
    const std::string theirsID = std::to_string(NewQuerySharedWith(inner, {second})->GetID());
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    As(owner);
    // This test makes no relation, and the rows with a query not shared or a bad draft key still
    // get 13741 and 101. The search is therefore judged before the relation is looked for.
    const struct {
        const char* what;
        bool form;
        CommandParameters parameters;
        const char* answer;
    } cases[] = {
        {"a saved query not shared with him", true, {{"RLID", IntArg(1)}, {"QID", TextArg(theirsID.c_str())}},
         "code 13741"},
        {"a link", false, {{"RLID", IntArg(1)}}, "code 14011"},
        {"no such relation", true, {{"RLID", IntArg(424242)}}, "code 501"},
        {"a draft key naming no draft", true, {{"RLID", IntArg(1)}, {"SSID", TextArg("bad-key")}}, "code 101"},
        {"no such saved query", true, {{"RLID", IntArg(1)}, {"QID", TextArg("77")}}, "code 501"},
    };
    for (const auto& c : cases) {
        system.formPost = c.form;
        EXPECT_EQ(Call("ReLookup", c.parameters), c.answer) << c.what;
    }
    system.formPost = true;
    EXPECT_FALSE(AnyStoreChanged(before));
}

TEST_F(HDBRecordCommandTest, ReplaceChangesTheSelectedRecordsFromAPostedForm)
{
    const int32_t first = Added(owner, "abc");
    const int32_t other = Added(owner, "xyz");
    // Used twice without change, once as a link and once as a posted form, so that only the way of
    // sending differs.
    const CommandParameters form{{"FID", IntArg(static_cast<int32_t>(title))}, {"OldStr", TextArg("b")},
                                 {"NewStr", TextArg("B")}};
    CommitAll();
    const std::vector<uint64_t> before = ChangeCounts();
    As(owner);
    system.formPost = false;
    EXPECT_EQ(Call("Replace", form), "code 14011");
    EXPECT_FALSE(AnyStoreChanged(before));
    system.formPost = true;
    // The answer is the number of records changed. "abc" holds the old text and becomes "aBc",
    // "xyz" does not hold it and is not counted.
    EXPECT_EQ(Call("Replace", form), "1");
    EXPECT_EQ(Text(first, title), "aBc");
    EXPECT_EQ(Text(other, title), "xyz");
    // Without an old text there is nothing to match. It is refused with the same code that
    // "CheckReplaceValue" gives for this form.
    EXPECT_EQ(Call("Replace", {{"FID", IntArg(static_cast<int32_t>(title))}, {"NewStr", TextArg("B")}}), "code 13930");
}

TEST_F(HDBRecordCommandTest, CheckReplaceValueTestsTheFormByTheFieldsType)
{
    const uint32_t amount = NewField("Number")->GetID();
    const uint32_t day = NewField("Date")->GetID();
    const uint32_t span = NewField("TimeSpan")->GetID();
    const auto fid = [](uint32_t id) { return IntArg(static_cast<int32_t>(id)); };
    // The date parts are read from the page's values and not from the request, so the test needs a
    // host for them.
    ArgumentsHost host;
    // One code for each kind of fault: 13930 for no old value, 13931 for no number, 13932 for no
    // date, 13933 for a span part that is not all digits. "ReplaceType" 1 replaces whole values
    // and needs no old one. The sign in "-1" already makes a span part invalid.
    const struct {
        const char* what;
        CommandParameters form;
        CommandParameters page;  // the page's values
        const char* answer;
    } cases[] = {
        {"no field, no old text", {}, {}, "code 13930"},
        {"no field, an old text", {{"OldStr", TextArg("a")}}, {}, "(null)"},
        {"a missing field", {{"FID", IntArg(9999)}, {"OldStr", TextArg("a")}}, {}, "code 501"},
        {"text without old", {{"FID", fid(title)}}, {}, "code 13930"},
        {"text, replace all", {{"FID", fid(title)}, {"ReplaceType", IntArg(1)}}, {}, "(null)"},
        {"number without old", {{"FID", fid(amount)}, {"NewStr", TextArg("1")}}, {}, "code 13930"},
        {"number, old no number", {{"FID", fid(amount)}, {"OldStr", TextArg("x")}, {"NewStr", TextArg("1")}}, {},
         "code 13931"},
        {"number, new no number", {{"FID", fid(amount)}, {"OldStr", TextArg("2")}, {"NewStr", TextArg("y")}}, {},
         "code 13931"},
        {"number, both numbers", {{"FID", fid(amount)}, {"OldStr", TextArg("2.5")}, {"NewStr", TextArg("3")}}, {},
         "(null)"},
        {"number, replace all emptied", {{"FID", fid(amount)}, {"ReplaceType", IntArg(1)}}, {}, "(null)"},
        {"number, replace all, new no number",
         {{"FID", fid(amount)}, {"ReplaceType", IntArg(1)}, {"NewStr", TextArg("z")}}, {}, "code 13931"},
        {"date without old", {{"FID", fid(day)}}, {{"DateNewStr", TextArg("2024/1/2")}}, "code 13932"},
        {"date, bad old", {{"FID", fid(day)}}, {{"DateOldStr", TextArg("2024/2/30")}, {"DateNewStr", TextArg("2024/1/2")}},
         "code 13932"},
        {"date, no new", {{"FID", fid(day)}, {"ReplaceType", IntArg(1)}}, {}, "code 13932"},
        {"date, both", {{"FID", fid(day)}}, {{"DateOldStr", TextArg("2024/2/3")}, {"DateNewStr", TextArg("2024/1/2")}},
         "(null)"},
        {"span, a part not digits", {{"FID", fid(span)}, {"HourOldStr", TextArg("1x")}}, {}, "code 13933"},
        {"span, a new part not digits", {{"FID", fid(span)}, {"ReplaceType", IntArg(1)}, {"MinuteNewStr", TextArg("-1")}},
         {}, "code 13933"},
        {"span without old", {{"FID", fid(span)}, {"HourNewStr", TextArg("2")}}, {}, "code 13930"},
        {"span, old and new", {{"FID", fid(span)}, {"DayOldStr", TextArg("1")}, {"HourNewStr", TextArg("2")}}, {},
         "(null)"},
        {"a count button is not tested", {{"FID", fid(likes)}}, {}, "(null)"},
    };
    for (const auto& c : cases) {
        // The host lives through all rows, so a date left by one row would otherwise be read by
        // the next.
        host.parameters.DeleteAll();
        for (const auto& [name, value] : c.page)
            host.parameters.Add(name.c_str())->GetValue() = value;
        EXPECT_EQ(Call("CheckReplaceValue", c.form), c.answer) << c.what;
    }
}

TEST_F(HDBRecordCommandTest, MakeReplaceStringWritesTheFormsTextsBack)
{
    EXPECT_EQ(Call("MakeReplaceString", {{"FID", IntArg(static_cast<int32_t>(title))}, {"OldStr", TextArg("a")},
                                         {"NewStr", TextArg("b")}}),
              "(null)");
    // The command answers nothing. Its result is read from the request's parameters, where the
    // page finds it.
    EXPECT_EQ(RequestText("OldStr"), "a");
    EXPECT_EQ(RequestText("NewStr"), "b");
    // The old text only when the form asks to match one.
    EXPECT_EQ(Call("MakeReplaceString", {{"FID", IntArg(static_cast<int32_t>(title))}, {"ReplaceType", IntArg(1)},
                                         {"NewStr", TextArg("n")}, {"OldStr", TextArg("kept")}}),
              "(null)");
    EXPECT_EQ(RequestText("OldStr"), "kept");
    EXPECT_EQ(RequestText("NewStr"), "n");
}

// Follows one record's lock from holder to holder. Each step starts from the lock the step before
// it left, and the request time moves only where a lock has to run out.
TEST_F(HDBRecordCommandTest, LocksBelongToTheirHolderUntilTheyExpire)
{
    const int32_t number = Added(owner, "r");
    // Shows who holds the lock as "user/session". A signed-in user's lock carries his number and
    // no session, a guest's the number 0 and his session.
    auto lockOf = [&] {
        HDBRecord* record = Record(number);
        return std::to_string(record->GetProperty("EID")->GetDWord()) + "/" +
               record->GetProperty("SSID")->GetString();
    };
    const std::string none = "0/";
    const std::string bySecond = std::to_string(second->GetID()) + "/";
    As(second);
    EXPECT_EQ(Call("Lock", {{"SSID", TextArg("s-2")}}, {RecordArg(number)}), "(null)");
    // The request did send the session "s-2", but it is not stored for a signed-in user.
    EXPECT_EQ(lockOf(), bySecond);
    // The lock keeps the time it was taken, from which its age is counted later.
    EXPECT_EQ(Record(number)->GetProperty("ETime")->GetInt(), system.requestTime);
    // Another user neither takes nor releases it; the holder releases it.
    As(member);
    Call("Lock", {}, {RecordArg(number)});
    // The other user's call is judged by the lock and not by its answer.
    EXPECT_EQ(lockOf(), bySecond);
    Call("Unlock", {}, {RecordArg(number)});
    EXPECT_EQ(lockOf(), bySecond);
    As(second);
    Call("Unlock", {}, {RecordArg(number)});
    EXPECT_EQ(lockOf(), none);
    EXPECT_TRUE(Record(number)->GetProperty("ETime")->IsEmpty());

    // After the lock time (300 seconds without a setting) anybody takes it.
    Call("Lock", {}, {RecordArg(number)});
    // One second more than the lock time, because a lock aged exactly 300 seconds still holds.
    system.requestTime += 301;
    As(member);
    Call("Lock", {}, {RecordArg(number)});
    EXPECT_EQ(lockOf(), std::to_string(member->GetID()) + "/");

    // A guest's lock is his session's.
    system.requestTime += 301;
    As(nullptr);
    Grant(inner, HDBBaseAccess::kAll);
    Call("Lock", {{"SSID", TextArg("guest-session")}}, {RecordArg(number)});
    // All guests share the number 0, so only the session tells them apart. The release from
    // another session below therefore does nothing.
    EXPECT_EQ(lockOf(), "0/guest-session");
    Call("Unlock", {{"SSID", TextArg("other-session")}}, {RecordArg(number)});
    EXPECT_EQ(lockOf(), "0/guest-session");
    Call("Unlock", {{"SSID", TextArg("guest-session")}}, {RecordArg(number)});
    EXPECT_EQ(lockOf(), none);

    // Only the database's administrator breaks another's lock.
    As(second);
    Call("Lock", {}, {RecordArg(number)});
    As(member);
    // The answer is "(null)" whether the lock was broken or not, so the lock has to be looked at
    // after each call.
    EXPECT_EQ(Call("ForcedUnlock", {}, {RecordArg(number)}), "(null)");
    EXPECT_EQ(lockOf(), bySecond);
    As(owner);
    EXPECT_EQ(Call("ForcedUnlock", {}, {RecordArg(number)}), "(null)");
    EXPECT_EQ(lockOf(), none);
    // No record object: nothing.
    EXPECT_EQ(Call("Lock", {}, {IntArg(number)}), "(null)");
}

// The database's "LockTime" in minutes holds a lock when it is 1 to 30;
// anything else holds it 300 seconds. A holder releases his own lock after
// it ran out too.
TEST_F(HDBRecordCommandTest, TheLockTimeIsTheDatabasesMinutesWithinBounds)
{
    const int32_t number = Added(owner, "r");
    // An age equal to the limit still holds: with 1 minute, 60 seconds keep the lock and 61 lose
    // it. 0, 31 and -5 lie outside the bounds and fall back to 300 seconds.
    const struct {
        int32_t minutes;
        int32_t age;
        bool taken;
    } cases[] = {
        {0, 300, false},  {0, 301, true},     {1, 60, false},   {1, 61, true},    {2, 120, false},
        {2, 121, true},   {30, 1800, false},  {30, 1801, true}, {31, 300, false}, {31, 301, true},
        {-5, 300, false}, {-5, 301, true},
    };
    for (const auto& c : cases) {
        inner->SetProperty("LockTime", HValue().SetInt(c.minutes));
        As(owner);
        // Takes away the lock the row before left, so the second user can always take it at the
        // start of a row.
        Call("ForcedUnlock", {}, {RecordArg(number)});
        As(second);
        Call("Lock", {}, {RecordArg(number)});
        // The clock moves between the two locks, so this is the age of the first one when the
        // second is tried.
        system.requestTime += c.age;
        As(member);
        Call("Lock", {}, {RecordArg(number)});
        const uint32_t holder = Record(number)->GetProperty("EID")->GetDWord();
        EXPECT_EQ(holder, c.taken ? member->GetID() : second->GetID()) << c.minutes << " min, " << c.age << " s";
        system.requestTime += 1;
    }
    // A lock that ran out is still its last holder's to release.
    inner->SetProperty("LockTime", HValue().SetInt(1));
    As(owner);
    Call("ForcedUnlock", {}, {RecordArg(number)});
    As(second);
    Call("Lock", {}, {RecordArg(number)});
    system.requestTime += 61;
    As(member);
    // With 61 seconds the lock has run out and the member could take it, but releasing is not
    // taking: it stays with the second user.
    Call("Unlock", {}, {RecordArg(number)});
    EXPECT_EQ(Record(number)->GetProperty("EID")->GetDWord(), second->GetID());
    As(second);
    Call("Unlock", {}, {RecordArg(number)});
    EXPECT_TRUE(Record(number)->GetProperty("ETime")->IsEmpty());
    EXPECT_EQ(Record(number)->GetProperty("EID")->GetDWord(), 0u);
}

// Argument 2 of "GetRowSet": the text "n" in any case, 0 or no number is
// forward, a non-zero number backward.
TEST_F(HDBRecordCommandTest, TheRowSetRunsForwardOrBackward)
{
    for (const char* name : {"a", "b", "c"})
        Added(owner, name);
    As(owner);
    const auto numbers = [&](const HValue& reverse) {
        // Remains null when the call answers no object. The text of the answer is then returned
        // and shows up in the failure message.
        HObject* rows = nullptr;
        SetRequestParameters({});
        // The shared Call would only give "(object)" for a row set. Here the object itself is
        // needed to walk its rows.
        const std::string answer = CallAnswerOrCode(
            command, "GetRowSet",
            {IntArg(static_cast<int32_t>(did)), TextArg(""), reverse, IntArg(0), IntArg(0), TextArg(""), IntArg(0),
             IntArg(0), TextArg("")},
            &rows);
        std::string seen = answer;
        if (rows) {
            seen.clear();
            // A row carries the record's number. Its title makes the order readable, as in "cba".
            for (HIterator* walk = InterfaceOf<HCollection>(rows)->GetIterator(); walk->HasNext();)
                seen += Text(walk->GetNext()->GetProperty("RNumber")->GetInt(), title);
        }
        return seen;
    };
    // "no" begins with an "n" but is neither the word "n" nor a number, so it runs forward as
    // well. The text "1" counts as a number.
    const struct {
        HValue reverse;
        const char* order;
    } cases[] = {
        {TextArg("N"), "abc"}, {TextArg("n"), "abc"}, {TextArg("0"), "abc"}, {TextArg(""), "abc"},
        {TextArg("1"), "cba"}, {IntArg(1), "cba"},    {IntArg(0), "abc"},    {TextArg("no"), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers(c.reverse), c.order) << c.reverse.GetString();
}

TEST_F(HDBRecordCommandTest, ToggleCountsTheUsersOfACountButton)
{
    const int32_t number = Added(owner, "r");
    // The last argument tells the direction: 0 adds the user to the button's count, 1 takes him
    // out.
    const std::vector<HValue> on{IntArg(static_cast<int32_t>(did)), IntArg(number), IntArg(static_cast<int32_t>(likes)),
                                 IntArg(0)};
    const std::vector<HValue> off{IntArg(static_cast<int32_t>(did)), IntArg(number),
                                  IntArg(static_cast<int32_t>(likes)), IntArg(1)};
    // Each switch is an edit of the record, under the switcher's lock.
    const auto toggle = [&](HObject* user, const std::vector<HValue>& arguments) {
        As(user);
        EXPECT_EQ(Call("Lock", {}, {RecordArg(number)}), "(null)");
        return Call("Toggle", {}, arguments);
    };
    // The answer is the count after the switch, over all users: 1, then 2, then 1 again.
    EXPECT_EQ(toggle(owner, on), "1");
    EXPECT_EQ(toggle(second, on), "2");
    EXPECT_EQ(toggle(second, off), "1");
    // Another type is not switched, only counted.
    EXPECT_EQ(Call("Toggle", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number), IntArg(static_cast<int32_t>(title)),
                                  IntArg(0)}),
              "0");
    EXPECT_EQ(Call("Toggle", {}, {IntArg(static_cast<int32_t>(did)), IntArg(999), IntArg(static_cast<int32_t>(likes))}),
              "code 501");
}

TEST_F(HDBRecordCommandTest, UpdateAccessTimeStoresNowForTheUser)
{
    const int32_t number = Added(owner, "r");
    As(second);
    EXPECT_EQ(Call("UpdateAccessTime", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number)}), "(null)");
    // Read back with only the database and record numbers, while the second user is still the
    // acting one.
    EXPECT_EQ(GetRecordAccessTime(did, static_cast<uint32_t>(number)).GetInt(), system.requestTime);
    EXPECT_EQ(Call("UpdateAccessTime", {}, {IntArg(static_cast<int32_t>(did)), IntArg(999)}), "code 501");
}

// Builds the three ways a file can be missing: an entry without a file, no entry, and a record the
// user may not read. All of them answer "(null)".
TEST_F(HDBRecordCommandTest, ExistFileAnswersOnlyForAFileOfAReadableRecord)
{
    const int32_t number = Added(owner, "r");
    HCollection* items = GetFileItems(Record(number), files, true);
    HObject* item = store->CreateObject("Object");
    ASSERT_EQ(items->AddTail(item), 1);
    const uint32_t present = item->GetID();
    item = store->CreateObject("Object");
    ASSERT_EQ(items->AddTail(item), 1);
    // This entry is in the field's list like the first one, but no file is written for it.
    const uint32_t absent = item->GetID();
    HBasicString<> path;
    // The path comes from the function that builds it for record files, so the test does not
    // repeat how the directories are laid out.
    ASSERT_TRUE(MakeRecordFilePath(path, did, static_cast<uint32_t>(number), files, present));
    // An output stream does not create missing directories, so they are made first.
    std::filesystem::create_directories(std::filesystem::path(path.GetText()).parent_path());
    // The stream is a temporary and closes at the end of the statement. The file is complete
    // before the command looks for it.
    std::ofstream(path.GetText()) << "data";
    CommitAll();
    auto exists = [&](uint32_t fileID) {
        return Call("ExistFile", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number),
                                      IntArg(static_cast<int32_t>(files)), IntArg(static_cast<int32_t>(fileID))});
    };
    As(second);
    EXPECT_EQ(exists(present), "1");
    EXPECT_EQ(exists(absent), "(null)");
    EXPECT_EQ(exists(12345), "(null)");
    CloseTheRecords();
    As(second);
    // The file is still on the disk. Only the right to read its record is gone, and the answer
    // does not differ from a missing file.
    EXPECT_EQ(exists(present), "(null)");
}

TEST_F(HDBRecordCommandTest, RowSetsFollowTheReadRightAndTheUncheckedKindStaysWithTheAdministrator)
{
    Added(owner, "a");
    Added(owner, "b");
    CloseTheRecords();
    // Leaves open only the kind of list and the direction. The other arguments stay at their empty
    // values.
    const auto rowSet = [&](int32_t kind, const char* reverse) {
        return Call("GetRowSet", {}, {IntArg(static_cast<int32_t>(did)), TextArg(""), TextArg(reverse), IntArg(0),
                                      IntArg(0), TextArg(""), IntArg(kind), IntArg(0), TextArg("")});
    };
    As(owner);
    for (const char* reverse : {"N", "n", "1", "0"})
        EXPECT_EQ(rowSet(0, reverse), "(object)") << reverse;
    // Kind 15 is the one that skips the check of the read right, and the owner gets it as he
    // administers the database.
    EXPECT_EQ(rowSet(15, "0"), "(object)");
    As(second);
    // A user without the right gets no row set, and no error code either.
    EXPECT_EQ(rowSet(0, "0"), "(null)");
    EXPECT_EQ(rowSet(1, "0"), "(null)");
    EXPECT_EQ(rowSet(15, "0"), "(null)") << "a page's unchecked list showed records the user may not read";
}

TEST_F(HDBRecordCommandTest, CurTimeCalcValuesAnswerOnlyForReadableRecords)
{
    const int32_t number = Added(owner, "r");
    // Not a time-calculation field, a missing record: the empty value.
    EXPECT_EQ(Call("GetCurTimeCalcValue", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number),
                                               IntArg(static_cast<int32_t>(title))}),
              "(null)");
    EXPECT_EQ(Call("GetCurTimeCalcValue", {}, {IntArg(static_cast<int32_t>(did)), IntArg(999),
                                               IntArg(static_cast<int32_t>(title))}),
              "(null)");
    CloseTheRecords();
    As(second);
    // The field is no time calculation here too, so the refusal for the record comes before the
    // look at the field's type.
    EXPECT_EQ(Call("GetCurTimeCalcValue", {}, {IntArg(static_cast<int32_t>(did)), IntArg(number),
                                               IntArg(static_cast<int32_t>(title))}),
              "code 13722");
}

TEST_F(HDBRecordCommandTest, CreatorIndexesAreTheUsersOwnByKind)
{
    As(owner);
    SetRecordAccessEntry(did, "Creator", true, true, true, true);
    // The second user is the only one in this test who creates a record. The other users are asked
    // afterwards.
    Added(second, "his");
    const auto index = [&](const HValue& kind) {
        return Call("GetCreatorIndex", {}, {IntArg(static_cast<int32_t>(did)), kind});
    };
    As(second);
    // The empty kind and "MTime" in any case name an index. Another word, or the number of a field
    // without an index, gives "(null)".
    for (const char* kind : {"", "MTime", "mtime"})
        EXPECT_EQ(index(TextArg(kind)), "(object)") << kind;
    EXPECT_EQ(index(TextArg("Other")), "(null)");
    EXPECT_EQ(index(IntArg(static_cast<int32_t>(memo))), "(null)") << "a field without index";
    // A guest has none; nor has a user who created nothing.
    As(nullptr);
    EXPECT_EQ(index(TextArg("")), "(null)");
    As(member);
    EXPECT_EQ(index(TextArg("")), "(null)");
}

TEST_F(HDBRecordCommandTest, MatchConditionTestsOneRecordAgainstTheSearch)
{
    const int32_t number = Added(owner, "apple pie", "sweet");
    const auto match = [&](const HValue& draft, const char* text, const char* key) {
        // The arguments are the record, a draft object, a search text and the key of a saved
        // draft. The database comes from the request.
        return Call("MatchCondition", {}, {IntArg(number), draft, TextArg(text), TextArg(key)});
    };
    // Words are tested one by one and may lie in different fields: "apple" is in the title,
    // "sweet" in the memo. Quotation marks keep a phrase in its order, so "pie apple" does not
    // match.
    const struct {
        const char* text;
        const char* answer;
    } texts[] = {
        {"", "1"},                    // no search at all
        {"apple", "1"},
        {"pear", "(null)"},
        {"apple sweet", "1"},         // every word, in any field
        {"apple sour", "(null)"},
        {"\"pie apple\"", "(null)"},  // a phrase stays whole
        {"\"apple pie\"", "1"},
        {"apple\u3000sweet", "1"},     // an ideographic space cuts too
    };
    for (const auto& c : texts)
        EXPECT_EQ(match(TextArg(""), c.text, ""), c.answer) << c.text;
    // A draft argument that is no object, a draft key naming no draft file.
    EXPECT_EQ(match(TextArg("x"), "apple", ""), "(null)");
    EXPECT_EQ(match(TextArg(""), "", "no-such-key"), "(null)");
    // A missing record has its own code here, not the 501 that most record commands give.
    EXPECT_EQ(Call("MatchCondition", {}, {IntArg(999)}), "code 13726");
    CloseTheRecords();
    As(second);
    // The title does contain the word, so the refusal hides from the user whether it would have
    // matched.
    EXPECT_EQ(match(TextArg(""), "apple", ""), "code 13722");
}

// The search may come as a draft object or as the key of a saved draft.
TEST_F(HDBRecordCommandTest, MatchConditionTakesADraftObjectOrASavedDraftsKey)
{
    const int32_t number = Added(owner, "apple pie", "sweet");
    As(owner);
    // One condition on the title. The draft is handed out by pointer because the caller passes its
    // address to the command.
    const auto draftOf = [&](const char* text) {
        auto draft = std::make_unique<HDBSearchDraft>();
        draft->AddCondition(1, IntArg(static_cast<int32_t>(title)), TextArg(text), "CO");
        return draft;
    };
    for (const auto& [text, answer] : {std::pair{"apple", "1"}, {"pear", "(null)"}}) {
        const std::unique_ptr<HDBSearchDraft> draft = draftOf(text);
        // Copied into a string at once, because the key object is a temporary that is gone after
        // this line.
        const std::string key = HDBDraftKey(nullptr).GetText().GetText();
        draft->Save(key.c_str());
        HValue object;
        // The value only refers to the draft. The unique pointer keeps it alive until both calls
        // are done.
        object.SetObject(draft.get());
        EXPECT_EQ(Call("MatchCondition", {}, {IntArg(number), object, TextArg(""), TextArg("")}), answer) << text;
        // The same search by its key must give the same answer as the object did, both for a match
        // and for none.
        EXPECT_EQ(Call("MatchCondition", {}, {IntArg(number), TextArg(""), TextArg(""), TextArg(key.c_str())}), answer)
            << text;
    }
}

// The set-up made four fields. With the memo hidden three are left, and only the designer who asks
// to skip the check gets all four.
TEST_F(HDBRecordCommandTest, ColumnCollectionsLeaveOutFieldsTheUserMayNotRead)
{
    // Nobody may read the memo: only the designer may have the check skipped.
    Grant(FindField(inner, memo), 0);
    HDBView* view = GetOrCreateViews(inner)->NewView();
    view->SetProperty("Name", "List");
    const int32_t viewID = static_cast<int32_t>(view->GetID());
    CommitAll();
    // The columns read the page's parameters.
    ArgumentsHost host;
    // The number of columns of the collection the call answers.
    const auto columns = [&](const char* method, const std::vector<HValue>& arguments) -> int32_t {
        // The shared Call is not used here, so the parameters are emptied and the database is
        // named by hand.
        GetRequestArgs().DeleteAll();
        GetRequestArgs().Add("DID")->GetValue().SetInt(static_cast<int32_t>(did));
        HArgs args;
        for (const HValue& value : arguments)
            args.Add(value);
        const HValue* answer = command.Call(method, args);
        auto* collection = InterfaceOf<HCollection>(answer->GetObject());
        return collection ? collection->GetCount() : -1;
    };
    const struct {
        const char* actor;
        HObject* user;
        int32_t checked;
        int32_t skipAsked;  // the page asks to skip the read check
    } actors[] = {{"the designer", owner, 3, 4}, {"another user", second, 3, 3}};
    for (const auto& a : actors) {
        As(a.user);
        EXPECT_EQ(columns("GetRecordTagViewers", {TextArg("all"), IntArg(0), IntArg(0)}), a.checked) << a.actor;
        EXPECT_EQ(columns("GetRecordTagViewers", {TextArg(""), IntArg(0), IntArg(1)}), a.skipAsked) << a.actor;
    }
    As(owner);
    // A new view may have no columns yet. Only that a collection comes back matters here.
    EXPECT_GE(columns("GetRecordTagViewers", {IntArg(viewID)}), 0);
    EXPECT_GE(columns("GetRecordViewers", {IntArg(viewID)}), 0);
    EXPECT_EQ(columns("GetRecordTagViewers", {IntArg(viewID + 100)}), -1);
    EXPECT_EQ(columns("GetRecordViewers", {IntArg(viewID + 100)}), -1);
    // "all" and the empty text work for "GetRecordTagViewers" but not here: this method takes a
    // view's number only.
    EXPECT_EQ(columns("GetRecordViewers", {TextArg("all")}), -1);
    EXPECT_EQ(columns("GetRecordViewers", {TextArg("")}), -1);
}

// The new creator must be an existing user and the record must exist, else 501. The refusals run
// first, so the unchanged store is checked before the one accepted change.
TEST_F(HDBRecordCommandTest, OnlyTheDesignerChangesARecordsCreatorFromAPostedForm)
{
    const int32_t number = Added(second, "his");
    CommitAll();
    // Used for the refusals and for the accepted call alike, so that only actor and form differ.
    const std::vector<HValue> toMember{IntArg(number), IntArg(static_cast<int32_t>(member->GetID()))};
    const std::vector<uint64_t> before = ChangeCounts();
    // The record's creator among them.
    for (const RefusedActor& r : SettingsRefusals(second, owner)) {
        As(r.user);
        system.formPost = r.form;
        // Having created the record gives the second user no right to pass it on.
        EXPECT_EQ(Call("ModifyCreator", {}, toMember), r.answer) << r.name;
    }
    system.formPost = true;
    EXPECT_FALSE(AnyStoreChanged(before));
    As(owner);
    EXPECT_EQ(Call("ModifyCreator", {}, toMember), "(null)");
    // Number and name are stored separately, and both have to follow the new creator.
    EXPECT_EQ(Record(number)->GetProperty("UID")->GetDWord(), member->GetID());
    EXPECT_STREQ(Record(number)->GetProperty("Creater")->GetString(), "member");
    EXPECT_EQ(Call("ModifyCreator", {}, {IntArg(999), IntArg(static_cast<int32_t>(member->GetID()))}), "code 501");
    EXPECT_EQ(Call("ModifyCreator", {}, {IntArg(number), IntArg(99999)}), "code 501");
}

TEST_F(HDBRecordCommandTest, OneFieldsTagViewerAndCellClassNeedTheirFieldViewAndRecord)
{
    const int32_t number = Added(owner, "r");
    HDBView* view = GetOrCreateViews(inner)->NewView();
    const int32_t viewID = static_cast<int32_t>(view->GetID());
    CommitAll();
    ArgumentsHost host;
    const auto viewer = [&](uint32_t fid, const HValue& viewArg) {
        return Call("GetRecordTagViewer", {}, {IntArg(static_cast<int32_t>(did)), IntArg(static_cast<int32_t>(fid)), viewArg});
    };
    EXPECT_EQ(viewer(title, TextArg("all")), "(object)");
    EXPECT_EQ(viewer(title, TextArg("")), "(object)");
    EXPECT_EQ(viewer(title, IntArg(viewID)), "(object)");
    EXPECT_EQ(viewer(9999, TextArg("all")), "code 501");
    // An unknown view is an error here, while the cell class below answers an unknown view with an
    // empty text.
    EXPECT_EQ(viewer(title, IntArg(viewID + 100)), "code 501");

    const auto cellClass = [&](int32_t record, uint32_t fid, int32_t viewNumber) {
        return Call("GetCellClass", {}, {IntArg(static_cast<int32_t>(did)), IntArg(record),
                                         IntArg(static_cast<int32_t>(fid)), IntArg(viewNumber)});
    };
    // The class itself depends on settings this test does not make, so only a refusal is ruled
    // out.
    EXPECT_EQ(cellClass(number, title, viewID).rfind("code", 0), std::string::npos);
    // A missing record, field or view leaves the cell without a class. Only the missing read right
    // is an error.
    EXPECT_EQ(cellClass(999, title, viewID), "");
    EXPECT_EQ(cellClass(number, 9999, viewID), "");
    EXPECT_EQ(cellClass(number, title, viewID + 100), "");
    CloseTheRecords();
    As(second);
    EXPECT_EQ(cellClass(number, title, viewID), "code 13722");
}

TEST_F(HDBRecordCommandTest, HeaderWidthWritesAtMostAThousandHyphens)
{
    // The count is cut to 1000, so 5000 writes the same as 1000 would. Zero and negative counts
    // write a line break in place of an empty span.
    const struct {
        int32_t count;
        std::string written;
    } cases[] = {
        {5000, "<span>" + std::string(1000, '-') + "</span>"},
        {3, "<span>---</span>"},
        {0, "<br>"},
        {-4, "<br>"},
    };
    for (const auto& c : cases) {
        // A new collector for each row starts empty and holds only that row's text.
        CollectedOutput output;
        EXPECT_EQ(Call("HeaderWidth", {}, {IntArg(c.count)}), "(null)");
        EXPECT_EQ(output.written, c.written) << c.count;
    }
}

TEST_F(HDBRecordCommandTest, FileNameExtensionsAndImageTitles)
{
    // The extension starts at the last dot, so "report.tar.gz" gives ".gz". Slashes are not looked
    // at, which is why "dir.d/file" gives ".d/file".
    const struct {
        const char* name;
        const char* extension;
    } extensions[] = {
        {"report.tar.gz", ".gz"}, {"photo.JPG", ".JPG"}, {"noextension", "(null)"}, {"", "(null)"}, {"dir.d/file", ".d/file"},
    };
    for (const auto& c : extensions)
        EXPECT_EQ(Call("GetFileNameExt", {}, {TextArg(c.name)}), c.extension) << c.name;

    // The title is the part after the last slash without what follows a question mark. Where that
    // would leave nothing, the text is kept: "a/b/" stays whole and "a/?q" gives "?q".
    const struct {
        const char* path;
        const char* title;
    } titles[] = {
        {"a/b/photo.jpg?x=1", "photo.jpg"}, {"a/b/", "a/b/"}, {"?x", "?x"},
        {"http://host/p/img.png", "img.png"}, {"plain.gif", "plain.gif"}, {"a/?q", "?q"},
    };
    for (const auto& c : titles)
        EXPECT_EQ(Call("GetImageTitle", {{"LoadLightbox", IntArg(1)}}, {TextArg(c.path)}), c.title) << c.path;
    // The title is wanted only for pages that show images in the box. A parameter of 0 counts like
    // a missing one.
    EXPECT_EQ(Call("GetImageTitle", {}, {TextArg("a/b.png")}), "(null)");
    EXPECT_EQ(Call("GetImageTitle", {{"LoadLightbox", IntArg(0)}}, {TextArg("a/b.png")}), "(null)");
}

// A date span value (years * 10000 + months * 100 + days) in its neutral
// form: arguments 1 to 3 are the round-up, year and month flags.
TEST_F(HDBRecordCommandTest, DateSpanValuesInTheirNeutralForm)
{
    // 10502 is 1 year, 5 months and 2 days. Rounded up, the 2 days make it 6 months, and with
    // years alone the rest makes it 2 years. 11130 carries over: 11 months and 30 days become 12
    // months, so "2,0". A sign stands before the whole value only.
    const struct {
        int32_t value;
        int up, year, month;
        const char* text;
    } cases[] = {
        {10502, 1, 1, 1, "1,6"}, {10502, 1, 1, 0, "2"},   {10502, 0, 1, 1, "1,5"}, {10502, 0, 0, 1, "5"},
        {11, 1, 1, 1, "0,1"},    {11, 0, 1, 1, "0,0"},    {11130, 1, 1, 1, "2,0"}, {-10502, 0, 1, 1, "-1,5"},
        {10502, 0, 0, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call("GetDateSpanValue", {}, {IntArg(c.value), IntArg(c.up), IntArg(c.year), IntArg(c.month)}),
                  c.text)
            << c.value << " " << c.up << c.year << c.month;
}

// The rounding against floor division, an independent model: the smallest
// unit whose flag is set, rounded toward minus infinity.
TEST_F(HDBRecordCommandTest, RoundTimeSpanSecondsRoundsDownToTheSmallestShownUnit)
{
    // -90 seconds are minus one and a half minutes. Rounding down gives -2 minutes, so -120 and
    // not -60.
    EXPECT_EQ(Call("GetRoundTimeSpanSeconds", {}, {IntArg(-90), IntArg(0), IntArg(0), IntArg(1), IntArg(0)}), "-120");
    EXPECT_EQ(Call("GetRoundTimeSpanSeconds", {}, {IntArg(90), IntArg(0), IntArg(0), IntArg(1), IntArg(0)}), "60");
    // No flag set leaves no unit to round to, which is an error.
    EXPECT_EQ(Call("GetRoundTimeSpanSeconds", {}, {IntArg(90), IntArg(0), IntArg(0), IntArg(0), IntArg(0)}), "code 101");
    // The fixed seed gives the same values on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::uniform_int_distribution<int32_t> seconds(-400000, 400000);
    for (int i = 0; i < 500; ++i) {
        const int32_t value = seconds(random);
        // Runs from 1 to 15 and so never leaves out all four units, which would be the error case
        // above.
        const int flags = 1 + static_cast<int>(random() % 15);
        const bool day = flags & 8, hour = flags & 4, minute = flags & 2, second = flags & 1;
        // The smallest unit shown decides. With hours and minutes set it is 60, whatever the day
        // flag says.
        const int64_t unit = second ? 1 : minute ? 60 : hour ? 3600 : 86400;
        // Floor is needed for the negative values, as integer division would cut toward zero.
        const auto expected = static_cast<int64_t>(std::floor(static_cast<double>(value) / unit)) * unit;
        EXPECT_EQ(Call("GetRoundTimeSpanSeconds", {},
                       {IntArg(value), IntArg(day), IntArg(hour), IntArg(minute), IntArg(second)}),
                  std::to_string(expected))
            << value << " flags " << flags;
    }
}

TEST_F(HDBRecordCommandTest, TimeSpanValuesJoinTheShownUnits)
{
    // 93784 is 86400 + 7200 + 180 + 4 and 3723 is 3600 + 120 + 3. The day has no leading zero, the
    // other parts have two digits, and seconds that are not shown are dropped without rounding.
    const struct {
        int32_t seconds;
        int day, hour, minute, second;
        const char* text;
    } cases[] = {
        {93784, 1, 1, 1, 1, "1:02:03:04"},
        {3723, 0, 1, 1, 1, "01:02:03"},
        {3723, 0, 1, 1, 0, "01:02"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call("GetTimeSpanValue", {},
                       {IntArg(c.seconds), IntArg(c.day), IntArg(c.hour), IntArg(c.minute), IntArg(c.second)}),
                  c.text)
            << c.seconds;
}

// The edit form shows a span only in the field's units; sending back what
// it wrote keeps the stored span whole (the second under hours and
// minutes too), a changed input stores exactly what was typed.
TEST_F(HDBRecordCommandTest, AnUnchangedTimeSpanInputKeepsWhatItsUnitsCannotShow)
{
    HDBField* span = NewField("TimeSpan");
    span->SetProperty("UnitHour", 1);
    span->SetProperty("UnitMinute", 1);
    const uint32_t fid = span->GetID();
    HDBField* bare = NewField("TimeSpan");
    const uint32_t bareID = bare->GetID();
    const int32_t number = Added(owner, "span");
    // 90061 seconds, or 25 hours, 1 minute and 1 second. The last second is what an input of hours
    // and minutes cannot show.
    constexpr int32_t kStored = 86400 + 3600 + 61;
    // Stored directly and not through the form, because the form could not enter the odd second.
    InterfaceOf<HRecord>(Record(number))->SetValue(fid, HValue().SetInt(kStored));
    InterfaceOf<HRecord>(Record(number))->SetValue(bareID, HValue().SetInt(45));
    CommitAll();
    // The parameters the edit form sends for the field as it wrote them.
    const auto formOf = [&](uint32_t field) {
        CollectedOutput output;
        HObject* record = Record(number);
        // Writes the same input the edit page would, so the test sends back real output and not a
        // guess at it.
        WriteFieldInput(*FindField(inner, field), record, kInputEdit, HValue());
        CommandParameters sent;
        // Takes each input's name and the value right after it. The pattern is built once and used
        // for both fields.
        static const std::regex input("name=\"([^\"]+)\" value=\"([^\"]*)\"");
        for (std::sregex_iterator it(output.written.begin(), output.written.end(), input), end; it != end; ++it)
            sent.push_back({(*it)[1].str(), TextArg((*it)[2].str().c_str())});
        return sent;
    };
    const CommandParameters shown = formOf(fid);
    ASSERT_EQ(shown.size(), 2u);
    // The field has no day unit, so the day is counted into the hours: 24 + 1.
    EXPECT_EQ(shown[0].second.GetString(), std::string("25"));
    EXPECT_EQ(shown[1].second.GetString(), std::string("1"));
    // Takes its own copy of the parameters, as the record's number is added to them before
    // sending.
    const auto saved = [&](CommandParameters sent) {
        As(owner);
        EXPECT_EQ(Call("Lock", {}, {RecordArg(number)}), "(null)");
        sent.push_back({"RID", IntArg(number)});
        EXPECT_EQ(Call("Modify", sent), "(null)");
        const HValue* value = InterfaceOf<HRecord>(Record(number))->GetValue(fid);
        return value->IsEmpty() ? std::string("(empty)") : std::to_string(value->GetInt());
    };
    const std::string hour = Field(fid) + "_Hour", minute = Field(fid) + "_Minute";
    EXPECT_EQ(saved(shown), std::to_string(kStored)) << "unchanged";
    // 24 hours and 61 minutes are the same 25:01 the form showed, so this counts as unchanged and
    // the second is kept.
    EXPECT_EQ(saved({{hour, TextArg("24")}, {minute, TextArg("61")}}), std::to_string(kStored))
        << "the same span in other parts";
    // 25 hours and 2 minutes are 90120 seconds, 59 more than stored. The hidden second is not
    // added to a typed value.
    EXPECT_EQ(saved({{hour, TextArg("25")}, {minute, TextArg("2")}}), std::to_string(kStored + 59)) << "changed";
    EXPECT_EQ(saved({{hour, TextArg("")}, {minute, TextArg("")}}), "(empty)") << "emptied";
    // A field that shows no unit has no input to lose its value by.
    EXPECT_TRUE(formOf(bareID).empty());
    // Several edits of this record have run by now, none of which could send a value for this
    // field.
    EXPECT_EQ(InterfaceOf<HRecord>(Record(number))->GetValue(bareID)->GetInt(), 45);

    // A copy's form shows the source's span: sent back, the copy keeps it whole.
    InterfaceOf<HRecord>(Record(number))->SetValue(fid, HValue().SetInt(kStored));
    CommitAll();
    As(owner);
    // Starts from the inputs read at the beginning, which still show 25 and 1. An add needs no
    // lock.
    CommandParameters copy = shown;
    copy.push_back({"mode", TextArg("reuse")});
    copy.push_back({"RID", IntArg(number)});
    const std::string copied = Call("Add", copy);
    ASSERT_EQ(copied.rfind("code", 0), std::string::npos) << copied;
    EXPECT_EQ(InterfaceOf<HRecord>(Record(std::stoi(copied)))->GetValue(fid)->GetInt(), kStored);
}

} // namespace

namespace {

// Orders look up their customer: the relation "Customer" keys the own
// field CustomerCode to the customers' Code and copies Name into
// CustomerName and Home (a URL with its link text) into CustomerHome.
class HDBRecordLookupTest : public HDBRecordCommandTest {
protected:
    void SetUp() override
    {
        // The order database and its fields come from the inherited set-up. The customers are a
        // second database with a store of its own.
        HDBRecordCommandTest::SetUp();
        HDBDatabase* customers = NewDatabase("Customers");
        customersID = customers->GetID();
        Entry(Grant(customers, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
        // The customers' records are open to everybody at first. Tests that check hidden records
        // close them again.
        Grant(InnerOf(customers), HDBBaseAccess::kAll);
        code = AddFieldTo(customersID, "Code", "String");
        name = AddFieldTo(customersID, "Name", "String");
        home = AddFieldTo(customersID, "Home", "URL");
        // Both URL fields keep a link text, so the text can be copied along with the address.
        FindField(CustomersInner(), home)->SetProperty("Alias", 1);
        customerCode = AddFieldTo(did, "CustomerCode", "String");
        customerName = AddFieldTo(did, "CustomerName", "String");
        customerHome = AddFieldTo(did, "CustomerHome", "URL");
        FindField(inner, customerHome)->SetProperty("Alias", 1);
        // The relation refers to both key fields by number, so they are created before it. The
        // lookups are set last, as they need the relation's number.
        HDBRelationSettings settings;
        settings.name = "Customer";
        settings.fid = customerCode;
        settings.relatedDID = customersID;
        settings.relatedFID = code;
        relationID = AddFieldRelation(did, settings);
        SetFieldLookupByID(did, customerName, relationID, name);
        SetFieldLookupByID(did, customerHome, relationID, home);
        Customer(1, "C1", "Acme", "https://acme.example/", "Acme site");
        Customer(2, "C2", "Beta", "", "");
        // The draft hangs below the main store's root, and the system's pointer makes it the draft
        // the command writes to.
        draft = main.CreateObject("Object");
        static_cast<HTarget*>(main.GetRoot())->SetObject("TestDraft", draft);
        system.draftObject = draft;
    }
    void TearDown() override
    {
        // The pointer is cleared before the inherited tear-down, so it does not outlast the draft
        // of this test.
        system.draftObject = nullptr;
        HDBRecordCommandTest::TearDown();
    }
    HObject* CustomersInner() { return stores.at(customersID)->GetObject("Database"); }
    uint32_t AddFieldTo(uint32_t database, const char* fieldName, const char* type)
    {
        // Finds the store by the database's number, so the same helper serves the orders and the
        // customers. The local "owner" is the database object and hides the fixture's user of that
        // name.
        HSQLiteDatabase* kept = stores.at(database).get();
        HObject* owner = kept->GetObject("Database");
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(owner, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(kept->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", fieldName);
        field->SetProperty("Type", type);
        return field->GetID();
    }
    void Customer(int32_t number, const char* key, const char* customerName, const char* url, const char* alias)
    {
        HDBRecord* record = NewRecordInDatabase(CustomersInner(), number);
        InterfaceOf<HRecord>(record)->SetValue(code, HValue().SetString(key));
        InterfaceOf<HRecord>(record)->SetValue(name, HValue().SetString(customerName));
        // An empty address or link text is not stored at all, so the second customer has no value
        // there rather than an empty one.
        if (*url)
            InterfaceOf<HRecord>(record)->SetValue(home, HValue().SetString(url));
        if (*alias)
            SetHiddenValue(record, home, HValue().SetString(alias));
        // The values were set directly on the record, so the key's index has to be told by hand.
        // Without the entry a search by key could miss the customer.
        if (HDBField* key = FindField(CustomersInner(), code); key->GetObject("Index"))
            key->AddIndexEntry(record);
    }
    // The record number of the related record the form's key finds, 0
    // for none, or the failure's code.
    std::string Found(const char* key, uint32_t relation)
    {
        // Does the work of Call itself, because the record behind the answer is needed and not its
        // text.
        GetRequestArgs().DeleteAll();
        GetRequestArgs().Add("DID")->GetValue().SetInt(static_cast<int32_t>(did));
        // The key is typed into the order's own field, and the relation leads from there to the
        // customers' field.
        GetRequestArgs().Add(Field(customerCode).c_str())->GetValue().SetString(key);
        HArgs args;
        args.Add(HValue().SetInt(static_cast<int32_t>(relation)));
        try {
            const HValue* answer = command.Call("SearchRelationRecord", args);
            HObject* record = answer->GetObject();
            return record ? std::to_string(record->GetProperty("RNumber")->GetInt()) : "0";
        } catch (const HToolsException& error) {
            return "code " + std::to_string(error.GetCode());
        }
    }
    std::string DraftText(uint32_t fid)
    {
        // A missing record, value or text all give an empty text, so a cleared lookup and one
        // never filled look the same.
        HObject* record = draft->GetObject("Record");
        const HValue* value = record ? InterfaceOf<HRecord>(record)->GetValue(fid) : nullptr;
        const char* text = value ? value->GetString() : nullptr;
        return text ? text : "";
    }
    std::string DraftAlias(uint32_t fid)
    {
        // The link text is kept as a hidden value beside the address of the same field.
        const char* text = GetHiddenValue(draft->GetObject("Record"), fid).GetString();
        return text ? text : "";
    }

    uint32_t customersID = 0, code = 0, name = 0, home = 0;
    uint32_t customerCode = 0, customerName = 0, customerHome = 0;
    uint32_t relationID = 0;
    HObject* draft = nullptr;
};

} // namespace

TEST_F(HDBRecordLookupTest, SearchRelationRecordFindsOnlyReadableRelatedRecords)
{
    EXPECT_EQ(Found("C2", relationID), "2");
    EXPECT_EQ(Found("C1", relationID), "1");
    // A key that matches nothing and an empty key both find no record. Only an unknown relation is
    // an error.
    EXPECT_EQ(Found("C9", relationID), "0");
    EXPECT_EQ(Found("", relationID), "0");
    EXPECT_EQ(Found("C1", 99999), "code 501");
    EXPECT_EQ(Call("SearchRelationRecord"), "(null)") << "no argument";
    // The customers are the owner's to read only.
    Grant(CustomersInner(), 0);
    // Closes the customers' records to everybody and then lets the owner back in by name.
    Entry(Grant(CustomersInner(), 0), owner, HDBBaseAccess::kAll);
    EXPECT_EQ(Found("C1", relationID), "1");
    As(second);
    // The same "0" as for a key that does not exist, so the user cannot tell that there is such a
    // customer.
    EXPECT_EQ(Found("C1", relationID), "0");
    As(nullptr);
    EXPECT_EQ(Found("C1", relationID), "0");
}

// The draft record takes the related record's values into the lookup
// fields (the link text too) and the form's values into the rest; the
// record to copy is the key's or the one named; none clears the lookups.
TEST_F(HDBRecordLookupTest, MakeDraftCopiesTheRelatedRecordIntoTheLookupFields)
{
    // The form also fills the lookup fields, so each case shows whether the typed text was
    // replaced or kept.
    const CommandParameters form = {{Field(customerCode), TextArg("C1")},
                                    {Field(title), TextArg("Order 7")},
                                    {Field(customerName), TextArg("typed")},
                                    {Field(customerHome), TextArg("https://typed.example/")},
                                    {Field(customerHome) + "_Alias", TextArg("typed link")}};
    // A record number in the second argument wins over the typed key: with 2 the draft shows
    // "Beta" although "C1" was typed. Without a relation the form's values go in as they are.
    const struct {
        const char* what;
        std::vector<HValue> arguments;
        const char* key;
        const char* name;
        const char* home;
        const char* alias;
    } cases[] = {
        {"by the key", {IntArg(static_cast<int32_t>(relationID))}, "C1", "Acme", "https://acme.example/", "Acme site"},
        {"the record named", {IntArg(static_cast<int32_t>(relationID)), IntArg(2)}, "C1", "Beta", "", ""},
        {"no record of the number", {IntArg(static_cast<int32_t>(relationID)), IntArg(9)}, "C1", "",
         "https://typed.example/", "typed link"},
        {"no lookup: the form", {}, "C1", "typed", "https://typed.example/", "typed link"},
    };
    for (const auto& one : cases) {
        EXPECT_EQ(Call("MakeDraft", form, one.arguments), "(null)") << one.what;
        // The typed key stays in all cases, even where the copied record has another one. That
        // changes only with the search lookup further down.
        EXPECT_EQ(DraftText(customerCode), one.key) << one.what;
        EXPECT_EQ(DraftText(title), "Order 7") << one.what;
        EXPECT_EQ(DraftText(customerName), one.name) << one.what;
        EXPECT_EQ(DraftText(customerHome), one.home) << one.what;
        EXPECT_EQ(DraftAlias(customerHome), one.alias) << one.what;
    }
    // The draft key of the form is made once and kept.
    EXPECT_EQ(RequestText("DRKey"), std::to_string(system.requestTime) + "-" + std::to_string(getpid()));
    CommandParameters keyed = form;
    keyed.emplace_back("DRKey", TextArg("kept"));
    Call("MakeDraft", keyed, {IntArg(static_cast<int32_t>(relationID))});
    // A key the form already has is left as it is, so repeated lookups go on with the same draft.
    EXPECT_EQ(RequestText("DRKey"), "kept");

    // A key that finds nothing clears the lookups; the key field itself is
    // the related key with a search lookup.
    CommandParameters unknown = form;
    // The first entry of the form is the customer code, so its place in the list above matters.
    unknown[0].second = TextArg("C9");
    Call("MakeDraft", unknown, {IntArg(static_cast<int32_t>(relationID))});
    EXPECT_EQ(DraftText(customerName), "");
    EXPECT_EQ(DraftText(customerCode), "C9");
    FindFieldRelation(inner, relationID)->SetProperty("SearchLookup", 1);
    // The record named is number 2, so with the search lookup its code "C2" replaces the typed
    // "C1".
    Call("MakeDraft", form, {IntArg(static_cast<int32_t>(relationID)), IntArg(2)});
    EXPECT_EQ(DraftText(customerCode), "C2");

    // The field being looked up takes "aprlid".
    CommandParameters looked = form;
    // "apfid" names the field and "aprlid" brings its value, which goes before the "Order 7" typed
    // for the same field.
    looked.emplace_back("apfid", IntArg(static_cast<int32_t>(title)));
    looked.emplace_back("aprlid", TextArg("from the search"));
    Call("MakeDraft", looked, {IntArg(static_cast<int32_t>(relationID))});
    EXPECT_EQ(DraftText(title), "from the search");

    // A File field keeps the uploaded ids and the ids ticked for removal.
    CommandParameters withFiles = form;
    // The uploads repeat one parameter name, and each occurrence adds an id. The removals come
    // under a name of their own.
    withFiles.insert(withFiles.end(), {{"File" + Field(files), IntArg(7)},
                                       {"File" + Field(files), IntArg(8)},
                                       {Field(files) + "_DELETE_", IntArg(3)}});
    Call("MakeDraft", withFiles, {IntArg(static_cast<int32_t>(relationID))});
    const auto ids = [&](const std::string& name) {
        std::vector<int32_t> found;
        // The draft keeps the ids in lists named after the kind and the field, such as
        // "FileIDs_12". A missing list gives an empty result here.
        HVector* list = InterfaceOf<HVector>(draft->GetObject("Record")->GetObject((name + "_" + Field(files)).c_str()));
        for (int32_t i = 0; list && i < list->GetCount(); ++i)
            found.push_back(list->GetAt(i)->GetInt());
        return found;
    };
    EXPECT_EQ(ids("FileIDs"), (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(ids("Delete"), (std::vector<int32_t>{3}));

    EXPECT_EQ(Call("MakeDraft", form, {IntArg(99999)}), "code 501");
    system.draftObject = nullptr;
    // The same call succeeded before, so the missing draft object is the reason for the error.
    EXPECT_EQ(Call("MakeDraft", form, {IntArg(static_cast<int32_t>(relationID))}), "code 501");
}

// Nothing the user may not read reaches the draft: not a related record
// found by key or named by number, nor a related field hidden from him.
TEST_F(HDBRecordLookupTest, MakeDraftCopiesNothingTheUserMayNotRead)
{
    Grant(inner, HDBBaseAccess::kAll);
    // Only the owner may read the customers now, while the orders above stay open to everybody.
    Entry(Grant(CustomersInner(), 0), owner, HDBBaseAccess::kAll);
    const CommandParameters form = {{Field(customerCode), TextArg("C1")}, {Field(customerName), TextArg("typed")}};
    for (HObject* user : {static_cast<HObject*>(second), static_cast<HObject*>(nullptr)}) {
        As(user);
        // Once by the typed key and once by the record's number, since a number from the request
        // must not get around the read right.
        for (const std::vector<HValue>& arguments :
             {std::vector<HValue>{IntArg(static_cast<int32_t>(relationID))},
              std::vector<HValue>{IntArg(static_cast<int32_t>(relationID)), IntArg(1)}}) {
            EXPECT_EQ(Call("MakeDraft", form, arguments), "(null)");
            // The typed name is cleared as well: a record the user may not read is treated like no
            // record found.
            EXPECT_EQ(DraftText(customerName), "") << arguments.size();
            EXPECT_EQ(DraftText(customerHome), "") << arguments.size();
        }
    }
    As(owner);
    // The owner's draft with the same form shows that the data is there and that only the right
    // made the difference.
    Call("MakeDraft", form, {IntArg(static_cast<int32_t>(relationID))});
    EXPECT_EQ(DraftText(customerName), "Acme");
    // The related Name hidden from the owner: the form's value stays.
    Grant(FindField(CustomersInner(), name), 0);
    Entry(Grant(CustomersInner(), HDBBaseAccess::kAll), owner, HDBBaseAccess::kAll);
    Call("MakeDraft", form, {IntArg(static_cast<int32_t>(relationID))});
    EXPECT_EQ(DraftText(customerName), "typed");
    // The right is checked field by field: the address is still copied from the record whose name
    // is hidden.
    EXPECT_EQ(DraftText(customerHome), "https://acme.example/");
}

// The key readers: each type's input read as the key the related records
// are searched for; unreadable input finds nothing rather than failing.
TEST_F(HDBRecordLookupTest, TheKeyInputIsReadByTheKeyFieldsType)
{
    const uint32_t amount = AddFieldTo(did, "Amount", "Number");
    // One decimal place, so "12.34" is read as 12.3 and would not find a record stored with 12.34.
    FindField(inner, amount)->SetProperty("Decimal", 1);
    const uint32_t due = AddFieldTo(did, "Due", "Date");
    const uint32_t took = AddFieldTo(did, "Took", "TimeSpan");
    // Only hours and minutes are shown, so a day sent along is ignored: 2 hours and 5 minutes are
    // 7500 seconds despite the 9 days.
    FindField(inner, took)->SetProperty("UnitHour", 1);
    FindField(inner, took)->SetProperty("UnitMinute", 1);
    const uint32_t tags = AddFieldTo(did, "Tags", "CheckBoxList");
    // Three options, whose inputs are numbered from 1. An input with the number 4 belongs to none
    // and is left out, so "a,c" remains.
    HVector* options = InterfaceOf<HVector>(GetChildObject(FindField(inner, tags), "Options", IFACE_VECTOR, "Items"));
    for (const char* option : {"a", "b", "c"})
        options->Add(HValue().SetString(option));
    HDate march5 = HDate::None();
    march5.Set(2024, 3, 5);
    const std::string a = Field(amount), d = Field(due), t = Field(took), c = Field(tags);
    // Unreadable input differs by type: a number gives the empty value, a date the date "none", a
    // span 0. An empty date gives the empty value. Text keeps its spaces, as in " C1 ".
    const struct {
        uint32_t fid;
        CommandParameters form;
        HValue expected;
    } cases[] = {
        {amount, {{a, TextArg("12.34")}}, HValue().SetReal(12.3)},
        {amount, {{a, TextArg("twelve")}}, HValue()},
        {due, {{"Text" + d, TextArg("2024/3/5")}}, HValue().SetDate(march5)},
        {due, {{"Text" + d, TextArg("")}}, HValue()},
        {due, {{"Text" + d, TextArg("5 March")}}, HValue().SetDate(HDate::None())},
        {took, {{t + "_Hour", TextArg("2")}, {t + "_Minute", TextArg("5")}, {t + "_Day", TextArg("9")}},
         HValue().SetInt(2 * 3600 + 5 * 60)},
        {took, {{t + "_Hour", TextArg("-1")}, {t + "_Minute", TextArg("x")}}, HValue().SetInt(0)},
        {tags, {{c + "-1", TextArg("a")}, {c + "-3", TextArg("c")}, {c + "-4", TextArg("d")}}, HValue().SetString("a,c")},
        {customerCode, {{Field(customerCode), TextArg(" C1 ")}}, HValue().SetString(" C1 ")},
    };
    for (const auto& one : cases) {
        HCGIArgs& request = GetRequestArgs();
        // The reader is called directly here without the command, so each row clears the request
        // itself and no database number is needed.
        request.DeleteAll();
        for (const auto& [parameter, value] : one.form)
            request.Add(parameter.c_str())->GetValue() = value;
        EXPECT_EQ(ReadLookupKeyValue(*FindField(inner, one.fid), request), one.expected)
            << FindField(inner, one.fid)->GetProperty("Name")->GetString() << " " << one.form[0].second.GetString();
    }
}
