// The database application's notification commands in requests of a
// scratch installation: the catalogue holds one database whose design only
// "taro" may change ("hanako" may not), with a text, a number, a date and a
// secret field that only the administrator may read, and one record.
// Requests run as a guest, "taro", "hanako" or the administrator; what a
// request leaves is read back from the stores.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "DatabaseHooksKeeper.h"
#include "command/CommandFixture.h"
#include "QV/program/DatabaseHooks.h"
#include "QV/system/root/HDatabaseAccessGate.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/catalogue/DBShellHooks.h"
#include "QVObject/db/catalogue/HDBDatabase.h"
#include "QVObject/db/classes/DatabaseClasses.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "QV/system/root/HQVSystem.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRelationList.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/DatabasePath.h"
#include "script/HScriptHost.h"

class NotificationCommandFixture : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        RegisterBTreeApplicationClasses();
        RegisterDatabaseClasses();
        // Access lists count only in a directory with groups.
        ChangeMainStore([](HSQLiteDatabase& main) { ASSERT_EQ(main.SetObject("Groups", main.CreateObject("Groups")), 1); });
        MakeCatalogue();
        InstallDatabaseHooks();
    }
    void TearDown() override
    {
        m_hooks.Restore();
        CommandFixture::TearDown();
    }

    void MakeCatalogue()
    {
        HBasicString<> path;
        ASSERT_TRUE(MakeDatabasePath(path, "db", 0, nullptr));
        HSQLiteDatabase catalogue;
        ASSERT_TRUE(catalogue.Create(path.GetText(), 3, nullptr));
        HPersist* root = catalogue.CreateObject("Object");
        ASSERT_EQ(catalogue.SetObject("DB", root), 1);
        auto* databases = dynamic_cast<HContainerList*>(catalogue.CreateObject("List"));
        ASSERT_EQ(root->SetObject("Databases", databases), 1);
        auto* database = dynamic_cast<HDBDatabase*>(catalogue.CreateObject(HDBDatabase::kClassName));
        ASSERT_EQ(databases->Add(database), 1);
        database->SetProperty("Name", "Orders");
        database->SetProperty("Unit", "件");
        did = database->GetID();
        GetOrCreateAccessChild(database, "EditAccess")->SetValue(userIDs["taro"], HValue().SetInt(15));
        ASSERT_TRUE(catalogue.Commit(1));
        ASSERT_TRUE(catalogue.Close(nullptr));

        ASSERT_TRUE(MakeDatabasePath(path, "db", did, "dbmx"));
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.GetText(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Database", inner), 1);
        GetOrCreateAccess(inner)->SetProperty("All", 1u);
        inner->SetProperty("UnitString", "件");
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, HDBFields::kClassName));
        auto field = [&](const char* type, const char* name) {
            auto* made = dynamic_cast<HDBField*>(store.CreateObject(HDBField::kClassName));
            EXPECT_EQ(fields->AddTail(made), 1);
            made->SetProperty("Type", type);
            made->SetProperty("Name", name);
            return made;
        };
        title = field("String", "Title")->GetID();
        HDBField* priceField = field("Number", "Price");
        priceField->SetProperty("Decimal", 2);
        price = priceField->GetID();
        due = field("Date", "Due")->GetID();
        HDBField* secretField = field("String", "Secret");
        secret = secretField->GetID();
        HDBAccess* secretAccess = GetOrCreateAccessChild(secretField, "Access");
        secretAccess->SetProperty("All", 0u);
        secretAccess->SetValue(userIDs["admin"], HValue().SetInt(15));
        auto* records = dynamic_cast<HDBRecords*>(GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName));
        auto* record = dynamic_cast<HDBRecord*>(store.CreateObject(HDBRecord::kClassName));
        ASSERT_EQ(records->Add(HValue().SetInt(1), record), 1);
        record->SetProperty("RNumber", 1);
        record->SetProperty("UID", static_cast<int>(userIDs["taro"]));
        record->SetValue(title, HValue().SetString("Tea <green>"));
        record->SetValue(secret, HValue().SetString("hidden"));
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // Changes the main store outside any request.
    void ChangeMainStore(const std::function<void(HSQLiteDatabase&)>& change)
    {
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 2, &error, 0, nullptr));
        change(main);
        ASSERT_TRUE(main.Commit(1));
        ASSERT_TRUE(main.Close(nullptr));
    }
    // Reads a store outside any request: the database's own ("db" with its
    // id) or the catalogue ("db" with 0).
    template <class Read>
    auto ReadStore(uint32_t id, Read read)
    {
        HBasicString<> path;
        EXPECT_TRUE(MakeDatabasePath(path, "db", id, id ? "dbmx" : nullptr));
        HSQLiteDatabase store;
        HDatabaseException error(0);
        EXPECT_TRUE(store.Open(path.GetText(), 1, &error, 0, nullptr));
        auto answer = read(store);
        store.Close(nullptr);
        return answer;
    }
    // The names of the stored conditions ("Conditions", or "Remind").
    std::vector<std::string> StoredNames(bool remind)
    {
        return ReadStore(did, [&](HSQLiteDatabase& store) {
            std::vector<std::string> names;
            HObject* notification = store.GetObject("Database")->GetObject("Notification");
            auto* list = InterfaceOf<HCollection>(notification ? notification->GetObject(remind ? "Remind" : "Conditions")
                                                               : nullptr);
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
                names.emplace_back(it->GetNext()->GetProperty("Name")->GetString());
            return names;
        });
    }
    bool InRemindList()
    {
        return ReadStore(0, [&](HSQLiteDatabase& store) {
            auto* root = InterfaceOf<HTarget>(store.GetObject("DB"));
            auto* relation = InterfaceOf<HCollection>(root ? root->GetRelation("RemindDBs") : nullptr);
            return relation && relation->ContainsID(did) != 0;
        });
    }
    // Every store of the data folder, the database stores among them.
    std::map<std::string, std::string> AllStoreRows()
    {
        std::map<std::string, std::string> rows = StoreRows();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scratch / "tx5/data")) {
            if (entry.path().extension() != ".dbmx")
                continue;
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (store.Open(entry.path().c_str(), 1, &error, 0, nullptr)) {
                rows[entry.path().string()] = StoreSnapshot::Digest(store);
                store.Close(nullptr);
            }
        }
        return rows;
    }

    // One request as the named user (null: a guest; "admin": the
    // administrator), a posted form with the session's key unless form is
    // false; the text read answers, or "code <n>".
    std::string By(const char* account, const std::function<std::string()>& read, bool form = true)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            // A web request: a run from the console would be a batch job.
            PutEnv("GATEWAY_INTERFACE=CGI/1.1");
            system.ReopenMainStoreForWriting();
            if (account)
                system.LogIn(userIDs[account]);
            system.admin = account && std::string(account) == "admin";
            system.formPost = form;
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    // Command.DBNotification.<method> in a request of the database as the
    // user.
    std::string Notify(const char* account, const char* method, Parameters parameters = {},
                       const std::vector<HValue>& arguments = {}, bool form = true)
    {
        parameters.insert(parameters.begin(), {"DID", HValue().SetInt(static_cast<int32_t>(did))});
        return By(account, [&] { return Call("DBNotification", method, parameters, arguments); }, form);
    }
    static HValue Text(const char* text) { return HValue().SetString(text); }
    static HValue Int(int32_t number) { return HValue().SetInt(number); }

    uint32_t did = 0;
    uint32_t title = 0, price = 0, due = 0, secret = 0;

private:
    // Made with the fixture, before the program's hooks are bound.
    DatabaseHooksKeeper m_hooks;
};
