// HDBRecordValueEditor: sets, changes, copies or removes the value of one
// field in one record, and keeps the field's value index and the record
// change set in step. The record editors make one per field and drive it
// through AddValue, EditValue, CopyValue and RemoveValue; subclasses say
// where a value comes from (ReadInput, DefaultValue). Each entry operation
// checks the acting user's right on the record first, and one that throws
// leaves the record's value and the index as they were: the value is put
// back and a unique value is checked before the index is touched.
#pragma once

#include <cstdint>

#include "TXTools/values/HValue.h"

class HDBField;
class HObject;

class HDBRecordValueEditor {
public:
    // The field is not owned and outlives the editor.
    explicit HDBRecordValueEditor(HDBField* field) : m_field(field) {}
    virtual ~HDBRecordValueEditor() = default;
    HDBRecordValueEditor(const HDBRecordValueEditor&) = delete;
    HDBRecordValueEditor& operator=(const HDBRecordValueEditor&) = delete;

    // A new record: the input when the user may write the field and the
    // input is used, else the default. Needs the create right (13724);
    // 13952 when a unique value is taken.
    virtual void AddValue(HObject* record, bool useInput);
    // Keeps the old value, then, when the user may write the field and the
    // input is used, reads it: true when the value changed as shown. Needs
    // the write right on the record (13723).
    virtual bool EditValue(HObject* record, bool useInput);
    // A new record copied from the source: the input when writable and
    // used, else the source's value, or the default when the field's
    // "NotReuse" is set. Needs the create right and the read right on the
    // source (13722).
    virtual void CopyValue(HObject* record, HObject* source, bool useInput);
    // The record goes: its entry leaves the index. Needs the delete right
    // on the record (13725).
    virtual void RemoveValue(HObject* record);

    virtual void ReadInputForAdd(HObject* record) { ReadInput(record); }
    virtual void ReadInputForEdit(HObject* record) { ReadInput(record); }
    virtual void ReadInputForCopy(HObject* record, HObject*) { ReadInput(record); }
    // Reads the input for the field and stores it in the record, or throws.
    virtual void ReadInput(HObject* record) = 0;
    // The record's value of the field := the source's value of that field id.
    virtual void CopyValueFrom(HObject* record, HObject* source);
    // Stores the field's default in the record, or leaves it unset.
    virtual void DefaultValue(HObject* record) = 0;
    virtual void KeepOldValue(HObject* record);
    virtual const HValue& GetOldValue() { return m_oldValue; }
    // Whether the record's value differs from the old one as shown (Number
    // and Calc values rounded to the field's "Decimal" places first).
    virtual bool IsChanged(HObject* record);
    // The same on the unrounded numbers.
    virtual bool IsNumberChanged(HObject* record);

    HDBField* GetField() const { return m_field; }

protected:
    // The record's value of the field (the shared null value when unset);
    // server error 501 for an object that keeps no values.
    const HValue& ValueOf(HObject* record);
    // A value with tag 0 removes the record's value.
    void StoreValue(HObject* record, const HValue& value);
    // Puts the record's value back after a failed operation; a subclass
    // that stores more than the field's value puts that back as well.
    virtual void PutBackValue(HObject* record, const HValue& before);
    // The acting user's right on the record (create, read, write, delete of
    // HDBBaseAccess), for subclasses that replace an entry operation.
    static void RequireRight(HObject* record, uint32_t right);
    // The edit after the old value is kept: reads the input for the edit,
    // moves the index entry and records the change when the value changed;
    // true when it changed as shown. Put back as a whole when it throws.
    bool ReplaceValue(HObject* record);

private:
    // Runs the step that stores the value, then the uniqueness check and
    // the index step; when any of them throws, the value is put back.
    template <class Store, class Index>
    void StoreAndIndex(HObject* record, const HValue& before, Store store, Index index);
    // The input counts only for a field the acting user may write.
    bool IsOnForm(bool useInput);

    HDBField* m_field;
    HValue m_oldValue;
};
