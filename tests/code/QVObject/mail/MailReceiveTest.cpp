// Receiving against a private Dovecot: many messages over several runs, an
// account that leaves mail on the server against a model of the mailbox,
// the quota, and a process killed at every step of a session and the run
// repeated, where every message must end up stored exactly once and never
// leave the server before it is committed.
#include "QVObject/mail/MailReceive.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "MailReceiveFixture.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailFilters.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailNewCount.h"
#include "ServerProcess.h"
#include "objects/model/HMap.h"

using namespace mailtest;
namespace fs = std::filesystem;

namespace {

struct Kill {
    const char* step;
    int hit;  // which time the step is reached
};
Kill g_kill;
int g_hits = 0;

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

void KillAtStep(const char* step)
{
    if (std::string(step) == g_kill.step && ++g_hits == g_kill.hit)
        kill(getpid(), SIGKILL);
}

class MailReceiveTest : public MailReceiveFixture {
protected:
    // A run in a child process killed when it reaches the step; the store is
    // open again afterwards.
    void ReceiveKilledAt(const Kill& k)
    {
        store.Close(nullptr);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_kill = k;
            g_hits = 0;
            SetMailReceiveFault(&KillAtStep);
            if (store.Open(StorePath().c_str(), 3, nullptr, 10, nullptr))
                ReceiveMails(0, 0);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        Reopen();
        ASSERT_TRUE(WIFSIGNALED(status)) << "the step was not reached; exit " << WEXITSTATUS(status);
        system.actions.actions.clear();
    }
    // The run again in this process, committed as the shell would.
    void ReceiveAgain()
    {
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
    }
    // Kept messages written straight into the maildir with their UID lists,
    // as if an earlier run had taken them.
    void AddKept(const std::vector<std::string>& uids, const std::string& text)
    {
        HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
        HVector* listed = InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"));
        HVector* stamps = InterfaceOf<HVector>(GetChildObject(state, "ReceivedTimeStamps", IFACE_VECTOR, "Items"));
        HVector* mailIDs = InterfaceOf<HVector>(GetChildObject(state, "MailIDs", IFACE_VECTOR, "Items"));
        for (const std::string& uid : uids) {
            Deliver(uid, text);
            HValue value;
            listed->Add(value.SetString(uid.c_str()));
            stamps->Add(value.SetTimeStamp(system.now - 86400));
            mailIDs->Add(value.SetInt(0));
        }
        Release();
        Reopen();
    }
};

TEST(MailReceiveNames, DownloadFileNamesGiveBackTheirUid)
{
    for (const char* uid : {"1000.a.host", "a/b\\c", "~!\"#", "x"}) {
        std::string back;
        ASSERT_TRUE(UidOfDownloadFile(DownloadFileName(12, uid).c_str(), 12, back)) << uid;
        EXPECT_EQ(back, uid);
        EXPECT_EQ(DownloadFileName(12, uid).find('/'), std::string::npos);
        EXPECT_FALSE(UidOfDownloadFile(DownloadFileName(12, uid).c_str(), 1, back)) << "another account";
    }
    const struct {
        const char* name;
        bool taken;
    } cases[] = {{"12-", false}, {"12-6", false}, {"12-6g", false}, {"12-6A", false}, {"120-61", false},
                 {"12-61", true}, {"tmp", false}};
    for (const auto& c : cases) {
        std::string uid;
        EXPECT_EQ(UidOfDownloadFile(c.name, 12, uid), c.taken) << c.name;
    }
}

TEST_F(MailReceiveTest, ManyMessagesAreStoredOnceAndLeaveTheServerAfterTheCommit)
{
    std::map<std::string, std::string> sent;
    for (int i = 0; i < 250; ++i) {
        const std::string tag = "m" + std::to_string(1000 + i);
        sent[tag] = Message(tag, 40 + i);
        Deliver(std::to_string(1000 + i) + ".x.host", sent[tag]);
    }
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
        const auto stored = Stored();
        const size_t expected = std::min<size_t>(250, 100 * run);
        EXPECT_EQ(stored.size(), expected);
        EXPECT_EQ(OnServer().size(), 250 - expected);
        EXPECT_EQ(GetPersonalMailObject()->GetProperty("NewMails")->GetInt(), static_cast<int32_t>(250 - expected));
        EXPECT_TRUE(ListedUids().empty()) << "confirmed deletions leave the list";
        EXPECT_TRUE(Downloads().empty());
    }
    const auto stored = Stored();
    for (const auto& [tag, text] : sent) {
        ASSERT_EQ(stored.count(tag), 1u) << tag;
        ASSERT_EQ(stored.at(tag).size(), 1u) << tag;
        // Dovecot hands the message out as it was delivered.
        EXPECT_EQ(stored.at(tag)[0], text) << tag;
    }
    EXPECT_EQ(GetReceptSize(), SizeSum());
}

