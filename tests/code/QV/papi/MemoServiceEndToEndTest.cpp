// The Memo service through lighttpd: folders and memos of the caller's
// personal folders made, changed, looked up and removed, the faults of
// their items, another user's memo out of reach, and the module switch.
// The stored state is read by Python's sqlite3 module.
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "papi/CabinetStore.h"
#include "papi/InstallationSnapshot.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"
#include "papi/StoreSetUp.h"
#include "script/TextEncodings.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Fixture the tests here share. Ask sends one SOAP request and gives back the answer; Keys,
// Versions and VersionNumbers pull ids out of the answer's text; Stored looks into the user's
// store file itself. A test can so compare what the service said with what it wrote.
class MemoService : public LoginThroughLighttpd {
protected:
    // The base class goes first, because Home() and the ids behind PersonalPath are used right
    // after it. An empty file named MyFolder is what switches the module on. Removing both users'
    // stores starts each test without earlier memos, so literal ids such as 999 and 4242 stay
    // unknown; removing a store that does not exist is no error.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/MyFolder") << "";
        for (const char* account : {"taro", "hanako"})
            std::filesystem::remove(PersonalPath(account));
    }
    // The switch file goes while the base fixture is still set up. std::filesystem::remove just
    // returns false for a missing file, so a test that has already removed it, as
    // TheModuleMustBeOn does, ends normally.
    void TearDown() override
    {
        std::filesystem::remove(Home() + "/tx5/module/MyFolder");
        LoginThroughLighttpd::TearDown();
    }
    // Path of a user's personal store, named by the user's id and not by the account name. The
    // file need not exist: SetUp removes it, and tests that read it have usually had the service
    // write to it first.
    std::string PersonalPath(const std::string& account)
    {
        return Home() + "/tx5/data/personal/" + m_ids[account] + ".odbx";
    }
    // attributes go onto the parameters element.
    BrowserAnswer Ask(const std::string& action, const std::string& parameters, const std::string& user = "hanako",
                      const std::string& attributes = "")
    {
        // Runs before each request, so that logins counted as failed earlier cannot affect this
        // one.
        ForgetFailedLogins();
        // Any user other than "hanako" is sent as taro, so a third account would need its own
        // password here.
        Envelope envelope = user == "hanako" ? AsUser("hanako", "hana-pw", action) : AsUser("taro", "secret1", action);
        envelope.service = "memo";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        // 12 is the length of "<parameters>". The attributes text has to bring its own leading
        // space: " file_id=\"1\"" gives <parameters file_id="1">, and an empty text puts the same
        // tag back. If Text() held no such tag, find would give npos and replace would throw
        // std::out_of_range.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiMemo")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    // Gives one count per text, in the order the texts were passed, so a test can compare the
    // whole vector at once. A 0 shows that a text was never stored or is gone again.
    std::vector<int> Stored(const std::string& account, const std::vector<std::string>& texts)
    {
        return service_answers::StoredTexts(PersonalPath(account), texts);
    }
    // The ids of the named elements in answer order. Tests use them by position: the first item
    // sent is taken to be Keys(...)[0], which is why the size is checked before indexing.
    static std::vector<std::string> Keys(const std::string& body, const std::string& element)
    {
        return service_answers::Keys(body, element);
    }
    // "id:operation" of each version item, in answer order.
    static std::vector<std::string> Versions(const std::string& body, const std::string& element)
    {
        std::vector<std::string> out;
        // The pattern fixes the attribute order id, version, operation with one space between
        // them. An item written otherwise is skipped, which shows up as a missing entry in the
        // compared list. The version is matched but left out of the result, since it depends on
        // the clock.
        const std::regex item("<" + element + " id=\"(\\d+)\" version=\"(\\d+)\" operation=\"(\\w+)\"");
        for (std::sregex_iterator it(body.begin(), body.end(), item), end; it != end; ++it)
            out.push_back((*it)[1].str() + ":" + (*it)[3].str());
        return out;
    }
    // The version numbers that Versions leaves out, for memo items only and in the same answer
    // order, so that numbers[0] belongs to the first memo listed.
    static std::vector<long> VersionNumbers(const std::string& body)
    {
        std::vector<long> out;
        const std::regex item("<memo_item id=\"\\d+\" version=\"(\\d+)\"");
        for (std::sregex_iterator it(body.begin(), body.end(), item), end; it != end; ++it)
            out.push_back(std::stol((*it)[1].str()));
        return out;
    }
};

