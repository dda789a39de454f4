// The buffer keeps two units in front of the read position for push-back.
// Each fill converts up to 4095 bytes (input the buffer had no room for is
// carried to the next fill) and records per unit the byte offset of its
// source, relative to the file position where the fill's input began.
#include "TXTools/charset/HUcnvFileReader.h"

#include <algorithm>
#include <cstring>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include "TXTools/charset/HCharset.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/collections/SmallBlockAlloc.h"

namespace {

constexpr int32_t kPushBackRoom = 2;
constexpr int32_t kByteOrderMark = 0xFEFF;

}  // namespace

HUcnvFileReader::~HUcnvFileReader()
{
    try {
        Close();
    } catch (const HException&) {
        // The file could not be repositioned; it stays open for its owner.
    }
}

int HUcnvFileReader::Open(HFile* file, const char* charset)
{
    Close();
    if (!file)
        HTHROW(HFileException, HFileException::invalidFile);
    m_file = file;
    m_units = static_cast<char16_t*>(SmallBlockAlloc(kUnits * sizeof(char16_t)));
    m_offsets = static_cast<int32_t*>(SmallBlockAlloc((kUnits + 1) * sizeof(int32_t)));
    ResetBuffers();
    return charset ? SetCharset(charset) : 1;
}

int HUcnvFileReader::SetCharset(const char* name, const char* sample, int sampleLength)
{
    HBasicString<> detected;
    if (!name) {
        if (!sample || sampleLength <= 0)
            return 0;
        DetectCharset(detected, sample, sampleLength);
        name = detected.IsEmpty() ? nullptr : detected.GetText();
    }
    CloseConverter();
    m_converter = OpenConverter(GetConverterName(name));
    if (!m_converter)
        m_converter = OpenConverter("UTF-8");
    return 1;
}

int32_t HUcnvFileReader::GetChar()
{
    File();
    for (;;) {
        if (m_index >= m_count) {
            FillBuffer();
            if (m_index >= m_count)
                return -1;
        }
        const int64_t position = m_start + m_offsets[m_index];
        int32_t c = m_units[m_index++];
        if (U16_IS_LEAD(c)) {
            if (m_index >= m_count)
                FillBuffer();
            if (m_index < m_count && U16_IS_TRAIL(m_units[m_index]))
                c = U16_GET_SUPPLEMENTARY(c, m_units[m_index++]);
        }
        if (c != kByteOrderMark || position != 0)
            return c;
    }
}

int32_t HUcnvFileReader::UngetChar(int32_t c)
{
    File();
    if (c < 0 || c > 0x10FFFF)
        return -1;
    const int32_t units = U16_LENGTH(c);
    if (m_index < units)
        return -1;
    if (units == 2) {
        m_units[--m_index] = U16_TRAIL(c);
        m_units[--m_index] = U16_LEAD(c);
    } else {
        m_units[--m_index] = static_cast<char16_t>(c);
    }
    return c;
}

int64_t HUcnvFileReader::Seek(int64_t offset, int from)
{
    const int64_t position = File().Seek(offset, from);
    ResetBuffers();
    return position;
}

void HUcnvFileReader::ResetBuffers()
{
    m_start = File().GetPosition();
    std::fill(m_units, m_units + kPushBackRoom, 0);
    std::fill(m_offsets, m_offsets + kPushBackRoom + 1, 0);
    m_count = kPushBackRoom;
    m_index = kPushBackRoom;
    m_carriedLength = 0;
    if (m_converter)
        ucnv_resetToUnicode(m_converter);
}

