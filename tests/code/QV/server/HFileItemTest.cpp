// An upload item as the code below the server sees it: its names, the first
// bytes of its temporary file however long that is, and nothing left to
// read or check once its file has been moved away.
#include "QV/server/HFileItem.h"

#include <gtest/gtest.h>

#include <string>

#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "objects/shell/ImageFiles.h"

TEST(UploadItem, ReadsTheFirstBytesOfItsFile)
{
    ScratchDirectory scratch;
    HFileItem upload;
    upload.SetName("Image");
    upload.GetValue().SetString("photo.png");
    ASSERT_EQ(upload.SetFile("image/png", scratch.Write("upload", "0123456789").c_str()), 1);
    const HUploadedFile& seen = upload;
    EXPECT_STREQ(seen.GetPartName(), "Image");
    EXPECT_STREQ(seen.GetFileName(), "photo.png");
    EXPECT_EQ(seen.GetSize(), 10);
    EXPECT_EQ(seen.GetTemporaryPath(), scratch / "upload");
    struct Case {
        size_t count;
        const char* bytes;
    } cases[] = {{8, "01234567"}, {10, "0123456789"}, {4096, "0123456789"}, {0, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(seen.ReadFirstBytes(c.count), c.bytes) << c.count;

    ASSERT_EQ(upload.MoveTo((scratch / "kept").c_str()), 1);
    EXPECT_STREQ(seen.GetTemporaryPath(), "");
    EXPECT_EQ(seen.ReadFirstBytes(8), "");
    EXPECT_EQ(ScratchDirectory::Read(scratch / "kept"), "0123456789");
}

TEST(UploadItem, TheImageCheckReadsTheUploadedFile)
{
    ScratchDirectory scratch;
    struct Case {
        std::string bytes;
        int code;
    } cases[] = {{"\x89PNG\r\n\x1A\n and the rest", -1}, {"\xFF\xD8\xFF\xE0", -1}, {"GIF89a", -1},
                 {"\x89PNG", 14002}, {"plain text", 14002}, {"", 14002}};
    for (const Case& c : cases) {
        HFileItem upload;
        ASSERT_EQ(upload.SetFile("image/png", scratch.Write("upload", c.bytes).c_str()), 1);
        EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileContent(upload); }), c.code) << c.bytes;
    }
    HFileItem none;
    EXPECT_EQ(ThrownCode<HQVException>([&] { CheckImageFileContent(none); }), 14002);
}
