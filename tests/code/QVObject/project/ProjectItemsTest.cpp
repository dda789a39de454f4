// Item forms, links and milestones of a project: who may change them, how
// their values are read, and that a refusal leaves the stores unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ProjectTestSupport.h"
#include "QVObject/project/ProjectItems.h"
#include "objects/model/HRecord.h"

namespace {

using namespace HProjectLogic;

class ProjectItemsTest : public ProjectTest {
protected:
    uint32_t pid() { return Pid(plan); }
    HObject* Element(const char* list, uint32_t id)
    {
        auto* elements = InterfaceOf<HCollection>(plan->GetObject(list));
        return elements ? elements->GetByID(id) : nullptr;
    }
    HMap* Milestones() { return InterfaceOf<HMap>(plan->GetObject("Milestone")); }
};

TEST_F(ProjectItemsTest, ItemRowsOnlyForTextAndColsOnlyWhenPositive)
{
    const struct {
        const char* type;
        int32_t cols, rows;
        int32_t storedCols, storedRows;  // 0: empty
    } cases[] = {
        {"text", 20, 5, 20, 5}, {"Text", 0, 3, 0, 3}, {"Select", -4, 5, 0, 0}, {"", 7, 0, 7, 0}, {"TEXT", 1, -1, 1, 0},
    };
    for (const auto& c : cases) {
        const uint32_t id = AddItem(pid(), "Item", c.type, c.cols, c.rows);
        HObject* item = Element("Items", id);
        ASSERT_NE(item, nullptr) << c.type;
        EXPECT_EQ(item->GetProperty("Cols")->IsEmpty(), c.storedCols == 0) << c.type;
        EXPECT_EQ(item->GetProperty("Cols")->GetInt(), c.storedCols) << c.type;
        EXPECT_EQ(item->GetProperty("Rows")->IsEmpty(), c.storedRows == 0) << c.type;
        EXPECT_EQ(item->GetProperty("Rows")->GetInt(), c.storedRows) << c.type;
        EXPECT_STREQ(item->GetProperty("Type")->GetString(), c.type);
    }
    const uint32_t id = AddItem(pid(), "Width", "Text", 10, 4);
    ModifyItem(pid(), id, "Width", "Select", 0, 4);
    EXPECT_TRUE(Element("Items", id)->GetProperty("Rows")->IsEmpty());
    EXPECT_TRUE(Element("Items", id)->GetProperty("Cols")->IsEmpty());
    EXPECT_EQ(Code([&] { ModifyItem(pid(), id + 999, "X", "Text", 1, 1); }), 501);
    EXPECT_EQ(Code([&] { ModifyItem(pid(), id, "", "Text", 1, 1); }), 10204);
    EXPECT_STREQ(Element("Items", id)->GetProperty("Name")->GetString(), "Width");
}

TEST_F(ProjectItemsTest, RefusedValuesLeaveNoHalfMadeElement)
{
    EXPECT_EQ(Code([&] { AddItem(pid(), "", "Text", 1, 1); }), 10204);
    EXPECT_EQ(Code([&] { AddLink(pid(), "", "http://example.com/", false); }), 10204);
    for (const char* url : {"javascript:alert(1)", " data:text/html,x", "vbscript:x"})
        EXPECT_EQ(Code([&] { AddLink(pid(), "Evil", url, false); }), 14005) << url;
    EXPECT_EQ(Code([&] { AddMilestone(pid(), HDate{2024, 2, 30}, "M", ""); }), 10401);
    EXPECT_EQ(Code([&] { AddMilestone(pid(), Day(2024, 2, 3), "\xE3\x80\x80", ""); }), 10204);
    EXPECT_EQ(Code([&] { AddMilestone(pid(), Day(2024, 2, 3), " \t", ""); }), 10204);
    EXPECT_EQ(Ids(plan->GetObject("Items")).size(), 0u);
    EXPECT_EQ(Ids(plan->GetObject("Links")).size(), 0u);
}

TEST_F(ProjectItemsTest, LinksAreCheckedUntrimmedAndStoredTrimmed)
{
    system.requestTime = 1700000500;
    const uint32_t id = AddLink(pid(), "Home", "  https://example.com/a \t", true);
    HObject* link = Element("Links", id);
    EXPECT_STREQ(link->GetProperty("URL")->GetString(), "https://example.com/a");
    EXPECT_EQ(link->GetProperty("Blank")->GetInt(), 1);
    EXPECT_EQ(link->GetProperty("UID")->GetDWord(), creator->GetID());
    EXPECT_EQ(link->GetProperty("CTime")->GetTimeStamp(), 1700000500);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), 1700000500);
    As(member);
    ModifyLink(pid(), id, "Relative", "docs/index.html", false);
    EXPECT_TRUE(link->GetProperty("Blank")->IsEmpty());
    EXPECT_EQ(link->GetProperty("MID")->GetDWord(), member->GetID());
    EXPECT_EQ(link->GetProperty("UID")->GetDWord(), creator->GetID());
    EXPECT_EQ(Code([&] { ModifyLink(pid(), id, "Evil", "javascript:x", false); }), 14005);
    EXPECT_STREQ(link->GetProperty("URL")->GetString(), "docs/index.html");
    EXPECT_EQ(Code([&] { ModifyLink(pid(), id + 999, "X", "x", false); }), 501);
    DeleteLink(pid(), id + 999);
    DeleteLink(pid(), id);
    EXPECT_EQ(Element("Links", id), nullptr);
}

