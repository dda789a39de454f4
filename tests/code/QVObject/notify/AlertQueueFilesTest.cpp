// The queue writer: file names, records, the kind table, the flush and the
// removal of a deleted user's folder. Written files are read back by
// Python as Windows text files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "PythonReference.h"
#include "QueueTestFolder.h"
#include "ThrownCode.h"
#include "TXTools/files/FileOperations.h"

namespace {

// Queues events and checks either the writes waiting in the alert manager or the files a flush
// puts on disk. QueueAlertEvent fixes the file name and the record in memory, one write per
// recipient, and FlushAlertQueue then writes them into each recipient's folder. The flag of the
// flush decides whether the waiting lists are emptied afterwards, so tests that flush more than
// once depend on it.
class AlertQueueFilesTest : public QueueTestFolder {
protected:
    // The lines of a written queue file after its header, as Python reads
    // them, JSON-encoded.
    static std::string PythonLines(const std::string& path)
    {
        std::string out = RunPythonScript(QV_TEST_SOURCE_DIR "/notify/fixtures/read_queue_file.py", path);
        if (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }
};

TEST_F(AlertQueueFilesTest, FileNamesJoinPrefixApplicationKeyAndObject)
{
    // An empty key drops out together with its dash. Characters that Windows forbids in names each
    // become a dash, so "x\y*z?" turns into "x-y-z-", and the joining dash after it gives the
    // double dash in the last case.
    const struct {
        int kind;
        const char* app;
        const char* key;
        const char* oid;
        const char* name;
    } cases[] = {
        {0, "Message", "12", "345", "c-Message-12-345.msg"},
        {0, "Message", "", "345", "c-Message-345.msg"},
        {4, "a/b:c", "", "9", "ee-a-b-c-9.msg"},
        {9, "Library", "7\"8", "9>1", "ra-Library-7-8-9-1.msg"},
        {18, "Library", "x\\y*z?", "1|2<3", "rr-Library-x-y-z--1-2-3.msg"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(HAlertLogic::QueueAlertEvent(c.kind, 0, Alert(c.app, c.key, c.oid), {5}));
        // With a single recipient each call adds one write, so the newest entry belongs to this
        // case.
        EXPECT_EQ(GetAlertManager().GetWrites().back().FileName, c.name);
    }
    FlushAlertQueue(true);
    // Five files for five cases also shows that no two names collided, since equal names would
    // share one file.
    EXPECT_EQ(Names(QueueFolder(5)).size(), std::size(cases));
}

TEST_F(AlertQueueFilesTest, EventWordComesFromTheKindAndSubType)
{
    // The subtype matters for some kinds only: 1 and 5 become a follow with subtype 1, 3 becomes
    // "out" with subtype 3, and 12 takes its word from the subtype alone in the cases here.
    const struct {
        int kind;
        int subtype;
        const char* word;
    } cases[] = {
        {0, 0, "create"}, {1, 0, "modify"}, {1, 1, "follow"}, {2, 0, "delete"}, {3, 0, "add"}, {3, 3, "out"},
        {4, 0, "event_entry"}, {5, 0, "event_modify"}, {5, 1, "event_follow"}, {6, 0, "event_fix"},
        {7, 0, "event_delete"}, {8, 0, "event_terminate"}, {9, 0, "add"}, {10, 0, "modify"}, {11, 0, "delete"},
        {12, 2, "add"}, {12, 4, "modify"}, {12, 7, "delete"}, {13, 0, "follow"}, {14, 0, "add"}, {15, 0, "delete"},
        {16, 0, "add"}, {17, 0, "delete"}, {18, 0, "remind"},
    };
    for (const auto& c : cases) {
        HInternalAlertData alert = Alert("Message", "", "1");
        // A word set by the caller must not survive; the kind table overwrites it.
        alert.Event = "ignored";
        ASSERT_TRUE(HAlertLogic::QueueAlertEvent(c.kind, c.subtype, alert, {1}));
        const std::string& record = GetAlertManager().GetWrites().back().Content;
        // The waiting content starts directly with the event word and uses plain line feeds.
        EXPECT_EQ(record.substr(0, record.find('\n')), c.word) << c.kind << "/" << c.subtype;
    }
}

TEST_F(AlertQueueFilesTest, RefusedEventsQueueNothing)
{
    HInternalAlertData notInternal = Alert("Message", "", "1");
    notInternal.DataKind = 0;
    // Each case spoils one condition of an otherwise acceptable event, so a refusal can be pinned
    // to that condition. Kind 18 is accepted elsewhere, which makes 19 the first value past the
    // range.
    const struct {
        const char* label;
        int kind;
        HInternalAlertData alert;
        std::vector<uint32_t> recipients;
    } cases[] = {
        {"no object id", 0, Alert("Message", "1", ""), {1}},
        {"no application", 0, Alert("", "1", "2"), {1}},
        {"no recipients", 0, Alert("Message", "1", "2"), {}},
        {"kind 19", 19, Alert("Message", "1", "2"), {1}},
        {"negative kind", -1, Alert("Message", "1", "2"), {1}},
        {"not internal", 0, notInternal, {1}},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(HAlertLogic::QueueAlertEvent(c.kind, 0, c.alert, c.recipients)) << c.label;
    // Checked after all cases: a refusal has to come before anything is put on the waiting list.
    EXPECT_TRUE(GetAlertManager().GetWrites().empty());
}

TEST_F(AlertQueueFilesTest, WrittenFileIsAWindowsTextFileThatLoadsBackIntoTheSameRecord)
{
    HInternalAlertData alert = Alert("Message", "12", "345", "会議");
    alert.DBType.SetString("Distributed");
    // Larger than 2147483647, so reading or writing the id as a signed 32-bit number would show up
    // here.
    alert.ModifierID = 4000000000U;
    alert.Modifier = "佐藤";
    alert.Data = "本文";
    alert.FileCount = 2;
    alert.Delay = -5;
    alert.URL = "/qv.cgi?page=X&a=1";
    alert.Lines = {"extra one", "二"};
    // Recipient 7 is listed twice but must end with a single file.
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, alert, {7, 8, 7}));
    FlushAlertQueue(false);
    for (uint32_t user : {7U, 8U}) {
        const std::string path = QueueFolder(user) + "c-Message-12-345.msg";
        EXPECT_EQ(PythonLines(path),
                  "[\"create\", \"Message\", \"Distributed\", \"12\", \"345\", \"3\", \"山田\", \"1700000000\", "
                  "\"4000000000\", \"佐藤\", \"1700000060\", \"会議\", \"本文\", \"2\", \"-5\", "
                  "\"/qv.cgi?page=X&a=1\", \"extra one\", \"二\"]");
        HInternalAlertData loaded;
        ASSERT_TRUE(loaded.Load(path.c_str()));
        EXPECT_TRUE(loaded.IsValid());
        EXPECT_EQ(loaded.ModifierID, 4000000000U);
        EXPECT_EQ(loaded.Delay, -5);
        EXPECT_EQ(loaded.URL, alert.URL);
        // Line numbers start at 0 with the event word. The fixed fields take 0 to 15, so the two
        // extra lines are 16 and 17.
        EXPECT_EQ(loaded.GetLine(17), "二");
    }
    EXPECT_EQ(Names(QueueFolder(7)), std::vector<std::string>{"c-Message-12-345.msg"});  // no temporary file left
}

TEST_F(AlertQueueFilesTest, LineBreaksInTextsCannotForgeTheFollowingLines)
{
    // A record holds one field per line and readers go by position, so a break left inside a text
    // would shift every later field. Breaks are removed, not replaced: "1\r\n2" becomes "12" in
    // the record and in the file name.
    HInternalAlertData alert = Alert("Mes\nsage", "1\r\n2", "3\n", "subject\r\n1700000000\nforged");
    // The explicit length of 4 keeps the zero byte in the string; without it the constructor would
    // stop before it.
    alert.Creator = std::string("a\rb\0", 4);  // a zero byte would end the text for a reader
    alert.Data = "line one\nline two";
    alert.URL = "u\r\nrl";
    // The second extra line shrinks to nothing but must still be written as an empty line, so that
    // positions stay as queued.
    alert.Lines = {"x\ny", "\r\n"};
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, alert, {1}));
    FlushAlertQueue(true);
    const std::vector<std::string> names = Names(QueueFolder(1));
    ASSERT_EQ(names, std::vector<std::string>{"c-Message-12-3.msg"});
    const std::string path = QueueFolder(1) + names[0];
    EXPECT_EQ(PythonLines(path),
              "[\"create\", \"Message\", \"\", \"12\", \"3\", \"3\", \"ab\", \"1700000000\", \"0\", \"\", "
              "\"1700000060\", \"subject1700000000forged\", \"line oneline two\", \"0\", \"0\", \"url\", \"xy\", "
              "\"\"]");
}

