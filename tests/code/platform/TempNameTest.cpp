// Temporary names: directory and prefix kept as given, a random tail of
// eight lower-case letters or digits that differs between calls.
#include "platform/TempName.h"

#include <gtest/gtest.h>

namespace {

TEST(MakeTempNameTest, DirectoryPrefixAndRandomTail)
{
    const std::string name = MakeTempName("/tmp/x/", "pre");
    ASSERT_EQ(name.size(), std::string("/tmp/x/pre").size() + 8);
    EXPECT_EQ(name.substr(0, 10), "/tmp/x/pre");
    for (char c : name.substr(10))
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) << name;
    EXPECT_NE(MakeTempName("/tmp/x/", "pre"), name);
}

}  // namespace