TEST_F(MemoService, FoldersMadeRenamedAndRemoved)
{
    // Folder 1 is the root that a personal store has from the start, so the second folder can name
    // it as its parent without any request having made it.
    const BrowserAnswer added = Ask("MemoAddFolders", "<add_folder name=\"Trips6610\" description=\"Desc6610\"/>"
                                                      "<add_folder name=\"Under6610\" parent_folder_id=\"1\"/>");
    ASSERT_EQ(added.error, "") << added.body;
    const auto folders = Keys(added.body, "folder");
    // ASSERT and not EXPECT, because the lines below index folders[0] and folders[1]; with fewer
    // keys the test has to stop here.
    ASSERT_EQ(folders.size(), 2u) << added.body;
    EXPECT_EQ(Stored("hanako", {"Trips6610", "Desc6610", "Under6610"}), (std::vector<int>{1, 1, 1}));

    // The root is listed; an unknown id and one that does not parse are not.
    const BrowserAnswer byId = Ask("MemoGetFoldersById", "<folder_id>1</folder_id><folder_id>" + folders[0] +
                                                             "</folder_id><folder_id>999</folder_id>"
                                                             "<folder_id>x</folder_id>");
    EXPECT_EQ(Keys(byId.body, "folder"), (std::vector<std::string>{"1", folders[0]})) << byId.body;

    // One request both renames the second folder and puts it below the first. The store is then
    // checked for the name alone: the old text must be gone and the new one present once, so the
    // row was changed and not copied.
    const BrowserAnswer renamed = Ask("MemoModifyFolders", "<modify_folder id=\"" + folders[1] +
                                                               "\" name=\"Moved6610\" parent_folder_id=\"" +
                                                               folders[0] + "\"/>");
    EXPECT_EQ(Keys(renamed.body, "folder"), std::vector<std::string>{folders[1]}) << renamed.body;
    EXPECT_EQ(Stored("hanako", {"Under6610", "Moved6610"}), (std::vector<int>{0, 1}));

    const BrowserAnswer removed = Ask("MemoRemoveFolders", "<folder_id>" + folders[0] + "</folder_id>");
    EXPECT_EQ(removed.error, "") << removed.body;
    // A removal answers an empty returns element and does not list the ids it removed, so the
    // store is what proves the removal.
    EXPECT_NE(removed.body.find("<returns/>"), std::string::npos) << removed.body;
    EXPECT_EQ(Stored("hanako", {"Trips6610"}), std::vector<int>{0});
}

TEST_F(MemoService, MemosMadeChangedAndRemoved)
{
    const BrowserAnswer folder = Ask("MemoAddFolders", "<add_folder name=\"Notes6620\"/>");
    const auto folders = Keys(folder.body, "folder");
    ASSERT_EQ(folders.size(), 1u) << folder.body;
    // The second memo names folder 999, which does not exist. That is no fault for an added memo:
    // both memos get a key and both are stored.
    const BrowserAnswer added =
        Ask("MemoAddMemos", "<add_memo><memo subject=\"Buy6620\" body=\"Milk6620\" folder_id=\"" + folders[0] +
                                "\"/></add_memo><add_memo><memo subject=\"Inbox6620\" folder_id=\"999\"/></add_memo>");
    ASSERT_EQ(added.error, "") << added.body;
    const auto memos = Keys(added.body, "memo");
    ASSERT_EQ(memos.size(), 2u) << added.body;
    EXPECT_EQ(Stored("hanako", {"Buy6620", "Milk6620", "Inbox6620"}), (std::vector<int>{1, 1, 1}));

    // The change sends a subject but no body, and the stored body goes away with the old subject:
    // Milk6620 drops from 1 to 0. A change replaces the memo's fields as a whole, so a client that
    // wants to keep the body has to send it again.
    const BrowserAnswer modified = Ask("MemoModifyMemos", "<modify_memo><memo id=\"" + memos[0] +
                                                              "\" subject=\"Sell6620\"/></modify_memo>");
    EXPECT_EQ(modified.error, "") << modified.body;
    EXPECT_EQ(Keys(modified.body, "memo"), std::vector<std::string>{memos[0]}) << modified.body;
    EXPECT_EQ(Stored("hanako", {"Buy6620", "Sell6620", "Milk6620"}), (std::vector<int>{0, 1, 0}));

    // Neither the unknown id 4242 nor the unparsable "z" is a fault; they are left out of the
    // answer, and the one good id is still answered.
    const BrowserAnswer byId =
        Ask("MemoGetMemosById", "<memo_id>" + memos[1] + "</memo_id><memo_id>4242</memo_id><memo_id>z</memo_id>");
    EXPECT_EQ(Keys(byId.body, "memo"), std::vector<std::string>{memos[1]}) << byId.body;

    // The unparsable id stands first on purpose: it must not stop the walk before the good id
    // behind it. The other memo, now Sell6620, has to survive the removal.
    const BrowserAnswer removed = Ask("MemoRemoveMemos", "<memo_id>bad</memo_id><memo_id>" + memos[1] + "</memo_id>");
    EXPECT_EQ(removed.error, "") << removed.body;
    EXPECT_EQ(Stored("hanako", {"Inbox6620", "Sell6620"}), (std::vector<int>{0, 1}));
    EXPECT_EQ(Keys(Ask("MemoGetMemosById", "<memo_id>" + memos[1] + "</memo_id>").body, "memo").size(), 0u);
}

