// Sessions on real files: ids, the path check against cookie values that try
// to leave the folder, expiry at its exact second, the sweep, and two real
// processes of one session that must both keep their change.
#include "QV/system/login/HSessionManager.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>

#include "ChildProcesses.h"
#include "QV/program/HQVServer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "platform/FileTimes.h"

namespace {

// Drives HSessionManager and HSession over real files in a scratch folder, passing the request
// time in so that expiry can be checked without waiting. MakeSession creates and saves a session,
// lets it go and then sets the date of its file; a test then opens it through another Manager at a
// time of its choice. A session is a file named by its id, with a folder beside it of the same
// name plus "files". The last two tests use child processes, because the point there is one
// process waiting for another.
constexpr int32_t kSavedAt = 1700000000;
// Dated 1700000000, a session lasts through 1700003600 and is gone at 1700003601.
constexpr int32_t kExpiry = 3600;

class Sessions : public testing::Test {
protected:
    // Creating a store file ignores SIGTERM for the rest of the process;
    // the servers that later tests start must not inherit that.
    void TearDown() override { signal(SIGTERM, SIG_DFL); }
    std::string Folder() const { return scratch / "tx5/session"; }
    HSessionManager Manager(int32_t requestTime, int32_t expiry = kExpiry) const
    {
        return HSessionManager(Folder().c_str(), requestTime, expiry);
    }
    // A saved session holding Note, its file dated savedAt, with one file in
    // its files folder.
    std::string MakeSession(const char* note, int32_t savedAt = kSavedAt)
    {
        auto session = Manager(savedAt).CreateSession();
        EXPECT_NE(session, nullptr);
        if (!session)
            return "";
        session->GetRoot()->SetProperty("Note", note);
        session->Save();
        const std::string id = session->GetID().GetText();
        session.reset();
        std::filesystem::create_directories(Folder() + "/" + id + "files");
        std::ofstream(Folder() + "/" + id + "files/7") << "attached";
        // Set last, after the session is gone, so that no write to the file can move the date from
        // which expiry is counted.
        SetPathTimes((Folder() + "/" + id).c_str(), savedAt);
        return id;
    }
    static std::string Note(HSession* session)
    {
        const HValue* note = session ? session->GetRoot()->GetProperty("Note") : nullptr;
        return note ? note->GetString() : "<none>";
    }

    ScratchDirectory scratch;
};

} // namespace

TEST(SessionID, FortyEightLowerCaseHexDigitsNeverRepeated)
{
    std::set<std::string> seen;
    HBasicString<> id;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(MakeSessionID(id));
        ASSERT_EQ(id.GetLength(), 48);
        for (const char* c = id.GetText(); *c; ++c)
            ASSERT_TRUE((*c >= '0' && *c <= '9') || (*c >= 'a' && *c <= 'f')) << id.GetText();
        seen.insert(id.GetText());
    }
    // The set drops duplicates, so its size is 1000 only if all ids differed.
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(SessionPath, OnlyNamesDirectlyInsideTheFolder)
{
    // An id need not be hexadecimal, as "app-user" shows. Slashes, backslashes and line breaks are
    // refused, but dots only when they are the whole name, so "x..y" passes.
    const struct {
        const char* id;
        bool accepted;
    } cases[] = {
        {"0123abcd", true},  {"app-user", true}, {"", false},      {".", false},       {"..", false},
        {"../x", false},     {"..\\x", false},   {"a/b", false},   {"/etc/passwd", false},
        {"a\r\nb", false},   {"x..y", true},
    };
    for (const auto& c : cases) {
        HBasicString<> path;
        EXPECT_EQ(GetSessionPath("/srv/tx5/session", c.id, path), c.accepted) << c.id;
        if (c.accepted) {
            EXPECT_EQ(std::string(path.GetText()), std::string("/srv/tx5/session/") + c.id);
        }
    }
    HBasicString<> file;
    ASSERT_TRUE(GetSessionFilePath("/srv/s", "abc", 42, file));
    EXPECT_STREQ(file.GetText(), "/srv/s/abcfiles/42");
    EXPECT_FALSE(GetSessionFilePath("/srv/s", "../abc", 42, file));
}

TEST_F(Sessions, ValuesLastFromOneRequestToTheNext)
{
    const std::string id = MakeSession("kept");
    auto session = Manager(kSavedAt + 10).OpenSession(id.c_str());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetID().GetText(), id);
    EXPECT_EQ(Note(session.get()), "kept");
}

TEST_F(Sessions, ExpiresOneSecondAfterSavePlusExpiry)
{
    const std::string id = MakeSession("edge");
    // The request falls on the last valid second. Opening alone does not renew the file, or the
    // request one second later would not find it expired.
    EXPECT_NE(Manager(kSavedAt + kExpiry).OpenSession(id.c_str()), nullptr);
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/" + id));

    // An expired session is not just refused: opening it also deletes the file and its files
    // folder.
    EXPECT_EQ(Manager(kSavedAt + kExpiry + 1).OpenSession(id.c_str()), nullptr);
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + id));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + id + "files"));
}

