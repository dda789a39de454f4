// Totaling runs over a real database store: a stored totaling and a stored
// graph totaled over more records than one batch, compared with the totals
// of the records the test inserted; a user who may read only his own
// records, a user who may read none and a guest count only what they may
// read; a field the user may not read refuses the run; a row limit stops
// after the first batch.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "db/DBIndexUpkeepTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/totals/DBTotalingRuns.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "QVObject/db/totals/HDBTotalings.h"

namespace {

// SetUp inserts the records and stores one totaling and one graph over them; the model inherited
// from the base fixture remembers what was inserted. Expected adds the model up in plain code, and
// ExpectTotals compares that with the tree of a run, so the totals are checked against a separate
// calculation.
class DBTotalingRunsTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        As(owner);
        const char* titles[] = {"north", "south", "east", ""};
        // The different cycles mix the cases: 4 titles and 3 creator steps share no factor, so
        // both creators have records under each title. For n = 0 second inserts "north" without an
        // amount; for n = 1 owner inserts "south" with -19. Amounts run from -20 to 76, and every
        // eleventh is empty.
        for (int n = 0; n < 2300; ++n) {
            HObject* creator = n % 3 == 0 ? second : owner;
            const HValue amount = n % 11 == 0 ? HValue() : HValue().SetInt(n % 97 - 20);
            Insert(creator, TextValue(titles[n % 4]), amount);
        }
        HDBTotaling* totaling = GetOrCreateTotalings(inner)->NewTotaling();
        totaling->SetType("Total");
        // Here amount is the fixture's field id again; the value of the same name existed only
        // inside the loop.
        totaling->SetFID(inner, amount, "Total");
        totaling->AddSubFID(inner, HValue().SetInt(static_cast<int32_t>(title)), 0, "");
        totalingID = totaling->GetID();
        HDBGraph* graph = GetOrCreateGraphs(inner)->NewGraph();
        graph->SetType("bar");
        // The graph's first item is a count and its second the maximum. ExpectTotals relies on
        // this order to tell the graph from the totaling.
        graph->AddTotaling(inner, 0, "Count");
        graph->AddTotaling(inner, amount, "Max");
        graph->AddGroupFID(inner, HValue().SetInt(static_cast<int32_t>(title)), "", HValue());
        graphID = graph->GetID();
    }
    // Only the creators keep their rights; some administrator other than
    // the users of the tests, since without one everybody administers.
    void CreatorsOnly()
    {
        HDBAccess* setting = FindAccess(Inner());
        // The general bits are cleared first and the creator's rights given back afterwards, so
        // that a user's own records are what remains readable.
        setting->SetAllBits(0);
        setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        Entry(Grant(database, 0, "EditAccess"), NewUser("admin"), HDBBaseAccess::kAll);
    }
    // The test's own totals of the records the creator made (0: everybody's).
    struct Totals {
        long records = 0;
        long sum = 0;
        // Separates a group without any amount from one whose amounts add up to 0, and lets the
        // first amount set the maximum even when it is negative.
        bool any = false;
        long max = 0;
    };
    std::map<std::string, Totals> Expected(uint32_t creator)
    {
        std::map<std::string, Totals> totals;
        for (const auto& [id, r] : model) {
            if (creator && r.creator != creator)
                continue;
            // The group is created before the amount is looked at, so a record with an empty
            // amount still counts as a record.
            Totals& t = totals[r.title.GetString()];
            ++t.records;
            if (!r.amount.IsEmpty()) {
                const long v = r.amount.GetInt();
                t.sum += v;
                t.max = t.any ? std::max(t.max, v) : v;
                t.any = true;
            }
        }
        return totals;
    }
    // A group for the empty title may have an empty key, which is mapped to "" to match the
    // model's title.
    static std::string Key(HDBTotalingTreeNode& node)
    {
        return node.GetKey().IsEmpty() ? "" : node.GetKey().GetString();
    }
    void ExpectTotals(HDBTotalingTree& tree, uint32_t creator, const std::string& who)
    {
        auto expected = Expected(creator);
        // On a wrong number of groups the helper returns here. With equal numbers, a key unknown
        // to the model would get zero totals from the map and fail on the record count.
        ASSERT_EQ(tree.GetChildCount(), static_cast<int32_t>(expected.size())) << who;
        long records = 0;
        for (int32_t i = 0; i < tree.GetChildCount(); ++i) {
            HDBTotalingTreeNode& node = *tree.GetChild(i);
            const Totals& t = expected[Key(node)];
            records += t.records;
            EXPECT_EQ(node.GetRecordCount(), t.records) << who << " " << Key(node);
            const HValue sum = node.GetTotalingValueStr(0);
            // Type 0 in the first item marks the stored totaling, whose sum is then checked; a
            // group with no amounts must show no value and not 0. Otherwise the tree is the
            // graph's and the maximum sits in item 1.
            if (tree.GetItemTotalingType(0) == 0)
                EXPECT_EQ(sum.IsEmpty() ? "<null>" : sum.GetString(), t.any ? std::to_string(t.sum) : "<null>")
                    << who << " " << Key(node);
            else
                EXPECT_STREQ(node.GetTotalingValueStr(1).GetString(), std::to_string(t.max).c_str()) << who;
        }
        // The root must count exactly the records of its groups.
        EXPECT_EQ(tree.GetRecordCount(), records) << who;
    }
    uint32_t totalingID = 0;
    uint32_t graphID = 0;
};

