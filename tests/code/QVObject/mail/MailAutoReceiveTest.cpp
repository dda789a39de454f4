// Automatic receiving: the slot rule of the schedule file against a model
// of the slots over a simulated week, with task runs that overlap, and one
// task run that receives the mail of 500 users from the private Dovecot.
#include "QVObject/mail/MailAutoReceive.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "MailReceiveFixture.h"
#include "QVObject/mail/MailSettings.h"
#include "TXTools/files/UserDirectory.h"

using namespace mailtest;

namespace {

constexpr time_t kMonday = 1767538800;  // 2026-01-05 00:00 in Tokyo (no DST there)
constexpr time_t kMinute = 60;
constexpr time_t kHour = 3600;

// Replaces the whole file, byte for byte. The temporary stream is closed at the end of the
// statement, so the content is complete on return. Empty bytes make an empty file, which is used
// below where only a file's presence counts.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The settings that switch automatic receiving on: the "Mail" module and
// the system's switch.
void SwitchAutoReceiveOn(const std::string& userFolder)
{
    // The module counts as on because its file exists; SettingsAndOffset removes the file to
    // switch it off again.
    fs::create_directories(userFolder + "/tx5/module");
    WriteFile(userFolder + "/tx5/module/Mail", "");
    GetMailConfigObject()->SetProperty("EnableAutoReceive", 1);
}

std::string ScheduleFile(const std::string& userFolder)
{
    return userFolder + "/data/mail/autoReceive";
}

// Fixture for the decision whether a task run is due. No mail is delivered here: the tests look at
// the settings, at the result of the run and at the slot left in the schedule file.
class MailAutoReceiveSchedule : public testing::Test {
protected:
    void SetUp() override
    {
        SetUserDirectory((scratch.Path() + "/").c_str());
        ASSERT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr));
        system.ActAs(kOwner);
        SwitchAutoReceiveOn(scratch.Path());
        // Task runs in other processes read the switch from the file.
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        // The minute offset of the slots comes from this variable, so a value inherited from the
        // environment would shift them. TearDown clears it again for the tests that follow.
        unsetenv("X_TARVEX_QUADEN_USER_DIR");
    }
    void TearDown() override
    {
        unsetenv("X_TARVEX_QUADEN_USER_DIR");
        store.Close(nullptr);
        SetUserDirectory(nullptr);
    }
    // The task takes its clock as a function. A fixed time puts the run at exactly that moment,
    // whatever the real time is.
    bool Run(time_t now)
    {
        return RunMailAutoReceiveTask([now] { return now; });
    }
    void SetStored(time_t slot)
    {
        // The file holds the slot's start as four raw bytes in the machine's byte order. The times
        // used here, about 1.77 billion, fit into 32 signed bits.
        const int32_t value = static_cast<int32_t>(slot);
        fs::create_directories(scratch.Path() + "/data/mail");
        WriteFile(ScheduleFile(scratch.Path()), std::string(reinterpret_cast<const char*>(&value), 4));
    }
    time_t Stored()
    {
        const std::string bytes = ScratchDirectory::Read(ScheduleFile(scratch.Path()));
        // A missing or too short file reads as 0, which the tests take as no slot stored.
        int32_t value = 0;
        if (bytes.size() >= 4)
            memcpy(&value, bytes.data(), 4);
        return value;
    }

    // Kept in this order because store lives in a file below scratch, and system is built on both.
    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch / "files"};
    MailScriptHost host;
};

