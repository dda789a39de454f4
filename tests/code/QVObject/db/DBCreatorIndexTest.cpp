// The creator index on a real database store: rebuilds (whole, one field,
// an empty database), moving a record to another creator or to none,
// deleted records leaving their creators' copies, an inactive index, the
// consistency tests and the login user's entry, and a run of random record
// changes after which every creator's copies list exactly that creator's
// records in index order, also after a reload.
#include "QVObject/db/DBCreatorIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "DBIndexModelSupport.h"
#include "DBTestSupport.h"
#include "ThrownCode.h"
#include "QVObject/db/DBCompositeIndex.h"
#include "QVObject/db/DBIndexMap.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFields.h"
#include "QVObject/db/HDBRecord.h"
#include "QVObject/db/HDBRecords.h"
#include "objects/HValues.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

HValue Stamp(int32_t seconds)
{
    return HValue().SetTimeStamp(seconds);
}

// Shares one store between the tests. Objects are found again by id through ByID rather than by
// kept pointers, and inner is the one pointer ReloadStore fetches anew. Plain property writes of
// the helpers leave the creator index alone; it comes into being only through the index functions
// that a test calls.
class DBCreatorIndexTest : public DBTest {
protected:
    // The order matters: fields need inner and its "Fields" list, and the sort definition comes
    // last because it stores the id of title. Title and Amount carry an index flag and so get a
    // copy per creator, while Memo has none and is missing from CopyNames.
    void SetUp() override
    {
        DBTest::SetUp();
        database = NewDatabase("Orders");
        did = database->GetID();
        store = stores.at(did).get();
        inner = InnerOf(database);
        // The "Creator" access is what makes the creator index active; with this property at 0 the
        // index functions leave the database without a "CreatorIndex".
        Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        title = NewField(fields, "Title", "String", "Sort")->GetID();
        amount = NewField(fields, "Amount", "Number", "ValidIndex")->GetID();
        NewField(fields, "Memo", "Text", nullptr);
        GetChildObject(inner, "CreateTimeIndex", IFACE_MAP, HDBIndexMap::kClassName);
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        definition = NewSortDefinition();
    }

