// The request of a logged-in user that the address fuzz targets run in: the
// store's root is the system's "Address" (and its "SystemUsers" the
// system's "Users", apart from the address root's own "Users"), files are
// never touched; the script host is an ArgumentsHost.
#pragma once

#include "ArgumentsHost.h"
#include "FuzzSupport.h"
#include "MemoryStore.h"
#include "QVObject/address/AddressClasses.h"
#include "StoreFuzzSystem.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HProperties.h"

class AddressFuzzSystem : public StoreFuzzSystem {
public:
    explicit AddressFuzzSystem(HDatabase& store) : StoreFuzzSystem(store, "Address") {}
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
