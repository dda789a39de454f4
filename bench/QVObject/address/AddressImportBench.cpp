// The address CSV import beside SQLite: a file of 10,000 person rows (name,
// reading, mail, every fifth with a company of 2,000) imported into a new
// address store and committed, against 10,000 INSERTs in one transaction
// into a new table (id, key, name, yomi, book, private) with an index on
// (key, id). Both sides start from an empty file on the same disk.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "AddressBenchSupport.h"
#include "ArgumentsHost.h"
#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressCsvImport.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/HTarget.h"

namespace {

class ImportServer : public HGeneralServer {
public:
    int32_t GetImportUnit() override { return kDefaultImportUnit; }
};

class ImportData {
public:
    ImportData()
    {
        RegisterAddressClasses();
        // The user lies in a store of its own, as users do, so that the
        // import's unit commits, which reload the address store, keep it.
        if (users.Create(Folder().File("users.odbx").c_str(), 3, nullptr)) {
            user = dynamic_cast<HTarget*>(users.CreateObject("Object"));
            static_cast<HTarget*>(users.GetRoot())->SetObject("User", user);
        }
        const int persons = BenchSize(10000, 200);
        const int companies = BenchSize(2000, 40);
        std::ofstream out(csv);
        for (int i = 0; i < persons; ++i) {
            PersonRow row{static_cast<uint32_t>(i + 1), Reading(i), Numbered("Name", i), Reading(i)};
            out << row.name << ",," << row.yomi << ",,,," << Numbered("m", i) << "@example.jp,,";
            if (i % 5 == 0)
                out << "," << Numbered("Company", i / 5 % companies) << ",," << Reading(i / 5 % companies);
            out << "\r\n";
            rows.push_back(row);
        }
    }

    // A new address store with one user, the import of every row, the
    // commit.
    int64_t Import()
    {
        HSQLiteDatabase store;
        const std::string path = Folder().File("import.odbx");
        std::remove(path.c_str());
        if (!store.Create(path.c_str(), 3, nullptr))
            return -1;
        AddressBenchSystem system(store);
        system.user = user;
        HProperties request;
        request.Add("BID")->GetValue().SetString("0");
        const size_t failures = ImportAddressCsv(csv.c_str(), "", false, request, false).size();
        store.Commit(0);
        store.Close(nullptr);
        SetSystem(nullptr);
        return static_cast<int64_t>(failures);
    }

    // The same rows into a new table file in one transaction.
    int64_t Insert()
    {
        const std::string path = Folder().File("plain.sqlite");
        std::remove(path.c_str());
        sqlite3* table = nullptr;
        sqlite3_open(path.c_str(), &table);
        FillPersonTable(table, rows);
        const int64_t last = sqlite3_last_insert_rowid(table);
        sqlite3_close(table);
        return last;
    }

    HSQLiteDatabase users;
    HTarget* user = nullptr;
    const std::string csv = Folder().File("persons.csv");
    std::vector<PersonRow> rows;
    ImportServer server;
    ArgumentsHost host;
};

void BM_AddressCsvImport(benchmark::State& state)
{
    static ImportData data;
    SetServer(&data.server);
    SetScriptHost(&data.host);
    ComparePaired(
        state, static_cast<int64_t>(data.rows.size()),
        [&] {
            const int64_t failures = data.Import();
            if (failures != 0)
                state.SkipWithError("the import refused rows");
        },
        [&] { benchmark::DoNotOptimize(data.Insert()); });
    SetServer(nullptr);
}
BENCHMARK(BM_AddressCsvImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
