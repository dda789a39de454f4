// A list of 10,000 messages through the "Message" command object: the page
// asks for the published messages of a relation ordered by time
// (GetPublishingMessageRowSet) and reads each one's subject. Beside it, the
// same list from the logic (a walk of the relation testing each message's
// term) and an SQLite query over a table of the same rows. A tenth of the
// messages wait for a start in the future and are not listed. The messages
// are stored in an SQLite store file, read back cold before the runs.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "BenchFolder.h"
#include "BenchSize.h"
#include "PairedTiming.h"
#include "QV/command/HMessageCommand.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageSetWalk.h"
#include "QVObject/message/MessageTerm.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HSQLiteDatabase.h"

namespace {

// Both sizes are multiples of ten, so exactly a tenth of the messages wait: 10,000 list 9,000 and
// 500 list 450.
const int kMessages = BenchSize(10000, 500);
// The request time is fixed, so which messages are listed does not depend on the day of the run.
// It lies after every message's time and before the waiting messages' start in 2031.
constexpr int32_t kNow = 1700000000;
constexpr uint32_t kReader = 7;

// A logged-in user and the request time; nothing else is asked for.
class MessageBenchSystem : public HGeneralSystem {
public:
    class User : public HObject {
    public:
        uint32_t GetID() const override { return kReader; }
    };
    MessageBenchSystem() { SetSystem(this); }
    int IsLoggedIn() override { return 1; }
    HObject* GetLoginUser() override { return &m_user; }
    int32_t GetRequestTime() override { return kNow; }
    const char* GetFileDirectory() override { return "/nonexistent"; }
    // The return type is a reference, so there is no null to hand back; a call that did ask for
    // file actions would end in an exception.
    HFileActions& GetFileActions() override { throw 0; }
    HObject* GetObject(const char*) override { return nullptr; }

private:
    User m_user;
};

// The one rule for which messages wait (i = 3, 13, 23 and so on). The store rows, the table rows
// and the expected count all take it from here, so they change together.
bool Waits(int i)
{
    return i % 10 == 3;
}

struct MessageRows {
    HSQLiteDatabase store;
    MessageBenchSystem system;
    HObject* relation = nullptr;
    sqlite3* table = nullptr;
    sqlite3_stmt* query = nullptr;

