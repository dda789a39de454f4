// Search result lists on a real database store, against a model: random
// records with repeated and missing values are listed by every sort key in
// both directions, and every page (first, middle, last, reached forward
// through "Next"/"NID" or by any "Head"/"HID") must hold exactly the model's
// slice, with "Prev"/"PID" naming where the page before begins. Also the
// membership operations, removals during a walk, a record that vanished,
// and empty lists.
#include "QVObject/db/search/DBResultList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "db/DBTestSupport.h"
#include "ThrownCode.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HMap.h"

namespace {

// Runs the action and answers true only when it throws HInvalidArgumentException. An exception of
// any other type is not caught here, so it ends the test as a failure instead of passing for the
// expected one.
template <class Action>
bool ThrowsOutOfRange(Action action)
{
    try {
        action();
    } catch (const HInvalidArgumentException&) {
        return true;
    }
    return false;
}

// Walks a fixed list of records.
class RecordsIterator : public HIterator {
public:
    // Takes the vector by value and moves it in, so the iterator keeps its own list of pointers.
    // The records themselves are not owned and must outlive the walk.
    explicit RecordsIterator(std::vector<HDBRecord*> records) : m_records(std::move(records)) {}
    int HasNext() override { return m_next < m_records.size(); }
    // There is no bounds check: the caller has to ask HasNext() first, for a call past the end
    // reads outside the vector.
    HObject* GetNext() override { return m_records[m_next++]; }

private:
    std::vector<HDBRecord*> m_records;
    size_t m_next = 0;
};

// What the model knows of one record. The number is what "Next" and "Prev" are compared with, the
// id is what "NID" and "PID" are compared with and what breaks ties between equal sort values.
struct Row {
    int32_t number;
    uint32_t id;
    int32_t created;
    int32_t modified;
    bool hasAmount;
    double amount;
    std::string title;
};

enum class Key { kNumber, kCreated, kModified, kAmount, kTitle };

// The index key order spelled out for the kinds these records hold: numbers
// and stamps by value; a missing amount (no value) before every amount;
// texts in reverse byte order, every text before the empty one.
std::tuple<int, double, std::string> Rank(const Row& row, Key key)
{
    // The tuple is compared from left to right. Parts that a key does not need hold the same
    // constant for all rows, so they never decide the order.
    switch (key) {
    case Key::kNumber:
        return {0, row.number, ""};
    case Key::kCreated:
        return {0, row.created, ""};
    case Key::kModified:
        return {0, row.modified, ""};
    case Key::kAmount:
        // A row without an amount becomes {0, 0} and one with -4.5 becomes {1, -4.5}, so even a
        // negative amount follows the missing ones. The fixed 0 keeps all rows without an amount
        // equal to each other.
        return {row.hasAmount ? 1 : 0, row.hasAmount ? row.amount : 0, ""};
    case Key::kTitle:
        break;
    }
    std::string inverted;
    // The bytes are read as unsigned, so 255 - c stays within 0 to 255. "a" (97) turns into 158
    // and "b" (98) into 157, which puts "b" first. With the end mark, "ab" is 158 157 255 and "a"
    // is 158 255, so "ab" comes before "a".
    for (unsigned char c : row.title)
        inverted += static_cast<char>(255 - c);
    // A shorter text that is a prefix of a longer one orders before it in
    // byte order, so after it once turned round: end each text with the
    // highest mark.
    inverted += '\xff';
    return {row.title.empty() ? 1 : 0, 0, inverted};
}

// Gives the order a list must have. The rows come in by value, so the fixture's own vector stays
// in order of creation, matching the records that AddRecords returns.
std::vector<Row> Sorted(std::vector<Row> rows, Key key, bool ascending)
{
    std::sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        const auto left = std::make_tuple(Rank(a, key), a.id);
        const auto right = std::make_tuple(Rank(b, key), b.id);
        // Descending swaps the operands instead of negating the result. Negation would make an
        // element less than itself, which std::sort does not allow. The swap also turns the id
        // order round, so ties run from the highest id to the lowest.
        return ascending ? left < right : right < left;
    });
    return rows;
}

