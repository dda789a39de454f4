// The mail draft's recipient vectors: repeats added once, each text to its
// own vector, clearing, and that the draft is the logged-in user's own.
#include "QVObject/address/AddressMailPicker.h"

#include <string>
#include <vector>

#include "AddressAccessFixture.h"
#include "objects/model/HVector.h"

namespace {

class AddressMailPicker : public AddressAccess {
protected:
    // The texts of the logged-in user's draft vector.
    std::vector<std::string> Recipients(const char* name)
    {
        std::vector<std::string> texts;
        auto* vector = InterfaceOf<HVector>(GetAddressMailDraft()->GetObject(name));
        for (int32_t i = 0; vector && i < vector->GetCount(); ++i)
            texts.emplace_back(vector->GetAt(i)->GetString());
        return texts;
    }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(AddressMailPicker, RepeatsAreAddedOnceToTheirOwnVector)
{
    AddMailDraftAddresses("a@example.com, b@example.com,a@example.com", "", "c@example.com");
    AddMailDraftAddresses("b@example.com,d@example.com", "a@example.com", nullptr);
    EXPECT_EQ(Recipients("AddressTo"), (Texts{"a@example.com", "b@example.com", "d@example.com"}));
    EXPECT_EQ(Recipients("AddressCc"), (Texts{"a@example.com"}));
    EXPECT_EQ(Recipients("AddressBcc"), (Texts{"c@example.com"}));

    ClearMailDraftAddresses();
    for (const char* name : {"AddressTo", "AddressCc", "AddressBcc"})
        EXPECT_TRUE(Recipients(name).empty()) << name;
}

TEST_F(AddressMailPicker, TheDraftIsTheUsersOwn)
{
    AddMailDraftAddresses("owner@example.com", "", "");
    ActAs(AddressActor::kSecond);
    EXPECT_TRUE(Recipients("AddressTo").empty());
    AddMailDraftAddresses("second@example.com", "", "");
    ClearMailDraftAddresses();
    ActAs(AddressActor::kOwner);
    EXPECT_EQ(Recipients("AddressTo"), (Texts{"owner@example.com"}));

    ASSERT_TRUE(main.Commit(0));
    ActAs(AddressActor::kGuest);
    EXPECT_EQ(ThrownCode<HToolsException>([] { AddMailDraftAddresses("g@example.com", "", ""); }), 10102);
    EXPECT_EQ(ThrownCode<HToolsException>([] { ClearMailDraftAddresses(); }), 10102);
    EXPECT_FALSE(main.HasChanges());
}
