// Folders, forms and the manager settings as the administrator uses them:
// folder membership both ways, deletion of used and unused forms, the order
// with deleted forms jumped, and the manager lists of root and folders.
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowManagers.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "objects/model/HIterator.h"

namespace {

// Builds folders, forms and manager lists through the same free functions it checks, then reads
// relations and properties back from the objects. The fixture makes four people and acts as
// people[0] with the second argument of As set; a test that needs another user calls As again, and
// that user stays in force until the next call. The helpers reduce a result to names or ids in
// list order, so comparisons cover order and duplicates as well as membership. The move tests
// reuse the fixture with a table of cases and run each case on the global order and on a folder's
// order.
class WorkFlowDefinitions : public WorkFlowTest {
public:
    void SetUp() override
    {
        // The base set-up comes first, and MakePeople has to run before As, which takes people[0].
        WorkFlowTest::SetUp();
        MakePeople(4);
        As(people[0], true);
    }
    // Returns the names in iteration order. The collection is used without a null check, so the
    // list has to exist.
    static std::vector<std::string> Names(HObject* list)
    {
        std::vector<std::string> names;
        auto* collection = InterfaceOf<HCollection>(list);
        // GetNext also advances the iterator, so it is called exactly once per round and the loop
        // has no step of its own.
        for (HIterator* each = collection->GetIterator(); each->HasNext();)
            names.emplace_back(each->GetNext()->GetProperty("Name")->GetString());
        return names;
    }
    // Reads the relation from the folder's side; FolderOf reads the same membership from the
    // form's side, so a test can tell when the two ends disagree.
    static HObject* FolderForms(HObject* folder) { return InterfaceOf<HTarget>(folder)->GetRelation("Forms", RELATION_LIST, nullptr); }
    static HObject* FolderOf(HObject* form) { return InterfaceOf<HTarget>(form)->GetRelation("Folder", RELATION_LIST_LINK, nullptr); }
    static HIdList Managers(HObject* owner) { return GetVectorIds(owner->GetObject("Managers")); }
    // Takes places in people, not ids, and keeps order and repeats: Ids({1, 1}) holds the same id
    // twice, which lets tests pass duplicates in.
    HIdList Ids(std::initializer_list<int> places)
    {
        HIdList ids;
        for (int place : places)
            ids.push_back(people[place]->GetID());
        return ids;
    }
};

// Takes form B from one folder to another and back, checking after each step that the list of the
// folder it left and its own link agree.
TEST_F(WorkFlowDefinitions, FoldersHoldTheirFormsBothWays)
{
    const uint32_t a = AddForm("A", 0, "");
    const uint32_t b = AddForm("B", 0, "");
    // No form has the id 999; it is skipped without an error and A and B keep the given order.
    // AddFolder also stores the repeated manager twice, whereas ModifyFolder below drops repeats.
    const uint32_t folder = AddFolder("D", {a, 999, b}, Ids({1, 1}));
    EXPECT_EQ(Names(FolderForms(GetFolder(folder))), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(FolderOf(GetForm(a))->GetID(), folder);
    EXPECT_EQ(Managers(GetFolder(folder)), Ids({1, 1}));
    // A form taken into another folder leaves the first.
    const uint32_t second = AddFolder("E", {b}, {});
    EXPECT_EQ(Names(FolderForms(GetFolder(folder))), std::vector<std::string>{"A"});
    EXPECT_EQ(FolderOf(GetForm(b))->GetID(), second);
    // The given list replaces the old one: A is left without a folder and B is pulled back out of
    // E. The managers {2, 2, 1} are stored as {2, 1}, with the first occurrence deciding the
    // place.
    ModifyFolder(folder, "D2", {b}, Ids({2, 2, 1}));
    EXPECT_EQ(Names(FolderForms(GetFolder(folder))), std::vector<std::string>{"B"});
    EXPECT_EQ(FolderOf(GetForm(a)), nullptr);
    EXPECT_EQ(Managers(GetFolder(folder)), Ids({2, 1}));
    // Deleting a folder releases its forms instead of deleting them, so B loses its link but both
    // forms stay in the global list.
    DeleteFolder(folder);
    EXPECT_EQ(FolderOf(GetForm(b)), nullptr);
    EXPECT_EQ(FindFolder(folder), nullptr);
    EXPECT_EQ(Names(GetForms()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(WorkFlowDefinitions, NewFormsCarryTheirMarks)
{
    // Set before AddForm, because MakeTime is taken from the request time.
    system.requestTime = 1700001234;
    const uint32_t folder = AddFolder("D", {}, {});
    HTarget* form = GetForm(AddForm("経費", folder, "説明"));
    // This note is not passed to AddForm; a new form gets it as a default.
    EXPECT_STREQ(form->GetProperty("Detail")->GetString(), "ここに管理者用のメモを入力できます");
    EXPECT_STREQ(form->GetProperty("Explain")->GetString(), "説明");
    EXPECT_EQ(form->GetProperty("MakeUID")->GetDWord(), people[0]->GetID());
    EXPECT_EQ(form->GetProperty("MakeTime")->GetTimeStamp(), 1700001234);
    EXPECT_EQ(FolderOf(form)->GetID(), folder);
    // A different user and a later time, so that the renewal marks cannot be confused with the
    // creation marks.
    As(people[1], true);
    system.requestTime = 1700005678;
    SetFormSubject(form->GetID(), "件名", "注意", HValue().SetInt(1));
    EXPECT_EQ(form->GetProperty("RenewUID")->GetDWord(), people[1]->GetID());
    EXPECT_EQ(form->GetProperty("TimeStamp")->GetTimeStamp(), 1700005678);
    EXPECT_EQ(form->GetProperty("SubjectNecessary")->GetInt(), 1);
    // Folder 0 means no folder, so the form leaves the one it was created in.
    ModifyForm(form->GetID(), "経費2", 0, "");
    EXPECT_EQ(FolderOf(form), nullptr);
}

TEST_F(WorkFlowDefinitions, BadNamesAndIds)
{
    const uint32_t form = AddForm("A", 0, "");
    // An empty name gives 10204 on creating and on modifying alike; the form modified here exists,
    // so its id cannot be the cause.
    for (const auto& call : std::vector<std::function<void()>>{
             [] { AddFolder("", {}, {}); }, [] { AddForm("", 0, ""); },
             [&] { ModifyForm(form, "", 0, ""); }}) {
        EXPECT_EQ(ThrownCode<HToolsException>(call), 10204);
    }
    EXPECT_EQ(ThrownCode<HToolsException>([] { ModifyFolder(77, "x", {}, {}); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([] { DeleteForm(77); }), 501);
    // An unknown folder is refused with the same code as an unknown form, also when the form
    // itself is new or valid.
    EXPECT_EQ(ThrownCode<HToolsException>([] { AddForm("A", 77, ""); }), 501);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { SetFormFolder(GetForm(form), 77); }), 501);
    // Comes last because it leaves no current user. The form exists and folder 0 is valid, so
    // 10102 comes from the missing user alone.
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { MoveForm(true, form, 0); }), 10102);
}

// Copies a form whose calculations point at items before and after them. References must lead to
// the copied items, and those that cannot be kept become 0.
TEST_F(WorkFlowDefinitions, CopyFormKeepsCalculationsOnEarlierItems)
{
    HTarget* source = GetForm(AddForm("Source", 0, ""));
    source->SetProperty("SubjectDefault", "件名");
    // Marks the source as deleted, to show that such a form can still be copied and that the mark
    // does not pass to the copy.
    source->SetProperty("Deleted", HValue().SetInt(1));
    auto* items = InterfaceOf<HCollection>(GetChildObject(source, "Items", IFACE_COLLECTION, "List"));
    // Appends an item with the given type and name. The order of these calls decides which items
    // count as earlier for a calculation.
    auto item = [&](const char* type, const char* name) {
        auto* made = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
        EXPECT_EQ(items->AddTail(made), 1);
        made->SetProperty("Type", type);
        made->SetProperty("Name", name);
        return made;
    };
    HTarget* number = item("Number", "n");
    HTarget* text = item("Text", "t");
    HTarget* calc = item("Calculation", "c");
    HTarget* later = item("Number", "later");
    calc->SetProperty("CalcType", "Operation");
    calc->SetProperty("Operand1", IdValue(number->GetID()));
    // This operand lies behind the calculation in the list, unlike the first one.
    calc->SetProperty("Operand2", IdValue(later->GetID()));
    HTarget* sum = item("Calculation", "s");
    SetIds(sum, "SumTerms", {number, text, calc});
    auto* steps = InterfaceOf<HCollection>(GetTitles(source, "List"));
    auto* step = dynamic_cast<HTarget*>(workflow.CreateObject("Object"));
    steps->AddTail(step);
    step->SetProperty("Name", "課長");
    // The default person and the flag are set on the step itself, the flag as a string; the copy
    // holds both in another shape, checked below.
    step->SetProperty("Default", IdValue(people[1]->GetID()));
    step->SetProperty("ForceUseDefault", "1");

    const uint32_t copyID = CopyForm(source->GetID(), "Copy", 0, "説明");
    HTarget* copy = GetForm(copyID);
    std::vector<HObject*> copied;
    auto* copiedItems = InterfaceOf<HCollection>(copy->GetObject("Items"));
    for (HIterator* each = copiedItems->GetIterator(); each->HasNext();)
        copied.push_back(each->GetNext());
    // Stops the test here on a wrong count, because the checks below index into the vector.
    ASSERT_EQ(copied.size(), 5u);
    // The reference now names the copy's own first item, not the item of the source.
    EXPECT_EQ(copied[2]->GetProperty("Operand1")->GetDWord(), copied[0]->GetID());
    // The operand pointed at a later item, so the copy drops it to 0.
    EXPECT_EQ(copied[2]->GetProperty("Operand2")->GetDWord(), 0u);
    // The text item cannot be summed and turns into 0, but keeps its place: {n, t, c} becomes {n,
    // 0, c} with the ids of the copies.
    EXPECT_EQ(GetVectorIds(copied[4]->GetObject("SumTerms")), (HIdList{copied[0]->GetID(), 0, copied[2]->GetID()}));
    HObject* copiedStep = InterfaceOf<HCollection>(copy->GetObject("Titles"))->GetHead();
    // The string "1" of the source arrives as an integer, and ParallelType, which the source never
    // set, arrives as 0.
    EXPECT_EQ(copiedStep->GetProperty("ForceUseDefault")->GetTag(), HValue::kInteger);
    EXPECT_EQ(copiedStep->GetProperty("ParallelType")->GetInt(), 0);
    // The step's single default person has become the first entry of a member list.
    HObject* member = InterfaceOf<HCollection>(copiedStep->GetObject("Members"))->GetHead();
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->GetProperty("Default")->GetDWord(), people[1]->GetID());
    EXPECT_STREQ(copy->GetProperty("SubjectDefault")->GetString(), "件名");
    EXPECT_TRUE(copy->GetProperty("Deleted")->IsEmpty());
    EXPECT_STREQ(copy->GetProperty("Explain")->GetString(), "説明");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyForm(source->GetID(), "", 0, ""); }), 10204);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { CopyForm(999, "x", 0, ""); }), 501);
}