TEST_F(MailReceiveTest, LeaveOnServerTakesOnlyNewMessagesOverManyRuns)
{
    SetLeave(1, 2);
    // The model: UID to the time it was first received.
    std::map<std::string, int32_t> model;
    std::set<std::string> everStored;
    int next = 0;
    for (int run = 0; run < 8; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (int k = 0; k < 7; ++k) {
            const std::string uid = std::to_string(5000 + next) + ".leave";
            Deliver(uid, Message("l" + std::to_string(5000 + next++)));
        }
        if (run == 3) {
            // another client takes one away meanwhile
            const std::string gone = *OnServer().begin();
            TakeFromServer(gone);
            model.erase(gone);
        }
        system.now += 86400;
        const std::set<std::string> before = OnServer();
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
        // What the model says: new ones are taken now; ones older than the
        // span go from the server.
        std::set<std::string> expectServer;
        for (const std::string& uid : before) {
            if (!model.count(uid))
                model[uid] = system.now;
            if (system.now - model[uid] <= 2 * 86400)
                expectServer.insert(uid);
            everStored.insert(uid);
        }
        for (auto it = model.begin(); it != model.end();)
            it = expectServer.count(it->first) ? std::next(it) : model.erase(it);
        EXPECT_EQ(OnServer(), expectServer);
        std::vector<std::string> listed = ListedUids();
        EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), expectServer);
        EXPECT_EQ(listed.size(), expectServer.size()) << "no UID twice";
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), everStored.size());
        for (const auto& [tag, texts] : stored)
            EXPECT_EQ(texts.size(), 1u) << tag << " stored twice";
    }
}

// A mailbox as large as long-kept mail makes it: 50,000 messages the account
// received earlier and left on the server, written straight into the
// maildir with their UID lists, beside 100 new ones. 1,500 of the kept ones
// are past the span, more than one session deletes, and another client
// takes ten away. Each run must take exactly the new messages, and the
// lists must name exactly what the server still holds.
TEST_F(MailReceiveTest, FiftyThousandKeptMessagesAndAHundredNew)
{
    constexpr int kKept = 50000, kOld = 1500, kNew = 100;
    SetLeave(1, 3);
    std::map<std::string, int32_t> model;  // UID on the server to its first receipt
    const std::string keptText = Message("kept");
    HObject* state = GetMailAccountData(GetPersonalMailObject(), accountID);
    HVector* uids = InterfaceOf<HVector>(GetChildObject(state, "UIDs", IFACE_VECTOR, "Items"));
    HVector* stamps = InterfaceOf<HVector>(GetChildObject(state, "ReceivedTimeStamps", IFACE_VECTOR, "Items"));
    HVector* mailIDs = InterfaceOf<HVector>(GetChildObject(state, "MailIDs", IFACE_VECTOR, "Items"));
    for (int i = 0; i < kKept; ++i) {
        const std::string uid = std::to_string(100000 + i) + ".kept";
        const int32_t received = system.now - (i % (kKept / kOld) == 0 ? 5 : 1) * 86400;
        Deliver(uid, keptText);
        model[uid] = received;
        HValue value;
        uids->Add(value.SetString(uid.c_str()));
        stamps->Add(value.SetTimeStamp(received));
        mailIDs->Add(value.SetInt(0));
    }
    Release();
    Reopen();
    for (int i = 0; i < 10; ++i) {
        const std::string gone = std::to_string(100000 + i * 7 + 1) + ".kept";
        TakeFromServer(gone);
        model.erase(gone);
    }
    std::set<std::string> everNew;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::set<std::string> fresh;
        for (int i = 0; i < kNew; ++i) {
            const std::string uid = std::to_string(200000 + run * kNew + i) + ".new";
            Deliver(uid, Message("n" + uid));
            fresh.insert(uid);
        }
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
        // The model: the new ones are taken now; of those past the span,
        // the server deletes at most 1,000 a session.
        for (const std::string& uid : fresh)
            model[uid] = system.now;
        std::set<std::string> old;
        for (const auto& [uid, received] : model) {
            if (received < system.now - 3 * 86400)
                old.insert(uid);
        }
        const std::set<std::string> server = OnServer();
        size_t oldLeft = 0;
        for (const auto& [uid, received] : model) {
            if (old.count(uid)) {
                oldLeft += server.count(uid);
            } else {
                EXPECT_TRUE(server.count(uid)) << uid << " left the server within the span";
            }
        }
        EXPECT_EQ(oldLeft, old.size() > 1000 ? old.size() - 1000 : 0);
        for (auto it = model.begin(); it != model.end();)
            it = server.count(it->first) ? std::next(it) : model.erase(it);
        EXPECT_EQ(server.size(), model.size()) << "the server holds what the model does";
        const std::vector<std::string> listed = ListedUids();
        EXPECT_EQ(listed.size(), model.size()) << "no UID twice";
        EXPECT_TRUE(std::set<std::string>(listed.begin(), listed.end()) == server) << "the lists name the server's";
        HVector* times = InterfaceOf<HVector>(
            GetChildObject(GetMailAccountData(GetPersonalMailObject(), accountID), "ReceivedTimeStamps",
                           IFACE_VECTOR, "Items"));
        ASSERT_EQ(times->GetCount(), static_cast<int32_t>(listed.size()));
        size_t wrongStamps = 0, at = 0;
        for (HVectorIterator* it = times->GetIterator(); it->HasNext(); ++at) {
            const int32_t stamp = it->GetNext()->GetTimeStamp();
            wrongStamps += model.count(listed[at]) && stamp != model[listed[at]];
        }
        EXPECT_EQ(wrongStamps, 0u) << "a kept UID keeps the time of its first receipt";
        // Only the new ones were downloaded, each once.
        everNew.insert(fresh.begin(), fresh.end());
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), everNew.size());
        for (const std::string& uid : everNew)
            EXPECT_EQ(stored.count("n" + uid), 1u) << uid;
        EXPECT_EQ(stored.count("kept"), 0u) << "a kept message was downloaded again";
        EXPECT_TRUE(Downloads().empty());
        system.now += 3600;
    }
}

