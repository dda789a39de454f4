// Image signatures and the Exif orientation of JPEG photos, on small files
// built here segment by segment: both TIFF byte orders, the first APP1 rule,
// and damaged files (a zero segment length must not make the walk hang).
#include "objects/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeSystem.h"
#include "MemoryStore.h"
#include "ScratchDirectory.h"

namespace {

// Builds photos in memory from nested pieces, writes them to a scratch folder and checks what the
// image functions read back. A TIFF block goes into an Exif segment, and segments go between the
// start and scan markers of a JPEG. JPEG's own numbers are big-endian, while those inside the TIFF
// block follow its byte order mark. An orientation of 0 stands for none found, whether the file is
// damaged, missing or merely has no such tag.
std::string BigEndian16(uint32_t value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Emits the bytes one by one, lowest first for little-endian and highest first otherwise.
// Number(274, 2, false) shifts by 8 and then 0, giving 01 12; with little set it gives 12 01.
std::string Number(uint32_t value, int bytes, bool little)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * (little ? i : bytes - 1 - i)));
    return out;
}

struct IfdEntry {
    uint32_t tag;
    uint32_t type;
    uint32_t count;
    uint32_t value;  // a short value sits in the first two bytes of the field
};

// A TIFF header and one IFD right after it.
std::string Tiff(bool little, const std::vector<IfdEntry>& entries, uint32_t ifdOffset = 8)
{
    std::string tiff = little ? "II" : "MM";
    // The default offset 8 is the header's own length: two bytes of byte order, two of magic
    // number and four of offset.
    tiff += Number(42, 2, little) + Number(ifdOffset, 4, little);
    tiff += Number(static_cast<uint32_t>(entries.size()), 2, little);
    for (const IfdEntry& e : entries) {
        tiff += Number(e.tag, 2, little) + Number(e.type, 2, little) + Number(e.count, 4, little);
        // Type 3 is a 16-bit value and fills the front of the four-byte field in either byte
        // order, so the padding comes after it. Writing it as a four-byte number would move a
        // big-endian value to the back.
        tiff += e.type == 3 ? Number(e.value, 2, little) + std::string(2, '\0') : Number(e.value, 4, little);
    }
    // Four zero bytes as the offset of the next IFD: there is none.
    return tiff + std::string(4, '\0');
}

// The length field counts its own two bytes but not the marker, so a payload of 14 bytes is
// written with length 16.
std::string Segment(uint32_t marker, const std::string& payload)
{
    return BigEndian16(marker) + BigEndian16(static_cast<uint32_t>(payload.size() + 2)) + payload;
}

std::string Exif(const std::string& tiff)
{
    // The length 6 is given because the text holds null bytes, at which a plain C string would
    // end.
    return Segment(0xFFE1, std::string("Exif\0\0", 6) + tiff);
}

std::string Jpeg(const std::string& segments)
{
    return "\xFF\xD8" + segments + Segment(0xFFDA, std::string(10, '\x01')) + "\xFF\xD9";
}

const std::string kJfif = Segment(0xFFE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const std::string kXmp = Segment(0xFFE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33));

} // namespace