TEST_F(AlertQueueFilesTest, LaterEventOfTheSameItemReplacesTheWaitingOne)
{
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, Alert("Message", "1", "2", "first"), {1}));
    // Same kind, application, key and object give the same file name, so the second event takes
    // the place of the first.
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, Alert("Message", "1", "2", "second"), {1}));
    FlushAlertQueue(true);
    HInternalAlertData loaded;
    ASSERT_TRUE(loaded.Load((QueueFolder(1) + "c-Message-1-2.msg").c_str()));
    EXPECT_EQ(loaded.Subject, "second");
    EXPECT_EQ(Names(QueueFolder(1)).size(), 1U);
}

TEST_F(AlertQueueFilesTest, FlushWithoutClearWritesAgainAndWithClearEmptiesTheLists)
{
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, Alert("Message", "1", "2"), {1}));
    const std::string path = QueueFolder(1) + "c-Message-1-2.msg";
    FlushAlertQueue(false);
    // Removing the file makes the next flush observable: it can only come back if the write was
    // still on the list.
    ASSERT_TRUE(DeleteFile(path.c_str()));
    FlushAlertQueue(true);
    EXPECT_TRUE(FileExists(path.c_str()));
    ASSERT_TRUE(DeleteFile(path.c_str()));
    // The flush before this one wrote the file and then cleared the list, so this one has nothing
    // to write.
    FlushAlertQueue(false);
    EXPECT_FALSE(FileExists(path.c_str()));
}

