// The system object as page templates see it, with the real program run as
// a CGI program in a fresh installation: its properties, the settings of
// debug.ini's [System], the server error of a store that another process
// holds, the environment object (each run a new process, so the document
// root it keeps is computed afresh) and the calendar walks in a template.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "CgiProcess.h"
#include "ScratchDirectory.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

class SystemPage : public testing::Test {
protected:
    void SetUp() override
    {
        m_home = m_scratch / "home";
        const std::string command = std::string(QV_SOURCE_ROOT "/scripts/new-installation.sh '") + m_home + "' '" +
                                    QV_EXECUTABLE + "' >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void WriteFile(const std::string& name, const std::string& text) { std::ofstream(m_home + "/" + name) << text; }
    // qv.ini's BaseURL line replaced (empty: removed).
    void SetBaseURL(const std::string& url)
    {
        std::stringstream text;
        text << std::ifstream(m_home + "/qv.ini").rdbuf();
        WriteFile("qv.ini", std::regex_replace(text.str(), std::regex("BaseURL=[^\n]*\n"),
                                               url.empty() ? "" : "BaseURL=" + url + "\n"));
    }

    // The body of a run of the page (the header block cut off), or the whole
    // output when it has no body.
    std::string Run(const char* method, const std::string& page, const char* program = "qv.cgi",
                    const std::string& input = "")
    {
        std::map<std::string, std::string> environment = {{"REQUEST_METHOD", method},
                                                           {"SCRIPT_NAME", std::string("/") + program},
                                                           {"QUERY_STRING", "page=" + page},
                                                           {"HTTP_HOST", "groupware.example"}};
        if (std::string(method) == "POST") {
            environment["CONTENT_LENGTH"] = std::to_string(input.size());
            environment["CONTENT_TYPE"] = "application/x-www-form-urlencoded";
        }
        for (const auto& [name, value] : m_extraEnvironment)
            environment[name] = value;
        m_last = RunCgiProcess(m_home + "/" + program, {}, environment, input, m_home);
        const size_t body = m_last.output.find("\n\n");
        return body == std::string::npos ? m_last.output : m_last.output.substr(body + 2);
    }
    // A GET run with more CGI variables, or other values for these.
    std::string RunWith(const std::string& page, const std::map<std::string, std::string>& extra)
    {
        m_extraEnvironment = extra;
        return Run("GET", page);
    }

    ScratchDirectory m_scratch;
    std::string m_home;
    CgiResult m_last;
    // Set over the defaults of every run.
    std::map<std::string, std::string> m_extraEnvironment;
};

} // namespace

TEST_F(SystemPage, PropertiesOfTheRequest)
{
    WriteFile("tx5/page/Sys.html", "[$System.Version]|[$System.MajorVersion]|[$System.Build]|[$System.BuildTimestamp]|"
                                   "[$System.Server]|[$System.IsPost]|[$System.Release]|[$System.Pages.Sys]|"
                                   "[$System.Pages.Nowhere]|[$System.ErrorLine]|[$System.Nothing]\n");
    EXPECT_EQ(Run("GET", "Sys"), "[10.8]|[10]|[5]|[20230227081655]|[qv.cgi]|[0]|[1]|[1]|[0]|[-1]|[]\n");
    EXPECT_EQ(Run("POST", "Sys", "db.cgi"), "[10.8]|[10]|[5]|[20230227081655]|[db.cgi]|[1]|[1]|[1]|[0]|[-1]|[]\n");
}

TEST_F(SystemPage, DebugSettingsOfTheSystemSection)
{
    // Typed values of the settings file: "dt." a date and time, "da." a date.
    WriteFile("debug.ini", "; coding: utf-8\n[System]\nTouchDebug=1\nYUIDebug=2\nTimeStamp=dt.2024.2.29.13.45.10\n");
    WriteFile("tx5/page/Sys.html", "[$System.TouchDebug]|[$System.YUIDebug]|[$System.DateTime]\n");
    EXPECT_EQ(Run("GET", "Sys"), "[1]|[0]|[dt.2024.2.29.13.45.10]\n");
    WriteFile("debug.ini", "; coding: utf-8\n[System]\nTimeStamp=da.2001.1.2\nPerformanceCount=1\n");
    const std::string body = Run("GET", "Sys");
    EXPECT_EQ(body.substr(0, 21), "[0]|[0]|[dt.2001.1.2.");
    // The run ends with its timing, behind everything the page wrote.
    EXPECT_TRUE(std::regex_search(body, std::regex("\\]\nTime: [0-9]+\\.[0-9]{3} \\[sec\\], Query: [0-9]+$")))
        << body;
}

