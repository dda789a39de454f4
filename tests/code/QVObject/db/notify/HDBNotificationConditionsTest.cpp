// Notification conditions on real database stores: the kinds and the
// events they answer, the value test over field kinds, the target limit,
// who is collected (users by id, a User field's user only when exactly one
// candidate has the name), the mail addresses, the reminder window, the
// page's settings after a reload, copies, and the design right of every
// change.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "db/DesignRightTestSupport.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/notify/HDBNotificationConditions.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "objects/model/HVector.h"

namespace {

// Drives a notification condition stored in a real database and checks which events it answers,
// whom it collects and what it keeps. Setup builds fields of several types, the condition list and
// a condition named "Watch". The tests configure that condition, create records with a chosen
// creator, then ask it for matches, users, mail addresses or a reminder range. Results depend on
// shared state: the acting user set with As, the request time, and the stored lists. Object
// pointers are fetched again by id in Rebind, while field ids are kept as plain numbers.
class HDBNotificationConditionsTest : public DBDesignRightTest {
protected:
    void SetUp() override
    {
        // The base setup has to run first, because the field and condition calls below work on the
        // database in inner, and the design right they need comes from the acting user it
        // establishes.
        DBDesignRightTest::SetUp();
        number = NewField("Number")->GetID();
        text = NewField("String")->GetID();
        date = NewField("Date")->GetID();
        moment = NewField("DateTime")->GetID();
        person = NewField("User")->GetID();
        worker = NewField("User")->GetID();
        conditions = GetOrCreateNotificationConditions(inner);
        condition = conditions->NewCondition();
        condition->SetName("Watch");
        // The id is what Rebind uses to find this condition again, so it must be stored as soon as
        // the condition exists.
        conditionID = condition->GetID();
    }
    void Rebind() override
    {
        DBDesignRightTest::Rebind();
        // The list is looked up before the condition because the condition is fetched from it by
        // id. GetCondition returns null for an id it does not hold, so a test that removed the
        // condition could not use the member after this.
        conditions = FindNotificationConditions(inner);
        condition = conditions->GetCondition(conditionID);
    }
    HDBRecord* NewRecordBy(HObject* creator)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        // UID is what the "Creator" entry resolves to and MID what "Modifier" resolves to. Both
        // start as the same user, so a modifier entry brings in nobody new until a test sets MID
        // to someone else.
        record->SetProperty("UID", static_cast<int>(creator->GetID()));
        record->SetProperty("MID", static_cast<int>(creator->GetID()));
        return record;
    }
    // The database runs tasks with the worker field; the field offers those
    // users and groups.
    void SetUpTasks(std::initializer_list<HObject*> offered)
    {
        // The child named TaskRoot alone makes the worker kind valid, and the WorkerField relation
        // then says which field holds the worker. The helper returns void because ASSERT_EQ leaves
        // the function with a plain return on failure.
        HObject* taskRoot = GetChildObject(inner, "TaskRoot", IFACE_TARGET, "Object");
        HDBField* field = FindField(inner, worker);
        ASSERT_EQ(InterfaceOf<HTarget>(taskRoot)->AddRelation("WorkerField", field, "TaskRoot", RELATION_PEER), 1);
        // These entries are the field's candidates. A group id may stand among them and counts for
        // its members, as WorkersAndTheCreatorFlag shows with the sales group.
        HVector* uids = InterfaceOf<HVector>(GetChildObject(field, "UIDs", IFACE_VECTOR, "Items"));
        for (HObject* object : offered)
            uids->Add(Id(object->GetID()));
    }
    std::vector<uint32_t> Collect(HObject* record, bool mention = false)
    {
        std::vector<uint32_t> result;
        // CollectTargetUsers skips ids already in this set and is given a new one on each call, so
        // two Collect calls in a test do not influence each other. The acting user is still left
        // out, whoever As named last.
        std::set<uint32_t> seen;
        condition->CollectTargetUsers(inner, record, result, seen, mention);
        return result;
    }
    // Ids are stored as signed integers, the form the condition's lists use for a user or group;
    // keywords and field references are stored as text instead.
    static HValue Id(uint32_t id) { return HValue().SetInt(static_cast<int32_t>(id)); }
    static HValue Text(const char* value) { return HValue().SetString(value); }
    // Used where the set of users matters and their order is not part of the expectation. The
    // argument is taken by value, so the caller's vector keeps its order.
    static std::vector<uint32_t> Sorted(std::vector<uint32_t> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Zero until SetUp fills them. They are ids and not pointers, so they stay usable after a
    // reload and can still be passed on after the field itself was removed.
    uint32_t number = 0, text = 0, date = 0, moment = 0, person = 0, worker = 0;
    HDBNotificationConditionList* conditions = nullptr;
    HDBNotificationCondition* condition = nullptr;
    uint32_t conditionID = 0;
};

TEST_F(HDBNotificationConditionsTest, KindsAndTheEventsTheyAnswer)
{
    // The record holds 7 and the condition asks for greater than 5, so the value test passes
    // throughout the table. A false there therefore comes from the kind or the changed field, not
    // from the value.
    HDBRecord* record = NewRecordBy(owner);
    record->SetValue(number, HValue().SetReal(7));
    condition->SetFIDText(std::to_string(number).c_str());
    condition->SetValue(HValue().SetReal(5));
    condition->SetExpr("GR");
    // Two edits are simulated: one that touched the condition's own field and one that touched
    // only the text field. Kind 2 answers both, kinds 8 and 9 answer only the first.
    const std::vector<uint32_t> changed{number};
    const std::vector<uint32_t> other{text};
    // The type is what gets set, read is what GetEventType returns for it. The values 0, 13 and -1
    // are outside the known kinds and read as 1, so they behave like the plain "record added"
    // kind.
    struct Case {
        int32_t type, read;
        bool added, edited, editedElsewhere;
    } cases[] = {
        {0, 1, true, false, false},  {1, 1, true, false, false},  {2, 2, false, true, true},
        {3, 3, false, false, false}, {4, 4, false, false, false}, {7, 7, false, false, false},
        {8, 8, true, true, false},   {9, 9, false, true, false},  {10, 10, false, false, false},
        {11, 11, false, false, false}, {12, 12, false, false, false}, {13, 1, true, false, false},
        {-1, 1, true, false, false},
    };
    // The same condition is reused for the whole table: SetType leaves the field, value and
    // operator alone, which is why kind 8 can still run its value test after seven other kinds
    // were set.
    for (const Case& c : cases) {
        condition->SetType(c.type);
        EXPECT_EQ(condition->GetEventType(), c.read) << c.type;
        EXPECT_EQ(condition->MatchesAdded(inner, record), c.added) << c.type;
        EXPECT_EQ(condition->MatchesEdited(inner, record, changed), c.edited) << c.type;
        EXPECT_EQ(condition->MatchesEdited(inner, record, other), c.editedElsewhere) << c.type;
    }
    condition->SetType(3);
    EXPECT_TRUE(condition->IsDeletedKind());
    condition->SetType(10);
    EXPECT_TRUE(condition->IsCommentKind());
    condition->SetType(11);
    EXPECT_TRUE(condition->IsWorkerKind());

    // Kind 8 adds the value test to the event. With 3 in the record, 3 > 5 fails and the added
    // record goes unanswered. Clearing the operator then turns the test into equality, code 6, so
    // 5 against 5 passes.
    condition->SetType(8);
    record->SetValue(number, HValue().SetReal(3));
    EXPECT_FALSE(condition->MatchesAdded(inner, record)) << "a record that fails the value test";
    condition->SetExpr("");
    EXPECT_EQ(condition->GetOperatorCode(), 6);
    record->SetValue(number, HValue().SetReal(5));
    EXPECT_TRUE(condition->MatchesAdded(inner, record)) << "an empty Expr tests equality";
}

// The value test over field kinds: what the condition holds, and a record
// value that passes or fails it.
TEST_F(HDBNotificationConditionsTest, TheValueTestByFieldKind)
{
    HDate today = HDate::None();
    HDateTime now = HDateTime::None();
    // The day is taken from the request time, the same clock the condition's "Today" is expected
    // to follow, so the row does not depend on when the test runs.
    now.SetTimeT(system.requestTime);
    today = now.date;
    HDate yesterday = today;
    yesterday.PrevDay();
    // A Relation field has no value test, so the condition on it must stay silent even when the
    // record holds the same value.
    const uint32_t lookup = NewField("Relation")->GetID();
    // Rows with built set to true give one passing and one failing record value. They also pin the
    // edges: 10 passes GE 10 while 9.5 fails, "ab" is found in "xaBy" whatever the case, and an
    // empty condition value matches an empty record value. Rows with built set to false have no
    // usable test, so their passes and fails stay empty.
    struct Case {
        const char* name;
        uint32_t fid;
        HValue value;
        const char* expr;
        HValue passes;
        HValue fails;
        bool built;
    } cases[] = {
        {"number GE", number, HValue().SetReal(10), "GE", HValue().SetReal(10), HValue().SetReal(9.5), true},
        {"number empty", number, HValue(), "EQ", HValue(), HValue().SetReal(1), true},
        {"text contains", text, Text("ab"), "CO", Text("xaBy"), Text("xy"), true},
        {"text empty", text, Text(""), "", Text(""), Text("x"), true},
        {"date value", date, HValue().SetDate(today), "EQ", HValue().SetDate(today), HValue().SetDate(yesterday), true},
        {"date today", date, Text("Today"), "EQ", HValue().SetDate(today), HValue().SetDate(yesterday), true},
        {"date Day", date, Text("Day"), "EQ", HValue(), HValue(), false},
        {"date unknown", date, Text("Someday"), "EQ", HValue(), HValue(), false},
        {"lookup", lookup, Text("x"), "EQ", HValue(), HValue(), false},
    };
    for (const Case& c : cases) {
        // Each row gets its own condition, so no field, value or operator is carried over from the
        // row before.
        HDBNotificationCondition* test = conditions->NewCondition();
        test->SetType(8);
        test->SetFIDText(std::to_string(c.fid).c_str());
        test->SetValue(c.value);
        test->SetExpr(c.expr);
        HDBRecord* record = NewRecordBy(owner);
        if (!c.built) {
            // The record is given the very value the condition holds. A comparison that could not
            // be built must still answer no, rather than count as passed.
            record->SetValue(c.fid, c.value);
            EXPECT_FALSE(test->MatchesAdded(inner, record)) << c.name << ": no test never passes";
            continue;
        }
        record->SetValue(c.fid, c.passes);
        EXPECT_TRUE(test->MatchesAdded(inner, record)) << c.name;
        record->SetValue(c.fid, c.fails);
        EXPECT_FALSE(test->MatchesAdded(inner, record)) << c.name;
    }
}

// Kind 8 depends on its field. The condition first holds, then the field is removed, and from then
// on neither the check nor an event may succeed, even for an edit that lists the removed field's
// id.
TEST_F(HDBNotificationConditionsTest, AConditionWhoseFieldWentNeverAnswers)
{
    HDBRecord* record = NewRecordBy(owner);
    record->SetValue(number, HValue().SetReal(5));
    condition->SetType(8);
    condition->SetFIDText(std::to_string(number).c_str());
    condition->SetValue(HValue().SetReal(5));
    EXPECT_TRUE(condition->CheckCondition());
    // The computed property is found whatever the case of its name. It reads 1 when the check
    // holds and is empty, not 0, when it fails, as the second lookup below shows.
    EXPECT_EQ(condition->GetProperty("checkcondition")->GetInt(), 1);
    InterfaceOf<HCollection>(inner->GetObject("Fields"))->Remove(FindField(inner, number));
    CommitAll();
    // A new record is created after the commit instead of reusing the earlier pointer, which
    // Rebind does not refresh.
    HDBRecord* again = dynamic_cast<HDBRecord*>(NewRecordBy(owner));
    EXPECT_FALSE(condition->CheckCondition());
    EXPECT_TRUE(condition->GetProperty("CheckCondition")->IsEmpty());
    EXPECT_FALSE(condition->MatchesAdded(inner, again));
    EXPECT_FALSE(condition->MatchesEdited(inner, again, {number}));

    // Kind 9 needs an existing field. Kind 12 needs a Date or DateTime field, or exactly "CTime"
    // or "MTime"; "ctime" is refused. Kind 11 needs tasks to be set up, and kinds 1 and 10 hold
    // without any field.
    struct Case {
        int32_t type;
        std::string fid;
        bool holds;
    } cases[] = {
        {9, std::to_string(text), true},  {9, "999999", false},       {12, std::to_string(date), true},
        {12, std::to_string(moment), true}, {12, std::to_string(text), false}, {12, "CTime", true},
        {12, "MTime", true},             {12, "ctime", false},        {11, "", false},
        {1, "", true},                   {10, "", true},
    };
    for (const Case& c : cases) {
        condition->SetType(c.type);
        condition->SetFIDText(c.fid.c_str());
        EXPECT_EQ(condition->CheckCondition(), c.holds) << c.type << " " << c.fid;
    }
    // Creating the TaskRoot child is enough for kind 11 to hold; no worker field has been related
    // to it here.
    GetChildObject(inner, "TaskRoot", IFACE_TARGET, "Object");
    condition->SetType(11);
    EXPECT_TRUE(condition->CheckCondition()) << "tasks are set up";
}

// Listed ids, addresses and the two flags share one limit of 100 targets. Every step below moves
// the total around that edge and checks when the next entry is refused with code 13894.
TEST_F(HDBNotificationConditionsTest, TheTargetLimit)
{
    // The loop adds the 98 ids 1000 to 1097. With both flags set, the total is 98 + 2 = 100, so
    // the limit is reached and one more id or address throws.
    for (uint32_t id = 1000; id < 1098; ++id)
        condition->AddUID(id);
    condition->SetFlags(1, 1);
    EXPECT_TRUE(condition->IsTargetLimitReached());
    EXPECT_EQ(ThrownCode([&] { condition->AddUID(5000); }), 13894);
    EXPECT_EQ(ThrownCode([&] { condition->AddAddress("a@example.com"); }), 13894);
    EXPECT_EQ(ThrownCode([&] { condition->AddUID(1000); }), 0) << "an id already listed";
    // Clearing one flag brings the total to 98 + 1 = 99 and leaves room for one address. Adding
    // that same address again is no error although the total is 100 by then, because a repeated
    // entry adds nothing.
    condition->SetFlags(1, 0);
    EXPECT_FALSE(condition->IsTargetLimitReached());
    condition->AddAddress("a@example.com");
    condition->AddAddress("a@example.com");
    EXPECT_EQ(condition->GetAddresses()->GetCount(), 1);
    EXPECT_EQ(ThrownCode([&] { condition->AddAddress("b@example.com"); }), 13894);
    // Removing an id frees the place for the second address: 97 ids and 2 addresses make 99, and
    // the remaining flag brings the total back to 100.
    condition->RemoveUID(1000);
    condition->AddAddress("b@example.com");
    EXPECT_EQ(condition->GetUIDs()->GetCount() + condition->GetAddresses()->GetCount(), 99);
    // The limit is full at this point and the calls still succeed, so listed fields do not count
    // as targets. Repeats are dropped here as well.
    for (int i = 0; i < 3; ++i)
        condition->AddFID(number);
    EXPECT_EQ(condition->GetFIDs()->GetCount(), 1);
}

// Internal targets can be ids of users or groups, or keywords in any case. Each resolves to users,
// who are added once and in entry order, leaving out whoever acts.
TEST_F(HDBNotificationConditionsTest, UsersAreCollectedByIdAndNeverTheActingUser)
{
    HTarget* third = NewUser("third");
    Join(owner, sales);
    HDBRecord* record = NewRecordBy(second);
    // Creator and modifier are made different users so that each keyword has its own visible
    // result: "creator" gives second and "MODIFIER" gives third. The unknown id and the word
    // "Somebody" give nobody.
    record->SetProperty("MID", static_cast<int>(third->GetID()));
    for (const HValue& entry : {Id(owner->GetID()), Id(sales->GetID()), Id(999999), Text("creator"),
                                Text("MODIFIER"), Text("Somebody")})
        condition->AddInternalUID(entry);
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{member->GetID(), second->GetID(), third->GetID()}))
        << "the owner acts, so neither his id nor his group brings him in";
    EXPECT_EQ(Collect(nullptr), (std::vector<uint32_t>{member->GetID()})) << "without a record only ids count";

    // Now second acts and the member counts as already seen. The owner comes in by his id, the
    // group adds nobody new, the creator is the acting user, and the modifier third is added last.
    As(second);
    std::vector<uint32_t> result;
    std::set<uint32_t> seen{member->GetID()};
    condition->CollectTargetUsers(inner, record, result, seen, false);
    EXPECT_EQ(result, (std::vector<uint32_t>{owner->GetID(), third->GetID()})) << "seen ids are skipped";
    As(owner);

    // "All" already covers the group's members, so the sales entry must not list the member a
    // second time. The comparison is sorted because the order of "All" is not part of the rule.
    condition->GetInternalUIDs()->RemoveAll();
    condition->AddInternalUID(Text("All"));
    condition->AddInternalUID(Id(sales->GetID()));
    EXPECT_EQ(Sorted(Collect(record)), Sorted({second->GetID(), member->GetID(), third->GetID()}))
        << "every user but the acting one";

    // Mentions are a list of their own: with the mention argument set, the "All" entry still
    // present among the internal ids has no effect, and only third and the creator are collected.
    condition->AddMentionUID(Id(third->GetID()));
    condition->AddMentionUID(Text("Creator"));
    EXPECT_EQ(Collect(record, true), (std::vector<uint32_t>{third->GetID(), second->GetID()}));
    As(second);
    EXPECT_EQ(Collect(record, true), (std::vector<uint32_t>{third->GetID()})) << "the creator acts";
}

