// The command object "Sched" over a scratch installation: timed entries of
// batch jobs registered, read, edited and removed in the entry files, the
// jobs' settings, the logs, the backup folder check, who may call it, and
// job names from a request that must never lead out of the entry and log
// folders.
#include "QV/command/HSchedServiceCommand.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "CapturedOutput.h"
#include "CommandDispatchCheck.h"
#include "CommandTestSupport.h"
#include "QV/batch/HSchedEvent.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/files/HConfigFile.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"
#include "objects/model/SharedValues.h"

namespace {

class SessionUser : public HObject {
public:
    uint32_t GetID() const override { return 7; }
};

// The root object of the product with the session's user, administrator
// mode and form check as a test sets them.
class SessionSystem : public HQVSystem {
public:
    int IsLoggedIn() override { return loggedIn; }
    // Without a session the user is null as well, so a guest looks the same whether the code asks
    // IsLoggedIn or asks for the user.
    HObject* GetLoginUser() override { return loggedIn ? &user : nullptr; }
    bool IsAdmin() override { return admin; }
    bool IsFormPost() override { return formPost; }

    SessionUser user;
    // The defaults let a call through: logged in, administrator, posted form. A test switches off
    // one flag to see the refusal that belongs to it. loggedIn and admin are separate, so an
    // ordinary user is loggedIn with admin false.
    bool loggedIn = true;
    bool admin = true;
    bool formPost = true;
};

namespace fs = std::filesystem;

// Runs the command by method name against a scratch user directory and then reads the entry files
// directly, so answers and stored state are checked separately. A job is known by a template file
// in the page folder; its timed entries and settings share one .ini file in the data folder.
class SchedService : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The user directory is set before the templates are written, and the trailing slash is
        // added because scratch.Path() is used elsewhere without one.
        SetUserDirectory((scratch.Path() + "/").c_str());
        for (const char* job : {"backup", "cleanup"})
            Template(job);
        // The log folder is made here because a test writes a log into it directly. The entry
        // folder tx5/data/sched/dynamic is not made by this set-up.
        fs::create_directories(scratch / "tx5/log/sched/dynamic");
    }
    // TearDown runs before the fixture's members are destroyed, so the directory setting is
    // dropped while the scratch folder still exists.
    void TearDown() override { SetUserDirectory(nullptr); }

    // Makes an empty file, since the tests need only its presence. The name may hold a path:
    // "../secret" lands at tx5/page/sched/secret, one level above the job templates, and the
    // parent folders are made first.
    void Template(const std::string& name)
    {
        const fs::path path = fs::path(scratch.Path()) / "tx5/page/sched/dynamic" / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path) << "";
    }
    fs::path EntryFile(const char* name) { return fs::path(scratch.Path()) / "tx5/data/sched/dynamic" / (std::string(name) + ".ini"); }
    // Goes through Call with the method's name, so the name lookup and the argument count check
    // are part of each test. The answer is a pointer: success is compared by address with the
    // shared true value, and a null answer is tested with IsEmpty.
    const HValue* Run(const char* method, std::initializer_list<HValue> values)
    {
        CommandArgs args(values);
        return command.Call(method, args);
    }
    // The section's value of the key in the entry file as it is stored.
    std::string Stored(const char* file, const char* section, const char* key)
    {
        // Loads the file anew at each call, past the command object, so changes held in an open
        // edit do not show up here.
        HConfigFile config;
        // A missing file, a missing section and a missing key give the same "(none)". A key stored
        // with an empty value gives "" instead, which the time limits test relies on.
        if (!config.Load(EntryFile(file).c_str()) || !config.HasSection(section))
            return "(none)";
        HValue value;
        if (!config.GetSection(section).Lookup(key, value))
            return "(none)";
        return value.GetString();
    }
    // Every file below the scratch folder, for "nothing else was written".
    std::set<std::string> Files()
    {
        // Folders are listed too, so a newly made empty folder would also show. The set holds
        // names only; tests that care about contents read the file as well.
        std::set<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(scratch.Path()))
            files.insert(fs::relative(entry.path(), scratch.Path()).string());
        return files;
    }

    // Members are destroyed in reverse order, so the command goes first and the scratch folder
    // last.
    ScratchDirectory scratch;
    HGeneralServerLayer server;
    SessionSystem system;
    RequestParameters request;
    HSchedServiceCommand command;
};

