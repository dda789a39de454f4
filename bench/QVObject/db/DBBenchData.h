// The rows of the database benchmarks: 20 fields of four kinds (texts,
// numbers, dates and a selection), the value each record holds, and the
// same rows in a plain SQLite file with the journal mode of the stores.
// Values follow from the record's place and an edit generation only, so
// both sides hold the same rows without reading each other.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TXTools/values/HValue.h"

namespace dbbench {

constexpr int kFieldCount = 20;
// The fields of the main database that keep an index: the first five.
constexpr int kMainIndexed = 5;
// The composite sort: the selection, then the date with its reverse flag.
constexpr int kCompositeFirst = 3;
constexpr int kCompositeSecond = 2;
// An unindexed text field, and the indexed number field of the EQ search.
constexpr int kUnindexedText = 8;
constexpr int kEqField = 1;
constexpr double kEqValue = 500;
constexpr int kSelectionChoices = 8;
constexpr int kDays = 3650;

enum class Kind { kText, kNumber, kDate, kSelection };

inline Kind KindOf(int field)
{
    static constexpr Kind kKinds[] = {Kind::kText, Kind::kNumber, Kind::kDate, Kind::kSelection};
    return kKinds[field % 4];
}

inline const char* TypeName(int field)
{
    static constexpr const char* kTypes[] = {"String", "Number", "Date", "Select"};
    return kTypes[field % 4];
}

// A spread of the row, the field and the edit generation.
inline uint32_t Spread(int64_t row, int field, int generation)
{
    uint64_t x = static_cast<uint64_t>(row) * 0x9E3779B97F4A7C15ULL + static_cast<uint64_t>(field) * 0xBF58476D1CE4E5B9ULL +
                 static_cast<uint64_t>(generation) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    x *= 0xD6E8FEB86659FD39ULL;
    return static_cast<uint32_t>(x >> 32);
}

inline std::string TextOf(uint32_t spread)
{
    char text[48];
    snprintf(text, sizeof text, "案件%07u", spread % 10000000U);
    return text;
}

inline std::string SelectionOf(uint32_t spread)
{
    static constexpr const char* kChoices[kSelectionChoices] = {"受付", "見積", "受注", "発注",
                                                                "納品", "請求", "完了", "保留"};
    return kChoices[spread % kSelectionChoices];
}

inline int DayOf(uint32_t spread)
{
    return static_cast<int>(spread % kDays);
}

inline double NumberOf(uint32_t spread)
{
    return static_cast<double>(spread % 1000);
}

// The value of the field in the row at that edit generation (0: as made).
inline HValue FieldValue(int64_t row, int field, int generation = 0)
{
    const uint32_t spread = Spread(row, field, generation);
    HValue value;
    switch (KindOf(field)) {
    case Kind::kText:
        value.SetString(TextOf(spread).c_str());
        break;
    case Kind::kNumber:
        value.SetReal(NumberOf(spread));
        break;
    case Kind::kDate: {
        using namespace std::chrono;
        const year_month_day date{sys_days{2020y / January / 1} + days{DayOf(spread)}};
        value.SetDate(HDate{static_cast<int16_t>(static_cast<int>(date.year())),
                            static_cast<uint8_t>(static_cast<unsigned>(date.month())),
                            static_cast<uint8_t>(static_cast<unsigned>(date.day()))});
        break;
    }
    case Kind::kSelection:
        value.SetString(SelectionOf(spread).c_str());
        break;
    }
    return value;
}

// The plain side: one table per index layout, each row holding the
// record's id, number, creator, times and the 20 values (dates as day
// numbers, which order as the dates do).
class PlainRecords {
public:
    explicit PlainRecords(const std::string& path)
    {
        sqlite3_open(path.c_str(), &m_db);
        Exec("PRAGMA journal_mode = PERSIST; PRAGMA locking_mode = EXCLUSIVE");
    }
    ~PlainRecords() { sqlite3_close(m_db); }
    PlainRecords(const PlainRecords&) = delete;
    PlainRecords& operator=(const PlainRecords&) = delete;

    bool Exec(const std::string& sql) { return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    sqlite3_stmt* Prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr);
        return statement;
    }
    static std::string Column(int field) { return "f" + std::to_string(field); }

    // The table with an index on each of its first indexed fields.
    bool CreateTable(const std::string& table, int indexed)
    {
        std::string sql = "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, rnumber INTEGER, uid INTEGER, " +
                          "ctime INTEGER, mtime INTEGER";
        for (int field = 0; field < kFieldCount; ++field)
            sql += ", " + Column(field) + (KindOf(field) == Kind::kText || KindOf(field) == Kind::kSelection
                                               ? " TEXT"
                                               : KindOf(field) == Kind::kNumber ? " REAL" : " INTEGER");
        sql += ")";
        // Equal keys list the later record first, as in the field indexes.
        for (int field = 0; field < indexed; ++field)
            sql += "; CREATE INDEX " + table + "_" + Column(field) + " ON " + table + " (" + Column(field) +
                   ", id DESC)";
        return Exec(sql);
    }
    // Binds the 20 values of the row at the generation from parameter first on.
    static void BindValues(sqlite3_stmt* statement, int first, int64_t row, int generation)
    {
        for (int field = 0; field < kFieldCount; ++field) {
            const uint32_t spread = Spread(row, field, generation);
            const int at = first + field;
            switch (KindOf(field)) {
            case Kind::kText:
                sqlite3_bind_text(statement, at, TextOf(spread).c_str(), -1, SQLITE_TRANSIENT);
                break;
            case Kind::kNumber:
                sqlite3_bind_double(statement, at, NumberOf(spread));
                break;
            case Kind::kDate:
                sqlite3_bind_int(statement, at, DayOf(spread));
                break;
            case Kind::kSelection:
                sqlite3_bind_text(statement, at, SelectionOf(spread).c_str(), -1, SQLITE_TRANSIENT);
                break;
            }
        }
    }
    sqlite3* Handle() const { return m_db; }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace dbbench
