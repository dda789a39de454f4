// The condition factory against plain SQLite: random records over every
// field kind that is not a date, the same rows in an in-memory SQLite
// table, and each search (condition items for every operator code, AND/OR
// groups, quick search, whole-record search) written as the SQL that means
// the same. LIKE and "= COLLATE NOCASE" fold ASCII case only, as ours do;
// empty texts are '' and empty numbers NULL.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "DBCalcTestSupport.h"
#include "QVObject/db/DBConditionFactory.h"
#include "QVObject/db/HDBRecord.h"
#include "TXTools/HStringList.h"

namespace {

enum class Kind { kText, kNumber, kBoolean, kCount, kSpan };

struct FieldSpec {
    const char* type;
    Kind kind;
};

const FieldSpec kFields[] = {
    {"String", Kind::kText},   {"Text", Kind::kText},     {"Radio", Kind::kText},
    {"Select", Kind::kText},   {"User", Kind::kText},     {"URL", Kind::kText},
    {"Number", Kind::kNumber}, {"Calc", Kind::kNumber},   {"Boolean", Kind::kBoolean},
    {"CountButton", Kind::kCount}, {"TimeSpan", Kind::kSpan},
};
const char* const kCodeNames[] = {"CO", "NC", "ST", "NS", "FI", "NF", "EQ", "NE", "AE", "BE",
                                  "GR", "GE", "LT", "LE", "ON", "NO", "IN", "NI", "CA"};

std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string Like(const std::string& column, const std::string& before, const std::string& text,
                 const std::string& after)
{
    std::string escaped;
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "(" + column + " LIKE " + Quote(before + escaped + after) + " ESCAPE '\\')";
}

std::string Not(const std::string& sql)
{
    return "(NOT " + sql + ")";
}

std::string Number(double number)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

// A digit or '-' first, then digits and '.': the texts a number item reads.
std::optional<double> ItemNumber(const std::string& text)
{
    if (!std::regex_match(text, std::regex("[0-9-][0-9.]*")))
        return std::nullopt;
    return std::atof(text.c_str());
}

// The strict number form that quick and whole-record searches read.
std::optional<double> StrictNumber(const std::string& text)
{
    if (text == "-0" || !std::regex_match(text, std::regex("-?(0|[1-9][0-9]*)(\\.[0-9]{1,10})?")))
        return std::nullopt;
    return std::atof(text.c_str());
}

std::optional<double> SpanSeconds(const std::string& text)
{
    if (!std::regex_match(text, std::regex("[0-9]+")))
        return std::nullopt;
    return std::atof(text.c_str());
}

std::string StringSQL(const std::string& column, int code, const std::string& text)
{
    if (text.empty())
        return code == 6 ? "(" + column + " = '')" : code == 7 ? "(" + column + " <> '')" : "0";
    switch (code) {
    case 0: return Like(column, "%", text, "%");
    case 1: return Not(Like(column, "%", text, "%"));
    case 2: return Like(column, "", text, "%");
    case 3: return Not(Like(column, "", text, "%"));
    case 4: return Like(column, "%", text, "");
    case 5: return Not(Like(column, "%", text, ""));
    case 6: return "(" + column + " = " + Quote(text) + " COLLATE NOCASE)";
    case 7: return "(" + column + " <> " + Quote(text) + " COLLATE NOCASE)";
    default: return "0";
    }
}

// A missing number matches no comparison but "NE" and "NC"; no number to
// compare with matches nothing but "NE".
std::string NumberSQL(std::string column, int code, std::optional<double> number, bool emptyIsZero)
{
    if (!number)
        return code == 7 ? "1" : "0";
    if (emptyIsZero)
        column = "COALESCE(" + column + ", 0)";
    const std::string n = Number(*number);
    switch (code) {
    case 0: case 6: return "(" + column + " = " + n + ")";
    case 1: case 7: return "(" + column + " IS NOT " + n + ")";
    case 10: return "(" + column + " > " + n + ")";
    case 11: return "(" + column + " >= " + n + ")";
    case 12: return "(" + column + " < " + n + ")";
    case 13: return "(" + column + " <= " + n + ")";
    default: return "0";
    }
}

std::string EmptyNumberSQL(const std::string& column, int code)
{
    return code == 6 ? "(" + column + " IS NULL)" : code == 7 ? "(" + column + " IS NOT NULL)" : "0";
}

std::string BooleanSQL(const std::string& column, int code)
{
    return code == 14 ? "(COALESCE(" + column + ", 0) <> 0)" : code == 15 ? "(COALESCE(" + column + ", 0) = 0)" : "0";
}

std::string AnyOf(const std::vector<std::string>& terms)
{
    std::string sql;
    for (const std::string& term : terms)
        sql += (sql.empty() ? "(" : " OR ") + term;
    return sql.empty() ? "0" : sql + ")";
}

class DBConditionOracleTest : public DBCalcTest {
protected:
    void SetUp() override
    {
        DBCalcTest::SetUp();
        ASSERT_EQ(sqlite3_open(":memory:", &sql), SQLITE_OK);
        std::string create = "CREATE TABLE t (rn INTEGER, creater TEXT NOT NULL, modifier TEXT NOT NULL";
        for (size_t i = 0; i < std::size(kFields); ++i) {
            HDBField* field = NewField(kFields[i].type);
            if (kFields[i].kind == Kind::kSpan)
                field->SetProperty("UnitSecond", 1);
            fields.push_back(field);
            create += ", c" + std::to_string(i) + (kFields[i].kind == Kind::kText ? " TEXT NOT NULL" : " REAL");
        }
        Exec(create + ")");
        source = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        ASSERT_EQ(dynamic_cast<HTarget*>(inner)->SetObject("Query", source), 1);
        for (int number = 1; number <= 60; ++number)
            AddRecord(number);
    }
    void TearDown() override
    {
        sqlite3_close(sql);
        DBCalcTest::TearDown();
    }

