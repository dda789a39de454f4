// The creator index on a real database store: rebuilds (whole, one field,
// an empty database), moving a record to another creator or to none,
// deleted records leaving their creators' copies, an inactive index, the
// consistency tests and the login user's entry, and a run of random record
// changes after which every creator's copies list exactly that creator's
// records in index order, also after a reload.
#include "QVObject/db/index/DBCreatorIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "db/DBIndexModelSupport.h"
#include "db/DBDateTestSupport.h"
#include "db/DBTestSupport.h"
#include "ThrownCode.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HValues.h"

namespace {

HValue Text(const char* text)
{
    return HValue().SetString(text);
}

// Prepares one database whose creator index is switched on and holds the walks that read the index
// back. Objects that must outlast a reload are kept as ids (title, amount, definition) and loaded
// again when needed. The helpers never build a copy themselves; each test does that through a
// rebuild, an add, an update or a change of creator.
class DBCreatorIndexTest : public DBOneDatabaseTest {
protected:
    void SetUp() override
    {
        DBOneDatabaseTest::SetUp();
        // This access value switches the creator index on. It has to stand before any test calls
        // an index function, for with 0 here those calls leave the database without a
        // CreatorIndex, as the test of the inactive index shows.
        Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        // Only the ids are kept, because they double as copy names: a field's copy is stored under
        // its id written in decimal.
        title = NewField("Title", "String", "Sort")->GetID();
        amount = NewField("Amount", "Number", "ValidIndex")->GetID();
        NewField("Memo", "Text", nullptr);
        GetChildObject(inner, "CreateTimeIndex", IFACE_MAP, HDBIndexMap::kClassName);
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        definition = NewSortDefinition();
    }

