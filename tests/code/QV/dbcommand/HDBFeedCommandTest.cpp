// The command object "Feed" on real stores: feeds made, changed, copied and
// deleted from the request's "DID" and "FDID", yes answers as true and no
// answers as null, the key check of readers, the readers' address written
// to the page, and who may change feeds.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "ChildProcesses.h"
#include "DBCommandFixture.h"
#include "QV/dbcommand/HDBFeedCommand.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/feeds/HDBFeeds.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "objects/shell/HGeneralServer.h"
#include "TXTools/files/Environment.h"
#include "TXTools/files/UserDirectory.h"
#include "TXTools/logs/HLogger.h"
#include "TXTools/logs/LogChannels.h"

namespace {

// Supplies the start of every address ViewRSSURL prints: the base URL already ends in a slash, so
// "qv.cgi" follows it directly, and the "/db..." part comes after.
class FeedServer : public HGeneralServer {
public:
    const char* GetConfiguredBaseURL() override { return "https://groupware.example/"; }
    const char* GetScriptFileName() override { return "qv.cgi"; }
};

// Runs the command against a database that holds one field of each type the feed rules tell apart.
// Tests pass values either as named request parameters or as call arguments, read the answer as
// text ("(null)", a value, or "code" and a number), then look into the stored feeds to see what
// really changed.
class HDBFeedCommandTest : public DBCommandFixture {
protected:
    void SetUp() override
    {
        // The base comes first because NewField below needs the database it prepares.
        DBCommandFixture::SetUp();
        SetServer(&server);
        // Only the ids are kept, so a test fetches the field again when it needs the object.
        // Field() uses at(), which throws for a type that is not in this list.
        for (const char* type : {"String", "Text", "URL", "Boolean", "Image", "DateTime"})
            ids[type] = NewField(type)->GetID();
    }
    void TearDown() override
    {
        // The server is a member of this fixture, so the global pointer to it is cleared before
        // the fixture goes away.
        SetServer(nullptr);
        DBCommandFixture::TearDown();
    }
    HValue DID() { return Int(static_cast<int32_t>(did)); }
    HValue Field(const char* type) { return Int(static_cast<int32_t>(ids.at(type))); }
    // For use after a feed has been added: without one, FindFeeds may give null. An id that is
    // really an answer such as "code 501" makes stoul throw, which fails the test.
    HDBFeed* Feed(const std::string& id) { return FindFeeds(inner)->GetFeed(static_cast<uint32_t>(std::stoul(id))); }
    // A feed made through "Add"; its id.
    std::string AddFeed(const char* name, const char* type, const HValue& time, const HValue& link = HValue())
    {
        // The 500 for "MaxViewItem" is above the limit on purpose; a later test expects it stored
        // as 100. A "QID" of 0 names no saved query and leaves the feed valid.
        return Call(command, "Add",
                    {{"DID", DID()}, {"Name", Text(name)}, {"Type", Text(type)}, {"ItemMTimeFID", time},
                     {"ItemURLFID", link}, {"MaxViewItem", Int(500)}, {"QID", Int(0)}});
    }

