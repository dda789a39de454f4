// The "File" command at size, in an installation whose cabinet folder holds
// 10,000 files:
// - the folder read as its page reads it: each file of the folder's list
//   through "Command.File.GetSharedFile" with its name and size, beside the
//   same walk calling the cabinet logic directly (the cost of the command
//   layer) and beside an SQLite query over the same rows (id, name, size of
//   one folder);
// - the zip download of 1,000 files of 4 KiB ("Command.File.DownloadZipFile",
//   the archive built and sent to a null output) in turns with Python's
//   zipfile writing the same files deflated (zip_files.py).
// Every request is one that is not committed, so each run starts from the
// same stores.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "PythonBaseline.h"
#include "QV/command/HQVCommand.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/process/HPageOutput.h"
#include "common/StoreTestSystem.h"
#include "objects/access/HAccess.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/DatabasePath.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// A user of the installation signed in, posting his form.
class UserSystem : public HQVSystem {
public:
    bool IsFormPost() override { return true; }
    void LogIn(uint32_t id)
    {
        HCollection* users = InterfaceOf<HCollection>(GetUsers());
        SetLoginUser(users ? users->GetByID(id) : nullptr);
    }
};

// The system object that builds the installation: the cabinet is the store
// root's child "Cabinet", as the product's system object hands it out.
class BuildingSystem : public StoreTestSystem {
public:
    BuildingSystem(HDatabase& main, HDatabase& cabinet)
        : StoreTestSystem(main, cabinet, "Cabinet"), m_cabinet(cabinet)
    {
    }
    HObject* GetObject(const char* name) override
    {
        if (std::strcmp(name, "Cabinet") == 0)
            return m_cabinet.GetRoot()->GetObject("Cabinet");
        return StoreTestSystem::GetObject(name);
    }

private:
    HDatabase& m_cabinet;
};

// Page text and header lines go nowhere.
class NullOutput : public HPageOutput {
public:
    void Write(const char*, int) override {}
};

std::string Bytes(int index, size_t length)
{
    std::string bytes;
    bytes.reserve(length);
    uint32_t seed = static_cast<uint32_t>(index) * 2654435761u + 1;
    while (bytes.size() < length) {
        seed = seed * 1103515245u + 12345u;
        bytes += "word" + std::to_string(seed >> 20) + (seed & 0x100 ? "\n" : " ");
    }
    bytes.resize(length);
    return bytes;
}

