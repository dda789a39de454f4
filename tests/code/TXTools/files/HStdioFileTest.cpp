// HStdioFile: text mode writes and reads line ends as the Windows C library
// does (checked against Python's newline translation), binary mode leaves
// bytes alone, lines of any length come back whole, and positions stay byte
// offsets in the file.
#include "TXTools/files/HStdioFile.h"

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

class HStdioFileTest : public ::testing::Test {
protected:
    // Writes text through a text-mode stream and returns the file's bytes.
    std::string WrittenAsText(const std::string& text, uint32_t flags = 0x5002)
    {
        // One test calls this several times with the same name, so the flags passed in must empty
        // an existing file; otherwise bytes of an earlier call could remain.
        const std::string path = dir / "written";
        HStdioFile file;
        EXPECT_EQ(file.Open(path.c_str(), flags), 1);
        file.Write(text.data(), static_cast<int32_t>(text.size()));
        // The stream has to be closed before the file is read, because written text may still be
        // in its buffer.
        file.Close();
        return ScratchDirectory::Read(path);
    }
    // All lines of bytes through ReadString.
    std::vector<std::string> Lines(const std::string& bytes, bool keepLineEnd, uint32_t flags = 0x8001)
    {
        HStdioFile file;
        EXPECT_EQ(file.Open(dir.Write("lines", bytes).c_str(), flags), 1);
        std::vector<std::string> lines;
        HBasicString<0, char> line;
        // Lines are copied with their length, since a line may contain NUL bytes that would cut a
        // C string short.
        while (file.ReadString(line, keepLineEnd))
            lines.emplace_back(line.GetText(), static_cast<size_t>(line.GetLength()));
        // The call that finds no more lines must also empty the string, so that a caller does not
        // take the last line for a new one.
        EXPECT_TRUE(line.IsEmpty());
        return lines;
    }

    ScratchDirectory dir;
};

TEST_F(HStdioFileTest, TextModeWritesWhatPythonWritesWithCrLf)
{
    // Every LF gets a CR in front of it, even one that already has one. The expected bytes are
    // therefore "first\r\nsecond\r\r\n\r\nlast", with two CRs after "second".
    const std::string text = "first\nsecond\r\n\nlast";
    const std::string reference = dir / "reference";
    // The doubled backslashes leave \r and \n for Python to interpret; the shell keeps a backslash
    // before these letters inside double quotes. The output path is passed as sys.argv[1], outside
    // the Python code.
    const std::string command = "python3 -c \"import sys; open(sys.argv[1], 'w', newline='\\r\\n').write("
                                "'first\\nsecond\\r\\n\\nlast')\" " + reference;
    ASSERT_EQ(system(command.c_str()), 0);
    EXPECT_EQ(WrittenAsText(text), ScratchDirectory::Read(reference));
    // 0x1002 contains neither 0x4000 nor 0x8000, and such a stream must write as text too. With
    // 0x8000, as in 0x9002 below, the bytes pass unchanged.
    EXPECT_EQ(WrittenAsText(text, 0x1002), ScratchDirectory::Read(reference));
    EXPECT_EQ(WrittenAsText(text, 0x9002), text);
}

