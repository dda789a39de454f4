// Quoted parameter values (RFC 5322 quoted-pairs, RFC 2045 parameters,
// RFC 2231 extended values and continuations): every attachment name goes
// through the saved-mail writer and comes back the same from our reader and
// from Python's email package (fixtures/mail_part_tree.py, policy.default),
// and hand-written headers in the forms other writers use, quoted file
// names, boundaries and charsets alike, read the same in both.
#include <gtest/gtest.h>
#include <picojson.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "QVObject/mailformat/HMimeMailWriter.h"
#include "QVObject/mailformat/MimeHeaderDecode.h"
#include "ScratchDirectory.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Python's reading of each mail: one JSON value per mail.
std::vector<picojson::value> PythonTrees(const std::vector<std::string>& mails)
{
    std::string input;
    for (const std::string& mail : mails)
        input += Base64Text(mail) + "\n";
    std::istringstream lines(RunPythonReference("mail_part_tree.py", input));
    std::vector<picojson::value> trees;
    for (std::string line; std::getline(lines, line);) {
        picojson::value tree;
        EXPECT_EQ(picojson::parse(tree, line), "");
        trees.push_back(tree);
    }
    EXPECT_EQ(trees.size(), mails.size());
    trees.resize(mails.size());
    return trees;
}

std::string PythonFileName(const picojson::value& tree, size_t part)
{
    const picojson::value& parts = tree.get("tree").get("parts");
    if (!parts.is<picojson::array>() || parts.get<picojson::array>().size() <= part)
        return "<no part>";
    const picojson::value& name = parts.get(part).get("filename");
    return name.is<std::string>() ? name.get<std::string>() : "<none>";
}

std::string OurParameter(MimeEntity& entity, const char* header, const char* name)
{
    HByteBuffer value;
    return entity.GetHeaderParameter(header, name, value, nullptr) ? BufferText(value) : "<none>";
}

MimeEntity* PartOf(MimeEntity& entity, uint32_t index)
{
    MimeEntity* part = nullptr;
    return entity.GetParts() > index && entity.GetPart(index, &part) ? part : nullptr;
}

const std::string kLongAscii = "a long file name with blanks that needs more than one header line to hold it, "
                               "and then some more words.txt";
const std::string kLongJapanese =
    "とても長い日本語のファイル名は継続パラメータに分けて書かれる最終版の資料と添付ファイル一式です.pdf";

const std::vector<std::string> kNames = {
    "a\\b.txt",
    "a\"b.txt",
    "a\\\"b\\\\c\"\".txt",
    "\\",
    "\"",
    "\"quoted\".txt",
    "見積書 第2版.pdf",
    "資料\\\"一覧\".xlsx",
    "a;b.txt",
    "x.txt\"; filename*=UTF-8''evil.exe",
    "name with blanks.txt",
    "a=b.txt",
    "a*b.txt",
    "file*0=x*.txt",
    "50%.txt",
    "it's (copy) [2].txt",
    kLongAscii,
    kLongAscii + "\\\"",
    kLongJapanese,
    "\\" + kLongJapanese + "\"",
};

// Every name, written by the saved-mail writer in both of its file name
// forms, reads back as itself from our reader and from Python's.
TEST(ParameterQuoting, AttachmentNamesRoundTripThroughWriterAndReaders)
{
    ScratchDirectory scratch;
    const std::string payload = scratch.Write("payload", "bytes");
    struct Written {
        std::string name;
        int32_t mode;
        std::string mail;
    };
    std::vector<Written> written;
    for (int32_t mode : {1, 2}) {
        for (const std::string& name : kNames) {
            HMimeMailWriter writer;
            writer.SetFileNameMode(mode);
            writer.AddContents("body");
            writer.AddAttachment(payload.c_str(), name.c_str(), "application/octet-stream");
            const std::string path = scratch / "mail.eml";
            ASSERT_TRUE(writer.WriteFile(path.c_str())) << name;
            written.push_back({name, mode, ReadAll(path)});
        }
    }
    std::vector<std::string> mails;
    for (const Written& w : written)
        mails.push_back(w.mail);
    const std::vector<picojson::value> trees = PythonTrees(mails);
    for (size_t i = 0; i < written.size(); ++i) {
        const Written& w = written[i];
        TestEntity entity(w.mail);
        MimeEntity* attachment = PartOf(entity, 1);
        ASSERT_NE(attachment, nullptr) << w.name;
        EXPECT_EQ(OurParameter(*attachment, "Content-Disposition", "filename"), w.name)
            << "mode " << w.mode << "\n" << w.mail;
        EXPECT_EQ(PythonFileName(trees[i], 1), w.name) << "mode " << w.mode << "\n" << w.mail;
    }
}

