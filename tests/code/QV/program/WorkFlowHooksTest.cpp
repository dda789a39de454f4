// The workflow's bindings as the program installs them: the pending-request
// mails that handling leaves for the next handlers, sent once the request
// has committed to aiosmtpd on loopback and read back under Python email's
// strict policy; the notices of the route; the forward setting; and who may
// read an object of the "WorkFlow" store or a file of its file area.
#include "QV/program/WorkFlowHooks.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "../../QVObject/common/AlertQueueRecorder.h"
#include "../../QVObject/workflow/RouteTestSupport.h"
#include "PythonReference.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/mail/MailLinks.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/workflow/WorkFlowMail.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "ScopedTimeZone.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "TestCertificates.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/model/HMap.h"

namespace {

constexpr int32_t kSentAt = 1700000000;  // 2023-11-15 07:13:20 in Tokyo, a Wednesday

class WorkFlowHooks : public RouteTest {
protected:
    void SetUp() override
    {
        RouteTest::SetUp();
        InstallWorkFlowHooks();
        SetUserDirectory((scratch.Path() + "/").c_str());
        SetMailHostDenyListFolder((scratch.Path() + "/").c_str());
        for (size_t i = 0; i < people.size(); ++i) {
            people[i]->SetProperty("Mail", ("u" + std::to_string(i + 1) + "@example.jp").c_str());
            Forward(static_cast<int>(i + 1))->SetProperty("NotifyForward", HValue().SetInt(1));
        }
        mailConfig = GetChildObject(GetChildObject(main.GetRoot(), "Config", IFACE_TARGET, "Object"), "MailConfig",
                                    IFACE_TARGET, "Object");
        mailConfig->SetProperty("Mail", "workflow@example.jp");
        mailConfig->SetProperty("SMTP", "127.0.0.1");
        system.baseURL = "http://intra.example.jp/cgi-bin/start.cgi";
    }
    void TearDown() override
    {
        receiver.Stop();
        GetWorkFlowNoticeHooks() = {};
        SetStoredObjectReadRule("WorkFlow", nullptr);
        SetStoredFileReadRule("WorkFlow", nullptr);
        SetSmartAccessURLMaker(nullptr);
        SetMailHostDenyListFolder(nullptr);
        SetUserDirectory(nullptr);
    }
    // Starts the receiver; false (and the test skips) when it cannot.
    bool StartReceiver()
    {
        const bool started = receiver.Start(scratch, certificate);
        mailConfig->SetProperty("SMTPPort", HValue().SetInt(receiver.Port()));
        return started;
    }
    HTarget* Forward(int place) { return GetWorkFlowUser(UID(place)); }
    // A request of people[applicant - 1] as sending leaves it, handed to its
    // first handlers.
    HWorkFlowWork* Request(const std::string& route, const char* subject, int applicant = 8)
    {
        HWorkFlowWork* work = NewWork(people.at(applicant - 1), route);
        work->SetProperty("Name", "稟議書");
        work->SetProperty("Subject", subject);
        work->SetProperty("User", ("申請 " + std::to_string(applicant)).c_str());
        work->SetProperty("TimeStamp", HValue().SetTimeStamp(kSentAt));
        work->SetProperty("SerialNo", HValue().SetInt(1));
        UpdateReceivers(work);
        return work;
    }
    // The end of the request: the stores commit, then what waits for that.
    void Commit()
    {
        ASSERT_TRUE(main.Commit(0)) << main.GetErrorText();
        ASSERT_TRUE(workflow.Commit(0)) << workflow.GetErrorText();
        system.RunAfterCommitTasks();
    }
    std::string Mails() const
    {
        return RunPythonScript(QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/read_strict_mails.py' '" +
                                   scratch / "spool",
                               "");
    }
    std::string ErrorLog() const
    {
        const std::string path = scratch / "errorlog.txt";
        return std::filesystem::exists(path) ? ScratchDirectory::Read(path) : std::string();
    }
    static std::string Link(uint32_t id) { return "page=WorkFlowHandle&wid=" + std::to_string(id) + "&cp=ww"; }