TEST_F(HStdioFileTest, TextModeReadsCrLfAsLf)
{
    // A CR LF pair on each side of the stream's 4096-byte buffer boundary.
    const std::string bytes = std::string(4095, 'x') + "\r\n" + "a\rb\r\n\r\n" + std::string(4000, 'y') + "\r";
    const std::string path = dir.Write("text", bytes);
    std::string expected = bytes;
    // Removes just the CR of each pair. The lone CR in "a\rb" and the one at the very end stay, as
    // they are not part of a line end.
    for (size_t at; (at = expected.find("\r\n")) != std::string::npos;)
        expected.erase(at, 1);
    // With a chunk of 1, a CR is met when the caller has no room for the next byte, so the stream
    // itself must look ahead. 20000 is more than the whole file of 8105 bytes.
    for (int32_t chunk : {1, 7, 4096, 20000}) {
        HStdioFile file;
        ASSERT_EQ(file.Open(path.c_str(), 0x4001), 1);
        std::string read;
        std::vector<char> buffer(static_cast<size_t>(chunk));
        for (int32_t got; (got = file.Read(buffer.data(), chunk)) > 0;)
            read.append(buffer.data(), static_cast<size_t>(got));
        EXPECT_EQ(read, expected) << chunk;
    }
    // In binary mode all 8105 bytes come back, where text mode gives 8102. The 10 spare bytes in
    // the buffer would let a surplus show.
    HStdioFile binary;
    ASSERT_EQ(binary.Open(path.c_str(), 0x8001), 1);
    std::vector<char> buffer(bytes.size() + 10);
    EXPECT_EQ(binary.Read(buffer.data(), static_cast<int32_t>(buffer.size())), static_cast<int32_t>(bytes.size()));
}

// The file has 10 bytes: "ab" and its CR LF fill offsets 0 to 3, "cd" and its CR LF 4 to 7, and
// "ef" 8 and 9. Positions count these bytes, not the characters handed out.
TEST_F(HStdioFileTest, PositionsAreFileOffsetsInTextMode)
{
    const std::string path = dir.Write("text", "ab\r\ncd\r\nef");
    HStdioFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x4001), 1);
    HBasicString<> line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_EQ(file.GetPosition(), 4);
    char buffer[8] = {};
    // Three characters are delivered but four bytes are consumed, so the position goes from 4 to
    // 8.
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_STREQ(buffer, "cd\n");
    EXPECT_EQ(file.GetPosition(), 8);
    EXPECT_EQ(file.Seek(-2, HFile::end), 8);
    EXPECT_EQ(file.Seek(1, HFile::current), 9);
}

// The line lengths lie around a 256-byte boundary: 254 characters plus CR LF fill it exactly, and
// with 255 characters the CR and LF fall on either side of it.
TEST_F(HStdioFileTest, ReadStringLines)
{
    const std::string line254(254, 'a');
    const std::string long10000(10000, 'b');
    // The default flags are binary, yet ReadString still treats CR LF as one line end. Two LFs in
    // a row give an empty line, and a last line needs no line end.
    EXPECT_EQ(Lines(line254 + "\r\n" + long10000 + "\n\nlast", false),
              (std::vector<std::string>{line254, long10000, "", "last"}));
    // A kept line end is always a bare LF, even if the file has CR LF. The CR after "c" has no LF
    // behind it, so it remains part of the text.
    EXPECT_EQ(Lines("a\r\nb\nc\r", true), (std::vector<std::string>{"a\n", "b\n", "c\r"}));
    EXPECT_EQ(Lines(std::string(255, 'c') + "\r\n", false), (std::vector<std::string>{std::string(255, 'c')}));
    // The explicit length of 5 is needed because the literal starts with a NUL, at which the plain
    // constructor would stop.
    EXPECT_EQ(Lines(std::string("\0nul\n", 5) + std::string(256, '\0') + "\n", false),
              (std::vector<std::string>{std::string("\0nul", 4), std::string(256, '\0')}));
    EXPECT_EQ(Lines("", false), std::vector<std::string>{});
}

// E3 81 begins a three-byte sequence that the line end cuts off. It becomes one replacement
// character, EF BF BD, and the LF still ends the line instead of being swallowed as the third
// byte.
TEST_F(HStdioFileTest, ReadStringRepairsUtf8)
{
    HStdioFile file;
    ASSERT_EQ(file.Open(dir.Write("bad", "ok\xE3\x81\nnext\n").c_str(), 0x8001), 1);
    HBasicString<> line;
    ASSERT_TRUE(file.ReadString(line));
    EXPECT_STREQ(line.GetText(), "ok\xEF\xBF\xBD");
}