// EndEditEvent is left out of the table and tried on its own below, with an administrator and an
// open edit.
TEST_F(SchedService, NamesReachTheirHandlersInAnyCase)
{
    ExpectEveryRowFoundInAnyCase(command);
    const HValue job = TextValue("backup");
    const struct {
        const char* name;
        // The number of arguments below which the call answers null.
        int minimum;
        std::vector<HValue> args;
    } rows[] = {
        {"GetEvent", 2, {job, job}},
        {"RegisterEvent", 5, {job, job, IntegerValue(-1), TimeOf(2, 0), TimeOf(3, 0)}},
        {"UnregisterEvent", 2, {job, job}},
        {"SetEventResource", 3, {job, TextValue("k"), TextValue("v")}},
        {"GetEventResource", 2, {job, TextValue("k")}},
        {"BeginEditEvent", 1, {job}},
        {"GetEventParameter", 2, {job, TextValue("k")}},
        {"SetEventParameter", 3, {job, TextValue("k"), TextValue("v")}},
        {"ExportEventLog", 1, {job}},
        {"EventLogExists", 1, {job}},
        {"IsValidBackupDir", 1, {TextValue("/backup")}},
    };
    system.loggedIn = false;
    for (const auto& row : rows) {
        // One argument fewer than the minimum: four for RegisterEvent, none for ExportEventLog.
        // The guest gets null here and not 10102, so the count is checked before the session.
        CommandArgs few(std::vector<HValue>(row.args.begin(), row.args.begin() + row.minimum - 1));
        EXPECT_EQ(command.Call(row.name, few), &HValue::GetNullValue()) << row.name;
        for (const std::string& spelled : LetterCases(row.name)) {
            CommandArgs args(row.args);
            // Every handler first asks for the administrator: a guest's
            // refusal shows that the name reached it.
            EXPECT_EQ(ThrownCode<HServerException>([&] { command.Call(spelled.c_str(), args); }), 10102) << spelled;
        }
    }
    EXPECT_FALSE(fs::exists(EntryFile("backup")));
    system.loggedIn = true;
    // The edit opens although backup has no entry file yet; its template is enough.
    ASSERT_EQ(Run("BeginEditEvent", {job}), &GetTrueValue());
    for (const std::string& spelled : LetterCases("EndEditEvent")) {
        EXPECT_EQ(Run(spelled.c_str(), {job}), &GetTrueValue()) << spelled;
        // A successful end closes the edit, so the next spelling needs a fresh one. Without this
        // line the second spelling would answer null for a reason that has nothing to do with its
        // name.
        Run("BeginEditEvent", {job});
    }
    CommandArgs args({job, job});
    for (const char* unknown : kUnknownMethods)
        EXPECT_EQ(command.Call(unknown, args), &HValue::GetNullValue()) << unknown;
}