    // A null flag leaves the field without any index flag. Memo is made that way and so does not
    // appear among the names in CopyNames.
    HDBField* NewField(const char* name, const char* type, const char* flag)
    {
        HDBField* field = DBOneDatabaseTest::NewField(type);
        field->SetProperty("Name", name);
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
        // FIDs and Revs are parallel lists, matched by position: entry 0 is the title id with flag
        // 0, entry 1 is MTime with flag 1. A part added to one list needs its flag at the same
        // place in the other.
        parts->Add(HValue().SetInt(static_cast<int32_t>(title)));
        parts->Add(Text("MTime"));
        auto* reverse = dynamic_cast<HValues*>(GetChildObject(made, "Revs", IFACE_VECTOR, "Items"));
        reverse->Add(HValue().SetInt(0));
        reverse->Add(HValue().SetInt(1));
        auto* index = dynamic_cast<HDBCompositeIndexMap*>(
            GetChildObject(made, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
        index->SetParts(parts);
        index->SetReverseFlags(reverse);
        // The list is fetched on the database first, as AddRelation below links the definition
        // into it by the same name.
        GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
        EXPECT_EQ(dynamic_cast<HTarget*>(made)->AddRelation("Database", inner, "CompositeIndexes", RELATION_LIST_LINK),
                  1);
        return made->GetID();
    }

    // Makes no call to the creator index, so a new record stands in no creator's copy until the
    // test puts it there. A null creator leaves UID unset, which is how the tests get a record
    // that belongs to nobody.
    HDBRecord* NewRecord(HObject* creator, const char* text, double number, int32_t modified)
    {
        HDBRecord* record = NewRecordInDatabase(inner, 0);
        // Adding the record's own id gives each record a creation time of its own, so keys in the
        // creation time copy do not tie.
        record->SetProperty("CTime", Stamp(1000 + static_cast<int32_t>(record->GetID())));
        Put(record, text, number, modified);
        if (creator)
            record->SetProperty("UID", creator->GetID());
        return record;
    }
    // Writes the values that the title, amount, change time and sort copies are keyed on. It
    // changes the record alone, so a caller that wants the copies to follow has to update them.
    void Put(HDBRecord* record, const char* text, double number, int32_t modified)
    {
        record->SetValue(title, Text(text));
        record->SetValue(amount, HValue().SetReal(number));
        record->SetProperty("MTime", Stamp(modified));
    }
    // Commits, loads the store anew and fetches inner again. Tests that go on with a record
    // afterwards look it up by an id taken before the call. The ASSERT leaves only this helper,
    // not the test that called it.
    void ReloadStore()
    {
        ASSERT_TRUE(store->CommitAndReload(1)) << store->GetErrorText();
        inner = InnerOf(database);
    }
    HObject* ByID(uint32_t id)
    {
        int loadedNow = 0;
        int found = 0;
        return store->LoadObject(id, &loadedNow, &found);
    }
    HDBRecord* RecordByID(uint32_t id) { return dynamic_cast<HDBRecord*>(ByID(id)); }

    // The first level of the index: CreatorIndex maps the user's id, as an integer, to that
    // creator's entry. The result is null both when the database has no creator index and when the
    // user has no entry in it.
    HObject* Entry(HObject* user)
    {
        auto* index = InterfaceOf<HMap>(inner->GetObject("CreatorIndex"));
        return index ? index->Lookup(HValue().SetInt(static_cast<int32_t>(user->GetID()))) : nullptr;
    }
    // The creator's copy of that name, or null.
    HObject* Copy(HObject* user, const std::string& name)
    {
        // The second level: the entry maps a copy name to a holder, and the holder's "Index"
        // relation leads to the copy itself. Each step passes null on, so a creator without an
        // entry simply has no copy.
        HMap* entries = InterfaceOf<HMap>(Entry(user));
        HTarget* holder = entries ? InterfaceOf<HTarget>(entries->Lookup(Text(name.c_str()))) : nullptr;
        return holder ? holder->GetRelation("Index") : nullptr;
    }
    // The records of the copy in its default walk.
    std::vector<uint32_t> Listed(HObject* user, const std::string& name)
    {
        // A copy is one of three types, a plain index, a composite index or a record list, and
        // each needs its own walk. A null copy matches none of them and gives an empty list, just
        // as an empty copy does, so a test that must tell the two apart asks Copy.
        HObject* copy = Copy(user, name);
        if (auto* index = dynamic_cast<HDBIndexMap*>(copy))
            return IndexWalk(index);
        if (auto* composite = dynamic_cast<HDBCompositeIndexMap*>(copy))
            return IndexWalk(composite);
        std::vector<uint32_t> ids;
        if (auto* records = dynamic_cast<HDBRecords*>(copy)) {
            // The list's direction and its permission to iterate are properties of the list, so
            // they are set before Iterate is called.
            records->SetProperty("Reverse", HValue().SetInt(0));
            records->SetProperty("CanIterate", HValue().SetInt(1));
            for (HIterator* walk = records->Iterate(); walk->HasNext();)
                ids.push_back(walk->GetNext()->GetID());
        }
        return ids;
    }
    // The six copies a creator with records is expected to have: three under fixed names, two
    // under field ids and one under the id of the sort definition. A new indexed field or
    // definition in SetUp has to be added here to be checked.
    std::vector<std::string> CopyNames() const
    {
        return {kCreatorRecords, kCreatorWhatsNew, kCreatorCreateTime, std::to_string(title), std::to_string(amount),
                std::to_string(definition)};
    }
    // Every copy of the creator lists exactly these records.
    void ExpectCopiesHold(HObject* user, std::vector<uint32_t> ids)
    {
        // Both sides are sorted, so this checks membership and not order. They stay vectors rather
        // than sets, which makes a record listed twice in a copy fail.
        std::sort(ids.begin(), ids.end());
        for (const std::string& name : CopyNames()) {
            std::vector<uint32_t> listed = Listed(user, name);
            std::sort(listed.begin(), listed.end());
            EXPECT_EQ(listed, ids) << "copy " << name;
        }
    }
    HObject* Field(uint32_t id) { return ByID(id); }

    uint32_t title = 0;
    uint32_t amount = 0;
    uint32_t definition = 0;
};

TEST_F(DBCreatorIndexTest, ARebuildMakesEveryCopyOfEachCreator)
{
    std::vector<uint32_t> mine;
    std::vector<uint32_t> theirs;
    // The titles run a, b, a, b, a with change times 2000 to 2004, so each title repeats and the
    // second part of the sort key has to decide between equal titles.
    for (int i = 0; i < 5; ++i)
        mine.push_back(NewRecord(owner, i % 2 ? "b" : "a", i, 2000 + i)->GetID());
    for (int i = 0; i < 3; ++i)
        theirs.push_back(NewRecord(second, "c", i, 3000 + i)->GetID());
    const uint32_t nobodys = NewRecord(nullptr, "a", 9, 4000)->GetID();
    // The second argument chooses the field to rebuild; 0 stands for the whole index.
    RebuildCreatorIndex(did, 0);
    ExpectCopiesHold(owner, mine);
    ExpectCopiesHold(second, theirs);
    // Two entries for three kinds of record: the one without a creator gets no entry of its own.
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 2);
    // Index order: by title, the latest change first; the walk runs back.
    EXPECT_EQ(Listed(owner, std::to_string(definition)),
              (std::vector<uint32_t>{mine[0], mine[2], mine[4], mine[1], mine[3]}));
    EXPECT_EQ(Listed(owner, kCreatorWhatsNew), (std::vector<uint32_t>{mine[4], mine[3], mine[2], mine[1], mine[0]}));
    // Each copy leaves a back-link in the record, named "Creator" and the copy's name, whose key
    // is "Index". Later tests look for these links to see that a record has really left a copy.
    EXPECT_STREQ(RecordByID(mine[1])->GetRelations().Find(("Creator" + std::to_string(title)).c_str())->GetKey().GetText(),
                 "Index");
    // A record without a creator counts as correctly indexed although it stands in no copy.
    // Otherwise one such record would make the whole index look incomplete.
    EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(title), RecordByID(nobodys)), 1);
    EXPECT_EQ(RecordByID(nobodys)->GetRelations().Find("CreatorRecords"), nullptr);
    // Again, and after a reload: the same copies.
    RebuildCreatorIndex(did, 0);
    ReloadStore();
    // The second rebuild must replace the entries and not add to them; the comparison of whole
    // lists would show a record entered twice.
    ExpectCopiesHold(owner, mine);
    ExpectCopiesHold(second, theirs);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, ARebuildOfADatabaseWithoutRecordsLeavesAnEmptyIndex)
{
    // With no creator to make an entry for, the rebuild must still leave the CreatorIndex object
    // behind with a count of 0, which differs from the null that a database without an index
    // gives.
    RebuildCreatorIndex(did, 0);
    HMap* index = InterfaceOf<HMap>(inner->GetObject("CreatorIndex"));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 0);
}

