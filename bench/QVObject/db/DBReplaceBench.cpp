// The bulk edit beside SQLite: 100,000 records of 20 fields (the first
// five indexed, with the what's-new index), made once per process, and the
// same rows in a SQLite table with the same indexes. One run overwrites an
// indexed text field of 10,000 records in ten batches of 1000, each stamped
// modified and committed, against ten UPDATEs of 1000 rows of the field
// and the modification time, each committed. The change of type of the
// indexed number field to a text field and back, every value converted
// and moved in the index in one transaction each way, against two UPDATEs
// of the column through printf and CAST, each committed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "BenchFolder.h"
#include "BenchSize.h"
#include "DBBenchData.h"
#include "DBFixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/records/DBRecordReplacer.h"
#include "QVObject/db/fields/DBFieldDefinitions.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"

namespace {

using namespace dbbench;

constexpr int64_t kBatches = 10;
constexpr int64_t kBatchRows = 1000;
constexpr int kReplacedField = 0;
constexpr int kConvertedField = 1;

int64_t RecordCount()
{
    return BenchSize<int64_t>(100000, 12000);
}

class ReplaceStores : public DBFixtureStores {
public:
    ReplaceStores()
    {
        Prepare([this] { Build(); });
    }


    uint32_t did = 0;
    uint32_t replaced = 0;
    uint32_t converted = 0;
    std::unique_ptr<PlainRecords> plain;

private:
    void Build()
    {
        As(owner);
        did = NewDatabase("Orders")->GetID();
        HSQLiteDatabase* store = stores.at(did).get();
        HObject* inner = store->GetObject("Database");
        Grant(inner, HDBBaseAccess::kAll);
        const std::vector<HDBField*> fields = MakeBenchFields(store);
        ASSERT_EQ(fields.size(), static_cast<size_t>(kFieldCount));
        replaced = fields[kReplacedField]->GetID();
        converted = fields[kConvertedField]->GetID();
        auto* whatsNew = InterfaceOf<HMap>(GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName));
        plain = std::make_unique<PlainRecords>(Folder().File("db_replace_plain.sqlite"));
        ASSERT_TRUE(plain->CreateTable("records", kMainIndexed));
        ASSERT_TRUE(plain->Exec("CREATE INDEX records_mtime ON records (mtime, id DESC)"));
        ASSERT_TRUE(FillRecordsAndPlainRows(inner, whatsNew, fields, owner, RecordCount(), *plain));
        ASSERT_TRUE(store->CommitNow()) << store->GetErrorText();
        ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    }
};

ReplaceStores& Data()
{
    static ReplaceStores data;
    return data;
}

void BM_DBReplaceTenThousandRecords(benchmark::State& state)
{
    if (!Data().Install()) {
        state.SkipWithError("the database store could not be made");
        return;
    }
    ArgumentsHost host;
    int generation = 0;
    sqlite3_stmt* update = Data().plain->Prepare("UPDATE records SET f0 = ?, mtime = ? WHERE rnumber BETWEEN ? AND ?");
    ComparePaired(
        state, kBatches * kBatchRows,
        [&] {
            ++generation;
            host.parameters.DeleteAll();
            host.parameters.Add("FID")->GetValue() = HValue().SetInt(static_cast<int32_t>(Data().replaced));
            host.parameters.Add("ReplaceType")->GetValue() = HValue().SetInt(1);
            host.parameters.Add("NewStr")->GetValue() = HValue().SetString(TextOf(generation).c_str());
            HDBVantoRecordReplacer replacer(Data().did, host.parameters);
            uint32_t head = 0;
            uint32_t count = 0;
            for (int64_t batch = 0; batch < kBatches && replacer.ReplaceBatch(head, count); ++batch) {
            }
            benchmark::DoNotOptimize(count);
        },
        [&] {
            const std::string text = TextOf(generation);
            for (int64_t batch = 0; batch < kBatches; ++batch) {
                Data().plain->Exec("BEGIN");
                sqlite3_bind_text(update, 1, text.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(update, 2, 1700000000 + generation);
                sqlite3_bind_int64(update, 3, batch * kBatchRows + 1);
                sqlite3_bind_int64(update, 4, (batch + 1) * kBatchRows);
                sqlite3_step(update);
                sqlite3_reset(update);
                Data().plain->Exec("COMMIT");
            }
        });
    sqlite3_finalize(update);
}

// The field's type changed as the edit page changes it, then committed.
void ChangeType(ArgumentsHost& host, const char* type)
{
    host.parameters.DeleteAll();
    host.parameters.Add("Type")->GetValue() = HValue().SetString(type);
    host.parameters.Add("Name")->GetValue() = HValue().SetString(("F" + std::to_string(kConvertedField)).c_str());
    ModifyField(Data().did, Data().converted, host.parameters);
    auto* inner = InterfaceOf<HPersist>(GetDatabaseInner(Data().did, 0));
    dynamic_cast<HSQLiteDatabase*>(inner->GetStore())->CommitNow();
}

void BM_DBConvertFieldType(benchmark::State& state)
{
    if (!Data().Install()) {
        state.SkipWithError("the database store could not be made");
        return;
    }
    ArgumentsHost host;
    const std::string column = "f" + std::to_string(kConvertedField);
    ComparePaired(
        state, 2 * RecordCount(),
        [&] {
            ChangeType(host, "String");
            ChangeType(host, "Number");
        },
        [&] {
            Data().plain->Exec("BEGIN; UPDATE records SET " + column + " = printf('%.0f', " + column + "); COMMIT");
            Data().plain->Exec("BEGIN; UPDATE records SET " + column + " = CAST(" + column + " AS REAL); COMMIT");
        });
}

}  // namespace

BENCHMARK(BM_DBReplaceTenThousandRecords)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DBConvertFieldType)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
