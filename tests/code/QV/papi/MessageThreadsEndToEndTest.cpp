// The Message service's threads, follows, drafts, files, listings and search
// through lighttpd, as three users: taro writes to hanako, saburo takes no
// part. Each write is checked by what the stores hold afterwards (Python's
// sqlite3 as the reference reader, fixtures/store_texts.py, and the bytes
// of the files); a refusal or a thread that is not the caller's leaves the
// message and cabinet stores, the stored files and the other users'
// personal stores byte for byte as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include "objects/model/HCollection.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/CabinetStore.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

namespace fs = std::filesystem;

// Snapshot tells users apart by the address of these objects, so pass the constants below
// themselves: a copy with the same account would not be recognised as the user to leave out.
struct MessageUser {
    const char* account;
    const char* password;
};
// The first two must match accounts the base fixture provides. The third is created in SetUp from
// the constant itself, so its password can be changed here alone.
const MessageUser kTaro{"taro", "secret1"};
const MessageUser kHanako{"hanako", "hana-pw"};
const MessageUser kSaburo{"saburo", "sabu-pw"};

// Takes three bytes at a time as a 24-bit block and writes it as four 6-bit digits, with '=' for
// digits that have no byte behind them. "AB" is the block 0x414200, whose digits 16, 20 and 8 give
// "QUI=".
std::string Base64(const std::string& bytes)
{
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 3) {
        // Without the cast a byte such as 0xff would be negative where char is signed, and its
        // sign bits would overwrite the rest of the block.
        uint32_t block = static_cast<unsigned char>(bytes[at]) << 16;
        if (at + 1 < bytes.size())
            block |= static_cast<unsigned char>(bytes[at + 1]) << 8;
        if (at + 2 < bytes.size())
            block |= static_cast<unsigned char>(bytes[at + 2]);
        out += digits[(block >> 18) & 63];
        out += digits[(block >> 12) & 63];
        out += at + 1 < bytes.size() ? digits[(block >> 6) & 63] : '=';
        out += at + 2 < bytes.size() ? digits[block & 63] : '=';
    }
    return out;
}

