/*
 * Checks the part objects that pages see: HMailParts is filled from a parsed mail, and its
 * HMailPart elements are asked for properties, sub-lists, a vCard and their written contents.
 * Several tests share kMail, whose part order fixes the indexes they use. Text copies property
 * values, and CaptureContents redirects standard output to read what the "contents" method writes.
 * The entity is created before the parts built on it and so outlives them. One test sets a
 * process-wide release hook and takes it out again at its end.
 */
#include "QVObject/mailformat/HMailPart.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "MailTestSupport.h"

#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

using Entity = TestEntity;

// A stand-in for the stored mail: the owner of the direct parts.
class MailOwner : public HObject {
public:
    // One value serves all names, so a second call overwrites what the first returned; a caller
    // has to copy the text before asking again. "Type" gives "multipart", any other name an empty
    // string.
    const HValue* GetProperty(const char* name) override
    {
        m_type.SetString(std::string(name) == "Type" ? "multipart" : "");
        return &m_type;
    }

private:
    HValue m_type;
};

// The tree is .0 alternative with .0.0 plain and .0.1 HTML, .1 image, and .2 vCard. Tests address
// the parts by these positions, so a new part belongs at the end, and the expected count of 3
// changes with it.
const std::string kMail =
    "Content-Type: multipart/mixed; boundary=mix\r\n\r\n"
    "--mix\r\nContent-Type: multipart/alternative; boundary=alt\r\n\r\n"
    "--alt\r\nContent-Type: text/plain; charset=ISO-2022-JP\r\n\r\n\x1b$BF|K\\\x1b(B\r\n"
    "--alt\r\nContent-Type: text/html\r\n\r\n<p>html</p>\r\n"
    "--alt--\r\n"
    "--mix\r\nContent-Type: image/png; name=\"pic one.png\"\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-ID: <pic@x>\r\nContent-Disposition: inline; filename=\"pic one.png\"\r\n\r\niVBORw0K\r\n"
    "--mix\r\nContent-Type: text/x-vcard; charset=UTF-8\r\n\r\nBEGIN:VCARD\r\nN:山田;太郎\r\nEND:VCARD\r\n"
    "--mix--\r\n";

// Returns a copy, so the result does not depend on how long the property's value stays unchanged.
// The pointer must not be null; an unknown property name meets this by yielding an empty value.
std::string Text(const HValue* value) { return value->GetString(); }

TEST(HMailPartTest, PartsOfAMailAndTheirProperties)
{
    Entity entity(kMail);
    MailOwner owner;
    HMailParts parts;
    // The owner stands in the place of a parent part for the direct parts, and the empty path is
    // the prefix from which ".0" is built.
    parts.Fill(&entity, &owner, "");
    ASSERT_EQ(parts.GetCount(), 3);
    HMailPart* alternative = parts.GetAt(0);
    HMailPart* image = parts.GetAt(1);
    EXPECT_EQ(Text(alternative->GetProperty("Type")), "multipart/alternative");
    EXPECT_EQ(Text(alternative->GetProperty("MultipartPath")), ".0");
    // A direct part gets its ParentType from the owner's "Type"; a part one level down gets the
    // full type of the part above it, as checked below.
    EXPECT_EQ(Text(alternative->GetProperty("ParentType")), "multipart");
    // Names are matched without regard to case: "parts" here and "Parts" further down reach the
    // same kind of list, as do "Type" and "type".
    HMailParts* sub = static_cast<HMailParts*>(alternative->GetObject("parts"));
    ASSERT_EQ(sub->GetCount(), 2);
    EXPECT_EQ(Text(sub->GetAt(1)->GetProperty("MultipartPath")), ".0.1");
    EXPECT_EQ(Text(sub->GetAt(1)->GetProperty("ParentType")), "multipart/alternative");
    EXPECT_EQ(Text(sub->GetAt(0)->GetProperty("TextData")), "日本");
    // The body takes 10 bytes in ISO-2022-JP, two escape sequences of 3 and two characters of 2.
    // Size counts the UTF-8 form instead, two characters of 3 bytes.
    EXPECT_EQ(sub->GetAt(0)->GetProperty("Size")->GetInt(), 6);

    EXPECT_EQ(Text(image->GetProperty("type")), "image/png");
    EXPECT_EQ(Text(image->GetProperty("Name")), "pic_one.png");
    EXPECT_EQ(Text(image->GetProperty("ContentId")), "pic@x");
    EXPECT_EQ(image->GetProperty("IsInline")->GetInt(), 1);
    EXPECT_TRUE(image->GetProperty("TextData")->IsEmpty());
    EXPECT_EQ(image->GetProperty("ExifOrientation")->GetInt(), 0);
    EXPECT_TRUE(image->GetProperty("NoSuchName")->IsEmpty());
    // A part without children hands out an empty list, so callers can ask for its count without a
    // null check; a null pointer is kept for unknown object names.
    EXPECT_EQ(static_cast<HMailParts*>(image->GetObject("Parts"))->GetCount(), 0);
    EXPECT_EQ(image->GetObject("Other"), nullptr);

    // The cast is unchecked, so it relies on "VCard" yielding an HVCard for this part. The text
    // before the semicolon of the N line is the last name.
    HVCard* card = static_cast<HVCard*>(parts.GetAt(2)->GetObject("VCard"));
    EXPECT_STREQ(card->GetField(HVCard::kLastName).GetText(), "山田");
}

