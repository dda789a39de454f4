// Phone memos forwarded through the system mail account, against real
// servers on loopback: aiosmtpd receives (read back with Python's email
// package), and Dovecot serves the POP3 login of POP before SMTP, which the
// receiver insists on, by Dovecot's own log, before it takes a MAIL.
#include "QVObject/schedule/SystemMemoMail.h"

#include <filesystem>

#include "QVObject/common/PropertyText.h"
#include "QVObject/schedule/ScheduleNotifyMail.h"
#include "ScheduleAccessFixture.h"
#include "mailclient/DovecotServer.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The log checks search for this text, so it must stay distinctive enough not to turn up in the
// logs by chance.
constexpr const char* kPassword = "s3cret-Pass";

// Each test starts its servers with Serve() or ServePopFirst() before it sends, and skips itself
// when they cannot start. Alice writes the memos, and Bob or Carol receives them.
class SystemMemoMail : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        // The hooks are set through a free function and outlive the fixture object, so TearDown
        // puts empty ones back; otherwise later tests would go on sending mail.
        SetPhoneMemoHooks(SystemMemoMailHooks());
        mailConfig = GetChildObject(GetChildObject(collections, "Config", IFACE_TARGET, "Object"), "MailConfig",
                                    IFACE_TARGET, "Object");
        mailConfig->SetProperty("Mail", "memo@example.jp");
        mailConfig->SetProperty("SMTP", "127.0.0.1");
        mailConfig->SetProperty("AvailableTelmemoForward", 1);
        alice->SetProperty("Mail", "alice@example.com");
        bob->SetProperty("Mail", "bob@example.jp");
        // Labels that the mail text is put together from. Title, the caller's name and TitleWhom,
        // for instance, make up the subject "伝言 : 佐藤様より".
        for (const auto& [name, text] : {std::pair{"Title", "伝言"}, {"TitleWhom", "様より"}, {"TitleNone", "伝言があります"},
                                          {"TitleTime", "日時"}, {"TitleTel", "電話"}, {"TitleMemo", "用件"},
                                          {"TitleWriter", "受付"}, {"Request", "折り返し"}})
            Set(name, text);
        As(alice);
    }
    void TearDown() override
    {
        receiver.Stop();
        SetPhoneMemoHooks({});
        ScheduleAccess::TearDown();
    }

    void Set(const char* name, const char* text) { parameters.Add(name)->GetValue().SetString(text); }
    // The receiver on the settings' SMTP port; with popFirst it relays only
    // after a login to the Dovecot of ServePopFirst().
    bool Serve(bool popFirst = false)
    {
        // An empty log path turns the receiver's login check off. The port is known only after the
        // start, which is why the setting follows it.
        const bool started = receiver.Start(scratch, certificate, 0, popFirst ? scratch / "dovecot.log" : "");
        mailConfig->SetProperty("SMTPPort", HValue().SetInt(receiver.Port()));
        return started;
    }
    // Dovecot with alice's mailbox, named by the settings as their POP
    // before SMTP server, and the receiver that relays only after a login
    // there; why not, when either cannot start.
    std::string ServePopFirst()
    {
        // Dovecot reads one user per line; {PLAIN} marks the password as stored in clear text.
        if (!dovecot.Start(scratch, authority, "alice:{PLAIN}" + std::string(kPassword) + "\n"))
            return "Dovecot cannot start: " + dovecot.Failure();
        mailConfig->SetProperty("POPBeforeSMTP", 1);
        mailConfig->SetProperty("POP3", "127.0.0.1");
        mailConfig->SetProperty("POP3Port", HValue().SetInt(dovecot.Port()));
        // Name and password are shared settings: the POP login uses them here, and the tests with
        // SMTPAuth switched on use the same two for the SMTP login.
        mailConfig->SetProperty("Name", "alice");
        mailConfig->SetProperty("_Password", kPassword);
        // An empty text means that both servers run; anything else is the reason the caller gives
        // for skipping.
        return Serve(true) ? "" : "aiosmtpd cannot start: " + receiver.Failure();
    }
    // The forwarding choice is stored for the logged-in user, hence the switch to that user. Going
    // back to Alice matters, because the writer's address becomes the Reply-To of the mails that
    // follow.
    void Forward(HTarget* user, const char* kind, const std::string& address)
    {
        As(user);
        SetMemoForward(1, kind, address.c_str());
        As(alice);
    }
    // A user without a memo collection counts as having 0 memos, so a test can take the count
    // before the first memo arrives.
    int32_t MemoCount(HTarget* user)
    {
        auto* memos = InterfaceOf<HCollection>(GetCalendarUserData(Id(user))->GetObject("Memos"));
        return memos ? memos->GetCount() : 0;
    }
    // What the logs of both servers and the receiver's spool hold.
    std::string ServerLogs() const
    {
        std::string logs;
        for (const char* name : {"dovecot.log", "dovecot.out", "smtp.log"})
            logs += ScratchDirectory::Read(scratch / name);
        // This iterator throws when the spool folder does not exist, so call this only after the
        // receiver has started.
        for (const auto& file : std::filesystem::directory_iterator(scratch / "spool"))
            logs += ScratchDirectory::Read(file.path());
        return logs;
    }
    // Returns the text from the first occurrence of the start up to the end of that line. The
    // occurrence need not be at a line's beginning, and a last line without a line break is
    // returned whole.
    static std::string Line(const std::string& text, const std::string& start)
    {
        const size_t at = text.find(start);
        return at == std::string::npos ? "(none)" : text.substr(at, text.find('\n', at) - at);
    }

    HObject* mailConfig = nullptr;
    HProperties parameters;
    // The declaration order counts: the certificate is issued by the authority, which must
    // therefore be constructed before it.
    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("smtp", "localhost");
    SmtpReceiver receiver;
    DovecotServer dovecot;
};

