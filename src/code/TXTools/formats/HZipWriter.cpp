// The records are packed little-endian into a small stack buffer and go out
// through WriteBytes, the one place that counts the bytes written, so every
// offset in the archive is the count at the moment its record began.
// Counters are 32-bit as the records store them; passing 4 GiB throws
// rather than writing wrapped offsets.
#include "TXTools/formats/HZipWriter.h"

#include <zlib.h>

#include <limits>
#include <new>

#include "TXTools/values/DOSDateTime.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/process/HRequestServices.h"

namespace {

constexpr int kNoMemory = 2;
constexpr int kWriteFailure = 101;

constexpr int32_t kBufferSize = 8192;
constexpr int32_t kStoreBlockSize = 4096;
constexpr size_t kMaxEntriesWithoutZip64 = 65535;

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kDataDescriptorSignature = 0x08074B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;
constexpr uint32_t kZip64LocatorSignature = 0x07064B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;

constexpr uint16_t kSizesInDescriptor = 0x0008;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kZip64Version = 45;
constexpr uint16_t kLocalVersionNeeded = 20;
constexpr uint16_t kCentralVersionMadeBy = 20;
constexpr uint16_t kCentralVersionNeeded = 10;
constexpr uint32_t kSizeInZip64Extra = 0xFFFFFFFF;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kZip64ExtraDataSize = 16;
constexpr uint16_t kZip64ExtraLength = 4 + kZip64ExtraDataSize;
constexpr uint64_t kZip64EndRecordRest = 44;
constexpr uint32_t kArchiveAttribute = 0x20;
constexpr uint16_t kMaxEndRecordCount = 0xFFFF;

// One fixed-size record being packed, little-endian whatever the host.
class LittleEndianRecord {
public:
    LittleEndianRecord& U16(uint16_t value) { return Put(value, 2); }
    LittleEndianRecord& U32(uint32_t value) { return Put(value, 4); }
    LittleEndianRecord& U64(uint64_t value) { return Put(value, 8); }
    const unsigned char* Data() const { return m_bytes; }
    size_t Size() const { return m_size; }

private:
    LittleEndianRecord& Put(uint64_t value, int size)
    {
        for (int i = 0; i < size; ++i)
            m_bytes[m_size++] = static_cast<unsigned char>(value >> (8 * i));
        return *this;
    }

    unsigned char m_bytes[64];
    size_t m_size = 0;
};

void AddToCounter(uint32_t& counter, uint64_t count)
{
    if (count > std::numeric_limits<uint32_t>::max() - counter)
        HTHROW(HServerException, kWriteFailure);
    counter += static_cast<uint32_t>(count);
}

// Reads until size bytes are in or the file ends, so that a short chunk
// always means the end of the file.
int32_t ReadChunk(HFile& file, unsigned char* buffer, int32_t size)
{
    int32_t filled = 0;
    while (filled < size) {
        const int32_t got = file.Read(buffer + filled, size - filled);
        if (got <= 0)
            break;
        filled += got;
    }
    return filled;
}

std::unique_ptr<unsigned char[]> AllocateBuffer()
{
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kBufferSize]);
    if (!buffer)
        HTHROW(HToolsException, kNoMemory);
    return buffer;
}

