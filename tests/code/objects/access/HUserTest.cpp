// The user and group classes: registered under their names, kept through a
// store's reload as their own class, and the user's computed mail account.
#include "objects/access/HUser.h"

#include <gtest/gtest.h>

#include "StoreFixture.h"
#include "objects/access/HGroup.h"
#include "objects/access/HGroups.h"
#include "objects/access/HUsers.h"

using HUserTest = StoreTest;

TEST_F(HUserTest, MailAccountIsTheLocalPartOfMail)
{
    HUser* user = New<HUser>();
    ASSERT_NE(user, nullptr);
    ASSERT_EQ(Root()->SetObject("u", user), 1);
    // Without "Mail" the value is empty, whatever "MailAccount" is stored.
    user->SetProperty("MailAccount", "stored");
    EXPECT_TRUE(user->GetProperty("MailAccount")->IsEmpty());
    const struct {
        const char* mail;
        const char* account;
    } cases[] = {
        {"taro@example.jp", "taro"},
        {"a@b@example.jp", "a"},
        {"@example.jp", ""},
        {"taro", "taro"},
        {"", ""},
    };
    for (const auto& c : cases) {
        user->SetProperty("Mail", c.mail);
        EXPECT_STREQ(user->GetProperty("mailaccount")->GetString(), c.account) << c.mail;
        EXPECT_STREQ(user->GetProperty("Mail")->GetString(), c.mail);
    }
    EXPECT_STREQ(user->GetProperty("MailAccount")->GetString(), "");
    // A "Mail" that is not text is answered as it is.
    user->SetProperty("Mail", 42);
    EXPECT_EQ(user->GetProperty("MailAccount")->GetInt(), 42);
}

TEST_F(HUserTest, ClassesKeepTheirNamesThroughAReload)
{
    const char* const names[] = {"User", "Users", "Group", "Groups"};
    for (const char* name : names) {
        HPersist* object = store.CreateObject(name);
        ASSERT_NE(object, nullptr) << name;
        ASSERT_EQ(Root()->SetObject(name, object), 1);
    }
    HUser* user = static_cast<HUser*>(Root()->GetObject("User"));
    user->SetProperty("Mail", "hanako@example.jp");
    Reload();
    for (const char* name : names) {
        HPersist* object = dynamic_cast<HPersist*>(Root()->GetObject(name));
        ASSERT_NE(object, nullptr) << name;
        EXPECT_STREQ(object->ClassName(), name);
    }
    EXPECT_NE(dynamic_cast<HUsers*>(Root()->GetObject("Users")), nullptr);
    EXPECT_NE(dynamic_cast<HGroup*>(Root()->GetObject("Group")), nullptr);
    EXPECT_NE(dynamic_cast<HGroups*>(Root()->GetObject("Groups")), nullptr);
    EXPECT_STREQ(Root()->GetObject("User")->GetProperty("MailAccount")->GetString(), "hanako");
}
