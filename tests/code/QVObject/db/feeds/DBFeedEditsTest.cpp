// Feed operations on real stores: settings from the edit page, copies and
// deletions, the fields a feed may take its items from, whether a feed can
// be published, its readers' address (with a key no log file keeps), and
// the design right of every change.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "db/SharedQueryTestSupport.h"
#include "db/DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/comments/DBRecordCommentLogic.h"
#include "QVObject/db/feeds/DBFeedEdits.h"
#include "QVObject/db/feeds/HDBFeeds.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/relations/DBRelations.h"
#include "QVObject/db/search/DBQuery.h"
#include "TXTools/files/Environment.h"
#include "TXTools/logs/HLogger.h"
#include "objects/model/HProperties.h"
#include "objects/shell/HGeneralServer.h"

namespace fs = std::filesystem;

namespace {

class FeedServer : public HGeneralServer {
public:
    const char* GetConfiguredBaseURL() override { return "https://groupware.example/"; }
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// Gives each test one field of every listed type in the database did, found again through ids by
// its type name. Stores, users and the change counts come from DBDesignRightTest.
class DBFeedEditsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        DBDesignRightTest::SetUp();
        SetServer(&server);
        for (const char* type : {"String", "Text", "Number", "URL", "Boolean", "Image", "DateTime", "Date",
                                 "Relation", "AppFile", "CountButton"})
            ids[type] = NewField(type)->GetID();
    }
    void TearDown() override
    {
        // The server is a member of this fixture and is destroyed with it, so the pointer handed
        // over in SetUp is taken back first.
        SetServer(nullptr);
        DBDesignRightTest::TearDown();
    }
    // Builds the posted form of an edit page. The page stays owned by the fixture, and since the
    // vector holds pointers, an earlier reference stays valid when a later call makes the vector
    // grow.
    HProperties& Page(std::initializer_list<std::pair<const char*, const char*>> answers)
    {
        pages.push_back(std::make_unique<HProperties>());
        for (const auto& [name, value] : answers)
            pages.back()->Add(name)->GetValue().SetString(value);
        return *pages.back();
    }
    // Returns a temporary, so its c_str() may be used within one statement only, as in
    // AddFeed(did, Page(...)). A type missing from SetUp's list makes at() throw, where ids[...]
    // would quietly give field id 0.
    std::string Id(const char* type) { return std::to_string(ids.at(type)); }
    // Looks the feed up anew at each call. FindFeeds gives null for a database that has never had
    // a feed, so an AddFeed has to come first.
    HDBFeed* Feed(uint32_t id) { return FindFeeds(inner)->GetFeed(id); }
    static std::string Text(HObject* object, const char* name)
    {
        // A property without text may give null, from which no std::string can be built; it counts
        // as empty here. The property itself has to exist.
        const char* text = object->GetProperty(name)->GetText();
        return text ? text : "";
    }

    FeedServer server;
    std::map<std::string, uint32_t> ids;
    std::vector<std::unique_ptr<HProperties>> pages;
};

