// The message and bulletin pages behind a real lighttpd with stored users:
// taro writes to hanako and jiro with an attachment on MessageWrite,
// hanako finds it on MessageList and follows it up on MessageView, taro
// takes jiro out of its receivers there; the administrator makes a
// category on MessageBoard, taro posts a thread in it, lists the box and
// subscribes. Each run is checked by the stores afterwards: the texts by
// Python's sqlite3 module, the lists by the stores read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

// Changes are made over HTTP with Browse, and their effect is then read from the store files, by
// Read in a child process or by Holding through the Python reader. The ids of what a request made
// are cut out of the answer pages by Match and spliced into the next requests and store reads.
// Browse gives one answer per step, and its lists here begin with a login, so index 0 is the
// login's answer. SetUp has to run the base fixture before anything else, because the paths and
// user ids used after it come from Home() and m_ids.
class MessagePages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        // The first line is the digest followed by ":0", the second the id of hanako. The bulletin
        // test therefore logs in as hanako before its AdminLogin step.
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        // Users with names, and the stores of the applications that
        // messages use, each with its root, as a new installation has them.
        ASSERT_TRUE(RunInChildProcess([&] {
            // The main store is opened in the child process, so no handle on it stays in the test
            // process. A false return reaches the ASSERT_TRUE around the child and stops the
            // set-up.
            HSQLiteDatabase main;
            HDatabaseException error(0);
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr))
                return false;
            HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            // A name differs from its account, for example "hanako san" for hanako, so the two can
            // be told apart on a page.
            for (const auto& [account, id] : m_ids)
                users->GetByID(static_cast<uint32_t>(std::stoul(id)))
                    ->SetProperty("Name", HValue().SetString((account + " san").c_str()));
            if (!main.Commit(1) || !main.Close(nullptr))
                return false;
            // Read opens the numbered message stores in this directory. Removing it whole keeps
            // messages of an earlier run out of the counts below.
            std::filesystem::remove_all(Home() + "/tx5/data/message");
            for (const auto& [file, root] : {std::pair{"cabinet", "Cabinet"}, std::pair{"forum", "Forum"},
                                             std::pair{"message", "Message"}}) {
                const std::string path = Home() + "/tx5/data/" + file + ".odbx";
                // A missing file is no error for remove, so this works on the first run as well as
                // on later ones.
                std::filesystem::remove(path);
                HSQLiteDatabase store;
                // The order matters: the root is set in the new store, then committed, then the
                // store is closed. The first step that fails ends the chain and the child returns
                // false.
                if (!store.Create(path.c_str(), 3, nullptr) || store.SetObject(root, store.CreateObject("Object")) != 1 ||
                    !store.Commit(1) || !store.Close(nullptr))
                    return false;
            }
            return true;
        }));
    }
    // The three application stores can stay behind, because SetUp removes and creates them again.
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    // How many stored objects of the file hold each text, as Python's
    // sqlite3 module reads it (after its integrity check).
    static std::vector<int> Holding(const std::string& file, const std::vector<std::string>& texts)
    {
        // The reader takes the file on the first line and one text on each further line, so a text
        // must not contain a line break.
        std::string input = Home() + "/tx5/data/" + file + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::string check;
        output >> check;
        EXPECT_EQ(check, "ok") << file;
        std::vector<int> counts;
        // The counts come back in the order of the texts. Reading stops at the end of the output
        // or at the first word that is no number; a short answer then gives a shorter vector,
        // which the comparison in the test reports.
        for (int count; output >> count;)
            counts.push_back(count);
        return counts;
    }
    // What read answers about the private message, read in a child.
    std::string Read(int dbid, uint32_t id, const std::function<std::string(HObject*)>& read)
    {
        const std::string out = Home() + "/read.txt";
        // Without this, a child that fails before writing would leave the answer of an earlier
        // call to be read as its own.
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            HSQLiteDatabase store;
            HDatabaseException error(0);
            const std::string path = Home() + "/tx5/data/message/message" + std::to_string(dbid) + ".odbx";
            if (!store.Open(path.c_str(), 1, &error, 10, nullptr))
                return false;
            HObject* root = store.GetObject("Message");
            // A missing root, list or message falls through as null and ends as the answer
            // "(none)", so the caller sees a failed comparison and not a crash.
            HCollection* messages = InterfaceOf<HCollection>(root ? root->GetObject("PrivateMessages") : nullptr);
            HObject* message = messages ? messages->GetByID(id) : nullptr;
            // The stream is a temporary that is destroyed at the end of this statement, so the
            // answer is flushed before the store closes and the child ends. The file is what
            // carries it back: memory changed in the child does not reach the test.
            std::ofstream(out) << (message ? read(message) : "(none)");
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    // The accounts of one of a message's id lists.
    std::string Accounts(HObject* message, const char* list)
    {
        std::string names;
        HVector* ids = InterfaceOf<HVector>(message->GetObject(list));
        // Names come out in the order of the stored list, not of m_ids, so "hanako,jiro" also
        // checks the order. An id that belongs to no known account adds nothing, and a missing
        // list gives an empty string.
        for (int32_t i = 0, n = ids ? ids->GetCount() : 0; i < n; ++i)
            for (const auto& [account, id] : m_ids)
                if (id == std::to_string(ids->GetAt(i)->GetDWord()))
                    names += (names.empty() ? "" : ",") + account;
        return names;
    }
    static std::string Match(const std::string& text, const std::string& pattern)
    {
        // The pattern needs one group, whose first match is returned. No match gives an empty
        // string, which the tests check before using the value.
        std::smatch found;
        return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
    }
    static Step WithFile(Step step, const std::string& fileName, const std::string& text)
    {
        // The step is a copy, so the file is added under the form field "File" without touching
        // the caller's step.
        step.files["File"] = {fileName, text};
        return step;
    }
};

