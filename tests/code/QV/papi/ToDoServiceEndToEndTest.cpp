// The To-do service through lighttpd: to-dos added with the client's
// priorities and categories, changed, finished, synced and removed, read
// back from the caller's personal store after each write; another user's
// to-dos are not reached and the store is unchanged.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <ctime>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QVObject/todo/ToDoClasses.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

// Sends SOAP envelopes to the to-do service as hanako or taro and checks two things: the answer,
// and what the caller's personal store holds afterwards. Ask carries a request through Browse,
// while StoredToDos bypasses the service and reads the store file directly, so a wrong answer and
// a wrong write show up separately. The tests share the module marker file and the two store files
// under Home(), which is why SetUp puts them into a known state before a test runs.
class ToDoService : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because PersonalPath below needs the account ids in
        // m_ids.
        LoginThroughLighttpd::SetUp();
        std::filesystem::create_directories(Home() + "/tx5/module");
        // The empty file is the module's switch: its presence is what counts, and
        // TheModuleMustBeOn shows the refusal once it is gone. The temporary stream closes at the
        // end of the statement.
        std::ofstream(Home() + "/tx5/module/ToDo") << "";
        // A store left by an earlier test would add its to-dos to the lists compared here.
        // Removing a file that does not exist is no error, so a first run passes too.
        for (const char* account : {"taro", "hanako"})
            std::filesystem::remove(PersonalPath(account));
    }
    void TearDown() override
    {
        // After TheModuleMustBeOn the file is already gone; remove then just returns false.
        std::filesystem::remove(Home() + "/tx5/module/ToDo");
        LoginThroughLighttpd::TearDown();
    }
    std::string PersonalPath(const std::string& account)
    {
        // The store is named by the user's id, not the account name. The lookup with [] adds an
        // empty entry for an unknown account, so pass only accounts the base set-up has given an
        // id.
        return Home() + "/tx5/data/personal/" + m_ids[account] + ".odbx";
    }
    BrowserAnswer Ask(const std::string& action, const std::string& parameters, const std::string& user = "hanako")
    {
        ForgetFailedLogins();
        // Only "hanako" is told apart: any other name is sent as taro with his password, so a
        // third account needs a branch of its own here.
        Envelope envelope = user == "hanako" ? AsUser("hanako", "hana-pw", action) : AsUser("taro", "secret1", action);
        envelope.service = "todo";
        envelope.parameters = parameters;
        const auto answers = Browse({Soap(envelope.Text(), "PApiToDo")});
        // When Browse returns no answers, a default answer is returned instead of indexing an
        // empty vector.
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
    static std::vector<std::string> Keys(const std::string& body, const std::string& element)
    {
        return service_answers::Keys(body, element);
    }
    // The user's to-dos as stored, one line each, sorted:
    // "<name> p<priority> [<category>] <memo> <limit date> open|done".
    std::vector<std::string> StoredToDos(const std::string& account)
    {
        // The text file carries the lines from the child process to this one, since what the child
        // writes to its own memory is not seen here. The old file is removed first so that lines
        // of an earlier call cannot be read again.
        const std::string out = Home() + "/todos.txt";
        std::filesystem::remove(out);
        const std::string path = PersonalPath(account);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterToDoClasses();
            std::ofstream lines(out);
            // A user without a store file simply has no to-dos. The output file has been created
            // by then, so the caller gets an empty list and no failure.
            if (!std::filesystem::exists(path))
                return true;
            HSQLiteDatabase store;
            // A store that exists but cannot be opened makes the child report false, which fails
            // the expectation around it instead of passing as an empty list.
            if (!store.Open(path.c_str(), 1, nullptr, 10, nullptr))
                return false;
            // Each step down to the collection may be missing, and a null is passed along to the
            // loop, which then does not run. A store without to-dos therefore reads as empty.
            HObject* personal = store.GetObject("Personal");
            HObject* todo = personal ? personal->GetObject("ToDo") : nullptr;
            HObject* elements = todo ? todo->GetObject("Elements") : nullptr;
            HCollection* all = elements ? InterfaceOf<HCollection>(elements) : nullptr;
            for (HIterator* it = all ? all->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* item = it->GetNext();
                if (!item)
                    continue;
                const HValue* limit = item->GetProperty("LimitDate");
                // The dash stays for a to-do without a date, so the line keeps its number of
                // fields. A date such as 2024-04-30 takes 10 characters and the terminator, which
                // fits in 16.
                char day[16] = "-";
                if (limit->GetTag() == HValue::kDate)
                    std::snprintf(day, sizeof day, "%04d-%02d-%02d", int(limit->GetDate()->year), int(limit->GetDate()->month),
                                  int(limit->GetDate()->day));
                // An empty category or memo still leaves its brackets and spaces: B without either
                // becomes "B p0 []  - open", with two spaces before the dash. A "Finish" that is
                // empty and one that is 0 both count as open.
                lines << item->GetProperty("Name")->GetString() << " p" << item->GetProperty("Priority")->GetInt()
                      << " [" << item->GetProperty("Category")->GetString() << "] "
                      << item->GetProperty("Memo")->GetString() << " " << day << " "
                      << (item->GetProperty("Finish")->IsEmpty() || item->GetProperty("Finish")->GetInt() == 0
                              ? "open"
                              : "done")
                      << "\n";
            }
            // The result of closing the store is the child's result, so a failing close fails the
            // test as well.
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        // Sorting makes the result independent of the order in the store. Expected lists must
        // therefore be written in byte order of the whole line, not in the order the to-dos were
        // added.
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};

// The client's priorities 0, 1, 3 and 7 are stored as 0, 0, 2 and 2; a
// category the user does not have is dropped.
TEST_F(ToDoService, AddedWithPrioritiesAndCategories)
{
    // The categories are set first because adding looks the names up: "Work" and "Home" are kept
    // below, while "Nope" is not among them.
    const BrowserAnswer categories =
        Ask("ToDoSetCategories", "<category name=\"Work\"/><category name=\"\"/><category name=\"Home\"/>");
    ASSERT_EQ(categories.error, "") << categories.body;
    // One call covers both ends of the priorities and the tolerated mistakes. An unknown category
    // and the unreadable date "soon" do not refuse the to-do; it is stored without them, unlike an
    // unreadable priority, which FaultsOfTheItems shows to be a fault.
    const BrowserAnswer added = Ask(
        "ToDoAddToDos",
        "<add_todo name=\"A\" priority=\"0\" category=\"Work\" description=\"memo-a\" end_date=\"2024-04-30\"/>"
        "<add_todo name=\"B\" priority=\"1\" category=\"Nope\"/>"
        "<add_todo name=\"C\" priority=\"3\" category=\"Home\" end_date=\"soon\"/>"
        "<add_todo name=\"D\" priority=\"7\"/>");
    ASSERT_EQ(added.error, "") << added.body;
    // Four keys for four items: the to-dos that lost a category or a date are answered like the
    // others.
    EXPECT_EQ(Keys(added.body, "todo").size(), 4u) << added.body;
    EXPECT_EQ(StoredToDos("hanako"), (std::vector<std::string>{"A p0 [Work] memo-a 2024-04-30 open", "B p0 []  - open",
                                                               "C p2 [Home]  - open", "D p2 []  - open"}));
}

TEST_F(ToDoService, ChangedFinishedSyncedAndRemoved)
{
    // The ids come back in the order the items were sent, so ids[0] is First and ids[1] is Second;
    // the rest of the test builds on that.
    const auto ids = Keys(Ask("ToDoAddToDos", "<add_todo name=\"First\" priority=\"2\"/>"
                                              "<add_todo name=\"Second\" priority=\"2\"/>")
                              .body,
                          "todo");
    // Stops the test here if an id is missing, before ids[0] and ids[1] are indexed.
    ASSERT_EQ(ids.size(), 2u);
    const BrowserAnswer modified =
        Ask("ToDoModifyToDos", "<modify_todo id=\"" + ids[0] + "\" name=\"Renamed\" priority=\"3\"/>");
    // Only the changed to-do is answered. In the store its priority 3 becomes 2, while Second,
    // sent with 2, stays at 1.
    EXPECT_EQ(Keys(modified.body, "todo"), std::vector<std::string>{ids[0]}) << modified.body;
    EXPECT_EQ(StoredToDos("hanako"), (std::vector<std::string>{"Renamed p2 []  - open", "Second p1 []  - open"}));

    // The client claims to hold only 999, which the store does not have. The answer tells it to
    // remove that one and also names the stored to-do it did not mention.
    const BrowserAnswer versions = Ask("ToDoGetToDoVersions", "<todo_item id=\"999\" version=\"1\"/>");
    EXPECT_NE(versions.body.find("<todo_item id=\"" + ids[0] + "\""), std::string::npos) << versions.body;
    EXPECT_NE(versions.body.find("<todo_item id=\"999\" version=\"1\" operation=\"remove\"/>"), std::string::npos);
    // A filter of one empty category lists nothing of the store.
    const BrowserAnswer filtered = Ask("ToDoGetToDoVersions", "<category></category>");
    EXPECT_EQ(filtered.body.find("<todo_item"), std::string::npos) << filtered.body;

    // The unreadable id "x" is passed over and the valid one beside it is still finished. A
    // readable id that does not exist is a fault instead, as 4242 shows in FaultsOfTheItems.
    EXPECT_EQ(Ask("ToDoHandleToDos", "<todo_id>" + ids[1] + "</todo_id><todo_id>x</todo_id>").error, "");
    EXPECT_EQ(StoredToDos("hanako"), (std::vector<std::string>{"Renamed p2 []  - open", "Second p1 []  - done"}));
    // Both ids are asked for in both calls, and each call answers only its own half: the open
    // to-do here, the finished one in the histories below.
    EXPECT_EQ(Keys(Ask("ToDoGetToDosById", "<todo_id>" + ids[0] + "</todo_id><todo_id>" + ids[1] + "</todo_id>").body,
                   "todo"),
              std::vector<std::string>{ids[0]});
    EXPECT_EQ(Keys(Ask("ToDoGetToDoHistoriesById", "<todo_history_id>" + ids[0] + "</todo_history_id>"
                                                   "<todo_history_id>" + ids[1] + "</todo_history_id>")
                       .body,
                   "todo_history"),
              std::vector<std::string>{ids[1]});

    // Removing the open to-do leaves the finished one in the store, so the next request names an
    // id that exists but is no longer open.
    EXPECT_EQ(Ask("ToDoRemoveToDos", "<todo_id>" + ids[0] + "</todo_id>").error, "");
    EXPECT_EQ(StoredToDos("hanako"), std::vector<std::string>{"Second p1 []  - done"});
    // No open to-do left: an empty list.
    const BrowserAnswer none = Ask("ToDoGetToDosById", "<todo_id>" + ids[1] + "</todo_id>");
    EXPECT_EQ(none.error, "") << none.body;
    EXPECT_EQ(none.body.find("<todo "), std::string::npos) << none.body;
}

// The categories read back are the caller's own, in the order set, with
// text that needs escaping escaped; a user without any answers none.
TEST_F(ToDoService, CategoriesReadBack)
{
    // Returns the names as they stand in the answer, without decoding entities, so that the
    // escaping itself can be compared. The pattern stops at a quote, so a quote sent unescaped
    // inside a name would spoil the match.
    auto categories = [&](const std::string& user) {
        const BrowserAnswer answer = Ask("ToDoGetCategories", "", user);
        EXPECT_EQ(answer.error, "") << answer.body;
        std::vector<std::string> names;
        // The expression has to be a named object, because the iterator keeps a pointer to it
        // while the loop runs.
        const std::regex each("<category name=\"([^\"]*)\"/>");
        for (auto it = std::sregex_iterator(answer.body.begin(), answer.body.end(), each); it != std::sregex_iterator();
             ++it)
            names.push_back((*it)[1].str());
        return names;
    };
    // SetUp has removed the store, so this asks before any category was written.
    EXPECT_EQ(categories("hanako"), std::vector<std::string>{});
    ASSERT_EQ(Ask("ToDoSetCategories", "<category name=\"Work\"/><category name=\"A&amp;B &lt;x&gt; &quot;q&quot;\"/>"
                                       "<category name=\"\"/><category name=\"仕事\"/>")
                  .error,
              "");
    // Three of the four names come back: the empty one is dropped and the others keep their order.
    EXPECT_EQ(categories("hanako"),
              (std::vector<std::string>{"Work", "A&amp;B &lt;x&gt; &quot;q&quot;", "仕事"}));
    // Hanako's categories have just been set, so an empty list for taro shows that they are not
    // shared.
    EXPECT_EQ(categories("taro"), std::vector<std::string>{});
}

// The finished to-dos synced by day: a to-do finished now is listed from
// yesterday on (to today, or open-ended), not from tomorrow, and not when
// the end is before the start; its version is the time it was finished.
TEST_F(ToDoService, FinishedToDosSyncedByTheirHistory)
{
    const auto ids = Keys(Ask("ToDoAddToDos", "<add_todo name=\"Open\" priority=\"1\"/>"
                                              "<add_todo name=\"Done\" priority=\"1\"/>")
                              .body,
                          "todo");
    ASSERT_EQ(ids.size(), 2u);
    // The exact second of finishing is not known here. The clock is read on both sides of the
    // call, and the version must lie between the two readings.
    const time_t before = std::time(nullptr);
    ASSERT_EQ(Ask("ToDoHandleToDos", "<todo_id>" + ids[1] + "</todo_id>").error, "");
    const time_t after = std::time(nullptr);
    ASSERT_EQ(StoredToDos("hanako"), (std::vector<std::string>{"Done p0 []  - done", "Open p0 []  - open"}));
    // Turns a time into the day in local time, in the form the start and end attributes take.
    auto day = [](time_t at) {
        char text[16];
        std::tm local{};
        localtime_r(&at, &local);
        std::strftime(text, sizeof text, "%Y-%m-%d", &local);
        return std::string(text);
    };
    // Tomorrow is counted from the later reading, so a midnight passing during the call does not
    // pull it back onto the day of finishing.
    const std::string yesterday = day(before - 86400), today = day(before), tomorrow = day(after + 86400);
    // Ask has no way to put attributes on the parameters element, which is where this action takes
    // its start and end. The attributes must begin with a space, since nothing is put between them
    // and the element's name.
    auto Ask2 = [&](const std::string& attributes, const std::string& items) {
        ForgetFailedLogins();
        Envelope envelope = AsUser("hanako", "hana-pw", "ToDoGetToDoHistoryVersions");
        envelope.service = "todo";
        envelope.parameters = items;
        std::string body = envelope.Text();
        // The 12 characters replaced are exactly "<parameters>". With the attributes "
        // start=\"2024-04-30\"" the element becomes <parameters start="2024-04-30">.
        body.replace(body.find("<parameters>"), 12, "<parameters" + attributes + ">");
        const auto answers = Browse({Soap(body, "PApiToDo")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    };
    const BrowserAnswer listed = Ask2(" start=\"" + yesterday + "\"", "");
    ASSERT_EQ(listed.error, "") << listed.body;
    // The match refers to positions inside listed.body, so that answer has to outlive it; the
    // expression itself may be a temporary.
    const std::smatch found = [&] {
        std::smatch m;
        std::regex_search(listed.body, m,
                          std::regex("<todo_history_item id=\"([0-9]+)\" version=\"([0-9]+)\" operation=\"add\"/>"));
        return m;
    }();
    // The whole match and two groups make 3, and no match gives 0. Stopping here keeps std::stol
    // below from throwing on an empty text.
    ASSERT_EQ(found.size(), 3u) << listed.body;
    EXPECT_EQ(found[1].str(), ids[1]);
    const long version = std::stol(found[2].str());
    EXPECT_GE(version, static_cast<long>(before));
    EXPECT_LE(version, static_cast<long>(after));
    // The finished to-do as an up-to-date client would name it, with the version just read. The
    // cases below use it to tell "nothing new" from "remove".
    const std::string item = "<todo_history_item id=\"" + ids[1] + "\" version=\"" + found[2].str() + "\"/>";
    // Expected: the ids listed ("+" add, "-" remove), or the fault's code.
    const struct {
        std::string attributes;
        // What the client already holds changes the answer. With the current item and a window
        // from yesterday nothing is listed, and with a window from tomorrow the item is to be
        // removed. With the end before the start nothing is listed, not even a removal.
        std::string items;
        std::string expected;
    } cases[] = {
        {" start=\"" + yesterday + "\" end=\"" + today + "\"", "", "+" + ids[1]},
        {" start=\"" + tomorrow + "\"", "", ""},
        {" start=\"" + yesterday + "\"", item, ""},
        {" start=\"" + tomorrow + "\"", item, "-" + ids[1]},
        {" start=\"" + today + "\" end=\"" + yesterday + "\"", item, ""},
        {" start=\"" + yesterday + "\"", "<category>Work</category>", ""},
        {" start=\"" + yesterday + "\"", "<category></category>", ""},
        {"", "", "19105 start"},
        {" start=\"soon\"", "", "19106 start"},
        {" start=\"" + today + "\" end=\"later\"", "", "19106 end"},
        {" start=\"" + today + "\"", "<todo_history_item version=\"1\"/>", "19105 id"},
        {" start=\"" + today + "\"", "<todo_history_item id=\"1\"/>", "19105 version"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask2(c.attributes, c.items);
        std::string outcome;
        if (!answer.error.empty()) {
            // A fault becomes its code and cause in one text, such as "19105 start", so one column
            // of expected values covers faults and lists alike.
            outcome = answer.error + " " + ElementText(answer.body, "cause");
        } else {
            const std::regex each("<todo_history_item id=\"([0-9]+)\" version=\"[0-9]+\" operation=\"([a-z]+)\"/>");
            // An operation other than add or remove shows as "~". No case expects that sign, so an
            // unexpected modify fails the comparison.
            for (auto it = std::sregex_iterator(answer.body.begin(), answer.body.end(), each);
                 it != std::sregex_iterator(); ++it)
                outcome += ((*it)[2].str() == "add" ? "+" : (*it)[2].str() == "remove" ? "-" : "~") + (*it)[1].str();
        }
        EXPECT_EQ(outcome, c.expected) << c.attributes << " " << c.items << "\n" << answer.body;
    }
}

TEST_F(ToDoService, FaultsOfTheItems)
{
    // A row holds one call with the code and cause of its fault. The rows with 501 name an id that
    // does not exist and have no cause. The last row sends no items at all, which is no fault.
    const struct {
        const char* action;
        const char* parameters;
        const char* error;
        const char* cause;
    } cases[] = {
        {"ToDoAddToDos", "<add_todo priority=\"1\"/>", "19105", "name"},
        {"ToDoAddToDos", "<add_todo name=\"Nopriority\"/>", "19105", "priority"},
        {"ToDoAddToDos", "<add_todo name=\"Badpriority\" priority=\"high\"/>", "19105", "priority"},
        {"ToDoModifyToDos", "<modify_todo name=\"Noid\" priority=\"1\"/>", "19105", "id"},
        {"ToDoModifyToDos", "<modify_todo id=\"4242\" name=\"Unknown\" priority=\"1\"/>", "501", ""},
        {"ToDoHandleToDos", "<todo_id>4242</todo_id>", "501", ""},
        {"ToDoGetToDoVersions", "<todo_item id=\"3\"/>", "19105", "version"},
        {"ToDoSetCategories", "<category/>", "19105", "name"},
        {"ToDoAddToDos", "", "", ""},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters);
        EXPECT_EQ(answer.error, c.error) << c.action << " " << c.parameters << "\n" << answer.body;
        EXPECT_EQ(ElementText(answer.body, "cause"), c.cause) << c.action << " " << c.parameters;
    }
    // Checked once after all the calls: a refused add must not leave a to-do such as "Nopriority"
    // behind.
    EXPECT_EQ(StoredToDos("hanako"), std::vector<std::string>{});
}

// Taro names the id of a to-do of hanako's that his own list does not
// have: nothing of hers is found, changed, finished or removed.
TEST_F(ToDoService, AnotherUsersToDosAreOutOfReach)
{
    // Hanako gets three to-dos and taro one, so that her last id is one his list does not have.
    const auto hers = Keys(Ask("ToDoAddToDos", "<add_todo name=\"H1\" priority=\"1\"/><add_todo name=\"H2\" "
                                               "priority=\"1\"/><add_todo name=\"Hers\" priority=\"1\"/>")
                               .body,
                           "todo");
    ASSERT_EQ(hers.size(), 3u);
    const auto his = Keys(Ask("ToDoAddToDos", "<add_todo name=\"His\" priority=\"1\"/>", "taro").body, "todo");
    ASSERT_EQ(his.size(), 1u);
    // The ids of two personal stores may coincide. If these did, the requests below would reach
    // taro's own to-do and prove nothing about hers.
    ASSERT_NE(his[0], hers[2]);
    const std::vector<std::string> ids{hers[2]};
    // The bytes are taken after both adds and before taro's attempts. Comparing the whole file
    // also catches changes to properties that StoredToDos does not print.
    const std::string stored = FileBytes(PersonalPath("hanako"));
    const struct {
        const char* action;
        std::string parameters;
    } cases[] = {
        {"ToDoGetToDosById", "<todo_id>" + ids[0] + "</todo_id>"},
        {"ToDoGetToDoHistoriesById", "<todo_history_id>" + ids[0] + "</todo_history_id>"},
        {"ToDoModifyToDos", "<modify_todo id=\"" + ids[0] + "\" name=\"Taken\" priority=\"1\"/>"},
        {"ToDoHandleToDos", "<todo_id>" + ids[0] + "</todo_id>"},
        {"ToDoRemoveToDos", "<todo_id>" + ids[0] + "</todo_id>"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.action, c.parameters, "taro");
        EXPECT_EQ(answer.body.find("key=\"" + ids[0] + "\""), std::string::npos) << c.action << answer.body;
        // Both outcomes are accepted for every action here: an answer that lists nothing, or the
        // code for an unknown id. Either way the id must not come back as a key.
        EXPECT_TRUE(answer.error == "" || answer.error == "501") << c.action << answer.body;
    }
    EXPECT_EQ(FileBytes(PersonalPath("hanako")), stored);
    EXPECT_EQ(StoredToDos("hanako"),
              (std::vector<std::string>{"H1 p0 []  - open", "H2 p0 []  - open", "Hers p0 []  - open"}));
}

TEST_F(ToDoService, TheModuleMustBeOn)
{
    // SetUp has just switched the module on, so the missing file is the only difference from the
    // other tests.
    std::filesystem::remove(Home() + "/tx5/module/ToDo");
    EXPECT_EQ(Ask("ToDoGetToDosById", "<todo_id>1</todo_id>").error, "19109");
}

}  // namespace