// The ids of the answer's elements of that name, in order.
std::vector<std::string> Ids(const std::string& body, const std::string& element)
{
    std::vector<std::string> ids;
    // The id must be the first attribute, and the space after the name keeps "thread" from
    // matching a thread_item element. Repeated ids are kept, so the size of the result is the
    // number of matching elements.
    const std::regex id("<" + element + " id=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), id); it != std::sregex_iterator(); ++it)
        ids.push_back((*it)[1]);
    return ids;
}

// "DBID-MID" as the two numbers.
std::pair<int, int> ThreadNumbers(const std::string& id)
{
    // The search for the dash starts at index 1 to step over a leading minus: "-1-42" splits at
    // index 2 into -1 and 42. An empty id makes stoi throw, so callers assert that they have one
    // first.
    const size_t dash = id.find('-', 1);
    return {std::stoi(id.substr(0, dash)), std::stoi(id.substr(dash + 1))};
}

// A "thread" element as a client writes it.
std::string Thread(const std::string& subject, const std::string& body, const std::vector<std::string>& to,
                   const std::string& extra = "", const std::string& files = "", const char* confirm = "false")
{
    // extra goes straight behind the tag name and so must start with a space. Nothing is escaped:
    // quotes, '<' or '&' in a subject or body would break the XML. files holds the references
    // inside the thread, while the contents they point to are sent beside the thread element.
    std::string text = "<thread" + extra + " subject=\"" + subject + "\" confirm=\"" + confirm + "\">";
    for (const std::string& user : to)
        text += "<addressee user_id=\"" + user + "\"/>";
    return text + "<content body=\"" + body + "\"/>" + files + "</thread>";
}

// Each test begins with no messages, no stored files and no personal stores, so row counts and
// file counts can be compared with exact numbers. The helpers fall into two groups: Ask, Send and
// Versions talk to the service, the others read what it left on disk.
class MessageThreads : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        for (const auto& entry : fs::directory_iterator(Home() + "/tx5/data/personal"))
            fs::remove_all(entry.path());
        // Unlike the iteration over data/personal, remove_all accepts a path that does not exist,
        // so neither folder needs to be there. Both stay absent until something creates them,
        // which is why the readers below test for them.
        fs::remove_all(Home() + "/tx5/data/message");
        fs::remove_all(Home() + "/tx5/file");
        // The cabinet is renewed together with the removal of the file folder, so that its records
        // and the stored files start out agreeing.
        cabinet_store::MakeEmptyCabinet(Home());
        AddThirdUserAndFileLimit();
        fs::create_directories(Home() + "/tx5/module");
        std::ofstream(Home() + "/tx5/module/MyFolder") << "";
    }
    void TearDown() override
    {
        // The module file made in SetUp is taken away again before the base class cleans up, so it
        // does not remain for other fixtures.
        fs::remove(Home() + "/tx5/module/MyFolder");
        LoginThroughLighttpd::TearDown();
    }

    // saburo joins taro and hanako; attachments may be at most 1 KiB.
    void AddThirdUserAndFileLimit()
    {
        HSQLiteDatabase store;
        // A failed assertion leaves this function but not SetUp, which goes on to its last steps.
        // googletest then skips the test body, because a fatal failure was recorded during SetUp.
        ASSERT_TRUE(store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        HPersist* user = store.CreateObject("User");
        user->SetProperty("Account", kSaburo.account);
        // The digest is taken from the same constant that Ask logs in with, so the two cannot
        // drift apart.
        user->SetProperty("_md5", Md5Hex(kSaburo.password).c_str());
        user->SetProperty("Suspend", 0);
        InterfaceOf<HCollection>(store.GetObject("Users"))->Add(user);
        // The id is noted under the account name because later code needs it twice: as an
        // addressee's user_id and as the file name of the personal store.
        m_ids[kSaburo.account] = std::to_string(user->GetID());
        HPersist* cabinet = store.CreateObject("Object");
        // The Cabinet object is attached to Config and then given its limit of 1, which the
        // oversized upload of 2048 bytes in the fault test goes beyond. Nothing is kept unless the
        // Commit below succeeds.
        ASSERT_EQ(store.GetObject("Config")->SetObject("Cabinet", cabinet), 1);
        cabinet->SetProperty("AttachedFileLimit", 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // Sends one request with the user's name and password, independent of any session. parameters
    // becomes the content of the parameters element and attributes its attributes, the latter with
    // a leading space. If no answer comes back, the caller gets a default BrowserAnswer.
    BrowserAnswer Ask(const MessageUser& user, const std::string& action, const std::string& parameters,
                      const std::string& attributes = "")
    {
        ForgetFailedLogins();
        Envelope envelope = AsUser(user.account, user.password, action);
        envelope.service = "message";
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiMessage")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    std::string Id(const char* account) { return m_ids[account]; }

    // The store is named by the user's id, not the account: id 7 would be 7.odbx. It need not
    // exist yet, since SetUp empties the directory.
    std::string PersonalStore(const MessageUser& user)
    {
        return Home() + "/tx5/data/personal/" + m_ids[user.account] + ".odbx";
    }
    // Every file of the message stores, the cabinet and the file folder,
    // and the personal stores of the users but the one named.
    std::map<std::string, std::string> Snapshot(const MessageUser* except = nullptr)
    {
        // Maps each path to the file's full bytes, so that Changed can name what differs. Pass a
        // user as except when that user's request is accepted: it may write to the caller's own
        // personal store, which is no concern of a check on everybody else's data.
        std::map<std::string, std::string> files;
        for (const std::string& folder : {Home() + "/tx5/data/message", Home() + "/tx5/file"}) {
            // SetUp removed both folders, and iterating over a missing one would throw. A folder
            // absent in both snapshots counts as unchanged.
            if (!fs::exists(folder))
                continue;
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                if (entry.is_regular_file())
                    files[entry.path().string()] = FileBytes(entry.path().string());
            }
        }
        // This compares addresses, not account names. With the default null no user is left out.
        for (const MessageUser* user : {&kTaro, &kHanako, &kSaburo}) {
            if (user != except && fs::exists(PersonalStore(*user)))
                files[PersonalStore(*user)] = FileBytes(PersonalStore(*user));
        }
        if (fs::exists(Home() + "/tx5/data/cabinet.odbx"))
            files["cabinet"] = FileBytes(Home() + "/tx5/data/cabinet.odbx");
        return files;
    }
    // The rows of the message store files holding each text, summed over
    // the files (Python's sqlite3 reads each).
    std::vector<int> MessageTexts(const std::vector<std::string>& texts)
    {
        // The sums are in the order of the texts, and a text found nowhere stays 0. Before the
        // first message there is no folder, and the answer is zeros rather than an error.
        std::vector<int> sums(texts.size(), 0);
        if (!fs::exists(Home() + "/tx5/data/message"))
            return sums;
        for (const auto& entry : fs::recursive_directory_iterator(Home() + "/tx5/data/message")) {
            const std::string name = entry.path().filename().string();
            // SQLite's side files such as "-journal" or "-wal" are no databases of their own and
            // are passed over, as are names containing ".mrr". The test looks at the file name
            // alone, so a dash in a directory name does no harm.
            if (!entry.is_regular_file() || name.find('-') != std::string::npos || name.find(".mrr") != std::string::npos)
                continue;
            const std::vector<int> counts = service_answers::StoredTexts(entry.path().string(), texts);
            for (size_t k = 0; k < counts.size() && k < sums.size(); ++k)
                sums[k] += counts[k];
        }
        return sums;
    }
    std::vector<int> CabinetTexts(const std::vector<std::string>& texts)
    {
        return service_answers::StoredTexts(Home() + "/tx5/data/cabinet.odbx", texts);
    }
    std::vector<int> PersonalTexts(const MessageUser& user, const std::vector<std::string>& texts)
    {
        return service_answers::StoredTexts(PersonalStore(user), texts);
    }
    // The stored cabinet files, by id.
    std::map<std::string, std::string> CabinetFiles()
    {
        // The file name serves as the id: it is what MessageFileDownload and remove_file_id are
        // given. An absent folder gives an empty map, so tests can expect "no files" before
        // anything was uploaded.
        std::map<std::string, std::string> files;
        const std::string folder = Home() + "/tx5/file/Cabinet";
        if (!fs::exists(folder))
            return files;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file())
                files[entry.path().filename().string()] = FileBytes(entry.path().string());
        }
        return files;
    }

    // taro's message to hanako; its thread id.
    std::string Send(const std::string& subject, const std::string& files = "", const std::string& fileRefs = "",
                     const char* confirm = "false")
    {
        // The body is derived from the subject, "body of " plus the subject, so tests can look for
        // either text. fileRefs goes inside the thread and files after it, and the two are tied by
        // the id both carry.
        const BrowserAnswer sent =
            Ask(kTaro, "MessageCreateThreads",
                "<create_thread>" + Thread(subject, "body of " + subject, {Id("hanako")}, "", fileRefs, confirm) +
                    files + "</create_thread>");
        // The ASSERT macros return without a value and cannot be used in a function returning a
        // string. A failure is recorded here, and the empty id returned below lets the caller
        // stop.
        EXPECT_EQ(sent.error, "") << sent.body;
        const std::vector<std::string> ids = Ids(sent.body, "thread");
        return ids.size() == 1 ? ids[0] : "";
    }
    std::vector<std::string> Versions(const MessageUser& user)
    {
        // The range opens an hour back, so it takes in whatever the test has just sent. Tests also
        // call this for its effect on the server: listing gives the user an element for a new
        // thread, and some call it for that alone and drop the result.
        const BrowserAnswer listed =
            Ask(user, "MessageGetThreadVersions", "", " start=\"" + IsoTime(std::time(nullptr) - 3600) + "\"");
        EXPECT_EQ(listed.error, "") << listed.body;
        return Ids(listed.body, "thread_item");
    }
};

