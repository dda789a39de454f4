// The store stream: exact bytes of every primitive, round trips, the two
// string forms, short data under strict and lenient reading, growth and the
// borrowed-memory rules.
#include "objects/store/HDatabaseBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "StreamSettings.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"

namespace {

// Takes the bytes from the start up to the cursor, so it gives the whole record only while the
// cursor stands at the end of what was written. The explicit length keeps zero bytes in the
// result.
std::string Written(const HDatabaseBuffer& stream)
{
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// A stream that reads over a copy of the given bytes.
void Load(HDatabaseBuffer& stream, const std::string& bytes)
{
    stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// Reads one string through a new stream and builds the result from its length, not from a
// terminator, so text such as "a\0b" comes back with all three bytes. What ReadString throws
// passes through to the caller.
std::string ReadBack(const std::string& bytes)
{
    HDatabaseBuffer stream;
    Load(stream, bytes);
    HBasicString<> out;
    stream.ReadString(out);
    return std::string(out.GetText(), static_cast<size_t>(out.GetLength()));
}


} // namespace

// Fixes the stored format byte by byte; a change here would make existing records unreadable. The
// sizes add up to 2 + 4 + 4 + 8 + 2 = 20, and the length is passed to the expected string because
// it would otherwise end at the first zero byte.
TEST(HDatabaseBufferTest, NumbersAreLittleEndianWithoutPadding)
{
    HDatabaseBuffer stream;
    stream.WriteShort(static_cast<int16_t>(0x1234));
    stream.WriteInt(-2);
    stream.WriteDWord(0xA1B2C3D4u);
    stream.WriteDouble(1.0);
    stream.WriteBytes("xy", 2);
    EXPECT_EQ(Written(stream), std::string("\x34\x12"
                                           "\xFE\xFF\xFF\xFF"
                                           "\xD4\xC3\xB2\xA1"
                                           "\x00\x00\x00\x00\x00\x00\xF0\x3F"
                                           "xy",
                                           20));
}

// The header is the low half of the length, the marker bytes FE FF, then the high half, each half
// low byte first. For 0x12345 the low half 0x2345 gives 45 23 and the high half 1 gives 01 00. The
// case 0xFFFF is the last length whose high half is zero.
TEST(HDatabaseBufferTest, StringHeaderCarriesLengthHalvesAroundTheMarker)
{
    struct Case {
        size_t length;
        std::string header;
    } cases[] = {
        {0, std::string("\x00\x00\xFE\xFF\x00\x00", 6)},
        {3, std::string("\x03\x00\xFE\xFF\x00\x00", 6)},
        {0xFFFF, std::string("\xFF\xFF\xFE\xFF\x00\x00", 6)},
        {0x12345, std::string("\x45\x23\xFE\xFF\x01\x00", 6)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'a');
        HDatabaseBuffer stream;
        EXPECT_EQ(stream.WriteString(text.data(), static_cast<int32_t>(text.size())), 1);
        std::string bytes = Written(stream);
        ASSERT_EQ(bytes.size(), 6 + c.length);
        EXPECT_EQ(bytes.substr(0, 6), c.header);
        EXPECT_EQ(ReadBack(bytes), text);
    }
}

// A length of -1 makes WriteString measure the text up to its terminator. The expected literal is
// split before "abc" because a and b are hex digits and would otherwise be taken into the \x00
// escape.
TEST(HDatabaseBufferTest, AbcIsWrittenAsNineBytes)
{
    HDatabaseBuffer stream;
    stream.WriteString("abc", -1);
    EXPECT_EQ(Written(stream), std::string("\x03\x00\xFE\xFF\x00\x00"
                                           "abc",
                                           9));
}

// A null pointer with length -1 must not be measured; it is stored as a header with length zero
// and no text, just like "".
TEST(HDatabaseBufferTest, NullTextIsTheEmptyString)
{
    HDatabaseBuffer stream;
    stream.WriteString(nullptr, -1);
    EXPECT_EQ(Written(stream), std::string("\x00\x00\xFE\xFF\x00\x00", 6));
}

TEST(HDatabaseBufferTest, NumbersRoundTrip)
{
    const int16_t shorts[] = {0, 1, -1, INT16_MAX, INT16_MIN};
    const int32_t ints[] = {0, 1, -1, INT32_MAX, INT32_MIN};
    const uint32_t dwords[] = {0, 1, 0x80000000u, UINT32_MAX};
    // The list holds both zeros, the smallest denormal and infinity, values that a conversion
    // through text or a narrower type could change.
    const double doubles[] = {0.0, -0.0, 1.5, -2.25e-300, std::numeric_limits<double>::max(),
                              std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::infinity()};
    HDatabaseBuffer stream;
    for (int16_t v : shorts)
        stream.WriteShort(v);
    for (int32_t v : ints)
        stream.WriteInt(v);
    for (uint32_t v : dwords)
        stream.WriteDWord(v);
    for (double v : doubles)
        stream.WriteDouble(v);
    stream.WriteDouble(std::numeric_limits<double>::quiet_NaN());

    HDatabaseBuffer in;
    // The reader borrows the writer's storage, so the writer must stay alive and must not grow
    // while the values are read back.
    in.AttachMemory(stream.GetBuffer(), stream.GetPosition());
    for (int16_t v : shorts)
        EXPECT_EQ(in.ReadShort(), v);
    for (int32_t v : ints)
        EXPECT_EQ(in.ReadInt(), v);
    for (uint32_t v : dwords)
        EXPECT_EQ(in.ReadDWord(), v);
    for (double v : doubles) {
        double got = in.ReadDouble();
        // Comparing the bytes tells -0.0 from 0.0, which == treats as equal. NaN is never equal to
        // itself, so it is checked apart with isnan.
        EXPECT_EQ(std::memcmp(&got, &v, sizeof got), 0) << v;
    }
    EXPECT_TRUE(std::isnan(in.ReadDouble()));
    // Nothing left over proves that each read took exactly as many bytes as its write had stored.
    EXPECT_EQ(in.GetRemaining(), 0);
}

TEST(HDatabaseBufferTest, StringsRoundTrip)
{
    // The text with a zero byte needs its explicit length of 3. The 70000-byte text is longer than
    // 0xFFFF, so its length comes back right only if the reader joins both halves of the header.
    const std::string texts[] = {
        "", "a", "日本語のテキスト", "tab\tand\nline", std::string("a\0b", 3), std::string(70000, 'z'),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        HDatabaseBuffer stream;
        stream.WriteString(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(ReadBack(Written(stream)), text);
    }
}

// The length counts bytes, not characters: each of the two characters takes three bytes in UTF-8,
// so the header says 6.
TEST(HDatabaseBufferTest, StringOfHBasicStringWritesItsBytes)
{
    HBasicString<> text("漢字");
    HDatabaseBuffer stream;
    stream.WriteString(text);
    EXPECT_EQ(Written(stream), std::string("\x06\x00\xFE\xFF\x00\x00", 6) + "漢字");
}

// Writing stores the bytes as they are, and the repair happens in ReadString. Each bad byte
// becomes one U+FFFD (EF BF BD), so the two bytes C0 AF give two of them. A repaired text can thus
// be longer than the stored one.
TEST(HDatabaseBufferTest, MalformedUTF8IsRepairedOnReading)
{
    struct Case {
        std::string stored;
        std::string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         "a\xEF\xBF\xBD"
         "b"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // over-long "/"
        {"ok", "ok"},
    };
    for (const Case& c : cases) {
        HDatabaseBuffer stream;
        stream.WriteString(c.stored.data(), static_cast<int32_t>(c.stored.size()));
        EXPECT_EQ(ReadBack(Written(stream)), c.expected);
    }
}

// The older form is a plain four-byte length followed by the text, without a marker. The two forms
// can be told apart because FE FF in the third and fourth byte, read as part of such a length,
// would make it negative.
TEST(HDatabaseBufferTest, LegacyStringsAreDecoded)
{
    // Builds the older form by hand: the length goes out low byte first, so five bytes of text
    // start with 05 00 00 00.
    auto legacy = [](const std::string& bytes) {
        std::string out(4, '\0');
        uint32_t n = static_cast<uint32_t>(bytes.size());
        for (int i = 0; i < 4; ++i)
            out[static_cast<size_t>(i)] = static_cast<char>(n >> (8 * i));
        return out + bytes;
    };
    // Older text is Shift_JIS and may hold decimal or hexadecimal character references; both turn
    // into UTF-8. For example 12354 is 0x3042, so "&#12354;" and "&#x3042;" give the same three
    // bytes. One string may mix both kinds, as the snowman case does.
    struct Case {
        std::string stored;
        std::string expected;
    } cases[] = {
        {"A&#66;", "AB"},
        {"&#12354;", "\xE3\x81\x82"},
        {"&#x3042;x", "\xE3\x81\x82x"},
        {"\x93\xFA\x96\x7B", "日本"},
        {"\x93\xFA&#9731;", "日☃"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(ReadBack(legacy(c.stored)), c.expected);
    }
}

TEST(HDatabaseBufferTest, LegacyTextWithZeroBytesRewritesAlikeEveryTime)
{
    // Read, written back in the current form, read and written again: the
    // first rewrite must already be the lasting one, for plain strings and
    // for text values alike.
    auto legacy = [](const std::string& bytes) {
        HDatabaseBuffer stream;
        stream.WriteInt(static_cast<int32_t>(bytes.size()));
        stream.WriteBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
        return Written(stream);
    };
    auto rewriteString = [](const std::string& bytes) {
        HDatabaseBuffer in;
        Load(in, bytes);
        HBasicString<> text;
        in.ReadString(text);
        HDatabaseBuffer out;
        out.WriteString(text);
        return Written(out);
    };
    // Does the same through HValue, whose stored form puts a type number before the string, so
    // that its own path for text is held to the same rule.
    auto rewriteValue = [](const std::string& bytes) {
        HDatabaseBuffer in;
        Load(in, bytes);
        HValue value;
        value.Read(in);
        HDatabaseBuffer out;
        value.Write(out);
        return Written(out);
    };
    // The type number that HValue::Read expects first; it is placed before each older string to
    // make a complete stored value.
    HDatabaseBuffer tag;
    tag.WriteInt(HValue::kString);
    // Zero bytes stand at the start, in the middle, alone, and as the reference "&#0;". The
    // explicit lengths are needed because a literal would otherwise end at its first zero byte.
    for (const std::string& stored : {std::string("\0abc", 4), std::string("\0\x93\xFA", 3), std::string("ab\0c", 4),
                                      std::string("\0", 1), std::string("&#0;x", 5)}) {
        SCOPED_TRACE(stored);
        const std::string once = rewriteString(legacy(stored));
        // Only stability is asked for: the first rewrite may differ from the older bytes, but
        // reading and writing its result once more must give identical bytes.
        EXPECT_EQ(rewriteString(once), once);
        const std::string valueOnce = rewriteValue(Written(tag) + legacy(stored));
        EXPECT_EQ(rewriteValue(valueOnce), valueOnce);
    }
}

// Four FF bytes are the length -1. It must give an empty string, neither being used as a huge
// unsigned size nor taking in the "abc" behind it.
TEST(HDatabaseBufferTest, LegacyLengthOfZeroOrBelowIsEmpty)
{
    EXPECT_EQ(ReadBack(std::string("\x00\x00\x00\x00", 4)), "");
    EXPECT_EQ(ReadBack(std::string("\xFF\xFF\xFF\xFF"
                                   "abc",
                                   7)),
              "");
}

// Under strict reading the read throws before the checks inside the lambdas are reached, so those
// checks describe the lenient results: numbers are 0, ReadBytes leaves its target untouched, and
// ReadString empties its own.
TEST(HDatabaseBufferTest, ShortDataThrowsUnderStrictReading)
{
    struct Case {
        const char* name;
        std::function<void(HDatabaseBuffer&)> read;
    } cases[] = {
        {"short", [](HDatabaseBuffer& s) { EXPECT_EQ(s.ReadShort(), 0); }},
        {"int", [](HDatabaseBuffer& s) { EXPECT_EQ(s.ReadInt(), 0); }},
        {"dword", [](HDatabaseBuffer& s) { EXPECT_EQ(s.ReadDWord(), 0u); }},
        {"double", [](HDatabaseBuffer& s) { EXPECT_EQ(s.ReadDouble(), 0.0); }},
        {"bytes", [](HDatabaseBuffer& s) {
             char out[8] = "keep";
             s.ReadBytes(out, 8);
             EXPECT_STREQ(out, "keep");
         }},
        {"string", [](HDatabaseBuffer& s) {
             HBasicString<> out("keep");
             s.ReadString(out);
             EXPECT_STREQ(out.GetText(), "");
         }},
    };
    // One byte is too few for every kind; for the string the length field
    // announces more bytes than the record holds.
    const std::string truncated[] = {"\x01", std::string("\x05\x00\xFE\xFF\x00\x00"
                                                         "ab",
                                                         8)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The string case takes the record whose header announces 5 bytes while only 2 follow; the
        // other kinds take the single byte.
        const std::string& bytes = std::strcmp(c.name, "string") == 0 ? truncated[1] : truncated[0];
        {
            HDatabaseBuffer stream;
            Load(stream, bytes);
            EXPECT_EQ(ThrownCode<HToolsException>([&] { c.read(stream); }), 3);
        }
        {
            // The first argument turns strict reading off, and the object must stay in scope for
            // as long as the lenient reads run.
            StreamSettings lenient(false, -1);
            HDatabaseBuffer stream;
            Load(stream, bytes);
            int32_t before = stream.GetRemaining();
            c.read(stream);
            // An unmoved cursor is required only of the fixed-size reads; where a failed string
            // read leaves the cursor is not fixed here.
            if (std::strcmp(c.name, "string") != 0) {
                EXPECT_EQ(stream.GetRemaining(), before) << "the cursor must not move";
            }
        }
    }
}

// A failed read takes nothing, even when it throws, so the same stream can go on with a smaller
// read. The bytes 61 62 then give 0x6261, and the "c" stays unread.
TEST(HDatabaseBufferTest, IntWithThreeBytesLeft)
{
    HDatabaseBuffer stream;
    Load(stream, "abc");
    EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.ReadInt(); }), 3);
    StreamSettings lenient(false, -1);
    EXPECT_EQ(stream.ReadInt(), 0);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.ReadShort(), static_cast<int16_t>(0x6261));
}