// The fixture keeps a database and its model in step: AddRecord writes a record and appends the
// same values to rows, so rows[i] describes the i-th record made through it.
class DBResultListTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        // The order is fixed: the inner object is taken from the new database, and the rights are
        // granted on that inner object before a test adds records or builds lists.
        database = NewDatabase("Results");
        inner = InnerOf(database);
        Grant(inner, HDBBaseAccess::kAll);
    }

    HDBRecord* AddRecord(std::mt19937& random)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        // Braced initialisers are evaluated from left to right, so a given seed draws the same row
        // in each run. Stamps come from only 20 values and amounts from ten (-4.5 to 4.5), with
        // about a quarter missing; 47 records therefore must repeat some stamps.
        Row row{record->GetProperty("RNumber")->GetInt(), record->GetID(),
                static_cast<int32_t>(1000 + random() % 20), static_cast<int32_t>(5000 + random() % 20),
                random() % 4 != 0, static_cast<double>(random() % 10) - 4.5, ""};
        // The titles cover the edges of the text order: empty, a prefix pair ("a", "ab"), both
        // cases of one letter, and a character of several bytes above 127.
        static const char* const titles[] = {"", "a", "ab", "b", "\xe3\x81\x82", "B", "ba"};
        row.title = titles[random() % std::size(titles)];
        // Both stamps are written over what the new record holds, so that repeated values occur
        // and the model knows them exactly.
        record->SetProperty("CTime", HValue().SetTimeStamp(row.created));
        record->SetProperty("MTime", HValue().SetTimeStamp(row.modified));
        // A missing amount or an empty title is not written at all, so the record has no value
        // there, which is different from a stored 0.
        if (row.hasAmount)
            record->SetValue(kAmountField, HValue().SetReal(row.amount));
        if (!row.title.empty())
            record->SetValue(kTitleField, HValue().SetString(row.title.c_str()));
        rows.push_back(row);
        return record;
    }
    std::vector<HDBRecord*> AddRecords(size_t count, uint32_t seed)
    {
        std::mt19937 random(seed);
        std::vector<HDBRecord*> made;
        for (size_t i = 0; i < count; ++i)
            made.push_back(AddRecord(random));
        return made;
    }
    // Turns a model key into the value that tells the list what to sort by. No value selects the
    // record number, "c" and "m" the two stamps. A field is named by its id, once as an integer
    // (amount) and once as digits in a text (title), so both forms are exercised.
    static HValue SortKey(Key key)
    {
        switch (key) {
        case Key::kNumber:
            return HValue();
        case Key::kCreated:
            return HValue().SetString("c");
        case Key::kModified:
            return HValue().SetString("m");
        case Key::kAmount:
            return HValue().SetInt(static_cast<int32_t>(kAmountField));
        case Key::kTitle:
            break;
        }
        return HValue().SetString(std::to_string(kTitleField).c_str());
    }
    HDBSearchResultCollection* NewList(Key key, bool ascending, std::vector<HDBRecord*> records)
    {
        HDBSearchResultCollection* list = NewSearchResultCollection(inner, SortKey(key), ascending ? 1 : 0);
        // The iterator is a local that ends with this function, so the list can use it only during
        // Fill().
        RecordsIterator walk(std::move(records));
        list->Fill(&walk);
        return list;
    }
    // Collects the ids the list's iterator gives, which are those of the current page and not of
    // the whole list once "Rows" is set.
    static std::vector<uint32_t> Page(HDBSearchResultCollection* list)
    {
        std::vector<uint32_t> ids;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        return ids;
    }
    static std::vector<uint32_t> IDs(const std::vector<Row>& model, size_t from, size_t to)
    {
        std::vector<uint32_t> ids;
        // The range is half open and cut at the end of the model: asking 47 rows for 40 to 50
        // gives the last seven.
        for (size_t i = from; i < std::min(to, model.size()); ++i)
            ids.push_back(model[i].id);
        return ids;
    }
    static int32_t Read(HDBSearchResultCollection* list, const char* name)
    {
        const HValue* value = list->GetProperty(name);
        // An empty value reads as -1, so that "no such page" can be told from a number or id of 0.
        return value->IsEmpty() ? -1 : value->GetInt();
    }
    // The page must be the model's from the start, with its neighbours named.
    static void ExpectPage(HDBSearchResultCollection* list, const std::vector<Row>& model, size_t start, size_t rows)
    {
        // Here rows == 0 means that no limit is set, so the page runs from its start to the end of
        // the list.
        const size_t end = rows == 0 ? model.size() : start + rows;
        EXPECT_EQ(Page(list), IDs(model, start, end)) << "start " << start;
        if (end < model.size()) {
            EXPECT_EQ(Read(list, "Next"), model[end].number);
            EXPECT_EQ(Read(list, "NID"), static_cast<int32_t>(model[end].id));
        } else {
            EXPECT_EQ(Read(list, "Next"), -1);
            EXPECT_EQ(Read(list, "NID"), -1);
        }
        if (start > 0) {
            // The page before begins a full page earlier, but never before the first result: with
            // 7 rows, start 10 gives 3 and start 3 gives 0. Without the test the unsigned
            // subtraction would wrap round to a huge index.
            const size_t previous = rows == 0 || start < rows ? 0 : start - rows;
            EXPECT_EQ(Read(list, "Prev"), model[previous].number);
            EXPECT_EQ(Read(list, "PID"), static_cast<int32_t>(model[previous].id));
        } else {
            EXPECT_EQ(Read(list, "Prev"), -1);
            EXPECT_EQ(Read(list, "PID"), -1);
        }
        // "Last" and "LID" hold no value on any page checked here, and "HitCount" is the size of
        // the whole list, wherever the page starts.
        EXPECT_TRUE(list->GetProperty("Last")->IsEmpty());
        EXPECT_TRUE(list->GetProperty("LID")->IsEmpty());
        EXPECT_EQ(Read(list, "HitCount"), static_cast<int32_t>(model.size()));
    }
    // Reads the sort value back from the stored record instead of building it from the model, so
    // that "Head" gets a value of the very kind the record holds, such as a time stamp and not a
    // plain integer. For a missing amount or title the result is empty.
    HValue SortValue(const Row& row, Key key) const
    {
        HDBRecord* record = FindRecordByNumber(inner, row.number);
        switch (key) {
        case Key::kNumber:
            return *record->GetProperty("RNumber");
        case Key::kCreated:
            return *record->GetProperty("CTime");
        case Key::kModified:
            return *record->GetProperty("MTime");
        case Key::kAmount:
            return *record->GetValue(kAmountField);
        case Key::kTitle:
            break;
        }
        return *record->GetValue(kTitleField);
    }

    static constexpr uint32_t kAmountField = 7001;
    static constexpr uint32_t kTitleField = 7002;
    HDBDatabase* database = nullptr;
    HObject* inner = nullptr;
    // In order of creation; the tests sort copies of it.
    std::vector<Row> rows;
};

