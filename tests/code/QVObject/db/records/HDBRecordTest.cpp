// Records: numbering, the record limit, creator and modifier stamps, the
// edit lock protocol (also two processes racing for one lock through the
// real store file), the records map's walk, the row set's paging, search
// and hit count, and who may create, lock and read records.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "db/DBTestSupport.h"
#include "QVObject/db/access/DBAccessRules.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/search/HDBRowSetConditions.h"
#include "ThrownCode.h"
#include "TXTools/strings/HStringList.h"

namespace {

// Checks records from numbering to locking and searching against a one-database store. Texts go
// into this field: AddRecord writes it, and TextConditions reads it back when a row set has asked
// the factory registered in SetUp for a condition set. The acting user comes from As and the clock
// from At; stamps, lock expiry and rights depend on them, so they are set before the call being
// checked. Maps and row sets are reached through inner, which is fetched again after a reload.
constexpr uint32_t kTextField = 7;

// Matches the records whose text field holds every one of its texts.
class TextConditions : public HDBConditionSet {
public:
    explicit TextConditions(std::vector<std::string> texts) : m_texts(std::move(texts)) {}
    // An object without the record interface counts as having an empty text. With no texts to look
    // for, or just empty ones, each object matches.
    bool Matches(HObject* record) override
    {
        auto* values = InterfaceOf<HRecord>(record);
        const std::string value = values ? values->GetValue(kTextField)->GetString() : "";
        for (const std::string& text : m_texts) {
            if (value.find(text) == std::string::npos)
                return false;
        }
        return true;
    }

private:
    std::vector<std::string> m_texts;
};

// Drafts and queries name their text in "Match"; a query with "Denied" is
// not the user's to use.
class TextConditionFactory : public HDBConditionFactory {
public:
    std::unique_ptr<HDBConditionSet> CreateFromTexts(const HStringList& texts, uint32_t, int) override
    {
        std::vector<std::string> all;
        for (const HStringList::Node* text = texts.GetHeadPosition(); text; text = text->pNext)
            all.emplace_back(text->item.GetText());
        return std::make_unique<TextConditions>(all);
    }
    std::unique_ptr<HDBConditionSet> CreateFromSearchDraft(HObject* draft, uint32_t, int) override
    {
        return std::make_unique<TextConditions>(std::vector<std::string>{draft->GetProperty("Match")->GetString()});
    }
    std::unique_ptr<HDBConditionSet> CreateFromText(const char* text, uint32_t, int) override
    {
        ++textSets;
        return std::make_unique<TextConditions>(std::vector<std::string>{text});
    }
    bool IsQueryDenied(HObject* query) override { return query->GetProperty("Denied")->GetInt() != 0; }

    int textSets = 0;
};

// Adds the text condition factory to the one-database fixture. The registered pointer refers to a
// member of this object, so TearDown has to take it back before the object goes.
class DBRecordTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        SetDBConditionFactory(&factory);
    }
    void TearDown() override
    {
        SetDBConditionFactory(nullptr);
        DBOneDatabaseTest::TearDown();
    }

    HDBRecords* Records() { return dynamic_cast<HDBRecords*>(inner->GetObject("Records")); }
    HDBRowSet* RowSet() { return dynamic_cast<HDBRowSet*>(Records()->GetObject("RowSet")); }
    // A record with the text in the text field, created by the user.
    HDBRecord* AddRecord(const char* text = "", HObject* creator = nullptr)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        if (*text)
            record->SetValue(kTextField, HValue().SetString(text));
        if (creator)
            SetRecordCreator(inner, record, creator->GetID());
        return record;
    }
    // Only the owner administers the database.
    void OwnerAdministers() { Entry(Grant(database, 0, "EditAccess"), owner, HDBBaseAccess::kAll); }
    // The record numbers the row set's page lists.
    std::vector<int32_t> Page(HDBRowSet* rows)
    {
        std::vector<int32_t> numbers;
        // Asking for the iterator loads the page, so calling this also changes what Initialized
        // and HitCount answer afterwards.
        for (HIterator* walk = rows->GetIterator(); walk->HasNext();)
            numbers.push_back(walk->GetNext()->GetProperty("RNumber")->GetInt());
        return numbers;
    }
    // Moves the clock that stamps and lock time-outs read, so no test has to wait for real time.
    void At(int32_t seconds) { system.requestTime = seconds; }

    TextConditionFactory factory;
};

} // namespace

