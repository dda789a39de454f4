// Test fixture of the address book's access rights: the owner of the data
// under test, a second user without rights and the administrator, all
// stored users, and a check that a refused call leaves the address store as
// it was: no pending change, and the committed rows byte for byte the same.
#pragma once

#include <sqlite3.h>

#include <functional>
#include <string>

#include "AddressTestSupport.h"
#include "ThrownCode.h"
#include "objects/model/HVector.h"

enum class AddressActor { kGuest, kSecond, kOwner, kAdmin };

inline const char* ActorName(AddressActor actor)
{
    switch (actor) {
    case AddressActor::kGuest:
        return "guest";
    case AddressActor::kSecond:
        return "second user";
    case AddressActor::kOwner:
        return "owner";
    case AddressActor::kAdmin:
        return "administrator";
    }
    return "?";
}

class AddressAccess : public AddressTest {
protected:
    void SetUp() override
    {
        AddressTest::SetUp();
        owner = NewUser("Owner");
        second = NewUser("Second");
        admin = NewUser("Admin");
        ASSERT_TRUE(main.Commit(0));
        ActAs(AddressActor::kOwner);
    }

    void ActAs(AddressActor actor)
    {
        switch (actor) {
        case AddressActor::kGuest:
            As(nullptr);
            break;
        case AddressActor::kSecond:
            As(second);
            break;
        case AddressActor::kOwner:
            As(owner);
            break;
        case AddressActor::kAdmin:
            As(admin, true);
            break;
        }
    }

    // Every row of every table of the address store's file, in order.
    std::string CommittedRows()
    {
        std::string rows;
        sqlite3* db = address.GetConnection();
        sqlite3_stmt* tables = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1,
                                     &tables, nullptr),
                  SQLITE_OK);
        while (sqlite3_step(tables) == SQLITE_ROW) {
            const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
            sqlite3_stmt* select = nullptr;
            const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr) != SQLITE_OK)
                continue;
            rows += "[" + table + "]";
            while (sqlite3_step(select) == SQLITE_ROW) {
                for (int i = 0; i < sqlite3_column_count(select); ++i) {
                    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, i));
                    rows.append(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(select, i)));
                    rows.push_back('|');
                }
                rows.push_back('\n');
            }
            sqlite3_finalize(select);
        }
        sqlite3_finalize(tables);
        return rows;
    }

    // The code of the exception the call throws acting as the actor, -1
    // when it throws none. The store is committed first; a refusal must
    // leave it unchanged. The owner acts again afterwards.
    int Code(AddressActor actor, const std::function<void()>& call)
    {
        EXPECT_TRUE(address.Commit(0));
        const std::string before = CommittedRows();
        ActAs(actor);
        const int code = ThrownCode<HToolsException>(call);
        if (code != -1) {
            EXPECT_FALSE(address.HasChanges()) << ActorName(actor) << " refused with " << code;
            EXPECT_TRUE(CommittedRows() == before) << ActorName(actor) << " refused with " << code;
        }
        ActAs(AddressActor::kOwner);
        return code;
    }

    // The object's "Authorize" set and its "Managers" the users.
    void SetManagers(HTarget* object, std::initializer_list<HTarget*> managers)
    {
        object->SetProperty("Authorize", 1);
        auto* vector = InterfaceOf<HVector>(GetChildObject(object, "Managers", IFACE_VECTOR, "Items"));
        vector->RemoveAll();
        for (HTarget* user : managers)
            vector->Add(HValue().SetInt(static_cast<int32_t>(user->GetID())));
    }
    // The object's "Access" gives the users the levels and nobody else any.
    void SetAccess(HTarget* object, std::initializer_list<std::pair<HTarget*, int32_t>> levels)
    {
        auto* access = dynamic_cast<HRecord*>(GetChildObject(object, "Access", IFACE_TARGET, "Access"));
        access->SetProperty("All", 0);
        for (const auto& [user, level] : levels)
            access->SetValue(user->GetID(), HValue().SetInt(level));
    }

    HTarget* owner = nullptr;
    HTarget* second = nullptr;
    HTarget* admin = nullptr;
};
