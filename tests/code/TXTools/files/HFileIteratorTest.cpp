// The file byte iterator against a plain copy of the file: walks forwards and
// backwards across window boundaries, peeks on both sides of a boundary, and
// a long random walk that must agree with the reference at every step.
#include "TXTools/files/HFileIterator.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>

#include "ScratchDirectory.h"
#include "TXTools/files/HFile.h"

namespace {

// Compares HFileIterator with an in-memory copy of the file it walks. The fixture writes a byte
// pattern, opens the file and keeps the same bytes for reference; attaching the iterator then
// starts it at the file's current position, so tests seek first. Moving returns the byte at the
// new position, or kNoByte beyond either end, where the iterator can stand one step outside. The
// tests cover full walks both ways, the window edge, a start in the middle, a random walk, and
// files with nothing to read.
std::string Bytes(size_t count)
{
    std::string bytes(count, '\0');
    // The i / 251 term shifts each run of 251 bytes by one, so byte 0 is 0 and byte 251 is 1;
    // without it the pattern would repeat and a read from the wrong run could go unnoticed.
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) % 251);
    return bytes;
}

uint32_t At(const std::string& bytes, int64_t position)
{
    // Widened through unsigned char: where char is signed, a byte such as 250 would otherwise turn
    // into a huge number.
    return static_cast<unsigned char>(bytes[static_cast<size_t>(position)]);
}

class HFileIteratorTest : public ::testing::Test {
protected:
    void Open(size_t size)
    {
        bytes = Bytes(size);
        ASSERT_EQ(file.Open(dir.Write("data", bytes).c_str(), 0x8001), 1);
    }

    ScratchDirectory dir;
    std::string bytes;
    HFile file;
    // Declared after the file it is attached to, so it is destroyed first.
    HFileIterator it;
};

TEST_F(HFileIteratorTest, ForwardFromTheStartSeesEveryByteOnce)
{
    Open(10000);
    it.Attach(&file);
    EXPECT_TRUE(it.IsAtStart());
    EXPECT_EQ(it.GetLength(), 10000);
    // Next moves before it reads, so the byte at the start has to be taken separately.
    std::string seen(1, static_cast<char>(*it));
    // The loop stops when there is no byte and the end is reached. A missing byte before the end
    // is appended as a wrong character, which the comparison then shows.
    for (uint32_t byte; (byte = it.Next()) != HFileIterator::kNoByte || !it.IsAtEnd();)
        seen += static_cast<char>(byte);
    EXPECT_EQ(seen, bytes);
    EXPECT_TRUE(it.IsAtEnd());
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(it.Next(), HFileIterator::kNoByte);
    // A further Next at the end does not push the position past the length.
    EXPECT_EQ(it.GetPosition(), 10000);
}

TEST_F(HFileIteratorTest, BackwardFromTheEndSeesEveryByteOnce)
{
    Open(10000);
    file.SeekToEnd();
    it.Attach(&file);
    EXPECT_TRUE(it.IsAtEnd());
    std::string seen;
    for (int64_t i = 0; i < 10000; ++i) {
        --it;
        ASSERT_TRUE(it.IsValid());
        seen.insert(seen.begin(), static_cast<char>(*it));
    }
    EXPECT_EQ(seen, bytes);
    EXPECT_TRUE(it.IsAtStart());
    // This steps to -1, in front of the first byte; another Previous stays there, and Next comes
    // back to byte 0.
    EXPECT_EQ(it.Previous(), HFileIterator::kNoByte);
    EXPECT_FALSE(it.IsValid());
    EXPECT_EQ(*it, HFileIterator::kNoByte);
    EXPECT_EQ(it.Previous(), HFileIterator::kNoByte);
    EXPECT_EQ(it.Next(), At(bytes, 0));
}

