// The totaling tree and its cross table: random records through the tree
// compared with the GROUP BY of an in-memory SQLite table holding the same
// values (the reference: SQLite's own COUNT, SUM, MIN and MAX), key
// normalisation of dates, separate items of a check-box list, the span
// arithmetic, the printed forms, the child limits and the three sorts.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "db/totals/TotalingTestSupport.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/totals/HDBTotalingTree.h"
#include "objects/model/HArgs.h"
#include "objects/model/HRecord.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"

namespace {

// The order of these values matters: the trees are built in a loop from kTotal to kCount and
// pushed in that order, so trees[type] is the tree of that type.
enum { kTotal, kAve, kMax, kMin, kCount };

// What SQLite answers for one group or cell.
struct Expected {
    // The defaults describe a cell with no records, which is what checkCells compares against when
    // SQLite returned no row for a combination.
    long records = 0;
    long withValue = 0;
    // False when SUM is NULL, that is, when no record of the group carries a value. MIN and MAX
    // are NULL then too and read as 0, so sum, min and max mean something only while this is true.
    bool hasSum = false;
    double sum = 0, min = 0, max = 0;
};

// The format has to contain a * for the precision, because decimals is passed before the value.
// For example 5.0 / 3 with "%.*f" and 1 decimal gives "1.7".
std::string Format(const char* format, double value, int decimals)
{
    char text[128];
    std::snprintf(text, sizeof text, format, decimals, value);
    return text;
}

// The printed total the requirement gives for each type, from SQLite's
// aggregates: Ave one decimal more, Count as an integer, empty as none.
std::string ExpectedText(const Expected& e, int type, int decimals)
{
    // Only the Count case ignores hasSum: it counts records, with or without a value, so a group
    // of empty values still prints a number and not "<null>".
    switch (type) {
    case kCount:
        return std::to_string(e.records);
    case kTotal:
        return e.hasSum ? Format("%.*f", e.sum, decimals) : "<null>";
    case kAve:
        // The divisor is the number of records with a value, not the number of records. An empty
        // value and a 3 give 3.0, not 1.5. A sum exists only if at least one value does, so
        // withValue is not 0 here.
        return e.hasSum ? Format("%.*f", e.sum / e.withValue, decimals + 1) : "<null>";
    case kMax:
        return e.hasSum ? Format("%.*f", e.max, decimals) : "<null>";
    default:
        return e.hasSum ? Format("%.*f", e.min, decimals) : "<null>";
    }
}

// Gives an empty value the same text as ExpectedText does, so a missing total cannot be mistaken
// for a total of 0 or for an empty string.
std::string Shown(const HValue& value) { return value.GetTag() == HValue::kEmpty ? "<null>" : value.GetString(); }

// Owns one SQLite connection for the length of a test. A statement from Prepare belongs to the
// caller and must be finalized before this object is destroyed, because sqlite3_close refuses to
// close a connection that still has statements.
class Sql {
public:
    Sql() { sqlite3_open(":memory:", &m_db); }
    ~Sql() { sqlite3_close(m_db); }
    // A failing ASSERT leaves only this function, not the calling test, so the test goes on after
    // the failure has been recorded.
    void Run(const std::string& sql) { ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db); }
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
        // function that returns one. On an SQL error the caller gets a null statement.
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        return statement;
    }
    // Key text (columns before the aggregates joined with "|") to aggregates:
    // COUNT(*), COUNT(v), SUM(v), MIN(v), MAX(v) as the last five columns.
    std::map<std::string, Expected> Groups(const std::string& sql)
    {
        std::map<std::string, Expected> result;
        sqlite3_stmt* statement = Prepare(sql);
        // What remains after the five aggregates are the key columns. "SELECT g1, g2, COUNT(*),
        // ..." has 7 columns, so keys is 2 and the aggregates are read from columns 2 to 6.
        const int keys = sqlite3_column_count(statement) - 5;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string key;
            for (int k = 0; k < keys; ++k) {
                // SQLite converts an integer key to text here, so group 3 below "apple" becomes
                // "apple|3". The test builds its lookup keys in the same form with std::to_string.
                const unsigned char* text = sqlite3_column_text(statement, k);
                key += std::string(k ? "|" : "") + (text ? reinterpret_cast<const char*>(text) : "");
            }
            Expected& e = result[key];
            e.records = sqlite3_column_int64(statement, keys);
            e.withValue = sqlite3_column_int64(statement, keys + 1);
            // The type is asked before the column is read as a double, since SQLite leaves the
            // reported type undefined once a value has been converted.
            e.hasSum = sqlite3_column_type(statement, keys + 2) != SQLITE_NULL;
            e.sum = sqlite3_column_double(statement, keys + 2);
            e.min = sqlite3_column_double(statement, keys + 3);
            e.max = sqlite3_column_double(statement, keys + 4);
        }
        sqlite3_finalize(statement);
        return result;
    }
    sqlite3* m_db = nullptr;
};