// A User field holds a user's name; its user is the one candidate of the
// field with that name, found again by id, so a shared name, a renamed or a
// deleted user reaches nobody rather than the wrong person.
TEST_F(HDBNotificationConditionsTest, AUserFieldReachesOnlyTheUserItNames)
{
    HTarget* alice = NewUser("alice");
    HTarget* bob = NewUser("bob");
    // The second user called bob is not offered by the field at first, so the name is still unique
    // among the candidates and leads to the first bob.
    HTarget* twin = NewUser("bob");
    HTarget* carol = NewUser("carol");
    HVector* offered = InterfaceOf<HVector>(GetChildObject(FindField(inner, person), "UIDs", IFACE_VECTOR, "Items"));
    for (HTarget* user : {alice, bob, carol})
        offered->Add(Id(user->GetID()));
    char entry[32];
    // A field reference is the letter F followed by the field's id in decimal. The cast to
    // unsigned long matches %lu whatever type uint32_t is on the platform.
    std::snprintf(entry, sizeof entry, "F%lu", static_cast<unsigned long>(person));
    condition->AddInternalUID(Text(entry));
    // The name is compared without regard to case or surrounding blanks, so " Alice " still finds
    // alice. An unknown or empty name collects nobody.
    struct Case {
        const char* value;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"alice", {alice->GetID()}},
        {" Alice ", {alice->GetID()}},
        {"bob", {bob->GetID()}},
        {"nobody", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        HDBRecord* record = NewRecordBy(owner);
        record->SetValue(person, Text(c.value));
        EXPECT_EQ(Collect(record), c.expected) << c.value;
    }
    // The twin is offered too: the name no longer tells them apart.
    offered->Add(Id(twin->GetID()));
    HDBRecord* record = NewRecordBy(owner);
    record->SetValue(person, Text("bob"));
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{});
    // Renamed: the old name names nobody.
    record->SetValue(person, Text("carol"));
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{carol->GetID()});
    // Only the user changes; the record still holds the text "carol". No candidate has that name
    // any more, so the result becomes empty.
    carol->SetProperty("Name", "caroline");
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{});
    // Deleted: the name names nobody either.
    record->SetValue(person, Text("alice"));
    // The removal is the last use of alice; the pointer must not be touched after it.
    users->Remove(alice);
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{});
    // A field reference starts with an upper-case F and names a field.
    condition->GetInternalUIDs()->RemoveAll();
    // A real user's name is placed in a field that no entry refers to, so it must not bring that
    // user in.
    record->SetValue(text, Text("member"));
    std::snprintf(entry, sizeof entry, "f%lu", static_cast<unsigned long>(person));
    condition->AddInternalUID(Text(entry));
    std::snprintf(entry, sizeof entry, "F%lu", static_cast<unsigned long>(999999));
    condition->AddInternalUID(Text(entry));
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{});
    // No candidates listed: every user is one.
    HDBField* free = NewField("User");
    // This field has no UIDs list, unlike the person field above, so the name "member" is looked
    // up among all users.
    std::snprintf(entry, sizeof entry, "F%lu", static_cast<unsigned long>(free->GetID()));
    condition->AddInternalUID(Text(entry));
    record->SetValue(free->GetID(), Text("member"));
    EXPECT_EQ(Collect(record), std::vector<uint32_t>{member->GetID()});
}

