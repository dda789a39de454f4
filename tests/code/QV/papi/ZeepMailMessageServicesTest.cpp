// The Mail and Message services as zeep, a real SOAP client, calls it through the
// installation's WSDL: every answer parses under zeep's strict schema and
// xmllint's check of the WSDL's schema, and the personal store is read
// back by Python's sqlite3 (store_texts.py) and the object model after
// each write.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ChildProcesses.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "papi/CabinetStore.h"
#include "papi/SoapRequests.h"
#include "papi/ZeepCalls.h"

using namespace browser_tests;
using zeep_calls::Call;

namespace {

// The fixture turns the Mail and MyFolder modules on in a lighttpd installation and empties its
// personal stores, so that the tests count rows from a known start. A test builds Call objects,
// sends them in batches through zeep_calls::Run and reads answers by their place in the batch.
// What the calls did is then checked past the service: StoreTexts and MailSetting read taro's
// store, HanakosElements and HanakosConfirmationFiles read hanako's side. The m_ids table turns a
// login name into the id that names the user's store file, and Home() is the root of every path.
class ZeepMailService : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        // The base class goes first; the module files and the emptied folder are then laid over
        // the installation it leaves.
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // Each temporary stream creates an empty file named after its module and closes it at the
        // end of the statement. TearDown removes the same two names, so the two lists have to be
        // kept alike.
        for (const char* module : {"Mail", "MyFolder"})
            std::ofstream(Home() + "/tx5/module/" + module);
        // Stores of an earlier test would add their rows to the counts and their settings to the
        // values read below. The iterator throws when the personal folder is missing, so the
        // installation has to bring that folder along.
        for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/data/personal"))
            std::filesystem::remove_all(entry.path());
    }
    void TearDown() override
    {
        // The module files go while the base fixture is still up. The personal stores are left
        // lying; the next SetUp clears them.
        for (const char* module : {"Mail", "MyFolder"})
            std::filesystem::remove(Home() + "/tx5/module/" + module);
        LoginThroughLighttpd::TearDown();
    }

    // Builds a call by taro without sending it, so several can be put into one Run. The
    // operation's arguments go in whole under the single name "parameters", the shape the other
    // services' calls in these tests use too.
    static Call Mail(const std::string& operation, const picojson::object& parameters)
    {
        Call call{"MailService", "MailPort", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {"taro", "secret1"};
        return call;
    }
    // The file is named after the user's id and not the login name, which is why the path goes
    // through m_ids.
    std::string PersonalStore() { return Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx"; }
    // The integrity check, then per text the rows holding it.
    std::string StoreTexts(const std::vector<std::string>& texts)
    {
        // The script's input is line by line: the store's path first, then one text a line, so a
        // text must not hold a line break. The answer has the same order: "ok", then one count a
        // line. For "Zeep folder" and "Renamed by zeep" with only the first stored, that is
        // "ok\n1\n0\n"; with no texts it is "ok\n" alone.
        std::string input = PersonalStore() + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        return RunPythonReference("store_texts.py", input);
    }
    // A property of taro's personal mail object, as the object model reads it.
    int32_t MailSetting(const char* name)
    {
        // The value comes straight from the stored object, so a setting is proved written and not
        // merely echoed by the service. A store that does not open and a missing "Personal" or
        // "Mail" object all give -1, which matches neither of the values the test expects.
        HSQLiteDatabase store;
        HDatabaseException error(0);
        if (!store.Open(PersonalStore().c_str(), 1, &error, 10, nullptr))
            return -1;
        HObject* root = store.GetObject("Personal");
        HObject* mail = root ? root->GetObject("Mail") : nullptr;
        // The number is copied out before Close, because root and mail were reached through the
        // store and are not used after it.
        const int32_t value = mail ? mail->GetProperty(name)->GetInt() : -1;
        store.Close(nullptr);
        return value;
    }
    // hanako's personal-folder elements of the message "dbid-mid", as the
    // object model reads her store: per element the special folder it lies
    // in and whether it still waits for her confirmation, one a line.
    std::string HanakosElements(const std::string& threadID)
    {
        // The lines travel from the child to the test through this file, as variables set in the
        // child would not reach the parent. It is deleted first, so that a child that fails early
        // cannot leave the previous call's lines to be taken for its own.
        const std::string out = Home() + "/elements.txt";
        std::filesystem::remove(out);
        const std::string path = Home() + "/tx5/data/personal/" + m_ids["hanako"] + ".odbx";
        // The id is cut at its first dash: "5-17" gives dbid 5 and mid 17. An id that begins with
        // a dash, such as a draft's "-1-8", would leave an empty first part and make stoi throw,
        // so only ids of sent messages may be passed in.
        const size_t dash = threadID.find('-');
        const int32_t dbid = std::stoi(threadID.substr(0, dash));
        const uint32_t mid = static_cast<uint32_t>(std::stoul(threadID.substr(dash + 1)));
        EXPECT_TRUE(RunInChildProcess([&] {
            // The classes are registered in the child, before the store is opened, which keeps the
            // registration out of the test's own process. The casts to HTarget and HTimeStampMap
            // further down need objects of the right class.
            RegisterMyFolderClasses();
            // The stream is local to the lambda: its destructor writes the lines out on every
            // return, before the parent reads the file.
            std::ofstream lines(out);
            HSQLiteDatabase store;
            if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
                return false;
            HObject* personal = store.GetObject("Personal");
            auto* cabinet = dynamic_cast<HTarget*>(personal ? personal->GetObject("Cabinet") : nullptr);
            auto* elements = dynamic_cast<HTimeStampMap*>(cabinet ? cabinet->GetObject("Elements") : nullptr);
            // A store without a cabinet or its elements is no error here: the output file stays
            // empty and the function returns "". The caller's comparison with a line such as
            // "Inbox unconfirmed" then fails and shows the gap.
            if (!elements)
                return store.Close(nullptr);
            // Iteration is switched on for the map before the iterator is asked for. Nothing in
            // this function commits the change.
            elements->SetProperty("CanIterate", GetTrueValue());
            for (HIterator* it = elements->Iterate(); it && it->HasNext();) {
                auto* element = dynamic_cast<HTarget*>(it->GetNext());
                // Both halves of the id have to match, since a mid alone does not name a message.
                // The dbid is compared signed and the mid unsigned, as they were parsed above;
                // entries that are not an HTarget are passed over.
                if (!element || element->GetProperty("DBID")->GetInt() != dbid ||
                    element->GetProperty("EID")->GetDWord() != mid)
                    continue;
                // The folder is recognised by identity and not by name: the object the element
                // links to is compared with the one the cabinet holds for each special folder. An
                // element in another folder, or in none, keeps "(other)".
                HObject* folder = element->GetRelation("Folder", RELATION_MAP_LINK, nullptr);
                std::string where = "(other)";
                for (const char* special : {"Inbox", "Sent", "Unsent", "Trash", "Root"}) {
                    if (folder && cabinet->GetRelation(special, RELATION_PEER, nullptr) == folder)
                        where = special;
                }
                // An empty "Unconfirmed" counts as confirmed, so an element that never asked for a
                // confirmation reads "confirmed" as well. The test therefore looks at the element
                // before and after the confirming call.
                lines << where << (element->GetProperty("Unconfirmed")->IsEmpty() ? " confirmed" : " unconfirmed")
                      << "\n";
            }
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    // The names of hanako's confirmation files of every message ("<her
    // id>" or "<her id>.<local time>") in the file folder's message status
    // folders.
    std::vector<std::string> HanakosConfirmationFiles()
    {
        std::vector<std::string> names;
        // The whole file name has to match. For id 12, "12" and "12.20240402100000" are taken,
        // while "112" and "12.2024" are not. The id consists of digits, so it needs no escaping in
        // the pattern.
        const std::regex name(m_ids["hanako"] + "(\\.[0-9]{14})?");
        const std::filesystem::path folder = Home() + "/tx5/file/Message";
        // The folder may not exist before the first status file is written, and the recursive
        // iterator would throw on it. A missing folder simply means no confirmations.
        if (!std::filesystem::exists(folder))
            return names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            const std::string file = entry.path().filename().string();
            // Only regular files count; a directory that happens to bear the same number is not a
            // confirmation.
            if (entry.is_regular_file() && std::regex_match(file, name))
                names.push_back(file);
        }
        return names;
    }
};

// Lets nested request bodies be written inline as name and value pairs. The result is a map, so
// names within one list must differ and their order is not kept. Numbers are given as doubles,
// hence 1.0 and 77.0 in the requests.
picojson::value Object(std::initializer_list<std::pair<const std::string, picojson::value>> members)
{
    return picojson::value(picojson::object(members));
}

TEST_F(ZeepMailService, FoldersAndProfilesThroughTheWsdl)
{
    // The folder is made by a Run of its own, because the later requests need the key the server
    // gives it.
    const picojson::object add{{"add_folder", picojson::value(picojson::array{Object(
                                                  {{"account_id", picojson::value(1.0)},
                                                   {"folder", Object({{"name", picojson::value("Zeep folder")},
                                                                      {"description", picojson::value("kept")}})}})})}};
    const auto added = zeep_calls::Run(s_server->BaseURL(), {Mail("MailAddFolders", add)});
    ASSERT_EQ(added.size(), 1u);
    const std::string answer = picojson::value(added[0]).serialize();
    ASSERT_EQ(added[0].count("result"), 1u) << answer;
    EXPECT_EQ(added[0].at("schema").to_str(), "valid") << answer;
    // The key is cut out of the serialized answer, so the test need not know how deep it is
    // nested. The searched text is six characters long, which puts at + 6 on the first digit; stod
    // stops at the first character that is not part of the number, so "\"key\":12,\"name\"" gives
    // 12.
    const size_t at = answer.find("\"key\":");
    ASSERT_NE(at, std::string::npos) << answer;
    const double key = std::stod(answer.substr(at + 6));
    EXPECT_EQ(StoreTexts({"Zeep folder", "Renamed by zeep"}), "ok\n1\n0\n");

    // The folder is named by the key just read, and only the new name is sent with it. The old
    // text must then be gone from the store and the new one found once.
    const picojson::object modify{
        {"modify_folder",
         picojson::value(picojson::array{Object({{"account_id", picojson::value(1.0)},
                                                 {"folder", Object({{"key", picojson::value(key)},
                                                                    {"name", picojson::value("Renamed by zeep")}})}})})}};
    // Account 77 exists only in the client's claim. The server is expected to answer that the
    // client should drop it, which the search for "remove" below checks.
    const picojson::object versions{
        {"account_item", picojson::value(picojson::array{Object({{"id", picojson::value(77.0)},
                                                                 {"version", picojson::value(3.0)}})})}};
    const picojson::object profile{
        {"personal_profile", Object({{"show_preview", picojson::value(true)}, {"use_trash", picojson::value(false)}})}};
    const picojson::object remove{{"folder_id", picojson::value(picojson::array{picojson::value(key)})}};
    const picojson::object getProfile{{"include_system_profile", picojson::value(true)}};
    // Account 9 is not there either, but asking for it by id is expected to end in a fault and not
    // in an answer. It stands last in the batch, so the four good answers keep the places 0 to 3.
    const picojson::object badAccount{{"account_id", picojson::value(picojson::array{picojson::value(9.0)})}};
    const auto answers = zeep_calls::Run(
        s_server->BaseURL(), {Mail("MailModifyFolders", modify), Mail("MailGetAccountVersions", versions),
                              Mail("MailSetProfiles", profile), Mail("MailGetProfiles", getProfile),
                              Mail("MailGetAccountsById", badAccount)});
    ASSERT_EQ(answers.size(), 5u);
    // The loop stops before the fifth answer, which carries a fault in place of a result. ASSERT
    // on the result comes before the schema is read with at(), which throws on a missing name.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(answers[i].count("result"), 1u) << i << picojson::value(answers[i]).serialize();
        EXPECT_EQ(answers[i].at("schema").to_str(), "valid") << i << picojson::value(answers[i]).serialize();
    }
    EXPECT_NE(picojson::value(answers[1]).serialize().find("\"operation\":\"remove\""), std::string::npos)
        << picojson::value(answers[1]).serialize();
    EXPECT_NE(picojson::value(answers[3]).serialize().find("\"include_system_profile\":true"), std::string::npos)
        << picojson::value(answers[3]).serialize();
    EXPECT_EQ(answers[4].at("fault").to_str(), "14707");
    // These are the same two texts in the same order as after the adding, and the counts have
    // changed places: 1 and 0 have become 0 and 1.
    EXPECT_EQ(StoreTexts({"Zeep folder", "Renamed by zeep"}), "ok\n0\n1\n");
    // The profile sent show_preview as true, and the stored object must show it as 1. No row count
    // was sent, so the 70 below has to be there without the client's asking.
    EXPECT_EQ(MailSetting("UsePreview"), 1);
    EXPECT_EQ(MailSetting("MaxRows"), 70);

    // The empty folder goes.
    const auto removed = zeep_calls::Run(s_server->BaseURL(), {Mail("MailRemoveFolders", remove)});
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].count("result"), 1u) << picojson::value(removed[0]).serialize();
    EXPECT_EQ(StoreTexts({"Renamed by zeep"}), "ok\n0\n");
}

// The Message service's folder versions and thread ids as zeep reads them;
// the listing made the four special personal folders, which the store now
// holds.
TEST_F(ZeepMailService, MessageFoldersAndThreadsThroughTheWsdl)
{
    // The same shape as Mail(), with the Message service's name and port.
    auto message = [](const std::string& operation, const picojson::object& parameters) {
        Call call{"MessageService", "MessagePort", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {"taro", "secret1"};
        return call;
    };
    // The client claims to hold folder 1 at version 0. The checks below expect the answer to list
    // four folders to add and not to mention an id of 1 at all.
    const picojson::object versions{
        {"folder_item", picojson::value(picojson::array{Object({{"id", picojson::value(1.0)},
                                                                {"version", picojson::value(0.0)}})})}};
    // Neither id belongs to a message this test wrote; both are expected back as they were sent,
    // the one with the negative first part included.
    const picojson::object threads{
        {"thread_id", picojson::value(picojson::array{picojson::value("5-17"), picojson::value("-1-8")})}};
    const auto answers = zeep_calls::Run(
        s_server->BaseURL(), {message("MessageGetFolderVersions", versions), message("MessageGetThreadsById", threads)});
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        ASSERT_EQ(answer.count("result"), 1u) << picojson::value(answer).serialize();
        EXPECT_EQ(answer.at("schema").to_str(), "valid") << picojson::value(answer).serialize();
    }
    const std::string listed = picojson::value(answers[0]).serialize();
    size_t added = 0;
    // Counts each "add" in its quotes, so that longer words beginning with the same letters do not
    // count. Searching on from at + 1 moves past the hit just counted, and the loop ends when find
    // reports npos.
    for (size_t at = listed.find("\"add\""); at != std::string::npos; at = listed.find("\"add\"", at + 1))
        ++added;
    EXPECT_EQ(added, 4u) << listed;
    // The comma belongs to the search: without it, ids such as 10 or 17 would match as well.
    EXPECT_EQ(listed.find("\"id\":1,"), std::string::npos) << listed;
    const std::string echoed = picojson::value(answers[1]).serialize();
    EXPECT_NE(echoed.find("\"5-17\""), std::string::npos) << echoed;
    EXPECT_NE(echoed.find("\"-1-8\""), std::string::npos) << echoed;
    // Python's sqlite3 finds the personal store sound after the write.
    EXPECT_EQ(StoreTexts({}), "ok\n");
}

// Messages, follows, drafts and files written and read through zeep: each
// answer parses under zeep's strict schema and xmllint's check, and the
// message store (Python's sqlite3) and the cabinet's file hold what was
// written.
TEST_F(ZeepMailService, MessageThreadsFollowsAndFilesThroughTheWsdl)
{
    // The message stores of other tests go, since the last loop of this test reads every store in
    // that folder. The cabinet starts empty as well, because the file written below is found
    // simply by listing its folder.
    std::filesystem::remove_all(Home() + "/tx5/data/message");
    cabinet_store::MakeEmptyCabinet(Home());
    // Two users act in this test, so the credentials are arguments here; the two lambdas below fix
    // them for taro and hanako.
    auto as = [](const char* user, const char* password, const std::string& operation,
                 const picojson::object& parameters) {
        Call call{"MessageService", "MessagePort", operation};
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {user, password};
        return call;
    };
    auto taro = [&](const std::string& operation, const picojson::object& parameters) {
        return as("taro", "secret1", operation, parameters);
    };
    auto hanako = [&](const std::string& operation, const picojson::object& parameters) {
        return as("hanako", "hana-pw", operation, parameters);
    };
    const picojson::value to = Object({{"user_id", picojson::value(std::stod(m_ids["hanako"]))}});
    // The thread is always addressed to hanako, and its body repeats the subject. Confirmation is
    // off unless asked for, so the sent message asks for it and the draft does not.
    auto thread = [&](const std::string& subject, const picojson::array& files, bool confirm = false) {
        return Object({{"subject", picojson::value(subject)},
                       {"confirm", picojson::value(confirm)},
                       {"addressee", picojson::value(picojson::array{to})},
                       {"content", Object({{"body", picojson::value("body of " + subject)}})},
                       {"file", picojson::value(files)}});
    };
    // The attached file is sent in two halves that share the id "f1": the thread names it and
    // gives its type, the list beside the thread carries its bytes. The stored file is compared
    // with "zeep file" below.
    const picojson::object create{
        {"create_thread",
         picojson::value(picojson::array{Object(
             {{"thread", thread("Zeep message",
                                picojson::array{Object({{"id", picojson::value("f1")},
                                                        {"name", picojson::value("zeep.txt")},
                                                        {"mime_type", picojson::value("text/plain")}})},
                                true)},
              {"file", picojson::value(picojson::array{Object(
                           {{"id", picojson::value("f1")},
                            {"content", Object({{"base64_bytes", picojson::value("emVlcCBmaWxl")}})}})})}})})}};
    const auto created = zeep_calls::Run(s_server->BaseURL(), {taro("MessageCreateThreads", create)});
    ASSERT_EQ(created.size(), 1u);
    const std::string createdText = picojson::value(created[0]).serialize();
    ASSERT_EQ(created[0].count("result"), 1u) << createdText;
    EXPECT_EQ(created[0].at("schema").to_str(), "valid") << createdText;
    // Takes the first quoted id made of two numbers, such as "5-17". The attachment's own id,
    // "f1", cannot match, and neither can a draft's id with its leading dash.
    const std::regex idPattern("\"id\":\"([0-9]+-[0-9]+)\"");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(createdText, match, idPattern)) << createdText;
    const std::string threadID = match[1];
    std::string fileID;
    // The cabinet was emptied, so the one file in the folder is the attachment, and its name is
    // the id the download asks for. With more than one file the last one listed would win.
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/file/Cabinet"))
        fileID = entry.path().filename().string();
    ASSERT_FALSE(fileID.empty());
    EXPECT_EQ(FileBytes(Home() + "/tx5/file/Cabinet/" + fileID), "zeep file");

    // An hour back puts the start well before the message just written, so the versions asked for
    // from then on include it.
    const std::string start = soap_requests::IsoTime(std::time(nullptr) - 3600);
    const picojson::object versions{{"start", picojson::value(start)}};
    const picojson::object follow{
        {"add_follow", picojson::value(picojson::array{Object(
                           {{"thread_id", picojson::value(threadID)},
                            {"follow", Object({{"text", picojson::value("Zeep follow")}})}})})}};
    const picojson::object download{{"file_id", picojson::value(std::stod(fileID))}};
    // Only the title search is on. The body holds "Zeep" too, so switching the body search off
    // keeps the hit to the subject.
    const picojson::object search{{"text", picojson::value("Zeep")},
                                  {"title_search", picojson::value(true)},
                                  {"body_search", picojson::value(false)},
                                  {"from_search", picojson::value(false)},
                                  {"addressee_search", picojson::value(false)},
                                  {"follow_search", picojson::value(false)}};
    const picojson::object draft{
        {"save_draft_thread",
         picojson::value(picojson::array{Object({{"thread", thread("Zeep draft", picojson::array{})}})})}};
    const picojson::object ids{{"thread_id", picojson::value(picojson::array{picojson::value(threadID)})}};
    // The follow's id is put together before the follow exists: the thread's id and the number 1,
    // for example "5-17-1". That holds as long as hanako's follow is the first on this thread.
    const picojson::object removeFollow{
        {"follow_id", picojson::value(picojson::array{picojson::value(threadID + "-1")})}};
    const picojson::object folders{
        {"folder_id", picojson::value(picojson::array{picojson::value(99999.0)})}};
    // The ids of the stored rows (every store of the installation) that hold
    // the text, as Python's sqlite3 reads them.
    auto rowsHolding = [&](const std::string& text) {
        return RunPythonScript(QV_TEST_SOURCE_DIR "/papi/fixtures/rows_with_text.py", Home() + "/tx5/data\n" + text);
    };
    // Read before the draft is sent and compared with "" below, so that the rows found afterwards
    // are known to come from this call.
    const std::string draftRowsBefore = rowsHolding("Zeep draft");
    // The calls are split over several Runs because the stores have to be looked at between them.
    // All answers are gathered in one list: 0 to 3 from this batch, 4 the confirmation, 5 to 7 the
    // follows and folders, 8 the removal.
    auto answers = zeep_calls::Run(s_server->BaseURL(),
                                   {hanako("MessageGetThreadVersions", versions), taro("MessageFileDownload", download),
                                    hanako("MessageSearchThreads", search), taro("MessageSaveDraftThreads", draft)});
    ASSERT_EQ(answers.size(), 4u);
    // The saved draft is stored.
    EXPECT_EQ(draftRowsBefore, "");
    EXPECT_NE(rowsHolding("Zeep draft"), "");
    // hanako's copy in her Inbox waits for her confirmation.
    EXPECT_EQ(HanakosElements(threadID), "Inbox unconfirmed\n");
    EXPECT_TRUE(HanakosConfirmationFiles().empty());
    const auto confirmed = zeep_calls::Run(s_server->BaseURL(), {hanako("MessageConfirmThreads", ids)});
    ASSERT_EQ(confirmed.size(), 1u);
    answers.push_back(confirmed[0]);
    // Her confirmation is stored: her element waits no more and the
    // message's status files record her reading.
    EXPECT_EQ(HanakosElements(threadID), "Inbox confirmed\n");
    EXPECT_EQ(HanakosConfirmationFiles().size(), 1u);
    // The order matters: the follow has to be written before it can be removed by its id. Folder
    // 99999 is expected to give an ordinary, schema-valid answer and no fault.
    const auto followed =
        zeep_calls::Run(s_server->BaseURL(), {hanako("MessageAddFollows", follow),
                                              hanako("MessageRemoveFollows", removeFollow),
                                              taro("MessageGetFoldersById", folders)});
    ASSERT_EQ(followed.size(), 3u);
    answers.insert(answers.end(), followed.begin(), followed.end());
    const auto removed = zeep_calls::Run(s_server->BaseURL(), {hanako("MessageRemoveThreads", ids)});
    ASSERT_EQ(removed.size(), 1u);
    answers.push_back(removed[0]);
    // Removing moved her copy into her Trash.
    EXPECT_EQ(HanakosElements(threadID), "Trash confirmed\n");
    for (size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].count("result"), 1u) << i << picojson::value(answers[i]).serialize();
        EXPECT_EQ(answers[i].at("schema").to_str(), "valid") << i << picojson::value(answers[i]).serialize();
    }
    // Versions, search and confirmation name the thread; the download is
    // the file; the draft is answered as one.
    for (size_t i : {0u, 2u, 4u}) {
        EXPECT_NE(picojson::value(answers[i]).serialize().find("\"" + threadID + "\""), std::string::npos)
            << i << picojson::value(answers[i]).serialize();
    }
    EXPECT_NE(picojson::value(answers[1]).serialize().find("zeep file"), std::string::npos)
        << picojson::value(answers[1]).serialize();
    // A draft's id starts with "-1-", unlike the sent message, whose id starts with a digit.
    EXPECT_NE(picojson::value(answers[3]).serialize().find("\"-1-"), std::string::npos)
        << picojson::value(answers[3]).serialize();
    // The follow was written and removed again; the message stays.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/data/message")) {
        const std::string name = entry.path().filename().string();
        // Skips directories, files with ".mrr" in their name and names with a dash, which SQLite
        // uses for the files it keeps beside a database, such as "-journal" and "-wal". What
        // remains is read as a store.
        if (!entry.is_regular_file() || name.find('-') != std::string::npos || name.find(".mrr") != std::string::npos)
            continue;
        const std::string counts = RunPythonReference("store_texts.py", entry.path().string() + "\nZeep follow\n");
        EXPECT_EQ(counts.substr(0, 3), "ok\n") << counts;
        // A store without the follow answers "ok\n0\n". One that still held it in a row would
        // answer "ok\n1\n", which is the text looked for here.
        EXPECT_EQ(counts.find("\n1\n"), std::string::npos) << name << counts;
    }
}

}  // namespace
