// The system object of the product's server: debug.ini's [System] settings,
// the data folders, and the end-of-request commit, which writes the stores
// first and touches files only after every store has committed. Commit runs
// happen in forked children, since the final commit phase lasts for the
// rest of a process; the parent reads the outcome from the files.
#include "QV/system/root/HQVDataSystemLayer.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "FileSizeLimit.h"
#include "PythonReference.h"
#include "QV/program/HQVServer.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/schedule/HTimeCardStatusFileManager.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/strings/HStringArray.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDistDatabaseManager.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

// Checks the system object, from single settings up to complete requests whose effects land in
// store files, stored files and a raw response. Tests that commit pass their changes to
// RunRequest, which builds a server in a child process, applies them, commits, closes and leaves
// the error code in a file. The parent then opens the stores afresh and looks for the "Mark"
// property the change left. Tests that need no final commit create the server in their own
// process, and those that move the clock set it back at the end.
HValue Text(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

class SystemObject : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"tx5/data", "tx5/file", "tx5/tmp"})
            std::filesystem::create_directories(scratch / folder);
        SetUserDirectory((scratch.Path() + "/").c_str());
        SetDataFolderName("tx5/data");
    }
    // The user directory is process-wide and must not go on pointing into this test's scratch
    // folder.
    void TearDown() override { SetUserDirectory(nullptr); }

    // The tests create an HQVServer before calling this, and several cast the result to
    // HQVDataSystemLayer.
    HSystem& System() { return HSystem::GetInstance(); }

    // A store file of the data folder whose root holds one child of the
    // store's own name.
    void MakeStore(const char* name, const char* file)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / ("tx5/data/" + std::string(file))).c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject(name, store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        // Closed in the parent before a request runs, so the child opens a file that nobody else
        // holds.
        ASSERT_TRUE(store.Close(nullptr));
    }
    // The "Mark" property of the named root child; -1 when it has none.
    int Mark(const char* name, const char* file)
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        // EXPECT is used because a fatal ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(store.Open((scratch / ("tx5/data/" + std::string(file))).c_str(), 1, &error, 0, nullptr));
        HObject* child = store.GetObject(name);
        const HValue* mark = child ? child->GetProperty("Mark") : nullptr;
        // A child without the property and a store without the child both give -1, so tests use
        // other numbers as marks.
        const int result = mark && mark->GetTag() == HValue::kInteger ? mark->GetInt() : -1;
        store.Close(nullptr);
        return result;
    }

    // One request in a child process: the server and its system object,
    // the changes made by change, then the commit and close of a finished
    // request. The server error the commit threw (0 when none), which the
    // child leaves in a file since an exit code is only 8 bits; -1 when the
    // child did not finish.
    int RunRequest(int method, const std::function<void(HQVDataSystemLayer&)>& change, rlim_t fileSizeLimit = 0)
    {
        auto request = [&] {
            HBasicString<> transaction;
            transaction.Format("%s/tx5/data/transaction", scratch.Path().c_str());
            // The shared transaction's file is set up before the server exists, since stores
            // opened by the change may already join it.
            SetUpTransactionStore(transaction.GetText(), nullptr);
            HQVServer server;
            server.SetRequestMethod(method);
            auto& system = dynamic_cast<HQVDataSystemLayer&>(HSystem::GetInstance());
            int code = 0;
            try {
                // When the change throws, the final phase and the commit are both skipped and only
                // the closes below run. ARequestThatFailsLeavesEveryStoreAsItWas depends on this.
                change(system);
                SetFinalPhase();
                server.Commit();
            } catch (const HServerException& error) {
                code = error.GetCode();
            }
            // Closing happens after success and failure alike, so a failed request also gives up
            // its stores before the child ends.
            server.Close();
            DiscardTemporaryDatabase();
            // The code is only a few characters long and therefore fits even under the 512-byte
            // file limit that one test sets.
            std::ofstream(scratch / "code") << code;
            return 0;
        };
        std::filesystem::remove(scratch / "code");
        // Written ahead of the child, so a child that ends without storing its code is read as -1
        // and not as success.
        std::ofstream(scratch / "code") << -1;
        // A limit of 0 means no limit here. The limit applies in the child, so the parent can
        // still write files afterwards.
        if (RunWithFileSizeLimit(fileSizeLimit ? fileSizeLimit : RLIM_INFINITY, request) != 0)
            return -1;
        int code = -1;
        std::ifstream(scratch / "code") >> code;
        return code;
    }

    ScratchDirectory scratch;
};

void SetMark(HQVDataSystemLayer& system, const char* name, int mark)
{
    // The lookup opens the store on demand, so any change of mode has to be made before this call.
    HObject* child = system.GetObject(name);
    ASSERT_NE(child, nullptr) << name;
    child->SetProperty("Mark", mark);
}

} // namespace

TEST_F(SystemObject, MinimumDiskFreeSpaceOnlyRaisesTheFloor)
{
    // The floor is 10 * 1048576 = 10485760 bytes. "5MB" is 5242880 and stays at the floor, "11 MB"
    // gives 11534336, and "20000KB" gives 20000 * 1024 = 20480000. "3GB" is 3221225472, too large
    // for int32_t, and is reported as -1. An unknown suffix counts as no unit, so "10485761x" is
    // one byte above the floor.
    struct Case {
        const char* setting;
        int32_t minimum;
    } cases[] = {
        {"5MB", 10485760},         {"11 MB", 11534336},        {"11mb", 11534336}, {"1.5GB", 1610612736},
        {"20000000", 20000000},    {"20000KB", 20480000},      {"3GB", -1},        {"junk", 10485760},
        {"10485761x", 10485761},
    };
    for (const Case& c : cases) {
        // Each row gets a new server because the setting only raises the value; "junk" would
        // otherwise still show the 20480000 of an earlier row.
        HQVServer server;
        EXPECT_EQ(System().SetSetting("MinimumDiskFreeSpace", Text(c.setting)), 1) << c.setting;
        EXPECT_EQ(System().GetMinimumDiskFreeSpace(), c.minimum) << c.setting;
    }
}

