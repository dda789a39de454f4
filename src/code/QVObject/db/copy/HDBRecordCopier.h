// HDBRecordCopiers and HDBRecordCopier: the named record copy settings of a
// source database (its inner object's child "RecordCopiers"), each naming a
// destination database ("DID") and the pairs of source and destination
// fields whose values a copy carries ("FIDs", items with "SrcFID" and
// "DestFID"; a field takes part in one pair at most). A pair is accepted
// only when the destination field's type can hold the source's values, and
// a copier is usable only while the acting user may create records in the
// destination, read every source field and write every destination field.
// A copy runs in batches, one a request, each resuming where the last one
// stopped (DBCopierRecordEditor.h makes each record).
#pragma once

#include <cstdint>
#include <vector>

#include "objects/model/HContainerList.h"
#include "objects/model/HTarget.h"

class HDBField;

class HDBRecordCopier : public HTarget {
public:
    static constexpr const char* kClassName = "DBRecordCopier";

    explicit HDBRecordCopier(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }
    // "EnableCopy" (IsCopyEnabled) and "CheckAlive" (IsAlive) as booleans,
    // ASCII case ignored; other names as HTarget.
    const HValue* GetProperty(const char* name) override;
    using HTarget::GetProperty;

    uint32_t GetDID();
    // HServerException 10204 for a name that is not UTF-8, HQVException
    // 13941 when another copier of the list has it.
    void SetName(const char* name, HObject* list);
    void SetNameText(const char* name);
    // HQVException 13947 unless the acting user administers the
    // destination, 13790 unless its folder is readable.
    void SetDID(uint32_t did);
    HObject* GetFieldPairs();
    void ClearFieldPairs();
    // HQVException 13940 for fields whose types do not pair, 13943 when
    // either field is paired already; HServerException 501 for a missing
    // field.
    void AddFieldPair(uint32_t sourceFID, uint32_t destinationFID);
    // The field paired with the other one; null when none.
    HDBField* GetSourceField(uint32_t destinationFID);
    HDBField* GetDestinationField(uint32_t sourceFID);
    bool IsPairCompatible(uint32_t sourceFID, uint32_t destinationFID);
    // The settings into other under this copier's name made unique in list.
    void CopyTo(HDBRecordCopier& other, HObject* list);
    void CopySettingsTo(HDBRecordCopier& other);
    // The destination opens and every paired field exists on both sides.
    bool IsAlive();
    // The acting user may run the copy now.
    bool IsCopyEnabled();

    // The inner objects of the source (this copier's store) and of the
    // destination (read-only); null when the destination cannot be opened.
    HObject* SourceInner();
    HObject* DestinationInner();

    // A file the record editor copied in this request, with its size.
    void AddCopiedFile(uint64_t bytes);
    uint32_t GetCopiedFileCount() const { return m_copiedFiles; }
    uint64_t GetCopiedBytes() const { return m_copiedBytes; }

    // One batch of a copy: the row set's records (source records the acting
    // user may read), a page of up to kCopyPageRows, each made anew in the
    // destination. Before each record the batch stops once more than
    // kCopySeconds have passed since its first copy began, or once the
    // request has copied kCopyFileLimit files or kCopyByteLimit bytes; the
    // record that crosses a limit is finished. True when more remain, the
    // position (record number and id) then naming the record to go on
    // from; false when the row set is done, after NotifyCopied.
    // HQVException 13944 for a destination that does not open or lies
    // deleted, 13945 for a paired source field that is gone, 13946 for a
    // destination field, 13876 when IsCopyEnabled is false, 13940 for a
    // pair whose types no longer fit; the record editor's errors for a
    // record (that record then left out entirely): the records copied
    // before it are committed and the position names it, so that a resume
    // copies every record once. Otherwise nothing is committed here: the
    // request that runs the batch commits it. A copy into the copier's own
    // database copies the records that were there when the run began
    // (position 0) and none of the copies it makes.
    bool CopyRecords(HObject* rowSet, int32_t& nextNumber, uint32_t& nextID);
    // The batch over the source database's records in number order from
    // the position (0: the first), all of them, those the search text
    // finds, or those the search object (a search draft or saved query)
    // finds; HServerException 501 when the user may read none of them.
    bool CopyAllRecords(int32_t& nextNumber, uint32_t& nextID);
    bool CopyRecordsByText(const char* text, int32_t& nextNumber, uint32_t& nextID);
    bool CopyRecordsBySearchDraft(HObject* draft, int32_t& nextNumber, uint32_t& nextID);
    bool CopyRecordsBySearch(HObject* search, int32_t& nextNumber, uint32_t& nextID);
    // The search draft of the acting user's draft key; HServerException
    // 101 for a key that names no draft file of his.
    bool CopyRecordsByDraftKey(const char* key, int32_t& nextNumber, uint32_t& nextID);
    // The caller's count of copied records, raised per record; not owned.
    void SetCopiedCounter(uint32_t* counter) { m_counter = counter; }
    // With a counter given: the notification of a finished copy.
    void NotifyCopied();

    static constexpr int32_t kCopyPageRows = 1000;
    static constexpr int32_t kCopySeconds = 10;
    static constexpr uint32_t kCopyFileLimit = 10;
    static constexpr uint64_t kCopyByteLimit = 3145728;

private:
    std::vector<std::pair<uint32_t, uint32_t>> Pairs();
    void RequireRunnable();
    bool CopyRowSet(HObject* draft, const char* text, int32_t& nextNumber, uint32_t& nextID);
    void KeepCopiesSoFar();

    // The last record number of the source when a run into the copier's
    // own database began; kept with the copier until the run is done.
    static constexpr const char* kRunLastNumber = "RunLastNumber";

    uint32_t m_copiedFiles = 0;
    uint64_t m_copiedBytes = 0;
    uint32_t* m_counter = nullptr;
};

// What a finished copy tells the services above the database layer; bound
// by the program. Unbound, nobody is told.
struct HDBRecordCopyHooks {
    void (*notifyCopied)(uint32_t destinationDID, uint32_t sourceDID, uint32_t count) = nullptr;
};

HDBRecordCopyHooks& GetDBRecordCopyHooks();

class HDBRecordCopiers : public HContainerList {
public:
    static constexpr const char* kClassName = "DBRecordCopiers";

    using HContainerList::HContainerList;

    const char* ClassName() const override { return kClassName; }
    HDBRecordCopier* NewRecordCopier();
    // Null unless the item of that id is a "DBRecordCopier".
    HDBRecordCopier* GetRecordCopier(uint32_t id);
};

// Which destination field type holds values of the source type (the
// result kind of a TimeCalc or CurTimeCalc source decides for it).
bool IsCopyPairAllowed(int32_t sourceType, int32_t sourceResultKind, int32_t destinationType);

HDBRecordCopiers* GetRecordCopiers(HObject* inner);
HDBRecordCopiers* GetRecordCopiersByDID(uint32_t did);
HDBRecordCopiers* FindRecordCopiers(HObject* inner);
HDBRecordCopiers* FindRecordCopiersByDID(uint32_t did);
void RemoveAllRecordCopiers(HObject* inner);
void RemoveAllRecordCopiersByDID(uint32_t did);
// Databases made anew: a copier to an old id goes to the new id at the
// same place; every other copier goes.
void RemapRecordCopiers(uint32_t did, const std::vector<uint32_t>& oldIDs, const std::vector<uint32_t>& newIDs);
