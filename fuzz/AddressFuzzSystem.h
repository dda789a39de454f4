// The request of a logged-in user that the address fuzz targets run in: the
// store's root is the system's "Address" (and its "SystemUsers" the
// system's "Users", apart from the address root's own "Users"), files are
// never touched; the script host is an ArgumentsHost.
#pragma once

#include <string>

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "NoFileActions.h"
#include "QVObject/address/AddressClasses.h"
#include "objects/HDatabase.h"
#include "objects/HFileActions.h"
#include "objects/HGeneralSystem.h"
#include "objects/HProperties.h"
#include "objects/HSystemServices.h"
#include "objects/HTarget.h"

class AddressFuzzSystem : public HGeneralSystem {
public:
    explicit AddressFuzzSystem(HDatabase& store) : m_store(store) { SetSystem(this); }
    ~AddressFuzzSystem() override { SetSystem(nullptr); }
    int IsLoggedIn() override { return user != nullptr; }
    HObject* GetLoginUser() override { return user; }
    int32_t GetRequestTime() override { return 1700000000; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    HFileActions& GetFileActions() override { return m_files; }
    HObject* GetObject(const char* name) override
    {
        const std::string wanted = name;
        if (wanted == "Address")
            return m_store.GetRoot();
        return wanted == "Users" ? m_store.GetRoot()->GetObject("SystemUsers") : nullptr;
    }

    HObject* user = nullptr;

private:
    HDatabase& m_store;
    NoFileActions m_files;
};

// One fuzz run's request: a fresh in-memory store with the address classes
// registered, its system object and a script host of arguments only.
struct AddressFuzzRun {
    AddressFuzzRun()
    {
        static const bool registered = (RegisterAddressClasses(), true);
        (void)registered;
        FUZZ_CHECK(store.Create("", 3, nullptr));
    }

    MemoryStore store;
    AddressFuzzSystem system{store};
    ArgumentsHost host;
};
