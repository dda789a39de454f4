// The load step of both store loaders loads and unloads every id, the root
// included, while the walked store itself holds the root. A handler that
// looks up a named object through the root during the walk must find the
// root the store's ids name, and the store must read and commit through it
// afterwards.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "QV/batch/HOdbDatabaseLoader.h"
#include "QV/batch/HSQLiteDatabaseLoader.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HOdbDatabase.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Uses the walked store's root after each later object was loaded, and
// deletes one object.
class RootUsingHandler : public HDatabaseLoaderEventHandler {
public:
    explicit RootUsingHandler(uint32_t deleteID) : m_deleteID(deleteID) {}
    int OnLoaderEvent(HDatabaseLoader&, int eventId, HDatabase* store, uint32_t objectId,
                      const HDatabaseLoaderEvent&) override
    {
        if (eventId == HDatabaseLoader::kLoaded)
            ++loaded;
        if (eventId != HDatabaseLoader::kLoaded || objectId < 2)
            return HDatabaseLoader::kGoOn;
        ++uses;
        int loadedNow = -1;
        HPersist* held = store->LoadObject(1, &loadedNow, nullptr);
        if (held && held == store->GetRoot() && loadedNow == 0)
            ++heldRoot;
        auto* users = dynamic_cast<HPersist*>(store->GetObject("Users"));
        if (users && users->GetID() == 2)
            ++namedFound;
        return objectId == m_deleteID ? HDatabaseLoader::kDelete : HDatabaseLoader::kGoOn;
    }
    int loaded = 0;
    int uses = 0;
    int heldRoot = 0;
    int namedFound = 0;

private:
    uint32_t m_deleteID;
};

struct LoaderKind {
    const char* name;
    const char* file;
    std::function<std::unique_ptr<HDatabase>()> makeStore;
    std::function<int(const char* path, int flags, HDatabaseLoaderEventHandler& handler)> load;
};

const LoaderKind kKinds[] = {
    {"block format", "s.odb",
     [] { return std::make_unique<HOdbDatabase>(HOdbDatabase::kLargeGrowth, HOdbDatabase::kNodeSize); },
     [](const char* path, int flags, HDatabaseLoaderEventHandler& handler) {
         HOdbDatabaseLoader loader;
         loader.SetEventHandler(HDatabaseLoader::kAllEvents, &handler);
         return loader.Load(path, flags);
     }},
    {"sqlite", "s.odbx", [] { return std::make_unique<HSQLiteDatabase>(); },
     [](const char* path, int flags, HDatabaseLoaderEventHandler& handler) {
         HSQLiteDatabaseLoader loader;
         loader.SetEventHandler(HDatabaseLoader::kAllEvents, &handler);
         return loader.Load(path, flags);
     }},
};

// The root, a "Users" collection (id 2) and users 3 to 7.
bool MakeUsersStore(const LoaderKind& kind, const std::string& path)
{
    std::remove(path.c_str());
    const auto store = kind.makeStore();
    if (!store->Create(path.c_str(), 3, nullptr))
        return false;
    HPersist* users = store->CreateObject("Users");
    if (store->SetObject("Users", users) != 1)
        return false;
    for (int index = 0; index < 5; ++index) {
        HPersist* user = store->CreateObject("User");
        user->SetProperty("Account", ("u" + std::to_string(index)).c_str());
        InterfaceOf<HCollection>(users)->Add(user);
    }
    return store->Commit(1) && store->Close(nullptr);
}

} // namespace

TEST(LoadCheckRoot, TheWalkedStoreKeepsTheRootItHolds)
{
    RegisterStoredClasses();
    ScratchDirectory scratch;
    for (const LoaderKind& kind : kKinds) {
        for (const int flags : {static_cast<int>(HDatabaseLoader::kLoadObjects),
                                HDatabaseLoader::kLoadObjects | HDatabaseLoader::kCheckMaps}) {
            SCOPED_TRACE(std::string(kind.name) + " flags " + std::to_string(flags));
            const std::string path = scratch.Path() + "/" + kind.file;
            ASSERT_TRUE(MakeUsersStore(kind, path));
            RootUsingHandler handler(7);
            EXPECT_EQ(kind.load(path.c_str(), flags, handler), 1);
            EXPECT_EQ(handler.loaded, 7);
            EXPECT_EQ(handler.uses, 6);
            EXPECT_EQ(handler.heldRoot, handler.uses) << "the root the store holds is the one its ids name";
            EXPECT_EQ(handler.namedFound, handler.uses);

            const auto store = kind.makeStore();
            ASSERT_TRUE(store->Open(path.c_str(), 3, nullptr, 0, nullptr));
            int found = -1;
            EXPECT_EQ(store->LoadObject(7, nullptr, &found), nullptr) << "deleted by the handler";
            ASSERT_NE(store->GetObject("Users"), nullptr);
            store->GetRoot()->SetProperty("Checked", flags);
            ASSERT_TRUE(store->Commit(1));
            ASSERT_TRUE(store->Close(nullptr));
            const auto again = kind.makeStore();
            ASSERT_TRUE(again->Open(path.c_str(), 1, nullptr, 0, nullptr));
            const HValue* checked = again->GetRoot()->GetProperty("Checked");
            ASSERT_NE(checked, nullptr);
            EXPECT_EQ(checked->GetInt(), flags);
            ASSERT_TRUE(again->Close(nullptr));
        }
    }
}
