// The page view of the B-tree maps: paging by "Rows", "Head" and "HID" with
// the starts of the previous, next and last pages, the key page of Lookup,
// the collection and iterator parts, free-text and example searches, and a
// page that outlives entries of its map.
#include "objects/btree/HBTreeCollection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BTreeTestSupport.h"
#include "objects/btree/HDWordMap.h"
#include "objects/model/HRecord.h"

namespace {

// Pages are checked as lists of keys: the view hands out objects, and ids translates their ids
// back to the keys they were added under. This holds as long as a test fills ids once, in key
// order starting at 1.
class HBTreeCollectionTest : public BTreeTest {
protected:
    // A map of count entries with the keys 1 to count; each object's "Name"
    // is "item" and its key.
    HDWordMap* MapOf(int32_t count)
    {
        HDWordMap* map = NewMap<HDWordMap>();
        for (int32_t key = 1; key <= count; ++key) {
            HTarget* object = New();
            object->SetProperty("Name", ("item" + std::to_string(key)).c_str());
            EXPECT_EQ(map->Add(IntKey(key), object), 1);
            // The id is read after Add, which stores the object; a new object that no store has
            // taken yet has the id 0.
            ids.push_back(object->GetID());
        }
        return map;
    }
    // An empty property reads as 0 here, so tables can write 0 for "no such page". That works
    // because the keys of MapOf start at 1.
    static int32_t Number(HObject* view, const char* name) { return view->GetProperty(name)->GetInt(); }
    static bool IsEmptyProperty(HObject* view, const char* name) { return view->GetProperty(name)->IsEmpty(); }
    // The keys of the page, through the iterator.
    std::vector<int32_t> PageKeys(HBTreeCollection<HDWordItem>* view)
    {
        // Asking the iterator for HasNext loads the page if it is not loaded yet, so calling this
        // also has that effect on the view.
        std::vector<int32_t> keys;
        HIterator* iterator = view->GetIterator();
        while (iterator->HasNext())
            keys.push_back(KeyOf(iterator->GetNext()->GetID()));
        return keys;
    }
    int32_t KeyOf(uint32_t id) const
    {
        for (size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id)
                return static_cast<int32_t>(i) + 1;
        // No key of MapOf is 0, so an object that is not in ids shows up as a mismatch in the
        // compared lists.
        return 0;
    }

    std::vector<uint32_t> ids;  // by key - 1
};

// Both ends are included, and the result is empty when from is below to. Pages run downwards
// because a map iterates from its greatest key unless "Reverse" is 0.
std::vector<int32_t> Descending(int32_t from, int32_t to)
{
    std::vector<int32_t> keys;
    for (int32_t key = from; key >= to; --key)
        keys.push_back(key);
    return keys;
}

} // namespace

TEST_F(HBTreeCollectionTest, TheFirstPageNamesTheNextAndTheLastPage)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    EXPECT_EQ(PageKeys(view), Descending(25, 16));
    EXPECT_EQ(Number(view, "Next"), 15);
    // The ids are stored by key - 1, so index 14 is the entry with key 15.
    EXPECT_EQ(Number(view, "NID"), static_cast<int32_t>(ids[14]));
    EXPECT_EQ(view->GetProperty("Next")->GetTag(), HValue::kInteger);
    EXPECT_TRUE(IsEmptyProperty(view, "Prev"));
    EXPECT_TRUE(IsEmptyProperty(view, "PID"));
    // The last page is counted back from the end and not in steps from the first page. The final
    // ten entries are 10 to 1, so it starts at 10, although paging on from 25 by tens would reach
    // 5.
    EXPECT_EQ(Number(view, "Last"), 10);
    EXPECT_EQ(Number(view, "LID"), static_cast<int32_t>(ids[9]));
}

TEST_F(HBTreeCollectionTest, PagesStartWhereHeadAndHIDPoint)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    // The previous page stops at the first entry when fewer than ten lie before the head: before
    // 20 there are five, 25 to 21, so "Prev" is 25. Before 15 there are exactly ten, which gives
    // 25 as well.
    const struct {
        int32_t head;
        std::vector<int32_t> page;
        int32_t prev;  // 0: empty
        int32_t next;
    } cases[] = {
        {15, Descending(15, 6), 25, 5},
        {5, Descending(5, 1), 15, 0},
        {20, Descending(20, 11), 25, 10},
        {25, Descending(25, 16), 0, 15},
    };
    for (const auto& c : cases) {
        // Setting "Rows" again, even to the same value, makes the view load anew, so the page of
        // the case before does not stay.
        view->SetProperty("Rows", IntKey(10));
        view->SetProperty("Head", IntKey(c.head));
        view->SetProperty("HID", IntKey(static_cast<int32_t>(ids[c.head - 1])));
        EXPECT_EQ(PageKeys(view), c.page) << c.head;
        EXPECT_EQ(Number(view, "Prev"), c.prev) << c.head;
        EXPECT_EQ(Number(view, "Next"), c.next) << c.head;
        EXPECT_EQ(IsEmptyProperty(view, "PID"), c.prev == 0) << c.head;
    }
}

