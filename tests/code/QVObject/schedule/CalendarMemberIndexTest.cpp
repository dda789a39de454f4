// The member index of the schedule's store against a real "Calendar" store
// changed through the schedule's operations and by direct edits of member
// vectors: the tables, read with Python's sqlite3 (fixtures/member_index.py),
// must say what a scan of every stored object says, and a listing through
// the index must equal the listing of a copy of the store without it.
#include "QVObject/schedule/CalendarMemberIndex.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "ChildProcesses.h"
#include "EventChangeFixture.h"
#include "PythonReference.h"
#include "QVObject/schedule/CalendarEventRemove.h"
#include "QVObject/schedule/CalendarParticipation.h"
#include "QVObject/schedule/CalendarTemporaryEvents.h"
#include "QVObject/schedule/ScheduleCsvImport.h"
#include "TXTools/collections/HDWordArray.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/calendar/HSpotNode.h"
#include "objects/store/SQLiteTransactionStore.h"

namespace {

constexpr const char* kScript = "member_index.py";
constexpr const char* kDropIndex = "DROP TABLE tx_member_objects; DROP TABLE tx_member_names; "
                                   "DROP TABLE tx_member_vectors; DROP TABLE tx_member_leaves; "
                                   "DROP TABLE tx_member_spans; DROP TABLE tx_member_days;";

class MemberIndex : public EventChange {
protected:
    void SetUp() override
    {
        EventChange::SetUp();
        ids = {Id(alice), Id(bob), Id(carol), group->GetID(), room->GetID()};
        // The names the CSV import finds users by.
        alice->SetProperty("Name", "Alice");
        carol->SetProperty("Name", "Carol");
        As(alice);
        ASSERT_TRUE(store.Commit(0));
    }

    std::string Path() const { return scratch / "calendar.odbx"; }

    // What the tables of the file say; the store must not hold it open.
    std::string ReadIndex(const std::string& path)
    {
        return RunPythonReference(kScript, "read\n" + path + "\n");
    }
    // The same for the file of the open store, committed and closed for
    // the reading and opened again.
    std::string ReadIndexOfTheOpenStore()
    {
        CommitAndClose();
        const std::string index = ReadIndex(Path());
        Reopen();
        return index;
    }
    void Exec(const std::string& path, const std::string& sql)
    {
        ASSERT_EQ(RunPythonReference(kScript, "exec\n" + path + "\n" + sql), "ok\n") << sql;
    }

    // What every stored object names, in the form ReadIndex prints: each
    // object loaded by id as a listing loads an entry's event.
    std::string Scan()
    {
        std::map<uint32_t, std::set<uint32_t>> members;
        std::map<uint32_t, std::set<uint32_t>> vectors;
        // Each object's one-off entries: first day, last day, object.
        std::map<uint32_t, std::vector<std::tuple<int64_t, int64_t, uint32_t>>> oneOffs;
        std::map<uint32_t, std::vector<std::tuple<int64_t, int64_t, uint32_t>>> leaves;
        HDWordArray batch;
        for (uint64_t first = 0; store.ListIDs(batch, first, 500) && batch.GetSize() > 0;) {
            for (int32_t i = 0; i < batch.GetSize(); ++i) {
                const uint32_t id = batch.GetAt(i);
                // A record that does not load names nobody.
                try {
                    HPersist* object = store.LoadObject(id, nullptr, nullptr);
                    if (auto* leaf = dynamic_cast<HSpotNode*>(object); leaf && leaf->IsLeaf()) {
                        for (auto at = leaf->GetItems().GetHeadPosition(); at; at = at->pNext) {
                            const HSpotItem* entry = HSpotNode::Items::ItemAt(at);
                            const std::tuple<int64_t, int64_t, uint32_t> days{
                                entry->GetStart().date.OrderKey(), entry->GetEnd().date.OrderKey(), entry->GetID()};
                            oneOffs[entry->GetID()].push_back(days);
                            leaves[id].push_back(days);
                        }
                    }
                    if (!object || object->IsTreeNode())
                        continue;
                    for (const char* name : {"Users", "Facilities"}) {
                        HObject* child = object->GetObject(name);
                        if (child && child->GetID() != 0)
                            vectors[child->GetID()].insert(id);
                        HVector* values = InterfaceOf<HVector>(child);
                        for (int32_t k = 0, count = values ? values->GetCount() : 0; k < count; ++k)
                            members[values->GetAt(k)->GetDWord()].insert(id);
                    }
                } catch (const HException&) {
                }
            }
            first = uint64_t{batch.GetAt(batch.GetSize() - 1)} + 1;
        }
        std::string text = "complete\n";
        for (const auto& [kind, table] : {std::pair{"member", &members}, std::pair{"vector", &vectors}}) {
            for (const auto& [key, objects] : *table) {
                text += std::string(kind) + " " + std::to_string(key) + ":";
                for (uint32_t object : objects)
                    text += " " + std::to_string(object);
                text += "\n";
            }
        }
        auto addEntries = [&text](const char* kind, uint32_t key,
                                  std::vector<std::tuple<int64_t, int64_t, uint32_t>> entries) {
            std::sort(entries.begin(), entries.end());
            if (entries.empty())
                return;
            text += std::string(kind) + " " + std::to_string(key) + ":";
            for (const auto& [first, last, object] : entries)
                text += " " + std::to_string(object) + ":" + std::to_string(first) + "-" + std::to_string(last);
            text += "\n";
        };
        for (const auto& [member, objects] : members) {
            std::vector<std::tuple<int64_t, int64_t, uint32_t>> days;
            for (uint32_t object : objects)
                days.insert(days.end(), oneOffs[object].begin(), oneOffs[object].end());
            addEntries("days", member, days);
        }
        for (const auto& [node, entries] : leaves)
            addEntries("leaf", node, entries);
        return text;
    }

