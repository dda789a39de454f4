// Notification, subscription and read state of the reports: the edge cases
// one by one, then many users acting at random under a moving request
// clock, every user's state compared after each step with a model that
// follows the rules of who is told what.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "QVObject/report/ReportComments.h"
#include "QVObject/report/ReportNotify.h"
#include "ReportTestSupport.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"

namespace {

// What the fake opener answers. True plays a store that is not open yet, false one that is. SetUp
// puts it back to true, so a test that changes it does not affect the next.
bool g_storeClosed = true;

// Reads the flag at each call, so a test can change the answer between two readings of a report.
bool FakeStoreOpener()
{
    return g_storeClosed;
}

class ReportNotifyTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        SetReportStoreOpener(&FakeStoreOpener);
        g_storeClosed = true;
    }
    // The opener is set through a free function and so outlives the fixture. It is reset here so
    // that tests of other fixtures do not run with this fake.
    void TearDown() override { SetReportStoreOpener(nullptr); }

    // Builds the arguments as a request would carry them, one "Notify" entry per user. All texts
    // are made before the first c_str() is taken: a vector that still grows may move its strings,
    // and the pointers into them would dangle.
    static ReportArgs Notify(std::initializer_list<HObject*> users)
    {
        std::vector<std::string> texts;
        for (HObject* user : users)
            texts.push_back(std::to_string(user->GetID()));
        ReportArgValues values;
        for (const std::string& text : texts)
            values.emplace_back("Notify", text.c_str());
        return ReportArgs(values);
    }
    // Writes straight into the report's Subscribes list, past ::Subscribe. No access is checked,
    // nothing is cleaned, and the Notify list and the NTS stamps stay as they are, so a test can
    // set up a follower who may not read the report.
    void Follow(HReport* to, HObject* user)
    {
        auto* list = InterfaceOf<HVector>(GetChildObject(to, "Subscribes", IFACE_VECTOR, "Items"));
        list->Add(IdValue(user->GetID()));
    }
};

// The arguments name the same user twice, under keys of different case, and an id that no user
// has. The lists must still hold him once, in the order of first naming, without the unknown id.
TEST_F(ReportNotifyTest, AddingNotifiesEachNewUserOnceAndPutsTheReportFirstInHisList)
{
    HTarget* third = NewUser("Third");
    HReport* older = NewReport(writer);
    HReport* newer = NewReport(writer);
    const ReportArgs twice{{"Notify", std::to_string(second->GetID()).c_str()},
                           {"notify", std::to_string(second->GetID()).c_str()},
                           {"Notify", "999"},
                           {"Notify", std::to_string(third->GetID()).c_str()}};
    ::AddNotify(older->GetID(), twice);
    // Moves the clock so that the two stamps differ: 1700000000 for the older report, 1700000005
    // for the newer.
    system.requestTime += 5;
    ::AddNotify(newer->GetID(), Notify({second}));
    EXPECT_EQ(Ids(older, "Notify"), (std::vector<uint32_t>{second->GetID(), third->GetID()}));
    EXPECT_EQ(Ids(older, "Subscribes"), (std::vector<uint32_t>{second->GetID(), third->GetID()}));
    EXPECT_EQ(Notified(second), (std::vector<uint32_t>{newer->GetID(), older->GetID()}));
    EXPECT_EQ(Received(second), (std::vector<uint32_t>{newer->GetID(), older->GetID()}));
    EXPECT_EQ(NTS(second, older->GetID()), 1700000000);
    EXPECT_EQ(NTS(second, newer->GetID()), 1700000005);
    // A user already notified is skipped: nothing moves to the front.
    ::AddNotify(older->GetID(), Notify({second}));
    EXPECT_EQ(Received(second), (std::vector<uint32_t>{newer->GetID(), older->GetID()}));
    EXPECT_EQ(Code([&] { ::AddNotify(4242, Notify({second})); }), 501);
}

// The acting user is left out of the notified list and gets no stamp (NTS answers -1), but the
// report still goes into his received list. The two lists therefore follow different rules.
TEST_F(ReportNotifyTest, TheActingUserIsNeverNotifiedOfHisOwnChange)
{
    HReport* made = NewReport(writer);
    ::AddNotify(made->GetID(), Notify({writer, second}));
    EXPECT_TRUE(Notified(writer).empty());
    EXPECT_EQ(NTS(writer, made->GetID()), -1);
    EXPECT_EQ(Received(writer), std::vector<uint32_t>{made->GetID()});
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{made->GetID()});
}

