// Record lists: which map and row set a sort key, a head record, a search
// and the user's record rights choose, checked on a real database store
// with field, composite, creation-time, what's-new and creator indexes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/access/HDBAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// Stores six records whose titles run against their numbers, then checks which row set object
// comes back for a key, a head, a draft and a right. Make asks for the list as the acting user, so
// a test calls As first; the small lookup helpers fetch the row set expected, and the two are
// compared as pointers. Walk turns a row set into record ids where the content matters. Walking
// order and page size stay on the shared maps and row sets, so the order of calls inside a test
// counts.
class DBRecordSelectionTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        // Record i + 1 gets title t(5 - i) and amount i, with owner and second taking turns as
        // creator. Record 1 is t5 with 0, record 5 is t1 with 4 and record 6 is t0 with 5, so a
        // list by title runs opposite to one by amount, and each user has three records.
        for (int i = 0; i < 6; ++i)
            Insert(i % 2 == 0 ? owner : second, TextValue(("t" + std::to_string(5 - i)).c_str()),
                   HValue().SetInt(i));
    }
    // Only the creators keep their rights; some administrator other than
    // the users of the tests, since without one everybody administers.
    void CreatorsOnly()
    {
        // The general bits are cleared so that a creator's rights come from the Creator property;
        // member gets the create right, but none of the six records is his.
        HDBAccess* setting = FindAccess(Inner());
        setting->SetAllBits(0);
        setting->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        Entry(setting, member, HDBBaseAccess::kCreate);
        Entry(Grant(database, 0, "EditAccess"), NewUser("admin"), HDBBaseAccess::kAll);
    }
    HObject* RowSetOf(HObject* map) { return map ? map->GetObject("RowSet") : nullptr; }
    HObject* FieldIndexOf(uint32_t fid) { return Field(fid)->GetObject("Index"); }
    HObject* SortIndexOf(uint32_t id) { return Definition(id)->GetObject("Index"); }
    HObject* Make(const std::string& key, uint32_t access, HObject* draft = nullptr, int32_t head = 0,
                  uint32_t headID = 0, bool ascending = false)
    {
        return MakeRecordRowSet(did, key.c_str(), ascending, head, headID, draft, nullptr, access, false, false);
    }
    std::vector<uint32_t> Walk(HObject* rowSet)
    {
        std::vector<uint32_t> ids;
        for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    // A stored draft of one condition in "Conditions".
    HObject* Draft(uint32_t fid, const char* text, const char* expr = "EQ")
    {
        HObject* draft = Store()->CreateObject("Object");
        // Each draft is stored under its own name, Draft1, Draft2 and so on, so a case table can
        // hold several at once without one replacing another.
        EXPECT_EQ(Store()->GetRoot()->SetObject(("Draft" + std::to_string(++drafts)).c_str(), draft), 1);
        AddCondition(draft, "Conditions", fid, text, expr);
        return draft;
    }
    void AddCondition(HObject* draft, const char* list, uint32_t fid, const char* text, const char* expr)
    {
        // The list name picks the condition group: a second item in "Conditions" joins the first
        // group, while "Conditions2" starts another.
        auto* items = InterfaceOf<HCollection>(GetChildObject(draft, list, IFACE_COLLECTION, "List"));
        HObject* item = Store()->CreateObject("Object");
        EXPECT_EQ(items->AddTail(item), 1);
        item->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(fid)));
        item->SetProperty("Text", TextValue(text));
        item->SetProperty("Expr", TextValue(expr));
    }
    int drafts = 0;
};

