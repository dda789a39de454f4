// One member of a stored list found by id, as a login finds its user among
// all users: open the store for reading, load the root's list, look the
// member up, read its name, close. The list holds 100,000 members; the
// baseline is the same lookup in a list of 10 members, timed in turns, so
// "vs_plain" is what the length of the list costs a request. The same for
// the list's count; and building a list of 100,000 new members against
// building 100 lists of 1,000, the same number of adds: what the length of
// the list costs each add.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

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

const StoredList& Large()
{
    static const StoredList large = MakeList("users-large.odbx", BenchSize(100000, 1000));
    return large;
}

const StoredList& Small()
{
    static const StoredList small = MakeList("users-small.odbx", 10);
    return small;
}

// What answer says of the stored list, the store open for reading.
template <class Answer>
int64_t Ask(const StoredList& stored, Answer answer)
{
    HSQLiteDatabase store;
    store.Open(stored.path.c_str(), 1, nullptr, 0, nullptr);
    HCollection* users = InterfaceOf<HCollection>(static_cast<HTarget*>(store.GetRoot())->GetObject("Users"));
    const int64_t answered = users ? answer(users) : 0;
    store.Close(nullptr);
    return answered;
}

int64_t LookUp(const StoredList& stored)
{
    return Ask(stored, [&](HCollection* users) {
        HObject* user = users->GetByID(stored.middleID);
        return user ? user->GetProperty("Name")->GetString()[0] : 0;
    });
}

int64_t Count(const StoredList& stored)
{
    return Ask(stored, [](HCollection* users) { return users->GetCount(); });
}

// Lists of new members in a store that is never committed.
void BuildLists(int lists, int members)
{
    HSQLiteDatabase store;
    const std::string path = Folder().File("built.odbx");
    HSQLiteDatabase::RemoveStoreFiles(path.c_str());
    store.Create(path.c_str(), 3, nullptr);
    for (int l = 0; l < lists; ++l) {
        auto* list = static_cast<HContainerList*>(store.CreateObject(HContainerList::kClassName));
        static_cast<HTarget*>(store.GetRoot())->SetObject(("L" + std::to_string(l)).c_str(), list);
        for (int i = 0; i < members; ++i)
            list->AddTail(store.CreateObject("Object"));
    }
    store.Close(nullptr);
}

void BM_ListMemberByIDAmong100000(benchmark::State& state)
{
    int64_t found = 0;
    ComparePaired(
        state, 1, [&] { found += LookUp(Large()); }, [&] { found += LookUp(Small()); });
    if (found != 2 * 'u' * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a member was not found");
}
BENCHMARK(BM_ListMemberByIDAmong100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListCountOf100000(benchmark::State& state)
{
    int64_t counted = 0;
    ComparePaired(
        state, 1, [&] { counted += Count(Large()); }, [&] { counted += Count(Small()); });
    if (counted != (BenchSize(100000, 1000) + 10) * static_cast<int64_t>(state.iterations()))
        state.SkipWithError("a count was wrong");
}
BENCHMARK(BM_ListCountOf100000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListBuildOf100000(benchmark::State& state)
{
    const int members = BenchSize(100000, 1000);
    ComparePaired(
        state, members, [&] { BuildLists(1, members); }, [&] { BuildLists(100, members / 100); });
}
BENCHMARK(BM_ListBuildOf100000)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