    void Exec(const std::string& statement)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(sql, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << error << statement;
    }
    std::string Pick(const std::vector<std::string>& from) { return from[random() % from.size()]; }
    std::string RandomText(size_t longest)
    {
        static const char kAlphabet[] = "aAbB12-%_";
        std::string text;
        for (size_t length = random() % (longest + 1); text.size() < length;)
            text += kAlphabet[random() % (sizeof kAlphabet - 1)];
        return text;
    }
    void AddRecord(int number)
    {
        HDBRecord* record = NewRecord();
        record->SetProperty("RNumber", number);
        const std::string creater = RandomText(3);
        const std::string modifier = RandomText(3);
        record->SetProperty("Creater", creater.c_str());
        record->SetProperty("Modifier", modifier.c_str());
        std::string row = std::to_string(number) + ", " + Quote(creater) + ", " + Quote(modifier);
        for (size_t i = 0; i < fields.size(); ++i) {
            HValue value;
            std::string cell = "NULL";
            if (kFields[i].kind == Kind::kText) {
                const std::string text = RandomText(3);
                cell = Quote(text);
                if (!text.empty())
                    value.SetString(text.c_str());
            } else if (random() % 4 != 0) {
                static const double kNumbers[] = {-1, 0, 0.5, 1, 2, 3, 12};
                double n = kNumbers[random() % std::size(kNumbers)];
                if (kFields[i].kind != Kind::kNumber)
                    n = static_cast<int>(random() % 4);
                cell = Number(n);
                if (n == static_cast<int>(n))
                    value.SetInt(static_cast<int32_t>(n));
                else
                    value.SetReal(n);
            }
            if (!value.IsEmpty())
                record->SetValue(fields[i]->GetID(), value);
            row += ", " + cell;
        }
        records.push_back(record);
        Exec("INSERT INTO t VALUES (" + row + ")");
    }
    // A comparison text for a field of the kind.
    std::string ComparisonText(Kind kind)
    {
        if (kind == Kind::kText || random() % 3 == 0)
            return RandomText(2);
        return Pick({"", "0", "1", "-1", "2", "0.5", "3", "12", "-", "abc", "1a"});
    }

