// A lookup field beside SQLite: 100,000 orders of 20 fields (the first five
// indexed, with the what's-new index) and a customer code, whose lookup
// field shows the name of the customer whose code equals the order's code,
// over 10,000 customers in a database of their own (the code indexed, as
// adding the relation makes it); about one order in eleven names no
// customer. One run reads the lookup of every order through the value
// getter, each finding its customer through the index and the viewer's
// read right; beside it the same names through a subquery on an indexed
// code column over the same rows and indexes. Both sides fold the names
// they show, so a different answer fails the benchmark.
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
#include "QVObject/db/relations/DBRelatedRecords.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueGetter.h"

namespace {

using namespace dbbench;

int64_t OrderCount()
{
    return BenchSize<int64_t>(100000, 500);
}

int64_t CustomerCount()
{
    return BenchSize<int64_t>(10000, 200);
}

std::string CodeOf(int64_t row)
{
    return "C" + std::to_string(row * 7919 % (CustomerCount() + CustomerCount() / 10));
}

class LookupStores : public DBFixtureStores {
public:
    LookupStores()
    {
        Prepare([this] { Build(); });
    }

    uint32_t orders = 0;
    uint32_t lookup = 0;
    std::vector<uint32_t> orderIDs;
    std::unique_ptr<PlainRecords> plain;