TEST_F(DBCreatorIndexTest, AOneFieldRebuildWithCreatorEntriesRebuildsOnlyThatField)
{
    std::vector<uint32_t> mine;
    for (int i = 0; i < 4; ++i)
        mine.push_back(NewRecord(owner, "t", i, 2000 + i)->GetID());
    RebuildCreatorIndex(did, 0);
    // Takes the title copy from every creator and its back-link from the records, while the other
    // copies stay. Both completeness tests, for the field and for the database, must then answer
    // 0.
    RemoveCreatorSubIndex(did, title);
    EXPECT_EQ(Copy(owner, std::to_string(title)), nullptr);
    EXPECT_EQ(RecordByID(mine[0])->GetRelations().Find(("Creator" + std::to_string(title)).c_str()), nullptr);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 0);
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 0);
    EXPECT_EQ(IsRecordOfCreator(did, title, false), 0);
    // The creators' entries already exist here, so the title copy has to be put back into them.
    // Checking all six copies afterwards shows that the other five were neither emptied nor filled
    // twice.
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
    // The repair is given only the database and no field, so it has to find out for itself that
    // the amount copy is gone.
    RepairCreatorIndex(did);
    ExpectCopiesHold(owner, {id});
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, AChangedCreatorTakesEveryCopyOfTheRecordAlong)
{
    HDBRecord* moved = NewRecord(owner, "x", 1, 2000);
    const uint32_t kept = NewRecord(owner, "y", 2, 2001)->GetID();
    RebuildCreatorIndex(did, 0);
    // The rebuild made an entry for owner alone, as second had no records. The move therefore has
    // to create the new creator's entry with all its copies, besides taking the record out of the
    // old ones.
    SetRecordCreator(inner, moved, second->GetID());
    ExpectCopiesHold(owner, {kept});
    ExpectCopiesHold(second, {moved->GetID()});
    EXPECT_EQ(IsRecordInCreatorFieldIndex(Field(title), moved), 1);
    // The id is read before the reload, since the checks after it must not go through the old
    // record pointer.
    const uint32_t movedID = moved->GetID();
    ReloadStore();
    ExpectCopiesHold(second, {movedID});
    EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
}