// Each test feeds its trees from one HRecord that is overwritten for every added record. A field
// keeps its last value until it is set again, so a test has to set each field that should differ
// between two records.
class HDBTotalingTreeTest : public DBTotalingTest {
protected:
    void SetUp() override
    {
        // The base class must be set up first, because the record is created in its store. If the
        // ASSERT below fails, GoogleTest skips the test body, so tests may use record without a
        // null check.
        DBTotalingTest::SetUp();
        record = dynamic_cast<HRecord*>(store->CreateObject(HDBRecord::kClassName));
        ASSERT_NE(record, nullptr);
    }
    void Set(const char* field, const HValue& value) { record->SetValue(ids.at(field), value); }
    void Add(HDBTotalingTree& tree, const std::vector<HValue>& items)
    {
        // Starts as null for each record. The cross table is called first and is handed the same
        // variable that the tree's call receives next; for a tree without a cross table it is
        // still null at that point.
        HDBTotalingHTreeNode* column = nullptr;
        if (HDBTotalingCrossTable* cross = tree.GetCrossTable())
            cross->AddRecord(inner, record, items, column);
        tree.AddRecord(inner, record, items, column);
    }
    // Turns a key without a value into an empty text, which is how the SQLite table stores the
    // same group.
    static std::string KeyText(const HDBTotalingTreeNode& node)
    {
        const HValue& key = node.GetKey();
        return key.IsEmpty() ? "" : key.GetString();
    }
    HRecord* record = nullptr;
};

