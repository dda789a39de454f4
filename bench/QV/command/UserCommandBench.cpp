// The user administration at size, beside SQLite doing the same rows:
// - the user list page at 100,000 stored users: "Command.User.GetSearch"
//   over "Users", 20 rows a page, the first page and the page that starts
//   at the middle user, each user's name and account read, against SELECT
//   ... ORDER BY pos LIMIT 20 over a table of the same users;
// - the user CSV import of 2,500 and 10,000 rows that change stored users
//   (name, mail, "*" keeps the password: no password digest, whose work is
//   the same per row and would hide the import's own), read and checked
//   whole, duplicates taken out and each user written, against UPDATEs of
//   the same rows behind a unique account index. The two sizes show the
//   import linear in the rows: time per row stays the same.
// Both sides run in a request that is not committed, so every iteration
// starts from the same store.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "QV/command/HQVCommand.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/users/UserCsvImport.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// The administrator's posted form.
class AdminSystem : public HQVSystem {
public:
    bool IsAdmin() override { return true; }
    bool IsFormPost() override { return true; }
};

std::string Account(int i)
{
    return "user" + std::to_string(i);
}

std::string Name(int i)
{
    static const char* const kFamilies[] = {"佐藤", "鈴木", "高橋", "田中"};
    return std::string(kFamilies[i % 4]) + " " + std::to_string(i);
}

