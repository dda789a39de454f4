// Tests of the string buffer: capacity rules, sharing between copies and the
// private copy made before every write, assignment from the string's own
// text, lengths that would cut a UTF-8 character, and the error cases.
#include "TXTools/strings/HBasicString.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "TXTools/process/HException.h"

#include "StringTestText.h"

namespace {

template <typename S>
int RefCount(const S& s)
{
    return s.GetHeader() != nullptr ? s.GetHeader()->refCount : 0;
}

template <typename S>
class StringBuffer : public ::testing::Test {};
using Instances = ::testing::Types<Utf8, Bytes>;
TYPED_TEST_SUITE(StringBuffer, Instances);

TYPED_TEST(StringBuffer, DefaultStringHasNoBufferAndReadsEmpty)
{
    const TypeParam s;
    ASSERT_NE(s.GetText(), nullptr);
    EXPECT_STREQ(s.GetText(), "");
    EXPECT_STREQ(static_cast<const char*>(s), "");
    EXPECT_EQ(s.GetText(), TypeParam().GetText());  // the one shared empty text
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ(s.GetByteLength(), 0);
    EXPECT_EQ(s.GetCapacity(), 0);
    EXPECT_EQ(s.GetHeader(), nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_FALSE(s.IsInBuffer(s.GetText()));
}

TYPED_TEST(StringBuffer, FreshCapacityIsLengthPlusTerminatorRoundedToEight)
{
    const struct {
        int length, capacity;
    } cases[] = {{1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}, {100, 104}};
    for (const auto& c : cases) {
        const std::string text(c.length, 'x');
        const TypeParam s(text.c_str());
        EXPECT_EQ(s.GetLength(), c.length);
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(s.GetHeader()->reserved, 0);
        EXPECT_EQ(RefCount(s), 1);
        EXPECT_EQ(s.GetText()[c.length], '\0');
    }
    EXPECT_EQ(Text(TypeParam("abcdef", 3)), "abc");
}

TYPED_TEST(StringBuffer, GrowingAssignDoublesTheCapacity)
{
    TypeParam s("abc");
    ASSERT_EQ(s.GetCapacity(), 8);
    s.Assign("0123456789012345678");  // 20 bytes with the terminator: 8 -> 16 -> 32
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(Text(s), "0123456789012345678");
    s.Assign("ab");  // fits: the buffer stays
    EXPECT_EQ(s.GetCapacity(), 32);
    EXPECT_EQ(Text(s), "ab");
}

TYPED_TEST(StringBuffer, CopyIntoStringWithoutBufferShares)
{
    const TypeParam source("shared text");
    TypeParam copy(source);
    EXPECT_EQ(copy.GetText(), source.GetText());
    EXPECT_EQ(RefCount(source), 2);
    TypeParam assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetText(), source.GetText());
    EXPECT_EQ(RefCount(source), 3);

    // A write to a sharer makes it private; the others keep the old text.
    copy.GetBuffer()[0] = 'S';
    EXPECT_EQ(Text(copy), "Shared text");
    EXPECT_EQ(Text(source), "shared text");
    EXPECT_EQ(copy.GetCapacity(), source.GetCapacity());
    EXPECT_EQ(RefCount(copy), 1);
    EXPECT_EQ(RefCount(source), 2);
    assigned.SetLength(6);
    EXPECT_EQ(Text(assigned), "shared");
    EXPECT_EQ(Text(source), "shared text");
    EXPECT_EQ(RefCount(source), 1);
}

TYPED_TEST(StringBuffer, CopyIntoStringWithBufferCopiesBytes)
{
    const TypeParam source("abc");
    TypeParam target(8);
    TypeParam emptied("x");
    emptied.Empty();  // an empty buffer still receives a byte copy
    for (TypeParam* t : {&target, &emptied}) {
        *t = source;
        EXPECT_NE(t->GetText(), source.GetText());
        EXPECT_EQ(Text(*t), "abc");
        EXPECT_EQ(RefCount(*t), 1);
    }
    EXPECT_EQ(RefCount(source), 1);
}

TYPED_TEST(StringBuffer, CopyOfEmptyString)
{
    TypeParam empty("x");
    empty.Empty();
    TypeParam noBuffer;
    noBuffer = empty;  // no sharing of an empty buffer
    EXPECT_EQ(noBuffer.GetHeader(), nullptr);
    TypeParam copied(empty);
    EXPECT_EQ(copied.GetHeader(), nullptr);

    TypeParam target("text");
    const int capacity = target.GetCapacity();
    target = TypeParam();  // a string without buffer empties the target, which keeps its buffer
    EXPECT_TRUE(target.IsEmpty());
    EXPECT_EQ(target.GetCapacity(), capacity);

    TypeParam self("self");
    self = *&self;
    EXPECT_EQ(Text(self), "self");
    EXPECT_EQ(RefCount(self), 1);
}

TYPED_TEST(StringBuffer, AssignFromOwnBuffer)
{
    TypeParam s("abcdef");
    s.Assign(s.GetText() + 3);  // its own second half
    EXPECT_EQ(Text(s), "def");
    EXPECT_EQ(s.GetCapacity(), 8);

    TypeParam t("abcdef");
    t.Assign(t.GetText(), 3);
    EXPECT_EQ(Text(t), "abc");

    TypeParam u("abcdef");
    const char* before = u.GetText();
    u.Assign(u.GetText(), 6);  // the same text: nothing happens
    EXPECT_EQ(u.GetText(), before);

    // Assigning from the shared buffer leaves the other sharer intact.
    TypeParam a("0123456789");
    TypeParam b(a);
    a.Assign(a.GetText() + 5, 3);
    EXPECT_EQ(Text(a), "567");
    EXPECT_EQ(Text(b), "0123456789");
    EXPECT_EQ(RefCount(b), 1);
}

TYPED_TEST(StringBuffer, AssignOfEmptyTextKeepsTheBuffer)
{
    TypeParam s("abc");
    for (const char* text : {static_cast<const char*>(nullptr), "", "\0abc"}) {
        s.Assign("abc");
        s.Assign(text);
        EXPECT_TRUE(s.IsEmpty());
        EXPECT_EQ(s.GetCapacity(), 8);
    }
    s.Assign("abc", 0);
    EXPECT_TRUE(s.IsEmpty());
    s.Assign(nullptr, 4);
    EXPECT_TRUE(s.IsEmpty());
    TypeParam none;
    none.Assign("");
    EXPECT_EQ(none.GetHeader(), nullptr);
}

TYPED_TEST(StringBuffer, ReserveAndCapacityConstructor)
{
    TypeParam reserved(8);
    EXPECT_EQ(reserved.GetCapacity(), 8);
    EXPECT_EQ(reserved.GetLength(), 0);
    std::memcpy(reserved.GetBuffer(), "1234567", 7);
    reserved.SetLength(7);  // 8 bytes hold 7 bytes of text
    EXPECT_EQ(Text(reserved), "1234567");
    EXPECT_THROW(reserved.SetLength(8), HInvalidArgumentException);
    EXPECT_EQ(Text(reserved), "1234567");

    TypeParam s("abc");
    s.Reserve(100);  // grows by doubling and keeps the text
    EXPECT_EQ(s.GetCapacity(), 128);
    EXPECT_EQ(Text(s), "abc");
    TypeParam fresh;
    fresh.Reserve(100);
    EXPECT_EQ(fresh.GetCapacity(), 104);
    TypeParam zero;
    zero.Reserve(0);  // counts as 1
    EXPECT_EQ(zero.GetCapacity(), 8);
}

TYPED_TEST(StringBuffer, GetBufferAndReleaseBuffer)
{
    TypeParam s;
    char* data = s.GetBuffer(10);
    EXPECT_GE(s.GetCapacity(), 11);
    std::strcpy(data, "hello");
    s.ReleaseBuffer();
    EXPECT_EQ(Text(s), "hello");
    s.GetBuffer(3);
    s.ReleaseBuffer(3);
    EXPECT_EQ(Text(s), "hel");

    TypeParam none;
    EXPECT_STREQ(none.GetBuffer(), "");
    EXPECT_EQ(none.GetBuffer(), none.GetText());
    none.ReleaseBuffer();
    EXPECT_EQ(none.GetHeader(), nullptr);
    EXPECT_THROW(none.ReleaseBuffer(1), HInvalidArgumentException);

    // GetBuffer (length) keeps the text and makes a shared buffer private.
    TypeParam a("keep");
    TypeParam b(a);
    a.GetBuffer(20)[4] = '!';
    a.ReleaseBuffer(5);
    EXPECT_EQ(Text(a), "keep!");
    EXPECT_EQ(Text(b), "keep");
}

TYPED_TEST(StringBuffer, SetLengthErrorsChangeNothing)
{
    TypeParam s("abcdef");
    for (int bad : {-1, 8, 9, INT_MAX}) {
        try {
            s.SetLength(bad);
            ADD_FAILURE() << bad;
        } catch (const HInvalidArgumentException& e) {
            EXPECT_EQ(e.GetSourceFile(), nullptr);
        }
        EXPECT_EQ(Text(s), "abcdef");
    }
    s.SetLength(7);  // within the capacity: the byte behind the old end joins
    EXPECT_EQ(s.GetLength(), 7);
    TypeParam none;
    none.SetLength(0);
    EXPECT_EQ(none.GetHeader(), nullptr);
    EXPECT_THROW(none.SetLength(1), HInvalidArgumentException);
}

TYPED_TEST(StringBuffer, EmptyAndRelease)
{
    TypeParam s("abc");
    s.Empty();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(s.GetCapacity(), 8);
    EXPECT_EQ(s.GetText()[0], '\0');
    TypeParam t("abc");
    TypeParam u(t);
    t.Release();
    EXPECT_EQ(t.GetHeader(), nullptr);
    EXPECT_EQ(RefCount(u), 1);
    EXPECT_EQ(Text(u), "abc");
    u.FreeBuffer();
    EXPECT_EQ(u.GetHeader(), nullptr);
    u.Release();  // twice is harmless
}

TYPED_TEST(StringBuffer, GetAtCoversTheWholeCapacity)
{
    const TypeParam s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s.GetAt(3), '\0');
    EXPECT_NO_THROW(s.GetAt(7));
    for (int bad : {-1, 8}) {
        try {
            s.GetAt(bad);
            ADD_FAILURE() << bad;
        } catch (const HInvalidArgumentException& e) {
            EXPECT_EQ(e.GetSourceFile(), nullptr);
        }
    }
    EXPECT_THROW(TypeParam().GetAt(0), HInvalidArgumentException);
    EXPECT_TRUE(s.IsInBuffer(s.GetText() + 7));
    EXPECT_FALSE(s.IsInBuffer(s.GetText() + 8));
    EXPECT_FALSE(s.IsInBuffer(s.GetText() - 1));
}

