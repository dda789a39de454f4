// The record copier beside SQLite: 100,000 records of 20 fields (the first
// five indexed, with the what's-new index) in a source database, made once
// per process, and a destination database of the same 20 fields and
// indexes; the same rows in a SQLite table and an empty one with the same
// indexes. One run copies 10,000 records, every field paired, in ten
// batches of 1000, each committed as its request commits it, against ten
// INSERT ... SELECT of 1000 rows, each committed.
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
#include "QVObject/db/copy/HDBRecordCopier.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"

namespace {

using namespace dbbench;

constexpr int64_t kBatches = 10;
constexpr int64_t kBatchRows = 1000;

int64_t RecordCount()
{
    return BenchSize<int64_t>(100000, 12000);
}

class CopyStores : public DBFixtureStores {
public:
    CopyStores()
    {
        Prepare([this] { Build(); });
    }

    uint32_t source = 0;
    uint32_t destination = 0;
    uint32_t copier = 0;
    std::unique_ptr<PlainRecords> plain;

    HSQLiteDatabase* Store(uint32_t did) { return stores.at(did).get(); }

private:
    // The database's 20 fields and its what's-new index.
    std::vector<HDBField*> MakeFields(uint32_t did)
    {
        HObject* inner = Store(did)->GetObject("Database");
        Grant(inner, HDBBaseAccess::kAll);
        std::vector<HDBField*> fields = MakeBenchFields(Store(did));
        EXPECT_EQ(fields.size(), static_cast<size_t>(kFieldCount));
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        return fields;
    }

    void Build()
    {
        As(owner);
        source = NewDatabase("Orders")->GetID();
        destination = NewDatabase("Archive")->GetID();
        const std::vector<HDBField*> fields = MakeFields(source);
        const std::vector<HDBField*> copies = MakeFields(destination);
        HObject* inner = Store(source)->GetObject("Database");
        auto* whatsNew = InterfaceOf<HMap>(inner->GetObject("WhatsNew"));
        plain = std::make_unique<PlainRecords>(Folder().File("db_copy_plain.sqlite"));
        ASSERT_TRUE(plain->CreateTable("records", kMainIndexed));
        ASSERT_TRUE(plain->CreateTable("copies", kMainIndexed));
        // The what's-new index of both databases, and the source's record
        // numbers, which the copier walks from the run's first one.
        ASSERT_TRUE(plain->Exec("CREATE INDEX records_mtime ON records (mtime, id DESC);"
                                "CREATE INDEX records_rnumber ON records (rnumber);"
                                "CREATE INDEX copies_mtime ON copies (mtime, id DESC)"));
        ASSERT_TRUE(FillRecordsAndPlainRows(inner, whatsNew, fields, owner, RecordCount(), *plain));
        HDBRecordCopier* made = GetRecordCopiers(inner)->NewRecordCopier();
        made->SetName("Archive", GetRecordCopiers(inner));
        made->SetDID(destination);
        for (int field = 0; field < kFieldCount; ++field)
            made->AddFieldPair(fields[field]->GetID(), copies[field]->GetID());
        copier = made->GetID();
        for (uint32_t did : {source, destination}) {
            ASSERT_TRUE(Store(did)->CommitNow()) << Store(did)->GetErrorText();
            ASSERT_TRUE(Store(did)->CommitAndReload(1)) << Store(did)->GetErrorText();
        }
    }
};

CopyStores& Data()
{
    static CopyStores data;
    return data;
}

// Where the run of that generation starts: the runs walk the source.
int64_t FirstRow(int generation)
{
    return (generation * kBatches * kBatchRows) % (RecordCount() - kBatches * kBatchRows + 1);
}

void BM_DBCopyTenThousandRecords(benchmark::State& state)
{
    if (!Data().Install()) {
        state.SkipWithError("the database stores could not be made");
        return;
    }
    int ourGeneration = 0;
    int plainGeneration = 0;
    std::string columns;
    for (int field = 0; field < kFieldCount; ++field)
        columns += ", " + PlainRecords::Column(field);
    sqlite3_stmt* copy = Data().plain->Prepare("INSERT INTO copies (rnumber, uid, ctime, mtime" + columns +
                                               ") SELECT rnumber, uid, ?, ?" + columns +
                                               " FROM records WHERE rnumber BETWEEN ? AND ?");
    CompareChecked(
        state, kBatches * kBatchRows, "the two sides copied different numbers of records",
        [&] {
            int32_t next = static_cast<int32_t>(FirstRow(ourGeneration++) + 1);
            uint32_t nextID = 0;
            uint32_t copied = 0;
            for (int64_t batch = 0; batch < kBatches; ++batch) {
                // Each batch is a request: a copier loaded afresh, committed at its end.
                HObject* inner = Data().Store(Data().source)->GetObject("Database");
                HDBRecordCopier* copier = FindRecordCopiers(inner)->GetRecordCopier(Data().copier);
                copier->SetCopiedCounter(&copied);
                copier->CopyAllRecords(next, nextID);
                for (uint32_t did : {Data().source, Data().destination}) {
                    HSQLiteDatabase* store = Data().Store(did);
                    store->CommitNow();
                    store->CommitAndReload(0);
                }
            }
            return static_cast<int64_t>(copied);
        },
        [&] {
            const int64_t before = sqlite3_total_changes(Data().plain->Handle());
            const int64_t first = FirstRow(plainGeneration++) + 1;
            for (int64_t batch = 0; batch < kBatches; ++batch) {
                Data().plain->Exec("BEGIN");
                sqlite3_bind_int64(copy, 1, 1700000000);
                sqlite3_bind_int64(copy, 2, 1700000000);
                sqlite3_bind_int64(copy, 3, first + batch * kBatchRows);
                sqlite3_bind_int64(copy, 4, first + (batch + 1) * kBatchRows - 1);
                sqlite3_step(copy);
                sqlite3_reset(copy);
                Data().plain->Exec("COMMIT");
            }
            return static_cast<int64_t>(sqlite3_total_changes(Data().plain->Handle()) - before);
        });
    sqlite3_finalize(copy);
}

}  // namespace

BENCHMARK(BM_DBCopyTenThousandRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