    HObject* OrdersInner() { return stores.at(orders)->GetObject("Database"); }
    HObject* Order(uint32_t id)
    {
        int loadedNow = 0;
        int found = 0;
        return stores.at(orders)->LoadObject(id, &loadedNow, &found);
    }

private:
    HDBField* AddField(HObject* inner, const char* name, const char* type)
    {
        auto* store = dynamic_cast<HSQLiteDatabase*>(InterfaceOf<HPersist>(inner)->GetStore());
        auto* list = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(list->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field;
    }
    void Build()
    {
        As(owner);
        BindLookupRelations();
        const uint32_t customers = NewDatabase("Customers")->GetID();
        orders = NewDatabase("Orders")->GetID();
        HObject* customerInner = stores.at(customers)->GetObject("Database");
        HDBField* code = AddField(customerInner, "Code", "String");
        HDBField* name = AddField(customerInner, "Name", "String");
        HSQLiteDatabase* orderStore = stores.at(orders).get();
        Grant(OrdersInner(), HDBBaseAccess::kAll);
        const std::vector<HDBField*> fields = MakeBenchFields(orderStore);
        ASSERT_EQ(fields.size(), static_cast<size_t>(kFieldCount));
        auto* whatsNew = InterfaceOf<HMap>(GetChildObject(OrdersInner(), "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName));
        HDBField* customerCode = AddField(OrdersInner(), "CustomerCode", "String");
        plain = std::make_unique<PlainRecords>(Folder().File("db_lookup_plain.sqlite"));
        ASSERT_TRUE(plain->CreateTable("records", kMainIndexed));
        ASSERT_TRUE(plain->Exec("CREATE INDEX records_mtime ON records (mtime, id DESC);"
                                "CREATE TABLE customers (id INTEGER PRIMARY KEY, code TEXT, name TEXT);"
                                "CREATE INDEX customers_code ON customers (code, id DESC)"));
        ASSERT_TRUE(FillRecordsAndPlainRows(OrdersInner(), whatsNew, fields, owner, OrderCount(), *plain,
                                            [&](HDBRecord* record, int64_t row) {
                                                record->SetValue(customerCode->GetID(),
                                                                 HValue().SetString(CodeOf(row).c_str()));
                                                orderIDs.push_back(record->GetID());
                                            }));
        // The order's code, which the shared fill does not know of.
        ASSERT_TRUE(plain->Exec("ALTER TABLE records ADD COLUMN code TEXT; BEGIN"));
        sqlite3_stmt* order = plain->Prepare("UPDATE records SET code = ? WHERE id = ?");
        for (int64_t row = 0; row < OrderCount(); ++row) {
            sqlite3_bind_text(order, 1, CodeOf(row).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(order, 2, orderIDs[static_cast<size_t>(row)]);
            ASSERT_EQ(sqlite3_step(order), SQLITE_DONE);
            sqlite3_reset(order);
        }
        sqlite3_finalize(order);
        sqlite3_stmt* customer = plain->Prepare("INSERT INTO customers VALUES (?, ?, ?)");
        for (int64_t row = 0; row < CustomerCount(); ++row) {
            const std::string key = "C" + std::to_string(row);
            const std::string shown = TextOf(Spread(row, 0, 0));
            HDBRecord* record = NewRecordInDatabase(customerInner, 0);
            record->SetValue(code->GetID(), HValue().SetString(key.c_str()));
            record->SetValue(name->GetID(), HValue().SetString(shown.c_str()));
            sqlite3_bind_int64(customer, 1, record->GetID());
            sqlite3_bind_text(customer, 2, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(customer, 3, shown.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(customer), SQLITE_DONE);
            sqlite3_reset(customer);
        }
        sqlite3_finalize(customer);
        ASSERT_TRUE(plain->Exec("COMMIT; ANALYZE"));
        // The relation's index rebuild commits the customers' store in
        // batches, which drops its objects: ids from here on.
        const uint32_t nameID = name->GetID();
        HDBRelationSettings settings;
        settings.name = "Customer";
        settings.fid = customerCode->GetID();
        settings.relatedDID = customers;
        settings.relatedFID = code->GetID();
        const uint32_t relation = AddFieldRelation(orders, settings);
        HDBField* shownName = AddField(OrdersInner(), "CustomerName", "Relation");
        lookup = shownName->GetID();
        shownName->SetProperty("RFID", HValue().SetInt(static_cast<int32_t>(nameID)));
        HObject* stored = FindFieldRelation(OrdersInner(), relation);
        GetRelationObject(stored, "LookupFields", RELATION_LIST, "LookupRelation", "Relation");
        ASSERT_EQ(shownName->AddRelation("LookupRelation", stored, "LookupFields", RELATION_LIST_LINK), 1);
        for (uint32_t did : {customers, orders}) {
            ASSERT_TRUE(stores.at(did)->CommitNow()) << stores.at(did)->GetErrorText();
            ASSERT_TRUE(stores.at(did)->CommitAndReload(1)) << stores.at(did)->GetErrorText();
        }
    }
};

LookupStores& Data()
{
    static LookupStores data;
    return data;
}

// The names shown, in order of the orders, folded.
int64_t Fold(int64_t folded, const char* text)
{
    for (const char* at = text ? text : ""; *at; ++at)
        folded = folded * 131 + static_cast<unsigned char>(*at);
    return folded * 31 + 7;
}

int64_t OurNames()
{
    HObject* inner = Data().OrdersInner();
    auto* field = dynamic_cast<HDBField*>(InterfaceOf<HCollection>(inner->GetObject("Fields"))->GetByID(Data().lookup));
    HDBFieldValueGetter getter(field);
    int64_t folded = 0;
    for (uint32_t id : Data().orderIDs) {
        folded = Fold(folded, getter.GetValue(Data().Order(id)).GetString());
    }
    return folded;
}

int64_t PlainNames(sqlite3_stmt* statement)
{
    int64_t folded = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        folded = Fold(folded, reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_reset(statement);
    return folded;
}

void BM_DBLookupFieldOverRelatedRecords(benchmark::State& state)
{
    if (!Data().Install()) {
        state.SkipWithError("the database stores could not be made");
        return;
    }
    // The first customer of a code in the code index's order, as the lookup finds it.
    sqlite3_stmt* statement = Data().plain->Prepare(
        "SELECT (SELECT name FROM customers c INDEXED BY customers_code WHERE c.code = o.code "
        "ORDER BY c.id DESC LIMIT 1) FROM records o ORDER BY o.id");
    CompareChecked(state, OrderCount(), "the lookups and the query show other names", OurNames,
                   [&] { return PlainNames(statement); });
    sqlite3_finalize(statement);
}

}  // namespace

BENCHMARK(BM_DBLookupFieldOverRelatedRecords)->UseManualTime()->Unit(benchmark::kMillisecond);
