// Quillon, the data check, run as a program on an installation made by the
// installation script, with stores written through the object model: every
// kind of finding with its message, an installation without findings, the
// database mode, the older store format, the options and the exit status.
// The stores are checked unchanged afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "CgiProcess.h"
#include "QV/program/ProgramEntry.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Runs the real program against a fresh installation for each test and judges it by exit status,
// console output and log file. SetUp makes the installation and gives each finding a text that is
// its own key, so the expected lines can be written down directly. A test then builds its stores
// with MakeMainStore or MakeStore, which commit and close them before the program opens them,
// starts it with Check, and picks the findings out of the output with Findings. Comparing whole
// lists also proves order and the absence of further findings.
std::string ReadWhole(const std::filesystem::path& path)
{
    // Read as binary so that the "\r\n" of the log and the bytes of a store arrive unchanged.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

using Properties = std::map<std::string, std::string>;

// Used twice: SetUp writes a text for each key, and Findings recognises lines by them. A finding
// whose key is missing here would go unnoticed by the list comparisons.
const char* const kFindings[] = {
    "EmptyAccount",          "TrimSpace",           "TooLongAccount",          "InvalidAccount",
    "DuplicatedAccount",     "InvalidUserName",     "InvalidUserYomi",         "InvalidUserMail",
    "InvalidUserTel",        "InvalidUserURL",      "InvalidOrganizationName", "InvalidOrganizationYomi",
    "InvalidOrganizationMail", "InvalidOrganizationURL", "InvalidOrganizationTel", "InvalidOrganizationFax",
    "InvalidLoginMethod",    "PopBeforeSmtpEnabled", "IsConnectQuaden",
};

// The test framework makes a new fixture object for each test, so each one has its own scratch
// directory and installation.
class QuillonRun : public ::testing::Test {
protected:
    // Runs once before the first test, since the tests create stored objects by class name.
    static void SetUpTestSuite() { RegisterStoredClasses(); }

    void SetUp() override
    {
        const CgiResult made = RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh", {Home(), QV_EXECUTABLE},
                                             {{"PATH", std::getenv("PATH")}}, "", "", 60);
        // A fatal failure in SetUp keeps the test body from running, so a broken installation
        // shows up here and not as a row of wrong findings.
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
        // The link puts the program into the installation under the name that its log file and log
        // lines are expected to carry.
        std::filesystem::create_symlink(QUILLON_EXECUTABLE, Home() + "/Quillon");
        // Every finding's text names its key and its argument.
        std::ofstream resources(Home() + "/tx5/res/quillon.ini", std::ios::binary);
        resources << "; coding: utf-8\n";
        // Gives lines such as "EmptyAccount = EmptyAccount(%s)", so the finding for a user named
        // "empty" reads "EmptyAccount(empty)".
        for (const char* key : kFindings)
            resources << key << " = " << key << "(%s)\n";
    }

    std::string Home() const { return scratch.Path(); }

    // A store of the data folder with objects made by fill.
    void MakeStore(const std::string& name, const std::function<void(HSQLiteDatabase&)>& fill)
    {
        const std::string path = Home() + "/tx5/data/" + name + ".odbx";
        // Removes a store of the same name first, so that a test can call this again to replace
        // its data, as the group and database tests do.
        std::filesystem::remove(path);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        // A failed assertion inside fill returns from fill alone; the commit and close below still
        // run.
        fill(store);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // Sets the properties as text and returns the object, so that the caller can add properties of
    // another type.
    static HPersist* Add(HSQLiteDatabase& store, HObject* collection, const char* className, const Properties& properties)
    {
        HPersist* object = store.CreateObject(className);
        for (const auto& [key, value] : properties)
            object->SetProperty(key.c_str(), value.c_str());
        InterfaceOf<HCollection>(collection)->Add(object);
        return object;
    }
    // The main store: Config with the login method (none when < 0), users,
    // groups and mail servers.
    void MakeMainStore(int loginMethod, const std::vector<Properties>& users, const std::vector<Properties>& groups = {},
                       const std::vector<Properties>& servers = {})
    {
        // Users, groups and servers are stored in the order given, and the tests expect the
        // findings in that order.
        MakeStore("quaden", [&](HSQLiteDatabase& store) {
            HPersist* config = store.CreateObject("Object");
            ASSERT_EQ(store.SetObject("Config", config), 1);
            // A negative number leaves the property out altogether, which is a case of its own:
            // the check reports a missing login method.
            if (loginMethod >= 0)
                config->SetProperty("LoginMethod", loginMethod);
            HPersist* list = store.CreateObject("List");
            ASSERT_EQ(config->SetObject("MailServers", list), 1);
            for (const Properties& server : servers) {
                HPersist* added = Add(store, list, "Object", {{"Name", server.at("Name")}});
                // Set as a number, which the text map of Add cannot do. at() throws if a server
                // lacks the key, so each server must name both properties.
                added->SetProperty("POPBeforeSMTP", std::atoi(server.at("POPBeforeSMTP").c_str()));
            }
            HPersist* userList = store.CreateObject("Users");
            ASSERT_EQ(store.SetObject("Users", userList), 1);
            for (const Properties& user : users)
                Add(store, userList, "User", user);
            HPersist* groupList = store.CreateObject("Groups");
            ASSERT_EQ(store.SetObject("Groups", groupList), 1);
            for (const Properties& group : groups)
                Add(store, groupList, "Group", group);
        });
    }
    // A program name other than "Quillon" must already exist in the installation folder.
    CgiResult Check(const std::vector<std::string>& options = {}, const std::string& program = "Quillon")
    {
        // The variables passed hold PATH but no REQUEST_METHOD, the one the last test adds to
        // start the program as a CGI program.
        return RunCgiProcess(Home() + "/" + program, options, {{"PATH", std::getenv("PATH")}}, "", "/", 30);
    }
    // The findings printed on the console, one a line.
    static std::vector<std::string> Findings(const CgiResult& run)
    {
        std::vector<std::string> findings;
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            // getline takes off the "\n" but leaves the "\r" of the program's line ends.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            for (const char* key : kFindings) {
                // rfind from position 0 matches at the start of the line only, so a log-style line
                // with a stamp in front would not count. The parenthesis makes sure the whole key
                // was matched.
                if (line.rfind(std::string(key) + "(", 0) == 0)
                    findings.push_back(line);
            }
        }
        return findings;
    }

    ScratchDirectory scratch;
};