TEST_F(MailReceiveTest, AMailOverTheQuotaStaysOnTheServer)
{
    system.ActAs(kAdministrator);
    SetUserMailLimit(kOwner, 1);
    system.ActAs(kOwner);
    // 900,000 bytes are stored already; the second mail would carry the
    // total past the quota, the third still fits after it.
    AdjustMailSize(true, false, false, false, 900000);
    Deliver("1.small", Message("small", 100000));
    Deliver("2.large", Message("large", 200000));
    Deliver("3.small", Message("small2", 1000));
    EXPECT_EQ(Receive(), 14706);
    const HProperty* limit = host.parameters.Find("UserLimit");
    EXPECT_EQ(limit ? limit->GetValue().GetInt() : 0, 1);
    Release();
    Reopen();
    const auto stored = Stored();
    EXPECT_EQ(stored.count("small"), 1u);
    EXPECT_EQ(stored.count("small2"), 1u);
    EXPECT_EQ(stored.count("large"), 0u);
    EXPECT_EQ(OnServer(), std::set<std::string>{"2.large"});
    EXPECT_TRUE(Downloads().empty());
}

TEST_F(MailReceiveTest, AnEmptyMaildropClearsTheUidLists)
{
    SetLeave(1, 0);
    Deliver("1.kept", Message("kept"));
    ASSERT_EQ(Receive(), 0);
    Release();
    Reopen();
    EXPECT_EQ(ListedUids(), std::vector<std::string>{"1.kept"});
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.kept"});
    TakeFromServer("1.kept");
    ASSERT_EQ(Receive(), 0);
    Release();
    Reopen();
    EXPECT_TRUE(ListedUids().empty());
}

TEST_F(MailReceiveTest, AGuestReceivesNothing)
{
    Deliver("1.guest", Message("guest"));
    system.ActAs(0);
    EXPECT_EQ(Receive(), 10102);
    system.ActAs(kOwner);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.guest"});
}

TEST_F(MailReceiveTest, AFailedSessionNamesTheAccountAndTakesNothing)
{
    Deliver("1.fail", Message("fail"));
    const struct {
        const char* what;
        const char* password;
        int32_t port;
        int code;
    } cases[] = {{"wrong password", "wrong", dovecot.Port(), 11102}, {"nobody listening", "s3cret-Pass", 1, 1102}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* account = GetMailAccount(accountID);
        WriteMailSecret(account, "_Password", kOwner, c.password);
        FindMailServer(account->GetProperty("MailServerID")->GetDWord())->SetProperty("POP3Port", c.port);
        EXPECT_EQ(Receive(), c.code);
        const HProperty* address = host.parameters.Find("MailAddress");
        EXPECT_EQ(address ? std::string(address->GetValue().GetString()) : "", "alice@example.jp");
        EXPECT_TRUE(Stored().empty());
        EXPECT_EQ(OnServer(), std::set<std::string>{"1.fail"});
    }
}

TEST_F(MailReceiveTest, AProcessKilledAtAnyStepLosesAndRepeatsNothing)
{
    const Kill kills[] = {{"downloaded", 1}, {"downloaded", 3}, {"stored", 1},       {"stored", 3},
                          {"committing", 1}, {"before-dele", 1}, {"after-dele", 1}, {"before-file-move", 1},
                          {"before-file-move", 2}, {"before-file-move", 3}};
    int round = 0;
    for (const Kill& k : kills) {
        SCOPED_TRACE(std::string(k.step) + " #" + std::to_string(k.hit));
        std::map<std::string, std::string> sent;
        for (int i = 0; i < 3; ++i) {
            const std::string tag = "k" + std::to_string(round) + "-" + std::to_string(i);
            sent[tag] = Message(tag, 100 + i);
            Deliver(std::to_string(round * 10 + i) + ".kill", sent[tag]);
        }
        ++round;
        ASSERT_NO_FATAL_FAILURE(ReceiveKilledAt(k));
        // Whatever left the server is stored and committed.
        const auto afterKill = Stored();
        const std::set<std::string> server = OnServer();
        for (int i = 0; i < 3; ++i) {
            const std::string tag = "k" + std::to_string(round - 1) + "-" + std::to_string(i);
            const std::string uid = std::to_string((round - 1) * 10 + i) + ".kill";
            EXPECT_TRUE(server.count(uid) || afterKill.count(tag)) << tag << " lost";
        }
        ASSERT_NO_FATAL_FAILURE(ReceiveAgain());
        const auto stored = Stored();
        for (const auto& [tag, text] : sent) {
            ASSERT_EQ(stored.count(tag), 1u) << tag;
            ASSERT_EQ(stored.at(tag).size(), 1u) << tag << " stored twice";
            EXPECT_EQ(stored.at(tag)[0], text) << tag << ": its file is not whole";
        }
        EXPECT_TRUE(OnServer().empty());
        EXPECT_TRUE(Downloads().empty());
        EXPECT_EQ(GetReceptSize(), SizeSum());
    }
}

