// Schedule notification mails, sent to an aiosmtpd receiver on loopback
// (SmtpReceiver) and read back with Python's email package.
#include "QVObject/schedule/ScheduleNotifyMail.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LoopbackServer.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "ScheduleTestSupport.h"
#include "ServerProcess.h"
#include "TestCertificates.h"
#include "ThrownCode.h"
#include "mailclient/SmtpReceiver.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Builds users and an event in the schedule store, calls the mail functions and checks what a real
// SMTP receiver took in. SetUp fills in sender and server, while the port comes from Serve, so a
// test that expects delivery has to call Serve before it notifies anyone. Member and Occurrence
// provide the recipients and the event, and Received returns the receiver's report, in which Line
// picks out single lines. The mail hooks are set for the whole process, which is why TearDown
// clears them again.
class ScheduleNotifyMailTest : public ScheduleTest {
protected:
    void SetUp() override
    {
        ScheduleTest::SetUp();
        AddNamed("Users", "管理者");
        // The mail settings lie below the calendar's system object, in Config and then MailConfig.
        // The tests change this same object to switch mail off or to point it at another port.
        mailConfig = GetChildObject(GetChildObject(system.GetObject("Calendar")->GetObject("System"), "Config",
                                                   IFACE_TARGET, "Object"),
                                    "MailConfig", IFACE_TARGET, "Object");
        mailConfig->SetProperty("Mail", "schedule@example.jp");
        mailConfig->SetProperty("SMTP", "127.0.0.1");
    }
    void TearDown() override
    {
        receiver.Stop();
        // The company test installs functions that return an object of its own store, so they must
        // not stay in place for the next test.
        SetScheduleMailHooks({});
    }

    // Starts the receiver; false (and the test skips) when it cannot.
    bool Serve(int acceptedMessages = 0)
    {
        // The count goes on to the receiver. Given 1, it stores one message and the mails after it
        // fail, as the test of a failing server shows.
        const bool started = receiver.Start(scratch, certificate, acceptedMessages);
        // The receiver's port is asked for after the start and written to the settings the
        // notifier uses.
        mailConfig->SetProperty("SMTPPort", HValue().SetInt(receiver.Port()));
        return started;
    }
    std::string Received() { return receiver.Received(); }
    int StoredMessages() { return receiver.StoredMessages(); }

    // A user who asked for schedule mail at the address (none: no "Mail").
    uint32_t Member(const std::string& name, const std::string& address, bool forward = true)
    {
        const uint32_t id = AddNamed("Users", name.c_str());
        if (!address.empty())
            User(id)->SetProperty("Mail", address.c_str());
        // The address belongs to the user, but the wish to be notified belongs to the user's
        // calendar data. A member needs both to get mail.
        GetCalendarUserData(id)->SetProperty("NotifyForward", HValue().SetInt(forward ? 1 : 0));
        return id;
    }
    HObject* User(uint32_t id)
    {
        return InterfaceOf<HCollection>(system.GetObject("Users"))->GetByID(id);
    }
    // The event as the day lists it: 13 May 2024, 9:00 to 10:30.
    HObject* Occurrence(std::initializer_list<uint32_t> users, std::initializer_list<uint32_t> facilities,
                        const char* title = "定例会議")
    {
        // Title and participants are set before the event is added, and the result is looked up
        // again through its day. The tests reach the stored event behind this occurrence through
        // its "Inner" object.
        HCalendarEvent* event = NewEvent(users, facilities);
        event->SetProperty("Detail", title);
        const HDate day = Day(2024, 5, 13);
        const uint32_t id = Add(event, SpanArgs(At(day, 9), At(day, 10, 30)));
        return FindCalendarItem(map, DateArg(day), id);
    }
    static std::string Line(const std::string& text, const std::string& start)
    {
        // Finds the first place where the text occurs, even inside a line, and returns from there
        // to the line's end. With no further line break the length becomes huge and substr cuts it
        // at the end of the text. A missing text gives "(none)", which reads well in a failure.
        const size_t at = text.find(start);
        return at == std::string::npos ? "(none)" : text.substr(at, text.find('\n', at) - at);
    }

    HObject* mailConfig = nullptr;
    // Members are built in the order they are declared: the authority needs the base class's
    // scratch directory, and the certificate is issued by the authority.
    TestCertificateAuthority authority{scratch.Path(), "smtp"};
    TestCertificate certificate = authority.Issue("smtp", "localhost");
    SmtpReceiver receiver;
};