TEST_F(SchedService, RegisterReadAndUnregisterAnEntry)
{
    // 22:00 to 1:30 ends on the next day: 3.5 hours.
    EXPECT_EQ(Run("RegisterEvent", {TextValue("backup"), TextValue("backup"), IntegerValue(3), TimeOf(22, 0),
                                    TimeOf(1, 30), TextValue("dir=/mnt/b  -full")}),
              &GetTrueValue());
    // Pieces are cut at single blanks: the empty one between two blanks stays.
    EXPECT_EQ(Stored("backup", "event:backup", "arguments"), "dir=/mnt/b  -full -e 12600");
    // The start time is split into cron-like fields: 22:00 becomes minute 0 and hour 22. The
    // weekday goes to "week", and "day" stays "*".
    EXPECT_EQ(Stored("backup", "event:backup", "minute"), "0");
    EXPECT_EQ(Stored("backup", "event:backup", "hour"), "22");
    EXPECT_EQ(Stored("backup", "event:backup", "week"), "3");
    EXPECT_EQ(Stored("backup", "event:backup", "day"), "*");
    EXPECT_EQ(Stored("backup", "event:backup", "type"), "1");
    EXPECT_EQ(Stored("backup", "event:backup", "execution"), "0");

    // GetEvent turns the stored section back into an object whose properties include both the
    // times and the pieces of the argument text.
    HObject* event = Run("GetEvent", {TextValue("backup"), TextValue("backup")})->GetObject();
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetProperty("wday")->GetInt(), 3);
    EXPECT_STREQ(HValue(*event->GetProperty("StartTime")).GetString(), "tm.22.0.0");
    // 22:00 plus the 12600 seconds of -e is 25:30, which reads back as 1:30.
    EXPECT_STREQ(HValue(*event->GetProperty("EndTime")).GetString(), "tm.1.30.0");
    // A piece with "=" becomes a property of that name, so dir=/mnt/b gives "dir". A piece without
    // one, such as -full, becomes a property with the value 1.
    EXPECT_STREQ(event->GetProperty("dir")->GetString(), "/mnt/b");
    EXPECT_EQ(event->GetProperty("-full")->GetInt(), 1);
    EXPECT_TRUE(event->GetProperty("missing")->IsEmpty());
    // An unknown entry of a known job is a null answer, not an exception; only an unusable job
    // name throws.
    EXPECT_TRUE(Run("GetEvent", {TextValue("backup"), TextValue("other")})->IsEmpty());

    // The value of -e is the time from start to end in seconds, with a day added when the end is
    // earlier: 9:30 to 9:00 is 23.5 hours, 84600. Equal times give 0, not a whole day. An end of
    // 24:00 still counts, 23 hours after 1:00, while 25:00 is dropped: the entry is registered
    // without -e.
    const struct {
        HValue start, end;
        const char* arguments;
    } limits[] = {
        {TimeOf(9, 0), TimeOf(9, 30), "-e 1800"},
        {TimeOf(9, 30), TimeOf(9, 0), "-e 84600"},
        {TimeOf(9, 0), TimeOf(9, 0), "-e 0"},
        {TimeOf(1, 0), HValue().SetTime(HTime{24, 0, 0, 0}), "-e 82800"},
        {TimeOf(1, 0), HValue().SetTime(HTime{25, 0, 0, 0}), ""},
    };
    // The same entry name is registered each time, so a later registration replaces the arguments
    // of the one before.
    for (const auto& l : limits) {
        EXPECT_EQ(Run("RegisterEvent", {TextValue("cleanup"), TextValue("night"), IntegerValue(-1), l.start, l.end}),
                  &GetTrueValue());
        EXPECT_EQ(Stored("cleanup", "event:night", "arguments"), l.arguments) << l.arguments;
        // Weekday -1 means no fixed weekday and is stored as "*".
        EXPECT_EQ(Stored("cleanup", "event:night", "week"), "*");
    }
    // An unusable start is refused, unlike the unusable end above, which only loses its -e.
    EXPECT_EQ(ThrownCode<HQVException>([&] {
                  Run("RegisterEvent", {TextValue("cleanup"), TextValue("night"), IntegerValue(-1),
                                        HValue().SetTime(HTime{9, 60, 0, 0}), TimeOf(10, 0)});
              }),
              14142)
        << "an unusable start time";
    EXPECT_EQ(ThrownCode<HQVException>([&] {
                  Run("RegisterEvent",
                      {TextValue("cleanup"), TextValue("night"), IntegerValue(9), TimeOf(9, 0), TimeOf(10, 0)});
              }),
              14142)
        << "a weekday outside 0-6";

    // Settings belong to the job and lie in the section "resource", apart from the "event:"
    // sections, so removing an entry leaves them alone.
    Run("SetEventResource", {TextValue("backup"), TextValue("resultMail.subject"), TextValue("done")});
    EXPECT_EQ(Run("UnregisterEvent", {TextValue("backup"), TextValue("backup")}), &GetTrueValue());
    EXPECT_EQ(Stored("backup", "event:backup", "hour"), "(none)");
    EXPECT_EQ(Stored("backup", "resource", "resultMail.subject"), "done") << "the job's settings stay";
    // Removing an entry that was never registered also succeeds, so a caller may repeat the
    // removal.
    EXPECT_EQ(Run("UnregisterEvent", {TextValue("backup"), TextValue("never")}), &GetTrueValue());
}