// Headers as other writers put them: quoted-pairs in quoted values, in the
// pieces of continued values and in the other parameters a reader takes.
TEST(ParameterQuoting, QuotedValuesReadLikePythonEmail)
{
    const struct {
        const char* disposition;
        const char* expected;
    } names[] = {
        {"attachment; filename=\"a\\\\b.txt\"", "a\\b.txt"},
        {"attachment; filename=\"a\\\"b.txt\"", "a\"b.txt"},
        {"attachment; filename=\"\\\\\\\"\"", "\\\""},
        {"attachment; filename=\"a\\xb.txt\"", "axb.txt"},
        {"attachment; filename=\"a;b=c.txt\"; size=3", "a;b=c.txt"},
        {"attachment; filename=\"x.txt\\\"; filename=y.exe\"", "x.txt\"; filename=y.exe"},
        {"attachment; filename*0=\"long \\\"quoted\\\" \"; filename*1=\"back\\\\slash.txt\"",
         "long \"quoted\" back\\slash.txt"},
        {"attachment; filename*0*=utf-8''%E8%B3%87%E6%96%99; filename*1=\"\\\"1\\\".txt\"", "資料\"1\".txt"},
        {"attachment; filename*=utf-8''a%5Cb%22c%3Bd.txt", "a\\b\"c;d.txt"},
        {"attachment; filename=\"=?UTF-8?B?6LOH5paZ?=\\\\x.txt\"", "資料\\x.txt"},
        {"attachment;\r\n filename=\"a\\\"b\r\n c.txt\"", "a\"b c.txt"},
    };
    std::vector<std::string> mails;
    for (const auto& c : names)
        mails.push_back(std::string("Content-Type: multipart/mixed; boundary=\"b\\=\\\"q\"\r\n\r\n"
                                    "--b=\"q\r\nContent-Type: text/plain\r\n\r\nbody\r\n--b=\"q\r\n"
                                    "Content-Type: application/octet-stream\r\nContent-Disposition: ") +
                        c.disposition + "\r\n\r\ndata\r\n--b=\"q--\r\n");
    // A quoted charset with a quoted pair names the same charset.
    mails.push_back("Content-Type: text/plain; charset=\"iso\\-2022\\-jp\"\r\n\r\n\x1b$BF|K\\\x1b(B\r\n");
    const std::vector<picojson::value> trees = PythonTrees(mails);
    for (size_t i = 0; i < std::size(names); ++i) {
        TestEntity entity(mails[i]);
        // The boundary "b\=\"q" reads as b="q, as Python reads it.
        ASSERT_EQ(entity.GetParts(), 2u) << names[i].disposition;
        EXPECT_EQ(trees[i].get("tree").get("parts").get<picojson::array>().size(), 2u);
        EXPECT_EQ(PythonFileName(trees[i], 1), names[i].expected) << names[i].disposition;
        EXPECT_EQ(OurParameter(*PartOf(entity, 1), "Content-Disposition", "filename"), names[i].expected)
            << names[i].disposition;
    }
    TestEntity japanese(mails.back());
    HByteBuffer text;
    ASSERT_TRUE(japanese.GetBody(text, true, nullptr));
    EXPECT_EQ(BufferText(text), "日本");
    EXPECT_EQ(trees.back().get("tree").get("text").to_str().rfind("日本", 0), 0u);
    EXPECT_EQ(OurParameter(japanese, "Content-Type", "charset"), "iso-2022-jp");
}

// The quoted-string reader alone: quoted-pairs, the closing quote, and a
// string that is never closed.
TEST(ParameterQuoting, QuotedStringReader)
{
    const struct {
        std::string text;
        std::string content;
        size_t behind;  // offset behind the string
    } cases[] = {
        {"\"abc\" rest", "abc", 5},
        {"\"a\\\"b\"", "a\"b", 6},
        {"\"a\\\\\"b\"", "a\\", 5},
        {"\"\\a\\b\\;\"", "ab;", 8},
        {"\"\"", "", 2},
        {"\"open", "open", 5},
        {"\"open\\", "open\\", 6},
        {"\"semi;colon\"", "semi;colon", 12},
    };
    for (const auto& c : cases) {
        HByteBuffer out;
        const char* behind = nullptr;
        ASSERT_TRUE(MimeParameters::ReadQuotedString(c.text.data(), c.text.data() + c.text.size(), out, &behind));
        EXPECT_EQ(BufferText(out), c.content) << c.text;
        EXPECT_EQ(static_cast<size_t>(behind - c.text.data()), c.behind) << c.text;
    }
}

}  // namespace