// The "Worker" entry and the InternalWorker flag mean different people: the entry stands for all
// users the worker field offers, the flag for the one named in the record's worker field.
TEST_F(HDBNotificationConditionsTest, WorkersAndTheCreatorFlag)
{
    HTarget* helper = NewUser("helper");
    // The offered group sales resolves to the member and helper is offered directly, so the entry
    // yields both, although the record's worker field is still empty.
    SetUpTasks({sales, helper});
    condition->AddInternalUID(Text("Worker"));
    HDBRecord* record = NewRecordBy(second);
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{member->GetID(), helper->GetID()}))
        << "the users the worker field offers";
    condition->GetInternalUIDs()->RemoveAll();
    // The two flags work without any entry in the list. They collect the creator first, then the
    // worker named in the record, and they play no part when mentions are collected.
    condition->SetProperty("InternalCreator", 1);
    condition->SetProperty("InternalWorker", 1);
    record->SetValue(worker, Text("helper"));
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{second->GetID(), helper->GetID()}));
    EXPECT_EQ(Collect(record, true), std::vector<uint32_t>{}) << "the flags are not mentions";
    record->SetValue(worker, Text("second"));
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{second->GetID()})) << "a worker the field does not offer";
    // A worker the task step bound stays himself after a rename.
    record->SetValue(worker, Text("helper"));
    // Binding ties the user himself to the record. The field text still says "helper" after the
    // rename, which would reach nobody in an ordinary User field, yet the bound worker is found.
    BindTaskWorker(FindTaskRoot(inner), record);
    helper->SetProperty("Name", "renamed");
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{second->GetID(), helper->GetID()}));
}

