// External notifications in a real SQLite store: posting and refreshing by
// key, the pool, the clean-up of a full list by receive day, the system
// and personal switches, the allowed link prefixes with who may change
// them, and that each user's notifications are their own.
#include "QVObject/notify/ExternalNotify.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "AlertStoreFixture.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

using HNotifyLogic::HExternalNotification;

// Posts notifications at times counted from one fixed request time and follows them through the
// named map, the list by receive time, the application's list and the pool. Moving the request
// time forward stands in for waiting, which the clean-up with its pause of 300 seconds needs. The
// tests of the link prefixes pair each refused change with its error code and compare the store
// with a snapshot after a rollback.
constexpr int32_t kNow = 1700000000;  // 2023-11-15 07:13:20 in Tokyo

// The time is written into the subject, so the text tells which post was stored last. The receive
// time lies five seconds after the notify time, so a mix-up of the two shows.
HExternalNotification Notification(const std::string& uniqueID, int32_t time, const std::string& app = "Product")
{
    HExternalNotification data;
    data.appName = app;
    data.appVersion = "1.0";
    data.uniqueID = uniqueID;
    data.url = "https://product.invalid/item";
    data.name = "sender";
    data.subject = "subject " + std::to_string(time);
    data.abstract = "abstract";
    data.notifyTime = time;
    data.receiveTime = time + 5;
    data.iconURL = "https://product.invalid/icon.png";
    data.delay = 0;
    return data;
}

// Gives -1 for a missing object, so that a list that does not exist cannot pass for an empty one.
int32_t CountOf(HObject* object) { return object ? object->GetProperty("Count")->GetInt() : -1; }

class ExternalNotifyTest : public AlertStoreFixture {
protected:
    ExternalNotifyTest() { system.requestTime = kNow; }

    HObject* Named(const std::string& key)
    {
        HValue value;
        value.SetString(key.c_str());
        return InterfaceOf<HMap>(HNotifyLogic::GetNamedNotifys())->Lookup(value);
    }
    void SetPersonal(const char* name, int32_t number)
    {
        HObject* personal = GetChildObject(GetGeneralSystem(), "Personal", IFACE_TARGET, nullptr);
        GetChildObject(personal, "Config", IFACE_TARGET, "Object")->SetProperty(name, HValue().SetInt(number));
    }
};

