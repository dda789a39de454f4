// The shared login cookie's domain text: what the settings form stores and
// what a cookie gets from the stored text. The expected texts follow the
// settings' rules as the administration documents them (bare host names get
// "domain=", attribute lists stay, attribute names count letter case).
#include "QV/server/CommonAuthDomain.h"

#include <gtest/gtest.h>

#include "QV/server/Cookies.h"

TEST(CommonAuthDomain, TheFormsTextIsStoredWithDomainBeforeABareHostName)
{
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"example.jp", "domain=example.jp"},
        {"  example.jp\t", "domain=example.jp"},
        {"path=/; domain=example.jp", "path=/; domain=example.jp"},
        {"example.jp;;", "domain=example.jp;;"},
        {";; ; ;", ";; ; ;"},
        {";  example.jp", "domain=;  example.jp"},
        {"DOMAIN=example.jp", "DOMAIN=example.jp"},
        {"Domain=example.jp; path=/", "Domain=example.jp; path=/"},
        // "Domain" is not "domain", but the text holds a pair already.
        {"path=/x", "path=/x"},
        {"example.jp; path=/", "domain=example.jp; path=/"},
        {"=x", "domain==x"},
        {"", ""},
        {"   ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NormalizeCommonAuthDomain(c.typed), c.stored) << "[" << c.typed << "]";
}

TEST(CommonAuthDomain, TheStoredTextGivesTheCookiesAttributesDomainFirst)
{
    const struct {
        const char* stored;
        const char* resolved;
    } cases[] = {
        {"domain=example.jp", "example.jp"},
        {"DOMAIN=  example.jp ", "example.jp"},
        {"domain=example.jp;;", "example.jp;;"},
        {"path=/; domain=example.jp", "example.jp; path=/"},
        {" path=/a ; secure=1; domain=.example.jp ", ".example.jp; path=/a; secure=1"},
        // A later pair of the same name replaces the earlier one's value.
        {"path=/a; domain=a.jp; path=/b", "a.jp; path=/b"},
        // Names count letter case: "Domain" is no domain attribute.
        {"path=/; Domain=example.jp", "path=/; Domain=example.jp"},
        {"example.jp", "example.jp"},
        {"path=/; domain=", "path=/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveCommonAuthDomain(c.stored), c.resolved) << "[" << c.stored << "]";
}

TEST(CommonAuthDomain, AStoredFormsTextResolvesToTheHostNameItNamed)
{
    for (const char* host : {"example.jp", ".example.jp", "a.b.example.jp"}) {
        EXPECT_EQ(ResolveCommonAuthDomain(NormalizeCommonAuthDomain(host)), host);
        const std::string list = std::string("path=/; domain=") + host;
        EXPECT_EQ(ResolveCommonAuthDomain(NormalizeCommonAuthDomain(list)), std::string(host) + "; path=/");
    }
}

TEST(CookiePairs, KeepTheTextsOrderAndCompareNamesExactly)
{
    HCookiePairs pairs;
    EXPECT_TRUE(ParseCookiePairs("b=1; A=2; a=3; \"q\"=\"x;y\"; b=4; =5; c", pairs));
    const HCookiePairs expected = {{"b", "4"}, {"A", "2"}, {"a", "3"}, {"\"q\"", "x;y"}};
    EXPECT_EQ(pairs, expected);
    HCookiePairs none;
    EXPECT_FALSE(ParseCookiePairs("=1; plain", none));
    EXPECT_FALSE(ParseCookiePairs("", none));
    EXPECT_FALSE(ParseCookiePairs(nullptr, none));
    EXPECT_TRUE(none.empty());
}