    // A null flag leaves the field without an index. The field joins the list before its
    // properties are set, and callers keep its id.
    HDBField* NewField(HDBFields* fields, const char* name, const char* type, const char* flag)
    {
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        if (flag)
            field->SetProperty(flag, 1);
        return field;
    }
    // Title ascending, then the latest change first.
    uint32_t NewSortDefinition()
    {
        HObject* made = store->CreateObject("Object");
        EXPECT_EQ(inner->SetObject("Sort", made), 1);
        auto* parts = dynamic_cast<HValues*>(GetChildObject(made, "FIDs", IFACE_VECTOR, "Items"));
        // A part is either a field, given by its id as a number, or a record property, given by
        // its name as text.
        parts->Add(HValue().SetInt(static_cast<int32_t>(title)));
        parts->Add(Text("MTime"));
        auto* reverse = dynamic_cast<HValues*>(GetChildObject(made, "Revs", IFACE_VECTOR, "Items"));
        // The flags run parallel to the parts: 0 for Title, 1 for MTime. Adding a part without its
        // flag would shift the meaning of those after it.
        reverse->Add(HValue().SetInt(0));
        reverse->Add(HValue().SetInt(1));
        auto* index = dynamic_cast<HDBCompositeIndexMap*>(
            GetChildObject(made, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
        index->SetParts(parts);
        index->SetReverseFlags(reverse);
        // Called for its effect on inner, as the result is dropped: the relation list the
        // definition is linked into just below.
        GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
        EXPECT_EQ(dynamic_cast<HTarget*>(made)->AddRelation("Database", inner, "CompositeIndexes", RELATION_LIST_LINK),
                  1);
        return made->GetID();
    }

    // The creator is written as a bare "UID" property, without SetRecordCreator, so a new record
    // stands in no creator's copy until a rebuild or an explicit call. A null creator leaves "UID"
    // unset.
    HDBRecord* NewRecord(HObject* creator, const char* text, double number, int32_t modified)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        // Adding the record's id gives each record its own creation time, so no two tie in an
        // order by CTime.
        record->SetProperty("CTime", Stamp(1000 + static_cast<int32_t>(record->GetID())));
        Put(record, text, number, modified);
        if (creator)
            record->SetProperty("UID", creator->GetID());
        return record;
    }
    void Put(HDBRecord* record, const char* text, double number, int32_t modified)
    {
        record->SetValue(title, Text(text));
        record->SetValue(amount, HValue().SetReal(number));
        record->SetProperty("MTime", Stamp(modified));
    }
    // Commits first, so what is read afterwards comes from the stored state. A failed ASSERT
    // returns from this helper only; the calling test runs on with the old inner.
    void ReloadStore()
    {
        ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
        inner = InnerOf(database);
    }
    // Both output flags are ignored, so a caller learns of a missing object only from the pointer
    // returned.
    HObject* ByID(uint32_t id)
    {
        int loadedNow = 0;
        int found = 0;
        return store->LoadObject(id, &loadedNow, &found);
    }
    HDBRecord* RecordByID(uint32_t id) { return dynamic_cast<HDBRecord*>(ByID(id)); }

    // The index maps a creator's id, as an integer value, to that creator's entry. Null means
    // either no index at all or no entry for this user.
    HObject* Entry(HObject* user)
    {
        auto* index = InterfaceOf<HMap>(inner->GetObject("CreatorIndex"));
        return index ? index->Lookup(HValue().SetInt(static_cast<int32_t>(user->GetID()))) : nullptr;
    }
    // The creator's copy of that name, or null.
    HObject* Copy(HObject* user, const std::string& name)
    {
        // Three steps lead to a copy: the user's entry is a map by copy name, the value found
        // there is a holder, and the holder's "Index" relation points to the copy itself.
        HMap* entries = InterfaceOf<HMap>(Entry(user));
        HTarget* holder = entries ? InterfaceOf<HTarget>(entries->Lookup(Text(name.c_str()))) : nullptr;
        return holder ? holder->GetRelation("Index") : nullptr;
    }
    // The records of the copy in its default walk.
    std::vector<uint32_t> Listed(HObject* user, const std::string& name)
    {
        // A copy comes as one of three types, each walked in its own way. A missing copy gives an
        // empty list, the same as a copy without records, so tests that care about the difference
        // call Copy.
        HObject* copy = Copy(user, name);
        if (auto* index = dynamic_cast<HDBIndexMap*>(copy))
            return IndexWalk(index);
        if (auto* composite = dynamic_cast<HDBCompositeIndexMap*>(copy))
            return IndexWalk(composite);
        std::vector<uint32_t> ids;
        if (auto* records = dynamic_cast<HDBRecords*>(copy)) {
            // The record list is set to run forward and to allow iteration before Iterate is
            // called; both settings are written to the copy itself.
            records->SetProperty("Reverse", HValue().SetInt(0));
            records->SetProperty("CanIterate", HValue().SetInt(1));
            for (HIterator* walk = records->Iterate(); walk->HasNext();)
                ids.push_back(walk->GetNext()->GetID());
        }
        return ids;
    }
    // Field and sort copies are named by the decimal id of their field or definition, the other
    // three by fixed constants. An index added to SetUp needs its name here, or ExpectCopiesHold
    // will not look at it.
    std::vector<std::string> CopyNames() const
    {
        return {kCreatorRecords, kCreatorWhatsNew, kCreatorCreateTime, std::to_string(title), std::to_string(amount),
                std::to_string(definition)};
    }
    // Every copy of the creator lists exactly these records.
    void ExpectCopiesHold(HObject* user, std::vector<uint32_t> ids)
    {
        // Both sides are sorted, so only membership is compared, not index order. A record listed
        // twice still fails, because the vectors would differ in length.
        std::sort(ids.begin(), ids.end());
        for (const std::string& name : CopyNames()) {
            std::vector<uint32_t> listed = Listed(user, name);
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, ids) << "copy " << name;
        }
    }
    HObject* Field(uint32_t id) { return ByID(id); }