TEST_F(SystemMemoMail, ForwardedMemoArrivesWithTheCallTimeAndTheWriterAsReplyTo)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    Forward(bob, "Own", "");
    // Sunday 15 March 2026, 9:05.
    Set("MemoDate", "da.2026.3.15");
    // Date and time arrive as tagged texts, as a form would send them. "da.2026.3.15" and
    // "tm.9.5.0.0" come out in the body as "3/15（日） 9:05", with the weekday worked out and the
    // minute padded.
    Set("MemoTime", "tm.9.5.0.0");
    Set("Whom", "佐藤");
    Set("Tel", "03-1234-5678");
    Set("Memo", "至急");
    Set("Writer", "山田");
    EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u);
    const std::string received = receiver.Received();
    EXPECT_EQ(Line(received, "#1 "), "#1 recipients=1 bob@example.jp");
    EXPECT_EQ(Line(received, "Subject:"), "Subject: 伝言 : 佐藤様より");
    EXPECT_EQ(Line(received, "From:"), "From: memo@example.jp");
    EXPECT_EQ(Line(received, "To:"), "To: bob@example.jp");
    // The reply address is that of the logged-in Alice; the name typed as Writer appears only in
    // the body.
    EXPECT_EQ(Line(received, "Reply-To:"), "Reply-To: alice@example.com");
    // Request stands directly before the telephone label, giving "折り返し電話", and TitleWhom directly
    // after the caller's name. The text pins the blank lines and the order of the parts as well.
    EXPECT_NE(received.find("body:\n日時 : 3/15（日） 9:05\n\n佐藤様より\n折り返し電話 : 03-1234-5678\n用件 : 至急\n\n受付 : 山田\n"),
              std::string::npos)
        << received;
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

