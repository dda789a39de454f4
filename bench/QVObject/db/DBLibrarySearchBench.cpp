// The search across databases beside SQLite: 200 databases of 500 records
// of 20 fields each (100,000 records; texts, numbers, dates and a
// selection, the first five indexed, with the what's-new index), one in
// five readable only by its owner, searched by another user for the
// databases holding a record with a text, which half of them hold once in
// a text field at some row. Our side runs the whole search from the root
// folder, each database opened afresh and walked by its record row set
// until the first hit; SQLite's walks a table per database, with the same
// indexes, with LIKE on every field (no index serves a text inside a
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
const char* const kSearched = "k9q";

int64_t RecordsEach()
{
    return BenchSize<int64_t>(500, 4);
}

// The text field that holds the database's hit.
int HitField(int database)
{
    return database % (kFieldCount / 4) * 4;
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
        for (int database = 0; database < kDatabases; ++database) {
            HDBDatabase* entry = NewDatabase(("Library" + std::to_string(database)).c_str());
            Entry(Grant(entry, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
            const uint32_t did = entry->GetID();
            dids.push_back(did);
            HSQLiteDatabase* store = stores.at(did).get();
            HObject* inner = store->GetObject("Database");
            const std::vector<HDBField*> fields = MakeBenchFields(store);
            ASSERT_EQ(fields.size(), static_cast<size_t>(kFieldCount));
            auto* whatsNew = InterfaceOf<HMap>(GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName));
            const std::string table = "lib" + std::to_string(database);
            ASSERT_TRUE(plain->CreateTable(table, kMainIndexed));
            ASSERT_TRUE(plain->Exec("CREATE INDEX " + table + "_mtime ON " + table + " (mtime, id DESC)"));
            const int64_t hitRow = (database * 37) % RecordsEach();
            const std::string hit = TextOf(Spread(hitRow, HitField(database), database)) + kSearched;
            uint32_t hitID = 0;
            const uint32_t hitFID = fields[static_cast<size_t>(HitField(database))]->GetID();
            ASSERT_TRUE(FillRecordsAndPlainRows(
                inner, whatsNew, fields, owner, RecordsEach(), *plain,
                [&](HDBRecord* record, int64_t row) {
                    SetRecordCreator(inner, record, owner->GetID());
                    if (HoldsHit(database) && row == hitRow) {
                        record->SetValue(hitFID, HValue().SetString(hit.c_str()));
                        hitID = record->GetID();
                    }
                },
                table));
            // The creator's name, which the search looks in too, and the hit.
            ASSERT_TRUE(plain->Exec("ALTER TABLE " + table + " ADD COLUMN creator TEXT DEFAULT 'owner'"));
            if (hitID) {
                sqlite3_stmt* update = plain->Prepare("UPDATE " + table + " SET " +
                                                      PlainRecords::Column(HitField(database)) + " = ? WHERE id = ?");
                sqlite3_bind_text(update, 1, hit.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(update, 2, hitID);
                ASSERT_EQ(sqlite3_step(update), SQLITE_DONE);
                sqlite3_finalize(update);
            }
            if (OwnerOnly(database)) {
                Entry(Grant(inner, 0), owner, HDBBaseAccess::kAll);
                firstHit.push_back(nullptr);
            } else {
                std::string where;
                for (int field = 0; field < kFieldCount; ++field)
                    where += std::string(field ? " OR " : "") + PlainRecords::Column(field) + " LIKE ?1";
                firstHit.push_back(plain->Prepare("SELECT 1 FROM " + table + " WHERE creator LIKE ?1 OR " + where +
                                                  " LIMIT 1"));
            }
            ASSERT_TRUE(store->CommitNow()) << store->GetErrorText();
            ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
        }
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
    // How many databases the search finds, so that a run finding none shows.
    size_t foundCount = 0;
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
            foundCount = found.size();
            return Fold(found);
        });
    state.counters["found"] = static_cast<double>(foundCount);
}

BENCHMARK(BM_DBSearchAcrossTwoHundredDatabases)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