// A 6-byte buffer holds 5 characters and the terminator, so "defghij" comes back as "defgh" and
// "ij". The first piece carries no sign of its own that the line goes on. Binary mode keeps "\r\n"
// when asked to keep line ends, where text mode gives "\n".
TEST_F(HStdioFileTest, ReadLineWithinABuffer)
{
    struct Case {
        uint32_t flags;
        bool keep;
        std::vector<std::string> lines;
    } const cases[] = {
        {0x8001, false, {"abc", "defgh", "ij", "", "x"}},
        {0x8001, true, {"abc\r\n", "defgh", "ij\n", "\r\n", "x"}},
        {0x4001, true, {"abc\n", "defgh", "ij\n", "\n", "x"}},
        {0x4001, false, {"abc", "defgh", "ij", "", "x"}},
    };
    const std::string path = dir.Write("lines", "abc\r\ndefghij\n\r\nx");
    for (const Case& c : cases) {
        HStdioFile file;
        ASSERT_EQ(file.Open(path.c_str(), c.flags), 1);
        std::vector<std::string> lines;
        char buffer[6];
        // A null result marks the end of the file; an empty line is a valid pointer to an empty
        // string.
        while (file.ReadLine(buffer, sizeof buffer, c.keep))
            lines.emplace_back(buffer);
        EXPECT_EQ(lines, c.lines) << std::hex << c.flags << c.keep;
    }
}

// "abcd" and the CR already fill the 5 usable characters. The LF must be pulled in to replace the
// CR, giving "abcd\n"; left for the next call, it would appear as an extra empty line before "ef".
TEST_F(HStdioFileTest, ReadLineJoinsACrLfSplitByTheBufferInTextMode)
{
    HStdioFile file;
    ASSERT_EQ(file.Open(dir.Write("lines", "abcd\r\nef").c_str(), 0x4001), 1);
    char buffer[6];
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "abcd\n");
    ASSERT_NE(file.ReadLine(buffer, sizeof buffer, true), nullptr);
    EXPECT_STREQ(buffer, "ef");
}

// A length limits the text, so "twothree" with 3 writes "two". A null pointer and an empty string
// add nothing. The file is opened in binary mode, so the LF is stored as it is.
TEST_F(HStdioFileTest, WriteStringForms)
{
    const std::string path = dir / "out";
    HStdioFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x9002), 1);
    file.WriteString("one\n");
    file.WriteString("twothree", 3);
    file.WriteString(nullptr);
    file.WriteString("");
    file.WriteString(HBasicString<>("|str"));
    file.WriteStringLocal("|\xE6\x97\xA5");
    file.Close();
    EXPECT_EQ(ScratchDirectory::Read(path), "one\ntwo|str|\xE6\x97\xA5");
}

// The text must stand as a whole word: "utf-8x" does not count, but the search goes on and finds a
// later "utf-8" in the same line. A leading byte order mark is skipped, and a match on the second
// line is not accepted.
TEST_F(HStdioFileTest, HeaderComment)
{
    struct Case {
        const char* firstLine;
        const char* prefix;
        const char* text;
        bool has;
    } const cases[] = {
        {"# coding: utf-8\nrest", "#", "utf-8", true},
        {"\xEF\xBB\xBF# coding: utf-8 more\n", "#", "utf-8", true},
        {"# coding: utf-8x\n", "#", "utf-8", false},
        {"# utf-8x utf-8\n", "#", "utf-8", true},
        {"; coding: utf-8\n", "#", "utf-8", false},
        {"#\n# coding: utf-8\n", "#", "utf-8", false},
        {"", "#", "utf-8", false},
    };
    for (const Case& c : cases) {
        HStdioFile file;
        ASSERT_EQ(file.Open(dir.Write("ini", c.firstLine).c_str(), 0x4001), 1);
        EXPECT_EQ(file.HasHeaderComment(c.prefix, c.text), c.has) << c.firstLine;
        // The check must put the position back, so that the next read starts at the first line
        // whatever the answer was.
        EXPECT_EQ(file.GetPosition(), 0);
    }
}

