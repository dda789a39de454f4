// HDBRecords: the map "Records" of a database's inner object from record
// number to HDBRecord, with its row set, and HDBRecordsRelation, the same
// map answering as a relation (the per-creator record lists). A walk over
// the map with "CanDeactivate" set keeps one record loaded at a time. The
// free functions make records with their numbers and stamp their creator
// and modifier.
#pragma once

#include <cstdint>

#include "QVObject/db/search/HDBRowSet.h"
#include "objects/btree/HDWordMap.h"
#include "objects/btree/HRelationMap.h"

class HDBRecord;

class HDBRecords : public HDWordMap, private HBTreeView<HDWordItem> {
public:
    static constexpr const char* kClassName = "DBRecords";

    explicit HDBRecords(HDatabase* store);
    ~HDBRecords() override;

    const char* ClassName() const override { return kClassName; }
    HBTreeCollection<HDWordItem>* GetRowSet() override { return &m_rowSet; }
    // The record of the current number, loaded; with "CanDeactivate" the
    // record handed out before is unloaded first. HToolsException 1
    // outside a walk.
    HObject* GetNext() override;
    // A new walk leaves alone what an earlier walk handed out.
    HIterator* Iterate() override;

private:
    void ReleaseHandedOut();
    // The entry of the record handed out goes (its record may be deleted
    // with it), or its leaf is let go: the record is no longer ours to unload.
    void ForgetItem(HDWordItem* item) override;
    void ForgetAllItems() override { ForgetHandedOut(); }
    void ForgetTree() override { ForgetHandedOut(); }
    void ForgetHandedOut()
    {
        m_handedOutItem = nullptr;
        m_handedOut = nullptr;
    }

    HDBRowSet m_rowSet{this};
    HDWordItem* m_handedOutItem = nullptr;
    HPersist* m_handedOut = nullptr;
};

class HDBRecordsRelation : public HRelationMap<HDBRecords> {
public:
    static constexpr const char* kClassName = "RecordsRelation";
    using HRelationMap::HRelationMap;
    const char* ClassName() const override { return kClassName; }
};

// HQVException 13994 when the map holds as many records as a database may.
void CheckRecordCountLimit(HObject* records);
// A new record in the map under the number (0: the inner's "LastNumber" +
// 1, which becomes the new "LastNumber"; a larger given number also
// does). Needs the create right (13724); 13727 for a number above
// 999999999 or when numbering is exhausted, 13994 at the record limit, 101
// for a negative "LastNumber". A refusal leaves the store as it was.
HDBRecord* NewRecord(HObject* inner, HObject* records, int32_t number);
// The same in the inner's "Records", made when missing.
HDBRecord* NewRecordInDatabase(HObject* inner, int32_t number);
// Null when there is no such record or no "Records" map.
HDBRecord* FindRecordByNumber(HObject* inner, int32_t number);

// The creator stamps "UID" and "Creater" (uid 0: none; 501 for an unknown
// user), the record's move in the creator index, and the inner's "MTime".
void SetRecordCreator(HObject* inner, HObject* record, uint32_t uid);
// A user whose "Name" equals the text (ASCII case ignored) is set by id;
// otherwise the text alone becomes "Creater".
void SetRecordCreatorByName(HObject* inner, HObject* record, const char* name);
// 501 when the database has no record of that number.
void SetRecordCreatorByNumber(uint32_t did, int32_t number, uint32_t uid);
// "MTime" now and "MID"/"Modifier" the logged-in user (removed for a guest).
void SetRecordModified(HObject* inner, HObject* record, int noOldValue);
