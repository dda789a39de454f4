// The converting reader: code points from UTF-8, UTF-16 and Shift_JIS files
// (the Shift_JIS and UTF-16 files are written by Python's codecs), a
// detected charset, byte-order marks, push-back, the file position left by
// Close across many refills, and a converter failure that must not read as
// the end of the file.
#include "TXTools/charset/HUcnvFileReader.h"

#include <cstdio>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <unicode/ucnv.h>
#include <vector>

#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"

namespace {

bool g_failConversion = false;

}  // namespace

// Stands in for ICU's converter call in this test program, so a test can make
// the converter fail; otherwise it passes every call through to ICU.
#define QV_SYMBOL_TEXT(name) #name
#define QV_SYMBOL_NAME(name) QV_SYMBOL_TEXT(name)
U_CAPI void U_EXPORT2 ucnv_toUnicode(UConverter* converter, UChar** target, const UChar* targetLimit,
                                     const char** source, const char* sourceLimit, int32_t* offsets, UBool flush,
                                     UErrorCode* status)
{
    if (g_failConversion) {
        *status = U_INTERNAL_PROGRAM_ERROR;
        return;
    }
    using Convert = void (*)(UConverter*, UChar**, const UChar*, const char**, const char*, int32_t*, UBool,
                             UErrorCode*);
    static const auto real = reinterpret_cast<Convert>(dlsym(RTLD_NEXT, QV_SYMBOL_NAME(ucnv_toUnicode)));
    real(converter, target, targetLimit, source, sourceLimit, offsets, flush, status);
}

namespace {

// Code points of UTF-8 text, with the byte offset of each.
struct Decoded {
    std::vector<int32_t> codePoints;
    std::vector<size_t> offsets;
};

Decoded DecodeUtf8(const std::string& text)
{
    Decoded decoded;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        int32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (size_t k = 1; k < length; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        decoded.codePoints.push_back(c);
        decoded.offsets.push_back(i);
        i += length;
    }
    return decoded;
}

// Mixed 1- to 4-byte characters, long enough for several fills.
std::string MixedText(size_t characters)
{
    static const char* const kPieces[] = {"a", "\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\n", "\0", "Z"};
    std::string text;
    for (size_t i = 0; i < characters; ++i) {
        const char* piece = kPieces[(i * 5 + i / 7) % 7];
        text.append(piece, *piece ? std::char_traits<char>::length(piece) : 1);
    }
    return text;
}

class HUcnvFileReaderTest : public ::testing::Test {
protected:
    void OpenFile(const std::string& bytes, uint32_t flags = 0x8001)
    {
        ASSERT_EQ(file.Open(dir.Write("text", bytes).c_str(), flags), 1);
    }
    // Writes UTF-8 text in another encoding through Python's codecs.
    void OpenEncoded(const std::string& text, const char* encoding)
    {
        const std::string path = dir / "encoded";
        const std::string command =
            std::string("python3 " QV_TEST_SOURCE_DIR "/fixtures/encode_text.py ") + encoding + " " + path;
        FILE* pipe = popen(command.c_str(), "w");
        ASSERT_NE(pipe, nullptr);
        fwrite(text.data(), 1, text.size(), pipe);
        ASSERT_EQ(pclose(pipe), 0);
        ASSERT_EQ(file.Open(path.c_str(), 0x8001), 1);
    }
    std::vector<int32_t> ReadAll()
    {
        std::vector<int32_t> read;
        for (int32_t c; (c = reader.GetChar()) != -1;)
            read.push_back(c);
        return read;
    }