// debug.ini's [MIME] names content types by exact extension, ahead of the
// built-in table; a text that is not "type/subtype" is passed over.
TEST_F(SystemPage, ContentTypeOverridesOfTheDebugSettings)
{
    WriteFile("debug.ini", "; coding: utf-8\n[MIME]\njpg=image/x-local\nxyz=application/x-xyz\npng=broken\n");
    WriteFile("tx5/page/Mime.html", "'$MIME.FileName = $name\n[$MIME.Type]\n");
    const struct {
        const char* name;
        const char* type;
    } cases[] = {
        {"a.jpg", "image/x-local"}, {"a.JPG", "image/jpeg"}, {"a.xyz", "application/x-xyz"},
        {"a.png", "image/png"},     {"a.qqq", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        m_extraEnvironment = {{"QUERY_STRING", std::string("page=Mime&name=") + c.name}};
        EXPECT_EQ(Run("GET", "Mime"), std::string("[") + c.type + "]\n") << c.name;
    }
}

// A page holds its own text back, reads and drops it, and filters what it
// flushes as XML text (the CR goes).
TEST_F(SystemPage, PageOutputBufferingMethods)
{
    WriteFile("tx5/page/Held.html", "'$before = $System.IsEnabledOutputBuffering\n"
                                    "'$x = $System.SetOutputBuffering 1\n"
                                    "'$during = $System.IsEnabledOutputBuffering\n"
                                    "dropped\n"
                                    "'$held = $System.GetOutputContents\n"
                                    "'$x = $System.ClearOutputBuffer\n"
                                    "[$before]|[$during]|[$held]\n"
                                    "'$x = $System.SetOutputUTF8 1\n"
                                    "a\rb\n"
                                    "'$x = $System.FlushOutputBuffer\n"
                                    "'$x = $System.SetOutputBuffering 0\n"
                                    "'$after = $System.IsEnabledOutputBuffering\n"
                                    "[$after]\n");
    EXPECT_EQ(Run("GET", "Held"), "[]|[1]|[dropped\n]\nab\n[]\n");
}

TEST_F(SystemPage, AStoreHeldByAnotherProcessIsBusy)
{
    const std::string path = m_home + "/tx5/data/calendar.odbx";
    HSQLiteDatabase held;
    ASSERT_TRUE(held.Create(path.c_str(), 3, nullptr));
    ASSERT_TRUE(held.Close(nullptr));
    HDatabaseException error(0);
    ASSERT_TRUE(held.Open(path.c_str(), 3, &error, 0, nullptr));
    // A page has begun its response when the store fails; the error page
    // that follows shows the code and names the store.
    WriteFile("tx5/page/Cal.html", "calendar [$System.Calendar.Name]\n");
    WriteFile("tx5/page/QVError.html", "error [$System.Error] in [$ODBName]\n");
    const std::string body = Run("POST", "Cal");
    EXPECT_NE(body.find("error [102] in [" + path + "]"), std::string::npos) << body;
    held.Close(nullptr);
    // Once free, the store opens; it has no child "Calendar", which is no error.
    EXPECT_EQ(Run("POST", "Cal"), "calendar []\n");
}

TEST_F(SystemPage, ScriptMethodsOfTheSystem)
{
    std::filesystem::create_directories(m_home + "/tx5/file/Mail/5");
    WriteFile("tx5/file/Mail/5/7", std::string(1025, 'x'));
    WriteFile("tx5/Secret", "secret");
    WriteFile("tx5/page/M.html",
              "'$a = $System.TimeSpan 7\n'$b = $System.TimeSpan 0\n'$c = $System.TimeSpan 61\n"
              "'$d = $System.TimeColor 6\n'$e = $System.TimeColor 17\n'$f = $System.TimeColor 18\n"
              "'$g = $System.GetParameterType \"n\"\n'$h = $System.GetParameterType \"none\"\n"
              "'$i = $System.GetParameter \"n\" \"double\"\n'$j = $System.GetParameterType \"i\"\n"
              "'$k = $System.GetFileSize \"Mail\" 5 7\n'$l = $System.GetFileSizeKB \"Mail\" 5 7\n"
              "'$m = $System.ExistFile \"Mail\" 5 7\n'$o = $System.ExistFile \"..\" \"Secret\"\n"
              "'$p = $System.GetFileSize \"Mail\" 5\n'$q = $System.GetFileSize \"Mail\"\n"
              "[$a]|[$b]|[$c]|[$d]|[$e]|[$f]|[$g]|[$h]|[$i]|[$j]|[$k]|[$l]|[$m]|[$o]|[$p]|[$q]\n");
    // A guest reads no stored file, so he learns neither that one exists
    // nor its size (the readers' answers: StoredReadEndToEndTest).
    EXPECT_EQ(Run("GET", "M&n=12"),
              "[8]|[2]|[0]|[#ffffcc]|[#ffcc99]|[#ccccff]|[long]|[]|[12.000000]|[double]|[-1]|[-1]|[0]|[0]|[-1]|[]\n");
}

TEST_F(SystemPage, PagesSwitchAndFail)
{
    // The page has begun its response when it throws, so what follows is
    // appended to it.
    WriteFile("tx5/page/Other.html", "other page\n");
    WriteFile("tx5/page/Switch.html", "'$x = $System.ThrowError \"Other\"\nnot shown\n");
    EXPECT_NE(Run("POST", "Switch").find("other page\n"), std::string::npos) << m_last.output;
    EXPECT_EQ(m_last.output.find("not shown"), std::string::npos) << m_last.output;

    // Every code of an ordinary page gets the product's error page.
    WriteFile("tx5/page/QVError.html", "warning [$System.Error]\n");
    WriteFile("tx5/page/Fail.html", "'$x = $System.ThrowError 10203\nnot shown\n");
    EXPECT_NE(Run("POST", "Fail").find("warning [10203]"), std::string::npos) << m_last.output;
    EXPECT_EQ(m_last.output.find("not shown"), std::string::npos) << m_last.output;
}

TEST_F(SystemPage, AGuestReadsNoStoredObjectById)
{
    HSQLiteDatabase main;
    ASSERT_TRUE(main.Create((m_home + "/tx5/data/quaden.odbx").c_str(), 3, nullptr));
    ASSERT_TRUE(main.Close(nullptr));
    WriteFile("tx5/page/Obj.html",
              "'$o = $System.GetObject 1 \"Quaden\"\n'$t = $System.GetParameterType \"o\"\n[$o]|[$t]\n");
    EXPECT_EQ(Run("GET", "Obj"), "[]|[]\n");
}

TEST_F(SystemPage, AGuestIsSentToTheLoginAndRefusedAdministration)
{
    WriteFile("tx5/page/Login.html", "login page\n");
    WriteFile("tx5/page/QVError.html", "warning [$System.Error]\n");
    WriteFile("tx5/page/Members.html", "'$x = $System.Access \"Login\"\nmembers only\n");
    EXPECT_NE(Run("GET", "Members").find("login page\n"), std::string::npos) << m_last.output;
    EXPECT_EQ(m_last.output.find("members only"), std::string::npos) << m_last.output;
    WriteFile("tx5/page/Admin.html", "'$x = $System.Access \"Admin\"\nadministrators only\n");
    WriteFile("tx5/page/LoginAdmin.html", "administrator login\n");
    EXPECT_NE(Run("GET", "Admin").find("administrator login\n"), std::string::npos) << m_last.output;
    EXPECT_EQ(m_last.output.find("administrators only"), std::string::npos) << m_last.output;
}

TEST_F(SystemPage, SetParameterAssignsAsTheTemplateDoes)
{
    WriteFile("tx5/page/Set.html",
              "'$x = $System.SetParameter \"n\" \"0012\" \"long\"\n'$t = $System.GetParameterType \"n\"\n"
              "'$x = $System.SetParameter \"s\" 7 \"string\"\n'$u = $System.GetParameterType \"s\"\n"
              "'$x = $System.SetParameter \"gone\" \"\"\n'$v = $System.GetParameterType \"gone\"\n"
              "[$n]|[$t]|[$s]|[$u]|[$gone]|[$v]\n");
    EXPECT_EQ(Run("GET", "Set&gone=here"), "[12]|[long]|[7]|[string]|[]|[]\n");
}

TEST_F(SystemPage, ParametersAddedAndRemovedByThePage)
{
    WriteFile("tx5/page/Params.html",
              "'$x = $System.AddParameter \"tag\" \"b\"\n'$x = $System.RemoveParameter \"gone\"\n"
              "'$x = $System.AddParameter \"new\" 5\n[$tag]|[$gone]|[$new]\n");
    EXPECT_EQ(Run("GET", "Params&gone=1&tag=a&GONE=2"), "[a]|[]|[5]\n") << "the first of two values named alike";
}

// The holiday file of this year in the data folder, as the schedule pages
// read it; a file of last year is deleted.
TEST_F(SystemPage, HolidaysFromTheDataFolder)
{
    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const int year = local.tm_year + 1900;
    std::string file = std::to_string(year) + "\r\n1\r\n,1/1,1/9,\r\n";
    for (int y = 1998; y <= year + 7; ++y)
        file += ",\r\n";
    WriteFile("tx5/data/holidays.txt", file);
    WriteFile("tx5/page/Holidays.html",
              "'$a = $System.HasHolidaysFile\n'$b = $System.QueryShowHoliday\n"
              "'$c = $System.GetHolidays 1997\n'$d = $System.GetHolidays 1996\n[$a]|[$b]|[$c]|[$d]\n");
    EXPECT_EQ(Run("GET", "Holidays"), "[1]|[1]|[,1/1,1/9,]|[]\n");

    WriteFile("tx5/data/holidays.txt", std::to_string(year - 1) + "\n1\n");
    EXPECT_EQ(Run("GET", "Holidays"), "[1]|[]|[]|[]\n");
    EXPECT_FALSE(std::filesystem::exists(m_home + "/tx5/data/holidays.txt"));
}

TEST_F(SystemPage, ARefusedOrFailedRequestChangesNoStore)
{
    WriteFile("tx5/page/Read.html", "mark [$System.Syslog.Mark]\n");
    WriteFile("tx5/page/Write.html", "'$System.Syslog.Mark = 5\n");
    Run("POST", "Write");
    EXPECT_EQ(Run("GET", "Read"), "mark [5]\n");
    const struct {
        const char* page;
        const char* text;
    } refused[] = {
        {"Admin", "'$System.Syslog.Mark = 6\n'$x = $System.Access \"Admin\"\n"},
        {"Fail", "'$System.Syslog.Mark = 7\n'$x = $System.ThrowError 10203\n"},
        {"Guest", "'$System.Syslog.Mark = 8\n'$x = $System.Access \"Login\"\n"},
    };
    for (const auto& request : refused) {
        WriteFile(std::string("tx5/page/") + request.page + ".html", request.text);
        Run("POST", request.page);
        EXPECT_EQ(Run("GET", "Read"), "mark [5]\n") << request.page;
    }
}

TEST_F(SystemPage, RootObjectsOfTheProduct)
{
    // An entry a template adds to "Errors" is walked like any collection; a
    // fresh request's list is empty.
    WriteFile("tx5/page/Root.html",
              "'' coding: utf-8\n'for each $e in $Errors\n<$e.Line>\n'next\n"
              "'$t = $x.GetTimeString $System.DateTime 1\n'$u = $x.GetUserString \"山田\" \"営業\" 1\n"
              "'$h = $x.GetTimeHeight $from $to\n'$d = $x.GetDefault \"\" \"none\"\n"
              "'$json = $COMMAND.json\n"
              "[$t]|[$u]|[$h]|[$d]|[$System.IsDBPage]|[$System.IsAdminPage]|[$System.BuildVersion]|"
              "[$System.HomeURL]|[$System.RootURL]|[$System.LocationPath]|[$System.ExternalFilePath]|"
              "[$System.SystemID]|[$System.ODBVersion]\n");
    WriteFile("debug.ini", "; coding: utf-8\n[System]\nTimeStamp=dt.2024.3.14.9.5.0\n");
    SetBaseURL("http://groupware.example/");
    m_extraEnvironment = {{"SERVER_NAME", "elsewhere.example"}, {"SERVER_PORT", "80"}};
    EXPECT_EQ(Run("GET", "Root&from=tm.9.15.0.0&to=tm.10.0.0.0"),
              "[ 9:05]|[&lt;b&gt;山田&lt;/b&gt; （営業）]|[23]|[none]|[0]|[]|[1085120230227081655]|"
              "[http://groupware.example/qv.cgi]|[http://groupware.example]|[http://groupware.example/]|[/tx1080]|"
              "[]|[]\n");
}

// The CSV file object as an import form's preview walks it: the file below
// the file area in its encoding, each row by its cells, the column map of
// the request's "CSVA" parameters with "Sort", and a row wider than the map
// read alone with its extra fields apart.
TEST_F(SystemPage, TheCSVFileObjectPreviewsAnUploadedFile)
{
    std::filesystem::create_directories(m_home + "/tx5/file/upload");
    std::ofstream(m_home + "/tx5/file/upload/import.csv", std::ios::binary)
        << "\x96\xBC\x91\x4F,\"\x83\x81\x83\x82, \"\"\x88\xEA\"\"\",x\r\n\"a\r\nb\",c,d,e\r\n";
    WriteFile("tx5/page/Preview.html",
              "'' coding: utf-8\n'$CSVFile.FileName = \"upload/import.csv\"\n'$CSVFile.Encoding = \"Shift_JIS\"\n"
              "'$CSVFile.Sort = $sort\n"
              "'for each $row in $CSVFile\n'for each $cell in $row\n[$cell]\n'next\n($row.Extra)\n'next\n");
    EXPECT_EQ(Run("GET", "Preview&sort=0"), "[名前]\n[メモ, &quot;一&quot;]\n[x]\n()\n[a\nb]\n[c]\n[d]\n[e]\n()\n");
    EXPECT_EQ(Run("GET", "Preview&sort=1&CSVA0=1&CSVA1=0&CSVA2=2"),
              "[メモ, &quot;一&quot;]\n[名前]\n[x]\n()\n[c]\n[a\nb]\n[d]\n(e)\n");
}

TEST_F(SystemPage, InstallationPropertiesFromTheMainStore)
{
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((m_home + "/tx5/data/quaden.odbx").c_str(), 3, nullptr));
        HPersist* config = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", config), 1);
        config->SetProperty("SystemID", "QV-0123");
        config->SetProperty("Ver", 10851);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    WriteFile("tx5/page/Ids.html", "[$System.SystemID]|[$System.ODBVersion]|[$System.SmartURL]\n");
    EXPECT_EQ(Run("GET", "Ids"), "[QV-0123]|[10851]|[]\n");
}

