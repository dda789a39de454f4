// The personal folder and notification settings pages behind a real
// lighttpd: a user makes folders, files memos into them, moves and deletes
// them through the forms of MyFolder; another user sees none of it; a
// forged request deletes nothing. On NotifySettings a user switches his
// notifications and the administrator keeps the allowed domains, protocol
// and domain told apart. Each run is checked by the stores afterwards: the
// folder tree read back by the object model in a child, the texts counted
// by Python's sqlite3 module.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/myfolder/MyFolderClasses.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/SharedValues.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

// Forms are posted through lighttpd by AsTaro and AsAdministrator, which put the logins in front
// of the caller's steps and so shift the answers by one or two. IdOn reads the ids of new folders,
// memos and domains from the pages, and later steps are built from them. What was stored is then
// checked by StoredTree and StoredPersonal, which open a personal store in a child process and
// hand the result back in a file, and by Stored, which counts texts. The stages of a test build on
// each other's data, so their order cannot be changed freely.
class MyFolderNotifyPages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // Both users start with no personal store, so the trees compared below hold nothing from
        // an earlier test. Removing a missing file is no error.
        for (const char* account : {"taro", "hanako"})
            std::filesystem::remove(PersonalPath(account));
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        // The second line is the id of hanako, the user AsAdministrator logs in before it asks for
        // administrator mode.
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
    }
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    std::string PersonalPath(const std::string& account)
    {
        // The account must be one of the stored users, since operator[] would add an unknown name
        // with an empty id.
        return Home() + "/tx5/data/personal/" + m_ids[account] + ".odbx";
    }
    // How many stored objects of the file hold each text (Python's reading).
    static std::vector<int> Stored(const std::string& path, const std::vector<std::string>& texts)
    {
        // The input is the path on one line and then one text per line. The answer is a check word
        // followed by the counts in the same order.
        std::string input = path + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        std::string check;
        output >> check;
        EXPECT_EQ(check, "ok");
        std::vector<int> counts;
        for (int count; output >> count;)
            counts.push_back(count);
        return counts;
    }
    // The user's folders and elements as stored: "folder <name> in <parent
    // name>" per named folder in list order, then "<subject> in <folder>"
    // per element, a special folder named by its link ("Trash" ...).
    std::vector<std::string> StoredTree(const std::string& account)
    {
        const std::string out = Home() + "/tree.txt";
        // An old tree must not be read as the new one if the child fails early.
        std::filesystem::remove(out);
        const std::string path = PersonalPath(account);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterMyFolderClasses();
            // The output is created before the check for the store, so a user without a store
            // gives an empty file and thus an empty tree. The last check on hanako relies on this.
            std::ofstream lines(out);
            if (!std::filesystem::exists(path))
                return true;
            HSQLiteDatabase store;
            if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
                return false;
            auto* cabinet = dynamic_cast<HTarget*>(store.GetObject("Personal")->GetObject("Cabinet"));
            if (!cabinet)
                return store.Close(nullptr);
            // A special folder is recognised by identity: the object a cabinet link points to is
            // compared with the folder itself. Its stored name plays no part, so the Inbox is
            // reported as "Inbox" whatever its Name holds. A folder that no link points to is
            // reported by its Name.
            const auto nameOf = [&](HObject* folder) -> std::string {
                if (!folder)
                    return "(none)";
                for (const char* special : {"Inbox", "Sent", "Unsent", "Trash", "Root"}) {
                    if (cabinet->GetRelation(special, RELATION_PEER, nullptr) == folder)
                        return special;
                }
                return folder->GetProperty("Name")->GetString();
            };
            HCollection* folders = InterfaceOf<HCollection>(cabinet->GetObject("Folders"));
            // A missing list gives a null iterator, and the loop then ends at once.
            for (HIterator* it = folders ? folders->GetIterator() : nullptr; it && it->HasNext();) {
                auto* folder = dynamic_cast<HTarget*>(it->GetNext());
                // Folders with an empty name are left out, so the tree lists only those with a
                // name.
                if (folder && *folder->GetProperty("Name")->GetString())
                    lines << "folder " << nameOf(folder) << " in "
                          << nameOf(folder->GetRelation("Parent", RELATION_LIST_LINK, nullptr)) << "\n";
            }
            auto* elements = dynamic_cast<HTimeStampMap*>(cabinet->GetObject("Elements"));
            if (elements) {
                // The property is switched on before Iterate is called. No Commit follows in this
                // child.
                elements->SetProperty("CanIterate", GetTrueValue());
                for (HIterator* it = elements->Iterate(); it && it->HasNext();) {
                    auto* element = dynamic_cast<HTarget*>(it->GetNext());
                    // A folder reaches its parent through a list link, an element its folder
                    // through a map link, so the two relations are asked for with different kinds.
                    if (element)
                        lines << element->GetProperty("Subject")->GetString() << " in "
                              << nameOf(element->GetRelation("Folder", RELATION_MAP_LINK, nullptr)) << "\n";
                }
            }
            // The stream is a local of this function object, so the lines still in its buffer are
            // written when it is destroyed on return, before the parent reads the file.
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        // Elements of one second share their key: their order is not the
        // page's concern.
        std::sort(std::find_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("folder ", 0) != 0; }),
                  lines.end());
        // Folder lines stand first because the child writes them first, and they keep the stored
        // order; the sort covers the rest. It goes by bytes: "lunch in Inbox" comes before "買い物 in
        // 仕事", as l is 0x6C and 買 begins with 0xE8.
        return lines;
    }
    // The text form of Personal/<object>/<name> in the user's store.
    std::string StoredPersonal(const std::string& account, const char* object, const char* name)
    {
        const std::string out = Home() + "/value.txt";
        std::filesystem::remove(out);
        const std::string path = PersonalPath(account);
        EXPECT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase store;
            if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
                return false;
            HObject* child = store.GetObject("Personal")->GetObject(object);
            // "(none)" stands for a missing object. The temporary stream is closed at the end of
            // the statement, before the store is.
            std::ofstream(out) << (child ? child->GetProperty(name)->GetString() : "(none)");
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    // The "[id] name" the page lists for a name.
    static std::string IdOn(const BrowserAnswer& page, const std::string& name)
    {
        std::smatch found;
        // The name goes into the pattern as it is, so callers escape parentheses, as in "lunch
        // \\(Memo\\)". For "[12] reports" and the name "reports" the answer is "12"; a name that
        // is not listed gives an empty string.
        const std::regex pattern("\\[([0-9]+)\\] " + name);
        return std::regex_search(page.body, found, pattern) ? found[1].str() : "";
    }
    static std::string Encoded(const std::string& text)
    {
        std::string out;
        // The bytes are taken as unsigned, so those above 0x7F are valid for isalnum and print as
        // two digits. 仕 is three bytes in UTF-8 and becomes %E4%BB%95.
        for (unsigned char c : text) {
            char hex[4];
            // Four characters are just enough: the percent sign, two digits and the closing zero.
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += std::isalnum(c) ? std::string(1, static_cast<char>(c)) : std::string(hex);
        }
        return out;
    }
    std::vector<BrowserAnswer> AsTaro(std::vector<Step> steps)
    {
        // The login goes in front, so the caller's first step is answer 1.
        steps.insert(steps.begin(), Login("taro", "secret1", "&page=QVIndex"));
        return Browse(steps);
    }
    std::vector<BrowserAnswer> AsAdministrator(std::vector<Step> steps)
    {
        // Two steps go in front, so the caller's first step is answer 2. The user's login must
        // come before the administrator's.
        steps.insert(steps.begin(),
                     {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "NotifySettings")});
        return Browse(steps);
    }
};