TEST_F(MailAutoReceiveSchedule, TheEdgesOfTheSlotRule)
{
    setenv("X_TARVEX_QUADEN_USER_DIR", "/srv/qv/u4507", 1);  // offset 4507 % 60 = 7
    // Fatal, because the times below are built on an offset of 7 minutes.
    ASSERT_EQ(GetAutoReceiveMinuteOffset(), 7);
    // With hourly slots and this offset, slots start at 09:07 and 10:07, and 09:59 still belongs
    // to the first.
    const time_t at0907 = kMonday + 9 * kHour + 7 * kMinute;
    const time_t at1007 = at0907 + kHour;
    // The absence rows store 07:07, so the slots of 08:07 and 09:07 were missed. A start at 10:12
    // is 5 minutes into its slot and runs; one at 10:17:01 is a second over the 10 minutes and
    // does not. With no readable slot, a start 40 minutes into the slot still runs.
    const struct {
        const char* what;
        std::string file;  // "slot" stores last; otherwise the bytes
        time_t last;
        time_t now;
        bool runs;
        time_t stored;
    } cases[] = {
        {"within the slot of the last run", "slot", at0907, at0907 + 52 * kMinute, false, at0907},
        {"the next slot", "slot", at0907, at1007, true, at1007},
        {"late after a long absence", "slot", at0907 - 2 * kHour, at1007 + 10 * kMinute + 1, false, at1007},
        {"early after a long absence", "slot", at0907 - 2 * kHour, at1007 + 5 * kMinute, true, at1007},
        {"a file of 3 bytes", "abc", 0, at1007 + 40 * kMinute, true, at1007},
        {"no file", "", 0, at1007 + 40 * kMinute, true, at1007},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row must start from its own file, not from the one the row before left behind.
        // Removing a file that does not exist is no error.
        fs::remove(ScheduleFile(scratch.Path()));
        if (c.file == "slot") {
            SetStored(c.last);
        } else if (!c.file.empty()) {
            fs::create_directories(scratch.Path() + "/data/mail");
            WriteFile(ScheduleFile(scratch.Path()), c.file);
        }
        EXPECT_EQ(Run(c.now), c.runs);
        // In the late row the run is refused and yet the file moves on to 10:07, so the slot
        // counts as dealt with and later starts in it do not run either.
        EXPECT_EQ(Stored(), c.stored);
    }
}

TEST_F(MailAutoReceiveSchedule, SettingsAndOffset)
{
    // An interval of 5 is raised to 10, 0 means 60, and 25 is taken as it is. The last row shows
    // that the interval is still reported when receiving is disabled.
    const struct {
        bool disabled;
        int32_t interval;
        int expectDisabled;
        int expectInterval;
    } cases[] = {{false, 5, 0, 10}, {false, 0, 0, 60}, {false, 25, 0, 25}, {true, 30, 1, 30}};
    for (const auto& c : cases) {
        server.autoReceiveDisabled = c.disabled;
        server.autoReceiveInterval = c.interval;
        int disabled = 0, interval = 60;
        GetAutoReceiveSettings(disabled, interval);
        EXPECT_EQ(disabled, c.expectDisabled) << c.interval;
        EXPECT_EQ(interval, c.expectInterval) << c.interval;
    }
    // The server now permits automatic receiving, so the stored switch alone must disable it, and
    // the task refuses to run.
    server.autoReceiveDisabled = false;
    GetMailConfigObject()->SetProperty("EnableAutoReceive", 0);
    int disabled = 0, interval = 60;
    GetAutoReceiveSettings(disabled, interval);
    EXPECT_EQ(disabled, 1) << "switched off by the administrator";
    EXPECT_FALSE(Run(kMonday));
    // The switch goes back on first, so that the missing module file is the only reason left.
    GetMailConfigObject()->SetProperty("EnableAutoReceive", 1);
    fs::remove(scratch.Path() + "/tx5/module/Mail");
    GetAutoReceiveSettings(disabled, interval);
    EXPECT_EQ(disabled, 1) << "module off";

    // The offset is the number at the end of the path, modulo 60: 4507 = 75 * 60 + 7 gives 7, and
    // 12 stays 12. A path that does not end in digits gives 0.
    const struct {
        const char* value;
        int offset;
    } offsets[] = {{"/srv/qv/u4507", 7}, {"/srv/qv/u12", 12}, {"/srv/qv/", 0}, {"qv", 0}, {"/x/y/z59", 59}};
    for (const auto& o : offsets) {
        setenv("X_TARVEX_QUADEN_USER_DIR", o.value, 1);
        EXPECT_EQ(GetAutoReceiveMinuteOffset(), o.offset) << o.value;
    }
}