    HDBDatabase* database = nullptr;
    uint32_t did = 0;
    HSQLiteDatabase* store = nullptr;
    // Belongs to the loaded state of the store, so ReloadStore has to replace it.
    HObject* inner = nullptr;
    uint32_t title = 0;
    uint32_t amount = 0;
    uint32_t definition = 0;
};

TEST_F(DBCreatorIndexTest, ARebuildMakesEveryCopyOfEachCreator)
{
    std::vector<uint32_t> mine;
    std::vector<uint32_t> theirs;
    // Titles alternate a, b, a, b, a while the change times rise from 2000 to 2004, so the order
    // by title and the order by time differ.
    for (int i = 0; i < 5; ++i)
        mine.push_back(NewRecord(owner, i % 2 ? "b" : "a", i, 2000 + i)->GetID());
    for (int i = 0; i < 3; ++i)
        theirs.push_back(NewRecord(second, "c", i, 3000 + i)->GetID());
    const uint32_t nobodys = NewRecord(nullptr, "a", 9, 4000)->GetID();
    RebuildCreatorIndex(did, 0);
    ExpectCopiesHold(owner, mine);
    ExpectCopiesHold(second, theirs);
    // Two entries, for owner and second; the record without a creator gets none.
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 2);
    // Index order: by title, the latest change first; the walk runs back.
    EXPECT_EQ(Listed(owner, std::to_string(definition)),
              (std::vector<uint32_t>{mine[0], mine[2], mine[4], mine[1], mine[3]}));
    EXPECT_EQ(Listed(owner, kCreatorWhatsNew), (std::vector<uint32_t>{mine[4], mine[3], mine[2], mine[1], mine[0]}));
    // Each record links back to the copies it stands in: the relation is called "Creator" plus the
    // field id, and its key is the name "Index" under which the copy holds it.
    EXPECT_STREQ(RecordByID(mine[1])->GetRelations().Find(("Creator" + std::to_string(title)).c_str())->GetKey().GetText(),
                 "Index");
    // A record without a creator counts as correctly indexed although it has no back-link, since
    // there is no creator whose copy could lack it.
    EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(title), RecordByID(nobodys)), 1);
    EXPECT_EQ(RecordByID(nobodys)->GetRelations().Find("CreatorRecords"), nullptr);
    // Again, and after a reload: the same copies.
    RebuildCreatorIndex(did, 0);
    ReloadStore();
    ExpectCopiesHold(owner, mine);
    ExpectCopiesHold(second, theirs);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, ARebuildOfADatabaseWithoutRecordsLeavesAnEmptyIndex)
{
    RebuildCreatorIndex(did, 0);
    HMap* index = InterfaceOf<HMap>(inner->GetObject("CreatorIndex"));
    // The index object itself must exist, with no entries; the assertion also guards the
    // dereference that follows.
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 0);
}

TEST_F(DBCreatorIndexTest, AOneFieldRebuildWithCreatorEntriesRebuildsOnlyThatField)
{
    std::vector<uint32_t> mine;
    for (int i = 0; i < 4; ++i)
        mine.push_back(NewRecord(owner, "t", i, 2000 + i)->GetID());
    RebuildCreatorIndex(did, 0);
    // Takes away both sides, the copy in the creator's entry and the back-link in each record.
    // Were a back-link left behind, the later rebuild could not add the record again.
    RemoveCreatorSubIndex(did, title);
    EXPECT_EQ(Copy(owner, std::to_string(title)), nullptr);
    EXPECT_EQ(RecordByID(mine[0])->GetRelations().Find(("Creator" + std::to_string(title)).c_str()), nullptr);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 0);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 0);
    // With the third argument false the question is whether creators' entries hold this sub-index
    // at all; it turns to 1 once the field is rebuilt.
    EXPECT_EQ(IsRecordOfCreator(did, title, false), 0);
    RebuildCreatorIndex(did, title);
    ExpectCopiesHold(owner, mine);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 1);
    EXPECT_EQ(IsRecordOfCreator(did, title, false), 1);
    // A field that is not indexed rebuilds nothing.
    RebuildCreatorIndex(did, title + 99);
    ExpectCopiesHold(owner, mine);
}

