// Phone memos against a real "Calendar" store: what a memo stores and who
// counts as its writer, the unread counter, the notice and the forwarding
// mail handed to the hooks (and a failing mail that costs nothing), the mail
// texts, the read state others may see, and the forwarding settings.
#include "QVObject/schedule/PhoneMemos.h"

#include <stdexcept>

#include "ScheduleAccessFixture.h"
#include "objects/model/HProperties.h"

namespace {

struct Notice {
    uint32_t recipient;
    uint32_t memoId;
    std::string subject;
    std::string body;
};

// The hooks below capture nothing and work on these variables. They outlive each test, so SetUp
// resets them.
std::vector<Notice> g_notices;
std::vector<HMemoMail> g_mails;
HMemoMailRoute g_route;
std::string g_address;
bool g_mailThrows = false;
bool g_noticeThrows = false;

// A failing notice is recorded before it throws, a failing mail throws before it is recorded. So a
// test with both failing expects one notice and no mail.
HPhoneMemoHooks RecordingHooks()
{
    HPhoneMemoHooks hooks;
    hooks.queueNotice = [](uint32_t recipient, uint32_t memoId, const std::string& subject, const std::string& body) {
        g_notices.push_back({recipient, memoId, subject, body});
        if (g_noticeThrows)
            throw std::runtime_error("queue folder missing");
    };
    hooks.findRoute = [](uint32_t) { return g_route; };
    // The settings' own rule stands in: an address only with the switch on.
    hooks.forwardAddress = [](uint32_t, HObject* entry) {
        return entry->GetProperty("MemoForward")->GetInt() != 0 ? g_address : std::string();
    };
    hooks.sendMail = [](const HMemoMail& mail) {
        if (g_mailThrows)
            throw std::runtime_error("connection refused");
        g_mails.push_back(mail);
        return true;
    };
    return hooks;
}

// The hooks read the variables above when they are called, not when they are installed, so a test
// may change the route, the address or the failures at any time after SetUp.
class PhoneMemos : public ScheduleAccess {
protected:
    void SetUp() override
    {
        ScheduleAccess::SetUp();
        g_notices.clear();
        g_mails.clear();
        g_route = HMemoMailRoute{HMemoMailRoute::kSystem, "system@example.com", false};
        g_address = "bob@mobile.example.jp";
        g_mailThrows = false;
        g_noticeThrows = false;
        SetPhoneMemoHooks(RecordingHooks());
        // Needs the base SetUp to have run. This address is the one expected as the reply address
        // of forwarded mails.
        alice->SetProperty("Mail", "alice@example.com");
        As(alice);
    }
    void TearDown() override
    {
        // Takes the hooks out again, since they are not tied to the fixture and would go on
        // recording in later tests.
        SetPhoneMemoHooks({});
        ScheduleAccess::TearDown();
    }

    void Set(const char* name, const char* text) { parameters.Add(name)->GetValue().SetString(text); }
    // The fixed words of a mail come in as parameters like the memo's own fields. TitleWhom
    // follows the caller's name, and TitleNone is the subject when no caller is given.
    void SetLabels()
    {
        Set("Title", "伝言");
        Set("TitleWhom", "様より");
        Set("TitleNone", "伝言があります");
        Set("TitleTime", "日時");
        Set("TitleTel", "電話");
        Set("TitleMemo", "用件");
        Set("TitleWriter", "受付");
    }
    HObject* Entry(HTarget* user) { return GetCalendarUserData(user->GetID()); }
    // May be null before the user's first memo, so a test that counts earlier memos has to check
    // for it.
    HCollection* Memos(HTarget* user) { return InterfaceOf<HCollection>(Entry(user)->GetObject("Memos")); }
    HObject* Memo(HTarget* user, uint32_t id) { return Memos(user)->GetByID(id); }
    static std::string Text(HObject* object, const char* name) { return object->GetProperty(name)->GetString(); }
    // SetMemoForward takes no user and changes the settings of whoever is logged in, so the user
    // logs in for the call. Alice is logged in again afterwards, as the tests expect her to be the
    // writer.
    void TurnForwardOn(HTarget* user)
    {
        As(user);
        SetMemoForward(1, "Other", g_address.c_str());
        As(alice);
    }
    // A memo to the user, written by the writer, read or not.
    void Leave(HTarget* user, HTarget* writer, bool read)
    {
        // The writer cannot be passed to AddPhoneMemo; it is the logged-in user, so this must come
        // before the call.
        As(writer);
        const uint32_t id = AddPhoneMemo(user->GetID(), parameters);
        if (read)
            Memo(user, id)->SetProperty("Read", 1);
        As(alice);
    }