// Values for 100,000 records: a select group with empty values, a number
// group with missing values, a radio cross field and a number value that is
// missing now and then; one tree per totaling type, all five against one
// SQLite table.
TEST_F(HDBTotalingTreeTest, HundredThousandRecordsEqualSQLiteGroupBy)
{
    // The fixed seed gives the same records on every run and platform. The numbers are reduced
    // with % because the standard distributions may yield different results from one library to
    // another.
    std::mt19937 random(46);
    // The texts cover the empty group, upper and lower case, multi-byte characters and a comma.
    // "date,fig" has to stay one key, since separate items are not switched on here.
    const char* selects[] = {"", "apple", "Banana", "cherry", "日本", "date,fig"};
    const char* radios[] = {"", "north", "south", "east"};
    Sql sql;
    sql.Run("CREATE TABLE r (g1 TEXT, g2 INTEGER, c TEXT, v INTEGER)");
    sql.Run("BEGIN");
    sqlite3_stmt* insert = sql.Prepare("INSERT INTO r VALUES (?, ?, ?, ?)");

    std::vector<HDBTotalingTree*> trees;
    for (int type = kTotal; type <= kCount; ++type) {
        // The last argument asks for a cross table, which the GetCrossTable call below relies on.
        // Levels count from 1: Select and CountButton form the rows as g1 and g2, and Radio forms
        // the columns as c.
        auto* tree = CreateTotalingTree(ids["Number"], type, true);
        tree->SetSubFieldID(1, Id(ids["Select"]));
        tree->SetSubFieldID(2, Id(ids["CountButton"]));
        tree->GetCrossTable()->SetSubFieldID(1, Id(ids["Radio"]));
        trees.push_back(tree);
    }
    for (int n = 0; n < 100000; ++n) {
        const char* select = selects[random() % 6];
        const bool noGroup2 = random() % 10 == 0;
        // The cast comes before the subtraction because random() is unsigned: 3 - 5 would wrap to
        // a huge number. The range is -5 to 34 and contains 0, so records without a count value
        // share a group with real zeros.
        const int group2 = static_cast<int>(random() % 40) - 5;
        const char* radio = radios[random() % 4];
        const bool noValue = random() % 7 == 0;
        // The remainder lies between 0 and 20000, which gives values from -10000 to 10000.
        // Negative sums, minima and maxima therefore occur too.
        const int value = static_cast<int>(random() % 20001) - 10000;
        // An empty select is sometimes no value at all, sometimes an empty
        // text: both are the one empty group.
        Set("Select", *select || random() % 2 ? HValue().SetString(select) : HValue());
        // A count button without value counts as 0.
        Set("CountButton", noGroup2 ? HValue() : HValue().SetInt(group2));
        Set("Radio", HValue().SetString(radio));
        // An empty item matches the NULL bound below: the record is counted in its groups but adds
        // nothing to the sum, minimum, maximum or average.
        const HValue item = noValue ? HValue() : HValue().SetInt(value);
        // The empty select is bound as an empty text even when the record holds no value at all. A
        // NULL would make a second group in SQLite, while the tree is expected to make one.
        sqlite3_bind_text(insert, 1, select, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 2, noGroup2 ? 0 : group2);
        sqlite3_bind_text(insert, 3, radio, -1, SQLITE_TRANSIENT);
        if (noValue)
            sqlite3_bind_null(insert, 4);
        else
            sqlite3_bind_int(insert, 4, value);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        // A statement that has been stepped must be reset before new values can be bound;
        // otherwise the binds of the next round fail.
        sqlite3_reset(insert);
        // The same record goes into the five trees, so they differ only in how they total it. The
        // single item has index 0, the index passed to GetTotalingValueStr below.
        for (HDBTotalingTree* tree : trees)
            Add(*tree, {item});
    }
    sqlite3_finalize(insert);
    sql.Run("COMMIT");
    const std::string aggregates = ", COUNT(*), COUNT(v), SUM(v), MIN(v), MAX(v) FROM r";
    // The constant 'all' fills the key column that Groups expects before the aggregates. Without
    // GROUP BY the query returns exactly one row, stored under that key.
    auto all = sql.Groups("SELECT 'all'" + aggregates);
    auto level1 = sql.Groups("SELECT g1" + aggregates + " GROUP BY g1");
    auto level2 = sql.Groups("SELECT g1, g2" + aggregates + " GROUP BY g1, g2");
    auto columns = sql.Groups("SELECT c" + aggregates + " GROUP BY c");
    auto cells1 = sql.Groups("SELECT g1, c" + aggregates + " GROUP BY g1, c");
    // The keys have three parts such as "apple|3|north". checkCells builds the same text from the
    // row prefix and the column key.
    auto cells2 = sql.Groups("SELECT g1, g2, c" + aggregates + " GROUP BY g1, g2, c");
    // The children in ascending key order, as SQLite orders the same keys.
    std::vector<std::string> keyOrder;
    // std::map walks its keys in byte order, which is also SQLite's default text order. Upper case
    // comes before lower case, so "Banana" is expected before "apple", and the empty group comes
    // first.
    for (const auto& [key, e] : level1)
        keyOrder.push_back(key);

    for (int type = kTotal; type <= kCount; ++type) {
        HDBTotalingTree& tree = *trees[type];
        HDBTotalingCrossTable& cross = *tree.GetCrossTable();
        SCOPED_TRACE("type " + std::to_string(type));
        EXPECT_EQ(tree.GetRecordCount(), 100000);
        EXPECT_EQ(Shown(tree.GetTotalingValueStr(0)), ExpectedText(all["all"], type, 0));
        EXPECT_EQ(Shown(cross.GetTotalingValueStr(0)), "<null>") << "the cross table keeps no totals of its own";
        ASSERT_EQ(cross.GetChildCount(), static_cast<int32_t>(columns.size()));
        for (int32_t c = 0; c < cross.GetChildCount(); ++c) {
            HDBTotalingTreeNode& column = *cross.GetChild(c);
            // operator[] creates an Expected with 0 records for an unknown key, so an unexpected
            // column shows up as a failed comparison and not as a crash.
            const Expected& e = columns[KeyText(column)];
            EXPECT_EQ(column.GetRecordCount(), e.records) << "column " << KeyText(column);
            EXPECT_EQ(Shown(column.GetTotalingValueStr(0)), ExpectedText(e, type, 0)) << "column " << KeyText(column);
        }
        // This has to be an ASSERT, because keyOrder[i] is read without a range check in the loop
        // and has exactly level1.size() entries.
        ASSERT_EQ(tree.GetChildCount(), static_cast<int32_t>(level1.size()));
        for (int32_t i = 0; i < tree.GetChildCount(); ++i) {
            HDBTotalingTreeNode& row = *tree.GetChild(i);
            const std::string g1 = KeyText(row);
            EXPECT_EQ(g1, keyOrder[i]) << "children ascending by key";
            EXPECT_EQ(row.GetRecordCount(), level1[g1].records) << g1;
            EXPECT_EQ(Shown(row.GetTotalingValueStr(0)), ExpectedText(level1[g1], type, 0)) << g1;
            // Compares one row with every column of the cross table, including combinations that
            // no record has. Cells are addressed by grid index, column first and row second, not
            // by the position among the children.
            auto checkCells = [&](HDBTotalingTreeNode& node, const std::string& prefix,
                                  std::map<std::string, Expected>& cells) {
                for (int32_t c = 0; c < cross.GetChildCount(); ++c) {
                    HDBTotalingTreeNode& column = *cross.GetChild(c);
                    const std::string key = prefix + "|" + KeyText(column);
                    // find is used so that looking up a missing combination does not add an entry
                    // to the map of expected cells.
                    const auto found = cells.find(key);
                    const Expected e = found == cells.end() ? Expected{} : found->second;
                    EXPECT_EQ(cross.GetCellCount(column.GetGridIndex(), node.GetGridIndex()), e.records) << key;
                    // Needed for the Count type, for which ExpectedText would print "0". A cell
                    // without records is expected to hold no value, whatever the type is.
                    const std::string expected = e.records == 0 ? "<null>" : ExpectedText(e, type, 0);
                    EXPECT_EQ(Shown(cross.GetCellValueStr(column.GetGridIndex(), node.GetGridIndex())), expected)
                        << key;
                }
            };
            checkCells(row, g1, cells1);
            // Lies below the smallest key, -5, so the first child passes. The comparison is
            // strict, so two children with the same number would fail as well.
            double previous = -1e9;
            for (int32_t j = 0; j < row.GetChildCount(); ++j) {
                HDBTotalingTreeNode& sub = *row.GetChild(j);
                const double g2 = sub.GetKey().GetDouble();
                EXPECT_LT(previous, g2) << "numbers ascending by value";
                previous = g2;
                const std::string key = g1 + "|" + std::to_string(sub.GetKey().GetInt());
                // Stops before level2[key] could insert an unknown key. Such an entry would also
                // be counted in expectedChildren further down.
                ASSERT_TRUE(level2.count(key)) << key;
                EXPECT_EQ(sub.GetRecordCount(), level2[key].records) << key;
                EXPECT_EQ(Shown(sub.GetTotalingValueStr(0)), ExpectedText(level2[key], type, 0)) << key;
                checkCells(sub, key, cells2);
            }
            int32_t expectedChildren = 0;
            // rfind with position 0 tests for a prefix. The "|" belongs to it so that a key is
            // matched as a whole: for the empty group the prefix is just "|", which fits only keys
            // with an empty first part.
            for (const auto& [key, e] : level2)
                expectedChildren += key.rfind(g1 + "|", 0) == 0;
            EXPECT_EQ(row.GetChildCount(), expectedChildren) << g1;
        }
    }
}

