// The Star service through lighttpd: a report, a cabinet file and a
// project task made on the installation's own pages are starred, listed,
// synced by version and unstarred through the API, and the user's marks
// are read back from his personal store after every call. A user who may
// not read the item is refused with the item's code and gets no mark;
// malformed items are refused and write nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/store/HSQLiteDatabase.h"
#include "papi/SoapRequests.h"
#include "program/LoginBrowser.h"

using namespace browser_tests;
using soap_requests::ElementText;

namespace {

// Sends star requests to the PApiStar page and checks each answer's text, and for most calls the
// marks on disk too. SetUp adds the account goro and replaces the project, report and cabinet
// stores; WriteReport, AddFile and AddTask then make items as taro through the HTML pages and
// return the ids that Item puts into a request. Ask posts the envelope, Outcome, Stars and StarID
// pick the answer apart, and StoredMarks reads the personal store in a child process. The ids in
// m_ids tie these together, so SetUp has to finish before an id or a personal path is used.
class StarService : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // The mere presence of this empty file switches the report module on: once a test removes
        // it, the same report star is answered with 19109.
        std::ofstream(Home() + "/tx5/module/Report") << "";
        // Goes together with the cabinet store, which is made anew below, so that no content of an
        // earlier test lies beside a store that does not list it.
        std::filesystem::remove_all(Home() + "/tx5/file/Cabinet");
        // The lambda's result is the child's success, so a false from a store step fails the
        // assertion here. Variables changed inside stay in the child, and results have to come
        // back through files.
        ASSERT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase main;
            HDatabaseException error(0);
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr))
                return false;
            auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            HPersist* goro = main.CreateObject("User");
            goro->SetProperty("Account", "goro");
            // Has to be the hash of what Password("goro") returns, "goro-pw", or the calls that
            // Ask makes as goro could not log in.
            goro->SetProperty("_md5", Md5Hex("goro-pw").c_str());
            users->Add(goro);
            // Hands the new id to the test process. The temporary stream is closed at the end of
            // the statement, and no newline is written, so the file's bytes are exactly the id.
            std::ofstream(Home() + "/goro-id") << goro->GetID();
            // Runs after goro was added, so he gets a Name as well; each user in the collection
            // needs an Account, which is read without a check.
            for (HIterator* it = users->GetIterator(); it->HasNext();) {
                HObject* user = it->GetNext();
                user->SetProperty("Name", user->GetProperty("Account")->GetString());
            }
            if (!main.Commit(1) || !main.Close(nullptr))
                return false;
            // Each pair is a file name and the name of its root object: {"report", "Report"} makes
            // /tx5/data/report.odbx, which holds nothing but an empty object under "Report".
            for (const auto& [file, root] :
                 {std::pair{"project", "Project"}, std::pair{"report", "Report"}, std::pair{"cabinet", "Cabinet"}}) {
                const std::string path = Home() + "/tx5/data/" + file + ".odbx";
                // Create is to start from no file at all. When there is none to remove, remove
                // just returns false, so a first run passes here too.
                std::filesystem::remove(path);
                HSQLiteDatabase store;
                if (!store.Create(path.c_str(), 3, nullptr) || store.SetObject(root, store.CreateObject("Object")) != 1 ||
                    !store.Commit(1) || !store.Close(nullptr))
                    return false;
            }
            return true;
        }));
        m_ids["goro"] = FileBytes(Home() + "/goro-id");
        // Gives each test users without marks. It has to follow the line that sets goro's id,
        // because PersonalPath builds the file name from m_ids.
        for (const char* account : {"taro", "hanako", "goro"})
            std::filesystem::remove(PersonalPath(account));
    }
    void TearDown() override
    {
        // Keeps the module from staying on for whatever uses this home next. The file may be gone
        // already, as after the test that switches the module off, and remove accepts that.
        std::filesystem::remove(Home() + "/tx5/module/Report");
        LoginThroughLighttpd::TearDown();
    }

    // The store is named by the user's id, not by his account. The file need not exist;
    // StoredMarks takes a missing one as no marks.
    std::string PersonalPath(const std::string& account)
    {
        return Home() + "/tx5/data/personal/" + m_ids[account] + ".odbx";
    }
    // Any account but taro and hanako follows the pattern account + "-pw", so goro gives
    // "goro-pw".
    static std::string Password(const std::string& account)
    {
        return account == "taro" ? "secret1" : account == "hanako" ? "hana-pw" : account + "-pw";
    }
    // Returns the first capture group of the first match anywhere in the text, or "" without a
    // match. The pattern therefore needs a group: without one the result would be "" even when it
    // matches.
    static std::string Match(const std::string& text, const std::string& pattern)
    {
        std::smatch found;
        return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
    }
    // Starts with "&" so that it can be appended to a form: ("SetDate", 2031, 5, 20) gives
    // "&SetDate.Year=2031&SetDate.Month=5&SetDate.Day=20".
    static std::string Dates(const std::string& name, int year, int month, int day)
    {
        return "&" + name + ".Year=" + std::to_string(year) + "&" + name + ".Month=" + std::to_string(month) + "&" +
               name + ".Day=" + std::to_string(day);
    }

    // taro's private report for himself and hanako; its id.
    std::string WriteReport(const std::string& subject)
    {
        // Member is repeated, once for each reader. goro is left out on purpose of the tests: his
        // calls on this report expect 16702.
        const std::string write = "page=ReportList&Do=Write&SSID=1-report&Member=" + m_ids["taro"] +
                                  "&Member=" + m_ids["hanako"] + Dates("SetDate", 2031, 5, 20);
        const auto answers = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                     Posted(write + "&Private=1&Subject=" + subject, "?page=ReportList")});
        // The ASSERT macros cannot be used in a function that returns a value, so the test goes on
        // after a failure here and the size is asked again before answers[1] is read.
        EXPECT_EQ(answers.size(), 2u);
        const std::string id = answers.size() == 2 ? Match(answers[1].body, "<span id=\"made\">(\\d+)</span>") : "";
        EXPECT_NE(id, "") << (answers.size() == 2 ? answers[1].body : "");
        return id;
    }
    // taro's file in a new folder of the cabinet; its id.
    std::string AddFile(const std::string& subject, const std::string& fileName)
    {
        // Kept as a step of its own because both Browse calls below begin with it.
        const Step login = Login("taro", "secret1", "&page=QVIndex");
        auto answers =
            Browse({login, Posted("page=CabinetFolders&Do=AddFolder&Name=Docs", "?page=CabinetFolders")});
        // The page reports its action and result in brackets: "[AddFolder] [12]" gives the folder
        // id "12", which the upload then names as FID.
        const std::string folder = Match(answers.back().body, "<p id=\"done\">\\[AddFolder\\] \\[([^\\]]*)\\]</p>");
        EXPECT_NE(folder, "") << answers.back().body;
        // The subject may be empty; the test of file names passes "" to see the file name shown in
        // its place.
        Step add = Posted("page=CabinetFolder&Do=Add&FID=" + folder + "&Subject=" + subject, "?page=CabinetFolder");
        add.files["File"] = {fileName, "bytes"};
        answers = Browse({login, add});
        const std::string id = Match(answers.back().body, "<p id=\"done\">\\[Add\\] \\[([^\\]]*)\\]</p>");
        EXPECT_NE(id, "") << answers.back().body;
        return id;
    }
    // taro's project "Launch" with the task "Screens"; "pid-taskid".
    std::string AddTask()
    {
        const std::string taro = m_ids["taro"], hanako = m_ids["hanako"];
        const Step login = Login("taro", "secret1", "&page=QVIndex");
        // Three steps for two ids: the answer to the entry holds the project's id, and the list
        // fetched after it holds the link from which the root's id is read.
        auto answers = Browse({login,
                               Posted("rw=1&page=ProjectList&Do=Entry&Name=Launch&UID=" + taro + "&Members=" + taro +
                                          "&Members=" + hanako + Dates("SetDate", 2031, 1, 1) +
                                          Dates("EndDate", 2031, 12, 31),
                                      "?page=ProjectList"),
                               Get("ProjectList")});
        const std::string pid = Match(answers[1].body, "<span id=\"pid\">(\\d+)</span>");
        // The link stands in HTML, so its separators are matched as "&amp;", whereas the request
        // built from it below uses a plain "&". Ending on ">Launch<" ties the match to this
        // project's name.
        const std::string root =
            Match(answers[2].body, "page=ProjectView&amp;PID=" + pid + "&amp;Root=(\\d+)\">Launch<");
        const std::string view = "page=ProjectView&PID=" + pid + "&Root=" + root;
        // Pos names the project's root, so the task is placed relative to it; the view text serves
        // both as the start of the form and as the query of the address.
        answers = Browse({login, Posted(view + "&Do=Task&Name=Screens&Members=" + hanako + "&Pos=" + root +
                                            Dates("SetDate", 2031, 2, 1) + Dates("EndDate", 2031, 3, 31),
                                        "?" + view)});
        const std::string task = Match(answers.back().body, "<span id=\"made\">(\\d+)</span>");
        EXPECT_NE(task, "") << answers.back().body;
        // Project first, then task: project 7 and task 12 give "7-12", the form the API takes as
        // the item of a project task.
        return pid + "-" + task;
    }

    BrowserAnswer Ask(const std::string& account, const std::string& action, const std::string& parameters)
    {
        ForgetFailedLogins();
        soap_requests::Envelope envelope = soap_requests::AsUser(account, Password(account), action);
        envelope.service = "star";
        envelope.parameters = parameters;
        // No login step goes before this one, since the envelope itself carries the account and
        // its password.
        const auto answers = Browse({soap_requests::Soap(envelope.Text(), "PApiStar")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    // Both values are inserted as they stand, without escaping, so callers must pass text without
    // quotes or markup.
    static std::string Item(const std::string& module, const std::string& item)
    {
        return "<star_item module_id=\"" + module + "\" item=\"" + item + "\"/>";
    }
    // "code cause" of a fault, "ok" for an answer.
    static std::string Outcome(const BrowserAnswer& answer)
    {
        const std::string code = ElementText(answer.body, "code");
        // The blank is added even when the cause is empty, which is why expected outcomes without
        // a cause end in one, as in "16702 ".
        return code.empty() ? "ok" : code + " " + ElementText(answer.body, "cause");
    }
    // The answer's stars: "id module item subject".
    static std::vector<std::string> Stars(const std::string& body)
    {
        std::vector<std::string> stars;
        // Matches only elements with these attributes in this order and a numeric id and version;
        // one of another shape is left out of the result. The version is required but not
        // captured, so expected values need not know it.
        const std::regex star(
            "<star id=\"([0-9]+)\" module_id=\"([^\"]*)\" item=\"([^\"]*)\" subject=\"([^\"]*)\" version=\"[0-9]+\"/>");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), star); it != std::sregex_iterator(); ++it)
            stars.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str() + " " + (*it)[4].str());
        return stars;
    }
    // Takes the first star of the answer only; where several were added, the ids are cut from the
    // entries of Stars.
    static std::string StarID(const std::string& body)
    {
        return Match(body, "<star id=\"([0-9]+)\"");
    }
    // The user's marks as his personal store holds them: "list:id:data/sub".
    std::vector<std::string> StoredMarks(const std::string& account)
    {
        const std::string out = Home() + "/marks.txt";
        // Without this, a child that failed before opening the file would leave the marks of the
        // previous call to be read as this one's.
        std::filesystem::remove(out);
        const std::string path = PersonalPath(account);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            std::ofstream lines(out);
            // An account without a personal store is a success with no lines, the state SetUp
            // leaves each of the three accounts in.
            if (!std::filesystem::exists(path))
                return true;
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open(path.c_str(), 1, &error, 10, nullptr))
                return false;
            HObject* personal = store.GetObject("Personal");
            HObject* marks = personal ? personal->GetObject("Marks") : nullptr;
            // This order is also the order of the result, whatever order the stars were added in:
            // a "File" mark comes before a "ProjectTask" mark.
            for (const char* list : {"Message", "Mail", "Bulletin", "File", "Report", "ProjectTask", "ProjectDoc"}) {
                auto* members = marks ? InterfaceOf<HCollection>(marks->GetObject(list)) : nullptr;
                // A missing Personal, Marks or list leaves the iterator null, and the loop then
                // ends at once instead of failing.
                for (HIterator* it = members ? members->GetIterator() : nullptr; it && it->HasNext();) {
                    HObject* mark = it->GetNext();
                    // A project task 12 of project 7 marked as star 3 gives "ProjectTask:3:12/7";
                    // the tests expect 0 after the slash for reports, files and messages.
                    lines << list << ":" << mark->GetID() << ":" << mark->GetProperty("DataID")->GetDWord() << "/"
                          << mark->GetProperty("SubID")->GetDWord() << "\n";
                }
            }
            // The stream is local to the lambda, so it is flushed and closed when the lambda
            // returns, before the parent reads the file.
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
};