// The clock is not moved between notification and reading, so both carry the same second. The
// clean-up must take that as read; a strict "stamp before reading" would keep the entry forever.
TEST_F(ReportNotifyTest, ANotificationStampedAtTheSecondOfTheReadingIsCleaned)
{
    HReport* made = NewReport(writer);
    ::AddNotify(made->GetID(), Notify({second}));
    As(second);
    MarkRead(made->GetID());
    EXPECT_EQ(Check(second), 1);
    CleanNotifiedData();
    EXPECT_TRUE(Notified(second).empty());
    EXPECT_EQ(NTS(second, made->GetID()), -1);
    EXPECT_EQ(Check(second), 0);
}

// Unsubscribing cleans too, but the report is unread at that point, so the entry stays. The
// reading one second later does not remove it either, as the count is still low. The clean-up
// inside ::Subscribe does, finding stamp 1700000000 not after reading 1700000001.
TEST_F(ReportNotifyTest, AfterUnsubscribingTheNotificationStaysUntilReadAndCleaned)
{
    HReport* made = NewReport(writer);
    ::AddNotify(made->GetID(), Notify({second}));
    As(second);
    Unsubscribe(made->GetID());
    EXPECT_TRUE(Ids(made, "Subscribes").empty());
    EXPECT_FALSE(IsSubscriber(made->GetID(), second->GetID()));
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{made->GetID()});
    system.requestTime += 1;
    MarkRead(made->GetID());
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{made->GetID()});
    ::Subscribe(made->GetID());
    EXPECT_TRUE(Notified(second).empty());
    EXPECT_TRUE(IsSubscriber(made->GetID(), second->GetID()));
}

TEST_F(ReportNotifyTest, TheReadingAfterAHundredCountedOnesCleansOnlyWhenTheStoreIsNotOpenYet)
{
    HReport* made = NewReport(writer);
    ::AddNotify(made->GetID(), Notify({second}));
    As(second);
    // Set directly to spare a hundred readings. The clean-up needs a count above 99 and an opener
    // that answers true. With false, the first reading just counts on to 101.
    GetPersonalReport()->SetProperty("Check", 100);
    g_storeClosed = false;
    MarkRead(made->GetID());
    // Counted: the first reading of the report.
    EXPECT_EQ(Check(second), 101);
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{made->GetID()});
    g_storeClosed = true;
    system.requestTime += 1;
    MarkRead(made->GetID());
    // The clean-up ran before this reading, which is not counted (read
    // after the notification already).
    EXPECT_EQ(Check(second), 0);
    EXPECT_TRUE(Notified(second).empty());
}

// The second reading has no newer stamp to follow, so the count stays at 1. After the notification
// at 1700000003 the last reading, at 1700000000, is older than the stamp, and the next one counts.
TEST_F(ReportNotifyTest, AReadingIsCountedWhenItIsTheFirstOrFollowsANotification)
{
    HReport* made = NewReport(writer);
    As(second);
    MarkRead(made->GetID());
    MarkRead(made->GetID());
    EXPECT_EQ(Check(second), 1);
    // The notification has to come from someone else: a user adding himself gets no stamp, and his
    // next reading would not count.
    As(writer);
    system.requestTime += 3;
    ::AddNotify(made->GetID(), Notify({second}));
    As(second);
    MarkRead(made->GetID());
    EXPECT_EQ(Check(second), 2);
    EXPECT_EQ(Read(second, made->GetID()), 1700000003);
}

TEST_F(ReportNotifyTest, SettingTheSameUsersOnlyStampsTheVersion)
{
    HReport* made = NewReport(writer, true);
    ::AddNotify(made->GetID(), Notify({second}));
    const std::vector<uint32_t> before = Notified(second);
    // Nine seconds on, a stamp wrongly renewed would show as 1700000009 in NTS. Only the report's
    // Version may carry that time.
    system.requestTime += 9;
    EXPECT_TRUE(SetNotify(made->GetID(), Notify({second})));
    EXPECT_EQ(made->GetProperty("Version")->GetTimeStamp(), 1700000009);
    EXPECT_EQ(Notified(second), before);
    EXPECT_EQ(NTS(second, made->GetID()), 1700000000);
}

