// A data folder for the upgrade job's runs: the users' private alert lists
// written and counted in requests, and the main store's version, id and
// applied patches read back.
#pragma once

#include <string>

#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"
#include "system/DataSystemFixture.h"

class PersonalAlertsFixture : public DataSystemFixture {
protected:
    void AddAlerts(const char* account, int count)
    {
        const uint32_t user = userIDs[account];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Personal");
                      system.LogIn(user);
                      HObject* alert = GetChildObject(system.GetObject("Personal"), "PrivateAlert", IFACE_TARGET, "Object");
                      HCollection* alerts = InterfaceOf<HCollection>(GetChildObject(alert, "Alerts", IFACE_COLLECTION, "List"));
                      for (int index = 0; index < count; ++index)
                          alerts->Add(system.GetStore("Personal")->CreateObject("Object"));
                  }),
                  0);
    }
    // The count of the user's alerts, -1 without the list.
    int AlertCount(const char* account)
    {
        std::filesystem::remove(scratch / "notes");
        const uint32_t user = userIDs[account];
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(user);
            HObject* alert = system.GetObject("Personal")->GetObject("PrivateAlert");
            HCollection* alerts = InterfaceOf<HCollection>(alert ? alert->GetObject("Alerts") : nullptr);
            Note(std::to_string(alerts ? alerts->GetCount() : -1));
        });
        return std::stoi(Notes());
    }
    // "<version> id|no-id <patch>...", the patches in their list's order.
    std::string UpgradeConfig()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* config = store.GetObject("Config");
            std::string text = std::string(config->GetProperty("Ver")->GetString()) + " " +
                               (config->GetProperty("SystemID")->IsEmpty() ? "no-id" : "id");
            HCollection* patches = InterfaceOf<HCollection>(config->GetObject("Patches"));
            for (HIterator* it = patches ? patches->GetIterator() : nullptr; it && it->HasNext();)
                text += std::string(" ") + it->GetNext()->GetProperty("Name")->GetString();
            return text;
        });
    }
};
