// The cabinet at size: a folder of many files (the first and the last page
// of its sorted list, as a request that opens the store shows them, and a
// new file with its duplicate-name check and commit), a run of uploads one
// request each, and the root folder's total over many files. Each stands
// beside a plain baseline: SQLite queries over the same rows in a file
// database with the store's journal mode, and, for the folder on disk, a
// scan of a directory holding as many files, in C and with Python's
// os.scandir. Sizes are the arguments, so
// that growth shows against the data; what waits for the disk is timed by
// the clock.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "NoFileActions.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "PythonBaseline.h"
#include "ScratchDirectory.h"
#include "cabinet/CabinetUploads.h"
#include "common/StoreTestSystem.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kPage = 50;
constexpr int kFilesPerFolder = 1000;

int64_t Scaled(int64_t full)
{
    return BenchSize<int64_t>(full, std::min<int64_t>(full, 60));
}

std::string FileName(int64_t index)
{
    char name[32];
    snprintf(name, sizeof name, "file%07lld.txt", static_cast<long long>(index));
    return name;
}

// The plain rows: one per file, with the folder and the shown name indexed
// as a list page and a name check need them.
class PlainFiles {
public:
    explicit PlainFiles(const std::string& path)
    {
        sqlite3_open(path.c_str(), &m_db);
        Exec("PRAGMA journal_mode = PERSIST; PRAGMA locking_mode = EXCLUSIVE;"
             "CREATE TABLE IF NOT EXISTS files (id INTEGER PRIMARY KEY, folder INTEGER, name TEXT, size INTEGER);"
             "CREATE INDEX IF NOT EXISTS files_name ON files (folder, name)");
    }
    ~PlainFiles() { sqlite3_close(m_db); }
    PlainFiles(const PlainFiles&) = delete;
    PlainFiles& operator=(const PlainFiles&) = delete;

    void Exec(const char* sql) { sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr); }
    void Fill(int64_t folder, int64_t first, int64_t count)
    {
        Exec("BEGIN");
        for (int64_t index = first; index < first + count; ++index)
            Insert(folder, FileName(index), 10);
        Exec("COMMIT");
    }
    void Insert(int64_t folder, const std::string& name, int64_t size)
    {
        sqlite3_stmt* insert = Prepare("INSERT INTO files (folder, name, size) VALUES (?, ?, ?)");
        sqlite3_bind_int64(insert, 1, folder);
        sqlite3_bind_text(insert, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 3, size);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }
    // The names of one page of the folder, in name order.
    int Page(int64_t folder, int64_t offset)
    {
        sqlite3_stmt* page = Prepare("SELECT name, size FROM files WHERE folder = ? ORDER BY name LIMIT ? OFFSET ?");
        sqlite3_bind_int64(page, 1, folder);
        sqlite3_bind_int(page, 2, kPage);
        sqlite3_bind_int64(page, 3, offset);
        int rows = 0;
        while (sqlite3_step(page) == SQLITE_ROW)
            rows += sqlite3_column_text(page, 0) != nullptr;
        sqlite3_finalize(page);
        return rows;
    }
    // A new row after the check that its name is free, committed.
    bool AddChecked(int64_t folder, const std::string& name)
    {
        Exec("BEGIN");
        sqlite3_stmt* check = Prepare("SELECT 1 FROM files WHERE folder = ? AND name = ?");
        sqlite3_bind_int64(check, 1, folder);
        sqlite3_bind_text(check, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        const bool taken = sqlite3_step(check) == SQLITE_ROW;
        sqlite3_finalize(check);
        if (!taken)
            Insert(folder, name, 10);
        Exec("COMMIT");
        return !taken;
    }
    int64_t Total()
    {
        sqlite3_stmt* sum = Prepare("SELECT SUM(size) FROM files");
        sqlite3_step(sum);
        const int64_t total = sqlite3_column_int64(sum, 0);
        sqlite3_finalize(sum);
        return total;
    }

private:
    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        return statement;
    }
    sqlite3* m_db = nullptr;
};

