/*
 * Builds small JPEG images as byte strings and checks the orientation number that JpegBuffer reads
 * from them, where 0 means that no usable orientation was found. The number writers for either
 * byte order feed a builder for a whole image, and a wrapper turns its string into a view and asks
 * for the number. The tests vary the byte order, the entry's type and count, the place of the scan
 * marker and the length.
 */
#include "TXTools/formats/JpegBuffer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Big16(unsigned value)
{
    return {char(value >> 8), char(value & 255)};
}

std::string Order16(unsigned value, bool little)
{
    const std::string big = Big16(value);
    return little ? std::string{big[1], big[0]} : big;
}

std::string Order32(unsigned value, bool little)
{
    return little ? Order16(value & 0xFFFF, true) + Order16(value >> 16, true)
                  : Order16(value >> 16, false) + Order16(value & 0xFFFF, false);
}

// A JPEG whose APP1 Exif block has one image directory: an unrelated tag
// first, then the orientation entry.
std::string JpegWithOrientation(unsigned value, bool little, unsigned type = 3, unsigned count = 1)
{
    std::string tiff = little ? "II" : "MM";
    tiff += Order16(42, little) + Order32(8, little);
    tiff += Order16(2, little);
    tiff += Order16(271, little) + Order16(2, little) + Order32(4, little) + "Make";
    // The value takes the first two bytes of the entry's four-byte value field and zeros fill the
    // rest, in both byte orders, because a SHORT is left-justified there.
    tiff += Order16(274, little) + Order16(type, little) + Order32(count, little) + Order16(value, little) + Order16(0, little);
    // The explicit length keeps the two NUL bytes; without it the string would end after "Exif".
    const std::string app1 = std::string("Exif\0\0", 6) + tiff;
    const std::string app0 = Big16(0xFFE0) + Big16(16) + std::string(14, 'j');
    return Big16(0xFFD8) + app0 + Big16(0xFFE1) + Big16(app1.size() + 2) + app1 + Big16(0xFFDA) + Big16(2);
}

int Orientation(const std::string& bytes)
{
    const JpegBuffer view{static_cast<uint32_t>(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.data())};
    return view.GetOrientation();
}

TEST(JpegOrientation, ReadsBothByteOrders)
{
    for (unsigned value = 1; value <= 8; ++value) {
        EXPECT_EQ(Orientation(JpegWithOrientation(value, true)), int(value));
        EXPECT_EQ(Orientation(JpegWithOrientation(value, false)), int(value));
    }
}

TEST(JpegOrientation, RefusesWhatIsNotAPlainOrientation)
{
    EXPECT_EQ(Orientation(JpegWithOrientation(6, true, 4)), 0);     // LONG instead of SHORT
    EXPECT_EQ(Orientation(JpegWithOrientation(6, true, 3, 2)), 0);  // two values
    EXPECT_EQ(Orientation(JpegWithOrientation(9, false)), 0);
    EXPECT_EQ(Orientation("GIF89a"), 0);
    EXPECT_EQ(Orientation(""), 0);
}

TEST(JpegOrientation, StopsAtTheImageData)
{
    // substr(2) drops the second start marker, so a complete Exif block with orientation 6 follows
    // the scan header and must still be ignored.
    const std::string scanFirst = Big16(0xFFD8) + Big16(0xFFDA) + Big16(2) + JpegWithOrientation(6, true).substr(2);
    EXPECT_EQ(Orientation(scanFirst), 0);
}

TEST(JpegOrientation, EveryTruncationIsSafe)
{
    const std::string whole = JpegWithOrientation(3, true);
    for (size_t length = 0; length < whole.size(); ++length) {
        // A cut may fall after the orientation entry, so 3 is accepted as well as 0, but no other
        // number is.
        const int orientation = Orientation(whole.substr(0, length));
        EXPECT_TRUE(orientation == 0 || orientation == 3) << length;
    }
}

}  // namespace
