// Stored forms of values, dates and date-times: the exact bytes of each tag,
// round trips, object and unknown tags, and the length rules of text values.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

#include "StreamSettings.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HDatabaseBuffer.h"

namespace {

// The position after the write is the number of bytes written, so only those are taken from the
// buffer.
std::string Stored(const HValue& value)
{
    HDatabaseBuffer stream;
    value.Write(stream);
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// The check on remaining bytes does not stop the test, and it is not reached when Read throws, so
// the same helper serves the tests that expect an exception.
HValue ReadValue(const std::string& bytes)
{
    HDatabaseBuffer stream;
    stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
    HValue value;
    value.Read(stream);
    EXPECT_EQ(stream.GetRemaining(), 0) << "the value must consume its stored form exactly";
    return value;
}

HDate Date(int year, int month, int day)
{
    HDate date{};
    date.Set(year, month, day);
    return date;
}

HTime Time(int hour, int minute, int second, int hundredths)
{
    HTime time{};
    time.Set(hour, minute, second, hundredths);
    return time;
}



} // namespace

TEST(ValueStreamTest, EveryTagHasItsStoredBytes)
{
    struct Case {
        const char* name;
        HValue value;
        // Each stored form opens with a 32-bit little-endian tag, and the payload follows. For the
        // date 2023-02-26 that is tag 5, then E7 07 for 0x07E7 = 2023, 02 for the month and 1A for
        // day 26. A time takes one byte each for hour, minute, second and hundredths; a date and
        // time is the four date bytes followed by the four time bytes. The empty value is its tag
        // with no payload.
        std::string bytes;
    };
    Case cases[] = {
        {"empty", HValue(), std::string("\x00\x00\x00\x00", 4)},
        {"integer", HValue().SetInt(-2), std::string("\x01\x00\x00\x00\xFE\xFF\xFF\xFF", 8)},
        {"real", HValue().SetReal(1.0), std::string("\x02\x00\x00\x00\x00\x00\x00\x00\x00\x00\xF0\x3F", 12)},
        {"text", HValue().SetString("abc"), std::string("\x03\x00\x00\x00\x03\x00\xFE\xFF\x00\x00"
                                                        "abc",
                                                        13)},
        {"empty text", HValue().SetString(""), std::string("\x03\x00\x00\x00\x00\x00\xFE\xFF\x00\x00", 10)},
        {"time stamp", HValue().SetTimeStamp(0x01020304), std::string("\x04\x00\x00\x00\x04\x03\x02\x01", 8)},
        {"date", HValue().SetDate(Date(2023, 2, 26)), std::string("\x05\x00\x00\x00\xE7\x07\x02\x1A", 8)},
        {"no date", HValue().SetDate(HDate::None()), std::string("\x05\x00\x00\x00\x00\x80\xFF\xFF", 8)},
        {"time", HValue().SetTime(Time(12, 34, 56, 78)), std::string("\x06\x00\x00\x00\x0C\x22\x38\x4E", 8)},
        {"date and time", HValue().SetDateTime(HDateTime{Date(1999, 12, 31), Time(23, 59, 59, 99)}),
         std::string("\x07\x00\x00\x00\xCF\x07\x0C\x1F\x17\x3B\x3B\x63", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Stored(c.value), c.bytes);
        // Reads the expected bytes rather than those just written, so a fault in writing cannot
        // hide a matching one in reading.
        HValue back = ReadValue(c.bytes);
        EXPECT_EQ(back.GetTag(), c.value.GetTag());
        EXPECT_TRUE(back == c.value);
    }
}

TEST(ValueStreamTest, ExtremeNumbersRoundTrip)
{
    // The extremes use all 32 bits including the sign, for integers and time stamps alike.
    const int32_t ints[] = {INT32_MIN, INT32_MAX, 0};
    for (int32_t n : ints) {
        EXPECT_EQ(ReadValue(Stored(HValue().SetInt(n))).GetInt(), n);
        EXPECT_EQ(ReadValue(Stored(HValue().SetTimeStamp(n))).GetTimeStamp(), n);
    }
    // Exact comparison is right here: the eight bytes of the double are stored without any
    // conversion to text.
    EXPECT_EQ(ReadValue(Stored(HValue().SetReal(-1e308))).GetDouble(), -1e308);
}

TEST(ValueStreamTest, TextKeepsEveryByteOfItsString)
{
    std::string text("a\0b", 3);
    HValue value;
    // The length is passed explicitly because the text has a zero byte in the middle; all three
    // bytes count towards the stored length.
    value.SetString(text.data(), 3);
    EXPECT_EQ(Stored(value), std::string("\x03\x00\x00\x00\x03\x00\xFE\xFF\x00\x00", 10) + text);
}

TEST(ValueStreamTest, JapaneseTextRoundTrips)
{
    HValue back = ReadValue(Stored(HValue().SetString("予定表")));
    EXPECT_STREQ(back.GetText(), "予定表");
}

TEST(ValueStreamTest, ReadingReplacesTheValue)
{
    HDatabaseBuffer stream;
    HValue().SetInt(7).Write(stream);
    stream.Rewind();
    HValue value;
    // The value holds text before the read, so its tag and contents must both give way to the
    // integer.
    value.SetString("old text");
    value.Read(stream);
    EXPECT_EQ(value.GetTag(), HValue::kInteger);
    EXPECT_EQ(value.GetInt(), 7);
}

TEST(ValueStreamTest, ObjectValueIsStoredAsItsTagAlone)
{
    HValue object;
    // Even a null object gives the value the object tag, 0x1001, and nothing about the object
    // itself is stored.
    object.SetObject(nullptr);
    std::string bytes = Stored(object);
    EXPECT_EQ(bytes, std::string("\x01\x10\x00\x00", 4));
    EXPECT_EQ(ThrownCode<HFileException>([&] { ReadValue(bytes); }), 9);
    // The strict check comes first, since these settings apply to the reads that follow. The four
    // bytes that just threw 9 now give an empty value.
    StreamSettings lenient(false, -1);
    EXPECT_EQ(ReadValue(bytes).GetTag(), HValue::kEmpty);
}

TEST(ValueStreamTest, UnknownTagIsRefusedUnderStrictReading)
{
    // 0x63 is not among the tags tested above. Strict reading throws 9 for it, as for an object
    // tag, and lenient reading turns it into an empty value.
    std::string bytes("\x63\x00\x00\x00", 4);
    EXPECT_EQ(ThrownCode<HFileException>([&] { ReadValue(bytes); }), 9);
    StreamSettings lenient(false, -1);
    EXPECT_TRUE(ReadValue(bytes).IsEmpty());
}

TEST(ValueStreamTest, TextLengthRulesUnderStrictReading)
{
    // Eleven bytes of text, so a maximum of 10 is one short and a maximum of 11 fits exactly: the
    // limit itself is still allowed, and -1 means no limit.
    std::string eleven = Stored(HValue().SetString("0123456789A"));
    struct Case {
        bool strict;
        int32_t maximum;
        int expectedCode; // 0: read back whole
    } cases[] = {
        {true, 10, 3},
        {true, 0, 3},   // a maximum of 0 refuses every text, unlike plain strings
        {true, 11, 0},
        {true, -1, 0},
        {false, 10, 0}, // without strict reading no maximum applies
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maximum);
        // Made anew for each case, before the read that depends on it.
        StreamSettings settings(c.strict, c.maximum);
        if (c.expectedCode) {
            EXPECT_EQ(ThrownCode<HToolsException>([&] { ReadValue(eleven); }), c.expectedCode);
        } else {
            EXPECT_STREQ(ReadValue(eleven).GetText(), "0123456789A");
        }
    }
}

TEST(ValueStreamTest, ImpossibleTextLengthIsRefusedBeforeReading)
{
    // A text value announcing 0x8000001 bytes, with none of them present.
    std::string bytes("\x03\x00\x00\x00\x01\x00\xFE\xFF\x00\x08", 10);
    // The length is made of the low half 0x0001 and the high half 0x0800. Code 5 differs from the
    // 3 that a truncated payload gives below, so it shows that the length itself was refused, not
    // the lack of bytes.
    EXPECT_EQ(ThrownCode<HToolsException>([&] {
                  HDatabaseBuffer stream;
                  stream.LoadFrom(bytes.data(), static_cast<int32_t>(bytes.size()));
                  HValue().Read(stream);
              }),
              5);
}

TEST(ValueStreamTest, TruncatedPayloadUnderStrictReading)
{
    // A date needs four bytes after its tag and only the two of the year are there.
    std::string bytes("\x05\x00\x00\x00\xE7\x07", 6);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { ReadValue(bytes); }), 3);
}

TEST(ValueStreamTest, DatesAndDateTimesAreTheirRawBytes)
{
    HDatabaseBuffer stream;
    Date(2024, 2, 29).Write(stream);
    HDateTime{Date(1970, 1, 1), Time(0, 0, 0, 0)}.Write(stream);
    // Written directly, these have no tag in front: four bytes for the date and eight for the date
    // and time, twelve together.
    EXPECT_EQ(std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition())),
              std::string("\xE8\x07\x02\x1D\xB2\x07\x01\x01\x00\x00\x00\x00", 12));
    stream.Rewind();
    HDate date{};
    HDateTime dateTime{};
    date.Read(stream);
    dateTime.Read(stream);
    EXPECT_TRUE(date == Date(2024, 2, 29));
    EXPECT_EQ(dateTime.date.year, 1970);
}