TEST_F(ScheduleNotifyMailTest, BodyListsDateTitleMembersFacilitiesMemoAndFiles)
{
    const uint32_t alice = Member("Alice", "alice@example.jp");
    const uint32_t bob = Member("Bob", "bob@example.jp");
    const uint32_t group = AddNamed("Groups", "営業部");
    const uint32_t room = AddNamed("Facilities", "会議室A");
    const uint32_t projector = AddNamed("Facilities", "プロジェクター");
    // The group and the ids 9999 and 8888, for which nothing was created, must leave no trace in
    // the lists, while the remaining names keep the event's order.
    HObject* event = Occurrence({alice, group, 9999, bob}, {room, 8888, projector});
    event->GetObject("Inner")->SetProperty("Memo", "資料を持参\r\n二行目");
    HObject* files = GetChildObject(event->GetObject("Inner"), "AttachFiles", IFACE_COLLECTION, "List");
    for (const char* name : {"議事録.docx", "agenda.pdf"}) {
        HPersist* file = CreateObjectByClassName("Object", files);
        file->SetProperty("FileName", name);
        // The files are added in the order the body must show them: the first beside the label,
        // the second on a line of its own, indented to stand beneath it.
        ASSERT_EQ(InterfaceOf<HCollection>(files)->AddTail(file), 1);
    }
    std::string subject;
    std::string body;
    BuildScheduleMailText(event, subject, body, kScheduleMailModify, false, false, true);
    EXPECT_EQ(subject, "[変更] 定例会議");
    EXPECT_EQ(body, "日時　　: 2024 年 5 月 13 日（月） 9:00 ～ 10:30\r\n"
                    "予定　　:定例会議\r\n"
                    "参加者　:Alice,Bob\r\n"
                    "設備　　:会議室A,プロジェクター\r\n"
                    "メモ　　:\r\n"
                    "資料を持参\r\n二行目\r\n"
                    "ファイル:議事録.docx\r\n"
                    "　　　　 agenda.pdf\r\n");
    // With the second of the three flags set the facilities are left out. The strings still hold
    // the first mail here, so the check below also shows that the body is replaced and not added
    // to.
    BuildScheduleMailText(event, subject, body, kScheduleMailFix, false, true, true);
    EXPECT_EQ(subject, "[確定] 定例会議");
    EXPECT_EQ(body.find("設備"), std::string::npos);
}

TEST_F(ScheduleNotifyMailTest, AddressFollowsTheForwardingSettings)
{
    const uint32_t plain = Member("Plain", "plain@example.jp");
    const uint32_t off = Member("Off", "off@example.jp", false);
    const uint32_t other = Member("Other", "own@example.jp");
    // The type "Other" sends to the address in the calendar data instead of the user's own.
    GetCalendarUserData(other)->SetProperty("NotifyForwardType", "Other");
    GetCalendarUserData(other)->SetProperty("NotifyForwardAddress", "elsewhere@example.jp");
    const uint32_t mobile = Member("Mobile", "desk@example.jp");
    // With NotifySmart set, the address of the "Smart" object is used in place of the one on the
    // user.
    User(mobile)->SetProperty("NotifySmart", HValue().SetInt(1));
    GetChildObject(User(mobile), "Smart", IFACE_TARGET, "Object")->SetProperty("Mail", "phone@example.jp");
    const uint32_t suspended = Member("Suspended", "gone@example.jp");
    User(suspended)->SetProperty("Suspend", HValue().SetInt(1));
    // This user has an address but never asked for schedule mail, so an absent setting has to
    // count as no.
    const uint32_t neverSet = AddNamed("Users", "NeverSet");
    User(neverSet)->SetProperty("Mail", "never@example.jp");
    const struct {
        uint32_t id;
        const char* address;
    } cases[] = {
        {plain, "plain@example.jp"}, {off, ""},         {other, "elsewhere@example.jp"}, {mobile, "phone@example.jp"},
        {suspended, ""},             {neverSet, ""},    {123456, ""},
    };
    // An empty address means no mail. The unknown id 123456 must give the same result rather than
    // an exception.
    for (const auto& c : cases) {
        EXPECT_EQ(GetScheduleNotifyAddress(c.id), c.address) << c.id;
    }
}

