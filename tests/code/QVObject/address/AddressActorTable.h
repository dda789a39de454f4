// Test helper: a table of calls with the code each actor is expected to
// get (-1: it passes), run first for the guest and the second user, whose
// refusals leave everything as it was, then for the administrator (and,
// when asked, the owner), whose calls may change what later rows see.
#pragma once

#include <functional>

#include "AddressAccessFixture.h"
#include "objects/access/HAccess.h"

// Two books: one open to everybody, and one that the owner and the
// administrator write and the second user only reads.
class AddressTwoBooks : public AddressAccess {
protected:
    void SetUp() override
    {
        AddressAccess::SetUp();
        HTarget* open = NewBook("Open");
        HTarget* closed = NewBook("Closed");
        SetAccess(closed, {{owner, HAccess::kFull}, {admin, HAccess::kFull}, {second, HAccess::kRead}});
        openBook = open->GetID();
        closedBook = closed->GetID();
        GetAddressCompanyCards();
        GetAddressPersonCards();
        ASSERT_TRUE(address.Commit(0));
    }

    uint32_t openBook = 0;
    uint32_t closedBook = 0;
};

struct ActorCase {
    const char* what;
    std::function<void()> call;
    int guest;
    int second;
    int admin;
};

template <size_t N, class CodeOf>
void ExpectActorCodes(const ActorCase (&cases)[N], CodeOf code, bool ownerAfterAdmin)
{
    for (const ActorCase& c : cases) {
        EXPECT_EQ(code(AddressActor::kGuest, c.call), c.guest) << c.what;
        EXPECT_EQ(code(AddressActor::kSecond, c.call), c.second) << c.what;
    }
    for (const ActorCase& c : cases) {
        EXPECT_EQ(code(AddressActor::kAdmin, c.call), c.admin) << c.what;
        if (ownerAfterAdmin) {
            EXPECT_EQ(code(AddressActor::kOwner, c.call), -1) << c.what;
        }
    }
}
