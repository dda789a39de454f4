// The Address, Memo, To-do and Notification services as a real client uses
// them: Python's zeep reads the installation's WSDL and makes the calls (a
// personal card added, synced, changed, grouped and removed; a memo folder
// and a memo, listed in its folder and synced; to-dos added, finished and
// removed; a notification id read back); every answer passes the WSDL's schema (xmllint) and the store is
// read back by Python's sqlite3 module after each write.
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/CabinetStore.h"
#include "papi/ServiceAnswers.h"
#include "papi/ZeepCalls.h"

using namespace browser_tests;
using namespace zeep_calls;

namespace {

// Drives the services over HTTP through zeep and checks what each write leaves on disk. A test
// builds picojson parameters, sends them with Hanako, takes the new id out of the answer with
// FirstKey and feeds that id to the next call, so the steps within a test depend on their order.
// Stored then looks for the test's own texts in a store file. Cards and groups are looked up in
// the shared address store, memos, to-dos and categories in hanako's personal store. SetUp starts
// each test from fresh stores, which keeps one test's texts out of another's checks.
class ZeepServices : public ZeepClientTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the steps below use its Home() and hanako's id from
        // m_ids.
        ZeepClientTest::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // The files are created empty, so only their presence can matter. TearDown removes the
        // same three names; keep the two lists in step.
        for (const char* module : {"Address", "MyFolder", "ToDo"})
            std::ofstream(Home() + "/tx5/module/" + module) << "";
        // Removing a file that does not exist is no error, so this also works on a first run. The
        // personal store is not made again here: memo and to-do tests begin without one.
        std::filesystem::remove(PersonalPath());
        std::filesystem::remove(StorePath());
        HSQLiteDatabase store;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no call is made against
        // a half-built store.
        ASSERT_TRUE(store.Create(StorePath().c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Address", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        // The store is committed and closed here, before any call, because later readers open the
        // file for themselves.
        ASSERT_TRUE(store.Close(nullptr));
    }
    void TearDown() override
    {
        for (const char* module : {"Address", "MyFolder", "ToDo"})
            std::filesystem::remove(Home() + "/tx5/module/" + module);
        ZeepClientTest::TearDown();
    }
    static std::string StorePath() { return Home() + "/tx5/data/address.odbx"; }
    // Not static, as it reads m_ids. That is why it cannot be the default path of Stored, and the
    // tests on the personal store pass it explicitly.
    std::string PersonalPath() { return Home() + "/tx5/data/personal/" + m_ids["hanako"] + ".odbx"; }
    // Gives one number per text, in the order asked, with 0 for a text the store does not hold.
    // {0, 1, 0} means that only the second of three texts is there.
    static std::vector<int> Stored(const std::vector<std::string>& texts, const std::string& path = StorePath())
    {
        return service_answers::StoredTexts(path, texts);
    }
    // One call as hanako; its answer must be a result valid under the schema.
    static picojson::object Hanako(const std::string& operation, const picojson::object& parameters,
                                   const std::string& service = "Address")
    {
        // The service name is a prefix: "Memo" calls MemoService through MemoPort.
        Call call{service + "Service", service + "Port", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {"hanako", "hana-pw"};
        const auto answers = Run({call});
        // The empty object returned here becomes "" in FirstKey and "{}" when serialized, so a
        // caller's check on the id or the text fails instead of reading past the end.
        if (answers.size() != 1)
            return {};
        const std::string text = picojson::value(answers[0]).serialize();
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void. A call that should be refused cannot go through here, as its answer has no result.
        EXPECT_EQ(answers[0].count("result"), 1u) << operation << " " << text;
        if (answers[0].count("schema")) {
            EXPECT_EQ(answers[0].at("schema").to_str(), "valid") << operation << " " << text;
        }
        return answers[0];
    }
    static picojson::value Text(const std::string& text) { return picojson::value(text); }
    // Builds one entry for add_card or modify_card. Without an id it describes a new card, with
    // one it names the card to change. An empty post leaves the element out altogether, which is
    // not the same as sending an empty text.
    static picojson::object CardItem(const std::string& last, const std::string& post, const std::string& id = "")
    {
        picojson::object name, reading, card;
        name["part"] = picojson::value(picojson::array{Text(last), Text("Hanako")});
        reading["part"] = picojson::value(picojson::array{Text("やまだ"), Text("はなこ")});
        card["personal_name"] = picojson::value(name);
        card["personal_reading"] = picojson::value(reading);
        if (!post.empty())
            card["post"] = Text(post);
        // Book -1 is the personal book; the refusal test overwrites it with 5 for a shared one.
        // picojson keeps numbers as doubles, hence -1.0.
        card["book_id"] = picojson::value(-1.0);
        // std::stod throws on an empty text, so the guard is needed and not just a way to save an
        // element.
        if (!id.empty())
            card["id"] = picojson::value(std::stod(id));
        picojson::object item;
        item["card"] = picojson::value(card);
        return item;
    }
    // Returns the key of the first entry as text, or "" when there is no result, no list under
    // that name or an empty list. Tests compare with "" before they convert the id to a number.
    static std::string FirstKey(const picojson::object& answer, const char* element)
    {
        if (!answer.count("result"))
            return "";
        const picojson::value& result = answer.at("result");
        // zeep hands back a result of one member as that member itself, so the list may be the
        // result or sit under the element's name. A missing name gives a null value, which the
        // next check turns into "".
        const picojson::value& list = result.is<picojson::object>() ? result.get(element) : result;
        if (!list.is<picojson::array>() || list.get<picojson::array>().empty())
            return "";
        const picojson::value& key = list.get<picojson::array>()[0].get("key");
        // Card, memo and to-do keys can arrive as doubles. The cast turns 12.0 into "12", where
        // std::to_string on the double would give "12.000000" and match nothing in the serialized
        // answers. Group keys such as "0-7" are text and pass unchanged.
        return key.is<double>() ? std::to_string(static_cast<long>(key.get<double>())) : key.to_str();
    }
};

TEST_F(ZeepServices, APersonalCardThroughItsLife)
{
    picojson::object add;
    add["add_card"] = picojson::value(picojson::array{picojson::value(CardItem("Zeepcard4410", "Post4410"))});
    const std::string id = FirstKey(Hanako("AddressAddCards", add), "card");
    ASSERT_NE(id, "");
    EXPECT_EQ(Stored({"Zeepcard4410", "Post4410"}), (std::vector<int>{1, 1}));

    const picojson::object versions = Hanako("AddressGetPersonalCardVersions", {});
    const std::string listed = picojson::value(versions).serialize();
    // The id is quoted here because card versions carry it as text; the memo and to-do versions
    // below carry a number.
    EXPECT_NE(listed.find("\"id\":\"" + id + "\""), std::string::npos) << listed;
    EXPECT_NE(listed.find("\"operation\":\"add\""), std::string::npos) << listed;

    picojson::object modify;
    modify["modify_card"] =
        picojson::value(picojson::array{picojson::value(CardItem("Zeepcard4411", "", id))});
    EXPECT_EQ(FirstKey(Hanako("AddressModifyCards", modify), "card"), id);
    // The old name is gone and the new one stored. Post4410 is gone too, though the change never
    // mentioned it: a change replaces the card's fields, so one left out is cleared.
    EXPECT_EQ(Stored({"Zeepcard4410", "Zeepcard4411", "Post4410"}), (std::vector<int>{0, 1, 0}));

    picojson::object group, groups;
    group["name"] = Text("Zeepgroup4410");
    groups["my_address_group"] = picojson::value(picojson::array{picojson::value(group)});
    const std::string key = FirstKey(Hanako("AddressAddMyAddressGroups", groups), "my_address_group");
    EXPECT_EQ(key.substr(0, 2), "0-") << key;
    EXPECT_EQ(Stored({"Zeepgroup4410"}), std::vector<int>{1});

    picojson::object member, filled, fill;
    // The card goes in by its plain number, while the group is named by its whole text key, prefix
    // included.
    member["key"] = picojson::value(std::stod(id));
    member["type"] = Text("personal");
    filled["id"] = Text(key);
    filled["card"] = picojson::value(picojson::array{picojson::value(member)});
    fill["my_address_group"] = picojson::value(picojson::array{picojson::value(filled)});
    EXPECT_EQ(FirstKey(Hanako("AddressModifyCardsInMyAddressGroup", fill), "my_address_group"), key);
    // The stored group (the id after "0-") holds the card among its members.
    const uint32_t groupID = static_cast<uint32_t>(std::stoul(key.substr(2)));
    const uint32_t cardID = static_cast<uint32_t>(std::stoul(id));
    // The store's classes are registered and its file opened in the child process, and only the
    // bool comes back to the test.
    EXPECT_TRUE(RunInChildProcess([&] {
        RegisterStoredClasses();
        HSQLiteDatabase store;
        if (!store.Open(StorePath().c_str(), 1, nullptr, 10, nullptr))
            return false;
        HPersist* stored = store.LoadObject(groupID, nullptr, nullptr);
        // Each step passes a null on, so a missing group, relation or collection ends as false and
        // not as a crash.
        HTarget* target = stored ? InterfaceOf<HTarget>(stored) : nullptr;
        HObject* relation = target ? target->GetRelation("PersonIndex") : nullptr;
        HCollection* members = relation ? InterfaceOf<HCollection>(relation) : nullptr;
        // Worked out before Close, while the loaded objects are still in use. The name is read
        // only once members is known to be set, which implies that stored is too.
        const bool held = members && members->ContainsID(cardID) &&
                          std::string(stored->GetProperty("Name")->GetString()) == "Zeepgroup4410";
        store.Close(nullptr);
        return held;
    }));

    picojson::object search;
    search["book_id"] = picojson::value(-1.0);
    search["case_sensitive"] = picojson::value(false);
    search["text"] = Text("Zeep");
    const std::string found = picojson::value(Hanako("AddressSearchCards", search)).serialize();
    // The closing quote matters: this matches the search text given back in the answer, not the
    // card's name Zeepcard4411.
    EXPECT_NE(found.find("\"text\":\"Zeep\""), std::string::npos) << found;

    picojson::object remove;
    remove["card_id"] = picojson::value(picojson::array{picojson::value(std::stod(id))});
    Hanako("AddressRemovePersonalCards", remove);
    EXPECT_EQ(Stored({"Zeepcard4411"}), std::vector<int>{0});
}

// A refusal keeps its code for zeep, and nothing is stored.
TEST_F(ZeepServices, ACardOfASharedBookIsRefused)
{
    picojson::object item = CardItem("Sharedcard4412", "");
    // get returns a reference, so this changes the book inside item itself.
    item["card"].get<picojson::object>()["book_id"] = picojson::value(5.0);
    picojson::object add;
    add["add_card"] = picojson::value(picojson::array{picojson::value(item)});
    Call call{"AddressService", "AddressPort", "AddressAddCards"};
    call.parameters["parameters"] = picojson::value(add);
    call.credentials = {"hanako", "hana-pw"};
    // Calls Run directly, because Hanako would report the expected fault as a failure.
    const auto answers = Run({call});
    ASSERT_EQ(answers.size(), 1u);
    // at() throws on a missing key, so an answer without a fault is compared as "" and then
    // printed.
    EXPECT_EQ(answers[0].count("fault") ? answers[0].at("fault").to_str() : "", "15122")
        << picojson::value(answers[0]).serialize();
    EXPECT_EQ(Stored({"Sharedcard4412"}), std::vector<int>{0});
}

TEST_F(ZeepServices, AMemoInItsFolder)
{
    picojson::object folder, folders;
    folder["name"] = Text("Zeepfolder5501");
    folders["add_folder"] = picojson::value(picojson::array{picojson::value(folder)});
    const std::string folderID = FirstKey(Hanako("MemoAddFolders", folders, "Memo"), "folder");
    ASSERT_NE(folderID, "");
    EXPECT_EQ(Stored({"Zeepfolder5501"}, PersonalPath()), std::vector<int>{1});

    picojson::object memo, item, memos;
    memo["subject"] = Text("Zeepmemo5501");
    memo["body"] = Text("Zeepbody5501");
    memo["folder_id"] = picojson::value(std::stod(folderID));
    item["memo"] = picojson::value(memo);
    memos["add_memo"] = picojson::value(picojson::array{picojson::value(item)});
    const std::string memoID = FirstKey(Hanako("MemoAddMemos", memos, "Memo"), "memo");
    ASSERT_NE(memoID, "");
    EXPECT_EQ(Stored({"Zeepmemo5501", "Zeepbody5501"}, PersonalPath()), (std::vector<int>{1, 1}));

    // The folder's answer lists the new memo; a first sync adds it.
    picojson::object folderIds;
    folderIds["folder_id"] = picojson::value(picojson::array{picojson::value(std::stod(folderID))});
    const std::string listed = picojson::value(Hanako("MemoGetFoldersById", folderIds, "Memo")).serialize();
    // Matches the whole list, so the folder must hold exactly this memo and the entry must carry
    // nothing but its key.
    EXPECT_NE(listed.find("\"memo\":[{\"key\":" + memoID + "}]"), std::string::npos) << listed;
    // The same object now serves the sync call, with a start long before the memo was made so that
    // it counts as added.
    folderIds["start"] = Text("2000-01-01T00:00:00");
    const std::string synced = picojson::value(Hanako("MemoGetMemoVersions", folderIds, "Memo")).serialize();
    // The comma ends the number, so id 12 is not found in 123. It is there because picojson writes
    // keys in sorted order and "operation" follows "id".
    EXPECT_NE(synced.find("\"id\":" + memoID + ","), std::string::npos) << synced;
    EXPECT_NE(synced.find("\"operation\":\"add\""), std::string::npos) << synced;

    picojson::object byId;
    byId["memo_id"] = picojson::value(picojson::array{picojson::value(std::stod(memoID))});
    EXPECT_EQ(FirstKey(Hanako("MemoGetMemosById", byId, "Memo"), "memo"), memoID);
    Hanako("MemoRemoveMemos", byId, "Memo");
    EXPECT_EQ(Stored({"Zeepmemo5501"}, PersonalPath()), std::vector<int>{0});
}

// A memo's file sent as bytes is stored in the cabinet and comes back as
// the same bytes.
TEST_F(ZeepServices, AMemoFileSentAndDownloaded)
{
    // Starting from an empty cabinet lets the test take the single file found later as the one it
    // sent.
    cabinet_store::MakeEmptyCabinet(Home());
    picojson::object file, content, memo, item, memos;
    file["id"] = Text("f1");
    file["name"] = Text("zeep-memo.txt");
    file["mime_type"] = Text("text/plain");
    memo["subject"] = Text("Zeepfiled5503");
    memo["file"] = picojson::value(picojson::array{picojson::value(file)});
    picojson::object bytes;
    bytes["base64_bytes"] = Text("emVlcCBtZW1vIGZpbGU=");
    // The id "f1" ties these bytes to the file described in the memo; the two entries must use the
    // same one.
    content["id"] = Text("f1");
    content["content"] = picojson::value(bytes);
    item["memo"] = picojson::value(memo);
    item["file"] = picojson::value(picojson::array{picojson::value(content)});
    memos["add_memo"] = picojson::value(picojson::array{picojson::value(item)});
    ASSERT_NE(FirstKey(Hanako("MemoAddMemos", memos, "Memo"), "memo"), "");
    std::vector<std::string> stored;
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/Cabinet"))
        stored.push_back(entry.path().filename().string());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(FileBytes(Home() + "/tx5/file/Cabinet/" + stored[0]), "zeep memo file");

    picojson::object download;
    // The file's name in the cabinet is also its id for the download, so it must begin with a
    // number for std::stod.
    download["file_id"] = picojson::value(std::stod(stored[0]));
    const std::string answer = picojson::value(Hanako("MemoFileDownload", download, "Memo")).serialize();
    // The b'...' form is how Python prints a bytes value, so the content has already been decoded
    // from the answer.
    EXPECT_NE(answer.find("b'zeep memo file'"), std::string::npos) << answer;
}

TEST_F(ZeepServices, ToDosAddedFinishedAndRemoved)
{
    picojson::object todo, todos;
    todo["name"] = Text("Zeeptodo5502");
    todo["priority"] = picojson::value(2.0);
    todo["description"] = Text("Zeepnote5502");
    todo["end_date"] = Text("2024-05-01");
    todos["add_todo"] = picojson::value(picojson::array{picojson::value(todo)});
    const std::string id = FirstKey(Hanako("ToDoAddToDos", todos, "ToDo"), "todo");
    ASSERT_NE(id, "");
    EXPECT_EQ(Stored({"Zeeptodo5502", "Zeepnote5502"}, PersonalPath()), (std::vector<int>{1, 1}));

    const std::string versions = picojson::value(Hanako("ToDoGetToDoVersions", {}, "ToDo")).serialize();
    EXPECT_NE(versions.find("\"operation\":\"add\""), std::string::npos) << versions;

    picojson::object ids, histories;
    ids["todo_id"] = picojson::value(picojson::array{picojson::value(std::stod(id))});
    Hanako("ToDoHandleToDos", ids, "ToDo");
    // Finishing keeps the id: the to-do is looked up in the history under the number it was added
    // with.
    histories["todo_history_id"] = picojson::value(picojson::array{picojson::value(std::stod(id))});
    EXPECT_EQ(FirstKey(Hanako("ToDoGetToDoHistoriesById", histories, "ToDo"), "todo_history"), id);
    // The finished to-do is listed from yesterday on, and not from tomorrow.
    auto day = [](time_t at) {
        char text[16];
        struct tm fields {};
        // Days are taken in local time. The buffer has room to spare, as a date like 2024-05-01
        // needs 11 characters with its end mark.
        localtime_r(&at, &fields);
        std::strftime(text, sizeof text, "%Y-%m-%d", &fields);
        return std::string(text);
    };
    picojson::object fromYesterday, fromTomorrow;
    // A day's distance on both sides keeps the moment of finishing clearly between the two starts,
    // even when the test runs close to midnight.
    fromYesterday["start"] = Text(day(std::time(nullptr) - 86400));
    fromTomorrow["start"] = Text(day(std::time(nullptr) + 86400));
    const std::string finished =
        picojson::value(Hanako("ToDoGetToDoHistoryVersions", fromYesterday, "ToDo")).serialize();
    EXPECT_NE(finished.find("\"id\":" + id + ","), std::string::npos) << finished;
    EXPECT_NE(finished.find("\"operation\":\"add\""), std::string::npos) << finished;
    const std::string later = picojson::value(Hanako("ToDoGetToDoHistoryVersions", fromTomorrow, "ToDo")).serialize();
    // With no entry to list, the answer has no operation of any kind, so the search is not tied to
    // this id.
    EXPECT_EQ(later.find("\"operation\""), std::string::npos) << later;
    // Categories set and read back, the store holding them.
    picojson::object categories;
    // The second name holds an ampersand, which XML must escape on the way; it has to come back as
    // a plain character.
    categories["category"] = picojson::value(
        picojson::array{picojson::value(picojson::object{{"name", Text("Zeepcat4410")}}),
                        picojson::value(picojson::object{{"name", Text("Zeepcat & more")}})});
    Hanako("ToDoSetCategories", categories, "ToDo");
    EXPECT_EQ(Stored({"Zeepcat4410"}, PersonalPath()), std::vector<int>{1});
    const std::string read = picojson::value(Hanako("ToDoGetCategories", {}, "ToDo")).serialize();
    EXPECT_NE(read.find("\"Zeepcat4410\""), std::string::npos) << read;
    // Categories must come back in the order they were set.
    EXPECT_LT(read.find("\"Zeepcat4410\""), read.find("Zeepcat & more")) << read;
    // The same id list still removes the to-do after it was finished.
    Hanako("ToDoRemoveToDos", ids, "ToDo");
    EXPECT_EQ(Stored({"Zeeptodo5502"}, PersonalPath()), std::vector<int>{0});
}

// A notification id read back as zeep sends it: the project task's item
// text gives the task as AlertID and the project as SubID.
TEST_F(ZeepServices, ANotificationIdReadBack)
{
    picojson::object id, ids;
    id["module_id"] = Text("qd.project.task");
    // This test creates no project or task beforehand; the numbers come from the text alone, 34
    // after the hyphen and 12 before it.
    id["item"] = Text("12-34");
    ids["notification_id"] = picojson::value(picojson::array{picojson::value(id)});
    const std::string found =
        picojson::value(Hanako("NotificationGetNotificationsById", ids, "Notification")).serialize();
    EXPECT_NE(found.find("\"alert_id\":34"), std::string::npos) << found;
    EXPECT_NE(found.find("\"sub_id\":12"), std::string::npos) << found;
}

}  // namespace
