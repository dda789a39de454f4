// The list search over a stored id list: the paging cases of the
// administration's list pages (first, middle and last page, the previous
// page's start, a page start that no longer matches, reversed lists, the
// examine limit), a brute-force paging model on random lists, the script
// properties, the unloading of what the walk loaded, and the facility
// search's reset between uses.
#include "QVObject/common/HListSearch.h"

#include <random>

#include "QVObject/schedule/FacilityLogic.h"
#include "QVObject/schedule/HFacilitySearch.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "schedule/ScheduleTestSupport.h"

namespace {

// A stored list that answers "Reverse", as a content of the search may;
// the plain "List" keeps the direction to itself.
class ReversibleList : public HContainerList {
public:
    static constexpr const char* kClassName = "TestReversibleList";
    using HContainerList::HContainerList;
    const char* ClassName() const override { return kClassName; }
    const HValue* GetProperty(const char* name) override
    {
        return StrICmp(name, "Reverse") == 0 ? GetSharedIntegerValue(reverse) : HContainerList::GetProperty(name);
    }
    int32_t reverse = 0;
};
const HObjectRegister<ReversibleList> g_reversibleList;

class ListSearch : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        list = dynamic_cast<ReversibleList*>(store.CreateObject(ReversibleList::kClassName));
        ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Facilities", list), 1);
    }
    // Members named by the pattern: 'h' a hit ("hit"), '.' another name.
    std::vector<uint32_t> Fill(const std::string& pattern)
    {
        std::vector<uint32_t> hits;
        for (char c : pattern) {
            auto* member = dynamic_cast<HTarget*>(store.CreateObject("Object"));
            EXPECT_EQ(list->AddTail(member), 1);
            member->SetProperty("Name", c == 'h' ? "Room hit" : "Room");
            if (c == 'h')
                hits.push_back(member->GetID());
        }
        return hits;
    }
    void Prepare(HListSearch& search, int32_t rows, int32_t hid, const char* text = "hit")
    {
        search.Reset();
        search.SetObject("Content", list);
        search.GetSearchItems().Add(HValue().SetString("Name"));
        search.SetProperty("SearchText", HValue().SetString(text));
        search.SetProperty("Rows", HValue().SetInt(rows));
        search.SetProperty("HID", HValue().SetInt(hid));
    }
    static std::vector<uint32_t> Page(HListSearch& search)
    {
        std::vector<uint32_t> ids;
        for (HIterator* it = search.GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }
    static int32_t Read(HListSearch& search, const char* name) { return search.GetProperty(name)->GetInt(); }

    ReversibleList* list = nullptr;
    HListSearch search;
};

using IdVector = std::vector<uint32_t>;

TEST_F(ListSearch, PagesOfThreeOverTenHits)
{
    const IdVector h = Fill("h.hh.hhh.hh..hh");
    ASSERT_EQ(h.size(), 10u);
    Prepare(search, 3, 0);
    EXPECT_EQ(Page(search), (IdVector{h[0], h[1], h[2]}));
    EXPECT_EQ(Read(search, "HID"), static_cast<int32_t>(h[0]));
    EXPECT_EQ(Read(search, "NID"), static_cast<int32_t>(h[3]));
    EXPECT_EQ(Read(search, "PID"), 0);

    Prepare(search, 3, static_cast<int32_t>(h[3]));
    EXPECT_EQ(Page(search), (IdVector{h[3], h[4], h[5]}));
    EXPECT_EQ(Read(search, "Prev"), static_cast<int32_t>(h[0]));
    EXPECT_EQ(Read(search, "Next"), static_cast<int32_t>(h[6]));

    Prepare(search, 3, HListSearch::kLastPage);
    EXPECT_EQ(Page(search), (IdVector{h[7], h[8], h[9]}));
    EXPECT_EQ(Read(search, "Head"), static_cast<int32_t>(h[7]));
    EXPECT_EQ(Read(search, "PID"), static_cast<int32_t>(h[4]));
    EXPECT_EQ(Read(search, "NID"), 0);

    Prepare(search, 3, static_cast<int32_t>(h[0]));
    EXPECT_EQ(Read(search, "PID"), 0);
    Prepare(search, 3, static_cast<int32_t>(h[1]));
    EXPECT_EQ(Read(search, "PID"), static_cast<int32_t>(h[0]));
}