TEST_F(SystemObject, DebugFlagsNeedTheExactValueOneAndAreNotConsumed)
{
    HQVServer server;
    EXPECT_EQ(System().SetSetting("YUIDebug", Text("yes")), 0);
    // The name matches in any case, but the value must be exactly "1". The answer is 0 even though
    // the flag is set, so the return value does not tell whether a debug flag was recognised.
    EXPECT_EQ(System().SetSetting("jquerydebug", Text("1")), 0);
    EXPECT_EQ(System().SetSetting("Unknown", Text("1")), 0);
    EXPECT_EQ(System().GetProperty("YUIDebug")->GetInt(), 0);
    EXPECT_EQ(System().GetProperty("JQueryDebug")->GetInt(), 1);
    EXPECT_TRUE(System().IsDebugFlag(HSystem::kJQueryDebug));
    // An unknown property gives a value with the empty tag, not a null pointer, so the result can
    // be used directly.
    EXPECT_EQ(System().GetProperty("NoSuchProperty")->GetTag(), HValue::kEmpty);
}

TEST_F(SystemObject, TimeStampSettingMovesTheRequestTimeAndTheClock)
{
    HQVServer server;
    HDateTime moment = HDateTime::None();
    ASSERT_TRUE(moment.Set(2024, 2, 29, 13, 45, 10, 0));
    HValue value;
    EXPECT_EQ(System().SetSetting("TimeStamp", value.SetDateTime(moment)), 1);
    EXPECT_EQ(System().GetRequestTime(), moment.GetTimeT());
    // The clock runs on from the moment that was set, hence the two seconds of tolerance.
    EXPECT_LE(GetNow() - moment.GetTimeT(), 2);

    HTime noon = HTime::None();
    ASSERT_TRUE(noon.Set(12, 0, 0, 0));
    // A time without a date replaces only the time of the moment set before: 29 February 2024,
    // 13:45:10 becomes 12:00:00 on the same day.
    EXPECT_EQ(System().SetSetting("TimeStamp", value.SetTime(noon)), 1);
    HDateTime expected = moment;
    expected.time = noon;
    EXPECT_EQ(System().GetRequestTime(), expected.GetTimeT());
    EXPECT_EQ(System().GetProperty("TimeStamp")->GetTimeStamp(), expected.GetTimeT());

    // Text that is no time is refused with 0 and leaves the earlier request time in force.
    EXPECT_EQ(System().SetSetting("TimeStamp", Text("soon")), 0);
    EXPECT_EQ(System().GetRequestTime(), expected.GetTimeT());
    // Puts the process's clock back, as later tests in the same process read it too.
    SetNow(0);
}

TEST_F(SystemObject, DataFoldersFollowTheUserFolder)
{
    HQVServer server;
    // Indexes on either side of the valid range give null.
    EXPECT_EQ(System().GetDataSubdirectory(8), nullptr);
    EXPECT_EQ(System().GetDataSubdirectory(-1), nullptr);
    // With or without a final slash, the user folder and the data folder end up joined by exactly
    // one.
    SetUserDirectory("/srv/a/");
    EXPECT_STREQ(System().GetFileDirectory(), "/srv/a/tx5/file");
    EXPECT_STREQ(System().GetTempDirectory(), "/srv/a/tx5/tmp");
    // A change of the user folder reaches every folder, also those read before.
    SetUserDirectory("/srv/b");
    EXPECT_STREQ(System().GetTempDirectory(), "/srv/b/tx5/tmp");
    EXPECT_STREQ(System().GetFileDirectory(), "/srv/b/tx5/file");
    // A final backslash also counts as a separator, so no slash is added after it; the part that
    // is appended keeps its forward slash.
    SetUserDirectory("C:\\srv\\c\\");
    EXPECT_STREQ(System().GetDustDirectory(), "C:\\srv\\c\\tx5/dust");
}

TEST_F(SystemObject, StoresOpenOnDemandInTheModeOfTheRequest)
{
    MakeStore("Calendar", "calendar.odbx");
    HQVServer server;
    auto& system = dynamic_cast<HQVDataSystemLayer&>(System());
    // Set before the first lookup, because a store takes its mode from the request when it opens.
    server.SetRequestMethod(HServer::kGet);
    ASSERT_NE(system.GetObject("calendar"), nullptr);
    EXPECT_EQ(system.GetStore("CALENDAR")->GetOpenMode(), HDatabase::kReadOnly);
    // Its mode is fixed while it is open.
    EXPECT_EQ(system.SetStoreMode("Calendar", HGeneralSystemLayer::kWriteMode), 0);
    // A store without file is no error, and names it for the error page.
    EXPECT_EQ(system.GetObject("Forum"), nullptr);
    // The file name is passed on through the request arguments, where the error page can read it.
    EXPECT_NE(std::string(GetRequestArgs().GetValue("ODBName").GetString()).find("forum.odbx"), std::string::npos);
    // The personal store belongs to a logged-in user only.
    EXPECT_EQ(system.GetObject("Personal"), nullptr);
    // The addresses are compared: this name leads to the message manager's own catalogue, not to a
    // second store on the same file.
    EXPECT_EQ(system.GetStore("MessageMgr"), &system.GetMessageManager().GetCatalogue());
    EXPECT_EQ(system.GetStore("Nowhere"), nullptr);
    // Nothing can be created in a store that was opened read-only, and the answer is null instead
    // of an exception.
    EXPECT_EQ(system.CreateObject("Object", "calendar"), nullptr);
    system.Close();
}