constexpr Key kKeys[] = {Key::kNumber, Key::kCreated, Key::kModified, Key::kAmount, Key::kTitle};

TEST_F(DBResultListTest, EveryPageReachedThroughNextHoldsTheModelsSlice)
{
    const std::vector<HDBRecord*> records = AddRecords(47, 11);
    for (Key key : kKeys) {
        for (bool ascending : {true, false}) {
            const std::vector<Row> model = Sorted(rows, key, ascending);
            // With 47 results these sizes give pages of one, a short last page, a single result
            // left over, an exact fit, and a page larger than the list.
            for (size_t pageRows : {1u, 10u, 46u, 47u, 48u}) {
                SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(key) << " ascending " << ascending
                                                << " rows " << pageRows);
                // A new list for each page size, because "Head" and "HID" still hold the last
                // page's start after a walk.
                HDBSearchResultCollection* list = NewList(key, ascending, records);
                list->SetProperty("Rows", static_cast<int>(pageRows));
                for (size_t start = 0; start < model.size(); start += pageRows) {
                    ExpectPage(list, model, start, pageRows);
                    // The last page names no next one. With 10 rows the starts are 0, 10, 20, 30
                    // and 40, and the page at 40 holds seven results and stops the walk here.
                    if (Read(list, "Next") < 0)
                        break;
                    // The page script turns the next page's first result
                    // into the new head.
                    const HValue nid = *list->GetProperty("NID");
                    // The id was copied out first, because a new "Head" changes the page that
                    // "NID" describes. The value comes from the record and the id from the list's
                    // own answer, so the walk depends on what the list reported.
                    list->SetProperty("Head", SortValue(model[start + pageRows], key));
                    list->SetProperty("HID", nid);
                }
            }
        }
    }
}

