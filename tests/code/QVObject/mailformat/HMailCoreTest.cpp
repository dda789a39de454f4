/*
 * Feeds small mail texts to HMailCore and compares its classification, names, collected bodies and
 * sizes with tables of expected results. Part and Multipart build MIME text that can be nested,
 * and Collect runs CollectBodies over such a text and copies the results into plain strings. The
 * tests parse a text into an Entity, hand its address to an HMailCore, call the method under test
 * and then read the core's fields. Those fields are filled by the call, so reading comes after
 * Classify, ResolveFileName or CollectBodies. The last test swaps the process's standard output
 * for a file while WriteBody runs.
 */
#include "QVObject/mailformat/HMailCore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "ScratchDirectory.h"

namespace {

using Entity = TestEntity;

// The kind is found without regard to case, while the three type strings keep the spelling of the
// mail, as TEXT/HTML shows. A mail without Content-Type counts as text/plain, and a bare "text"
// gets the same kind but an empty subtype. In "x-broken; format=text/html" the kind comes from the
// text behind the semicolon although mimeType stops before it.
TEST(HMailCoreTest, ClassifiesByContentType)
{
    struct Case {
        const char* headers;
        int32_t kind;
        const char* mimeType;
        const char* mainType;
        const char* subType;
    } cases[] = {
        {"Subject: none\r\n", kMailTextPlain, "text/plain", "text", "plain"},
        {"Content-Type: TEXT/HTML; charset=utf-8\r\n", kMailTextHtml, "TEXT/HTML", "TEXT", "HTML"},
        {"Content-Type: text\r\n", kMailTextPlain, "text", "text", ""},
        {"Content-Type: multipart/mixed; boundary=x\r\n", kMailMultipart, "multipart/mixed", "multipart", "mixed"},
        {"Content-Type:  application/pdf ; name=a.pdf\r\n", kMailApplication, "application/pdf", "application", "pdf"},
        {"Content-Type: image/gif\r\n", kMailImageGif, "image/gif", "image", "gif"},
        {"Content-Type: message/rfc822\r\n", kMailOther, "message/rfc822", "message", "rfc822"},
        {"Content-Type: audio/basic\r\n", kMailOther, "audio/basic", "audio", "basic"},
        {"Content-Type: image/bmp\r\n", kMailOther, "image/bmp", "image", "bmp"},
        {"Content-Type: x-broken; format=text/html\r\n", kMailTextHtml, "x-broken", "x-broken", ""},
    };
    for (const Case& c : cases) {
        // The added CR LF is the blank line that ends the headers. The entity is declared before
        // the core, which gets its address, so it is also destroyed after it.
        Entity entity(std::string(c.headers) + "\r\nbody\r\n");
        HMailCore core(&entity);
        ASSERT_EQ(core.Classify(), 1);
        EXPECT_EQ(core.GetKind(), c.kind) << c.headers;
        EXPECT_STREQ(core.mimeType.GetText(), c.mimeType) << c.headers;
        EXPECT_STREQ(core.mainType.GetText(), c.mainType);
        EXPECT_STREQ(core.subType.GetText(), c.subType);
    }
    // Without an entity Classify reports 0 and the kind stays unknown; GetBody must leave the
    // buffer empty rather than follow the null pointer.
    HMailCore none(nullptr);
    EXPECT_EQ(none.Classify(), 0);
    EXPECT_EQ(none.GetKind(), kMailUnknown);
    HByteBuffer out;
    none.GetBody(nullptr, out);
    EXPECT_EQ(out.length, 0u);
}

// Surrounding blanks go first. A Content-ID that then begins with an angle bracket loses its first
// and last characters, so "<img1@x>" gives img1@x and "<broken" gives broke; a value without the
// bracket is kept whole.
TEST(HMailCoreTest, ContentIdAndDisposition)
{
    struct Case {
        const char* header;
        const char* contentId;
    } cases[] = {
        {"Content-ID: <img1@x>\r\n", "img1@x"},
        {"Content-ID:  <broken\r\n", "broke"},
        {"Content-ID: plain\r\n", "plain"},
    };
    for (const Case& c : cases) {
        Entity entity(std::string("Content-Type: image/png\r\n") + c.header +
                      "Content-Disposition:  inline \r\n\r\nx\r\n");
        HMailCore core(&entity);
        core.Classify();
        EXPECT_STREQ(core.contentId.GetText(), c.contentId);
        EXPECT_STREQ(core.contentDisposition.GetText(), "inline");
    }
}

TEST(HMailCoreTest, FileNames)
{
    struct Case {
        const char* headers;
        const char* fileName;
        const char* original;
    } cases[] = {
        {"Content-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"my file.pdf\"\r\n", "my_file.pdf",
         "my file.pdf"},
        {"Content-Type: application/pdf; name=\"=?UTF-8?B?6LOH5paZ?=.pdf\"\r\n", "資料.pdf", "資料.pdf"},
        {"Content-Type: message/rfc822\r\n", "notitle.eml", ""},
        {"Content-Type: application/pdf\r\n", "notitle", ""},
        // Names that would leave their folder, or break a header line of a
        // mail they are sent on in, lose separators, dot runs and controls.
        {"Content-Disposition: attachment; filename=\"../../etc/passwd\"\r\n", "._._etc_passwd", "._._etc_passwd"},
        {"Content-Disposition: attachment; filename*=UTF-8''..%5C..%5Cboot.ini\r\n", "._._boot.ini", "._._boot.ini"},
        {"Content-Disposition: attachment; filename*=UTF-8''a%0D%0ABcc%3A%20x.txt\r\n", "a__Bcc:_x.txt",
         "a__Bcc: x.txt"},
        {"Content-Disposition: attachment; filename=\"=?UTF-8?B?Li4vYQliLnR4dA==?=\"\r\n", "._a_b.txt", "._a_b.txt"},
        {"Content-Disposition: attachment; filename=\"...\"\r\n", "notitle", ""},
    };
    for (const Case& c : cases) {
        Entity entity(std::string(c.headers) + "\r\nx\r\n");
        HMailCore core(&entity);
        // ResolveFileName is called without Classify before it, so it has to work out the type it
        // needs for notitle.eml by itself.
        core.ResolveFileName();
        EXPECT_STREQ(core.fileName.GetText(), c.fileName) << c.headers;
        EXPECT_STREQ(core.originalFileName.GetText(), c.original);
    }
}

// A header passed in extra must bring its own CR LF, because the blank line that ends the headers
// follows it directly.
std::string Part(const char* type, const std::string& body, const char* extra = "")
{
    return std::string("Content-Type: ") + type + "\r\n" + extra + "\r\n" + body + "\r\n";
}

// The result starts with its own Content-Type header and ends with a line end, so it can be passed
// as a part of another Multipart. Nested levels need different boundaries, or an inner delimiter
// would be taken for one of the outer level. A part has to end with a line end too, as the next
// delimiter is appended right behind it.
std::string Multipart(const char* subtype, const char* boundary, const std::vector<std::string>& parts)
{
    std::string text = std::string("Content-Type: multipart/") + subtype + "; boundary=" + boundary + "\r\n\r\n";
    for (const std::string& part : parts) {
        text += std::string("--") + boundary + "\r\n" + part;
    }
    return text + "--" + boundary + "--\r\n";
}

// Holds copies, because the entity, the buffers and the array they come from are gone when Collect
// returns.
struct Collected {
    std::string plain;
    std::string html;
    std::vector<std::string> parts;
    std::string htmlPart;
    int result;
};

Collected Collect(const std::string& message)
{
    Entity entity(message);
    HMailCore core(&entity);
    MailBodyAccumulator plain;
    MailBodyAccumulator html;
    HStringArray parts;
    Collected c;
    // The empty string is the path of the message itself. Child indexes are appended to it, so the
    // second child of the first child is reported as ".0.1" and a mail without parts as "".
    c.result = core.CollectBodies(plain, html, "", parts);
    c.plain = BufferText(plain.body);
    c.html = BufferText(html.body);
    for (int32_t i = 0; i < parts.GetSize(); ++i) {
        c.parts.emplace_back(parts.GetAt(i).GetText());
    }
    c.htmlPart = html.partNumber.GetText();
    return c;
}

using V = std::vector<std::string>;

// In multipart/mixed the first part decides: text parts of the same kind that follow are joined
// ("one" and "two" give "onetwo"), while an HTML part behind plain text and a text part marked as
// attachment are left out. An alternative in first place supplies both of its forms. With a PDF in
// first place nothing is collected and the result is 0, even though an alternative follows. Text
// in another charset arrives as UTF-8.
TEST(HMailCoreTest, CollectsBodies)
{
    const std::string alternative =
        Multipart("alternative", "alt", {Part("text/plain", "plain text"), Part("text/html", "<p>html</p>")});
    struct Case {
        std::string message;
        std::string plain;
        std::string html;
        V parts;
        int result;
    } cases[] = {
        {Multipart("mixed", "mix", {alternative, Part("application/pdf", "%PDF")}), "plain text", "<p>html</p>",
         V{".0.0", ".0.1"}, 1},
        {Multipart("mixed", "mix", {Part("text/plain", "one"), Part("text/html", "<p>two</p>")}), "one", "", V{".0"}, 1},
        {Multipart("mixed", "mix", {Part("text/plain", "one"), Part("text/plain", "two")}), "onetwo", "", V{".0", ".1"}, 1},
        {Multipart("mixed", "mix",
                   {Part("text/plain", "one"), Part("text/plain", "two", "Content-Disposition: attachment\r\n")}),
         "one", "", V{".0"}, 1},
        {Multipart("mixed", "mix", {Part("application/pdf", "%PDF"), alternative}), "", "", V{}, 0},
        {Part("text/html", "<b>only</b>"), "", "<b>only</b>", V{""}, 1},
        {"Subject: plain message\r\n\r\nhello\r\n", "hello", "", V{""}, 1},
        {Part("text/plain; charset=ISO-2022-JP", "\x1b$BF|K\\\x1b(B"), "日本", "", V{""}, 1},
    };
    for (const Case& c : cases) {
        Collected got = Collect(c.message);
        EXPECT_EQ(got.plain, c.plain) << c.message;
        EXPECT_EQ(got.html, c.html) << c.message;
        EXPECT_EQ(got.parts, c.parts) << c.message;
        EXPECT_EQ(got.result, c.result) << c.message;
    }
    EXPECT_EQ(Collect(Multipart("mixed", "mix", {alternative})).htmlPart, ".0.1");
}

TEST(HMailCoreTest, CollectStopsBelowTheDepthLimit)
{
    std::string message = Part("text/plain", "deep");
    for (int depth = 0; depth < 12; ++depth) {
        // The boundary carries the depth, b0 innermost to b11 outermost, so that the levels cannot
        // end one another.
        message = Multipart("mixed", ("b" + std::to_string(depth)).c_str(), {message});
    }
    EXPECT_EQ(Collect(message).result, 0);
}

// Parts nested in n alternatives around one text/plain leaf.
std::string Nested(int levels)
{
    std::string message = Part("text/plain", "deep");
    for (int depth = 0; depth < levels; ++depth) {
        // The leaf ends up below exactly the given number of multiparts; with levels 0 the plain
        // part itself would be returned.
        message = Multipart("alternative", ("b" + std::to_string(depth)).c_str(), {message});
    }
    return message;
}

// The body lookup and the body collection walk to the same nesting limit
// and no further, so hostile nesting costs bounded memory and time.
TEST(HMailCoreTest, BodyWalksStopAtTheDepthLimit)
{
    // The rows sit on both sides of the limit: at kMaxDepth levels the leaf is still found, one
    // level more gives an empty body. They are written in terms of the constant so that they
    // follow it when it changes. The row with 4000 levels lies far beyond it.
    struct Case {
        int levels;
        std::string body;
    } cases[] = {
        {HMailCore::kMaxDepth, "deep"},
        {HMailCore::kMaxDepth + 1, ""},
        {4000, ""},
    };
    for (const Case& c : cases) {
        const std::string message = Nested(c.levels);
        Entity entity(message);
        HMailCore core(&entity);
        HByteBuffer out;
        core.GetBody("text/plain", out);
        EXPECT_EQ(BufferText(out), c.body) << c.levels;
        // The size must agree with the body just read, 4 for "deep" and 0 when the leaf lies too
        // deep.
        EXPECT_EQ(core.GetBodySize("text/plain"), c.body.size()) << c.levels;
        EXPECT_EQ(Collect(message).plain, c.body) << c.levels;
    }
}

// Size is a column of its own because it can differ from the length of the body: for HTML inside
// multipart/related GetBody gives nothing while GetBodySize gives 8. A null type asks for the
// part's own body, measured after decoding, so four base64 characters count as 3 bytes.
TEST(HMailCoreTest, BodiesOfAKind)
{
    const std::string alternative =
        Multipart("alternative", "alt", {Part("text/plain", "plain text"), Part("text/html", "<p>html</p>")});
    struct Case {
        std::string message;
        const char* type;
        std::string body;
        uint32_t size;
    } cases[] = {
        {Multipart("mixed", "mix", {alternative}), "text/html", "<p>html</p>", 11},
        {Multipart("mixed", "mix", {Part("text/plain", "first"), Part("text/html", "<p>x</p>")}), "text/html", "", 0},
        {Multipart("mixed", "mix", {Part("text/plain", "first")}), "text/plain", "first", 5},
        {Part("image/png", "QUJD", "Content-Transfer-Encoding: base64\r\n"), nullptr, "ABC", 3},
        {Multipart("related", "rel", {Part("text/html", "<p>r</p>")}), "text/html", "", 8},
    };
    for (const Case& c : cases) {
        Entity entity(c.message);
        HMailCore core(&entity);
        HByteBuffer out;
        core.GetBody(c.type, out);
        EXPECT_EQ(BufferText(out), c.body) << c.message;
        EXPECT_EQ(core.GetBodySize(c.type), c.size) << c.message;
    }
    // The type is recognised in the middle of the text as well, not just at its start.
    EXPECT_EQ(GetMailPartKindOfType("x text/x-vcard"), kMailVCard);
    EXPECT_EQ(GetMailPartKindOfType("video/mp4"), kMailOther);
}

// The unknown charset belongs to a child part. Its bytes come through unconverted as "abc", and
// the failure must show on the core of the whole message, where a caller looks for it.
TEST(HMailCoreTest, FlagsOfPartsReachTheMessage)
{
    std::string message = Multipart("alternative", "alt", {Part("text/plain; charset=x-none", "abc")});
    Collected got = Collect(message);
    EXPECT_EQ(got.plain, "abc");
    Entity entity(message);
    HMailCore core(&entity);
    MailBodyAccumulator plain, html;
    HStringArray parts;
    // Passes null for the path where Collect passes an empty string, so both have to be accepted.
    core.CollectBodies(plain, html, nullptr, parts);
    EXPECT_EQ(core.convertFailure, 1);
}

// The pattern holds zero bytes and line feeds, so output that stopped at a zero or translated line
// ends would differ. Its period of 251 does not divide a power of two, so a lost or repeated block
// of such a size shifts the pattern and is noticed.
TEST(HMailCoreTest, WriteBodyWritesEveryByteToStandardOutput)
{
    ScratchDirectory scratch;
    std::string body;
    for (int i = 0; i < 10000; ++i) {
        body += static_cast<char>(i % 251);
    }
    HByteBuffer buffer;
    buffer.Append(body.data(), static_cast<uint32_t>(body.size()));
    // Text still waiting in stdout would otherwise be written into the file in front of the body.
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int file = open((scratch / "out").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    dup2(file, STDOUT_FILENO);
    HMailCore::WriteBody(buffer);
    // Standard output is restored before any further check, so that a failure report does not land
    // in the file. Nothing flushes stdout in between, which means WriteBody has to bring its bytes
    // to the descriptor before it returns.
    dup2(saved, STDOUT_FILENO);
    close(file);
    close(saved);
    EXPECT_EQ(ScratchDirectory::Read(scratch / "out"), body);
}

}  // namespace