TEST_F(Sessions, SavingRenewsTheSession)
{
    const std::string id = MakeSession("renewed", kSavedAt - 2 * kExpiry);
    // Read before Save, so the file's new date cannot be earlier than now, and now + 3600 is still
    // within its time.
    const auto now = static_cast<int32_t>(time(nullptr));
    {
        // The request time lies in the past together with the file's date, so the old session
        // still opens; Save then dates it by the real clock.
        HSessionManager early(Folder().c_str(), kSavedAt - 2 * kExpiry, kExpiry);
        auto session = early.OpenSession(id.c_str());
        ASSERT_NE(session, nullptr);
        session->Save();
    }
    EXPECT_TRUE(Manager(now + kExpiry).IsValidSession(id.c_str()));
}

TEST_F(Sessions, ExpiryBelowOneIsADay)
{
    for (int32_t setting : {0, -5})
        EXPECT_EQ(Manager(0, setting).GetExpiry(), 86400);
    EXPECT_EQ(Manager(0, 60).GetExpiry(), 60);
}

TEST_F(Sessions, CookieValueThatClimbsOutOpensAndDeletesNothing)
{
    // The folder has to exist, or paths such as ../victim would fail to resolve and the test would
    // pass for the wrong reason.
    std::filesystem::create_directories(Folder());
    const std::string victim = scratch / "tx5/victim";
    std::ofstream(victim) << "not a session";
    // Dated at second 1, the victim would count as long expired, so a call that reached it would
    // delete it.
    SetPathTimes(victim.c_str(), 1);
    HSessionManager manager = Manager(kSavedAt);
    for (const char* id : {"../victim", "..\\victim", "..", "../../tx5/victim"}) {
        EXPECT_EQ(manager.OpenSession(id), nullptr) << id;
        EXPECT_EQ(manager.OpenOrCreateSession(id), nullptr) << id;
        EXPECT_FALSE(manager.IsValidSession(id)) << id;
        manager.RemoveSession(id);
    }
    EXPECT_TRUE(std::filesystem::exists(victim));
    EXPECT_TRUE(std::filesystem::exists(Folder()));
}

TEST_F(Sessions, AFolderUnderASessionNameIsExpiredAndStays)
{
    std::filesystem::create_directories(Folder() + "/folder");
    std::filesystem::create_directories(Folder() + "/folderfiles");
    HSessionManager manager = Manager(kSavedAt);
    // The folder was made just now, later than the request time, so it is not its age that makes
    // it expired.
    EXPECT_TRUE(manager.IsExpired((Folder() + "/folder").c_str()));
    EXPECT_FALSE(manager.IsValidSession("folder"));
    EXPECT_EQ(manager.OpenSession("folder"), nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/folder"));
    // The file could not be deleted, so its files folder stays too.
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/folderfiles"));
}

TEST_F(Sessions, SweepRemovesOnlyExpiredSessionsWithTheirFiles)
{
    // One second past the limit: its age at the sweep is 3601, while that of the fresh session is
    // 0.
    const std::string old = MakeSession("old", kSavedAt - kExpiry - 1);
    const std::string fresh = MakeSession("fresh", kSavedAt);
    std::filesystem::create_directories(Folder() + "/stray");
    const std::string guard = Folder() + "/.htaccess";
    std::ofstream(guard) << "deny from all\n";
    // An old date rules out that the guard is spared merely for being new.
    SetPathTimes(guard.c_str(), 1);
    Manager(kSavedAt).SweepSessions();
    EXPECT_TRUE(std::filesystem::exists(guard)) << "the folder's guard is no session";
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + old));
    EXPECT_FALSE(std::filesystem::exists(Folder() + "/" + old + "files"));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/" + fresh));
    EXPECT_TRUE(std::filesystem::exists(Folder() + "/" + fresh + "files/7"));
    EXPECT_TRUE(std::filesystem::is_directory(Folder() + "/stray"));
}

TEST_F(Sessions, SweepWithoutAFolderTouchesNothing)
{
    const std::string bystander = scratch.Write("old.txt", "x");
    SetPathTimes(bystander.c_str(), 1);
    const std::filesystem::path before = std::filesystem::current_path();
    // An empty folder name could be taken for the current folder, so the test moves to where an
    // old file would then be swept. The current folder belongs to the whole process and is put
    // back before the check.
    std::filesystem::current_path(scratch.Path());
    HSessionManager("", kSavedAt, kExpiry).SweepSessions();
    std::filesystem::current_path(before);
    EXPECT_TRUE(std::filesystem::exists(bystander));
}

TEST_F(Sessions, FixedNameIsCreatedOnceThenOpened)
{
    HSessionManager manager = Manager(static_cast<int32_t>(time(nullptr)));
    {
        auto session = manager.OpenOrCreateSession("app-user");
        ASSERT_NE(session, nullptr);
        EXPECT_STREQ(session->GetID().GetText(), "app-user");
        session->GetRoot()->SetProperty("Note", "first");
        session->Save();
    }
    // The braces above let go of the first session before its name is opened again.
    auto again = manager.OpenOrCreateSession("app-user");
    EXPECT_EQ(Note(again.get()), "first");
    EXPECT_EQ(manager.OpenOrCreateSession(""), nullptr);
}