// Follows one edit from BeginEditEvent to EndEditEvent: the changes collect in a buffer, reads of
// the open job see them, and the file changes only when the same job is ended.
TEST_F(SchedService, EditingOneEntryAtATime)
{
    const HValue backup = TextValue("backup"), cleanup = TextValue("cleanup");
    Run("RegisterEvent", {backup, backup, IntegerValue(-1), TimeOf(2, 0), TimeOf(3, 0)});
    EXPECT_EQ(Run("BeginEditEvent", {backup}), &GetTrueValue());
    EXPECT_TRUE(Run("BeginEditEvent", {cleanup})->IsEmpty()) << "one entry open at a time";
    // Parameters can be set only on the job that is open; for another job the answer is null and
    // nothing is kept.
    EXPECT_TRUE(Run("SetEventParameter", {cleanup, TextValue("k"), TextValue("v")})->IsEmpty());
    EXPECT_EQ(Run("SetEventParameter", {backup, TextValue("target"), TextValue("/mnt/b")}), &GetTrueValue());
    EXPECT_EQ(Run("SetEventResource", {backup, TextValue("resultMail.to"), TextValue("a@example.jp")}),
              &GetTrueValue());
    // The open entry answers from its buffer; the file has nothing yet.
    EXPECT_STREQ(Run("GetEventParameter", {backup, TextValue("target")})->GetString(), "/mnt/b");
    EXPECT_STREQ(Run("GetEventResource", {backup, TextValue("resultMail.to")})->GetString(), "a@example.jp");
    EXPECT_EQ(Stored("backup", "event:backup", "target"), "(none)");
    EXPECT_TRUE(Run("EndEditEvent", {cleanup})->IsEmpty());
    EXPECT_EQ(Stored("backup", "event:backup", "target"), "(none)") << "another entry's end saves nothing";
    // The open job is matched without regard to letter case, and the result is saved to
    // backup.ini, not to a second file.
    EXPECT_EQ(Run("EndEditEvent", {TextValue("BACKUP")}), &GetTrueValue());
    EXPECT_EQ(Stored("backup", "event:backup", "target"), "/mnt/b");
    EXPECT_EQ(Stored("backup", "resource", "resultMail.to"), "a@example.jp");
    // Saving the edit keeps the fields that it did not touch, here the hour from RegisterEvent.
    EXPECT_EQ(Stored("backup", "event:backup", "hour"), "2");
    // The edit is already closed, so a second end finds nothing to save and answers null.
    EXPECT_TRUE(Run("EndEditEvent", {backup})->IsEmpty());

    // Not open: each change is saved at once; an empty value removes.
    Run("SetEventResource", {backup, TextValue("resultMail.to"), TextValue("")});
    EXPECT_EQ(Stored("backup", "resource", "resultMail.to"), "(none)");
    EXPECT_TRUE(Run("GetEventResource", {backup, TextValue("resultMail.to")})->IsEmpty());
    // With no edit open the parameter is read from the file, where the ended edit put it.
    EXPECT_STREQ(Run("GetEventParameter", {backup, TextValue("target")})->GetString(), "/mnt/b");

    // The two sides of the limit: 100 characters are stored, 101 are refused with 10201.
    const std::string longest(100, 'a'), tooLong(101, 'a');
    EXPECT_EQ(Run("SetEventResource", {backup, TextValue("resultMail.to"), TextValue(longest.c_str())}),
              &GetTrueValue());
    // The limit applies to the key in other letter cases too, so spelling it in capitals is no way
    // round it.
    for (const char* key : {"resultMail.to", "RESULTMAIL.TO"}) {
        EXPECT_EQ(ThrownCode<HServerException>(
                      [&] { Run("SetEventResource", {backup, TextValue(key), TextValue(tooLong.c_str())}); }),
                  10201)
            << key;
    }
    // The refused calls leave the earlier 100-character value in place. The capital spelling gives
    // "(none)" in the next check because the lookup in the file tells letter cases apart.
    EXPECT_EQ(Stored("backup", "resource", "resultMail.to"), longest);
    EXPECT_EQ(Stored("backup", "resource", "RESULTMAIL.TO"), "(none)");
    EXPECT_EQ(Run("SetEventResource", {backup, TextValue("note"), TextValue(tooLong.c_str())}), &GetTrueValue())
        << "only the result mail address is limited";
}