TEST_F(ProjectItemsTest, MilestonesMoveBetweenDatesKeepingTheirId)
{
    const uint32_t id = AddMilestone(pid(), Day(2024, 3, 1), "a", "memo");
    const uint32_t other = AddMilestone(pid(), Day(2024, 3, 1), "b", "");
    HObject* milestone = Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 3, 1)), id);
    ASSERT_NE(milestone, nullptr);
    EXPECT_EQ(milestone->GetProperty("Date")->GetDate()->Compare(Day(2024, 3, 1)), 0);
    ModifyMilestone(pid(), id, Day(2024, 3, 1), Day(2024, 4, 2), "moved", "");
    EXPECT_EQ(Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 3, 1)), id), nullptr);
    HObject* moved = Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 4, 2)), id);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetID(), id);
    EXPECT_STREQ(moved->GetProperty("Name")->GetString(), "moved");
    EXPECT_EQ(moved->GetProperty("Date")->GetDate()->Compare(Day(2024, 4, 2)), 0);
    EXPECT_NE(Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 3, 1)), other), nullptr);
    EXPECT_EQ(Code([&] { ModifyMilestone(pid(), id, Day(2024, 3, 1), Day(2024, 4, 3), "x", ""); }), 501);
    EXPECT_EQ(Code([&] { ModifyMilestone(pid(), id, Day(2024, 4, 2), HDate::None(), "x", ""); }), 10401);
    DeleteMilestone(pid(), id, Day(2024, 4, 2));
    EXPECT_EQ(Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 4, 2)), id), nullptr);
}

TEST_F(ProjectItemsTest, TaskItemValuesFollowTheFormsAndClearWhenMissing)
{
    const uint32_t size = AddItem(pid(), "Size", "Text", 0, 0);
    const uint32_t colour = AddItem(pid(), "Colour", "Text", 0, 0);
    HProjectTask* task = NewTask(plan, plan, "Task");
    ArgumentsHost args;
    const std::string sizeName = "Item" + std::to_string(size), colourName = "item" + std::to_string(colour);
    args.parameters.Add(sizeName.c_str())->GetValue().SetString("L");
    args.parameters.Add(colourName.c_str())->GetValue().SetString("red");
    args.parameters.Add("Item99999")->GetValue().SetString("stray");
    SetTaskItemValues(plan, task, args.parameters);
    EXPECT_STREQ(task->GetValue(size)->GetString(), "L");
    EXPECT_STREQ(task->GetValue(colour)->GetString(), "red");
    EXPECT_FALSE(task->HasValue(99999));
    args.parameters.DeleteAll();
    args.parameters.Add(sizeName.c_str())->GetValue().SetString("M");
    SetTaskItemValues(plan, task, args.parameters);
    EXPECT_STREQ(task->GetValue(size)->GetString(), "M");
    EXPECT_FALSE(task->HasValue(colour));
    DeleteItem(pid(), size);
    EXPECT_EQ(Element("Items", size), nullptr);
    EXPECT_STREQ(task->GetValue(size)->GetString(), "M");
}