TEST(ImageFilesTest, ExifOrientationOfJpegFiles)
{
    ScratchDirectory dir;
    // Six characters do not fit the four-byte field, so it holds an offset instead. 0x1000 lies
    // past the end of these small files, and the orientation entry after it must still be found.
    IfdEntry make{0x010F, 2, 6, 0x1000};
    // Most rows vary one detail of a sound photo. The search looks at the first APP1 segment
    // alone, so Exif data behind an XMP segment gives 0, and it ends at the scan marker. The
    // truncated row keeps 24 bytes: 2 for the start marker, 4 for the segment head, 6 for the Exif
    // name, 8 for the TIFF header, 2 for the entry count and 2 for the tag.
    struct Case {
        const char* what;
        std::string bytes;
        int orientation;
    } cases[] = {
        {"big-endian 6", Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}}))), 6},
        {"little-endian 3", Jpeg(Exif(Tiff(true, {{274, 3, 1, 3}}))), 3},
        {"after JFIF and another tag", Jpeg(kJfif + Exif(Tiff(true, {make, {274, 3, 1, 8}}))), 8},
        {"first APP1 is not Exif", Jpeg(kXmp + Exif(Tiff(false, {{274, 3, 1, 6}}))), 0},
        {"orientation above 8", Jpeg(Exif(Tiff(false, {{274, 3, 1, 9}}))), 0},
        {"orientation as a long is skipped", Jpeg(Exif(Tiff(true, {{274, 4, 1, 6}}))), 0},
        {"orientation with two values is skipped", Jpeg(Exif(Tiff(true, {{274, 3, 2, 6}}))), 0},
        {"a zero tag ends the search", Jpeg(Exif(Tiff(true, {{0, 3, 1, 1}, {274, 3, 1, 6}}))), 0},
        {"no orientation", Jpeg(Exif(Tiff(true, {make}))), 0},
        {"unknown byte order", Jpeg(Exif("XX" + Tiff(true, {{274, 3, 1, 6}}).substr(2))), 0},
        {"wrong TIFF magic", Jpeg(Exif(Tiff(true, {{274, 3, 1, 6}}).replace(2, 2, "\x2B\0", 2))), 0},
        {"scan before any APP1", "\xFF\xD8" + Segment(0xFFDA, "xx") + Exif(Tiff(false, {{274, 3, 1, 6}})), 0},
        {"IFD offset past the end", Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}}, 0x7FFFFFF0))), 0},
        {"truncated in the IFD", Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}}))).substr(0, 24), 0},
        {"zero segment length", "\xFF\xD8\xFF\xE0" + std::string(2, '\0') + std::string(64, '\0'), 0},
        {"segment length 1", "\xFF\xD8\xFF\xE0\x00\x01" + std::string(64, '\0'), 0},
        {"not a JPEG", "\x89PNG\r\n\x1A\n" + std::string(16, '\0'), 0},
        {"empty file", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(GetJpegExifOrientation(dir.Write("photo.jpg", c.bytes).c_str()), c.orientation);
    }
    EXPECT_EQ(GetJpegExifOrientation((dir / "missing.jpg").c_str()), 0);
    // A folder exists but cannot be read as a file, which is a different failure from a missing
    // path.
    EXPECT_EQ(GetJpegExifOrientation(dir.Path().c_str()), 0);
}

TEST(ImageFilesTest, TheIfdOffsetCountsFromTheTiffHeader)
{
    ScratchDirectory dir;
    // 14 is the 8-byte header plus the padding inserted below. Counted from the start of the file,
    // it would point into the TIFF header instead.
    std::string tiff = Tiff(false, {{274, 3, 1, 7}}, 14);
    tiff.insert(8, 6, 'x');  // six bytes of padding before the IFD
    EXPECT_EQ(GetJpegExifOrientation(dir.Write("photo.jpg", Jpeg(Exif(tiff))).c_str()), 7);
}

TEST(ImageFilesTest, IsImageFileReadsTheSignature)
{
    ScratchDirectory dir;
    // JPEG needs three matching bytes and PNG all eight; for GIF the first four letters suffice,
    // in upper or lower case.
    struct Case {
        std::string bytes;
        bool image;
    } cases[] = {
        {"\xFF\xD8\xFF", true},
        {"\xFF\xD8", false},  // too short
        {"\xFF\xD8\xFE\xE0", false},
        {"\x89PNG\r\n\x1A\n", true},
        {"\x89PNG\r\n\x1A", false},
        {"\x89PNG\n\n\x1A\n", false},
        {"GIF89a", true},
        {"gif89a", true},
        {"GIF8", true},
        {"GIF", false},
        {"BM\x36\0\0\0", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(IsImageFile(dir.Write("file", c.bytes).c_str()), c.image);
    }
    EXPECT_FALSE(IsImageFile((dir / "missing").c_str()));
    EXPECT_FALSE(IsImageFile(dir.Path().c_str()));
}

TEST(ImageFilesTest, GetFileExifOrientationReadsOnlyBelowTheFileFolder)
{
    ScratchDirectory dir;
    MemoryStore store;
    FakeSystem system(&store);
    system.fileDirectory = dir / "files";
    std::filesystem::create_directories(dir / "files/cabinet/12");
    std::string photo = Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}})));
    dir.Write("files/cabinet/12/3", photo);
    dir.Write("files/cabinet/12/3.jpg", photo);
    // A sound photo with orientation 6, so a 0 for the paths leading here shows that they were
    // refused, not that nothing could be read.
    dir.Write("outside.jpg", photo);
    struct Case {
        const char* name;
        uint32_t a;
        uint32_t b;
        int orientation;
    } cases[] = {
        {"cabinet", 12, 3, 6},
        {"cabinet/12/3.jpg", 0, 0, 6},
        {"cabinet", 12, 0, 0},  // a folder, not a photo
        {"../outside.jpg", 0, 0, 0},
        {"cabinet/../../outside.jpg", 0, 0, 0},
        {"", 12, 3, 0},
        {nullptr, 12, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(GetFileExifOrientation(c.name, c.a, c.b), c.orientation);
    }
}
