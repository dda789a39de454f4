// The project searches: the project fields' own rules for words and
// conditions, the comment position of a condition hit, the search made for
// an object, and hits only in projects the acting user may read.
#include <gtest/gtest.h>

#include <memory>

#include "ProjectDocumentTestSupport.h"
#include "QVObject/common/HSearchCondition.h"
#include "QVObject/project/HProjectSearch.h"
#include "QVObject/project/HProjectTaskRelation.h"

namespace {

class HProjectSearchTest : public ProjectDocumentTest {
public:
    void SetUp() override
    {
        // The base set-up provides the plan below which the theme and the task are created.
        ProjectDocumentTest::SetUp();
        theme = NewTheme(plan, plan, "Design");
        task = NewTask(plan, theme, "Drawings");
        plan->SetProperty("Name", "Plan");
    }

    // A condition on a field, the text as the judge compares it.
    static HSearchCondition On(const char* field, const char* text, int32_t op = HSearchCondition::kContains)
    {
        HSearchCondition condition;
        condition.name.Assign(field, -1);
        condition.op = op;
        condition.value.SetString(text);
        return condition;
    }
    // Runs a word search in one field against one object and answers 1 for a hit. The reset comes
    // first because tests reuse one search object, and fields of an earlier call would otherwise
    // still be searched. The text has to be parsed before HitTest.
    static int Words(HProjectListSearch& search, HObject* object, const char* field, const char* text)
    {
        search.ResetSearch();
        search.GetSearchItems().Add(HValue().SetString(field));
        search.GetSearchText() = text;
        search.ParseSearchText();
        return search.HitTest(object);
    }

    HProjectTheme* theme = nullptr;
    HProjectTask* task = nullptr;
};

// HitPos counts from 0, so the third comment is 2, and FID is that comment's number. The
// lower-case "budget" finds "Budget": case does not matter.
TEST_F(HProjectSearchTest, ACommentConditionNamesTheMatchingCommentAndItsIndex)
{
    HProjectListSearch search;
    OldComment(task, member, "first", 1);
    OldComment(task, member, "second", 2);
    HObject* third = OldComment(task, member, "the Budget is late", 3);
    EXPECT_TRUE(search.JudgeCondition(task, On("Comments", "budget")));
    EXPECT_EQ(search.GetProperty("HitPos")->GetInt(), 2);
    EXPECT_EQ(search.GetProperty("FID")->GetDWord(), third->GetID());

    // A miss puts both values back to -1, so the hit found just before does not linger.
    EXPECT_FALSE(search.JudgeCondition(task, On("Comments", "nowhere")));
    EXPECT_EQ(search.GetProperty("HitPos")->GetInt(), -1);
    EXPECT_EQ(search.GetProperty("FID")->GetInt(), -1);

    // Any other condition starts from -1 too.
    EXPECT_TRUE(search.JudgeCondition(task, On("Name", "draw")));
    EXPECT_EQ(search.GetProperty("HitPos")->GetInt(), -1);
}

// The search compares the displayed Japanese word. The internal names Finish and OK are not found,
// although the Status property uses them.
TEST_F(HProjectSearchTest, StatusIsSearchedAsItIsShown)
{
    HProjectListSearch search;
    // A task's status follows its marks and dates.
    const struct {
        const char* mark;
        const char* word;
        int hit;
    } cases[] = {
        {"Finish", "完了", 1}, {"Finish", "Finish", 0}, {"Finish", "遅れ", 0},
        {"Late", "遅れ", 1},   {"Start", "順調", 1},    {"Start", "OK", 0},
    };
    for (const auto& c : cases) {
        // The end in 2099 keeps a started task from being overdue, so the result hangs on the mark
        // alone and not on the day the test runs.
        HProjectTask* marked = NewTask(plan, theme, "Marked", DateValue(2024, 1, 1), DateValue(2099, 1, 1));
        marked->SetProperty(c.mark, "1");
        EXPECT_EQ(Words(search, marked, "Status", c.word), c.hit) << c.mark << " / " << c.word;
    }
    task->SetProperty("Finish", "1");
    EXPECT_STREQ(search.GetPropertyValue(task, "Status")->GetString(), "完了");
    // Conditions judge the same displayed word, here as a whole.
    EXPECT_TRUE(search.JudgeCondition(task, On("Status", "完了", HSearchCondition::kEquals)));
    EXPECT_FALSE(search.JudgeCondition(task, On("Status", "Finish", HSearchCondition::kEquals)));
}

TEST_F(HProjectSearchTest, MembersAndNotifiedUsersAreFoundByName)
{
    HProjectListSearch search;
    Assign(plan, task, member);
    // Notify holds user numbers, not names, so the search has to look each user up. The number
    // without a user adds no name, which is why the computed value below has a single line.
    auto* notify = InterfaceOf<HVector>(GetChildObject(task, "Notify", IFACE_VECTOR, "Items"));
    notify->Add(IdValue(leader->GetID()));
    notify->Add(IdValue(999999));
    // Part of a name is enough for a word, whereas the kEquals condition below is given the full
    // name.
    EXPECT_EQ(Words(search, task, "Members", "memb"), 1);
    EXPECT_EQ(Words(search, task, "Members", "leader"), 0);
    EXPECT_EQ(Words(search, task, "Notify", "lead"), 1);
    EXPECT_EQ(Words(search, task, "Notify", "member"), 0);
    EXPECT_TRUE(search.JudgeCondition(task, On("Members", "Member", HSearchCondition::kEquals)));
    EXPECT_FALSE(search.JudgeCondition(task, On("Members", "Leader", HSearchCondition::kEquals)));
    // The computed value of the notified users: their names, a line each.
    EXPECT_STREQ(search.GetPropertyValue(task, "Notify")->GetString(), "Leader\n");
    EXPECT_TRUE(search.JudgeCondition(task, On("Notify", "Leader")));
}

TEST_F(HProjectSearchTest, ItemValuesOfTheOwnerProjectAreSearched)
{
    HProjectListSearch search;
    auto* items = InterfaceOf<HCollection>(GetChildObject(plan, "Items", IFACE_COLLECTION, "List"));
    HPersist* item = store.CreateObject("Object");
    ASSERT_EQ(items->AddTail(item), 1);
    // The project defines the item, and the task keeps its value under the item's number. The
    // search therefore has to go from the task to its project to know which values to read.
    InterfaceOf<HRecord>(task)->SetValue(item->GetID(), HValue().SetString("Blue print"));
    EXPECT_EQ(Words(search, task, "Items", "print"), 1);
    EXPECT_EQ(Words(search, task, "Items", "red"), 0);
    EXPECT_TRUE(search.JudgeCondition(task, On("Items", "blue")));
    EXPECT_FALSE(search.JudgeCondition(task, On("Items", "red")));
}

// The right to read is part of the hit test itself, so a matching word is no hit in a project
// closed to the user. In this private project the member and the creator get hits; the leader and
// even the administrator do not.
TEST_F(HProjectSearchTest, HitsOnlyInProjectsTheUserMayRead)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    HProjectListSearch search;
    const struct {
        const char* who;
        HTarget* user;
        bool isAdmin;
        int hit;
    } cases[] = {
        {"guest", nullptr, false, 0}, {"second user", outsider, false, 0}, {"member", member, false, 1},
        {"creator", creator, false, 1}, {"leader", leader, false, 0},     {"admin", admin, true, 0},
    };
    for (const auto& c : cases) {
        // The acting user changes while the search object stays the same, so the right must be
        // judged anew for each test.
        As(c.user, c.isAdmin);
        EXPECT_EQ(Words(search, task, "Name", "Draw"), c.hit) << c.who;
    }
}

