// The notification header family: values cut to whole characters and
// encoded as Python's email package reads them back (policy.strict), the
// local date with the offset of that moment (daylight saving too), and the
// keyed digest that a received block must carry: a forged or altered value,
// a digest made under another key, or a header given twice is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PythonReference.h"
#include "ScopedTimeZone.h"
#include "QVObject/db/notifymail/HMailHeaderCreator.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HServerServices.h"

namespace {

// Writes notification headers into a mail client, turns the client's lines back into a header
// block and checks that block with ReadNotifyHeaders or a Python reference. HMailHeaderCreator
// collects the digest input while headers are added, so the digest header has to come last. Writer
// and reader both take the installation's key from the server object below, which tests change to
// see a block refused. The date is local, so tests with a fixed date text pin the time zone first.
class KeyServer : public HGeneralServer {
public:
    // Registers itself for its own lifetime, so the process has no pointer to a destroyed server
    // after a test.
    KeyServer() { SetServer(this); }
    ~KeyServer() override { SetServer(nullptr); }
    // The pointer is good until key is next assigned; a new key takes effect at the next call.
    const char* GetMailSecretKey() override { return key.c_str(); }
    // Tests overwrite this to act as another installation, or as one without a key when empty.
    std::string key = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
};

class HMailHeaderCreatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client.Init();
        client.SetCharset("UTF-8");
    }
    void TearDown() override { client.Free(); }
    // The client's extra header lines, in order.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> lines;
        // No buffer means that no header was added; the list is then empty.
        if (client.extraHeaders == nullptr)
            return lines;
        // The buffer holds the lines one after another, each closed by a zero byte. Building the
        // string stops at that byte, and the + 1 steps over it to the next line.
        const char* p = client.extraHeaders->Text();
        const char* end = p + client.extraHeaders->length;
        while (p < end) {
            std::string line(p);
            p += line.size() + 1;
            lines.push_back(line);
        }
        return lines;
    }
    // Joins the lines with CRLF, as they stand in a mail, for ReadNotifyHeaders to parse.
    std::string Block() const
    {
        std::string block;
        for (const std::string& line : Lines())
            block += line + "\r\n";
        return block;
    }
    // The full family as a notification mail writes it.
    void WriteFamily(const char* url, const char* name, time_t when)
    {
        // The creator is local, but the lines go into the client and stay there after it is gone.
        HMailHeaderCreator creator(client);
        creator.AddHeader("Tarvex-Notify-App-Name", "Tarvex Quaden");
        creator.AddHeader("Tarvex-Notify-App-Ver", "10.8.5");
        creator.AddHeader("Tarvex-Notify-App-URL", url);
        creator.AddHeader("Tarvex-Notify-App-UniqueID", "qv-0000000001-00002-00003-7-5-2-0");
        creator.AddDateHeader(when);
        creator.AddHeader("Tarvex-Notify-Name", name);
        // Taken before the digest header is added, so it holds the input of the six headers alone.
        input = creator.GetDigestInput();
        digestWritten = creator.AddDigestHeader();
    }

    // Declared before the client, so it is still registered while the client is destroyed.
    KeyServer server;
    SmtpClient client{};
    std::string input;
    int digestWritten = 0;
};

std::string Repeat(const std::string& unit, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += unit;
    return text;
}

TEST_F(HMailHeaderCreatorTest, ValuesReadBackUnderPythonsStrictPolicy)
{
    // Expected decoded values written from the rules: at most 127 bytes of
    // whole characters, printable ASCII unchanged.
    struct Case {
        std::string value;
        std::string expected;
    };
    // At three bytes each, 42 characters make 126 bytes and a 43rd would pass the limit of 127.
    // With an "x" in front, the same 42 fill the 127 bytes exactly and nothing is cut.
    const std::string kana = "\xE3\x81\x82";  // one three-byte character
    // In the last case the literal is split before "b", because b is a hex digit and would
    // otherwise be read as part of the \x82 escape.
    const std::vector<Case> cases = {
        {"Tarvex Quaden", "Tarvex Quaden"},
        {Repeat("a", 200), Repeat("a", 127)},
        {Repeat(kana, 60), Repeat(kana, 42)},
        {"\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E", "\xE5\xB1\xB1\xE7\x94\xB0 \xE5\xA4\xAA\xE9\x83\x8E"},
        {"x" + Repeat(kana, 42), "x" + Repeat(kana, 42)},
        // bytes that are no UTF-8 become U+FFFD instead of failing the mail
        {"a\x82" "b", "a\xEF\xBF\xBD" "b"},
    };
    std::string stdinText;
    for (const Case& c : cases) {
        // Starting the client afresh drops the header of the case before, so Block returns one
        // header.
        client.Free();
        client.Init();
        HMailHeaderCreator creator(client);
        ASSERT_EQ(1, creator.AddHeader("Tarvex-Notify-Name", c.value.c_str()));
        std::string block = Block();
        // Writes the line ends as visible \r\n text so that each block takes one input line. The
        // search goes on 4 characters later, past the text just put in.
        for (size_t at = block.find("\r\n"); at != std::string::npos; at = block.find("\r\n", at + 4))
            block.replace(at, 2, "\\r\\n");
        stdinText += block + "\n";
    }
    std::string expected;
    for (const Case& c : cases)
        expected += "X-Tarvex-Notify-Name=" + c.expected + "\n--\n";
    // One Python run reads all the blocks; a "--" line closes the output of each case.
    EXPECT_EQ(expected, RunPythonReference("notify_header_reference.py", stdinText));
}