// Eight base64 characters decode to 6 bytes, and the line end behind them does not count.
TEST(HMailPartTest, SizeIsTheDecodedLength)
{
    Entity entity("Content-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n\r\nYWJjZGVm\r\n");
    HMailPart part(&entity, nullptr, ".1");
    EXPECT_EQ(part.GetProperty("Size")->GetInt(), 6);
    EXPECT_TRUE(part.GetProperty("TextData")->IsEmpty());
}

// A file's size is its decoded bytes, whatever charset it claims or seems to
// have; only a text part is measured in the UTF-8 a page shows.
TEST(HMailPartTest, SizeOfABinaryPartIsTakenBeforeAnyConversion)
{
    const std::string sjisBase64 = "k/qWe4zqgsyDZYNMg1iDZ4LFgreBQg==";  // 22 bytes of Shift_JIS text
    const std::string sjisQuoted = "=93=FA=96{=8C=EA=82=CC=83e=83L=83X=83g=82=C5=82=B7=81B";
    const std::string brokenUtf8 = "5pel5pys6Kqe//4=";  // 9 bytes of UTF-8 and two that are none
    // The same 22 bytes appear under a binary and a text type. As a file they count 22; as text
    // their 11 two-byte characters become 3 bytes each in UTF-8, hence 33. The broken UTF-8 counts
    // 9 + 2 = 11, so bytes that are invalid in the claimed charset are neither dropped nor
    // replaced.
    const struct {
        const char* type;
        const char* encoding;
        std::string body;
        int size;
    } cases[] = {
        {"application/octet-stream; charset=Shift_JIS", "base64", sjisBase64, 22},
        {"application/octet-stream; charset=shift_jis", "quoted-printable", sjisQuoted, 22},
        {"application/pdf", "base64", sjisBase64, 22},
        {"image/png; charset=utf-8", "base64", brokenUtf8, 11},
        {"application/octet-stream; charset=UTF-8", "quoted-printable", "=E6=97=A5=FF", 4},
        {"text/plain; charset=Shift_JIS", "base64", sjisBase64, 33},
        {"text/plain; charset=shift_jis", "quoted-printable", sjisQuoted, 33},
        {"text/plain; charset=utf-8", "quoted-printable", "=E6=97=A5=E6=9C=AC", 6},
    };
    for (const auto& c : cases) {
        Entity entity("Content-Type: " + std::string(c.type) + "\r\nContent-Transfer-Encoding: " + c.encoding +
                      "\r\n\r\n" + c.body + "\r\n");
        HMailPart part(&entity, nullptr, ".1");
        EXPECT_EQ(part.GetProperty("Size")->GetInt(), c.size) << c.type << " " << c.encoding;
    }
}

// Fill lists the children of a multipart; the message's own body is not offered as a part, so the
// list stays empty.
TEST(HMailPartTest, SinglePartMailHasNoParts)
{
    Entity entity("Content-Type: text/plain\r\n\r\nhello\r\n");
    HMailParts parts;
    parts.Fill(&entity, nullptr, "");
    EXPECT_EQ(parts.GetCount(), 0);
    EXPECT_TRUE(parts.IsEmpty());
}

// The word inline counts wherever it stands between semicolons, in any case and with blanks behind
// it, so "attachment; inline" is inline. It must be the whole word: "inlined=1" does not match.
// Without the header the answer is 0.
TEST(HMailPartTest, InlineDispositions)
{
    struct Case {
        const char* disposition;
        int inlined;
    } cases[] = {
        {"Content-Disposition: attachment; filename=\"a.txt\"\r\n", 0},
        {"Content-Disposition: INLINE\r\n", 1},
        {"Content-Disposition: inline  ; filename=a.png\r\n", 1},
        {"Content-Disposition: attachment; inline\r\n", 1},
        {"Content-Disposition: attachment; inlined=1\r\n", 0},
        {"", 0},
    };
    for (const Case& c : cases) {
        Entity entity(std::string("Content-Type: image/png\r\n") + c.disposition + "\r\nx\r\n");
        HMailPart part(&entity, nullptr, ".0");
        EXPECT_EQ(part.GetProperty("IsInline")->GetInt(), c.inlined) << c.disposition;
    }
}

