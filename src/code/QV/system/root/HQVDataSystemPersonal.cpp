// Another user's personal store in place of the logged-in user's (see
// HQVDataSystemLayer.h). What the open store holds is committed before it
// closes, so that a switch never loses the previous user's changes.
#include "QV/system/root/HQVDataSystemLayer.h"

namespace {

constexpr int kStoreRetrySeconds = 10;

} // namespace

void HQVDataSystemLayer::ClosePersonalStore()
{
    StoreEntry& entry = m_stores[kPersonal];
    if (!entry.store.IsOpen())
        return;
    CommitAndCloseStore(entry.store);
}

void HQVDataSystemLayer::DiscardPersonalStore()
{
    HSQLiteDatabase& store = m_stores[kPersonal].store;
    if (!store.IsOpen())
        return;
    if (store.GetOpenMode() != HDatabase::kReadOnly)
        store.Reopen();
    store.Close(nullptr);
}

bool HQVDataSystemLayer::SwitchPersonalStore(uint32_t userId)
{
    ClosePersonalStore();
    StoreEntry& entry = m_stores[kPersonal];
    if (!OpenStore(entry, userId, nullptr, kStoreRetrySeconds, 1))
        CreateEntryStore(entry, userId);
    return entry.store.GetObject(entry.name) != nullptr;
}