    HProperties parameters;
};

TEST_F(PhoneMemos, StoresTheMemoWithTheLoggedInUserAsWriter)
{
    Set("Whom", "佐藤");
    Set("Request", "折り返しお願いします");
    Set("Tel", "03-1234-5678");
    Set("Memo", "至急");
    Set("Writer", "受付 山田");
    // LID names carol and Writer is free text. Neither may change the stored UID, which has to be
    // Alice's, the logged-in user's.
    Set("LID", std::to_string(Id(carol)).c_str());
    Set("MemoDate", "da.2026.3.15");
    Set("MemoTime", "tm.9.5.0.0");
    const uint32_t id = AddPhoneMemo(Id(bob), parameters);
    ASSERT_NE(id, 0u);
    HObject* memo = Memo(bob, id);
    for (const char* name : {"Whom", "Request", "Tel", "Memo", "Writer"})
        EXPECT_EQ(Text(memo, name), parameters.Find(name)->GetValue().GetString()) << name;
    EXPECT_EQ(memo->GetProperty("UID")->GetDWord(), Id(alice));
    HDateTime call = HDateTime::None();
    // CTime is a time stamp, so it is turned back into date and time to be compared with 9:05 on
    // 15 March.
    call.SetTimeT(memo->GetProperty("CTime")->GetTimeStamp());
    EXPECT_EQ(call.Compare(At(Day(2026, 3, 15), 9, 5)), 0);
    EXPECT_EQ(Entry(bob)->GetProperty("UnreadMemos")->GetInt(), 1);
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].recipient, Id(bob));
    EXPECT_EQ(g_notices[0].memoId, id);
    EXPECT_TRUE(store.Commit(0));
}

TEST_F(PhoneMemos, CallTimeFallsBackToTheRequestTime)
{
    // No call time at all, a day that does not exist, a date without a time, and text in another
    // form. None may be used in part: 1 March without a time must not turn into midnight of that
    // day.
    struct Case {
        const char* date;
        const char* time;
    } cases[] = {{nullptr, nullptr}, {"da.2026.2.30", "tm.9.0.0.0"}, {"da.2026.3.1", nullptr}, {"tomorrow", "9:00"}};
    for (const Case& c : cases) {
        // Otherwise the date and time of the case before would still be there.
        parameters.DeleteAll();
        if (c.date)
            Set("MemoDate", c.date);
        if (c.time)
            Set("MemoTime", c.time);
        const uint32_t id = AddPhoneMemo(Id(bob), parameters);
        EXPECT_EQ(Memo(bob, id)->GetProperty("CTime")->GetTimeStamp(), system.requestTime) << c.date;
    }
}

TEST_F(PhoneMemos, UnreadCounterWrapsToZero)
{
    // 2147483647 is the largest int32_t, so one more memo starts again at 0 instead of going
    // negative. A counter that is already negative is also set to 0, not raised by one: -5 does
    // not become -4.
    const struct {
        int32_t before;
        int32_t after;
    } cases[] = {{0, 1}, {41, 42}, {2147483646, 2147483647}, {2147483647, 0}, {-5, 0}};
    for (const auto& c : cases) {
        Entry(bob)->SetProperty("UnreadMemos", c.before);
        AddPhoneMemo(Id(bob), parameters);
        EXPECT_EQ(Entry(bob)->GetProperty("UnreadMemos")->GetInt(), c.after) << c.before;
    }
}

TEST_F(PhoneMemos, RefusalsStoreNothing)
{
    // An unknown recipient is answered with 0, not with an exception, and no calendar entry may be
    // left behind for the id.
    EXPECT_EQ(AddPhoneMemo(999999, parameters), 0u);
    EXPECT_EQ(FindCalendarUserEntry(999999), nullptr);
    // A group has an id too, but cannot receive memos.
    EXPECT_EQ(AddPhoneMemo(Id(group), parameters), 0u);
    // With nobody logged in the calls throw instead of returning 0.
    EXPECT_EQ(Code(nullptr, [&] { AddPhoneMemo(Id(bob), parameters); }), 10102);
    EXPECT_EQ(Code(nullptr, [&] { GetMemoReadState(Id(bob)); }), 10102);
    EXPECT_EQ(Code(nullptr, [&] { SetMemoForward(1, "Other", "x@example.com"); }), 10102);
    EXPECT_EQ(Code(nullptr, [&] { SetPrivateMemoUsers(parameters); }), 10102);
    // Being logged in is not enough here, and the code differs from the one for no login.
    // ReadStateOfPrivateMemoUsers makes the same call after As(alice, true) and succeeds.
    EXPECT_EQ(Code(bob, [&] { SetPrivateMemoUsers(parameters); }), 10104);
    EXPECT_TRUE(g_notices.empty());
}

