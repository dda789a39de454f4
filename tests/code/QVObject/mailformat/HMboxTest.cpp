#include "QVObject/mailformat/HMbox.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "MailTestSupport.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"

namespace {

std::vector<std::string> MessagesOf(const std::string& bytes)
{
    std::vector<std::string> messages;
    ForEachMboxMessage(bytes.data(), bytes.size(), [&](const MboxBytes& m) {
        messages.emplace_back(m.GetText(), static_cast<size_t>(m.GetLength()));
    });
    return messages;
}

std::vector<std::string> ReadWithHMbox(const std::string& path)
{
    HMbox box(path.c_str());
    HIterator* it = box.Begin();
    std::vector<std::string> messages;
    while (it->HasNext()) {
        const MboxBytes& text = static_cast<HMboxMessage*>(it->GetNext())->text;
        messages.emplace_back(text.GetText(), static_cast<size_t>(text.GetLength()));
    }
    return messages;
}

TEST(HMboxTest, SplitsAtSeparatorLines)
{
    using V = std::vector<std::string>;
    struct Case {
        std::string bytes;
        V expected;
    } cases[] = {
        {"preamble\nFrom a Mon\nA: 1\n\nbody\nFrom b Tue\nB: 2\n", V{"A: 1\n\nbody\n", "B: 2\n"}},
        {"no separator at all\n", V{}},
        {"From a\nlast without line feed", V{"last without line feed"}},
        {"From a\n>From quoted\n>>From twice\n> From\nFrom: header\n",
         V{"From quoted\n>From twice\n> From\nFrom: header\n"}},
        // The blank line before a separator or at the end is the mbox's own.
        {"From a\r\nX: y\r\n\r\n", V{"X: y\r\n"}},
        {"From a\nX: y\n\n\nFrom b\nZ: 1\n", V{"X: y\n\n", "Z: 1\n"}},
        {"", V{}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessagesOf(c.bytes), c.expected) << c.bytes;
    }
}

TEST(HMboxTest, LongLinesStayWhole)
{
    std::string line(1000, 'x');
    EXPECT_EQ(MessagesOf("From a\n" + line + "\nend\n"), std::vector<std::string>{line + "\nend\n"});
}

TEST(HMboxTest, MissingFileYieldsNothing)
{
    ScratchDirectory scratch;
    EXPECT_TRUE(ReadWithHMbox(scratch / "none").empty());
}

TEST(HMboxTest, EscapesFromLines)
{
    struct Case {
        const char* line;
        const char* expected;
    } cases[] = {
        {"From me\r\n", ">From me\r\n"},
        {">From me\r\n", ">>From me\r\n"},
        {">>>From me", ">>>>From me"},
        {"From: header\r\n", "From: header\r\n"},
        {"> From", "> From"},
        {"", ""},
    };
    for (const Case& c : cases) {
        MboxBytes out("stale");
        EscapeMboxLine(MboxBytes(c.line), out);
        EXPECT_STREQ(out.GetText(), c.expected) << c.line;
    }
    EXPECT_STREQ(ExtractAngleAddress("Taro <taro@example.jp>").GetText(), "taro@example.jp");
    EXPECT_STREQ(ExtractAngleAddress("taro@example.jp").GetText(), "taro@example.jp");
    EXPECT_STREQ(ExtractAngleAddress("broken <taro").GetText(), "broken <taro");
}

TEST(HMboxTest, SeparatorLineCarriesAddressAndLocalDate)
{
    // 2022-02-01 01:20:30 UTC; the suite runs under several TZ values.
    time_t stamp = 1643678430;
    char expectedDate[64];
    ctime_r(&stamp, expectedDate);
    expectedDate[strlen(expectedDate) - 1] = '\0';
    EXPECT_EQ(std::string(MakeMboxFromLine("\"T\" <t@example.jp>", stamp).GetText()),
              std::string("From t@example.jp ") + expectedDate + "\r\n");
}

// A From text that spans lines (folded, or hostile) must not split the
// separator line: its rest would become the first line of the message.
TEST(HMboxTest, SeparatorLineStaysOneLine)
{
    for (const char* from : {"broken\r\n <taro", "Taro <t@example.jp\nX-Injected: 1>", "a@b\r\nFrom x"}) {
        const std::string line = MakeMboxFromLine(from, 0).GetText();
        EXPECT_EQ(line.find_first_of("\r\n"), line.size() - 2) << from;
    }
    ScratchDirectory scratch;
    const std::string path = scratch.Write("mail", "Subject: s\r\n\r\nbody\r\n");
    char* bytes = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&bytes, &length);
    WriteMboxEntryTo(out, path.c_str(), "broken\r\n <taro\nX-Injected: 1", 0);
    fclose(out);
    EXPECT_EQ(MessagesOf(std::string(bytes, length)), std::vector<std::string>{"Subject: s\r\n\r\nbody\r\n"});
    free(bytes);
}