// The report's members may star it; goro may not read it and is refused,
// with no mark made. A second star of the same item is the same star.
TEST_F(StarService, AReportIsStarredByItsReadersOnly)
{
    const std::string report = WriteReport("Visit");
    const struct {
        const char* account;
        const char* outcome;
    } cases[] = {{"goro", "16702 "}, {"hanako", "ok"}, {"taro", "ok"}};
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.account, "StarAddStars", Item("wst.report", report));
        EXPECT_EQ(Outcome(answer), c.outcome) << c.account << answer.body;
        // A refused user's answer holds no star to compare, so only his store is checked.
        if (std::string(c.outcome) != "ok") {
            EXPECT_EQ(StoredMarks(c.account), std::vector<std::string>{}) << c.account;
            continue;
        }
        // The id is not known beforehand; it is taken from the answer and then has to turn up
        // again in the listed star and in the stored mark.
        const std::string star = StarID(answer.body);
        EXPECT_EQ(Stars(answer.body), std::vector<std::string>{star + " wst.report " + report + " Visit"});
        EXPECT_EQ(StoredMarks(c.account), std::vector<std::string>{"Report:" + star + ":" + report + "/0"});
        const BrowserAnswer again = Ask(c.account, "StarAddStars", Item("wst.report", report));
        EXPECT_EQ(StarID(again.body), star) << again.body;
        EXPECT_EQ(StoredMarks(c.account).size(), 1u);
    }
}