// Without a given number the next one is LastNumber plus 1. A given number raises LastNumber if it
// is higher: 3 after 5 leaves 5, while 999999999 becomes the new last. The range ends there, so
// 999999998 still has a successor and 999999999 has none; a negative LastNumber is refused with a
// code of its own, 101.
TEST_F(DBRecordTest, NumbersFollowLastNumberWithinTheRange)
{
    const struct {
        int32_t last;  // -2: no "LastNumber"
        int32_t given;
        int code;  // of the refusal; -1 none
        int32_t number;
        int32_t lastAfter;
    } cases[] = {
        {-2, 0, -1, 1, 1},
        {5, 0, -1, 6, 6},
        {5, 3, -1, 3, 5},
        {5, 999999999, -1, 999999999, 999999999},
        {5, 1000000000, 13727, 0, 5},
        {5, -1, 13727, 0, 5},
        {999999998, 0, -1, 999999999, 999999999},
        {999999999, 0, 13727, 0, 999999999},
        {-1, 0, 101, 0, -1},
    };
    for (const auto& c : cases) {
        HObject* records = GetChildObject(inner, "Records", IFACE_MAP, "DBRecords");
        // Emptied for each case: number 999999999 is handed out twice in the table and would be
        // taken the second time, and the count of 0 expected after a refusal relies on it too.
        InterfaceOf<HMap>(records)->RemoveAll();
        if (c.last == -2)
            inner->RemoveProperty("LastNumber");
        else
            inner->SetProperty("LastNumber", c.last);
        const uint32_t lastID = store->GetLastID();
        HDBRecord* record = nullptr;
        // ThrownCode gives -1 when nothing is thrown. After a refusal record stays null, so the
        // loop moves on before using it.
        const int code = ThrownCode<HServerException>([&] { record = NewRecord(inner, records, c.given); });
        const std::string label = std::to_string(c.last) + " given " + std::to_string(c.given);
        EXPECT_EQ(code, c.code) << label;
        EXPECT_EQ(inner->GetProperty("LastNumber")->GetInt(), c.lastAfter) << label;
        if (code != -1) {
            EXPECT_EQ(store->GetLastID(), lastID) << label << ": a refusal makes no object";
            EXPECT_EQ(records->GetProperty("Count")->GetInt(), 0) << label;
            continue;
        }
        EXPECT_EQ(record->GetProperty("RNumber")->GetInt(), c.number) << label;
        EXPECT_EQ(FindRecordByNumber(inner, c.number), record) << label;
    }
}

// Records 1 and 2 exist. The limit is compared with the count before a record is made: 2 refuses
// the third, 3 lets it through as number 3, which also shows that the refusals used up no number.
TEST_F(DBRecordTest, ATakenNumberAndTheRecordLimitAreRefusedBeforeAnythingIsMade)
{
    AddRecord();
    AddRecord();
    const uint32_t lastID = store->GetLastID();
    EXPECT_EQ(ThrownCode<HQVException>([&] { NewRecordInDatabase(inner, 2); }), 13727) << "number 2 is taken";
    GetDBShellHooks().recordCountLimit = [] { return 2; };
    EXPECT_EQ(ThrownCode<HQVException>([&] { NewRecordInDatabase(inner, 0); }), 13994);
    EXPECT_EQ(store->GetLastID(), lastID);
    EXPECT_EQ(Records()->GetProperty("Count")->GetInt(), 2);
    EXPECT_EQ(inner->GetProperty("LastNumber")->GetInt(), 2);
    GetDBShellHooks().recordCountLimit = [] { return 3; };
    EXPECT_EQ(NewRecordInDatabase(inner, 0)->GetProperty("RNumber")->GetInt(), 3);
}