// Eight requests of the same user at once: the lock lets one run at a time
// (or refuses a request with its own code), and between them each message
// is taken exactly once.
TEST_F(MailReceiveTest, EightProcessesReceivingAtOnceTakeEachMessageOnce)
{
    constexpr int kProcesses = 8, kMessages = 30;
    const struct {
        int32_t leave;
        const char* prefix;
    } cases[] = {{0, "off"}, {1, "on"}};
    std::set<std::string> everSent;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("leave ") + c.prefix);
        SetLeave(c.leave, 0);
        Release();
        Reopen();
        std::set<std::string> uids;
        for (int i = 0; i < kMessages; ++i) {
            const std::string tag = std::string(c.prefix) + std::to_string(i);
            uids.insert(std::to_string(7000 + i) + "." + c.prefix);
            Deliver(std::to_string(7000 + i) + "." + c.prefix, Message(tag, 60 + i));
            everSent.insert(tag);
        }
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        store.Close(nullptr);
        std::vector<pid_t> children;
        for (int p = 0; p < kProcesses; ++p) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(go[1]);
                char byte;
                (void)!read(go[0], &byte, 1);
                system.actions.actions.clear();
                if (!store.Open(StorePath().c_str(), 3, nullptr, 10, nullptr))
                    _exit(5);
                const int code = Receive();
                Release();
                _exit(::testing::Test::HasFailure() ? 4 : code == 0 ? 0 : code == 11301 ? 1 : 2);
            }
            children.push_back(child);
        }
        close(go[0]);
        close(go[1]);  // all start together
        int ran = 0;
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            const int code = WEXITSTATUS(status);
            EXPECT_TRUE(code == 0 || code == 1) << "exit " << code << " (2 another code, 4 a failed commit)";
            ran += code == 0;
        }
        EXPECT_GE(ran, 1);
        Reopen();
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), everSent.size());
        for (const std::string& tag : everSent) {
            ASSERT_EQ(stored.count(tag), 1u) << tag;
            EXPECT_EQ(stored.at(tag).size(), 1u) << tag << " stored twice";
        }
        const std::vector<std::string> listed = ListedUids();
        if (c.leave) {
            EXPECT_EQ(OnServer(), uids);
            EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()), uids);
            EXPECT_EQ(listed.size(), uids.size()) << "no UID twice";
        } else {
            EXPECT_TRUE(OnServer().empty());
            EXPECT_TRUE(listed.empty());
        }
        EXPECT_TRUE(Downloads().empty());
        EXPECT_EQ(GetReceptSize(), SizeSum());
        for (const std::string& uid : uids)
            TakeFromServer(uid);
    }
}

// Without "Leave", more known messages than one session deletes: the UIDs
// the server confirmed leave the lists, the rest wait for the next run and
// nothing is downloaded again meanwhile.
TEST_F(MailReceiveTest, MoreThanAThousandKnownUidsLeaveTheListAsTheServerDeletesThem)
{
    std::vector<std::string> kept;
    for (int i = 0; i < 1200; ++i)
        kept.push_back(std::to_string(300000 + i) + ".kept");
    AddKept(kept, Message("kept"));
    for (int i = 0; i < 5; ++i)
        Deliver(std::to_string(400000 + i) + ".new", Message("new" + std::to_string(i)));
    for (const size_t left : {205u, 0u}) {
        SCOPED_TRACE("left " + std::to_string(left));
        ASSERT_NO_FATAL_FAILURE(ReceiveAgain());
        const std::set<std::string> server = OnServer();
        EXPECT_EQ(server.size(), left);
        const std::vector<std::string> listed = ListedUids();
        EXPECT_EQ(listed.size(), left);
        EXPECT_TRUE(std::set<std::string>(listed.begin(), listed.end()) == server) << "the lists name the server's";
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), 5u);
        EXPECT_EQ(stored.count("kept"), 0u) << "a known message was downloaded again";
        for (const auto& [tag, texts] : stored)
            EXPECT_EQ(texts.size(), 1u) << tag << " stored twice";
        EXPECT_TRUE(Downloads().empty());
    }
}