// The stores of one size: folders of files made directly (as a long-used
// cabinet holds them), committed, and the plain rows beside them.
struct CabinetStores {
    std::string name;
    HSQLiteDatabase main;
    HSQLiteDatabase cabinet;
    StoreTestSystem system{main, cabinet, "Cabinet"};
    CabinetServer server;
    NoFileActions noActions;
    ScratchDirectory uploads;
    std::vector<uint32_t> folders;
    int64_t files = 0;
    int64_t added = 0;

    CabinetStores(const std::string& label, int64_t count, int64_t perFolder) : name(label), files(count)
    {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        main.Create(Folder().File(name + "-main.odbx").c_str(), 3, nullptr);
        cabinet.Create(StorePath().c_str(), 3, nullptr);
        auto* users = AddRootChild<HContainerList>(main, "Users", "List");
        AddRootChild(main, "Personal");
        AddRootChild(main, "Config");
        system.loginUser = AddStoredUser(main, users, "Owner");
        system.fileDirectory = Folder().File(name + "-files");
        system.runner = &noActions;
        std::filesystem::create_directories(system.fileDirectory + "/Cabinet");
        SetServer(&server);
        PlainFiles plain(Folder().File(name + "-plain.sqlite"));
        for (int64_t first = 0; first < count; first += perFolder) {
            const uint32_t folderID = HCabinetLogic::CreateFolder(("Team" + std::to_string(first)).c_str(), "", 0, false);
            HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
            auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
            access->SetProperty("All", HAccess::kFull);
            folders.push_back(folderID);
            const int64_t last = std::min(count, first + perFolder);
            for (int64_t index = first; index < last; ++index)
                AddStoredFile(folder, FileName(index));
            HCabinetLogic::AddFolderSize(folder, static_cast<uint64_t>(10 * (last - first)), false);
            plain.Fill(folderID, first, last - first);
        }
        main.Commit(0);
        cabinet.Commit(0);
    }
    std::string StorePath() const { return Folder().File(name + ".odbx"); }

    void AddStoredFile(HSharedFolder* folder, const std::string& fileName)
    {
        auto* file = dynamic_cast<HTarget*>(cabinet.CreateObject("Object"));
        HCabinetLogic::GetFiles()->Add(file);
        file->SetProperty("Subject", "");
        file->SetProperty("FileName", fileName.c_str());
        file->SetProperty("Size", 10);
        GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
        file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK);
    }

    // A request's start: the cabinet store read from disk afresh.
    bool Reopen(int mode)
    {
        cabinet.Close(nullptr);
        HSharedFolder::ForgetResolvedAccess();
        return cabinet.Open(StorePath().c_str(), mode, nullptr, 10, nullptr);
    }

    // The names of one page of the folder's list sorted by shown name.
    int Page(uint32_t folderID, int64_t offset)
    {
        HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
        HCabinetLogic::CheckFolderReadAccess(folder);
        HObject* list = folder->GetRelation("Files", RELATION_LIST, nullptr);
        list->SetProperty("Sort", HValue().SetString("Subject"));
        int rows = 0;
        int64_t index = 0;
        for (HIterator* it = InterfaceOf<HCollection>(list)->GetIterator(); it->HasNext() && rows < kPage; ++index) {
            HObject* file = it->GetNext();
            if (index >= offset)
                rows += file->GetProperty("FileName")->GetString() != nullptr;
        }
        return rows;
    }
};

// Made once per size; the request's system object and server are its own
// again at every use, as other benchmarks put theirs in their place.
CabinetStores& Stores(const std::string& kind, int64_t count, int64_t perFolder)
{
    static std::map<std::string, std::unique_ptr<CabinetStores>> made;
    const std::string key = kind + std::to_string(count);
    auto& stores = made[key];
    if (!stores)
        stores = std::make_unique<CabinetStores>(key, count, perFolder);
    SetSystem(&stores->system);
    SetServer(&stores->server);
    return *stores;
}

CabinetStores& OneFolder(benchmark::State& state)
{
    const int64_t files = Scaled(state.range(0));
    return Stores("folder", files, files);
}