    FeedServer server;
    std::map<std::string, uint32_t> ids;
    HDBFeedCommand command;
};

TEST_F(HDBFeedCommandTest, EveryNameInAnyCase)
{
    std::vector<MethodRow> rows;
    for (const char* name : {"Add", "CanSetToDescField", "CanSetToTitleField", "CanSetToURLField", "CheckKey", "Copy",
                             "Delete", "EnableAccess", "ExistFieldForDesc", "ExistFieldForTitle", "ExistFieldForURL",
                             "IsValidFeed", "IsValidTitleField", "IsValidDescField", "GetInitialName", "Modify",
                             "SetAccess", "ViewRSSURL"})
        rows.push_back({name, 0});
    ExpectEveryNameInAnyCase(command, rows);
    // A method of another area's command is none of this one's.
    EXPECT_EQ(Call(command, "GetFieldName", {{"DID", DID()}}, {Field("String")}), "(null)");
}

TEST_F(HDBFeedCommandTest, FieldKindsAnswerTrueOrNull)
{
    // Each method has at least one accepted and one refused field type. Title and description
    // differ on "Text": it is refused as a title but accepted as a description.
    const struct {
        const char* method;
        const char* type;
        const char* answer;
    } cases[] = {
        {"CanSetToURLField", "Image", "1"},      {"CanSetToURLField", "URL", "1"},
        {"CanSetToURLField", "String", "(null)"}, {"CanSetToTitleField", "String", "1"},
        {"CanSetToTitleField", "Text", "(null)"}, {"CanSetToDescField", "Text", "1"},
        {"CanSetToDescField", "Boolean", "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Call(command, c.method, {{"DID", DID()}}, {Field(c.type)}), c.answer) << c.method << c.type;
    // An unknown field is a plain no here, not an error code.
    EXPECT_EQ(Call(command, "CanSetToTitleField", {{"DID", DID()}}, {Int(999999)}), "(null)") << "no such field";
    for (const char* method : {"ExistFieldForDesc", "ExistFieldForTitle", "ExistFieldForURL"})
        EXPECT_EQ(Call(command, method, {{"DID", DID()}}), "1") << method;
    // A database without fields has nothing to offer for any role, while the fixture's own has
    // Image and URL for the address, String for the title and Text for the description.
    const uint32_t bare = NewDatabase("Bare")->GetID();
    for (const char* method : {"ExistFieldForDesc", "ExistFieldForTitle", "ExistFieldForURL"})
        EXPECT_EQ(Call(command, method, {{"DID", Int(static_cast<int32_t>(bare))}}), "(null)") << method;
}

TEST_F(HDBFeedCommandTest, AddModifyCopyAndDeleteWorkOnTheRequestsFeed)
{
    // The item time is given as a letter here instead of the id of a field; both forms are
    // accepted.
    const std::string id = AddFeed("News", "record", Text("m"));
    ASSERT_NE(Feed(id), nullptr);
    EXPECT_STREQ(Feed(id)->GetProperty("Name")->GetText(), "News");
    EXPECT_EQ(Feed(id)->GetProperty("MaxViewItem")->GetInt(), 100) << "clamped";
    const HValue fdid = Int(std::stoi(id));
    // The request leaves out the type and the time field, and the change still goes through.
    // Success answers null; only "Add" and "Copy" give an id back.
    EXPECT_EQ(Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"Name", Text("Daily")}, {"Desc", Text("d")}}),
              "(null)");
    EXPECT_STREQ(Feed(id)->GetProperty("Name")->GetText(), "Daily");
    EXPECT_STREQ(Feed(id)->GetProperty("Desc")->GetText(), "d");
    const std::string copy = Call(command, "Copy", {{"DID", DID()}, {"FDID", fdid}});
    // rfind with position 0 tests for a leading "code". The check has to stop the test here, since
    // Feed(copy) would throw on an error answer.
    ASSERT_NE(copy.rfind("code", 0), 0U) << copy;
    EXPECT_STREQ(Feed(copy)->GetProperty("Name")->GetText(), "Daily - 1");
    // The copy takes over the name with a number added, but must get a key of its own, or one key
    // would fit two feeds.
    EXPECT_STRNE(Feed(copy)->GetProperty("Key")->GetText(), Feed(id)->GetProperty("Key")->GetText());
    EXPECT_EQ(Call(command, "Delete", {{"DID", DID()}, {"FDID", fdid}}), "(null)");
    EXPECT_EQ(FindFeeds(inner)->GetFeed(static_cast<uint32_t>(std::stoul(id))), nullptr);
    // One feed is left, the copy, so deleting the original did not take the copy with it.
    EXPECT_EQ(FindFeeds(inner)->GetCount(), 1);
    EXPECT_EQ(Call(command, "Copy", {{"DID", DID()}, {"FDID", fdid}}), "code 501");
    EXPECT_EQ(Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"Name", Text("x")}}), "code 501");
    // Now the database has never had a feed, so there is no feed with this id and perhaps no feed
    // list either. The answer must be the same 501 as for a deleted feed.
    const HValue other = Int(static_cast<int32_t>(NewDatabase("NoFeeds")->GetID()));
    EXPECT_EQ(Call(command, "Delete", {{"DID", other}, {"FDID", fdid}}), "code 501");
    EXPECT_EQ(Call(command, "Copy", {{"DID", other}, {"FDID", fdid}}), "code 501");
}

