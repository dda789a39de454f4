#include "QVObject/mail/ReceivedMailFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"

namespace {

// A POP3 peer that logs in, lists one message and answers RETR as scripted.
struct OneMessagePeer {
    explicit OneMessagePeer(std::string retrieveReply)
        : server([retrieveReply](int peer) {
              const std::vector<std::pair<std::string, std::string>> script = {
                  {"USER", "+OK\r\n"}, {"PASS", "+OK\r\n"}, {"STAT", "+OK 1 40\r\n"},
                  {"LIST", "+OK\r\n1 40\r\n.\r\n"}, {"RETR 1", retrieveReply}};
              LoopbackServer::Write(peer, "+OK ready\r\n");
              for (const auto& [expected, reply] : script) {
                  if (LoopbackServer::ReadUntil(peer, "\r\n").rfind(expected, 0) != 0)
                      return;
                  LoopbackServer::Write(peer, reply);
              }
              LoopbackServer::ReadUntil(peer, "QUIT\r\n");
              LoopbackServer::Write(peer, "+OK bye\r\n");
          })
    {
    }
    LoopbackServer server;
};

// A client logged in to a OneMessagePeer.
struct LoggedInClient {
    explicit LoggedInClient(std::string retrieveReply) : peer(std::move(retrieveReply))
    {
        loggedIn = client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain) &&
                   client.Open(Pop3Client::UserPass, nullptr) == 1u;
    }
    OneMessagePeer peer;
    HPop3Client client;
    bool loggedIn = false;
};

std::string g_reply;

TEST(ReceivedMailFileTest, CompleteMessageIsRenamedIntoPlace)
{
    ScratchDirectory scratch;
    LoggedInClient session("+OK\r\nSubject: x\r\n\r\n..dot line\r\nbody\r\n.\r\n");
    ASSERT_TRUE(session.loggedIn);
    HPop3Client& client = session.client;
    EXPECT_EQ(RetrieveMailToFile(client, 0, (scratch / "final").c_str(), (scratch / "temp").c_str()), 1);
    EXPECT_EQ(ScratchDirectory::Read(scratch / "final"), "Subject: x\r\n\r\n.dot line\r\nbody\r\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "temp"));
    client.Quit();
}

TEST(ReceivedMailFileTest, RefusedRetrievalLeavesNoFile)
{
    ScratchDirectory scratch;
    LoggedInClient session("-ERR message gone\r\n");
    ASSERT_TRUE(session.loggedIn);
    HPop3Client& client = session.client;
    SetReceiveReplyRecorder([](const char* reply) { g_reply = reply; });
    try {
        RetrieveMailToFile(client, 0, (scratch / "final").c_str(), (scratch / "temp").c_str());
        ADD_FAILURE() << "no exception";
    } catch (const HMailException& e) {
        EXPECT_EQ(e.GetCode(), 1103);
    }
    SetReceiveReplyRecorder(nullptr);
    EXPECT_EQ(g_reply, "-ERR message gone\r\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "temp"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "final"));
    client.Quit();
}

TEST(ReceivedMailFileTest, UnwritableTemporaryFileIsRefused)
{
    ScratchDirectory scratch;
    HPop3Client client;
    try {
        RetrieveMailToFile(client, 0, (scratch / "final").c_str(), (scratch / "no/such/temp").c_str());
        ADD_FAILURE() << "no exception";
    } catch (const HServerException& e) {
        EXPECT_EQ(e.GetCode(), 101);
    }
}

// A download that cannot be put in place is no received mail: the failed
// rename is an error and the temporary file does not stay behind.
TEST(ReceivedMailFileTest, FailedRenameIsRefused)
{
    ScratchDirectory scratch;
    LoggedInClient session("+OK\r\nSubject: x\r\n\r\nbody\r\n.\r\n");
    ASSERT_TRUE(session.loggedIn);
    HPop3Client& client = session.client;
    try {
        RetrieveMailToFile(client, 0, (scratch / "no/such/final").c_str(), (scratch / "temp").c_str());
        ADD_FAILURE() << "no exception";
    } catch (const HServerException& e) {
        EXPECT_EQ(e.GetCode(), 101);
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "temp"));
    client.Quit();
}

}  // namespace