TEST_F(MessagePages, AMessageToTwoReceiversIsFollowedUpAndItsReceiversChange)
{
    // UID is repeated once per receiver.
    const std::string to = "&UID=" + m_ids["hanako"] + "&UID=" + m_ids["jiro"];
    const auto sent = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        WithFile(Posted("page=MessageWrite&Do=Send&Subject=Budget+2031&Data=Please+read+it" + to, "?page=MessageWrite"),
                 "budget.txt", "line one\nline two\n"),
    });
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].error, "") << sent[1].body;
    // Both numbers are needed to find the message again: the store number picks the file, and the
    // id picks the object inside it.
    const std::string id = Match(sent[1].body, "<span id=\"id\">(\\d+)</span>");
    const std::string dbid = Match(sent[1].body, "<span id=\"store\">(\\d+)</span>");
    ASSERT_FALSE(id.empty()) << sent[1].body;
    ASSERT_FALSE(dbid.empty()) << sent[1].body;
    const uint32_t mid = static_cast<uint32_t>(std::stoul(id));
    const int file = std::stoi(dbid);
    const std::string messageFile = "message/message" + dbid + ".odbx";
    EXPECT_EQ(Read(file, mid, [&](HObject* m) { return Accounts(m, "UIDs"); }), "hanako,jiro");
    EXPECT_EQ(Read(file, mid, [&](HObject* m) {
                  return std::to_string(InterfaceOf<HVector>(m->GetObject("FileIDs"))->GetCount());
              }),
              "1");
    // One object holds each text although there are two receivers; a copy per receiver would give
    // 2.
    EXPECT_EQ(Holding(messageFile, {"Budget 2031", "Please read it"}), (std::vector<int>{1, 1}));
    EXPECT_GT(Holding("cabinet.odbx", {"budget.txt"}).at(0), 0);
    // The attachment's bytes are kept whole in the file area.
    int kept = 0;
    // The scan compares whole contents and not file names, so it does not depend on how the file
    // area names its files. Each match adds 1.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Home() + "/tx5/file"))
        kept += entry.is_regular_file() && FileBytes(entry.path().string()) == "line one\nline two\n";
    EXPECT_EQ(kept, 1);

    // hanako finds it among her received messages and follows it up.
    const auto read = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("MessageList")});
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].error, "") << read[1].body;
    // EID is not known beforehand and is taken from the page, while MID and DBID must be those of
    // the sent message. The group catches the three parameters together, ready for the next
    // request.
    const std::string link = Match(read[1].body, "href=\"qv.cgi\\?page=MessageView&amp;(EID=\\d+&amp;MID=" + id +
                                                     "&amp;DBID=" + dbid + ")\"");
    ASSERT_FALSE(link.empty()) << read[1].body;
    // The link was cut out of HTML, where & is written as &amp;. "EID=5&amp;MID=7&amp;DBID=1"
    // becomes "EID=5&MID=7&DBID=1".
    const std::string query = std::regex_replace(link, std::regex("&amp;"), "&");
    const auto followed = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        Get("MessageView&" + query),
        Posted("page=MessageView&Do=Follow&Data=Agreed+with+the+plan&" + query, "?page=MessageView&" + query),
    });
    ASSERT_EQ(followed.size(), 3u);
    EXPECT_TRUE(Shows(followed[1], "Budget 2031")) << followed[1].body;
    EXPECT_EQ(followed[2].error, "") << followed[2].body;
    EXPECT_EQ(Read(file, mid, [&](HObject* m) {
                  return std::to_string(InterfaceOf<HCollection>(m->GetObject("Follows"))->GetCount());
              }),
              "1");
    EXPECT_EQ(Holding(messageFile, {"Agreed with the plan"}), (std::vector<int>{1}));

    // taro takes jiro out of the receivers on his sent copy's page.
    const auto mine = Browse({Login("taro", "secret1", "&page=QVIndex"), Get("MessageList")});
    ASSERT_EQ(mine.size(), 2u);
    // [^]*? also runs over line breaks and takes as little as it can, so this finds the first
    // fitting link after the start of the "sent" list. The EID comes from taro's own page, not
    // from the link hanako used.
    const std::string sentLink = Match(mine[1].body, "<ul id=\"sent\">[^]*?href=\"qv.cgi\\?page=MessageView&amp;(EID=\\d+&amp;MID=" +
                                                         id + "&amp;DBID=" + dbid + ")\"");
    ASSERT_FALSE(sentLink.empty()) << mine[1].body;
    const std::string sentQuery = std::regex_replace(sentLink, std::regex("&amp;"), "&");
    // The posted UIDs are the complete new list. Naming hanako alone is what takes jiro out.
    const auto changed = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=MessageView&Do=Receivers&UID=" + m_ids["hanako"] + "&" + sentQuery, "?page=MessageView&" + sentQuery),
    });
    ASSERT_EQ(changed.size(), 2u);
    EXPECT_EQ(changed[1].error, "") << changed[1].body;
    // The removed receiver is not lost: he moves from UIDs to OutUIDs.
    EXPECT_EQ(Read(file, mid, [&](HObject* m) { return Accounts(m, "UIDs") + "|" + Accounts(m, "OutUIDs"); }),
              "hanako|jiro");
    // The same change without the form's ticket changes nothing.
    const auto forged = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Step{"POST", "", "page=MessageView&Do=Receivers&UID=" + m_ids["jiro"] + "&" + sentQuery},
    });
    ASSERT_EQ(forged.size(), 2u);
    EXPECT_NE(forged[1].error, "");
    // The refused request named jiro alone, so any effect of it would show here as a changed list.
    EXPECT_EQ(Read(file, mid, [&](HObject* m) { return Accounts(m, "UIDs"); }), "hanako");
}