// Builds one case for each way a user may contribute no ordinary address: he acts, he is
// suspended, his address is a repeat, or he is notified on his smart address instead.
TEST_F(HDBNotificationConditionsTest, MailAddresses)
{
    HTarget* third = NewUser("third");
    HTarget* away = NewUser("away");
    HTarget* phone = NewUser("phone");
    owner->SetProperty("Mail", "owner@example.com");
    second->SetProperty("Mail", "second@example.com");
    member->SetProperty("Mail", "member@example.com");
    third->SetProperty("Mail", "member@example.com");
    away->SetProperty("Mail", "away@example.com");
    away->SetProperty("Suspend", 1);
    phone->SetProperty("Mail", "phone@example.com");
    phone->SetProperty("NotifySmart", 1);
    GetChildObject(phone, "Smart", IFACE_TARGET, "Object")->SetProperty("Mail", "phone@mobile.example");
    // The first flag stands for the creator and the second for the worker. The call below passes
    // second as creator and owner as worker, and the owner acts, so only second's address comes
    // from the flags.
    condition->SetFlags(1, 1);
    for (HTarget* user : {member, third, away, phone})
        condition->AddUID(user->GetID());
    condition->AddUID(999999);
    condition->AddAddress("fixed@example.com");
    condition->AddAddress("member@example.com");
    condition->AddAddress("");
    std::vector<std::string> addresses, smart;
    std::vector<uint32_t> smartIDs, owners;
    std::set<std::string> seen;
    // The order is flags, listed users, fixed addresses. The owners list runs parallel to the
    // addresses and holds 0 for a fixed one. Third repeats the member's address, and phone goes to
    // the separate smart lists, not to the ordinary ones.
    condition->CollectMailAddresses(users, second->GetID(), owner->GetID(), addresses, smart, smartIDs, seen,
                                    &owners);
    EXPECT_EQ(addresses, (std::vector<std::string>{"second@example.com", "member@example.com", "fixed@example.com"}))
        << "the acting worker, the suspended user, a repeated address and an unknown id add nothing";
    EXPECT_EQ(owners, (std::vector<uint32_t>{second->GetID(), member->GetID(), 0})) << "whose each address is";
    EXPECT_EQ(smart, std::vector<std::string>{"phone@mobile.example"});
    EXPECT_EQ(smartIDs, std::vector<uint32_t>{phone->GetID()});

    // The seen set has to be emptied with the result, otherwise both fixed addresses would be
    // skipped as already sent. The member's address now appears because it is also listed as a
    // fixed one.
    addresses.clear();
    seen.clear();
    condition->CollectMailAddresses(nullptr, second->GetID(), 0, addresses, smart, smartIDs, seen);
    EXPECT_EQ(addresses, (std::vector<std::string>{"fixed@example.com", "member@example.com"}))
        << "without users only the fixed addresses";

    HDBNotificationCondition* many = conditions->NewCondition();
    // This condition has no flags, so 100 addresses fill the target limit exactly, and none of
    // them may be lost on collection.
    for (int i = 0; i < 100; ++i)
        many->AddAddress(("user" + std::to_string(i) + "@example.com").c_str());
    addresses.clear();
    seen.clear();
    many->CollectMailAddresses(users, 0, 0, addresses, smart, smartIDs, seen);
    EXPECT_EQ(addresses.size(), 100u) << "at most 100 addresses";
}