TEST_F(DBCreatorIndexTest, RepairRebuildsAnIncompleteIndex)
{
    const uint32_t id = NewRecord(owner, "t", 1, 2000)->GetID();
    RebuildCreatorIndex(did, 0);
    RemoveCreatorSubIndex(did, amount);
    EXPECT_EQ(Copy(owner, std::to_string(amount)), nullptr);
    // The test stops at the first record missing from a copy.
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 0);
    // Takes only the database id and finds the gap by itself, unlike a rebuild, which is told the
    // field.
    RepairCreatorIndex(did);
    ExpectCopiesHold(owner, {id});
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, AChangedCreatorTakesEveryCopyOfTheRecordAlong)
{
    HDBRecord* moved = NewRecord(owner, "x", 1, 2000);
    const uint32_t kept = NewRecord(owner, "y", 2, 2001)->GetID();
    RebuildCreatorIndex(did, 0);
    // One call moves the record out of all six copies of owner and into those of second, creating
    // second's entry, which the rebuild had no reason to make.
    SetRecordCreator(inner, moved, second->GetID());
    ExpectCopiesHold(owner, {kept});
    ExpectCopiesHold(second, {moved->GetID()});
    EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(title), moved), 1);
    ReloadStore();
    ExpectCopiesHold(second, {moved->GetID()});
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, AClearedCreatorLeavesTheOldCreatorsCopies)
{
    HDBRecord* cleared = NewRecord(owner, "x", 1, 2000);
    RebuildCreatorIndex(did, 0);
    SetRecordCreator(inner, cleared, 0);
    // An empty list also matches missing copies, so this shows only that the record is gone from
    // them.
    ExpectCopiesHold(owner, {});
    EXPECT_EQ(cleared->GetRelations().Find("CreatorRecords"), nullptr);
    // The old creator's entry stays, although its copies are now empty, and creator 0 gets no
    // entry of its own.
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 1);
}

TEST_F(DBCreatorIndexTest, WithoutAnEntryOfTheOldCreatorNothingMoves)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    // No rebuild has run, so owner has no entry to move from, and the call does not even create
    // the index.
    SetRecordCreator(inner, record, second->GetID());
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
    // A record that had no creator joins the new one's copies.
    HDBRecord* fresh = NewRecord(nullptr, "y", 1, 2000);
    // Here there is no old creator to look up, so the record is added directly and the index is
    // made on the way. The first record stays out of second's copies although it was handed to the
    // same user.
    SetRecordCreator(inner, fresh, second->GetID());
    ExpectCopiesHold(second, {fresh->GetID()});
}

TEST_F(DBCreatorIndexTest, AnInactiveIndexIsNeverTouched)
{
    // Switches the index off before the first record exists, so none of the three calls below
    // finds it active.
    inner->GetObject("Access")->SetProperty("Creator", 0);
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    AddToCreatorIndex(inner, record);
    UpdateCreatorIndex(inner, record, std::to_string(title).c_str(), true, HValue(), Text("x"));
    SetRecordCreator(inner, record, second->GetID());
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
    // An inactive index counts as complete; a repair has nothing to do for it.
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 1);
}

TEST_F(DBCreatorIndexTest, ARecordJoinsItsCreatorsRecordsOnce)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    AddToCreatorIndex(inner, record);
    // The second add throws code 101 instead of listing the record twice, so callers must know
    // whether a record has already joined.
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddToCreatorIndex(inner, record); }), 101);
    EXPECT_EQ(Listed(owner, kCreatorRecords), std::vector<uint32_t>{record->GetID()});
}