// Both users are notified of both reports, then both lists are emptied. On the private report,
// second had access through Notify alone and loses subscription, notification, stamp and received
// entry. The member keeps them, since his membership still lets him read.
TEST_F(ReportNotifyTest, AUserDroppedFromAPrivateReportHeSawOnlyThroughNotifyStopsFollowingIt)
{
    HTarget* member = NewUser("Member");
    HReport* closed = NewReport(writer, true);
    AddMember(closed, member);
    HReport* open = NewReport(writer);
    for (HReport* each : {closed, open})
        ::AddNotify(each->GetID(), Notify({second, member}));
    for (HReport* each : {closed, open})
        EXPECT_TRUE(SetNotify(each->GetID(), ReportArgs{}));
    // The private report: the notified-only user goes; the member stays.
    EXPECT_TRUE(Ids(closed, "Notify").empty());
    EXPECT_EQ(Ids(closed, "Subscribes"), std::vector<uint32_t>{member->GetID()});
    EXPECT_EQ(Received(second), std::vector<uint32_t>{open->GetID()});
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{open->GetID()});
    EXPECT_EQ(NTS(second, closed->GetID()), -1);
    EXPECT_EQ(Received(member), (std::vector<uint32_t>{open->GetID(), closed->GetID()}));
    // The public report keeps its subscribers.
    EXPECT_EQ(Ids(open, "Subscribes"), (std::vector<uint32_t>{second->GetID(), member->GetID()}));
}

// The acting user empties the list that gave him access. The first call is allowed, because he
// could read the report when it began, and answers false because he no longer can. The second call
// is refused with 16702.
TEST_F(ReportNotifyTest, SetNotifyAnswersWhetherTheActingUserStillReadsTheReport)
{
    HReport* closed = NewReport(writer, true);
    ::AddNotify(closed->GetID(), Notify({second}));
    As(second);
    EXPECT_FALSE(SetNotify(closed->GetID(), ReportArgs{}));
    EXPECT_EQ(Code([&] { SetNotify(closed->GetID(), ReportArgs{}); }), 16702);
}

TEST_F(ReportNotifyTest, NoUpdateNotifyIsANotificationAfterTheReadingWithoutLaterActivityOfOthers)
{
    HReport* made = NewReport(writer);
    made->SetProperty("MID", writer->GetID());
    made->SetProperty("MTime", static_cast<time_t>(1700000000));
    ::AddNotify(made->GetID(), Notify({second}));
    As(second);
    // Never read.
    EXPECT_FALSE(IsNoUpdateNotify(made->GetID()));
    MarkRead(made->GetID());
    // Read at the second of the notification.
    EXPECT_FALSE(IsNoUpdateNotify(made->GetID()));
    // One state of the report as the reader finds it. The reading itself is fixed at 1700000000,
    // so the times here are before or after it by their last digits.
    struct Case {
        const char* what;
        int32_t notifiedAt;
        int32_t modifiedAt;
        bool modifiedByReader;
        bool subscribed;
        bool expected;
    };
    // The second and third rows differ just in who made the change at 1700000005. Another user's
    // change after the reading is news, so the answer is false; the reader's own change is not, so
    // it stays true.
    const std::vector<Case> cases = {
        {"notified again, no activity since the reading", 1700000010, 1700000000, false, true, true},
        {"notified again, modified by another after the reading", 1700000010, 1700000005, false, true, false},
        {"notified again, modified by the reader himself", 1700000010, 1700000005, true, true, true},
        {"notified again, but not a subscriber", 1700000010, 1700000000, false, false, false},
    };
    for (const Case& c : cases) {
        // ::AddNotify above has already made the reader a subscriber, so each case starts from an
        // empty list and adds him only when the case wants it.
        auto* subscribes = InterfaceOf<HVector>(GetChildObject(made, "Subscribes", IFACE_VECTOR, "Items"));
        subscribes->RemoveAll();
        if (c.subscribed)
            Follow(made, second);
        made->SetProperty("MTime", static_cast<time_t>(c.modifiedAt));
        made->SetProperty("MID", (c.modifiedByReader ? second : writer)->GetID());
        // The stamp is written directly because ::AddNotify skips a user who is already on the
        // Notify list and would leave the old time.
        InterfaceOf<HRecord>(FindUserData(second->GetID())->GetObject("NTS"))
            ->SetValue(made->GetID(), HValue().SetTimeStamp(c.notifiedAt));
        EXPECT_EQ(IsNoUpdateNotify(made->GetID()), c.expected) << c.what;
    }
    EXPECT_FALSE(IsNoUpdateNotify(4242));
}