// A user that yields no finding. Its account "sato" is also the one that the duplicate case in the
// user test collides with.
const Properties kGoodUser = {{"Account", "sato"}, {"Name", "佐藤 花子"}, {"Yomi", "さとう"}, {"Mail", "sato@example.jp"}};

} // namespace

TEST_F(QuillonRun, AnInstallationWithoutFindingsExitsWithZeroAndLogsOnlyItsRun)
{
    // Chosen close to the limits: "Sato" beside "sato" is no duplicate because case counts, and a
    // group named "**" is accepted although "*" is not.
    MakeMainStore(2, {kGoodUser, {{"Account", "Sato"}, {"Name", "other"}}}, {{{"Name", "**"}}},
                  {{{"Name", "mail"}, {"POPBeforeSMTP", "0"}}});
    // Taken after the store is closed and before the run, so a difference later can only come from
    // the run.
    const std::string before = ReadWhole(Home() + "/tx5/data/quaden.odbx");
    const CgiResult run = Check();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Each information line goes to the log and the console.
    const std::string log = ReadWhole(Home() + "/Quillon.log");
    // Start, End and Exit must follow each other directly, each with its stamp; a finding logged
    // in between would break the match.
    EXPECT_TRUE(std::regex_search(log, std::regex("^\\[Quillon [-0-9: ]+\\] Start " + Home() + "/Quillon.log\r\n"
                                                  "\\[Quillon [-0-9: ]+\\] End\r\n"
                                                  "\\[Quillon [-0-9: ]+\\] Exit\r\n$")))
        << log;
    EXPECT_EQ(ReadWhole(Home() + "/tx5/data/quaden.odbx"), before) << "read only";
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/data/maint")) << "no maintenance mode";
}

