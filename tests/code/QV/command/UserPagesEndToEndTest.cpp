// The default user administration pages through a real lighttpd with stored
// users: the administrator makes groups and users one by one and from a CSV
// file (written by Python's csv module), lists them by pages, suspends a
// user (whose open session then ends) and deletes one, and reads the
// operation log. Each run is checked by the main store as the requests left
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"
// The macro stands before the include of common/PythonCsvFile.h so that the header's text sees the
// script's path. Adjacent string literals are joined by the preprocessor stage, so QV_SOURCE_ROOT
// has to be a string literal itself.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "PythonReference.h"
#include <picojson.h>

namespace browser_tests {
namespace {

// Each test sends steps through the server with Browse, then opens the database file itself in a
// child process and compares its contents as plain text lines. AdminSteps puts the two logins in
// front of the steps, Bracketed takes new ids out of the answered pages, and Stored and StoredLine
// tell what the requests left behind. Ids found in one answer go into the next request, so the
// order of the steps inside a test matters.
class UserPages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the lines below read m_ids and write under Home().
        LoginThroughLighttpd::SetUp();
        HBasicString<> adminDigest;
        ASSERT_TRUE(MakePasswordDigest(adminDigest, "admin-pw"));
        // The first line holds the digest and ":0", the second the id of the user who may become
        // administrator. The stream is a temporary, so the file is complete and closed at the end
        // of this statement.
        std::ofstream(Home() + "/tx5/data/admin") << adminDigest.GetText() << ":0\r\n" << m_ids["hanako"] << "\r\n";
        // The && chain stops at the first call that fails, so nothing is committed unless the
        // empty Groups collection was set, and ASSERT_TRUE receives the failure.
        ASSERT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase main;
            return main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr) &&
                   main.SetObject("Groups", main.CreateObject("Groups")) && main.Commit(1) && main.Close(nullptr);
        }));
        std::filesystem::create_directories(Home() + "/tx5/file/Quaden");
        // The operation log records what the users' administration does.
        std::filesystem::create_directories(Home() + "/tx5/data/log");
        std::ofstream(Home() + "/tx5/data/log/logger.ini", std::ios::binary)
            << "[Global]\r\nStoreLimit=30d\r\n[System]\r\nUserAdd=1\r\nUserDelete=1\r\n";
    }
    void TearDown() override
    {
        // remove() only returns false for a file that is not there, so this also works after a
        // SetUp that stopped early; gtest still calls TearDown then.
        std::filesystem::remove(Home() + "/tx5/data/admin");
        std::filesystem::remove(Home() + "/tx5/data/log/logger.ini");
    }

    // "user <account>|<name>|<suspend>|<group names>" per stored user, then
    // "group <name>" per group, read in a child.
    std::vector<std::string> Stored()
    {
        const std::string out = Home() + "/stored.txt";
        // Without this, a child that fails to open the database would leave the lines of an
        // earlier call to be read as the present state.
        std::filesystem::remove(out);
        // EXPECT is needed here: a fatal ASSERT returns without a value and compiles only in
        // functions returning void.
        EXPECT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase main;
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, nullptr, 10, nullptr))
                return false;
            std::ofstream lines(out);
            HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            for (HIterator* it = users->GetIterator(); it->HasNext();) {
                HObject* user = it->GetNext();
                lines << "user " << user->GetProperty("Account")->GetString() << "|"
                      << user->GetProperty("Name")->GetString() << "|" << user->GetProperty("Suspend")->GetInt()
                      << "|";
                HCollection* groups = InterfaceOf<HCollection>(InterfaceOf<HTarget>(user)->GetRelation("Groups"));
                // A user without a "Groups" relation gives a null collection; the loop is then
                // skipped and his line ends after the last bar, as in "user takahashi|髙橋|0|".
                for (HIterator* g = groups ? groups->GetIterator() : nullptr; g && g->HasNext();)
                    lines << g->GetNext()->GetProperty("Name")->GetString() << ",";
                lines << "\n";
            }
            HCollection* groups = InterfaceOf<HCollection>(main.GetObject("Groups"));
            for (HIterator* it = groups ? groups->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* group = it->GetNext();
                // The id follows the name after "=", so that a test can compare the stored group
                // with the id shown on the page.
                lines << "group " << group->GetProperty("Name")->GetString() << "=" << group->GetID() << "\n";
            }
            return main.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
    std::string StoredLine(const std::string& start)
    {
        // rfind with position 0 matches only at the start of a line. The first match wins, so
        // "user user2" would also accept the line of user20; pass a start that is long enough.
        // Each call reads the store anew.
        for (const std::string& line : Stored()) {
            if (line.rfind(start, 0) == 0)
                return line;
        }
        return "(none)";
    }
    std::vector<BrowserAnswer> AdminSteps(std::vector<Step> steps)
    {
        // Two answers come before those of the caller: the first step passed in is answered at
        // index 2, and one step gives three answers.
        steps.insert(steps.begin(), {Login("hanako", "hana-pw", "&page=QVIndex"), AdminLogin("admin-pw", "UserEdit")});
        return Browse(steps);
    }
    // The number after "[" + label + "] " up to "]" in the page.
    static std::string Bracketed(const BrowserAnswer& answer, const std::string& label)
    {
        // For a body beginning "group [12]" and the label "group", the match is at 0 and the id
        // starts at 0 + 5 + 2 = 7, giving "12". The first match in the page counts.
        const size_t at = answer.body.find(label + " [");
        if (at == std::string::npos)
            return "";
        const size_t start = at + label.size() + 2;
        return answer.body.substr(start, answer.body.find(']', start) - start);
    }
};