// A message with neither Message-Id nor Date cannot be told from a copy by
// its text; the UID lists alone keep a repeated run from storing it again.
TEST_F(MailReceiveTest, AMessageWithoutIdAndDateIsStoredOnceWhenARunIsKilledAndRepeated)
{
    const Kill kills[] = {{"stored", 1},     {"committing", 1},       {"before-dele", 1},
                          {"after-dele", 1}, {"before-file-move", 3}, {"before-file-move", 4}};
    std::map<std::string, std::string> sent;
    int round = 0;
    for (const Kill& k : kills) {
        SCOPED_TRACE(std::string(k.step) + " #" + std::to_string(k.hit));
        const std::string tag = "plain" + std::to_string(round);
        sent[tag] = "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: " + tag +
                    "\r\n\r\nno id and no date\r\n";
        Deliver(std::to_string(round++) + ".plain", sent[tag]);
        ASSERT_NO_FATAL_FAILURE(ReceiveKilledAt(k));
        ASSERT_NO_FATAL_FAILURE(ReceiveAgain());
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), sent.size());
        for (const auto& [sentTag, text] : sent) {
            ASSERT_EQ(stored.count(sentTag), 1u) << sentTag;
            ASSERT_EQ(stored.at(sentTag).size(), 1u) << sentTag << " stored twice";
            EXPECT_EQ(stored.at(sentTag)[0], text) << sentTag;
        }
        EXPECT_TRUE(OnServer().empty());
        EXPECT_TRUE(Downloads().empty());
        EXPECT_TRUE(ListedUids().empty());
    }
}

// A server that answers STAT with a bare "+OK" gives no message count: the
// run fails as a broken session (1103) instead of taking it for an empty
// maildrop, which would clear the UID lists and download everything again.
TEST_F(MailReceiveTest, ABareOkToStatFailsTheRunAndKeepsTheUidLists)
{
    SetLeave(1, 0);
    AddKept({"1.kept"}, Message("kept"));
    const uint16_t port = FindFreePort();
    const std::string log = scratch / "pop3-commands.log";
    ServerProcess bare;
    if (!bare.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/pop3_bare_stat_server.py", std::to_string(port),
                     log, "1.kept", "2.new"},
                    port, scratch / "pop3-server.log"))
        GTEST_SKIP() << "the POP3 server cannot start: " << bare.Failure();
    HObject* account = GetMailAccount(accountID);
    FindMailServer(account->GetProperty("MailServerID")->GetDWord())->SetProperty("POP3Port", static_cast<int32_t>(port));
    Release();
    Reopen();
    EXPECT_EQ(Receive(), 1103);
    EXPECT_EQ(host.ReplyString(), "+OK\r\n") << "the server's answer goes to the error page";
    Release();
    Reopen();
    EXPECT_EQ(ListedUids(), std::vector<std::string>{"1.kept"});
    EXPECT_TRUE(Stored().empty());
    const std::string commands = ScratchDirectory::Read(log);
    EXPECT_NE(commands.find("STAT"), std::string::npos) << commands;
    for (const char* verb : {"UIDL", "RETR", "DELE"})
        EXPECT_EQ(commands.find(verb), std::string::npos) << verb << " after a STAT without a count";
}


// A user with three accounts on the private Dovecot: one run takes the
// mail of all of them, each session after the one before gave the stores
// up.
class MailReceiveAccountsTest : public MailReceiveTest {
protected:
    MailReceiveAccountsTest() { passwd += "bob:{PLAIN}pw-bob\ncarol:{PLAIN}pw-carol\n"; }
    void DeliverTo(const std::string& login, const std::string& uid, const std::string& text)
    {
        scratch.Write("home/" + login + "/Maildir/new/" + uid, text);
    }
    size_t OnServerOf(const std::string& login)
    {
        size_t n = 0;
        for (const char* sub : {"/new", "/cur"}) {
            const std::string folder = scratch / ("home/" + login + "/Maildir" + sub);
            if (fs::exists(folder))
                n += static_cast<size_t>(std::distance(fs::directory_iterator(folder), {}));
        }
        return n;
    }
};

TEST_F(MailReceiveAccountsTest, EveryAccountOfTheUserIsReceivedInOneRun)
{
    const std::vector<std::string> logins = {"alice", "bob", "carol"};
    for (const std::string login : {"bob", "carol"}) {
        fs::create_directories(scratch / ("home/" + login + "/Maildir/cur"));
        AddLoopbackPop3Account(kOwner, dovecot.Port(), login.c_str(), (login + "@example.jp").c_str(),
                               ("pw-" + login).c_str());
    }
    Release();
    Reopen();
    std::set<std::string> sent;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        for (const std::string& login : logins) {
            for (int i = 0; i < 2; ++i) {
                const std::string tag = login + "-" + std::to_string(run) + "-" + std::to_string(i);
                DeliverTo(login, std::to_string(100 * run + i) + "." + login, Message(tag));
                sent.insert(tag);
            }
        }
        ASSERT_EQ(Receive(), 0) << host.ReplyString();
        Release();
        Reopen();
        const auto stored = Stored();
        EXPECT_EQ(stored.size(), sent.size());
        for (const std::string& tag : sent) {
            ASSERT_EQ(stored.count(tag), 1u) << tag;
            EXPECT_EQ(stored.at(tag), std::vector<std::string>{Message(tag)}) << tag;
        }
        for (const std::string& login : logins)
            EXPECT_EQ(OnServerOf(login), 0u) << login;
        EXPECT_TRUE(Downloads().empty());
    }
}

