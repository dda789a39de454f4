// Test fixture of the index upkeep: a database store whose access keeps
// creator rights, with a sorted text field (its index of the kinds a
// program-made index has, or of those a subclass sets), a number field indexed once, a memo field without index, the
// creation-time and what's-new indexes and two sort definitions (title
// ascending then the latest change first; amount descending). Records are
// added, edited and deleted the way the record editor does it, through the
// bound upkeep and the change set, and a model of what each record holds
// tells which records every index and every creator copy must list, in
// which order.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DBCompositeIndexTestSupport.h"
#include "DBIndexModelSupport.h"
#include "ChildProcesses.h"
#include "DBTestSupport.h"
#include "StoreIntegrity.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFields.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/records/HDBRecords.h"
#include "objects/model/HValues.h"

// What one record holds, as the model keeps it.
struct ModelRecord {
    // Zero for a record added without a creator. Such a record must be listed by the indexes of
    // the whole database but by no creator's copy.
    uint32_t creator = 0;
    HValue title;
    HValue amount;
    int32_t created = 0;
    int32_t modified = 0;
};

// Every change goes to the store and to the model together, and ExpectIndexes then compares the
// two. Fields, records and sort definitions are kept as ids and loaded again on use, because a
// commit or a reopened store leaves old object pointers stale. A subclass that wants another title
// index has to set titleNormalization and titleComparison before this SetUp runs.
class DBIndexUpkeepTest : public DBTest {
protected:
    void SetUp() override
    {
        DBTest::SetUp();
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale("ja_JP"), status);
        // Built again here because the member's initialiser used comparison 2, while a subclass
        // may have changed titleComparison since.
        titleOrder = ModelOrder(titleComparison);
        // A rebuild that commits ignores SIGTERM; the test program must not.
        sigaction(SIGTERM, nullptr, &savedTerm);
        // Bound before the first record is added, since Delete takes its entries out through
        // GetValueIndexUpkeep(). TearDown unbinds it.
        BindIndexUpkeep();
        database = NewDatabase("Orders");
        did = database->GetID();
        inner = InnerOf(database);
        // Besides the access itself, the "Creator" property gives creators full rights, which is
        // what the creator copies checked in ExpectIndexes go with.
        Grant(inner, HDBBaseAccess::kAll)->SetProperty("Creator", static_cast<int>(HDBBaseAccess::kAll));
        auto* fields = dynamic_cast<HDBFields*>(GetChildObject(inner, "Fields", IFACE_COLLECTION, "DBFields"));
        title = NewField(fields, "Title", "String", "Sort", titleNormalization, titleComparison);
        amount = NewField(fields, "Amount", "Number", "ValidIndex", 1, 2);
        memo = NewField(fields, "Memo", "Text", nullptr, 1, 2);
        // Both maps are made while the database has no records, so that each Insert finds them in
        // place and no entry has to be caught up.
        GetChildObject(inner, "CreateTimeIndex", IFACE_MAP, HDBIndexMap::kClassName);
        GetChildObject(inner, "WhatsNew", IFACE_MAP, HDBIndexMap::kClassName);
        // A sort part is either a field id as a number or the name of a record property as text.
        // The flags run parallel to the parts: {0, 1} keeps the title ascending and turns "MTime"
        // round.
        byTitle = NewSortDefinition({HValue().SetInt(static_cast<int32_t>(title)), TextValue("MTime")}, {0, 1},
                                    titleNormalization, titleComparison);
        byAmount = NewSortDefinition({HValue().SetInt(static_cast<int32_t>(amount))}, {1}, 1, 2);
    }
    void TearDown() override
    {
        SetValueIndexUpkeep(nullptr);
        sigaction(SIGTERM, &savedTerm, nullptr);
        DBTest::TearDown();
    }

    // Adds a field and returns its id. The flag names the property that marks the field as indexed
    // ("Sort" or "ValidIndex"); a null flag ends the work early and leaves the field without an
    // "Index" object.
    uint32_t NewField(HDBFields* fields, const char* name, const char* type, const char* flag,
                      uint16_t normalization, uint16_t comparison)
    {
        HSQLiteDatabase* store = Store();
        auto* field = dynamic_cast<HDBField*>(store->CreateObject(HDBField::kClassName));
        EXPECT_EQ(fields->AddTail(field), 1);
        field->SetProperty("Name", name);
        field->SetProperty("Type", type);
        if (!flag)
            return field->GetID();
        field->SetProperty(flag, 1);
        auto* index = dynamic_cast<HDBIndexMap*>(store->CreateObject(HDBIndexMap::kClassName));
        // The new map gets its normalisation and comparison by reading a made-up stored record,
        // the same way as a map loaded from the file.
        ReadPayload(index, IndexRecord(0, 0, normalization, comparison));
        EXPECT_EQ(field->SetObject("Index", index), 1);
        return field->GetID();
    }
    // Makes a sort definition below the root, gives it a composite index and ties it to the
    // database. Parts and reverse flags must be of equal length, as they are matched by position.
    uint32_t NewSortDefinition(const std::vector<HValue>& parts, const std::vector<int>& reverse,
                               uint16_t normalization, uint16_t comparison)
    {
        HSQLiteDatabase* store = Store();
        HObject* made = store->CreateObject("Object");
        // The counter keeps the names apart ("Sort1", "Sort2"), so a second definition does not
        // take the place of the first.
        EXPECT_EQ(store->GetRoot()->SetObject(("Sort" + std::to_string(++sortDefinitions)).c_str(), made), 1);
        auto* partList = dynamic_cast<HValues*>(GetChildObject(made, "FIDs", IFACE_VECTOR, "Items"));
        for (const HValue& part : parts)
            partList->Add(part);
        auto* reverseList = dynamic_cast<HValues*>(GetChildObject(made, "Revs", IFACE_VECTOR, "Items"));
        for (int flag : reverse)
            reverseList->Add(HValue().SetInt(flag));
        auto* index = dynamic_cast<HDBCompositeIndexMap*>(store->CreateObject(HDBCompositeIndexMap::kClassName));
        ReadPayload(index, CompositeIndexRecord(0, 0, normalization, comparison, 0, 0));
        index->SetParts(partList);
        index->SetReverseFlags(reverseList);
        EXPECT_EQ(made->SetObject("Index", index), 1);
        // The list end of the relation is made first, so that the definition has something to
        // join. The composite index calls in Insert, Edit and Delete pass only the inner object
        // and the record, never a definition, so this link is what ties the two.
        GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation");
        EXPECT_EQ(dynamic_cast<HTarget*>(made)->AddRelation("Database", inner, "CompositeIndexes", RELATION_LIST_LINK),
                  1);
        return made->GetID();
    }

    // Looked up on each call, because KilledAfterOneBatch puts a new store under the same id. An
    // unknown id throws.
    HSQLiteDatabase* Store() { return stores.at(did).get(); }
    // The inner object again: a commit between rebuild batches drops it.
    HObject* Inner() { return inner = InnerOf(database); }
    // The two out-values are required by the call but not used; callers go by the returned object.
    HObject* ByID(uint32_t id)
    {
        int loadedNow = 0;
        int found = 0;
        return Store()->LoadObject(id, &loadedNow, &found);
    }
    HDBField* Field(uint32_t id) { return dynamic_cast<HDBField*>(ByID(id)); }
    HDBRecord* Record(uint32_t id) { return dynamic_cast<HDBRecord*>(ByID(id)); }
    HObject* Definition(uint32_t id) { return ByID(id); }
    void Reload()
    {
        // The commit drops loaded objects, hence the fresh inner object right after it. Records
        // and fields a test holds by pointer should be fetched again by id.
        ASSERT_TRUE(Store()->CommitAndReload(1)) << Store()->GetErrorText();
        Inner();
    }
    void SetUnit(int32_t unit)
    {
        // The hook's lambda captures nothing, so the unit has to live in a static. A later call
        // changes what the hook already in place answers.
        static int32_t s_unit = 1000;
        s_unit = unit;
        GetDBShellHooks().makeIndexUnit = [] { return s_unit; };
    }

    // The record editor's add: stamps, the creator, creation-time and
    // what's-new indexes, each value through its field's index, then the
    // composite indexes.
    uint32_t Insert(HObject* creator, const HValue& titleValue, const HValue& amountValue)
    {
        // Inner() also renews the member, so the plain uses of inner further down refer to the
        // current object.
        HDBRecord* record = NewRecordInDatabase(Inner(), 0);
        // Each insert and edit takes its own second, the first being 1700000001, so no two records
        // tie in creation or change time and their order is fully determined.
        const int32_t now = ++clock;
        record->SetProperty("CTime", HValue().SetTimeStamp(now));
        record->SetProperty("MTime", HValue().SetTimeStamp(now));
        if (creator)
            record->SetProperty("UID", creator->GetID());
        AddToCreatorIndex(inner, record);
        // The empty old value says that there is no earlier entry to move.
        UpdateWhatsNewIndex(inner, inner->GetObject("WhatsNew"), record, HValue(), *record->GetProperty("MTime"));
        UpdateCreateTimeIndex(inner, record, HValue(), true);
        // The value is set before AddIndexEntry, which is handed the record alone and so has to
        // find the value there. The amount follows the same order.
        record->SetValue(title, titleValue);
        Field(title)->AddIndexEntry(record);
        record->SetValue(amount, amountValue);
        Field(amount)->AddIndexEntry(record);
        record->SetValue(memo, TextValue("memo"));
        // Comes last because the sort definitions draw on the title, the amount and "MTime", which
        // must all be in the record by now.
        UpdateCompositeIndexes(inner, record, HValue(), {}, true);
        model[record->GetID()] = {creator ? creator->GetID() : 0, titleValue, amountValue, now, now};
        return record->GetID();
    }
    // The editor's edit: the change set reset, a new "MTime" moved in
    // "WhatsNew", each changed value moved in its index and noted, then the
    // change set applied to the composite indexes.
    void Edit(uint32_t id, const HValue* titleValue, const HValue* amountValue)
    {
        // A null value leaves that field alone. The record still gets a new "MTime" and so moves
        // in "WhatsNew" and in the title sort, even when both are null.
        HObject* record = Record(id);
        HDBRecordChangeSet& changes = GetRecordChangeSet();
        // Must precede the new "MTime": that property is never passed to AddChange, so this is the
        // one call that sees the record with its old time.
        changes.Reset(record);
        // A copy, not the pointer, since the next SetProperty overwrites the value and the old one
        // is the key of the entry to move.
        const HValue oldMTime = *record->GetProperty("MTime");
        const int32_t now = ++clock;
        record->SetProperty("MTime", HValue().SetTimeStamp(now));
        // Taken afresh first: arguments are evaluated in no fixed order.
        HObject* fresh = Inner();
        UpdateWhatsNewIndex(fresh, fresh->GetObject("WhatsNew"), record, oldMTime, *record->GetProperty("MTime"));
        // Moves one value: the old one is copied before it is overwritten, then serves both as the
        // key to move the index entry from and as the note for the composite indexes.
        const auto change = [&](uint32_t fid, const HValue& value) {
            HRecord* values = InterfaceOf<HRecord>(record);
            const HValue old = *values->GetValue(fid);
            values->SetValue(fid, value);
            Field(fid)->UpdateIndexEntry(record, old);
            changes.AddChange(fid, old);
        };
        if (titleValue) {
            change(title, *titleValue);
            model[id].title = *titleValue;
        }
        if (amountValue) {
            change(amount, *amountValue);
            model[id].amount = *amountValue;
        }
        // Applied once after both changes, so that a record whose title and amount changed
        // together is moved from its old place straight to its final one.
        changes.ApplyToCompositeIndexes(inner, record);
        model[id].modified = now;
    }
    // The editor's delete: out of "WhatsNew", "CreateTimeIndex", the
    // composite and the field indexes, then out of "Records".
    void Delete(uint32_t id)
    {
        HObject* record = Record(id);
        // Entries are removed by key and record id together, since several records may share a
        // key. The keys are read from the record, which therefore has to keep its values until the
        // end.
        const uint32_t rid = record->GetID();
        InterfaceOf<HMap>(Inner()->GetObject("WhatsNew"))->Remove(*record->GetProperty("MTime"), rid);
        InterfaceOf<HMap>(inner->GetObject("CreateTimeIndex"))->Remove(*record->GetProperty("CTime"), rid);
        RemoveFromCompositeIndexes(inner, record);
        // The memo is left out because it has no index.
        for (uint32_t fid : {title, amount})
            GetValueIndexUpkeep().RemoveEntry(*Field(fid), record);
        // "Records" is keyed by the record number, not by the object id, and is left for last
        // because the steps above still work on the record.
        EXPECT_EQ(InterfaceOf<HMap>(inner->GetObject("Records"))->Remove(*record->GetProperty("RNumber"), rid), 1);
        model.erase(id);
    }

    // The order of two records in each index.
    using Less = std::function<bool(uint32_t, uint32_t)>;
    // The comparisons read the model when they are called, not when they are made, so they follow
    // later edits. An id that the model does not know throws from at().
    Less ByTitle() const
    {
        return [this](uint32_t a, uint32_t b) {
            return titleOrder.Compare(Normal(model.at(a).title), Normal(model.at(b).title)) < 0;
        };
    }
    Less ByAmount() const
    {
        return [this](uint32_t a, uint32_t b) { return plainOrder(model.at(a).amount, model.at(b).amount); };
    }
    Less ByCreated() const
    {
        return [this](uint32_t a, uint32_t b) { return model.at(a).created < model.at(b).created; };
    }
    Less ByModified() const
    {
        return [this](uint32_t a, uint32_t b) { return model.at(a).modified < model.at(b).modified; };
    }
    Less ByTitleThenLatest() const
    {
        return [this](uint32_t a, uint32_t b) {
            // Equal titles fall through to the change time, larger first: of two records titled
            // "A", changed at 1700000001 and 1700000003, the second one leads.
            const int order = titleOrder.Compare(Normal(model.at(a).title), Normal(model.at(b).title));
            return order != 0 ? order < 0 : model.at(a).modified > model.at(b).modified;
        };
    }
    Less ByAmountDescending() const
    {
        // Swapping the arguments turns the order round and still answers false both ways for equal
        // amounts, as a strict comparison must.
        return [this](uint32_t a, uint32_t b) { return plainOrder(model.at(b).amount, model.at(a).amount); };
    }
    HValue Normal(const HValue& value) const { return ModelNormalized(titleNormalization, value); }

    // The walk first to last lists exactly the records, in the order.
    template <class Map>
    void ExpectListed(Map* map, const std::vector<uint32_t>& ids, const Less& less, const std::string& what)
    {
        // A failed assertion leaves just this helper; the calling test goes on with its next
        // check.
        ASSERT_NE(map, nullptr) << what;
        map->SetReverse(0);
        std::vector<uint32_t> walked = IndexWalk(map);
        map->SetReverse(1);
        // The sorted copy checks membership apart from order. The ids given must be ascending, and
        // a record listed twice shows up as a surplus element.
        std::vector<uint32_t> sortedWalk = walked;
        std::sort(sortedWalk.begin(), sortedWalk.end());
        EXPECT_EQ(sortedWalk, ids) << what;
        // Only a later record that is strictly less than its neighbour fails, so ties may stand in
        // either order: amounts 5, 5, 3 fail at 2, not at 1. An empty comparison skips the check.
        for (size_t i = 1; i < walked.size() && less; ++i)
            EXPECT_FALSE(less(walked[i], walked[i - 1])) << what << " at " << i;
    }
    // Ids come out ascending because the map is ordered by id, which ExpectListed relies on. The
    // creator counts only when all is false.
    std::vector<uint32_t> ModelIDsOf(uint32_t creator = 0, bool all = true) const
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, row] : model)
            if (all || row.creator == creator)
                ids.push_back(id);
        return ids;
    }
    HObject* CreatorCopy(uint32_t creator, const std::string& name)
    {
        // Goes from "CreatorIndex" by creator id to that creator's entries, from there by name to
        // a holder, and by its "Index" relation to the copy. The name is a field id or sort
        // definition id in decimals, or one of the kCreator names. Null when a step finds nothing.
        auto* index = InterfaceOf<HMap>(Inner()->GetObject("CreatorIndex"));
        HObject* entry = index ? index->Lookup(HValue().SetInt(static_cast<int32_t>(creator))) : nullptr;
        HMap* entries = InterfaceOf<HMap>(entry);
        HTarget* holder = entries ? InterfaceOf<HTarget>(entries->Lookup(TextValue(name.c_str()))) : nullptr;
        return holder ? holder->GetRelation("Index") : nullptr;
    }
    std::vector<uint32_t> RecordsOf(HObject* map)
    {
        std::vector<uint32_t> ids;
        HMap* records = InterfaceOf<HMap>(map);
        // Something that is no map counts as holding no records, so a creator without records may
        // have no record map at all.
        if (!records)
            return ids;
        map->SetProperty("Reverse", HValue().SetInt(0));
        map->SetProperty("CanIterate", HValue().SetInt(1));
        for (HIterator* walk = records->Iterate(); walk->HasNext();)
            ids.push_back(walk->GetNext()->GetID());
        // Sorted because just the membership is compared here, against the ascending ids of the
        // model.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Every index of the database and of each creator lists what the model says.
    void ExpectIndexes()
    {
        const std::vector<uint32_t> all = ModelIDsOf();
        EXPECT_EQ(RecordsOf(Inner()->GetObject("Records")), all) << "records";
        ExpectListed(dynamic_cast<HDBIndexMap*>(Field(title)->GetObject("Index")), all, ByTitle(), "title");
        ExpectListed(dynamic_cast<HDBIndexMap*>(Field(amount)->GetObject("Index")), all, ByAmount(), "amount");
        ExpectListed(dynamic_cast<HDBIndexMap*>(inner->GetObject("CreateTimeIndex")), all, ByCreated(), "created");
        ExpectListed(dynamic_cast<HDBIndexMap*>(inner->GetObject("WhatsNew")), all, ByModified(), "what's new");
        ExpectListed(dynamic_cast<HDBCompositeIndexMap*>(Definition(byTitle)->GetObject("Index")), all,
                     ByTitleThenLatest(), "sort by title");
        ExpectListed(dynamic_cast<HDBCompositeIndexMap*>(Definition(byAmount)->GetObject("Index")), all,
                     ByAmountDescending(), "sort by amount");
        for (HTarget* creator : {owner, second, member}) {
            const std::vector<uint32_t> mine = ModelIDsOf(creator->GetID(), false);
            const std::string who = " of " + std::to_string(creator->GetID());
            EXPECT_EQ(RecordsOf(CreatorCopy(creator->GetID(), kCreatorRecords)), mine) << "records" << who;
            const std::pair<std::string, Less> copies[] = {
                {std::to_string(title), ByTitle()},
                {std::to_string(amount), ByAmount()},
                {kCreatorCreateTime, ByCreated()},
                {kCreatorWhatsNew, ByModified()},
                {std::to_string(byTitle), ByTitleThenLatest()},
                {std::to_string(byAmount), ByAmountDescending()},
            };
            for (const auto& [name, less] : copies) {
                HObject* copy = CreatorCopy(creator->GetID(), name);
                // A creator without records need not have a copy, but one that exists must be
                // empty. For a creator with records a missing copy reaches ExpectListed as null
                // and fails there.
                if (mine.empty() && !copy)
                    continue;
                if (auto* composite = dynamic_cast<HDBCompositeIndexMap*>(copy))
                    ExpectListed(composite, mine, less, "copy " + name + who);
                else
                    ExpectListed(dynamic_cast<HDBIndexMap*>(copy), mine, less, "copy " + name + who);
            }
        }
    }

    // A child that runs one batch (committed), reports its position and is
    // killed; the parent reopens the file.
    int32_t KilledAfterOneBatch(const std::function<int32_t()>& batch)
    {
        const std::string path = Store()->GetFileName().GetText();
        // Closed before the child starts, because an SQLite connection must not be carried across
        // a fork. Parent and child each open the file for themselves.
        EXPECT_TRUE(Store()->Commit(1) && Store()->Close(nullptr)) << Store()->GetErrorText();
        int report[2];
        EXPECT_EQ(pipe(report), 0);
        const pid_t child = StartChildProcess([&] {
            close(report[0]);
            stores[did] = std::make_unique<HSQLiteDatabase>();
            if (!stores[did]->Open(path.c_str(), 3, nullptr, 10, nullptr))
                return 5;
            int32_t position = 0;
            try {
                position = batch();
            } catch (...) {
                // An exception still reports a number, so the parent sees -1 instead of a short
                // read.
                position = -1;
            }
            (void)!write(report[1], &position, sizeof position);
            // SIGKILL cannot be caught, so no destructor, rollback or close runs in the child and
            // the file stays as the last commit left it. The return below is reached only if
            // raising fails.
            raise(SIGKILL);
            return 6;
        });
        // The parent's own write end has to go first; otherwise the read would wait for ever if
        // the child died without reporting.
        close(report[1]);
        int32_t position = 0;
        EXPECT_EQ(read(report[0], &position, sizeof position), static_cast<ssize_t>(sizeof position));
        close(report[0]);
        EXPECT_EQ(WaitForChildProcess(child), -SIGKILL);
        // Checked before the parent opens the file again, so the result concerns what the killed
        // child left.
        EXPECT_EQ(IntegrityInPython(path), "ok");
        stores[did] = std::make_unique<HSQLiteDatabase>();
        EXPECT_TRUE(Store()->Open(path.c_str(), 3, nullptr, 10, nullptr)) << Store()->GetErrorText();
        Inner();
        return position;
    }

    struct sigaction savedTerm {};
    HDBDatabase* database = nullptr;
    uint32_t did = 0;
    // Stale after a commit or a reopened store; Inner() renews it.
    HObject* inner = nullptr;
    uint32_t title = 0;
    uint32_t amount = 0;
    uint32_t memo = 0;
    uint32_t byTitle = 0;
    uint32_t byAmount = 0;
    int sortDefinitions = 0;
    int32_t clock = 1700000000;
    std::map<uint32_t, ModelRecord> model;
    // What a program-made index has: byte order, no normalisation.
    uint16_t titleNormalization = 1;
    uint16_t titleComparison = 2;
    ModelOrder titleOrder{2};
    // For the amounts, whose index keeps comparison 2 whatever a subclass sets for the title.
    ModelOrder plainOrder{2};
};