TEST_F(SystemMemoMail, AddressFollowsTheRecipientsForwardingSettings)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    // 89 letters and the 11 characters of the domain part make exactly 100 bytes, and the address
    // must arrive uncut.
    const std::string hundred = std::string(89, 'm') + "@example.jp";
    ASSERT_EQ(hundred.size(), 100u);
    GetChildObject(carol, "Smart", IFACE_TARGET, "Object")->SetProperty("Mail", "carol@mobile.example.jp");
    carol->SetProperty("Mail", "carol@example.jp");
    const struct {
        const char* what;
        std::function<void()> prepare;
        HTarget* recipient;
        const char* address;  // null: no mail
        // Kept apart from the address because the two answers can differ: for the suspended
        // recipient forwarding is still offered, yet no mail goes out.
        int canForward;
    } cases[] = {
        {"other address of 100 bytes", [&] { Forward(bob, "Other", hundred); }, bob, hundred.c_str(), 1},
        {"own address", [&] { Forward(bob, "Own", "ignored@example.jp"); }, bob, "bob@example.jp", 1},
        {"mobile address", [&] { carol->SetProperty("NotifySmart", 1); Forward(carol, "Own", ""); }, carol,
         "carol@mobile.example.jp", 1},
        {"switch off", [&] { GetCalendarUserData(Id(bob))->SetProperty("MemoForward", 0); }, bob, nullptr, 0},
        {"switch never set", [] {}, carol, nullptr, 0},
        {"no own address", [&] { bob->SetProperty("Mail", ""); Forward(bob, "Own", ""); }, bob, nullptr, 0},
        // The settings page may still offer it; the memo itself is not sent.
        {"suspended recipient", [&] { Forward(bob, "Own", ""); bob->SetProperty("Suspend", 1); }, bob, nullptr, 1},
    };
    int stored = 0;
    for (const auto& c : cases) {
        // Undoes what the previous case may have changed. Bob's forwarding switch is not reset
        // here, so every case for Bob sets it in its own preparation; Carol's is removed so that
        // "never set" really means a missing property.
        bob->SetProperty("Mail", "bob@example.jp");
        bob->RemoveProperty("Suspend");
        carol->RemoveProperty("NotifySmart");
        GetCalendarUserData(Id(carol))->RemoveProperty("MemoForward");
        c.prepare();
        EXPECT_EQ(CanForwardMemos(Id(c.recipient)), c.canForward) << c.what;
        const int32_t memos = MemoCount(c.recipient);
        EXPECT_NE(AddPhoneMemo(Id(c.recipient), parameters), 0u) << c.what;
        // The memo itself must be stored in every case, whether or not a mail goes with it.
        EXPECT_EQ(MemoCount(c.recipient), memos + 1) << c.what;
        if (!c.address) {
            EXPECT_EQ(receiver.StoredMessages(), stored) << c.what;
            continue;
        }
        // The receiver numbers its messages from 1, so the running count also gives the line to
        // look for: the third mail is found under "#3 ". Stopping on a mismatch keeps the later
        // numbers meaningful.
        ASSERT_EQ(receiver.StoredMessages(), ++stored) << c.what;
        const std::string number = "#" + std::to_string(stored) + " ";
        EXPECT_EQ(Line(receiver.Received(), number), number + "recipients=1 " + c.address) << c.what;
    }
}