TEST_F(UserPages, GroupsAndUsersMadeOneByOneSuspendedAndDeleted)
{
    const auto made = AdminSteps({
        Posted("rw=1&page=UserEdit&Do=AddGroup&Name=%E5%96%B6%E6%A5%AD", "?page=UserEdit"),
    });
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[2].error, "") << made[2].body;
    const std::string sales = Bracketed(made[2], "group");
    ASSERT_FALSE(sales.empty()) << made[2].body;
    EXPECT_EQ(StoredLine("group "), "group 営業=" + sales);

    const auto added = AdminSteps({
        Posted("rw=1&page=UserEdit&Do=Add&Name=Saburo&Account=saburo&Yomi=%E3%81%95%E3%81%B6%E3%82%8D&Mail=s%40example.com"
               "&Password=sabu-pass1&Retype=sabu-pass1&GID=" + sales + "&FirstGID=" + sales,
               "?page=UserEdit"),
        // The same account again is refused.
        Posted("rw=1&page=UserEdit&Do=Add&Name=Other&Account=saburo&Password=p-a-s-s1&Retype=p-a-s-s1",
               "?page=UserEdit"),
    });
    ASSERT_EQ(added.size(), 4u);
    EXPECT_EQ(added[2].error, "") << added[2].body;
    EXPECT_EQ(added[3].error, "14101");
    // Taken from the accepted request at index 2, not from the refused one at index 3.
    const std::string saburo = Bracketed(added[2], "user");
    EXPECT_EQ(StoredLine("user saburo"), "user saburo|Saburo|0|営業,");

    // The new user logs in with his password; his session is open.
    const auto session = Browse({Login("saburo", "sabu-pass1", "&page=QVIndex"), Get("Members")});
    ASSERT_EQ(session.size(), 2u);
    EXPECT_TRUE(Shows(session[1], "member [saburo]")) << session[1].body;

    // Suspended on his form: the session he holds ends, and he cannot log
    // in again.
    const auto suspended = AdminSteps({
        Get("UserEdit&ID=" + saburo),
        Posted("rw=1&page=UserEdit&Do=Modify&ID=" + saburo +
                   "&Name=Saburo&Account=saburo&Password=***************&Retype=---------------&Suspend=1&GID=" + sales,
               "?page=UserEdit&ID=" + saburo),
    });
    ASSERT_EQ(suspended.size(), 4u);
    EXPECT_TRUE(Shows(suspended[2], "value=\"saburo\"")) << suspended[2].body;
    EXPECT_EQ(suspended[3].error, "") << suspended[3].body;
    EXPECT_EQ(StoredLine("user saburo"), "user saburo|Saburo|1|営業,");
    // The cookies of the earlier answer make this request part of the session opened before the
    // suspension, not of a new one.
    Step again = Get("Members");
    again.set = session[1].cookies;
    const auto after = Browse({again, Login("saburo", "sabu-pass1", "&page=QVIndex")});
    ASSERT_EQ(after.size(), 2u);
    EXPECT_FALSE(Shows(after[0], "member [saburo]")) << "the suspended user's session goes on";
    EXPECT_NE(after[1].error, "") << "a suspended user logged in";

    // A request without the form's ticket, and an ordinary user, change
    // nothing.
    const auto forged = AdminSteps({{"POST", "", "rw=1&page=UserEdit&Do=Delete&ID=" + saburo}});
    ASSERT_EQ(forged.size(), 3u);
    EXPECT_EQ(forged[2].error, "14011");
    const auto ordinary = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                  Posted("rw=1&page=UserEdit&Do=Delete&ID=" + saburo, "?page=UserEdit")});
    ASSERT_EQ(ordinary.size(), 2u);
    EXPECT_EQ(ordinary[1].error, "10104");
    EXPECT_EQ(StoredLine("user saburo"), "user saburo|Saburo|1|営業,");

    const auto deleted = AdminSteps({Posted("rw=1&page=UserEdit&Do=Delete&ID=" + saburo, "?page=UserEdit")});
    ASSERT_EQ(deleted.size(), 3u);
    EXPECT_EQ(deleted[2].error, "") << deleted[2].body.substr(deleted[2].body.find("<h1>"), 3000);
    EXPECT_EQ(StoredLine("user saburo"), "(none)");
    EXPECT_EQ(StoredLine("group "), "group 営業=" + sales) << "the group stays without him";

    // The operation log of the day the server wrote tells what was done;
    // the day is the name of its file (the server's own time zone).
    std::string day;
    // Names of the form YYYYMMDD sort as text in the order of their dates, so max picks the newest
    // day. "20260131" is later cut into 2026, 01 and 31; the check for eight characters protects
    // those substr calls.
    for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/log/system"))
        day = std::max(day, entry.path().stem().string());
    ASSERT_EQ(day.size(), 8u) << day;
    const auto log = AdminSteps({Get("UserLog&Date.Year=" + day.substr(0, 4) + "&Date.Month=" + day.substr(4, 2) +
                                     "&Date.Day=" + day.substr(6, 2))});
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2].error, "") << log[2].body;
    EXPECT_TRUE(Shows(log[2], "UserAdd")) << log[2].body.substr(0, 3000);
    EXPECT_TRUE(Shows(log[2], "UserDelete")) << log[2].body;
    // Each record names who did it and from where, as Python's csv reads
    // the files: level, application, operation, time, user id, user name,
    // URL, address, detail.
    const std::string read = RunPythonReference("operation_log_rows.py", Home() + "/tx5/log/system");
    picojson::value records;
    ASSERT_TRUE(picojson::parse(records, read).empty() && records.is<picojson::array>()) << read;
    const std::string hanako = StoredLine("user hanako");
    // "user hanako" has 11 characters and the bar stands at 11, so the name starts at 12 and runs
    // to the next bar.
    const std::string hanakoName = hanako.substr(12, hanako.find('|', 12) - 12);
    int userRecords = 0;
    for (const picojson::value& record : records.get<picojson::array>()) {
        const picojson::array& fields = record.get<picojson::array>();
        ASSERT_EQ(fields.size(), 9u) << record.serialize();
        if (fields[2].get<std::string>() != "UserAdd" && fields[2].get<std::string>() != "UserDelete")
            continue;
        ++userRecords;
        EXPECT_EQ(fields[4].get<std::string>(), m_ids["hanako"]) << record.serialize();
        EXPECT_EQ(fields[5].get<std::string>(), hanakoName) << record.serialize();
        EXPECT_EQ(fields[7].get<std::string>(), "127.0.0.1") << record.serialize();
    }
    // One record is for the accepted Add and one for the administrator's Delete; the refused Add
    // and the two refused Deletes must leave none.
    EXPECT_EQ(userRecords, 2) << read;
}