TEST_F(ScheduleNotifyMailTest, HundredTwentyMembersGetThreeBlindCopyMails)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    // The list holds 122 ids. The first has no address and the last has forwarding off, which
    // leaves 120 recipients in mails of 50, 50 and 20.
    std::vector<uint32_t> ids{Member("NoAddress", "")};
    for (int i = 0; i < 120; ++i)
        ids.push_back(Member("user" + std::to_string(i), "user" + std::to_string(i) + "@example.jp"));
    ids.push_back(Member("Off", "off@example.jp", false));
    // The ids are one ahead of the names because of the first entry, so these two are user0 and
    // user1. The body names just them, although the mail goes to all 120: participants and
    // recipients are separate lists.
    HObject* event = Occurrence({ids[1], ids[2]}, {}, "週次ミーティング");
    std::vector<std::string> unreached;
    EXPECT_TRUE(NotifyScheduleByMail(ids, event, kScheduleMailEntry, false, false, &unreached));
    EXPECT_TRUE(unreached.empty());
    ASSERT_EQ(StoredMessages(), 3);
    const std::string received = Received();
    std::string firstBatch;
    std::string counts;
    for (int i = 0; i < 50; ++i)
        firstBatch += (i ? "," : "") + std::string("user") + std::to_string(i) + "@example.jp";
    // The first batch is compared in full, which also fixes that recipients keep the order of the
    // ids. For the others the leading 17 characters, up to the blank after the count, are enough.
    EXPECT_EQ(Line(received, "#1 "), "#1 recipients=50 " + firstBatch);
    EXPECT_EQ(Line(received, "#2 ").substr(0, 17), "#2 recipients=50 ");
    EXPECT_EQ(Line(received, "#3 ").substr(0, 17), "#3 recipients=20 ");
    EXPECT_EQ(received.find("off@example.jp"), std::string::npos);
    // The list has no To, Cc or Bcc, so recipients cannot see each other's addresses.
    EXPECT_EQ(Line(received, "headers="), "headers=Content-Transfer-Encoding,Content-Type,Date,From,Message-ID,Mime-Version,Subject,X-Mailer");
    EXPECT_EQ(Line(received, "Subject:"), "Subject: [登録] 週次ミーティング");
    EXPECT_EQ(Line(received, "From:"), "From: schedule@example.jp");
    EXPECT_NE(received.find("body:\n日時　　: 2024 年 5 月 13 日（月） 9:00 ～ 10:30\n予定　　:週次ミーティング\n"
                            "参加者　:user0,user1\n"),
              std::string::npos)
        << received;
}

TEST_F(ScheduleNotifyMailTest, LineBreaksInTheTitleStayInsideTheSubject)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const uint32_t alice = Member("Alice", "alice@example.jp");
    // A bare line break ends a mail header, and what follows would be read as a header of its own.
    // The title must therefore reach the Subject on one line.
    HObject* event = Occurrence({alice}, {}, "会議\r\nBcc: victim@example.com\r\nX-Injected: 1");
    EXPECT_TRUE(NotifyScheduleByMail({alice}, event, kScheduleMailDelete, false, false));
    const std::string received = Received();
    EXPECT_EQ(Line(received, "#1 "), "#1 recipients=1 alice@example.jp");
    // The same header names as for an ordinary title, so neither Bcc nor X-Injected became a
    // header.
    EXPECT_EQ(Line(received, "headers="), "headers=Content-Transfer-Encoding,Content-Type,Date,From,Message-ID,Mime-Version,Subject,X-Mailer");
    // Carriage return and line feed each turn into a blank, hence the two blanks between the
    // parts.
    EXPECT_EQ(Line(received, "Subject:"), "Subject: [削除] 会議  Bcc: victim@example.com  X-Injected: 1");
}

TEST_F(ScheduleNotifyMailTest, RefusedBatchIsReportedAndTheNextOneStillGoesOut)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    std::vector<uint32_t> ids;
    std::string refusedBatch;
    for (int i = 0; i < 60; ++i) {
        const std::string address = (i == 7 ? "refused" : "user") + std::to_string(i) + "@example.jp";
        ids.push_back(Member("user" + std::to_string(i), address));
        if (i < 50)
            refusedBatch += (i ? ", " : "") + address;
    }
    std::vector<std::string> unreached;
    // One refused address makes the call report failure, yet the second batch of 10 is still sent.
    EXPECT_FALSE(NotifyScheduleByMail(ids, Occurrence({ids[0]}, {}), kScheduleMailEntry, false, false, &unreached));
    // The whole batch of 50 counts as unreached and is reported as one string, its addresses
    // joined by a comma and a blank.
    EXPECT_EQ(unreached, std::vector<std::string>{refusedBatch});
    ASSERT_EQ(StoredMessages(), 1);
    // The refused batch was not stored, so the message numbered 1 is the second batch.
    EXPECT_EQ(Line(Received(), "#1 ").substr(0, 17), "#1 recipients=10 ");
}

