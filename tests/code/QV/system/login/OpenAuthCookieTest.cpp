// The shared-login cookie's parts: the signature (RFC 4231), the cookie
// domain and path of the configured text, and the checks of one value.
#include <gtest/gtest.h>

#include "QV/system/login/OpenAuthCookie.h"

// The expected digest is a published one, so the signature is checked against the standard and not
// against this code's own output.
TEST(OpenAuthCookie, SignatureIsHmacSha256InLowerCaseHex)
{
    HBasicString<> out;
    // RFC 4231, test case 2.
    ASSERT_TRUE(HmacSha256Hex("what do ya want for nothing?", "Jefe", out));
    EXPECT_STREQ(out.GetText(), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_FALSE(HmacSha256Hex("", "Jefe", out));
    EXPECT_FALSE(HmacSha256Hex("message", "", out));
    // The first call filled out with a digest. A refused call has to empty it, so that a caller
    // cannot go on with the earlier signature.
    EXPECT_TRUE(out.IsEmpty());
}

TEST(OpenAuthCookie, DomainAndPathOfTheConfiguredText)
{
    // The domain always comes out with a leading dot, whether or not the text had one or a
    // "domain=" before it. Blanks and the unknown "secure" are dropped, "a=b" is not taken for a
    // domain, and a missing path becomes "/".
    const struct {
        const char* text;
        const char* domain;
        const char* path;
    } cases[] = {
        {".example.jp", ".example.jp", "/"},
        {"domain=example.jp; path=/gw", ".example.jp", "/gw"},
        {"  example.jp ; secure", ".example.jp", "/"},
        {"a=b", "", "/"},
        {"", "", "/"},
    };
    for (const auto& c : cases) {
        HBasicString<> domain, path;
        GetOpenAuthDomainAndPath(c.text, domain, path);
        EXPECT_STREQ(domain.GetText(), c.domain) << c.text;
        EXPECT_STREQ(path.GetText(), c.path) << c.text;
    }
}

TEST(OpenAuthCookie, ValuesReadBackAndTamperedOnesDoNot)
{
    HBasicString<> payload;
    ASSERT_TRUE(MakeOpenAuthPayload("taro", ".example.jp", "login", 1700000000, payload));
    // The account is in Base64 ("taro" gives "dGFybw=="), so a colon in it could not be mistaken
    // for the separators between account, domain, kind and expiry.
    EXPECT_STREQ(payload.GetText(), "dGFybw==:.example.jp:login:1700000000");
    EXPECT_FALSE(MakeOpenAuthPayload("", ".example.jp", "login", 1, payload));

    HBasicString<> value;
    ASSERT_TRUE(MakeOpenAuthValue("taro", "s3cret", ".example.jp", "login", 1700000000, value));
    // Form-encoded: nothing but letters, digits and escapes.
    EXPECT_EQ(std::string(value.GetText()).find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789%"),
              std::string::npos);
    HOpenAuthCookie cookie;
    bool domainMatched = false;
    // The configured text is brought to the same form first and compared without regard to case,
    // so "domain=EXAMPLE.jp" matches the signed ".example.jp".
    ASSERT_TRUE(ParseOpenAuthCookie(value.GetText(), "s3cret", "domain=EXAMPLE.jp", cookie, domainMatched));
    EXPECT_TRUE(domainMatched);
    EXPECT_STREQ(cookie.account.GetText(), "taro");
    EXPECT_STREQ(cookie.kind.GetText(), "login");
    EXPECT_EQ(cookie.expires, 1700000000);

    EXPECT_FALSE(ParseOpenAuthCookie(value.GetText(), "other", ".example.jp", cookie, domainMatched));
    // The flag was left true by the good value above, so this shows that a failed check resets it.
    EXPECT_FALSE(domainMatched);
    // Signed right but for another site: the caller learns it was foreign.
    EXPECT_FALSE(ParseOpenAuthCookie(value.GetText(), "s3cret", ".example.com", cookie, domainMatched));
    EXPECT_FALSE(domainMatched);
    std::string tampered = value.GetText();
    // Picks a replacement that differs from the last character whatever that was, so the value is
    // really changed.
    tampered[tampered.size() - 1] = tampered.back() == 'a' ? 'b' : 'a';
    EXPECT_FALSE(ParseOpenAuthCookie(tampered.c_str(), "s3cret", ".example.jp", cookie, domainMatched));
    EXPECT_FALSE(ParseOpenAuthCookie("no-colon", "s3cret", ".example.jp", cookie, domainMatched));

    ASSERT_TRUE(MakeOpenAuthValue(kUserSyncAccount, "s3cret", ".example.jp", "login", 100, value));
    // The expiry second itself still counts: a value that ends at 100 is good at 100 and refused
    // at 101.
    EXPECT_TRUE(IsUserSyncCookie(value.GetText(), "s3cret", ".example.jp", 100));
    EXPECT_FALSE(IsUserSyncCookie(value.GetText(), "s3cret", ".example.jp", 101));
}
