// The page output sink (see HScriptOutputSink.h). Conversion decodes UTF-8
// into a stack buffer of UTF-16 units and encodes each chunk into a second
// stack buffer, repeating while the converter reports that it overflowed;
// malformed UTF-8 becomes U+FFFD and unmappable characters the converter's
// substitute, so conversion itself never fails.
#include "script/HScriptOutputSink.h"

#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <string_view>

#include "TXTools/process/HException.h"
#include "script/OutputCharsets.h"
#include "script/ScriptErrors.h"

namespace {

constexpr int kUnitChunk = 4095;
constexpr int kByteChunk = 4094;

bool IsXmlChar(UChar32 c)
{
    return c == 9 || c == 10 || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// Looks only at the end of all the header text held so far, so a blank line split over two
// WriteHead calls is still found: "A: b" CR LF first, then CR LF.
bool EndsHeaderBlock(const HBasicString<0, char>& head)
{
    const std::string_view text(head.GetText(), static_cast<size_t>(head.GetLength()));
    return text.ends_with("\n\n") || text.ends_with("\n\r\n");
}

} // namespace

void HScriptOutputSink::Emit(const char* bytes, int length)
{
    if (length <= 0)
        return;
    // While buffering, the held header can wait, since Flush writes it before the buffer. A direct
    // write must send it first, or body bytes would overtake the header.
    if (m_buffering) {
        m_buffer.Append(bytes, length);
    } else {
        WriteHeldHead();
        std::fwrite(bytes, 1, static_cast<size_t>(length), m_stream);
    }
}

// Each call is a complete text for the converter. A UTF-8 sequence cut off at the end of one call
// is not joined with the next but becomes U+FFFD, so callers must pass whole characters.
void HScriptOutputSink::WriteConverted(UConverter* converter, const char* text, int length)
{
    // The loop checks the count before appending, and a surrogate pair takes two units: starting
    // at 4094 it ends at 4096, which still fits.
    UChar units[kUnitChunk + 2];
    char bytes[kByteChunk];
    int32_t position = 0;
    while (position < length) {
        int32_t count = 0;
        while (position < length && count < kUnitChunk) {
            UChar32 c;
            U8_NEXT(text, position, length, c);
            if (c < 0)
                c = 0xFFFD;
            U16_APPEND_UNSAFE(units, count, c);
        }
        // Passed as the flush flag, so the converter finishes its state with the last chunk and
        // keeps it between earlier ones.
        bool last = position >= length;
        const UChar* source = units;
        UErrorCode status;
        do {
            // ICU functions return at once when the status already holds an error, so it is reset
            // before each pass. The source pointer is advanced by the call, and the next pass goes
            // on from there.
            status = U_ZERO_ERROR;
            char* target = bytes;
            ucnv_fromUnicode(converter, &target, bytes + kByteChunk, &source, units + count, nullptr, last, &status);
            Emit(bytes, static_cast<int>(target - bytes));
        } while (status == U_BUFFER_OVERFLOW_ERROR);
    }
}

// Binary mode overrides any converter that was set. A null result makes Write pass the bytes
// through unchanged.
UConverter* HScriptOutputSink::Converter() const
{
    if (m_binary)
        return nullptr;
    return m_converter ? m_converter : GetOutputSlot().GetConverter();
}

void HScriptOutputSink::Write(const char* text, int length)
{
    if (length <= 0)
        return;
    if (UConverter* converter = Converter())
        WriteConverted(converter, text, length);
    else
        Emit(text, length);
}

void HScriptOutputSink::SetBuffering(bool on, int reserve)
{
    if (on && !m_buffering)
        std::fflush(m_stream);
    // Switching off does not write what is already in the buffer; call Flush first, as
    // BeginBinaryOutput does, to keep later direct bytes behind it.
    m_buffering = on;
    if (on && reserve > m_buffer.GetLength())
        m_buffer.Reserve(reserve);
}

void HScriptOutputSink::Flush()
{
    WriteHeldHead();
    if (!m_buffer.IsEmpty()) {
        if (m_xmlFilter && !m_filterFailed) {
            HBasicString<0, char> filtered;
            if (!FilterXmlChars(m_buffer.GetText(), m_buffer.GetLength(), filtered)) {
                // Set before the throw, since this is what lets the next Flush take the unfiltered
                // branch. The header has already gone to the stream by then.
                m_filterFailed = true;
                HTHROW(HServerException, ScriptError::kInternal);
            }
            std::fwrite(filtered.GetText(), 1, static_cast<size_t>(filtered.GetLength()), m_stream);
        } else {
            std::fwrite(m_buffer.GetText(), 1, static_cast<size_t>(m_buffer.GetLength()), m_stream);
        }
        m_buffer.Truncate(0);
    }
    std::fflush(m_stream);
}

void HScriptOutputSink::WriteHead(const char* text, int length)
{
    if (length <= 0)
        return;
    m_head.Append(text, length);
    if (EndsHeaderBlock(m_head))
        WriteHeldHead();
}

void HScriptOutputSink::WriteHeldHead()
{
    if (m_head.IsEmpty())
        return;
    std::fwrite(m_head.GetText(), 1, static_cast<size_t>(m_head.GetLength()), m_stream);
    m_head.Truncate(0);
}

void HScriptOutputSink::BeginBinaryOutput()
{
    // Has to run before the mode changes, so that the text held so far goes out ahead of the
    // binary bytes.
    Flush();
    m_buffering = false;
    m_binary = true;
}

bool FilterXmlChars(const char* bytes, int length, HBasicString<0, char>& out)
{
    out.Truncate(0);
    if (!bytes || length <= 0)
        return true;
    int32_t position = 0;
    if (length >= 3 && std::string_view(bytes, 3) == "\xEF\xBB\xBF")
        position = 3;
    // A zero byte ends the input even when length reaches further.
    while (position < length && bytes[position] != '\0') {
        int32_t start = position;
        UChar32 c;
        U8_NEXT(bytes, position, length, c);
        if (c < 0) {
            out.Truncate(0);
            return false;
        }
        // Copies the character's original bytes, so nothing is encoded again: "a", 0x01, "b"
        // becomes "ab".
        if (IsXmlChar(c))
            out.Append(bytes + start, position - start);
    }
    return true;
}