// The numbered message files through the system object: a POST writes a
// message into the file chosen for it and the commit at the end of the
// request keeps it; a later request that switched "Message" to reading, or
// every store but "Personal" ("rall", SOAP, JSON API), finds it there in a
// file opened for reading only, even as a POST.
TEST_F(SystemObject, MessageFilesAreCommittedAndFollowTheMessageStoreMode)
{
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [](HQVDataSystemLayer&) {
                             // Each request runs in its own process, so the message classes are
                             // registered again in every callback before a message is made or
                             // read.
                             RegisterMessageClasses();
                             int32_t dbid = 0;
                             // The call chooses the message file and gives back its number through
                             // dbid. The new message is created under that tree but becomes part
                             // of it only with the Add below.
                             HObject* messages = GetNewMessageTree(dbid);
                             HPersist* message = CreateObjectByClassName("Message", messages);
                             message->SetProperty("Subject", "kept");
                             InterfaceOf<HCollection>(messages)->Add(message);
                         }),
              0);
    const struct {
        const char* what;
        void (*readOnly)(HQVDataSystemLayer&);
    } switches[] = {
        {"Message", [](HQVDataSystemLayer& system) { system.SetStoreMode("Message", HGeneralSystemLayer::kReadMode); }},
        {"all but Personal", [](HQVDataSystemLayer& system) { system.SetReadOnlyExceptPersonal(); }},
    };
    // The check's failure is the code: 900 plus the messages found. A POST
    // would open the files for writing, but the stores were switched.
    for (const auto& readOnly : switches) {
        // The method is POST on purpose: it would open the files for writing, so a read-only file
        // can only come from the switch.
        EXPECT_EQ(RunRequest(HServer::kPost,
                             [&](HQVDataSystemLayer& system) {
                                 RegisterMessageClasses();
                                 // Switched before the first message file is opened, as an open
                                 // file keeps its mode.
                                 readOnly.readOnly(system);
                                 int found = 0;
                                 // Numbers start at 1, and those without a database or without a
                                 // message collection are passed over.
                                 for (int32_t dbid = 1; dbid <= GetMessageDatabaseMax(); ++dbid) {
                                     HObject* root = FindMessageDatabase(dbid);
                                     auto* messages = InterfaceOf<HCollection>(
                                         root ? root->GetObject("PrivateMessages") : nullptr);
                                     if (!messages)
                                         continue;
                                     found += messages->GetCount();
                                     HDatabaseFileInfo* file =
                                         system.GetMessageManager().FindFile(HValue().SetInt(dbid));
                                     // Code 899 stands apart from the codes for a wrong count, so
                                     // the failure itself says which check did not hold.
                                     if (file->GetOpenMode() != HDatabase::kReadOnly)
                                         HTHROW(HServerException, 899);
                                 }
                                 // With no message the code is 900, with two it is 902; exactly
                                 // one message gives 0.
                                 if (found != 1)
                                     HTHROW(HServerException, 900 + found);
                             }),
                  0)
            << readOnly.what;
    }
}

TEST_F(SystemObject, MissingLogStoreIsCreated)
{
    // No store file is made beforehand. The log store is created when it is asked for, while a
    // store such as "Forum" gives null in that case.
    EXPECT_EQ(RunRequest(HServer::kPost, [](HQVDataSystemLayer& system) { SetMark(system, "Syslog", 3); }), 0);
    EXPECT_EQ(Mark("Syslog", "syslog.odbx"), 3);
    // The root and its one child, in a file that SQLite itself finds sound.
    EXPECT_EQ(RunPythonReference("store_rows.py", scratch / "tx5/data/syslog.odbx"), "ok 2\n");
}

TEST_F(SystemObject, CommitWritesEveryStoreAndThenRunsTheFileActions)
{
    MakeStore("Calendar", "calendar.odbx");
    MakeStore("Cabinet", "cabinet.odbx");
    scratch.Write("tx5/file/a", "alpha");
    const std::string source = scratch / "tx5/file/a";
    // The folder "x" does not exist yet, so the copy has to create it as well.
    const std::string target = scratch / "tx5/file/x/b";
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [&](HQVDataSystemLayer& system) {
                             SetMark(system, "Calendar", 1);
                             SetMark(system, "Cabinet", 2);
                             // Only queued at this point; the copy itself happens at the end of
                             // the request, once both stores have committed.
                             system.GetFileActions().QueueFileCopy(source.c_str(), target.c_str());
                         }),
              0);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), 1);
    EXPECT_EQ(Mark("Cabinet", "cabinet.odbx"), 2);
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(SystemObject, AFailedCommitWritesNoStoreAndTouchesNoFile)
{
    MakeStore("Calendar", "calendar.odbx");
    MakeStore("Cabinet", "cabinet.odbx");
    scratch.Write("tx5/file/a", "alpha");
    const std::string source = scratch / "tx5/file/a";
    // The same changes are used for both failures, so each one has two stores and one file that
    // must stay untouched.
    auto change = [&](HQVDataSystemLayer& system) {
        SetMark(system, "Calendar", 1);
        SetMark(system, "Cabinet", 2);
        system.GetFileActions().QueueFileRemove(source.c_str());
    };
    // Too little free space: nothing is written at all.
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [&](HQVDataSystemLayer& system) {
                             change(system);
                             // The amount is about 1.07e18 bytes, more than the disk has free, so
                             // the commit stops with 103 before it writes a store.
                             system.SetSetting("MinimumDiskFreeSpace", Text("1000000000GB"));
                         }),
              103);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), -1);
    EXPECT_EQ(Mark("Cabinet", "cabinet.odbx"), -1);
    EXPECT_TRUE(std::filesystem::exists(source));

    // A store that cannot be written (the file system refuses to grow any
    // file): the shared transaction of both stores is rolled back.
    EXPECT_EQ(RunRequest(HServer::kPost, change, 512), 403);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), -1);
    EXPECT_EQ(Mark("Cabinet", "cabinet.odbx"), -1);
    EXPECT_TRUE(std::filesystem::exists(source));
}

