// Calendar record-id arrays over a real database store with indexed date
// fields: the grid's whole weeks (checked against the C library's
// weekdays), the months of a list, the records of each period compared with
// a brute-force filter of a model over random dates and a query, scans that
// cross pages of 1000, read rights, and the script methods.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <random>

#include "ThrownCode.h"
#include "db/DBIndexUpkeepTestSupport.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "QVObject/db/views/DBCalendarArrayFactories.h"
#include "QVObject/db/views/HDBCalendarRecordIDArray.h"
#include "QVObject/db/views/HDBView.h"
#include "objects/model/HArgs.h"

namespace {

// Builds calendar arrays over records written into a real store and compares each day or month
// with a model kept beside them. AddDated writes a record, enters it into the indexes and notes
// its date, amount and creator in the map dated; Sorted filters and sorts that map by brute force,
// and DayList and MonthList read the arrays in the same shape. Records, rights, view settings and
// the current user must be in place before an array is made, so the tests make a new array after
// each change. Civil gives expected weekdays from the C library, independent of HDate.
HDate Day(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

// The C library's weekday (0 Sunday) and its day arithmetic.
std::tm Civil(int year, int month, int day)
{
    // mktime brings parts that are out of range back into the calendar and fills in the weekday.
    // Callers rely on this: day 0 of March 2026 becomes February 28, and day -5 of August 2026
    // becomes July 26.
    std::tm parts{};
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = day;
    // Noon keeps a daylight saving shift of an hour from moving the result to another day; -1
    // below lets the library work out whether such time applies.
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    std::mktime(&parts);
    return parts;
}

// Undoes the offsets of std::tm, which counts years from 1900 and months from 0: 126 and 0 become
// January 2026.
HDate FromCivil(const std::tm& parts)
{
    return Day(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// Holds two calendar views: one dated by the indexed field day, one with no date field set, which
// falls back on the creation time.
class HDBCalendarRecordIDArrayTest : public DBIndexUpkeepTest {
protected:
    void SetUp() override
    {
        DBIndexUpkeepTest::SetUp();
        // Queries given to the arrays need the condition factory; TearDown takes it away again
        // before the base cleans up.
        BindConditionFactory();
        As(owner);
        auto* fields = dynamic_cast<HDBFields*>(Inner()->GetObject("Fields"));
        day = NewField(fields, "Day", "Date", "ValidIndex", 1, 2);
        HDBViews* views = GetOrCreateViews(inner);
        HDBView* view = views->NewView();
        view->SetProperty("Type", HDBView::kCalendar);
        view->SetDateFID(day);
        // The unit 3 is what a list made with a month count of 0 must later show as its period
        // count.
        view->SetDateUnit(3);
        viewID = view->GetID();
        HDBView* byCreation = views->NewView();
        byCreation->SetProperty("Type", HDBView::kCalendar);
        creationViewID = byCreation->GetID();
    }
    void TearDown() override
    {
        SetDBConditionFactory(nullptr);
        DBIndexUpkeepTest::TearDown();
    }
    // A record dated so (none: no date), with the amount; its number.
    int32_t AddDated(const HDate* date, int32_t amountValue, int32_t created = 0, HObject* creator = nullptr)
    {
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        // Unless a time is given, the clock moves on by one, so records get distinct, rising
        // creation times.
        const int32_t stamp = created ? created : ++clock;
        record->SetProperty("CTime", HValue().SetTimeStamp(stamp));
        record->SetProperty("MTime", HValue().SetTimeStamp(stamp));
        if (creator) {
            // The creator's id is put on the record before the record enters the creator index.
            // Without a creator both steps are left out and the model notes 0.
            record->SetProperty("UID", creator->GetID());
            AddToCreatorIndex(inner, record);
        }
        // The indexes are kept by hand here. AddIndexEntry receives just the record, so a value
        // must be set on it before the entry is added.
        UpdateCreateTimeIndex(inner, record, HValue(), true);
        if (date) {
            record->SetValue(day, HValue().SetDate(*date));
            Field(day)->AddIndexEntry(record);
        }
        record->SetValue(amount, HValue().SetInt(amountValue));
        Field(amount)->AddIndexEntry(record);
        // The composite indexes come last, when date and amount are both on the record; earlier, a
        // sort by both would get an entry without its amount.
        UpdateCompositeIndexes(inner, record, HValue(), {}, true);
        const int32_t number = record->GetProperty("RNumber")->GetInt();
        // Undated records stay out of the model, so one that turns up in a period of the date
        // field makes the comparison fail.
        if (date)
            dated[number] = {*date, amountValue, creator ? creator->GetID() : 0};
        return number;
    }
    // Makes a query with the single condition amount >= minimum. The number goes in as text.
    HDBQuery* AmountAtLeast(int32_t minimum)
    {
        HDBQuery* query = GetOrCreateQueries(inner)->NewQuery();
        HTarget* item = query->NewConditionItem(1);
        item->SetProperty("FID", static_cast<int>(amount));
        item->SetProperty("Text", std::to_string(minimum).c_str());
        item->SetProperty("Expr", "GE");
        return query;
    }
    // The model's records dated within [first, last], in date order (the
    // number orders records of one day), passing the filter.
    std::vector<uint32_t> Expected(const HDate& first, const HDate& last, int32_t minimum)
    {
        // Amount order 0 leaves the record number to order records of one day.
        return Sorted(first, last, 1, 0, 0, minimum);
    }
    // The model's records dated within [first, last] in a sort's order:
    // dateOrder and amountOrder 1 ascending, -1 descending, 0 (amount only)
    // not a part; the record number orders the rest. Only records of that
    // creator (0: any) with at least the minimum amount.
    std::vector<uint32_t> Sorted(const HDate& first, const HDate& last, int dateOrder, int amountOrder,
                                 uint32_t creator = 0, int32_t minimum = 0)
    {
        // Both ends of the range count, so passing the same date twice selects a single day.
        std::vector<std::pair<int32_t, Dated>> within;
        for (const auto& [number, entry] : dated)
            if (entry.date.Compare(first) >= 0 && entry.date.Compare(last) <= 0 && entry.amount >= minimum &&
                (creator == 0 || entry.creator == creator))
                within.emplace_back(number, entry);
        // Two records of one day with amounts 5 and 9 come as 5, 9 for amountOrder 1 and as 9, 5
        // for -1. With 0 the amounts are not looked at.
        std::sort(within.begin(), within.end(), [&](const auto& a, const auto& b) {
            if (const int64_t d = a.second.date.OrderKey() - b.second.date.OrderKey(); d != 0)
                return dateOrder > 0 ? d < 0 : d > 0;
            if (amountOrder != 0 && a.second.amount != b.second.amount)
                return amountOrder > 0 ? a.second.amount < b.second.amount : a.second.amount > b.second.amount;
            // The number rises even when date and amount descend, so ties have one fixed order and
            // whole lists can be compared.
            return a.first < b.first;
        });
        std::vector<uint32_t> numbers;
        for (const auto& entry : within)
            numbers.push_back(static_cast<uint32_t>(entry.first));
        return numbers;
    }
    // Reads the day through the public count and index calls, in the array's own order; nothing is
    // sorted here, so a wrong order shows up as a difference.
    static std::vector<uint32_t> DayList(HDBCalendarRecordIDArray& grid, const HDate& date)
    {
        std::vector<uint32_t> numbers;
        for (int32_t i = 0; i < grid.GetRecordCount(date); ++i)
            numbers.push_back(grid.GetRecordID(date, i));
        return numbers;
    }
    // The month is an index counted from the list's first month, not a calendar month.
    static std::vector<uint32_t> MonthList(HDBCalendarListRecordIDArray& list, int32_t month)
    {
        std::vector<uint32_t> numbers;
        for (int32_t i = 0; i < list.GetRecordCount(month); ++i)
            numbers.push_back(list.GetRecordID(month, i));
        return numbers;
    }

    struct Dated {
        HDate date;
        int32_t amount;
        uint32_t creator = 0;
    };
    // Keyed by record number, so an entry can be traced back to its record.
    std::map<int32_t, Dated> dated;
    uint32_t day = 0;
    uint32_t viewID = 0;
    uint32_t creationViewID = 0;
};

TEST_F(HDBCalendarRecordIDArrayTest, TheGridHoldsWholeWeeks)
{
    for (const auto& [year, month] : std::vector<std::pair<int, int>>{
             {2026, 2}, {2026, 8}, {2026, 3}, {2027, 1}, {2024, 2}, {2026, 11}, {2030, 6}}) {
        // The weekday of the 1st says how far back the Sunday lies. August 2026 starts on a
        // Saturday (6), so day 1 - 6 = -5 gives July 26.
        std::tm first = Civil(year, month, 1);
        first = Civil(year, month, 1 - first.tm_wday);
        // Day 0 of the next month is the last day of this one; adding 6 minus its weekday reaches
        // Saturday. August 31, 2026 is a Monday (1), so day 36 gives September 5 and a grid of 42
        // days.
        std::tm last = Civil(year, month + 1, 0);
        last = Civil(last.tm_year + 1900, last.tm_mon + 1, last.tm_mday + 6 - last.tm_wday);
        // A day in the middle of the month is passed to show that the date just selects the month.
        HDBCalendarRecordIDArray grid(did, nullptr, viewID, Day(year, month, 17), nullptr);
        const std::string what = std::to_string(year) + "-" + std::to_string(month);
        EXPECT_EQ(grid.GetFirstDay(), FromCivil(first)) << what;
        EXPECT_EQ(grid.GetLastDay(), FromCivil(last)) << what;
        EXPECT_EQ(grid.GetDayCount() % 7, 0) << what;
    }
    HDBCalendarRecordIDArray february(did, nullptr, viewID, Day(2026, 2, 1), nullptr);
    EXPECT_EQ(february.GetDayCount(), 28) << "a February from Sunday to Saturday has its own days only";
}

// Random dates around 2026, a grid for each month and lists of months,
// each compared with the brute-force filter of the model.
TEST_F(HDBCalendarRecordIDArrayTest, PeriodsHoldWhatTheModelSays)
{
    // A fixed seed repeats the same data from run to run, so a failure can be looked into again.
    std::mt19937 random(20261228);
    // Steps of 0 or less leave the date at January 1, so 41 of the 441 values fall on that day and
    // crowd it. The largest, 400, reaches February 5, 2027, which puts records into a list that
    // runs past the end of the year.
    std::uniform_int_distribution<int> dayOfYear(-40, 400);
    std::uniform_int_distribution<int> amounts(0, 99);
    for (int i = 0; i < 600; ++i) {
        HDate date = Day(2026, 1, 1);
        for (int step = dayOfYear(random); step > 0; --step)
            date.NextDay();
        // Twelve of the 600 records get no date and must appear nowhere.
        if (i % 50 == 0)
            AddDated(nullptr, amounts(random));
        else
            AddDated(&date, amounts(random));
    }
    HDBQuery* query = AmountAtLeast(50);
    // The first pass has no filter; the second lets through amounts from 50 up, in the array and
    // in the model alike.
    for (int32_t minimum : {0, 50}) {
        HObject* filter = minimum ? query : nullptr;
        for (int month = 1; month <= 12; ++month) {
            HDBCalendarRecordIDArray grid(did, filter, viewID, Day(2026, month, 10), nullptr);
            // The walk covers the whole grid, so the days of the neighbouring months in its first
            // and last week are checked too.
            for (HDate at = grid.GetFirstDay(); at.Compare(grid.GetLastDay()) <= 0; at.NextDay())
                ASSERT_EQ(DayList(grid, at), Expected(at, at, minimum))
                    << "month " << month << " day " << int(at.month) << "/" << int(at.day) << " from " << minimum;
        }
        HDBCalendarListRecordIDArray list(did, filter, viewID, Day(2026, 4, 20), nullptr, 12);
        ASSERT_EQ(list.GetPeriodCount(), 12);
        HDate first = Day(2026, 4, 1);
        for (int32_t month = 0; month < 12; ++month) {
            // Each period runs from the 1st to the last day of its month. The step to the next
            // month starts from day 1, which every month has. Index 11 is March 2027.
            HDate last = first;
            last.day = static_cast<uint8_t>(first.GetDaysInMonth());
            EXPECT_EQ(MonthList(list, month), Expected(first, last, minimum)) << "month index " << month;
            first.NextMonth(1);
        }
    }
    HDBCalendarListRecordIDArray byUnit(did, nullptr, viewID, Day(2026, 6, 1), nullptr, 0);
    EXPECT_EQ(byUnit.GetPeriodCount(), 3) << "a month count of 0 takes the view's date unit";
}

TEST_F(HDBCalendarRecordIDArrayTest, EdgesOfTheGridAndTheList)
{
    const HDate july31 = Day(2026, 7, 31);   // on August's grid (from Sunday July 26)
    const HDate march = Day(2027, 3, 9);
    // The record numbers are kept because the arrays hand out numbers, not records.
    const int32_t onPrevious = AddDated(&july31, 1);
    const int32_t nextMarch = AddDated(&march, 1);
    AddDated(nullptr, 1);

    HDBCalendarRecordIDArray august(did, nullptr, viewID, Day(2026, 8, 5), nullptr);
    ASSERT_EQ(august.GetRecordCount(july31), 1);
    EXPECT_EQ(august.GetRecordID(july31, 0), static_cast<uint32_t>(onPrevious));
    // In the grid, an index past the day's last record gives 0, as a day outside the grid does.
    EXPECT_EQ(august.GetRecordID(july31, 1), 0u);
    EXPECT_EQ(august.GetRecordCount(Day(2026, 7, 1)), 0) << "outside the grid";
    EXPECT_EQ(august.GetRecordID(Day(2026, 9, 30), 0), 0u);

    HDBCalendarListRecordIDArray fromApril(did, nullptr, viewID, Day(2026, 4, 15), nullptr, 12);
    // Counting from April 2026 as 0, March 2027 is index 11 and July is index 3.
    EXPECT_EQ(fromApril.GetRecordCount(11), 1);
    EXPECT_EQ(fromApril.GetRecordID(11, 0), static_cast<uint32_t>(nextMarch));
    EXPECT_EQ(fromApril.GetRecordCount(3), 1) << "July";
    EXPECT_EQ(fromApril.GetRecordCount(12), 0);
    // The list treats its two indexes differently: a month outside it gives 0, but a record index
    // past the end of a month inside it throws.
    EXPECT_EQ(fromApril.GetRecordID(-1, 0), 0u);
    EXPECT_THROW(fromApril.GetRecordID(11, 1), HInvalidArgumentException);
    HDBCalendarListRecordIDArray twoYears(did, nullptr, viewID, Day(2026, 3, 1), nullptr, 24);
    // Periods are told apart by year and month together; matching by month alone would put this
    // record into index 0.
    EXPECT_EQ(twoYears.GetRecordCount(12), 1) << "March of the next year is month 12, not 0 again";
    EXPECT_EQ(twoYears.GetRecordCount(0), 0);

    HArgs args;
    args.Add(HValue().SetDate(july31));
    // The lower-case name here and the mixed case below both find their method, and the results
    // equal those of the direct calls. An unknown name gives an empty value instead of an
    // exception.
    EXPECT_EQ(august.Call("getrecordcount", args)->GetInt(), 1);
    // This joins the date already in args, making the pair of date and index that GetRecordID
    // takes.
    args.Add(HValue().SetInt(0));
    EXPECT_EQ(august.Call("GetRecordID", args)->GetInt(), onPrevious);
    EXPECT_TRUE(august.Call("Other", args)->IsEmpty());
    HArgs month;
    month.Add(HValue().SetInt(11));
    month.Add(HValue().SetInt(0));
    EXPECT_EQ(fromApril.Call("GetRecordID", month)->GetInt(), nextMarch);
}

TEST_F(HDBCalendarRecordIDArrayTest, AScanCrossesPagesOfAThousand)
{
    const HDate busy = Day(2026, 5, 12);
    // 2300 records on one day make two full pages and a third of 300. The amounts run 0, 1, 2, so
    // a floor of 2 keeps 766 of them.
    for (int i = 0; i < 2300; ++i)
        AddDated(&busy, i % 3);
    const HDate later = Day(2026, 5, 30);
    // This date lies behind the whole busy day, so its record is found only if the scan goes on
    // after the full pages.
    AddDated(&later, 0);
    HDBCalendarRecordIDArray grid(did, nullptr, viewID, busy, nullptr);
    EXPECT_EQ(DayList(grid, busy), Expected(busy, busy, 0));
    EXPECT_EQ(grid.GetRecordCount(later), 1);
    HDBCalendarRecordIDArray filtered(did, AmountAtLeast(2), viewID, busy, nullptr);
    // With two thirds of the records filtered out, the pages no longer match what is listed, yet
    // no record may be lost or doubled at a page edge.
    EXPECT_EQ(DayList(filtered, busy), Expected(busy, busy, 2));
}

// The index's row set outlives one list: a search given to it once must
// not filter the next list, which asks for none or for another.
TEST_F(HDBCalendarRecordIDArrayTest, AQueryFiltersOnlyItsOwnScan)
{
    const HDate date = Day(2026, 10, 2);
    AddDated(&date, 10);
    AddDated(&date, 90);
    HDBCalendarRecordIDArray filtered(did, AmountAtLeast(50), viewID, date, nullptr);
    EXPECT_EQ(filtered.GetRecordCount(date), 1);
    HDBCalendarRecordIDArray all(did, nullptr, viewID, date, nullptr);
    EXPECT_EQ(all.GetRecordCount(date), 2);
    // Both amounts, 10 and 90, pass a floor of 5. A floor of 50 left over from the first array
    // would give 1 here.
    HDBCalendarRecordIDArray other(did, AmountAtLeast(5), viewID, date, nullptr);
    EXPECT_EQ(other.GetRecordCount(date), 2);
}

TEST_F(HDBCalendarRecordIDArrayTest, CreationTimeDatesAViewWithoutDateField)
{
    std::tm noon = Civil(2026, 9, 14);
    // mktime reads the parts as local time, so noon on September 14 stays on that day in the same
    // time zone.
    const int32_t stamp = static_cast<int32_t>(std::mktime(&noon));
    const int32_t number = AddDated(nullptr, 0, stamp);
    // Forty days on is October 24, while the grid for September ends on Saturday, October 3.
    AddDated(nullptr, 0, stamp + 86400 * 40);
    // Neither record has a date value; the grid can place them only by their creation time.
    HDBCalendarRecordIDArray grid(did, nullptr, creationViewID, Day(2026, 9, 1), nullptr);
    ASSERT_EQ(grid.GetRecordCount(Day(2026, 9, 14)), 1);
    EXPECT_EQ(grid.GetRecordID(Day(2026, 9, 14), 0), static_cast<uint32_t>(number));
    EXPECT_EQ(grid.GetRecordCount(Day(2026, 10, 24)), 0) << "past the grid";
}

TEST_F(HDBCalendarRecordIDArrayTest, WhatTheUserMayNotReadShowsNothing)
{
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const HDate date = Day(2026, 6, 6);
    AddDated(&date, 70);
    // The owner's count shows that the record is there, so the zeros below come from the rights
    // and not from an empty store.
    HDBCalendarRecordIDArray asOwner(did, nullptr, viewID, date, nullptr);
    EXPECT_EQ(asOwner.GetRecordCount(date), 1);

    Entry(Grant(Field(day), 0), owner, HDBBaseAccess::kAll);
    // The user is switched before the array is made, as the reader's rights decide what it holds.
    As(second);
    HDBCalendarRecordIDArray hiddenDate(did, nullptr, viewID, date, nullptr);
    EXPECT_EQ(hiddenDate.GetRecordCount(date), 0) << "a date field the user may not read";

    As(owner);
    Entry(Grant(Field(amount), 0), owner, HDBBaseAccess::kAll);
    // The query is made as the owner, who keeps the right to the amount field.
    HDBQuery* query = AmountAtLeast(50);
    // The date field is opened again so that the amount field alone can hide the record. The same
    // reader without the query then gets 1, which confirms it.
    GetOrCreateAccess(Field(day))->SetAllBits(HDBBaseAccess::kAll);
    As(second);
    HDBCalendarRecordIDArray hiddenFilter(did, query, viewID, date, nullptr);
    EXPECT_EQ(hiddenFilter.GetRecordCount(date), 0) << "a query on a field the user may not read";
    HDBCalendarRecordIDArray open(did, nullptr, viewID, date, nullptr);
    EXPECT_EQ(open.GetRecordCount(date), 1);

    // The fields are open enough for the previous array, so taking the rights on the records
    // themselves is what empties this one.
    GetOrCreateAccess(inner)->SetAllBits(0);
    HDBCalendarRecordIDArray noRecords(did, nullptr, viewID, date, nullptr);
    EXPECT_EQ(noRecords.GetRecordCount(date), 0) << "no read right on the records";
}

TEST_F(HDBCalendarRecordIDArrayTest, MissingViewsAndUnusableDates)
{
    // A view that is not there refuses the whole array with 501, for the grid and for the list.
    EXPECT_EQ(ThrownCode<HServerException>([&] { HDBCalendarRecordIDArray(did, nullptr, 999999, Day(2026, 1, 1), nullptr); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { HDBCalendarListRecordIDArray(did, nullptr, 999999, Day(2026, 1, 1), nullptr, 0); }),
              501);
    // The view id exists, but in another database; it must be looked up in the database that was
    // passed.
    HDBDatabase* bare = NewDatabase("Bare");
    EXPECT_EQ(ThrownCode<HServerException>([&] { HDBCalendarRecordIDArray(bare->GetID(), nullptr, viewID, Day(2026, 1, 1), nullptr); }),
              501);

    const HDate date = Day(2026, 1, 8);
    AddDated(&date, 1);
    HDBView* view = FindViews(Inner())->GetView(viewID);
    // A view dated by title, by an id that names no field or by RNumber still builds an array, but
    // one without records. It must not fall back on day, under which the record just added would
    // be counted.
    for (const HValue& setting : {HValue().SetInt(static_cast<int32_t>(title)), HValue().SetInt(999999),
                                  HValue().SetString("RNumber")}) {
        view->SetProperty("DateFID", setting);
        HDBCalendarRecordIDArray grid(did, nullptr, viewID, date, nullptr);
        EXPECT_EQ(grid.GetRecordCount(date), 0) << setting.GetString();
    }
}

// Sort definitions led by the date field order each period as they say,
// forwards and backwards, over scans of several pages; any other sort text
// is the date field alone. Compared with a brute-force sort of the model.
TEST_F(HDBCalendarRecordIDArrayTest, ASortDefinitionLedByTheDateOrdersEachPeriod)
{
    const auto part = [](uint32_t fid) { return HValue().SetInt(static_cast<int32_t>(fid)); };
    // The second list gives a direction for each part: 0 rising, 1 falling. Here the date rises
    // and the amount falls.
    const uint32_t dateUpAmountDown = NewSortDefinition({part(day), part(amount)}, {0, 1}, 1, 2);
    const uint32_t dateDownAmountUp = NewSortDefinition({part(day), part(amount)}, {1, 0}, 1, 2);
    // The same two fields with the amount first. Such an order would scatter a day's records over
    // the index, so it is not used and the date alone decides.
    const uint32_t amountFirst = NewSortDefinition({part(amount), part(day)}, {0, 0}, 1, 2);
    constexpr int kRecords = 2400;
    std::mt19937 random(1107);
    std::vector<int32_t> amounts(kRecords);
    // The amounts are the numbers 0 to 2399 in random order. No two are equal, so the amount fixes
    // the order within a day, and it does not follow the record numbers.
    for (int i = 0; i < kRecords; ++i)
        amounts[i] = i;
    std::shuffle(amounts.begin(), amounts.end(), random);
    // The dates run from March 20 to June 8, 81 days with about 30 records each, so the May grid
    // of 42 days needs more than one page of 1000.
    std::uniform_int_distribution<int> offset(0, 80);
    for (int i = 0; i < kRecords; ++i) {
        HDate date = Day(2026, 3, 20);
        for (int step = offset(random); step > 0; --step)
            date.NextDay();
        AddDated(&date, amounts[i]);
    }
    // dateOrder and amountOrder: 1 ascending, -1 descending, 0 by number.
    const struct {
        const char* what;
        std::string sort;
        int dateOrder;
        int amountOrder;
    } cases[] = {
        {"date up, amount down", std::to_string(dateUpAmountDown), 1, -1},
        {"date down, amount up", std::to_string(dateDownAmountUp), -1, 1},
        {"led by the amount", std::to_string(amountFirst), 1, 0},
        {"no sort", "", 1, 0},
        {"a number that names no sort definition", "999999", 1, 0},
    };
    for (const auto& c : cases) {
        for (int month = 3; month <= 6; ++month) {
            HDBCalendarRecordIDArray grid(did, nullptr, viewID, Day(2026, month, 10), c.sort.c_str());
            for (HDate at = grid.GetFirstDay(); at.Compare(grid.GetLastDay()) <= 0; at.NextDay())
                ASSERT_EQ(DayList(grid, at), Sorted(at, at, c.dateOrder, c.amountOrder))
                    << c.what << ", " << int(at.month) << "/" << int(at.day);
        }
        // The six months from February to July begin and end with a month without records, so
        // empty periods at both ends are covered.
        HDBCalendarListRecordIDArray list(did, nullptr, viewID, Day(2026, 2, 3), c.sort.c_str(), 6);
        HDate first = Day(2026, 2, 1);
        for (int32_t month = 0; month < 6; ++month) {
            HDate last = first;
            last.day = static_cast<uint8_t>(first.GetDaysInMonth());
            ASSERT_EQ(MonthList(list, month), Sorted(first, last, c.dateOrder, c.amountOrder))
                << c.what << ", month index " << month;
            first.NextMonth(1);
        }
    }
}

TEST_F(HDBCalendarRecordIDArrayTest, TheCalendarSortKeepsOnlyADefinitionLedByTheDate)
{
    const auto part = [](uint32_t fid) { return HValue().SetInt(static_cast<int32_t>(fid)); };
    const std::string byDate = std::to_string(NewSortDefinition({part(day), part(amount)}, {1, 0}, 1, 2));
    // The lower-case "ctime" must match the view's "CTime" below.
    const std::string byCreation = std::to_string(NewSortDefinition({TextValue("ctime"), part(amount)}, {0, 0}, 1, 2));
    // The qualified name is needed because the local variable hides the fixture's member of the
    // same name.
    const std::string byAmount = std::to_string(DBIndexUpkeepTest::byAmount);
    const std::string dayText = std::to_string(day);
    // Answer 0 means the sort was kept, 1 that it was replaced: by the field's id as text, by "c"
    // for CTime or by "m" for MTime. A definition is kept only when its first part is the view's
    // own date. An id followed by "x" is not taken as that id.
    const struct {
        std::string sort;
        HValue dateFID;
        std::string becomes;
        int answer;
    } cases[] = {
        {byDate, part(day), byDate, 0},
        {byDate, TextValue("CTime"), "c", 1},
        {byCreation, TextValue("CTime"), byCreation, 0},
        {byCreation, TextValue("MTime"), "m", 1},
        {byAmount, part(day), dayText, 1},
        {byDate + "x", part(day), dayText, 1},
        {"", part(day), dayText, 1},
        {"m", TextValue("CTime"), "c", 1},
    };
    for (const auto& c : cases) {
        // PrepareCalendarSort rewrites the text it is given, so each case works on a copy.
        std::string sort = c.sort;
        EXPECT_EQ(PrepareCalendarSort(sort, did, c.dateFID), c.answer) << c.sort;
        EXPECT_EQ(sort, c.becomes) << c.sort;
    }
    // The date part of this definition is marked 1, falling. The next one rises, and so does the
    // plain "c".
    EXPECT_FALSE(IsCalendarSortForward(did, byDate));
    EXPECT_TRUE(IsCalendarSortForward(did, byCreation));
    EXPECT_TRUE(IsCalendarSortForward(did, "c"));
}

// Random records of three creators (some undated), random sorts led by the
// date or not, random query floors, read as the administrator, as a user
// who may read only the records he made, and as a guest. The model, from
// the rule alone: a period lists the records dated in it that the reader
// may read and the query lets through, in the sort's order (date, then the
// definition's next part, then the record number).
TEST_F(HDBCalendarRecordIDArrayTest, RandomRecordsSortsAndReadRightsAgreeWithTheModel)
{
    Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    HDBAccess* recordAccess = GetOrCreateAccess(Inner());
    // All rights on records are cleared first and then given back to a record's creator alone,
    // which is what makes the second user a reader of just his own records.
    recordAccess->SetAllBits(0);
    recordAccess->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
    const auto part = [](uint32_t fid) { return HValue().SetInt(static_cast<int32_t>(fid)); };
    struct SortCase {
        std::string sort;
        int dateOrder;   // 1 ascending, -1 descending
        int amountOrder; // 1, -1, or 0: by number only
    };
    // The last three sorts are expected to act as the date alone, rising: one led by the amount,
    // the date field's own id, and "c", which is not this view's date.
    const std::vector<SortCase> sorts = {
        {std::to_string(NewSortDefinition({part(day), part(amount)}, {0, 0}, 1, 2)), 1, 1},
        {std::to_string(NewSortDefinition({part(day), part(amount)}, {1, 1}, 1, 2)), -1, -1},
        {std::to_string(NewSortDefinition({part(day)}, {1}, 1, 2)), -1, 0},
        {std::to_string(NewSortDefinition({part(amount), part(day)}, {1, 0}, 1, 2)), 1, 0},
        {std::to_string(day), 1, 0},
        {"c", 1, 0},
    };
    std::mt19937 random(4512);
    // About 30 records a day: a grid's scan crosses pages of 1000.
    std::uniform_int_distribution<int> offset(0, 100);
    // With 31 possible amounts and about 30 records a day, equal dates and amounts are common,
    // which puts the record number to work as the last part of the order.
    std::uniform_int_distribution<int> amounts(0, 30);   // ties on purpose
    std::uniform_int_distribution<int> percent(0, 99);
    // Null stands for a record without a creator, which the creator-only reader must never see.
    HObject* const creators[] = {owner, second, nullptr};
    for (int i = 0; i < 3000; ++i) {
        HObject* creator = creators[percent(random) % 3];
        if (percent(random) < 4) {
            AddDated(nullptr, amounts(random), 0, creator);
            continue;
        }
        HDate date = Day(2026, 1, 20);
        // The offsets reach from January 20 to April 30, which the months 1 to 4 drawn below
        // cover.
        for (int step = offset(random); step > 0; --step)
            date.NextDay();
        AddDated(&date, amounts(random), 0, creator);
    }
    // The value in reads goes to the model as its creator filter, where 0 means no filter. That
    // cannot express a reader who sees nothing, hence the separate flag for the guest.
    const struct {
        const char* what;
        HObject* user;
        uint32_t reads;   // 0: every record
        bool none;
    } readers[] = {
        {"administrator", owner, 0, false},
        {"creator only", second, second->GetID(), false},
        {"guest", nullptr, 0, true},
    };
    std::uniform_int_distribution<int> months(1, 4);
    std::map<std::string, size_t> listed;   // the model is not empty for whom it should not be
    for (int round = 0; round < 12; ++round) {
        // Twelve rounds use the six sorts twice. As six is a multiple of three, a reader meets the
        // same two sorts each time: the administrator those at 0 and 3, the creator-only reader 1
        // and 4, the guest 2 and 5. Changing the number of sorts changes this pairing.
        const SortCase& sort = sorts[round % sorts.size()];
        const auto& reader = readers[round % 3];
        // Rounds 0, 4 and 8 have no query; the others draw a floor from 0 to 24, and a drawn 0
        // also means no query. Amounts go up to 30, so the highest floor still lets some through.
        const int32_t minimum = round % 4 == 0 ? 0 : percent(random) % 25;
        // The query is made before the user changes, while the owner is still the current user.
        HDBQuery* query = minimum ? AmountAtLeast(minimum) : nullptr;
        As(reader.user);
        const int month = months(random);
        const std::string what = std::string(reader.what) + ", sort " + sort.sort + ", from " +
                                 std::to_string(minimum) + ", month " + std::to_string(month);
        HDBCalendarRecordIDArray grid(did, query, viewID, Day(2026, month, 15), sort.sort.c_str());
        for (HDate at = grid.GetFirstDay(); at.Compare(grid.GetLastDay()) <= 0; at.NextDay()) {
            const std::vector<uint32_t> want =
                reader.none ? std::vector<uint32_t>{}
                            : Sorted(at, at, sort.dateOrder, sort.amountOrder, reader.reads, minimum);
            listed[reader.what] += want.size();
            ASSERT_EQ(DayList(grid, at), want) << what << ", day " << int(at.month) << "/" << int(at.day);
        }
        // One to four months, so a list may run past April into months that hold no records.
        const int32_t count = 1 + percent(random) % 4;
        HDBCalendarListRecordIDArray list(did, query, viewID, Day(2026, month, 3), sort.sort.c_str(), count);
        ASSERT_EQ(list.GetPeriodCount(), count) << what;
        HDate first = Day(2026, month, 1);
        for (int32_t index = 0; index < count; ++index) {
            HDate last = first;
            last.day = static_cast<uint8_t>(first.GetDaysInMonth());
            const std::vector<uint32_t> want =
                reader.none ? std::vector<uint32_t>{}
                            : Sorted(first, last, sort.dateOrder, sort.amountOrder, reader.reads, minimum);
            ASSERT_EQ(MonthList(list, index), want) << what << ", month index " << index;
            first.NextMonth(1);
        }
        // Back to the owner, so that the next round's query is not made as a guest or a restricted
        // user.
        As(owner);
    }
    // Comparing empty lists with empty lists would pass too; these floors make sure that both
    // readers had real lists to compare.
    EXPECT_GT(listed["administrator"], 1000u);
    EXPECT_GT(listed["creator only"], 200u);
}

// The makers keep what they made, read as the arrays made directly; a
// failed build (no such view) keeps nothing.
TEST_F(HDBCalendarRecordIDArrayTest, TheFactoriesKeepTheArraysTheyMake)
{
    const HDate date = Day(2026, 11, 3);
    const int32_t number = AddDated(&date, 5);
    auto& grids = HDBCalendarRecordIDArrayFactory::Get();
    auto& lists = HDBCalendarListRecordIDArrayFactory::Get();
    // The factories are shared and may already hold arrays, so the test compares growth and not
    // absolute counts.
    const size_t gridsBefore = grids.GetCount();
    const size_t listsBefore = lists.GetCount();
    // The factory keeps what it returns, so the test uses the pointers and does not delete them.
    HDBCalendarRecordIDArray* grid = grids.Create(did, nullptr, viewID, date, nullptr);
    HDBCalendarListRecordIDArray* list = lists.Create(did, nullptr, viewID, Day(2026, 10, 1), nullptr, 0);
    EXPECT_EQ(ThrownCode<HServerException>([&] { grids.Create(did, nullptr, 999999, date, nullptr); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { lists.Create(did, nullptr, 999999, date, nullptr, 2); }), 501);
    // Two calls were made on each factory, but the refused one must leave no entry, so each count
    // grows by one.
    EXPECT_EQ(grids.GetCount(), gridsBefore + 1);
    EXPECT_EQ(lists.GetCount(), listsBefore + 1);
    ASSERT_EQ(grid->GetRecordCount(date), 1);
    EXPECT_EQ(grid->GetRecordID(date, 0), static_cast<uint32_t>(number));
    EXPECT_EQ(list->GetPeriodCount(), 3) << "the view's date unit";
    // The list starts in October, so the record of November 3 is in the month with index 1.
    EXPECT_EQ(MonthList(*list, 1), std::vector<uint32_t>{static_cast<uint32_t>(number)});
}

} // namespace