using FileSnapshot = std::map<std::string, std::string>;

// The files that differ between two snapshots, by name.
std::string Changed(const FileSnapshot& before, const FileSnapshot& after)
{
    // The result is text rather than a flag so that a failed comparison with "" prints the paths.
    // From {a, b} to {a, c} with a untouched it gives "c (new)" and then "b (gone)".
    std::string changed;
    for (const auto& [path, bytes] : after) {
        auto it = before.find(path);
        if (it == before.end() || it->second != bytes)
            changed += path + (it == before.end() ? " (new)\n" : " (changed)\n");
    }
    // The first loop walks the later snapshot and cannot see a file that has vanished, hence this
    // second pass over the earlier one.
    for (const auto& entry : before) {
        if (!after.count(entry.first))
            changed += entry.first + " (gone)\n";
    }
    return changed;
}

bool Holds(const std::vector<std::string>& ids, const std::string& id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A message with a file reaches hanako; the file is hers and taro's to
// download, not saburo's; hanako's follow is stored, saburo's refused.
TEST_F(MessageThreads, CreateFollowAndDownloadBetweenParticipants)
{
    // The length must be given, or the string would end at the embedded zero. It is 8 + 1 + 5 + 2
    // characters plus the literal's closing zero, 17 in all. Zeros and 0xff show that content is
    // kept as bytes, and 17 bytes also leave a short last Base64 block.
    const std::string bytes = std::string("attached\0bytes\x01\xff", 17);
    const std::string thread =
        Send("Plan of May", "<file id=\"f1\"><content>" + Base64(bytes) + "</content></file>",
             "<file id=\"f1\" name=\"plan.bin\" mime_type=\"application/octet-stream\"/>");
    // ThreadNumbers would throw on an empty id, so the test has to stop here if sending failed.
    ASSERT_FALSE(thread.empty());
    const auto [dbid, mid] = ThreadNumbers(thread);
    EXPECT_GT(dbid, 0);
    EXPECT_GT(mid, 0);
    // One row for each text: the message is stored once, not once per participant.
    EXPECT_EQ(MessageTexts({"Plan of May", "body of Plan of May"}), (std::vector<int>{1, 1}));
    EXPECT_GT(CabinetTexts({"plan.bin"})[0], 0);
    const auto files = CabinetFiles();
    ASSERT_EQ(files.size(), 1u);
    // The file on disk holds the decoded bytes, not the Base64 text that was sent.
    EXPECT_EQ(files.begin()->second, bytes);
    const std::string fileID = files.begin()->first;

    // Both participants list it; saburo does not.
    EXPECT_TRUE(Holds(Versions(kTaro), thread));
    EXPECT_TRUE(Holds(Versions(kHanako), thread));
    EXPECT_FALSE(Holds(Versions(kSaburo), thread));

    for (const MessageUser* user : {&kTaro, &kHanako}) {
        const BrowserAnswer file = Ask(*user, "MessageFileDownload", "", " file_id=\"" + fileID + "\"");
        EXPECT_EQ(file.error, "") << file.body;
        EXPECT_EQ(ElementText(file.body, "content"), Base64(bytes)) << user->account;
    }
    // A file to drop names only a file of the draft being written: the
    // message's attachment stays.
    for (const char* action : {"MessageSaveDraftThreads", "MessageCreateThreads"}) {
        // Both actions are accepted although the file named is not theirs to drop, so the check
        // has to look at the stored file and not at the error.
        const BrowserAnswer other = Ask(kTaro, action,
                                        "<save_draft_thread>" + Thread("Other", "b", {Id("hanako")}) +
                                            "<remove_file_id>" + fileID + "</remove_file_id></save_draft_thread>");
        EXPECT_EQ(other.error, "") << action << other.body;
        EXPECT_EQ(CabinetFiles().count(fileID), 1u) << action;
    }
    // Taken after the two writes above, which are meant to change the stores. From here to the
    // refused follow nothing may change.
    const auto before = Snapshot();
    // saburo gets the same code for an existing file as taro gets for an id that does not exist,
    // so the answer does not tell an outsider whether the file is there.
    EXPECT_EQ(Ask(kSaburo, "MessageFileDownload", "", " file_id=\"" + fileID + "\"").error, "10103");
    EXPECT_EQ(Ask(kTaro, "MessageFileDownload", "", " file_id=\"99999\"").error, "10103");

    const std::string follow = "<add_follow thread_id=\"" + thread + "\"><follow text=\"Fine with me\"/></add_follow>";
    // This is the very request hanako sends below with success, so the refusal can only come from
    // who is asking.
    const BrowserAnswer refused = Ask(kSaburo, "MessageAddFollows", follow);
    EXPECT_NE(refused.error, "") << refused.body;
    EXPECT_EQ(Changed(before, Snapshot()), "");
    EXPECT_EQ(MessageTexts({"Fine with me"}), (std::vector<int>{0}));

    const BrowserAnswer followed = Ask(kHanako, "MessageAddFollows", follow);
    ASSERT_EQ(followed.error, "") << followed.body;
    // The answer names the thread that was followed, not the new follow.
    EXPECT_EQ(Ids(followed.body, "thread"), (std::vector<std::string>{thread}));
    EXPECT_EQ(MessageTexts({"Fine with me"}), (std::vector<int>{1}));

    // Only the follow's writer deletes it: saburo and taro are refused.
    const std::string followID = thread + "-1";
    // A follow's id is the thread's id with the follow's number added: the first follow on thread
    // 5-17 is 5-17-1. taro is tried too because having written the message gives him no right over
    // hanako's follow.
    for (const MessageUser* user : {&kSaburo, &kTaro}) {
        const auto kept = Snapshot();
        EXPECT_NE(Ask(*user, "MessageRemoveFollows", "<follow_id>" + followID + "</follow_id>").error, "")
            << user->account;
        EXPECT_EQ(Changed(kept, Snapshot()), "") << user->account;
    }
    const BrowserAnswer removed = Ask(kHanako, "MessageRemoveFollows", "<follow_id>" + followID + "</follow_id>");
    EXPECT_EQ(removed.error, "") << removed.body;
    EXPECT_EQ(MessageTexts({"Fine with me"}), (std::vector<int>{0}));
}

// The sender edits; the receiver, whom the sender did not let edit, is
// refused; saburo's item is passed over and changes nothing.
TEST_F(MessageThreads, ModifyIsTheEditorsConfirmIsTheReceiversRemoveIsOwn)
{
    // The message asks for confirmation, which hanako gives further down.
    const std::string thread = Send("Original subject", "", "", "true");
    ASSERT_FALSE(thread.empty());
    const std::string modify = "<modify_thread>" +
                               Thread("Changed subject", "changed body", {Id("hanako")}, " id=\"" + thread + "\"") +
                               "</modify_thread>";
    // saburo's request is accepted without error and may touch his own personal store, so that one
    // is left out of the comparison.
    const auto before = Snapshot(&kSaburo);
    const BrowserAnswer skipped = Ask(kSaburo, "MessageModifyThreads", modify);
    EXPECT_EQ(skipped.error, "") << skipped.body;
    // No error and no thread in the answer together mean that the item was passed over.
    EXPECT_TRUE(Ids(skipped.body, "thread").empty()) << skipped.body;
    EXPECT_EQ(Changed(before, Snapshot(&kSaburo)), "");
    // Versions made hanako's element; then her edit is refused.
    Versions(kHanako);
    const auto beforeHanako = Snapshot();
    // The same request now ends in a fault rather than being passed over: hanako has the thread
    // but may not edit it. The snapshot here covers all three personal stores, hers included.
    EXPECT_EQ(Ask(kHanako, "MessageModifyThreads", modify).error, "14817");
    EXPECT_EQ(Changed(beforeHanako, Snapshot()), "");
    EXPECT_EQ(MessageTexts({"Original subject", "Changed subject"}), (std::vector<int>{1, 0}));

    const BrowserAnswer modified = Ask(kTaro, "MessageModifyThreads", modify);
    ASSERT_EQ(modified.error, "") << modified.body;
    EXPECT_EQ(Ids(modified.body, "thread"), (std::vector<std::string>{thread}));
    // The old subject is gone and the new one occurs once, so the message was changed in place and
    // no second one was stored beside it.
    EXPECT_EQ(MessageTexts({"Original subject", "Changed subject", "changed body"}), (std::vector<int>{0, 1, 1}));

    // Confirmation: saburo's changes nothing, hanako's is recorded.
    const auto unconfirmed = Snapshot(&kSaburo);
    const BrowserAnswer notHis = Ask(kSaburo, "MessageConfirmThreads", "<thread_id>" + thread + "</thread_id>");
    EXPECT_EQ(notHis.error, "") << notHis.body;
    EXPECT_TRUE(Ids(notHis.body, "thread").empty());
    EXPECT_EQ(Changed(unconfirmed, Snapshot(&kSaburo)), "");
    const BrowserAnswer confirmed = Ask(kHanako, "MessageConfirmThreads", "<thread_id>" + thread + "</thread_id>");
    EXPECT_EQ(confirmed.error, "") << confirmed.body;
    EXPECT_EQ(Ids(confirmed.body, "thread"), (std::vector<std::string>{thread}));

    // Removing moves the thread out of hanako's Inbox into her Trash (the
    // one folder listing it changes); taro keeps his; saburo's removal
    // changes nothing.
    auto foldersListing = [&]() {
        // Asks for hanako's folders and then lists them one at a time, collecting those that
        // contain the thread. The folders carry no names here, so the test tells Inbox from Trash
        // only by the id changing. The quote that closes the id in the pattern keeps thread 5-1
        // from matching 5-17.
        const std::vector<std::string> ids = Ids(Ask(kHanako, "MessageGetFolderVersions", "").body, "folder_item");
        std::vector<std::string> holding;
        for (const std::string& folder : ids) {
            const BrowserAnswer listed =
                Ask(kHanako, "MessageGetFoldersById", "<folder_id>" + folder + "</folder_id>");
            if (listed.body.find("<thread_item id=\"" + thread + "\"") != std::string::npos)
                holding.push_back(folder);
        }
        return holding;
    };
    // Exactly one folder holds the thread before the removal. Without that, the comparison with
    // the folder found afterwards would prove nothing.
    const std::vector<std::string> inbox = foldersListing();
    ASSERT_EQ(inbox.size(), 1u);
    const auto others = Snapshot(&kSaburo);
    EXPECT_EQ(Ask(kSaburo, "MessageRemoveThreads", "<thread_id>" + thread + "</thread_id>").error, "");
    EXPECT_EQ(Changed(others, Snapshot(&kSaburo)), "");
    EXPECT_EQ(Ask(kHanako, "MessageRemoveThreads", "<thread_id>" + thread + "</thread_id>").error, "");
    const std::vector<std::string> trash = foldersListing();
    ASSERT_EQ(trash.size(), 1u);
    // Still one folder, but another: the thread was moved and neither copied nor deleted.
    EXPECT_NE(trash[0], inbox[0]);
    EXPECT_TRUE(Holds(Versions(kTaro), thread));
}

// A draft is saved in Unsent, listed as "-1-N", changed in place, then
// sent with the files it kept; the draft element goes.
TEST_F(MessageThreads, DraftsAreSavedChangedAndSent)
{
    // The two contents must differ, since the test later recognises the stored files by their
    // bytes. Both are far below the 1 KiB limit.
    const std::string kept = "kept file bytes";
    const std::string dropped = "dropped file bytes";
    const std::string files = "<file id=\"a\"><content>" + Base64(kept) + "</content></file><file id=\"b\"><content>" +
                              Base64(dropped) + "</content></file>";
    const std::string refs = "<file id=\"a\" name=\"kept.txt\"/><file id=\"b\" name=\"dropped.txt\"/>";
    const BrowserAnswer saved =
        Ask(kTaro, "MessageSaveDraftThreads",
            "<save_draft_thread>" + Thread("Draft subject", "draft body", {Id("hanako")}, "", refs) + files +
                "</save_draft_thread>");
    ASSERT_EQ(saved.error, "") << saved.body;
    const std::vector<std::string> drafts = Ids(saved.body, "thread");
    ASSERT_EQ(drafts.size(), 1u) << saved.body;
    // rfind with position 0 can match at the very start only, so this is a test for the prefix. A
    // draft has -1 where a sent message has a positive first number.
    ASSERT_EQ(drafts[0].rfind("-1-", 0), 0u) << drafts[0];
    // The draft's text is looked for in taro's personal store, while its attachments are in the
    // cabinet like those of a sent message.
    EXPECT_EQ(PersonalTexts(kTaro, {"Draft subject"}), (std::vector<int>{1}));
    EXPECT_GT(CabinetTexts({"kept.txt"})[0], 0);
    EXPECT_TRUE(Holds(Versions(kTaro), drafts[0]));
    EXPECT_EQ(CabinetFiles().size(), 2u);

    // The files of the draft as the cabinet holds them, by content.
    std::string droppedID;
    // The ids "a" and "b" link reference and content within the request alone. The stored files
    // have ids of their own, and the content shows which is which.
    for (const auto& [id, content] : CabinetFiles()) {
        if (content == dropped)
            droppedID = id;
    }
    ASSERT_FALSE(droppedID.empty());
    // The id attribute makes this a change to the existing draft. The file that stays is not
    // mentioned: leaving out a reference does not drop it, naming it in remove_file_id does.
    const BrowserAnswer changed =
        Ask(kTaro, "MessageSaveDraftThreads",
            "<save_draft_thread>" + Thread("Draft renamed", "draft body", {Id("hanako")}, " id=\"" + drafts[0] + "\"") +
                "<remove_file_id>" + droppedID + "</remove_file_id></save_draft_thread>");
    ASSERT_EQ(changed.error, "") << changed.body;
    // The draft keeps its id, and below the old subject is replaced rather than joined by a second
    // draft.
    EXPECT_EQ(Ids(changed.body, "thread"), drafts);
    EXPECT_EQ(PersonalTexts(kTaro, {"Draft subject", "Draft renamed"}), (std::vector<int>{0, 1}));
    EXPECT_EQ(CabinetFiles().count(droppedID), 0u);

    // The request carries no file references. The kept attachment reaches the message through the
    // draft_id attribute.
    const BrowserAnswer sent = Ask(kTaro, "MessageCreateThreads",
                                   "<create_thread draft_id=\"" + drafts[0] + "\">" +
                                       Thread("Draft renamed", "sent body", {Id("hanako")}) + "</create_thread>");
    ASSERT_EQ(sent.error, "") << sent.body;
    ASSERT_EQ(Ids(sent.body, "thread").size(), 1u);
    // The draft must no longer be listed once it was sent, or taro would see it beside the
    // message.
    EXPECT_FALSE(Holds(Versions(kTaro), drafts[0]));
    EXPECT_EQ(MessageTexts({"Draft renamed"}), (std::vector<int>{1}));
    // The message took a copy of the kept file only.
    size_t keptCopies = 0, droppedCopies = 0;
    // Adding a comparison adds 1 or 0, which counts the stored files with that content whatever
    // their ids are.
    for (const auto& entry : CabinetFiles()) {
        keptCopies += entry.second == kept;
        droppedCopies += entry.second == dropped;
    }
    // At least one, because the test leaves open whether the draft's own copy is still stored next
    // to the message's.
    EXPECT_GE(keptCopies, 1u);
    EXPECT_EQ(droppedCopies, 0u);
}

// Folders by id list the month's threads of the user's own folders; the
// search finds a thread by its subject for its participants only.
TEST_F(MessageThreads, FoldersByIdAndSearch)
{
    const std::string thread = Send("Searchable harvest");
    ASSERT_FALSE(thread.empty());
    const BrowserAnswer folders = Ask(kTaro, "MessageGetFolderVersions", "");
    const std::vector<std::string> folderIDs = Ids(folders.body, "folder_item");
    ASSERT_FALSE(folderIDs.empty()) << folders.body;
    std::string query;
    for (const std::string& id : folderIDs)
        query += "<folder_id>" + id + "</folder_id>";
    // An id that names no folder is added to real ones, to show that it does not spoil the
    // request: it is answered below by an empty folder element.
    query += "<folder_id>99999</folder_id>";
    const BrowserAnswer listed = Ask(kTaro, "MessageGetFoldersById", query);
    ASSERT_EQ(listed.error, "") << listed.body;
    EXPECT_NE(listed.body.find("<thread_item id=\"" + thread + "\""), std::string::npos) << listed.body;
    EXPECT_NE(listed.body.find("<folder id=\"99999\"/>"), std::string::npos) << listed.body;
    // taro's folder ids name nothing of saburo's.
    const BrowserAnswer foreign = Ask(kSaburo, "MessageGetFoldersById", query);
    // saburo sends the ids that gave taro his thread. An id is looked up among the caller's own
    // folders, so no thread may appear.
    EXPECT_EQ(foreign.body.find("<thread_item"), std::string::npos) << foreign.body;

    // With the title switch alone turned on, a hit must come from the subject. That matters
    // because Send repeats the subject in the body.
    const std::string switches = " title_search=\"true\" body_search=\"false\" from_search=\"false\""
                                 " addressee_search=\"false\" follow_search=\"false\"";
    for (const MessageUser* user : {&kTaro, &kHanako}) {
        // Listing first gives each participant an element for the thread, so the search that
        // follows can find it.
        Versions(*user);
        const BrowserAnswer found = Ask(*user, "MessageSearchThreads", "", " text=\"harvest\"" + switches);
        EXPECT_EQ(found.error, "") << found.body;
        EXPECT_EQ(Ids(found.body, "thread"), (std::vector<std::string>{thread})) << user->account;
    }
    // The last two searches keep the switches and change one thing each, first the user and then
    // the word, so both the participant and the text must fit.
    EXPECT_TRUE(Ids(Ask(kSaburo, "MessageSearchThreads", "", " text=\"harvest\"" + switches).body, "thread").empty());
    EXPECT_TRUE(Ids(Ask(kTaro, "MessageSearchThreads", "", " text=\"nowhere\"" + switches).body, "thread").empty());
}

// Each fault names its parameter, and nothing is written.
TEST_F(MessageThreads, FaultsNameTheParameterAndWriteNothing)
{
    const std::string to = Id("hanako");
    // 2048 bytes are twice the limit of 1 KiB set up for attachments, so this content is valid
    // Base64 but too large.
    const std::string big(2048, 'x');
    // taro's personal store and the message stores exist before the faults.
    ASSERT_FALSE(Send("Before the faults").empty());
    // A row spoils one thing in a request and gives the code and the parameter expected. 19106
    // stands in the two rows whose value is present but cannot be read, the bad Base64 and the
    // start "tomorrow". An empty cause means the cause is not checked, as for the oversized file,
    // the message without addressee and the unknown draft.
    const struct {
        const char* action;
        std::string parameters;
        std::string attributes;
        const char* code;
        const char* cause;
    } faults[] = {
        {"MessageCreateThreads", "", "", "19105", "create_thread"},
        {"MessageCreateThreads", "<create_thread><thread confirm=\"false\"><content body=\"b\"/></thread></create_thread>",
         "", "19105", "subject"},
        {"MessageCreateThreads", "<create_thread><thread subject=\"s\" confirm=\"false\"/></create_thread>", "", "19105",
         "body"},
        {"MessageCreateThreads", "<create_thread>" + Thread("s", "b", {to}, "", "", "yes") + "</create_thread>", "",
         "19105", "confirm"},
        {"MessageCreateThreads",
         "<create_thread>" + Thread("s", "b", {to}, "", "<file id=\"1\" name=\"n\"/>") + "</create_thread>", "", "19105",
         "content"},
        {"MessageCreateThreads",
         "<create_thread>" + Thread("s", "b", {to}, "", "<file id=\"1\"/>") +
             "<file id=\"1\"><content>QUJD</content></file></create_thread>",
         "", "19105", "name"},
        {"MessageCreateThreads",
         "<create_thread>" + Thread("s", "b", {to}, "", "<file id=\"1\" name=\"n\"/>") +
             "<file id=\"1\"><content>not base64!</content></file></create_thread>",
         "", "19106", "content"},
        {"MessageCreateThreads",
         "<create_thread>" + Thread("s", "b", {to}, "", "<file id=\"1\" name=\"n\"/>") +
             "<file id=\"1\"><content>" + Base64(big) + "</content></file></create_thread>",
         "", "14906", ""},
        {"MessageCreateThreads", "<create_thread>" + Thread("s", "b", {}) + "</create_thread>", "", "14801", ""},
        {"MessageModifyThreads", "<modify_thread>" + Thread("s", "b", {to}) + "</modify_thread>", "", "19105", "id"},
        {"MessageModifyThreads", "", "", "19105", "modify_thread"},
        {"MessageSaveDraftThreads", "", "", "19105", "save_draft_thread"},
        {"MessageSaveDraftThreads", "<save_draft_thread>" + Thread("s", "b", {to}, " id=\"-1-99999\"") +
                                        "</save_draft_thread>",
         "", "501", ""},
        {"MessageConfirmThreads", "", "", "19105", "thread_id"},
        {"MessageRemoveThreads", "", "", "19105", "thread_id"},
        {"MessageAddFollows", "", "", "19105", "add_follow"},
        {"MessageAddFollows", "<add_follow><follow text=\"t\"/></add_follow>", "", "19105", "thread_id"},
        {"MessageAddFollows", "<add_follow thread_id=\"1-1\"><follow/></add_follow>", "", "19105", "text"},
        {"MessageRemoveFollows", "", "", "19105", "follow_id"},
        {"MessageFileDownload", "", "", "19105", "file_id"},
        {"MessageFileDownload", "", " file_id=\"many\"", "19105", "file_id"},
        {"MessageGetFoldersById", "", "", "19105", "folder_id"},
        {"MessageGetFoldersById", "<folder_id>x</folder_id>", "", "19105", "folder_id"},
        {"MessageGetThreadVersions", "", "", "19105", "start"},
        {"MessageGetThreadVersions", "", " start=\"tomorrow\"", "19106", "start"},
        {"MessageGetThreadVersions", "<thread_item version=\"1\"/>", " start=\"2020-01-01T00:00:00Z\"", "19105", "id"},
        {"MessageGetThreadVersions", "<thread_item id=\"1-1\"/>", " start=\"2020-01-01T00:00:00Z\"", "19105",
         "version"},
        {"MessageSearchThreads", "", " title_search=\"true\"", "19105", "text"},
        {"MessageSearchThreads", "",
         " text=\"a\" title_search=\"true\" body_search=\"true\" from_search=\"1\" addressee_search=\"false\""
         " follow_search=\"false\"",
         "19105", "from_search"},
    };
    // The snapshot is taken anew for each row, so a stray write is reported with the request that
    // made it. No user is left out: even the caller's own personal store must stay as it was.
    for (const auto& c : faults) {
        const auto before = Snapshot();
        const BrowserAnswer answer = Ask(kTaro, c.action, c.parameters, c.attributes);
        EXPECT_EQ(Changed(before, Snapshot()), "") << c.action << c.parameters << c.attributes;
        EXPECT_EQ(answer.error, c.code) << c.action << c.parameters << c.attributes << "\n" << answer.body;
        if (*c.cause) {
            EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << c.parameters << c.attributes;
        }
    }
    // Some rows did send file contents. None of them may be left behind in the cabinet folder
    // after the refusal.
    EXPECT_TRUE(CabinetFiles().empty());
    EXPECT_EQ(MessageTexts({"Before the faults"}), (std::vector<int>{1}));
}

// In a session the request token comes first among the parameters; the
// items after it are read as if it were not there, and without it nothing
// is sent.
TEST_F(MessageThreads, SessionTokenIsNoItem)
{
    ForgetFailedLogins();
    Envelope tokenRequest;
    tokenRequest.action = "UtilGetRequestToken";
    // Both requests go in one Browse call because the second has no user name or password and
    // depends on the session the first one opens.
    const auto first = Browse({Soap(UtilLogin("taro", "secret1").Text()), Soap(tokenRequest.Text())});
    ASSERT_EQ(first.size(), 2u);
    const std::string token = ElementText(first[1].body, "request_token");
    const std::string cookie = ElementText(first[0].body, "cookie");
    // "QVSESSID=" has 9 characters, so the value starts at index 9 and ends before the first
    // semicolon: "QVSESSID=ab12; path=/" gives "ab12". Without a semicolon the rest of the string
    // is taken.
    const std::string session = cookie.substr(9, cookie.find(';') - 9);
    // The envelope has neither name nor password, so the session cookie set on the step is all
    // that identifies taro. Login by password, as in Ask, would not exercise the request token.
    auto inSession = [&](const std::string& parameters) {
        Envelope envelope;
        envelope.action = "MessageCreateThreads";
        envelope.service = "message";
        envelope.parameters = parameters;
        Step step = Soap(envelope.Text(), "PApiMessage");
        step.set["QVSESSID"] = session;
        const auto answers = Browse({step});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    };
    const std::string items = "<create_thread>" + Thread("First by session", "b", {Id("hanako")}) +
                              "</create_thread><create_thread>" +
                              Thread("Second by session", "b", {Id("hanako")}) + "</create_thread>";
    // The same items are sent twice, first without the token. The snapshot shows that the refusal
    // comes before either message is stored.
    const auto before = Snapshot();
    EXPECT_EQ(inSession(items).error, "14011");
    EXPECT_EQ(Changed(before, Snapshot()), "");
    const BrowserAnswer sent = inSession("<request_token>" + token + "</request_token>" + items);
    ASSERT_EQ(sent.error, "") << sent.body;
    // Two threads and one row for each subject: the token was not taken for an item, and it did
    // not cost the first real item its place.
    EXPECT_EQ(Ids(sent.body, "thread").size(), 2u) << sent.body;
    EXPECT_EQ(MessageTexts({"First by session", "Second by session"}), (std::vector<int>{1, 1}));
}

// A thread's version follows the message: after hanako's follow, taro's copy
// at the former version is told to modify; a range ending before the
// message lists nothing; the client's unknown thread is removed.
TEST_F(MessageThreads, ThreadVersionsFollowTheMessageAndTheRange)
{
    const std::string thread = Send("Versioned");
    ASSERT_FALSE(thread.empty());
    // An hour back, with a leading space because the text goes straight into the parameters tag.
    // The same start is used in each request, so differences between the answers come from the
    // client's copy, the end or the follow.
    const std::string start = " start=\"" + IsoTime(std::time(nullptr) - 3600) + "\"";
    const BrowserAnswer first = Ask(kTaro, "MessageGetThreadVersions", "", start);
    // Ids consist of digits and dashes, which have no special meaning here in a regular
    // expression, so the id can go in unescaped.
    const std::regex item("<thread_item id=\"" + thread + "\" version=\"([0-9]+)\" operation=\"add\"/>");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(first.body, found, item)) << first.body;
    // Copied out as a string, since found is used again for the later answer and refers to the
    // text it was matched against.
    const std::string version = found[1];
    const std::string copy = "<thread_item id=\"" + thread + "\" version=\"" + version + "\"/>";
    const BrowserAnswer same = Ask(kTaro, "MessageGetThreadVersions", copy + "<thread_item id=\"9-9\" version=\"4\"/>",
                                   start);
    // A copy at the current version is not mentioned at all, while the thread unknown to the
    // server comes back with the client's own version, marked for removal.
    EXPECT_EQ(same.body.find("<thread_item id=\"" + thread + "\""), std::string::npos) << same.body;
    EXPECT_NE(same.body.find("<thread_item id=\"9-9\" version=\"4\" operation=\"remove\"/>"), std::string::npos)
        << same.body;
    // Before the message: not in the range.
    const BrowserAnswer earlier =
        Ask(kTaro, "MessageGetThreadVersions", "",
            start + " end=\"" + IsoTime(std::time(nullptr) - 1800) + "\"");
    // The range ends half an hour ago and the message is seconds old. An empty range is a normal
    // answer, not a fault.
    EXPECT_EQ(earlier.error, "") << earlier.body;
    EXPECT_TRUE(Ids(earlier.body, "thread_item").empty()) << earlier.body;

    // The pause puts the follow in a later second than the message, so a version counted in whole
    // seconds would still grow. The test ends by asking for a strictly greater one.
    sleep(1);
    // hanako lists her threads before she writes, so that she has the thread in her own store when
    // the follow arrives.
    Versions(kHanako);
    ASSERT_EQ(Ask(kHanako, "MessageAddFollows",
                  "<add_follow thread_id=\"" + thread + "\"><follow text=\"A later word\"/></add_follow>")
                  .error,
              "");
    const BrowserAnswer after = Ask(kTaro, "MessageGetThreadVersions", copy, start);
    ASSERT_TRUE(std::regex_search(after.body, found,
                                  std::regex("<thread_item id=\"" + thread +
                                             "\" version=\"([0-9]+)\" operation=\"modify\"/>")))
        << after.body;
    // Compared as numbers: as text, "9" would come after "10".
    EXPECT_GT(std::stoll(found[1]), std::stoll(version));
}

