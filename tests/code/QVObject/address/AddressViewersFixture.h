// Test fixture of what a viewer is shown: beside the shared book an open
// book and a book closed to everybody but the second user, and cards placed
// at random in one of the three, some private to the owner or the second
// user.
#pragma once

#include "AddressAccessFixture.h"
#include "AddressKeyGenerator.h"
#include "objects/access/HAccess.h"

class AddressViewers : public AddressAccess {
public:
    struct Placement {
        uint32_t book = 0;
        uint32_t owner = 0;  // 0: shared
    };

protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        openBook = NewBook("Open")->GetID();
        HTarget* closed = NewBook("Closed");
        SetAccess(closed, {{second, HAccess::kFull}});
        closedBook = closed->GetID();
    }

    // Two in ten cards in each book, one in five private.
    Placement PlaceRandomly(address_keys::Random& random, HRecord* card, bool company)
    {
        Placement placement;
        const int place = address_keys::Pick(random, 10);
        placement.book = place < 2 ? openBook : place < 4 ? closedBook : 0;
        if (placement.book) {
            EXPECT_EQ(company ? LinkCompanyToBook(placement.book, card) : LinkPersonToBook(placement.book, card), 1);
        }
        if (address_keys::Pick(random, 5) == 0) {
            placement.owner = (address_keys::Pick(random, 2) ? owner : second)->GetID();
            card->SetProperty("Private", 1);
            card->SetProperty("UID", placement.owner);
        }
        return placement;
    }
    // The placement lets the user read the card.
    bool Readable(const Placement& placement, uint32_t user) const
    {
        return !(placement.book == closedBook && user != second->GetID()) &&
               !(placement.owner && placement.owner != user);
    }

    uint32_t openBook = 0;
    uint32_t closedBook = 0;
};
