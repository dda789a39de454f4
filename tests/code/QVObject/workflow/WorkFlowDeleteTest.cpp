// Deleting requests and clearing out old ones: what a deleted request
// leaves behind, read back from the store file by Python's sqlite3 with the
// object model's own record readers; the portions and deadlines of the
// clearing under a set clock; and the removals that must leave a sent
// request where it is.
#include <gtest/gtest.h>
#include <picojson.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowDelete.h"
#include "ScopedTimeZone.h"
#include "TXTools/values/Clock.h"
#include "TXTools/values/HDateTime.h"
#include "ThrownCode.h"
#include "WorkFlowTestSupport.h"
#include "common/StoreSnapshot.h"
#include "objects/store/HStoreCommitHook.h"

namespace {

// Fills the workflow store with requests lying in people's boxes, runs a deletion or a clearing,
// and compares what is left of requests, forms and files. Request, Hand and Spread build the data,
// Clear makes one clearing call with its commit, and Walk closes the store, has a Python script
// read its links and opens it again. Object pointers into the store do not outlast that, so tests
// note ids beforehand. The clock and the clearing's deadlines outlive a single call and are reset
// around each test.
constexpr int32_t kStart = 1750000000;
// The first day that is kept: a request of 31 May 23:59 local time is old, one of 1 June 00:00 is
// not.
constexpr HDate kCutoff{2024, 6, 1};
// Sent to the Python script and used again as keys of its answer. Members and Owners look names up
// with at(), which throws for a name not listed here.
constexpr const char* kLinkNames[] = {"Sent", "Recept", "Handle", "Verify", "Works", "ChangedMembers"};

using IdPairs = std::vector<std::pair<uint32_t, uint32_t>>;

// The local time stamp (TZ set by the fixture).
int32_t Local(int year, int month, int day, int hour = 0, int minute = 0)
{
    HDateTime time;
    time.Set(year, month, day, hour, minute, 0, 0);
    // The zone matters: 1 June 00:00 in Tokyo is still 31 May 15:00 in UTC, so a comparison of UTC
    // dates would put it on the wrong side of the cutoff.
    return time.GetTimeT();
}

// Moves the set clock on by a step at every commit of one store, so that a
// long run passes its deadlines at known points. Registered once; it does
// nothing while disarmed.
class ClockAtCommit : public HStoreCommitHook {
public:
    void AfterWrite(HSQLiteDatabase& store, std::span<HPersist* const>, std::span<const uint32_t>) override
    {
        // Compares addresses, so commits of another store, such as main, leave the clock alone.
        if (&store == m_store)
            SetNow(m_now += m_step);
    }
    // Sets the clock to the starting time at once; the first commit afterwards brings it to from +
    // step.
    void Arm(HSQLiteDatabase& store, int32_t from, int32_t step)
    {
        AddStoreCommitHook(this);
        m_store = &store;
        m_now = from;
        m_step = step;
        SetNow(from);
    }
    // The hook stays registered but no longer matches a store. The clock keeps its last value
    // until someone calls SetNow.
    void Disarm() { m_store = nullptr; }

private:
    // Null while disarmed; no store has that address.
    HSQLiteDatabase* m_store = nullptr;
    int32_t m_now = 0;
    int32_t m_step = 0;
};

// Has to live as long as the program's commits, because AddStoreCommitHook receives its address
// and nothing here takes it back.
ClockAtCommit g_clock;

// What the Python walk found in the closed store.
struct StoreLinks {
    // The rows found in the file; an id missing here means that the object's row is gone.
    std::set<uint32_t> ids;
    // Rows that exist but cannot be reached from the root, which is what a half-finished removal
    // would leave.
    std::set<uint32_t> unreachable;
    IdPairs dangling;
    // Per link name the pairs of owner and member, in that order.
    std::map<std::string, IdPairs> members;
};

// JSON numbers arrive as doubles, which hold every 32-bit id exactly.
IdPairs PairsOf(const picojson::value& list)
{
    IdPairs pairs;
    for (const picojson::value& pair : list.get<picojson::array>())
        pairs.emplace_back(static_cast<uint32_t>(pair.get(0).get<double>()),
                           static_cast<uint32_t>(pair.get(1).get<double>()));
    return pairs;
}

std::set<uint32_t> IdsOf(const picojson::value& list)
{
    std::set<uint32_t> ids;
    for (const picojson::value& id : list.get<picojson::array>())
        ids.insert(static_cast<uint32_t>(id.get<double>()));
    return ids;
}

class WorkFlowDeleteTest : public WorkFlowTest {
public:
    void SetUp() override
    {
        WorkFlowTest::SetUp();
        // Set before any request gets files, since Spread builds the expected removal paths from
        // it.
        system.fileDirectory = scratch / "files";
        MakePeople(4);
        ASSERT_TRUE(main.Commit(0));
        As(people[0], true);
        // The deadlines are kept between calls in the same process, so those of an earlier test
        // would cut this one short.
        ResetDeleteOldWorksDeadlines();
        SetNow(kStart);
    }
    void TearDown() override
    {
        // Disarmed first, so that no later commit can move the clock after it has been reset.
        g_clock.Disarm();
        SetNow(0);
        ResetDeleteOldWorksDeadlines();
    }