TEST_F(ListSearch, APageKeepsItsFirstObjectWhenItNoLongerMatches)
{
    const IdVector h = Fill("hh.h");
    const uint32_t changed = h[1];
    dynamic_cast<HTarget*>(list->GetByID(changed))->SetProperty("Name", "Renamed");
    Prepare(search, 2, static_cast<int32_t>(changed));
    EXPECT_EQ(Page(search), (IdVector{changed, h[2]}));
    // An id that is not in the list gives an empty page.
    Prepare(search, 2, 999999);
    EXPECT_TRUE(Page(search).empty());
}

TEST_F(ListSearch, AReversedListPagesFromItsEnd)
{
    const IdVector h = Fill("hhhhh");
    list->reverse = 1;
    Prepare(search, 2, 0);
    EXPECT_EQ(Page(search), (IdVector{h[4], h[3]}));
    Prepare(search, 2, HListSearch::kLastPage);
    EXPECT_EQ(Page(search), (IdVector{h[1], h[0]}));
    EXPECT_EQ(Read(search, "PID"), static_cast<int32_t>(h[3]));
}

TEST_F(ListSearch, TheExamineLimitCutsTheWalkShort)
{
    std::string pattern(100, '.');
    pattern[9] = pattern[59] = pattern[69] = 'h';
    const IdVector h = Fill(pattern);
    Prepare(search, 5, 0);
    search.SetProperty("SearchNum", HValue().SetInt(50));
    EXPECT_EQ(Page(search), (IdVector{h[0]}));
    EXPECT_EQ(Read(search, "NID"), 0);
    EXPECT_EQ(Read(search, "Pos"), 50);
}

TEST_F(ListSearch, WithoutTextTheListIsPagedAsItIs)
{
    Fill("h.h.h");
    const IdVector all = [&] {
        IdVector ids;
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            ids.push_back(it->GetNext()->GetID());
        return ids;
    }();
    Prepare(search, 3, 0, "");
    EXPECT_EQ(Page(search), (IdVector{all[0], all[1], all[2]}));
    EXPECT_EQ(Read(search, "NID"), static_cast<int32_t>(all[3]));
    // No rows per page, no page.
    Prepare(search, 0, 0, "");
    EXPECT_TRUE(Page(search).empty());
    // No words and no fields to search in: nothing.
    Prepare(search, 3, 0, "hit");
    search.GetPropertyNames().RemoveAll();
    EXPECT_TRUE(Page(search).empty());
}

TEST_F(ListSearch, WithoutContentThereIsNothing)
{
    search.Reset();
    search.SetProperty("Rows", HValue().SetInt(5));
    EXPECT_EQ(Read(search, "HID"), 0);
    EXPECT_TRUE(Page(search).empty());
    EXPECT_EQ(search.GetHead(), nullptr);
    EXPECT_THROW(search.GetNext(), HInvalidArgumentException);
}

// Brute-force model: the page is a window of the hits in walking order.
TEST_F(ListSearch, PagingAgreesWithAModelOnRandomLists)
{
    std::mt19937 random(4711);
    for (int round = 0; round < 60; ++round) {
        list->RemoveAll();
        std::string pattern;
        const int length = static_cast<int>(random() % 40);
        for (int i = 0; i < length; ++i)
            pattern += random() % 3 == 0 ? 'h' : '.';
        const IdVector h = Fill(pattern);
        const int rows = static_cast<int>(random() % 6);
        std::vector<int32_t> starts{0, HListSearch::kLastPage};
        for (uint32_t id : h)
            starts.push_back(static_cast<int32_t>(id));
        for (int32_t hid : starts) {
            IdVector page;
            int32_t head = 0, previous = 0, next = 0;
            const int n = static_cast<int>(h.size());
            int first = 0;
            if (hid == HListSearch::kLastPage)
                first = rows == 0 ? 0 : std::max(0, n - rows);
            else if (hid != 0)
                first = static_cast<int>(std::find(h.begin(), h.end(), static_cast<uint32_t>(hid)) - h.begin());
            const int end = rows == 0 ? n : std::min(n, first + rows);
            page.assign(h.begin() + std::min(first, n), h.begin() + end);
            head = page.empty() ? 0 : static_cast<int32_t>(page.front());
            if (hid == HListSearch::kLastPage && rows == 0)
                previous = head;
            else if (rows > 0 && hid != 0 && first > 0)
                previous = static_cast<int32_t>(h[std::max(0, first - rows)]);
            // Without rows per page NID ends at the last hit walked after
            // the page's start.
            if (rows == 0 && hid == 0)
                next = page.empty() ? 0 : static_cast<int32_t>(page.back());
            else if (rows == 0 && hid != HListSearch::kLastPage)
                next = page.size() > 1 ? static_cast<int32_t>(page.back()) : 0;
            else if (rows > 0 && hid != HListSearch::kLastPage && end < n)
                next = static_cast<int32_t>(h[end]);
            Prepare(search, rows, hid);
            const std::string context = pattern + " rows " + std::to_string(rows) + " hid " + std::to_string(hid);
            EXPECT_EQ(Page(search), page) << context;
            EXPECT_EQ(Read(search, "HID"), head) << context;
            EXPECT_EQ(Read(search, "PID"), previous) << context;
            EXPECT_EQ(Read(search, "NID"), next) << context;
        }
    }
}

