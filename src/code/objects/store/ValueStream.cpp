// The stored forms of values, dates and date-times: a value is its signed
// 32-bit tag and the payload the tag calls for; dates and times are their raw
// bytes. These members of the foundation's value types live here, with the
// store stream they are written to.
#include <bit>

#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/store/HDatabaseBuffer.h"

// Dates and times are copied as they lie in memory.
static_assert(std::endian::native == std::endian::little, "stored numbers are little-endian");

namespace {

// Reported with the file cause 9.
constexpr int kUnknownTag = 9;

// A text value's length rules differ from plain strings: under strict
// reading any maximum but -1 applies (0 included), and a length that no
// stream could hold is refused before a byte is read.
void ReadTextValue(HValue& value, HDatabaseBuffer& stream)
{
    bool current = true;
    int32_t length = stream.ReadStringHeader(current);
    if (IsReadLengthCheck()) {
        int32_t maximum = GetMaxReadLength();
        if (maximum != -1 && length > maximum)
            HTHROW(HToolsException, 3);
        if (length > HDatabaseBuffer::kMaxCapacity)
            HTHROW(HToolsException, 5);
    }
    HBasicString<> text;
    stream.ReadStringBody(text, length, current, true);
    value.SetString(text);
}

} // namespace

void HDate::Read(HDatabaseBuffer& stream)
{
    stream.ReadBytes(this, sizeof *this);
}

void HDate::Write(HDatabaseBuffer& stream) const
{
    stream.WriteBytes(this, sizeof *this);
}

void HDateTime::Read(HDatabaseBuffer& stream)
{
    stream.ReadBytes(this, sizeof *this);
}

void HDateTime::Write(HDatabaseBuffer& stream) const
{
    stream.WriteBytes(this, sizeof *this);
}

void HValue::Read(HDatabaseBuffer& stream)
{
    Clear();
    switch (stream.ReadInt()) {
    case kEmpty:
        break;
    case kInteger:
        SetInt(stream.ReadInt());
        break;
    case kReal:
        SetReal(stream.ReadDouble());
        break;
    case kString:
        ReadTextValue(*this, stream);
        break;
    case kTimeStamp:
        SetTimeStamp(stream.ReadInt());
        break;
    case kDate: {
        HDate date{};
        date.Read(stream);
        SetDate(date);
        break;
    }
    case kTime: {
        HTime time{};
        stream.ReadBytes(&time, sizeof time);
        SetTime(time);
        break;
    }
    case kDateTime: {
        HDateTime dateTime{};
        dateTime.Read(stream);
        SetDateTime(dateTime);
        break;
    }
    default:
        // Object values are stored as their tag alone and never read back.
        if (IsReadLengthCheck())
            HTHROW(HFileException, kUnknownTag);
        break;
    }
}

void HValue::Write(HDatabaseBuffer& stream) const
{
    stream.WriteInt(m_tag);
    switch (m_tag) {
    case kInteger:
    case kTimeStamp:
        stream.WriteInt(m_payload.integer);
        break;
    case kReal:
        stream.WriteDouble(m_payload.real);
        break;
    case kString:
        stream.WriteString(GetText(), m_payload.text ? (reinterpret_cast<const HStringHeader*>(m_payload.text) - 1)->length : 0);
        break;
    case kDate:
        m_payload.dateTime.date.Write(stream);
        break;
    case kTime:
        stream.WriteBytes(&m_payload.dateTime.time, sizeof(HTime));
        break;
    case kDateTime:
        m_payload.dateTime.Write(stream);
        break;
    default:
        break;
    }
}
