// HDBField: one field definition of a database (a column), stored in the
// inner object's list "Fields". It carries the rules every record change is
// held to: its type (stored as a name, cached as the id of HDBFieldDefs),
// the types it may be changed to, read and write rights from its "Access"
// child, required and unique values, allowed file extensions and whether it
// keeps a value index ("Index").
#pragma once

#include <cstdint>

#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"

class HDBField : public HTarget {
public:
    static constexpr const char* kClassName = "DBField";

    explicit HDBField(HDatabase* store) : HTarget(store) {}

    const char* ClassName() const override { return kClassName; }
    // "EnableRead" and "EnableWrite" (1 or 0 for the logged-in user), then
    // the stored properties.
    const HValue* GetProperty(const char* name) override;
    // Every text form goes through the value form, so "Type" is always
    // kept in step with the cached id.
    using HTarget::SetProperty;
    void SetProperty(const char* name, const char* text) override;
    void SetProperty(const char* name, const char* text, int32_t length) override;
    void SetProperty(const char* name, const HBasicString<>& text) override;
    // "Type": a value unequal to the stored one is stored and the type id
    // and the changeable types follow it; an equal one changes nothing.
    int SetProperty(const char* name, const HValue& value) override;
    // "ChangableTypes": the type names this field may be changed to (not
    // stored); other names as HTarget.
    HObject* GetObject(const char* name) override;

    // The id of "Type" (-1 for an unknown name), read once.
    int32_t GetType();
    int IsNecessary();
    int IsUnique();
    // Never for a CurTimeCalc field; otherwise "Sort", else "ValidIndex".
    int32_t IsIndexed();
    // 1 unless the field's "DBAccess" child denies reading (writing) to the
    // user (null: the logged-in one).
    int IsReadable(HObject* user = nullptr);
    int IsWritable(HObject* user = nullptr);
    HObject* GetLookupRelation();
    int CanChangeTypeTo(const HValue& typeName);

    // HQVException 13716 when "Ext" lists extensions and the file name has
    // none of them (ASCII case ignored).
    void CheckFileExtension(const char* fileName);
    // Puts the record's value of this field into the field's value index,
    // and moves the record's entry there from the old value (an entry not
    // found under it is added), through the process's index upkeep (see
    // DBValueEditorIndex.h): 501 without an "Index" map, 101 when the index
    // refuses; nothing changes when they throw.
    void AddIndexEntry(HObject* record);
    void UpdateIndexEntry(HObject* record, const HValue& oldValue);
    // Takes the record's entry (its value of this field, its id) out of the
    // field's "Index" map; nothing without one.
    void RemoveIndexEntry(HObject* record);
    // For a unique field, after the record's value went into the index:
    // HQVException 13952 (with the request parameter "DuplicateField")
    // when another record holds that value. 501 without an "Index" child.
    void CheckDuplicate(HObject* record);
    // The same rule before the record's value goes into the index, so that
    // a refusal leaves the index as it was: 13952 (with "DuplicateField")
    // when another record holds the value already.
    void CheckDuplicateBeforeIndexing(HObject* record);
    // For a unique field, whether the index holds a non-empty value twice:
    // 13952 with "DuplicateField" and "DuplicateFieldID" when detail is
    // set; else 13954 for a Numbering field and 13951 for any other.
    void FindDuplicateValues(int detail);

private:
    void RebuildChangeableTypes();
    // The value index, which must exist (501) and answer the uniqueness walks (502).
    class HDBUniqueValueIndex* RequireUniqueIndex();
    [[noreturn]] void RefuseDuplicateValue();
    // The record's value of this field (the null value for no record).
    const HValue* ValueOf(HObject* record);

    HValues m_changeableTypes{nullptr};
    int32_t m_type = -1;
};