TEST_F(ListSearch, ScriptInterface)
{
    const IdVector h = Fill("h.h");
    Prepare(search, 0, 0);
    EXPECT_EQ(search.SetProperty("rows", HValue().SetInt(1)), 1);
    EXPECT_EQ(Read(search, "ROWS"), 1);
    EXPECT_EQ(search.GetProperty("Unknown")->GetTag(), HValue::GetNullValue().GetTag());
    EXPECT_EQ(search.SetProperty("Unknown", HValue().SetInt(1)), 0);
    EXPECT_EQ(search.GetObject("searchitems"), &search.GetSearchItems());
    EXPECT_TRUE(search.ContainsID(h[0]));
    EXPECT_FALSE(search.ContainsID(h[1]));
    EXPECT_EQ(search.GetByID(h[0])->GetID(), h[0]);
    EXPECT_EQ(search.GetByID(h[1]), nullptr);
    EXPECT_EQ(search.GetCount(), 1);
    EXPECT_TRUE(search.Contains(list->GetByID(h[0])));
    // A second Content is ignored.
    HPersist* other = store.CreateObject("List");
    EXPECT_EQ(search.SetObject("Content", other), 1);
    EXPECT_EQ(search.GetContent(), list);

    HArgs args;
    args.Add(HValue().SetObject(list->GetByID(h[1])));
    EXPECT_EQ(search.Call("HitTest", args)->GetInt(), 1);
    HArgs none;
    EXPECT_EQ(search.Call("HitTest", none)->GetTag(), HValue::GetNullValue().GetTag());
    Page(search);
    EXPECT_THROW(search.GetNext(), HInvalidArgumentException);
}

