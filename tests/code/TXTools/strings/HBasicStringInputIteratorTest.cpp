// The string cursors: bytes and UTF-8 code points, walked both ways without
// ever reading outside the given length (the buffers are sized exactly, so a
// stray read is an AddressSanitizer fault).
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TXTools/strings/HBasicStringInputIterator.h"

namespace {

// An exactly sized copy without a terminating zero.
std::unique_ptr<char[]> ExactCopy(const std::string& text)
{
    auto copy = std::make_unique<char[]>(text.size() ? text.size() : 1);
    std::memcpy(copy.get(), text.data(), text.size());
    return copy;
}

using ByteCursor = HBasicStringInputIterator<0, unsigned char>;
using CodePointCursor = HBasicStringInputIterator<1, int>;

TEST(HBasicStringInputIteratorTest, BytesForwardAndBack)
{
    const char text[] = "a\xE3z";
    ByteCursor cursor(text, -1);
    EXPECT_EQ(cursor.GetLength(), 3);
    EXPECT_TRUE(cursor.IsAtStart());
    EXPECT_EQ(*cursor, 'a');
    EXPECT_EQ(cursor.PeekPrevious(), 0u);
    EXPECT_EQ(cursor.PeekNext(), 0xE3u);
    EXPECT_EQ(*++cursor, 0xE3u);
    EXPECT_EQ(cursor.PeekPrevious(), 'a');
    ++cursor;
    EXPECT_EQ(cursor.PeekNext(), 0u);
    ++cursor;
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_FALSE(cursor.IsValid());
    EXPECT_EQ(*cursor, 0u);
    EXPECT_EQ(cursor.PeekPrevious(), 'z');
    ++cursor;
    EXPECT_EQ(cursor.GetPosition(), 3);
    --cursor;
    --cursor;
    --cursor;
    --cursor;
    EXPECT_EQ(cursor.GetPosition(), 0);
}

TEST(HBasicStringInputIteratorTest, EmptyCursors)
{
    for (ByteCursor cursor : {ByteCursor(nullptr, 5), ByteCursor("abc", 0), ByteCursor("", -1)}) {
        EXPECT_FALSE(cursor.IsValid());
        EXPECT_TRUE(cursor.IsAtEnd());
        EXPECT_EQ(*cursor, 0u);
        ++cursor;
        --cursor;
        EXPECT_EQ(cursor.GetPosition(), 0);
    }
    CodePointCursor none(nullptr, -1);
    EXPECT_FALSE(none.IsValid());
    EXPECT_EQ(none.PeekNext(), 0u);
    EXPECT_EQ(none.PeekPrevious(), 0u);
}

struct Walk {
    std::vector<uint32_t> codePoints;
    std::vector<int64_t> positions;
};

Walk WalkForward(CodePointCursor& cursor)
{
    Walk walk;
    for (; cursor.IsValid(); ++cursor) {
        walk.positions.push_back(cursor.GetPosition());
        walk.codePoints.push_back(*cursor);
    }
    return walk;
}

TEST(HBasicStringInputIteratorTest, CodePoints)
{
    struct {
        std::string text;
        std::vector<uint32_t> codePoints;
        std::vector<int64_t> positions;
    } cases[] = {
        {"a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80z", {'a', 0xE9, 0x3042, 0x1F600, 'z'}, {0, 1, 3, 6, 10}},
        // A stray continuation byte is a character of its own.
        {"\x80\x80x", {0xFFFD, 0xFFFD, 'x'}, {0, 1, 2}},
        // A sequence cut short by another byte or by the end.
        {"\xE3\x81<", {0xFFFD, '<'}, {0, 2}},
        {"a\xF0\x9F", {'a', 0xFFFD}, {0, 1}},
        // Over-long forms never read as the character they encode.
        {"\xC0\xBC\xE0\x80\xA2", {0xFFFD, 0xFFFD}, {0, 2}},
        // Surrogates, values above U+10FFFF, and 0xFE/0xFF.
        {"\xED\xA0\x80\xF4\x90\x80\x80\xFE\xFF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}, {0, 3, 7, 8}},
        // Five- and six-byte leads take their continuation bytes along.
        {"\xF8\x80\x80\x80\x80!", {0xFFFD, '!'}, {0, 5}},
    };
    for (const auto& c : cases) {
        const auto text = ExactCopy(c.text);
        CodePointCursor cursor(text.get(), static_cast<int32_t>(c.text.size()));
        const Walk walk = WalkForward(cursor);
        EXPECT_EQ(walk.codePoints, c.codePoints) << c.text;
        EXPECT_EQ(walk.positions, c.positions) << c.text;
        // Walking back visits the same starts.
        std::vector<int64_t> back;
        while (!cursor.IsAtStart()) {
            --cursor;
            back.insert(back.begin(), cursor.GetPosition());
        }
        EXPECT_EQ(back, c.positions) << c.text;
    }
}

TEST(HBasicStringInputIteratorTest, NeighbourCodePoints)
{
    const std::string source = "a\xC3\xA9\xE3\x81\x82";
    const auto text = ExactCopy(source);
    CodePointCursor cursor(text.get(), static_cast<int32_t>(source.size()));
    EXPECT_EQ(cursor.PeekPrevious(), 0u);
    EXPECT_EQ(cursor.PeekNext(), 0xE9u);
    ++cursor;
    EXPECT_EQ(cursor.PeekPrevious(), 'a');
    EXPECT_EQ(cursor.PeekNext(), 0x3042u);
    ++cursor;
    EXPECT_EQ(cursor.PeekPrevious(), 0xE9u);
    EXPECT_EQ(cursor.PeekNext(), 0u);
    ++cursor;
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.PeekPrevious(), 0x3042u);
    EXPECT_EQ(*cursor, 0u);
}

} // namespace