TEST_F(SchedService, HostileJobNamesReachNoOtherFile)
{
    // A file outside the entry folder that a name with ".." would reach,
    // with a template beside it so that only the name check stands between.
    fs::create_directories(scratch / "tx5/data/sched");
    // From tx5/data/sched/dynamic the name "../secret" would lead to this file. It is a
    // well-formed entry file, so a call that opened it would find a value to answer.
    std::ofstream(scratch / "tx5/data/sched/secret.ini") << "[event:x]\nhour=1\n[resource]\nk=secret\n";
    Template("../secret");
    // The same name would lead from the log folder to this log; the second lies one folder higher.
    std::ofstream(scratch / "tx5/log/sched/secret.log") << "secret log";
    std::ofstream(scratch / "tx5/log/secret.log") << "secret log";
    // Registering a real entry makes sure that the entry folder exists. Without it a path through
    // "dynamic/.." could not be opened, and the names would fail for want of a folder and not
    // because they were refused.
    Run("RegisterEvent", {TextValue("backup"), TextValue("backup"), IntegerValue(-1), TimeOf(2, 0), TimeOf(3, 0)});
    const std::set<std::string> before = Files();

    // Besides path separators and dots the list has the empty name, control characters, and
    // "back..up", which is refused although it holds no separator. "backup/../backup" is refused
    // even though it would lead back to a real job.
    const char* const names[] = {"../secret", "..", ".", "", "a/b", "a\\b", "/etc/passwd", "..\\secret",
                                 "back..up", "x\n", "x\r", "tab\there", "del\x7F", "backup/../backup"};
    for (const char* name : names) {
        const HValue job = TextValue(name);
        const std::string label = std::string("name \"") + name + "\"";
        // The refusals differ by method: reading, opening an edit and changing a setting throw
        // 14143, registering and unregistering throw 14142, and the remaining calls answer null.
        // Pages can tell them apart by code, so the codes are part of what is checked.
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("GetEvent", {job, TextValue("x")}); }), 14143) << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("GetEventResource", {job, TextValue("k")}); }), 14143) << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("GetEventParameter", {job, TextValue("hour")}); }), 14143)
            << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("BeginEditEvent", {job}); }), 14143) << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] {
                      Run("RegisterEvent", {job, TextValue("x"), IntegerValue(-1), TimeOf(1, 0), TimeOf(2, 0)});
                  }),
                  14142)
            << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("UnregisterEvent", {job, TextValue("x")}); }), 14142) << label;
        EXPECT_EQ(ThrownCode<HQVException>([&] { Run("SetEventResource", {job, TextValue("k"), TextValue("v")}); }),
                  14143)
            << label;
        // BeginEditEvent has just thrown, so no edit is open, and setting a parameter or ending
        // the edit has nothing to work on.
        EXPECT_TRUE(Run("SetEventParameter", {job, TextValue("k"), TextValue("v")})->IsEmpty()) << label;
        EXPECT_TRUE(Run("EndEditEvent", {job})->IsEmpty()) << label;
        EXPECT_TRUE(Run("EventLogExists", {job})->IsEmpty()) << label;
        // A fresh capture for each name, so text written for one name is not blamed on the next.
        CapturedOutput output;
        EXPECT_TRUE(Run("ExportEventLog", {job})->IsEmpty()) << label;
        EXPECT_EQ(output.Text(), "") << label;
    }
    EXPECT_EQ(Files(), before) << "nothing was made, changed or removed";
    // The listing compares names only, so the contents are read back as well.
    std::ifstream secret(scratch / "tx5/data/sched/secret.ini");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(secret), {}), "[event:x]\nhour=1\n[resource]\nk=secret\n");
    // A plain name without a template opens no file either.
    EXPECT_EQ(ThrownCode<HQVException>([&] { Run("GetEvent", {TextValue("secret"), TextValue("x")}); }), 14143);
}

