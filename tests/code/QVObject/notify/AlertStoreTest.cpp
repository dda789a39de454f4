// The personal alert store in a real SQLite store: entries by application
// and unique key, their reuse through the pool, deletion with and without
// the time check, a model of the active entries driven by random events
// and compared after each commit, and who may reach the store (a guest, a
// second user with the first one's ids, the administrator).
#include "QVObject/notify/AlertStore.h"

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AlertStoreFixture.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Drives the alert functions through whole life cycles: an event is stored, found again by
// application and unique key, updated, deleted and its entry reused. The helpers look at the
// result from two sides, by key through the application's map and by id through the lists, so that
// a list and a map that disagree show up. The acting user decides whose lists the calls reach, so
// the tests with several users switch the actor before they call.
std::set<uint32_t> Members(HObject* collection)
{
    std::set<uint32_t> ids;
    auto* list = InterfaceOf<HCollection>(collection);
    // An object without the collection interface gives the same empty set as a list without
    // members.
    if (!list)
        return ids;
    for (HIterator* walk = list->GetIterator(); walk->HasNext();)
        ids.insert(walk->GetNext()->GetID());
    return ids;
}

HValue Key(const char* text)
{
    HValue value;
    value.SetString(text);
    return value;
}

class AlertStoreTest : public AlertStoreFixture {
protected:
    HObject* Relation(const char* name)
    {
        return HAlertLogic::GetPrivateAlert()->GetRelation(name, RELATION_LIST, nullptr);
    }
    // Goes from the application to its key map and from there to the entry. A missing application
    // and a missing key both end in null, so a test that cares which it was asks
    // FindAlertApplication itself.
    HObject* EntryOf(const char* app, const char* uniqueKey)
    {
        HTarget* application = HAlertLogic::FindAlertApplication(app);
        HMap* map = application ? InterfaceOf<HMap>(HAlertLogic::GetAppAlerts(application)) : nullptr;
        return map ? map->Lookup(Key(uniqueKey)) : nullptr;
    }
};

// The dash appears only when there is a key: "" with object id "12" gives "12", while "3" gives
// "3-12". A key may hold dashes of its own, as "m-3-120" with "5" gives "m-3-120-5".
TEST_F(AlertStoreTest, UniqueKeyJoinsTheKeyTextAndTheObjectId)
{
    const struct {
        const char* key;
        const char* oid;
        std::string expected;
    } cases[] = {{"", "12", "12"}, {"3", "12", "3-12"}, {"m-3-120", "5", "m-3-120-5"}};
    for (const auto& c : cases)
        EXPECT_EQ(HAlertLogic::MakeUniqueId(Key(c.key), c.oid), c.expected) << c.key;
    // A value that was not set counts as no key, just like the empty text.
    EXPECT_EQ(HAlertLogic::MakeUniqueId(HValue(), "12"), "12");
    EXPECT_EQ(HAlertLogic::MakeUniqueId(HValue().SetInt(3), "12"), "3-12");
    // The number 0 is a real key and keeps its dash, so emptiness must not be tested by comparing
    // with zero.
    EXPECT_EQ(HAlertLogic::MakeUniqueId(HValue().SetInt(0), "12"), "0-12");
}

TEST_F(AlertStoreTest, AnEventIsStoredUnderItsApplicationAndKey)
{
    HInternalAlertData alert = Event("Library", "3", "12", 1700000000);
    alert.DBType.SetString("Distributed");
    alert.FileCount = 2;
    alert.Delay = 4;
    const uint32_t id = HAlertLogic::StoreAlert(alert);
    // The same application and object id without a key: the unique keys are "3-12" and "12", so
    // this must become a second entry and not an update of the first.
    const uint32_t plain = HAlertLogic::StoreAlert(Event("Library", "", "12", 1700000000));
    Commit();

    ASSERT_NE(id, 0u);
    EXPECT_NE(plain, id);
    HObject* entry = EntryOf("Library", "3-12");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetID(), id);
    EXPECT_EQ(EntryOf("Library", "12")->GetID(), plain);
    // The two times are left out of this table because Text handles only integers and texts; they
    // are checked by tag and time stamp below.
    const std::map<std::string, std::string> expected = {
        {"AlertDataType", "Internal"}, {"Creator", "creator"}, {"CreateorID", "7"}, {"DBType", "Distributed"},
        {"DBKey", "3"}, {"OID", "12"}, {"AppName", "Library"}, {"FileCount", "2"}, {"Delay", "4"},
        {"Subject", "subject"}, {"Data", "data"}, {"URL", "https://example.invalid/item"},
        {"Modifier", "modifier"}, {"ModifierID", "8"}};
    for (const auto& [name, text] : expected)
        EXPECT_EQ(Text(entry, name.c_str()), text) << name;
    EXPECT_EQ(entry->GetProperty("CTime")->GetTag(), HValue::kTimeStamp);
    EXPECT_EQ(entry->GetProperty("MTime")->GetTimeStamp(), 1700000000);
    EXPECT_EQ(Text(HAlertLogic::FindAlertApplication("Library"), "Name"), "Library");
    EXPECT_EQ(Members(Relation("NewAlerts")), (std::set<uint32_t>{id, plain}));
    EXPECT_EQ(Members(HAlertLogic::GetAlerts()), (std::set<uint32_t>{id, plain}));
}