TEST_F(Sessions, CreateNeverOverwritesAFile)
{
    std::filesystem::create_directories(Folder());
    const std::string path = Folder() + "/taken";
    std::ofstream(path) << "someone else's";
    HSession session;
    EXPECT_FALSE(session.Create(path.c_str(), nullptr));
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "someone else's");
}

TEST_F(Sessions, UnknownClassInTheSessionIs502)
{
    auto session = Manager(kSavedAt).CreateSession();
    ASSERT_NE(session, nullptr);
    // A known class works first, so the 502 below can only come from the unknown name. After Close
    // the same call gives null instead of an exception.
    EXPECT_NE(session->CreateObject("Object"), nullptr);
    try {
        session->CreateObject("NoSuchClass");
        ADD_FAILURE() << "no exception";
    } catch (const HServerException& error) {
        EXPECT_EQ(error.GetCode(), 502);
    }
    session->Close();
    EXPECT_EQ(session->CreateObject("Object"), nullptr);
}

TEST_F(Sessions, OwnsOnlyObjectsOfItsOwnStore)
{
    HSessionManager manager = Manager(kSavedAt);
    auto mine = manager.CreateSession();
    auto other = manager.CreateSession();
    ASSERT_TRUE(mine && other);
    EXPECT_NE(mine->GetID().Compare(other->GetID()), 0);
    HObject* object = mine->CreateObject("Object");
    EXPECT_TRUE(mine->Owns(object));
    EXPECT_FALSE(other->Owns(object));
    EXPECT_FALSE(mine->Owns(nullptr));
}

// Two requests of one session at once: the second waits for the first to
// close the store, so both increments are kept and the file stays readable.
TEST_F(Sessions, TwoProcessesOfOneSessionLoseNothing)
{
    const int32_t now = static_cast<int32_t>(time(nullptr));
    const std::string id = MakeSession("shared", now);
    const std::string folder = Folder();
    ASSERT_TRUE(RunChildProcessesTogether(2, [&](int) {
        HSessionManager manager(folder.c_str(), now, kExpiry);
        auto session = manager.OpenSession(id.c_str());
        if (!session)
            return false;
        HObject* root = session->GetRoot();
        const HValue* count = root->GetProperty("Count");
        const int before = count ? count->GetInt() : 0;
        // The pause between reading and writing makes the two processes overlap. If both could
        // hold the session, each would read 0 and store 1; since the second waits, it reads 1 and
        // stores 2.
        usleep(300000);
        root->SetProperty("Count", before + 1);
        session->Save();
        session->Close();
        return true;
    }));
    auto session = Manager(now).OpenSession(id.c_str());
    ASSERT_NE(session, nullptr);
    EXPECT_EQ(session->GetRoot()->GetProperty("Count")->GetInt(), 2);
    EXPECT_EQ(Note(session.get()), "shared");
}

// A session held by another process for all attempts names the store for
// the error page and fails with 102 (after about ten seconds).
TEST_F(Sessions, SessionHeldThroughoutIsBusy)
{
    const int32_t now = static_cast<int32_t>(time(nullptr));
    const std::string id = MakeSession("held", now);
    const std::string folder = Folder();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = StartChildProcess([&] {
        HSessionManager manager(folder.c_str(), now, kExpiry);
        auto session = manager.OpenSession(id.c_str());
        (void)!write(ready[1], session ? "1" : "0", 1);
        // Held until killed: a waiter slowed down by a loaded machine must
        // still find it held.
        for (;;)
            pause();
        return 0;
    });
    char flag = 0;
    // Blocks until the holder has tried to open the session, so the waiter below cannot come
    // first; "1" means that it holds it.
    ASSERT_EQ(read(ready[0], &flag, 1), 1);
    ASSERT_EQ(flag, '1');
    // Run in a child so that the server object and the request arguments set on failure stay out
    // of the test process; only the yes or no comes back.
    const bool busy = RunInChildProcess([&] {
        HQVServer server;
        HSessionManager manager(folder.c_str(), now, kExpiry);
        try {
            manager.OpenSession(id.c_str());
        } catch (const HServerException& error) {
            return error.GetCode() == 102 && std::string(GetRequestArgs().GetValue("ODBName").GetString()) == "session";
        }
        return false;
    });
    // The holder never ends by itself. SIGKILL cannot be ignored, while SIGTERM may be, since
    // MakeSession created a store file before the holder was started.
    kill(holder, SIGKILL);
    WaitForChildProcess(holder);
    close(ready[0]);
    close(ready[1]);
    // Checked only after the holder has been stopped and waited for, so that a failure here leaves
    // no process behind.
    EXPECT_TRUE(busy);
}
