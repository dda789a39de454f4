// The date maps: date order with the none date first, impossible dates as
// keys, which values are keys, and the stored form of the nodes.
#include "objects/btree/HDateMap.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "BTreeRecordReader.h"
#include "BTreeTestSupport.h"

namespace {

using HDateMapTest = BTreeTest;

// The time stamp of noon of a local date.
int32_t LocalNoon(int year, int month, int day)
{
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so 1 May 2023 goes in as year 123, month
    // 4, day 1. The -1 in tm_isdst leaves it to mktime to find out whether daylight saving holds
    // on that day.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    local.tm_isdst = -1;
    return static_cast<int32_t>(std::mktime(&local));
}

} // namespace

TEST_F(HDateMapTest, OnlyDateValuesAreKeys)
{
    HDateMap* map = NewMap<HDateMap>();
    HValue dateTime;
    dateTime.SetDateTime(HDateTime{HDate{2023, 5, 1}, HTime{}});
    // The integer 20230501 spells the same day as the other two, so it is refused for its kind and
    // not for its number.
    for (const HValue& key : {StampKey(LocalNoon(2023, 5, 1)), dateTime, IntKey(20230501)}) {
        HTarget* object = New();
        EXPECT_EQ(map->Add(key, object), 0) << key.GetTag();
        // The id is still 0 after the refusal, so the object was not stored on the way.
        EXPECT_EQ(object->GetID(), 0u) << key.GetTag();
    }
    EXPECT_EQ(map->GetEntryCount(), 0);
    HTarget* object = New();
    EXPECT_EQ(map->Add(DateKey(2023, 5, 1), object), 1);
    EXPECT_NE(object->GetID(), 0u);
    // Remove compares with the local date of a stamp and the date of a date-time.
    EXPECT_EQ(map->Remove(StampKey(LocalNoon(2023, 5, 1)), object->GetID()), 1);
    // The first object's entry is gone by now, so the same day takes a new object for the
    // date-time case.
    const uint32_t id = AddNew(map, DateKey(2023, 5, 1));
    EXPECT_EQ(map->Remove(dateTime, id), 1);
}

TEST_F(HDateMapTest, DatesOrderByYearMonthDayWithTheNoneDateFirst)
{
    HDateMap* map = NewMap<HDateMap>();
    // Without this the walk would run from the latest date down.
    map->SetReverse(0);
    HValue none;
    none.SetDate(HDate::None());
    const uint32_t march = AddNew(map, DateKey(2023, 3, 1));
    // 30 February is ordered by its plain year, month and day. It therefore falls after 28
    // February and before 1 March, and is not turned into 2 March.
    const uint32_t impossible = AddNew(map, DateKey(2023, 2, 30));
    const uint32_t february = AddNew(map, DateKey(2023, 2, 28));
    const uint32_t nothing = AddNew(map, none);
    // A negative year still comes after the none date, whose stored year is -32768.
    const uint32_t early = AddNew(map, DateKey(-5, 1, 1));
    ASSERT_NE(impossible, 0u);
    EXPECT_EQ(WalkIDs<HDateItem>(map), (std::vector<uint32_t>{nothing, early, february, impossible, march}));
    EXPECT_EQ(map->FindKey(DateKey(2023, 2, 30), nullptr)->GetID(), impossible);
}

TEST_F(HDateMapTest, NodesStoreTheDateBytesAsTheyAre)
{
    HDateMap* map = NewMap<HDateMap>();
    HValue none;
    none.SetDate(HDate::None());
    const uint32_t nothing = AddNew(map, none);
    const uint32_t day = AddNew(map, DateKey(2024, 2, 29));
    // The root id is read before Reload, since it is needed to pick the node's record out of the
    // store.
    const uint32_t root = map->GetRootID();
    Reload();
    const std::string& node = store.GetRecords()[root];
    // Each entry takes 8 bytes. With the 8 letters of DateNode the sum is 8 + 6 + 8 + 4 + 16 + 4 =
    // 46.
    EXPECT_EQ(node.size(), 8 + 6 + std::string("DateNode").size() + 4 + 2 * 8 + 4);
    EXPECT_EQ(DecodeBTreeRecordInPython(node), "{\"id\":" + std::to_string(root) + ",\"class\":\"DateNode\",\"items\":[[" +
                                                   std::to_string(nothing) + ",[-32768,255,255]],[" +
                                                   std::to_string(day) + ",[2024,2,29]]],\"level\":0}");
    map = LoadMap<HDateMap>();
    // The none date is an ordinary key here: it can be sought, and it comes back from the stored
    // node unchanged.
    EXPECT_EQ(map->FindKey(none, nullptr)->GetKey(), HDate::None());
}

TEST_F(HDateMapTest, TheRowSetHandsOutDateValues)
{
    HDateMap* map = NewMap<HDateMap>();
    AddNew(map, DateKey(2023, 1, 2));
    AddNew(map, DateKey(2023, 1, 1));
    auto* rows = map->GetRowSet();
    // With one row to a page and the latest date first, the page holds 2 January. Next is
    // therefore the key that opens the following page, 1 January.
    rows->SetProperty("Rows", IntKey(1));
    const HValue* next = rows->GetProperty("Next");
    EXPECT_EQ(next->GetTag(), HValue::kDate);
    EXPECT_EQ(*next, DateKey(2023, 1, 1));
}

TEST_F(HDateMapTest, TheRelationFormLinksItsMembers)
{
    HTarget* owner = NewChild(Root(), "Owner");
    HDateRelation* relation = New<HDateRelation>();
    ASSERT_EQ(owner->AddRelation("Days", relation, "Day", RELATION_MAP), 1);
    HTarget* member = NewChild(Root(), "Member");
    EXPECT_EQ(relation->Add(DateKey(2023, 4, 1), member), 1);
    EXPECT_EQ(relation->ChangeKey(DateKey(2023, 4, 1), member->GetID(), DateKey(2023, 4, 2)), 1);
    // The member's own end of the link holds the key as its value, so ChangeKey has to update both
    // the map entry and the member.
    EXPECT_EQ(member->GetRelations().Find("Day")->GetValue(), DateKey(2023, 4, 2));
    // Detach answers 0 although the member stands under this very date after the key change.
    EXPECT_EQ(relation->Detach(DateKey(2023, 4, 2), member), 0);
}