// Item forms shape every task: only who manages the project (leader or
// creator) changes them. Links and milestones: creator and members.
TEST_F(ProjectItemsTest, ChangesAskForTheProjectsRights)
{
    const uint32_t item = AddItem(pid(), "Item", "Text", 0, 0);
    const uint32_t link = AddLink(pid(), "Link", "http://example.com/", false);
    const uint32_t milestone = AddMilestone(pid(), Day(2024, 5, 5), "M", "");
    const struct {
        const char* call;
        std::function<void()> run;
        int guest, outsider, memberCode, leaderCode;
    } cases[] = {
        {"AddItem", [&] { AddItem(pid(), "New", "Text", 0, 0); }, 10102, 10103, 10103, -1},
        {"ModifyItem", [&] { ModifyItem(pid(), item, "New", "Text", 0, 0); }, 10102, 10103, 10103, -1},
        {"DeleteItem", [&] { DeleteItem(pid(), item + 999); }, 10102, 10103, 10103, -1},
        {"AddLink", [&] { AddLink(pid(), "New", "http://a/", false); }, 10102, 10103, -1, 10103},
        {"ModifyLink", [&] { ModifyLink(pid(), link, "New", "http://a/", false); }, 10102, 10103, -1, 10103},
        {"DeleteLink", [&] { DeleteLink(pid(), link + 999); }, 10102, 10103, -1, 10103},
        {"AddMilestone", [&] { AddMilestone(pid(), Day(2024, 6, 6), "N", ""); }, 10102, 10103, -1, 10103},
        {"ModifyMilestone",
         [&] { ModifyMilestone(pid(), milestone, Day(2024, 5, 5), Day(2024, 5, 5), "N", ""); }, 10102, 10103, -1,
         10103},
        {"DeleteMilestone", [&] { DeleteMilestone(pid(), milestone + 999, Day(2024, 5, 5)); }, 10102, 10103, -1,
         10103},
    };
    for (const auto& c : cases) {
        As(nullptr);
        EXPECT_EQ(Code(c.run), c.guest) << c.call;
        As(outsider);
        EXPECT_EQ(Code(c.run), c.outsider) << c.call;
        As(member);
        EXPECT_EQ(Code(c.run), c.memberCode) << c.call;
        As(leader);
        EXPECT_EQ(Code(c.run), c.leaderCode) << c.call;
        AsAdmin();
        EXPECT_EQ(Code(c.run), -1) << c.call;
    }
    As(member);
    EXPECT_EQ(Code([&] { AddLink(Pid(plan) + 999, "x", "x", false); }), 501);
}

// The shared parts of a project are not deleted from a page of another site.
TEST_F(ProjectItemsTest, DeletionsNeedThePostedForm)
{
    AsAdmin();
    const uint32_t item = AddItem(pid(), "Item", "Text", 0, 0);
    const uint32_t link = AddLink(pid(), "Link", "http://example.com/", false);
    const uint32_t milestone = AddMilestone(pid(), Day(2024, 5, 5), "M", "");
    system.formPost = false;
    const struct {
        const char* call;
        std::function<void()> run;
        std::function<bool()> kept;
    } cases[] = {
        {"DeleteItem", [&] { DeleteItem(pid(), item); }, [&] { return Element("Items", item) != nullptr; }},
        {"DeleteLink", [&] { DeleteLink(pid(), link); }, [&] { return Element("Links", link) != nullptr; }},
        {"DeleteMilestone", [&] { DeleteMilestone(pid(), milestone, Day(2024, 5, 5)); },
         [&] { return Milestones()->GetEntryObject(HValue().SetDate(Day(2024, 5, 5)), milestone) != nullptr; }},
    };
    for (const auto& c : cases) {
        system.formPost = false;
        EXPECT_EQ(Code(c.run), 14011) << c.call;
        EXPECT_TRUE(c.kept()) << c.call;
        system.formPost = true;
        EXPECT_EQ(Code(c.run), -1) << c.call;
        EXPECT_FALSE(c.kept()) << c.call;
    }
}

} // namespace
