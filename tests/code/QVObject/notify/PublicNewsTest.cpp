// The what's-new list of news over a real store: subscribed categories
// merged newest "TimeStamp" first (the category subscribed first on equal
// times), items read since they changed passed over, at most "NewsRows".
#include "QVObject/notify/HPersonalPublicNews.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "../portal/PortalTestSystem.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "QVObject/portal/PortalSubscriptions.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Checks the public news list by filing items into a real store, setting subscriptions, read marks
// and a row setting, and comparing the ids the list yields with those expected. The fixture's
// helpers write through the same objects the tests share: AddNews files an item under a category,
// Read marks it, Subscribe sets the categories, and Listed fetches the list and walks it. State
// builds up within a test, so the order of these calls matters. Three tests use fixed cases, and
// the last runs random steps against a model computed beside the store.
class PublicNewsTest : public PortalStoreTest {
protected:
    // ForgetAll is static and so not tied to one fixture object; calling it at both ends keeps
    // lists from one test out of the next.
    PublicNewsTest() { HWhatsNewList::ForgetAll(); }
    ~PublicNewsTest() override { HWhatsNewList::ForgetAll(); }

    HObject* Personal() { return system.GetObject("Personal"); }
    HObject* PersonalBiz() { return GetChildObject(Personal(), "Biz", IFACE_TARGET, "Object"); }

    // A news item of the category (made when missing) changed at the time.
    uint32_t AddNews(const char* categoryId, int32_t time)
    {
        HObject* news = GetChildObject(Root("Biz"), "News", IFACE_TARGET, "Object");
        auto* categories = InterfaceOf<HMap>(GetChildObject(news, "Categories", IFACE_MAP, "UniqueStringMap"));
        const HValue key = HValue().SetString(categoryId);
        // The category is looked up first, so repeated calls with one id file into the same
        // category instead of adding a second under the same key.
        HObject* category = categories->Lookup(key);
        if (!category) {
            category = dynamic_cast<HObject*>(CreateObjectByClassName("Object", news));
            EXPECT_TRUE(categories->Add(key, category));
        }
        auto* items = InterfaceOf<HCollection>(GetChildObject(news, "Items", IFACE_COLLECTION, "List"));
        HPersist* item = CreateObjectByClassName("Object", dynamic_cast<HObject*>(items));
        EXPECT_TRUE(items->AddTail(item));
        auto* object = dynamic_cast<HObject*>(item);
        object->SetProperty("TimeStamp", HValue().SetTimeStamp(time));
        // The item sits in the shared Items collection and is also filed in its category's
        // relation under its time. That key must equal the "TimeStamp" property set above.
        InterfaceOf<HMap>(GetRelationObject(category, "Messages", RELATION_MAP, "NewsCategory", "TimeStampRelation"))
            ->Add(HValue().SetTimeStamp(time), object);
        return item->GetID();
    }
    static void Subscribe(const std::vector<std::string>& ids) { HBizLogic::SubscribeNews(ids); }
    void Read(uint32_t id, int32_t time)
    {
        // The mark is stored under the item's id, apart from the item itself, and a test may set
        // it more than once for the same id.
        InterfaceOf<HRecord>(GetChildObject(PersonalBiz(), "Read", IFACE_RECORD, "LargeRecord"))
            ->SetValue(id, HValue().SetTimeStamp(time));
    }
    std::vector<uint32_t> Listed()
    {
        // Lists are dropped before each fetch, so changes a test has just made are not judged by a
        // list fetched earlier.
        HWhatsNewList::ForgetAll();
        HPersonalPublicNews* list = HAlertLogic::GetPublicNews();
        std::vector<uint32_t> ids;
        for (HIterator* walk = list->GetIterator(); walk->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(walk->GetNext())->GetID());
        // The reported count must agree with the items actually walked, which covers the row limit
        // and passed-over items in every test that calls Listed.
        EXPECT_EQ(static_cast<int32_t>(ids.size()), list->GetCount());
        return ids;
    }
};