// A cabinet file is named by its id, a module id in any letter case finds
// its kind, and a file without a subject shows its file name; a project
// task is "project-task" with the subject "project - task".
TEST_F(StarService, FilesAndProjectTasksAreNamedAsTheirApplicationsName)
{
    const std::string file = AddFile("", "plan.txt");
    const std::string task = AddTask();
    const BrowserAnswer answer =
        Ask("taro", "StarAddStars", Item("WST.Cabinet", file) + Item("qd.project.task", task));
    ASSERT_EQ(Outcome(answer), "ok") << answer.body;
    const std::vector<std::string> stars = Stars(answer.body);
    ASSERT_EQ(stars.size(), 2u) << answer.body;
    // Entries of Stars begin with the id, so the text before the first blank is the star's id.
    const std::string fileStar = stars[0].substr(0, stars[0].find(' '));
    const std::string taskStar = stars[1].substr(0, stars[1].find(' '));
    EXPECT_EQ(stars[0], fileStar + " wst.cabinet " + file + " plan.txt");
    EXPECT_EQ(stars[1], taskStar + " qd.project.task " + task + " Launch - Screens");
    // The mark holds the two halves the other way round: the item "7-12" is stored with 12 as
    // DataID and 7 as SubID, hence "12/7" below.
    const std::string pid = task.substr(0, task.find('-')), taskID = task.substr(task.find('-') + 1);
    EXPECT_EQ(StoredMarks("taro"), (std::vector<std::string>{"File:" + fileStar + ":" + file + "/0",
                                                             "ProjectTask:" + taskStar + ":" + taskID + "/" + pid}));
    // The task is not a document of the project.
    EXPECT_EQ(Outcome(Ask("taro", "StarAddStars", Item("qd.project.bulletin", task))), "16217 ");
}

