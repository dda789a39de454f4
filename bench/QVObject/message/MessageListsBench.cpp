// The per-user lists of private messages as requests meet them.
// ImportNewMessages: one request of a user who already received N messages
// (N ids in the store's and the personal "RIDs") opens the store, imports 10
// new messages and commits; its cost should not grow with N beyond reading
// the two lists once. SendTo500: one private message to 500 receivers, once
// through the distributed store's creation and once through the receiver
// intake of the "Message" store, which files the id in 500 users' "RIDs";
// each with its commit.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchFolder.h"
#include "NoFileActions.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "StoreServicesDouble.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HQVDataSystem.h"
#include "objects/model/HRecord.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/shell/HStoreServices.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNewMessages = 10;
constexpr int kReceivers = 500;
// The request time and the stamps of the messages share this fixed value, so the stored data does
// not depend on when the benchmark runs.
constexpr int32_t kNow = 1700000000;

// One store file holds the users, the "Message" store and the login user's
// "Personal"; the numbered message files come from the manager, opened
// through the tests' store services.
class ListsBenchSystem : public HQVDataSystem, public HGeneralServer {
public:
    // Registers itself as the process-wide system, server and store services. One instance
    // therefore has to be destroyed before the next is built, or the older destructor would clear
    // the newer one's registration.
    explicit ListsBenchSystem(HSQLiteDatabase& store) : m_store(store)
    {
        ConfigureMessageStoreManager(m_manager);
        SetSystem(this);
        SetServer(this);
        SetStoreServices(&m_services);
    }
    ~ListsBenchSystem() override
    {
        // The message files are closed while the services are still registered; after that the
        // registrations are undone in reverse order.
        m_manager.CloseAll();
        SetStoreServices(nullptr);
        SetServer(nullptr);
        SetSystem(nullptr);
    }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return kNow; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_actions; }
    HPersist* CreateObject(const char* className, const char*) override { return m_store.CreateObject(className); }
    HDistDatabaseManager* GetMessageStoreManager() override { return &m_manager; }
    HObject* GetObject(const char* name) override
    {
        // "Personal" hangs below the logged-in user, so the answer changes with user and is null
        // while nobody is logged in. Other names are looked up at the top of the store.
        if (std::strcmp(name, "Personal") == 0)
            return user ? GetChildObject(user, "Personal", IFACE_TARGET, "Object") : nullptr;
        return m_store.GetObject(name);
    }
    // A send or an import touches two places, the store with the users' id lists and the numbered
    // message files, so both have to be committed. A commit of the store alone would leave the
    // manager's files out.
    void Commit()
    {
        m_store.Commit(1);
        m_manager.CommitAll();
    }

    // Set by the caller after construction, because the users are themselves found through this
    // system. Until then the request counts as not logged in.
    HObject* user = nullptr;

private:
    // Held by reference: the store has to be declared before the system so that it outlives it.
    HSQLiteDatabase& m_store;
    StoreServicesDouble m_services;
    HDistDatabaseManager m_manager;
    NoFileActions m_actions;
};

HValue Id(uint32_t id)
{
    return HValue().SetInt(static_cast<int32_t>(id));
}

// A data folder with a store of users: the sender first, then the others.
std::string MakeStore(const std::string& name, int users)
{
    RegisterMessageClasses();
    RegisterMyFolderClasses();
    const std::string root = Folder().File(name);
    // Removes what an earlier run left under the same name, message files included, so the lists
    // start empty.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/data/message");
    const std::string path = root + "/data/lists.odbx";
    HSQLiteDatabase store;
    store.Create(path.c_str(), 3, nullptr);
    store.SetObject("Message", store.CreateObject("Object"));
    HPersist* list = store.CreateObject("Users");
    store.SetObject("Users", list);
    // AddTail keeps the order of creation, so position and name agree: index 0 is "user0", the
    // sender, and index 1 the first receiver. The benchmarks rely on these positions.
    for (int i = 0; i < users; ++i) {
        HPersist* user = store.CreateObject("User");
        user->SetProperty("Name", ("user" + std::to_string(i)).c_str());
        InterfaceOf<HCollection>(list)->AddTail(user);
    }
    store.Commit(1);
    store.Close(nullptr);
    return path;
}

