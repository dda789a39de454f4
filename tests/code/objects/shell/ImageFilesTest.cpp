// Image signatures and the Exif orientation of JPEG photos, on small files
// built here segment by segment: both TIFF byte orders, the first APP1 rule,
// and damaged files (a zero segment length must not make the walk hang);
// the name and content checks that an uploaded picture passes.
#include "objects/shell/ImageFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FakeSystem.h"
#include "MemoryStore.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "objects/shell/HUploadedFile.h"

namespace {

// Builds small pictures byte by byte and checks what the image functions make of them, both as
// files on disk and as uploads. The builders nest: Tiff makes a header with one IFD, Exif wraps it
// in an APP1 segment, and Jpeg puts segments between the start marker and a scan. JPEG lengths and
// markers are big-endian whatever byte order the TIFF part inside uses, hence BigEndian16 beside
// Number. File checks write the bytes to a scratch directory, while upload checks pass them in a
// BytesUpload and look at the code thrown.
std::string BigEndian16(uint32_t value)
{
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// Picks each byte by its shift, lowest first for little-endian: 42 in two bytes becomes 2A 00, or
// 00 2A in big-endian order.
std::string Number(uint32_t value, int bytes, bool little)
{
    std::string out;
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>(value >> (8 * (little ? i : bytes - 1 - i)));
    return out;
}

// One directory entry before encoding, twelve bytes in the file. In TIFF numbering tag 274 is the
// orientation, type 3 a 16-bit short and type 4 a 32-bit long.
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
    // The offset is only written, not followed: the entries come at byte 8 whatever it says, so a
    // case can make it point elsewhere.
    tiff += Number(42, 2, little) + Number(ifdOffset, 4, little);
    tiff += Number(static_cast<uint32_t>(entries.size()), 2, little);
    for (const IfdEntry& e : entries) {
        tiff += Number(e.tag, 2, little) + Number(e.type, 2, little) + Number(e.count, 4, little);
        // The short must stand in front of its padding. Written as a four-byte big-endian number,
        // 6 would be 00 00 00 06, and a reader of the first two bytes would find 0.
        tiff += e.type == 3 ? Number(e.value, 2, little) + std::string(2, '\0') : Number(e.value, 4, little);
    }
    // The four zero bytes are the offset of the next IFD, meaning that there is none.
    return tiff + std::string(4, '\0');
}

// The length field counts its own two bytes but not the marker, so the 14 bytes of kJfif get the
// length 16. A payload above 65533 bytes would overflow the field.
std::string Segment(uint32_t marker, const std::string& payload)
{
    return BigEndian16(marker) + BigEndian16(static_cast<uint32_t>(payload.size() + 2)) + payload;
}

std::string Exif(const std::string& tiff)
{
    // The explicit length 6 keeps both zero bytes of the identifier; without it the string would
    // end before the first.
    return Segment(0xFFE1, std::string("Exif\0\0", 6) + tiff);
}

// The scan holds ten filler bytes and no picture could be decoded from it, but a walk over the
// segments in front of it needs no more.
std::string Jpeg(const std::string& segments)
{
    return "\xFF\xD8" + segments + Segment(0xFFDA, std::string(10, '\x01')) + "\xFF\xD9";
}

const std::string kJfif = Segment(0xFFE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
// An APP1 segment like the Exif one, but with the XMP identifier. Placed first, it uses up the
// only APP1 segment that is looked at.
const std::string kXmp = Segment(0xFFE1, std::string("http://ns.adobe.com/xap/1.0/\0<x/>", 33));

// An upload whose file holds the given bytes; it counts how many bytes a
// check asks for.
class BytesUpload : public HUploadedFile {
public:
    explicit BytesUpload(std::string bytes) : m_bytes(std::move(bytes)) {}
    const char* GetPartName() const override { return "Image"; }
    const char* GetFileName() const override { return "picture"; }
    int32_t GetSize() const override { return static_cast<int32_t>(m_bytes.size()); }
    // Content shorter than the count comes back whole, as with a short file, so the cut signatures
    // reach the check without an error here.
    std::string ReadFirstBytes(size_t count) const override
    {
        asked = count;
        return m_bytes.substr(0, count);
    }
    const char* GetTemporaryPath() const override { return ""; }
    int MoveTo(const char*) override { return 0; }

    // Holds the count of the latest call; mutable because ReadFirstBytes is const.
    mutable size_t asked = 0;

private:
    std::string m_bytes;
};

} // namespace

TEST(ImageFilesTest, ExifOrientationOfJpegFiles)
{
    ScratchDirectory dir;
    // Six characters do not fit into the value field, so 0x1000 is an offset, and it lies past the
    // end of these files. The search has to pass over the entry without following it.
    IfdEntry make{0x010F, 2, 6, 0x1000};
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
    // A directory in place of a file: on some systems it can be opened and only reading fails.
    EXPECT_EQ(GetJpegExifOrientation(dir.Path().c_str()), 0);
}

TEST(ImageFilesTest, TheIfdOffsetCountsFromTheTiffHeader)
{
    ScratchDirectory dir;
    std::string tiff = Tiff(false, {{274, 3, 1, 7}}, 14);
    // The header names offset 14, and the six bytes put in after its first eight move the IFD
    // exactly there. A reader that took 8 for granted would find the filler in place of the entry
    // count.
    tiff.insert(8, 6, 'x');  // six bytes of padding before the IFD
    EXPECT_EQ(GetJpegExifOrientation(dir.Write("photo.jpg", Jpeg(Exif(tiff))).c_str()), 7);
}

TEST(ImageFilesTest, IsImageFileReadsTheSignature)
{
    ScratchDirectory dir;
    // JPEG needs three bytes, PNG all eight, and GIF only its first four, with small letters
    // accepted too.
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
    // The file folder is one level below the scratch directory, so that outside.jpg really exists
    // next to it. An answer of 0 then shows that the path was refused, not that the photo was
    // missing.
    system.fileDirectory = dir / "files";
    std::filesystem::create_directories(dir / "files/cabinet/12");
    std::string photo = Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}})));
    dir.Write("files/cabinet/12/3", photo);
    dir.Write("files/cabinet/12/3.jpg", photo);
    dir.Write("outside.jpg", photo);
    // A photo is reached either by folder and two numbers, where "cabinet", 12 and 3 give
    // cabinet/12/3, or by a whole path in the name with both numbers 0.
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

