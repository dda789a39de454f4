// The saved-mail writer: what it writes is read back by Python's email
// package under policy.strict (a defect fails the read) and by our own
// MimeEntity, which must agree on the part tree, the decoded headers, the
// file names and the bodies; plus the line forms the mail readers rely on and
// the failures that must leave no file behind.
#include "QVObject/mailformat/HMimeMailWriter.h"

#include <gtest/gtest.h>
#include <picojson.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "QVObject/mailformat/SavedMailText.h"
#include "ScratchDirectory.h"
#include "TXTools/files/HFile.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/crypto/Sha256.h"

namespace {

// Opened in binary mode because the tests compare CR LF line ends byte for byte. A file that
// cannot be opened gives an empty string, not an error.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Attachments are compared by digest, since their raw bytes would not fit into the JSON text that
// comes back from Python.
std::string Sha256Hex(const std::string& bytes)
{
    HBasicString<> hex;
    Sha256HexString(hex, bytes.data(), static_cast<int>(bytes.size()), false);
    return hex.GetText();
}

// What Python's email package reads from the file; a null value when it
// cannot read it without a defect.
picojson::value PythonReads(const std::string& path)
{
    picojson::value result;
    const std::string output = RunPythonReference("read_saved_mail.py", path);
    // The parser returns its error text, so an empty one means success. Empty output and
    // unreadable JSON both end as a null value, which callers detect by asking whether they got an
    // object.
    if (output.empty() || !picojson::parse(result, output).empty()) {
        return picojson::value();
    }
    return result;
}

// A value that is not a string comes back in angle brackets, so a missing key reads "<null>". It
// then fails the comparison with a telling message instead of passing for an empty text. The value
// passed in must itself be an object.
std::string Get(const picojson::value& value, const std::string& key)
{
    const picojson::value& item = value.get(key);
    return item.is<std::string>() ? item.get<std::string>() : "<" + item.to_str() + ">";
}

// Index 0 is the body text and attachments follow in the order they were added. This fits
// multipart mails; in a mail of one part the tree is the part itself.
const picojson::value& Part(const picojson::value& mail, size_t index)
{
    return mail.get("tree").get("parts").get(index);
}

std::string EntityHeader(MimeEntity& entity, const char* name)
{
    HByteBuffer value;
    return entity.GetHeader(name, value, nullptr) ? BufferText(value) : "<none>";
}

std::string EntityFileName(MimeEntity& entity)
{
    HByteBuffer value;
    return entity.GetHeaderParameter("Content-Disposition", "filename", value, nullptr) ? BufferText(value) : "<none>";
}

// With convert the text arrives in UTF-8 whatever charset it was sent in. Attachments are read
// without it, so that their decoded bytes stay untouched.
std::string EntityBody(MimeEntity& entity, bool convert)
{
    HByteBuffer body;
    entity.GetBody(body, convert, nullptr);
    return BufferText(body);
}

// The count is tested first, so GetPart is not asked for an index beyond it. The result may be
// null and callers dereference it directly, which is why several of them assert the number of
// parts beforehand.
MimeEntity* EntityPart(MimeEntity& entity, uint32_t index)
{
    MimeEntity* child = nullptr;
    return entity.GetParts() > index && entity.GetPart(index, &child) ? child : nullptr;
}

// The lines of a header block, unfolded lines kept apart.
std::vector<std::string> HeaderLines(const std::string& mail)
{
    std::vector<std::string> lines;
    const std::string header = mail.substr(0, mail.find("\r\n\r\n"));
    // After the last line, end equals the header's size and at moves past it, which ends the loop.
    // A line that starts with a blank is the continuation of the one before it and is returned as
    // its own entry, so its length can be checked.
    for (size_t at = 0; at <= header.size();) {
        const size_t end = std::min(header.find("\r\n", at), header.size());
        lines.push_back(header.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Serves as the type lookup handed to the writer. For an unknown extension it returns false and
// leaves both outputs alone; the tests expect the writer to use application/octet-stream then.
bool KnownTypes(const char* extension, HBasicString<>& mainType, HBasicString<>& subType)
{
    const std::string ext = extension;
    if (ext == "png" || ext == "PNG") {
        mainType = "image";
        subType = "png";
        return true;
    }
    if (ext == "pdf") {
        mainType = "application";
        subType = "pdf";
        return true;
    }
    return false;
}

// GoogleTest builds a new fixture for each test, so tests cannot see one another's files. Within
// one test the default file name is reused, and a second mail that must exist beside the first
// needs its own name.
class HMimeMailWriterTest : public ::testing::Test {
protected:
    std::string Save(HMimeMailWriter& writer, const std::string& name = "mail.eml")
    {
        const std::string path = scratch / name;
        // A failed write is recorded but does not stop the test, so the path is returned even when
        // no file is there.
        EXPECT_TRUE(writer.WriteFile(path.c_str()));
        return path;
    }

    ScratchDirectory scratch;
};

// Holds each byte value once, among them zero, CR, LF and bytes that are not valid UTF-8, so any
// text treatment of an attachment would show.
std::string AllBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

TEST_F(HMimeMailWriterTest, JapaneseMailReadsBackTheSameInPythonAndMimeEntity)
{
    // Between the two runs of 256 bytes stands a line with a lone dot, which ends the data in
    // SMTP; it must come through as ordinary content.
    const std::string binary = AllBytes() + "\r\n.\r\n" + AllBytes();
    // The lines end in LF here and must be CR LF in the saved mail. The second line starts with a
    // dot to show that none is added.
    const std::string text = "一行目\n.二行目は点で始まる\n\n最後の行";
    HMimeMailWriter writer;
    writer.SetTypeLookup(KnownTypes);
    writer.SetFrom("\"山田 太郎\" <taro@example.jp>");
    writer.AddTo("花子 <hanako@example.jp>, plain@example.com");
    writer.AddCc("\"Suzuki, Ichiro\" <ichiro@example.jp>");
    writer.AddField("Date", "Sat, 19 Dec 2026 10:00:00 +0900");
    writer.SetSubject("会議の議事録について (第二回)");
    writer.AddContents(text.c_str());
    // The name given replaces the name on disk. The type is null, and as the lookup does not know
    // "bin" the part becomes application/octet-stream. The next call gives just a path, so name
    // and type both come from it.
    writer.AddAttachment(scratch.Write("a.bin", binary).c_str(), "報告書データ.bin", nullptr);
    writer.AddAttachment(scratch.Write("画像.png", "\x89PNG\r\n\x1a\n").c_str());
    const std::string path = Save(writer);

    const picojson::value mail = PythonReads(path);
    ASSERT_TRUE(mail.is<picojson::object>()) << ReadAll(path);
    // The quotes around this name are gone when it is read back because nothing in it needs them.
    // The Cc name keeps its quotes, since its comma would otherwise split the entry in two.
    EXPECT_EQ(Get(mail.get("headers"), "From"), "山田 太郎 <taro@example.jp>");
    EXPECT_EQ(Get(mail.get("headers"), "To"), "花子 <hanako@example.jp>, plain@example.com");
    EXPECT_EQ(Get(mail.get("headers"), "Cc"), "\"Suzuki, Ichiro\" <ichiro@example.jp>");
    EXPECT_EQ(Get(mail.get("headers"), "Subject"), "会議の議事録について (第二回)");
    EXPECT_EQ(Get(mail.get("tree"), "type"), "multipart/mixed");
    ASSERT_EQ(mail.get("tree").get("parts").get<picojson::array>().size(), 3u);
    EXPECT_EQ(Get(Part(mail, 0), "type"), "text/plain");
    EXPECT_EQ(Get(Part(mail, 0), "charset"), "iso-2022-jp");
    // Python returns this text with LF line ends, so the expected text is brought to the same
    // form. MimeEntity, asked further down, keeps CR LF.
    EXPECT_EQ(Get(Part(mail, 0), "text"), WithLfLineEnds("一行目\r\n.二行目は点で始まる\r\n\r\n最後の行"));
    EXPECT_EQ(Get(Part(mail, 1), "filename"), "報告書データ.bin");
    EXPECT_EQ(Get(Part(mail, 1), "type"), "application/octet-stream");
    EXPECT_EQ(Get(Part(mail, 1), "sha256"), Sha256Hex(binary));
    EXPECT_EQ(Get(Part(mail, 2), "filename"), "画像.png");
    EXPECT_EQ(Get(Part(mail, 2), "type"), "image/png");

    // The same file is now read by our own parser. Agreement with Python shows that the writer
    // does not depend on a leniency of our reader.
    TestEntity entity(ReadAll(path));
    EXPECT_EQ(EntityHeader(entity, "Subject"), "会議の議事録について (第二回)");
    EXPECT_EQ(EntityHeader(entity, "From"), "山田 太郎 <taro@example.jp>");
    ASSERT_EQ(entity.GetParts(), 3u);
    EXPECT_EQ(EntityBody(*EntityPart(entity, 0), true), "一行目\r\n.二行目は点で始まる\r\n\r\n最後の行");
    EXPECT_EQ(EntityFileName(*EntityPart(entity, 1)), "報告書データ.bin");
    EXPECT_EQ(EntityBody(*EntityPart(entity, 1), false), binary);
    EXPECT_EQ(EntityFileName(*EntityPart(entity, 2)), "画像.png");
}

// Shows the fallback from ISO-2022-JP in the subject, an address, the body and a file name. In the
// UTF-8 body the half-width kana stay as they are, because their change to full width belongs to
// the conversion into ISO-2022-JP.
TEST_F(HMimeMailWriterTest, TextsOutsideJisX0208GoOutAsUtf8)
{
    // U+20BB7 and the emoji have no JIS X 0208 code; the half-width kana
    // become their full-width forms.
    const std::string body = "𠮷野家で😀\nｶﾞｲﾄﾞ";
    HMimeMailWriter writer;
    writer.SetSubject("𠮷野家の件");
    writer.AddTo("\"𠮷田\" <yoshida@example.jp>");
    writer.AddContents(body.c_str());
    writer.AddAttachment(scratch.Write("x", "data").c_str(), "𠮷田の資料.txt", "text/plain");
    const std::string path = Save(writer);

    const picojson::value mail = PythonReads(path);
    ASSERT_TRUE(mail.is<picojson::object>()) << ReadAll(path);
    EXPECT_EQ(Get(mail.get("headers"), "Subject"), "𠮷野家の件");
    EXPECT_EQ(Get(mail.get("headers"), "To"), "𠮷田 <yoshida@example.jp>");
    EXPECT_EQ(Get(Part(mail, 0), "charset"), "utf-8");
    EXPECT_EQ(Get(Part(mail, 0), "text"), "𠮷野家で😀\r\nｶﾞｲﾄﾞ");  // base64 keeps the CR
    EXPECT_EQ(Get(Part(mail, 1), "filename"), "𠮷田の資料.txt");

    TestEntity entity(ReadAll(path));
    EXPECT_EQ(EntityHeader(entity, "Subject"), "𠮷野家の件");
    EXPECT_EQ(EntityBody(*EntityPart(entity, 0), true), "𠮷野家で😀\r\nｶﾞｲﾄﾞ");
    EXPECT_EQ(EntityFileName(*EntityPart(entity, 1)), "𠮷田の資料.txt");

    // These texts fit ISO-2022-JP once the kana are widened, so that charset is kept. A voiced
    // mark stays a character of its own: half-width ka plus mark becomes two full-width
    // characters, not the combined one.
    HMimeMailWriter kana;
    kana.SetSubject("ｶﾞｲﾄﾞ｡");
    kana.AddContents("ﾃｽﾄ");
    const picojson::value kanaMail = PythonReads(Save(kana, "kana.eml"));
    // This mail has no attachment and is therefore no multipart, so charset and text are read from
    // the tree itself.
    EXPECT_EQ(Get(kanaMail.get("headers"), "Subject"), "カ゛イト゛。");
    EXPECT_EQ(Get(kanaMail.get("tree"), "charset"), "iso-2022-jp");
    EXPECT_EQ(Get(kanaMail.get("tree"), "text"), "テスト");
}

TEST_F(HMimeMailWriterTest, TwentyMegabyteAttachmentStreamsWhole)
{
    // The extra 7 bytes make the size no multiple of the 54 bytes that fill a base64 line. It
    // leaves 33 bytes for the last line, so a tail lost at the end of the stream would be noticed.
    std::string big(20 * 1024 * 1024 + 7, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The top byte of
    // the state is taken because the low bits of such a generator repeat after a short period.
    uint32_t state = 12345;
    for (char& c : big) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    HMimeMailWriter writer;
    writer.SetSubject("big");
    writer.AddContents("see attachment");
    writer.AddAttachment(scratch.Write("big.dat", big).c_str(), "大きなファイル.dat", nullptr);
    const std::string path = Save(writer);

    const picojson::value mail = PythonReads(path);
    ASSERT_TRUE(mail.is<picojson::object>());
    EXPECT_EQ(Part(mail, 1).get("size").get<double>(), static_cast<double>(big.size()));
    EXPECT_EQ(Get(Part(mail, 1), "sha256"), Sha256Hex(big));
    TestEntity entity(ReadAll(path));
    ASSERT_EQ(entity.GetParts(), 2u);
    // Compares inside EXPECT_TRUE so that a mismatch does not print two texts of 20 MB.
    EXPECT_TRUE(EntityBody(*EntityPart(entity, 1), false) == big);
}

// The dot-stuffing of the SMTP wire must not reach a saved file.
TEST_F(HMimeMailWriterTest, LinesStartingWithADotStayAsTheyAre)
{
    // Covers a dot before text, a line of a single dot and a line that already begins with two.
    // Both layouts are tried, the body as the whole mail and as the first part of a multipart.
    const std::string body = ".first\r\nsecond\r\n.\r\n..two dots\r\n";
    for (bool multipart : {false, true}) {
        HMimeMailWriter writer;
        writer.AddContents(body.c_str());
        if (multipart) {
            writer.AddAttachment(scratch.Write("f.txt", "x").c_str());
        }
        const std::string path = Save(writer, multipart ? "multi.eml" : "single.eml");
        const std::string saved = ReadAll(path);
        // Looks at the raw file first: the body must follow a header's blank line byte for byte,
        // before any reader has had a chance to undo a doubled dot.
        EXPECT_NE(saved.find("\r\n\r\n" + body), std::string::npos) << saved;
        const picojson::value mail = PythonReads(path);
        const picojson::value& text = multipart ? Part(mail, 0) : mail.get("tree");
        EXPECT_EQ(Get(text, "text"), WithLfLineEnds(body)) << multipart;
    }
}

// A failed save must leave an existing target as it was and must not create a missing one. The
// failing inputs are an absent file, a directory that cannot be read as a file, and an absent file
// attached as message/rfc822, a type whose content is copied rather than encoded.
TEST_F(HMimeMailWriterTest, FailingAttachmentLeavesNoFile)
{
    const std::string folder = scratch / "unreadable";
    std::filesystem::create_directory(folder);
    struct Case {
        const char* label;
        std::string path;
    } cases[] = {
        {"missing", scratch / "no-such-file"},
        {"a directory", folder},
        {"missing message", scratch / "no-such-message"},
    };
    for (const Case& c : cases) {
        HMimeMailWriter writer;
        writer.AddContents("body");
        // A good attachment comes first, so the failure is met when the mail already has content
        // to write.
        writer.AddAttachment(scratch.Write("ok.txt", "fine").c_str());
        writer.AddAttachment(c.path.c_str(), nullptr,
                             std::string(c.label) == "missing message" ? "message/rfc822" : nullptr);
        const std::string target = scratch / "out.eml";
        scratch.Write("out.eml", "older mail");
        // The failure is also reported by path, so a caller can tell which of several attachments
        // could not be read.
        EXPECT_FALSE(writer.WriteFile(target.c_str())) << c.label;
        EXPECT_EQ(writer.GetFailedAttachment(), c.path) << c.label;
        EXPECT_EQ(ReadAll(target), "older mail") << c.label;
        // The second attempt runs without an older file. It also shows that a writer whose save
        // has failed can be asked again and fails in the same way.
        std::filesystem::remove(target);
        EXPECT_FALSE(writer.WriteFile(target.c_str())) << c.label;
        EXPECT_FALSE(std::filesystem::exists(target)) << c.label;
        // A leftover with .part in its name would be an unfinished copy; neither attempt may leave
        // one.
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
            EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
        }
        // Writing into a file the caller has opened reports the failure as 0. That file belongs to
        // the caller, so its presence afterwards is not checked.
        HFile file;
        ASSERT_TRUE(file.Open((scratch / "direct.eml").c_str(), HFile::OpenWrite | HFile::OpenCreate));
        EXPECT_EQ(writer.Write(file), 0) << c.label;
    }
}

// Fields are added out of order on purpose. The expected list has them sorted by name, followed by
// the writer's own three content lines. Message-ID, content-type in any case, and a name with a
// blank in it are dropped.
TEST_F(HMimeMailWriterTest, HeaderLinesInByteOrderOfTheirNames)
{
    HMimeMailWriter writer;
    writer.AddTo("to@example.jp");
    writer.SetSubject("subject");
    writer.AddBcc("\"Secret, Agent\" <bcc@example.jp>");
    writer.SetFrom("from@example.jp");
    writer.AddField("Date", "Sat, 19 Dec 2026 10:00:00 +0900");
    writer.AddCc("cc@example.jp");
    writer.AddHeader("Message-ID", "<never@written>");
    writer.AddHeader("content-type", "text/html");
    writer.AddHeader("Bad Name", "x");
    // CR and LF each become a blank, so the text stays on one line with two blanks before "Bcc:"
    // and cannot add a recipient header.
    writer.AddHeader("X-Injected", "one\r\nBcc: everyone@example.jp");
    writer.AddContents("body");
    const std::vector<std::string> lines = HeaderLines(ReadAll(Save(writer)));
    const std::vector<std::string> expected = {
        "Bcc: \"Secret, Agent\" <bcc@example.jp>",   // written as a header text, not an address list
        "Cc: cc@example.jp",
        "Date: Sat, 19 Dec 2026 10:00:00 +0900",
        "From: from@example.jp",
        "Subject: subject",
        "To: to@example.jp",
        "X-Injected: one  Bcc: everyone@example.jp",
        "Content-Type: text/plain; charset=iso-2022-jp",
        "Content-Transfer-Encoding: 7bit",
        "Mime-Version: 1.0",
    };
    // Comparing the whole list also catches an extra line, such as one of the dropped headers
    // turning up.
    EXPECT_EQ(lines, expected);
}

// The subjects cover plain ASCII that folds at blanks, short and long Japanese, a mix of both, and
// a text whose first character forces UTF-8. Folding must be undone exactly by both readers.
TEST_F(HMimeMailWriterTest, HeaderTextsFoldWithinTheLineLimit)
{
    std::string ascii;
    // Adds "word0 word1 ..." until at least 100 characters are reached, more than one line of 78
    // can hold.
    for (int i = 0; ascii.size() < 100; ++i) {
        ascii += (i ? " " : "") + std::string("word") + std::to_string(i);
    }
    const std::string longJapanese =
        "長い件名はいくつかの符号化語に分けて書かれ、どの語も単独で正しいISO-2022-JPとして読めなければならない。"
        "ASCII words inside 日本語 text and more 日本語 after them, 終わり";
    const std::string subjects[] = {ascii, "短い件名", longJapanese, "Re: 返信 Fwd: 転送", "𠮷" + longJapanese};
    for (const std::string& subject : subjects) {
        HMimeMailWriter writer;
        writer.SetSubject(subject.c_str());
        writer.AddContents("");
        const std::string path = Save(writer);
        const std::string saved = ReadAll(path);
        for (const std::string& line : HeaderLines(saved)) {
            // The 78 characters are counted without the CR LF, which HeaderLines has removed.
            EXPECT_LE(line.size(), 78u) << line;
        }
        EXPECT_EQ(Get(PythonReads(path).get("headers"), "Subject"), subject);
        TestEntity entity(saved);
        EXPECT_EQ(EntityHeader(entity, "Subject"), subject);
    }
    // Every ISO-2022-JP word decodes alone and ends in ASCII mode.
    const std::string folded = EncodeIso2022JpHeader(longJapanese, "Subject", 78);
    size_t words = 0;
    for (size_t at = folded.find("=?iso-2022-jp?B?"); at != std::string::npos;
         at = folded.find("=?iso-2022-jp?B?", at + 1)) {
        // 16 is the length of the prefix searched for, so the base64 text starts there and runs up
        // to the next "?=".
        const size_t end = folded.find("?=", at + 16);
        const std::string decoded = FromBase64Text(folded.substr(at + 16, end - at - 16));
        const size_t lastEscape = decoded.rfind('\x1b');
        // A word without an escape sequence is ASCII throughout and needs no closing one.
        // Otherwise the last sequence must be the switch back to ASCII, because a reader starts
        // the next word in that mode.
        if (lastEscape != std::string::npos) {
            EXPECT_EQ(decoded.substr(lastEscape, 3), "\x1b(B") << decoded;
        }
        ++words;
    }
    // Guards against a loop that found no words at all, and proves that the long text really was
    // split.
    EXPECT_GT(words, 2u);
}

// Entries of an address list go one to a line; a long display name is
// folded into several encoded words and its address moves to a line of its own.
TEST_F(HMimeMailWriterTest, AddressListsOneEntryToALine)
{
    // Mixes the forms an entry can take: a plain name, a name too long for one line, a bare
    // address, a quoted name with a comma, and a comment in front of the address. The comment is
    // written back as a display name.
    const std::string longName = "とても長い表示名を持つ宛先の人で名前だけで一行を超えてしまう方";
    const std::string to = "山田 太郎 <taro@example.jp>, " + longName + " <long.name.person@example.co.jp>, "
                           "bare@example.com, \"Quoted, Name\" <q@example.jp>, (コメント) c@example.jp";
    HMimeMailWriter writer;
    writer.AddTo(to.c_str());
    writer.AddContents("");
    const std::string path = Save(writer);
    const std::string saved = ReadAll(path);
    size_t toLines = 0;
    for (const std::string& line : HeaderLines(saved)) {
        EXPECT_LE(line.size(), 78u) << line;
        // Counts the To line and the lines that continue it. Five entries with the long name
        // spread over further lines make at least 6.
        toLines += line.rfind("To:", 0) == 0 || line[0] == ' ' ? 1 : 0;
    }
    EXPECT_GE(toLines, 6u) << saved;
    const std::string expected = "山田 太郎 <taro@example.jp>, " + longName +
                                 " <long.name.person@example.co.jp>, bare@example.com, \"Quoted, Name\" <q@example.jp>, "
                                 "コメント <c@example.jp>";
    // Reads the "decoded" form of the header, unlike the tests above that take it from "headers".
    EXPECT_EQ(Get(PythonReads(path).get("decoded"), "To"), expected);
    TestEntity entity(saved);
    EXPECT_EQ(EntityHeader(entity, "To"), expected);
}

// Mode 1 writes the percent-encoded parameter form and numbers the pieces (*0*, *1*) when a name
// needs more than one line; mode 2 puts encoded words between quotes. In mode 1 plain ASCII needs
// no encoding, but a name that contains quotes is percent-encoded as UTF-8 because they would
// clash with the quotes around it.
TEST_F(HMimeMailWriterTest, FileNameParameters)
{
    const std::string longName =
        "とても長い日本語のファイル名はRFC2231の継続パラメータに分けて書かれる資料の最終版.pdf";
    const std::string longAscii = std::string(90, 'a') + " (copy) [2].txt";
    struct Case {
        std::string name;
        int32_t mode;
        bool single;          // one parameter line
        const char* starts;   // how the first parameter begins
    } cases[] = {
        {"見積書.pdf", 1, true, " filename*=iso-2022-jp'ja'%1B%24B"},
        {longName, 1, false, " filename*0*=iso-2022-jp'ja'%1B%24B"},
        {"𠮷田" + longName, 1, false, " filename*0*=utf-8''%F0%A0%AE%B7"},
        {"report \"final\".txt", 1, true, " filename*=utf-8''report%20%22final%22%2Etxt"},
        {"plain name.txt", 1, true, " filename=\"plain name.txt\""},
        {longAscii, 1, false, " filename*0=\""},
        {"見積書.pdf", 2, true, " filename=\"=?iso-2022-jp?B?"},
    };
    for (const Case& c : cases) {
        HMimeMailWriter writer;
        writer.SetFileNameMode(c.mode);
        writer.AddContents("body");
        writer.AddAttachment(scratch.Write("f", "payload").c_str(), c.name.c_str(), "application/pdf");
        const std::string path = Save(writer);
        const std::string saved = ReadAll(path);
        const size_t start = saved.find("Content-Disposition: attachment;\r\n");
        ASSERT_NE(start, std::string::npos);
        // 34 is the length of the header line searched for with its CR LF, so the text starts at
        // the blank that opens the first parameter line and ends before the blank line.
        const std::string parameters = saved.substr(start + 34, saved.find("\r\n\r\n", start) - start - 34);
        EXPECT_EQ(parameters.rfind(c.starts, 0), 0u) << parameters;
        EXPECT_EQ(parameters.find("\r\n") == std::string::npos, c.single) << parameters;
        std::istringstream lines(parameters);
        for (std::string line; std::getline(lines, line);) {
            // getline splits at LF and leaves the CR on the line, except on the last one, so it is
            // taken off before the length is compared.
            EXPECT_LE(line.size() - (line.back() == '\r' ? 1 : 0), 78u) << line;
        }
        TestEntity entity(saved);
        // Whatever form was chosen, our reader must return the exact name, with continuation
        // pieces joined again.
        EXPECT_EQ(EntityFileName(*EntityPart(entity, 1)), c.name);
        if (c.mode == 1) {  // Python takes an encoded word inside quotes for a defect
            EXPECT_EQ(Get(Part(PythonReads(path), 1), "filename"), c.name);
        }
    }
}

// A line holds 54 bytes as 72 base64 characters. So 3072 bytes give 56 full lines (3024 bytes) and
// 48 bytes as 64 characters; 55 bytes give a full line and one byte padded to 4 characters. 54
// bytes must not leave an empty line behind, and an empty file has no lines at all.
TEST_F(HMimeMailWriterTest, AttachmentLinesAndEmptyFiles)
{
    struct Case {
        size_t size;
        std::vector<size_t> lengths;
    } cases[] = {
        {3072, [] { std::vector<size_t> l(56, 72); l.push_back(64); return l; }()},
        {0, {}},
        {54, {72}},
        {55, {72, 4}},
    };
    for (const Case& c : cases) {
        HMimeMailWriter writer;
        writer.AddContents("body");
        writer.AddAttachment(scratch.Write("f.bin", std::string(c.size, 'z')).c_str());
        const std::string saved = ReadAll(Save(writer));
        // Searching from the attachment's own type skips the multipart header and the text part in
        // front of it.
        const size_t type = saved.find("Content-Type: application/octet-stream");
        const size_t begin = saved.find("\r\n\r\n", type) + 4;
        const size_t end = saved.find("\r\n--", begin);
        std::vector<size_t> lengths;
        // Stops at the line end that belongs to the next delimiter. For an empty file nothing lies
        // between begin and end, so the list stays empty.
        for (size_t at = begin; at < end;) {
            const size_t lineEnd = saved.find("\r\n", at);
            lengths.push_back(lineEnd - at);
            at = lineEnd + 2;
        }
        EXPECT_EQ(lengths, c.lengths) << c.size;
    }
}

// The inner mail must stand in the file as it is, neither base64 encoded nor dot-stuffed, so that
// a reader can parse it as a message. The type is recognised in mixed case.
TEST_F(HMimeMailWriterTest, EmbeddedMessageIsCopiedUnchanged)
{
    const std::string inner = "Subject: inner mail\r\nFrom: a@example.jp\r\n\r\n.inner body\r\n";
    HMimeMailWriter writer;
    writer.AddContents("outer");
    writer.AddAttachment(scratch.Write("inner.eml", inner).c_str(), "転送.eml", "Message/RFC822");
    const std::string path = Save(writer);
    // The blank line right after "inline" shows that the given file name is not written for an
    // embedded message.
    EXPECT_NE(ReadAll(path).find("Content-Disposition: inline\r\n\r\n" + inner), std::string::npos);
    const picojson::value mail = PythonReads(path);
    EXPECT_EQ(Get(Part(mail, 1), "type"), "message/rfc822");
    EXPECT_EQ(Get(Part(mail, 1), "subject"), "inner mail");
}

// Needs no files, so it does without the fixture. The extension is what follows the last dot of
// the file name: "doc.tar.pdf" gives pdf, the dot in the folder of "/a/b.d/file" does not count,
// and "name." has none. Without a match in the lookup, or without a lookup, the type is
// application/octet-stream.
TEST(HMimeMailWriterNames, TypesExtensionsAndBoundaries)
{
    struct Case {
        const char* path;
        const char* extension;
        const char* fileName;
        const char* type;
    } cases[] = {
        {"/a/b/photo.png", "png", "photo.png", "image/png"},
        {"/a/b.d/file", "", "file", "application/octet-stream"},
        {"doc.tar.pdf", "pdf", "doc.tar.pdf", "application/pdf"},
        {"/x/name.", "", "name.", "application/octet-stream"},
        {"/x/y.unknown", "unknown", "y.unknown", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HMimeMailWriter::GetExtension(c.path), c.extension) << c.path;
        EXPECT_EQ(HMimeMailWriter::GetFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(HMimeMailWriter::TypeFromExtension(c.path, KnownTypes), c.type) << c.path;
    }
    EXPECT_EQ(HMimeMailWriter::TypeFromExtension("a.png", nullptr), "application/octet-stream");
    // Boundaries can vary from call to call, so many are drawn. MIME allows at most 70 characters,
    // and a double quote inside would end a quoted boundary parameter too early.
    for (int i = 0; i < 500; ++i) {
        const std::string boundary = HMimeMailWriter::MakeBoundary();
        EXPECT_GE(boundary.size(), 60u);
        EXPECT_LE(boundary.size(), 68u);
        EXPECT_EQ(boundary.find('"'), std::string::npos);
    }
}

}  // namespace
