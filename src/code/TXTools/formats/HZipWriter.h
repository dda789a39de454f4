// HZipWriter: streams a ZIP archive of existing files straight into the
// response on standard output, without a temporary file. Sizes and CRC of an
// entry are unknown when its local header goes out, so the header carries
// zeros and flag 0x0008, and the real values follow the data in a data
// descriptor and again in the central directory at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HDateTime.h"

class HFile;

class HZipWriter {
public:
    // Stamps every entry with the request time of the system object
    // (HServerException 501 when none is registered); HToolsException 2 when
    // the buffers cannot be allocated. The archive goes to output, the
    // process's standard output unless a test gives another stream.
    explicit HZipWriter(bool zip64, std::FILE* output = stdout);
    // The same with the entries' time stamp given (local time), for a
    // caller that knows the request's time itself.
    HZipWriter(bool zip64, std::FILE* output, const HDateTime& stamp);
    HZipWriter(const HZipWriter&) = delete;
    HZipWriter& operator=(const HZipWriter&) = delete;
    // Writes nothing: an archive not closed stays unfinished.
    ~HZipWriter();

    // Queues the file at path (UTF-8) under name (UTF-8, stored as Shift_JIS
    // with "&#%d;" for every character Shift_JIS lacks); deflated when
    // compress is set. A path that is not an existing file is skipped.
    // Without zip64, HServerException 101 when 65535 entries are queued.
    void AddFile(const char* path, const char* name, bool compress);
    // Writes every queued entry, the central directory and the end records,
    // then flushes the stream. HServerException 101 when a source file cannot
    // be opened, zlib fails, the stream takes fewer bytes than given, or the
    // archive would pass the 4 GiB its 32-bit counters reach; what was
    // written before the failure stays on the stream.
    void Close();

private:
    struct Entry {
        HBasicString<> path;
        HBasicString<0, char> name;
        bool compress;
    };
    struct CentralRecord {
        HBasicString<0, char> name;
        uint16_t method;
        uint32_t crc;
        uint32_t compressedSize;
        uint32_t uncompressedSize;
        uint32_t offset;
    };

    void WriteEntry(const Entry& entry);
    void DeflateFile(HFile& file, CentralRecord& record);
    void StoreFile(HFile& file, CentralRecord& record);
    void WriteCentralDirectory();

    void WriteLocalHeader(const CentralRecord& record);
    void WriteDataDescriptor(const CentralRecord& record);
    void WriteDataDescriptor64(const CentralRecord& record);
    void WriteCentralHeader(const CentralRecord& record);
    void WriteZip64EndRecord(uint32_t directorySize, uint32_t directoryOffset);
    void WriteZip64Locator(uint32_t endRecordOffset);
    void WriteEndRecord(uint32_t directorySize, uint32_t directoryOffset);
    // Writes all bytes and adds them to the bytes written.
    void WriteBytes(const void* data, size_t length);

    int32_t m_zip64;
    std::FILE* m_output;
    uint32_t m_written = 0;
    std::vector<Entry> m_entries;
    std::vector<CentralRecord> m_central;
    std::unique_ptr<unsigned char[]> m_input;
    std::unique_ptr<unsigned char[]> m_deflated;
    uint16_t m_dosDate;
    uint16_t m_dosTime;
    int64_t m_entryCount = 0;
};