TEST_F(ListSearch, NonHitsTheWalkLoadedAreLetGoAndOthersStay)
{
    Fill("h..h");
    // Reopened, the store has nothing loaded but its root.
    ASSERT_TRUE(store.Commit(0));
    ASSERT_TRUE(store.Close(nullptr));
    ASSERT_TRUE(store.Open((scratch / "calendar.odbx").c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
    auto* stored = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Facilities"));
    ASSERT_NE(stored, nullptr);
    // A page holds on to the second member before it searches.
    const auto& members = stored->GetMembers();
    HObject* held = stored->GetByID(HContainerList::MemberList::ItemAt(members.GetHeadPosition()->pNext)->GetID());
    ASSERT_NE(held, nullptr);
    search.Reset();
    search.SetObject("Content", stored);
    search.GetSearchItems().Add(HValue().SetString("Name"));
    search.SetProperty("SearchText", HValue().SetString("hit"));
    search.SetProperty("Rows", HValue().SetInt(10));
    EXPECT_EQ(Page(search).size(), 2u);
    std::vector<bool> loaded;
    for (auto position = members.GetHeadPosition(); position; position = position->pNext)
        loaded.push_back(HContainerList::MemberList::ItemAt(position)->GetLoadedObject() != nullptr);
    EXPECT_EQ(loaded, (std::vector<bool>{true, true, false, true}));
    EXPECT_STREQ(held->GetProperty("Name")->GetString(), "Room");
    search.Reset();
}

TEST_F(ListSearch, TheFacilitySearchStartsAfreshOnEachUse)
{
    const IdVector h = Fill("h.h");
    HObject* plain = store.CreateObject("Object");
    EXPECT_EQ(GetFacilitySearch(plain), nullptr);
    EXPECT_EQ(GetFacilitySearch(nullptr), nullptr);

    LogIn(7);
    HFacilitySearch* first = GetFacilitySearch(list);
    ASSERT_NE(first, nullptr);
    first->GetSearchItems().Add(HValue().SetString("Name"));
    first->SetProperty("SearchText", HValue().SetString("hit"));
    first->SetProperty("Rows", HValue().SetInt(10));
    first->SetProperty("SearchNum", HValue().SetInt(3));
    EXPECT_EQ(Page(*first), (IdVector{h[0], h[1]}));

    // The same object, emptied: a second search in the request runs anew.
    HFacilitySearch* second = GetFacilitySearch(list);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->GetSearchText().IsEmpty(), true);
    EXPECT_FALSE(second->HasSearchFields());
    EXPECT_EQ(second->GetRows(), 10);
    second->GetSearchItems().Add(HValue().SetString("Name"));
    second->SetProperty("SearchText", HValue().SetString("room"));
    EXPECT_EQ(Page(*second).size(), 3u);
    EXPECT_EQ(Read(*second, "Pos"), 3);
    GetFacilitySearch(plain);
}

TEST_F(ListSearch, ConditionSearchesAgreeWithAModelAndRunAgainAfterAReset)
{
    std::mt19937 random(1207);
    // Stored conditions: "Name" contains "hit", and "Count" against a bound.
    auto* query = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    ASSERT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject("Query", query), 1);
    auto* conditions = dynamic_cast<HContainerList*>(store.CreateObject("List"));
    ASSERT_EQ(query->SetObject("Conditions", conditions), 1);
    auto* named = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    auto* counted = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    for (HTarget* condition : {named, counted})
        ASSERT_EQ(conditions->AddTail(condition), 1);
    named->SetProperty("IID", "Name");
    named->SetProperty("Text", "hit");
    named->SetProperty("Expr", 1);
    counted->SetProperty("IID", "Count");
    for (int round = 0; round < 40; ++round) {
        list->RemoveAll();
        std::string pattern;
        for (int i = static_cast<int>(random() % 30); i > 0; --i)
            pattern += random() % 2 ? 'h' : '.';
        Fill(pattern);
        std::vector<int> counts;
        for (auto position = list->GetMembers().GetHeadPosition(); position; position = position->pNext) {
            const int count = static_cast<int>(random() % 12);
            counts.push_back(count);
            // Texts with leading zeros read as their numbers.
            const std::string text = (random() % 3 ? "" : "00") + std::to_string(count);
            list->GetByID(HContainerList::MemberList::ItemAt(position)->GetID())->SetProperty("Count", text.c_str());
        }
        const int bound = static_cast<int>(random() % 12);
        const int op = 7 + static_cast<int>(random() % 4);
        const bool all = random() % 2;
        counted->SetProperty("Text", bound);
        counted->SetProperty("Expr", op);

        // The process-wide search is reset before each use: the previous
        // round's search must not keep this one from running.
        search.Reset();
        search.SetObject("Content", list);
        search.SetProperty("SearchAND", HValue().SetInt(all));
        search.SetObject("SearchExpr", query);
        IdVector expected;
        size_t i = 0;
        for (auto position = list->GetMembers().GetHeadPosition(); position; position = position->pNext, ++i) {
            const int c = counts[i];
            const bool number = op == 7 ? c > bound : op == 8 ? c >= bound : op == 9 ? c < bound : c <= bound;
            const bool hit = pattern[i] == 'h';
            if (all ? hit && number : hit || number)
                expected.push_back(HContainerList::MemberList::ItemAt(position)->GetID());
        }
        const std::string context = pattern + " op " + std::to_string(op) + " bound " + std::to_string(bound);
        EXPECT_EQ(Page(search), expected) << context;
        EXPECT_EQ(Read(search, "Pos"), static_cast<int32_t>(pattern.size())) << context;
    }

    // Back to the search text once the query goes.
    EXPECT_EQ(search.RemoveObject("SearchExpr"), 1);
    EXPECT_EQ(search.GetConditionCount(), 0);
    // A query without conditions finds nothing.
    auto* empty = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    search.Reset();
    search.SetObject("Content", list);
    search.SetObject("SearchExpr", empty);
    EXPECT_TRUE(Page(search).empty());
}

} // namespace
