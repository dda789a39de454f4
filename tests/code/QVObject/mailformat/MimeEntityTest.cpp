/*
 * Runs a mail reader over small messages and checks what comes back: header lookup, decoded
 * bodies, the tree of multipart parts, previews, and the limits on part count and depth. A
 * message's text is cut at its first blank line; GetParts then splits a multipart body, and
 * GetPart hands out children that answer the same calls. Expected values are written out, taken
 * from the same mail with CR LF line ends, or produced by Python's email package. An entity set up
 * by hand needs Init before use and Free after it.
 */
#include "QVObject/mailformat/MimeEntity.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"

namespace {

// An entity over a message that frees itself.
struct Message : TestEntity {
    // The 3 comes back as localCode on the parts split from this text, which
    // NestedMultipartsAreSplitOnce checks.
    explicit Message(const std::string& text) : TestEntity(text, 3) {}
    std::string Header(const char* name, uint32_t* position = nullptr, bool raw = false)
    {
        HByteBuffer out;
        bool found = raw ? GetRawHeader(name, out, position) : GetHeader(name, out, position);
        return found ? BufferText(out) : "<none>";
    }
    std::string Body(bool convert = false)
    {
        HByteBuffer out;
        EXPECT_TRUE(GetBody(out, convert, nullptr));
        return BufferText(out);
    }
};

MimeEntity* Part(MimeEntity& entity, uint32_t index)
{
    MimeEntity* part = nullptr;
    EXPECT_TRUE(entity.GetPart(index, &part));
    return part;
}

// Unlike Message::Body, this ignores the result of GetBody, so a refused body shows up as a
// mismatch in the caller's comparison. The entity must not be null.
std::string BodyOf(MimeEntity* entity)
{
    HByteBuffer out;
    entity->GetBody(out, false, nullptr);
    return BufferText(out);
}

TEST(MimeEntityTest, HeadersAreFoundAtLineStartsInsideTheHeaderBlock)
{
    // "X-Subject" holds the wanted name in mid-line and the last line repeats it behind the blank
    // line; neither may match. "received:two" differs in case and has no space after the colon,
    // yet counts as a second Received.
    Message m("X-Subject: wrong\r\nSubject: right\r\nReceived: one\r\nreceived:two\r\n"
              "Folded: a\r\n\tb\r\n c\r\n\r\nSubject: in the body\r\n");
    EXPECT_EQ(m.Header("Subject"), "right");
    EXPECT_EQ(m.Header("subject:"), "right");
    EXPECT_EQ(m.Header("Folded", nullptr, true), "a\r\n\tb\r\n c");
    EXPECT_EQ(m.Header("Folded"), "a b c");
    EXPECT_EQ(m.Header("Missing"), "<none>");
    // The search starts at 0 and each hit moves position on: "one", then "two", then nothing.
    // Without that step the first Received would be found again.
    uint32_t position = 0;
    EXPECT_EQ(m.Header("Received", &position), "one");
    EXPECT_EQ(m.Header("Received", &position), "two");
    EXPECT_EQ(m.Header("Received", &position), "<none>");
    // The body line "Subject: in the body" is 20 bytes plus CR LF, 22 in all. The header block
    // therefore includes the blank line that ends it.
    EXPECT_EQ(m.headerLength, m.length - 22);
}

TEST(MimeEntityTest, TextWithoutBlankLineHasNoHeaders)
{
    // Without a blank line the header block has length 0 and the whole text is body, even where it
    // looks like a header.
    Message m("Subject: x\r\nno blank line");
    EXPECT_EQ(m.headerLength, 0u);
    EXPECT_EQ(m.Header("Subject"), "<none>");
    EXPECT_EQ(m.Body(), "Subject: x\r\nno blank line");
    // A text that opens with the blank line has a header block of just those 2 bytes. The later
    // blank line is body content, and the last line end is dropped from the body.
    Message empty("\r\nbody only\r\n\r\nsecond paragraph\r\n");
    EXPECT_EQ(empty.headerLength, 2u);
    EXPECT_EQ(empty.Header("second paragraph"), "<none>");
    EXPECT_EQ(empty.Body(), "body only\r\n\r\nsecond paragraph");
}

TEST(MimeEntityTest, EntityWithoutTextRefuses)
{
    MimeEntity entity;
    // Init without SetText leaves an entity that has no text. Each call must then refuse or report
    // nothing instead of reading through a null pointer.
    entity.Init();
    HByteBuffer out;
    EXPECT_FALSE(entity.GetRawHeader("Subject", out, nullptr));
    EXPECT_EQ(entity.error, 2);
    EXPECT_FALSE(entity.GetBody(out, true, nullptr));
    EXPECT_EQ(entity.GetParts(), 0u);
    EXPECT_EQ(entity.GetBodyStart(), nullptr);
    entity.Free();
}

TEST(MimeEntityTest, BodiesLoseTheirTransferEncoding)
{
    // The final line end is dropped in addition to the transfer decoding: "a=3Db=", CR LF, "c", CR
    // LF becomes "a=bc", as =3D is an equals sign and a trailing "=" joins two lines. With convert
    // false the charset is left alone, so the last case returns its Shift_JIS bytes unchanged.
    struct Case {
        std::string message;
        bool convert;
        std::string expected;
    } cases[] = {
        {"Content-Transfer-Encoding: quoted-printable\r\n\r\na=3Db=\r\nc\r\n", false, "a=bc"},
        {"Content-Transfer-Encoding: BASE64\r\n\r\nYWJj\r\nZGVm\r\n", false, "abcdef"},
        {"Content-Transfer-Encoding: 7bit\r\n\r\nline\r\n", false, "line"},
        {"\r\nline\n", false, "line"},
        {"Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1b$BF|K\\\x1b(B\r\n", true, "日本"},
        {"Content-Type: text/plain; charset=\"Shift_JIS\"\r\n\r\n\x93\xfa\x96\x7b\r\n", true, "日本"},
        {"Content-Type: text/plain\r\n\r\n\x93\xfa\x96\x7b\r\n", false, "\x93\xfa\x96\x7b"},
    };
    for (const Case& c : cases) {
        Message m(c.message);
        EXPECT_EQ(m.Body(c.convert), c.expected) << c.message;
        EXPECT_EQ(m.conversionFailure, 0) << c.message;
    }
}

TEST(MimeEntityTest, BodyWithoutCharsetIsDetectedAndRecorded)
{
    // No header names a charset, so it has to be worked out from these bytes. The name that was
    // found is kept in detectedCharset.
    std::string sjis = "\x82\xb1\x82\xea\x82\xcd\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42"
                       "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x95\xb6\x8f\xcd\x82\xc5\x82\xb7\x81\x42";
    Message m("Subject: x\r\n\r\n" + sjis + "\r\n");
    EXPECT_EQ(m.Body(true), "これは日本語の文章です。日本語の文章です。");
    EXPECT_STREQ(m.detectedCharset.GetText(), "Shift_JIS");
}

TEST(MimeEntityTest, UnknownBodyCharsetKeepsTheBytesAndSetsTheFlag)
{
    // A charset without a converter is no failure of GetBody: Body expects true, the bytes come
    // through as they are, and conversionFailure alone tells the caller.
    Message m("Content-Type: text/plain; charset=x-none\r\n\r\nabc\r\n");
    EXPECT_EQ(m.Body(true), "abc");
    EXPECT_EQ(m.conversionFailure, 1);
}

// The tree is outer(alternative(plain, html), pdf). Spaces behind "--inner" still make a
// delimiter, and the "--outer" behind the closing "--outer--" belongs to the epilogue and starts
// no part.
const std::string kNested =
    "Content-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n"
    "--outer\r\n"
    "Content-Type: multipart/alternative; boundary=inner\r\n\r\n"
    "preamble of inner\r\n"
    "--inner\r\nContent-Type: text/plain\r\n\r\nplain\r\n"
    "--inner  \r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
    "--inner--\r\n"
    "--outer\r\nContent-Type: application/pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERg==\r\n"
    "--outer--\r\nepilogue\r\n--outer\r\nnot a part\r\n";

TEST(MimeEntityTest, NestedMultipartsAreSplitOnce)
{
    Message m(kNested);
    ASSERT_EQ(m.GetParts(), 2u);
    // Asking again must give the same count, not append the parts a second time.
    EXPECT_EQ(m.GetParts(), 2u);
    MimeEntity* alternative = Part(m, 0);
    ASSERT_EQ(alternative->GetParts(), 2u);
    EXPECT_EQ(BodyOf(Part(*alternative, 0)), "plain");
    EXPECT_EQ(BodyOf(Part(*alternative, 1)), "<p>html</p>");
    EXPECT_EQ(BodyOf(Part(m, 1)), "%PDF");
    EXPECT_EQ(Part(m, 1)->localCode, 3);
    MimeEntity* none = nullptr;
    EXPECT_FALSE(m.GetPart(2, &none));
    // The boundary is stored with its two leading dashes, in the form in which it stands in the
    // body.
    EXPECT_STREQ(m.boundary, "--outer");
}

// The structure of an entity as text: headers looked for, bodies, parts.
std::string Shape(MimeEntity& entity)
{
    // Writes a missing header as "-" and recurses into the parts in order. A mail with Subject "x"
    // and body "hi" gives "x|-|-|[hi]"; children follow in parentheses.
    std::string shape;
    for (const char* header : {"Subject", "Content-Type", "Content-Disposition"}) {
        HByteBuffer out;
        shape += entity.GetHeader(header, out, nullptr) ? BufferText(out) : "-";
        shape += "|";
    }
    shape += "[" + BodyOf(&entity) + "]";
    for (uint32_t i = 0; i < entity.GetParts(); ++i) {
        shape += "(" + Shape(*Part(entity, i)) + ")";
    }
    return shape;
}

// Mail saved by Unix programs has LF-only lines; it reads like the same mail
// with CR LF: headers, the blank line, delimiters and bodies.
TEST(MimeEntityTest, LfOnlyMailReadsLikeCrLfMail)
{
    for (const std::string& crlf :
         {kNested, std::string("Subject: =?UTF-8?B?44GC?=\r\n folded\r\n\r\nline one\r\nline two\r\n"),
          std::string("Content-Type: text/plain\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\na=\r\nb=3D\r\n"),
          std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n--b\r\n\r\none\r\n--b\r\n"
                      "Content-Disposition: attachment; filename=\"x.txt\"\r\n\r\ntwo\r\n--b--\r\n")}) {
        Message lf(WithLfLineEnds(crlf));
        Message reference(crlf);
        const std::string shape = Shape(reference);
        // The shape also holds the undivided body of each multipart, so inner line ends count too:
        // the LF mail has to give its lines back with CR LF.
        EXPECT_EQ(Shape(lf), shape) << crlf;
    }
    // Equal shapes would also result if both forms were misread alike, so one nested body is
    // checked against fixed text.
    Message lf(WithLfLineEnds(kNested));
    ASSERT_EQ(lf.GetParts(), 2u);
    EXPECT_EQ(BodyOf(Part(*Part(lf, 0), 1)), "<p>html</p>");
}