// A subscription alone gives no access to a private report: IsSubscriber answers false although
// the list names the user. MarkRead refuses an id that no report has with the same 16702, whereas
// ::AddNotify answers 501 for one.
TEST_F(ReportNotifyTest, AReportTheUserMayNotReadIsNeitherReadNorFollowed)
{
    HReport* closed = NewReport(writer, true);
    Follow(closed, second);
    As(second);
    EXPECT_FALSE(IsSubscriber(closed->GetID(), second->GetID()));
    EXPECT_EQ(Code([&] { MarkRead(closed->GetID()); }), 16702);
    EXPECT_EQ(Code([&] { MarkRead(4242); }), 16702);
}

// --- Many users against a model.

struct ModelReport {
    uint32_t id = 0;
    uint32_t writer = 0;
    bool isPrivate = false;
    std::vector<uint32_t> members{};
    std::vector<uint32_t> notify{};
    std::vector<uint32_t> subscribes{};
    uint32_t mid = 0;
    int32_t mtime = 0;
    // The time the activity falls back to when the last comment is deleted.
    int32_t ctime = 0;
    struct Comment {
        uint32_t id;
        uint32_t author;
        int32_t time;
    };
    std::vector<Comment> comments{};  // newest first
};

// What one user is told. Both lists run from the latest to the oldest and are compared with their
// order. A report missing from nts or read corresponds to -1 from the real functions. The count in
// check is that of readings since the last clean-up.
struct ModelUser {
    std::vector<uint32_t> notified;
    std::map<uint32_t, int32_t> nts;
    std::vector<uint32_t> received;
    std::map<uint32_t, int32_t> read;
    int32_t check = 0;
};