// What a receive run against a server of fixtures/pop3_fault_server.py must
// leave, checked against the server's folder: nothing that left the server
// is lost, nothing is stored twice, the UID lists name only messages the
// server still holds, and every stored message still there is listed, so
// that no later run takes it again.
class MailReceiveFaultTest : public MailReceiveTest {
protected:
    void SetUp() override
    {
        MailReceiveTest::SetUp();
        if (IsSkipped())
            return;
        SetPop3Timeouts(300, 300);
        if (!server.Start(scratch.Path()))
            GTEST_SKIP() << "the POP3 server cannot start: " << server.Failure();
        PointAccountAt(server.Port());
        Release();
        Reopen();
    }
    // The messages of a round in a fresh mailbox folder: one plain, one
    // without Date and one with neither Message-Id nor Date, which only
    // the UID lists keep from being stored twice.
    std::string NewMailbox(const std::string& round)
    {
        const std::string folder = scratch / ("mailbox-" + round);
        fs::create_directories(folder);
        sent.clear();
        const std::string headers = "From: sender@example.com\r\nTo: alice@example.jp\r\nSubject: ";
        sent[round + "-a"] = Message(round + "-a");
        sent[round + "-b"] = headers + round + "-b\r\nMessage-Id: <" + round + "-b@example.com>\r\n\r\nno date\r\n";
        sent[round + "-c"] = headers + round + "-c\r\n\r\n.dot line\r\nno id and no date\r\n";
        for (const auto& [tag, text] : sent)
            WriteBytes(folder + "/" + tag + ".uid", text);
        return folder;
    }
    std::set<std::string> Held(const std::string& folder)
    {
        std::set<std::string> uids;
        for (const auto& entry : fs::directory_iterator(folder))
            uids.insert(entry.path().filename().string());
        return uids;
    }
    int Run()
    {
        const int code = Receive();
        Release();
        Reopen();
        return code;
    }
    // settled: after a clean run, which leaves the server empty, or with
    // leave every message there and listed.
    void ExpectConsistent(const std::string& folder, bool settled, bool leave = false)
    {
        const std::set<std::string> held = Held(folder);
        const std::vector<std::string> listed = ListedUids();
        const std::set<std::string> listedSet(listed.begin(), listed.end());
        EXPECT_EQ(listed.size(), listedSet.size()) << "a UID listed twice";
        const auto stored = Stored();
        for (const auto& [tag, text] : sent) {
            const std::string uid = tag + ".uid";
            const size_t times = stored.count(tag) ? stored.at(tag).size() : 0;
            EXPECT_LE(times, 1u) << tag << " stored twice";
            if (times) {
                EXPECT_EQ(stored.at(tag)[0], text) << tag;
            }
            EXPECT_TRUE(held.count(uid) || times == 1) << tag << " left the server unstored";
            if (held.count(uid) && times == 1) {
                EXPECT_TRUE(listedSet.count(uid)) << tag << " is stored and still on the server, but not listed";
            }
            if (settled) {
                EXPECT_EQ(times, 1u) << tag;
            }
        }
        for (const std::string& uid : listed)
            EXPECT_TRUE(held.count(uid)) << uid << " is listed but gone from the server";
        if (settled) {
            EXPECT_EQ(held.size(), leave ? sent.size() : 0u);
            EXPECT_TRUE(listedSet == held) << "the lists name what the server holds";
            EXPECT_TRUE(Downloads().empty());
        }
    }

    std::map<std::string, std::string> sent;
    FaultPop3Server server;
};

// A QUIT that the server never answers (the connection drops after the
// DELEs): the server removed nothing, so the UIDs stay listed and the next
// run deletes them without storing anything again.
TEST_F(MailReceiveFaultTest, AnUnansweredQuitKeepsTheUidsListed)
{
    const std::string folder = NewMailbox("quit");
    server.Serve(folder, {"QUIT", "1", "drop"});
    Run();
    EXPECT_NE(server.Commands().find("DELE\nDELE\nDELE\nQUIT\n!QUIT drop"), std::string::npos) << server.Commands();
    EXPECT_EQ(Held(folder).size(), 3u) << "the server deleted nothing";
    EXPECT_EQ(ListedUids().size(), 3u);
    ExpectConsistent(folder, false);
    server.Serve(folder, {});
    EXPECT_EQ(Run(), 0) << host.ReplyString();
    EXPECT_EQ(server.Commands().find("RETR"), std::string::npos) << "a stored message was downloaded again";
    ExpectConsistent(folder, true);
}