void HUcnvFileReader::FillBuffer()
{
    HFile& file = File();
    char input[kInputSize];
    const int32_t carried = m_carriedLength;
    std::memcpy(input, m_carried, static_cast<size_t>(carried));
    m_carriedLength = 0;
    const int64_t inputStart = file.GetPosition() - carried;
    KeepUnread(inputStart);
    int32_t length = carried;
    for (int32_t got; length < kInputSize && (got = file.Read(input + length, kInputSize - length)) > 0;)
        length += got;
    const bool atEnd = length == carried;
    if (length == 0 && !HasPendingInput()) {
        m_count = 0;
        m_index = 0;
        return;
    }
    if (!m_converter)
        SetCharset(nullptr, input, length);
    const int32_t consumed = Convert(input, length, atEnd);
    m_carriedLength = length - consumed;
    std::memcpy(m_carried, input + consumed, static_cast<size_t>(m_carriedLength));
}

int64_t HUcnvFileReader::GetPosition() const
{
    if (m_count > 0)
        return m_start + m_offsets[std::min(m_index, m_count)];
    return m_file ? m_file->GetPosition() : 0;
}

void HUcnvFileReader::Close()
{
    HFile* file = m_file;
    const int64_t position = m_count > 0 ? m_start + m_offsets[std::min(m_index, m_count)] : -1;
    m_file = nullptr;
    CloseConverter();
    SmallBlockFree(m_units);
    SmallBlockFree(m_offsets);
    m_units = nullptr;
    m_offsets = nullptr;
    m_count = 0;
    m_index = 0;
    m_carriedLength = 0;
    if (file && position >= 0)
        file->Seek(position, HFile::begin);
}

HFile& HUcnvFileReader::File() const
{
    if (!m_file)
        HTHROW(HFileException, HFileException::invalidFile);
    return *m_file;
}

void HUcnvFileReader::KeepUnread(int64_t newStart)
{
    const int32_t from = std::max(0, m_index - kPushBackRoom);
    const int32_t kept = m_count - from;
    const auto shift = static_cast<int32_t>(m_start - newStart);
    std::memmove(m_units, m_units + from, static_cast<size_t>(kept) * sizeof(char16_t));
    for (int32_t i = 0; i < kept; ++i)
        m_offsets[i] = m_offsets[from + i] + shift;
    m_count = kept;
    m_index -= from;
    m_start = newStart;
}

int32_t HUcnvFileReader::Convert(const char* input, int32_t length, bool flush)
{
    auto* target = reinterpret_cast<UChar*>(m_units + m_count);
    const char* source = input;
    UErrorCode status = U_ZERO_ERROR;
    // Bytes the converter holds from the previous fill lie just before this
    // input: a character made of them starts that many bytes before it.
    UErrorCode heldStatus = U_ZERO_ERROR;
    const int32_t held = std::max(0, ucnv_toUCountPending(m_converter, &heldStatus));
    ucnv_toUnicode(m_converter, &target, reinterpret_cast<UChar*>(m_units + kUnits), &source, input + length,
                   m_offsets + m_count, flush, &status);
    const auto end = static_cast<int32_t>(target - reinterpret_cast<UChar*>(m_units));
    // Units without an offset belong to the character before them, or, first
    // of this fill, to the character begun by the held bytes.
    for (int32_t i = m_count; i < end; ++i) {
        if (m_offsets[i] < 0)
            m_offsets[i] = i > m_count ? m_offsets[i - 1] : -held;
    }
    m_count = end;
    if (U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR)
        HTHROW(HFileException, HFileException::invalidFile);
    const auto consumed = static_cast<int32_t>(source - input);
    UErrorCode pendingStatus = U_ZERO_ERROR;
    const int32_t pending = std::max(0, ucnv_toUCountPending(m_converter, &pendingStatus));
    m_offsets[m_count] = consumed - pending;
    return consumed;
}

bool HUcnvFileReader::HasPendingInput() const
{
    UErrorCode status = U_ZERO_ERROR;
    return m_converter && ucnv_toUCountPending(m_converter, &status) > 0;
}

void HUcnvFileReader::CloseConverter()
{
    if (m_converter)
        ucnv_close(m_converter);
    m_converter = nullptr;
}
