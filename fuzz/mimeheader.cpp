// Header texts and parameters of received mail. Any bytes decode without
// fault, as header text and as Content-Type and Content-Disposition
// parameters. Text written as header text by the sending side (folded ASCII
// or UTF-8 encoded words) decodes to the text itself (up to the blanks at
// a fold), also when a writer folded the encoded text of a word; any bytes
// sent as RFC 2231 continuations of a UTF-8 parameter read back unchanged,
// as far as the segment limit; a parameter is found by its whole name in any
// letter case, never by a longer name or inside a quoted value.
#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "MailFuzzText.h"
#include "QVObject/mailformat/MailAddressEncode.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"

namespace {

void DecodeAnyBytes(const std::string& text)
{
    for (bool drop : {false, true}) {
        HByteBuffer out;
        int32_t failure = 0;
        FUZZ_CHECK(DecodeHeaderText(out, drop, text.data(), static_cast<uint32_t>(text.size()), &failure));
    }
    for (const char* header : {"Content-Type", "Content-Disposition", "Subject"}) {
        for (const char* name : {"name", "filename", "charset"}) {
            HByteBuffer out;
            int32_t failure = 0;
            MimeParameters::DecodeParameter(header, text.c_str(), name, out, &failure);
        }
    }
}

std::string PercentEscaped(const std::string& bytes)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

// The value split into pieces of pieceLength bytes, each an extended segment.
void CheckContinuationsReadBack(const std::string& value, size_t pieceLength)
{
    if (value.empty())
        return;
    std::string header = "attachment";
    int index = 0;
    for (size_t at = 0; at < value.size(); at += pieceLength, ++index) {
        header += "; filename*" + std::to_string(index) + "*=";
        if (index == 0)
            header += "UTF-8''";
        header += PercentEscaped(value.substr(at, pieceLength));
    }
    HByteBuffer out;
    int32_t failure = 0;
    FUZZ_CHECK(MimeParameters::DecodeParameter("Content-Disposition", header.c_str(), "filename", out, &failure));
    // Segments past the limit are not read.
    FUZZ_CHECK(BufferText(out) == value.substr(0, pieceLength * MimeParameters::kMaxSegments));
}

bool HasControlBytes(const std::string& text)
{
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F)
            return true;
    return false;
}

// Text a user may type. Plain ASCII travels as it is, so text that looks
// like an encoded word is read as one: that is the reader's job, not a fault.
bool IsUserText(const std::string& text)
{
    return !text.empty() && !HasControlBytes(text) && IsValidUTF8(text.data(), static_cast<int>(text.size())) &&
           text.find("=?") == std::string::npos;
}

// Runs of blanks as one and no blank at the end: the reader unfolds a line
// break and the blanks behind it into one blank, and a value ends at a fold
// with nothing behind it.
std::string SingleBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' || out.empty() || out.back() != ' ')
            out += c;
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void CheckHeaderTextReadsBack(const std::string& text)
{
    if (!IsUserText(text))
        return;
    HByteBuffer header;
    FUZZ_CHECK(header.Append(text.data(), static_cast<uint32_t>(text.size())));
    int32_t error = 0;
    FUZZ_CHECK(EncodeHeaderText(&header, nullptr, "UTF-8", &error));
    HByteBuffer decoded;
    int32_t failure = 0;
    FUZZ_CHECK(DecodeHeaderText(decoded, false, header.Text(), header.length, &failure));
    FUZZ_CHECK(failure == 0);
    FUZZ_CHECK(SingleBlanks(BufferText(decoded)) == SingleBlanks(text));
}

// Into ISO-2022-JP, where it can be written: the words decode to valid UTF-8.
void CheckIso2022JpWords(const std::string& text)
{
    if (!IsUserText(text))
        return;
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open("ISO-2022-JP", &status);
    FUZZ_CHECK(U_SUCCESS(status));
    HByteBuffer header;
    FUZZ_CHECK(header.Append(text.data(), static_cast<uint32_t>(text.size())));
    int32_t error = 0;
    if (EncodeHeaderText(&header, converter, "ISO-2022-JP", &error)) {
        HByteBuffer decoded;
        int32_t failure = 0;
        FUZZ_CHECK(DecodeHeaderText(decoded, false, header.Text(), header.length, &failure));
        FUZZ_CHECK(IsValidUTF8(decoded.Text(), static_cast<int>(decoded.length)));
    }
    ucnv_close(converter);
}

// The text as one UTF-8 "B" word whose encoded text is folded at foldAt.
void CheckFoldedWordReadsBack(const std::string& text, size_t foldAt)
{
    if (!IsUserText(text))
        return;
    std::string encoded = Keep(Base64Lines(text), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
    encoded.insert(foldAt % (encoded.size() + 1), "\r\n ");
    const std::string header = "=?UTF-8?B?" + encoded + "?=";
    HByteBuffer decoded;
    int32_t failure = 0;
    FUZZ_CHECK(DecodeHeaderText(decoded, false, header.data(), static_cast<uint32_t>(header.size()), &failure));
    FUZZ_CHECK(BufferText(decoded) == text);
}

void CheckParameterNames(const std::string& bytes)
{
    const std::string value = Keep(bytes, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-");
    if (value.empty())
        return;
    const std::string header = "attachment; x=\"; name=" + value + "\"; filename=\"" + value + "\"";
    HByteBuffer out;
    int32_t failure = 0;
    FUZZ_CHECK(!MimeParameters::DecodeParameter("Content-Disposition", header.c_str(), "name", out, &failure));
    for (const char* name : {"filename", "FILENAME", "FileName"}) {
        out.Clear();
        FUZZ_CHECK(MimeParameters::DecodeParameter("Content-Disposition", header.c_str(), name, out, &failure));
        FUZZ_CHECK(BufferText(out) == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    DecodeAnyBytes(all);
    FuzzInput input(data, size);
    const size_t pieceLength = 1 + input.TakeByte() % 16;
    const std::string value = input.TakePart();
    CheckContinuationsReadBack(value, pieceLength);
    CheckParameterNames(value);
    const std::string text = input.TakeRest();
    CheckHeaderTextReadsBack(text);
    CheckIso2022JpWords(text);
    CheckFoldedWordReadsBack(text, pieceLength * 7);
    return 0;
}