// The time card's and the presence board's status files are written after
// the stores commit, and not at all when the commit fails.
TEST_F(SystemObject, StatusFilesAreWrittenOnlyByACommit)
{
    MakeStore("Calendar", "calendar.odbx");
    // One store change and two status files are prepared together, so a run shows whether all of
    // them wait for the commit.
    auto stamp = [](HQVDataSystemLayer& system) {
        SetMark(system, "Calendar", 1);
        HDate date{};
        date.Set(2023, 3, 9);
        HTime time{};
        time.Set(9, 0, 0, 0);
        HTimeCardStatusFileManager::GetInstance().StampTimeCardFile(7, "PIn", date, time, 4);
        HWhereStatusFileManager::GetInstance().SetWhereStatusFile(7, HDateTime{date, time}, "PIn");
    };
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [&](HQVDataSystemLayer& system) {
                             stamp(system);
                             system.SetSetting("MinimumDiskFreeSpace", Text("1000000000GB"));
                         }),
              103);
    // Not even the user's folder is there, so the status managers create nothing before the commit
    // has succeeded.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/TimeCard/7"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Where/7"));

    EXPECT_EQ(RunRequest(HServer::kPost, stamp), 0);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), 1);
    // The names come from the stamped moment: the time card's goes down to the minute,
    // 202303090900, and the presence board's to the second, 20230309090000. Both end in ".01".
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/TimeCard/7/202303090900.01"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/Where/7/20230309090000.01"));
}

TEST_F(SystemObject, AReadOnlyRequestWritesNoStoreButRunsTheFileActions)
{
    MakeStore("Calendar", "calendar.odbx");
    scratch.Write("tx5/file/a", "alpha");
    const std::string source = scratch / "tx5/file/a";
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [&](HQVDataSystemLayer& system) {
                             // Comes before SetMark, since the store would otherwise open for
                             // writing as in any POST.
                             system.SetReadOnly(true);
                             SetMark(system, "Calendar", 1);
                             system.GetFileActions().QueueFileRemove(source.c_str());
                         }),
              0);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), -1);
    // File actions do not depend on a store being written: the request ends with 0 and the queued
    // removal is carried out.
    EXPECT_FALSE(std::filesystem::exists(source));
}

namespace {

// The iPhone string in the type table names Safari too, yet gets text/html unchanged, so the word
// "Safari" alone does not decide the treatment.
constexpr const char* kDesktopSafari = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 "
                                       "(KHTML, like Gecko) Version/17.0 Safari/605.1.15";

// Sending a stored file in a child whose standard output is a file; the
// response is then read by Python's email parser.
class StoredFileSending : public SystemObject {
protected:
    // The code stays -1 until it is read from the child, and response stays empty when the output
    // is no readable response. The raw bytes are kept for checks on exact output.
    struct Sent {
        int code = -1;
        picojson::object response;
        std::string raw;
    };

    Sent Send(const char* userAgent, const std::function<void(HSystem&)>& send)
    {
        const std::string output = scratch / "response";
        const int exit = RunWithFileSizeLimit(RLIM_INFINITY, [&] {
            // Set or cleared in the child, so the parent's environment and the next call are not
            // affected.
            if (userAgent)
                setenv("HTTP_USER_AGENT", userAgent, 1);
            else
                unsetenv("HTTP_USER_AGENT");
            // O_TRUNC drops the response of an earlier Send in the same test.
            const int descriptor = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            // Standard output is redirected before the server is created, so the file receives
            // whatever the server writes from its start on.
            if (descriptor < 0 || dup2(descriptor, 1) < 0)
                return 1;
            HQVServer server;
            int code = 0;
            try {
                send(HSystem::GetInstance());
            } catch (const HServerException& error) {
                code = error.GetCode();
            }
            // Output still held in the stdio buffer has to reach the file before the child ends,
            // as the parent reads the file next.
            std::fflush(stdout);
            std::ofstream(scratch / "code") << code;
            return 0;
        });
        Sent sent;
        EXPECT_EQ(exit, 0);
        std::ifstream(scratch / "code") >> sent.code;
        std::ifstream file(output, std::ios::binary);
        sent.raw.assign(std::istreambuf_iterator<char>(file), {});
        picojson::value value;
        picojson::parse(value, RunPythonReference("sent_file.py", sent.raw));
        // For anything but a JSON object the map stays empty, and a later at() throws instead of
        // comparing with a made-up value.
        if (value.is<picojson::object>())
            sent.response = value.get<picojson::object>();
        return sent;
    }
    static std::string Header(const Sent& sent, const std::string& name)
    {
        // The first header with exactly this spelling is taken. A response without it gives
        // "(none)", which a test can compare like any other text.
        for (const picojson::value& header : sent.response.at("headers").get<picojson::array>()) {
            const picojson::array& pair = header.get<picojson::array>();
            if (pair[0].get<std::string>() == name)
                return pair[1].get<std::string>();
        }
        return "(none)";
    }
    void WriteStored(const std::string& name, const std::string& bytes)
    {
        // The path may have several levels, and all of its folders must exist before the file is
        // written.
        std::filesystem::create_directories(std::filesystem::path(scratch / name).parent_path());
        scratch.Write(name, bytes);
    }
    static void SendParts(HSystem& system, const char* type, const char* subtype,
                          std::initializer_list<const char*> parts, const char* fileName, const char* disposition,
                          int checkType)
    {
        HStringArray array;
        for (const char* part : parts)
            array.Append(part, -1);
        system.SendStoredFile(type, subtype, array, fileName, disposition, checkType);
    }
};

} // namespace