// With separate items a record with several checked items is counted under
// each; without, its items make one key. The reference is SQLite over a
// table of (record, item) pairs.
TEST_F(HDBTotalingTreeTest, CheckBoxListSeparateItemsEqualSQLiteJoin)
{
    std::mt19937 random(7);
    const char* items[] = {"a", "b", "c", "d"};
    Sql sql;
    sql.Run("CREATE TABLE r (id INTEGER, joined TEXT, v INTEGER)");
    sql.Run("CREATE TABLE item (id INTEGER, g TEXT)");
    // Built without a cross table. The two trees get the same records and differ only in the
    // separate-items flag of level 1.
    auto* separate = CreateTotalingTree(ids["Number"], kTotal, false);
    separate->SetSubFieldID(1, Id(ids["CheckBoxList"]));
    separate->SetSubSeparateItems(1, 1);
    auto* together = CreateTotalingTree(ids["Number"], kTotal, false);
    together->SetSubFieldID(1, Id(ids["CheckBoxList"]));
    sql.Run("BEGIN");
    for (int n = 0; n < 5000; ++n) {
        std::string joined;
        // Each item is checked in about one of three records and in a fixed order, so a set of
        // items has a single spelling: "a,c" occurs, "c,a" does not. The joined texts can form at
        // most 16 keys.
        for (const char* item : items)
            if (random() % 3 == 0) {
                joined += (joined.empty() ? "" : ",") + std::string(item);
                // A record with nothing checked gets no row here, so the join has no group for it.
                // The separate tree must have no child for it either, while the other tree keeps
                // an empty key.
                sql.Run("INSERT INTO item VALUES (" + std::to_string(n) + ", '" + item + "')");
            }
        const int value = static_cast<int>(random() % 1000);
        sql.Run("INSERT INTO r VALUES (" + std::to_string(n) + ", '" + joined + "', " + std::to_string(value) + ")");
        Set("CheckBoxList", HValue().SetString(joined.c_str()));
        Add(*separate, {HValue().SetInt(value)});
        Add(*together, {HValue().SetInt(value)});
    }
    sql.Run("COMMIT");
    const std::string aggregates = ", COUNT(*), COUNT(v), SUM(v), MIN(v), MAX(v) FROM ";
    // The join repeats a record's value for each of its items: a record with "a,c" and value 10
    // adds 10 to both a and c.
    auto bySeparate = sql.Groups("SELECT g" + aggregates + "item JOIN r USING (id) GROUP BY g");
    auto byJoined = sql.Groups("SELECT joined" + aggregates + "r GROUP BY joined");
    const struct {
        HDBTotalingTree* tree;
        // A reference, so the lookup with operator[] below works although the loop variable is
        // const.
        std::map<std::string, Expected>& expected;
    } cases[] = {{separate, bySeparate}, {together, byJoined}};
    for (const auto& c : cases) {
        ASSERT_EQ(c.tree->GetChildCount(), static_cast<int32_t>(c.expected.size()));
        for (int32_t i = 0; i < c.tree->GetChildCount(); ++i) {
            HDBTotalingTreeNode& node = *c.tree->GetChild(i);
            const Expected& e = c.expected[KeyText(node)];
            EXPECT_EQ(node.GetRecordCount(), e.records) << KeyText(node);
            EXPECT_EQ(Shown(node.GetTotalingValueStr(0)), ExpectedText(e, kTotal, 0)) << KeyText(node);
        }
    }
    // The root counts a record once, however many children it went to. It also counts the records
    // with nothing checked, so this number is not the sum of the child counts.
    EXPECT_EQ(separate->GetRecordCount(), 5000);
}

