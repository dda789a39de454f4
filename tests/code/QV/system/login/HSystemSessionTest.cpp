// The request's session on the system object: found through the QVSESSID
// cookie, saved at the end of the request, created with its cookie, deleted
// with it, and the fixed-name sessions. Each request runs in a child process,
// as a CGI request does.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "CapturedOutput.h"
#include "ChildProcesses.h"
#include "QV/program/HQVServer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/HSessionManager.h"
#include "QV/system/root/HSystem.h"
#include "ScratchDirectory.h"
#include "ScriptCalls.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/HQVDataSystem.h"

namespace {

// The clock each child process is set to and the time handed to the session managers, so that
// dates in cookies can be compared as fixed text.
constexpr int32_t kNow = 1700000000;

// Every test gets its own scratch folder, which lives through all the requests of that test. Since
// each request runs in a child process, whatever one request leaves for the next, or for the
// checks in the test itself, has to travel through the files in this folder or through the
// returned text.
class RequestSession : public testing::Test {
protected:
    // Creating a store file ignores SIGTERM for the rest of the process;
    // the servers that later tests start must not inherit that.
    void TearDown() override { signal(SIGTERM, SIG_DFL); }
    // Lies below the user directory that Request sets, so the parent's checks and the child's
    // system object look at the same files. A change to one path needs the same change to the
    // other.
    std::string Folder() const { return scratch / "tx5/session"; }

    // One request: the variables, the server and its system object, then
    // body's answer.
    std::string Request(const std::map<std::string, std::string>& environment,
                        const std::function<std::string(HQVServer&, HSystem&)>& body)
    {
        // The settings made here die with the child and cannot leak into the next request.
        // Variables, user directory and clock are set before the server is constructed, so that it
        // starts with them in place.
        return TextFromChildProcess([&] {
            for (const auto& [name, value] : environment)
                PutEnv((name + "=" + value).c_str());
            SetUserDirectory((scratch.Path() + "/").c_str());
            SetNow(kNow);
            HQVServer server;
            try {
                // A thrown HToolsException would otherwise be lost with the child. It becomes text
                // such as "thrown 101", which a test can expect, or which shows up in the message
                // of a failed comparison.
                return body(server, HSystem::GetInstance());
            } catch (const HToolsException& error) {
                return std::string("thrown ") + std::to_string(error.GetCode());
            }
        });
    }
    // Makes a session file from the parent, without a request, for tests that need one to exist
    // before the browser's cookie arrives. The answer is empty when none could be created.
    std::string NewSession()
    {
        auto session = HSessionManager(Folder().c_str(), kNow, 0).CreateSession();
        return session ? session->GetID().GetText() : "";
    }
    std::string Note(const std::string& id)
    {
        auto session = HSessionManager(Folder().c_str(), kNow, 0).OpenSession(id.c_str());
        const HValue* note = session ? session->GetRoot()->GetProperty("Note") : nullptr;
        return note ? note->GetString() : "<none>";
    }

    ScratchDirectory scratch;
};

} // namespace

TEST_F(RequestSession, CookieFindsTheSessionAndTheRequestSavesIt)
{
    const std::string id = NewSession();
    ASSERT_FALSE(id.empty());
    // Another cookie stands in front, so the session's cookie has to be picked out of the list by
    // its name.
    const std::string answer = Request({{"HTTP_COOKIE", "other=1; QVSESSID=" + id}}, [](HQVServer&, HSystem& system) {
        HObject* root = system.GetObject("Session");
        if (!root)
            return std::string("no session");
        root->SetProperty("Note", "from the page");
        auto& data = dynamic_cast<HQVDataSystem&>(system);
        HPersist* object = data.CreateObject("Object", "Session");
        // An object created under the name "Session" must belong to the very session the cookie
        // found, not to another store.
        const bool owned = object && system.GetSession()->Owns(object);
        system.Commit();
        system.Close();
        return std::string(owned ? "owned" : "not owned");
    });
    EXPECT_EQ(answer, "owned");
    // Read after the child has ended, so this passes only if the commit and close carried the
    // property into the file.
    EXPECT_EQ(Note(id), "from the page");
}

TEST_F(RequestSession, WithoutACookieThereIsNoSession)
{
    // The cookie is there, but its value is a path and not an id. It must count as no session at
    // all: nothing is opened, and nothing is thrown either, since that would change the answer to
    // "thrown" and a code.
    const std::string answer = Request({{"HTTP_COOKIE", "QVSESSID=../../etc"}}, [](HQVServer&, HSystem& system) {
        auto& data = dynamic_cast<HQVDataSystem&>(system);
        return std::string(system.GetObject("Session") ? "session" : "none") +
               (data.CreateObject("Object", "Session") ? " object" : " no object");
    });
    EXPECT_EQ(answer, "none no object");
}