// A reminder looks for field values within one calendar day, counted from the day of the request.
// The range runs from the start of that day to the start of the next, in the value type of the
// field.
TEST_F(HDBNotificationConditionsTest, TheReminderWindow)
{
    HDateTime now = HDateTime::None();
    // The time of day is deliberately not midnight: the expected bounds are whole days, so the
    // 15:30 must drop out of the calculation.
    now.Set(2026, 3, 10, 15, 30, 0, 0);
    system.requestTime = now.GetTimeT();
    HDBNotificationConditionList* remind = GetOrCreateRemindSettings(inner);
    HDBNotificationCondition* reminder = remind->NewCondition();
    reminder->SetType(12);
    // "DB" counts forward and "DA" back: from 10 March, 3 days forward is 13 March, and 10 days
    // back is 28 February with 1 March as the end. The lower-case "db" is no direction, so the 3
    // is ignored and the range is today. A text field or an unknown id gives no range.
    struct Case {
        std::string fid;
        const char* direction;
        int32_t days;
        bool result;
        HValue from, to;
    } cases[] = {
        {std::to_string(date), "DB", 3, true, HValue().SetDate({2026, 3, 13}), HValue().SetDate({2026, 3, 14})},
        {std::to_string(date), "DA", 10, true, HValue().SetDate({2026, 2, 28}), HValue().SetDate({2026, 3, 1})},
        {std::to_string(date), "db", 3, true, HValue().SetDate({2026, 3, 10}), HValue().SetDate({2026, 3, 11})},
        {std::to_string(moment), "DB", 21, true, [] { HDateTime d = HDateTime::None(); d.Set(2026, 3, 31, 0, 0, 0, 0); return HValue().SetDateTime(d); }(),
         [] { HDateTime d = HDateTime::None(); d.Set(2026, 4, 1, 0, 0, 0, 0); return HValue().SetDateTime(d); }()},
        {std::to_string(text), "DB", 1, false, HValue(), HValue()},
        {"999999", "DB", 1, false, HValue(), HValue()},
    };
    for (const Case& c : cases) {
        reminder->SetFIDText(c.fid.c_str());
        reminder->SetProperty("DaySpanExpr", c.direction);
        reminder->SetProperty("DaySpanValue", static_cast<int>(c.days));
        HValue from, to;
        EXPECT_EQ(reminder->GetRemindRange(from, to), c.result) << c.fid << " " << c.direction;
        // When no range exists only the return value counts; the two output values are not
        // compared.
        if (!c.result)
            continue;
        EXPECT_EQ(from, c.from) << c.fid << " " << c.direction;
        EXPECT_EQ(to, c.to) << c.fid << " " << c.direction;
    }
    // The creation time is held as a time stamp, so the bounds are time stamps too: one day back
    // from 10 March starts at midnight on 9 March and ends 86400 seconds, 24 times 3600, later.
    reminder->SetFIDText("CTime");
    reminder->SetProperty("DaySpanExpr", "DA");
    reminder->SetProperty("DaySpanValue", 1);
    HValue from, to;
    ASSERT_TRUE(reminder->GetRemindRange(from, to));
    HDateTime midnight = HDateTime::None();
    midnight.Set(2026, 3, 9, 0, 0, 0, 0);
    EXPECT_EQ(from, HValue().SetTimeStamp(midnight.GetTimeT()));
    EXPECT_EQ(to.GetTimeStamp() - from.GetTimeStamp(), 86400);
}