TEST_F(AlertQueueFilesTest, DeletedUsersFolderGoesAtTheFlushWithItsFiles)
{
    ASSERT_TRUE(HAlertLogic::QueueAlertEvent(0, 0, Alert("Message", "1", "2"), {1, 2}));
    FlushAlertQueue(true);
    std::filesystem::create_directories(scratch / "tx5/data/notify/damaged/1");
    scratch.Write("tx5/data/notify/damaged/1/c-Message-1-9.msg.1.1", "x");
    HAlertLogic::RemoveUserQueueFolder(1);
    // The call only notes the folder for removal; the files stay until the flush.
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/data/notify/1/c-Message-1-2.msg"));
    FlushAlertQueue(true);
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/notify/1"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/data/notify/damaged/1"));
    EXPECT_TRUE(std::filesystem::exists(scratch / "tx5/data/notify/2/c-Message-1-2.msg"));
}

TEST_F(AlertQueueFilesTest, RecipientFolderThatCannotBeMadeFailsWhileQueuing)
{
    ArgumentsHost host;
    std::filesystem::create_directories(scratch / "tx5/data");
    // A plain file where a folder is needed makes creating "notify/42/" fail whatever rights the
    // test runs with.
    scratch.Write("tx5/data/notify", "a file where the folder belongs");
    // No flush takes place here, so the exception has to come from queuing itself, where the
    // recipient's folder is created.
    const int code = ThrownCode<HQVException>(
        [&] { HAlertLogic::QueueAlertEvent(0, 0, Alert("Message", "1", "2"), {42}); });
    EXPECT_EQ(code, 14004);
    const HProperty* failed = host.parameters.Find("FailedToCreateName");
    ASSERT_NE(failed, nullptr);
    EXPECT_STREQ(failed->GetValue().GetString(), (scratch.Path() + "/tx5/data/notify/42/").c_str());
}

} // namespace