TEST_F(MemoService, FaultsOfTheItems)
{
    // Expected error and cause for each request. In these rows 19105 comes with the name of the
    // missing attribute as its cause, while 501 (an unknown id, or the root, which cannot be
    // changed) and 10204 (a subject present but empty) come without one. A missing subject and an
    // empty subject are therefore different faults.
    const struct {
        const char* action;
        const char* parameters;
        const char* error;
        // Text of the answer's cause element; empty where the answer should name none.
        const char* cause;
    } cases[] = {
        {"MemoAddFolders", "<add_folder description=\"Nameless6630\"/>", "19105", "name"},
        {"MemoModifyFolders", "<modify_folder name=\"Noid6630\"/>", "19105", "id"},
        {"MemoModifyFolders", "<modify_folder id=\"999\" name=\"Unknown6630\"/>", "501", ""},
        {"MemoModifyFolders", "<modify_folder id=\"1\" name=\"Root6630\"/>", "501", ""},
        {"MemoAddMemos", "<add_memo><memo body=\"Nosubject6630\"/></add_memo>", "19105", "subject"},
        {"MemoAddMemos", "<add_memo><memo subject=\"\" body=\"Empty6630\"/></add_memo>", "10204", ""},
        {"MemoFileDownload", "", "19105", "file_id"},
        {"MemoModifyMemos", "<modify_memo><memo subject=\"Noid6630\"/></modify_memo>", "19105", "id"},
        {"MemoModifyMemos", "<modify_memo><memo id=\"4242\" subject=\"Unknown6630\"/></modify_memo>", "501", ""},
        // Items are counted by their own name: none is an empty answer.
        {"MemoAddMemos", "<other/>", "", ""},
        {"MemoAddFolders", "", "", ""},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << " " << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << " " << c.parameters;
    }
    // SetUp removed the store, and requests that are refused or carry no items need not create it
    // again. The texts are looked up only if there is a file to read.
    if (std::filesystem::exists(PersonalPath("hanako"))) {
        EXPECT_EQ(Stored("hanako", {"Nameless6630", "Noid6630", "Unknown6630", "Root6630", "Nosubject6630",
                                    "Empty6630", "File6630"}),
                  (std::vector<int>{0, 0, 0, 0, 0, 0, 0}));
    }
}

// Each user's folders are the user's own: taro names hanako's memo and
// folder ids and reaches nothing; her store is unchanged.
TEST_F(MemoService, AnotherUsersMemosAreOutOfReach)
{
    const auto folders = Keys(Ask("MemoAddFolders", "<add_folder name=\"Hers6640\"/>").body, "folder");
    ASSERT_EQ(folders.size(), 1u);
    const auto memos = Keys(Ask("MemoAddMemos", "<add_memo><memo subject=\"Secret6640\" folder_id=\"" + folders[0] +
                                                    "\"/></add_memo>")
                                .body,
                            "memo");
    ASSERT_EQ(memos.size(), 1u);
    // Taken after her folder and memo are made and before taro's first request, so any difference
    // at the end comes from his requests.
    const std::string stored = FileBytes(PersonalPath("hanako"));
    // Lookups and removals of ids that are not his own answer without an error, just as for ids
    // that do not exist; a change answers 501, the same as for an unknown memo. The answers thus
    // do not tell him whether the id exists for someone else.
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
    } cases[] = {
        {"MemoGetMemosById", "<memo_id>" + memos[0] + "</memo_id>", ""},
        {"MemoRemoveMemos", "<memo_id>" + memos[0] + "</memo_id>", ""},
        {"MemoModifyMemos", "<modify_memo><memo id=\"" + memos[0] + "\" subject=\"Taken6640\"/></modify_memo>", "501"},
        {"MemoGetFoldersById", "<folder_id>" + folders[0] + "</folder_id>", ""},
        {"MemoRemoveFolders", "<folder_id>" + folders[0] + "</folder_id>", ""},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters, "taro");
        EXPECT_EQ(answer.error, c.error) << c.action << "\n" << answer.body;
        // An empty error alone would not show that nothing was handed out, so the answer is also
        // searched for her two ids as keys.
        EXPECT_EQ(answer.body.find("key=\"" + memos[0] + "\""), std::string::npos) << c.action << answer.body;
        EXPECT_EQ(answer.body.find("key=\"" + folders[0] + "\""), std::string::npos) << c.action << answer.body;
    }
    // Comparing the whole file byte for byte catches any write to her store, not just a changed
    // subject.
    EXPECT_EQ(FileBytes(PersonalPath("hanako")), stored);
}