// Collects the users in list order. The pointers belong to the open store, so they are fetched
// again after each reopening instead of being kept.
std::vector<HObject*> Users(ListsBenchSystem& system)
{
    std::vector<HObject*> users;
    auto* list = InterfaceOf<HCollection>(system.GetObject("Users"));
    for (HIterator* walk = list->GetIterator(); walk->HasNext();)
        users.push_back(walk->GetNext());
    return users;
}

HObject* NewMessage(HObject* sender, const std::vector<uint32_t>& receivers)
{
    HObject* tree = GetMessageTree(true);
    HPersist* message = CreateObjectByClassName("Message", tree);
    InterfaceOf<HCollection>(tree)->Add(message);
    message->SetProperty("UID", sender->GetID());
    message->SetProperty("Creator", "user0");
    message->SetProperty("Subject", "subject");
    message->SetProperty("CTime", HValue().SetTimeStamp(kNow));
    message->SetProperty("MTime", HValue().SetTimeStamp(kNow));
    // The receivers are kept twice, as a list of ids and as a record from id to name. The loop
    // fills both together, so they name the same users.
    auto* uids = InterfaceOf<HVector>(GetIdList(message, "UIDs"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(message, "Names", IFACE_RECORD, "Record"));
    for (uint32_t id : receivers) {
        uids->Add(Id(id));
        names->SetValue(id, HValue().SetString("user"));
    }
    return message;
}

// The receiver's store and personal "RIDs" hold received ids already
// imported (without their messages, which the import never loads).
const std::string& ImportStore(int64_t received)
{
    // The library may enter a benchmark function several times for one size, so the built store is
    // remembered by its number of ids. References into a std::map stay valid when further sizes
    // are added.
    static std::map<int64_t, std::string> built;
    std::string& path = built[received];
    if (!path.empty())
        return path;
    path = MakeStore("import" + std::to_string(received), 2);
    // The path ends in "/data/lists.odbx", so two steps up lead to the root that holds the data
    // folder: ".../import1000/data/lists.odbx" gives ".../import1000".
    SetUserDirectory(std::filesystem::path(path).parent_path().parent_path().c_str());
    SetDataFolderName("data");
    HSQLiteDatabase store;
    store.Open(path.c_str(), 2, nullptr, 0, nullptr);
    ListsBenchSystem system(store);
    // The receiver has to be logged in before "Personal" is asked for below, which would otherwise
    // be null.
    system.user = Users(system)[1];
    auto* incoming = InterfaceOf<HVector>(GetUserIdList(system.user->GetID(), "RIDs"));
    auto* imported = InterfaceOf<HVector>(GetIdList(GetChildObject(system.GetObject("Personal"), "Cabinet",
                                                                   IFACE_TARGET, HTarget::kClassName),
                                                    "RIDs"));
    // Both lists get the same ids, so none of them counts as new to the import. For 1,000 received
    // messages they run from 10000000 to 10000999.
    for (int64_t i = 0; i < received; ++i) {
        incoming->Add(Id(static_cast<uint32_t>(10000000 + i)));
        imported->Add(Id(static_cast<uint32_t>(10000000 + i)));
    }
    system.Commit();
    store.Close(nullptr);
    return path;
}

void ImportNewMessages(benchmark::State& state)
{
    const std::string& path = ImportStore(state.range(0));
    const std::string copy = path + ".run";
    int64_t elements = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Starts each iteration from the store with N received ids; otherwise the imports of
        // earlier iterations would add up. Without overwrite_existing the second copy would throw,
        // as the file is already there.
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
        {
            // The inner scope ends this store and system before the measured part opens the same
            // file and registers its own system. The preparation runs with the clock stopped.
            HSQLiteDatabase store;
            store.Open(copy.c_str(), 2, nullptr, 0, nullptr);
            ListsBenchSystem system(store);
            const std::vector<HObject*> users = Users(system);
            for (int i = 0; i < kNewMessages; ++i)
                PushIdToUserList(users[1]->GetID(), NewMessage(users[0], {users[1]->GetID()})->GetID(), "RIDs");
            system.Commit();
            store.Close(nullptr);
        }
        state.ResumeTiming();
        // From here the clock covers the whole request: opening the store, finding the user,
        // importing, committing, reading the count and closing.
        HSQLiteDatabase store;
        store.Open(copy.c_str(), 2, nullptr, 0, nullptr);
        ListsBenchSystem system(store);
        system.user = Users(system)[1];
        ImportNewMessagesToMyFolder();
        system.Commit();
        elements = InterfaceOf<HVector>(
                       GetIdList(GetChildObject(system.GetObject("Personal"), "Cabinet", IFACE_TARGET, nullptr),
                                 "RIDs"))
                       ->GetCount();
        store.Close(nullptr);
    }
    // Checks the last iteration. With 1,000 received ids the personal list must hold exactly
    // 1,010: fewer means a message was missed, more that an id was filed twice.
    if (elements != state.range(0) + kNewMessages)
        state.SkipWithError("the new messages were not imported");
}
BENCHMARK(ImportNewMessages)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A store of the sender (logged in) and 500 receivers, opened for writing.
struct SendScene {
    // path is the first member, so the store file exists before the body opens it. One user more
    // than kReceivers is created, because the sender takes the first place.
    explicit SendScene(const char* name) : path(MakeStore(name, kReceivers + 1))
    {
        SetUserDirectory(std::filesystem::path(path).parent_path().parent_path().c_str());
        SetDataFolderName("data");
        store.Open(path.c_str(), 2, nullptr, 0, nullptr);
        system = std::make_unique<ListsBenchSystem>(store);
        users = Users(*system);
        // Starts at 1 to leave out the sender, which gives exactly kReceivers ids, the length the
        // benchmarks pass along with the pointer.
        for (size_t i = 1; i < users.size(); ++i)
            receivers.push_back(users[i]->GetID());
        system->user = users[0];
    }
    ~SendScene()
    {
        // The system refers to the store and closes the message files in its destructor, so it
        // goes before the store is closed.
        system.reset();
        store.Close(nullptr);
    }

