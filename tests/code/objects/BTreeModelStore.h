// Test helper: the store the model-based B-tree tests write to and read back
// from: a real store file in a scratch folder once the SQLite store is part
// of the build, else the in-memory test store. Reload commits and reads
// every object again; Reopen commits, closes the store and opens it anew.
#pragma once

#include <string>

#include "ScratchDirectory.h"
#include "objects/HTarget.h"

#if __has_include("objects/HSQLiteDatabase.h")
#include "objects/HSQLiteDatabase.h"

class BTreeModelStore {
public:
    bool Create() { return m_store.Create(Path().c_str(), kWriting, nullptr); }
    bool Reload() { return m_store.CommitAndReload(0); }
    bool Reopen() { return m_store.Commit(0) && m_store.Close(nullptr) && m_store.Open(Path().c_str(), kWriting, nullptr, 10, nullptr); }
    HDatabase& Get() { return m_store; }
    HTarget* Root() { return static_cast<HTarget*>(m_store.GetRoot()); }

private:
    static constexpr int kWriting = 3;
    std::string Path() const { return m_folder / "model.odbx"; }

    ScratchDirectory m_folder;
    HSQLiteDatabase m_store;
};
#else
#include "MemoryStore.h"

class BTreeModelStore {
public:
    bool Create() { return m_store.Create("model", kWriting, nullptr); }
    bool Reload() { return m_store.CommitAndReload(0); }
    bool Reopen() { return m_store.Commit(0) && m_store.Close(nullptr) && m_store.Open("model", kWriting, nullptr, 10, nullptr); }
    HDatabase& Get() { return m_store; }
    HTarget* Root() { return static_cast<HTarget*>(m_store.GetRoot()); }

private:
    static constexpr int kWriting = 3;
    MemoryStore m_store;
};
#endif