    // A sent request of the applicant, in his "Sent".
    HWorkFlowWork* Request(HObject* applicant, HTarget* form, int32_t stamp, const std::string& route = "")
    {
        HWorkFlowWork* work = NewWork(applicant, route, form);
        // The age is set explicitly, which makes the result of a clearing independent of the
        // running clock.
        work->SetProperty("TimeStamp", HValue().SetTimeStamp(stamp));
        Hand(work, applicant, "Sent");
        return work;
    }
    // Adds the request to the named box of the user; a refusal is reported with the box name and
    // the test goes on.
    void Hand(HObject* work, HObject* user, const char* box)
    {
        EXPECT_TRUE(AddToBox(GetWorkBoxes(user->GetID()), box, work)) << box;
    }
    // A request in every kind of box, with a change entry and two files
    // whose removals are added to the list.
    void Spread(HWorkFlowWork* work, int place, std::vector<std::string>& removals)
    {
        Hand(work, people[1], "Recept");
        // Spreads the requests over people[1] to people[3]: place 0 gives people[1], 1 gives
        // people[2], 5 gives people[3].
        Hand(work, people[1 + place % 3], "Handle");
        Hand(work, people[0], "Verify");
        AddChange(work, people[3], kStart);
        for (int i = 0; i < 2; ++i) {
            auto* files = InterfaceOf<HCollection>(GetChildObject(work, "Files", IFACE_COLLECTION, "List"));
            HPersist* file = CreateObjectByClassName("Object", work);
            EXPECT_EQ(files->AddTail(file), 1);
            file->SetProperty("WID", HValue().SetInt(static_cast<int32_t>(work->GetID())));
            // The stored file is named by the object's id, so file 57 is expected as "remove
            // <directory>/WorkFlow/57". Entries follow the order in which the files were attached.
            removals.push_back("remove " + system.fileDirectory + "/WorkFlow/" + std::to_string(file->GetID()));
        }
    }
    // Fetched anew at each use, because a commit or a reopened store can make an earlier pointer
    // stale.
    HCollection* Collection() { return InterfaceOf<HCollection>(GetCollection()); }
    // In the collection's walking order.
    std::vector<uint32_t> WalkedIds()
    {
        std::vector<uint32_t> ids;
        for (HIterator* each = Collection()->GetIterator(); each->HasNext();)
            ids.push_back(each->GetNext()->GetID());
        return ids;
    }
    // For comparisons where just membership counts; WalkedIds keeps the order.
    std::set<uint32_t> CollectionIds()
    {
        const std::vector<uint32_t> walked = WalkedIds();
        return {walked.begin(), walked.end()};
    }
    // One clearing call and its commit: how many requests it removed and
    // its "more".
    std::pair<int32_t, int32_t> Clear(int32_t formID, const HDate& date = kCutoff)
    {
        const int32_t before = Collection()->GetCount();
        // Starts at a value the clearing does not report, so an output left untouched shows up in
        // the returned pair.
        int32_t more = -1;
        EXPECT_EQ(DeleteOldWorks(formID, date, more), 1);
        // The clearing commits by itself at intervals; this writes what it did since the last one.
        EXPECT_TRUE(workflow.Commit(0));
        return {before - Collection()->GetCount(), more};
    }
    // The code the call throws (-1: none); a refusal leaves the store as
    // it was.
    int Code(const std::function<void()>& call)
    {
        // Commits pending changes first, so that a difference from the snapshot can come from the
        // call alone.
        EXPECT_TRUE(workflow.Commit(0));
        const StoreSnapshot before(workflow);
        const int code = ThrownCode<HToolsException>(call);
        // An accepted call may change the store, so the comparison is limited to refusals. A test
        // that expects no change from an accepted call needs a snapshot of its own.
        if (code != -1) {
            EXPECT_TRUE(before.Unchanged()) << "refused with " << code;
        }
        return code;
    }
    // Sorts a copy, as a clearing need not remove files in the order they were made. The expected
    // list has to be sorted as strings too.
    std::vector<std::string> SortedActions()
    {
        std::vector<std::string> actions = system.actions.actions;
        std::sort(actions.begin(), actions.end());
        return actions;
    }

