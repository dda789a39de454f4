// Exif orientation probe: walks the JPEG segments up to APP1, then the first
// TIFF image directory of the Exif block. Every read is bounds-checked; a read
// past the end yields 0, so damaged images simply have no orientation.
#include "TXTools/formats/JpegBuffer.h"

#include <cstring>

namespace {

// Reads the orientation through one cursor: GetOrientation has FindApp1 stop it just behind the
// APP1 length, checks the Exif signature and byte order, then jumps to the directory that
// ReadOrientationEntry scans. The steps share the Reader's position and byte order, so they must
// run in this sequence. Segment fields are read big-endian, and the order can change only after
// the TIFF header has named it.
class Reader {
public:
    Reader(const unsigned char* data, uint32_t length) : m_data(data), m_length(length) {}

    bool Has(uint32_t count) const { return uint64_t(m_position) + count <= m_length; }
    uint32_t Position() const { return m_position; }
    void MoveTo(uint64_t position) { m_position = position <= m_length ? uint32_t(position) : m_length; }
    void Skip(uint64_t count) { MoveTo(m_position + count); }
    void SetLittleEndian(bool little) { m_little = little; }
    const unsigned char* Here() const { return m_data + m_position; }

    uint32_t Read16() { return uint32_t(Read(2)); }
    uint32_t Read32() { return uint32_t(Read(4)); }

private:
    uint64_t Read(uint32_t count)
    {
        // A failed read consumes nothing, not even the bytes that are left, so the position never
        // passes m_length.
        if (!Has(count))
            return 0;
        uint64_t value = 0;
        for (uint32_t index = 0; index < count; ++index) {
            const uint64_t byte = m_data[m_position + index];
            // The bytes 12 01 (hex) give 0x0112, which is 274, in little-endian order and 0x1201
            // in big-endian order.
            value |= m_little ? byte << (8 * index) : byte << (8 * (count - 1 - index));
        }
        m_position += count;
        return value;
    }

    const unsigned char* m_data;
    uint32_t m_length;
    uint32_t m_position = 0;
    bool m_little = false;
};

constexpr uint32_t kStartOfImage = 0xFFD8;
constexpr uint32_t kStartOfScan = 0xFFDA;
constexpr uint32_t kApp1 = 0xFFE1;
constexpr uint32_t kOrientationTag = 274;
constexpr uint32_t kTypeShort = 3;

// Moves the reader to the body of the APP1 segment; false when there is none
// before the image data.
bool FindApp1(Reader& reader)
{
    if (reader.Read16() != kStartOfImage)
        return false;
    while (reader.Has(4)) {
        const uint32_t marker = reader.Read16();
        const uint32_t length = reader.Read16();
        if (marker == kStartOfScan)
            return false;
        if (marker == kApp1)
            return true;
        // The length counts its own two bytes, already read here: 16 leaves 14 to skip. Below 2
        // the subtraction would wrap around.
        reader.Skip(length >= 2 ? length - 2 : 0);
    }
    return false;
}

int ReadOrientationEntry(Reader& reader)
{
    const uint32_t entries = reader.Read16();
    for (uint32_t entry = 0; entry < entries && reader.Has(12); ++entry) {
        const uint32_t tag = reader.Read16();
        const uint32_t type = reader.Read16();
        if (tag == 0 || type == 0)
            return 0;
        const uint32_t count = reader.Read32();
        if (tag == kOrientationTag) {
            if (type != kTypeShort || count != 1)
                return 0;
            // A single short fills the first two of the four value bytes in either byte order.
            const uint32_t value = reader.Read16();
            return value < 9 ? int(value) : 0;
        }
        reader.Skip(4);
    }
    return 0;
}

}  // namespace

int JpegBuffer::GetOrientation() const
{
    if (!data)
        return 0;
    Reader reader(data, length);
    if (!FindApp1(reader) || !reader.Has(6) || std::memcmp(reader.Here(), "Exif\0\0", 6) != 0)
        return 0;
    reader.Skip(6);
    const uint32_t tiffStart = reader.Position();
    const uint32_t byteOrder = reader.Read16();
    if (byteOrder != 0x4949 && byteOrder != 0x4D4D)
        return 0;
    reader.SetLittleEndian(byteOrder == 0x4949);
    if (reader.Read16() != 42)
        return 0;
    // The directory offset counts from the byte order mark: a mark at 12 and an offset of 8 lead
    // to 20. The 64-bit sum cannot wrap, and MoveTo clamps one past the end, where the entry count
    // reads as 0.
    reader.MoveTo(uint64_t(tiffStart) + reader.Read32());
    return ReadOrientationEntry(reader);
}