TEST_F(PhoneMemos, MailTexts)
{
    SetLabels();
    // Sunday 15 March 2026, 9:05 in the server's zone.
    HObject* memo = store.CreateObject("Object");
    memo->SetProperty("CTime", HValue().SetTimeStamp(At(Day(2026, 3, 15), 9, 5).GetTimeT()));
    memo->SetProperty("Request", "折り返し");
    memo->SetProperty("Tel", "03-1111-2222");
    memo->SetProperty("Writer", "山田");

    // The short form leaves out the heading, the call time and the writer; the full form has them
    // all. Request and phone number share one line in both.
    HMemoText brief = FormatMemoMail(parameters, memo, false);
    HMemoText full = FormatMemoMail(parameters, memo, true);
    EXPECT_EQ(brief.subject, "伝言があります");
    EXPECT_EQ(full.subject, "伝言 : 伝言があります");
    EXPECT_EQ(brief.body, "折り返し電話 : 03-1111-2222\r\n");
    EXPECT_EQ(full.body, "日時 : 3/15（日） 9:05\r\n\r\n折り返し電話 : 03-1111-2222\r\n\r\n受付 : 山田\r\n");

    memo->SetProperty("Whom", "佐藤");
    memo->SetProperty("Memo", "至急");
    // An empty number must take its label away too, so the request then stands alone on its line.
    memo->SetProperty("Tel", "");
    Set("Whom", "佐藤");
    brief = FormatMemoMail(parameters, memo, false);
    full = FormatMemoMail(parameters, memo, true);
    // In the short form the caller appears in the subject alone; the full form repeats the name as
    // a line of the body.
    EXPECT_EQ(brief.subject, "佐藤様より");
    EXPECT_EQ(full.subject, "伝言 : 佐藤様より");
    EXPECT_EQ(brief.body, "折り返し\r\n用件 : 至急\r\n");
    EXPECT_EQ(full.body, "日時 : 3/15（日） 9:05\r\n\r\n佐藤様より\r\n折り返し\r\n用件 : 至急\r\n\r\n受付 : 山田\r\n");
}

TEST_F(PhoneMemos, ForwardsByMailWhenTheRecipientAsked)
{
    SetLabels();
    TurnForwardOn(bob);
    Set("Whom", "佐藤");
    Set("Request", "折り返し");
    AddPhoneMemo(Id(bob), parameters);
    ASSERT_EQ(g_mails.size(), 1u);
    const HMemoMail& mail = g_mails[0];
    EXPECT_EQ(mail.recipient, Id(bob));
    // The flag and the sender come from the route, here the system one that SetUp chose. The reply
    // address is the writer's, so that an answer reaches the person who took the call.
    EXPECT_TRUE(mail.system);
    EXPECT_EQ(mail.sender, "system@example.com");
    EXPECT_EQ(mail.address, "bob@mobile.example.jp");
    EXPECT_EQ(mail.subject, "伝言 : 佐藤様より");
    EXPECT_EQ(mail.replyTo, "alice@example.com");
    EXPECT_NE(mail.body.find("佐藤様より\r\n折り返し"), std::string::npos);
}

// Whatever keeps the mail from going out, the memo must still be stored and one notice queued.
TEST_F(PhoneMemos, NoMailWithoutSwitchAddressRouteOrAccount)
{
    struct Case {
        const char* what;
        std::function<void()> prepare;
    } cases[] = {
        {"switch absent", [] {}},
        {"switch off", [&] { TurnForwardOn(bob); Entry(bob)->SetProperty("MemoForward", 0); }},
        {"no route", [&] { TurnForwardOn(bob); g_route = {}; }},
        {"no address", [&] { TurnForwardOn(bob); g_address.clear(); }},
        {"suspended", [&] { TurnForwardOn(bob); bob->SetProperty("Suspend", 1); }},
        {"mail fails", [&] { TurnForwardOn(bob); g_mailThrows = true; }},
        {"notice and mail fail", [&] { TurnForwardOn(bob); g_mailThrows = true; g_noticeThrows = true; }},
    };
    for (const Case& c : cases) {
        // The cases share one store, so everything an earlier case changed is put back. The switch
        // is removed, not set to 0, because the first case needs it absent. The memos stay, which
        // is why they are counted before each call.
        g_notices.clear();
        g_route = HMemoMailRoute{HMemoMailRoute::kSystem, "system@example.com", false};
        g_address = "bob@mobile.example.jp";
        g_mailThrows = false;
        g_noticeThrows = false;
        Entry(bob)->RemoveProperty("MemoForward");
        bob->RemoveProperty("Suspend");
        c.prepare();
        const int32_t before = Memos(bob) ? Memos(bob)->GetCount() : 0;
        EXPECT_NE(AddPhoneMemo(Id(bob), parameters), 0u) << c.what;
        EXPECT_TRUE(g_mails.empty()) << c.what;
        EXPECT_EQ(Memos(bob)->GetCount(), before + 1) << c.what;
        EXPECT_EQ(g_notices.size(), 1u) << c.what;
    }
}