// A case without a map expects a null list, because RowSetOf passes a null map through. The letter
// keys are tried in upper and lower case, and the rights vary from row to row, which shows that
// for this user the kind of right does not change the map.
TEST_F(DBRecordSelectionTest, TheSortKeyAndTheRightChooseTheMap)
{
    As(owner);
    const std::string titleKey = std::to_string(title);
    const std::string sortKey = std::to_string(byTitle);
    const struct {
        std::string key;
        uint32_t access;
        HObject* map;
    } cases[] = {
        {"", kListRead, Inner()->GetObject("Records")},
        {"m", kListRead, inner->GetObject("WhatsNew")},
        {"M", kListWrite, inner->GetObject("WhatsNew")},
        {"c", kListDelete, inner->GetObject("CreateTimeIndex")},
        {"C", kListUnchecked, inner->GetObject("CreateTimeIndex")},
        {titleKey, kListRead, FieldIndexOf(title)},
        {std::to_string(amount), kListRead, FieldIndexOf(amount)},
        {sortKey, kListRead, SortIndexOf(byTitle)},
        {std::to_string(byAmount), kListDelete, SortIndexOf(byAmount)},
        {std::to_string(memo), kListRead, nullptr},  // not indexed
        {"987654", kListRead, nullptr},              // no such field
        {"", 4, nullptr},                            // create is no list right
    };
    for (const auto& c : cases)
        EXPECT_EQ(Make(c.key, c.access), RowSetOf(c.map)) << "key '" << c.key << "' access " << c.access;

    CreatorsOnly();
    const uint32_t me = owner->GetID();
    const struct {
        std::string key;
        uint32_t access;
        std::string copy;
    } own[] = {
        {"", kListRead, kCreatorRecords},     {"m", kListWrite, kCreatorWhatsNew},
        {"c", kListDelete, kCreatorCreateTime}, {titleKey, kListRead, titleKey},
        {sortKey, kListRead, sortKey},
    };
    for (const auto& c : own) {
        HObject* rowSet = Make(c.key, c.access);
        EXPECT_EQ(rowSet, RowSetOf(CreatorCopy(me, c.copy))) << "creator copy for '" << c.key << "'";
        // Walk dereferences the row set and EXPECT_EQ does not stop the test, so a null is kept
        // out here. The owner created records 1, 3 and 5, which makes the three.
        if (rowSet) {
            EXPECT_EQ(Walk(rowSet).size(), 3u) << "only the owner's records for '" << c.key << "'";
        }
    }
    EXPECT_EQ(Make("", kListUnchecked), RowSetOf(inner->GetObject("Records"))) << "no check: every record";
    As(member);
    EXPECT_EQ(Make("", kListRead), nullptr) << "no records of his own";
    As(nullptr);
    EXPECT_EQ(Make("", kListRead), nullptr) << "a guest without rights";
}

TEST_F(DBRecordSelectionTest, AHeadRecordStartsTheListAtItsKey)
{
    As(owner);
    // Records 1..6 were created in number order, so by "c" record 4 leads records 3..1.
    HDBRecord* head = FindRecordByNumber(Inner(), 4);
    // The head is given as record number 4 plus that record's id, although the list is sorted by
    // creation time; the four ids are those of records 4, 3, 2 and 1.
    HObject* rowSet = Make("c", kListRead, nullptr, 4, head->GetID());
    const std::vector<uint32_t> listed = Walk(rowSet);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front(), head->GetID());
    EXPECT_EQ(listed.size(), 4u);
    // With head id 0 the number alone finds the start, and the ascending walk gives records 2 to
    // 6.
    rowSet = Make("", kListRead, nullptr, 2, 0, true);
    const std::vector<uint32_t> upward = Walk(rowSet);
    ASSERT_EQ(upward.size(), 5u) << "ascending from number 2";
    EXPECT_EQ(upward.front(), FindRecordByNumber(inner, 2)->GetID());
}

// A map keeps its walking order for the rest of the process, so each list
// sets it: descending after ascending is descending again.
TEST_F(DBRecordSelectionTest, EachListWalksItsOwnOrderWhateverCameBefore)
{
    As(owner);
    // Turns the listed ids back into record numbers by trying 1, 2, 3 and so on until the id
    // agrees, so that the order can be checked as plain numbers.
    const auto numbers = [&](bool ascending) {
        std::vector<int32_t> listed;
        for (uint32_t id : Walk(Make("", kListRead, nullptr, 0, 0, ascending))) {
            int32_t number = 1;
            while (number < 100 && FindRecordByNumber(inner, number)->GetID() != id)
                ++number;
            listed.push_back(number);
        }
        return listed;
    };
    const std::vector<int32_t> descending = numbers(false);
    ASSERT_GT(descending.size(), 1u);
    EXPECT_TRUE(std::is_sorted(descending.rbegin(), descending.rend()));
    std::vector<int32_t> ascending = descending;
    std::reverse(ascending.begin(), ascending.end());
    // Following the descending call above, these six calls cover each change of direction, down to
    // up and up to down, and the same direction twice running, both up and down.
    for (bool up : {true, false, true, true, false, false})
        EXPECT_EQ(numbers(up), up ? ascending : descending) << up;
}