TEST_F(HFileIteratorTest, PeeksAcrossTheWindowEdge)
{
    Open(HFileIterator::kWindowSize + 10);
    it.Attach(&file);
    // Stops on the last byte of the first window, so the next peek has to look beyond it.
    for (int i = 0; i < HFileIterator::kWindowSize - 1; ++i)
        it.Next();
    ASSERT_EQ(it.GetPosition(), HFileIterator::kWindowSize - 1);
    EXPECT_EQ(it.PeekNext(), At(bytes, HFileIterator::kWindowSize));
    EXPECT_EQ(it.Next(), At(bytes, HFileIterator::kWindowSize));
    EXPECT_EQ(it.PeekPrevious(), At(bytes, HFileIterator::kWindowSize - 1));
    // The iterator moves the file's own position: loading the last 10 bytes left it at the end,
    // while the iterator stands at kWindowSize.
    EXPECT_EQ(file.GetPosition(), HFileIterator::kWindowSize + 10);
    for (int i = 0; i < 9; ++i)
        it.Next();
    EXPECT_EQ(*it, At(bytes, HFileIterator::kWindowSize + 9));
    EXPECT_EQ(it.PeekNext(), HFileIterator::kNoByte);
}

TEST_F(HFileIteratorTest, AttachInTheMiddle)
{
    Open(5000);
    file.Seek(1234, HFile::begin);
    it.Attach(&file);
    EXPECT_EQ(it.GetPosition(), 1234);
    EXPECT_EQ(*it, At(bytes, 1234));
    EXPECT_EQ(it.PeekPrevious(), At(bytes, 1233));
    EXPECT_EQ(it.Previous(), At(bytes, 1233));
    HFileIterator copy;
    // The copy moves on its own: it goes from 1233 to 1235 while the original stays, hence the
    // distance of 2.
    copy = it;
    copy.Next();
    copy.Next();
    EXPECT_EQ(copy.Distance(it), 2);
    EXPECT_EQ(*copy, At(bytes, 1235));
}

TEST_F(HFileIteratorTest, RandomWalkAgreesWithTheBytes)
{
    Open(3 * HFileIterator::kWindowSize + 100);
    file.Seek(5000, HFile::begin);
    it.Attach(&file);
    int64_t position = 5000;
    const auto length = static_cast<int64_t>(bytes.size());
    std::mt19937 random(42);
    for (int step = 0; step < 40000; ++step) {
        const bool forward = random() % 2 == 0;
        const uint32_t got = forward ? it.Next() : it.Previous();
        // The reference position is held between -1 and the length, one step outside the bytes at
        // each end.
        position = forward ? std::min(position + 1, length) : std::max<int64_t>(position - 1, -1);
        const bool inside = position >= 0 && position < length;
        ASSERT_EQ(got, inside ? At(bytes, position) : HFileIterator::kNoByte) << step;
        ASSERT_EQ(it.GetPosition(), position) << step;
        // The peeks are compared just while the iterator stands on a byte.
        if (inside) {
            ASSERT_EQ(it.PeekNext(), position + 1 < length ? At(bytes, position + 1) : HFileIterator::kNoByte);
            ASSERT_EQ(it.PeekPrevious(), position > 0 ? At(bytes, position - 1) : HFileIterator::kNoByte);
        }
    }
}

TEST_F(HFileIteratorTest, EmptyFileAndNoFile)
{
    Open(0);
    it.Attach(&file);
    // With no bytes, position 0 is the start and the end at once.
    EXPECT_TRUE(it.IsAtStart());
    EXPECT_TRUE(it.IsAtEnd());
    EXPECT_EQ(it.Next(), HFileIterator::kNoByte);
    EXPECT_EQ(it.PeekNext(), HFileIterator::kNoByte);
    EXPECT_EQ(it.PeekPrevious(), HFileIterator::kNoByte);

    HFileIterator none;
    // Attaching no file behaves like an empty one: length 0, and moves find no byte.
    none.Attach(nullptr);
    EXPECT_EQ(none.GetLength(), 0);
    EXPECT_EQ(none.Next(), HFileIterator::kNoByte);
    EXPECT_EQ(none.Previous(), HFileIterator::kNoByte);
}

}  // namespace