TEST_F(HDBFeedCommandTest, ValidityOfFeedsAndTheirItemFields)
{
    const HValue text = Field("Text");
    // Each row is stored by "Add" and judged afterwards by "IsValidFeed", so a feed can exist and
    // still be invalid, as the unknown type "other" shows. A "url" feed also needs a link field of
    // a fitting type: Image passes, Text does not.
    const struct {
        const char* type;
        HValue time;
        HValue link;
        const char* valid;
    } cases[] = {
        {"record", Text("M"), HValue(), "1"},
        {"record", Text("c"), HValue(), "1"},
        {"record", Text("K"), HValue(), "(null)"},  // no record comments
        {"record", Field("DateTime"), HValue(), "1"},
        {"url", Text("m"), Field("Image"), "1"},
        {"url", Text("m"), text, "(null)"},
        {"other", Text("m"), HValue(), "(null)"},
    };
    for (const auto& c : cases) {
        // The feed count makes each name different: "Frecord0", "Frecord1" and so on up to
        // "Fother6". Before the first feed the list may be null, hence the 0. The temporary string
        // behind c_str() lives until AddFeed has returned.
        const std::string id = AddFeed(("F" + std::string(c.type) + std::to_string(FindFeeds(inner) ? FindFeeds(inner)->GetCount() : 0)).c_str(),
                                       c.type, c.time, c.link);
        // Database and feed are passed as call arguments and the request stays empty, unlike with
        // "Modify" or "Delete".
        EXPECT_EQ(Call(command, "IsValidFeed", {}, {DID(), Int(std::stoi(id))}), c.valid) << c.type;
    }
    // An unknown feed is an error for "IsValidFeed", whereas "IsValidTitleField" at the end of
    // this test answers null for the same id.
    EXPECT_EQ(Call(command, "IsValidFeed", {}, {DID(), Int(999999)}), "code 501");
    const std::string id = AddFeed("Items", "record", Text("m"));
    const HValue fdid = Int(std::stoi(id));
    Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"ItemTitleFID", Field("String")}, {"ItemDescFID", text}});
    EXPECT_EQ(Call(command, "IsValidTitleField", {}, {DID(), fdid}), "1");
    EXPECT_EQ(Call(command, "IsValidDescField", {}, {DID(), fdid}), "1");
    // Both settings are made invalid at once but read by separate methods: a Text field cannot be
    // the title, and "Comment" is a word in place of a field id.
    Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"ItemTitleFID", text}, {"ItemDescFID", Text("Comment")}});
    EXPECT_EQ(Call(command, "IsValidTitleField", {}, {DID(), fdid}), "(null)");
    EXPECT_EQ(Call(command, "IsValidDescField", {}, {DID(), fdid}), "(null)") << "no record comments";
    EXPECT_EQ(Call(command, "IsValidTitleField", {}, {DID(), Int(999999)}), "(null)");
}

TEST_F(HDBFeedCommandTest, InitialNamesKeysAddressesAndTheReadersRight)
{
    EXPECT_EQ(Call(command, "GetInitialName", {{"DID", DID()}}), "Orders");
    // With no feed there is nothing to give access to, so the answer turns to true only after the
    // first feed is added below.
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", DID()}}), "(null)");
    const std::string id = AddFeed("Orders", "record", Text("m"));
    // The proposed name avoids names in use, with the same " - 1" ending that "Copy" gives.
    EXPECT_EQ(Call(command, "GetInitialName", {{"DID", DID()}}), "Orders - 1");
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", DID()}}), "1");
    const HValue fdid = Int(std::stoi(id));
    const std::string key = Feed(id)->GetProperty("Key")->GetText();
    // The wrong keys below are made by indexing into the key; on an empty one, size() - 1 would
    // wrap around to a huge position.
    ASSERT_FALSE(key.empty());
    const Parameters feed{{"DID", DID()}, {"FDID", fdid}};
    EXPECT_EQ(Call(command, "CheckKey", feed, {Text(key.c_str())}), "1");
    // Wrong keys of the same length (first, middle or last character
    // changed, or the case of a letter) and of other lengths.
    const auto changed = [&](size_t at) {
        std::string wrong = key;
        // A '0' becomes '1' and any other character becomes '0', so the result differs from the
        // key in exactly that place.
        wrong[at] = wrong[at] == '0' ? '1' : '0';
        return wrong;
    };
    std::string otherCase = key;
    // toupper is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char& c : otherCase)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& wrong : {key + "x", key.substr(0, key.size() - 1), std::string(), changed(0),
                                     changed(key.size() / 2), changed(key.size() - 1), otherCase, "x" + key})
        EXPECT_EQ(Call(command, "CheckKey", feed, {Text(wrong.c_str())}), "(null)") << wrong;
    // The right key with an unknown feed gets the same null as a wrong key.
    EXPECT_EQ(Call(command, "CheckKey", {{"DID", DID()}, {"FDID", Int(999999)}}, {Text(key.c_str())}), "(null)");
    std::string answer;
    // For database 5 and feed 7 the path ends in "qv.cgi/db5_7.rdf". The ids appear again in the
    // query, followed by the feed's key.
    const std::string url = "https://groupware.example/qv.cgi/db" + std::to_string(did) + "_" + id +
                            ".rdf?page=DBRSS10&did=" + std::to_string(did) + "&fdid=" + id + "&key=" + key +
                            "&ct=1&ext=.rdf";
    // The method writes the address to the page and returns nothing useful, so the output is
    // captured while the lambda keeps the return value for the next check.
    EXPECT_EQ(StandardOutput([&] { answer = Call(command, "ViewRSSURL", {}, {DID(), fdid}); }), url);
    EXPECT_EQ(answer, "(null)");
    EXPECT_EQ(StandardOutput([&] { answer = Call(command, "ViewRSSURL", {}, {DID(), Int(999999)}); }), "");
    // The address carries the key: not for a guest, nor for a user the
    // feed's setting leaves out.
    As(nullptr);
    EXPECT_EQ(StandardOutput([&] { answer = Call(command, "ViewRSSURL", {}, {DID(), fdid}); }), "");
    // The guest set above could not change the setting, so the owner does it. "All" set to 0 then
    // shuts out the second user.
    As(owner);
    EXPECT_EQ(Call(command, "SetAccess", {{"DID", DID()}, {"FDID", fdid}, {"All", Int(0)}}), "(null)");
    ASSERT_NE(Feed(id)->GetObject("Access"), nullptr);
    As(second);
    EXPECT_EQ(StandardOutput([&] { answer = Call(command, "ViewRSSURL", {}, {DID(), fdid}); }), "");
    // The database's only feed is closed to this user, so there is no feed left to offer, though
    // the feed still exists.
    EXPECT_EQ(Call(command, "EnableAccess", {{"DID", DID()}}), "(null)");
}

