// HDBRecordCopiers and HDBRecordCopier: the named record copy settings of a
// source database (its inner object's child "RecordCopiers"), each naming a
// destination database ("DID") and the pairs of source and destination
// fields whose values a copy carries ("FIDs", items with "SrcFID" and
// "DestFID"; a field takes part in one pair at most). A pair is accepted
// only when the destination field's type can hold the source's values, and
// a copier is usable only while the acting user may create records in the
// destination, read every source field and write every destination field.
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

private:
    std::vector<std::pair<uint32_t, uint32_t>> Pairs();
};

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