void ListPage(benchmark::State& state, bool last)
{
    CabinetStores& stores = OneFolder(state);
    const int64_t offset = last ? std::max<int64_t>(0, stores.files - kPage) : 0;
    for (auto _ : state) {
        if (!stores.Reopen(HDatabase::kReadOnly) || stores.Page(stores.folders[0], offset) == 0)
            state.SkipWithError("no page");
    }
    stores.Reopen(3);
}

void BM_CabinetFolderFirstPage(benchmark::State& state)
{
    ListPage(state, false);
}

void BM_CabinetFolderLastPage(benchmark::State& state)
{
    ListPage(state, true);
}

void PlainPage(benchmark::State& state, bool last)
{
    CabinetStores& stores = OneFolder(state);
    const int64_t offset = last ? std::max<int64_t>(0, stores.files - kPage) : 0;
    for (auto _ : state) {
        PlainFiles plain(Folder().File(stores.name + "-plain.sqlite"));
        if (plain.Page(stores.folders[0], offset) == 0)
            state.SkipWithError("no page");
    }
}

void BM_CabinetFolderFirstPagePlainSqlite(benchmark::State& state)
{
    PlainPage(state, false);
}

void BM_CabinetFolderLastPagePlainSqlite(benchmark::State& state)
{
    PlainPage(state, true);
}

// A directory on disk holding as many files, by the same names.
std::string ScanDirectory(int64_t files)
{
    const std::string directory = Folder().File("scan" + std::to_string(files));
    if (!std::filesystem::exists(directory)) {
        std::filesystem::create_directories(directory);
        for (int64_t index = 0; index < files; ++index)
            std::ofstream(directory + "/" + FileName(index)) << "0123456789";
    }
    return directory;
}