TEST_F(DBRecordSelectionTest, ACurTimeCalcSortFollowsItsOperandField)
{
    As(owner);
    auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
    const uint32_t first = NewField(fields, "Now1", "CurTimeCalc", nullptr, 1, 2);
    const uint32_t secondOnly = NewField(fields, "Now2", "CurTimeCalc", nullptr, 1, 2);
    GetChildObject(Field(first), "TimeCalc", IFACE_TARGET, "Object")
        ->SetProperty("Operand1", HValue().SetInt(static_cast<int32_t>(amount)));
    GetChildObject(Field(secondOnly), "TimeCalc", IFACE_TARGET, "Object")
        ->SetProperty("Operand2", HValue().SetInt(static_cast<int32_t>(amount)));
    // Maps walk from their end unless told otherwise: descending by amount.
    EXPECT_EQ(Walk(Make(std::to_string(first), kListRead)).front(), FindRecordByNumber(inner, 6)->GetID());
    EXPECT_EQ(Make(std::to_string(secondOnly), kListRead), RowSetOf(FieldIndexOf(amount)));
    // Reverse is written before the list is made, so the ascending result has to be set by Make
    // and cannot be a value left over from the call above. Record 1 holds amount 0, the lowest.
    FieldIndexOf(amount)->SetProperty("Reverse", HValue().SetInt(1));
    EXPECT_EQ(Walk(Make(std::to_string(secondOnly), kListRead)).front(), FindRecordByNumber(inner, 1)->GetID())
        << "the second operand reverses the order";
}

TEST_F(DBRecordSelectionTest, AnEqualitySearchOnAnIndexedFieldUsesTheIndex)
{
    As(owner);
    // Each of these three drafts adds one thing to a title search that could use the index: a
    // second group, a second condition in the same group, or the fuzzy flag.
    HObject* twoGroups = Draft(title, "t1");
    AddCondition(twoGroups, "Conditions2", amount, "1", "EQ");
    HObject* twoItems = Draft(title, "t1");
    AddCondition(twoItems, "Conditions", amount, "1", "EQ");
    HObject* fuzzy = Draft(title, "t1");
    fuzzy->SetProperty("Fuzzy1", HValue().SetInt(1));
    const struct {
        const char* what;
        HObject* draft;
        bool indexed;
    } cases[] = {
        {"EQ on an indexed String", Draft(title, "t1"), true},
        {"EQ on an indexed Number", Draft(amount, "3"), true},
        {"EQ on an unindexed field", Draft(memo, "memo"), false},
        {"NE", Draft(title, "t1", "NE"), false},
        {"empty text", Draft(title, ""), false},
        {"a second group", twoGroups, false},
        {"two conditions", twoItems, false},
        {"fuzzy", fuzzy, false},
        {"no such field", Draft(987654, "x"), false},
    };
    // The yes or no answer and the list actually made are checked together: a draft that cannot
    // use the index must still give a list, namely the row set of all records, and an indexed one
    // must give a different row set.
    for (const auto& c : cases) {
        EXPECT_EQ(CanUseIndexForSearch(did, c.draft, false), c.indexed) << c.what;
        HObject* rowSet = Make("", kListRead, c.draft);
        ASSERT_NE(rowSet, nullptr) << c.what;
        EXPECT_EQ(rowSet != RowSetOf(inner->GetObject("Records")), c.indexed) << c.what;
    }
    const std::vector<uint32_t> hits = Walk(Make("", kListRead, Draft(title, "t1")));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits.front(), FindRecordByNumber(inner, 5)->GetID());
}

TEST_F(DBRecordSelectionTest, ThePageSizeComesFromTheUsersListRows)
{
    // Values from 1 to 100 are taken as they are; 0, 101 and -3 fall back to 20.
    const struct {
        int32_t listRows;
        int32_t rows;
    } cases[] = {{0, 20}, {1, 1}, {50, 50}, {100, 100}, {101, 20}, {-3, 20}};
    As(owner);
    HObject* rowSet = Make("", kListRead);
    for (const auto& c : cases) {
        GetChildObject(owner, "Config", IFACE_TARGET, "Object")->SetProperty("ListRows", HValue().SetInt(c.listRows));
        SetRowSetPageSize(rowSet);
        // Six records exist, so a page of 1 lists one record while pages of 20, 50 and 100 list
        // six.
        EXPECT_EQ(Walk(rowSet).size(), static_cast<size_t>(std::min(c.rows, 6))) << c.listRows;
    }
    As(nullptr);
    SetRowSetPageSize(rowSet);
    EXPECT_EQ(Walk(rowSet).size(), 6u) << "a guest gets 20";
}

}  // namespace
