// Stores of the database benchmarks, built by the db test fixture. Each
// benchmark file keeps its own; installing one makes its system, its
// logged-in owner, its database stores and its folder the ones the program
// sees, whichever benchmarks of other files ran in between.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "DBBenchData.h"
#include "FixtureStores.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "db/DBTestSupport.h"
#include "objects/model/HMap.h"

class DBFixtureStores : public FixtureStores<DBTest> {
public:
    bool Install()
    {
        // The fixture's system is no server: only the system is installed.
        MakeCurrent();
        As(owner);
        SetSystem(&system);
        return ready;
    }
};

// The database's 20 fields of the four kinds, the first five indexed.
inline std::vector<HDBField*> MakeBenchFields(HSQLiteDatabase* store)
{
    using namespace dbbench;
    HObject* inner = store->GetObject("Database");
    auto* fieldList = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
    std::vector<HDBField*> fields;
    for (int field = 0; field < kFieldCount; ++field) {
        auto* made = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        if (fieldList->AddTail(made) != 1)
            return {};
        made->SetProperty("Name", ("F" + std::to_string(field)).c_str());
        made->SetProperty("Type", TypeName(field));
        if (field < kMainIndexed) {
            GetChildObject(made, "Index", IFACE_MAP, HDBIndexMap::kClassName);
            made->SetProperty("ValidIndex", 1);
        }
        fields.push_back(made);
    }
    return fields;
}

// count records of the owner in the database's inner object, a minute apart,
// each with the values of every field, its entries in the first indexed
// fields' indexes and the what's-new map; and the same rows in the plain
// table ("records" unless named) in one transaction; each(record, row)
// adds what a benchmark needs beyond the 20 values. False when a step fails.
inline bool FillRecordsAndPlainRows(HObject* inner, HMap* whatsNew, const std::vector<HDBField*>& fields,
                                    HObject* owner, int64_t count, dbbench::PlainRecords& plain,
                                    const std::function<void(HDBRecord*, int64_t)>& each = {},
                                    const std::string& table = "records")
{
    using namespace dbbench;
    if (!plain.Exec("BEGIN"))
        return false;
    std::string marks;
    for (int field = 0; field < kFieldCount; ++field)
        marks += ", ?";
    sqlite3_stmt* insert = plain.Prepare("INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?" + marks + ")");
    bool ok = insert != nullptr;
    for (int64_t row = 0; ok && row < count; ++row) {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        const int32_t created = static_cast<int32_t>(1600000000 + row * 60);
        record->SetProperty("UID", owner->GetID());
        record->SetProperty("CTime", HValue().SetTimeStamp(created));
        record->SetProperty("MTime", HValue().SetTimeStamp(created));
        ok = whatsNew->Add(HValue().SetTimeStamp(created), record) == 1;
        for (int field = 0; ok && field < kFieldCount; ++field) {
            const HValue value = FieldValue(row, field);
            record->SetValue(fields[field]->GetID(), value);
            if (field < kMainIndexed)
                ok = InterfaceOf<HMap>(fields[field]->GetObject("Index"))->Add(value, record) == 1;
        }
        if (each)
            each(record, row);
        sqlite3_bind_int64(insert, 1, record->GetID());
        sqlite3_bind_int64(insert, 2, record->GetProperty("RNumber")->GetInt());
        sqlite3_bind_int64(insert, 3, owner->GetID());
        sqlite3_bind_int64(insert, 4, created);
        sqlite3_bind_int64(insert, 5, created);
        PlainRecords::BindValues(insert, 6, row, 0);
        ok = ok && sqlite3_step(insert) == SQLITE_DONE;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    return plain.Exec(ok ? "COMMIT" : "ROLLBACK") && ok;
}