TEST_F(SystemMemoMail, NothingLeavesWhileTheSystemWayIsClosed)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    Forward(bob, "Own", "");
    // One setting is spoiled at a time, and each alone must be enough to close the way. An empty
    // value stands for a setting that was never made.
    const struct {
        const char* what;
        const char* property;
        HValue value;
    } cases[] = {
        {"forwarding not offered", "AvailableTelmemoForward", HValue().SetInt(0)},
        {"forwarding never offered", "AvailableTelmemoForward", HValue()},
        {"no SMTP server", "SMTP", HValue().SetString("")},
        {"no sender", "Mail", HValue().SetString("")},
        {"POP before SMTP without a POP3 server", "POPBeforeSMTP", HValue().SetInt(1)},
    };
    for (const auto& c : cases) {
        // A copy is needed, since GetProperty returns a pointer to the value and the next line
        // replaces it. The copy puts the setting back, so that the cases do not add up.
        const HValue before = *mailConfig->GetProperty(c.property);
        mailConfig->SetProperty(c.property, c.value);
        EXPECT_EQ(CanForwardMemos(Id(bob)), 0) << c.what;
        EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u) << c.what;
        mailConfig->SetProperty(c.property, before);
    }
    // Not even a MAIL command may have reached the receiver during the cases.
    EXPECT_EQ(receiver.MailCommands(), "");
    // With the settings restored the same memo is forwarded, which shows that the closed settings,
    // and not something else in the setup, held the mails back.
    EXPECT_EQ(CanForwardMemos(Id(bob)), 1);
    AddPhoneMemo(Id(bob), parameters);
    EXPECT_EQ(receiver.StoredMessages(), 1);
}

TEST_F(SystemMemoMail, RefusedOrUnreachableServerCostsTheMailNotTheMemo)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    // The codes tell the stages apart: 1115 for a refused recipient, 1113 for a refused login, and
    // 1112 both for a server that cannot be reached and for a reply address that contains line
    // breaks.
    const struct {
        const char* what;
        std::function<void()> prepare;
        int code;
    } cases[] = {
        {"recipient refused", [&] { Forward(bob, "Other", "refused@example.jp"); }, 1115},
        {"nobody listening", [&] { mailConfig->SetProperty("SMTPPort", HValue().SetInt(FindFreePort())); }, 1112},
        {"authentication refused",
         [&] {
             mailConfig->SetProperty("SMTPAuth", 1);
             mailConfig->SetProperty("SMTPType", 2);
             mailConfig->SetProperty("Name", "alice");
             mailConfig->SetProperty("_Password", "not-the-password");
         },
         1113},
        // Header lines smuggled into the writer's address stop the mail.
        {"reply address with header lines", [&] { alice->SetProperty("Mail", "a@example.com\r\nBcc: victim@example.net"); },
         1112},
    };
    for (const auto& c : cases) {
        // Each case starts from a working setup. The wrong password of the third case may stay in
        // the settings, because with SMTPAuth at 0 it does not stop the next one.
        alice->SetProperty("Mail", "alice@example.com");
        Forward(bob, "Own", "");
        mailConfig->SetProperty("SMTPPort", HValue().SetInt(receiver.Port()));
        mailConfig->SetProperty("SMTPAuth", 0);
        c.prepare();
        const int32_t memos = MemoCount(bob);
        const int32_t unread = GetCalendarUserData(Id(bob))->GetProperty("UnreadMemos")->GetInt();
        EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u) << c.what;
        EXPECT_EQ(MemoCount(bob), memos + 1) << c.what;
        // The unread counter rises with the stored memo, so the recipient still notices it when
        // the mail is lost.
        EXPECT_EQ(GetCalendarUserData(Id(bob))->GetProperty("UnreadMemos")->GetInt(), unread + 1) << c.what;
        // The same mail handed to the send directly shows why it did not go.
        HMemoMail mail{Id(bob), true, "memo@example.jp", PropertyText(GetCalendarUserData(Id(bob)), "MemoForwardAddress"),
                       "件名", "本文", PropertyText(alice, "Mail")};
        // With "Own" no separate address is stored for the recipient, and Bob's own one has to be
        // filled in.
        if (mail.address.empty())
            mail.address = "bob@example.jp";
        EXPECT_EQ(ThrownCode<HMailException>([&] { SystemMemoMailHooks().sendMail(mail); }), c.code) << c.what;
    }
    EXPECT_EQ(receiver.StoredMessages(), 0);
    // Neither the refused password nor the extra recipient from the header lines may appear in a
    // log or in a stored message.
    EXPECT_EQ(ServerLogs().find("not-the-password"), std::string::npos);
    EXPECT_EQ(ServerLogs().find("victim"), std::string::npos);
}