    TestCertificateAuthority authority{scratch.Path(), "mail"};
    TestCertificate certificate = authority.Issue("mail", "localhost");
    SmtpReceiver receiver;
    HObject* mailConfig = nullptr;
    ScopedTimeZone tokyo{"Asia/Tokyo"};
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Along a route each handler gets the mail of what he has to do when the
// request comes to wait for him, and only once the request has committed.
TEST_F(WorkFlowHooks, EachWaitingHandlerIsMailedTheWordOfHisType)
{
    if (!StartReceiver())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    HWorkFlowWork* work = Request("S:1 | D*S:2 | C:3", "経費精算 12月");
    EXPECT_EQ(receiver.StoredMessages(), 0) << "nothing before the commit";
    Commit();
    EXPECT_EQ(Run(work, "1A "), "-1");
    Commit();
    EXPECT_EQ(Run(work, "2A "), "-1");
    Commit();
    HWorkFlowWork* sentBack = Request("S:1", "出張申請", 7);
    Commit();
    EXPECT_EQ(Run(sentBack, "1B "), "-1");
    Commit();

    const std::string expected =
        "Subject: [未処理：承認] 経費精算 12月\n"
        "From: workflow@example.jp\n"
        "To: u1@example.jp\n"
        "body:\n"
        "次の申請が未処理です。\n"
        "確認してください。\n"
        "\n"
        "標題：経費精算 12月\n"
        "申請者：申請 8\n"
        "申請日：2023/11/15(水) 07:13\n"
        "\n"
        "http://intra.example.jp/cgi-bin/qv?" + Link(work->GetID()) + "\n"
        "end\n";
    const std::string got = Mails();
    const std::string first = got.substr(0, got.find("#2 "));
    EXPECT_EQ(first.rfind("#1 recipients=u1@example.jp\n", 0), 0u) << first;
    EXPECT_NE(first.find(",subject:1,"), std::string::npos) << first;
    EXPECT_NE(first.find(expected), std::string::npos) << first;
    for (const char* line : {"#2 recipients=u2@example.jp", "Subject: [未処理：決裁] 経費精算 12月",
                             "#3 recipients=u3@example.jp", "Subject: [未処理：確認] 経費精算 12月",
                             "#4 recipients=u1@example.jp", "Subject: [未処理：承認] 出張申請",
                             "#5 recipients=u7@example.jp", "Subject: [未処理：差戻] 出張申請"})
        EXPECT_NE(got.find(line), std::string::npos) << line << " in\n" << got;
    EXPECT_EQ(receiver.StoredMessages(), 5);
    EXPECT_EQ(ErrorLog(), "");
}

// The links come from the mail settings ("URL", "RemoteURL"), else from the
// configured base URL, never from the request's Host; a mobile recipient
// gets his own access link alone.
TEST_F(WorkFlowHooks, LinksFollowTheSettingsAndTheRecipient)
{
    setenv("HTTP_HOST", "attacker.example", 1);
    SetSmartAccessURLMaker([](uint32_t userID, std::string& url) {
        url = "https://m.example.jp/qv?sa=t" + std::to_string(userID);
        return true;
    });
    const struct {
        const char* what;
        const char* url;
        const char* remote;
        const char* base;
        bool mobile;
        std::string text;  // with <q> for the query
    } cases[] = {
        {"base URL only", "", "", "http://intra.example.jp/cgi-bin/start.cgi", false,
         "http://intra.example.jp/cgi-bin/qv?<q>"},
        {"settings' URL over the base", "https://gw.example.jp/x/", "", "http://intra.example.jp/", false,
         "https://gw.example.jp/x/qv?<q>"},
        {"both links headed", "https://gw.example.jp/x/", "https://out.example.com/y/index.cgi", "", false,
         "アクセスURL\r\nhttps://gw.example.jp/x/qv?<q>\r\nアクセスURL（外部）\r\nhttps://out.example.com/y/qv?<q>\r\n"},
        {"external alone", "", "https://out.example.com/y/", "", false, "https://out.example.com/y/qv?<q>"},
        {"nothing configured", "", "", "", false, ""},
        {"mobile", "https://gw.example.jp/x/", "https://out.example.com/y/", "", true,
         "https://m.example.jp/qv?sa=t<u>&p=wfHN&wid=42&md=hn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mailConfig->SetProperty("URL", c.url);
        mailConfig->SetProperty("RemoteURL", c.remote);
        system.baseURL = c.base;
        std::string text;
        BuildWorkLinkText(text, 42, c.mobile ? UID(2) : 0);
        std::string expected = c.text;
        for (size_t at; (at = expected.find("<q>")) != std::string::npos;)
            expected.replace(at, 3, Link(42));
        if (const size_t at = expected.find("<u>"); at != std::string::npos)
            expected.replace(at, 3, std::to_string(UID(2)));
        EXPECT_EQ(text, expected);
    }
    unsetenv("HTTP_HOST");

    // Through the mail: the mobile recipient's phone gets his link alone.
    if (!StartReceiver())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    people[0]->SetProperty("NotifySmart", HValue().SetInt(1));
    GetChildObject(people[0], "Smart", IFACE_TARGET, "Object")->SetProperty("Mail", "phone1@example.net");
    HWorkFlowWork* work = Request("S:1", "備品購入");
    Commit();
    const std::string got = Mails();
    EXPECT_NE(got.find("#1 recipients=phone1@example.net\n"), std::string::npos) << got;
    EXPECT_NE(got.find("\n\nhttps://m.example.jp/qv?sa=t" + std::to_string(UID(1)) +
                       "&p=wfHN&wid=" + std::to_string(work->GetID()) + "&md=hn\nend\n"),
              std::string::npos)
        << got;
    EXPECT_EQ(Count(got, "アクセスURL"), 0u);
}

// Who gets no mail, and when none is sent at all.
TEST_F(WorkFlowHooks, NoMailWhereTheSettingsOrTheRouteSayNone)
{
    if (!StartReceiver())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const std::function<void()> nothing = [] {};
    const struct {
        const char* what;
        std::function<void()> prepare;
        std::function<void(HWorkFlowWork*)> act;  // after the first commit
        int mails;
    } cases[] = {
        {"mails on by default", nothing, nullptr, 1},
        {"switch 1", [&] { mailConfig->SetProperty("AvailableWorkFlowMail", HValue().SetInt(1)); }, nullptr, 1},
        {"switch 0", [&] { mailConfig->SetProperty("AvailableWorkFlowMail", HValue().SetInt(0)); }, nullptr, 0},
        {"suspended user", [&] { people[0]->SetProperty("Suspend", HValue().SetInt(1)); }, nullptr, 0},
        {"forwarding off", [&] { Forward(1)->SetProperty("NotifyForward", HValue().SetInt(0)); }, nullptr, 0},
        {"settings not ready", [&] { mailConfig->SetProperty("Mail", ""); }, nullptr, 0},
        {"already in Handle", nothing, [](HWorkFlowWork* work) { UpdateReceivers(work); }, 1},
        {"refused handling", nothing,
         [&](HWorkFlowWork* work) { EXPECT_EQ(Run(work, "2A "), std::to_string(16319)); }, 1},
    };
    int total = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare();
        HWorkFlowWork* work = Request("S:1 | S:2", c.what);
        Commit();
        if (c.act) {
            c.act(work);
            Commit();
        }
        total += c.mails;
        EXPECT_EQ(receiver.StoredMessages(), total);
        // Back to the defaults for the next row.
        mailConfig->RemoveProperty("AvailableWorkFlowMail");
        mailConfig->SetProperty("Mail", "workflow@example.jp");
        people[0]->SetProperty("Suspend", HValue().SetInt(0));
        Forward(1)->SetProperty("NotifyForward", HValue().SetInt(1));
    }
}

// Line breaks in the request's texts cannot make header lines: one Subject,
// no Bcc, and the mail reaches its one recipient.
TEST_F(WorkFlowHooks, LineBreaksInTheRequestMakeNoHeader)
{
    if (!StartReceiver())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    HWorkFlowWork* work = NewWork(people[7], "S:1");
    work->SetProperty("Subject", "至急\r\nBcc: spy@example.net");
    work->SetProperty("User", "申請\n者\x01");
    work->SetProperty("TimeStamp", HValue().SetTimeStamp(kSentAt));
    UpdateReceivers(work);
    Commit();
    const std::string got = Mails();
    EXPECT_NE(got.find("#1 recipients=u1@example.jp\n"), std::string::npos) << got;
    EXPECT_NE(got.find(",subject:1,"), std::string::npos) << got;
    EXPECT_EQ(got.find("bcc:"), std::string::npos) << got;
    EXPECT_NE(got.find("Subject: [未処理：承認] 至急  Bcc: spy@example.net\n"), std::string::npos) << got;
    EXPECT_NE(got.find("申請者：申請 者 \n"), std::string::npos) << got;
}

// With nothing listening the handling still commits; the failed mail is
// one line of the error log.
TEST_F(WorkFlowHooks, AMailThatCannotGoIsLoggedAndTheHandlingStands)
{
    mailConfig->SetProperty("SMTPPort", HValue().SetInt(FindFreePort()));
    HWorkFlowWork* work = Request("S:1 | S:2", "休暇申請");
    Commit();
    EXPECT_EQ(Run(work, "1A "), "-1");
    Commit();
    EXPECT_TRUE(Holds(2, "Handle", work));
    EXPECT_FALSE(workflow.HasChanges());
    const std::string log = ErrorLog();
    EXPECT_EQ(Count(log, "\n"), 2u) << log;
    for (int place : {1, 2})
        EXPECT_NE(log.find("WorkFlowMail Error: UID=" + std::to_string(UID(place)) +
                           ", MID=" + std::to_string(work->GetID()) + ", ErrorCode=1112"),
                  std::string::npos)
            << log;
}

// The notices of the route: a list entry for each user the request comes to
// wait for, the notice history and the removal of the handled step's
// notifications, and the removal of a dismissed request's.
struct NoticeRecord {
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> removedItems;
    std::vector<uint32_t> removedRequests;
    std::vector<HObject*> history;
};
NoticeRecord g_notices;
HDatabase* g_historyStore = nullptr;

TEST_F(WorkFlowHooks, TheRouteLeavesItsNotices)
{
    AlertQueueRecorder recorder;
    g_notices = {};
    g_historyStore = &main;
    HAlertQueueHooks& hooks = GetAlertQueueHooks();
    hooks.removeItemNotifications = [](const char* kind, uint32_t item, uint32_t sub) {
        g_notices.removedItems.emplace_back(kind, item, sub);
    };
    hooks.removeWorkFlowNotifications = [](uint32_t id) { g_notices.removedRequests.push_back(id); };
    hooks.addNoticeHistory = [](const char* kind, uint32_t id, int32_t time) -> HObject* {
        EXPECT_STREQ(kind, "WorkFlow");
        HObject* entry = g_historyStore->CreateObject("Object");
        entry->SetProperty("Item", HValue().SetInt(static_cast<int32_t>(id)));
        entry->SetProperty("Time", HValue().SetInt(time));
        g_notices.history.push_back(entry);
        return entry;
    };
    mailConfig->SetProperty("SMTP", "");  // no mail in this test

    HWorkFlowWork* work = Request("S:1 | D*S:2", "物品購入");
    UpdateReceivers(work);  // already in his Handle box: no second entry
    ASSERT_EQ(g_queue.listEntries.size(), 1u);
    const HInternalAlertData& first = g_queue.listEntries[0].alert;
    const uint32_t step1 = StepAt(work, 0)->GetID();
    const uint32_t step2 = StepAt(work, 1)->GetID();
    EXPECT_EQ(first.itemId, "w-" + std::to_string(work->GetID()) + "-" + std::to_string(step1));
    EXPECT_EQ(first.OID, "0");
    EXPECT_EQ(first.Subject, "稟議書");
    EXPECT_EQ(first.Data, "物品購入");
    EXPECT_EQ(first.CreateorID, UID(8));
    EXPECT_EQ(first.Creator, "申請 8");
    EXPECT_EQ(first.CTime, kSentAt);
    EXPECT_EQ(first.Lines, std::vector<std::string>{"0"});
    EXPECT_EQ(g_queue.listEntries[0].recipients, std::vector<uint32_t>{UID(1)});

    EXPECT_EQ(Run(work, "1A 2A "), "-1 -1");
    ASSERT_EQ(g_queue.listEntries.size(), 2u);
    EXPECT_EQ(g_queue.listEntries[1].alert.itemId, "w-" + std::to_string(work->GetID()) + "-" + std::to_string(step2));
    EXPECT_EQ(g_queue.listEntries[1].alert.Lines, std::vector<std::string>{"1"});
    ASSERT_EQ(g_notices.history.size(), 2u);
    for (HObject* entry : g_notices.history) {
        EXPECT_EQ(entry->GetProperty("WID")->GetDWord(), work->GetID());
        EXPECT_EQ(std::string(entry->GetProperty("Result")->GetString()), "Approve");
        EXPECT_EQ(entry->GetProperty("Time")->GetInt(), system.requestTime);
    }
    EXPECT_TRUE(g_notices.history[0]->GetProperty("Decision")->IsEmpty());
    EXPECT_EQ(g_notices.history[1]->GetProperty("Decision")->GetInt(), 1);
    using Removed = std::tuple<std::string, uint32_t, uint32_t>;
    EXPECT_EQ(g_notices.removedItems, (std::vector<Removed>{{"Workflow", work->GetID(), step1},
                                                            {"Workflow", work->GetID(), step2}}));

    // A sent-back request: the handler who is left dismisses it.
    HWorkFlowWork* back = Request("P:1,2", "研修申請");
    EXPECT_EQ(Run(back, "1B 2D "), "-1 -1");
    EXPECT_EQ(std::string(g_notices.history.back()->GetProperty("Result")->GetString()), "SentBack");
    EXPECT_EQ(g_notices.removedRequests, std::vector<uint32_t>{back->GetID()});
    g_historyStore = nullptr;
}

// The forward setting is the logged-in user's own; its address is one mail
// address of at most 100 bytes.
TEST_F(WorkFlowHooks, TheForwardSettingTakesOneAddress)
{
    const std::string longest = std::string(100 - 11, 'a') + "@example.jp";
    const struct {
        const char* what;
        HObject* user;
        std::string address;
        int code;  // -1 for success
    } cases[] = {
        {"guest", nullptr, "a@example.jp", 10102},
        {"one address", people[2], "other@example.jp", -1},
        {"with a name", people[2], "Other <other@example.jp>", -1},
        {"none", people[2], "", -1},
        {"100 bytes", people[2], longest, -1},
        {"101 bytes", people[2], "a" + longest, 10201},
        {"a list", people[2], "a@example.jp, b@example.jp", 10201},
        {"a header line", people[2], "a@example.jp\r\nBcc: spy@example.net", 10201},
        {"a control character", people[2], "a@exam\x01ple.jp", 10201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Forward(3)->SetProperty("NotifyForwardAddress", "before@example.jp");
        As(c.user);
        const int code = ThrownCode<HToolsException>(
            [&] { SetUserNotifyForward(1, "Other", c.address.c_str()); });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(PropertyText(Forward(3), "NotifyForwardAddress"), c.code == -1 ? c.address : "before@example.jp");
    }
    As(people[2]);
    SetUserNotifyForward(0, "Own", "");
    EXPECT_EQ(Forward(3)->GetProperty("NotifyForward")->GetInt(), 0);
    EXPECT_EQ(PropertyText(Forward(3), "NotifyForwardType"), "Own");
}

// Requests by their "Readable" (the administrator's too), forms and folders
// for every logged-in user, everything else of the store for the
// administrator. In the open manager mode (the default) a manager named
// only by his folder no longer reads the request.
TEST_F(WorkFlowHooks, StoreObjectsAreReadAsTheRequestsAllow)
{
    HTarget* folder = NewFolder("総務", {people[5]});
    HTarget* form = NewForm("経費", folder);
    HWorkFlowWork* work = NewWork(people[7], "S:1", form);
    HObject* entry = Forward(1);
    const struct {
        const char* who;
        HObject* user;
        bool isAdmin;
        bool request, openRequest, definitions, other;
    } cases[] = {
        {"guest", nullptr, false, false, false, false, false},
        {"second user", people[2], false, false, false, true, false},
        {"applicant", people[7], false, true, true, true, false},
        {"handler", people[0], false, true, true, true, false},
        {"folder manager", people[5], false, true, false, true, false},
        {"administrator", people[3], true, true, true, true, true},
    };
    for (bool open : {false, true}) {
        if (open) {
            GetRoot()->RemoveProperty("Authorize");
            SetIds(GetRoot(), "Managers", {});
        } else {
            SetRootManagers({people[5]});
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.who) + (open ? " (open mode)" : ""));
            As(c.user, c.isAdmin);
            EXPECT_EQ(MayReadStoredObject("WorkFlow", work, 0), open ? c.openRequest : c.request);
            EXPECT_EQ(MayReadStoredObject("WorkFlow", form, 0), c.definitions);
            EXPECT_EQ(MayReadStoredObject("WorkFlow", folder, 0), c.definitions);
            EXPECT_EQ(MayReadStoredObject("WorkFlow", entry, 0), c.other);
            EXPECT_EQ(MayReadStoredObject("WorkFlow", GetRoot(), 0), c.other);
        }
    }
}

// WorkFlow/<file id>: by the request that holds the file object and that its
// "WID" names; older file objects without "WID", or one whose "WID" names a
// request that does not hold it, are the administrator's.
TEST_F(WorkFlowHooks, FilesAreReadAsTheirRequestAllows)
{
    HWorkFlowWork* work = NewWork(people[7], "S:1");
    HWorkFlowWork* other = NewWork(people[6], "S:2");
    auto addFile = [&](HWorkFlowWork* owner, HWorkFlowWork* named) {
        HPersist* file = workflow.CreateObject("Object");
        EXPECT_EQ(InterfaceOf<HCollection>(GetChildObject(owner, "Files", IFACE_COLLECTION, "List"))->AddTail(file),
                  1);
        if (named)
            file->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(named->GetID())));
        return std::to_string(file->GetID());
    };
    const std::string owned = addFile(work, work);
    const std::string older = addFile(work, nullptr);
    const std::string misnamed = addFile(other, work);
    const struct {
        const char* who;
        HObject* user;
        bool isAdmin;
        bool owned, older, misnamed;
    } cases[] = {
        {"guest", nullptr, false, false, false, false},
        {"second user", people[2], false, false, false, false},
        {"applicant", people[7], false, true, false, false},
        {"handler", people[0], false, true, false, false},
        {"administrator", people[3], true, true, true, true},
    };
    // The default open manager mode lets nobody else read them.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        As(c.user, c.isAdmin);
        EXPECT_EQ(MayReadWorkFlowFile({"WorkFlow", owned}), c.owned);
        EXPECT_EQ(MayReadWorkFlowFile({"WorkFlow", older}), c.older);
        EXPECT_EQ(MayReadWorkFlowFile({"WorkFlow", misnamed}), c.misnamed);
        EXPECT_EQ(MayReadWorkFlowFile({"WorkFlow", owned, "x"}), c.isAdmin);
        EXPECT_EQ(MayReadWorkFlowFile({"WorkFlow", "0" + owned}), c.isAdmin);
    }
}

}  // namespace