TEST_F(UserPages, UsersFromACsvFileListedByPages)
{
    // The file as an earlier request stored the upload.
    std::vector<std::vector<std::string>> rows = {{"ID", "Name", "Account", "Yomi", "Mail", "URL", "Tel", "Password",
                                                   "Top", "Group"},
                                                  {"", "髙橋", "takahashi", "タカハシ", "", "", "", "pass-word1", "開発"},
                                                  {"", "", "noname"},
                                                  {"", "二郎", "takahashi"}};
    for (int i = 0; i < 22; ++i)
        rows.push_back({"", "User " + std::to_string(i), "user" + std::to_string(i), "", "", "", "", "*", "",
                        "開発"});
    ASSERT_TRUE(WritePythonCsvRows(rows, Home() + "/tx5/file/Quaden/User", "cp932"));
    const auto imported = AdminSteps({
        Posted("rw=1&page=UserImport&Do=ImportCSV&fencoding=Shift_JIS&ItemName=1", "?page=UserImport"),
        Get("UserList"),
    });
    ASSERT_EQ(imported.size(), 4u);
    EXPECT_EQ(imported[2].error, "") << imported[2].body.substr(imported[2].body.find("<h1>"), 3000);
    // The header is not counted: 3 + 22 = 25 rows, of which the one without a name and the one
    // with a repeated account are rejected.
    EXPECT_TRUE(Shows(imported[2], "rows [25] taken [23] rejected [2]")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "<td>line 3</td><td>10204</td>")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "<td>line 4</td><td>14102</td>")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "<td>line 2</td><td>0</td><td>Group 開発</td>")) << imported[2].body;
    EXPECT_TRUE(Shows(imported[2], "<td>line 5</td><td>0</td><td>Password ")) << imported[2].body;
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/file/Quaden/User")) << "the imported file goes";
    EXPECT_EQ(StoredLine("user takahashi"), "user takahashi|髙橋|0|") << "開発 is his top group only";
    EXPECT_EQ(StoredLine("user user21"), "user user21|User 21|0|開発,");

    // A user given a random password logs in with the one the report showed.
    const std::string& body = imported[2].body;
    // The searched text is 38 characters long, so the position lands on the first character of the
    // password, which ends at the next "<".
    const size_t at = body.find("<td>line 5</td><td>0</td><td>Password ") + 38;
    const std::string password = body.substr(at, body.find('<', at) - at);
    const auto login = Browse({Login("user0", password, "&page=QVIndex"), Get("Members")});
    ASSERT_EQ(login.size(), 2u);
    EXPECT_TRUE(Shows(login[1], "member [user0]")) << password << ": " << login[1].body;

    // 27 users: the first page holds 20 and links to the next.
    EXPECT_TRUE(Shows(imported[3], "takahashi")) << imported[3].body;
    // The link is HTML, so its ampersand is written "&amp;"; "&amp;HID=" has 9 characters, and the
    // value runs from there to the following "&".
    const size_t next = imported[3].body.find("&amp;HID=");
    ASSERT_NE(next, std::string::npos) << imported[3].body;
    const std::string hid = imported[3].body.substr(next + 9, imported[3].body.find('&', next + 9) - next - 9);
    const auto second = AdminSteps({Get("UserList&HID=" + hid)});
    ASSERT_EQ(second.size(), 3u);
    EXPECT_TRUE(Shows(second[2], "user21")) << second[2].body;
    EXPECT_FALSE(Shows(second[2], "takahashi")) << second[2].body;
}

} // namespace
} // namespace browser_tests
