// HStoreCommitHook: data derived from a store's objects and kept in the
// store's own SQLite file beside the object rows. Each commit calls the
// registered hooks inside its transaction once the rows are written, so
// the derived rows commit or roll back together with the objects they come
// from. The store knows nothing of what a hook derives; the layer that
// does registers its hook at start-up.
#pragma once

#include <cstdint>
#include <span>

class HPersist;
class HSQLiteDatabase;

class HStoreCommitHook {
public:
    // Called by every commit that wrote or removed rows, in the store's open
    // transaction: written holds the objects whose rows were written (still
    // loaded, clean), removed the ids whose rows were deleted. An exception
    // fails the commit, which then rolls back with the rows.
    virtual void AfterWrite(HSQLiteDatabase& store, std::span<HPersist* const> written,
                            std::span<const uint32_t> removed) = 0;

protected:
    ~HStoreCommitHook() = default;
};

// Adds the hook to those every SQLite store calls; adding it again changes
// nothing.
void AddStoreCommitHook(HStoreCommitHook* hook);
// The hooks, in the order added.
std::span<HStoreCommitHook* const> GetStoreCommitHooks();