TEST_F(ScheduleNotifyMailTest, ServerFailureAfterTheFirstBatchIsAFailureNamingTheRest)
{
    if (!Serve(1))
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    std::vector<uint32_t> ids;
    // 110 recipients make batches of 50, 50 and 10; the receiver stores the first and fails from
    // then on.
    for (int i = 0; i < 110; ++i)
        ids.push_back(Member("user" + std::to_string(i), "user" + std::to_string(i) + "@example.jp"));
    std::vector<std::string> unreached;
    EXPECT_FALSE(NotifyScheduleByMail(ids, Occurrence({ids[0]}, {}), kScheduleMailEntry, false, false, &unreached));
    EXPECT_EQ(StoredMessages(), 1);
    // One entry for each batch that did not go out, beginning with user50 and user100. The first
    // batch is not named, as it was delivered.
    ASSERT_EQ(unreached.size(), 2U);
    EXPECT_EQ(unreached[0].substr(0, 19), "user50@example.jp, ");
    EXPECT_EQ(unreached[1], "user100@example.jp, user101@example.jp, user102@example.jp, user103@example.jp, "
                            "user104@example.jp, user105@example.jp, user106@example.jp, user107@example.jp, "
                            "user108@example.jp, user109@example.jp");
}

TEST_F(ScheduleNotifyMailTest, NothingIsSentWhenMailIsOffOrNotSetUp)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const uint32_t alice = Member("Alice", "alice@example.jp");
    const uint32_t nobody = Member("Nobody", "");
    HObject* event = Occurrence({alice}, {});
    const struct {
        const char* name;
        const char* property;
        HValue value;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"schedule mail switched off", "AvailableScheduleMail", HValue().SetInt(0), {alice}},
        {"no SMTP server", "SMTP", HValue().SetString(""), {alice}},
        {"no sender", "Mail", HValue().SetString(""), {alice}},
        {"nobody with an address", nullptr, HValue(), {nobody}},
        {"nobody at all", nullptr, HValue(), {}},
    };
    for (const auto& c : cases) {
        // The old value is copied before it is overwritten and put back after the call, so each
        // case has a single reason for sending nothing. The cases without a property change no
        // setting; there the list of ids is the reason.
        const HValue before = c.property ? *mailConfig->GetProperty(c.property) : HValue();
        if (c.property)
            mailConfig->SetProperty(c.property, c.value);
        EXPECT_FALSE(NotifyScheduleByMail(c.ids, event, kScheduleMailEntry, false, false)) << c.name;
        if (c.property)
            mailConfig->SetProperty(c.property, before);
    }
    EXPECT_EQ(StoredMessages(), 0);
    mailConfig->SetProperty("AvailableScheduleMail", HValue().SetInt(1));
    // The counterpart to the cases above: with the settings back in place the same event is sent,
    // so the zero count was not due to a broken setup. The member without an address is passed
    // over and does not stop the mail to the other.
    EXPECT_TRUE(NotifyScheduleByMail({nobody, alice}, event, kScheduleMailEntry, false, false));
    EXPECT_EQ(Line(Received(), "#1 "), "#1 recipients=1 alice@example.jp");
}

TEST_F(ScheduleNotifyMailTest, UnreachableServerIsAFailure)
{
    const uint32_t alice = Member("Alice", "alice@example.jp");
    // No receiver is started here; the port was free when it was picked, so nothing is expected to
    // answer on it.
    mailConfig->SetProperty("SMTPPort", HValue().SetInt(FindFreePort()));
    std::vector<std::string> unreached;
    EXPECT_FALSE(NotifyScheduleByMail({alice}, Occurrence({alice}, {}), kScheduleMailEntry, false, false, &unreached));
    // The recipients are named as unreached even though no connection was made.
    EXPECT_EQ(unreached, std::vector<std::string>{"alice@example.jp"});
}

// The address book's answers for the company tests: card 77 of book 5,
// which only user ids listed in g_bookReaders may read.
std::vector<uint32_t> g_bookReaders;
// The hooks are plain function pointers and cannot carry state, so the test hands the card, the
// book and the readers over through these globals.
HObject* g_card = nullptr;
uint32_t g_bookId = 0;

// 77 is the number the event carries as its CompanyID, not the card's id in the store.
HObject* FindCard(uint32_t id)
{
    return id == 77 ? g_card : nullptr;
}

// Both the book and the user have to match, so a question about any other book is refused even for
// a listed reader.
bool CanUseBook(uint32_t book, uint32_t user)
{
    return book == g_bookId && std::find(g_bookReaders.begin(), g_bookReaders.end(), user) != g_bookReaders.end();
}

