// The record editor on a real database store: adds, copies, edits and
// deletes through the record form keep every index and every creator copy in
// step with the records, a refused operation leaves everything as it was,
// rights are checked per actor, and numbering stays unique when many
// processes add records at once.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "../../support/ArgumentsHost.h"
#include "../../support/ChildProcesses.h"
#include "db/DBIndexEntries.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "TXTools/process/HException.h"

namespace {

// What the notification and form-view hooks of a test saw or are to answer.
std::vector<uint32_t> s_changed;
// The hook lambdas capture nothing, so the field ID reaches formViewHasField through this
// variable. It outlives a test, so each test that installs that hook sets it first.
uint32_t s_title = 0;

// Adds a numbering field, form input and whole-store snapshots to the index fixture. The store,
// the users, the clock, the model and the other fields come from the base class.
class DBRecordEditorTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        // The base has to run first: the inner database, the amount field and the owner used below
        // come from it.
        DBIndexUpkeepTest::SetUp();
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        // With NextNumber at 1, the first record added takes 1, and a store with n successful adds
        // expects n + 1 next.
        serial = NewField(fields, "Serial", "Numbering", "Sort", 1, 2);
        Field(serial)->SetProperty("NotDuplicate", 1);
        Field(serial)->SetProperty("NextNumber", 1);
        // This limit is what the refusal tests run into: an amount of 5000 is rejected with code
        // 13715, while 999 would still pass.
        Field(amount)->SetProperty("Max", HValue().SetReal(1000));
        // Tests act as the owner unless they call As again, so records made by a plain Add belong
        // to the owner.
        As(owner);
    }
    void TearDown() override
    {
        // The hooks sit behind a global accessor and would outlive the fixture. Without this
        // reset, the lambdas of one test would still run during the next.
        GetDBRecordEditorHooks() = HDBRecordEditorHooks();
        DBIndexUpkeepTest::TearDown();
    }

    // Inputs are keyed by the field ID as decimal text. A null text leaves its field out of the
    // form altogether, whereas an empty string is still sent as input.
    void Form(const char* titleText, const char* amountText, const char* memoText = "memo")
    {
        // Also drops parameters a test added by hand, such as FVID2, so those must be added after
        // Form and not before it.
        host.parameters.DeleteAll();
        const std::pair<uint32_t, const char*> inputs[] = {{title, titleText}, {amount, amountText}, {memo, memoText}};
        for (const auto& [fid, text] : inputs)
            if (text)
                host.parameters.Add(std::to_string(fid).c_str())->GetValue() = TextValue(text);
    }
    // Gives each operation its own request time, which lets a test tell a stamp written now from
    // an older one: after Edit, MTime must equal clock.
    void Tick() { system.requestTime = ++clock; }
    // Returns the new record's number, not its object ID. Numbers go through FindRecordByNumber,
    // IDs through Record.
    int32_t Add(const char* titleText, const char* amountText)
    {
        Tick();
        Form(titleText, amountText);
        HDBVantoRecordEditor editor(did, host.parameters);
        return editor.AddRecord("");
    }
    // Takes the edit lock for the current actor first, because the editor refuses an unlocked
    // record with 13721.
    void Edit(int32_t number, const char* titleText, const char* amountText)
    {
        Tick();
        FindRecordByNumber(Inner(), number)->Lock("");
        Form(titleText, amountText);
        HDBVantoRecordEditor editor(did, host.parameters);
        editor.EditRecordDefault(number);
    }
    // The code an operation threw (0 when it did not).
    template <class Operation>
    int CodeOf(Operation operation)
    {
        // Only HToolsException is turned into a code. Any other exception passes through and fails
        // the test instead of looking like an expected refusal.
        try {
            operation();
        } catch (const HToolsException& error) {
            return error.GetCode();
        }
        return 0;
    }

    // The model read back from the records, so that every index can be held
    // against what the records say.
    void ModelFromRecords()
    {
        // Starting empty matters after a delete: an entry left from an earlier call would make the
        // index check expect a record that is gone.
        model.clear();
        for (uint32_t id : RecordsOf(Inner()->GetObject("Records"))) {
            HDBRecord* record = Record(id);
            auto* values = InterfaceOf<HRecord>(record);
            // The values are positional: creator, title, amount, creation time, change time. This
            // order has to match the model's entry type in the base class.
            model[id] = {record->GetProperty("UID")->GetDWord(), *values->GetValue(title), *values->GetValue(amount),
                         record->GetProperty("CTime")->GetInt(), record->GetProperty("MTime")->GetInt()};
        }
    }
    // Everything an operation may touch, as text: the database's stamps and
    // counters, each record's values and stamps, every index's entries and
    // every creator copy in its order.
    std::string Snapshot()
    {
        // The result is compared as one string before and after an operation, so anything left out
        // here could change without a refusal test noticing.
        std::ostringstream out;
        HObject* in = Inner();
        for (const char* name : {"LastNumber", "MTime"})
            out << name << "=" << Shown(*in->GetProperty(name)) << "\n";
        // The numbering counter is included so that a refused add that used up a number shows as a
        // difference.
        out << "next=" << Shown(*Field(serial)->GetProperty("NextNumber")) << "\n";
        for (uint32_t id : RecordsOf(in->GetObject("Records"))) {
            HDBRecord* record = Record(id);
            out << "record " << id;
            for (const char* name : {"RNumber", "CTime", "MTime", "UID", "MID", "ETime"})
                out << " " << name << "=" << Shown(*record->GetProperty(name));
            // Each field is written as shown value, slash, hidden value, so a change to either one
            // is caught.
            for (uint32_t fid : {title, amount, memo, serial})
                out << " " << fid << "=" << Shown(*InterfaceOf<HRecord>(record)->GetValue(fid)) << "/"
                    << Shown(GetHiddenValue(record, fid));
            out << "\n";
        }
        // Writes key and record ID pairs in index order. A null map, or one that is not an
        // HDBIndexMap, gives just the name and a colon, the same as an empty index.
        const auto entries = [&out](const char* what, HObject* map) {
            out << what << ":";
            if (auto* index = dynamic_cast<HDBIndexMap*>(map))
                for (const auto& [key, id] : EntriesOf(index))
                    out << " " << key << "@" << id;
            out << "\n";
        };
        for (uint32_t fid : {title, amount, serial})
            entries(std::to_string(fid).c_str(), Field(fid)->GetObject("Index"));
        entries("WhatsNew", in->GetObject("WhatsNew"));
        entries("CreateTimeIndex", in->GetObject("CreateTimeIndex"));
        // For the sort definitions only the order of the record IDs is written, without keys.
        for (uint32_t definition : {byTitle, byAmount}) {
            out << "sort " << definition << ":";
            for (uint32_t id : IndexWalk(dynamic_cast<HDBCompositeIndexMap*>(Definition(definition)->GetObject("Index"))))
                out << " " << id;
            out << "\n";
        }
        // All three users are walked even if some have no records, so an entry that lands in the
        // wrong creator's copy also shows up.
        for (HTarget* creator : {owner, second, member}) {
            out << "creator " << creator->GetID() << " records:";
            for (uint32_t id : RecordsOf(CreatorCopy(creator->GetID(), kCreatorRecords)))
                out << " " << id;
            // Creator copies are looked up by name: the field ID or sort definition ID as text, or
            // one of the two named constants.
            for (const std::string& name : {std::to_string(title), std::to_string(amount), std::to_string(serial),
                                            std::string(kCreatorWhatsNew), std::string(kCreatorCreateTime),
                                            std::to_string(byTitle), std::to_string(byAmount)}) {
                out << " | " << name << ":";
                HObject* copy = CreatorCopy(creator->GetID(), name);
                std::vector<uint32_t> ids;
                // A copy is either a composite or a plain index. Both are reduced to their record
                // IDs in walking order, and a copy of neither kind leaves the list empty.
                if (auto* composite = dynamic_cast<HDBCompositeIndexMap*>(copy))
                    ids = IndexWalk(composite);
                else if (auto* index = dynamic_cast<HDBIndexMap*>(copy))
                    ids = IndexWalk(index);
                for (uint32_t id : ids)
                    out << " " << id;
            }
            out << "\n";
        }
        return out.str();
    }
    // The model is built from the records themselves, so this proves that indexes agree with
    // records, not that the records hold the right values. Tests check expected values separately.
    void ExpectIndexesFollowRecords()
    {
        ModelFromRecords();
        ExpectIndexes();
    }

    // Editors are built on this host's parameters, so a test shapes the next operation by changing
    // them beforehand.
    ArgumentsHost host;
    uint32_t serial = 0;
};