TEST_F(DBCreatorIndexTest, ARecordNeverChangedMovesUnderItsCreationTime)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    // Without MTime the record's key among the latest changes is its creation time. The value is
    // copied into created, so the same key serves for adding the entry and for looking it up after
    // the move.
    record->RemoveProperty("MTime");
    const HValue created = *record->GetProperty("CTime");
    auto* whatsNew = dynamic_cast<HDBIndexMap*>(inner->GetObject("WhatsNew"));
    ASSERT_EQ(whatsNew->Add(created, record), 1);
    RebuildCreatorIndex(did, 0);
    SetRecordCreator(inner, record, second->GetID());
    // Changing the creator must leave the database's own list of changes as it was; only the
    // creators' copies of it change.
    EXPECT_TRUE(whatsNew->Exists(created, record->GetID()));
    auto* copy = dynamic_cast<HDBIndexMap*>(Copy(second, kCreatorWhatsNew));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Exists(created, record->GetID()));
}

TEST_F(DBCreatorIndexTest, AClearedCreatorLeavesTheOldCreatorsCopies)
{
    HDBRecord* cleared = NewRecord(owner, "x", 1, 2000);
    RebuildCreatorIndex(did, 0);
    // A creator id of 0 means none: the record leaves owner's copies and joins no others. Owner's
    // entry itself stays in the index with empty copies, hence the count of 1 below.
    SetRecordCreator(inner, cleared, 0);
    ExpectCopiesHold(owner, {});
    EXPECT_EQ(cleared->GetRelations().Find("CreatorRecords"), nullptr);
    EXPECT_EQ(inner->GetObject("CreatorIndex")->GetProperty("Count")->GetInt(), 1);
}

TEST_F(DBCreatorIndexTest, WithoutAnEntryOfTheOldCreatorNothingMoves)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    // The record names owner as its creator, but no index was ever built, so there is nothing to
    // take it from. The change must then not create an index on the side.
    SetRecordCreator(inner, record, second->GetID());
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
    // A record that had no creator joins the new one's copies.
    HDBRecord* fresh = NewRecord(nullptr, "y", 1, 2000);
    SetRecordCreator(inner, fresh, second->GetID());
    // The list holds fresh alone: the first record was given to the same creator, yet it did not
    // enter the copies.
    ExpectCopiesHold(second, {fresh->GetID()});
}

TEST_F(DBCreatorIndexTest, AnInactiveIndexIsNeverTouched)
{
    // With the access at 0, adding, updating and changing the creator must each return without
    // making a CreatorIndex. The completeness test answers 1 here, so an index that is switched
    // off is not taken for one that needs a repair.
    inner->GetObject("Access")->SetProperty("Creator", 0);
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    AddToCreatorIndex(inner, record);
    UpdateCreatorIndex(inner, record, std::to_string(title).c_str(), true, HValue(), Text("x"));
    SetRecordCreator(inner, record, second->GetID());
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
    EXPECT_EQ(IsCreatorFieldIndexComplete(inner, Field(title)), 1);
}