// The folder's page as a directory on disk: every name read, sorted, the
// last page taken.
void BM_CabinetFolderLastPageDirectoryScan(benchmark::State& state)
{
    const std::string directory = ScanDirectory(Scaled(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> names;
        DIR* folder = opendir(directory.c_str());
        while (dirent* entry = folder ? readdir(folder) : nullptr) {
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        if (folder)
            closedir(folder);
        std::sort(names.begin(), names.end());
        const size_t from = names.size() > kPage ? names.size() - kPage : 0;
        benchmark::DoNotOptimize(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(from), names.end()));
    }
}

// The cabinet's last page in turns with Python's os.scandir over the
// directory of the same names (folder_scan.py), each the best of a few runs.
void BM_CabinetFolderLastPageVsPythonScandir(benchmark::State& state)
{
    constexpr int kRuns = 5;
    CabinetStores& stores = OneFolder(state);
    const std::string directory = ScanDirectory(stores.files);
    const int64_t offset = std::max<int64_t>(0, stores.files - kPage);
    const auto ourRun = [&] {
        double best = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = SecondsOf([&] {
                if (!stores.Reopen(HDatabase::kReadOnly) || stores.Page(stores.folders[0], offset) == 0)
                    state.SkipWithError("no page");
            });
            best = run == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    ComparePythonPaired(state, ourRun, "QVObject/cabinet/folder_scan.py",
                        directory + " " + std::to_string(kPage) + " " + std::to_string(kRuns));
    stores.Reopen(3);
}

// A new file in the full folder, one request each: the store opened, the
// name check against every file there, the file, its log and the folder's
// size, then the commit.
void BM_CabinetFolderAddFile(benchmark::State& state)
{
    CabinetStores& stores = OneFolder(state);
    for (auto _ : state) {
        const std::string name = "added" + std::to_string(++stores.added) + ".txt";
        stores.Reopen(3);
        HCabinetLogic::CreateFile("", "", "", 0, "", name.c_str(), 10, stores.folders[0], 0);
        // Only the close ends the store's transaction on disk.
        if (!stores.cabinet.Commit(0) || !stores.cabinet.Close(nullptr))
            state.SkipWithError("commit failed");
    }
    stores.Reopen(3);
}

void BM_CabinetFolderAddFilePlainSqlite(benchmark::State& state)
{
    CabinetStores& stores = OneFolder(state);
    PlainFiles plain(Folder().File(stores.name + "-plain.sqlite"));
    for (auto _ : state) {
        if (!plain.AddChecked(stores.folders[0], "added" + std::to_string(++stores.added) + ".txt"))
            state.SkipWithError("name taken");
    }
}

// Uploads one request each into a fresh folder: the store opened, the
// file made, the commit, the bytes saved in the file area (by hand, as
// the request's file actions would).
void BM_CabinetUploads(benchmark::State& state)
{
    const int64_t uploads = Scaled(state.range(0));
    CabinetStores& stores = Stores("uploads", 0, 1);
    const std::string bytes(4096, 'u');
    static int64_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        stores.Reopen(3);
        const uint32_t folderID = HCabinetLogic::CreateFolder(("Round" + std::to_string(++round)).c_str(), "", 0, false);
        auto* access = dynamic_cast<HAccess*>(
            GetChildObject(HCabinetLogic::GetFolder(folderID), "Access", IFACE_TARGET, HAccess::kClassName));
        access->SetProperty("All", HAccess::kFull);
        stores.cabinet.Commit(0);
        stores.cabinet.Close(nullptr);
        state.ResumeTiming();
        for (int64_t index = 0; index < uploads; ++index) {
            stores.Reopen(3);
            CabinetUpload upload(stores.uploads, FileName(index), bytes);
            const uint32_t id = HCabinetLogic::AddFileFromUpload("", "", "", 0, "", &upload, folderID);
            if (!stores.cabinet.Commit(0) || !stores.cabinet.Close(nullptr))
                state.SkipWithError("commit failed");
            std::filesystem::copy_file(upload.GetTemporaryPath(),
                                       stores.system.fileDirectory + "/Cabinet/" + std::to_string(id),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    state.SetItemsProcessed(state.iterations() * uploads);
}

void BM_CabinetUploadsPlainSqlite(benchmark::State& state)
{
    const int64_t uploads = Scaled(state.range(0));
    const std::string path = Folder().File("uploads-plain.sqlite");
    const std::string files = Folder().File("uploads-plain-files");
    std::filesystem::create_directories(files);
    const std::string bytes(4096, 'u');
    static int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int64_t index = 0; index < uploads; ++index) {
            PlainFiles plain(path);
            if (!plain.AddChecked(round, FileName(index)))
                state.SkipWithError("name taken");
            std::ofstream(files + "/" + std::to_string(round) + "-" + std::to_string(index), std::ios::binary) << bytes;
        }
    }
    state.SetItemsProcessed(state.iterations() * uploads);
}

// The root folder's total as a request reads it: its subtree's own sizes,
// the group folders and the trash, from a store opened afresh.
void BM_CabinetRootTotal(benchmark::State& state)
{
    const int64_t files = Scaled(state.range(0));
    CabinetStores& stores = Stores("total", files, kFilesPerFolder);
    for (auto _ : state) {
        if (!stores.Reopen(HDatabase::kReadOnly) ||
            HCabinetLogic::GetFolderTotalSize(HCabinetLogic::GetRootFolder()) != static_cast<uint64_t>(10 * files))
            state.SkipWithError("wrong total");
    }
    stores.Reopen(3);
}

void BM_CabinetRootTotalPlainSqlite(benchmark::State& state)
{
    const int64_t files = Scaled(state.range(0));
    CabinetStores& stores = Stores("total", files, kFilesPerFolder);
    for (auto _ : state) {
        PlainFiles plain(Folder().File(stores.name + "-plain.sqlite"));
        if (plain.Total() != 10 * files)
            state.SkipWithError("wrong total");
    }
}

}  // namespace

BENCHMARK(BM_CabinetFolderFirstPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetFolderFirstPagePlainSqlite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetFolderLastPage)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetFolderLastPagePlainSqlite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetFolderLastPageDirectoryScan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetFolderLastPageVsPythonScandir)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_CabinetFolderAddFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CabinetFolderAddFilePlainSqlite)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CabinetUploads)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CabinetUploadsPlainSqlite)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_CabinetRootTotal)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CabinetRootTotalPlainSqlite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