TEST(HMailPartTest, ListIteration)
{
    Entity entity(kMail);
    HMailParts parts;
    parts.Fill(&entity, nullptr, "");
    // Positions outside 0 to 2 yield null instead of failing, whereas the iterator throws when it
    // is moved past the last part.
    EXPECT_EQ(parts.GetAt(-1), nullptr);
    EXPECT_EQ(parts.GetAt(3), nullptr);
    EXPECT_NE(parts.GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_EQ(parts.GetInterface(IFACE_MAP), nullptr);
    HIterator* it = parts.GetIterator();
    int count = 0;
    while (it->HasNext()) {
        it->GetNext();
        ++count;
    }
    EXPECT_EQ(count, 3);
    EXPECT_THROW(it->GetNext(), HInvalidArgumentException);
    // The part added here also stays in parts, so the temporary list may only drop the pointer.
    // Deleting the part would leave parts with a dangling one.
    HMailPartTmpList borrowed;
    borrowed.Add(parts.GetAt(1));
    EXPECT_EQ(borrowed.GetCount(), 1);
    borrowed.RemoveAll();
    EXPECT_TRUE(borrowed.IsEmpty());
}

// Leaves standard output as it was, so it can be called several times in one test. Waiting output
// is flushed first to keep it out of the capture, and the descriptor is restored without another
// flush, so "contents" must have passed on its bytes by the time it returns.
std::string CaptureContents(HMailPart& part, HArgs& args)
{
    ScratchDirectory scratch;
    fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    int file = open((scratch / "out").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    dup2(file, STDOUT_FILENO);
    part.Call("contents", args);
    dup2(saved, STDOUT_FILENO);
    close(file);
    close(saved);
    return ScratchDirectory::Read(scratch / "out");
}

// Stands at namespace scope so that the lambda given as release hook can set it without a capture.
bool g_released = false;

TEST(HMailPartTest, ContentsWritesTheDecodedBody)
{
    Entity entity(kMail);
    HMailParts parts;
    parts.Fill(&entity, nullptr, "");
    // The hook must be in place before the first capture, as it is the writing of the contents
    // that calls it.
    HMailPart::SetPersonalStoreRelease([] { g_released = true; });
    HArgs none;
    // The length is given because these are binary bytes: one, then PNG, then CR LF, 6 in all.
    EXPECT_EQ(CaptureContents(*parts.GetAt(1), none), std::string("\x89PNG\r\n", 6));
    EXPECT_TRUE(g_released);
    HArgs html;
    HValue type;
    // With a type as argument an alternative writes its child of that type; without one, as above,
    // a part writes its own body.
    type.SetString("text/html");
    html.Add(type);
    EXPECT_EQ(CaptureContents(*parts.GetAt(0), html), "<p>html</p>");
    // The hook is static and would otherwise still be called in tests that run later in the same
    // process.
    HMailPart::SetPersonalStoreRelease(nullptr);
}

// HTML of a mail reaches a page only through the sanitiser: as TextData, and
// written by Contents from the part itself or from its alternative, in
// UTF-8 whatever the part's charset. Other parts are written as they are.
TEST(HMailPartTest, HtmlReachesPagesSanitised)
{
    // The HTML mixes what must survive, the Japanese text and the link's label, with three forms
    // that must go: an event attribute, a script element and a script address. The plain part
    // holds a script tag as ordinary text.
    const std::string mail =
        "Content-Type: multipart/mixed; boundary=mix\r\n\r\n"
        "--mix\r\nContent-Type: multipart/alternative; boundary=alt\r\n\r\n"
        "--alt\r\nContent-Type: text/plain\r\n\r\n<script>plain</script>\r\n"
        "--alt\r\nContent-Type: text/html; charset=Shift_JIS\r\n\r\n"
        "<p onclick=\"steal()\">\x93\xfa\x96\x7b</p><script>steal()</script>"
        "<a href=\"javascript:steal()\">link</a>\r\n"
        "--alt--\r\n"
        "--mix--\r\n";
    Entity entity(mail);
    HMailParts parts;
    parts.Fill(&entity, nullptr, "");
    HMailPart* alternative = parts.GetAt(0);
    HMailParts* sub = alternative->GetParts();
    ASSERT_EQ(sub->GetCount(), 2);
    HMailPart* html = sub->GetAt(1);
    HArgs none;
    HArgs typed;
    HValue type;
    type.SetString("text/html");
    typed.Add(type);
    // The list is built completely before the loop starts, so standard output is back in place
    // when the checks run.
    for (const std::string& shown : {Text(html->GetProperty("TextData")), CaptureContents(*html, none),
                                     CaptureContents(*alternative, typed)}) {
        // These two checks keep a result that is simply empty from passing. The first also shows
        // that the Shift_JIS bytes were converted to UTF-8.
        EXPECT_NE(shown.find("日本"), std::string::npos) << shown;
        EXPECT_NE(shown.find("link"), std::string::npos) << shown;
        // "steal" stands in the attribute, the script and the link, so its absence proves that
        // their contents went along with the markup.
        for (const char* unsafe : {"<script", "onclick", "javascript:", "steal"}) {
            EXPECT_EQ(shown.find(unsafe), std::string::npos) << unsafe << " in " << shown;
        }
    }
    // The tag survives here because the part is text/plain; cleaning it would change what the
    // sender wrote.
    EXPECT_EQ(Text(sub->GetAt(0)->GetProperty("TextData")), "<script>plain</script>");
    EXPECT_EQ(CaptureContents(*sub->GetAt(0), none), "<script>plain</script>");
}

}  // namespace