TYPED_TEST(StringBuffer, ImpossibleSizesThrowBadAllocAndKeepTheText)
{
    TypeParam s("abc");
    for (int size : {INT_MAX, INT_MAX - 8}) {
        try {
            s.Reserve(size);
            ADD_FAILURE() << size;
        } catch (const HBadAllocException& e) {
            EXPECT_EQ(e.GetSourceFile(), nullptr);
        }
        EXPECT_EQ(Text(s), "abc");
    }
    EXPECT_THROW(s.GetBuffer(INT_MAX), HBadAllocException);
    EXPECT_EQ(Text(s), "abc");
}

TEST(StringBufferUtf8, SetLengthNeverCutsACharacter)
{
    // "aあb": a, E3 81 82, b
    const struct {
        int length, result;
    } cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 4}, {5, 5}, {0, 0}};
    for (const auto& c : cases) {
        Utf8 s("a\xE3\x81\x82" "b");
        s.SetLength(c.length);
        EXPECT_EQ(s.GetLength(), c.result) << c.length;
        EXPECT_EQ(s.GetText()[s.GetLength()], '\0');
    }
    Utf8 s("a\xE3\x81\x82" "b");
    s.ReleaseBuffer(3);
    EXPECT_EQ(s.GetLength(), 1);
}