// Every command of a session fails in each way in turn; after each failed
// run the stores and the UID lists agree with the server's mailbox, and a
// clean run then takes every message exactly once.
TEST_F(MailReceiveFaultTest, AServerFailingAtEachStepLosesAndRepeatsNothing)
{
    const struct {
        const char* verb;
        const char* nth;
    } steps[] = {{"GREETING", "1"}, {"USER", "1"}, {"PASS", "1"}, {"STAT", "1"}, {"UIDL", "1"}, {"LIST", "1"},
                 {"RETR", "1"},     {"RETR", "3"}, {"DELE", "1"}, {"DELE", "3"}, {"QUIT", "1"}};
    int round = 0;
    for (const bool leave : {false, true}) {
        SetLeave(leave, 0);
        Release();
        Reopen();
        for (const auto& step : steps) {
            const std::string verb = step.verb;
            if (leave && verb == "DELE")
                continue;  // an account that keeps its mail deletes nothing
            for (const char* kind : {"drop", "err", "silent"}) {
                SCOPED_TRACE(std::string(leave ? "leave, " : "") + verb + " #" + step.nth + " " + kind);
                const std::string folder = NewMailbox("r" + std::to_string(round++));
                server.Serve(folder, {verb, step.nth, kind});
                const int code = Run();
                EXPECT_NE(server.Commands().find("!" + verb), std::string::npos)
                    << "the fault was not reached\n" << server.Commands();
                const bool beforeCommit = verb != "DELE" && verb != "QUIT" && !(verb == "LIST" && kind == std::string("err"));
                if (beforeCommit) {
                    EXPECT_NE(code, 0) << "a failed session passed for a good one";
                }
                ExpectConsistent(folder, false);
                // The fault hits once: the next run is clean.
                EXPECT_EQ(Run(), 0) << host.ReplyString();
                ExpectConsistent(folder, true, leave);
                if (leave) {
                    // An empty maildrop empties the lists for the next round.
                    for (const auto& entry : fs::directory_iterator(folder))
                        fs::remove(entry.path());
                    EXPECT_EQ(Run(), 0);
                    EXPECT_TRUE(ListedUids().empty());
                }
            }
        }
    }
}

// Killed after the commit and before the downloaded files moved, then the
// account deleted: the next request that opens the mail store, or the next
// receive run even when the user is over his quota, puts the files in place.
TEST_F(MailReceiveTest, MailsCommittedBeforeAKillGetTheirFilesWithoutTheirAccount)
{
    for (const bool byReceive : {false, true}) {
        SCOPED_TRACE(byReceive ? "a receive run over the quota" : "a request opening the mail store");
        std::map<std::string, std::string> sent;
        for (int i = 0; i < 3; ++i) {
            const std::string tag = std::string(byReceive ? "q" : "o") + std::to_string(i);
            sent[tag] = Message(tag, 50 + i);
            Deliver(tag + ".placed", sent[tag]);
        }
        ASSERT_NO_FATAL_FAILURE(ReceiveKilledAt({"before-file-move", 3}));
        ASSERT_EQ(Downloads().size(), 3u) << "the kill came before the files moved";
        DeleteMailAccount(kOwner, accountID);
        if (byReceive) {
            system.ActAs(kAdministrator);
            SetUserMailLimit(kOwner, 1);
            system.ActAs(kOwner);
            AdjustMailSize(true, false, false, false, 2 * 1048576);
        }
        Release();
        Reopen();
        ForgetPlacedMailFiles();  // a new request
        if (byReceive) {
            EXPECT_EQ(Receive(), 0) << "no account is left to be over the quota in";
        }
        const auto stored = Stored();
        for (const auto& [tag, text] : sent) {
            ASSERT_EQ(stored.count(tag), 1u) << tag;
            EXPECT_EQ(stored.at(tag), std::vector<std::string>{text}) << tag;
        }
        WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
            auto* mail = dynamic_cast<HMail*>(element);
            ASSERT_NE(mail, nullptr);
            mail->SetPersonalOwner(std::to_string(kOwner).c_str());
            EXPECT_NE(mail->GetEntity(), nullptr) << "the mail does not open";
        });
        EXPECT_TRUE(Downloads().empty());
        Release();
        Reopen();
        // The run prunes the receive state no session will see again.
        ASSERT_EQ(Receive(), 0);
        Release();
        Reopen();
        HMap* states = InterfaceOf<HMap>(GetPersonalMailObject()->GetObject("MailAccounts"));
        HValue key;
        EXPECT_TRUE(!states || !states->Lookup(key.SetInt(static_cast<int32_t>(accountID))));
        for (const std::string& uid : OnServer())
            TakeFromServer(uid);
        if (!byReceive)
            accountID = AddLoopbackPop3Account(kOwner, dovecot.Port(), "alice", "alice@example.jp", "s3cret-Pass");
        Release();
        Reopen();
    }
}