// Passes a filled settings page through SetFromParameters and reads the condition after a commit,
// then checks what differs for a reminder, a working copy and a name already in use.
TEST_F(HDBNotificationConditionsTest, ThePagesSettingsReadBackAfterAReload)
{
    HDBNotificationParameters page;
    page.name = "新規登録";
    page.type = 8;
    page.fid = std::to_string(number);
    page.value = HValue().SetReal(3);
    page.expr = "GE";
    page.daySpanValue = 2;
    page.remindDaySpanValue = 9;
    page.internalData = "kept for reminders";
    page.daySpanExpr = "DA";
    page.dayValue = 4;
    page.internalSubject = "inside";
    // The member's id arrives as text, as a page would send it, and "Creator" is given twice. The
    // stored list has two entries, the first of them converted to a number.
    page.internalUIDs = {Text(std::to_string(member->GetID()).c_str()), Text("Creator"), Text("Creator")};
    page.mentionUIDs = {Id(second->GetID())};
    page.creator = 1;
    page.event = 1;
    page.record = 1;
    page.subject = "A record";
    page.footer = "--";
    page.uids = {second->GetID(), second->GetID()};
    page.addresses = {"x@example.com"};
    page.fids = {number, text};
    // Set beforehand to show that taking over a page clears the old worker flag instead of leaving
    // it beside the page's own targets.
    condition->SetProperty("InternalWorker", 1);
    condition->SetFromParameters(page, false);
    CommitAll();
    EXPECT_EQ(condition->GetName(), "新規登録");
    EXPECT_EQ(condition->GetEventType(), 8);
    EXPECT_EQ(condition->GetFID(), number);
    EXPECT_EQ(condition->GetValue().GetDouble(), 3);
    EXPECT_EQ(condition->GetOperatorCode(), 11);
    EXPECT_EQ(condition->GetDaySpanValue(), 2) << "the general day count for every kind but reminders";
    EXPECT_EQ(condition->GetInternalData(), "");
    EXPECT_EQ(condition->GetDaySpanExpr(), "DA");
    EXPECT_EQ(condition->GetDayValue(), 4);
    EXPECT_EQ(condition->GetInternalSubject(), "inside");
    EXPECT_EQ(condition->GetInternalUIDs()->GetCount(), 2);
    EXPECT_EQ(condition->GetInternalUIDs()->GetAt(0)->GetTag(), HValue::kInteger) << "an id is stored as a number";
    EXPECT_EQ(condition->GetMentionUIDs()->GetCount(), 1);
    // The call qualified with HTarget reads the stored property directly and passes by the
    // condition's own GetProperty, which also answers computed names such as CheckCondition.
    EXPECT_TRUE(condition->HTarget::GetProperty("InternalWorker")->IsEmpty());
    EXPECT_EQ(condition->HTarget::GetProperty("Creator")->GetInt(), 1);
    EXPECT_TRUE(condition->HTarget::GetProperty("Worker")->IsEmpty());
    EXPECT_EQ(condition->GetSubject(), "A record");
    EXPECT_EQ(condition->GetFooter(), "--");
    EXPECT_EQ(condition->GetUIDs()->GetCount(), 1);
    EXPECT_EQ(condition->GetAddresses()->GetCount(), 1);
    EXPECT_EQ(condition->GetFIDs()->GetCount(), 2);
    EXPECT_FALSE(condition->HTarget::GetProperty("MTime")->IsEmpty());
    EXPECT_TRUE(condition->AreFieldsAlive());
    EXPECT_EQ(condition->GetProperty("CHECKALIVE")->GetInt(), 1);

    HDBNotificationCondition* reminder = GetOrCreateRemindSettings(inner)->NewCondition();
    page.type = 12;
    page.fid = "CTime";
    page.subject.clear();
    // A full takeover needs a subject and throws 13897 without one. With true as second argument
    // only the rules are taken, so the empty subject does not matter and the mail ids stay out.
    EXPECT_EQ(ThrownCode([&] { reminder->SetFromParameters(page, false); }), 13897);
    reminder->SetFromParameters(page, true);
    EXPECT_EQ(reminder->GetDaySpanValue(), 9) << "a reminder's own day count";
    EXPECT_EQ(reminder->GetInternalData(), "kept for reminders");
    EXPECT_EQ(reminder->GetUIDs()->GetCount(), 0) << "rules only leave the mail parts";
    reminder->SetWorkingCopy(true);
    // These two bytes begin a three-byte UTF-8 character that is never completed. A working copy
    // accepts such a name, while a stored condition and CheckConditionName refuse it with 10204.
    page.name = "\xe3\x81";
    reminder->SetFromParameters(page, false);
    EXPECT_EQ(reminder->GetSubject(), "") << "a working copy may have no subject";
    reminder->SetWorkingCopy(false);
    EXPECT_EQ(ThrownCode([&] { reminder->SetName("\xe3\x81"); }), 10204);

    // The last argument is the id of the condition being named. Its own present name is no
    // conflict, so saving unchanged passes; 0 stands for a new condition, and there the same name
    // is taken.
    EXPECT_EQ(ThrownCode([&] { CheckConditionName(conditions, "新規登録", 0); }), 13895);
    EXPECT_EQ(ThrownCode([&] { CheckConditionName(conditions, "新規登録", conditionID); }), 0);
    EXPECT_EQ(ThrownCode([&] { CheckConditionName(conditions, "\xe3\x81", 0); }), 10204);
    EXPECT_EQ(ThrownCode([&] { CheckConditionName(conditions, "Other", 0); }), 0);

    // The text field is one of the two the page listed, so losing it is enough for the check to
    // fail although the number field still exists.
    InterfaceOf<HCollection>(inner->GetObject("Fields"))->Remove(FindField(inner, text));
    EXPECT_FALSE(condition->AreFieldsAlive());
}

