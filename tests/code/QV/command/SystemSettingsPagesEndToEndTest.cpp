// The system settings page and the System command's uploads through a real
// lighttpd with stored users: the administrator changes the installation's
// settings on the page the installation ships, an ordinary user and a form
// without the session's ticket change nothing, and an upload lands below
// its own folder whatever names the request gives it. Each run is checked
// by the files and stores as the requests left them.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "objects/model/HObject.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"

namespace browser_tests {
namespace {

class SystemSettingsPages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        std::filesystem::remove(Home() + "/tx5/data/maint");
        std::filesystem::remove_all(Home() + "/tx5/file");
        std::filesystem::create_directories(Home() + "/tx5/file");
    }
    void TearDown() override
    {
        std::filesystem::remove(Home() + "/tx5/data/admin");
        std::filesystem::remove(Home() + "/tx5/data/maint");
    }
    std::vector<BrowserAnswer> AdminSteps(std::vector<Step> steps)
    {
        steps.insert(steps.begin(), {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "QVIndex")});
        return Browse(steps);
    }
    // A property of an object below the main store's root, "(none)" when
    // the object is missing.
    std::string Stored(const std::vector<std::string>& path, const char* name)
    {
        HSQLiteDatabase store;
        if (!store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, nullptr, 10, nullptr))
            return "(no store)";
        HObject* object = nullptr;
        for (const std::string& child : path) {
            object = object ? object->GetObject(child.c_str()) : store.GetObject(child.c_str());
            if (!object)
                break;
        }
        const std::string text = object ? object->GetProperty(name)->GetString() : "(none)";
        store.Close(nullptr);
        return text;
    }
    // Every file below the installation's home but for the server's own
    // working folders (sessions, logs, temporary files, the stores,
    // compiled pages):
    // relative path -> bytes.
    std::map<std::string, std::string> Files()
    {
        std::map<std::string, std::string> files;
        const std::filesystem::path home = Home();
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
            const std::string relative = std::filesystem::relative(entry.path(), home).string();
            bool working = false;
            for (const char* folder : {"tx5/tmp/", "tx5/session/", "tx5/log/", "tx5/data/", "tx5/page/binary/"})
                working = working || relative.rfind(folder, 0) == 0;
            // The program's links (qv.cgi) lead to the build, not below the home.
            if (!entry.is_symlink() && entry.is_regular_file() && !working)
                files[relative] = FileBytes(entry.path().string());
        }
        return files;
    }
    // The files that are new or changed in after: "path bytes;" each.
    static std::string Changed(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after)
    {
        std::string text;
        for (const auto& [path, bytes] : after) {
            const auto found = before.find(path);
            if (found == before.end() || found->second != bytes)
                text += path + " " + bytes.substr(0, 40) + ";";
        }
        return text;
    }
    static std::string Window(int startHour, int endHour)
    {
        return "&SetHour=" + std::to_string(startHour) + "&SetMinute=0&EndHour=" + std::to_string(endHour) +
               "&EndMinute=30";
    }
};

