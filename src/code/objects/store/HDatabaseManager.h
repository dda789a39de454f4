// HDatabaseManager: looks after a family of SQLite stores that belong
// together: a catalogue store of its own (whose root child holds the family's
// settings) and data stores named by a key value. Stores are opened when
// first needed through the program shell's store services, and a missing data
// store is created with one root child for the application. Scripts see the
// manager as a map (kind 7); the family's layout is in the derived class.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "objects/store/HDatabaseFileInfo.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HObject.h"

class HDatabaseManager : public HObject, public HMap, public HIterator {
public:
    // Results of OpenStore and the open operations.
    static constexpr int kOpened = HDatabaseFileInfo::kOpened;
    static constexpr int kBusy = HDatabaseFileInfo::kBusy;
    static constexpr int kFailed = HDatabaseFileInfo::kFailed;

    HDatabaseManager();
    // Closes every store.
    ~HDatabaseManager() override;

    // Its map part for kind 7; null for every other kind.
    void* GetInterface(int kind) override;
    HIterator* Iterate() override { return this; }

    // The catalogue's root child named by the catalogue object name;
    // HServerException 401 when the catalogue does not open.
    virtual HObject* GetCatalogueObject();
    // Closes every open data store, then the catalogue (its result).
    virtual bool CloseAll();
    // Commits every data store open for writing, then the catalogue (a
    // catalogue open for reading or closed answers its mode). A failing
    // commit is recorded and throws HServerException 403.
    virtual int CommitAll();
    // folder "/" (when not empty), file name and the key's text, lower-cased.
    virtual void BuildPath(HBasicString<>& out, const char* fileName, const char* folder, const HValue& key);
    // Opens the store of info (the store path from BuildPath), creating it
    // with a root child named objectName when its file does not exist: 1
    // opened, 2 busy, 3 failed. With tryOnce the open does not wait and its
    // failures are answered (2 for a store another process holds); without
    // it the open waits for the retry budget and failures are thrown
    // (HServerException 402 when the store cannot be made or opened).
    virtual int OpenStore(HDatabaseFileInfo& info, const char* folder, const HValue& key, const char* objectName,
                          bool tryOnce);
    virtual int OpenCatalogue();
    // The family's file list; the base manager has none.
    virtual HDatabaseFileInfo* FindFile(const HValue&) { return nullptr; }
    virtual int OpenFile(HDatabaseFileInfo&) { return kFailed; }
    virtual int OpenAny(HDatabaseFileInfo*& out)
    {
        out = nullptr;
        return kFailed;
    }
    virtual bool MayRetry(int32_t) { return true; }
    virtual HDatabaseFileInfo* PickCandidate() { return nullptr; }
    virtual bool LoadFileList() { return true; }
    virtual void BuildTable() {}

    // Null arguments leave a name unchanged.
    void SetCatalogueNames(const char* fileName, const char* folder, const char* objectName);
    void SetDataNames(const char* baseName, const char* folder, const char* objectName);
    // Creates the folders of a relative store path below the data folder
    // (all but the last part when withoutLast); false as soon as one cannot
    // be made, and for a path that would lead out of the data folder.
    static bool EnsureDataFolders(const char* path, bool withoutLast);

    HDatabaseFileInfo& GetCatalogue() { return m_catalogue; }
    HItems<HDatabaseFileInfo>& GetFiles() { return m_files; }

protected:
    int OpenOrCreate(HDatabaseFileInfo& info, const HBasicString<>& path, const char* objectName, int budget);
    // Makes the store file of path holding a root child named objectName;
    // false when another process put its store there first.
    // HServerException 402 when it cannot be made.
    bool MakeStoreFile(const HBasicString<>& path, const char* objectName);
    // Commits a store; a failure is recorded and throws HServerException 403.
    void CommitStore(HDatabaseFileInfo& info);

    // Its file name is the catalogue's file name.
    HDatabaseFileInfo m_catalogue;
    HBasicString<> m_catalogueFolder;
    HBasicString<> m_catalogueObjectName;
    HBasicString<> m_dataBaseName;
    HBasicString<> m_dataFolder;
    HBasicString<> m_dataObjectName;
    // Seconds an open may wait for a store another process holds.
    int m_retryBudget = 10;
    HItems<HDatabaseFileInfo> m_files;
};
