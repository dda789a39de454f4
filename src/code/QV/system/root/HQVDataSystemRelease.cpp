// The request's stores given up during a long wait and taken back (see
// HQVDataSystemLayer.h). A written store is committed before it closes, and
// the file actions run only after every store has closed, as at the end of
// a request: a mail stored before the wait keeps both its row and its file.
#include "QV/system/root/HQVDataSystemLayer.h"

#include <memory>

#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kStoreNotOpened = 401;
constexpr int kStoreNotCommitted = 403;
constexpr int kStoreRetrySeconds = 10;

bool IsWritten(const HDatabase& store)
{
    return store.IsOpen() && store.GetOpenMode() != HDatabase::kReadOnly;
}

// The login user while the main store is given up: the request stays his,
// but nothing of the closed store is held.
class ReleasedLoginUser : public HObject {
public:
    explicit ReleasedLoginUser(uint32_t id) : m_id(id) {}
    uint32_t GetID() const override { return m_id; }

private:
    uint32_t m_id;
};

} // namespace

void HQVDataSystemLayer::GiveUpStores(const std::vector<HSQLiteDatabase*>& stores)
{
    // The login user is an object of the main store: take its id while it
    // is still loaded.
    HObject* loginUser = GetLoginUser();
    const uint32_t loginID = loginUser && loginUser != m_releasedUser.get() ? loginUser->GetID() : 0;
    for (HSQLiteDatabase* store : stores)
        CommitStore(*store);
    // Closing ends the store's transaction: only then is the commit on disk.
    for (HSQLiteDatabase* store : stores) {
        const bool written = IsWritten(*store);
        if (!store->Close(nullptr) && written) {
            ReportDatabaseError(store, store->GetFileName().GetText());
            HTHROW(HServerException, kStoreNotCommitted);
        }
    }
    if (loginID != 0)
        m_releasedUser = std::make_unique<ReleasedLoginUser>(loginID);
    SetLoginUser(m_releasedUser.get());
    SetMainStoreReleased(true);
}

void HQVDataSystemLayer::ReleaseStores()
{
    RefuseChangesToReadOnlyStores();
    std::vector<HSQLiteDatabase*> stores{&GetMainStore().store};
    for (StoreEntry& entry : m_stores)
        stores.push_back(&entry.store);
    for (auto& [id, store] : m_databases)
        stores.push_back(store.get());
    GetMessageManager().CommitAll();
    GiveUpStores(stores);
    m_databases.clear();
    GetMessageManager().CloseAll();
    GetFileActions().RunFileActions();
}

void HQVDataSystemLayer::DropStores()
{
    HObject* loginUser = GetLoginUser();
    const uint32_t loginID = loginUser && loginUser != m_releasedUser.get() ? loginUser->GetID() : 0;
    std::vector<HSQLiteDatabase*> stores{&GetMainStore().store};
    for (StoreEntry& entry : m_stores)
        stores.push_back(&entry.store);
    for (auto& [id, store] : m_databases)
        stores.push_back(store.get());
    for (HSQLiteDatabase* store : stores) {
        // Reopening forgets what the store holds uncommitted, so that
        // closing it then writes nothing.
        if (IsWritten(*store))
            store->Reopen();
        store->Close(nullptr);
    }
    m_databases.clear();
    GetMessageManager().CloseAll();
    // They would move files of objects that were never written.
    GetFileActions().DropFileActions();
    if (loginID != 0)
        m_releasedUser = std::make_unique<ReleasedLoginUser>(loginID);
    SetLoginUser(m_releasedUser.get());
    SetMainStoreReleased(true);
}

void HQVDataSystemLayer::ReleaseMainStore()
{
    GiveUpStores({&GetMainStore().store});
}

void HQVDataSystemLayer::ReopenStoresAs(uint32_t userID)
{
    SetMainStoreReleased(false);
    HCollection* users = InterfaceOf<HCollection>(GetUsers());
    SetLoginUser(users ? users->GetByID(userID) : nullptr);
    m_releasedUser.reset();
    if (!GetLoginUser() || !GetObject(m_stores[kPersonal].name))
        HTHROW(HServerException, kStoreNotOpened);
}

bool HQVDataSystemLayer::WorkInOwnMainStore(uint32_t userID, const std::function<void()>& work)
{
    StoreEntry& main = GetMainStore();
    if (!IsMainStoreReleased() || main.store.IsOpen() || !m_releasedUser || userID != m_releasedUser->GetID())
        return false;
    try {
        OpenDatabase(&main.store, main.name, kWriteMode, 0, nullptr, 0, kStoreRetrySeconds, 0);
    } catch (const HException&) {
        return false;
    }
    HCollection* users = InterfaceOf<HCollection>(main.store.GetObject("Users"));
    HObject* user = users ? users->GetByID(userID) : nullptr;
    // The objects of the store are reached as at any other time meanwhile.
    const auto giveUpAgain = [&] {
        SetLoginUser(m_releasedUser.get());
        SetMainStoreReleased(true);
    };
    bool done = false;
    try {
        if (user && IsWritten(main.store)) {
            SetLoginUser(user);
            SetMainStoreReleased(false);
            work();
            done = main.store.Commit(1);
        }
    } catch (...) {
        main.store.Close(nullptr);
        giveUpAgain();
        throw;
    }
    done = main.store.Close(nullptr) && done;
    giveUpAgain();
    return done;
}

void HQVDataSystemLayer::CloseStoresWithoutWriting()
{
    // In the middle of a request nothing is committed yet, so Close drops
    // what the stores hold.
    Close();
    CloseMainStoreForRequest();
    SetLoginUser(nullptr);
    m_releasedUser.reset();
}

bool HQVDataSystemLayer::WriteStoreNow(const char* name, const std::function<bool(HObject* root)>& work)
{
    StoreEntry* entry = FindStoreEntry(name);
    if (!entry || entry == &GetMainStore() || IsReadOnly())
        return false;
    HSQLiteDatabase& store = entry->store;
    if (IsWritten(store))
        store.Reopen();
    store.Close(nullptr);
    try {
        if (!OpenDatabase(&store, entry->name, kWriteMode, 0, nullptr, 0, kStoreRetrySeconds, 0))
            return false;
    } catch (const HException&) {
        return false;
    }
    bool kept = false;
    try {
        HObject* root = IsWritten(store) ? store.GetObject(entry->name) : nullptr;
        kept = root && work(root) && store.Commit(1);
    } catch (...) {
        store.Reopen();
        store.Close(nullptr);
        throw;
    }
    if (!kept)
        store.Reopen();
    // Closing ends the store's transaction: only then is the commit on disk.
    kept = store.Close(nullptr) && kept;
    if (kept)
        entry->mode = kWriteMode;
    return kept;
}
