// The person listing of the address book beside SQLite: 10,000 persons and
// 2,000 companies in an address store, and the same rows in a table (id,
// key, name, yomi, book, private) with an index on (key, id). The first, a
// middle and the last page of 20 through the index's page view against
// ORDER BY key, id LIMIT with a keyset; a search by name and one by reading
// that find ten cards, so that the page walks every card, against LIKE,
// which scans the table as well.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <vector>

#include "AddressBenchSupport.h"
#include "ArgumentsHost.h"
#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressStringRelation.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

constexpr int kRows = 20;

// The address store and the table, built once per process.
class ListingData {
public:
    ListingData()
    {
        RegisterAddressClasses();
        const int persons = BenchSize(10000, 200);
        const int companies = BenchSize(2000, 40);
        ready = store.Create(Folder().File("address.odbx").c_str(), 3, nullptr);
        if (!ready)
            return;
        auto* user = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        static_cast<HTarget*>(store.GetRoot())->SetObject("User", user);
        system.user = user;
        HMap* companyIndex = InterfaceOf<HMap>(GetAddressCompanyIndex());
        for (int i = 0; i < companies; ++i) {
            auto* company = dynamic_cast<HAddressCompany*>(store.CreateObject(HAddressCompany::kClassName));
            InterfaceOf<HCollection>(GetAddressCompanyCards())->Add(company);
            company->SetProperty("Name", Numbered("Company", i).c_str());
            company->SetProperty("Key", Reading(i).c_str());
            companyIndex->Add(*company->GetProperty("Key"), company);
        }
        HMap* personIndex = InterfaceOf<HMap>(GetAddressPersonIndex());
        for (int i = 0; i < persons; ++i) {
            auto* person = dynamic_cast<HAddressPerson*>(store.CreateObject(HAddressPerson::kClassName));
            InterfaceOf<HCollection>(GetAddressPersonCards())->Add(person);
            PersonRow row{0, Reading(i), Numbered("Name", i), Numbered("yomi", i)};
            person->SetProperty("LastName", row.name.c_str());
            person->SetProperty("LastYomi", row.yomi.c_str());
            person->SetProperty("Key", row.key.c_str());
            personIndex->Add(*person->GetProperty("Key"), person);
            row.id = person->GetID();
            rows.push_back(row);
            if (i % 1000 == 999)
                store.Commit(0);
        }
        store.Commit(0);
        BuildTable();
    }

    // The benchmarks of other files install their own system and host.
    bool Install()
    {
        SetSystem(&system);
        SetScriptHost(&host);
        return ready;
    }
    HAddressCollection* View()
    {
        return dynamic_cast<HAddressStringRelation*>(GetAddressPersonIndex())->GetCollection();
    }

    HSQLiteDatabase store;
    AddressBenchSystem system{store};
    ArgumentsHost host;
    std::vector<PersonRow> rows;
    sqlite3* table = nullptr;
    bool ready = false;

private:
    void BuildTable()
    {
        sqlite3_open(":memory:", &table);
        FillPersonTable(table, rows);
    }
};

ListingData& Data()
{
    static ListingData data;
    return data;
}

// The ids of a page of the view, built anew.
int64_t ListPage(HAddressCollection* view, int32_t first)
{
    view->SetProperty("First", HValue().SetInt(first));
    view->SetProperty("Rows", HValue().SetInt(kRows));
    int64_t sum = 0;
    for (HIterator* it = view->GetIterator(); it->HasNext();)
        sum += it->GetNext()->GetID();
    benchmark::DoNotOptimize(view->GetProperty("Prev"));
    return sum;
}

// The statement's ids summed, read to the end.
int64_t Query(sqlite3_stmt* statement)
{
    int64_t sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        sum += sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return sum;
}

sqlite3_stmt* Prepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Data().table, sql, -1, &statement, nullptr);
    return statement;
}

// The page's rows where the keyset (key, id) starts it; the row of that
// id is the start for "middle", none for "first", and "last" reads back.
void Page(benchmark::State& state, const char* where)
{
    ListingData& data = Data();
    if (!data.Install()) {
        state.SkipWithError("the address store could not be made");
        return;
    }
    HAddressCollection* view = data.View();
    view->SetProperty("Head", HValue().SetInt(0));
    const std::string place = where;
    const PersonRow& middle = data.rows[data.rows.size() / 2];
    int32_t first = 0;
    sqlite3_stmt* statement = nullptr;
    if (place == "first") {
        statement = Prepare("SELECT id FROM persons WHERE book = 0 AND private = 0 ORDER BY key, id LIMIT 20");
    } else if (place == "middle") {
        first = static_cast<int32_t>(middle.id);
        statement = Prepare(
            "SELECT id FROM persons WHERE (key, id) >= (?, ?) AND book = 0 AND private = 0 ORDER BY key, id LIMIT 20");
        sqlite3_bind_text(statement, 1, middle.key.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int64(statement, 2, middle.id);
    } else {
        first = -1;
        statement =
            Prepare("SELECT id FROM persons WHERE book = 0 AND private = 0 ORDER BY key DESC, id DESC LIMIT 20");
    }
    CompareChecked(
        state, kRows, "the page and the query differ", [&] { return ListPage(view, first); },
        [&] { return Query(statement); });
    sqlite3_finalize(statement);
}

// A word of ten cards' names or readings: the page walks every card.
void Search(benchmark::State& state, const char* property, const char* column)
{
    ListingData& data = Data();
    if (!data.Install()) {
        state.SkipWithError("the address store could not be made");
        return;
    }
    HAddressCollection* view = data.View();
    view->RemoveAll();
    view->GetSearchItems().Add(HValue().SetString(property));
    const char* word = IsSmokeRun() ? "-0001" : "-0012";
    view->SetProperty("SearchText", HValue().SetString(word));
    const std::string sql = std::string("SELECT id FROM persons WHERE ") + column +
                            " LIKE ? AND book = 0 AND private = 0 ORDER BY key, id LIMIT 20";
    sqlite3_stmt* statement = Prepare(sql.c_str());
    const std::string pattern = std::string("%") + word + "%";
    sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_STATIC);
    CompareChecked(
        state, static_cast<int64_t>(data.rows.size()), "the page and the query differ",
        [&] { return ListPage(view, 0); }, [&] { return Query(statement); });
    sqlite3_finalize(statement);
    view->RemoveAll();
}

void BM_AddressFirstPage(benchmark::State& state)
{
    Page(state, "first");
}
void BM_AddressMiddlePage(benchmark::State& state)
{
    Page(state, "middle");
}
void BM_AddressLastPage(benchmark::State& state)
{
    Page(state, "last");
}
void BM_AddressSearchByName(benchmark::State& state)
{
    Search(state, "LastName", "name");
}
void BM_AddressSearchByReading(benchmark::State& state)
{
    Search(state, "LastYomi", "yomi");
}

BENCHMARK(BM_AddressFirstPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressMiddlePage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressLastPage)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddressSearchByName)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddressSearchByReading)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