TEST(ImageFilesTest, AnUploadedPictureNeedsAnImageSignature)
{
    // A PNG signature and IHDR chunk of a 1x1 picture, a GIF89a screen
    // descriptor and a JFIF start, as the formats define them.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\0\x01\0\0\0\x01\x08\x06\0\0\0", 29);
    const std::string gif = std::string("GIF89a\x01\0\x01\0\x80\0\0", 13);
    const std::string jpeg = "\xFF\xD8" + kJfif + "\xFF\xD9";
    struct Case {
        const char* what;
        std::string bytes;
        int code;  // -1: accepted
    } cases[] = {
        {"PNG", png, -1},
        {"GIF89a", gif, -1},
        {"GIF87a", "GIF87a" + gif.substr(6), -1},
        {"JPEG with JFIF", jpeg, -1},
        {"JPEG with Exif", Jpeg(Exif(Tiff(false, {{274, 3, 1, 6}}))), -1},
        {"JPEG start alone", "\xFF\xD8\xFF", -1},
        {"PNG cut in its signature", png.substr(0, 7), 14002},
        {"JPEG cut after its start", "\xFF\xD8", 14002},
        {"GIF cut before the version", "GIF", 14002},
        {"PNG with a line end changed", "\x89PNG\n\n\x1A\n" + png.substr(8), 14002},
        {"PNG signature late", " " + png, 14002},
        {"bitmap", "BM\x36\0\0\0\0\0\0\0", 14002},
        {"HTML", "<html><script>alert(1)</script>", 14002},
        {"SVG", "<?xml version=\"1.0\"?><svg/>", 14002},
        {"empty", "", 14002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BytesUpload upload(c.bytes);
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileContent(upload); }), c.code);
        // The PNG signature is the longest of the three with eight bytes; a check that asked for
        // fewer could not refuse the PNG cut after seven.
        EXPECT_GE(upload.asked, 8u);
    }
}

TEST(ImageFilesTest, AnUploadedPictureNeedsAnImageName)
{
    // The last extension alone decides, so "a.b.gif" passes and "photo.png.html" does not. Nothing
    // is trimmed: the space at the end of "photo.jpg " makes it another extension. A name that is
    // only an extension, ".png", is enough.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {
        {"photo.gif", true},     {"photo.png", true},      {"photo.jpg", true},      {"photo.jpeg", true},
        {"photo.jpe", true},     {"photo.pjpeg", true},    {"PHOTO.JPG", true},      {"写真.Png", true},
        {"a.b.gif", true},       {".png", true},           {"photo.png.html", false}, {"photo.svg", false},
        {"photo.bmp", false},    {"photo.tiff", false},    {"photo.", false},         {"photo", false},
        {"png", false},          {"photo.jpg ", false},    {"", false},               {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileName(c.name); }), c.accepted ? -1 : 14002);
    }
}
