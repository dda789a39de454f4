// The value editor protocol (see DBValueEditor.h).
#include "QVObject/db/editors/DBValueEditor.h"

#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "TXTools/process/HException.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Runs the four entry operations on one field of one record: check the right, keep the earlier
// value, store the new one, then update the index. Adding, editing and copying all pass through
// StoreAndIndex, which puts the earlier value back when a step throws. Subclasses supply the store
// step through the ReadInput and DefaultValue hooks. An edit also keeps its earlier value in
// m_oldValue, which the comparisons, the index move and the record change set then share.
constexpr int kMissingObject = 501;

} // namespace

void HDBRecordValueEditor::RequireRight(HObject* record, uint32_t right)
{
    if (!record)
        HTHROW(HServerException, kMissingObject);
    // A new record is judged by the right to make one, not as an existing record.
    RequireRecordRight(GetDatabaseIDOf(record), right, right == HDBBaseAccess::kCreate ? nullptr : record);
}

const HValue& HDBRecordValueEditor::ValueOf(HObject* record)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    if (!values)
        HTHROW(HServerException, kMissingObject);
    return *values->GetValue(m_field->GetID());
}

void HDBRecordValueEditor::StoreValue(HObject* record, const HValue& value)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    if (!values)
        HTHROW(HServerException, kMissingObject);
    // Removing on tag 0 lets PutBackValue restore an unset value as unset, not as a stored empty
    // one.
    if (value.GetTag() == 0)
        values->RemoveValue(m_field->GetID());
    else
        values->SetValue(m_field->GetID(), value);
}

void HDBRecordValueEditor::PutBackValue(HObject* record, const HValue& before)
{
    StoreValue(record, before);
}

bool HDBRecordValueEditor::IsOnForm(bool useInput)
{
    return useInput && m_field->IsWritable();
}

template <class Store, class Index>
void HDBRecordValueEditor::StoreAndIndex(HObject* record, const HValue& before, Store store, Index index)
{
    // The duplicate check reads the record, so it follows the store, and it precedes the index
    // step so that a refused value never reaches the index. The catch restores the record only; an
    // index step that throws has to leave the index unchanged itself.
    try {
        store();
        m_field->CheckDuplicateBeforeIndexing(record);
        index();
    } catch (...) {
        PutBackValue(record, before);
        throw;
    }
}

void HDBRecordValueEditor::AddValue(HObject* record, bool useInput)
{
    RequireRight(record, HDBBaseAccess::kCreate);
    // This has to be a copy: ValueOf returns a reference, and the store step may replace or remove
    // the value behind it.
    const HValue before(ValueOf(record));
    StoreAndIndex(
        record, before,
        [&] {
            if (IsOnForm(useInput))
                ReadInputForAdd(record);
            else
                DefaultValue(record);
        },
        [&] {
            if (m_field->IsIndexed())
                m_field->AddIndexEntry(record);
        });
}

bool HDBRecordValueEditor::EditValue(HObject* record, bool useInput)
{
    RequireRight(record, HDBBaseAccess::kWrite);
    // Kept before the form test, so GetOldValue answers for this record even when no input is read
    // and the edit returns false.
    KeepOldValue(record);
    if (!IsOnForm(useInput))
        return false;
    return ReplaceValue(record);
}

bool HDBRecordValueEditor::ReplaceValue(HObject* record)
{
    bool changed = false;
    bool moved = false;
    StoreAndIndex(
        record, m_oldValue,
        [&] {
            ReadInputForEdit(record);
            changed = IsChanged(record);
            // A number moves on any change, also one that rounding hides
            // from the shown value.
            const int32_t type = m_field->GetType();
            // With two decimals, 1.001 changed to 1.002 shows as 1.00 both times: changed is
            // false, yet moved is true, so the index and change set follow while the caller is
            // told nothing visible changed. Types other than Number and Calc count as moved
            // without a comparison.
            moved = (type != HDBFieldDefs::kNumber && type != HDBFieldDefs::kCalc) || IsNumberChanged(record);
        },
        [&] {
            if (moved && m_field->IsIndexed())
                m_field->UpdateIndexEntry(record, m_oldValue);
        });
    // Recorded after StoreAndIndex has returned, so an edit that was put back adds no change.
    if (moved)
        GetRecordChangeSet().AddChange(m_field->GetID(), m_oldValue);
    return changed;
}

void HDBRecordValueEditor::CopyValue(HObject* record, HObject* source, bool useInput)
{
    RequireRight(record, HDBBaseAccess::kCreate);
    RequireRight(source, HDBBaseAccess::kRead);
    const HValue before(ValueOf(record));
    StoreAndIndex(
        record, before,
        [&] {
            if (IsOnForm(useInput))
                ReadInputForCopy(record, source);
            else if (m_field->GetProperty("NotReuse")->IsEmpty())
                CopyValueFrom(record, source);
            else
                DefaultValue(record);
        },
        [&] {
            if (m_field->IsIndexed())
                m_field->AddIndexEntry(record);
        });
}

void HDBRecordValueEditor::RemoveValue(HObject* record)
{
    RequireRight(record, HDBBaseAccess::kDelete);
    // The record's value is left in place, because the index entry is found under that current
    // value.
    if (m_field->IsIndexed())
        GetValueIndexUpkeep().RemoveEntry(*m_field, record);
}

void HDBRecordValueEditor::CopyValueFrom(HObject* record, HObject* source)
{
    // The temporary copy keeps the value intact while the target record is being written, even if
    // both arguments are the same record.
    StoreValue(record, HValue(ValueOf(source)));
}

void HDBRecordValueEditor::KeepOldValue(HObject* record)
{
    m_oldValue = ValueOf(record);
}

bool HDBRecordValueEditor::IsChanged(HObject* record)
{
    return CompareFieldValues(m_oldValue, *m_field, ValueOf(record), *m_field, false) != 0;
}

bool HDBRecordValueEditor::IsNumberChanged(HObject* record)
{
    return CompareFieldValues(m_oldValue, *m_field, ValueOf(record), *m_field, true) != 0;
}