TEST_F(DBRecordTest, RecordsKeepTheirClassesAndNumbersAcrossAReload)
{
    AddRecord("first");
    AddRecord("second");
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    inner = store->GetObject("Database");
    ASSERT_NE(Records(), nullptr);
    EXPECT_STREQ(Records()->ClassName(), "DBRecords");
    HDBRecord* record = FindRecordByNumber(inner, 2);
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetValue(kTextField)->GetString(), "second");
    EXPECT_EQ(FindRecordByNumber(inner, 3), nullptr);
    EXPECT_EQ(Records()->GetProperty("Count")->GetInt(), 2);
    EXPECT_TRUE(Records()->GetProperty("Name")->IsEmpty()) << "the map answers only Count";
    EXPECT_EQ(FindRecordByNumber(store->GetRoot(), 1), nullptr) << "no Records map";
}

TEST_F(DBRecordTest, TheRelationFormOfTheMapAnswersAsRelationAndMap)
{
    auto* relation = dynamic_cast<HDBRecordsRelation*>(store->CreateObject(HDBRecordsRelation::kClassName));
    ASSERT_NE(relation, nullptr);
    EXPECT_STREQ(relation->ClassName(), "RecordsRelation");
    EXPECT_NE(relation->GetInterface(IFACE_RELATION), nullptr);
    EXPECT_NE(relation->GetInterface(IFACE_MAP), nullptr);
    EXPECT_NE(dynamic_cast<HDBRowSet*>(relation->GetObject("RowSet")), nullptr);
}

TEST_F(DBRecordTest, AWalkWithCanDeactivateKeepsOneRecordLoaded)
{
    for (int i = 0; i < 5; ++i)
        AddRecord();
    // Records made just now are already in memory; the reload is there so that the walk itself has
    // to load them.
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    inner = store->GetObject("Database");
    HDBRecords* records = Records();
    EXPECT_EQ(ThrownCode<HToolsException>([&] { records->GetNext(); }), 1) << "outside a walk";
    records->SetProperty("CanIterate", HValue().SetInt(1));
    // Both switches are set before the walk starts. This one lets the walk unload a record once it
    // has moved on, which is why ids and numbers are copied below instead of record pointers.
    records->SetProperty("CanDeactivate", HValue().SetInt(1));
    std::vector<uint32_t> ids;
    std::vector<int32_t> numbers;
    for (HIterator* walk = records->Iterate(); walk->HasNext();) {
        HObject* record = walk->GetNext();
        ids.push_back(record->GetID());
        numbers.push_back(record->GetProperty("RNumber")->GetInt());
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{5, 4, 3, 2, 1})) << "maps walk from their last entry";
    // LoadObject reports 1 when it had to read the object from the store. The last record walked,
    // number 1, is left out because it is the one that may still be loaded.
    for (size_t i = 0; i + 1 < ids.size(); ++i) {
        int loadedNow = 0;
        ASSERT_NE(store->LoadObject(ids[i], &loadedNow, nullptr), nullptr);
        EXPECT_EQ(loadedNow, 1) << "record " << numbers[i] << " was unloaded";
    }
}

// Removing deletes the record the walk handed out last, which is the very one a walk with
// CanDeactivate would unload on its next step, so the walk must cope with its being gone. Steps 0,
// 2, 4 and so on to 248 remove one each: 125 of the 250 remain, and the walk still visits all 250.
TEST_F(DBRecordTest, RecordsRemovedDuringAWalkAreNotTouchedAgain)
{
    for (int i = 0; i < 250; ++i)
        AddRecord();
    ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
    inner = store->GetObject("Database");
    HDBRecords* records = Records();
    records->SetProperty("CanIterate", HValue().SetInt(1));
    records->SetProperty("CanDeactivate", HValue().SetInt(1));
    int walked = 0;
    for (HIterator* walk = records->Iterate(); walk->HasNext(); ++walked) {
        HObject* record = walk->GetNext();
        if (walked % 2 == 0) {  // the map deletes the record with its entry
            ASSERT_EQ(records->Remove(*record->GetProperty("RNumber"), record->GetID()), 1);
        }
    }
    EXPECT_EQ(walked, 250);
    EXPECT_EQ(records->GetProperty("Count")->GetInt(), 125);
}