TEST_F(HDBFeedCommandTest, ChangesNeedTheDesignRightAndThePostedForm)
{
    const std::string id = AddFeed("News", "record", Text("m"));
    const HValue fdid = Int(std::stoi(id));
    const struct {
        const char* method;
        Parameters request;
    } calls[] = {
        {"Add", {{"DID", DID()}, {"Name", Text("Other")}, {"ItemMTimeFID", Text("m")}}},
        {"Modify", {{"DID", DID()}, {"FDID", fdid}, {"Name", Text("Renamed")}}},
        {"Copy", {{"DID", DID()}, {"FDID", fdid}}},
        {"SetAccess", {{"DID", DID()}, {"FDID", fdid}, {"All", Int(1)}}},
        {"Delete", {{"DID", DID()}, {"FDID", fdid}}},
    };
    for (const auto& call : calls) {
        ExpectFormPostRequired(call.method, [&] { return Call(command, call.method, call.request); });
        ExpectDesignRightTable({{call.method, [&] {
                                     // The rights table takes a refusal as a thrown number, so the
                                     // answer text is turned back into one: "code 501" drops its
                                     // first five characters and throws 501. Other answers count
                                     // as success.
                                     const std::string answer = Call(command, call.method, call.request);
                                     if (answer.rfind("code ", 0) == 0)
                                         throw std::stoi(answer.substr(5));
                                 }}});
    }
}