    // Commits and closes; the pointers of the fixture go with the objects.
    void CommitAndClose()
    {
        ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
        ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    }
    void Reopen(int mode = 3, const std::string& path = {}, HDatabase* parent = nullptr)
    {
        ASSERT_TRUE(store.Open((path.empty() ? Path() : path).c_str(), mode, nullptr, 0, parent))
            << store.GetErrorText();
        auto load = [&](HTarget*& object, uint32_t id) {
            object = dynamic_cast<HTarget*>(store.LoadObject(id, nullptr, nullptr));
        };
        load(alice, ids[0]);
        load(bob, ids[1]);
        load(carol, ids[2]);
        load(group, ids[3]);
        load(room, ids[4]);
        As(alice);
    }

    // Members the acting user may enter: Carol's schedule and Alice's are
    // open to their owners only; Bob's and the group's to everybody.
    HIdList Some(std::mt19937& random)
    {
        const uint32_t self = system.loginUser->GetID();
        HIdList chosen{self};
        for (uint32_t other : {ids[1], ids[3]}) {
            if (random() % 2)
                chosen.push_back(other);
        }
        return chosen;
    }
    HDate SomeDay(std::mt19937& random) { return Day(2024, 3, 1 + static_cast<int>(random() % 21)); }
    HNewEvent SomeEntry(std::mt19937& random, bool withRoom)
    {
        HNewEvent entry = Entry(Some(random), withRoom && random() % 3 == 0 ? HIdList{ids[4]} : HIdList{});
        entry.isPrivate = random() % 3 == 0;
        entry.detail = "detail " + std::to_string(random() % 100);
        return entry;
    }
    // The events made so far, with a date each was made on.
    struct Made {
        uint32_t id;
        HDate date;
        bool repeating;
    };
    HVector* UsersOf(uint32_t id)
    {
        HPersist* event = store.LoadObject(id, nullptr, nullptr);
        return event ? InterfaceOf<HVector>(event->GetObject("Users")) : nullptr;
    }