TEST(MimeEntityTest, MultipartEdgeCases)
{
    struct Case {
        std::string message;
        std::vector<std::string> bodies;
    } cases[] = {
        // The first delimiter right behind the header block, preamble and epilogue ignored.
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b\r\n\r\ntwo\r\n--b--\r\nafter",
         {"one", "two"}},
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\npreamble\r\n--b\r\n\r\none\r\n--b--", {"one"}},
        // Cut off before the closing delimiter: the last part is kept.
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b\r\n\r\ntwo", {"one", "two"}},
        // Two delimiters in a row hold no part, and the parts behind them
        // are read (as Python's email reads them).
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b\r\n--b\r\n\r\nthree\r\n--b--", {"one", "three"}},
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n--b\r\n--b\r\n\r\nthree\r\n--b--", {"three"}},
        // A line that only begins with the boundary is no delimiter.
        {"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\n--bx\r\n--b--", {"--bx"}},
        // "=?" in a boundary starts no encoded word.
        {"Content-Type: multipart/mixed; boundary=\"a=?b\"\r\n\r\n--a=?b\r\n\r\none\r\n--a=?b--", {"one"}},
        {"Content-Type: multipart/mixed;\r\n boundary=\"x=?q?y\"\r\n\r\n--x=?q?y\r\n\r\none\r\n--x=?q?y--", {"one"}},
        {"Content-Type: multipart/mixed\r\n\r\n--b\r\n\r\none\r\n--b--", {}},
        {"Content-Type: text/plain; boundary=b\r\n\r\n--b\r\n\r\none\r\n--b--", {}},
    };
    // A case with no bodies expects GetParts to be 0: a multipart type without a boundary, or a
    // boundary on a type that is not multipart, is not split.
    for (const Case& c : cases) {
        Message m(c.message);
        std::vector<std::string> bodies;
        for (uint32_t i = 0; i < m.GetParts(); ++i) {
            bodies.push_back(BodyOf(Part(m, i)));
        }
        EXPECT_EQ(bodies, c.bodies) << c.message;
    }
}

