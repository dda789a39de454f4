// The start page's notified reports and projects beside SQLite, each made
// once per run in the real stores and as the same rows in tables with the
// indexes the query needs; the whole list against one query that joins,
// filters and groups the same rows.
// Reports: a user with 1,000 comment notices over 250 reports (one in ten
// private to others, so left out) and 100 reports of his own pending
// notifications (half read since), newest first.
// Projects: a user with 1,000 comment notices over 100 projects (one in ten
// private to others, in another one in ten every comment deleted since),
// and 60 projects he marked himself (one in six private to others),
// largest id first.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BenchSize.h"
#include "FixtureStores.h"
#include "PairedTiming.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/NotifiedItems.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/report/ReportNotify.h"
#include "notify/NotificationEntries.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"
#include "project/ProjectTestSupport.h"
#include "report/ReportTestSupport.h"

namespace {

// Four comments a report turn the 1,000 notices into 250 reports, and the 40 of the small size
// into 10, which is just enough for one private report.
constexpr int kCommentsPerReport = 4;

// The fixture's stores beside an in-memory database that gets the same rows.
template <class Fixture>
class StoresBesideTables : public FixtureStores<Fixture> {
public:
    // As a base class constructor this runs before the derived one, so the database is open by the
    // time Build sends its first statement.
    StoresBesideTables() { sqlite3_open(":memory:", &table); }
    // A connection with an unfinalized statement refuses sqlite3_close, so whoever prepares a
    // statement on table must finalize it before the fixture goes.
    ~StoresBesideTables() override { sqlite3_close(table); }

    sqlite3* table = nullptr;

protected:
    // One call may carry several statements separated by semicolons; Build relies on this to
    // create its tables and open the transaction together.
    void Exec(const std::string& sql) { sqlite3_exec(table, sql.c_str(), nullptr, nullptr, nullptr); }
};


// Shared by both fixtures, so a new size must divide by 4 (comments per report) and by 10
// (comments per project). Otherwise the integer divisions drop notices and the item counts given
// to the benchmarks no longer match the data.
int NoticeCount()
{
    return BenchSize(1000, 40);
}

int PendingCount()
{
    return BenchSize(100, 10);
}

// The reports' data: each object made in the stores gets its row in the tables at the same step,
// so a change to one side of Build needs the same change on the other or the two answers part.
class NotifiedItemsData : public StoresBesideTables<ReportTest> {
public:
    NotifiedItemsData()
    {
        // The work sits in Build and not here because ASSERT_ macros return from the function they
        // stand in, which a constructor does not allow.
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        // The list is asked for as second, the user whose notices, pending marks and read times
        // Build wrote.
        As(second);
        return FixtureStores::Install();
    }