TEST_F(MyFolderNotifyPages, FoldersAndMemosThroughThePage)
{
    const std::string work = Encoded("仕事");
    const auto made = AsTaro({
        Posted("page=MyFolder&Do=Add&Name=" + work + "&Memo=m1&PID=0", "?page=MyFolder"),
        Get("MyFolder"),
    });
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].error, "") << made[1].body;
    // The id is given by the server, so it is read from the page that lists the new folder.
    const std::string folder = IdOn(made[2], "仕事");
    ASSERT_FALSE(folder.empty()) << made[2].body;

    // PID takes a folder's number or the name of a special folder, such as Inbox. The two pages
    // read last show the new folder and then the page without an FID.
    const auto filed = AsTaro({
        Posted("page=MyFolder&Do=Add&Name=reports&PID=" + folder, "?page=MyFolder"),
        Posted("page=MyFolder&Do=AddMemo&PID=" + folder + "&FID=" + folder + "&Subject=" + Encoded("買い物") +
                   "&Data=milk",
               "?page=MyFolder"),
        Posted("page=MyFolder&Do=AddMemo&PID=Inbox&Subject=lunch", "?page=MyFolder"),
        {"GET", "?page=MyFolder&FID=" + folder},
        Get("MyFolder"),
    });
    ASSERT_EQ(filed.size(), 6u);
    // Answers 1 to 3 belong to the three posts; 4 and 5 are the pages read after them.
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_EQ(filed[i].error, "") << filed[i].body;
    const std::string memo = IdOn(filed[4], "買い物 \\(Memo\\)");
    ASSERT_FALSE(memo.empty()) << filed[4].body;
    EXPECT_FALSE(Shows(filed[4], "lunch")) << "only the folder's own elements";
    const std::string reports = IdOn(filed[5], "reports");
    ASSERT_FALSE(reports.empty()) << filed[5].body;
    EXPECT_TRUE(Shows(filed[5], "lunch (Memo)")) << "the Inbox is the folder of no FID";
    // The folder added with PID=0 has Root as its parent, the second one has the first.
    EXPECT_EQ(StoredTree("taro"), (std::vector<std::string>{"folder 仕事 in Root", "folder reports in 仕事",
                                                             "lunch in Inbox", "買い物 in 仕事"}));
    // The text m1 is the memo given to the folder itself, so the folder's own fields are covered
    // as well.
    EXPECT_EQ(Stored(PersonalPath("taro"), {"買い物", "milk", "m1"}), (std::vector<int>{1, 1, 1}));

    // Moved into the subfolder; renamed.
    const auto moved = AsTaro({
        Posted("page=MyFolder&Do=Move&FID=" + folder + "&EID=" + memo + "&PID=" + reports, "?page=MyFolder"),
        Posted("page=MyFolder&Do=Modify&FID=" + reports + "&Name=weekly&Memo=&PID=0", "?page=MyFolder"),
    });
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[1].error, "") << moved[1].body;
    EXPECT_EQ(moved[2].error, "") << moved[2].body;
    // Modify was sent with PID=0, yet "weekly" is still in 仕事: the rename leaves the parent as it
    // was. The memo follows its folder under the new name.
    EXPECT_EQ(StoredTree("taro"), (std::vector<std::string>{"folder 仕事 in Root", "folder weekly in 仕事",
                                                             "lunch in Inbox", "買い物 in weekly"}));

    // hanako names taro's folder: she sees her own Inbox's nothing, and
    // his store is as it was.
    const auto before = FileBytes(PersonalPath("taro"));
    // The ids are valid ones from taro's store, so this checks that a number is looked up in the
    // store of whoever is logged in.
    const auto other = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), {"GET", "?page=MyFolder&FID=" + folder},
                               Posted("page=MyFolder&Do=Delete&FID=" + folder, "?page=MyFolder")});
    ASSERT_EQ(other.size(), 3u);
    EXPECT_EQ(other[1].error, "") << other[1].body;
    EXPECT_FALSE(Shows(other[1], "仕事")) << other[1].body;
    EXPECT_FALSE(Shows(other[1], "買い物")) << other[1].body;
    // Viewing the foreign id gives a page without an error, while deleting it is answered with an
    // error code.
    EXPECT_EQ(other[2].error, "501");
    // The whole file is compared byte by byte, so a change that the tree would not show is noticed
    // too.
    EXPECT_EQ(FileBytes(PersonalPath("taro")), before);

    // A deletion without the form's ticket, and one sent by GET, are refused.
    const auto forged = AsTaro({
        {"POST", "", "page=MyFolder&Do=Delete&FID=" + folder},
        {"GET", "?page=MyFolder&Do=Delete&FID=" + folder},
        {"GET", "?page=MyFolder&Do=DeleteElements&EID=" + memo},
    });
    ASSERT_EQ(forged.size(), 4u);
    // The code may come back as the answer's error or stand in the text of the page, so either
    // counts as the refusal.
    for (size_t i = 1; i <= 3; ++i)
        EXPECT_TRUE(forged[i].error == "14011" || Shows(forged[i], "Error code: 14011")) << i << forged[i].body;
    // Two folders and two memos, as before the three requests.
    EXPECT_EQ(StoredTree("taro").size(), 4u);

    // The folder goes with its subfolder; its memo to the Trash; then the
    // Inbox's memo is deleted from the Trash for good after it got there.
    const auto deleted = AsTaro({
        Posted("page=MyFolder&Do=Delete&FID=" + folder, "?page=MyFolder"),
        Posted("page=MyFolder&Do=Empty&FID=Inbox", "?page=MyFolder"),
        {"GET", "?page=MyFolder&FID=Trash"},
    });
    ASSERT_EQ(deleted.size(), 4u);
    EXPECT_TRUE(Shows(deleted[1], "[Delete] [] remains [0]")) << deleted[1].body;
    EXPECT_TRUE(Shows(deleted[2], "[Empty] [1] remains [0]")) << deleted[2].body;
    // No folder line is left: "weekly" went with its parent, and the memo inside it was moved to
    // the Trash and not deleted.
    EXPECT_EQ(StoredTree("taro"), (std::vector<std::string>{"lunch in Trash", "買い物 in Trash"}));
    // The id is read again from the Trash page, because lunch was not looked up while it was in
    // the Inbox.
    const std::string lunch = IdOn(deleted[3], "lunch \\(Memo\\)");
    ASSERT_FALSE(lunch.empty()) << deleted[3].body;
    const auto purged = AsTaro({
        Posted("page=MyFolder&Do=DeleteElements&FID=Trash&EID=" + lunch, "?page=MyFolder"),
    });
    ASSERT_EQ(purged.size(), 2u);
    EXPECT_TRUE(Shows(purged[1], "[DeleteElements] [] remains [0]")) << purged[1].body;
    EXPECT_EQ(StoredTree("taro"), (std::vector<std::string>{"買い物 in Trash"}));
    // The purged memo and the deleted folder are gone from the file's objects, not just from the
    // lists that the tree walks.
    EXPECT_EQ(Stored(PersonalPath("taro"), {"lunch", "仕事"}), (std::vector<int>{0, 0}));
    EXPECT_TRUE(StoredTree("hanako").empty()) << "nothing of hers was made from his ids";
}

