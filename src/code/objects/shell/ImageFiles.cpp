// Image signatures and the Exif orientation (see ImageFiles.h). The segment
// walk stops at a segment length below 2, which would otherwise step back
// over the same bytes for ever.
#include "objects/shell/ImageFiles.h"

#include <cstring>
#include <initializer_list>
#include <sys/stat.h>

#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/FileNameTypes.h"
#include "objects/shell/HUploadedFile.h"
#include "objects/shell/StoredFilePaths.h"

namespace {

constexpr uint32_t kReadBinary = HFile::OpenRead | HFile::TypeBinary;
constexpr uint32_t kJpegStart = 0xFFD8;
constexpr uint32_t kStartOfScan = 0xFFDA;
constexpr uint32_t kApp1 = 0xFFE1;
constexpr uint32_t kIntelOrder = 0x4949;
constexpr uint32_t kMotorolaOrder = 0x4D4D;
constexpr uint32_t kTiffMagic = 42;
constexpr uint32_t kOrientationTag = 274;
constexpr uint32_t kShortType = 3;
// Exif orientations run from 1 to 8; a larger stored value is reported as 0, the same as having
// none.
constexpr int kMaxOrientation = 8;
constexpr int kNotAnImage = 14002;

// Numbers of 2 or 4 bytes in the file's byte order; missing bytes read as 0.
class NumberReader {
public:
    explicit NumberReader(HFile& file) : m_file(file) {}

    // The reader starts in big-endian order, which JPEG markers and segment lengths use. Only the
    // TIFF data names its own order, so this is called once that mark has been read.
    void SetLittleEndian(bool little) { m_little = little; }
    uint32_t Read16() { return Read(2); }
    uint32_t Read32() { return Read(4); }

private:
    // The buffer starts zeroed and the count read is not looked at, so a short read yields zeros,
    // which callers take as a reason to stop. Bytes 01 12 give 0x0112 (274) in big-endian order
    // and 0x1201 in little-endian.
    uint32_t Read(int count)
    {
        unsigned char bytes[4] = {};
        m_file.Read(bytes, count);
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(bytes[m_little ? i : count - 1 - i]) << (8 * i);
        return value;
    }

    HFile& m_file;
    bool m_little = false;
};

// The result is -1 when the path cannot be examined or is a folder; the segment walk then ends
// before its first step.
int64_t RegularFileSize(const char* path)
{
    struct stat status {};
    if (StatFile(path, status) != 0 || S_ISDIR(status.st_mode))
        return -1;
    return status.st_size;
}

// The orientation in the TIFF data of an Exif APP1 segment, the reader just
// past its "Exif" header.
int ReadTiffOrientation(HFile& file, NumberReader& reader)
{
    // TIFF offsets count from the byte-order mark, so the position is taken before the mark is
    // read.
    int64_t tiffStart = file.GetPosition();
    // Both marks consist of two equal bytes, so they read the same before the byte order is known.
    uint32_t order = reader.Read16();
    if (order != kIntelOrder && order != kMotorolaOrder)
        return 0;
    reader.SetLittleEndian(order == kIntelOrder);
    if (reader.Read16() != kTiffMagic)
        return 0;
    // The sum is made in 64 bits, so a large offset from the file cannot wrap round. An offset of
    // 8 leads to the byte right after the TIFF header.
    file.Seek(tiffStart + reader.Read32(), HFile::begin);
    for (uint32_t entries = reader.Read16(); entries > 0; --entries) {
        uint32_t tag = reader.Read16();
        uint32_t type = reader.Read16();
        // Past the end of the file the numbers read as 0, so a false entry count ends here instead
        // of running up to 65535 rounds.
        if (tag == 0 || type == 0)
            return 0;
        uint32_t count = reader.Read32();
        // A single 16-bit value sits in the first two bytes of the entry's four-byte value field
        // in either byte order, so the next Read16 gets it directly.
        if (tag == kOrientationTag && type == kShortType && count == 1) {
            uint32_t orientation = reader.Read16();
            return orientation <= kMaxOrientation ? static_cast<int>(orientation) : 0;
        }
        // An entry has 12 bytes: tag, type and count take 8, and this passes over the 4 of the
        // value field.
        file.Seek(4, HFile::current);
    }
    return 0;
}

int ReadJpegOrientation(HFile& file, int64_t size)
{
    NumberReader reader(file);
    if (reader.Read16() != kJpegStart)
        return 0;
    while (file.GetPosition() < size) {
        uint32_t marker = reader.Read16();
        uint32_t length = reader.Read16();
        // Compressed picture data follows this marker, not further segments, so the walk cannot go
        // on.
        if (marker == kStartOfScan)
            return 0;
        if (marker == kApp1) {
            char header[6] = {};
            file.Read(header, sizeof header);
            // The first APP1 segment decides: one with another header, such as XMP, gives 0 even
            // if an Exif segment follows. The comparison covers both zero bytes after "Exif",
            // leaving the file at the start of the TIFF data.
            return std::memcmp(header, "Exif\0\0", sizeof header) == 0 ? ReadTiffOrientation(file, reader) : 0;
        }
        if (length < 2)
            return 0;
        // The stored length counts its own two bytes, already read: a length of 16 leaves 14 to
        // skip.
        file.Seek(length - 2, HFile::current);
    }
    return 0;
}

} // namespace