    void Build()
    {
        // BEGIN stays open until the COMMIT at the end of Build, so the single inserts share one
        // transaction. The INTEGER PRIMARY KEY columns are SQLite's row ids, so joins on them need
        // no further index.
        Exec("CREATE TABLE reports (rid INTEGER PRIMARY KEY, private INTEGER); "
             "CREATE TABLE comments (fid INTEGER PRIMARY KEY, rid INTEGER); "
             "CREATE TABLE notices (id INTEGER PRIMARY KEY, rid INTEGER, fid INTEGER, mtime INTEGER); "
             "CREATE TABLE pending (rid INTEGER PRIMARY KEY, nts INTEGER); "
             "CREATE TABLE reads (rid INTEGER PRIMARY KEY, time INTEGER); BEGIN");
        const int reportCount = NoticeCount() / kCommentsPerReport;
        // Keeps each report with its comment ids, because the notices are written in a later pass
        // that goes across the reports and not down one at a time.
        std::vector<std::pair<HReport*, std::vector<uint32_t>>> commented;
        for (int i = 0; i < reportCount; ++i) {
            // Picks indexes 7, 17, 27 and so on: 25 of 250 reports. These still get notices below,
            // so both sides have to filter them out, which leaves 225.
            const bool isPrivate = i % 10 == 7;
            HReport* made = NewReport(writer, isPrivate);
            Exec("INSERT INTO reports VALUES (" + std::to_string(made->GetID()) + ", " + (isPrivate ? "1" : "0") + ")");
            std::vector<uint32_t> comments;
            auto* list = InterfaceOf<HCollection>(GetChildObject(made, "Comments", IFACE_COLLECTION, "List"));
            for (int c = 0; c < kCommentsPerReport; ++c) {
                HPersist* comment = CreateObjectByClassName("Object", made);
                ASSERT_EQ(list->Add(comment), 1);
                comments.push_back(comment->GetID());
                Exec("INSERT INTO comments VALUES (" + std::to_string(comment->GetID()) + ", " +
                     std::to_string(made->GetID()) + ")");
            }
            commented.emplace_back(made, comments);
        }
        // The reports' comments are notified in turns, so the newest notice
        // of each report lies anywhere in the list.
        As(second);
        // Notices are 7 seconds apart, and a round gives every report one. With 250 reports the
        // first has its notices 7, 1757, 3507 and 5257 seconds after the base, and the last notice
        // of all falls at 7000.
        int32_t time = 1600000000;
        for (int c = 0; c < kCommentsPerReport; ++c) {
            for (auto& [made, comments] : commented) {
                time += 7;
                Notice(made->GetID(), comments[c], time);
            }
        }
        // The pending reports are marked between the notices' times.
        As(writer);
        std::vector<std::pair<uint32_t, int32_t>> pending;
        for (int i = 0; i < PendingCount(); ++i) {
            HReport* made = NewReport(writer);
            Exec("INSERT INTO reports VALUES (" + std::to_string(made->GetID()) + ", 0)");
            // Spreads the marks over the notices' span: 7000 / 100 gives steps of 70, so the marks
            // fall at 3, 73, 143 up to 6933. The steps are multiples of 7 (28 at the small size),
            // so the added 3 keeps a mark from sharing a notice's time. A tie would leave the
            // order of the query's rows open.
            system.requestTime = 1600000000 + 3 + i * (time - 1600000000) / PendingCount();
            MarkNotified(second->GetID(), made->GetID());
            Exec("INSERT INTO pending VALUES (" + std::to_string(made->GetID()) + ", " +
                 std::to_string(system.requestTime) + ")");
            pending.emplace_back(made->GetID(), system.requestTime);
        }
        As(second);
        auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalReport(), "Read", IFACE_RECORD, "LargeRecord"));
        // Every second mark is read one second after it was set, so the query's d.time < p.nts
        // fails and the report drops out: 50 of 100 stay pending.
        for (size_t i = 0; i < pending.size(); i += 2) {
            read->SetValue(pending[i].first, HValue().SetTimeStamp(pending[i].second + 1));
            Exec("INSERT INTO reads VALUES (" + std::to_string(pending[i].first) + ", " +
                 std::to_string(pending[i].second + 1) + ")");
        }
        // Indexing after the inserts builds the index in one go; it lets the query get from a
        // comment to its notices.
        Exec("COMMIT; CREATE INDEX notices_fid ON notices (fid)");
        ASSERT_TRUE(report.Commit(0));
        ASSERT_TRUE(main.Commit(0));
    }

private:
    // Writes one notice to both sides with the same time. The row's id is left to SQLite, as the
    // query does not use it.
    void Notice(uint32_t reportID, uint32_t commentID, int32_t time)
    {
        AddNotificationEntry("Report", {{"RID", reportID}, {"FID", commentID}}, time);
        Exec("INSERT INTO notices (rid, fid, mtime) VALUES (" + std::to_string(reportID) + ", " +
             std::to_string(commentID) + ", " + std::to_string(time) + ")");
    }
};

NotifiedItemsData& Data()
{
    // Built at the first call and kept to the end of the program, so repeated calls of the
    // benchmark function reuse the same stores.
    static NotifiedItemsData data;
    return data;
}

int64_t NotifiedReports()
{
    HUniqueDWordMap* reports = HPersonalLogic::GetNotifiedReports(false);
    std::vector<int64_t> ids;
    for (HIterator* it = reports->GetIterator(); it->HasNext();) {
        // The entry is read through the map's Key and Value properties, so GetNext is called just
        // to step on and its result is not needed.
        it->GetNext();
        ids.push_back(reports->GetProperty("Key")->GetInt());
        // The query selects the time as well, so the value is fetched here too, and DoNotOptimize
        // keeps the unused read from being dropped.
        benchmark::DoNotOptimize(reports->GetProperty("Value"));
    }
    return FoldIds(ids);
}