// An installation with a main store holding one user, a cabinet store
// whose folder "Team" holds count files (made as a long-used cabinet holds
// them, with their bytes on disk), and the same rows in SQLite.
class Installation {
public:
    explicit Installation(int count) : m_home(Folder().File("cabinet" + std::to_string(count)))
    {
        for (const char* folder : {"tx5/data/personal", "tx5/file/Cabinet", "tx5/tmp", "tx5/thumbnail"})
            std::filesystem::create_directories(m_home + "/" + folder);
        Use();
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        HSQLiteDatabase main;
        main.Create((m_home + "/tx5/data/quaden.odbx").c_str(), 3, nullptr);
        main.SetObject("Config", main.CreateObject("Object"));
        main.SetObject("Quaden", main.CreateObject("Object"));
        main.SetObject("Groups", main.CreateObject("Groups"));
        main.SetObject("Personal", main.CreateObject("Object"));
        HPersist* users = main.CreateObject("Users");
        main.SetObject("Users", users);
        HPersist* user = main.CreateObject("User");
        user->SetProperty("Account", "owner");
        user->SetProperty("Name", "Owner");
        InterfaceOf<HCollection>(users)->Add(user);
        m_user = user->GetID();
        static_cast<HTarget*>(main.GetRoot()->GetObject("Personal"))
            ->SetObject(std::to_string(m_user).c_str(), main.CreateObject("Object"));
        HSQLiteDatabase cabinet;
        cabinet.Create((m_home + "/tx5/data/cabinet.odbx").c_str(), 3, nullptr);
        cabinet.SetObject("Cabinet", cabinet.CreateObject("Object"));
        sqlite3_open(":memory:", &m_table);
        sqlite3_exec(m_table, "CREATE TABLE files (id INTEGER PRIMARY KEY, folder INTEGER, name TEXT, size INTEGER);"
                              "CREATE INDEX files_folder ON files (folder); BEGIN",
                     nullptr, nullptr, nullptr);
        {
            BuildingSystem system(main, cabinet);
            system.loginUser = user;
            m_folder = HCabinetLogic::CreateFolder("Team", "", 0, false);
            HSharedFolder* folder = HCabinetLogic::GetFolder(m_folder);
            auto* access = dynamic_cast<HAccess*>(GetChildObject(folder, "Access", IFACE_TARGET, HAccess::kClassName));
            access->SetProperty("All", HAccess::kFull);
            GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
            sqlite3_stmt* insert = nullptr;
            sqlite3_prepare_v2(m_table, "INSERT INTO files (id, folder, name, size) VALUES (?, ?, ?, ?)", -1, &insert,
                               nullptr);
            for (int i = 0; i < count; ++i) {
                const std::string name = "file" + std::to_string(100000 + i) + ".txt";
                const std::string bytes = Bytes(i, 4096);
                auto* file = dynamic_cast<HTarget*>(cabinet.CreateObject("Object"));
                HCabinetLogic::GetFiles()->Add(file);
                file->SetProperty("Subject", "");
                file->SetProperty("FileName", name.c_str());
                file->SetProperty("Size", static_cast<int32_t>(bytes.size()));
                file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK);
                m_files.push_back(file->GetID());
                std::ofstream(m_home + "/tx5/file/Cabinet/" + std::to_string(file->GetID()), std::ios::binary)
                    << bytes;
                sqlite3_bind_int64(insert, 1, file->GetID());
                sqlite3_bind_int64(insert, 2, m_folder);
                sqlite3_bind_text(insert, 3, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(insert, 4, static_cast<int64_t>(bytes.size()));
                sqlite3_step(insert);
                sqlite3_reset(insert);
                if (i % 2000 == 1999)
                    cabinet.Commit(0);
            }
            sqlite3_finalize(insert);
            HCabinetLogic::AddFolderSize(folder, 4096u * static_cast<uint64_t>(count), false);
            main.Commit(0);
            cabinet.Commit(0);
        }
        sqlite3_exec(m_table, "COMMIT", nullptr, nullptr, nullptr);
        main.Close(nullptr);
        cabinet.Close(nullptr);
    }
    ~Installation() { sqlite3_close(m_table); }
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    void Use() const
    {
        SetUserDirectory((m_home + "/").c_str());
        SetDataFolderName("tx5/data");
    }
    const std::string& Home() const { return m_home; }
    sqlite3* Table() const { return m_table; }
    uint32_t User() const { return m_user; }
    uint32_t FolderID() const { return m_folder; }
    const std::vector<uint32_t>& Files() const { return m_files; }

private:
    std::string m_home;
    sqlite3* m_table = nullptr;
    uint32_t m_user = 0;
    uint32_t m_folder = 0;
    std::vector<uint32_t> m_files;
};

const Installation& Cabinet()
{
    static const Installation installation(BenchSize(10000, 200));
    return installation;
}

// Runs work as one request of the installation's user that is not committed.
template <class Work>
void InRequest(const Installation& installation, Work work)
{
    installation.Use();
    GetRequestArgs().DeleteAll();
    HGeneralServerLayer server;
    UserSystem system;
    system.LogIn(installation.User());
    InstallCommandObjects();
    work(system);
    system.Close();
}

// Each file of the folder's list, read by read(id): its name's length and
// size summed, with a thousand for each file, so that both sides must see
// every row.
template <class Read>
int64_t WalkFolder(uint32_t folderID, Read read)
{
    HSharedFolder* folder = HCabinetLogic::GetFolder(folderID);
    auto* files = InterfaceOf<HCollection>(folder->GetRelation("Files", RELATION_LIST, nullptr));
    int64_t seen = 0;
    for (HIterator* it = files->GetIterator(); it->HasNext();) {
        HObject* shown = read(it->GetNext()->GetID());
        const char* name = shown->GetProperty("FileName")->GetString();
        seen += 1000 + static_cast<int64_t>(std::strlen(name)) + shown->GetProperty("Size")->GetInt();
    }
    return seen;
}