// The return value tells the two outcomes apart: 1 when the form is really removed, 0 when a
// request uses it and it is just marked.
TEST_F(WorkFlowDefinitions, DeleteFormRemovesOnlyAnUnusedForm)
{
    const uint32_t unused = AddForm("Unused", 0, "");
    const uint32_t used = AddForm("Used", 0, "");
    HWorkFlowWork* work = NewWork(people[1], "S:2", GetForm(used));
    system.requestTime = 1700000500;
    EXPECT_EQ(DeleteForm(unused), 1);
    EXPECT_EQ(FindForm(unused), nullptr);
    EXPECT_EQ(DeleteForm(used), 0);
    HTarget* form = GetForm(used);
    EXPECT_EQ(form->GetProperty("Deleted")->GetInt(), 1);
    EXPECT_EQ(form->GetProperty("DeleteUID")->GetDWord(), people[0]->GetID());
    EXPECT_EQ(form->GetProperty("DeleteTime")->GetTimeStamp(), 1700000500);
    // The marked form stays in the list, so code that walks the forms has to look at "Deleted"
    // itself.
    EXPECT_EQ(Names(GetForms()), std::vector<std::string>{"Used"});
    EXPECT_EQ(GetWork(work->GetID()), work);
}

// One move among five forms A to E. The expected order lists all five, deleted ones included, and
// moved is the expected return value.
struct MoveCase {
    const char* name;
    const char* deleted;  // per form of "ABCDE", 'x' marks a deleted one
    bool up;
    char form;
    bool moved;
    const char* order;
};