HImageType GetImageType(std::string_view firstBytes)
{
    // substr shortens itself to what is there, so input shorter than the signature compares
    // unequal and needs no size check.
    auto startsWith = [&](std::string_view signature) { return firstBytes.substr(0, signature.size()) == signature; };
    if (startsWith("\xFF\xD8\xFF"))
        return HImageType::kJpeg;
    if (startsWith("\x89PNG\r\n\x1A\n"))
        return HImageType::kPng;
    // This comparison takes a bare pointer, so the length must be checked first. Four characters
    // cover both GIF87a and GIF89a.
    if (firstBytes.size() >= 4 && StrNICmp(firstBytes.data(), "GIF8", 4) == 0)
        return HImageType::kGif;
    return HImageType::kNone;
}

HImageType GetImageFileType(const char* path)
{
    HFile file;
    if (!file.Open(path, kReadBinary))
        return HImageType::kNone;
    constexpr int32_t kWanted = static_cast<int32_t>(kImageSignatureBytes);
    char head[kWanted] = {};
    int32_t got = 0;
    try {
        // A read may return fewer bytes than asked for, so it is repeated until 8 are there or
        // nothing more comes.
        for (int32_t n; got < kWanted && (n = file.Read(head + got, kWanted - got)) > 0;)
            got += n;
    } catch (const HFileException&) {
        return HImageType::kNone;
    }
    // Only the bytes really read are judged, not the zero filling; a file of 3 bytes can still
    // match the JPEG signature.
    return GetImageType(std::string_view(head, static_cast<size_t>(got)));
}

const char* GetImageTypeName(HImageType type)
{
    switch (type) {
    case HImageType::kJpeg:
        return "jpeg";
    case HImageType::kPng:
        return "png";
    case HImageType::kGif:
        return "gif";
    case HImageType::kNone:
        break;
    }
    return "";
}

bool IsImageFile(const char* path)
{
    return GetImageFileType(path) != HImageType::kNone;
}

void CheckImageFileName(const char* name)
{
    if (!IsImageFileName(name))
        HTHROW(HQVException, kNotAnImage);
}

void CheckImageFileContent(const HUploadedFile& upload)
{
    // An upload that cannot be read gives no bytes, hence no type, and is refused with the same
    // error as a wrong signature.
    if (GetImageType(upload.ReadFirstBytes(kImageSignatureBytes)) == HImageType::kNone)
        HTHROW(HQVException, kNotAnImage);
}

int GetJpegExifOrientation(const char* path)
{
    int64_t size = RegularFileSize(path);
    HFile file;
    if (!file.Open(path, kReadBinary))
        return 0;
    // A seek or read that throws on a damaged file counts as a photo without orientation, so
    // callers need not handle file errors.
    try {
        return ReadJpegOrientation(file, size);
    } catch (const HFileException&) {
        return 0;
    }
}

int GetFileExifOrientation(const char* fileName, uint32_t a, uint32_t b)
{
    HStringArray parts;
    // Name "photo" with a = 12 and b = 0 gives the parts "photo" and "12"; refused parts end in 0
    // without a file being opened.
    AppendStoredFileParts(parts, fileName, a, b);
    HBasicString<> path;
    return MakeFilePathFromParts(path, parts) ? GetJpegExifOrientation(path.GetText()) : 0;
}
