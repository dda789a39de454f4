// Masking secrets in logged query strings: which names count, and that
// everything else in the query survives byte for byte.
#include "TXTools/crypto/SecretParameters.h"

#include <gtest/gtest.h>

TEST(SecretParameters, SecretNamesInAnyCase)
{
    const struct {
        const char* name;
        bool secret;
    } cases[] = {
        {"password", true},    {"Password", true},  {"NEWPASS", true},       {"_SMTPPassword", true},
        {"pwd", true},         {"UserPwd", true},   {"token", true},         {"request_token", true},
        {"RefreshToken", true}, {"client_secret", true}, {"apikey", true},   {"FormKey", true},
        {"QVSESSID", true},    {"page", false},     {"id", false},           {"Name", false},
        {"pas", false},        {"tok", false},      {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsSecretParameterName(HBasicString<>(c.name)), c.secret) << c.name;
}

TEST(SecretParameters, MasksOnlySecretValues)
{
    const struct {
        const char* query;
        const char* masked;
    } cases[] = {
        {"page=Login&Password=hunter2&id=5", "page=Login&Password=***&id=5"},
        {"Password=a&password=b", "Password=***&password=***"},
        {"token=abc%26def&x=1", "token=***&x=1"},
        // Names are judged as the application decodes them.
        {"pass%77ord=s3cret&user+pwd=x", "pass%77ord=***&user+pwd=***"},
        {"%50ASSWORD=x", "%50ASSWORD=***"},
        // Nothing to hide in an empty or missing value; a "%" without two
        // hex digits stays as written.
        {"password=&pwd&next=1", "password=&pwd&next=1"},
        {"a%2=1&%zzpass=2", "a%2=1&%zzpass=***"},
        // Separators and empty parameters are kept as they were.
        {"&&page=1&", "&&page=1&"},
        {"secret=a=b=c", "secret=***"},
        {"", ""},
        {"page=%E6%97%A5%E5%A0%B1", "page=%E6%97%A5%E5%A0%B1"},
    };
    for (const auto& c : cases) {
        HBasicString<> out;
        MaskSecretParameters(c.query, out);
        EXPECT_STREQ(out.GetText(), c.masked) << c.query;
    }
}

TEST(SecretParameters, NullQueryGivesEmptyText)
{
    HBasicString<> out("left over");
    MaskSecretParameters(nullptr, out);
    EXPECT_STREQ(out.GetText(), "");
}