// A folder's answer lists the memos changed in the month before the
// request; the root's lists none.
TEST_F(MemoService, FolderAnswersListTheirRecentMemos)
{
    const auto folders = Keys(Ask("MemoAddFolders", "<add_folder name=\"Recent6650\"/>").body, "folder");
    ASSERT_EQ(folders.size(), 1u);
    const auto memos = Keys(Ask("MemoAddMemos", "<add_memo><memo subject=\"A6650\" folder_id=\"" + folders[0] +
                                                    "\"/></add_memo><add_memo><memo subject=\"B6650\" folder_id=\"" +
                                                    folders[0] + "\"/></add_memo>")
                                .body,
                            "memo");
    ASSERT_EQ(memos.size(), 2u);
    const BrowserAnswer byId =
        Ask("MemoGetFoldersById", "<folder_id>1</folder_id><folder_id>" + folders[0] + "</folder_id>");
    ASSERT_EQ(byId.error, "") << byId.body;
    // The root is written as a closed element without children, even though the answer also holds
    // a folder with memos.
    EXPECT_NE(byId.body.find("<folder key=\"1\"/>"), std::string::npos) << byId.body;
    // The memos must stand inside their folder's element, in the order they were made, and with
    // nothing else between them; \s* leaves the layout of the answer free.
    const std::regex listed("<folder key=\"" + folders[0] + "\">\\s*<memo key=\"" + memos[0] +
                            "\"/>\\s*<memo key=\"" + memos[1] + "\"/>\\s*</folder>");
    EXPECT_TRUE(std::regex_search(byId.body, listed)) << byId.body;
}

TEST_F(MemoService, MemoVersionsFollowTheStore)
{
    const BrowserAnswer made =
        Ask("MemoAddFolders", "<add_folder name=\"Sync6660\"/><add_folder name=\"Other6660\"/>");
    const auto folders = Keys(made.body, "folder");
    ASSERT_EQ(folders.size(), 2u);
    // The clock is read on both sides of the request that makes the memos. Their versions are
    // change times in Unix seconds, so they must lie from before to after, both included; an exact
    // value could not be expected.
    const long before = static_cast<long>(std::time(nullptr));
    const auto memos = Keys(Ask("MemoAddMemos", "<add_memo><memo subject=\"One6660\" folder_id=\"" + folders[0] +
                                                    "\"/></add_memo><add_memo><memo subject=\"Two6660\" folder_id=\"" +
                                                    folders[0] + "\"/></add_memo><add_memo><memo subject=\"Three6660\" "
                                                    "folder_id=\"" + folders[1] + "\"/></add_memo>")
                                .body,
                            "memo");
    ASSERT_EQ(memos.size(), 3u);
    const long after = static_cast<long>(std::time(nullptr));

    const std::string since = " start=\"2000-01-01T00:00:00\"";
    // Sends one sync request as hanako, checks that it is no error and gives back the body. It
    // uses EXPECT because the ASSERT macros return without a value and would not compile in a
    // lambda that returns a string.
    auto versions = [&](const std::string& parameters, const std::string& attributes) {
        const BrowserAnswer answer = Ask("MemoGetMemoVersions", parameters, "hanako", attributes);
        EXPECT_EQ(answer.error, "") << answer.body;
        return answer.body;
    };

    // A first sync of one folder: both of its memos to add, their versions
    // the change times.
    const std::string first = versions("<folder_id>" + folders[0] + "</folder_id>", since);
    EXPECT_EQ(Versions(first, "memo_item"), (std::vector<std::string>{memos[0] + ":add", memos[1] + ":add"})) << first;
    const std::vector<long> numbers = VersionNumbers(first);
    ASSERT_EQ(numbers.size(), 2u);
    for (long version : numbers) {
        EXPECT_GE(version, before);
        EXPECT_LE(version, after);
    }
    // What a client claims to hold: the first memo at its true version, the second at version 1,
    // which is older than any real change time, and id 4242, which the store does not have. These
    // lead to no entry, "modify" and "remove" in the answers below.
    const std::string held = "<memo_item id=\"" + memos[0] + "\" version=\"" + std::to_string(numbers[0]) +
                             "\"/><memo_item id=\"" + memos[1] + "\" version=\"1\"/><memo_item id=\"4242\" "
                             "version=\"7\"/>";
    // All folders: the third memo is new, a stale version is modified, an
    // id the store lacks is removed, a current one is not listed (adds,
    // then changes, then removals).
    EXPECT_EQ(Versions(versions(held, since), "memo_item"),
              (std::vector<std::string>{memos[2] + ":add", memos[1] + ":modify", "4242:remove"}));
    // An end before the memos were made bounds the walk: all the client
    // holds is gone.
    EXPECT_EQ(Versions(versions(held, since + " end=\"2000-01-02T00:00:00\""), "memo_item"),
              (std::vector<std::string>{memos[0] + ":remove", memos[1] + ":remove", "4242:remove"}));
    // A start after them finds nothing either.
    EXPECT_EQ(Versions(versions("", " start=\"2037-01-01T00:00:00\""), "memo_item").size(), 0u);

    // The same held list is sent again after the first memo is gone. It was left out as current
    // before and now comes as "remove". The request names the first folder, so the third memo in
    // the other folder is not offered as "add".
    Ask("MemoRemoveMemos", "<memo_id>" + memos[0] + "</memo_id>");
    EXPECT_EQ(Stored("hanako", {"One6660"}), std::vector<int>{0});
    EXPECT_EQ(Versions(versions("<folder_id>" + folders[0] + "</folder_id>" + held, since), "memo_item"),
              (std::vector<std::string>{memos[1] + ":modify", memos[0] + ":remove", "4242:remove"}));

    // Another user's sync lists none of hanako's memos and changes nothing.
    const std::string stored = FileBytes(PersonalPath("hanako"));
    // Naming a folder that is not his gives taro an empty list and no error, the same as folder
    // 999 gives hanako in the next test.
    const BrowserAnswer taro = Ask("MemoGetMemoVersions", "<folder_id>" + folders[0] + "</folder_id>", "taro", since);
    EXPECT_EQ(taro.error, "") << taro.body;
    EXPECT_EQ(Versions(taro.body, "memo_item").size(), 0u) << taro.body;
    EXPECT_EQ(FileBytes(PersonalPath("hanako")), stored);
}