TEST_F(StoredFileSending, TheFileIsTheWholeResponse)
{
    WriteStored("tx5/file/Mail/5/7", "hello");
    const Sent sent = Send(nullptr, [](HSystem& system) {
        // The parts are joined below the file folder, here to Mail/5/7. The name offered to the
        // browser is separate and contains a character of three UTF-8 bytes.
        SendParts(system, "text", "plain", {"Mail", "5", "7"}, "\xE8\xAD\xB0 minutes.txt", "inline", 0);
    });
    // Stops the test here, since the lookups below need a response that could be parsed.
    ASSERT_EQ(sent.code, 0) << sent.raw;
    EXPECT_EQ(Header(sent, "X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(Header(sent, "Cache-Control"), "no-cache");
    EXPECT_EQ(Header(sent, "Content-Type"), "text/plain;");
    EXPECT_EQ(Header(sent, "Content-Length"), "5");
    // Only the start is compared; the encoded name after it is decoded by the Python parser and
    // checked as "filename" on the next line.
    EXPECT_EQ(Header(sent, "Content-Disposition").rfind("inline; filename*=UTF-8''", 0), 0u);
    EXPECT_EQ(sent.response.at("filename").get<std::string>(), "\xE8\xAD\xB0 minutes.txt");
    EXPECT_EQ(sent.response.at("body").get<std::string>(), "hello");
}

TEST_F(StoredFileSending, TypesThatBrowsersMustNotShow)
{
    WriteStored("tx5/file/Doc/1", "x");
    // For a desktop Safari, checkType 1 lets the PNG through with its spelling kept, while 0 turns
    // it into application/octet-stream. HTML is replaced there with either value. Without a user
    // agent image/jpeg passes, but the cross-domain policy type does not.
    struct Case {
        const char* userAgent;
        const char* type;
        const char* subtype;
        int checkType;
        const char* sent;
    } cases[] = {
        {kDesktopSafari, "text", "html", 0, "application/octet-stream;"},
        {kDesktopSafari, "text", "html", 1, "application/octet-stream;"},
        {kDesktopSafari, "image", "PNG", 1, "image/PNG;"},
        {kDesktopSafari, "image", "png", 0, "application/octet-stream;"},
        {"Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
         "Version/17.0 Mobile/15E148 Safari/604.1",
         "text", "html", 0, "text/html;"},
        {nullptr, "text", "x-cross-domain-policy", 0, "application/octet-stream;"},
        {nullptr, "image", "jpeg", 0, "image/jpeg;"},
    };
    for (const Case& c : cases) {
        const Sent sent = Send(c.userAgent, [&](HSystem& system) {
            SendParts(system, c.type, c.subtype, {"Doc", "1"}, "d", "", c.checkType);
        });
        EXPECT_EQ(Header(sent, "Content-Type"), c.sent) << c.type << "/" << c.subtype;
        // With an empty disposition the file goes out as an attachment, in every row.
        EXPECT_EQ(Header(sent, "Content-Disposition"), "attachment; filename*=UTF-8''d");
    }
}

TEST_F(StoredFileSending, NothingIsSentForAMissingOrUnsafeFile)
{
    // Lies one level above the file folder, exactly where the parts ".." and "secret" would lead.
    scratch.Write("tx5/secret", "secret");
    WriteStored("tx5/file/Doc/empty", "");
    Sent sent = Send(nullptr, [](HSystem& system) {
        SendParts(system, "text", "plain", {"Doc", "2"}, "d", "", 0);
    });
    EXPECT_EQ(sent.code, 10302);
    // Not a single header has gone out, so the error page can still be the whole response.
    EXPECT_EQ(sent.raw, "");
    sent = Send(nullptr, [](HSystem& system) {
        SendParts(system, "text", "plain", {"..", "secret"}, "d", "", 0);
    });
    // An unsafe path is refused like a missing file, so the request answers
    // with its error page rather than an empty 200.
    EXPECT_EQ(sent.code, 10302);
    EXPECT_EQ(sent.raw, "");
    // An empty file is a response with an empty body; a second file cannot
    // follow the first.
    sent = Send(nullptr, [](HSystem& system) {
        SendParts(system, "text", "plain", {"Doc", "empty"}, "e", "", 0);
        // The second call throws, which gives the code 10302, while the first response is already
        // complete and stays as it was sent.
        SendParts(system, "text", "plain", {"Doc", "empty"}, "e", "", 0);
    });
    EXPECT_EQ(sent.code, 10302);
    EXPECT_EQ(Header(sent, "Content-Length"), "0");
    EXPECT_TRUE(sent.response.at("complete").get<bool>());
    EXPECT_EQ(sent.response.at("body").get<std::string>(), "");
}

TEST_F(StoredFileSending, FileLinksShowImagesInlineAndLinkEverythingElse)
{
    // An empty type is worked out from the extension, so "a&b <c>.pdf" becomes application/pdf.
    // The name is escaped for its place: "&" is %26 in the address and &amp; in the link text. An
    // image is shown inline only if image is 1 and noType is 0; noType also drops the type in
    // brackets after a link.
    struct Case {
        const char* fileName;
        const char* type;
        const char* subtype;
        int image;
        int noType;
        const char* markup;
    } cases[] = {
        {"a&b <c>.pdf", "", "", 0, 0,
         "<a href=\"qv.cgi/a%26b+%3Cc%3E%2Epdf?page=MailDownload&type=application&subtype=pdf&id=0&aid=9&ct=1&"
         "filename=a%26b+%3Cc%3E%2Epdf\" target=\"_top\">a&amp;b &lt;c&gt;.pdf</a> (application/pdf)"},
        {"p.jpg", "image", "jpeg", 1, 0,
         "<img src=\"qv.cgi?page=MailDownload&type=image&subtype=jpeg&id=0&aid=9&ct=1\">"},
        {"p.png", "image", "png", 1, 1,
         "<a href=\"qv.cgi/p%2Epng?page=MailDownload&type=image&subtype=png&id=0&aid=9&ct=1&filename=p%2Epng\" "
         "target=\"_top\">p.png</a>"},
        {"notes", "application", "octet-stream", 0, 0,
         "<a href=\"qv.cgi/notes?page=MailDownload&type=application&subtype=octet%2Dstream&id=0&aid=9&ct=1&"
         "filename=notes\" target=\"_top\">notes</a> (application/octet-stream)"},
    };
    for (const Case& c : cases) {
        const Sent sent = Send(nullptr, [&](HSystem& system) {
            HObject* file = system.CreateObject("Object", "Dummy");
            file->SetProperty("FileName", c.fileName);
            file->SetProperty("Type", c.type);
            file->SetProperty("SubType", c.subtype);
            HArgs args;
            HValue value;
            // The position gives each argument its meaning: the file object, the application, the
            // two switches, and the number that appears as "aid" in the link.
            args.Add(value.SetObject(file));
            args.Add(value.SetString("Mail"));
            args.Add(value.SetInt(c.image));
            args.Add(value.SetInt(c.noType));
            args.Add(value.SetString("9"));
            system.Call("FileLink", args);
        });
        // The whole output is compared, which also shows that the call writes its markup without
        // any response header.
        EXPECT_EQ(sent.raw, c.markup) << c.fileName;
    }
}

TEST_F(SystemObject, ARequestThatFailsLeavesEveryStoreAsItWas)
{
    // Changes that application code wrote into the request's transaction
    // before the request failed must not reach the files when the stores
    // close.
    MakeStore("Calendar", "calendar.odbx");
    MakeStore("Cabinet", "cabinet.odbx");
    for (int method : {HServer::kPost, HServer::kGet}) {
        EXPECT_EQ(RunRequest(method,
                             [](HQVDataSystemLayer& system) {
                                 // On a GET, Cabinet would open read-only; this gives the GET a
                                 // store that really has something to write.
                                 system.SetStoreMode("Cabinet", HGeneralSystemLayer::kWriteMode);
                                 SetMark(system, "Calendar", 5);
                                 SetMark(system, "Cabinet", 6);
                                 // These commits put the marks into the request's transaction, so
                                 // merely forgetting changed objects is not enough: the
                                 // transaction must be undone.
                                 system.GetStore("Calendar")->Commit(1);
                                 system.GetStore("Cabinet")->Commit(1);
                                 // Leaves the callback before RunRequest reaches its commit, so
                                 // closing the server is all that decides what happens to the
                                 // marks.
                                 HTHROW(HServerException, 10203);
                             }),
                  10203);
        EXPECT_EQ(Mark("Calendar", "calendar.odbx"), -1) << method;
        EXPECT_EQ(Mark("Cabinet", "cabinet.odbx"), -1) << method;
    }
}

TEST_F(SystemObject, DatabaseApplicationStoresAreMadeOpenedAndCommitted)
{
    // A file there that is no store cannot be opened: 401.
    std::filesystem::create_directories(scratch / "tx5/data/db");
    scratch.Write("tx5/data/db/5.dbmx", "not a store");
    // A number without a file gives null, as 8 does below, but a file that is no store ends the
    // request with an error.
    EXPECT_EQ(RunRequest(HServer::kGet, [](HQVDataSystemLayer& system) { system.GetDatabaseObject(5, -1); }), 401);

    scratch.Write("tx5/data/db/7.dbmx", "not a store");
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [](HQVDataSystemLayer& system) {
                             // Creating store 7 has to succeed although a file of that name is in
                             // the way. Codes 1 and 2 tell which group of checks did not hold.
                             if (system.GetDatabaseObject(8, -1) || !system.CreateDatabaseStoreFile(7))
                                 HTHROW(HServerException, 1);
                             HObject* database = system.GetDatabaseObject(7, -1);
                             // A repeated lookup must return the same object, the object must lead
                             // back to its number, and 0 is no database.
                             if (!database || system.GetDatabaseObject(7, -1) != database ||
                                 system.GetDatabaseID(database) != 7 || system.GetDatabaseObject(0, -1))
                                 HTHROW(HServerException, 2);
                             database->SetProperty("Mark", 4);
                         }),
              0);
    EXPECT_EQ(Mark("Database", "db/7.dbmx"), 4);
    // The file that was in the way is kept beside the new one.
    int asideFiles = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/data/db")) {
        // Text follows "-bak" in the name, so only the beginning is compared; rfind with position
        // 0 tests for a prefix.
        if (entry.path().filename().string().rfind("7.dbmx-bak", 0) == 0) {
            std::ifstream aside(entry.path());
            std::string text;
            std::getline(aside, text);
            EXPECT_EQ(text, "not a store");
            ++asideFiles;
        }
    }
    EXPECT_EQ(asideFiles, 1);
}

