// The cached environment: first reads come from the process environment,
// later ones from the cache; PutEnv changes both; unset variables are never
// cached; values are repaired to valid UTF-8.
#include "TXTools/files/Environment.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// The failed read clears the old text and returns null. Had the absence been remembered, the
// second read would still give null after setenv. Each test uses its own variable name, because
// values cached by one would be seen by another.
TEST(EnvironmentTest, UnsetVariableIsNullAndNotCached)
{
    unsetenv("QV_ENV_UNSET");
    HBasicString<> value("stale");
    EXPECT_EQ(GetEnv("QV_ENV_UNSET", value), nullptr);
    EXPECT_TRUE(value.IsEmpty());
    setenv("QV_ENV_UNSET", "now set", 1);
    EXPECT_STREQ(GetEnv("QV_ENV_UNSET", value), "now set");
}

// A change made with setenv goes unnoticed once the value has been read; PutEnv is the way to
// change both copies.
TEST(EnvironmentTest, LaterReadsComeFromTheCache)
{
    setenv("QV_ENV_CACHED", "first", 1);
    HBasicString<> value;
    EXPECT_STREQ(GetEnv("QV_ENV_CACHED", value), "first");
    setenv("QV_ENV_CACHED", "changed behind the cache", 1);
    EXPECT_STREQ(GetEnv("QV_ENV_CACHED", value), "first");
}

TEST(EnvironmentTest, PutEnvSetsCacheAndEnvironment)
{
    ASSERT_EQ(PutEnv("QV_ENV_PUT=abc=def"), 0);
    HBasicString<> value;
    EXPECT_STREQ(GetEnv("QV_ENV_PUT", value), "abc=def");
    EXPECT_STREQ(std::getenv("QV_ENV_PUT"), "abc=def");

    // An empty value makes the two sides differ: the cache gives an empty, non-null text, while
    // the variable is gone from the process environment. The earlier assignment also shows that
    // only the first "=" separates name from value.
    ASSERT_EQ(PutEnv("QV_ENV_PUT="), 0);
    const char* text = GetEnv("QV_ENV_PUT", value);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(std::getenv("QV_ENV_PUT"), nullptr);
}

TEST(EnvironmentTest, NamesAreCaseSensitive)
{
    ASSERT_EQ(PutEnv("QV_ENV_Case=upper"), 0);
    // Makes sure the lowercase name is not inherited from outside, so a match could only come from
    // ignoring case.
    unsetenv("qv_env_case");
    HBasicString<> value;
    EXPECT_EQ(GetEnv("qv_env_case", value), nullptr);
}

TEST(EnvironmentTest, MalformedValueIsRepaired)
{
    // The literal is split because "b" is a hex digit and would otherwise join the escape. The
    // stray byte becomes U+FFFD, three bytes in UTF-8.
    setenv("QV_ENV_BYTES", "a\xFF" "b", 1);
    HBasicString<> value;
    EXPECT_STREQ(GetEnv("QV_ENV_BYTES", value), "a\xEF\xBF\xBD" "b");
}

TEST(EnvironmentTest, AssignmentsWithoutANameAreRefused)
{
    for (const char* assignment : {"NOEQUALS", "=value", ""}) {
        EXPECT_EQ(PutEnv(assignment), -1) << assignment;
    }
    EXPECT_EQ(PutEnv(nullptr), -1);
    HBasicString<> value;
    EXPECT_EQ(GetEnv("", value), nullptr);
}

}  // namespace