template <class T>
bool Holds(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Does nothing when the value is absent, so callers need not look first. Erasing and then
// inserting at the front moves an entry without doubling it.
template <class T>
void Erase(std::vector<T>& list, T value)
{
    std::erase(list, value);
}

// The rules of notification written again from what users are told.
class ReadStateModel {
public:
    std::map<uint32_t, ModelReport> reports;
    // Must hold all users before the first step: the presence of an id here decides whether it
    // names a user. Ids from a request are checked with count() first, as users[u] would create
    // the user.
    std::map<uint32_t, ModelUser> users;
    // Has to be moved together with system.requestTime, or the stamps of the two sides drift
    // apart.
    int32_t now = 0;

    // Subscribers are left out on purpose of the rule: following a report gives no right to read
    // it.
    bool Accessible(const ModelReport& r, uint32_t u) const
    {
        return u == r.writer || Holds(r.notify, u) || Holds(r.members, u);
    }
    bool Readable(const ModelReport& r, uint32_t u) const { return !r.isPrivate || Accessible(r, u); }

    void MarkNotified(uint32_t actor, uint32_t u, uint32_t r)
    {
        if (u == actor)
            return;
        Erase(users[u].notified, r);
        users[u].notified.insert(users[u].notified.begin(), r);
        users[u].nts[r] = now;
    }
    void PutFirst(uint32_t u, uint32_t r)
    {
        Erase(users[u].received, r);
        users[u].received.insert(users[u].received.begin(), r);
    }
    // The time of the last reading and the count are kept. If the user is notified again later,
    // his next reading is still judged against the old one.
    void Drop(ModelReport& r, uint32_t u)
    {
        Erase(r.subscribes, u);
        Erase(users[u].notified, r.id);
        users[u].nts.erase(r.id);
        Erase(users[u].received, r.id);
    }
    // A user already on the Notify list is skipped entirely: no new stamp, no move to the front.
    // One who had subscribed by himself keeps his place in the subscribers.
    void AddOne(uint32_t actor, ModelReport& r, uint32_t u)
    {
        if (!users.count(u) || Holds(r.notify, u))
            return;
        r.notify.push_back(u);
        if (!Holds(r.subscribes, u))
            r.subscribes.push_back(u);
        MarkNotified(actor, u, r.id);
        PutFirst(u, r.id);
    }
    void RemoveOne(ModelReport& r, uint32_t u)
    {
        if (!users.count(u) || !Holds(r.notify, u))
            return;
        // Must come before the access test. Accessible looks at this list too, and with the user
        // still in it nobody would ever be dropped.
        Erase(r.notify, u);
        if (r.isPrivate && !Accessible(r, u))
            Drop(r, u);
    }
    void Clean(uint32_t u)
    {
        ModelUser& user = users[u];
        // Walks a copy, because Erase changes the list during the loop.
        for (uint32_t r : std::vector<uint32_t>(user.notified)) {
            auto read = user.read.find(r);
            const int32_t stamp = user.nts.count(r) ? user.nts[r] : 0;
            if (read != user.read.end() && stamp <= read->second) {
                Erase(user.notified, r);
                user.nts.erase(r);
            }
        }
        // The count starts again even when nothing could be removed.
        user.check = 0;
    }
    // The code of a refusal, -1 when the step is taken.
    int Step(int kind, uint32_t actor, uint32_t r, const std::vector<uint32_t>& named, bool storeClosed)
    {
        ModelReport& report = reports[r];
        // Access is tested once, before anything changes, so a user who removes himself in cases 1
        // or 2 still completes the step. Kinds 6 and 7 are not refused.
        if (kind <= 5 && !Readable(report, actor))
            return 16702;
        switch (kind) {
        case 0:
            for (uint32_t u : named)
                AddOne(actor, report, u);
            break;
        case 1:
            for (uint32_t u : named)
                RemoveOne(report, u);
            break;
        case 2: {
            // Starts with the whole old list and strikes out the users named again; what is left
            // is removed after the additions. With A and B on the list and B, C, C named, A is
            // dropped, C is added once (the second C is already on the list), and B, C remain, B
            // with his old stamp.
            std::vector<uint32_t> dropped = report.notify;
            for (uint32_t u : named) {
                if (!users.count(u))
                    continue;
                if (Holds(report.notify, u))
                    Erase(dropped, u);
                else
                    AddOne(actor, report, u);
            }
            for (uint32_t u : dropped)
                RemoveOne(report, u);
            break;
        }
        case 3:
            if (!Holds(report.subscribes, actor))
                report.subscribes.push_back(actor);
            Clean(actor);
            break;
        case 4:
            Erase(report.subscribes, actor);
            Clean(actor);
            break;
        case 5: {
            ModelUser& user = users[actor];
            int32_t count = user.check;
            // The clean-up must come before the new reading is stored: it judges by earlier
            // readings, and otherwise this report's notification would go at once. With count 100
            // and the store closed, the count ends at 0 or 1; with the store open it becomes 101.
            if (count > 99 && storeClosed) {
                Clean(actor);
                count = 0;
            }
            auto read = user.read.find(r);
            const int32_t stamp = user.nts.count(r) ? user.nts[r] : 0;
            // A reading in the same second as the stamp already covers it, matching the comparison
            // in Clean. After a clean-up the stamp may be gone and counts as 0, so a report read
            // before is not counted again.
            if (read == user.read.end() || read->second < stamp)
                ++count;
            user.read[r] = now;
            user.check = count;
            break;
        }
        case 6:
            Clean(actor);
            break;
        case 7:
            // Someone's activity on the report (a change or a comment).
            report.mid = actor;
            report.mtime = now;
            break;
        }
        return -1;
    }
    // A comment tells every subscriber but its author, and is the report's
    // activity. Its id is set once the real one is known.
    int Comment(uint32_t actor, uint32_t r)
    {
        ModelReport& report = reports[r];
        if (!Readable(report, actor))
            return 16702;
        report.mid = actor;
        report.mtime = now;
        report.comments.insert(report.comments.begin(), {0, actor, now});
        // The author, if he follows the report, gets it first in his received list but no
        // notification, as MarkNotified passes over the actor.
        for (uint32_t u : report.subscribes) {
            MarkNotified(actor, u, r);
            PutFirst(u, r);
        }
        Clean(actor);
        return -1;
    }
    // Deleting the comment at the index (none: an id no comment has) rolls
    // the activity and the subscribers' notification times back.
    int Uncomment(uint32_t actor, uint32_t r, size_t index)
    {
        ModelReport& report = reports[r];
        // The unknown id is tested before the author, so it answers 501 and not 10103. Read access
        // is not tested here: an author who can no longer read the report may still delete his
        // comment.
        if (index >= report.comments.size())
            return 501;
        if (report.comments[index].author != actor)
            return 10103;
        report.comments.erase(report.comments.begin() + static_cast<std::ptrdiff_t>(index));
        const bool any = !report.comments.empty();
        // The newest comment left decides, whichever one was deleted, and a later change made by
        // kind 7 is overwritten as well. With comments at 10 and 20, deleting the second sets the
        // activity to 10 and lowers a stamp of 20 to 10; a stamp of 5 stays. The notified entries
        // remain until a clean-up.
        const int32_t latest = any ? report.comments.front().time : report.ctime;
        for (uint32_t u : report.subscribes) {
            auto stamp = users[u].nts.find(r);
            if (stamp != users[u].nts.end() && stamp->second > latest)
                stamp->second = latest;
        }
        report.mid = any ? report.comments.front().author : report.writer;
        report.mtime = latest;
        return -1;
    }
    bool NoUpdate(uint32_t u, uint32_t r)
    {
        const ModelReport& report = reports[r];
        ModelUser& user = users[u];
        if (!Readable(report, u) || !Holds(report.subscribes, u) || !user.read.count(r) || !user.nts.count(r))
            return false;
        if (user.read[r] >= user.nts[r])
            return false;
        return report.mid == u || user.read[r] >= report.mtime;
    }
};

TEST_F(ReportNotifyTest, ManyUsersActingAtRandomKeepTheStateTheModelExpects)
{
    // A fixed seed makes runs repeat; the variable tries another or replays a failure, whose seed
    // the trace below prints.
    const unsigned seed = std::getenv("QV_MODEL_SEED") ? std::strtoul(std::getenv("QV_MODEL_SEED"), nullptr, 10)
                                                       : 20261220u;
    SCOPED_TRACE("QV_MODEL_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so n must not be 0. The plain remainder is used since the standard fixes
    // the output of mt19937 but not that of its distributions.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    std::vector<HTarget*> people{writer, second, admin};
    while (people.size() < 50)
        people.push_back(NewUser(("User" + std::to_string(people.size())).c_str()));
    std::map<uint32_t, HTarget*> byId;
    ReadStateModel model;
    model.now = system.requestTime;
    for (HTarget* user : people) {
        byId[user->GetID()] = user;
        // The bare subscript is what creates the user's empty entry.
        model.users[user->GetID()];
    }
    std::vector<uint32_t> reportIDs;
    for (int i = 0; i < 8; ++i) {
        HTarget* by = people[pick(6)];
        HReport* made = NewReport(by, i % 2 == 1);
        // The activity is written on both sides at the start, since IsNoUpdateNotify and the
        // roll-back after a deleted comment depend on it.
        made->SetProperty("MID", by->GetID());
        made->SetProperty("MTime", static_cast<time_t>(model.now));
        made->SetProperty("CTime", static_cast<time_t>(model.now));
        ModelReport entry{made->GetID(), by->GetID(), i % 2 == 1};
        entry.mid = by->GetID();
        entry.mtime = model.now;
        entry.ctime = model.now;
        for (int m = pick(3); m > 0; --m) {
            HTarget* member = people[pick(static_cast<int>(people.size()))];
            AddMember(made, member);
            entry.members.push_back(member->GetID());
        }
        model.reports[made->GetID()] = entry;
        reportIDs.push_back(made->GetID());
    }

    for (int step = 0; step < 1500; ++step) {
        // The clock moves in about a third of the steps and by at most two seconds, so many events
        // share a second, where the comparisons of stamp and reading matter most.
        if (pick(3) == 0) {
            system.requestTime += pick(3);
            model.now = system.requestTime;
        }
        // Twelve users act while all fifty can be named, so the actors build up a long history of
        // readings and notifications.
        HTarget* actor = people[pick(people.size() > 12 ? 12 : static_cast<int>(people.size()))];
        const uint32_t reportID = reportIDs[pick(static_cast<int>(reportIDs.size()))];
        const int kind = pick(10);
        std::vector<uint32_t> named;
        ReportArgValues values;
        std::vector<std::string> texts;
        // Keeps the strings in place: at most three are added, so the c_str() pointers in values
        // stay valid.
        texts.reserve(8);
        for (int n = pick(4); n > 0; --n) {
            // Now and then a user id that names nobody.
            const uint32_t id = pick(10) == 0 ? 90000u : people[pick(static_cast<int>(people.size()))]->GetID();
            named.push_back(id);
            values.emplace_back("Notify", texts.emplace_back(std::to_string(id)).c_str());
        }
        const ReportArgs arguments(values);
        g_storeClosed = pick(2) == 0;
        As(actor);
        // Now and then a reader is near the count that cleans.
        if (kind == 5 && pick(4) == 0) {
            // Gives 99, 100 or 101, both sides of the limit: 99 does not clean yet, 100 does.
            const int32_t count = 99 + pick(3);
            GetPersonalReport()->SetProperty("Check", count);
            model.users[actor->GetID()].check = count;
        }
        std::vector<ModelReport::Comment>& comments = model.reports[reportID].comments;
        // Mostly a comment of the actor's own when he has one.
        size_t index = comments.empty() || pick(8) == 0 ? comments.size()
                                                        : static_cast<size_t>(pick(static_cast<int>(comments.size())));
        for (size_t i = 0; i < comments.size() && pick(4) != 0; ++i) {
            if (comments[i].author == actor->GetID())
                index = i;
        }
        // Taken before the model runs, because Uncomment erases the entry. An index equal to the
        // size means no comment and turns into an id that is expected to be unknown.
        const uint32_t commentID = index < comments.size() ? comments[index].id : 999999u;
        const int expected = kind == 8   ? model.Comment(actor->GetID(), reportID)
                             : kind == 9 ? model.Uncomment(actor->GetID(), reportID, index)
                                         : model.Step(kind, actor->GetID(), reportID, named, g_storeClosed);
        const int code = Code([&] {
            switch (kind) {
            case 0: ::AddNotify(reportID, arguments); break;
            case 1: RemoveNotify(reportID, arguments); break;
            case 2: SetNotify(reportID, arguments); break;
            case 3: ::Subscribe(reportID); break;
            case 4: Unsubscribe(reportID); break;
            case 5: MarkRead(reportID); break;
            case 6: CleanNotifiedData(); break;
            case 7: {
                HReport* report = FindReport(reportID);
                report->SetProperty("MID", actor->GetID());
                report->SetProperty("MTime", static_cast<time_t>(system.requestTime));
                break;
            }
            case 8: {
                const uint32_t made = AddComment(reportID, "text", "", 0, {}, {});
                // The model has already put its comment at the front with id 0, and the real id is
                // filled in here for later deletions. A refused AddComment leaves before this
                // line.
                if (!comments.empty())
                    comments.front().id = made;
                break;
            }
            case 9: DeleteComment(reportID, commentID); break;
            }
        });
        // Stops at the first difference, as the two sides would disagree in later steps too.
        ASSERT_EQ(code, expected) << "step " << step << " kind " << kind;
        // Checks all reports and all users, not just those the step named, so that a side effect
        // on someone else shows at the step that caused it.
        for (uint32_t id : reportIDs) {
            HReport* report = FindReport(id);
            ASSERT_EQ(Ids(report, "Notify"), model.reports[id].notify) << "step " << step << " report " << id;
            ASSERT_EQ(Ids(report, "Subscribes"), model.reports[id].subscribes) << "step " << step;
        }
        for (HTarget* user : people) {
            const ModelUser& expect = model.users[user->GetID()];
            ASSERT_EQ(Notified(user), expect.notified) << "step " << step << " user " << user->GetID();
            ASSERT_EQ(Received(user), expect.received) << "step " << step << " user " << user->GetID();
            ASSERT_EQ(Check(user), expect.check) << "step " << step << " user " << user->GetID();
            for (uint32_t id : reportIDs) {
                ASSERT_EQ(NTS(user, id), expect.nts.count(id) ? expect.nts.at(id) : -1) << "step " << step;
                ASSERT_EQ(Read(user, id), expect.read.count(id) ? expect.read.at(id) : -1) << "step " << step;
            }
        }
        // IsNoUpdateNotify takes no user and answers for the acting one, so he is set again before
        // the questions.
        As(actor);
        for (uint32_t id : reportIDs)
            ASSERT_EQ(IsNoUpdateNotify(id), model.NoUpdate(actor->GetID(), id)) << "step " << step << " report " << id;
    }
}

}  // namespace