TEST_F(MessagePages, ABulletinBoxIsListedAndSubscribed)
{
    const std::string members = "&UID=" + m_ids["taro"] + "&UID=" + m_ids["hanako"];
    // The category is made in administrator mode, so the AdminLogin step has to follow the user's
    // login and come before the post. The last step loads the page again to learn the new
    // category's id.
    const auto made = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        AdminLogin("admin-pw", "MessageBoard"),
        Posted("page=MessageBoard&Do=Category&Name=Notices" + members, "?page=MessageBoard"),
        Get("MessageBoard"),
    });
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[2].error, "") << made[2].body;
    // The link's text is part of the pattern, so the id is that of "Notices" even if other
    // categories are listed.
    const std::string category = Match(made[3].body, "page=MessageBoard&amp;CID=(\\d+)\">Notices<");
    ASSERT_FALSE(category.empty()) << made[3].body;
    EXPECT_EQ(Holding("forum.odbx", {"Notices"}), (std::vector<int>{1}));

    // The same address serves as the page the thread's form is taken from and as the listing read
    // after it.
    const std::string box = "MessageBoard&CID=" + category;
    const auto posted = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=MessageBoard&Do=Send&BC=1&CID=" + category + "&Subject=Lunch+on+Friday&Data=At+noon",
               "?page=" + box),
        Get(box),
        Posted("page=MessageBoard&Do=Subscribe&Category=" + category, "?page=MessageBoard"),
    });
    ASSERT_EQ(posted.size(), 4u);
    EXPECT_EQ(posted[1].error, "") << posted[1].body;
    EXPECT_TRUE(Shows(posted[2], "Lunch on Friday: At noon")) << posted[2].body;
    EXPECT_EQ(posted[3].error, "") << posted[3].body;
    EXPECT_EQ(Holding("forum.odbx", {"Lunch on Friday"}), (std::vector<int>{1}));
    // taro's subscription is in his own store, as his next page reads it.
    const std::string out = Home() + "/subscribed.txt";
    std::filesystem::remove(out);
    ASSERT_TRUE(RunInChildProcess([&] {
        RegisterStoredClasses();
        HSQLiteDatabase personal;
        HDatabaseException error(0);
        // A personal store is named after its user's id.
        if (!personal.Open((Home() + "/tx5/data/personal/" + m_ids["taro"] + ".odbx").c_str(), 1, &error, 10, nullptr))
            return false;
        HObject* root = personal.GetObject("Personal");
        HObject* forum = root ? root->GetObject("Forum") : nullptr;
        HVector* list = InterfaceOf<HVector>(forum ? forum->GetObject("SubscribeCategories") : nullptr);
        // The list must hold exactly one entry. An empty list, a missing one or a second
        // subscription all give "(none)", which cannot equal the category's digits.
        std::ofstream(out) << (list && list->GetCount() == 1 ? list->GetAt(0)->GetString() : "(none)");
        return personal.Close(nullptr);
    }));
    EXPECT_EQ(FileBytes(out), category);
}

} // namespace
} // namespace browser_tests