TEST_F(SystemObject, ADeletedDatabaseLosesItsFilesOnlyWhenTheRequestCommits)
{
    std::filesystem::create_directories(scratch / "tx5/data/db");
    std::filesystem::create_directories(scratch / "tx5/file/DB/3/12");
    std::filesystem::create_directories(scratch / "tx5/thumbnail/DB/3");
    scratch.Write("tx5/file/DB/3/12/1", "attachment");
    scratch.Write("tx5/data/db/3.dbmx", "store");
    auto deleteDatabase = [](HQVDataSystemLayer& system) { system.DeleteDatabaseFiles(3); };
    // The deletion is requested first and the commit then fails for lack of space, so all three
    // paths must still exist.
    EXPECT_EQ(RunRequest(HServer::kPost,
                         [&](HQVDataSystemLayer& system) {
                             deleteDatabase(system);
                             system.SetSetting("MinimumDiskFreeSpace", Text("1000000000GB"));
                         }),
              103);
    for (const char* kept : {"tx5/data/db/3.dbmx", "tx5/file/DB/3/12/1", "tx5/thumbnail/DB/3"})
        EXPECT_TRUE(std::filesystem::exists(scratch / kept)) << kept;

    EXPECT_EQ(RunRequest(HServer::kPost, deleteDatabase), 0);
    for (const char* gone : {"tx5/data/db/3.dbmx", "tx5/file/DB/3", "tx5/thumbnail/DB/3"})
        EXPECT_FALSE(std::filesystem::exists(scratch / gone)) << gone;
    // Only the folder of number 3 goes; the folder above it is shared with the other databases.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/file/DB"));
}