TEST_F(DBFeedEditsTest, TheEditPageSetsEverySettingAndARefusalChangesNothing)
{
    const uint32_t qid = GetOrCreateQueries(inner)->NewQuery()->GetID();
    const std::string query = std::to_string(qid);
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}, {"Type", "record"}, {"HomepageURL", "https://x"},
                                             {"Desc", "d"}, {"QID", query.c_str()}, {"ItemTitleFID", Id("String").c_str()},
                                             {"ItemMTimeFID", Id("DateTime").c_str()}, {"ItemDescFID", "Comment"},
                                             {"ItemDescLimit", "80"}, {"MaxViewItem", "500"}}));
    CommitAll();
    HDBFeed* stored = Feed(feed);
    EXPECT_EQ(Text(stored, "Name"), "News");
    EXPECT_EQ(Text(stored, "HomepageURL"), "https://x");
    EXPECT_EQ(stored->GetProperty("QID")->GetDWord(), qid);
    EXPECT_EQ(stored->GetProperty("ItemTitleFID")->GetTag(), HValue::kInteger) << "a field id is a number";
    EXPECT_EQ(stored->GetProperty("ItemTitleFID")->GetDWord(), ids["String"]);
    // This setting takes a word as well as a field id: "Comment" stays text, while the digits
    // posted for ItemTitleFID became an integer.
    EXPECT_EQ(Text(stored, "ItemDescFID"), "Comment");
    EXPECT_EQ(stored->GetProperty("ItemDescLimit")->GetInt(), 80);
    // The page asked for 500 and 100 is stored: too large a number is cut down to the limit, not
    // refused, while the 80 above is kept as posted.
    EXPECT_EQ(stored->GetProperty("MaxViewItem")->GetInt(), 100);
    EXPECT_TRUE(IsIndexedField(FindField(inner, ids["DateTime"]))) << "the time field gets its index";

    const uint32_t other = AddFeed(did, Page({{"Name", "Other"}, {"ItemMTimeFID", "m"}}));
    // Shared with second alone, unlike the query made at the top, which the first page could name
    // without being refused.
    const std::string theirsID = std::to_string(NewQuerySharedWith(inner, {second})->GetID());
    // Commits the preparations, so that no pending work of theirs is counted as a change made by a
    // refused call.
    CommitAll();
    // The braced lists live as long as the array, but they hold bare pointers. That is why
    // theirsID is a named string: the text of a temporary would be gone before the loop reads it.
    struct Case {
        const char* what;
        uint32_t feed;
        std::initializer_list<std::pair<const char*, const char*>> page;
        int code;
    } refused[] = {
        {"a name another feed has", other, {{"Name", "News"}, {"Type", "url"}}, 13630},
        {"a name that is not UTF-8", other, {{"Name", "\xe3\x81"}, {"Type", "url"}}, 10204},
        {"a time field that is gone", other, {{"Name", "Other"}, {"ItemMTimeFID", "999999"}, {"Type", "url"}}, 501},
        {"a feed that is gone", 999999, {{"Name", "X"}}, 501},
        {"a query not shared with him", other, {{"Name", "Renamed"}, {"QID", theirsID.c_str()}}, 13741},
    };
    for (const Case& c : refused) {
        const std::vector<uint64_t> before = ChangeCounts();
        EXPECT_EQ(ThrownCode([&] { ModifyFeed(did, c.feed, Page(c.page)); }), c.code) << c.what;
        // A refusal concerns the page as a whole. In the last row the name "Renamed" would be
        // acceptable by itself, yet it must not be stored when the query is refused.
        EXPECT_FALSE(AnyStoreChanged(before)) << c.what;
    }
    // The search for a feed of the same name has to pass over the feed being changed; otherwise no
    // page could be saved without renaming its feed.
    EXPECT_EQ(ThrownCode([&] { ModifyFeed(did, feed, Page({{"Name", "News"}, {"ItemMTimeFID", "c"}})); }), 0)
        << "its own name";
}

// A new feed whose settings are refused is taken off the list again, so
// that no feed without a name stays behind.
TEST_F(DBFeedEditsTest, ARefusedNewFeedLeavesNoFeedBehind)
{
    AddFeed(did, Page({{"Name", "News"}, {"ItemMTimeFID", "m"}}));
    const struct {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> page;
        int code;
    } refused[] = {
        {"a name another feed has", {{"Name", "News"}, {"ItemMTimeFID", "m"}}, 13630},
        {"a name that is not UTF-8", {{"Name", "\xe3\x81"}}, 10204},
        {"a time field that is gone", {{"Name", "Later"}, {"ItemMTimeFID", "999999"}}, 501},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(ThrownCode([&] { AddFeed(did, Page(c.page)); }), c.code) << c.what;
        // Only "News" may be on the list after each refusal.
        EXPECT_EQ(FindFeeds(inner)->GetCount(), 1) << c.what;
    }
    // The last refused page used this same name. Had its feed stayed on the list, "Later" would
    // now be taken and this call would fail with 13630.
    EXPECT_NE(AddFeed(did, Page({{"Name", "Later"}, {"ItemMTimeFID", "c"}})), 0u);
    EXPECT_EQ(FindFeeds(inner)->GetCount(), 2);
}