// On an update the entry keeps who created it and when, while the change time and the contents
// follow the new event. The second event therefore carries another creator and a time 500 seconds
// later, to tell kept fields from replaced ones.
TEST_F(AlertStoreTest, StoringAgainUpdatesTheEntryAndKeepsItsCreation)
{
    const uint32_t id = HAlertLogic::StoreAlert(Event("Library", "3", "12", 1700000000));
    Commit();
    HInternalAlertData again = Event("Library", "3", "12", 1700000500);
    again.Creator = "someone else";
    again.Subject = "changed";
    EXPECT_EQ(HAlertLogic::StoreAlert(again), id);
    Commit();

    HObject* entry = EntryOf("Library", "3-12");
    EXPECT_EQ(Text(entry, "Creator"), "creator");
    EXPECT_EQ(entry->GetProperty("CTime")->GetTimeStamp(), 1700000000);
    EXPECT_EQ(entry->GetProperty("MTime")->GetTimeStamp(), 1700000500);
    EXPECT_EQ(Text(entry, "Subject"), "changed");
    EXPECT_EQ(HAlertLogic::GetAlerts()->GetCount(), 1);
}

// The limit counts characters, not bytes. The letter used takes three bytes in UTF-8, so 130 of
// them are 390 bytes and the stored text must be the first 384, with nothing added to show the
// cut.
TEST_F(AlertStoreTest, DataIsCutTo128CharactersWithoutMark)
{
    HInternalAlertData alert = Event("Library", "", "1", 1700000000);
    std::string long_text;
    for (int i = 0; i < 130; ++i)
        long_text += "あ";
    alert.Data = long_text;
    HAlertLogic::StoreAlert(alert);
    EXPECT_EQ(Text(EntryOf("Library", "1"), "Data"), long_text.substr(0, 128 * 3));
}

// Deleting moves an entry from "NewAlerts" to "OldAlerts" and takes its key out of the
// application's map, but the object stays in "Alerts" under its id. The next event that needs a
// new entry takes the parked one, even for another application.
TEST_F(AlertStoreTest, ADeletedEntryIsEmptiedAndTakenBackByTheNextEvent)
{
    const uint32_t first = HAlertLogic::StoreAlert(Event("Library", "3", "12", 1700000000));
    Commit();
    EXPECT_TRUE(HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), first));
    Commit();
    HObject* parked = HAlertLogic::GetAlerts()->GetByID(first);
    EXPECT_EQ(Text(parked, "Subject"), "");
    EXPECT_EQ(EntryOf("Library", "3-12"), nullptr);
    EXPECT_EQ(Members(Relation("OldAlerts")), std::set<uint32_t>{first});
    EXPECT_TRUE(Members(Relation("NewAlerts")).empty());
    // The id still exists in "Alerts", so the result depends on the entry being active and not
    // just on its being found.
    EXPECT_FALSE(HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), first)) << "already parked";

    EXPECT_EQ(HAlertLogic::StoreAlert(Event("Calendar", "", "99", 1700000100)), first);
    // The pool held one entry and the event before took it, so this one has to be made anew.
    const uint32_t fresh = HAlertLogic::StoreAlert(Event("Calendar", "", "100", 1700000100));
    Commit();
    EXPECT_NE(fresh, first);
    EXPECT_TRUE(Members(Relation("OldAlerts")).empty());
    EXPECT_EQ(Text(EntryOf("Calendar", "99"), "Creator"), "creator");
    // Two entries after three stored events, since the reused one was counted already.
    EXPECT_EQ(HAlertLogic::GetAlerts()->GetCount(), 2);
    EXPECT_FALSE(HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), 999999));
}