// Base time for the items; the tests depend only on offsets from it.
constexpr int32_t kDay = 1700000000;

TEST_F(PublicNewsTest, RowCountComesFromTheTopPageClampedToTwenty)
{
    struct Case {
        const char* stored;
        size_t expected;
    };
    // The nullptr case must stay first: it leaves "NewsRows" unset, and once a later case stores a
    // value the property stays set. With 30 items filed, "50" yielding 20 shows the clamp and not
    // a shortage of items.
    const Case cases[] = {{nullptr, 5}, {"", 5}, {"0", 0}, {"-2", 0}, {"1", 1}, {"19", 19}, {"50", 20}};
    for (int32_t t = 0; t < 30; ++t)
        AddNews("press", kDay + t);
    Subscribe({"press"});
    for (const Case& c : cases) {
        if (c.stored)
            GetChildObject(Personal(), "TopPage", IFACE_TARGET, "Object")->SetProperty("NewsRows", c.stored);
        EXPECT_EQ(Listed().size(), c.expected) << (c.stored ? c.stored : "(missing)");
    }
}

TEST_F(PublicNewsTest, NewestFirstTheFirstSubscribedOnEqualTimesAndReadItemsPassedOver)
{
    const uint32_t older = AddNews("press", kDay);
    const uint32_t pressTie = AddNews("press", kDay + 20);
    const uint32_t eventsTie = AddNews("events", kDay + 20);
    const uint32_t newest = AddNews("events", kDay + 30);
    // A mark equal to the item's time hides it, while readBefore, marked at kDay + 4 but changed
    // at kDay + 5, stays listed.
    const uint32_t readAtItsTime = AddNews("events", kDay + 10);
    const uint32_t readBefore = AddNews("press", kDay + 5);
    AddNews("other", kDay + 40);
    Read(readAtItsTime, kDay + 10);
    Read(readBefore, kDay + 4);
    // "missing" has no category and "events" is named twice; neither may add rows. The "other"
    // item is the newest of all but is not subscribed. Exactly five items remain, which just fills
    // the default row count.
    Subscribe({"events", "missing", "press", "events"});

    EXPECT_EQ(Listed(), (std::vector<uint32_t>{newest, eventsTie, pressTie, readBefore, older}));
    // Only the two items at kDay + 20 trade places, since subscription order decides nothing but
    // ties.
    Subscribe({"press", "events"});
    EXPECT_EQ(Listed(), (std::vector<uint32_t>{newest, pressTie, eventsTie, readBefore, older}));
}

TEST_F(PublicNewsTest, EachUserGetsTheirOwnSubscriptionAndAGuestNothing)
{
    const uint32_t item = AddNews("press", kDay);
    Subscribe({"press"});
    EXPECT_EQ(Listed(), std::vector<uint32_t>{item});
    // The subscription above was made before switching user, so the administrator has none and
    // must see an empty list.
    ActAs(administrator);
    EXPECT_TRUE(Listed().empty());
    ActAs(0);
    EXPECT_TRUE(Listed().empty());
}

