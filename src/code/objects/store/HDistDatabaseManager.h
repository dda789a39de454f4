// HDistDatabaseManager: spreads one application's data over a fixed number
// of numbered stores (keys 1 to DatabaseMax, a setting in the catalogue that
// may grow and never shrinks). For new data it picks a store that no other
// process holds, trying stores not yet made first and then the one modified
// longest ago, so that concurrent requests write in parallel; it waits only
// when every store is held, and then for at most its retry budget.
#pragma once

#include <cstdint>
#include <vector>

#include "objects/store/HDatabaseManager.h"

class HDistDatabaseManager : public HDatabaseManager {
public:
    // DatabaseMax when the catalogue has none or one below 1.
    static constexpr int kDefaultDatabaseMax = 10;

    // The data object of the store of that key; null for a key above
    // DatabaseMax (no file is touched then), a store without file, or one
    // that does not open.
    HObject* Lookup(const HValue& key) override;
    HObject* GetEntryObject(const HValue& key, uint32_t) override { return Lookup(key); }

    // The first store of that key in list order, its file status refreshed.
    HDatabaseFileInfo* FindFile(const HValue& key) override;
    // Opens the store (exceptions pass on) and notes the result and time.
    int OpenFile(HDatabaseFileInfo& info) override;
    // Opens a store no other process holds: 1 with it in out, 2 when every
    // store stayed held for the retry budget, 3 on failure.
    int OpenAny(HDatabaseFileInfo*& out) override;
    bool MayRetry(int32_t start) override;
    HDatabaseFileInfo* PickCandidate() override;
    bool LoadFileList() override;
    // Stores with a file first, the most recently modified first; then
    // those without, in list order.
    void BuildTable() override;

    // An empty key answers 1; else 1 when the store of that key was open
    // and is closed, or committed and reloaded; 0 otherwise.
    virtual int CloseFile(const HValue& key);
    virtual int CommitFile(const HValue& key);
    virtual int GetDatabaseMax() { return ReadDatabaseMax(); }
    virtual int SetDatabaseMax(int n) { return WriteDatabaseMax(n); }
    // An empty key sets the mode of every store, also of those listed later
    // (answering it), else of the store of that key (0 when there is none).
    virtual int SetFileMode(const HValue& key, int mode);
    // Read once from the catalogue and kept for the process.
    virtual int ReadDatabaseMax();
    // Raises the number in the catalogue; HServerException 101 for a lower
    // one. The process goes on with the number it read.
    virtual int WriteDatabaseMax(int n);

    // Appends the store of that key; whether its file exists.
    bool AddFile(const HValue& key);
    const std::vector<HDatabaseFileInfo*>& GetTable() const { return m_table; }

    // The application's count of the objects in all its stores, taken once
    // for the manager's life (the process's); -1 until taken.
    int32_t countedObjects = -1;

private:
    // Takes the size and times of the store's file; whether it exists.
    bool RefreshStatus(HDatabaseFileInfo& info);
    HDatabaseFileInfo* FindOpenFile(const HValue& key);
    // OpenStore for the family's data store, noting the result and time.
    int OpenNoted(HDatabaseFileInfo& info, bool tryOnce);
    int RandomBetween(int low, int high);

    int m_databaseMax = 0;
    // The open mode of stores when they are listed; 0 the store services'.
    int m_fileMode = 0;
    std::vector<HDatabaseFileInfo*> m_table;
};
