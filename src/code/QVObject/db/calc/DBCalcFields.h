// What a calculation reads: a field of a database by id, the record's value
// of a field, the settings of its calculator, and the order rule of
// calculated fields, under which an operand counts only when it stands
// before the calculated field in the database's "Fields" list, so that
// computing the fields in list order always finds its operands done.
#pragma once

#include <cstdint>

#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"

class HObject;
class HValue;

// The member of the inner object's "Fields" with that object id; null when
// there is none or the database has no "Fields".
HDBField* FindField(HObject* inner, uint32_t fid);
// The member of that id of a "Fields" list; null when there is none.
HDBField* FindListedField(HObject* fields, uint32_t fid);
// The field of that id when it stands strictly before the field calcFID in
// the list; null otherwise (also when either is missing).
HDBField* FindFieldBefore(HObject* fields, uint32_t fid, uint32_t calcFID);

// The record's value of the field; the null value without a record.
const HValue& RecordValueOf(HObject* record, uint32_t fid);
// The calculator's "CalcType" is the type, ASCII case ignored.
bool IsCalcType(HObject& calculator, const char* type);
// The id of its "Operator" (0 Plus, 1 Minus, 2 Multi, 3 Div), -1 for none.
int32_t CalcOperatorOf(HObject& calculator);

// The settings child of a field, of class Settings under the name
// Settings::kChildName: made when missing (HServerException 502 when the
// child there is of another class), or found only when of that class.
template <class Settings>
Settings* GetOrCreateFieldSettings(HObject* field)
{
    return GetOrCreateChild<Settings>(field, Settings::kChildName);
}
template <class Settings>
Settings* FindFieldSettings(HObject* field)
{
    return FindChildOfClass<Settings>(field, Settings::kChildName);
}
// The same for the field of that id; GetOrCreate throws HServerException
// 501 when the database has no such field, Find answers null.
template <class Settings>
Settings* GetOrCreateFieldSettingsByFID(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, 501);
    return GetOrCreateFieldSettings<Settings>(field);
}
template <class Settings>
Settings* FindFieldSettingsByFID(HObject* inner, uint32_t fid)
{
    return FindFieldSettings<Settings>(FindField(inner, fid));
}
