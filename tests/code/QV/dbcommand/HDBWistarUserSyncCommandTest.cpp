// The command "WistarUserSync" as a page calls it: the administrator only,
// from a POST with the session's form key, and the sync account's "auth";
// every refusal leaves the users and groups as they were.
#include <gtest/gtest.h>

#include "command/CommandFixture.h"

namespace {

class HDBWistarUserSyncCommandTest : public CommandFixture {};

TEST_F(HDBWistarUserSyncCommandTest, RefusalsChangeNothing)
{
    const Parameters documents = {
        {"auth", HValue().SetString("forged")},
        {"users", HValue().SetString("<users><user><foreign_key>x</foreign_key><name>X</name></user></users>")},
        {"groups", HValue().SetString("<groups/>")}};
    const auto before = StoreRows();
    const struct {
        Actor actor;
        const char* answer;
    } cases[] = {
        {kGuest, "code 10102"},
        {kUser, "code 10104"},
        {kAdminWithoutForm, "code 14011"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Answer(c.actor, "WistarUserSync", "UserSync", documents), c.answer) << c.actor;
    // The administrator's request with a forged token is refused too (this
    // fixture's server is no sync interface at all).
    const std::string admin = Answer(kAdmin, "WistarUserSync", "usersync", documents);
    EXPECT_EQ(admin.rfind("code ", 0), 0u) << admin;
    EXPECT_EQ(StoreRows(), before);
}

} // namespace
