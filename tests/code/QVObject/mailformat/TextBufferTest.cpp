/*
 * Checks a growable text buffer by calling its methods and comparing text, capacity, tags and the
 * bytes behind the text. The tests work on ScopedBuffer, which frees its storage on destruction,
 * so a failed expectation leaks nothing. A rule runs through many of them: the bytes from length
 * up to capacity stay zero after growing, shrinking or trimming. Table-driven cases cover
 * suffixes, replacement and token reading, where edge inputs decide the result.
 */
#include "QVObject/mailformat/TextBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A buffer that frees itself at the end of a test.
struct ScopedBuffer : TextBuffer {
    ScopedBuffer() { Init(); }
    // The length -1 has the text measured; tags 7 and 9 are marks that a later check can find
    // unchanged.
    explicit ScopedBuffer(const char* text) { Set(text, 7, 9, -1); }
    ~ScopedBuffer() { Free(); }
    std::string Text() const { return data != nullptr ? std::string(data, static_cast<size_t>(length)) : ""; }
    // Starts at length itself, so the terminator counts as part of the tail.
    bool TailIsZero() const
    {
        for (uint32_t i = static_cast<uint32_t>(length); i < capacity; ++i) {
            if (data[i] != '\0') {
                return false;
            }
        }
        return true;
    }
};

TEST(TextBufferTest, AppendGrowsByAtLeastOneKilobyte)
{
    ScopedBuffer small;
    small.Append("x", 1);
    // One character needs two bytes, yet an empty buffer grows to 1025; the 5000 characters below
    // exceed that step and get exactly 5001.
    EXPECT_EQ(small.capacity, 1025u);
    ScopedBuffer large;
    std::string text(5000, 'y');
    large.Append(text.c_str(), -1);
    EXPECT_EQ(large.capacity, 5001u);
    EXPECT_EQ(large.Text(), text);
    EXPECT_TRUE(large.TailIsZero());
}

TEST(TextBufferTest, AppendOfItsOwnTextSurvivesGrowth)
{
    ScopedBuffer buffer("abc");
    // The source lies in the buffer's own block. "abc" fills 4 bytes and the result needs 7, so
    // the block has to grow while its old text is still being read.
    buffer.Append(buffer.data, buffer.length);
    EXPECT_EQ(buffer.Text(), "abcabc");
}

TEST(TextBufferTest, AppendIgnoresNullAndEmptyMeasuredText)
{
    ScopedBuffer buffer;
    buffer.Append(nullptr, 3);
    buffer.Append("", -1);
    EXPECT_EQ(buffer.data, nullptr);
}

TEST(TextBufferTest, AssignKeepsTagsAndZeroFillsTheTail)
{
    ScopedBuffer buffer("a long first text");
    buffer.Assign("short", 1, 2, -1);
    EXPECT_EQ(buffer.Text(), "short");
    EXPECT_EQ(buffer.tag1, 1);
    EXPECT_EQ(buffer.tag2, 2);
    EXPECT_TRUE(buffer.TailIsZero());
    // Null with length 0 empties the text but still stores the new tags.
    buffer.Assign(nullptr, 3, 4, 0);
    EXPECT_EQ(buffer.length, 0);
    EXPECT_EQ(buffer.tag1, 3);
    EXPECT_TRUE(buffer.TailIsZero());
}

TEST(TextBufferTest, AssignOfPartOfItsOwnTextWhileGrowing)
{
    ScopedBuffer buffer("abcdef");
    // Capacity counts the terminator, so 3 bytes keep two characters, "ab". The Assign below then
    // copies one character from offset 1 of the same storage.
    buffer.SetCapacity(3);
    EXPECT_EQ(buffer.Text(), "ab");
    buffer.Assign(buffer.data + 1, 0, 0, 1);
    EXPECT_EQ(buffer.Text(), "b");
}

TEST(TextBufferTest, SetCapacityOnlyShrinks)
{
    ScopedBuffer buffer("abcdef");
    EXPECT_EQ(buffer.SetCapacity(100), 7u);
    EXPECT_EQ(buffer.SetCapacity(0), 0u);
    EXPECT_EQ(buffer.length, 0);
    buffer.Append("z", 1);
    EXPECT_EQ(buffer.Text(), "z");
    // The one-character Append after the release to 0 already made 1025 bytes, so reserving 50
    // changes nothing; 2000 is then taken exactly.
    EXPECT_EQ(buffer.Reserve(50), 1025u);
    EXPECT_EQ(buffer.Reserve(2000), 2000u);
    EXPECT_EQ(buffer.Text(), "z");
    EXPECT_TRUE(buffer.TailIsZero());
}