// The spam filters come before the user's filters: the personal spam
// filter aimed at Trash and the system's filter on a header take their
// mails there, the others go to the Inbox.
TEST_F(MailReceiveTest, SpamFiltersTakeMatchingMailsToTrash)
{
    HTarget* personal = GetPersonalSpamFilter();
    ASSERT_TRUE(IsMailTrashFolderObject(GetMailFilterFolder(personal)));
    personal->SetProperty("ConditionCount", 1);
    personal->SetProperty("Type0", "Subject");
    personal->SetProperty("Text0", "casino");
    personal->SetProperty("Expr0", "CO");
    personal->SetProperty("OR", 1);
    personal->SetProperty("Mail", 1);
    HTarget* system = GetSystemSpamFilter();
    system->SetProperty("ConditionCount", 1);
    system->SetProperty("Type0", "X-Spam-Flag");
    system->SetProperty("Text0", "YES");
    system->SetProperty("Expr0", "SA");
    Release();
    Reopen();
    Deliver("1.spam", Message("casino night"));
    Deliver("2.ham", Message("hello"));
    Deliver("3.flagged", "X-Spam-Flag: yes\r\n" + Message("flagged"));
    Deliver("4.ham", "X-Spam-Flag: no\r\n" + Message("not flagged"));
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    Release();
    Reopen();
    // Walked first: a folder lookup inside the walk would restart it.
    std::map<std::string, HTarget*> mails;
    WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
        mails[element->GetProperty("Subject")->GetString()] = InterfaceOf<HTarget>(element);
    });
    std::map<std::string, bool> inTrash;
    for (const auto& [subject, element] : mails) {
        inTrash[subject] = IsMailElementInTrash(element);
        if (!inTrash[subject]) {
            EXPECT_EQ(GetMailElementFolderId(element->GetID()), GetMailInboxFolder()->GetID()) << subject;
        }
    }
    const std::map<std::string, bool> expected{
        {"casino night", true}, {"hello", false}, {"flagged", true}, {"not flagged", false}};
    EXPECT_EQ(inTrash, expected);
}

// Mail files waiting in the pending folder are stored first, named by their
// account; a run that finds more than a hundred stores a hundred and
// contacts no server.
TEST_F(MailReceiveTest, PendingMailFilesAreStoredBeforeAnyServerIsContacted)
{
    const std::string pending = UserFolder() + "/mail/Temp";
    fs::create_directories(pending);
    for (int i = 0; i < 101; ++i)
        WriteBytes(pending + "/" + std::to_string(accountID) + "-p" + std::to_string(1000 + i),
                                               Message("p" + std::to_string(1000 + i)));
    Deliver("1.server", Message("server"));
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    Release();
    Reopen();
    EXPECT_EQ(Stored().size(), 100u);
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.server"}) << "a server was contacted";
    EXPECT_EQ(GetPersonalMailObject()->GetProperty("NewMails")->GetInt(), 1);
    int count = -1;
    ASSERT_EQ(Outcome([&] { count = GetNewMailCount(0, 0); }), 0);
    EXPECT_EQ(count, 2) << "one pending file and one mail on the server";
    Release();
    Reopen();

    WriteBytes(pending + "/" + "noaccount", Message("no account"));
    WriteBytes(pending + "/" + "empty", "");
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    Release();
    Reopen();
    const auto stored = Stored();
    EXPECT_EQ(stored.size(), 103u);
    EXPECT_EQ(stored.count("server"), 1u);
    EXPECT_EQ(stored.count("no account"), 1u);
    EXPECT_TRUE(fs::is_empty(pending)) << "every file was stored or removed";
    std::map<std::string, uint32_t> accounts;
    WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
        accounts[element->GetProperty("Subject")->GetString()] = element->GetProperty("MailAccountID")->GetDWord();
    });
    EXPECT_EQ(accounts["p1000"], accountID);
    EXPECT_EQ(accounts["no account"], 0u);
    EXPECT_EQ(GetReceptSize(), SizeSum());
}

// With the "Mail" module off nothing is received or counted, and the
// stored count of waiting mails goes to 0.
TEST_F(MailReceiveTest, TheMailModuleOffReceivesAndCountsNothing)
{
    Deliver("1.off", Message("off"));
    GetPersonalMailObject()->SetProperty("NewMails", 5);
    SwitchMailModule(scratch, false);
    EXPECT_EQ(Receive(), 14707);
    int count = -1;
    ASSERT_EQ(Outcome([&] { count = GetNewMailCount(0, 0); }), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(GetPersonalMailObject()->GetProperty("NewMails")->GetInt(), 0);
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.off"});
}

// Too little free disk space ends the session before anything is
// downloaded; a session with nothing new never asks.
TEST_F(MailReceiveTest, TooLittleDiskSpaceStopsTheDownload)
{
    static int asked = 0;
    asked = 0;
    GetMailStoreHooks().checkDiskSpace = [] {
        ++asked;
        HTHROW(HServerException, 103);
    };
    ASSERT_EQ(Receive(), 0) << "an empty maildrop";
    EXPECT_EQ(asked, 0);
    Release();
    Reopen();
    Deliver("1.disk", Message("disk"));
    EXPECT_EQ(Receive(), 103);
    EXPECT_EQ(asked, 1);
    Release();
    Reopen();
    EXPECT_TRUE(Stored().empty());
    EXPECT_TRUE(Downloads().empty());
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.disk"});
}

} // namespace