class MoveCases : public WorkFlowDefinitions, public ::testing::WithParamInterface<MoveCase> {};

// Makes the five forms in one folder, so that the global order and the folder order both start as
// ABCDE.
TEST_P(MoveCases, JumpOverDeletedNeighbours)
{
    const MoveCase& c = GetParam();
    const uint32_t folder = AddFolder("D", {}, {});
    uint32_t ids[5] = {};
    for (int i = 0; i < 5; ++i) {
        ids[i] = AddForm(std::string(1, static_cast<char>('A' + i)).c_str(), folder, "");
        if (c.deleted[i] == 'x')
            GetForm(ids[i])->SetProperty("Deleted", HValue().SetInt(1));
    }
    // The two orders are independent. If the global move also changed the folder, moving C up a
    // second time would give CABDE there instead of ACBDE.
    for (uint32_t inFolder : {0u, folder}) {
        SCOPED_TRACE(inFolder ? "folder order" : "global order");
        EXPECT_EQ(MoveForm(c.up, ids[c.form - 'A'], inFolder), c.moved) << c.name;
        std::string order;
        for (const std::string& name : Names(inFolder ? FolderForms(GetFolder(folder)) : GetForms()))
            order += name;
        EXPECT_EQ(order, c.order) << c.name;
    }
}

