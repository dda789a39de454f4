// The stores of the database benchmarks: three databases of the same
// rows that differ in how many fields keep an index ("Orders": the first
// five and a composite sort of two fields, "Plain": none, "Indexed": all
// 20), and the same rows in SQLite tables with the same indexes. They are
// made once and kept in the build folder; every process opens copies, and
// every benchmark file of the folder shares the one set.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "DBBenchData.h"
#include "DBFixtureStores.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/editors/DBValueEditor.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HValues.h"

namespace dbbench {

constexpr int kPage = 20;

inline int64_t RecordCount()
{
    return BenchSize<int64_t>(100000, 300);
}

inline HValue Stamp(int64_t seconds)
{
    return HValue().SetTimeStamp(static_cast<int32_t>(seconds));
}

inline int64_t CreatedAt(int64_t row)
{
    return 1600000000 + row * 60;
}

inline int64_t ModifiedAt(int64_t row, int generation)
{
    return CreatedAt(row) + 3600 + Spread(row, -1, generation) % 86400;
}

// Stands in for a form: the input is the value the benchmark gives.
class GivenValueEditor : public HDBRecordValueEditor {
public:
    using HDBRecordValueEditor::HDBRecordValueEditor;
    void ReadInput(HObject* record) override { StoreValue(record, input); }
    void DefaultValue(HObject*) override {}
    HValue input;
};

// One database: its store, fields (the first indexed ones keeping an
// index), the records' ids in the order made, and an editor per field.
struct Database {
    HSQLiteDatabase* store = nullptr;
    uint32_t did = 0;
    std::vector<HDBField*> fields;
    std::vector<uint32_t> ids;
    std::vector<std::unique_ptr<GivenValueEditor>> editors;
    HDBCompositeIndexMap* composite = nullptr;
    HValues* compositeParts = nullptr;
    // The edit generations reached by each side, and the one each row holds.
    int generation = 0;
    int plainGeneration = 0;
    std::vector<int> rowGenerations;

    HObject* Inner() const { return store->GetObject("Database"); }
    HDBIndexMap* IndexOf(int field) const { return dynamic_cast<HDBIndexMap*>(fields[field]->GetObject("Index")); }
    HObject* Record(uint32_t id) const
    {
        int loadedNow = 0;
        int found = 0;
        return store->LoadObject(id, &loadedNow, &found);
    }
};

// Calls visit(record) for every record of the database in number order.
template <class Visit>
inline void EveryRecord(const Database& database, Visit visit)
{
    auto* records = dynamic_cast<HDBRecords*>(database.Inner()->GetObject("Records"));
    HBTreeFlagsScope<HDWordItem> flags(records);
    records->SetReverse(0);
    records->SetCanDeactivate(0);
    records->SetEmptyKeyStarts(1);
    if (!records->Seek(HValue::GetNullValue(), 0))
        return;
    while (records->HasNextEntry())
        if (auto* record = dynamic_cast<HDBRecord*>(records->GetRoot()->Next(nullptr)->GetObject(records->GetStore())))
            visit(record);
}

class DBStores : public DBFixtureStores {
public:
    DBStores()
    {
        Prepare([this] { Build(); });
    }


    Database indexed;
    Database unindexed;
    Database allIndexed;
    std::unique_ptr<PlainRecords> plain;

private:
    // The stores come from the cache in the build folder, made first when
    // it does not hold them: making them takes the best part of a minute.
    void Build()
    {
        As(owner);
        creators = {owner, second, member, NewUser("fourth")};
        for (auto [made, name] : Databases())
            made->did = NewDatabase(name)->GetID();
        const std::filesystem::path cache = CacheFolder();
        if (!std::filesystem::exists(cache)) {
            MakeRows();
            ASSERT_FALSE(HasFatalFailure());
            SaveCache(cache);
            ASSERT_FALSE(HasFatalFailure());
        }
        for (auto [made, name] : Databases()) {
            LoadCached(*made, cache / name);
            ASSERT_FALSE(HasFatalFailure());
        }
        const std::string plainPath = Folder().File("db_plain.sqlite");
        std::filesystem::copy_file(cache / "plain.sqlite", plainPath, std::filesystem::copy_options::overwrite_existing);
        plain = std::make_unique<PlainRecords>(plainPath);
        ASSERT_TRUE(main.Commit(0));
    }

    std::vector<std::pair<Database*, const char*>> Databases()
    {
        return {{&indexed, "Orders"}, {&unindexed, "Plain"}, {&allIndexed, "Indexed"}};
    }

    // Beside the benchmark program, one folder per size; its name's version
    // changes whenever the rows made do.
    static std::filesystem::path CacheFolder()
    {
        return std::filesystem::read_symlink("/proc/self/exe").parent_path() /
               ("db_bench_v1_" + std::to_string(RecordCount()));
    }

