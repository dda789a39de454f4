// Test fixture of the notification list: one real SQLite store holding the
// system's "Users" and each user's "Personal" root, a system object whose
// login the tests switch, and readers of the list as it is stored.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../common/OneStoreTestSystem.h"
#include "../common/StoredUsers.h"
#include "QVObject/common/HInternalAlertData.h"
#include "QVObject/notify/AlertKinds.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/HNoticeHistory.h"
#include "QVObject/notify/MentionStore.h"
#include "ScratchDirectory.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

// The event as the recipient's request reads it: written by the queue's
// record writer into the file at path and loaded back.
inline HInternalAlertData LoadThroughQueueFile(const HInternalAlertData& written, int kind, const std::string& path)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << "# coding: utf-8\n" << MakeAlertRecord(GetAlertEventWord(kind, 0), written);
    HInternalAlertData loaded;
    EXPECT_TRUE(loaded.Load(path.c_str()));
    return loaded;
}

class MentionTest : public ::testing::Test {
protected:
    MentionTest()
    {
        RegisterBTreeApplicationClasses();
        // Reading an entry records it in the mention history.
        RegisterNoticeHistoryClasses();
        EXPECT_TRUE(store.Create(Path().c_str(), 3, nullptr)) << store.GetErrorText();
        AddRootChild(store, "Personal");
        // An empty report store: a report entry that is read finds no report.
        AddRootChild(store, "Report");
        users = AddRootChild<HContainerList>(store, "Users", "List");
        owner = AddStoredUser(store, users, "owner")->GetID();
        second = AddStoredUser(store, users, "second")->GetID();
        Commit();
        ActAs(owner);
    }
    ~MentionTest() override { store.Close(nullptr); }

    void ActAs(uint32_t id)
    {
        m_acting = id;
        system.loginUser = id ? users->GetByID(id) : nullptr;
    }
    void Commit()
    {
        ASSERT_TRUE(store.CommitAndReload(1)) << store.GetErrorText();
        users = dynamic_cast<HContainerList*>(store.GetRoot()->GetObject("Users"));
        ActAs(m_acting);
    }
    std::string Path() const { return scratch.Path() + "/quaden.odbx"; }
    HInternalAlertData Loaded(const HInternalAlertData& written, int kind)
    {
        return LoadThroughQueueFile(written, kind, scratch / "event.msg");
    }

    // The ids of a collection's members in its iteration order.
    static std::vector<uint32_t> Ids(HObject* collection)
    {
        std::vector<uint32_t> ids;
        auto* members = InterfaceOf<HCollection>(collection);
        for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }
    // The ids of a time-indexed relation, newest first.
    static std::vector<uint32_t> MapIds(HObject* map)
    {
        std::vector<uint32_t> ids;
        map->SetProperty("CanIterate", HValue().SetInt(1));
        for (HIterator* it = InterfaceOf<HMap>(map)->Iterate(); it->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(it->GetNext())->GetID());
        return ids;
    }
    static HTarget* Entry(uint32_t id)
    {
        return dynamic_cast<HTarget*>(HAlertLogic::GetNotifications()->GetByID(id));
    }
    static HTarget* ByKey(const char* key)
    {
        return InterfaceOf<HTarget>(
            HAlertLogic::GetKeyMap(HAlertLogic::GetMentionObject())->Lookup(HValue().SetString(key)));
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    OneStoreTestSystem system{store};
    HContainerList* users = nullptr;
    uint32_t owner = 0;
    uint32_t second = 0;

private:
    uint32_t m_acting = 0;
};