TEST_F(HBTreeCollectionTest, AscendingPagesWhenReverseIsZero)
{
    HDWordMap* map = MapOf(25);
    map->SetProperty("Reverse", IntKey(0));
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    // "Head" is enough to place the page when "HID" is not set and the keys are unique.
    view->SetProperty("Head", IntKey(11));
    EXPECT_EQ(PageKeys(view), (std::vector<int32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
    EXPECT_EQ(Number(view, "Prev"), 1);
    EXPECT_EQ(Number(view, "Next"), 21);
    // Counted from the end in the direction of the walk: the last ten entries are 16 to 25.
    EXPECT_EQ(Number(view, "Last"), 16);
}

TEST_F(HBTreeCollectionTest, ZeroRowsLoadNothing)
{
    HDWordMap* map = MapOf(5);
    auto* view = map->GetRowSet();
    // "Rows" has not been set, so the page size is still 0. Without a search that means no page at
    // all, and the page properties stay empty although the map has five entries.
    EXPECT_EQ(view->GetCount(), 0);
    EXPECT_EQ(view->GetIterator()->HasNext(), 0);
    for (const char* name : {"Prev", "Next", "PID", "NID", "Last", "LID"})
        EXPECT_TRUE(IsEmptyProperty(view, name)) << name;
}

TEST_F(HBTreeCollectionTest, AHeadBeyondTheLastEntryNamesTheLastPageAsPrev)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    // The walk goes downwards and looks for a key of at most 0, but the smallest is 1, so no entry
    // qualifies. "Prev" then leads back to the last ten entries, which start at 10.
    view->SetProperty("Head", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{});
    EXPECT_EQ(Number(view, "Prev"), 10);
    EXPECT_EQ(Number(view, "PID"), static_cast<int32_t>(ids[9]));
    EXPECT_TRUE(IsEmptyProperty(view, "Next"));
}

TEST_F(HBTreeCollectionTest, NegativeRowsListEveryEntryWithTheHeadKey)
{
    HMultiDWordMap* map = NewMap<HMultiDWordMap>();
    std::vector<uint32_t> sevens;
    for (int32_t key : {5, 7, 7, 9, 7}) {
        // The names must differ within the root. The keys 5, 7, 7, 9, 7 give O50, O70, O71, O92
        // and O72, since sevens grows with each 7.
        HTarget* object = NewChild(Root(), ("O" + std::to_string(sevens.size() + key * 10)).c_str());
        ASSERT_EQ(map->Add(IntKey(key), object), 1);
        if (key == 7)
            sevens.push_back(object->GetID());
    }
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(-1));
    // No head key has been given yet, so there is nothing a negative page size could list.
    EXPECT_EQ(view->GetIterator()->HasNext(), 0);

    auto* rows = dynamic_cast<HBTreeCollection<HDWordItem>*>(map->Lookup(IntKey(7)));
    // Lookup answers with the map's own row set and not with a new view, so it changes what a
    // holder of that view sees.
    ASSERT_EQ(rows, view);
    std::vector<uint32_t> listed;
    for (HIterator* iterator = rows->GetIterator(); iterator->HasNext();)
        listed.push_back(iterator->GetNext()->GetID());
    // Entries with equal keys come newest first in a descending walk. The keys 5 and 9 are left
    // out, and no neighbouring page is named.
    EXPECT_EQ(listed, (std::vector<uint32_t>{sevens[2], sevens[1], sevens[0]}));
    EXPECT_TRUE(IsEmptyProperty(rows, "Next"));
    EXPECT_TRUE(IsEmptyProperty(rows, "Prev"));
}

TEST_F(HBTreeCollectionTest, CountAndEmptinessDoNotLoad)
{
    HDWordMap* map = MapOf(5);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(3));
    EXPECT_EQ(view->GetCount(), 0);
    EXPECT_EQ(view->IsEmpty(), 1);
    EXPECT_EQ(view->GetHead(), nullptr);
    // Called for its effect: reading a page property loads the page, which GetCount, IsEmpty and
    // GetHead do not do by themselves. The three rows are then 5, 4 and 3.
    view->GetProperty("Next");
    EXPECT_EQ(view->GetCount(), 3);
    EXPECT_EQ(view->IsEmpty(), 0);
    EXPECT_EQ(view->GetHead()->GetID(), ids[4]);
    EXPECT_EQ(view->GetTail()->GetID(), ids[2]);
}