TEST_F(SystemObject, StoreModesAndTheSharedTransaction)
{
    MakeStore("Calendar", "calendar.odbx");
    // Calls the method by name with two text arguments, so names are matched and modes read by the
    // system object itself.
    auto call = [](HSystem& system, const char* method, const char* first, const char* second) {
        HArgs args;
        HValue value;
        args.Add(value.SetString(first));
        args.Add(value.SetString(second));
        system.Call(method, args);
    };
    // A GET writes standalone unless two stores write; the personal store
    // always writes, so one more writer makes the stores commit together.
    EXPECT_EQ(RunRequest(HServer::kGet,
                         [&](HQVDataSystemLayer& system) {
                             if (system.GetTransactionDatabase())
                                 HTHROW(HServerException, 1);
                             // The personal store is the first writer and the library the second,
                             // which is what brings the shared transaction into being.
                             call(system, "ChangeDatabaseMode", "library", "rw");
                             if (!system.GetTransactionDatabase())
                                 HTHROW(HServerException, 2);
                         }),
              0);
    // "rw" turns a closed store to writing on a GET; once open it stays.
    EXPECT_EQ(RunRequest(HServer::kGet,
                         [&](HQVDataSystemLayer& system) {
                             // Given before SetMark opens the store, and in capitals to show that
                             // the name matches in any case.
                             call(system, "ChangeDatabaseMode", "CALENDAR", "rw");
                             SetMark(system, "Calendar", 8);
                             // Comes too late to have an effect: the store is open for writing by
                             // now, and the mark of 8 is kept.
                             call(system, "ChangeDatabaseMode", "Calendar", "r");
                         }),
              0);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), 8);
    // Opened read-only, the store keeps the change out, and the request
    // fails rather than answering as if it were kept.
    EXPECT_EQ(RunRequest(HServer::kGet,
                         [&](HQVDataSystemLayer& system) {
                             SetMark(system, "Calendar", 9);
                             // Here the store was opened read-only by SetMark, so the switch to
                             // writing no longer applies and the commit fails with 403.
                             call(system, "ChangeDatabaseMode", "Calendar", "rw");
                         }),
              403);
    EXPECT_EQ(Mark("Calendar", "calendar.odbx"), 8);
    // A store that no process holds opens and closes again (a URL-encoded
    // name is decoded); one that is missing is no error.
    EXPECT_EQ(RunRequest(HServer::kGet,
                         [&](HQVDataSystemLayer& system) {
                             // %65 is the letter "e", so the name decodes to "calendar".
                             call(system, "RestoreDatabase", "cal%65ndar", "0");
                             call(system, "RestoreDatabase", "nowhere", "0");
                             if (system.GetStore("Calendar")->IsOpen())
                                 HTHROW(HServerException, 1);
                         }),
              0);
}

TEST_F(SystemObject, TheTemporaryFolderSweepTakesOnlyDayOldFiles)
{
    HQVServer server;
    const std::string old = scratch.Write("tx5/tmp/old", "o");
    const std::string recent = scratch.Write("tx5/tmp/recent", "r");
    std::filesystem::create_directories(scratch / "tx5/tmp/folder");
    const std::string nested = scratch.Write("tx5/tmp/folder/old", "n");
    // 48 hours is well past the one-day limit, so the result does not depend on the exact second
    // of the sweep.
    const auto twoDaysAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(48);
    std::filesystem::last_write_time(old, twoDaysAgo);
    std::filesystem::last_write_time(nested, twoDaysAgo);
    // Set last, because writing a file into the folder renews the folder's own time. The old file
    // inside is kept all the same: the sweep does not go into subfolders.
    std::filesystem::last_write_time(scratch / "tx5/tmp/folder", twoDaysAgo);
    System().DeleteStaleTempFiles();
    EXPECT_FALSE(std::filesystem::exists(old));
    EXPECT_TRUE(std::filesystem::exists(recent));
    EXPECT_TRUE(std::filesystem::exists(nested));
}

