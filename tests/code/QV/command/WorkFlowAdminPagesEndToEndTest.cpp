// The default workflow definition pages through a real lighttpd with stored
// users: the administrator defines a folder, a form with two input items
// and a route of three steps on them, each run checked by the workflow
// store as the requests left it; an ordinary user and a request without
// the form's ticket change nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/workflow/WorkFlowClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

// The tests post to the definition pages as a browser would and then read the workflow store
// directly, in a child process, as text lines. SetUp writes the administrator's file and a fresh
// store; AdminSteps logs in and runs the steps, Post builds a request to the posting page, and
// IdOf reads the id of a new folder or form from the list page. That id is needed by the next
// request, so a folder comes before its form, and a form before its items and steps. Stored then
// gives everything defined so far, in stored order.
class WorkFlowAdminPages : public LoginThroughLighttpd {
protected:
    // hanako is the administrator; the workflow store is in the restricted
    // manager mode with nobody listed and holds the step names "課長",
    // "部長" and "社長".
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        ASSERT_TRUE(RunInChildProcess([&] {
            // The classes are registered before the store is touched, both here and in Stored,
            // because each child process runs its own database code.
            RegisterWorkFlowClasses();
            const std::string path = Home() + "/tx5/data/workflow.odbx";
            // A store left from an earlier test would bring its folders and forms along; the
            // second test expects none.
            std::filesystem::remove(path);
            HSQLiteDatabase store;
            if (!store.Create(path.c_str(), 3, nullptr))
                return false;
            HPersist* root = store.CreateObject("Object");
            if (store.SetObject("WorkFlow", root) != 1)
                return false;
            root->SetProperty("Authorize", HValue().SetInt(1));
            // The order of the names counts: a request picks one by its place through TitleIDSel,
            // so 0 is "課長", 1 is "部長" and 2 is "社長".
            auto* names = InterfaceOf<HVector>(GetChildObject(root, "Titles", IFACE_VECTOR, "Items"));
            for (const char* name : {"課長", "部長", "社長"})
                names->Add(HValue().SetString(name));
            return store.Commit(1) && store.Close(nullptr);
        }));
    }
    void TearDown() override { std::filesystem::remove(Home() + "/tx5/data/admin"); }

    // Lines about the stored definitions, read in a child: "folder <name>",
    // "form <name>|<explain>|<folder name>", "item <type>|<name>" and
    // "step <name>|<type>|<decision>|<default user ids>".
    std::vector<std::string> Stored()
    {
        const std::string out = Home() + "/stored.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterWorkFlowClasses();
            HSQLiteDatabase store;
            if (!store.Open((Home() + "/tx5/data/workflow.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            std::ofstream lines(out);
            HObject* root = store.GetObject("WorkFlow");
            // A missing owner, a missing list and a null item are all passed over, so a form
            // without items or steps just adds no lines.
            const auto each = [](HObject* owner, const char* name, const std::function<void(HObject*)>& visit) {
                auto* list = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr);
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
                    if (HObject* item = it->GetNext())
                        visit(item);
            };
            const auto text = [](HObject* object, const char* name) {
                // A std::string must not be built from a null pointer, so a missing object or an
                // unset text becomes "". A form outside any folder therefore ends with an empty
                // last field.
                const char* value = object ? object->GetProperty(name)->GetString() : nullptr;
                return std::string(value ? value : "");
            };
            each(root, "Folders", [&](HObject* folder) { lines << "folder " << text(folder, "Name") << "\n"; });
            each(root, "Forms", [&](HObject* form) {
                HObject* folder = InterfaceOf<HTarget>(form)->GetRelation("Folder", RELATION_LIST_LINK, nullptr);
                lines << "form " << text(form, "Name") << "|" << text(form, "Explain") << "|" << text(folder, "Name")
                      << "\n";
                each(form, "Items", [&](HObject* item) {
                    lines << "item " << text(item, "Type") << "|" << text(item, "Name") << "\n";
                });
                each(form, "Titles", [&](HObject* step) {
                    // A Serial step is written with type 0 and a Parallel one with 1; the decision
                    // field is empty except for a decision step, where it is 1.
                    lines << "step " << text(step, "Name") << "|" << text(step, "ParallelType") << "|"
                          << text(step, "Decision") << "|";
                    each(step, "Members", [&](HObject* member) { lines << text(member, "Default") << ","; });
                    lines << "\n";
                });
            });
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::vector<BrowserAnswer> AdminSteps(std::vector<Step> steps)
    {
        // The two logins take indexes 0 and 1 of the answers, so the caller's steps begin at 2.
        steps.insert(steps.begin(),
                     {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "WorkFlowAdminForms")});
        return Browse(steps);
    }
    static Step Post(const std::string& fields)
    {
        return Posted("rw=1&page=WorkFlowAdminPost&" + fields, "?page=WorkFlowAdminForms");
    }
    // The id the page shows as "<what> [id] <name>".
    static std::string IdOf(const BrowserAnswer& answer, const std::string& what, const std::string& name)
    {
        const std::string& body = answer.body;
        // The name is found first and the search then goes backwards to the nearest label, so
        // other entries before it do not matter. In "folder [7] 総務" the end is 9 and the start 0;
        // the id begins at 0 + 6 + 2 = 8 and has 9 - 0 - 6 - 2 = 1 character.
        const size_t end = body.find("] " + name);
        const size_t start = body.rfind(what + " [", end);
        if (end == std::string::npos || start == std::string::npos)
            return "";
        return body.substr(start + what.size() + 2, end - start - what.size() - 2);
    }
};

TEST_F(WorkFlowAdminPages, TheAdministratorDefinesAFolderAFormWithTwoItemsAndARouteOfThreeSteps)
{
    // The name is percent-encoded UTF-8 for "総務". The list page is fetched after the post, at
    // index 3, because the id is read from there.
    const auto folder = AdminSteps({Post("Do=FolderAdd&Name=%E7%B7%8F%E5%8B%99"), Get("WorkFlowAdminForms")});
    ASSERT_EQ(folder.size(), 4u);
    EXPECT_EQ(folder[2].error, "") << folder[2].body;
    const std::string folderID = IdOf(folder[3], "folder", "総務");
    ASSERT_FALSE(folderID.empty()) << folder[3].body;

    const auto form = AdminSteps({
        Post("Do=FormAdd&Name=%E7%B5%8C%E8%B2%BB%E7%B2%BE%E7%AE%97&Explain=monthly&Folder=" + folderID),
        Get("WorkFlowAdminForms"),
    });
    ASSERT_EQ(form.size(), 4u);
    EXPECT_EQ(form[2].error, "") << form[2].body;
    const std::string formID = IdOf(form[3], "form", "経費精算");
    ASSERT_FALSE(formID.empty()) << form[3].body;

    const std::string taro = m_ids["taro"];
    const std::string hanako = m_ids["hanako"];
    // A Serial step names its handler in DefUser, while the Parallel step gives each handler as a
    // field named by his user id with the value 1. The steps follow in route order, and Stored is
    // compared in that order.
    const auto defined = AdminSteps({
        Post("Do=ItemAdd&ID=" + formID + "&Type=Number&Name=%E9%87%91%E9%A1%8D"),
        Post("Do=ItemAdd&ID=" + formID + "&Type=String&Name=%E7%90%86%E7%94%B1"),
        Post("Do=TitleAdd&ID=" + formID + "&Kind=Approve&TitleIDSel=0&Type=Serial&DefUser=" + taro),
        Post("Do=TitleAdd&ID=" + formID + "&Kind=Approve&TitleIDSel=1&Type=Parallel&DefUser=0&" + taro + "=1&" +
             hanako + "=1&ForceUseDefault=1"),
        Post("Do=TitleAdd&ID=" + formID + "&Kind=Decision&TitleIDSel=2&Type=Serial&DefUser=" + hanako),
        Get("WorkFlowAdminForms"),
    });
    ASSERT_EQ(defined.size(), 8u);
    // Indexes 2 to 6 are the five posts; 7 is the list page.
    for (size_t i = 2; i < 7; ++i)
        EXPECT_EQ(defined[i].error, "") << i << ": " << defined[i].body;
    EXPECT_TRUE(Shows(defined[7], "item [")) << defined[7].body;
    EXPECT_EQ(Stored(), (std::vector<std::string>{
                            "folder 総務",
                            "form 経費精算|monthly|総務",
                            "item Number|金額",
                            "item String|理由",
                            "step 課長|0||" + taro + ",",
                            "step 部長|1||" + taro + "," + hanako + ",",
                            "step 社長|0|1|" + hanako + ",",
                        }));

    // A second decision step is refused and changes nothing.
    const auto second = AdminSteps(
        {Post("Do=TitleAdd&ID=" + formID + "&Kind=Decision&TitleIDSel=2&Type=Serial&DefUser=" + hanako)});
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[2].error, "16322");
    // Still one folder, one form, two items and three steps.
    EXPECT_EQ(Stored().size(), 7u);
}

TEST_F(WorkFlowAdminPages, AnOrdinaryUserAndAFormWithoutTheTicketChangeNothing)
{
    // The user may open the page, but two different guards refuse his posts: 16308 for a
    // definition and 10104 for the list of managers.
    const auto user = Browse({Login("taro", "secret1", "&page=QVIndex"), Get("WorkFlowAdminForms"),
                              Post("Do=FolderAdd&Name=x"), Post("Do=SetManager&Authorize=0")});
    ASSERT_EQ(user.size(), 4u);
    EXPECT_EQ(user[1].error, "") << user[1].body;
    EXPECT_EQ(user[2].error, "16308");
    EXPECT_EQ(user[3].error, "10104");
    const auto forged = AdminSteps({{"POST", "", "rw=1&page=WorkFlowAdminPost&Do=FolderAdd&Name=x"}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    // The step names set up in the root are not among the lines, so an untouched store reads as
    // empty.
    EXPECT_TRUE(Stored().empty());
}

} // namespace
} // namespace browser_tests