TEST_F(DBRecordTest, CreatorAndModifierStamps)
{
    HDBRecord* record = AddRecord();
    At(1700000100);
    SetRecordCreator(inner, record, owner->GetID());
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), owner->GetID());
    EXPECT_STREQ(record->GetProperty("Creater")->GetString(), "owner");
    EXPECT_EQ(inner->GetProperty("MTime")->GetTimeStamp(), 1700000100);

    EXPECT_EQ(ThrownCode<HServerException>([&] { SetRecordCreator(inner, record, 999999); }), 501);
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), owner->GetID()) << "an unknown user changes nothing";

    // A name is matched to a user without regard to case. One that belongs to no user is kept as
    // plain text in Creater with UID empty, and id 0 clears Creater as well.
    SetRecordCreatorByName(inner, record, "SECOND");
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), second->GetID());
    SetRecordCreatorByName(inner, record, "Visitor");
    EXPECT_TRUE(record->GetProperty("UID")->IsEmpty());
    EXPECT_STREQ(record->GetProperty("Creater")->GetString(), "Visitor");
    SetRecordCreator(inner, record, 0);
    EXPECT_TRUE(record->GetProperty("Creater")->IsEmpty()) << "no creator at all";

    // Here the record is named by database id and number; record 2 does not exist and is refused
    // with the same code as an unknown user.
    SetRecordCreatorByNumber(did, 1, member->GetID());
    EXPECT_EQ(record->GetProperty("UID")->GetDWord(), member->GetID());
    EXPECT_EQ(ThrownCode<HServerException>([&] { SetRecordCreatorByNumber(did, 2, owner->GetID()); }), 501);

    // The modifier is the acting user and the time is the clock, so both are set before the call.
    // A guest's change clears MID and Modifier, so second's name does not stay behind.
    As(second);
    At(1700000200);
    SetRecordModified(inner, record, 0);
    EXPECT_EQ(record->GetProperty("MTime")->GetTimeStamp(), 1700000200);
    EXPECT_EQ(record->GetProperty("MID")->GetDWord(), second->GetID());
    EXPECT_STREQ(record->GetProperty("Modifier")->GetString(), "second");
    As(nullptr);
    SetRecordModified(inner, record, 1);
    EXPECT_TRUE(record->GetProperty("MID")->IsEmpty());
    EXPECT_TRUE(record->GetProperty("Modifier")->IsEmpty());
}

TEST_F(DBRecordTest, LockTimeOutFromTheDatabasesLockTime)
{
    // Minutes from 1 to 30 are turned into seconds, 12 giving 720; a value outside that range, or
    // none, gives 300.
    const struct {
        int32_t minutes;  // 0: none stored
        int32_t seconds;
    } cases[] = {{0, 300}, {1, 60}, {30, 1800}, {31, 300}, {-5, 300}, {12, 720}};
    HDBRecord* record = AddRecord();
    for (const auto& c : cases) {
        if (c.minutes)
            inner->SetProperty("LockTime", c.minutes);
        else
            inner->RemoveProperty("LockTime");
        EXPECT_EQ(record->GetLockTimeout(), c.seconds) << c.minutes;
    }
}

// Code 13720 means that someone else holds a valid lock, 13721 that the user has no lock to save
// under. The time-out is 300 seconds and includes the last one: a lock taken at 0 is valid at 300
// and expired at 301. After expiry the last owner may still save until another user locks, as
// second does at 302; that lock has run out at 603.
TEST_F(DBRecordTest, TheLockProtocolBetweenTwoUsers)
{
    HDBRecord* record = AddRecord();
    const int32_t start = 1700000000;
    struct Step {
        int32_t at;
        HObject* who;
        const char* action;  // "lock", "check", "release"
        int code;            // of "check"; -1 none
        HObject* editor;     // after the step
    };
    const std::vector<Step> steps = {
        {0, second, "check", 13721, nullptr},  // never locked
        {0, owner, "lock", -1, owner},
        {100, owner, "lock", -1, owner},  // not extended: ETime stays
        {100, second, "lock", -1, owner},
        {100, second, "check", 13720, owner},
        {300, second, "check", 13720, owner},  // exactly the time-out: still valid
        {300, owner, "check", -1, owner},
        {301, owner, "check", -1, nullptr},  // expired: the last owner may save
        {301, second, "check", 13721, nullptr},
        {301, second, "release", -1, nullptr},  // not his: nothing
        {302, second, "lock", -1, second},
        {302, owner, "check", 13720, second},
        {603, owner, "check", 13721, nullptr},  // second locked last
        {603, owner, "release", -1, nullptr},
        {603, second, "release", -1, nullptr},
    };
    for (const Step& step : steps) {
        At(start + step.at);
        As(step.who);
        const std::string label = std::to_string(step.at) + " " + step.action;
        int code = -1;
        if (std::string(step.action) == "lock")
            record->Lock("");
        else if (std::string(step.action) == "release")
            record->ReleaseEditLock("");
        else
            code = ThrownCode<HQVException>([&] { record->CheckEditLock(""); });
        EXPECT_EQ(code, step.code) << label;
        // Editor reads as null once the lock has expired, even while the last owner can still pass
        // the check.
        HObject* editor = record->GetObject("Editor");
        EXPECT_EQ(editor ? editor->GetID() : 0, step.editor ? step.editor->GetID() : 0) << label;
        if (step.at == 100) {
            EXPECT_EQ(record->GetProperty("ETime")->GetTimeStamp(), start) << "a lock is never extended";
        }
    }
    EXPECT_TRUE(record->GetProperty("ETime")->IsEmpty()) << "the last holder let go";
    EXPECT_TRUE(record->GetProperty("EID")->IsEmpty());
}