    std::string OurHits(HDBSearchCondition* tree)
    {
        std::string hits;
        for (HDBRecord* record : records) {
            if (tree && tree->Match(record))
                hits += std::to_string(record->GetProperty("RNumber")->GetInt()) + ",";
        }
        return hits;
    }
    std::string SQLHits(const std::string& where)
    {
        sqlite3_stmt* statement = nullptr;
        const std::string query = "SELECT rn FROM t WHERE " + where + " ORDER BY rn";
        EXPECT_EQ(sqlite3_prepare_v2(sql, query.c_str(), -1, &statement, nullptr), SQLITE_OK) << query;
        std::string hits;
        while (sqlite3_step(statement) == SQLITE_ROW)
            hits += std::to_string(sqlite3_column_int(statement, 0)) + ",";
        sqlite3_finalize(statement);
        return hits;
    }

    // An item of the group; its SQL is answered.
    std::string AddItem(HCollection* items)
    {
        auto* item = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        EXPECT_EQ(items->AddTail(item), 1);
        const int code = static_cast<int>(random() % std::size(kCodeNames));
        item->SetProperty("Expr", kCodeNames[code]);
        const size_t target = random() % (fields.size() + 4);
        if (target < fields.size()) {
            const Kind kind = kFields[target].kind;
            const std::string text = ComparisonText(kind);
            item->SetProperty("FID", static_cast<int32_t>(fields[target]->GetID()));
            item->SetProperty("Text", text.c_str());
            return FieldItemSQL(kind, "c" + std::to_string(target), code, text);
        }
        const std::string text = ComparisonText(Kind::kNumber);
        item->SetProperty("Text", text.c_str());
        switch (target - fields.size()) {
        case 0:
            item->SetProperty("FID", "RNumber");
            // A text that is no number finds no record number, whatever the code.
            return ItemNumber(text) ? NumberSQL("rn", code, ItemNumber(text), false) : "0";
        case 1:
            item->SetProperty("FID", "Creater");
            return StringSQL("creater", code, text);
        case 2:
            item->SetProperty("FID", "Modifier");
            return StringSQL("modifier", code, text);
        default:
            return WholeRecordSQL(code, text);
        }
    }
    static std::string FieldItemSQL(Kind kind, const std::string& column, int code, const std::string& text)
    {
        switch (kind) {
        case Kind::kText: return StringSQL(column, code, text);
        case Kind::kBoolean: return BooleanSQL(column, code);
        case Kind::kCount: return NumberSQL(column, code, ItemNumber(text), true);
        case Kind::kNumber:
            return text.empty() ? EmptyNumberSQL(column, code) : NumberSQL(column, code, ItemNumber(text), false);
        case Kind::kSpan:
            return text.empty() ? EmptyNumberSQL(column, code) : SpanSeconds(text) ? NumberSQL(column, code, SpanSeconds(text), false) : "0";
        }
        return "0";
    }
    std::string WholeRecordSQL(int code, const std::string& text) const
    {
        std::vector<std::string> any = {StringSQL("creater", code, text), StringSQL("modifier", code, text)};
        const std::optional<double> number = StrictNumber(text);
        if (number)
            any.push_back(NumberSQL("rn", code, number, false));
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string column = "c" + std::to_string(i);
            switch (kFields[i].kind) {
            case Kind::kText: any.push_back(StringSQL(column, code, text)); break;
            case Kind::kBoolean: any.push_back(BooleanSQL(column, code)); break;
            case Kind::kCount:
                if (number)
                    any.push_back(NumberSQL(column, code, number, true));
                break;
            case Kind::kNumber:
            case Kind::kSpan: {
                const std::optional<double> read = kFields[i].kind == Kind::kNumber ? number : SpanSeconds(text);
                if (read)
                    any.push_back(NumberSQL(column, code, read, false));
                else if (text.empty())
                    any.push_back(EmptyNumberSQL(column, code));
                break;
            }
            }
        }
        return AnyOf(any);
    }
    std::string QuickSQL(const std::string& text) const
    {
        std::vector<std::string> any = {StringSQL("creater", 0, text), StringSQL("modifier", 0, text)};
        const std::optional<double> number = StrictNumber(text);
        if (number)
            any.push_back(NumberSQL("rn", 6, number, false));
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string column = "c" + std::to_string(i);
            const Kind kind = kFields[i].kind;
            if (kind == Kind::kText)
                any.push_back(StringSQL(column, 0, text));
            else if ((kind == Kind::kNumber || kind == Kind::kCount) && number)
                any.push_back(NumberSQL(column, 6, number, kind == Kind::kCount));
            else if (kind == Kind::kSpan && SpanSeconds(text))
                any.push_back(NumberSQL(column, 6, SpanSeconds(text), false));
        }
        return AnyOf(any);
    }

    // The items of group 1, for failure messages.
    std::string Dump()
    {
        std::string out;
        auto* items = InterfaceOf<HCollection>(source->GetObject("Conditions"));
        for (HIterator* walk = items->GetIterator(); walk->HasNext();) {
            HObject* item = walk->GetNext();
            out += std::string(" [") + item->GetProperty("FID")->GetString() + "|" + item->GetProperty("Text")->GetString() + "|" + item->GetProperty("Expr")->GetString() + "]";
        }
        return out;
    }
    std::mt19937 random{20261220};
    sqlite3* sql = nullptr;
    std::vector<HDBField*> fields;
    std::vector<HDBRecord*> records;
    HTarget* source = nullptr;
    HDBSearchConditionFactory factory;
};

} // namespace