TEST_F(MemoService, FaultsOfTheVersionRequests)
{
    // The start is required and the end is optional, but an end that is sent must parse. 19105
    // stands for a value that is missing, 19106 for a time that cannot be read. An unparsable
    // folder_id is refused here, unlike in MemoGetFoldersById, which skips it; the well-formed but
    // unknown 999 is accepted.
    const struct {
        const char* parameters;
        const char* attributes;
        const char* error;
        const char* cause;
    } cases[] = {
        {"", "", "19105", "start"},
        {"", " start=\"yesterday\"", "19106", "start"},
        {"", " start=\"2000-01-01T00:00:00\" end=\"later\"", "19106", "end"},
        {"<folder_id>x</folder_id>", " start=\"2000-01-01T00:00:00\"", "19105", "folder_id"},
        {"<memo_item version=\"3\"/>", " start=\"2000-01-01T00:00:00\"", "19105", "id"},
        {"<memo_item id=\"3\"/>", " start=\"2000-01-01T00:00:00\"", "19105", "version"},
        {"<folder_id>999</folder_id>", " start=\"2000-01-01T00:00:00\"", "", ""},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("MemoGetMemoVersions", c.parameters, "hanako", c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.parameters << c.attributes << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.parameters << c.attributes;
    }
}

// The personal folders' versions are the Message service's answer.
TEST_F(MemoService, FolderVersionsAreTheMessageServicesAnswer)
{
    const auto folders = Keys(Ask("MemoAddFolders", "<add_folder name=\"Ver6670\"/>").body, "folder");
    ASSERT_EQ(folders.size(), 1u);
    // Sent without a start, which MemoGetMemoVersions would refuse with 19105. The root and the
    // new folder are both to add, since the request names no folders that the client already
    // holds.
    const BrowserAnswer answer = Ask("MemoGetFolderVersions", "");
    ASSERT_EQ(answer.error, "") << answer.body;
    const auto items = Versions(answer.body, "folder_item");
    EXPECT_NE(std::find(items.begin(), items.end(), "1:add"), items.end()) << answer.body;
    EXPECT_NE(std::find(items.begin(), items.end(), folders[0] + ":add"), items.end()) << answer.body;
    // This request goes to another service and so does not pass through Ask; the failed logins are
    // cleared here by hand for the same reason.
    ForgetFailedLogins();
    Envelope envelope = AsUser("hanako", "hana-pw", "MessageGetFolderVersions");
    envelope.service = "message";
    const auto message = Browse({Soap(envelope.Text(), "PApiMessage")});
    ASSERT_EQ(message.size(), 1u);
    // Ids, operations and their order must agree. The version numbers are not part of the
    // comparison, because Versions leaves them out.
    EXPECT_EQ(Versions(message[0].body, "folder_item"), items);
}

// MemoFileDownload answers only a file of the caller's own memos: a file
// id of the cabinet that no memo of hers lists, an unknown id and no id are
// refused, and nothing of the file is answered.
TEST_F(MemoService, MemoFileDownloadAnswersOnlyTheCallersMemoFiles)
{
    const std::string cabinet = Home() + "/tx5/file/Cabinet";
    std::filesystem::create_directories(cabinet);
    // A stored file of the cabinet that is no memo's.
    std::ofstream(cabinet + "/1") << "not a memo file 6650";
    // The file named "1" really lies in the cabinet directory, yet its answer is the same 14913 as
    // for 99999, which does not exist. The id 0 still parses and counts as unknown, whereas "x"
    // and a missing attribute are both 19105.
    const struct {
        const char* user;
        std::string attributes;
        const char* error;
        const char* cause;
    } refused[] = {
        {"hanako", " file_id=\"1\"", "14913", ""},
        {"taro", " file_id=\"1\"", "14913", ""},
        {"hanako", " file_id=\"99999\"", "14913", ""},
        {"hanako", " file_id=\"0\"", "14913", ""},
        {"hanako", " file_id=\"x\"", "19105", "file_id"},
        {"hanako", "", "19105", "file_id"},
    };
    for (const auto& c : refused) {
        const BrowserAnswer answer = Ask("MemoFileDownload", "", c.user, c.attributes);
        EXPECT_EQ(answer.error, c.error) << c.user << c.attributes << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.user << c.attributes;
        // A refusal must not carry the file along, so the answer may not have a content element at
        // all.
        EXPECT_EQ(answer.body.find("<content>"), std::string::npos) << c.user << c.attributes;
    }
    // The file was put into the directory by the test itself and not by the service, so the test
    // takes it away again. An ASSERT in the loop above would return early and leave it behind.
    std::filesystem::remove(cabinet + "/1");
}

// Files sent with a memo are stored in the cabinet and read back by
// MemoFileDownload byte for byte; a change adds more and moves the ones
// named by "remove_file_id" to the trash. Ids of another user's memo files
// reach nothing. The contents are base64 texts made by Python's base64.
TEST_F(MemoService, FilesSentWithAMemoAreStoredReadBackAndRemoved)
{
    cabinet_store::MakeEmptyCabinet(Home());
    const std::string cabinet = Home() + "/tx5/file/Cabinet";
    std::filesystem::create_directories(cabinet);
    // Gives the names that have appeared in the cabinet directory since the last call. The list of
    // seen names lives inside the lambda, hence mutable. A name stays in it after its file is
    // removed, so a name used a second time would not be reported.
    auto newFiles = [&, seen = std::vector<std::string>{}]() mutable {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(cabinet)) {
            const std::string name = entry.path().filename().string();
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                found.push_back(name);
                seen.push_back(name);
            }
        }
        return found;
    };
    // The result is dropped: this call just marks the files already there as seen, so that the
    // next call reports what the first memo brought.
    newFiles();
    // Builds one item with the memo first and the file's contents beside it. The memo has its own
    // file element with name and type; the shared id "f1" ties the two together.
    const auto fileItem = [](const char* tag, const std::string& memo, const char* content) {
        return std::string("<") + tag + ">" + memo + "<file id=\"f1\"><content>" + content + "</content></file></" +
               tag + ">";
    };
    // The name of a file in the cabinet directory is also its file id, so a name found by newFiles
    // can be asked for directly.
    const auto download = [&](const std::string& id, const char* user = "hanako") {
        return Ask("MemoFileDownload", "", user, " file_id=\"" + id + "\"");
    };

    const BrowserAnswer added =
        Ask("MemoAddMemos", fileItem("add_memo",
                                     "<memo subject=\"Filed6660\"><file id=\"f1\" name=\"first.txt\" "
                                     "mime_type=\"text/plain\"/></memo>",
                                     "Zmlyc3QgbWVtbyBmaWxlIDY2NjAK"));
    ASSERT_EQ(added.error, "") << added.body;
    const auto memos = Keys(added.body, "memo");
    ASSERT_EQ(memos.size(), 1u) << added.body;
    const std::vector<std::string> first = newFiles();
    ASSERT_EQ(first.size(), 1u);
    // On disk lie the decoded bytes, not the base64 text that was sent; the download below encodes
    // them again and must give the very same text.
    EXPECT_EQ(FileBytes(cabinet + "/" + first[0]), "first memo file 6660\n");
    EXPECT_EQ(Stored("hanako", {"Filed6660"}), std::vector<int>{1});
    const BrowserAnswer read = download(first[0]);
    EXPECT_EQ(read.error, "") << read.body;
    EXPECT_EQ(ElementText(read.body, "content"), "Zmlyc3QgbWVtbyBmaWxlIDY2NjAK") << read.body;
    // Her file is no file of taro's.
    EXPECT_EQ(download(first[0], "taro").error, "14913");

    // A change adds a file of any bytes and removes the first one.
    const BrowserAnswer changed =
        Ask("MemoModifyMemos", fileItem("modify_memo",
                                        "<memo id=\"" + memos[0] +
                                            "\" subject=\"Refiled6660\"><file id=\"f1\" name=\"second.bin\"/></memo>"
                                            "<remove_file_id>" +
                                            first[0] + "</remove_file_id><remove_file_id>x</remove_file_id>",
                                        "c2Vjb25kIAD/IGJ5dGVzIDY2NjE="));
    ASSERT_EQ(changed.error, "") << changed.body;
    // The memo keeps its id through the change, and the "x" among the ids to remove did not refuse
    // the request.
    EXPECT_EQ(Keys(changed.body, "memo"), memos) << changed.body;
    const std::vector<std::string> second = newFiles();
    ASSERT_EQ(second.size(), 1u);
    // The length is passed because the contents hold a zero byte, at which a plain string literal
    // would end. It is 7 for "second ", 1 for the zero, 1 for 0xff and 11 for " bytes 6661",
    // together 20.
    EXPECT_EQ(FileBytes(cabinet + "/" + second[0]), std::string("second \0\xff bytes 6661", 20));
    EXPECT_EQ(ElementText(download(second[0]).body, "content"), "c2Vjb25kIAD/IGJ5dGVzIDY2NjE=");
    EXPECT_EQ(download(first[0]).error, "14913");
    // A memo's file is hidden in the cabinet: removed, its bytes go at once
    // and the cabinet store no longer lists it.
    EXPECT_FALSE(std::filesystem::exists(cabinet + "/" + first[0]));
    const std::vector<int> named = service_answers::StoredTexts(Home() + "/tx5/data/cabinet.odbx",
                                                                {"first.txt", "second.bin"});
    ASSERT_EQ(named.size(), 2u);
    // The removed file's name is gone from the cabinet store. The new name may be stored in more
    // than one place, so it is checked for at least 1 and not for an exact count.
    EXPECT_EQ(named[0], 0);
    EXPECT_GE(named[1], 1);

    // Taro's own memo naming her file in "remove_file_id" leaves it alone.
    const BrowserAnswer his = Ask("MemoAddMemos", "<add_memo><memo subject=\"His6660\"/></add_memo>", "taro");
    const auto hisMemos = Keys(his.body, "memo");
    ASSERT_EQ(hisMemos.size(), 1u) << his.body;
    // The request is accepted and changes his memo, but the file id is not one of his memo's files
    // and is passed over without an error. That her file still downloads shows the id had no
    // effect.
    const BrowserAnswer taken =
        Ask("MemoModifyMemos", "<modify_memo><memo id=\"" + hisMemos[0] + "\" subject=\"His6661\"/><remove_file_id>" +
                                   second[0] + "</remove_file_id></modify_memo>",
            "taro");
    EXPECT_EQ(taken.error, "") << taken.body;
    EXPECT_EQ(ElementText(download(second[0]).body, "content"), "c2Vjb25kIAD/IGJ5dGVzIDY2NjE=");
}