    // The committed store walked by Python while closed; it is open again
    // afterwards, every object loaded anew.
    StoreLinks Walk()
    {
        // Read while the store is still open; the script needs it as the start of its walk.
        const uint32_t root = workflow.GetRoot()->GetID();
        EXPECT_TRUE(workflow.Commit(0));
        // Closed before the script runs, so that Python reads a finished file that no one else
        // holds.
        EXPECT_TRUE(workflow.Close(nullptr));
        picojson::array names;
        for (const char* name : kLinkNames)
            names.emplace_back(name);
        const std::string path = scratch / "workflow.odbx";
        const std::string answer = RunPythonReference(
            "workflow_store_links.py", picojson::value(picojson::object{{"path", picojson::value(path)},
                                                                         {"root", picojson::value(double(root))},
                                                                         {"names", picojson::value(names)}})
                                           .serialize());
        HDatabaseException error(0);
        // Opened again before the answer is examined, so the test can go on with the store even
        // when the answer is unusable.
        EXPECT_TRUE(workflow.Open(path.c_str(), 3, &error, 0, nullptr));
        StoreLinks links;
        picojson::value parsed;
        // parse returns the error text, so an empty string means success.
        EXPECT_TRUE(picojson::parse(parsed, answer).empty()) << answer;
        // Returns empty links for an answer that is not an object, because get with a key needs
        // one.
        if (!parsed.is<picojson::object>())
            return links;
        EXPECT_EQ(parsed.get("integrity").to_str(), "ok");
        links.ids = IdsOf(parsed.get("ids"));
        links.unreachable = IdsOf(parsed.get("unreachable"));
        links.dangling = PairsOf(parsed.get("dangling"));
        for (const char* name : kLinkNames)
            links.members[name] = PairsOf(parsed.get("members").get(name));
        return links;
    }
    // Nothing in the walked store names a removed request: no row, no box,
    // "Works" or change list owned by one or holding one, no link to a
    // missing row, no row cut off from the root.
    static void ExpectNoTrace(const StoreLinks& links, const std::set<uint32_t>& removed)
    {
        EXPECT_TRUE(links.dangling.empty()) << links.dangling.size() << " links to missing rows";
        EXPECT_TRUE(links.unreachable.empty()) << links.unreachable.size() << " rows cut off";
        // ASSERT leaves this function at the first leftover, which keeps a failure with 25,000
        // removed requests readable. The calling test still runs on.
        for (uint32_t id : removed)
            ASSERT_EQ(links.ids.count(id), 0u) << "row of removed request " << id;
        for (const auto& [name, pairs] : links.members)
            for (const auto& [owner, member] : pairs) {
                ASSERT_EQ(removed.count(owner), 0u) << name << " of removed request " << owner;
                ASSERT_EQ(removed.count(member), 0u) << name << " of " << owner << " holds removed " << member;
            }
    }
    // The distinct members of a link over all its owners: a request in two people's boxes counts
    // once.
    static std::set<uint32_t> Members(const StoreLinks& links, const char* name)
    {
        std::set<uint32_t> ids;
        for (const auto& pair : links.members.at(name))
            ids.insert(pair.second);
        return ids;
    }
    // The counterpart of Members: who holds such a list at all, whatever is in it.
    static std::set<uint32_t> Owners(const StoreLinks& links, const char* name)
    {
        std::set<uint32_t> ids;
        for (const auto& pair : links.members.at(name))
            ids.insert(pair.first);
        return ids;
    }

