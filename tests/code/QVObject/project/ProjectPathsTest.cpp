// Path texts, lookups by name for the import and the list helpers.
#include <gtest/gtest.h>

#include <string>

#include "ProjectTestSupport.h"
#include "QVObject/common/CsvRowImport.h"
#include "QVObject/project/ProjectPaths.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

class ProjectPathsTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        outer = NewTheme(plan, plan, "Outer");
        middle = NewTheme(plan, outer, "Mid");
        inner = NewTheme(plan, middle, "Inner");
        top = NewTask(plan, plan, "Top");
        deep = NewTask(plan, inner, "Deep");
    }
    uint32_t pid() { return Pid(plan); }
    static std::string Path(HObject* object, bool withProject, bool* ok = nullptr)
    {
        std::string text = "stale";
        const bool result = GetPathString(object, withProject, text);
        if (ok)
            *ok = result;
        return result ? text : "<failed:" + text + ">";
    }

    HProjectTheme* outer = nullptr;
    HProjectTheme* middle = nullptr;
    HProjectTheme* inner = nullptr;
    HProjectTask* top = nullptr;
    HProjectTask* deep = nullptr;
};

TEST_F(ProjectPathsTest, PathStringNamesTheWayDown)
{
    EXPECT_EQ(Path(top, false), "Top");
    EXPECT_EQ(Path(top, true), "Plan > Top");
    EXPECT_EQ(Path(deep, false), "Outer > Mid > Inner > Deep");
    EXPECT_EQ(Path(deep, true), "Plan > Outer > Mid > Inner > Deep");
    EXPECT_EQ(Path(plan, false), "");
    EXPECT_EQ(Path(plan, true), "Plan > ");
    EXPECT_EQ(Path(nullptr, false), "<failed:>");
    // A project whose PID is no integer (or names no project) fails with
    // an empty text instead of throwing.
    plan->SetProperty("PID", "12");
    EXPECT_EQ(Path(deep, true), "<failed:>");
    EXPECT_EQ(Path(deep, false), "Outer > Mid > Inner > Deep");
    plan->SetProperty("PID", HValue().SetInt(98765));
    EXPECT_EQ(Path(deep, true), "<failed:>");
}

TEST_F(ProjectPathsTest, ThemesAndTasksAreFoundByNameBelowTheirParent)
{
    EXPECT_EQ(FindThemeByName(pid(), plan->GetID(), "Outer"), outer);
    EXPECT_EQ(FindTaskByName(pid(), plan->GetID(), "Top"), top);
    EXPECT_EQ(FindThemeByName(pid(), outer->GetID(), "Mid"), middle);
    EXPECT_EQ(FindTaskByName(pid(), inner->GetID(), "Deep"), deep);
    EXPECT_EQ(FindThemeByName(pid(), plan->GetID(), "Mid"), nullptr);
    EXPECT_EQ(FindTaskByName(pid(), inner->GetID(), "deep"), nullptr);
    EXPECT_EQ(FindThemeByName(pid(), 987654, "Outer"), nullptr);
    EXPECT_EQ(FindTaskByName(pid(), top->GetID(), "Top"), nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { FindThemeByName(pid() + 999, 1, "x"); }), 501);
}

