// The oversized mails that receiving lists in "ErrMails", their pruning
// and their deletion on the server, and the new-mail count with its cache,
// against the private Dovecot of the receive tests.
#include "QVObject/mail/MailNewCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MailReceiveFixture.h"
#include "QVObject/mail/MailSettings.h"
#include "objects/model/HContainerList.h"

using namespace mailtest;

namespace {

class MailNewCountTest : public MailReceiveFixture {
protected:
    void SetUp() override
    {
        MailReceiveFixture::SetUp();
        if (IsSkipped())
            return;
        // 1 KB: a message of more is oversized.
        GetMailConfigObject()->SetProperty("ReceiveLimit", 1);
    }

    struct Entry {
        uint32_t id;
        std::string uid;
        uint32_t size;
        uint32_t accountID;
        std::string from;
        std::string subject;
        int32_t stamp;
    };
    std::vector<Entry> ErrorMails()
    {
        std::vector<Entry> out;
        for (HIterator* it = GetErrorMailList()->GetIterator(); it->HasNext();) {
            HObject* e = it->GetNext();
            out.push_back({e->GetID(), e->GetProperty("UID")->GetString(), e->GetProperty("Size")->GetDWord(),
                           e->GetProperty("MailAccountID")->GetDWord(), e->GetProperty("From")->GetString(),
                           e->GetProperty("Subject")->GetString(), e->GetProperty("TimeStamp")->GetTimeStamp()});
        }
        return out;
    }
    // What the server says the message's size is: the maildir file's.
    uint32_t ServerSize(const std::string& uid)
    {
        for (const char* sub : {"/new/", "/cur/"}) {
            for (const auto& entry : fs::directory_iterator(Maildir() + sub))
                if (entry.path().filename().string().rfind(uid, 0) == 0)
                    return static_cast<uint32_t>(fs::file_size(entry.path()));
        }
        return 0;
    }
    int32_t NewMails() { return GetPersonalMailObject()->GetProperty("NewMails")->GetInt(); }
    void Commit()
    {
        Release();
        Reopen();
    }
    int Count(int useCache, int& count)
    {
        return Outcome([&] { count = GetNewMailCount(useCache, 0); });
    }
    int Delete(const std::vector<uint32_t>& ids)
    {
        return Outcome([&] { DeleteErrorMails(ids.data(), static_cast<int>(ids.size())); });
    }
    static std::string Large(const std::string& tag) { return Message(tag, 3000); }
};

TEST_F(MailNewCountTest, AnOversizedMailIsListedOnceWhileItStaysOnTheServer)
{
    Deliver("1.small", Message("small"));
    Deliver("2.large",
            "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.com>\r\nSubject: =?UTF-8?B?5aSn44GN44GE?=\r\n"
            "Date: Tue, 1 Feb 2022 10:00:00 +0900\r\nMessage-Id: <large@example.com>\r\n\r\n" +
                std::string(3000, 'x') + "\r\n");
    ASSERT_EQ(Receive(), 0) << host.ReplyString();
    Commit();
    EXPECT_EQ(Stored().count("small"), 1u);
    EXPECT_EQ(OnServer(), std::set<std::string>{"2.large"});
    EXPECT_EQ(NewMails(), 1);
    std::vector<Entry> listed = ErrorMails();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].uid, "2.large");
    EXPECT_EQ(listed[0].size, ServerSize("2.large"));
    EXPECT_EQ(listed[0].accountID, accountID);
    EXPECT_EQ(listed[0].from, "山田 <yamada@example.com>");
    EXPECT_EQ(listed[0].subject, "大きい");
    EXPECT_EQ(listed[0].stamp, 1643677200);  // 2022-02-01 01:00:00 UTC
    const uint32_t firstID = listed[0].id;

    // Seen again: the entry stays, not listed twice.
    ASSERT_EQ(Receive(), 0);
    Commit();
    listed = ErrorMails();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, firstID);

    // Gone from the server: the next run drops it.
    TakeFromServer("2.large");
    ASSERT_EQ(Receive(), 0);
    Commit();
    EXPECT_TRUE(ErrorMails().empty());
}

TEST_F(MailNewCountTest, ASyncRunListsNoOversizedMailAndDropsTheOldEntries)
{
    Deliver("1.large", Large("large"));
    ASSERT_EQ(Receive(), 0);
    Commit();
    ASSERT_EQ(ErrorMails().size(), 1u);
    ASSERT_EQ(Outcome([] { ReceiveMails(1, 0); }), 0);
    Commit();
    EXPECT_TRUE(ErrorMails().empty());
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.large"});
}

TEST_F(MailNewCountTest, DeletingTakesOnlyTheEntriesThatMatchTheirAccountUidAndSize)
{
    for (const char* uid : {"1.large", "2.large", "3.large", "4.large"})
        Deliver(uid, Large(uid));
    ASSERT_EQ(Receive(), 0);
    Commit();
    std::vector<Entry> listed = ErrorMails();
    ASSERT_EQ(listed.size(), 4u);
    // The second's size changed meanwhile; the third names no account;
    // the fourth is not chosen.
    GetErrorMailList()->GetByID(listed[1].id)->SetProperty("Size", 5);
    GetErrorMailList()->GetByID(listed[2].id)->SetProperty("MailAccountID", 0);
    Commit();
    ASSERT_EQ(Delete({listed[0].id, listed[1].id, listed[2].id, 999999}), 0) << host.ReplyString();
    Commit();
    EXPECT_EQ(OnServer(), (std::set<std::string>{"2.large", "3.large", "4.large"}));
    std::vector<std::string> left;
    for (const Entry& e : ErrorMails())
        left.push_back(e.uid);
    EXPECT_EQ(left, (std::vector<std::string>{"2.large", "3.large", "4.large"}));
    EXPECT_EQ(NewMails(), 3);
}