// A form lands just beyond its nearest live neighbour: in ".xx.." D passes C and B and stops in
// front of A. With no live neighbour but deleted ones on the way it goes to the end of the list
// and still counts as moved.
const MoveCase kMoveCases[] = {
    {"one place up", ".....", true, 'C', true, "ACBDE"},
    {"one place down", ".....", false, 'C', true, "ABDCE"},
    {"over two deleted, in front of the live one", ".xx..", true, 'D', true, "DABCE"},
    {"down over a deleted one", "...x.", false, 'C', true, "ABDEC"},
    {"deleted up to the front", "xx...", true, 'C', true, "CABDE"},
    {"the first up", ".....", true, 'A', false, "ABCDE"},
    {"the last down", ".....", false, 'E', false, "ABCDE"},
    {"a deleted form", "..x..", true, 'C', false, "ABCDE"},
};

INSTANTIATE_TEST_SUITE_P(Orders, MoveCases, ::testing::ValuesIn(kMoveCases));

// Here an unknown folder gives false, not the 501 of AddForm. B is added so that A would have room
// to move down in the global order.
TEST_F(WorkFlowDefinitions, MoveFormInAMissingFolderIsFalse)
{
    const uint32_t form = AddForm("A", 0, "");
    AddForm("B", 0, "");
    EXPECT_FALSE(MoveForm(false, form, 999));
    EXPECT_EQ(Names(GetForms()), (std::vector<std::string>{"A", "B"}));
}