TEST_F(SystemPage, RootURLKeepsThePortAndDropsThePath)
{
    WriteFile("tx5/page/Urls.html", "[$System.HomeURL]|[$System.RootURL]\n");
    SetBaseURL("http://groupware.example:8080/cgi-bin/gw/");
    m_extraEnvironment = {{"SERVER_NAME", "elsewhere.example"}, {"SERVER_PORT", "80"},
                          {"SCRIPT_NAME", "/cgi-bin/gw/qv.cgi"}};
    EXPECT_EQ(Run("GET", "Urls"), "[http://groupware.example:8080/cgi-bin/gw/qv.cgi]|[http://groupware.example:8080]\n");
    // Without a configured base the URL is a path, and the root URL all of
    // it, whatever server name the request carries.
    SetBaseURL("");
    EXPECT_EQ(Run("GET", "Urls"), "[/cgi-bin/gw/qv.cgi]|[/cgi-bin/gw/qv.cgi]\n");
}

TEST_F(SystemPage, LineFeedsInsideCsvValues)
{
    WriteFile("tx5/page/Csv.html", "'$System.CSV = 1\n\"$v\"\n");
    EXPECT_EQ(Run("POST", "Csv", "qv.cgi", "v=a%0Ab"), "\"a\nb\"\n");
    EXPECT_EQ(Run("POST", "Csv", "qv.cgi", "v=a%0Ab&csv=1"), "\"a&#010;b\"\n");
}