TEST_F(ScheduleNotifyMailTest, CompanyDetailsGoOnlyToThoseWhoMayReadTheAddressBook)
{
    if (!Serve())
        GTEST_SKIP() << "aiosmtpd cannot start: " << receiver.Failure();
    const uint32_t reader = Member("Reader", "reader@example.jp");
    const uint32_t outsider = Member("Outsider", "outsider@example.jp");
    // A card linked to its book as the address book links them.
    auto* root = static_cast<HTarget*>(store.GetRoot());
    auto* card = dynamic_cast<HTarget*>(store.CreateObject("Object"));
    HObject* book = store.CreateObject("Object");
    ASSERT_EQ(root->SetObject("Company", card), 1);
    ASSERT_EQ(root->SetObject("Book", book), 1);
    // FindCard returns nothing but the card, so this relation is what leads from it to the book
    // whose id CanUseBook compares.
    ASSERT_EQ(card->AddRelation("Book", book, "Companies", RELATION_PEER), 1);
    g_card = card;
    g_bookId = book->GetID();
    g_card->SetProperty("Name", "株式会社サンプル");
    g_card->SetProperty("Zip", "100-0001");
    g_card->SetProperty("Address", "東京都千代田区");
    g_card->SetProperty("Tel", "03-0000-0000");
    // Just one of the two members may read the book, so the same event needs two different bodies.
    g_bookReaders = {reader};
    HScheduleMailHooks hooks;
    hooks.findCompanyCard = &FindCard;
    hooks.canUseAddressBook = &CanUseBook;
    SetScheduleMailHooks(hooks);
    HObject* event = Occurrence({reader, outsider}, {});
    event->GetObject("Inner")->SetProperty("CompanyID", HValue().SetInt(77));

    // One call yields two messages, the first to the reader and the second to the outsider,
    // because recipients of one mail share its body.
    EXPECT_TRUE(NotifyScheduleByMail({reader, outsider}, event, kScheduleMailEntry, false, false));
    const std::string received = Received();
    const size_t second = received.find("#2 ");
    ASSERT_NE(second, std::string::npos);
    // The report is cut where the second message starts, so a company name found in one part
    // cannot be taken for the other's.
    const std::string toReader = received.substr(0, second);
    const std::string toOutsider = received.substr(second);
    EXPECT_EQ(Line(toReader, "#1 "), "#1 recipients=1 reader@example.jp");
    EXPECT_NE(toReader.find("会社名　:株式会社サンプル\n郵便番号:100-0001\n住所　　:東京都千代田区\nTel 　　:03-0000-0000\n"),
              std::string::npos);
    EXPECT_EQ(Line(toOutsider, "#2 "), "#2 recipients=1 outsider@example.jp");
    // The outsider is told that there is company information and that it may not be viewed; the
    // name itself must not appear anywhere in that message.
    EXPECT_EQ(Line(toOutsider, "会社"), "会社情報:※この会社情報を閲覧する権限はありません。");
    EXPECT_EQ(toOutsider.find("株式会社サンプル"), std::string::npos);
}

TEST_F(ScheduleNotifyMailTest, ForwardingSettingsAreTheLoggedInUsersOwn)
{
    const uint32_t alice = Member("Alice", "alice@example.jp", false);
    // 89 letters and the 11 characters of "@example.jp" make 100, the longest address accepted;
    // one more letter in front is refused below.
    const std::string hundred = std::string(89, 'a') + "@example.jp";
    ASSERT_EQ(hundred.size(), 100U);
    LogIn(0);
    // With nobody logged in there is no user whose settings could change, and the call ends with
    // code 10102.
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetScheduleNotifyForward(1, "Other", "x@example.jp"); }), 10102);
    LogIn(alice);
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetScheduleNotifyForward(1, "Other", ("b" + hundred).c_str()); }),
              10201);
    // The refused call must leave everything as it was. Alice started with forwarding off, so a
    // flag written before the length check would show here as 1.
    EXPECT_EQ(GetCalendarUserData(alice)->GetProperty("NotifyForward")->GetInt(), 0);
    EXPECT_TRUE(GetCalendarUserData(alice)->GetProperty("NotifyForwardAddress")->IsEmpty());
    SetScheduleNotifyForward(1, "Other", hundred.c_str());
    EXPECT_EQ(GetScheduleNotifyAddress(alice), hundred);
    // Going back to "Own" brings back the user's own address in place of the 100-character one.
    SetScheduleNotifyForward(1, "Own", "");
    EXPECT_EQ(GetScheduleNotifyAddress(alice), "alice@example.jp");
}

} // namespace