TEST_F(SystemSettingsPages, TheAdministratorChangesTheSystemSettings)
{
    // A window away from now, so that the pages stay open.
    const std::time_t now = std::time(nullptr);
    const int hour = std::localtime(&now)->tm_hour;
    const int start = hour <= 20 ? hour + 2 : hour - 4;
    const std::string form = "?page=SystemSettings";
    const auto changed = AdminSteps({
        Posted("page=SystemSettings&rw=1&Do=Company&Name=%E6%A0%AA%E5%BC%8F%E4%BC%9A%E7%A4%BE%E3%82%BF%E3%83%AB"
               "&URL=+https%3A%2F%2Fwww.example.jp%2F+&Memo=HQ",
               form),
        Posted("page=SystemSettings&Do=Maintenance" + Window(start, start) + "&Text=%E7%82%B9%E6%A4%9C", form),
        Posted("page=SystemSettings&rw=1&Do=Support&Name=Support+Desk&Yomi=", form),
        Posted("page=SystemSettings&rw=1&Do=LoginURL&LoginURL=https%3A%2F%2Fqv.example%2Fqv.cgi+&RemoteURL=", form),
        Posted("page=SystemSettings&rw=1&Do=MailAvailable&ScheduleMail=1&WorkFlowMail=1", form),
        Posted("page=SystemSettings&rw=1&Do=SimpleReply&SimpleReplyConfig=1&SimpleReplyNameSelect="
               "&SimpleReplyEnable=1&SimpleReplyNameDirect=%E4%BA%86%E8%A7%A3",
               form),
        Get("SystemSettings"),
    });
    ASSERT_EQ(changed.size(), 9u);
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(changed[i].error, "") << i << ": " << changed[i].body.substr(0, 300);
    EXPECT_TRUE(Shows(changed[2], "done [Company]")) << changed[2].body.substr(0, 300);
    // The stored state.
    EXPECT_EQ(Stored({"Quaden"}, "Name"), "株式会社タル");
    EXPECT_EQ(Stored({"Quaden"}, "URL"), "https://www.example.jp/");
    EXPECT_EQ(Stored({"Config", "Support"}, "Name"), "Support Desk");
    EXPECT_EQ(Stored({"Config", "MailConfig"}, "URL"), "https://qv.example/qv.cgi");
    EXPECT_EQ(Stored({"Config"}, "SimpleReplyName"), "了解");
    const std::string on = Stored({"Config", "MailConfig"}, "AvailableScheduleMail");
    EXPECT_NE(on, Stored({"Config", "MailConfig"}, "AvailableZURL"));
    EXPECT_EQ(on, Stored({"Config", "MailConfig"}, "AvailableWorkFlowMail"));
    const std::string maint = FileBytes(Home() + "/tx5/data/maint");
    char line[64];
    std::snprintf(line, sizeof line, "sh=%02dsm=00eh=%02dem=30", start, start);
    EXPECT_NE(maint.find(line), std::string::npos) << maint;
    EXPECT_NE(maint.find("点検"), std::string::npos) << maint;
    // The page shows what is stored, the maintenance form filled in.
    const std::string& page = changed[8].body;
    EXPECT_TRUE(Shows(changed[8], "value=\"株式会社タル\"")) << page.substr(0, 400);
    EXPECT_TRUE(Shows(changed[8], "name=\"SetHour\" value=\"" + std::to_string(start) + "\"")) << page.substr(0, 400);
    EXPECT_TRUE(Shows(changed[8], "value=\"https://qv.example/qv.cgi\""));
    EXPECT_TRUE(Shows(changed[8], "name=\"Password\" value=\"---------------\""));

    // An ordinary user, and the administrator's form without the ticket,
    // change nothing.
    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("page=SystemSettings&rw=1&Do=Company&Name=Taro&URL=&Memo=", form),
                                 Posted("page=SystemSettings&Do=Maintenance&Cancel=1", form)});
    ASSERT_EQ(refused.size(), 3u);
    EXPECT_EQ(refused[1].error, "10104");
    EXPECT_EQ(refused[2].error, "10104");
    const auto forged = AdminSteps({{"POST", "", "page=SystemSettings&rw=1&Do=Company&Name=Forged&URL=&Memo="},
                                    {"POST", "", "page=SystemSettings&Do=Maintenance&Cancel=1"}});
    ASSERT_EQ(forged.size(), 4u);
    EXPECT_EQ(forged[2].error, "14011");
    EXPECT_EQ(forged[3].error, "14011");
    EXPECT_EQ(Stored({"Quaden"}, "Name"), "株式会社タル");
    EXPECT_EQ(FileBytes(Home() + "/tx5/data/maint"), maint);

    // Cancel on the page ends the window.
    const auto cancelled = AdminSteps({Posted("page=SystemSettings&Do=Maintenance&Cancel=1", form)});
    ASSERT_EQ(cancelled.size(), 3u);
    EXPECT_EQ(cancelled[2].error, "") << cancelled[2].body.substr(0, 300);
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/data/maint"));
}