// The limit counts the text without its header: ten bytes pass and take 6 + 10 = 16 in the stream.
// The check has to come before the header is written, or a refused string would leave half a
// record behind.
TEST(HDatabaseBufferTest, MaximumStringLengthRefusesLongerStrings)
{
    StreamSettings limited(true, 10);
    HDatabaseBuffer stream;
    EXPECT_EQ(stream.WriteString("0123456789", -1), 1);
    // An 11-byte string is never stored as something else: the write throws.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.WriteString("0123456789A", -1); }), 5);
    EXPECT_EQ(stream.GetPosition(), 16) << "nothing of the refused string is written";
    EXPECT_EQ(ReadBack(Written(stream)), "0123456789");
}

TEST(HDatabaseBufferTest, MaximumStringLengthRefusesLongerStoredStrings)
{
    // The record is written before a limit is in force, since the same write under a maximum of 10
    // would throw.
    HDatabaseBuffer writer;
    writer.WriteString("0123456789A", -1);
    std::string bytes = Written(writer);
    {
        StreamSettings limited(true, 10);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { ReadBack(bytes); }), 3);
    }
    {
        StreamSettings limited(false, 10);
        // Under lenient reading a string over the limit comes back empty, not cut to its first ten
        // bytes.
        EXPECT_EQ(ReadBack(bytes), "");
    }
    {
        StreamSettings noLimit(true, 0); // 0 is no maximum for plain strings
        EXPECT_EQ(ReadBack(bytes), "0123456789A");
    }
}

