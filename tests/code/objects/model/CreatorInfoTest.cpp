// Creator and modifier properties: the request time as a time stamp, the
// login user's id and name, the group only when given.
#include "objects/model/CreatorInfo.h"

#include <gtest/gtest.h>

#include "FakeSystem.h"
#include "StoreFixture.h"

namespace {

// Runs SetCreatorInfo and SetModifierInfo on fresh children of the root, with a fixed request time
// and login user, and reads the written properties back. The base fixture sets up the store before
// SetUp adds the user to it. Tests vary the group argument and whether system.user is set.
class CreatorInfoTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        user = NewChild(Root(), "User");
        user->SetProperty("Name", "山田");
        system.requestTime = 1700000000;
        system.user = user;
    }

    // The base class is constructed first, so the store already exists when its address is taken
    // here, and it outlives this member.
    FakeSystem system{&store};
    HTarget* user = nullptr;
};

} // namespace

TEST_F(CreatorInfoTest, SetsTimeUserAndGroupUnderEachSetOfNames)
{
    // Each row lists its names in one order: time, user id, user name, group. So names[1] is UID
    // for the creator and MID for the modifier.
    struct Case {
        int (*set)(HObject*, const char*);
        const char* names[4];
    } cases[] = {
        {SetCreatorInfo, {"CTime", "UID", "Creator", "Group"}},
        {SetModifierInfo, {"MTime", "MID", "Modifier", "ModifierGroup"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names[0]);
        HTarget* object = NewChild(Root(), c.names[0]);
        EXPECT_EQ(c.set(object, "営業部"), 1);
        EXPECT_EQ(object->GetProperty(c.names[0])->GetTag(), HValue::kTimeStamp);
        EXPECT_EQ(object->GetProperty(c.names[0])->GetTimeStamp(), 1700000000);
        EXPECT_EQ(object->GetProperty(c.names[1])->GetTag(), HValue::kInteger);
        EXPECT_EQ(object->GetProperty(c.names[1])->GetDWord(), user->GetID());
        EXPECT_STREQ(object->GetProperty(c.names[2])->GetString(), "山田");
        EXPECT_STREQ(object->GetProperty(c.names[3])->GetString(), "営業部");
        EXPECT_TRUE(object->IsModified());
    }
}

TEST_F(CreatorInfoTest, AnEmptyOrMissingGroupLeavesTheGroupAlone)
{
    HTarget* object = NewChild(Root(), "Object");
    // A value set beforehand tells "left alone" from "cleared": both the empty and the null group
    // must keep it.
    object->SetProperty("Group", "earlier");
    SetCreatorInfo(object, "");
    SetCreatorInfo(object, nullptr);
    EXPECT_STREQ(object->GetProperty("Group")->GetString(), "earlier");
}

TEST_F(CreatorInfoTest, WithoutLoginOnlyTheTimeIsSet)
{
    system.user = nullptr;
    HTarget* object = NewChild(Root(), "Object");
    // The preset 5 would reveal an id overwritten with 0 when nobody is logged in.
    object->SetProperty("MID", 5);
    EXPECT_EQ(SetModifierInfo(object, nullptr), 1);
    EXPECT_EQ(object->GetProperty("MTime")->GetTimeStamp(), 1700000000);
    EXPECT_EQ(object->GetProperty("MID")->GetInt(), 5);
    EXPECT_TRUE(object->GetProperty("Modifier")->IsEmpty());
}
