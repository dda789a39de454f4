// Test fixture of the cabinet: a real SQLite "Cabinet" store whose root the
// system object hands out as "Cabinet", a main store with the system's
// "Users", "Groups" and "Config" and each user's "Personal" root, signed-in
// users (owner, second, member of group "Sales", administrator; a guest is
// none), makers of folders and files, and the check that a refused call
// left both stores as they were.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "../common/StoreSnapshot.h"
#include "../common/StoreTestSystem.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

// A request's argument list from name and value pairs.
class CabinetArgs : public HProperties {
public:
    CabinetArgs(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (const auto& [name, value] : values)
            Add(name)->GetValue().SetString(value);
    }
    explicit CabinetArgs(const std::vector<std::pair<std::string, std::string>>& values)
    {
        for (const auto& [name, value] : values)
            Add(name.c_str())->GetValue().SetString(value.c_str());
    }
};

class CabinetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBTreeApplicationClasses();
        RegisterCabinetClasses();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        ASSERT_TRUE(cabinet.Create((scratch / "cabinet.odbx").c_str(), 3, nullptr)) << cabinet.GetErrorText();
        users = AddRootChild<HContainerList>(main, "Users", "List");
        groups = AddRootChild<HContainerList>(main, "Groups", "List");
        AddRootChild(main, "Personal");
        config = AddRootChild(main, "Config");
        owner = NewUser("Owner");
        second = NewUser("Second");
        member = NewUser("Member");
        admin = NewUser("Admin");
        sales = NewGroup("Sales");
        Join(member, sales);
        ASSERT_TRUE(main.Commit(0));
        As(owner);
    }

    HTarget* NewUser(const char* name) { return AddStoredMember(main, users, name); }
    HTarget* NewGroup(const char* name) { return AddStoredGroup(main, groups, name); }
    static void Join(HTarget* user, HTarget* group) { JoinStoredGroup(user, group); }
    // Acts as the user (null: a guest).
    void As(HTarget* user, bool isAdmin = false)
    {
        system.loginUser = user;
        system.admin = isAdmin;
    }
    void AsAdmin() { As(admin, true); }

    // A named folder below the parent (null: the root folder), made as the
    // system would, without a rights check.
    HSharedFolder* NewFolder(const char* name, HSharedFolder* parent = nullptr)
    {
        auto* folder = dynamic_cast<HSharedFolder*>(cabinet.CreateObject(HSharedFolder::kClassName));
        EXPECT_EQ(HCabinetLogic::GetFoldersSet()->Add(folder), 1);
        folder->SetProperty("Name", name);
        HSharedFolder* above = parent ? parent : HCabinetLogic::GetRootFolder();
        GetRelationObject(above, "Folders", RELATION_LIST, "Parent", "Relation");
        EXPECT_EQ(folder->AddRelation("Parent", above, "Folders", RELATION_LIST_LINK), 1);
        return folder;
    }
    // A file of the folder in "Files" and the folder's "Files".
    HTarget* NewFile(HSharedFolder* folder, const char* subject, const char* fileName = "a.txt", int32_t size = 10)
    {
        auto* file = dynamic_cast<HTarget*>(cabinet.CreateObject("Object"));
        EXPECT_EQ(HCabinetLogic::GetFiles()->Add(file), 1);
        file->SetProperty("Subject", subject);
        file->SetProperty("FileName", fileName);
        file->SetProperty("Size", size);
        GetRelationObject(folder, "Files", RELATION_LIST, "Folder", HFileList::kClassName);
        EXPECT_EQ(file->AddRelation("Folder", folder, "Files", RELATION_LIST_LINK), 1);
        return file;
    }
    // Rights of the object: "All" and one level per user or group.
    static void Grant(HObject* object, std::initializer_list<std::pair<HObject*, int>> entries, int all = 0)
    {
        auto* access = dynamic_cast<HAccess*>(GetChildObject(object, "Access", IFACE_TARGET, HAccess::kClassName));
        access->RemoveAllValues();
        if (all)
            access->SetProperty("All", all);
        for (const auto& [who, level] : entries)
            access->SetValue(who->GetID(), HValue().SetInt(level));
        HSharedFolder::ForgetResolvedAccess();
    }

    // The code the call throws (-1 for none). The stores are committed
    // first; a refusal must leave both unchanged.
    int Code(const std::function<void()>& call)
    {
        EXPECT_TRUE(cabinet.Commit(0));
        EXPECT_TRUE(main.Commit(0));
        const StoreSnapshot cabinetBefore(cabinet);
        const StoreSnapshot mainBefore(main);
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_TRUE(cabinetBefore.Unchanged()) << "refused with " << code;
            EXPECT_TRUE(mainBefore.Unchanged()) << "refused with " << code;
        }
        return code;
    }

    // The property's text form; empty for none.
    static std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }

    // The ids of a collection in its order.
    static std::vector<uint32_t> Ids(HObject* object)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(object);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
            if (HObject* member = it->GetNext())
                ids.push_back(member->GetID());
        }
        return ids;
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    HSQLiteDatabase cabinet;
    StoreTestSystem system{main, cabinet, "Cabinet"};
    HContainerList* users = nullptr;
    HContainerList* groups = nullptr;
    HTarget* config = nullptr;
    HTarget* owner = nullptr;
    HTarget* second = nullptr;
    HTarget* member = nullptr;
    HTarget* admin = nullptr;
    HTarget* sales = nullptr;
};