TEST_F(HBTreeCollectionTest, CollectionLookupsLoadThePage)
{
    HDWordMap* map = MapOf(5);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(2));
    EXPECT_EQ(view->ContainsID(ids[4]), 1);
    // The page holds the keys 5 and 4. Key 1 is in the map but not on the page, and the lookups
    // answer for the page.
    EXPECT_EQ(view->ContainsID(ids[0]), 0);
    EXPECT_EQ(view->GetByID(ids[3])->GetID(), ids[3]);
    EXPECT_EQ(view->GetByID(ids[0]), nullptr);
    EXPECT_EQ(view->Contains(view->GetByID(ids[4])), 1);
    EXPECT_EQ(view->Contains(New()), 0);
    EXPECT_EQ(InterfaceOf<HCollection>(view), static_cast<HCollection*>(view));
    EXPECT_EQ(view->GetInterface(IFACE_MAP), nullptr);
    EXPECT_EQ(view->GetInterface(IFACE_PERSIST), nullptr);
}

TEST_F(HBTreeCollectionTest, GetNextWithoutACurrentEntryThrows)
{
    HDWordMap* map = MapOf(1);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(5));
    HIterator* iterator = view->GetIterator();
    ASSERT_EQ(iterator->HasNext(), 1);
    iterator->GetNext();
    EXPECT_EQ(iterator->HasNext(), 0);
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
}

TEST_F(HBTreeCollectionTest, LastFollowsThePageSizeAndTheEntries)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    EXPECT_EQ(Number(view, "Last"), 10);
    view->SetProperty("Rows", IntKey(5));
    // "Last" follows the map without a new "Rows": after 1 to 3 are gone the final five are 8 to
    // 4, so it is 8. Adding key 0 makes them 7, 6, 5, 4 and 0, so it becomes 7.
    EXPECT_EQ(Number(view, "Last"), 5);
    for (int32_t key = 1; key <= 3; ++key)
        ASSERT_EQ(map->RemoveKey(IntKey(key)), 1);
    EXPECT_EQ(Number(view, "Last"), 8);
    AddNew(map, IntKey(0));
    EXPECT_EQ(Number(view, "Last"), 7);
}

TEST_F(HBTreeCollectionTest, SettingSearchTextAloneKeepsTheLoadedPage)
{
    HDWordMap* map = MapOf(12);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(3));
    static_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(TextKey("Name"));
    EXPECT_EQ(PageKeys(view), Descending(12, 10));
    view->SetProperty("SearchText", TextKey("item1"));
    // The new text does not start a search by itself. The page loaded before it stays, and "Pos"
    // remains 0 because no entry has been examined.
    EXPECT_TRUE(IsEmptyProperty(view, "Initialized"));
    EXPECT_EQ(PageKeys(view), Descending(12, 10));
    EXPECT_EQ(Number(view, "Pos"), 0);
    // Setting "Rows" drops the old page, but the search waits until the page is read, so
    // "Initialized" is still empty on the next line.
    view->SetProperty("Rows", IntKey(3));
    EXPECT_TRUE(IsEmptyProperty(view, "Initialized"));
    // The names containing "item1": 12, 11, 10, then 1 after eight others.
    EXPECT_EQ(PageKeys(view), Descending(12, 10));
    EXPECT_EQ(Number(view, "Next"), 1);
    EXPECT_EQ(Number(view, "Initialized"), 1);
    // Naming the next page means finding one more match after 12, 11 and 10. That is key 1, so all
    // twelve entries are examined.
    EXPECT_EQ(Number(view, "Pos"), 12);
}

TEST_F(HBTreeCollectionTest, ASearchWithoutFieldsLoadsNothing)
{
    HDWordMap* map = MapOf(5);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(3));
    view->SetProperty("SearchText", TextKey("item"));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{});
    // The search counts as done although no field was listed and nothing could match.
    EXPECT_EQ(Number(view, "Initialized"), 1);
}

