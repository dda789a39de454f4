// Mail whose lines end in more than one way (CR LF headers over an LF body,
// LF headers over a CR LF body, lone CRs, both kinds inside one body, nested
// multiparts of either kind): the part tree, the file names and the decoded
// contents agree with Python's email package (fixtures/mail_part_tree.py,
// policy.default) as the reference reader, and the stored-mail header block
// is cut at the same blank line.
#include <gtest/gtest.h>
#include <picojson.h>

#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "QVObject/mailformat/MailHeaderBlock.h"

namespace {

// Every line end (CR LF, LF or a lone CR) as one LF, and one final line end
// dropped: the reader takes the line break before a delimiter to the
// delimiter, and holds an LF text in CR LF form, both as lines.
std::string Lines(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            i += i + 1 < text.size() && text[i + 1] == '\n' ? 1 : 0;
        } else {
            out += text[i];
        }
    }
    if (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::string ContentType(MimeEntity& entity)
{
    HByteBuffer value;
    if (!entity.GetHeader("Content-Type", value, nullptr))
        return "text/plain";
    std::string type = BufferText(value).substr(0, BufferText(value).find(';'));
    for (char& c : type)
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return type;
}

std::string Parameter(MimeEntity& entity, const char* header, const char* name)
{
    HByteBuffer value;
    return entity.GetHeaderParameter(header, name, value, nullptr) ? BufferText(value) : std::string();
}

// The entity's tree compared with Python's, node for node.
void ExpectSameTree(MimeEntity& entity, const picojson::value& reference, const std::string& where)
{
    ASSERT_TRUE(reference.is<picojson::object>()) << where;
    const std::string type = reference.get("type").get<std::string>();
    EXPECT_EQ(ContentType(entity), type) << where;
    if (reference.contains("parts")) {
        const picojson::array& parts = reference.get("parts").get<picojson::array>();
        ASSERT_EQ(entity.GetParts(), parts.size()) << where;
        for (uint32_t i = 0; i < parts.size(); ++i) {
            MimeEntity* child = nullptr;
            ASSERT_TRUE(entity.GetPart(i, &child));
            ExpectSameTree(*child, parts[i], where + "/" + std::to_string(i));
        }
        return;
    }
    EXPECT_EQ(entity.GetParts(), 0u) << where;
    const picojson::value& filename = reference.get("filename");
    EXPECT_EQ(Parameter(entity, "Content-Disposition", "filename"),
              filename.is<std::string>() ? filename.get<std::string>() : "")
        << where;
    HByteBuffer body;
    ASSERT_TRUE(entity.GetBody(body, false, nullptr)) << where;
    const std::string payload = FromBase64Text(reference.get("payload").get<std::string>());
    HByteBuffer encoding;
    if (entity.GetHeader("Content-Transfer-Encoding", encoding, nullptr) && BufferText(encoding) == "base64")
        EXPECT_EQ(BufferText(body), payload) << where;
    else
        EXPECT_EQ(Lines(BufferText(body)), Lines(payload)) << where;
    if (reference.contains("text")) {
        HByteBuffer text;
        ASSERT_TRUE(entity.GetBody(text, true, nullptr)) << where;
        EXPECT_EQ(Lines(BufferText(text)), Lines(reference.get("text").get<std::string>())) << where;
    }
}

const std::string kCrLfHead =
    "From: sender@example.jp\r\nSubject: mixed endings\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"=_XB\"\r\n\r\n";
const std::string kLfHead =
    "From: sender@example.jp\nSubject: mixed endings\nMIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"=_XB\"\n\n";

// The two parts of the mixed mails, with the given line end.
std::string TwoParts(const std::string& n)
{
    return "preamble" + n + "--=_XB" + n + "Content-Type: text/plain; charset=us-ascii" + n + n +
           "first part" + n + "second line" + n + "--=_XB" + n +
           "Content-Type: application/octet-stream; name=\"d.bin\"" + n +
           "Content-Disposition: attachment; filename=\"d.bin\"" + n + "Content-Transfer-Encoding: base64" + n + n +
           "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=" + n + "--=_XB--" + n;
}

const std::vector<std::pair<const char*, std::string>> kMixedMails = {
    {"CR LF headers, LF body", kCrLfHead + TwoParts("\n")},
    {"LF headers, CR LF body", kLfHead + TwoParts("\r\n")},
    {"CR LF lines, LF blank line", "Subject: mixed endings\r\nContent-Type: multipart/mixed; boundary=\"=_XB\"\r\n\n" +
                                       TwoParts("\n")},
    {"lone CRs inside lines of a CR LF mail",
     kCrLfHead + "--=_XB\r\nContent-Type: text/plain\r\n\r\nprogress 10%\r20%\r30%\r\nend\r\n--=_XB--\r\n"},
    {"lone CRs inside lines of an LF mail",
     kLfHead + "--=_XB\nContent-Type: text/plain\n\ncolumn\ra\ncolumn\rb\n--=_XB\nContent-Type: text/plain\n\nx\n"
               "--=_XB--\n"},
    {"CR-only lines", "Subject: mixed endings\rContent-Type: multipart/mixed; boundary=\"=_XB\"\r\r" + TwoParts("\r")},
    {"both kinds inside one body",
     kCrLfHead + "--=_XB\r\nContent-Type: text/plain\n\nline one\r\nline two\nline three\r\n--=_XB\n"
                 "Content-Type: text/html\r\nContent-Disposition: attachment; filename=\"page.html\"\r\n\r\n"
                 "<p>html</p>\n<p>more</p>\r\n--=_XB\r\nContent-Type: text/plain\r\n"
                 "Content-Transfer-Encoding: quoted-printable\n\nsoft=\nbreak =3D\r\nand=\r\nmore\n--=_XB--\n"},
    {"nested LF multipart in a CR LF mail",
     kCrLfHead + "--=_XB\r\nContent-Type: multipart/alternative; boundary=\"=_IN\"\r\n\r\n"
                 "--=_IN\nContent-Type: text/plain\n\ninner plain\n--=_IN\nContent-Type: text/html\n\n<p>inner</p>\n"
                 "--=_IN--\n\r\n--=_XB\r\nContent-Type: text/plain\r\n\r\nouter text\r\n--=_XB--\r\n"},
    {"nested CR LF multipart in an LF mail",
     kLfHead + "--=_XB\nContent-Type: text/plain\n\nouter text\n--=_XB\n"
               "Content-Type: multipart/related; boundary=\"=_IN\"\n\n--=_IN\r\nContent-Type: text/html\r\n\r\n"
               "<img src=\"cid:a\">\r\n--=_IN\r\nContent-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
               "Content-Disposition: inline; filename=\"a.png\"\r\n\r\niVBORw0KGgo=\r\n--=_IN--\r\n--=_XB--\n"},
    {"three levels, each with its own line ends",
     kCrLfHead + "--=_XB\r\nContent-Type: multipart/mixed; boundary=\"=_L2\"\r\n\r\n--=_L2\n"
                 "Content-Type: multipart/alternative; boundary=\"=_L3\"\n\n--=_L3\nContent-Type: text/plain\r\n\n"
                 "deep\n--=_L3\r\nContent-Type: text/html\n\n<b>deep</b>\r\n--=_L3--\n--=_L2\n"
                 "Content-Type: text/plain\n\nmiddle\n--=_L2--\r\n--=_XB--\r\n"},
    {"single part, CR LF headers, LF body",
     "Subject: mixed endings\r\nContent-Type: text/plain; charset=utf-8\r\n"
     "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
     "one=\ntwo\nthree =E3=81=82\n"},
};

TEST(MimeLineEnds, PartsAgreeWithPythonEmail)
{
    std::string input;
    for (const auto& [name, mail] : kMixedMails)
        input += Base64Text(mail) + "\n";
    std::istringstream lines(RunPythonReference("mail_part_tree.py", input));
    size_t index = 0;
    for (std::string line; std::getline(lines, line); ++index) {
        ASSERT_LT(index, kMixedMails.size());
        const auto& [name, mail] = kMixedMails[index];
        picojson::value reference;
        ASSERT_EQ(picojson::parse(reference, line), "") << name;
        TestEntity entity(mail);
        HByteBuffer subject;
        ASSERT_TRUE(entity.GetHeader("Subject", subject, nullptr)) << name;
        EXPECT_EQ(BufferText(subject), reference.get("subject").get<std::string>()) << name;
        ExpectSameTree(entity, reference.get("tree"), name);
    }
    EXPECT_EQ(index, kMixedMails.size());
}

// Mixed mails read as the well-formed CR LF mail does, without Python: the
// same parts with the same contents. Lines end at LFs wherever a mail has
// one, so a lone CR there is content; a mail without LFs ends them at CRs.
TEST(MimeLineEnds, MixedMailsReadLikeTheirCrLfForm)
{
    const std::string crlf = kCrLfHead + TwoParts("\r\n");
    for (const std::string& mixed :
         {kCrLfHead + TwoParts("\n"), kLfHead + TwoParts("\r\n"), kLfHead + TwoParts("\n"),
          std::string(kCrLfHead).erase(kCrLfHead.size() - 2, 1) + TwoParts("\r\n")}) {
        TestEntity entity(mixed);
        TestEntity reference(crlf);
        ASSERT_EQ(entity.GetParts(), 2u) << mixed;
        for (uint32_t i = 0; i < 2; ++i) {
            MimeEntity* part = nullptr;
            MimeEntity* expected = nullptr;
            ASSERT_TRUE(entity.GetPart(i, &part) && reference.GetPart(i, &expected));
            HByteBuffer body;
            HByteBuffer expectedBody;
            part->GetBody(body, false, nullptr);
            expected->GetBody(expectedBody, false, nullptr);
            EXPECT_EQ(BufferText(body), BufferText(expectedBody)) << i << "\n" << mixed;
        }
    }
}

// A stored mail's header block ends at its first blank line whatever its
// line ends; the block is held in CR LF form, the excerpt as stored.
TEST(MimeLineEnds, HeaderBlockEndsAtTheFirstBlankLine)
{
    const struct {
        std::string file;
        std::string block;
        std::string preview;
    } cases[] = {
        {"Subject: a\r\nFrom: b\r\n\nbody\n", "Subject: a\r\nFrom: b\r\n\r\n", "body\n"},
        {"Subject: a\nFrom: b\r\n\r\nbody\r\nmore\n\n", "Subject: a\r\nFrom: b\r\n\r\n", "body\r\nmore\n\n"},
        {"Subject: a\r\nFrom: b\r\n\r\nbody\nwith\n\nLF blank lines\n", "Subject: a\r\nFrom: b\r\n\r\n",
         "body\nwith\n\nLF blank lines\n"},
        {"Subject: a\rFrom: b\r\rbody\r", "Subject: a\r\nFrom: b\r\n\r\n", "body\r"},
        {"Subject: a\r\nX: 1\r2\r\n\r\nbody", "Subject: a\r\nX: 1\r2\r\n\r\n", "body"},
        {"\r\nbody only\n", "\r\n", "body only\n"},
        {"Subject: no blank line\r\nFrom: b\n", "", ""},
    };
    for (const auto& c : cases) {
        MimeEntity entity;
        entity.Init();
        ASSERT_TRUE(TakeMailHeaderBlock(c.file.data(), static_cast<uint32_t>(c.file.size()), entity, 1));
        EXPECT_EQ(std::string(entity.text, entity.length), c.block) << c.file;
        EXPECT_EQ(entity.headerLength, static_cast<uint32_t>(c.block.size())) << c.file;
        EXPECT_EQ(entity.preview != nullptr ? std::string(entity.preview, entity.previewLength) : "", c.preview)
            << c.file;
        // The whole mail read at once has the same header block.
        TestEntity whole(c.file);
        EXPECT_EQ(std::string(whole.text, whole.headerLength), c.block) << c.file;
        entity.Free();
    }
}

}  // namespace