// A week of task starts, some of them by several processes at the same
// moment, against the slots: a slot runs at most once; a slot runs when the
// task is started in it and the one before ran or was started in; after a
// long absence only a start within 10 minutes of the slot's start runs.
TEST_F(MailAutoReceiveSchedule, AWeekOfTaskRunsAgainstAModelOfTheSlots)
{
    setenv("X_TARVEX_QUADEN_USER_DIR", "/srv/qv/u23", 1);
    // With the offset of 23, slots start at minutes 23 and 53 of each hour.
    server.autoReceiveInterval = 30;
    const time_t interval = 30 * kMinute;
    const time_t base = kMonday + 23 * kMinute - 86400;  // a slot boundary
    // Rounds a time down to the start of its slot. The integer division drops the remainder, which
    // rounds down only for times from base onwards; hence base lies a day before the week. Monday
    // 03:00:11 is 26:37:11 after base, so 53 whole slots, and gives 02:53.
    auto slotOf = [&](time_t t) { return base + (t - base) / interval * interval; };

    // The fixed seed gives the same starts in each run, so a failure can be repeated.
    std::mt19937 random(20261220);
    time_t now = kMonday + 3 * kHour + 11;
    time_t modelSlot = 0;      // the slot start the file should hold
    time_t lastStart = 0;      // for the model's absence rule
    std::set<time_t> ranSlots;
    int runs = 0, starts = 0;
    while (now < kMonday + 7 * 86400) {
        // About one start in five is made by four processes at once.
        const int processes = random() % 5 == 0 ? 4 : 1;
        int ran = 0;
        if (processes == 1) {
            ran = Run(now) ? 1 : 0;
        } else {
            // Overlapping task runs share the file: one of them runs at most.
            store.Close(nullptr);
            std::vector<pid_t> children;
            // The store was closed before this loop because an SQLite connection must not be
            // carried across a fork. Each child opens its own.
            for (int p = 0; p < processes; ++p) {
                const pid_t child = fork();
                ASSERT_GE(child, 0);
                if (child == 0) {
                    const bool did = store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 10, nullptr) && Run(now);
                    // The exit status carries the result, 1 for a run. _exit skips the exit
                    // handlers and buffered output copied from the parent, so the child does not
                    // act as a second test program.
                    _exit(did ? 1 : 0);
                }
                children.push_back(child);
            }
            for (pid_t child : children) {
                int status = 0;
                // Every child is waited for before the store is opened again. The sum of the
                // statuses is the number of processes that ran, so two runs in one slot would show
                // as 2.
                ASSERT_EQ(waitpid(child, &status, 0), child);
                ASSERT_TRUE(WIFEXITED(status));
                ran += WEXITSTATUS(status);
            }
            ASSERT_TRUE(store.Open((scratch / "main.odbx").c_str(), 3, nullptr, 10, nullptr));
        }
        ++starts;
        // The model.
        const time_t slot = slotOf(now);
        bool modelRuns;
        if (modelSlot == slot) {
            // The file already names this slot: an earlier start ran in it or was turned away as
            // too late.
            modelRuns = false;
        } else if (modelSlot == slot - interval) {
            // The slot just before had a start, so this one runs however late in the slot the
            // start comes.
            modelRuns = true;
        } else {
            // With 02:53 stored, a start at 05:00 falls into the slot of 04:53, 7 minutes in, and
            // runs; at 05:05 it would be 12 minutes in and be refused.
            modelRuns = modelSlot == 0 || now - modelSlot < kHour || now - slot <= 10 * kMinute;
        }
        // The slot moves on whether the task ran or not, as the file does.
        if (modelSlot != slot)
            modelSlot = slot;
        SCOPED_TRACE("start " + std::to_string(starts) + " at +" + std::to_string(now - kMonday) + " s");
        ASSERT_EQ(ran, modelRuns ? 1 : 0) << "last start at +" << lastStart - kMonday;
        ASSERT_EQ(Stored(), modelSlot);
        if (ran) {
            // Checked apart from the model: even if model and task agreed on a mistake, a slot
            // served twice would be found here.
            ASSERT_TRUE(ranSlots.insert(slot).second) << "a slot ran twice";
            ++runs;
        }
        lastStart = now;
        // Mostly a start every few minutes; now and then the machine is
        // off for hours.
        const int kind = random() % 50;
        // A usual step is 30 seconds to just under 20.5 minutes, shorter than a slot, so no slot
        // goes without a start. A jump of 2 to 7 hours leaves several slots out and leads to the
        // absence rule.
        now += kind == 0 ? static_cast<time_t>(2 * kHour + random() % (5 * kHour))
                         : static_cast<time_t>(30 + random() % (20 * kMinute));
    }
    // A week has 7 * 48 = 336 half-hour slots, which is the upper bound. The lower bound keeps the
    // test from passing with a task that hardly ever runs.
    EXPECT_GT(runs, 200);
    EXPECT_LT(runs, 7 * 48 + 1);
}