// An installation below the bench folder whose main store holds count
// users, and the same users in an SQLite table.
class Installation {
public:
    explicit Installation(int count) : m_home(Folder().File("users" + std::to_string(count)))
    {
        for (const char* folder : {"tx5/data/personal", "tx5/file/Quaden", "tx5/tmp", "tx5/thumbnail"})
            std::filesystem::create_directories(m_home + "/" + folder);
        Use();
        HSQLiteDatabase store;
        store.Create((m_home + "/tx5/data/quaden.odbx").c_str(), 3, nullptr);
        store.SetObject("Config", store.CreateObject("Object"));
        store.SetObject("Quaden", store.CreateObject("Object"));
        store.SetObject("Groups", store.CreateObject("Groups"));
        HPersist* users = store.CreateObject("Users");
        store.SetObject("Users", users);
        sqlite3_open(":memory:", &m_table);
        sqlite3_exec(m_table,
                     "CREATE TABLE users (pos INTEGER PRIMARY KEY, id INTEGER, name TEXT, account TEXT, mail TEXT);"
                     "CREATE UNIQUE INDEX users_account ON users(account); CREATE UNIQUE INDEX users_id ON users(id); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(m_table, "INSERT INTO users (id, name, account) VALUES (?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < count; ++i) {
            HPersist* user = store.CreateObject("User");
            user->SetProperty("Name", Name(i).c_str());
            user->SetProperty("Account", Account(i).c_str());
            InterfaceOf<HCollection>(users)->Add(user);
            m_ids.push_back(user->GetID());
            sqlite3_bind_int64(insert, 1, user->GetID());
            sqlite3_bind_text(insert, 2, Name(i).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 3, Account(i).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
            if (i % 5000 == 4999)
                store.Commit(1);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(m_table, "COMMIT", nullptr, nullptr, nullptr);
        store.Commit(1);
        store.Close(nullptr);
    }
    ~Installation() { sqlite3_close(m_table); }

    void Use() const
    {
        SetUserDirectory((m_home + "/").c_str());
        SetDataFolderName("tx5/data");
    }
    const std::string& Home() const { return m_home; }
    sqlite3* Table() const { return m_table; }
    uint32_t Id(int i) const { return m_ids[static_cast<size_t>(i)]; }

private:
    std::string m_home;
    sqlite3* m_table = nullptr;
    std::vector<uint32_t> m_ids;
};

// Runs work as one request of the administrator that is not committed.
template <class Work>
int64_t InRequest(const Installation& installation, Work work)
{
    installation.Use();
    GetRequestArgs().DeleteAll();
    HGeneralServerLayer server;
    AdminSystem system;
    const int64_t result = work(system);
    system.Close();
    return result;
}

void BM_UserListPageAgainstSQLite(benchmark::State& state)
{
    static const Installation installation(BenchSize(100000, 500));
    const int count = BenchSize(100000, 500);
    const uint32_t middle = installation.Id(count / 2);
    // Both sides: how many users on the two pages, their accounts' lengths summed.
    const auto command = [&] {
        return InRequest(installation, [&](AdminSystem& system) {
            InstallCommandObjects();
            int64_t seen = 0;
            for (const uint32_t head : {0U, middle}) {
                HArgs args;
                args.Add(HValue().SetObject(system.GetObject("Users")));
                HObject* search = system.GetObject("Command")->GetObject("User")->Call("GetSearch", args)->GetObject();
                search->SetProperty("Rows", HValue().SetInt(20));
                if (head)
                    search->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(head)));
                HCollection* page = InterfaceOf<HCollection>(search);
                for (HIterator* it = page->GetIterator(); it->HasNext();) {
                    HObject* user = it->GetNext();
                    seen += 1000 + static_cast<int64_t>(std::strlen(user->GetProperty("Account")->GetString()));
                    benchmark::DoNotOptimize(user->GetProperty("Name")->GetString());
                }
            }
            return seen;
        });
    };
    const auto sqlite = [&] {
        int64_t seen = 0;
        sqlite3_stmt* select = nullptr;
        sqlite3_prepare_v2(installation.Table(),
                           "SELECT name, account FROM users WHERE pos >= (SELECT pos FROM users WHERE id = ?1 OR ?1 = 0 "
                           "ORDER BY pos LIMIT 1) ORDER BY pos LIMIT 20",
                           -1, &select, nullptr);
        for (const uint32_t head : {0U, middle}) {
            sqlite3_bind_int64(select, 1, head);
            while (sqlite3_step(select) == SQLITE_ROW) {
                seen += 1000 + sqlite3_column_bytes(select, 1);
                benchmark::DoNotOptimize(sqlite3_column_text(select, 0));
            }
            sqlite3_reset(select);
        }
        sqlite3_finalize(select);
        return seen;
    };
    CompareChecked(state, 40, "the command and SQLite listed different pages", command, sqlite);
}
BENCHMARK(BM_UserListPageAgainstSQLite)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UserCSVImportAgainstSQLite(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    static const Installation installation(BenchSize(10000, 200));
    const std::string path = installation.Home() + "/tx5/file/Quaden/User";
    {
        std::ofstream file(path, std::ios::binary);
        for (int i = 0; i < rows; ++i)
            file << installation.Id(i) << ",\"" << Name(i) << " 改\"," << Account(i) << ",,u" << i
                 << "@example.com,,,*\r\n";
    }
    const auto import = [&] {
        return InRequest(installation, [&](AdminSystem&) {
            HUserImportReport report;
            ImportUserCSV(path.c_str(), "", false, report);
            return static_cast<int64_t>(report.rows.taken);
        });
    };
    const auto sqlite = [&] {
        sqlite3* table = installation.Table();
        sqlite3_exec(table, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* update = nullptr;
        sqlite3_prepare_v2(table, "UPDATE users SET name = ?, account = ?, mail = ? WHERE id = ?", -1, &update,
                           nullptr);
        int64_t taken = 0;
        for (int i = 0; i < rows; ++i) {
            const std::string name = Name(i) + " 改";
            const std::string mail = "u" + std::to_string(i) + "@example.com";
            sqlite3_bind_text(update, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 2, Account(i).c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(update, 3, mail.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(update, 4, installation.Id(i));
            taken += sqlite3_step(update) == SQLITE_DONE && sqlite3_changes(table) == 1;
            sqlite3_reset(update);
        }
        sqlite3_finalize(update);
        sqlite3_exec(table, "ROLLBACK", nullptr, nullptr, nullptr);
        return taken;
    };
    CompareChecked(state, rows, "the import and SQLite took different rows", import, sqlite);
}
BENCHMARK(BM_UserCSVImportAgainstSQLite)
    ->Arg(BenchSize(2500, 50))
    ->Arg(BenchSize(10000, 200))
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