// The first write takes 4096 bytes. Then 4 + 4093 = 4097 is one byte too many, so the capacity
// doubles to 8192. For 20000 the next doubling, 16384, is still too small, and growth ends at
// 32768.
TEST(HDatabaseBufferTest, GrowthDoublesIn4096ByteUnits)
{
    HDatabaseBuffer stream;
    EXPECT_EQ(stream.GetCapacity(), 0);
    stream.WriteInt(1);
    EXPECT_EQ(stream.GetCapacity(), 4096);
    std::string block(4093, 'x');
    stream.WriteBytes(block.data(), static_cast<int32_t>(block.size()));
    EXPECT_EQ(stream.GetCapacity(), 8192);
    EXPECT_EQ(stream.GetPosition(), 4097);
    stream.Grow(20000);
    EXPECT_EQ(stream.GetCapacity(), 32768);
    EXPECT_EQ(stream.GetPosition(), 4097) << "growing keeps the cursor's offset";
    // The new storage must also hold the old contents; these bytes follow the four of the integer.
    EXPECT_EQ(Written(stream).substr(4, 3), "xxx");
}

// With its header the first record needs 5006 bytes, so the storage has already grown once. Rewind
// moves the cursor back without clearing, and the old bytes behind it do not count as part of the
// new record.
TEST(HDatabaseBufferTest, RewindKeepsTheStorageForTheNextRecord)
{
    HDatabaseBuffer stream;
    stream.WriteString(std::string(5000, 'q').c_str(), -1);
    char* storage = stream.GetBuffer();
    int32_t capacity = stream.GetCapacity();
    stream.Rewind();
    stream.WriteInt(7);
    EXPECT_EQ(stream.GetBuffer(), storage);
    EXPECT_EQ(stream.GetCapacity(), capacity);
    EXPECT_EQ(Written(stream), std::string("\x07\x00\x00\x00", 4));
}

