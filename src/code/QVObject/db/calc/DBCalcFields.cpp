// Field lookups of calculations (see DBCalcFields.h). The order test reads
// the list's stored ids and loads only the field it answers.
#include "QVObject/db/calc/DBCalcFields.h"

#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObject.h"
#include "objects/model/HRecord.h"

namespace {

// Null for an object that is not a container list, so callers need a single check for both cases.
HContainerList* FieldList(HObject* fields)
{
    return fields ? dynamic_cast<HContainerList*>(fields) : nullptr;
}

} // namespace

HDBField* FindField(HObject* inner, uint32_t fid)
{
    return inner ? FindListedField(inner->GetObject("Fields"), fid) : nullptr;
}

HDBField* FindListedField(HObject* fields, uint32_t fid)
{
    HContainerList* list = FieldList(fields);
    // Id 0 stands for no field and is refused before the lookup. A member that is not an HDBField
    // also gives null.
    return list && fid != 0 ? dynamic_cast<HDBField*>(list->GetByID(fid)) : nullptr;
}

HDBField* FindFieldBefore(HObject* fields, uint32_t fid, uint32_t calcFID)
{
    HContainerList* list = FieldList(fields);
    // A field does not stand before itself, so a calculation reading its own result finds no
    // operand.
    if (!list || fid == 0 || fid == calcFID)
        return nullptr;
    const HContainerList::MemberList& members = list->GetMembers();
    for (HContainerList::Position at = members.GetHeadPosition(); at; at = at->pNext) {
        const uint32_t id = members.ItemAt(at)->GetID();
        // Meeting calcFID first proves that fid comes later or is absent, so the walk stops there.
        // In a list 5, 8, 9, field 8 finds 5 but not 9.
        if (id == calcFID)
            return nullptr;
        if (id == fid)
            return dynamic_cast<HDBField*>(list->GetByID(fid));
    }
    // Neither id was met.
    return nullptr;
}

const HValue& RecordValueOf(HObject* record, uint32_t fid)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    return values ? *values->GetValue(fid) : HValue::GetNullValue();
}

bool IsCalcType(HObject& calculator, const char* type)
{
    return StrICmp(calculator.GetProperty("CalcType")->GetString(), type) == 0;
}

int32_t CalcOperatorOf(HObject& calculator)
{
    return HDBOperatorDefs::GetOperatorFromName(calculator.GetProperty("Operator")->GetString());
}