TEST_F(HBTreeCollectionTest, SearchPagesCountOnlyPassingEntries)
{
    HDWordMap* map = MapOf(30);
    auto* view = map->GetRowSet();
    static_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(TextKey("Name"));
    // Letter case is ignored: the stored names are written "item".
    view->SetProperty("SearchText", TextKey("ITEM2"));
    view->SetProperty("Rows", IntKey(4));
    view->SetProperty("Head", IntKey(27));
    // Passing, in iteration order: 29 28 27 26 25 24 23 22 21 20 2.
    EXPECT_EQ(PageKeys(view), (std::vector<int32_t>{27, 26, 25, 24}));
    EXPECT_EQ(Number(view, "Next"), 23);
    // Two passing entries, 29 and 28, lie before the head. That is less than a page of four, so
    // the previous page starts at the first passing entry.
    EXPECT_EQ(Number(view, "Prev"), 29);
    // Four passing entries counted from the end: 2, 20, 21, 22.
    EXPECT_EQ(Number(view, "Last"), 22);
    // Zero rows: every passing entry in one page.
    view->SetProperty("Rows", IntKey(0));
    // The head set above would still apply and cut off 29 and 28. Without it the page holds 29 to
    // 20 and 2, eleven entries.
    view->SetProperty("Head", HValue::GetNullValue());
    EXPECT_EQ(PageKeys(view).size(), 11u);
}

TEST_F(HBTreeCollectionTest, TheSearchLimitBoundsTheEntriesExamined)
{
    HDWordMap* map = MapOf(20);
    auto* view = map->GetRowSet();
    static_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(TextKey("Name"));
    view->SetProperty("SearchText", TextKey("item1"));
    view->SetProperty("SearchNum", IntKey(5));
    view->SetProperty("Rows", IntKey(0));
    // Examined 20, 19, 18, 17, 16: of these 19 to 16 pass.
    EXPECT_EQ(PageKeys(view), Descending(19, 16));
    EXPECT_EQ(Number(view, "Pos"), 5);
}

TEST_F(HBTreeCollectionTest, FailingObjectsAreUnloadedWhenTheMapMayDeactivate)
{
    HDWordMap* map = MapOf(6);
    // The objects just created would otherwise still be cached, and the check for unloading at the
    // end would not start from a clean state.
    Reload();
    map = LoadMap<HDWordMap>();
    map->SetProperty("CanDeactivate", IntKey(1));
    auto* view = map->GetRowSet();
    static_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(TextKey("Name"));
    view->SetProperty("SearchText", TextKey("item5"));
    view->SetProperty("Rows", IntKey(0));
    // This walk runs the search, so it has to come before the checks of the cache. The ids are
    // plain numbers and stay usable after the reload.
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{5});
    EXPECT_TRUE(store.IsCached(ids[4]));
    for (int32_t key : {1, 2, 3, 4, 6})
        EXPECT_FALSE(store.IsCached(ids[key - 1])) << key;
}

TEST_F(HBTreeCollectionTest, SearchByExample)
{
    HDWordMap* map = NewMap<HDWordMap>();
    const struct {
        const char* name;
        const char* city;
        int32_t code;
    } rows[] = {{"Alpha", "Tokyo", 1}, {"Beta", "Osaka", 2}, {"alphabet", "Osaka", 3}, {"Gamma", "Tokyo", 3}};
    for (int32_t i = 0; i < 4; ++i) {
        HRecord* record = New<HRecord>();
        record->SetProperty("Name", rows[i].name);
        record->SetProperty("City", rows[i].city);
        // A record also has numbered columns. A text in "SearchItems" names a property and an
        // integer names a column, here 7.
        record->SetValue(7, IntKey(rows[i].code));
        ASSERT_EQ(map->Add(IntKey(i + 1), record), 1);
        ids.push_back(record->GetID());
    }
    HRecord* example = New<HRecord>();
    // Matches both "Alpha" and "alphabet", so this comparison ignores case and accepts a part of
    // the text.
    example->SetProperty("Name", "ALPHA");
    example->SetProperty("City", "Osaka");
    example->SetValue(7, IntKey(3));

    auto* view = map->GetRowSet();
    auto* items = static_cast<HSearchItems*>(view->GetObject("SearchItems"));
    items->Add(TextKey("Name"));
    items->Add(TextKey("City"));
    EXPECT_EQ(view->SetObject("SearchExpr", example), 1);
    view->SetProperty("Rows", IntKey(0));
    // Either property is enough: Alpha, Beta, alphabet.
    EXPECT_EQ(PageKeys(view), (std::vector<int32_t>{3, 2, 1}));

    // Now both the name and the city must match. Alpha fails on Tokyo and Beta on its name, which
    // leaves key 3.
    view->SetProperty("SearchAND", IntKey(1));
    view->SetProperty("Rows", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{3});

    // Every listed column must match too: alphabet's code 3 does.
    items->Add(IntKey(7));
    view->SetProperty("Rows", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{3});
    // The view reads the example at the next load, so changing it in place is enough. Code 2
    // belongs to Beta, whose name does not match, and alphabet has code 3.
    example->SetValue(7, IntKey(2));
    view->SetProperty("Rows", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{});

    EXPECT_EQ(view->RemoveObject("SearchExpr"), 1);
    EXPECT_EQ(view->RemoveObject("Other"), 0);
    EXPECT_EQ(view->SetObject("Other", example), 0);
}