// A file's faults refuse the whole request: nothing of it is stored.
TEST_F(MemoService, FaultsOfTheFilesStoreNothing)
{
    // The causes name what is missing or unreadable. A file element in the memo with no contents
    // beside it lacks "content", and so does the last row, where the contents carry the id "f2"
    // and do not match "f1". Contents that are present but not base64 are 19106 instead.
    const struct {
        std::string item;
        const char* error;
        const char* cause;
    } cases[] = {
        {"<memo subject=\"NoContent6670\"><file id=\"f1\" name=\"a.txt\"/></memo>", "19105", "content"},
        {"<memo subject=\"NoName6670\"><file id=\"f1\"/></memo><file id=\"f1\"><content>QQ==</content></file>",
         "19105", "name"},
        {"<memo subject=\"NoId6670\"><file name=\"a.txt\"/></memo><file id=\"f1\"><content>QQ==</content></file>",
         "19105", "id"},
        {"<memo subject=\"BadContent6670\"><file id=\"f1\" name=\"a.txt\"/></memo>"
         "<file id=\"f1\"><content>*not base64*</content></file>",
         "19106", "content"},
        {"<memo subject=\"OtherId6670\"><file id=\"f1\" name=\"a.txt\"/></memo>"
         "<file id=\"f2\"><content>QQ==</content></file>",
         "19105", "content"},
    };
    // Gives the store one memo that must outlast the refusals. Without it, a store wiped by a
    // failed request would look the same as one that was left alone.
    ASSERT_EQ(Ask("MemoAddMemos", "<add_memo><memo subject=\"Before6670\"/></add_memo>").error, "");
    // A refusal after an item was written keeps nothing of the request
    // either.
    EXPECT_EQ(Ask("MemoAddMemos", "<add_memo><memo subject=\"Probe6670\"/></add_memo>"
                                  "<add_memo><memo subject=\"\"/></add_memo>")
                  .error,
              "10204");
    EXPECT_EQ(Stored("hanako", {"Probe6670"}), std::vector<int>{0});
    for (const auto& c : cases) {
        // A good item first: it is not kept either.
        const BrowserAnswer answer =
            Ask("MemoAddMemos", "<add_memo><memo subject=\"Good6670\"/></add_memo><add_memo>" + c.item + "</add_memo>");
        EXPECT_EQ(answer.error, c.error) << c.item << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.item;
    }
    // The refused requests leave no trace, the good items sent ahead of the bad ones included,
    // while the memo made beforehand is still there.
    EXPECT_EQ(Stored("hanako", {"Before6670", "Good6670", "NoContent6670", "BadContent6670"}),
              (std::vector<int>{1, 0, 0, 0}));
}