TEST_F(DBFeedEditsTest, CopiesAndDeletions)
{
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}, {"Type", "url"}, {"ItemURLFID", Id("URL").c_str()}}));
    const uint32_t copy = CopyFeed(did, feed);
    // Names are unique within a database, so the copy can't keep "News" and gets a number after
    // it.
    EXPECT_EQ(Text(Feed(copy), "Name"), "News - 1");
    EXPECT_EQ(Feed(copy)->GetProperty("ItemURLFID")->GetDWord(), ids["URL"]);
    EXPECT_NE(Text(Feed(copy), "Key"), Text(Feed(feed), "Key")) << "a copy has its own key";
    EXPECT_EQ(ThrownCode([&] { CopyFeed(did, 999999); }), 501);
    DeleteFeed(did, copy);
    // Deleting an unknown feed is passed over in silence where the database has feeds, although
    // CopyFeed throws 501 for the same id. A database with no feeds at all, as below, answers 501
    // to a deletion too.
    DeleteFeed(did, 999999);
    EXPECT_EQ(FindFeeds(inner)->GetCount(), 1);
    const uint32_t bare = NewDatabase("Bare")->GetID();
    // Gives owner the design right on the new database, so that the next calls are answered by the
    // lack of feeds and not by a lack of rights.
    Entry(Grant(FindDatabase(bare), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    EXPECT_EQ(ThrownCode([&] { DeleteFeed(bare, 1); }), 501);
    EXPECT_EQ(ThrownCode([&] { SetFeedAccess(bare, 1, Page({{"All", "15"}})); }), 0);
    EXPECT_EQ(FindFeeds(InnerOf(FindDatabase(bare))), nullptr) << "no feed: nothing made";
    HBasicString<> name;
    // The suggested name is the database's own name. With a feed "Orders" in did that name is
    // taken, and the suggestion becomes "Orders - 1", numbered as a copy is.
    GetInitialFeedName(name, bare);
    EXPECT_STREQ(name.GetText(), "Bare");
    AddFeed(did, Page({{"Name", "Orders"}}));
    GetInitialFeedName(name, did);
    EXPECT_STREQ(name.GetText(), "Orders - 1");
}

TEST_F(DBFeedEditsTest, WhichFieldsMayGiveAnItemsTitleDescriptionAndLink)
{
    struct Case {
        const char* type;
        bool desc, title, url;
    } cases[] = {
        {"String", true, true, false},      {"Text", true, false, false},   {"Number", true, true, false},
        {"URL", true, false, true},         {"Boolean", false, false, false}, {"Image", true, false, true},
        {"DateTime", true, true, false},    {"Date", true, true, false},     {"Relation", false, false, false},
        {"AppFile", false, false, false},   {"CountButton", true, true, false},
    };
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}}));
    for (const Case& c : cases) {
        EXPECT_EQ(CanSetToDescField(did, ids[c.type]), c.desc) << c.type;
        EXPECT_EQ(CanSetToTitleField(did, ids[c.type]), c.title) << c.type;
        EXPECT_EQ(CanSetToURLField(did, ids[c.type]), c.url) << c.type;
        // The page is accepted even with an unsuitable field; only the checks after it judge the
        // type. With the Text field in both places, the description is valid and the title is not.
        ModifyFeed(did, feed, Page({{"Name", "News"}, {"ItemTitleFID", Id(c.type).c_str()},
                                    {"ItemDescFID", Id(c.type).c_str()}}));
        EXPECT_EQ(IsValidTitleField(did, feed), c.title) << c.type;
        EXPECT_EQ(IsValidDescField(did, feed), c.desc) << c.type;
    }
    // Unknown ids simply give false here, whereas IsValidFeed throws 501 for a feed that is gone.
    EXPECT_FALSE(CanSetToTitleField(did, 999999));
    EXPECT_FALSE(IsValidTitleField(did, 999999));
    ModifyFeed(did, feed, Page({{"Name", "News"}, {"ItemDescFID", "Comment"}}));
    EXPECT_FALSE(IsValidDescField(did, feed)) << "comments are off";
    // The feed isn't touched between the two checks: its validity follows the database's present
    // state, not the state when the page was saved.
    ToggleRecordComments(did);
    EXPECT_TRUE(IsValidDescField(did, feed));

    const uint32_t empty = NewDatabase("Empty")->GetID();
    Entry(Grant(FindDatabase(empty), 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    EXPECT_FALSE(ExistFieldForDesc(empty));
    EXPECT_FALSE(ExistFieldForTitle(empty));
    EXPECT_FALSE(ExistFieldForURL(empty));
    EXPECT_TRUE(ExistFieldForDesc(did));
    EXPECT_TRUE(ExistFieldForTitle(did));
    EXPECT_TRUE(ExistFieldForURL(did));
    // The database still has no field, so the description's source can only be the comments.
    ToggleRecordComments(empty);
    EXPECT_TRUE(ExistFieldForDesc(empty)) << "the record comments";
}

TEST_F(DBFeedEditsTest, AFeedIsUsableWhenItsTimeQueryAndLinkFieldsAre)
{
    const std::string query = std::to_string(GetOrCreateQueries(inner)->NewQuery()->GetID());
    // The texts the cases point into live as long as the cases.
    const std::string idDate = Id("Date");
    const std::string idDateTime = Id("DateTime");
    const std::string idImage = Id("Image");
    const std::string idString = Id("String");
    const std::string idURL = Id("URL");
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, const char*>> page;
        bool comments;
        bool usable;
    } cases[] = {
        {"record by change time", {{"Type", "record"}, {"ItemMTimeFID", "m"}}, false, true},
        {"record by creation time", {{"Type", "record"}, {"ItemMTimeFID", "c"}}, false, true},
        {"comment time without comments", {{"Type", "record"}, {"ItemMTimeFID", "k"}}, false, false},
        {"comment time with comments", {{"Type", "record"}, {"ItemMTimeFID", "k"}}, true, true},
        // The pages' words in either letter case.
        {"change time in capitals", {{"Type", "record"}, {"ItemMTimeFID", "M"}}, false, true},
        {"creation time in capitals", {{"Type", "record"}, {"ItemMTimeFID", "C"}}, false, true},
        {"comment time in capitals without comments", {{"Type", "record"}, {"ItemMTimeFID", "K"}}, false, false},
        {"comment time in capitals with comments", {{"Type", "record"}, {"ItemMTimeFID", "K"}}, true, true},
        {"another text", {{"Type", "record"}, {"ItemMTimeFID", "x"}}, false, false},
        {"a DateTime field", {{"Type", "record"}, {"ItemMTimeFID", idDateTime.c_str()}}, false, true},
        {"a Date field", {{"Type", "record"}, {"ItemMTimeFID", idDate.c_str()}}, false, false},
        {"no time", {{"Type", "record"}}, false, false},
        {"a query", {{"Type", "record"}, {"ItemMTimeFID", "m"}, {"QID", query.c_str()}}, false, true},
        {"a query that is gone", {{"Type", "record"}, {"ItemMTimeFID", "m"}, {"QID", "999999"}}, false, false},
        {"links to a URL field", {{"Type", "url"}, {"ItemMTimeFID", "m"}, {"ItemURLFID", idURL.c_str()}}, false, true},
        {"links to an Image field", {{"Type", "url"}, {"ItemMTimeFID", "m"}, {"ItemURLFID", idImage.c_str()}}, false, true},
        {"links to a String field", {{"Type", "url"}, {"ItemMTimeFID", "m"}, {"ItemURLFID", idString.c_str()}}, false, false},
        {"another type", {{"Type", "rss"}, {"ItemMTimeFID", "m"}}, false, false},
    };
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}}));
    for (const Case& c : cases) {
        // The call flips the switch, so it is made only when the present state differs from what
        // the row needs.
        if (IsRecordCommentEnabled(inner) != c.comments)
            ToggleRecordComments(did);
        HProperties& page = Page(c.page);
        // The rows leave the name out, and it is added here for all of them.
        page.Add("Name")->GetValue().SetString("News");
        // No row may be refused: a lost query, a Date field or the time "x" is saved and only then
        // found unusable. Each page also stands by itself: the URL row names no query and must be
        // usable although the row before it posted 999999.
        ModifyFeed(did, feed, page);
        EXPECT_EQ(IsValidFeed(did, feed), c.usable) << c.what;
        // Both answers agree because this is the database's only feed and its access has not been
        // narrowed yet.
        EXPECT_EQ(HasUsableFeed(did), c.usable) << c.what;
    }
    EXPECT_EQ(ThrownCode([&] { IsValidFeed(did, 999999); }), 501);
    // The last row left the type "rss", which is unusable. With a usable feed restored, only the
    // access can account for the difference between the two users below.
    ModifyFeed(did, feed, Page({{"Name", "News"}, {"Type", "record"}, {"ItemMTimeFID", "m"}}));
    HDBAccess* access = Grant(Feed(feed), 0);
    Entry(access, owner, HDBBaseAccess::kAll);
    EXPECT_TRUE(HasUsableFeed(did));
    As(second);
    EXPECT_FALSE(HasUsableFeed(did)) << "its access leaves him out";
}

