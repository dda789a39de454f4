// The event grid of a day: rounding to the grid unit, short events, events
// from the day before or into the next, all-day and banner events, blank
// cells, the trimming of blanks under wide events, spans, conflicts and
// percent positions; and random days against a model of columns and blank
// cells counted in minutes.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "QVObject/schedule/HCalendarEventTable.h"
#include "ScheduleTestSupport.h"
#include "objects/model/SharedValues.h"

namespace {

// What the table reads of an event: the names of the map's item view.
class FakeEvent : public HObject {
public:
    // Critical and regular become the numbers 1 or 0, since the table reads properties as HValue.
    // Start and end are kept as given, so a date-time, a bare time or an empty value reaches the
    // table unchanged.
    FakeEvent(uint32_t id, HValue start, HValue end, bool critical, bool regular)
        : m_id(id), m_start(start), m_end(end), m_critical(HValue().SetInt(critical)), m_regular(HValue().SetInt(regular))
    {
    }
    // Written out because the tests copy events: out of initializer lists, out of a table of cases
    // and into Put. The base starts anew as a plain HObject, and only the id and the four values
    // are carried over.
    FakeEvent(const FakeEvent& other)
        : HObject(), m_id(other.m_id), m_start(other.m_start), m_end(other.m_end), m_critical(other.m_critical),
          m_regular(other.m_regular)
    {
    }
    uint32_t GetID() const override { return m_id; }
    // Hands out pointers to this object's own members, so a result is good only as long as the
    // event lives. The names are compared exactly, upper and lower case included.
    const HValue* GetProperty(const char* name) override
    {
        const std::string key = name;
        if (key == "SetTime")
            return &m_start;
        if (key == "EndTime")
            return &m_end;
        if (key == "Critical")
            return &m_critical;
        if (key == "IsRegular")
            return &m_regular;
        // A name not listed above gets the shared null value, not a null pointer, so a caller can
        // ask the result IsEmpty() without testing the pointer first.
        return &HValue::GetNullValue();
    }

private:
    uint32_t m_id;
    HValue m_start, m_end, m_critical, m_regular;
};

// The midnight that opens this day is minute 0 for every number in these tests. The day before
// runs from -1440 to 0 and the next day begins at 1440.
const HDate kDay = Day(2024, 5, 13);

// The answers "true" are the process's one shared true value.
bool IsTrueValue(const HValue& value)
{
    // Compares addresses, not contents: another HValue that merely holds 1 would not pass.
    return &value == &GetTrueValue();
}

// Walks one day at a time, so month ends and leap years are left to HDate. At most one of the two
// loops runs, and 0 gives kDay itself.
HDate Offset(int days)
{
    HDate date = kDay;
    for (; days > 0; --days)
        date.NextDay();
    for (; days < 0; ++days)
        date.PrevDay();
    return date;
}

// Minutes from the table's midnight.
int64_t Minutes(const HDateTime& at)
{
    // Whole days are counted first and the clock time added, so a time on an earlier day comes out
    // negative: 23:00 on the day before is -1440 + 1380 = -60. The midnight that ends the day is
    // 1440.
    return int64_t(at.date.GetDayNumber() - kDay.GetDayNumber()) * 1440 + at.time.hour * 60 + at.time.minute;
}

// The inverse of Minutes. Integer division cuts toward zero, so negative minutes are rounded down
// by hand to keep the clock part between 0 and 1439. For -300, days is -(1739 / 1440) = -1 and
// rest is -300 + 1440 = 1140, which is 19:00 on the day before.
HValue DateTimeAt(int64_t minutes)
{
    const int64_t days = minutes >= 0 ? minutes / 1440 : -((-minutes + 1439) / 1440);
    const int64_t rest = minutes - days * 1440;
    return HValue().SetDateTime(At(Offset(int(days)), int(rest / 60), int(rest % 60)));
}

// An event with real clock times on both ends: Critical is set and IsRegular is not. Date-only
// events and repeating ones are built directly, with other flags.
FakeEvent Timed(uint32_t id, int64_t start, int64_t end)
{
    return FakeEvent(id, DateTimeAt(start), DateTimeAt(end), true, false);
}

// One cell of the grid in a form that can be compared and printed. Id 0 stands for a blank cell,
// so events in these tests are numbered from 1.
struct Cell {
    uint32_t id;
    int64_t start;
    int64_t end;
    // Compares id, start and end together. The vector comparisons use it, and so does the
    // std::find that looks up a cell's place in its column.
    bool operator==(const Cell&) const = default;
};

// Turns a layout into text with one line per column, so a failed comparison shows both grids
// readably. A column without cells still gives its own line, so a surplus column shows too.
std::string Describe(const std::vector<std::vector<Cell>>& columns)
{
    std::string text;
    for (const auto& column : columns) {
        for (const Cell& cell : column)
            text += std::to_string(cell.id) + ":" + std::to_string(cell.start) + "-" + std::to_string(cell.end) + " ";
        text += "|\n";
    }
    return text;
}

// Reads the columns from left to right and the items in the order the table holds them. Comparing
// the result therefore checks the order inside a column as well as the times.
std::vector<std::vector<Cell>> Layout(HCalendarEventTable& table)
{
    std::vector<std::vector<Cell>> columns;
    for (int32_t index = 0; index < table.GetCount(); ++index) {
        columns.emplace_back();
        for (const HCalendarEventTableItem* item : table.GetColumn(index).GetItems())
            columns.back().push_back(Cell{item->EventID, Minutes(item->SetTime), Minutes(item->EndTime)});
    }
    return columns;
}

// Each test gets its own table with the date already set, because PutEvent refuses an event while
// the table has no date.
struct EventTable : ::testing::Test {
    void SetUp() override { table.SetProperty("Date", HValue().SetDate(kDay)); }
    // Takes the event by value so that a temporary can be passed. The copy ends with the call;
    // what a test reads later comes from the table's own items.
    bool Put(FakeEvent event) { return table.PutEvent(event); }
    const HValue* Call(const char* method, std::initializer_list<HValue> values)
    {
        ScheduleArgs args(values);
        return table.Call(method, args);
    }
    HCalendarEventTable table;
};

// The first event runs 10:00-10:10 and the second begins at 10:15. Unextended they share a column.
// Extended, the first holds its place until 10:18 and pushes the second into a new column. The
// unit is 5 because with 30 both would be rounded to start at 10:00 and would collide either way.
TEST_F(EventTable, ShortEventsNeedTheirEighteenMinutesWhenExtended)
{
    for (int extend : {0, 1}) {
        HCalendarEventTable fresh;
        fresh.SetProperty("Date", HValue().SetDate(kDay));
        fresh.SetProperty("Unit", HValue().SetInt(5));
        fresh.SetProperty("ExtendShortEvent", HValue().SetInt(extend));
        FakeEvent first = Timed(1, 600, 610), second = Timed(2, 615, 660);
        ASSERT_TRUE(fresh.PutEvent(first));
        ASSERT_TRUE(fresh.PutEvent(second));
        EXPECT_EQ(fresh.GetCount(), extend ? 2 : 1);
    }
}

// No unit is set, so these numbers rest on the default of 30: starts go down and ends go up to a
// multiple of it. 10:10-10:40 becomes 600-660, and a zero-length event at 10:10 gets one unit,
// 600-630. Timed events are cut to the day, while the banner keeps its range of three days, -1440
// to 2880.
TEST_F(EventTable, EventsAreRoundedToTheUnit)
{
    const struct {
        FakeEvent event;
        // The expected cell, in minutes from the table's midnight.
        int64_t start, end;
    } cases[] = {
        {Timed(1, 610, 640), 600, 660},
        {Timed(2, 610, 610), 600, 630},
        {Timed(3, 23 * 60 + 40, 23 * 60 + 50), 23 * 60 + 30, 1440},
        {Timed(4, -300, 2000), 0, 1440},  // from the day before into the next
        {FakeEvent(5, HValue().SetDateTime({Offset(-1), HTime::None()}), HValue().SetDateTime({Offset(1), HTime::None()}),
                   false, false),
         -1440, 2880},  // a banner: from its first date to the day after its last
        {FakeEvent(6, TimeArg(Clock(9, 10)), TimeArg(Clock(9, 50)), true, true), 540, 600},
        {FakeEvent(7, DateTimeAt(700), HValue(), true, false), 690, 720},  // no end: one unit
    };
    // Each row is copied because the rows are const and reading an event goes through the
    // non-const GetProperty.
    for (auto c : cases) {
        HCalendarEventTable fresh;
        fresh.SetProperty("Date", HValue().SetDate(kDay));
        ASSERT_TRUE(fresh.PutEvent(c.event)) << c.event.GetID();
        // One column with one cell is the whole grid: an event never leaves a second piece or a
        // blank beside it here.
        EXPECT_EQ(Layout(fresh), (std::vector<std::vector<Cell>>{{Cell{c.event.GetID(), c.start, c.end}}}));
    }
}

TEST_F(EventTable, PropertiesAndRefusals)
{
    HCalendarEventTable undated;
    FakeEvent event = Timed(1, 600, 660);
    EXPECT_FALSE(undated.PutEvent(event));  // no date yet
    // Each of the three units is refused, and the table goes on with the one it had. The ids come
    // out as 107, 100 and 165, so the columns can be told apart.
    for (int unit : {7, 0, 65}) {
        table.SetProperty("Unit", HValue().SetInt(unit));
        ASSERT_TRUE(Put(Timed(unit + 100, 610, 620)));
    }
    // The unit stayed 30: 10:10 went to 10:00-10:30 each time, three columns.
    EXPECT_EQ(table.GetCount(), 3);
    // Events with the same start cannot share a column, so the third one put, 65 + 100 = 165,
    // stands alone in the third column.
    EXPECT_EQ(Layout(table)[2], (std::vector<Cell>{{165, 600, 630}}));
    // Through Call, a missing event or an unknown method is answered with an empty value, not with
    // an exception.
    EXPECT_TRUE(Call("PutEvent", {HValue()})->IsEmpty());
    EXPECT_TRUE(Call("NoSuchMethod", {})->IsEmpty());
    EXPECT_EQ(Call("Conflict", {})->GetInt(), -1);
    HCalendarEventTable empty;
    ScheduleArgs none{};
    EXPECT_EQ(empty.Call("Conflict", none)->GetInt(), -1);
    // An empty table answers the direct calls with exceptions, and of two different types: one for
    // asking the head, another for stepping past the end of a walk that has just begun.
    EXPECT_THROW(empty.GetHead(), HMemoryException);
    empty.GetIterator();
    EXPECT_THROW(empty.GetNext(), HInvalidArgumentException);
}

// The first row has its event outside the filled span, so 8:00-20:00 is all free: 12 hours in
// pieces of 30 minutes make 24 blanks. With -1 the free time stays in one piece, 480-1200. A blank
// unit of 7 produces no blanks at all, yet FillBlank still answers true.
TEST_F(EventTable, BlankCellsFillTheFreeTime)
{
    const struct {
        std::vector<std::pair<int64_t, int64_t>> events;
        int32_t blankUnit;
        size_t blanks;
        // When a column is given, it is compared in full and the blanks number of that row is not
        // looked at.
        std::vector<Cell> column;  // empty: only count the blanks
    } cases[] = {
        {{{21 * 60, 22 * 60}}, 30, 24, {}},
        {{{21 * 60, 22 * 60}}, -1, 1, {{0, 480, 1200}, {1, 1260, 1320}}},
        {{{6 * 60, 7 * 60}, {21 * 60, 22 * 60}}, -1, 1, {{1, 360, 420}, {0, 480, 1200}, {2, 1260, 1320}}},
        {{{550, 600}}, 30, 0, {{1, 540, 600}, {0, 600, 630}, {0, 630, 660}}},
        {{{21 * 60, 22 * 60}}, 7, 0, {{1, 1260, 1320}}},
    };
    for (const auto& c : cases) {
        HCalendarEventTable fresh;
        fresh.SetProperty("Date", HValue().SetDate(kDay));
        fresh.SetProperty("BlankUnit", HValue().SetInt(c.blankUnit));
        uint32_t id = 1;
        for (auto [start, end] : c.events) {
            FakeEvent event = Timed(id++, start, end);
            ASSERT_TRUE(fresh.PutEvent(event));
        }
        // Picks out the row whose event starts at 9:00 after rounding (550 goes down to 540). It
        // is filled over 9:00-11:00, which leaves 600-630 and 630-660 free; the other rows are
        // filled over 8:00-20:00.
        const bool small = c.column.size() == 3 && c.column[0].start == 540;
        ScheduleArgs args{IntArg(small ? 9 : 8), IntArg(small ? 11 : 20)};
        EXPECT_TRUE(IsTrueValue(*fresh.Call("FillBlank", args)));
        const std::vector<Cell> column = Layout(fresh)[0];
        if (c.column.empty())
            EXPECT_EQ(size_t(std::count_if(column.begin(), column.end(), [](const Cell& x) { return x.id == 0; })),
                      c.blanks);
        else
            EXPECT_EQ(column, c.column);
    }
    // Blanks go into columns that exist already. Without an event there is no column, so the fill
    // succeeds and adds nothing.
    HCalendarEventTable none;
    ScheduleArgs args{IntArg(8), IntArg(20)};
    none.SetProperty("Date", HValue().SetDate(kDay));
    EXPECT_TRUE(IsTrueValue(*none.Call("FillBlank", args)));
    EXPECT_EQ(none.GetCount(), 0);
    // A bound that cannot be read as a time gives an empty answer instead of true.
    ScheduleArgs bad{IntArg(8), TextArg("noon")};
    EXPECT_TRUE(none.Call("FillBlank", bad)->IsEmpty());
}

TEST_F(EventTable, AdjustTakesBlanksFromUnderWideEvents)
{
    // Column 0: 9-12; column 1: 9-10, then 10-11; column 2: 9-10. The
    // 10-11 event has nothing beside it in column 2 and spans both, so the
    // blank under it goes and the one after it starts at its end; 9-12
    // cannot widen at all.
    ASSERT_TRUE(Put(Timed(1, 540, 720)));
    ASSERT_TRUE(Put(Timed(2, 540, 600)));
    ASSERT_TRUE(Put(Timed(3, 540, 600)));
    ASSERT_TRUE(Put(Timed(4, 600, 660)));
    table.SetProperty("BlankUnit", HValue().SetInt(-1));
    // The third argument turns the trimming on. The random days below pass only the two bounds,
    // and there each blank stays under the wide events.
    ASSERT_TRUE(IsTrueValue(*Call("FillBlank", {IntArg(9), IntArg(12), IntArg(1)})));
    // Untrimmed, the blank of column 2 would be 600-720. Event 4 covers its first hour, so 660-720
    // is left.
    EXPECT_EQ(Describe(Layout(table)), Describe({{{1, 540, 720}},
                                                 {{2, 540, 600}, {4, 600, 660}, {0, 660, 720}},
                                                 {{3, 540, 600}, {0, 660, 720}}}));
    auto* wide = dynamic_cast<HCalendarEventTableItem*>(table.GetByID(4));
    // Event 4 covers its own column and the one to its right. The columns share 95 percent of the
    // width, so with the 3 passed here it gets 2 * 95 / 3, about 63.3.
    EXPECT_EQ(Call("GetRightSpan", {HValue().SetObject(wide)})->GetInt(), 2);
    EXPECT_DOUBLE_EQ(Call("GetWidth", {HValue().SetObject(wide), IntArg(3)})->GetDouble(), 2 * 95.0 / 3);
    // Event 1 runs until 12:00 in column 0, so both event 4 and the span 11:00-12:00 meet it and
    // the answer is 0. The span 13:00-14:00 lies after everything in the table and gives -1.
    EXPECT_EQ(Call("Conflict", {HValue().SetObject(wide)})->GetInt(), 0);
    EXPECT_EQ(Call("Conflict", {IntArg(13), IntArg(14)})->GetInt(), -1);
    EXPECT_EQ(Call("Conflict", {IntArg(11), IntArg(12)})->GetInt(), 0);
    // Only events count as a conflict to the right. Event 4 has none beside it in column 2, while
    // event 1 meets event 2 at 9:00.
    EXPECT_TRUE(Call("ConflictRight", {HValue().SetObject(wide)})->IsEmpty());
    auto* longOne = dynamic_cast<HCalendarEventTableItem*>(table.GetByID(1));
    EXPECT_TRUE(IsTrueValue(*Call("ConflictRight", {HValue().SetObject(longOne)})));
    EXPECT_TRUE(Call("IsLastColumn", {HValue().SetObject(&table.GetColumn(1))})->IsEmpty());
    EXPECT_TRUE(IsTrueValue(*Call("IsLastColumn", {HValue().SetObject(&table.GetColumn(2))})));
}

// GetSpan cuts the item to the given hours and counts units: 7:00-9:00 within 8-20 leaves one
// hour, two units of 30 minutes. An item may end exactly at the next midnight, as 19:00-24:00
// does, but one that ends at 1:00 on the next day gets an empty answer.
TEST_F(EventTable, ItemGeometry)
{
    HCalendarEventTableItem early(1, At(kDay, 7), At(kDay, 9));
    HCalendarEventTableItem late(2, At(kDay, 19), HDateTime{Offset(1), Clock(0)});
    HCalendarEventTableItem over(3, At(kDay, 19), HDateTime{Offset(1), Clock(1)});
    ScheduleArgs span{IntArg(8), IntArg(20), IntArg(30)};
    EXPECT_EQ(early.Call("GetSpan", span)->GetInt(), 2);
    EXPECT_EQ(late.Call("GetSpan", span)->GetInt(), 2);
    EXPECT_TRUE(over.Call("GetSpan", span)->IsEmpty());
    // A unit of 7, an end hour of 25 and a negative start hour are each refused with the number 0,
    // which differs from the empty answer for an item that runs past the day.
    for (const Values& bad : {Values{IntArg(8), IntArg(20), IntArg(7)}, Values{IntArg(8), IntArg(25), IntArg(30)},
                              Values{IntArg(-1), IntArg(20), IntArg(30)}}) {
        ScheduleArgs args(bad);
        EXPECT_EQ(early.Call("GetSpan", args)->GetInt(), 0);
    }
    ScheduleArgs height{IntArg(12), IntArg(2), IntArg(0)};
    EXPECT_DOUBLE_EQ(early.Call("GetHeight", height)->GetDouble(), 2.5);
    ScheduleArgs top{IntArg(12), IntArg(1), IntArg(2), IntArg(1)};
    EXPECT_DOUBLE_EQ(early.Call("GetTop", top)->GetDouble(), 12.5);
    EXPECT_TRUE(IsTrueValue(*early.GetProperty("IsValid")));
    EXPECT_EQ(early.GetProperty("IsBlank")->GetInt(), 0);
}

// The model: minutes from the table's midnight; an event is rounded to the
// unit (a zero-length one takes one unit), goes into the first column where
// nothing overlaps it (a short one lasting 18 minutes, or to the full hour),
// and blank cells cover what the events leave free of [from, to), cut at
// the multiples of the blank unit.
bool ModelShort(const Cell& c)
{
    // Applied to cells already rounded. These are at least one unit long, so with units of 30 or
    // 60 none is short; with 15 a cell of 600-615 is. A cell that reaches outside the day never
    // counts as short.
    return c.end - c.start < 18 && c.end <= 1440 && c.start >= 0;
}

int64_t ModelShortEnd(const Cell& c)
{
    // Start 600 gives min(618, 660) = 618, and start 650 gives min(668, 660) = 660. The result can
    // lie before the cell's own end, as for 650-665, so ModelOverlap tests the real end too.
    return std::min(c.start + 18, (c.start / 60 + 1) * 60);
}

// Cells that only touch do not overlap, but an equal start always does. Only the earlier of the
// two can be extended: 600-610 against 615-630 is free by the plain ends and taken once the first
// lasts until 618.
bool ModelOverlap(const Cell& a, const Cell& b, bool extend)
{
    if (a.start == b.start)
        return true;
    if (a.start < b.start)
        return a.end > b.start || (extend && ModelShort(a) && ModelShortEnd(a) > b.start);
    return a.start < b.end || (extend && ModelShort(b) && a.start < ModelShortEnd(b));
}

TEST_F(EventTable, RandomDaysAgreeWithTheModel)
{
    // The seed is fixed, so a failing round comes back on the next run. Another standard library
    // may draw other days from the same seed, because the distribution's method is left to the
    // implementation.
    std::mt19937 random(513);
    // Both ends are included: pick(0, 4) can index all five units.
    auto pick = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    for (int round = 0; round < 300; ++round) {
        const int units[] = {5, 10, 15, 30, 60};
        const int unit = units[pick(0, 4)];
        const bool extend = pick(0, 1) == 1;
        HCalendarEventTable fresh;
        fresh.SetProperty("Date", HValue().SetDate(kDay));
        fresh.SetProperty("Unit", HValue().SetInt(unit));
        fresh.SetProperty("ExtendShortEvent", HValue().SetInt(extend));
        std::vector<std::vector<Cell>> model;
        std::vector<Cell> events;
        const int count = pick(1, 12);
        for (int n = 0; n < count; ++n) {
            const uint32_t id = uint32_t(n + 1);
            // Half of the starts are spread over the whole day and half are crowded into
            // 8:00-12:59, so that many events overlap and several columns build up.
            int64_t start = pick(0, 1) ? pick(0, 1439) : pick(8, 12) * 60 + pick(0, 59);
            // Many short ones, so that the 18-minute rule matters.
            int64_t end = start + (pick(0, 1) ? pick(1, 20) : pick(1, 240));
            // Each of the shapes 0 to 5 comes up about once in ten; the rest stay plain timed
            // events.
            const int shape = pick(0, 9);
            if (shape == 0)
                end = start;  // zero length
            else if (shape == 1)
                start -= pick(1, 2000);  // from an earlier day
            else if (shape == 2)
                end += pick(1440, 3000);  // into a later day
            Cell cell;
            // The last date is included, so the cell ends at the midnight after it: first -2 and
            // last 1 give -2880 to 2880. Such cells are not cut to the day, unlike timed ones.
            if (shape == 3 || shape == 4) {  // all day, or a banner over several days
                const int first = shape == 3 ? 0 : -pick(0, 3);
                const int last = shape == 3 ? 0 : pick(0, 3);
                FakeEvent event(id, HValue().SetDateTime({Offset(first), HTime::None()}),
                                HValue().SetDateTime({Offset(last), HTime::None()}), false, false);
                ASSERT_TRUE(fresh.PutEvent(event));
                cell = Cell{id, first * 1440, (last + 1) * 1440};
            } else if (shape == 5 && end <= 1440) {  // a repeating event's times
                HTime endTime = HTime::None();
                endTime.Set(int(end / 60), int(end % 60), 0, 0);
                FakeEvent event(id, TimeArg(Clock(int(start / 60), int(start % 60))), TimeArg(endTime), true, true);
                ASSERT_TRUE(fresh.PutEvent(event));
                cell = Cell{id, start, end};
            } else {
                FakeEvent event = Timed(id, start, end);
                ASSERT_TRUE(fresh.PutEvent(event));
                cell = Cell{id, std::max<int64_t>(start, 0), std::min<int64_t>(end, 1440)};
            }
            // Taken before the rounding changes the start. A zero-length event at 10:00 would
            // otherwise round to 600-600 and vanish, since rounding adds nothing to a multiple of
            // the unit.
            const bool empty = cell.start == cell.end;
            // Adding 1440 keeps the remainder from going negative for banners that begin on an
            // earlier day. Each unit divides 1440, so the shift does not alter the result: 610
            // with unit 30 loses 2050 % 30 = 10.
            cell.start = cell.start - ((cell.start % 1440) + 1440) % unit;
            // The end is above zero in every shape, so plain integer division rounds it up
            // correctly: 640 becomes 669 / 30 * 30 = 660.
            cell.end = empty ? cell.start + unit : (cell.end + unit - 1) / unit * unit;
            events.push_back(cell);
            auto fits = [&](const std::vector<Cell>& column) {
                return std::none_of(column.begin(), column.end(),
                                    [&](const Cell& other) { return ModelOverlap(other, cell, extend); });
            };
            // First fit from the left, and an event once placed is never moved. The grid therefore
            // depends on the order of putting, which is the same for the table and the model.
            auto column = std::find_if(model.begin(), model.end(), fits);
            if (column == model.end())
                model.push_back({cell});
            else
                column->push_back(cell);
        }
        // Two cells in one column cannot have the same start, because an equal start counts as an
        // overlap. The sorted order is therefore unique.
        for (auto& column : model)
            std::sort(column.begin(), column.end(), [](const Cell& a, const Cell& b) { return a.start < b.start; });
        ASSERT_EQ(Describe(Layout(fresh)), Describe(model)) << "round " << round << " unit " << unit;

        // Right spans: columns to the right until one holds an event overlapping.
        for (size_t c = 0; c < model.size(); ++c) {
            // The last argument of ModelOverlap is true here even when the table does not extend
            // short events: the right span always counts a short event with its extended end. The
            // span starts at 1 for the event's own column.
            for (const Cell& cell : model[c]) {
                int32_t span = 1;
                for (size_t right = c + 1; right < model.size(); ++right, ++span) {
                    if (std::any_of(model[right].begin(), model[right].end(),
                                    [&](const Cell& other) { return ModelOverlap(other, cell, true); }))
                        break;
                }
                // The layouts have just been found equal, so the index of a cell in the model's
                // column is also the index of its item in the table's column.
                const auto* item = fresh.GetColumn(c).GetItems()[size_t(
                    std::find(model[c].begin(), model[c].end(), cell) - model[c].begin())];
                EXPECT_EQ(fresh.GetRightSpan(*item), span) << "round " << round;
            }
        }

        const int blankUnits[] = {-1, 15, 30, 60};
        const int blankUnit = blankUnits[pick(0, 3)];
        // The span starts on a half hour between 0:00 and 12:30 and lasts at least 30 minutes. The
        // latest start plus 12 hours would be 1470, hence the cap at 1440, which DateTimeAt writes
        // as 0:00 on the next day.
        const int from = pick(0, 12) * 60 + pick(0, 1) * 30;
        const int to = std::min(from + pick(1, 24) * 30, 1440);
        fresh.SetProperty("BlankUnit", HValue().SetInt(blankUnit));
        ScheduleArgs bounds{HValue().SetDateTime(At(kDay, from / 60, from % 60)), DateTimeAt(to)};
        ASSERT_TRUE(IsTrueValue(*fresh.Call("FillBlank", bounds)));
        for (auto& column : model) {
            std::vector<Cell> blanks;
            for (int minute = from; minute < to; ++minute) {
                const bool busy = std::any_of(column.begin(), column.end(), [&](const Cell& cell) {
                    return cell.id != 0 && cell.start <= minute && minute < cell.end;
                });
                if (busy)
                    continue;
                // Cuts fall on multiples counted from midnight, not from the start of the span.
                // With a blank unit of 60 and a start at 9:30, the first blank is 570-600 and the
                // next 600-660.
                const bool cut = blankUnit != -1 && minute % blankUnit == 0;
                // A blank grows only while the minutes follow each other. After an event the last
                // blank ends earlier than this minute, so a new one begins even without a cut.
                if (!blanks.empty() && blanks.back().end == minute && !cut)
                    ++blanks.back().end;
                else
                    blanks.push_back(Cell{0, minute, minute + 1});
            }
            column.insert(column.end(), blanks.begin(), blanks.end());
            std::sort(column.begin(), column.end(), [](const Cell& a, const Cell& b) { return a.start < b.start; });
        }
        ASSERT_EQ(Describe(Layout(fresh)), Describe(model))
            << "round " << round << " blanks of " << blankUnit << " over " << from << "-" << to;
    }
}

} // namespace

