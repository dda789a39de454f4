/*
 * Checks how header values become UTF-8 text, from encoded words and raw charset bytes to
 * parameters such as filename, including values split into numbered segments. Small helpers call
 * the decoder on one text and return the buffer, while a separate failure flag reports conversion
 * trouble. Tables of literal cases come first, then the segment bound. The last test sends whole
 * header blocks through MimeEntity and compares them with Python's email package, once with CR LF
 * and once with LF line ends.
 */
#include "QVObject/mailformat/MimeHeaderDecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "QVObject/mailformat/MimeEntity.h"

namespace {

// Decoding is expected to return true for malformed text as well; bad input shows in the failure
// flag instead.
std::string Decode(const std::string& text, bool drop, int32_t* failure)
{
    HByteBuffer out;
    EXPECT_TRUE(DecodeHeaderText(out, drop, text.data(), static_cast<uint32_t>(text.size()), failure));
    return BufferText(out);
}

TEST(MimeHeaderDecodeTest, DecodesHeaderTexts)
{
    // White space between two encoded words vanishes, but stays next to plain text: two words give
    // "あい", a word and "word" give "あ word". In Q encoding "_" is a space and =3D an equals sign,
    // so a_b=3Dc reads "a b=c". An encoded word that never closes is cut away when drop is set and
    // kept literally otherwise. An unknown charset still yields its decoded bytes, with failure 1.
    struct Case {
        std::string text;
        bool drop;
        std::string expected;
        int32_t failure;
    } cases[] = {
        {"folded\r\n over\r\n\ttwo lines", false, "folded over two lines", 0},
        {"=?UTF-8?B?44GC?= =?UTF-8?B?44GE?=", false, "あい", 0},
        {"=?UTF-8?B?44GC?=\r\n =?UTF-8?B?44GE?=", false, "あい", 0},
        {"=?UTF-8?B?44GC?= word", false, "あ word", 0},
        {"word =?UTF-8?B?44GC?=", false, "word あ", 0},
        {"=?UTF-8?Q?a_b=3Dc?=", false, "a b=c", 0},
        {"=?utf-8*ja?q?x?=", false, "x", 0},
        {"=?ISO-2022-JP?B?GyRCRnxLXDhsJE43b0w+GyhC?=", false, "日本語の件名", 0},
        {"=?Shift_JIS?B?k/qWe4zqgsyMj5a8?=", false, "日本語の件名", 0},
        {"=?EUC-JP?B?xvzL3LjspM6378y+?=", false, "日本語の件名", 0},
        {"\x1b$BF|K\\8l$N7oL>\x1b(B", false, "日本語の件名", 0},
        {"Re: \x1b$BF|K\\8l\x1b(B =?UTF-8?B?44GC?=", false, "Re: 日本語 あ", 0},
        {"=?x-unknown?B?YWJj?=", false, "abc", 1},
        {"text/plain; name==?UTF-8?B?44GC", true, "text/plain; name=", 0},
        {"subject =?UTF-8?B?44GC", false, "subject =?UTF-8?B?44GC", 0},
        {"a =? b ?= c", false, "a =? b ?= c", 0},
        {"=?UTF-8?B?44GC?=x=?", false, "あx=?", 0},
        {"broken=?UTF-8?B\r\n ?x?=", false, "broken=?UTF-8?B ?x?=", 0},
        {"ends with break\r\n", false, "ends with break", 0},
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        // Starts at 0 for each case, so a 1 from an earlier case cannot carry over.
        int32_t failure = 0;
        EXPECT_EQ(Decode(c.text, c.drop, &failure), c.expected) << c.text;
        EXPECT_EQ(failure, c.failure) << c.text;
    }
}

TEST(MimeHeaderDecodeTest, MalformedTextSetsTheFlagAndDecodingGoesOn)
{
    int32_t failure = 0;
    // The base64 "gg==" is the single byte 0x82, a Shift_JIS lead byte without its second byte.
    // What stands in its place is left open; the text behind it has to survive.
    std::string out = Decode("=?Shift_JIS?B?gg==?= tail", false, &failure);
    EXPECT_EQ(failure, 1);
    EXPECT_NE(out.find("tail"), std::string::npos);
}

TEST(MimeHeaderDecodeTest, DropAppliesToContentTypeAndDispositionOnly)
{
    // An encoded word without its closing "?=". DecodeHeaderValue picks drop from the header name,
    // in any case and with or without a colon: the two listed headers keep "x " with its space,
    // Subject keeps the whole text.
    const std::string open = "x =?UTF-8?B?44GC";
    for (const char* name : {"Content-Type", "content-disposition:", "CONTENT-TYPE"}) {
        HByteBuffer out;
        int32_t failure = 0;
        ASSERT_TRUE(DecodeHeaderValue(out, name, open.data(), static_cast<uint32_t>(open.size()), &failure));
        EXPECT_EQ(BufferText(out), "x ") << name;
    }
    HByteBuffer out;
    int32_t failure = 0;
    ASSERT_TRUE(DecodeHeaderValue(out, "Subject", open.data(), static_cast<uint32_t>(open.size()), &failure));
    EXPECT_EQ(BufferText(out), open);
}

TEST(MimeHeaderDecodeTest, ConverterNames)
{
    // Names match in any case. GBK goes to the converter of its superset GB18030, and a name
    // without a mapping of its own, such as koi8-r, is handed back as given.
    EXPECT_STREQ(GetIcuConverterName("iso-2022-jp"), "ISO_2022,locale=ja,version=4");
    EXPECT_STREQ(GetIcuConverterName("SHIFT_JIS"), "ibm-943_P15A-2003");
    EXPECT_STREQ(GetIcuConverterName("gbk"), "gb18030");
    EXPECT_STREQ(GetIcuConverterName("koi8-r"), "koi8-r");
}

// Returns the buffer even when the parameter is missing; found is what tells a missing parameter
// from an empty one.
std::string Parameter(const char* header, const char* value, const char* name, bool* found = nullptr)
{
    HByteBuffer out;
    int32_t failure = 0;
    bool ok = MimeParameters::DecodeParameter(header, value, name, out, &failure);
    if (found != nullptr) {
        *found = ok;
    }
    return BufferText(out);
}

TEST(MimeHeaderDecodeTest, Parameters)
{
    // A value under "filename*" has the form charset'language'text with percent-encoded bytes, so
    // UTF-8''%E8%B3%87 is "資". Segments *0, *1 are joined without a separator, and each one's own
    // trailing star decides whether it is percent-decoded: "%E8%B3%87" and a quoted "-x.pdf" give
    // "資-x.pdf". The wanted name may carry a trailing "=". An escaped quote does not end a quoted
    // value, so a "name=" behind it is still content.
    struct Case {
        const char* header;
        const char* value;
        const char* name;
        const char* expected;
    } cases[] = {
        {"Content-Type", "text/plain; charset=\"utf-8\"; name=\"a b.txt\"", "name", "a b.txt"},
        {"Content-Type", "text/plain; name=plain.txt ; x=1", "name", "plain.txt"},
        {"Content-Disposition", "attachment; filename=\"=?UTF-8?B?44GC?=.txt\"", "filename", "あ.txt"},
        {"Content-Disposition", "attachment; filename*=UTF-8''%E8%B3%87%E6%96%99%201.pdf", "filename", "資料 1.pdf"},
        {"Content-Disposition", "attachment; filename*=Shift_JIS'ja'%8E%91%97%BF%201.pdf", "filename=", "資料 1.pdf"},
        {"Content-Disposition", "attachment;\r\n filename*0*=UTF-8''%E8%B3%87;\r\n filename*1*=%E6%96%99.pdf", "filename",
         "資料.pdf"},
        {"Content-Disposition", "attachment; filename*0*=UTF-8''%E8%B3%87; filename*1=\"-x.pdf\"", "filename", "資-x.pdf"},
        {"Content-Disposition", "attachment; filename*0=\"part\"; filename*1=\"two.txt\"", "filename", "parttwo.txt"},
        // Names are whole names, in any case, outside quoted values.
        {"Content-Type", "text/plain; NAME=\"Upper.txt\"", "name", "Upper.txt"},
        {"Content-Type", "text/plain; xname=no.txt; name=yes.txt", "name", "yes.txt"},
        {"Content-Type", "text/plain; filename=no.txt;\r\n\tname=yes.txt", "name", "yes.txt"},
        {"Content-Type", "text/plain; x=\"a; name=no.txt\"; name=yes.txt", "name", "yes.txt"},
        {"Content-Type", "text/plain; x=\"q\\\"; name=no.txt\"; name=yes.txt", "name", "yes.txt"},
        {"Content-Disposition", "attachment; FileName*=UTF-8''%E8%B3%87.pdf", "filename", "資.pdf"},
        {"Content-Disposition", "attachment; filename*=UTF-8''%E8%B3%87.pdf; name=\"n.txt\"", "name", "n.txt"},
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(Parameter(c.header, c.value, c.name, &found), c.expected) << c.value;
        EXPECT_TRUE(found) << c.value;
    }
    // Set to true beforehand, so that false can only come from the lookup.
    bool found = true;
    Parameter("Content-Type", "text/plain; charset=utf-8", "name", &found);
    EXPECT_FALSE(found);
    // A longer name that ends in the wanted one is another parameter.
    for (const char* other : {"attachment; filename=\"only.txt\"", "attachment; filename*=UTF-8''a.txt",
                              "attachment; x=\"; name=in-quotes.txt\""}) {
        found = true;
        Parameter("Content-Disposition", other, "name", &found);
        EXPECT_FALSE(found) << other;
    }
    // An extended value without the two apostrophes has no charset part and is reported as not
    // found.
    Parameter("Content-Disposition", "attachment; filename*=no-apostrophes", "filename", &found);
    EXPECT_FALSE(found);
}

TEST(MimeHeaderDecodeTest, SegmentWalkIsBounded)
{
    // Twice as many segments as the bound, each holding one byte, so the length of the result is
    // the number of segments read. The surplus is cut off and the part before it is kept.
    std::string value = "attachment";
    for (int i = 0; i < 2 * MimeParameters::kMaxSegments; ++i) {
        value += "; f*" + std::to_string(i) + "=x";
    }
    EXPECT_EQ(Parameter("Content-Disposition", value.c_str(), "f").size(),
              static_cast<size_t>(MimeParameters::kMaxSegments));
}

// Extended (percent-encoded) continuations are read up to the same bound;
// those that reach it must not be dropped.
TEST(MimeHeaderDecodeTest, ExtendedSegmentsUpToTheBoundAreKept)
{
    // The counts lie below, at and above the bound. Just the first segment names the charset, and
    // each %41 is one "A": 3 segments give "AAA", and 40 too many still give kMaxSegments letters.
    for (int segments : {3, MimeParameters::kMaxSegments, MimeParameters::kMaxSegments + 40}) {
        std::string value = "attachment";
        for (int i = 0; i < segments; ++i) {
            value += "; f*" + std::to_string(i) + (i == 0 ? "*=UTF-8''%41" : "*=%41");
        }
        EXPECT_EQ(Parameter("Content-Disposition", value.c_str(), "f"),
                  std::string(std::min(segments, MimeParameters::kMaxSegments), 'A'))
            << segments;
    }
}

// Python's email package decodes the same Subject, filename and name.
TEST(MimeHeaderDecodeTest, AgreesWithPythonEmail)
{
    // Each block ends with a line end but has no blank line; that is added with a short body
    // below, when the block becomes a message.
    std::vector<std::string> blocks = {
        "Subject: =?UTF-8?B?44GC?= =?UTF-8?Q?a_b?=\r\n",
        "Subject: =?ISO-2022-JP?B?GyRCRnxLXDhsJE43b0w+GyhC?=\r\n =?ISO-2022-JP?B?GyRCRnxLXBsoQg==?= end\r\n",
        "Subject: plain\r\n folded text\r\n",
        "Subject: =?Shift_JIS?B?k/qWe4zqgsyMj5a8?= and =?EUC-JP?B?xvzL3LjspM6378y+?=\r\n",
        "Subject: =?utf-8?q?caf=C3=A9?=\r\n"
        "Content-Disposition: attachment;\r\n filename*0*=UTF-8''%E8%B3%87;\r\n filename*1*=%E6%96%99.pdf\r\n",
        "Subject: x\r\nContent-Disposition: attachment; filename*=Shift_JIS''%8E%91%97%BF%201.pdf\r\n",
        "Subject: x\r\nContent-Type: application/pdf; name=\"=?UTF-8?B?44GG?=.pdf\"\r\n"
        "Content-Disposition: attachment; filename=\"=?UTF-8?B?44GG?=.pdf\"\r\n",
        "Subject: x\r\nContent-Type: application/octet-stream; name=\"a b.bin\"\r\n",
        // Encoded words folded inside their encoded text by fixed-width writers.
        "Subject: =?UTF-8?B?5pel5pys\r\n 6Kqe?=\r\n",
        "Subject: =?UTF-8?Q?a=E6=97=A5\r\n _b?= c\r\n",
        "Subject: =?ISO-2022-JP?B?GyRCRnxL\r\n\tXBsoQg==?=\r\n",
        // Parameter names in any case, and a name that only ends in the wanted one.
        "Subject: x\r\nContent-Type: text/plain; NAME=\"Upper.txt\"\r\n"
        "Content-Disposition: attachment; FILENAME=\"f.txt\"\r\n",
        "Subject: x\r\nContent-Type: text/plain; filename=\"no.txt\"; x=\"; name=no\"\r\n",
    };
    std::string input;
    for (const std::string& block : blocks) {
        // The blocks contain line ends themselves, so base64 keeps each one on a single input
        // line.
        input += Base64Text(block) + "\n";
    }
    std::istringstream expected(RunPythonReference("decode_headers.py", input));
    for (const std::string& block : blocks) {
        std::string subject, filename, name;
        // The script answers with three lines for each block, in this order. Reading them in
        // another order would shift the comparison for the blocks that follow.
        ASSERT_TRUE(std::getline(expected, subject) && std::getline(expected, filename) && std::getline(expected, name));
        // The same headers with LF-only line ends read alike.
        for (const std::string& message : {block + "\r\nbody\r\n", WithLfLineEnds(block + "\r\nbody\r\n")}) {
            MimeEntity entity;
            entity.Init();
            ASSERT_TRUE(entity.SetText(message.data(), static_cast<uint32_t>(message.size()), 257));
            HByteBuffer out;
            // The result of the lookup is ignored here and below; the text in the buffer is what
            // counts, so a missing value is compared as empty text.
            entity.GetHeader("Subject", out, nullptr);
            EXPECT_EQ(BufferText(out), FromBase64Text(subject)) << message;
            // The buffer is shared by the three lookups. Clearing it keeps the subject from
            // passing for a filename in a block that has none.
            out.Clear();
            entity.GetHeaderParameter("Content-Disposition", "filename", out, nullptr);
            EXPECT_EQ(BufferText(out), FromBase64Text(filename)) << message;
            out.Clear();
            entity.GetHeaderParameter("Content-Type", "name", out, nullptr);
            EXPECT_EQ(BufferText(out), FromBase64Text(name)) << message;
            // The entity is new for each message, so the flag covers the three lookups above and
            // nothing earlier.
            EXPECT_EQ(entity.conversionFailure, 0) << message;
            entity.Free();
        }
    }
}

}  // namespace