TEST_F(HDBTotalingTreeTest, DateGroupsAreNormalisedByTheirFormat)
{
    // The dates are chosen so that normalising merges some and not others: march and november
    // share a year but no month, and march and other share a month in different years.
    HDate march{2021, 3, 5}, november{2021, 11, 30}, other{2022, 3, 7};
    HDateTime moment{HDate{2021, 3, 5}, HTime{13, 45, 10, 0}};
    const struct {
        // As the rows show, 0 reduces the key to the first day of the year, 1 to the first of the
        // month and 2 to the day, while 3 keeps the time. 2021/3/5 becomes 2021/1/1, 2021/3/1 and
        // 2021/3/5.
        int code;
        const char* field;
        std::vector<HValue> values;
        // Listed in the order in which the children must come. 2021/3/1 stands before 2021/11/1,
        // which holds only if keys are compared as dates; as texts they would come the other way
        // round.
        std::vector<std::string> keys;
    } cases[] = {
        {0, "Date", {HValue().SetDate(march), HValue().SetDate(november), HValue().SetDate(other)}, {"2021/1/1", "2022/1/1"}},
        {1, "Date", {HValue().SetDate(march), HValue().SetDate(november)}, {"2021/3/1", "2021/11/1"}},
        {2, "Date", {HValue().SetDate(march), HValue().SetDate(march)}, {"2021/3/5"}},
        {0, "DateTime", {HValue().SetDateTime(moment)}, {"2021/1/1 0:00:00"}},
        {1, "DateTime", {HValue().SetDateTime(moment)}, {"2021/3/1 0:00:00"}},
        {2, "DateTime", {HValue().SetDateTime(moment)}, {"2021/3/5 0:00:00"}},
        {3, "DateTime", {HValue().SetDateTime(moment)}, {"2021/3/5 13:45:10"}},
    };
    for (const auto& c : cases) {
        // A fresh tree per case, with field 0 and type Count: only the groups matter here, and a
        // Count accepts the empty items added below.
        auto* tree = CreateTotalingTree(0, kCount, false);
        tree->SetSubFieldID(1, Id(ids[c.field]));
        tree->SetSubDateFormat(1, c.code);
        for (const HValue& value : c.values) {
            Set(c.field, value);
            Add(*tree, {HValue()});
        }
        ASSERT_EQ(tree->GetChildCount(), static_cast<int32_t>(c.keys.size())) << c.field << " " << c.code;
        for (size_t i = 0; i < c.keys.size(); ++i) {
            const HValue& key = tree->GetChild(static_cast<int32_t>(i))->GetKey();
            // Normalising must not change the kind of the key: a date and time reduced to a year
            // stays a date and time, at midnight.
            EXPECT_EQ(key.GetTag(), c.field == std::string("Date") ? HValue::kDate : HValue::kDateTime);
            char text[64];
            if (key.GetTag() == HValue::kDate) {
                const HDate& d = *key.GetDate();
                std::snprintf(text, sizeof text, "%d/%d/%d", d.year, d.month, d.day);
            } else {
                const HDateTime& t = *key.GetDateTime();
                std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", t.date.year, t.date.month, t.date.day,
                              t.time.hour, t.time.minute, t.time.second);
            }
            EXPECT_EQ(text, c.keys[i]) << c.field << " " << c.code;
        }
    }
}