// The list beside the query over the data's tables, once the stores are
// ready and both answer the same.
template <class Stores, class List>
void CompareWithQuery(benchmark::State& state, Stores& data, const char* sql, int64_t items, List list)
{
    // Installed on every call, since the two benchmarks have separate fixtures and work as
    // different users.
    if (!data.Install()) {
        state.SkipWithError("the stores could not be made");
        return;
    }
    sqlite3_stmt* query = nullptr;
    // Prepared once ahead of the comparison, so parsing and planning the SQL is not repeated with
    // each run.
    sqlite3_prepare_v2(data.table, sql, -1, &query, nullptr);
    CompareChecked(state, items, "the list and the query differ", list, [&] { return QueryIds(query, false); });
    sqlite3_finalize(query);
}

void BM_NotifiedReports(benchmark::State& state)
{
    // Pending reports are never among the commented ones, so the grouping only folds a report's
    // four notices into its newest. 225 commented and 50 pending reports make 275 rows at full
    // size. The item count is the 1,100 entries gone through, not the rows returned.
    CompareWithQuery(state, Data(),
                     "SELECT rid, MAX(t) AS t FROM ("
                     "  SELECT n.rid, n.mtime AS t FROM notices n JOIN comments c ON c.fid = n.fid AND c.rid = n.rid"
                     "  JOIN reports r ON r.rid = n.rid WHERE r.private = 0"
                     "  UNION ALL SELECT p.rid, p.nts FROM pending p LEFT JOIN reads d ON d.rid = p.rid"
                     "  WHERE d.rid IS NULL OR d.time < p.nts) GROUP BY rid ORDER BY t DESC",
                     NoticeCount() + PendingCount(), NotifiedReports);
}
BENCHMARK(BM_NotifiedReports)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

namespace {

constexpr int kProjectCommentsPerDocument = 5;
constexpr int kDocumentsPerProject = 2;

// A multiple of 6, so that the one in six closed to the member comes out even: 10 of 60, or 1 of
// 6.
int MarkedProjectCount()
{
    return BenchSize(60, 6);
}

// The projects' data, built like the reports' but for member. Of 100 noticed projects 10 are
// closed and 10 have lost their comments, which leaves 80; 50 readable marked ones bring the list
// to 130.
class NotifiedProjectsData : public StoresBesideTables<ProjectTest> {
public:
    // A project notice names project, document and comment, and the query joins on all three.
    struct Comment {
        uint32_t pid, did, fid;
    };

    NotifiedProjectsData()
    {
        Prepare([this] { Build(); });
    }

    bool Install()
    {
        As(member);
        return FixtureStores::Install();
    }