TEST(MimeEntityTest, NewTextDropsThePartsOfTheOld)
{
    Message m(kNested);
    ASSERT_EQ(m.GetParts(), 2u);
    std::string single = "Content-Type: text/plain\r\n\r\nnew\r\n";
    // The entity has already been split here. If SetText kept that result, GetParts would still
    // answer 2 for a text that has no parts.
    ASSERT_TRUE(m.SetText(single.data(), static_cast<uint32_t>(single.size()), 3));
    EXPECT_EQ(m.GetParts(), 0u);
    EXPECT_EQ(m.Body(), "new");
}

TEST(MimeEntityTest, PartCountIsBounded)
{
    std::string message = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    // Each round adds a part with an empty header block and the body "x", 50 more than the bound.
    // The surplus is left out, and the split still succeeds.
    for (uint32_t i = 0; i < MimeEntity::kMaxParts + 50; ++i) {
        message += "--b\r\n\r\nx\r\n";
    }
    message += "--b--\r\n";
    Message m(message);
    EXPECT_EQ(m.GetParts(), MimeEntity::kMaxParts);
}

TEST(MimeEntityTest, DeepNestingIsReadWithoutCrashing)
{
    std::string message;
    // Each level opens its own boundary, b0 to b1999, and none is closed. Recursion without a
    // depth limit could exhaust the stack here; the outermost entity still has its one unclosed
    // part.
    for (int depth = 0; depth < 2000; ++depth) {
        message += "Content-Type: multipart/mixed; boundary=b" + std::to_string(depth) + "\r\n\r\n--b" +
                   std::to_string(depth) + "\r\n";
    }
    message += "\r\nleaf\r\n";
    ReadWholeMessage(message.data(), static_cast<uint32_t>(message.size()));
    Message m(message);
    EXPECT_EQ(m.GetParts(), 1u);
}