TEST(StringBufferBytes, SetLengthCutsAtExactBytes)
{
    Bytes s("a\xE3\x81\x82" "b");
    s.SetLength(2);
    EXPECT_EQ(Text(s), "a\xE3");
}

// A byte string may begin with a zero byte; copying it into a string that
// already has a buffer must not lose its bytes.
TEST(StringBufferBytes, CopyKeepsLeadingZeroByte)
{
    Bytes source;
    std::memcpy(source.GetBuffer(3), "\0xy", 3);
    source.ReleaseBuffer(3);
    Bytes target("old");
    target = source;
    EXPECT_EQ(Text(target), std::string("\0xy", 3));
    Bytes fresh(source);
    EXPECT_EQ(Text(fresh), std::string("\0xy", 3));
}

// With a length, the byte instance takes the bytes even when the first is a
// zero; the UTF-8 instance reads such a text as empty.
TEST(StringBufferBytes, AssignWithLengthKeepsLeadingZeroByte)
{
    Bytes bytes("old");
    bytes.Assign("\0abc", 4);
    EXPECT_EQ(Text(bytes), std::string("\0abc", 4));
    Bytes fresh("\0abc", 4);
    EXPECT_EQ(fresh.GetLength(), 4);
    Utf8 text("old");
    text.Assign("\0abc", 4);
    EXPECT_TRUE(text.IsEmpty());
}

}  // namespace
