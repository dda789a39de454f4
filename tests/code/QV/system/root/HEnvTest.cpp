// The environment object's answers in this process: which are the null
// value and which an empty string, and that variables are read as they are
// now while the document root and script folder are kept once computed.
#include "QV/system/root/HEnv.h"

#include <gtest/gtest.h>

#include <string>

#include "QV/server/CgiEnvironment.h"
#include "TXTools/files/Environment.h"
#include "objects/model/SharedValues.h"

namespace {

// Puts the variable back as it was when the test ends.
class KeptVariable {
public:
    explicit KeptVariable(const char* name)
        : m_name(name)
    {
        m_wasSet = GetEnv(name, m_value) != nullptr;
    }
    ~KeptVariable() { PutEnv((m_name + "=" + (m_wasSet ? m_value.GetText() : "")).c_str()); }

private:
    std::string m_name;
    HBasicString<> m_value;
    bool m_wasSet;
};

} // namespace

TEST(HEnvTest, UnsetVariablesAndAnEmptyDocumentRoot)
{
    const KeptVariable query("QUERY_STRING");
    HEnv env;
    ASSERT_EQ(PutEnv("QV_ENV_TEST=<x>&"), 0);
    EXPECT_STREQ(env.GetProperty("QV_ENV_TEST")->GetString(), "<x>&");
    EXPECT_EQ(env.GetProperty("qv_env_test")->GetTag(), HValue::kString);
    EXPECT_STREQ(env.GetProperty("qv_env_test")->GetString(), "");
    ASSERT_EQ(PutEnv("QV_ENV_TEST="), 0);
    EXPECT_EQ(env.GetProperty("QV_ENV_TEST")->GetTag(), HValue::kString);
    EXPECT_STREQ(env.GetProperty("QV_ENV_TEST")->GetString(), "");
    ASSERT_EQ(PutEnv("QUERY_STRING=a=\"<b>\"&c"), 0);
    EXPECT_STREQ(env.GetProperty("query_string")->GetString(), "a=&quot;&lt;b&gt;&quot;&c");
    // A test that fails answers the null value, never an empty string.
    EXPECT_EQ(env.GetProperty("IsMSIE"), &HValue::GetNullValue());
    HBasicString<> root;
    if (GetEnv("PATH_TRANSLATED", root) || GetEnv("DOCUMENT_ROOT", root))
        GTEST_SKIP() << "the test runs under a web server's environment";
    EXPECT_EQ(env.GetProperty("DocumentRoot"), &HValue::GetNullValue());
}

TEST(HEnvTest, ScriptDirectoryIsKeptOnceRead)
{
    const KeptVariable script("SCRIPT_NAME");
    ASSERT_EQ(PutEnv("SCRIPT_NAME=/cgi-bin/groupware/qv.cgi"), 0);
    HBasicString<> folder;
    EXPECT_TRUE(GetScriptDirectory(folder));
    EXPECT_STREQ(folder.GetText(), "/cgi-bin/groupware/");
    ASSERT_EQ(PutEnv("SCRIPT_NAME=qv.cgi"), 0);
    EXPECT_TRUE(GetScriptDirectory(folder));
    EXPECT_STREQ(folder.GetText(), "/cgi-bin/groupware/");
    // The uncached reader sees the variable as it is now.
    EXPECT_FALSE(ReadScriptDirectory(folder));
    EXPECT_STREQ(folder.GetText(), "");
    ASSERT_EQ(PutEnv("SCRIPT_NAME=/qv.cgi"), 0);
    EXPECT_TRUE(ReadScriptDirectory(folder));
    EXPECT_STREQ(folder.GetText(), "/");
}

TEST(HEnvTest, EnvOrDocumentRoot)
{
    const KeptVariable kept("QV_ENV_TEST");
    ASSERT_EQ(PutEnv("QV_ENV_TEST=/data"), 0);
    HBasicString<> text;
    EXPECT_TRUE(GetEnvOrDocumentRoot("QV_ENV_TEST", text));
    EXPECT_STREQ(text.GetText(), "/data");
    EXPECT_FALSE(GetEnvOrDocumentRoot("QV_ENV_TEST_UNSET", text));
    HBasicString<> root;
    const bool hasRoot = GetDocumentRoot(root);
    EXPECT_EQ(GetEnvOrDocumentRoot("document_root", text), hasRoot);
    EXPECT_STREQ(text.GetText(), root.GetText());
}
