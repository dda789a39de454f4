// MD5 against the RFC 1321 test suite, and the running context's contract.
#include "TXTools/crypto/MD5.h"

#include "DigestReference.h"
#include "TXTools/process/HException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace digesttest;

namespace {

// RFC 1321, appendix A.5.
const struct {
    // The texts hold no zero byte, so the same row works with a measured length, with strlen and
    // with -1.
    const char* text;
    const char* digest;
} kRfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// Feeds the data in steps of pieceSize, the last piece being whatever is left: 80 bytes in pieces
// of 63 arrive as 63 and 17. Empty data makes no MD5Update call at all, so MD5Final right after
// MD5Init must give the digest of the empty text. A pieceSize of 0 would never advance the loop.
std::string RunningDigest(const std::string& data, size_t pieceSize)
{
    HMD5Context context;
    MD5Init(context);
    for (size_t at = 0; at < data.size(); at += pieceSize)
        MD5Update(context, data.data() + at, static_cast<unsigned>(std::min(pieceSize, data.size() - at)));
    unsigned char digest[kMD5DigestSize];
    MD5Final(digest, context);
    return ToHex(digest, sizeof digest);
}

} // namespace

TEST(MD5, HexOfTheRfcSuiteAsZeroTerminatedText)
{
    for (const auto& c : kRfc1321Suite) {
        HBasicString<> hex;
        MD5Hex(hex, c.text, -1);
        EXPECT_STREQ(hex.GetText(), c.digest) << c.text;
    }
}

TEST(MD5, BufferDigestOfTheRfcSuite)
{
    for (const auto& c : kRfc1321Suite) {
        unsigned char digest[kMD5DigestSize];
        MD5(digest, c.text, static_cast<int>(std::strlen(c.text)));
        EXPECT_EQ(ToHex(digest, sizeof digest), c.digest) << c.text;
    }
}

// Only the 80-character text is longer than one 64-byte MD5 block. Pieces of 63 leave that block
// one byte short so the next piece straddles its edge, 64 fills it exactly, and 65 spills one byte
// into the next.
TEST(MD5, RunningDigestInPiecesOfAnySize)
{
    for (const auto& c : kRfc1321Suite)
        for (size_t piece : {1, 3, 63, 64, 65})
            EXPECT_EQ(RunningDigest(c.text, piece), c.digest) << c.text << " in pieces of " << piece;
}

TEST(MD5, PaddingBoundariesMatchPythonHashlib)
{
    // MD5 padding adds one marker byte and an 8-byte length. 55 + 9 = 64 still fits one block,
    // while 56 needs a second; 119 + 9 = 128 fills two blocks, and 120 needs a third.
    for (size_t length : {55, 56, 57, 63, 64, 65, 119, 120, 128, 1000}) {
        const std::string data = PatternBytes(length);
        HBasicString<> hex;
        MD5Hex(hex, data.data(), static_cast<int>(length));
        EXPECT_EQ(hex.GetText(), ReferenceDigest("md5", data)) << length << " bytes";
    }
}

TEST(MD5, HexHonoursAnExplicitLengthPastAZeroByte)
{
    const char data[] = {'a', 'b', 'c', '\0', 'd'};
    HBasicString<> whole, text;
    // sizeof counts all five bytes, the zero included, whereas -1 stops at the zero and digests
    // just "abc".
    MD5Hex(whole, data, sizeof data);
    MD5Hex(text, data, -1);
    EXPECT_EQ(whole.GetText(), ReferenceDigest("md5", std::string(data, sizeof data)));
    EXPECT_STREQ(text.GetText(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, HexReplacesWhatTheOutputHeld)
{
    HBasicString<> hex;
    hex.Assign("previous contents that are longer than a digest", -1);
    MD5Hex(hex, "abc", 3);
    EXPECT_STREQ(hex.GetText(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, FinalClearsTheContext)
{
    HMD5Context context;
    MD5Init(context);
    MD5Update(context, "abc", 3);
    unsigned char digest[kMD5DigestSize];
    MD5Final(digest, context);
    // A finished context refuses both calls until MD5Init starts it again; the digest of "a" below
    // shows that nothing of "abc" or of the refused calls carries over.
    EXPECT_THROW(MD5Update(context, "abc", 3), HInvalidArgumentException);
    EXPECT_THROW(MD5Final(digest, context), HInvalidArgumentException);

    MD5Init(context);
    MD5Update(context, "a", 1);
    MD5Final(digest, context);
    EXPECT_EQ(ToHex(digest, sizeof digest), "0cc175b9c0f1b6a831c399e269772661");
}

TEST(MD5, InitDiscardsARunningDigest)
{
    HMD5Context context;
    MD5Init(context);
    MD5Update(context, "discarded", 9);
    // If the second MD5Init kept the earlier bytes, the result would be the digest of
    // "discardedabc".
    MD5Init(context);
    MD5Update(context, "abc", 3);
    unsigned char digest[kMD5DigestSize];
    MD5Final(digest, context);
    EXPECT_EQ(ToHex(digest, sizeof digest), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(MD5, UnstartedContextIsRefused)
{
    // No MD5Init here on purpose: a newly declared context must already be recognisable as not
    // started.
    HMD5Context context;
    unsigned char digest[kMD5DigestSize];
    EXPECT_THROW(MD5Update(context, "abc", 3), HInvalidArgumentException);
    EXPECT_THROW(MD5Final(digest, context), HInvalidArgumentException);
}

TEST(MD5, NegativeBufferLengthIsRefused)
{
    unsigned char digest[kMD5DigestSize];
    // -1 means "measure the text" for MD5Hex only; the buffer form takes no such length and
    // throws.
    EXPECT_THROW(MD5(digest, "abc", -1), HInvalidArgumentException);
}

TEST(MD5, NullTextIsTheEmptyText)
{
    HBasicString<> hex;
    MD5Hex(hex, nullptr, -1);
    EXPECT_STREQ(hex.GetText(), "d41d8cd98f00b204e9800998ecf8427e");
}