TEST_F(DBResultListTest, AnyHeadAndHeadIdStartThePageAtThatResult)
{
    const std::vector<HDBRecord*> records = AddRecords(40, 23);
    for (Key key : kKeys) {
        for (bool ascending : {true, false}) {
            const std::vector<Row> model = Sorted(rows, key, ascending);
            HDBSearchResultCollection* list = NewList(key, ascending, records);
            list->SetProperty("Rows", 7);
            // Starts that are no multiple of the page size are included. Of 40 results with 7
            // rows, start 33 fills the last page exactly and later starts give shorter ones.
            for (size_t start = 0; start < model.size(); ++start) {
                SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(key) << " ascending " << ascending);
                list->SetProperty("Head", SortValue(model[start], key));
                list->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(model[start].id)));
                ExpectPage(list, model, start, 7);
                // Without a head id the page starts at the first result of
                // that value; with neither, at the first result.
                list->SetProperty("HID", HValue());
                // Goes back over results of equal rank to the first of them. This holds in both
                // directions, since the model is already sorted the way the list is.
                size_t first = start;
                while (first > 0 && Rank(model[first - 1], key) == Rank(model[start], key))
                    --first;
                // An empty sort value looks the same as no "Head" at all, so the page begins at 0,
                // even in a descending list where the rows without an amount stand at the end.
                ExpectPage(list, model, SortValue(model[start], key).IsEmpty() ? 0 : first, 7);
            }
        }
    }
}

TEST_F(DBResultListTest, AHeadBeyondEveryResultShowsTheFirstPage)
{
    const std::vector<HDBRecord*> records = AddRecords(15, 5);
    const std::vector<Row> model = Sorted(rows, Key::kNumber, true);
    HDBSearchResultCollection* list = NewList(Key::kNumber, true, records);
    list->SetProperty("Rows", 10);
    // One more than the highest number, so no result lies at or after the head. The list then
    // falls back to its start instead of showing an empty page.
    list->SetProperty("Head", HValue().SetInt(model.back().number + 1));
    ExpectPage(list, model, 0, 10);
    // A head between two results starts at the later one.
    list->SetProperty("Head", HValue().SetInt(model[4].number));
    // The position is the pair of value and id. An id one higher than that of result 4 lies just
    // after it and before result 5, whose number is higher. Ten rows from 5 reach the end of the
    // 15, and "Prev" names result 0 because 5 is less than a page.
    list->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(model[4].id + 1)));
    ExpectPage(list, model, 5, 10);
}

TEST_F(DBResultListTest, WithoutRowsTheWholeListIsOnePage)
{
    const std::vector<HDBRecord*> records = AddRecords(25, 3);
    const std::vector<Row> model = Sorted(rows, Key::kAmount, false);
    HDBSearchResultCollection* list = NewList(Key::kAmount, false, records);
    ExpectPage(list, model, 0, 0);
    list->SetProperty("Head", SortValue(model[12], Key::kAmount));
    list->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(model[12].id)));
    // Without a limit the page before result 12 can only begin at the first result, which is what
    // ExpectPage() demands for zero rows.
    ExpectPage(list, model, 12, 0);
}

TEST_F(DBResultListTest, NegativeRowsShowNoPage)
{
    HDBSearchResultCollection* list = NewList(Key::kNumber, true, AddRecords(5, 9));
    // A negative limit gives an empty page with no next one, while the hit count still tells of
    // all five results.
    list->SetProperty("Rows", -1);
    EXPECT_TRUE(Page(list).empty());
    EXPECT_EQ(Read(list, "Next"), -1);
    EXPECT_EQ(Read(list, "HitCount"), 5);
}

TEST_F(DBResultListTest, AnEmptyListHasNoPage)
{
    // The records exist in the database but are not given to the list, so it is the list that is
    // empty and not the store.
    AddRecords(3, 1);
    HDBSearchResultCollection* list = NewList(Key::kTitle, true, {});
    list->SetProperty("Rows", 10);
    EXPECT_TRUE(Page(list).empty());
    EXPECT_EQ(Read(list, "HitCount"), 0);
    EXPECT_EQ(list->IsEmpty(), 1);
    // Even "Rows", set to 10 just above, reads back as an empty value here, and an unknown name
    // gives an empty value too, not a null pointer.
    for (const char* name : {"Prev", "Next", "PID", "NID", "Last", "LID", "Rows", "Unknown"})
        EXPECT_TRUE(list->GetProperty(name)->IsEmpty()) << name;
    // Asking an empty list for an end, or removing one, throws instead of returning null or 0.
    EXPECT_TRUE(ThrowsOutOfRange([&] { list->GetHead(); }));
    EXPECT_TRUE(ThrowsOutOfRange([&] { list->RemoveTail(); }));
}