// A set, or no object at all, gets a map search and a relation gets a list search. A single task
// gets neither of the two.
TEST_F(HProjectSearchTest, TheSearchMadeFitsTheObject)
{
    HObject* themeSet = plan->GetObject("ThemeSet");
    HObject* relation = GetRelationObject(HProjectLogic::GetProjectMember(plan, member->GetID()), "Tasks", 3,
                                          "Members", HProjectTaskRelation::kClassName);
    const struct {
        const char* what;
        HObject* object;
        bool map;
        bool list;
    } cases[] = {
        {"theme set", themeSet, true, false},
        {"no object", nullptr, true, false},
        {"task relation", relation, false, true},
        {"a theme relation", GetRelationObject(plan, "Themes", 2, "Parent", "Relation"), false, true},
        {"a task", task, false, false},
    };
    for (const auto& c : cases) {
        // The caller owns the search that is made, so it is held by a unique_ptr. Casting a null
        // result is harmless and gives null, which counts as neither kind.
        std::unique_ptr<HObject> made(HProjectLogic::CreateSearch(c.object));
        EXPECT_EQ(dynamic_cast<HProjectMapSearch*>(made.get()) != nullptr, c.map) << c.what;
        EXPECT_EQ(dynamic_cast<HProjectListSearch*>(made.get()) != nullptr, c.list) << c.what;
    }
}

// The search made for the set applies the project's own rule for Status: the finished task is
// found by its displayed word, and the unfinished one from the set-up is left out.
TEST_F(HProjectSearchTest, AMapSearchOverTheTaskSetFindsByTheProjectRules)
{
    HProjectTask* other = NewTask(plan, theme, "Budget");
    other->SetProperty("Finish", "1");
    std::unique_ptr<HObject> made(HProjectLogic::CreateSearch(plan->GetObject("TaskSet")));
    auto* search = dynamic_cast<HProjectMapSearch*>(made.get());
    ASSERT_NE(search, nullptr);
    search->GetSearchItems().Add(HValue().SetString("Status"));
    search->SetProperty("Rows", HValue().SetInt(10));
    search->SetProperty("SearchText", HValue().SetString("完了"));
    EXPECT_EQ(Ids(search), std::vector<uint32_t>{other->GetID()});
    EXPECT_EQ(search->GetProperty("HitPos")->GetInt(), 0);
    // The addresses are compared, so the answer has to be the shared true value itself and not an
    // equal copy.
    EXPECT_EQ(search->GetProperty("Initialized"), &GetTrueValue());
}

} // namespace