// The printed values of the requirement's own examples.
TEST_F(HDBTotalingTreeTest, TotalsPrintAsTheTypeAndKindSay)
{
    const struct {
        int type;
        int decimals;
        // 11100 and 20300 read as 1 year 11 months and 2 years 3 months. Kind 0 adds plain
        // numbers. With kind 2 the months carry: 3 years 14 months is 40200, and half of those 50
        // months is 20100. With kind 1 the months drop out, leaving 30000.
        int kind;
        // Two rows pin down rounding. 1.005 is slightly less than 1.005 in binary, so each value
        // becomes 1.00 before adding and the total is 2.00, not 2.01. 2.25 is an exact tie and
        // goes to the even digit, 2.2.
        std::vector<HValue> values;
        const char* printed;
    } cases[] = {
        {kAve, 0, 0, {HValue().SetInt(1), HValue().SetInt(2), HValue().SetInt(2)}, "1.7"},
        {kTotal, 2, 0, {HValue().SetReal(1.005), HValue().SetReal(1.005)}, "2.00"},
        {kTotal, 0, 2, {HValue().SetInt(11100), HValue().SetInt(20300)}, "40200"},
        {kAve, 0, 2, {HValue().SetInt(11100), HValue().SetInt(20300)}, "20100.0"},
        {kTotal, 0, 1, {HValue().SetInt(11100), HValue().SetInt(20300)}, "30000"},
        {kCount, 0, 0, {HValue(), HValue().SetInt(3)}, "2"},
        {kAve, 0, 0, {HValue(), HValue().SetInt(3)}, "3.0"},
        {kMax, 0, 0, {HValue(), HValue().SetInt(-3), HValue().SetInt(-5)}, "-3"},
        {kMin, 1, 0, {HValue().SetReal(2.25), HValue(), HValue().SetInt(4)}, "2.2"},
        {kMax, 0, 0, {HValue(), HValue()}, "<null>"},
        {kTotal, 0, 0, {HValue()}, "<null>"},
    };
    for (const auto& c : cases) {
        auto* tree = CreateTotalingTree(ids["Number"], c.type, true);
        // Items are indexed from 0, whereas the levels of SetSubFieldID start at 1.
        tree->SetItemDecimal(0, c.decimals);
        tree->SetItemValueKind(0, c.kind);
        // Creator and Modifier are properties of the record and not fields. The same record object
        // is added each time, so every value falls into one row and one column.
        tree->SetSubFieldID(1, Text("Creator"));
        tree->GetCrossTable()->SetSubFieldID(1, Text("Modifier"));
        for (const HValue& value : c.values)
            Add(*tree, {value});
        EXPECT_EQ(Shown(tree->GetTotalingValueStr(0)), c.printed) << "type " << c.type << " kind " << c.kind;
        // One row and one column: the cell holds the same records.
        ASSERT_EQ(tree->GetChildCount(), 1);
        ASSERT_EQ(tree->GetCrossTable()->GetChildCount(), 1);
        const std::string cell = Shown(tree->GetCrossTable()->GetCellValueStr(0, 0));
        EXPECT_EQ(cell, c.printed) << "cell of type " << c.type << " kind " << c.kind;
    }
}

TEST_F(HDBTotalingTreeTest, TheThousandAndFirstGroupAndTheHundredAndFirstColumnFail)
{
    auto* tree = CreateTotalingTree(0, kCount, false);
    tree->SetSubFieldID(1, Id(ids["Number"]));
    // Fills the groups 0 to 999, exactly the limit. A further record for group 0 must still be
    // accepted, and only the new key 1000 is refused.
    for (int n = 0; n < 1000; ++n) {
        Set("Number", HValue().SetInt(n));
        Add(*tree, {HValue()});
    }
    Set("Number", HValue().SetInt(0));
    EXPECT_EQ(ThrownCode([&] { Add(*tree, {HValue()}); }), 0) << "a known group still takes records";
    Set("Number", HValue().SetInt(1000));
    EXPECT_EQ(ThrownCode([&] { Add(*tree, {HValue()}); }), 13845);

    // A second tree with only a cross field, so that the column limit of 100 is reached without
    // touching the row limit. The two limits report different codes.
    auto* cross = CreateTotalingTree(0, kCount, true);
    cross->GetCrossTable()->SetSubFieldID(1, Id(ids["Number"]));
    for (int n = 0; n < 100; ++n) {
        Set("Number", HValue().SetInt(n));
        Add(*cross, {HValue()});
    }
    Set("Number", HValue().SetInt(100));
    EXPECT_EQ(ThrownCode([&] { Add(*cross, {HValue()}); }), 13849);
    EXPECT_EQ(ThrownCode([&] { cross->GetCrossTable()->GetCellValueStr(100, 0); }), 1) << "outside the grid";
    // Rows have the levels 1 to 3 and the cross table has level 1 only, so 4 and 2 are the first
    // numbers past each end.
    EXPECT_EQ(ThrownCode([&] { cross->SetSubFieldID(4, Id(1)); }), 101);
    EXPECT_EQ(ThrownCode([&] { cross->GetCrossTable()->SetSubFieldID(2, Id(1)); }), 101);
}

