// Feeds on a real database store: keys, names, limits, copies, the access
// test, what reads back after a reload, and the design right of changes.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/feeds/HDBFeeds.h"

namespace {

// The fixture keeps one list and one feed named "News" for its tests. Both are pointers into the
// store's objects, so only feedID can be carried over a reload, and Rebind turns it back into
// pointers.
class HDBFeedsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because GetFeeds needs the inner object it prepares.
        DBDesignRightTest::SetUp();
        feeds = GetFeeds(inner);
        feed = feeds->NewFeed();
        feed->SetName(feeds, "News");
        feedID = feed->GetID();
    }
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        feeds = FindFeeds(inner);
        feed = feeds->GetFeed(feedID);
    }
    static std::string Text(HObject* object, const char* name)
    {
        // A property without text gives a null pointer, which std::string must not be built from,
        // so it is read as an empty text.
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }

    HDBFeeds* feeds = nullptr;
    HDBFeed* feed = nullptr;
    uint32_t feedID = 0;
};

TEST_F(HDBFeedsTest, KeysAreRandomLettersAndDigitsThenTheIdAndStay)
{
    std::set<std::string> prefixes;
    for (int i = 0; i < 20; ++i) {
        HDBFeed* made = feeds->NewFeed();
        const std::string key = Text(made, "Key");
        // The match covers the whole key: 33 characters from 0-9 and a-z, then the decimal ID and
        // nothing else. A feed with ID 12 has a key of 35 characters ending in 12.
        EXPECT_TRUE(std::regex_match(key, std::regex("[0-9a-z]{33}" + std::to_string(made->GetID())))) << key;
        prefixes.insert(key.substr(0, 33));
        made->EnsureKey();
        EXPECT_EQ(Text(made, "Key"), key) << "a key is made once";
    }
    // The set drops repeated prefixes, so a size of 20 shows that no two feeds drew the same one.
    EXPECT_EQ(prefixes.size(), 20u);
    const std::string key = Text(feed, "Key");
    CommitAll();
    EXPECT_EQ(Text(feed, "Key"), key);
    EXPECT_EQ(Text(feed, "Name"), "News");
}

TEST_F(HDBFeedsTest, NamesLimitsAndCopies)
{
    HDBFeed* other = feeds->NewFeed();
    EXPECT_EQ(ThrownCode([&] { other->SetName(feeds, "News"); }), 13630);
    // These two bytes begin a three-byte UTF-8 character whose last byte is absent, so the name is
    // refused as malformed text and not as a duplicate.
    EXPECT_EQ(ThrownCode([&] { other->SetName(feeds, "\xe3\x81"); }), 10204);
    EXPECT_EQ(ThrownCode([&] { feed->SetName(feeds, "News"); }), 0) << "its own name";
    // The stored limit is held between 5 and 100: 4 and -3 are raised to 5, 1000 is lowered to
    // 100, and the bounds stay as given.
    struct Case {
        int32_t given, stored;
    } cases[] = {{0, 5}, {4, 5}, {5, 5}, {50, 50}, {100, 100}, {1000, 100}, {-3, 5}};
    for (const Case& c : cases) {
        feed->SetMaxViewItem(c.given);
        EXPECT_EQ(feed->GetProperty("MaxViewItem")->GetInt(), c.stored) << c.given;
    }
    feed->SetMaxViewItem(60);
    feed->SetProperty("Type", "rss");
    feed->SetQID(77);
    feed->SetProperty("ItemTitleFID", 12);
    feed->SetProperty("ItemDescLimit", 200);
    Entry(Grant(feed, HDBBaseAccess::kRead), second, HDBBaseAccess::kAll);
    const std::string otherKey = Text(other, "Key");
    feed->CopyTo(feeds, *other);
    EXPECT_EQ(Text(other, "Name"), "News - 1");
    EXPECT_EQ(Text(other, "Type"), "rss");
    EXPECT_EQ(other->GetProperty("QID")->GetInt(), 77);
    EXPECT_EQ(other->GetProperty("MaxViewItem")->GetInt(), 60);
    EXPECT_EQ(other->GetProperty("ItemTitleFID")->GetInt(), 12);
    EXPECT_EQ(other->GetProperty("ItemDescLimit")->GetInt(), 200);
    EXPECT_EQ(Text(other, "Key"), otherKey) << "the copy keeps its own key";
    EXPECT_TRUE(other->IsAccessRestricted());
    EXPECT_EQ(FindAccess(other)->GetValue(second->GetID())->GetInt(), 15);
    HDBFeed* open = feeds->NewFeed();
    EXPECT_FALSE(open->IsAccessRestricted());
    // A default grant of kAll shuts nobody out, so the feed stays unrestricted, unlike the kRead
    // grant copied above.
    Grant(open, HDBBaseAccess::kAll);
    EXPECT_FALSE(open->IsAccessRestricted());
}

TEST_F(HDBFeedsTest, ListsAreFoundOnlyWhenOfTheirClass)
{
    EXPECT_EQ(FindFeedsByDID(did), feeds);
    EXPECT_EQ(FindFeeds(InnerOf(NewDatabase("Other"))), nullptr);
    EXPECT_EQ(feeds->GetFeed(999999), nullptr);
}

TEST_F(HDBFeedsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    // The target is kept by ID and looked up inside its action, so the pointer is fresh whenever
    // that action runs.
    const uint32_t copyID = feeds->NewFeed()->GetID();
    ExpectDesignRightTable({
        {"NewFeed", [&] { feeds->NewFeed(); }},
        {"SetName", [&] { feed->SetName(feeds, "Renamed"); }},
        {"SetNameText", [&] { feed->SetNameText("Text"); }},
        {"SetQID", [&] { feed->SetQID(5); }},
        {"SetMaxViewItem", [&] { feed->SetMaxViewItem(10); }},
        {"CopyTo", [&] { feed->CopyTo(feeds, *feeds->GetFeed(copyID)); }},
    });
}

} // namespace