// Runs the successful operations in sequence on one store and checks all indexes after each stage.
// Records 1 and 2 belong to the owner, record 3 to another user, so more than one set of creator
// copies has to be kept up.
TEST_F(DBRecordEditorTest, AddsEditsAndDeletesKeepEveryIndexAndCreatorCopyInStep)
{
    const int32_t first = Add("beta", "10");
    const int32_t second_ = Add("alpha", "20");
    As(member);
    Grant(Inner(), HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    const int32_t third = Add("gamma", "5");
    EXPECT_EQ(std::vector<int32_t>({first, second_, third}), std::vector<int32_t>({1, 2, 3}));
    ExpectIndexesFollowRecords();
    HDBRecord* record = FindRecordByNumber(Inner(), third);
    // A new record carries its creator as last editor too, so UID and MID are both the member
    // here.
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), member->GetID());
    EXPECT_EQ(record->GetProperty("MID")->GetDWord(), member->GetID());

    Edit(first, "delta", "30");
    ExpectIndexesFollowRecords();
    record = FindRecordByNumber(Inner(), first);
    // Edit advanced the clock just before, so equality means this edit wrote the stamp and not the
    // add.
    EXPECT_EQ(record->GetProperty("MTime")->GetInt(), clock);
    EXPECT_TRUE(record->GetProperty("ETime")->IsEmpty()) << "the editor lets the lock go";

    // A form view that shows only the title: the amount comes from the source.
    Tick();
    // The amount 999 is within Max and differs from the source's 20. If the editor took it from
    // the form, the add would succeed and the comparison with the source would fail.
    Form("copied", "999");
    host.parameters.Add("FVID2")->GetValue() = TextValue("3");
    s_title = title;
    GetDBRecordEditorHooks().hasFormView = [](uint32_t, uint32_t id) { return id == 3; };
    GetDBRecordEditorHooks().formViewHasField = [](uint32_t, uint32_t, uint32_t fid) { return fid == s_title; };
    const int32_t copy = HDBVantoRecordEditor(did, host.parameters).AddRecordCopy(second_, "");
    EXPECT_EQ(copy, 4);
    EXPECT_EQ(Shown(*InterfaceOf<HRecord>(FindRecordByNumber(Inner(), copy))->GetValue(amount)),
              Shown(*InterfaceOf<HRecord>(FindRecordByNumber(Inner(), second_))->GetValue(amount)));
    EXPECT_EQ(Shown(*InterfaceOf<HRecord>(FindRecordByNumber(Inner(), copy))->GetValue(title)),
              Shown(TextValue("copied")));
    ExpectIndexesFollowRecords();

    // Numbering: one number per new record, never reused.
    std::set<std::string> numbers;
    for (uint32_t id : RecordsOf(Inner()->GetObject("Records")))
        numbers.insert(Shown(*InterfaceOf<HRecord>(Record(id))->GetValue(serial)));
    // Three adds and one copy make four records; a copy that kept its source's serial would leave
    // only three distinct values.
    EXPECT_EQ(numbers.size(), 4u);

    for (int32_t number : {second_, first}) {
        Tick();
        HDBVantoRecordEditor(did, host.parameters).DeleteRecord(number);
        EXPECT_EQ(FindRecordByNumber(Inner(), number), nullptr);
        ExpectIndexesFollowRecords();
    }
    // The same check after reloading covers the stored state and not just the objects in memory.
    Reload();
    ExpectIndexesFollowRecords();
    // Four records were made and two deleted. The model was refilled by the check just above, so
    // its size is the current record count.
    EXPECT_EQ(model.size(), 2u);
}