TEST_F(SystemObject, GuestsAreSentToTheLoginWhereAnApplicationAsksForOne)
{
    HSQLiteDatabase store;
    ASSERT_TRUE(store.Create((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr));
    // Each flag stops one kind of access for guests: "vr" reading, "OW" writing and "oc" viewing.
    // The cases below also cross them, so "Locked" can be read and "Hidden" can be written to.
    struct Root {
        const char* name;
        const char* flag;
    } roots[] = {{"Open", nullptr}, {"Hidden", "vr"}, {"Locked", "OW"}, {"Secret", "oc"}};
    for (const Root& root : roots) {
        HPersist* object = store.CreateObject("Object");
        if (root.flag)
            object->SetProperty(root.flag, 1);
        ASSERT_EQ(store.SetObject(root.name, object), 1);
    }
    ASSERT_TRUE(store.Commit(1));
    // The store is complete and closed before the server opens the same file as its main store.
    ASSERT_TRUE(store.Close(nullptr));

    HQVServer server;
    server.SetRequestMethod(HServer::kGet);
    auto& system = dynamic_cast<HQVDataSystemLayer&>(System());
    // A switch to another page is thrown as a const char* naming that page. An empty result means
    // that the check let the guest go on.
    auto page = [](const std::function<void()>& check) -> std::string {
        try {
            check();
        } catch (const char* switched) {
            return switched;
        }
        return "";
    };
    // A name without an object, such as "Missing", asks for no login.
    struct Case {
        void (HGeneralSystemLayer::*check)(const char*);
        const char* name;
        const char* page;
    } cases[] = {
        {&HGeneralSystemLayer::CheckGuestRead, "Open", ""},
        {&HGeneralSystemLayer::CheckGuestRead, "Hidden", "Login"},
        {&HGeneralSystemLayer::CheckGuestRead, "Locked", ""},
        {&HGeneralSystemLayer::CheckGuestWrite, "Locked", "Login"},
        {&HGeneralSystemLayer::CheckGuestWrite, "Hidden", ""},
        {&HGeneralSystemLayer::CheckGuestView, "Secret", "Login"},
        {&HGeneralSystemLayer::CheckGuestView, "Missing", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page([&] { (system.*c.check)(c.name); }), c.page) << c.name;
    // The argument is put in front of the page name, which leads to the login page of that prefix.
    EXPECT_EQ(page([&] { system.RequireLoginPage("m/"); }), "m/Login");
    system.Close();
}

TEST_F(SystemObject, AGuestReadsNoPrivateObject)
{
    HQVServer server;
    auto& system = dynamic_cast<HQVDataSystemLayer&>(System());
    // For a guest the private flag alone decides; a group number changes neither answer.
    struct Case {
        int isPrivate;
        int groupID;
        bool readable;
    } cases[] = {{0, 0, true}, {0, 4, true}, {1, 0, false}, {1, 4, false}};
    for (const Case& c : cases) {
        HObject* object = system.CreateObject("Object", "Dummy");
        object->SetProperty("Private", c.isPrivate);
        object->SetProperty("GID", c.groupID);
        HArgs args;
        HValue value;
        args.Add(value.SetObject(object));
        EXPECT_EQ(system.Call("Readable", args)->GetInt(), c.readable ? 1 : 0) << c.isPrivate << c.groupID;
        EXPECT_EQ(system.CanRead(object, "Document"), c.readable);
        // The kind matters as well: asked about as a "Group", even the private object is readable.
        EXPECT_TRUE(system.CanRead(object, "Group"));
    }
    HArgs none;
    // Without an object the call gives the empty value, which a page can tell apart from the 0 of
    // a refusal.
    EXPECT_EQ(system.Call("Readable", none)->GetTag(), HValue::kEmpty);
}

TEST_F(SystemObject, DateTimeAdjustReadsTheRealClock)
{
    HQVServer server;
    HDateTime moment = HDateTime::None();
    ASSERT_TRUE(moment.Set(2001, 1, 2, 3, 4, 5, 0));
    HValue value;
    // The request time is moved to 2001, far from the real clock, so the results below show
    // clearly which of the two was used.
    System().SetSetting("TimeStamp", value.SetDateTime(moment));
    auto adjust = [this](const HValue* offset) {
        HArgs args;
        if (offset)
            args.Add(*offset);
        return *System().Call("DateTimeAdjust", args)->GetDateTime();
    };
    // Without an offset the call returns the request time as it was set, not the real time.
    EXPECT_EQ(adjust(nullptr).GetTimeT(), moment.GetTimeT());
    // A number and its text form count alike, and a negative offset goes back: "-60" gives one
    // minute before the real time.
    for (const HValue& offset : {HValue().SetInt(3600), HValue().SetString("3600"), HValue().SetString("-60")}) {
        const long expected = std::time(nullptr) + std::strtol(offset.GetString(), nullptr, 10);
        EXPECT_NEAR(adjust(&offset).GetTimeT(), expected, 2) << offset.GetString();
    }
    SetNow(0);
}

TEST_F(SystemObject, APageClosesTheMainStoreOnlyOutsideAPost)
{
    MakeStore("Config", "quaden.odbx");
    MakeStore("Forum", "forum.odbx");
    HQVServer server;
    auto& system = dynamic_cast<HQVDataSystemLayer&>(System());
    auto closeDatabase = [&](const char* name) {
        HArgs args;
        HValue value;
        args.Add(value.SetString(name));
        system.Call("CloseDatabase", args);
    };
    server.SetRequestMethod(HServer::kPost);
    ASSERT_NE(system.GetObject("Config"), nullptr);
    // On a POST this has no effect, and the store remains open for the commit at the end of the
    // request.
    closeDatabase("Quaden");
    EXPECT_TRUE(system.GetStore("Quaden")->IsOpen());
    // Ends the POST's use of the stores, so the GET part starts with them closed and opens them
    // itself.
    system.Close();

    server.SetRequestMethod(HServer::kGet);
    ASSERT_NE(system.GetObject("Config"), nullptr);
    ASSERT_NE(system.GetObject("Forum"), nullptr);
    // An application store is closed first, while the main store is still open; the two closes do
    // not depend on each other.
    closeDatabase("forum");
    EXPECT_FALSE(system.GetStore("Forum")->IsOpen());
    closeDatabase("QUADEN");
    EXPECT_FALSE(system.GetStore("Quaden")->IsOpen());
    // Closed by the page, the main store stays closed for the request.
    EXPECT_EQ(system.GetObject("Config"), nullptr);
    system.Close();
}