TEST_F(RequestSession, NewSessionWritesItsCookie)
{
    // The rows show what decides the cookie's form. With 0 it has no date; with 600 it gets a P3P
    // line and a date 365 days after kNow (14 November 2023 to 13 November 2024), so the 600
    // itself does not show in it. With the remote host variable set, the same 600 gives the plain
    // form again.
    const struct {
        int32_t expires;
        std::map<std::string, std::string> environment;
        const char* before;
        const char* after;
    } cases[] = {
        {0, {}, "Set-Cookie: QVSESSID=", "; HttpOnly; SameSite=Lax\r\n"},
        {600, {}, "P3P: CP=\"CAO PSA OUR\"\r\nSet-Cookie: QVSESSID=",
         "; expires=Wed, 13-Nov-2024 22:13:20 GMT; HttpOnly; SameSite=Lax\r\n"},
        {600, {{"HTTP_X_TARVEX_REMOTE_HOST", "front"}}, "Set-Cookie: QVSESSID=", "; HttpOnly; SameSite=Lax\r\n"},
    };
    for (const auto& c : cases) {
        const std::string answer = Request(c.environment, [&](HQVServer& server, HSystem& system) {
            // Has to come before the session is made, because the cookie is written during that
            // call.
            server.GetSettings().sessionExpires = c.expires;
            CapturedOutput output;
            HSession* session = system.GetOrCreateSession(true);
            // The second call must hand back the same session and write no second cookie. A
            // repeated header would follow the first one in the output and break the exact
            // comparison of the rest.
            HSession* again = system.GetOrCreateSession(true);
            return session && session == again ? output.Text() : "no session";
        });
        const std::string before = c.before;
        ASSERT_EQ(answer.compare(0, before.size(), before), 0) << answer;
        // An id is 48 characters long, so the answer splits into the expected start, the id, and a
        // remainder that has to match to the last character.
        const std::string id = answer.substr(before.size(), 48);
        EXPECT_EQ(answer.substr(before.size() + 48), c.after);
        // The body neither commits nor closes, so the file made at creation is still there
        // although nothing was stored in it.
        EXPECT_TRUE(std::filesystem::is_regular_file(Folder() + "/" + id)) << id;
    }
}

// A session made in a request keeps its file only when something was stored
// in it by the end of the request, also when that was saved midway.
TEST_F(RequestSession, ANewSessionHoldingNothingLeavesNoFile)
{
    // The rows with a midway commit guard both directions: an empty session must not survive
    // because it was committed once, and a stored note must not be lost because the last commit
    // found nothing new.
    const struct {
        const char* note;     // null: nothing stored
        bool commitMidway;    // a commit after the note, before the end
        bool kept;
    } cases[] = {
        {nullptr, false, false},
        {nullptr, true, false},
        {"kept", false, true},
        {"kept", true, true},
    };
    for (const auto& c : cases) {
        const std::string id = Request({}, [&](HQVServer&, HSystem& system) {
            HSession* session = system.GetOrCreateSession(false);
            if (!session)
                return std::string();
            // Copied as text while the session is open, because the id is still needed after the
            // system has closed.
            const std::string made = session->GetID().GetText();
            if (c.note)
                session->GetRoot()->SetProperty("Note", c.note);
            if (c.commitMidway)
                system.Commit();
            system.Commit();
            system.Close();
            return made;
        });
        // Also catches the empty answer of a session that was not made and a "thrown" text.
        // Without it, a row that expects no file would pass for a name that never existed.
        ASSERT_EQ(id.size(), 48u) << id;
        EXPECT_EQ(std::filesystem::exists(Folder() + "/" + id), c.kept) << (c.note ? c.note : "nothing");
        if (c.kept) {
            EXPECT_EQ(Note(id), c.note);
        }
    }
    // An opened session stays, stored in or not.
    const std::string id = NewSession();
    // The counterpart to the rows above: this session was there before the request, so ending the
    // request with nothing stored must not remove its file.
    Request({{"HTTP_COOKIE", "QVSESSID=" + id}}, [](HQVServer&, HSystem& system) {
        system.GetSession();
        system.Commit();
        system.Close();
        return std::string();
    });
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/" + id));
}