// Each case is refused for one reason only, and the full snapshot must match both at once and
// after a reload. Records 1 and 2 exist beforehand, and since the refused adds use up no number,
// the add at the end gets 3.
TEST_F(DBRecordEditorTest, ARefusedOperationChangesNoRecordAndNoIndex)
{
    Add("alpha", "10");
    Add("beta", "20");
    // Set only after both titles exist. From here on "beta" belongs to record 2, so adding it
    // again or giving it to record 1 is refused with 13952.
    Field(title)->SetProperty("NotDuplicate", 1);
    struct Case {
        const char* what;
        const char* title;
        const char* amount;
        bool edit;
        int code;
    };
    const Case cases[] = {
        {"add: amount over Max after a new title", "new", "5000", false, 13715},
        {"add: amount no number", "new", "many", false, 13715},
        {"add: title taken", "beta", "1", false, 13952},
        {"edit: amount over Max after a changed title", "changed", "5000", true, 13715},
        {"edit: title taken", "beta", "1", true, 13952},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lock comes before the snapshot because ETime is part of the text; taken later, it
        // would look like a change made by the refused edit.
        if (c.edit)
            FindRecordByNumber(Inner(), 1)->Lock("");
        const std::string before = Snapshot();
        // Time moves on after the snapshot, so a stamp written by the refused operation would
        // differ from the one recorded.
        Tick();
        Form(c.title, c.amount);
        HDBVantoRecordEditor editor(did, host.parameters);
        EXPECT_EQ(CodeOf([&] {
                      if (c.edit)
                          editor.EditRecordDefault(1);
                      else
                          editor.AddRecord("");
                  }),
                  c.code);
        EXPECT_EQ(Snapshot(), before);
        if (c.edit) {
            // A refused edit must also leave no old values behind in the change set, which the
            // snapshot does not cover.
            EXPECT_TRUE(GetRecordChangeSet().GetOldValues().empty());
        }
        Reload();
        EXPECT_EQ(Snapshot(), before) << "after a commit and reload";
    }
    // A refused add gives its number back: the next add takes the next one.
    EXPECT_EQ(Add("gamma", "1"), 3);
    ExpectIndexesFollowRecords();
}

