// Test fixture of the database application: a real main store with the
// system's "Users", "Groups", "Personal" and the catalogue "DB" (its lists
// "Databases" and "Folders" and the root folder), database stores of their
// own opened through the shell hooks as the data system opens them, and a
// login the tests switch; DBOneDatabaseTest adds the one database most
// tests work in.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "../common/OneStoreTestSystem.h"
#include "../common/StoredUsers.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/catalogue/HDBFolder.h"
#include "ScratchDirectory.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

class DBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBTreeApplicationClasses();
        RegisterDatabaseClasses();
        MakeCurrent();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        users = AddRootChild<HContainerList>(main, "Users", "List");
        groups = AddRootChild<HContainerList>(main, "Groups", "List");
        AddRootChild(main, "Personal");
        db = AddRootChild(main, "DB");
        databases = dynamic_cast<HContainerList*>(GetChildObject(db, "Databases", IFACE_COLLECTION, "List"));
        folders = dynamic_cast<HContainerList*>(GetChildObject(db, "Folders", IFACE_COLLECTION, "List"));
        root = dynamic_cast<HDBFolder*>(main.CreateObject(HDBFolder::kClassName));
        ASSERT_EQ(folders->Add(root), 1);
        ASSERT_EQ(db->AddRelation("Root", root, "DB", RELATION_PEER), 1);
        root->SetProperty("Name", "Root");
        owner = NewUser("owner");
        second = NewUser("second");
        member = NewUser("member");
        sales = NewGroup("sales");
        Join(member, sales);
        HDBShellHooks& hooks = GetDBShellHooks();
        hooks.openDatabaseStore = &OpenStore;
        hooks.closeDatabase = &CloseStore;
        hooks.getDatabaseID = &StoreIDOf;
        hooks.isCommandLine = nullptr;
    }
    void TearDown() override
    {
        GetDBShellHooks() = HDBShellHooks();
        stores.clear();
        main.Close(nullptr);
        SetUserDirectory(nullptr);
        s_current = nullptr;
    }

    // This fixture's stores and folder become the ones the program sees:
    // several fixtures can live in one process (the benchmarks keep one per
    // file).
    void MakeCurrent()
    {
        s_current = this;
        SetUserDirectory((scratch.Path() + "/").c_str());
    }

    HTarget* NewUser(const char* name) { return AddStoredMember(main, users, name); }
    HTarget* NewGroup(const char* name) { return AddStoredGroup(main, groups, name); }
    static void Join(HTarget* user, HTarget* group) { JoinStoredGroup(user, group); }
    // Acts as the user (null: a guest).
    void As(HObject* user) { system.loginUser = user; }

    // A folder named so below the parent (null: the root folder).
    HDBFolder* NewFolder(const char* name, HDBFolder* parent = nullptr)
    {
        auto* folder = dynamic_cast<HDBFolder*>(main.CreateObject(HDBFolder::kClassName));
        EXPECT_EQ(folders->Add(folder), 1);
        folder->SetProperty("Name", name);
        Link(folder, parent ? parent : root, "Folders");
        return folder;
    }
    // A database named so in the folder (null: the root folder), with a
    // store of its own whose inner object is empty.
    HDBDatabase* NewDatabase(const char* name, HDBFolder* parent = nullptr)
    {
        auto* database = dynamic_cast<HDBDatabase*>(main.CreateObject(HDBDatabase::kClassName));
        EXPECT_EQ(databases->Add(database), 1);
        database->SetProperty("Name", name);
        Link(database, parent ? parent : root, "Databases");
        auto store = std::make_unique<HSQLiteDatabase>();
        const std::string path = scratch / ("store" + std::to_string(database->GetID()) + ".dbmx");
        EXPECT_TRUE(store->Create(path.c_str(), 3, nullptr)) << store->GetErrorText();
        EXPECT_EQ(static_cast<HTarget*>(store->GetRoot())->SetObject("Database", store->CreateObject("Object")), 1);
        stores[database->GetID()] = std::move(store);
        return database;
    }
    HObject* InnerOf(HDBDatabase* database) { return stores.at(database->GetID())->GetObject("Database"); }
    // A new "DBAccess" child of the object under the name, granting so.
    static HDBAccess* Grant(HObject* object, uint32_t all, const char* name = "Access")
    {
        HDBAccess* access = GetOrCreateAccessChild(object, name);
        access->SetAllBits(all);
        return access;
    }
    static void Entry(HDBBaseAccess* access, HObject* who, uint32_t mask)
    {
        access->SetValue(who->GetID(), HValue().SetInt(static_cast<int32_t>(mask)));
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    OneStoreTestSystem system{main};
    HContainerList* users = nullptr;
    HContainerList* groups = nullptr;
    HTarget* db = nullptr;
    HContainerList* databases = nullptr;
    HContainerList* folders = nullptr;
    HDBFolder* root = nullptr;
    HTarget* owner = nullptr;
    HTarget* second = nullptr;
    HTarget* member = nullptr;
    HTarget* sales = nullptr;
    std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>> stores;
    // Opened stores' ids as the data system counts them.
    std::map<uint32_t, int> openModes;

    // The id under which the store holding the object is kept; 0 for none.
    static uint32_t IDOfStoreHolding(const std::map<uint32_t, std::unique_ptr<HSQLiteDatabase>>& kept, HObject* object)
    {
        auto* stored = InterfaceOf<HPersist>(object);
        for (const auto& [id, store] : kept) {
            if (stored && stored->GetStore() == store.get())
                return id;
        }
        return 0;
    }

private:
    static void Link(HTarget* child, HDBFolder* parent, const char* relation)
    {
        GetRelationObject(parent, relation, RELATION_LIST, "Parent", "Relation");
        EXPECT_EQ(child->AddRelation("Parent", parent, relation, RELATION_LIST_LINK), 1);
    }
    static HObject* OpenStore(uint32_t did, int mode)
    {
        auto found = s_current->stores.find(did);
        if (found == s_current->stores.end())
            return nullptr;
        s_current->openModes.emplace(did, mode);
        return found->second->GetObject("Database");
    }
    static int CloseStore(uint32_t did) { return s_current->openModes.erase(did) ? 1 : 0; }
    static uint32_t StoreIDOf(HObject* object) { return IDOfStoreHolding(s_current->stores, object); }

    static inline DBTest* s_current = nullptr;
};

// One database "Orders" in the root folder, with its id, inner object and
// store, and fields added at the end of its "Fields" list.
class DBOneDatabaseTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        database = NewDatabase("Orders");
        did = database->GetID();
        inner = InnerOf(database);
        store = stores.at(did).get();
    }

    // The inner object's "Fields", made on first use.
    HDBFields* FieldList()
    {
        return dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
    }
    // A field of the type at the end of the list.
    HDBField* NewField(const char* type)
    {
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(FieldList()->AddTail(field), 1);
        field->SetProperty("Type", type);
        return field;
    }

    HDBDatabase* database = nullptr;
    uint32_t did = 0;
    HObject* inner = nullptr;
    HSQLiteDatabase* store = nullptr;
};