TEST_F(MailNewCountTest, DeletingWithEveryServerEmptyClearsTheList)
{
    Deliver("1.large", Large("large"));
    ASSERT_EQ(Receive(), 0);
    Commit();
    const std::vector<Entry> listed = ErrorMails();
    ASSERT_EQ(listed.size(), 1u);
    TakeFromServer("1.large");
    GetPersonalMailObject()->SetProperty("NewMails", 4);
    Commit();
    ASSERT_EQ(Delete({listed[0].id}), 0);
    Commit();
    EXPECT_TRUE(ErrorMails().empty());
    EXPECT_EQ(NewMails(), 0);
}

// Ids that name no entry ask no server, so the list and the count stay.
TEST_F(MailNewCountTest, DeletingIdsWithoutAnEntryChangesNothing)
{
    Deliver("1.large", Large("large"));
    ASSERT_EQ(Receive(), 0);
    Commit();
    ASSERT_EQ(ErrorMails().size(), 1u);
    for (const std::vector<uint32_t>& ids : {std::vector<uint32_t>{999999}, std::vector<uint32_t>{}}) {
        ASSERT_EQ(Delete(ids), 0);
        Commit();
        EXPECT_EQ(ErrorMails().size(), 1u);
        EXPECT_EQ(NewMails(), 1);
        EXPECT_EQ(OnServer(), std::set<std::string>{"1.large"});
    }
}

TEST_F(MailNewCountTest, DeletingNeedsALoginAndTheFreeLock)
{
    system.ActAs(0);
    EXPECT_EQ(Delete({1}), 10102);
    system.ActAs(kOwner);
    HReceiveLock held = OpenReceiveLock("Personal", kOwner, 0);
    EXPECT_EQ(Delete({1}), 11301);
    int count = 0;
    EXPECT_EQ(Count(0, count), 11301);
}

TEST_F(MailNewCountTest, TheCountLeavesOutWhatTheAccountKeepsAndIsStored)
{
    SetLeave(1, 0);
    HObject* mail = GetPersonalMailObject();
    mail->SetProperty("MailCheck", 1);
    mail->SetProperty("MailCheckInterval", 10);
    Deliver("1.kept", Message("kept1"));
    Deliver("2.kept", Message("kept2"));
    ASSERT_EQ(Receive(), 0);
    Commit();
    for (const char* uid : {"3.new", "4.new", "5.new"})
        Deliver(uid, Message(uid));
    int count = -1;
    ASSERT_EQ(Count(0, count), 0) << host.ReplyString();
    EXPECT_EQ(count, 3);
    Commit();
    EXPECT_EQ(NewMails(), 3);
    EXPECT_EQ(GetPersonalMailObject()->GetProperty("MailCheckedTime")->GetTimeStamp(), system.now);
    EXPECT_EQ(OnServer().size(), 5u) << "counting takes nothing";
}

TEST_F(MailNewCountTest, TheStoredCountAnswersWhileTheIntervalRuns)
{
    HObject* mail = GetPersonalMailObject();
    mail->SetProperty("MailCheck", 1);
    mail->SetProperty("MailCheckInterval", 10);
    mail->SetProperty("NewMails", 42);
    mail->SetProperty("MailCheckedTime", HValue().SetTimeStamp(system.now));
    Commit();
    Deliver("1.new", Message("new"));
    const int32_t checked = system.now;
    const struct {
        const char* what;
        int32_t now;
        int mailCheck;
        int expected;
    } cases[] = {
        {"at the end of the interval", checked + 600, 1, 42},
        {"one second later", checked + 601, 1, 1},
        {"checking off, however old", checked + 86400 * 30, 0, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GetPersonalMailObject()->SetProperty("NewMails", 42);
        GetPersonalMailObject()->SetProperty("MailCheck", c.mailCheck);
        GetPersonalMailObject()->SetProperty("MailCheckedTime", HValue().SetTimeStamp(checked));
        Commit();
        system.now = c.now;
        int count = -1;
        ASSERT_EQ(Count(1, count), 0);
        EXPECT_EQ(count, c.expected);
        Commit();
    }
}

TEST_F(MailNewCountTest, AnUnreachableServerCountsNothingButIsChecked)
{
    Deliver("1.new", Message("new"));
    GetPersonalMailObject()->SetProperty("MailCheck", 1);
    GetPersonalMailObject()->SetProperty("NewMails", 9);
    FindMailServer(GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord())->SetProperty("POP3Port", 1);
    Commit();
    int count = -1;
    ASSERT_EQ(Count(0, count), 0);
    EXPECT_EQ(count, 0);
    Commit();
    EXPECT_EQ(NewMails(), 0);
    EXPECT_EQ(GetPersonalMailObject()->GetProperty("MailCheckedTime")->GetTimeStamp(), system.now);
}

} // namespace