    void Build()
    {
        Exec("CREATE TABLE projects (pid INTEGER PRIMARY KEY, readable INTEGER); "
             "CREATE TABLE comments (fid INTEGER PRIMARY KEY, pid INTEGER, did INTEGER); "
             "CREATE TABLE notices (id INTEGER PRIMARY KEY, pid INTEGER, did INTEGER, fid INTEGER, mtime INTEGER); "
             "CREATE TABLE marked (pid INTEGER PRIMARY KEY); BEGIN");
        store.GetRoot()->SetProperty("Access", 1);
        std::vector<Comment> comments;
        const int commentsPerProject = kDocumentsPerProject * kProjectCommentsPerDocument;
        for (int i = 0; i < NoticeCount() / commentsPerProject; ++i) {
            // At the small size there are just 4 projects, so index 3 gives one with deleted
            // comments and none is closed here; the closed case then comes from the marked
            // projects alone.
            const uint32_t pid = Made(i % 10 == 7);
            for (int d = 0; d < kDocumentsPerProject; ++d)
                for (const Comment& comment : Commented(pid, i % 10 == 3))
                    comments.push_back(comment);
        }
        // The projects' comments are notified in turns, so that a project's
        // newest notice lies anywhere in the list.
        As(member);
        int32_t time = 1600000000;
        // The vector holds 10 comments in a row for each project, so starting at c and stepping by
        // 10 takes comment c of every project: 0, 10, 20, then 1, 11, 21. This needs Commented to
        // return the same number for every document, deleted or not.
        for (int c = 0; c < commentsPerProject; ++c)
            for (size_t at = static_cast<size_t>(c); at < comments.size(); at += commentsPerProject) {
                time += 7;
                AddNotificationEntry("Project", {{"PID", comments[at].pid}, {"DID", comments[at].did}, {"FID", comments[at].fid}}, time);
                Exec("INSERT INTO notices (pid, did, fid, mtime) VALUES (" + std::to_string(comments[at].pid) +
                                   ", " + std::to_string(comments[at].did) + ", " + std::to_string(comments[at].fid) +
                                   ", " + std::to_string(time) + ")");
            }
        for (int i = 0; i < MarkedProjectCount(); ++i) {
            // Closed projects are marked too, so the list has to check access for marks as well as
            // for notices.
            const uint32_t pid = Made(i % 6 == 5);
            HProjectLogic::AddNotifiedProject(pid, member->GetID());
            Exec("INSERT INTO marked VALUES (" + std::to_string(pid) + ")");
        }
        Exec("COMMIT; CREATE INDEX comments_doc ON comments (pid, did)");
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(main.Commit(0));
    }

private:
    // A project of the creator; one private to others leaves the member out.
    uint32_t Made(bool privateToOthers)
    {
        // The readable column is the member's view: the closed project lists the creator alone,
        // the open one both.
        HProject* project = privateToOthers ? NewProject("Closed", creator, leader, {creator}, true)
                                            : NewProject("Open", creator, leader, {creator, member});
        const uint32_t pid = Pid(project);
        Exec("INSERT INTO projects VALUES (" + std::to_string(pid) + ", " + (privateToOthers ? "0" : "1") + ")");
        return pid;
    }

    // A new document of the project with its comments, which may be deleted
    // again once notified.
    std::vector<Comment> Commented(uint32_t pid, bool deleted)
    {
        std::vector<Comment> notified;
        HObject* project = HProjectLogic::GetProject(pid, false);
        auto* docs = InterfaceOf<HCollection>(GetChildObject(project, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
        HPersist* doc = store.CreateObject("ProjectDoc");
        // EXPECT and not ASSERT, because this function returns a value and ASSERT can only leave a
        // void one.
        EXPECT_EQ(docs->Add(doc), 1);
        auto* list = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
        for (int c = 0; c < kProjectCommentsPerDocument; ++c) {
            HPersist* comment = store.CreateObject("Object");
            EXPECT_EQ(list->Add(comment), 1);
            // Noted before the removal, so a deleted comment still gets its notice later. It has
            // no row in comments, and the inner join then drops that notice as the list must.
            notified.push_back({pid, doc->GetID(), comment->GetID()});
            if (deleted)
                list->RemoveByID(comment->GetID());
            else
                Exec("INSERT INTO comments VALUES (" + std::to_string(comment->GetID()) + ", " +
                                   std::to_string(pid) + ", " + std::to_string(doc->GetID()) + ")");
        }
        return notified;
    }
};

NotifiedProjectsData& ProjectsData()
{
    static NotifiedProjectsData data;
    return data;
}

int64_t NotifiedProjects()
{
    HUniqueDWordArray* projects = HPersonalLogic::GetNotifiedProjects(false);
    std::vector<int64_t> ids;
    // The ids are taken in the array's own order, which has to be largest first to agree with the
    // query's ORDER BY 1 DESC.
    for (HVectorIterator* it = projects->GetIterator(); it->HasNext();)
        ids.push_back(it->GetNext()->GetDWord());
    return FoldIds(ids);
}

void BM_NotifiedProjects(benchmark::State& state)
{
    // UNION, unlike UNION ALL, removes duplicates, so a project's ten notices give one id without
    // a GROUP BY.
    CompareWithQuery(state, ProjectsData(),
                     "SELECT m.pid FROM marked m JOIN projects p ON p.pid = m.pid WHERE p.readable = 1"
                     " UNION SELECT n.pid FROM notices n"
                     "  JOIN comments c ON c.fid = n.fid AND c.pid = n.pid AND c.did = n.did"
                     "  JOIN projects p ON p.pid = n.pid WHERE p.readable = 1"
                     " ORDER BY 1 DESC",
                     NoticeCount() + MarkedProjectCount(), NotifiedProjects);
}
BENCHMARK(BM_NotifiedProjects)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
