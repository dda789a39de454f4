// The user folder text: every data path is appended to it, so it must end
// in exactly one separator once set.
#include "TXTools/files/UserDirectory.h"

#include <gtest/gtest.h>

TEST(UserDirectory, EndsInASeparatorOnceSet)
{
    const struct {
        const char* folder;
        const char* stored;
    } cases[] = {
        {"/srv/qv", "/srv/qv/"},
        {"/srv/qv/", "/srv/qv/"},
        {"/srv/qv\\", "/srv/qv\\"},
        {"", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SetUserDirectory(c.folder);
        EXPECT_STREQ(GetUserDirectory().GetText(), c.stored) << (c.folder ? c.folder : "(null)");
    }
}
