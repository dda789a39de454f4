// The user list search over 5,000 and 20,000 stored users beside SQLite:
// the first, a middle and the last page of 25 users whose name or mail
// holds a word (one user in four), each user loaded from the store, tested
// and let go again, against LIKE over a table of the same rows ordered by
// list position. The list search walks the list from its start up to the
// page (and, for a middle page, back over the page before it), so a later
// page costs more; the last page walks from the end. Both sides must give
// the same page.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "QVObject/admin/HUserSearch.h"
#include "common/OneStoreTestSystem.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/access/HUsers.h"

namespace {

constexpr int32_t kRows = 25;

using Page = std::pair<int64_t, int64_t>;  // how many, their ids summed

std::string NameOf(int i)
{
    static const char* const kFamilies[] = {"佐藤", "鈴木", "高橋", "田中"};
    return std::string(kFamilies[i % 4]) + " " + std::to_string(i);
}

class UserData {
public:
    explicit UserData(int count) : path(Folder().File("users" + std::to_string(count) + ".odbx"))
    {
        ready = store.Create(path.c_str(), 3, nullptr);
        if (!ready)
            return;
        users = dynamic_cast<HContainerList*>(store.CreateObject(HUsers::kClassName));
        static_cast<HTarget*>(store.GetRoot())->SetObject("Users", users);
        sqlite3_open(":memory:", &table);
        sqlite3_exec(table, "CREATE TABLE users (pos INTEGER PRIMARY KEY, id INTEGER, name TEXT, mail TEXT); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO users VALUES (?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < count; ++i) {
            auto* user = dynamic_cast<HTarget*>(store.CreateObject("User"));
            users->AddTail(user);
            const std::string name = NameOf(i);
            const std::string mail = "u" + std::to_string(i) + "@example.jp";
            user->SetProperty("Name", name.c_str());
            user->SetProperty("Mail", mail.c_str());
            sqlite3_bind_int(insert, 1, i);
            sqlite3_bind_int64(insert, 2, user->GetID());
            sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 4, mail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % 4 == 0)
                hits.push_back(user->GetID());
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        // Read as a request reads it: from the disk, nothing loaded.
        ready = store.Commit(1) && store.Close(nullptr) && store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        users = ready ? dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users")) : nullptr;
        ready = users != nullptr;
    }
    ~UserData()
    {
        store.Close(nullptr);
        sqlite3_close(table);
    }

    Page Search(int32_t hid)
    {
        HUserSearch* search = GetUserSearch(users);
        search->GetSearchItems().Add(HValue().SetString("Name"));
        search->GetSearchItems().Add(HValue().SetString("Mail"));
        search->SetProperty("SearchText", HValue().SetString("佐藤"));
        search->SetProperty("Rows", HValue().SetInt(kRows));
        search->SetProperty("HID", HValue().SetInt(hid));
        Page page{};
        for (HIterator* it = search->GetIterator(); it->HasNext(); ++page.first)
            page.second += it->GetNext()->GetID();
        return page;
    }
    Page Query(sqlite3_stmt* query)
    {
        Page page{};
        while (sqlite3_step(query) == SQLITE_ROW) {
            ++page.first;
            page.second += sqlite3_column_int64(query, 0);
        }
        sqlite3_reset(query);
        return page;
    }

    std::string path;
    HSQLiteDatabase store;
    OneStoreTestSystem system{store};
    HContainerList* users = nullptr;
    sqlite3* table = nullptr;
    std::vector<uint32_t> hits;
    bool ready = false;
};

UserData& Data(int count)
{
    static std::map<int, std::unique_ptr<UserData>> data;
    auto& slot = data[count];
    if (!slot)
        slot = std::make_unique<UserData>(count);
    SetSystem(&slot->system);
    return *slot;
}

enum PageKind { kFirst, kMiddle, kLast };

void BM_UserSearch(benchmark::State& state)
{
    const int count = BenchSize(static_cast<int>(state.range(0)), 400);
    UserData& data = Data(count);
    if (!data.ready) {
        state.SkipWithError("the user store could not be made");
        return;
    }
    const auto kind = static_cast<PageKind>(state.range(1));
    const size_t middle = data.hits.size() / 2;
    const int32_t hid = kind == kFirst ? 0 : kind == kLast ? -1 : static_cast<int32_t>(data.hits[middle]);
    static const char* const kQueries[] = {
        "SELECT id FROM users WHERE name LIKE '%佐藤%' OR mail LIKE '%佐藤%' ORDER BY pos LIMIT 25",
        "SELECT id FROM users WHERE pos >= (SELECT pos FROM users WHERE id = ?1) AND (name LIKE '%佐藤%' OR mail "
        "LIKE '%佐藤%') ORDER BY pos LIMIT 25",
        "SELECT id FROM (SELECT id, pos FROM users WHERE name LIKE '%佐藤%' OR mail LIKE '%佐藤%' ORDER BY pos DESC "
        "LIMIT 25) ORDER BY pos",
    };
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(data.table, kQueries[kind], -1, &query, nullptr);
    if (kind == kMiddle)
        sqlite3_bind_int64(query, 1, hid);
    CompareChecked(
        state, count, "the store and the table gave different pages", [&] { return data.Search(hid); },
        [&] { return data.Query(query); });
    sqlite3_finalize(query);
}

BENCHMARK(BM_UserSearch)
    ->ArgNames({"users", "page"})
    ->ArgsProduct({{5000, 20000}, {kFirst, kMiddle, kLast}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