// The address readers fetch a feed by carries its key: it is answered only
// to whom the feed is open, the key opens only its own feed, and the
// operation log masks it when the address is the request's.
TEST_F(DBFeedEditsTest, TheReadersAddressCarriesTheKeyAndNoLogKeepsIt)
{
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}, {"Type", "record"}, {"ItemMTimeFID", "m"}}));
    const std::string key = Text(Feed(feed), "Key");
    HBasicString<> url;
    ASSERT_TRUE(GetFeedURL(url, did, feed));
    // For database 3 and feed 2 this gives db3_2.rdf.
    const std::string path = "db" + std::to_string(did) + "_" + std::to_string(feed) + ".rdf";
    // Serves twice: as the end of the expected address and, further down, as the query string of
    // the request being logged.
    const std::string query = "page=DBRSS10&did=" + std::to_string(did) + "&fdid=" + std::to_string(feed) +
                              "&key=" + key + "&ct=1&ext=.rdf";
    EXPECT_EQ(std::string(url.GetText()), "https://groupware.example/qv.cgi/" + path + "?" + query);
    EXPECT_FALSE(GetFeedURL(url, did, 999999));
    // The string still held the address from the successful call, key included, so a failure has
    // to empty it.
    EXPECT_STREQ(url.GetText(), "");
    Entry(Grant(Feed(feed), 0), owner, HDBBaseAccess::kAll);
    // The casts give both entries one type, without which the list could not be deduced. The first
    // stands for no user at all.
    for (HObject* user : {static_cast<HObject*>(nullptr), static_cast<HObject*>(second)}) {
        As(user);
        EXPECT_FALSE(GetFeedURL(url, did, feed));
        EXPECT_STREQ(url.GetText(), "") << "no key for whom the feed is closed";
    }
    // The copy below needs the design right again.
    As(owner);
    EXPECT_TRUE(CheckFeedKey(did, feed, key.c_str()));
    const uint32_t copy = CopyFeed(did, feed);
    EXPECT_FALSE(CheckFeedKey(did, copy, key.c_str())) << "a key opens its own feed only";

    // The feed request as the operation log records it.
    fs::create_directories(scratch / "tx5/data/log");
    // The settings and the request's environment are in place before the logger is started.
    scratch.Write("tx5/data/log/logger.ini", "[Global]\r\nStoreLimit=1m\r\n[DB]\r\nFeed=1\r\n");
    PutEnv("SCRIPT_NAME=/cgi-bin/qv.cgi");
    PutEnv(("QUERY_STRING=" + query).c_str());
    {
        HLogger logger;
        logger.Initialize();
        EXPECT_EQ(logger.Write(HLogger::kNotify, "DB", "Feed", "News"), 1);
        ModifyFeed(did, feed, Page({{"Name", "News 2"}, {"ItemMTimeFID", "c"}}));
        // "News - 1" is the name of the copy made above, so this change is refused; the log thus
        // spans a successful change and a refused one.
        EXPECT_EQ(ThrownCode([&] { ModifyFeed(did, feed, Page({{"Name", "News - 1"}})); }), 13630);
        EXPECT_EQ(logger.Write(HLogger::kNotify, "DB", "Feed", "News 2"), 1);
    }
    // The environment belongs to the whole process, and later tests must not find this request in
    // it.
    PutEnv("SCRIPT_NAME=");
    PutEnv("QUERY_STRING=");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(scratch / "tx5/log")) {
        if (!entry.is_regular_file())
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str().find(key), std::string::npos) << entry.path();
        // The start of the key must be missing too, which catches a key that was cut short or
        // masked only in part.
        EXPECT_EQ(bytes.str().find(key.substr(0, 33)), std::string::npos) << entry.path();
        // Shows that the address did reach the log; without this, the missing key would prove
        // nothing.
        EXPECT_NE(bytes.str().find("key=***"), std::string::npos) << entry.path();
    }
    // With no file found, the loop would have checked nothing and still passed.
    EXPECT_GT(files, 0) << "the log was written";
}