    ScratchDirectory dir;
    HFile file;
    HUcnvFileReader reader;
};

TEST_F(HUcnvFileReaderTest, ByteOrderMarkOnlyAtTheStartOfTheFile)
{
    OpenFile("\xEF\xBB\xBF" "a\xEF\xBB\xBF" "b");
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(ReadAll(), (std::vector<int32_t>{'a', 0xFEFF, 'b'}));
}

TEST_F(HUcnvFileReaderTest, LongMixedTextAcrossManyFills)
{
    const std::string text = MixedText(30000);
    OpenFile(text);
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(ReadAll(), DecodeUtf8(text).codePoints);
}

TEST_F(HUcnvFileReaderTest, CloseLeavesTheFileAfterTheLastCharacterRead)
{
    const std::string text = MixedText(20000);
    const Decoded decoded = DecodeUtf8(text);
    OpenFile(text);
    for (size_t count : {0, 3, 1, 4094, 4095, 4096, 9999, 19999}) {
        file.Seek(0, HFile::begin);
        ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
        for (size_t i = 0; i < count; ++i)
            ASSERT_EQ(reader.GetChar(), decoded.codePoints[i]);
        reader.Close();
        EXPECT_EQ(file.GetPosition(), static_cast<int64_t>(decoded.offsets[count])) << count;
    }
}

TEST_F(HUcnvFileReaderTest, ReaderStartsAtTheFilesPosition)
{
    OpenFile("skip:\xE3\x81\x82x");
    file.Seek(5, HFile::begin);
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(reader.GetChar(), 0x3042);
    reader.Close();
    EXPECT_EQ(file.GetPosition(), 8);
}

TEST_F(HUcnvFileReaderTest, ShiftJisNamedOrDetected)
{
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87\xE7\xAB\xA0\xE3\x82\x92\xE8\xAA\xAD\xE3"
                "\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE3\x81\xBE\xE3\x81\x99\xE3\x80\x82\n";
    OpenEncoded(text, "shift_jis");
    ASSERT_EQ(reader.Open(&file), 1);
    EXPECT_EQ(ReadAll(), DecodeUtf8(text).codePoints);
    reader.Close();
    file.Seek(0, HFile::begin);
    ASSERT_EQ(reader.Open(&file, "Shift_JIS"), 1);
    EXPECT_EQ(ReadAll(), DecodeUtf8(text).codePoints);
}

TEST_F(HUcnvFileReaderTest, Utf16WithItsZeroBytesIntact)
{
    const std::string text = MixedText(9000);
    OpenEncoded(text, "utf-16");
    ASSERT_EQ(reader.Open(&file, "UTF-16"), 1);
    EXPECT_EQ(ReadAll(), DecodeUtf8(text).codePoints);
}

TEST_F(HUcnvFileReaderTest, PushBack)
{
    OpenFile("\xF0\x9F\x98\x80xyz");
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(reader.UngetChar('b'), 'b');
    EXPECT_EQ(reader.UngetChar('a'), 'a');
    EXPECT_EQ(reader.UngetChar('!'), -1);
    EXPECT_EQ(reader.GetChar(), 'a');
    EXPECT_EQ(reader.GetChar(), 'b');
    EXPECT_EQ(reader.GetChar(), 0x1F600);
    EXPECT_EQ(reader.UngetChar(0x1F600), 0x1F600);
    EXPECT_EQ(reader.GetChar(), 0x1F600);
    EXPECT_EQ(reader.UngetChar(-1), -1);
    EXPECT_EQ(reader.UngetChar(0x110000), -1);
    EXPECT_EQ(reader.GetChar(), 'x');
}

TEST_F(HUcnvFileReaderTest, SeekStartsOver)
{
    OpenFile("abc");
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(ReadAll(), (std::vector<int32_t>{'a', 'b', 'c'}));
    EXPECT_EQ(reader.Seek(1, HFile::begin), 1);
    EXPECT_EQ(ReadAll(), (std::vector<int32_t>{'b', 'c'}));
}

TEST_F(HUcnvFileReaderTest, TruncatedLastCharacterReadsAsReplacement)
{
    OpenFile("ab\xE3\x81");
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(ReadAll(), (std::vector<int32_t>{'a', 'b', 0xFFFD}));
}

// The replacement made at the end of the file from held bytes stands at
// those bytes, not at the character before them.
TEST_F(HUcnvFileReaderTest, PositionsOfATruncatedLastCharacter)
{
    OpenFile("a\r\xE3\x81");
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    const int64_t expected[] = {0, 1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.GetPosition(), expected[i]) << i;
        const int32_t c = reader.GetChar();
        EXPECT_NE(c, -1) << i;
        if (i == 2) {
            EXPECT_EQ(c, 0xFFFD);
            EXPECT_EQ(reader.UngetChar(c), c);
            EXPECT_EQ(reader.GetPosition(), 2) << "pushed back, it is read again from its bytes";
            reader.GetChar();
        }
    }
    EXPECT_EQ(reader.GetChar(), -1);
    EXPECT_EQ(reader.GetPosition(), expected[3]);
}

TEST_F(HUcnvFileReaderTest, ConverterFailureIsReportedNotAnEndOfFile)
{
    OpenFile(MixedText(5000));
    ASSERT_EQ(reader.Open(&file, "UTF-8"), 1);
    EXPECT_EQ(reader.GetChar(), 'a');
    g_failConversion = true;
    int cause = -1;
    try {
        for (int i = 0; i < 5000; ++i)
            reader.GetChar();
    } catch (const HFileException& e) {
        cause = e.GetCause();
    }
    g_failConversion = false;
    EXPECT_EQ(cause, HFileException::invalidFile);
}

TEST_F(HUcnvFileReaderTest, CharsetChoice)
{
    OpenFile("plain");
    EXPECT_EQ(reader.Open(&file), 1);
    EXPECT_EQ(reader.SetCharset(nullptr), 0);
    EXPECT_EQ(reader.SetCharset("no-such-charset"), 1);
    EXPECT_EQ(reader.GetChar(), 'p');
}

TEST(HUcnvFileReaderNoFileTest, NeedsAnAttachedFile)
{
    HUcnvFileReader reader;
    for (int step = 0; step < 3; ++step) {
        try {
            if (step == 0)
                reader.Open(nullptr);
            else if (step == 1)
                reader.GetChar();
            else
                reader.UngetChar('a');
            ADD_FAILURE() << step;
        } catch (const HFileException& e) {
            EXPECT_EQ(e.GetCause(), HFileException::invalidFile);
        }
    }
    reader.Close();
}

}  // namespace