TEST_F(DBCreatorIndexTest, ARecordJoinsItsCreatorsRecordsOnce)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    AddToCreatorIndex(inner, record);
    // The second add is refused with code 101 instead of being ignored, so a caller must not add a
    // record that is already listed. The refusal leaves the single entry in place.
    EXPECT_EQ(ThrownCode<HServerException>([&] { AddToCreatorIndex(inner, record); }), 101);
    EXPECT_EQ(Listed(owner, kCreatorRecords), std::vector<uint32_t>{record->GetID()});
}

TEST_F(DBCreatorIndexTest, UpdatesMoveOrAddTheCreatorsEntry)
{
    HDBRecord* record = NewRecord(owner, "x", 1, 2000);
    const std::string name = std::to_string(title);
    // With true the entry is new and the old key is left empty; with false the entry moves from
    // the old key to the new one. The first call also has to create the creator's entry and the
    // copy.
    UpdateCreatorIndex(inner, record, name.c_str(), true, HValue(), Text("x"));
    UpdateCreatorIndex(inner, record, name.c_str(), false, Text("x"), Text("z"));
    auto* copy = dynamic_cast<HDBIndexMap*>(Copy(owner, name));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->Exists(Text("z"), record->GetID()));
    EXPECT_FALSE(copy->Exists(Text("x"), record->GetID()));
    // The back-link's value is the key the record now stands under, so a move has to rewrite it
    // together with the entry.
    EXPECT_STREQ(record->GetRelations().Find(("Creator" + name).c_str())->GetValue().GetString(), "z");
    // Without an entry under the old key the record is added, which its
    // one back-link refuses while it stands under another key.
    EXPECT_EQ(ThrownCode<HServerException>(
                  [&] { UpdateCreatorIndex(inner, record, name.c_str(), false, Text("absent"), Text("w")); }),
              101);
    // The refused update must change nothing: still one entry, still under z.
    EXPECT_EQ(copy->GetEntryCount(), 1);
    EXPECT_TRUE(copy->Exists(Text("z"), record->GetID()));
    HDBRecord* other = NewRecord(owner, "y", 2, 2001);
    // This record has no back-link yet, so the same fallback from moving to adding succeeds.
    UpdateCreatorIndex(inner, other, name.c_str(), false, Text("absent"), Text("y"));
    EXPECT_TRUE(copy->Exists(Text("y"), other->GetID()));
}

TEST_F(DBCreatorIndexTest, DeletedRecordsLeaveTheirCreatorsCopies)
{
    std::vector<uint32_t> mine;
    for (int i = 0; i < 6; ++i)
        mine.push_back(NewRecord(owner, "t", i, 2000 + i)->GetID());
    RebuildCreatorIndex(did, 0);
    ReloadStore();
    // Fetched after the reload, from the renewed inner. The test calls no creator index function
    // to take the records out; Remove has to do that for every copy.
    auto* records = dynamic_cast<HDBRecords*>(inner->GetObject("Records"));
    // Record numbers start at 1, so 2 and 5 are mine[1] and mine[4]. Removing number 2 does not
    // shift the others, and 5 still names the same record.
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
    // Owner has no records and thus no entry. With true as the last argument only the login user's
    // entry counts and the answer is 0; with false another creator's copy is enough, and second's
    // gives 1.
    As(owner);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), nullptr);
    EXPECT_EQ(IsRecordOfCreator(did, title, true), 0);
    EXPECT_EQ(IsRecordOfCreator(did, title, false), 1);
    EXPECT_EQ(IsRecordOfCreator(did, title + 99, false), 0);
    As(second);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), Entry(second));
    EXPECT_EQ(IsRecordOfCreator(did, definition, true), 1);
    As(nullptr);
    EXPECT_EQ(FindCreatorIndexItemOfLoginUser(inner), nullptr);
    RemoveCreatorIndex(inner);
    EXPECT_EQ(inner->GetObject("CreatorIndex"), nullptr);
}