    // One random change through a schedule operation or a direct edit of a
    // member vector; a change the operation refuses is left as it left it.
    void RandomChange(std::mt19937& random, std::vector<Made>& made)
    {
        const HDate day = SomeDay(random);
        Made* some = made.empty() ? nullptr : &made[random() % made.size()];
        const unsigned kind = some ? random() % 14 : random() % 3;
        As(random() % 4 == 0 ? carol : alice);
        try {
            switch (kind) {
            case 0:
                made.push_back({AddEvent(At(day, 9 + static_cast<int>(random() % 8)), At(day, 18),
                                         SomeEntry(random, true), false),
                                day, false});
                break;
            case 1:
                made.push_back({AddRepeatingEvent(day, Day(2024, 5, 31), "week", day.GetDayOfWeek(), Clock(8),
                                                  Clock(9), SomeEntry(random, true)),
                                day, true});
                break;
            case 2:
                made.push_back({AddBannerEvent(day, Day(2024, 3, 25), SomeEntry(random, false)), day, false});
                break;
            case 3:
                if (!some->repeating &&
                    ModifyEvent(Key(some->date), some->id, At(day, 10), At(day, 11), SomeEntry(random, true), {}))
                    some->date = day;
                break;
            case 4:
                As(random() % 2 ? bob : carol);
                if (some->repeating)
                    ParticipateRepeatingEvent(Key(some->date), some->id, random() % 2 ? "this" : "all");
                else
                    ParticipateEvent(Key(some->date), some->id);
                break;
            case 5:
                RemoveEvent(Key(some->date), some->id, false);
                break;
            case 6:
                if (some->repeating)
                    RemoveRepeatingEventDates(Key(Later(some->date, 7)), some->id, random() % 2 ? "this" : "after",
                                              false);
                break;
            case 7:
                if (HVector* users = UsersOf(some->id)) {
                    users->Add(HValue().SetInt(static_cast<int32_t>(ids[random() % ids.size()])));
                }
                break;
            case 8:
                if (HVector* users = UsersOf(some->id); users && users->GetCount() > 0)
                    users->RemoveAt(static_cast<int32_t>(random() % users->GetCount()));
                break;
            case 9:
                // A new vector in place of the old one, which goes.
                if (HPersist* event = store.LoadObject(some->id, nullptr, nullptr))
                    event->SetObject(random() % 2 ? "Users" : "Facilities", Ids({ids[random() % ids.size()]}));
                break;
            case 10:
                // The vector deleted on its own: the event keeps naming a
                // record that is gone.
                if (HPersist* event = store.LoadObject(some->id, nullptr, nullptr)) {
                    if (auto* users = InterfaceOf<HPersist>(event->GetObject("Users")))
                        users->Delete();
                }
                break;
            case 11: {
                const std::string date = "2024/3/" + std::to_string(day.day);
                ImportEventCSVRow({"1", date, "9:00", date, "10:00", "会議", "csv", "",
                                   system.loginUser == carol ? "Carol" : "Alice"});
                break;
            }
            case 12: {
                // A temporary event's candidates on two dates; one is fixed
                // and the other deleted.
                const HDate other = SomeDay(random);
                const uint32_t first = AddEvent(At(day, 13), At(day, 14), SomeEntry(random, false), false);
                const uint32_t second = AddEvent(At(other, 13), At(other, 14), SomeEntry(random, false), false);
                for (auto [id, date] : {std::pair{first, day}, std::pair{second, other}}) {
                    HPersist* event = store.LoadObject(id, nullptr, nullptr);
                    event->SetProperty("Temporary", 1);
                    event->SetProperty("Date", date);
                    event->SetObject("TempEvents", Ids({first, second}));
                }
                made.push_back({first, day, false});
                DetermineTemporaryEvent(day, first, false);
                break;
            }
            case 13: {
                // A year on, what ended a year before the request goes: the
                // first days of the window.
                const int32_t now = system.requestTime;
                system.requestTime = NoonOf(Day(2025, 3, 8));
                PurgeExpiredEvents(GetSharedCalendarMap());
                system.requestTime = now;
                break;
            }
            }
            ++completed[kind];
        } catch (const HException&) {
        }
        As(alice);
    }