TEST(TextBufferTest, RemoveSuffix)
{
    // A null suffix removes a line feed. A suffix longer than the text, or one found only inside
    // it, leaves the text alone.
    struct Case {
        const char* text;
        const char* suffix;
        const char* expected;
    } cases[] = {
        {"line\n", nullptr, "line"},
        {"line\r\n", "\r\n", "line"},
        {"ab", "xab", "ab"},
        {"abc", "b", "abc"},
        {"", nullptr, ""},
    };
    for (const Case& c : cases) {
        ScopedBuffer buffer(c.text);
        buffer.RemoveSuffix(c.suffix);
        EXPECT_EQ(buffer.Text(), c.expected) << c.text;
        EXPECT_TRUE(buffer.TailIsZero());
    }
}

TEST(TextBufferTest, TrimAndCase)
{
    // Text of blanks only: trimming from the right has to stop at length 0.
    ScopedBuffer blanks("  \t ");
    blanks.TrimRight();
    EXPECT_EQ(blanks.length, 0);
    ScopedBuffer text(" \tMiXed 1\t ");
    text.TrimLeft();
    text.TrimRight();
    EXPECT_EQ(text.Text(), "MiXed 1");
    EXPECT_TRUE(text.TailIsZero());
    text.ToUpper();
    EXPECT_EQ(text.Text(), "MIXED 1");
    text.ToLower();
    EXPECT_EQ(text.Text(), "mixed 1");
}

TEST(TextBufferTest, ReplaceAllDoesNotRescan)
{
    // Output is never searched again: "aaaa" has two matches and gives "aa", where a rescan would
    // shrink it to "a". An empty search text changes nothing, and "xab" ends in the middle of a
    // possible match.
    struct Case {
        const char* text;
        const char* find;
        const char* replacement;
        const char* expected;
    } cases[] = {
        {"aaaa", "aa", "a", "aa"},
        {"a-b-c", "-", "--", "a--b--c"},
        {"abc", "", "x", "abc"},
        {"abcab", "ab", "", "c"},
        {"xab", "abc", "q", "xab"},
    };
    for (const Case& c : cases) {
        ScopedBuffer buffer(c.text);
        buffer.ReplaceAll(c.find, c.replacement);
        EXPECT_EQ(buffer.Text(), c.expected) << c.text;
        EXPECT_EQ(buffer.tag1, 7);
    }
}

std::vector<std::string> Tokens(const char* text, const char* delimiters)
{
    ScopedBuffer token;
    std::vector<std::string> tokens;
    const char* cursor = text;
    // NextToken advances the cursor and returns null at the end, which is the loop's only exit.
    while (token.NextToken(&cursor, delimiters) != nullptr) {
        tokens.push_back(token.Text());
    }
    return tokens;
}

TEST(TextBufferTest, NextTokenRespectsQuotes)
{
    using V = std::vector<std::string>;
    // Quotes are dropped only when they enclose the whole token, so d"e f"g keeps them. An
    // unclosed quote takes the rest of the text, and an escaped quote does not close. Blanks alone
    // give one empty token, empty text none.
    struct Case {
        const char* text;
        const char* delimiters;
        V expected;
    } cases[] = {
        {"a \"b c\" d\"e f\"g", nullptr, V{"a", "b c", "d\"e f\"g"}},
        {"   ", nullptr, V{""}},
        {"\"open rest", nullptr, V{"\"open rest"}},
        {"\"a\\\"b\" c", nullptr, V{"a\\\"b", "c"}},
        {"\"a\\\"", nullptr, V{"\"a\\\""}},
        {"x;y=\"1;2\";z", ";", V{"x", "y=\"1;2\"", "z"}},
        {"", nullptr, V{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tokens(c.text, c.delimiters), c.expected) << c.text;
    }
}

TEST(TextBufferTest, NextTokenLeavesNullCursorAlone)
{
    ScopedBuffer token("kept");
    const char* cursor = nullptr;
    EXPECT_EQ(token.NextToken(&cursor, nullptr), nullptr);
    EXPECT_EQ(token.NextToken(nullptr, nullptr), nullptr);
    EXPECT_EQ(token.Text(), "kept");
}

}  // namespace
