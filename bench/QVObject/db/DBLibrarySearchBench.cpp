// The search across databases beside SQLite: 200 databases of 500 records
// of 20 text fields each (100,000 records), one in five readable only by
// its owner, searched by another user for the databases holding a record
// with a text, which half of them hold once at some row. Our side runs the
// whole search from the root folder, each database opened afresh and
// walked by its record row set until the first hit; SQLite's walks a table
// per database with LIKE on every field (no index serves a text inside a
// value), stopping at the first row, over the databases the user may read.
// Both sides' lists of databases are checked once before any figure.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "DBBenchData.h"
#include "DBFixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBConditionBinding.h"
#include "QVObject/db/search/DBLibrarySearch.h"

namespace {

using namespace dbbench;

constexpr int kDatabases = 200;
constexpr int kTextFields = 20;
const char* const kSearched = "k9q";

int64_t RecordsEach()
{
    return BenchSize<int64_t>(500, 4);
}

std::string ValueOf(int database, int64_t row, int field)
{
    return "v" + std::to_string((database * 7919 + row * 104729 + field * 31) % 1000003);
}

bool HoldsHit(int database)
{
    return database % 2 == 0;
}

bool OwnerOnly(int database)
{
    return database % 5 == 0;
}

// A clock that never runs out: the whole search is one portion.
class WholeSearcher : public HDBLibrarySearcher {
protected:
    int32_t CurrentSeconds() override { return 0; }
};

class LibraryStores : public DBFixtureStores {
public:
    LibraryStores()
    {
        Prepare([this] { Build(); });
    }

    // Closing a database drops what this process loaded of it, as the data
    // system's close does.
    bool InstallSearch()
    {
        if (!Install())
            return false;
        s_current = this;
        GetDBShellHooks().closeDatabase = [](uint32_t did) {
            auto found = s_current->stores.find(did);
            return found != s_current->stores.end() && found->second->CommitAndReload(1) ? 1 : 0;
        };
        BindConditionFactory();
        As(second);
        return true;
    }

    uint32_t RootID() const { return root->GetID(); }

    std::vector<uint32_t> dids;
    std::unique_ptr<PlainRecords> plain;
    std::vector<sqlite3_stmt*> firstHit;  // null for a database the user may not read

private:
    void Build()
    {
        As(owner);
        plain = std::make_unique<PlainRecords>(Folder().File("db_library_plain.sqlite"));
        ASSERT_TRUE(plain->Exec("BEGIN"));
        for (int database = 0; database < kDatabases; ++database) {
            HDBDatabase* entry = NewDatabase(("Library" + std::to_string(database)).c_str());
            Entry(Grant(entry, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
            const uint32_t did = entry->GetID();
            dids.push_back(did);
            HSQLiteDatabase* store = stores.at(did).get();
            HObject* inner = store->GetObject("Database");
            auto* fieldList = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
            std::vector<uint32_t> fields;
            std::string table = "lib" + std::to_string(database);
            std::string create = "CREATE TABLE " + table + " (id INTEGER PRIMARY KEY, creator TEXT";
            std::string marks = "?, ?";
            for (int field = 0; field < kTextFields; ++field) {
                auto* made = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
                ASSERT_EQ(fieldList->AddTail(made), 1);
                made->SetProperty("Name", ("F" + std::to_string(field)).c_str());
                made->SetProperty("Type", "String");
                fields.push_back(made->GetID());
                create += ", " + PlainRecords::Column(field) + " TEXT";
                marks += ", ?";
            }
            ASSERT_TRUE(plain->Exec(create + ")"));
            sqlite3_stmt* insert = plain->Prepare("INSERT INTO " + table + " VALUES (" + marks + ")");
            const int64_t hitRow = (database * 37) % RecordsEach();
            for (int64_t row = 0; row < RecordsEach(); ++row) {
                HDBRecord* record = NewRecordInDatabase(inner, 0);
                SetRecordCreator(inner, record, owner->GetID());
                sqlite3_bind_int64(insert, 1, record->GetID());
                sqlite3_bind_text(insert, 2, "owner", -1, SQLITE_STATIC);
                for (int field = 0; field < kTextFields; ++field) {
                    std::string value = ValueOf(database, row, field);
                    if (HoldsHit(database) && row == hitRow && field == database % kTextFields)
                        value += kSearched;
                    record->SetValue(fields[static_cast<size_t>(field)], HValue().SetString(value.c_str()));
                    sqlite3_bind_text(insert, 3 + field, value.c_str(), -1, SQLITE_TRANSIENT);
                }
                ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
            if (OwnerOnly(database)) {
                Entry(Grant(inner, 0), owner, HDBBaseAccess::kAll);
                firstHit.push_back(nullptr);
            } else {
                std::string where;
                for (int field = 0; field < kTextFields; ++field)
                    where += std::string(field ? " OR " : "") + PlainRecords::Column(field) + " LIKE ?1";
                firstHit.push_back(plain->Prepare("SELECT 1 FROM " + table + " WHERE creator LIKE ?1 OR " + where +
                                                  " LIMIT 1"));
            }
            ASSERT_TRUE(store->CommitNow()) << store->GetErrorText();
            ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
        }
        ASSERT_TRUE(plain->Exec("COMMIT"));
        ASSERT_TRUE(main.CommitNow()) << main.GetErrorText();
    }

    static inline LibraryStores* s_current = nullptr;
};

LibraryStores& Data()
{
    static LibraryStores data;
    return data;
}

int64_t Fold(const std::vector<uint32_t>& ids)
{
    int64_t folded = static_cast<int64_t>(ids.size());
    for (uint32_t id : ids)
        folded = folded * 31 + id;
    return folded;
}

void BM_DBSearchAcrossTwoHundredDatabases(benchmark::State& state)
{
    if (!Data().InstallSearch()) {
        state.SkipWithError("the database stores could not be made");
        return;
    }
    const uint32_t rootID = Data().RootID();
    const std::string pattern = std::string("%") + kSearched + "%";
    CompareChecked(
        state, kDatabases, "the databases found and the query's differ",
        [&] {
            StartNextLibrarySearchRequest();
            WholeSearcher().CountAndSearch(kSearched, "", rootID, true, true, false, false);
            return Fold(GetRequestLibrarySearchDraft("")->ids.IDs());
        },
        [&] {
            std::vector<uint32_t> found;
            for (size_t i = 0; i < Data().dids.size(); ++i) {
                sqlite3_stmt* statement = Data().firstHit[i];
                if (!statement)
                    continue;
                sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_STATIC);
                if (sqlite3_step(statement) == SQLITE_ROW)
                    found.push_back(Data().dids[i]);
                sqlite3_reset(statement);
            }
            return Fold(found);
        });
}

BENCHMARK(BM_DBSearchAcrossTwoHundredDatabases)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