TEST_F(QuillonRun, EveryUserFindingNamesTheUser)
{
    // Mixes both spellings of the same letter. The account is reported for its combining mark,
    // while the "nfc" case, precomposed throughout, passes.
    const std::string decomposed = "e\xCC\x81t\xC3\xA9";  // e + combining acute, then precomposed é
    // Several cases come in pairs around a limit: 129 characters are too long and 128 fit, a
    // second "sato" is a duplicate and "SATO" is not, a mail with "\r" is reported and one with
    // "\n" is not. The control character literal is split in two because "\x01b" would be read as
    // a single hex escape.
    const struct {
        Properties user;
        const char* finding;  // null: none
    } cases[] = {
        {{{"Account", ""}, {"Name", "empty"}}, "EmptyAccount(empty)"},
        {{{"Account", " lead"}, {"Name", "lead"}}, "TrimSpace(lead)"},
        {{{"Account", "trail\xE3\x80\x80"}, {"Name", "ideographic"}}, "TrimSpace(ideographic)"},
        {{{"Account", std::string(129, 'a')}, {"Name", "long"}}, "TooLongAccount(long)"},
        {{{"Account", std::string(128, 'b')}, {"Name", "fits"}}, nullptr},
        {{{"Account", decomposed}, {"Name", "nfd"}}, "InvalidAccount(nfd)"},
        {{{"Account", "\xC3\xA9t\xC3\xA9"}, {"Name", "nfc"}}, nullptr},
        {{{"Account", "a/b"}, {"Name", "slash"}}, "InvalidAccount(slash)"},
        {{{"Account", "a|b"}, {"Name", "bar"}}, "InvalidAccount(bar)"},
        {{{"Account", "a\x01" "b"}, {"Name", "control"}}, "InvalidAccount(control)"},
        {{{"Account", "sato"}, {"Name", "second sato"}}, "DuplicatedAccount(second sato)"},
        {{{"Account", "SATO"}, {"Name", "upper"}}, nullptr},
        {{{"Account", "n1"}, {"Name", "two\nlines"}}, "InvalidUserName(two\nlines)"},
        {{{"Account", "y1"}, {"Name", "yomi"}, {"Yomi", "\xEF\xBF\xBE"}}, "InvalidUserYomi(yomi)"},
        {{{"Account", "m1"}, {"Name", "cr mail"}, {"Mail", "a@b\r"}}, "InvalidUserMail(cr mail)"},
        {{{"Account", "m2"}, {"Name", "lf mail"}, {"Mail", "a@b\n"}}, nullptr},
        {{{"Account", "t1"}, {"Name", "tel"}, {"Tel", "03\x02"}}, "InvalidUserTel(tel)"},
        {{{"Account", "u1"}, {"Name", "url"}, {"URL", "http://\x7F\x1F"}}, "InvalidUserURL(url)"},
    };
    // The good user comes first, so the later "sato" is the one named as the duplicate.
    std::vector<Properties> users = {kGoodUser};
    std::vector<std::string> expected;
    // Users without an expected finding go into the store as well; if one were reported, the lists
    // would differ.
    for (const auto& c : cases) {
        users.push_back(c.user);
        if (c.finding)
            expected.push_back(c.finding);
    }
    MakeMainStore(2, users);
    // Silent: each finding reaches the console once (with echo, also as the
    // information line).
    const CgiResult run = Check({"-s"});
    // Findings alone make the exit status 1, although the run itself went through.
    EXPECT_EQ(run.exitCode, 1);
    // A name with a line break prints over two lines; its first one counts.
    for (std::string& finding : expected)
        finding = finding.substr(0, finding.find('\n'));
    // Compares the order too, so the findings must come in the order of the users.
    EXPECT_EQ(Findings(run), expected) << run.output;
    // Every finding is logged too.
    const std::string log = ReadWhole(Home() + "/Quillon.log");
    // The bracket before the key is the end of the stamp, so this matches a log line and not a
    // bare console line.
    EXPECT_NE(log.find("] TooLongAccount(long)\r\n"), std::string::npos);
}