// A reader's feed request with every log on: the operation log (which
// records the request's address) and the trouble channels. The key shows
// in none of the files, while the operation log holds the address with the
// key masked.
TEST_F(HDBFeedCommandTest, AFeedRequestWritesItsKeyToNoLog)
{
    const std::string id = AddFeed("Orders", "record", Text("m"));
    const std::string key = Feed(id)->GetProperty("Key")->GetText();
    ASSERT_FALSE(key.empty());
    const std::filesystem::path folder = GetUserDirectory().GetText();
    const std::filesystem::path logs = folder / "tx5";
    std::filesystem::create_directories(logs / "data/log");
    // The "Feed" entry in the "DB" section switches on the very log that the logger.Write call in
    // the child uses.
    std::ofstream(logs / "data/log/logger.ini") << "[Global]\r\nStoreLimit=1m\r\n[DB]\r\nFeed=1\r\n";
    const std::string query = "page=DBRSS10&did=" + std::to_string(did) + "&fdid=" + id + "&key=" + key + "&ct=1&ext=.rdf";
    const Parameters feed{{"DID", DID()}, {"FDID", Int(std::stoi(id))}, {"key", Text(key.c_str())}};
    // The request runs in a child: its environment and log switches stay
    // there.
    EXPECT_TRUE(RunInChildProcess([&] {
        InitLogChannels();
        // A path that cannot be set ends the child with false, so the test fails instead of
        // passing with no log written.
        for (const uint32_t channel : {0u, 1u, 100u, 200u}) {
            if (!SetLogChannelPath(channel, (logs / ("channel" + std::to_string(channel) + ".log")).c_str()))
                return false;
        }
        SetLogChannelEnabled(100, true);
        // The environment carries the request's address, key included, and must be in place before
        // the logger writes its entry.
        PutEnv(("SCRIPT_NAME=/cgi-bin/qv.cgi/db" + std::to_string(did) + "_" + id + ".rdf").c_str());
        PutEnv(("QUERY_STRING=" + query).c_str());
        HLogger logger;
        logger.Initialize();
        // An accepted key, a wrong key and an unknown database each run with the logs on. The
        // chain stops at the first mismatch, so the two log entries are written only when all
        // three answers were right.
        return Call(command, "CheckKey", feed, {Text(key.c_str())}) == "1" &&
               Call(command, "CheckKey", feed, {Text((key + "0").c_str())}) == "(null)" &&
               Call(command, "CheckKey", {{"DID", Int(999999)}, {"FDID", Int(1)}}, {Text(key.c_str())}) == "code 501" &&
               logger.HasDirectory() && logger.Write(HLogger::kNotify, "DB", "Feed", "read") == 1 &&
               WriteLog(100, 0, 0, "feed %s read", id.c_str()) == 0;
    }));
    bool maskedAddress = false;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(logs)) {
        // The settings file was written by the test itself and is not a log.
        if (!entry.is_regular_file() || entry.path().filename() == "logger.ini")
            continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(key), std::string::npos) << entry.path();
        // A key that was cut short also counts as shown, so its first 33 characters must be
        // missing too.
        EXPECT_EQ(bytes.find(key.substr(0, 33)), std::string::npos) << entry.path();
        maskedAddress = maskedAddress || bytes.find("key=***") != std::string::npos;
    }
    // Guards against an empty folder, where the loop above would find no key and prove nothing.
    EXPECT_GE(files, 2) << "the operation log and the channel were written";
    EXPECT_TRUE(maskedAddress) << "the operation log records the address with the key masked";
}

} // namespace

TEST_F(HDBFeedCommandTest, TheTimeFieldAndTheQueryOfAFeedAreChecked)
{
    // A time field that does not exist adds no feed.
    const std::string refused = AddFeed("Lost", "record", Int(999999));
    EXPECT_EQ(refused, "code 501");
    // Either no list was made or it is empty; both mean that the refused feed left nothing behind.
    EXPECT_TRUE(!FindFeeds(inner) || FindFeeds(inner)->GetCount() == 0);

    // A DateTime field as the item time gets a value index for the newest-first walk.
    ASSERT_FALSE(IsIndexedField(FindField(inner, ids.at("DateTime"))));
    const std::string id = AddFeed("Timed", "record", Field("DateTime"));
    ASSERT_EQ(id.rfind("code", 0), std::string::npos) << id;
    EXPECT_TRUE(IsIndexedField(FindField(inner, ids.at("DateTime"))));

    // A saved query that the database does not have makes the feed invalid.
    const HValue fdid = Int(std::stoi(id));
    // The feed is valid first, so the null further down can only come from the changed query id.
    EXPECT_EQ(Call(command, "IsValidFeed", {}, {DID(), fdid}), "1");
    Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"Name", Text("Timed")}, {"QID", Int(4242)},
                             {"ItemMTimeFID", Field("DateTime")}});
    // "Modify" stores the unknown query id without complaint; the fault shows only when the feed
    // is judged.
    EXPECT_EQ(Feed(id)->GetProperty("QID")->GetDWord(), 4242u);
    EXPECT_EQ(Call(command, "IsValidFeed", {}, {DID(), fdid}), "(null)");
    // The time field must be a DateTime one.
    Call(command, "Modify", {{"DID", DID()}, {"FDID", fdid}, {"Name", Text("Timed")}, {"QID", Int(0)},
                             {"ItemMTimeFID", Field("String")}});
    // The query id is back to 0, so the String field used as the time is the only thing wrong with
    // the feed.
    EXPECT_EQ(Call(command, "IsValidFeed", {}, {DID(), fdid}), "(null)");
}