    MessageRows()
    {
        RegisterStoredClasses();
        const std::string path = Folder().File("message-command.odbx");
        store.Create(path.c_str(), 3, nullptr);
        HPersist* root = store.CreateObject("Object");
        store.SetObject("Message", root);
        HPersist* messages = store.CreateObject("TreeSet");
        static_cast<HTarget*>(root)->SetObject("PrivateMessages", messages);
        // The relation is made before the loop because each message is entered twice: in the set
        // that holds it and in this map under its time.
        HObject* list = GetRelationObject(root, "List", RELATION_MAP, "InList", "TimeStampRelation");
        sqlite3_open(":memory:", &table);
        // The closing BEGIN keeps one transaction open over all the inserts, until the COMMIT
        // after the loop; otherwise each insert would be a transaction of its own.
        sqlite3_exec(table,
                     "CREATE TABLE messages (id INTEGER PRIMARY KEY, time INTEGER, subject TEXT, term INTEGER, "
                     "publish INTEGER); CREATE INDEX by_time ON messages (time); BEGIN",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO messages VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kMessages; ++i) {
            HPersist* message = store.CreateObject(HMessage::kClassName);
            InterfaceOf<HCollection>(messages)->Add(message);
            const std::string subject = "定例会議の議事録 " + std::to_string(i);
            message->SetProperty("Subject", subject.c_str());
            // The ids run from 1 to 50. Waiting messages get only 4, 14, 24, 34 and 44, so none of
            // them carries the reader's id 7.
            message->SetProperty("UID", HValue().SetInt(i % 50 + 1));
            // One minute apart and all different, so the order by time has no ties: of 10,000, the
            // first is 600,000 seconds before the request time and the last 60.
            const int32_t time = kNow - 60 * (kMessages - i);
            message->SetProperty("CTime", HValue().SetTimeStamp(time));
            HDateTime start = HDateTime::None();
            if (Waits(i)) {
                start.Set(2031, 4, 1, 9, 0, 0, 0);
                message->SetProperty("EnableTerm", HValue().SetInt(1));
                message->SetProperty("PublishDateTime", HValue().SetDateTime(start));
            }
            // The key is the same value as the message's CTime, and as the time column of its
            // table row.
            InterfaceOf<HMap>(list)->Add(HValue().SetTimeStamp(time), message);
            sqlite3_bind_int64(insert, 1, message->GetID());
            sqlite3_bind_int64(insert, 2, time);
            sqlite3_bind_text(insert, 3, subject.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(insert, 4, Waits(i) ? 1 : 0);
            sqlite3_bind_int64(insert, 5, Waits(i) ? start.GetTimeT() : 0);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(table, "COMMIT", nullptr, nullptr, nullptr);
        // A waiting row has term 1 and a publish time after the bound request time, so NOT (1 AND
        // 1) drops it. The others have term 0 and pass whatever their publish time is.
        sqlite3_prepare_v2(table,
                           "SELECT id, subject FROM messages WHERE NOT (term AND publish > ?) ORDER BY time DESC", -1,
                           &query, nullptr);
        store.Commit(0);
        store.Close(nullptr);
        store.Open(path.c_str(), 1, nullptr, 0, nullptr);
        // The relation is fetched anew from the reopened store; the pointers taken while building
        // belong to the time before Close.
        relation = static_cast<HTarget*>(store.GetObject("Message"))->GetRelation("List", RELATION_MAP, nullptr);
    }
};

MessageRows& Shared()
{
    Folder();
    static MessageRows rows;
    // Set on every call, not only when the rows are built on the first one, since another
    // benchmark's system may have been made current in between.
    SetSystem(&rows.system);
    return rows;
}

// The page's list: the row set of the command and every subject read.
int64_t ThroughCommand(HMessageCommand& command, HObject* relation)
{
    HArgs args;
    args.Add(HValue().SetObject(relation));
    args.Add(HValue().SetInt(0));
    HObject* rows = command.Call("GetPublishingMessageRowSet", args)->GetObject();
    // No count can be -1, so a missing row set fails the caller's comparison.
    if (!rows)
        return -1;
    // The row set is asked for as many rows as there are messages, so that the whole list fits on
    // one page.
    rows->SetProperty("Rows", HValue().SetInt(kMessages));
    int64_t listed = 0;
    // Testing the first byte of each subject makes the walk really read it, and an empty subject
    // would show as a count that is too low.
    for (HIterator* it = InterfaceOf<HCollection>(rows)->GetIterator(); it->HasNext();)
        listed += *it->GetNext()->GetProperty("Subject")->GetString() != '\0';
    return listed;
}

int64_t ThroughLogic(HObject* relation)
{
    int64_t listed = 0;
    // The callback returns true for waiting messages as well, so that skipping one does not end
    // the walk.
    WalkMessageSet(relation, false, [&](HObject* message) {
        if (IsMessagePublishing(message))
            listed += *message->GetProperty("Subject")->GetString() != '\0';
        return true;
    });
    return listed;
}

int64_t ThroughSQLite(sqlite3_stmt* query)
{
    int64_t listed = 0;
    // The statement is shared by all runs and stands at its end after the last one; SQLite refuses
    // new bindings until it is reset.
    sqlite3_reset(query);
    sqlite3_bind_int64(query, 1, kNow);
    while (sqlite3_step(query) == SQLITE_ROW)
        listed += sqlite3_column_text(query, 1)[0] != '\0';
    return listed;
}

int64_t Published()
{
    int64_t count = 0;
    for (int i = 0; i < kMessages; ++i)
        count += !Waits(i);
    return count;
}

void BM_MessageCommandListAgainstTheLogic(benchmark::State& state)
{
    MessageRows& rows = Shared();
    HMessageCommand command;
    int64_t ours = 0;
    int64_t plain = 0;
    // Each run overwrites both counts, so the check below sees those of the last run. Comparing
    // with the expected number too catches an error that both sides share.
    ComparePaired(state, kMessages, [&] { ours = ThroughCommand(command, rows.relation); },
                  [&] { plain = ThroughLogic(rows.relation); });
    if (ours != plain || ours != Published())
        state.SkipWithError(("the lists differ: " + std::to_string(ours) + " " + std::to_string(plain)).c_str());
    state.counters["listed"] = double(ours);
}

void BM_MessageCommandListAgainstSQLite(benchmark::State& state)
{
    MessageRows& rows = Shared();
    HMessageCommand command;
    int64_t ours = 0;
    int64_t plain = 0;
    // The query was prepared along with the rows, so its timed side holds no SQL parsing or
    // planning.
    ComparePaired(state, kMessages, [&] { ours = ThroughCommand(command, rows.relation); },
                  [&] { plain = ThroughSQLite(rows.query); });
    if (ours != plain || ours != Published())
        state.SkipWithError("the lists differ");
    state.counters["listed"] = double(ours);
}

} // namespace

BENCHMARK(BM_MessageCommandListAgainstTheLogic)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MessageCommandListAgainstSQLite)->UseManualTime()->Unit(benchmark::kMillisecond);