// A page that closes the session ("CloseDatabase" "Session") frees its file
// for the browser's next request at once; what the page stored is kept, and
// the next use opens it again, also when it was made in this request. A
// POST keeps it open.
TEST_F(RequestSession, ThePageClosesTheSessionUntilItsNextUse)
{
    // The text in seen has two halves: whether a second opener gets the file right after the page
    // closed the session, and what the system's own next use finds in it.
    const struct {
        bool fromCookie;  // else made in this request
        int method;
        const char* seen;
    } cases[] = {
        {true, HServer::kGet, "free before, again before"},
        {false, HServer::kGet, "free before, again before"},
        {true, HServer::kPost, "held, again before"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::string> environment;
        if (c.fromCookie)
            environment["HTTP_COOKIE"] = "QVSESSID=" + NewSession();
        const std::string answer = Request(environment, [&](HQVServer& server, HSystem& system) {
            // The server already exists when the body runs, so the method is set on it directly,
            // before the session is first used.
            server.SetRequestMethod(c.method);
            HSession* session = system.GetOrCreateSession(false);
            const std::string id = session->GetID().GetText();
            session->GetRoot()->SetProperty("Note", "before");
            CallWithTexts(system, "CloseDatabase", {"Session"});
            // A second session object on the same file plays the browser's next request. Its Open
            // fails while the system still holds the file, which gives "held", the answer expected
            // for a POST.
            HSession probe;
            HDatabaseException error(0);
            // No commit has run yet, so finding "before" here means that closing the session wrote
            // the note to its file.
            std::string seen = probe.Open((Folder() + "/" + id).c_str(), &error)
                                   ? std::string("free ") + probe.GetRoot()->GetProperty("Note")->GetString()
                                   : std::string("held");
            // The probe must let go of the file first, or it would itself stand in the way when
            // the system opens the session again.
            probe.Close();
            HObject* root = system.GetObject("Session");
            seen += std::string(", again ") + (root ? root->GetProperty("Note")->GetString() : "none");
            // Stored through the reopened session; the check after the request shows that this
            // later value also reaches the file.
            if (root)
                root->SetProperty("Note", "after");
            system.Commit();
            system.Close();
            return id + " " + seen;
        });
        // The id's 48 characters and one blank make 49, so a usable answer is longer. This stops a
        // short text such as "thrown 101" before substr is asked for a position past its end.
        ASSERT_GT(answer.size(), 49u) << answer;
        EXPECT_EQ(answer.substr(49), c.seen) << c.fromCookie << " " << c.method;
        EXPECT_EQ(Note(answer.substr(0, 48)), "after") << c.fromCookie << " " << c.method;
    }
}

TEST_F(RequestSession, DeletingRemovesTheFilesAndTheCookie)
{
    const std::string id = NewSession();
    // Files attached to a session lie in a folder beside it, named by the id followed by "files".
    // It has to go together with the session file.
    std::filesystem::create_directories(Folder() + "/" + id + "files");
    const std::string answer = Request({{"HTTP_COOKIE", "QVSESSID=" + id}}, [](HQVServer&, HSystem& system) {
        CapturedOutput output;
        if (!system.GetSession())
            return std::string("no session");
        system.DeleteSession(true);
        // The request's environment still carries the old cookie, so this also checks that the
        // deleted session is not found or made again through it.
        return output.Text() + (system.GetSession() ? "still" : "gone");
    });
    // An empty value with a date in the past is how a browser is told to drop a cookie.
    EXPECT_EQ(answer, "Set-Cookie: QVSESSID=; expires=Thu, 01-Jan-1970 00:00:00 GMT; HttpOnly; SameSite=Lax\r\ngone");
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + id));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + id + "files"));
}

TEST_F(RequestSession, FixedNameSessionsAndTheRefusedName)
{
    // Each call is a request of its own, so the second "app", "user" has to open the file that the
    // first one left behind. Both texts, joined by a hyphen, form the id and the file name.
    const auto named = [&](const char* first, const char* second) {
        return Request({}, [&](HQVServer&, HSystem& system) {
            return std::string(system.OpenNamedSession(first, second)->GetID().GetText());
        });
    };
    EXPECT_EQ(named("app", "user"), "app-user");
    EXPECT_TRUE(std::filesystem::is_regular_file(Folder() + "/app-user"));
    EXPECT_EQ(named("app", "user"), "app-user");
    // A name that would lead out of the folder is refused by an exception with code 101, which
    // Request turns into this text.
    EXPECT_EQ(named("../../x", "y"), "thrown 101");
}

