// The bulletin board's what's-new list and the mention count beside SQLite,
// over one store: 1,000 new threads of other users in the box for everybody
// and four open categories (200 each, their times interleaved), half of
// them read by the user, and 1,000 bulletin mentions (four follow-ups of
// each of 250 threads). The list's merge of 100 rows against a query over
// the same threads ordered by time with LIMIT; the count (each thread once,
// every entry checked against the thread's box) against COUNT DISTINCT.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/HMessageCategoryMap.h"
#include "QVObject/message/MessageClasses.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/notify/HPersonalPublicMessages.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/UserDirectory.h"
#include "notify/MentionTestSupport.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

// Box 0 is the one for everybody and 1 to 4 are the categories. Thread n goes to box n % 5, so
// neighbouring times fall in different boxes and a page has to draw on all five.
constexpr int kBoxes = 5;
// Must stay equal to the LIMIT written out in the merge benchmark's query, or the two sides return
// different pages.
constexpr int32_t kRows = 100;
constexpr int kFollowsPerThread = 4;

int ThreadCount()
{
    return BenchSize(1000, 40);
}

int MentionCount()
{
    // Rounds down to whole groups of four, which is what FillMentions writes: 1000 gives 1000,
    // while 42 would give 40.
    return ThreadCount() / kFollowsPerThread * kFollowsPerThread;
}

// Fills the store and the SQLite tables from the same loops, so both sides hold the same threads,
// read times and mentions. The constructor does all the work; the benchmarks only read the result.
class WhatsNewData : public MentionTest {
public:
    // The test base leaves this pure virtual; the empty body lets the fixture be created outside a
    // test run.
    void TestBody() override {}

    WhatsNewData()
    {
        RegisterMessageClasses();
        SetNow(system.requestTime);
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        std::ofstream(scratch / "tx5/module/Bulletin");
        AddRootChild(store, "Forum");
        sqlite3_open(":memory:", &table);
        // The BEGIN stays open across both fill methods, so their inserts share one transaction.
        sqlite3_exec(table,
                     "CREATE TABLE threads (id INTEGER PRIMARY KEY, box INTEGER, uid INTEGER, mtime INTEGER, "
                     "read INTEGER); CREATE TABLE mentions (thread INTEGER, follow INTEGER); BEGIN",
                     nullptr, nullptr, nullptr);
        // Must run before FillMentions, which takes its thread ids from the list filled here.
        FillThreads();
        FillMentions();
        // The index is made after the rows are in, so it is built once instead of being updated by
        // each insert.
        sqlite3_exec(table, "COMMIT; CREATE INDEX threads_mtime ON threads (mtime, id)", nullptr, nullptr, nullptr);
        Commit();
        HAlertLogic::SetPublicMessagesRows(kRows);
        // Notifications are counted per follow-up, not per thread, so the full size expects 1000
        // here, although they belong to 250 threads.
        ready = !HasFailure() && HAlertLogic::GetNotifications()->GetCount() == MentionCount();
    }
    ~WhatsNewData() override
    {
        sqlite3_close(table);
        SetUserDirectory(nullptr);
        SetNow(0);
    }

    // Called on each access to the data, because another benchmark in the same program may have
    // set or cleared the global system since.
    void Install() { SetSystem(&system); }

    using MentionTest::owner;
    using MentionTest::system;
    sqlite3* table = nullptr;
    bool ready = false;

private:
    std::vector<HObject*> Boxes()
    {
        std::vector<HObject*> boxes{GetBulletinBox(0, 0)};
        HObject* root = GetForumRoot();
        auto* categories = dynamic_cast<HMessageCategoryMap*>(
            GetChildObject(root, "Categories", IFACE_MAP, HMessageCategoryMap::kClassName));
        auto* listed = InterfaceOf<HCollection>(
            GetRelationObject(root, "CategoryList", RELATION_LIST, "CategoryList", "Relation"));
        while (boxes.size() < kBoxes) {
            HObject* box = CreateObjectByClassName(HTarget::kClassName, root);
            categories->AddCategory(box);
            box->SetProperty("CID", InterfaceOf<HPersist>(box)->GetID());
            // A "Groups" entry 0 opens the category to everybody.
            InterfaceOf<HVector>(GetIdList(box, "Groups"))->Add(HValue().SetInt(0));
            listed->Add(box);
            boxes.push_back(box);
        }
        return boxes;
    }