TEST_F(WorkFlowDefinitions, SetManagersKeepsFolderManagersWhoStayListed)
{
    const uint32_t folder = AddFolder("D", {}, Ids({1, 2}));
    // With 0 as first argument "Authorize" stays empty and the folder keeps person 2, although the
    // list does not name him.
    SetManagers(0, Ids({1}));
    EXPECT_TRUE(GetRoot()->GetProperty("Authorize")->IsEmpty());
    EXPECT_EQ(Managers(GetFolder(folder)), Ids({1, 2}));
    // With 1 the list takes effect: {3, 2, 3} is stored as {3, 2}, and the folder's {1, 2} is cut
    // to {2}. Person 3 is not added to the folder.
    SetManagers(1, Ids({3, 2, 3}));
    EXPECT_EQ(Managers(GetRoot()), Ids({3, 2}));
    EXPECT_EQ(Managers(GetFolder(folder)), Ids({2}));
}

// The folder list is the complete set for that person: he is added to the folders named and taken
// out of the others.
TEST_F(WorkFlowDefinitions, ModifyManagerSetsTheFoldersExactly)
{
    const uint32_t a = AddFolder("A", {}, Ids({1}));
    const uint32_t b = AddFolder("B", {}, Ids({1, 2}));
    SetManagers(1, Ids({2}));
    // Adds person 1 at the end of the root list and, as no folder is named, removes him from both
    // folders.
    ModifyManager(people[1]->GetID(), true, {});
    EXPECT_EQ(Managers(GetRoot()), Ids({2, 1}));
    EXPECT_TRUE(Managers(GetFolder(a)).empty());
    EXPECT_EQ(Managers(GetFolder(b)), Ids({2}));
    ModifyManager(people[1]->GetID(), true, {b});
    EXPECT_EQ(Managers(GetFolder(b)), Ids({2, 1}));
    // With false he leaves the root list and the folders. The root then holds just person 1, so
    // the repeated call above did not list him twice.
    ModifyManager(people[2]->GetID(), false, {});
    EXPECT_EQ(Managers(GetRoot()), Ids({1}));
    EXPECT_EQ(Managers(GetFolder(b)), Ids({1}));
}

TEST_F(WorkFlowDefinitions, UpdateManagersOnlyAdds)
{
    const uint32_t folder = AddFolder("D", {}, Ids({3}));
    // No manager list is set yet, so everyone is added behind the existing manager 3, who is not
    // repeated.
    UpdateManagers();
    EXPECT_EQ(Managers(GetFolder(folder)), Ids({3, 0, 1, 2}));
    const uint32_t second = AddFolder("E", {}, {});
    // Once the root has its own list, just the people on it are added, here person 2.
    SetManagers(1, Ids({2}));
    UpdateManagers();
    EXPECT_EQ(Managers(GetFolder(second)), Ids({2}));
}

TEST_F(WorkFlowDefinitions, ManagerTestsInTheOpenMode)
{
    const uint32_t folder = AddFolder("D", {}, Ids({1}));
    const uint32_t form = AddForm("F", folder, "");
    const uint32_t loose = AddForm("L", 0, "");
    // An ordinary user counts as manager while no manager list is set, but a folder with managers
    // of its own, and the forms in it, stay closed to him.
    As(people[2]);
    EXPECT_TRUE(IsManager());
    EXPECT_FALSE(IsFolderManager(folder));
    EXPECT_FALSE(IsFormManager(form));
    EXPECT_TRUE(IsFormManager(loose));
    As(people[1]);
    EXPECT_TRUE(IsFolderManager(folder));
    // The right to a request follows from its form, and the form's from its folder.
    EXPECT_TRUE(IsWorkManager(NewWork(people[3], "S:1", GetForm(form))->GetID()));
    EXPECT_EQ(ThrownCode<HToolsException>([] { IsFolderManager(999); }), 501);
}

} // namespace