TEST_F(SchedService, TheJobsLogIsSentAsItIs)
{
    EXPECT_TRUE(Run("EventLogExists", {TextValue("backup")})->IsEmpty());
    std::string bytes;
    // The lines come to 31890 bytes, enough to show a log cut short or sent with pieces out of
    // order, since each line carries its own number.
    for (int i = 0; i < 3000; ++i)
        bytes += "line " + std::to_string(i) + "\r\n";
    // The length is given because a plain C string would end at the zero byte. The two bytes show
    // whether the log is treated as text on its way out.
    bytes += std::string("\0\xFF", 2);
    std::ofstream(scratch / "tx5/log/sched/dynamic/backup.log", std::ios::binary) << bytes;
    EXPECT_EQ(Run("EventLogExists", {TextValue("backup")}), &GetTrueValue());

    // Standard output goes to a file while the log is sent.
    const fs::path sent = scratch / "sent";
    // Flushed first, so that output already waiting in the buffer goes to the old destination and
    // not into the file that is compared.
    std::fflush(stdout);
    // Keeps a second descriptor of the real standard output, which freopen is about to replace.
    const int saved = dup(fileno(stdout));
    ASSERT_NE(std::freopen(sent.c_str(), "wb", stdout), nullptr);
    const HValue* answer;
    {
        CapturedOutput output;
        answer = Run("ExportEventLog", {TextValue("backup")});
    }
    // The buffered rest of the log has to reach the file before the descriptor is switched back;
    // otherwise its end would go to the real output and the comparison would fail.
    std::fflush(stdout);
    dup2(saved, fileno(stdout));
    close(saved);
    // Checked only now that standard output is restored, so that a failure message is not written
    // into the sent file.
    EXPECT_EQ(answer, &GetTrueValue());
    std::ifstream file(sent, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), bytes);
    EXPECT_TRUE(Run("ExportEventLog", {TextValue("cleanup")})->IsEmpty()) << "no log yet";
}