TEST_F(MyFolderNotifyPages, NotificationSettingsThroughThePage)
{
    // The user's own switch in his personal store.
    const auto own = AsTaro({
        Posted("page=NotifySettings&Do=SetUseNotify&UseNotify=0", "?page=NotifySettings"),
    });
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[1].error, "") << own[1].body;
    // The stored property has the opposite sense of the form's field: UseNotify=0 is kept as
    // NoUseNotify "1", and the last step's UseNotify=1 as "0".
    EXPECT_EQ(StoredPersonal("taro", "Config", "NoUseNotify"), "1");
    EXPECT_TRUE(Shows(own[1], "[SetUseNotify]")) << own[1].body;

    // The administrator's domains: "http" + "sexample.com" joined spells
    // what "https" + "example.com" does, and is another entry.
    const auto added = AsAdministrator({
        Posted("rw=1&page=NotifySettings&Do=AddAllowDomain&Protocol=https&Domain=example.com", "?page=NotifySettings"),
        Posted("rw=1&page=NotifySettings&Do=AddAllowDomain&Protocol=http&Domain=sexample.com", "?page=NotifySettings"),
        Posted("rw=1&page=NotifySettings&Do=AddAllowDomain&Protocol=HTTPS&Domain=Example.COM", "?page=NotifySettings"),
        Get("NotifySettings"),
    });
    ASSERT_EQ(added.size(), 6u);
    EXPECT_EQ(added[2].error, "") << added[2].body;
    EXPECT_EQ(added[3].error, "") << added[3].body;
    // The third entry differs from the first in upper and lower case alone, and is refused as a
    // duplicate of it.
    EXPECT_EQ(added[4].error, "15201");
    const std::string main = Home() + "/tx5/data/quaden.odbx";
    // A text is also counted inside a longer one. "example.com" is found in the first entry and
    // within "sexample.com", which makes 2.
    EXPECT_EQ(Stored(main, {"sexample.com", "example.com"}), (std::vector<int>{1, 2}));
    // The protocol is part of the name searched for, so the two entries cannot be mixed up: "https
    // example.com" and "http sexample.com" differ from the fifth letter on.
    const std::string first = IdOn(added[5], "https example.com");
    const std::string second = IdOn(added[5], "http sexample.com");
    ASSERT_FALSE(first.empty()) << added[5].body << added[2].body;
    ASSERT_FALSE(second.empty()) << added[5].body;

    // An ordinary user and a forged request change none of them.
    const auto refused = AsTaro({
        Posted("rw=1&page=NotifySettings&Do=DeleteAllowDomain&ID=" + first, "?page=NotifySettings"),
    });
    ASSERT_EQ(refused.size(), 2u);
    // This request came with its form, so what is refused is the user and not a missing ticket.
    EXPECT_EQ(refused[1].error, "10104");
    // Here it is the other way round: the administrator is logged in, but the request does not
    // come from the form.
    const auto forged = AsAdministrator({{"POST", "", "rw=1&page=NotifySettings&Do=DeleteAllowDomain&ID=" + first}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    EXPECT_EQ(Stored(main, {"sexample.com", "example.com"}), (std::vector<int>{1, 2}));

    // The second entry is changed in both protocol and domain, and the first is deleted, in one
    // session.
    const auto changed = AsAdministrator({
        Posted("rw=1&page=NotifySettings&Do=ModifyAllowDomain&ID=" + second + "&Protocol=https&Domain=other.example",
               "?page=NotifySettings"),
        Posted("rw=1&page=NotifySettings&Do=DeleteAllowDomain&ID=" + first, "?page=NotifySettings"),
        Get("NotifySettings"),
    });
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed[2].error, "") << changed[2].body;
    EXPECT_EQ(changed[3].error, "") << changed[3].body;
    // A modified entry keeps its id.
    EXPECT_TRUE(Shows(changed[4], "[" + second + "] https other.example")) << changed[4].body;
    EXPECT_FALSE(Shows(changed[4], "example.com")) << changed[4].body;
    // The 2 from before falls to 0, because the entry that held "sexample.com" was changed and the
    // other one deleted; "other.example" does not contain the text.
    EXPECT_EQ(Stored(main, {"other.example", "example.com"}), (std::vector<int>{1, 0}));

    // Switched on again.
    const auto again = AsTaro({Posted("page=NotifySettings&Do=SetUseNotify&UseNotify=1", "?page=NotifySettings")});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].error, "") << again[1].body;
    EXPECT_EQ(StoredPersonal("taro", "Config", "NoUseNotify"), "0");
}

} // namespace
} // namespace browser_tests