namespace {

// Collects the ids in the order of the walk. A blank contributes 0, which is how the rows below
// can show where blanks stand.
std::vector<uint32_t> Ids(HObject* list)
{
    std::vector<uint32_t> ids;
    HCollection* items = InterfaceOf<HCollection>(list);
    for (HIterator* walk = items->GetIterator(); walk->HasNext();)
        ids.push_back(walk->GetNext()->GetID());
    return ids;
}

// The column holds event 1 from 8:30, a blank 10:00-10:30, event 2 and a blank 11:00-12:00. The
// first two arguments bound the whole grid and the next two name one row; without a row,
// everything in the grid is listed. Event 1 began before 9:00, so only the first row can show it.
// In the last row of the table, a date alone stands for its midnight, here the end of the day.
TEST_F(EventTable, RowSetsListTheItemsStartingInARow)
{
    ASSERT_TRUE(Put(Timed(1, 510, 600)));  // 8:30-10:00
    ASSERT_TRUE(Put(Timed(2, 630, 660)));  // 10:30-11:00
    table.SetProperty("BlankUnit", HValue().SetInt(-1));
    ASSERT_TRUE(IsTrueValue(*Call("FillBlank", {IntArg(9), IntArg(12)})));
    HCalendarEventTableColumn& column = table.GetColumn(0);
    const struct {
        Values args;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{IntArg(9), IntArg(12)}, {1, 0, 2, 0}},
        {{IntArg(9), IntArg(12), IntArg(9), IntArg(10)}, {1}},  // the first row lists what runs into it
        {{IntArg(9), IntArg(12), IntArg(10), IntArg(11)}, {0, 2}},
        {{TextArg("tm.9.0.0"), TextArg("da.2024.5.14"), TextArg("dt.2024.5.13.11.0.0"), IntArg(24)}, {0}},
    };
    for (const auto& c : cases) {
        ScheduleArgs args(c.args);
        const HValue* set = column.Call("GetRowSet", args);
        ASSERT_NE(set->GetObject(), nullptr);
        EXPECT_EQ(Ids(set->GetObject()), c.ids);
    }
    // One bound alone, a text that is no time, an hour past 24 and a timestamp are refused with an
    // empty value, not with an empty list.
    for (const Values& bad : {Values{IntArg(9)}, Values{IntArg(9), TextArg("noon")}, Values{IntArg(9), IntArg(25)},
                              Values{HValue().SetTimeStamp(1700000000), IntArg(12)}}) {
        ScheduleArgs args(bad);
        EXPECT_TRUE(column.Call("GetRowSet", args)->IsEmpty());
    }
    // GetPrev works on the order within the column, blanks included: before the blank comes event
    // 1, and before event 1 nothing.
    ScheduleArgs second{HValue().SetObject(column.GetItems()[1])};
    EXPECT_EQ(column.Call("GetPrev", second)->GetObject(), column.GetItems()[0]);
    ScheduleArgs first{HValue().SetObject(column.GetItems()[0])};
    EXPECT_TRUE(column.Call("GetPrev", first)->IsEmpty());
    EXPECT_EQ(column.GetProperty("index")->GetInt(), 0);
    EXPECT_TRUE(table.ContainsID(2));
    EXPECT_FALSE(table.ContainsID(3));
}