// 500 users of one Dovecot, each with one message, and three who must be
// left out: a suspended user, one without personal store, and one whose
// only account is suspended.
class MailAutoReceiveUsers : public MailReceiveFixture {
protected:
    static constexpr int kUsers = 500;

    // Adds the logins to the password list in the constructor, which gtest runs before SetUp. User
    // 7 gets the line user7:{PLAIN}pw-7, and the extra accounts of the first 50 users follow the
    // same pattern, as user7b with pw-7b.
    MailAutoReceiveUsers()
    {
        for (int i = 0; i < kUsers + 3; ++i)
            passwd += Login(i) + ":{PLAIN}pw-" + std::to_string(i) + "\n";
        for (int i = 0; i < kThreeAccountUsers; ++i) {
            for (const char* extra : {"b", "c"})
                passwd += Login(i) + extra + ":{PLAIN}pw-" + std::to_string(i) + extra + "\n";
        }
    }
    static constexpr int kThreeAccountUsers = 50;
    // One more account of the user on the fixture's server, logging in as
    // login with one message waiting.
    void AddAccount(uint32_t userID, const std::string& login, const std::string& password, uint32_t serverID)
    {
        // The user is still acting on return, so the tests switch back to 0 before they start the
        // task.
        system.ActAs(userID);
        HObject* user = InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"))->GetByID(userID);
        HObject* account = GetUserMailAccount(user, CreateUserMailAccount(userID));
        account->SetProperty("MailServerID", serverID);
        account->SetProperty("Name", login.c_str());
        account->SetProperty("Mail", (login + "@example.jp").c_str());
        WriteMailSecret(account, "_Password", userID, password.c_str());
        const std::string maildir = scratch / ("home/" + login + "/Maildir");
        fs::create_directories(maildir + "/new");
        fs::create_directories(maildir + "/cur");
        WriteFile(maildir + "/new/1." + login, Message("for-" + login));
    }
    // Subject to the texts stored, each read from the folder of its owner
    // (the subject names the login; owners maps a login's user number).
    std::map<std::string, std::vector<std::string>> StoredByOwner(const std::vector<uint32_t>& ids)
    {
        // Keeps a list per subject, so a message stored twice shows up as two entries.
        std::map<std::string, std::vector<std::string>> stored;
        WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
            const std::string subject = element->GetProperty("Subject")->GetString();
            // The number starts after the 8 characters of "for-user", and stoi stops at the first
            // character that is no digit: "for-user12b" and "for-user12-second" both give 12.
            // Other subjects are put down to the fixture's owner.
            const int i = subject.rfind("for-user", 0) == 0 ? std::stoi(subject.substr(8)) : -1;
            const uint32_t owner = i >= 0 ? ids[i] : kOwner;
            // The text is read from the folder where the expected owner's mail must lie, so a mail
            // filed under another user does not give the expected text.
            stored[subject].push_back(ScratchDirectory::Read(system.files + "/Personal/" + std::to_string(owner) +
                                                             "/" + std::to_string(element->GetID())));
        });
        return stored;
    }
    static std::string Login(int i) { return "user" + std::to_string(i); }
    // The hooks below capture nothing and reach the running test through current. The cast holds
    // because they are installed by this class's own SetUp.
    static MailAutoReceiveUsers* Self() { return static_cast<MailAutoReceiveUsers*>(current); }

    void SetUp() override
    {
        MailReceiveFixture::SetUp();
        if (IsSkipped())
            return;
        SetUserDirectory((scratch.Path() + "/").c_str());
        SwitchAutoReceiveOn(scratch.Path());
        // Each run switches the acting user as the shell would.
        GetMailStoreHooks().releaseStores = [] {
            Self()->Release();
            Self()->system.ActAs(0);
        };
        // The counterpart of the release: first the store is open again, then the user acts.
        GetMailStoreHooks().reopenStores = [](uint32_t userID) {
            Self()->Reopen();
            Self()->system.ActAs(userID);
        };
        // For a failed run: the store is closed with no commit here and the pending file actions
        // are thrown away, so neither half-stored mails nor their file moves survive.
        GetMailStoreHooks().dropStores = [] {
            Self()->store.Close(nullptr);
            Self()->system.actions.actions.clear();
            Self()->system.ActAs(0);
        };
    }
    void TearDown() override
    {
        SetUserDirectory(nullptr);
        MailReceiveFixture::TearDown();
    }
    std::string UserMaildir(int i) { return scratch / ("home/" + Login(i) + "/Maildir"); }
    // Counts new and cur together, since a Maildir server moves a message from new to cur once a
    // client has seen the mailbox. A missing folder counts as empty.
    size_t OnServerOf(int i)
    {
        size_t n = 0;
        for (const char* sub : {"/new", "/cur"}) {
            if (fs::exists(UserMaildir(i) + sub))
                n += static_cast<size_t>(std::distance(fs::directory_iterator(UserMaildir(i) + sub), {}));
        }
        return n;
    }
    // A stored user with one account on the fixture's server; its id.
    uint32_t AddUser(int i, uint32_t serverID)
    {
        HObject* root = store.GetRoot();
        auto* users = InterfaceOf<HCollection>(root->GetObject("Users"));
        HPersist* user = store.CreateObject("Object");
        users->AddTail(user);
        const uint32_t id = user->GetID();
        // The account and its secret are made as the new user, who is still acting when this
        // returns.
        system.ActAs(id);
        HObject* account = GetUserMailAccount(user, CreateUserMailAccount(id));
        account->SetProperty("MailServerID", serverID);
        account->SetProperty("Name", Login(i).c_str());
        account->SetProperty("Mail", (Login(i) + "@example.jp").c_str());
        WriteMailSecret(account, "_Password", id, ("pw-" + std::to_string(i)).c_str());
        fs::create_directories(UserMaildir(i) + "/new");
        fs::create_directories(UserMaildir(i) + "/cur");
        WriteFile(UserMaildir(i) + "/new/1." + Login(i), Message("for-" + Login(i)));
        fs::create_directories(scratch.Path() + "/data/personal");
        // An empty file is enough: its presence tells the task that the user has a personal store,
        // and a test removes it to have a user left out.
        WriteFile(scratch.Path() + "/data/personal/" + std::to_string(id) + ".odbx", "");
        return id;
    }
};

