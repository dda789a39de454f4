// Reading the mobile client's auto-login token: a name may hold ":", and
// every text that is not exactly "name:seconds:40 hex digits" in the
// scrambled form is refused.
#include "QVObject/admin/AutoLoginToken.h"

#include <gtest/gtest.h>

#include <string>

#include "TXTools/crypto/TextScrambler.h"

namespace {

constexpr char kSecret[] = "0123456789abcdef0123456789abcdef01234567";

std::string Scrambled(const std::string& plain)
{
    HBasicString<> out;
    ScrambleText(out, plain.c_str(), 5);
    return out.GetText();
}

} // namespace

TEST(AutoLoginToken, WrittenTokensReadBack)
{
    for (const char* name : {"taro", "taro:phone", "::", "\xE5\xA4\xAA\xE9\x83\x8E"}) {
        HBasicString<> token, readName, secret;
        WriteAutoLoginToken(name, 1700000000, kSecret, token);
        int64_t issued = 0;
        ASSERT_TRUE(ReadAutoLoginToken(token.GetText(), readName, issued, secret)) << name;
        EXPECT_STREQ(readName.GetText(), name);
        EXPECT_EQ(issued, 1700000000);
        EXPECT_STREQ(secret.GetText(), kSecret);
    }
}

TEST(AutoLoginToken, WhatIsNotAToken)
{
    const std::string secret = kSecret;
    const std::string cases[] = {
        Scrambled("taro:1700000000"),                         // the form without a secret
        Scrambled(":1700000000:" + secret),                   // no name
        Scrambled("taro::" + secret),                         // no time
        Scrambled("taro:17x0:" + secret),                     // not a number
        Scrambled("taro:-5:" + secret),                       // a sign
        Scrambled("taro:1234567890123456789:" + secret),      // too many digits
        Scrambled("taro:1:" + secret.substr(1)),              // a short secret
        Scrambled("taro:1:" + secret + "0"),                  // a long one
        Scrambled("taro:1:0123456789ABCDEF0123456789abcdef01234567"),
        Scrambled("taro1" + secret),
        "not scrambled",
        "",
    };
    for (const std::string& token : cases) {
        HBasicString<> name, readSecret;
        int64_t issued = 0;
        EXPECT_FALSE(ReadAutoLoginToken(token.c_str(), name, issued, readSecret)) << token;
    }
    HBasicString<> name, readSecret;
    int64_t issued = 0;
    EXPECT_FALSE(ReadAutoLoginToken(nullptr, name, issued, readSecret));
    std::string tampered = Scrambled("taro:1:" + secret);
    tampered[3] = tampered[3] == 'a' ? 'b' : 'a';
    EXPECT_FALSE(ReadAutoLoginToken(tampered.c_str(), name, issued, readSecret)) << "the check symbol catches it";
}