TEST_F(DBResultListTest, EqualValuesAreOrderedByRecordIdInTheListsDirection)
{
    std::vector<HDBRecord*> records;
    for (int i = 0; i < 3; ++i) {
        records.push_back(NewRecordInDatabase(inner, 0));
        records.back()->SetProperty("CTime", HValue().SetTimeStamp(100));
    }
    std::vector<uint32_t> ids;
    for (HDBRecord* record : records)
        ids.push_back(record->GetID());
    std::sort(ids.begin(), ids.end());
    // The list is filled in reverse order of creation and the stamps are all equal, so only a
    // comparison by id can give both expected orders.
    std::reverse(records.begin(), records.end());
    EXPECT_EQ(Page(NewList(Key::kCreated, true, records)), ids);
    std::reverse(ids.begin(), ids.end());
    EXPECT_EQ(Page(NewList(Key::kCreated, false, records)), ids);
}

// A NaN compares false with every number, so a sort resting on "<" alone has no consistent order
// and may lose or repeat entries. About a third of the 300 values are NaN. Only the set of listed
// ids is checked, since no order among them is prescribed.
TEST_F(DBResultListTest, RealsThatAreNoNumberStillListEveryRecordOnce)
{
    std::vector<HDBRecord*> records;
    std::mt19937 random(43);
    for (int i = 0; i < 300; ++i) {
        records.push_back(NewRecordInDatabase(inner, 0));
        const double value = random() % 3 == 0 ? std::nan("") : static_cast<double>(random() % 50);
        records.back()->SetValue(kAmountField, HValue().SetReal(value));
    }
    std::shuffle(records.begin(), records.end(), random);
    std::vector<uint32_t> ids;
    for (HDBRecord* record : records)
        ids.push_back(record->GetID());
    std::sort(ids.begin(), ids.end());
    for (bool ascending : {true, false}) {
        std::vector<uint32_t> listed = Page(NewList(Key::kAmount, ascending, records));
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, ids);
    }
}

TEST_F(DBResultListTest, MembershipFollowsTheListedRecordsOnly)
{
    const std::vector<HDBRecord*> records = AddRecords(30, 17);
    std::vector<HDBRecord*> listed;
    for (size_t i = 0; i < records.size(); i += 2)
        listed.push_back(records[i]);
    for (Key key : kKeys) {
        for (bool ascending : {true, false}) {
            HDBSearchResultCollection* list = NewList(key, ascending, listed);
            for (size_t i = 0; i < records.size(); ++i) {
                const bool expected = i % 2 == 0;
                // ContainsID() and GetByID() take the record number here, not the value of
                // GetID(). Records with odd indexes exist in the database but were not listed, so
                // they must not be found.
                const auto number = static_cast<uint32_t>(records[i]->GetProperty("RNumber")->GetInt());
                EXPECT_EQ(list->ContainsID(number), expected ? 1 : 0);
                EXPECT_EQ(list->Contains(records[i]), expected ? 1 : 0);
                EXPECT_EQ(list->GetByID(number), expected ? records[i] : nullptr);
            }
            EXPECT_EQ(list->ContainsID(999999), 0);
            EXPECT_EQ(list->Contains(nullptr), 0);
        }
    }
}

TEST_F(DBResultListTest, RemovalsShortenTheListAndMoveThePages)
{
    const std::vector<HDBRecord*> records = AddRecords(20, 29);
    std::vector<Row> model = Sorted(rows, Key::kTitle, true);
    HDBSearchResultCollection* list = NewList(Key::kTitle, true, records);
    list->SetProperty("Rows", 5);
    ExpectPage(list, model, 0, 5);

    // Takes out of the model what the list has just removed. It has to run after the list call,
    // because that call still reads the row from the model.
    auto drop = [&](size_t position) { model.erase(model.begin() + static_cast<std::ptrdiff_t>(position)); };
    EXPECT_EQ(list->RemoveByID(static_cast<uint32_t>(model[2].number)), 1);
    drop(2);
    // No record has this number, so the answer is 0 and the model stays as it is.
    EXPECT_EQ(list->RemoveByID(static_cast<uint32_t>(model[2].number) + 1000), 0);
    // Positions refer to the shortened model: after drop(2), index 7 is the row that stood at 8 in
    // the beginning.
    EXPECT_EQ(list->Remove(FindRecordByNumber(inner, model[7].number)), 1);
    drop(7);
    EXPECT_EQ(list->GetHead()->GetID(), model.front().id);
    EXPECT_EQ(list->RemoveHead(), 1);
    drop(0);
    EXPECT_EQ(list->GetTail()->GetID(), model.back().id);
    EXPECT_EQ(list->RemoveTail(), 1);
    model.pop_back();
    // Four of the 20 are gone, one by number, one by record and one at each end, so 16 remain.
    EXPECT_EQ(list->GetCount(), static_cast<int32_t>(model.size()));
    ExpectPage(list, model, 0, 5);

    list->RemoveAll();
    EXPECT_EQ(Read(list, "HitCount"), 0);
    EXPECT_TRUE(Page(list).empty());
}

