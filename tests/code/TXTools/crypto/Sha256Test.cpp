// SHA-256 against the FIPS 180-4 examples and HMAC-SHA-256 against RFC 4231.
#include "TXTools/crypto/Sha256.h"

#include "DigestReference.h"
#include "TXTools/process/HException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace digesttest;

namespace {

// Expected digests are lowercase hex, because they are compared as text with what ToHex and
// Sha256HexString return.
const char kAbc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kEmpty[] = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
// 56 bytes: with the 0x80 byte and the 8-byte length this comes to 65, one more than a 64-byte
// block, so the padding spills into a second block.
const char k448Bit[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
const char k448BitDigest[] = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
const char kMillionA[] = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";

// One-shot digest of the whole buffer. The length comes from size(), so zero bytes in the data are
// hashed too.
std::string BufferDigest(const std::string& data)
{
    unsigned char digest[kSha256DigestSize];
    Sha256(digest, data.data(), static_cast<int>(data.size()));
    return ToHex(digest, sizeof digest);
}

// Takes the key first, like ReferenceHmacSha256, while HmacSha256 takes the message first;
// swapping the two gives a different MAC without any error. An empty std::string still yields a
// non-null data pointer, so a null key needs a test of its own.
std::string Hmac(const std::string& key, const std::string& message)
{
    unsigned char mac[kSha256DigestSize];
    HmacSha256(message.data(), static_cast<int>(message.size()), key.data(), static_cast<int>(key.size()), mac);
    return ToHex(mac, sizeof mac);
}

// The cast keeps the bit pattern of values such as 0xaa that do not fit a signed char.
std::string Bytes(size_t count, unsigned char value)
{
    return std::string(count, static_cast<char>(value));
}

} // namespace

TEST(Sha256, FipsExamples)
{
    EXPECT_EQ(BufferDigest(""), kEmpty);
    EXPECT_EQ(BufferDigest("abc"), kAbc);
    EXPECT_EQ(BufferDigest(k448Bit), k448BitDigest);
    // 1000000 is 15625 blocks of 64 bytes exactly, so the padding fills a block of its own.
    EXPECT_EQ(BufferDigest(std::string(1000000, 'a')), kMillionA);
}

// 1000 bytes are 15 blocks and 40 bytes, so the pieces do not line up with the blocks. The bytes
// left waiting in the context go 40, 16, 56, 32, 8, 48, 24, 0 and then repeat, which makes each
// update start from what the one before left behind.
TEST(Sha256, MillionAFedThroughTheRunningContext)
{
    const std::string thousand(1000, 'a');
    HSha256Context context;
    Sha256Init(context);
    for (int i = 0; i < 1000; ++i)
        Sha256Update(thousand.data(), static_cast<unsigned>(thousand.size()), context);
    unsigned char digest[kSha256DigestSize];
    Sha256Final(digest, context);
    EXPECT_EQ(ToHex(digest, sizeof digest), kMillionA);
}

// The way a message is cut into updates must not change its digest. For the 56-byte text, pieces
// of 1 give 56 calls and pieces of 55 give calls of 55 and 1; std::min trims the last piece to
// what is left, so 64 and 65 both give one call of 56.
TEST(Sha256, RunningDigestAcrossBlockBoundaries)
{
    for (size_t piece : {1, 55, 64, 65}) {
        HSha256Context context;
        Sha256Init(context);
        const std::string data(k448Bit);
        for (size_t at = 0; at < data.size(); at += piece)
            Sha256Update(data.data() + at, static_cast<unsigned>(std::min(piece, data.size() - at)), context);
        unsigned char digest[kSha256DigestSize];
        Sha256Final(digest, context);
        EXPECT_EQ(ToHex(digest, sizeof digest), k448BitDigest) << "pieces of " << piece;
    }
}

TEST(Sha256, PaddingBoundariesMatchPythonHashlib)
{
    // 55 is the longest message whose padding fits one block (55 + 1 + 8 = 64), and 56 is the
    // first to need another. 64 and 128 end exactly on a block. 111 and 112 are the matching edge
    // for the 128-byte blocks of SHA-384 and SHA-512; here they are ordinary lengths.
    for (size_t length : {55, 56, 63, 64, 111, 112, 128}) {
        const std::string data = PatternBytes(length);
        EXPECT_EQ(BufferDigest(data), ReferenceDigest("sha256", data)) << length << " bytes";
    }
}

TEST(Sha256, HexStringCaseAndLength)
{
    // The same string takes all four results, so each call has to replace the text of the one
    // before.
    HBasicString<> hex;
    // A length of -1 takes the text up to its terminator, while an explicit 3 hashes only the
    // "abc" of "abcdef". The last argument selects uppercase digits.
    Sha256HexString(hex, "abc", -1, false);
    EXPECT_STREQ(hex.GetText(), kAbc);
    Sha256HexString(hex, "abc", -1, true);
    EXPECT_STREQ(hex.GetText(), "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD");
    Sha256HexString(hex, "abcdef", 3, false);
    EXPECT_STREQ(hex.GetText(), kAbc);
    Sha256HexString(hex, "", -1, false);
    EXPECT_STREQ(hex.GetText(), kEmpty);
}

// Unlike Sha256HexString, the raw buffer function has no "measure it" meaning for -1 and throws
// instead.
TEST(Sha256, NegativeBufferLengthIsRefused)
{
    unsigned char digest[kSha256DigestSize];
    EXPECT_THROW(Sha256(digest, "abc", -1), HInvalidArgumentException);
}

TEST(HmacSha256, Rfc4231TestCases)
{
    // Bytes 0x01 to 0x19, 25 in all. None is zero, so building the string from a plain literal
    // does not cut it short.
    const std::string key4 = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14"
                             "\x15\x16\x17\x18\x19";
    const struct {
        int number;
        std::string key;
        std::string message;
        const char* mac;
    } cases[] = {
        {1, Bytes(20, 0x0b), "Hi There", "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {2, "Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {3, Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {4, key4, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        // Case 5 gives only the first 128 bits.
        {5, Bytes(20, 0x0c), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
        {6, Bytes(131, 0xaa), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {7, Bytes(131, 0xaa),
         "This is a test using a larger than block-size key and a larger than block-size data. The key needs to be "
         "hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    // The MAC is cut to the length of the expected text: 32 hex digits for case 5, the full 64 for
    // the others.
    for (const auto& c : cases)
        EXPECT_EQ(Hmac(c.key, c.message).substr(0, std::strlen(c.mac)), c.mac) << "RFC 4231 test case " << c.number;
}

// HMAC pads keys of up to 64 bytes with zeros to the block size and hashes longer ones first, so
// 64 and 65 fall on either side of that choice.
TEST(HmacSha256, KeysAroundTheBlockSizeMatchPythonHmac)
{
    const std::string message = "The quick brown fox jumps over the lazy dog";
    for (size_t keyLength : {0, 1, 32, 63, 64, 65, 200}) {
        const std::string key = PatternBytes(keyLength);
        EXPECT_EQ(Hmac(key, message), ReferenceHmacSha256(key, message)) << keyLength << "-byte key";
    }
    EXPECT_EQ(Hmac("key", ""), ReferenceHmacSha256("key", ""));
}

// A null key pointer is accepted when its length is 0 and must give the same MAC as an empty key.
TEST(HmacSha256, EmptyKeyGivenAsNull)
{
    unsigned char mac[kSha256DigestSize];
    HmacSha256("abc", 3, nullptr, 0, mac);
    EXPECT_EQ(ToHex(mac, sizeof mac), ReferenceHmacSha256("", "abc"));
}

// Each call has one negative length and is otherwise valid, so the message and key lengths are
// shown to be checked separately.
TEST(HmacSha256, NegativeLengthsAreRefused)
{
    unsigned char mac[kSha256DigestSize];
    EXPECT_THROW(HmacSha256("abc", -1, "key", 3, mac), HInvalidArgumentException);
    EXPECT_THROW(HmacSha256("abc", 3, "key", -1, mac), HInvalidArgumentException);
}
