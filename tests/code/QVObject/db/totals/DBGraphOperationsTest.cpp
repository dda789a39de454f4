// The graph operations on real database stores: adding, changing, copying
// and deleting with the name rule and nothing left behind by a refusal,
// whether a graph's fields are alive and readable, the graph being edited,
// and the design right of every change.
#include <gtest/gtest.h>

#include <string>

#include "db/totals/TotalingTestSupport.h"
#include "QVObject/db/totals/DBGraphOperations.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// Tests send a page of graph parameters through the operations, then read the graph list straight
// from the database's inner object, so a result is judged by what is stored and not only by the
// returned id. Refusals are told apart by the code that ThrownCode catches.
class DBGraphOperationsTest : public DBTotalingTest {
protected:
    // A page that is accepted as it stands, so a test can spoil one part and know what caused the
    // refusal. The Count item has field 0 because counting records needs no value field.
    HDBGraphParameters Page(const char* name, const char* type = "bar")
    {
        HDBGraphParameters page;
        page.name = name;
        page.type = type;
        page.groups.push_back({Sent("Select"), "", HValue()});
        page.items = {{"Total", ids["Number"]}, {"Count", 0}};
        page.cfid = Text("CTime");
        return page;
    }
    int32_t Count()
    {
        // The list may not exist yet; that counts as no graphs.
        HDBGraphs* list = FindGraphs(inner);
        return list ? list->GetCount() : 0;
    }
    // Needs an existing graph list, so it is used only after a graph has been added.
    HDBGraph* Graph(uint32_t id) { return FindGraphs(inner)->GetGraph(id); }
};

TEST_F(DBGraphOperationsTest, AddModifyCopyDeleteKeepNamesUnique)
{
    const uint32_t sales = AddGraph(did, Page("Sales"));
    EXPECT_EQ(Graph(sales)->GetName(), "Sales");
    EXPECT_EQ(Graph(sales)->GetTotalingTypeCount(), 2);
    EXPECT_EQ(ThrownCode([&] { AddGraph(did, Page("Sales")); }), 13840);
    HDBGraphParameters noItem = Page("Empty");
    noItem.items.clear();
    EXPECT_EQ(ThrownCode([&] { AddGraph(did, noItem); }), 10204);
    EXPECT_EQ(Count(), 1) << "a refused add leaves no graph";

    const uint32_t other = AddGraph(did, Page("Other", "pie"));
    EXPECT_EQ(Graph(other)->GetTotalingTypeCount(), 1) << "a pie keeps its first item";
    EXPECT_EQ(ThrownCode([&] { ModifyGraph(did, other, Page("Sales")); }), 13840);
    // Keeping its own name is no clash: the name check must leave out the graph being changed.
    EXPECT_EQ(ModifyGraph(did, other, Page("Other", "line")), other);
    EXPECT_STREQ(Graph(other)->GetType(), "line");
    EXPECT_EQ(ThrownCode([&] { ModifyGraph(did, 987654, Page("X")); }), 501);

    const uint32_t copy = CopyGraph(did, sales);
    EXPECT_EQ(Graph(copy)->GetName(), "Sales - 1");
    EXPECT_EQ(Graph(copy)->GetTotalingFID(0), ids["Number"]);
    EXPECT_EQ(ThrownCode([&] { CopyGraph(did, 987654); }), 501);
    DeleteGraph(did, copy);
    EXPECT_EQ(Count(), 2);
    // Deleting an unknown id is silently accepted, unlike changing or copying one, which gives
    // 501. The two left are "Sales" and "Other".
    DeleteGraph(did, 987654);
    EXPECT_EQ(Count(), 2);
}

TEST_F(DBGraphOperationsTest, AliveAndReadableFollowTheFields)
{
    const uint32_t sales = AddGraph(did, Page("Sales"));
    HDBGraphParameters byTime = Page("By time");
    // This graph uses no field of the database, so it stays readable below when the value field of
    // the other graph is closed to the second user.
    byTime.groups = {{Text("CTime"), "", HValue()}};
    byTime.items = {{"Count", 0}};
    const uint32_t counted = AddGraph(did, byTime);
    EXPECT_TRUE(CheckGraphAlive(did, sales));
    EXPECT_TRUE(CheckGraphAlive(did, counted)) << "a count by creation time needs no field";
    EXPECT_FALSE(CheckGraphAlive(did, 987654));
    EXPECT_TRUE(EnableGraphAccess(did, sales));
    EXPECT_EQ(ThrownCode([&] { EnableGraphAccess(did, 987654); }), 501);

    // The value field may be read by the owner only.
    Entry(Grant(FindField(inner, ids["Number"]), 0), owner, HDBBaseAccess::kAll);
    As(second);
    EXPECT_FALSE(EnableGraphAccess(did, sales));
    EXPECT_TRUE(EnableGraphAccess(did, counted));
    As(owner);
    EXPECT_TRUE(EnableGraphAccess(did, sales));

    // A group field that is gone.
    auto* fields = dynamic_cast<HDBFields*>(inner->GetObject("Fields"));
    // The graph still stores the id of the removed group field. Both checks then answer false,
    // even for the owner; the 501 is kept for a graph that does not exist.
    fields->Remove(FindField(inner, ids["Select"]));
    EXPECT_FALSE(CheckGraphAlive(did, sales));
    EXPECT_FALSE(EnableGraphAccess(did, sales));
}

TEST_F(DBGraphOperationsTest, TheGraphBeingEditedIsTheUsersOwn)
{
    HDBGraph* draft = GetGraphDraft();
    ASSERT_NE(draft, nullptr);
    // A second call must return the same object, otherwise edits made between two requests for the
    // draft would be lost.
    EXPECT_EQ(GetGraphDraft(), draft);
    // Without a current user there is nobody the draft could belong to, so the call is refused.
    As(nullptr);
    EXPECT_EQ(ThrownCode([] { GetGraphDraft(); }), 501);
}

TEST_F(DBGraphOperationsTest, EveryChangeNeedsTheDesignRight)
{
    const uint32_t sales = AddGraph(did, Page("Sales"));
    // The counter gives each run of the AddGraph action a new name. A repeated name would be
    // refused with 13840 and hide the result of the rights check.
    int added = 0;
    ExpectDesignRightTable({
        {"AddGraph", [&] { AddGraph(did, Page(("Added " + std::to_string(++added)).c_str())); }},
        {"ModifyGraph", [&] { ModifyGraph(did, sales, Page("Sales", "column")); }},
        {"CopyGraph", [&] { CopyGraph(did, sales); }},
        {"DeleteGraph", [&] { DeleteGraph(did, sales); }},
    });
}

}  // namespace