TEST_F(QuillonRun, GroupsLoginMethodAndMailServers)
{
    // No login method, then groups around the name rules: "*", a name of nothing but blanks and an
    // empty name are reported, "**" is not. The telephone "ok" and the server with POPBeforeSMTP 0
    // are there to pass.
    MakeMainStore(-1, {kGoodUser},
                  {{{"Name", "*"}}, {{"Name", "**"}}, {{"Name", "\xE3\x80\x80 "}}, {{"Name", ""}},
                   {{"Name", "sales"}, {"Yomi", "\x01"}}, {{"Name", "fax"}, {"Fax", "\x02"}, {"Tel", "ok"}}},
                  {{{"Name", "old pop"}, {"POPBeforeSMTP", "1"}}, {{"Name", "smtp"}, {"POPBeforeSMTP", "0"}}});
    const CgiResult run = Check({"-s"});
    EXPECT_EQ(run.exitCode, 1);
    // The login method comes first, then the groups, then the mail servers. Findings without a
    // name, or about an empty one, have nothing between the parentheses.
    EXPECT_EQ(Findings(run), (std::vector<std::string>{"InvalidLoginMethod()", "InvalidOrganizationName(*)",
                                                       "InvalidOrganizationName(\xE3\x80\x80 )",
                                                       "InvalidOrganizationName()", "InvalidOrganizationYomi(sales)",
                                                       "InvalidOrganizationFax(fax)", "PopBeforeSmtpEnabled(old pop)"}))
        << run.output;

    // Replaces the first store. Method 1 is reported just like a missing one, whereas the other
    // tests use 2 as a good value.
    MakeMainStore(1, {kGoodUser});
    const CgiResult echoed = Check();
    EXPECT_EQ(Findings(echoed), (std::vector<std::string>{"InvalidLoginMethod()", "InvalidLoginMethod()"}))
        << "the information line and the console line";
}