TEST_F(SystemMemoMail, PopLoginComesBeforeTheSmtpSession)
{
    if (const std::string failure = ServePopFirst(); !failure.empty())
        GTEST_SKIP() << failure;
    Forward(bob, "Own", "");
    mailConfig->SetProperty("SMTPAuth", 1);
    mailConfig->SetProperty("SMTPType", 1);
    mailConfig->SetProperty("WaitingTimeBeforeSMTP", 50);
    // Without the login first the receiver refuses: its check is real.
    mailConfig->SetProperty("POPBeforeSMTP", 0);
    AddPhoneMemo(Id(bob), parameters);
    // The receiver noted the MAIL command but stored nothing: the session got as far as the sender
    // and was refused there.
    EXPECT_EQ(receiver.StoredMessages(), 0);
    EXPECT_EQ(receiver.MailCommands(), "MAIL memo@example.jp\n");

    mailConfig->SetProperty("POPBeforeSMTP", 1);
    EXPECT_EQ(CanForwardMemos(Id(bob)), 1);
    EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u);
    EXPECT_EQ(receiver.StoredMessages(), 1);
    // Dovecot's own log is the evidence that the login took place, independent of what the sending
    // side reports.
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    EXPECT_EQ(ServerLogs().find(kPassword), std::string::npos);
}

TEST_F(SystemMemoMail, FailedPopLoginStopsTheSendButNotTheMemo)
{
    if (const std::string failure = ServePopFirst(); !failure.empty())
        GTEST_SKIP() << failure;
    Forward(bob, "Own", "");
    mailConfig->SetProperty("_Password", "wrong-Pass-1");
    EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u);
    // The memo is stored although its mail cannot leave.
    EXPECT_EQ(MemoCount(bob), 1);
    HMemoMail mail{Id(bob), true, "memo@example.jp", "bob@example.jp", "件名", "本文", ""};
    char message[512] = "";
    try {
        SystemMemoMailHooks().sendMail(mail);
        // Reached only when no exception was thrown, which would mean that the send carried on
        // after the failed login.
        ADD_FAILURE() << "the send went on";
    } catch (const HMailException& failure) {
        EXPECT_EQ(failure.GetCode(), 1113);
        failure.GetMessage(message, sizeof message);
    }
    // An empty list shows that the sender gave up before the SMTP transaction; the POP login has
    // to succeed first.
    EXPECT_EQ(receiver.MailCommands(), "");
    EXPECT_EQ(dovecot.Log().find("Login: user=<alice>"), std::string::npos) << dovecot.Log();
    // Neither the exception's message, which may end up in front of a user, nor the logs may
    // repeat the password that was tried.
    EXPECT_EQ(std::string(message).find("wrong-Pass-1"), std::string::npos);
    EXPECT_EQ(ServerLogs().find("wrong-Pass-1"), std::string::npos);
}

TEST_F(SystemMemoMail, ScheduleMailsTakeTheSamePopLogin)
{
    if (const std::string failure = ServePopFirst(); !failure.empty())
        GTEST_SKIP() << failure;
    // Schedule mails have a switch of their own, so the memo forwarding setting is not needed
    // here.
    GetCalendarUserData(Id(bob))->SetProperty("NotifyForward", 1);
    HCalendarEvent* event = Event({Id(bob)}, Id(alice), false);
    EXPECT_TRUE(NotifyScheduleByMail({Id(bob)}, FindCalendarItem(map, DateArg(Day(2024, 5, 13)), event->GetID()),
                                     kScheduleMailEntry, false, true));
    // The receiver relays only after a POP login, so the arrival of this mail already shows that
    // the schedule mails log in first.
    EXPECT_EQ(Line(receiver.Received(), "#1 "), "#1 recipients=1 bob@example.jp");
    EXPECT_NE(dovecot.Log().find("Login: user=<alice>"), std::string::npos);
}

} // namespace
