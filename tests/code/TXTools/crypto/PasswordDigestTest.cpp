// Stored password digests: the salted form checked by Python's hashlib, the
// older MD5 form still verified, and malformed or tampered digests refused.
#include <gtest/gtest.h>
#include <picojson.h>

#include <string>

#include "PythonReference.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/SecretCompare.h"

namespace {

// Passes the password and the stored digest to the script as JSON and returns its printed answer.
// Trailing newlines are removed so that a printed "ok" line compares equal to "ok"; the empty
// check keeps back() off an empty string when nothing was printed.
std::string CheckWithPython(const std::string& password, const std::string& digest)
{
    picojson::object spec;
    spec["password"] = picojson::value(password);
    spec["digest"] = picojson::value(digest);
    std::string output = RunPythonReference("pbkdf2_check.py", picojson::value(spec).serialize());
    while (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

} // namespace

TEST(PasswordDigest, SaltedDigestsArePbkdf2AsHashlibComputesIt)
{
    // The middle password is two three-byte UTF-8 characters followed by "-pw", so both sides must
    // hash the same raw bytes.
    for (const char* password : {"secret1", "\xE5\xB1\xB1\xE7\x94\xB0-pw", "a"}) {
        HBasicString<> first, second;
        ASSERT_TRUE(MakePasswordDigest(first, password));
        ASSERT_TRUE(MakePasswordDigest(second, password));
        EXPECT_EQ(CheckWithPython(password, first.GetText()), "ok") << first.GetText();
        // A fresh salt each time.
        EXPECT_STRNE(first.GetText(), second.GetText());
        EXPECT_TRUE(VerifyPasswordDigest(password, first.GetText()));
        EXPECT_FALSE(VerifyPasswordDigest("other", first.GetText()));
        EXPECT_FALSE(IsLegacyPasswordDigest(first.GetText()));
    }
    // An empty password gets no digest: the call reports false and the output stays empty.
    HBasicString<> none;
    EXPECT_FALSE(MakePasswordDigest(none, ""));
    EXPECT_TRUE(none.IsEmpty());
}

TEST(PasswordDigest, OlderMd5DigestsAreStillVerified)
{
    // RFC 1321 test suite: MD5("abc").
    EXPECT_TRUE(VerifyPasswordDigest("abc", "9098b617171e5464c43a69093fed6963"));
    // The hex digits of an older digest may be in either case.
    EXPECT_TRUE(VerifyPasswordDigest("abc", "90DAD17FCFF9DC007EECF3757E79146E"));
    EXPECT_TRUE(IsLegacyPasswordDigest("9098b617171e5464c43a69093fed6963"));
    EXPECT_FALSE(VerifyPasswordDigest("abd", "9098b617171e5464c43a69093fed6963"));
    // This is the true MD5 of the empty text, so a plain comparison would succeed; the empty
    // password itself has to be refused.
    EXPECT_FALSE(VerifyPasswordDigest("", "d47674ac2c7e54972b55dccb0338e717"));
}

TEST(PasswordDigest, MalformedOrTamperedDigestsAreRefused)
{
    HBasicString<> good;
    ASSERT_TRUE(MakePasswordDigest(good, "pw"));
    std::string tampered = good.GetText();
    // Swaps the last digit for a different one, '0' to '1' and anything else to '0', so the text
    // keeps its length and form and just the key is wrong.
    tampered.back() = tampered.back() == '0' ? '1' : '0';
    const std::string text = good.GetText();
    const size_t keyStart = text.rfind('$') + 1;
    // Besides the tampered digest, the rows hold a second field of 0, one too large for 32 bits,
    // another scheme name, and 31 hex digits instead of 32. The array points into tampered, which
    // must stay unchanged until the loop ends.
    const char* const refused[] = {
        "",
        "pw",
        tampered.c_str(),
        "pbkdf2-sha256$0$00112233445566778899aabbccddeeff$00",
        "pbkdf2-sha256$99999999999$00112233445566778899aabbccddeeff$00",
        "pbkdf2-sha1$1$00112233445566778899aabbccddeeff$" "0000000000000000000000000000000000000000000000000000000000000000",
        "900150983cd24fb0d6963f7d28e17f7",
    };
    for (const char* digest : refused)
        EXPECT_FALSE(VerifyPasswordDigest("pw", digest)) << digest;
    // A key cut short is refused, not compared on its prefix.
    EXPECT_FALSE(VerifyPasswordDigest("pw", text.substr(0, keyStart + 10).c_str()));
    // Equal means equal in full: a shared prefix is not enough, and null on either side never
    // matches a text.
    EXPECT_TRUE(SameSecret("abc", "abc"));
    EXPECT_FALSE(SameSecret("abc", "abcd"));
    EXPECT_FALSE(SameSecret(nullptr, "abc"));
    EXPECT_FALSE(SameSecret("abc", nullptr));
}
