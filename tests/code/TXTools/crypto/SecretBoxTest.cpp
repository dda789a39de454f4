// Sealed secrets: AES-256-GCM against the published known-answer vectors
// (test case 16 of McGrew and Viega's GCM paper, and a NIST
// CAVP GCMVS vector), then the "enc1:" text: round trip, and refusal of
// another key, other associated data and every changed byte.
#include "TXTools/crypto/SecretBox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HexText.h"
#include "TXTools/charset/MailTransferEncoding.h"

namespace {

// Reads two digits per byte, so "cafe" gives 0xCA and 0xFE. An odd last digit would be dropped
// silently, and std::stoi throws if a pair does not start with a number, so the vectors must be
// well-formed hex.
std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Hex(const std::vector<unsigned char>& bytes)
{
    return ToHex(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// One published vector, every field but the name in lowercase hex, because the results are
// compared as text with what Hex returns. GCM does not pad, so cipher has as many digits as plain.
struct KnownAnswer {
    const char* name;
    const char* key;
    const char* nonce;
    const char* aad;
    const char* plain;
    const char* cipher;
    const char* tag;
};

// The first plaintext is 60 bytes, which leaves a partial last AES block of 12 bytes; the second
// is exactly one block of 16. Both carry 20 bytes of associated data.
const KnownAnswer kKnownAnswers[] = {
    {"McGrew-Viega test case 16", "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888", "feedfacedeadbeeffeedfacedeadbeefabaddad2",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662",
     "76fc6ece0f4e1768cddf8853bb2d551b"},
    {"CAVP GCMVS 256-bit key", "83688deb4af8007f9b713b47cfa6c73e35ea7a3aa4ecdb414dded03bf7a0fd3a",
     "0b459724904e010a46901cf3", "794a14ccd178c8ebfd1379dc704c5e208f9d8424", "33d893a2114ce06fc15d55e454cf90c3",
     "cc66bee423e3fcd4c0865715e9586696", "0fb291bd3dba94a1dfd8b286cfb97ac5"},
};

// Each of the 32 bytes equals its own index, which makes a swapped or shifted byte easy to spot.
const char kKeyHex[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

// Parses a key at construction and records the outcome in valid instead of throwing, so a test
// using a doubtful key must check it. The member initialisers run before the constructor body, so
// they do not wipe what ParseSecretKey wrote.
struct Key {
    Key(const char* hex = kKeyHex) { valid = ParseSecretKey(hex, bytes); }
    unsigned char bytes[kSecretKeyBytes] = {};
    bool valid = false;
};

} // namespace

TEST(SecretBox, MatchesThePublishedVectorsBothWays)
{
    for (const KnownAnswer& answer : kKnownAnswers) {
        SCOPED_TRACE(answer.name);
        Key key(answer.key);
        ASSERT_TRUE(key.valid);
        const auto nonce = FromHex(answer.nonce), aad = FromHex(answer.aad), plain = FromHex(answer.plain);
        // SealBytes writes through bare pointers, so both buffers must have their full size
        // beforehand: the ciphertext as long as the plaintext, and the tag kSecretTagBytes.
        std::vector<unsigned char> cipher(plain.size()), tag(kSecretTagBytes);
        ASSERT_TRUE(SealBytes(key.bytes, nonce.data(), plain.data(), plain.size(), aad.data(), aad.size(),
                              cipher.data(), tag.data()));
        EXPECT_EQ(Hex(cipher), answer.cipher);
        EXPECT_EQ(Hex(tag), answer.tag);

        std::vector<unsigned char> opened(plain.size());
        EXPECT_TRUE(OpenBytes(key.bytes, nonce.data(), cipher.data(), cipher.size(), aad.data(), aad.size(),
                              tag.data(), opened.data()));
        EXPECT_EQ(Hex(opened), answer.plain);
        // Flips the lowest bit of the last tag byte, 0x1b to 0x1a in the first vector. Key, nonce,
        // ciphertext and associated data are still right, so the tag alone must cause the refusal.
        tag[15] ^= 1;
        EXPECT_FALSE(OpenBytes(key.bytes, nonce.data(), cipher.data(), cipher.size(), aad.data(), aad.size(),
                               tag.data(), opened.data()));
    }
}

TEST(SecretBox, KeyIsExactlySixtyFourHexDigits)
{
    // Upper and lower case are both accepted. The 62-digit and 66-digit rows fail on length; the
    // rows starting with 'g' and with a space are 64 characters long and fail on content.
    const struct {
        const char* hex;
        bool valid;
    } cases[] = {
        {kKeyHex, true},
        {"000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F", true},
        {"", false},
        {nullptr, false},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e", false},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f00", false},
        {"g00102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", false},
        {" 00102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", false},
    };
    for (const auto& c : cases) {
        unsigned char key[kSecretKeyBytes];
        // A null pointer must not be streamed as text, hence the substitute in the message.
        EXPECT_EQ(ParseSecretKey(c.hex, key), c.valid) << (c.hex ? c.hex : "(null)");
    }
    Key key;
    EXPECT_EQ(key.bytes[0], 0x00);
    EXPECT_EQ(key.bytes[31], 0x1f);
}

TEST(SecretBox, SealedTextOpensOnlyWithItsKeyAndPlace)
{
    // The other key differs from the first in its first byte only, ff instead of 00.
    const Key key, other("ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
    // The place is the associated data: it is not stored in the sealed text, so the caller must
    // supply the identical string again to open it.
    const HBasicString<> plain("pässwörd パスワード"), place("_Password\n7\n12");
    HBasicString<> sealed, again, opened;
    ASSERT_TRUE(SealSecret(key.bytes, plain, place, sealed));
    ASSERT_TRUE(SealSecret(key.bytes, plain, place, again));
    EXPECT_TRUE(IsSealedSecret(sealed.GetText()));
    EXPECT_EQ(sealed.Find("enc1:"), 0);
    EXPECT_NE(sealed.Compare(again.GetText()), 0) << "a fresh nonce each time";

    // Layout: base64 of nonce, ciphertext and tag.
    HByteBuffer raw;
    // The 5 skips the "enc1:" prefix, which is not part of the base64.
    Base64Decode(raw, sealed.GetText() + 5, static_cast<uint32_t>(sealed.GetLength() - 5));
    EXPECT_EQ(raw.length, kSecretNonceBytes + static_cast<size_t>(plain.GetLength()) + kSecretTagBytes);

    EXPECT_TRUE(OpenSecret(key.bytes, sealed.GetText(), place, opened));
    EXPECT_EQ(opened.Compare(plain.GetText()), 0);
    // The first three places each differ from the right one in a single part, and the last is
    // empty; any difference must be refused.
    for (const char* otherPlace : {"_Password\n8\n12", "_Password\n7\n13", "_SMTPPassword\n7\n12", ""}) {
        EXPECT_FALSE(OpenSecret(key.bytes, sealed.GetText(), HBasicString<>(otherPlace), opened)) << otherPlace;
        // Before the loop opened held the decrypted text, so finding it empty here shows that a
        // refusal clears the output rather than leaving the old secret in it.
        EXPECT_TRUE(opened.IsEmpty());
    }
    EXPECT_FALSE(OpenSecret(other.bytes, sealed.GetText(), place, opened));
    // A prefix with nothing after it, a text without the prefix and a null pointer are all refused
    // by returning false.
    EXPECT_FALSE(OpenSecret(key.bytes, "enc1:", place, opened));
    EXPECT_FALSE(OpenSecret(key.bytes, "secret", place, opened));
    EXPECT_FALSE(OpenSecret(key.bytes, nullptr, place, opened));
}

// The change is made to the decoded bytes and then encoded again, so every attempt is well-formed
// base64 behind the right prefix. The loop thereby reaches the nonce, the ciphertext and the tag
// in turn, and the refusal must come from authentication, not from parsing.
TEST(SecretBox, EveryChangedByteIsRefused)
{
    const Key key;
    const HBasicString<> place("_OAuthRefreshToken\nsystem\n3");
    HBasicString<> sealed, opened;
    ASSERT_TRUE(SealSecret(key.bytes, HBasicString<>("1//0refresh-token"), place, sealed));
    HByteBuffer raw;
    Base64Decode(raw, sealed.GetText() + 5, static_cast<uint32_t>(sealed.GetLength() - 5));
    for (uint32_t i = 0; i < raw.length; ++i) {
        // A fresh copy for each round keeps exactly one byte wrong at a time; XOR with 0x80 always
        // alters the byte, whatever its value.
        std::vector<unsigned char> changed(raw.data, raw.data + raw.length);
        changed[i] ^= 0x80;
        HByteBuffer text;
        text.AppendText("enc1:");
        Base64Encode(text, changed.data(), static_cast<uint32_t>(changed.size()));
        EXPECT_FALSE(OpenSecret(key.bytes, text.Text(), place, opened)) << "byte " << i;
    }
    // Cut short by one byte: the tag no longer matches.
    HByteBuffer shorter;
    shorter.AppendText("enc1:");
    Base64Encode(shorter, raw.data, raw.length - 1);
    EXPECT_FALSE(OpenSecret(key.bytes, shorter.Text(), place, opened));
}

TEST(SecretBox, EmptySecretRoundTrips)
{
    const Key key;
    // The output starts as "x" so that an untouched string cannot pass for an opened empty secret.
    // A refusal leaves the output empty too, so the true result of OpenSecret is what tells
    // success from failure here.
    HBasicString<> sealed, opened("x");
    ASSERT_TRUE(SealSecret(key.bytes, HBasicString<>(""), HBasicString<>("p"), sealed));
    EXPECT_TRUE(OpenSecret(key.bytes, sealed.GetText(), HBasicString<>("p"), opened));
    EXPECT_TRUE(opened.IsEmpty());
}