    // The stores and the plain file, closed, copied into the cache: into a
    // folder of this process first, which then takes the cache's name, so
    // that an interrupted run or another process leaves no half cache.
    void SaveCache(const std::filesystem::path& cache)
    {
        const std::filesystem::path partial = cache.string() + ".partial" + std::to_string(getpid());
        std::filesystem::create_directories(partial);
        for (auto [made, name] : Databases()) {
            HSQLiteDatabase* store = stores.at(made->did).get();
            ASSERT_TRUE(store->Commit(1) && store->Close(nullptr)) << store->GetErrorText();
            std::filesystem::copy_file(store->GetFileName().GetText(), partial / name);
        }
        plain.reset();
        std::filesystem::copy_file(Folder().File("db_plain.sqlite"), partial / "plain.sqlite");
        std::error_code taken;
        std::filesystem::rename(partial, cache, taken);
        if (taken)
            std::filesystem::remove_all(partial);
    }

    // The database's store opened on a copy of the cached one, and what the
    // benchmarks use of it found again.
    void LoadCached(Database& made, const std::filesystem::path& cached)
    {
        HSQLiteDatabase* store = stores.at(made.did).get();
        const std::string path = store->GetFileName().GetText();
        if (store->IsOpen()) {
            ASSERT_TRUE(store->Close(nullptr)) << store->GetErrorText();
        }
        std::filesystem::copy_file(cached, path, std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(store->Open(path.c_str(), 2, nullptr, 60, nullptr)) << store->GetErrorText();
        made.store = store;
        HObject* inner = made.Inner();
        made.fields.clear();
        made.editors.clear();
        for (HIterator* it = InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetIterator(); it->HasNext();) {
            made.fields.push_back(dynamic_cast<HDBField*>(it->GetNext()));
            made.editors.push_back(std::make_unique<GivenValueEditor>(made.fields.back()));
        }
        ASSERT_EQ(made.fields.size(), static_cast<size_t>(kFieldCount));
        made.ids.clear();
        EveryRecord(made, [&](HDBRecord* record) { made.ids.push_back(record->GetID()); });
        ASSERT_EQ(made.ids.size(), static_cast<size_t>(RecordCount()));
        if (HObject* definition = inner->GetObject("Sort")) {
            made.composite = dynamic_cast<HDBCompositeIndexMap*>(definition->GetObject("Index"));
            made.compositeParts = dynamic_cast<HValues*>(definition->GetObject("FIDs"));
        }
    }

    void MakeRows()
    {
        plain = std::make_unique<PlainRecords>(Folder().File("db_plain.sqlite"));
        Make(indexed, kMainIndexed, "records");
        ASSERT_FALSE(HasFatalFailure());
        Make(unindexed, 0, "edit0");
        ASSERT_FALSE(HasFatalFailure());
        Make(allIndexed, kFieldCount, "edit20");
        ASSERT_FALSE(HasFatalFailure());
        // The main rows once more with only their five field indexes, as the
        // main database's value editors keep no other index.
        ASSERT_TRUE(plain->CreateTable("edit5", kMainIndexed));
        ASSERT_TRUE(plain->Exec("INSERT INTO edit5 SELECT * FROM records"));
        ASSERT_TRUE(plain->Exec("CREATE INDEX records_sort ON records (f3, f2, id DESC);"
                                "CREATE INDEX records_c_number ON records (uid, rnumber);"
                                "CREATE INDEX records_c_mtime ON records (uid, mtime);"
                                "CREATE INDEX records_c_ctime ON records (uid, ctime);"
                                "CREATE INDEX records_c_f0 ON records (uid, f0);"
                                "CREATE INDEX records_c_f1 ON records (uid, f1);"
                                "CREATE INDEX records_c_f2 ON records (uid, f2);"
                                "CREATE INDEX records_c_f3 ON records (uid, f3);"
                                "CREATE INDEX records_c_f4 ON records (uid, f4);"
                                "CREATE INDEX records_c_sort ON records (uid, f3, f2, id DESC); ANALYZE"));
        MakeCompositeIndex(indexed);
        RebuildCreatorIndex(indexed.did, 0);
    }

    // The database with its fields, the first indexedCount of them
    // indexed, and the records, and the table of the same rows.
    void Make(Database& made, int indexedCount, const std::string& table)
    {
        made.store = stores.at(made.did).get();
        HObject* inner = made.Inner();
        // Rights kept for the creator make the creator index active.
        Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        auto* fieldList = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        for (int field = 0; field < kFieldCount; ++field) {
            auto* fieldObject = dynamic_cast<HDBField*>(made.store->CreateObject(HDBField::kClassName));
            ASSERT_EQ(fieldList->AddTail(fieldObject), 1);
            fieldObject->SetProperty("Name", ("F" + std::to_string(field)).c_str());
            fieldObject->SetProperty("Type", TypeName(field));
            if (field < indexedCount) {
                GetChildObject(fieldObject, "Index", IFACE_MAP, HDBIndexMap::kClassName);
                fieldObject->SetProperty("ValidIndex", 1);
            }
            made.fields.push_back(fieldObject);
            made.editors.push_back(std::make_unique<GivenValueEditor>(fieldObject));
        }
        GetChildObject(inner, "CreateTimeIndex", IFACE_MAP, HDBIndexMap::kClassName);
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        ASSERT_TRUE(plain->CreateTable(table, indexedCount));
        ASSERT_TRUE(plain->Exec("BEGIN"));
        std::string marks;
        for (int field = 0; field < kFieldCount; ++field)
            marks += ", ?";
        sqlite3_stmt* insert = plain->Prepare("INSERT INTO " + table + " VALUES (?, ?, ?, ?, ?" + marks + ")");
        for (int64_t row = 0; row < RecordCount(); ++row) {
            HDBRecord* record = NewRecordInDatabase(inner, 0);
            const uint32_t uid = creators[static_cast<size_t>(row) % creators.size()]->GetID();
            record->SetProperty("UID", uid);
            record->SetProperty("CTime", Stamp(CreatedAt(row)));
            record->SetProperty("MTime", Stamp(ModifiedAt(row, 0)));
            for (int field = 0; field < kFieldCount; ++field) {
                const HValue value = FieldValue(row, field);
                record->SetValue(made.fields[field]->GetID(), value);
                if (field < indexedCount) {
                    ASSERT_EQ(made.IndexOf(field)->Add(value, record), 1);
                }
            }
            made.ids.push_back(record->GetID());
            sqlite3_bind_int64(insert, 1, record->GetID());
            sqlite3_bind_int64(insert, 2, record->GetProperty("RNumber")->GetInt());
            sqlite3_bind_int64(insert, 3, uid);
            sqlite3_bind_int64(insert, 4, CreatedAt(row));
            sqlite3_bind_int64(insert, 5, ModifiedAt(row, 0));
            PlainRecords::BindValues(insert, 6, row, 0);
            ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ASSERT_TRUE(plain->Exec("COMMIT"));
    }

    // The sort definition over the selection and the date, the date's
    // reverse flag set, with its index filled from the records.
    void MakeCompositeIndex(Database& made)
    {
        HObject* inner = made.Inner();
        HObject* definition = made.store->CreateObject("Object");
        ASSERT_EQ(inner->SetObject("Sort", definition), 1);
        auto* parts = dynamic_cast<HValues*>(GetChildObject(definition, "FIDs", IFACE_VECTOR, "Items"));
        auto* reverse = dynamic_cast<HValues*>(GetChildObject(definition, "Revs", IFACE_VECTOR, "Items"));
        for (auto [field, reversed] : {std::pair{kCompositeFirst, 0}, std::pair{kCompositeSecond, 1}}) {
            parts->Add(HValue().SetInt(static_cast<int32_t>(made.fields[field]->GetID())));
            reverse->Add(HValue().SetInt(reversed));
        }
        made.composite = dynamic_cast<HDBCompositeIndexMap*>(
            GetChildObject(definition, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
        made.composite->SetParts(parts);
        made.composite->SetReverseFlags(reverse);
        made.compositeParts = parts;
        GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
        ASSERT_EQ(dynamic_cast<HTarget*>(definition)->AddRelation("Database", inner, "CompositeIndexes",
                                                                  RELATION_LIST_LINK),
                  1);
        for (uint32_t id : made.ids) {
            HDBCompositeIndexItemWrap key;
            HObject* record = made.Record(id);
            CompositeKeyOfRecord(*made.composite, record, *parts, key);
            ASSERT_EQ(made.composite->Add(key.KeyValue(), record), 1);
        }
    }

    std::vector<HTarget*> creators;
};

inline DBStores& Data()
{
    static DBStores data;
    return data;
}

inline bool Ready(benchmark::State& state)
{
    if (Data().Install())
        return true;
    state.SkipWithError("the database stores could not be made");
    return false;
}

// The ids of the row set's page, folded; each record's values, "Next" and
// "Prev" are read as a page shows them.
inline int64_t PageIds(HObject* rowSet)
{
    const std::vector<HDBField*>& fields = Data().indexed.fields;
    std::vector<int64_t> ids;
    for (HIterator* it = InterfaceOf<HCollection>(rowSet)->GetIterator(); it->HasNext();) {
        auto* record = dynamic_cast<HDBRecord*>(it->GetNext());
        for (HDBField* field : fields)
            benchmark::DoNotOptimize(record->GetValue(field->GetID()));
        ids.push_back(record->GetID());
    }
    benchmark::DoNotOptimize(rowSet->GetProperty("Next"));
    benchmark::DoNotOptimize(rowSet->GetProperty("Prev"));
    return FoldIds(ids);
}

// What a page shows, as SQLite reads it: the id and every value.
inline std::string ShownColumns()
{
    std::string columns = "id";
    for (int field = 0; field < kFieldCount; ++field)
        columns += ", " + PlainRecords::Column(field);
    return columns;
}

}  // namespace dbbench