// The follow switch finds a word only a follow holds; the body switch
// alone does not.
TEST_F(MessageThreads, SearchSwitchesChooseBodyOrFollows)
{
    const std::string thread = Send("Switch test");
    ASSERT_FALSE(thread.empty());
    // Listing comes before hanako's follow here, and again for taro before he searches, so that
    // both have an element for the thread.
    Versions(kHanako);
    ASSERT_EQ(Ask(kHanako, "MessageAddFollows",
                  "<add_follow thread_id=\"" + thread + "\"><follow text=\"only-in-follow\"/></add_follow>")
                  .error,
              "");
    Versions(kTaro);
    // The title, sender and addressee switches stay off, so a hit can come from the body or the
    // follows alone. Every search must succeed, also one that finds nothing.
    auto search = [&](const char* text, const char* body, const char* follows) {
        const BrowserAnswer found = Ask(kTaro, "MessageSearchThreads", "",
                                        std::string(" text=\"") + text +
                                            "\" title_search=\"false\" from_search=\"false\" addressee_search=\"false\""
                                            " body_search=\"" + body + "\" follow_search=\"" + follows + "\"");
        EXPECT_EQ(found.error, "") << found.body;
        return Ids(found.body, "thread");
    };
    const std::vector<std::string> hit{thread}, none;
    // The five searches cross the two places with the switches. A word in the follow is found
    // whenever follows are searched, with or without the body. "body of Switch" stands in the body
    // alone and must vanish once just the follows are searched.
    EXPECT_EQ(search("only-in-follow", "false", "true"), hit);
    EXPECT_EQ(search("only-in-follow", "true", "true"), hit);
    EXPECT_EQ(search("only-in-follow", "true", "false"), none);
    EXPECT_EQ(search("body of Switch", "true", "false"), hit);
    EXPECT_EQ(search("body of Switch", "false", "true"), none);
}