// Mail text may hold zero bytes (binary parts sent unencoded): every byte of
// a line behind one is kept, on reading and on writing.
TEST(HMboxTest, ZeroBytesInsideLinesAreKept)
{
    const std::string body("Subject: z\r\n\r\na\0b\r\n\0\0From here\r\n", 31);
    EXPECT_EQ(MessagesOf("From x\r\n" + body), std::vector<std::string>{body});
    ScratchDirectory scratch;
    const std::string path = scratch.Write("mail", body);
    char* bytes = nullptr;
    size_t length = 0;
    FILE* out = open_memstream(&bytes, &length);
    WriteMboxEntryTo(out, path.c_str(), "x@example.jp", 0);
    fclose(out);
    // The last line has no line feed: the writer's closing line end ends it.
    EXPECT_EQ(MessagesOf(std::string(bytes, length)), std::vector<std::string>{body + "\r\n"});
    free(bytes);
}

// Python's mailbox.mbox reads the entries we write, message for message.
TEST(HMboxTest, PythonReadsWhatWeWrite)
{
    ScratchDirectory scratch;
    std::vector<std::string> mails = {
        "Subject: one\r\nFrom: a@example.jp\r\n\r\nFrom here on\r\n>From there\r\n",
        "Subject: two\r\n\r\n" + std::string(700, 'z') + "\r\nlast line without end",
    };
    std::string mbox = scratch / "out.mbox";
    FILE* out = fopen(mbox.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    for (size_t i = 0; i < mails.size(); ++i) {
        std::string path = scratch.Write("mail" + std::to_string(i), mails[i]);
        WriteMboxEntryTo(out, path.c_str(), "Sender <s@example.jp>", 1643678430);
    }
    WriteMboxEntryTo(out, (scratch / "missing").c_str(), "x", 0);
    fclose(out);

    // Python reads the quoting as it stands (and, its line end being LF,
    // keeps our CR LF blank line); we undo it.
    std::istringstream lines(RunPythonReference("mbox_reference.py", "read " + mbox + "\n"));
    std::vector<std::string> expected = {
        "Subject: one\r\nFrom: a@example.jp\r\n\r\n>From here on\r\n>>From there\r\n\r\n",
        mails[1] + "\r\n",
    };
    std::string line;
    for (const std::string& message : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(FromBase64Text(line), message);
    }
    EXPECT_FALSE(std::getline(lines, line));
    // A last line without line end gains one, the rest comes back unchanged.
    EXPECT_EQ(ReadWithHMbox(mbox), (std::vector<std::string>{mails[0], mails[1] + "\r\n"}));
}

// We read the mbox files that Python's mailbox.mbox writes.
TEST(HMboxTest, WeReadWhatPythonWrites)
{
    ScratchDirectory scratch;
    std::vector<std::string> mails = {
        "Subject: a\n\nplain body\n",
        "Subject: b\nX-Long: " + std::string(600, 'q') + "\n\nFrom quoted by the writer\nbye\n",
        "Subject: c\n\n",
    };
    std::string mbox = scratch / "in.mbox";
    std::string input = "write " + mbox + "\n";
    for (const std::string& m : mails) {
        input += Base64Text(m) + "\n";
    }
    RunPythonReference("mbox_reference.py", input);
    std::istringstream lines(RunPythonReference("mbox_reference.py", "read " + mbox + "\n"));
    std::vector<std::string> ours = ReadWithHMbox(mbox);
    ASSERT_EQ(ours.size(), mails.size());
    for (size_t i = 0; i < ours.size(); ++i) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        std::string theirs = FromBase64Text(line);
        // Both leave out the blank line Python puts behind each message; the
        // ">" Python's writer put before "From " is taken off by us only.
        EXPECT_EQ(ours[i], mails[i]) << i;
        EXPECT_EQ(theirs, i == 1 ? mails[i].substr(0, mails[i].find("From quoted")) + ">" +
                                       mails[i].substr(mails[i].find("From quoted"))
                                 : mails[i]);
    }
}

// A mail downloaded as mbox and imported again is the same mail, however
// often that is done: quoting and the blank line behind each entry are
// undone exactly.
TEST(HMboxTest, TenRoundTripsKeepTheMessage)
{
    const std::string mail = "From: a@example.jp\r\nSubject: r\r\n\r\nFrom the start\r\n>From once\r\n"
                             ">>From twice\r\n\r\n\r\nFrom:colon\r\nlast\r\n\r\n";
    ScratchDirectory scratch;
    std::string current = mail;
    for (int trip = 0; trip < 10; ++trip) {
        const std::string path = scratch.Write("mail", current);
        char* bytes = nullptr;
        size_t length = 0;
        FILE* out = open_memstream(&bytes, &length);
        WriteMboxEntryTo(out, path.c_str(), "A <a@example.jp>", 1643678430);
        WriteMboxEntryTo(out, path.c_str(), "A <a@example.jp>", 1643678430);
        fclose(out);
        std::vector<std::string> messages = MessagesOf(std::string(bytes, length));
        free(bytes);
        ASSERT_EQ(messages.size(), 2u) << trip;
        EXPECT_EQ(messages[0], messages[1]);
        current = messages[0];
    }
    EXPECT_EQ(current, mail);
}

}  // namespace
