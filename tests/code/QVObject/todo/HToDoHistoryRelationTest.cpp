// The finished to-do list's page view: the category filter of a page
// without search, which entries of other categories do not count toward
// "Rows", and the search by category, end-date range and priority.
#include "ToDoTestSupport.h"

namespace {

class HToDoHistoryCollectionTest : public ToDoTest {
protected:
    // Finished on 2024-05-01 ... in the order given, latest last.
    uint32_t Finish(const char* name, const char* category, int day, int32_t priority = 0)
    {
        const uint32_t id = HToDoLogic::AddToDo(Values(name, category, HDate::None(), priority), false);
        HToDoLogic::SetItemFinish(HToDoLogic::GetToDoItem(id), true, Day(2024, 5, day));
        return id;
    }
    HToDoHistoryCollection* RowSet()
    {
        auto* rows = dynamic_cast<HToDoHistoryCollection*>(HToDoLogic::GetHistories()->GetObject("RowSet"));
        EXPECT_NE(rows, nullptr);
        return rows;
    }
};

TEST_F(HToDoHistoryCollectionTest, TheCategoryFilterAppliesToAPageWithoutSearch)
{
    const uint32_t a1 = Finish("a1", "A", 1);
    Finish("b2", "B", 2);
    const uint32_t a3 = Finish("a3", "A", 3);
    Finish("b4", "B", 4);
    const uint32_t a5 = Finish("a5", "A", 5);
    Commit();
    HToDoHistoryCollection* rows = RowSet();
    rows->SetProperty("Rows", Int(2));
    EXPECT_EQ(Walk(rows->GetIterator()).size(), 2u);
    rows->SetProperty("Category", Str("A"));
    EXPECT_EQ(Walk(rows->GetIterator()), (std::vector<uint32_t>{a5, a3}));
    EXPECT_EQ(rows->GetProperty("NID")->GetDWord(), a1) << "the next page starts at the next to-do of A";
    // The end-date range and priority alone do not search.
    rows->SetProperty("SearchSetDate", DateValue(2024, 5, 1));
    rows->SetProperty("SearchEndDate", DateValue(2024, 5, 1));
    rows->SetProperty("SearchPriority", Int(7));
    EXPECT_EQ(Walk(rows->GetIterator()), (std::vector<uint32_t>{a5, a3}));
    rows->SetProperty("Category", Str(""));
    EXPECT_EQ(Walk(rows->GetIterator()).size(), 2u);
}

TEST_F(HToDoHistoryCollectionTest, TheSearchTestsCategoryRangeAndPriority)
{
    const uint32_t a1 = Finish("work a1", "A", 1, 1);
    const uint32_t b2 = Finish("work b2", "B", 2, 2);
    const uint32_t a3 = Finish("work a3", "A", 3, 2);
    Finish("rest a9", "A", 9, 2);
    // A finished to-do without a valid end date (an older store's).
    const uint32_t undated = Finish("work undated", "A", 4, 2);
    HToDoLogic::GetToDoItem(undated)->SetProperty("EndDate", Str("later"));
    Commit();
    const struct {
        const char* name;
        std::initializer_list<std::pair<const char*, HValue>> settings;
        std::set<uint32_t> found;
    } cases[] = {
        {"words", {}, {a1, b2, a3, undated}},
        {"category", {{"Category", Str("A")}}, {a1, a3, undated}},
        {"one date is no range", {{"SearchSetDate", DateValue(2024, 5, 2)}}, {a1, b2, a3, undated}},
        {"range",
         {{"SearchSetDate", DateValue(2024, 5, 2)}, {"SearchEndDate", DateValue(2024, 5, 3)}},
         {b2, a3, undated}},
        {"range and priority",
         {{"SearchSetDate", DateValue(2024, 5, 1)},
          {"SearchEndDate", DateValue(2024, 5, 9)},
          {"SearchPriority", Int(1)}},
         {a1}},
        {"range then a bad date",
         {{"SearchSetDate", DateValue(2024, 5, 1)},
          {"SearchEndDate", DateValue(2024, 5, 9)},
          {"SearchEndDate", Str("x")}},
         {}},
    };
    for (const auto& c : cases) {
        Commit();
        HToDoHistoryCollection* rows = RowSet();
        rows->SetProperty("Rows", Int(10));
        rows->GetSearchItems().Add(Str("Name"));
        rows->SetProperty("SearchText", Str("work"));
        for (const auto& [name, value] : c.settings)
            rows->SetProperty(name, value);
        const std::vector<uint32_t> walk = Walk(rows->GetIterator());
        EXPECT_EQ(std::set<uint32_t>(walk.begin(), walk.end()), c.found) << c.name;
        EXPECT_EQ(walk.size(), c.found.size()) << c.name;
    }
}

TEST_F(HToDoHistoryCollectionTest, TheListIsStoredUnderItsClassName)
{
    Finish("t", "", 1);
    Commit();
    EXPECT_STREQ(HToDoLogic::GetHistories()->ClassName(), "ToDoHistoryRelation");
    EXPECT_STREQ(HToDoLogic::GetCurrent()->ClassName(), "ToDoRelation");
    EXPECT_EQ(HToDoLogic::GetHistories()->GetProperty("Count")->GetInt(), 1);
}

} // namespace