TEST_F(DBConditionOracleTest, EveryCodeOnEveryFieldKind)
{
    auto* items = InterfaceOf<HCollection>(GetChildObject(source, "Conditions", IFACE_COLLECTION, "List"));
    const std::string all = SQLHits("1");
    int partial = 0;
    for (int round = 0; round < 1500; ++round) {
        items->RemoveAll();
        const std::string where = AddItem(items);
        HDBSearchCondition* tree = factory.CreateFromSearchDraft(did, source, false, 0);
        const std::string hits = OurHits(tree);
        ASSERT_EQ(hits, SQLHits(where)) << where << Dump();
        partial += !hits.empty() && hits != all;
        factory.Release(tree);
    }
    EXPECT_GT(partial, 200) << "codes a kind takes should split the records";
}

TEST_F(DBConditionOracleTest, GroupsOfItems)
{
    for (int round = 0; round < 300; ++round) {
        std::string where;
        const int groups = 1 + static_cast<int>(random() % 3);
        for (int group = 1; group <= 3; ++group) {
            const std::string list = group == 1 ? "Conditions" : "Conditions" + std::to_string(group);
            source->RemoveObject(list.c_str());
            if (group > groups)
                continue;
            auto* items = InterfaceOf<HCollection>(GetChildObject(source, list.c_str(), IFACE_COLLECTION, "List"));
            const bool any = random() % 2 != 0;
            source->SetProperty(group == 1 ? "OR" : ("OR" + std::to_string(group)).c_str(), any ? 1 : 0);
            std::string joined;
            for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n)
                joined += (joined.empty() ? "(" : any ? " OR " : " AND ") + AddItem(items);
            where += (where.empty() ? "" : " AND ") + joined + ")";
        }
        ASSERT_EQ(OurHits(factory.CreateFromSearchDraft(did, source, false, 0)), SQLHits(where)) << where << Dump();
    }
}

TEST_F(DBConditionOracleTest, QuickSearchOfOneAndOfSeveralTexts)
{
    for (int round = 0; round < 400; ++round) {
        std::string text = ComparisonText(random() % 2 ? Kind::kText : Kind::kNumber);
        if (text.empty())
            text = "1";
        ASSERT_EQ(OurHits(factory.CreateFromText(did, text.c_str(), false)), SQLHits(QuickSQL(text))) << text;
    }
    for (int round = 0; round < 100; ++round) {
        HStringList texts;
        std::string where;
        for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) {
            const std::string text = RandomText(2) + "1";
            texts.AddTail(text.c_str());
            where += (where.empty() ? "" : " AND ") + QuickSQL(text);
        }
        ASSERT_EQ(OurHits(factory.CreateFromTexts(did, texts, false)), SQLHits(where)) << where;
    }
}
