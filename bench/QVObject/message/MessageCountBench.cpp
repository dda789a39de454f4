// The count of messages across the 10 files of the distributed message
// store, as the first message of a process takes it before the cap check:
// each file is opened for reading, its message set's count read and the file
// closed. Files of 100 and 10,000 messages each, in /tmp.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "BenchFolder.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/message/MessageStoreNames.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

constexpr int kFiles = 10;

// Message files 1 to 10 below a data folder of their own, each holding
// perFile messages in its "PrivateMessages".
std::string MakeMessageFiles(int64_t perFile)
{
    const std::string root = Folder().File("count" + std::to_string(perFile));
    std::filesystem::create_directories(root + "/data/message");
    for (int file = 1; file <= kFiles; ++file) {
        const std::string path = root + "/data/message/message" + std::to_string(file) + ".odbx";
        HSQLiteDatabase::RemoveStoreFiles(path.c_str());
        HSQLiteDatabase store;
        store.Create(path.c_str(), 3, nullptr);
        HPersist* top = store.CreateObject("Object");
        store.SetObject(kMessageStoreName, top);
        HPersist* messages = store.CreateObject("TreeSet");
        top->SetObject("PrivateMessages", messages);
        for (int64_t i = 0; i < perFile; ++i) {
            HPersist* message = store.CreateObject(kMessageClassName);
            message->SetProperty("Subject", "subject");
            InterfaceOf<HCollection>(messages)->Add(message);
        }
        store.Commit(1);
        store.Close(nullptr);
    }
    return root;
}

void BM_CountMessagesInTenFiles(benchmark::State& state)
{
    RegisterMessageClasses();
    const std::string root = MakeMessageFiles(state.range(0));
    SetUserDirectory(root.c_str());
    SetDataFolderName("data");
    HDistDatabaseManager manager;
    ConfigureMessageStoreManager(manager);
    int32_t total = 0;
    for (auto _ : state) {
        total = CountDistributedMessages(manager, kFiles);
        benchmark::DoNotOptimize(total);
    }
    if (total != kFiles * state.range(0))
        state.SkipWithError("wrong count");
    state.counters["messages"] = total;
    SetUserDirectory(nullptr);
}

} // namespace

BENCHMARK(BM_CountMessagesInTenFiles)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);