TEST_F(PhoneMemos, ReadStateOfPrivateMemoUsers)
{
    EXPECT_STREQ(GetMemoReadState(Id(bob)), "None");
    // Two memos to bob, one unread from carol and one read from alice, so that the answer depends
    // on whose memos are taken into account.
    Leave(bob, carol, false);
    Leave(bob, alice, true);
    As(alice, true);
    Set("UID", std::to_string(Id(bob)).c_str());
    // This id belongs to nobody and must not get into the list.
    Set("uid", "999999");
    ASSERT_EQ(SetPrivateMemoUsers(parameters), 1);
    EXPECT_TRUE(IsPrivateMemoUser(Id(bob)));
    EXPECT_FALSE(IsPrivateMemoUser(999999));

    const struct {
        HTarget* asker;
        const char* state;
    } cases[] = {{bob, "Unread"}, {alice, "Read"}, {carol, "Unread"}};
    // With bob restricted, he still sees his own unread memo, while the others learn about the
    // memos they wrote themselves: alice's is read, carol's is not.
    for (const auto& c : cases) {
        As(c.asker);
        EXPECT_STREQ(GetMemoReadState(Id(bob)), c.state) << c.asker->GetID();
    }
    // This asker has written bob no memo, so the answer is the same as if there were none.
    As(group);
    EXPECT_STREQ(GetMemoReadState(Id(bob)), "None");
    // Without the restriction everybody sees the unread memo.
    As(alice, true);
    // Empty parameters clear the list. Alice, who got "Read" before, now gets "Unread" because
    // carol's memo counts for her as well.
    parameters.DeleteAll();
    SetPrivateMemoUsers(parameters);
    As(alice);
    EXPECT_STREQ(GetMemoReadState(Id(bob)), "Unread");
}

TEST_F(PhoneMemos, ForwardSettings)
{
    const std::string hundred(100, 'a');
    // An address of 100 characters is the longest accepted. With 101 the call throws, and the
    // address stored before stays in place.
    EXPECT_NE(SetMemoForward(1, "Other", hundred.c_str()), 0u);
    EXPECT_EQ(Text(Entry(alice), "MemoForwardAddress"), hundred);
    EXPECT_EQ(Text(Entry(alice), "MemoForwardType"), "Other");
    EXPECT_EQ(Code(alice, [&] { SetMemoForward(1, "Other", (hundred + "b").c_str()); }), 10201);
    EXPECT_EQ(Text(Entry(alice), "MemoForwardAddress"), hundred);

    // The system way works even without an address or the flag, while an account needs to be
    // usable. The switch is checked as well: when off, a working route does not help.
    const struct {
        const char* what;
        HMemoMailRoute route;
        bool on;
        int expected;
    } cases[] = {
        {"system way", {HMemoMailRoute::kSystem, "", false}, true, 1},
        {"usable account", {HMemoMailRoute::kAccount, "a@b", true}, true, 1},
        {"account missing or suspended", {HMemoMailRoute::kAccount, "", false}, true, 0},
        {"no way", {}, true, 0},
        {"switch off", {HMemoMailRoute::kSystem, "", false}, false, 0},
    };
    for (const auto& c : cases) {
        g_route = c.route;
        // Sets the switch directly, so the address stored above stays the same through all the
        // cases.
        Entry(alice)->SetProperty("MemoForward", c.on ? 1 : 0);
        EXPECT_EQ(CanForwardMemos(Id(alice)), c.expected) << c.what;
    }
    EXPECT_EQ(CanForwardMemos(999999), 0);
    As(nullptr);
    EXPECT_EQ(CanForwardMemos(Id(alice)), 0);
}

} // namespace