TEST_F(DBTotalingRunsTest, StoredTotalingAndGraphCountWhatTheUserMayRead)
{
    HDBTotalingSource all;
    ExpectTotals(*RunTotaling(did, totalingID, all, "r", true), 0, "everybody reads");
    ExpectTotals(*GraphTotaling(did, graphID, all, true, 0), 0, "graph, everybody reads");

    // The unrestricted runs come before this, because from here on only creators can read their
    // records.
    CreatorsOnly();
    const struct {
        const char* name;
        HObject* user;
        uint32_t creator;
        bool none;
    } actors[] = {
        {"owner, own records", owner, owner->GetID(), false},
        {"second, own records", second, second->GetID(), false},
        {"member, none of his own", member, 0, true},
        {"guest", nullptr, 0, true},
    };
    for (const auto& a : actors) {
        As(a.user);
        HDBTotalingTree* tree = RunTotaling(did, totalingID, all, "r", true);
        HDBTotalingTree* graph = GraphTotaling(did, graphID, all, true, 0);
        // A user with nothing to read gets an empty tree, not a refusal.
        if (a.none) {
            EXPECT_EQ(tree->GetRecordCount(), 0) << a.name;
            EXPECT_EQ(tree->GetChildCount(), 0) << a.name;
            EXPECT_EQ(graph->GetRecordCount(), 0) << a.name;
        } else {
            ExpectTotals(*tree, a.creator, a.name);
            ExpectTotals(*graph, a.creator, std::string(a.name) + " (graph)");
        }
    }
}

TEST_F(DBTotalingRunsTest, AFieldTheUserMayNotReadRefusesTheRun)
{
    Entry(Grant(Field(amount), 0), owner, HDBBaseAccess::kAll);
    // Without an administrator everybody administers, and second could then read the field after
    // all. Naming owner here makes the grant on the amount field count.
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    HDBTotalingSource all;
    As(second);
    EXPECT_EQ(ThrownCode([&] { RunTotaling(did, totalingID, all, "r", true); }), 13848);
    EXPECT_EQ(ThrownCode([&] { GraphTotaling(did, graphID, all, true, 0); }), 13848);
    As(owner);
    // The code 0 means nothing was thrown: the same run succeeds for the user who may read the
    // field.
    EXPECT_EQ(ThrownCode([&] { RunTotaling(did, totalingID, all, "r", true); }), 0);
    EXPECT_EQ(ThrownCode([&] { RunTotaling(did, 987654, all, "r", true); }), 501);
    EXPECT_EQ(ThrownCode([&] { GraphTotaling(did, 987654, all, true, 0); }), 501);
}

TEST_F(DBTotalingRunsTest, ARowLimitTotalsOnlyTheFirstRecordsAndSortsFollowTheMode)
{
    HDBTotalingSource all;
    // Exactly 100 of the 2300 records may be totaled.
    EXPECT_EQ(GraphTotaling(did, graphID, all, true, 100)->GetRecordCount(), 100);
    // By the group's value, ascending for a text group.
    HDBTotalingTree* byKey = RunTotaling(did, totalingID, all, "S", true);
    // The empty title sorts first, so the joined string starts with a bare semicolon.
    std::string keys;
    for (int32_t i = 0; i < byKey->GetChildCount(); ++i)
        keys += Key(*byKey->GetChild(i)) + ";";
    EXPECT_EQ(keys, ";east;north;south;");
    // By the total, descending.
    HDBTotalingTree* byValue = RunTotaling(did, totalingID, all, "r", true);
    // Neighbours are compared, starting at the second group; equal totals may stand in either
    // order.
    for (int32_t i = 1; i < byValue->GetChildCount(); ++i)
        EXPECT_GE(byValue->GetChild(i - 1)->GetItemValue(0).GetDouble(), byValue->GetChild(i)->GetItemValue(0).GetDouble());
}

}  // namespace