TEST_F(QuillonRun, TheDatabaseModeChecksTheDatabaseStores)
{
    // The user with the empty account would be a finding in the normal mode; its absence below
    // shows that the database mode leaves this store alone.
    MakeMainStore(0, {{{"Account", ""}, {"Name", "not looked at"}}});
    // Writes both database stores anew: the settings in "db" and the users in "dbuser". The login
    // method is text here, not a number as in the main store.
    const auto makeDatabase = [&](int connect, const char* loginMethod) {
        MakeStore("db", [&](HSQLiteDatabase& store) {
            HPersist* database = store.CreateObject("Object");
            ASSERT_EQ(store.SetObject("DB", database), 1);
            database->SetProperty("ConnectQuaden", connect);
            HPersist* system = store.CreateObject("Object");
            ASSERT_EQ(database->SetObject("System", system), 1);
            system->SetProperty("LoginMethod", loginMethod);
        });
        MakeStore("dbuser", [&](HSQLiteDatabase& store) {
            HPersist* users = store.CreateObject("Users");
            ASSERT_EQ(store.SetObject("Users", users), 1);
            Add(store, users, "User", {{"Account", "x:y"}, {"Name", "db user"}});
        });
    };
    // Both settings are bad in this round, so they are reported ahead of the user, whose account
    // holds a colon.
    makeDatabase(1, "Password");
    CgiResult run = Check({"-d", "-s"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(Findings(run), (std::vector<std::string>{"IsConnectQuaden()", "InvalidLoginMethod()",
                                                       "InvalidAccount(db user)"}));
    // Both settings are good now and the finding on the user remains. "tEXT" is accepted, so the
    // letters' case does not matter; the options are also given in the other order.
    makeDatabase(0, "tEXT");
    run = Check({"-s", "-d"});
    EXPECT_EQ(Findings(run), std::vector<std::string>{"InvalidAccount(db user)"});

    // "-v" ends the reading of options, so "-d" after it is never seen.
    run = Check({"-v", "-d"});
    // The stores still hold a finding, so status 0 and the single line of output show that no
    // check took place.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "Quillon command for Tarvex Quaden\r\n");
}

TEST_F(QuillonRun, AStoreThatCannotBeReadIsAFailure)
{
    // The newer store is present and good, so the failure below comes from the older format alone.
    MakeMainStore(2, {kGoodUser});
    // The older format reads quaden.odb, which this installation lacks.
    const CgiResult old = Check({"-o"});
    EXPECT_EQ(old.exitCode, 1);
    EXPECT_NE(old.output.find("Error : Failed to open " + Home() + "/tx5/data/quaden.odb\r\n"), std::string::npos)
        << old.output;
    // Now the newer store is missing too, and the plain run has to fail without creating it.
    std::filesystem::remove(Home() + "/tx5/data/quaden.odbx");
    EXPECT_EQ(Check().exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(Home() + "/tx5/data/quaden.odbx")) << "no store is made";
}

TEST_F(QuillonRun, OptionsLogPlacesAndTheInstallationFolder)
{
    MakeMainStore(2, {kGoodUser});
    std::filesystem::create_directories(Home() + "/logs");
    // An existing folder receives a log named after the program; any other path, as in the next
    // run, is taken as the log file itself.
    EXPECT_EQ(Check({"-s", "-l", Home() + "/logs"}).output, "") << "silent";
    EXPECT_TRUE(std::filesystem::exists(Home() + "/logs/Quillon.log"));
    EXPECT_EQ(Check({"-l", Home() + "/logs/run1.txt"}).exitCode, 0);
    // The Start line names the log actually in use, not the default one.
    EXPECT_NE(ReadWhole(Home() + "/logs/run1.txt").find("] Start " + Home() + "/logs/run1.txt\r\n"), std::string::npos);

    // Each of these must end with one exact error line and status 1. An option that lacks its
    // value shows empty parentheses.
    const struct {
        std::vector<std::string> options;
        std::string output;
    } refused[] = {
        {{"-i", Home() + "/none"}, "Error : Invalid parameter: -i (" + Home() + "/none)\r\n"},
        {{"-i"}, "Error : Invalid parameter: -i ()\r\n"},
        {{"-l"}, "Error : Invalid parameter: -l ()\r\n"},
        {{"-e", "x"}, "Error : Invalid parameter: -e (x)\r\n"},
        {{"-E"}, "Error : Failed to terminate\r\n"},
    };
    for (const auto& c : refused) {
        // Clears the log before each case, so that the check after the run speaks for that run
        // alone. Removing a file that does not exist is no error.
        std::filesystem::remove(Home() + "/Quillon.log");
        const CgiResult run = Check(c.options);
        EXPECT_EQ(run.exitCode, 1) << c.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_FALSE(std::filesystem::exists(Home() + "/Quillon.log")) << c.output;
    }

    // A copy under another name logs under that name.
    std::filesystem::copy(QUILLON_EXECUTABLE, Home() + "/check");
    EXPECT_EQ(Check({}, "check").exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(Home() + "/check.log"));
    const CgiResult help = Check({"/?"}, "check");
    // The name appears in the usage line and in the default log path. The text is compared whole
    // and lists five options, so -d and -o, which other tests use, are expected to stay out of it.
    EXPECT_EQ(help.output, "check [-v] [-h] [-s] [-l path] [-i path]\r\n"
                           " v : print version string.\r\n"
                           " h : print this message.\r\n"
                           " s : silent mode.\r\n"
                           " l : set log file or directory path, default ./check.log\r\n"
                           " i : set install directory path, default ./\r\n");
}

TEST_F(QuillonRun, WithoutTheDataFolderOrAsACgiProgramNothingRuns)
{
    MakeMainStore(2, {kGoodUser});
    const CgiResult cgi =
        RunCgiProcess(Home() + "/Quillon", {}, {{"REQUEST_METHOD", "GET"}, {"PATH", std::getenv("PATH")}}, "", "/");
    // Started as a CGI program it ends quietly: status 0, no output and, as checked next, no log.
    EXPECT_EQ(cgi.exitCode, 0);
    EXPECT_EQ(cgi.output, "");
    EXPECT_FALSE(std::filesystem::exists(Home() + "/Quillon.log"));

    // Moves the data folder away while the program stays in place, so the missing folder is the
    // one thing that changes for the plain run.
    std::filesystem::rename(Home() + "/tx5", Home() + "/tx5.moved");
    const CgiResult run = Check();
    EXPECT_EQ(run.exitCode, 1);
    // The refusal comes before the log is opened; the CGI run above left none either.
    EXPECT_FALSE(std::filesystem::exists(Home() + "/Quillon.log"));
}
