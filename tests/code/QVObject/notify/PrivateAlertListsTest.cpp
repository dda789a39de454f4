// The page lists of personal alerts and of unread external notifications:
// every sort against an independent model of its order, reversed walks,
// the row limits and the 499-entry walk of the external list, and that the
// one list of the process never hands one user's entries to another.
#include "QVObject/notify/HPrivateAlerts.h"
#include "QVObject/notify/HPrivateExternalAlerts.h"

#include <algorithm>
#include <cctype>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "AlertStoreFixture.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/ExternalNotify.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Becomes the request time in the fixture's constructor, so entry times given relative to it do
// not depend on the real clock.
constexpr int32_t kNow = 1700000000;

std::vector<uint32_t> Walk(HPrivateAlerts* list)
{
    std::vector<uint32_t> ids;
    for (HIterator* walk = list->GetIterator(); walk->HasNext();)
        ids.push_back(walk->GetNext()->GetID());
    return ids;
}

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class PrivateAlertListsTest : public AlertStoreFixture {
protected:
    PrivateAlertListsTest() { system.requestTime = kNow; }

    uint32_t Store(const char* app, const std::string& oid, const char* creator, const char* subject, int32_t time)
    {
        HInternalAlertData alert = Event(app, "", oid.c_str(), time);
        alert.Creator = creator;
        // Left empty so that the Modifier sort has entries that must fall back to the Creator,
        // unless a test sets it.
        alert.Modifier = "";
        alert.Subject = subject;
        return HAlertLogic::StoreAlert(alert);
    }
    HObject* Alert(uint32_t id) { return HAlertLogic::GetAlerts()->GetByID(id); }
    HPrivateAlerts* Alerts(const char* app, const char* sort, bool reverse = false)
    {
        // The list is one object for the whole process and keeps its settings, so both are set
        // each time; otherwise a reversed walk would carry over into the next call.
        HPrivateAlerts* list = HAlertLogic::GetPrivateAlerts(app);
        list->SetProperty("Sort", HValue().SetString(sort));
        list->SetProperty("Reverse", HValue().SetInt(reverse ? 1 : 0));
        return list;
    }
    uint32_t Post(const std::string& id, int32_t received, const char* name = "sender",
                  const char* app = "Product")
    {
        HNotifyLogic::HExternalNotification data;
        data.appName = app;
        data.uniqueID = id;
        data.name = name;
        // Both times are the same, so the order by receipt is also the order by notification time.
        data.notifyTime = received;
        data.receiveTime = received;
        return HNotifyLogic::PostExternalNotification(data);
    }
    HPrivateExternalAlerts* External(const char* app, int32_t rows = 0, const char* sort = "RTime")
    {
        HPrivateExternalAlerts* list = HAlertLogic::GetPrivateExternalAlerts(app);
        list->SetProperty("Rows", HValue().SetInt(rows));
        list->SetProperty("Sort", HValue().SetString(sort));
        list->SetProperty("Reverse", HValue().SetInt(0));
        // Asked for again once the settings are in place, so that the test sees a list gathered
        // with these rows and this sort.
        HAlertLogic::GetPrivateExternalAlerts(app);
        return list;
    }
    void SetTopPageRows(int32_t rows)
    {
        HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
        GetChildObject(personal, "TopPage", IFACE_TARGET, "Object")->SetProperty("NotifyRows", HValue().SetInt(rows));
    }
};