TEST_F(SystemPage, LayoutWritersOfDatesAndTimes)
{
    WriteFile("tx5/page/Fields.html", "'' coding: utf-8\n"
                                      "'$x.DateValue $d \"ymdjp\"\n|\n"
                                      "'$x.TimeValue $d \"24jp\" 0\n|\n"
                                      "'$x.DateField $d $d 0 2023 2025 \"(after)\"\n|\n"
                                      "'$x.DateField \"f\" $d 0 2023 2025 \"(after)\"\n");
    const std::string body = Run("GET", "Fields&d=dt.2024.3.14.9.5.0");
    // A field name that is neither text nor number writes nothing at all.
    const std::string head = "2024年3月14日|\n9時05分|\n|\n";
    ASSERT_EQ(body.substr(0, head.size()), head) << body;
    const std::string select = body.substr(head.size());
    EXPECT_EQ(select.rfind("<select name=\"f.Year\">", 0), 0u) << select;
    EXPECT_NE(select.find("<select name=\"f.Day\">"), std::string::npos) << select;
    const std::string end = "</select>(after)";
    EXPECT_EQ(select.substr(select.size() - end.size()), end) << select;
}

TEST_F(SystemPage, GroupHelpersForAGuest)
{
    uint32_t firstID = 0;
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((m_home + "/tx5/data/quaden.odbx").c_str(), 3, nullptr));
        HPersist* groups = store.CreateObject("List");
        ASSERT_EQ(store.SetObject("Groups", groups), 1);
        for (const char* name : {"営業", "開発"}) {
            HPersist* group = store.CreateObject("Object");
            group->SetProperty("Name", name);
            ASSERT_EQ(InterfaceOf<HCollection>(groups)->Add(group), 1);
            if (!firstID)
                firstID = group->GetID();
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    ASSERT_NE(firstID, 0u);
    // A guest has no groups of its own to offer, but the first group stands
    // as the default.
    WriteFile("tx5/page/Groups.html", "'$x.OptionGroup \"Creator\"\n'$any = $x.GetFirstGroupID\n"
                                      "'$withMembers = $x.GetFirstGroupID 1\n[$any]|[$withMembers]|[$System.Groups.Count]\n");
    EXPECT_EQ(Run("GET", "Groups"), "[" + std::to_string(firstID) + "]|[" + std::to_string(firstID) + "]|[2]\n");
}