// Random record changes as the record editor makes them: new records
// entered in their creator's copies, titles edited, creators changed or
// cleared, records deleted. Every creator's copies must then hold exactly
// the records the model gives that creator, in index order.
class DBCreatorIndexModel : public DBCreatorIndexTest {
protected:
    // What the model knows of one record, with creator 0 for none. Each random step must bring its
    // row up to date with the store, because every expectation is worked out from these rows.
    struct Row {
        std::string title;
        int32_t modified = 0;
        uint32_t creator = 0;
    };

    HObject* AnyCreator()
    {
        HObject* creators[] = {owner, second, member, nullptr};
        return creators[random() % 4];
    }
    // Few titles on purpose, so that many records share a key. The empty text, both cases of a
    // letter, Japanese text and digits exercise the places where text orders differ.
    const char* AnyTitle()
    {
        static const char* const kTitles[] = {"", "a", "b", "B", "東京", "とうきょう", "10", "9"};
        return kTitles[random() % 8];
    }
    HDBCompositeIndexMap* SortIndex()
    {
        return dynamic_cast<HDBCompositeIndexMap*>(ByID(definition)->GetObject("Index"));
    }
    HObject* Definition() { return ByID(definition); }
    // Builds the sort key from the record's present values, so the key for an old position has to
    // be taken before the record is edited.
    std::unique_ptr<HDBCompositeIndexItemWrap> SortKey(HObject* record)
    {
        auto key = std::make_unique<HDBCompositeIndexItemWrap>();
        CompositeKeyOfRecord(*SortIndex(), record, SortIndex()->GetParts(), *key);
        return key;
    }

    void Insert()
    {
        HObject* creator = AnyCreator();
        // Change times fall between 5000 and 5049, so records with equal title and equal time do
        // occur. The checks therefore compare keys and leave the order of such ties open.
        Row row{AnyTitle(), 5000 + static_cast<int32_t>(random() % 50), creator ? creator->GetID() : 0};
        HDBRecord* record = NewRecord(creator, row.title.c_str(), 1, row.modified);
        // A new record has to be entered in all six copies by separate calls: the record list
        // here, then the two time copies, the two fields and the sort copy. For a record without a
        // creator the same calls must leave no trace.
        AddToCreatorIndex(inner, record);
        UpdateCreatorIndex(inner, record, kCreatorWhatsNew, true, HValue(), *record->GetProperty("MTime"));
        UpdateCreatorIndex(inner, record, kCreatorCreateTime, true, HValue(), *record->GetProperty("CTime"));
        for (uint32_t field : {title, amount})
            UpdateCreatorIndex(inner, record, std::to_string(field).c_str(), true, HValue(),
                               *record->GetValue(field));
        UpdateCreatorCompositeIndex(inner, Definition(), record, true, HValue(), SortKey(record)->KeyValue());
        rows[record->GetID()] = row;
    }
    HDBRecord* AnyRecord(uint32_t& id)
    {
        // Needs at least one row, since the remainder by a size of 0 is undefined; Run sees to
        // that by inserting while there are fewer than five.
        auto row = rows.begin();
        std::advance(row, random() % rows.size());
        id = row->first;
        return RecordByID(id);
    }
    void EditTitle()
    {
        uint32_t id = 0;
        HDBRecord* record = AnyRecord(id);
        // The old title and old sort key are copied before SetValue, because they are where the
        // entries still stand. Only these two copies depend on the title, so only they are
        // updated.
        const HValue oldTitle = *record->GetValue(title);
        const auto oldKey = SortKey(record);
        rows[id].title = AnyTitle();
        record->SetValue(title, Text(rows[id].title.c_str()));
        UpdateCreatorIndex(inner, record, std::to_string(title).c_str(), false, oldTitle, *record->GetValue(title));
        UpdateCreatorCompositeIndex(inner, Definition(), record, false, oldKey->KeyValue(),
                                    SortKey(record)->KeyValue());
    }
    void ChangeCreator()
    {
        uint32_t id = 0;
        HDBRecord* record = AnyRecord(id);
        HObject* creator = AnyCreator();
        // One call moves the record in all copies, so no updates follow as they do in Insert.
        // Choosing the creator it already has, or none twice, is part of the test.
        SetRecordCreator(inner, record, creator ? creator->GetID() : 0);
        rows[id].creator = creator ? creator->GetID() : 0;
    }
    void Delete()
    {
        uint32_t id = 0;
        HDBRecord* record = AnyRecord(id);
        // The number is copied out before the removal, which takes both the number and the id.
        const HValue number = *record->GetProperty("RNumber");
        ASSERT_EQ(dynamic_cast<HDBRecords*>(inner->GetObject("Records"))->Remove(number, id), 1);
        rows.erase(id);
    }