// Random creators, subjects and times (some missing) sorted by each name;
// the model orders by (has value, value) descending with the gathering
// order for ties, the texts compared in ASCII lower case.
TEST_F(PrivateAlertListsTest, EachSortMatchesAModelOfItsOrder)
{
    // A fixed seed, so that a failure can be repeated.
    std::mt19937 random(7);
    // Chosen for the edge cases: an empty text, "alpha" and "Alpha" that tie without regard to
    // case, and pairs where one text begins another, such as "b" and "beta".
    const char* texts[] = {"", "alpha", "Alpha", "ALPHABET", "beta", "b", "Zeta", "zeta2"};
    for (int i = 0; i < 60; ++i) {
        const uint32_t id = Store("Library", std::to_string(100 + i), texts[random() % 8], texts[random() % 8],
                                  kNow - static_cast<int32_t>(random() % 5));
        HObject* entry = Alert(id);
        // An empty value takes the time stamp away, so the MTime sort must fall back to CTime;
        // where that is emptied as well, the entry has no time at all.
        if (random() % 4 == 0)
            entry->SetProperty("MTime", HValue());
        if (random() % 5 == 0)
            entry->SetProperty("CTime", HValue());
        entry->SetProperty("Modifier", HValue().SetString(texts[random() % 8]));
        entry->SetProperty("Data", HValue().SetString(texts[random() % 8]));
    }
    Commit();
    // "Foo" is no sort name, so the walk shows the order in which the entries were gathered, and
    // that order breaks ties below.
    const std::vector<uint32_t> gathered = Walk(Alerts("Library", "Foo"));
    ASSERT_EQ(gathered.size(), 60u);

    using Key = std::tuple<bool, std::string, int32_t>;
    // Tuples compare from the left, so having a value comes first, then the text, then the time.
    // In descending order entries without a value therefore come last, whatever their other parts
    // are.
    const auto stamp = [&](uint32_t id, const char* name, const char* fallback) -> Key {
        for (const char* field : {name, fallback}) {
            const HValue* value = field ? Alert(id)->GetProperty(field) : nullptr;
            // An emptied property may still be found, so the tag decides whether there is a time.
            if (value && value->GetTag() == HValue::kTimeStamp)
                return {true, "", value->GetTimeStamp()};
        }
        return {false, "", 0};
    };
    const auto text = [&](uint32_t id, const char* name, const char* fallback) -> Key {
        std::string value = Text(Alert(id), name);
        if (value.empty() && fallback)
            value = Text(Alert(id), fallback);
        return {!value.empty(), Lower(value), 0};
    };
    // The spellings "modifier" and "DATA" show that sort names are matched without regard to case.
    const struct {
        const char* sort;
        std::function<Key(uint32_t)> key;
    } sorts[] = {
        {"Creator", [&](uint32_t id) { return text(id, "Creator", nullptr); }},
        {"modifier", [&](uint32_t id) { return text(id, "Modifier", "Creator"); }},
        {"CTime", [&](uint32_t id) { return stamp(id, "CTime", nullptr); }},
        {"MTime", [&](uint32_t id) { return stamp(id, "MTime", "CTime"); }},
        {"Subject", [&](uint32_t id) { return text(id, "Subject", nullptr); }},
        {"DATA", [&](uint32_t id) { return text(id, "Data", nullptr); }},
    };
    for (const auto& sort : sorts) {
        std::vector<uint32_t> expected = gathered;
        // The sort is stable and compares with ">", so entries with equal keys keep their
        // gathering order.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](uint32_t a, uint32_t b) { return sort.key(a) > sort.key(b); });
        EXPECT_EQ(Walk(Alerts("Library", sort.sort)), expected) << sort.sort;
        // Reversing mirrors the whole list, ties included, and is no ascending sort. If a and b
        // tie above c, the list a, b, c becomes c, b, a, where a stable ascending sort would give
        // c, a, b.
        std::vector<uint32_t> reversed(expected.rbegin(), expected.rend());
        EXPECT_EQ(Walk(Alerts("Library", sort.sort, true)), reversed) << sort.sort << " reversed";
    }
}

TEST_F(PrivateAlertListsTest, ReverseWalksFromTheOldestAndCountLoadsTheList)
{
    const uint32_t old = Store("Library", "1", "a", "s", kNow - 100);
    const uint32_t mid = Store("Library", "2", "a", "s", kNow - 50);
    const uint32_t recent = Store("Library", "3", "a", "s", kNow);
    Store("Calendar", "4", "a", "s", kNow);
    HPrivateAlerts* list = Alerts("Library", "MTime");
    // Nothing has walked the list yet, so reading Count must load it. The Calendar entry is not
    // counted.
    EXPECT_EQ(list->GetProperty("Count")->GetInt(), 3);
    EXPECT_EQ(Walk(list), (std::vector<uint32_t>{recent, mid, old}));
    // Takes effect on the next walk without the list being asked for again.
    list->SetProperty("Reverse", 1);
    EXPECT_EQ(Walk(list), (std::vector<uint32_t>{old, mid, recent}));
    EXPECT_EQ(InterfaceOf<HCollection>(list), static_cast<HCollection*>(list));
    EXPECT_EQ(list->GetInterface(IFACE_TARGET), nullptr);
}

TEST_F(PrivateAlertListsTest, AnotherApplicationOrAnotherUserNeverSeesTheEarlierEntries)
{
    Store("Library", "1", "a", "s", kNow);
    Store("Library", "2", "a", "s", kNow);
    HPrivateAlerts* list = Alerts("Library", "MTime");
    EXPECT_EQ(list->GetCount(), 2);

    // The same list object under another application name; a count of 2 here would be Library's
    // entries left over.
    EXPECT_EQ(HAlertLogic::GetPrivateAlerts("NoEntries")->GetCount(), 0) << "no entries left from Library";
    HAlertLogic::GetPrivateAlerts("Library");
    EXPECT_EQ(list->GetCount(), 2);

    // The same process, the list not named again: each user sees their own.
    ActAs(second);
    // The user changes while the list stays loaded, so it must notice this itself and drop the
    // owner's entries. The empty walk checks the same for iteration.
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_TRUE(Walk(list).empty());
    const uint32_t theirs = Store("Library", "9", "b", "s", kNow);
    HAlertLogic::GetPrivateAlerts("Library");
    EXPECT_EQ(Walk(list), std::vector<uint32_t>{theirs});
    ActAs(0);
    EXPECT_EQ(list->GetCount(), 0) << "a guest sees nothing";
    ActAs(owner);
    // Back as the owner, the two entries are found again and the other user's is not among them.
    EXPECT_EQ(list->GetCount(), 2);

    Store("Calendar", "5", "a", "s", kNow);
    HPrivateExternalAlerts* external = External("");
    // Posted after the list was set up, so the list is asked for again before counting. The
    // Calendar alert is a personal one and must not be counted here.
    Post("x", kNow);
    HAlertLogic::GetPrivateExternalAlerts("");
    EXPECT_EQ(external->GetCount(), 1);
    ActAs(second);
    EXPECT_EQ(external->GetCount(), 0);
}

