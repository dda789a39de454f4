// Test fixture of the address book: a real SQLite "Address" store whose
// root the system object hands out as "Address", a main store with the
// system's "Users" list, "Config" and the logged-in user's "Personal" root,
// a request argument list installed as the script host's parameters, and
// makers of users, books and cards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ArgumentsHost.h"
#include "../common/StoreTestSystem.h"
#include "QVObject/address/AddressCards.h"
#include "QVObject/address/AddressClasses.h"
#include "QVObject/address/AddressStore.h"
#include "RecordedFileActions.h"
#include "ScratchDirectory.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HProperties.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"

class AddressTestSystem : public StoreTestSystem {
public:
    AddressTestSystem(HDatabase& main, HDatabase& address) : StoreTestSystem(main, address, "Address") {}
};

class AddressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterAddressClasses();
        ASSERT_TRUE(main.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << main.GetErrorText();
        ASSERT_TRUE(address.Create(AddressPath().c_str(), 3, nullptr)) << address.GetErrorText();
        users = MainList("Users");
        MainChild("Config");
        MainChild("Personal");
        ASSERT_TRUE(main.Commit(0));
    }

    std::string AddressPath() const { return scratch / "address.odbx"; }

    HTarget* MainChild(const char* name) { return AddRootChild(main, name); }
    HContainerList* MainList(const char* name) { return AddRootChild<HContainerList>(main, name, "List"); }
    HTarget* NewUser(const char* name) { return AddStoredUser(main, users, name); }
    void As(HTarget* user, bool admin = false)
    {
        system.loginUser = user;
        system.admin = admin;
    }
    // Closes the address store and opens it again read-only (as a GET does)
    // or for writing.
    void ReopenAddress(int mode)
    {
        ASSERT_TRUE(address.Close(nullptr));
        HDatabaseException error(0);
        ASSERT_TRUE(address.Open(AddressPath().c_str(), mode, &error, 0, nullptr));
    }
    // A new card of the class in the cards set, with the properties.
    template <class Card>
    Card* NewCard(HObject* cards, std::initializer_list<std::pair<const char*, const char*>> properties)
    {
        auto* card = dynamic_cast<Card*>(address.CreateObject(Card::kClassName));
        EXPECT_EQ(InterfaceOf<HCollection>(cards)->Add(card), 1);
        for (const auto& [name, value] : properties)
            card->SetProperty(name, value);
        return card;
    }
    HAddressPerson* NewPerson(std::initializer_list<std::pair<const char*, const char*>> properties = {})
    {
        return NewCard<HAddressPerson>(GetAddressPersonCards(), properties);
    }
    HAddressCompany* NewCompany(std::initializer_list<std::pair<const char*, const char*>> properties = {})
    {
        return NewCard<HAddressCompany>(GetAddressCompanyCards(), properties);
    }
    // A private card of the owner.
    template <class Card>
    Card* MakePrivate(Card* card, HObject* owner)
    {
        card->SetProperty("Private", 1);
        card->SetProperty("UID", owner->GetID());
        return card;
    }
    // A book made directly in "Books", as a stored book reads.
    HTarget* NewBook(const char* name)
    {
        auto* book = dynamic_cast<HTarget*>(address.CreateObject("Object"));
        EXPECT_EQ(InterfaceOf<HCollection>(GetAddressBooks())->Add(book), 1);
        book->SetProperty("Name", name);
        return book;
    }

    ScratchDirectory scratch;
    HSQLiteDatabase main;
    HSQLiteDatabase address;
    AddressTestSystem system{main, address};
    ArgumentsHost host;  // the address book reads only the argument list
    HContainerList* users = nullptr;
};