TEST_F(SystemSettingsPages, AnUploadLandsOnlyBelowItsOwnFolder)
{
    WritePage("UploadProbe", "'$x = $Command.System.Upload \"File\" $Folder $Name $PerUser\n"
                             "<!DOCTYPE html>\n<html><body>stored</body></html>\n");
    const std::string hanako = m_ids["hanako"];
    const std::string form = "?page=Form";
    const struct {
        const char* folder;  // form-encoded
        std::string name;    // form-encoded
        const char* perUser;
        const char* clientName;
        const char* error;
        const char* stored;  // below the installation, empty for none
    } cases[] = {
        {"Calendar", "Schedule", "0", "../../../../etc/passwd", "", "tx5/file/Calendar/Schedule"},
        {"Personal", "Anniversary", "1", "/etc/passwd", "", ""},
        {"Quaden", "Link", "0", "..\\..\\x.csv", "", "tx5/file/Quaden/Link"},
        {"Calendar", "..%2F..%2Fpage%2FQVIndex.html", "0", "x.csv", "10201", ""},
        {"Calendar", "..", "0", "x.csv", "10201", ""},
        {"..", "page", "0", "x.csv", "10201", ""},
        {"..%2F..%2F..", "x", "0", "x.csv", "10201", ""},
        {"%2Ftmp", "x", "0", "x.csv", "10201", ""},
        {"Calendar", "%2Ftmp%2Fx", "0", "x.csv", "10201", ""},
        {"Calendar", "..%5C..%5Cx", "0", "x.csv", "10201", ""},
        {"Calendar", "a%5Cb", "0", "x.csv", "10201", ""},
        {"Calendar", "x%00%2F..%2F..%2Fy", "0", "x.csv", "10201", ""},
        {"Calendar", std::string(300, 'a'), "0", "x.csv", "10201", ""},
        {"Calendar", "", "0", "x.csv", "10201", ""},
        {"User", hanako, "0", "x.csv", "10201", ""},
    };
    for (const auto& c : cases) {
        std::filesystem::remove_all(Home() + "/tx5/file");
        std::filesystem::create_directories(Home() + "/tx5/file");
        const std::map<std::string, std::string> before = Files();
        Step upload = Posted("page=UploadProbe&Folder=" + std::string(c.folder) + "&Name=" + c.name +
                                 "&PerUser=" + c.perUser,
                             form);
        upload.fileParts = {{"File", c.clientName, "uploaded,bytes\r\n"}};
        const auto answers = AdminSteps({upload});
        ASSERT_EQ(answers.size(), 3u);
        const std::string what = std::string(c.folder) + " " + c.name.substr(0, 30);
        EXPECT_EQ(answers[2].error, c.error) << what << ": " << answers[2].body.substr(0, 200);
        std::string stored = c.stored;
        if (std::string(c.folder) == "Personal")
            stored = "tx5/file/Personal/" + hanako + "/Anniversary";
        EXPECT_EQ(Changed(before, Files()), stored.empty() ? "" : stored + " uploaded,bytes\r\n;") << what;
    }
    // An ordinary user's upload to the administration's folder is refused.
    Step upload = Posted("page=UploadProbe&Folder=Quaden&Name=User&PerUser=0", form);
    upload.fileParts = {{"File", "users.csv", "x"}};
    const auto refused = Browse({Login("taro", "secret1", "&page=QVIndex"), upload});
    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[1].error, "10104");
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/file/Quaden/User"));
}

// A page walks the root's "Args": every request parameter, in the order
// of the request's list.
TEST_F(SystemSettingsPages, APageWalksTheRequestParameters)
{
    WritePage("ArgsProbe", "<!DOCTYPE html>\n<html><body>\n'for each $a in $System.Args\n"
                           "[$a.Name=$a.Value]\n'next\n</body></html>\n");
    const auto answers = Browse({Login("taro", "secret1", "&page=QVIndex"), Get("ArgsProbe&One=2&Two=x&One=3")});
    ASSERT_EQ(answers.size(), 2u);
    std::string shown;
    for (size_t at = answers[1].body.find('['); at != std::string::npos; at = answers[1].body.find('[', at + 1))
        shown += answers[1].body.substr(at, answers[1].body.find(']', at) - at + 1);
    // The server adds what it sets for every request (the day's date) after them.
    EXPECT_EQ(shown.rfind("[page=ArgsProbe][One=2][Two=x][One=3]", 0), 0u) << shown;
}

} // namespace
} // namespace browser_tests
