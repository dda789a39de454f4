// Record framing: the envelope bytes, the length patched after the payload,
// refusal of damaged envelopes, and a record decoded by an independent
// reader (fixtures/read_record.py, Python's struct and codecs).
#include "objects/store/StoredRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "RecordReader.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HDatabaseBuffer.h"

namespace {

// A record is built by BeginRecord, the payload writes and EndRecord, in that order, because the
// length is known only at the end. The tests then look at the raw bytes, read them back through
// ReadRecordEnvelope or hand them to the Python reader. Records contain zero bytes, so this helper
// copies by stream position and not up to a terminator.
std::string Written(const HDatabaseBuffer& stream)
{
    return std::string(stream.GetBuffer(), static_cast<size_t>(stream.GetPosition()));
}

// A record of a general stored object: properties, children, relations.
void WritePayload(HDatabaseBuffer& stream)
{
    HDate date{};
    date.Set(2024, 2, 29);
    // The count precedes the entries and has to match the five name and value pairs below; one
    // pair more needs a 6 here and an addition to the expected JSON.
    stream.WriteInt(5);
    stream.WriteString("Title", -1);
    HValue().SetString("週報 № 7").Write(stream);
    stream.WriteString("Count", -1);
    HValue().SetInt(-42).Write(stream);
    stream.WriteString("Ratio", -1);
    HValue().SetReal(0.25).Write(stream);
    stream.WriteString("Due", -1);
    HValue().SetDate(date).Write(stream);
    stream.WriteString("Stamp", -1);
    HValue().SetTimeStamp(1700000000).Write(stream);
    // One child follows: its name and the id 12.
    stream.WriteInt(1);
    stream.WriteString("Folder", -1);
    stream.WriteDWord(12);
    // One relation follows: a name, the id 3, a second name, a number and a value, here a default
    // HValue that reads as empty.
    stream.WriteInt(1);
    stream.WriteString("Owner", -1);
    stream.WriteDWord(3);
    stream.WriteString("Members", -1);
    stream.WriteInt(1);
    HValue().Write(stream);
}

} // namespace

TEST(StoredRecordTest, EnvelopeIsLengthIdAndClassName)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, 0x0A0B0C0D, "Object");
    stream.WriteInt(0);
    // 24 is 4 for the length, 4 for the id, 6 before the class name, 6 for "Object" and 4 for the
    // payload integer.
    EXPECT_EQ(EndRecord(stream), 24u);
    // Numbers are stored with the lowest byte first, so 24 starts with 0x18 and the id appears
    // reversed. The explicit size is needed because the literal contains zero bytes.
    EXPECT_EQ(Written(stream), std::string("\x18\x00\x00\x00"
                                           "\x0D\x0C\x0B\x0A"
                                           "\x06\x00\xFE\xFF\x00\x00"
                                           "Object"
                                           "\x00\x00\x00\x00",
                                           24));
}

TEST(StoredRecordTest, BeginRecordStartsOverInAReusedStream)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, 1, "Object");
    // A long first payload makes leftovers obvious: if the second record were appended, its length
    // would exceed 3000 instead of being 18.
    stream.WriteString(std::string(3000, 'x').c_str(), -1);
    EndRecord(stream);
    BeginRecord(stream, 2, "List");
    EXPECT_EQ(EndRecord(stream), 4u + 4u + 10u);
}

TEST(StoredRecordTest, EnvelopeReadsBack)
{
    HDatabaseBuffer writer;
    BeginRecord(writer, 77, "Record");
    writer.WriteInt(123);
    EndRecord(writer);

    HDatabaseBuffer reader;
    reader.AttachMemory(writer.GetBuffer(), writer.GetPosition());
    HRecordEnvelope envelope;
    ASSERT_TRUE(ReadRecordEnvelope(reader, envelope));
    // The length field counts the whole record including its own four bytes: 4 + 4 + 12 + 4 = 24.
    EXPECT_EQ(envelope.length, static_cast<uint32_t>(writer.GetPosition()));
    EXPECT_EQ(envelope.id, 77u);
    EXPECT_STREQ(envelope.className.GetText(), "Record");
    EXPECT_EQ(reader.ReadInt(), 123) << "the stream stands at the first payload byte";
}

TEST(StoredRecordTest, DamagedEnvelopesAreRefused)
{
    HDatabaseBuffer writer;
    BeginRecord(writer, 5, "Object");
    writer.WriteInt(0);
    EndRecord(writer);
    const std::string good = Written(writer);

    // The good record has 24 bytes and says so, so 23 and 25 bytes both contradict the field. An
    // envelope with an empty class name takes 4 + 4 + 6 = 14 bytes, so 13 can never hold one.
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated payload", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "!"},
        {"shorter than an envelope", good.substr(0, 13)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HDatabaseBuffer reader;
        reader.AttachMemory(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        HRecordEnvelope envelope;
        EXPECT_FALSE(ReadRecordEnvelope(reader, envelope));
    }
}

TEST(StoredRecordTest, ClassNameRunningPastTheRecordThrows)
{
    // Length field 20 matches, but the class name announces 50 bytes.
    std::string bytes("\x14\x00\x00\x00\x01\x00\x00\x00\x32\x00\xFE\xFF\x00\x00"
                      "Object",
                      20);
    HDatabaseBuffer reader;
    reader.AttachMemory(bytes.data(), static_cast<int32_t>(bytes.size()));
    HRecordEnvelope envelope;
    // The total length is right, so the envelope is not refused with false; the error arises only
    // while the name is read, as an exception.
    try {
        ReadRecordEnvelope(reader, envelope);
        FAIL() << "expected HToolsException 3";
    } catch (const HToolsException& e) {
        EXPECT_EQ(e.GetCode(), 3);
    }
}

TEST(StoredRecordTest, IndependentReaderDecodesTheRecord)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, 4242, "Object");
    WritePayload(stream);
    // The returned length goes into the expected text, so a changed payload needs no recounting
    // there.
    uint32_t length = EndRecord(stream);
    EXPECT_EQ(DecodeRecordInPython(Written(stream)),
              "{\"length\":" + std::to_string(length) +
                  ",\"id\":4242,\"class\":\"Object\","
                  "\"properties\":[[\"Title\",[\"string\",\"週報 № 7\"]],[\"Count\",[\"int\",-42]],"
                  "[\"Ratio\",[\"double\",0.25]],[\"Due\",[\"date\",2024,2,29]],"
                  "[\"Stamp\",[\"timestamp\",1700000000]]],"
                  "\"children\":[[\"Folder\",12]],"
                  "\"relations\":[[\"Owner\",3,\"Members\",1,[\"empty\"]]]}");
}

TEST(StoredRecordTest, IndependentReaderRefusesAWrongLengthField)
{
    HDatabaseBuffer stream;
    BeginRecord(stream, 1, "Object");
    WritePayload(stream);
    EndRecord(stream);
    // Patching after EndRecord replaces the correct length and leaves all other bytes valid, so
    // the refusal can only come from the length.
    stream.PatchLength(9999);
    EXPECT_EQ(DecodeRecordInPython(Written(stream)), "");
}
