// The SOAP exchange log: the entry's layout (the request time as the C
// library's asctime writes it), the account filter, secrets masked, and two
// writers taking turns instead of losing an entry.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "ScratchDirectory.h"
#include "TXTools/files/FileOperations.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/HFile.h"
#include "script/SoapExchangeLog.h"

namespace {

// Builds an exchange with a fixed time and fixed durations; 0.25 and 0.5 are exact in binary, so
// they print without rounding. kBody is static so that the pointer to it stays good after the
// return.
HSoapExchange Exchange(const std::string& path, const char* logAccount, const char* loginAccount)
{
    static const char kBody[] = "<Login><Account>a</Account></Login>";
    return HSoapExchange{path.c_str(), logAccount, loginAccount, 1709601630, kBody,
                         static_cast<int>(std::strlen(kBody)), "<Result>1</Result>", 0.25, 0.5};
}

TEST(SoapExchangeLogTest, EntryLayout)
{
    ScratchDirectory folder;
    const std::string path = folder / "soap.log";
    HSoapExchange exchange = Exchange(path, "", nullptr);
    WriteSoapExchangeLog(exchange);
    // The second write shows that an entry is appended and does not replace the file.
    WriteSoapExchangeLog(exchange);
    time_t when = exchange.requestTime;
    struct tm fields {};
    // The expected time is worked out in local time here because a fixed string would hold in one
    // time zone only.
    localtime_r(&when, &fields);
    char asciiTime[32];
    asctime_r(&fields, asciiTime);  // ends in a line feed
    // No line feed is added after the time, since the one asctime_r leaves already ends the header
    // line.
    const std::string entry = std::string("=== SOAP Request === ") + asciiTime +
                              "<Login><Account>a</Account></Login>\n\n=== SOAP Response === 0.250000 (0.500000)\n"
                              "<Result>1</Result>\n\n";
    EXPECT_EQ(ScratchDirectory::Read(path), entry + entry);
}

TEST(SoapExchangeLogTest, OnlyTheChosenAccountIsLogged)
{
    // An empty or null logAccount lets every login through, and a set one is compared without
    // regard to case. An exchange without a login account is logged even when a filter is set.
    const struct {
        const char* logAccount;
        const char* loginAccount;
        bool logged;
    } cases[] = {
        {"", "bob", true},       {"alice", "bob", false}, {"alice", "ALICE", true},
        {"alice", nullptr, true}, {nullptr, "bob", true},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so the file can exist only if this very case wrote it.
        ScratchDirectory folder;
        const std::string path = folder / "soap.log";
        WriteSoapExchangeLog(Exchange(path, c.logAccount, c.loginAccount));
        EXPECT_EQ(FileExists(path.c_str()), c.logged) << (c.logAccount ? c.logAccount : "null") << " "
                                                      << (c.loginAccount ? c.loginAccount : "null");
    }
    // An empty path names no file to check; the call just has to return normally.
    WriteSoapExchangeLog(Exchange("", "", nullptr));
}

TEST(SoapExchangeLogTest, SecretsAreMasked)
{
    // The element's name decides, not its content: prefixes, attributes and longer names such as
    // userPassword still match. The mask is three stars whatever the length, so "pw" and "p&amp;w"
    // look alike. Empty elements stay empty, a missing end tag masks up to the end of the text,
    // and a tag that never closes is left as it is.
    const struct {
        const char* xml;
        const char* masked;
    } cases[] = {
        {"<a><Password>pw</Password></a>", "<a><Password>***</Password></a>"},
        {"<ns:userPassword x=\"1\">p&amp;w</ns:userPassword>", "<ns:userPassword x=\"1\">***</ns:userPassword>"},
        {"<AuthToken>abc</AuthToken><Name>n</Name>", "<AuthToken>***</AuthToken><Name>n</Name>"},
        {"<password/><password></password>", "<password/><password></password>"},
        {"<Name>password</Name>", "<Name>password</Name>"},
        {"<secret>unterminated", "<secret>***"},
        {"<password", "<password"},
    };
    for (const auto& c : cases) {
        HBasicString<0, char> masked = MaskSecretElements(c.xml, static_cast<int>(std::strlen(c.xml)));
        EXPECT_EQ(std::string(masked.GetText(), masked.GetLength()), c.masked) << c.xml;
    }
}

TEST(SoapExchangeLogTest, SecondWriterWaitsForTheFirst)
{
    ScratchDirectory folder;
    const std::string path = folder / "soap.log";
    HFile holder;
    // Holding the file exclusively is what makes the writer below wait.
    ASSERT_EQ(holder.Open(path.c_str(), HFile::OpenRead | HFile::OpenWrite | HFile::OpenCreate | HFile::ShareExclusive), 1);
    holder.Write("first\n", 6);
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        holder.Close();
    });
    // The clock starts after the thread does, so the measured wait can fall a little short of the
    // 300 ms; the limit of 250 leaves room for that.
    const auto start = std::chrono::steady_clock::now();
    WriteSoapExchangeLog(Exchange(path, "", nullptr));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Joined before the file is read and before holder, which the thread uses by reference, goes
    // out of scope.
    release.join();
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    const std::string contents = ScratchDirectory::Read(path);
    // rfind from position 0 tests the beginning only: the entry must follow the holder's line, not
    // overwrite it.
    EXPECT_EQ(contents.rfind("first\n=== SOAP Request === ", 0), 0u) << contents;
}

TEST(SoapExchangeLogTest, OpenWithTimeoutGivesUpOnOtherFailures)
{
    ScratchDirectory folder;
    HFile file;
    HFileException error;
    const auto start = std::chrono::steady_clock::now();
    // Waiting cannot cure a missing folder, so this must come back within a second with the cause
    // filled in, not retry as for a file in use.
    EXPECT_FALSE(OpenFileWithTimeout(file, (folder / "missing/x.log").c_str(), HFile::OpenRead, &error, 10));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(error.GetCause(), HFileException::fileNotFound);
}

} // namespace
