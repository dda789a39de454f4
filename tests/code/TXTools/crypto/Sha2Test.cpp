// The size-selected SHA-2 interface against the FIPS 180-4 examples.
#include "TXTools/crypto/Sha2.h"

#include "DigestReference.h"
#include "TXTools/process/HException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace digesttest;

namespace {

// The "abc" digests are named because two table rows share each of them, and the SHA-256 one also
// serves the later tests.
const char kSha256Abc[] = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
const char kSha384Abc[] =
    "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7";
const char kSha512Abc[] = "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
                          "bbd454d4423643ce80e2a9ac94fa54ca49f";

// Runs init, one update and final for the algorithm that size selects. Sha2Final is not told the
// size; it takes it from the context. The 64-byte buffer holds the longest digest, and
// digestLength picks how much of it becomes hex.
std::string DigestOfLength(int size, const std::string& data, size_t digestLength)
{
    HSha2Context context;
    EXPECT_EQ(Sha2Init(context, size), 0);
    Sha2Update(data.data(), static_cast<int>(data.size()), context);
    unsigned char out[64] = {};
    Sha2Final(out, context);
    return ToHex(out, digestLength);
}

} // namespace

TEST(Sha2, SizesSelectTheAlgorithm)
{
    // Each algorithm answers to its digest size in bytes and in bits: 48 and 384 both select
    // SHA-384. Both spellings must agree for "abc" and for the empty message, which passes through
    // Sha2Update with length 0.
    const struct {
        int size;
        size_t digestLength;
        const char* abc;
        const char* empty;
    } cases[] = {
        {32, 32, kSha256Abc, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {256, 32, kSha256Abc, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {48, 48, kSha384Abc,
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {384, 48, kSha384Abc,
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b"},
        {64, 64, kSha512Abc,
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a"
         "81a538327af927da3e"},
        {512, 64, kSha512Abc,
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417a"
         "81a538327af927da3e"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigestOfLength(c.size, "abc", c.digestLength), c.abc) << "size " << c.size;
        EXPECT_EQ(DigestOfLength(c.size, "", c.digestLength), c.empty) << "size " << c.size;
    }
}

TEST(Sha2, FinalWritesOnlyTheSelectedLength)
{
    HSha2Context context;
    ASSERT_EQ(Sha2Init(context, 32), 0);
    Sha2Update("abc", 3, context);
    unsigned char out[64];
    // The filler shows which bytes Sha2Final touched. With size 32, bytes 0 to 31 become the
    // digest and 32 to 63 must still read 0xEE, so a caller may pass a buffer of just the digest
    // length.
    std::memset(out, 0xEE, sizeof out);
    Sha2Final(out, context);
    EXPECT_EQ(ToHex(out, 32), kSha256Abc);
    for (int i = 32; i < 64; ++i)
        EXPECT_EQ(out[i], 0xEE) << "byte " << i;
}

// The lengths cover both block sizes. SHA-256 runs out of room in a 64-byte block after 55 bytes;
// SHA-384 and SHA-512 have 128-byte blocks and a 16-byte length field, so their edge is 111 (111 +
// 1 + 16 = 128).
TEST(Sha2, PaddingBoundariesMatchPythonHashlib)
{
    const struct {
        int size;
        const char* algorithm;
        size_t digestLength;
    } algorithms[] = {{256, "sha256", 32}, {384, "sha384", 48}, {512, "sha512", 64}};
    for (const auto& a : algorithms)
        for (size_t length : {55, 56, 63, 64, 111, 112, 128}) {
            const std::string data = PatternBytes(length);
            EXPECT_EQ(DigestOfLength(a.size, data, a.digestLength), ReferenceDigest(a.algorithm, data))
                << a.algorithm << " of " << length << " bytes";
        }
}

// A refused Sha2Init returns 1 and must not reset a digest in progress. The two refused calls come
// between "a" and "bc", and the result must still be the digest of "abc".
TEST(Sha2, UnknownSizeLeavesTheContextUntouched)
{
    HSha2Context context;
    ASSERT_EQ(Sha2Init(context, 256), 0);
    Sha2Update("a", 1, context);
    EXPECT_EQ(Sha2Init(context, 128), 1);
    EXPECT_EQ(Sha2Init(context, 0), 1);
    Sha2Update("bc", 2, context);
    unsigned char out[32];
    Sha2Final(out, context);
    EXPECT_EQ(ToHex(out, sizeof out), kSha256Abc);
}

// A context whose only init was refused counts as not started: both update and final throw rather
// than produce a digest of nothing. Callers who ignore the return value of Sha2Init therefore fail
// at the next call.
TEST(Sha2, UnknownSizeOnAFreshContextLeavesItUnstarted)
{
    HSha2Context context;
    EXPECT_EQ(Sha2Init(context, 128), 1);
    unsigned char out[64];
    EXPECT_THROW(Sha2Update("abc", 3, context), HInvalidArgumentException);
    EXPECT_THROW(Sha2Final(out, context), HInvalidArgumentException);
}

TEST(Sha2, NegativeLengthIsRefused)
{
    HSha2Context context;
    // The context is started properly first, so that the exception can only come from the length
    // and not from an unstarted context.
    ASSERT_EQ(Sha2Init(context, 512), 0);
    EXPECT_THROW(Sha2Update("abc", -1, context), HInvalidArgumentException);
}
