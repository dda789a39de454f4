/*
 * Runs RetrieveMailToFile against a scripted POP3 peer on the loopback address and checks what is
 * left on disk. The peer answers login, STAT, LIST and one RETR in a fixed order, so a test only
 * chooses the RETR reply and then reads the scratch directory. A complete message must end up
 * under the final name with no temporary file left. A refused one must leave neither file and hand
 * the server's reply to the recorder, which stores it in g_reply.
 */
#include "QVObject/ReceivedMailFile.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "LoopbackServer.h"
#include "ScratchDirectory.h"
#include "TXTools/HException.h"

namespace {

// A POP3 peer that logs in, lists one message and answers RETR as scripted.
struct OneMessagePeer {
    explicit OneMessagePeer(std::string retrieveReply)
        : server([retrieveReply](int peer) {
              // The order must match the commands the client sends during Open and the retrieval,
              // since each entry is used once and in turn. The STAT reply announces one message,
              // which is the 1 that Open returns in the tests.
              const std::vector<std::pair<std::string, std::string>> script = {
                  {"USER", "+OK\r\n"}, {"PASS", "+OK\r\n"}, {"STAT", "+OK 1 40\r\n"},
                  {"LIST", "+OK\r\n1 40\r\n.\r\n"}, {"RETR 1", retrieveReply}};
              LoopbackServer::Write(peer, "+OK ready\r\n");
              for (const auto& [expected, reply] : script) {
                  // rfind with position 0 is a prefix test, so "USER u" matches "USER". Another
                  // command ends the script without a reply.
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

std::string g_reply;

TEST(ReceivedMailFileTest, CompleteMessageIsRenamedIntoPlace)
{
    ScratchDirectory scratch;
    // The body line sent as "..dot line" must be stored as ".dot line", and the closing "." line
    // must not reach the file.
    OneMessagePeer peer("+OK\r\nSubject: x\r\n\r\n..dot line\r\nbody\r\n.\r\n");
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 1u);
    // Message index 0 is the first message, which the peer knows as "RETR 1".
    EXPECT_EQ(RetrieveMailToFile(client, 0, (scratch / "final").c_str(), (scratch / "temp").c_str()), 1);
    EXPECT_EQ(ScratchDirectory::Read(scratch / "final"), "Subject: x\r\n\r\n.dot line\r\nbody\r\n");
    EXPECT_FALSE(std::filesystem::exists(scratch / "temp"));
    client.Quit();
}

TEST(ReceivedMailFileTest, RefusedRetrievalLeavesNoFile)
{
    ScratchDirectory scratch;
    OneMessagePeer peer("-ERR message gone\r\n");
    HPop3Client client;
    ASSERT_TRUE(client.SetAccount("u", "p", "127.0.0.1", peer.server.Port(), Pop3Client::Plain));
    ASSERT_EQ(client.Open(Pop3Client::UserPass, nullptr), 1u);
    // The lambda captures nothing, so the reply leaves it through the global g_reply.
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
        // The client was never given an account or opened, so code 101 has to come from the
        // temporary file, whose directories do not exist.
        RetrieveMailToFile(client, 0, (scratch / "final").c_str(), (scratch / "no/such/temp").c_str());
        ADD_FAILURE() << "no exception";
    } catch (const HServerException& e) {
        EXPECT_EQ(e.GetCode(), 101);
    }
}

}  // namespace