TEST_F(MailAutoReceiveUsers, OneRunReceivesEveryUserWithAnAccount)
{
    // Read before AddUser changes the acting user, because GetMailAccount finds accounts of the
    // acting user only.
    const uint32_t serverID = GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord();
    // The fixture's owner has no personal store file: left out.
    std::vector<uint32_t> ids;
    for (int i = 0; i < kUsers + 3; ++i)
        ids.push_back(AddUser(i, serverID));
    HCollection* users = InterfaceOf<HCollection>(store.GetRoot()->GetObject("Users"));
    // The three extra users each get a single reason to be left out: 500 is suspended, 501 loses
    // the store file, and 502 has a suspended account.
    users->GetByID(ids[kUsers])->SetProperty("Suspend", 1);
    fs::remove(scratch.Path() + "/data/personal/" + std::to_string(ids[kUsers + 1]) + ".odbx");
    system.ActAs(ids[kUsers + 2]);
    HObject* lastAccount = InterfaceOf<HCollection>(GetMailAccountList(users->GetByID(ids[kUsers + 2])))->GetHead();
    lastAccount->SetProperty("Suspend", 1);
    system.ActAs(0);
    // The owner's mail is a further check: with no personal store file for the owner, it must stay
    // on the server.
    Deliver("1.owner", Message("owner"));
    Release();
    Reopen();

    // No schedule file exists yet, so the task is due at any time.
    ASSERT_TRUE(RunMailAutoReceiveTask([] { return kMonday; }));
    // The release and drop hooks leave user 0 acting, so a user's store is opened again before the
    // stored mails are read.
    ReopenPersonalStore(kOwner);
    // Subject to the texts stored, each in the folder of its user.
    std::map<std::string, std::vector<std::string>> stored;
    WalkMailsAscending(GetMailElementMap(), false, [&](HPersist* element) {
        const std::string subject = element->GetProperty("Subject")->GetString();
        const int i = subject.rfind("for-user", 0) == 0 ? std::stoi(subject.substr(8)) : -1;
        const uint32_t owner = i >= 0 ? ids[i] : kOwner;
        stored[subject].push_back(ScratchDirectory::Read(system.files + "/Personal/" + std::to_string(owner) + "/" +
                                                         std::to_string(element->GetID())));
    });
    for (int i = 0; i < kUsers; ++i) {
        // Fatal checks stop at the first wrong user instead of reporting hundreds. Each message
        // must be gone from the server and stored exactly once with its full text.
        ASSERT_EQ(OnServerOf(i), 0u) << Login(i);
        ASSERT_EQ(stored["for-" + Login(i)], std::vector<std::string>{Message("for-" + Login(i))}) << Login(i);
    }
    // Exactly one subject per user: nothing of the three extra users or of the owner was stored.
    EXPECT_EQ(stored.size(), static_cast<size_t>(kUsers));
    for (int i = kUsers; i < kUsers + 3; ++i)
        EXPECT_EQ(OnServerOf(i), 1u) << Login(i) << " is left out";
    EXPECT_EQ(OnServer(), std::set<std::string>{"1.owner"});
    // Leaving a user out is not a failure, so no error log may appear.
    EXPECT_FALSE(fs::exists(scratch.Path() + "/errorlog.txt")) << ScratchDirectory::Read(scratch.Path() + "/errorlog.txt");
}