// A copy turns the InternalCreator and InternalWorker flags into explicit entries, so it must
// collect the same users as its source without carrying the flags.
TEST_F(HDBNotificationConditionsTest, CopiesSayWhomTheFlagsMeant)
{
    SetUpTasks({member});
    condition->SetProperty("InternalCreator", 1);
    condition->SetProperty("InternalWorker", 1);
    condition->SetType(9);
    condition->SetFIDText(std::to_string(text).c_str());
    condition->AddInternalUID(Id(member->GetID()));
    condition->AddInternalUID(Text("Creator"));
    condition->AddMentionUID(Text("All"));
    condition->SetSubject("Changed");
    condition->SetFlags(0, 1);
    condition->AddUID(second->GetID());
    condition->AddAddress("x@example.com");
    condition->AddFID(number);
    auto* query = dynamic_cast<HDBQuery*>(condition->NewQuery());
    ASSERT_NE(query, nullptr);
    query->NewConditionItem(1)->SetProperty("Text", "abc");
    HDBNotificationCondition* copy = conditions->NewCondition();
    // The target is given a name and a mail id of its own first, to tell what a copy keeps from
    // what it replaces: the name stays, the id goes.
    copy->SetName("Copy");
    copy->AddUID(owner->GetID());
    condition->CopyTo(*copy);
    EXPECT_EQ(copy->GetName(), "Copy") << "the name is not copied";
    EXPECT_EQ(copy->GetEventType(), 9);
    EXPECT_EQ(copy->GetFID(), text);
    HVector* internal = copy->GetInternalUIDs();
    // Two flags and two entries become three entries, since "Creator" was both flagged and listed.
    // The worker flag is written as a reference to the worker field, F and its id.
    ASSERT_EQ(internal->GetCount(), 3);
    EXPECT_STREQ(internal->GetAt(0)->GetText(), "Creator");
    EXPECT_EQ(std::string(internal->GetAt(1)->GetText()), "F" + std::to_string(worker));
    EXPECT_EQ(internal->GetAt(2)->GetDWord(), member->GetID());
    EXPECT_TRUE(copy->HTarget::GetProperty("InternalWorker")->IsEmpty());
    EXPECT_TRUE(copy->HTarget::GetProperty("InternalCreator")->IsEmpty());
    EXPECT_EQ(copy->GetMentionUIDs()->GetCount(), 1);
    EXPECT_EQ(copy->GetSubject(), "Changed");
    EXPECT_EQ(copy->HTarget::GetProperty("Worker")->GetInt(), 1);
    EXPECT_EQ(copy->GetUIDs()->GetCount(), 1);
    EXPECT_EQ(copy->GetUIDs()->GetAt(0)->GetDWord(), second->GetID()) << "the target's own ids are replaced";
    EXPECT_EQ(copy->GetFIDs()->GetCount(), 1);
    auto* copied = dynamic_cast<HDBQuery*>(copy->GetQuery());
    ASSERT_NE(copied, nullptr);
    // The copy must own a separate query with the same items; sharing the object would let an edit
    // of one condition change the other.
    EXPECT_NE(copied, query);
    HCollection* items = InterfaceOf<HCollection>(copied->GetConditionList(1));
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items->GetCount(), 1);

    // The same record answers both alike: the copy names explicitly whom
    // the flags meant.
    HDBRecord* record = NewRecordBy(second);
    record->SetValue(worker, Text("member"));
    EXPECT_EQ(Collect(record), (std::vector<uint32_t>{member->GetID(), second->GetID()}));
    std::vector<uint32_t> fromCopy;
    std::set<uint32_t> seen;
    copy->CollectTargetUsers(inner, record, fromCopy, seen, false);
    // Sorted on both sides because the copy lists "Creator" ahead of the member's id, so it finds
    // the same users in another order.
    EXPECT_EQ(Sorted(fromCopy), Sorted({member->GetID(), second->GetID()}));
}

// A condition is out of date when its MTime is earlier than the ConnectTime. Its user ids may then
// no longer fit, and clearing removes ids and addresses but leaves keywords.
TEST_F(HDBNotificationConditionsTest, UpToDateUntilTheDirectoryIsReconnected)
{
    condition->AddInternalUID(Id(member->GetID()));
    condition->AddInternalUID(Text("All"));
    condition->AddMentionUID(Id(second->GetID()));
    condition->AddUID(member->GetID());
    condition->AddAddress("x@example.com");
    EXPECT_TRUE(condition->IsUpToDate()) << "no MTime yet";
    // Touch gives the condition its MTime. Until then there is nothing to compare and it counts as
    // up to date; afterwards a connect time 10 seconds earlier is accepted and one 10 seconds
    // later is not.
    condition->Touch();
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(system.requestTime - 10));
    EXPECT_TRUE(condition->IsUpToDate());
    EXPECT_EQ(condition->GetProperty("IsValid")->GetInt(), 1);
    db->SetProperty("ConnectTime", HValue().SetTimeStamp(system.requestTime + 10));
    EXPECT_FALSE(condition->IsUpToDate());
    EXPECT_TRUE(condition->GetProperty("isvalid")->IsEmpty());
    ClearUserTargetsOfList(conditions);
    EXPECT_EQ(condition->GetInternalUIDs()->GetCount(), 1);
    EXPECT_STREQ(condition->GetInternalUIDs()->GetAt(0)->GetText(), "All");
    EXPECT_EQ(condition->GetMentionUIDs()->GetCount(), 0);
    // Asking HTarget directly shows that the two lists themselves are gone from the store, not
    // merely emptied.
    EXPECT_EQ(condition->HTarget::GetObject("UIDs"), nullptr);
    EXPECT_EQ(condition->HTarget::GetObject("Addresses"), nullptr);
}

// Finding never creates: the reminder list is null until the creating call has run. The lists lie
// under the "Notification" child, and the reminders are separate from the conditions.
TEST_F(HDBNotificationConditionsTest, ListsAreFoundOnlyWhenOfTheirClass)
{
    EXPECT_EQ(FindNotificationConditionsByDID(did), conditions);
    EXPECT_EQ(GetOrCreateNotificationConditionsByDID(did), conditions);
    EXPECT_EQ(FindRemindSettingsByDID(did), nullptr);
    HDBNotificationConditionList* remind = GetOrCreateRemindSettingsByDID(did);
    EXPECT_NE(remind, conditions);
    EXPECT_EQ(FindRemindSettings(inner), remind);
    EXPECT_EQ(inner->GetObject("Notification")->GetObject("Remind"), remind);
    HObject* other = InnerOf(NewDatabase("Other"));
    EXPECT_EQ(FindNotificationConditions(other), nullptr);
    // A plain "List" is put where the condition list belongs. Find treats it as absent, and the
    // creating call throws 501 instead of replacing or reusing the foreign object.
    GetChildObject(GetChildObject(other, "Notification", IFACE_TARGET, "Object"), "Conditions", IFACE_COLLECTION,
                   "List");
    EXPECT_EQ(FindNotificationConditions(other), nullptr);
    EXPECT_EQ(ThrownCode([&] { GetOrCreateNotificationConditions(other); }), 501);
    EXPECT_EQ(conditions->GetCondition(999999), nullptr);
}