TEST_F(DBRecordTest, GuestsLockBySessionId)
{
    HDBRecord* record = AddRecord();
    As(nullptr);
    // A guest has no user id, so the lock is held under the session text and EID stays empty.
    // After expiry EditSession reads empty while LastSession keeps S1, which lets that session
    // still save and then release.
    record->Lock("S1");
    EXPECT_STREQ(record->GetProperty("EditSession")->GetString(), "S1");
    EXPECT_TRUE(record->GetProperty("EID")->IsEmpty());
    EXPECT_TRUE(record->IsLockOwner("S1"));
    EXPECT_FALSE(record->IsLockOwner("s1")) << "byte for byte";
    EXPECT_EQ(ThrownCode<HQVException>([&] { record->CheckEditLock("S2"); }), 13720);
    At(system.requestTime + 301);
    EXPECT_TRUE(record->GetProperty("EditSession")->IsEmpty()) << "expired";
    EXPECT_STREQ(record->GetProperty("LastSession")->GetString(), "S1");
    EXPECT_NO_THROW(record->CheckEditLock("S1"));
    record->ReleaseEditLock("S1");
    EXPECT_TRUE(record->GetProperty("LastSession")->IsEmpty());

    HDBRecord* other = AddRecord();
    other->Lock("");
    EXPECT_FALSE(other->IsLocked()) << "a lock without a session id holds nobody";
    EXPECT_FALSE(other->IsLockOwner(""));
    EXPECT_EQ(ThrownCode<HQVException>([&] { other->CheckEditLock(""); }), 13721);
}

TEST_F(DBRecordTest, OnlyTheRecordsAdministratorForcesALockOpen)
{
    // Needed because without an administrator everybody administers, and second's attempt below
    // would then succeed.
    OwnerAdministers();
    HDBRecord* record = AddRecord();
    As(second);
    record->Lock("");
    const HDBDatabase* elsewhere = NewDatabase("Elsewhere");
    // A call without the right returns quietly and leaves the lock, so the tests look at the lock
    // and not at a thrown code.
    record->ForceReleaseEditLock(did);
    EXPECT_TRUE(record->IsLocked()) << "second does not administer";
    As(owner);
    record->ForceReleaseEditLock(elsewhere->GetID());
    EXPECT_TRUE(record->IsLocked()) << "another database's id frees nothing";
    record->ForceReleaseEditLock(did);
    EXPECT_FALSE(record->IsLocked());
    EXPECT_TRUE(record->GetProperty("ETime")->IsEmpty());
}