TEST_F(DBResultListTest, RemovingTheShownRecordGoesOnWithTheNext)
{
    const std::vector<HDBRecord*> records = AddRecords(8, 31);
    const std::vector<Row> model = Sorted(rows, Key::kNumber, false);
    HDBSearchResultCollection* list = NewList(Key::kNumber, false, records);
    list->SetProperty("Rows", 4);
    std::vector<uint32_t> shown;
    // The iterator has to stay usable while its current record is removed. A walk by plain
    // position would step over the record that moves into the gap and show results 0, 2, 4 and 6.
    for (HIterator* walk = list->GetIterator(); walk->HasNext();) {
        HObject* record = walk->GetNext();
        shown.push_back(record->GetID());
        EXPECT_EQ(list->Remove(record), 1);
    }
    // The page ends where the next page began.
    EXPECT_EQ(shown, IDs(model, 0, 4));
    // The four shown are gone, so the first page now begins at what was result 4.
    EXPECT_EQ(Page(list), IDs(model, 4, 8));
}

TEST_F(DBResultListTest, ARecordGoneSinceTheSearchIsAServerError)
{
    const std::vector<HDBRecord*> records = AddRecords(3, 37);
    HDBSearchResultCollection* list = NewList(Key::kNumber, true, records);
    auto* map = static_cast<HMap*>(inner->GetObject("Records")->GetInterface(IFACE_MAP));
    // Takes the record out of the database's map behind the list's back; the list still holds its
    // entry. rows[0] is expected to be the first result because numbers rise in order of creation.
    ASSERT_EQ(map->RemoveKey(HValue().SetInt(rows[0].number)), 1);
    HIterator* walk = list->GetIterator();
    ASSERT_EQ(walk->HasNext(), 1);
    // The failing call throws 501 but still moves past the entry, so the walk can go on with the
    // next two records. After the last one a further call throws HInvalidArgumentException.
    EXPECT_EQ(ThrownCode<HServerException>([&] { walk->GetNext(); }), 501);
    EXPECT_EQ(walk->GetNext()->GetID(), rows[1].id);
    EXPECT_EQ(walk->GetNext()->GetID(), rows[2].id);
    EXPECT_TRUE(ThrowsOutOfRange([&] { walk->GetNext(); }));
}

TEST_F(DBResultListTest, PagingSettingsAreNamedWithoutRegardToCase)
{
    const std::vector<HDBRecord*> records = AddRecords(12, 41);
    const std::vector<Row> model = Sorted(rows, Key::kNumber, true);
    HDBSearchResultCollection* list = NewList(Key::kNumber, true, records);
    // The return value tells whether the name is a setting the list knows: 1 in any mix of cases,
    // 0 for "Other".
    EXPECT_EQ(list->SetProperty("rOwS", HValue().SetInt(5)), 1);
    EXPECT_EQ(list->SetProperty("head", HValue().SetInt(model[5].number)), 1);
    EXPECT_EQ(list->SetProperty("Other", HValue().SetInt(1)), 0);
    ExpectPage(list, model, 5, 5);
    // Five rows from result 5 end before result 10, so of the 12 results the eleventh begins the
    // next page.
    EXPECT_EQ(Read(list, "next"), model[10].number);
    // The cast matters: the interface pointer must be that of the HCollection part, whose address
    // can differ from that of the list object.
    EXPECT_EQ(list->GetInterface(IFACE_COLLECTION), static_cast<HCollection*>(list));
}

} // namespace