TEST_F(SchedService, ABackupFolderLiesOutsideTheDataAndFileFolders)
{
    const std::string root = scratch.Path();
    fs::create_directories(scratch / "tx5/data");
    fs::create_directories(scratch / "tx5/file");
    // A second way into the data folder whose text does not mention it, so comparing path texts
    // alone would not notice.
    fs::create_directory_symlink(scratch / "tx5/data", scratch / "link");
    // Paths are compared after "." and "..", links and a trailing slash are resolved, and by whole
    // folder names: tx5/database is valid although it begins like tx5/data. The scratch root is
    // valid too, since it contains the data folder but does not lie in it. Relative paths, the
    // empty text and a drive letter are refused. The folder need not exist.
    const struct {
        std::string folder;
        bool valid;
    } cases[] = {
        {root + "/tx5/data", false},
        {root + "/tx5/data/", false},
        {root + "/tx5/data/backup", false},
        {root + "/tx5/file/x/y", false},
        {root + "/tx5/./data", false},
        {root + "/tx5/other/../data", false},
        {root + "/link/backup", false},
        {"backup", false},
        {"tx5/data", false},
        {"", false},
        {"C:/backup", false},
        {root + "/backup", true},
        {root + "/tx5/database", true},
        {root, true},
        {"/mnt/backup", true},
    };
    for (const auto& c : cases) {
        if (c.valid)
            EXPECT_EQ(Run("IsValidBackupDir", {TextValue(c.folder.c_str())}), &GetTrueValue()) << c.folder;
        else
            EXPECT_EQ(ThrownCode<HQVException>([&] { Run("IsValidBackupDir", {TextValue(c.folder.c_str())}); }),
                      14141)
                << c.folder;
    }
}

// Each method is called as a guest, as an ordinary user, and as an administrator without a posted
// form; the stored state must be the same afterwards.
TEST_F(SchedService, OnlyTheAdministratorAndChangesOnlyFromAPostedForm)
{
    const HValue job = TextValue("backup");
    Run("RegisterEvent", {job, job, IntegerValue(-1), TimeOf(2, 0), TimeOf(3, 0)});
    const std::set<std::string> before = Files();
    const std::string stored = Stored("backup", "event:backup", "arguments");
    const struct {
        const char* name;
        std::vector<HValue> args;
        // True for the methods that write the entry file at once and so need a posted form.
        // BeginEditEvent and SetEventParameter are false because they work on the buffer; the form
        // is asked for when EndEditEvent saves it.
        bool change;
    } rows[] = {
        {"GetEvent", {job, job}, false},
        {"RegisterEvent", {job, job, IntegerValue(-1), TimeOf(4, 0), TimeOf(5, 0)}, true},
        {"UnregisterEvent", {job, job}, true},
        {"SetEventResource", {job, TextValue("k"), TextValue("v")}, true},
        {"GetEventResource", {job, TextValue("k")}, false},
        {"BeginEditEvent", {job}, false},
        {"GetEventParameter", {job, TextValue("hour")}, false},
        {"SetEventParameter", {job, TextValue("k"), TextValue("v")}, false},
        {"ExportEventLog", {job}, false},
        {"EventLogExists", {job}, false},
        {"IsValidBackupDir", {TextValue("/mnt/backup")}, false},
    };
    for (const auto& row : rows) {
        CommandArgs args(row.args);
        // The refusals come in a fixed order: no session gives 10102, a session without
        // administrator rights gives 10104, and only after both does the form count.
        system.loggedIn = false;
        EXPECT_EQ(ThrownCode<HServerException>([&] { command.Call(row.name, args); }), 10102) << row.name;
        system.loggedIn = true;
        system.admin = false;
        EXPECT_EQ(ThrownCode<HServerException>([&] { command.Call(row.name, args); }), 10104) << row.name;
        system.admin = true;
        system.formPost = false;
        // -1 stands for a call that threw nothing, so the reading methods have to run without a
        // posted form.
        const int code = ThrownCode<HServerException>([&] { command.Call(row.name, args); });
        EXPECT_EQ(code, row.change ? 14011 : -1) << row.name;
        // All three flags are allowed again before the next row, which then changes one at a time
        // from the same start.
        system.formPost = true;
    }
    // The edit opened above ends only from a posted form.
    system.formPost = false;
    // The refusal comes before the buffered parameter k is saved, so the entry file stays as it
    // was registered.
    EXPECT_EQ(ThrownCode<HServerException>([&] { Run("EndEditEvent", {job}); }), 14011);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Stored("backup", "event:backup", "arguments"), stored);
}

} // namespace
