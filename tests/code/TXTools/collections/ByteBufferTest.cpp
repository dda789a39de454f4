/*
 * Checks a growable byte buffer by the length, capacity or error code that its operations leave
 * behind. The first append allocates the block, and growth keeps capacity above length, which is
 * the room Terminate needs for its zero byte. The tests therefore read the buffer as a C string
 * only after Terminate, while Contents goes by length and also works on data holding zeros. The
 * last test covers a separate helper that extends a plain array of pointers.
 */
#include "TXTools/collections/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Contents(const ByteBuffer& buffer)
{
    return std::string(buffer.Text(), buffer.length);
}

TEST(ByteBuffer, FirstAppendOfNothingMakesATerminableBlock)
{
    HByteBuffer buffer;
    // Even an empty append allocates the default block; without one, Terminate fails as in the
    // next test.
    ASSERT_TRUE(buffer.Append("", 0));
    EXPECT_EQ(buffer.capacity, ByteBuffer::kDefaultGrowthStep);
    ASSERT_TRUE(buffer.Terminate());
    EXPECT_STREQ(buffer.Text(), "");
}

TEST(ByteBuffer, TerminateWithoutDataFails)
{
    HByteBuffer buffer;
    EXPECT_FALSE(buffer.Terminate());
    EXPECT_EQ(buffer.error, ByteBuffer::NothingToTerminate);
}

TEST(ByteBuffer, LargeAppendTakesOneStepOfItsOwnSize)
{
    HByteBuffer buffer;
    const std::string bytes(100000, 'x');
    ASSERT_TRUE(buffer.Append(bytes.data(), bytes.size()));
    // The data exceeds the default step, so the block gets exactly its 100000 bytes plus one for
    // the terminator.
    EXPECT_EQ(buffer.capacity, 100001u);
    EXPECT_TRUE(buffer.Terminate());
    EXPECT_EQ(Contents(buffer), bytes);
}

TEST(ByteBuffer, GrowingKeepsContentAndRoomForTheTerminator)
{
    HByteBuffer buffer;
    std::string expected;
    for (int round = 0; round < 300; ++round) {
        // Pieces of 1000 to 1299 bytes add up to 344850, enough to outgrow the first block
        // repeatedly. The changing letter exposes misplaced bytes.
        const std::string piece(1000 + round, static_cast<char>('a' + round % 26));
        ASSERT_TRUE(buffer.Append(piece.data(), piece.size()));
        expected += piece;
        ASSERT_GT(buffer.capacity, buffer.length);
    }
    ASSERT_TRUE(buffer.Terminate());
    EXPECT_EQ(Contents(buffer), expected);
}

TEST(ByteBuffer, ZeroBytesAreData)
{
    HByteBuffer buffer;
    // 6 + 1 + 6 + 1 bytes: both written zeros count, the literal's own terminator does not.
    ASSERT_TRUE(buffer.Append("X-A: 1\0X-B: 2\0", 14));
    EXPECT_EQ(buffer.length, 14u);
    EXPECT_EQ(Contents(buffer), std::string("X-A: 1\0X-B: 2\0", 14));
}

TEST(ByteBuffer, ShrinkBeyondTheLengthChangesNothing)
{
    HByteBuffer buffer;
    buffer.AppendText("abc");
    // The argument is the number of bytes to cut, not the new length: 4 of 3 is refused, 1 of 3
    // leaves "ab".
    EXPECT_FALSE(buffer.Shrink(4));
    EXPECT_EQ(buffer.error, ByteBuffer::ShrinkTooFar);
    EXPECT_EQ(buffer.length, 3u);
    EXPECT_TRUE(buffer.Shrink(1));
    buffer.Terminate();
    EXPECT_STREQ(buffer.Text(), "ab");
}

TEST(ByteBuffer, ReserveGrowsOnlyWhenTooSmall)
{
    HByteBuffer buffer;
    buffer.AppendText("abc");
    // False here means that no growth was needed.
    EXPECT_FALSE(buffer.Reserve(100));  // the first block is already 64 KiB
    EXPECT_TRUE(buffer.Reserve(200000));
    EXPECT_EQ(buffer.capacity, 200000u);
    buffer.Terminate();
    EXPECT_STREQ(buffer.Text(), "abc");
}

TEST(ByteBuffer, GrowthStepHasAFloor)
{
    HByteBuffer buffer;
    buffer.SetGrowthStep(10);
    EXPECT_EQ(buffer.growthStep, ByteBuffer::kDefaultGrowthStep);
    buffer.SetGrowthStep(1 << 20);
    buffer.AppendText("a");
    EXPECT_EQ(buffer.capacity, 1u << 20);
}

TEST(ByteBuffer, ClearKeepsGrowthStepAndAddressPositions)
{
    HByteBuffer buffer;
    buffer.SetGrowthStep(1 << 17);
    buffer.AppendText("Ann <ann@example.com>");
    buffer.addressStart = 5;
    buffer.addressEnd = 20;
    buffer.encoded = 1;
    // Clear drops the block as well as the content, so the append at the end has to allocate
    // again.
    buffer.Clear();
    EXPECT_EQ(buffer.data, nullptr);
    EXPECT_EQ(buffer.length, 0u);
    EXPECT_EQ(buffer.encoded, 0);
    EXPECT_EQ(buffer.growthStep, 1u << 17);
    EXPECT_EQ(buffer.addressStart, 5);
    EXPECT_EQ(buffer.addressEnd, 20);
    EXPECT_TRUE(buffer.AppendText("again"));
}

TEST(PointerArray, GrowsOneAtATimeInOrder)
{
    int values[3] = {1, 2, 3};
    int** array = nullptr;
    uint32_t count = 0;
    for (int& value : values)
        ASSERT_TRUE(AppendToPointerArray(array, count, &value));
    ASSERT_EQ(count, 3u);
    for (uint32_t index = 0; index < count; ++index)
        EXPECT_EQ(array[index], &values[index]);
    // The helper's block is released with free by the caller; the pointers in it still belong to
    // the local values.
    std::free(array);
}

}  // namespace