    // A listing of every member on every date of the window for a few
    // viewers, and the banners: the events' ids and titles in list order.
    std::string Listings()
    {
        std::string text;
        const std::vector<uint32_t> viewers = {ids[0], ids[1], 0};
        std::vector<uint32_t> selected = ids;
        selected.push_back(0);
        selected.push_back(999999);
        for (uint32_t viewer : viewers) {
            system.loginUser = nullptr;
            system.user.id = viewer;
            HSharedCalendarMap* map = GetSharedCalendarMap();
            for (int noPrivate = 0; noPrivate < 2; ++noPrivate) {
                map->SetProperty("NoPrivate", HValue().SetInt(noPrivate));
                for (uint32_t member : selected) {
                    // As a new request: a date listed for a second member is
                    // read whole.
                    store.NoteChange();
                    map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(member)));
                    for (int d = 1; d <= 31; ++d) {
                        text += std::to_string(viewer) + "/" + std::to_string(member) + "/" + std::to_string(d) + ":";
                        text += Listed(map->Lookup(HValue().SetDate(Day(2024, 3, d))));
                        text += "\n";
                    }
                    map->SetProperty("GetBanners", HValue().SetInt(1));
                    map->SetProperty("BannerSetDate", HValue().SetDate(Day(2024, 3, 1)));
                    map->SetProperty("BannerEndDate", HValue().SetDate(Day(2024, 4, 1)));
                    text += "banners:" + Listed(map->Lookup(HValue().SetDate(Day(2024, 3, 1)))) + "\n";
                    map->SetProperty("GetBanners", HValue().SetInt(0));
                }
            }
        }
        return text;
    }
    static std::string Listed(HObject* list)
    {
        std::string text;
        HCollection* collection = InterfaceOf<HCollection>(list);
        for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();) {
            HObject* item = walk->GetNext();
            text += " " + std::to_string(item ? item->GetID() : 0);
            if (item)
                text += std::string("=") + item->GetProperty("Title")->GetString();
        }
        return text;
    }

    std::vector<uint32_t> ids;
    // How often each kind of change ran to its end.
    std::array<int, 14> completed{};
};

TEST_F(MemberIndex, TablesSayWhatAScanOfTheObjectsSaysAfterEveryRequest)
{
    std::mt19937 random(7);
    std::vector<Made> made;
    for (int request = 0; request < 6; ++request) {
        for (int i = 0; i < 40; ++i)
            RandomChange(random, made);
        // Some requests commit twice, as a request that commits before it
        // lists.
        if (request % 2 == 1) {
            ASSERT_TRUE(store.Commit(0));
            for (int i = 0; i < 10; ++i)
                RandomChange(random, made);
        }
        ASSERT_TRUE(store.Commit(0));
        const std::string scanned = Scan();
        CommitAndClose();
        EXPECT_EQ(ReadIndex(Path()), scanned) << "request " << request;
        Reopen();
    }
    EXPECT_GT(made.size(), 30u);
    for (size_t kind = 0; kind < completed.size(); ++kind)
        EXPECT_GT(completed[kind], 0) << "change " << kind;
}

TEST_F(MemberIndex, ListingThroughTheIndexEqualsTheListingOfAStoreWithoutIt)
{
    std::mt19937 random(11);
    std::vector<Made> made;
    for (int i = 0; i < 150; ++i)
        RandomChange(random, made);
    // Exception dates of series, and a member vector edited last.
    int excluded = 0;
    for (const Made& m : made) {
        if (m.repeating && random() % 2)
            excluded += GetSharedCalendarMap()->AddException(Key(Later(m.date, 14)), m.id, Key(Later(m.date, 14)));
    }
    EXPECT_GT(excluded, 0);
    ASSERT_TRUE(store.Commit(0));
    const std::string index = Scan();
    CommitAndClose();
    // A store from before the index, and one whose index lacks the days of
    // the one-off entries, as an earlier version made it.
    const std::string old = scratch / "old.odbx";
    const std::string older = scratch / "older.odbx";
    std::filesystem::copy_file(Path(), old);
    std::filesystem::copy_file(Path(), older);
    Exec(old, "DROP TABLE tx_member_leaves; DROP TABLE tx_member_spans; DROP TABLE tx_member_days;");
    Exec(older, kDropIndex);
    ASSERT_EQ(ReadIndex(older), "none\n");

    Reopen(HDatabase::kReadOnly);
    const std::string indexed = Listings();
    ASSERT_TRUE(store.Close(nullptr));
    EXPECT_NE(indexed.find('='), std::string::npos) << "some member is listed somewhere";
    for (const std::string& path : {old, older}) {
        Reopen(HDatabase::kReadOnly, path);
        EXPECT_EQ(Listings(), indexed) << path;
        ASSERT_TRUE(store.Close(nullptr));
        EXPECT_EQ(ReadIndex(path), "none\n") << "a reading request never writes the index";

        // The store gains the whole index at its first commit.
        Reopen(3, path);
        store.GetRoot()->SetProperty("Touched", 1);
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(store.Close(nullptr));
        EXPECT_EQ(ReadIndex(path), index) << path;
    }
}