TEST_F(HMailHeaderCreatorTest, EmptyNameOrValueWritesNothing)
{
    HMailHeaderCreator creator(client);
    EXPECT_EQ(0, creator.AddHeader("Tarvex-Notify-App-URL", ""));
    EXPECT_EQ(0, creator.AddHeader("", "x"));
    EXPECT_EQ(0, creator.AddHeader(nullptr, "x"));
    EXPECT_EQ(0, creator.AddHeader("Tarvex-Notify-Name", nullptr));
    EXPECT_TRUE(Lines().empty());
    // A header that is not written must not enter the digest input either, or the receiver would
    // compute another digest.
    EXPECT_EQ("", creator.GetDigestInput());
}

TEST_F(HMailHeaderCreatorTest, DateCarriesTheOffsetOfThatMoment)
{
    struct Case {
        const char* zone;
        time_t when;
        const char* expected;
    };
    // 2026-07-15 12:00:00 UTC and 2026-01-15 12:00:00 UTC.
    const Case cases[] = {
        {"America/New_York", 1784116800, "Wed, 15 Jul 2026 08:00:00 -0400"},
        {"America/New_York", 1768478400, "Thu, 15 Jan 2026 07:00:00 -0500"},
        {"Asia/Tokyo", 1784116800, "Wed, 15 Jul 2026 21:00:00 +0900"},
        {"UTC", 1784116800, "Wed, 15 Jul 2026 12:00:00 +0000"},
        {"Asia/Kolkata", 1768478400, "Thu, 15 Jan 2026 17:30:00 +0530"},
        {"America/St_Johns", 1784116800, "Wed, 15 Jul 2026 09:30:00 -0230"},
    };
    for (const Case& c : cases) {
        // Pinned for one pass of the loop; the next pass sets its own zone.
        ScopedTimeZone zone(c.zone);
        EXPECT_EQ(c.expected, FormatNotifyDate(c.when)) << c.zone;
    }
}

// The digest is the HMAC-SHA256 of the header values under a key derived by
// HMAC-SHA256 from the installation's mail key, as Python's hmac makes it.
TEST_F(HMailHeaderCreatorTest, DigestIsPythonsHmacUnderTheInstallationsKey)
{
    // Besides a usual ID, the inputs cover no text at all, line breaks with non-ASCII bytes, and
    // 300 bytes, which is longer than SHA-256's 64-byte block.
    for (const std::string& input : {std::string("qv-0000000001-00002-00003-7-5-2-0"), std::string(""),
                                    std::string("line\r\nbreak and \xE5\xB1\xB1"), std::string(300, 'x')}) {
        const std::string ours = MakeNotifyDigest(input);
        // 32 digest bytes as hex digits.
        EXPECT_EQ(ours.size(), 64u);
        // The script gets the key, the label of the derived key and the input. The input comes
        // last because it may contain line breaks itself.
        EXPECT_EQ(ours, RunPythonReference("notify_digest_reference.py",
                                           server.key + "\nnotification mail header digest\n" + input))
            << input;
    }
}

