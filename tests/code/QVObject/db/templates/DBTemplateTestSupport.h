// Test fixture of templates and online templates: database and template
// stores in their real files below the data folder, opened and closed by id
// through the shell hooks as the data system does, and the end of a request
// (commit, or abandon) with the removals the database application left.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "db/DBTestSupport.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/catalogue/DBLifecycle.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/files/Directories.h"
#include "TXTools/values/Clock.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"

// Gives the inner object of the store file a child "Extra" of a class no
// program registered: an "Object" whose record has its class name rewritten
// in place to "Objekt". The caller checks nothing; every step is expected.
inline void AddObjectOfUnknownClass(const std::string& path)
{
    uint32_t extra = 0;
    {
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Open(path.c_str(), 2, nullptr, 0, nullptr)) << path;
        HPersist* object = store.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HTarget>(store.GetObject("Database"))->SetObject("Extra", object), 1);
        extra = object->GetID();
        EXPECT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    sqlite3* connection = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &connection), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(connection, "SELECT object_data FROM tx_main WHERE oid = ?1", -1, &read, nullptr);
    sqlite3_bind_int64(read, 1, extra);
    EXPECT_EQ(sqlite3_step(read), SQLITE_ROW);
    std::string record(static_cast<const char*>(sqlite3_column_blob(read, 0)),
                       static_cast<size_t>(sqlite3_column_bytes(read, 0)));
    sqlite3_finalize(read);
    const size_t at = record.find("Object", 8);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        record.replace(at, 6, "Objekt");
    sqlite3_stmt* write = nullptr;
    sqlite3_prepare_v2(connection, "UPDATE tx_main SET object_data = ?1 WHERE oid = ?2", -1, &write, nullptr);
    sqlite3_bind_blob(write, 1, record.data(), static_cast<int>(record.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(write, 2, extra);
    EXPECT_EQ(sqlite3_step(write), SQLITE_DONE);
    sqlite3_finalize(write);
    sqlite3_close(connection);
}

class DBTemplateFilesTest : public DBTest {
protected:
    static constexpr int32_t kNow = 1700000000;

    void SetUp() override
    {
        DBTest::SetUp();
        s_files = this;
        SetNow(kNow);
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        std::filesystem::create_directories(DataFolder());
        HDBShellHooks& hooks = GetDBShellHooks();
        hooks.openDatabaseStore = &OpenFile;
        hooks.closeDatabase = &CloseFile;
        hooks.getDatabaseID = [](HObject* object) { return IDOfStoreHolding(s_files->open, object); };
        hooks.createDatabaseStore = &CreateFile;
        system.admin = false;
        system.fileDirectory = scratch / "files";
        As(owner);
    }
    void TearDown() override
    {
        for (auto& [id, opened] : open)
            opened->Close(nullptr);
        open.clear();
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
        SetNow(0);
        s_files = nullptr;
        DBTest::TearDown();
    }

    std::string DataFolder() { return scratch / "data/db"; }
    std::string StoreFile(uint32_t id) { return DataFolder() + "/" + std::to_string(id) + ".dbmx"; }
    // The ".dbmx" files of the data folder by id.
    std::set<uint32_t> StoreFilesOnDisk()
    {
        std::set<uint32_t> ids;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder())) {
            if (entry.path().extension() == ".dbmx")
                ids.insert(static_cast<uint32_t>(std::stoul(entry.path().stem().string())));
        }
        return ids;
    }
    std::set<uint32_t> CatalogueIDs()
    {
        std::set<uint32_t> ids;
        for (HIterator* walk = databases->GetIterator(); walk->HasNext();)
            ids.insert(walk->GetNext()->GetID());
        if (HObject* list = db->GetObject("Templates"))
            for (HIterator* walk = InterfaceOf<HCollection>(list)->GetIterator(); walk->HasNext();)
                ids.insert(walk->GetNext()->GetID());
        return ids;
    }
    // A database with a store of its own in the data folder.
    uint32_t CreateDatabaseNamed(const char* name, HDBFolder* folder = nullptr)
    {
        HDBDatabase* database = ::NewDatabase(folder ? folder : root);
        database->SetProperty("Name", name);
        CreateDatabaseStoreAndInner(database);
        return database->GetID();
    }
    HDBField* AddField(HObject* inner, const char* name, const char* type)
    {
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        HDatabase* store = InterfaceOf<HPersist>(inner)->GetStore();
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        return field;
    }
    static int CountRecords(HObject* inner)
    {
        HObject* map = inner->GetObject("Records");
        if (map)
            map->SetProperty("CanIterate", HValue().SetInt(1));
        auto* records = InterfaceOf<HMap>(map);
        int count = 0;
        for (HIterator* walk = records ? records->Iterate() : nullptr; walk && walk->HasNext(); walk->GetNext())
            ++count;
        return count;
    }
    // What the data system does once the request's stores have committed.
    void CommitRequest()
    {
        for (auto& [id, opened] : open) {
            opened->Commit(1);
            opened->Close(nullptr);
        }
        open.clear();
        main.Commit(1);
        PendingDatabaseRemovals& removals = GetPendingDatabaseRemovals();
        for (const HBasicString<>& file : removals.storeFiles)
            HSQLiteDatabase::RemoveStoreFiles(file.GetText());
        for (const HBasicString<>& folder : removals.folders)
            RemoveDirectory(folder.GetText(), true);
        removals = PendingDatabaseRemovals();
    }
    // What it does when the request ends without committing.
    void AbandonRequest()
    {
        for (auto& [id, opened] : open)
            opened->Close(nullptr);
        open.clear();
        for (const HBasicString<>& file : GetPendingDatabaseRemovals().newStoreFiles)
            HSQLiteDatabase::RemoveStoreFiles(file.GetText());
        GetPendingDatabaseRemovals() = PendingDatabaseRemovals();
    }
    // A store of this process let go, read again by a store of its own.
    std::unique_ptr<HSQLiteDatabase> Reopen(uint32_t id)
    {
        CloseFile(id);
        auto reader = std::make_unique<HSQLiteDatabase>();
        EXPECT_TRUE(reader->Open(StoreFile(id).c_str(), 1, nullptr, 1, nullptr));
        return reader;
    }

    // Has this process let the store go, as the data system's close does.
    void CloseFileOf(uint32_t id) { CloseFile(id); }

    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> open;

private:
    static HObject* OpenFile(uint32_t id, int mode)
    {
        auto& opened = s_files->open;
        if (auto found = opened.find(id); found != opened.end())
            return found->second->GetObject("Database");
        auto store = std::make_unique<HSQLiteDatabase>();
        if (!store->Open(s_files->StoreFile(id).c_str(), mode == 1 ? 1 : 2, nullptr, 1, nullptr))
            return nullptr;
        s_files->openModes[id] = mode;
        HObject* inner = store->GetObject("Database");
        opened[id] = std::move(store);
        return inner;
    }
    static int CloseFile(uint32_t id)
    {
        auto found = s_files->open.find(id);
        if (found == s_files->open.end())
            return 0;
        found->second->Close(nullptr);
        s_files->open.erase(found);
        return 1;
    }
    static bool CreateFile(uint32_t id)
    {
        HSQLiteDatabase store;
        return store.Create(s_files->StoreFile(id).c_str(), 3, nullptr) &&
               store.SetObject("Database", store.CreateObject("Object")) && store.Commit(1) && store.Close(nullptr);
    }
    static inline DBTemplateFilesTest* s_files = nullptr;
};