// Every listing of a member asks the index: the store prepares that query
// once and keeps it, reset between uses, so that it never holds a read
// open and the store still closes.
TEST_F(MemberIndex, TheMemberQueryIsPreparedOnceAndKeptReset)
{
    std::mt19937 random(5);
    std::vector<Made> made;
    for (int i = 0; i < 20; ++i)
        RandomChange(random, made);
    CommitAndClose();
    Reopen(HDatabase::kReadOnly);
    const auto memberQueries = [&] {
        std::vector<sqlite3_stmt*> found;
        for (sqlite3_stmt* at = sqlite3_next_stmt(store.GetConnection(), nullptr); at;
             at = sqlite3_next_stmt(store.GetConnection(), at)) {
            const char* sql = sqlite3_sql(at);
            if (sql && std::string(sql).find("tx_member_objects") != std::string::npos) {
                EXPECT_EQ(sqlite3_stmt_busy(at), 0);
                found.push_back(at);
            }
        }
        return found;
    };
    const std::string listed = Listings();
    const std::vector<sqlite3_stmt*> kept = memberQueries();
    EXPECT_EQ(kept.size(), 1u);
    EXPECT_EQ(Listings(), listed);
    EXPECT_EQ(memberQueries(), kept);
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
    Reopen(HDatabase::kReadOnly);
    EXPECT_EQ(Listings(), listed);
    ASSERT_TRUE(store.Close(nullptr)) << store.GetErrorText();
}

// Enough events for leaves to split (entries move between leaves) and then
// empty (their nodes are removed): the days of every entry stay right.
TEST_F(MemberIndex, LeavesThatSplitAndEmptyKeepTheDaysOfTheirEntries)
{
    std::vector<uint32_t> events;
    for (int i = 0; i < 450; ++i)
        events.push_back(OneHour(Later(Day(2024, 3, 1), i / 40), {i % 3 ? Id(bob) : Id(alice)}, 8 + i % 9));
    ASSERT_TRUE(store.Commit(0));
    const std::string grown = Scan();
    EXPECT_EQ(ReadIndexOfTheOpenStore(), grown) << "split";
    // The first days' leaves lose every entry.
    for (int i = 0; i < 200; ++i)
        RemoveEvent(Key(Later(Day(2024, 3, 1), i / 40)), events[static_cast<size_t>(i)], false);
    ASSERT_TRUE(store.Commit(0));
    const std::string scanned = Scan();
    EXPECT_NE(scanned.find("days "), std::string::npos);
    EXPECT_EQ(ReadIndexOfTheOpenStore(), scanned) << "emptied";
}

TEST_F(MemberIndex, StoreAttachedToTheRequestTransactionBuildsAndKeepsItsIndex)
{
    CommitAndClose();
    Exec(Path(), kDropIndex);
    // As a request of the program: the store attached under its own name
    // to the process's transaction store, committed in the final phase.
    const int exitCode = WaitForChildProcess(StartChildProcess([&] {
        SetUpTransactionStore((scratch / "transaction").c_str(), nullptr);
        Reopen(3, {}, GetTransactionStore());
        std::mt19937 random(5);
        std::vector<Made> made;
        for (int i = 0; i < 30; ++i)
            RandomChange(random, made);
        EXPECT_TRUE(store.Commit(0)) << store.GetErrorText();
        for (int i = 0; i < 30; ++i)
            RandomChange(random, made);
        SetFinalPhase();
        EXPECT_TRUE(store.Commit(1)) << store.GetErrorText();
        EXPECT_NE(store.GetParent(), nullptr);
        store.Close(nullptr);
        DiscardTemporaryDatabase();
        return ::testing::Test::HasFailure() ? 1 : 0;
    }));
    ASSERT_EQ(exitCode, 0);
    Reopen();
    const std::string scanned = Scan();
    CommitAndClose();
    EXPECT_NE(scanned, "complete\n");
    EXPECT_EQ(ReadIndex(Path()), scanned);
}

TEST_F(MemberIndex, ListingWithChangesNotWrittenYetSeesThem)
{
    const HDate day = Day(2024, 3, 4);
    const uint32_t id = OneHour(day, {Id(bob)});
    ASSERT_TRUE(store.Commit(0));
    HSharedCalendarMap* map = GetSharedCalendarMap();
    map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(Id(carol))));
    EXPECT_EQ(Listed(map->Lookup(HValue().SetDate(day))), "");
    UsersOf(id)->Add(HValue().SetInt(static_cast<int32_t>(Id(carol))));
    const std::string unwritten = Listed(map->Lookup(HValue().SetDate(day)));
    EXPECT_NE(unwritten.find(" " + std::to_string(id) + "="), std::string::npos);
    ASSERT_TRUE(store.Commit(0));
    EXPECT_EQ(Listed(map->Lookup(HValue().SetDate(day))), unwritten);
}