// Two stores written in one POST, the second opened only after the first was
// written: they are committed together at the end, or not at all when the
// request fails.
TEST_F(SystemPage, StoresOpenedOneAfterAnotherCommitTogetherOrNotAtAll)
{
    WriteFile("tx5/page/Read.html", "[$System.Syslog.Mark]|[$System.Job.Mark]\n");
    WriteFile("tx5/page/Both.html", "'$System.Syslog.Mark = 1\n'$System.Job.Mark = 2\n");
    Run("POST", "Both");
    ASSERT_EQ(Run("GET", "Read"), "[1]|[2]\n");
    const char* const failing[] = {
        "'$System.Syslog.Mark = 3\n'$System.Job.Mark = 4\n'$x = $System.ThrowError 10203\n",
        "'$System.Syslog.Mark = 3\n'$n = $System.Job.Mark\n'$x = $System.ThrowError 9001\n",
        "'$System.Job.Mark = 4\n'$n = $System.Syslog.Mark\n'$x = $System.ThrowError \"Broken\"\n",
    };
    for (const char* text : failing) {
        WriteFile("tx5/page/Fail.html", text);
        Run("POST", "Fail");
        EXPECT_NE(m_last.output.find("X-Tarvex-Error"), std::string::npos) << text << m_last.output;
        EXPECT_EQ(Run("GET", "Read"), "[1]|[2]\n") << text;
    }
}