// The time is compared with the entry's change time: a smaller one keeps the entry, an equal or
// greater one deletes it. Zero and negative times switch the check off, so -5 deletes although it
// is smaller than any stored time here.
TEST_F(AlertStoreTest, DeletingByKeyKeepsAnEntryChangedAfterTheGivenTime)
{
    const int32_t changed = 1700000000;
    const struct {
        int32_t time;
        bool deleted;
    } cases[] = {{0, true}, {-5, true}, {changed - 1, false}, {changed, true}, {changed + 1, true}};
    for (const auto& c : cases) {
        HAlertLogic::StoreAlert(Event("Library", "3", "12", changed));
        EXPECT_EQ(HAlertLogic::DeletePersonalAppAlert("Library", "3-12", c.time), c.deleted) << c.time;
        EXPECT_EQ(EntryOf("Library", "3-12") == nullptr, c.deleted) << c.time;
        // Clears away the entry that the case 1699999999 leaves behind, so that the next case
        // starts without an active one.
        HAlertLogic::RemoveAppAlerts("Library");
    }
    EXPECT_FALSE(HAlertLogic::DeletePersonalAppAlert("Library", "no-such", 0));
    EXPECT_FALSE(HAlertLogic::DeletePersonalAppAlert("NoSuchApp", "3-12", 0));
}

// The event's MTime takes the part of the given time: 1700000000 lies before the entry's
// 1700000500, so the entry stays. The second argument set to true passes over that comparison.
TEST_F(AlertStoreTest, ADeleteEventOlderThanTheEntryLeavesIt)
{
    HAlertLogic::StoreAlert(Event("Library", "3", "12", 1700000500));
    const HInternalAlertData older = Event("Library", "3", "12", 1700000000);
    EXPECT_FALSE(HAlertLogic::RemoveAlertForEvent(older, false));
    EXPECT_NE(EntryOf("Library", "3-12"), nullptr);
    EXPECT_TRUE(HAlertLogic::RemoveAlertForEvent(older, true));
    EXPECT_EQ(EntryOf("Library", "3-12"), nullptr);
}

TEST_F(AlertStoreTest, AllEntriesOfAnApplicationAreRemovedAndListed)
{
    // Nothing to remove counts as success here, whereas deleting a single entry of an unknown
    // application returns false.
    EXPECT_TRUE(HAlertLogic::RemoveAppAlerts("Library")) << "no such application";
    for (const char* oid : {"5", "6", "7"}) {
        HInternalAlertData alert = Event("Library", "", oid, 1700000000 + std::stoi(oid));
        HAlertLogic::StoreAlert(alert);
    }
    // Object id "5" is also used in "Library". Equal keys in two applications are two entries, and
    // removing one application's entries must leave this one alone.
    const uint32_t other = HAlertLogic::StoreAlert(Event("Calendar", "", "5", 1700000000));
    Commit();

    std::vector<uint32_t> values;
    std::vector<int32_t> times;
    EXPECT_EQ(HAlertLogic::ListAppAlertValues("Library", "OID", values, times), 3);
    // The order of the listing is not promised, so values and times are compared as sets; the
    // multiset would also show a value listed twice.
    EXPECT_EQ(std::multiset<uint32_t>(values.begin(), values.end()), (std::multiset<uint32_t>{5, 6, 7}));
    EXPECT_EQ(std::set<int32_t>(times.begin(), times.end()),
              (std::set<int32_t>{1700000005, 1700000006, 1700000007}));
    // The vectors still hold the three results from before, so the return value counts what this
    // call found and not the length of the vectors.
    EXPECT_EQ(HAlertLogic::ListAppAlertValues("None", "OID", values, times), 0);

    EXPECT_TRUE(HAlertLogic::RemoveAppAlerts("Library"));
    Commit();
    EXPECT_EQ(Members(Relation("NewAlerts")), std::set<uint32_t>{other});
    EXPECT_EQ(Members(Relation("OldAlerts")).size(), 3u);
    values.clear();
    EXPECT_EQ(HAlertLogic::ListAppAlertValues("Library", "OID", values, times), 0);
}

// An event without key text and object id has no unique key, and one without application has no
// map to go into. Both return 0, which is no entry's id, and leave nothing in "Alerts".
TEST_F(AlertStoreTest, AnEventWithoutKeyOrApplicationIsNotStored)
{
    EXPECT_EQ(HAlertLogic::StoreAlert(Event("Library", "", "", 1700000000)), 0u);
    EXPECT_EQ(HAlertLogic::StoreAlert(Event("", "", "1", 1700000000)), 0u);
    EXPECT_EQ(HAlertLogic::GetAlerts()->GetCount(), 0);
}