// 128 MiB is 0x8000000, so the first request is one byte over. In the second, the six header bytes
// added to 0x7FFFFFFF do not fit a signed 32-bit number, and the refusal must not depend on that
// sum. A refused request leaves the stream without storage.
TEST(HDatabaseBufferTest, CapacityAbove128MiBIsRefused)
{
    HDatabaseBuffer stream;
    EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.Grow(0x8000001); }), 5);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.WriteString(nullptr, 0x7FFFFFFF); }), 5);
    EXPECT_EQ(stream.GetCapacity(), 0);
}

// The record is const and belongs to the test. After ReadInt the cursor stands at its end, so
// WriteInt would need more room and throws code 1 instead of reallocating foreign memory. Free
// only lets go of the pointer.
TEST(HDatabaseBufferTest, BorrowedMemoryIsReadButNeverGrownOrFreed)
{
    const char record[] = "\x2A\x00\x00\x00";
    HDatabaseBuffer stream;
    stream.AttachMemory(record, 4);
    EXPECT_TRUE(stream.IsBorrowed());
    EXPECT_EQ(stream.ReadInt(), 42);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.WriteInt(1); }), 1);
    stream.Free();
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(record[0], '\x2A');
}

// Allocate drops the borrowed memory and starts with storage of its own. The second call asks for
// less than is already there, and still the 9 written before must be gone.
TEST(HDatabaseBufferTest, AllocateGivesZeroedOwnedStorage)
{
    const char record[] = "abcd";
    HDatabaseBuffer stream;
    stream.AttachMemory(record, 4);
    stream.Allocate(16);
    EXPECT_FALSE(stream.IsBorrowed());
    EXPECT_EQ(stream.GetCapacity(), 16);
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(std::string(stream.GetBuffer(), 16), std::string(16, '\0'));
    stream.WriteDWord(9);
    stream.Allocate(8);
    EXPECT_EQ(std::string(stream.GetBuffer(), 8), std::string(8, '\0'));
}