int64_t ThroughCommand(UserSystem& system, uint32_t folderID)
{
    HObject* command = system.GetObject("Command")->GetObject("File");
    return WalkFolder(folderID, [&](uint32_t id) {
        HArgs args;
        args.Add(HValue().SetInt(static_cast<int32_t>(id)));
        return command->Call("GetSharedFile", args)->GetObject();
    });
}

int64_t ThroughLogic(uint32_t folderID)
{
    return WalkFolder(folderID, [](uint32_t id) { return static_cast<HObject*>(HCabinetLogic::GetSharedFileObject(id)); });
}

int64_t ThroughSQLite(sqlite3* table, uint32_t folderID)
{
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(table, "SELECT name, size FROM files WHERE folder = ? ORDER BY id", -1, &select, nullptr);
    sqlite3_bind_int64(select, 1, folderID);
    int64_t seen = 0;
    while (sqlite3_step(select) == SQLITE_ROW)
        seen += 1000 + sqlite3_column_bytes(select, 0) + sqlite3_column_int64(select, 1);
    sqlite3_finalize(select);
    return seen;
}

void BM_FileCommandFolderReadAgainstLogic(benchmark::State& state)
{
    const Installation& installation = Cabinet();
    InRequest(installation, [&](UserSystem& system) {
        CompareChecked(
            state, static_cast<int64_t>(installation.Files().size()), "the command and the logic read different files",
            [&] { return ThroughCommand(system, installation.FolderID()); },
            [&] { return ThroughLogic(installation.FolderID()); });
    });
}
BENCHMARK(BM_FileCommandFolderReadAgainstLogic)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FileCommandFolderReadAgainstSQLite(benchmark::State& state)
{
    const Installation& installation = Cabinet();
    InRequest(installation, [&](UserSystem& system) {
        CompareChecked(
            state, static_cast<int64_t>(installation.Files().size()), "the command and SQLite read different files",
            [&] { return ThroughCommand(system, installation.FolderID()); },
            [&] { return ThroughSQLite(installation.Table(), installation.FolderID()); });
    });
}
BENCHMARK(BM_FileCommandFolderReadAgainstSQLite)->UseManualTime()->Unit(benchmark::kMillisecond);

// The whole download in one request: every "ID" read, checked and summed,
// the archive written to the temporary folder and sent to standard output
// (here /dev/null). The seconds it took; 0 when it failed.
double ZipThroughCommand(const Installation& installation, size_t count)
{
    double seconds = 0;
    InRequest(installation, [&](UserSystem& system) {
        for (size_t i = 0; i < count; ++i)
            GetRequestArgs().Add("ID")->GetValue().SetInt(static_cast<int32_t>(installation.Files()[i]));
        NullOutput output;
        SetPageOutput(&output);
        std::fflush(stdout);
        const int saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
        HObject* command = system.GetObject("Command")->GetObject("File");
        try {
            seconds = SecondsOf([&] {
                HArgs args;
                command->Call("DownloadZipFile", args);
                std::fflush(stdout);
            });
        } catch (...) {
            seconds = 0;
        }
        dup2(saved, 1);
        close(saved);
        SetPageOutput(nullptr);
    });
    return seconds;
}

void BM_FileCommandZipDownloadVsPythonZipfile(benchmark::State& state)
{
    constexpr int kRuns = 3;
    const Installation& installation = Cabinet();
    const size_t count = std::min<size_t>(installation.Files().size(), BenchSize<size_t>(1000, 50));
    // The same files by path and name for the script.
    const std::string list = Folder().File("zip-list" + std::to_string(count));
    {
        std::ofstream out(list);
        for (size_t i = 0; i < count; ++i) {
            const uint32_t id = installation.Files()[i];
            out << installation.Home() << "/tx5/file/Cabinet/" << id << "\tfile" << (100000 + i) << ".txt\n";
        }
    }
    const std::string archive = Folder().File("python.zip");
    const auto ourRun = [&] {
        double best = 0;
        for (int run = 0; run < kRuns; ++run) {
            const double seconds = ZipThroughCommand(installation, count);
            if (seconds <= 0)
                state.SkipWithError("the download failed");
            best = run == 0 ? seconds : std::min(best, seconds);
        }
        return best;
    };
    ComparePythonPaired(state, ourRun, "QV/command/zip_files.py",
                        list + " " + archive + " " + std::to_string(kRuns));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
}
BENCHMARK(BM_FileCommandZipDownloadVsPythonZipfile)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
