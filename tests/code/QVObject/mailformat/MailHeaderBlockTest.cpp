/*
 * Checks that the header block of a mail, up to and including its blank line, is taken into a
 * MimeEntity, with an optional excerpt of the body as preview. One test reads from scratch files,
 * the other from memory and then looks headers up in the result.
 */
#include "QVObject/mailformat/MailHeaderBlock.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "ScratchDirectory.h"

namespace {

TEST(MailHeaderBlockTest, KeepsHeadersAndAnExcerpt)
{
    // The excerpt stops after 512 bytes or at the first zero byte; the length 24 is passed so that
    // the string keeps its zero byte. Without a blank line the read still succeeds, but leaves the
    // text empty.
    struct Case {
        std::string file;
        int excerpt;
        std::string text;
        std::string preview;
    } cases[] = {
        {"Subject: a\r\nFrom: b\r\n\r\nbody text\r\n", 1, "Subject: a\r\nFrom: b\r\n\r\n", "body text\r\n"},
        {"Subject: a\r\n\r\nbody text\r\n", 0, "Subject: a\r\n\r\n", ""},
        {"Subject: a\r\n\r\n" + std::string(600, 'x'), 1, "Subject: a\r\n\r\n", std::string(512, 'x')},
        {std::string("Subject: a\r\n\r\nup to\0zero", 24), 1, "Subject: a\r\n\r\n", "up to"},
        {"no blank line at all\r\n", 1, "", ""},
        // LF-only files: the block in its CRLF form, the excerpt as stored.
        {"Subject: a\nFrom: b\n\nbody text\n", 1, "Subject: a\r\nFrom: b\r\n\r\n", "body text\n"},
        {"\nbody only\n", 1, "\r\n", "body only\n"},
        {"", 1, "", ""},
    };
    for (const Case& c : cases) {
        ScratchDirectory scratch;
        std::string path = scratch.Write("mail", c.file);
        HFile file;
        ASSERT_EQ(file.Open(path.c_str(), HFile::OpenRead), 1);
        MimeEntity entity;
        entity.Init();
        ASSERT_TRUE(ReadMailHeaderBlock(file, entity, c.excerpt));
        EXPECT_EQ(std::string(entity.text, entity.length), c.text);
        // A null preview counts as an empty one.
        EXPECT_EQ(entity.preview != nullptr ? std::string(entity.preview, entity.previewLength) : "", c.preview);
        // The length is that of the CRLF form, not of the bytes in the file: the LF-only block
        // with two headers takes 20 bytes there and 23 here.
        EXPECT_EQ(entity.headerLength, static_cast<uint32_t>(c.text.size()));
        entity.Free();
    }
}

TEST(MailHeaderBlockTest, HeadersOfTheBlockAreFound)
{
    MimeEntity entity;
    entity.Init();
    std::string mail = "Date: Tue, 1 Feb 2022 10:20:30 +0900\r\nMessage-Id: <x@y>\r\n\r\nSubject: body\r\n";
    ASSERT_TRUE(TakeMailHeaderBlock(mail.data(), static_cast<uint32_t>(mail.size()), entity, 0));
    HByteBuffer out;
    EXPECT_TRUE(entity.GetHeader("Message-Id", out, nullptr));
    EXPECT_EQ(BufferText(out), "<x@y>");
    out.Clear();
    // This Subject line stands after the blank line, so it is body text and must not be found as a
    // header.
    EXPECT_FALSE(entity.GetHeader("Subject", out, nullptr));
    EXPECT_EQ(entity.localCode, 3);
    entity.Free();
}

}  // namespace