// The source is changed after loading; the first number is still 1 and not 9, so callers may free
// or reuse their bytes at once.
TEST(HDatabaseBufferTest, LoadFromCopiesAndLeavesTheCursorAtTheStart)
{
    std::string bytes("\x01\x00\x02\x00", 4);
    HDatabaseBuffer stream;
    Load(stream, bytes);
    bytes[0] = '\x09';
    EXPECT_EQ(stream.GetPosition(), 0);
    EXPECT_EQ(stream.ReadShort(), 1);
    EXPECT_EQ(stream.ReadShort(), 2);
}

// A record can start with a placeholder and get its length once the rest is written. The cursor
// stays at 4 + 6 + 1 = 11, so later writes still go to the end.
TEST(HDatabaseBufferTest, PatchLengthOverwritesTheFirstFourBytes)
{
    HDatabaseBuffer stream;
    stream.WriteInt(0);
    stream.WriteString("x", -1);
    stream.PatchLength(0x01020304);
    EXPECT_EQ(Written(stream).substr(0, 4), "\x04\x03\x02\x01");
    EXPECT_EQ(stream.GetPosition(), 11);
}

// The counted ids read in one pass answer what one ReadDWord per counted
// entry answers: the ids, where the cursor stops and whether strict reading
// throws, also for a count that the bytes do not fill.
TEST(HDatabaseBufferTest, CountedDWordsReadAsOneReadPerEntry)
{
    // The count is independent of the three ids that follow it. With count 5 and the tail "ab"
    // there are 4 + 12 + 2 = 18 bytes: three whole ids, then two bytes that are too few for a
    // fourth.
    const auto ids = [](int32_t count, const std::string& tail) {
        std::string bytes(reinterpret_cast<const char*>(&count), 4);
        for (uint32_t id : {7u, 0x01020304u, 9u})
            bytes.append(reinterpret_cast<const char*>(&id), 4);
        return bytes + tail;
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"count as the ids", ids(3, "")},
        {"count below the ids", ids(2, "")},
        {"count past the ids", ids(5, "")},
        {"count past the ids, a cut-off id", ids(5, "ab")},
        {"zero count", ids(0, "")},
        {"negative count", ids(-4, "")},
        {"no count", "ab"},
        {"nothing", ""},
    };
    for (bool strict : {true, false}) {
        StreamSettings settings(strict, -1);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (strict ? ", strict" : ", lenient"));
            // The entry-by-entry read is the reference, and its result is not spelled out. A
            // change to ReadCountedEntries therefore changes what ReadCountedDWords has to match.
            HDatabaseBuffer expected;
            Load(expected, c.bytes);
            std::vector<uint32_t> one{42};
            const int expectedCode = ThrownCode<HToolsException>(
                [&] { expected.ReadCountedEntries([&] { one.push_back(expected.ReadDWord()); }); });
            HDatabaseBuffer stream;
            Load(stream, c.bytes);
            // Both vectors start with 42, which shows that the ids are appended and earlier
            // contents stay.
            std::vector<uint32_t> bulk{42};
            EXPECT_EQ(ThrownCode<HToolsException>([&] { stream.ReadCountedDWords(bulk); }), expectedCode);
            // This is compared after a throw as well, so the ids delivered before the data ran out
            // must be the same in both ways of reading.
            EXPECT_EQ(bulk, one);
            EXPECT_EQ(stream.GetPosition(), expected.GetPosition());
        }
    }
}
