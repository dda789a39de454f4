// Test helper: the store the model-based B-tree tests write to and read back
// from, an SQLite store file in a scratch folder. Reload commits and reads
// every object again from the file's transaction; Reopen commits, closes the
// store and opens the file anew.
#pragma once

#include <string>

#include "ScratchDirectory.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

class BTreeModelStore {
public:
    bool Create() { return m_store.Create(Path().c_str(), kWriting, nullptr); }
    bool Reload() { return m_store.CommitAndReload(0); }
    bool Reopen() { return Close() && Open(); }
    // Commits and closes, so that other readers may open the file.
    bool Close() { return m_store.Commit(0) && m_store.Close(nullptr); }
    bool Open() { return m_store.Open(Path().c_str(), kWriting, nullptr, kRetrySeconds, nullptr); }
    HDatabase& Get() { return m_store; }
    std::string Path() const { return m_folder / "model.odbx"; }
    HTarget* Root() { return static_cast<HTarget*>(m_store.GetRoot()); }

private:
    static constexpr int kWriting = 3;
    static constexpr int kRetrySeconds = 10;

    ScratchDirectory m_folder;
    HSQLiteDatabase m_store;
};
