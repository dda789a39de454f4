// One member of a stored list found by id, as a login finds its user among
// all users: open the store for reading, load the root's list, look the
// member up, read its name, close. The list holds 100,000 members; the
// baseline is the same lookup in a list of 10 members, timed in turns, so
// "vs_plain" is what the length of the list costs a request.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "objects/HCollection.h"
#include "objects/HContainerList.h"
#include "objects/HSQLiteDatabase.h"
#include "objects/HTarget.h"

namespace {

struct StoredList {
    std::string path;
    uint32_t middleID = 0;
};

StoredList MakeList(const std::string& name, int members)
{
    StoredList made{Folder().File(name)};
    HSQLiteDatabase::RemoveStoreFiles(made.path.c_str());
    HSQLiteDatabase store;
    store.Create(made.path.c_str(), 3, nullptr);
    auto* list = static_cast<HContainerList*>(store.CreateObject(HContainerList::kClassName));
    static_cast<HTarget*>(store.GetRoot())->SetObject("Users", list);
    for (int i = 0; i < members; ++i) {
        auto* member = static_cast<HTarget*>(store.CreateObject("Object"));
        member->SetProperty("Name", ("user" + std::to_string(i)).c_str());
        list->AddTail(member);
        if (i == members / 2)
            made.middleID = member->GetID();
    }
    store.Commit(0);
    store.Close(nullptr);
    return made;
}

int64_t LookUp(const StoredList& stored)
{
    HSQLiteDatabase store;
    store.Open(stored.path.c_str(), 1, nullptr, 0, nullptr);
    HCollection* users = InterfaceOf<HCollection>(static_cast<HTarget*>(store.GetRoot())->GetObject("Users"));
    HObject* user = users ? users->GetByID(stored.middleID) : nullptr;
    const int64_t found = user ? user->GetProperty("Name")->GetString()[0] : 0;
    store.Close(nullptr);
    return found;
}

void BM_ListMemberByIDAmong100000(benchmark::State& state)
{
    static const StoredList large = MakeList("users-large.odbx", BenchSize(100000, 1000));
    static const StoredList small = MakeList("users-small.odbx", 10);
    int64_t found = 0;
    ComparePaired(
        state, 1, [&] { found += LookUp(large); }, [&] { found += LookUp(small); });
    if (found != 2 * 'u' * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a member was not found");
}
BENCHMARK(BM_ListMemberByIDAmong100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