TEST_F(ExternalNotifyTest, TheKeyIsTheApplicationAndTheUniqueIdOrTheUrlBeforeItsFragment)
{
    const struct {
        const char* app;
        const char* id;
        const char* url;
        const char* key;
    } cases[] = {
        {"App", "42", "https://a/#x", "App-42"},
        {"App", "", "https://a/b#frag#more", "App-https://a/b"},
        {"App", "", "https://a/b", "App-https://a/b"},
        {"App", "", "#only", "App-"},
        {"", "42", "https://a/", ""},
        {"App", "", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HNotifyLogic::MakeNotifyKey(c.app, c.id, c.url), c.key) << c.id << c.url;
}

// A post with a known key returns the existing id in either case. With an equal notify time the
// stored fields stay as they are; only a later one replaces them, the creation time included.
TEST_F(ExternalNotifyTest, PostingAgainChangesNothingUnlessTheNotificationIsNewer)
{
    const uint32_t id = HNotifyLogic::PostExternalNotification(Notification("42", kNow - 100));
    Commit();
    HExternalNotification same = Notification("42", kNow - 100);
    same.subject = "ignored";
    EXPECT_EQ(HNotifyLogic::PostExternalNotification(same), id);
    Commit();
    HObject* notification = HNotifyLogic::FindNotify(id);
    ASSERT_NE(notification, nullptr);
    EXPECT_EQ(Text(notification, "Subject"), "subject " + std::to_string(kNow - 100));

    EXPECT_EQ(HNotifyLogic::PostExternalNotification(Notification("42", kNow - 50)), id);
    Commit();
    notification = HNotifyLogic::FindNotify(id);
    EXPECT_EQ(Text(notification, "Subject"), "subject " + std::to_string(kNow - 50));
    // The second post was made for kNow - 50 and received five seconds later, hence kNow - 45.
    EXPECT_EQ(notification->GetProperty("RTime")->GetTimeStamp(), kNow - 45);
    EXPECT_EQ(notification->GetProperty("CTime")->GetTimeStamp(), kNow - 50);
    EXPECT_EQ(notification->GetProperty("MTime")->GetTimeStamp(), kNow - 50);
    EXPECT_EQ(Text(notification, "Key"), "Product-42");
    EXPECT_EQ(Text(notification, "AppVer"), "1.0");
    EXPECT_EQ(Text(notification, "IconURL"), "https://product.invalid/icon.png");
    // The receive time orders this list, so a refresh has to take the entry out of its old place
    // before adding it in the new one, or it would be counted twice.
    EXPECT_EQ(CountOf(HNotifyLogic::GetNewNotifys()), 1) << "one entry under the new receive time";
    HTarget* application = HNotifyLogic::FindNotifyApplication("Product");
    ASSERT_NE(application, nullptr);
    EXPECT_EQ(Text(application, "Name"), "Product");
    EXPECT_EQ(CountOf(HNotifyLogic::GetAppNewNotifys(application)), 1);
    EXPECT_EQ(HNotifyLogic::GetNotifys()->GetCount(), 1);
}

TEST_F(ExternalNotifyTest, UrlsThatDifferAfterTheFragmentMarkShareOneNotification)
{
    HExternalNotification first = Notification("", kNow - 100);
    first.url = "https://product.invalid/item/7#comment-1";
    HExternalNotification second = Notification("", kNow - 90);
    second.url = "https://product.invalid/item/7#comment-2";
    const uint32_t id = HNotifyLogic::PostExternalNotification(first);
    EXPECT_EQ(HNotifyLogic::PostExternalNotification(second), id);
    // Only the key drops the fragment. The stored URL is the whole one of the latest post, so the
    // link leads to the newer comment.
    EXPECT_EQ(Text(HNotifyLogic::FindNotify(id), "URL"), second.url);
    EXPECT_EQ(Named("Product-https://product.invalid/item/7"), HNotifyLogic::FindNotify(id));
}

TEST_F(ExternalNotifyTest, ANotificationWithoutKeyIsRefusedBeforeAnythingChanges)
{
    HNotifyLogic::PostExternalNotification(Notification("1", kNow));
    Commit();
    StoreSnapshot snapshot(store);
    HExternalNotification keyless = Notification("", kNow);
    keyless.url = "";
    // No rollback stands between the refusal and the comparison, unlike in the prefix tests below.
    EXPECT_EQ(ThrownCode<HServerException>([&] { HNotifyLogic::PostExternalNotification(keyless); }), 502);
    EXPECT_TRUE(snapshot.Unchanged());
}

// Recycling takes a notification out of the named map, the receive list and the application's list
// and moves it from the current collection to the old one. The next posts take the pool in the
// order of recycling, whatever application the entry had: first a, then b, and a new object only
// when the pool is empty.
TEST_F(ExternalNotifyTest, ARecycledNotificationIsUnlinkedAndReusedFirstInFirstOut)
{
    const uint32_t a = HNotifyLogic::PostExternalNotification(Notification("a", kNow - 30));
    const uint32_t b = HNotifyLogic::PostExternalNotification(Notification("b", kNow - 20, "Other"));
    Commit();
    HNotifyLogic::RecycleExternalNotification(InterfaceOf<HTarget>(HNotifyLogic::FindNotify(a)));
    HNotifyLogic::RecycleExternalNotification(InterfaceOf<HTarget>(HNotifyLogic::FindNotify(b)));
    Commit();
    EXPECT_EQ(HNotifyLogic::GetNotifys()->GetCount(), 0);
    EXPECT_EQ(HNotifyLogic::GetOldNotifys()->GetCount(), 2);
    EXPECT_EQ(CountOf(HNotifyLogic::GetNewNotifys()), 0);
    EXPECT_EQ(CountOf(HNotifyLogic::GetNamedNotifys()), 0);
    EXPECT_EQ(CountOf(HNotifyLogic::GetAppNewNotifys(HNotifyLogic::FindNotifyApplication("Other"))), 0);
    EXPECT_EQ(Named("Product-a"), nullptr);

    EXPECT_EQ(HNotifyLogic::PostExternalNotification(Notification("c", kNow)), a);
    EXPECT_EQ(HNotifyLogic::PostExternalNotification(Notification("d", kNow)), b);
    const uint32_t fresh = HNotifyLogic::PostExternalNotification(Notification("e", kNow));
    Commit();
    EXPECT_NE(fresh, a);
    EXPECT_NE(fresh, b);
    // The reused object answers to its new key; nothing of "Product-a" is left in it.
    EXPECT_EQ(Text(HNotifyLogic::FindNotify(a), "Key"), "Product-c");
    EXPECT_EQ(HNotifyLogic::GetOldNotifys()->GetCount(), 0);
    EXPECT_EQ(CountOf(HNotifyLogic::GetNewNotifys()), 3);
}

TEST_F(ExternalNotifyTest, AFullListRecyclesAtMostTenOfTheOldestReceivedBeforeTheRetentionDays)
{
    // 20 received ten days ago, the rest today.
    for (int i = 0; i < 1005; ++i) {
        // The first 20 get rising times ten days back, one second apart, so which of them are
        // oldest is certain. The others lie within the retention of five days that holds without a
        // setting.
        const int32_t time = i < 20 ? kNow - 10 * 86400 + i : kNow - 60;
        HNotifyLogic::PostExternalNotification(Notification(std::to_string(i), time));
    }
    Commit();
    EXPECT_EQ(CountOf(HNotifyLogic::GetNewNotifys()), 1005) << "the first post's clean-up holds for 300 s";

    system.requestTime = kNow + 300;
    // Twenty entries are old enough, but only as many go as bring the list below 1000: 1005 less 6
    // is 999. Exactly 300 seconds after the last clean-up is late enough for the next.
    EXPECT_EQ(HNotifyLogic::CleanUpExternalNotifications(), 6);
    EXPECT_EQ(HNotifyLogic::CleanUpExternalNotifications(), 0) << "again within 300 seconds";
    Commit();
    EXPECT_EQ(CountOf(HNotifyLogic::GetNewNotifys()), 999);
    EXPECT_EQ(HNotifyLogic::GetOldNotifys()->GetCount(), 6);
    // The six removed are those with the smallest receive times, 0 to 5, and number 6 is the first
    // to stay.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Named("Product-" + std::to_string(i)), nullptr) << i;
    EXPECT_NE(Named("Product-6"), nullptr);

    // Longer retention keeps them; a fuller list takes at most ten.
    for (int i = 0; i < 20; ++i)
        HNotifyLogic::PostExternalNotification(Notification("more" + std::to_string(i), kNow - 60));
    system.requestTime = kNow + 600;
    SetPersonal("NotifySaveDays", 20);
    // Ten days old is within twenty days of retention, so a full list alone removes nothing.
    EXPECT_EQ(HNotifyLogic::CleanUpExternalNotifications(), 0);
    system.requestTime = kNow + 900;
    SetPersonal("NotifySaveDays", 0);
    // A setting of 0 means five days again, and 14 old entries are left. Reaching 999 would take
    // 20, so the limit of ten for one call decides.
    EXPECT_EQ(HNotifyLogic::CleanUpExternalNotifications(), 10);
}

// Both switches are on when nothing is stored: the system is closed only by a "DenyUse" other than
// 0, and a user counts as using notifications until turning them off. For the days, zero and
// negative numbers fall back to 5, and from 1 on the stored number holds.
TEST_F(ExternalNotifyTest, TheSwitchesAndTheRetentionDays)
{
    EXPECT_TRUE(HNotifyLogic::IsUsable()) << "without settings";
    HNotifyLogic::GetNotifyConfig()->SetProperty("DenyUse", HValue().SetInt(1));
    EXPECT_FALSE(HNotifyLogic::IsUsable());
    HNotifyLogic::GetNotifyConfig()->SetProperty("DenyUse", HValue().SetInt(0));
    EXPECT_TRUE(HNotifyLogic::IsUsable());

    EXPECT_TRUE(HNotifyLogic::IsUsedByUser());
    HNotifyLogic::SetUseNotify(0);
    EXPECT_FALSE(HNotifyLogic::IsUsedByUser());
    HNotifyLogic::SetUseNotify(1);
    EXPECT_TRUE(HNotifyLogic::IsUsedByUser());

    const struct {
        int32_t stored;
        int32_t days;
    } cases[] = {{0, 5}, {-3, 5}, {1, 1}, {30, 30}};
    for (const auto& c : cases) {
        SetPersonal("NotifySaveDays", c.stored);
        EXPECT_EQ(HNotifyLogic::GetNotifySaveDays(), c.days) << c.stored;
    }
}

TEST_F(ExternalNotifyTest, AllowedPrefixesAreUniqueWithoutRegardToCase)
{
    ActAs(administrator);
    const uint32_t first = HNotifyLogic::AddAllowDomain("https://", "Example.COM");
    const uint32_t other = HNotifyLogic::AddAllowDomain("https://", "other.example");
    Commit();
    EXPECT_NE(first, 0u);
    // The case typed in is kept in the stored text; it is ignored only when prefixes are compared.
    EXPECT_EQ(HNotifyLogic::GetAllowDomainText(
                  InterfaceOf<HCollection>(HNotifyLogic::GetNotifyConfig()->GetObject("AllowDomains"))->GetByID(first)),
              "https://Example.COM");

    const struct {
        std::function<void()> call;
        int code;
    } refusals[] = {
        {[] { HNotifyLogic::AddAllowDomain("HTTPS://", "example.com"); }, 15201},
        {[] { HNotifyLogic::AddAllowDomain("https://", ""); }, 10204},
        {[&] { HNotifyLogic::ModifyAllowDomain(other, "https://", "EXAMPLE.com"); }, 15201},
        {[&] { HNotifyLogic::ModifyAllowDomain(other, "https://", ""); }, 10204},
        {[] { HNotifyLogic::ModifyAllowDomain(999999, "https://", "x"); }, 501},
    };
    StoreSnapshot snapshot(store);
    for (const auto& refusal : refusals) {
        EXPECT_EQ(ThrownCode<HServerException>(refusal.call), refusal.code);
        Rollback();
        EXPECT_TRUE(snapshot.Unchanged()) << refusal.code;
    }
    // An entry is left out of the comparison with itself, or saving a form without changes would
    // be refused as a duplicate.
    EXPECT_TRUE(HNotifyLogic::ModifyAllowDomain(first, "https://", "Example.COM")) << "its own values";
    EXPECT_TRUE(HNotifyLogic::ModifyAllowDomain(first, "http://", "example.com"));
    EXPECT_TRUE(HNotifyLogic::IsAllowDomainUnique("https://", "example.com", 0));
    EXPECT_FALSE(HNotifyLogic::IsAllowDomainUnique("HTTP://", "example.com", 0));
    EXPECT_TRUE(HNotifyLogic::DeleteAllowDomain(first));
    EXPECT_FALSE(HNotifyLogic::DeleteAllowDomain(first));
    Commit();
    EXPECT_TRUE(HNotifyLogic::IsAllowDomainUnique("http://", "example.com", 0));
}

// The stored pair is "https" and "example.com". The pair "http" and "sexample.com" spells the same
// joined text but is another prefix, so uniqueness must be decided field by field.
TEST_F(ExternalNotifyTest, ProtocolAndDomainAreComparedAsTwoFields)
{
    ActAs(administrator);
    HNotifyLogic::AddAllowDomain("https", "example.com");
    Commit();
    // Joined, each pair below would spell "httpsexample.com".
    const struct {
        const char* protocol;
        const char* domain;
        bool unique;
    } cases[] = {
        {"http", "sexample.com", true},
        {"httpsexample.", "com", true},
        {"", "httpsexample.com", true},
        {"HTTPS", "Example.Com", false},
        {"https", "example.com", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HNotifyLogic::IsAllowDomainUnique(c.protocol, c.domain, 0), c.unique) << c.protocol << c.domain;
    // Adding follows the same rule as the question above: the pair is accepted and gets an id.
    EXPECT_NE(HNotifyLogic::AddAllowDomain("http", "sexample.com"), 0u);
}

TEST_F(ExternalNotifyTest, OnlyTheAdministratorInAPostedFormChangesThePrefixes)
{
    ActAs(administrator);
    const uint32_t id = HNotifyLogic::AddAllowDomain("https://", "example.com");
    Commit();
    StoreSnapshot snapshot(store);
    const std::vector<std::function<void()>> changes = {
        [] { HNotifyLogic::AddAllowDomain("https://", "new.example"); },
        [&] { HNotifyLogic::ModifyAllowDomain(id, "https://", "new.example"); },
        [&] { HNotifyLogic::DeleteAllowDomain(id); },
    };
    // Who acts is told apart by code: a guest gets 10102, a signed-in user who is not the
    // administrator 10104, and the administrator outside a posted form 14011. The owner of the
    // personal store has no special right here.
    const struct {
        uint32_t actor;
        bool formPost;
        int code;
    } cases[] = {{0, true, 10102}, {second, true, 10104}, {owner, true, 10104}, {administrator, false, 14011}};
    for (const auto& c : cases) {
        // Adding, changing and deleting are each tried for each actor, since a check missing in
        // one of them would not show in the others.
        for (const auto& change : changes) {
            ActAs(c.actor);
            system.formPost = c.formPost;
            EXPECT_EQ(ThrownCode<HServerException>(change), c.code) << c.actor;
            Rollback();
            EXPECT_TRUE(snapshot.Unchanged()) << c.actor;
        }
    }
    // The last case left this false, and the deletion below has to succeed to show that the prefix
    // was there to be changed.
    system.formPost = true;
    ActAs(administrator);
    EXPECT_TRUE(HNotifyLogic::DeleteAllowDomain(id));
}

TEST_F(ExternalNotifyTest, EachUserPostsAndReadsOnlyTheirOwnNotifications)
{
    const uint32_t mine = HNotifyLogic::PostExternalNotification(Notification("42", kNow));
    Commit();
    StoreSnapshot snapshot(store);
    ActAs(0);
    // Reading is refused to a guest as well as writing: even asking for the switch or for a known
    // id throws, instead of giving a default or null.
    for (const auto& call : std::vector<std::function<void()>>{
             [] { HNotifyLogic::PostExternalNotification(Notification("42", kNow + 1)); },
             [] { HNotifyLogic::CleanUpExternalNotifications(); },
             [] { HNotifyLogic::SetUseNotify(1); },
             [] { HNotifyLogic::IsUsedByUser(); },
             [&] { HNotifyLogic::FindNotify(mine); }})
        EXPECT_EQ(ThrownCode<HServerException>(call), 10102);
    Rollback();
    EXPECT_TRUE(snapshot.Unchanged());

    ActAs(second);
    // For another signed-in user the id is simply unknown, so the answer is null and not an error.
    EXPECT_EQ(HNotifyLogic::FindNotify(mine), nullptr);
    // The key is the same as the owner's and the time is newer, which for the owner would be a
    // refresh. Here it must make a separate notification.
    const uint32_t theirs = HNotifyLogic::PostExternalNotification(Notification("42", kNow + 1));
    EXPECT_NE(theirs, mine);
    Commit();
    ActAs(owner);
    EXPECT_EQ(HNotifyLogic::FindNotify(theirs), nullptr);
    // Still kNow and not kNow + 1, so the other user's post did not touch this one.
    EXPECT_EQ(HNotifyLogic::FindNotify(mine)->GetProperty("CTime")->GetTimeStamp(), kNow);
}

} // namespace