// Runs the changing calls of the conditions and their lists through the design right table. A new
// method that changes a condition needs a row here to be covered.
TEST_F(HDBNotificationConditionsTest, EveryChangeNeedsTheDatabasesDesignRight)
{
    const uint32_t targetID = conditions->NewCondition()->GetID();
    // This database has no notification lists yet, so the two creating calls really have something
    // to create; in the fixture's own database the condition list already exists.
    HDBDatabase* fresh = NewDatabase("Fresh");
    Entry(Grant(fresh, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    const uint32_t freshID = fresh->GetID();
    HDBNotificationParameters page;
    page.name = "Page";
    page.subject = "Subject";
    // The condition is looked up by id at each use, through the list pointer that Rebind
    // refreshes, so no row holds on to an object from before a reload. The copy target is handled
    // in the same way.
    auto C = [&] { return conditions->GetCondition(conditionID); };
    ExpectDesignRightTable({
        {"GetOrCreateNotificationConditions", [&] { GetOrCreateNotificationConditionsByDID(freshID); }},
        {"GetOrCreateRemindSettings", [&] { GetOrCreateRemindSettingsByDID(freshID); }},
        {"NewCondition", [&] { conditions->NewCondition(); }},
        {"SetName", [&] { C()->SetName("Renamed"); }},
        {"SetSubject", [&] { C()->SetSubject("Subject"); }},
        {"SetType", [&] { C()->SetType(2); }},
        {"SetFIDText", [&] { C()->SetFIDText("CTime"); }},
        {"SetValue", [&] { C()->SetValue(Text("v")); }},
        {"SetExpr", [&] { C()->SetExpr("NE"); }},
        {"SetFlags", [&] { C()->SetFlags(1, 1); }},
        {"AddUID", [&] { C()->AddUID(second->GetID()); }},
        {"AddAddress", [&] { C()->AddAddress("y@example.com"); }},
        {"AddFID", [&] { C()->AddFID(number); }},
        {"AddInternalUID", [&] { C()->AddInternalUID(Text("All")); }},
        {"AddMentionUID", [&] { C()->AddMentionUID(Text("All")); }},
        {"RemoveUID", [&] { C()->RemoveUID(second->GetID()); }},
        {"RemoveAddress", [&] { C()->RemoveAddress("y@example.com"); }},
        {"RemoveInternalUID", [&] { C()->RemoveInternalUID(Text("All")); }},
        {"NewQuery", [&] { C()->NewQuery(); }},
        {"RemoveQuery", [&] { C()->RemoveQuery(); }},
        {"ClearUserTargets", [&] { C()->ClearUserTargets(); }},
        {"Touch", [&] { C()->Touch(); }},
        {"SetFromParameters", [&] { C()->SetFromParameters(page, false); }},
        {"CopyTo", [&] { C()->CopyTo(*conditions->GetCondition(targetID)); }},
    });
}

// A database made from a file of another installation keeps its conditions
// but not the ids of that installation's users and groups.
TEST_F(HDBNotificationConditionsTest, ClearingTheTargetsKeepsOnlyWhatNamesNoUser)
{
    // The ordinary condition and a reminder receive the same entries, so the two clearing
    // functions can be compared. "Creator" and "F12" name a role and a field rather than a user,
    // and must survive.
    for (HDBNotificationCondition* each :
         {condition, GetOrCreateRemindSettings(inner)->NewCondition()}) {
        each->AddInternalUID(Id(second->GetID()));
        each->AddInternalUID(Text("Creator"));
        each->AddMentionUID(Id(sales->GetID()));
        each->AddMentionUID(Text("F12"));
        each->AddUID(second->GetID());
        each->AddAddress("x@example.com");
    }
    const uint32_t remindID = FindRemindSettings(inner)->GetHead()->GetID();
    // Accepts a null list and returns an empty result for it, so a list that was dropped and one
    // that was emptied compare alike.
    auto texts = [](HVector* items) {
        std::vector<std::string> all;
        for (int32_t i = 0; items && i < items->GetCount(); ++i)
            all.emplace_back(items->GetAt(i)->GetString());
        return all;
    };
    ClearConditionTargets(inner);
    EXPECT_EQ(texts(condition->GetInternalUIDs()), std::vector<std::string>{"Creator"});
    EXPECT_EQ(texts(condition->GetMentionUIDs()), std::vector<std::string>{"F12"});
    EXPECT_EQ(condition->GetUIDs()->GetCount(), 0);
    EXPECT_EQ(condition->GetAddresses()->GetCount(), 0);
    // The reminders are cleared on their own.
    HDBNotificationCondition* remind = FindRemindSettings(inner)->GetCondition(remindID);
    EXPECT_EQ(remind->GetInternalUIDs()->GetCount(), 2);
    EXPECT_EQ(remind->GetAddresses()->GetCount(), 1);
    ClearRemindTargets(inner);
    EXPECT_EQ(texts(remind->GetInternalUIDs()), std::vector<std::string>{"Creator"});
    EXPECT_EQ(texts(remind->GetMentionUIDs()), std::vector<std::string>{"F12"});
    EXPECT_EQ(remind->GetUIDs()->GetCount(), 0);
    // A database without lists has nothing to clear.
    HDBDatabase* empty = NewDatabase("Empty");
    // Clearing must not create the lists it looks for, which the lookup after it confirms.
    ClearConditionTargets(InnerOf(empty));
    ClearRemindTargets(InnerOf(empty));
    EXPECT_EQ(FindNotificationConditions(InnerOf(empty)), nullptr);
}

// A working copy is guarded by the command that hands it out (it lies in
// the editor's drafts): the copy itself refuses nothing, a stored condition
// keeps the design right of its store's database.
TEST_F(HDBNotificationConditionsTest, AWorkingCopyOutsideTheDatabaseCanBeEdited)
{
    // The copy lies in a second database where only the owner is granted the design right, so the
    // acting user second is refused until the condition is marked as a working copy.
    HDBDatabase* other = NewDatabase("Drafts");
    auto* copy = dynamic_cast<HDBNotificationCondition*>(
        GetChildObject(InnerOf(other), "Cond", IFACE_TARGET, HDBNotificationCondition::kClassName));
    ASSERT_NE(copy, nullptr);
    Entry(Grant(other, 0, "EditAccess"), owner, HDBBaseAccess::kAll);
    As(second);
    EXPECT_NE(ThrownCode([&] { copy->AddAddress("a@example.com"); }), 0);
    // The mark lifts both the right check and the demand for a subject, so the same address is now
    // accepted and an empty subject does not throw.
    copy->SetWorkingCopy(true);
    copy->AddAddress("a@example.com");
    copy->SetSubject("");
    EXPECT_EQ(copy->GetAddresses()->GetCount(), 1);
}

} // namespace
