// The store stream and the file-stream reader over real files: records read
// from and written to a file, strings read straight from a file in both
// forms, and the end-of-file error of a short read.
#include "objects/store/StreamFile.h"

#include <gtest/gtest.h>

#include <string>

#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/files/HFile.h"
#include "objects/store/HDatabaseBuffer.h"

namespace {

constexpr uint32_t kReadFlags = HFile::OpenRead | HFile::TypeBinary;
constexpr uint32_t kCreateFlags = HFile::OpenCreate | HFile::OpenWrite | HFile::TypeBinary;

// Puts the size in front as four little-endian bytes, byte i taking the bits from 8 * i up: the
// six bytes of "A&#66;" become 06 00 00 00 and then the text.
std::string Legacy(const std::string& bytes)
{
    std::string out(4, '\0');
    for (size_t i = 0; i < 4; ++i)
        out[i] = static_cast<char>(bytes.size() >> (8 * i));
    return out + bytes;
}

} // namespace

TEST(StreamFileTest, StreamWritesWhatItHoldsAndReadsItBack)
{
    ScratchDirectory scratch;
    const std::string path = scratch / "record.bin";
    {
        // The block ends the writing HFile before the size is taken and the file is opened again
        // for reading.
        HDatabaseBuffer stream;
        stream.WriteDWord(7);
        stream.WriteString("記録", -1);
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), kCreateFlags), 1);
        stream.WriteTo(file);
        HDatabaseBuffer empty;
        // A buffer that holds nothing must add nothing, so the size below counts the first buffer
        // alone.
        empty.WriteTo(file);
    }
    // 4 bytes for the number, 6 for the length header of the string, and 6 for two characters of
    // three UTF-8 bytes each.
    EXPECT_EQ(ScratchDirectory::Read(path).size(), 4u + 6u + 6u);

    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), kReadFlags), 1);
    HDatabaseBuffer stream;
    // Reading starts at the first byte without a Rewind, so ReadFrom has to leave the position at
    // the start of what it loaded.
    EXPECT_EQ(stream.ReadFrom(file, 16), 16);
    EXPECT_EQ(stream.ReadDWord(), 7u);
    HBasicString<> text;
    stream.ReadString(text);
    EXPECT_STREQ(text.GetText(), "記録");
}

TEST(StreamFileTest, ReadFromAShortFileAnswersTheBytesRead)
{
    ScratchDirectory scratch;
    const std::string path = scratch.Write("short.bin", std::string("\x01\x02\x03", 3));
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), kReadFlags), 1);
    HDatabaseBuffer stream;
    EXPECT_EQ(stream.ReadFrom(file, 8), 3);
    // The capacity follows the 8 bytes asked for, not the 3 that arrived, and the 5 bytes the file
    // could not supply read as zero.
    EXPECT_EQ(stream.GetCapacity(), 8);
    EXPECT_EQ(std::string(stream.GetBuffer(), 8), std::string("\x01\x02\x03\x00\x00\x00\x00\x00", 8));
}

TEST(StreamFileTest, StringsReadStraightFromAFile)
{
    // The current form stores the low 16 bits of the length, the marker FE FF, the high 16 bits
    // and then the text; the legacy form has a plain 32-bit length. What comes out may differ in
    // size from what was stored: the lone byte FF is not valid UTF-8 and becomes the three bytes
    // EF BF BD, and four Shift_JIS bytes become six of UTF-8.
    struct Case {
        const char* name;
        std::string stored;
        std::string expected;
    } cases[] = {
        {"current", std::string("\x03\x00\xFE\xFF\x00\x00"
                                "abc",
                                9),
         "abc"},
        {"current repaired", std::string("\x01\x00\xFE\xFF\x00\x00\xFF", 7), "\xEF\xBF\xBD"},
        {"empty", std::string("\x00\x00\xFE\xFF\x00\x00", 6), ""},
        {"legacy Shift_JIS", Legacy("\x93\xFA\x96\x7B"), "日本"},
        // The file reader leaves character references as they are.
        {"legacy reference", Legacy("A&#66;"), "A&#66;"},
        {"legacy negative length", std::string("\xFF\xFF\xFF\xFF", 4), ""},
    };
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The marker text behind each string shows where the reader stopped; one byte too many or
        // too few would shift it.
        const std::string path = scratch.Write("string.bin", c.stored + "tail");
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), kReadFlags), 1);
        // Starts with text in it, so the cases that expect an empty result also prove that the old
        // contents are dropped.
        HBasicString<> text("previous");
        ReadStreamString(file, text);
        EXPECT_EQ(std::string(text.GetText(), static_cast<size_t>(text.GetLength())), c.expected);
        char tail[4];
        ReadStreamBytes(file, tail, 4);
        EXPECT_EQ(std::string(tail, 4), "tail") << "the string consumed exactly its bytes";
    }
}

TEST(StreamFileTest, WrittenStringReadsBackFromTheFile)
{
    ScratchDirectory scratch;
    const std::string path = scratch / "string.bin";
    // 70000 does not fit in 16 bits: it is 0x11170, stored as low half 0x1170 and high half 1, so
    // both halves of the length must be written and joined again.
    std::string longText(70000, 'q');
    {
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), kCreateFlags), 1);
        WriteStreamString(file, "Object", -1);
        WriteStreamString(file, longText.data(), static_cast<int32_t>(longText.size()));
        // A null text with length -1 is written as an empty string, which the third read below
        // gets back.
        WriteStreamString(file, nullptr, -1);
    }
    EXPECT_EQ(ScratchDirectory::Read(path).substr(0, 12), std::string("\x06\x00\xFE\xFF\x00\x00"
                                                                      "Object",
                                                                      12));
    HFile file;
    ASSERT_EQ(file.Open(path.c_str(), kReadFlags), 1);
    HBasicString<> text;
    ReadStreamString(file, text);
    EXPECT_STREQ(text.GetText(), "Object");
    ReadStreamString(file, text);
    EXPECT_EQ(text.GetLength(), 70000);
    ReadStreamString(file, text);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(StreamFileTest, ShortReadsAreEndOfFile)
{
    // Each entry announces five bytes of text and stops at a different stage of the read; the last
    // one delivers two of the five.
    const std::string truncated[] = {
        std::string("\x05\x00", 2),                           // the length field itself
        std::string("\x05\x00\xFE\xFF", 4),                   // the high half
        std::string("\x05\x00\xFE\xFF\x00\x00" "ab", 8),     // the text
    };
    ScratchDirectory scratch;
    for (const std::string& bytes : truncated) {
        const std::string path = scratch.Write("short.bin", bytes);
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), kReadFlags), 1);
        HBasicString<> text;
        EXPECT_EQ(ThrownCode<HFileException>([&] { ReadStreamString(file, text); }), HFileException::endOfFile);
    }
}