TEST_F(DBRecordTest, CreatingAndLockingNeedTheRightsOnRecords)
{
    // Everybody reads; the owner may do everything; creators may write
    // their own records.
    HDBAccess* access = Grant(inner, HDBBaseAccess::kRead);
    access->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kWrite));
    Entry(access, owner, HDBBaseAccess::kAll);
    As(owner);
    // Made while the owner acts, because creating needs a right the other actors lack; AddRecord
    // then names second as the creator of the other record.
    HDBRecord* ownersRecord = AddRecord("", owner);
    HDBRecord* secondsRecord = AddRecord("", second);
    const struct {
        HObject* actor;
        int create;
        int lockOwners;
        int lockSeconds;
    } cases[] = {
        {nullptr, 13724, 13723, 13723},
        {second, 13724, 13723, -1},
        {owner, -1, -1, -1},
    };
    for (const auto& c : cases) {
        As(c.actor);
        const std::string who = c.actor ? c.actor->GetProperty("Name")->GetString() : "guest";
        const uint32_t lastID = store->GetLastID();
        const int create = ThrownCode<HQVException>([&] { NewRecordInDatabase(inner, 0); });
        EXPECT_EQ(create, c.create) << who;
        if (create != -1) {
            EXPECT_EQ(store->GetLastID(), lastID) << who << ": a refusal makes nothing";
        }
        for (auto [record, expected] : {std::pair{ownersRecord, c.lockOwners}, std::pair{secondsRecord, c.lockSeconds}}) {
            // Drops the lock time an earlier actor may have left. Second's lock on his own record
            // would otherwise still be there when the owner's turn comes, and finding ETime set
            // would prove nothing.
            record->RemoveProperty("ETime");
            EXPECT_EQ(ThrownCode<HQVException>([&] { record->Lock("S"); }), expected) << who;
            EXPECT_EQ(record->GetProperty("ETime")->IsEmpty(), expected != -1) << who << ": refused locks change nothing";
            // Check and release refuse with the same code as the lock itself, so the right is
            // looked at before the state of the lock; otherwise this unlocked record would give
            // 13721.
            if (expected != -1) {
                EXPECT_EQ(ThrownCode<HQVException>([&] { record->CheckEditLock("S"); }), expected) << who;
                EXPECT_EQ(ThrownCode<HQVException>([&] { record->ReleaseEditLock("S"); }), expected) << who;
            }
        }
    }
}

TEST_F(DBRecordTest, TheGateCountsARecordAsItsCreators)
{
    HDBRecord* record = AddRecord("", second);
    HDatabaseAccessRules& rules = GetDatabaseAccessRules();
    const int32_t number = record->GetProperty("RNumber")->GetInt();
    EXPECT_TRUE(rules.IsRecordCreator(did, number, second));
    EXPECT_FALSE(rules.IsRecordCreator(did, number, owner));
    EXPECT_FALSE(rules.IsRecordCreator(did, number + 1, second)) << "no such record";
    EXPECT_FALSE(rules.IsRecordCreator(did, number, nullptr));
}

TEST_F(DBRecordTest, TheRowSetPagesByRecordNumber)
{
    for (int i = 0; i < 25; ++i)
        AddRecord();
    HDBRowSet* rows = RowSet();
    ASSERT_NE(rows, nullptr);
    Records()->SetProperty("Reverse", HValue().SetInt(0));
    // No page is loaded until the row set is walked: Initialized goes from 0 to 1 through the call
    // of Page.
    EXPECT_EQ(rows->GetProperty("Initialized")->GetInt(), 0);
    rows->SetProperty("Rows", 10);
    std::vector<int32_t> expected;
    for (int32_t n = 1; n <= 10; ++n)
        expected.push_back(n);
    EXPECT_EQ(Page(rows), expected);
    EXPECT_EQ(rows->GetProperty("Initialized")->GetInt(), 1);
    EXPECT_EQ(rows->GetProperty("Next")->GetInt(), 11);
    EXPECT_TRUE(rows->GetProperty("Prev")->IsEmpty());
    EXPECT_TRUE(rows->GetProperty("Anything")->IsEmpty());
    // Copied before Head is set, because the new start drops the page these two values come from.
    const HValue next(*rows->GetProperty("Next"));
    const HValue nextID(*rows->GetProperty("NID"));
    rows->SetProperty("Head", next);
    EXPECT_EQ(rows->GetProperty("Initialized")->GetInt(), 0) << "a new start drops the page";
    rows->SetProperty("HID", nextID);
    EXPECT_EQ(Page(rows).front(), 11);
    EXPECT_EQ(rows->GetProperty("Prev")->GetInt(), 1);
    EXPECT_EQ(rows->SetObject("Fields", nullptr), 1);
    EXPECT_EQ(rows->SetObject("Other", nullptr), 0);
    EXPECT_EQ(rows->SetProperty("Unknown", HValue().SetInt(1)), 0);
}