TEST_F(RequestSession, FileOfASessionObjectMovesOutWithTheFileActions)
{
    const std::string id = NewSession();
    std::filesystem::create_directories(Folder() + "/" + id + "files");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the request starts.
    std::ofstream(Folder() + "/" + id + "files/7") << "attached";
    const std::string destination = scratch / "moved";
    const std::string answer = Request({{"HTTP_COOKIE", "QVSESSID=" + id}}, [&](HQVServer&, HSystem& system) {
        // A session that was never opened has no files to give and must refuse, even though a file
        // 7 exists for another session.
        HSession unopened;
        const bool refused = !unopened.MoveFileOut(7, destination.c_str());
        // True here means only that the move was accepted. The file stays in place until the file
        // actions run, which the check of the destination right after this confirms.
        const bool queued = system.GetSession() && system.GetSession()->MoveFileOut(7, destination.c_str());
        const bool movedEarly = std::filesystem::exists(destination);
        system.GetFileActions().RunFileActions();
        return std::string(refused ? "refused " : "moved ") + (queued ? "queued " : "not queued ") +
               (movedEarly ? "early" : "later");
    });
    EXPECT_EQ(answer, "refused queued later");
    EXPECT_TRUE(std::filesystem::exists(destination));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + id + "files/7"));
}

namespace {

// Writes the request's parameters in list order, each as name=value and a blank, so one comparison
// covers names, values, order and anything surplus.
std::string ParameterList()
{
    std::string list;
    HCGIArgs& parameters = GetRequestArgs();
    for (auto position = parameters.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* parameter = HCGIArgs::ItemAt(position);
        list += std::string(parameter->GetName().GetText()) + "=" + parameter->GetValue().GetString() + " ";
    }
    return list;
}

} // namespace

// Parameters saved in the session come back as request parameters in a
// later request, once; without names the page, the button and the form
// ticket stay behind; with names, the first argument is not one of them.
TEST_F(RequestSession, SavedParametersComeBackInALaterRequestOnce)
{
    const std::string id = NewSession();
    const auto save = [&](std::initializer_list<const char*> names) {
        return Request({{"HTTP_COOKIE", "QVSESSID=" + id}}, [&](HQVServer&, HSystem& system) {
            // Each parameter has its own name as its value, so a restored "A=A" can be told from
            // the "A=before" that the later request starts with.
            for (const char* name : {"page", "Submit", "CSRF_TICKET", "A", "B"})
                GetRequestArgs().FindOrAdd(name)->GetValue().SetString(name);
            const HValue* saved = CallWithTexts(system, "SaveCgiArgs", names);
            const std::string answer = std::to_string(saved->GetInt());
            // Without the commit the saved set would end with this child, and the later request
            // would find nothing to restore.
            system.Commit();
            return answer;
        });
    };
    const auto restore = [&](const std::string& savedID) {
        return Request({{"HTTP_COOKIE", "QVSESSID=" + id}}, [&](HQVServer&, HSystem& system) {
            // A parameter that is already present shows both outcomes: a restored A replaces its
            // value, and a set without A leaves "before" standing.
            GetRequestArgs().FindOrAdd("A")->GetValue().SetString("before");
            CallWithTexts(system, "RestoreCgiArgs", {savedID.c_str()});
            system.Commit();
            return ParameterList();
        });
    };
    const std::string all = save({});
    // Names compare with their letter case.
    const std::string named = save({"A", "a", "B"});
    // Both sets are kept in one session under different ids, so the second save must not replace
    // the first.
    ASSERT_NE(all, named);
    EXPECT_EQ(restore(all), "A=A B=B ");
    // Of the three arguments the first "A" is not a name and "a" matches no parameter, so B alone
    // was saved.
    EXPECT_EQ(restore(named), "A=before B=B ");
    // A set that came back once is gone; an unknown id restores nothing.
    EXPECT_EQ(restore(all), "A=before ");
    EXPECT_EQ(restore("999"), "A=before ");
}

TEST_F(RequestSession, SavingParametersNeedsASession)
{
    // Without a session, saving gives the shared null value, recognised by its address, and
    // restoring leaves the parameters as they were. Neither call may throw.
    const std::string answer = Request({}, [](HQVServer&, HSystem& system) {
        GetRequestArgs().FindOrAdd("A")->GetValue().SetString("1");
        const HValue* saved = CallWithTexts(system, "SaveCgiArgs", {});
        CallWithTexts(system, "RestoreCgiArgs", {"1"});
        return std::string(saved == &HValue::GetNullValue() ? "null " : "saved ") + ParameterList();
    });
    EXPECT_EQ(answer, "null A=1 ");
}