TEST_F(HMailHeaderCreatorTest, FamilyVerifiesAndAnyChangeIsRefused)
{
    // The expected 21:00 is 12:00 UTC in Tokyo.
    ScopedTimeZone zone("Asia/Tokyo");
    WriteFamily("https://groupware.example/qv.cgi?page=db&DID=7&RNumber=5", "\xE5\xB1\xB1\xE7\x94\xB0", 1784116800);
    ASSERT_EQ(1, digestWritten);
    const std::vector<std::string> lines = Lines();
    // Six headers and the digest, in the order WriteFamily adds them.
    ASSERT_EQ(7u, lines.size());
    EXPECT_EQ("X-Tarvex-Notify-App-Name: Tarvex Quaden", lines[0]);
    EXPECT_EQ("X-Tarvex-Notify-Date: Wed, 15 Jul 2026 21:00:00 +0900", lines[4]);
    EXPECT_EQ(0u, lines[6].find("X-Tarvex-Notify-Digest: "));
    // 24 characters of name, colon and blank, then the 64 hex digits.
    EXPECT_EQ(24u + 64u, lines[6].size());

    const std::string block = Block();
    HNotifyHeaderValues values;
    // The unchanged block has to pass first; otherwise the refusals below would prove nothing.
    ASSERT_TRUE(ReadNotifyHeaders(block.data(), block.size(), values));
    EXPECT_EQ("qv-0000000001-00002-00003-7-5-2-0", values.uniqueID);
    EXPECT_EQ("Wed, 15 Jul 2026 21:00:00 +0900", values.date);

    struct Tamper {
        const char* what;
        std::string from, to;
    };
    // Each entry replaces the first place where its text occurs. The digest entry puts one more
    // digit in front, which makes 65 of them.
    const Tamper tampers[] = {
        {"unique id", "-7-5-2-0", "-7-6-2-0"},
        {"date", "21:00:00", "21:00:01"},
        {"link", "RNumber=5", "RNumber=6"},
        {"digest", "X-Tarvex-Notify-Digest: ", "X-Tarvex-Notify-Digest: 0"},
        {"value moved between headers", "App-Ver: 10.8.5", "App-Ver: 10.8"},
    };
    for (const Tamper& t : tampers) {
        std::string altered = block;
        const size_t at = altered.find(t.from);
        // Makes sure the text occurs, so that a block is really altered before it is expected to
        // be refused.
        ASSERT_NE(std::string::npos, at) << t.what;
        altered.replace(at, t.from.size(), t.to);
        EXPECT_FALSE(ReadNotifyHeaders(altered.data(), altered.size(), values)) << t.what;
    }
    // A second header of the family beside the signed one.
    std::string twice = block + "X-Tarvex-Notify-App-Name: Other\r\n";
    // The signed lines are untouched here; the repeated name alone is enough for a refusal.
    EXPECT_FALSE(ReadNotifyHeaders(twice.data(), twice.size(), values));
    std::string noDigest = block.substr(0, block.find("X-Tarvex-Notify-Digest"));
    EXPECT_FALSE(ReadNotifyHeaders(noDigest.data(), noDigest.size(), values));
    // Made under another installation's key.
    server.key = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";
    // The block is unchanged, but the digest is now computed under a different key.
    EXPECT_FALSE(ReadNotifyHeaders(block.data(), block.size(), values));
    server.key = "";
    // Without a key there is nothing to check against, and the answer is a refusal, not a pass.
    EXPECT_FALSE(ReadNotifyHeaders(block.data(), block.size(), values));
}

TEST_F(HMailHeaderCreatorTest, FoldedOrLFOnlyBlockStillVerifies)
{
    // 30 characters are 90 bytes, so nothing is cut, but the text is too long for one encoded word
    // and is written as several with blanks between them.
    WriteFamily("https://groupware.example/x", Repeat("\xE3\x81\x82", 30).c_str(), 1784116800);
    std::string block = Block();
    // A relay may fold the encoded words at their blanks and end lines in LF.
    const size_t name = block.find("X-Tarvex-Notify-Name: ");
    // The name with its colon and blank is 22 characters long, so starting at 24 skips that blank
    // and finds the first one inside the value.
    const size_t blank = block.find(' ', name + 24);
    ASSERT_NE(std::string::npos, blank);
    // The break goes in front of the blank, so the next line begins with it and counts as a
    // continuation of the same header.
    block.insert(blank, "\r\n");
    // This copy is taken from the folded block, so it tests folding and bare LF together.
    std::string lfOnly;
    for (char c : block)
        if (c != '\r')
            lfOnly += c;
    HNotifyHeaderValues values;
    EXPECT_TRUE(ReadNotifyHeaders(block.data(), block.size(), values));
    EXPECT_TRUE(ReadNotifyHeaders(lfOnly.data(), lfOnly.size(), values));
}

TEST_F(HMailHeaderCreatorTest, WithoutLinkTheDigestInputLosesThatHeader)
{
    WriteFamily("", "someone", 1784116800);
    EXPECT_EQ(std::string::npos, input.find("App-URL"));
    // One line end for each of the five headers left; the missing link leaves no empty line in its
    // place.
    EXPECT_EQ(5, std::count(input.begin(), input.end(), '\n'));
    EXPECT_EQ(std::string::npos, Block().find("App-URL"));
    const std::string block = Block();
    HNotifyHeaderValues values;
    // The reader builds its input from the headers it finds, so a mail without a link still
    // verifies.
    EXPECT_TRUE(ReadNotifyHeaders(block.data(), block.size(), values));
}

TEST_F(HMailHeaderCreatorTest, NoInstallationKeyWritesNoDigest)
{
    // Has to be emptied before the family is written, because the digest is made in there.
    server.key = "";
    WriteFamily("https://groupware.example/x", "someone", 1784116800);
    EXPECT_EQ(0, digestWritten);
    EXPECT_EQ(std::string::npos, Block().find("Digest"));
}

}  // namespace