// A raw deflate stream (no zlib header) that is ended however the entry ends.
class RawDeflateStream {
public:
    RawDeflateStream()
    {
        if (deflateInit2(&m_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            HTHROW(HServerException, kWriteFailure);
    }
    ~RawDeflateStream()
    {
        if (m_open)
            deflateEnd(&m_stream);
    }
    RawDeflateStream(const RawDeflateStream&) = delete;
    RawDeflateStream& operator=(const RawDeflateStream&) = delete;

    z_stream& Stream() { return m_stream; }
    void End()
    {
        m_open = false;
        if (deflateEnd(&m_stream) != Z_OK)
            HTHROW(HServerException, kWriteFailure);
    }

private:
    z_stream m_stream{};
    bool m_open = true;
};

}  // namespace

HZipWriter::HZipWriter(bool zip64, std::FILE* output)
    : HZipWriter(zip64, output, GetRequestServices().GetRequestDateTime())
{
}

HZipWriter::HZipWriter(bool zip64, std::FILE* output, const HDateTime& stamp)
    : m_zip64(zip64 ? 1 : 0), m_output(output), m_input(AllocateBuffer()), m_deflated(AllocateBuffer())
{
    m_dosDate = MakeDOSDate(stamp.date.year, stamp.date.month, stamp.date.day);
    m_dosTime = MakeDOSTime(stamp.time.hour, stamp.time.minute, stamp.time.second);
}

HZipWriter::~HZipWriter() = default;

void HZipWriter::AddFile(const char* path, const char* name, bool compress)
{
    if (!FileExists(path))
        return;
    if (!m_zip64 && m_entries.size() >= kMaxEntriesWithoutZip64)
        HTHROW(HServerException, kWriteFailure);
    Entry entry{path, {}, compress};
    HBasicString<>(name).EncodeShiftJIS(entry.name, true, nullptr);
    m_entries.push_back(entry);
}

void HZipWriter::Close()
{
    for (const Entry& entry : m_entries)
        WriteEntry(entry);
    WriteCentralDirectory();
}

void HZipWriter::WriteEntry(const Entry& entry)
{
    CentralRecord record{entry.name, entry.compress ? kMethodDeflated : kMethodStored, 0, 0, 0, m_written};
    WriteLocalHeader(record);
    HFile file;
    if (!file.Open(entry.path, HFile::OpenRead | HFile::TypeBinary))
        HTHROW(HServerException, kWriteFailure);
    const uint32_t dataStart = m_written;
    if (entry.compress)
        DeflateFile(file, record);
    else
        StoreFile(file, record);
    record.compressedSize = m_written - dataStart;
    file.Close();
    if (m_zip64)
        WriteDataDescriptor64(record);
    else
        WriteDataDescriptor(record);
    m_central.push_back(record);
    ++m_entryCount;
}

void HZipWriter::DeflateFile(HFile& file, CentralRecord& record)
{
    RawDeflateStream deflater;
    z_stream& stream = deflater.Stream();
    int flush = Z_NO_FLUSH;
    while (flush != Z_FINISH) {
        const int32_t got = ReadChunk(file, m_input.get(), kBufferSize);
        record.crc = crc32(record.crc, m_input.get(), got);
        AddToCounter(record.uncompressedSize, got);
        if (got < kBufferSize)
            flush = Z_FINISH;
        stream.next_in = m_input.get();
        stream.avail_in = got;
        do {
            stream.next_out = m_deflated.get();
            stream.avail_out = kBufferSize;
            if (deflate(&stream, flush) == Z_STREAM_ERROR)
                HTHROW(HServerException, kWriteFailure);
            WriteBytes(m_deflated.get(), kBufferSize - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflater.End();
}

void HZipWriter::StoreFile(HFile& file, CentralRecord& record)
{
    for (;;) {
        const int32_t got = ReadChunk(file, m_input.get(), kStoreBlockSize);
        if (got == 0)
            break;
        record.crc = crc32(record.crc, m_input.get(), got);
        AddToCounter(record.uncompressedSize, got);
        WriteBytes(m_input.get(), got);
    }
}

void HZipWriter::WriteCentralDirectory()
{
    const uint32_t directoryOffset = m_written;
    for (const CentralRecord& record : m_central)
        WriteCentralHeader(record);
    const uint32_t directorySize = m_written - directoryOffset;
    if (m_zip64) {
        const uint32_t endRecordOffset = m_written;
        WriteZip64EndRecord(directorySize, directoryOffset);
        WriteZip64Locator(endRecordOffset);
    }
    WriteEndRecord(directorySize, directoryOffset);
    if (std::fflush(m_output) != 0)
        HTHROW(HServerException, kWriteFailure);
}

void HZipWriter::WriteLocalHeader(const CentralRecord& record)
{
    const uint32_t unknownSize = m_zip64 ? kSizeInZip64Extra : 0;
    LittleEndianRecord header;
    header.U32(kLocalHeaderSignature)
        .U16(kLocalVersionNeeded)
        .U16(kSizesInDescriptor)
        .U16(record.method)
        .U16(m_dosTime)
        .U16(m_dosDate)
        .U32(0)
        .U32(unknownSize)
        .U32(unknownSize)
        .U16(static_cast<uint16_t>(record.name.GetLength()))
        .U16(m_zip64 ? kZip64ExtraLength : 0);
    WriteBytes(header.Data(), header.Size());
    WriteBytes(record.name.GetText(), record.name.GetLength());
    if (m_zip64) {
        LittleEndianRecord extra;
        extra.U16(kZip64ExtraId).U16(kZip64ExtraDataSize).U64(0).U64(0);
        WriteBytes(extra.Data(), extra.Size());
    }
}

void HZipWriter::WriteDataDescriptor(const CentralRecord& record)
{
    LittleEndianRecord descriptor;
    descriptor.U32(kDataDescriptorSignature).U32(record.crc).U32(record.compressedSize).U32(record.uncompressedSize);
    WriteBytes(descriptor.Data(), descriptor.Size());
}

void HZipWriter::WriteDataDescriptor64(const CentralRecord& record)
{
    LittleEndianRecord descriptor;
    descriptor.U32(kDataDescriptorSignature).U32(record.crc).U64(record.compressedSize).U64(record.uncompressedSize);
    WriteBytes(descriptor.Data(), descriptor.Size());
}

void HZipWriter::WriteCentralHeader(const CentralRecord& record)
{
    LittleEndianRecord header;
    header.U32(kCentralHeaderSignature)
        .U16(m_zip64 ? kZip64Version : kCentralVersionMadeBy)
        .U16(m_zip64 ? kZip64Version : kCentralVersionNeeded)
        .U16(kSizesInDescriptor)
        .U16(record.method)
        .U16(m_dosTime)
        .U16(m_dosDate)
        .U32(record.crc)
        .U32(record.compressedSize)
        .U32(record.uncompressedSize)
        .U16(static_cast<uint16_t>(record.name.GetLength()))
        .U16(0)   // extra field length
        .U16(0)   // comment length
        .U16(0)   // disk number start
        .U16(0)   // internal attributes
        .U32(kArchiveAttribute)
        .U32(record.offset);
    WriteBytes(header.Data(), header.Size());
    WriteBytes(record.name.GetText(), record.name.GetLength());
}

void HZipWriter::WriteZip64EndRecord(uint32_t directorySize, uint32_t directoryOffset)
{
    LittleEndianRecord record;
    record.U32(kZip64EndRecordSignature)
        .U64(kZip64EndRecordRest)
        .U16(kZip64Version)
        .U16(kZip64Version)
        .U32(0)   // this disk
        .U32(0)   // disk of the central directory
        .U64(m_entryCount)
        .U64(m_entryCount)
        .U64(directorySize)
        .U64(directoryOffset);
    WriteBytes(record.Data(), record.Size());
}

void HZipWriter::WriteZip64Locator(uint32_t endRecordOffset)
{
    LittleEndianRecord locator;
    locator.U32(kZip64LocatorSignature).U32(0).U64(endRecordOffset).U32(1);
    WriteBytes(locator.Data(), locator.Size());
}

void HZipWriter::WriteEndRecord(uint32_t directorySize, uint32_t directoryOffset)
{
    const uint16_t count = m_entryCount > kMaxEndRecordCount ? kMaxEndRecordCount : static_cast<uint16_t>(m_entryCount);
    LittleEndianRecord record;
    record.U32(kEndRecordSignature)
        .U16(0)   // this disk
        .U16(0)   // disk of the central directory
        .U16(count)
        .U16(count)
        .U32(directorySize)
        .U32(directoryOffset)
        .U16(0);  // comment length
    WriteBytes(record.Data(), record.Size());
}

void HZipWriter::WriteBytes(const void* data, size_t length)
{
    AddToCounter(m_written, length);
    if (length != 0 && std::fwrite(data, 1, length, m_output) != length)
        HTHROW(HServerException, kWriteFailure);
}