TEST_F(HBTreeCollectionTest, AColumnIsNeverMatchedOnAnObjectThatIsNoRecord)
{
    // MapOf stores plain objects without columns, so column 7 cannot match, whether one match is
    // enough or all are required.
    HDWordMap* map = MapOf(2);
    HRecord* example = New<HRecord>();
    example->SetValue(7, IntKey(1));
    auto* view = map->GetRowSet();
    static_cast<HSearchItems*>(view->GetObject("SearchItems"))->Add(IntKey(7));
    view->SetObject("SearchExpr", example);
    view->SetProperty("Rows", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{});
    view->SetProperty("SearchAND", IntKey(1));
    view->SetProperty("Rows", IntKey(0));
    EXPECT_EQ(PageKeys(view), std::vector<int32_t>{});
}

TEST_F(HBTreeCollectionTest, RemoveAllResetsAllButThePageSize)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    view->SetProperty("Head", IntKey(15));
    // Loads the page, so that RemoveAll has entries to drop and not just settings.
    view->GetProperty("Next");
    view->RemoveAll();
    EXPECT_EQ(view->GetCount(), 0);
    EXPECT_TRUE(view->GetSearchText().IsEmpty());
    // The page size stays; the start is gone, so the first page loads.
    EXPECT_EQ(PageKeys(view), Descending(25, 16));
}

TEST_F(HBTreeCollectionTest, APageForgetsEntriesThatLeaveTheMap)
{
    HDWordMap* map = MapOf(25);
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(10));
    HIterator* iterator = view->GetIterator();
    std::vector<int32_t> seen;
    // The page of 25 to 16 is loaded once and not refilled. Seeing 25 removes 25 and 24, so the
    // walk goes on at 23; it ends after 17, and the keys from 15 down do not appear.
    while (iterator->HasNext()) {
        const int32_t key = KeyOf(iterator->GetNext()->GetID());
        seen.push_back(key);
        // The entry just seen and the one after it leave the map.
        ASSERT_EQ(map->RemoveKey(IntKey(key)), 1);
        map->RemoveKey(IntKey(key - 1));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{25, 23, 21, 19, 17}));
    map->RemoveAll();
    EXPECT_EQ(view->GetCount(), 0);
    EXPECT_EQ(view->GetHead(), nullptr);
}

TEST_F(HBTreeCollectionTest, APageKeepsItsEntriesWhenTheMapMayDeactivate)
{
    // Leaves of 50, 50, 50, 100 entries; the page starts in the third leaf
    // from the top and its walks cross into the neighbouring leaves.
    HDWordMap* map = MapOf(250);
    Reload();
    map = LoadMap<HDWordMap>();
    map->SetProperty("CanDeactivate", IntKey(1));
    auto* view = map->GetRowSet();
    view->SetProperty("Rows", IntKey(30));
    view->SetProperty("Head", IntKey(120));
    view->SetProperty("HID", IntKey(static_cast<int32_t>(ids[119])));
    // "Prev" and "Last" are asked before the page is walked on purpose. Their walks go up to 150
    // and down to the leaf of key 30 and may unload leaves, yet the page of 120 to 91 must still
    // be complete.
    EXPECT_EQ(Number(view, "Prev"), 150);
    EXPECT_EQ(Number(view, "Last"), 30);
    EXPECT_EQ(PageKeys(view), Descending(120, 91));
}

TEST_F(HBTreeCollectionTest, AStandAloneViewOutlivesItsMapSafely)
{
    HDWordMap* map = MapOf(3);
    // This view is a local object and not the map's own row set, so it still exists after Reload
    // has dropped the map. From then on it must answer as an empty page without a map.
    HBTreeCollection<HDWordItem> view(map);
    view.SetProperty("Rows", IntKey(2));
    EXPECT_EQ(view.GetIterator()->HasNext(), 1);
    Reload();
    EXPECT_EQ(view.GetMap(), nullptr);
    EXPECT_EQ(view.GetCount(), 0);
    EXPECT_EQ(view.GetIterator()->HasNext(), 0);
}