// The answer is false only when a blank follows directly or when the item already ends at the
// bound. Free time with no blank in it still counts as a conflict: 9:00-10:00 with the bound at
// 12:00 and nothing below gives true.
TEST_F(EventTable, ConflictBelowLooksAtTheCellAfterTheItem)
{
    const struct {
        std::vector<std::pair<int64_t, int64_t>> events;
        int32_t fillTo;  // 0: no blanks
        int32_t until;
        bool below;
    } cases[] = {
        {{{540, 600}, {600, 660}}, 0, 12, true},  // an event right below
        {{{540, 600}}, 11, 12, false},            // a blank right below
        {{{540, 600}, {630, 660}}, 0, 12, true},  // a gap below
        {{{540, 600}}, 0, 10, false},             // nothing below, ends at the bound
        {{{540, 600}}, 0, 12, true},
    };
    for (const auto& c : cases) {
        HCalendarEventTable fresh;
        fresh.SetProperty("Date", HValue().SetDate(kDay));
        fresh.SetProperty("BlankUnit", HValue().SetInt(-1));
        uint32_t id = 1;
        for (auto [start, end] : c.events) {
            FakeEvent event = Timed(id++, start, end);
            ASSERT_TRUE(fresh.PutEvent(event));
        }
        // Without this call the free time below an event has no cell, which is what tells the gap
        // rows from the row with a blank.
        if (c.fillTo) {
            ScheduleArgs fill{IntArg(9), IntArg(c.fillTo)};
            fresh.Call("FillBlank", fill);
        }
        // Event 1 is the first one put in every row, so the question is always asked of the
        // topmost event.
        ScheduleArgs args{HValue().SetObject(fresh.GetByID(1)), IntArg(c.until)};
        EXPECT_EQ(IsTrueValue(*fresh.Call("ConflictBelow", args)), c.below) << c.events.size() << " " << c.until;
    }
}

} // namespace