    // A member of the fixture, so the zone is in force before SetUp runs and until the test is
    // over.
    ScopedTimeZone zone{"Asia/Tokyo"};
};

// Removal goes on over several calls, and the store file is then searched for leftovers. Old
// drafts and requests from the cutoff day on are mixed in to show what must survive.
TEST_F(WorkFlowDeleteTest, TwentyFiveThousandOldRequestsGoInPortionsAndLeaveNothingBehind)
{
    HTarget* gone = NewForm("Gone", nullptr);
    HTarget* kept = NewForm("Kept", nullptr);
    HTarget* busy = NewForm("Busy", nullptr);
    for (HTarget* deleted : {gone, busy})
        deleted->SetProperty("Deleted", HValue().SetInt(1));
    // The null entry stands for requests without a form; the clearing of every form has to reach
    // them as well. Each entry gets 6250 of the 25,000 requests.
    HTarget* forms[] = {gone, kept, busy, nullptr};
    const int32_t old = Local(2024, 5, 1, 9);
    std::set<uint32_t> removed;
    std::set<uint32_t> staying;
    std::vector<std::string> removals;
    for (int i = 0; i < 25000; ++i) {
        // One in fifty, 500 in all, also lies in the other boxes and has files and a change entry.
        const bool spread = i % 50 == 0;
        // The stamps run on by a second each; 25,000 seconds are just under seven hours, so all of
        // them stay on 1 May.
        HWorkFlowWork* work = Request(people[i % 4], forms[i % 4], old + i, spread ? "S:2" : "");
        if (spread)
            Spread(work, i / 50, removals);
        removed.insert(work->GetID());
        if (i % 1000 == 0) {
            HWorkFlowWork* draft = Request(people[0], kept, old);
            // Without "Status" the request counts as a saved draft. It is as old as the others, so
            // its survival is due to that alone.
            draft->RemoveProperty("Status");
            staying.insert(draft->GetID());
        }
    }
    // The first request of the cutoff day ends the clearing, also for an
    // older one after it.
    std::vector<std::string> keptFiles;
    // Also gets boxes and files, so that the final walk has one request of every kind of link left
    // to find.
    HWorkFlowWork* onTheDay = Request(people[2], busy, Local(2024, 6, 1, 0, 0), "S:2");
    // These removals must not happen; the list is kept apart from the expected one, and an extra
    // removal would make the comparison below fail.
    Spread(onTheDay, 0, keptFiles);
    const uint32_t onTheDayID = onTheDay->GetID();
    staying.insert(onTheDayID);
    // The second of these is old enough to go, but comes after the request that ends the walk.
    for (int32_t stamp : {Local(2024, 7, 1), old})
        staying.insert(Request(people[2], busy, stamp)->GetID());
    // Ids are taken now, because the form pointers do not survive the commits of the clearing.
    const uint32_t goneID = gone->GetID();
    const uint32_t keptID = kept->GetID();
    const uint32_t busyID = busy->GetID();
    ASSERT_TRUE(workflow.Commit(0));

    std::vector<std::pair<int32_t, int32_t>> portions;
    for (int call = 0; call < 4; ++call) {
        // Puts the clock back so that no deadline passes and the number of requests alone limits a
        // call.
        SetNow(kStart);
        portions.push_back(Clear(-1));
    }
    // A call removes at most 9999 and reports 1 while more are left: 9999 + 9999 + 5002 = 25,000.
    // The fourth call finds nothing, and the requests that stay do not count as "more".
    EXPECT_EQ(portions, (std::vector<std::pair<int32_t, int32_t>>{{9999, 1}, {9999, 1}, {5002, 0}, {0, 0}}));
    EXPECT_EQ(CollectionIds(), staying);
    EXPECT_EQ(FindForm(goneID), nullptr) << "a deleted form goes with its last request";
    EXPECT_NE(FindForm(keptID), nullptr) << "a form not marked deleted stays";
    EXPECT_NE(FindForm(busyID), nullptr) << "a deleted form stays while requests use it";
    std::sort(removals.begin(), removals.end());
    EXPECT_EQ(SortedActions(), removals);

    // The checks so far went through the loaded objects; this one reads the file itself.
    const StoreLinks links = Walk();
    ExpectNoTrace(links, removed);
    // The walk reads every kind of link: what stays is still found.
    EXPECT_EQ(Members(links, "Sent"), staying);
    EXPECT_EQ(Members(links, "Works"), staying);
    for (const char* box : {"Recept", "Handle", "Verify"})
        EXPECT_EQ(Members(links, box), std::set<uint32_t>{onTheDayID}) << box;
    // Change lists of removed requests must be gone as well, not merely emptied.
    EXPECT_EQ(Owners(links, "ChangedMembers"), std::set<uint32_t>{onTheDayID});
}

// A clearing of a small collection: the requests in id order, the form
// each belongs to, and which of them the clearing removes.
struct Entry {
    // Names for the time stamps and states; the test maps them to actual times.
    enum Kind { kOld, kOnTheDay, kLater, kNoStamp, kDraftOnTheDay, kJustBefore, kJustAfter } kind;
    int form;  // 0 or 1
    // The expected outcome, which also depends on the entries before this one, as the first one of
    // the day ends the walk.
    bool removed;
};

struct ClearingCase {
    const char* name;
    int32_t formPlace;  // -1: every form; else the form's place
    std::vector<Entry> entries;
};

// The outcome depends on the order of the entries. In the third case the request without a stamp
// and the old one go, the later one stops the walk, and the second one without a stamp stays
// because it is never reached.
const ClearingCase kClearingCases[] = {
    {"the first request of the day stops, also an older one after it",
     -1,
     {{Entry::kOld, 0, true}, {Entry::kOnTheDay, 0, false}, {Entry::kOld, 0, false}}},
    {"local dates: the last minute before is old, the first of the day is not",
     -1,
     {{Entry::kJustBefore, 0, true}, {Entry::kJustAfter, 1, false}, {Entry::kJustBefore, 0, false}}},
    {"a request without time stamp is always collected",
     -1,
     {{Entry::kNoStamp, 0, true}, {Entry::kOld, 1, true}, {Entry::kLater, 0, false}, {Entry::kNoStamp, 0, false}}},
    {"saved drafts neither go nor stop the walk",
     -1,
     {{Entry::kOld, 0, true}, {Entry::kDraftOnTheDay, 0, false}, {Entry::kOld, 1, true}}},
    {"one form: the other form's requests stay and do not stop it",
     0,
     {{Entry::kOld, 1, false}, {Entry::kOnTheDay, 1, false}, {Entry::kOld, 0, true}, {Entry::kOld, 0, true}}},
    {"one form: its own request of the day stops it",
     1,
     {{Entry::kOld, 1, true}, {Entry::kOnTheDay, 1, false}, {Entry::kOld, 1, false}, {Entry::kOld, 0, false}}},
};

// GoogleTest finds this by argument type and prints the case name instead of the bytes of the
// struct.
void PrintTo(const ClearingCase& c, std::ostream* out)
{
    *out << c.name;
}

class ClearingCases : public WorkFlowDeleteTest, public ::testing::WithParamInterface<ClearingCase> {};

TEST_P(ClearingCases, RemoveTheOldRequestsUpToTheFirstOfTheDay)
{
    const ClearingCase& c = GetParam();
    SCOPED_TRACE(c.name);
    HTarget* forms[] = {NewForm("A", nullptr), NewForm("B", nullptr)};
    std::set<uint32_t> staying;
    for (const Entry& entry : c.entries) {
        // Built inside the test because Local needs the time zone set by the fixture, which is not
        // yet in force when namespace-scope tables are initialized.
        static const std::map<Entry::Kind, int32_t> kStamps = {
            {Entry::kOld, Local(2024, 5, 1)},         {Entry::kOnTheDay, Local(2024, 6, 1, 12)},
            {Entry::kLater, Local(2025, 1, 1)},       {Entry::kNoStamp, 0},
            {Entry::kDraftOnTheDay, Local(2024, 6, 1)}, {Entry::kJustBefore, Local(2024, 5, 31, 23, 59)},
            {Entry::kJustAfter, Local(2024, 6, 1, 0, 0)},
        };
        HWorkFlowWork* work = Request(people[1], forms[entry.form], kStamps.at(entry.kind));
        // The property itself has to be missing; Request has just stored the mapped 0.
        if (entry.kind == Entry::kNoStamp)
            work->RemoveProperty("TimeStamp");
        if (entry.kind == Entry::kDraftOnTheDay)
            work->RemoveProperty("Status");
        // The expected set is collected by id while the requests are made, since entries have no
        // other identity after the clearing.
        if (!entry.removed)
            staying.insert(work->GetID());
    }
    const int32_t formID = c.formPlace < 0 ? -1 : static_cast<int32_t>(forms[c.formPlace]->GetID());
    ASSERT_TRUE(workflow.Commit(0));
    // A handful of requests fits into one call, so nothing may be reported as left over.
    EXPECT_EQ(Clear(formID).second, 0);
    EXPECT_EQ(CollectionIds(), staying);
    // The clearing walked oldest first; later walks keep the newest first.
    const std::vector<uint32_t> walked = WalkedIds();
    // Ids rise with creation, so newest first means descending ids, which is ascending when read
    // from the back.
    EXPECT_TRUE(std::is_sorted(walked.rbegin(), walked.rend())) << "the set's own order is kept";
    // A clearing of one form walks that form's own list, so its order is checked as well. The list
    // may be empty: in the case for form 0 both of its requests go.
    if (c.formPlace >= 0) {
        auto* works = InterfaceOf<HCollection>(forms[c.formPlace]->GetRelation("Works", RELATION_LIST, nullptr));
        std::vector<uint32_t> listed;
        for (HIterator* each = works->GetIterator(); each->HasNext();)
            listed.push_back(each->GetNext()->GetID());
        EXPECT_TRUE(std::is_sorted(listed.rbegin(), listed.rend())) << "the form's own order is kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Dates, ClearingCases, ::testing::ValuesIn(kClearingCases));

TEST_F(WorkFlowDeleteTest, TheDeadlinesOfTheFirstCallHoldForLaterOnes)
{
    HTarget* form = NewForm("Form", nullptr);
    // 450 requests are enough for several commits within one call but far below the limit of 9999,
    // so time alone can end the run.
    for (int i = 0; i < 450; ++i)
        Request(people[1], form, Local(2024, 1, 1) + i);
    // The clearing's commits reload the store, so only the id stays good.
    const uint32_t formID = form->GetID();
    ASSERT_TRUE(workflow.Commit(0));
    // Every commit (one each hundred deletions) moves the clock on 25 s: the
    // run deadline, 60 s after the call, has passed after the third.
    g_clock.Arm(workflow, kStart, 25);
    // Commits after 100, 200 and 300 deletions set the clock to 25, 50 and 75 seconds. At 75 the
    // limit of 60 has passed, and the run ends with the next deletion, the 301st.
    EXPECT_EQ(Clear(formID), (std::pair<int32_t, int32_t>{301, 1}));
    // The next call collects nothing: its collecting deadline, 10 s after the
    // first call, is long past.
    g_clock.Disarm();
    // Nothing is removed, yet "more" is 1: a caller cannot take 0 removed requests as a sign that
    // the work is done.
    EXPECT_EQ(Clear(formID), (std::pair<int32_t, int32_t>{0, 1}));
    // In a new process (deadlines forgotten) the rest goes.
    ResetDeleteOldWorksDeadlines();
    // Long after the old deadlines, so success shows that the new ones count from this call. 450 -
    // 301 leaves 149.
    SetNow(kStart + 1000);
    EXPECT_EQ(Clear(formID), (std::pair<int32_t, int32_t>{149, 0}));
    EXPECT_EQ(Collection()->GetCount(), 0);
}

TEST_F(WorkFlowDeleteTest, BadArgumentsAndUnknownFormsAreRefusedBeforeAnythingIsRead)
{
    int32_t more = -1;
    // No "Forms" at all yet.
    EXPECT_EQ(Code([&] { DeleteOldWorks(7, kCutoff, more); }), 501);
    HTarget* form = NewForm("Form", nullptr);
    Request(people[1], form, Local(2024, 1, 1));
    // Made from an existing id plus 1000, so that it names no form in this small store.
    const int32_t unknown = static_cast<int32_t>(form->GetID()) + 1000;
    // 30 February is refused just like a date that is not set, and form 0 has a code of its own,
    // apart from that of an unknown form.
    struct Refusal {
        const char* name;
        int32_t formID;
        HDate date;
        int code;
    } const refusals[] = {
        {"form 0", 0, kCutoff, 16329},
        {"no date", -1, HDate::None(), 10204},
        {"no date for a form", static_cast<int32_t>(form->GetID()), HDate{2024, 2, 30}, 10204},
        {"unknown form", unknown, kCutoff, 501},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        // Set anew for each case: "more" must be 0 even when the call throws, so it is written
        // before the refusal.
        more = -1;
        EXPECT_EQ(Code([&] { DeleteOldWorks(refusal.formID, refusal.date, more); }), refusal.code);
        EXPECT_EQ(more, 0);
    }
    // The arguments are valid here, so the refusal with 405 comes from the hidden store alone.
    system.storeHidden = true;
    EXPECT_EQ(Code([&] { DeleteOldWorks(-1, kCutoff, more); }), 405);
    system.storeHidden = false;
    // The request is older than the cutoff, so one accepted call would have removed it.
    EXPECT_EQ(Collection()->GetCount(), 1);
}

TEST_F(WorkFlowDeleteTest, FormsMarkedDeletedWithoutRequestsGoAtTheClearing)
{
    HTarget* never = NewForm("Never used", nullptr);
    HTarget* emptied = NewForm("Emptied", nullptr);
    // Gives this form an empty request list, while the one before it has none at all; both have to
    // count as unused.
    GetRelationObject(emptied, "Works", RELATION_LIST, "Form", "RelationSet");
    HTarget* other = NewForm("Other", nullptr);
    for (HTarget* deleted : {never, emptied, other})
        deleted->SetProperty("Deleted", HValue().SetInt(1));
    HTarget* plain = NewForm("Plain", nullptr);
    // Later than the cutoff, so the clearing leaves it, and its form is not marked as deleted
    // either.
    Request(people[1], plain, Local(2025, 1, 1));
    const uint32_t ids[] = {never->GetID(), emptied->GetID(), other->GetID(), plain->GetID()};
    ASSERT_TRUE(workflow.Commit(0));
    // Looks the forms up by id each time, in the order never, emptied, other, plain.
    auto present = [&] {
        std::vector<bool> found;
        for (uint32_t id : ids)
            found.push_back(FindForm(id) != nullptr);
        return found;
    };
    // A form's clearing drops that form only, also when it never had a request.
    EXPECT_EQ(Clear(static_cast<int32_t>(ids[0])), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(present(), (std::vector<bool>{false, true, true, true}));
    // -1 covers every form, so the two remaining marked forms go although no request is removed.
    EXPECT_EQ(Clear(-1), (std::pair<int32_t, int32_t>{0, 0}));
    EXPECT_EQ(present(), (std::vector<bool>{false, false, false, true}));
}

// Deletes three requests one by one. The first two share a form marked as deleted, which must last
// until the second is gone; the third has an ordinary form.
TEST_F(WorkFlowDeleteTest, ADeletedRequestLeavesEveryBoxItsFormAndItsFiles)
{
    HTarget* deleted = NewForm("Deleted", nullptr);
    deleted->SetProperty("Deleted", HValue().SetInt(1));
    HTarget* plain = NewForm("Plain", nullptr);
    std::vector<std::string> removals;
    HWorkFlowWork* first = Request(people[0], deleted, Local(2024, 1, 1), "S:2 | P:3,4");
    Spread(first, 0, removals);
    // Puts the request into a second person's "Recept", so the deletion has to clean the same kind
    // of box for two people.
    Hand(first, people[2], "Recept");
    HWorkFlowWork* second = Request(people[1], deleted, Local(2024, 1, 2), "S:2");
    std::vector<std::string> laterRemovals;
    Spread(second, 1, laterRemovals);
    HWorkFlowWork* alone = Request(people[1], plain, Local(2024, 1, 3));
    // The deletions and the walks in between make object pointers stale, so the rest of the test
    // works with ids.
    const uint32_t firstID = first->GetID();
    const uint32_t secondID = second->GetID();
    const uint32_t deletedID = deleted->GetID();
    const uint32_t plainID = plain->GetID();
    const uint32_t aloneID = alone->GetID();
    ASSERT_TRUE(workflow.Commit(0));

    WorkDelete(firstID, true, true, true);
    // Compared unsorted: a single deletion removes the files in the order they were attached. The
    // second request's files are not touched.
    EXPECT_EQ(system.actions.actions, removals);
    EXPECT_NE(FindForm(deletedID), nullptr) << "still used by the second request";
    for (HTarget* user : people)
        for (const char* box : {"Sent", "Recept", "Handle", "Verify"})
            EXPECT_FALSE(BoxHolds(user->GetID(), box, firstID)) << box;
    EXPECT_TRUE(BoxHolds(people[1]->GetID(), "Sent", secondID));
    ExpectNoTrace(Walk(), {firstID});

    // An id that is no request, or no longer one, changes nothing.
    system.actions.actions.clear();
    // Code compares the store just after a refusal, and these calls are accepted, so the test
    // takes its own snapshot.
    const StoreSnapshot before(workflow);
    // The first id was a request until a moment ago, which makes deleting the same request twice
    // harmless.
    for (uint32_t id : {firstID, 0u, 99999u})
        EXPECT_EQ(Code([&] { WorkDelete(id, true, true, true); }), -1) << id;
    EXPECT_TRUE(before.Unchanged());
    EXPECT_TRUE(system.actions.actions.empty());

    WorkDelete(secondID, true, true, true);
    EXPECT_EQ(system.actions.actions, laterRemovals);
    EXPECT_EQ(FindForm(deletedID), nullptr) << "the deleted form goes with its last request";
    // The request is the last of its form too, but without the deleted mark the form stays.
    WorkDelete(aloneID, true, true, true);
    EXPECT_NE(FindForm(plainID), nullptr) << "a form not marked deleted stays";
    const StoreLinks links = Walk();
    ExpectNoTrace(links, {firstID, secondID, aloneID});
    EXPECT_TRUE(Members(links, "Sent").empty());
}

// Removals of definitions never take a sent request with them.
struct DefinitionRemoval {
    // Also becomes the suffix of the test name, for which GoogleTest accepts letters, digits and
    // underscores.
    const char* name;
    // Gets both objects so that the entries share one signature; each uses the one it removes.
    std::function<void(HTarget* folder, HTarget* form)> remove;
};

// DeleteForm must answer 0, which means marked and not removed, because a request still uses the
// form.
const DefinitionRemoval kDefinitionRemovals[] = {
    {"DeleteForm", [](HTarget*, HTarget* form) { EXPECT_EQ(DeleteForm(form->GetID()), 0); }},
    {"DeleteFolder", [](HTarget* folder, HTarget*) { DeleteFolder(folder->GetID()); }},
};

class DefinitionRemovals : public WorkFlowDeleteTest, public ::testing::WithParamInterface<DefinitionRemoval> {};

TEST_P(DefinitionRemovals, LeaveARequestInItsHandleBox)
{
    HTarget* folder = NewFolder("Folder", {});
    HTarget* form = NewForm("Form", folder);
    HWorkFlowWork* work = Request(people[0], form, Local(2024, 1, 1), "S:2");
    Hand(work, people[1], "Handle");
    const uint32_t id = work->GetID();
    const uint32_t formID = form->GetID();
    ASSERT_TRUE(workflow.Commit(0));
    // Nothing is read back until the commit after this, so the checks see the state that was
    // written.
    GetParam().remove(folder, form);
    ASSERT_TRUE(workflow.Commit(0));
    EXPECT_TRUE(Collection()->ContainsID(id));
    EXPECT_TRUE(BoxHolds(people[1]->GetID(), "Handle", id));
    EXPECT_TRUE(BoxHolds(people[0]->GetID(), "Sent", id));
    // The form is found after either removal, and its own list still leads to the request, so the
    // link holds from both ends.
    HTarget* kept = FindForm(formID);
    ASSERT_NE(kept, nullptr);
    EXPECT_TRUE(InterfaceOf<HCollection>(kept->GetRelation("Works", RELATION_LIST, nullptr))->ContainsID(id));
    // No file may be removed along with a definition.
    EXPECT_TRUE(system.actions.actions.empty());
}

INSTANTIATE_TEST_SUITE_P(Definitions, DefinitionRemovals, ::testing::ValuesIn(kDefinitionRemovals),
                         [](const auto& info) { return std::string(info.param.name); });

// The refusals come first, so the request is still there each time, and Code checks that the store
// did not change. The accepted call at the end shows that the arguments were never the reason.
TEST_F(WorkFlowDeleteTest, ClearingEveryFormIsTheAdministratorsAndNeedsAFormPost)
{
    SetRootManagers({people[1]});
    HTarget* form = NewForm("Form", nullptr);
    HWorkFlowWork* work = Request(people[2], form, Local(2024, 1, 1));
    const uint32_t id = work->GetID();
    ASSERT_TRUE(workflow.Commit(0));
    int32_t more = 0;
    // Both calls are kept as lambdas, so that just the user and the form-post flag differ between
    // the checks.
    auto clearAll = [&] { DeleteOldWorks(-1, kCutoff, more); };
    auto deleteOne = [&] { WorkDelete(id, true, true, true); };
    As(nullptr);
    EXPECT_EQ(Code(clearAll), 10102);
    As(people[2]);
    EXPECT_EQ(Code(clearAll), 16308) << "the applicant";
    // Being listed as manager at the root is not enough for a clearing of every form.
    As(people[1]);
    EXPECT_EQ(Code(clearAll), 16308) << "a manager of every form";
    As(people[0], true);
    // The administrator himself is refused when the request is not a form post, for the clearing
    // and for a single deletion alike.
    system.formPost = false;
    EXPECT_EQ(Code(clearAll), 14011);
    EXPECT_EQ(Code(deleteOne), 14011);
    system.formPost = true;
    EXPECT_EQ(Code(clearAll), -1);
    // The request is from January 2024 and thus old, so the accepted clearing empties the
    // collection.
    EXPECT_EQ(Collection()->GetCount(), 0);
}

}  // namespace