TEST_F(DBFeedEditsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    const uint32_t feed = AddFeed(did, Page({{"Name", "News"}}));
    // A feed of its own for the deletion, so that the other rows keep the one they work on.
    const uint32_t doomed = AddFeed(did, Page({{"Name", "Doomed"}}));
    ExpectDesignRightTable({
        {"AddFeed", [&] { AddFeed(did, Page({{"Name", "New"}})); }},
        {"ModifyFeed", [&] { ModifyFeed(did, feed, Page({{"Name", "Renamed"}})); }},
        {"SetFeedSettings", [&] { SetFeedSettings(Feed(feed), Page({{"Name", "Again"}})); }},
        {"CopyFeed", [&] { CopyFeed(did, feed); }},
        {"DeleteFeed", [&] { DeleteFeed(did, doomed); }},
        {"SetFeedAccess", [&] { SetFeedAccess(did, feed, Page({{"All", "1"}})); }},
    });
    // The access page needs its posted form too.
    const uint32_t fresh = AddFeed(did, Page({{"Name", "Fresh"}}));
    CommitAll();
    // The user is unchanged; only the posted form is missing, and that alone must stop the call
    // before anything is stored.
    system.formPost = false;
    const std::vector<uint64_t> before = ChangeCounts();
    EXPECT_NE(ThrownCode([&] { SetFeedAccess(did, fresh, Page({{"All", "15"}})); }), 0);
    EXPECT_FALSE(AnyStoreChanged(before));
}

} // namespace