// Without credentials or a session, no action of the service runs.
TEST_F(MessageThreads, GuestsReachNothing)
{
    ASSERT_FALSE(Send("Guarded").empty());
    // The last two rows lack parameters their actions require, start and file_id. A user who is
    // logged in gets 19105 for that, a guest the login fault, so the login is checked before the
    // parameters are.
    const struct {
        const char* action;
        std::string parameters;
    } calls[] = {
        {"MessageCreateThreads", "<create_thread>" + Thread("By a guest", "b", {Id("hanako")}) + "</create_thread>"},
        {"MessageRemoveThreads", "<thread_id>1-1</thread_id>"},
        {"MessageGetThreadVersions", ""},
        {"MessageFileDownload", ""},
    };
    for (const auto& c : calls) {
        // No user name at all, then a wrong password.
        for (const char* password : {"", "wrong"}) {
            // Taken for each call and each kind of guest, so an unwanted write is reported with
            // the action that caused it.
            const auto before = Snapshot();
            ForgetFailedLogins();
            // The empty password marks the case without credentials, which gets a bare envelope.
            // The action is set again below because only AsUser has filled it in.
            Envelope envelope = *password ? AsUser(kTaro.account, password, c.action) : Envelope();
            envelope.action = c.action;
            envelope.service = "message";
            envelope.parameters = c.parameters;
            const auto answers = Browse({Soap(envelope.Text(), "PApiMessage")});
            ASSERT_EQ(answers.size(), 1u);
            // The two cases have codes of their own: 19108 for a wrong password and 19102 when no
            // user name is sent.
            EXPECT_EQ(answers[0].error, *password ? "19108" : "19102") << c.action << answers[0].body;
            EXPECT_EQ(Changed(before, Snapshot()), "") << c.action << password;
        }
    }
}

}  // namespace