TEST_F(MemberIndex, FailedCommitLeavesNoRowsOfItsWork)
{
    // Each trigger fails the commit at another point: before the hook (the
    // object rows), at its first table, inside it, and at its last table.
    const char* triggers[] = {
        "CREATE TRIGGER broken BEFORE INSERT ON tx_main BEGIN SELECT RAISE(FAIL, 'refused'); END;",
        "CREATE TRIGGER broken BEFORE INSERT ON tx_member_leaves BEGIN SELECT RAISE(FAIL, 'refused'); END;",
        "CREATE TRIGGER broken BEFORE INSERT ON tx_member_objects BEGIN SELECT RAISE(FAIL, 'refused'); END;",
        "CREATE TRIGGER broken BEFORE INSERT ON tx_member_vectors BEGIN SELECT RAISE(FAIL, 'refused'); END;",
        "CREATE TRIGGER broken BEFORE INSERT ON tx_member_days BEGIN SELECT RAISE(FAIL, 'refused'); END;",
    };
    OneHour(Day(2024, 3, 4), {Id(bob)});
    CommitAndClose();
    const std::string before = ReadIndex(Path());
    ASSERT_NE(before.find("member " + std::to_string(ids[1])), std::string::npos);
    for (const char* trigger : triggers) {
        Exec(Path(), trigger);
        Reopen();
        // Carol is named by nothing so far: every row naming her is new.
        As(carol);
        OneHour(Day(2024, 3, 5), {Id(carol)});
        EXPECT_FALSE(store.Commit(0)) << trigger;
        EXPECT_FALSE(store.IsOpen());
        Exec(Path(), "DROP TRIGGER broken;");
        EXPECT_EQ(ReadIndex(Path()), before) << trigger;
    }
    Reopen();
    EXPECT_EQ(Scan(), before);
}

TEST_F(MemberIndex, DamagedRecordsNameNobodyInTheBuild)
{
    const uint32_t kept = OneHour(Day(2024, 3, 4), {Id(bob)});
    const uint32_t damaged = OneHour(Day(2024, 3, 5), {Id(bob)});
    const uint32_t lost = OneHour(Day(2024, 3, 6), {Id(alice)});
    const uint32_t vector = store.LoadObject(lost, nullptr, nullptr)->GetObject("Users")->GetID();
    CommitAndClose();
    // A store from before the index, with an event record cut short and a
    // member vector record of another class's bytes.
    Exec(Path(), std::string(kDropIndex) +
                     "UPDATE tx_main SET object_data = substr(object_data, 1, 20) WHERE oid = " +
                     std::to_string(damaged) + ";" + "UPDATE tx_main SET object_data = X'0000000000' WHERE oid = " +
                     std::to_string(vector) + ";");
    Reopen();
    store.GetRoot()->SetProperty("Touched", 1);
    ASSERT_TRUE(store.Commit(0)) << store.GetErrorText();
    const std::string scanned = Scan();
    CommitAndClose();
    const std::string built = ReadIndex(Path());
    EXPECT_EQ(built, scanned);
    EXPECT_NE(built.find("member " + std::to_string(ids[1]) + ": " + std::to_string(kept) + "\n"),
              std::string::npos);
    EXPECT_EQ(built.find("member " + std::to_string(ids[0]) + ":"), std::string::npos) << "its vector is damaged";
}

TEST_F(MemberIndex, StoreWithoutCalendarGetsNoIndex)
{
    const std::string other = scratch / "other.odbx";
    HSQLiteDatabase plain;
    ASSERT_TRUE(plain.Create(other.c_str(), 3, nullptr));
    auto* event = static_cast<HTarget*>(plain.CreateObject("Object"));
    HPersist* users = plain.CreateObject("Items");
    InterfaceOf<HVector>(users)->Add(HValue().SetInt(5));
    event->SetObject("Users", users);
    static_cast<HTarget*>(plain.GetRoot())->SetObject("Event", event);
    ASSERT_TRUE(plain.Commit(0));
    ASSERT_TRUE(plain.Close(nullptr));
    EXPECT_EQ(ReadIndex(other), "none\n");
}

} // namespace
