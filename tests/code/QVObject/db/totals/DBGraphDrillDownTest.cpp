// The drill-down of a graph: the levels of a clicked chart record, as the
// page sends them back, become the conditions of a new group in a new
// search draft, read back here from the draft file under the key; a
// Boolean 0 means unchecked; a base search that fills every group is
// refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/DraftFolderTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/totals/DBGraphDrillDown.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"

namespace {

// The tests hand drill-down levels to GetGraphTotalingQueryID, load the draft stored under the
// returned key and compare its groups as plain strings. Going through LoadRead means the
// conditions are checked as they were saved, not as they stood in memory while being built.
class DBGraphDrillDownTest : public DraftFolderTest {
protected:
    void SetUp() override
    {
        DraftFolderTest::SetUp();
        As(owner);
    }
    // Each condition of the group as "FID Expr Text", a date as y/m/d.
    static std::vector<std::string> Conditions(HDBSearchDraft& draft, const char* group)
    {
        std::vector<std::string> out;
        HCollection* items = InterfaceOf<HCollection>(draft.GetObject(group));
        // A missing group gives an empty list, so a caller that expects conditions fails on the
        // comparison and not on a null pointer.
        if (!items)
            return out;
        for (HIterator* walk = items->GetIterator(); walk->HasNext();) {
            auto* item = dynamic_cast<HDBSearchDraftCondition*>(walk->GetNext());
            const HValue& text = item->GetText();
            std::string shown;
            // The tag decides the accessor: a date is read through GetDate, other values through
            // GetString. An empty value leaves the text blank but keeps the separator, hence
            // expectations such as "5 NO " with a trailing space.
            if (text.GetTag() == HValue::kDate) {
                const HDate& d = *text.GetDate();
                shown = std::to_string(d.year) + "/" + std::to_string(d.month) + "/" + std::to_string(d.day);
            } else if (text.GetTag() != HValue::kEmpty) {
                shown = text.GetString();
            }
            out.push_back(std::string(item->GetFID().GetString()) + " " + item->GetExpr().GetString() + " " + shown);
        }
        return out;
    }
};

TEST_F(DBGraphDrillDownTest, EachLevelBecomesAConditionOfTheNewGroup)
{
    // A date level turns into a first day (AE) and a last day (BE) of the period its format names:
    // "ym" drops the 10 of 2024.2.10 and gives 2024/2/1 to 2024/2/29. An empty date stays one EQ
    // condition. In the last case the third level has no field id, which ends the list, so field
    // 10 after it gives no condition.
    const struct {
        const char* name;
        std::vector<HDBDrillDownLevel> levels;
        std::vector<std::string> expected;
    } cases[] = {
        {"Boolean 0 is unchecked", {{"5", "0", "Boolean", "", ""}}, {"5 NO 0"}},
        {"Boolean empty is unchecked", {{"5", "", "Boolean", "", ""}}, {"5 NO "}},
        {"Boolean 1 is checked", {{"5", "1", "Boolean", "", ""}}, {"5 ON 1"}},
        {"a month of a leap year", {{"6", "da.2024.2.10", "Date", "ym", ""}}, {"6 AE 2024/2/1", "6 BE 2024/2/29"}},
        {"a March bar", {{"6", "da.2024.3.1", "Date", "ym", ""}}, {"6 AE 2024/3/1", "6 BE 2024/3/31"}},
        {"a year", {{"6", "dt.2023.5.6.7.8.9", "DateTime", "y", ""}}, {"6 AE 2023/1/1", "6 BE 2023/12/31"}},
        {"a day", {{"6", "da.2023.5.6", "Date", "ymd", ""}}, {"6 AE 2023/5/6", "6 BE 2023/5/6"}},
        {"a date span", {{"7", "20300", "datespan", "", ""}}, {"7 EQ 2,3,0"}},
        {"check boxes together", {{"8", "a,b", "CheckBoxList", "", "false"}}, {"8 EQ a,b"}},
        {"check boxes apart", {{"8", "a", "CheckBoxList", "", "true"}}, {"8 CA a"}},
        {"a text and a record property, then a gap",
         {{"9", "x \"y\"", "String", "", ""}, {"CTime", "", "DateTime", "ymd", ""}, {"", "z", "String", "", ""},
          {"10", "never", "String", "", ""}},
         {"9 EQ x \"y\"", "CTime EQ "}},
    };
    for (const auto& c : cases) {
        const std::string key = GetGraphTotalingQueryID(1, nullptr, 0, nullptr, c.levels);
        ASSERT_FALSE(key.empty()) << c.name;
        HDBSearchDraft draft;
        ASSERT_TRUE(draft.LoadRead(key.c_str())) << c.name;
        EXPECT_EQ(Conditions(draft, "Conditions"), c.expected) << c.name;
        // With neither a base search nor words, the conditions land in the first group.
        EXPECT_EQ(draft.GetLastUsedGroup(), c.expected.empty() ? 0 : 1) << c.name;
    }
}

TEST_F(DBGraphDrillDownTest, TheBaseSearchIsKeptAndAFullOneRefused)
{
    const std::vector<HDBDrillDownLevel> level = {{"5", "1", "Boolean", "", ""}};
    HDBSearchDraft base;
    base.AddCondition(1, HValue().SetInt(3), HValue().SetString("kept"), "CO");
    // Group 1 of the base gets its OR flag set so that the check of OR2 below can show that the
    // flag does not spread to the added group.
    base.SetOR(1, 1);
    // The call without levels is made only to obtain a key; saving the base under it lets the next
    // call name it as its base search.
    const std::string baseKey = GetGraphTotalingQueryID(1, nullptr, 0, nullptr, {});
    base.Save(baseKey.c_str());
    const std::string key = GetGraphTotalingQueryID(1, baseKey.c_str(), 0, nullptr, level);
    HDBSearchDraft drilled;
    ASSERT_TRUE(drilled.LoadRead(key.c_str()));
    EXPECT_EQ(Conditions(drilled, "Conditions"), std::vector<std::string>{"3 CO kept"});
    // The base occupies group 1, stored as "Conditions", so the clicked level goes to the next
    // one, "Conditions2".
    EXPECT_EQ(Conditions(drilled, "Conditions2"), std::vector<std::string>{"5 ON 1"});
    EXPECT_EQ(drilled.GetProperty("OR2")->GetInt(), 0);

    const std::string words = GetGraphTotalingQueryID(1, nullptr, 0, "alpha", level);
    HDBSearchDraft byWords;
    ASSERT_TRUE(byWords.LoadRead(words.c_str()));
    EXPECT_EQ(byWords.GetLastUsedGroup(), 2) << "the keyword search fills group 1";

    // Groups 1 to 3 now each hold a condition. Saving under the same key replaces the earlier
    // base, and the drill-down finds no group left for its level.
    base.AddCondition(2, HValue().SetInt(3), HValue().SetString("b"), "CO");
    base.AddCondition(3, HValue().SetInt(3), HValue().SetString("c"), "CO");
    base.Save(baseKey.c_str());
    EXPECT_EQ(ThrownCode([&] { GetGraphTotalingQueryID(1, baseKey.c_str(), 0, nullptr, level); }), 101);
}

}  // namespace