TEST_F(DBRecordTest, SearchesAndHitCounts)
{
    // A record's number is its place in this list: "apple" matches 1, 3 and 5, "an" matches 2, and
    // "cherry" is 4.
    for (const char* text : {"apple", "banana", "apple pie", "cherry", "pineapple"})
        AddRecord(text);
    HDBRowSet* rows = RowSet();
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 0) << "no search: nothing matches";
    rows->SetProperty("SearchText", HValue().SetString("apple"));
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 3);
    rows->SetProperty("SearchText", HValue().SetString("an"));
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 1) << "a set built from a text follows the text";
    rows->SetProperty("Rows", 10);
    EXPECT_EQ(Page(rows), (std::vector<int32_t>{2}));
    // HitCount serves counting without a page: it answers 0 once a page is loaded and also when
    // Rows is -1, so Rows goes back to 0 before the next real count.
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 0) << "a loaded page answers 0";
    rows->SetProperty("Rows", -1);
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 0);

    rows->SetProperty("Rows", 10);
    auto* draft = dynamic_cast<HTarget*>(store->CreateObject("Object"));
    draft->SetProperty("Match", "cherry");
    // The draft takes over from the search text, which is still "an" from above and would list
    // record 2.
    EXPECT_EQ(rows->SetObject("SearchExpr", draft), 1);
    EXPECT_EQ(Page(rows), (std::vector<int32_t>{4}));

    rows->SetProperty("Rows", 0);
    // The new text does not replace the set built from the draft, so the count stays at the one
    // cherry. Removing SearchExpr lets the text apply, and the three apples are counted.
    rows->SetProperty("SearchText", HValue().SetString("apple"));
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 1) << "a set built from a draft stays";
    EXPECT_EQ(rows->RemoveObject("SearchExpr"), 1);
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 3);

    SetDBConditionFactory(nullptr);
    rows->SetProperty("SearchText", HValue().SetString("pie"));
    EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), 0) << "without a factory no set is built";
}

TEST_F(DBRecordTest, RowSetsShowEachActorOnlyTheRecordsHeMayRead)
{
    // Nobody reads but the owner; creators read their own.
    HDBAccess* access = Grant(inner, 0);
    access->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kRead));
    Entry(access, owner, HDBBaseAccess::kAll);
    OwnerAdministers();
    As(owner);
    AddRecord("apple", owner);
    AddRecord("apple", second);
    AddRecord("pear", second);
    AddRecord("apple", member);
    // Pages list downwards: second created records 2 and 3, of which number 2 holds "apple". The
    // hit count follows the same reading right as the page.
    const struct {
        HObject* actor;
        std::vector<int32_t> page;
        int32_t apples;
    } cases[] = {
        {nullptr, {}, 0},
        {second, {3, 2}, 1},
        {member, {4}, 1},
        {owner, {4, 3, 2, 1}, 3},
    };
    for (const auto& c : cases) {
        As(c.actor);
        const std::string who = c.actor ? c.actor->GetProperty("Name")->GetString() : "guest";
        HDBRowSet* rows = RowSet();
        // RowSet() looks up the same row set for each actor, so what the previous one left is
        // dropped before the list is made again.
        rows->RemoveAll();
        rows->SetProperty("DID", static_cast<int>(did));
        rows->SetProperty("Rows", 10);
        EXPECT_EQ(Page(rows), c.page) << who;
        rows->SetProperty("Rows", 0);
        rows->SetProperty("SearchText", HValue().SetString("apple"));
        EXPECT_EQ(rows->GetProperty("HitCount")->GetInt(), c.apples) << who;
    }
}