TEST_F(HDBTotalingTreeTest, SortsByValueKeyAndOptions)
{
    // The totals become a = 9 - 2 = 7, b = 5, d = 1, and c stays empty because its only record has
    // no value. The orders expected below follow from these.
    auto* tree = CreateTotalingTree(ids["Number"], kTotal, false);
    tree->SetSubFieldID(1, Id(ids["Select"]));
    const struct {
        const char* group;
        HValue value;
    } records[] = {{"b", HValue().SetInt(5)}, {"a", HValue().SetInt(9)}, {"c", HValue()}, {"d", HValue().SetInt(1)},
                   {"a", HValue().SetInt(-2)}};
    for (const auto& r : records) {
        Set("Select", HValue().SetString(r.group));
        Add(*tree, {r.value});
    }
    // Joins the one-letter keys in their current order, so a whole ordering can be compared as one
    // short text.
    auto order = [&] {
        std::string keys;
        for (int32_t i = 0; i < tree->GetChildCount(); ++i)
            keys += KeyText(*tree->GetChild(i));
        return keys;
    };
    EXPECT_EQ(order(), "abcd") << "ascending by key as added";
    tree->SortByValue(true);
    EXPECT_EQ(order(), "abdc") << "descending by total, the empty total last";
    EXPECT_DOUBLE_EQ(tree->GetMaxChildValue(), 7);
    // Ascending puts the empty total before 1, so it ranks below every number in both directions
    // and is not treated as 0 or skipped.
    tree->SortByValue(false);
    EXPECT_EQ(order(), "cdba");
    tree->SortByKey(false);
    EXPECT_EQ(order(), "dcba");
    HDBField* select = dynamic_cast<HDBField*>(FindField(inner, ids["Select"]));
    // Fills the option list of the Select field after the records were added. SortByOptions is
    // given the database, and its result must follow this list: C matches group c, then a, while b
    // and d are not listed and follow by key.
    auto* options = InterfaceOf<HVector>(GetChildObject(select, "Options", IFACE_VECTOR, HValues::kClassName));
    ASSERT_NE(options, nullptr);
    for (const char* text : {"C", "a"})
        options->Add(HValue().SetString(text));
    tree->SortByOptions(inner, true);
    EXPECT_EQ(order(), "cabd") << "the options first (case ignored), the rest by key";
    // A tree without children has no largest value and answers 0.
    EXPECT_DOUBLE_EQ(CreateTotalingTree(0, kCount, false)->GetMaxChildValue(), 0);
}

// A CurTimeCalc field is grouped by the value its calculator gives for the
// record, a date span here (years * 10000 + months * 100 + days).
TEST_F(HDBTotalingTreeTest, ACurrentTimeCalculationGroupsByItsComputedValue)
{
    // The distance from a date to a date and time (the only kind it computes).
    HDBField* later = NewField("DateTime");
    // The field stores nothing itself: its value is operand 1 minus operand 2, here the date and
    // time in later minus the Date field. It must be configured before records are added, because
    // the group key is computed from it.
    HDBField* distance = NewField("CurTimeCalc");
    distance->SetProperty("UnitMonth", 1);
    HDBTimeCalculator* calculator = GetOrCreateTimeCalculator(distance);
    calculator->SetProperty("CalcType", "Operation");
    calculator->SetProperty("Operand1", Id(later->GetID()));
    calculator->SetProperty("Operator", "Minus");
    calculator->SetProperty("Operand2", Id(ids["Date"]));
    auto* tree = CreateTotalingTree(0, kCount, false);
    tree->SetSubFieldID(1, Id(distance->GetID()));
    const struct {
        // The first two pairs are both 1 year and 2 months apart, 1 * 10000 + 2 * 100 = 10200,
        // though their dates differ. The third pair is equal and gives 0. Three records therefore
        // make two groups.
        HDate from, to;
    } spans[] = {{{2020, 1, 1}, {2021, 3, 1}}, {{2019, 5, 10}, {2020, 7, 10}}, {{2022, 1, 1}, {2022, 1, 1}}};
    for (const auto& span : spans) {
        Set("Date", HValue().SetDate(span.from));
        // Set directly by ID, because later was created in this test and Set looks fields up by
        // name in ids.
        record->SetValue(later->GetID(), HValue().SetDateTime(HDateTime{span.to, HTime{0, 0, 0, 0}}));
        Add(*tree, {HValue()});
    }
    ASSERT_EQ(tree->GetChildCount(), 2);
    EXPECT_EQ(tree->GetChild(0)->GetKey().GetInt(), 0);
    EXPECT_EQ(tree->GetChild(1)->GetKey().GetInt(), 10200) << "one year and two months";
    EXPECT_EQ(tree->GetChild(1)->GetRecordCount(), 2);
}