TEST_F(DBCreatorIndexTest, UpdatesMoveOrAddTheCreatorsEntry)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    const std::string name = std::to_string(title);
    // The true flag marks a first value: there is no old key to look for, and the entry is simply
    // added under "x".
    UpdateCreatorIndex(inner, record, name.c_str(), true, HValue(), Text("x"));
    // With false the entry moves from the old key to the new one. The keys come from the
    // arguments, not from the record, whose title field still holds "x" throughout this test.
    UpdateCreatorIndex(inner, record, name.c_str(), false, Text("x"), Text("z"));
    auto* copy = dynamic_cast<HDBIndexMap*>(Copy(owner, name));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Exists(Text("z"), record->GetID()));
    EXPECT_FALSE(copy->Exists(Text("x"), record->GetID()));
    // The back-link carries the current key as its value, so it has to change together with the
    // entry.
    EXPECT_STREQ(record->GetRelations().Find(("Creator" + name).c_str())->GetValue().GetString(), "z");
    // Without an entry under the old key the record is added, which its
    // one back-link refuses while it stands under another key.
    EXPECT_EQ(ThrownCode<HServerException>(
                  [&] { UpdateCreatorIndex(inner, record, name.c_str(), false, Text("absent"), Text("w")); }),
              101);
    // The refused update leaves the copy as it was, with the single entry under "z".
    EXPECT_EQ(copy->GetEntryCount(), 1);
    EXPECT_TRUE(copy->Exists(Text("z"), record->GetID()));
    HDBRecord* other = NewRecord(owner, "y", 2, 2001);
    // This record stands in no copy yet, so the fallback from a missing old key to a plain add
    // succeeds.
    UpdateCreatorIndex(inner, other, name.c_str(), false, Text("absent"), Text("y"));
    EXPECT_TRUE(copy->Exists(Text("y"), other->GetID()));
}

TEST_F(DBCreatorIndexTest, DeletedRecordsLeaveTheirCreatorsCopies)
{
    std::vector<uint32_t> mine;
    for (int i = 0; i < 6; ++i)
        mine.push_back(NewRecord(owner, "t", i, 2000 + i)->GetID());
    RebuildCreatorIndex(did, 0);
    // Reloading first makes the removals work on copies read from the store, not on those the
    // rebuild left in memory.
    ReloadStore();
    auto* records = dynamic_cast<HDBRecords*>(inner->GetObject("Records"));
    // The keys are record numbers starting at 1, hence number - 1. They do not shift after a
    // removal: 5 still means mine[4] once 2 is gone, which leaves the records at 0, 2, 3 and 5.
    for (int number : {2, 5})
        ASSERT_EQ(records->Remove(HValue().SetInt(number), mine[number - 1]), 1);
    ExpectCopiesHold(owner, {mine[0], mine[2], mine[3], mine[5]});
    ReloadStore();
    ExpectCopiesHold(owner, {mine[0], mine[2], mine[3], mine[5]});
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, TheLoginUsersEntryAndTheCreatorTest)
{
    NewRecord(second, "x", 1, 2000);
    RebuildCreatorIndex(did, 0);
    As(owner);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), nullptr);
    // True asks about the login user's own entry, and owner has no records here. False accepts the
    // entry of any creator, so second's is enough for 1.
    EXPECT_EQ(IsRecordOfCreator(did, title, true), 0);
    EXPECT_EQ(IsRecordOfCreator(did, title, false), 1);
    EXPECT_EQ(IsRecordOfCreator(did, title + 99, false), 0);
    As(second);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), Entry(second));
    EXPECT_EQ(IsRecordOfCreator(did, definition, true), 1);
    // Without a login there is no user id to look up, and the result is null although the index
    // still has an entry.
    As(nullptr);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), nullptr);
    RemoveCreatorIndex(inner);
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
}

} // namespace