TEST_F(MailAutoReceiveUsers, AUserWhoseRunFailsIsLoggedAndTheOthersGoOn)
{
    const uint32_t serverID = GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord();
    const uint32_t first = AddUser(0, serverID);
    const uint32_t second = AddUser(1, serverID);
    const uint32_t third = AddUser(2, serverID);
    // The default account is looked up for the acting user, so the switch must come before the
    // wrong password is written.
    system.ActAs(second);
    WriteMailSecret(GetCurrentDefaultMailAccount(), "_Password", second, "wrong");
    system.ActAs(0);
    Release();
    Reopen();
    ASSERT_TRUE(RunMailAutoReceiveTask([] { return kMonday; }));
    ReopenPersonalStore(kOwner);
    EXPECT_EQ(OnServerOf(0), 0u);
    // The login failed, so the message is still waiting on the server, while the users before and
    // after were received.
    EXPECT_EQ(OnServerOf(1), 1u);
    EXPECT_EQ(OnServerOf(2), 0u);
    const std::string log = ScratchDirectory::Read(scratch.Path() + "/errorlog.txt");
    // The log names the user by id together with the error code of the failed run.
    EXPECT_NE(log.find("AutoReceive Error: UID=" + std::to_string(second) + ", ErrorCode=11102\r\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("UID=" + std::to_string(first)), std::string::npos) << log;
    EXPECT_EQ(log.find("UID=" + std::to_string(third)), std::string::npos) << log;
    // After the run, no MailAddress parameter of the users received is left in the host.
    EXPECT_EQ(host.parameters.Find("MailAddress"), nullptr);
}


// Fifty users with three accounts each: one task run takes every message of
// every account, the sessions of a user one after the other.
TEST_F(MailAutoReceiveUsers, EveryAccountOfEveryUserIsReceived)
{
    const uint32_t serverID = GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord();
    std::vector<uint32_t> ids;
    for (int i = 0; i < kThreeAccountUsers; ++i) {
        // AddUser gives the first account, the loop the other two, each with its own login,
        // mailbox and message.
        ids.push_back(AddUser(i, serverID));
        for (const char* extra : {"b", "c"})
            AddAccount(ids.back(), Login(i) + extra, "pw-" + std::to_string(i) + extra, serverID);
    }
    system.ActAs(0);
    Release();
    Reopen();
    ASSERT_TRUE(RunMailAutoReceiveTask([] { return kMonday; }));
    ReopenPersonalStore(kOwner);
    const auto stored = StoredByOwner(ids);
    // 50 users with three accounts each make 150 subjects, each different.
    EXPECT_EQ(stored.size(), static_cast<size_t>(3 * kThreeAccountUsers));
    for (int i = 0; i < kThreeAccountUsers; ++i) {
        for (const std::string& login : {Login(i), Login(i) + "b", Login(i) + "c"}) {
            // Fatal, because at() below throws for a subject that is not there.
            ASSERT_EQ(stored.count("for-" + login), 1u) << login;
            EXPECT_EQ(stored.at("for-" + login), std::vector<std::string>{Message("for-" + login)}) << login;
            EXPECT_TRUE(fs::is_empty(scratch / ("home/" + login + "/Maildir/new")) &&
                        fs::is_empty(scratch / ("home/" + login + "/Maildir/cur")))
                << login << " still on the server";
        }
    }
    EXPECT_FALSE(fs::exists(scratch.Path() + "/errorlog.txt")) << ScratchDirectory::Read(scratch.Path() + "/errorlog.txt");
}

// A global, because the fault hook is a plain function and cannot carry the id itself.
uint32_t g_failingUser = 0;

// A failure while the second user's mails are stored, before their commit.
void FailWhileStoring(const char* step)
{
    // The hook is called with the name of the step. It throws only at "stored" and only while the
    // chosen user is logged in; the check for null comes first, as there may be no login user.
    if (std::string(step) == "stored" && GetGeneralSystem()->GetLoginUser() &&
        GetGeneralSystem()->GetLoginUser()->GetID() == g_failingUser)
        HTHROW(HServerException, 101);
}

// A user whose run fails after some of his mails were stored, uncommitted:
// the run drops them (and their file moves) instead of writing them without
// their UID lists, so that the next task run stores each message once.
TEST_F(MailAutoReceiveUsers, AFailedUsersUncommittedMailsAreDropped)
{
    const uint32_t serverID = GetMailAccount(accountID)->GetProperty("MailServerID")->GetDWord();
    std::vector<uint32_t> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(AddUser(i, serverID));
    // With two messages waiting, the failing user has more mail to lose or to store twice.
    WriteFile(UserMaildir(1) + "/new/2." + Login(1), Message("for-user1-second"));
    system.ActAs(0);
    Release();
    Reopen();
    // The middle one of three users fails, so the test sees both that earlier work is kept and
    // that the run goes on.
    g_failingUser = ids[1];
    SetMailReceiveFault(&FailWhileStoring);
    ASSERT_TRUE(RunMailAutoReceiveTask([] { return kMonday; }));
    ReopenPersonalStore(kOwner);
    auto stored = StoredByOwner(ids);
    EXPECT_EQ(stored.count("for-user0"), 1u);
    EXPECT_EQ(stored.count("for-user2"), 1u);
    EXPECT_EQ(stored.count("for-user1"), 0u) << "an uncommitted mail of the failed run was written";
    // Both messages must still be on the server, as their stored copies were dropped and the next
    // run has to fetch them again.
    EXPECT_EQ(OnServerOf(1), 2u);
    const std::string log = ScratchDirectory::Read(scratch.Path() + "/errorlog.txt");
    EXPECT_NE(log.find("UID=" + std::to_string(ids[1]) + ", ErrorCode=101"), std::string::npos) << log;
    Release();
    Reopen();

    // Removed before the second run, in which the same user must succeed.
    SetMailReceiveFault(nullptr);
    // An hour later is another slot; a second start at kMonday would find its slot already taken
    // and return false.
    ASSERT_TRUE(RunMailAutoReceiveTask([] { return kMonday + kHour; }));
    ReopenPersonalStore(kOwner);
    stored = StoredByOwner(ids);
    // Lists of exactly one entry: the message is neither lost through the dropped run nor stored
    // twice.
    EXPECT_EQ(stored["for-user1"], std::vector<std::string>{Message("for-user1")});
    EXPECT_EQ(stored["for-user1-second"], std::vector<std::string>{Message("for-user1-second")});
    EXPECT_EQ(OnServerOf(1), 0u);
}

} // namespace
