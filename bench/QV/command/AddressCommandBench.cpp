// A listing of 10,000 persons as the address book page makes it: the
// script reaches the person index of the system's "Address" by name, asks
// its row set for every row and reads each card's name and mail. The
// Address command holds no listing of its own, so the page's path is the
// command side here. Beside it, the same persons from the logic (a walk of
// the index map with the page view's read test per card) and an SQLite
// query over a table of the same rows. The cards are stored in an SQLite
// store file, read back cold before the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "BenchFolder.h"
#include "BenchSize.h"
#include "NoFileActions.h"
#include "PairedTiming.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/address/HAddressCollection.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

const int kPersons = BenchSize(10000, 300);

// One logged-in user's request whose "Address" is the benchmark's store.
class ListingSystem : public HGeneralSystem {
public:
    explicit ListingSystem(HSQLiteDatabase& store) : m_store(store) {}
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HObject* GetObject(const char* name) override
    {
        return std::string(name) == "Address" ? m_store.GetObject("Address") : nullptr;
    }

    HObject* user = nullptr;

private:
    HSQLiteDatabase& m_store;
    NoFileActions m_actions;
};

// A reading key of full-width katakana, spread over the syllabary.
std::string Key(int number)
{
    std::string key;
    for (int n = number * 7919 % 100003, digits = 0; digits < 4; ++digits, n /= 80) {
        const uint32_t kana = 0x30A1 + static_cast<uint32_t>(n % 80);
        key += static_cast<char>(0xE0 | (kana >> 12));
        key += static_cast<char>(0x80 | ((kana >> 6) & 0x3F));
        key += static_cast<char>(0x80 | (kana & 0x3F));
    }
    return key;
}

struct PersonRows {
    HSQLiteDatabase store;
    ListingSystem system{store};
    ArgumentsHost host;
    sqlite3* table = nullptr;
    sqlite3_stmt* query = nullptr;
    bool ready = false;

    PersonRows()
    {
        RegisterAddressClasses();
        Install();
        const std::string path = Folder().File("address-command.odbx");
        if (!store.Create(path.c_str(), 3, nullptr) || store.SetObject("Address", store.CreateObject("Object")) != 1)
            return;
        auto* user = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        static_cast<HTarget*>(store.GetObject("Address"))->SetObject("User", user);
        system.user = user;
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table,
                     "CREATE TABLE persons (id INTEGER PRIMARY KEY, key TEXT, name TEXT, mail TEXT, book INTEGER, "
                     "private INTEGER); CREATE INDEX persons_key ON persons (key, id); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO persons VALUES (?, ?, ?, ?, 0, 0)", -1, &insert, nullptr);
        HMap* index = InterfaceOf<HMap>(GetAddressPersonIndex());
        for (int i = 0; i < kPersons; ++i) {
            auto* person = dynamic_cast<HAddressPerson*>(store.CreateObject(HAddressPerson::kClassName));
            InterfaceOf<HCollection>(GetAddressPersonCards())->Add(person);
            const std::string key = Key(i);
            const std::string name = "山田 " + std::to_string(i);
            const std::string mail = "person" + std::to_string(i) + "@example.com";
            person->SetProperty("LastName", name.c_str());
            person->SetProperty("Mail", mail.c_str());
            person->SetProperty("Key", key.c_str());
            index->Add(*person->GetProperty("Key"), person);
            sqlite3_bind_int64(insert, 1, person->GetID());
            sqlite3_bind_text(insert, 2, key.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, mail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % 1000 == 999)
                store.Commit(0);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(table,
                           "SELECT id, name, mail FROM persons WHERE book = 0 AND private = 0 ORDER BY key, id", -1,
                           &query, nullptr);
        ready = store.Commit(0) && store.Close(nullptr) && store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        if (ready)
            system.user = static_cast<HTarget*>(store.GetObject("Address"))->GetObject("User");
    }

    // The benchmarks of other files install their own system and host.
    void Install()
    {
        SetSystem(&system);
        SetScriptHost(&host);
    }
};

PersonRows& Shared()
{
    Folder();
    static PersonRows rows;
    rows.Install();
    return rows;
}

// What a listing shows of each card, summed: its id, and whether its name
// and mail are there.
int64_t Shown(int64_t id, const char* name, const char* mail)
{
    return id * 4 + (*name != '\0') * 2 + (*mail != '\0');
}

// A name of a page's path, looked up as the script does: a child object,
// else a relation of that name.
HObject* Named(HObject* object, const char* name)
{
    if (HObject* child = object->GetObject(name))
        return child;
    HTarget* target = InterfaceOf<HTarget>(object);
    return target ? target->GetRelation(name) : nullptr;
}

// The page: System.Address.PersonIndex.RowSet, with every row, each card's
// LastName and Mail read by name.
int64_t ThroughThePage(HGeneralSystem& system)
{
    HObject* root = system.GetObject("Address");
    HObject* index = root ? Named(root, "PersonIndex") : nullptr;
    HObject* rows = index ? Named(index, "RowSet") : nullptr;
    if (!rows)
        return -1;
    rows->SetProperty("Head", HValue().SetInt(0));
    rows->SetProperty("Rows", HValue().SetInt(kPersons));
    int64_t shown = 0;
    for (HIterator* it = InterfaceOf<HCollection>(rows)->GetIterator(); it->HasNext();) {
        HObject* card = it->GetNext();
        shown += Shown(card->GetID(), card->GetProperty("LastName")->GetString(), card->GetProperty("Mail")->GetString());
    }
    return shown;
}

// The logic: the index map walked in key order, each card that the page
// view would show read.
int64_t ThroughTheLogic()
{
    HObject* relation = GetAddressPersonIndex();
    relation->SetProperty("CanIterate", HValue().SetInt(1));
    int64_t shown = 0;
    for (HIterator* it = InterfaceOf<HMap>(relation)->Iterate(); it->HasNext();) {
        HObject* card = it->GetNext();
        if (card && HAddressCollection::IsCardReadable(card))
            shown += Shown(card->GetID(), card->GetProperty("LastName")->GetString(),
                           card->GetProperty("Mail")->GetString());
    }
    return shown;
}

int64_t ThroughSQLite(sqlite3_stmt* query)
{
    int64_t shown = 0;
    while (sqlite3_step(query) == SQLITE_ROW)
        shown += Shown(sqlite3_column_int64(query, 0), reinterpret_cast<const char*>(sqlite3_column_text(query, 1)),
                       reinterpret_cast<const char*>(sqlite3_column_text(query, 2)));
    sqlite3_reset(query);
    return shown;
}

void BM_AddressCommandListingAgainstTheLogic(benchmark::State& state)
{
    PersonRows& rows = Shared();
    if (!rows.ready) {
        state.SkipWithError("the address store could not be made");
        return;
    }
    CompareChecked(
        state, kPersons, "the page and the logic list different cards", [&] { return ThroughThePage(rows.system); },
        [] { return ThroughTheLogic(); });
    state.counters["listed"] = double(kPersons);
}

void BM_AddressCommandListingAgainstSQLite(benchmark::State& state)
{
    PersonRows& rows = Shared();
    if (!rows.ready) {
        state.SkipWithError("the address store could not be made");
        return;
    }
    CompareChecked(
        state, kPersons, "the page and the query list different cards", [&] { return ThroughThePage(rows.system); },
        [&] { return ThroughSQLite(rows.query); });
    state.counters["listed"] = double(kPersons);
}

} // namespace

BENCHMARK(BM_AddressCommandListingAgainstTheLogic)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddressCommandListingAgainstSQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