// The installation's limit for attached files holds for a memo's files as
// on the pages: a file over it refuses the request, made or changed memo
// alike, and nothing is written anywhere; a file at the limit is stored.
TEST_F(MemoService, FilesOverTheAttachedFileLimitAreRefused)
{
    cabinet_store::MakeEmptyCabinet(Home());
    // The cabinet's attached-file limit in KiB; 0 for none.
    auto setLimit = [&](int32_t kib) { store_setup::SetConfigNumber(Home(), "Cabinet", "AttachedFileLimit", kib); };
    // Base64 text of a file made of that many "m" characters. The string goes through c_str(),
    // which works because the contents hold no zero byte; Base64EncodeString encodes the text in
    // place.
    auto base64 = [](size_t bytes) {
        HBasicString<> text(std::string(bytes, 'm').c_str());
        Base64EncodeString(text);
        return std::string(text.GetText());
    };
    auto withFile = [](const std::string& tag, const std::string& memo, const std::string& content) {
        return "<" + tag + ">" + memo + "<file id=\"f1\"><content>" + content + "</content></file></" + tag + ">";
    };
    const BrowserAnswer plain = Ask("MemoAddMemos", "<add_memo><memo subject=\"Plain6680\"/></add_memo>");
    ASSERT_EQ(plain.error, "") << plain.body;
    const auto memos = Keys(plain.body, "memo");
    ASSERT_EQ(memos.size(), 1u) << plain.body;
    // Set after the plain memo is made and cleared in the last line. No ASSERT stands between the
    // two, since a failing one would leave the test with the limit still set.
    setLimit(1);
    const std::string fileRef = "<file id=\"f1\" name=\"big.txt\" mime_type=\"text/plain\"/>";
    // With a limit of 1 KiB, 1025 bytes is the smallest size that is refused. The second row puts
    // a good memo ahead of the oversized one, so a request written item by item would leave
    // Good6680 behind.
    const struct {
        const char* action;
        std::string parameters;
    } refused[] = {
        {"MemoAddMemos", withFile("add_memo", "<memo subject=\"Big6680\">" + fileRef + "</memo>", base64(1025))},
        {"MemoAddMemos", "<add_memo><memo subject=\"Good6680\"/></add_memo>" +
                             withFile("add_memo", "<memo subject=\"Big6680\">" + fileRef + "</memo>", base64(4096))},
        {"MemoModifyMemos", withFile("modify_memo",
                                     "<memo id=\"" + memos[0] + "\" subject=\"Changed6680\">" + fileRef + "</memo>",
                                     base64(1025))},
    };
    for (const auto& c : refused) {
        // Taken anew for each request, so that a change is reported for the request that made it.
        // The snapshot covers the installation and not just the memo store, so a file left in the
        // cabinet would be found too.
        const auto before = installation_snapshot::Snapshot(Home());
        const BrowserAnswer answer = Ask(c.action, c.parameters);
        EXPECT_EQ(answer.error, "14906") << c.action << "\n" << answer.body;
        EXPECT_EQ(installation_snapshot::Changed(before, installation_snapshot::Snapshot(Home())), "") << c.action;
    }
    EXPECT_EQ(Stored("hanako", {"Plain6680", "Big6680", "Good6680", "Changed6680"}),
              (std::vector<int>{1, 0, 0, 0}));
    // Exactly 1024 bytes are accepted. Their base64 text is 1368 characters long (342 groups of
    // 4), so it is the decoded size that is held against the limit and not the size of what was
    // sent.
    const BrowserAnswer fits =
        Ask("MemoModifyMemos", withFile("modify_memo",
                                        "<memo id=\"" + memos[0] + "\" subject=\"Fits6680\">" + fileRef + "</memo>",
                                        base64(1024)));
    EXPECT_EQ(fits.error, "") << fits.body;
    EXPECT_EQ(Stored("hanako", {"Plain6680", "Fits6680"}), (std::vector<int>{0, 1}));
    // Each comparison adds 0 or 1, so the sum is the number of cabinet files with exactly these
    // contents. It must be 1: the accepted file, stored once.
    size_t stored = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/Cabinet"))
        stored += FileBytes(entry.path().string()) == std::string(1024, 'm');
    EXPECT_EQ(stored, 1u);
    setLimit(0);
}

TEST_F(MemoService, TheModuleMustBeOn)
{
    // SetUp has switched the module on, so it is switched off here just before the request. The
    // answer must then be 19109, where an unknown memo id would otherwise give an empty answer
    // without an error.
    std::filesystem::remove(Home() + "/tx5/module/MyFolder");
    EXPECT_EQ(Ask("MemoGetMemosById", "<memo_id>1</memo_id>").error, "19109");
}

}  // namespace