TEST_F(SystemPage, DocumentRoot)
{
    WriteFile("tx5/page/Root.html", "[$System.Env.DocumentRoot]|[$System.Env.documentroot]\n");
    const struct {
        std::map<std::string, std::string> environment;
        const char* expected;
    } cases[] = {
        // Cut by the length of PATH_INFO, not by comparing it.
        {{{"PATH_TRANSLATED", "/srv/www/v1/abc"}, {"PATH_INFO", "/xyz"}, {"DOCUMENT_ROOT", "/other"}},
            "[/srv/www/v1]|[/srv/www/v1]\n"},
        // Only one trailing separator goes.
        {{{"PATH_TRANSLATED", "/srv/www///v1/ab"}, {"PATH_INFO", "/v1/ab"}}, "[/srv/www/]|[/srv/www/]\n"},
        {{{"PATH_TRANSLATED", "/a"}, {"PATH_INFO", "/abc"}, {"DOCUMENT_ROOT", "/other"}}, "[]|[]\n"},
        {{{"PATH_TRANSLATED", "C:\\www\\"}}, "[C:\\www]|[C:\\www]\n"},
        {{{"DOCUMENT_ROOT", "/var/www/"}}, "[/var/www]|[/var/www]\n"},
        {{{"DOCUMENT_ROOT", "/"}}, "[]|[]\n"},
        {{}, "[]|[]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunWith("Root", c.environment), c.expected);
}

TEST_F(SystemPage, VariablesAndMarkupInThem)
{
    WriteFile("tx5/page/Vars.html",
        "'if $System.Env.DocumentRoot\nroot\n'else\nno root\n'endif\n"
        "'if $System.Env.NO_SUCH_VARIABLE == \"\"\nempty\n'endif\n"
        "[$_System.Env.QUERY_STRING]|[$_System.Env.Http_Referer]|[$_System.Env.REQUEST_METHOD]\n"
        "[$_System.Env.request_method]|[$System.Env.QUERY_STRING]\n");
    EXPECT_EQ(RunWith("Vars&a=<b>&c=\"d\"&e=f&amp", {{"HTTP_REFERER", "http://x.example/?q=<i>"}}),
        "no root\nempty\n[page=Vars&a=&lt;b&gt;&c=&quot;d&quot;&e=f&amp]|"
        "[http://x.example/?q=&lt;i&gt;]|[GET]\n"
        // Other names go to the environment as written; the page's own
        // escaping still applies on output.
        "[]|[page=Vars&amp;a=&amp;lt;b&amp;gt;&amp;c=&amp;quot;d&amp;quot;&amp;e=f&amp;amp]\n");
}

TEST_F(SystemPage, BrowserTestsAndTheDesktopClientCookie)
{
    WriteFile("tx5/page/Browser.html",
        "[$System.Env.IsChrome][$System.Env.ismsie][$System.Env.IsMSIE11][$System.Env.IsFF]"
        "[$System.Env.IsIOS][$System.Env.IsZerik][$System.Env.IsQuadenMobile]\n");
    const char* chrome =
        "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Safari/537.36";
    const struct {
        std::map<std::string, std::string> environment;
        const char* expected;
    } cases[] = {
        {{{"HTTP_USER_AGENT", chrome}}, "[1][][][][][][]\n"},
        {{{"HTTP_USER_AGENT", "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)"}}, "[][1][][][][][]\n"},
        {{{"HTTP_USER_AGENT", "Mozilla/5.0 (X11; Linux; rv:115.0) Gecko/20100101 Firefox/115.0"}}, "[][][][1][][][]\n"},
        {{{"HTTP_USER_AGENT", "Mozilla/5.0 (iPhone) quaden_mobile"}}, "[][][][][1][][1]\n"},
        {{{"HTTP_USER_AGENT", "ZERIK/2.0"}}, "[][][][][][1][]\n"},
        // The cookie counts with an empty value and without '='.
        {{{"HTTP_COOKIE", "a=1; TX_ZERIK_INFO="}}, "[][][][][][1][]\n"},
        {{{"HTTP_COOKIE", "TX_ZERIK_INFO; b=2"}}, "[][][][][][1][]\n"},
        {{{"HTTP_COOKIE", "X_TX_ZERIK_INFO=1"}}, "[][][][][][][]\n"},
        {{}, "[][][][][][][]\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RunWith("Browser", c.environment), c.expected);
}

// "view" writes plain text as HTML: line breaks, visible blanks, links (a
// link to another program name goes to the program's own file name), and
// the larger type for Internet Explorer; Netscape 3 shows blanks itself.
TEST_F(SystemPage, ViewShowsPlainTextWithLinks)
{
    WriteFile("tx5/page/View.html", "'view $t 0\n");
    const char* form = "t=a%0A%20b%09c%20https://x.example/?q=1%26r=%22%3E%20db.cgi?page=Y%20me@x.example";
    const std::string html =
        "a<br>&nbsp;b&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;c "
        "<a href=\"https://x.example/?q=1&amp;r=\">https://x.example/?q=1&amp;r=</a>&quot;&gt; "
        "<a href=\"qv.cgi?page=Y\">db.cgi?page=Y</a> "
        "<a href=\"mailto:me@x.example\">me@x.example</a>";
    EXPECT_EQ(Run("POST", "View", "qv.cgi", form), "<tt>" + html + "</tt>");
    m_extraEnvironment = {{"HTTP_USER_AGENT", "Mozilla/4.0 (compatible; MSIE 8.0; Windows NT 6.1)"}};
    EXPECT_EQ(Run("POST", "View", "qv.cgi", form), "<tt><font size=+1>" + html + "</font></tt>");
    m_extraEnvironment = {{"HTTP_USER_AGENT", "Mozilla/3.01 (X11; I; Linux)"}};
    EXPECT_EQ(Run("POST", "View", "qv.cgi", "t=%20a%09b"), "<tt> a\tb</tt>");
}

TEST_F(SystemPage, ProgramAndUserFolders)
{
    WriteFile("tx5/page/Dirs.html", "[$System.Env.Dir]\n[$System.Env.UserDir]\n");
    const std::string body = Run("GET", "Dirs");
    EXPECT_NE(body.find("[" + m_home), std::string::npos) << body;
    EXPECT_EQ(body.find("[]"), std::string::npos) << body;
}

TEST_F(SystemPage, CalendarWalksInATemplate)
{
    WriteFile("tx5/page/Cal.html",
        "'$System.Month.Day = 0\n"
        "'for each $d in $System.Month\n[$d]\n'next\n"
        "'$System.Year.Months = 2\n'$System.Year.Top = 1\n"
        "'for each $d in $System.Year\n<$d>\n'next\n"
        "'for each $d in $System.Week\n$d \n'next\n"
        "$System.Week.count $System.Week.isempty\n");
    // The start date comes from the request's "Date" parameter.
    EXPECT_EQ(Run("GET", "Cal&Date=da.2015.2.11"),
        "[da.2015.2.1]\n[da.2015.2.8]\n[da.2015.2.15]\n[da.2015.2.22]\n"
        "<da.2015.1.1>\n<da.2015.2.1>\n"
        "da.2015.2.11 \nda.2015.2.12 \nda.2015.2.13 \nda.2015.2.14 \nda.2015.2.15 \nda.2015.2.16 \n"
        "da.2015.2.17 \n7 0\n");
}

TEST_F(SystemPage, CalendarStartsOnTheRequestDateWithoutAParameter)
{
    WriteFile("tx5/page/Today.html", "$System.DateTime\n'for each $d in $System.Week\n$d\n'next\n");
    const std::string body = Run("GET", "Today");
    // "dt.Y.M.D.h.m.s" then the week's first day "da.Y.M.D".
    const size_t firstLine = body.find('\n');
    ASSERT_NE(firstLine, std::string::npos) << body;
    const std::string dateTime = body.substr(3, firstLine - 3);
    std::string date = dateTime;
    for (int dots = 0, i = 0; i < static_cast<int>(dateTime.size()); ++i)
        if (dateTime[i] == '.' && ++dots == 3)
            date = dateTime.substr(0, i);
    EXPECT_EQ(body.substr(firstLine + 1, date.size() + 3), "da." + date) << body;
}

// Templates read the module switches and settings through "Modules"; a
// visitor's page cannot switch one.
TEST_F(SystemPage, ModuleSwitchesOfTheRootObject)
{
    std::filesystem::create_directories(m_home + "/tx5/module");
    WriteFile("tx5/module/Mail", "Server = mail.example\n");
    WriteFile("tx5/page/Modules.html", "'$System.Modules.Schedule.Available = 1\n"
                                       "[$System.Modules.mail.Available]|[$System.Modules.Mail.server]|"
                                       "[$System.Modules.Schedule.Available]|[$System.Modules.Schedule.x]\n");
    EXPECT_EQ(Run("GET", "Modules"), "[1]|[mail.example]|[]|[]\n");
    EXPECT_FALSE(std::filesystem::exists(m_home + "/tx5/module/Schedule"));
}