    // The records of the creator, with the key of the copy, in model order.
    std::vector<std::pair<HValue, uint32_t>> Expected(uint32_t creator, uint32_t field)
    {
        std::vector<std::pair<HValue, uint32_t>> expected;
        for (const auto& [id, row] : rows)
            if (row.creator == creator)
                expected.emplace_back(*RecordByID(id)->GetValue(field), id);
        ModelOrder order(2);
        // The rows come in ascending id order and a stable sort keeps that order among equal keys,
        // so the expected list is the same on every run.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](const auto& a, const auto& b) { return order(a.first, b.first); });
        return expected;
    }
    void ExpectCreator(HObject* user)
    {
        SCOPED_TRACE(user->GetProperty("Name")->GetString());
        const auto expected = Expected(user->GetID(), title);
        std::set<uint32_t> ids;
        for (const auto& entry : expected)
            ids.insert(entry.second);
        auto* copy = dynamic_cast<HDBIndexMap*>(Copy(user, std::to_string(title)));
        // Having no copy is right only for a creator who should have no records.
        if (!copy) {
            EXPECT_TRUE(expected.empty());
            return;
        }
        ModelOrder order(2);
        copy->SetReverse(0);
        std::vector<uint32_t> walked;
        // A null key with reverse at 0 starts the walk at the first entry. If the seek fails,
        // walked stays empty and the comparison of the sets below reports any records expected.
        if (copy->Seek(HValue::GetNullValue(), 0))
            while (copy->HasNextEntry()) {
                HDBIndexItem* item = copy->GetRoot()->Next(nullptr);
                // Stops before expected is read past its end. It also keeps walked from being
                // longer than expected, so equal sets below mean that no record was listed twice.
                ASSERT_LT(walked.size(), expected.size());
                EXPECT_EQ(order.Compare(item->GetKey(), expected[walked.size()].first), 0) << walked.size();
                walked.push_back(item->GetID());
            }
        EXPECT_EQ(std::set<uint32_t>(walked.begin(), walked.end()), ids);
        // The backward walk and the pages are compared with the forward walk just taken, ties
        // included, so all three must agree on one order of equal titles.
        copy->SetReverse(1);
        EXPECT_EQ(IndexWalk(copy), std::vector<uint32_t>(walked.rbegin(), walked.rend())) << "last to first";
        EXPECT_EQ(PageWalk(copy), std::vector<uint32_t>(walked.rbegin(), walked.rend())) << "pages";
        // Every other copy holds the same records.
        for (const std::string& name : CopyNames()) {
            std::vector<uint32_t> listed = Listed(user, name);
            EXPECT_EQ(std::set<uint32_t>(listed.begin(), listed.end()), ids) << "copy " << name;
        }
        // The sort copy in its order: titles ascending, the latest change first.
        std::vector<uint32_t> sorted(ids.begin(), ids.end());
        // Titles decide first, then the later change time. Two records titled a and changed at
        // 5010 and 5030 come out with 5030 in front.
        std::stable_sort(sorted.begin(), sorted.end(), [&](uint32_t a, uint32_t b) {
            const int byTitle = order.Compare(*RecordByID(a)->GetValue(title), *RecordByID(b)->GetValue(title));
            return byTitle != 0 ? byTitle < 0 : rows[a].modified > rows[b].modified;
        });
        auto* sortCopy = dynamic_cast<HDBCompositeIndexMap*>(Copy(user, std::to_string(definition)));
        ASSERT_NE(sortCopy, nullptr);
        sortCopy->SetReverse(0);
        const std::vector<uint32_t> sortWalk = IndexWalk(sortCopy);
        ASSERT_EQ(sortWalk.size(), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i) {
            HObject* a = RecordByID(sortWalk[i]);
            HObject* b = RecordByID(sorted[i]);
            // Times are compared instead of ids, as records with the same title and time may stand
            // either way round.
            EXPECT_EQ(order.Compare(*a->GetProperty("MTime"), *b->GetProperty("MTime")), 0) << i;
        }
    }
    // Page by page through the copy's row set, each page started at the
    // record "Next" names by number.
    std::vector<uint32_t> PageWalk(HDBIndexMap* copy)
    {
        HObject* rowSet = copy->GetRowSet();
        const std::vector<uint32_t> ids = ForwardPages(rowSet, 3, [&](const HValue& number, uint32_t id) {
            HDBRecord* next = FindRecordByNumber(inner, number.GetInt());
            ASSERT_NE(next, nullptr);
            EXPECT_EQ(next->GetID(), id);
            // The next page is given both the title and the id to start from, since the title
            // alone could not tell which of several records with that title comes first.
            rowSet->SetProperty("Seek", HValue().SetInt(1));
            rowSet->SetProperty("Head", *next->GetValue(title));
            rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(id)));
        });
        // Ends the seek, so that a later use of the row set does not begin at the last page's
        // start.
        rowSet->SetProperty("Seek", HValue().SetInt(0));
        return ids;
    }
    void ExpectModel()
    {
        // The casts give the braced list a single element type. Records without a creator are not
        // looked for here; they would show as a surplus entry if they stood in some creator's
        // copy.
        for (HObject* user : {static_cast<HObject*>(owner), static_cast<HObject*>(second), static_cast<HObject*>(member)})
            ExpectCreator(user);
        EXPECT_EQ(AreCreatorFieldIndexesComplete(inner), 1);
    }
    void Run(int count)
    {
        for (int i = 0; i < count; ++i) {
            // The number is drawn on each step, even when a small model forces an insert.
            // Otherwise 0 to 39 inserts, 40 to 69 edits a title, 70 to 84 changes the creator and
            // 85 to 99 deletes.
            const unsigned choice = random() % 100;
            if (rows.size() < 5 || choice < 40)
                Insert();
            else if (choice < 70)
                EditTitle();
            else if (choice < 85)
                ChangeCreator();
            else
                Delete();
            // A failed ASSERT in a step leaves only that step, and the model may then differ from
            // the store, so the run ends here.
            if (HasFatalFailure())
                return;
        }
    }

    // Ordered by id, so that picking the nth row gives the same record whenever the run is
    // repeated.
    std::map<uint32_t, Row> rows;
    // A fixed seed: a failure comes back with the same sequence of changes.
    std::mt19937 random{20261222};
};

TEST_F(DBCreatorIndexModel, EveryCreatorsCopiesListExactlyHisRecordsAlsoAfterAReload)
{
    Run(300);
    ASSERT_FALSE(HasFatalFailure());
    ExpectModel();
    ReloadStore();
    ExpectModel();
    // The second run works on the reloaded index and so shows that loaded copies can still be
    // changed, not only read.
    Run(150);
    ASSERT_FALSE(HasFatalFailure());
    ReloadStore();
    ExpectModel();
}

} // namespace