// Read-write access gives "w+" even for 0x8003, whose open flags neither create nor empty a file,
// so the mode string does not tell whether contents are kept. If both 0x4000 and 0x8000 are set,
// as in 0xC001, binary wins.
TEST(HStdioFileModeTest, ModeStrings)
{
    struct Case {
        uint32_t flags;
        const char* mode;
    } const cases[] = {
        {0x0001, "r"},    {0x4001, "rt"},   {0x8021, "rb"},   {0x8003, "w+b"}, {0x1082, "w"},
        {0x5003, "w+t"},  {0x9002, "wb"},   {0x7013, "w+t"},  {0x49013, "a+b"}, {0x4B013, "a+b"},
        {0xC001, "rb"},
    };
    for (const Case& c : cases) {
        HBasicString<> mode;
        HStdioFile::GetModeString(c.flags, mode);
        EXPECT_STREQ(mode.GetText(), c.mode) << std::hex << c.flags;
    }
}

TEST_F(HStdioFileTest, AttachAndOpenRules)
{
    HStdioFile file;
    HFileException error;
    EXPECT_EQ(file.Attach(-1, 0x8001, &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
    const int fd = open(dir.Write("f", "abc\r\n").c_str(), O_RDONLY);
    ASSERT_EQ(file.Attach(fd, 0x4001, &error), 1);
    // A bare descriptor comes without a name, so the path stays empty.
    EXPECT_TRUE(file.GetFilePath().IsEmpty());
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "abc\n");
    // Seeded again, so that the none expected next must have been written by the refused Attach.
    error.SetCause(-1);
    EXPECT_EQ(file.Attach(fd, 0x8001, &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::none);
    EXPECT_EQ(file.Open((dir / "f").c_str(), 0x8001, &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::none);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // After Close the object can be used again: this open is really attempted and reports the
    // missing file, not the none of an object still in use.
    EXPECT_EQ(file.Open((dir / "missing").c_str(), 0x8001, &error), 0);
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
}

TEST_F(HStdioFileTest, SetLengthAndFlushSeeBufferedWrites)
{
    const std::string path = dir / "f";
    HStdioFile file;
    ASSERT_EQ(file.Open(path.c_str(), 0x9003), 1);
    file.WriteString("0123456789");
    // The ten characters may still be in the stream's buffer. They have to reach the file before
    // it is cut; flushed later, they would bring back the removed part.
    file.SetLength(4);
    EXPECT_EQ(ScratchDirectory::Read(path), "0123");
    // Moves to the new end at offset 4, so that "x" directly follows "0123".
    file.Seek(0, HFile::end);
    file.WriteString("x");
    // The file is read below while the stream is still open, so Flush alone must make the "x"
    // visible.
    file.Flush();
    EXPECT_EQ(ScratchDirectory::Read(path), "0123x");
}

TEST_F(HStdioFileTest, ClosedStreamThrowsInvalidFile)
{
    HStdioFile file;
    char buffer[4];
    HBasicString<> line;
    const std::function<void()> actions[] = {
        [&] { file.Read(buffer, 4); },          [&] { file.Write("x", 1); },
        [&] { file.Seek(0, HFile::begin); },    [&] { file.GetPosition(); },
        [&] { file.SetLength(0); },             [&] { file.ReadString(line); },
        [&] { file.ReadLine(buffer, 4); },      [&] { file.HasHeaderComment("#", "x"); },
    };
    for (const auto& action : actions) {
        try {
            action();
            // Reached only if the action did not throw, which would otherwise pass unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const HFileException& e) {
            EXPECT_EQ(e.GetCause(), HFileException::invalidFile);
        }
    }
    // Flush and Close on a closed stream must do nothing; an exception here would fail the test.
    file.Flush();
    file.Close();
}

}  // namespace