    std::string path;
    HSQLiteDatabase store;
    std::unique_ptr<ListsBenchSystem> system;
    std::vector<HObject*> users;
    std::vector<uint32_t> receivers;
};

void SendTo500Distributed(benchmark::State& state)
{
    SendScene scene("send-distributed");
    NewMessageText text;
    text.subject = "to everybody";
    text.data = "body";
    // The scene is built once outside the loop, so the time covers creation and commit, and the
    // messages of earlier iterations stay in the files.
    for (auto _ : state) {
        int32_t dbid = 0;
        benchmark::DoNotOptimize(CreateMessage(text, kNow, scene.receivers.data(), kReceivers, dbid));
        scene.system->Commit();
    }
}
BENCHMARK(SendTo500Distributed)->Unit(benchmark::kMillisecond);

// The sender's own copy in a folder is what the receiver change starts from.
HObject* g_senderCopy = nullptr;
HObject g_senderFolder;

void SendTo500StoreReceivers(benchmark::State& state)
{
    SendScene scene("send-store");
    const std::vector<uint32_t>& ids = scene.receivers;
    MessageHooks& hooks = GetMessageHooks();
    // The lambdas capture nothing, so the current copy reaches them through the globals. They
    // ignore their arguments and return the one copy and the one folder of this benchmark.
    hooks.findElement = [](uint32_t) { return g_senderCopy; };
    hooks.getElementFolder = [](HObject*) { return &g_senderFolder; };
    for (auto _ : state) {
        // The message starts with its first receiver; the other 499 come in.
        HObject* message = NewMessage(scene.users[0], {ids[0]});
        HPersist* copy = scene.store.CreateObject("Object");
        copy->SetProperty("EID", message->GetID());
        // Set before the call below, since the hook returns whatever this pointer holds at that
        // moment.
        g_senderCopy = copy;
        // Passes the full list of 500 ids, the first of which the message already has, so the
        // change consists of the 499 others.
        ModifyMessageReceivers(copy->GetID(), 0, message->GetID(), ids.data(), kReceivers);
        scene.system->Commit();
    }
    // Back to default hooks before the scene ends, as the copy they return belongs to its store.
    hooks = MessageHooks();
    // The last receiver is among those added by the change and gains one id per message, so after
    // 20 iterations the list must hold 20. The store is built anew for each run of this function,
    // so the count starts at zero.
    if (InterfaceOf<HVector>(GetUserIdList(ids.back(), "RIDs"))->GetCount() != static_cast<int32_t>(state.iterations()))
        state.SkipWithError("the receivers' lists are incomplete");
}
BENCHMARK(SendTo500StoreReceivers)->Unit(benchmark::kMillisecond);

} // namespace