// One record of the owner is tried by another user, a guest, a group member and its creator. Codes
// tell the refused right: 13723 for editing, 13724 for adding or copying, 13725 for deleting.
TEST_F(DBRecordEditorTest, RightsAreCheckedPerActorAndARefusalChangesNothing)
{
    HDBAccess* access = Grant(Inner(), 0);
    access->SetProperty("User", static_cast<int>(HDBBaseAccess::kRead));
    access->SetProperty("Guest", static_cast<int>(HDBBaseAccess::kRead));
    // The creator's grant includes creating; here it is kept apart.
    access->SetProperty("Creator",
                        static_cast<int>(HDBBaseAccess::kRead | HDBBaseAccess::kWrite | HDBBaseAccess::kDelete));
    // The group may edit and create but not delete, which is why the member's delete is refused
    // while the edit and the copy succeed.
    Entry(access, sales, HDBBaseAccess::kRead | HDBBaseAccess::kWrite | HDBBaseAccess::kCreate);
    // Lets the owner add the record at all, since the creator's grant above leaves creating out.
    Entry(access, owner, HDBBaseAccess::kCreate);
    const int32_t number = Add("owned", "1");
    struct Case {
        const char* what;
        HTarget* actor;
        const char* operation;
        int code;
    };
    // The order counts: the cases share one record, so the delete that succeeds must stay last. A
    // null actor stands for a guest.
    const Case cases[] = {
        {"other user adds", second, "add", 13724},
        {"other user copies", second, "copy", 13724},
        {"other user edits", second, "edit", 13723},
        {"other user deletes", second, "delete", 13725},
        {"guest adds", nullptr, "add", 13724},
        {"guest edits", nullptr, "edit", 13723},
        {"guest deletes", nullptr, "delete", 13725},
        {"group member deletes", member, "delete", 13725},
        {"group member edits", member, "edit", 0},
        {"group member copies", member, "copy", 0},
        {"creator edits", owner, "edit", 0},
        {"creator deletes", owner, "delete", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        As(c.actor);
        // Taken anew for each case, because the permitted ones before it have changed the data.
        const std::string before = Snapshot();
        Tick();
        Form("changed", "2");
        HDBVantoRecordEditor editor(did, host.parameters);
        const std::string operation = c.operation;
        const int code = CodeOf([&] {
            if (operation == "edit") {
                // Refused edits run without a lock on purpose. They must report 13723 and not the
                // missing lock's 13721, which shows that rights are checked before the lock.
                if (c.code == 0)
                    FindRecordByNumber(Inner(), number)->Lock("");
                editor.EditRecordDefault(number);
            } else if (operation == "delete") {
                editor.DeleteRecord(number);
            } else if (operation == "copy") {
                editor.AddRecordCopy(number, "");
            } else {
                editor.AddRecord("");
            }
        });
        EXPECT_EQ(code, c.code);
        if (c.code != 0) {
            EXPECT_EQ(Snapshot(), before);
        }
        ExpectIndexesFollowRecords();
    }
    EXPECT_EQ(FindRecordByNumber(Inner(), number), nullptr) << "the creator deleted it last";
}

// Goes from lock refusals to a field list and then to a form view. The steps build on each other:
// the amount of 20 stored by the field list edit is what the form view must keep later.
TEST_F(DBRecordEditorTest, EditLocksFormViewsAndFieldListsDecideWhatChanges)
{
    const int32_t number = Add("alpha", "10");
    Tick();
    Form("changed", "20");
    HDBVantoRecordEditor editor(did, host.parameters);
    EXPECT_EQ(CodeOf([&] { editor.EditRecordDefault(number); }), 13721) << "no lock taken";
    As(member);
    Grant(Inner(), HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    // Locked while the member is the actor, so the owner's edit and delete both meet a foreign
    // lock and give 13720.
    FindRecordByNumber(Inner(), number)->Lock("");
    As(owner);
    std::string before = Snapshot();
    EXPECT_EQ(CodeOf([&] { editor.EditRecordDefault(number); }), 13720) << "locked by another";
    EXPECT_EQ(CodeOf([&] { editor.DeleteRecord(number); }), 13720);
    EXPECT_EQ(Snapshot(), before);
    // Clears the member's lock so that the owner can take one of their own for the next edit.
    FindRecordByNumber(Inner(), number)->ForceReleaseEditLock(did);

    // A field list: only the listed field takes its input.
    FindRecordByNumber(Inner(), number)->Lock("");
    // The form still holds "changed" and "20", so a title that stays "alpha" shows that the list,
    // not the input, decides.
    const std::vector<uint32_t> onlyAmount{amount};
    GetDBRecordEditorHooks().notifyEdited = [](uint32_t, int32_t, const std::vector<uint32_t>& ids, bool, uint32_t) {
        s_changed = ids;
    };
    HDBVantoRecordEditor(did, host.parameters).EditRecord(number, &onlyAmount, 0, 0);
    auto* values = InterfaceOf<HRecord>(FindRecordByNumber(Inner(), number));
    EXPECT_EQ(Shown(*values->GetValue(title)), Shown(TextValue("alpha")));
    EXPECT_EQ(s_changed, onlyAmount);
    ExpectIndexesFollowRecords();

    // A form view that names nothing is a missing object; one that shows only
    // the title keeps the amount.
    host.parameters.Add("FVID2")->GetValue() = TextValue("77");
    // This lock also serves the successful edit further down. The refused edit leaves it in place,
    // as the unchanged snapshot with its ETime shows.
    FindRecordByNumber(Inner(), number)->Lock("");
    before = Snapshot();
    // No hook recognises view 77 yet, so the edit stops with 501. The same view works once
    // hasFormView answers for it.
    EXPECT_EQ(CodeOf([&] { HDBVantoRecordEditor(did, host.parameters).EditRecordDefault(number); }), 501);
    EXPECT_EQ(Snapshot(), before);
    s_title = title;
    GetDBRecordEditorHooks().hasFormView = [](uint32_t, uint32_t id) { return id == 77; };
    GetDBRecordEditorHooks().formViewHasField = [](uint32_t, uint32_t, uint32_t fid) { return fid == s_title; };
    // 99 would be a valid amount, so finding 20 afterwards means that the view kept the field out
    // and not that the value was rejected.
    host.parameters.Add(std::to_string(amount).c_str())->GetValue() = TextValue("99");
    HDBVantoRecordEditor(did, host.parameters).EditRecordDefault(number);
    EXPECT_EQ(Shown(*values->GetValue(title)), Shown(TextValue("changed")));
    EXPECT_EQ(values->GetValue(amount)->GetDouble(), 20);
    // The notification lists just the title, although the form also carried an amount.
    EXPECT_EQ(s_changed, std::vector<uint32_t>{title});
    ExpectIndexesFollowRecords();
}

// Each hook appends a line to one list, so a single comparison checks which hooks ran, with what
// arguments and in what order.
TEST_F(DBRecordEditorTest, CommentsTasksNotificationsAndLogFollowEachOperation)
{
    // Static storage lets the captureless lambdas reach the list. It also keeps its content
    // between runs, hence the clear.
    static std::vector<std::string> s_calls;
    s_calls.clear();
    auto& hooks = GetDBRecordEditorHooks();
    // The 7 is a made-up comment ID. It must come back in the task and added lines, which shows
    // that the editor hands it on.
    hooks.addRecordComment = [](uint32_t, int32_t number, const std::string& text, const HProperties&) -> uint32_t {
        s_calls.push_back("comment " + std::to_string(number) + " " + text);
        return text.empty() ? 0 : 7;
    };
    // Returning true reports a task, which appears as the second 1 in "added 1 1 7".
    hooks.taskAfterAdd = [](uint32_t, int32_t, uint32_t commentID) {
        s_calls.push_back("task " + std::to_string(commentID));
        return true;
    };
    hooks.notifyAdded = [](uint32_t, int32_t number, bool task, uint32_t commentID) {
        s_calls.push_back("added " + std::to_string(number) + " " + std::to_string(task) + " " +
                          std::to_string(commentID));
    };
    hooks.notifyDeleted = [](uint32_t, int32_t number, uint32_t creator, const std::string& name, const HValue&,
                             const std::vector<uint32_t>&) {
        s_calls.push_back("deleted " + std::to_string(number) + " " + std::to_string(creator) + " " + name);
    };
    hooks.writeRecordLog = [](uint32_t, const char* operation, int32_t number, uint32_t view) {
        s_calls.push_back(std::string(operation) + " " + std::to_string(number) + " " + std::to_string(view));
    };
    Tick();
    Form("alpha", "1");
    EXPECT_EQ(HDBVantoRecordEditor(did, host.parameters).AddRecord("first note"), 1);
    HDBVantoRecordEditor(did, host.parameters).DeleteRecord(1);
    const std::string name = owner->GetProperty("Name")->GetText();
    // The comment has to come before the task and the notification, since both receive its ID. The
    // log line closes each operation.
    EXPECT_EQ(s_calls, std::vector<std::string>({"comment 1 first note", "task 7", "added 1 1 7", "AddRecord 1 0",
                                                 "deleted 1 " + std::to_string(owner->GetID()) + " " + name,
                                                 "DeleteRecord 1 0"}));
    // A refused add stores no comment and tells nobody.
    s_calls.clear();
    // 5000 is over the Max of 1000, so the add is refused before any hook, the comment hook
    // included, may run.
    Form("alpha", "5000");
    EXPECT_EQ(CodeOf([&] { HDBVantoRecordEditor(did, host.parameters).AddRecord("note"); }), 13715);
    EXPECT_TRUE(s_calls.empty());
}

// Input is sent for the field on purpose: an empty value afterwards then comes from the editor and
// not from a form that left the field out.
TEST_F(DBRecordEditorTest, AFieldOfAnUnknownTypeIsClearedOnAdd)
{
    auto* field = dynamic_cast<HDBField*>(Store()->CreateObject(HDBField::kClassName));
    ASSERT_EQ(dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"))->AddTail(field), 1);
    field->SetProperty("Type", "NoSuchType");
    Form("alpha", "1");
    host.parameters.Add(std::to_string(field->GetID()).c_str())->GetValue() = TextValue("kept?");
    const int32_t number = HDBVantoRecordEditor(did, host.parameters).AddRecord("");
    EXPECT_TRUE(InterfaceOf<HRecord>(FindRecordByNumber(Inner(), number))->GetValue(field->GetID())->IsEmpty());
}

// Sixteen processes add a record each at the same moment, through the
// record editor on their own open of the store files, the way sixteen
// requests would: every numbering value is taken once and every index
// lists each record once.
TEST_F(DBRecordEditorTest, NumberingStaysUniqueWhenProcessesAddAtOnce)
{
    // Children report only a boolean, so the parent reopens the stores afterwards and judges the
    // result from what was committed.
    constexpr int kProcesses = 16;
    Add("first", "1");
    const std::string mainPath = scratch / "main.odbx";
    const std::string storePath = scratch / ("store" + std::to_string(did) + ".dbmx");
    // IDs are kept because the user objects do not survive closing the main store; reopen loads
    // them again by these.
    const uint32_t ids[] = {owner->GetID(), second->GetID(), member->GetID()};
    // The ASSERT macros return from this lambda only, not from its caller. A child therefore has
    // to ask HasFailure before it reports success.
    const auto reopen = [&](int mainMode) {
        ASSERT_TRUE(main.Open(mainPath.c_str(), mainMode, nullptr, 60, nullptr)) << main.GetErrorText();
        auto reopened = std::make_unique<HSQLiteDatabase>();
        ASSERT_TRUE(reopened->Open(storePath.c_str(), 3, nullptr, 60, nullptr)) << reopened->GetErrorText();
        stores[did] = std::move(reopened);
        int loadedNow = 0;
        int found = 0;
        // Pointers to the fixture's own members, so As, Grant and Snapshot work on the reloaded
        // users without further changes.
        HTarget** actors[] = {&owner, &second, &member};
        for (int i = 0; i < 3; ++i)
            *actors[i] = dynamic_cast<HTarget*>(main.LoadObject(ids[i], &loadedNow, &found));
        // The database object went with the closed main store.
        database = dynamic_cast<HDBDatabase*>(main.LoadObject(did, &loadedNow, &found));
        ASSERT_NE(database, nullptr);
        Inner();
    };
    Grant(Inner(), HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    // Everything is committed and closed before the children start: they must find the first
    // record and the grant in the files, and an open SQLite connection must not be carried into a
    // child process.
    ASSERT_TRUE(Store()->Commit(0) && Store()->Close(nullptr));
    ASSERT_TRUE(main.Commit(0) && main.Close(nullptr));
    const bool allAdded = RunChildProcessesTogether(kProcesses, [&](int worker) {
        try {
            reopen(HDatabase::kReadOnly);
            // Odd workers act as the owner and even ones as the member, eight each, so the
            // processes also compete for the same creator copies.
            As(worker % 2 ? owner : member);
            // Every worker gets its own request time, from clock + 1 for worker 0 to clock + 16
            // for worker 15.
            system.requestTime = clock + 1 + worker;
            Form(("worker " + std::to_string(worker)).c_str(), std::to_string(worker).c_str());
            HDBVantoRecordEditor(did, host.parameters).AddRecord("");
            // The checks run left to right and stop at the first failure, so nothing is committed
            // after a failed reopen, and the store is committed before it is closed.
            return !::testing::Test::HasFailure() && Store()->Commit(0) && Store()->Close(nullptr) &&
                   main.Close(nullptr);
        } catch (...) {
            // Turns any exception into a failed child, which the parent sees through allAdded.
            return false;
        }
    });
    EXPECT_TRUE(allAdded);
    reopen(3);
    // Sets drop duplicates, so the sizes below reach 17 only if all sixteen added records and the
    // first one have different numbers.
    std::set<std::string> numbers;
    std::set<int32_t> recordNumbers;
    for (uint32_t id : RecordsOf(Inner()->GetObject("Records"))) {
        numbers.insert(Shown(*InterfaceOf<HRecord>(Record(id))->GetValue(serial)));
        recordNumbers.insert(Record(id)->GetProperty("RNumber")->GetInt());
    }
    EXPECT_EQ(numbers.size(), static_cast<size_t>(kProcesses + 1));
    EXPECT_EQ(recordNumbers.size(), static_cast<size_t>(kProcesses + 1));
    // Counting began at 1 and 17 numbers were taken, so the next is 18. A higher value would mean
    // a number was skipped, a lower one that an update was lost.
    EXPECT_EQ(Field(serial)->GetProperty("NextNumber")->GetInt(), kProcesses + 2);
    EXPECT_NO_THROW(Field(serial)->FindDuplicateValues(0));
    ExpectIndexesFollowRecords();
}

}  // namespace
