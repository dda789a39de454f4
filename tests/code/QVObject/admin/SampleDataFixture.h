// Test fixture of the sample data: one real store with the system's
// "Users", "Groups" and "Facilities", the main object "Quaden" and each
// user's "Personal" child, the administrator signed in.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/OneStoreTestSystem.h"
#include "ScratchDirectory.h"
#include "common/StoredUsers.h"
#include "QVObject/admin/SampleDataTemplates.h"
#include "QVObject/schedule/ScheduleClasses.h"
#include "TXTools/values/HDate.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"

inline HDate Day(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return date;
}

class SampleDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterScheduleClasses();
        SetServer(&server);
        path = scratch.Path() + "/main.odbx";
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr)) << store.GetErrorText();
        quaden = AddRootChild(store, "Quaden");
        AddRootChild(store, "Personal");
        users = AddRootChild<HContainerList>(store, "Users", "List");
        groups = AddRootChild<HContainerList>(store, "Groups", "List");
        facilities = AddRootChild<HContainerList>(store, "Facilities", "List");
        admin = AddStoredUser(store, users, "Admin");
        system.loginUser = admin;
        system.admin = true;
    }
    void TearDown() override { SetServer(nullptr); }

    HTarget* AddUser(const char* name) { return AddStoredUser(store, users, name); }
    HTarget* AddMember(HContainerList* list, const char* name)
    {
        auto* member = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        EXPECT_EQ(list->AddTail(member), 1);
        member->SetProperty("Name", name);
        return member;
    }
    // The templates of one kind in list order.
    std::vector<HObject*> Templates(const char* child, const char* list)
    {
        std::vector<HObject*> found;
        // Fetched again: a failed import row reloads the store.
        HObject* sample = store.GetRoot()->GetObject("Quaden")->GetObject("Sample");
        HObject* kind = sample ? sample->GetObject(child) : nullptr;
        auto* collection = kind ? InterfaceOf<HCollection>(kind->GetObject(list)) : nullptr;
        HIterator* it = collection ? collection->GetIterator() : nullptr;
        while (it && it->HasNext())
            found.push_back(it->GetNext());
        return found;
    }
    static std::vector<uint32_t> Ids(HObject* entry, const char* name)
    {
        std::vector<uint32_t> ids;
        auto* vector = InterfaceOf<HVector>(entry->GetObject(name));
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            ids.push_back(vector->GetAt(i)->GetDWord());
        return ids;
    }
    static std::string Text(HObject* entry, const char* name) { return entry->GetProperty(name)->GetString(); }

    class Server : public HGeneralServer {};
    Server server;
    ScratchDirectory scratch;
    std::string path;
    HSQLiteDatabase store;
    OneStoreTestSystem system{store};
    HTarget* quaden = nullptr;
    HContainerList* users = nullptr;
    HContainerList* groups = nullptr;
    HContainerList* facilities = nullptr;
    HTarget* admin = nullptr;
};