// Unknown items and malformed star items are refused and add no mark.
TEST_F(StarService, UnknownOrMalformedItemsAreRefusedAndWriteNothing)
{
    const std::string report = WriteReport("Call");
    // Each case puts this acceptable star before the bad one. An empty store afterwards shows that
    // a request is refused as a whole and its good items are not kept.
    const std::string good = Item("wst.report", report);
    const struct {
        std::string parameters;
        const char* outcome;
    } cases[] = {
        {good + "<star_item item=\"" + report + "\"/>", "19105 module_id"},
        {good + "<star_item module_id=\"wst.report\"/>", "19105 item"},
        {good + Item("wst.nothing", report), "19102 "},
        {good + Item("wst.report", "424242"), "16706 "},
        {good + Item("wst.report", "x"), "16706 "},
        {good + Item("wst.cabinet", "424242"), "14913 "},
        {good + Item("qd.project.task", "424242-1"), "16216 "},
        {good + Item("wst.mail", "424242"), "14708 "},
        {good + Item("wst.message", "0-424242"), "14808 "},
        {good + Item("wst.bulletin", "424242"), "14815 "},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("hanako", "StarAddStars", c.parameters);
        EXPECT_EQ(Outcome(answer), c.outcome) << c.parameters << answer.body;
        EXPECT_EQ(StoredMarks("hanako"), std::vector<std::string>{}) << c.parameters;
    }
    // With the report module switched off a report star is refused.
    std::filesystem::remove(Home() + "/tx5/module/Report");
    // The same item as in the cases above, now alone and naming a report hanako may read, so the
    // refusal comes from the module being off.
    EXPECT_EQ(Outcome(Ask("hanako", "StarAddStars", good)), "19109 ");
    EXPECT_EQ(StoredMarks("hanako"), std::vector<std::string>{});
}