TEST_F(DBRecordTest, ReadingLimitedToQueriesShowsWhatTheUsersQueriesMatch)
{
    OwnerAdministers();
    HDBAllAccess* all = GetOrCreateAllAccess(inner);
    // With no bits set here, reading goes through the queries: a user sees a record when a query
    // he may use matches it. Second gets "apple" and "apple tart", records 1 and 3; "cherry" is
    // matched by the denied query and "plum" by none. The owner sees all four because he
    // administers.
    all->GetOrCreateQueryAccess()->SetAllBits(0);
    auto* queries = dynamic_cast<HContainerList*>(GetChildObject(inner, "Queries", IFACE_COLLECTION, "List"));
    for (auto [match, denied] : {std::pair{"apple", 0}, std::pair{"cherry", 1}}) {
        auto* query = dynamic_cast<HTarget*>(store->CreateObject("Object"));
        ASSERT_EQ(queries->AddTail(query), 1);
        query->SetProperty("Match", match);
        query->SetProperty("Denied", denied);
    }
    for (const char* text : {"apple", "cherry", "apple tart", "plum"})
        AddRecord(text);
    const struct {
        HObject* actor;
        std::vector<int32_t> page;
    } cases[] = {{second, {3, 1}}, {owner, {4, 3, 2, 1}}};
    for (const auto& c : cases) {
        As(c.actor);
        HDBRowSet* rows = RowSet();
        rows->RemoveAll();
        rows->SetProperty("DID", static_cast<int>(did));
        rows->SetProperty("Rows", 10);
        EXPECT_EQ(Page(rows), c.page) << c.actor->GetProperty("Name")->GetString();
    }
    As(second);
    HDBRecord* plum = FindRecordByNumber(inner, 4);
    // A lock is refused on a record that the user's queries do not match, while record 1, which
    // they match, can be locked.
    EXPECT_EQ(ThrownCode<HQVException>([&] { plum->Lock(""); }), 13723) << "outside his queries";
    EXPECT_NO_THROW(FindRecordByNumber(inner, 1)->Lock(""));
    EXPECT_NO_THROW(NewRecordInDatabase(inner, 0)) << "the limit is one on reading records, not on making them";
}

TEST_F(DBRecordTest, TwoProcessesRacingForOneLockGetItOnce)
{
    AddRecord();
    const std::string path = store->GetFileName().GetText();
    // Both stores are committed and closed before the fork, so each child opens the files itself
    // and shares no open store with the other.
    ASSERT_TRUE(store->Commit(1) && store->Close(nullptr)) << store->GetErrorText();
    ASSERT_TRUE(main.Commit(1) && main.Close(nullptr)) << main.GetErrorText();
    int barrier[2];
    ASSERT_EQ(pipe(barrier), 0);
    std::vector<pid_t> children;
    for (const char* session : {"S1", "S2"}) {
        // The children wait on the pipe until both have been forked; the parent then writes two
        // bytes, one for each, so that they start together.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // With the write ends closed, a read returns 0 if the parent ends without writing, and
            // the child leaves with 3 instead of waiting for good.
            close(barrier[1]);
            char go = 0;
            if (read(barrier[0], &go, 1) != 1)
                _exit(3);
            // Each runs as one request: the main store read, the database
            // store written, committed when it closes.
            if (!main.Open((scratch / "main.odbx").c_str(), 1, nullptr, 20, nullptr) ||
                !store->Open(path.c_str(), 2, nullptr, 20, nullptr))
                _exit(4);
            // Guests hold locks by session text, which is what tells the two children apart.
            As(nullptr);
            HDBRecord* record = FindRecordByNumber(store->GetObject("Database"), 1);
            if (!record)
                _exit(5);
            record->Lock(session);
            // Read before the commit and close, while the record still belongs to an open store.
            // _exit then ends the child without running the exit handlers it inherited from the
            // test process.
            const bool owns = record->IsLockOwner(session);
            // Status 0 means the lock was won and 1 that it was not; 2 and above mean that the
            // child could not do its work, which the parent reports as a failure and not as a lost
            // race.
            _exit(store->Commit(1) && store->Close(nullptr) ? (owns ? 0 : 1) : 2);
        }
        children.push_back(child);
    }
    close(barrier[0]);
    ASSERT_EQ(write(barrier[1], "go", 2), 2);
    close(barrier[1]);
    int owners = 0;
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_LE(WEXITSTATUS(status), 1) << "the child could not run: " << WEXITSTATUS(status);
        owners += WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(owners, 1);
    ASSERT_TRUE(main.Open((scratch / "main.odbx").c_str(), 1, nullptr, 5, nullptr));
    ASSERT_TRUE(store->Open(path.c_str(), 1, nullptr, 5, nullptr));
    const std::string holder = FindRecordByNumber(store->GetObject("Database"), 1)->GetProperty("SSID")->GetString();
    EXPECT_TRUE(holder == "S1" || holder == "S2") << holder;
}