// An empty message is read as empty: a length of 0 must not turn into a
// search for a zero byte past the end of the buffer.
TEST(MimeEntityTest, EmptyMessageIsReadWithinItsBuffer)
{
    // The pointer stands one past a single heap byte and is not null. Reading even one byte
    // through it leaves the allocation, which a memory checker can report.
    const std::unique_ptr<char[]> bytes(new char[1]{'x'});
    ReadWholeMessage(bytes.get() + 1, 0);
}

TEST(MimeEntityTest, PreviewIsCutTo512Bytes)
{
    Message m("Subject: x\r\n\r\nbody");
    std::string long_(1000, 'p');
    // A null source with a nonzero length is refused.
    EXPECT_FALSE(m.SetPreview(nullptr, 4));
    EXPECT_TRUE(m.SetPreview(long_.data(), 1000));
    EXPECT_EQ(m.previewLength, 512u);
    // Building the string from the pointer alone relies on a zero byte behind the 512 kept bytes.
    // The raw text below must come out without the preview.
    EXPECT_EQ(std::string(m.preview), std::string(512, 'p'));
    HByteBuffer raw;
    EXPECT_TRUE(m.AppendRawText(raw));
    EXPECT_EQ(BufferText(raw), "Subject: x\r\n\r\nbody");
}

// Gathers leaves depth first, in message order, which is the order the Python lines are matched
// in. An entity without parts is a leaf, even a multipart. The pointers are borrowed, so the root
// must outlive the vector.
void CollectLeaves(MimeEntity& entity, std::vector<MimeEntity*>& leaves)
{
    if (entity.GetParts() == 0) {
        leaves.push_back(&entity);
        return;
    }
    for (uint32_t i = 0; i < entity.GetParts(); ++i) {
        CollectLeaves(*Part(entity, i), leaves);
    }
}

// Python's email package splits the message it wrote into the same leaf
// parts with the same decoded payloads.
TEST(MimeEntityTest, AgreesWithPythonEmail)
{
    // The script's first line is the whole message in base64; each later line is a leaf's type, a
    // space and its payload in base64.
    std::istringstream lines(RunPythonReference("mime_reference.py", ""));
    std::string first;
    ASSERT_TRUE(std::getline(lines, first));
    Message m(FromBase64Text(first));
    std::string line;
    EXPECT_EQ(m.Header("Subject"), "日本語の件名と mixed ASCII");
    std::vector<MimeEntity*> leaves;
    CollectLeaves(m, leaves);
    size_t index = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(index, leaves.size());
        std::string type = line.substr(0, line.find(' '));
        std::string payload = FromBase64Text(line.substr(line.find(' ') + 1));
        HByteBuffer contentType;
        leaves[index]->GetHeader("Content-Type", contentType, nullptr);
        // Compares just the start, since the header may carry parameters behind the type.
        EXPECT_EQ(BufferText(contentType).substr(0, type.size()), type);
        // An attached message stays a single leaf here, and its body is searched for known text
        // instead of being compared with the payload.
        if (type == "message/rfc822") {
            EXPECT_NE(BodyOf(leaves[index]).find("inner body"), std::string::npos);
        } else {
            EXPECT_EQ(BodyOf(leaves[index]), payload) << type;
        }
        ++index;
    }
    // The loop stops if Python lists more leaves than were found; this catches the opposite case.
    // The fixed 5 keeps a script that prints no leaves from passing.
    EXPECT_EQ(index, leaves.size());
    EXPECT_EQ(index, 5u);
    // Saved with LF-only lines, the message gives the same leaves.
    Message lf(WithLfLineEnds(FromBase64Text(first)));
    std::vector<MimeEntity*> lfLeaves;
    CollectLeaves(lf, lfLeaves);
    ASSERT_EQ(lfLeaves.size(), leaves.size());
    for (size_t i = 0; i < leaves.size(); ++i) {
        EXPECT_EQ(BodyOf(lfLeaves[i]), BodyOf(leaves[i])) << i;
    }
}

}  // namespace