TEST_F(StarService, StarsAreReadByIdSyncedByVersionAndRemoved)
{
    const std::string report = WriteReport("Visit");
    // Before any star the user has no marks at all: an empty version list.
    BrowserAnswer answer = Ask("hanako", "StarGetStarVersions", "<star_item id=\"5\" version=\"1\"/>");
    EXPECT_EQ(Outcome(answer), "ok") << answer.body;
    // The id she sent is not even answered as removed, unlike the unknown id 77 further down,
    // which is sent once she has a mark.
    EXPECT_EQ(answer.body.find("<star_item"), std::string::npos) << answer.body;

    answer = Ask("hanako", "StarAddStars", Item("wst.report", report));
    const std::string star = StarID(answer.body);
    ASSERT_NE(star, "") << answer.body;
    // Kept for the version checks below, where the answer must name this version and not the one
    // sent.
    const std::string version = Match(answer.body, "version=\"([0-9]+)\"");

    // The unknown id 424242 is passed over without a fault, while an id that is not a number, as
    // below, is refused.
    answer = Ask("hanako", "StarGetStarsById", "<star_id>" + star + "</star_id><star_id>424242</star_id>");
    EXPECT_EQ(Stars(answer.body), std::vector<std::string>{star + " wst.report " + report + " Visit"});
    // Another user's star id names nothing of his.
    answer = Ask("taro", "StarGetStarsById", "<star_id>" + star + "</star_id>");
    EXPECT_EQ(Stars(answer.body), std::vector<std::string>{}) << answer.body;
    EXPECT_EQ(Outcome(Ask("hanako", "StarGetStarsById", "<star_id>x</star_id>")), "19105 star_id");

    // Two ways of being out of date: the star she still has comes back as "modify" with its stored
    // version, and 77, which she has no mark for, as "remove" with the version 9 she sent.
    answer = Ask("hanako", "StarGetStarVersions",
                 "<star_item id=\"" + star + "\" version=\"1\"/><star_item id=\"77\" version=\"9\"/>");
    EXPECT_NE(answer.body.find("<star_item id=\"" + star + "\" version=\"" + version + "\" operation=\"modify\"/>"),
              std::string::npos)
        << answer.body;
    EXPECT_NE(answer.body.find("<star_item id=\"77\" version=\"9\" operation=\"remove\"/>"), std::string::npos)
        << answer.body;
    EXPECT_EQ(Outcome(Ask("hanako", "StarGetStarVersions", "<star_item version=\"1\"/>")), "19105 id");
    EXPECT_EQ(Outcome(Ask("hanako", "StarGetStarVersions", "<star_item id=\"1\"/>")), "19105 version");

    // goro may not remove a star of an item he cannot read; hanako can.
    EXPECT_EQ(Outcome(Ask("goro", "StarRemoveStars", Item("wst.report", report))), "16702 ");
    // The refused call of goro left her mark alone, so there is still a star for her own call to
    // remove.
    EXPECT_EQ(StoredMarks("hanako").size(), 1u);
    answer = Ask("hanako", "StarRemoveStars", Item("wst.report", report));
    EXPECT_EQ(Outcome(answer), "ok") << answer.body;
    EXPECT_EQ(StoredMarks("hanako"), std::vector<std::string>{});
    // Sending the right version makes no difference once the mark is gone: the id is still
    // answered with "remove".
    answer = Ask("hanako", "StarGetStarVersions", "<star_item id=\"" + star + "\" version=\"" + version + "\"/>");
    EXPECT_NE(answer.body.find("<star_item id=\"" + star + "\" version=\"" + version + "\" operation=\"remove\"/>"),
              std::string::npos)
        << answer.body;
}