    void FillThreads()
    {
        const std::vector<HObject*> boxes = Boxes();
        HRecord* read = InterfaceOf<HRecord>(GetBulletinReadRecord());
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO threads VALUES (?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int n = 0; n < ThreadCount(); ++n) {
            const int box = n % kBoxes;
            // Times rise by 2 with n: of 1000 threads the first lies 2000 before the request time
            // and the last 2. No two are equal, so the order by time has no ties, and all lie
            // inside the query's lower bound.
            const int32_t time = system.requestTime - 2 * (ThreadCount() - n);
            HObject* thread = CreateObjectByClassName("Message", GetMessageTree(false));
            InterfaceOf<HCollection>(GetMessageTree(false))->Add(thread);
            InterfaceOf<HMap>(GetRelationObject(boxes[box], "Messages", RELATION_MAP, "BoxMessages",
                                                "TimeStampRelation"))
                ->Add(HValue().SetTimeStamp(time), thread);
            thread->SetProperty("UID", second);
            thread->SetProperty("CTime", HValue().SetTimeStamp(time));
            thread->SetProperty("MTime", HValue().SetTimeStamp(time));
            UpdateThreadWhatsNew(thread, time, true);
            // Odd threads are read. As the number of boxes is odd too, read and unread threads
            // alternate within each box as well.
            const bool seen = n % 2 == 1;
            const uint32_t id = InterfaceOf<HPersist>(thread)->GetID();
            // One past the thread's time, so the thread counts as read. Unread threads get no
            // entry at all, which the table mirrors with NULL.
            if (seen)
                read->SetValue(id, HValue().SetTimeStamp(time + 1));
            threads.push_back(id);
            sqlite3_bind_int64(insert, 1, id);
            sqlite3_bind_int(insert, 2, box);
            sqlite3_bind_int(insert, 3, static_cast<int>(second));
            sqlite3_bind_int(insert, 4, time);
            // Bindings survive sqlite3_reset, so an unread row must bind NULL explicitly or it
            // would keep the read time of the row before.
            if (seen)
                sqlite3_bind_int(insert, 5, time + 1);
            else
                sqlite3_bind_null(insert, 5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }

    // Four mentioned follow-ups each of the first quarter of the threads.
    void FillMentions()
    {
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(table, "INSERT INTO mentions VALUES (?, ?)", -1, &insert, nullptr);
        for (int n = 0; n < ThreadCount() / kFollowsPerThread; ++n) {
            for (uint32_t follow = 1; follow <= kFollowsPerThread; ++follow) {
                HInternalAlertData written;
                HAlertLogic::StampMentionData(
                    written, "b-" + std::to_string(threads[n]) + "-" + std::to_string(follow), follow);
                HAlertLogic::OnMentionAdded(Loaded(written, HAlertLogic::kMentionAddKind));
                sqlite3_bind_int64(insert, 1, threads[n]);
                sqlite3_bind_int(insert, 2, static_cast<int>(follow));
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        }
        sqlite3_finalize(insert);
    }

    std::vector<uint32_t> threads;
};

// Built on the first call, so the cost of filling falls outside the measured loops.
WhatsNewData& Data()
{
    static WhatsNewData data;
    data.Install();
    return data;
}

// On false the state already carries the error, and the caller must return without running its
// loop.
bool Ready(benchmark::State& state)
{
    if (Data().ready)
        return true;
    state.SkipWithError("the bulletin store could not be made");
    return false;
}

void BM_BulletinWhatsNewMerge(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* page = nullptr;
    // Keeps other users' threads that are unread or changed since they were read. At full size the
    // page is the even threads from n = 998 down to 800. The index on time and id can be walked
    // backwards, stopping at the limit.
    sqlite3_prepare_v2(Data().table,
                       "SELECT id FROM threads WHERE uid != ?1 AND (read IS NULL OR read < mtime) AND mtime >= ?2 "
                       "ORDER BY mtime DESC, id DESC LIMIT 100",
                       -1, &page, nullptr);
    sqlite3_bind_int(page, 1, static_cast<int>(Data().owner));
    sqlite3_bind_int(page, 2, Data().system.requestTime - 2678400);
    // Forgets the lists first, so that each run makes its page anew instead of leaning on an
    // earlier run.
    auto ours = [] {
        HWhatsNewList::ForgetAll();
        std::vector<int64_t> ids;
        for (HIterator* walk = HAlertLogic::GetPublicMessages(0)->GetIterator(); walk->HasNext();)
            ids.push_back(InterfaceOf<HPersist>(walk->GetNext())->GetID());
        return FoldIds(ids);
    };
    // The statement is prepared once, outside this function, so only running it is compared.
    auto plain = [&] {
        const int64_t folded = QueryIds(page, false);
        sqlite3_reset(page);
        return folded;
    };
    CompareChecked(state, kRows, "the list and the query differ", ours, plain);
    sqlite3_finalize(page);
}

void BM_BulletinMentionCount(benchmark::State& state)
{
    if (!Ready(state))
        return;
    sqlite3_stmt* count = nullptr;
    sqlite3_prepare_v2(Data().table, "SELECT COUNT(DISTINCT thread) FROM mentions", -1, &count, nullptr);
    auto plain = [&] {
        // An aggregate without GROUP BY yields exactly one row, even for an empty table. Its value
        // must be read before the reset ends that row.
        sqlite3_step(count);
        const int64_t threads = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        return threads;
    };
    auto ours = [] { return static_cast<int64_t>(HAlertLogic::CountMentions(1, 0)); };
    // The item count is the entries gone through, 1000 at full size, while the number both sides
    // must agree on is 250.
    CompareChecked(state, MentionCount(), "the count and the query differ", ours, plain);
    sqlite3_finalize(count);
}

// With manual time the library reports the time handed to it for each iteration, not the loop's
// own clock, so one iteration can run both sides.
BENCHMARK(BM_BulletinWhatsNewMerge)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BulletinMentionCount)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