TEST_F(PrivateAlertListsTest, TheExternalRowLimit)
{
    // More entries than the largest limit of 100, so the limit and not the supply sets the count.
    for (int i = 0; i < 120; ++i)
        Post(std::to_string(i), kNow - 1000 + i);
    Commit();
    // Rows wins when it is not zero, then the top page's NotifyRows, and without a top page
    // setting the limit is 5. The value is held between 1 and 100: 7 with Rows 12 gives 12, 500
    // gives 100, and -4 gives 1.
    const struct {
        bool topPage;
        int32_t notifyRows;
        int32_t rows;
        int32_t expected;
    } cases[] = {{false, 0, 0, 5}, {true, 0, 0, 1}, {true, 500, 0, 100}, {true, 7, 0, 7},
                 {true, 7, 12, 12}, {false, 0, 300, 100}, {true, -4, 0, 1}, {false, 0, -4, 1}};
    for (const auto& c : cases) {
        // Takes back the NotifyRows of the case before; the entries were committed and stay.
        Rollback();
        if (c.topPage)
            SetTopPageRows(c.notifyRows);
        EXPECT_EQ(External("", c.rows)->GetCount(), c.expected) << c.notifyRows << " " << c.rows;
    }
}

TEST_F(PrivateAlertListsTest, TheExternalWalkTakesUnreadFromTheNewestAndStopsAfter499)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 600; ++i)
        ids.push_back(Post(std::to_string(i), kNow - 1000 + i));
    Commit();
    // Entry i was received at kNow - 1000 + i, so the last posted is the newest, and reading ids
    // backwards gives the expected walk.
    std::vector<uint32_t> newest(ids.rbegin(), ids.rbegin() + 100);
    EXPECT_EQ(Walk(External("", 100)), newest);
    HObject* second_newest = HNotifyLogic::FindNotify(ids[598]);
    // Index counts from 0 at the newest, so the second newest has 1.
    EXPECT_EQ(second_newest->GetProperty("Index")->GetInt(), 1);

    // Marks entries 599 down to 101 as read, 499 in all. Those from 100 down are still unread but
    // lie beyond the end of the walk.
    for (int i = 599; i >= 101; --i)
        HNotifyLogic::FindNotify(ids[static_cast<size_t>(i)])->SetProperty("Read", HValue().SetInt(1));
    EXPECT_EQ(External("", 100)->GetCount(), 0) << "499 read entries end the walk";
    // An empty value makes the entry unread again. It is the 499th from the newest, the last one
    // the walk reaches.
    HNotifyLogic::FindNotify(ids[101])->SetProperty("Read", HValue());
    EXPECT_EQ(Walk(External("", 100)), std::vector<uint32_t>{ids[101]});
}

TEST_F(PrivateAlertListsTest, TheExternalSortsAndTheApplicationSource)
{
    const uint32_t a = Post("a", kNow - 30, "Bob");
    const uint32_t b = Post("b", kNow - 20, "alice");
    const uint32_t c = Post("c", kNow - 10, "bob");
    const uint32_t d = Post("d", kNow - 5, "", "Other");
    Commit();
    EXPECT_EQ(Walk(External("", 10, "RTime")), (std::vector<uint32_t>{d, c, b, a}));
    // Descending without regard to case: "bob" and "Bob" tie and the later receipt, c, goes first;
    // then alice, and the empty name last.
    EXPECT_EQ(Walk(External("", 10, "Name")), (std::vector<uint32_t>{c, a, b, d})) << "ties: later receipt first";
    EXPECT_EQ(Walk(External("", 10, "AppName")), (std::vector<uint32_t>{c, b, a, d}));
    // Post gives no subject, so nothing sets the entries apart and they stay as walked, newest
    // first.
    EXPECT_EQ(Walk(External("", 10, "Subject")), (std::vector<uint32_t>{d, c, b, a})) << "walking order";
    EXPECT_EQ(Walk(External("Other", 10)), std::vector<uint32_t>{d});
    EXPECT_EQ(External("Nobody", 10)->GetCount(), 0);
}

} // namespace