// A message is named "store-message"; its star is the receiver's own
// folder element of it, and it is no longer shown once that element lies
// in the Trash, nor can it be starred there.
TEST_F(StarService, AMessageStarFollowsTheReceiversElementIntoTheTrash)
{
    const auto sent = Browse({Login("taro", "secret1", "&page=QVIndex"),
                              Posted("page=MessageWrite&Do=Send&Subject=Budget&Data=Please+read&UID=" + m_ids["hanako"],
                                     "?page=MessageWrite")});
    ASSERT_EQ(sent.size(), 2u);
    // Sending yields two numbers, the message's id and that of the store holding it; both are
    // needed to find the receiver's element and to name the message.
    const std::string mid = Match(sent[1].body, "<span id=\"id\">(\\d+)</span>");
    const std::string dbid = Match(sent[1].body, "<span id=\"store\">(\\d+)</span>");
    ASSERT_FALSE(mid.empty()) << sent[1].body;
    const auto list = Browse({Login("hanako", "hana-pw", "&page=QVIndex"), Get("MessageList")});
    // The "&amp;" after MID and the closing quote after DBID keep a longer number from matching,
    // so a DBID of 1 does not match a link with 12.
    const std::string element =
        Match(list[1].body, "page=MessageView&amp;EID=(\\d+)&amp;MID=" + mid + "&amp;DBID=" + dbid + "\"");
    ASSERT_FALSE(element.empty()) << list[1].body;

    const std::string message = dbid + "-" + mid;
    BrowserAnswer answer = Ask("hanako", "StarAddStars", Item("wst.message", message));
    ASSERT_EQ(Outcome(answer), "ok") << answer.body;
    const std::string star = StarID(answer.body);
    EXPECT_EQ(Stars(answer.body), std::vector<std::string>{star + " wst.message " + message + " Budget"});
    // The request named the store and the message, but the mark holds the id of her own element,
    // found above in her message list.
    EXPECT_EQ(StoredMarks("hanako"), std::vector<std::string>{"Message:" + star + ":" + element + "/0"});
    // Her element is a message, not a mail, whatever the kind asked for.
    EXPECT_EQ(Outcome(Ask("hanako", "StarAddStars", Item("wst.mail", element))), "14708 ");
    EXPECT_EQ(StoredMarks("hanako").size(), 1u);
    // goro holds no element of it.
    EXPECT_EQ(Outcome(Ask("goro", "StarAddStars", Item("wst.message", message))), "14808 ");
    EXPECT_EQ(StoredMarks("goro"), std::vector<std::string>{});

    const auto trashed = Browse({Login("hanako", "hana-pw", "&page=QVIndex"),
                                 Posted("page=MyFolder&Do=DeleteElements&FID=Inbox&EID=" + element, "?page=MyFolder")});
    ASSERT_EQ(trashed.size(), 2u);
    EXPECT_EQ(trashed[1].error, "") << trashed[1].body;
    // The star id is a valid number, so the call succeeds; the star is just missing from the
    // answer.
    answer = Ask("hanako", "StarGetStarsById", "<star_id>" + star + "</star_id>");
    EXPECT_EQ(Outcome(answer), "ok") << answer.body;
    EXPECT_EQ(Stars(answer.body), std::vector<std::string>{}) << answer.body;
    // With no items sent there is nothing to report as removed, so any star_item here would be the
    // trashed message's star.
    answer = Ask("hanako", "StarGetStarVersions", "");
    EXPECT_EQ(answer.body.find("<star_item"), std::string::npos) << answer.body;
    // The same code goro got, who has no element at all: an element in the Trash counts as none.
    EXPECT_EQ(Outcome(Ask("hanako", "StarAddStars", Item("wst.message", message))), "14808 ");
}

TEST_F(StarService, ProfilesAllowAnyNumberOfStars)
{
    const BrowserAnswer answer = Ask("taro", "StarGetProfiles", "");
    // 2147483647 is the largest signed 32-bit number, which stands here for no limit.
    EXPECT_NE(answer.body.find("<profile num_allow=\"2147483647\"/>"), std::string::npos) << answer.body;
}

}  // namespace