// Random events and deletions against a model of the active keys: after
// every commit the store's active entries, pool and keys match the model,
// and every entry ever made is still in "Alerts".
TEST_F(AlertStoreTest, ActiveEntriesFollowAModelOfRandomEvents)
{
    // The fixed seed and the plain remainder give the same sequence on each run and platform, so a
    // failing step can be repeated.
    std::mt19937 random(20261220);
    std::map<std::pair<std::string, std::string>, uint32_t> model;
    std::set<uint32_t> made;
    const char* apps[] = {"Library", "Calendar", "Other"};
    for (int step = 0; step < 300; ++step) {
        // Three applications, six object ids and two keys make 36 places for 300 steps, so
        // updates, reuse and deletions of missing entries come up often.
        const std::string app = apps[random() % 3];
        const std::string oid = std::to_string(random() % 6);
        const std::string dbKey = random() % 2 ? "4" : "";
        const std::string key = HAlertLogic::MakeUniqueId(Key(dbKey.c_str()), oid.c_str());
        switch (random() % 3) {
        case 0:
        case 1: {
            const uint32_t id = HAlertLogic::StoreAlert(Event(app.c_str(), dbKey.c_str(), oid.c_str(), 1700000000));
            ASSERT_NE(id, 0u);
            auto found = model.find({app, key});
            if (found != model.end()) {
                // A key that is already active must keep its id; otherwise the id is new or comes
                // from the pool.
                EXPECT_EQ(found->second, id);
            }
            model[{app, key}] = id;
            made.insert(id);
            break;
        }
        default:
            // The erase returns 1 just when the model had the key, which is when the store must
            // report a deletion. The same call brings the model up to date.
            EXPECT_EQ(HAlertLogic::DeletePersonalAppAlert(app.c_str(), key.c_str(), 0), model.erase({app, key}) == 1);
        }
        // A commit comes only in steps 0, 25, 50 and so on, while the comparison below runs in
        // each step and so also covers changes not yet committed.
        if (step % 25 == 0)
            Commit();
        std::set<uint32_t> active;
        for (const auto& [where, id] : model) {
            active.insert(id);
            HObject* entry = EntryOf(where.first.c_str(), where.second.c_str());
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->GetID(), id);
        }
        ASSERT_EQ(Members(Relation("NewAlerts")), active) << step;
        std::set<uint32_t> parked = Members(Relation("OldAlerts"));
        for (uint32_t id : parked)
            EXPECT_EQ(active.count(id), 0u);
        // The lists share no id, so the sum equals the number of entries made only if none was
        // lost. A reused id is in the set already and adds nothing.
        EXPECT_EQ(active.size() + parked.size(), made.size());
        EXPECT_EQ(Members(HAlertLogic::GetAlerts()), made);
    }
}

TEST_F(AlertStoreTest, AUserReachesOnlyTheirOwnAlerts)
{
    const uint32_t id = HAlertLogic::StoreAlert(Event("Library", "3", "12", 1700000000));
    Commit();
    StoreSnapshot snapshot(store);

    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { HAlertLogic::GetPrivateAlert(); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HAlertLogic::StoreAlert(Event("Library", "", "1", 1)); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HAlertLogic::DeletePersonalAppAlert("Library", "3-12", 0); }),
              10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { HAlertLogic::RemoveAppAlerts("Library"); }), 10102);
    Rollback();
    EXPECT_TRUE(snapshot.Unchanged());

    for (uint32_t other : {second, administrator}) {
        ActAs(other);
        // GetAlerts gives the acting user's own collection, where the owner's id is unknown, so
        // the result is false and not an exception.
        EXPECT_FALSE(HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), id));
        EXPECT_FALSE(HAlertLogic::DeletePersonalAppAlert("Library", "3-12", 0));
        EXPECT_EQ(HAlertLogic::FindAlertApplication("Library"), nullptr);
        std::vector<uint32_t> values;
        std::vector<int32_t> times;
        EXPECT_EQ(HAlertLogic::ListAppAlertValues("Library", "OID", values, times), 0);
        Rollback();
        EXPECT_TRUE(snapshot.Unchanged()) << other;
    }

    ActAs(owner);
    // The owner can still delete the entry, which shows that the refusals came from the actor and
    // not from a missing entry.
    EXPECT_TRUE(HAlertLogic::DeletePersonalAlert(HAlertLogic::GetAlerts(), id));
}

} // namespace