TEST_F(ProjectPathsTest, ThemePathsMatchNamesByBytesAndTrimInnerSegments)
{
    middle->SetProperty("Name", "Mid");
    const struct {
        const char* path;
        uint32_t expected;
    } cases[] = {
        {"Plan", plan->GetID()},
        {"Plan \\Outer", outer->GetID()},
        {"Plan\\Outer\\Mid \\Inner", inner->GetID()},
        {"Plan\\Outer\\Mid\t\\Inner", inner->GetID()},
        {"plan\\Outer", 0},
        {"Plan\\Outer\\Mid\\Inner ", 0},
        {"Plan\\Nothing\\Inner", 0},
        {"Plan\\", 0},
        {"Other\\Outer", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindThemeByPath(pid(), c.path), c.expected) << c.path;
}

TEST_F(ProjectPathsTest, ImportUsersAreFoundByIdThenByNameAndOnlyAsMembers)
{
    const std::string memberID = std::to_string(member->GetID());
    const struct {
        HCsvRow row;
        bool withProject;
        uint32_t expected;
    } cases[] = {
        {{" Member ", ""}, true, member->GetID()},
        {{"whatever", " " + memberID + " "}, true, member->GetID()},
        {{"Outsider"}, false, outsider->GetID()},
        {{"Outsider"}, true, 0},
        {{"Nobody", "999999"}, false, 0},
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        HImportCursor cursor{c.row};
        EXPECT_EQ(FindImportUser(cursor, c.withProject ? pid() : 0), c.expected)
            << (c.row.empty() ? "(none)" : c.row[0]);
    }
    EXPECT_EQ(FindUser(0, "Leader"), leader);
    EXPECT_EQ(FindUser(member->GetID(), "Leader"), member);
}

TEST_F(ProjectPathsTest, EnumItemsCollectsOneSubIdGroupAtATime)
{
    auto* items = InterfaceOf<HCollection>(GetChildObject(plan, "Docs", IFACE_COLLECTION, "List"));
    std::vector<uint32_t> made;
    for (int sub : {1, 1, 2, 2, 2, 1}) {
        HPersist* item = store.CreateObject("Object");
        ASSERT_EQ(items->AddTail(item), 1);
        item->SetProperty("SubID", HValue().SetInt(sub));
        made.push_back(item->GetID());
    }
    auto* ids = InterfaceOf<HVector>(GetChildObject(plan, "Ids", IFACE_VECTOR, "Items"));
    for (uint32_t id : made)
        ids->Add(IdValue(id));
    HObject* outObject = GetChildObject(plan, "Out", IFACE_VECTOR, "Items");
    HObject* idsObject = plan->GetObject("Ids");
    EXPECT_EQ(EnumItems(outObject, idsObject, plan->GetObject("Docs"), 1, 0), 2);
    EXPECT_EQ(GetVectorIds(outObject), (std::vector<uint32_t>{made[0], made[1]}));
    EXPECT_EQ(EnumItems(outObject, idsObject, plan->GetObject("Docs"), 2, 2), 5);
    EXPECT_EQ(GetVectorIds(outObject), (std::vector<uint32_t>{made[2], made[3], made[4]}));
    EXPECT_EQ(EnumItems(outObject, idsObject, plan->GetObject("Docs"), 1, 5), 6);
    EXPECT_EQ(EnumItems(outObject, idsObject, nullptr, 1, 3), 3);
    EXPECT_EQ(GetItemSubID(idsObject, plan->GetObject("Docs"), 3), 2);
    EXPECT_EQ(GetItemSubID(idsObject, plan->GetObject("Docs"), 40), 0);
    EXPECT_EQ(FindObjectByProperty(plan->GetObject("Docs"), "SubID", HValue().SetInt(2))->GetID(), made[2]);
    EXPECT_EQ(FindObjectByProperty(plan->GetObject("Docs"), "SubID", HValue().SetString("2")), nullptr);
    EXPECT_EQ(FindObjectByProperty(plan, "SubID", HValue().SetInt(2)), nullptr);
}

TEST_F(ProjectPathsTest, ChangeMemberOrderMovesNamedMembersToTheEnd)
{
    HTarget* third = NewUser("Third");
    Join(third, projects->GetByID(pid()));
    for (HObject* user : {creator, member, third})
        Assign(plan, top, user);
    HObject* members = top->GetRelation("Members");
    auto uid = [](HObject* user) { return std::to_string(user->GetID()); };
    auto order = [&] {
        std::vector<uint32_t> uids;
        auto* list = InterfaceOf<HCollection>(members);
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            uids.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
        return uids;
    };
    Request({{"Order", uid(third).c_str()}, {"Order", uid(creator).c_str()}, {"Order", "424242"}});
    for (HObject* user : {static_cast<HObject*>(nullptr), static_cast<HObject*>(outsider), static_cast<HObject*>(leader)}) {
        As(user);
        EXPECT_NE(Code([&] { ChangeMemberOrder(members, "Order"); }), -1);
    }
    As(member);
    ChangeMemberOrder(members, "Order");
    EXPECT_EQ(order(), (std::vector<uint32_t>{member->GetID(), third->GetID(), creator->GetID()}));
    // A collection of no project is the administrator's.
    EXPECT_EQ(Code([&] { ChangeMemberOrder(projects, "Order"); }), 10103);
    ChangeMemberOrder(plan, "Order");
}

} // namespace