// Random items (times tied within and across categories), read marks,
// subscriptions (repeated and unknown names among them) and row settings:
// after every step the list equals a plain merge of the subscribed
// categories, each walked newest first with the last filed first on equal
// times, the category subscribed first winning ties, read items passed over.
TEST_F(PublicNewsTest, RandomCategoriesMatchTheModel)
{
    // The model's copy of a filed item. Its index in items is its filing order, which the sort
    // below relies on.
    struct Item {
        uint32_t id;
        size_t category;
        int32_t time;
        bool hasRead = false;
        int32_t read = 0;
    };
    const char* const rowSettings[] = {"", "0", "1", "3", "-1", "25"};
    for (const uint32_t seed : {20261220u, 5u, 99u}) {
        // Categories of their own for each seed, and the settings afresh.
        const std::string suffix = std::to_string(seed);
        const std::vector<std::string> names = {"press" + suffix, "events" + suffix, "sales" + suffix, "hr" + suffix};
        std::mt19937 random(seed);
        std::vector<Item> items;
        std::vector<std::string> subscribed;
        Subscribe(subscribed);
        GetChildObject(Personal(), "TopPage", IFACE_TARGET, "Object")->SetProperty("NewsRows", "");
        // Mirrors the stored setting, where an empty string means five rows.
        int32_t rows = 5;
        for (int step = 0; step < 120; ++step) {
            // With no items yet the step must add one, because the read step takes a remainder by
            // items.size(), which would be zero.
            const unsigned kind = items.empty() ? 0 : random() % 6;
            if (kind <= 2) {
                const size_t category = random() % names.size();
                // Only eight distinct times exist, kDay to kDay + 70, so ties are frequent.
                const int32_t time = kDay + static_cast<int32_t>(random() % 8) * 10;
                items.push_back({AddNews(names[category].c_str(), time), category, time});
            } else if (kind == 3) {
                Item& item = items[random() % items.size()];
                item.hasRead = true;
                // The mark falls one before, at, or one after the item's time, so both sides of
                // the comparison are met. A later, lower mark can make a hidden item show again.
                item.read = item.time + static_cast<int32_t>(random() % 3) - 1;
                Read(item.id, item.read);
            } else if (kind == 4) {
                subscribed.clear();
                // Draws zero to five names, so an empty subscription is covered too.
                for (size_t n = random() % 6; n > 0; --n)
                    subscribed.push_back(random() % 5 == 0 ? "missing" : names[random() % names.size()]);
                Subscribe(subscribed);
            } else {
                const char* setting = rowSettings[random() % std::size(rowSettings)];
                GetChildObject(Personal(), "TopPage", IFACE_TARGET, "Object")->SetProperty("NewsRows", setting);
                // The empty string is tested first because std::stoi throws on it. "-1" becomes 0
                // and "25" becomes 20.
                rows = *setting ? std::clamp(std::stoi(setting), 0, 20) : 5;
            }

            // The rank of each category's source: its first subscription.
            std::vector<size_t> rank(names.size(), names.size());
            size_t next = 0;
            for (const std::string& name : subscribed) {
                const size_t category = std::find(names.begin(), names.end(), name) - names.begin();
                const bool hasItems = std::any_of(items.begin(), items.end(),
                                                  [&](const Item& item) { return item.category == category; });
                // An unknown name makes std::find return the end, so category equals names.size();
                // the bound is checked first to keep rank from being read out of range.
                if (category < names.size() && hasItems && rank[category] == names.size())
                    rank[category] = next++;
            }
            // Filing order breaks ties inside a category: the last filed first.
            std::vector<size_t> order;
            for (size_t i = 0; i < items.size(); ++i)
                if (rank[items[i].category] < names.size())
                    order.push_back(i);
            // Time comes first, then category rank, then the higher index, so no two different
            // items compare equal.
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                if (items[a].time != items[b].time)
                    return items[a].time > items[b].time;
                if (items[a].category != items[b].category)
                    return rank[items[a].category] < rank[items[b].category];
                return a > b;
            });
            std::vector<uint32_t> expected;
            // Read items are skipped without using up a row: with three rows and the newest item
            // read, the next three unread ones are expected.
            for (size_t i : order)
                if (static_cast<int32_t>(expected.size()) < rows && !(items[i].hasRead && items[i].read >= items[i].time))
                    expected.push_back(items[i].id);
            // Stops at the first mismatch, as later steps build on the same state; the seed and
            // step identify the sequence to replay.
            ASSERT_EQ(Listed(), expected) << "seed " << seed << " step " << step;
        }
    }
}

} // namespace