TEST_F(HDBTotalingTreeTest, ScriptInterface)
{
    auto* tree = CreateTotalingTree(ids["Number"], kAve, true);
    tree->SetSubFieldID(1, Id(ids["String"]));
    tree->SetSubDateFormat(1, 2);
    tree->GetCrossTable()->SetSubFieldID(1, Id(ids["Radio"]));
    // Holds a space and an ampersand, so the encoded form differs from the plain one: the space
    // becomes + and the ampersand %26.
    Set("String", HValue().SetString("a b&c"));
    Set("Radio", HValue().SetString("x"));
    Add(*tree, {HValue().SetInt(4)});
    EXPECT_EQ(tree->GetProperty("fid")->GetInt(), static_cast<int32_t>(ids["Number"]));
    EXPECT_EQ(tree->GetProperty("Type")->GetInt(), kAve);
    EXPECT_STREQ(tree->GetProperty("Value")->GetString(), "4.0");
    // An unknown property name answers with an empty value and does not throw.
    EXPECT_EQ(tree->GetProperty("NoSuch")->GetTag(), HValue::kEmpty);
    HDBTotalingTreeNode* child = tree->GetChild(0);
    EXPECT_STREQ(child->GetProperty("FieldValueEnc")->GetString(), "a+b%26c");
    EXPECT_STREQ(child->GetProperty("FieldValue")->GetString(), "a b&c");
    EXPECT_EQ(child->GetProperty("CrossTabIndex")->GetInt(), 0);
    HArgs level;
    level.Add(HValue().SetInt(1));
    EXPECT_EQ(tree->Call("GetSubDateFormat", level)->GetInt(), 2);
    HArgs unset;
    unset.Add(HValue().SetInt(2));
    EXPECT_EQ(tree->Call("GetSubDateFormat", unset)->GetTag(), HValue::kEmpty) << "a level not set";
    // Must return the tree's own cross table, the same object that the C++ getter gives. On a tree
    // without one the same call throws 101, as checked below.
    EXPECT_EQ(tree->Call("GetCrossTable", level)->GetObject(), tree->GetCrossTable());
    HArgs cell;
    cell.Add(HValue().SetInt(0));
    cell.Add(HValue().SetInt(0));
    EXPECT_STREQ(tree->GetCrossTable()->Call("GetValue", cell)->GetString(), "4.0");
    EXPECT_EQ(tree->GetCrossTable()->Call("GetCount", cell)->GetInt(), 1);
    EXPECT_EQ(ThrownCode([&] { CreateTotalingTree(0, kCount, false)->Call("GetCrossTable", level); }), 101);

    // The node as the collection of its children, and its values as a vector.
    Set("String", HValue().SetString("b"));
    // Radio still holds "x" from before, so the second record adds a row but no column. The
    // averages are now 4 for "a b&c" and 2 for "b".
    Add(*tree, {HValue().SetInt(2)});
    tree->SortByValue(true);
    HCollection* children = InterfaceOf<HCollection>(tree);
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->GetCount(), 2);
    std::string walked;
    HIterator* walk = children->GetIterator();
    while (walk->HasNext())
        walked += dynamic_cast<HDBTotalingTreeNode*>(walk->GetNext())->GetKey().GetString();
    EXPECT_EQ(walked, "a b&cb") << "in the current order, the larger average first";
    EXPECT_EQ(ThrownCode([&] { walk->GetNext(); }), 1) << "past the last child";
    HVector* values = InterfaceOf<HVector>(tree->GetObject("Values"));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->GetCount(), 1);
    // The accumulator holds the sum 4 + 2 = 6; the average of 3 appears only when the value is
    // read as text.
    EXPECT_DOUBLE_EQ(values->GetAt(0)->GetDouble(), 6) << "the raw accumulator of the average";
}

}  // namespace
